# two cells of 10 by 10 m: a constant head beside one that starts at 30 m
FREE
INTERNAL 1 (FREE) 0
-1 1
-999.0
CONSTANT 30.0
