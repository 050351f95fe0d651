# the east column is held at 0 m; the west column gets its heads from CHD
FREE
INTERNAL 1 (FREE) 0
10*1 -1
-999.0
CONSTANT 0.0
