#pragma once
// Calls of the unsaturated-zone model's driver into the post-processor,
// which joins the run later. Each hook is empty until its model fills it; an
// empty hook does nothing and reports no error.
#include <vector>

#include "vdx1infga.hpp"

namespace vdx::tervik_hooks {

// The post-processor's moisture bookkeeping of a step; NEWPERIOD: the
// previous step ended a post-processing interval.
inline void (*POSTVDX_THETA)(int TASK1, int TASK2, bool NEWPERIOD, int& IERR) = nullptr;

// The soil profile of every local SVAT for the Green-Ampt wetting front,
// [k-1] for SVAT k; null while no profile source exists.
inline const std::vector<GACOLUMN>* (*GACOLUMNS)() = nullptr;

}  // namespace vdx::tervik_hooks
