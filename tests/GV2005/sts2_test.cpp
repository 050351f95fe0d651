// The state-save facility on real files: positions saved per time value,
// the look-back that starts a restore, the repositioning at the start and
// the end of a repeated step, and the record helpers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fio_units.hpp"
#include "gwf2bas7.hpp"
#include "gwf2bas7zor.hpp"
#include "sts2.hpp"
#include "vesk_stop.hpp"
#include "vesk_test_support.hpp"

namespace {

using vesk_test::StopOutcome;

class Sts2 : public ::testing::Test, public vesk_test::ScratchDir {
protected:
    Sts2() : vesk_test::ScratchDir("vesk_sts2"), here_(dir()) {}
    void TearDown() override {
        M_STS2::state() = M_STS2::M_STS2_DATA{};
        fio::close_all();
    }

    // Opens a text file of lines "line1".."lineN" on unit for reading.
    void input(int unit, int nlines, const std::string& eol = "\n") {
        std::string text;
        for (int i = 1; i <= nlines; ++i) text += "line" + std::to_string(i) + eol;
        put("in" + std::to_string(unit) + ".txt", text);
        fio::OpenSpec spec;
        spec.status = fio::Status::Old;
        spec.action = fio::Action::Read;
        ASSERT_EQ(fio::open(unit, path("in" + std::to_string(unit) + ".txt"), spec), 0);
    }
    std::string next(int unit) {
        std::string line;
        EXPECT_EQ(fio::unit(unit).read_record(line), 0);
        return line;
    }
    std::int64_t pos(int unit) { return fio::unit(unit).tell(); }

    // Phase 1 or 2 with saving on; returns the restore switch.
    bool call(double t, int phase, bool save = true, int oc = -99) {
        bool restore = false;
        const StopOutcome o = vesk_test::run_captured([&] { STS2SAVERESTORE(t, save, restore, phase, oc); });
        EXPECT_FALSE(o.stopped) << o.message;
        out_ += o.out;
        return restore;
    }
    void init() {
        const StopOutcome o = vesk_test::run_captured([&] { STS2INIT(true, 8); });
        ASSERT_FALSE(o.stopped) << o.message;
        out_ += o.out;
    }
    void subscribe(int unit) {
        out_ += vesk_test::run_captured([&] { STS2SUBSCRIBE(unit); }).out;
    }

