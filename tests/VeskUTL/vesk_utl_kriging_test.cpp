#include "vesk_utl_kriging.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "vesk_stop.hpp"
#include "vesk_test_support.hpp"

namespace {

using namespace VESK_UTL;

constexpr double kKrigingNoData = -999.99;

TEST(KrigingVariogram, ModelsBelowAndBeyondTheRange) {
    // Distance 5 with range 10, sill 100, nugget 5.
    struct Case {
        int ktype;
        double g;
    };
    const std::vector<Case> cases{
        {1, 0.5},
        {2, 0.6875},                       // 0.75 - 0.0625
        {3, 1.0 - 0.031622776601683794},  // 1 - 10^-1.5
        {-4, 1.0 - 0.17782794100389229},  // 1 - 10^-0.75
        {5, 2.23606797749979},             // sqrt(5), not scaled by the range
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(UTL_KRIGING_GETGAMMA(0, 0, 3, 4, 10, 100, 5, c.ktype), static_cast<float>(c.g * 100 + 5))
            << c.ktype;
        // At and beyond the range every model gives sill plus nugget.
        EXPECT_FLOAT_EQ(UTL_KRIGING_GETGAMMA(0, 0, 6, 8, 10, 100, 5, c.ktype), 105.0f) << c.ktype;
        EXPECT_FLOAT_EQ(UTL_KRIGING_GETGAMMA(0, 0, 60, 80, 10, 100, 5, c.ktype), 105.0f) << c.ktype;
        EXPECT_FLOAT_EQ(UTL_KRIGING_GETGAMMA(1, 1, 1, 1, 10, 100, 5, c.ktype), 5.0f) << c.ktype;
    }
}

TEST(KrigingVariogram, UnknownTypeStopsWithAnErrorStatus) {
    // A console pause on the way to the stop must never wait.
    const vesk_test::StdinSwap no_input;
    for (int ktype : {0, 6, -7}) {
        const vesk_test::StopOutcome r =
            vesk_test::run_captured([&] { UTL_KRIGING_GETGAMMA(0, 0, 1, 0, 10, 100, 0, ktype); });
        ASSERT_TRUE(r.stopped) << "no stop for ktype " << ktype;
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.out.find("UNKNOWN KTYPE"), std::string::npos);
        EXPECT_NE(r.out.find(std::to_string(ktype)), std::string::npos);
    }
}

TEST(KrigingHelpers, DistanceQuadrantAndAutomaticRange) {
    EXPECT_EQ(UTL_DIST(1, 2, 4, 6), 5.0f);
    EXPECT_EQ(UTL_DIST(1, 2, 1, 2), 0.0f);

    EXPECT_EQ(UTL_KRIGING_QUADRANT(1, 1, 0, 0), 1);
    EXPECT_EQ(UTL_KRIGING_QUADRANT(1, -1, 0, 0), 2);
    EXPECT_EQ(UTL_KRIGING_QUADRANT(-1, -1, 0, 0), 3);
    EXPECT_EQ(UTL_KRIGING_QUADRANT(0, 1, 0, 0), 4);
    EXPECT_EQ(UTL_KRIGING_QUADRANT(0, -1, 0, 0), 3);

    const std::vector<double> xd{0, 100, 3, 0};
    const std::vector<double> yd{0, 0, 4, 8};
    const std::vector<int> idx{1, 3, 4};  // point 2 is far away but not among them
    EXPECT_FLOAT_EQ(UTL_KRIGING_RANGE(0.0, 3, xd, yd, idx), 8.0f);
    EXPECT_FLOAT_EQ(UTL_KRIGING_RANGE(-1.0, 1, xd, yd, idx), 0.0f);
    EXPECT_FLOAT_EQ(UTL_KRIGING_RANGE(250.5, 3, xd, yd, idx), 250.5f);
}

