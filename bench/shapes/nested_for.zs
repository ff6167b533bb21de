' The nested_for shape of bench/run_shapes.sh; nested_for.lua is the same loop in Lua.
S = 0
FOR I = 1 TO 2000
    FOR J = 1 TO 1000
        S = S + J
    NEXT
NEXT
