' The while_real shape of bench/run_shapes.sh; while_real.lua is the same loop in Lua.
X = 0.0
C = 0
DO WHILE X < 2000000.0
    X = X + 1.0
    C = C + 1
LOOP
