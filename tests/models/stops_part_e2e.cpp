// The bad-input cases run serially and partitioned: on 1, 2 and 4
// processes a stop ends with the same status and the same reason, the
// reason reaches the console once however many processes meet it, the
// console's last lines name the file (and record) to mend, and each
// process's listing keeps its own copy. A partitioned case gets a VUV file
// of its grid in the place of the PCG file; the serial run takes the same
// name file, so that the process count is all that differs. The wait for a
// file another program writes is announced once as well.
//
// CTest starts this program once (see tests/CMakeLists.txt); it runs
// veskflux under mpiexec itself.
#include <chrono>
#include <csignal>
#include <cstdint>
#include <limits>
#include <optional>
#include <regex>

#include "model_case.hpp"

namespace {

using namespace modeltest;

// A VUV file for a grid of NCOL x NROW cells of DELR x DELC, split into
// strips of columns (rows where the columns are fewer than the processes).
struct Grid {
    int ncol = 0, nrow = 0;
    double delr = 0, delc = 0;
    const char* solver = "MXITER 50\nINNERIT 100\nISOLVER 1\nNPC 2\n";
};

std::string vuv_text(const Grid& g, int np) {
    std::ostringstream v;
    v << "# the parallel solver for the grid of the case\n"
      << "PARTOPT 2\nPARTDATA\n"
      << (g.ncol >= np ? np : 1) << ' ' << (g.ncol >= np ? 1 : np) << '\n'
      << "NOVLAPIMPSOL 1\nSTENIMPSOL 1\n"
      << "GNCOL " << g.ncol << "\nGNROW " << g.nrow << "\nGDELR\n" << g.delr << "\nGDELC\n" << g.delc << '\n'
      << g.solver << "HCLOSEPKS 1.0E-6\nRCLOSEPKS 1.0E-6\nEND\n";
    return v.str();
}

// A change of one input file of the copy: FROM replaced by TO (FROM must be
// there), or, with KEEP above 0, the file cut after its first KEEP lines,
// or the file deleted; or the named folders made, so that a file of
// that name cannot be opened.
// or a file written with the bytes of TO (WRITE).
struct Edit {
    std::string file, from, to;
    int keep = 0;
    bool remove = false;
    std::vector<std::string> folders;
    bool write = false;
};
Edit replaced(std::string file, std::string from, std::string to) {
    return {std::move(file), std::move(from), std::move(to), 0, false, {}};
}
Edit cut_after(std::string file, int keep) { return {std::move(file), "", "", keep, false, {}}; }
Edit deleted(std::string file) { return {std::move(file), "", "", 0, true, {}}; }
Edit folders_in_the_way(std::vector<std::string> names) { return {"", "", "", 0, false, std::move(names)}; }
Edit written(std::string file, std::string bytes) { return {std::move(file), "", std::move(bytes), 0, false, {}, true}; }

struct StopCase {
    const char* what;
    const char* folder;  // below tests/models, or below the examples
    bool example;
    std::string args;    // name file, run file or components file
    std::vector<Edit> edits;
    std::optional<Grid> grid;  // the case's PCG line becomes a VUV file of this grid
    std::vector<int> nps;
    int status;
    std::string reason;   // a console line, exactly once (its start, with PREFIX)
    bool prefix = false;
    std::string names;    // what the last console lines hold: the file (and record)
    bool last = false;    // the reason is the last line of the program's
    std::string listing;  // a line of the listing of each process that meets the stop, "" for none
    std::string lst;      // the listing's name
    // Whether every process meets the stop (a file all of them read), or
    // only those whose box holds the cell at fault; the others end with
    // them, and at least one listing holds the line. When every process
    // meets it, every listing holds it on an idle machine; on a busy one a
    // process that the others' stop ends before it comes there itself (or
    // before it opened its listing) has no copy, so a run with a listing
    // short of it must have been ended by another process's stop: its
    // console reason is the same, once.
    bool every = true;
};

fs::path examples_dir() { return cases_dir().parent_path().parent_path() / "examples"; }

// What the launcher says when it aborts a run: no line of the program's.
bool launcher_line(const std::string& l) {
    static const std::regex kLauncher(
        R"(^(Abort\(\d+\) on node |=+$|\s*(BAD TERMINATION|PID \d+ RUNNING AT|EXIT CODE:|CLEANING UP REMAINING|)"
        R"(YOUR APPLICATION TERMINATED|This typically refers|Please see the FAQ)))");
    return std::regex_search(l, kLauncher);
}

// What each process says of its own box as it reads (the sides of the
// window it holds fixed): written when that process comes to it, so on a
// run stopped by another process it may follow the stop's reason.
bool own_box_line(const std::string& l) { return l.rfind(" Setting ibound=-1 for ", 0) == 0; }

std::vector<std::string> program_lines(const std::string& console) {
    std::vector<std::string> out;
    std::istringstream in(console);
    for (std::string l; std::getline(in, l);) {
        if (l.find_first_not_of(" \t\r") == std::string::npos || launcher_line(l) || own_box_line(l)) continue;
        out.push_back(l);
    }
    return out;
}

fs::path prepare(const StopCase& c, int np) {
    const fs::path src = c.example ? examples_dir() / c.folder : cases_dir() / c.folder;
    const fs::path dir = scratch(std::string("stops_") + c.what + "_np" + std::to_string(np));
    fs::copy(src, dir, fs::copy_options::recursive);
    for (const Edit& e : c.edits) {
        for (const std::string& f : e.folders) fs::create_directories(dir / f);
        if (e.file.empty()) continue;
        if (e.write) {
            vesk_test::write_file(dir / e.file, e.to);
            continue;
        }
        if (e.remove) {
            fs::remove(dir / e.file);
            continue;
        }
        if (e.keep > 0) {
            const std::vector<std::string> lines = vesk_test::read_lines(dir / e.file);
            std::string t;
            for (std::size_t i = 0; i < lines.size() && i < static_cast<std::size_t>(e.keep); ++i) t += lines[i] + "\n";
            vesk_test::write_file(dir / e.file, t);
            continue;
        }
        edit_file(dir, e.file, e.from, e.to);
    }
    if (c.grid) {
        const std::regex pcg(R"((^|\n)PCG([ \t]+)([0-9]+)[^\n]*)");
        const std::string nam = read_file(dir / c.args);
        EXPECT_TRUE(std::regex_search(nam, pcg)) << c.args << " names no PCG file";
        vesk_test::write_file(dir / c.args, std::regex_replace(nam, pcg, "$1VUV$2$3  part.vuv"));
        vesk_test::write_file(dir / "part.vuv", vuv_text(*c.grid, np));
    }
    return dir;
}

RunResult run_on(const fs::path& dir, const std::string& args, int np) {
    if (np == 1) return run_in(dir, args);
    vesk_test::ProgramRun p = vesk_test::run_program(
        dir, VESK_MPIEXEC, "-n " + std::to_string(np) + " '" + std::string(VESK_EXE) + "' " + args);
    RunResult r;
    r.status = p.status;
    r.console = std::move(p.console);
    r.dir = dir;
    return r;
}

std::string listing_of(const std::string& lst, int np, int rank) {
    if (np == 1) return lst;
    char sfx[16];
    std::snprintf(sfx, sizeof sfx, ".p%03d", rank);
    return lst + sfx;
}

void check(const StopCase& c) {
    for (const int np : c.nps) {
        SCOPED_TRACE(std::string(c.what) + " on " + std::to_string(np) + " process(es)");
        const fs::path dir = prepare(c, np);
        const auto t0 = std::chrono::steady_clock::now();
        const RunResult r = run_on(dir, c.args, np);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        EXPECT_EQ(r.status, c.status) << r.console;
        const std::vector<std::string> lines = program_lines(r.console);
        std::size_t n = 0;
        for (const std::string& l : lines) n += c.prefix ? l.rfind(c.reason, 0) == 0 : l == c.reason;
        EXPECT_EQ(n, 1u) << "the reason \"" << c.reason << "\" on the console\n" << r.console;
        std::string tail;
        for (std::size_t i = lines.size() > 3 ? lines.size() - 3 : 0; i < lines.size(); ++i) tail += lines[i] + "\n";
        EXPECT_NE(tail.find(c.names), std::string::npos) << "the last lines do not name \"" << c.names << "\":\n"
                                                         << tail;
        if (c.last && !lines.empty()) {
            EXPECT_EQ(c.prefix ? lines.back().substr(0, c.reason.size()) : lines.back(), c.reason) << r.console;
        }
        EXPECT_EQ(r.console.find("Normal termination"), std::string::npos) << r.console;
        int holding = 0;
        for (int p = 0; p < np && !c.listing.empty(); ++p) {
            const bool has = has_line(read_file(dir / listing_of(c.lst, np, p)), c.listing);
            holding += has ? 1 : 0;
        }
        if (!c.listing.empty()) {
            EXPECT_GE(holding, 1) << "no listing holds \"" << c.listing << "\"";
            // Kept with the test's results: how often a busy machine ends a
            // process before it meets a stop that every process meets.
            if (c.every && holding < np) {
                ::testing::Test::RecordProperty(std::string(c.what) + "_np" + std::to_string(np) + "_listings_with_the_stop", holding);
            }
        }
        // A stop ends every process at once: the launcher's start and the
        // abort's grace take well under this.
        EXPECT_LT(seconds, 20.0);
    }
}

const Grid kStrip5{5, 1, 100.0, 100.0};
const Grid kStrip11{11, 1, 100.0, 100.0};
const std::vector<int> kAll{1, 2, 4};

// The bad-input table: input the readers refuse, each on every process.
TEST(StopsOnAnyProcessCount, BadInput) {
    const std::vector<StopCase> cases = {
        {"row", "badinput", false, "row.nam", {}, kStrip5, kAll, 99,
         "  Row number in list is outside of the grid           2", false,
         " ENTRY 2 OF THE LIST READ FROM FILE row.riv", false, " ENTRY 2 OF THE LIST READ FROM FILE row.riv", "row.lst", false},
        {"layer", "badinput", false, "layer.nam", {}, kStrip5, kAll, 99,
         "  Layer number in list is outside of the grid           2", false,
         " ENTRY 1 OF THE LIST READ FROM FILE layer.drn", false, " ENTRY 1 OF THE LIST READ FROM FILE layer.drn",
         "layer.lst", false},
        {"column", "badinput", false, "column.nam", {}, kStrip5, kAll, 99, " ERROR: Column number is outside of the grid",
         false, " ENTRY 1 OF THE LIST READ FROM FILE column.drt", false,
         " ENTRY 1 OF THE LIST READ FROM FILE column.drt", "column.lst", false},
        {"count", "badinput", false, "count.nam", {}, kStrip5, kAll, 99,
         " THE NUMBER OF ACTIVE WELLS (     3) IS GREATER THAN MXACTW(     2)", false,
         " STRESS PERIOD LINE READ FROM FILE count.wel", false, " STRESS PERIOD LINE READ FROM FILE count.wel",
         "count.lst", false},
        {"huge", "badinput", false, "huge.nam", {}, kStrip5, kAll, 99,
         " Error: 2147483647 list entries of 5 values need more memory than this machine has", false,
         " LIST SIZE READ FROM FILE huge.wel", false, " LIST SIZE READ FROM FILE huge.wel", "huge.lst"},
        {"scd", "badinput", false, "scd.nam", {}, kStrip5, kAll, 99,
         " THE LIST READ FROM FILE scd.ghb HAS MORE ENTRIES (3) THAN THE LIST CAN HOLD (2)", false, "scd.ghb", false,
         " THE LIST READ FROM FILE scd.ghb HAS MORE ENTRIES (3) THAN THE LIST CAN HOLD (2)", "scd.lst", false},
        {"undefined", "badinput", false, "undefined.nam", {}, kStrip5, kAll, 99,
         "  The GHB file specifies an undefined parameter: GX", false, " PARAMETER LINE READ FROM FILE undefined.ghb",
         false, " PARAMETER LINE READ FROM FILE undefined.ghb", "undefined.lst"},
        {"short", "badinput", false, "short.nam", {}, kStrip5, kAll, 2,
         "Error reading file short.ghb, record 8: end of file", false, "short.ghb, record 8", true,
         "Error reading file short.ghb, record 8: end of file", "short.lst"},
        // An observed drain cell that the drain list does not hold: met by
        // the process whose box holds the cell, named with both files.
        {"drain_observation_cell", "partition/observe", false, "model.nam",
         {replaced("model.drob", "\n1 3 7 1.0\n", "\n1 4 7 1.0\n")}, std::nullopt, kAll, 99,
         " OBSERVATION d1 OF FILE model.drob: CELL (1,4,7) IS NOT IN THE DRAIN LIST OF FILE model.drn", false,
         "model.drob", true, " NOT FOUND IN CELLS LISTED FOR DRAIN PACKAGE", "model.lst", false},
    };
    for (const StopCase& c : cases) check(c);
}

// The stops of the exit-status table, the solver that does not converge
// and the name file without a solver.
TEST(StopsOnAnyProcessCount, ExitStatuses) {
    const std::string q = "\"";
    const std::vector<StopCase> cases = {
        {"missing", "exits", false, "missing.nam", {}, kStrip11, kAll, 99,
         " *** ERROR OPENING FILE " + q + "absent.bcf" + q + " ON UNIT    10", false,
         " STOPPED AFTER READING RECORD 4 OF FILE missing.nam", false, "", ""},
        {"upw", "exits", false, "upw.nam", {}, kStrip11, kAll, 99, " ILLEGAL FILE TYPE IN NAME FILE: UPW", false,
         " STOPPED AFTER READING RECORD 4 OF FILE upw.nam", false, " STOPPED AFTER READING RECORD 4 OF FILE upw.nam",
         "upw.lst"},
        {"nolist", "exits", false, "nolist.nam", {}, std::nullopt, kAll, 99,
         " FIRST ENTRY IN NAME FILE MUST BE " + q + "LIST" + q + ".", false,
         " STOPPED AFTER READING RECORD 1 OF FILE nolist.nam", false, "", ""},
        {"badoc", "exits", false, "badoc.nam", {}, kStrip11, kAll, 99, " ERROR READING OUTPUT CONTROL INPUT DATA:",
         false, " STOPPED AFTER READING RECORD 3 OF FILE badoc.oc", false,
         " STOPPED AFTER READING RECORD 3 OF FILE badoc.oc", "badoc.lst"},
        {"badnum", "exits", false, "badnum.nam", {}, kStrip11, kAll, 1,
         " FILE UNIT   12 : ERROR CONVERTING " + q + "thirty" + q + " TO AN INTEGER IN LINE:", false, "badnum.oc",
         false, " FILE UNIT   12 : ERROR CONVERTING " + q + "thirty" + q + " TO AN INTEGER IN LINE:", "badnum.lst"},
        {"short_bcf", "exits", false, "short.nam", {}, kStrip11, kAll, 2,
         "Error reading file short.bcf, record 5: end of file", false, "short.bcf, record 5", true,
         "Error reading file short.bcf, record 5: end of file", "short.lst"},
        {"absent", "exits", false, "absent.nam", {}, std::nullopt, kAll, 2,
         " ERROR, cannot open NAME file absent.nam: No such file or directory", false, "absent.nam", true, "", ""},
        {"nonconvergence", "nonconvergence", false, "stop.nam", {},
         Grid{11, 1, 100.0, 100.0, "MXITER 1\nINNERIT 1\nISOLVER 1\nNPC 0\n"}, kAll, 99,
         " FAILURE TO MEET SOLVER CONVERGENCE CRITERIA", false, " STOPPING SIMULATION", false,
         " FAILURE TO MEET SOLVER CONVERGENCE CRITERIA", "stop.lst"},
        {"nosolver", "refused", false, "nosolver.nam", {}, std::nullopt, kAll, 10,
         " ERROR, the name file activates no solver package (one of PCG, SIP, DE4, VUV)", false,
         "no solver package", false, " ERROR, the name file activates no solver package (one of PCG, SIP, DE4, VUV)",
         "nosolver.lst"},
    };
    for (const StopCase& c : cases) check(c);
}

// The valley example as its partitioned name file stands, damaged: a file
// every process reads ends early, holds a word where a number belongs, or
// the name file has a record of no package type or no solver; the listing
// files cannot be made.
TEST(StopsOnAnyProcessCount, Valley) {
    const std::vector<StopCase> cases = {
        {"valley_dis", "valley", true, "valley_part.nam", {cut_after("valley.dis", 2)}, std::nullopt, kAll, 2,
         "Error reading file valley.dis, record 3: End of file on valley.dis", false, "valley.dis, record 3", true,
         "Error reading file valley.dis, record 3: End of file on valley.dis", "valley_part.lst"},
        // A partitioned grid takes its widths from the VUV file, but the
        // discretization's are checked as the serial run checks them.
        {"valley_delr", "valley", true, "valley_part.nam",
         {replaced("valley.dis", "0 0\nCONSTANT 250.0\n", "0 0\nCONSTANT -1.0\n")}, std::nullopt, kAll, 1,
         " WIDTH (DELR) OF COLUMN 1 IS NOT POSITIVE ( -1.0000    ) IN FILE valley.dis", false, "valley.dis", true,
         " WIDTH (DELR) OF COLUMN 1 IS NOT POSITIVE ( -1.0000    ) IN FILE valley.dis", "valley_part.lst"},
        // A negative storage coefficient: every process finds it in its own
        // box, and names its first cell.
        {"valley_storage", "valley", true, "valley_part.nam", {replaced("valley.bcf", "CONSTANT 1.0E-4", "CONSTANT -1.0E-4")},
         std::nullopt, kAll, 99, " PRIMARY STORAGE COEFFICIENT OF LAYER 2 IS -0.0001 AT ROW 1, COLUMN ", true,
         " STOPPED AFTER READING RECORD 8 OF FILE valley.bcf", false, " STOPPED AFTER READING RECORD 8 OF FILE valley.bcf",
         "valley_part.lst"},
        // An array control record without its constant, which a missing
        // word would make 0.
        {"valley_control", "valley", true, "valley_part.nam", {replaced("valley.bcf", "CONSTANT 1.0E-4", "CONSTANT")},
         std::nullopt, kAll, 99,
         " ERROR READING ARRAY CONTROL RECORD FOR     PRIMARY STORAGE COEF FOR LAYER   2 in file valley.bcf, record 8: "
         "THE RECORD GIVES NO CONSTANT: CONSTANT",
         false, "valley.bcf, record 8", true,
         " ERROR READING ARRAY CONTROL RECORD FOR     PRIMARY STORAGE COEF FOR LAYER   2:", "valley_part.lst"},
        {"valley_nam", "valley", true, "valley_part.nam", {replaced("valley_part.nam", "RIV          14", "RIVX         14")},
         std::nullopt, kAll, 99, " ILLEGAL FILE TYPE IN NAME FILE: RIVX", false,
         " STOPPED AFTER READING RECORD 10 OF FILE valley_part.nam", false,
         " STOPPED AFTER READING RECORD 10 OF FILE valley_part.nam", "valley_part.lst"},
        {"valley_riv", "valley", true, "valley_part.nam", {replaced("valley.riv", "\n30\n1 1 39", "\n1O\n1 1 39")},
         std::nullopt, kAll, 2,
         "Error reading file valley.riv, record 4: Bad INTEGER value \"1O\" for item 1 in list input (record 1 of "
         "internal)",
         false, "valley.riv, record 4", true, "", ""},
        // A capacity line cut short of its budget unit saved no budget.
        {"valley_rch_short", "valley", true, "valley_part.nam", {replaced("valley.rch", "\n1 31\n", "\n1\n")},
         std::nullopt, kAll, 99, " THE FIRST LINE GIVES 1 OF THE 2 NUMBERS IT MUST HOLD: 1", false,
         " STOPPED AFTER READING RECORD 2 OF FILE valley.rch", false,
         " THE FIRST LINE GIVES 1 OF THE 2 NUMBERS IT MUST HOLD: 1", "valley_part.lst"},
        // A budget unit no file is open on, where the output control saves
        // budgets: refused once every package has read its input (the stop
        // had named the unit only, after the first step was solved).
        {"valley_rch_unit", "valley", true, "valley_part.nam", {replaced("valley.rch", "\n1 31\n", "\n1 32\n")},
         std::nullopt, kAll, 99,
         " THE CELL-BY-CELL FLOW FILE (IRCHCB) IS UNIT 32, WHICH IS NOT OPEN: NO ENTRY OF THE NAME FILE OPENS IT (FILE "
         "valley.rch, RECORD 2)",
         false, "valley.rch, RECORD 2", true, "", ""},
        // The boxes of the partition options fail the grid after the
        // discretization was read: the stop named that file.
        {"valley_boxes", "valley", true, "valley_part.nam", {replaced("valley.vuv", "PARTOPT 0\n", "PARTOPT 1\n")},
         std::nullopt, {2, 4}, 1, " STOP. the process boxes do not cover the grid.", false,
         " PARTOPT 1 IN LINE 2 OF FILE valley.vuv", false, "", ""},
        // An overlap that leaves no interior row: no process grid of the
        // default method fits, and the stop names the VUV file at the
        // PARTOPT that chose the method.
        {"valley_too_small", "valley", true, "valley_part.nam",
         {replaced("valley.vuv", "NOVLAPIMPSOL 1\n", "NOVLAPIMPSOL 20\n")}, std::nullopt, {2, 4}, 1,
         " STOP. grid too small for ", true, " PARTOPT 0 IN LINE 2 OF FILE valley.vuv", false, "", ""},
        {"valley_nosolver", "valley", true, "valley_part.nam", {replaced("valley_part.nam", "VUV          11  valley.vuv\n", "")},
         std::nullopt, kAll, 10, " ERROR, the name file activates no solver package (one of PCG, SIP, DE4, VUV)",
         false, "no solver package", false,
         " ERROR, the name file activates no solver package (one of PCG, SIP, DE4, VUV)", "valley_part.lst"},
        {"valley_listing", "valley", true, "valley_part.nam",
         {folders_in_the_way({"valley_part.lst", "valley_part.lst.p000", "valley_part.lst.p001",
                              "valley_part.lst.p002", "valley_part.lst.p003"})},
         std::nullopt, kAll, 2, "Error opening listing file valley_part.lst", true, "valley_part.lst", true, "", ""},
    };
    for (const StopCase& c : cases) check(c);
}

// The polder run file with the parallel solver (a negative first value on
// line 5, no buffer on line 6), damaged.
TEST(StopsOnAnyProcessCount, PolderRunFile) {
    const Edit parallel = replaced("polder.run", "\n100 50 0.0001 1.0 0.98\n1000.0 1000.0 5000.0 4000.0 100.0 100.0\n",
                                   "\n-100 50 0.0001 1.0 0.98\n1000.0 1000.0 5000.0 4000.0 100.0 0.0\n");
    const std::vector<StopCase> cases = {
        {"polder_buffer", "polder", true, "polder.run", {replaced("polder.run", "\n100 50 0.0001", "\n-100 50 0.0001")},
         std::nullopt, kAll, 1, "ERROR It is not allowed to combine a BUFEER>0 with VUV", true,
         "(run file polder.run, line 6)", false, "", ""},
        {"polder_wel", "polder", true, "polder.run",
         {parallel, replaced("polder.run", "20000101 1\n1 (rch)\n1,1.0,0.0,0.8\n1 (wel)",
                             "20000101 1\n1 (rch)\n1,1.0,0.0,0.8\n-2147483648 (wel)")},
         std::nullopt, kAll, 1,
         "The block count -2147483648 of package WELLS (WEL) is no number of entry lines (0 or more, or -1 to repeat "
         "the previous period)",
         true, "(run file polder.run, line 39)", false, "", ""},
        {"polder_vcw", "polder", true, "polder.run", {parallel, replaced("polder.run", "\n1 (vcw)\n", "\n-2147483648 (vcw)\n")},
         std::nullopt, kAll, 1,
         "The block count -2147483648 of module VERTICAL_RESIST._VALUES (VCW) is no number of entry lines (0 or more)",
         true, "(run file polder.run, line 26)", false, "", ""},
        // The first line lost: the measurement line is read as the grid
        // and run settings, and refused at its line before the grid kind
        // the partitioned run lacks is judged from values it never gave.
        {"polder_first_line", "polder", true, "polder.run", {replaced("polder.run", "out\n2 2 4 1 1 0 0 1\n", "2 2 4 1 1 0 0 1\n")},
         std::nullopt, kAll, 1,
         "ERROR reading the grid and run settings:points.vpf 2 1 2 3 4 0 (run file polder.run, line 2)", false,
         "(run file polder.run, line 2)", false, "", ""},
        {"polder_nscl", "polder", true, "polder.run", {replaced("polder.run", "\n2 2 4 1 1 0 0 1\n", "\n2 2 4 1 2 0 0 1\n")},
         std::nullopt, {2}, 1, "Unsupported VUV feature : Non-uniform grid (run file polder.run, line 2)", false,
         "(run file polder.run, line 2)", false, "", ""},
        {"polder_obs", "polder", true, "polder.run", {parallel, deleted("obs2.txt")}, std::nullopt, kAll, 1,
         " Measurement file obs2.txt of point obs2 (line 2 of the points of points.vpf) is missing", false,
         "obs2.txt", true, "", ""},
    };
    for (const StopCase& c : cases) check(c);
}

// A raster of 4-byte values over the polder's extent (0..6000 x 0..5000, 60
// x 50 cells of 100 m), every value V but the cell of column 31, row 26,
// which holds CELL. Its header may say other than its values: the counts,
// the cell width and the flag of cells of different sizes; CUT values are
// missing at the end.
struct PolderRaster {
    int ncol = 60, nrow = 50;  // in the header; the file holds 60 x 50 values
    float dx = 100.0f;
    std::int8_t ieq = 0;
    int cut = 0;
    float v = 800.0f;
    float cell = 800.0f;
};

std::string raster_bytes(const PolderRaster& r) {
    std::string b;
    const auto i4 = [&](std::int32_t x) { b.append(reinterpret_cast<const char*>(&x), 4); };
    const auto f4 = [&](float x) { b.append(reinterpret_cast<const char*>(&x), 4); };
    i4(1271);
    i4(r.ncol);
    i4(r.nrow);
    for (float x : {0.0f, 6000.0f, 0.0f, 5000.0f, r.v, r.v, -9999.0f}) f4(x);
    b.push_back(static_cast<char>(r.ieq));
    b.append(3, '\0');
    f4(r.dx);
    f4(100.0f);
    for (int row = 1; row <= 50; ++row) {
        for (int col = 1; col <= 60; ++col) f4(col == 31 && row == 26 ? r.cell : r.v);
    }
    b.resize(b.size() - 4 * static_cast<std::size_t>(r.cut));
    return b;
}

// The polder with the parallel solver, damaged: each reader refuses its
// input at the record that holds the fault, naming the file and what it
// holds, on one process as on two. The transmissivity of layer 2 and the
// starting head of layer 1 may come from a raster (kd.vgf, shd.vgf).
TEST(StopsOnAnyProcessCount, PolderReaders) {
    const Edit parallel = replaced("polder.run", "\n100 50 0.0001 1.0 0.98\n1000.0 1000.0 5000.0 4000.0 100.0 100.0\n",
                                   "\n-100 50 0.0001 1.0 0.98\n1000.0 1000.0 5000.0 4000.0 100.0 0.0\n");
    const Edit kd_raster = replaced("polder.run", "2,1.0,0.0,800.0", "2,1.0,0.0,.\\kd.vgf");
    const auto kd = [&](const char* what, PolderRaster r, int status, std::string reason, std::string names) {
        return StopCase{what, "polder", true, "polder.run", {parallel, kd_raster, written("kd.vgf", raster_bytes(r))},
                        std::nullopt, {1, 2}, status, std::move(reason), true, std::move(names), true, "", ""};
    };
    const auto run_file = [&](const char* what, std::string from, std::string to, std::string reason, int line) {
        return StopCase{what, "polder", true, "polder.run", {parallel, replaced("polder.run", std::move(from), std::move(to))},
                        std::nullopt, {1, 2}, 1, std::move(reason), true,
                        "(run file polder.run, line " + std::to_string(line) + ")", true, "", ""};
    };
    const auto series = [&](const char* what, std::string file, std::string from, std::string to, int status,
                            std::string reason) {
        return StopCase{what, "polder", true, "polder.run", {parallel, replaced(std::move(file), std::move(from), std::move(to))},
                        std::nullopt, {1, 2}, status, reason, false, reason, true, "", ""};
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    PolderRaster rows60, cols61, cut100, nan_cell, dx0, dxneg, ieq1;
    rows60.nrow = 60;
    cols61.ncol = 61;
    cut100.cut = 100;
    nan_cell.cell = nan;
    dx0.dx = 0.0f;
    dxneg.dx = -100.0f;
    ieq1.ieq = 1;
    PolderRaster heads;
    heads.v = 2.0f;
    heads.cell = nan;
    PolderRaster storage;
    storage.v = 0.15f;
    storage.cell = -0.15f;
    const std::vector<StopCase> cases = {
        // Rasters whose values do not fill their header, or that hold a
        // value that is no number, or whose header cannot place a cell.
        kd("raster_rows", rows60, 2, "Error: the raster ", "kd.vgf holds 3000 values where its header (NCOL 60, NROW 60) counts 3600"),
        kd("raster_cols", cols61, 2, "Error: the raster ", "kd.vgf holds 3000 values where its header (NCOL 61, NROW 50) counts 3050"),
        kd("raster_cut", cut100, 2, "Error: the raster ", "kd.vgf holds 2900 values where its header (NCOL 60, NROW 50) counts 3000"),
        kd("raster_nan", nan_cell, 1, "Error: the value of raster ", "kd.vgf at column 31, row 26 is NaN"),
        kd("raster_dx0", dx0, 1, "Error: the header of raster ", "kd.vgf gives DX = 0: a cell width must be larger than 0"),
        kd("raster_dxneg", dxneg, 1, "Error: the header of raster ", "kd.vgf gives DX = -100: a cell width must be larger than 0"),
        kd("raster_ieq", ieq1, 1, "Error: the header of raster ",
           "kd.vgf gives IEQ = 1 (a width per column and a height per row), but its 60 column widths from XMIN = 0 end at "
           "46600, not at XMAX = 6000"),
        {"raster_heads", "polder", true, "polder.run",
         {parallel, replaced("polder.run", "1,1.0,0.0,2.0", "1,1.0,0.0,.\\shd.vgf"), written("shd.vgf", raster_bytes(heads))},
         std::nullopt, {1, 2}, 1, "Error: the value of raster ", true, "shd.vgf at column 31, row 26 is NaN", true, "", ""},
        // A negative storage coefficient of a raster's cell: named at the
        // run file's line of the raster, not the translated flow file. Only
        // the process whose box holds the cell meets it.
        {"raster_storage", "polder", true, "polder.run",
         {parallel, replaced("polder.run", "1,1.0,0.0,0.15", "1,1.0,0.0,.\\sto.vgf"), written("sto.vgf", raster_bytes(storage))},
         std::nullopt, {1, 2}, 99,
         " PRIMARY STORAGE COEFFICIENT OF LAYER 1 IS -0.15 AT ROW 16, COLUMN 21: A STORAGE COEFFICIENT CANNOT BE NEGATIVE",
         false, " GIVEN BY FILE ./sto.vgf (run file polder.run, line 29)", false, "", "", false},
        // Run-file lines: one value short, values no field holds, a layer
        // twice or missing, a heading or date that does not read, a
        // closure that can never be met, a negative storage coefficient.
        run_file("rf_short", "2,1.0,0.0,800.0", "2,1.0,800.0",
                 "Expected to read more on line: [2,1.0,800.0] of module TRANSMISSIVITIES (KDW): it holds 3 values where 4 belong", 25),
        run_file("rf_letters", "2,1.0,0.0,800.0", "2,1.0,0.0,8OO.0",
                 "ERROR the value \"8OO.0\" of the entry for layer 2 of module TRANSMISSIVITIES (KDW) is no number", 25),
        run_file("rf_nan", "2,1.0,0.0,800.0", "2,1.0,0.0,NaN",
                 "ERROR the value \"NaN\" of the entry for layer 2 of module TRANSMISSIVITIES (KDW) is no number", 25),
        run_file("rf_huge", "1,1.0,0.0,0.8\n0 (wel)", "1,1.0,0.0,1e308\n0 (wel)",
                 "ERROR the value \"1e308\" of the entry for layer 1 of package RECHARGE (RCH) is beyond the numbers of the model", 34),
        run_file("rf_twice", "2,1.0,0.0,800.0", "1,1.0,0.0,800.0",
                 "ERROR layer 1 of module TRANSMISSIVITIES (KDW) is given twice, at lines 24 and 25", 25),
        run_file("rf_count", "2 (kdw)\n1,1.0,0.0,50.0\n2,1.0,0.0,800.0", "1 (kdw)\n1,1.0,0.0,50.0\n2,1.0,0.0,800.0",
                 "ERROR module TRANSMISSIVITIES (KDW) gives no line for layer 2", 23),
        run_file("rf_length", "3 30.0 20000131", "3 NaN 20000131",
                 "ERROR the length \"NaN\" of the heading [3 NaN 20000131 1] of stress period 3 is no number of days", 41),
        run_file("rf_date", "3 30.0 20000131", "3 30.0 20001301",
                 "ERROR the date \"20001301\" of transient stress period 3 is no date yyyymmdd: there is no month 13", 41),
        run_file("rf_order", "3 30.0 20000131", "3 30.0 19991231",
                 "ERROR the date 19991231 of stress period 3 does not come after 20000101, the date of stress period 2", 41),
        run_file("rf_closure", "\n-100 50 0.0001", "\n-100 50 -0.0001",
                 "ERROR the head closure (HCLOSEPKS) of the solver line is -0.0001: it must be larger than 0", 5),
        // A heading whose count does not read: the search once ran to the
        // end of the file and blamed the block as missing there.
        run_file("rf_heading", "2 (kdw)\n1,1.0,0.0,50.0", "x (kdw)\n1,1.0,0.0,50.0",
                 "The block count \"x\" of the heading [x (kdw)] of module TRANSMISSIVITIES (KDW) is no number of entry "
                 "lines",
                 23),
        run_file("rf_storage", "1,1.0,0.0,0.15", "1,1.0,0.0,-0.15",
                 "ERROR the value \"-0.15\" of the entry for layer 1 of module STORAGE_COEFFICIENTS (STO) gives -0.15: it "
                 "must not be negative", 29),
        {"rf_empty", "polder", true, "polder.run", {written("polder.run", "")}, std::nullopt, {1, 2}, 1,
         "ERROR reading the output folder: (run file polder.run, which holds no line)", false, "which holds no line", true,
         "", ""},
        // Measured series: a record that does not read, holds a date that
        // is none, the wrong number of values or a date out of order; a
        // point ID twice.
        series("series_value", "obs1.txt", "20000214 2.05", "20000214 2.o5", 2,
               "Error reading file obs1.txt, record 6: the value \"2.o5\" of column 2 (head) of the record [20000214 2.o5] "
               "is no number"),
        series("series_nan", "obs1.txt", "20000214 2.05", "20000214 NaN", 2,
               "Error reading file obs1.txt, record 6: the value \"NaN\" of column 2 (head) of the record [20000214 NaN] is "
               "no number"),
        series("series_date", "obs1.txt", "20000214 2.05", "20001399 2.05", 2,
               "Error reading file obs1.txt, record 6: the date 20001399 of the record [20001399 2.05] is no date yyyymmdd: "
               "there is no month 13"),
        series("series_columns", "obs1.txt", "20000214 2.05", "20000214 2.05 7", 2,
               "Error reading file obs1.txt, record 6: the record [20000214 2.05 7] holds 3 values where the header gives 2 "
               "columns"),
        series("series_order", "obs1.txt", "20000214 2.05", "20000110 2.05", 2,
               "Error reading file obs1.txt, record 6: the date 20000110 of the record [20000110 2.05] does not come after "
               "the date of record 5: the records follow each other in time"),
        // The point file as the translator names it, with its folder.
        {"vpf_points", "polder", true, "polder.run", {parallel, replaced("well.vpf", "1\n3\nX", "-1\n3\nX")},
         std::nullopt, {1, 2}, 99, " ERROR. Point file ", true,
         "well.vpf, record 1: the number of points -1 is no count (0 or more)", false, "", ""},
        series("series_id", "points.vpf", "2050.0 3450.0 1 obs2", "2050.0 3450.0 1 obs1", 1,
               "The point ID obs1 of points.vpf is used twice, at lines 8 and 9: the series of each point goes to a file "
               "named by its ID"),
    };
    for (const StopCase& c : cases) check(c);
}

// Refusals of package combinations: the reason is the last line, and no
// input record is blamed for it.
TEST(StopsOnAnyProcessCount, Refusals) {
    const std::vector<StopCase> cases = {
        {"mnw2", "mnw", false, "vuv.nam", {}, std::nullopt, {2, 4}, 1, " Unsupported VUV feature : MNW2 package",
         false, "MNW2 package", true, " Unsupported VUV feature : MNW2 package", "vuv.lst"},
        {"lvda_mnw2", "huf", false, "three_mnw2_huf.nam",
         {replaced("three_mnw2_huf.nam", "MNW2         20", "LVDA         17  a0.lvda\nMNW2         20")}, std::nullopt, {1},
         99,
         " ERROR, multi-node wells (MNW2) cannot take their cells' transmissivities from HUF2 with variable-direction "
         "anisotropy (LVDA)",
         false, "(LVDA)", true, "", ""},
        // A second record's working folder was appended to the first one's,
        // and the unsaturated zone's folder was then missing.
        {"coupled_vadorex_twice", "coupled", true, "-components model.cmp",
         {replaced("model.cmp", "VADOREX -wd /vdx\n", "VADOREX -wd /vdx\nVADOREX -wd /vdx\n")}, std::nullopt, {1, 2}, 1,
         " Error: More than one VADOREX component record in model.cmp.", false, "model.cmp", true, "", ""},
        {"trpy", "damaged", false, "trpy.nam", {replaced("trpy.bcf", "CONSTANT 0.0", "CONSTANT -2147483648")}, kStrip11, kAll,
         99, " COLUMN TO ROW ANISOTROPY (TRPY) OF LAYER 1 IS -2.14748e+09: AN ANISOTROPY CANNOT BE NEGATIVE", false,
         "trpy.bcf", false, "", ""},
    };
    for (const StopCase& c : cases) check(c);
}

// Rain beyond the range of the model's numbers in the coupled example: the
// unsaturated zone's stop, naming the weather record.
TEST(StopsOnAnyProcessCount, CoupledWeather) {
    const StopCase c{"weather", "coupled", true, "-components model.cmp",
                     {replaced("vdx/mete_svat.inp", "    364.0000000 2001      2.96", "    364.0000000 2001      1e40")},
                     std::nullopt, {1, 2}, 9, " killing process for labelled error condition", false,
                     "killing process for labelled error condition", true, "", ""};
    check(c);
}

// The readers of the coupled example's unsaturated zone, damaged: a record
// that does not read, one out of order, a value its field cannot take. Each
// stops the unsaturated zone (status 9) with one console line naming the
// file, the line and the value as written, where a record that did not read
// once ended its table and the run went on without the columns after it,
// or the reason was only in the info file with the model's own indices.
// The same on one process and on two, whose columns are split.
TEST(StopsOnAnyProcessCount, CoupledReaders) {
    // A record of scap_svat.inp: SVAT, abstraction depth from groundwater,
    // the SVAT it abstracts from, its layer and the irrigation type.
    const auto scap = [](int svat, const std::string& mm, const std::string& from, const std::string& lay,
                         const std::string& irr) {
        char b[128];
        std::snprintf(b, sizeof b, "%10d%8s%8s%8s%8s%10s%6s%10s%6s\n", svat, mm.c_str(), "", "", "", from.c_str(),
                      lay.c_str(), "", irr.c_str());
        return std::string(b);
    };
    // The reason ends the console when the stop gives it, and comes before
    // the stop's own line where the reader writes it itself. The info file
    // of the process that met it keeps its copy.
    const auto uz = [](const char* what, std::vector<Edit> edits, std::string reason, std::string file, bool last,
                       std::vector<int> nps = {1, 2}, int status = 9) {
        const std::string info = status == 9 ? reason : "";
        return StopCase{what, "coupled", true, "-components model.cmp", std::move(edits), std::nullopt, std::move(nps),
                        status, std::move(reason), false, std::move(file), last, info, "vdx/vdx/info/info_sim.out",
                        false};
    };
    const std::string area_rec3 = "         3   10000.0   10.00    0.00     1                     3    0.20         1\n";
    const std::string area_rec4 = "         4   10000.0   10.00    0.00     1                     3    0.20         1\n";
    const std::vector<StopCase> cases = {
        uz("area_letter", {replaced("vdx/area_svat.inp", "3   10000.0", "3   1x000.0")},
           " Error reading file area_svat.inp, line 3: the area \"1x000.0\" in columns 11-20 is no number", "area_svat.inp",
           false),
        // The first record: the reading once kept no column at all and only
        // warned that it had none.
        uz("area_first", {replaced("vdx/area_svat.inp", "1   10000.0", "1   1x000.0")},
           " Error reading file area_svat.inp, line 1: the area \"1x000.0\" in columns 11-20 is no number", "area_svat.inp",
           false),
        uz("area_order", {replaced("vdx/area_svat.inp", area_rec3 + area_rec4, area_rec4 + area_rec3)},
           " Error reading file area_svat.inp, line 3: SVAT 4 comes before SVAT 3: the records give the SVATs once each, "
           "in the order of their numbers",
           "area_svat.inp", false),
        uz("grv_letter", {replaced("vdx/grv2svat.inp", "         3           3", "      x  3           3")},
           " Error reading file grv2svat.inp, line 3: the coupling id \"x  3\" in columns 1-10 is no integer",
           "grv2svat.inp", true),
        uz("infi_letter", {replaced("vdx/infi_svat.inp", "         2   0.100", "         2   0.1x0")},
           " Error reading file infi_svat.inp, line 2: the infiltration capacity \"0.1x0\" in columns 11-18 is no number",
           "infi_svat.inp", false),
        uz("luse_letter", {replaced("vdx/luse_svat.inp", "   -0.25", "   -0.2x")},
           " Error reading file luse_svat.inp, line 1: the h2 \"-0.2x\" in columns 47-54 is no number", "luse_svat.inp",
           false),
        uz("mete_letter", {replaced("vdx/mete_svat.inp", "2001      2.97", "2001      2.9x")},
           " Error reading file mete_svat.inp, line 1: the precipitation \"2.9x\" in columns 21-30 is no number",
           "mete_svat.inp", false),
        uz("para_letter", {replaced("vdx/para_sim.inp", "nxlvage_dim = 10", "nxlvage_dim = 1x")},
           " Error reading file para_sim.inp, line 11: the value \"1x\" of nxlvage_dim is no number", "para_sim.inp",
           true),
        uz("init_letter", {replaced("vdx/init_svat.inp", "EQUILIBRIUM\n", "EQUILIBRIUM\n1 x\n")},
           " Error reading file init_svat.inp, line 2: Bad REAL value \"x\" for item 2 in list input", "init_svat.inp",
           true),
        uz("crop_letter", {replaced("vdx/arable.crp", "tsumea = 900.0", "tsumea = 9x0.0")},
           " Error reading file arable.crp: 1 error, listed above with their lines", "arable.crp", true, {1, 2}, 1),
        // Sprinkling: a source column no file holds, a second layer for a
        // column, an irrigation type that is none.
        uz("scap_source", {written("vdx/scap_svat.inp", scap(1, "5.0", "99", "1", "0"))},
           " Error reading file scap_svat.inp, line 1: SVAT 1 takes its sprinkling water from the groundwater of SVAT 99 "
           "(columns 43-52), which is not one of the 4 SVATs of area_svat.inp",
           "scap_svat.inp", true),
        uz("scap_layers", {written("vdx/scap_svat.inp", scap(1, "5.0", "", "1", "") + scap(1, "", "", "2", ""))},
           " Error reading file scap_svat.inp, line 2: SVAT 1 is given the extraction layer 2 (columns 53-58) after layer "
           "1 at line 1: a column sprinkles from one layer",
           "scap_svat.inp", true),
        uz("scap_irrigation", {written("vdx/scap_svat.inp", scap(1, "5.0", "", "", "3"))},
           " Error reading file scap_svat.inp, line 1: the irrigation type 3 (columns 69-74) of SVAT 1 is neither 0 nor 1",
           "scap_svat.inp", true),
        // On two processes the columns of SVATs 1 and 4 are computed apart:
        // one cannot take the other's groundwater. On one it runs.
        uz("scap_other_process", {written("vdx/scap_svat.inp", scap(1, "5.0", "4", "1", "0"))},
           " Error reading file scap_svat.inp, line 1: SVAT 1 takes its sprinkling water from the groundwater of SVAT 4 "
           "(columns 43-52), whose column another process of this partitioned run computes: a column sprinkles from a "
           "column of its own process",
           "scap_svat.inp", true, {2}),
    };
    for (const StopCase& c : cases) check(c);
}

// The partitioned valley's name file, lists, output control and layer-flow
// file damaged: a package given twice, a line too long for its reading or
// with a byte that is no text, a list entry short of its last value, an
// output-control period below 1, a save unit no entry opens, an anisotropy
// of 0 under the harmonic mean or one below 0. Each is refused at its own
// line, naming the file, the line and the value, on one, two and four
// processes alike.
TEST(StopsOnAnyProcessCount, ValleyNameFileAndLists) {
    const auto valley = [](const char* what, std::vector<Edit> edits, int status, std::string reason, std::string names,
                           bool last) {
        return StopCase{what, "valley", true, "valley_part.nam", std::move(edits), std::nullopt, kAll, status,
                        std::move(reason), false, std::move(names), last, "", ""};
    };
    std::string far = "RIV          14  ";
    for (int i = 0; i < 150; ++i) far += "./";
    far += "valley.riv";
    const std::vector<StopCase> cases = {
        valley("nam_wel_twice", {replaced("valley_part.nam", "WEL          15  valley.wel\n",
                                          "WEL          15  valley.wel\nWEL          16  valley.wel\n")},
               99,
               " PACKAGE WEL IS GIVEN TWICE IN NAME FILE valley_part.nam, AT LINES 11 AND 12: THE SECOND WOULD REPLACE "
               "THE FIRST",
               "valley_part.nam", false),
        valley("nam_riv_twice", {replaced("valley_part.nam", "RIV          14  valley.riv\n",
                                          "RIV          14  valley.riv\nRIV          17  valley.riv\n")},
               99,
               " PACKAGE RIV IS GIVEN TWICE IN NAME FILE valley_part.nam, AT LINES 10 AND 11: THE SECOND WOULD REPLACE "
               "THE FIRST",
               "valley_part.nam", false),
        valley("nam_long", {replaced("valley_part.nam", "RIV          14  valley.riv", far)}, 99,
               " LINE 10 OF NAME FILE valley_part.nam HOLDS " + std::to_string(far.size()) +
                   " CHARACTERS: A LINE OF A NAME FILE IS READ TO ITS 300TH, AND THE REST WOULD BE LOST",
               "valley_part.nam", true),
        valley("nam_nul", {written("valley_part.nam", std::string(200, '\0'))}, 99,
               " LINE 1 OF NAME FILE valley_part.nam HOLDS A CONTROL CHARACTER (BYTE 0) AT COLUMN 1: A NAME FILE IS TEXT",
               "valley_part.nam", true),
        valley("nam_no_unit", {replaced("valley_part.nam", "WEL          15  valley.wel", "WEL")}, 99,
               " LINE 11 OF NAME FILE valley_part.nam GIVES NO UNIT: AN ENTRY IS A FILE TYPE, A UNIT AND A FILE NAME",
               "valley_part.nam", false),
        valley("riv_short", {replaced("valley.riv", "1 1 39 6.0 2000.0 3.0", "1 1 39 6.0 2000.0")}, 99,
               " ENTRY 1 OF THE LIST READ FROM FILE valley.riv, RECORD 5, ENDS BEFORE ITS BOTTOM EL. (VALUE 6 OF THE 6 AN "
               "ENTRY NEEDS): 1 1 39 6.0 2000.0",
               "valley.riv", true),
        valley("oc_period", {replaced("valley.oc", "PERIOD 2 STEP 10", "PERIOD -2 STEP 10")}, 99,
               " THE STRESS PERIOD -2 OF RECORD 6 OF FILE valley.oc IS NONE: PERIODS AND STEPS COUNT FROM 1", "valley.oc",
               true),
        valley("cbc_unit", {replaced("valley_part.nam", "DATA(BINARY) 31  valley_part.cbc REPLACE\n", "")}, 99,
               " THE CELL-BY-CELL FLOW FILE (IBCFCB) IS UNIT 31, WHICH IS NOT OPEN: NO ENTRY OF THE NAME FILE OPENS IT "
               "(FILE valley.bcf, RECORD 2)",
               "valley.bcf", true),
        valley("hds_unit", {replaced("valley_part.nam", "DATA(BINARY) 30  valley_part.hds REPLACE\n", "")}, 99,
               " THE HEAD SAVE UNIT (IHEDUN) IS UNIT 30, WHICH IS NOT OPEN: NO ENTRY OF THE NAME FILE OPENS IT (FILE "
               "valley.oc, RECORD 1)",
               "valley.oc", true),
        valley("trpy_zero", {replaced("valley.bcf", "1 0\nCONSTANT 1.0\n", "1 0\nCONSTANT 0.0\n")}, 99,
               " TRPY.EQ.0: COLUMN TO ROW ANISOTROPY (TRPY) OF LAYER 1 IS 0, WHERE THE HARMONIC MEAN OF THE LAYER NEEDS "
               "ONE ABOVE 0",
               "valley.bcf", false),
        // Below 0 the anisotropy is none under any mean, and the message
        // once spoke of 0.
        valley("trpy_negative", {replaced("valley.bcf", "1 0\nCONSTANT 1.0\n", "1 0\nCONSTANT -1.0\n")}, 99,
               " COLUMN TO ROW ANISOTROPY (TRPY) OF LAYER 1 IS -1: AN ANISOTROPY CANNOT BE NEGATIVE", "valley.bcf",
               false),
    };
    for (const StopCase& c : cases) check(c);
}

// The command line of a run file, the estimation file and a lake's outlet:
// a word the command line does not take, a submodel the run file lacks, a
// termination criterion that does not read (the estimation once ran more
// cycles with 0), an outlet below its lake (said only in the listing).
TEST(StopsOnAnyProcessCount, CommandLineEstimationAndLakes) {
    const std::string usage = "the command line of a run file takes two numbers after it, or none: the reaction to an "
                              "error (0 to wait for Enter, 1 to stop at once) and the submodel to simulate (0 for "
                              "every one, or its number)";
    const auto polder = [](const char* what, std::string args, std::string reason, std::string names, bool last = true) {
        return StopCase{what, "polder", true, std::move(args), {}, std::nullopt, {1, 2}, 1, std::move(reason), false,
                        std::move(names), last, "", ""};
    };
    const std::vector<StopCase> cases = {
        polder("cl_word", "polder.run abc", "Error: " + usage + "; after polder.run it holds \"abc\"", "\"abc\""),
        polder("cl_letter", "polder.run 1 x",
               "Error: the submodel \"x\" after polder.run is no number of 0 or more: " + usage, "\"x\""),
        polder("cl_submodel", "polder.run 0 2",
               "The submodel 2 that the command line asks for (its third word) is none of the 1 submodel(s) of the run "
               "file (NMULT): it takes 0 for every submodel, or 1 to 1 (run file polder.run, line 4)",
               "polder.run, line 4", false),  // the pause the 0 asks for shows its prompt, with no one to wait for
        {"pest_criterion", "pest", true, "pest.nam -vpest pest.pst",
         {replaced("pest.pst", "0 1.0 0.0 0 0.001 0.0 3 0.0", "0 1.0 0.0 0 0.0x1 0.0 3 0.0")}, std::nullopt, {1}, 1,
         "The termination criterion of the parameter adjustments (PADJ) \"0.0x1\" (item 9 of the line) is no number "
         "(file pest.pst, record 8)",
         false, "pest.pst, record 8", true, "", ""},
        {"lake_outlet", "lake", false, "lowout.nam", {}, std::nullopt, {1}, 99,
         " BOTTOM ELEVATION OF LAKE     1 IS      10.00 AND IS ABOVE OUTLET ELEVATION OF       9.00 FOR STREAM SEGMENT"
         "     2: THE OUTLET (SEGMENT DATA OF FILE lowout.sfr) OF A LAKE (FILE outlet.lak) MUST NOT LIE BELOW ITS BOTTOM",
         false, "outlet.lak", true, "", ""},
    };
    for (const StopCase& c : cases) check(c);
}

// A run file's data file that is not there is waited for (another program
// may be writing it): the console says so once, whatever the process count.
TEST(StopsOnAnyProcessCount, TheWaitForAFileIsAnnouncedOnce) {
    for (const int np : {1, 2, 4}) {
        SCOPED_TRACE(np);
        const fs::path dir = scratch("stops_wait_np" + std::to_string(np));
        fs::copy(examples_dir() / "polder", dir, fs::copy_options::recursive);
        edit_file(dir, "polder.run", "\n100 50 0.0001 1.0 0.98\n1000.0 1000.0 5000.0 4000.0 100.0 100.0\n",
                  "\n-100 50 0.0001 1.0 0.98\n1000.0 1000.0 5000.0 4000.0 100.0 0.0\n");
        fs::remove(dir / "well.vpf");
        std::vector<std::string> argv{VESK_EXE, "polder.run"};
        if (np > 1) argv.insert(argv.begin(), {VESK_MPIEXEC, "-n", std::to_string(np)});
        vesk_test::RunningProgram run(dir, argv);
        const std::string line = "Veskflux keeps trying to find " + (dir / "well.vpf").lexically_normal().string();
        ASSERT_TRUE(run.wait_for(line, 60.0)) << run.console();
        // Every process has come to the wait by now: they run in step.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        run.end_with(SIGTERM);
        EXPECT_EQ(count_lines(run.console(), line), 1u) << run.console();
    }
}

}  // namespace
