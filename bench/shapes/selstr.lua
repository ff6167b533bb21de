-- The selstr shape (see selstr.zs), in the Lua 5.1 dialect both Lua 5.4 and LuaJIT read.
-- Prints the result; writes the milliseconds of the loop to stderr.
local t0 = os.clock()
local t, c = "beta", 0
for i = 1, 2000000 do
  if t == "alpha" then c = c + 1 elseif t == "beta" then c = c + 2 else c = c + 3 end
end
io.stderr:write(string.format("%.2f\n", (os.clock() - t0) * 1000))
print(c)
