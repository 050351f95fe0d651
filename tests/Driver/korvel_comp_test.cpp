// The surface-water component in one process: component record, id lists,
// the wait for a signal (fake clock), step input, Put and Get, result file
// and answer signal.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cfn_date.hpp"
#include "korvel_comp.hpp"
#include "vesk_test_support.hpp"

namespace {

namespace fs = std::filesystem;

using vesk_test::ClockGuard;
using vesk_test::CurrentDir;
using vesk_test::run_captured;
using vesk_test::ScratchDir;
using vesk_test::StopOutcome;

// The first ten words are file names and are taken by position: signal in, answer out, finished
// file, the two id lists, levels, fractions, salt, and the d and a result files. Moving a word
// changes its role.
const std::string kRecord = "sig.in sig.out fin lsw.csv pv.csv lev.kvx frac.kvx salt.kvx d.kvx a.kvx -nhriv 1";

// The name of 51 characters is one over the limit, and a record of blanks counts as having no
// arguments at all.
TEST(KorvelRecord, RefusedRecords) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"   ", "kv: error, korvel commandline arguments not found!"},
        {"a b c", "kv: error, korvel commandline holds 3 of its 10 file names"},
        {std::string(51, 'x') + " b c d e f g h i j", "is longer than 50 characters"},
    };
    for (const auto& [rec, msg] : cases) {
        const StopOutcome s = run_captured([&rec = rec] { KORVEL_INITCOMPONENT(rec); });
        EXPECT_EQ(s.status, 1) << rec;
        EXPECT_NE(s.out.find(msg), std::string::npos) << s.out;
    }
    const StopOutcome ok = run_captured([&] { KORVEL_INITCOMPONENT(kRecord); });
    EXPECT_FALSE(ok.stopped);
    EXPECT_EQ(KORVELMOD::KVSIGNALIN, "sig.in");
    EXPECT_EQ(KORVELMOD::KVRESULTFILEA, "a.kvx");
}

// dir has to be declared before here, because members are built in that order and here takes the
// path of dir; they are destroyed in reverse. The KORVELMOD values belong to the process and
// outlive a test, so SetUp reads the record again for each one.
class KorvelFiles : public ::testing::Test {
protected:
    ScratchDir dir{"vesk_korvel"};
    CurrentDir here{dir.dir()};
    void SetUp() override {
        dir.put("lsw.csv", "12\n5\n7\nnot an id\n9\n");
        dir.put("pv.csv", "7\n");
        ASSERT_FALSE(run_captured([] { KORVEL_INITCOMPONENT(kRecord); }).stopped);
    }
};

TEST_F(KorvelFiles, IdListsStopAtTheFirstLineWithoutAnInteger) {
    const StopOutcome s = run_captured([] { KORVEL_INITSIMULATION(); });
    ASSERT_FALSE(s.stopped) << s.out;
    // The ids keep the order of the file, and this order is the target order of the Put and Get
    // arrays. The 9 after the unreadable line is not taken, so its table entry, which is indexed
    // by id, still has ID 0.
    EXPECT_EQ(KORVELMOD::KVLSWIDS, (std::vector<int>{12, 5, 7}));
    EXPECT_EQ(KORVELMOD::KVNPV, 1);
    EXPECT_EQ(KORVELMOD::KVLSWTAB[12].ID, 12);
    EXPECT_EQ(KORVELMOD::KVLSWTAB[9].ID, 0);
}

// An unreadable line ends a list that already has an id, but on the first line it is an error.
// 1000001 and 0 lie just outside the two ends of the allowed range.
TEST_F(KorvelFiles, BadIdListsStop) {
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"lsw.csv", "", "kv: error, file lsw.csv does not exist"},
        {"lsw.csv", "x\n1\n", "Error reading lsw.csv"},
        {"lsw.csv", "3\n1000001\n", "outside 1 ... 1000000"},
        {"pv.csv", "0\n", "outside 1 ... 1000000"},
    };
    for (const auto& [file, text, msg] : cases) {
        // Both lists are made good again first, so that a case fails by its own file. An empty
        // text in the table means that the file is removed, not that it is empty.
        dir.put("lsw.csv", "1\n");
        dir.put("pv.csv", "1\n");
        if (text.empty()) {
            fs::remove(dir.dir() / file);
        } else {
            dir.put(file, text);
        }
        const StopOutcome s = run_captured([] { KORVEL_INITSIMULATION(); });
        EXPECT_EQ(s.status, 1) << text;
        EXPECT_NE(s.out.find(msg), std::string::npos) << s.out;
    }
}

