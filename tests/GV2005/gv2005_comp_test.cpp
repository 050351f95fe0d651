// The flow-model component entries, driven in process as the driver drives
// them, on small models written into a scratch folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "cfn_date.hpp"
#include "fio_units.hpp"
#include "gv2005_comp.hpp"
#include "gwf2bas7.hpp"
#include "gwf2bcf7.hpp"
#include "gwf2met1.hpp"
#include "pcg7.hpp"
#include "rdrs_fsplit.hpp"
#include "vesk_stop.hpp"
#include "vesk_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using namespace M_GV2005_MAIN;

double gv_comp_mjd(int date, int h = 0, int m = 0, int s = 0) {
    double t = 0.0;
    CFN_DATEHMS2MJD(date, h, m, s, t);
    return t;
}

std::size_t gv_comp_count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
    return n;
}

using vesk_test::StopOutcome;

// Runs f with the console captured, catching a stop.
template <class F>
StopOutcome capture(F&& f) {
    return vesk_test::run_captured(std::forward<F>(f));
}

// A model of one layer and one row between two constant heads, confined, with
// the PCG solver; the discretization, solver and extra name-file entries vary
// by test.
struct ModelSpec {
    std::string dis_first = "1 1 5 1 4 2";
    std::string periods = "1.0 1 1.0 SS";
    std::string pcg = "20 30 1\n1.0E-6 1.0E-6 1.0 2 1 0 1.0\n";
    std::string storage;  // a storage array line for a model with transient periods
    std::string extra;    // further name-file entries
};

class Comp : public ::testing::Test, public vesk_test::ScratchDir {
protected:
    Comp() : vesk_test::ScratchDir("vesk_comp") {}

    void TearDown() override {
        GWF2BCF7DA(1);
        PCG7DA(1);
        GWF2MET1DA(1);
        if (gwf2bas7::grid_exists(1)) GWF2BAS7DA(1);
        FSPLITNULL(1);
        SGWF2INS1DA(1);
        fio::close_all();
    }

    void write(const std::string& name, const std::string& text) const { put(name, text); }
    std::string listing() const {
        fio::flush_all();
        return get("m.lst");
    }

    // Writes the model and returns the argument text of the component.
    std::string model(const ModelSpec& s, const std::string& args_tail = "") {
        write("m.dis", "# test model\n" + s.dis_first + "\n0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 10.0\n"
                       "CONSTANT 0.0\n" + s.periods + "\n");
        write("m.bas", "FREE\nINTERNAL 1 (FREE) 0\n-1 1 1 1 -1\n-999.0\nINTERNAL 1.0 (FREE) 0\n"
                       "4.0 0.0 0.0 0.0 0.0\n");
        write("m.bcf", "0 -1.0E30 0 1.0 1 0\n0\nCONSTANT 1.0\n" + s.storage + "CONSTANT 50.0\n");
        write("m.pcg", s.pcg);
        write("m.nam", "LIST 7 " + path("m.lst") + "\nBAS6 8 " + path("m.bas") + "\nDIS 9 " + path("m.dis") +
                           "\nBCF6 10 " + path("m.bcf") + "\nPCG 11 " + path("m.pcg") + "\n" + s.extra);
        return "\"" + path("m.nam") + "\"" + args_tail;
    }

    // GV2005_INITCOMPONENT and GV2005_INITSIMULATION at the model's time.
    void start(const std::string& args) {
        int st = -9;
        const StopOutcome o = capture([&] { GV2005_INITCOMPONENT(args, st); });
        ASSERT_FALSE(o.stopped) << o.out;
        ASSERT_EQ(st, 0);
        double t = 0.0;
        GV2005_GETCURRENTTIME(t, st);
        const StopOutcome o2 = capture([&] { GV2005_INITSIMULATION(t, st); });
        ASSERT_FALSE(o2.stopped) << o2.out;
        ASSERT_EQ(st, 0) << o2.out;
    }

