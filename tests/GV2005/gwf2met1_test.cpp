/*
 * Tests the reading of the MET options file and what its options do to grid corners, fixed
 * boundaries and stress period dates. Most tests write a small MET text, have it parsed through
 * read_met and then look at the state behind GWFMETMODULE::g, which a later read in the same test
 * replaces. Date tests also need a grid behind GLOBAL::g, built by hand in periods() before the
 * date functions are called. Expected stops run inside run_captured, which hands back status and
 * text so that the test can go on. The last test takes the whole route instead, from a name file
 * through the basic package.
 */
#include "gwf2met1.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cfn_date.hpp"
#include "gwf2bas7.hpp"
#include "gwf2bas7_testutil.hpp"

using namespace bastest;

namespace {

class Met : public BasModel {
protected:
    static constexpr int kMet = 51;

    void read_met(const std::string& text, int igrid = 1) {
        write_file("m.met", text);
        // A test may call this several times with the same unit, so the unit is released before it
        // is opened on the rewritten file.
        fio::close(kMet);
        fio::OpenSpec spec;
        spec.status = fio::Status::Old;
        spec.action = fio::Action::Read;
        // A fatal assertion in a helper returns only from the helper. If the open fails, the test
        // is marked as failed but continues with whatever state was there before.
        ASSERT_EQ(fio::open(kMet, path("m.met"), spec), 0);
        GWF2MET1AR(kMet, igrid, 0);
    }

