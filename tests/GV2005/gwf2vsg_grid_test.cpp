// River-segment file sets gridded for a stress period: hand-computed cells,
// stages, conductances and lengths of straight and bent segments in both
// value sizes, segments that give no cells, structures, two-dimensional
// cross-sections and rivers wider than their cells.
#include <gtest/gtest.h>

#include <cmath>

#include "gwf2vsg.hpp"
#include "gwf2vsg_internal.hpp"
#include "vesk_test_support.hpp"
#include "vsg_set_writer.hpp"

using ZOR_VSGVAR::vsg;
using vsgtest::Node;
using vsgtest::Segment;
using vsgtest::SetWriter;
using vsgtest::XSec;

namespace {

struct Row {
    int row, col;
    double stage, cond, bottom, inf, len, wp, res;
};

Row row_of(int e) {
    auto& T = vsg.ELEMTAB;
    return {static_cast<int>(T(e, 2)), static_cast<int>(T(e, 3)), T(e, 4), T(e, 5), T(e, 6), T(e, 7), T(e, 8),
            T(e, 9), T(e, 10)};
}

Node node(double dist, double stage, double bottom, double res, double inf, int date = 20000101) {
    Node n;
    n.dist = dist;
    n.recs.push_back({date, {stage, bottom, res, inf}});
    return n;
}

// A grid of 5 columns and 3 rows of 10 m cells, x 0..50, y 0..30, steady.
class VsgGrid : public ::testing::Test, public vesk_test::ScratchDir {
protected:
    void SetUp() override { describe_grid(10.0, 5, 3, 1); }
    void TearDown() override { VSGFINALIZE(); }

    static void describe_grid(double cs, int ncol, int nrow, int iss, float delt = 1.0f,
                              const std::string& date = "20000101") {
        std::vector<double> xe, ye;
        for (int i = 0; i <= ncol; ++i) xe.push_back(i * cs);
        for (int j = 0; j <= nrow; ++j) ye.push_back(nrow * cs - j * cs);
        VSGFINALIZE();
        VSGINIT2(iss, date, delt, cs, {0.0, 0.0, ncol * cs, nrow * cs}, xe, ye, nrow, ncol, true);
    }

    int grid(const std::vector<Segment>& segs, int ibyte = 4, int ilay = 1) {
        const std::string f = SetWriter(ibyte).write(path("river"), segs);
        int n = -1;
        vesk_test::StdoutCapture cap;
        PCK1RPVSG(n, f, ilay);
        out = cap.take();
        return n;
    }

