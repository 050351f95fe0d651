/*
 * Checks a table-based timer module through its tic, toc, statistics, date and formatting calls,
 * using a clock that moves only when a test moves it. The fixture tests share the module's global
 * state: the on/off switch and the table of primaries, each with its own secondaries. They start
 * timers, advance the clock by hand, stop the timers, then inspect the table directly or read the
 * CSV file that the statistics call writes into the current folder. Because the state is global,
 * it is cleared before and after each fixture test. The last three tests exercise elapsed time,
 * clock reading and text formatting without the fixture.
 */
#include "timing.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "vesk_stop.hpp"
#include "vesk_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using TIMING_MODULE::Stamp;

using vesk_test::read_lines;

std::vector<std::string> split_csv(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream ss(line);
    for (std::string f; std::getline(ss, f, ',');) out.push_back(f);
    // getline yields no field after a final comma, so "a,b," would give two fields instead of
    // three. An empty line still gives an empty list.
    if (!line.empty() && line.back() == ',') out.emplace_back();
    return out;
}

// Timers on, a fake clock and a fresh working folder (the statistics file is
// written into the current folder); everything is put back afterwards.
class Timing : public ::testing::Test, protected vesk_test::ScratchDir {
protected:
    Timing() : ScratchDir("vesk_timing") {}
    void SetUp() override {
        // The table is cleared first, because timers left by an earlier test would shift the
        // positions that the tests index.
        TIMING_MODULE::reset();
        TIMING_MODULE::LTIMING = true;
    }
    void TearDown() override {
        TIMING_MODULE::LTIMING = false;
        TIMING_MODULE::reset();
    }

    // Directory iteration has no defined order, so callers first assert that exactly one file
    // exists before using element 0.
    std::vector<fs::path> timing_files() const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(dir()))
            if (e.path().filename().string().starts_with("timing_")) out.push_back(e.path());
        return out;
    }

    // Mid-January: no daylight-saving change near it in any time zone.
    vesk_test::ClockGuard clock_{1610712000.0};  // 2021-01-15 12:00:00 UTC
    // Refers into clock_, so it must be declared after it. Adding to it is how a test lets time
    // pass.
    double& now_ = clock_.clock().now;
    // Declared last and therefore destroyed first, before the clock guard and the ScratchDir base
    // that owns the folder.
    const vesk_test::CurrentDir in_scratch_{dir()};
};

// Takes 1-based positions, in order of first use. A position of 0 wraps to a huge index, so at()
// throws instead of reading outside the table.
const TIMING_MODULE::Secondary& sec(int ip, int is) {
    return TIMING_MODULE::PRIM.at(static_cast<std::size_t>(ip - 1)).sec.at(static_cast<std::size_t>(is - 1));
}

TEST_F(Timing, SwitchedOffTimersRecordNothingAndWriteNoFile) {
    // Overrides the switch that SetUp turned on; with it off, not even an empty table entry may
    // appear.
    TIMING_MODULE::LTIMING = false;
    TIMING_TIC("GRAVLON", "FM");
    TIMING_TIC("GRAVLON", "FM");  // would be an error when on
    TIMING_TOC("GRAVLON", "SOL");
    TIMING_TIC("MPI", "exchange");
    TIMING_MPI("MPI", "wait");
    TIMING_STAT();
    EXPECT_TRUE(TIMING_MODULE::PRIM.empty());
    EXPECT_TRUE(timing_files().empty());
}

TEST_F(Timing, TicTocAccumulatesElapsedTimeCaseInsensitively) {
    TIMING_TIC("Gravlon", "FM");
    now_ += 2.5;
    TIMING_TOC("GRAVLON", "fm");
    TIMING_TIC("gravlon", "Fm");
    now_ += 1.25;
    TIMING_TOC("gravlon", "FM");

    ASSERT_EQ(TIMING_MODULE::PRIM.size(), 1u);
    EXPECT_EQ(TIMING_MODULE::PRIM[0].name, "gravlon");
    ASSERT_EQ(TIMING_MODULE::PRIM[0].sec.size(), 1u);
    EXPECT_EQ(sec(1, 1).name, "fm");
    // Two runs under differently cased names add up in one entry: 2.5 + 1.25 = 3.75.
    EXPECT_NEAR(sec(1, 1).time[0], 3.75f, 1e-3f);
    EXPECT_FALSE(sec(1, 1).running);
    EXPECT_FALSE(TIMING_MODULE::PRIM[0].active);
}

