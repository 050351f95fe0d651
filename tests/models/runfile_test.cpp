// A run file with constants only is translated and run: a square of cells
// with recharge of 2 mm/d, all four sides of the simulation window held at
// the starting head (the window lies inside the extent). The heads must be
// those of the five-point difference equations of the same grid, solved
// here independently.
//
// The heads are read from the head rasters the run saves in its result
// folder.
#include "model_case.hpp"
#include "vesk_test_raster.hpp"
#include "vesk_vgf_lib.hpp"

namespace {

using namespace modeltest;

constexpr double kRunfileH0 = 10.0;
constexpr double kRunfileT = 500.0;
constexpr double kRunfileN = 0.002;   // 2 mm/d
constexpr double kRunfileDx = 100.0;

// Heads of the interior cells with the ring of boundary cells at kH0.
std::vector<double> five_point(int ncol, int nrow) {
    std::vector<double> h(static_cast<std::size_t>(ncol * nrow), kRunfileH0);
    const double source = kRunfileN * kRunfileDx * kRunfileDx / kRunfileT;
    for (int sweep = 0; sweep < 100000; ++sweep) {
        double change = 0.0;
        for (int i = 1; i < nrow - 1; ++i) {
            for (int j = 1; j < ncol - 1; ++j) {
                auto at = [&](int jj, int ii) -> double& { return h[static_cast<std::size_t>(ii * ncol + jj)]; };
                const double v = (at(j - 1, i) + at(j + 1, i) + at(j, i - 1) + at(j, i + 1) + source) / 4.0;
                change = std::max(change, std::fabs(v - at(j, i)));
                at(j, i) = v;
            }
        }
        if (change < 1e-13) break;
    }
    return h;
}

// The values of a raster written by the run, row by row from the top.
std::vector<double> raster_values(const fs::path& file, int& ncol, int& nrow);

// The head raster of a steady run against the five-point heads.
void expect_five_point_heads(const fs::path& result, int ncol, int nrow) {
    int nc = 0, nr = 0;
    const std::vector<double> got = raster_values(result / "head" / "head_steady-state_l1.vgf", nc, nr);
    ASSERT_EQ(nc, ncol);
    ASSERT_EQ(nr, nrow);
    const std::vector<double> h = five_point(ncol, nrow);
    for (std::size_t c = 0; c < h.size(); ++c) {
        EXPECT_NEAR(got[c], h[c], 2e-4) << "cell " << c;
    }
}

TEST(RunFile, ConstantsModelTranslatesAndRuns) {
    const RunResult r = run_case("runfile", "model.run");
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_NE(r.console.find("Succesfully TRANSLATED"), std::string::npos);
    EXPECT_NE(r.console.find("Normal termination"), std::string::npos) << r.console;
    const fs::path tmp = r.dir / "out" / "gv2005_tmp";
    EXPECT_TRUE(fs::exists(tmp / "model.list"));
    // Window 1000-2000 x 1000-1600 with a buffer of 200 and cells of 100.
    expect_five_point_heads(r.dir / "out", 14, 10);
}

TEST(RunFile, EverySubmodelRunsInItsOwnFolder) {
    const RunResult r = run_case("runfile", "submodels.run");
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_NE(r.console.find("Computing for submodel: west (001/002)"), std::string::npos) << r.console;
    EXPECT_NE(r.console.find("Computing for submodel: east (002/002)"), std::string::npos);
    EXPECT_EQ(count_of(r.console, "Normal termination"), 2u);
    // The west window is the single model's window; the east one is
    // 600 x 400 with a buffer of 100.
    expect_five_point_heads(r.dir / "out" / "west", 14, 10);
    expect_five_point_heads(r.dir / "out" / "east", 8, 6);
}

TEST(RunFile, BadRunFileStopsWithStatusOne) {
    const fs::path dir = scratch("runfile_bad");
    std::string text = vesk_test::read_file(cases_dir() / "runfile" / "model.run");
    text.replace(text.find("(kdw)"), 5, "(kdx)");
    vesk_test::write_file(dir / "model.run", text);
    const RunResult r = run_in(dir, "model.run");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.console.find("Unknown keyword (KDX)"), std::string::npos) << r.console;
    EXPECT_NE(r.console.find("(run file model.run, line 9)"), std::string::npos) << r.console;
    const RunResult missing = run_in(dir, "absent.run");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.console.find("does not exists!"), std::string::npos) << missing.console;
}

