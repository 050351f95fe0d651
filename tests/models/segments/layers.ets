# option 2: the first column has layer 0, no evapotranspiration there
2 50 0 1
0 0 0 0
CONSTANT 10.0
CONSTANT 0.005
CONSTANT 2.0
INTERNAL 1 (FREE) 0
0 1 1
