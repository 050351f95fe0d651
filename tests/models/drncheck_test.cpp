// Drains checked against the river stages of the same stress period: each
// cell takes uniform recharge (10 m3/d) and drains through a general head
// (2 m, 5 m2/d) and a drain (3 m, 4 m2/d); the river reaches lie on inactive
// cells below the drains, where they take no water but still switch the
// drains. Period 1: stage 8 m above the drains, which are off, so
// h = 2 + 10/5 = 4 although the head stands above the drain. Period 2: a new
// river list at 2 m turns them on again: h = (10 + 5*2 + 4*3) / (5 + 4).
// The check reads this period's river list only when the rivers' period
// input comes before the drains'.
#include "model_case.hpp"

namespace {

using namespace modeltest;

constexpr int kDrncheckCells = 3;

TEST(DrainRiverCheck, DrainsFollowTheRiverStagesOfTheSamePeriod) {
    const RunResult r = run_case("drncheck");
    ASSERT_EQ(r.status, 0) << r.console;
    const auto heads = read_heads(r.dir / "model.hds");
    ASSERT_EQ(heads.size(), 4u);  // two layers in two periods
    const double expected[] = {2.0 + 10.0 / 5.0, (10.0 + 5.0 * 2.0 + 4.0 * 3.0) / (5.0 + 4.0)};
    for (const HeadLayer& h : heads) {
        if (h.ilay != 1) continue;
        for (int j = 1; j <= kDrncheckCells; ++j) {
            EXPECT_NEAR(h.at(j), expected[h.kper - 1], 2e-6) << "period " << h.kper << " column " << j;
        }
    }

    const std::string lst = r.text("model.lst");
    EXPECT_EQ(count_of(lst, "\nCorrections caused by higher waterlevel in RIV package\n"), 2u);
    const auto first = lst.find(" No. of corrections        3");
    const auto second = lst.find(" No. of corrections        0");
    ASSERT_NE(first, std::string::npos) << lst;
    ASSERT_NE(second, std::string::npos);
    EXPECT_LT(first, second);

    const auto tables = read_budget_tables(r.dir / "model.lst");
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_NEAR(tables[0].out.at("DRAINS"), 0.0, 1e-6);
    EXPECT_NEAR(tables[1].out.at("DRAINS"), kDrncheckCells * 4.0 * (expected[1] - 3.0), 1e-3);
    for (const BudgetTable& t : tables) {
        EXPECT_NEAR(t.in.at("RIVER LEAKAGE"), 0.0, 1e-6);
        EXPECT_NEAR(t.in.at("RECHARGE"), kDrncheckCells * 10.0, 1e-3);
        EXPECT_LT(std::fabs(t.discrepancy()), 0.001);
    }
}

}  // namespace
