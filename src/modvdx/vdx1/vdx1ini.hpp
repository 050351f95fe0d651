#pragma once
// The initial state of the unsaturated-zone model: groundwater level and
// depth, the pressure head, storage of every box, the root-zone profile, the
// surface water and the interception store of every SVAT, chosen by the
// keyword file init_svat.inp.
#include <string>

#include "vesk_array.hpp"

namespace vdx {

// Scalars of the start-up: the pF read for "ROOTZONE_PF", the root-zone
// pressure head the method starts from (m; -9999 for the equilibrium
// profile, 0 for the precipitation-driven one), and the pF at field capacity
// and at the wilting point of FCWP_svat.inp.
struct VDX1INI_T {
    float PFRZ = 0.0f, PH0 = 0.0f, PFFC = 0.0f, PFWP = 0.0f;
};
VDX1INI_T& vdx1ini();

// The start of the first flow-model step: the groundwater levels from the
// heads the flow model handed over in the coupling records, VDX1INI, the
// root zone adapted to its depth, and with save&restore on the fresh state
// kept in memory. Sets LINITDONE. IERR 0, or -1 after a reported error.
// Defined with the driver (tervik_ini.cpp), since its last step is the
// driver's own state save.
void TERVIK_INI(int& IERR);

// Reads init_svat.inp and sets the state of the NUK local SVATs from it
// (methods "ROOTZONE_PF", "EQUILIBRIUM", "METEOINPUTP", "SAVED_STATE"),
// derives storages and the surface-water split through the soil tables,
// the storage deficits when SVAT2GW_DTGW is 1, and writes boxfrac_svat.out
// and, with FCWP_svat.inp, FCWP_svat.csv. LUINFOSIM: unit of info_sim.out;
// TDCUR the current and TD_BEGIN the start time (d); VERSION the model's
// version tag. IERR 0, or -1 after a reported error.
void VDX1INI(int NUK, const vesk::Array<int, 1>& SVATACT, int LUINFOSIM, double TDCUR, double TD_BEGIN,
             const std::string& VERSION, int SVAT2GW_DTGW, int GWASSIM_OPT, int& IERR);

// Position (row I, fraction F) of groundwater depth D (m) in the
// groundwater-depth table. False when the depth lies outside the lookup
// table, I and F unchanged then.
bool VDX1DPGWPOS(float D, int& I, float& F);
// True when depth D (m) lies within the groundwater-depth table.
bool VDX1DPGWINRANGE(float D);

}  // namespace vdx
