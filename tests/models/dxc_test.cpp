// The data-exchange package in a flow-only run: two coupled cells and two
// surface-water cells that receive nothing, so the river on column 3 keeps
// its stage of 3 m. Between constant heads of 4 m and 0 m with conductance
// 50 m2/d between cells and 10 m2/d under the river, column 3 takes
// h3 = 130/60 m, so the river gives 10 (3 - h3). The package books its
// entry "DXC FLUXES" with nothing in or out and saves its cell array.
//
// The second name file has a transient period whose date label is no date:
// the end of the period asks for the date and stops.
#include "model_case.hpp"

namespace {

using namespace modeltest;

TEST(DataExchange, AFlowOnlyRunKeepsStagesAndBooksAnEmptyEntry) {
    const RunResult r = run_case("dxc");
    ASSERT_EQ(r.status, 0) << r.console;
    // One list-directed line: the count in its field of 12, then the text.
    EXPECT_NE(r.console.find("\n            2elements found for this model\n"), std::string::npos) << r.console;
    EXPECT_NE(r.console.find("Warning, no rivers defined to skip."), std::string::npos);

    const double h3 = 130.0 / 60.0;
    const auto heads = read_heads(r.dir / "model.hds");
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_NEAR(heads[0].at(3), h3, 1e-5);
    EXPECT_NEAR(heads[0].at(2), (4.0 + h3) / 2.0, 1e-5);
    EXPECT_NEAR(heads[0].at(4), h3 / 2.0, 1e-5);

    const auto tables = read_budget_tables(r.dir / "model.lst");
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_NEAR(tables[0].in.at("RIVER LEAKAGE"), 10.0 * (3.0 - h3), 1e-3);
    EXPECT_EQ(tables[0].in.at("DXC FLUXES"), 0.0);
    EXPECT_EQ(tables[0].out.at("DXC FLUXES"), 0.0);
    EXPECT_LT(std::fabs(tables[0].discrepancy()), 0.001);

    EXPECT_EQ(count_of(r.text("model.cbc"), "      DXC FLUXES"), 1u);
    EXPECT_NE(r.text("model.lst").find(" DXC -- Data eXChange PACKAGE, VERSION 1, 29 june 2011 INPUT READ FROM UNIT  15"),
              std::string::npos);
}

TEST(DataExchange, APeriodWhoseDateLabelIsNoDateStopsAtItsEnd) {
    const RunResult r = run_case("dxc", "baddate.nam");
    EXPECT_NE(r.status, 0) << r.console;
    EXPECT_NE(r.console.find("Error cannot read date 2000AB01"), std::string::npos) << r.console;
    EXPECT_EQ(r.console.find("Normal termination"), std::string::npos);
}

}  // namespace
