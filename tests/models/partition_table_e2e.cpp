// Every model that runs partitioned solves what one process solves: a table
// of models, each run serially and on the process counts its grid holds,
// by conjugate gradients and BiCGSTAB (and restarted GMRES where a row asks)
// with each of the four preconditioners. Every run ends normally and its
// heads lie within 1e-5 m of the serial run with the case's own solver
// (the heads of every process's own cells); a combination the program's
// rules refuse must give that refusal instead.
//
// The rows: the examples that run partitioned (the valley's name file, the
// coupled year's components file, the polder run file), the small models
// of the faults found on partitioned runs (a process that owns only fixed
// or inactive cells, whose part of the grid holds no variable head at all,
// whose outer ring sees a row that sums to zero, a convertible layer that
// dries) and generated grids whose fixed and inactive blocks leave a process
// only a corner, a single row or a box cut in two.
//
// CTest starts this program once (see tests/CMakeLists.txt); it runs
// veskflux under mpiexec itself, one launch per run.
#include <algorithm>
#include <functional>
#include <iomanip>
#include <optional>

#include "model_case.hpp"

namespace {

using namespace modeltest;

constexpr double kHeadTolerance = 1.0e-5;

fs::path examples_dir() { return cases_dir().parent_path().parent_path() / "examples"; }

// ---- the cases ---------------------------------------------------------------

// A grid of one layer written by the test: one string per row, a character
// per cell: '.' a variable head, 'H' a head held at 7 m, '#' inactive, 'W' a
// variable head with a well of -50 m3/d. Cells of 100 m, transmissivity
// 20 m2/d, recharge 1 mm/d, one steady period; the parallel solver with one
// ring of overlap and the default partition, plus the lines of `vuv`.
struct GridModel {
    std::vector<std::string> rows;
    std::string vuv;
};

void write_grid(const fs::path& dir, const GridModel& g) {
    const int nrow = static_cast<int>(g.rows.size());
    const int ncol = static_cast<int>(g.rows.front().size());
    std::ostringstream bas, wel;
    bas << "# the boundary array of the case\nFREE\nINTERNAL 1 (FREE) 0\n";
    int wells = 0;
    for (int i = 0; i < nrow; ++i) {
        for (int j = 0; j < ncol; ++j) {
            const char c = g.rows[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
            bas << (j > 0 ? " " : "") << (c == 'H' ? "-1" : (c == '#' ? "0" : "1"));
            if (c == 'W') {
                wel << "1 " << i + 1 << ' ' << j + 1 << " -50.0\n";
                ++wells;
            }
        }
        bas << '\n';
    }
    bas << "-999.0\nCONSTANT 7.0\n";
    vesk_test::write_file(dir / "model.bas", bas.str());
    vesk_test::write_file(dir / "model.dis", "# one layer of " + std::to_string(nrow) + " rows and " +
                                                 std::to_string(ncol) + " columns of 100 m, one steady period\n1 " +
                                                 std::to_string(nrow) + " " + std::to_string(ncol) +
                                                 " 1 4 2\n0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 10.0\n"
                                                 "CONSTANT -20.0\n1.0 1 1.0 SS\n");
    vesk_test::write_file(dir / "model.bcf", "# confined, transmissivity 20 m2/d\n0 -1.0E30 0 1.0 1 0\n0\n"
                                             "CONSTANT 1.0\nCONSTANT 20.0\n");
    vesk_test::write_file(dir / "model.rch", "# 1 mm/d\n1 0\n1\nCONSTANT 1.0E-3\n");
    vesk_test::write_file(dir / "model.oc", "HEAD SAVE UNIT 30\nPERIOD 1 STEP 1\n  PRINT BUDGET\n  SAVE HEAD\n");
    std::string nam = "LIST 7 model.lst\nBAS6 8 model.bas\nDIS 9 model.dis\nBCF6 10 model.bcf\nRCH 14 model.rch\n";
    if (wells > 0) {
        vesk_test::write_file(dir / "model.wel", "# the wells of the case\n" + std::to_string(wells) + " 0\n" +
                                                     std::to_string(wells) + "\n" + wel.str());
        nam += "WEL 15 model.wel\n";
    }
    nam += "VUV 11 model.vuv\nOC 12 model.oc\nDATA(BINARY) 30 model.hds REPLACE\n";
    vesk_test::write_file(dir / "model.nam", nam);
    std::string vuv = "# the parallel solver for the grid of the case\nPARTOPT 0\nNOVLAPIMPSOL 1\nSTENIMPSOL 2\n";
    vuv += g.vuv;
    vuv += "GNCOL " + std::to_string(ncol) + "\nGNROW " + std::to_string(nrow) +
           "\nGDELR\n100.0\nGDELC\n100.0\nMXITER 100\nINNERIT 300\nISOLVER 1\nNPC 2\n"
           "HCLOSEPKS 1.0E-8\nRCLOSEPKS 1.0E-5\nEND\n";
    vesk_test::write_file(dir / "model.vuv", vuv);
}

// NROW rows of NCOL cells, all variable, with the cells (row, column) from
// 1 that `mark` chooses set to the character it gives ('\0': left).
std::vector<std::string> grid_rows(int ncol, int nrow, const std::function<char(int, int)>& mark) {
    std::vector<std::string> rows(static_cast<std::size_t>(nrow), std::string(static_cast<std::size_t>(ncol), '.'));
    for (int i = 1; i <= nrow; ++i) {
        for (int j = 1; j <= ncol; ++j) {
            const char c = mark(i, j);
            if (c != '\0') rows[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)] = c;
        }
    }
    return rows;
}

enum class Input { NameFile, Components, RunFile };

struct Solver {
    int isolver = 1;
    int npc = 2;
};

std::vector<Solver> solvers(std::initializer_list<int> methods) {
    std::vector<Solver> out;
    for (const int m : methods) {
        for (int npc = 0; npc <= 3; ++npc) out.push_back({m, npc});
    }
    return out;
}

struct TableCase {
    std::string name;
    // Fills a fresh folder with the case.
    std::function<void(const fs::path&)> make;
    Input input = Input::NameFile;
    std::string file;  // the name file, components file or run file
    std::string vuv;   // the VUV file whose method and preconditioner the rows set; none for a run file
    std::string base;  // the name of the head and listing files
    std::vector<int> nps;
    std::vector<Solver> methods;
    // The process counts the program refuses, with a text of the refusal's
    // console output.
    std::map<int, std::pair<int, std::string>> refused;
};

std::function<void(const fs::path&)> copy_of(const fs::path& from) {
    return [from](const fs::path& dir) {
        for (const auto& e : fs::directory_iterator(from)) {
            fs::copy(e.path(), dir / e.path().filename(), fs::copy_options::recursive);
        }
    };
}

std::function<void(const fs::path&)> grid(GridModel g) {
    return [g](const fs::path& dir) { write_grid(dir, g); };
}

std::vector<TableCase> table() {
    const std::vector<Solver> cg_bicgstab = solvers({1, 2});
    std::vector<TableCase> t;
    t.push_back({"valley", copy_of(examples_dir() / "valley"), Input::NameFile, "valley_part.nam", "valley.vuv",
                 "valley_part", {2, 3, 4}, solvers({1, 2, 3}), {}});
    // Every other cell of a row of five held: on three processes the middle
    // one owns a held cell only. Four processes are refused: no process grid
    // gives each of four a column of its own among the three columns inside
    // the held ring.
    t.push_back({"coupled", copy_of(examples_dir() / "coupled"), Input::Components, "model.cmp", "model.vuv", "model",
                 {2, 3, 4}, cg_bicgstab, {{4, {1, "grid too small for 4 processes"}}}});
    // The run file's own solver (conjugate gradients with MILU0, which a run
    // file cannot change), on the boxes the translator makes; the closure
    // tightened to 1e-7 m, the buffer cleared as the parallel solver needs.
    t.push_back({"polder",
                 [](const fs::path& dir) {
                     copy_of(examples_dir() / "polder")(dir);
                     edit_file(dir, "polder.run",
                               "\n100 50 0.0001 1.0 0.98\n1000.0 1000.0 5000.0 4000.0 100.0 100.0\n",
                               "\n-100 50 1.0E-7 1.0E-3 0.98\n1000.0 1000.0 5000.0 4000.0 100.0 0.0\n");
                 },
                 Input::RunFile, "polder.run", "", "", {2, 3, 4}, {Solver{}}, {}});
    // A convertible top layer that dries under a well, solved by every
    // method: GMRES on any count as the others.
    t.push_back({"drying", copy_of(cases_dir() / "partition" / "drying"), Input::NameFile, "model.nam", "model.vuv",
                 "model", {2, 3, 4}, solvers({1, 2, 3}), {}});
    // A row of four cells whose eastern two are held: the second process
    // owns held cells only, and its only equation is its overlap cell.
    t.push_back({"row_held_east", grid({{"..HH"}, ""}), Input::NameFile, "model.nam", "model.vuv", "model", {2},
                 cg_bicgstab, {}});
    // Every other cell held: the middle process of three owns a held cell.
    t.push_back({"row_alternating", grid({{"H.H.H"}, ""}), Input::NameFile, "model.nam", "model.vuv", "model",
                 {2, 3}, cg_bicgstab, {}});
    // A process's whole part of the grid, box and overlap, inactive: it
    // solves an empty system beside the others.
    t.push_back({"row_inactive_west", grid({{"####.H"}, ""}), Input::NameFile, "model.nam", "model.vuv", "model",
                 {2}, cg_bicgstab, {}});
    // The cell west of an inactive one: on the second process it lies in
    // the outer ring and its row there sums to zero, but it is active.
    t.push_back({"row_outer_ring_alone", grid({{"H..#.H"}, ""}), Input::NameFile, "model.nam", "model.vuv", "model",
                 {2, 3, 4}, cg_bicgstab, {}});
    // 6 x 6, the north-west 3 x 3 inactive, the east column held: on four
    // processes the first owns inactive cells only.
    t.push_back({"box_inactive_corner",
                 grid({grid_rows(6, 6, [](int i, int j) { return j == 6 ? 'H' : (i <= 3 && j <= 3 ? '#' : '\0'); }),
                       ""}),
                 Input::NameFile, "model.nam", "model.vuv", "model", {2, 3, 4}, cg_bicgstab, {}});
    // 20 x 24 with an inactive north-west quarter on the five-point
    // exchange: the corner overlap cell of the inactive process.
    const auto quarter = [](int i, int j) { return j == 20 ? 'H' : (i <= 12 && j <= 10 ? '#' : '\0'); };
    t.push_back({"quarter_inactive", grid({grid_rows(20, 24, quarter), "STENIMPSOL 1\n"}), Input::NameFile,
                 "model.nam", "model.vuv", "model", {2, 3, 4}, cg_bicgstab, {}});
    t.push_back({"quarter_inactive_ordered", grid({grid_rows(20, 24, quarter), "STENIMPSOL 1\nIORD 1\n"}),
                 Input::NameFile, "model.nam", "model.vuv", "model", {4}, cg_bicgstab, {}});
    // 5 x 5 with the western column held: on four processes the default
    // process grid is 2 x 2, the first grid of its order in which every
    // process has a column and a row of its own.
    t.push_back({"small_west_held", grid({grid_rows(5, 5, [](int, int j) { return j == 1 ? 'H' : '\0'; }), ""}),
                 Input::NameFile, "model.nam", "model.vuv", "model", {2, 3, 4}, cg_bicgstab, {}});
    // 12 x 10 (boxes: 2 strips of 6 columns; 3 strips of 4, 3 and 5; 2 x 2 of
    // 6 by 5): held columns 5 to 7, so that the middle strip of three owns
    // held cells only; the north-west block inactive, so that the first of
    // the 2 x 2 owns held and inactive cells only; and an inactive band
    // across row 5 east of the held columns, which cuts the east box in two.
    t.push_back({"held_and_cut",
                 grid({grid_rows(12, 10,
                                 [](int i, int j) {
                                     if (j >= 5 && j <= 7) return 'H';
                                     if (i <= 5 && j <= 4) return '#';
                                     if (i == 5 && j >= 8) return '#';
                                     if (i == 8 && j == 10) return 'W';
                                     return '\0';
                                 }),
                       ""}),
                 Input::NameFile, "model.nam", "model.vuv", "model", {2, 3, 4}, cg_bicgstab, {}});
    // 12 x 10, the west column held: of the north-east box of 2 x 2 only its
    // southern row is active, and of the south-east box only its north-west
    // corner cell.
    t.push_back({"row_and_corner",
                 grid({grid_rows(12, 10,
                                 [](int i, int j) {
                                     if (j == 1) return 'H';
                                     if (j >= 7 && i <= 4) return '#';
                                     if (j >= 7 && i >= 6 && !(i == 6 && j == 7)) return '#';
                                     if (i == 9 && j == 3) return 'W';
                                     return '\0';
                                 }),
                       ""}),
                 Input::NameFile, "model.nam", "model.vuv", "model", {2, 3, 4}, cg_bicgstab, {}});
    return t;
}

// ---- runs --------------------------------------------------------------------

// The method and preconditioner of a VUV file set to s.
void set_solver(const fs::path& vuv, const Solver& s) {
    std::istringstream in(read_file(vuv));
    std::string out;
    for (std::string line; std::getline(in, line);) {
        std::string word;
        std::istringstream(line) >> word;
        std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return std::toupper(c); });
        if (word == "ISOLVER" || word == "NPC") continue;
        if (word == "END") out += "ISOLVER " + std::to_string(s.isolver) + "\nNPC " + std::to_string(s.npc) + "\n";
        out += line + "\n";
    }
    vesk_test::write_file(vuv, out);
}

