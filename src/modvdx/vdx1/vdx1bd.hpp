#pragma once
// End of a flow-model step: the water balance of every SVAT is closed, the
// step's quantities go into the period cumulatives, and the state shifts.
#include <algorithm>

#include "vdx1var.hpp"

namespace vdx {

// ISELSUZ: 1 when the unsaturated-zone storage SUZ is selected for output.
// IERR 0, or the error of the head inversion.
void VDX1BD(int ISELSUZ, int& IERR);

// True when SVAT k began the step with its level above the surface outside
// the resistance-joined case: the top system then holds the column's own
// water above the surface as ponding (it rains onto, runs off and evaporates
// from the full column). Inline, as top_recharge: both are asked once per
// column and step inside sweeps over the columns.
inline bool column_full_at_start(int k) {
    const VDX1VAR_T& v = vdx1var();
    return v.FRLAY1(k) <= 0.0f && v.HGWOLD(k) > v.SURFLSV(k);
}

// What enters SVAT k's column at the top over the step, the top recharge of
// the step's first iteration. A column full at the start takes the whole
// change of the ponding with it, run-off and evaporation included, so the
// column and the flow model lose the water the surface sheds.
inline float top_recharge(int k) {
    const VDX1VAR_T& v = vdx1var();
    const float out = v.TACTDTGW(k) + v.EBSDTGW(k);
    if (column_full_at_start(k)) return v.PNETDTGW(k) - v.EPDDTGW(k) + v.QRUNDTGW(k) - out;
    return std::max(v.QINFDTGW(k), 0.0f) - out;
}

// Copies the end-of-step state to the previous-step arrays.
void VDX1OLD();

}  // namespace vdx
