// Time-variant specified-head package: options, stress-period lists with
// NEGBND and INTERP, parameters across periods, the specified-head cells and
// the heads interpolated in time.
#include <gtest/gtest.h>

#include <string>

#include "bnd_pkg_fixture.hpp"
#include "gwf2chd7.hpp"

namespace {

// Unit number that ties the package text given to make_model to the AR and RP calls that read it,
// so all of them must use the same one.
constexpr int kChdChd = 30;

// The usual order is load, edits to the GLOBAL arrays, one RP call for each stress period, then
// advance. RP reads on from where the previous call stopped, so the text must list the periods in
// the order of the calls.
class Chd : public bndtest::BndModel {
protected:
    void TearDown() override {
        GWF2CHD7DA(1);
        BndModel::TearDown();
    }

    // Stops after AR, so a test can still change IBOUND or PERLEN before RP reads the first list.
    void load(const std::string& text) {
        make_model({{"CHD", kChdChd, text}});
        GWF2CHD7AR(kChdChd, 1);
    }

    static GWFCHDMODULE::GWFCHDMODULE_DATA& chd() { return *GWFCHDMODULE::g; }
    // Arguments run column, row, layer, the reverse of the input text: the entry "1 2 3" is layer
    // 1, row 2, column 3 and is read back as head(3, 2, 1).
    static double head(int j, int i, int k) { return GLOBAL::g->HNEW(j, i, k); }
    static int ibound(int j, int i, int k) { return GLOBAL::g->IBOUND(j, i, k); }

    // The time step ends at time t of the period.
    static void advance(int kper, float t) {
        // No time loop runs here, so the elapsed time from which AD interpolates is set by hand.
        GWFBASMODULE::g->TPERIOD = t;
        GWF2CHD7AD(kper, 1);
    }

