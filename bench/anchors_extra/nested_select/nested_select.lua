-- nested_select (Lua 5.4): a SELECT CASE on I mod 5 with a SELECT CASE on
-- I mod 3 inside CASE 0 and one on I mod 4 inside CASE 1, 2, as if-chains; counts the hits.
local n = math.tointeger(tonumber(arg[1])) or 3000000
local h0, h1, h2, h3, h4, h5 = 0, 0, 0, 0, 0, 0
for i = 1, n do
  local a = i - (i // 5) * 5
  if a == 0 then
    local b = i - (i // 3) * 3
    if b == 0 then
      h0 = h0 + 1
    elseif b == 1 then
      h1 = h1 + 1
    else
      h2 = h2 + 1
    end
  elseif a == 1 or a == 2 then
    local b = i - (i // 4) * 4
    if b >= 0 and b <= 1 then
      h3 = h3 + 1
    else
      h4 = h4 + 1
    end
  else
    h5 = h5 + 1
  end
end
print(string.format("%d %d %d %d %d %d", h0, h1, h2, h3, h4, h5))