TEST(KrigingPreparation, PointsMoveToCellCentresAndCloseOnesMerge) {
    // Grid of 2 x 2 cells of 10 m over (0..20, 0..20).
    const std::vector<double> xe{0, 10, 20};
    const std::vector<double> ye{20, 10, 0};
    std::vector<double> xd{1, 9, 5, 100, 100.1, 200, 200.11, 15, 12};
    std::vector<double> yd{11, 19, 15, 100, 100, 50, 50, 5, 3};
    std::vector<double> zd{1, 2, 6, 10, 20, 7, 8, kKrigingNoData, 4};
    int mdout = -1;
    UTL_KRIGING_INIT(9, xd, yd, zd, mdout, kKrigingNoData, 2, 2, xe, ye);
    ASSERT_EQ(mdout, 5);
    struct Pt {
        double x, y, z;
    };
    const std::vector<Pt> expect{
        {5, 15, 3},         // three points of the top-left cell
        {100.05, 100, 15},  // 0.1 apart outside the grid: merged at their midpoint
        {200, 50, 7},       // 0.11 apart: kept apart
        {200.11, 50, 8},
        {15, 5, 4},  // the no-data point of this cell takes no part
    };
    for (int k = 0; k < mdout; ++k) {
        EXPECT_NEAR(xd[k], expect[k].x, 1e-9) << k;
        EXPECT_NEAR(yd[k], expect[k].y, 1e-9) << k;
        EXPECT_NEAR(zd[k], expect[k].z, 1e-9) << k;
    }
}

struct Estimate {
    double z = 0;
    double zvar = 0;
    KrigingWeights w;
};

Estimate krige(const std::vector<double>& xd, const std::vector<double>& yd, const std::vector<double>& zd,
               double x, double y, int ktype, int maxpnt = 10, double range = 100.0, double mean = 0.0,
               int kzone = 0, const KrigingZones& zones = {}) {
    Estimate e;
    UTL_KRIGING_FILLSYSTEM(xd, yd, zd, static_cast<int>(xd.size()), x, y, range, 100.0, 0.0, ktype, mean, e.z,
                           e.zvar, kKrigingNoData, kzone, zones, maxpnt, &e.w);
    return e;
}

// Five scattered points used by several estimates.
const std::vector<double> kX{0, 40, 15, 70, 35};
const std::vector<double> kY{0, 10, 45, 60, 30};
const std::vector<double> kZ{3, 8, -2, 5, 11};

TEST(KrigingEstimate, ReproducesTheDataAtDataPoints) {
    for (int ktype : {-1, -2, -3, 1, 2, 3}) {
        for (std::size_t k = 0; k < kX.size(); ++k) {
            const Estimate e = krige(kX, kY, kZ, kX[k], kY[k], ktype, 10, 100.0, 4.0);
            EXPECT_NEAR(e.z, kZ[k], 1e-6) << "ktype " << ktype << " point " << k;
            EXPECT_NEAR(e.zvar, 0.0, 1e-6) << "ktype " << ktype << " point " << k;
        }
    }
}

TEST(KrigingEstimate, OrdinaryWeightsSumToOneAndSimpleOnesNeedNot) {
    const Estimate ord = krige(kX, kY, kZ, 30, 20, -2);
    ASSERT_EQ(ord.w.W.size(), 5u);
    EXPECT_NEAR(std::accumulate(ord.w.W.begin(), ord.w.W.end(), 0.0), 1.0, 1e-9);
    // The points come nearest first.
    EXPECT_EQ(ord.w.POINTS, (std::vector<int>{5, 2, 3, 1, 4}));

    const Estimate simple = krige(kX, kY, kZ, 30, 20, 2);
    ASSERT_EQ(simple.w.W.size(), 5u);
    EXPECT_GT(std::abs(std::accumulate(simple.w.W.begin(), simple.w.W.end(), 0.0) - 1.0), 1e-3);
    EXPECT_GT(std::abs(ord.z - simple.z), 1e-3);
}

