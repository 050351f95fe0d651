# every other cell held at 7 m, the water table 3 m below the surface
FREE
INTERNAL 1 (FREE) 0
-1 1 -1 1 -1 
-999.0
INTERNAL 1.0 (FREE) 0
7.000000 7.000000 7.000000 7.000000 7.000000 
