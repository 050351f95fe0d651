// tiop_sim.inp into time_sim.inp, and the switches of time_sim.inp as model
// time passes.
#include <gtest/gtest.h>

#include "readtim.hpp"
#include "vdx_fixture.hpp"

using namespace vdx;

namespace {

class TimeFiles : public VdxDir {
protected:
    TimeFiles() {
        tvkctrl().IYBG = 2001;
        msgcnt().MSGPRINT = true;
        msgcnt().MSGINFO = true;
    }
    // A tiop_sim.inp line: F15.0, I6, I6, F10.0.
    static std::string tiop(double day, int year, int code, double value) {
        char b[64];
        std::snprintf(b, sizeof b, "%15.4f%6d%6d%10.4f\n", day, year, code, value);
        return b;
    }
    int readtim() {
        int ierr = 99;
        auto r = vesk_test::run_captured([&] { READTIM(tvkctrl().LUNINFO, ierr); });
        console = r.out;
        return ierr;
    }
    // Steps the clock to t and handles what is due, as the end of a step does.
    int step_to(double t) {
        auto& c = tvkctrl();
        c.TIAC = t;
        int ierr = 0;
        if (c.DTGW + c.TIAC - c.TNEXTSW > 0.0001) READT(ierr);
        return ierr;
    }
    std::string console;
};

TEST_F(TimeFiles, TiopSortedIntoBlocks) {
    put("tiop_sim.inp", tiop(10.5, 2001, 7, 1.0) + tiop(0.0, 2001, 1, 2.0) + tiop(10.5, 2001, 1, 1.0) +
                            tiop(20.0, 2001, 8, 1.0));
    ASSERT_EQ(readtim(), 0);
    EXPECT_EQ(get("time_sim.inp"),
              "*TIME           0.0000000 2001\n"
              "*NONS    1         2\n"
              "*NONS   99\n"
              "*TIME          10.5000000 2001\n"
              "*NONS    1         1\n"
              "*NONS    7\n"
              "*NONS   99\n"
              "*TIME          20.0000000 2001\n"  // option 8 leaves no option record
              "*NONS   99\n"
              "*TIME         365.0000000 9999\n");
    EXPECT_NE(console.find("  Writing file time_sim.inp"), std::string::npos);
}

// The same day of two years is two moments: each year's options get a
// block of their own, in time order whatever the order of the lines.
TEST_F(TimeFiles, TheSameDayOfAnotherYearIsABlockOfItsOwn) {
    put("tiop_sim.inp", tiop(10.0, 2002, 7, 1.0) + tiop(10.0, 2001, 1, 2.0));
    ASSERT_EQ(readtim(), 0);
    EXPECT_EQ(get("time_sim.inp"),
              "*TIME          10.0000000 2001\n"
              "*NONS    1         2\n"
              "*NONS   99\n"
              "*TIME          10.0000000 2002\n"
              "*NONS    7\n"
              "*NONS   99\n"
              "*TIME         365.0000000 9999\n");
}

TEST_F(TimeFiles, ReadingProblemsAndMissingInput) {
    put("time_sim.inp", "kept");
    EXPECT_EQ(readtim(), 0);  // no tiop_sim.inp: the existing time_sim.inp is used
    EXPECT_EQ(get("time_sim.inp"), "kept");
    EXPECT_NE(console.find("! No ti*.files; attempt to use existing time_sim.inp"), std::string::npos);
    put("tiop_sim.inp", tiop(1.0, 2001, 1, 0.0));
    EXPECT_EQ(readtim(), -1);  // an option-1 value of 0
    EXPECT_NE(console.find(" ! Problem with reading file tiop_sim.inp"), std::string::npos);
    put("tiop_sim.inp", tiop(1.0, 2001, 0, 1.0));
    EXPECT_EQ(readtim(), -1);  // option code 0
}

TEST_F(TimeFiles, SummerWinterAndPeriodOutputAtTheirMoments) {
    put("tiop_sim.inp", tiop(0.0, 2001, 1, 1.0) + tiop(3.0, 2001, 1, 2.0) + tiop(3.0, 2001, 7, 1.0) +
                            tiop(5.0, 2001, 7, 1.0));
    ASSERT_EQ(readtim(), 0);
    auto& c = tvkctrl();
    c.DTGW = 1.0;
    c.TIAC = 0.0;
    INIT();
    int ierr = 0;
    READT_FIRST(ierr);  // the start-up handles the block of day 0
    ASSERT_EQ(ierr, 0);
    EXPECT_DOUBLE_EQ(c.TDBGSM, 1000000.0);  // winter
    EXPECT_DOUBLE_EQ(c.TDEDSM, 0.0);
    EXPECT_DOUBLE_EQ(c.TNEXTSW, 3.0);
    for (double t : {1.0, 2.0}) {
        ASSERT_EQ(step_to(t), 0);
        EXPECT_DOUBLE_EQ(c.TDBGSM, 1000000.0) << t;
        EXPECT_EQ(c.IPEROUT, 0) << t;
    }
    ASSERT_EQ(step_to(3.0), 0);
    EXPECT_DOUBLE_EQ(c.TDBGSM, 0.0);  // summer from day 3 on
    EXPECT_DOUBLE_EQ(c.TDEDSM, 1000000.0);
    EXPECT_EQ(c.IPEROUT, 1);
    c.IPEROUT = 0;  // the period output clears it
    ASSERT_EQ(step_to(4.0), 0);
    EXPECT_EQ(c.IPEROUT, 0);
    ASSERT_EQ(step_to(5.0), 0);
    EXPECT_EQ(c.IPEROUT, 1);
    EXPECT_GT(c.TNEXTSW, 1.0e6);  // the closing record of year 9999
}

TEST_F(TimeFiles, BlockTimesOffTheStepGrid) {
    put("time_sim.inp",
        "*TIME           0.0000000 2001\n*NONS   99\n"
        "*TIME           2.0200000 2001\n*NONS    7\n*NONS   99\n"
        "*TIME           3.7000000 2001\n*NONS    7\n*NONS   99\n");
    auto& c = tvkctrl();
    c.DTGW = 1.0;
    INIT();
    int ierr = 0;
    READT_FIRST(ierr);
    ASSERT_EQ(ierr, 0);
    ASSERT_EQ(step_to(1.0), 0);
    EXPECT_EQ(c.IPEROUT, 0);
    ASSERT_EQ(step_to(2.0), 0);  // 0.02 day off: handled now, without W13
    EXPECT_EQ(c.IPEROUT, 1);
    EXPECT_EQ(msgcnt().MSGCNTW[13], 0);
    c.IPEROUT = 0;
    ASSERT_EQ(step_to(3.0), 0);  // 0.7 step after: moved to 4.0 with W13
    EXPECT_EQ(c.IPEROUT, 0);
    EXPECT_EQ(msgcnt().MSGCNTW[13], 1);
    EXPECT_NE(log().find("  ** W13  readt **  Time of time dependent data does not fit time interval"),
              std::string::npos);
    ASSERT_EQ(step_to(4.0), 0);
    EXPECT_EQ(c.IPEROUT, 1);
    // The last block lacks its final time record: W18, and again 50 days on.
    EXPECT_EQ(msgcnt().MSGCNTW[18], 1);
    EXPECT_DOUBLE_EQ(c.TNEXTSW, 54.0);
}

TEST_F(TimeFiles, WrongRecordKinds) {
    put("time_sim.inp", "*NONS           0.0000000 2001\n");
    INIT();
    int ierr = 0;
    auto r = vesk_test::run_captured([&] { READT_FIRST(ierr); });
    EXPECT_EQ(ierr, -1);
    EXPECT_NE(r.out.find(" time"), std::string::npos);
    EXPECT_NE(log().find("** E09  readt    **  Type of data record incorrect, is : *NONS"), std::string::npos);

    open_log();
    put("time_sim.inp", "*TIME           0.0000000 2001\n*NONX    7\n");
    INIT();
    READT_FIRST(ierr);
    EXPECT_EQ(ierr, -1);
    EXPECT_NE(log().find("** E09  readt ** \n                     Type of data record incorrect, is : *NONX"),
              std::string::npos)
        << log();
    EXPECT_NE(log().find("It requires to be                 : *nons  record"), std::string::npos);
}

}  // namespace
