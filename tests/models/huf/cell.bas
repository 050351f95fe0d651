# the water table starts at 4.9 m
FREE
CONSTANT 1
-999.0
CONSTANT 4.9
