// Opening files from option words.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "fio_units.hpp"
#include "osd_open.hpp"
#include "vesk_stop.hpp"
#include "vesk_test_support.hpp"
#include "vuv7mpi.hpp"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// The tests share these two unit numbers, and TearDown closes just these two. A test that opens a
// file on another number has to close it itself.
constexpr int kU1 = 71;
constexpr int kU2 = 72;

using vesk_test::read_file;
using vesk_test::write_file;

// Each test gets a new fixture object with its own ScratchDir base. TearDown runs before that
// object is destroyed, so the units are closed before the scratch folder object goes away.
class OsdOpen : public ::testing::Test, protected vesk_test::ScratchDir {
protected:
    OsdOpen() : ScratchDir("vesk_osdopen") {}
    // Runs even when an ASSERT has ended the test body early. Many tests get here with one or both
    // units already closed, so fio::close has to accept a unit without a file.
    void TearDown() override {
        fio::close(kU1);
        fio::close(kU2);
    }
};

// Checks the parser directly, without a file name or a unit, so a wrong mapping shows up here
// apart from errors in opening.
TEST(OsdOpenOptions, WordsMapToTheOpen) {
    using S = fio::Status;
    using F = fio::Form;
    using A = fio::Access;
    using C = fio::CarriageControl;
    using R = fio::Action;
    // The rows fill this struct by position: options and recl go in, the rest is expected back.
    // The three bools in a row are easy to swap without a compile error.
    struct Case {
        std::string options;
        int recl;
        S status;
        F form;
        A access;
        C carriage;
        R action;
        bool shared;
        bool replace;
        bool per_process;
        std::int64_t recl_bytes;
    };
    // Carriage control follows the form unless LIST or NONE is given: List for formatted, None for
    // unformatted. The record length counts only with DIRECT, so 99 in the first row gives 0.
    // "NEW,UNKNOWN" ends with status Unknown and so loses the per-process name that NEW alone
    // would bring.
    const std::vector<Case> cases = {
        {"", 99, S::Unknown, F::Formatted, A::Sequential, C::List, R::ReadWrite, false, false, false, 0},
        {"old,formatted,readonly,shared", 0, S::Old, F::Formatted, A::Sequential, C::List, R::Read, true, false, false, 0},
        {"OLD,FORMATTED,READONLY,SHARED", 0, S::Old, F::Formatted, A::Sequential, C::List, R::Read, true, false, false, 0},
        // The last word of a group wins.
        {"OLD,UNKNOWN", 0, S::Unknown, F::Formatted, A::Sequential, C::List, R::ReadWrite, false, false, false, 0},
        {"UNFORMATTED,FORMATTED", 0, S::Unknown, F::Formatted, A::Sequential, C::List, R::ReadWrite, false, false, false, 0},
        {"UNFORMATTED", 0, S::Unknown, F::Unformatted, A::Sequential, C::None, R::ReadWrite, false, false, false, 0},
        {"UNFORMATTED LIST", 0, S::Unknown, F::Unformatted, A::Sequential, C::List, R::ReadWrite, false, false, false, 0},
        {"NONE,FORMATTED", 0, S::Unknown, F::Formatted, A::Sequential, C::None, R::ReadWrite, false, false, false, 0},
        {"OLD,FORMATTED,APPEND", 0, S::Old, F::Formatted, A::Append, C::List, R::ReadWrite, false, false, false, 0},
        // Unknown words and empty words between separators are ignored.
        {"WRITE,UNKNOWN,FORMATTED", 0, S::Unknown, F::Formatted, A::Sequential, C::List, R::ReadWrite, false, false, false, 0},
        {" ,,OLD, ,, APPEND ", 0, S::Old, F::Formatted, A::Append, C::List, R::ReadWrite, false, false, false, 0},
        // A word of 20 characters is cut to 16 and matches nothing.
        {"DIRECT,SEQUENTIALSEQUENTIAL", 8, S::Unknown, F::Formatted, A::Direct, C::List, R::ReadWrite, false, false, false, 8},
        // Record lengths: unformatted in whole 4-byte words, formatted as given.
        {"OLD,UNFORMATTED,DIRECT,NONE,SHARED", 4, S::Old, F::Unformatted, A::Direct, C::None, R::ReadWrite, true, false, false, 4},
        {"OLD,UNFORMATTED,DIRECT", 6, S::Old, F::Unformatted, A::Direct, C::None, R::ReadWrite, false, false, false, 4},
        {"OLD,FORMATTED,DIRECT", 6, S::Old, F::Formatted, A::Direct, C::List, R::ReadWrite, false, false, false, 6},
        // Per-process names: on for NEW or REPLACE, the first of MPI/NOMPI decides.
        {"REPLACE,FORMATTED,SEQUENTIAL", 0, S::Unknown, F::Formatted, A::Sequential, C::List, R::ReadWrite, false, true, true, 0},
        {"REPLACE,FORMATTED,SEQUENTIAL,NOMPI", 0, S::Unknown, F::Formatted, A::Sequential, C::List, R::ReadWrite, false, true, false, 0},
        {"NEW", 0, S::New, F::Formatted, A::Sequential, C::List, R::ReadWrite, false, false, true, 0},
        {"NEW,UNKNOWN", 0, S::Unknown, F::Formatted, A::Sequential, C::List, R::ReadWrite, false, false, false, 0},
        {"OLD,MPI,NOMPI", 0, S::Old, F::Formatted, A::Sequential, C::List, R::ReadWrite, false, false, true, 0},
        {"NEW,NOMPI,MPI", 0, S::New, F::Formatted, A::Sequential, C::List, R::ReadWrite, false, false, false, 0},
        {"nompi,replace", 0, S::Unknown, F::Formatted, A::Sequential, C::List, R::ReadWrite, false, true, false, 0},
    };
    for (const auto& c : cases) {
        // The EXPECT lines do not end the loop, so the trace tells which row a failure belongs to.
        // The brackets make leading and trailing blanks visible.
        SCOPED_TRACE("options [" + c.options + "] recl " + std::to_string(c.recl));
        const auto r = osd_detail::parse_open_options(c.options, c.recl);
        EXPECT_EQ(r.spec.status, c.status);
        EXPECT_EQ(r.spec.form, c.form);
        EXPECT_EQ(r.spec.access, c.access);
        EXPECT_EQ(r.spec.carriage, c.carriage);
        EXPECT_EQ(r.spec.action, c.action);
        EXPECT_EQ(r.spec.shared, c.shared);
        EXPECT_EQ(r.replace, c.replace);
        EXPECT_EQ(r.per_process, c.per_process);
        EXPECT_EQ(r.spec.recl, c.recl_bytes);
    }
}

