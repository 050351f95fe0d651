/*
 * Checks the conversions between calendar dates with clock times and Julian or Modified Julian
 * dates held as doubles, along with rounding, time differences, no-data markers and a day count
 * that starts in 1900. Dates travel as integers of the form yyyymmdd and results come back through
 * reference arguments. Known instants pin the absolute values in both directions; the round-trip
 * and day-by-day tests then use one conversion to feed or check another over long ranges. Exact
 * comparisons are used where the values are exact in binary, and tolerances elsewhere.
 */
#include "cfn_date.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace {

// About 0.66 s. As a power of two it scales exactly in binary, which is why multiples of it can be
// compared with EXPECT_EQ.
constexpr double kStep = 1.0 / 131072.0;  // 2^-17 day

// One instant as date and clock and as its Julian date. Julian days begin at noon, so midnight has
// the fraction .5 and 18:00 has .25.
struct KnownInstant {
    int idate, ih, im, is;
    double jd;
};

// Standard Julian dates of well-known instants.
const KnownInstant kKnown[] = {
    {20000101, 12, 0, 0, 2451545.0},
    {19571004, 19, 26, 24, 2436116.31},  // 1957 Oct 4.81
    {19870127, 0, 0, 0, 2446822.5},
    {16000101, 0, 0, 0, 2305447.5},
    {18581117, 0, 0, 0, 2400000.5},
    {19700101, 0, 0, 0, 2440587.5},
    {15821015, 0, 0, 0, 2299160.5},
    {20240229, 18, 0, 0, 2460370.25},
};

TEST(CfnDate, JulianDatesOfKnownInstants) {
    for (const auto& k : kKnown) {
        SCOPED_TRACE(k.idate);
        double jd = 0.0;
        CFN_DATEHMS2JD(k.idate, k.ih, k.im, k.is, jd);
        // 1e-8 day is just under a millisecond, while doubles of this size lie about 5e-10 day
        // apart.
        EXPECT_NEAR(jd, k.jd, 1e-8);
        double mjd = 0.0;
        CFN_DATEHMS2MJD(k.idate, k.ih, k.im, k.is, mjd);
        EXPECT_NEAR(mjd, k.jd - 2400000.5, 1e-8);
    }
}

TEST(CfnDate, ModifiedJulianDatesOfEpochs) {
    // Starts at a value that is not expected, so that the 0.0 below must have been written by the
    // call.
    double mjd = -1.0;
    CFN_DATEHMS2MJD(18581117, 0, 0, 0, mjd);
    EXPECT_EQ(mjd, 0.0);
    CFN_DATEHMS2MJD(19700101, 0, 0, 0, mjd);
    EXPECT_EQ(mjd, 40587.0);
    CFN_DATEHMS2MJD(20000101, 0, 0, 0, mjd);
    EXPECT_EQ(mjd, 51544.0);

    int idate = 0, ih = -1, im = -1, is = -1;
    CFN_MJD2DATEHMS(51544.0, idate, ih, im, is);
    EXPECT_EQ(idate, 20000101);
    EXPECT_EQ(ih, 0);
    CFN_MJD2DATEHMS(40587.0, idate, ih, im, is);
    EXPECT_EQ(idate, 19700101);
    CFN_MJD2DATEHMS(0.0, idate, ih, im, is);
    EXPECT_EQ(idate, 18581117);
}

TEST(CfnDate, KnownInstantsConvertBack) {
    for (const auto& k : kKnown) {
        SCOPED_TRACE(k.idate);
        // The clock fields start at -1 because several of the instants are at midnight, where an
        // unwritten 0 would pass.
        int idate = 0, ih = -1, im = -1, is = -1;
        CFN_JD2DATEHMS(k.jd, idate, ih, im, is);
        EXPECT_EQ(idate, k.idate);
        EXPECT_EQ(ih, k.ih);
        EXPECT_EQ(im, k.im);
        EXPECT_EQ(is, k.is);
    }
}

