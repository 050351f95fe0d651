# seven active cells that start at 9 m
FREE
CONSTANT 1
-999.0
CONSTANT 9.0
