# one segment: surface 10 m, extinction depth 2 m, maximum rate 5 mm/d
1 0 0 1
0 0 0
CONSTANT 10.0
CONSTANT 0.005
CONSTANT 2.0
