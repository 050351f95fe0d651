# constant heads of 10 m along the western column
FREE
INTERNAL 1 (FREE) 0
-1 1 1 1 1 1
-1 1 1 1 1 1
-1 1 1 1 1 1
-999.0
CONSTANT 10.0
