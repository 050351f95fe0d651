# one active cell starting at 10 m
FREE
CONSTANT 1
-999.0
CONSTANT 10.0
