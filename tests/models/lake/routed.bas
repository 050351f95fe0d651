# the lake in the middle column of layer 1, the cell beneath it free; the
# other cells held at 5 m
FREE
INTERNAL 1 (FREE) 0
-1 0 -1
INTERNAL 1 (FREE) 0
-1 1 -1
-999.0
CONSTANT 5.0
CONSTANT 5.0
