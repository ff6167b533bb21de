' The sum5 shape of bench/run_shapes.sh; sum5.lua is the same loop in Lua.
A = 1.5
B = 2
C = 3.25
D = 4
S = 0.0
FOR I = 1 TO 2000000
    S = A + B + C + D + I
NEXT
