#pragma once
// Meteorological forcing of one surface-water sub-step for every active
// SVAT of the process: precipitation and reference evapotranspiration of its
// station or grid cells times its factors, temperatures, the potential rates
// of the four surfaces, and Penman-Monteith when the model asks for it.

namespace vdx {

// IDTSW: the sub-step within the flow-model step, 1 to NDTSW. IERR is 0.
void TERVIK_DTSW_METE(int IDTSW, int& IERR);

}  // namespace vdx
