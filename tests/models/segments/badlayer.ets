# option 2 with a layer the grid does not have
2 0 0 1
0 0 0 0
CONSTANT 10.0
CONSTANT 0.005
CONSTANT 2.0
INTERNAL 1 (FREE) 0
1 2 1
