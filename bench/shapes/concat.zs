' The concat shape of bench/run_shapes.sh; concat.lua is the same loop in Lua.
T = ""
FOR I = 1 TO 200000
    T = "ab" & I
NEXT
