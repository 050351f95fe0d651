#pragma once
// Flexible drainage control: per control unit the target level from the
// season, the crop's wetness and the soil's workability, and the control
// level at which the unit takes in no more than its supply capacity.
#include <vector>

namespace vdx {

// Control units built once at start-up from WCTRL and ICAP: the SVATs of
// each unit in SVAT order and the unit's reference SVAT (the one with a
// capacity >= 0; 0 when none).
struct FLEXUNITS_T {
    int NSUBSYS = 0;
    std::vector<std::vector<int>> SUBSVATS;  // [kc-1] -> local SVATs
    std::vector<int> SUBQCAPSVAT;            // [kc-1]
};
FLEXUNITS_T& flexunits();

// Builds the control units from the drainage-subsystem input of the local
// SVATs; without that input there are none. IERR -1 after
// "For i= ... Two k with qcap>=0".
void TERVIK_FLEXUNITS(int& IERR);

// One outer iteration of the control. IERR 0, or -1 after a reported error.
void TERVIK_FLEXDRAIN(int& IERR);

}  // namespace vdx