    // Counts over the whole listing written so far, so the result grows from step to step.
    int warnings() const {
        int n = 0;
        for (const auto& l : listing()) {
            if (l.find("***WARNING***  FOR CHD CELL") != std::string::npos) ++n;
        }
        return n;
    }
};

TEST_F(Chd, HeadsInterpolateWithinThePeriod) {
    load("2\n1\n1 1 1 10.0 20.0\n");
    GWF2CHD7RP(kChdChd, 1);
    EXPECT_EQ(ibound(1, 1, 1), -1);
    EXPECT_EQ(ibound(2, 1, 1), 1);
    EXPECT_TRUE(bastest::has_line(listing(), "      1 TIME-VARIANT SPECIFIED-HEAD CELLS"));
    struct Step {
        float t;
        double h;
    };
    // With a period length of 10, time 2.5 gives 10 + (20 - 10) * 0.25 = 12.5. The times go back
    // and forth to show that a head depends on the time alone, not on the step before.
    for (const Step s : {Step{5.0f, 15.0}, Step{2.5f, 12.5}, Step{10.0f, 20.0}}) {
        advance(1, s.t);
        EXPECT_DOUBLE_EQ(head(1, 1, 1), s.h);
        EXPECT_FLOAT_EQ(GLOBAL::g->HPREV(1, 1, 1), static_cast<float>(s.h));
    }
    EXPECT_DOUBLE_EQ(head(2, 1, 1), 5.0);
}

// With no length there is no fraction of the period to form, so the end head applies. Only the
// first entry warns, because the second starts and ends at 3.
TEST_F(Chd, ZeroLengthPeriodUsesTheEndHeadAndWarnsEachStep) {
    load("2\n2\n1 1 1 2.0 5.0\n1 1 2 3.0 3.0\n");
    GLOBAL::g->PERLEN(1) = 0.0f;
    GWF2CHD7RP(kChdChd, 1);
    advance(1, 0.0f);
    EXPECT_DOUBLE_EQ(head(1, 1, 1), 5.0);
    EXPECT_DOUBLE_EQ(head(2, 1, 1), 3.0);
    EXPECT_EQ(warnings(), 1);
    advance(1, 0.0f);
    EXPECT_EQ(warnings(), 2);
    EXPECT_TRUE(bastest::has_line(listing(), " ***WARNING***  FOR CHD CELL (  1,    1,    1), START HEAD AND END HEAD DIFFER"));
}

// Two entries for one cell give 1 + 2 = 3; the later one does not replace the earlier.
TEST_F(Chd, EntriesOfOneCellAddUp) {
    load("2\n2\n1 2 1 1.0 1.0\n1 2 1 2.0 2.0\n");
    GWF2CHD7RP(kChdChd, 1);
    advance(1, 4.0f);
    EXPECT_DOUBLE_EQ(head(1, 2, 1), 3.0);
    advance(1, 8.0f);  // not accumulated over time steps
    EXPECT_DOUBLE_EQ(head(1, 2, 1), 3.0);
}

TEST_F(Chd, NoFlowCellCannotBecomeSpecifiedHead) {
    load("1\n1\n2 2 3 1.0 1.0\n");
    GLOBAL::g->IBOUND(3, 2, 2) = 0;
    // The stop comes from RP, while the list is converted to specified heads, so no time step is
    // needed to reach it.
    EXPECT_TRUE(stops_99([] { GWF2CHD7RP(kChdChd, 1); }));
    const auto lines = listing();
    EXPECT_TRUE(bastest::has_line(lines, " CELL (  2,    2,    3) IS NO FLOW (IBOUND=0)"));
    EXPECT_TRUE(bastest::has_line(lines, " NO-FLOW CELLS CANNOT BE CONVERTED TO SPECIFIED HEAD"));
}

TEST_F(Chd, NegbndKeepsOnlyCellsThatAreAlreadySpecifiedHeads) {
    load("3 NEGBND\n3\n1 1 1 1.0 1.0\n1 1 2 2.0 2.0\n1 1 3 3.0 3.0\n1\n1 2 2 4.0 4.0\n");
    GLOBAL::g->IBOUND(2, 1, 1) = -1;
    GLOBAL::g->IBOUND(3, 1, 1) = 0;  // a no-flow cell is no specified head either
    GWF2CHD7RP(kChdChd, 1);
    // Only the entry at column 2 is kept, and it moves up from the second slot to the first.
    ASSERT_EQ(chd().NCHDACT, 1);
    EXPECT_FLOAT_EQ(chd().CHDLIST(3, 1), 2.0f);
    EXPECT_FLOAT_EQ(chd().CHDLIST(4, 1), 2.0f);
    EXPECT_EQ(ibound(1, 1, 1), 1);  // filtered out, not converted
    EXPECT_EQ(ibound(3, 1, 1), 0);  // filtered out before it could stop the run

    GWF2CHD7RP(kChdChd, 1);  // its only cell is variable head: nothing kept
    EXPECT_EQ(chd().NCHDACT, 0);
    EXPECT_EQ(ibound(2, 2, 1), 1);
    EXPECT_EQ(chd().NCHDCAP, 3);  // still the room the list has
}

TEST_F(Chd, ParameterEntriesSurviveNewListsAndNegbnd) {
    load("PARAMETER 1 1\n"
         "2 NEGBND\n"
         "cp CHD 2.0 1\n"
         "1 2 3 1.0 1.5\n"
         "1 1\n"
         "1 1 1 5.0 5.0\n"
         "cp\n"
         "1 1\n"
         "1 2 3 7.0 7.0\n"
         "cp\n");
    GWF2CHD7RP(kChdChd, 1);
    // NEGBND drops the list entry at (1, 1, 1), whose cell is variable head, but not the parameter
    // entry. That one takes slot 1 with its heads multiplied by the parameter value: 1.0 * 2 and
    // 1.5 * 2.
    ASSERT_EQ(chd().NCHDACT, 1);
    EXPECT_FLOAT_EQ(chd().CHDLIST(1, 1), 1.0f);
    EXPECT_FLOAT_EQ(chd().CHDLIST(3, 1), 3.0f);
    EXPECT_FLOAT_EQ(chd().CHDLIST(4, 1), 2.0f);
    EXPECT_FLOAT_EQ(chd().CHDLIST(5, 1), 3.0f);
    EXPECT_EQ(ibound(3, 2, 1), -1);
    EXPECT_EQ(ibound(1, 1, 1), 1);

    GWF2CHD7RP(kChdChd, 1);  // the new entry's cell is a specified head now
    ASSERT_EQ(chd().NCHDACT, 2);
    EXPECT_FLOAT_EQ(chd().CHDLIST(4, 1), 7.0f);
    EXPECT_FLOAT_EQ(chd().CHDLIST(3, 2), 3.0f);
    EXPECT_FLOAT_EQ(chd().CHDLIST(4, 2), 2.0f);
    EXPECT_FLOAT_EQ(chd().CHDLIST(5, 2), 3.0f);
    advance(2, 5.0f);
    // Both entries lie in this cell: the list gives 7, the parameter 2 + (3 - 2) * 0.5 = 2.5
    // halfway through the period.
    EXPECT_DOUBLE_EQ(head(3, 2, 1), 7.0 + 2.5);
}

TEST_F(Chd, InterpSumsStartAndEndOnlyForNewEntries) {
    load("2 INTERP\n1\n1 1 1 1.0 3.0\n-1\n");
    GWF2CHD7RP(kChdChd, 1);
    advance(1, 2.0f);
    // The sum 1 + 3 is used whatever the time; plain interpolation at time 2 would give 1.4.
    // Reusing the list in the next period must leave 4 as it is.
    EXPECT_DOUBLE_EQ(head(1, 1, 1), 4.0);
    GWF2CHD7RP(kChdChd, 1);
    EXPECT_TRUE(bastest::has_line(listing(), " REUSING NON-PARAMETER SPECIFIED-HEAD DATA FROM LAST STRESS PERIOD"));
    advance(2, 9.0f);
    EXPECT_DOUBLE_EQ(head(1, 1, 1), 4.0);
}

TEST_F(Chd, CapacityLineOptionsEndAtTheFirstOtherWord) {
    load("5 AUX a1 NOPRINT JUNK AUX A2 NEGBND\n");
    // One past the capacity of 5, where parameter entries would begin. The 6 columns are the five
    // standard ones plus the single auxiliary read before JUNK, which also keeps NEGBND from being
    // seen.
    EXPECT_EQ(chd().ICHDPAR1, 6);
    EXPECT_EQ(chd().NCHDCOL, 6);
    EXPECT_EQ(chd().ICHDPRT, 0);
    EXPECT_EQ(chd().INEGBND, 0);
    EXPECT_EQ(chd().CHDAUXNAM[0], "A1              ");
}

TEST_F(Chd, FirstPeriodReuseLeavesNoEntriesAndOverflowStops) {
    load("1\n-1\n2\n1 1 1 1.0 1.0\n1 1 2 1.0 1.0\n");
    GWF2CHD7RP(kChdChd, 1);
    // Reuse in the first period finds no earlier list, so the count is 0. The next call reads two
    // entries against a capacity of one.
    EXPECT_EQ(chd().NCHDACT, 0);
    EXPECT_TRUE(stops_99([] { GWF2CHD7RP(kChdChd, 1); }));
    EXPECT_TRUE(bastest::has_line(listing(), " THE NUMBER OF ACTIVE CHD CELLS (     2) IS GREATER THAN MXACTC(     1)"));
}

}  // namespace
