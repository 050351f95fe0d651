# heads 10 - 0.01 x (x east from the west edge, m) held on the edges; the
# interior starts at 7 m
FREE
INTERNAL 1 (FREE) 0
-1 -1 -1 -1 -1
-1  1  1  1 -1
-1  1  1  1 -1
-1  1  1  1 -1
-1 -1 -1 -1 -1
-999.0
INTERNAL 1.0 (FREE) 0
9.5 8.5 7.5 6.5 5.5
9.5 7.0 7.0 7.0 5.5
9.5 7.0 7.0 7.0 5.5
9.5 7.0 7.0 7.0 5.5
9.5 8.5 7.5 6.5 5.5