    std::string out;
};

// A straight river due east along the middle row, stage falling 0.1 per m.
Segment straight() {
    Segment s;
    s.pts = {{5.0, 15.0}, {45.0, 15.0}};
    s.nodes = {node(0.0, 10.0, 8.0, 2.0, 0.5), node(40.0, 6.0, 4.0, 2.0, 0.5)};
    return s;
}

TEST_F(VsgGrid, StraightSegmentInBothValueSizes) {
    // Without a profile the channel is 5 wide: wetted perimeter 2 + 5 = 7;
    // conductance = length * 7 / 2.
    for (int ibyte : {4, 8}) {
        SCOPED_TRACE(ibyte);
        ASSERT_EQ(grid({straight()}, ibyte, 3), 5);
        const double stage[5] = {9.75, 9.0, 8.0, 7.0, 6.25};
        const double len[5] = {5.0, 10.0, 10.0, 10.0, 5.0};
        for (int c = 1; c <= 5; ++c) {
            const Row r = row_of(c);
            EXPECT_EQ(vsg.ELEMTAB(c, 1), 3.0);
            EXPECT_EQ(r.row, 2);
            EXPECT_EQ(r.col, c);
            EXPECT_NEAR(r.stage, stage[c - 1], 1e-9);
            EXPECT_NEAR(r.bottom, stage[c - 1] - 2.0, 1e-9);
            EXPECT_NEAR(r.cond, len[c - 1] * 7.0 / 2.0, 1e-9);
            EXPECT_NEAR(r.len, len[c - 1], 1e-9);
            EXPECT_NEAR(r.wp, 7.0, 1e-9);
            EXPECT_NEAR(r.res, 2.0, 1e-9);
            EXPECT_NEAR(r.inf, 0.5, 1e-9);
            EXPECT_EQ(vsg.ELEMTAB(c, 11), 0.0);
        }
        EXPECT_NE(out.find("Finished gridding 2d cross-sections, no. of vsg elements 5"), std::string::npos);
    }
}

TEST_F(VsgGrid, ListEntryRunAsTheRiverReaderRunsIt) {
    // Set-up from the grid and its MET data, gridding, the cells copied into
    // a single-precision list, RIZOLT, release. Column 2 of the straight
    // river: 10 m, wetted perimeter 7, bed 2 days, factor 0.5, over an
    // aquifer 10 thick with KH 10 and 100 days below it.
    GLOBAL::GLOBAL_DATA G;
    G.NUMCOL = 5;
    G.NUMROW = 3;
    G.NLAY = 2;
    G.IPKUNIT.allocate(100);
    G.IPKUNIT(M_GV2005_IU::IUMET) = 30;
    G.DELR.allocate(5);
    G.DELR.fill(10.0);
    G.DELC.allocate(3);
    G.DELC.fill(10.0);
    G.CONDV.allocate(5, 3, 2);
    G.TCELL.allocate(5, 3, 2);
    G.ZBOT.allocate(5, 3, {0, 2});
    G.LAYBOT.allocate(2);
    G.LAYBOT(1) = 1;
    G.LAYBOT(2) = 2;
    for (int i = 1; i <= 5; ++i)
        for (int j = 1; j <= 3; ++j) {
            G.CONDV(i, j, 1) = 1.0f;
            G.TCELL(i, j, 1) = 100.0f;
            G.ZBOT(i, j, 0) = 20.0f;
            G.ZBOT(i, j, 1) = 10.0f;
        }
    GWFMETMODULE::GWFMETMODULE_DATA M;
    M.IALLSS = 1;
    M.IEQ = 0;
    M.XEDGE.allocate({0, 5});
    M.YEDGE.allocate({0, 3});
    for (int i = 0; i <= 5; ++i) M.XEDGE(i) = 10.0 * i;
    for (int j = 0; j <= 3; ++j) M.YEDGE(j) = 30.0 - 10.0 * j;
    M.COORD_XLL = 0.0;
    M.COORD_YLL = 0.0;
    M.COORD_XUR = 50.0;
    M.COORD_YUR = 30.0;
    VSGFINALIZE();
    VSGINIT(G, &M, 1.0f, 51544.0);

    const int n = grid({straight()}, 8, 1);
    ASSERT_EQ(n, 5);
    vesk::Array<float, 2> A(n, 11);
    for (int e = 1; e <= n; ++e)
        for (int c = 1; c <= 11; ++c) A(e, c) = static_cast<float>(vsg.ELEMTAB(e, c));
    ZOR_VSGVAR::RIVERBED RIV;
    RIV.IRIZOLT = 1;
    PCK3RPVSG(A, n, G, RIV);
    VSGFINALIZE();
    EXPECT_FALSE(vsg.XEDGE.allocated());
    EXPECT_NEAR(A(2, 5), 32.83777f, 32.84f * 1e-4f);
    EXPECT_NEAR(A(2, 7), 16.94218f / 32.83777f, 1e-4f);
    EXPECT_EQ(A(2, 4), 9.0f);
}

TEST_F(VsgGrid, BendSharesACellByConductance) {
    // East from (5,15) to (25,15), then north to (25,25). The corner cell
    // (row 2, column 3) holds 5 m of each leg.
    Segment s;
    s.pts = {{5.0, 15.0}, {25.0, 15.0}, {25.0, 25.0}};
    s.nodes = {node(0.0, 10.0, 8.0, 1.0, 1.0), node(30.0, 7.0, 5.0, 1.0, 1.0)};
    ASSERT_EQ(grid({s}), 4);
    // Rows outer, columns inner: (1,3), (2,1), (2,2), (2,3).
    const Row a = row_of(1), b = row_of(2), c = row_of(3), d = row_of(4);
    EXPECT_EQ(a.row * 10 + a.col, 13);
    EXPECT_NEAR(a.stage, 7.25, 1e-9);
    EXPECT_NEAR(a.cond, 5.0 * 7.0, 1e-9);
    EXPECT_EQ(b.row * 10 + b.col, 21);
    EXPECT_NEAR(b.stage, 9.75, 1e-9);
    EXPECT_EQ(c.row * 10 + c.col, 22);
    EXPECT_NEAR(c.stage, 9.0, 1e-9);
    EXPECT_EQ(d.row * 10 + d.col, 23);
    EXPECT_NEAR(d.stage, (8.25 + 7.75) / 2.0, 1e-9);
    EXPECT_NEAR(d.cond, 70.0, 1e-9);
    EXPECT_NEAR(d.len, 10.0, 1e-9);
}

TEST_F(VsgGrid, TwoSegmentsInOneCellAverageByConductance) {
    // Second river crosses column 3 north-south with twice the resistance:
    // its 10 m give 10*7/4 = 17.5 against 35 of the first.
    Segment s2;
    s2.pts = {{25.0, 25.0}, {25.0, 15.0}};
    s2.nodes = {node(0.0, 20.0, 18.0, 4.0, 0.2), node(10.0, 20.0, 18.0, 4.0, 0.2)};
    ASSERT_EQ(grid({straight(), s2}), 6);
    const Row r = row_of(4);  // (1,3), then (2,1), (2,2), (2,3)
    ASSERT_EQ(r.row * 10 + r.col, 23);
    const double g1 = 35.0, g2 = 5.0 * 7.0 / 4.0;
    EXPECT_NEAR(r.cond, g1 + g2, 1e-9);
    EXPECT_NEAR(r.stage, (g1 * 8.0 + g2 * 20.0) / (g1 + g2), 1e-9);
    EXPECT_NEAR(r.res, (g1 * 2.0 + g2 * 4.0) / (g1 + g2), 1e-9);
    EXPECT_NEAR(r.inf, (g1 * 0.5 + g2 * 0.2) / (g1 + g2), 1e-9);
    EXPECT_NEAR(r.len, 15.0, 1e-9);
}

TEST_F(VsgGrid, PieceOutsideTheGridStillCountsAlongThePair) {
    // From x = -15 (outside) to 25: the stage at the middle of the piece in
    // column 1 is taken 20 m from the first point, not 5 m.
    Segment s;
    s.pts = {{-15.0, 15.0}, {25.0, 15.0}};
    s.nodes = {node(0.0, 10.0, 8.0, 2.0, 0.5), node(40.0, 6.0, 4.0, 2.0, 0.5)};
    ASSERT_EQ(grid({s}), 3);
    EXPECT_NEAR(row_of(1).stage, 10.0 - 0.1 * 20.0, 1e-9);
    EXPECT_NEAR(row_of(3).stage, 10.0 - 0.1 * 37.5, 1e-9);
}

TEST_F(VsgGrid, ShallowRiverGetsItsBottomLowered) {
    Segment s = straight();
    s.nodes = {node(0.0, 10.0, 10.0, 2.0, 0.5), node(40.0, 6.0, 7.0, 2.0, 0.5)};
    ASSERT_EQ(grid({s}), 5);
    for (int e = 1; e <= 5; ++e) {
        EXPECT_NEAR(row_of(e).stage - row_of(e).bottom, 0.1, 1e-9);
        EXPECT_NEAR(row_of(e).wp, 5.1, 1e-9);
    }
}

TEST_F(VsgGrid, SegmentsThatGiveNoCells) {
    struct Case {
        const char* what;
        Segment seg;
    };
    std::vector<Case> cases;
    {
        Segment s = straight();
        s.npnt_override = 1;
        cases.push_back({"one point", s});
    }
    {
        Segment s = straight();
        s.nodes.resize(1);
        cases.push_back({"one node", s});
    }
    {
        Segment s = straight();
        s.pts = {{-20.0, 15.0}, {0.0, 15.0}};
        cases.push_back({"touches the west edge from outside", s});
    }
    {
        Segment s = straight();
        s.nodes[0].dist = 5.0;
        cases.push_back({"first node downstream of point 1", s});
    }
    {
        Segment s = straight();
        s.pts = {{5.0, 15.0}, {5.0, 15.0}};
        cases.push_back({"coincident points", s});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(grid({c.seg}), 0);
    }
}

TEST_F(VsgGrid, WeirLevelsBetweenNodesAreInterpolatedAndReported) {
    Segment s = straight();
    Node w;
    w.dist = 20.0;
    w.recs.push_back({20000101, {50.0, 40.0, 0.0, 0.0}});
    s.weirs = {w};
    s.name = "Big river";
    ASSERT_EQ(grid({s}), 5);
    EXPECT_NE(out.find("Segment 1 [Big river] has weirs, effect of this is computed to nearest calc. node."),
              std::string::npos);
    EXPECT_NEAR(row_of(2).stage, 9.0, 1e-9);
    EXPECT_NEAR(row_of(3).stage, 8.0, 1e-9);
}

TEST_F(VsgGrid, ProfileGivesWettedWidthAndPerimeter) {
    // A V profile 10 wide and 2 deep at its banks; water 1 deep gives a
    // width of 5 and a perimeter of 2 * sqrt(2.5^2 + 1).
    Segment s = straight();
    s.nodes = {node(0.0, 11.0, 10.0, 1.0, 1.0), node(40.0, 11.0, 10.0, 1.0, 1.0)};
    XSec xs;
    xs.dist = 100.0;
    xs.plain = {{0.0, 102.0, 0.0}, {5.0, 100.0, 0.0}, {10.0, 102.0, 0.0}};
    s.xsecs = {xs};
    ASSERT_EQ(grid({s}), 5);
    const double wp = 2.0 * std::sqrt(2.5 * 2.5 + 1.0);
    EXPECT_NEAR(row_of(2).wp, wp, 1e-9);
    EXPECT_NEAR(row_of(2).cond, 10.0 * wp, 1e-9);
}

TEST_F(VsgGrid, TransientPeriodTakesTheMedianOfItsDays) {
    // Period of 10 days from 1 March: level 1 from day 1, level 2 from day 4.
    describe_grid(10.0, 5, 3, 2, 10.0f, "20000301");
    Segment s = straight();
    for (Node& n : s.nodes) {
        n.recs = {{20000301, {1.0, 0.0, 1.0, 1.0}}, {20000304, {2.0, 0.0, 1.0, 1.0}}};
    }
    ASSERT_EQ(grid({s}), 5);
    EXPECT_NEAR(row_of(3).stage, 2.0, 1e-6);
}

TEST_F(VsgGrid, RiverWiderThanItsCellSpreads) {
    // 5 x 5 cells of 20 m; a river 40 wide (flat profile 40 across) runs
    // 20 m through the centre cell (3,3) only.
    describe_grid(20.0, 5, 5, 1);
    Segment s;
    s.pts = {{41.0, 50.0}, {59.0, 50.0}};
    s.nodes = {node(0.0, 5.0, 4.0, 1.0, 1.0), node(18.0, 5.0, 4.0, 1.0, 1.0)};
    XSec xs;
    xs.plain = {{0.0, 9.0, 0.0}, {0.0, 0.0, 0.0}, {40.0, 0.0, 0.0}, {40.0, 9.0, 0.0}};
    s.xsecs = {xs};
    ASSERT_EQ(grid({s}), 9);
    // Source: conductance 18 * 42 / 1 over 18 m of a 40 m wide river.
    const double g = 18.0 * 42.0;
    const double gsrc = 400.0 * g / (18.0 * 40.0);
    const double q = gsrc / 400.0;
    // Rows outer: (2,2) (2,3) (2,4) (3,2) (3,3) (3,4) (4,2) (4,3) (4,4).
    const double share[9] = {1.0 / 9, 3.0 / 9, 1.0 / 9, 3.0 / 9, 1.0, 3.0 / 9, 1.0 / 9, 3.0 / 9, 1.0 / 9};
    for (int e = 1; e <= 9; ++e) {
        SCOPED_TRACE(e);
        const Row r = row_of(e);
        EXPECT_EQ(r.row, 2 + (e - 1) / 3);
        EXPECT_EQ(r.col, 2 + (e - 1) % 3);
        const double want = e == 5 ? gsrc : static_cast<double>(static_cast<float>(share[e - 1])) * q * 400.0;
        EXPECT_NEAR(r.cond, want, 1e-6 * want);
        EXPECT_NEAR(r.stage, 5.0, 1e-9);
        EXPECT_NEAR(r.len, e == 5 ? 18.0 : 0.0, 1e-9);
    }
    EXPECT_NE(out.find("Start computing erosion matrix"), std::string::npos);
}

TEST_F(VsgGrid, TwoDimensionalCrossSectionAddsWetCells) {
    // The straight river plus a bathymetry of 5 m cells around x = 25: two
    // cells in model cell (1,3) below the level there (8.0), one at exactly
    // the level (dry), one in (3,3) below it.
    Segment s = straight();
    XSec xs;
    xs.kind = 2;
    xs.dist = 20.0;
    xs.plain = {{5.0, -5.0, 0.0}, {22.5, 22.5, 7.0}, {27.5, 22.5, 6.0}, {22.5, 27.5, 8.0}, {27.5, 7.5, 5.0}};
    s.xsecs = {xs};
    ASSERT_EQ(grid({s}), 7);
    // Rows: (1,3), (2,1..5), (3,3).
    const Row top = row_of(1);
    ASSERT_EQ(top.row * 10 + top.col, 13);
    EXPECT_NEAR(top.cond, 2.0 * 25.0 / 2.0, 1e-6);
    EXPECT_NEAR(top.len, 2.0, 1e-12);
    EXPECT_NEAR(top.stage, 8.0, 1e-9);
    EXPECT_NEAR(top.bottom, 6.0, 1e-9);  // the last wet bathymetry cell
    EXPECT_NEAR(top.inf, 0.5, 1e-9);
    const Row low = row_of(7);
    ASSERT_EQ(low.row * 10 + low.col, 33);
    EXPECT_NEAR(low.cond, 25.0 / 2.0, 1e-6);
    // The river cell itself keeps its own conductance (no bathymetry there).
    EXPECT_NEAR(row_of(4).cond, 35.0, 1e-9);
}

TEST_F(VsgGrid, CodedBathymetryCellsNeedTheLimitAndDoubleTheResistance) {
    // Packed records: code -2 takes part only while the level (8.0) is above
    // ZLIMIT, then with twice the resistance; code 0 plain resistance.
    for (double zlimit : {7.0, 9.0}) {
        SCOPED_TRACE(zlimit);
        Segment s = straight();
        XSec xs;
        xs.kind = 2;
        xs.dist = 20.0;
        xs.plain = {{-5.0, -5.0, zlimit}};
        xs.packed = {{22.5, 22.5, 7, 0, -2}, {27.5, 22.5, 6, 50, 0}};
        s.xsecs = {xs};
        ASSERT_EQ(grid({s}), 6);
        const Row top = row_of(1);
        ASSERT_EQ(top.row * 10 + top.col, 13);
        const double want = 25.0 / 2.0 + (zlimit < 8.0 ? 25.0 / 4.0 : 0.0);
        EXPECT_NEAR(top.cond, want, 1e-6);
    }
}

TEST_F(VsgGrid, CrossSectionWithoutLocationsStops) {
    Segment s = straight();
    XSec xs;
    xs.kind = 2;
    xs.name = "Weir pool";
    xs.plain = {{5.0, 5.0, 0.0}};
    s.xsecs = {xs};
    const std::string f = SetWriter(4).write(path("river"), {s});
    int n = 0;
    auto r = vesk_test::run_captured([&] { PCK1RPVSG(n, f, 1); });
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Veskflux can not apply a 2D cross-section with no locations"), std::string::npos);
    EXPECT_NE(r.out.find("Cross-section name Weir pool (" + path("river")), std::string::npos) << r.out;
}

TEST_F(VsgGrid, BadFileSetsStop) {
    const std::string f = SetWriter(4).write(path("river"), {straight()});
    int n = 0;
    {
        std::filesystem::remove(path("river.VST2"));
        auto r = vesk_test::run_captured([&] { PCK1RPVSG(n, f, 1); });
        EXPECT_TRUE(r.stopped);
        EXPECT_NE((r.out + r.message).find("river.VST2"), std::string::npos) << r.out;
    }
    {
        SetWriter(4).write(path("river"), {straight()}, 200);  // record length below 1
        auto r = vesk_test::run_captured([&] { PCK1RPVSG(n, f, 1); });
        EXPECT_TRUE(r.stopped);
        EXPECT_NE((r.out + r.message).find("Error reading record length in VGF/VSG."), std::string::npos) << r.out;
    }
    {
        Segment s = straight();
        s.nodes[1].recs.clear();
        SetWriter(4).write(path("river"), {s});
        auto r = vesk_test::run_captured([&] { PCK1RPVSG(n, f, 1); });
        EXPECT_TRUE(r.stopped);
        EXPECT_NE((r.out + r.message).find("No waterlevels found for SEGMENT 1 (" + path("river")), std::string::npos)
            << r.out;
    }
}

}  // namespace

