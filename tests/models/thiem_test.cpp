// Steady flow to a well in the centre of a square aquifer whose outer ring is
// held at a constant head. Between two radii r1 and r2 the drawdowns differ
// by Q/(2 pi T) ln(r2/r1). The comparison points lie near 22.5 degrees off
// the grid axes, where the square boundary and the grid disturb the radial
// field least; the points of one radius in all eight octants must agree.
#include <cmath>
#include <numbers>

#include "model_case.hpp"

namespace {

using namespace modeltest;

constexpr double kThiemT = 250.0;    // transmissivity, m2/d
constexpr double kThiemQ = 1000.0;   // pumping rate, m3/d
constexpr double kThiemDx = 10.0;    // cell size, m
constexpr int kThiemCentre = 26;     // row and column of the well

struct Offset {
    int dx, dy;  // columns and rows from the well
    double radius() const { return kThiemDx * std::hypot(dx, dy); }
};

TEST(Thiem, DrawdownDifferencesFollowTheLogarithmOfTheRadiusRatio) {
    const RunResult r = run_case("thiem");
    ASSERT_EQ(r.status, 0) << r.console;
    const auto heads = read_heads(r.dir / "model.hds");
    ASSERT_EQ(heads.size(), 1u);
    const HeadLayer& h = heads[0];
    auto drawdown = [&](int dx, int dy) { return -static_cast<double>(h.at(kThiemCentre + dx, kThiemCentre + dy)); };

    const Offset pts[] = {{5, 2}, {7, 3}, {10, 4}, {12, 5}};
    for (std::size_t a = 0; a < std::size(pts); ++a) {
        for (std::size_t b = a + 1; b < std::size(pts); ++b) {
            const double expected = kThiemQ / (2.0 * std::numbers::pi * kThiemT) * std::log(pts[b].radius() / pts[a].radius());
            const double got = drawdown(pts[a].dx, pts[a].dy) - drawdown(pts[b].dx, pts[b].dy);
            EXPECT_NEAR(got, expected, 0.01 * expected) << "radii " << pts[a].radius() << " and " << pts[b].radius();
        }
    }

    // The field is symmetric about the well: the same radius in every octant.
    const double s = drawdown(5, 2);
    EXPECT_GT(s, 0.0);
    for (const auto& [dx, dy] : {std::pair{-5, 2}, {5, -2}, {-5, -2}, {2, 5}, {-2, 5}, {2, -5}, {-2, -5}}) {
        EXPECT_NEAR(drawdown(dx, dy), s, 1e-5) << dx << "," << dy;
    }

    const auto tables = read_budget_tables(r.dir / "model.lst");
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_NEAR(tables[0].out.at("WELLS"), kThiemQ, 1e-3);
    EXPECT_NEAR(tables[0].in.at("CONSTANT HEAD"), kThiemQ, 1e-2);
    EXPECT_LT(std::fabs(tables[0].discrepancy()), 0.001);
}

}  // namespace
