#pragma once
// Land-use tables of the unsaturated-zone model, one instance per process.
#include "vesk_array.hpp"

namespace vdx {

struct LUSETB_T {
    int NVG = 0;
    // Root-zone depth (m) per vegetation type and day of the year (NVG, 366);
    // not positive where no depth is given.
    vesk::Array<float, 2> VXRZDVG;
    // Some land use changes its root-zone depth during the run, so the node
    // values of the storage records are needed.
    bool LRZDYN = false;
};

LUSETB_T& lusetb();

}  // namespace vdx
