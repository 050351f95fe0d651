# three active cells in the upper layer; the lower layer is inactive and only
# holds the river reaches the drains are checked against
FREE
CONSTANT 1
CONSTANT 0
-999.0
CONSTANT 3.0
CONSTANT 3.0
