// A run ended by a kill keeps every step it completed: the heads its first
// period saved are in the head file, whole records the head-file reader of
// the README takes, although the file buffer would hold them for many more
// steps. The model's second period waits for a raster no one writes; the
// kill comes while it waits.
#include <csignal>

#include "model_case.hpp"

namespace {

using namespace modeltest;

// The strip's heads: fixed at 0 m in its end columns 1 and 11, recharge of
// 1 mm/d on cells of 100 m and a transmissivity of 50 m2/d. The difference
// equations hold a parabola exactly: h = N x (L - x) / (2 T), x the
// distance from the first column's centre, L = 1000 m.
double killed_strip_head(int col) {
    const double x = 100.0 * (col - 1);
    return 0.001 * x * (1000.0 - x) / (2.0 * 50.0);
}

TEST(KilledRun, KeepsTheHeadsOfTheStepsItCompleted) {
    const fs::path dir = copy_case("killed", "killed");
    vesk_test::RunningProgram run(dir, {VESK_EXE, "model.nam"});
    ASSERT_TRUE(run.wait_for("Veskflux keeps trying to find", 60.0)) << run.console();
    const int raw = run.end_with(SIGKILL);
    EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == SIGKILL) << run.console();

    const std::vector<HeadLayer> heads = read_heads(dir / "model.hds");
    ASSERT_EQ(heads.size(), 1u) << "the first period's one layer, and nothing of the second";
    const HeadLayer& h = heads[0];
    EXPECT_EQ(h.kper, 1);
    EXPECT_EQ(h.kstp, 1);
    EXPECT_EQ(h.ilay, 1);
    ASSERT_EQ(h.ncol, 11);
    ASSERT_EQ(h.nrow, 1);
    for (int j = 1; j <= 11; ++j) EXPECT_NEAR(h.at(j), killed_strip_head(j), 1e-5) << "column " << j;
}

}  // namespace
