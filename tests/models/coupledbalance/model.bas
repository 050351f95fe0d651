# every cell active, the water table 1.5 m below the surface of 10 m
FREE
INTERNAL 1 (FREE) 0
1 1 1 1 1
-999.0
CONSTANT 8.5
