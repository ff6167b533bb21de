-- round_robin (Lua 5.4 and LuaJIT): small_run_load with 1,000 distinct texts, small_run's
-- calculation with a distinct constant added to OUT1 in each, taken in turn: run i compiles
-- text (i - 1) mod 1000, binds 4 inputs, runs and reads 2 outputs; 100,000 runs. Making the
-- texts is not timed.
local here = arg[0]:match("^(.*)/[^/]*$") or "."
package.path = here .. "/../lib/?.lua;" .. package.path
package.cpath = here .. "/../build/?.so;" .. package.cpath
local now_ns = require("clock")
local load = loadstring and function(s, n, m, env) local f = loadstring(s, n); setfenv(f, env); return f end or load

local texts = {}
for k = 0, 999 do
  texts[k] = "OUT1 = (A + B) * C + " .. k .. [[

if D > 0 then
  OUT2 = OUT1 / D
else
  OUT2 = 0.0
end
]]
end

local n = tonumber(arg[1]) or 100000
local s1, s2 = 0.0, 0.0
local t0 = now_ns()
for i = 1, n do
  local env = { A = i * 0.5, B = 1.25, C = i % 3 + 0.5, D = i % 4 - 1.0 }
  local f = load(texts[(i - 1) % 1000], "calc", "t", env)
  f()
  s1 = s1 + env.OUT1
  s2 = s2 + env.OUT2
end
local t1 = now_ns()
print(string.format("%.17g %.17g", s1, s2))
print(string.format("TIME_NS %d", t1 - t0))