TEST_F(KorvelFiles, WaitsForTheSignalReadsItAndDeletesIt) {
    ClockGuard clock;
    // The signal appears during the third sleep, so the wait must look for it again after every
    // sleep: three sleeps of 1.0 are recorded and no fourth.
    clock.clock().on_sleep = [&](int n) {
        if (n == 3) dir.put("sig.in", "D 20240305123000 1.0\n");
    };
    // Both flags start as true, so the false values expected below must have been set by the call.
    bool finished = true, newperiod = true;
    const StopOutcome s = run_captured([&] { KORVEL_PREPARETIMESTEP(finished, newperiod, 0.0); });
    ASSERT_FALSE(s.stopped) << s.out;
    EXPECT_EQ(clock.clock().sleeps, (std::vector<double>{1.0, 1.0, 1.0}));
    double mjd = 0.0;
    CFN_DATEHMS2MJD(20240305, 0, 0, 0, mjd);
    // The time of day in the signal, 123000, is dropped: the step starts at midnight of 20240305
    // and ends 1.0 day later.
    EXPECT_EQ(KORVELMOD::KVTIME, mjd);
    EXPECT_EQ(KORVELMOD::KVENDTIME, mjd + 1.0);
    EXPECT_FALSE(finished);
    EXPECT_FALSE(newperiod);  // the first signal of the simulation
    EXPECT_FALSE(fs::exists(dir.dir() / "sig.in"));

    // An a signal opens no new period, while the d signal after it does. That one starts a day
    // after the first and lasts 2.5 days, hence mjd + 3.5. Letters in either case are taken.
    dir.put("sig.in", "a 20240305 1.0\n");
    run_captured([&] { KORVEL_PREPARETIMESTEP(finished, newperiod, 0.0); });
    EXPECT_FALSE(newperiod);
    dir.put("sig.in", "d 20240306 2.5\n");
    run_captured([&] { KORVEL_PREPARETIMESTEP(finished, newperiod, 0.0); });
    EXPECT_TRUE(newperiod);
    EXPECT_EQ(KORVELMOD::KVENDTIME, mjd + 3.5);

    // The finished file wins and the signal file stays.
    dir.put("sig.in", "D 20240307 1.0\n");
    dir.put("fin", "");
    const StopOutcome f = run_captured([&] { KORVEL_PREPARETIMESTEP(finished, newperiod, 0.0); });
    EXPECT_TRUE(finished);
    EXPECT_NE(f.out.find("kv: korvel finished simulation"), std::string::npos);
    EXPECT_TRUE(fs::exists(dir.dir() / "sig.in"));
}

