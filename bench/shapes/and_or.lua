-- The and_or shape (see and_or.zs), in the Lua 5.1 dialect both Lua 5.4 and LuaJIT read.
-- Prints the result; writes the milliseconds of the loop to stderr.
local t0 = os.clock()
local c = 0
for i = 1, 2000000 do
  if i > 5 and i < 1000000 or i == 3 then c = c + 1 end
end
io.stderr:write(string.format("%.2f\n", (os.clock() - t0) * 1000))
print(c)