    vesk_test::CurrentDir here_;
    std::string out_;
};

TEST_F(Sts2, OffTheFacilityTouchesNothing) {
    const StopOutcome o = vesk_test::run_captured([] { STS2INIT(false, 8); });
    EXPECT_EQ(o.out, " ***** State Save will not be used. *****\n");
    bool restore = true;
    STS2SAVERESTORE(1.0, true, restore, 1, 0);
    EXPECT_TRUE(restore);  // left as the caller set it
    int lun = 0;
    STS2GETLUN(lun);
    EXPECT_EQ(lun, -1);
    EXPECT_FALSE(fio::is_open(8));
}

TEST_F(Sts2, InitOpensTheStateFileAndRegistersUnitsOnce) {
    init();
    EXPECT_NE(out_.find(" ***** State Save in effect. *****\n"), std::string::npos);
    EXPECT_TRUE(fio::is_open(8));
    EXPECT_TRUE(std::filesystem::exists(dir() / M_STS2::kFileName));
    int lun = 0;
    STS2GETLUN(lun);
    EXPECT_EQ(lun, 8);
    input(20, 3);
    subscribe(20);
    subscribe(20);
    const M_STS2::M_STS2_DATA& S = M_STS2::state();
    EXPECT_EQ(S.NSTSUNIT, 2);  // the state file and unit 20
    EXPECT_EQ(S.MXSTSUNIT, 200);
    EXPECT_EQ(S.MXSTSTIME, 1000);
    std::size_t n = 0;
    for (std::size_t p = out_.find("subscribe  : 20"); p != std::string::npos; p = out_.find("subscribe  : 20", p + 1)) {
        ++n;
    }
    EXPECT_EQ(n, 1u);
    // The 201st unit grows the table by half.
    for (int u = 1000; u < 1199; ++u) subscribe(u);
    EXPECT_EQ(S.NSTSUNIT, 201);
    EXPECT_EQ(S.MXSTSUNIT, 300);
    EXPECT_EQ(static_cast<int>(S.STSUNIT[200].PSB.size()), S.MXSTSTIME);
}

TEST_F(Sts2, SavesStartAndEndPositionsOncePerTimeValue) {
    init();
    input(20, 6);
    subscribe(20);
    STS2START(100.0);
    next(20);
    const std::int64_t p1 = pos(20);
    EXPECT_FALSE(call(100.0, 1));
    const M_STS2::M_STS2_DATA& S = M_STS2::state();
    EXPECT_EQ(S.NSTSTIME, 1);
    EXPECT_EQ(S.STSUNIT[1].PSB[0], p1);
    // A second phase-1 call at the same time value stores nothing.
    next(20);
    EXPECT_FALSE(call(100.0, 1));
    EXPECT_EQ(S.STSUNIT[1].PSB[0], p1);
    EXPECT_EQ(S.KSTSSAVE, 1);
    next(20);
    EXPECT_FALSE(call(100.0, 2));
    EXPECT_EQ(S.STSUNIT[1].PSE[0], pos(20));
    // The next step's time appends a slot.
    EXPECT_FALSE(call(100.5, 1));
    EXPECT_EQ(S.NSTSTIME, 2);
    EXPECT_EQ(S.STSUNIT[1].PSB[1], pos(20));
}

TEST_F(Sts2, RepeatingTheLastSavedStepPutsEveryUnitBack) {
    init();
    input(20, 10);
    subscribe(20);
    STS2START(100.0);
    EXPECT_FALSE(call(100.0, 1));
    // Without a phase-2 call in between the same time is no repeat.
    EXPECT_FALSE(call(100.0, 1));
    STS2DATA(20);
    EXPECT_EQ(next(20), "line1");
    EXPECT_FALSE(call(100.0, 2));
    // After it, the same time again repeats the step, forgetting no slot.
    EXPECT_TRUE(call(100.0, 1, false));
    EXPECT_EQ(next(20), "line1");
    call(100.0, 2, false);
    // Step at 101: no save.
    EXPECT_FALSE(call(101.0, 1, false));
    EXPECT_EQ(next(20), "line2");
    call(101.0, 2, false);
    // 101 is in no slot: no restore.
    EXPECT_FALSE(call(101.0, 1, false));
    EXPECT_EQ(M_STS2::state().NSTSTIME, 1);
}

TEST_F(Sts2, GoingBackForgetsLaterSlotsAndRestoresFromTheEarlierOne) {
    init();
    input(20, 10);
    subscribe(20);
    STS2START(1.0);
    const double times[] = {1.0, 2.0, 3.0};
    std::vector<std::int64_t> start;
    for (double t : times) {
        call(t, 1);
        start.push_back(pos(20));
        STS2DATA(20);
        next(20);
        call(t, 2);
    }
    const M_STS2::M_STS2_DATA& S = M_STS2::state();
    ASSERT_EQ(S.NSTSTIME, 3);
    EXPECT_TRUE(call(2.0, 1));
    EXPECT_EQ(pos(20), start[1]);
    EXPECT_EQ(next(20), "line2");
    EXPECT_EQ(S.STSUNIT[1].PSB[2], -1);  // slot 3 forgotten
    EXPECT_EQ(S.STSUNIT[1].DAT[2], 0);
    EXPECT_EQ(S.STSUNIT[1].DAT[1], 0);   // the repeated step marks it again
    EXPECT_NE(out_.find("      restore lun,psb,dat,res2,ts,its:      20"), std::string::npos) << out_;
    EXPECT_FALSE(call(2.0, 2));
}

TEST_F(Sts2, AUnitReadInAnEarlierStepIsReadAgainAndPutBackAtTheEnd) {
    init();
    input(20, 10);
    subscribe(20);
    STS2START(1.0);
    // Step 1 reads period data from unit 20, steps 2 and 3 reuse it.
    call(1.0, 1);
    const std::int64_t before = pos(20);
    STS2DATA(20);
    next(20);
    call(1.0, 2);
    const std::int64_t after = pos(20);
    for (double t : {2.0, 3.0}) {
        call(t, 1);
        STS2NODATA(20);
        STS2DATA(99);  // not registered: ignored
        call(t, 2);
    }
    const M_STS2::M_STS2_DATA& S = M_STS2::state();
    EXPECT_EQ(S.STSUNIT[1].DAT[0], 2);
    EXPECT_EQ(S.STSUNIT[1].DAT[1], 1);

    // Repeat step 3: the unit goes back before the read of step 1, waits for
    // the end of the step and then returns where step 3 left it.
    EXPECT_TRUE(call(3.0, 1));
    EXPECT_EQ(pos(20), before);
    EXPECT_EQ(S.STSUNIT[1].RES2, 1);
    EXPECT_EQ(next(20), "line1");
    STS2NODATA(20);  // not recorded while waiting
    EXPECT_EQ(S.STSUNIT[1].DAT[2], 1);
    EXPECT_FALSE(call(3.0, 2));
    EXPECT_EQ(pos(20), after);
    EXPECT_EQ(S.STSUNIT[1].RES2, 0);
}

TEST_F(Sts2, AMarkNeverLowersWhatTheStepRecorded) {
    init();
    input(20, 3);
    subscribe(20);
    STS2START(5.0);
    call(5.0, 1);
    STS2DATA(20);
    STS2NODATA(20);
    EXPECT_EQ(M_STS2::state().STSUNIT[1].DAT[0], 2);
    STS2START(6.0);
    STS2NODATA(20);
    STS2DATA(20);
    EXPECT_EQ(M_STS2::state().STSUNIT[1].DAT[1], 2);
}

TEST_F(Sts2, TheOutputControlPositionIsTheStartOfItsLastLine) {
    // The word form has read the next PERIOD line at the end of a step: the
    // position to keep is that line's start, whatever the line end. The
    // numeric form reads nothing ahead.
    GWFBASMODULE::GWFBASMODULE_DATA bas;
    for (const int kperoc : {1, -1}) {
        for (const std::string eol : {"\n", "\r\n"}) {
            bas.KPEROC = kperoc;
            GWFBASMODULE::g = &bas;
            SGWF2BAS7PSV(1);
            init();
            input(30, 5, eol);
            subscribe(30);
            STS2START(1.0);
            next(30);
            next(30);
            const auto line2 = static_cast<std::int64_t>(std::string("line1").size() + eol.size());
            call(1.0, 1, true, 30);
            EXPECT_EQ(M_STS2::state().STSUNIT[1].PSB[0], kperoc > 0 ? line2 : 2 * line2)
                << "line end of " << eol.size() << ", form " << kperoc;
            TearDown();
        }
    }
    GWFBASMODULE::g = nullptr;
    SGWF2BAS7PSV(1);
}

TEST_F(Sts2, AStoredPositionBeyondTheFileStopsNamingIt) {
    init();
    input(20, 4);
    subscribe(20);
    STS2START(1.0);
    call(1.0, 1);
    STS2DATA(20);
    call(1.0, 2);
    M_STS2::state().STSUNIT[1].PSB[0] = 1 << 20;
    bool restore = false;
    const StopOutcome o = vesk_test::run_captured([&] { STS2SAVERESTORE(1.0, true, restore, 1, 0); });
    EXPECT_TRUE(o.stopped);
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.message.find("in20.txt"), std::string::npos) << o.message;
}

