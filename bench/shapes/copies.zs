' The copies shape of bench/run_shapes.sh; copies.lua is the same loop in Lua.
Y = 1.5
FOR I = 1 TO 2000000
    X = Y
    Z = X
NEXT
