# the water table starts 1 m below the top, 0.5 m below land surface
FREE
CONSTANT 1
-999.0
CONSTANT -1.0
