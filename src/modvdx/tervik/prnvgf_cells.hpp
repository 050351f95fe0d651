#pragma once
// The raster cell of an SVAT, shared by the raster writers.
#include "prnvgf.hpp"
#include "tvk_data.hpp"
#include "vdx1var.hpp"

namespace vdx::prnvgf_detail {

// The cells of the local SVATs, with the tables they are read from found
// once for a sweep over the SVATs rather than once per SVAT.
class SvatCells {
public:
    SvatCells() : g_(prnvgf()), ek_(tvkvar().EK), lay_(vdx1var().LAYSV) {}
    // Column C, row R and layer L (-1, 0 or 1) of local SVAT I; false when
    // it lies in no cell. A coupling layer outside -1..1 (an unconnected
    // SVAT) keeps the SVAT out of the rasters.
    bool operator()(int i, int& c, int& r, int& l) const {
        const int e = ek_(i);
        if (e < g_.VGF_IYE.lbound(1) || e > g_.VGF_IYE.ubound(1)) return false;
        r = g_.VGF_IYE(e);
        c = g_.VGF_IXE(e);
        if (r == 0 || !lay_.allocated() || i > lay_.size()) return false;
        l = lay_(i);
        return l >= -1 && l <= 1;
    }

private:
    const PRNVGF_T& g_;
    const IArr& ek_;
    const vesk::Array<int, 1>& lay_;
};

// Every value of the variable grid set to no-data.
void prnvgf_fill_nodata();

}  // namespace vdx::prnvgf_detail
