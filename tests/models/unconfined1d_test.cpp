// Steady unconfined flow on a flat base between two constant water levels:
// with the unconfined interblock method the squared heads are linear and the
// discharge is the Dupuit discharge K*W*(h0^2 - h1^2)/(2L).
#include "model_case.hpp"

namespace {

using namespace modeltest;

TEST(Unconfined1D, SquaredHeadsAreLinearAndTheDischargeIsDupuits) {
    constexpr double kK = 5.0, kWidth = 100.0, kDx = 100.0, kH0 = 10.0, kH1 = 5.0;
    constexpr int kNcol = 11;
    const RunResult r = run_case("unconfined1d");
    ASSERT_EQ(r.status, 0) << r.console;

    const auto heads = read_heads(r.dir / "model.hds");
    ASSERT_EQ(heads.size(), 1u);
    const double length = (kNcol - 1) * kDx;
    for (int j = 1; j <= kNcol; ++j) {
        const double x = (j - 1) * kDx;
        const double exact = std::sqrt(kH0 * kH0 - (kH0 * kH0 - kH1 * kH1) * x / length);
        EXPECT_NEAR(heads[0].at(j), exact, 1e-4) << "column " << j;
    }

    const double q = kK * kWidth * (kH0 * kH0 - kH1 * kH1) / (2.0 * length);
    const auto terms = read_budget_file(r.dir / "model.cbc");
    const BudgetTerm* right = find_term(terms, "FLOW RIGHT FACE", 1, 1);
    ASSERT_NE(right, nullptr);
    for (int j = 1; j < kNcol; ++j) EXPECT_NEAR(right->at(j), q, 1e-4 * q) << "face east of column " << j;

    const auto tables = read_budget_tables(r.dir / "model.lst");
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_NEAR(tables[0].in.at("CONSTANT HEAD"), q, 1e-4 * q);
    EXPECT_LT(std::fabs(tables[0].discrepancy()), 0.001);
    // A non-linear problem: the water table needs several outer iterations.
    EXPECT_GT(count_of(r.console, " Solving:  Stress period:     1    Time step:     1"), 2u);
}

}  // namespace
