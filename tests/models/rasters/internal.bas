# west column held at 10 m, one inactive cell in the south-east corner
FREE
INTERNAL 1 (FREE) 0
-1 1 1 1 1 1
-1 1 1 1 1 1
-1 1 1 1 1 1
-1 1 1 1 1 1
-1 1 1 1 1 1
-1 1 1 1 1 0
-999.0
INTERNAL 1.0 (FREE) 0
10 5 5 5 5 5
10 5 5 5 5 5
10 5 5 5 5 5
10 5 5 5 5 5
10 5 5 5 5 5
10 5 5 5 5 5
