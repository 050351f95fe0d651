# column 4 held at -10 m below the rivers, column 9 at 20 m above the drains;
# column 5 inactive between the two groups
FREE
INTERNAL 1 (FREE) 0
1 1 1 -1 0 1 1 1 -1
-999.0
INTERNAL 1.0 (FREE) 0
-10.0 -10.0 -10.0 -10.0 0.0 20.0 20.0 20.0 20.0
