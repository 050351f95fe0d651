# two active cells holding 1 m of water
FREE
CONSTANT 1
-999.0
CONSTANT 1.0
