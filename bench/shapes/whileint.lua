-- The whileint shape (see whileint.zs), in the Lua 5.1 dialect both Lua 5.4 and LuaJIT read.
-- Prints the result; writes the milliseconds of the loop to stderr.
local t0 = os.clock()
local floor = math.floor
local i, s = 0, 0
while i < 2000000 do
  i = i + 1
  if i - floor(i / 2) * 2 == 0 then s = s + i end
end
io.stderr:write(string.format("%.2f\n", (os.clock() - t0) * 1000))
print(s)
