-- The ifexp2 shape (see ifexp2.zs), in the Lua 5.1 dialect both Lua 5.4 and LuaJIT read.
-- Prints the result; writes the milliseconds of the loop to stderr.
local t0 = os.clock()
local s = 0.0
for i = 1, 2000000 do
  local x = (i > 1000) and i * 0.5 or 0.0
  s = s + x
end
io.stderr:write(string.format("%.2f\n", (os.clock() - t0) * 1000))
print(s)
