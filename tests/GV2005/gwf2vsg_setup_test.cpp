// The grid description of the river-segment gridding and the RIZOLT
// recomputation of river cells' conductance and infiltration factor.
#include <gtest/gtest.h>

#include <cmath>

#include "cfn_date.hpp"
#include "gwf2vsg.hpp"
#include "vesk_test_support.hpp"

using ZOR_VSGVAR::vsg;

namespace {

// A MET-carrying grid of 4 columns of 10 m and 2 rows of HEIGHT m, lower
// left corner (1000, 2000).
struct MetGrid {
    GLOBAL::GLOBAL_DATA G;
    GWFMETMODULE::GWFMETMODULE_DATA M;
    // Both arguments at 10 give square cells. A width2 other than 10 makes only the second column
    // different, while height sets both rows alike.
    explicit MetGrid(double height = 10.0, double width2 = 10.0) {
        G.NUMCOL = 4;
        G.NUMROW = 2;
        G.IPKUNIT.allocate(100);
        // A nonzero entry marks the MET package as in use; the refusal test clears its entry to 0.
        G.IPKUNIT(M_GV2005_IU::IUMET) = 30;
        G.DELR.allocate(4);
        G.DELR.fill(10.0);
        G.DELR(2) = width2;
        G.DELC.allocate(2);
        G.DELC.fill(height);
        M.IALLSS = 1;
        // IEQ compares columns only. With height 20 and width2 10 it stays 0 although the cells
        // are not square, so VSGINIT has to look at DELC as well.
        M.IEQ = width2 != 10.0 ? 1 : 0;
        M.XEDGE.allocate({0, 4});
        M.YEDGE.allocate({0, 2});
        M.XEDGE(0) = 1000.0;
        for (int i = 1; i <= 4; ++i) M.XEDGE(i) = M.XEDGE(i - 1) + G.DELR(i);
        // Row edges count downwards from the top: with height 10 they are 2020, 2010 and 2000,
        // while the column edges rise from 1000 to 1040.
        M.YEDGE(0) = 2000.0 + 2 * height;
        for (int j = 1; j <= 2; ++j) M.YEDGE(j) = M.YEDGE(j - 1) - height;
        M.COORD_XLL = 1000.0;
        M.COORD_YLL = 2000.0;
        M.COORD_XUR = M.XEDGE(4);
        M.COORD_YUR = M.YEDGE(0);
    }
};

double vsg_setup_mjd(int date, int hour) {
    double t = 0.0;
    CFN_DATEHMS2MJD(date, hour, 0, 0, t);
    return t;
}

class VsgSetup : public ::testing::Test {
protected:
    // The vsg data are global, so each test has to release them or the next set-up would find its
    // arrays still allocated.
    void TearDown() override { VSGFINALIZE(); }
};

TEST_F(VsgSetup, DescribesAUniformGrid) {
    MetGrid g;
    // Hour 13 is given on purpose: the start date must come out as the calendar day, without a
    // trace of the time.
    VSGINIT(g.G, &g.M, 2.5f, vsg_setup_mjd(20200315, 13));
    EXPECT_EQ(vsg.NCOL, 4);
    EXPECT_EQ(vsg.NROW, 2);
    EXPECT_EQ(vsg.ISS, 1);
    EXPECT_TRUE(vsg.LEQUI);
    EXPECT_EQ(vsg.CS, 10.0);
    EXPECT_EQ(vsg.VSGDELT, 2.5f);
    // SDATE has a fixed length of 20 characters, the 8 digits of the date and 12 blanks.
    EXPECT_EQ(vsg.SDATE, "20200315" + std::string(12, ' '));
    EXPECT_EQ(vsg.XEDGE(0), 1000.0);
    EXPECT_EQ(vsg.XEDGE(4), 1040.0);
    EXPECT_EQ(vsg.YEDGE(0), 2020.0);
    EXPECT_EQ(vsg.YEDGE(2), 2000.0);
    EXPECT_EQ(vsg.XMAX, 1040.0);
    EXPECT_EQ(vsg.YMIN, 2000.0);

    // One transient period makes the run transient; a second set-up keeps
    // the edge arrays and rewrites them.
    g.M.IALLSS = 0;
    // Moving one source edge shows that the values are copied again, while the unchanged address
    // of XEDGE(0) shows that the array itself was not reallocated.
    g.M.XEDGE(0) = 999.0;
    const double* before = &vsg.XEDGE(0);
    VSGINIT(g.G, &g.M, 1.0f, vsg_setup_mjd(20200316, 0));
    EXPECT_EQ(vsg.ISS, 2);
    EXPECT_EQ(&vsg.XEDGE(0), before);
    EXPECT_EQ(vsg.XEDGE(0), 999.0);
    VSGFINALIZE();
    EXPECT_FALSE(vsg.XEDGE.allocated());
    // Releasing twice must be harmless, because TearDown calls it once more after this.
    VSGFINALIZE();
}

TEST_F(VsgSetup, UnequalCellsGoByTheirEdges) {
    // Unequal columns; and equal columns with rows of another size, which a
    // square cell of the first column's width would not fit.
    for (auto [height, width2] : {std::pair{10.0, 30.0}, std::pair{20.0, 10.0}}) {
        // The first pair gives column edges 1000, 1010, 1040; the second gives row edges 2040,
        // 2020, 2000 with IEQ still 0. Either one must clear LEQUI.
        MetGrid g(height, width2);
        VSGINIT(g.G, &g.M, 1.0f, vsg_setup_mjd(20200315, 0));
        EXPECT_FALSE(vsg.LEQUI);
        EXPECT_EQ(vsg.XEDGE(2), 1000.0 + 10.0 + width2);
        EXPECT_EQ(vsg.YEDGE(1), 2000.0 + height);
    }
}

TEST_F(VsgSetup, WholeModelOfAPartitionedRun) {
    MetGrid g;
    // Columns, rows, then the lower left and upper right corners. The extent of 90 by 60 over 9 by
    // 6 cells keeps the 10 m cell of the local grid, whose own 4 by 2 cells and corner at 1000,
    // 2000 must not be used.
    const VSGWHOLEMODEL whole{9, 6, 500.0, 600.0, 590.0, 660.0};
    VSGINIT(g.G, &g.M, 1.0f, vsg_setup_mjd(20200315, 0), &whole);
    EXPECT_EQ(vsg.NCOL, 9);
    EXPECT_EQ(vsg.NROW, 6);
    EXPECT_EQ(vsg.XEDGE(9) - vsg.XEDGE(0), 90.0);
    EXPECT_EQ(vsg.YEDGE(0), 660.0);
    EXPECT_EQ(vsg.YEDGE(6), 600.0);
    EXPECT_EQ(vsg.XMIN, 500.0);
}

TEST_F(VsgSetup, RefusesWhatItCannotGrid) {
    struct Case {
        const char* msg;
        std::function<void(MetGrid&)> spoil;
        bool whole = false;
    };
    // Each case spoils one item of an otherwise valid grid, so the message can be traced to that
    // item alone.
    const Case cases[] = {
        {"VSG cannot be used without met-package.", [](MetGrid& g) { g.G.IPKUNIT(68) = 0; }},
        {"Error, initialization VSG", [](MetGrid& g) { g.M.IALLSS.reset(); }},
        {"Error, initialization VSG", [](MetGrid& g) { g.M.IEQ.reset(); }},
        {"Error, initialization VSG", [](MetGrid& g) { g.M.YEDGE.deallocate(); }},
        {"Error: non-uniform grids not yet supported icm VUV.", [](MetGrid& g) { g.M.IEQ = 1; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.msg);
        MetGrid g;
        c.spoil(g);
        // Same cells and extent as the local grid, so in the last case only IEQ = 1 can cause the
        // refusal.
        const VSGWHOLEMODEL whole{4, 2, 1000.0, 2000.0, 1040.0, 2020.0};
        auto r = vesk_test::run_captured([&] { VSGINIT(g.G, &g.M, 1.0f, 0.0, c.whole ? &whole : nullptr); });
        EXPECT_EQ(r.status, 99);
        EXPECT_NE(r.out.find(std::string(" ") + c.msg), std::string::npos) << r.out;
        // A refused set-up may have got part of the way; releasing here keeps the cases
        // independent.
        VSGFINALIZE();
    }
    MetGrid g;
    // A missing MET data pointer is refused with the same message as a package that is not in use.
    auto r = vesk_test::run_captured([&] { VSGINIT(g.G, nullptr, 1.0f, 0.0); });
    EXPECT_EQ(r.status, 99);
    EXPECT_NE(r.out.find("VSG cannot be used without met-package."), std::string::npos);
}

TEST(VsgRizolt, BoundedCotangentAndConductance) {
    // The argument 4 itself still gives the true hyperbolic cotangent; just above it the result is
    // exactly 1, and at -5 exactly -1.
    EXPECT_NEAR(CTNH(4.0f), 1.000671f, 1e-6f);
    EXPECT_EQ(CTNH(4.0001f), 1.0f);
    EXPECT_EQ(CTNH(-5.0f), -1.0f);
    // Cell 10 x 10, aquifer 10 thick with KH 10 and KV 1, 100 days below it,
    // 10 m of river with a wetted perimeter of 7 and a bed of 2 days:
    // B 7, C1 110, L 3, x 0.0143019, y 0.2497271, E 112.88252, F 112.85695,
    // CR 0.1806535, P 0.7: 100 / (112.8657 + 0.1807 - 110) = 32.8378.
    EXPECT_NEAR(LEKCONDUCTANCE_Y(100, 10, 1, 10, 100, 10, 7, 2), 32.83777f, 32.84f * 1e-4f);
    // A river length or wetted perimeter as small as 0.001 counts as no river and gives a
    // conductance of 0.
    EXPECT_EQ(LEKCONDUCTANCE_Y(100, 10, 1, 10, 100, 0.001f, 7, 2), 0.0f);
    EXPECT_EQ(LEKCONDUCTANCE_Y(100, 10, 1, 10, 100, 10, 0.001f, 2), 0.0f);
    // A river wider than the spacing of its density covers the cell: area
    // over bed resistance, also exactly at the spacing (L = 0).
    EXPECT_EQ(LEKCONDUCTANCE_Y(100, 10, 1, 10, 100, 10, 20, 2), 50.0f);
    EXPECT_EQ(LEKCONDUCTANCE_Y(100, 10, 1, 10, 100, 10, 10, 2), 50.0f);
    // No bed resistance returns 0 instead of dividing the area of 100 by it.
    EXPECT_EQ(LEKCONDUCTANCE_Y(100, 10, 1, 10, 100, 10, 10, 0), 0.0f);
}

class VsgRizoltCells : public ::testing::Test {
protected:
    GLOBAL::GLOBAL_DATA G;
    ZOR_VSGVAR::RIVERBED RIV;
    vesk::Array<float, 3> sft;
    vesk::Array<float, 2> A;

    void SetUp() override {
        std::vector<double> xe{0, 10, 20, 30}, ye{20, 10, 0};
        // The row count 2 comes before the column count 3 here, whereas the model arrays below are
        // indexed column, row, layer.
        VSGINIT2(1, "20000101", 1.0f, 10.0, {0, 0, 30, 20}, xe, ye, 2, 3, true);
        G.NUMCOL = 3;
        G.NUMROW = 2;
        G.NLAY = 2;
        G.CONDV.allocate(3, 2, 2);
        G.TCELL.allocate(3, 2, 2);
        G.ZBOT.allocate(3, 2, {0, 2});
        G.LAYBOT.allocate(2);
        G.LAYBOT(1) = 1;
        G.LAYBOT(2) = 2;
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 2; ++j) {
                // The cell area of 100 over a conductance of 1 gives the 100 days; a TCELL of 100
                // over 10 m of thickness gives KH 10.
                G.CONDV(i, j, 1) = 1.0f;  // 100 days below layer 1; none below layer 2
                G.TCELL(i, j, 1) = 100.0f;
                G.TCELL(i, j, 2) = 100.0f;
                G.ZBOT(i, j, 0) = 20.0f;
                G.ZBOT(i, j, 1) = 10.0f;
                G.ZBOT(i, j, 2) = 0.0f;
            }
        RIV.IRIZOLT = 1;
        A.allocate(1, 11);
    }
    void TearDown() override { VSGFINALIZE(); }
    // Fills the one river record, at row 2 and column 3. The 99 in column 5 is a marker that shows
    // whether the conductance was replaced; column 7 holds the infiltration factor and column 8
    // the river length.
    void cell(int lay, float inf, float len = 10.0f) {
        const float v[11] = {static_cast<float>(lay), 2, 3, 5.0f, 99.0f, 4.0f, inf, len, 7.0f, 2.0f, 0.0f};
        for (int c = 1; c <= 11; ++c) A(1, c) = v[c - 1];
    }
};

TEST_F(VsgRizoltCells, ConductanceAndInfiltrationFactor) {
    // A factor of 0.5 turns the bed of 2 days into 4. That adds 2 * 10 / 7 = 2.857 days to 100 /
    // 32.83777 = 3.045, and 100 / 5.902 = 16.942. The new factor is this infiltration conductance
    // over the drainage conductance, about 0.516. Where the conductance becomes 0 the ratio has no
    // meaning and the factor is kept.
    struct Case {
        int lay;
        float inf, len;
        float cond, newinf;
    } cases[] = {
        {1, 0.5f, 10.0f, 32.83777f, 16.94218f / 32.83777f},
        {1, 0.0f, 10.0f, 32.83777f, 0.0f},
        {1, 1.0f, 10.0f, 32.83777f, 1.0f},
        {2, 0.5f, 10.0f, 0.0f, 0.5f},       // lowest layer: nothing below
        {1, 0.5f, 0.0005f, 0.0f, 0.5f},     // too short a river
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lay * 1000 + c.inf * 10);
        cell(c.lay, c.inf, c.len);
        PCK3RPVSG(A, 1, G, RIV);
        // The small absolute part keeps the tolerance above 0 for the cases that expect a
        // conductance of 0.
        EXPECT_NEAR(A(1, 5), c.cond, 1e-4f * c.cond + 1e-7f);
        EXPECT_NEAR(A(1, 7), c.newinf, 1e-4f);
        EXPECT_EQ(A(1, 4), 5.0f);
        EXPECT_EQ(A(1, 6), 4.0f);
    }
    cell(1, 0.5f);
    // With the option off the record is left alone, so the marker 99 survives.
    RIV.IRIZOLT = 0;
    PCK3RPVSG(A, 1, G, RIV);
    EXPECT_EQ(A(1, 5), 99.0f);
}

