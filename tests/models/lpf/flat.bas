# water table held at 10 m in column 1 and 6 m in column 6
FREE
INTERNAL 1 (FREE) 0
-1 1 1 1 1 -1
-999.0
INTERNAL 1.0 (FREE) 0
10 9 8 8 7 6
