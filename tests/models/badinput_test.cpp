// Package input the run must refuse: a cell outside the grid (in a list of
// the common reader and of the drain-return reader, recipient cells
// included), more entries than the file's declared maximum (from the period
// line, and from a list block's own count), a parameter that was never
// defined, a file that ends before the parameters it announces, and a
// declared maximum larger than the machine's memory. Each
// stops the run before the first time step with its message and the name of
// the file; no entry beyond a list's room is stored or echoed.
#include "model_case.hpp"

namespace {

using namespace modeltest;

struct BadInput {
    std::string nam, file;
    std::vector<std::string> lines;  // whole lines of the listing
};

TEST(BadInput, StopsWithTheMessageAndTheFileName) {
    const std::vector<BadInput> cases = {
        {"row", "row.riv", {"  Row number in list is outside of the grid           2",
                            " ENTRY 2 OF THE LIST READ FROM FILE row.riv"}},
        {"layer", "layer.drn", {"  Layer number in list is outside of the grid           2",
                                " ENTRY 1 OF THE LIST READ FROM FILE layer.drn"}},
        {"column", "column.drt", {" ERROR: Column number is outside of the grid",
                                  " ENTRY 1 OF THE LIST READ FROM FILE column.drt"}},
        {"count", "count.wel", {" THE NUMBER OF ACTIVE WELLS (     3) IS GREATER THAN MXACTW(     2)",
                                " STRESS PERIOD LINE READ FROM FILE count.wel"}},
        {"huge", "huge.wel", {" Error: 2147483647 list entries of 5 values need more memory than this machine has",
                              " LIST SIZE READ FROM FILE huge.wel"}},
        {"scd", "scd.ghb", {" THE LIST READ FROM FILE scd.ghb HAS MORE ENTRIES (3) THAN THE LIST CAN HOLD (2)"}},
        {"undefined", "undefined.ghb", {"  The GHB file specifies an undefined parameter: GX",
                                        " PARAMETER LINE READ FROM FILE undefined.ghb"}},
    };
    for (const BadInput& c : cases) {
        SCOPED_TRACE(c.nam);
        const RunResult r = run_case("badinput", c.nam + ".nam");
        EXPECT_EQ(r.status, 99) << r.console;
        const std::string lst = r.text(c.nam + ".lst");
        for (const std::string& l : c.lines) EXPECT_TRUE(has_line(lst, l)) << "lacks: " << l << "\n" << lst;
        EXPECT_EQ(r.console.find("Solving:"), std::string::npos) << "no time step may run";
    }
}

TEST(BadInput, NothingIsStoredBeyondTheRoomOfTheList) {
    // The block's own count asks for three boundaries where the file allows
    // two: the first two are read and echoed, the third never is.
    const RunResult r = run_case("badinput", "scd.nam");
    EXPECT_EQ(r.status, 99) << r.console;
    const std::string lst = r.text("scd.lst");
    EXPECT_NE(lst.find(" FILE IDENTIFIED AS SCD"), std::string::npos);
    EXPECT_NE(lst.find("           11.00"), std::string::npos) << lst;
    EXPECT_NE(lst.find("           22.00"), std::string::npos);
    EXPECT_EQ(lst.find("33.00"), std::string::npos) << "the third entry was stored";
}

TEST(BadInput, AFileThatEndsBeforeItsParametersIsAReadError) {
    const RunResult r = run_case("badinput", "short.nam");
    EXPECT_EQ(r.status, 2) << r.console;
    EXPECT_NE(r.console.find("Error reading file short.ghb, record 8: end of file"), std::string::npos) << r.console;
}

}  // namespace