TEST_F(OsdOpen, EmptyOptionsCreateAWritableTextFile) {
    const std::string f = path("plain.txt");
    ASSERT_EQ(OSD_OPEN2(kU1, 0, f, ""), 0);
    fio::Unit& u = fio::unit(kU1);
    EXPECT_EQ(u.form(), fio::Form::Formatted);
    EXPECT_EQ(u.access(), fio::Access::Sequential);
    EXPECT_EQ(u.action(), fio::Action::ReadWrite);
    EXPECT_EQ(u.write_record("line"), 0);
    // Closed before the file is read back, so that the record has surely reached the disk. The
    // newline in the expected text comes from ending the record, not from the caller.
    fio::close(kU1);
    EXPECT_EQ(read_file(f), "line\n");
}

// An open that cannot succeed reports through its return value alone. All three attempts use kU1,
// which has to be left closed.
TEST_F(OsdOpen, FailedOpensReturnNonZeroAndPrintNothing) {
    const std::string existing = path("keep.txt");
    write_file(existing, "precious\n");

    // The results are kept and checked only after the capture ends. Failure messages go to
    // standard output too and would otherwise land in the captured text.
    testing::internal::CaptureStdout();
    const int missing_old = OSD_OPEN2(kU1, 0, path("missing.txt"), "OLD,FORMATTED,SEQUENTIAL,SHARED");
    // NOMPI keeps the plain name, so NEW really meets the existing file.
    const int new_on_existing = OSD_OPEN2(kU1, 0, existing, "NEW,NOMPI");
    // The record length passed is 0, which DIRECT cannot work with.
    const int direct_without_recl = OSD_OPEN2(kU1, 0, path("d.bin"), "UNFORMATTED,DIRECT");
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_NE(missing_old, 0);
    EXPECT_NE(new_on_existing, 0);
    EXPECT_NE(direct_without_recl, 0);
    EXPECT_FALSE(fio::is_open(kU1));
    EXPECT_EQ(out, "");
    EXPECT_EQ(read_file(existing), "precious\n");
    EXPECT_FALSE(fs::exists(path("missing.txt")));
}

