// How a run that cannot go on ends: for each kind of defect the exit status
// the README lists, the reason on the console exactly once (standard output
// and standard error together), in the listing file where the flow model
// writes its reports, and the line that names the input record reached only
// for stops raised while reading input.
#include "model_case.hpp"

namespace {

using namespace modeltest;

struct ExitCase {
    std::string what;
    std::string folder;   // case folder below tests/models
    std::string args;     // command line
    int status;
    std::string reason;   // a whole console line, present exactly once
    std::string listing;  // listing file that must hold the reason too; empty: none
    std::string stopped;  // the "STOPPED AFTER READING" line, empty when there must be none
};

TEST(ExitStatus, EachDefectEndsWithItsStatusAndItsReasonOnceOnTheConsole) {
    const std::string q = "\"";
    const std::vector<ExitCase> cases = {
        {"package file listed but missing", "exits", "missing.nam", 99,
         " *** ERROR OPENING FILE " + q + "absent.bcf" + q + " ON UNIT    10", "missing.lst",
         " STOPPED AFTER READING RECORD 4 OF FILE missing.nam"},
        {"package type unknown", "exits", "upw.nam", 99, " ILLEGAL FILE TYPE IN NAME FILE: UPW", "upw.lst",
         " STOPPED AFTER READING RECORD 4 OF FILE upw.nam"},
        {"first entry not the listing", "exits", "nolist.nam", 99, " FIRST ENTRY IN NAME FILE MUST BE " + q + "LIST" + q + ".",
         "", " STOPPED AFTER READING RECORD 1 OF FILE nolist.nam"},
        // Output control is read at the end of the step, after the solve:
        // still a read error, so it names the record.
        {"output-control record out of the grammar", "exits", "badoc.nam", 99,
         " ERROR READING OUTPUT CONTROL INPUT DATA:", "badoc.lst", " STOPPED AFTER READING RECORD 3 OF FILE badoc.oc"},
        {"word that is no number", "exits", "badnum.nam", 1,
         " FILE UNIT   12 : ERROR CONVERTING " + q + "thirty" + q + " TO AN INTEGER IN LINE:", "badnum.lst", ""},
        {"package file that ends early", "exits", "short.nam", 2,
         "Error reading file short.bcf, record 5: end of file", "", ""},
        {"name file missing", "exits", "absent.nam", 2, " ERROR, cannot open NAME file absent.nam: No such file or directory",
         "", ""},
        {"run file missing", "exits", "absent.run", 1, "RUN-FILE absent.run does not exists!", "", ""},
        {"components file missing", "exits", "-components absent.cmp", 1,
         " Error: Could not open component description file absent.cmp", "", ""},
        // A step that does not converge is no read error: nothing may send
        // the user to the file read last.
        {"solver that does not converge", "nonconvergence", "stop.nam", 99, " STOPPING SIMULATION", "stop.lst", ""},
    };
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = copy_case(c.folder, "exits");
        const RunResult r = run_in(dir, c.args);
        EXPECT_EQ(r.status, c.status) << r.console;
        EXPECT_EQ(count_lines(r.console, c.reason), 1u) << r.console;
        if (!c.listing.empty()) {
            EXPECT_TRUE(has_line(r.text(c.listing), c.reason)) << r.text(c.listing);
        }
        if (c.stopped.empty()) {
            EXPECT_EQ(r.console.find("STOPPED AFTER READING"), std::string::npos) << r.console;
        } else {
            EXPECT_EQ(count_of(r.console, "STOPPED AFTER READING"), 1u) << r.console;
            EXPECT_TRUE(has_line(r.console, c.stopped)) << r.console;
        }
        EXPECT_EQ(r.console.find("Normal termination"), std::string::npos);
    }
}

}  // namespace
