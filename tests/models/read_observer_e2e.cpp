// The driver's read observer, through which the fuzz targets end a run as
// soon as the file they damage has been read: it is called once the
// simulation is set up (0) and after each flow step has read its input,
// before that step is solved, and a stop thrown from it ends the run as any
// stop does. Called after the solve, the targets would spend their runs in
// the solver; called before the read, they would never reach the reader.

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "driver.hpp"
#include "gv2005_packages.hpp"
#include "driver_in_process.hpp"
#include "model_case.hpp"
#include "osd.hpp"
#include "vesk_main_guard.hpp"
#include "vesk_stop.hpp"

namespace {

using namespace modeltest;

// The one-dimensional confined case in three steady steps, each with its
// budget in the listing.
fs::path three_step_case() {
    const fs::path dir = modeltest::copy_case("confined1d", "read_observer");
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
    driver::set_read_observer([&calls, stop_at](int step) {
        calls.push_back(step);
        if (step == stop_at) throw vesk::VeskStop(0, "");
    });
    const int status = modeltest::run_driver_in(dir, {"veskflux", "model.nam"});
    driver::set_read_observer({});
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

// The allocate observer, through which the fuzz targets of the package
// files keep the tables as they were before a package defined its
// parameters: it is called before the allocate-and-read entry of every
// active row, in table order (the rows that always run included), and a
// stop thrown from it ends the run before that row reads anything.
std::vector<std::string> allocate_calls;
std::string allocate_stop_at;

void record_allocate(const gv2005_comp::PackageRow& row, const gv2005_comp::PhaseCall&) {
    allocate_calls.emplace_back(row.key);
    if (allocate_stop_at == row.key) throw vesk::VeskStop(0, "");
}

TEST(ReadObserver, AllocateObserverSeesEveryActiveRowBeforeItReads) {
    struct Case {
        std::string stop_at;
        std::vector<std::string> calls;
        bool pcg_read;
    };
    const std::vector<Case> cases = {
        {"", {"BCF6", "HOB", "PCG", "LAK"}, true},
        {"PCG", {"BCF6", "HOB", "PCG"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("stop at " + c.stop_at);
        const fs::path dir = three_step_case();
        allocate_calls.clear();
        allocate_stop_at = c.stop_at;
        gv2005_comp::set_allocate_observer(record_allocate);
        std::vector<int> steps;
        const int status = run_observed(dir, 0, steps);
        gv2005_comp::set_allocate_observer(nullptr);
        EXPECT_EQ(status, 0) << read_file(dir / "console.txt");
        EXPECT_EQ(allocate_calls, c.calls);
        const std::string listing = read_file(dir / "model.lst");
        EXPECT_EQ(count_of(listing, " BCF -- BLOCK-CENTERED FLOW PACKAGE"), 1u);
        EXPECT_EQ(count_of(listing, " PCG -- CONJUGATE-GRADIENT SOLUTION PACKAGE"), c.pcg_read ? 1u : 0u);
    }
}

}  // namespace
