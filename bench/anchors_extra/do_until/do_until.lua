-- do_until (Lua 5.4): loop_int's work in DO UNTIL I > N ... LOOP, I counted by hand:
-- S = S + I * 2 - (I / 3): I = I + 1 (32-bit wrapping integers). // is floor division
-- (= truncation since i > 0); S stays below 2^47, so wrapping once at the end is enough.
local n = math.tointeger(tonumber(arg[1])) or 5000000
local s, i = 0, 1
while not (i > n) do
  s = s + i * 2 - i // 3
  i = i + 1
end
s = s & 0xFFFFFFFF
if s >= 0x80000000 then s = s - 0x100000000 end
print(s)
