# top layer held at 10 m, bottom layer at 0 m; the middle layer is solved
FREE
CONSTANT -1
CONSTANT 1
CONSTANT -1
-999.0
CONSTANT 10.0
CONSTANT 5.0
CONSTANT 0.0
