-- The real_cmp shape (see real_cmp.zs), in the Lua 5.1 dialect both Lua 5.4 and LuaJIT read.
-- Prints the result; writes the milliseconds of the loop to stderr.
local t0 = os.clock()
local c, r = 0, 0.0
for i = 1, 2000000 do
  r = r + 0.25
  if r > 100.0 then r = r - 100.0; c = c + 1 end
end
io.stderr:write(string.format("%.2f\n", (os.clock() - t0) * 1000))
print(c)
