# layer 1 holds only the lake, in column 3 of row 1; in layer 2 the cells
# of column 3, row 1 and of column 1, row 3 are free, the rest held at 5 m
FREE
CONSTANT 0
INTERNAL 1 (FREE) 0
-1 -1  1
-1 -1 -1
 1 -1 -1
-999.0
CONSTANT 5.0
CONSTANT 5.0