// A header line's activity is 0 or 1. Any other value once read the blocks
// of a package whose period table was never made (a segmentation fault for
// "-1 0 (rch)"); now the line is refused, named by its number.
TEST(RunFile, ActivityOtherThanZeroOrOneIsRefusedNamingTheLine) {
    struct Case {
        const char* line;  // replaces the header line of its key
        const char* key;
        int lineno;
    };
    const std::vector<Case> cases{
        {"-1 0 (rch) recharge in mm/d", "(rch)", 10},
        {"2 0 (rch) recharge in mm/d", "(rch)", 10},
        {"-1 0 (kdw) transmissivity", "(kdw)", 9},
        {"3 1 0 (shd) starting heads", "(shd)", 8},
    };
    const std::string text = vesk_test::read_file(cases_dir() / "runfile" / "model.run");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const fs::path dir = scratch("runfile_activity");
        std::string t = text;
        const std::size_t at = t.find(c.key);
        const std::size_t b = t.rfind('\n', at) + 1;
        t.replace(b, t.find('\n', at) - b, c.line);
        vesk_test::write_file(dir / "model.run", t);
        const RunResult r = run_in(dir, "model.run");
        EXPECT_EQ(r.status, 1) << r.console;  // -1 would be a signal
        std::string act(c.line);
        act = act.substr(0, act.find(' '));
        EXPECT_NE(r.console.find("activity " + act + " is neither 0 (inactive) nor 1 (active)"), std::string::npos)
            << r.console;
        EXPECT_NE(r.console.find("(run file model.run, line " + std::to_string(c.lineno) + ")"), std::string::npos)
            << r.console;
        EXPECT_EQ(r.console.find("Normal termination"), std::string::npos);
    }
}

// A block heading's count is the number of entry lines, 0 for none, and for
// a package -1 repeats its previous period. A count with no such meaning is
// refused at its line, naming the value: a package's -2147483648 repeated
// the period before in silence, an active module's negative count left its
// flow-model file without its records (the flow model then stopped in a
// file the user never wrote).
TEST(RunFile, BlockCountsWithoutAMeaningAreRefusedAtTheirLine) {
    struct Case {
        const char* heading;  // replaces the heading of its key
        const char* key;
        int lineno;
    };
    const std::vector<Case> cases{
        {"-2147483648 (kdw)", "(kdw)\n", 17},
        {"-1 (kdw)", "(kdw)\n", 17},
        {"-2147483648 (rch)", "(rch)\n", 21},
        {"-2 (rch)", "(rch)\n", 21},
    };
    const std::string text = vesk_test::read_file(cases_dir() / "runfile" / "model.run");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        const fs::path dir = scratch("runfile_count");
        std::string t = text;
        const std::size_t at = t.find(std::string("1 ") + c.key);
        ASSERT_NE(at, std::string::npos);
        t.replace(at, std::string("1 ").size() + std::string(c.key).size() - 1, c.heading);
        vesk_test::write_file(dir / "model.run", t);
        const RunResult r = run_in(dir, "model.run");
        EXPECT_EQ(r.status, 1) << r.console;
        const std::string count = std::string(c.heading).substr(0, std::string(c.heading).find(' '));
        EXPECT_EQ(count_of(r.console, "The block count " + count + " of "), 1u) << r.console;
        EXPECT_NE(r.console.find("(run file model.run, line " + std::to_string(c.lineno) + ")"), std::string::npos)
            << r.console;
        EXPECT_EQ(r.console.find("Solving:"), std::string::npos) << r.console;
    }
}

