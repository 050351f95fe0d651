# the lake in the middle column of layer 1; the other cells held at 5 m
FREE
INTERNAL 1 (FREE) 0
-1 0 -1
CONSTANT -1
-999.0
CONSTANT 5.0
CONSTANT 5.0