    // A grid of the given periods ("SS"/"TR" words) made by hand.
    void periods(const std::vector<std::string>& flags, int itmuni = 4) {
        gwf2bas7::create_grid(1);
        auto& G = *GLOBAL::g;
        G.ITMUNI = itmuni;
        G.NPER = static_cast<int>(flags.size());
        G.ISSPER.allocate(G.NPER);
        G.PERLEN.allocate(G.NPER);
        G.PERDATE.allocate(G.NPER, 3);
        // Labels are 14 characters wide, and an all-blank one means that the period has no date.
        // Tests that need a label overwrite the first of the three columns.
        G.PERDATE.fill(std::string(14, ' '));
        for (int k = 1; k <= G.NPER; ++k) G.ISSPER(k) = flags[static_cast<std::size_t>(k - 1)] == "SS" ? 1 : 0;
    }
};

TEST_F(Met, OnlyCommentsLeaveEverythingAbsentButTheDefaults) {
    // The indented # does not start a comment, yet the line still has no effect, because its first
    // word matches no keyword.
    read_met("# comment\n\n   # indented: read as a word that is no keyword\n");
    const auto& M = *GWFMETMODULE::g;
    EXPECT_EQ(M.SAVEDATE, 1);
    EXPECT_EQ(M.SAVEDOUBLE, 0);
    EXPECT_TRUE(M.IEQ.has_value());
    // Options that were not given stay without a value, which differs from being given as zero or
    // false.
    EXPECT_FALSE(M.TIMESTART || M.CDATEPEREND || M.COORD_XLL || M.RESULTDIR || M.IBOUND_FIXED_WEST ||
                 M.WRITE_DEBUG_VGF || M.METCOMMENT);
}

TEST_F(Met, KeywordsInAnyCaseLastOneWins) {
    // COORD_XLL comes twice in different case to show that 1500.25 replaces 1000.5 and that words
    // after the number are dropped. The unknown keyword on the last line must not stop the
    // reading.
    read_met(
        "comment   a free   remark  \n"
        "coord_xll 1000.5\n"
        "COORD_YLL 2000\n"
        "coord_xll 1500.25 trailing words ignored\n"
        "resultdir 'c:/results dir/run 1'\n"
        "vpestpdir out/pest\n"
        "write_debug_vgf dbg\\vgf\n"
        "ibound_fixed_north\n"
        "savedate 0\n"
        "SAVEDOUBLE 1\n"
        "coord_descr  national grid \n"
        "COORD_XLL_NB 1600\n"
        "unknownword 5\n");
    const auto& M = *GWFMETMODULE::g;
    // Blanks inside a free text are kept, while those around it are trimmed.
    EXPECT_EQ(M.METCOMMENT, "a free   remark");
    EXPECT_DOUBLE_EQ(*M.COORD_XLL, 1500.25);
    EXPECT_TRUE(M.COORD_XLLG.has_value());
    EXPECT_DOUBLE_EQ(*M.COORD_YLL, 2000.0);
    EXPECT_EQ(M.RESULTDIR, "c:/results dir/run 1") << "quoted: slashes and blanks belong to the value";
    EXPECT_EQ(M.VPESTPDIR, "out") << "unquoted: the value ends before the first slash";
    // Only the forward slash ends an unquoted value; a backslash is part of it.
    EXPECT_EQ(M.DEBUGVGFDIR, "dbg\\vgf");
    EXPECT_TRUE(M.WRITE_DEBUG_VGF.value_or(false));
    EXPECT_TRUE(M.IBOUND_FIXED_NORTH.value_or(false));
    EXPECT_FALSE(M.IBOUND_FIXED_SOUTH.has_value());
    EXPECT_EQ(M.SAVEDATE, 0);
    EXPECT_EQ(M.SAVEDOUBLE, 1);
    EXPECT_EQ(M.COORD_DESCR, "national grid");
    EXPECT_DOUBLE_EQ(*M.COORD_XLL_NB, 1600.0);
}

TEST_F(Met, StartTimeNeedsYearMonthAndDay) {
    read_met("starttime year 2000 month 3 day 15 hour 6 minute 30\n");
    const auto& M = *GWFMETMODULE::g;
    ASSERT_TRUE(M.TIMESTART.has_value());
    int idate = 0, ih = 0, im = 0, is = 0;
    // The start is stored as a Modified Julian Date, so it is converted back to calendar form for
    // the comparison.
    CFN_MJD2DATEHMS(*M.TIMESTART, idate, ih, im, is);
    EXPECT_EQ(idate, 20000315);
    EXPECT_EQ(ih, 6);
    EXPECT_EQ(im, 30);
    EXPECT_EQ(is, 0);
    // Before any period has been advanced, the end of the last period is the start time itself.
    // The first advance takes its begin date from here.
    EXPECT_EQ(M.TIMEPEREND, M.TIMESTART);
    EXPECT_EQ(M.CDATEPEREND, "20000315");
    EXPECT_EQ(M.CDATEPERBEGIN, "");

    // The parts of a start time must share one line. The year read from the incomplete line is
    // still stored, but no start time comes of it.
    read_met("STARTTIME YEAR 2000 MONTH 3\nDAY 15\n");
    EXPECT_FALSE(GWFMETMODULE::g->TIMESTART.has_value());
    EXPECT_FALSE(GWFMETMODULE::g->CDATEPEREND.has_value());
    EXPECT_EQ(GWFMETMODULE::g->IYEAR, 2000);
    EXPECT_FALSE(GWFMETMODULE::g->IDAY.has_value()) << "DAY on a line of its own is no keyword";
}

TEST_F(Met, ExtentAndEdgesOfEquidistantAndVariableGrids) {
    read_met("COORD_XLL 1000\nCOORD_YLL 0\nCOORD_XUR 99999\n");
    const std::vector<double> delr = {25.0, 25.0, 25.0};
    std::vector<double> delc = {10.0, 30.0};
    GWF2MET1EXTENT(1, 3, 2, delr, delc);
    const auto& M = *GWFMETMODULE::g;
    // IEQ is 1 here because the row heights 10 and 30 differ. Further down it is 0 for widths of
    // 25 and heights of 20, so spacing has to be uniform within each direction, not equal between
    // them.
    EXPECT_EQ(M.IEQ, 1);
    EXPECT_DOUBLE_EQ(*M.COORD_XUR, 1075.0) << "the given corner is replaced";
    EXPECT_DOUBLE_EQ(*M.COORD_YUR, 40.0);
    const double xe[] = {1000.0, 1025.0, 1050.0, 1075.0};
    for (int i = 0; i <= 3; ++i) EXPECT_DOUBLE_EQ(M.XEDGE(i), xe[i]);
    // Y edges run from the top down, as rows are numbered from the north: 0 + 10 + 30 = 40, then
    // 40 - 10 = 30, then 30 - 30 = 0.
    const double ye[] = {40.0, 30.0, 0.0};
    for (int i = 0; i <= 2; ++i) EXPECT_DOUBLE_EQ(M.YEDGE(i), ye[i]);

    delc = {20.0, 20.0};
    GWF2MET1EXTENT(1, 3, 2, delr, delc);
    EXPECT_EQ(GWFMETMODULE::g->IEQ, 0);
    EXPECT_DOUBLE_EQ(*GWFMETMODULE::g->COORD_YUR, 40.0);
    EXPECT_DOUBLE_EQ(GWFMETMODULE::g->YEDGE(1), 20.0);
    EXPECT_DOUBLE_EQ(GWFMETMODULE::g->XEDGE(3), 1075.0);

    // Without a lower-left corner there is nothing to place the grid at; the
    // refusal names the file to mend.
    if (GLOBAL::g == nullptr) gwf2bas7::create_grid(1);
    GLOBAL::g->IPKUNIT.allocate(M_GV2005_IU::NIUNIT);
    // The message finds its file name through the unit registered here, and kMet is still open on
    // m.met.
    GLOBAL::g->IPKUNIT(M_GV2005_IU::IUMET) = kMet;
    read_met("COORD_YLL 0\n");
    const vesk_test::StopOutcome s = vesk_test::run_captured([&] { GWF2MET1EXTENT(1, 3, 2, delr, delc); });
    EXPECT_EQ(s.status, 99);
    const std::string all = s.out + s.message;
    EXPECT_NE(all.find("MET PACKAGE NEEDS COORD_XLL AND COORD_YLL, THE LOWER-LEFT CORNER OF THE GRID, IN MET FILE "),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("m.met"), std::string::npos) << all;
}

TEST_F(Met, FixedSidesSetActiveCellsOnly) {
    read_met("IBOUND_FIXED_WEST\nibound_fixed_north\n");
    vesk::Array<int, 3> ib(3, 3, 2);
    ib.fill(1);
    // Indices are column, row, layer. The preset values 0 and -2 all lie on the west or north
    // side, where the options would otherwise write -1.
    ib(1, 2, 1) = 0;
    ib(1, 3, 1) = -2;
    ib(2, 1, 2) = 0;
    const vesk_test::StopOutcome s = vesk_test::run_captured([&] { GWF2MET1IBOUND(ib, 3, 3, 2, 1); });
    ASSERT_FALSE(s.stopped);
    EXPECT_EQ(s.out, "") << "a serial run writes nothing";
    for (int k = 1; k <= 2; ++k) {
        for (int i = 1; i <= 3; ++i) {
            for (int j = 1; j <= 3; ++j) {
                int want = 1;
                // West is column 1 and north is row 1, in both layers. The lines after this one
                // override it for the three preset cells, so their order matters: an inactive cell
                // stays 0 and a cell that is already negative keeps its own value.
                if (j == 1 || i == 1) want = -1;
                if (k == 1 && j == 1 && i == 2) want = 0;
                if (k == 1 && j == 1 && i == 3) want = -2;
                if (k == 2 && j == 2 && i == 1) want = 0;
                EXPECT_EQ(ib(j, i, k), want) << j << "," << i << "," << k;
            }
        }
    }
}

TEST_F(Met, PeriodDatesMoveAtTransientPeriodsOnly) {
    periods({"TR", "SS", "TR"});
    read_met("STARTTIME YEAR 2000 MONTH 1 DAY 1\n");
    GWF2MET1ISS(1);
    // One transient period is enough to make IALLSS 0.
    EXPECT_EQ(GWFMETMODULE::g->IALLSS, 0);
    double start = 0.0;
    CFN_DATEHMS2MJD(20000101, 0, 0, 0, start);

    // The arguments after the grid are period, grid number, start of the period and its length, in
    // days here. Ten days from 1 January give 11 January. The begin date is the former end date
    // copied as text, hence eight digits beside the fourteen of a computed end.
    gwf2met1::advance_period_dates(*GLOBAL::g, 1, 1, start, 10.0);
    EXPECT_EQ(GWFMETMODULE::g->CDATEPERBEGIN, "20000101");
    EXPECT_EQ(GWFMETMODULE::g->CDATEPEREND, "20000111000000");
    gwf2met1::advance_period_dates(*GLOBAL::g, 2, 1, start + 10.0, 5.0);
    EXPECT_EQ(GWFMETMODULE::g->CDATEPEREND, "20000111000000") << "a steady-state period keeps the dates";
    // The period starts at day 15, which is 16 January, and 0.25 day adds six hours. Its begin
    // date is still 11 January, because it is taken from the last stored end and the steady-state
    // period did not move that.
    gwf2met1::advance_period_dates(*GLOBAL::g, 3, 1, start + 15.0, 0.25);
    EXPECT_EQ(GWFMETMODULE::g->CDATEPERBEGIN, "20000111000000");
    EXPECT_EQ(GWFMETMODULE::g->CDATEPEREND, "20000116060000");

    // The year unit cannot be combined with a start time.
    GLOBAL::g->ITMUNI = 5;
    const vesk_test::StopOutcome s = vesk_test::run_captured([&] { gwf2met1::advance_period_dates(*GLOBAL::g, 1, 1, start, 10.0); });
    EXPECT_EQ(s.status, 99);
    EXPECT_NE(s.out.find("ITMUNI = 5 (years) of file"), std::string::npos) << s.out;
    // Without a start time the year unit is accepted.
    read_met("# nothing\n");
    EXPECT_FALSE(vesk_test::run_captured([&] { gwf2met1::advance_period_dates(*GLOBAL::g, 1, 1, start, 10.0); }).stopped);

    GLOBAL::g->ISSPER.fill(1);
    GWF2MET1ISS(1);
    EXPECT_EQ(GWFMETMODULE::g->IALLSS, 1);
}

TEST_F(Met, CurrentDateLabel) {
    periods({"SS", "TR", "TR"});
    GLOBAL::g->PERDATE(1, 1) = "STEADY-STATE  ";
    GLOBAL::g->PERDATE(2, 1) = "  20000301    ";
    GLOBAL::g->PERDATE(3, 1) = "20001301      ";
    read_met("STARTTIME YEAR 2000 MONTH 1 DAY 1\n");
    // current_date takes the grid number before the period, the reverse of advance_period_dates.
    EXPECT_EQ(gwf2met1::current_date(*GLOBAL::g, 1, 1), "STEADY-STATE  ") << "unchecked for a steady-state period";
    // The label was set with two leading blanks; it comes back left-aligned and padded to 14
    // characters.
    EXPECT_EQ(gwf2met1::current_date(*GLOBAL::g, 1, 2), "20000301      ");
    // Month 13 is no date.
    EXPECT_TRUE(vesk_test::run_captured([&] { (void)gwf2met1::current_date(*GLOBAL::g, 1, 3); }).stopped);

    // SAVEDATE 0: the computed begin date of the period.
    read_met("SAVEDATE 0\nSTARTTIME YEAR 2000 MONTH 1 DAY 1\n");
    double start = 0.0;
    CFN_DATEHMS2MJD(20000101, 0, 0, 0, start);
    // Period 2 is transient, so this advance moves the start date into the begin date, which then
    // wins over the label 20000301.
    gwf2met1::advance_period_dates(*GLOBAL::g, 2, 1, start, 1.0);
    EXPECT_EQ(gwf2met1::current_date(*GLOBAL::g, 1, 2), "20000101");
    // SAVEDATE 0 without a start time has no computed date: the label is
    // the date, as with SAVEDATE 1.
    read_met("SAVEDATE 0\n");
    EXPECT_EQ(gwf2met1::current_date(*GLOBAL::g, 1, 2), "20000301      ");

    // A blank label is a period without a date, with and without a start time.
    GLOBAL::g->PERDATE(2, 1) = std::string(14, ' ');
    for (const char* met : {"# nothing\n", "STARTTIME YEAR 2000 MONTH 1 DAY 1\n"}) {
        SCOPED_TRACE(met);
        read_met(met);
        const vesk_test::StopOutcome s = vesk_test::run_captured(
            [&] { EXPECT_EQ(gwf2met1::current_date(*GLOBAL::g, 1, 2).find_first_not_of(' '), std::string::npos); });
        EXPECT_FALSE(s.stopped) << s.out;
    }
}

TEST_F(Met, DateThatIsNoDateNamesTheFileItCameFrom) {
    // The period dates come from the discretization file; a label that is
    // no date must point at that file and the period, not only echo itself.
    constexpr int kDis = 52;
    write_file("m.dis", "# period dates\n");
    fio::close(kDis);
    fio::OpenSpec spec;
    spec.status = fio::Status::Old;
    spec.action = fio::Action::Read;
    ASSERT_EQ(fio::open(kDis, path("m.dis"), spec), 0);
    periods({"TR", "TR"});
    read_met("STARTTIME YEAR 2000 MONTH 1 DAY 1\n");
    GLOBAL::g->IPKUNIT.allocate(M_GV2005_IU::NIUNIT);
    // With both units registered, the test can tell whether the message names the discretization
    // file rather than the MET file.
    GLOBAL::g->IPKUNIT(M_GV2005_IU::IUDIS) = kDis;
    GLOBAL::g->IPKUNIT(M_GV2005_IU::IUMET) = kMet;
    struct Case {
        const char* label;
        const char* says;
    };
    // The first two labels fail while being read as a number. The third reads well but has month
    // 13, so it fails later, in the conversion, with a different text.
    const std::vector<Case> cases = {
        {"[spring]      ", "Error cannot read date [spring] (stress period 2"},
        {"2000-3-1      ", "Error cannot read date 2000-3-1 (stress period 2"},
        {"20001301      ", "Error converting current date [20001301]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        GLOBAL::g->PERDATE(2, 1) = c.label;
        const vesk_test::StopOutcome s =
            vesk_test::run_captured([&] { (void)gwf2met1::current_date(*GLOBAL::g, 1, 2); });
        EXPECT_TRUE(s.stopped);
        // The wording may arrive in the printed output or in the stop message, so both are
        // searched.
        const std::string all = s.out + s.message;
        EXPECT_NE(all.find(c.says), std::string::npos) << all;
        EXPECT_NE(all.find("m.dis"), std::string::npos) << all;
    }
    fio::close(kDis);
}

TEST_F(Met, BasicPackageAppliesTheMetOptions) {
    write_file("g.met", "coord_xll 100\ncoord_yll 200\nibound_fixed_east\n");
    write_file("g.vuv", "END\n");
    write_file("g.nam", name_file("g", 7, "MET 25 " + path("g.met") + "\nVUV 26 " + path("g.vuv") + "\n"));
    // One layer, two rows and three columns, with columns 10 wide and rows 5 high, in a single
    // steady-state period.
    write_file("g.dis", "1 2 3 1 4 2\n0\nCONSTANT 10.0\nCONSTANT 5.0\nCONSTANT 1.0\nCONSTANT 0.0\n1.0 1 1.0 SS\n");
    write_file("g.bas", "\nCONSTANT 1\n0.0\nCONSTANT 1.0\n");
    run_ar("g.nam");
    SGWF2MET1PNT(1);
    const auto& M = *GWFMETMODULE::g;
    // 100 + 3 * 10 = 130 and 200 + 2 * 5 = 210; the edge between the two rows lies at 210 - 5 =
    // 205.
    EXPECT_DOUBLE_EQ(*M.COORD_XUR, 130.0);
    EXPECT_DOUBLE_EQ(*M.COORD_YUR, 210.0);
    EXPECT_DOUBLE_EQ(M.YEDGE(1), 205.0);
    EXPECT_EQ(M.IALLSS, 1);
    for (int i = 1; i <= 2; ++i) {
        // East is the last column, 3. Its neighbour in column 2 must stay active.
        EXPECT_EQ(GLOBAL::g->IBOUND(3, i, 1), -1);
        EXPECT_EQ(GLOBAL::g->IBOUND(2, i, 1), 1);
        EXPECT_EQ(GLOBAL::g->IVHEAD(3, i, 1), 0);
    }
}

}  // namespace
