#pragma once
// Potential evaporation and transpiration of every SVAT whose forcing asks
// for it, by the Penman-Monteith combination equation applied to the soil
// and to the canopy part of the SVAT.
namespace vdx {

// D: day number within the year of the current time. Reads the sub-step
// forcing of the SVATs with LPMSV set and writes TPOTSV, EICPOTSV, EBSPOTSV,
// EPDPOTSV (m/d), RNTSV (J/m2/d) and TKELV; raises HTPMSV to at least
// 0.12 m and stores a derived relative sunshine duration in NRELSV.
void VDX1PENMON(int D);

}  // namespace vdx
