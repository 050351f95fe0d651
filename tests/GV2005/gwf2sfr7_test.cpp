// Rating relations and the diversion rule of the streamflow-routing package.
#include <gtest/gtest.h>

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
        if (c.p >= 0) EXPECT_NEAR(p, c.p, 1e-4);
        if (c.w >= 0) EXPECT_NEAR(w, c.w, 1e-4);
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
