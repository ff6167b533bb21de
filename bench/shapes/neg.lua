-- The neg shape (see neg.zs), in the Lua 5.1 dialect both Lua 5.4 and LuaJIT read.
-- Prints the result; writes the milliseconds of the loop to stderr.
local t0 = os.clock()
local r = 0.0
for i = 1, 2000000 do r = r + -i * 2 end
io.stderr:write(string.format("%.2f\n", (os.clock() - t0) * 1000))
print(r)
