// Free units, byte positions and file status on open units.
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fio_units.hpp"
#include "osd.hpp"
#include "osd_open.hpp"
#include "vesk_stop.hpp"
#include "vesk_test_support.hpp"

namespace fs = std::filesystem;

namespace {

// First of the six units, 81 to 86, that the tests use; TearDown closes exactly these, so a test
// that opens a higher one must widen the loop there.
constexpr int kOsdUnitsU = 81;

class OsdUnits : public ::testing::Test, protected vesk_test::ScratchDir {
protected:
    OsdUnits() : ScratchDir("vesk_osdunits") {}
    // Runs after a failed ASSERT too, so no unit stays connected for the next test. Units a test
    // never opened are closed as well.
    void TearDown() override {
        for (int u = kOsdUnitsU; u <= kOsdUnitsU + 5; ++u) fio::close(u);
    }
    // A failed read is recorded but does not end the test, since ASSERT_EQ cannot be used in a
    // function that returns a value.
    std::string next_line(int u) {
        std::string line;
        EXPECT_EQ(fio::unit(u).read_record(line), 0);
        return line;
    }
};

TEST_F(OsdUnits, GetlunFindsTheLowestFreeUnit) {
    put("a.txt", "a\n");
    ASSERT_EQ(OSD_OPEN2(kOsdUnitsU, 0, path("a.txt"), "OLD,READONLY,SHARED"), 0);
    ASSERT_EQ(OSD_OPEN2(kOsdUnitsU + 1, 0, path("a.txt"), "OLD,READONLY,SHARED"), 0);
    // Units 81, 82 and 84 are now taken, which leaves 83 as a gap below an open unit.
    ASSERT_EQ(OSD_OPEN2(kOsdUnitsU + 3, 0, path("a.txt"), "OLD,READONLY,SHARED"), 0);

    EXPECT_EQ(CFN_GETLUN(kOsdUnitsU, kOsdUnitsU + 5), kOsdUnitsU + 2);
    // The search starts at 84, which is taken, so 85 is the answer although 83 is free.
    EXPECT_EQ(CFN_GETLUN(kOsdUnitsU + 3, kOsdUnitsU + 5), kOsdUnitsU + 4);
    EXPECT_EQ(CFN_GETLUN(kOsdUnitsU, kOsdUnitsU + 1), -1);  // all in use
    EXPECT_EQ(CFN_GETLUN(kOsdUnitsU + 5, kOsdUnitsU + 4), -1);  // empty range
    EXPECT_EQ(CFN_GETLUN(kOsdUnitsU + 2, kOsdUnitsU + 2), kOsdUnitsU + 2);
    EXPECT_EQ(CFN_GETLUN(6, 6), -1);  // standard output is connected
}

TEST(OsdUnitsBad, GetlunStopsOnANegativeUnit) {
    try {
        CFN_GETLUN(-3, 10);
        FAIL() << "no stop";
    } catch (const vesk::VeskStop& s) {
        EXPECT_EQ(s.status(), 2);
    }
}

// A position taken with OSD_FTELL and restored with OSD_FSEEK from the start
// of the file resumes reading at the same record, for LF and CRLF text.
TEST_F(OsdUnits, TellThenSeekResumesAtTheSameRecord) {
    for (const std::string eol : {"\n", "\r\n"}) {
        SCOPED_TRACE(eol.size() == 1 ? "LF" : "CRLF");
        put("t.txt", "one" + eol + "two" + eol + "three" + eol);
        ASSERT_EQ(OSD_OPEN2(kOsdUnitsU, 0, path("t.txt"), "OLD,FORMATTED,SEQUENTIAL,SHARED"), 0);
        EXPECT_EQ(next_line(kOsdUnitsU), "one");
        // No position is negative, so this value shows up if OSD_FTELL leaves it unset.
        std::int64_t pos = -7;
        OSD_FTELL(kOsdUnitsU, pos);
        // Three letters and the line end: 4 for LF, 5 for CRLF, the byte where "two" starts.
        EXPECT_EQ(pos, static_cast<std::int64_t>(3 + eol.size()));
        EXPECT_EQ(next_line(kOsdUnitsU), "two");
        EXPECT_EQ(next_line(kOsdUnitsU), "three");
        OSD_FSEEK(kOsdUnitsU, pos, 0);
        EXPECT_EQ(next_line(kOsdUnitsU), "two");
        fio::close(kOsdUnitsU);
    }
}

TEST_F(OsdUnits, SeekOriginsAndUnformattedRecords) {
    ASSERT_EQ(OSD_OPEN2(kOsdUnitsU, 0, path("u.bin"), "REPLACE,UNFORMATTED,SEQUENTIAL"), 0);
    fio::URecordWriter w;
    w.put<std::int32_t>(11);
    ASSERT_EQ(w.write(kOsdUnitsU), 0);
    std::int64_t after_first = 0;
    OSD_FTELL(kOsdUnitsU, after_first);
    EXPECT_EQ(after_first, 12);  // 4-byte marker, 4 bytes, marker
    w.clear();
    w.put<std::int32_t>(22);
    ASSERT_EQ(w.write(kOsdUnitsU), 0);

    fio::URecordReader r;
    std::int32_t v = 0;
    // Both records are written, so the unit stands at byte 24; going back to 12 must also turn it
    // from writing to reading.
    OSD_FSEEK(kOsdUnitsU, after_first, 0);
    ASSERT_EQ(r.read(kOsdUnitsU), 0);
    ASSERT_EQ(r.get(v), 0);
    EXPECT_EQ(v, 22);

    OSD_FSEEK(kOsdUnitsU, -12, 2);  // from the end: the last record
    std::int64_t pos = 0;
    OSD_FTELL(kOsdUnitsU, pos);
    EXPECT_EQ(pos, 12);
    // Asking for the position has not moved it, so 12 - 12 gives byte 0.
    OSD_FSEEK(kOsdUnitsU, -12, 1);  // back from here: the first record
    ASSERT_EQ(r.read(kOsdUnitsU), 0);
    ASSERT_EQ(r.get(v), 0);
    EXPECT_EQ(v, 11);
}

TEST_F(OsdUnits, RefusedSeekReportsAndStops) {
    put("s.txt", "x\n");
    ASSERT_EQ(OSD_OPEN2(kOsdUnitsU, 0, path("s.txt"), "OLD"), 0);
    // A negative offset from a valid origin, then a valid offset from an origin other than the 0,
    // 1 and 2 used above.
    for (const auto& [offset, whence] : std::vector<std::pair<std::int64_t, int>>{{-1, 0}, {0, 7}}) {
        SCOPED_TRACE("offset " + std::to_string(offset) + " whence " + std::to_string(whence));
        // Copies under new names, since a lambda cannot capture structured bindings before C++20.
        const vesk_test::StopOutcome r =
            vesk_test::run_captured([offset = offset, whence = whence] { OSD_FSEEK(kOsdUnitsU, offset, whence); });
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out.rfind(" data is ", 0), 0u) << r.out;
        EXPECT_NE(r.message.find("s.txt"), std::string::npos) << r.message;
    }
}

