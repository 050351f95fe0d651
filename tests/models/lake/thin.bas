# layer 1: the lake cell between two aquifer cells that start 2E-6 above
# their bottom of 0; layer 2 inactive
FREE
INTERNAL 1 (FREE) 0
1 0 1
CONSTANT 0
-999.0
CONSTANT 2.0E-6
CONSTANT -5.0
