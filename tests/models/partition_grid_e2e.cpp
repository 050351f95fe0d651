// The default process grid on small grids, and VUV files whose options or
// whole-grid sizes the run cannot take, serially and on several processes.
// A run the partition can hold ends normally with the serial heads on
// every process's own cells; a refused one ends with its status, its reason
// once on the console and, as the console's last line, the file (and line
// and value) to mend, never a record of another file.
//
// CTest starts this program once (see tests/CMakeLists.txt); it runs
// veskflux under mpiexec itself.
#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "model_case.hpp"

namespace {

using namespace modeltest;

// One layer of N x N cells of 100 m, the western column held at 10 m,
// recharge and a well in the south-east that make the flow two-dimensional;
// solved by the parallel solver with the default process grid.
void write_square(const fs::path& dir, int n, int novl) {
    std::ostringstream bas, vuv;
    bas << "FREE\nINTERNAL 1 (FREE) 0\n";
    for (int r = 1; r <= n; ++r) {
        bas << "-1";
        for (int c = 2; c <= n; ++c) bas << " 1";
        bas << '\n';
    }
    bas << "-999.0\nCONSTANT 10.0\n";
    vuv << "PARTOPT 0\nNOVLAPIMPSOL " << novl << "\nSTENIMPSOL 2\nGNCOL " << n << "\nGNROW " << n
        << "\nGDELR\n100.0\nGDELC\n100.0\n"
        << "MXITER 100\nINNERIT 200\nISOLVER 1\nNPC 2\nHCLOSEPKS 1.0E-9\nRCLOSEPKS 1.0E-7\nEND\n";
    vesk_test::write_file(dir / "m.nam", "LIST 7 m.lst\nBAS6 8 m.bas\nDIS 9 m.dis\nBCF6 10 m.bcf\nRCH 13 m.rch\n"
                                         "WEL 14 m.wel\nVUV 11 m.vuv\nOC 12 m.oc\nDATA(BINARY) 30 m.hds REPLACE\n");
    vesk_test::write_file(dir / "m.bas", bas.str());
    vesk_test::write_file(dir / "m.dis", "1 " + std::to_string(n) + " " + std::to_string(n) +
                                             " 1 4 2\n0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 20.0\n"
                                             "CONSTANT -20.0\n1.0 1 1.0 SS\n");
    vesk_test::write_file(dir / "m.bcf", "0 -1.0E30 0 1.0 1 0\n0\nCONSTANT 1.0\nCONSTANT 200.0\n");
    vesk_test::write_file(dir / "m.rch", "1 0\n1\nCONSTANT 0.001\n");
    vesk_test::write_file(dir / "m.wel", "1 0\n1\n1 " + std::to_string(n - 1) + " " + std::to_string(n) + " -20.0\n");
    vesk_test::write_file(dir / "m.oc", "HEAD SAVE UNIT 30\nPERIOD 1 STEP 1\n  SAVE HEAD\n");
    vesk_test::write_file(dir / "m.vuv", vuv.str());
}

fs::path valley_dir() { return cases_dir().parent_path().parent_path() / "examples" / "valley"; }

// A change of the valley's VUV file: FROM replaced by TO (FROM must be
// there); an empty FROM empties the file.
struct VuvEdit {
    std::string from, to;
};

struct GridCase {
    const char* what;
    int square = 0;  // the N x N model above, or 0 for the valley example
    int novl = 1;
    std::vector<VuvEdit> edits;  // of the valley's VUV file
    std::vector<int> nps;
    int status = 0;              // 0: the run ends normally with the serial heads
    std::string reason;          // a console line, exactly once
    std::string last;            // the console's last line of the program's
};

const char* namfile(const GridCase& c) { return c.square > 0 ? "m.nam" : "valley_part.nam"; }
std::string base(const GridCase& c) { return c.square > 0 ? "m" : "valley_part"; }

fs::path prepare(const GridCase& c, const std::string& tag) {
    const fs::path dir = scratch(std::string("grid_") + c.what + "_" + tag);
    if (c.square > 0) {
        write_square(dir, c.square, c.novl);
        return dir;
    }
    fs::copy(valley_dir(), dir, fs::copy_options::recursive);
    for (const VuvEdit& e : c.edits) {
        if (e.from.empty()) {
            vesk_test::write_file(dir / "valley.vuv", "");
        } else {
            edit_file(dir, "valley.vuv", e.from, e.to);
        }
    }
    return dir;
}

RunResult run_on(const fs::path& dir, const std::string& args, int np) {
    if (np == 0) return run_in(dir, args);
    vesk_test::ProgramRun p = vesk_test::run_program(
        dir, VESK_MPIEXEC, "-n " + std::to_string(np) + " '" + std::string(VESK_EXE) + "' " + args);
    return {p.status, std::move(p.console), dir};
}

// The console's lines of the program's own: the launcher's words about an
// abort and blank lines left out.
std::vector<std::string> program_lines(const std::string& console) {
    static const std::regex kLauncher(R"(^(Abort\(\d+\) on node |=+$|\s*(BAD TERMINATION|PID \d+ RUNNING AT|)"
                                      R"(EXIT CODE:|CLEANING UP REMAINING|YOUR APPLICATION TERMINATED|)"
                                      R"(This typically refers|Please see the FAQ)))");
    std::vector<std::string> out;
    std::istringstream in(console);
    for (std::string l; std::getline(in, l);) {
        if (l.find_first_not_of(" \t\r") == std::string::npos || std::regex_search(l, kLauncher)) continue;
        out.push_back(l);
    }
    return out;
}

// The own box of every process, from the partition table of the master's
// listing: rank, first and last column, first and last row of the own box
// and of the box with overlap.
struct Box {
    int rank, c1, c2, r1, r2, oc1, oc2, or1, or2;
};
std::vector<Box> boxes_of(const std::string& listing) {
    static const std::regex kRow(R"(^ p(\d{3}) :((?: +\d+){7}) \|((?: +\d+){7}) ?$)");
    std::vector<Box> out;
    std::istringstream in(listing);
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        if (!std::regex_match(l, m, kRow)) continue;
        std::istringstream own(m[2].str()), ovl(m[3].str());
        int v[7], w[7];
        for (int& x : v) own >> x;
        for (int& x : w) ovl >> x;
        out.push_back({std::stoi(m[1].str()), v[3], v[4], v[5], v[6], w[3], w[4], w[5], w[6]});
    }
    return out;
}

