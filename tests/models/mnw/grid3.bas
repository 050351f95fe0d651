# 3 by 3 cells, the outer ring held at 50 m
FREE
INTERNAL 1 (FREE) 0
3*-1
-1 1*1 -1
3*-1
-999.0
CONSTANT 50.0
