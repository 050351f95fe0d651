#pragma once
// The unsaturated-zone model's calls of the crop model: every task goes
// through VGMDLTASK with the model's own arrays in their places.
namespace vdx {

// Task TASK of the crop model at the model's current date (none for the
// tasks that carry no date: 0, -1, -2 and the final state, DATED false).
// NACTIVE: the units whose crop was in the field on the day.
void TERVIK_CROP(int TASK, bool DATED, int& NACTIVE, int& IERR);

// Start-up of the crop model (crop input and registries), with the
// driver's reports around it and the crop's parameters in the land-use
// tables.
void TERVIK_CROP_START(int& IERR);

}  // namespace vdx
