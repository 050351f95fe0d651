#pragma once
// Evaluation of the tabulated soil hydraulic functions (SPTAB of the soil
// store): piecewise cubic Hermite interpolation between the two rows that
// bracket a pressure head, found through the log-suction index SPTABIX.
namespace vdx {

// TASK 0: Y and DYDX of column IY (derivative column IDY) at abscissa X of
// column IX for table node NODE. X must be below -1e-9 cm. Y is 0 on entry
// for every task; other tasks compute nothing. A head the table does not
// bracket, or a node outside the store, stops the run with a message.
void EVALTABULATEDFUNCTION(int TASK, int IX, int IY, int IDY, int NODE, double X, double& Y, double& DYDX);

// Stops the run with a message unless NODE is a node of the store.
void check_sptab_node(int NODE);

// Slot of the log-suction index for a head X (cm, below 0).
int sptab_slot(double X);

}  // namespace vdx
