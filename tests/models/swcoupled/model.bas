# constant heads 4 m (west) and 0 m (east)
FREE
INTERNAL 1 (FREE) 0
-1 1 1 1 -1
-999.0
INTERNAL 1.0 (FREE) 0
4.0 0.0 0.0 0.0 0.0
