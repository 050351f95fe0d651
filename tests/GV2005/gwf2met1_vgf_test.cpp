// Raster output of results: the names of result rasters, budget terms and
// layer arrays written as rasters and read back, the window without buffer
// and sensitivity rasters.
#include <string>
#include <vector>

#include "rdrs_fixture.hpp"
#include "rdrs_fsplit.hpp"
#include "utl7.hpp"
#include "vesk_pest.hpp"

namespace {

using Lines = std::vector<std::string>;
using utl7_test::any_contains;

constexpr int kUnit = 40;
constexpr float kNoFlow = -999.0f;

class RasterOutput : public rdrstest::RasterGrid {
protected:
    RasterOutput() : RasterGrid(2) {}
    void SetUp() override {
        RasterGrid::SetUp();
        GLOBAL::GLOBAL_DATA& G = grid_.G;
        G.PERDATE.allocate(1, 3);
        G.PERDATE(1, 1) = utl7_test::padded("20000101", 14);
        G.ISSPER(1) = 0;
        grid_.B.HNOFLO = kNoFlow;
        grid_.B.HDRYC = 1.0e30f;
        met_.RESULTDIR = path("results");
        met_.SAVEDATE = 1;
        met_.CDATEPERBEGIN = "20000101000000";
        SGWF2MET1PSV(1);

        saved_table_ = FSPLITMODULE::g;
        table_.NSPLIT = 1;
        table_.SPLUNIT.allocate(FSPLITMODULE::MXSPLIT);
        table_.SPLMODE.allocate(FSPLITMODULE::MXSPLIT);
        table_.SPLFNAME.allocate(FSPLITMODULE::MXSPLIT);
        table_.SPLNLAY.allocate(FSPLITMODULE::MXSPLIT);
        table_.SPLUNIT(1) = kUnit;
        table_.SPLMODE(1) = FSPLITMODULE::SPLMODE_VGF;
        table_.SPLFNAME(1) = "head";
        select_layers({1, 2});
        FSPLITMODULE::g = &table_;

        grid_.B.KPER = 1;
    }
    void TearDown() override {
        GWF2MET1DA(1);
        FSPLITMODULE::g = saved_table_;
        VPESTRUN = 0;
        PESTVAR::LSENS = false;
        PESTVAR::PEST_IGRAD = 0;
        PESTVAR::PARAM.clear();
        PESTVAR::PARAM_ALLOCATED = false;
        RasterGrid::TearDown();
    }
    void select_layers(const std::vector<int>& layers) {
        table_.SPLNLAY(1) = 2;
        table_.SPLLAYSEL.allocate(1, 2);
        for (int k : layers) table_.SPLLAYSEL(1, k) = 1;
    }
    std::string name(const std::string& label, int layer = 1) { return MET1FNAME(1, label, layer, "vgf"); }

    static VESK_VGF::VGFOBJECT read_back(const std::string& file) {
        VESK_VGF::VGFOBJECT r;
        EXPECT_TRUE(VESK_VGF::VGFREAD(r, file, 1)) << file;
        return r;
    }
    // Values 10 k + i + j / 10 of a NCOL x NROW x NLAY array.
    static std::vector<double> values(int nlay) {
        std::vector<double> v;
        for (int k = 1; k <= nlay; ++k)
            for (int i = 1; i <= kNrow; ++i)
                for (int j = 1; j <= kNcol; ++j) v.push_back(10.0 * k + i + j / 10.0);
        return v;
    }