// The calendar is Gregorian all the way back: the day before 15 October 1582
// is 14 October, not 4 October, and 1500 is not a leap year.
TEST(CfnDate, NoSwitchToTheJulianCalendar) {
    // Noon gives whole Julian dates, so the differences below are exact.
    double jd15 = 0.0, jd14 = 0.0;
    CFN_DATEHMS2JD(15821015, 12, 0, 0, jd15);
    CFN_DATEHMS2JD(15821014, 12, 0, 0, jd14);
    EXPECT_EQ(jd15 - jd14, 1.0);

    int idate = 0, ih = 0, im = 0, is = 0;
    CFN_JD2DATEHMS(jd15 - 1.0, idate, ih, im, is);
    EXPECT_EQ(idate, 15821014);
    // Ten days before 15 October is 5 October, a date that a calendar with the historical switch
    // would skip.
    CFN_JD2DATEHMS(jd15 - 10.0, idate, ih, im, is);
    EXPECT_EQ(idate, 15821005);

    // 1500 is divisible by 100 but not by 400, so 1 March follows 28 February directly; the Julian
    // calendar would give a difference of 2.
    double feb28 = 0.0, mar1 = 0.0;
    CFN_DATEHMS2JD(15000228, 12, 0, 0, feb28);
    CFN_DATEHMS2JD(15000301, 12, 0, 0, mar1);
    EXPECT_EQ(mar1 - feb28, 1.0);
}

// Every whole-second time survives the trip through a double and back, also
// those whose fraction of a day has no exact binary form.
TEST(CfnDate, WholeSecondsRoundTrip) {
    double start = 0.0;
    CFN_DATEHMS2MJD(19991231, 0, 0, 0, start);
    for (std::int64_t k = 0; k < 40000; ++k) {
        const std::int64_t secs = k * 7919;  // about 10 years, every time of day
        const int day = static_cast<int>(secs / 86400);
        int idate = 0, ih = 0, im = 0, is = 0;
        // The date comes from a whole day number and the clock from integer arithmetic, so the
        // expected values do not depend on converting a fraction of a day.
        CFN_MJD2DATEHMS(start + day, idate, ih, im, is);
        const int sod = static_cast<int>(secs % 86400);
        const int h = sod / 3600, m = (sod % 3600) / 60, s = sod % 60;

        double mjd = 0.0, jd = 0.0;
        CFN_DATEHMS2MJD(idate, h, m, s, mjd);
        CFN_DATEHMS2JD(idate, h, m, s, jd);
        int d2 = 0, h2 = 0, m2 = 0, s2 = 0;
        CFN_MJD2DATEHMS(mjd, d2, h2, m2, s2);
        // Date and clock are packed into one number, such as 20000101123456, so that one
        // comparison covers all four fields. The LL factor is needed because this does not fit in
        // an int.
        ASSERT_EQ(d2 * 1000000LL + h2 * 10000 + m2 * 100 + s2, idate * 1000000LL + h * 10000 + m * 100 + s)
            << "MJD " << mjd;
        // The Julian date is the harder case: near 2.45 million a double resolves about 40
        // microseconds, against less than one for the Modified Julian date.
        CFN_JD2DATEHMS(jd, d2, h2, m2, s2);
        ASSERT_EQ(d2 * 1000000LL + h2 * 10000 + m2 * 100 + s2, idate * 1000000LL + h * 10000 + m * 100 + s)
            << "JD " << jd;
    }
}

