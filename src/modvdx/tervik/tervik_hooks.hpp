#pragma once
// Calls of the unsaturated-zone model's driver into the crop model and the
// post-processor, which join the run later. Each hook is empty until its
// model fills it; an empty hook does nothing and reports no error.
#include <vector>

#include "vdx1infga.hpp"

namespace vdx::tervik_hooks {

// The crop model's task TASK (5 new day, 6 daily step, 3 and 4 csv output,
// 7 end of day, 8 yearly state); it reads the clock and the per-SVAT state
// from the module data. NACTIVE: the number of active units it reports.
inline void (*VGMDLTASK)(int TASK, int& NACTIVE, int& IERR) = nullptr;

// The post-processor's moisture bookkeeping of a step; NEWPERIOD: the
// previous step ended a post-processing interval.
inline void (*POSTVDX_THETA)(int TASK1, int TASK2, bool NEWPERIOD, int& IERR) = nullptr;

// The soil profile of every local SVAT for the Green-Ampt wetting front,
// [k-1] for SVAT k; null while no profile source exists.
inline const std::vector<GACOLUMN>* (*GACOLUMNS)() = nullptr;

}  // namespace vdx::tervik_hooks
