// Unit numbers, closing and deleting by unit, and the text, direct-access and
// raster-header openers.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fio_units.hpp"
#include "osd_open.hpp"
#include "vesk_stop.hpp"
#include "vesk_test_support.hpp"
#include "vesk_utl_units.hpp"
#include "vuv7mpi.hpp"

namespace fs = std::filesystem;

namespace {

using vesk_test::read_file;
using vesk_test::run_captured;
using vesk_test::StopOutcome;

// Several tests expect the first free unit to be 20, so a unit left open by one test would change
// the numbers the next one sees. The scratch directory gives the tests file names of their own.
class VeskUnits : public ::testing::Test, protected vesk_test::ScratchDir {
protected:
    VeskUnits() : ScratchDir("vesk_utlunits") {}
    void TearDown() override {
        // Most of these units were never opened, so the loop relies on closing an unused unit
        // being harmless. It starts at 9 and 10000 is closed separately because the close-units
        // test opens both; the console on unit 6 stays out of the range.
        for (int u = 9; u <= 5001; ++u) fio::close(u);
        fio::close(10000);
    }
    // ASSERT_EQ needs a function returning void and leaves only this helper when it fails; the
    // calling test runs on.
    void open_input(int unit, const std::string& name) const {
        ASSERT_EQ(OSD_OPEN2(unit, 0, path(name), "OLD,READONLY,SHARED"), 0);
    }
};

// ---------------------------------------------------------------- free units

TEST_F(VeskUnits, FreeUnitSearches) {
    put("in.txt", "x\n");
    // One file is held on several units at once, so a single scratch file is enough to occupy
    // them. With 20, 21, 30 and 31 taken, a search from 20 ends at 22, a search from 30 passes 31
    // and ends at 32, and 35 is free and comes back unchanged.
    open_input(20, "in.txt");
    open_input(21, "in.txt");
    open_input(30, "in.txt");
    open_input(31, "in.txt");
    EXPECT_EQ(VESK_UTL::GETUNIT(), 22);
    EXPECT_EQ(VESK_UTL::VESK_UTL_GETUNIT(), 22);
    EXPECT_EQ(VESK_UTL::VESK_UTL_GETUNIT(30), 32);
    EXPECT_EQ(VESK_UTL::VESK_UTL_GETUNIT(35), 35);
}

// When every unit of the search range is taken the search says so and gives
// 0; the openers must then stop instead of opening on unit 0 (the console).
// The range is narrowed to 20..25 so that six files fill it.
TEST_F(VeskUnits, AllUnitsTaken) {
    // The limit is shared state of the library, so the destructor restores it even when a failed
    // ASSERT leaves the test early. It writes the literal 5000 and not a saved value, so a change
    // of the default limit must be repeated here.
    struct NarrowRange {
        NarrowRange() { VESK_UTL::units_detail::LAST_SEARCH_UNIT = 25; }
        ~NarrowRange() { VESK_UTL::units_detail::LAST_SEARCH_UNIT = 5000; }
    } narrow;
    put("in.txt", "x\n");
    for (int u = 20; u <= 25; ++u) open_input(u, "in.txt");

    // A failed search by itself does not stop the run; it only prints and returns 0. The 5000 in
    // the message is fixed text and does not follow the limit of 25 set above.
    const StopOutcome search = run_captured([] { EXPECT_EQ(VESK_UTL::GETUNIT(), 0); });
    EXPECT_FALSE(search.stopped);
    EXPECT_EQ(search.out, " Can not open more than 5000 files simultaneously!\n");
    EXPECT_EQ(VESK_UTL::VESK_UTL_GETUNIT(), 26);  // no upper limit

    int iu = -1;
    // Two messages are expected in order of the calls: the search reports that it found nothing,
    // then the opener reports the file it could not open and stops with status 1.
    const StopOutcome open = run_captured([&] { VESK_UTL::VESK_UTL_OPENASC(iu, path("log.txt"), "W"); });
    EXPECT_TRUE(open.stopped);
    EXPECT_EQ(open.status, 1);
    EXPECT_NE(open.out.find("Can not open more than 5000 files simultaneously!"), std::string::npos);
    EXPECT_NE(open.out.find("Cannot open sequential file: [" + path("log.txt") + "]"), std::string::npos)
        << open.out;
    // Mode W would have created the file, so its absence shows that the stop came before any open.
    // Unit 0 must still be the console; the ASSERT guards the pointer that is used right after it.
    EXPECT_FALSE(fs::exists(path("log.txt")));
    ASSERT_NE(fio::find_unit(0), nullptr);
    EXPECT_TRUE(fio::find_unit(0)->is_console());
}

TEST_F(VeskUnits, CloseUnitsClosesTenTo9999Only) {
    put("in.txt", "x\n");
    // The units lie on both sides of each border: 9 and 10 at the lower end, 9999 and 10000 at the
    // upper end. Unit 6 is open without this test opening it and must survive as well.
    for (int u : {9, 10, 55, 9999, 10000}) open_input(u, "in.txt");
    VESK_UTL::VESK_UTL_CLOSEUNITS();
    EXPECT_TRUE(fio::is_open(9));
    EXPECT_FALSE(fio::is_open(10));
    EXPECT_FALSE(fio::is_open(55));
    EXPECT_FALSE(fio::is_open(9999));
    EXPECT_TRUE(fio::is_open(10000));
    EXPECT_TRUE(fio::is_open(6));
}

TEST_F(VeskUnits, DeleteByUnit) {
    ASSERT_EQ(OSD_OPEN2(40, 0, path("tmp.txt"), "REPLACE"), 0);
    fio::write_line(40, "scratch");
    put("other.txt", "keep\n");
    open_input(41, "other.txt");

    // Only the unit number is passed, so the file to delete has to be found from what is connected
    // to the unit. Both the connection and the file on disk must be gone afterwards.
    VESK_UTL::VESK_UTL_DELETE_BY_UNIT(40);
    EXPECT_FALSE(fio::is_open(40));
    EXPECT_FALSE(fs::exists(path("tmp.txt")));

    // A unit that is not open: nothing happens.
    VESK_UTL::VESK_UTL_DELETE_BY_UNIT(40);
    // Unit 40 was closed by the delete above and 42 was never opened. Unit 41 and its file are the
    // control that neither call touches something else.
    VESK_UTL::VESK_UTL_DELETE_BY_UNIT(42);
    EXPECT_TRUE(fio::is_open(41));
    EXPECT_EQ(read_file(path("other.txt")), "keep\n");
}

// ---------------------------------------------------------------- text files

TEST_F(VeskUnits, OpenAscModes) {
    int iu = -1;
    // The mode letter is accepted in either case: lower-case w and r here, upper-case A between
    // them. The close after each write frees the unit and puts the line on disk for the next step.
    VESK_UTL::VESK_UTL_OPENASC(iu, path("t.txt"), "w");
    EXPECT_EQ(iu, 20);
    fio::write_line(iu, "one");
    fio::close(iu);

    // Append has to keep the existing line; an open that replaced the file would leave only "two".
    VESK_UTL::VESK_UTL_OPENASC(iu, path("t.txt"), "A");
    fio::write_line(iu, "two");
    fio::close(iu);
    EXPECT_EQ(read_file(path("t.txt")), "one\ntwo\n");

    // Trailing blanks are not part of the name, so the padded path still finds t.txt. The unit
    // stays open at the end and is closed in TearDown.
    VESK_UTL::VESK_UTL_OPENASC(iu, path("t.txt") + "   ", "r");
    EXPECT_EQ(fio::unit(iu).action(), fio::Action::Read);
    std::string line;
    ASSERT_EQ(fio::unit(iu).read_record(line), 0);
    EXPECT_EQ(line, "one");
}

TEST_F(VeskUnits, OpenAscErrors) {
    put("exists.txt", "x\n");
    struct Case {
        std::string name;
        std::string mode;
        std::string message;
    };
    // The cases fail at three different steps. X and WRITE are no valid mode, even though the file
    // exists and WRITE begins with a valid letter; R and a need a file that is already there; W
    // may create a file but not its directory.
    const std::vector<Case> cases = {
        {path("exists.txt"), "X", "Wrong open statement, cannot open sequential file: [" + path("exists.txt") + "]"},
        {path("exists.txt"), "WRITE", "Wrong open statement, cannot open sequential file: ["},
        {path("missing.txt"), "R", "File " + path("missing.txt") + " does not exist !"},
        {path("missing.txt"), "a", "File " + path("missing.txt") + " does not exist !"},
        {path("no_dir/new.txt"), "W", "Cannot open sequential file: [" + path("no_dir/new.txt") + "]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + " mode " + c.mode);
        int iu = -1;
        const StopOutcome r = run_captured([&] { VESK_UTL::VESK_UTL_OPENASC(iu, c.name, c.mode); });
        EXPECT_TRUE(r.stopped);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        // Unit 20 is the first one the search would hand out, so a failed open that kept its unit
        // would show up here and would also shift the unit of the next case.
        EXPECT_FALSE(fio::is_open(20));
    }
}

// ---------------------------------------------------------------- direct access

TEST_F(VeskUnits, OpenVgfWritesAndReadsRecords) {
    int iu = 0;
    // A unit of 0 asks for a free one, whereas the 33 further down is used as given. The last
    // argument is the record length in bytes.
    VESK_UTL::VESK_UTL_OPENVGF(iu, path("seg.bin"), "W", 8);
    EXPECT_EQ(iu, 20);
    fio::URecordWriter w;
    w.put<double>(2.5);
    // Only record 2 is written, yet the file is 2 * 8 = 16 bytes long, because a direct-access
    // record sits at a place fixed by its number. Reading record 2 back then checks that both
    // opens use the same record length.
    ASSERT_EQ(w.write_direct(iu, 2), 0);
    fio::close(iu);
    EXPECT_EQ(fs::file_size(path("seg.bin")), 16u);

    iu = 33;
    VESK_UTL::VESK_UTL_OPENVGF(iu, path("seg.bin"), "r", 8);
    EXPECT_EQ(iu, 33);
    fio::URecordReader r;
    double v = 0;
    ASSERT_EQ(r.read_direct(iu, 2), 0);
    ASSERT_EQ(r.get(v), 0);
    EXPECT_EQ(v, 2.5);
    EXPECT_EQ(fio::unit(iu).action(), fio::Action::Read);
}

TEST_F(VeskUnits, OpenVgfWriteUsesPerProcessNames) {
    int iu = 0;
    {
        // The block ends the simulated rank right after the open. In a run of two processes rank 1
        // writes to its own file, with _p001 placed before the extension, so riv.vgf becomes
        // riv_p001.vgf.
        const vesk_test::FakeRank rank1(1, 2);
        VESK_UTL::VESK_UTL_OPENVGF(iu, path("riv.vgf"), "W", 4);
    }
    EXPECT_EQ(fio::unit_name(iu), path("riv_p001.vgf"));
}

TEST_F(VeskUnits, OpenVgfErrors) {
    for (const std::string mode : {"R", "W"}) {
        SCOPED_TRACE(mode);
        int iu = 0;
        // Reading fails on the test for existence, writing fails in the open itself because the
        // directory is absent; hence the two different messages.
        const std::string name = mode == "R" ? path("none.bin") : path("no_dir/x.bin");
        const StopOutcome r = run_captured([&] { VESK_UTL::VESK_UTL_OPENVGF(iu, name, mode, 4); });
        EXPECT_TRUE(r.stopped);
        EXPECT_EQ(r.status, 1);
        const std::string expected =
            mode == "R" ? "File " + name + " does not exist !" : "Can not open indexed file: " + name;
        EXPECT_NE(r.out.find(expected), std::string::npos) << r.out;
    }
}

// ---------------------------------------------------------------- file names

TEST_F(VeskUnits, CheckFnameAccepts) {
    put("here.txt", "x\n");
    // A file that is open but no longer on disk passes as well.
    ASSERT_EQ(OSD_OPEN2(50, 0, path("gone.txt"), "REPLACE"), 0);
    // With the file removed from disk, only the connection on unit 50 still knows the name, so a
    // test on disk alone would reject it.
    fs::remove(path("gone.txt"));

    // Text that starts with a number is taken as a constant and needs no file. Blanks or a tab may
    // come before it, and after a blank any text may follow. File names are tested without their
    // surrounding blanks.
    const std::vector<std::string> names = {
        "1.5", "  -3", "2 whatever follows", "\t 7.25e1 ", path("here.txt"), "  " + path("here.txt") + "  ",
        path("gone.txt"),
    };
    for (const auto& n : names) {
        SCOPED_TRACE("[" + n + "]");
        const StopOutcome r = run_captured([&] { VESK_UTL::VESK_UTL_MODEL1CHECKFNAME(n); });
        EXPECT_FALSE(r.stopped);
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(VeskUnits, CheckFnameRejects) {
    const std::string missing = path("missing.txt");
    // An absolute name starts with a slash, which would end a free-format
    // read before any number: it is still tested as a file.
    for (const std::string& n : {missing, std::string("3x.txt"), std::string(",5")}) {
        SCOPED_TRACE(n);
        const StopOutcome r = run_captured([&] { VESK_UTL::VESK_UTL_MODEL1CHECKFNAME(n); });
        EXPECT_TRUE(r.stopped);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find("File " + n + " does not exist !"), std::string::npos) << r.out;
    }

    // The second argument chooses what an error does: 0 stops the run, a positive unit receives
    // the message and a negative value drops it. Blanks alone count as no name.
    const StopOutcome blank = run_captured([] { VESK_UTL::VESK_UTL_MODEL1CHECKFNAME("    ", 0); });
    EXPECT_TRUE(blank.stopped);
    EXPECT_NE(blank.out.find("No file given"), std::string::npos);

    // Logged to a unit: the run goes on.
    ASSERT_EQ(OSD_OPEN2(60, 0, path("check.log"), "REPLACE"), 0);
    const StopOutcome logged = run_captured([&] {
        VESK_UTL::VESK_UTL_MODEL1CHECKFNAME("  " + missing, 60);
        VESK_UTL::VESK_UTL_MODEL1CHECKFNAME("", 60);
    });
    EXPECT_FALSE(logged.stopped);
    EXPECT_EQ(logged.out, "");
    // The log is closed before it is read so that its lines are complete on disk. The name was
    // passed with two leading blanks but is logged with a single one, so it is trimmed first.
    fio::close(60);
    EXPECT_EQ(read_file(path("check.log")),
              " Error:\n " + missing + " does not exist!\n Error:\n   No file given\n");

    // Ignored.
    const StopOutcome ignored = run_captured([&] {
        VESK_UTL::VESK_UTL_MODEL1CHECKFNAME(missing, -1);
        VESK_UTL::VESK_UTL_MODEL1CHECKFNAME("", -1);
    });
    EXPECT_FALSE(ignored.stopped);
    EXPECT_EQ(ignored.out, "");
}

TEST(VeskGetFname, NameFromALine) {
    struct Case {
        std::string line;
        std::string name;
    };
    // Quotes take precedence: the name is what lies between the first and the last one of the same
    // kind. Without quotes it is the last item of the line, with blanks and commas as separators,
    // so "1,2,last.vgf" gives last.vgf.
    const std::vector<Case> cases = {
        {"file = 'my heads.txt'", "my heads.txt"},
        {"a \"b c.txt\" d", "b c.txt"},
        {"one two three.txt   ", "three.txt"},
        {"1,2,last.vgf", "last.vgf"},
        {"  x.txt", "x.txt"},
        {"single", "single"},
        {"'a' and 'b'", "a' and 'b"},            // first to last quote
        {"say \"it's\" 'x.txt'", "s\" 'x.txt"},  // the apostrophe is looked for first
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(VESK_UTL::VESK_UTL_GETFNAME(c.line), c.name);
    }
    // The name is cut to 256 characters, but the line is not cut before the search: its closing
    // quote at position 302 is still found, or the call would stop.
    EXPECT_EQ(VESK_UTL::VESK_UTL_GETFNAME("'" + std::string(300, 'n') + "'").size(), 256u);
}

TEST(VeskGetFname, MissingSecondQuoteStops) {
    // The first and the last double quote are the same character here, which means that the second
    // is missing. The message repeats the line without its trailing blanks.
    const StopOutcome r = run_captured([] { VESK_UTL::VESK_UTL_GETFNAME("file = \"heads.txt   "); });
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Missing second quote \" in line:\nfile = \"heads.txt\n"), std::string::npos)
        << r.out;
}

// ---------------------------------------------------------------- raster header

// A single-precision raster file: header records, then whatever follows.
struct RasterHeader {
    // The defaults agree with each other: 40 over 4 columns and 30 over 3 rows both give cells of
    // 10. A test that changes the counts or the extent must also change the cell sizes it passes
    // as tail.
    std::int32_t ncol = 4, nrow = 3;
    float xmin = 100, xmax = 140, ymin = 200, ymax = 230, vmin = 0, vmax = 1, nodata = -9999;
    // The first byte is read back as ieq and the second as itb.
    std::array<std::int8_t, 4> flags{0, 0, 0, 0};
};

void write_raster(const fs::path& p, const RasterHeader& h, const std::vector<float>& tail) {
    std::ofstream out(p, std::ios::binary);
    auto put4 = [&](const void* v) { out.write(static_cast<const char*>(v), 4); };
    // This is the word that UTL_PUTRECORDLENGTH gives for records of 4 bytes. The header is
    // written as 11 items of 4 bytes, 44 bytes in all, before the tail.
    const std::int32_t word = 1271;
    put4(&word);
    put4(&h.ncol);
    put4(&h.nrow);
    // The file holds both x limits before the y limits, while the reader returns xmin, ymin, xmax,
    // ymax; mixing up the two orders would swap values without any error.
    for (float v : {h.xmin, h.xmax, h.ymin, h.ymax, h.vmin, h.vmax, h.nodata}) put4(&v);
    put4(h.flags.data());
    for (float v : tail) put4(&v);
}

struct HeaderRead {
    // The counts, flags and cell size start at -1, so that a result of 0 can only come from the
    // reader.
    int iu = 0, nrow = -1, ncol = -1, ieq = -1, itb = -1;
    double nodata = 0, xmin = 0, ymin = 0, xmax = 0, ymax = 0, cs = -1;
};

HeaderRead read_header(const std::string& name, int iu = 0) {
    HeaderRead h;
    h.iu = iu;
    VESK_UTL::VESK_UTL_READOPENFILE(h.iu, h.nrow, h.ncol, name, h.nodata, h.xmin, h.ymin, h.xmax,
                                    h.ymax, h.cs, h.ieq, h.itb);
    return h;
}

TEST_F(VeskUnits, ReadOpenFileEquidistant) {
    RasterHeader rh;
    // The first two tail values are the cell sizes in x and y; the rest stands for cell data that
    // the header read must leave alone.
    write_raster(dir() / "eq.vgf", rh, {10, 10, 1, 2, 3});
    const HeaderRead h = read_header(path("eq.vgf"));
    EXPECT_EQ(h.iu, 20);
    EXPECT_TRUE(fio::is_open(20));
    EXPECT_EQ(h.ncol, 4);
    EXPECT_EQ(h.nrow, 3);
    EXPECT_EQ(h.xmin, 100);
    EXPECT_EQ(h.xmax, 140);
    EXPECT_EQ(h.ymin, 200);
    EXPECT_EQ(h.ymax, 230);
    EXPECT_EQ(h.nodata, -9999);
    EXPECT_EQ(h.ieq, 0);
    EXPECT_EQ(h.itb, 0);
    EXPECT_EQ(h.cs, 10);
}

TEST_F(VeskUnits, ReadOpenFileFlagBytes) {
    struct Case {
        std::array<std::int8_t, 4> flags;
        std::vector<float> tail;
        int ieq, itb;
        double cs;
        bool nonequidistant_line;
    };
    // The tail depends on the flags. Equidistant files start with two cell sizes, the others have
    // none and end with 4 column widths and 3 row heights. Top and bottom come after the cell
    // sizes but before the widths. The size of 25 differs from the 10 that the extent gives, which
    // proves that cs is read and not computed.
    const std::vector<Case> cases = {
        // Top and bottom present: the flag word is no longer 0 or 1.
        {{0, 1, 0, 0}, {25, 25, 5, -5}, 0, 1, 25, false},
        {{1, 0, 0, 0}, {10, 10, 10, 10, 10, 10, 10}, 1, 0, 0, true},
        {{1, 1, 0, 0}, {5, -5, 10, 10, 10, 10, 10, 10, 10}, 1, 1, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("flags " + std::to_string(c.flags[0]) + "," + std::to_string(c.flags[1]));
        RasterHeader rh;
        rh.flags = c.flags;
        write_raster(dir() / "f.vgf", rh, c.tail);
        HeaderRead h;
        const StopOutcome r = run_captured([&] { h = read_header(path("f.vgf"), 44); });
        EXPECT_FALSE(r.stopped);
        EXPECT_EQ(h.iu, 44);
        EXPECT_EQ(h.ieq, c.ieq);
        EXPECT_EQ(h.itb, c.itb);
        EXPECT_EQ(h.cs, c.cs);
        EXPECT_EQ(r.out.find("Non-equidistantial VGF is used!") != std::string::npos, c.nonequidistant_line)
            << r.out;
        // The next case asks for unit 44 again, so it must be free by then.
        fio::close(44);
    }
}

TEST_F(VeskUnits, ReadOpenFileErrors) {
    RasterHeader rh;
    // Only square cells are accepted for an equidistant raster, so sizes of 10 and 12 stop the
    // read.
    write_raster(dir() / "dxdy.vgf", rh, {10, 12});
    const StopOutcome unequal = run_captured([&] { read_header(path("dxdy.vgf")); });
    EXPECT_TRUE(unequal.stopped);
    EXPECT_EQ(unequal.status, 1);
    EXPECT_NE(unequal.out.find(path("dxdy.vgf") + ": dx ne dy"), std::string::npos) << unequal.out;
    fio::close(20);

    const StopOutcome missing = run_captured([&] { read_header(path("none.vgf")); });
    EXPECT_TRUE(missing.stopped);
    EXPECT_NE(missing.out.find("File " + path("none.vgf") + " does not exist !"), std::string::npos);

    // A header cut short before the cell sizes is a run-time read error.
    write_raster(dir() / "short.vgf", rh, {});
    int iu = 0;
    // The stop is caught directly to look at its own message. Status 2 sets this read error apart
    // from the checks above, which stop with 1. FAIL is reached only if the read returns normally.
    try {
        read_header(path("short.vgf"), iu);
        FAIL() << "no stop";
    } catch (const vesk::VeskStop& s) {
        EXPECT_EQ(s.status(), 2);
        EXPECT_NE(s.message().find("short.vgf"), std::string::npos) << s.message();
    }
}

}  // namespace
