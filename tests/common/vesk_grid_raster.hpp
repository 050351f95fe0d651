#pragma once
// A raster written through the raster library: a grid of square cells from
// the origin, each cell's value from a function of its column and row. Free
// of the test framework, so the benchmarks build their models with it too.
#include <functional>
#include <string>

#include "vesk_vgf_lib.hpp"

namespace vesk_test {

// ncol × nrow cells of side `cell`, no data -9999, 4-byte values, written in
// the given write mode (the library's mode is put back afterwards). False
// when the raster could not be made or written.
inline bool grid_raster_written(const std::string& file, int ncol, int nrow, double cell,
                                const std::function<double(int, int)>& value, int mode) {
    VESK_VGF::VGFOBJECT v;
    VESK_VGF::VGFNULLIFY(v);
    v.IPREC = 4;
    v.NCOL = ncol;
    v.NROW = nrow;
    v.XMIN = 0.0;
    v.YMIN = 0.0;
    v.DX = cell;
    v.DY = cell;
    v.XMAX = ncol * cell;
    v.YMAX = nrow * cell;
    v.NODATA = -9999.0;
    if (!VESK_VGF::VGFALLOCATEX(v)) return false;
    for (int i = 1; i <= nrow; ++i) {
        for (int j = 1; j <= ncol; ++j) v.X(j, i) = value(j, i);
    }
    const int saved = VESK_VGF::VGFWRITEMODE;
    VESK_VGF::VGFWRITEMODE = mode;
    const bool written = VESK_VGF::VGFWRITE(v, file);
    VESK_VGF::VGFWRITEMODE = saved;
    VESK_VGF::VGFDEALLOCATEX(v);
    return written;
}

}  // namespace vesk_test
