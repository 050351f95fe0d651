#pragma once
// End of a flow-model step: the water balance of every SVAT is closed, the
// step's quantities go into the period cumulatives, and the state shifts.
namespace vdx {

// ISELSUZ: 1 when the unsaturated-zone storage SUZ is selected for output.
// IERR 0, or the error of the head inversion.
void VDX1BD(int ISELSUZ, int& IERR);

// True when SVAT k began the step with its level above the surface outside
// the resistance-joined case: the top system then holds the column's own
// water above the surface as ponding (it rains onto, runs off and evaporates
// from the full column).
bool column_full_at_start(int k);

// What enters SVAT k's column at the top over the step, the top recharge of
// the step's first iteration. A column full at the start takes the whole
// change of the ponding with it, run-off and evaporation included, so the
// column and the flow model lose the water the surface sheds.
float top_recharge(int k);

// Copies the end-of-step state to the previous-step arrays.
void VDX1OLD();

}  // namespace vdx
