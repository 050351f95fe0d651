// Rating relations and the diversion rule of the streamflow-routing package.
#include <gtest/gtest.h>

#include <cmath>

#include "gwf2sfr7.hpp"

namespace {

// Module data holding one segment's eight-point section and rating table.
struct SfrRelations : ::testing::Test {
    GWFSFRMODULE::GWFSFRMODULE_DATA D;
    GWFSFRMODULE::GWFSFRMODULE_DATA* saved = nullptr;
    void SetUp() override {
        saved = GWFSFRMODULE::g;
        GWFSFRMODULE::g = &D;
        D.CMANN = 1.0f;
        D.XSECT.allocate(16, 1);
        const float x[8] = {0, 10, 20, 22, 28, 30, 40, 50};
        const float z[8] = {4, 3, 2, 0, 0, 2, 3, 4};
        for (int k = 1; k <= 8; ++k) {
            D.XSECT(k, 1) = x[k - 1];
            D.XSECT(8 + k, 1) = z[k - 1];
        }
        // Flows 1, 10, 100 with depths 0.5, 1, 2 and widths 4, 8, 16.
        D.QDWTAB.allocate(150, 1);
        const float t[9] = {1, 10, 100, 0.5f, 1, 2, 4, 8, 16};
        for (int k = 1; k <= 9; ++k) D.QDWTAB(k, 1) = t[k - 1];
    }
    void TearDown() override { GWFSFRMODULE::g = saved; }
};

TEST_F(SfrRelations, EightPointSectionFlowPerimeterAndWidthForALevel) {
    const struct {
        double level, q, p, w;
    } cases[] = {
        // Level 1: channel only, perimeter 6 + 2 sqrt(2), width 8.
        {1.0, 6.32101, 8.82843, 8.0},
        {2.5, 33.3989, -1, -1},
        {0.0, 0.0, 0.0, 0.0},  // at or below every point: dry
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        double p = -1, q = -1, w = -1;
        GWF2SFR7FLW(c.level, 1, 0.03f, 0.05f, 0.001, p, q, w);
        EXPECT_NEAR(q, c.q, 1e-4);
        if (c.p >= 0) {
            EXPECT_NEAR(p, c.p, 1e-4);
        }
        if (c.w >= 0) {
            EXPECT_NEAR(w, c.w, 1e-4);
        }
    }
}

TEST_F(SfrRelations, DepthOfAFlowInvertsTheSectionAndTheTable) {
    double p = 0, d = 0, w = 0;
    int it = 0;
    GWF2SFR7DPTH(10.0, 0.001, 1, 1, 0.03f, 0.05f, p, d, it, w, 0);
    EXPECT_NEAR(d, 1.30967, 1e-5);
    EXPECT_NEAR(w, 8.61933, 1e-4);
    GWF2SFR7DPTH(6.32101, 0.001, 1, 1, 0.03f, 0.05f, p, d, it, w, 0);
    EXPECT_NEAR(d, 1.0, 1e-5);
    EXPECT_NEAR(p, 8.82843, 1e-4);
    // No flow: nothing, and no iteration.
    it = 7;
    GWF2SFR7DPTH(0.0, 0.001, 1, 1, 0.03f, 0.05f, p, d, it, w, 0);
    EXPECT_EQ(d, 0.0);
    EXPECT_EQ(w, 0.0);
    EXPECT_EQ(it, 0);

    const struct {
        double q, d, w;
    } table[] = {
        {0.5, 0.25, 2.0},   // below the first flow: proportional
        {10.0, 1.0, 8.0},   // a tabulated point exactly
        {1000.0, 4.0, 32.0},  // beyond the last: the log-log line goes on
        {31.6227766, 1.41421356, 11.3137085},  // between points: a power law
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.q);
        GWF2SFR7TBD(c.q, d, w, 3, 1);
        EXPECT_NEAR(d, c.d, 1e-5 * c.d);
        EXPECT_NEAR(w, c.w, 1e-5 * c.w);
        double q = 0;
        GWF2SFR7TBF(q, c.d, w, 3, 1);
        EXPECT_NEAR(q, c.q, 1e-5 * c.q);
        EXPECT_NEAR(w, c.w, 1e-5 * c.w);
    }
}

