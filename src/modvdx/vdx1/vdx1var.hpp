#pragma once
// Per-SVAT state of the unsaturated-zone model, one instance per process.
#include "vesk_array.hpp"

namespace vdx {

struct VDX1VAR_T {
    // Pressure head (m) of each pressure column of the storage tables.
    vesk::Array<float, 1> PHTB;  // (-10:42)
};

VDX1VAR_T& vdx1var();

}  // namespace vdx
