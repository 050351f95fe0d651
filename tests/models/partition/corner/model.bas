# every cell active, starting at 5 m
FREE
CONSTANT 1
-999.0
CONSTANT 5.0
