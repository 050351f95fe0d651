// Transient flow to a well in a confined aquifer that starts level, with
// time steps growing by a factor 1.1 and no-flow boundaries far enough away
// not to be felt within the simulated day. At late times the drawdown at
// radius r must match Q/(4 pi T) W(u), u = r^2 S / (4 T t), within 3 %.
#include <cmath>
#include <numbers>

#include "model_case.hpp"

namespace {

using namespace modeltest;

constexpr double kTheisT = 100.0;    // transmissivity, m2/d
constexpr double kS = 1.0e-3;   // storage coefficient
constexpr double kTheisQ = 1000.0;   // pumping rate, m3/d
constexpr double kTheisDx = 20.0;    // cell size, m
constexpr int kTheisCentre = 51;     // row and column of the well

// The well function by its series, which converges quickly for u < 1.
double well_function(double u) {
    double w = -std::numbers::egamma - std::log(u);
    double term = 1.0;
    for (int n = 1; n <= 60; ++n) {
        term *= u / n;
        w += (n % 2 == 1 ? term : -term) / n;
    }
    return w;
}

TEST(Theis, WellFunctionSeriesMatchesTabulatedValues) {
    // Values of W(u) as tabulated in the hydrogeology literature.
    const std::pair<double, double> table[] = {{1.0e-4, 8.6332}, {1.0e-2, 4.0379}, {0.1, 1.8229}, {0.5, 0.5598}};
    for (const auto& [u, w] : table) EXPECT_NEAR(well_function(u), w, 1e-4) << u;
}

TEST(Theis, LateDrawdownsFollowTheWellFunction) {
    const RunResult r = run_case("theis");
    ASSERT_EQ(r.status, 0) << r.console;
    const auto heads = read_heads(r.dir / "model.hds");
    ASSERT_EQ(heads.size(), 3u);
    const std::pair<int, int> offsets[] = {{5, 2}, {7, 3}, {12, 5}};
    for (const HeadLayer& h : heads) {
        EXPECT_EQ(h.kper, 1);
        for (const auto& [dx, dy] : offsets) {
            const double radius = kTheisDx * std::hypot(dx, dy);
            const double u = radius * radius * kS / (4.0 * kTheisT * h.totim);
            ASSERT_LT(u, 0.5) << "not a late time";
            const double expected = kTheisQ / (4.0 * std::numbers::pi * kTheisT) * well_function(u);
            const double got = -static_cast<double>(h.at(kTheisCentre + dx, kTheisCentre + dy));
            EXPECT_NEAR(got, expected, 0.03 * expected) << "step " << h.kstp << ", radius " << radius;
        }
    }
    EXPECT_NEAR(heads.back().totim, 1.0, 1e-6);

    const auto tables = read_budget_tables(r.dir / "model.lst");
    ASSERT_EQ(tables.size(), 5u);
    for (const BudgetTable& t : tables) {
        EXPECT_NEAR(t.out.at("WELLS"), kTheisQ, 1e-3);
        EXPECT_NEAR(t.in.at("STORAGE"), kTheisQ, 1e-2) << "step " << t.kstp;
        EXPECT_LT(std::fabs(t.discrepancy()), 0.001) << "step " << t.kstp;
    }
}

}  // namespace
