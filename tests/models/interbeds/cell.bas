# one active cell starting at 100 m
FREE
CONSTANT 1
-999.0
CONSTANT 100.0
