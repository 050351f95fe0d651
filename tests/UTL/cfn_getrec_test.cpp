// Logical records, word lookup and the debug level.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cfn_cla.hpp"
#include "cfn_getrec.hpp"
#include "cfn_string.hpp"
#include "fio_units.hpp"
#include "osd.hpp"
#include "osd_open.hpp"
#include "vesk_test_support.hpp"

namespace fs = std::filesystem;

namespace {

// The test of read errors also uses the next number, 92, and needs it not to be open.
constexpr int kCfnGetrecU = 91;

// Gives each test a scratch directory and one unit to read from. The unit and the console stream
// are process-wide, so they are put back after each test.
class GetRec : public ::testing::Test, protected vesk_test::ScratchDir {
protected:
    GetRec() : ScratchDir("vesk_getrec") {}
    void TearDown() override {
        fio::close(kCfnGetrecU);
        // The tests pass the address of a local stream, which is gone by now; a later console read
        // would follow a dangling pointer.
        cfn::set_getrec_console(nullptr);
    }
    // Writes text to a file and opens it on kU.
    void open_text(const std::string& text) {
        // Closing first lets one test call this several times on the same unit. The first call
        // closes a unit that may not be open.
        fio::close(kCfnGetrecU);
        // A failed ASSERT here leaves this helper but not the calling test, which then goes on to
        // read.
        ASSERT_EQ(OSD_OPEN2(kCfnGetrecU, 0, put("in.txt", text), "OLD,FORMATTED,SEQUENTIAL,SHARED"), 0);
    }
    // Records until the first empty one, as texts; every record comes back
    // in a field of the capacity asked for.
    std::vector<std::string> records(std::size_t cap, char ccomment = '!', char ccont = '\\') {
        std::vector<std::string> out;
        // The bound stops the loop if the reader never delivers an empty record.
        for (int guard = 0; guard < 50; ++guard) {
            // The filling makes characters left over from before the call visible in the result.
            std::string rec(cap, 'x');
            CFN_GETREC(kCfnGetrecU, rec, ccomment, ccont);
            EXPECT_EQ(rec.size(), cap);
            if (CFN_LENGTH(rec) == 0) {
                EXPECT_EQ(rec[0], '\0');  // an empty record is the NUL marker
                break;
            }
            out.emplace_back(cfn::text(rec));
        }
        return out;
    }
};

using Records = std::vector<std::string>;

TEST_F(GetRec, CommentsBlankLinesAndContinuations) {
    struct Case {
        const char* what;
        std::string text;
        Records expected;
    };
    const std::vector<Case> cases = {
        {"only blank and comment lines", "\n   \n! a comment\n  ! another\n\n", {}},
        {"leading blanks removed, blank lines between records skipped",
         "   first\n\n! note\n  second\n", {"first", "second"}},
        {"blank before the continuation keeps one blank", "abc \\\n  def\n", {"abc def"}},
        {"no blank before the continuation joins directly", "abc\\\n  def\n", {"abcdef"}},
        {"three lines", "a \\\n b \\\n   c\nnext\n", {"a b c", "next"}},
        {"comment outside quotes ends the text", "x = 'a!b' ! says who\n", {"x = 'a!b'"}},
        {"comment after a continuation character", "key \\ ! more follows\n value\n", {"key value"}},
        {"empty continuation line ends the record", "a \\\n\nb\n", {"a", "b"}},
        {"comment-only continuation line ends the record", "a \\\n  ! nothing\nb\n", {"a", "b"}},
        {"file ends after a continuation", "last \\\n", {"last"}},
        {"continuation character inside the text stays", "c:\\dir\\file\n", {"c:\\dir\\file"}},
        {"CRLF lines", "abc \\\r\ndef\r\n! c\r\nghi\r\n", {"abc def", "ghi"}},
        {"last line without line end", "one\ntwo", {"one", "two"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open_text(c.text);
        EXPECT_EQ(records(80), c.expected);
    }
}

TEST_F(GetRec, OtherCharactersAndTheProcessWidePair) {
    open_text("# head\nA = 1 &\n  + 2   # sum\n");
    EXPECT_EQ(records(40, '#', '&'), Records{"A = 1 + 2"});
    // The characters of the latest call stay in these globals after it returns, so they also carry
    // over to code that runs later.
    EXPECT_EQ(cfn::GETREC_CCOMMENT, '#');
    EXPECT_EQ(cfn::GETREC_CCONT, '&');
}

TEST_F(GetRec, CapacityOfTheRecord) {
    // A line longer than the record is cut without notice.
    open_text("abcdefghij\n");
    testing::internal::CaptureStdout();
    // The list holds one entry, so the cut-off "fghij" does not come back as a record of its own.
    EXPECT_EQ(records(5), Records{"abcde"});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // A continuation character in the last position leaves no room.
    open_text("123456789\\\nmore\nnext\n");
    testing::internal::CaptureStdout();
    std::string rec(10, ' ');
    int ios = -5, lrec = -5;
    // The backslash is character 10 of a record of 10. The text before it is delivered with its
    // length 9, and the status stays 0 although a message is printed.
    CFN_GETREC2(kCfnGetrecU, rec, ios, lrec, '!', '\\');
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " ERROR. record variable too small!\n");
    EXPECT_EQ(rec, "123456789 ");
    EXPECT_EQ(ios, 0);
    EXPECT_EQ(lrec, 9);

    // A continuation line is cut to the room after the joined text.
    open_text("12345 \\\nabcdefgh\n");
    // "12345 " takes 6 of the 10 positions, which leaves 4 for "abcd".
    EXPECT_EQ(records(10), Records{"12345 abcd"});
}

TEST_F(GetRec, RecordWithoutDeclaredLengthGrows) {
    const std::string a(70, 'a');
    const std::string b(70, 'b');
    open_text(a + " \\\n" + b + "\n");
    // An empty string stands for a record without a fixed length, so it is resized to the text: 70
    // + 1 + 70 = 141.
    std::string rec;
    int ios = -1, lrec = -1;
    CFN_GETREC2(kCfnGetrecU, rec, ios, lrec, '!', '\\');
    EXPECT_EQ(rec, a + " " + b);
    EXPECT_EQ(lrec, 141);
    std::string empty;
    CFN_GETREC2(kCfnGetrecU, empty, ios, lrec, '!', '\\');
    // Even without a declared length an empty record holds one character, the NUL marker.
    EXPECT_EQ(empty, std::string(1, '\0'));
    EXPECT_EQ(ios, 0);
    EXPECT_EQ(lrec, 0);
}

TEST_F(GetRec, StatusAndLengthOfGetrec2) {
    open_text("  hello world  ! greeting\n");
    std::string rec(30, ' ');
    int ios = -5, lrec = -5;
    CFN_GETREC2(kCfnGetrecU, rec, ios, lrec, '!', '\\');
    EXPECT_EQ(ios, 0);
    // The length counts neither the two leading blanks nor those before the comment.
    EXPECT_EQ(lrec, 11);
    EXPECT_EQ(cfn::text(rec), "hello world");
    // At the end of the file: status 0, length 0, nothing printed.
    testing::internal::CaptureStdout();
    CFN_GETREC2(kCfnGetrecU, rec, ios, lrec, '!', '\\');
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(ios, 0);
    EXPECT_EQ(lrec, 0);
    EXPECT_EQ(CFN_LENGTH(rec), 0);
}

TEST_F(GetRec, ReadErrorsAreReportedNotStopped) {
    // An unformatted unit has no text lines; a unit that is not open has no file.
    const fs::path p = dir() / "u.bin";
    // The temporary stream is destroyed at the end of this statement, so the data is written and
    // the file closed before the unit opens it.
    std::ofstream(p, std::ios::binary) << "data";
    ASSERT_EQ(OSD_OPEN2(kCfnGetrecU, 0, p.string(), "OLD,UNFORMATTED,SEQUENTIAL"), 0);
    for (int unit : {kCfnGetrecU, kCfnGetrecU + 1}) {
        SCOPED_TRACE("unit " + std::to_string(unit));
        // Starting from a filled record shows that a failed read empties it instead of leaving old
        // text.
        std::string rec(20, 'x');
        int ios = 0, lrec = -5;
        testing::internal::CaptureStdout();
        CFN_GETREC2(unit, rec, ios, lrec, '!', '\\');
        const std::string out = testing::internal::GetCapturedStdout();
        // The test fixes only the sign of the status; the message must then show the same number.
        EXPECT_GT(ios, 0);
        EXPECT_EQ(lrec, 0);
        EXPECT_EQ(CFN_LENGTH(rec), 0);
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(out.rfind(" ERROR. reading in record ended with I/O status ", 0), 0u) << out;
        EXPECT_NE(out.find(std::to_string(ios)), std::string::npos) << out;
    }
}

TEST_F(GetRec, UnitZeroAndBelowReadTheConsole) {
    std::istringstream in("! typed\n  hello \\\n  world\n");
    cfn::set_getrec_console(&in);
    std::string rec(30, ' ');
    CFN_GETREC(0, rec, '!', '\\');
    EXPECT_EQ(cfn::text(rec), "hello world");
    int ios = -5, lrec = -5;
    // A negative unit goes on in the same stream, where the record before has used up the last
    // line. The end of the console gives 0 and 0, as for a file.
    CFN_GETREC2(-1, rec, ios, lrec, '!', '\\');
    EXPECT_EQ(ios, 0);
    EXPECT_EQ(lrec, 0);

    // Console lines keep their CR; it is not part of the record.
    std::istringstream crlf("abc \\\r\ndef\r\n");
    cfn::set_getrec_console(&crlf);
    CFN_GETREC(0, rec, '!', '\\');
    EXPECT_EQ(cfn::text(rec), "abc def");
}

// Both searches give the 1-based place of the match, 0 for none and -1 for more than one, without
// regard to case. CFN_FINDWORD accepts the start of a list word, CFN_FINDWORDX wants the whole
// word.
TEST(FindWord, AbbreviationsAndWholeWords) {
    const std::vector<std::string> words = {"READ    ", "REPLACE ", "write"};
    struct Case {
        std::string word;
        int nwords;
        int abbrev;
        int whole;
    };
    const std::vector<Case> cases = {
        {"re", 3, -1, 0},       // two words start with it
        {"rEa", 3, 1, 0},
        {"read", 3, 1, 1},
        {"READ    ", 3, 1, 1},  // trailing blanks are not part of the word
        {"Write", 3, 3, 3},
        {"replaced", 3, 0, 0},  // longer than every word
        {"xyz", 3, 0, 0},
        {"re", 1, 1, 0},        // only the first NWORDS words are searched
        {"", 3, -1, 0},         // a blank word matches every word
        {"", 1, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("word [" + c.word + "] nwords " + std::to_string(c.nwords));
        // 99 is no possible result for lists this short, so an output that was not set would show.
        int found = 99;
        CFN_FINDWORD(words, c.nwords, c.word, found);
        EXPECT_EQ(found, c.abbrev);
        found = 99;
        CFN_FINDWORDX(words, c.nwords, c.word, found);
        EXPECT_EQ(found, c.whole);
    }
    const std::vector<std::string> blanks = {"A", "   ", "B", ""};
    int found = 99;
    CFN_FINDWORDX(blanks, 4, "  ", found);
    EXPECT_EQ(found, -1);  // two blank list words
    // With three words the last blank one is out of reach, which leaves a single match at place 2.
    CFN_FINDWORDX(blanks, 3, "", found);
    EXPECT_EQ(found, 2);
}

TEST(Debug, LevelsSwitchedOn) {
    const int saved = cfn::IDEBUG;
    struct Case {
        int idebug;
        std::vector<int> on;
        std::vector<int> off;
    };
    // A level of 0 or more switches on everything from 0 up to it. A negative one switches on just
    // its absolute value: -2 gives level 2, not 0 or 1.
    const std::vector<Case> cases = {
        {2, {0, 1, 2}, {3}},
        {-2, {2}, {0, 1, 3, -2}},
        {0, {0}, {1}},
    };
    for (const auto& c : cases) {
        cfn::IDEBUG = c.idebug;
        for (int l : c.on) EXPECT_TRUE(CFN_DEBUG(l)) << "IDEBUG " << c.idebug << " level " << l;
        for (int l : c.off) EXPECT_FALSE(CFN_DEBUG(l)) << "IDEBUG " << c.idebug << " level " << l;
    }
    // The checks above are EXPECTs, which do not leave the test, so this line is reached after a
    // failed one too.
    cfn::IDEBUG = saved;
}

// These tests change the process arguments, the string list made from them and the debug level,
// which outlive a single test.
class DebugIni : public ::testing::Test {
protected:
    void TearDown() override {
        OSD_SET_ARGS(std::vector<std::string>{});
        // The list is built from the process arguments, so they have to be set before this call,
        // here and in run.
        CFN_CLAS_INI();
        cfn::IDEBUG = 0;
    }
    // Runs CFN_DEBUG_INI on the given process arguments; returns its output.
    std::string run(const std::vector<std::string>& args, bool lstring) {
        OSD_SET_ARGS(args);
        CFN_CLAS_INI();
        // 77 is used by no case, so a level of 0 afterwards must have been set by CFN_DEBUG_INI.
        cfn::IDEBUG = 77;
        testing::internal::CaptureStdout();
        CFN_DEBUG_INI("-debug", lstring);
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(DebugIni, FromTheStringListRemovesOptionAndValue) {
    EXPECT_EQ(run({"prog", "a", "-DEBUG", "3", "b"}, true), "");
    EXPECT_EQ(cfn::IDEBUG, 3);
    // Four arguments less the option and its value leave 2; the program name is not counted. The b
    // moves up from place 4 to 2.
    EXPECT_EQ(CFN_CLAS_IARGC(), 2);
    EXPECT_EQ(CFN_CLAS_FND("-debug"), -1);
    EXPECT_EQ(CFN_CLAS_FND("b"), 2);

    // As the last pair of the list.
    EXPECT_EQ(run({"prog", "x", "-debug", "-2"}, true), "");
    EXPECT_EQ(cfn::IDEBUG, -2);
    EXPECT_EQ(CFN_CLAS_IARGC(), 1);
    EXPECT_EQ(cfn::text(cfn::clas_string()), "prog x");
}

TEST_F(DebugIni, ProblemsGiveLevelZero) {
    struct Case {
        std::vector<std::string> args;
        bool lstring;
        std::string message_part;  // empty: nothing printed
    };
    // A missing option is no problem and stays silent. An option without a value, or with one that
    // is not an integer, is reported.
    const std::vector<Case> cases = {
        {{"prog", "a"}, true, ""},
        {{"prog", "a"}, false, ""},
        {{"prog", "-debug"}, true, "too few arguments!"},
        {{"prog", "-debug"}, false, "too few arguments!"},
        {{"prog", "-debug", "abc"}, true, "wrong type. abc"},
        {{"prog", "-debug", "1.5"}, false, "wrong type. 1.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back() + (c.lstring ? " (string list)" : " (process arguments)"));
        const std::string out = run(c.args, c.lstring);
        EXPECT_EQ(cfn::IDEBUG, 0);
        if (c.message_part.empty()) {
            EXPECT_EQ(out, "");
        } else {
            // The message may start with one or two blanks.
            EXPECT_EQ(out.rfind(" CLA -debug", 0) == 0 || out.rfind("  CLA -debug", 0) == 0, true) << out;
            EXPECT_NE(out.find(c.message_part), std::string::npos) << out;
        }
    }
    // A failed value leaves the string list as it was.
    run({"prog", "-debug", "abc"}, true);
    EXPECT_EQ(CFN_CLAS_IARGC(), 2);
}

TEST_F(DebugIni, FromTheProcessArgumentsLeavesThemAlone) {
    EXPECT_EQ(run({"prog", "-Debug", "4"}, false), "");
    EXPECT_EQ(cfn::IDEBUG, 4);
    // Both arguments are still there, whereas reading from the string list would have removed them
    // from that list.
    EXPECT_EQ(OSD_IARGC(), 2);
}

}  // namespace
