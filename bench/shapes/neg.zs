' The neg shape of bench/run_shapes.sh; neg.lua is the same loop in Lua.
R = 0.0
FOR I = 1 TO 2000000
    R = R + -I * 2
NEXT
