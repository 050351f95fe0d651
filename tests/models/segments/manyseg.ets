# a rate function of more segments than memory can hold
1 0 0 2000000000
