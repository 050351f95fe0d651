// Observation and anisotropy input the run must refuse: an observation cell
// outside the grid, observation times outside the simulation, group counts
// that do not match the declared totals, more multilayer observations than
// declared, and anisotropy factors above 1 or below 0. Each run stops before
// its first time step with its message and a failure status.
#include "model_case.hpp"

namespace {

using namespace modeltest;

struct ObsbadRefused {
    std::string nam;
    int status;
    std::vector<std::string> lines;  // whole lines of the listing
};

TEST(RefusedObservations, StopWithTheirMessageAndAFailureStatus) {
    const std::string above =
        "Anisotropyfactor in GRAVLON for variable anisotropy should be smaller than 1.0 icol,irow,ilay,anifactor: 3 2 1 "
        "1.00000012E+00";
    const std::string below =
        "Anisotropyfactor in GRAVLON for variable anisotropy should be larger than 0. icol,irow,ilay,anifactor: 6 2 1 "
        "-9.99999975E-05";
    const std::vector<ObsbadRefused> cases = {
        {"rowout", 99, {" FOR OBS    2 ROW OR COLUMN NUMBER INVALID -- STOP EXECUTION (OBS2BAS7HRP)",
                        " ERROR: SEARCH ABOVE FOR ERROR MESSAGE(S)", " STOP EXECUTION -- (OBS2BAS7AR)"}},
        {"late", 99, {" TIME SPECIFIED FOR OBSERVATION \"late        \" IS AFTER END OF SIMULATION",
                      " -- STOP EXECUTION (UOBSTI)"}},
        {"refsp", 99, {" REFERENCE STRESS PERIOD (IREFSP) WAS SPECIFIED AS     3, BUT IT MUST BE",
                       " BETWEEN 1 AND NPER (OF THE DISCRETIZATION INPUT FILE)"}},
        {"counts", 99, {" ERROR: THE GROUPS HOLD MORE OBSERVATION TIMES THAN NFLOTIM (1) -- STOP EXECUTION"}},
        {"cellout", 99, {" ROW OR COLUMN NUMBER INVALID -- STOP EXECUTION (OBS2CHD7AR)",
                         " ERROR:  SEE ABOVE FOR ERROR MESSAGE AND \"STOP EXECUTION\" (OBS2CHD7AR)"}},
        {"mobs", 99, {" NUMBER OF MULTILAYER OBSERVATIONS EXCEEDS MOBS -- STOP EXECUTION (OBS2BAS7AR)"}},
        // The first offending cell row by row: 1.0000001 at column 3 before
        // 1.5 in row 3.
        {"anihigh", 1, {above, " ANISOTROPY FACTOR READ FROM FILE anihigh.ani"}},
        {"anilow", 1, {below, " ANISOTROPY FACTOR READ FROM FILE anilow.ani"}},
    };
    for (const ObsbadRefused& c : cases) {
        SCOPED_TRACE(c.nam);
        const RunResult r = run_case("obsbad", c.nam + ".nam");
        EXPECT_EQ(r.status, c.status) << r.console;
        const std::string lst = r.text(c.nam + ".lst");
        for (const std::string& l : c.lines) EXPECT_TRUE(has_line(lst, l)) << "lacks: " << l << "\n" << lst;
        EXPECT_EQ(r.console.find("Solving:"), std::string::npos) << "no time step may run";
    }
    const RunResult r = run_case("obsbad", "anilow.nam");
    EXPECT_NE(r.console.find(below), std::string::npos) << "the factor report goes to the console too";
}

TEST(RefusedObservations, AConstantHeadObservationOfAVariableHeadCellStopsWhenItIsDue) {
    // The observation lies halfway through the first step of period 2; its
    // cells are checked already at the end of period 1, whose step carries
    // no weight, and the message names that period.
    const RunResult r = run_case("obsbad", "notch.nam");
    EXPECT_EQ(r.status, 99) << r.console;
    const std::string lst = r.text("notch.lst");
    for (const char* l : {" *** ERROR: CONSTANT-HEAD FLOW OBSERVATION SPECIFIED FOR CELL (  1,    2,    2),",
                          "            BUT THIS CELL IS NOT CONSTANT-HEAD IN STRESS PERIOD    1",
                          "            -- STOP EXECUTION (OBS2CHD7SE)"}) {
        EXPECT_TRUE(has_line(lst, l)) << "lacks: " << l << "\n" << lst;
    }
    EXPECT_EQ(count_of(r.console, "Solving:"), 2u) << "the run stops after the step that ends period 1";
}

}  // namespace
