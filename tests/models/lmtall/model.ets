# the same surface, rate and depth in three segments (60 % of the rate at
# a third of the depth, 20 % at two thirds)
3 31 0 3
0 0 0 0 0
CONSTANT 10.5
CONSTANT 0.0005
CONSTANT 2.0
CONSTANT 0.3333
CONSTANT 0.6
CONSTANT 0.6667
CONSTANT 0.2
-1 -1 -1 -1 -1
