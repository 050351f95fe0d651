# water levels 10 m (west) and 5 m (east) above the base
FREE
INTERNAL 1 (FREE) 0
-1 1 1 1 1 1 1 1 1 1 -1
-999.0
INTERNAL 1.0 (FREE) 0
10.0 8.0 8.0 8.0 8.0 8.0 8.0 8.0 8.0 8.0 5.0
