# constant heads of 0 m on the western and eastern columns; corners inactive
FREE
INTERNAL 1 (FREE) 0
0 1 1 1 1 1 1 1 0
-1 1 1 1 1 1 1 1 -1
-1 1 1 1 1 1 1 1 -1
-1 1 1 1 1 1 1 1 -1
0 1 1 1 1 1 1 1 0
-999.0
CONSTANT 0.0
