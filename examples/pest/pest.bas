# column 1 held at 10 m
FREE
INTERNAL 1 (FREE) 0
-1 1 1 1 1 1 1 1 1 1
-1 1 1 1 1 1 1 1 1 1
-1 1 1 1 1 1 1 1 1 1
-1 1 1 1 1 1 1 1 1 1
-999.0
CONSTANT 10.0
