# constant heads 10 m (west) and 0 m (east)
FREE
INTERNAL 1 (FREE) 0
-1 1 1 1 1 1 1 1 1 1 -1
-999.0
INTERNAL 1.0 (FREE) 0
10.0 5.0 5.0 5.0 5.0 5.0 5.0 5.0 5.0 5.0 0.0
