// Roles and the MPI call layer on two ranks.
#include "roles_prog.inc"
