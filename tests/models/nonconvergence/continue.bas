# non-converged steps are accepted up to a discrepancy of 1000 percent
FREE STOPERROR 1000.0
INTERNAL 1 (FREE) 0
-1 1 1 1 1 1 1 1 1 1 -1
-999.0
INTERNAL 1.0 (FREE) 0
10.0 9*0.0 0.0
