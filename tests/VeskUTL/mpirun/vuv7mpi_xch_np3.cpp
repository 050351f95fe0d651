// Overlap exchange and reductions on 3 ranks.
#include "vuv7mpi_xch_prog.inc"
