# column 3 held 5 m below the base of the layer
FREE
INTERNAL 1 (FREE) 0
-1 1 -1
-999.0
INTERNAL 1.0 (FREE) 0
10.0 5.0 -5.0
