# the grid of "pair" in two layers
FREE
INTERNAL 1 (FREE) 0
5*-1
-1 1 -1 1 -1
5*-1
INTERNAL 1 (FREE) 0
5*-1
-1 1 -1 1 -1
5*-1
-999.0
CONSTANT 50.0
CONSTANT 50.0
