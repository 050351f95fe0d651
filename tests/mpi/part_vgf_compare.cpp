// Compares two rasters: the raster of a serial run and the one merged from
// the per-process pieces of a partitioned run.
//
//   part_vgf_compare SERIAL.vgf MERGED.vgf TOL
//
// Both must cover the same grid (columns, rows, extent, cell sizes) and hold
// the same no-data cells; every other value must lie within TOL.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "vesk_vgf_lib.hpp"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: part_vgf_compare SERIAL.vgf MERGED.vgf TOL\n");
        return 2;
    }
    const double tol = std::atof(argv[3]);
    VESK_VGF::VGFOBJECT a;
    VESK_VGF::VGFOBJECT b;
    if (!VESK_VGF::VGFREAD(a, argv[1], 1) || !VESK_VGF::VGFREAD(b, argv[2], 1)) {
        std::fprintf(stderr, "part_vgf_compare: cannot read %s or %s\n", argv[1], argv[2]);
        return 1;
    }
    const auto near = [](double x, double y) { return std::fabs(x - y) <= 1.0e-6 * (1.0 + std::fabs(x)); };
    if (a.NCOL != b.NCOL || a.NROW != b.NROW || !near(a.XMIN, b.XMIN) || !near(a.XMAX, b.XMAX) ||
        !near(a.YMIN, b.YMIN) || !near(a.YMAX, b.YMAX)) {
        std::fprintf(stderr, "part_vgf_compare: grids differ: %dx%d [%g,%g]x[%g,%g] and %dx%d [%g,%g]x[%g,%g]\n",
                     a.NCOL, a.NROW, a.XMIN, a.XMAX, a.YMIN, a.YMAX, b.NCOL, b.NROW, b.XMIN, b.XMAX, b.YMIN, b.YMAX);
        return 1;
    }
    double worst = 0.0;
    for (int r = 1; r <= a.NROW; ++r) {
        for (int c = 1; c <= a.NCOL; ++c) {
            const double x = a.X(c, r);
            const double y = b.X(c, r);
            const bool nx = x == a.NODATA;
            const bool ny = y == b.NODATA;
            if (nx != ny || (!nx && !(std::fabs(x - y) <= tol))) {
                std::fprintf(stderr, "part_vgf_compare: row %d column %d: %.7g and %.7g\n", r, c, x, y);
                return 1;
            }
            if (!nx) worst = std::fmax(worst, std::fabs(x - y));
        }
    }
    std::printf("part_vgf_compare: %d x %d cells, largest difference %.3g\n", a.NCOL, a.NROW, worst);
    return 0;
}
