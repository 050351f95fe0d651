# the first and last columns held at 100 m in both layers
FREE
INTERNAL 1 (FREE) 0
-1 1 1 -1
-1 1 1 -1
-1 1 1 -1
INTERNAL 1 (FREE) 0
-1 1 1 -1
-1 1 1 -1
-1 1 1 -1
-999.0
CONSTANT 100.0
CONSTANT 100.0
