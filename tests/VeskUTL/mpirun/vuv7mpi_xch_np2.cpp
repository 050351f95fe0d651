// Overlap exchange and reductions on 2 ranks.
#include "vuv7mpi_xch_prog.inc"
