-- The sum5 shape (see sum5.zs), in the Lua 5.1 dialect both Lua 5.4 and LuaJIT read.
-- Prints the result; writes the milliseconds of the loop to stderr.
local t0 = os.clock()
local a, b, c, d, s = 1.5, 2, 3.25, 4, 0.0
for i = 1, 2000000 do s = a + b + c + d + i end
io.stderr:write(string.format("%.2f\n", (os.clock() - t0) * 1000))
print(s)
