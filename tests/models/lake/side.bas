# layer 1: an aquifer cell, the lake cell, an inactive cell; layer 2 active
FREE
INTERNAL 1 (FREE) 0
1 0 0
CONSTANT 1
-999.0
CONSTANT 5.0
CONSTANT 5.0
