// A solver allowed one inner iteration per time step cannot converge: every
// step ends at MXITER with a budget discrepancy of 200 percent. Without
// STOPERROR the first such step stops the run (status 99); with STOPERROR
// 1000 both steps go on and the driver reports how many failed.
#include "model_case.hpp"

namespace {

using namespace modeltest;

TEST(NonConvergence, ADiscrepancyAboveStopErrorStopsTheSimulation) {
    const RunResult r = run_case("nonconvergence", "stop.nam");
    EXPECT_EQ(r.status, 99) << r.console;
    const std::string lst = r.text("stop.lst");
    EXPECT_NE(lst.find(" FAILURE TO MEET SOLVER CONVERGENCE CRITERIA\n"
                       " BUDGET PERCENT DISCREPANCY IS  200.0000\n"
                       " STOPPING SIMULATION\n"),
              std::string::npos)
        << lst;
    EXPECT_EQ(count_of(lst, "FAILURE TO MEET"), 1u);  // the second step never ran
    EXPECT_EQ(r.console.find("Normal termination"), std::string::npos);
}

TEST(NonConvergence, ADiscrepancyWithinStopErrorContinuesAndIsCounted) {
    const RunResult r = run_case("nonconvergence", "continue.nam");
    EXPECT_EQ(r.status, 0) << r.console;
    const std::string lst = r.text("continue.lst");
    EXPECT_EQ(count_of(lst, " FAILURE TO MEET SOLVER CONVERGENCE CRITERIA\n"
                            " BUDGET PERCENT DISCREPANCY IS  200.0000\n"
                            " CONTINUING EXECUTION\n"),
              2u)
        << lst;
    // The listing banner of the basic package marks both steps as failed.
    EXPECT_EQ(count_of(lst, "****FAILED TO MEET SOLVER CONVERGENCE CRITERIA IN TIME STEP"), 2u);
    // Accepted steps count as converged: the run ends normally, and the
    // driver reports the failed steps.
    EXPECT_NE(r.console.find("  Normal termination of simulation\n"), std::string::npos);
    EXPECT_NE(r.console.find(" FAILED TO MEET SOLVER CONVERGENCE CRITERIA            2 TIME(S)\n"),
              std::string::npos)
        << r.console;
}

}  // namespace