// Every own cell of every process within 1e-5 of the serial head, in every
// saved layer and step; the largest difference.
double check_heads(const fs::path& serial, const fs::path& part, const std::string& name, int np) {
    const std::vector<HeadLayer> s = read_heads(serial / (name + ".hds"));
    const std::vector<Box> boxes = boxes_of(read_file(part / (name + ".lst.p000")));
    EXPECT_EQ(boxes.size(), static_cast<std::size_t>(np));
    EXPECT_FALSE(s.empty());
    double worst = 0.0;
    for (const Box& b : boxes) {
        char sfx[16];
        std::snprintf(sfx, sizeof sfx, ".hds.p%03d", b.rank);
        const std::vector<HeadLayer> h = read_heads(part / (name + sfx));
        EXPECT_EQ(h.size(), s.size()) << sfx;
        for (std::size_t k = 0; k < h.size() && k < s.size(); ++k) {
            for (int r = b.r1; r <= b.r2; ++r) {
                for (int c = b.c1; c <= b.c2; ++c) {
                    const double d = std::fabs(h[k].at(c - b.oc1 + 1, r - b.or1 + 1) - s[k].at(c, r));
                    worst = std::max(worst, d);
                    EXPECT_LE(d, 1.0e-5) << sfx << " layer " << h[k].ilay << " row " << r << " column " << c;
                }
            }
        }
    }
    return worst;
}

void check(const GridCase& c) {
    fs::path serial;
    if (c.status == 0) {
        serial = prepare(c, "serial");
        const RunResult r = run_on(serial, namfile(c), 0);
        ASSERT_EQ(r.status, 0) << r.console;
    }
    for (const int np : c.nps) {
        SCOPED_TRACE(std::string(c.what) + " on " + std::to_string(np) + " process(es)");
        const fs::path dir = prepare(c, "np" + std::to_string(np));
        const RunResult r = run_on(dir, namfile(c), np == 1 ? 0 : np);
        EXPECT_EQ(r.status, c.status) << r.console;
        EXPECT_EQ(r.console.find("STOPPED AFTER READING"), std::string::npos) << r.console;
        EXPECT_EQ(r.console.find("RECORD 0"), std::string::npos) << r.console;
        if (c.status == 0) {
            EXPECT_NE(r.console.find("Normal termination"), std::string::npos) << r.console;
            if (np < 2) continue;
            char worst[32];
            std::snprintf(worst, sizeof worst, "%.3g", check_heads(serial, dir, base(c), np));
            ::testing::Test::RecordProperty(std::string(c.what) + "_largest_head_difference", worst);
            continue;
        }
        const std::vector<std::string> lines = program_lines(r.console);
        std::size_t n = 0;
        for (const std::string& l : lines) n += l == c.reason ? 1 : 0;
        EXPECT_EQ(n, 1u) << "the reason \"" << c.reason << "\" on the console\n" << r.console;
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), c.last) << r.console;
    }
}

