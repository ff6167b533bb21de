-- kind_change (Lua 5.4 and LuaJIT): V holds an integer for the first third of the passes, a
-- real for the second and a text of digits for the last; R = R + V reads it in every phase
-- (the text through Lua's string-to-number coercion, as the script's text reads as a number).
-- i <= n / 3 holds exactly for i <= floor(n / 3), so no integer division is needed.
local n = tonumber(arg[1]) or 1500000
local first, second = n / 3, 2 * n / 3
local r = 0.0
local v
for i = 1, n do
  if i <= first then
    v = i
  elseif i <= second then
    v = i * 0.5
  else
    v = "" .. i
  end
  r = r + v
end
print(string.format("%.17g", r))
