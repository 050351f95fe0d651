// Tokens of a record and their decoded values; date-time conversion.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kaplex_fixture.hpp"

namespace {

using namespace kaplex_test;

// Checks how one record is cut into tokens, how the text of a token becomes a value or an error
// line, and how calendar components convert to day numbers and back. lex() puts a record into the
// lexer state shared with the library and drives RDLEX over it, keeping the tokens, the console
// output and whether a fatal stop came; kinds() and value() work on its result. The tasks of RDLEX
// depend on their order: 1 prepares, 2 needs the record in place, and 3 then takes one token after
// another. The last tests call DTSYS directly, without the lexer.
struct Tok {
    // Kinds as the cases below show them: 3 date or time, 4 integer, 5 real, 6 blanks, 7 comma, 8
    // equals sign, 9 semicolon, 10 asterisk, 11 and 12 brackets, 13 double slash, 14 comment, 15
    // name, 16 string, 17 a word between dots, 18 a lone minus, and 0 a single character that fits
    // nothing longer.
    int kind;
    std::string text;
};

class Lexer : public KaplexTest {
protected:
    // Cuts one record into its tokens up to the end of the record; what
    // the decoders report goes to `report`.
    std::vector<kaplex::Token> lex(const std::string& record) {
        std::vector<kaplex::Token> out;
        // The tokens are gathered inside the captured call, so after a fatal stop lex() still
        // returns with those read before it.
        const StopOutcome r = run_captured([&] {
            kaplex::LexState& lx = kaplex::lexstate();
            // Starts the error report afresh, so that the header and the counts in errstate()
            // belong to this record alone.
            RDERRI("record.txt", 0, true, false);
            lx.file = "record.txt";
            RDLEX(1);
            // Columns count from 1, hence the offset. reclen has to be set with the text, since
            // the copy does not clear what a longer record may have left behind it.
            std::copy(record.begin(), record.end(), lx.rec.begin() + 1);
            lx.reclen = static_cast<int>(record.size());
            lx.lineno = 1;
            RDLEX(2);
            for (;;) {
                RDLEX(3);
                // Kind 2 is the end of the record. It is not stored, so an empty record gives an
                // empty vector.
                if (lx.cur.kind == 2) break;
                out.push_back(lx.cur);
            }
        });
        // Overwritten by each call: a check of the report speaks only for the record lexed last.
        report = r.out;
        stopped = r.stopped;
        return out;
    }
    std::vector<Tok> kinds(const std::string& record) {
        std::vector<Tok> t;
        // start and end are columns from 1 with both ends included. In "a  =  5" the second token
        // runs from 2 to 6, which gives substr(1, 5).
        for (const kaplex::Token& k : lex(record))
            t.push_back({k.kind, record.substr(static_cast<std::size_t>(k.start - 1),
                                               static_cast<std::size_t>(k.end - k.start + 1))});
        return t;
    }
    // The one value token of a record.
    kaplex::Token value(const std::string& record) {
        const std::vector<kaplex::Token> t = lex(record);
        // EXPECT and not ASSERT, because ASSERT returns without a value and so needs a void
        // function. The empty token below keeps t[0] from being read when no token came.
        EXPECT_EQ(t.size(), 1u) << record;
        return t.empty() ? kaplex::Token{} : t[0];
    }
    std::string report;
    bool stopped = false;
};

// Has to stay in the namespace of Tok: the comparison of two vectors finds it through the type of
// their elements.
bool operator==(const Tok& a, const Tok& b) { return a.kind == b.kind && a.text == b.text; }
std::ostream& operator<<(std::ostream& o, const Tok& t) { return o << "{" << t.kind << ",'" << t.text << "'}"; }

TEST_F(Lexer, LongestTokenWins) {
    struct Case {
        std::string record;
        std::vector<Tok> tokens;
    };
    // A longer form wins only when it is complete. "2000-01-01" is one date, but "2003-4" lacks a
    // third part and falls apart into 2003 and -4. In "12Dx" the D promises an exponent that never
    // comes, and the digits come out as single characters, while "12abc" keeps its integer. Signs
    // such as = and ; take the blanks around them into their own token.
    const std::vector<Case> cases{
        {"2000-01-01", {{3, "2000-01-01"}}},
        {"1-2", {{4, "1"}, {4, "-2"}}},
        {"2003-4", {{4, "2003"}, {4, "-4"}}},
        {"12abc", {{4, "12"}, {15, "abc"}}},
        {"12Dx", {{0, "1"}, {0, "2"}, {15, "Dx"}}},
        {"1E 2", {{0, "1"}, {15, "E"}, {6, " "}, {4, "2"}}},
        {"- x", {{18, "-"}, {6, " "}, {15, "x"}}},
        {"-5 -.5 +.5e-3", {{4, "-5"}, {6, " "}, {5, "-.5"}, {6, " "}, {5, "+.5e-3"}}},
        {"a  =  5", {{15, "a"}, {8, "  =  "}, {4, "5"}}},
        {"x  ! any \x01 byte", {{15, "x"}, {14, "  ! any \x01 byte"}}},
        {"/", {{0, "/"}}},
        {"a // 'b c'", {{15, "a"}, {13, " // "}, {16, "'b c'"}}},
        {"''", {{0, "'"}, {0, "'"}}},
        {"'abc", {{0, "'"}, {15, "abc"}}},
        {"\tX", {{0, "\t"}, {15, "X"}}},
        {"1,2 ; 3 * 4", {{4, "1"}, {7, ","}, {4, "2"}, {9, " ; "}, {4, "3"}, {10, " * "}, {4, "4"}}},
        {"( )", {{11, "( "}, {12, ")"}}},
        {"A_1$b .x. .", {{15, "A_1$b"}, {6, " "}, {17, ".x."}, {6, " "}, {0, "."}}},
        {"12:30:45.25 15/April/2003", {{3, "12:30:45.25"}, {6, " "}, {3, "15/April/2003"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(kinds(c.record), c.tokens) << c.record;
}

TEST_F(Lexer, SteppingBackReplaysWithoutDecodingAgain) {
    // An empty record is lexed first only to prepare the shared state; the real record is then put
    // in by hand, so that the test can choose each step itself.
    lex("");
    kaplex::LexState& lx = kaplex::lexstate();
    // Eleven digits are too many for an integer, so decoding this token leaves a visible report,
    // and a second decoding would leave another.
    const std::string record = "X = 99999999999";
    std::copy(record.begin(), record.end(), lx.rec.begin() + 1);
    lx.reclen = static_cast<int>(record.size());
    const StopOutcome r = run_captured([&] {
        RDLEX(2);
        RDLEX(3);
        RDLEX(3);
        RDLEX(3);
        EXPECT_EQ(lx.cur.kind, 4);
        // Task 4 steps back one token, so the next task 3 delivers the number a second time.
        RDLEX(4);
        EXPECT_EQ(lx.cur.kind, 8);
        RDLEX(3);
        EXPECT_EQ(lx.cur.kind, 4);
        // Task 5 goes back to the start of the record: the token that follows is the name X again.
        RDLEX(5);
        RDLEX(3);
        EXPECT_EQ(lx.cur.kind, 15);
        // Only one token has been taken since the restart, so two steps back run out of tokens and
        // end in the fatal stop.
        RDLEX(4);
        RDLEX(4);
    });
    // One report marks a token of several columns with a caret at either end, so two carets mean a
    // single report.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '^'), 2) << "reported once\n" << r.out;
    EXPECT_NE(r.out.find(" ERROR in RDLEX: Internal error, empty stack\n"), std::string::npos) << r.out;
}

TEST_F(Lexer, NumbersAndLogicals) {
    EXPECT_EQ(value("2147483647").ival, 2147483647);
    EXPECT_EQ(value("-2147483647").ival, -2147483647);
    EXPECT_EQ(value("+7").ival, 7);
    EXPECT_EQ(value("0.1").rval, 0.1);
    // Written as a sum over the digits because the comparison is exact, and such a sum need not
    // have the same last bit as the literal 123.456.
    EXPECT_EQ(value("123.456").rval, 100.0 + 20.0 + 3.0 + 0.4 + 0.05 + 0.006);
    EXPECT_EQ(value("1.5e3").rval, 1500.0);
    EXPECT_EQ(value("-2.5D-1").rval, -0.25);
    // An exponent sign without digits still belongs to the number and counts as exponent 0.
    EXPECT_EQ(value("1.5E+").rval, 1.5);
    EXPECT_EQ(value("5.").rval, 5.0);
    EXPECT_EQ(value("1E99").rval, 1e99);
    // Stands for 1E99 alone, the largest exponent tried here that is accepted; 1E100 is among the
    // refused values of the next test.
    EXPECT_EQ(report, "");
    EXPECT_EQ(value("0.000123").rval, 0.000123);
    EXPECT_EQ(report, "") << "leading zeros are not significant";
    EXPECT_TRUE(value(".true.").lval);
    EXPECT_FALSE(value(".FALSE.").lval);
    EXPECT_TRUE(value(".TrUe.").lval);
    EXPECT_EQ(value(".true.").type, 'L');
}

TEST_F(Lexer, ValuesBeyondTheLimitsAreReportedAtTheirToken) {
    struct Case {
        std::string record, message;
        int warnings = 0;  // the many-digits warning besides
    };
    // Length counts as well as size: 00000000001 is refused although its value is 1. The limit on
    // reals holds for the whole number and not just the written exponent: 250 nines with E99 come
    // to about 1e349, beyond a double, though 99 alone is allowed. The two long numbers also draw
    // the warning about many digits, hence their count of 1.
    const std::vector<Case> cases{
        {"2147483648", "Integer value too large"},
        {"-2147483648", "Integer value too large"},
        {"00000000001", "Integer value too large"},
        {"1E100", "Exponent outside limits"},
        {"1.5d-100", "Exponent outside limits"},
        {std::string(400, '9') + ".0", "Exponent outside limits", 1},
        {std::string(250, '9') + "E99", "Exponent outside limits", 1},
        {".T.", "Not a logical value"},
        {".YES.", "Not a logical value"},
        {".TRUEXY.", "Not a logical value"},
        {"1.2345678901234567", "Many digits, possible loss of accuracy, ", 1},
        {"15-ap-2003", "Length of month not correct"},
        {"15-apx-2003", "Illegal month name"},
        {"29-feb-1900", "Day invalid"},
        {"2000-00-15", "Year 0 or partial date not allowed"},
        {"2147483647-01-01", "Year above 9999"},
        {"10000-01-01", "Year above 9999"},
        {"12:60", "Minute invalid"},
        {"2003-13-01", "Month invalid"},
    };
    for (const Case& c : cases) {
        lex(c.record);
        // The report shows at most 30 characters. The long records here are a single token, so the
        // excerpt is simply the end of the record.
        const std::string excerpt = c.record.size() > 30 ? c.record.substr(c.record.size() - 30) : c.record;
        EXPECT_NE(report.find("    1 " + kaplex::fixed(c.message, 40) + " [" + excerpt + "]\n"), std::string::npos)
            << c.record << "\n" << report;
        EXPECT_EQ(kaplex::errstate().nwarn, c.warnings) << c.record;
        // The message about many digits is a warning and leaves the error count at 0.
        EXPECT_EQ(kaplex::errstate().nerr, c.message.starts_with("Many") ? 0 : 1) << c.record << "\n" << report;
    }
    // The first message of a file comes under the header; a token that
    // begins before the excerpt is marked from its first column.
    lex(std::string(40, '1') + ".5");
    // The token has 42 columns and the excerpt shows the last 30, that is 28 ones and ".5". The
    // excerpt starts in column 49, after 6 columns for the line number, 40 for the message and 2
    // for the bracket, which is why the marker line begins with 48 blanks.
    EXPECT_EQ(lines_of(report), (std::vector<std::string>{
                                    "",
                                    " Error(s) or Warning(s) while reading from record.txt",
                                    "",
                                    " Line Error text" + std::string(31, ' ') + "Somewhere here",
                                    " ==== ==========" + std::string(31, ' ') + "==============",
                                    "    1 Many digits, possible loss of accuracy,  [" + std::string(28, '1') + ".5]",
                                    std::string(48, ' ') + "<" + std::string(28, '-') + "^",
                                }));
}

TEST_F(Lexer, DatesAndTimes) {
    struct Case {
        std::string record;
        double days;
    };
    // Day 1 is 1 January 1900. 1 March 1900 is day 60, as 31 + 28 days go before it and 1900 has
    // no leap day; 1 January 2000 is 100 * 365 + 24 leap days + 1 = 36525. A time without a date
    // is a bare fraction of a day and may pass 24 hours: 25:00 gives 25/24.
    const std::vector<Case> cases{
        {"1900-01-01", 1.0},
        {"1900-03-01", 60.0},
        {"2000-01-01", 36525.0},
        {"29-FEB-2000", 36584.0},
        {"2003-04-15", 37725.0},
        {"2003/4/15", 37725.0},
        {"15-apr-2003", 37725.0},
        {"15/April/2003", 37725.0},
        {"0001-01-01", -693594.0},
        {"9999-12-31_23:59:59", 2958464.0 + (23 * 3600 + 59 * 60 + 59) / 86400.0},
        {"15-apr-2003_12:30", 37725.0 + 12.5 / 24.0},
        {"15-apr-2003_08:00", 37725.0 + 1.0 / 3.0},
        {"12:30", 12.5 / 24.0},
        {"25:00", 25.0 / 24.0},
        {"12:30:45.5", (12 * 3600 + 30 * 60 + 45.5) / 86400.0},
        {"12:30:45.", (12 * 3600 + 30 * 60 + 45) / 86400.0},
        {"2003-04-15_12:30:45.25", 37725.0 + (12 * 3600 + 30 * 60 + 45.25) / 86400.0},
    };
    for (const Case& c : cases) {
        const kaplex::Token t = value(c.record);
        EXPECT_EQ(t.kind, 3) << c.record;
        EXPECT_EQ(t.type, 'T');
        // A tolerance of 1e-9 day is about 0.09 millisecond.
        EXPECT_NEAR(t.tval, c.days, 1e-9) << c.record;
        EXPECT_EQ(report, "") << c.record;
    }
}

TEST_F(Lexer, FiveHundredTokensToARecord) {
    // 250 numbers and 249 commas, and the end of the record: 500 tokens.
    std::string record = "1";
    // Each round adds two tokens, a comma and a number.
    for (int i = 1; i < 250; ++i) record += ",1";
    // 499 and not 500, because lex() does not store the end of the record.
    EXPECT_EQ(lex(record).size(), 499u);
    EXPECT_FALSE(stopped);
    lex(record + ",1");
    EXPECT_TRUE(stopped);
    EXPECT_NE(report.find(" ERROR in LEXPARSE: Internal error, too many stack elements (file record.txt, line 1)\n"),
              std::string::npos)
        << report;
}

// ---------------------------------------------------------------- DTSYS

class Dates : public KaplexTest {};

TEST_F(Dates, ComponentsToDaysAndBack) {
    struct Case {
        DtComponents c;
        float fsec;
        double days;
    };
    // Days before 1900 run through 0 into the negative. 30 December 1899 is day -1, and 18 hours
    // add 0.75, which gives -0.25. The way back has to take the day below the value, -1, and not
    // cut towards 0, or the date would come out a day late.
    const std::vector<Case> cases{
        {{1900, 1, 1, 0, 0, 0}, 0.0f, 1.0},
        {{1899, 12, 31, 12, 0, 0}, 0.0f, 0.5},
        {{1899, 12, 30, 18, 0, 0}, 0.0f, -0.25},
        {{2000, 2, 29, 0, 0, 0}, 0.0f, 36584.0},
        {{2000, 12, 31, 0, 0, 0}, 0.0f, 36890.0},
        {{1, 1, 1, 0, 0, 0}, 0.0f, -693594.0},
        {{9999, 12, 31, 23, 59, 59}, 0.5f, 2958464.0 + (86399.5 / 86400.0)},
    };
    for (const Case& c : cases) {
        DtComponents comp = c.c;
        float f = c.fsec;
        double v = 0.0;
        // err and msg start out wrong on purpose, so that the checks prove a successful call
        // resets both.
        bool err = true;
        std::string msg = "x";
        DTSYS(1, comp, f, v, err, msg);
        EXPECT_FALSE(err);
        EXPECT_EQ(msg, "");
        EXPECT_NEAR(v, c.days, 1e-9);
        DtComponents back{};
        float fb = -1.0f;
        DTSYS(2, back, fb, v, err, msg);
        EXPECT_FALSE(err);
        EXPECT_EQ(back, c.c) << c.days;
        EXPECT_NEAR(fb, c.fsec, 1e-2) << "a fraction of a day in single precision";
    }
    // A hair below the next day rounds up to it.
    DtComponents back{};
    float fb = -1.0f;
    // About 9 microseconds short of day 2. The rounding has to carry through seconds, minutes and
    // hours into the date; otherwise the time would come out as 23:59:60.
    double v = 1.9999999999;
    bool err = false;
    std::string msg;
    DTSYS(2, back, fb, v, err, msg);
    EXPECT_EQ(back, (DtComponents{1900, 1, 2, 0, 0, 0}));
    EXPECT_EQ(fb, 0.0f);
}

TEST_F(Dates, RefusedValuesLeaveTheOutputAlone) {
    struct Case {
        int task;
        DtComponents c;
        float fsec;
        double value;
        std::string msg;
    };
    // A date of three zeros means a time alone, so those cases get as far as the hour and seconds
    // checks, while a zero month beside a real year is a partial date. The values for task 2 lie
    // one day outside either end of the range, 2958464 and -693594. NaN and -1e300 have to be
    // refused before any conversion to an integer, which could not hold them.
    const std::vector<Case> cases{
        {1, {1900, 2, 29, 0, 0, 0}, 0.0f, 0.0, "day invalid"},
        {1, {2001, 4, 31, 0, 0, 0}, 0.0f, 0.0, "day invalid"},
        {1, {2000, 0, 15, 0, 0, 0}, 0.0f, 0.0, "year 0 or partial date not allowed"},
        {1, {-5, 1, 1, 0, 0, 0}, 0.0f, 0.0, "illegal year"},
        {1, {2147483647, 1, 1, 0, 0, 0}, 0.0f, 0.0, "year above 9999"},
        {1, {10000, 1, 1, 0, 0, 0}, 0.0f, 0.0, "year above 9999"},
        {1, {0, 0, 0, -1, 0, 0}, 0.0f, 0.0, "hour invalid"},
        {1, {0, 0, 0, 1, 0, 60}, 0.0f, 0.0, "seconds invalid"},
        {1, {0, 0, 0, 1, 0, 0}, 1.0f, 0.0, "fractional seconds invalid"},
        {2, {}, 0.0f, 2958465.0, "year above 9999"},
        {2, {}, 0.0f, -693595.0, "date before 1-jan-0001"},
        {2, {}, 0.0f, std::nan(""), "date before 1-jan-0001"},
        {2, {}, 0.0f, -1e300, "date before 1-jan-0001"},
    };
    for (const Case& c : cases) {
        DtComponents comp = c.c;
        float f = c.fsec;
        double v = c.value;
        bool err = false;
        std::string msg;
        DTSYS(c.task, comp, f, v, err, msg);
        EXPECT_TRUE(err) << c.msg;
        EXPECT_EQ(msg, c.msg);
        if (c.task == 1) {
            EXPECT_EQ(v, c.value) << "output unchanged";
        } else {
            EXPECT_EQ(comp, c.c) << "output unchanged";
        }
    }
    DtComponents comp{};
    float f = 0.0f;
    double v = 0.0;
    bool err = false;
    std::string msg;
    const StopOutcome r = run_captured([&] { DTSYS(3, comp, f, v, err, msg); });
    EXPECT_EQ(r.out, " ERROR in DTSYS: unknown task\n Press <Enter>\n");
    // The year 2000 divides by 400 and is a leap year; 1900 divides by 100 only and is not.
    EXPECT_TRUE(DTLEAP(2000));
    EXPECT_FALSE(DTLEAP(1900));
    EXPECT_TRUE(DTLEAP(2004));
}

}  // namespace
