// Steady confined flow along one row between two constant heads: the heads
// are linear between the boundaries and every face carries T*dh/L times the
// row width, which the budget must close on. The transmissivity comes from an
// OPEN/CLOSE file, which needs unit 99 to be free after the name file.
#include "model_case.hpp"

namespace {

using namespace modeltest;

constexpr double kConfined1dT = 50.0;        // transmissivity, m2/d
constexpr double kWidth = 100.0;   // row width, m
constexpr double kConfined1dDx = 100.0;      // column width, m
constexpr int kConfined1dNcol = 11;
constexpr double kConfined1dH0 = 10.0;       // west constant head
constexpr double kH1 = 0.0;        // east constant head

TEST(Confined1D, HeadsAreLinearAndFlowsEqualTransmissivityTimesGradient) {
    const RunResult r = run_case("confined1d");
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_NE(r.console.find("Normal termination of simulation"), std::string::npos);

    const auto heads = read_heads(r.dir / "model.hds");
    ASSERT_EQ(heads.size(), 1u);
    const HeadLayer& h = heads[0];
    EXPECT_EQ(h.ncol, kConfined1dNcol);
    EXPECT_NE(h.text.find("HEAD"), std::string::npos);
    const double length = (kConfined1dNcol - 1) * kConfined1dDx;
    for (int j = 1; j <= kConfined1dNcol; ++j) {
        const double x = (j - 1) * kConfined1dDx;
        EXPECT_NEAR(h.at(j), kConfined1dH0 + (kH1 - kConfined1dH0) * x / length, 1e-5) << "column " << j;
    }

    const double q = kConfined1dT * (kConfined1dH0 - kH1) / length * kWidth;
    const auto terms = read_budget_file(r.dir / "model.cbc");
    const BudgetTerm* right = find_term(terms, "FLOW RIGHT FACE", 1, 1);
    ASSERT_NE(right, nullptr);
    for (int j = 1; j < kConfined1dNcol; ++j) EXPECT_NEAR(right->at(j), q, 1e-4 * q) << "face east of column " << j;
    EXPECT_EQ(right->at(kConfined1dNcol), 0.0f);
    const BudgetTerm* chd = find_term(terms, "CONSTANT HEAD", 1, 1);
    ASSERT_NE(chd, nullptr);
    EXPECT_NEAR(chd->at(1), q, 1e-4 * q);
    EXPECT_NEAR(chd->at(kConfined1dNcol), -q, 1e-4 * q);

    const auto tables = read_budget_tables(r.dir / "model.lst");
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_NEAR(tables[0].in.at("CONSTANT HEAD"), q, 1e-4 * q);
    EXPECT_NEAR(tables[0].out.at("CONSTANT HEAD"), q, 1e-4 * q);
    EXPECT_LT(std::fabs(tables[0].discrepancy()), 0.001);
}

}  // namespace
