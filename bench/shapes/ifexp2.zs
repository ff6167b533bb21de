' The ifexp2 shape of bench/run_shapes.sh; ifexp2.lua is the same loop in Lua.
S = 0.0
FOR I = 1 TO 2000000
    X = IF I > 1000 THEN I * 0.5 ELSE 0.0
    S = S + X
NEXT