    // One time step as the flow-only driver runs it; returns the start time
    // of the next step and the status of that query.
    struct Step {
        double end = 0.0, next = 0.0;
        int next_status = 0;
        bool last_in_period = false;
        int iterations = 0;
        bool stopped = false;  // the step stopped the run
        std::string out;       // its console
    };
    Step step(double time) {
        Step s;
        int st = 0;
        const StopOutcome o = capture([&] {
            GV2005_PREPARETIMESTEP(time, false, st);
            GV2005_INITTIMESTEP(time, st, s.last_in_period);
            GV2005_GETENDOFCURRENTTIMESTEP(s.end, st);
            bool conv = false;
            bool lim = false;
            do {
                GV2005_PERFORMITER(st, lim);
                GV2005_FINISHITER(conv, st);
                ++s.iterations;
            } while (!conv);
            GV2005_FINISHTIMESTEP(st, lim, nnotconv_);
            GV2005_GETBEGINOFNEXTTIMESTEP(s.next, s.next_status);
        });
        s.stopped = o.stopped;
        s.out = o.out;
        return s;
    }

    int nnotconv_ = 0;
    // A stop waits for Enter only on a terminal; tests never do.
    vesk_test::StdinSwap no_console_;
};

// ---- start time and argument text ------------------------------------------

TEST_F(Comp, StartTimeFromTheArgumentTextOrTheDefault) {
    const std::vector<std::pair<std::string, double>> cases = {
        {"m.nam", gv_comp_mjd(20000101)},
        {"m.nam -starttime 19991231.75", gv_comp_mjd(19991231, 18)},
        {"m.nam -start 20100615.5", gv_comp_mjd(20100615, 12)},
        {"m.nam -startt 20100615", gv_comp_mjd(20100615)},
        {"m.nam -star 20100615", gv_comp_mjd(20000101)},  // shorter than the accepted form
        {"m.nam -starttime 20000101.00001", gv_comp_mjd(20000101)},  // 0.864 s: the part of a second is dropped
        {"m.nam -starttime 20000101.9999999", gv_comp_mjd(20000101, 23, 59, 59)},
    };
    for (const auto& [args, expected] : cases) {
        int ig = 0;
        int st = -1;
        GV2005_ARGS(args, ig, st);
        ASSERT_EQ(st, 0);
        ASSERT_EQ(ig, 1);
        GV2005_ARGS_TIME(args, ig);
        EXPECT_EQ(g->TIMEVAL, expected) << args;
    }
    // A start value that is not above 0 leaves the time as created.
    int ig = 0;
    int st = 0;
    GV2005_ARGS("m.nam", ig, st);
    GV2005_ARGS_TIME("m.nam -starttime -5", ig);
    EXPECT_EQ(g->TIMEVAL, 0.0);
}

TEST_F(Comp, RunStateRecordsSwitchAndRelease) {
    int ig = 0;
    int st = 0;
    GV2005_ARGS("x", ig, st);
    RunState* mine = g;
    mine->IPERIOD = 7;
    SGWF2INS1PNT(ig);
    SGWF2INS1PSV(ig);
    EXPECT_EQ(g, mine);
    EXPECT_EQ(gv2005_comp::run_state(ig)->IPERIOD, 7);
    SGWF2INS1DA(ig);
    EXPECT_EQ(g, nullptr);
    EXPECT_EQ(gv2005_comp::run_state(ig), nullptr);
}

TEST_F(Comp, TheMetStartDateGivesTheStartAtMidnight) {
    // The argument text wins over the MET date.
    for (const auto& [tail, expected] : {std::pair<std::string, double>{"", gv_comp_mjd(19991231)},
                                         std::pair<std::string, double>{" -starttime 20200202", gv_comp_mjd(20200202)}}) {
        ModelSpec s;
        write("m.met", "COORD_XLL 0.0\nCOORD_YLL 0.0\nSTARTTIME YEAR 1999 MONTH 12 DAY 31 HOUR 6 MINUTE 30\n");
        s.extra = "MET 20 " + path("m.met") + "\n";
        const std::string args = model(s, tail);
        int st = -1;
        const StopOutcome o = capture([&] { GV2005_INITCOMPONENT(args, st); });
        ASSERT_FALSE(o.stopped) << o.out;
        EXPECT_EQ(st, 0);
        EXPECT_EQ(g->TIMEVAL, expected) << tail;
        TearDown();
        SetUp();
    }
}

