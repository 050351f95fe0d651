# a confined row between heads of 10 and 0
FREE
INTERNAL 1 (FREE) 0
-1 1 1 1 1 1 1 1 1 1 -1
-999.0
INTERNAL 1.0 (FREE) 0
10.0 9*0.0 0.0
