# 3 by 3 cells in two layers, the outer rings held at their heads
FREE
INTERNAL 1 (FREE) 0
3*-1
-1 1*1 -1
3*-1
INTERNAL 1 (FREE) 0
3*-1
-1 1*1 -1
3*-1
-999.0
CONSTANT 50.0
CONSTANT 50.0
