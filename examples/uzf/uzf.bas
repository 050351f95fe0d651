# the water table starts 10 m below land surface
FREE
CONSTANT 1
-999.0
CONSTANT 0.0