TEST_F(OsdOpen, ReplaceDeletesTheOldFileFirst) {
    const std::string f = path("out.txt");

    // Without REPLACE an existing file keeps its contents until written.
    write_file(f, "old contents\n");
    ASSERT_EQ(OSD_OPEN2(kU1, 0, f, "UNKNOWN,FORMATTED"), 0);
    fio::close(kU1);
    EXPECT_EQ(read_file(f), "old contents\n");

    ASSERT_EQ(OSD_OPEN2(kU1, 0, f, "REPLACE,FORMATTED,SEQUENTIAL"), 0);
    fio::close(kU1);
    EXPECT_EQ(read_file(f), "");

    // NEW with REPLACE succeeds on an existing file.
    write_file(f, "again\n");
    // NEW alone fails on an existing file, as the test above shows, so success here means the
    // deletion came before the open.
    ASSERT_EQ(OSD_OPEN2(kU1, 0, f, "NEW,REPLACE"), 0);
    fio::write_line(kU1, "fresh");
    fio::close(kU1);
    EXPECT_EQ(read_file(f), "fresh\n");

    // REPLACE on a missing file simply creates it.
    const std::string g = path("new.txt");
    ASSERT_EQ(OSD_OPEN2(kU2, 0, g, "REPLACE"), 0);
    EXPECT_TRUE(fs::exists(g));
}

TEST_F(OsdOpen, FailedDeletionForReplaceStopsNamingTheFile) {
    const std::string f = path("busy.txt");
    write_file(f, "x\n");
    // Open for reading on another unit: the file layer refuses to reopen it
    // for writing, so the deletion cannot happen.
    ASSERT_EQ(OSD_OPEN2(kU1, 0, f, "READONLY,SHARED,OLD"), 0);
    try {
        // The second unit is needed for the conflict, because opening kU1 again would first give
        // up the file it holds. Unlike an ordinary failed open, this one leaves by exception, not
        // by a return code.
        OSD_OPEN2(kU2, 0, f, "REPLACE,FORMATTED,SEQUENTIAL");
        FAIL() << "no stop";
    } catch (const vesk::VeskStop& s) {
        EXPECT_EQ(s.status(), 2);
        EXPECT_NE(s.message().find("busy.txt"), std::string::npos) << s.message();
    }
    EXPECT_EQ(read_file(f), "x\n");
}

// The field ends in blanks, a NUL and blanks again, so trimming must take both kinds in any order.
// Removing blanks alone would stop at the NUL.
TEST_F(OsdOpen, NameIsTakenWithoutTrailingBlanksAndNuls) {
    const std::string f = path("padded.txt");
    std::string field = f + "   ";
    // Added as a single character, because a string literal holding just a NUL would append
    // nothing.
    field += '\0';
    field += "  ";
    ASSERT_EQ(OSD_OPEN2(kU1, 0, field, "REPLACE"), 0);
    EXPECT_EQ(fio::unit_name(kU1), f);
}

TEST_F(OsdOpen, AppendAndReadOnly) {
    const std::string f = path("log.txt");
    write_file(f, "first\n");
    ASSERT_EQ(OSD_OPEN2(kU1, 0, f, "OLD,FORMATTED,APPEND"), 0);
    fio::write_line(kU1, "second");
    fio::close(kU1);
    EXPECT_EQ(read_file(f), "first\nsecond\n");

    ASSERT_EQ(OSD_OPEN2(kU1, 0, f, "readonly,shared"), 0);
    EXPECT_EQ(fio::unit(kU1).action(), fio::Action::Read);
    // A write to a read-only unit is refused with a code. The read below still returns the first
    // record, so the refused write has not moved the position.
    EXPECT_NE(fio::unit(kU1).write_record("not allowed"), 0);
    std::string line;
    EXPECT_EQ(fio::unit(kU1).read_record(line), 0);
    EXPECT_EQ(line, "first");
}

