' The whileint shape of bench/run_shapes.sh; whileint.lua is the same loop in Lua.
I = 0
S = 0
DO WHILE I < 2000000
    I = I + 1
    IF I - (I / 2) * 2 = 0 THEN
        S = S + I
    ENDIF
LOOP
