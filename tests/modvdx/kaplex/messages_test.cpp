// The fatal stop shared by the library, the crop model and the soil physics;
// the one-line messages; the string helpers; console entry.
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "kaplex_fixture.hpp"

namespace {

using namespace kaplex_test;

// Checks the texts and the exit status of the fatal stop, the one-line messages, the helpers for
// blank-padded strings and the questions put on the console. Calls that print or stop run under
// run_captured, which hands back the output, the status and whether the program would have ended.
// The plain string helpers are called directly, on buffers whose length is part of the test. The
// console tests replace standard input with a scratch file of prepared answers, since the base
// fixture provides none.
class Messages : public KaplexTest {};

TEST_F(Messages, FatalStopWritesItsLinesAndEndsWithStatusOne) {
    struct Case {
        std::string sub, msg, out;
    };
    // The form depends on which text is blank. Without a message the line asks for <Enter> itself,
    // with or without the routine name; with a message the request gets a line of its own.
    // Trailing blanks are cut and leading ones are kept.
    const std::vector<Case> cases{
        {" ", " ", " Fatal execution error, press <Enter>\n"},
        {"", "", " Fatal execution error, press <Enter>\n"},
        {"RDDATA", " ", " Fatal execution error in RDDATA, press <Enter>\n"},
        {"astro  ", "lat > 90 or lat < -90   ", " ERROR in astro: lat > 90 or lat < -90\n Press <Enter>\n"},
        {"  lead", "  text", " ERROR in   lead:   text\n Press <Enter>\n"},
        {" ", "no routine", " ERROR in : no routine\n Press <Enter>\n"},
    };
    for (const Case& c : cases) {
        const StopOutcome r = run_captured([&] { FATALERR(c.sub, c.msg); });
        EXPECT_TRUE(r.stopped);
        EXPECT_EQ(r.status, 1) << "an error stop never ends with status 0";
        // Stays empty because the text went to the console; the stop at end of input, tested
        // further down, carries its text here.
        EXPECT_EQ(r.message, "");
        EXPECT_EQ(r.out, c.out);
    }
}

TEST_F(Messages, FatalStopFlushesWhatUnitsHoldBeforeItEnds) {
    fio::OpenSpec spec;
    spec.status = fio::Status::Replace;
    ASSERT_EQ(fio::open(40, "log.txt", spec), 0);
    fio::write_line(40, "written before the stop");
    run_captured([] { FATALERR("crop", "bad"); });
    // No close comes between the write and this read, so the line has to be in the file by the
    // time the stop hands back control. The fixture closes unit 40 afterwards.
    EXPECT_EQ(get("log.txt"), "written before the stop\n");
}

TEST_F(Messages, WarningAndMessageLines) {
    struct Case {
        bool warning;
        std::string sub, msg, out;
    };
    // MESSWRT puts a colon only before a text that is not blank, and warns when it gets nothing to
    // print. A blank source with a text still prints the colon.
    const std::vector<Case> cases{
        {true, " ", "", " WARNING from unspecified source\n"},
        {true, "SWPI4", " ", " WARNING from SWPI4\n"},
        {true, "FOPENG", "status OLD does not require a privilege", " WARNING from FOPENG: status OLD does not require a privilege\n"},
        {false, "", " ", " WARNING from MESSWRT: both strings EMPTY\n"},
        {false, "Input file name", "", " Input file name\n"},
        {false, "ERROR in FOPENG", "File does not exist", " ERROR in FOPENG: File does not exist\n"},
        {false, " ", "text", " : text\n"},
    };
    for (const Case& c : cases) {
        const StopOutcome r = run_captured([&] { c.warning ? WARNING(c.sub, c.msg) : MESSWRT(c.sub, c.msg); });
        EXPECT_FALSE(r.stopped);
        EXPECT_EQ(r.out, c.out);
    }
}

TEST_F(Messages, CaseConversionTouchesOnlyAsciiLetters) {
    // \xe9 is a byte outside ASCII and has to pass through unchanged. The letter after the escape
    // must not be one of a to f, or the compiler would read it as part of the escape.
    std::string s = "ab-Cd 9\xe9z  ";
    UPPERC(s);
    EXPECT_EQ(s, "AB-CD 9\xe9Z  ");
    LOWERC(s);
    EXPECT_EQ(s, "ab-cd 9\xe9z  ");
    EXPECT_EQ(ISTART("    "), 0);
    EXPECT_EQ(ISTART(""), 0);
    // Positions count from 1, which leaves 0 free to mean that there is nothing but blanks.
    EXPECT_EQ(ISTART("  x "), 3);
}

TEST_F(Messages, NameSearchInBothDirections) {
    // The same name stands in slots 1 and 4, so the answer tells which end the search started
    // from.
    const std::vector<std::string> list{"ALPHA", "  BETA", "", "ALPHA   ", "beta"};
    EXPECT_EQ(IFINDC(list, 5, 1, 5, "ALPHA"), 1);
    EXPECT_EQ(IFINDC(list, 5, 5, 1, "ALPHA"), 4) << "downwards from the end";
    EXPECT_EQ(IFINDC(list, 5, 1, 5, "BETA"), 0) << "leading blanks count, case counts";
    EXPECT_EQ(IFINDC(list, 5, 1, 5, "  BETA  "), 2);
    EXPECT_EQ(IFINDC(list, 5, 1, 5, " "), 3) << "a blank name finds the first free slot";
    EXPECT_EQ(IFINDC(list, 5, 3, 0, "ALPHA"), 0) << "an empty list";
    // An end of 0 is accepted as an empty list, but a start of 0 or 6 and an end of -1 or 6 fall
    // outside the five slots.
    for (auto [b, e] : {std::pair{0, 3}, std::pair{6, 3}, std::pair{1, -1}, std::pair{1, 6}}) {
        // The bindings are copied under their own names because a lambda could not capture
        // structured bindings directly before C++20.
        const StopOutcome r = run_captured([&, b = b, e = e] { IFINDC(list, 5, b, e, "ALPHA"); });
        EXPECT_EQ(r.out, " ERROR in IFINDC: search outside array bounds\n Press <Enter>\n");
    }
}

TEST_F(Messages, BoundedCopyAndAppending) {
    std::string target(132, ' ');
    bool ok = true;
    // The text is cut to the 132 characters that fit, and ok tells the caller of the loss.
    STR_COPY(std::string(140, 'x'), target, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(target, std::string(132, 'x'));
    std::string small(5, '#');
    STR_COPY("ab  ", small, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(small, "ab   ");

    // The temporary names are built this way.
    std::string name(12, ' ');
    // len counts the used characters of a buffer whose size never changes. It goes 3, 8, 12:
    // "RD$", then 7 written with five digits, then ".TMP" without its blanks. The buffer is then
    // full, so further text has to end in a stop.
    int len = 0;
    ADDSTR(name, len, "RD$");
    ADDINF(name, len, 7, "I5.5");
    ADDSTR(name, len, "  .TMP  ");
    EXPECT_EQ(name, "RD$00007.TMP");
    EXPECT_EQ(len, 12);
    ADDSTR(name, len, "   ");
    EXPECT_EQ(len, 12) << "a blank text adds nothing";

    StopOutcome r = run_captured([&] { ADDSTR(name, len, "X"); });
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("RD$00007.TMP"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" ERROR in ADDSTR: internal_1\n"), std::string::npos) << r.out;
    r = run_captured([&] { ADDINF(name, len, 3, "I2"); });
    EXPECT_EQ(r.out, " ERROR in ADDINF: internal error\n Press <Enter>\n");
}

TEST_F(Messages, ExtensionReplacement) {
    struct Case {
        std::string in, ext;
        int check;
        std::string out;  // or the message of the stop
        bool stops = false;
    };
    const std::vector<Case> cases{
        {"rerun.dat", "TMP", 1, "RERUN.TMP"},
        {"dir.v2/rerun", "TMP", 1, "DIR.V2/RERUN.TMP"},
        {"a.b\\file", ".tmp", 1, "A.B\\FILE.TMP"},
        {"sets.tmp", ".TMP", 1, "old and new extension equal", true},
        {"sets.tmp", ".TMP", 0, "SETS.TMP"},
        {"name.ext", " ", 1, "NAME"},
        {"noext", "", 1, "old and new extension equal", true},
        {"  ", "TMP", 1, "no filename supplied", true},
        {std::string(135, 'a'), "TMP", 0, "input filename too long", true},
        {std::string(129, 'a') + ".x", "TMPX", 0, "new filename too long", true},
    };
    for (const Case& c : cases) {
        std::string out(132, ' ');
        const StopOutcome r = run_captured([&] { EXTENS(c.in, c.ext, c.check, out); });
        if (c.stops) {
            EXPECT_NE(r.out.find(" ERROR in EXTENS: " + c.out + "\n"), std::string::npos) << c.in << "\n" << r.out;
        } else {
            EXPECT_FALSE(r.stopped) << r.out;
            EXPECT_EQ(out, vesk_test::padded(c.out, 132)) << c.in;
        }
    }
    std::string tiny(5, ' ');
    const StopOutcome r = run_captured([&] { EXTENS("longname.dat", "TMP", 1, tiny); });
    EXPECT_EQ(r.out, " Input file name: longname.dat\n ERROR in EXTENS: output string too short for new name\n"
                     " Press <Enter>\n");
}

TEST_F(Messages, BusyRegistryRemembersOneStatePerKey) {
    int code = 3;
    AMBUSY(1, "rdfromXYZ", code);
    // Overwritten so that the 3 below can only come from the registry.
    code = -1;
    AMBUSY(2, "RDFROM", code);
    EXPECT_EQ(code, 3) << "keys are six characters, any case";
    // A key that was never set reads as 0 and causes no stop.
    AMBUSY(2, "NEVER", code);
    EXPECT_EQ(code, 0);
    const StopOutcome r = run_captured([&] { AMBUSY(3, "RDFROM", code); });
    EXPECT_EQ(r.out, " ERROR in AMBUSY: illegal ITASK value\n Press <Enter>\n");
}

// Console answers given through standard input.
class ConsoleEntry : public KaplexTest {
protected:
    void answers(const std::string& text) {
        put("answers.txt", text);
        fd_ = ::open(path("answers.txt").c_str(), O_RDONLY);
        swap_ = std::make_unique<vesk_test::StdinSwap>(fd_);
        // The end-of-file mark of a C stream stays until cleared, so one left by earlier reading
        // would hide the new answers.
        std::clearerr(stdin);
    }
    ~ConsoleEntry() override {
        // The swap goes before the descriptor it was given is closed, and before the base fixture
        // undoes its own swap, which was made earlier and must end later.
        swap_.reset();
        if (fd_ >= 0) ::close(fd_);
        std::clearerr(stdin);
    }

private:
    int fd_ = -1;
    std::unique_ptr<vesk_test::StdinSwap> swap_;
};

TEST_F(ConsoleEntry, EmptyAnswerTakesTheDefault) {
    answers("\nnew.txt\n");
    std::string x;
    StopOutcome r = run_captured([&] { ENTDCH("Overwrite (Y/N)", "N", x); });
    EXPECT_EQ(x, "N");
    // Question and default end in column 50: "Overwrite (Y/N) [N]" has 19 characters, so 31 blanks
    // go before it.
    EXPECT_EQ(r.out, std::string(50 - 19, ' ') + "Overwrite (Y/N) [N]: ");
    r = run_captured([&] { ENTDCH("Enter new file name", "FILE.001", x); });
    EXPECT_EQ(x, "new.txt");
}

TEST_F(ConsoleEntry, LongQuestionGoesOnALineOfItsOwn) {
    answers("y\n");
    std::string x;
    // With the 17 characters of the default the line would need 57 columns, more than 50, so only
    // the default part is set to end in column 50.
    const std::string q(40, 'q');
    const StopOutcome r = run_captured([&] { ENTDCH(q, "default-answer", x); });
    EXPECT_EQ(x, "y");
    EXPECT_EQ(r.out, std::string(8, ' ') + q + "\n" + std::string(50 - 17, ' ') + " [default-answer]: ");
}

TEST_F(ConsoleEntry, EndOfInputStopsWithStatusOne) {
    answers("");
    std::string x;
    const StopOutcome r = run_captured([&] { ENTCHA("Question", x); });
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.message, " End_Of_File detected ; program STOP");
}

}  // namespace
