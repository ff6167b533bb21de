-- do_until (LuaJIT, Lua 5.1 dialect: doubles, no //): loop_int's work in
-- DO UNTIL I > N ... LOOP, I counted by hand. floor(i / 3) is exact for i < 2^50; every partial
-- sum is an integer below 2^47, exact in a double; wrap to signed 32 bits once at the end.
local floor = math.floor
local n = tonumber(arg[1]) or 5000000
local s, i = 0, 1
while not (i > n) do
  s = s + i * 2 - floor(i / 3)
  i = i + 1
end
s = s % 4294967296
if s >= 2147483648 then s = s - 4294967296 end
print(string.format("%d", s))
