-- text_compare (Lua 5.4): D = I mod 10 as a text T, compared with the text "7" and (read as a
-- number) with 3, counting hits, and the text "1" & D added to a real sum. Lua compares a
-- string with a number as unequal, so the number comparison reads the text with tonumber.
local n = math.tointeger(tonumber(arg[1])) or 500000
local c, e, s = 0, 0, 0.0
for i = 1, n do
  local d = i - (i // 10) * 10
  local t = "" .. d
  if t == "7" then
    c = c + 1
  elseif tonumber(t) == 3 then
    e = e + 1
  end
  s = s + ("1" .. d)
end
print(string.format("%d %d %.17g", c, e, s))
