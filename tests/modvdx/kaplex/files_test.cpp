// Checked file opening, free units and the record reader.
#include <string>
#include <vector>

#include "kaplex_fixture.hpp"

namespace {

using namespace kaplex_test;

class Files : public KaplexTest {};

// The argument report of a refused open, after the message line.
std::string dump(int unit, const std::string& name, const std::string& status, const std::string& type, int recl,
                 const std::string& priv) {
    // The unit is right-aligned in 5 places and the record length in 4, so unit 9 shows as four
    // blanks and a 9. Longer numbers must not be passed, as the padding size would wrap around.
    std::string u = std::to_string(unit), r = std::to_string(recl);
    return "\n Arguments of the CALL to FOPENG leading to this error:\n   Unit             = " +
           std::string(5 - u.size(), ' ') + u + "\n   File name        =    " + name +
           "\n   File status      =    " + status + "\n   File type        =    " + type +
           "\n   Record length    = " + std::string(4 - r.size(), ' ') + r + "\n   Delete privilege =    " + priv +
           "\n Fatal execution error, press <Enter>\n";
}

TEST_F(Files, RefusedOpensReportTheCallAndStop) {
    // The file has to exist so that the cases using it fail on their intended check and not
    // because there is nothing to open.
    put("old.txt", "x\n");
    struct Case {
        int unit;
        std::string name, status, type;
        int recl;
        std::string priv, message;
    };
    // Each row breaks one rule. Units run from 10 to 999; the type needs one form letter and one
    // access letter; a sequential file takes record length 0 and a direct one a positive length;
    // NEW demands a valid privilege even when no such file exists, and with NOD it refuses to
    // replace one that does.
    const std::vector<Case> cases{
        {9, "old.txt", "OLD", "FS", 0, " ", "Unit number is < 10 or > 999 !"},
        {1000, "old.txt", "OLD", "FS", 0, " ", "Unit number is < 10 or > 999 !"},
        {20, "old.txt", "OLDX", "FS", 0, " ", "illegal file status"},
        {20, "old.txt", "SCR", "FS", 0, " ", "illegal file status"},
        {20, "old.txt", "OLD", "F", 0, " ", "Illegal TYPE description"},
        {20, "old.txt", "OLD", "FSD", 0, " ", "Illegal TYPE description"},
        {20, "old.txt", "OLD", "FU", 0, " ", "No ACCESS specified"},
        {20, "old.txt", "OLD", "SD", 0, " ", "No FORM specified"},
        {20, "old.txt", "OLD", "BD", 4, " ", "Form B (binary) is not supported"},
        {20, "old.txt", "OLD", "FS", 132, " ", "Illegal record length for direct access file"},
        {20, "old.txt", "OLD", "UD", 0, " ", "Illegal record length for direct access file"},
        {20, "new.txt", "NEW", "FS", 0, "DELX", "illegal privilege"},
        {20, "new.txt", "NEW", "FS", 0, " ", "illegal privilege"},
        {20, " ", "OLD", "FS", 0, " ", "zero length file name"},
        {20, "missing.txt", "OLD", "FS", 0, " ", "File does not exist"},
        {20, "old.txt", "NEW", "FS", 0, "NOD", "Existing file cannot be deleted"},
        {20, std::string(133, 'f'), "OLD", "FS", 0, " ", "File name too long for internal buffer"},
    };
    for (const Case& c : cases) {
        const StopOutcome r = run_captured([&] { FOPENG(c.unit, c.name, c.status, c.type, c.recl, c.priv); });
        EXPECT_EQ(r.status, 1);
        // A blank name is printed as a single blank, whatever its length.
        const std::string shown = kaplex::len_trim(c.name) == 0 ? " " : c.name;
        EXPECT_EQ(r.out, " ERROR in FOPENG: " + c.message + "\n" + dump(c.unit, shown, c.status, c.type, c.recl, c.priv))
            << c.message;
        // A refused open must not leave the unit connected, or a later attempt on it would fail as
        // already in use.
        EXPECT_FALSE(fio::is_open(c.unit));
    }
    EXPECT_EQ(get("old.txt"), "x\n") << "a refused NEW leaves the file alone";
}

TEST_F(Files, UnitAndFileAlreadyInUse) {
    put("a.txt", "a\n");
    put("b.txt", "b\n");
    // This unit stays open for both checks: the first tries its number with another file, the
    // second its file with another number.
    FOPENS(30, "a.txt", "OLD", " ");
    StopOutcome r = run_captured([&] { FOPENS(30, "b.txt", "OLD", " "); });
    // Only the first line is compared; the argument report after it is covered by the test of
    // refused opens.
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
              " ERROR in FOPENG: Unit number is already in use for file: " + fio::unit_name(30));
    r = run_captured([&] { FOPENS(31, "a.txt", "OLD", " "); });
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), " ERROR in FOPENG: File is already open");
}