TEST(KrigingEstimate, SymmetricPointsGetEqualWeights) {
    const std::vector<double> xd{10, 0, -10, 0};
    const std::vector<double> yd{0, 10, 0, -10};
    const std::vector<double> zd{1, 2, 4, 9};
    for (int ktype : {-1, -2, -3, -4, 2}) {
        const Estimate e = krige(xd, yd, zd, 0, 0, ktype, 4, 50.0);
        ASSERT_EQ(e.w.W.size(), 4u);
        for (double w : e.w.W) EXPECT_NEAR(w, e.w.W[0], 1e-9) << ktype;
        if (ktype < 0) {
            EXPECT_NEAR(e.z, 4.0, 1e-9) << ktype;
        }
    }
}

TEST(KrigingEstimate, SelectionLimitsAndEmptyResults) {
    // One point: its value, even from afar; ties go to the earlier point.
    const std::vector<double> xd{10, -10, 30};
    const std::vector<double> yd{0, 0, 0};
    const std::vector<double> zd{1, 2, 3};
    Estimate e = krige(xd, yd, zd, 0, 0, -2, 1);
    EXPECT_EQ(e.z, 1.0);
    EXPECT_EQ(e.w.POINTS, (std::vector<int>{1}));
    e = krige(xd, yd, zd, 1e6, 0, -2, 1);
    EXPECT_EQ(e.z, 3.0);

    e = krige(xd, yd, zd, 0, 0, -2, 0);
    EXPECT_EQ(e.z, kKrigingNoData);
    EXPECT_EQ(e.zvar, 0.0);

    // The automatic range is the spread of the selected points (20 here).
    const std::vector<double> x2{0, 20};
    const std::vector<double> y2{0, 0};
    const std::vector<double> z2{5, 7};
    e = krige(x2, y2, z2, 60, 0, -2, 10, 0.0);
    EXPECT_EQ(e.z, kKrigingNoData);
    e = krige(x2, y2, z2, 8, 0, -2, 10, 0.0);
    EXPECT_GT(e.z, 5.0);
    EXPECT_LT(e.z, 7.0);

    // Only the points of the target's zone, or outside the zone grid, take part.
    const std::vector<double> zone_values{1, 2};  // two cells of 50 m: x 0..50 zone 1, 50..100 zone 2
    KrigingZones zones;
    zones.NCOL = 2;
    zones.NROW = 1;
    zones.IEQ = 0;
    zones.XMIN = 0;
    zones.XMAX = 100;
    zones.YMIN = 0;
    zones.YMAX = 50;
    zones.DX = 50;
    zones.DY = 50;
    zones.X = zone_values;
    const std::vector<double> xz{10, 60, 20, 500};
    const std::vector<double> yz{10, 10, 20, 10};
    const std::vector<double> zz{1, 2, 3, 4};
    e = krige(xz, yz, zz, 80, 10, -2, 10, 1000.0, 0.0, 1, zones);
    EXPECT_EQ(e.w.POINTS, (std::vector<int>{3, 1, 4}));
    e = krige(xz, yz, zz, 15, 15, -2, 10, 1000.0, 0.0, 2, zones);
    EXPECT_EQ(e.w.POINTS, (std::vector<int>{2, 4}));
}

TEST(KrigingEstimate, TypeIsOnlyConsultedForASystem) {
    const vesk_test::StdinSwap no_input;
    Estimate e = krige(kX, kY, kZ, 1, 1, 9, 1);
    EXPECT_EQ(e.z, 3.0);
    testing::internal::CaptureStdout();
    EXPECT_THROW(krige(kX, kY, kZ, 1, 1, 9, 2), vesk::VeskStop);
    testing::internal::GetCapturedStdout();
}

// A grid of 4 x 3 cells of 10 m over (0..40, 0..30).
struct KrigingGrid : testing::Test {
    std::vector<double> xe{0, 10, 20, 30, 40};
    std::vector<double> ye{30, 20, 10, 0};
    std::vector<double> out = std::vector<double>(12, kKrigingNoData);
    static std::size_t cell(int col, int row) { return (col - 1) + (row - 1) * 4; }
};