// A well takes its rate from a point file or a constant; a raster has no
// upscaling for well rates. The translator refuses it at its line, before
// any flow-model file is written, instead of the flow model stopping later.
TEST(RunFile, AWellEntryNamingARasterIsRefusedAtItsLine) {
    const std::string base = vesk_test::read_file(cases_dir() / "runfile" / "model.run");
    for (const std::string name : {".\\wells.vgf", "WELLS.VGF"}) {
        SCOPED_TRACE(name);
        const fs::path dir = scratch("runfile_wellraster");
        std::string text = base;
        text.replace(text.find("1 0 (rch) recharge in mm/d\n"), 27, "1 0 (rch) recharge in mm/d\n1 0 (wel) wells\n");
        text += "1 (wel)\n1,1.0,0.0," + name + "\n";
        vesk_test::write_file(dir / "model.run", text);
        vesk_test::write_file(dir / "wells.vgf", "");
        vesk_test::write_file(dir / "WELLS.VGF", "");
        const RunResult r = run_in(dir, "model.run");
        EXPECT_EQ(r.status, 1) << r.console;
        EXPECT_EQ(count_of(r.console, "A well entry cannot take its rates from a raster"), 1u) << r.console;
        // The entry is the last line, line 25 of the run file.
        EXPECT_NE(r.console.find("(run file model.run, line 25)"), std::string::npos) << r.console;
        EXPECT_EQ(r.console.find("Missing upscaling method"), std::string::npos);
        EXPECT_FALSE(fs::exists(dir / "out" / "gv2005_tmp" / "model.nam")) << "nothing is handed to the flow model";
    }
}

// ---- a valley given both ways ----------------------------------------------
//
// Two confined layers of 40 x 30 cells of 250 m between a high and a low
// boundary column, with recharge, a river along the low side and a well in
// the lower layer. The run file takes its boundary, starting heads, river
// conductance from rasters written here with the raster library and its
// well from a point file;
// the name-file model gives the same data as internal arrays and lists.

constexpr int kVc = 40, kVr = 30;

void write_raster(const fs::path& file, const std::function<double(int, int)>& value) {
    vesk_test::write_grid_raster(file.string(), kVc, kVr, 250.0, value, 1);
}

std::vector<double> raster_values(const fs::path& file, int& ncol, int& nrow) {
    VESK_VGF::VGFOBJECT v;
    VESK_VGF::VGFNULLIFY(v);
    std::vector<double> out;
    EXPECT_TRUE(fs::exists(file)) << file;
    if (!fs::exists(file) || !VESK_VGF::VGFREAD(v, file.string(), 1)) return out;
    ncol = v.NCOL;
    nrow = v.NROW;
    for (int i = 1; i <= nrow; ++i) {
        for (int j = 1; j <= ncol; ++j) out.push_back(v.X(j, i));
    }
    VESK_VGF::VGFDEALLOCATEX(v);
    return out;
}

double valley_start(int j) { return j == 1 ? 25.0 : j == kVc ? 5.0 : 15.0; }

