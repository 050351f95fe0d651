# constant heads of 10 m in the western column of layer 1; (4,1) of layer 1 inactive
FREE
INTERNAL 1 (FREE) 0
-1 1 1 0
-1 1 1 1
-1 1 1 1
CONSTANT 1
-999.0
CONSTANT 10.0
CONSTANT 10.0
