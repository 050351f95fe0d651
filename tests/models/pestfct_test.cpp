// The factor rasters of a run file's estimation, in a run file of two
// submodels with a recharge factor F = 1.25 over every cell. A recharge
// factor is written per unit of cell area, in mm: F / area x 1000, with the
// area of the raster's own cell. Submodel "even" has 5 x 5 cells of 50 m and
// no buffer, so every cell holds 1.25 / 2500 x 1000 = 0.5. Submodel "grown"
// has cells of 100 m over its window and a buffer of 3000 m on each side in
// which cells grow: the growth factor passes 1.5 after 13 fine cells and not
// 2.5 within the 30 of the buffer, so cells are 100 or 200 m wide and hold
// 0.125 (100 x 100), 0.0625 (100 x 200) or 0.03125 (200 x 200), each by its
// own width and height.
// The estimation evaluates its objective once (a negative cycle count), so
// the rasters hold the initial factor.
#include <cmath>
#include <sstream>

#include "model_case.hpp"
#include "vesk_vgf_lib.hpp"

namespace {

using namespace modeltest;

constexpr double kFctFactor = 1.25;

struct FctWindow {
    const char* name;
    double xmin, ymin, xmax, ymax;  // window of interest
    double csize;                   // finest cell width
    double buffer;                  // on every side
    bool grows;                     // the buffer holds cells wider than csize
    double centre;                  // value of the cell at the window's centre
};

const FctWindow kFctWindows[2] = {
    {"even", 1000, 1000, 1250, 1250, 50, 0, false, 0.5},
    {"grown", 4000, 4000, 4500, 4500, 100, 3000, true, 0.125},
};

// Column and row edges of a raster read whole: from its corner and cell size
// when equidistant, its own edges otherwise.
struct FctRaster {
    int ncol = 0, nrow = 0;
    std::vector<double> xedge, yedge;  // west to east, north to south
    std::vector<double> x;             // row by row from the north
    double nodata = 0.0;
    double at(int c, int r) const { return x[static_cast<std::size_t>((r - 1) * ncol + (c - 1))]; }
    double width(int c) const { return xedge[static_cast<std::size_t>(c)] - xedge[static_cast<std::size_t>(c - 1)]; }
    double height(int r) const { return yedge[static_cast<std::size_t>(r - 1)] - yedge[static_cast<std::size_t>(r)]; }
};

FctRaster fct_read(const fs::path& file) {
    FctRaster out;
    VESK_VGF::VGFOBJECT v;
    VESK_VGF::VGFNULLIFY(v);
    EXPECT_TRUE(fs::exists(file)) << file;
    if (!fs::exists(file) || !VESK_VGF::VGFREAD(v, file.string(), 1)) return out;
    out.ncol = v.NCOL;
    out.nrow = v.NROW;
    out.nodata = v.NODATA;
    for (int i = 0; i <= v.NCOL; ++i) out.xedge.push_back(v.IEQ == 0 ? v.XMIN + i * v.DX : v.SX(i));
    for (int j = 0; j <= v.NROW; ++j) out.yedge.push_back(v.IEQ == 0 ? v.YMAX - j * v.DY : v.SY(j));
    for (int r = 1; r <= v.NROW; ++r) {
        for (int c = 1; c <= v.NCOL; ++c) out.x.push_back(v.X(c, r));
    }
    VESK_VGF::VGFDEALLOCATEX(v);
    return out;
}

TEST(PestFactorRasters, RechargeFactorOfEachSubmodelIsPerAreaOfItsOwnCells) {
    const RunResult r = run_case("pestfct", "cells.run");
    ASSERT_EQ(r.status, 0) << r.console;
    for (const FctWindow& w : kFctWindows) {
        SCOPED_TRACE(w.name);
        const fs::path out = r.dir / "out" / w.name;

        // One run, at the initial factor.
        std::istringstream progress(read_file(out / "pest" / "log_pest_progress_gv2005.txt"));
        int runs = 0;
        for (std::string l; std::getline(progress, l);) {
            std::istringstream f(l);
            int it = 0, gd = 0, ls = 0;
            double tj = 0.0, factor = 0.0;
            if (!(f >> it >> gd >> ls >> tj >> factor)) continue;
            ++runs;
            EXPECT_NEAR(factor, kFctFactor, 1e-12);
        }
        EXPECT_EQ(runs, 1);

        const FctRaster f = fct_read(out / "PEST" / "FACTORS0" / "RE0000100001.VGF");
        ASSERT_GT(f.ncol, 0);
        ASSERT_GT(f.nrow, 0);
        // The raster covers the window and its buffers.
        EXPECT_NEAR(f.xedge.front(), w.xmin - w.buffer, 1e-6);
        EXPECT_NEAR(f.xedge.back(), w.xmax + w.buffer, 1e-6);
        EXPECT_NEAR(f.yedge.front(), w.ymax + w.buffer, 1e-6);
        EXPECT_NEAR(f.yedge.back(), w.ymin - w.buffer, 1e-6);

        bool wider = false;
        for (int c = 1; c <= f.ncol; ++c) {
            const double dx = f.width(c);
            wider = wider || dx > w.csize * 1.5;
            // Cells are whole fine cells; those over the window are fine.
            EXPECT_NEAR(std::fmod(dx + 1e-6, w.csize), 0.0, 1e-5) << "column " << c << " of " << dx;
            const double mid = 0.5 * (f.xedge[static_cast<std::size_t>(c - 1)] + f.xedge[static_cast<std::size_t>(c)]);
            if (mid > w.xmin && mid < w.xmax) {
                EXPECT_NEAR(dx, w.csize, 1e-6) << "column " << c;
            }
        }
        EXPECT_EQ(wider, w.grows);

        // The cell at the window's centre.
        int cc = 0, cr = 0;
        for (int c = 1; c <= f.ncol; ++c) {
            if (f.xedge[static_cast<std::size_t>(c - 1)] < 0.5 * (w.xmin + w.xmax)) cc = c;
        }
        for (int row = 1; row <= f.nrow; ++row) {
            if (f.yedge[static_cast<std::size_t>(row - 1)] > 0.5 * (w.ymin + w.ymax)) cr = row;
        }
        ASSERT_GT(cc, 0);
        ASSERT_GT(cr, 0);
        EXPECT_NEAR(f.at(cc, cr), w.centre, 1e-6 * w.centre);

        // Every cell of the zone holds the factor per its own area, in mm.
        int fine = 0, across = 0, coarse = 0, wrong = 0;
        std::string first;
        for (int row = 1; row <= f.nrow; ++row) {
            for (int c = 1; c <= f.ncol; ++c) {
                const double area = f.width(c) * f.height(row);
                const double want = kFctFactor / area * 1000.0;
                if (!(std::fabs(f.at(c, row) - want) <= 1e-6 * want)) {
                    if (wrong++ == 0) {
                        first = "cell (" + std::to_string(c) + "," + std::to_string(row) + ") of " +
                                std::to_string(area) + " m2 holds " + std::to_string(f.at(c, row)) + ", not " +
                                std::to_string(want);
                    }
                }
                fine += area == w.csize * w.csize ? 1 : 0;
                across += area == 2.0 * w.csize * w.csize ? 1 : 0;
                coarse += area == 4.0 * w.csize * w.csize ? 1 : 0;
            }
        }
        EXPECT_EQ(wrong, 0) << "first: " << first;
        if (w.grows) {
            EXPECT_GT(fine, 0);
            EXPECT_GT(across, 0);
            EXPECT_GT(coarse, 0);
        } else {
            EXPECT_EQ(fine, f.ncol * f.nrow);
        }
    }
}

}  // namespace
