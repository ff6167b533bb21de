-- if_body (LuaJIT, Lua 5.1 dialect: doubles, no //): loop_int's body inside an IF that always
-- holds, a Real sum beside it. floor(i / 3) is exact for i < 2^50 and every partial sum is an
-- integer below 2^47, exact in a double; wrap to signed 32 bits once at the end.
local floor = math.floor
local n = tonumber(arg[1]) or 5000000
local s, r = 0, 0.0
for i = 1, n do
  if i > 0 then
    s = s + i * 2 - floor(i / 3)
    r = r + i * 0.5
  end
end
s = s % 4294967296
if s >= 2147483648 then s = s - 4294967296 end
print(string.format("%d %.17g", s, r))