// ---- initialisation ----------------------------------------------------------

TEST_F(Comp, AnEmptyArgumentTextFailsAfterTheBannerAndOpensNothing) {
    int st = 0;
    const StopOutcome o = capture([&] { GV2005_INITCOMPONENT("   ", st); });
    EXPECT_FALSE(o.stopped);
    EXPECT_NE(st, 0);
    EXPECT_NE(o.out.find("\n                                  Gravlon-2005\n"), std::string::npos) << o.out;
    EXPECT_EQ(gv_comp_count_of(o.out, std::string(79, '*')), 2u);
    EXPECT_EQ(o.out.find("Using NAME file"), std::string::npos);
    EXPECT_FALSE(fio::is_open(99));
}

TEST_F(Comp, InitialisationReadsTheNameFileAndFreesItsUnit) {
    // A name with a blank, quoted; its folder separators are part of it.
    fs::create_directories(dir() / "sub dir");
    ModelSpec s;
    s.extra = "OC 12 " + path("m.oc") + "\n";
    write("m.oc", "PERIOD 1 STEP 1\n PRINT BUDGET\n");
    model(s);
    fs::rename(path("m.nam"), path("sub dir/m x.nam"));
    int st = -1;
    const std::string args = "\"" + path("sub dir/m x.nam") + "\" -starttime 20000101";
    const StopOutcome o = capture([&] { GV2005_INITCOMPONENT(args, st); });
    ASSERT_FALSE(o.stopped) << o.out;
    EXPECT_EQ(st, 0);
    EXPECT_EQ(NAMFILE, path("sub dir/m x.nam"));
    EXPECT_NE(o.out.find(" Using NAME file: " + path("sub dir/m x.nam") + "\n"), std::string::npos);
    EXPECT_NE(o.out.find(" Run start date and time (yyyy/mm/dd hh:mm:ss): "), std::string::npos);
    EXPECT_EQ(INAMUN, 99);
    // Unit 99 is the unit of OPEN/CLOSE array files.
    EXPECT_FALSE(fio::is_open(99));
    EXPECT_EQ(g->NSOL, 1);
    // Keys land in the slots of the package-type table.
    const vesk::Array<int, 1>& IU = GLOBAL::g->IPKUNIT;
    EXPECT_EQ(IU(1), 10);
    EXPECT_EQ(IU(12), 12);
    EXPECT_EQ(IU(13), 11);
    EXPECT_EQ(IU(24), 9);
}

TEST_F(Comp, ConflictingPackageCombinationsStopWithTheirMessages) {
    write("other.txt", "# never read\n");
    const std::string other = path("other.txt");
    const std::vector<std::tuple<std::string, int, std::string>> cases = {
        {"MNW1 20 " + other + "\nMNW2 21 " + other + "\n", 99,
         " \n MNW1 and MNW2 cannot both be active in the same simulation\n"},
        {"VDF 20 " + other + "\nLAK 21 " + other + "\n", 99,
         " VDF package is not supported for packages: \n PWT,HUF2,LAK,FHB,RES,STR,IBS,ETS,DRT,UZF,SFR\n"
         " MNW1,MNW2,SUB,SWT,SCR. Program terminated\n"},
        {"VDF 20 " + other + "\nUZF 21 " + other + "\n", 99,
         " VDF package is not supported for packages: \n PWT,HUF2,LAK,FHB,RES,STR,IBS,ETS,DRT,UZF,SFR\n"},
        // The lower-case keys can never match an (upper-cased) file type.
        {"lmg 20 " + other + "\n", 99, "ILLEGAL FILE TYPE IN NAME FILE: LMG"},
        {"VDF 20 " + other + "\nWEL 21 " + other + "\n", 0, ""},
        {"MNW2 21 " + other + "\n", 0, ""},
    };
    for (const auto& [extra, status, text] : cases) {
        write("other.txt", "# never read\n");
        ModelSpec s;
        s.extra = extra;
        const std::string args = model(s);
        int st = -1;
        const StopOutcome o = capture([&] { GV2005_INITCOMPONENT(args, st); });
        if (status == 0) {
            EXPECT_FALSE(o.stopped) << extra << o.out;
            EXPECT_EQ(st, 0);
        } else {
            EXPECT_TRUE(o.stopped) << extra;
            EXPECT_EQ(o.status, status);
            EXPECT_NE(listing().find(text), std::string::npos) << extra << "\n" << listing();
        }
        TearDown();
        SetUp();
    }
}

