/*
 * Checks the conversions between calendar dates packed as yyyymmdd, times packed as
 * yyyymmddhhmmss, day/month/year texts and running day numbers. The day number is the common
 * ground: dates are turned into it, compared or shifted there, and turned back. Results come back
 * as return values or through reference and pointer arguments, so many tests preset those
 * variables to see what a call wrote. Where a bad date has to stop the program, the test catches
 * vesk::VeskStop and reads the message from captured standard output. The tests share no state and
 * can run in any order.
 */
#include "vesk_utl_date.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cfn_date.hpp"
#include "vesk_stop.hpp"

namespace {

using namespace VESK_UTL;

TEST(VeskUtlDate, DayNumbersOfKnownDates) {
    EXPECT_EQ(VESK_UTL_JD(2000, 1, 1), 2451545);
    EXPECT_EQ(JD(2000, 1, 1), 2451545);
    int iy = 0, im = 0, id = 0;
    VESK_UTL_GDATE(2451545, iy, im, id);
    // Packing the three parts into one yyyymmdd number lets a single comparison check year, month
    // and day together.
    EXPECT_EQ(iy * 10000 + im * 100 + id, 20000101);

    // The distance from 28 February to 1 March shows whether a 29th lies between: 1 day without
    // it, 2 with it.
    EXPECT_EQ(VESK_UTL_JD(1900, 3, 1) - VESK_UTL_JD(1900, 2, 28), 1);  // 1900 is no leap year
    EXPECT_EQ(VESK_UTL_JD(2000, 3, 1) - VESK_UTL_JD(2000, 2, 28), 2);  // 2000 is
    VESK_UTL_GDATE(VESK_UTL_JD(2000, 2, 28) + 1, iy, im, id);
    EXPECT_EQ(iy * 10000 + im * 100 + id, 20000229);
    EXPECT_EQ(VESK_UTL_JD(1582, 10, 15) - VESK_UTL_JD(1582, 10, 14), 1);  // no calendar switch
}

// Day numbers and dates agree both ways on every day from 1600 to 2400, and
// with the modified Julian dates of model time.
TEST(VeskUtlDate, EveryDayRoundTripsAndMatchesModelTime) {
    const int first = VESK_UTL_JD(1600, 1, 1);
    const int last = VESK_UTL_JD(2400, 12, 31);
    int prev_date = 0;
    for (int jd = first; jd <= last; ++jd) {
        const int idate = VESK_UTL_JDATETOIDATE(jd);
        // Dates as yyyymmdd must grow strictly with the day number, which rules out a repeated or
        // swapped day. Starting prev_date at 0 lets the first day pass. ASSERT ends the test at
        // the first bad day instead of reporting hundreds of thousands.
        ASSERT_GT(idate, prev_date);
        prev_date = idate;
        ASSERT_EQ(IDATETOJDATE(idate), jd) << idate;
        ASSERT_EQ(VESK_UTL_IDATETOJDATE(idate), jd) << idate;  // every real date passes the test
        double mjd = 0.0;
        CFN_DATEHMS2MJD(idate, 0, 0, 0, mjd);
        // A modified Julian date is the Julian date less 2400000.5, and midnight lies half a day
        // before the noon that jd counts from, hence 2400001. For 2000-01-01 that is 2451545 -
        // 2400001 = 51544. Whole numbers of this size are exact in a double, so no tolerance is
        // needed.
        ASSERT_EQ(mjd, jd - 2400001.0) << idate;
    }
}

TEST(VeskUtlDate, TestedConversionStopsOnInvalidDates) {
    EXPECT_EQ(VESK_UTL_IDATETOJDATE(20200229), VESK_UTL_JD(2020, 2, 29));
    EXPECT_EQ(IDATETOJDATE(20211301), VESK_UTL_JD(2022, 1, 1));  // untested: month 13 counts on

    struct Case {
        int idate;
        bool with_file;
    };
    for (const Case c : {Case{20210229, true}, Case{20211301, false}, Case{20210400, false}, Case{20210431, true}}) {
        SCOPED_TRACE(c.idate);
        testing::internal::CaptureStdout();
        // Stays -1 if the call returns normally, so a missing stop fails the status check below.
        int status = -1;
        try {
            if (c.with_file) {
                // The trailing blanks are deliberate: the expected message has the name without
                // them.
                VESK_UTL_IDATETOJDATE(c.idate, std::string("heads/h_20210229.vgf   "));
            } else {
                VESK_UTL_IDATETOJDATE(c.idate);
            }
        } catch (const vesk::VeskStop& s) {
            status = s.status();
        }
        // Catching the stop inside the loop guarantees that this line runs and ends the capture;
        // GoogleTest allows only one capture of stdout at a time, and the next round starts
        // another.
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, 1);
        // The output is compared as a whole, so spelling, blank lines and order count exactly as
        // written here.
        std::string want = "\nError converting current date [" + std::to_string(c.idate) + "] into julian data\n";
        if (c.with_file) want += "Occured in file: heads/h_20210229.vgf\n";
        want += "\nError occured!\n\n";
        EXPECT_EQ(out, want);
    }
}

