#pragma once
// End of a flow-model step: the water balance of every SVAT is closed, the
// step's quantities go into the period cumulatives, and the state shifts.
namespace vdx {

// ISELSUZ: 1 when the unsaturated-zone storage SUZ is selected for output.
// IERR 0, or the error of the head inversion.
void VDX1BD(int ISELSUZ, int& IERR);

// Copies the end-of-step state to the previous-step arrays.
void VDX1OLD();

}  // namespace vdx
