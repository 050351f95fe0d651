// Streams over isolated columns, each draining to an outside head of 0
// through a conductance of 1. Streambed conductance 1, bottom 4, top 9, stage
// 10: a reach with enough inflow leaks c (10 - h) = h, so h = 5 and it loses 5.
//   chain: segment 1 takes 30 (columns 1 and 2); segment 2 diverts 5 from it
//   (column 3); segment 3 (columns 4 and 5) takes segments 1 and 2 as its
//   tributaries. Flow out by column: 25, 20 - 5 = 15 after the diversion, 0,
//   10, 5; every reach loses 5, and 30 in = 25 lost + 5 out.
//   short: segment 1 leaves 20 for diversions of 12 and 10 that it cannot
//   both serve: neither receives water (their reaches lose nothing), and
//   none is taken from segment 1, which keeps its 20.
#include <fstream>
#include <sstream>

#include "model_case.hpp"

namespace {

using namespace modeltest;

TEST(Stream, FlowIsRoutedDownTheChainAndConservedReachByReach) {
    const struct {
        std::string nam;
        std::vector<double> heads, leak, flow_out;
    } cases[] = {
        {"chain", {5, 5, 5, 5, 5}, {5, 5, 5, 5, 5}, {25, 15, 0, 10, 5}},
        {"short", {5, 0, 0, 0, 0}, {5, 0, 0, 0, 0}, {20, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nam);
        const RunResult r = run_case("stream", c.nam + ".nam");
        ASSERT_EQ(r.status, 0) << r.console;
        const auto heads = read_heads(r.dir / (c.nam + ".hds"));
        ASSERT_EQ(heads.size(), 1u);
        const auto leak_terms = read_budget_file(r.dir / (c.nam + ".cbc"));
        const auto out_terms = read_budget_file(r.dir / (c.nam + ".out"));
        const BudgetTerm* leak = find_term(leak_terms, "STREAM LEAKAGE", 1, 1);
        const BudgetTerm* flow = find_term(out_terms, "STREAM FLOW OUT", 1, 1);
        ASSERT_NE(leak, nullptr);
        ASSERT_NE(flow, nullptr);
        double total = 0.0;
        for (int j = 1; j <= 5; ++j) {
            const auto k = static_cast<std::size_t>(j - 1);
            EXPECT_NEAR(heads[0].at(j), c.heads[k], 1e-5) << "column " << j;
            EXPECT_NEAR(leak->at(j), c.leak[k], 1e-5) << "column " << j;
            EXPECT_NEAR(flow->at(j), c.flow_out[k], 1e-5) << "column " << j;
            total += c.leak[k];
        }
        const auto tables = read_budget_tables(r.dir / (c.nam + ".lst"));
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_NEAR(tables[0].in.at("STREAM LEAKAGE"), total, 1e-3);
        EXPECT_NEAR(tables[0].out.at("HEAD DEP BOUNDS"), total, 1e-3);
        EXPECT_LT(std::fabs(tables[0].discrepancy()), 0.001);
    }
}

TEST(Stream, AParameterActivatedInTwoPeriodsGivesTheSameConductance) {
    // Conductance 2 times the parameter value 0.5: the reach loses 5 with
    // h = 5 in both periods; a definition multiplied in place would halve
    // the conductance of the second period.
    const RunResult r = run_case("stream", "param.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const auto heads = read_heads(r.dir / "param.hds");
    const auto terms = read_budget_file(r.dir / "param.cbc");
    ASSERT_EQ(heads.size(), 2u);
    for (int kper = 1; kper <= 2; ++kper) {
        SCOPED_TRACE(kper);
        EXPECT_NEAR(heads[static_cast<std::size_t>(kper - 1)].at(1), 5.0, 1e-5);
        const BudgetTerm* leak = find_term(terms, "STREAM LEAKAGE", 1, kper);
        ASSERT_NE(leak, nullptr);
        EXPECT_NEAR(leak->at(1), 5.0, 1e-5);
    }
}

TEST(Stream, ManningStageOfAWideChannel) {
    // n 0.03, width 10, slope 0.001 and depth 1 carry 10 x 0.001^0.5 / 0.03 =
    // 10.5409. The reach takes 11.5409 and loses c (stage - bottom) = 2 while
    // its cell sits below the bed, so the mean of its inflow and outflow is
    // 10.5409 and its stage is the bed top 10 plus 1.
    const RunResult r = run_case("stream", "manning.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const auto terms = read_budget_file(r.dir / "manning.cbc");
    const BudgetTerm* leak = find_term(terms, "STREAM LEAKAGE", 1, 1);
    ASSERT_NE(leak, nullptr);
    EXPECT_NEAR(leak->at(1) + 9.0, 11.0, 2e-5) << "stage from the leakage c (stage - bottom)";
    const auto heads = read_heads(r.dir / "manning.hds");
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_NEAR(heads[0].at(1), 2.0, 2e-5);
    const auto tables = read_budget_tables(r.dir / "manning.lst");
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_LT(std::fabs(tables[0].discrepancy()), 0.001);
}

TEST(Stream, AChannelWithoutWidthStopsNamingTheSegmentAndTheFile) {
    const RunResult r = run_case("stream", "flat.nam");
    EXPECT_EQ(r.status, 99) << r.console;
    const std::string lst = r.text("flat.lst");
    EXPECT_NE(lst.find(" STREAM WIDTH AND SLOPE MUST BE GREATER THAN 0 FOR THE MANNING FORMULA: SEGMENT    1  "
                       "REACH    1\n CHANNEL RECORDS READ FROM FILE flat.str\n"),
              std::string::npos)
        << lst;
    EXPECT_EQ(r.console.find("Solving:"), std::string::npos) << "no time step may run";
}

// Streamflow observations of the chain: every reach loses c (10 - h) = 5
// except the diversion of segment 2, whose 5 in are all it loses (its
// seepage is limited by the streamflow and reported with a "*").
//   s1: reaches (1,2), (3,2), (2,1) with factors 1, 0.5, 2: 5 + 2.5 + 10.
//   s2: a cell count of -2 makes the factors 3 and 7 of (1,1), (3,1) both 1.
// The Manning reach lies above its cell's head of 2: it loses
// c (stage - bottom) = 11 - 9 = 2 and is reported without a "*".
TEST(Stream, FlowObservationsSumTheSeepageOfTheirReaches) {
    const RunResult r = run_case("stream", "chainob.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    std::istringstream sav(r.text("stob.sav"));
    const struct {
        const char* name;
        double sim, obs;
    } want[] = {{"s1", 17.5, 17.0}, {"s2", 10.0, 11.0}};
    for (const auto& w : want) {
        double sim = 0.0, obs = 0.0;
        std::string name;
        ASSERT_TRUE(sav >> sim >> obs >> name) << w.name;
        EXPECT_EQ(name, w.name);
        EXPECT_NEAR(sim, w.sim, 1e-5) << w.name;
        EXPECT_DOUBLE_EQ(obs, w.obs) << w.name;
    }
    const std::string lst = r.text("chainob.lst");
    for (const char* l : {
             "   GROUP NUMBER:      2   BOUNDARY TYPE: STR   NUMBER OF CELLS IN GROUP:     -2",
             "          3.    1.     1.00",
             "For the cells listed below, one of two conditions exist, as indicated by the",
             " STREAMFLOW OBSERVATIONS",
             " SUM OF SQUARED DIFFERENCE:    1.25000E+00",
         }) {
        EXPECT_TRUE(has_line(lst, l)) << "lacks: " << l << "\n" << lst;
    }
    EXPECT_NE(lst.find("\n OBS#      1, ID s1          , TIME STEP     1\n   SEGMENT REACH\n *    2      1\n"
                       "      1 OF THE      3 CELLS USED TO SIMULATE THE GAIN OR LOSS ARE\n"),
              std::string::npos)
        << lst;
    EXPECT_EQ(lst.find(", ID s2 "), std::string::npos) << "no reach of s2 is affected";

    const RunResult m = run_case("stream", "manningob.nam");
    ASSERT_EQ(m.status, 0) << m.console;
    const std::string mlst = m.text("manningob.lst");
    EXPECT_NE(mlst.find("\n OBS#      1, ID m1          , TIME STEP     1\n   SEGMENT REACH\n      1      1\n"),
              std::string::npos)
        << mlst;
    const std::size_t row = mlst.find("\n m1  ");
    ASSERT_NE(row, std::string::npos) << mlst;
    std::istringstream cols(mlst.substr(row + 4));
    double obs = 0.0, sim = 0.0;
    ASSERT_TRUE(cols >> obs >> sim);
    EXPECT_NEAR(sim, 2.0, 2e-5);
}

TEST(Stream, AnObservedReachTheStreamsDoNotHaveStopsTheRun) {
    const RunResult r = run_case("stream", "lostob.nam");
    EXPECT_EQ(r.status, 99) << r.console;
    const std::string lst = r.text("lostob.lst");
    for (const char* l : {" CELL      2 OF STREAM OBSERVATION CELL GROUP    1",
                          " NOT FOUND IN CELLS LISTED FOR STREAM PACKAGE", " STREAM SEGMENT AND REACH:       4       1",
                          "  -- STOP EXECUTION (OBS2STR7SE)"}) {
        EXPECT_TRUE(has_line(lst, l)) << "lacks: " << l << "\n" << lst;
    }
}

// The same chain written in free format, as the other list packages may
// be: the first record no longer reads by its columns, and the stop says
// that stream records are fixed-column besides naming the file and record.
TEST(Stream, AFreeFormatStreamFileStopsSayingItsRecordsAreFixedColumn) {
    const fs::path dir = copy_case("stream", "stream");
    std::string str = vesk_test::read_file(dir / "chain.str");
    const std::string fixed = "         5         3         2         1         0       0.0        50        51";
    ASSERT_NE(str.find(fixed), std::string::npos);
    str.replace(str.find(fixed), fixed.size(), "5 3 2 1 0 0.0 50 51");
    std::ofstream(dir / "chain.str") << str;
    const RunResult r = run_in(dir, "chain.nam");
    EXPECT_EQ(r.status, 2) << r.console;
    EXPECT_NE(r.console.find("chain.str"), std::string::npos) << r.console;
    EXPECT_NE(r.console.find("STR records are fixed-column"), std::string::npos) << r.console;
}

}  // namespace
