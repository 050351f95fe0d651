# the first column has no data for its rate: no evapotranspiration there
1 50 0 1
0 0 0
CONSTANT 10.0
INTERNAL 1.0 (FREE) 0
-9999.0 0.005 0.005
CONSTANT 2.0
