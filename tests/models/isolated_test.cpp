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

// Two unconfined cells of 100 x 100 m on a base at 0 with 1 m of water,
// specific yield 0.1 and a hydraulic conductivity of 0.01 m/d, so that they
// barely exchange water: a well takes 250 m3/d from the first, which loses
// 0.25 m a day and dries in the fifth day; the second is held at 1 m by a
// general-head boundary of conductance 100. Once its only neighbour is dry
// no face reaches the second cell, but its storage (0.1 x 10^4 / 1 d = 1000
// m2/d) and its boundary still hold its head: each day it moves to
// (1000 h + 100 x 1) / 1100 from the h it had, as with the strongly implicit
// solver, and it is not eliminated.
TEST(IsolatedCells, ACellLeftWithoutFacesKeepsItsStorageAndBoundary) {
    for (const char* solver : {"pcg", "sip"}) {
        SCOPED_TRACE(solver);
        const std::string nam = std::string("lone_") + solver;
        const RunResult r = run_case("isolated", nam + ".nam");
        ASSERT_EQ(r.status, 0) << r.console;
        const std::string lst = r.text(nam + ".lst");
        EXPECT_EQ(count_of(lst, "ISOLATED CELL"), 0u) << lst;
        EXPECT_TRUE(has_line(lst, "    DRY(  1,  1)   ")) << lst;
        const auto heads = read_heads(r.dir / (nam + ".hds"));
        ASSERT_EQ(heads.size(), 10u);
        for (std::size_t n = 0; n < heads.size(); ++n) {
            SCOPED_TRACE(n + 1);
            const HeadLayer& h = heads[n];
            if (n < 4) {
                EXPECT_NEAR(h.at(1), 1.0 - 0.25 * static_cast<double>(n + 1), 2e-5);
            } else {
                EXPECT_EQ(h.at(1), -555.0f) << "the emptied cell is dry";
            }
            EXPECT_NEAR(h.at(2), 1.0, 1e-5);
            if (n >= 5) {
                const double before = heads[n - 1].at(2);
                EXPECT_NEAR(h.at(2), (1000.0 * before + 100.0) / 1100.0, 1e-6);
            }
        }
    }
}

}  // namespace
