# every cell active, the water table at 7 m: 1 m below the top layer
FREE
INTERNAL 1 (FREE) 0
1 1 1 1 1
INTERNAL 1 (FREE) 0
1 1 1 1 1
-999.0
CONSTANT 7.0
CONSTANT 7.0
