// Steady recharge N on a strip between two columns held at h0: the heads form
// the parabola h0 + N x (L - x) / (2 T), which the finite differences
// reproduce exactly at the nodes. The recharge enters per unit area, so the
// budget receives N times the area of the 19 active cells; the constant-head
// cells, which receive none, carry it all out.
#include "model_case.hpp"

namespace {

using namespace modeltest;

constexpr double kMoundT = 200.0;     // transmissivity, m2/d
constexpr double kMoundN = 0.001;     // recharge, m/d
constexpr double kMoundH0 = 10.0;     // head of both end columns, m
constexpr double kMoundDx = 50.0;     // column width, m
constexpr double kDy = 20.0;     // row width, m
constexpr int kMoundNcol = 21;

TEST(RechargeMound, HeadsFormTheParabolaOfUniformRecharge) {
    const RunResult r = run_case("mound");
    ASSERT_EQ(r.status, 0) << r.console;
    const auto heads = read_heads(r.dir / "model.hds");
    ASSERT_EQ(heads.size(), 1u);
    const double length = (kMoundNcol - 1) * kMoundDx;
    for (int j = 1; j <= kMoundNcol; ++j) {
        const double x = (j - 1) * kMoundDx;
        EXPECT_NEAR(heads[0].at(j), kMoundH0 + kMoundN * x * (length - x) / (2.0 * kMoundT), 2e-6) << "column " << j;
    }

    const double inflow = kMoundN * kMoundDx * kDy * (kMoundNcol - 2);
    const auto tables = read_budget_tables(r.dir / "model.lst");
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_NEAR(tables[0].in.at("RECHARGE"), inflow, 1e-4);
    EXPECT_NEAR(tables[0].out.at("CONSTANT HEAD"), inflow, 1e-4);
    EXPECT_LT(std::fabs(tables[0].discrepancy()), 0.001);
}

}  // namespace
