' The and_or shape of bench/run_shapes.sh; and_or.lua is the same loop in Lua.
C = 0
FOR I = 1 TO 2000000
    IF I > 5 AND I < 1000000 OR I = 3 THEN
        C = C + 1
    ENDIF
NEXT
