# both layers held at 10 m along the western column; one inactive cell in
# the upper layer (row 6, column 11)
FREE
INTERNAL 1 (FREE) 0
-1 15*1
-1 15*1
-1 15*1
-1 15*1
-1 15*1
-1 9*1 0 5*1
-1 15*1
-1 15*1
-1 15*1
-1 15*1
-1 15*1
-1 15*1
INTERNAL 1 (FREE) 0
-1 15*1
-1 15*1
-1 15*1
-1 15*1
-1 15*1
-1 15*1
-1 15*1
-1 15*1
-1 15*1
-1 15*1
-1 15*1
-1 15*1
-999.0
CONSTANT 10.0
CONSTANT 10.0