    FSPLITMODULE::FSPLITMODULE_DATA table_;
    FSPLITMODULE::FSPLITMODULE_DATA* saved_table_ = nullptr;
};

TEST_F(RasterOutput, ResultNames) {
    const std::string res = path("results") + "/";
    EXPECT_EQ(name("            HEAD", 3), res + "head/head_20000101_l3.vgf");
    EXPECT_EQ(name("            HEAD", 12), res + "head/head_20000101_l12.vgf");
    EXPECT_EQ(name("            HEAD", 120), res + "head/head_20000101_l120.vgf");

    // Names of the flow terms from a list of names.
    table_.SPLFNAME(1) = "sto, chd frf fff flf";
    EXPECT_EQ(name("         STORAGE"), res + "sto/sto_20000101_l1.vgf");
    EXPECT_EQ(name("FLOW RIGHT FACE "), res + "frf/frf_20000101_l1.vgf");
    EXPECT_EQ(name("FLOW LOWER FACE "), res + "flf/flf_20000101_l1.vgf");

    // No name: the label.
    table_.SPLFNAME(1) = " ";
    EXPECT_EQ(name("   CONSTANT HEAD"), res + "constant_head/constant_head_20000101_l1.vgf");

    // River subsystems.
    table_.SPLFNAME(1) = "bdgriv";
    met_.NRIVSUB = 2;
    EXPECT_EQ(name("RIV LEAKAGE    2"), res + "bdgriv/bdgriv_sys2_20000101_l1.vgf");
    EXPECT_EQ(name("RIV LEAKAGE    1"), res + "bdgriv/bdgriv_sys1_20000101_l1.vgf");
    EXPECT_EQ(name("RIV LEAKAGE     "), res + "bdgriv/bdgriv_20000101_l1.vgf");
    EXPECT_EQ(name("RIV LEAKAGE   -3"), res + "bdgvsg/bdgvsg_sys3_20000101_l1.vgf");
    met_.NRIVSUB = 1;
    EXPECT_EQ(name("RIV LEAKAGE    3"), res + "bdgriv/bdgriv_20000101_l1.vgf");

    // Dates.
    table_.SPLFNAME(1) = "head";
    met_.SAVEDATE = 0;
    EXPECT_EQ(name("            HEAD"), res + "head/head_20000101_l1.vgf");
    met_.CDATEPERBEGIN = "20000101120000";
    EXPECT_EQ(name("            HEAD"), res + "head/head_20000101120000_l1.vgf");
    met_.CDATEPERBEGIN = "20000101003000";
    EXPECT_EQ(name("            HEAD"), res + "head/head_20000101003000_l1.vgf") << "half past midnight is no midnight";
    met_.CDATEPERBEGIN.reset();
    EXPECT_EQ(name("            HEAD"), res + "head/head_steady-state_l1.vgf") << "no start time";
    met_.CDATEPERBEGIN = "20000101000000";
    grid_.G.ISSPER(1) = 1;
    EXPECT_EQ(name("            HEAD"), res + "head/head_steady-state_l1.vgf");

    // Without a result folder: the current folder.
    met_.RESULTDIR.reset();
    EXPECT_EQ(name("            HEAD"), "head_steady-state_l1.vgf");
}

TEST_F(RasterOutput, BudgetTermsAsRasters) {
    // Face flows are written negated, inactive cells as no-flow (a fixed
    // head cell keeps its flow); the caller's buffer is not changed; layer
    // 2 is not selected.
    select_layers({1});
    table_.SPLFNAME(1) = "sto chd frf";
    grid_.G.IBOUND(1, 1, 1) = 0;
    grid_.G.IBOUND(2, 1, 1) = -1;
    const std::vector<double> v = values(2);
    const std::vector<double> before = v;
    UBUDSV(1, 1, "FLOW RIGHT FACE ", kUnit, v, kNcol, kNrow, 2, kLst);
    EXPECT_EQ(v, before);
    EXPECT_TRUE(any_contains(listing(), "INFO. Sign of cbc-flux FLOW RIGHT FACE is swapped!"));
    VESK_VGF::VGFOBJECT r = read_back(path("results") + "/frf/frf_20000101_l1.vgf");
    ASSERT_EQ(r.NCOL, kNcol);
    ASSERT_EQ(r.NROW, kNrow);
    EXPECT_EQ(r.XMIN, 0.0);
    EXPECT_EQ(r.YMIN, 0.0);
    EXPECT_EQ(r.NODATA, kNoFlow);
    for (int i = 1; i <= kNrow; ++i) {
        for (int j = 1; j <= kNcol; ++j) {
            const double want = i == 1 && j == 1 ? kNoFlow : -(10.0 + i + j / 10.0);
            EXPECT_NEAR(r.X(j, i), want, 1e-5) << j << "," << i;
        }
    }
    EXPECT_FALSE(fio::exists(path("results") + "/frf/frf_20000101_l2.vgf"));

    // Storage keeps its sign.
    UBUDSV(1, 1, "         STORAGE", kUnit, v, kNcol, kNrow, 2, kLst);
    r = read_back(path("results") + "/sto/sto_20000101_l1.vgf");
    EXPECT_NEAR(r.X(2, 3), 13.2, 1e-5);
}

TEST_F(RasterOutput, HeadsAsRastersInDoublePrecision) {
    met_.SAVEDOUBLE = 1;
    std::vector<double> h = values(1);
    h[5] = static_cast<double>(1.0e30f);  // dry cell (2,2)
    ULASAV(h, "            HEAD", 1, 1, 1.0f, 1.0f, kNcol, kNrow, 1, kUnit);
    VESK_VGF::VGFOBJECT r = read_back(path("results") + "/head/head_20000101_l1.vgf");
    EXPECT_EQ(r.IPREC, 8);
    EXPECT_EQ(r.X(2, 2), kNoFlow);
    EXPECT_EQ(r.X(3, 2), 12.3);
    EXPECT_EQ(h[5], static_cast<double>(1.0e30f)) << "the caller's array is not changed";
}

// Dry cells go out as no-flow cells, and only in the raster that has them:
// the raster written next, without a dry cell, keeps every value of its own.
TEST_F(RasterOutput, DryCellsBecomeNoFlowOnlyInTheirOwnRaster) {
    const std::string file = path("results") + "/head/head_20000101_l1.vgf";
    std::vector<double> h = values(1);
    h[5] = static_cast<double>(1.0e30f);  // dry cell (2,2)
    ULASAV(h, "            HEAD", 1, 1, 1.0f, 1.0f, kNcol, kNrow, 1, kUnit);
    VESK_VGF::VGFOBJECT r = read_back(file);
    EXPECT_EQ(r.X(2, 2), kNoFlow);
    EXPECT_EQ(r.NODATA, kNoFlow);
    EXPECT_EQ(r.VMIN, static_cast<double>(static_cast<float>(11.1))) << "no-flow cells are outside the range";

    h = values(1);
    h[5] = 7.5;
    ULASAV(h, "            HEAD", 1, 1, 1.0f, 1.0f, kNcol, kNrow, 1, kUnit);
    r = read_back(file);
    EXPECT_EQ(r.X(2, 2), 7.5);
    EXPECT_EQ(r.X(3, 2), static_cast<double>(static_cast<float>(12.3)));
    EXPECT_EQ(r.VMIN, 7.5);
}

TEST_F(RasterOutput, WindowWithoutBufferLiesOnItsCells) {
    // A window from (150,120) to (290,300): columns 2-3, rows 1-2. The
    // raster's corner is that of its cells, (100,100), not the window's.
    met_.SAVE_NO_BUF = true;
    met_.COORD_XLL_NB = 150.0;
    met_.COORD_YLL_NB = 120.0;
    met_.COORD_XUR_NB = 290.0;
    met_.COORD_YUR_NB = 300.0;
    const std::vector<double> h = values(1);
    ULASAV(h, "            HEAD", 1, 1, 1.0f, 1.0f, kNcol, kNrow, 1, kUnit);
    VESK_VGF::VGFOBJECT r = read_back(path("results") + "/head/head_20000101_l1.vgf");
    ASSERT_EQ(r.NCOL, 2);
    ASSERT_EQ(r.NROW, 2);
    EXPECT_EQ(r.XMIN, 100.0);
    EXPECT_EQ(r.YMIN, 100.0);
    EXPECT_EQ(r.XMAX, 300.0);
    EXPECT_EQ(r.YMAX, 300.0);
    EXPECT_NEAR(r.X(1, 1), 11.2, 1e-5);
    EXPECT_NEAR(r.X(2, 2), 12.3, 1e-5);

    // A window exactly on cell edges keeps the cells inside it, on inner
    // edges of the rows too: y from 100 to 200 is row 2 alone.
    met_.COORD_XLL_NB = 100.0;
    met_.COORD_XUR_NB = 300.0;
    met_.COORD_YLL_NB = 100.0;
    met_.COORD_YUR_NB = 200.0;
    ULASAV(h, "            HEAD", 1, 1, 1.0f, 1.0f, kNcol, kNrow, 1, kUnit);
    r = read_back(path("results") + "/head/head_20000101_l1.vgf");
    ASSERT_EQ(r.NCOL, 2);
    ASSERT_EQ(r.NROW, 1);
    EXPECT_EQ(r.XMIN, 100.0);
    EXPECT_EQ(r.YMIN, 100.0);
    EXPECT_EQ(r.YMAX, 200.0);
    EXPECT_NEAR(r.X(1, 1), 10.0 + 2 + 2 / 10.0, 1e-5);
    EXPECT_NEAR(r.X(2, 1), 10.0 + 2 + 3 / 10.0, 1e-5);
}

// Columns of other widths: the raster carries each column's own width,
// whole and cut to the window, while the rows, all of one height, do not
// make the grid equidistant.
TEST_F(RasterOutput, ColumnsOfOtherWidthsKeepTheirWidths) {
    const double widths[] = {100.0, 50.0, 150.0, 200.0};
    for (int j = 1; j <= kNcol; ++j) grid_.G.DELR(j) = widths[j - 1];
    set_edges();
    const std::string file = path("results") + "/head/head_20000101_l1.vgf";
    const std::vector<double> h = values(1);
    const auto expect_columns = [&](const VESK_VGF::VGFOBJECT& r, int first, int n) {
        ASSERT_EQ(r.IEQ, 1);
        ASSERT_EQ(r.NCOL, n);
        double x = 0.0;
        for (int j = 1; j < first; ++j) x += widths[j - 1];
        EXPECT_EQ(r.XMIN, x);
        for (int j = 0; j < n; ++j) {
            EXPECT_EQ(r.SX(j), x) << "edge " << j;
            x += widths[first - 1 + j];
        }
        EXPECT_EQ(r.SX(n), x);
        EXPECT_EQ(r.XMAX, x);
        for (int i = 1; i <= r.NROW; ++i) EXPECT_EQ(r.SY(i - 1) - r.SY(i), 100.0) << "row " << i;
    };

    ULASAV(h, "            HEAD", 1, 1, 1.0f, 1.0f, kNcol, kNrow, 1, kUnit);
    VESK_VGF::VGFOBJECT r = read_back(file);
    expect_columns(r, 1, kNcol);
    EXPECT_EQ(r.NROW, kNrow);

    // The window from x 100 to 300 is columns 2 and 3, 50 and 150 wide.
    met_.SAVE_NO_BUF = true;
    met_.COORD_XLL_NB = 100.0;
    met_.COORD_XUR_NB = 300.0;
    met_.COORD_YLL_NB = 0.0;
    met_.COORD_YUR_NB = 300.0;
    ULASAV(h, "            HEAD", 1, 1, 1.0f, 1.0f, kNcol, kNrow, 1, kUnit);
    r = read_back(file);
    expect_columns(r, 2, 2);
    ASSERT_EQ(r.NROW, kNrow);
    EXPECT_NEAR(r.X(1, 1), 10.0 + 1 + 2 / 10.0, 1e-5);
    EXPECT_NEAR(r.X(2, 3), 10.0 + 3 + 3 / 10.0, 1e-5);
}

TEST_F(RasterOutput, SensitivityRasters) {
    VPESTRUN = -1;
    PESTVAR::LSENS = true;
    // Log-transformed parameters: the increment is the change of the stored value.
    PESTVAR::PARAM.assign(2, PESTVAR::PARAMREC{});
    PESTVAR::PARAM[0].PTYPE = "KD";
    PESTVAR::PARAM[0].IGROUP = 2;
    PESTVAR::PARAM[0].DELTA = 0.5;
    PESTVAR::PARAM[0].LTRANS = 1;
    PESTVAR::PARAM[1].PTYPE = "VC";
    PESTVAR::PARAM[1].IGROUP = 1;
    PESTVAR::PARAM[1].LTRANS = 1;
    std::vector<double> base = values(1);
    base[0] = kNoFlow;
    ULASAV(base, "            HEAD", 1, 1, 1.0f, 1.0f, kNcol, kNrow, 1, kUnit);
    const std::string dir = path("results") + "/head/";
    EXPECT_TRUE(fio::exists(dir + "head_20000101_l1_sens_0.vgf"));

    PESTVAR::PEST_IGRAD = 1;
    std::vector<double> pert = base;
    for (double& v : pert) v += 1.0;
    pert[0] = kNoFlow;
    pert[1] = kNoFlow;  // no data in the perturbed run only
    ULASAV(pert, "            HEAD", 1, 1, 1.0f, 1.0f, kNcol, kNrow, 1, kUnit);
    VESK_VGF::VGFOBJECT r = read_back(dir + "head_20000101_l1_sens_KD_igroup2.vgf");
    EXPECT_EQ(r.X(1, 1), kNoFlow);
    EXPECT_EQ(r.X(2, 1), kNoFlow);
    EXPECT_NEAR(r.X(3, 1), 2.0, 1e-4);
    EXPECT_NEAR(r.X(4, 3), 2.0, 1e-4);

    // A parameter without an increment has no sensitivity.
    PESTVAR::PEST_IGRAD = 2;
    const auto s = vesk_test::run_captured(
        [&] { ULASAV(pert, "            HEAD", 1, 1, 1.0f, 1.0f, kNcol, kNrow, 1, kUnit); });
    EXPECT_TRUE(s.stopped);
    EXPECT_NE(s.out.find("is 0"), std::string::npos) << s.out;
}

// The multiplier hooks take no grid: they scale for the flow model's grid 1
// and keep their cycle's files below its result folder, reading its MET
// record where it stands, whichever record is current.
TEST_F(RasterOutput, MultiplierHooksReadTheResultFolderOfGrid1WithoutSwitching) {
    VPESTRUN = -1;
    PESTVAR::PARAM_ALLOCATED = true;
    PESTVAR::PARAM.assign(1, PESTVAR::PARAMREC{});
    PESTVAR::PARAMREC& p = PESTVAR::PARAM[0];
    p.PTYPE = "RE";
    p.ILS = 1;
    p.NODES = 1;
    p.ICOL = {2};
    p.IROW = {1};
    p.ZFRAC = {1.0f};
    p.ALPHA = {2.0, 2.0};  // untransformed: the factor itself
    GWFMETMODULE::GWFMETMODULE_DATA other;
    other.RESULTDIR = path("other");
    GWFMETMODULE::g = &other;
    std::vector<float> a(static_cast<std::size_t>(kNcol * kNrow), 3.0f);
    PEST1ALPHA_GRID("RE", a, kNrow, kNcol, 1, kLst);
    EXPECT_EQ(GWFMETMODULE::g, &other);
    EXPECT_FLOAT_EQ(a[1], 6.0f);
    EXPECT_FLOAT_EQ(a[0], 3.0f);
    EXPECT_TRUE(fio::exists(path("results") + "/pest/parameters_cycle0/RE_l1.vgf"));
    EXPECT_FALSE(fio::exists(path("other") + "/pest"));
    GWFMETMODULE::g = &met_;
}

TEST_F(RasterOutput, NcUnitsWriteLayerArraysAsRasters) {
    table_.SPLMODE(1) = FSPLITMODULE::SPLMODE_NC;
    const std::vector<double> h = values(1);
    ULASAV(h, "            HEAD", 1, 1, 1.0f, 1.0f, kNcol, kNrow, 1, kUnit);
    EXPECT_TRUE(fio::exists(path("results") + "/head/head_20000101_l1.vgf"));
}

}  // namespace
