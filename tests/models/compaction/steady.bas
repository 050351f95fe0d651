# one cell starting at 57
FREE
CONSTANT 1
-999.0
CONSTANT 57.0
