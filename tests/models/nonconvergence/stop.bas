# no STOPERROR: any budget discrepancy of a non-converged step stops the run
FREE
INTERNAL 1 (FREE) 0
-1 1 1 1 1 1 1 1 1 1 -1
-999.0
INTERNAL 1.0 (FREE) 0
10.0 9*0.0 0.0