TEST(SfrDiversions, PriorityRulesGrantTheirShareOfTheAvailableFlow) {
    const struct {
        int iprior;
        double avail, request, granted;
    } cases[] = {
        {0, 10, 6, 6}, {0, 4, 6, 4},    {-1, 10, 6, 6}, {-1, 4, 6, 0},
        {-2, 8, 0.25, 2}, {-3, 8, 5, 3}, {-3, 4, 5, 0}, {-4, 8, 5, 5},
    };
    for (const auto& c : cases) {
        double q = c.request;
        GWF2SFR7DIVERS(c.iprior, c.avail, q);
        EXPECT_DOUBLE_EQ(q, c.granted) << c.iprior << " " << c.avail << " " << c.request;
    }
}

TEST(SfrSmooth, RampsFromZeroToOneOverTheFirstHundredThousandthOfDepth) {
    double dy = 0;
    EXPECT_EQ(SMOOTH(0.0, dy), 0.0);
    EXPECT_EQ(SMOOTH(-1.0, dy), 0.0);
    EXPECT_NEAR(SMOOTH(5.0e-6, dy), 0.75, 1e-12);
    EXPECT_NEAR(dy, 1.0e5, 1e-6);
    EXPECT_EQ(SMOOTH(1.0e-5, dy), 1.0);
    EXPECT_EQ(SMOOTH(2.0, dy), 1.0);
}

}  // namespace

#include "gwf2sfr7_internal.hpp"

