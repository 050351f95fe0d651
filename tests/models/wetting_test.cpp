// Wetting and drying: column 3 of a row held at 10 m at both ends has its
// base at 6 m while the water table starts at 5 m, so it dries in the first
// outer iteration (its head becomes HDRY, -888). Once its neighbours have
// risen to 10 m, a side neighbour is 4 m above its base, more than the 1 m
// threshold: with a positive WETDRY it wets in iteration 2 and the row ends
// level at 10 m; with a negative WETDRY only a cell below may wet it, there is
// none, and it stays dry.
#include "model_case.hpp"

namespace {

using namespace modeltest;

TEST(Wetting, ACellThatDriesRewetsFromASideNeighbour) {
    const RunResult r = run_case("wetting", "side.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string lst = r.text("side.lst");
    EXPECT_NE(lst.find(" CELL CONVERSIONS FOR ITER.=  1  LAYER=  1  STEP=  1  PERIOD=  1   (ROW,COL)\n"
                       "    DRY(  1,  3)   \n"),
              std::string::npos);
    EXPECT_NE(lst.find(" CELL CONVERSIONS FOR ITER.=  2  LAYER=  1  STEP=  1  PERIOD=  1   (ROW,COL)\n"
                       "    WET(  1,  3)   \n"),
              std::string::npos);
    EXPECT_EQ(count_of(lst, "CELL CONVERSIONS"), 2u);

    const auto heads = read_heads(r.dir / "side.hds");
    ASSERT_EQ(heads.size(), 1u);
    for (int j = 1; j <= 5; ++j) EXPECT_NEAR(heads[0].at(j), 10.0, 1e-5) << "column " << j;
    const auto tables = read_budget_tables(r.dir / "side.lst");
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_NEAR(tables[0].total_in, 0.0, 1e-3);
}

TEST(Wetting, ACellThatMayWetOnlyFromBelowStaysDry) {
    const RunResult r = run_case("wetting", "below.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string lst = r.text("below.lst");
    EXPECT_NE(lst.find("    DRY(  1,  3)   \n"), std::string::npos);
    EXPECT_EQ(lst.find("WET("), std::string::npos);

    const auto heads = read_heads(r.dir / "below.hds");
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_EQ(heads[0].at(3), -888.0f);
    for (int j : {1, 2, 4, 5}) EXPECT_NEAR(heads[0].at(j), 10.0, 1e-5) << "column " << j;
}

}  // namespace
