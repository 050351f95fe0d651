# heads start above the top (confined); column 1 held at 10.5 m
FREE
INTERNAL 1 (FREE) 0
-1 1 1 1 1
-999.0
CONSTANT 10.5
