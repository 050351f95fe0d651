# both ends held at 10 m; the water table starts at 5 m, below the base of column 3
FREE
INTERNAL 1 (FREE) 0
-1 1 1 1 -1
-999.0
INTERNAL 1.0 (FREE) 0
10.0 5.0 5.0 5.0 10.0
