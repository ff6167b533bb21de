-- The concat shape (see concat.zs), in the Lua 5.1 dialect both Lua 5.4 and LuaJIT read.
-- Prints the result; writes the milliseconds of the loop to stderr.
local t0 = os.clock()
local t = ""
for i = 1, 200000 do t = "ab" .. i end
io.stderr:write(string.format("%.2f\n", (os.clock() - t0) * 1000))
print(t)