TEST(CfnDate, ClockIsTruncatedNotRounded) {
    double mjd = 0.0;
    CFN_DATEHMS2MJD(20200615, 12, 0, 0, mjd);
    int idate = 0, ih = 0, im = 0, is = 0;
    // 0.6 s past noon would become 12:00:01 if the seconds were rounded.
    CFN_MJD2DATEHMS(mjd + 0.6 / 86400.0, idate, ih, im, is);
    EXPECT_EQ(ih * 10000 + im * 100 + is, 120000);
    CFN_MJD2DATEHMS(mjd + 59.9 / 86400.0, idate, ih, im, is);
    EXPECT_EQ(ih * 10000 + im * 100 + is, 120059);
    // Just before midnight stays on the day; a hair below midnight is midnight
    // of the next day.
    CFN_DATEHMS2MJD(20201231, 0, 0, 0, mjd);
    CFN_MJD2DATEHMS(mjd + 1.0 - 0.5 / 86400.0, idate, ih, im, is);
    EXPECT_EQ(idate, 20201231);
    EXPECT_EQ(ih * 10000 + im * 100 + is, 235959);
    // 1e-10 day is about 9 microseconds. So close below a full second the clock moves up to it,
    // and the carry must reach the date, here across the year's end. Whole seconds stored slightly
    // low rely on this tolerance.
    CFN_MJD2DATEHMS(mjd + 1.0 - 1e-10, idate, ih, im, is);
    EXPECT_EQ(idate, 20210101);
    EXPECT_EQ(ih * 10000 + im * 100 + is, 0);
}

TEST(CfnDate, NoDataPassesThrough) {
    // Comparing the bits pins the exact double, not just a value that prints the same.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(CFN_JD_NODATA()), 0xFFE1CCDC3108ABCFull);
    EXPECT_EQ(CFN_MJD_NODATA(), -9.9998e307);
    double t = 0.0;
    CFN_DATEHMS2MJD(CFN_IDATE_NODATA, 1, 2, 3, t);
    // The marker is an ordinary number, not a NaN, so it can be tested with ==. The clock values
    // beside a no-data date are ignored.
    EXPECT_EQ(t, CFN_MJD_NODATA());
    CFN_DATEHMS2JD(-2147483646, 0, 0, 0, t);
    EXPECT_EQ(t, CFN_JD_NODATA());

    int idate = 0, ih = 0, im = 0, is = 0;
    CFN_MJD2DATEHMS(-9.9998e307, idate, ih, im, is);
    EXPECT_EQ(idate, -2147483646);
    EXPECT_EQ(ih, -2147483646);
    EXPECT_EQ(im, -2147483646);
    EXPECT_EQ(is, -2147483646);
    idate = ih = im = is = 0;
    CFN_JD2DATEHMS(CFN_JD_NODATA(), idate, ih, im, is);
    // The sum is taken in 64 bits, since four markers would overflow an int.
    EXPECT_EQ(idate + 0LL + ih + im + is, 4LL * CFN_IDATE_NODATA);

    EXPECT_EQ(CFN_JD_ROUND(CFN_JD_NODATA()), CFN_JD_NODATA());
    EXPECT_EQ(CFN_MJD_ROUND(CFN_MJD_NODATA()), CFN_MJD_NODATA());
    // One no-data operand, on either side, is enough to make the difference no data.
    EXPECT_EQ(CFN_MJD_DELTA(CFN_MJD_NODATA(), 1.0), CFN_MJD_NODATA());
    EXPECT_EQ(CFN_MJD_DELTA(1.0, CFN_MJD_NODATA()), CFN_MJD_NODATA());
    EXPECT_EQ(CFN_JD_DELTA(CFN_JD_NODATA(), CFN_JD_NODATA()), CFN_JD_NODATA());
}

TEST(CfnDate, RoundingToTheResolution) {
    // Halves go away from zero, on both sides of zero.
    EXPECT_EQ(CFN_JD_ROUND(3.5 * kStep), 4.0 * kStep);
    EXPECT_EQ(CFN_JD_ROUND(-3.5 * kStep), -4.0 * kStep);
    EXPECT_EQ(CFN_JD_ROUND(3.49 * kStep), 3.0 * kStep);
    EXPECT_EQ(CFN_JD_ROUND(2451545.0 + 0.51 * kStep), 2451545.0 + kStep);

    const double mjd = 58000.123456789;
    const double r = CFN_MJD_ROUND(mjd);
    // Rounding moves a time by at most half a step; the small extra allows for floating-point
    // error.
    EXPECT_LE(std::fabs(r - mjd), 0.5 * kStep + 1e-12);
    EXPECT_EQ(std::fmod(r * 131072.0, 1.0), 0.0);  // a whole number of steps
}

