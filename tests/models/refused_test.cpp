// Models the flow model refuses before the first time step. Without exactly
// one solver the set-up fails: the driver ends the run with its code -12 and
// status 10 (without a solver every step would end unsolved yet "converged"
// at its first iteration; the multigrid slot solves nothing). Observations of
// a boundary package that is off stop the run before it starts.
#include "model_case.hpp"

namespace {

using namespace modeltest;

TEST(Refused, ModelsWithoutExactlyOneSolverEndWithStatusTen) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"nosolver", " ERROR, the name file activates no solver package (one of PCG, SIP, DE4, VUV)\n"},
        {"gmgonly", " ERROR, the name file activates no solver package (one of PCG, SIP, DE4, VUV)\n"},
        {"twosolvers", " ERROR, the name file activates more than one solver package: SIP, PCG\n"},
    };
    for (const auto& [name, message] : cases) {
        const RunResult r = run_case("refused", name + ".nam");
        EXPECT_EQ(r.status, 10) << name << "\n" << r.console;
        EXPECT_NE(r.console.find(message), std::string::npos) << r.console;
        EXPECT_NE(r.console.find(" ERROR, exit code:          -12\n"), std::string::npos) << r.console;
        EXPECT_EQ(r.console.find("Solving:"), std::string::npos) << "no time step may run";
        EXPECT_NE(r.text(name + ".lst").find(message), std::string::npos) << name;
        // The multigrid slot is named as the reason when it is the only one.
        const std::string gmg = " ERROR, the multigrid solver slot GMG solves no equations\n";
        EXPECT_EQ(r.console.find(gmg) != std::string::npos, name == "gmgonly") << r.console;
        EXPECT_EQ(r.text(name + ".lst").find(gmg) != std::string::npos, name == "gmgonly") << name;
    }
}

TEST(Refused, StreamflowObservationsWithoutTheStreamPackageStop) {
    const RunResult r = run_case("refused", "stob.nam");
    EXPECT_EQ(r.status, 99) << r.console;
    const std::string lst = r.text("stob.lst");
    EXPECT_NE(lst.find(" OBS2STR7 -- OBSERVATION PROCESS (STREAMFLOW OBSERVATIONS)\n"), std::string::npos) << lst;
    EXPECT_TRUE(has_line(lst, " STREAMFLOW PACKAGE OF GWF IS NOT OPEN")) << lst;
    EXPECT_EQ(r.console.find("Solving:"), std::string::npos);
}

}  // namespace
