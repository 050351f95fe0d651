# 3 rows by 5 columns, every cell held at the ring's head but (2,2) and (2,4)
FREE
INTERNAL 1 (FREE) 0
5*-1
-1 1 -1 1 -1
5*-1
-999.0
CONSTANT 50.0