namespace {

// Properties of the zone beneath a segment given at its two ends
// (ISFROPT 5) go to each reach as they stand at the reach's middle: reaches
// of 100 m and 300 m of a 400 m segment take them at 50 m and 250 m.
TEST(SfrUnsaturatedZone, EachReachTakesTheSegmentsPropertiesAtItsMiddle) {
    GWFSFRMODULE::GWFSFRMODULE_DATA D;
    GLOBAL::GLOBAL_DATA G;
    G.ISIMTYP = 0;
    D.NSS = 1;
    D.ISFROPT = 5;
    D.SEGINT.allocate(4, 1);
    D.SEGINT.fill(0);
    D.SEGINT(1, 1) = 1;
    D.SEGINT(4, 1) = 2;
    D.SEGREAL.allocate(27, 1);
    D.SEGREAL.fill(0.0f);
    D.SEGREAL(1, 1) = 400.0f;
    const float up[4] = {0.40f, 0.20f, 4.0f, 1.0f};
    const float down[4] = {0.30f, 0.10f, 3.0f, 0.5f};
    for (int k = 0; k < 4; ++k) {
        D.SEGREAL(18 + k, 1) = up[k];
        D.SEGREAL(22 + k, 1) = down[k];
    }
    D.RCHINT.allocate(6, 2);
    D.RCHINT.fill(0);
    D.RCHREAL.allocate(31, 2);
    D.RCHREAL.fill(0.0f);
    D.RCHREAL(1, 1) = 100.0f;
    D.RCHREAL(1, 2) = 300.0f;
    for (auto* a : {&D.WCSAT, &D.WCINIT, &D.BCEPS, &D.WCRES}) {
        a->allocate(2);
        a->fill(0.0);
    }
    D.UZKVERT.allocate(2);
    sfr_detail::sfr_unsat_by_reach(D, G, layer_cells::Cells{});
    const double mid[2] = {50.0, 250.0};
    for (int l = 1; l <= 2; ++l) {
        SCOPED_TRACE(l);
        const auto at = [&](int k) { return up[k] + (down[k] - up[k]) * mid[l - 1] / 400.0; };
        EXPECT_NEAR(D.WCSAT(l), at(0), 1e-6);
        EXPECT_NEAR(D.WCINIT(l), at(1), 1e-6);
        EXPECT_NEAR(D.BCEPS(l), at(2), 1e-5);
        EXPECT_NEAR(D.UZKVERT(l), at(3), 1e-6);
        EXPECT_EQ(D.WCRES(l), 0.0) << "a steady model has no residual water content";
    }
}

TEST_F(SfrRelations, ChannelColumnsTakeTheBoundaryEachDepthBandAdds) {
    // Two bands of depth 2 in the section X 0..50, Z 4 3 2 0 0 2 3 4: the
    // first holds the bottom (6) and two banks of 2 sqrt(2), the second four
    // pieces of sqrt(101).
    D.NUZCOL = 2;
    D.UZCWIDTH.allocate(2, 1);
    sfr_detail::CHANNELAREA(D, 1, 1);
    EXPECT_NEAR(D.UZCWIDTH(1, 1), 6.0 + 4.0 * std::sqrt(2.0), 1e-5);
    EXPECT_NEAR(D.UZCWIDTH(2, 1), 4.0 * std::sqrt(101.0), 1e-4);
    // A section at one elevation has no bands.
    for (int k = 9; k <= 16; ++k) D.XSECT(k, 1) = 1.0f;
    sfr_detail::CHANNELAREA(D, 1, 1);
    EXPECT_EQ(D.UZCWIDTH(1, 1), 0.0);
    EXPECT_EQ(D.UZCWIDTH(2, 1), 0.0);
}

TEST(SfrUnsaturatedZone, LeakageIntoTheZoneIsCappedHeldAndCutWhenAColumnIsFull) {
    GWFSFRMODULE::GWFSFRMODULE_DATA D;
    D.NUZCOL = 1;
    D.NTRLWAVE = 2;
    D.NSFRSETS = 4;  // 8 waves a column; no new wave past 3
    D.UZKVERT.allocate(1);
    D.FLBTHOLD.allocate(1);
    D.NUZCWAVE.allocate(1, 1);
    D.UZKVERT(1) = 0.1f;
    const struct {
        const char* what;
        double depth, sbk, held;
        int waves;
        double want;
    } cases[] = {
        // K (1 + d / b) L W = 0.05 (1.01) 100 10.
        {"the bed limits", 0.01, 0.05, 0.0, 1, 50.5},
        {"the zone limits", 0.01, 1.0, 0.0, 1, 100.0},
        {"within the tolerance of the held value", 0.01, 0.05, 50.5 + 1.0e-6, 1, 50.5 + 1.0e-6},
        {"a column holds more than 3 waves", 0.01, 0.05, 0.0, 4, 0.0},
        {"no bed conductivity", 0.01, 0.0, 0.0, 1, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        D.FLBTHOLD(1) = c.held;
        D.NUZCWAVE(1, 1) = c.waves;
        const float q = sfr_detail::CALCUNSATFLOBOT(D, 1, c.depth, c.sbk, 10.0, 1.0, 1000.0f, 100.0f, 5.0e-8);
        EXPECT_NEAR(q, c.want, 1e-4);
    }
}

// Two columns of 4 m and 6 m under a reach of 100 m; the first column's
// surface wave is saturated, so the suction at its top is the constant
// 0.15 m, which adds to the 0.85 m of water over a bed of K 0.1 and 1 m:
// 0.1 (1 + 1) = 0.2 m/d, 80 m3/d over the first column. What it cannot take
// wets the next column; all of the loss goes in.
TEST(SfrUnsaturatedZone, TheLossFillsTheColumnsInTurnAtTheRateSuctionAdds) {
    GWFSFRMODULE::GWFSFRMODULE_DATA D;
    D.NUZCOL = 2;
    D.NUZWAVE = 4;
    D.RCHREAL.allocate(31, 1);
    D.RCHREAL(1, 1) = 100.0f;
    for (auto* a : {&D.WCRES, &D.WCSAT, &D.BCEPS}) a->allocate(1);
    D.WCRES(1) = 0.1;
    D.WCSAT(1) = 0.35;
    D.BCEPS(1) = 3.5;
    D.UZKVERT.allocate(1);
    D.UZKVERT(1) = 1.0f;
    D.NUZCWAVE.allocate(2, 1);
    D.WVTHETA0.allocate(4, 1);
    for (auto* a : {&D.UZCWET, &D.UZCINFIL, &D.UZCWIDTH}) a->allocate(2, 1);
    const double width[] = {4.0, 6.0};
    const struct {
        double leak, infil1, infil2;
        int wet;
    } cases[] = {{100.0, 0.2, 20.0 / 600.0, 2}, {50.0, 50.0 / 400.0, 0.0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.leak);
        for (int col = 1; col <= 2; ++col) {
            D.NUZCWAVE(col, 1) = 1;
            D.UZCWIDTH(col, 1) = width[col - 1];
            D.UZCWET(col, 1) = 0.0;
            D.UZCINFIL(col, 1) = 0.0;
        }
        D.WVTHETA0.fill(0.1);
        D.WVTHETA0(1, 1) = 0.35;
        EXPECT_EQ(sfr_detail::CALC_UNSAT_INFIL(D, 1, c.leak, 0.1, 0.85, 1.0, 1000.0, 2), c.wet);
        EXPECT_NEAR(D.UZCINFIL(1, 1), c.infil1, 1e-7);
        EXPECT_NEAR(D.UZCINFIL(2, 1), c.infil2, 1e-7);
        EXPECT_NEAR(100.0 * (D.UZCINFIL(1, 1) * D.UZCWET(1, 1) + D.UZCINFIL(2, 1) * D.UZCWET(2, 1)), c.leak, 1e-4);
    }
}

}  // namespace

namespace {

TEST(SfrChannelRouting, TheStorageChangeOfAStepIsInflowLessOutflow) {
    // A reach of 600 m whose flow area equals its flow (depth 0.2 Q^0.4,
    // width 5 Q^0.6), weight 1, 600-s step: from 10 in and out, an inflow
    // of 20 gives the outflow (20 + 10 + 10) / 3 and keeps the rest.
    GWFSFRMODULE::GWFSFRMODULE_DATA D;
    GWFSFRMODULE::GWFSFRMODULE_DATA* saved = GWFSFRMODULE::g;
    GWFSFRMODULE::g = &D;
    D.WGTSTOR = 1.0f;
    D.FLOWTOL = 1.0e-6f;
    D.CMANN = 1.0f;
    D.SEGINT.allocate(4, 1);
    D.SEGINT.fill(0);
    D.SEGINT(1, 1) = 3;
    D.SEGREAL.allocate(27, 1);
    D.SEGREAL.fill(0.0f);
    D.SEGREAL(9, 1) = 0.2f;
    D.SEGREAL(10, 1) = 0.4f;
    D.SEGREAL(14, 1) = 5.0f;
    D.SEGREAL(15, 1) = 0.6f;
    D.RCHINT.allocate(6, 1);
    D.RCHINT.fill(0);
    D.RCHINT(4, 1) = 1;
    D.RCHINT(5, 1) = 1;
    D.RCHREAL.allocate(31, 1);
    D.RCHREAL.fill(0.0f);
    D.RCHREAL(1, 1) = 600.0f;
    D.RCHREAL(2, 1) = 0.001f;
    double qout = 0, stor = 0, leak = 0, depth = 0, width = 0;
    ROUTE_CHAN(20.0, 10.0, 10.0, 0.0, qout, stor, leak, 1, 1, 600.0, depth, width);
    EXPECT_NEAR(qout, 40.0 / 3.0, 1e-5);
    EXPECT_NEAR(stor, 20.0 - 40.0 / 3.0, 1e-4);
    GWFSFRMODULE::g = saved;
}

}  // namespace