TEST_F(KrigingGrid, FillsOnlyNoDataCellsAndHonoursThePoints) {
    std::vector<double> xd{5, 22, 35, 36};
    std::vector<double> yd{25, 14, 5, 6};
    std::vector<double> zd{1, 3, 4, 6};
    out[cell(2, 2)] = 77.0;
    UTL_KRIGING_MAIN(4, xd, yd, zd, xe, ye, 3, 4, out, kKrigingNoData, 100.0, -2, {}, 10);
    EXPECT_EQ(out[cell(2, 2)], 77.0);
    EXPECT_NEAR(out[cell(1, 1)], 1.0, 1e-6);
    EXPECT_NEAR(out[cell(3, 2)], 3.0, 1e-6);
    EXPECT_NEAR(out[cell(4, 3)], 5.0, 1e-6);  // two points of one cell became their mean
    for (double v : out) {
        EXPECT_TRUE(std::isfinite(v));
        EXPECT_NE(v, kKrigingNoData);
    }
    EXPECT_NEAR(xd[1], 25.0, 1e-12);  // the caller's points are the prepared ones
    EXPECT_NEAR(yd[1], 15.0, 1e-12);
}

TEST_F(KrigingGrid, CellsUseOnlyPointsOfTheirOwnZone) {
    // Zones by column: 1 1 2 3 (same cells as the grid, equidistant).
    std::vector<double> zone_values;
    for (int row = 1; row <= 3; ++row)
        for (double z : {1.0, 1.0, 2.0, 3.0}) zone_values.push_back(z + 0.25);  // fractions are cut off
    KrigingZones zones;
    zones.NCOL = 4;
    zones.NROW = 3;
    zones.XMIN = 0;
    zones.XMAX = 40;
    zones.YMIN = 0;
    zones.YMAX = 30;
    zones.DX = 10;
    zones.DY = 10;
    zones.X = zone_values;
    // Point values are compared with the whole zone number; a cell value with
    // a fraction matches no zone, so give the points' cells whole values.
    zone_values[cell(1, 1)] = 1.0;
    zone_values[cell(3, 1)] = 2.0;
    zone_values[cell(3, 3)] = 2.0;

    std::vector<double> xd{5, 25, 25};
    std::vector<double> yd{25, 25, 5};
    std::vector<double> zd{10, 20, 30};
    UTL_KRIGING_MAIN(3, xd, yd, zd, xe, ye, 3, 4, out, kKrigingNoData, 100.0, -2, zones, 5);
    for (int row = 1; row <= 3; ++row) {
        EXPECT_DOUBLE_EQ(out[cell(1, row)], 10.0) << row;
        EXPECT_DOUBLE_EQ(out[cell(2, row)], 10.0) << row;
        EXPECT_GE(out[cell(3, row)], 20.0 - 1e-9) << row;
        EXPECT_LE(out[cell(3, row)], 30.0 + 1e-9) << row;
        EXPECT_EQ(out[cell(4, row)], kKrigingNoData) << row;  // zone 3 has no point
    }

    // A point outside the zone grid serves every zone.
    std::vector<double> x2{5, 25, 25, -50};
    std::vector<double> y2{25, 25, 5, 15};
    std::vector<double> z2{10, 20, 30, 40};
    std::fill(out.begin(), out.end(), kKrigingNoData);
    UTL_KRIGING_MAIN(4, x2, y2, z2, xe, ye, 3, 4, out, kKrigingNoData, 1000.0, -2, zones, 5);
    for (int row = 1; row <= 3; ++row) EXPECT_DOUBLE_EQ(out[cell(4, row)], 40.0) << row;
    EXPECT_NE(out[cell(2, 2)], 10.0);
}

}  // namespace
