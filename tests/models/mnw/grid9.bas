# 9 by 9 cells, the outer ring held at 100 m
FREE
INTERNAL 1 (FREE) 0
9*-1
-1 7*1 -1
-1 7*1 -1
-1 7*1 -1
-1 7*1 -1
-1 7*1 -1
-1 7*1 -1
-1 7*1 -1
9*-1
-999.0
CONSTANT 100.0
