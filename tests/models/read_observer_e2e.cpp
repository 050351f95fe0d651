// The driver's read observer, through which the fuzz targets end a run as
// soon as the file they damage has been read: it is called once the
// simulation is set up (0) and after each flow step has read its input,
// before that step is solved, and a stop thrown from it ends the run as any
// stop does. Called after the solve, the targets would spend their runs in
// the solver; called before the read, they would never reach the reader.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "driver.hpp"
#include "model_case.hpp"
#include "osd.hpp"
#include "vesk_main_guard.hpp"
#include "vesk_stop.hpp"

namespace {

using namespace modeltest;

// The one-dimensional confined case in three steady steps, each with its
// budget in the listing.
fs::path three_step_case() {
    const fs::path dir = scratch("read_observer");
    for (const auto& e : fs::directory_iterator(cases_dir() / "confined1d"))
        fs::copy(e.path(), dir / e.path().filename());
    std::ofstream(dir / "model.dis") << "# 1 layer, 1 row, 11 columns, one steady period of three steps\n"
                                        "1 1 11 1 4 2\n0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 10.0\n"
                                        "CONSTANT 0.0\n3.0 3 1.0 SS\n";
    std::ofstream(dir / "model.oc") << "HEAD SAVE UNIT 30\n"
                                       "PERIOD 1 STEP 1\n  PRINT BUDGET\n"
                                       "PERIOD 1 STEP 2\n  PRINT BUDGET\n"
                                       "PERIOD 1 STEP 3\n  PRINT BUDGET\n";
    return dir;
}

// Runs the name file through the driver in this process (console output to
// console.txt) with an observer that records every call and stops the run
// at step stop_at (never when negative).
int run_observed(const fs::path& dir, int stop_at, std::vector<int>& calls) {
    const fs::path here = fs::current_path();
    fs::current_path(dir);
    std::fflush(stdout);
    const int saved_out = ::dup(1);
    const int console = ::open("console.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(console, 1);
    ::close(console);
    OSD_SET_ARGS(std::vector<std::string>{"veskflux", "model.nam"});
    driver::set_read_observer([&calls, stop_at](int step) {
        calls.push_back(step);
        if (step == stop_at) throw vesk::VeskStop(0, "");
    });
    const int status = vesk_run_guarded([] { return DRIVER(); });
    driver::set_read_observer({});
    std::fflush(stdout);
    ::dup2(saved_out, 1);
    ::close(saved_out);
    fs::current_path(here);
    return status;
}

TEST(ReadObserver, CalledAfterTheSetUpAndEachStepsReadBeforeItsSolve) {
    struct Case {
        int stop_at;
        std::vector<int> calls;
        std::size_t budgets;  // steps solved before the run ended
    };
    const std::vector<Case> cases = {
        {-1, {0, 1, 2, 3}, 3},
        {0, {0}, 0},
        {1, {0, 1}, 0},
        {3, {0, 1, 2, 3}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("stop at " + std::to_string(c.stop_at));
        const fs::path dir = three_step_case();
        std::vector<int> calls;
        const int status = run_observed(dir, c.stop_at, calls);
        EXPECT_EQ(status, 0) << read_file(dir / "console.txt");
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(count_of(read_file(dir / "model.lst"), "VOLUMETRIC BUDGET FOR ENTIRE MODEL"), c.budgets);
    }
}

// A model refused while it is set up never reaches the observer: the
// targets see the reader's own refusal, not an early end of theirs.
TEST(ReadObserver, NotCalledWhenTheInputIsRefused) {
    const fs::path dir = three_step_case();
    std::ofstream(dir / "model.bcf") << "31 -1.0E30 0 1.0 1 0\n";  // cut short after its first record
    std::vector<int> calls;
    const int status = run_observed(dir, -1, calls);
    EXPECT_NE(status, 0) << read_file(dir / "console.txt");
    EXPECT_TRUE(calls.empty());
}

}  // namespace
