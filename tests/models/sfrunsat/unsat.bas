# two active cells whose water table starts at 0 m
FREE
CONSTANT 1
-999.0
CONSTANT 0.0
