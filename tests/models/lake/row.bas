# lake cells in layer 1, the aquifer below at 5 m
FREE
CONSTANT 0
CONSTANT 1
-999.0
CONSTANT 0.0
CONSTANT 5.0