TEST_F(Files, AcceptedForms) {
    put("input.TXT", "line\n");
    // Any case of the words; an input name in another case than on disk is
    // still found, and its case is not changed on the way.
    FOPENG(10, "INPUT.txt", "rdo", "sf", 0, " ");
    std::string line;
    // A result of 0 means the record was read without error or end of file.
    EXPECT_EQ(fio::unit(10).read_record(line), 0);
    EXPECT_EQ(line, "line");
    fio::close(10);
    // The two type letters may come in either order and case, and 999 is the highest unit allowed.
    FOPENG(999, "Direct.BIN", "NEW", "du", 132, "DEL");
    EXPECT_EQ(fio::unit(999).recl(), 132);
    EXPECT_EQ(fio::unit(999).access(), fio::Access::Direct);
    EXPECT_EQ(fio::unit(999).form(), fio::Form::Unformatted);
    fio::close(999);
    EXPECT_TRUE(vesk_test::fs::exists(dir() / "Direct.BIN")) << "a new file is made under its name as given";
    // A record length in bytes rounds up to whole 4-byte units.
    FOPENG(11, "odd.bin", "NEW", "UD", 10, "NOD");
    // Ten bytes are two and a half units of 4, so the length becomes 3 * 4 = 12.
    EXPECT_EQ(fio::unit(11).recl(), 12);
    fio::close(11);
}

TEST_F(Files, ReplacingAnExistingFileAndTheWarningForOld) {
    put("out.txt", "old content\n");
    // DEL permits the existing file to be replaced; with NOD the same call would be refused.
    FOPENS(12, "out.txt", "NEW", "del");
    fio::write_line(12, "new");
    fio::close(12);
    EXPECT_EQ(get("out.txt"), "new\n");
    // A privilege given with OLD is ignored with a warning and the open goes ahead, so the content
    // is kept.
    const StopOutcome r = run_captured([&] { FOPENS(12, "out.txt", "OLD", "DEL"); });
    EXPECT_FALSE(r.stopped);
    EXPECT_EQ(r.out, " WARNING from FOPENG: status OLD does not require a privilege\n");
    EXPECT_TRUE(fio::is_open(12));
}