// Positions and sizes beyond 4 GiB: a sparse file takes no disk space.
TEST_F(OsdUnits, PositionsAndSizesAre64Bit) {
    // Above 2^32 = 4294967296: cut to 32 bits it would come out as 705032827, so a narrow type on
    // the way fails the checks.
    const std::int64_t big = 5'000'000'123LL;
    {
        std::ofstream(dir() / "big.bin");
    }
    std::error_code ec;
    fs::resize_file(dir() / "big.bin", static_cast<std::uintmax_t>(big), ec);
    if (ec) GTEST_SKIP() << "file system refuses a sparse file of 5 GB: " << ec.message();

    ASSERT_EQ(OSD_OPEN2(kOsdUnitsU, 0, path("big.bin"), "OLD,UNFORMATTED,SEQUENTIAL,SHARED"), 0);
    std::array<std::int64_t, 13> st{};
    ASSERT_EQ(OSD_FSTAT(kOsdUnitsU, st), 0);
    EXPECT_EQ(st[7], big);

    OSD_FSEEK(kOsdUnitsU, 0, 2);
    std::int64_t pos = 0;
    OSD_FTELL(kOsdUnitsU, pos);
    EXPECT_EQ(pos, big);
    OSD_FSEEK(kOsdUnitsU, big - 10, 0);
    OSD_FTELL(kOsdUnitsU, pos);
    EXPECT_EQ(pos, big - 10);
}

TEST_F(OsdUnits, FstatCountsPendingOutputAndFailsOnAClosedUnit) {
    ASSERT_EQ(OSD_OPEN2(kOsdUnitsU, 0, path("w.txt"), "REPLACE,FORMATTED,SEQUENTIAL"), 0);
    fio::write_line(kOsdUnitsU, "12345");
    std::array<std::int64_t, 13> st{};
    ASSERT_EQ(OSD_FSTAT(kOsdUnitsU, st), 0);
    // Five characters and the line end, counted even if still in a buffer.
    EXPECT_EQ(st[7], 6);
    EXPECT_NE(st[2], -1);  // the mode of the file was filled in too

    // Overwrites the values of the first call, so every -1 below must come from the failing one.
    st.fill(42);
    EXPECT_EQ(OSD_FSTAT(kOsdUnitsU + 5, st), EBADF);
    for (std::int64_t v : st) EXPECT_EQ(v, -1);
}

}  // namespace
