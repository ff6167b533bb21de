-- The nested_for shape (see nested_for.zs), in the Lua 5.1 dialect both Lua 5.4 and LuaJIT read.
-- Prints the result; writes the milliseconds of the loop to stderr.
local t0 = os.clock()
local s = 0
for i = 1, 2000 do
  for j = 1, 1000 do s = s + j end
end
io.stderr:write(string.format("%.2f\n", (os.clock() - t0) * 1000))
print(s)
