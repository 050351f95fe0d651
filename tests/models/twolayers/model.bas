# upper layer: first column held at 10 m, one inactive cell; lower layer all active
FREE
INTERNAL 1 (FREE) 0
-1 14*1
-1 14*1
-1 14*1
-1 14*1
-1 5*1 0 8*1
-1 14*1
-1 14*1
-1 14*1
-1 14*1
-1 14*1
-1 14*1
-1 14*1
CONSTANT 1
-999.0
CONSTANT 10.0
CONSTANT 10.0
