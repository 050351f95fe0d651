// The run-file translator: small run files written here are translated in
// this process and every written file is checked line by line.
#include <cmath>
#include <iterator>
#include <map>
#include <numeric>
#include <sstream>

#include "fio_units.hpp"
#include "rf2gv_zor.hpp"
#include "rf2gv_zor_conv.hpp"
#include "vesk_test_support.hpp"
#include "vesk_vgf_testutil.hpp"
#include "vesk_utl_msg.hpp"
#include "vesk_utl_units.hpp"

namespace {

using vesk_test::read_lines;
namespace fs = std::filesystem;

// The sections of a run file; each test changes the ones it is about.
struct RunFile {
    std::string outdir = "out";
    std::string line2 = "1 1 1 0 1 0 0 0";
    std::string ds4 = "1 1 0 0 0";
    std::string solver = "50 30 0.0001 1.0 0.98";
    std::string windows = "1000.0 1000.0 2000.0 1600.0 100.0 200.0";
    std::string headers = "1 0 (bnd)\n1 0 (shd)\n1 0 (kdw)\n1 0 (rch)";
    std::string extent = "0.0,0.0,10000.0,10000.0";
    std::string modules = "1 (bnd)\n1,1.0,0.0,1\n1 (shd)\n1,1.0,0.0,10.0\n1 (kdw)\n1,1.0,0.0,500.0";
    std::string periods = "1 0.0 STEADY-STATE 1\n1 (rch)\n1,1.0,0.0,2.0";
    std::string text() const {
        return outdir + "\n" + line2 + "\n" + ds4 + "\n" + solver + "\n" + windows + "\nNOT READ\n" + headers + "\n" +
               extent + "\nMODULES\n" + modules + "\nPERIODS\n" + periods + "\n";
    }
};

struct Translation {
    vesk_test::StopOutcome how;
    fs::path dir;
    std::string cmd;
    std::string workdir;
    std::vector<std::string> submodels;
    int pauseflag = 0;
    std::vector<std::string> lines(const std::string& name) const {
        return read_lines(dir / "out" / "gv2005_tmp" / name);
    }
};

class Rf2gv : public ::testing::Test, public vesk_test::ScratchDir {
protected:
    Rf2gv() : vesk_test::ScratchDir("vesk_rf2gv") {}

    Translation translate(const RunFile& rf, std::string cmd = "-runfile model.run", std::string workdir = "") {
        put("model.run", rf.text());
        return translate_as(std::move(cmd), std::move(workdir));
    }