TEST_F(Timing, MpiPrimaryTimesTheBarrierAsASecondaryOfItsOwn) {
    TIMING_TIC("MPI", "Exch");
    TIMING_TOC("MPI", "Exch");
    TIMING_TIC("mpi", "halo_BARRIER");
    TIMING_TOC("mpi", "halo_barrier");
    // A primary that merely contains "mpi" gets no barrier.
    TIMING_TIC("io_mpi", "read");
    TIMING_TOC("io_mpi", "read");

    ASSERT_EQ(TIMING_MODULE::PRIM.size(), 2u);
    const auto& mpi = TIMING_MODULE::PRIM[0];
    EXPECT_EQ(mpi.name, "mpi");
    std::vector<std::string> names;
    for (const auto& s : mpi.sec) names.push_back(s.name);
    // The barrier entry comes before the timer it belongs to. A secondary that is itself named as
    // a barrier gets no second one, so halo_barrier stands alone.
    EXPECT_EQ(names, (std::vector<std::string>{"exch_barrier", "exch", "halo_barrier"}));
    EXPECT_EQ(TIMING_MODULE::PRIM[1].sec.size(), 1u);
}

TEST_F(Timing, TimerStartedInsideAnotherIsKeptOutOfTheSubtotals) {
    TIMING_TIC("GRAVLON", "performIter");
    now_ += 2.0;
    TIMING_TIC("IO", "read");  // nested: its time is part of performIter's
    now_ += 3.0;
    TIMING_TOC("IO", "read");
    now_ += 5.0;
    TIMING_TOC("GRAVLON", "performIter");
    // Once nested, always out of the subtotals, even when timed alone later.
    TIMING_TIC("IO", "read");
    now_ += 1.0;
    TIMING_TOC("IO", "read");
    TIMING_TIC("IO", "write");
    now_ += 4.0;
    TIMING_TOC("IO", "write");

    // The flag belongs to the secondary, not the primary: io's read is excluded while io's write
    // still counts.
    EXPECT_TRUE(sec(1, 1).subtotal);
    EXPECT_FALSE(sec(2, 1).subtotal);
    EXPECT_TRUE(sec(2, 2).subtotal);

    TIMING_STAT();
    const auto files = timing_files();
    ASSERT_EQ(files.size(), 1u);
    const auto lines = read_lines(files[0]);
    // One header, three timer rows, two subtotals and the total.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "Primary,Secundary,Subtotal,Time001");

    struct Row {
        std::string a, b, c;
        float t;
    };
    // performiter spans 2 + 3 + 5 = 10 seconds and read collects 3 + 1 = 4. The io subtotal holds
    // only write's 4, so the total is 10 + 4 = 14 and the nested 3 seconds are not counted twice.
    const std::vector<Row> rows = {
        {"gravlon", "performiter", "T", 10.0f}, {"gravlon", "Subtotal", "", 10.0f},
        {"io", "read", "F", 4.0f},              {"io", "write", "T", 4.0f},
        {"io", "Subtotal", "", 4.0f},           {"Total:", "", "", 14.0f},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto f = split_csv(lines[i + 1]);
        ASSERT_EQ(f.size(), 4u) << lines[i + 1];
        EXPECT_EQ(f[0], rows[i].a) << lines[i + 1];
        EXPECT_EQ(f[1], rows[i].b) << lines[i + 1];
        EXPECT_EQ(f[2], rows[i].c) << lines[i + 1];
        EXPECT_EQ(f[3].find(' '), std::string::npos) << lines[i + 1];
        EXPECT_NEAR(std::stof(f[3]), rows[i].t, 1e-3f) << lines[i + 1];
    }
}

TEST_F(Timing, StatisticsFileIsNamedAfterTheLocalDateAndTime) {
    TIMING_TIC("IO", "x");
    TIMING_TOC("IO", "x");
    TIMING_STAT();
    // The clock has not moved since the statistics call, so the same instant gives the expected
    // name. Converting it with localtime_r keeps the test independent of the machine's time zone.
    const std::time_t t = static_cast<std::time_t>(now_);
    std::tm tm{};
    localtime_r(&t, &tm);
    char name[64];
    std::strftime(name, sizeof name, "timing_%Y-%m-%d_%H-%M-%S.csv", &tm);
    const auto files = timing_files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename().string(), name);
    // The table keeps its own times for a later listing.
    EXPECT_EQ(TIMING_MODULE::PRIM[0].sec[0].time.size(), 1u);
}