std::string solver_tag(const Solver& s) { return "m" + std::to_string(s.isolver) + "p" + std::to_string(s.npc); }

// A fresh copy of the case with the solver s, run on np processes (serially
// when np is 0).
RunResult run_case_on(const TableCase& c, const Solver& s, int np) {
    const fs::path dir = scratch(c.name + "_" + solver_tag(s) + "_np" + std::to_string(np));
    c.make(dir);
    if (!c.vuv.empty()) set_solver(dir / c.vuv, s);
    const std::string args = (c.input == Input::Components ? "-components " : "") + c.file;
    if (np == 0) return run_in(dir, args);
    vesk_test::ProgramRun p =
        vesk_test::run_program(dir, VESK_MPIEXEC, "-n " + std::to_string(np) + " '" + std::string(VESK_EXE) + "' " + args);
    return {p.status, std::move(p.console), dir};
}

// The boxes of a partitioned run from the master's partition table: per
// process the own box and the box with overlap, first and last column and
// row of each.
struct Box {
    int c1 = 0, c2 = 0, r1 = 0, r2 = 0;
};
struct ProcessBoxes {
    Box own, local;
};

std::vector<ProcessBoxes> partition_of(const std::string& listing) {
    std::vector<ProcessBoxes> out;
    std::istringstream in(listing);
    for (std::string line; std::getline(in, line);) {
        if (line.size() < 7 || line.compare(0, 2, " p") != 0 || line.compare(5, 2, " :") != 0) continue;
        const int p = std::atoi(line.substr(2, 3).c_str());
        if (p != static_cast<int>(out.size())) continue;  // the table is written twice
        std::string rest = line.substr(7);
        std::replace(rest.begin(), rest.end(), '|', ' ');
        std::istringstream w(rest);
        int v[14] = {};
        for (int& x : v) w >> x;
        if (!w) break;
        out.push_back({{v[3], v[4], v[5], v[6]}, {v[10], v[11], v[12], v[13]}});
    }
    return out;
}

