# lake cells in layer 1 and in column 1 of layer 2; the aquifer cells at 5 m
FREE
CONSTANT 0
INTERNAL 1 (FREE) 0
0 1 1
CONSTANT 1
-999.0
CONSTANT 0.0
CONSTANT 5.0
CONSTANT 5.0
