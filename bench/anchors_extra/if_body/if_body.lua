-- if_body (Lua 5.4): FOR I = 1 TO N: IF I > 0 THEN S = S + I * 2 - (I / 3): R = R + I * 0.5
-- (32-bit wrapping integers; loop_int's body inside an IF that always holds, a Real sum beside
-- it). // is floor division (= truncation since i > 0); S stays below 2^47, so wrapping once
-- at the end equals wrapping after every operation.
local n = math.tointeger(tonumber(arg[1])) or 5000000
local s, r = 0, 0.0
for i = 1, n do
  if i > 0 then
    s = s + i * 2 - i // 3
    r = r + i * 0.5
  end
end
s = s & 0xFFFFFFFF
if s >= 0x80000000 then s = s - 0x100000000 end
print(string.format("%d %.17g", s, r))
