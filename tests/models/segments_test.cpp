// Uniform recharge N per area against segmented evapotranspiration (surface
// S = 10 m, extinction depth X = 2 m, maximum rate E = 5 mm/d). Each column
// balances on its own, so its head sits where the rate function equals N:
//   one segment (the straight line):  h = S - X + X N / E
//   inner point (0.5, 0.8):           rate/E = 1 - 0.2 d/(X/2) above X/2,
//                                             0.8 (X - d)/(X/2) below it
// With N = 0.9, 0.8 and 0.4 E in three isolated columns the heads lie a
// quarter, a half and three quarters of X below the surface.
#include "model_case.hpp"

namespace {

using namespace modeltest;

struct EtsCase {
    std::string nam;
    std::vector<double> heads;  // per column
    double et_out;              // m3/d of the whole model
};

TEST(SegmentedEt, HeadsFollowFromTheRateFunctionAndTheBudgetCloses) {
    const std::vector<EtsCase> cases = {
        // One segment: the linear package's answer.
        {"linear", {8.8, 8.8, 8.8}, 30.0},
        {"curve", {9.5, 9.0, 8.5}, 5000.0 * (0.0045 + 0.004 + 0.002)},
    };
    for (const EtsCase& c : cases) {
        SCOPED_TRACE(c.nam);
        const RunResult r = run_case("segments", c.nam + ".nam");
        ASSERT_EQ(r.status, 0) << r.console;
        const auto heads = read_heads(r.dir / (c.nam + ".hds"));
        ASSERT_EQ(heads.size(), 1u);
        for (int j = 1; j <= 3; ++j) EXPECT_NEAR(heads[0].at(j), c.heads[j - 1], 2e-5) << "column " << j;
        const auto tables = read_budget_tables(r.dir / (c.nam + ".lst"));
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_NEAR(tables[0].out.at("ET SEGMENTS"), c.et_out, 1e-3);
        EXPECT_NEAR(tables[0].in.at("ET SEGMENTS"), 0.0, 0.0);
        EXPECT_NEAR(tables[0].in.at("RECHARGE"), c.et_out, 1e-3);
        EXPECT_LT(std::fabs(tables[0].discrepancy()), 0.001);
    }
}

TEST(SegmentedEt, AColumnWithoutRateDataOrLayerHasNoEvapotranspiration) {
    // The no-data value of the array readers must not be taken as a rate, and
    // layer 0 of option 2 means no evapotranspiration: the first column gets
    // nothing and its recharge leaves through the others.
    for (const std::string nam : {"nodata", "layers"}) {
        SCOPED_TRACE(nam);
        const RunResult r = run_case("segments", nam + ".nam");
        ASSERT_EQ(r.status, 0) << r.console;
        const auto terms = read_budget_file(r.dir / (nam + ".cbc"));
        const BudgetTerm* et = find_term(terms, "ET SEGMENTS", 1, 1);
        ASSERT_NE(et, nullptr);
        EXPECT_EQ(et->at(1), 0.0f);
        EXPECT_LT(et->at(2), 0.0f);
        EXPECT_NEAR(et->at(2) + et->at(3), -30.0, 1e-3);
        const auto tables = read_budget_tables(r.dir / (nam + ".lst"));
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_NEAR(tables[0].out.at("ET SEGMENTS"), 30.0, 1e-3);
        EXPECT_LT(std::fabs(tables[0].discrepancy()), 0.001);
    }
}

TEST(SegmentedEt, BadInputStopsNamingTheFile) {
    const struct {
        std::string nam, text;
    } cases[] = {
        {"noseg", " LEAST ONE SEGMENT -- STOP EXECUTION (GWF2ETS7ALP)\n OPTION LINE READ FROM FILE noseg.ets\n"},
        {"badlayer", " INVALID LAYER NUMBER IN IETS FOR COLUMN   2  ROW   1  :   2\n ARRAY IETS READ FROM FILE badlayer.ets\n"},
        {"manyseg",
         " Error: 2000000000 segments in each of 3 columns need more memory than this machine has\n"
         " OPTION LINE READ FROM FILE manyseg.ets\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nam);
        const RunResult r = run_case("segments", c.nam + ".nam");
        EXPECT_EQ(r.status, 99) << r.console;
        const std::string lst = r.text(c.nam + ".lst");
        EXPECT_NE(lst.find(c.text), std::string::npos) << lst;
        EXPECT_EQ(r.console.find("Solving:"), std::string::npos) << "no time step may run";
    }
}

}  // namespace
