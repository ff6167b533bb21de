' The pow shape of bench/run_shapes.sh; pow.lua is the same loop in Lua.
R = 0.0
FOR I = 1 TO 2000000
    R = R + I ^ 2 / 1000000.0
NEXT