// ---- simulation set-up ---------------------------------------------------------

TEST_F(Comp, SetUpNeedsTheModelTimeWithinTheTimeResolution) {
    const std::string args = model(ModelSpec{});
    int st = -1;
    capture([&] { GV2005_INITCOMPONENT(args, st); });
    ASSERT_EQ(st, 0);
    const double t = g->TIMEVAL;
    // One second off: a different time. A third of a second: the same
    // multiple of 2^-17 day.
    const StopOutcome off = capture([&] { GV2005_INITSIMULATION(t + 1.0 / 86400.0, st); });
    EXPECT_EQ(st, -1);
    EXPECT_NE(off.out.find("ERROR, current time not equal to Gravlon time"), std::string::npos);
    EXPECT_EQ(PCGMODULE::g, nullptr);  // nothing was read

    const StopOutcome near = capture([&] { GV2005_INITSIMULATION(t + 0.3 / 86400.0, st); });
    EXPECT_EQ(st, 0) << near.out;
    EXPECT_EQ(GLOBAL::g->MXITER, 20);  // from the solver input
    EXPECT_EQ(g->IPERIOD, 0);
    EXPECT_FALSE(is_true(g->IRESTRP));
}

// ---- time steps and model time -------------------------------------------------

TEST_F(Comp, CountersAndTimesThroughSteadyAndTransientPeriods) {
    ModelSpec s;
    s.dis_first = "1 1 5 2 4 2";
    s.periods = "1.0 3 1.0 SS\n10.0 2 1.0 TR [20000102] [20000102] [20000112]";
    s.storage = "CONSTANT 0.001\n";
    start(model(s));
    const double t0 = gv_comp_mjd(20000101);

    bool all_steady = true;
    EXPECT_TRUE(GV2005_PUTSIMULATIONTYPE(1, all_steady));
    EXPECT_FALSE(all_steady);

    // Steady period: three steps, all at t0, of length 0.
    double t = t0;
    for (int k = 1; k <= 3; ++k) {
        const Step s1 = step(t);
        EXPECT_EQ(g->IPERIOD, 1);
        EXPECT_EQ(g->KSTEPN, k);
        EXPECT_EQ(g->KSTEPC, k);
        EXPECT_EQ(s1.end, t0);
        EXPECT_EQ(s1.next, t0);
        EXPECT_EQ(s1.next_status, 0);
        EXPECT_EQ(s1.last_in_period, k == 3);
        t = s1.next;
    }
    // Transient period: two steps of 5 days.
    const Step s4 = step(t);
    EXPECT_EQ(g->IPERIOD, 2);
    EXPECT_EQ(g->KSTEPN, 1);
    EXPECT_EQ(s4.end, t0 + 5.0);
    EXPECT_EQ(s4.next, t0 + 5.0);
    EXPECT_EQ(s4.next_status, 0);
    std::string from(256, ' ');
    std::string to;
    GV2005_GETFROMDATETODATE(from, to);
    EXPECT_EQ(from.size(), 256u);
    EXPECT_EQ(to.size(), 256u);
    EXPECT_EQ(from.substr(0, 9), "20000102 ");
    EXPECT_EQ(to.substr(0, 9), "20000112 ");

    const Step s5 = step(s4.next);
    EXPECT_EQ(g->KSTEPN, 2);
    EXPECT_TRUE(s5.last_in_period);
    EXPECT_EQ(s5.next, t0 + 10.0);
    EXPECT_EQ(s5.next_status, -1);  // the last step of the simulation
    EXPECT_TRUE(GV2005_LASTTIMESTEP(1));

    // A call after the last step: no further step, counters unchanged.
    int st = 0;
    bool lper = false;
    GV2005_PREPARETIMESTEP(s5.next, false, st);
    EXPECT_EQ(st, -1);
    EXPECT_FALSE(is_true(g->KPREPD));
    EXPECT_EQ(g->IPERIOD, 2);
    EXPECT_EQ(g->KSTEPN, 2);
    EXPECT_DOUBLE_EQ(SUTL_GETTIMESTEPLENGTH(1), 5.0);
    const std::string before = listing();
    capture([&] { GV2005_INITTIMESTEP(s5.next, st, lper); });
    EXPECT_EQ(st, 0);
    EXPECT_EQ(listing(), before);  // no package phase ran

    int ires = -1;
    const StopOutcome fin = capture([&] { GV2005_FINISHSIMULATION(ires); });
    EXPECT_EQ(ires, 0);
    EXPECT_NE(fin.out.find("\n  Normal termination of simulation\n"), std::string::npos);
    EXPECT_NE(fin.out.find(" Elapsed run time: "), std::string::npos);
    EXPECT_EQ(g, nullptr);
    EXPECT_FALSE(gwf2bas7::grid_exists(1));
    EXPECT_FALSE(fio::is_open(7));
}

