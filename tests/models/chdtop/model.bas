# layer 1: a constant head of 10 m in column 1, column 2 active;
# layer 2: column 1 active, column 2 a constant head of 6 m
FREE
INTERNAL 1 (FREE) 0
-1 1
INTERNAL 1 (FREE) 0
1 -1
-999.0
CONSTANT 10.0
INTERNAL 1.0 (FREE) 0
6.0 6.0
