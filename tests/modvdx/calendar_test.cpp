// Calendar conversions, free units, the index sort and the lines of one
// integer of the unsaturated-zone model.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "convt.hpp"
#include "fio_units.hpp"
#include "tvk_msg.hpp"
#include "vdx_fixture.hpp"

using namespace vdx;

namespace {

struct YearDay {
    int iybg;
    int year;
    double day;
    double time;  // hand-computed model time
};

class Calendar : public VdxDir {};

TEST_F(Calendar, YearAndDayToModelTimeAndBack) {
    const YearDay cases[] = {
        {2000, 2000, 0.0, 0.0},          // 1 January of the start year
        {2000, 2001, 10.5, 376.5},       // 2000 is a leap year (divisible by 400)
        {2000, 2000, 365.5, 365.5},      // 31 December of a leap year, noon
        {1999, 2000, 0.0, 365.0},        // turn of the century: 1999 has 365 days
        {1899, 1901, 0.0, 730.0},        // 1900 is no leap year (divisible by 100)
        {2023, 2024, 59.0, 424.0},       // 29 February 2024 at 00:00
        {2023, 2024, 365.0, 730.0},      // 31 December 2024 at 00:00 (a leap year)
        {2010, 2008, 100.25, -630.75},   // before the start year: 2008 (366) + 2009 (365)
    };
    for (const auto& c : cases) {
        tvkctrl().IYBG = c.iybg;
        double day = c.day, t = 0.0;
        int year = c.year;
        CONVT(1, day, year, t);
        EXPECT_DOUBLE_EQ(t, c.time) << c.year << " day " << c.day;
        double d2 = -1.0;
        int y2 = 0;
        CONVT(2, d2, y2, t);
        EXPECT_EQ(y2, c.year) << "time " << c.time;
        EXPECT_NEAR(d2, c.day, 1e-9) << "time " << c.time;
    }
}

// Days from 1 January of year 0 to 1 January of year y (the calendar's
// leap rule, any sign of y).
long long days_before(long long y) {
    auto fdiv = [](long long a, long long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    return 365 * y + fdiv(y + 3, 4) - fdiv(y + 99, 100) + fdiv(y + 399, 400);
}

// Year fields far from the start year, which a damaged weather file gives:
// the time is the exact day count (years summed one by one took seconds
// for the farthest), and spans that real input holds are summed as before.
TEST_F(Calendar, FarYearsGiveTheExactDayCount) {
    tvkctrl().IYBG = 2001;
    for (int year : {2001 + 10399, 2001 + 20000, -8000, 2147483647, -2147483647 - 1}) {
        double day = 0.0, t = 0.0;
        int y = year;
        CONVT(1, day, y, t);
        EXPECT_DOUBLE_EQ(t, static_cast<double>(days_before(year) - days_before(2001))) << year;
    }
    // Within ten thousand years the sum runs year by year from the day:
    // the result is that of adding the years' lengths in turn.
    double day = 0.3, t = 0.0, sum = 0.3;
    int y = 2001 + 9000;
    for (int k = 2001; k < y; ++k) sum += DYFUYR(k);
    CONVT(1, day, y, t);
    EXPECT_EQ(t, sum);
}

TEST_F(Calendar, BoundariesOfYearsBelongToTheRightYear) {
    tvkctrl().IYBG = 2000;
    double d = 0.0, t = 366.0;
    int y = 0;
    CONVT(2, d, y, t);  // the end of 2000 is day 0.0 of 2001
    EXPECT_EQ(y, 2001);
    EXPECT_DOUBLE_EQ(d, 0.0);
    t = -365.0;  // before the start: the boundary belongs to the earlier year
    CONVT(2, d, y, t);
    EXPECT_EQ(y, 1998);
    EXPECT_DOUBLE_EQ(d, 365.0);
    t = -0.00005;  // just before the start still counts as the start year
    CONVT(2, d, y, t);
    EXPECT_EQ(y, 2000);
    EXPECT_DOUBLE_EQ(d, -0.00005);
    d = 7.0;
    y = 5;
    t = 123.0;
    CONVT(3, d, y, t);  // an unknown task changes nothing
    EXPECT_EQ(d, 7.0);
    EXPECT_EQ(y, 5);
    EXPECT_EQ(t, 123.0);
}

TEST_F(Calendar, DayBeyondTheYearWarnsAndRunsOn) {
    tvkctrl().IYBG = 2023;
    double d = 366.0, t = 0.0;
    int y = 2023;
    CONVT(1, d, y, t);
    EXPECT_DOUBLE_EQ(t, 366.0);  // one day after 1 January 2024
    EXPECT_EQ(msgcnt().MSGCNTE[10], 1);
    EXPECT_NE(log().find("** E10  convt    **  Day number 366.00 of year 2023 does not exist"), std::string::npos)
        << log();
}

TEST_F(Calendar, TimeOutsideTheCalendarStopsTheRun) {
    tvkctrl().IYBG = 1;
    double d = 0.0, t = -1.0;
    int y = 0;
    auto r = vesk_test::run_captured([&] { CONVT(2, d, y, t); });
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.status, 9);
    EXPECT_NE(r.out.find(" Error in time definition"), std::string::npos);
    EXPECT_NE(r.out.find(" killing process for labelled error condition"), std::string::npos);
}

TEST_F(Calendar, YearLengthsMonthsAndDays) {
    EXPECT_EQ(DYFUYR(1900), 365.0);
    EXPECT_EQ(DYFUYR(2000), 366.0);
    EXPECT_EQ(DYFUYR(2024), 366.0);
    EXPECT_EQ(DYFUYR(2023), 365.0);
    struct {
        int y, nr, m, d;
    } cases[] = {{2023, 1, 1, 1}, {2023, 60, 3, 1}, {2024, 60, 2, 29}, {2024, 366, 12, 31},
                 {2023, 365, 12, 31}, {2023, 366, 12, 32}, {2000, 61, 3, 1}, {1900, 60, 3, 1}};
    for (auto c : cases) {
        int m = 0, d = 0;
        NRTODA(c.y, c.nr, m, d);
        EXPECT_EQ(m, c.m) << c.y << " " << c.nr;
        EXPECT_EQ(d, c.d) << c.y << " " << c.nr;
        if (c.d <= 31) {
            int nr = 0;
            DATONR(c.y, c.m, c.d, nr);
            EXPECT_EQ(nr, c.nr);
        }
    }
    EXPECT_TRUE(ISBL("abcd ", 5, 4));
    EXPECT_TRUE(ISBL("ab  cd", 3, 4));
    EXPECT_FALSE(ISBL("ab\t cd", 3, 4));
    // Columns outside the text count as blanks, the columns inside still count.
    EXPECT_TRUE(ISBL("ab", 3, 10));
    EXPECT_FALSE(ISBL("ab", 2, 10));
    EXPECT_TRUE(ISBL("x", -3, 0));
    EXPECT_FALSE(ISBL("x", -3, 1));
    // Fields of eight columns and more: a mark anywhere in them counts, one
    // just outside does not.
    const std::string wide = std::string(20, ' ');
    for (int mark : {3, 10, 11, 17, 18, 19, 20}) {
        std::string t = wide;
        t[static_cast<std::size_t>(mark - 1)] = '0';
        const bool inside = mark >= 3 && mark <= 19;
        EXPECT_EQ(ISBL(t, 3, 19), !inside) << "mark in column " << mark;
        EXPECT_EQ(ISBL(t, 11, 18), !(mark >= 11 && mark <= 18)) << "mark in column " << mark;
    }
    EXPECT_TRUE(ISBL(wide, 1, 20));
    EXPECT_TRUE(ISBL(wide, 1, 40));
    std::string s = "key_Name9";
    UPPERCASE(s, s);
    EXPECT_EQ(s, "KEY_NAME9");
}

TEST_F(Calendar, IndexSortGivesTheHeapOrder) {
    struct {
        std::vector<int> keys, order;
    } cases[] = {{{3, 1, 2}, {2, 3, 1}},
                 {{5, 5, 5}, {2, 3, 1}},
                 {{2, 1, 2, 1}, {2, 4, 3, 1}},
                 {{10, 20, 10, 30, 20}, {1, 3, 2, 5, 4}},
                 {{7}, {1}}};
    for (const auto& c : cases) {
        std::vector<int> keys{0};
        keys.insert(keys.end(), c.keys.begin(), c.keys.end());
        std::vector<int> order;
        INDEXX(static_cast<int>(c.keys.size()), keys, order);
        EXPECT_EQ(std::vector<int>(order.begin() + 1, order.end()), c.order);
    }
    std::vector<int> untouched{0, 9, 9};
    INDEXX(0, std::vector<int>{0}, untouched);
    EXPECT_EQ(untouched, (std::vector<int>{0, 9, 9}));
}

TEST_F(Calendar, FreeUnitIsTheFirstUnitNotOpen) {
    fio::close(tvkctrl().LUNINFO);
    ASSERT_EQ(OSD_OPEN2(1001, 1, "a.txt", "REPLACE,FORMATTED,SEQUENTIAL"), 0);
    ASSERT_EQ(OSD_OPEN2(1002, 1, "b.txt", "REPLACE,FORMATTED,SEQUENTIAL"), 0);
    EXPECT_EQ(IGETUNIT(1001, 10000), 1003);
    EXPECT_EQ(IGETUNIT(1001, 10000), 1003);  // finding does not reserve
    EXPECT_EQ(IGETUNIT(20, 10), -1);
    EXPECT_EQ(IGETUNIT(1001, 1002), -1);
}

// A line of one integer field: the text fmt1 edits, to an open unit only.
TEST_F(Calendar, IntegerLinesAreTheFieldsOfTheEditList) {
    const std::int64_t values[] = {0, 7, -42, 1234567890, -123456789, 12345678901LL, -1234567890};
    for (const std::int64_t v : values) {
        int_line(tvkctrl().LUNINFO, v, 10);
        log_line(fmt1("I10", v));
    }
    std::vector<std::string> lines;
    std::istringstream in(log());
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 2 * std::size(values));
    for (std::size_t n = 0; n < std::size(values); ++n) {
        EXPECT_EQ(lines[2 * n], lines[2 * n + 1]) << values[n];
        EXPECT_EQ(lines[2 * n].size(), 10u) << values[n];
    }
    EXPECT_EQ(lines[5 * 2], "**********");  // wider than the field
    const int shut = tvkctrl().LUNINFO;
    fio::close(shut);
    int_line(shut, 5, 10);  // a closed unit takes nothing, and nothing stops
    int_line(0, 5, 10);
    EXPECT_FALSE(fio::is_open(shut));
}

// A run of such lines to one unit: each the line int_line writes, and
// nothing where the unit is not open when the run starts.
TEST_F(Calendar, RunOfIntegerLinesWritesWhatEachLineWould) {
    const std::int64_t values[] = {3, -42, 1234567890, 12345678901LL, 0};
    IntLines run(tvkctrl().LUNINFO);
    for (const std::int64_t v : values) run(v, 8);
    for (const std::int64_t v : values) int_line(tvkctrl().LUNINFO, v, 8);
    std::vector<std::string> lines;
    std::istringstream in(log());
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 2 * std::size(values));
    for (std::size_t n = 0; n < std::size(values); ++n) {
        EXPECT_EQ(lines[n], lines[std::size(values) + n]) << values[n];
        EXPECT_EQ(lines[n], fmt1("I8", values[n]));
    }
    const int shut = tvkctrl().LUNINFO;
    fio::close(shut);
    IntLines none(shut);
    none(5, 8);
    IntLines no_unit(0);
    no_unit(5, 8);
    EXPECT_FALSE(fio::is_open(shut));
}

}  // namespace
