# two segments meeting at half the extinction depth and 0.8 of the rate;
# the fourth flag is read but unused under option 1
1 0 0 2
0 0 0
0 0
CONSTANT 10.0
CONSTANT 0.005
CONSTANT 2.0
CONSTANT 0.5
CONSTANT 0.8
