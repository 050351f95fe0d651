// Statements of a keyword data file: what the index holds, what the
// temporary file holds, and how each error of a file is reported.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kaplex_fixture.hpp"

namespace {

using namespace kaplex_test;

// Feeds small data files to the parser and checks the index it keeps in memory, the temporary file
// it writes and the report of each kind of error. parse() writes the text to the scratch folder
// and runs the same initialisation as the crop readers; index() then copies the entries out of the
// engine state, while tmp_records() and words() read the temporary file back from disk. The engine
// state outlives a parse, so a test with several files calls fresh_library() between them. The
// last two tests drive the temporary file and the overflow arrays directly.
struct Entry {
    std::string name;
    char type;
    char shape;
    // Number of elements with repeats counted out: 3*0.5 gives 3. For a table column it is the
    // number of rows.
    int count;
};
bool operator==(const Entry& a, const Entry& b) {
    return a.name == b.name && a.type == b.type && a.shape == b.shape && a.count == b.count;
}
std::ostream& operator<<(std::ostream& o, const Entry& e) {
    return o << "{" << e.name << " " << e.type << e.shape << " " << e.count << "}";
}

// One record of a temporary file: the 16 value words and the link.
struct TmpRecord {
    // 16 words of 8 bytes and the 4-byte link make a record of 132 bytes.
    std::array<double, 16> w{};
    // Position where the stream goes on, or 0 where it ends in this record.
    std::int32_t link = 0;
    std::array<std::int32_t, 32> ints{};  // the same bytes as integers
};

class Parser : public KaplexTest {
protected:
    // Parses TEXT as data file "data.inp"; the console output goes to `out`.
    StopOutcome parse(const std::string& text) {
        put("data.inp", text);
        // Under a fatal stop the assignment does not take place and unit_ keeps its earlier value.
        const StopOutcome r = run_captured([&] { unit_ = init("data.inp"); });
        out = r.out;
        return r;
    }
    // Entry k of the parallel arrays describes one variable, in the order in which the names first
    // appear; only the first NNDAT entries are in use.
    std::vector<Entry> index() const {
        const kaplex::EngineState& e = kaplex::engine();
        std::vector<Entry> v;
        for (int k = 0; k < e.NNDAT; ++k) {
            const std::size_t i = static_cast<std::size_t>(k);
            v.push_back({e.NAMDAT[i], e.TYPDAT[i], e.SHPDAT[i], e.IARDAT[i]});
        }
        return v;
    }
    std::vector<TmpRecord> tmp_records() {
        // The library still has the file open, so what its units hold must be written out before
        // the bytes are read by name.
        fio::flush_all();
        // The name with number 1, which is why a second parse in the same test has to follow
        // fresh_library().
        const std::string bytes = get("RD$00001.TMP");
        std::vector<TmpRecord> recs;
        for (std::size_t off = 0; off + 132 <= bytes.size(); off += 132) {
            TmpRecord r;
            // Copied and not cast, because the bytes of a string need not be aligned for doubles.
            // The same 128 bytes are taken twice, as value records hold doubles and the header and
            // occurrence records hold integers.
            std::memcpy(r.w.data(), bytes.data() + off, 128);
            std::memcpy(&r.link, bytes.data() + off + 128, 4);
            std::memcpy(r.ints.data(), bytes.data() + off, 128);
            recs.push_back(r);
        }
        return recs;
    }
    // The words of the value stream that starts at a position.
    std::vector<double> words(int pos, int n) {
        // A position counts the value bytes from 0 and leaves the links out. Position 264 is
        // therefore in the third record (264 / 128 = 2) at word 1 (264 % 128 / 8).
        const std::vector<TmpRecord> recs = tmp_records();
        std::vector<double> w;
        while (static_cast<int>(w.size()) < n) {
            const TmpRecord& r = recs.at(static_cast<std::size_t>(pos / 128));
            w.push_back(r.w[static_cast<std::size_t>(pos % 128 / 8)]);
            pos += 8;
            // At a record boundary the link gives the next position. n must not exceed the length
            // of the stream, since a link of 0 would lead into the header record.
            if (pos % 128 == 0) pos = r.link;
        }
        return w;
    }
    std::string out;
    int unit_ = 0;
};

TEST_F(Parser, StatementsGiveNamesTypesShapesAndCounts) {
    struct Case {
        std::string text;
        std::vector<Entry> index;
    };
    // Shape s needs a single value without a repeat, so 1*5 is already an array of one, and so is
    // a table column with one row. A lone minus is a missing value: it has type - only when
    // nothing else gives the type, and in "- 1.5" it counts as an element of a real array. Table
    // values fill row after row whatever the line breaks: six values under three names are two
    // rows.
    const std::vector<Case> cases{
        {"X = 5", {{"X", 'I', 's', 1}}},
        {"x = 1*5", {{"X", 'I', 'a', 1}}},
        {"X = 5 6", {{"X", 'I', 'a', 2}}},
        {"X = 3*0.5", {{"X", 'F', 'a', 3}}},
        {"X = 4*-", {{"X", '-', 'a', 4}}},
        {"X = - 1.5", {{"X", 'F', 'a', 2}}},
        {"X = 3 * 4", {{"X", 'I', 'a', 3}}},
        {"A B\n1 2", {{"A", 'I', 'a', 1}, {"B", 'I', 'a', 1}}},
        {"A, B\n1 'x'\n2 'y'", {{"A", 'I', 'a', 2}, {"B", 'C', 'a', 2}}},
        {"A B C\n1 2\n3 4 5 6", {{"A", 'I', 'a', 2}, {"B", 'I', 'a', 2}, {"C", 'I', 'a', 2}}},
        {"X = 1, 2,\n3", {{"X", 'I', 'a', 3}}},
        {"X = 1 ; Y = 2.0;Z=.true.", {{"X", 'I', 's', 1}, {"Y", 'F', 's', 1}, {"Z", 'L', 's', 1}}},
        {"X = 1\nY = 2", {{"X", 'I', 's', 1}, {"Y", 'I', 's', 1}}},
        {"X =\n\n  'abc' // 'def'", {{"X", 'C', 's', 1}}},
        {"X = 3*'ab' // 'cd'", {{"X", 'C', 'a', 3}}},
        {"X = 1 ! a comment\n  ! another\n* and one more\n\nY\n= 2", {}},
        {"* only\n! comments\n   \n", {}},
        {"Long_Name$1 = 2003-04-15", {{"LONG_NAME$1", 'T', 's', 1}}},
    };
    for (const Case& c : cases) {
        // Without this the names of the previous case would still be in the index, and X would be
        // reported as used twice.
        fresh_library();
        const StopOutcome r = parse(c.text);
        // An empty index has two meanings in the list. The file of comments alone parses well and
        // holds nothing; the one with Y and = on separate records has to stop, and this text tells
        // them apart.
        if (c.index.empty() && c.text.find("Y\n=") != std::string::npos) {
            EXPECT_TRUE(r.stopped) << "a name alone on its record needs a next name";
            EXPECT_NE(out.find("    6 Without =, a next name is expected"), std::string::npos) << out;
            continue;
        }
        EXPECT_FALSE(r.stopped) << c.text << "\n" << out;
        EXPECT_EQ(index(), c.index) << c.text;
    }
}

TEST_F(Parser, TheParseReportShowsTheRecordAndMarksTheToken) {
    const StopOutcome r = parse("* c\n! c\nX = 1 2.5\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(lines_of(out), (std::vector<std::string>{
                                 "",
                                 " Error(s) or Warning(s) while reading from data.inp",
                                 "",
                                 " Line Error text" + std::string(31, ' ') + "Somewhere here",
                                 " ==== ==========" + std::string(31, ' ') + "==============",
                                 "    3 Inconsistent variable type               [X = 1 2.5]",
                                 std::string(54, ' ') + "^-^",  // columns 55 to 57
                                 "",
                                 "",
                                 " Number of errors in data file DATA.INP:   1",
                                 " Fatal execution error, press <Enter>",
                             }));
    EXPECT_FALSE(fio::exists("RD$00001.TMP")) << "a refused file leaves no temporary file";
}

