// Steady recharge N on a strip between two columns held at h0: the heads form
// the parabola h0 + N x (L - x) / (2 T), which the finite differences
// reproduce exactly at the nodes. The recharge enters per unit area, so the
// budget receives N times the area of the 19 active cells; the constant-head
// cells, which receive none, carry it all out.
#include "model_case.hpp"

namespace {

using namespace modeltest;

constexpr double kT = 200.0;     // transmissivity, m2/d
constexpr double kN = 0.001;     // recharge, m/d
constexpr double kH0 = 10.0;     // head of both end columns, m
constexpr double kDx = 50.0;     // column width, m
constexpr double kDy = 20.0;     // row width, m
constexpr int kNcol = 21;

TEST(RechargeMound, HeadsFormTheParabolaOfUniformRecharge) {
    const RunResult r = run_case("mound");
    ASSERT_EQ(r.status, 0) << r.console;
    const auto heads = read_heads(r.dir / "model.hds");
    ASSERT_EQ(heads.size(), 1u);
    const double length = (kNcol - 1) * kDx;
    for (int j = 1; j <= kNcol; ++j) {
        const double x = (j - 1) * kDx;
        EXPECT_NEAR(heads[0].at(j), kH0 + kN * x * (length - x) / (2.0 * kT), 2e-6) << "column " << j;
    }

    const double inflow = kN * kDx * kDy * (kNcol - 2);
    const auto tables = read_budget_tables(r.dir / "model.lst");
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_NEAR(tables[0].in.at("RECHARGE"), inflow, 1e-4);
    EXPECT_NEAR(tables[0].out.at("CONSTANT HEAD"), inflow, 1e-4);
    EXPECT_LT(std::fabs(tables[0].discrepancy()), 0.001);
}

}  // namespace
