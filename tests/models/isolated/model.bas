# a constant head of 10 m in column 1; column 3 inactive, so column 4 is cut off
FREE
INTERNAL 1 (FREE) 0
-1 1 0 1
-999.0
CONSTANT 10.0