TEST_F(Comp, QueriesBeforeTheStepIsFinishedRepeatItsStart) {
    ModelSpec s;
    s.dis_first = "1 1 5 1 4 2";
    s.periods = "4.0 2 1.0 TR";
    s.storage = "CONSTANT 0.001\n";
    start(model(s));
    const double t0 = g->TIMEVAL;
    int st = 0;
    bool lper = false;
    capture([&] {
        GV2005_PREPARETIMESTEP(t0, false, st);
        GV2005_INITTIMESTEP(t0, st, lper);
    });
    double next = 0.0;
    GV2005_GETBEGINOFNEXTTIMESTEP(next, st);
    EXPECT_EQ(next, t0);
    EXPECT_EQ(st, 0);
}

// Going back to an earlier time, or repeating a finished transient step, needs
// the flow-state snapshots; without them the run must stop, not go on from the
// wrong state.
TEST_F(Comp, RepeatingAFinishedTransientStepStopsWithoutSnapshots) {
    ModelSpec s;
    s.periods = "4.0 2 1.0 TR";
    s.storage = "CONSTANT 0.001\n";
    start(model(s));
    const double t0 = g->TIMEVAL;
    step(t0);
    for (double t : {t0, t0 - 1.0}) {
        int st = 0;
        const StopOutcome o = capture([&] { GV2005_PREPARETIMESTEP(t, false, st); });
        EXPECT_TRUE(o.stopped);
        EXPECT_EQ(o.status, 1);
        EXPECT_NE(o.out.find("  RESTORE STATE: GV2005  "), std::string::npos) << o.out;
    }
    int st = 0;
    const StopOutcome save = capture([&] { GV2005_PREPARETIMESTEP(t0 + 2.0, true, st); });
    EXPECT_TRUE(save.stopped);
    EXPECT_NE(save.out.find("  SAVE    STATE: GV2005  "), std::string::npos) << save.out;
}

// Steps of a fraction of a second (a model in seconds) end at a time that
// rounds to their start at the time resolution: without snapshots the driver
// cannot have gone back, so each such time is the next step. The run takes
// every step once and ends; a step of a whole day repeated at its start
// still stops (above).
TEST_F(Comp, StepsShorterThanTheTimeResolutionFollowEachOther) {
    ModelSpec s;
    s.dis_first = "1 1 5 2 1 2";  // seconds
    s.periods = "1.0 10 1.0 TR\n0.3 3 1.0 TR";
    s.storage = "CONSTANT 0.001\n";
    start(model(s));
    double t = g->TIMEVAL;
    const double t0 = t;
    std::vector<std::pair<int, int>> steps;
    int unchanged = 0;  // steps whose end rounds to their start
    for (int n = 0; n < 20; ++n) {
        const Step done = step(t);
        ASSERT_FALSE(done.stopped) << done.out;
        EXPECT_EQ(done.out.find("RESTORE STATE"), std::string::npos) << done.out;
        steps.emplace_back(g->IPERIOD, g->KSTEPN);
        if (CFN_MJD_DELTA(done.next, t) == 0.0) ++unchanged;
        t = done.next;
        if (done.next_status == kLastStep) break;
    }
    std::vector<std::pair<int, int>> expected;
    for (int k = 1; k <= 10; ++k) expected.emplace_back(1, k);
    for (int k = 1; k <= 3; ++k) expected.emplace_back(2, k);
    EXPECT_EQ(steps, expected);
    EXPECT_GE(unchanged, 6);
    // The clock itself keeps the 1.3 s the steps took.
    EXPECT_NEAR((t - t0) * 86400.0, 1.3, 1e-5);
}

