#pragma once
// The start of the output-writer tests: three SVATs (ids 101-103) with three
// boxes each, the model's arrays allocated and the output folders made.
#include <filesystem>

#include "readnx.hpp"
#include "unsatb.hpp"
#include "vdx1var.hpp"

inline void three_svat_output_model() {
    std::filesystem::create_directories("vdx/bda");
    std::filesystem::create_directories("vdx/csv");
    auto& tv = vdx::tvkvar();
    tv.NXKREC = 3;
    tv.NXK = tv.NUK = 3;
    int ierr = 0;
    vdx::TVKALLOC(3, 3, ierr);
    tv.EK.allocate(3);
    for (int k = 1; k <= 3; ++k) tv.EK(k) = 100 + k;
    vdx::unsatb().NBOX = 3;
    vdx::VDX1AL(0, ierr);
}