TEST_F(Files, AFailingOpenIsRetriedWithPausesOfTheReplaceableClock) {
    // The replaced clock records each pause instead of waiting, which keeps the test fast and lets
    // the pauses be compared.
    vesk_test::ClockGuard clock;
    vesk_test::fs::create_directories(dir() / "taken.txt");  // a folder: no open can succeed
    const StopOutcome r = run_captured([&] { FOPENS(13, "taken.txt", "NEW", "NOD"); });
    // The folder is no file: the name is free for a new file, yet it cannot
    // be created.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(" ERROR in FOPENG: system error while trying to open file\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("   IOSTAT           = "), std::string::npos) << r.out;
    // Ten pauses, growing from 0 to 9, are made before the failure is reported.
    EXPECT_EQ(clock.clock().sleeps, (std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(Files, ARetryThatSucceedsOpensTheFile) {
    vesk_test::ClockGuard clock;
    vesk_test::fs::create_directories(dir() / "later.txt");
    // The callback gets the number of the pause, counted from 1. Removing the folder during the
    // third one lets the next attempt succeed, so exactly three pauses (0, 1 and 2) are recorded.
    clock.clock().on_sleep = [&](int n) {
        if (n == 3) vesk_test::fs::remove(dir() / "later.txt");
    };
    FOPENS(14, "later.txt", "NEW", "NOD");
    EXPECT_TRUE(fio::is_open(14));
    EXPECT_EQ(clock.clock().sleeps.size(), 3u);
}

TEST_F(Files, FreeUnitBlocks) {
    EXPECT_EQ(GETUN2(10, 90, 2), 10);
    // This unit stays open to the end of the test, and the searches below depend on it being busy.
    FOPENS(11, "u11.txt", "NEW", "DEL");
    EXPECT_EQ(GETUN2(10, 90, 2), 12) << "10 is passed over with its busy neighbour";
    EXPECT_EQ(GETUN2(10, 90, 1), 10);
    // The search begins on the busy unit itself and moves on to the next free one.
    EXPECT_EQ(GETUN2(11, 90, 1), 12);
    EXPECT_EQ(GETUN2(89, 90, 2), 89) << "the block may reach the end unit";
    struct Case {
        int b, e, n;
        std::string msg;
    };
    // A block may reach the end unit but not begin there: from 11 to 12 only 11 is tried, which is
    // busy, and from 20 to 20 nothing is tried. An equal start and end still counts as a valid
    // range, unlike a start below 10, an end above 999 or a start beyond the end.
    for (const Case& c : std::vector<Case>{{20, 20, 1, "cannot find free unit number"},
                                           {11, 12, 1, "cannot find free unit number"},
                                           {9, 90, 1, "unit number range invalid"},
                                           {50, 40, 1, "unit number range invalid"},
                                           {10, 1000, 1, "unit number range invalid"},
                                           {10, 90, 0, "invalid value of NUM"}}) {
        const StopOutcome r = run_captured([&] { GETUN2(c.b, c.e, c.n); });
        EXPECT_EQ(r.out, " ERROR in GETUN2: " + c.msg + "\n Press <Enter>\n");
    }
}

TEST_F(Files, ExistenceTestFindsNamesInAnyCase) {
    put("Crop.Inp", "x");
    // Trailing blanks are dropped before the comparison, as names may come from blank-padded text.
    EXPECT_TRUE(FLEXIST("crop.inp  "));
    EXPECT_TRUE(FLEXIST("Crop.Inp"));
    EXPECT_FALSE(FLEXIST("other.inp"));
    // A blank name gives false and does not stop the run, in contrast to opening such a name.
    EXPECT_FALSE(FLEXIST("   "));
}

// ---------------------------------------------------------------- records

struct Rec {
    std::string text;
    // Length without trailing blanks, so a record of blanks alone has length 0.
    int len;
    // Set when characters other than trailing blanks were lost because the record exceeded the
    // maximum length.
    bool trunc;
};

// RECREAD_INIT opens the file on unit 20, then RECREAD delivers one record per call until it
// signals the end, which also closes the unit and so allows the next call of this helper. The call
// that signals the end brings no record, so nothing is stored for it.
std::vector<Rec> records_of(const std::string& file, int maxlen = 1023) {
    std::vector<Rec> out;
    RECREAD_INIT(20, file);
    for (;;) {
        std::string rec;
        int len = 0;
        bool endf = false, trunc = false;
        RECREAD(rec, maxlen, len, endf, trunc);
        if (endf) break;
        out.push_back({rec, len, trunc});
        // Keeps a reader that never signals the end from looping forever.
        if (out.size() > 100000) break;
    }
    return out;
}

TEST_F(Files, RecordsEndAtCarriageReturnsLineFeedsOrBoth) {
    const std::vector<std::string> lines{"first", "", "  third  ", "   ", "last"};
    for (const std::string end : {"\n", "\r\n", "\r"}) {
        // The same five lines are written with each line end in turn; blank lines must survive as
        // records of length 0.
        put("f.txt", joined(lines, end));
        const std::vector<Rec> recs = records_of("f.txt");
        ASSERT_EQ(recs.size(), 5u);
        EXPECT_EQ(recs[0].text, "first");
        EXPECT_EQ(recs[1].len, 0);
        EXPECT_EQ(recs[2].text, "  third") << "trailing blanks do not count, leading ones do";
        EXPECT_EQ(recs[2].len, 7);
        EXPECT_EQ(recs[3].len, 0);
        EXPECT_EQ(recs[4].text, "last");
        EXPECT_FALSE(fio::is_open(20)) << "the end of the file closes it";
    }
    // A byte-order mark before the first record belongs to none; after it,
    // it is text.
    put("f.txt", "\xEF\xBB\xBF" "first\n\xEF\xBB\xBF" "second\n");
    const std::vector<Rec> marked = records_of("f.txt");
    ASSERT_EQ(marked.size(), 2u);
    EXPECT_EQ(marked[0].text, "first");
    EXPECT_EQ(marked[1].text, "\xEF\xBB\xBF" "second");
    // The three kinds of line end may be mixed in one file: CR ends a, LF ends b, and CR LF ends c
    // as a single end. The last text counts as a record without any end.
    put("f.txt", "a\rb\nc\r\nlast line without an end");
    const std::vector<Rec> mixed = records_of("f.txt");
    ASSERT_EQ(mixed.size(), 4u);
    EXPECT_EQ(mixed[3].text, "last line without an end");
    // An empty file has no record at all, whereas a lone line end makes one empty record.
    put("f.txt", "");
    EXPECT_TRUE(records_of("f.txt").empty());
    put("f.txt", "\r\n");
    EXPECT_EQ(records_of("f.txt").size(), 1u);
}

TEST_F(Files, RecordsAcrossBlocksAndTooLongRecords) {
    // A pair CR LF split by the block boundary still ends one record.
    std::string text = std::string(1023, 'a') + "\r\nnext\r\n";
    // Two overlong lines with different outcomes: of the 2000 letters 977 are lost, which counts
    // as truncation, while the 500 characters beyond the limit in the last line are all blanks and
    // do not.
    text += std::string(2000, 'b') + "\n" + std::string(1023, 'c') + std::string(500, ' ') + "\n";
    put("f.txt", text);
    const std::vector<Rec> recs = records_of("f.txt");
    // A CR LF pair taken as two ends at the boundary would show up here as a fifth, empty record.
    ASSERT_EQ(recs.size(), 4u);
    EXPECT_EQ(recs[0].text, std::string(1023, 'a'));
    EXPECT_FALSE(recs[0].trunc);
    EXPECT_EQ(recs[1].text, "next");
    EXPECT_EQ(recs[2].len, 1023);
    EXPECT_TRUE(recs[2].trunc);
    EXPECT_EQ(recs[2].text, std::string(1023, 'b'));
    EXPECT_EQ(recs[3].len, 1023);
    EXPECT_FALSE(recs[3].trunc);
}

TEST_F(Files, ReaderMustBeOpened) {
    std::string rec;
    int len = 0;
    bool endf = false, trunc = false;
    put("f.txt", "one\n");
    // Reading to the end closes the reader, so the next RECREAD finds nothing initialised although
    // the file is still there.
    records_of("f.txt");
    const StopOutcome r = run_captured([&] { RECREAD(rec, 10, len, endf, trunc); });
    EXPECT_EQ(r.out, " ERROR in RECREAD: system not initialized\n Press <Enter>\n");
    // Opening goes through FOPENG, so a file that does not exist is reported in its name and not
    // in that of RECREAD_INIT.
    const StopOutcome m = run_captured([&] { RECREAD_INIT(20, "nothing.txt"); });
    EXPECT_NE(m.out.find(" ERROR in FOPENG: File does not exist\n"), std::string::npos);
}

}  // namespace
