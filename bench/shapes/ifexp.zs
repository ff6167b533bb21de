' The ifexp shape of bench/run_shapes.sh; ifexp.lua is the same loop in Lua.
S = 0
FOR I = 1 TO 2000000
    S = S + IF I > 1000 THEN 1 ELSE 2
NEXT
