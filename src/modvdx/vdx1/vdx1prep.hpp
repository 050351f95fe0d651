#pragma once
// Preparation of a flow-model step and of a new day: the per-step sums and
// the daily sums start from zero.
namespace vdx {

// Clears the per-step sums and means of every active SVAT; a missing step
// temperature (-9999) is kept.
void VDX1INIDTGW();
// Clears the daily sums of every SVAT.
void VDX1INIDAY();

}  // namespace vdx