TEST_F(Parser, EveryErrorOfAFileIsReportedWithItsLine) {
    struct Case {
        std::string text, line;  // the line of the report that must be there
    };
    const std::vector<Case> cases{
        {"A B = 1 2 3", "    0 Previous table is incomplete"},  // at the end of the file
        {"A B = 2*1 2*2", "    1 Repeat value not allowed in table"},
        {"X = 0*1", "    1 Repeat value should be positive"},
        {"A B 1 2", "    1 Next name, = or value on next line"},
        {"X\n= 5", "    2 Without =, a next name is expected"},
        {"X = 1, 2,\nY = 4", "    2 There must be another value"},
        {"X = 1 Y = 2", "    1 After a value this is illegal"},
        {"X\t= 1", "    1 Next variable name or = expected"},
        {"X = 'abc' // 5", "    1 After // next string expected"},
        {"X = 1\n, 2", "    2 New variable or next value expected"},
        {"X =", "    0 Unexpected End_Of_File"},
        {"X = 1\nX = 2", "     2  Variable X: name already used"},
        {"X = 1\nX = 2.5", "     2  Variable X: data type is not consistent"},
        {"X = (1)", "    1 Value expected"},
        {"= 1", "    1 Variable name expected"},
        {"A B = 1 2 3.5 4", "    1 Column type inconsistent"},
        {"X, = 1", "    1 Next variable name expected"},
        {"A B\n= 1", "    2 Next name or first value expected"},
        {"X = 1'a'", "    1 Illegal after INTEGER value"},
        {"X = 2* ,", "    1 After * a value is expected"},
        {"X = 'a'5", "    1 Illegal after CHARACTER string"},
        {"X = 1.5'a'", "    1 No proper value separation"},
        {"X = 1 2.5 'a'", "    1 Inconsistent variable type"},
        {std::string(32, 'N') + " = 1", "    1 Variable name too long"},
        {"X = 1\n" + std::string(1024, '7'), "    2 Input record truncated"},
    };
    for (const Case& c : cases) {
        fresh_library();
        const StopOutcome r = parse(c.text);
        EXPECT_EQ(r.status, 1) << c.text;
        bool found = false;
        // Compares the start of a line only, as the excerpt and the padding after the message
        // differ from case to case.
        for (const std::string& l : lines_of(out)) found = found || l.rfind(c.line, 0) == 0;
        EXPECT_TRUE(found) << c.text << "\n" << out;
    }
}

