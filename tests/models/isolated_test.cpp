// A row of four cells: a constant head in column 1, an inactive column 3,
// so the solver eliminates column 4, which carries a well and recharge. The
// numbers stay those of the elimination (neither the well nor the cell's
// recharge enters the budget); the listing names the packages whose terms
// went with the cell, and only for that cell (column 2 with its drain and
// recharge stays in the model).
#include "model_case.hpp"

namespace {

using namespace modeltest;

TEST(IsolatedCells, TheListingNamesThePackagesOnAnEliminatedCell) {
    const RunResult r = run_case("isolated");
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string lst = r.text("model.lst");
    EXPECT_TRUE(has_line(lst, " ISOLATED CELL IS BEING ELIMINATED (LAYER,ROW,COL):     1     1     4")) << lst;
    EXPECT_TRUE(has_line(lst, " ELIMINATED CELL (LAYER,ROW,COL):     1     1     4 LOSES THE TERMS OF: WEL, RCH")) << lst;
    EXPECT_EQ(count_of(lst, " ELIMINATED CELL (LAYER,ROW,COL):"), 1u) << lst;
    const auto tables = read_budget_tables(r.dir / "model.lst");
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].out.at("WELLS"), 0.0);
    EXPECT_NEAR(tables[0].in.at("RECHARGE"), 10.0, 1e-4) << "the recharge of column 2 only";
    EXPECT_LT(std::fabs(tables[0].discrepancy()), 1e-3);
    const auto heads = read_heads(r.dir / "model.hds");
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_FLOAT_EQ(heads[0].at(4), -1.0e30f) << "the eliminated cell takes the dry-cell head";
}

}  // namespace