// The largest difference of the heads of every process's own cells in a
// partitioned run from the reference heads; where names the worst cell.
double partitioned_difference(const std::vector<HeadLayer>& ref, const RunResult& r, const std::string& base,
                              std::string& where) {
    const std::vector<ProcessBoxes> boxes = partition_of(r.text(base + ".lst.p000"));
    if (boxes.empty()) {
        where = "no partition table in " + base + ".lst.p000";
        return HUGE_VAL;
    }
    double worst = 0.0;
    for (std::size_t p = 0; p < boxes.size(); ++p) {
        std::ostringstream name;
        name << base << ".hds.p" << std::setw(3) << std::setfill('0') << p;
        const std::vector<HeadLayer> h = read_heads(r.dir / name.str());
        if (h.size() != ref.size()) {
            where = name.str() + " holds " + std::to_string(h.size()) + " layers for " + std::to_string(ref.size());
            return HUGE_VAL;
        }
        const ProcessBoxes& b = boxes[p];
        for (std::size_t l = 0; l < h.size(); ++l) {
            if (h[l].ncol != b.local.c2 - b.local.c1 + 1 || h[l].nrow != b.local.r2 - b.local.r1 + 1) {
                where = name.str() + " does not hold the box of its process";
                return HUGE_VAL;
            }
            for (int i = b.own.r1; i <= b.own.r2; ++i) {
                for (int j = b.own.c1; j <= b.own.c2; ++j) {
                    const double d = std::fabs(static_cast<double>(h[l].at(j - b.local.c1 + 1, i - b.local.r1 + 1)) -
                                               ref[l].at(j, i));
                    if (!(d <= worst)) {
                        worst = d;
                        where = "layer " + std::to_string(h[l].ilay) + " row " + std::to_string(i) + " column " +
                                std::to_string(j) + " of period " + std::to_string(h[l].kper) + " step " +
                                std::to_string(h[l].kstp) + " on process " + std::to_string(p);
                    }
                }
            }
        }
    }
    return worst;
}

