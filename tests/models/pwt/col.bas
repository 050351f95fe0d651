# rows 1 and 3 held at 15 m in layer 1 and at 5 m in layer 2
FREE
INTERNAL 1 (FREE) 0
-1
1
-1
INTERNAL 1 (FREE) 0
-1
1
-1
-999.0
CONSTANT 15.0
CONSTANT 5.0
