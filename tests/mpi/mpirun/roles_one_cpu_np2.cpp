// Roles and the MPI call layer on two ranks that share one CPU: every wait
// of the layer yields the CPU instead of blocking in the library.
#define VESK_ROLES_ON_ONE_CPU
#include "roles_prog.inc"