    Translation translate_as(std::string cmd, std::string workdir = "") {
        vesk_test::CurrentDir here(dir());
        vesk_test::StdinSwap no_console;
        ZOR_RF2GV::RESET();
        RF2GV_MODULE::RESET();
        VESK_UTL::PAUSEFLAG = 0;
        Translation t;
        t.dir = dir();
        t.how = vesk_test::run_captured([&] {
            bool lrun = false, lpest = false, lmerge = false, ldxc = false;
            int nsub = 0;
            std::array<float, 4> window{};
            std::string rundir;
            RF2GV_PRG(lrun, lpest, lmerge, cmd, ldxc, t.submodels, nsub, 1000, workdir, window, rundir, 0);
        });
        t.pauseflag = VESK_UTL::PAUSEFLAG;
        VESK_UTL::VESK_UTL_CLOSEUNITS();
        VESK_UTL::PAUSEFLAG = 0;
        t.cmd = cmd;
        t.workdir = workdir;
        return t;
    }
};

using Lines = std::vector<std::string>;

TEST_F(Rf2gv, ConstantsOnlyModelGivesEveryFileItsLayout) {
    const Translation t = translate(RunFile{});
    ASSERT_FALSE(t.how.stopped) << t.how.out;
    EXPECT_EQ(t.cmd, "\"model.nam\" -starttime 20000101");
    EXPECT_EQ(fs::path(t.workdir), fs::canonical(dir() / "out"));
    EXPECT_EQ(t.lines("model.nam"), (Lines{"# Name file", "# packages:", "list 10 'model.list'", "dis 11 'model.dis'",
                                           "bas6 12 'model.bas6'", "bcf6 13 'model.bcf6'", "oc 14 'model.oc'",
                                           "met 15 'model.met'", "pcg 22 'model.pcg'", "rch 24 'model.rch'",
                                           "# data:"}));
    // Window 1000-2000 x 1000-1600 with a buffer of 200 and cells of 100.
    EXPECT_EQ(t.lines("model.dis"),
              (Lines{"# Discretization file", "1 10 14 1 4 2 tbcheck", "0", "constant 100", "constant 100",
                     "constant 0", "constant 0", "1.000000 1 1.000000 SS [STEADY-STATE]"}));
    EXPECT_EQ(t.lines("model.bas6"),
              (Lines{"# Basic Package file", "free", "constant 1", " 3.4028235e+38", "constant 10"}));
    EXPECT_EQ(t.lines("model.bcf6"), (Lines{"0 3.4028235e+38 0 0 0 0", " 0", "constant 1", "constant 500"}));
    // Recharge is given in millimetres per day.
    EXPECT_EQ(t.lines("model.rch"), (Lines{"# Recharge Package file", "1 0 addrech", "1 -1", "constant 0.002"}));
    EXPECT_EQ(t.lines("model.oc"), (Lines{"period 1 step 1"}));
    EXPECT_EQ(t.lines("model.pcg"),
              (Lines{"# Preconditioned Conjugate-Gradient Package", "50 30 1", "1e-04 1 0.98 1 1 0 1"}));
    const Lines met = t.lines("model.met");
    const std::string out = fs::canonical(dir() / "out").generic_string();
    EXPECT_EQ(met, (Lines{"coord_xll 800.000", "coord_yll 800.000", "coord_xll_nb 1000.000", "coord_yll_nb 1000.000",
                          "coord_xur_nb 2000.000", "coord_yur_nb 1600.000", "starttime year 2000 month 1 day 1",
                          "resultdir '" + out + "'", "ibound_fixed_west ", "ibound_fixed_east ",
                          "ibound_fixed_north ", "ibound_fixed_south ", "write_debug_vgf '" + out + "/debug'",
                          "savedouble 0", "savedate 0"}));
    EXPECT_TRUE(fs::is_directory(dir() / "out" / "debug"));
    EXPECT_TRUE(fs::exists(dir() / "out" / "log_1.0.txt"));
}

// Recharge and evapotranspiration rates in millimetres per day: the factor
// and the addition of an entry are both converted, 3.0 x 2.0 + 0.5 mm/d is
// 0.0065 m/d.
TEST_F(Rf2gv, RechargeAndEvapotranspirationFactorAndAdditionAreInMillimetres) {
    RunFile rf;
    rf.periods = "1 0.0 STEADY-STATE 1\n1 (rch)\n1,2.0,0.5,3.0";
    const Translation t = translate(rf);
    ASSERT_FALSE(t.how.stopped) << t.how.out;
    const Lines rch = t.lines("model.rch");
    ASSERT_EQ(rch.size(), 4u);
    EXPECT_EQ(rch[3].rfind("constant ", 0), 0u) << rch[3];
    EXPECT_NEAR(std::stod(rch[3].substr(9)), 0.0065, 1e-9) << rch[3];

    // Evapotranspiration rates alike: 4.0 x 1.5 + 0.25 mm/d.
    rf.headers += "\n1 1 1 (evt)";
    rf.periods += "\n1 (evt)\n1,1.5,0.25,4.0\n1,1.0,0.0,10.0\n1,1.0,0.0,2.0";
    const Translation e = translate(rf);
    ASSERT_FALSE(e.how.stopped) << e.how.out;
    // The file holds the surface, the rate and the extinction depth.
    std::vector<double> values;
    for (const std::string& l : e.lines("model.evt")) {
        if (l.rfind("constant ", 0) == 0) values.push_back(std::stod(l.substr(9)));
    }
    ASSERT_EQ(values.size(), 3u);
    EXPECT_NEAR(values[0], 10.0, 1e-9);
    EXPECT_NEAR(values[1], 0.00625, 1e-9);
    EXPECT_NEAR(values[2], 2.0, 1e-9);
}

TEST_F(Rf2gv, TransientLayeredModelWritesStorageDatesAndLeakances) {
    RunFile rf;
    rf.line2 = "2 3 2 1 1 0 0 0";
    rf.ds4 = "1 0 0 0 0 0 0.5 2.0";
    rf.headers = "1 1 0 (bnd)\n1 1 0 (shd)\n1 0 (kdw)\n1 0 (vcw)\n1 0 (sto)\n1 0 (rch)";
    rf.windows = "0 0 300 200 100 0";
    rf.extent = "0 0 300 200";
    rf.modules =
        "2 (bnd)\n1,1.0,0.0,1\n2,1.0,0.0,-1\n"
        "3 (shd)\n1,1.0,0.0,5\n2,0.5,2.0,10.0\n3,1,0,99\n"
        "2 (kdw)\n1,1.0,0.0,100\n2,1.0,0.0,kd2.vgf\n"
        "2 (vcw)\n1,1.0,0.0,100\n2,1.0,0.0,c2.vgf\n"
        "2 (sto)\n1,1.0,0.0,0.1\n2,1.0,0.0,0.0001";
    rf.periods =
        "1 10.0 19950315 -1 1\n1 (rch)\n1,1.0,0.0,r.vgf\n"
        "2 20.0 19950325 -1\n-1 (rch)";
    const Translation t = translate(rf);
    ASSERT_FALSE(t.how.stopped) << t.how.out;
    EXPECT_EQ(t.cmd, "\"model.nam\" -starttime 19950315");
    const Lines dis = t.lines("model.dis");
    ASSERT_EQ(dis.size(), 11u);
    EXPECT_EQ(dis[1], "2 2 3 2 4 2 tbcheck");
    EXPECT_EQ(dis[2], "1 0");
    // Start-date switch 1: the to-date is the next period's; the last
    // period, with no next one, ends its 20 days after its own date.
    EXPECT_EQ(dis[9], "10.00000 1 1.000000 TR [19950315] [19950315] [19950325]");
    EXPECT_EQ(dis[10], "20.00000 1 1.000000 TR [19950325] [19950325] [19950414]");
    // IBOUND is written as integers; the starting head of layer 2 keeps its
    // factor and addition in the product.
    EXPECT_EQ(t.lines("model.bas6"),
              (Lines{"# Basic Package file", "free", "constant 1", "constant -1", " 3.4028235e+38", "constant 5",
                     "constant 7"}));
    const std::string kd2 = "open/close 'kd2.vgf' fct=1 (free) -1 scaling 3 1";
    const std::string c2 = "open/close 'c2.vgf' fct=1_pow=-1 (free) -1 scaling 6 1";
    (void)c2;
    // Layer 2 is the last: its resistance line is dropped; layer 1's 100 d
    // becomes the leakance 0.01.
    EXPECT_EQ(t.lines("model.bcf6"),
              (Lines{"32 3.4028235e+38 0 0 0 0 MINKD 0.5 MINC 2", " 0 0", "constant 1", "constant 0.1",
                     "constant 100", "constant 0.01", "constant 1e-04", kd2}));
    EXPECT_EQ(t.lines("model.rch"), (Lines{"# Recharge Package file", "1 0 addrech", "1 -1",
                                           "open/close 'r.vgf' fct=0.001 (free) -1 scaling 11 1", "-1"}));
    // Both layers save heads; the flow budget of both layers is saved.
    EXPECT_EQ(t.lines("model.oc"), (Lines{"head save unit 31", "period 1 step 1", "save head 1 2",
                                          "save budget 32 1 2", "period 2 step 1", "save head 1 2",
                                          "save budget 32 1 2"}));
    const Lines nam = t.lines("model.nam");
    EXPECT_EQ(nam.back(), "data(binaryvgf) 32 'bdgsto bdgbnd bdgfrf bdgfff bdgflf'");
    EXPECT_EQ(nam[nam.size() - 2], "data(binaryvgf) 31 ''");
    const Lines met = t.lines("model.met");
    EXPECT_NE(std::find(met.begin(), met.end(), "starttime year 1995 month 3 day 15"), met.end());
    // No period saved with 1, one with -1: results without the buffer.
    EXPECT_NE(std::find(met.begin(), met.end(), "save_no_buf "), met.end());
    // The extent equals the window: no side is fixed.
    EXPECT_EQ(std::count_if(met.begin(), met.end(), [](const std::string& l) { return l.starts_with("ibound_fixed"); }),
              0);
}

// The last period's to-date is its length after its own date, across the
// end of a month and a year and in the form of its date; a date text that
// is no date stays its own to-date.
TEST_F(Rf2gv, TheLastPeriodEndsItsLengthAfterItsDate) {
    struct Case {
        std::string heading;  // of the last period
        std::string line;     // its discretization line
    };
    const std::vector<Case> cases{
        {"2 20.0 19951220 -1", "20.00000 1 1.000000 TR [19951220] [19951220] [19960109]"},
        {"2 0.5 19950228 -1", "0.5000000 1 1.000000 TR [19950228] [19950228] [19950228120000]"},
        {"2 1.5 19950228120000 -1", "1.500000 1 1.000000 TR [19950228120000] [19950228120000] [19950302000000]"},
        {"2 20.0 LATER -1", "20.00000 1 1.000000 TR [LATER] [LATER] [LATER]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        RunFile rf;
        rf.line2 = "1 1 2 1 1 0 0 0";
        rf.headers = "1 1 0 (bnd)\n1 1 0 (shd)\n1 0 (kdw)\n1 0 (sto)";
        rf.modules = "1 (bnd)\n1,1.0,0.0,1\n1 (shd)\n1,1.0,0.0,5\n1 (kdw)\n1,1.0,0.0,100\n1 (sto)\n1,1.0,0.0,0.1";
        rf.periods = "1 10.0 19950101 -1\n" + c.heading;
        const Translation t = translate(rf);
        ASSERT_FALSE(t.how.stopped) << t.how.out;
        const Lines dis = t.lines("model.dis");
        ASSERT_GE(dis.size(), 2u);
        // The period before ends on the last one's date.
        const std::string date = c.line.substr(c.line.find('['), c.line.find(']') - c.line.find('[') + 1);
        EXPECT_EQ(dis[dis.size() - 2], "10.00000 1 1.000000 TR [19950101] [19950101] " + date);
        EXPECT_EQ(dis.back(), c.line);
    }
}

TEST_F(Rf2gv, ConductivitiesSwitchToLayerPropertyFlow) {
    RunFile rf;
    rf.line2 = "2 2 1 0 1 0 0 0";
    rf.headers = "1 0 (bnd)\n1 0 (shd)\n1 0 (khv)\n1 0 (kvv)\n1 0 (top)\n1 0 (bot)\n1 0 (hfb)";
    rf.modules =
        "2 (bnd)\n0,1.0,0.0,1\n2,1.0,0.0,1\n2 (shd)\n1,1.0,0.0,10.0\n2,1.0,0.0,10.0\n"
        "2 (khv)\n1,1.0,0.0,5\n2,2.0,0.0,3\n1 (kvv)\n1,1.0,0.0,.\\kv.vgf\n"
        "2 (top)\n1,1.0,0.0,0\n2,1.0,0.0,-10\n2 (bot)\n1,1.0,0.0,-9\n2,1.0,0.0,-20\n"
        "2 (hfb)\n1,2.0,0.5,wall.gen\n2,1.0,0.0,\"my wall.gen\"";
    rf.periods = "1 0.0 STEADY-STATE 1";
    // Layer 0 in a module block is refused: the boundary line says 0.
    Translation bad = translate(rf);
    EXPECT_EQ(bad.how.status, 1);
    EXPECT_NE(bad.how.out.find("IBOUND ilay less or equal zero!"), std::string::npos) << bad.how.out;

    rf.modules.replace(rf.modules.find("0,1.0,0.0,1"), 1, "1");
    const Translation t = translate(rf);
    ASSERT_FALSE(t.how.stopped) << t.how.out;
    const Lines nam = t.lines("model.nam");
    EXPECT_NE(std::find(nam.begin(), nam.end(), "lpf 13 'model.lpf'"), nam.end());
    EXPECT_NE(std::find(nam.begin(), nam.end(), "hfb6 21 'model.hfb6'"), nam.end());
    const std::string kv = (fs::canonical(dir()) / "kv.vgf").generic_string();
    // Neither layer has a vertical anisotropy: the first line says so (the
    // flow model echoes it into its listing) and both get the constant 1.
    EXPECT_EQ(t.lines("model.lpf"),
              (Lines{"# no vertical anisotropy (kva) for layer 1 2: constant 1",
                     "0 3.4028235e+38 0 STORAGECOEFFICIENT", " 0 0", " 0 0", " 1. 1.", " 1 1", " 0 0", "constant 5",
                     "constant 1", "open/close '" + kv + "' fct=1 (free) -1 scaling 3 1", "constant 6",
                     "constant 1"}));
    // Top and bottom given: barrier values are resistances; each value is
    // the line's factor times its addition (2.0 x 0.5, 1.0 x 0.0).
    EXPECT_EQ(t.lines("model.hfb6"),
              (Lines{"# Horizontal Flow Barrier Package file", "0 0 1 hfbresis", "lcd 00001", "2", "1 1",
                     "open/close 'wall.gen' fct=1 (free) -1 scaling -1 -1", "2 0",
                     "open/close 'my wall.gen' fct=1 (free) -1 scaling -1 -1"}));
    EXPECT_EQ(t.lines("model.dis")[5], "constant 0");
    EXPECT_EQ(t.lines("model.dis")[6], "constant -9");
}

TEST_F(Rf2gv, ListPackagesCompletePeriodsAndKeepSubsystems) {
    RunFile rf;
    rf.line2 = "1 2 3 0 1 0 1 0";
    rf.ds4 = "1 1 0 0 0 0";
    rf.headers = "1 0 (bnd)\n1 0 (shd)\n1 0 (kdw)\n1 0 (sto)\n1 0 (riv)\n1 1 1 (vsg)\n1 0 (drn)\n1 0 (olf)";
    rf.modules += "\n1 (sto)\n1,1,0,0.1";
    // Every period carries a block of every package: -1 repeats, 0 is empty.
    rf.periods =
        "1 1.0 20000101 1\n"
        "2 (riv)\n1,1,0,c1.vgf\n2,1,0,c9.vgf\n1,1,0,5\n2,1,0,6\n1,1,0,4\n2,1,0,3\n1,1,0,1\n2,1,0,1\n"
        "-1 (vsg)\n1 (drn)\n1,1,0,100\n1,1,0,2.5\n"
        "1 (olf)\n1,0.5,3.0,surface.vgf\n"
        "2 1.0 20000102 1\n1 (vsg)\n1 seg.vsg\n-1 (riv)\n-1 (drn)\n0 (olf)\n"
        "3 1.0 20000103 1\n1 (riv)\n1,1,0,30\n1,1,0,6\n1,1,0,4\n1,1,0,1\n-1 (vsg)\n-1 (drn)\n-1 (olf)";
    const Translation t = translate(rf);
    ASSERT_FALSE(t.how.stopped) << t.how.out;
    // Layer 2 of a one-layer model is dropped and leaves no empty system; the
    // segment package's budget layers replace those of the river package.
    EXPECT_EQ(t.lines("model.riv"),
              (Lines{"# River Package file", "1 33 aux rfct aux isub rfact rfct rsubsys isub",
                     // period 1: the river
                     "1", "gcd 00001", "1", "1 1", "open/close 'c1.vgf' fct=1 (free) -1 scaling 5 0", "constant 5",
                     "constant 4", "constant 1",
                     // period 2: the segment, then the river of period 1
                     "1", "gcd 00002", "2", "1 -1", "open/close 'seg.vsg' fct=1 (free) -1 scaling -1 -1", "1 1",
                     "open/close 'c1.vgf' fct=1 (free) -1 scaling 5 0", "constant 5", "constant 4", "constant 1",
                     // period 3: the river, then the segment of period 2
                     "1", "gcd 00003", "2", "1 1", "constant 30", "constant 6", "constant 4", "constant 1", "1 -1",
                     "open/close 'seg.vsg' fct=1 (free) -1 scaling -1 -1"}));
    // Overland flow: the conductance is the cell area times the factor, the
    // check flag exactly 1 whatever the factor.
    EXPECT_EQ(t.lines("model.drn"),
              (Lines{"# Drain Package file", "1 0 aux isub dsubsys isub iconchk", "1", "gcd 00001", "2", "1 1",
                     "constant 100", "constant 2.5", "1 -1", "constant 5000",
                     "open/close 'surface.vgf' fct=0.5_imp=3 (free) -1 scaling 2 1",
                     // period 2: an empty overland block alone keeps the drains of period 1
                     "1", "gcd 00002", "1", "1 1", "constant 100", "constant 2.5", "-1 00003"}));
}

TEST_F(Rf2gv, SpecifiedHeadsPairIntoStartAndEndHeads) {
    RunFile rf;
    rf.line2 = "3 4 1 0 1 0 0 0";
    rf.headers = "1 0 (bnd)\n1 0 (shd)\n1 0 (kdw)\n1 0 (vcw)\n1 0 (chd)\n1 0 (ghb)\n1 1 1 (wel)";
    rf.modules = "3 (bnd)\n1,1,0,1\n2,1,0,1\n3,1,0,1\n3 (shd)\n1,1,0,1\n2,1,0,1\n3,1,0,1\n"
                 "3 (kdw)\n1,1,0,1\n2,1,0,1\n3,1,0,1\n2 (vcw)\n1,1,0,1\n2,1,0,1";
    rf.periods =
        "1 0.0 STEADY-STATE 1\n"
        "4 (chd)\n1,1,0,10\n2,1,0,20\n1,1,0,15\n3,1,2,30\n"
        "3 (ghb)\n1,1,0,5\n4,1,0,5\n2,1,0,5\n1,1,0,7\n4,1,0,7\n2,1,0,7\n"
        "1 (wel)\n1,1,0,wells.vpf";
    const Translation t = translate(rf);
    ASSERT_FALSE(t.how.stopped) << t.how.out;
    // System 1 takes system 3's head as its end head; the unpaired systems
    // keep their start head to the end of the period.
    EXPECT_EQ(t.lines("model.chd"),
              (Lines{"# Time-Variant Specified Head package file", "1 negbnd interp", "1", "gcd 00001", "3", "1 1",
                     "constant 10", "constant 15", "2 2", "constant 20", "constant 20", "3 3", "constant 32",
                     "constant 32"}));
    // The dropped layer-4 line leaves the third line as system 2, subsystem 3.
    EXPECT_EQ(t.lines("model.ghb"), (Lines{"# General-Head Boundary Package file", "1 0", "1", "gcd 00001", "2",
                                           "1 1", "constant 5", "constant 7", "2 3", "constant 5", "constant 7"}));
    EXPECT_EQ(t.lines("model.wel"), (Lines{"# Well Package file", "1 36", "1", "gcd 00001", "1", "1 1",
                                           "open/close 'wells.vpf' fct=1 (free) -1 scaling -1 -1"}));
}

TEST_F(Rf2gv, SubmodelsAreTranslatedOneByOneIntoTheirFolders) {
    RunFile rf;
    rf.ds4 = "3 1 0 0 0";
    rf.windows =
        "1 1000 1000 2000 1600 100 200 north\n"
        "0 1000 1000 2000 1600 100 200 middle\n"
        "1 3000 3000 3500 3500 50 0";
    const Translation t = translate(rf);
    ASSERT_FALSE(t.how.stopped) << t.how.out;
    EXPECT_EQ(t.submodels, (std::vector<std::string>{"north", "submodel3"}));
    const fs::path out = dir() / "out";
    EXPECT_TRUE(fs::exists(out / "north" / "gv2005_tmp" / "model.nam"));
    EXPECT_FALSE(fs::exists(out / "middle"));
    EXPECT_EQ(read_lines(out / "submodel3" / "gv2005_tmp" / "model.dis")[1], "1 10 10 1 4 2 tbcheck");
    EXPECT_TRUE(fs::exists(out / "log_north_1.0.txt"));
    // With a caller's working folder the submodel level lies inside gv2005_tmp.
    const fs::path wd = dir() / "wd";
    const Translation w = translate(rf, "-runfile model.run -rfopt 1 2", wd.string());
    ASSERT_FALSE(w.how.stopped) << w.how.out;
    EXPECT_EQ(w.workdir, wd.string());
    EXPECT_TRUE(fs::exists(wd / "gv2005_tmp" / "middle" / "model.nam"));
    EXPECT_FALSE(fs::exists(wd / "gv2005_tmp" / "north"));
}

TEST_F(Rf2gv, GrowingCellsWidenAwayFromTheWindow) {
    RunFile rf;
    rf.line2 = "1 1 1 0 2 0 0 0";
    rf.windows = "1000 1000 1020 1010 10 50 1000";
    const Translation t = translate(rf);
    ASSERT_FALSE(t.how.stopped) << t.how.out;
    const Lines dis = t.lines("model.dis");
    // The window's own cells are 100 wide; outward the cells grow to at most
    // 400, and the outermost cell at each edge is one fine cell.
    ASSERT_EQ(dis[3], "INTERNAL,1.0,(FREE),-1");
    std::istringstream cols(dis[4]);
    std::vector<double> w{std::istream_iterator<double>(cols), std::istream_iterator<double>()};
    ASSERT_GE(w.size(), 4u);
    EXPECT_DOUBLE_EQ(std::accumulate(w.begin(), w.end(), 0.0), 2020.0);
    EXPECT_EQ(w.front(), 10.0);
    EXPECT_EQ(w.back(), 10.0);
    EXPECT_EQ(*std::max_element(w.begin(), w.end()), 50.0);
    // The two cells of the window keep the fine width.
    EXPECT_LT(w.size(), 202u);

    rf.windows = "1000 1000 1020 1010 10 5 1000";
    const Translation bad = translate(rf);
    EXPECT_EQ(bad.how.status, 1);
    EXPECT_NE(bad.how.out.find("is smaller than the cell size"), std::string::npos) << bad.how.out;
}

// Where the extent clips the buffer on one side, the window's fine cells sit
// as far from each edge as the window itself does (from the west by
// XMIN - MXMIN, from the north by MYMAX - YMAX), and the cells between the
// window and a side the extent leaves alone are those of the unclipped
// model: they depend only on that side's distance.
TEST_F(Rf2gv, GrowingCellsKeepTheWindowWhereTheExtentClipsTheBuffer) {
    using Widths = std::vector<double>;
    struct Grid {
        Widths delr, delc;
    };
    auto widths = [](const std::string& line) {
        std::istringstream in(line);
        return Widths{std::istream_iterator<double>(in), std::istream_iterator<double>()};
    };
    // Window 1000-1020 x 1000-1010, cells of 10 growing to 50, a buffer of
    // 1000 m that the extent may clip.
    auto grid = [&](const char* extent, Grid& g) {
        RunFile rf;
        rf.line2 = "1 1 1 0 2 0 0 0";
        rf.windows = "1000 1000 1020 1010 10 50 1000";
        rf.extent = extent;
        const Translation t = translate(rf);
        ASSERT_FALSE(t.how.stopped) << t.how.out;
        const Lines dis = t.lines("model.dis");
        ASSERT_GE(dis.size(), 7u);
        g.delr = widths(dis[4]);
        g.delc = widths(dis[6]);
    };
    // The widths before the window (which starts `distance` from the first
    // edge and holds `fine` cells of 10), and those after it.
    struct Sides {
        bool found = false;
        Widths before, after;
    };
    auto split = [](const Widths& w, double distance, int fine) {
        Sides s;
        double sum = 0.0;
        std::size_t k = 0;
        while (k < w.size() && sum < distance - 1e-6) sum += w[k++];
        if (std::abs(sum - distance) > 1e-6 || k + static_cast<std::size_t>(fine) > w.size()) return s;
        for (int f = 0; f < fine; ++f) {
            if (w[k + static_cast<std::size_t>(f)] != 10.0) return s;
        }
        s.found = true;
        s.before.assign(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(k));
        s.after.assign(w.begin() + static_cast<std::ptrdiff_t>(k) + fine, w.end());
        return s;
    };
    Grid whole;
    grid("0,0,10000,10000", whole);
    const Sides cols = split(whole.delr, 1000.0, 2), rows = split(whole.delc, 1000.0, 1);
    ASSERT_TRUE(cols.found && rows.found);

    struct Case {
        const char* extent;
        double west, width, north, height;
        bool keeps_west, keeps_east, keeps_north, keeps_south;
    };
    const Case cases[] = {
        {"0,500,10000,10000", 1000.0, 2020.0, 1000.0, 1510.0, true, true, true, false},  // south clipped
        {"0,0,10000,1500", 1000.0, 2020.0, 490.0, 1500.0, true, true, false, true},      // north clipped
        {"600,0,10000,10000", 400.0, 1420.0, 1000.0, 2010.0, false, true, true, true},   // west clipped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extent);
        Grid g;
        grid(c.extent, g);
        EXPECT_NEAR(std::accumulate(g.delr.begin(), g.delr.end(), 0.0), c.width, 1e-6);
        EXPECT_NEAR(std::accumulate(g.delc.begin(), g.delc.end(), 0.0), c.height, 1e-6);
        const Sides x = split(g.delr, c.west, 2), y = split(g.delc, c.north, 1);
        ASSERT_TRUE(x.found);
        ASSERT_TRUE(y.found);
        if (c.keeps_west) {
            EXPECT_EQ(x.before, cols.before);
        }
        if (c.keeps_east) {
            EXPECT_EQ(x.after, cols.after);
        }
        if (c.keeps_north) {
            EXPECT_EQ(y.before, rows.before);
        }
        if (c.keeps_south) {
            EXPECT_EQ(y.after, rows.after);
        }
    }
}

// Bad run files stop with status 1 and a message that names the run file
// and the line.
TEST_F(Rf2gv, BadRunFilesStopNamingFileAndLine) {
    struct Case {
        const char* what;
        std::function<void(RunFile&)> edit;
        const char* message;
        int line;
    };
    const std::vector<Case> cases{
        {"unknown key", [](RunFile& r) { r.headers += "\n1 0 (xyz)"; }, "Unknown keyword (XYZ)", 11},
        {"window outside", [](RunFile& r) { r.extent = "0 0 1500 1500"; }, "lies outside the extent", 11},
        {"period out of order", [](RunFile& r) { r.periods.replace(0, 1, "2"); }, "iper.ne.kper", 20},
        {"too many recharge arrays",
         [](RunFile& r) {
             r.periods = "1 0.0 STEADY-STATE 1\n11 (rch)";
             for (int i = 0; i < 11; ++i) r.periods += "\n1,1,0,1";
         },
         "Error, increase mxrech", 32},
        {"layer beyond MXNLAY", [](RunFile& r) { r.modules += "\n1 (shd)"; r.modules.replace(r.modules.find("1,1.0,0.0,10.0"), 1, "2"); },
         "larger than MXNLAY", 16},
        {"short entry", [](RunFile& r) { r.modules.replace(r.modules.find("1,1.0,0.0,500.0"), 15, "1,1.0"); },
         "Expected to read more on line: [1,1.0]", 18},
        {"nlay above mxnlay", [](RunFile& r) { r.line2 = "2 1 1 0 1 0 0 0"; }, "NLAY.EQ.0.OR.NLAY.GT.MXNLAY", 2},
        // A layer count to reserve for far beyond what the file can name.
        // Each side fits an int, the cells of the window do not.
        {"window of more cells than an int numbers",
         [](RunFile& r) { r.windows = "1000.0 1000.0 2000.0 1600.0 0.001 200.0"; },
         "ERROR The simulation window of 1400000 x 1000000 cells in 1 layers, 1400000000000 cells, is beyond", 11},
        {"mxnlay beyond the file", [](RunFile& r) { r.line2 = "1 1999999992 1 0 1 0 0 0"; },
         "MXNLAY (1999999992) exceeds what the file can hold", 2},
        {"module without data", [](RunFile& r) { r.modules.replace(0, 1, "0"); }, "activated in header, but NO data",
         13},
        {"missing period block", [](RunFile& r) { r.periods = "1 0.0 STEADY-STATE 1"; },
         "Missing data in Package-block", 20},
        // An entry one value short took its value from the addition.
        {"entry one value short", [](RunFile& r) { r.modules.replace(r.modules.find("1,1.0,0.0,500.0"), 15, "1,1.0,500.0"); },
         "Expected to read more on line: [1,1.0,500.0] of module TRANSMISSIVITIES (KDW): it holds 3 values where 4 "
         "belong", 18},
        {"factor no number", [](RunFile& r) { r.modules.replace(r.modules.find("1,1.0,0.0,500.0"), 15, "1,1.O,0.0,500.0"); },
         "Expected to read more on line: [1,1.O,0.0,500.0] of module TRANSMISSIVITIES (KDW): the factor \"1.O\" is no "
         "number", 18},
        {"value with letters", [](RunFile& r) { r.modules.replace(r.modules.find("1,1.0,0.0,500.0"), 15, "1,1.0,0.0,5OO.0"); },
         "the value \"5OO.0\" of the entry for layer 1 of module TRANSMISSIVITIES (KDW) is no number, and no file", 18},
        {"value NaN", [](RunFile& r) { r.modules.replace(r.modules.find("1,1.0,0.0,500.0"), 15, "1,1.0,0.0,NaN"); },
         "the value \"NaN\" of the entry for layer 1 of module TRANSMISSIVITIES (KDW) is no number", 18},
        {"recharge beyond single precision", [](RunFile& r) { r.periods.replace(r.periods.find("2.0"), 3, "1e308"); },
         "the value \"1e308\" of the entry for layer 1 of package RECHARGE (RCH) is beyond the numbers of the model", 22},
        {"factor beyond single precision", [](RunFile& r) { r.periods.replace(r.periods.find("1,1.0"), 5, "1,1e39"); },
         "the factor 1e+39 of the entry for layer 1 of package RECHARGE (RCH) is beyond the numbers of the model", 22},
        {"boundary code no integer", [](RunFile& r) { r.modules.replace(r.modules.find("1,1.0,0.0,1\n"), 12, "1,1.0,0.0,1.5\n"); },
         "(BND) is no integer, which a boundary code is", 14},
        {"layer twice", [](RunFile& r) { r.modules.replace(r.modules.find("1 (kdw)\n"), 8, "2 (kdw)\n1,1.0,0.0,300.0\n"); },
         "layer 1 of module TRANSMISSIVITIES (KDW) is given twice, at lines 18 and 19", 19},
        {"layer missing",
         [](RunFile& r) {
             r.line2 = "2 2 1 0 1 0 0 0";
             r.headers += "\n1 0 (vcw)";
             r.modules = "2 (bnd)\n1,1.0,0.0,1\n2,1.0,0.0,1\n2 (shd)\n1,1.0,0.0,10.0\n2,1.0,0.0,10.0\n"
                         "1 (kdw)\n1,1.0,0.0,500.0\n1 (vcw)\n1,1.0,0.0,100.0";
         },
         "module TRANSMISSIVITIES (KDW) gives no line for layer 2 of the 2 layers it needs a line for (it gives layer 1)",
         20},
        {"negative storage",
         [](RunFile& r) {
             r.headers += "\n1 0 (sto)";
             r.modules += "\n1 (sto)\n1,1.0,0.0,-1.0E-4";
         },
         "of module STORAGE_COEFFICIENTS (STO) gives -0.0001: it must not be negative", 21},
        {"negative head closure", [](RunFile& r) { r.solver = "50 30 -0.0001 1.0 0.98"; },
         "the head closure (HCLOSE) of the solver line is -0.0001: it must be larger than 0", 4},
        {"residual closure 0", [](RunFile& r) { r.solver = "50 30 0.0001 0.0 0.98"; },
         "the residual closure (RCLOSE) of the solver line is 0: it must be larger than 0", 4},
        // The solver line is line 4 here: its message gives that number alone.
        {"solver line unreadable", [](RunFile& r) { r.solver = "50 30 x 1.0 0.98"; },
         "ERROR reading the solver line:50 30 x 1.0 0.98 (run file model.run, line 4)", 4},
        {"heading without its save switch", [](RunFile& r) { r.periods.replace(0, 20, "1 0.0 STEADY-STATE"); },
         "the heading [1 0.0 STEADY-STATE] of stress period 1 lacks its save switch", 20},
        {"period length no number", [](RunFile& r) { r.periods.replace(0, 5, "1 NaN"); },
         "the length \"NaN\" of the heading [1 NaN STEADY-STATE 1] of stress period 1 is no number of days", 20},
        {"date no date",
         [](RunFile& r) {
             r.headers += "\n1 0 (sto)";
             r.modules += "\n1 (sto)\n1,1.0,0.0,0.1";
             r.periods.replace(0, 20, "1 1.0 20000230 1");
         },
         "the date \"20000230\" of transient stress period 1 is no date yyyymmdd: month 2 of 2000 has no day 30", 23},
        {"dates out of order",
         [](RunFile& r) {
             r.line2 = "1 1 2 0 1 0 0 0";
             r.headers += "\n1 0 (sto)";
             r.modules += "\n1 (sto)\n1,1.0,0.0,0.1";
             r.periods = "1 1.0 20000105 1\n1 (rch)\n1,1.0,0.0,2.0\n2 1.0 20000105 1\n-1 (rch)";
         },
         "the date 20000105 of stress period 2 does not come after 20000105, the date of stress period 1", 26},
    };
    for (const Case& c : cases) {
        RunFile rf;
        c.edit(rf);
        const Translation t = translate(rf);
        EXPECT_EQ(t.how.status, 1) << c.what << "\n" << t.how.out;
        EXPECT_NE(t.how.out.find(c.message), std::string::npos) << c.what << "\n" << t.how.out;
        EXPECT_NE(t.how.out.find("(run file model.run, line " + std::to_string(c.line) + ")"), std::string::npos)
            << c.what << "\n" << t.how.out;
    }
    // An empty run file names no line at all.
    put("model.run", "");
    const Translation empty = translate_as("-runfile model.run");
    EXPECT_EQ(empty.how.status, 1) << empty.how.out;
    EXPECT_NE(empty.how.out.find("ERROR reading the output folder: (run file model.run, which holds no line)"),
              std::string::npos)
        << empty.how.out;
    const Translation missing = translate_as("-runfile nothere.run");
    EXPECT_EQ(missing.how.status, 1);
    EXPECT_NE(missing.how.out.find("RUN-FILE nothere.run does not exists!"), std::string::npos);
}

// Between the blocks of one period and the heading of the next the
// heading search passes over what is no heading: the block of a package
// the header lines do not name (its key in brackets and a comment after
// it) and its entry lines, whose first number may be the next period's.
// Only the comment after the key made it a line of four items.
TEST_F(Rf2gv, LinesBetweenPeriodsThatAreNoHeadingsArePassedOver) {
    RunFile rf;
    rf.line2 = "1 2 2 0 1 0 0 0";
    rf.periods =
        "1 0.0 STEADY-STATE 1\n1 (rch)\n1,1.0,0.0,2.0\n"
        "2 (drn) unnamed drains\n2,1.0,0.0,5\n2,1.0,0.0,drains.vgf\n"
        "2 0.0 STEADY-STATE 1\n-1 (rch)";
    const Translation t = translate(rf);
    ASSERT_FALSE(t.how.stopped) << t.how.out;
    const Lines dis = t.lines("model.dis");
    EXPECT_EQ(std::count_if(dis.begin(), dis.end(), [](const std::string& l) { return l.find(" SS ") != std::string::npos; }),
              2);
}

TEST_F(Rf2gv, FlowCommandOptions) {
    // A name file in quotes keeps its blank and comes back without quotes.
    const Translation nam = translate_as("-namfile \"my dir/x.nam\"");
    ASSERT_FALSE(nam.how.stopped);
    EXPECT_EQ(nam.cmd, "my dir/x.nam");
    EXPECT_EQ(nam.workdir, "my dir");
    EXPECT_EQ(translate_as("-nam x.nam").workdir, ".\\");
    // A start time given on the flow command is passed on.
    RunFile rf;
    const Translation st = translate(rf, "-runfile model.run -starttime 19990101");
    ASSERT_FALSE(st.how.stopped) << st.how.out;
    EXPECT_EQ(st.cmd, "\"model.nam\" -starttime 19990101");
    // The pause codes as the usage text gives them: 0 pause, 1 continue.
    EXPECT_EQ(translate(rf, "-runfile model.run -rfopt 0 0").pauseflag, 1);
    EXPECT_EQ(translate(rf, "-runfile model.run -rfopt 1 0").pauseflag, 0);
    // A second number of -rfopt beyond the submodels is refused.
    const Translation only = translate(rf, "-runfile model.run -rfopt 1 2");
    EXPECT_EQ(only.how.status, 1);
    EXPECT_NE(only.how.out.find("IFLAG(2).GT.NMULT"), std::string::npos);
}

TEST_F(Rf2gv, OutputControlWithoutSavedPeriodsStillReads) {
    RunFile rf;
    rf.headers = "1 0 (bnd)\n1 1 1 (shd)\n1 0 (kdw)\n1 0 (rch)";
    rf.periods = "1 0.0 STEADY-STATE 0\n1 (rch)\n1,1.0,0.0,2.0";
    const Translation t = translate(rf);
    ASSERT_FALSE(t.how.stopped) << t.how.out;
    EXPECT_EQ(t.lines("model.oc"), (Lines{"head save unit 31", "period 1 step 1"}));
}

// Iteration counts whose product no int holds: the product is only the
// default of an option that is not used, and the counts go to the solver
// file as read.
TEST_F(Rf2gv, SolverCountsBeyondAnIntProductAreTranslated) {
    RunFile rf;
    rf.solver = "50 2147483647 0.0001 1.0 0.98";
    const Translation t = translate(rf);
    ASSERT_FALSE(t.how.stopped) << t.how.out;
    EXPECT_EQ(t.lines("model.pcg"),
              (Lines{"# Preconditioned Conjugate-Gradient Package", "50 2147483647 1", "1e-04 1 0.98 1 1 0 1"}));
}

TEST_F(Rf2gv, BackslashOutputFolderIsCreated) {
    RunFile rf;
    rf.outdir = "results\\run1";
    const Translation t = translate(rf);
    ASSERT_FALSE(t.how.stopped) << t.how.out;
    EXPECT_TRUE(fs::exists(dir() / "results" / "run1" / "gv2005_tmp" / "model.nam"));
}

TEST_F(Rf2gv, ParallelKrylovSolverFile) {
    RunFile rf;
    rf.solver = "-50 30 0.01 10.0 0.97 0 1 1";
    rf.windows = "1000.0 1000.0 2000.0 1600.0 100.0 0";
    bool merge = false;
    const Translation t = translate(rf);
    ASSERT_FALSE(t.how.stopped) << t.how.out;
    (void)merge;
    EXPECT_EQ(read_lines(dir() / "out" / "gv2005_tmp" / "model.vuv"),
              (Lines{"# Parallel Krylov Solver Package", "isolver 1", "npc 2", "hclosepks 0.01", "rclosepks 10",
                     "mxiter 50", "innerit 30", "relax 0.97", "pressakey", "end"}));
    EXPECT_FALSE(fs::exists(dir() / "out" / "gv2005_tmp" / "model.pcg"));
    rf.windows = "1000.0 1000.0 2000.0 1600.0 100.0 200";
    const Translation buffered = translate(rf);
    EXPECT_EQ(buffered.how.status, 1);
    EXPECT_NE(buffered.how.out.find("BUFEER>0 with VUV"), std::string::npos);
}

TEST(Rf2gvValues, ConstantWordsAndArrayControlLines) {
    double v = 0;
    EXPECT_FALSE(ZOR_RF2GV::is_constant_word("12/kd.vgf", v));
    EXPECT_FALSE(ZOR_RF2GV::is_constant_word("kd.vgf", v));
    EXPECT_TRUE(ZOR_RF2GV::is_constant_word(" 1.5D2 ", v));
    EXPECT_EQ(v, 150.0);

    RF2GV_MODULE::RESET();
    vesk_test::ScratchDir d("vesk_rf2gv_arr");
    const std::string name = d.path("a.txt");
    fio::OpenSpec spec;
    spec.action = fio::Action::Write;
    ASSERT_EQ(fio::open(77, name, spec), 0);
    RF2GV_MODULE::ARRREAD a;
    a.KEYW = "constant";
    a.CNST = 3;
    a.FCT = 2;
    a.IMP = 1;
    a.POW = 2;
    RF2GV_MODULE::WRITEARRAYREAD(a, 77);
    a.ITYPE = 2;
    a.FCT = 0.5;
    a.IMP = 0;
    a.POW = 0;
    RF2GV_MODULE::WRITEARRAYREAD(a, 77);
    RF2GV_MODULE::ARRREAD f;
    RF2GV_MODULE::WRITEARRAYREAD(f, 77);  // no file: no line
    f.FNAME = "..\\data\\k.vgf";
    f.IMP = -2;
    RF2GV_MODULE::M().RUNDIR = "/models/run";
    RF2GV_MODULE::WRITEARRAYREAD(f, 77);
    fio::close(77);
    EXPECT_EQ(read_lines(name), (Lines{"constant 49", "constant 1",
                                       "open/close '/models/data/k.vgf' fct=1_imp=-2 (free) -1 scaling -1 -1"}));
}

}  // namespace

namespace {

TEST_F(Rf2gv, ModuleFilesOfCreepAnisotropyPerchedWaterAndStreambeds) {
    RunFile rf;
    rf.line2 = "2 2 1 0 1 0 0 0";
    rf.headers =
        "1 0 (bnd)\n1 0 (shd)\n1 0 (kdw)\n1 0 (vcw)\n1 0 (sto)\n1 0 (ani)\n1 0 (pwt)\n1 1 2 (scr)\n1 0 (sft)\n"
        "1 0 (con)\n1 0 (riv)\n1 1 1 (evt)";
    rf.modules =
        "2 (bnd)\n1,1,0,1\n2,1,0,1\n2 (shd)\n1,1,0,1\n2,1,0,1\n2 (kdw)\n1,1,0,1\n2,1,0,1\n1 (vcw)\n1,1,0,1\n"
        "2 (sto)\n1,1,0,0.1\n2,1,0,0.1\n"
        "1 (ani)\n1,1,0,0.5\n2,1,0,30\n"
        "1 (pwt)\n1,0,top.vgf\n1,0,0.2\n1,0,0.3\n1,0,0.4\n1,0,0.5\n1,0,100\n"
        "1 (scr)\n1,0,1.5\n1,0,2.5\n1,0,3.5\n2,1,0,11\n2,1,0,12\n2,1,0,13\n2,1,0,14\n2,1,0,15\n2,1,0,16\n2,1,0,17\n"
        "1,1,0,5\n2,1,0,6\n"
        "3 (sft)\n1,1,0,0.5\n1,1,0,2.0\n1,1,0,9\n1,1,0,9\n1,1,0,9\n1,1,0,9\n"
        "2 (con)\n1,1,0,1\n2,1,0,2";
    rf.periods =
        "1 1.0 19900101 1\n1 (riv)\n1,1,0,10\n1,1,0,5\n1,1,0,4\n1,1,0,1\n1,1,0,0.3\n"
        "1 (evt)\n-1,1,0,evt.vgf\n1,1,0,3.0\n1,1,0,1.5";
    const Translation t = translate(rf);
    ASSERT_FALSE(t.how.stopped) << t.how.out;
    EXPECT_EQ(t.lines("model.ani"), (Lines{"constant 0.5", "constant 0", "constant 1", "constant 30"}));
    EXPECT_EQ(t.lines("model.pwt"), (Lines{"open/close 'top.vgf' fct=1 (free) -1 scaling 7 0", "constant 0.2",
                                           "constant 0.3", "constant 0.4", "constant 0.5", "constant 100"}));
    Lines scr{"39 1 1 0 0 0 2 0 0", "2", "-1 0 -1 0 -1 0 -1 0", "constant 1.5", "constant 2.5", "constant 3.5",
              "constant 11", "constant 12", "constant 13", "constant 14", "constant 15", "constant 16",
              "constant 5", "constant 6"};
    std::string fmt, oc = "1 1 1 1";
    for (int q = 0; q < 13; ++q) {
        fmt += (q ? " " : "") + std::string("0 39");
        oc += " 0 1";
    }
    scr.push_back(fmt);
    scr.push_back(oc);
    EXPECT_EQ(t.lines("model.scr"), scr);
    // Concentrations add the fifth river value and its auxiliary variable;
    // the streambed arrays come first.
    EXPECT_EQ(t.lines("model.riv"),
              (Lines{"# River Package file", "1 0 sft aux rfct aux rcnc aux isub rfact rfct rconc rcnc rsubsys isub",
                     "constant 0.5", "constant 2", "1", "gcd 00001", "1", "1 1", "constant 10", "constant 5",
                     "constant 4", "constant 1", "constant 0.3"}));
    // A negative layer: option 3; the rate in millimetres per day.
    EXPECT_EQ(t.lines("model.evt"),
              (Lines{"# Evapotranspiration Package file", "3 0", "1 1 1", "constant 3",
                     "open/close 'evt.vgf' fct=0.001 (free) -1 scaling 11 1", "constant 1.5"}));
    const Lines nam = t.lines("model.nam");
    for (const char* l : {"ani 20 'model.ani'", "scr 27 'model.scr'", "pwt 28 'model.pwt'", "evt 26 'model.evt'"}) {
        EXPECT_NE(std::find(nam.begin(), nam.end(), l), nam.end()) << l;
    }
    EXPECT_EQ(std::count_if(nam.begin(), nam.end(), [](const std::string& l) { return l.starts_with("con "); }), 0);
    EXPECT_EQ(nam.back().substr(0, 30), "data(binaryvgf) 39 'bdgibs,sub");
    EXPECT_NE(std::find(t.lines("model.oc").begin(), t.lines("model.oc").end(), "save budget 39 2"),
              t.lines("model.oc").end());
}

// The creep-subsidence package takes no quasi-3-D confining beds: with it
// the discretization has none, its surfaces are the top of layer 1 and the
// bottom of each layer, and the layers meet through the vertical resistance
// (block-centred form) or their own vertical conductivities (layer-property
// form). A conductivity of the confining beds (kvv) then has nowhere to go
// and is refused.
TEST_F(Rf2gv, CreepSubsidenceLayersLieOnEachOther) {
    RunFile rf;
    rf.line2 = "2 2 1 0 1 0 0 0";
    const std::string scr = "\n1 (scr)\n1,0,0\n1,0,1.7\n1,0,2\n2,1,0,10\n2,1,0,0.01\n2,1,0,0.1\n2,1,0,0.005\n"
                            "2,1,0,1\n2,1,0,0\n2,1,0,0\n1,1,0,0\n2,1,0,0";
    const std::string layers = "2 (bnd)\n1,1,0,-1\n2,1,0,1\n2 (shd)\n1,1,0,10\n2,1,0,10\n"
                               "2 (top)\n1,1,0,20\n2,1,0,-5\n2 (bot)\n1,1,0,-2\n2,1,0,-50\n";
    rf.headers = "1 0 (bnd)\n1 0 (shd)\n1 0 (kdw)\n1 0 (vcw)\n1 0 (top)\n1 0 (bot)\n1 0 (scr)";
    rf.modules = layers + "2 (kdw)\n1,1,0,100\n2,1,0,100\n1 (vcw)\n1,1,0,250" + scr;
    const Translation t = translate(rf);
    ASSERT_FALSE(t.how.stopped) << t.how.out;
    const Lines dis = t.lines("model.dis");
    ASSERT_GE(dis.size(), 8u);
    EXPECT_EQ(dis[2], "0 0");
    // The top of layer 2 (-5) is no surface: the layer reaches up to -2.
    EXPECT_EQ((Lines{dis[5], dis[6], dis[7], dis[8]}),
              (Lines{"constant 20", "constant -2", "constant -50", dis[8]}));
    EXPECT_NE(dis[8], "constant -5");
    const Lines bcf = t.lines("model.bcf6");
    EXPECT_NE(std::find(bcf.begin(), bcf.end(), "constant 0.004"), bcf.end()) << "1 / 250 d";

    // Layer-property form (the header names a vertical resistance, which
    // that form does not write): no confining-bed conductivity line.
    rf.headers = "1 0 (bnd)\n1 0 (shd)\n1 0 (khv)\n1 0 (vcw)\n1 0 (top)\n1 0 (bot)\n1 0 (scr)";
    rf.modules = layers + "2 (khv)\n1,1,0,5\n2,1,0,3\n1 (vcw)\n1,1,0,250" + scr;
    const Translation l = translate(rf);
    ASSERT_FALSE(l.how.stopped) << l.how.out;
    EXPECT_EQ(l.lines("model.lpf"),
              (Lines{"# no vertical anisotropy (kva) for layer 1 2: constant 1", "0 3.4028235e+38 0 STORAGECOEFFICIENT",
                     " 0 0", " 0 0", " 1. 1.", " 1 1", " 0 0", "constant 5", "constant 1", "constant 3",
                     "constant 1"}));
    rf.headers += "\n1 0 (kvv)";
    rf.modules += "\n1 (kvv)\n1,1,0,0.01";
    const Translation k = translate(rf);
    EXPECT_EQ(k.how.status, 1);
    EXPECT_NE(k.how.out.find("kvv gives the confining beds between layers, which the creep-subsidence module (scr) "
                             "cannot take"),
              std::string::npos)
        << k.how.out;
}

TEST_F(Rf2gv, HeaderDatasetsMeasurementsScenarioAndRunCheck) {
    RunFile rf;
    rf.line2 = "1 1 1 0 1 0 0 -2";
    put("obs1.vpf", "x\n");
    fs::create_directories(dir() / "data");
    put("data/obs2.vpf", "x\n");
    rf.line2 += "\nobs1.vpf\ndata/obs2.vpf 1 4 5 6 7 8";
    rf.ds4 = "1 1 0 0 1 1 0.25";
    rf.windows += "\n'scen.txt'";
    put("scen.txt", "");
    const Translation t = translate(rf);
    ASSERT_FALSE(t.how.stopped) << t.how.out;
    EXPECT_NE(t.how.out.find("  - obs2.vpf"), std::string::npos);
    const ZOR_RF2GV::Settings& s = ZOR_RF2GV::S();
    ASSERT_EQ(s.TS.size(), 2u);
    EXPECT_EQ(s.TS[0].VPFTYPE, 1);
    EXPECT_EQ(s.TS[0].IXCOL, 1);
    EXPECT_EQ(s.TS[1].VPFNAME, "data\\obs2.vpf");
    EXPECT_EQ(s.TS[1].IVCOL, 8);
    EXPECT_EQ(s.ISUBSYSDEF, 1);
    // Seven items of dataset 4: only the minimum transmissivity.
    EXPECT_EQ(t.lines("model.bcf6")[0], "0 3.4028235e+38 0 0 0 0 MINKD 0.25");
    EXPECT_NE(vesk_test::read_file(dir() / "out" / "log_1.0.txt").find("Using Scenario File: "), std::string::npos);

    rf.line2 = "1 1 1 0 1 0 0 1\nmissing.vpf";
    const Translation m = translate(rf);
    EXPECT_EQ(m.how.status, 1);
    EXPECT_NE(m.how.out.find("VPF-file does not exist"), std::string::npos);

    // The run check lists the files that do not exist and ends with status 1.
    RunFile check;
    check.line2 = "1 1 1 1 1 1 0 0";
    check.modules = "1 (bnd)\n1,1.0,0.0,ibound.vgf\n1 (shd)\n1,1.0,0.0,'heads.vgf'\n1 (kdw)\n1,1.0,0.0,500.0";
    put("ibound.vgf", "");
    fs::remove_all(dir() / "out");
    const Translation c = translate(check);
    EXPECT_EQ(c.how.status, 1);
    EXPECT_NE(c.how.out.find("Finished checking Run-file ..."), std::string::npos);
    EXPECT_EQ(read_lines(dir() / "RF2GV_1.0.log"),
              (Lines{"Non-existing files:", "", "      Line File", "         6 heads.vgf"}));
    EXPECT_FALSE(fs::exists(dir() / "out" / "gv2005_tmp" / "model.dis"));
}

TEST_F(Rf2gv, ModulesTableReport) {
    RunFile rf;
    rf.headers += "\n0 0 (ani)";
    // The block of an inactive module is passed over unread.
    rf.modules += "\n1 (ani)\n1,1,0,5";
    const Translation t = translate(rf);
    ASSERT_FALSE(t.how.stopped) << t.how.out;
    EXPECT_NE(t.how.out.find("\n Module   2     present   active  IBOUND\n"), std::string::npos) << t.how.out;
    EXPECT_NE(t.how.out.find("\n Module   8     present  inactive ANISOTROPY\n"), std::string::npos);
    EXPECT_NE(t.how.out.find("\n Module  10 not present           TOP_OF_AQUIFER\n"), std::string::npos);
    EXPECT_NE(t.how.out.find("\n Package  6     present   active  RECHARGE\n"), std::string::npos);
}

TEST_F(Rf2gv, GridOfABoundaryRaster) {
    vesk_test::Override<int> mode(VESK_VGF::VGFWRITEMODE, 1);
    VESK_VGF::VGFOBJECT v = vgftest::make_raster(3, 2, 4, true, false);
    VESK_VGF::VGFALLOCATEX(v);
    ASSERT_TRUE(VESK_VGF::VGFWRITE(v, path("bnd.vgf")));
    RunFile rf;
    rf.line2 = "1 1 1 0 0 0 0 0";
    rf.ds4 = "0 1 0 0 0";
    rf.windows.clear();
    rf.extent = "bnd.vgf";
    std::string text = rf.text();
    text.replace(text.find("\n\nNOT READ"), 2, "\n");
    put("model.run", text);
    const Translation t = translate_as("-runfile model.run");
    ASSERT_FALSE(t.how.stopped) << t.how.out;
    const Lines dis = t.lines("model.dis");
    EXPECT_EQ(dis[1], "1 2 3 1 4 2 tbcheck");
    EXPECT_EQ(dis[3], "INTERNAL,1.0,(FREE),-1");
    EXPECT_EQ(dis[4], "10 20 30");
    EXPECT_EQ(dis[5], "INTERNAL,1.0,(FREE),-1");
    EXPECT_EQ(dis[6], "5 10");
    // The model is the raster: every side lies on the extent.
    const Lines met = t.lines("model.met");
    EXPECT_EQ(met[0], "coord_xll 100.000");
    EXPECT_EQ(std::count_if(met.begin(), met.end(), [](const std::string& l) { return l.starts_with("ibound_fixed"); }),
              0);
}

}  // namespace

namespace {

// Block headings: what the finder takes, what it passes over.
TEST_F(Rf2gv, BlockHeadingsAndEntryLayers) {
    RunFile rf;
    rf.modules =
        "2 BND\n2 (BN)\n1 (rch)\n1,1,0,77\n2 ( bnd)\n"  // no headings, and a package block: passed over
        "1,x(Bnd)y\n1,1.0,0.0,1\n1 (shd)\n1,0.5,2.0,10.0\n1 (KdW)\n1,1.0,0.0,500.0";
    rf.periods = "1 0.0 result 1\n1 (rch)\n-3,1.0,0.0,2.0";
    const Translation t = translate(rf);
    ASSERT_FALSE(t.how.stopped) << t.how.out;
    EXPECT_NE(t.how.out.find("Constant Value becomes 7.000"), std::string::npos);
    EXPECT_NE(t.how.out.find("name STEADY-STATE as result name for steady-state simulations"), std::string::npos);
    // A negative recharge layer: the first active layer (option 3).
    EXPECT_EQ(t.lines("model.rch"), (Lines{"# Recharge Package file", "3 0 addrech", "1 -1", "constant 0.002"}));
    EXPECT_NE(t.how.out.find("\t# Will be assigned to first active model layer"), std::string::npos);

    struct Case {
        const char* periods;
        const char* message;
    };
    for (const Case& c : {Case{"1 0.0 STEADY-STATE 1\n1 (rch)\n0,1.0,0.0,2.0",
                               "Modellayer number equal to zero for RECHARGE package!"},
                          Case{"1 5.0 20000101 1\n1 (rch)\n1,1.0,0.0,2.0",
                               "No storage loaded, therefore no transient simulation allowed."},
                          Case{"1 -5.0 20000101 1\n1 (rch)\n1,1.0,0.0,2.0", "Error, delt.lt.0.0 for timestep 1"},
                          Case{"1 0.0 STEADY-STATE 1\n1 (XYZ)\n1,1.0,0.0,2.0", "Unknown keyword (XYZ)"}}) {
        rf.periods = c.periods;
        const Translation bad = translate(rf);
        EXPECT_EQ(bad.how.status, 1) << c.periods;
        EXPECT_NE(bad.how.out.find(c.message), std::string::npos) << c.periods << "\n" << bad.how.out;
    }
}

}  // namespace