namespace {

// Ten rasters over a grid of 5 x 5 cells of 20 m with one river cell (3,3)
// of conductance G, width W and length LEN.
class VsgWiden : public VsgGrid {
protected:
    void SetUp() override {
        describe_grid(20.0, 5, 5, 1);
        for (auto& r : vsg.ACCGRID) ASSERT_TRUE(vsggrid::define_model_raster(r));
    }
    void TearDown() override {
        VESK_VGF::VGFDEALLOCATE(std::span<VESK_VGF::VGFOBJECT>(vsg.ACCGRID), 10);
        VsgGrid::TearDown();
    }
    void river(int c, int r, double g, double w, double len, double stage = 5.0) {
        vsg.ACCGRID[0].X(c, r) = g;
        vsg.ACCGRID[1].X(c, r) = stage;
        vsg.ACCGRID[6].X(c, r) = w;
        vsg.ACCGRID[8].X(c, r) = len;
    }
    double g(int c, int r) const { return vsg.ACCGRID[0].X(c, r); }
    void widen(double wmax = 1000.0) {
        vesk_test::StdoutCapture cap;
        VSG2GRID_EXTENT_WITH_WIDTH(10, vsg.ACCGRID, wmax);
        out = cap.take();
    }
};

TEST_F(VsgWiden, NarrowRiversStayInTheirCell) {
    river(3, 3, 50.0, 30.0, 20.0);  // 30 is not more than 1.5 * 20
    vsg.ACCGRID[1].X(2, 2) = 3.0;   // a level without conductance
    widen();
    EXPECT_EQ(g(3, 3), 50.0);
    EXPECT_EQ(g(3, 2), 0.0);
    EXPECT_EQ(vsg.ACCGRID[5].X(3, 3), 1.0);
    EXPECT_EQ(vsg.ACCGRID[1].X(2, 2), 0.0);  // no river, no share: no-data
}

TEST_F(VsgWiden, WidthLimitCapsTheSpreadingNotTheConversion) {
    river(3, 3, 80.0, 40.0, 20.0);
    widen(30.0);  // spreads as 30 wide: not more than 1.5 * 20
    EXPECT_DOUBLE_EQ(g(3, 3), 400.0 * 80.0 / (20.0 * 40.0));
    EXPECT_EQ(g(3, 2), 0.0);
    EXPECT_EQ(g(2, 2), 0.0);
}

TEST_F(VsgWiden, ANeighbourIsTakenOverOnlyByALargerShare) {
    // Cell (3,2) already holds 3/9 of another river: the equal share of the
    // source at (3,3) leaves it alone, its diagonal neighbours (1/9) are
    // filled, and the source's own cell keeps its full share.
    vsg.ACCGRID[5].X(3, 2) = static_cast<float>(3) / 9.0f;
    vsg.ACCGRID[0].X(3, 2) = 7.0;
    vsg.ACCGRID[1].X(3, 2) = 99.0;
    river(3, 3, 400.0, 40.0, 20.0);
    VSG2GRID_EROSION_MATRIX(400.0f, 40.0, vsg.ACCGRID, 3, 3);
    EXPECT_EQ(g(3, 2), 7.0);
    EXPECT_EQ(vsg.ACCGRID[1].X(3, 2), 99.0);
    EXPECT_NEAR(g(2, 2), static_cast<double>(1.0f / 9.0f) * 400.0, 1e-9);
    EXPECT_EQ(vsg.ACCGRID[1].X(2, 2), 5.0);
    EXPECT_NEAR(g(3, 4), static_cast<double>(3.0f / 9.0f) * 400.0, 1e-9);
    EXPECT_EQ(g(3, 3), 400.0);
}

TEST_F(VsgWiden, SpreadingAtTheGridEdgeStaysInside) {
    river(1, 1, 400.0, 40.0, 20.0);
    widen();
    EXPECT_NEAR(g(2, 1), static_cast<double>(3.0f / 9.0f) * 400.0 * 400.0 / (20.0 * 40.0), 1e-9);
    EXPECT_NEAR(g(2, 2), static_cast<double>(1.0f / 9.0f) * 400.0 * 400.0 / (20.0 * 40.0), 1e-9);
    EXPECT_EQ(g(3, 1), 0.0);
}

}  // namespace
