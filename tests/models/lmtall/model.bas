# upper layer: column 1 held at 10 m, one inactive cell (row 3, column 5);
# lower layer: column 8 held at 8 m
FREE
INTERNAL 1 (FREE) 0
-1 1 1 1 1 1 1 1
-1 1 1 1 1 1 1 1
-1 1 1 1 0 1 1 1
-1 1 1 1 1 1 1 1
-1 1 1 1 1 1 1 1
-1 1 1 1 1 1 1 1
INTERNAL 1 (FREE) 0
1 1 1 1 1 1 1 -1
1 1 1 1 1 1 1 -1
1 1 1 1 1 1 1 -1
1 1 1 1 1 1 1 -1
1 1 1 1 1 1 1 -1
1 1 1 1 1 1 1 -1
-999.0
CONSTANT 10.0
INTERNAL 1.0 (FREE) 0
10 10 10 10 10 10 10 8
10 10 10 10 10 10 10 8
10 10 10 10 10 10 10 8
10 10 10 10 10 10 10 8
10 10 10 10 10 10 10 8
10 10 10 10 10 10 10 8
