# the lake cell is inactive; the cell under it starts at 2 m
FREE
CONSTANT 0
CONSTANT 1
-999.0
CONSTANT 0.0
CONSTANT 2.0
