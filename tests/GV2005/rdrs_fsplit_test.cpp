// Output-file table: registration, splitting by size (64-bit sizes, one
// piece per call, the limits), layer selection of SAVE BUDGET / SAVE HEAD
// lines and the per-grid switching.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bas_out_fixture.hpp"
#include "cfn_string.hpp"
#include "fio_units.hpp"
#include "rdrs_fsplit.hpp"
#include "vuv7mpiutl.hpp"

namespace {

using basout_test::BasOutTest;
using basout_test::kList;
namespace fs = std::filesystem;

// Shared steps for the tests below. FSPLITINIT adds entries to the current table FSPLITMODULE::g,
// and a test that switches pieces stores that table under grid 1 with FSPLITPSV(1) before it calls
// SPLITFILES(kList, 1).
class OutputFileTable : public BasOutTest {
protected:
    // Registers a split file and opens its first piece on the unit.
    std::string split_file(int iu, const std::string& name, float limit, bool binary = true,
                           const std::string& status = "REPLACE") {
        // FSPLITINIT rewrites fname in place, so from the next line on it ends in .001, and that
        // numbered path is what the caller gets back. The status goes only into the table;
        // open_output is not given it.
        std::string fname = path(name);
        FSPLITINIT(iu, fname, binary ? "UNFORMATTED" : "FORMATTED", "SEQUENTIAL", status, "READWRITE", limit, "size");
        open_output(iu, fs::path(fname).filename().string(), binary);
        return fname;
    }
    // Writes one unformatted record of payload bytes plus 8 bytes of record markers, so a payload
    // of 92 takes 100 bytes on disk. The flush makes the file's size on disk include the record.
    static void write_record(int iu, std::size_t payload) {
        fio::URecordWriter w;
        for (std::size_t i = 0; i < payload; ++i) w.put_text("x");
        ASSERT_EQ(w.write(iu), 0);
        fio::flush_all();
    }
    // Returns what fn prints on standard output. The flush comes before take() so that text still
    // buffered in a unit falls inside the capture.
    static std::string captured_console(const std::function<void()>& fn) {
        vesk_test::StdoutCapture cap;
        fn();
        fio::flush_all();
        return cap.take();
    }
};

TEST_F(OutputFileTable, RegistrationNumbersSplitFilesOnly) {
    std::string plain = "heads.bin";
    FSPLITINIT(51, plain, "UNFORMATTED", "SEQUENTIAL", "REPLACE", "READWRITE", 1.0E6f, "size");
    EXPECT_EQ(plain, "heads.bin.001");
    // A blank-padded name of fixed length gets its number after the last non-blank character, and
    // the length stays 300. The plain string above grows instead.
    std::string padded = cfn::field("out.lst", 300);
    FSPLITINIT(kList, padded, "FORMATTED", "SEQUENTIAL", "REPLACE", "", 5.0E5f, "size");
    EXPECT_EQ(padded, cfn::field("out.lst.001", 300));
    // Only the size mode numbers a name: a vgf entry is registered with its name unchanged.
    std::string raster = "rasters/head";
    FSPLITINIT(60, raster, "UNFORMATTED", "SEQUENTIAL", "UNKNOWN", "READWRITE", 0.0f, "vgf");
    EXPECT_EQ(raster, "rasters/head");

    const auto& t = *FSPLITMODULE::g;
    ASSERT_EQ(t.NSPLIT, 3);
    // The table keeps the name without its number, as the base from which later piece names are
    // formed.
    EXPECT_EQ(t.SPLFNAME(1), cfn::field("heads.bin", 300));
    EXPECT_EQ(t.SPLSTATUS(1), "REPLACE");
    EXPECT_EQ(t.SPLLIMIT(1), 1.0E6f);
    EXPECT_EQ(t.SPLCOUNT(2), 1);
    EXPECT_EQ(t.SPLMODE(1), FSPLITMODULE::SPLMODE_SIZE);
    EXPECT_EQ(t.SPLMODE(3), FSPLITMODULE::SPLMODE_VGF);

    // The last entry of a unit decides its mode.
    EXPECT_EQ(fsplit::unit_mode(60), FSPLITMODULE::SPLMODE_VGF);
    std::string nc = "out.nc";
    // A second entry for unit 60 is accepted beside the first, and the lookup then reports the
    // newer one. A unit with no entry gives mode 0.
    FSPLITINIT(60, nc, "UNFORMATTED", "SEQUENTIAL", "UNKNOWN", "READWRITE", 0.0f, "nc");
    EXPECT_EQ(fsplit::unit_mode(60), FSPLITMODULE::SPLMODE_NC);
    EXPECT_EQ(fsplit::unit_mode(99), 0);
}

TEST_F(OutputFileTable, FileMovesToTheNextPieceOnceLargerThanItsLimit) {
    const std::string first = split_file(51, "heads.bin", 100.0f);
    FSPLITPSV(1);
    write_record(51, 92);  // exactly 100 bytes: not beyond the limit
    SPLITFILES(kList, 1);
    EXPECT_EQ(fs::path(fio::unit_name(51)).filename(), "heads.bin.001");

    // 4 bytes of payload make a 12-byte record, taking the piece from 100 to 112 bytes and so past
    // the limit. The record stays whole in the first piece, because switching only affects what is
    // written afterwards.
    write_record(51, 4);
    SPLITFILES(kList, 1);
    EXPECT_EQ(fs::path(fio::unit_name(51)).filename(), "heads.bin.002");
    EXPECT_EQ(fio::unit(51).form(), fio::Form::Unformatted);
    EXPECT_EQ(FSPLITMODULE::g->SPLCOUNT(1), 2);
    write_record(51, 8);
    fio::flush_all();
    // 112 = 100 + 12 for the two records before the switch; 16 = 8 + 8 for the one after it.
    EXPECT_EQ(fs::file_size(first), 112u);
    EXPECT_EQ(fs::file_size(path("heads.bin.002")), 16u);
}

TEST_F(OutputFileTable, EverySplitEntryMovesAtMostOnePiecePerCall) {
    split_file(51, "a.bin", 10.0f);
    split_file(52, "b.txt", 10.0f, false);
    split_file(53, "skipped.bin", 10.0f);
    fio::close(53);  // closed by its package: no status query
    std::string rname = path("raster");
    FSPLITINIT(54, rname, "UNFORMATTED", "SEQUENTIAL", "UNKNOWN", "READWRITE", 0.0f, "vgf");
    open_output(54, "raster", true);
    write_record(54, 500);  // mode 2 is never switched, whatever its size
    // 1008 bytes is about a hundred times the limit of 10, yet the call below advances the unit by
    // a single piece: existing data is not cut up, the unit just goes on in a new file.
    write_record(51, 1000);
    fio::write_line(52, std::string(200, 'y'));
    FSPLITPSV(1);

    SPLITFILES(kList, 1);
    EXPECT_EQ(fs::path(fio::unit_name(51)).filename(), "a.bin.002");
    EXPECT_EQ(fs::path(fio::unit_name(52)).filename(), "b.txt.002");
    EXPECT_EQ(fs::path(fio::unit_name(54)).filename(), "raster");
    // A closed unit must be passed over, not reopened under the next number, and the entry after
    // it is still handled.
    EXPECT_FALSE(fio::is_open(53));
    SPLITFILES(kList, 1);  // the new pieces are still empty
    EXPECT_EQ(FSPLITMODULE::g->SPLCOUNT(1), 2);
    EXPECT_EQ(FSPLITMODULE::g->SPLCOUNT(2), 2);
}

TEST_F(OutputFileTable, ListingFileSplitsWithoutLosingLines) {
    std::string name = path("run.lst");
    FSPLITINIT(kList, name, "FORMATTED", "SEQUENTIAL", "REPLACE", "", 50.0f, "size");
    // The listing unit has to be released before it can be connected to run.lst.001, the name
    // FSPLITINIT has just put into name.
    fio::close(kList);
    fio::OpenSpec spec;
    spec.status = fio::Status::Replace;
    ASSERT_EQ(fio::open(kList, name, spec), 0);
    FSPLITPSV(1);
    // 60 characters already exceed the limit of 50, so the next call moves the listing on. The
    // line must remain complete in the first piece and the following one must open the second.
    fio::write_line(kList, std::string(60, 'a'));
    SPLITFILES(kList, 1);
    fio::write_line(kList, "after the split");
    EXPECT_EQ(read_all(path("run.lst.001")), std::string(60, 'a') + "\n");
    EXPECT_EQ(read_all(path("run.lst.002")), "after the split\n");
}

TEST_F(OutputFileTable, SizesBeyondTwoGigabytesAreMeasured) {
    std::string name = path("big.bin");
    FSPLITINIT(55, name, "UNFORMATTED", "SEQUENTIAL", "REPLACE", "READWRITE", 2.5E9f, "size");
    { std::ofstream create(name); }
    std::error_code ec;
    // 3 * 2^30 = 3221225472 bytes lies above the limit of 2.5E9 and above the signed 32-bit
    // maximum of 2147483647. Wrapped to 32 bits it would be -1073741824, below the limit, and no
    // switch would follow.
    fs::resize_file(name, 3ull << 30, ec);  // sparse: no disk space used
    if (ec) GTEST_SKIP() << "cannot make a sparse file here: " << ec.message();
    fio::OpenSpec spec;
    // Old with Append keeps the enlarged file as it is; Replace would start it again from zero
    // bytes.
    spec.status = fio::Status::Old;
    spec.form = fio::Form::Unformatted;
    spec.access = fio::Access::Append;
    ASSERT_EQ(fio::open(55, name, spec), 0);
    // This unit was not opened through open_output, so it is entered in the fixture's list of
    // opened units by hand.
    opened_.push_back(55);
    FSPLITPSV(1);
    SPLITFILES(kList, 1);
    EXPECT_EQ(fs::path(fio::unit_name(55)).filename(), "big.bin.002");
    // name is big.bin.001 here, which the unit has left by now.
    fs::remove(name);
}

TEST_F(OutputFileTable, LimitsStopWithAMessage) {
    // The last piece number.
    split_file(51, "heads.bin", 1.0f);
    // The count is set directly instead of making 999 files. One more piece would need a fourth
    // digit in the suffix.
    FSPLITMODULE::g->SPLCOUNT(1) = 999;
    FSPLITPSV(1);
    write_record(51, 8);
    EXPECT_EQ(stop_status([] { SPLITFILES(kList, 1); }), 99);
    EXPECT_NE(listing().find(" HAS REACHED ITS LAST PIECE NUMBER 999\n  -- STOP EXECUTION (SPLITFILES)\n"),
              std::string::npos);

    // A 101st entry.
    for (int i = FSPLITMODULE::g->NSPLIT; i < FSPLITMODULE::MXSPLIT; ++i) {
        // One entry exists already, so i starts at 1 and the loop fills the table exactly to
        // MXSPLIT. The vgf mode leaves the names alone, so no other limit is met first.
        std::string n = "f" + std::to_string(i);
        FSPLITINIT(100 + i, n, "UNFORMATTED", "SEQUENTIAL", "UNKNOWN", "READWRITE", 0.0f, "vgf");
    }
    std::string extra = "extra";
    EXPECT_EQ(stop_status([&] {
                  FSPLITINIT(300, extra, "UNFORMATTED", "SEQUENTIAL", "UNKNOWN", "READWRITE", 0.0f, "vgf");
              }),
              99);
    // The refused entry must not have been counted.
    EXPECT_EQ(FSPLITMODULE::g->NSPLIT, FSPLITMODULE::MXSPLIT);

    // A numbered name that would not fit its 300 characters.
    FSPLITNULL(1);
    // The full table was dropped first, otherwise its entry limit would stop this call. 297
    // characters plus the 4 of .001 make 301, one too many.
    std::string longname(297, 'n');
    EXPECT_EQ(stop_status([&] {
                  FSPLITINIT(56, longname, "UNFORMATTED", "SEQUENTIAL", "REPLACE", "READWRITE", 1.0f, "size");
              }),
              99);
}

TEST_F(OutputFileTable, FailedReopenStopsWithTheOpenReport) {
    // Status OLD demands an existing file, and heads.bin.002 does not exist, so the switch fails
    // on opening it. The first piece opens normally because open_output does not use this status.
    split_file(51, "heads.bin", 1.0f, true, "OLD");
    FSPLITPSV(1);
    write_record(51, 8);
    std::string console;
    int status = 0;
    // The stop status is passed out through the captured variable, since captured_console returns
    // only the text.
    console = captured_console([&] { status = stop_status([] { SPLITFILES(kList, 1); }); });
    EXPECT_EQ(status, 99);
    // The name is padded to 300 characters, the status to 7 and the other three fields to 20. The
    // same block must appear both in the listing and on the console.
    const std::string block = " *** ERROR OPENING FILE \"" + cfn::field(path("heads.bin.002"), 300) +
                              "\" ON UNIT    51\n"
                              "       SPECIFIED FILE STATUS: OLD    \n"
                              "       SPECIFIED FILE FORMAT: UNFORMATTED         \n"
                              "       SPECIFIED FILE ACCESS: SEQUENTIAL          \n"
                              "       SPECIFIED FILE ACTION: READWRITE           \n"
                              "  -- STOP EXECUTION (FSPLITINIT)\n";
    EXPECT_NE(listing().find("\n" + block), std::string::npos);
    EXPECT_NE(console.find(block), std::string::npos);
}

TEST_F(OutputFileTable, SaveBudgetAndSaveHeadSelectLayers) {
    std::string r1 = "budget";
    FSPLITINIT(51, r1, "UNFORMATTED", "SEQUENTIAL", "UNKNOWN", "READWRITE", 0.0f, "vgf");
    std::string r2 = "heads";
    FSPLITINIT(52, r2, "UNFORMATTED", "SEQUENTIAL", "UNKNOWN", "READWRITE", 0.0f, "vgf");
    FSPLITPSV(1);

    // Runs one SAVE line from the column after its second word; returns the
    // next word left on the line and the console output.
    auto save_line = [&](const std::string& text, int kind, std::string* console = nullptr) {
        std::string line = cfn::field(text, 200);
        // find counts from 0 while lloc counts columns from 1. In "SAVE BUDGET 51" BUDGET is found
        // at 5, and 5 + 7 = 12 is the blank after it; for HEAD 5 + 5 = 10 does the same.
        int lloc = static_cast<int>(text.find(kind == 1 ? "BUDGET" : "HEAD")) + (kind == 1 ? 7 : 5);
        const std::string out = captured_console([&] { SPLITBUDGET(0, line, lloc, 3, kList, 0, 0, kind); });
        if (console != nullptr) *console = out;
        int istart = 0, istop = 0, n = 0;
        float r = 0.0f;
        // Reads on from where SPLITBUDGET left lloc, which shows how much of the line it consumed.
        // istart and istop are inclusive columns counted from 1, hence the shift in substr.
        URWORD(line, lloc, istart, istop, 0, n, r, -1, 0);
        return line.substr(static_cast<std::size_t>(istart - 1), static_cast<std::size_t>(istop - istart + 1));
    };
    auto flags = [](int entry) {
        std::vector<int> v;
        for (int k = 1; k <= 3; ++k) v.push_back(FSPLITMODULE::g->SPLLAYSEL(entry, k));
        return v;
    };

    // Layers 1 and 3 are taken, then x ends the list and is itself consumed, so 2 is left over and
    // layer 2 stays unselected.
    EXPECT_EQ(save_line("SAVE BUDGET 51 1 3 x 2", 1), "2");
    EXPECT_EQ(FSPLITMODULE::g->SPLLAYSEL.extent(1), 2);
    EXPECT_EQ(FSPLITMODULE::g->SPLLAYSEL.extent(2), 3);
    EXPECT_EQ(flags(1), (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(FSPLITMODULE::g->SPLNLAY(1), 3);
    // A later line for the same unit adds to the selection: layer 2 joins 1 and 3.
    save_line("SAVE BUDGET 51 2", 1);
    EXPECT_EQ(flags(1), (std::vector<int>{1, 1, 1}));
    // Layer 4 is outside 1 to 3 and ends the list at once, so the valid 1 behind it is not
    // selected either.
    save_line("SAVE BUDGET 52 4 1", 1);
    EXPECT_EQ(flags(2), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(FSPLITMODULE::g->SPLNLAY(2), 3);

    std::string console;
    // A missing unit number and a unit number of 0 are both passed over silently; only a nonzero
    // number without an entry gives the warning, and then the layer list is left unread.
    save_line("SAVE BUDGET", 1, &console);
    EXPECT_EQ(console, "");
    save_line("SAVE BUDGET 0 1", 1, &console);
    EXPECT_EQ(console, "");
    EXPECT_EQ(save_line("SAVE BUDGET 77 1", 1, &console), "1");
    EXPECT_EQ(console, " WARNING. SAVE BUDGET unit number not found.\n");

    // SAVE HEAD takes the head save unit of grid 1.
    GWFBASMODULE::g->IHSVUN = 52;
    // The line has no unit number, so 2 is already a layer. The 0 ends the list, leaving 3 unread.
    EXPECT_EQ(save_line("SAVE HEAD 2 0 3", 2), "3");
    EXPECT_EQ(flags(2), (std::vector<int>{0, 1, 0}));

    // Starts at -1, a value neither result has, so both the index found and the 0 for an unknown
    // unit must really be written.
    int idx = -1;
    SPLITGETIUIDX(52, idx);
    EXPECT_EQ(idx, 2);
    console = captured_console([&] { SPLITGETIUIDX(53, idx); });
    EXPECT_EQ(idx, 0);
    EXPECT_EQ(console, " WARNING. SAVE BUDGET unit number not found.\n");

    // Without any table nothing happens and nothing is written.
    FSPLITNULL(1);
    save_line("SAVE BUDGET 77 1", 1, &console);
    EXPECT_EQ(console, "");
}

TEST_F(OutputFileTable, TablesArePerGridAndForgottenOnReset) {
    // The saved tables outlive a single test, so grid 2 is emptied before it is used.
    FSPLITNULL(2);
    std::string a = "a";
    FSPLITINIT(51, a, "UNFORMATTED", "SEQUENTIAL", "UNKNOWN", "READWRITE", 0.0f, "vgf");
    FSPLITPSV(1);
    // Clearing grid 2 also drops the current pointer, although the table in use was saved for grid
    // 1. The saved copy survives, as the switch back to grid 1 shows.
    FSPLITNULL(2);
    EXPECT_EQ(FSPLITMODULE::g, nullptr);
    std::string b = "b";
    // With no current table FSPLITINIT begins a new one, so unit 61 becomes entry 1 and does not
    // follow unit 51.
    FSPLITINIT(61, b, "UNFORMATTED", "SEQUENTIAL", "UNKNOWN", "READWRITE", 0.0f, "nc");
    FSPLITPSV(2);

    FSPLITPNT(1);
    ASSERT_NE(FSPLITMODULE::g, nullptr);
    EXPECT_EQ(FSPLITMODULE::g->NSPLIT, 1);
    EXPECT_EQ(FSPLITMODULE::g->SPLUNIT(1), 51);
    FSPLITPNT(2);
    EXPECT_EQ(FSPLITMODULE::g->SPLUNIT(1), 61);

    FSPLITNULL(1);
    EXPECT_EQ(FSPLITMODULE::g, nullptr);
    FSPLITPNT(1);  // nothing saved for grid 1: the current table stays as it is
    EXPECT_EQ(FSPLITMODULE::g, nullptr);
    // Clearing grid 1 left the table of grid 2 intact, so it can still be made current.
    FSPLITPNT(2);
    EXPECT_EQ(FSPLITMODULE::g->SPLUNIT(1), 61);
    FSPLITNULL(2);
}

}  // namespace