double serial_difference(const std::vector<HeadLayer>& ref, const std::vector<HeadLayer>& h, std::string& where) {
    if (h.size() != ref.size()) {
        where = std::to_string(h.size()) + " layers for " + std::to_string(ref.size());
        return HUGE_VAL;
    }
    double worst = 0.0;
    for (std::size_t l = 0; l < h.size(); ++l) {
        for (std::size_t n = 0; n < h[l].h.size(); ++n) {
            const double d = std::fabs(static_cast<double>(h[l].h[n]) - ref[l].h[n]);
            if (!(d <= worst)) {
                worst = d;
                where = "layer " + std::to_string(h[l].ilay) + " cell " + std::to_string(n + 1) + " of record " +
                        std::to_string(l + 1);
            }
        }
    }
    return worst;
}

// The computed heads of the polder's series files (the last number of each
// dated line), file by file.
std::vector<double> series_of(const fs::path& dir) {
    std::vector<double> out;
    for (const char* f : {"vpf1_obs1.txt", "vpf1_obs2.txt"}) {
        std::istringstream in(read_file(dir / "out" / "timeseries" / f));
        for (std::string line; std::getline(in, line);) {
            std::istringstream w(line);
            std::string date;
            double measured = 0.0, computed = 0.0;
            if (w >> date >> measured >> computed && date.size() == 14) out.push_back(computed);
        }
    }
    return out;
}

