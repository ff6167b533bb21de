-- kind_change_ifexp (Lua 5.4 and LuaJIT): kind_change with the value picked by an expression,
-- V = IF I <= N/3 THEN I ELSE IF I <= 2N/3 THEN I * 0.5 ELSE "" & I, written with Lua's
-- and/or idiom (safe here: no branch gives false or nil).
local n = tonumber(arg[1]) or 1500000
local first, second = n / 3, 2 * n / 3
local r = 0.0
local v
for i = 1, n do
  v = i <= first and i or (i <= second and i * 0.5 or "" .. i)
  r = r + v
end
print(string.format("%.17g", r))
