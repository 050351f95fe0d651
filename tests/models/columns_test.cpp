// Uniform recharge N (10 m3/d on each cell of A = 5000 m2) balanced in every
// cell by one boundary package of equal values everywhere, so that no water
// flows between cells and each column balances on its own:
//   river, aquifer draining to it:   h = stage + N A / C  (infiltration factor
//                                     not applied while the head is above the stage)
//   river with a well of Q per cell: h = stage - (Q - N A) / (f C)  (factor f applied)
//   drain:                           h = elevation + N A / C
//   general head:                    h = boundary head + N A / C
//   evapotranspiration, linear part: h = S - X + X N / E
//   drain returning a share p to the next cell (round the row):
//                                    h = elevation + N A / ((1 - p) C)
#include "model_case.hpp"

namespace {

using namespace modeltest;

constexpr double kRecharge = 10.0;  // N A per cell, m3/d
constexpr int kColumnsCells = 3;

struct Column {
    std::string name;
    double head;
    std::map<std::string, double> in, out;  // budget rates of the whole model
};

TEST(ColumnBalance, EachBoundaryBalancesUniformRechargeAsItsClosedFormSays) {
    const double total = kColumnsCells * kRecharge;
    const std::vector<Column> cases = {
        {"river", 5.0 + kRecharge / 20.0, {{"RECHARGE", total}}, {{"RIVER LEAKAGE", total}}},
        {"riverwell",
         5.0 - (40.0 - kRecharge) / (0.5 * 20.0),
         {{"RECHARGE", total}, {"RIVER LEAKAGE", kColumnsCells * (40.0 - kRecharge)}},
         {{"WELLS", kColumnsCells * 40.0}}},
        {"drain", 3.0 + kRecharge / 4.0, {{"RECHARGE", total}}, {{"DRAINS", total}}},
        {"ghb", 2.0 + kRecharge / 5.0, {{"RECHARGE", total}}, {{"HEAD DEP BOUNDS", total}}},
        {"evt", 10.0 - 2.0 + 2.0 * (kRecharge / 5000.0) / 0.005, {{"RECHARGE", total}}, {{"ET", total}}},
        {"drt",
         1.0 + kRecharge / ((1.0 - 0.5) * 2.0),
         {{"RECHARGE", total}, {"DRAINS (DRT)", total}},
         {{"DRAINS (DRT)", 2.0 * total}}},
    };
    for (const Column& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = run_case("columns", c.name + ".nam");
        ASSERT_EQ(r.status, 0) << r.console;
        const auto heads = read_heads(r.dir / (c.name + ".hds"));
        ASSERT_EQ(heads.size(), 1u);
        for (int j = 1; j <= kColumnsCells; ++j) EXPECT_NEAR(heads[0].at(j), c.head, 2e-6) << "column " << j;

        const auto tables = read_budget_tables(r.dir / (c.name + ".lst"));
        ASSERT_EQ(tables.size(), 1u);
        const BudgetTable& t = tables[0];
        for (const auto& [term, rate] : t.in) {
            const auto e = c.in.find(term);
            EXPECT_NEAR(rate, e == c.in.end() ? 0.0 : e->second, 1e-3) << "in: " << term;
        }
        for (const auto& [term, rate] : t.out) {
            const auto e = c.out.find(term);
            EXPECT_NEAR(rate, e == c.out.end() ? 0.0 : e->second, 1e-3) << "out: " << term;
        }
        for (const auto& [term, rate] : c.in) EXPECT_TRUE(t.in.count(term)) << "no budget entry " << term;
        for (const auto& [term, rate] : c.out) EXPECT_TRUE(t.out.count(term)) << "no budget entry " << term;
        EXPECT_LT(std::fabs(t.discrepancy()), 0.001);
    }
}

}  // namespace

namespace {

using namespace modeltest;

TEST(ColumnBalance, AWellFileThatAllowsNoWellsSwitchesThePackageOff) {
    // Nothing of the well package may run after it switched itself off: its
    // period lines are never read and the budget has no well entry.
    const RunResult r = run_case("columns", "nowells.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string lst = r.text("nowells.lst");
    EXPECT_NE(lst.find(" Deactivating the Well Package because MXACTW=0\n"), std::string::npos);
    const auto heads = read_heads(r.dir / "nowells.hds");
    ASSERT_EQ(heads.size(), 1u);
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(heads[0].at(j), 2.0 + 10.0 / 5.0, 2e-6);
    const auto tables = read_budget_tables(r.dir / "nowells.lst");
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].in.count("WELLS"), 0u);
    EXPECT_EQ(tables[0].out.count("WELLS"), 0u);
    EXPECT_NEAR(tables[0].out.at("HEAD DEP BOUNDS"), 30.0, 1e-3);
}

}  // namespace
