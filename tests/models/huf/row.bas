# heads held at 10 m in column 1 and at 0 m in column 11
FREE
INTERNAL 1 (FREE) 0
-1 1 1 1 1 1 1 1 1 1 -1
-999.0
INTERNAL 1.0 (FREE) 0
10 5 5 5 5 5 5 5 5 5 0
