// The lake-outflow tables of segments that leave a lake.
#include <gtest/gtest.h>

#include <cmath>

#include "gwf2sfr7.hpp"

namespace {

// Six segments of one reach each (the first with a second reach): 1 to 4
// and 6 leave lake 1 with rating codes 1, 3, 4, 0 and 2; 5 is a headwater
// segment.
struct LakeOutletTables : ::testing::Test {
    GWFSFRMODULE::GWFSFRMODULE_DATA D;
    GWFSFRMODULE::GWFSFRMODULE_DATA* saved = nullptr;
    void SetUp() override {
        saved = GWFSFRMODULE::g;
        GWFSFRMODULE::g = &D;
        D.NSS = 6;
        D.NSTRM = 7;
        D.CMANN = 1.0f;
        D.RCHINT.allocate(6, 7);
        D.RCHREAL.allocate(31, 7);
        D.SEGINT.allocate(4, 6);
        D.SEGDIV.allocate(2, 6);
        D.SEGREAL.allocate(27, 6);
        D.QDWTAB.allocate(150, 6);
        D.XSECT.allocate(16, 6);
        for (auto* t : {&D.LKQTAB, &D.LKDQTAB, &D.LKSTGTAB}) {
            t->allocate(200, 6);
            t->fill(-1.0);
        }
        D.RCHINT.fill(0);
        D.RCHREAL.fill(0.0f);
        D.SEGINT.fill(0);
        D.SEGDIV.fill(0);
        D.SEGREAL.fill(0.0f);
        const int seg[7] = {1, 1, 2, 3, 4, 5, 6};
        const int reach[7] = {1, 2, 1, 1, 1, 1, 1};
        for (int l = 1; l <= 7; ++l) {
            D.RCHINT(4, l) = seg[l - 1];
            D.RCHINT(5, l) = reach[l - 1];
            D.RCHREAL(2, l) = 0.0004f;
        }
        const int icalc[6] = {1, 3, 4, 0, 1, 2};
        for (int s = 1; s <= 6; ++s) {
            D.SEGINT(1, s) = icalc[s - 1];
            D.SEGDIV(1, s) = s == 5 ? 0 : -1;
            D.SEGREAL(8, s) = 12.0f;
        }
        // Wide channel: n 0.02, width 5.
        D.SEGREAL(16, 1) = 0.02f;
        D.SEGREAL(9, 1) = 5.0f;
        // Power law Q = (d/2)^2.
        D.SEGREAL(9, 2) = 2.0f;
        D.SEGREAL(10, 2) = 0.5f;
        // Flows 1, 10, 100 at depths 0.5, 1, 2.
        D.SEGINT(2, 3) = 3;
        const float t[6] = {1, 10, 100, 0.5f, 1, 2};
        for (int k = 1; k <= 6; ++k) D.QDWTAB(k, 3) = t[k - 1];
        // Eight-point section with a channel 6 wide at the bottom; n 0.03
        // in the channel, 0.05 over the banks.
        const float x[8] = {0, 10, 20, 22, 28, 30, 40, 50};
        const float z[8] = {4, 3, 2, 0, 0, 2, 3, 4};
        for (int k = 1; k <= 8; ++k) {
            D.XSECT(k, 6) = x[k - 1];
            D.XSECT(8 + k, 6) = z[k - 1];
        }
        D.SEGREAL(16, 6) = 0.03f;
        D.SEGREAL(17, 6) = 0.05f;
    }
    void TearDown() override { GWFSFRMODULE::g = saved; }
};

TEST_F(LakeOutletTables, StagesRiseFromTheOutletWithTheFlowOfEachRelation) {
    GWF2SFR7LAKOUTFLW();
    for (int s : {1, 2, 3, 4, 6}) {
        SCOPED_TRACE(s);
        EXPECT_EQ(D.LKSTGTAB(1, s), 12.0);
        EXPECT_NEAR(D.LKSTGTAB(21, s), 13.0, 1e-12);
        EXPECT_NEAR(D.LKSTGTAB(200, s), 21.95, 1e-12);
    }
    // Wide channel: F d^(5/3) sqrt(S), F = (1/0.02) 5 = 250; none at the
    // outlet, yet a positive slope there (taken 0.01 above it).
    const double f = 250.0 * std::sqrt(static_cast<double>(0.0004f));
    EXPECT_EQ(D.LKQTAB(1, 1), 0.0);
    const double d2 = static_cast<double>(0.01f);
    EXPECT_NEAR(D.LKDQTAB(1, 1), 5.0 / 3.0 * f * std::pow(d2, 5.0 / 3.0) / d2, 1e-9);
    EXPECT_GT(D.LKDQTAB(1, 1), 0.0);
    EXPECT_NEAR(D.LKQTAB(21, 1), f, 1e-9);
    EXPECT_NEAR(D.LKQTAB(3, 1), f * std::pow(0.1, 5.0 / 3.0), 1e-9);
    // Power law: (2/2)^2 at depth 2; slope (1/(C E)) (d2/C)^(1/E - 1).
    EXPECT_NEAR(D.LKQTAB(41, 2), 1.0, 1e-12);
    EXPECT_NEAR(D.LKDQTAB(41, 2), (2.0 + d2) / 2.0, 1e-9);
    // Table: proportional below the first depth, log-log between and
    // beyond the points; slope by a forward difference.
    EXPECT_NEAR(D.LKQTAB(3, 3), 0.2, 1e-12);
    EXPECT_NEAR(D.LKQTAB(11, 3), 1.0, 1e-9);
    EXPECT_NEAR(D.LKQTAB(21, 3), 10.0, 1e-9);
    EXPECT_NEAR(D.LKQTAB(81, 3), 1000.0, 1e-6);
    EXPECT_NEAR(D.LKDQTAB(3, 3), 2.0, 1e-9);
    // Eight-point section at depth 1: the channel's flow at slope 0.001
    // (6.32101) scaled to slope 0.0004; slope by a forward difference.
    EXPECT_NEAR(D.LKQTAB(21, 6), 6.32101 * std::sqrt(static_cast<double>(0.0004f) / 0.001), 1e-4);
    double p = 0, q2 = 0, w = 0;
    GWF2SFR7FLW(1.0 + d2, 6, 0.03f, 0.05f, static_cast<double>(0.0004f), p, q2, w);
    EXPECT_NEAR(D.LKDQTAB(21, 6), (q2 - D.LKQTAB(21, 6)) / d2, 1e-9);
    EXPECT_GT(D.LKDQTAB(21, 6), 0.0);
    // Rating code 0: stages only.
    for (int i = 1; i <= 200; ++i) {
        EXPECT_EQ(D.LKQTAB(i, 4), -1.0);
        EXPECT_EQ(D.LKDQTAB(i, 4), -1.0);
    }
    // A segment that takes no lake water gets no table.
    for (int i = 1; i <= 200; ++i) EXPECT_EQ(D.LKSTGTAB(i, 5), -1.0);
}

}  // namespace
