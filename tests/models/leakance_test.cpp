// Vertical flow from a top layer held at 10 m through a middle layer to a
// bottom layer held at 0 m: two leaky connections in series carry
// dh / (1/C1 + 1/C2) per cell, and the middle head splits the drop in their
// ratio.
#include "model_case.hpp"

namespace {

using namespace modeltest;

TEST(Leakance, FlowThroughTwoLeakyConnectionsInSeries) {
    constexpr double kArea = 100.0 * 100.0;
    constexpr double kC1 = 0.01 * kArea, kC2 = 0.04 * kArea;
    constexpr double kQ = 10.0 / (1.0 / kC1 + 1.0 / kC2);
    const RunResult r = run_case("leakance");
    ASSERT_EQ(r.status, 0) << r.console;

    const auto heads = read_heads(r.dir / "model.hds");
    ASSERT_EQ(heads.size(), 3u);
    for (int j = 1; j <= 3; ++j) {
        EXPECT_NEAR(heads[0].at(j), 10.0, 1e-6);
        EXPECT_NEAR(heads[1].at(j), 10.0 - kQ / kC1, 1e-5);
        EXPECT_NEAR(heads[2].at(j), 0.0, 1e-6);
    }

    const auto terms = read_budget_file(r.dir / "model.cbc");
    const BudgetTerm* lower = find_term(terms, "FLOW LOWER FACE", 1, 1);
    ASSERT_NE(lower, nullptr);
    for (int j = 1; j <= 3; ++j) {
        EXPECT_NEAR(lower->at(j, 1, 1), kQ, 1e-4 * kQ);
        EXPECT_NEAR(lower->at(j, 1, 2), kQ, 1e-4 * kQ);
        EXPECT_EQ(lower->at(j, 1, 3), 0.0f);
    }

    const auto tables = read_budget_tables(r.dir / "model.lst");
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_NEAR(tables[0].in.at("CONSTANT HEAD"), 3 * kQ, 1e-4 * kQ);
    EXPECT_NEAR(tables[0].out.at("CONSTANT HEAD"), 3 * kQ, 1e-4 * kQ);
    EXPECT_LT(std::fabs(tables[0].discrepancy()), 0.001);
}

}  // namespace