TEST(VeskUtlDate, DaysInMonth) {
    struct Case {
        int iy, im, days;
    };
    // Century years are leap years only when divisible by 400, so 2100 and 1900 give 28 and 2000
    // gives 29. A month outside 1 to 12 gives 30 instead of failing.
    const Case cases[] = {{2100, 2, 28}, {2000, 2, 29}, {1900, 2, 28}, {2024, 2, 29}, {2023, 2, 28},
                          {2021, 4, 30}, {2021, 12, 31}, {2021, 0, 30}, {2021, 13, 30}, {2021, 7, 31}};
    for (const auto& c : cases) {
        EXPECT_EQ(VESK_UTL_DATEDAYSINMONTH(c.iy, c.im), c.days) << c.iy << "-" << c.im;
    }
}

// A date of a series or a stress period is a day of the calendar, and a
// time a time of that day: what is not says why.
TEST(VeskUtlDate, WhatMakesADateNoDate) {
    struct Case {
        // Fourteen digits do not fit in 32 bits.
        std::int64_t date;
        std::string fault;  // empty: a date
    };
    // The month is judged before the day, so 20001399 reports month 13 and not day 99. A time is
    // quoted as a plain number without leading zeros: 006000, minute 60, appears as 6000. The
    // value 101 reads as year 0, month 1, day 1.
    const std::vector<Case> cases{
        {20000229, ""},
        {20000229235959, ""},
        {19000229, "month 2 of 1900 has no day 29"},
        {20001301, "there is no month 13"},
        {20001399, "there is no month 13"},
        {20000100, "month 1 of 2000 has no day 0"},
        {20000431, "month 4 of 2000 has no day 31"},
        {20000101240000, "there is no time of a day 240000 (hhmmss)"},
        {20000101006000, "there is no time of a day 6000 (hhmmss)"},
        {101, "there is no year 0"},
        {0, "a date yyyymmdd is a positive number"},
        {200001011200001, "it has more digits than a time yyyymmddhhmmss"},
    };
    for (const Case& c : cases) EXPECT_EQ(VESK_UTL_DATEFAULT(c.date), c.fault) << c.date;
}

