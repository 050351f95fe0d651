/*
 * Feeds SGWF2BAS7ARDIS small discretization files written as text and checks what it leaves in the
 * current grid, in the listing and on the console. The fixture's read() does the round: it writes
 * g.dis, opens it, creates grid 1, stores the unit in the grid and runs the reader under
 * run_captured, so that a stop comes back as an outcome with a status and text. The listing unit
 * is opened once per test and collects the output of successive reads. Loops that count lines or
 * look for a row therefore reopen it with Replace first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gwf2bas7.hpp"
#include "gwf2bas7_testutil.hpp"

using namespace bastest;

namespace {

// Runs the discretization reader alone on a file, with a listing unit and the
// DIS slot of a fresh grid filled by hand.
class Dis : public BasModel {
protected:
    static constexpr int kLst = 41;
    static constexpr int kDisUnit = 42;

    void SetUp() override {
        BasModel::SetUp();
        fio::OpenSpec spec;
        spec.status = fio::Status::Replace;
        ASSERT_EQ(fio::open(kLst, path("dis.lst"), spec), 0);
    }

    // May be called repeatedly within one test. It returns a value, so it can use only EXPECT
    // here: the fatal ASSERT macros need a void function.
    vesk_test::StopOutcome read(const std::string& text) {
        write_file("g.dis", text);
        fio::close(kDisUnit);
        fio::OpenSpec spec;
        spec.status = fio::Status::Old;
        spec.action = fio::Action::Read;
        EXPECT_EQ(fio::open(kDisUnit, path("g.dis"), spec), 0);
        // The grid must exist before the next lines, because IOUT and the unit table belong to it.
        // References into GLOBAL::g are best taken after read(), not kept across calls.
        gwf2bas7::create_grid(1);
        GLOBAL::g->IOUT = kLst;
        GLOBAL::g->IPKUNIT.allocate(100);
        // The reader is handed the slot index, not the unit number, and finds the unit through
        // this table.
        GLOBAL::g->IPKUNIT(M_GV2005_IU::IUDIS) = kDisUnit;
        // Reset so that a check switched on by an earlier case cannot show up in a later one whose
        // first line lacks the word.
        tbcheck_ = false;
        return vesk_test::run_captured([&] { SGWF2BAS7ARDIS(M_GV2005_IU::IUDIS, kLst, 1, tbcheck_); });
    }

    // Called while kLst is still open, so the tests count on the lines being on disk once the
    // reader has returned or stopped.
    std::vector<std::string> listing() { return lines_of("dis.lst"); }

    // The array part of a file for nlay layers of 1 x 1 cells without beds.
    static std::string arrays(int nbot) {
        // File order is column widths, row heights, top, then the bottoms downwards. arrays(1)
        // gives widths and heights of 1, a top of 10 and a bottom of 0.
        std::string s = "CONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 10.0\n";
        for (int k = 0; k < nbot; ++k) s += "CONSTANT " + std::to_string(-k) + "\n";
        return s;
    }

    bool tbcheck_ = false;
};

// The first line holds layers, rows, columns, periods, time unit and length unit. Unit codes
// outside the known range become 0, each on its own: "-1 3" leaves time undefined but keeps
// centimeters. Unknown trailing words are passed over.
TEST_F(Dis, FirstLineOptionsAndUnits) {
    struct Case {
        std::string first;
        bool tbcheck;
        // Number of echo lines expected: a repeated TBCHECK is echoed each time, though the flag
        // is simply true.
        int napply;
        int itmuni;
        int lenuni;
        std::string time_text;
        std::string length_text;
    };
    const std::vector<Case> cases = {
        {"1 1 1 1 4 2 tbcheck", true, 1, 4, 2, "DAYS", "METERS"},
        {"1 1 1 1 4 2 TBCHECK TBCHECK", true, 2, 4, 2, "DAYS", "METERS"},
        {"1 1 1 1 7 4", false, 0, 0, 0, "UNDEFINED", "UNDEFINED"},
        {"1 1 1 1 5 3", false, 0, 5, 3, "YEARS", "CENTIMETERS"},
        {"1 1 1 1 6 -1", false, 0, 0, 0, "UNDEFINED", "UNDEFINED"},
        {"1 1 1 1 -1 3 some remark", false, 0, 0, 3, "UNDEFINED", "CENTIMETERS"},
        {"1,1,1,1,1,1", false, 0, 1, 1, "SECONDS", "FEET"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        // Start an empty listing for each case. Otherwise the second case would count 1 + 2 = 3
        // echo lines instead of 2.
        fio::close(kLst);
        fio::OpenSpec spec;
        spec.status = fio::Status::Replace;
        ASSERT_EQ(fio::open(kLst, path("dis.lst"), spec), 0);
        const vesk_test::StopOutcome s = read(c.first + "\n0\n" + arrays(1) + "1.0 1 1.0 SS\n");
        ASSERT_FALSE(s.stopped) << s.out;
        EXPECT_EQ(tbcheck_, c.tbcheck);
        EXPECT_EQ(GLOBAL::g->ITMUNI, c.itmuni);
        EXPECT_EQ(GLOBAL::g->LENCODE, c.lenuni);
        const auto lst = listing();
        int n = 0;
        for (const auto& l : lst) n += l == "          Applying top/bot check" ? 1 : 0;
        EXPECT_EQ(n, c.napply);
        EXPECT_TRUE(has_line(lst, " MODEL TIME UNIT IS " + c.time_text));
        EXPECT_TRUE(has_line(lst, " MODEL LENGTH UNIT IS " + c.length_text));
        EXPECT_TRUE(has_line(lst, "    1 LAYERS         1 ROWS         1 COLUMNS"));
        EXPECT_TRUE(has_line(lst, "    1 STRESS PERIOD(S) IN SIMULATION"));
    }
}

TEST_F(Dis, ConfiningBedsNumberTheBottomSurfaces) {
    struct Case {
        std::string flags;
        // ICBDLAY holds the running number of the bed below the layer, not the flag read: flags 1
        // 1 0 give 1, 2, 0.
        std::vector<int> icbd;
        // Index of the layer's bottom surface: the layer number plus the beds above it. With flags
        // 1 0 1 the bed under layer 1 takes surface 2, so the layers get 1, 3 and 4; the bottom
        // layer's flag counts for nothing.
        std::vector<int> laybot;
        int numcbd;
    };
    // The second case splits the flags over two lines, so reading must go on until every layer has
    // one.
    for (const Case& c : {Case{"1 0 1", {1, 0, 0}, {1, 3, 4}, 1}, Case{"1\n1 0", {1, 2, 0}, {1, 3, 5}, 2},
                          Case{"0,0,0", {0, 0, 0}, {1, 2, 3}, 0}}) {
        SCOPED_TRACE(c.flags);
        // Each surface gets its own constant so that the slices can be told apart.
        std::string text = "3 1 2 1 4 2\n" + c.flags + "\nCONSTANT 1.0\nCONSTANT 1.0\n";
        const int nbot = 3 + c.numcbd;
        // Surface 0 is the top of the model, hence one constant more than nbot. For one bed that
        // is five, 100 down to 96.
        for (int s = 0; s <= nbot; ++s) text += "CONSTANT " + std::to_string(100 - s) + "\n";
        text += "1.0 1 1.0 SS\n";
        const vesk_test::StopOutcome s = read(text);
        ASSERT_FALSE(s.stopped) << s.out;
        const auto& G = *GLOBAL::g;
        EXPECT_EQ(G.NUMCBD, c.numcbd);
        EXPECT_EQ(G.NUMBOT, 3 + c.numcbd);
        EXPECT_EQ(G.ZBOT.lbound(3), 0);
        EXPECT_EQ(G.ZBOT.ubound(3), G.NUMBOT);
        for (int k = 1; k <= 3; ++k) {
            EXPECT_EQ(G.ICBDLAY(k), c.icbd[static_cast<std::size_t>(k - 1)]) << k;
            EXPECT_EQ(G.LAYBOT(k), c.laybot[static_cast<std::size_t>(k - 1)]) << k;
        }
        // Surfaces are read in file order straight into their slices.
        for (int s2 = 0; s2 <= nbot; ++s2) EXPECT_FLOAT_EQ(G.ZBOT(2, 1, s2), static_cast<float>(100 - s2)) << s2;
        // The bottom layer's flag is echoed as 0.
        const auto lst = listing();
        EXPECT_TRUE(has_line(lst, " Confining bed flag for each layer:"));
        // The echo shows flags, so two beds print as 1 1 0 while ICBDLAY holds 1, 2, 0.
        const std::string echoed = c.flags == "1 0 1" ? "   1   0   0" : (c.numcbd == 2 ? "   1   1   0" : "   0   0   0");
        EXPECT_TRUE(has_line(lst, echoed));
    }
}

TEST_F(Dis, ColumnWidthsAndRowHeightsAreDoublePrecision) {
    const vesk_test::StopOutcome s = read(
        "1 2 3 1 4 2\n0\n"
        "INTERNAL 1.0 (FREE) -1\n0.1 0.2 12345.678901\n"
        "INTERNAL 2.0 (FREE) -1\n1.5 2.5\n"
        "CONSTANT 1\nCONSTANT 0\n1.0 1 1.0 SS\n");
    ASSERT_FALSE(s.stopped) << s.out;
    EXPECT_DOUBLE_EQ(GLOBAL::g->DELR(1), 0.1);
    // A detour through single precision would give about 12345.6787 and fail here.
    EXPECT_DOUBLE_EQ(GLOBAL::g->DELR(3), 12345.678901);
    // 2.5 from the file times the array multiplier 2.0.
    EXPECT_DOUBLE_EQ(GLOBAL::g->DELC(2), 5.0);
}

TEST_F(Dis, PeriodLinesTableDatesAndEcho) {
    const vesk_test::StopOutcome s = read("1 1 1 4 4 2\n0\n" + arrays(1) +
                           "1.0 1 1.0 ss [STEADY-STATE] [STEADY-STATE] [STEADY-STATE]\n"
                           "10.0 3 1.5 tr [20000101abcdef] [abcdefghijklmnop] 20000101\n"
                           "0.0 1 1.0 SS\n"
                           "1.0E5, 12, 1.2, TR, [20000102], [], [yz]\n");
    ASSERT_FALSE(s.stopped) << s.out;
    const auto& G = *GLOBAL::g;
    EXPECT_EQ(G.ISSPER(1), 1);
    EXPECT_EQ(G.ISSPER(2), 0);
    EXPECT_EQ(G.ISSPER(3), 1);
    EXPECT_FLOAT_EQ(G.PERLEN(4), 1.0e5f);
    EXPECT_EQ(G.NTSTEP(4), 12);
    EXPECT_FLOAT_EQ(G.TSMULT(2), 1.5f);
    EXPECT_EQ(G.ISIMTYP, -1);
    // First index is the period, second the place of the date word. Words are stored in upper
    // case, without brackets and padded with blanks to 14 characters.
    const auto d = [&](int k, int m) { return G.PERDATE(k, m); };
    EXPECT_EQ(d(1, 1), "STEADY-STATE  ");
    EXPECT_EQ(d(2, 1), "20000101ABCDEF");
    EXPECT_EQ(d(2, 2), "ABCDEFGHIJKLMN") << "cut to 14 characters";
    EXPECT_EQ(d(2, 3), "20000101      ") << "a word without brackets keeps its first and last character";
    EXPECT_EQ(d(3, 1), std::string(14, ' ')) << "no words";
    EXPECT_EQ(d(4, 1), "20000102      ");
    // An empty pair of brackets still takes its place, so [yz] stays the third word.
    EXPECT_EQ(d(4, 2), std::string(14, ' '));
    EXPECT_EQ(d(4, 3), "YZ            ");

    const auto lst = listing();
    EXPECT_TRUE(has_line(lst, " STRESS PERIOD     LENGTH       TIME STEPS     MULTIPLIER FOR DELT    SS FLAG"));
    EXPECT_TRUE(has_line(lst, " " + std::string(76, '-')));
    // I8, 1PG21.7, I7, F25.3, A11 flag, A11 date word (its first 11 characters).
    EXPECT_TRUE(has_line(lst, "        1         1.000000          1                    1.000         SS"
                              "[STEADY-STA"));
    // The table prints the word with its brackets, unlike the stored date.
    EXPECT_TRUE(has_line(lst, "        2         10.00000          3                    1.500         TR"
                              "[20000101AB"));
    // [20000102] has 10 characters and is set to the right in a field of 11, hence the blank after
    // TR.
    EXPECT_TRUE(has_line(lst, "        4         100000.0         12                    1.200         TR"
                              " [20000102]"));
    EXPECT_TRUE(has_line(lst, " COMBINED STEADY-STATE AND TRANSIENT SIMULATION"));
}

TEST_F(Dis, SimulationTypeFromTheSteadyStateFlags) {
    for (const auto& [flags, type, text] :
         {std::tuple{"SS SS", 0, " STEADY-STATE SIMULATION"}, std::tuple{"TR TR", 1, " TRANSIENT SIMULATION"},
          std::tuple{"TR SS", -1, " COMBINED STEADY-STATE AND TRANSIENT SIMULATION"}}) {
        // Characters 0-1 are the first period's flag and those from 3 on the second's; the blank
        // between is skipped.
        const std::string f(flags);
        const vesk_test::StopOutcome s =
            read("1 1 1 2 4 2\n0\n" + arrays(1) + "1.0 1 1.0 " + f.substr(0, 2) + "\n1.0 1 1.0 " + f.substr(3) + "\n");
        ASSERT_FALSE(s.stopped) << s.out;
        EXPECT_EQ(GLOBAL::g->ISIMTYP, type) << f;
        // The listing is not reopened here: each case expects a different text, so lines of
        // earlier cases do no harm.
        EXPECT_TRUE(has_line(listing(), text)) << f;
    }
}

// The flag is checked before the period is echoed, the numbers after it. The line "10 0 -1.0 TR"
// breaks two rules and must report the time steps, which fixes that check ahead of the
// multiplier's.
TEST_F(Dis, BadPeriodDataStopsAtTheFirstFailingCheck) {
    struct Case {
        std::string line;
        std::string message;
        bool echoed;
    };
    const std::vector<Case> cases = {
        {"10 5 1.2 XX [a]", " SSFLAG MUST BE EITHER \"SS\" OR \"TR\" -- STOP EXECUTION (SGWF2BAS7ARDIS)", false},
        {"10 5 1.2 SST [a]", " SSFLAG MUST BE EITHER \"SS\" OR \"TR\" -- STOP EXECUTION (SGWF2BAS7ARDIS)", false},
        {"10 5 1.2", " SSFLAG MUST BE EITHER \"SS\" OR \"TR\" -- STOP EXECUTION (SGWF2BAS7ARDIS)", false},
        {"10 0 -1.0 TR [a]", " THERE MUST BE AT LEAST ONE TIME STEP IN EVERY STRESS PERIOD", true},
        {"0.0 1 1.0 TR [a] [b] [c]", " PERLEN MUST NOT BE 0.0 FOR TRANSIENT STRESS PERIODS", true},
        {"10 1 0.0 TR", " TSMULT MUST BE GREATER THAN 0.0", true},
        {"-1 1 1.0 SS", " PERLEN CANNOT BE LESS THAN 0.0 FOR ANY STRESS PERIOD", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A row for period 2 left by an earlier case would hide a missing echo in this one.
        fio::close(kLst);
        fio::OpenSpec spec;
        spec.status = fio::Status::Replace;
        ASSERT_EQ(fio::open(kLst, path("dis.lst"), spec), 0);
        // The bad line is period 2 of 2. The good line after it keeps the end of the file from
        // being the cause of the stop.
        const vesk_test::StopOutcome s = read("1 1 1 2 4 2\n0\n" + arrays(1) + "1.0 1 1.0 SS\n" + c.line + "\n1.0 1 1.0 SS\n");
        EXPECT_TRUE(s.stopped);
        EXPECT_EQ(s.status, 99);
        EXPECT_NE(s.out.find(path("g.dis")), std::string::npos) << s.out;
        const auto lst = listing();
        ASSERT_FALSE(lst.empty());
        EXPECT_EQ(lst.back(), c.message);
        // The period before the bad one was echoed; the bad one only when its
        // flag was valid.
        bool row2 = false;
        // rfind with position 0 tests only whether the line starts with this text.
        for (const auto& l : lst) row2 = row2 || l.rfind("        2  ", 0) == 0;
        EXPECT_EQ(row2, c.echoed);
    }
    // A steady-state period may have length 0.
    EXPECT_FALSE(read("1 1 1 1 4 2\n0\n" + arrays(1) + "0.0 1 1.0 SS [a] [b] [c]\n").stopped);
}

// The measured series are matched to a transient period from its from-date
// to its to-date: a from-date without a to-date that reads is refused while
// the file is read, naming the file and the period, not at the end of the
// run.
TEST_F(Dis, AFromDateWithoutAToDateIsRefusedNamingFileAndPeriod) {
    struct Case {
        std::string line;
        std::string tail;  // of the message; empty: accepted
    };
    // The second word is the from-date and the third the to-date. A lone first word is therefore
    // accepted, and so is a steady-state period with two words.
    const std::vector<Case> cases = {
        {"10 1 1.0 TR [20000101] [20000101]", " HAS THE FROM-DATE 20000101 BUT NO TO-DATE"},
        {"10 1 1.0 TR [20000101] [20000101] [soon]", " HAS THE FROM-DATE 20000101 BUT A TO-DATE THAT IS NO DATE: SOON"},
        {"10 1 1.0 TR [20000101] [20000101] [20000111]", ""},
        {"10 1 1.0 TR [20000101]", ""},
        {"10 1 1.0 SS [20000101] [20000101]", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const vesk_test::StopOutcome s = read("1 1 1 2 4 2\n0\n" + arrays(1) + "1.0 1 1.0 SS\n" + c.line + "\n");
        if (c.tail.empty()) {
            EXPECT_FALSE(s.stopped) << s.out;
            continue;
        }
        EXPECT_EQ(s.status, 99);
        const std::string msg = " STRESS PERIOD 2 OF FILE " + path("g.dis") + c.tail;
        // The listing line begins with a blank; the console is searched without it.
        EXPECT_NE(s.out.find(msg.substr(1)), std::string::npos) << s.out;
        const auto lst = listing();
        EXPECT_TRUE(has_line(lst, msg));
    }
}

TEST_F(Dis, NoDiscretizationFileAndUnreadableNumbers) {
    // Set up by hand because read() would fill the unit slot, which has to stay unset here.
    gwf2bas7::create_grid(1);
    GLOBAL::g->IPKUNIT.allocate(100);
    bool tb = false;
    vesk_test::StopOutcome s = vesk_test::run_captured([&] { SGWF2BAS7ARDIS(24, kLst, 1, tb); });
    EXPECT_EQ(s.status, 99);
    EXPECT_TRUE(has_line(listing(), " DIS file must be specified for Gravlon to run"));

    // A first-line number that is not an integer stops in the word parser
    // with a non-zero status.
    s = read("1 1 x 1 4 2\n");
    EXPECT_TRUE(s.stopped);
    EXPECT_NE(s.status, 0);
    EXPECT_TRUE(any_contains(listing(), "ERROR CONVERTING \"x\" TO AN INTEGER"));

    // The file ends before all period lines: a read error naming the file.
    s = read("1 1 1 2 4 2\n0\n" + arrays(1) + "1.0 1 1.0 SS\n");
    // Status 2 tells this read error from the 99 of the reader's own checks.
    EXPECT_EQ(s.status, 2);
}

// 65536 x 32768 is 2147483648 cells, one more than an int can number.
TEST_F(Dis, GridsBeyondTheMachinesMemoryAreRefusedBeforeAnyArrayIsMade) {
    // Counts whose product overflows 64 bits, one past the int range of cell
    // numbers, and one far beyond any memory: each names the file.
    for (const std::string first : {"2147483647 2147483647 2147483647 1 4 2", "1 65536 32768 1 4 2",
                                     "1 100000 100000 1 4 2"}) {
        SCOPED_TRACE(first);
        // No arrays follow the bed flag, so a reader that got past the size check would run into
        // the end of the file instead.
        const vesk_test::StopOutcome s = read(first + "\n0\n");
        EXPECT_TRUE(s.stopped);
        EXPECT_EQ(s.status, 99);
        EXPECT_NE(s.out.find(path("g.dis")), std::string::npos) << s.out;
        const auto lst = listing();
        // Guards the index below: with fewer than two lines, size() - 2 would wrap round to a huge
        // number.
        ASSERT_GE(lst.size(), 2u);
        EXPECT_EQ(lst.back(), " -- STOP EXECUTION (SGWF2BAS7ARDIS)");
        EXPECT_NE(lst[lst.size() - 2].find("NEEDS MORE MEMORY THAN THIS MACHINE HAS"), std::string::npos);
    }
}

}  // namespace
