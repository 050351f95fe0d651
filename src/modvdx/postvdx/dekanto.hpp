#pragma once
// The solute model's side of its driver DEKANTO: the routines the driver
// calls, filled by the solute model when the coupled run connects it. Empty
// entries mean the solute model is not connected.
#include <functional>

namespace postvdx {

struct DEKANTOSIDE {
    // Creates the per-unit arrays for NSVAT units and NUCP compartments.
    std::function<void(int NSVAT, int NUCP, int& IERR)> allocate;
    // Hand-over of water states: 1 geometry, 2 unit A (number B), 3 final files.
    std::function<void(int TASK, int A, int B, int Y, int MO, int D, int H, int MI, int S, int& IERR)> vdx2dekanto;
    // Input: 1 parameters and concentrations, 2 surface-water salt of the step.
    std::function<void(int TASK, int NSVAT, bool DKTCOMP, int Y, int MO, int D, int& IERR)> getsolute;
    // Output: 1 open, 2 the step's outputs and hand-backs, 3 final state.
    std::function<void(int TASK, int NSVAT, int K, bool DKTCOMP, int Y, int MO, int D, int H, int MI, int S,
                       int& IERR)>
        putsolute;
    // Column step of unit A (2), restore of the step-start profiles (-1).
    std::function<void(int TASK, int A, int B)> step;
    // Concentration of local unit K in compartment IC, for the grids by depth.
    std::function<float(int K, int IC)> concentration;
};
DEKANTOSIDE& dekantoside();

// Number of compartments of the solute model, from solute_param_ranges.inp.
int& DEKANTO_NUCP();

}  // namespace postvdx
