-- The copies shape (see copies.zs), in the Lua 5.1 dialect both Lua 5.4 and LuaJIT read.
-- Prints the result; writes the milliseconds of the loop to stderr.
local t0 = os.clock()
local x, y, z = 0, 1.5, 0
for i = 1, 2000000 do x = y; z = x end
io.stderr:write(string.format("%.2f\n", (os.clock() - t0) * 1000))
print(z)