TEST_F(Parser, ErrorCountsOfOneParse) {
    // Each damaged statement once, and the parse goes on to the end.
    parse("X = 1 2.5 'a'\nA B = 1 2 3.5 4\nP = 1 Q = 2\nZ = 'abc' // 5 // 'd'\nOK = 1\nOK = 2\n");
    EXPECT_NE(out.find(" Number of errors in data file DATA.INP:   6\n"), std::string::npos) << out;
}

TEST_F(Parser, RecordLimits) {
    // The quotes and "X = " add 6 characters to the 1017, which is the full 1023. The 300 blanks
    // after them are no loss and raise no error, whereas the 1024 digits of the previous test are
    // refused.
    EXPECT_FALSE(parse("X = '" + std::string(1017, '7') + "'" + std::string(300, ' ') + "\n").stopped)
        << "1023 characters and blanks";
    fresh_library();
    EXPECT_FALSE(parse("! " + std::string(3000, 'c') + "\nX = 1\n").stopped) << "a long comment passes";
    fresh_library();
    std::string cols = "C1";
    // 41 names, one more than a table may have.
    for (int i = 2; i <= 41; ++i) cols += " C" + std::to_string(i);
    const StopOutcome r = parse(cols + "\n1\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(out.find("    1 Too many columns in table"), std::string::npos);
    EXPECT_NE(out.find("\n\n Table has more than 40 columns. Increase the value\n"
                       " of NCOLMX in the subroutines RDSCTB and RDTMP1 (both!!).\n"
                       " ERROR in RDSCTB: too many columns\n"),
              std::string::npos)
        << out;
}

TEST_F(Parser, MoreThanFourHundredNamesStop) {
    std::string text;
    for (int i = 1; i <= 401; ++i) text += "V" + std::to_string(i) + " = 1\n";
    const StopOutcome r = parse(text);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(out.find("   401  Variable V401: exceeded maximum number of names\n\n\n"
                       " Too many names occur in the data file data.inp\n"
                       " Increase the value of ILNDAT in RDMACHIN.INC.\n"
                       " Fatal execution error, press <Enter>\n"),
              std::string::npos)
        << out.substr(out.size() > 600 ? out.size() - 600 : 0);
}

TEST_F(Parser, ARepeatedNameBeyondTheArraysIsNotStored) {
    // 400 names, then 500 repeats of one: the file is refused, and nothing
    // is written past the occurrence arrays on the way.
    std::string text;
    for (int i = 1; i <= 400; ++i) text += "V" + std::to_string(i) + " = 1\n";
    for (int i = 1; i <= 500; ++i) text += "V1 = 2\n";
    const StopOutcome r = parse(text);
    EXPECT_EQ(r.status, 1);
    // Each repeat is an error of its own, so the count shows that the parse went through to the
    // last record.
    EXPECT_NE(out.find(" Number of errors in data file DATA.INP: 500\n"), std::string::npos);
}

TEST_F(Parser, ValueStreamsInTheTemporaryFile) {
    parse("X = 'ab'\n");
    std::vector<TmpRecord> recs = tmp_records();
    ASSERT_GE(recs.size(), 4u);
    // The first integer is the number of the last value record, here 2, counted from 1. The name
    // and occurrence records come after it, at index 2 and 3.
    EXPECT_EQ((std::vector<std::int32_t>(recs[0].ints.begin(), recs[0].ints.begin() + 5)),
              (std::vector<std::int32_t>{2, 128, 4, 1, 1}));
    // A value is preceded by its repeat count. Text takes one word for each character code and
    // ends with a 0.
    EXPECT_EQ((std::vector<double>(recs[1].w.begin(), recs[1].w.begin() + 4)),
              (std::vector<double>{1.0, 97.0, 98.0, 0.0}));
    EXPECT_EQ(kaplex::engine().IPTDAT[0], 128) << "the first stream starts in record 2";
    // The name record and the occurrence record follow the value records.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(recs[2].w.data()), 4), "CsX ");
    EXPECT_EQ(recs[3].ints[0], 1);
    EXPECT_EQ(recs[3].ints[1], 128);

    struct Case {
        std::string text;
        std::vector<double> stream;
    };
    // A missing value is its repeat count made negative, with no value word after it. A false
    // logical is -1, joined strings become one text, and dates are stored as day numbers, with
    // 12:00 as 0.5.
    const std::vector<Case> cases{
        {"X = 3*1.5", {3.0, 1.5}},
        {"X = 4*-", {-4.0}},
        {"X = .FALSE.", {1.0, -1.0}},
        {"X = 'ab' // 'cd'", {1.0, 97.0, 98.0, 99.0, 100.0, 0.0}},
        {"X = 2003-04-15 2*12:00", {1.0, 37725.0, 2.0, 0.5}},
    };
    for (const Case& c : cases) {
        fresh_library();
        ASSERT_FALSE(parse(c.text).stopped) << out;
        // The expected list also sets how many words are read.
        EXPECT_EQ(words(kaplex::engine().IPTDAT[0], static_cast<int>(c.stream.size())), c.stream) << c.text;
    }
}

TEST_F(Parser, StreamsChainThroughRecordsAndTablesGiveEachColumnItsOwn) {
    // Ten values take 20 words: the stream goes on in record 3.
    parse("X = 1 2 3 4 5 6 7 8 9 10\n");
    std::vector<TmpRecord> recs = tmp_records();
    // Sixteen words, the first eight values with their counts, fill record 2. The count and value
    // of the ninth are the first words of record 3, which starts at 2 * 128.
    EXPECT_EQ(recs[1].link, 256);
    EXPECT_EQ(recs[2].w[0], 1.0);
    EXPECT_EQ(recs[2].w[1], 9.0);
    EXPECT_EQ(recs[2].link, 0);
    EXPECT_EQ(recs[0].ints[0], 3) << "NREC";

    // Eight values fill record 2 exactly: no link, and the next statement
    // starts in a new record.
    fresh_library();
    parse("X = 1 2 3 4 5 6 7 8\nY = 9\n");
    recs = tmp_records();
    // The link is written only when another word needs room, so a stream that ends on the boundary
    // keeps 0.
    EXPECT_EQ(recs[1].link, 0);
    EXPECT_EQ(kaplex::engine().IPTDAT[1], 256);

    // A table: each column its own stream; B starts a new record, and the
    // next statement goes on in B's record.
    fresh_library();
    parse("A B\n1 2\n3 4\nC = 5\n");
    const kaplex::EngineState& e = kaplex::engine();
    EXPECT_EQ(e.IPTDAT[0], 128);
    EXPECT_EQ(e.IPTDAT[1], 256);
    // B holds two values with their counts, 4 words or 32 bytes, and C follows right behind them.
    EXPECT_EQ(e.IPTDAT[2], 256 + 32);
    EXPECT_EQ(words(e.IPTDAT[0], 4), (std::vector<double>{1.0, 1.0, 1.0, 3.0}));
    EXPECT_EQ(words(e.IPTDAT[1], 4), (std::vector<double>{1.0, 2.0, 1.0, 4.0}));
    EXPECT_EQ(words(e.IPTDAT[2], 2), (std::vector<double>{1.0, 5.0}));
}

TEST_F(Parser, NameAndOccurrenceRecords) {
    struct Case {
        int names;
        std::size_t records;  // header, value records, name records, occurrence records
    };
    // A name record takes three names and an occurrence record sixteen entries. With 17 names the
    // values need 34 words, so 3 records, the names 6 and the occurrences 2; a fourth name is
    // enough to open a second name record.
    for (const Case& c : std::vector<Case>{{3, 1 + 1 + 1 + 1}, {4, 1 + 1 + 2 + 1}, {17, 1 + 3 + 6 + 2}}) {
        fresh_library();
        std::string text;
        for (int i = 1; i <= c.names; ++i) text += "N" + std::to_string(i) + " = " + std::to_string(i) + "\n";
        parse(text);
        EXPECT_EQ(tmp_records().size(), c.records) << c.names;
    }
}

TEST_F(Parser, StreamPositionsBeyondTwoGibibytesStop) {
    // The last record whose positions a 4-byte integer still holds is
    // 2^24: the column that would need the one after it stops the parse.
    int unit = 30;
    RDTMP1(1, unit, "big.tmp");
    // Setting the counter by hand spares the test from writing some sixteen million records.
    kaplex::tmp1state().last_rec = (1 << 24) - 1;
    int pos = 0;
    RDTMP1(2, pos, "");
    RDTMP1(4, pos, "");
    RDTMP1(4, pos, "");
    // Record 2^24 starts at (2^24 - 1) * 128 = 2147483520. The next one would start at 2^31, one
    // more than a 4-byte integer can hold.
    EXPECT_EQ(pos, 2147483647 - 127);
    const StopOutcome r = run_captured([&] { RDTMP1(4, pos, ""); });
    EXPECT_EQ(r.out, " ERROR in RDTMP1: too many values for temporary file big.tmp (2 GiB)\n Press <Enter>\n");
}

// ---------------------------------------------------------------- overflow arrays

TEST_F(Parser, OverflowArraysKeepTheirTailOnAScratchFile) {
    int v = 11;
    // Of this array 5 elements are declared in memory, and only indices above that go to the file
    // on unit 60. Index 8 is written before 6 so that the file gets a gap at 7.
    SWPI4(1, "RD\\IARREP", 60, 5, 8, v);
    v = 12;
    SWPI4(1, "RD\\IARREP", 60, 5, 6, v);
    // Overwritten so that the 11 below has to come from the file.
    v = -1;
    SWPI4(2, "RD\\IARREP", 60, 5, 8, v);
    EXPECT_EQ(v, 11);
    SWPI4(2, "RD\\IARREP", 60, 5, 6, v);
    EXPECT_EQ(v, 12);
    StopOutcome r = run_captured([&] { SWPI4(2, "RD\\IARREP", 60, 5, 7, v); });
    EXPECT_EQ(v, 0);
    EXPECT_EQ(r.out, "") << "a gap filled with 0 is no uninitialised element";
    // Index 9 lies beyond the highest element stored. It also reads as 0, but with a warning,
    // unlike the gap at 7.
    r = run_captured([&] { SWPI4(2, "RD\\IARREP", 60, 5, 9, v); });
    EXPECT_EQ(v, 0);
    EXPECT_EQ(r.out, " WARNING from SWPI4: returning uninitialized element\n");
    struct Case {
        int task;
        std::string name;
        int unit, ildec, ip;
        std::string msg;
    };
    // These cases rely on the array above still being registered: it is what keeps unit 60 busy
    // for OTHER, and the wrong index and task are tried on it.
    const std::vector<Case> cases{
        {1, " ", 61, 5, 6, "empty array name"},
        {1, "OTHER", 61, 0, 6, "illegal declared length"},
        {1, "OTHER", 100, 5, 6, "illegal unit number"},
        {1, "OTHER", 60, 5, 6, "unit is already in use"},
        {1, "RD\\IARREP", 60, 5, 5, "pointer less than declared value"},
        {2, "NONE", 61, 5, 6, "unknown array name"},
        {2, "RD\\IARREP", 60, 5, 4, "array index below declared length"},
        {4, "RD\\IARREP", 60, 5, 6, "illegal itask"},
    };
    for (const Case& c : cases) {
        r = run_captured([&] { SWPI4(c.task, c.name, c.unit, c.ildec, c.ip, v); });
        EXPECT_EQ(r.out, " ERROR in SWPI4: " + c.msg + "\n Press <Enter>\n");
    }
    // Task 3 drops the array and closes its unit. It comes last because the cases above need both.
    SWPI4(3, "RD\\IARREP", 60, 5, 0, v);
    EXPECT_FALSE(fio::is_open(60));
    SWPI4(3, "RD\\IARREP", 60, 5, 0, v);  // forgetting twice is harmless
}

}  // namespace
