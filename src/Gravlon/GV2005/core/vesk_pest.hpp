#pragma once
// Parameter-estimation state as the flow model reads it: whether the run is
// part of a parameter estimation, whether the estimation is a sensitivity
// analysis, which parameter the current run perturbs, and per parameter its
// two-letter code, group and increment. The estimation loop fills it.
#include <string>
#include <vector>

// The flow model's parameter-estimation flag: -1 true, 0 false. The driver
// sets it through GV2005_GETPESTFLAG.
inline int VPESTRUN = 0;

namespace PESTVAR {

struct PARAMETER {
    std::string PTYPE;  // two-letter code ("KD")
    int IGROUP = 0;
    double DELTA = 0.0;  // increment of a perturbed run
};

// True when the estimation runs with zero iterations (a sensitivity analysis).
inline bool LSENSITIVITY = false;
// Parameter perturbed in the current run (1-based); 0 for the base run.
inline int IPERTURBED = 0;
// The parameter table; parameter p is PARAM[p-1].
inline std::vector<PARAMETER> PARAM;

}  // namespace PESTVAR
