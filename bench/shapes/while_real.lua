-- The while_real shape (see while_real.zs), in the Lua 5.1 dialect both Lua 5.4 and LuaJIT read.
-- Prints the result; writes the milliseconds of the loop to stderr.
local t0 = os.clock()
local x, c = 0.0, 0
while x < 2000000.0 do x = x + 1.0; c = c + 1 end
io.stderr:write(string.format("%.2f\n", (os.clock() - t0) * 1000))
print(c)
