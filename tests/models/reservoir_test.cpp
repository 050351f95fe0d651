// Reservoir cells over isolated columns, each draining to an outside head of
// 0 through a conductance of 5, the same as the bed's (0.001 m/d x 5000 m2 /
// 1 m). Land surfaces 0, 6 and 12 m, beds 1 m thick; the stage rises from 4
// to 12 m over the period, so it is 8 at the end of step 1 and 12 at step 2.
//   leaking above the bed bottom:  c (s - h) = C h        ->  h = s / 2
//   head below the bed bottom b:   c (s - b) = C h        ->  h = s - b
//   land at or above the stage:    no leakage             ->  h = 0
//   step 1: column 1 h = 4 (leaks 20), column 2 would sit at 4 below its
//           bottom 5, so h = 3 (leaks 15), column 3 dry
//   step 2: columns 1 and 2 h = 6 (leak 30 each), column 3 at the stage: none
#include "model_case.hpp"

namespace {

using namespace modeltest;

TEST(Reservoir, StageFollowsTheHydrographAndOnlyFloodedCellsLeak) {
    const RunResult r = run_case("reservoir", "model.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const auto heads = read_heads(r.dir / "model.hds");
    const auto terms = read_budget_file(r.dir / "model.cbc");
    const auto tables = read_budget_tables(r.dir / "model.lst");
    ASSERT_EQ(heads.size(), 2u);
    ASSERT_EQ(tables.size(), 2u);
    const struct {
        double h[3], q[3];
    } steps[] = {{{4.0, 3.0, 0.0}, {20.0, 15.0, 0.0}}, {{6.0, 6.0, 0.0}, {30.0, 30.0, 0.0}}};
    for (int s = 0; s < 2; ++s) {
        SCOPED_TRACE(s + 1);
        const BudgetTerm* q = find_term(terms, "RESERV. LEAKAGE", s + 1, 1);
        ASSERT_NE(q, nullptr);
        double total = 0.0;
        for (int j = 1; j <= 3; ++j) {
            EXPECT_NEAR(heads[static_cast<std::size_t>(s)].at(j), steps[s].h[j - 1], 1e-5) << "column " << j;
            EXPECT_NEAR(q->at(j), steps[s].q[j - 1], 1e-4) << "column " << j;
            total += steps[s].q[j - 1];
        }
        const BudgetTable& t = tables[static_cast<std::size_t>(s)];
        EXPECT_NEAR(t.in.at("RESERV. LEAKAGE"), total, 1e-3);
        EXPECT_NEAR(t.out.at("RESERV. LEAKAGE"), 0.0, 0.0);
        EXPECT_NEAR(t.out.at("HEAD DEP BOUNDS"), total, 1e-3);
        EXPECT_LT(std::fabs(t.discrepancy()), 0.001);
    }
    // The report of step 1: cells below the stage of 8 flood 2 x 5000 m2 and
    // hold 5000 x 8 + 5000 x 2 m3.
    const std::string lst = r.text("model.lst");
    EXPECT_NE(lst.find("RESERVOIR CONDITIONS FOR STRESS PERIOD   1, STEP   1"), std::string::npos);
    EXPECT_NE(lst.find("       1     8.0000      10000.      50000."), std::string::npos) << lst;
}

TEST(Reservoir, BadInputStopsNamingTheFile) {
    const struct {
        std::string nam, text;
    } cases[] = {
        {"thin",
         " RESERVOIR BED THICKNESS MUST BE GREATER THAN 0 IN RESERVOIR CELLS: COLUMN   2  ROW   1\n"
         " ARRAY RESERVOIR BED THICKNESS READ FROM FILE thin.res\n"},
        {"empty",
         " NO ACTIVE CELLS FOUND FOR RESERVOIR  2.  ABORTING...\n ARRAY RESERVOIR LOCATION READ FROM FILE empty.res\n"},
        // More reservoirs than cells: refused before their tables are made.
        {"many", " ABORTING, NUMBER OF RESERVOIRS (99999) EXCEEDS THE 3 CELLS OF A LAYER\n LINE 1 READ FROM FILE many.res\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nam);
        const RunResult r = run_case("reservoir", c.nam + ".nam");
        EXPECT_EQ(r.status, 99) << r.console;
        const std::string lst = r.text(c.nam + ".lst");
        EXPECT_NE(lst.find(c.text), std::string::npos) << lst;
        EXPECT_EQ(r.console.find("Solving:"), std::string::npos) << "no time step may run";
    }
}

}  // namespace