std::string too_small(int ncol, int nrow, int novl, int np, int fits) {
    return " STOP. grid too small for " + std::to_string(np) + " processes: " + std::to_string(ncol) +
           " columns and " + std::to_string(nrow) + " rows with an overlap of " + std::to_string(novl) +
           " give no process grid in which every process has a column and a row of its own; the largest count "
           "below " +
           std::to_string(np) + " that fits is " + std::to_string(fits);
}

GridCase small(const char* what, int n, int novl, int np, int fits) {
    // The stop names the VUV file and the PARTOPT that chose the method.
    return {what, n, novl, {}, {np}, 1, too_small(n, n, novl, np, fits), " PARTOPT 0 IN LINE 1 OF FILE m.vuv"};
}

// The default process grid: where a grid of the process count gives every
// process a column and a row of its own it is used (5 x 5 on 4: 2 x 2, where
// the first guess, 4 x 1, gave two processes the first row), else the run
// is refused once.
TEST(PartitionGrids, DefaultProcessGrid) {
    const std::vector<GridCase> cases = {
        {"square5_np4", 5, 1, {}, {4}, 0, "", ""},
        small("square4_np3", 4, 1, 3, 2),
        small("square5_np5", 5, 1, 5, 4),
        small("square5_np7", 5, 1, 7, 6),
        small("square6_np5", 6, 1, 5, 4),
        small("square2_np3", 2, 1, 3, 1),
        small("square6_overlap2_np3", 6, 2, 3, 2),
    };
    for (const GridCase& c : cases) check(c);
}

// The valley's VUV file damaged: options the run cannot take, an empty
// file, and whole-grid sizes and widths other than the discretization's
// (which a partitioned run used to take silently: 100 m columns for 250 m
// gave heads 2 m off).
TEST(PartitionGrids, VuvFileOfTheValley) {
    const std::string wrong = " STOP. wrong partopt: 4 and 5 have no partition method (0 to 3, negative to end after "
                              "the load report).";
    const std::vector<GridCase> cases = {
        {"gdelr", 0, 1, {{"GDELR\n250.0\n", "GDELR\n100.0\n"}}, {2, 4}, 1,
         " GDELR 100 IN LINE 8 OF FILE valley.vuv DIFFERS FROM THE WIDTH (DELR) 250 OF COLUMN 1 IN FILE valley.dis",
         " GDELR 100 IN LINE 8 OF FILE valley.vuv DIFFERS FROM THE WIDTH (DELR) 250 OF COLUMN 1 IN FILE valley.dis"},
        {"gdelcs", 0, 1, {{"GDELC\n250.0\n", "GDELCS\n16*250.0\n260.0 13*250.0\n"}}, {3}, 1,
         " GDELCS VALUE 17 (260) OF THE LIST FROM LINE 9 OF FILE valley.vuv DIFFERS FROM THE HEIGHT (DELC) 250 OF "
         "ROW 17 IN FILE valley.dis",
         " GDELCS VALUE 17 (260) OF THE LIST FROM LINE 9 OF FILE valley.vuv DIFFERS FROM THE HEIGHT (DELC) 250 OF "
         "ROW 17 IN FILE valley.dis"},
        {"gncol", 0, 1, {{"GNCOL 40", "GNCOL 30"}}, {2}, 1,
         " STOP. the VUV file gives the grid GNCOL 30, the discretization valley.dis NCOL 40",
         " GNCOL 30 IN LINE 5 OF FILE valley.vuv"},
        {"empty", 0, 1, {{"", ""}}, {1, 2}, 2,
         "Error reading file valley.vuv, record 1: end of file before the END line of the partition and solver "
         "options",
         "Error reading file valley.vuv, record 1: end of file before the END line of the partition and solver "
         "options"},
        {"partopt9", 0, 1, {{"PARTOPT 0", "PARTOPT 9"}}, {1, 2}, 1, " STOP. wrong partopt.",
         " PARTOPT 9 IN LINE 2 OF FILE valley.vuv"},
        {"partopt4", 0, 1, {{"PARTOPT 0", "PARTOPT 4"}}, {2}, 1, wrong, " PARTOPT 4 IN LINE 2 OF FILE valley.vuv"},
        {"partopt5", 0, 1, {{"PARTOPT 0", "PARTOPT 5"}}, {3}, 1, wrong, " PARTOPT 5 IN LINE 2 OF FILE valley.vuv"},
        {"overlap", 0, 1, {{"NOVLAPIMPSOL 1", "NOVLAPIMPSOL -1"}}, {1, 2}, 1, " STOP. wrong overlap:          -1",
         " NOVLAPIMPSOL -1 IN LINE 3 OF FILE valley.vuv"},
        {"stencil", 0, 1, {{"STENIMPSOL 1", "STENIMPSOL 3"}}, {2}, 1, " STOP. invalid stencil:           3",
         " STENIMPSOL 3 IN LINE 4 OF FILE valley.vuv"},
    };
    for (const GridCase& c : cases) check(c);
}

}  // namespace