TEST_F(Comp, StepLengthsInDaysForEachTimeUnit) {
    // ITMUNI, period line -> step length, period length (days)
    const std::vector<std::tuple<int, std::string, double, double>> cases = {
        {4, "1.0 2 1.0 TR", 0.5, 1.0},
        {1, "86400.0 2 1.0 TR", 0.5, 1.0},
        {3, "48.0 4 1.0 TR", 0.5, 2.0},
        {5, "2.0 2 1.0 TR", 365.0, 730.0},
        {0, "3.0 1 1.0 TR", 3.0, 3.0},
        {4, "3.0 1 1.0 SS", 0.0, 3.0},
    };
    for (const auto& [itmuni, period, len, perlen] : cases) {
        ModelSpec s;
        s.dis_first = "1 1 5 1 " + std::to_string(itmuni) + " 2";
        s.periods = period;
        s.storage = period.find("TR") != std::string::npos ? "CONSTANT 0.001\n" : "";
        start(model(s));
        int st = 0;
        bool lper = false;
        capture([&] {
            GV2005_PREPARETIMESTEP(g->TIMEVAL, false, st);
            GV2005_INITTIMESTEP(g->TIMEVAL, st, lper);
        });
        EXPECT_DOUBLE_EQ(SUTL_GETTIMESTEPLENGTH(1), len) << itmuni << " " << period;
        EXPECT_DOUBLE_EQ(SUTL_GETLENGTHTOTALSTRESSPERIOD(1), perlen) << itmuni << " " << period;
        double end = 0.0;
        GV2005_GETENDOFCURRENTTIMESTEP(end, st);
        EXPECT_NEAR(end - g->TIMEVAL, len, 1e-9);
        TearDown();
        SetUp();
    }
}

// ---- outer iterations ------------------------------------------------------------

// A solver allowed one inner iteration cannot converge: the flow model reports
// convergence at its MXITER-th iteration. Asked for one more, an all-steady
// simulation refuses (nothing is formulated); one with a transient period
// iterates on.
TEST_F(Comp, TheIterationLimitEndsTheStepAndStopsASteadyModelAskedForMore) {
    for (const bool steady : {true, false}) {
        ModelSpec s;
        s.pcg = "2 1 2\n1.0E-9 1.0E-9 1.0 2 1 0 1.0\n";
        if (!steady) {
            s.periods = "1.0 1 1.0 TR";
            s.storage = "CONSTANT 0.001\n";
        }
        start(model(s));
        int st = 0;
        bool lper = false;
        capture([&] {
            GV2005_PREPARETIMESTEP(g->TIMEVAL, false, st);
            GV2005_INITTIMESTEP(g->TIMEVAL, st, lper);
        });
        bool lim = true;
        bool conv = true;
        capture([&] { GV2005_PERFORMITER(st, lim); });
        GV2005_FINISHITER(conv, st);
        EXPECT_EQ(st, 0);
        EXPECT_FALSE(lim);
        EXPECT_FALSE(conv);
        capture([&] { GV2005_PERFORMITER(st, lim); });
        GV2005_FINISHITER(conv, st);
        EXPECT_TRUE(lim);
        EXPECT_TRUE(conv);
        EXPECT_EQ(g->ISOLCNV, 0);

        const std::size_t solved = gv_comp_count_of(listing(), "SOLVING FOR HEAD");
        capture([&] { GV2005_PERFORMITER(st, lim); });
        if (steady) {
            EXPECT_EQ(st, -1);
            EXPECT_EQ(gv_comp_count_of(listing(), "SOLVING FOR HEAD"), solved);
        } else {
            EXPECT_EQ(st, 0);
            EXPECT_EQ(g->ITERNO, 3);
            EXPECT_EQ(gv_comp_count_of(listing(), "SOLVING FOR HEAD"), solved + 1);
            EXPECT_TRUE(lim);
            EXPECT_TRUE(is_true(g->ICONVIT));
        }
        TearDown();
        SetUp();
    }
}