TEST(VeskUtlDate, DateTexts) {
    EXPECT_EQ(VESK_UTL_JDATETOGDATE(VESK_UTL_JD(2021, 3, 5)), "5/3/2021");
    EXPECT_EQ(VESK_UTL_JDATETOGDATE(VESK_UTL_JD(2021, 12, 15)), "15/12/2021");

    struct Case {
        const char* text;
        // 0 stands for a text that cannot be read as day/month/year. Out-of-range numbers are
        // clamped, but missing parts, other separators and fractions are refused.
        int jd;
    };
    const Case cases[] = {
        {"31/2/2021", VESK_UTL_JD(2021, 2, 28)},  // day clamped to the month
        {"29/2/2020", VESK_UTL_JD(2020, 2, 29)},
        {"0/13/2021", VESK_UTL_JD(2021, 12, 1)},  // month, then day clamped
        {" 5 / 3 / 2021 ", VESK_UTL_JD(2021, 3, 5)},
        {"5/2021", 0},
        {"5-3-2021", 0},
        {"x/3/2021", 0},
        {"1.5/3/2021", 0},
        {"5/3/", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VESK_UTL_GDATETOJDATE(c.text), c.jd) << "[" << c.text << "]";
    }
}

TEST(VeskUtlDate, PartsOfDatesAndTimes) {
    int iy = 0, im = 0, id = 0, ih = 0, imt = 0, is = 0;
    VESK_UTL_IDATETOGDATE(20210305, iy, im, id);
    EXPECT_EQ(iy, 2021);
    EXPECT_EQ(im, 3);
    EXPECT_EQ(id, 5);
    VESK_UTL_ITIMETOGDATE(20210305174209LL, iy, im, id, ih, imt, is);
    EXPECT_EQ(iy, 2021);
    EXPECT_EQ(im, 3);
    EXPECT_EQ(id, 5);
    EXPECT_EQ(ih, 17);
    EXPECT_EQ(imt, 42);
    EXPECT_EQ(is, 9);
    VESK_UTL_ITIMETOGTIME(3725, ih, imt, is);
    EXPECT_EQ(ih, 1);
    EXPECT_EQ(imt, 2);
    EXPECT_EQ(is, 5);
}

// Seconds of a day into hours, minutes and seconds, across the half hour.
TEST(VeskUtlDate, SecondsSplitIntoHoursMinutesAndSeconds) {
    const struct {
        // 5400 s is 1.5 hours and 1799 s just under half an hour; rounding the hours or minutes
        // instead of cutting them off would give hour 2 or minute 30.
        int nsec, h, m, s;
    } cases[] = {{5400, 1, 30, 0}, {1799, 0, 29, 59}, {86399, 23, 59, 59}, {0, 0, 0, 0}};
    for (const auto& c : cases) {
        int ih = -1, im = -1, is = -1;
        VESK_UTL_ITIMETOGTIME(c.nsec, ih, im, is);
        EXPECT_EQ(ih, c.h) << c.nsec;
        EXPECT_EQ(im, c.m) << c.nsec;
        EXPECT_EQ(is, c.s) << c.nsec;
    }
}

TEST(VeskUtlDate, DifferenceOfTimes) {
    // The result is in days, second time minus first, so it is negative when the second is
    // earlier.
    EXPECT_FLOAT_EQ(UTL_DIFFTIME(20200101000000LL, 20200102120000LL), 1.5f);
    EXPECT_FLOAT_EQ(UTL_DIFFTIME(20200101120000LL, 20200101060000LL), -0.25f);
    EXPECT_FLOAT_EQ(UTL_DIFFTIME(20201231180000LL, 20210101060000LL), 0.5f);
    EXPECT_FLOAT_EQ(UTL_DIFFTIME(20200301000000LL, 20200201000000LL), -29.0f);
    testing::internal::CaptureStdout();
    EXPECT_THROW(UTL_DIFFTIME(20200101000000LL, 20200230000000LL), vesk::VeskStop);
    // Only the eight date digits appear in the message, not the full time that was passed.
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[20200230]"), std::string::npos);
}

