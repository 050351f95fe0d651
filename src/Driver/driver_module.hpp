#pragma once
// Small services of the coupled-run driver: the check that stops the run on
// a failed call, the choice of the run mode from the components that are on,
// and the driver's global time-step counter.
#include <string>

namespace DRIVER_MODULE {

// Run mode of the process: 1 flow model alone, 2 with the unsaturated-zone
// model, 3 with the unsaturated-zone, solute and surface-water models.
inline int IRUNTYPE = 0;

// Returns at once when LFLAG holds; otherwise writes "Error: " and MESSAGE
// (trailing blanks removed) as one list-directed console line and stops the
// process with status 1.
void DRIVERCHK(bool LFLAG, const std::string& MESSAGE);

// The run mode of a combination of components: flow model (LGV), unsaturated
// zone (LVDX), solute (LDKT), surface water (LKRV), state save (LSTS). A
// combination that fits no mode stops the run with "Invalid run combination
// of components" (status 1).
// FROM, when not empty, names the components file that switched the
// components on, for the refusal of a combination that fits no mode.
int DRIVERGETRUNTYPE(bool LGV, bool LVDX, bool LDKT, bool LKRV, bool LSTS, const std::string& FROM = {});

// The name of a run mode ("GRAVLON", "GRAVLON-Vadorex",
// "GRAVLON-Vadorex-Dekanto-Korvel"); empty for any other number.
std::string runtype_name(int IRUNTYPE);

}  // namespace DRIVER_MODULE

namespace M_MAIN_INFO {
// The driver's global time-step counter: 1 at the start of a simulation, 0
// once the components are initialised, then raised at every flow step.
inline int ITIMESTEP = 0;
}  // namespace M_MAIN_INFO

void MAIN_INFO_TIMESTEP(int& ITIMESTEP);
