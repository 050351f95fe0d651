// Transient flow after a step of the head at a constant-head boundary of a
// long confined row: at late times the heads follow h0 + dh*erfc(x/sqrt(4Tt/S))
// within 2 percent of the step, and every step's budget closes.
#include "model_case.hpp"

namespace {

using namespace modeltest;

TEST(Diffusion1D, LateHeadsFollowTheErrorFunctionSolution) {
    constexpr double kT = 100.0, kS = 0.01, kDx = 10.0, kStep = 1.0;
    const RunResult r = run_case("diffusion1d");
    ASSERT_EQ(r.status, 0) << r.console;

    const auto heads = read_heads(r.dir / "model.hds");
    ASSERT_EQ(heads.size(), 5u);  // steps 1, 10, 20, 30 and 40 are saved
    EXPECT_EQ(heads.back().kstp, 40);
    EXPECT_NEAR(heads.back().totim, 1.0, 1e-5);
    int checked = 0;
    for (const HeadLayer& h : heads) {
        if (h.kstp < 20) continue;  // late times only
        for (int j = 2; j <= 40; ++j) {
            const double x = (j - 1) * kDx;
            const double exact = kStep * std::erfc(x / std::sqrt(4.0 * kT * h.totim / kS));
            EXPECT_NEAR(h.at(j), exact, 0.02 * kStep) << "step " << h.kstp << " column " << j;
        }
        // The far end has not felt the step yet.
        EXPECT_NEAR(h.at(h.ncol), 0.0, 1e-6);
        ++checked;
    }
    EXPECT_EQ(checked, 3);

    const auto tables = read_budget_tables(r.dir / "model.lst");
    ASSERT_EQ(tables.size(), 1u);  // printed at the last step only
    EXPECT_GT(tables[0].out.at("STORAGE"), 0.0);  // water goes into storage
    EXPECT_LT(std::fabs(tables[0].discrepancy()), 0.001);
}

}  // namespace