TEST(CfnDate, DeltasOfRoundedTimes) {
    // The result is the first time minus the second.
    EXPECT_EQ(CFN_MJD_DELTA(1.0, 0.0), 1.0);
    EXPECT_EQ(CFN_MJD_DELTA(0.0, 1.0), -1.0);
    // Two times 0.3 s apart inside the same 2^-17-day step.
    const double base = 58000.0 + 1000.0 * kStep;
    // 0.3 s is about 0.46 of a step, so both times round to the same step before they are
    // subtracted.
    EXPECT_EQ(CFN_MJD_DELTA(base + 0.3 / 86400.0, base), 0.0);
    // The same 0.3 s across a step boundary counts one step.
    const double edge = 58000.0 + 1000.5 * kStep;
    // The edge lies halfway between steps 1000 and 1001, so the two times round to different
    // sides.
    EXPECT_EQ(CFN_MJD_DELTA(edge + 0.15 / 86400.0, edge - 0.15 / 86400.0), kStep);
    // An hour from clock values.
    double a = 0.0, b = 0.0;
    CFN_DATEHMS2JD(20210101, 10, 0, 0, a);
    CFN_DATEHMS2JD(20210101, 11, 0, 0, b);
    // An hour is 5461.33 steps, not a whole number, so the rounded difference may be off by part
    // of a step.
    EXPECT_NEAR(CFN_JD_DELTA(b, a), 1.0 / 24.0, kStep);
}

TEST(CfnDate, SecondsToClock) {
    int ih = 0, im = 0, is = 0;
    // 3725 = 1 * 3600 + 2 * 60 + 5.
    CFN_ITIMETOGDATE(3725, ih, im, is);
    EXPECT_EQ(ih, 1);
    EXPECT_EQ(im, 2);
    EXPECT_EQ(is, 5);
    CFN_ITIMETOGDATE(10LL * 86400 + 59, ih, im, is);  // hours are not cut at a day
    EXPECT_EQ(ih, 240);
    EXPECT_EQ(im, 0);
    EXPECT_EQ(is, 59);
}

TEST(CfnDate, CenturyDays) {
    struct Case {
        int idate;
        int expected;
    };
    // Day 1 is 1 January 1900. 1900 is a common year, so 31 December 1999 is 100 * 365 + 24 =
    // 36524. Dates that do not exist, such as 29 February 1900, month 13 or day 0, give
    // -999999999.
    const Case cases[] = {
        {19000101, 1},
        {101, 1},  // six-digit form yymmdd of the 1900s
        {19000102, 2},
        {19010101, 366},
        {20010101, 36891},  // 1 + 101 years of which 25 are leap years
        {991231, 36524},
        {20000229, 36584},
        {19000229, -999999999},
        {19001301, -999999999},
        {19000001, -999999999},
        {19000100, -999999999},
        {19000431, -999999999},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CFN_DAT2CEN(c.idate), c.expected) << c.idate;
    }
}

// The single-precision year term must land on every day from 1898 through 2100.
TEST(CfnDate, CenturyDaysCountEveryDayFrom1898Through2100) {
    double mjd = 0.0, last = 0.0;
    CFN_DATEHMS2MJD(18980101, 0, 0, 0, mjd);
    CFN_DATEHMS2MJD(21001231, 0, 0, 0, last);
    int prev = CFN_DAT2CEN(18980101);
    EXPECT_EQ(prev, 1 - 730);  // 1898 and 1899 are common years
    // Whole day numbers are exact in a double, so the loop also reaches the last day.
    for (double t = mjd + 1.0; t <= last; t += 1.0) {
        int idate = 0, ih = 0, im = 0, is = 0;
        CFN_MJD2DATEHMS(t, idate, ih, im, is);
        const int c = CFN_DAT2CEN(idate);
        // The count must rise by exactly one each day, through the common years 1900 and 2100 and
        // the leap year 2000 alike. The first gap or repeat ends the test and names its date.
        ASSERT_EQ(c, prev + 1) << idate;
        prev = c;
    }
}

}  // namespace
