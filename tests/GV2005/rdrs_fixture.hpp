#pragma once
// A 4-column, 3-row model grid of 100 m cells with its lower-left corner at
// (0,0) and MET coordinates, for the raster, point and derived list input;
// rasters for it are written with the raster library's writer.
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "grid_fixture.hpp"
#include "gwf2met1.hpp"
#include "rdrs_zor.hpp"
#include "utl7_test_support.hpp"
#include "vesk_vgf_lib.hpp"

namespace rdrstest {

class RasterGrid : public utl7_test::ScratchFiles {
protected:
    static constexpr int kNcol = 4;
    static constexpr int kNrow = 3;

    explicit RasterGrid(int nlay = 1) : grid_(kNcol, kNrow, nlay, 100.0, 100.0) {}
    // Another number of columns and rows, for readers that treat cells in
    // groups (a grid whose cell count is no multiple of the group).
    RasterGrid(int ncol, int nrow, int nlay) : grid_(ncol, nrow, nlay, 100.0, 100.0) {}

    void SetUp() override {
        ScratchFiles::SetUp();
        saved_met_ = GWFMETMODULE::g;
        GLOBAL::GLOBAL_DATA& G = grid_.G;
        G.IPKUNIT.allocate(M_GV2005_IU::NIUNIT);
        G.IPKUNIT(M_GV2005_IU::IUMET) = 14;
        G.NPER = 1;
        G.ISSPER.allocate(1);
        G.ISSPER(1) = 1;
        G.IOUT = kLst;
        met_.COORD_XLL = 0.0;
        met_.COORD_YLL = 0.0;
        set_edges();
        GWFMETMODULE::g = &met_;
        saved_mode_ = VESK_VGF::VGFWRITEMODE;
        VESK_VGF::VGFWRITEMODE = 2;
    }
    void TearDown() override {
        GWFMETMODULE::g = saved_met_;
        VESK_VGF::VGFWRITEMODE = saved_mode_;
        GCDMODULE::GCDLISTS.deallocate();
        GCDMODULE::GCDMASK.deallocate();
        GCDMODULE::LGCDMASK = false;
        ScratchFiles::TearDown();
    }

    // MET corner, edges and equidistance flag from the grid's cell sizes.
    void set_edges() {
        const GLOBAL::GLOBAL_DATA& G = grid_.G;
        double w = 0.0;
        double h = 0.0;
        for (int j = 1; j <= G.NUMCOL; ++j) w += G.DELR(j);
        for (int i = 1; i <= G.NUMROW; ++i) h += G.DELC(i);
        met_.COORD_XUR = *met_.COORD_XLL + w;
        met_.COORD_YUR = *met_.COORD_YLL + h;
        met_.XEDGE.allocate({0, G.NUMCOL});
        met_.YEDGE.allocate({0, G.NUMROW});
        met_.XEDGE(0) = *met_.COORD_XLL;
        for (int j = 1; j <= G.NUMCOL; ++j) met_.XEDGE(j) = met_.XEDGE(j - 1) + G.DELR(j);
        met_.YEDGE(0) = *met_.COORD_YUR;
        for (int i = 1; i <= G.NUMROW; ++i) met_.YEDGE(i) = met_.YEDGE(i - 1) - G.DELC(i);
        bool equal = true;
        for (int j = 1; j <= G.NUMCOL; ++j) equal = equal && G.DELR(j) == G.DELR(1);
        for (int i = 1; i <= G.NUMROW; ++i) equal = equal && G.DELC(i) == G.DELC(1);
        met_.IEQ = equal ? 0 : 1;
    }

    // An equidistant raster of ncol x nrow cells of size cs from (x0, y0),
    // values row by row from the north row.
    std::string raster(const std::string& name, int ncol, int nrow, double cs, double x0, double y0,
                       const std::vector<double>& values, double nodata = -1.0) const {
        const std::string p = path(name);
        const std::vector<double> d{cs};
        EXPECT_TRUE(VESK_VGF::VGFWRITE_WRAPPER(ncol, nrow, values, d, d, x0, y0, nodata, "", p, 4));
        return p;
    }

    // values(j, i) = f(j, i) for a raster of the model's own grid.
    template <class F>
    std::string model_raster(const std::string& name, F f, double nodata = -1.0) const {
        const int nc = grid_.G.NUMCOL;
        const int nr = grid_.G.NUMROW;
        std::vector<double> v;
        for (int i = 1; i <= nr; ++i)
            for (int j = 1; j <= nc; ++j) v.push_back(f(j, i));
        return raster(name, nc, nr, 100.0, 0.0, 0.0, v, nodata);
    }

    gridtest::MemoryGrid grid_;
    GWFMETMODULE::GWFMETMODULE_DATA met_;
    GWFMETMODULE::GWFMETMODULE_DATA* saved_met_ = nullptr;
    int saved_mode_ = 0;
};

}  // namespace rdrstest