TEST_F(KorvelFiles, AStepReadsInputCollectsFluxesAndAnswersAfterTheResult) {
    ASSERT_FALSE(run_captured([] { KORVEL_INITSIMULATION(); }).stopped);
    // A pv of 0 marks the level of the LSW itself, another value the level of that PV. So 12 gets
    // 3.5 and PV 7 gets 4.5. PV 8 and LSW 99 are in neither list; their rows are passed over, and
    // LSW 5 stays without a level.
    dir.put("lev.kvx", "lsw,pv,level\n12,0,3.5\n12,7,4.5\n5,8,1.0\n99,0,2.0\n");
    // A blank separates the values as well as a comma does. The salt value is divided by 1000 on
    // its way out: 1500 arrives as 1.5.
    dir.put("salt.kvx", "lsw,salt\n12 1500\n");
    dir.put("frac.kvx", "lsw,frac\n5,0.25\n");
    ASSERT_FALSE(run_captured([] { KORVEL_INITTIMESTEP(1); }).stopped);

    const float nd = -99999.0f;
    std::vector<float> lev(3), pv(1), frac(3), salt(3);
    KORVEL_PUTLSWLEVELS(lev.data(), nd);
    KORVEL_PUTPVLEVELS(pv.data(), nd);
    KORVEL_PUTLSWFRACTIONS(frac.data(), nd);
    KORVEL_PUTLSWSALT(salt.data(), nd);
    EXPECT_EQ(lev, (std::vector<float>{3.5f, nd, nd}));
    EXPECT_EQ(pv, (std::vector<float>{4.5f}));
    // In step 1 the fractions are not read although the file is there, and -9999 is given for all.
    // This differs from nd, which step 2 gives for an LSW without a row.
    EXPECT_EQ(frac, (std::vector<float>{-9999.0f, -9999.0f, -9999.0f}));
    EXPECT_FLOAT_EQ(salt[0], 1.5f);

    // Sources 1, 2 go to LSW 12, source 3 (no data) to LSW 5, none to 7.
    const std::vector<float> flux = {-2.0f, 3.0f, nd};
    const std::vector<int> map = {1, 2, 3};
    const std::vector<int> off = {2, 3, 3};
    KORVEL_GETRIVERDRAINFLUX(flux.data(), 3, map.data(), off.data(), nd, 1);
    KORVEL_GETRIVERDRAINFLUX(flux.data(), 3, map.data(), off.data(), nd, 1);  // accumulates
    // The sign picks the field: negative fluxes add to DRAIN1, positive ones to INFIL1. Two calls
    // give 2 * -2 = -4 and 2 * 3 = 6. A source without data adds nothing, so LSW 5 keeps the
    // missing mark instead of becoming 0.
    EXPECT_EQ(KORVELMOD::KVLSWTAB[12].DRAIN1, -4.0f);
    EXPECT_EQ(KORVELMOD::KVLSWTAB[12].INFIL1, 6.0f);
    EXPECT_EQ(KORVELMOD::KVLSWTAB[5].DRAIN1, KORVELMOD::kMissing);
    const std::vector<float> runon = {1.0f, 2.0f, 0.5f};
    KORVEL_GETCUMRUNONFLUXES(runon.data(), 3, map.data(), off.data(), nd);
    const std::vector<float> sp = {0.5f, 0.25f, 1.0f};
    KORVEL_GETCUMSWSPRINKLINGDEMANDFLUXES(sp.data(), 3, map.data(), off.data(), nd);
    const std::vector<float> sl = {0.002f, 0.0f, 0.0f};
    KORVEL_GETSALT(sl.data(), 3, map.data(), off.data(), nd, 1);
    // The load is scaled by 1000: 0.002 + 0 becomes 2.0. The last argument selects the kind of
    // salt flux, and 4 is refused by returning false, without a stop.
    EXPECT_FLOAT_EQ(KORVELMOD::KVLSWTAB[12].SALTLOAD, 2.0f);
    EXPECT_FALSE(KORVEL_GETSALT(sl.data(), 3, map.data(), off.data(), nd, 4));

    dir.put("sig.outtmp", "stale");
    dir.put("sig.out", "old answer");
    // The step of 1.0 day turns sums into rates by 86400 seconds: drainage 4 / 86400 =
    // 0.46296E-04, and the sprinkling demand 0.5 + 0.25 is written as -0.86806E-05. The leftover
    // answer files must neither block the new answer nor survive it.
    const StopOutcome s = run_captured([] { KORVEL_FINISHTIMESTEP(1, 1.0, true); });
    ASSERT_FALSE(s.stopped) << s.out;
    // Only LSW 12 had river values; fluxes per second, drainage positive.
    EXPECT_EQ(dir.get("d.kvx"),
              " ixLSW,cufldr,cuflif,cufldr2,cuflif2,cuflroff,cuflron,cuflsp,cuNaCl,cuNaCl2\n"
              "        12, 0.46296E-04,-0.69444E-04, 0.00000E+00, 0.00000E+00, 0.00000E+00, 0.00000E+00,"
              "-0.86806E-05, 0.20000E+01, 0.00000E+00\n");
    EXPECT_EQ(dir.get("sig.out"), "");
    EXPECT_FALSE(fs::exists(dir.dir() / "sig.outtmp"));
    // The signal tells the other side that the result can be read, so it must not be announced
    // before the result file is written.
    EXPECT_LT(s.out.find("kv: writing korvel file (d.kvx)"), s.out.find("kv: writing signal file for korvel (sig.out)"));

    // Step 2 reads the fractions and answers in phase A; a third step stops.
    ASSERT_FALSE(run_captured([] { KORVEL_INITTIMESTEP(2); }).stopped);
    KORVEL_PUTLSWFRACTIONS(frac.data(), nd);
    EXPECT_EQ(frac, (std::vector<float>{nd, 0.25f, nd}));
    const StopOutcome bad = run_captured([] { KORVEL_FINISHTIMESTEP(3, 1.0, true); });
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.out.find("Error korvel_finishTimeStep"), std::string::npos);
}

