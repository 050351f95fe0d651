# three active cells; starting heads a little below the balance of each
# column, within the segment that holds it: cells without neighbours have
# no conductance to carry them back from beyond the extinction depth
FREE
CONSTANT 1
-999.0
INTERNAL 1.0 (FREE) 0
9.4 8.9 8.4