// The solve converges exactly in iteration MXITER: the limit is reached, but
// the step converged, so it is no failure.
TEST_F(Comp, ConvergenceInTheLastAllowedIterationIsNoFailure) {
    ModelSpec s;
    s.pcg = "2 50 1\n1.0E-6 1.0E-6 1.0 2 1 0 1.0\n";
    start(model(s));
    const Step st = step(g->TIMEVAL);
    EXPECT_EQ(st.iterations, 2);
    EXPECT_EQ(g->ISOLCNV, 1);
    EXPECT_EQ(nnotconv_, 0);
    EXPECT_EQ(listing().find("FAILURE TO MEET SOLVER CONVERGENCE CRITERIA"), std::string::npos);
    // The solved heads: linear from 4 m to 0 m over the row.
    for (int j = 1; j <= 5; ++j) EXPECT_NEAR(GLOBAL::g->HNEW(j, 1, 1), 4.0 - (j - 1), 1e-5);
}

TEST_F(Comp, ASimulationEndingUnconvergedReportsFailure) {
    start(model(ModelSpec{}));
    int ires = 0;
    const StopOutcome o = capture([&] { GV2005_FINISHSIMULATION(ires); });
    EXPECT_EQ(ires, -1);
    EXPECT_NE(o.out.find("\n FAILED TO MEET SOLVER CONVERGENCE CRITERIA\n"), std::string::npos) << o.out;
    EXPECT_EQ(o.out.find("Normal termination"), std::string::npos);
    EXPECT_EQ(g, nullptr);  // released all the same
}

// ---- end-of-run report -----------------------------------------------------------

TEST(CompElapsed, ElapsedTimeLinesByTheLargestUnit) {
    using Stamp = std::array<int, 8>;
    const std::vector<std::tuple<Stamp, Stamp, std::string>> cases = {
        {{2024, 3, 1, 0, 10, 0, 0, 0}, {2024, 3, 1, 0, 10, 0, 2, 500}, " Elapsed run time:  2.500 Seconds"},
        {{2024, 3, 1, 0, 10, 0, 0, 0}, {2024, 3, 1, 0, 10, 1, 15, 250}, " Elapsed run time:  1 Minutes, 15.250 Seconds"},
        // The rounded seconds are not carried into the minutes.
        {{2024, 3, 1, 0, 10, 0, 0, 0}, {2024, 3, 1, 0, 13, 4, 59, 600}, " Elapsed run time:  3 Hours,  4 Minutes, 60 Seconds"},
        {{2023, 1, 31, 0, 8, 0, 0, 0}, {2023, 2, 1, 0, 8, 0, 0, 0},
         " Elapsed run time:   1 Days,  0 Hours,  0 Minutes,  0 Seconds"},
        // December to January: the month walk goes on with January.
        {{2023, 12, 31, 0, 23, 0, 0, 0}, {2024, 1, 1, 0, 1, 0, 0, 0}, " Elapsed run time:  2 Hours,  0 Minutes,  0 Seconds"},
        // February has 29 days when the end year divides by 4.
        {{2024, 2, 28, 0, 12, 0, 0, 0}, {2024, 3, 1, 0, 12, 0, 0, 0},
         " Elapsed run time:   2 Days,  0 Hours,  0 Minutes,  0 Seconds"},
        {{2023, 2, 28, 0, 12, 0, 0, 0}, {2023, 3, 1, 0, 12, 0, 0, 0},
         " Elapsed run time:   1 Days,  0 Hours,  0 Minutes,  0 Seconds"},
    };
    for (const auto& [begin, end, text] : cases) {
        EXPECT_EQ(gv2005_comp::elapsed_time_lines(begin, end)[1], text);
    }
    EXPECT_EQ(gv2005_comp::elapsed_time_lines({2024, 3, 1, 0, 9, 5, 7, 0}, {2024, 3, 1, 0, 9, 5, 7, 0})[0],
              " Run end date and time (yyyy/mm/dd hh:mm:ss): 2024/03/01  9:05:07");
}

}  // namespace
