# the west column holds 1 m from the start, the aquifer starts at 0 m
FREE
INTERNAL 1 (FREE) 0
-1 100*1
-999.0
INTERNAL 1.0 (FREE) 0
1.0 100*0.0
