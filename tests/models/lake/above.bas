# the lake cell is inactive; the cell under it starts at 11 m
FREE
CONSTANT 0
CONSTANT 1
-999.0
CONSTANT 0.0
CONSTANT 11.0
