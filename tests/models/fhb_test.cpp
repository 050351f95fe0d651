// Flow-and-head boundaries on one row of three cells: a specified head in
// column 1 (1, 2 and 3 m at times 0, 10 and 20), specified flows in column 2
// (0, 10, 20 m3/d) and column 3 (0, 10, 0 m3/d). A step receives the mean of
// the piecewise-linear flow over the step and the head at its end:
//   step 0-5:   flows 2.5 and 2.5, head 1.5
//   step 5-15:  flows 10 and ((10-5) 0.5 (5+10) + (15-10) 0.5 (10+5)) / 10 = 7.5,
//               head 2.5
//   step 0-12:  head 1 + 12/10 ... on the line through 10 and 20: 2.2
// The flows leave through the specified-head cell, counted as constant head.
#include "model_case.hpp"

namespace {

using namespace modeltest;

struct Step {
    int kper;
    double head, flow2, flow3;
};

TEST(FlowAndHead, FlowsAreStepMeansAndHeadsTheValueAtTheStepEnd) {
    const struct {
        std::string nam;
        std::vector<Step> steps;
    } cases[] = {
        {"steps", {{1, 1.5, 2.5, 2.5}, {2, 2.5, 10.0, 7.5}}},
        {"twelve", {{1, 2.2, 0.5 * (0.0 + 12.0), (10.0 * 0.5 * 10.0 + 2.0 * 0.5 * (10.0 + 8.0)) / 12.0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nam);
        const RunResult r = run_case("fhb", c.nam + ".nam");
        ASSERT_EQ(r.status, 0) << r.console;
        const auto heads = read_heads(r.dir / (c.nam + ".hds"));
        const auto terms = read_budget_file(r.dir / (c.nam + ".cbc"));
        const auto tables = read_budget_tables(r.dir / (c.nam + ".lst"));
        ASSERT_EQ(heads.size(), c.steps.size());
        ASSERT_EQ(tables.size(), c.steps.size());
        for (std::size_t s = 0; s < c.steps.size(); ++s) {
            const Step& st = c.steps[s];
            SCOPED_TRACE(st.kper);
            EXPECT_NEAR(heads[s].at(1), st.head, 1e-6);
            const BudgetTerm* q = find_term(terms, "SPECIFIED FLOWS", 1, st.kper);
            ASSERT_NE(q, nullptr);
            EXPECT_EQ(q->at(1), 0.0f) << "the head cell takes no specified flow";
            EXPECT_NEAR(q->at(2), st.flow2, 1e-5);
            EXPECT_NEAR(q->at(3), st.flow3, 1e-5);
            const BudgetTable& t = tables[s];
            EXPECT_NEAR(t.in.at("SPECIFIED FLOWS"), st.flow2 + st.flow3, 1e-4);
            EXPECT_NEAR(t.out.at("SPECIFIED FLOWS"), 0.0, 0.0);
            EXPECT_GT(t.out.at("CONSTANT HEAD"), 0.0);
            EXPECT_LT(std::fabs(t.discrepancy()), 0.001);
        }
    }
}

// One flow auxiliary (conc) and one head auxiliary (temp), each read under
// its own control record after its list's cells: the listing names each
// under its own kind of cell, with the values of its own record.
TEST(FlowAndHead, AuxiliaryValuesFollowTheirOwnListsUnderTheirNames) {
    const RunResult r = run_case("fhb", "aux.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string lst = r.text("aux.lst");
    const std::string blocks[] = {
        " CELL INDICIES AND SPECIFIED-FLOW RATES WILL BE READ ON UNIT  15. RATES WILL\n",
        "    1    1    2    0   5.000       5.000    \n",
        " CONC            FOR SPECIFIED-FLOW CELLS WILL BE READ ON UNIT  15.\n",
        " LAYER  ROW  COL IAUX  CONC            \n",
        "    1    1    2    0   7.000       8.000    \n",
        " CELL INDICIES AND SPECIFIED-HEAD VALUES WILL BE READ ON UNIT  15. HEAD VALUES\n",
        "    1    1    1    0   1.000       1.000    \n",
        " TEMP            FOR SPECIFIED-HEAD CELLS WILL BE READ ON UNIT  15.\n",
        " LAYER  ROW  COL IAUX  TEMP            \n",
        "    1    1    1    0   11.00       12.00    \n",
    };
    std::size_t at = 0;
    for (const std::string& b : blocks) {
        const std::size_t next = lst.find(b, at);
        ASSERT_NE(next, std::string::npos) << "after byte " << at << ": " << b << lst;
        at = next + b.size();
    }
}

TEST(FlowAndHead, BadInputStopsNamingTheFile) {
    const struct {
        std::string nam, text;
    } cases[] = {
        {"badtimes", " TIMES FOR SPECIFIED FLOWS MUST INCREASE.  ABORTING.\n TIMES READ FROM FILE badtimes.fhb\n"},
        {"outside",
         " CELL    1 (LAYER    1, ROW    1, COLUMN    9) IS OUTSIDE THE GRID\n CELL RECORD READ FROM FILE outside.fhb\n"},
        {"sixaux",
         " ABORTING. A MAXIMUM OF 5 AUXILIARY VARIABLES CAN BE DEFINED BY FHB.\n FIRST RECORD READ FROM FILE sixaux.fhb\n"},
        // Counts whose value tables no memory holds: refused before allocation.
        {"hugetimes",
         " Error: 2000000000 times of 1000000 specified-flow cells need more memory than this machine has\n"
         " FIRST RECORD READ FROM FILE hugetimes.fhb\n"},
        {"weight",
         " CONC                   1.01\n Aborting. Weights for Auxiliary variables cannot\n be less than 0.0 or greater than "
         "1.0.\n AUXILIARY VARIABLE LINE READ FROM FILE weight.fhb\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nam);
        const RunResult r = run_case("fhb", c.nam + ".nam");
        EXPECT_EQ(r.status, 99) << r.console;
        const std::string lst = r.text(c.nam + ".lst");
        EXPECT_NE(lst.find(c.text), std::string::npos) << lst;
        EXPECT_EQ(r.console.find("Solving:"), std::string::npos) << "no time step may run";
    }
}

}  // namespace