TEST_F(VsgRizoltCells, FactorOutsideItsRangeIsReportedAndAquiferErrorsStop) {
    // The river is too short for a conductance, so the factor 1.5 is kept as given; being above 1
    // it is reported, but the run goes on.
    cell(1, 1.5f, 0.0005f);
    auto r = vesk_test::run_captured([&] { PCK3RPVSG(A, 1, G, RIV); });
    EXPECT_FALSE(r.stopped);
    EXPECT_EQ(A(1, 7), 1.5f);
    for (const char* l : {"Error C0/FCT    =", "Error COND_INF  =", "Error C0        =", "Error COND_DRN  =",
                          "Error Inf.Factor="})
        EXPECT_NE(r.out.find(l), std::string::npos) << l;

    cell(1, 0.5f);
    // Column 3, row 2, layer 1 is the cell of the river record; without transmissivity its KH
    // becomes 0, which does stop the run.
    G.TCELL(3, 2, 1) = 0.0f;
    r = vesk_test::run_captured([&] { PCK3RPVSG(A, 1, G, RIV); });
    EXPECT_EQ(r.status, 1);
    EXPECT_NE((r.out + r.message).find("Error KH="), std::string::npos);
    // The cell, and where its data came from.
    EXPECT_NE((r.out + r.message).find(" in cell (3,2,1) from "), std::string::npos) << r.out;

    RIV.ISFT = 1;
    sft.allocate(3, 2, 2);
    sft(3, 2, 2) = 10.0f;  // flow thickness 0
    // RIV keeps only a pointer, so sft has to stay allocated for as long as RIV is used.
    RIV.RIVSFT = &sft;
    r = vesk_test::run_captured([&] { PCK3RPVSG(A, 1, G, RIV); });
    EXPECT_EQ(r.status, 1);
    EXPECT_NE((r.out + r.message).find("Error D ="), std::string::npos);
}

}  // namespace
