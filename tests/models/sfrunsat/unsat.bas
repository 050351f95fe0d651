# two active cells whose water table starts at 5 m
FREE
CONSTANT 1
-999.0
CONSTANT 5.0
