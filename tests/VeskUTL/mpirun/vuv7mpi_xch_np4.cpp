// Overlap exchange and reductions on 4 ranks.
#include "vuv7mpi_xch_prog.inc"
