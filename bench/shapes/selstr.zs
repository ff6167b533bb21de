' The selstr shape of bench/run_shapes.sh; selstr.lua is the same loop in Lua.
T = "beta"
C = 0
FOR I = 1 TO 2000000
    SELECT CASE T
    CASE "alpha"
        C = C + 1
    CASE "beta"
        C = C + 2
    CASE ELSE
        C = C + 3
    END SELECT
NEXT
