// Kriging with the zone grid given as a raster object.
#include "vesk_utl_kriging_vgf.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "vesk_test_support.hpp"

namespace {

using namespace VESK_UTL;
using VESK_VGF::VGFOBJECT;

constexpr double kKrigingVgfNoData = -999.99;

// 4 x 2 cells of 10 from (0, 0); columns 1..3 are zone 1, column 4 zone 2.
VGFOBJECT zone_raster(int ieq) {
    VGFOBJECT z;
    z.NCOL = 4;
    z.NROW = 2;
    z.IEQ = ieq;
    z.XMIN = 0;
    z.XMAX = 40;
    z.YMIN = 0;
    z.YMAX = 20;
    z.DX = 10;
    z.DY = 10;
    if (ieq == 1) {
        z.SX.allocate({0, 4});
        z.SY.allocate({0, 2});
        for (int i = 0; i <= 4; ++i) z.SX(i) = 10.0 * i;
        for (int i = 0; i <= 2; ++i) z.SY(i) = 20 - 10.0 * i;
    }
    z.X.allocate(4, 2);
    for (int row = 1; row <= 2; ++row)
        for (int col = 1; col <= 4; ++col) z.X(col, row) = col == 4 ? 2.0 : 1.0;
    return z;
}

// Nearest-point fill of the zone raster's own grid from A (value 10, column
// 1) and B (value 20, column 4).
std::vector<double> nearest_fill(const VGFOBJECT& zones) {
    std::vector<double> xd{2, 37};
    std::vector<double> yd{12, 8};
    std::vector<double> zd{10, 20};
    const std::vector<double> xe{0, 10, 20, 30, 40};
    const std::vector<double> ye{20, 10, 0};
    std::vector<double> out(8, kKrigingVgfNoData);
    UTL_KRIGING_MAIN(2, xd, yd, zd, xe, ye, 2, 4, out, kKrigingVgfNoData, 100, -1, zones, 1);
    return out;
}

TEST(KrigingZoneRaster, CellsTakeOnlyPointsOfTheirOwnZone) {
    // Column 3 lies nearer to B, but B is of another zone.
    const std::vector<double> want{10, 10, 10, 20, 10, 10, 10, 20};
    EXPECT_EQ(nearest_fill(zone_raster(0)), want) << "equidistant";
    EXPECT_EQ(nearest_fill(zone_raster(1)), want) << "non-equidistant";
}

TEST(KrigingZoneRaster, RasterWithoutValuesLetsEveryPointTakePart) {
    VGFOBJECT z = zone_raster(0);
    z.X.deallocate();
    EXPECT_EQ(nearest_fill(z), (std::vector<double>{10, 10, 20, 20, 10, 10, 20, 20}));
}

TEST(KrigingZoneRaster, ZoneRasterOfAnotherShapeStops) {
    VGFOBJECT z = zone_raster(0);
    z.NCOL = 3;
    z.X.allocate(3, 2);
    z.X.fill(1.0);
    const vesk_test::StopOutcome r = vesk_test::run_captured([&] { nearest_fill(z); });
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Zone raster"), std::string::npos) << r.out;
}

TEST(KrigingZoneRaster, SingleEstimateLocatesPointsByTheRasterRule) {
    const VGFOBJECT z = zone_raster(0);
    // A in zone 1; C outside the raster; D within the 0.001 slack beyond the
    // raster's right edge, so in column 4 (zone 2).
    const std::vector<double> xd{5, 50, 40.0005};
    const std::vector<double> yd{15, 15, 15};
    const std::vector<double> zd{10, 30, 40};
    struct Case {
        int kzone;
        double z;
        std::vector<int> points;
    };
    const std::vector<Case> cases{
        {1, 30, {2}},  // D is of zone 2; C, outside, always takes part
        {2, 40, {3}},
        {3, 30, {2}},  // no point of zone 3 inside: only C
    };
    for (const Case& c : cases) {
        double est = 0;
        double var = -1;
        KrigingWeights w;
        UTL_KRIGING_FILLSYSTEM(xd, yd, zd, 3, 39, 15, 100, 100, 0, -1, 0, est, var, kKrigingVgfNoData, c.kzone, z, 1, &w);
        EXPECT_EQ(est, c.z) << "zone " << c.kzone;
        EXPECT_EQ(w.POINTS, c.points) << "zone " << c.kzone;
    }
    // With two points allowed, zone 1 uses A and C.
    double est = 0;
    double var = 0;
    KrigingWeights w;
    UTL_KRIGING_FILLSYSTEM(xd, yd, zd, 3, 39, 15, 100, 100, 0, -1, 0, est, var, kKrigingVgfNoData, 1, z, 2, &w);
    EXPECT_EQ(w.POINTS, (std::vector<int>{2, 1}));
    EXPECT_GT(est, 10);
    EXPECT_LT(est, 30);
}

}  // namespace