TEST_F(OsdOpen, DirectRecordLengths) {
    // Unformatted, RECL 6: records of 4 bytes.
    const std::string ub = path("u.bin");
    // 6 / 4 gives one whole word, so a record holds 4 bytes.
    ASSERT_EQ(OSD_OPEN2(kU1, 6, ub, "REPLACE,UNFORMATTED,DIRECT"), 0);
    const std::array<std::byte, 4> four{std::byte{1}, std::byte{2}, std::byte{3}, std::byte{4}};
    // Record numbers start at 1, so record 3 covers bytes 8 to 11 and the file ends at 3 * 4 = 12
    // bytes. With 6-byte records it would start at byte 12 instead.
    ASSERT_EQ(fio::unit(kU1).write_direct(3, four), 0);
    fio::close(kU1);
    EXPECT_EQ(fs::file_size(ub), 12u);

    // Formatted, RECL 6: records of 6 characters.
    const std::string fb = path("f.dat");
    // The text has no line ends: record 1 is characters 1 to 6 and record 2 is characters 7 to 12,
    // "ghijkl".
    write_file(fb, "abcdefghijkl");
    ASSERT_EQ(OSD_OPEN2(kU1, 6, fb, "OLD,FORMATTED,DIRECT"), 0);
    EXPECT_EQ(fio::unit(kU1).recl(), 6);
    std::string rec;
    ASSERT_EQ(fio::unit(kU1).read_direct_text(2, rec), 0);
    EXPECT_EQ(rec, "ghijkl");
}

TEST_F(OsdOpen, PerProcessNamesInAParallelRun) {
    // Acts as rank 1 of 2 while the object lives. It needs a name, since an unnamed temporary
    // would be gone before the first open.
    const vesk_test::FakeRank rank1(1, 2);

    // kU1 is opened again and again without a close in between, so each open has to release the
    // file before it.
    ASSERT_EQ(OSD_OPEN2(kU1, 0, path("heads.txt"), "REPLACE,FORMATTED,SEQUENTIAL"), 0);
    EXPECT_EQ(fio::unit_name(kU1), path("heads_p001.txt"));
    // Also creates the plain heads.txt that the OLD open at the end of this test needs.
    ASSERT_EQ(OSD_OPEN2(kU1, 0, path("heads.txt"), "REPLACE,FORMATTED,SEQUENTIAL,NOMPI"), 0);
    EXPECT_EQ(fio::unit_name(kU1), path("heads.txt"));
    ASSERT_EQ(OSD_OPEN2(kU1, 0, path("new.dat"), "NEW"), 0);
    EXPECT_EQ(fio::unit_name(kU1), path("new_p001.dat"));
    // MPI turns the per-process name on by itself, without NEW or REPLACE.
    ASSERT_EQ(OSD_OPEN2(kU1, 0, path("flux.vgf"), "UNKNOWN,MPI"), 0);
    EXPECT_EQ(fio::unit_name(kU1), path("flux_p001.vgf"));
    // An input opened with OLD keeps its name.
    ASSERT_EQ(OSD_OPEN2(kU1, 0, path("heads.txt"), "OLD,FORMATTED,SEQUENTIAL,SHARED"), 0);
    EXPECT_EQ(fio::unit_name(kU1), path("heads.txt"));
}

TEST_F(OsdOpen, SerialRunNeverRenames) {
    // A parallel setting left behind by another test would make the name check below meaningless,
    // so the test stops here in that case.
    ASSERT_EQ(PKSMPI_ZOR::MPIPAR, 0);
    // Both NEW and MPI ask for a per-process name, yet a serial run keeps the plain one.
    ASSERT_EQ(OSD_OPEN2(kU1, 0, path("new.dat"), "NEW,MPI"), 0);
    EXPECT_EQ(fio::unit_name(kU1), path("new.dat"));
}

}  // namespace
