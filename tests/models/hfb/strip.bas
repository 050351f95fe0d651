# column 1 held at 10 m, column 6 at 4 m
FREE
INTERNAL 1 (FREE) 0
-1 1 1 1 1 -1
-999.0
INTERNAL 1.0 (FREE) 0
10 9 8 7 6 4
