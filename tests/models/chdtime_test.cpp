// A specified head that goes from 10 m at the start to 20 m at the end of
// each stress period, opposite a column held at 0 m. Without storage the
// heads are linear between the two at every step, and the west head is the
// interpolation at the end of the step: 15 m at mid-period, 20 m at its end.
// The second period reuses the first period's entry and interpolates anew.
#include "model_case.hpp"

namespace {

using namespace modeltest;

constexpr int kChdtimeNcol = 11;
constexpr double kChdtimeT = 50.0;       // m2/d
constexpr double kChdtimeDx = 100.0;     // m, also the row width

TEST(SpecifiedHeads, HeadsAreInterpolatedWithinEachPeriod) {
    const RunResult r = run_case("chdtime");
    ASSERT_EQ(r.status, 0) << r.console;
    const auto heads = read_heads(r.dir / "model.hds");
    ASSERT_EQ(heads.size(), 5u);
    struct Expect {
        int kper, kstp;
        double west;
    };
    // Period 1: 2 days in 2 steps; period 2: 4 days in 4 steps.
    const Expect expected[] = {{1, 1, 15.0}, {1, 2, 20.0}, {2, 1, 12.5}, {2, 2, 15.0}, {2, 4, 20.0}};
    for (std::size_t n = 0; n < heads.size(); ++n) {
        const HeadLayer& h = heads[n];
        const Expect& e = expected[n];
        ASSERT_EQ(h.kper, e.kper);
        ASSERT_EQ(h.kstp, e.kstp);
        for (int j = 1; j <= kChdtimeNcol; ++j) {
            const double lin = e.west * (kChdtimeNcol - j) / (kChdtimeNcol - 1);
            EXPECT_NEAR(h.at(j), lin, 1e-5) << "period " << e.kper << " step " << e.kstp << " column " << j;
        }
    }

    // Both kinds of specified head count as constant-head cells of the
    // budget, printed at the step asked for and at the end of each period.
    const auto tables = read_budget_tables(r.dir / "model.lst");
    ASSERT_EQ(tables.size(), 3u);
    const double flow_per_metre = kChdtimeT / ((kChdtimeNcol - 1) * kChdtimeDx) * kChdtimeDx;
    const Expect printed[] = {{1, 1, 15.0}, {1, 2, 20.0}, {2, 4, 20.0}};
    for (std::size_t n = 0; n < tables.size(); ++n) {
        const BudgetTable& t = tables[n];
        EXPECT_EQ(t.kper, printed[n].kper);
        EXPECT_EQ(t.kstp, printed[n].kstp);
        EXPECT_NEAR(t.in.at("CONSTANT HEAD"), flow_per_metre * printed[n].west, 1e-3);
        EXPECT_NEAR(t.out.at("CONSTANT HEAD"), flow_per_metre * printed[n].west, 1e-3);
        EXPECT_LT(std::fabs(t.discrepancy()), 0.001);
    }
}

}  // namespace
