# heads held at 0 m at both ends
FREE
INTERNAL 1 (FREE) 0
-1 1 1 1 1 1 1 1 1 1 -1
-999.0
CONSTANT 0.0