// The cumulative volume in of a budget label in the last budget table: each
// table names the label twice, under IN and then under OUT.
std::optional<double> last_cumulative_in(const std::string& listing, const std::string& label) {
    std::optional<double> v;
    std::istringstream in(listing);
    int seen = 0;
    for (std::string line; std::getline(in, line);) {
        const std::size_t at = line.find(label + " =");
        if (at == std::string::npos) continue;
        if (seen++ % 2 == 0) v = std::strtod(line.c_str() + at + label.size() + 2, nullptr);
    }
    return v;
}

// The head rasters of a partitioned run of the polder, merged from the
// processes' pieces as the README says, against those of one process.
void expect_merged_rasters(const fs::path& serial, const fs::path& parted) {
    const vesk_test::ProgramRun merge =
        vesk_test::run_program(parted / "out" / "gv2005_tmp", VESK_EXE, "-pksmergevgf pksvgfout.txt");
    ASSERT_EQ(merge.status, 0) << merge.console;
    int compared = 0;
    for (const auto& e : fs::directory_iterator(serial / "out" / "head")) {
        const fs::path merged = parted / "out" / "head" / e.path().filename();
        std::ostringstream tol;
        tol << kHeadTolerance;
        const vesk_test::ProgramRun cmp = vesk_test::run_program(
            parted, VESK_PART_VGF_COMPARE, "'" + e.path().string() + "' '" + merged.string() + "' " + tol.str());
        EXPECT_EQ(cmp.status, 0) << e.path().filename() << ": " << cmp.console;
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

// ---- the table ---------------------------------------------------------------

class PartitionTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(PartitionTable, EveryProcessCountSolvesWhatOneProcessSolves) {
    const TableCase& c = GetParam();
    // The reference: one process, the case's own solver.
    const RunResult ref = run_case_on(c, Solver{}, 0);
    ASSERT_EQ(ref.status, 0) << c.name << "\n" << ref.console;
    std::vector<HeadLayer> ref_heads;
    std::vector<double> ref_series;
    if (c.input == Input::RunFile) {
        ref_series = series_of(ref.dir);
        ASSERT_FALSE(ref_series.empty());
    } else {
        ref_heads = read_heads(ref.dir / (c.base + ".hds"));
        ASSERT_FALSE(ref_heads.empty());
    }
    // A cell that leaves the model for a zero diagonal says so in the
    // listing; a partitioned run must not say it of a cell that one process
    // keeps (an outer-ring cell sees only part of its neighbours).
    const std::string leaves = "ZERO DIAGONAL, CELL MADE INACTIVE";
    const bool ref_leaves = c.input != Input::RunFile && ref.text(c.base + ".lst").find(leaves) != std::string::npos;
    for (const Solver& s : c.methods) {
        std::string one_process_listing;  // of this solver
        for (const int np : [&] {
                 std::vector<int> v{0};
                 v.insert(v.end(), c.nps.begin(), c.nps.end());
                 return v;
             }()) {
            SCOPED_TRACE(c.name + ", ISOLVER " + std::to_string(s.isolver) + ", NPC " + std::to_string(s.npc) + ", " +
                         (np == 0 ? std::string("one process") : std::to_string(np) + " processes"));
            const RunResult r = run_case_on(c, s, np);
            if (const auto no = c.refused.find(np); no != c.refused.end()) {
                EXPECT_EQ(r.status, no->second.first) << r.console;
                EXPECT_NE(r.console.find(no->second.second), std::string::npos) << r.console;
                continue;
            }
            ASSERT_EQ(r.status, 0) << r.console;
            std::string where;
            if (c.input == Input::RunFile) {
                const std::vector<double> series = series_of(r.dir);
                ASSERT_EQ(series.size(), ref_series.size());
                for (std::size_t k = 0; k < series.size(); ++k) {
                    EXPECT_NEAR(series[k], ref_series[k], kHeadTolerance) << "series value " << k + 1;
                }
                if (np > 0) expect_merged_rasters(ref.dir, r.dir);
                continue;
            }
            const std::string lst = r.text(c.base + (np == 0 ? ".lst" : ".lst.p000"));
            EXPECT_EQ(lst.find("FAILED TO MEET SOLVER CONVERGENCE CRITERIA"), std::string::npos);
            const double worst = np == 0 ? serial_difference(ref_heads, read_heads(r.dir / (c.base + ".hds")), where)
                                         : partitioned_difference(ref_heads, r, c.base, where);
            EXPECT_LE(worst, kHeadTolerance) << where;
            for (int p = 0; p < std::max(np, 1); ++p) {
                std::ostringstream name;
                name << c.base << ".lst";
                if (np > 0) name << ".p" << std::setw(3) << std::setfill('0') << p;
                const std::string text = r.text(name.str());
                if (!ref_leaves) EXPECT_EQ(text.find(leaves), std::string::npos) << name.str();
                // GMRES is the method of every process.
                if (s.isolver == 3) {
                    EXPECT_NE(text.find("SOLUTION BY THE GENERALIZED MINIMAL RESIDUAL METHOD"), std::string::npos)
                        << name.str();
                }
            }
            if (np == 0) one_process_listing = lst;
            if (c.input == Input::Components) {
                // The water the soil columns hand down over the year, as one
                // process with the same solver books it (to its last printed
                // digit: the soil columns answer the heads, which agree only
                // to the closure, and the solvers' closures differ by more).
                const auto want = last_cumulative_in(one_process_listing, "DXC FLUXES");
                const auto got = last_cumulative_in(lst, "DXC FLUXES");
                ASSERT_TRUE(want && got);
                EXPECT_NEAR(*got, *want, 1.5e-4);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Models, PartitionTable, ::testing::ValuesIn(table()),
                         [](const ::testing::TestParamInfo<TableCase>& info) { return info.param.name; });

}  // namespace
