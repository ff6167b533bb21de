' The real_cmp shape of bench/run_shapes.sh; real_cmp.lua is the same loop in Lua.
C = 0
R = 0.0
FOR I = 1 TO 2000000
    R = R + 0.25
    IF R > 100.0 THEN
        R = R - 100.0
        C = C + 1
    ENDIF
NEXT
