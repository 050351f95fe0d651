# the west column holds the river stage of 10 m
FREE
INTERNAL 1 (FREE) 0
-1 10*1
-1 10*1
-1 10*1
-1 10*1
-1 10*1
-999.0
CONSTANT 10.0
