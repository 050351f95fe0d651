# every cell active, starting at 10
FREE
CONSTANT 1
-999.0
CONSTANT 10.0
