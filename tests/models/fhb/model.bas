# three active cells that start at 1 m
FREE
CONSTANT 1
-999.0
CONSTANT 1.0