TEST(RunFile, ValleyFromRastersGivesTheHeadsOfTheNameFileModel) {
    const fs::path dir = scratch("runfile_valley");
    write_raster(dir / "ibound.vgf", [](int j, int) { return (j == 1 || j == kVc) ? -1.0 : 1.0; });
    write_raster(dir / "shd.vgf", [](int j, int) { return valley_start(j); });
    write_raster(dir / "cond.vgf", [](int j, int) { return j == kVc - 1 ? 2000.0 : -9999.0; });
    // The well as a point file: count, columns, their names, no associated
    // files, then x, y and rate of the centre of column 20, row 15.
    vesk_test::write_file(dir / "well.vpf", "1\n3\nX\nY\nQ\n0 txt\n4875.0 3875.0 -15000.0\n");
    vesk_test::write_file(dir / "valley.run",
                          "out\n2 2 1 0 1 0 0 0\n1 1 0 0 0\n100 100 0.000001 0.001 0.98\n"
                          "0 0 10000 7500 250 0\nNOT READ\n"
                          "1 0 (bnd)\n1 1 0 (shd)\n1 0 (kdw)\n1 0 (vcw)\n1 0 (rch)\n1 0 (riv)\n1 0 (wel)\n"
                          "0 0 10000 7500\nMODULES\n"
                          "2 (bnd)\n1,1,0,.\\ibound.vgf\n2,1,0,.\\ibound.vgf\n"
                          "2 (shd)\n1,1,0,.\\shd.vgf\n2,1,0,.\\shd.vgf\n"
                          "2 (kdw)\n1,1,0,600\n2,1,0,2000\n1 (vcw)\n1,1,0,1000\n"
                          "PERIODS\n1 0.0 STEADY-STATE 1\n1 (rch)\n1,1,0,0.5\n"
                          "1 (riv)\n1,1,0,.\\cond.vgf\n1,1,0,6.0\n1,1,0,3.0\n1,1,0,1.0\n"
                          "1 (wel)\n2,1,0,.\\well.vpf\n");
    const RunResult r = run_in(dir, "valley.run");
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_NE(r.console.find("Normal termination"), std::string::npos);
    // Heads of every layer saved as rasters in the result folder.

    // The same model as a name file with internal arrays and lists.
    const fs::path ref = dir / "ref";
    fs::create_directories(ref);
    std::string ib = "INTERNAL 1 (FREE) 0\n", sh = "INTERNAL 1.0 (FREE) 0\n";
    for (int i = 1; i <= kVr; ++i) {
        for (int j = 1; j <= kVc; ++j) {
            ib += (j == 1 || j == kVc) ? "-1 " : "1 ";
            sh += std::to_string(valley_start(j)) + " ";
        }
        ib += "\n";
        sh += "\n";
    }
    vesk_test::write_file(ref / "ref.bas", "FREE\n" + ib + ib + "1.0E30\n" + sh + sh);
    vesk_test::write_file(ref / "ref.dis", "2 30 40 1 4 2\n1 0\nCONSTANT 250\nCONSTANT 250\nCONSTANT 0\n"
                                           "CONSTANT 0\nCONSTANT 0\nCONSTANT 0\n1.0 1 1.0 SS\n");
    vesk_test::write_file(ref / "ref.bcf", "0 1.0E30 0 0 0 0\n0 0\nCONSTANT 1\nCONSTANT 600\nCONSTANT 0.001\n"
                                           "CONSTANT 2000\n");
    vesk_test::write_file(ref / "ref.pcg", "100 100 1\n0.000001 0.001 0.98 1 1 0 1\n");
    vesk_test::write_file(ref / "ref.oc", "HEAD SAVE UNIT 50\nPERIOD 1 STEP 1\nSAVE HEAD\n");
    vesk_test::write_file(ref / "ref.rch", "1 0\n1\nCONSTANT 0.0005\n");
    std::string riv = "30 0\n30\n";
    for (int i = 1; i <= kVr; ++i) riv += "1 " + std::to_string(i) + " 39 6.0 2000.0 3.0\n";
    vesk_test::write_file(ref / "ref.riv", riv);
    vesk_test::write_file(ref / "ref.wel", "1 0\n1\n2 15 20 -15000.0\n");
    vesk_test::write_file(ref / "ref.nam",
                          "LIST 7 ref.lst\nBAS6 8 ref.bas\nDIS 9 ref.dis\nBCF6 10 ref.bcf\nPCG 11 ref.pcg\n"
                          "OC 12 ref.oc\nRCH 13 ref.rch\nRIV 14 ref.riv\nWEL 15 ref.wel\nDATA(BINARY) 50 ref.hds\n");
    const RunResult rr = run_in(ref, "ref.nam");
    ASSERT_EQ(rr.status, 0) << rr.console;
    const auto want = read_heads(ref / "ref.hds");
    ASSERT_EQ(want.size(), 2u);

    for (int k = 0; k < 2; ++k) {
        int ncol = 0, nrow = 0;
        const std::vector<double> got =
            raster_values(dir / "out" / "head" / ("head_steady-state_l" + std::to_string(k + 1) + ".vgf"), ncol, nrow);
        ASSERT_EQ(ncol, kVc);
        ASSERT_EQ(nrow, kVr);
        for (int i = 1; i <= kVr; ++i) {
            for (int j = 1; j <= kVc; ++j) {
                EXPECT_NEAR(got[static_cast<std::size_t>((i - 1) * kVc + j - 1)], want[k].at(j, i), 1e-3)
                    << "layer " << k + 1 << " column " << j << " row " << i;
            }
        }
    }
    // The well and the river are there: the heads dip at the well and the
    // river holds its column near its stage.
    EXPECT_LT(want[1].at(20, 15), want[1].at(10, 15));
}

}  // namespace