TEST_F(KorvelFiles, ADemandFileNeedsTheSprinklingDemand) {
    ASSERT_FALSE(run_captured([] { KORVEL_INITSIMULATION(); }).stopped);
    dir.put("lev.kvx", "h\n");
    dir.put("salt.kvx", "h\n");
    ASSERT_FALSE(run_captured([] { KORVEL_INITTIMESTEP(1); }).stopped);
    // The fields are filled by hand, all but the sprinkling demand, which stays missing. That
    // stops the d file, while the A file is written with its heading and the row of LSW 7. A
    // letter that is neither stops too.
    auto& r = KORVELMOD::KVLSWTAB[7];
    r.DRAIN1 = r.INFIL1 = r.RUNOFF = r.SALTLOAD = 0.0f;
    const StopOutcome s = run_captured([] { KORVEL_WRITE_KVX(1.0, "d", true); });
    EXPECT_EQ(s.status, 1);
    EXPECT_NE(s.out.find("Error, writing KORVEL demand file."), std::string::npos);
    const StopOutcome a = run_captured([] { KORVEL_WRITE_KVX(1.0, "A", true); });
    EXPECT_FALSE(a.stopped);
    EXPECT_EQ(vesk_test::read_lines(dir.dir() / "a.kvx").size(), 2u);
    EXPECT_EQ(run_captured([] { KORVEL_WRITE_KVX(1.0, "x", true); }).status, 1);
}

}  // namespace

namespace {

// A second simulation of the process starts its own exchange: its first
// signal opens no new period. A finished file found before the first signal
// is left from an earlier run and stops the run instead of ending it as done.
TEST_F(KorvelFiles, EachSimulationStartsItsOwnExchange) {
    bool finished = false, newperiod = true;
    dir.put("sig.in", "D 20240305 1.0\n");
    ASSERT_FALSE(run_captured([&] { KORVEL_PREPARETIMESTEP(finished, newperiod, 0.0); }).stopped);
    dir.put("sig.in", "D 20240306 1.0\n");
    run_captured([&] { KORVEL_PREPARETIMESTEP(finished, newperiod, 0.0); });
    EXPECT_TRUE(newperiod);

    // Reading the record again must forget that a signal was seen; otherwise the D signal of
    // 20240310 would open a new period.
    ASSERT_FALSE(run_captured([] { KORVEL_INITCOMPONENT(kRecord); }).stopped);
    dir.put("sig.in", "D 20240310 1.0\n");
    run_captured([&] { KORVEL_PREPARETIMESTEP(finished, newperiod, 0.0); });
    EXPECT_FALSE(newperiod);
    EXPECT_FALSE(finished);

    // The restart matters here: after a signal the same file would end the simulation normally
    // with finished set, as in WaitsForTheSignalReadsItAndDeletesIt.
    ASSERT_FALSE(run_captured([] { KORVEL_INITCOMPONENT(kRecord); }).stopped);
    dir.put("fin", "");
    const StopOutcome s = run_captured([&] { KORVEL_PREPARETIMESTEP(finished, newperiod, 0.0); });
    EXPECT_EQ(s.status, 1);
    EXPECT_NE(s.out.find("kv: error, finished file fin exists before the first signal"), std::string::npos) << s.out;
}

}  // namespace