TEST_F(Sts2, RecordHelpersWriteOneRecordAndReadItBack) {
    fio::OpenSpec spec;
    spec.form = fio::Form::Unformatted;
    ASSERT_EQ(fio::open(40, path("r.bin"), spec), 0);
    const std::vector<int> iv = {1, -2, 3};
    const std::vector<float> rv = {1.5f, 2.5f};
    const std::vector<double> dv = {0.125};
    UTL_WRITE_UNF_INT(40, iv, 3);
    UTL_WRITE_UNF_REAL(40, rv, 2);
    UTL_WRITE_UNF_DBLE(40, dv, 1);
    UTL_WRITE_UNF_INT(40, iv, 0);
    fio::unit(40).rewind();
    std::vector<int> ib(3);
    std::vector<float> rb(2);
    std::vector<double> db(1);
    UTL_READ_UNF_INT(40, ib, 2);  // fewer than the record holds
    UTL_READ_UNF_REAL(40, rb, 2);
    UTL_READ_UNF_DBLE(40, db, 1);
    EXPECT_EQ(ib[0], 1);
    EXPECT_EQ(ib[1], -2);
    EXPECT_EQ(rb[1], 2.5f);
    EXPECT_EQ(db[0], 0.125);
    // The empty record cannot give a value: a fatal read error.
    const StopOutcome o = vesk_test::run_captured([&] { UTL_READ_UNF_INT(40, ib, 1); });
    EXPECT_TRUE(o.stopped);
    EXPECT_EQ(o.status, 2);
    fio::close(40);
    // Framing: 4-byte counts around the payload.
    const std::string bytes = get("r.bin");
    EXPECT_EQ(bytes.size(), (4 + 12 + 4) + (4 + 8 + 4) + (4 + 8 + 4) + (4 + 0 + 4));
}

}  // namespace