TEST_F(Timing, TableAndNestingErrorsStopWithStatusOne) {
    struct Case {
        const char* what;
        void (*run)();
        std::string message;
    };
    const std::vector<Case> cases = {
        {"started twice", [] { TIMING_TIC("IO", "rd"); TIMING_TIC("io", "RD"); },
         "Error, subroutine timing_tic called twice for io,rd"},
        {"stopped while not running", [] { TIMING_TOC("IO", "wr"); },
         "Error, subroutine timing_toc for io,wr"},
        {"eleventh primary",
         [] {
             // The first ten primaries fit; the eleventh call has to stop.
             for (int i = 1; i <= 11; ++i) TIMING_TIC2("p" + std::to_string(i), "s");
         },
         "Error timing, increase mxnprim"},
        {"twenty-first secondary",
         [] {
             for (int i = 1; i <= 21; ++i) TIMING_TIC2("p", "s" + std::to_string(i));
         },
         "Error timing, increase mxnsec"},
    };
    for (const Case& c : cases) {
        // Each case leaves timers behind, which would otherwise fill the table or count as already
        // running for the next one.
        TIMING_MODULE::reset();
        try {
            c.run();
            // Reached only when run() returns normally.
            ADD_FAILURE() << c.what << ": no stop";
        } catch (const vesk::VeskStop& e) {
            EXPECT_EQ(e.status(), 1) << c.what;
            EXPECT_EQ(e.message(), c.message) << c.what;
        }
    }
    // The limits themselves are fine.
    TIMING_MODULE::reset();
    for (int i = 1; i <= TIMING_MODULE::MXNPRIM; ++i)
        for (int j = 1; j <= TIMING_MODULE::MXNSEC; ++j) {
            int ip = 0, is = 0;
            // Looking up an unknown pair adds it, so on an emptied table the returned 1-based
            // positions follow the loop counters up to both limits.
            TIMING_FINDPS("p" + std::to_string(i), "s" + std::to_string(j), ip, is);
            ASSERT_EQ(ip, i);
            ASSERT_EQ(is, j);
        }
}

TEST(TimingAdd, ElapsedSecondsBetweenStamps) {
    struct Case {
        const char* what;
        Stamp t0, t1;
        float expected;
    };
    // year, month, day, utc offset, hour, minute, second, millisecond
    const std::vector<Case> cases = {
        {"over new year", {2020, 12, 31, 60, 23, 59, 59, 500}, {2021, 1, 1, 60, 0, 0, 0, 250}, 0.75f},
        {"within a day", {2021, 5, 3, 0, 10, 0, 0, 0}, {2021, 5, 3, 0, 11, 30, 15, 100}, 5415.1f},
        {"days in one month", {2021, 5, 3, 0, 23, 0, 0, 0}, {2021, 5, 5, 0, 1, 0, 0, 0}, 93600.0f},
        {"through a leap February", {2024, 1, 31, 0, 12, 0, 0, 0}, {2024, 3, 1, 0, 12, 0, 0, 0},
         30.0f * 86400.0f},
        {"through a common February", {2023, 1, 31, 0, 12, 0, 0, 0}, {2023, 3, 1, 0, 12, 0, 0, 0},
         29.0f * 86400.0f},
        {"UTC offset is ignored", {2021, 5, 3, 60, 10, 0, 0, 0}, {2021, 5, 3, 120, 10, 0, 1, 0}, 1.0f},
    };
    for (const Case& c : cases) {
        // Starting from 10 instead of 0 shows that the elapsed time is added to the accumulator,
        // not stored over it.
        float acc = 10.0f;
        TIMING_ADD(c.t0, c.t1, acc);
        // The tolerance grows with the duration because a float near 2,592,000 (30 days) has steps
        // of 0.25 second, while short spans are held to about 2 milliseconds.
        EXPECT_NEAR(acc - 10.0f, c.expected, 1e-6f * c.expected + 2e-3f) << c.what;
    }
}

TEST(TimingDate, ReadsTheReplaceableClockInLocalTime) {
    Stamp v{};
    {
        // The fraction .375 is exact in binary, so the expected 375 milliseconds do not depend on
        // rounding.
        const vesk_test::ClockGuard clock(1610712000.375);
        TIMING_DATE(v);
    }
    const std::time_t t = 1610712000;
    std::tm tm{};
    localtime_r(&t, &tm);
    // struct tm counts years from 1900 and months from 0, and gives the UTC offset in seconds
    // where the stamp holds minutes.
    EXPECT_EQ(v, (Stamp{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, static_cast<int>(tm.tm_gmtoff / 60),
                        tm.tm_hour, tm.tm_min, tm.tm_sec, 375}));
}

TEST(TimingFmt, DurationsAsText) {
    struct Case {
        float secs;
        std::string text;
    };
    // Leading units that are zero are left out. From one hour upwards seconds are rounded to whole
    // numbers, so 3725.4 ends in 5 and 3725.6 in 6; below that they keep three decimals.
    const std::vector<Case> cases = {
        {3725.4f, " 1 Hours,  2 Minutes,  5 Seconds"},
        {3725.6f, " 1 Hours,  2 Minutes,  6 Seconds"},
        {65.25f, " 1 Minutes,  5.250 Seconds"},
        {5.007f, " 5.007 Seconds"},
        {0.5f, " 0.500 Seconds"},
        {2.0f * 86400.0f + 3.0f * 3600.0f + 4.0f * 60.0f + 7.0f,
         "  2 Days,  3 Hours,  4 Minutes,  7 Seconds"},
        // A fraction rounding to a whole second shows as the next second.
        {7.9996f, " 8.000 Seconds"},
    };
    for (const Case& c : cases) {
        // Old content must be replaced completely, not appended to.
        std::string s = "previous text";
        TIMING_FMT(s, c.secs);
        EXPECT_EQ(s, c.text) << c.secs;
    }
}

}  // namespace