TEST(VeskUtlDate, EndTimeFromStartAndDuration) {
    struct Case {
        std::int64_t t1;
        float dt;
        std::int64_t t2;
    };
    // The end time must be rounded to the whole second: 0.7f is slightly below 0.7, which makes
    // about 60479.999 s, and cutting that off would give 16:47:59 instead of 16:48:00.
    const Case cases[] = {
        {20201231230000LL, 0.25f, 20210101050000LL},
        {20200101000000LL, 2.0f, 20200103000000LL},
        {20200228120000LL, 1.5f, 20200301000000LL},
        {20200101000000LL, 0.7f, 20200101164800LL},   // 0.7 day is not exact in a float
        {20200101000000LL, 1.0f / 3.0f, 20200101080000LL},
        {20200102060000LL, -0.5f, 20200101180000LL},  // back over midnight
        {20200101000000LL, -1.25f, 20191230180000LL},
        {20200101000000LL, 0.0f, 20200101000000LL},
    };
    for (const auto& c : cases) {
        std::int64_t t2 = 0;
        VESK_UTL_STIMETOETIME(c.t1, c.dt, t2);
        EXPECT_EQ(t2, c.t2) << c.t1 << " + " << c.dt;
    }
    std::int64_t t2 = 0;
    testing::internal::CaptureStdout();
    EXPECT_THROW(VESK_UTL_STIMETOETIME(20201301000000LL, 1.0f, t2), vesk::VeskStop);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[20201301]"), std::string::npos);
}

TEST(VeskUtlDate, DateInAFileName) {
    struct Case {
        const char* name;
        int idate;
        // Three outcomes: a part of a day when the name holds a time, -1 when it holds only a
        // date, and the preset 1 left untouched when no date is found.
        double fraction;  // after presetting 1
        int iy, im, id, ih, imt, is;
    };
    // A run of at least 14 digits wins over an earlier run of 8, and its surplus digits are
    // ignored: 2008010118300099 is read as 18:30:00, or 18.5 / 24 = 0.7708. Shorter runs such as
    // 1234 or 2008 are passed over. Digits in directory names do not count, with either kind of
    // slash.
    const Case cases[] = {
        {"head_20080101_l1.vgf", 20080101, -1.0, 2008, 1, 1, 0, 0, 0},
        {"head_20080101120000_l1.vgf", 20080101, 0.5, 2008, 1, 1, 12, 0, 0},
        {"head_200801011200_l1.vgf", 20080101, -1.0, 2008, 1, 1, 0, 0, 0},  // 12 digits: no time
        {"x_2008010118300099.vgf", 20080101, 0.7708333333, 2008, 1, 1, 18, 30, 0},  // longer run
        {"a1234_19991231.asc", 19991231, -1.0, 1999, 12, 31, 0, 0, 0},
        {"12345678_20080101120000.vgf", 20080101, 0.5, 2008, 1, 1, 12, 0, 0},  // 14 digits first
        {"head_20081399_l1.vgf", 20081399, -1.0, 2008, 13, 99, 0, 0, 0},  // not tested as a date
        {"c:\\run\\20080101\\head_l1.vgf", 0, 1.0, -1, -1, -1, -1, -1, -1},
        {"/run/20080101/head_l1.vgf", 0, 1.0, -1, -1, -1, -1, -1, -1},
        {"run\\20080101/head_20090202_l1.vgf   ", 20090202, -1.0, 2009, 2, 2, 0, 0, 0},
        {"head_2008_l1.vgf", 0, 1.0, -1, -1, -1, -1, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        double frac = 1.0;
        // -1 cannot come from digits in a name, so it shows that the parts were not written when
        // no date is found.
        int iy = -1, im = -1, id = -1, ih = -1, imt = -1, is = -1;
        EXPECT_EQ(UTL_VGFGETDATE(c.name, &frac, &iy, &im, &id, &ih, &imt, &is), c.idate);
        EXPECT_NEAR(frac, c.fraction, 1e-7);
        EXPECT_EQ(iy, c.iy);
        EXPECT_EQ(im, c.im);
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(ih, c.ih);
        EXPECT_EQ(imt, c.imt);
        EXPECT_EQ(is, c.is);
        EXPECT_EQ(UTL_VGFGETDATE(c.name), c.idate);  // the parts are all optional
    }
}

}  // namespace
