#include "vuv7mpiutl.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fio_input_place.hpp"
#include "fio_units.hpp"
#include "vesk_stop.hpp"
#include "vesk_test_support.hpp"
#include "vesk_utl_msg.hpp"

namespace {

// A fresh scratch folder per test, a listing file on unit kLst, and helpers
// to write input files and open them on units.
class ParseFiles : public ::testing::Test, protected vesk_test::ScratchDir {
protected:
    static constexpr int kLst = 61;
    static constexpr int kIn = 62;

    ParseFiles() : ScratchDir("vesk_vuv7mpiutl") {}
    void SetUp() override {
        fio::OpenSpec spec;
        spec.status = fio::Status::Replace;
        ASSERT_EQ(fio::open(kLst, path("list.lst"), spec), 0);
    }
    void TearDown() override {
        fio::close(kLst);
        fio::close(kIn);
        fio::close(99);
    }

    void open_input(int unit, const std::string& name, const std::string& text) const {
        put(name, text);
        fio::OpenSpec spec;
        spec.status = fio::Status::Old;
        spec.action = fio::Action::Read;
        ASSERT_EQ(fio::open(unit, path(name), spec), 0);
    }
    std::vector<std::string> listing() const {
        fio::unit(kLst).flush();
        return vesk_test::read_lines(path("list.lst"));
    }
    std::string next_line(int unit) const {
        std::string rec;
        EXPECT_EQ(fio::unit(unit).read_record(rec), 0);
        return rec;
    }
};

using vesk_test::padded;
using vesk_test::run_captured;
using vesk_test::StopOutcome;

// ---------------------------------------------------------------- URWORD

TEST(Urword, WordsQuotesAndUpperCaseInTheLine) {
    std::string line = padded("  abc, 12 ,'a b'", 40);
    int icol = 1, i1 = 0, i2 = 0, n = -1;
    float r = -1.0f;

    URWORD(line, icol, i1, i2, 1, n, r, 0, 5);
    EXPECT_EQ(line.substr(i1 - 1, i2 - i1 + 1), "ABC");
    EXPECT_EQ(line.substr(0, 5), "  ABC") << "code 1 upper-cases in the line itself";
    EXPECT_EQ(icol, 7) << "just after the comma that ended the word";

    URWORD(line, icol, i1, i2, 2, n, r, 0, 5);
    EXPECT_EQ(n, 12);
    EXPECT_EQ(r, -1.0f) << "only the result of the requested kind changes";

    URWORD(line, icol, i1, i2, 0, n, r, 0, 5);
    EXPECT_EQ(line.substr(i1 - 1, i2 - i1 + 1), "a b");
    EXPECT_EQ(icol, 17) << "just after the closing quote";
}

TEST(Urword, TabsAndCommasSeparateAndAnUnclosedQuoteRunsToTheLineEnd) {
    std::string line = padded("a\tb,,c 'x y", 14);
    int icol = 1, i1 = 0, i2 = 0, n = 0;
    float r = 0.0f;
    std::vector<std::string> words;
    for (int k = 0; k < 4; ++k) {
        URWORD(line, icol, i1, i2, 0, n, r, 0, 5);
        words.push_back(line.substr(i1 - 1, i2 - i1 + 1));
    }
    EXPECT_EQ(words, (std::vector<std::string>{"a", "b", "c", "x y  "}));
    EXPECT_EQ(i2, 13) << "the rest of the line stops before the sentinel column";
}

TEST(Urword, SentinelColumnIsBlankedAndNeverPartOfAWord) {
    std::string line = "12345";  // the caller left text in column L
    int icol = 1, i1 = 0, i2 = 0, n = 0;
    float r = 0.0f;
    URWORD(line, icol, i1, i2, 2, n, r, 0, 5);
    EXPECT_EQ(line[4], ' ');
    EXPECT_EQ(i1, 1);
    EXPECT_EQ(i2, 4);
    EXPECT_EQ(n, 1234);
    EXPECT_EQ(icol, 6);
}

TEST(Urword, ScanColumnOutsideTheLineGivesTheEmptyResult) {
    for (int start : {0, 20, 25, -3}) {
        std::string line = padded("7 8", 20);
        int icol = start, i1 = 0, i2 = 0, n = 99;
        float r = 0.0f;
        URWORD(line, icol, i1, i2, 2, n, r, 0, 5);
        EXPECT_EQ(i1, 20) << start;
        EXPECT_EQ(i2, 20) << start;
        EXPECT_EQ(icol, start) << "the scan column is not changed";
        EXPECT_EQ(n, 0) << "a blank field converts to 0";
    }
}

TEST(Urword, OnlySeparatorsLeftMovesScanColumnToTheEnd) {
    std::string line = padded("5 ,  ", 12);
    int icol = 2, i1 = 0, i2 = 0, n = 3;
    float r = 3.0f;
    URWORD(line, icol, i1, i2, 3, n, r, 0, 5);
    EXPECT_EQ(icol, 12);
    EXPECT_EQ(i1, 12);
    EXPECT_EQ(r, 0.0f);
}

TEST(Urword, AdjacentQuotesGiveTheEmptyWord) {
    std::string line = padded("'' next", 20);
    int icol = 1, i1 = 0, i2 = 0, n = 0;
    float r = 0.0f;
    URWORD(line, icol, i1, i2, 0, n, r, 0, 5);
    EXPECT_EQ(i1, 20);
    EXPECT_EQ(i2, 20);
    EXPECT_EQ(icol, 3);
    URWORD(line, icol, i1, i2, 0, n, r, 0, 5);
    EXPECT_EQ(line.substr(i1 - 1, i2 - i1 + 1), "next");
}

TEST(Urword, Conversions) {
    struct Case {
        std::string word;
        int code;
        bool ok;
        int n;
        float r;
    };
    const std::string thirty = std::string(29, '0') + "7";
    const std::vector<Case> cases{
        {"7", 3, true, 0, 7.0f},        {"-12", 2, true, -12, 0.0f},    {"+4", 2, true, 4, 0.0f},
        {"1.5e3", 3, true, 0, 1500.0f}, {"2.5D-1", 3, true, 0, 0.25f},  {".5", 3, true, 0, 0.5f},
        {thirty, 2, true, 7, 0.0f},     {"1.5", 2, false, 0, 0.0f},     {"x", 3, false, 0, 0.0f},
        {"12a", 2, false, 0, 0.0f},     {thirty + "0", 2, false, 0, 0.0f},
        {std::string(27, '0') + "1.50", 3, false, 0, 0.0f},  // 31 characters
    };
    for (const Case& c : cases) {
        std::string line = padded(c.word, 50);
        int icol = 1, i1 = 0, i2 = 0, n = -5;
        float r = -5.0f;
        URWORD(line, icol, i1, i2, c.code, n, r, -1, 5);
        if (c.ok) {
            EXPECT_EQ(line[49], ' ') << c.word;
            if (c.code == 2) {
                EXPECT_EQ(n, c.n) << c.word;
            } else {
                EXPECT_FLOAT_EQ(r, c.r) << c.word;
            }
        } else {
            EXPECT_EQ(line[49], 'E') << c.word << ": the silent error flag sits in column L";
            EXPECT_EQ(n, 0) << c.word;
            EXPECT_EQ(r, 0.0f) << c.word;
        }
    }
}

TEST(Urword, SilentConversionErrorPrintsNothingAndGoesOn) {
    std::string line = padded("x", 10);
    int icol = 1, i1 = 0, i2 = 0, n = 4;
    float r = 4.0f;
    const StopOutcome s = run_captured([&] { URWORD(line, icol, i1, i2, 3, n, r, -1, 5); });
    EXPECT_FALSE(s.stopped);
    EXPECT_EQ(s.out, "");
    EXPECT_EQ(r, 0.0f);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(line[9], 'E');
}

TEST_F(ParseFiles, ConversionErrorWritesTheMessageAndStopsWithAnErrorStatus) {
    std::string line = padded("CONSTANT 1.5x", 30);
    int icol = 10, i1 = 0, i2 = 0, n = 0;
    float r = 0.0f;
    const StopOutcome s = run_captured([&] { URWORD(line, icol, i1, i2, 3, n, r, kLst, 12); });
    EXPECT_TRUE(s.stopped);
    EXPECT_EQ(s.status, 1) << "an input error never ends the run as a success";
    EXPECT_EQ(listing(), (std::vector<std::string>{
                             "", " FILE UNIT   12 : ERROR CONVERTING \"1.5x\" TO A REAL NUMBER IN LINE:",
                             " CONSTANT 1.5x"}));
}

TEST(Urword, KeyboardConversionErrorGoesToTheConsole) {
    std::string line = padded("3.7", 10);
    int icol = 1, i1 = 0, i2 = 0, n = 0;
    float r = 0.0f;
    const StopOutcome s = run_captured([&] { URWORD(line, icol, i1, i2, 2, n, r, 0, 0); });
    EXPECT_TRUE(s.stopped);
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(s.out, "\n KEYBOARD INPUT : ERROR CONVERTING \"3.7\" TO AN INTEGER IN LINE:\n 3.7\n");
}

// ---------------------------------------------------------------- comments

TEST_F(ParseFiles, UrdcomEchoesCommentLinesAndReturnsTheFirstDataLine) {
    open_input(kIn, "in.txt", "# a\n#\n  # indented is data\ndata\n");
    std::string line(40, ' ');
    URDCOM(kIn, kLst, line);
    EXPECT_EQ(line, padded("  # indented is data", 40)) << "the line keeps its declared length";
    URDCOM(kIn, kLst, line);
    EXPECT_EQ(line, padded("data", 40));
    EXPECT_EQ(listing(), (std::vector<std::string>{" # a", " #"}));
}

// A comment is echoed as far as the line it was read into holds it, which is
// its declared length: the rest of a longer record is lost, to the last
// column; a comment of exactly that length keeps every character.
TEST_F(ParseFiles, UrdcomEchoesACommentAsFarAsTheLineHoldsIt) {
    const std::string fits = "# " + std::string(8, 'x');       // 10 characters
    const std::string longer = "# " + std::string(8, 'y') + "zz";  // 12
    open_input(kIn, "in.txt", fits + "\n" + longer + "\ndata\n");
    std::string line(10, ' ');
    URDCOM(kIn, kLst, line);
    EXPECT_EQ(line, padded("data", 10));
    EXPECT_EQ(listing(), (std::vector<std::string>{" " + fits, " " + longer.substr(0, 10)}));
}

TEST_F(ParseFiles, UrdcomWithoutListingEchoesNothingAndSizesAnUndeclaredLine) {
    open_input(kIn, "in.txt", "# skip\n1 2\n");
    std::string line;
    URDCOM(kIn, 0, line);
    EXPECT_EQ(line, "1 2 ") << "one blank more for the sentinel column";
    EXPECT_TRUE(listing().empty());
}

TEST_F(ParseFiles, UrdcomAtTheEndOfTheFileStopsNamingTheFile) {
    open_input(kIn, "short.txt", "# only a comment\n");
    std::string line(20, ' ');
    try {
        URDCOM(kIn, kLst, line);
        FAIL() << "no stop";
    } catch (const vesk::VeskStop& e) {
        EXPECT_EQ(e.status(), 2);
        EXPECT_NE(e.message().find("short.txt"), std::string::npos) << e.message();
    }
}

TEST_F(ParseFiles, SswrRdCommLeavesTheUnitOnTheDataLine) {
    open_input(kIn, "vuv.txt", "   ! c\n\n// x\n  # y\n  5 6\nnext\n");
    SSWR_RD_COMM(kIn);
    EXPECT_EQ(next_line(kIn), "  5 6") << "the data line comes back unchanged";
    SSWR_RD_COMM(kIn);
    EXPECT_EQ(next_line(kIn), "next");
}

TEST_F(ParseFiles, SswrRdCommAtTheEndOfTheFileStopsWithAnErrorStatus) {
    open_input(kIn, "vuv.txt", "# nothing\n\n");
    const StopOutcome s = run_captured([&] { SSWR_RD_COMM(kIn); });
    EXPECT_TRUE(s.stopped);
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(s.out, " COULD NOT READ FROM UNIT Iu\n");
}

// ---------------------------------------------------------------- small routines

TEST(Getircl, CellNumbersCountLayerByLayerRowByRow) {
    struct Case {
        int n, j, i, k;
    };
    for (const Case& c : {Case{1, 1, 1, 1}, Case{10, 10, 1, 1}, Case{11, 1, 2, 1}, Case{50, 10, 5, 1},
                          Case{51, 1, 1, 2}, Case{72, 2, 3, 2}}) {
        int j = 0, i = 0, k = 0;
        GETIRCL(c.n, j, i, k, 10, 5);
        EXPECT_EQ(j, c.j) << c.n;
        EXPECT_EQ(i, c.i) << c.n;
        EXPECT_EQ(k, c.k) << c.n;
    }
}

TEST(Upcase, OnlyAsciiLowerCaseLettersChange) {
    std::string s = "abz{`AZ09 \xe9\xff";
    UPCASE(s);
    EXPECT_EQ(s, "ABZ{`AZ09 \xe9\xff");
}

TEST_F(ParseFiles, UmesprWritesAnEmptyLineAndTheJoinedTexts) {
    UMESPR("PART ONE ", "TWO", kLst);
    EXPECT_EQ(listing(), (std::vector<std::string>{"", " PART ONE TWO"}));
}

// ---------------------------------------------------------------- stops

TEST(Stops, UstopAndPksstopStatusesAndConsoleText) {
    struct Case {
        bool fatal;
        std::string msg;
        int status;
        std::string console;
    };
    for (const Case& c : {Case{true, "   ", 99, ""}, Case{true, "model failed  ", 99, " model failed\n"},
                          Case{false, "", 0, ""}, Case{false, "done", 0, " done\n"}}) {
        const StopOutcome s = run_captured([&] {
            if (c.fatal) {
                USTOP(c.msg);
            } else {
                PKSSTOP(c.msg);
            }
        });
        EXPECT_TRUE(s.stopped);
        EXPECT_EQ(s.status, c.status) << c.msg;
        EXPECT_EQ(s.out, c.console) << c.msg;
    }
    EXPECT_EQ(run_captured([] { PKSSTOP(" ", 1); }).status, 1);
}

// A stop after an error block that names no file tells where reading had
// come to, also when that file is closed by then; a block that names the
// file needs no such line.
TEST_F(ParseFiles, BlankStopNamesWhereReadingHadComeTo) {
    open_input(kIn, "pkg.txt", "first\nsecond\nthird\n");
    next_line(kIn);
    next_line(kIn);
    const std::string where = " STOPPED AFTER READING RECORD 2 OF FILE " + path("pkg.txt");
    struct Case {
        std::string what;
        std::string block;
        bool close_first;
        std::string message;
    };
    const Case cases[] = {
        {"block without a file", " VALUE OUT OF RANGE", false, where},
        {"file closed since", " VALUE OUT OF RANGE", true, where},
        {"block naming the file", " VALUE OUT OF RANGE IN FILE pkg.txt", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.close_first) fio::close(kIn);
        vuv7mpiutl::listing_line(kLst, "");
        vuv7mpiutl::listing_line(kLst, c.block);
        for (const bool fatal : {true, false}) {
            if (!fatal) vuv7mpiutl::listing_line(kLst, c.block);
            const StopOutcome s = run_captured([&] {
                if (fatal) USTOP(" ");
                PKSSTOP(" ", 1);
            });
            EXPECT_TRUE(s.stopped);
            EXPECT_EQ(s.status, fatal ? 99 : 1);
            EXPECT_EQ(s.out, c.block + "\n");
            EXPECT_EQ(s.message, c.message);
        }
    }
}

// Once work that reads nothing has begun (a solve), a stop is not about the
// record read last; a record read after that names its file again. A report
// that the console has already shown is not shown again by the stop.
TEST_F(ParseFiles, BlankStopNamesNoFileOnceReadingIsOverAndShowsNoStaleReport) {
    open_input(kIn, "pkg.txt", "first\nsecond\n");
    next_line(kIn);
    vuv7mpiutl::listing_line(kLst, "");
    vuv7mpiutl::listing_line(kLst, " STOPPING SIMULATION");
    fio::forget_input_place();
    StopOutcome s = run_captured([] { USTOP(" "); });
    EXPECT_EQ(s.status, 99);
    EXPECT_EQ(s.out, " STOPPING SIMULATION\n");
    EXPECT_EQ(s.message, "") << "no input file to name after the solve began";
    EXPECT_EQ(s.file, "");

    next_line(kIn);
    vuv7mpiutl::listing_line(kLst, "");
    vuv7mpiutl::listing_line(kLst, " VALUE OUT OF RANGE");
    s = run_captured([] { USTOP(" "); });
    EXPECT_EQ(s.message, " STOPPED AFTER READING RECORD 2 OF FILE " + path("pkg.txt"));
    EXPECT_EQ(s.file, path("pkg.txt")) << "the stop carries the input it is about";
    EXPECT_EQ(s.record, 2);

    // The report went to the listing, then the console said the reason
    // itself: the stop must not repeat the listing's lines.
    vuv7mpiutl::listing_line(kLst, "");
    vuv7mpiutl::listing_line(kLst, " OLD REPORT");
    s = run_captured([] {
        VESK_UTL::VESK_UTL_PRINTTEXT("Error: no rivers set.", 1);
        USTOP(" ");
    });
    EXPECT_EQ(s.out, "Error: no rivers set.\n");
}

// ---------------------------------------------------------------- U1DRELDUM

TEST_F(ParseFiles, U1dreldumSkipsTheRecordAndItsValuesInEveryForm) {
    put("widths.txt", "1 2 3\n4\n");
    const std::string text =
        "CONSTANT 5.0\n"
        "after constant\n"
        "INTERNAL 1.0 (FREE) -1\n"
        "1 2\n3,4\n"
        "after internal\n"
        "internal 1.0 (2F5.1) 0\n"
        "  1.0  2.0\n  3.0  4.0\n"
        "after format\n"
        "OPEN/CLOSE '" + path("widths.txt") + "' 1.0 (FREE) 1\n"
        "after open/close\n"
        "        63       1.0(FREE)                      1\n"
        "after fixed form\n";
    open_input(kIn, "dis.txt", text);
    open_input(63, "ext.txt", "9 9 9 9\nrest of ext\n");
    const StopOutcome s = run_captured([&] {
        U1DRELDUM(kIn, 4);
        EXPECT_EQ(next_line(kIn), "after constant");
        U1DRELDUM(kIn, 4);
        EXPECT_EQ(next_line(kIn), "after internal");
        U1DRELDUM(kIn, 4);
        EXPECT_EQ(next_line(kIn), "after format");
        U1DRELDUM(kIn, 4);
        EXPECT_FALSE(fio::is_open(99)) << "the OPEN/CLOSE file is closed again";
        EXPECT_EQ(next_line(kIn), "after open/close");
        U1DRELDUM(kIn, 4);
        EXPECT_EQ(next_line(kIn), "after fixed form");
        EXPECT_EQ(next_line(63), "rest of ext");
    });
    fio::close(63);
    EXPECT_FALSE(s.stopped);
    EXPECT_EQ(s.out, "") << "nothing is printed on success";
}

TEST_F(ParseFiles, U1dreldumBadFixedFormStopsWithAnErrorStatus) {
    open_input(kIn, "dis.txt", "abcdefghij\n");
    const StopOutcome s = run_captured([&] { U1DRELDUM(kIn, 3); });
    EXPECT_TRUE(s.stopped);
    EXPECT_EQ(s.status, 1);
    // The whole 200-character buffer, its first word upper-cased by the parse.
    EXPECT_EQ(s.out, "\n ERROR READING ARRAY CONTROL RECORD FOR :\n " + padded("ABCDEFGHIJ", 200) + "\n");
}

TEST_F(ParseFiles, U1dreldumMissingFileStopsNamingIt) {
    open_input(kIn, "dis.txt", "OPEN/CLOSE nowhere.txt 1.0 (FREE) 1\n");
    try {
        U1DRELDUM(kIn, 3);
        FAIL() << "no stop";
    } catch (const vesk::VeskStop& e) {
        EXPECT_EQ(e.status(), 2);
        EXPECT_NE(e.message().find("nowhere.txt"), std::string::npos) << e.message();
    }
}

TEST_F(ParseFiles, U1dreldumShortListStopsNamingTheFileAndFreesUnit99) {
    put("few.txt", "1 2\n");
    open_input(kIn, "dis.txt", "OPEN/CLOSE " + path("few.txt") + " 1.0 (FREE) 1\n");
    try {
        U1DRELDUM(kIn, 3);
        FAIL() << "no stop";
    } catch (const vesk::VeskStop& e) {
        EXPECT_EQ(e.status(), 2);
        EXPECT_NE(e.message().find("few.txt"), std::string::npos) << e.message();
    }
    EXPECT_FALSE(fio::is_open(99));
}

}  // namespace
