/*
 * Checks the simulation clock on a model of one cell that is read from small files. Starting a
 * stress period resets the period time and works out the first step length; each advance then sets
 * the step length and adds it to the period and total times. The total time runs on across
 * periods, so the calls have to follow the order of the simulation. Other tests cover the heading
 * of a period, the saving of heads and clearing of equation terms, and the time summary with and
 * without unit conversion.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gwf2bas7.hpp"
#include "gwf2bas7_testutil.hpp"

using namespace bastest;

namespace {

class Clock : public BasModel {
protected:
    // One cell, the given period lines.
    void model(const std::string& periods, int nper) {
        // The listing is opened on unit 7, the .bas file on 8 and the .dis file on 9.
        write_file("c.nam", name_file("c", 7));
        write_file("c.dis", "1 1 1 " + std::to_string(nper) +
                                " 4 2\n0\nCONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 0.0\n" + periods);
        write_file("c.bas", "\nCONSTANT 1\n0.0\nCONSTANT 12.3456789012345\n");
        run_ar("c.nam");
    }
};

TEST_F(Clock, StepLengthsPeriodAndTotalTimes) {
    struct Period {
        std::vector<float> steps;
    };
    // PERLEN NSTP TSMULT: equal steps; doubling steps; halving steps; a
    // steady-state period of length 0.
    model("10.0 4 1.0 TR\n7.0 3 2.0 TR\n3.0 2 0.5 TR\n0.0 3 1.0 SS\n10.0 3 1.2 TR\n", 5);
    // The list for the last period is left empty and filled in the loop, where its steps follow
    // from the series formula.
    const std::vector<Period> periods = {{{2.5f, 2.5f, 2.5f, 2.5f}}, {{1.0f, 2.0f, 4.0f}}, {{2.0f, 1.0f}},
                                         {{0.0f, 0.0f, 0.0f}}, {{}}};
    float totim = 0.0f;
    for (int kper = 1; kper <= 5; ++kper) {
        // This call must come before the first advance of the period, as it sets TPERIOD to 0 and
        // prepares the first step length.
        GWF2BAS7ST(kper, 1);
        const auto& B = *GWFBASMODULE::g;
        EXPECT_EQ(B.TPERIOD, 0.0f) << kper;
        std::vector<float> want = periods[static_cast<std::size_t>(kper - 1)].steps;
        if (want.empty()) {
            // A geometric series of 3 steps with ratio 1.2 adding up to 10.
            const float d1 = 10.0f * (1.0f - 1.2f) / (1.0f - 1.2f * 1.2f * 1.2f);
            want = {d1, d1 * 1.2f, d1 * 1.2f * 1.2f};
        }
        float tper = 0.0f;
        for (int kstp = 1; kstp <= GLOBAL::g->NTSTEP(kper); ++kstp) {
            GWF2BAS7AD(kper, kstp, 1);
            const float dt = want[static_cast<std::size_t>(kstp - 1)];
            tper += dt;
            totim += dt;
            // The tolerance is relative for values above 1 and absolute below, so the period of
            // length 0 can be checked the same way.
            EXPECT_NEAR(B.DELT, dt, 1e-5f * std::max(1.0f, dt)) << kper << "/" << kstp;
            EXPECT_NEAR(B.TPERIOD, tper, 1e-5f * std::max(1.0f, tper)) << kper << "/" << kstp;
            EXPECT_NEAR(B.TOTIM, totim, 1e-5f * std::max(1.0f, totim)) << kper << "/" << kstp;
        }
        // The steps of a period add up to its length.
        EXPECT_NEAR(B.TPERIOD, GLOBAL::g->PERLEN(kper), 1e-5f * std::max(1.0f, GLOBAL::g->PERLEN(kper)));
    }
    // The period lengths add up to 10 + 7 + 3 + 0 + 10 = 30.
    EXPECT_NEAR(GWFBASMODULE::g->TOTIM, 30.0f, 1e-4f);
}

TEST_F(Clock, PeriodHeadingInTheListing) {
    model("10.0 4 1.0 TR\n7.0 3 2.0 TR\n", 2);
    // Period 2 is started directly, since its heading depends only on its own data. The first step
    // is 7 * (1 - 2) / (1 - 8) = 1.
    GWF2BAS7ST(2, 1);
    const auto lst = lines_of("c.lst");
    const std::string b28(28, ' ');
    const std::vector<std::string> want = {
        "1",
        b28 + "STRESS PERIOD NO.    2, LENGTH =   7.000000    ",
        b28 + std::string(47, '-'),
        "",
        std::string(30, ' ') + "NUMBER OF TIME STEPS =     3",
        "",
        std::string(31, ' ') + "MULTIPLIER FOR DELT =     2.000",
        " ",
        b28 + "INITIAL TIME STEP SIZE =   1.000000    ",
    };
    ASSERT_GE(lst.size(), want.size());
    const std::vector<std::string> tail(lst.end() - static_cast<std::ptrdiff_t>(want.size()), lst.end());
    EXPECT_EQ(tail, want);
}

TEST_F(Clock, AdvanceKeepsTheHeadsAndFormulateClearsTheEquations) {
    model("1.0 1 1.0 SS\n", 1);
    GLOBAL::g->HNEW(1, 1, 1) = 12.3456789012345;
    GLOBAL::g->HCOEF(1, 1, 1) = 3.0f;
    GLOBAL::g->RSIDE(1, 1, 1) = -4.0f;
    GLOBAL::g->IBOUND(1, 1, 1) = 0;  // cleared whatever the cell's status
    GWF2BAS7ST(1, 1);
    GWF2BAS7AD(1, 1, 1);
    // HNEW is double and HPREV single precision, so the saved head is the narrowed value.
    EXPECT_EQ(GLOBAL::g->HPREV(1, 1, 1), static_cast<float>(12.3456789012345));
    GWF2BAS7FM(1);
    EXPECT_EQ(GLOBAL::g->HCOEF(1, 1, 1), 0.0f);
    EXPECT_EQ(GLOBAL::g->RSIDE(1, 1, 1), 0.0f);
}

TEST_F(Clock, TimeSummaryInModelUnitsOrConverted) {
    fio::OpenSpec spec;
    spec.status = fio::Status::Replace;
    ASSERT_EQ(fio::open(45, path("t.lst"), spec), 0);
    // Time unit 4 means days, so a step of 1 is 86400 seconds, 1440 minutes and 24 hours. A year
    // counts 365.25 days, which turns 1.0E6 days into 2737.9 years.
    SGWF2BAS7T(3, 2, 1.0f, 2.0f, 1.0e6f, 4, 45);
    auto lst = lines_of("t.lst");
    const std::vector<std::string> want = {
        " ",
        "",
        "",
        "          TIME SUMMARY AT END OF TIME STEP   3 IN STRESS PERIOD    2",
        std::string(19, ' ') + " SECONDS     MINUTES      HOURS       DAYS        YEARS",
        std::string(20, ' ') + std::string(59, '-'),
        "   TIME STEP LENGTH  86400.      1440.0      24.000      1.0000     2.73785E-03",
        " STRESS PERIOD TIME 1.72800E+05  2880.0      48.000      2.0000     5.47570E-03",
        "         TOTAL TIME 8.64000E+10 1.44000E+09 2.40000E+07 1.00000E+06  2737.9    ",
    };
    EXPECT_EQ(lst, want);

    // 0 and 6 lie outside the unit codes 1 to 5, so nothing is converted and the three times are
    // printed as given.
    for (int itmuni : {0, 6}) {
        // Closing the unit and opening it again with Replace empties the file, so the line count
        // covers one summary only.
        fio::close(45);
        ASSERT_EQ(fio::open(45, path("t.lst"), spec), 0);
        SGWF2BAS7T(1, 1, 2.5f, 2.5f, 7.5f, itmuni, 45);
        lst = lines_of("t.lst");
        ASSERT_EQ(lst.size(), 7u) << itmuni;
        EXPECT_EQ(lst[4], std::string(21, ' ') + "     TIME STEP LENGTH =    2.50000    ");
        EXPECT_EQ(lst[5], std::string(21, ' ') + "   STRESS PERIOD TIME =    2.50000    ");
        EXPECT_EQ(lst[6], std::string(21, ' ') + "TOTAL SIMULATION TIME =    7.50000    ");
    }
}

}  // namespace
