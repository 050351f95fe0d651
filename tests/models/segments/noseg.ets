# a rate function without segments
1 0 0 0
