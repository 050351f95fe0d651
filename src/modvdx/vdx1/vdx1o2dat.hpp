#pragma once
// Built-in coefficient rows of the regression form of oxygen stress, per
// soil of a soil series, for the topsoil (SWTOPSUB 1) and the subsoil (any
// other value).
namespace vdx {

// The two rows of six coefficients of soil NRSOIL (1..18).
void OXYGEN_DAT(int SWTOPSUB, int NRSOIL, double ROW1[6], double ROW2[6]);

}  // namespace vdx
