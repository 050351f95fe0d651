#include "fio_units.hpp"

#include "fio_format.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fio_open_options.hpp"
#include "vesk_stop.hpp"
#include "vesk_test_support.hpp"

namespace fs = std::filesystem;

namespace {

using fio_test::spec;

class FioUnits : public ::testing::Test, protected vesk_test::ScratchDir {
protected:
    FioUnits() : ScratchDir("fio_units_test") {}
    void TearDown() override { fio::close_all(); }
    static std::vector<std::string> read_all(int unit) {
        std::vector<std::string> out;
        std::string line;
        while (fio::unit(unit).read_record(line) == fio::IOS_OK) out.push_back(line);
        return out;
    }
    // The same records seen in the unit's buffer (or in the spill string
    // where a line crosses its end), each copied out before the next read.
    static std::vector<std::string> read_all_views(int unit) {
        std::vector<std::string> out;
        std::string spill;
        std::string_view line;
        while (fio::unit(unit).read_record_view(line, spill) == fio::IOS_OK) out.emplace_back(line);
        return out;
    }
    static std::string hex(const std::string& bytes) {
        static const char* d = "0123456789abcdef";
        std::string h;
        for (unsigned char c : bytes) {
            h += d[c >> 4];
            h += d[c & 15];
        }
        return h;
    }
    // Status of the stop f ends with (-1: none); msg receives its message.
    static int stop_status(const std::function<void()>& f, std::string* msg = nullptr) {
        const vesk_test::StopOutcome r = vesk_test::catch_stop(f);
        if (msg && r.stopped) *msg = r.message;
        return r.status;
    }
};

// --- Formatted sequential --------------------------------------------------

TEST_F(FioUnits, FormattedRecordsFromLfAndCrlfInput) {
    struct Case {
        const char* bytes;
        std::vector<std::string> records;
    };
    const std::vector<Case> cases = {
        {"a\r\nbb\r\n", {"a", "bb"}},
        {"a\nbb", {"a", "bb"}},          // last line without LF is a record
        {"", {}},
        {"\n", {""}},
        {"a\r\n\r\nc\r\n", {"a", "", "c"}},
        {"x\r\r\n", {"x\r"}},            // only one CR belongs to the line end
        {"mid\rcr\n", {"mid\rcr"}},
        // A UTF-8 byte-order mark before the first record belongs to no
        // record; anywhere else it is text.
        {"\xEF\xBB\xBF" "a\r\nbb\n", {"a", "bb"}},
        {"\xEF\xBB\xBF", {""}},
        {"\xEF\xBB\xBF\n\xEF\xBB\xBF" "b\n", {"", "\xEF\xBB\xBF" "b"}},
        {"\xEF\xBB" "c\n", {"\xEF\xBB" "c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(hex(c.bytes));
        put("in.txt", c.bytes);
        ASSERT_EQ(fio::open(30, path("in.txt"), spec(fio::Status::Old)), 0);
        EXPECT_EQ(read_all(30), c.records);
        std::string line = "unchanged";
        EXPECT_EQ(fio::unit(30).read_record(line), fio::IOS_EOF);  // stays at the end
        EXPECT_EQ(fio::unit(30).record_number(), static_cast<long long>(c.records.size()));
        ASSERT_EQ(fio::close(30), 0);

        ASSERT_EQ(fio::open(30, path("in.txt"), spec(fio::Status::Old)), 0);
        EXPECT_EQ(read_all_views(30), c.records);
        std::string spill;
        std::string_view view = "unchanged";
        EXPECT_EQ(fio::unit(30).read_record_view(view, spill), fio::IOS_EOF);
        EXPECT_EQ(view, "unchanged");
        EXPECT_EQ(fio::unit(30).record_number(), static_cast<long long>(c.records.size()));
        ASSERT_EQ(fio::close(30), 0);
    }
}

// A record edited field by field counts the records it makes as the file
// holds them: one, and one more for every line end its text pieces bring,
// whatever the record before it held.
TEST_F(FioUnits, FieldRecordsCountTheLinesTheirTextBrings) {
    ASSERT_EQ(fio::open(32, path("fields.txt"), spec(fio::Status::Replace)), 0);
    fio::Unit& u = fio::unit(32);
    struct Case {
        std::function<void(fio::FieldRecord&)> edit;
        long long records;  // records the file holds afterwards
    };
    const Case cases[] = {
        {[](fio::FieldRecord& r) { r.i(5, 3).text("a\nb").g(1.5, 15, 7); }, 2},
        {[](fio::FieldRecord& r) { r.text("\n\n").x(2); }, 5},
        {[](fio::FieldRecord& r) { r.f(-2.25, 8, 3).i(-7, 4); }, 6},
        {[](fio::FieldRecord& r) { r.text("x\n").text("\ny"); }, 9},
    };
    fio::FieldRecord rec;
    for (const Case& c : cases) {
        rec.clear();
        c.edit(rec);
        fio::write_line(u, rec);
        EXPECT_EQ(u.record_number(), c.records);
    }
    // Stepping back over the last record lands where its text began.
    ASSERT_EQ(u.backspace(), 0);
    std::string line;
    ASSERT_EQ(u.read_record(line), 0);
    EXPECT_EQ(line, "y");
    ASSERT_EQ(fio::close(32), 0);
    EXPECT_EQ(get("fields.txt"), "  5a\nb   1.500000    \n"
                                 "\n\n  \n"
                                 "  -2.250  -7\n"
                                 "x\n\ny\n");
}

// Records started on a unit are edited straight in its buffer: the file,
// the record count and the truncation after a reposition come out as when
// each record is built apart and written with write_line, also where a
// record outgrows the room the buffer has left, or the buffer fills up.
TEST_F(FioUnits, RecordsEditedInTheUnitsBufferWriteAsWriteLine) {
    ASSERT_EQ(fio::open(33, path("direct.txt"), spec(fio::Status::Replace)), 0);
    ASSERT_EQ(fio::open(34, path("apart.txt"), spec(fio::Status::Replace)), 0);
    fio::Unit& direct = fio::unit(33);
    fio::Unit& apart = fio::unit(34);
    fio::FieldRecord piece;
    piece.f(1.0, 8, 2).text("\n").i(7, 3);
    fio::FieldRecord rec, ref;
    // One record for both units: edited in place on one, apart on the other.
    auto both = [&](const std::function<void(fio::FieldRecord&)>& edit) {
        edit(rec.start(direct));
        rec.put();
        ref.clear();
        edit(ref);
        fio::write_line(apart, ref);
        ASSERT_EQ(direct.record_number(), apart.record_number());
    };
    auto fields = [](int k) {
        return [k](fio::FieldRecord& r) { r.i(k, 10).g(k * 0.1, 15, 7).x(3).f(-k / 3.0, 12, 4); };
    };
    for (int k = 0; k < 4; ++k) both(fields(k));  // the first finds the unit not yet writing
    both([&](fio::FieldRecord& r) { r.text(piece).i(2, 4).text(piece); });
    EXPECT_EQ(direct.record_number(), 7);  // the pieces' line ends counted
    // After put the record is edited apart again, bound to no unit.
    fields(5)(rec);
    fio::write_line(direct, rec);
    rec.clear();
    ref.clear();
    fields(5)(ref);
    fio::write_line(apart, ref);
    // Back over two records: the next write cuts the file after it.
    ASSERT_EQ(direct.backspace(), 0);
    ASSERT_EQ(direct.backspace(), 0);
    ASSERT_EQ(apart.backspace(), 0);
    ASSERT_EQ(apart.backspace(), 0);
    both(fields(99));
    // Past the buffer's size, with a record of more fields than it holds
    // at all on the way.
    for (int k = 0; k < 6000; ++k) both(fields(k));
    both([](fio::FieldRecord& r) {
        for (int k = 0; k < 20000; ++k) r.i(k, 15);
    });
    for (int k = 0; k < 6000; ++k) both(fields(k));
    fio::write_line(direct, "after");
    fio::write_line(apart, "after");
    ASSERT_EQ(fio::close(33), 0);
    ASSERT_EQ(fio::close(34), 0);
    const std::string written = get("direct.txt");
    EXPECT_GT(written.size(), 600000u);
    EXPECT_TRUE(written == get("apart.txt"));
    // I10, G15.7, 3X, F12.4
    EXPECT_EQ(written.substr(0, 82), "         0   0.000000             0.0000\n"
                                     "         1  0.1000000            -0.3333\n");
}

// A record edited once and put to two units writes both files as
// write_line of the same record to each: short records copied in steps,
// longer ones, pieces with line ends, a second unit that takes no record in
// its buffer (after a reposition, or full), a record that did not start in
// its unit's buffer, and both units the same.
TEST_F(FioUnits, RecordPutToTwoUnitsWritesAsWriteLineToEach) {
    const int first = 35, second = 36, first_ref = 37, second_ref = 38;
    for (int n : {first, second, first_ref, second_ref})
        ASSERT_EQ(fio::open(n, path("two" + std::to_string(n) + ".txt"), spec(fio::Status::Replace)), 0);
    fio::Unit& a = fio::unit(first);
    fio::Unit& b = fio::unit(second);
    fio::FieldRecord piece;
    piece.i(7, 3).text("\n").f(1.0, 8, 2);
    struct Case {
        const char* what;
        std::function<void(fio::FieldRecord&)> edit;
    };
    const Case cases[] = {
        {"empty", [](fio::FieldRecord&) {}},
        {"one step", [](fio::FieldRecord& r) { r.i(12345, 10).x(2).i(-3, 5); }},
        {"steps exactly", [](fio::FieldRecord& r) { r.i(1, 16).i(2, 16); }},
        {"a byte past a step", [](fio::FieldRecord& r) { r.i(1, 16).i(2, 16).i(3, 1); }},
        {"last short step", [](fio::FieldRecord& r) { r.i(9, 63).x(1); }},
        {"past the short ones", [](fio::FieldRecord& r) { r.i(9, 64).i(8, 1); }},
        {"line ends", [&](fio::FieldRecord& r) { r.text(piece).i(2, 4).text(piece); }},
        {"long", [](fio::FieldRecord& r) {
             for (int k = 0; k < 300; ++k) r.g(k * 0.25, 15, 7);
         }},
    };
    fio::FieldRecord rec, ref;
    auto both = [&](const Case& c) {
        SCOPED_TRACE(c.what);
        c.edit(rec.start(a));
        rec.put(b);
        EXPECT_EQ(rec.size(), 0u);
        ref.clear();
        c.edit(ref);
        fio::write_line(fio::unit(first_ref), ref);
        fio::write_line(fio::unit(second_ref), ref);
        EXPECT_EQ(a.record_number(), fio::unit(first_ref).record_number());
        EXPECT_EQ(b.record_number(), fio::unit(second_ref).record_number());
    };
    for (const Case& c : cases) both(c);
    // The second unit stepped back: its next record cuts the file there.
    ASSERT_EQ(b.backspace(), 0);
    ASSERT_EQ(fio::unit(second_ref).backspace(), 0);
    both(cases[1]);
    // Past both buffers' size, so that either side in turn finds no room.
    for (int k = 0; k < 4000; ++k) both(cases[static_cast<std::size_t>(k) % std::size(cases)]);
    ASSERT_EQ(fio::close(first), 0);
    ASSERT_EQ(fio::close(first_ref), 0);
    EXPECT_TRUE(get("two35.txt") == get("two37.txt"));
    // Put to the unit it started on, twice over.
    rec.start(b).i(4, 6).text(piece).put(b);
    fio::write_line(fio::unit(second_ref), "     4  7\n    1.00");
    fio::write_line(fio::unit(second_ref), "     4  7\n    1.00");
    ASSERT_EQ(fio::close(second), 0);
    ASSERT_EQ(fio::close(second_ref), 0);
    const std::string written = get("two36.txt");
    EXPECT_GT(written.size(), 400000u);
    EXPECT_TRUE(written == get("two38.txt"));
    EXPECT_EQ(written.substr(0, 19), "\n     12345     -3\n");
}

// A record copied keeps its own text: the fixed pieces of many records are
// copies of records edited once.
TEST_F(FioUnits, CopiedFieldRecordsKeepTheirOwnText) {
    fio::FieldRecord a;
    a.i(12, 4).text("x\ny");
    const fio::FieldRecord b = a;
    fio::FieldRecord c;
    c = b;
    a.clear();
    a.i(3, 2).text(a).text(b);  // a piece may be the record itself
    EXPECT_EQ(a.view(), " 3 3  12x\ny");
    EXPECT_EQ(a.line_ends(), 1);
    c.text(c);
    EXPECT_EQ(c.view(), "  12x\ny  12x\ny");
    EXPECT_EQ(c.line_ends(), 2);
    EXPECT_EQ(b.view(), "  12x\ny");
    EXPECT_EQ(b.line_ends(), 1);
}

TEST_F(FioUnits, WrittenRecordsEndInLfAndReadBack) {
    ASSERT_EQ(fio::open(31, path("out.txt"), spec(fio::Status::Replace)), 0);
    fio::write_line(31, " HEAD 1");
    ASSERT_EQ(fio::unit(31).write_text("pie"), 0);
    ASSERT_EQ(fio::unit(31).write_text("ces"), 0);
    ASSERT_EQ(fio::unit(31).write_record(""), 0);
    ASSERT_EQ(fio::unit(31).write_record(""), 0);
    EXPECT_EQ(fio::unit(31).record_number(), 3);
    std::int64_t size = 0;
    ASSERT_EQ(fio::unit(31).size(size), 0);  // counts output still in the buffer
    EXPECT_EQ(size, 16);
    ASSERT_EQ(fio::close(31), 0);
    EXPECT_EQ(get("out.txt"), " HEAD 1\npieces\n\n");
}

// Lines written through a unit taken once: the bytes, the record count (a
// text with line ends in it holds that many records more), the cut after a
// rewind and the line end that a last line without one gets first are those
// of writes by unit number, over enough lines to fill the buffer many times.
TEST_F(FioUnits, LinesOnAUnitTakenOnceCountCutAndFillTheBuffer) {
    put("last.txt", "a\nb");
    ASSERT_EQ(fio::open(33, path("last.txt"), spec(fio::Status::Old)), 0);
    std::string line;
    ASSERT_EQ(fio::unit(33).read_record(line), 0);
    ASSERT_EQ(fio::unit(33).read_record(line), 0);
    fio::write_line(fio::unit(33), "c");
    fio::write_line(fio::unit(33), "d");
    ASSERT_EQ(fio::close(33), 0);
    EXPECT_EQ(get("last.txt"), "a\nb\nc\nd\n");

    ASSERT_EQ(fio::open(34, path("many.txt"), spec(fio::Status::Replace)), 0);
    fio::Unit& u = fio::unit(34);
    std::string want;
    for (int i = 0; i < 60000; ++i) {
        const std::string l(static_cast<std::size_t>(i % 211), static_cast<char>('a' + i % 26));
        fio::write_line(u, l);
        want += l + "\n";
    }
    fio::write_line(u, "two\nlines");
    want += "two\nlines\n";
    EXPECT_EQ(u.record_number(), 60002);
    ASSERT_EQ(fio::close(34), 0);
    EXPECT_EQ(get("many.txt"), want);

    ASSERT_EQ(fio::open(35, path("cut.txt"), spec(fio::Status::Replace)), 0);
    fio::Unit& c = fio::unit(35);
    for (const char* l : {"1", "2", "3"}) fio::write_line(c, l);
    ASSERT_EQ(c.rewind(), 0);
    ASSERT_EQ(c.read_record(line), 0);
    fio::write_line(c, "X");
    fio::write_line(c, "Y");
    EXPECT_EQ(c.record_number(), 3);
    ASSERT_EQ(fio::close(35), 0);
    EXPECT_EQ(get("cut.txt"), "1\nX\nY\n");
}

// A replaced file starts empty whatever it held, and a name that is a link
// or shares its file with another name replaces the file behind it, which
// every name then shows.
TEST_F(FioUnits, ReplacedFileStartsEmptyBehindEveryName) {
    const std::string old_text = "an older and much longer content\nof two lines\n";
    auto replace_with = [&](const std::string& name, const char* text) {
        ASSERT_EQ(fio::open(36, path(name), spec(fio::Status::Replace)), 0) << name;
        fio::write_line(fio::unit(36), text);
        ASSERT_EQ(fio::close(36), 0);
    };

    put("plain.txt", old_text);
    replace_with("plain.txt", "new");
    EXPECT_EQ(get("plain.txt"), "new\n");

    put("target.txt", old_text);
    fs::create_symlink(path("target.txt"), path("link.txt"));
    replace_with("link.txt", "through the link");
    EXPECT_TRUE(fs::is_symlink(path("link.txt")));
    EXPECT_EQ(get("target.txt"), "through the link\n");

    put("first.txt", old_text);
    fs::create_hard_link(path("first.txt"), path("second.txt"));
    replace_with("first.txt", "both names");
    EXPECT_EQ(get("first.txt"), "both names\n");
    EXPECT_EQ(get("second.txt"), "both names\n");
    EXPECT_EQ(fs::hard_link_count(path("second.txt")), 2u);

    // An empty file and a missing one are made as well.
    put("empty.txt", "");
    replace_with("empty.txt", "filled");
    EXPECT_EQ(get("empty.txt"), "filled\n");
    replace_with("fresh.txt", "made");
    EXPECT_EQ(get("fresh.txt"), "made\n");
}

// Unit numbers of every size are found while open and gone once closed,
// on either side of the numbers the table keeps by index.
TEST_F(FioUnits, UnitsOfAnyNumberAreFoundUntilClosed) {
    const std::vector<int> numbers = {7, 1001, 65535, 65536, 200000, 2000000000};
    for (int n : numbers) {
        ASSERT_EQ(fio::open(n, path("u" + std::to_string(n) + ".txt"), spec(fio::Status::Replace)), 0) << n;
        fio::write_line(n, std::to_string(n));
    }
    for (int n : numbers) {
        ASSERT_NE(fio::find_unit(n), nullptr) << n;
        EXPECT_EQ(fio::find_unit(n)->number(), n);
        EXPECT_EQ(fio::unit_name(n), fio::find_unit(n)->name());
    }
    ASSERT_EQ(fio::close(65535), 0);
    ASSERT_EQ(fio::close(200000), 0);
    EXPECT_EQ(fio::find_unit(65535), nullptr);
    EXPECT_EQ(fio::find_unit(200000), nullptr);
    EXPECT_EQ(stop_status([] { fio::write_line(65535, "x"); }), 2);
    ASSERT_NE(fio::find_unit(65536), nullptr);
    fio::close_all();
    for (int n : numbers) EXPECT_FALSE(fio::is_open(n)) << n;
    EXPECT_TRUE(fio::is_open(6));  // the console comes back
    EXPECT_EQ(get("u7.txt"), "7\n");
    EXPECT_EQ(get("u2000000000.txt"), "2000000000\n");
}

TEST_F(FioUnits, LinesAcrossBufferBoundariesAndLongerThanTheBuffer) {
    // Line lengths chosen so that line ends fall on and around every buffer
    // refill, plus one line several buffers long.
    std::vector<std::string> lines;
    std::string bytes;
    for (int i = 0; i < 40000; ++i) {
        std::string l(static_cast<std::size_t>(i % 97), static_cast<char>('a' + i % 26));
        if (i == 20000) l.assign(700000, 'L');
        lines.push_back(l);
        bytes += l + (i % 3 == 0 ? "\r\n" : "\n");
    }
    put("big.txt", bytes);
    ASSERT_EQ(fio::open(32, path("big.txt"), spec(fio::Status::Old)), 0);
    const auto got = read_all(32);
    ASSERT_EQ(got.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(got[i], lines[i]) << "record " << i + 1;
    ASSERT_EQ(fio::close(32), 0);

    ASSERT_EQ(fio::open(32, path("big.txt"), spec(fio::Status::Old)), 0);
    const auto seen = read_all_views(32);
    ASSERT_EQ(seen.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(seen[i], lines[i]) << "record " << i + 1;
}

TEST_F(FioUnits, TellSeekBackspaceRewindReposition) {
    put("in.txt", "first\r\nsecond\nthird\n");
    ASSERT_EQ(fio::open(33, path("in.txt"), spec(fio::Status::Old)), 0);
    fio::Unit& u = fio::unit(33);
    std::string line;
    ASSERT_EQ(u.read_record(line), 0);
    const std::int64_t after_first = u.tell();
    EXPECT_EQ(after_first, 7);
    ASSERT_EQ(u.read_record(line), 0);
    ASSERT_EQ(u.read_record(line), 0);
    EXPECT_EQ(line, "third");

    ASSERT_EQ(u.seek(after_first), 0);
    EXPECT_EQ(u.record_number(), 1);  // recounted after a seek
    ASSERT_EQ(u.read_record(line), 0);
    EXPECT_EQ(line, "second");

    ASSERT_EQ(u.backspace(), 0);
    EXPECT_EQ(u.record_number(), 1);
    ASSERT_EQ(u.read_record(line), 0);
    EXPECT_EQ(line, "second");
    ASSERT_EQ(u.backspace(), 0);
    ASSERT_EQ(u.backspace(), 0);
    ASSERT_EQ(u.backspace(), 0);  // at the start: nothing happens
    EXPECT_EQ(u.tell(), 0);
    ASSERT_EQ(u.read_record(line), 0);
    EXPECT_EQ(line, "first");

    ASSERT_EQ(u.rewind(), 0);
    EXPECT_EQ(u.record_number(), 0);
    ASSERT_EQ(u.read_record(line), 0);
    EXPECT_EQ(line, "first");
}

// The first record is read without the byte-order mark however the unit
// comes back to it: rewind, backspace, a seek to the start.
TEST_F(FioUnits, TheByteOrderMarkStaysOffTheFirstRecordAfterARepositioning) {
    put("bom.txt", "\xEF\xBB\xBF" "first\nsecond\n");
    ASSERT_EQ(fio::open(31, path("bom.txt"), spec(fio::Status::Old)), 0);
    fio::Unit& u = fio::unit(31);
    std::string line;
    ASSERT_EQ(u.read_record(line), 0);
    EXPECT_EQ(line, "first");
    ASSERT_EQ(u.backspace(), 0);
    ASSERT_EQ(u.read_record(line), 0);
    EXPECT_EQ(line, "first");
    ASSERT_EQ(u.read_record(line), 0);
    EXPECT_EQ(line, "second");
    ASSERT_EQ(u.rewind(), 0);
    ASSERT_EQ(u.read_record(line), 0);
    EXPECT_EQ(line, "first");
    ASSERT_EQ(u.seek(0), 0);
    ASSERT_EQ(u.read_record(line), 0);
    EXPECT_EQ(line, "first");
    // List-directed input over the unit reads the first number as a number.
    put("n.txt", "\xEF\xBB\xBF" "12 3.5\n");
    ASSERT_EQ(fio::open(32, path("n.txt"), spec(fio::Status::Old)), 0);
    int n = 0;
    double x = 0.0;
    fio::UnitRecordSource src(32);
    EXPECT_EQ(fio::read_list(src, {&n, &x}), 0);
    EXPECT_EQ(n, 12);
    EXPECT_EQ(x, 3.5);
}

TEST_F(FioUnits, BackspaceAfterEndOfFileStaysAtTheEnd) {
    // Read to the end, backspace, write: the new line is appended as a record
    // of its own (also after a last line without LF) and no line is lost.
    for (const char* before : {"one\ntwo\n", "one\ntwo"}) {
        SCOPED_TRACE(hex(before));
        put("log.txt", before);
        ASSERT_EQ(fio::open(34, path("log.txt"), spec(fio::Status::Old)), 0);
        fio::Unit& u = fio::unit(34);
        EXPECT_EQ(read_all(34).size(), 2u);
        ASSERT_EQ(u.backspace(), 0);  // over the end of file only
        std::string line;
        EXPECT_EQ(u.read_record(line), fio::IOS_EOF);
        ASSERT_EQ(u.backspace(), 0);
        ASSERT_EQ(u.backspace(), 0);  // now over the last line
        ASSERT_EQ(u.read_record(line), 0);
        EXPECT_EQ(line, "two");
        EXPECT_EQ(u.record_number(), 2);
        EXPECT_EQ(u.read_record(line), fio::IOS_EOF);
        ASSERT_EQ(u.backspace(), 0);
        ASSERT_EQ(u.write_record("three"), 0);
        ASSERT_EQ(fio::close(34), 0);
        EXPECT_EQ(get("log.txt"), "one\ntwo\nthree\n");
    }
}

TEST_F(FioUnits, SequentialWriteCutsTheFileAfterItsRecord) {
    struct Case {
        const char* name;
        int reads;
        bool backspace, rewind;
        const char* expect;
    };
    const std::vector<Case> cases = {
        {"write at open", 0, false, false, "X\n"},
        {"after one read", 1, false, false, "1\nX\n"},
        {"after backspace", 2, true, false, "1\nX\n"},
        {"after rewind", 3, false, true, "X\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        put("seq.txt", "1\n2\n3\n");
        ASSERT_EQ(fio::open(35, path("seq.txt"), spec(fio::Status::Old)), 0);
        fio::Unit& u = fio::unit(35);
        std::string line;
        for (int i = 0; i < c.reads; ++i) ASSERT_EQ(u.read_record(line), 0);
        if (c.backspace) {
            ASSERT_EQ(u.backspace(), 0);
        }
        if (c.rewind) {
            ASSERT_EQ(u.rewind(), 0);
        }
        ASSERT_EQ(u.write_record("X"), 0);
        ASSERT_EQ(fio::close(35), 0);
        EXPECT_EQ(get("seq.txt"), c.expect);
    }
}

TEST_F(FioUnits, EndfileCutsAndAppendStartsAtTheEnd) {
    put("a.txt", "1\n2\n3\n");
    ASSERT_EQ(fio::open(36, path("a.txt"), spec(fio::Status::Old)), 0);
    std::string line;
    ASSERT_EQ(fio::unit(36).read_record(line), 0);
    ASSERT_EQ(fio::unit(36).endfile(), 0);
    EXPECT_EQ(fio::unit(36).read_record(line), fio::IOS_EOF);
    ASSERT_EQ(fio::close(36), 0);
    EXPECT_EQ(get("a.txt"), "1\n");

    ASSERT_EQ(fio::open(36, path("a.txt"), spec(fio::Status::Old, fio::Form::Formatted, fio::Access::Append)), 0);
    EXPECT_EQ(fio::unit(36).record_number(), 1);
    fio::write_line(36, "more");
    ASSERT_EQ(fio::close(36), 0);
    EXPECT_EQ(get("a.txt"), "1\nmore\n");
}

TEST_F(FioUnits, SeekBeyondFourGigabytesInASparseFile) {
    const std::int64_t far = (std::int64_t{1} << 32) + 3;
    {
        int fd = ::open(path("sparse.txt").c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        const char head[] = "a\n";
        const char tail[] = "tail\nend\n";
        const bool ok = ::pwrite(fd, head, sizeof head - 1, 0) == static_cast<ssize_t>(sizeof head - 1) &&
                        ::pwrite(fd, tail, sizeof tail - 1, far) == static_cast<ssize_t>(sizeof tail - 1);
        ::close(fd);
        if (!ok) GTEST_SKIP() << "file system refuses a sparse 4 GB file";
    }
    ASSERT_EQ(fio::open(37, path("sparse.txt"), spec(fio::Status::Old)), 0);
    fio::Unit& u = fio::unit(37);
    std::int64_t size = 0;
    ASSERT_EQ(u.size(size), 0);
    EXPECT_EQ(size, far + 9);
    ASSERT_EQ(u.seek(far), 0);
    std::string line;
    ASSERT_EQ(u.read_record(line), 0);
    EXPECT_EQ(line, "tail");
    EXPECT_EQ(u.tell(), far + 5);
    ASSERT_EQ(u.read_record(line), 0);
    ASSERT_EQ(u.backspace(), 0);
    EXPECT_EQ(u.tell(), far + 5);
    ASSERT_EQ(u.read_record(line), 0);
    EXPECT_EQ(line, "end");
    // Counted from the start of the file after the seek: the line before the
    // hole and the two after it.
    EXPECT_EQ(u.record_number(), 3);
}

TEST_F(FioUnits, RecordSourceOverAUnit) {
    put("src.txt", "a\nb\nc\n");
    ASSERT_EQ(fio::open(38, path("src.txt"), spec(fio::Status::Old)), 0);
    fio::UnitRecordSource src(38);
    fio::RecordSource& rs = src;
    EXPECT_EQ(rs.source_name(), path("src.txt"));
    std::string line;
    ASSERT_EQ(rs.next_record(line), 0);
    ASSERT_EQ(rs.next_record(line), 0);
    EXPECT_EQ(rs.record_number(), 2);
    ASSERT_EQ(fio::unit(38).backspace(), 0);
    EXPECT_EQ(rs.record_number(), 1);
    ASSERT_EQ(rs.next_record(line), 0);
    EXPECT_EQ(line, "b");
    ASSERT_EQ(fio::unit(38).rewind(), 0);
    EXPECT_EQ(rs.record_number(), 0);
    ASSERT_EQ(fio::close(38), 0);
    EXPECT_EQ(stop_status([&] { rs.next_record(line); }), 2);
}

// --- Unformatted sequential ------------------------------------------------

TEST_F(FioUnits, UnformattedRecordIsMarkedWithItsByteCount) {
    ASSERT_EQ(fio::open(40, path("u.bin"), spec(fio::Status::Replace, fio::Form::Unformatted)), 0);
    fio::URecordWriter w;
    w.put(std::int32_t{7}).put(1.5);
    ASSERT_EQ(w.write(40), 0);
    w.clear();
    w.put(std::int32_t{-1}).put_text("AB", 4).put(2.5f).put(std::int64_t{1} << 40);
    ASSERT_EQ(w.write(40), 0);
    ASSERT_EQ(fio::close(40), 0);
    EXPECT_EQ(hex(get("u.bin")),
              "0c000000" "07000000" "000000000000f83f" "0c000000"
              "14000000" "ffffffff" "41422020" "00002040" "0000000000010000" "14000000");
}

TEST_F(FioUnits, UnformattedReaderSkipsRestAndRefusesToOverrun) {
    ASSERT_EQ(fio::open(41, path("u.bin"), spec(fio::Status::Replace, fio::Form::Unformatted)), 0);
    const std::vector<float> arr = {1.f, 2.f, 3.f};
    fio::URecordWriter w;
    ASSERT_EQ(w.put(std::int32_t{11}).put(3.25).write(41), 0);
    w.clear();
    ASSERT_EQ(w.put_array(arr.data(), arr.size()).write(41), 0);
    w.clear();
    ASSERT_EQ(w.put(std::int32_t{33}).write(41), 0);
    ASSERT_EQ(fio::unit(41).rewind(), 0);

    fio::URecordReader r;
    std::int32_t i = 0;
    ASSERT_EQ(r.read(41), 0);
    ASSERT_EQ(r.get(i), 0);
    EXPECT_EQ(i, 11);  // the double is skipped with the rest of the record
    std::vector<float> back(3, 0.f);
    ASSERT_EQ(r.read(41), 0);
    ASSERT_EQ(r.get_array(back.data(), back.size()), 0);
    EXPECT_EQ(back, arr);
    float extra = -9.f;
    EXPECT_EQ(r.get(extra), fio::IOS_RECORD_OVERRUN);
    EXPECT_EQ(extra, -9.f);
    ASSERT_EQ(r.read(41), 0);
    double d = -9.0;
    EXPECT_EQ(r.get(d), fio::IOS_RECORD_OVERRUN);  // 8 bytes wanted, 4 held
    EXPECT_EQ(d, -9.0);
    ASSERT_EQ(r.get(i), 0);
    EXPECT_EQ(i, 33);
    EXPECT_EQ(r.read(41), fio::IOS_EOF);
}

TEST_F(FioUnits, UnformattedBackspaceSeekAndRecordCount) {
    ASSERT_EQ(fio::open(42, path("u.bin"), spec(fio::Status::Replace, fio::Form::Unformatted)), 0);
    fio::Unit& u = fio::unit(42);
    std::vector<std::int64_t> starts;
    for (int k = 1; k <= 4; ++k) {
        starts.push_back(u.tell());
        fio::URecordWriter w;
        for (int j = 0; j < k; ++j) w.put(std::int32_t{k * 10 + j});
        ASSERT_EQ(w.write(42), 0);
    }
    EXPECT_EQ(u.record_number(), 4);
    ASSERT_EQ(u.backspace(), 0);
    ASSERT_EQ(u.backspace(), 0);
    EXPECT_EQ(u.tell(), starts[2]);
    EXPECT_EQ(u.record_number(), 2);
    fio::URecordReader r;
    std::int32_t v = 0;
    ASSERT_EQ(r.read(42), 0);
    ASSERT_EQ(r.get(v), 0);
    EXPECT_EQ(v, 30);

    ASSERT_EQ(u.seek(starts[1]), 0);
    EXPECT_EQ(u.record_number(), 1);
    ASSERT_EQ(r.read(42), 0);
    EXPECT_EQ(r.size(), 8u);

    // A write after the reposition ends the file after its record.
    fio::URecordWriter w;
    ASSERT_EQ(w.put(std::int32_t{99}).write(42), 0);
    std::int64_t size = 0;
    ASSERT_EQ(u.size(size), 0);
    EXPECT_EQ(size, starts[2] + 12);
}

TEST_F(FioUnits, RecordsLargerThanTheBufferRoundTrip) {
    // Big model arrays bypass the unit's buffer; small records around them
    // must keep their places.
    std::vector<double> big(300000);
    for (std::size_t k = 0; k < big.size(); ++k) big[k] = 0.5 * static_cast<double>(k);
    ASSERT_EQ(fio::open(46, path("big.bin"), spec(fio::Status::Replace, fio::Form::Unformatted)), 0);
    fio::URecordWriter w;
    ASSERT_EQ(w.put(std::int32_t{1}).write(46), 0);
    w.clear();
    ASSERT_EQ(w.put_array(big.data(), big.size()).write(46), 0);
    w.clear();
    ASSERT_EQ(w.put(std::int32_t{3}).write(46), 0);
    std::int64_t size = 0;
    ASSERT_EQ(fio::unit(46).size(size), 0);
    EXPECT_EQ(size, 12 + static_cast<std::int64_t>(big.size() * 8 + 8) + 12);

    ASSERT_EQ(fio::unit(46).rewind(), 0);
    fio::URecordReader r;
    std::int32_t i = 0;
    ASSERT_EQ(r.read(46), 0);
    std::vector<double> back(big.size());
    ASSERT_EQ(r.read(46), 0);
    ASSERT_EQ(r.get_array(back.data(), back.size()), 0);
    EXPECT_EQ(back, big);
    ASSERT_EQ(r.read(46), 0);
    ASSERT_EQ(r.get(i), 0);
    EXPECT_EQ(i, 3);
    ASSERT_EQ(fio::unit(46).backspace(), 0);
    ASSERT_EQ(fio::unit(46).backspace(), 0);
    ASSERT_EQ(r.read(46), 0);
    EXPECT_EQ(r.size(), big.size() * 8);
}

TEST_F(FioUnits, DamagedUnformattedFileIsAnErrorNotEndOfFile) {
    // Marker says 8 bytes, only 3 follow.
    put("bad.bin", std::string("\x08\x00\x00\x00" "abc", 7));
    ASSERT_EQ(fio::open(43, path("bad.bin"), spec(fio::Status::Old, fio::Form::Unformatted)), 0);
    std::vector<std::byte> payload;
    EXPECT_EQ(fio::unit(43).read_unformatted(payload), fio::IOS_BAD_RECORD);
    EXPECT_EQ(fio::unit(43).tell(), 0);
    fio::close(43);
    // Trailing marker differs from the leading one.
    put("bad.bin", std::string("\x01\x00\x00\x00" "a" "\x02\x00\x00\x00", 9));
    ASSERT_EQ(fio::open(43, path("bad.bin"), spec(fio::Status::Old, fio::Form::Unformatted)), 0);
    EXPECT_EQ(fio::unit(43).read_unformatted(payload), fio::IOS_BAD_RECORD);
}

TEST_F(FioUnits, AccessThatDoesNotFitTheUnitIsRefused) {
    ASSERT_EQ(fio::open(44, path("u.bin"), spec(fio::Status::Replace, fio::Form::Unformatted)), 0);
    std::string line;
    EXPECT_EQ(fio::unit(44).read_record(line), fio::IOS_WRONG_ACCESS);
    EXPECT_EQ(fio::unit(44).write_record("x"), fio::IOS_WRONG_ACCESS);
    put("ro.txt", "x\n");
    fio::OpenSpec ro = spec(fio::Status::Old);
    ro.action = fio::Action::Read;
    ASSERT_EQ(fio::open(45, path("ro.txt"), ro), 0);
    EXPECT_EQ(fio::unit(45).write_record("y"), fio::IOS_WRONG_ACCESS);
    EXPECT_EQ(fio::unit(45).endfile(), fio::IOS_WRONG_ACCESS);
    fio::close(45);
    EXPECT_EQ(get("ro.txt"), "x\n");
}

// --- Direct and stream access ----------------------------------------------

TEST_F(FioUnits, DirectRecordsSitAtTheirNumber) {
    ASSERT_EQ(fio::open(50, path("d.bin"), spec(fio::Status::Replace, fio::Form::Unformatted, fio::Access::Direct, 8)),
              0);
    fio::URecordWriter w;
    ASSERT_EQ(w.put(2.0).write_direct(50, 3), 0);
    w.clear();
    ASSERT_EQ(w.put(std::int32_t{5}).write_direct(50, 1), 0);  // padded with zeros to 8 bytes
    std::int64_t size = 0;
    ASSERT_EQ(fio::unit(50).size(size), 0);
    EXPECT_EQ(size, 24);

    fio::URecordReader r;
    double d = 0;
    ASSERT_EQ(r.read_direct(50, 3), 0);
    ASSERT_EQ(r.get(d), 0);
    EXPECT_EQ(d, 2.0);
    ASSERT_EQ(r.read_direct(50, 2), 0);  // never written: zeros
    ASSERT_EQ(r.get(d), 0);
    EXPECT_EQ(d, 0.0);
    EXPECT_EQ(r.read_direct(50, 4), fio::IOS_NO_RECORD);
    EXPECT_EQ(r.read_direct(50, 0), fio::IOS_NO_RECORD);
    std::array<std::byte, 9> nine{};
    EXPECT_EQ(fio::unit(50).read_direct(1, nine), fio::IOS_RECORD_OVERRUN);
    w.clear();
    EXPECT_EQ(w.put(1.0).put(std::int32_t{1}).write_direct(50, 2), fio::IOS_RECORD_OVERRUN);
    ASSERT_EQ(fio::close(50), 0);
    EXPECT_EQ(hex(get("d.bin")), "0500000000000000" "0000000000000000" "0000000000000040");
}

// Records written in order, or back into the range still in the buffer,
// wait there; a read of a record that is in the buffer sees it, a read of
// one that is not leaves the buffer alone.
TEST_F(FioUnits, DirectRecordsGoThroughTheWriteBuffer) {
    ASSERT_EQ(fio::open(52, path("b.bin"), spec(fio::Status::Replace, fio::Form::Unformatted, fio::Access::Direct, 8)),
              0);
    fio::Unit& u = fio::unit(52);
    auto put = [&](std::int64_t rec, auto v) { return u.write_direct(rec, std::as_bytes(std::span(&v, 1))); };
    auto fetch = [&](std::int64_t rec, double& v) { return u.read_direct(rec, std::as_writable_bytes(std::span(&v, 1))); };

    const std::uint64_t calls0 = fio::write_calls();
    for (int r = 1; r <= 4; ++r) ASSERT_EQ(put(r, 10.0 * r), 0);
    ASSERT_EQ(put(2, std::int32_t{7}), 0);   // back inside the buffer: padded over the old double
    ASSERT_EQ(put(5, 50.0), 0);              // right after it
    EXPECT_EQ(fio::write_calls(), calls0);
    EXPECT_EQ(fs::file_size(dir() / "b.bin"), 0u);
    EXPECT_EQ(u.record_number(), 5);

    double v = 0;
    ASSERT_EQ(fetch(3, v), 0);  // overlaps the buffer: written out first
    EXPECT_EQ(v, 30.0);
    EXPECT_EQ(fs::file_size(dir() / "b.bin"), 40u);
    const std::uint64_t calls1 = fio::write_calls();
    EXPECT_EQ(calls1, calls0 + 1);

    ASSERT_EQ(put(6, 60.0), 0);
    ASSERT_EQ(put(7, 70.0), 0);
    ASSERT_EQ(fetch(1, v), 0);  // before the buffered range: read from the file, buffer kept
    EXPECT_EQ(v, 10.0);
    EXPECT_EQ(fetch(8, v), fio::IOS_NO_RECORD);  // beyond it and beyond the file
    EXPECT_EQ(fio::write_calls(), calls1);
    ASSERT_EQ(put(6, 66.0), 0);  // rewrite inside the buffer after the reads

    ASSERT_EQ(put(10, 100.0), 0);  // a gap: what waits goes out, record 9 stays a hole
    EXPECT_EQ(fio::write_calls(), calls1 + 1);
    ASSERT_EQ(u.flush(), 0);
    EXPECT_EQ(fio::write_calls(), calls1 + 2);
    EXPECT_EQ(fs::file_size(dir() / "b.bin"), 80u);
    ASSERT_EQ(fetch(6, v), 0);
    EXPECT_EQ(v, 66.0);
    ASSERT_EQ(fetch(9, v), 0);
    EXPECT_EQ(v, 0.0);

    ASSERT_EQ(put(3, 33.0), 0);  // into a range only read: the file is changed on close
    ASSERT_EQ(fio::close(52), 0);
    const std::string bytes = get("b.bin");
    ASSERT_EQ(bytes.size(), 80u);
    std::vector<double> want{10, 0, 33, 40, 50, 66, 70, 0, 0, 100};
    for (std::size_t i = 0; i < want.size(); ++i) {
        if (i == 1) continue;
        double d = 0;
        std::memcpy(&d, bytes.data() + 8 * i, 8);
        EXPECT_EQ(d, want[i]) << "record " << i + 1;
    }
    EXPECT_EQ(hex(bytes.substr(8, 8)), "0700000000000000");
}

// A file of many small records in order costs a write per buffer, and each
// record still lands at its number however the buffer boundaries fall.
TEST_F(FioUnits, ManySmallDirectRecordsCostFewWrites) {
    ASSERT_EQ(fio::open(53, path("m.bin"), spec(fio::Status::Replace, fio::Form::Unformatted, fio::Access::Direct, 12)),
              0);
    fio::Unit& u = fio::unit(53);
    constexpr std::int32_t n = 100000;
    const std::uint64_t calls0 = fio::write_calls();
    for (std::int32_t r = 1; r <= n; ++r) {
        const std::array<std::int32_t, 2> rec{r, -r};  // 8 of 12 bytes, the rest zero padding
        ASSERT_EQ(u.write_direct(r, std::as_bytes(std::span(rec))), 0);
    }
    ASSERT_EQ(fio::close(53), 0);
    EXPECT_LT(fio::write_calls() - calls0, static_cast<std::uint64_t>(n / 10));
    const std::string bytes = get("m.bin");
    ASSERT_EQ(bytes.size(), 12u * n);
    for (std::int32_t r = 1; r <= n; r += 997) {
        std::array<std::int32_t, 3> rec{};
        std::memcpy(rec.data(), bytes.data() + 12 * (r - 1), 12);
        EXPECT_EQ(rec[0], r);
        EXPECT_EQ(rec[1], -r);
        EXPECT_EQ(rec[2], 0);
    }
}

// A run of whole records written in one go lands where the same records
// written one by one would, over and between records already written, and
// leaves the record number at its last record; a run that is not whole
// records, or starts before the first, is refused.
TEST_F(FioUnits, RunsOfDirectRecordsLandLikeSingleRecords) {
    ASSERT_EQ(fio::open(54, path("r.bin"), spec(fio::Status::Replace, fio::Form::Unformatted, fio::Access::Direct, 4)),
              0);
    fio::Unit& u = fio::unit(54);
    auto one = [&](std::int64_t rec, float v) { return u.write_direct(rec, std::as_bytes(std::span(&v, 1))); };
    auto run = [&](std::int64_t rec, std::vector<float> v) {
        return u.write_direct_records(rec, std::as_bytes(std::span(v)));
    };
    ASSERT_EQ(one(1, 1.0f), 0);
    ASSERT_EQ(run(2, {2.0f, 3.0f, 4.0f}), 0);
    EXPECT_EQ(u.record_number(), 4);
    ASSERT_EQ(one(5, 5.0f), 0);
    ASSERT_EQ(run(3, {33.0f, 44.0f}), 0);  // back over records in the buffer
    ASSERT_EQ(run(8, {8.0f}), 0);          // past a gap: record 6 and 7 stay holes
    ASSERT_EQ(u.flush(), 0);
    ASSERT_EQ(run(2, {22.0f}), 0);  // over records already in the file
    EXPECT_EQ(u.record_number(), 2);
    ASSERT_EQ(run(9, {}), 0);
    const float f3[3] = {1, 2, 3};
    EXPECT_EQ(u.write_direct_records(9, std::as_bytes(std::span(f3)).first(6)), fio::IOS_RECORD_OVERRUN);
    EXPECT_EQ(run(0, {1.0f}), fio::IOS_NO_RECORD);
    ASSERT_EQ(fio::close(54), 0);
    const std::string bytes = get("r.bin");
    ASSERT_EQ(bytes.size(), 32u);
    const std::vector<float> want{1, 22, 33, 44, 5, 0, 0, 8};
    for (std::size_t i = 0; i < want.size(); ++i) {
        float v = -1;
        std::memcpy(&v, bytes.data() + 4 * i, 4);
        EXPECT_EQ(v, want[i]) << "record " << i + 1;
    }
}

// A run of records that starts inside the records still waiting in the
// buffer and goes on past the buffer's end (256 KiB; records of 4 KiB here)
// puts what waits out first and then lands at its own record number: over
// the last waiting records, not after them. Records of 1024 numbers, the
// first written record by record holding their number, the run 1000 more.
TEST_F(FioUnits, ARunFromInsideTheWaitingRecordsPastTheBufferLandsAtItsNumber) {
    constexpr std::size_t kRecl = 4096;
    constexpr std::size_t kWords = kRecl / 4;
    const struct {
        int before;     // records written one by one
        int from, run;  // the run: first record and count
    } cases[] = {{10, 9, 80}, {60, 59, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        ASSERT_EQ(fio::open(55, path("w.bin"),
                            spec(fio::Status::Replace, fio::Form::Unformatted, fio::Access::Direct,
                                 static_cast<int>(kRecl))),
                  0);
        fio::Unit& u = fio::unit(55);
        for (int r = 1; r <= c.before; ++r) {
            const std::vector<std::int32_t> rec(kWords, r);
            ASSERT_EQ(u.write_direct(r, std::as_bytes(std::span(rec))), 0);
        }
        std::vector<std::int32_t> run;
        for (int r = c.from; r < c.from + c.run; ++r) run.insert(run.end(), kWords, 1000 + r);
        ASSERT_EQ(u.write_direct_records(c.from, std::as_bytes(std::span(run))), 0);
        EXPECT_EQ(u.record_number(), c.from + c.run - 1);
        ASSERT_EQ(fio::close(55), 0);
        const std::string bytes = get("w.bin");
        const int last = c.from + c.run - 1;
        ASSERT_EQ(bytes.size(), kRecl * static_cast<std::size_t>(last));
        for (int r = 1; r <= last; ++r) {
            const std::int32_t want = r < c.from ? r : 1000 + r;
            for (const std::size_t w : {std::size_t{0}, kWords - 1}) {
                std::int32_t v = 0;
                std::memcpy(&v, bytes.data() + kRecl * static_cast<std::size_t>(r - 1) + 4 * w, 4);
                ASSERT_EQ(v, want) << "record " << r << " word " << w;
            }
        }
    }
}

TEST_F(FioUnits, FormattedDirectRecordsArePaddedWithBlanks) {
    ASSERT_EQ(fio::open(51, path("d.txt"), spec(fio::Status::Replace, fio::Form::Formatted, fio::Access::Direct, 6)),
              0);
    ASSERT_EQ(fio::unit(51).write_direct_text(2, "ab"), 0);
    ASSERT_EQ(fio::unit(51).write_direct_text(1, "123456"), 0);
    std::string text;
    ASSERT_EQ(fio::unit(51).read_direct_text(2, text), 0);
    EXPECT_EQ(text, "ab    ");
    EXPECT_EQ(fio::unit(51).record_number(), 2);
    ASSERT_EQ(fio::close(51), 0);
    EXPECT_EQ(get("d.txt"), "123456ab    ");
    EXPECT_EQ(fio::open(51, path("d.txt"), spec(fio::Status::Old, fio::Form::Formatted, fio::Access::Direct, 0)),
              fio::IOS_BAD_RECL);
}

TEST_F(FioUnits, StreamValuesAreRawLittleEndianBytes) {
    ASSERT_EQ(fio::open(52, path("s.bin"), spec(fio::Status::Replace, fio::Form::Unformatted, fio::Access::Stream)), 0);
    fio::Unit& u = fio::unit(52);
    ASSERT_EQ(u.stream_put(std::int32_t{0x01020304}), 0);
    ASSERT_EQ(u.stream_put(1.0f), 0);
    ASSERT_EQ(u.stream_put(-2.0), 0);
    EXPECT_EQ(u.tell(), 16);
    // Overwriting in the middle keeps what follows (no truncation in stream access).
    ASSERT_EQ(u.stream_write_at(0, std::as_bytes(std::span<const std::int32_t, 1>(std::array<std::int32_t, 1>{7}))), 0);
    EXPECT_EQ(u.tell(), 4);
    float f = 0;
    ASSERT_EQ(u.stream_get(f), 0);
    EXPECT_EQ(f, 1.0f);
    double d = 0;
    ASSERT_EQ(u.stream_get(d), 0);
    EXPECT_EQ(d, -2.0);
    std::int32_t i = 99;
    EXPECT_EQ(u.stream_get(i), fio::IOS_EOF);
    EXPECT_EQ(i, 99);
    EXPECT_EQ(u.tell(), 16);
    // A read that finds only part of its bytes leaves the position alone.
    ASSERT_EQ(u.seek(12), 0);
    d = 5.0;
    EXPECT_EQ(u.stream_get(d), fio::IOS_EOF);
    EXPECT_EQ(d, 5.0);
    EXPECT_EQ(u.tell(), 12);
    std::array<std::byte, 4> four{};
    ASSERT_EQ(u.stream_read_at(0, four), 0);
    EXPECT_EQ(std::to_integer<int>(four[0]), 7);
    ASSERT_EQ(fio::close(52), 0);
    EXPECT_EQ(hex(get("s.bin")), "07000000" "0000803f" "00000000000000c0");
}

// A write through puts the bytes waiting in the buffer and its data out in
// one call, in that order, however large the data; what comes after it, and
// a write through after a reposition, lands where stream_write would put it.
TEST_F(FioUnits, StreamWriteThroughPutsWhatWaitsAndTheDataOutInOneCall) {
    ASSERT_EQ(fio::open(54, path("t.bin"), spec(fio::Status::Replace, fio::Form::Unformatted, fio::Access::Stream)), 0);
    fio::Unit& u = fio::unit(54);
    std::string want;
    auto expect = [&](const auto& values) {
        const auto b = std::as_bytes(std::span(values));
        want.append(reinterpret_cast<const char*>(b.data()), b.size());
    };
    ASSERT_EQ(u.stream_put(std::int32_t{12}), 0);
    ASSERT_EQ(u.stream_put(0.5f), 0);
    expect(std::array<std::int32_t, 1>{12});
    expect(std::array<float, 1>{0.5f});
    std::vector<std::int32_t> big(70000);  // more than the unit's buffer holds
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::int32_t>(3 * i + 1);
    expect(big);
    const std::uint64_t calls0 = fio::write_calls();
    ASSERT_EQ(u.stream_write_through(std::as_bytes(std::span(big))), 0);
    EXPECT_EQ(fio::write_calls(), calls0 + 1);
    EXPECT_EQ(fs::file_size(dir() / "t.bin"), want.size());  // on disk before the close
    EXPECT_EQ(u.tell(), static_cast<std::int64_t>(want.size()));
    ASSERT_EQ(u.stream_put(std::int32_t{-5}), 0);
    expect(std::array<std::int32_t, 1>{-5});

    // Over the start: what follows the rewritten bytes stays.
    ASSERT_EQ(u.stream_write_at(0, std::as_bytes(std::span<const std::int32_t, 1>(std::array<std::int32_t, 1>{9}))), 0);
    const std::array<std::int32_t, 3> mid{-1, -2, -3};
    ASSERT_EQ(u.stream_write_through(std::as_bytes(std::span(mid))), 0);
    const std::array<std::int32_t, 4> head{9, -1, -2, -3};
    std::memcpy(want.data(), head.data(), sizeof head);
    EXPECT_EQ(u.tell(), 16);
    ASSERT_EQ(fio::close(54), 0);
    EXPECT_EQ(get("t.bin"), want);

    // Only stream units take it, as stream_write.
    ASSERT_EQ(fio::open(55, path("q.txt"), spec(fio::Status::Replace)), 0);
    EXPECT_EQ(fio::unit(55).stream_write_through(std::as_bytes(std::span(mid))), fio::IOS_WRONG_ACCESS);
    ASSERT_EQ(fio::close(55), 0);
    EXPECT_EQ(get("q.txt"), "");
}

// --- The unit table --------------------------------------------------------

TEST_F(FioUnits, UnitThatIsNotOpenStops) {
    std::string msg;
    EXPECT_EQ(stop_status([] { fio::unit(77); }, &msg), 2);
    EXPECT_NE(msg.find("77"), std::string::npos);
    EXPECT_EQ(stop_status([] { fio::write_line(78, "x"); }, &msg), 2);
    EXPECT_NE(msg.find("78"), std::string::npos);
    EXPECT_FALSE(fio::is_open(77));
    EXPECT_EQ(fio::unit_name(77), "");
    EXPECT_EQ(fio::close(77), 0);
}

TEST_F(FioUnits, FailedOpensLeaveTheFileSystemAlone) {
    EXPECT_NE(fio::open(60, path("missing.txt"), spec(fio::Status::Old)), 0);
    EXPECT_FALSE(fio::is_open(60));
    EXPECT_FALSE(fs::exists(path("missing.txt")));

    put("keep.txt", "precious\n");
    EXPECT_EQ(fio::open(60, path("keep.txt"), spec(fio::Status::New)), EEXIST);
    EXPECT_EQ(get("keep.txt"), "precious\n");

    EXPECT_NE(fio::open(60, dir().string(), spec(fio::Status::Old)), 0);  // a folder
    fio::OpenSpec ro = spec(fio::Status::Old);
    ro.action = fio::Action::Read;
    EXPECT_NE(fio::open(60, dir().string(), ro), 0);
    EXPECT_EQ(fio::open(-1, path("keep.txt"), spec(fio::Status::Old)), fio::IOS_BAD_UNIT);
    EXPECT_NE(fio::open(60, "", spec(fio::Status::Unknown)), 0);

    ASSERT_EQ(fio::open(60, path("keep.txt"), spec(fio::Status::Replace)), 0);
    fio::close(60);
    EXPECT_EQ(get("keep.txt"), "");
}

TEST_F(FioUnits, ReopeningAUnitClosesItsFileFirst) {
    ASSERT_EQ(fio::open(61, path("a.txt"), spec(fio::Status::Replace)), 0);
    fio::write_line(61, "to a");
    ASSERT_EQ(fio::open(61, path("b.txt"), spec(fio::Status::Replace)), 0);
    EXPECT_EQ(get("a.txt"), "to a\n");  // flushed by the implicit close
    EXPECT_EQ(fio::unit_name(61), path("b.txt"));
    EXPECT_NE(fio::open(61, path("nothere.txt"), spec(fio::Status::Old)), 0);
    EXPECT_FALSE(fio::is_open(61));
}

TEST_F(FioUnits, OneFileOnTwoUnitsOnlyForReading) {
    put("shared.txt", "x\n");
    fio::OpenSpec old_rw = spec(fio::Status::Old);
    ASSERT_EQ(fio::open(62, path("shared.txt"), old_rw), 0);
    ASSERT_EQ(fio::open(63, path("./shared.txt"), old_rw), 0);  // two readers of an input file
    EXPECT_EQ(fio::open(64, path("shared.txt"), spec(fio::Status::Replace)), fio::IOS_IN_USE);
    EXPECT_EQ(get("shared.txt"), "x\n");
    fio::close(63);
    fio::close(62);

    ASSERT_EQ(fio::open(62, path("out.txt"), spec(fio::Status::Replace)), 0);
    EXPECT_EQ(fio::open(63, path("sub/../out.txt"), spec(fio::Status::Old)), fio::IOS_IN_USE);
    fio::write_line(62, "still here");
    fio::close(62);
    EXPECT_EQ(get("out.txt"), "still here\n");

    // An existing file opened as old is an input until a record is written
    // to it: from then on it is being written and no second unit reads it.
    ASSERT_EQ(fio::open(62, path("shared.txt"), old_rw), 0);
    ASSERT_EQ(fio::open(63, path("shared.txt"), old_rw), 0);
    fio::close(63);
    fio::write_line(62, "y");
    EXPECT_EQ(fio::open(63, path("shared.txt"), old_rw), fio::IOS_IN_USE);
    fio::OpenSpec old_read = spec(fio::Status::Old);
    old_read.action = fio::Action::Read;
    EXPECT_EQ(fio::open(63, path("shared.txt"), old_read), fio::IOS_IN_USE);
    fio::close(62);
    EXPECT_EQ(get("shared.txt"), "y\n");
}

TEST_F(FioUnits, InquiryByNameAndUnit) {
    put("data.txt", "");
    fs::create_directories(dir() / "sub");
    ASSERT_EQ(fio::open(65, path("data.txt"), spec(fio::Status::Old, fio::Form::Unformatted)), 0);
    EXPECT_TRUE(fio::is_open(65));
    EXPECT_EQ(fio::unit_of(path("sub/../data.txt")), 65);
    EXPECT_EQ(fio::unit_of(path("sub\\..\\data.txt")), 65);
    EXPECT_EQ(fio::unit_of(path("other.txt")), -1);
    ASSERT_NE(fio::find_unit(65), nullptr);
    EXPECT_EQ(fio::find_unit(65)->form(), fio::Form::Unformatted);
    EXPECT_EQ(fio::find_unit(65)->access(), fio::Access::Sequential);
    EXPECT_EQ(fio::find_unit(66), nullptr);
    EXPECT_TRUE(fio::exists(path("data.txt")));
    EXPECT_FALSE(fio::exists(path("sub")));  // folders are not files
    EXPECT_FALSE(fio::exists(path("nope.txt")));
}

// The canonical name a unit is known by must follow links in its folder and
// the file itself, a folder made (as a link) after its first use, and a change
// of the working folder: a wrong one lets two units write one file, or refuses
// a file that no unit has open.
TEST_F(FioUnits, UnitsAreFoundByCanonicalNameAcrossLinksNewFoldersAndWorkingFolders) {
    fs::create_directories(dir() / "real");
    fs::create_directory_symlink(dir() / "real", dir() / "link");
    ASSERT_EQ(fio::open(81, path("link/a.txt"), spec(fio::Status::Replace)), 0);
    EXPECT_EQ(fio::unit_of(path("real/a.txt")), 81);
    EXPECT_EQ(fio::open(82, path("real/a.txt"), spec(fio::Status::Replace)), fio::IOS_IN_USE);
    // A second file in a folder already met.
    ASSERT_EQ(fio::open(82, path("real/b.txt"), spec(fio::Status::Replace)), 0);
    EXPECT_EQ(fio::unit_of(path("link/b.txt")), 82);

    // A file that is itself a link is known by its target.
    put("target.txt", "t\n");
    fs::create_symlink(dir() / "target.txt", dir() / "real" / "alias.txt");
    ASSERT_EQ(fio::open(83, path("link/alias.txt"), spec(fio::Status::Old)), 0);
    EXPECT_EQ(fio::unit_of(path("target.txt")), 83);
    EXPECT_EQ(fio::open(84, path("target.txt"), spec(fio::Status::Replace)), fio::IOS_IN_USE);

    // A folder asked about before it exists, then made as a link.
    fs::create_directories(dir() / "later_real");
    EXPECT_EQ(fio::unit_of(path("later/c.txt")), -1);
    EXPECT_FALSE(fio::exists(path("later/c.txt")));
    fs::create_directory_symlink(dir() / "later_real", dir() / "later");
    ASSERT_EQ(fio::open(84, path("later/c.txt"), spec(fio::Status::Replace)), 0);
    EXPECT_EQ(fio::unit_of(path("later_real/c.txt")), 84);

    // The same relative name in another working folder is another file.
    const fs::path was = fs::current_path();
    fs::create_directories(dir() / "w1");
    fs::create_directories(dir() / "w2");
    fs::current_path(dir() / "w1");
    ASSERT_EQ(fio::open(85, "d.txt", spec(fio::Status::Replace)), 0);
    fs::current_path(dir() / "w2");
    EXPECT_EQ(fio::unit_of("d.txt"), -1);
    const int second = fio::open(86, "d.txt", spec(fio::Status::Replace));
    fs::current_path(was);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(fio::unit_of(path("w1/d.txt")), 85);
    EXPECT_EQ(fio::unit_of(path("w2/d.txt")), 86);
    fio::close(85);
    fio::close(86);
}

TEST_F(FioUnits, CloseWithDeleteAndScratchFiles) {
    ASSERT_EQ(fio::open(67, path("gone.txt"), spec(fio::Status::Replace)), 0);
    fio::write_line(67, "x");
    ASSERT_EQ(fio::close(67, true), 0);
    EXPECT_FALSE(fs::exists(path("gone.txt")));

    ASSERT_EQ(fio::open(68, "", spec(fio::Status::Scratch, fio::Form::Unformatted)), 0);
    const std::string scratch = fio::unit_name(68);
    EXPECT_TRUE(fs::exists(scratch));
    fio::URecordWriter w;
    ASSERT_EQ(w.put(1.0).write(68), 0);
    ASSERT_EQ(fio::unit(68).rewind(), 0);
    fio::URecordReader r;
    EXPECT_EQ(r.read(68), 0);
    ASSERT_EQ(fio::close(68), 0);
    EXPECT_FALSE(fs::exists(scratch));
}

TEST_F(FioUnits, ConsoleUnitsArePreconnectedAndComeBackAfterCloseAll) {
    for (int u : {0, 5, 6}) EXPECT_TRUE(fio::is_open(u)) << u;
    EXPECT_EQ(fio::unit_name(5), "stdin");
    EXPECT_EQ(fio::unit(6).tell(), -1);
    EXPECT_EQ(fio::unit(6).backspace(), ESPIPE);
    std::string line;
    EXPECT_EQ(fio::unit(6).read_record(line), fio::IOS_WRONG_ACCESS);
    fio::close(6);
    EXPECT_FALSE(fio::is_open(6));
    ASSERT_EQ(fio::open(69, path("x.txt"), spec(fio::Status::Replace)), 0);
    fio::write_line(69, "pending");
    fio::close_all();
    EXPECT_TRUE(fio::is_open(6));
    EXPECT_FALSE(fio::is_open(69));
    EXPECT_EQ(get("x.txt"), "pending\n");
}

TEST_F(FioUnits, ReadOnlyFileOpensForReadingWhenReadWriteIsRefused) {
    std::string name = path("locked.txt");
    if (::geteuid() == 0) {
        // Permissions do not bind the superuser: look for a system file that
        // refuses read-write opening to anyone but can be read.
        name.clear();
        for (const char* cand : {"/proc/sys/kernel/ostype", "/sys/class/net/lo/address"}) {
            int fd = ::open(cand, O_RDWR);
            if (fd >= 0) {
                ::close(fd);
                continue;
            }
            if (errno != EACCES) continue;
            fd = ::open(cand, O_RDONLY);
            if (fd < 0) continue;
            ::close(fd);
            name = cand;
            break;
        }
        if (name.empty()) GTEST_SKIP() << "no file that refuses writing";
    } else {
        put("locked.txt", "in\n");
        fs::permissions(name, fs::perms::owner_read);
    }
    ASSERT_EQ(fio::open(70, name, spec(fio::Status::Old)), 0);
    EXPECT_EQ(fio::unit(70).action(), fio::Action::Read);
    std::string line;
    ASSERT_EQ(fio::unit(70).read_record(line), 0);
    EXPECT_FALSE(line.empty());
    EXPECT_EQ(fio::unit(70).write_record("x"), fio::IOS_WRONG_ACCESS);
}

// --- The fatal report ------------------------------------------------------

TEST_F(FioUnits, FatalReportNamesFileAndRecord) {
    put("model.bas", "1\n2\n");
    ASSERT_EQ(fio::open(72, path("model.bas"), spec(fio::Status::Old)), 0);
    std::string line;
    ASSERT_EQ(fio::unit(72).read_record(line), 0);
    ASSERT_EQ(fio::unit(72).read_record(line), 0);
    std::string msg;
    // Bad data in the record just read.
    EXPECT_EQ(stop_status([] { fio::fatal(72, "bad integer"); }, &msg), 2);
    EXPECT_EQ(msg, "Error reading file " + path("model.bas") + ", record 2: bad integer");
    // The read that meets the end concerns the record after the last one.
    const int ios = fio::unit(72).read_record(line);
    EXPECT_EQ(stop_status([&] { fio::fatal(72, ios); }, &msg), 2);
    EXPECT_EQ(msg, "Error reading file " + path("model.bas") + ", record 3: end of file");
    // The stop itself carries the file and record for whoever catches it.
    const vesk_test::StopOutcome s = vesk_test::catch_stop([&] { fio::fatal(72, ios); });
    EXPECT_EQ(s.file, path("model.bas"));
    EXPECT_EQ(s.record, 3);

    EXPECT_EQ(stop_status([] { fio::fatal(73, "lost"); }, &msg), 2);
    EXPECT_EQ(msg, "Error on unit 73: lost");

    // A write that fails concerns the record it would have made: the one
    // after the two read.
    fio::close(72);
    fio::OpenSpec input = spec(fio::Status::Old);
    input.action = fio::Action::Read;
    ASSERT_EQ(fio::open(72, path("model.bas"), input), 0);
    ASSERT_EQ(fio::unit(72).read_record(line), 0);
    ASSERT_EQ(fio::unit(72).read_record(line), 0);
    EXPECT_EQ(stop_status([] { fio::write_line(72, "3"); }, &msg), 2);
    EXPECT_EQ(msg, "Error writing file " + path("model.bas") + ", record 3: " + fio::ios_text(fio::IOS_WRONG_ACCESS));
    EXPECT_EQ(get("model.bas"), "1\n2\n");
}

// --- Paths -----------------------------------------------------------------

TEST_F(FioUnits, NormalizePath) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {".\\vdx\\model.txt", "./vdx/model.txt"},
        {"a/b\\c", "a/b/c"},
        {std::string("name.txt   \0\0", 13), "name.txt"},
        {"name.txt\r", "name.txt"},
        {"/abs/x", "/abs/x"},
        {"ab:c", "ab:c"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(fio::normalize_path(in), out) << in;
    for (const char* drive : {"d:\\data\\x.txt", "D:/x", "c:"}) {
        std::string msg;
        EXPECT_EQ(stop_status([&] { fio::normalize_path(drive); }, &msg), 2) << drive;
        EXPECT_NE(msg.find(drive), std::string::npos);
    }
}

// The choice among names that differ only in case must not depend on the
// order the folder lists them in, at the file and at the folder level.
TEST_F(FioUnits, AmongNamesDifferingInCaseTheFirstInByteOrderIsTaken) {
    for (const char* f : {"pick.txT", "Pick.TXT", "PICK.txt", "picks.txt", "pic.txt"}) put(f, f);
    EXPECT_EQ(fio::resolve_input_path(path("pick.txt")), path("PICK.txt"));
    fs::create_directories(dir() / "sub");
    fs::create_directories(dir() / "SUB");
    put("sub/in.dat", "lower");
    put("SUB/IN.DAT", "upper");
    EXPECT_EQ(fio::resolve_input_path(path("Sub/in.dat")), path("SUB/IN.DAT"));
    EXPECT_EQ(fio::resolve_input_path(path("Sub/none.dat")), path("Sub/none.dat"));
}

TEST_F(FioUnits, InputNamesAreFoundWhateverTheirCase) {
    fs::create_directories(dir() / "Data" / "Sub");
    put("Data/Sub/Model.BAS", "found\n");
    const std::vector<std::string> spellings = {"Data/Sub/Model.BAS", "data/sub/model.bas", "DATA\\SUB\\MODEL.bas"};
    for (const auto& s : spellings) {
        SCOPED_TRACE(s);
        EXPECT_EQ(fio::resolve_input_path(path(s)), path("Data/Sub/Model.BAS"));
        EXPECT_TRUE(fio::exists(path(s)));
        ASSERT_EQ(fio::open(74, path(s), spec(fio::Status::Old)), 0);
        EXPECT_EQ(fio::unit_name(74), path("Data/Sub/Model.BAS"));
        std::string line;
        ASSERT_EQ(fio::unit(74).read_record(line), 0);
        EXPECT_EQ(line, "found");
        fio::close(74);
    }
    EXPECT_EQ(fio::resolve_input_path(path("data/none.bas")), path("data/none.bas"));
    // A file opened only for reading is an input whatever its status says.
    for (const fio::Status st : {fio::Status::Unknown, fio::Status::Old}) {
        fio::OpenSpec input = spec(st);
        input.action = fio::Action::Read;
        ASSERT_EQ(fio::open(74, path("data/sub/model.bas"), input), 0);
        EXPECT_EQ(fio::unit_name(74), path("Data/Sub/Model.BAS"));
        EXPECT_EQ(read_all(74), (std::vector<std::string>{"found"}));
        fio::close(74);
    }
    EXPECT_FALSE(fs::exists(dir() / "data"));
    // An inquiry about an output name takes it exactly as written.
    EXPECT_TRUE(fio::exists(path("Data/Sub/Model.BAS"), fio::Lookup::Exact));
    EXPECT_FALSE(fio::exists(path("data/sub/model.bas"), fio::Lookup::Exact));
    ASSERT_EQ(fio::open(74, path("Data/Sub/Model.BAS"), spec(fio::Status::Old)), 0);
    EXPECT_EQ(fio::unit_of(path("data/sub/model.bas")), 74);
    EXPECT_EQ(fio::unit_of(path("data/sub/model.bas"), fio::Lookup::Exact), -1);
    fio::close(74);

    // Output names are used exactly as built.
    put("out.txt", "old\n");
    ASSERT_EQ(fio::open(75, path("OUT.txt"), spec(fio::Status::Replace)), 0);
    fio::write_line(75, "new");
    fio::close(75);
    EXPECT_EQ(get("out.txt"), "old\n");
    EXPECT_EQ(get("OUT.txt"), "new\n");
}

}  // namespace

namespace {

// A unit the input named but no file is open on: its use stops with status
// 2 and says where the input named it, once the source was noted.
TEST(FioUnitSources, AUnitNoFileIsOpenOnStopsSayingWhereTheInputNamedIt) {
    const struct {
        int unit;
        const char* source;  // nullptr: none noted
        std::string says;
    } cases[] = {
        {9731, nullptr, "Error on unit 9731: unit is not open"},
        {9732, "the budget unit of file valley.rch, record 2",
         "Error on unit 9732: unit is not open (the budget unit of file valley.rch, record 2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unit);
        if (c.source != nullptr) fio::note_unit_source(c.unit, c.source);
        try {
            (void)fio::unit(c.unit);
            FAIL() << "no stop";
        } catch (const vesk::VeskStop& s) {
            EXPECT_EQ(s.status(), 2);
            EXPECT_EQ(s.message(), c.says);
        }
    }
}

}  // namespace
