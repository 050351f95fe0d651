# the stream's cell and layer 2 held at 5 m; the lake in column 2; the
# unsaturated-zone columns over the active cells of columns 3 and 4
FREE
INTERNAL 1 (FREE) 0
-1 0 1 1
CONSTANT -1
-999.0
CONSTANT 5.0
CONSTANT 5.0
