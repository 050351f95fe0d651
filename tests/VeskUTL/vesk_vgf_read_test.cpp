// Reading rasters: hand-made files, the wait for a missing file, date and
// layer of the name, shared files and damaged headers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fio_units.hpp"
#include "vesk_utl_date.hpp"
#include "vesk_vgf_lib.hpp"
#include "vesk_vgf_testutil.hpp"

namespace {

using namespace vgftest;
using VESK_VGF::VGFOBJECT;

// Header of a single-precision file, records 1 to 11.
Bytes header4(std::int32_t ncol, std::int32_t nrow, std::uint8_t ieq, std::uint8_t itb) {
    Bytes b;
    b.put<std::int32_t>(1271).put<std::int32_t>(ncol).put<std::int32_t>(nrow);
    b.put(0.0f).put(60.0f).put(90.0f).put(100.0f);  // xmin xmax ymin ymax
    b.put(1.0f).put(2.0f).put(-1.0f);               // vmin vmax nodata
    b.raw({ieq, itb, 0, 0});
    return b;
}

class VgfRead : public Scratch {};

TEST_F(VgfRead, NonEquidistantEdgesAreBuiltFromWidthsAndHeights) {
    Bytes b = header4(3, 2, 1, 0);
    b.put(10.0f).put(20.0f).put(30.0f).put(5.0f).put(5.0f);
    for (float v : {1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f}) b.put(v);
    write_bytes(path("ne.vgf"), b.b);

    VGFOBJECT r;
    ASSERT_TRUE(VESK_VGF::VGFREAD(r, path("ne.vgf"), 1));
    EXPECT_EQ(r.IEQ, 1);
    EXPECT_EQ(r.DX, 10.0);
    EXPECT_EQ(r.DY, 5.0);
    const std::vector<double> sx = {0, 10, 30, 60};
    const std::vector<double> sy = {100, 95, 90};
    for (int i = 0; i <= 3; ++i) EXPECT_EQ(r.SX(i), sx[static_cast<std::size_t>(i)]);
    for (int i = 0; i <= 2; ++i) EXPECT_EQ(r.SY(i), sy[static_cast<std::size_t>(i)]);
    EXPECT_EQ(r.X(1, 1), 1.5);
    EXPECT_EQ(r.X(3, 1), 3.5);
    EXPECT_EQ(r.X(1, 2), 4.5);
    // The file ends after the values: no comment, still a good read.
    EXPECT_FALSE(r.COMMENT.allocated());
}

TEST_F(VgfRead, EachReadHoldsItsOwnFilesValues) {
    // Rasters read one after another, into the storage a released one left
    // and into a reused object of another shape: each holds the values of
    // its own file and nothing of the one before.
    struct Case {
        const char* name;
        int ncol, nrow;
        float first;
    };
    const Case cases[] = {{"small.vgf", 2, 1, -7.0f}, {"big.vgf", 4, 3, 1.0f}, {"same.vgf", 4, 3, 101.0f},
                          {"small2.vgf", 2, 1, 31.0f}, {"wide.vgf", 5, 3, 51.0f}};
    for (const Case& c : cases) {
        Bytes b = header4(c.ncol, c.nrow, 0, 0);
        b.put(15.0f).put(5.0f);
        for (int i = 0; i < c.ncol * c.nrow; ++i) b.put(c.first + static_cast<float>(i) + 0.25f);
        write_bytes(path(c.name), b.b);
    }
    VGFOBJECT kept;
    for (const Case& c : cases) {
        VGFOBJECT fresh;
        for (VGFOBJECT* r : {&fresh, &kept}) {
            ASSERT_TRUE(VESK_VGF::VGFREAD(*r, path(c.name), 1)) << c.name;
            ASSERT_EQ(r->X.extent(1), c.ncol);
            ASSERT_EQ(r->X.extent(2), c.nrow);
            for (int row = 1; row <= c.nrow; ++row)
                for (int col = 1; col <= c.ncol; ++col)
                    EXPECT_EQ(r->X(col, row), c.first + static_cast<float>((row - 1) * c.ncol + col - 1) + 0.25f)
                        << c.name << " " << col << "," << row;
            if (r->IU != 0) fio::close(r->IU);
            r->IU = 0;
        }
        VESK_VGF::VGFDEALLOCATE(fresh, 1);
    }
}

TEST_F(VgfRead, FlagBytesAreSignedAndCommentFlagNeedsItsLowBit) {
    // Byte 200 is -56 as a signed byte: not equidistant-off, so IEQ 0.
    Bytes b = header4(1, 1, 200, 0);
    b.put(60.0f).put(10.0f).put(7.0f);
    b.put<std::int32_t>(2).put<std::int32_t>(1).text("abcd");  // even flag: no comment
    write_bytes(path("flags.vgf"), b.b);
    VGFOBJECT r;
    ASSERT_TRUE(VESK_VGF::VGFREAD(r, path("flags.vgf"), 1));
    EXPECT_EQ(r.IEQ, 0);
    EXPECT_EQ(r.DX, 60.0);
    EXPECT_EQ(r.X(1, 1), 7.0);
    EXPECT_FALSE(r.COMMENT.allocated());

    // Flag 3 (low bit set) does carry a comment.
    b.b.resize(b.b.size() - 12);
    b.put<std::int32_t>(3).put<std::int32_t>(1).text("wxyz");
    write_bytes(path("flags.vgf"), b.b);
    VGFOBJECT r2;
    ASSERT_TRUE(VESK_VGF::VGFREAD(r2, path("flags.vgf"), 1));
    EXPECT_EQ(comment_text(r2), "wxyz");
}

TEST_F(VgfRead, DirectAccessReadsOddCommentOfDoublePrecisionFile) {
    VESK_VGF::VGFWRITEMODE = 2;
    VGFOBJECT w = make_raster(2, 2, 8, false, false);
    VESK_VGF::VGFFILLCOMMENT2(w, "one two thre");  // 3 words
    ASSERT_TRUE(VESK_VGF::VGFWRITE(w, path("c3.vgf")));
    VGFOBJECT r;
    ASSERT_TRUE(VESK_VGF::VGFREAD(r, path("c3.vgf"), 0));
    EXPECT_EQ(r.IPREC, 8);
    EXPECT_EQ(comment_text(r), "one two thre");
    // Cells are fetched from the open file by record number.
    double v = 0.0;
    ASSERT_TRUE(VESK_VGF::VGFREADREAL(0, r.IU, r, 14 + 3, v));  // cell (col 2, row 2)
    EXPECT_EQ(v, 22.1);
    VESK_VGF::VGFDEALLOCATE(r, 1);
}

TEST_F(VgfRead, ReadWriteAccessLetsValuesBePutBack) {
    VESK_VGF::VGFWRITEMODE = 2;
    VGFOBJECT w = make_raster(2, 1, 4, false, false);
    ASSERT_TRUE(VESK_VGF::VGFWRITE(w, path("rw.vgf")));
    VGFOBJECT r;
    ASSERT_TRUE(VESK_VGF::VGFREAD(r, path("rw.vgf"), -1));
    EXPECT_TRUE(VESK_VGF::VGFWRITEREAL(0, r.IU, r, 15, 42.5));
    VESK_VGF::VGFDEALLOCATE(r, 1);
    const auto b = file_bytes(path("rw.vgf"));
    EXPECT_EQ(at<float>(b, 14 * 4), 42.5f);

    // A read-only connection refuses the same write.
    VGFOBJECT ro;
    ASSERT_TRUE(VESK_VGF::VGFREAD(ro, path("rw.vgf"), 0));
    EXPECT_FALSE(VESK_VGF::VGFWRITEREAL(0, ro.IU, ro, 15, 1.0));
    VESK_VGF::VGFDEALLOCATE(ro, 1);
}

TEST_F(VgfRead, DateAndLayerComeFromTheFileNameOnly) {
    VESK_VGF::VGFWRITEMODE = 2;
    struct Case {
        std::string rel;
        int julday;
        int ilay;
        double dayfraction;
        int hour;
    };
    const Case cases[] = {
        {"head_20010401_l2.vgf", VESK_UTL::JD(2001, 4, 1), 2, -1.0, 0},
        {"HEAD_20080101120000_L3.VGF", VESK_UTL::JD(2008, 1, 1), 3, 0.5, 12},
        {"bdgriv_l12.vgf", 0, 12, 1.0, 0},
        {"MODEL.VGF", 0, 0, 1.0, 0},
        {"TOP_LAY1.VGF", 0, 0, 1.0, 0},
        // A date and a layer in the folders are not the raster's.
        {"run_20200101/L5/head.vgf", 0, 0, 1.0, 0},
        {"L7_20200101/top_l1.vgf", 0, 1, 1.0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rel);
        const std::string f = path(c.rel);
        fs::create_directories(fs::path(f).parent_path());
        VGFOBJECT w = make_raster(1, 1, 4, false, false);
        ASSERT_TRUE(VESK_VGF::VGFWRITE(w, f));
        VGFOBJECT r;
        ASSERT_TRUE(VESK_VGF::VGFREAD(r, f, 1));
        EXPECT_EQ(r.JULDATE, c.julday);
        EXPECT_EQ(r.ILAY, c.ilay);
        EXPECT_EQ(r.DAYFRACTION, c.dayfraction);
        EXPECT_EQ(r.IHR, c.hour);
        if (c.julday != 0) {
            EXPECT_EQ(r.IYR * 10000 + r.IMH * 100 + r.IDY, VESK_UTL::VESK_UTL_JDATETOIDATE(c.julday));
        }
    }
}

TEST_F(VgfRead, MissingRasterIsWaitedForOnTheClock) {
    VESK_VGF::VGFWRITEMODE = 2;
    VGFOBJECT w = make_raster(2, 1, 4, false, false);
    ASSERT_TRUE(VESK_VGF::VGFWRITE(w, path("ready.vgf")));
    const std::string later = path("later.vgf");

    ClockGuard guard;
    // Another program writes the raster while we sleep for the third time.
    guard.clock().on_sleep = [&](int n) {
        if (n == 3) fs::copy_file(path("ready.vgf"), later);
    };
    VGFOBJECT r;
    bool ok = false;
    const StopOutcome o = run_captured([&] { ok = VESK_VGF::VGFREAD(r, later, 1); });
    EXPECT_FALSE(o.stopped);
    EXPECT_TRUE(ok);
    EXPECT_EQ(guard.clock().sleeps, (std::vector<double>{10.0, 10.0, 10.0}));
    EXPECT_EQ(o.out, "Veskflux keeps trying to find " + later + "\n");
    EXPECT_EQ(r.X(2, 1), static_cast<double>(static_cast<float>(12.1)));
}

TEST_F(VgfRead, BlankNameFailsAtOnceInsteadOfWaiting) {
    ClockGuard guard;
    VGFOBJECT r;
    bool ok = true;
    const StopOutcome o = run_captured([&] { ok = VESK_VGF::VGFREAD(r, "   ", 1); });
    EXPECT_FALSE(ok);
    EXPECT_TRUE(guard.clock().sleeps.empty());
    EXPECT_NE(o.out.find("No VGF filename given!"), std::string::npos);
}

TEST_F(VgfRead, OpenStepMessages) {
    VGFOBJECT v;
    int iu = 7;
    StopOutcome o = run_captured([&] { EXPECT_FALSE(VESK_VGF::VGFOPEN(iu, path("x.vgf"), v, "XO", 1)); });
    EXPECT_EQ(o.out, " Opening Status [ XO ] not recognized\n");
    o = run_captured([&] { EXPECT_FALSE(VESK_VGF::VGFOPEN(iu, path("none.vgf"), v, "RO", 1)); });
    EXPECT_EQ(o.out, " Cannot find " + path("none.vgf") + "\n");
    EXPECT_EQ(iu, 0);
    // A missing folder: the open fails with its status, no file appears.
    o = run_captured([&] { EXPECT_FALSE(VESK_VGF::VGFOPEN(iu, path("no/such/dir/x.vgf"), v, "WO", 1)); });
    EXPECT_EQ(o.out.rfind(" Error opening " + path("no/such/dir/x.vgf") + "\rStatus: ", 0), 0u) << o.out;
    EXPECT_EQ(iu, 0);
}

TEST_F(VgfRead, AnotherRastersConnectionIsNeitherClosedNorShared) {
    VESK_VGF::VGFWRITEMODE = 2;
    VGFOBJECT w = make_raster(2, 2, 4, false, false);
    const std::string f = path("shared.vgf");
    ASSERT_TRUE(VESK_VGF::VGFWRITE(w, f));

    VGFOBJECT a;
    VGFOBJECT b;
    ASSERT_TRUE(VESK_VGF::VGFREAD(a, f, 0));
    ASSERT_TRUE(VESK_VGF::VGFREAD(b, f, 0));
    EXPECT_NE(a.IU, b.IU);
    // Releasing one raster leaves the other able to read its cells.
    VESK_VGF::VGFDEALLOCATE(b, 1);
    double v = 0.0;
    EXPECT_TRUE(VESK_VGF::VGFREADREAL(0, a.IU, a, 14, v));
    EXPECT_EQ(v, static_cast<double>(static_cast<float>(11.1)));
    // A stream read of the same file does not take a's unit away either.
    VGFOBJECT c;
    ASSERT_TRUE(VESK_VGF::VGFREAD(c, f, 1));
    EXPECT_TRUE(fio::is_open(a.IU));

    // Reading the same object again reuses its own connection, no new unit.
    const int unit = a.IU;
    ASSERT_TRUE(VESK_VGF::VGFREAD(a, f, 0));
    EXPECT_EQ(a.IU, unit);
    VESK_VGF::VGFDEALLOCATE(a, 1);
    EXPECT_FALSE(fio::is_open(unit));
}

TEST_F(VgfRead, FileOpenForWritingElsewhereIsReportedNotTakenOver) {
    VESK_VGF::VGFWRITEMODE = 2;
    VGFOBJECT w = make_raster(2, 2, 4, false, false);
    const std::string f = path("busy.vgf");
    ASSERT_TRUE(VESK_VGF::VGFWRITE(w, f));
    const auto before = file_bytes(f);

    VGFOBJECT owner;
    ASSERT_TRUE(VESK_VGF::VGFREAD(owner, f, -1));
    VGFOBJECT other;
    bool ok = true;
    StopOutcome o = run_captured([&] { ok = VESK_VGF::VGFREAD(other, f, 0); });
    EXPECT_FALSE(o.stopped);
    EXPECT_FALSE(ok);
    EXPECT_NE(o.out.find(" Error opening " + f), std::string::npos);
    VGFOBJECT replacement = make_raster(1, 1, 4, false, false);
    o = run_captured([&] { ok = VESK_VGF::VGFWRITE(replacement, f); });
    EXPECT_FALSE(ok);
    // The owner's connection is intact and the file untouched.
    ASSERT_TRUE(fio::is_open(owner.IU));
    double v = 0.0;
    EXPECT_TRUE(VESK_VGF::VGFREADREAL(0, owner.IU, owner, 14, v));
    EXPECT_EQ(file_bytes(f), before);
    VESK_VGF::VGFDEALLOCATE(owner, 1);
}

// An output raster is written under its name exactly as built: a file whose
// name differs only in case is neither taken for it (overwrite question, file
// in use) nor touched.
TEST_F(VgfRead, OutputNameIsTakenExactlyAsBuilt) {
    VESK_VGF::VGFWRITEMODE = 2;
    VGFOBJECT w = make_raster(2, 2, 4, false, false);
    const std::string lower = path("case.vgf");
    ASSERT_TRUE(VESK_VGF::VGFWRITE(w, lower));
    const auto before = file_bytes(lower);

    // Kept open for reading and writing by another raster.
    VGFOBJECT owner;
    ASSERT_TRUE(VESK_VGF::VGFREAD(owner, lower, -1));
    VGFOBJECT upper = make_raster(1, 1, 4, false, false);
    bool ok = false;
    StopOutcome o = run_captured([&] { ok = VESK_VGF::VGFWRITE(upper, path("CASE.VGF"), 1); });
    EXPECT_TRUE(ok) << o.out;
    EXPECT_TRUE(fio::is_open(owner.IU));
    VESK_VGF::VGFDEALLOCATE(owner, 1);
    EXPECT_EQ(file_bytes(lower), before);
    VGFOBJECT back;
    ASSERT_TRUE(VESK_VGF::VGFREAD(back, path("CASE.VGF"), 1));
    EXPECT_EQ(back.NCOL, 1);
    VESK_VGF::VGFDEALLOCATE(back, 1);
}

TEST_F(VgfRead, HeaderCountsAreCheckedAgainstTheFileSize) {
    // 65536 x 65536 cells wrap to 0 in 32 bits; the file holds no values.
    Bytes big = header4(65536, 65536, 0, 0);
    big.put(1.0f).put(1.0f);
    write_bytes(path("big.vgf"), big.b);
    VGFOBJECT r;
    bool ok = true;
    StopOutcome o = run_captured([&] { ok = VESK_VGF::VGFREAD(r, path("big.vgf"), 1); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(o.out, " Error occured reading DATA from VGF\r" + path("big.vgf") + "\n");
    EXPECT_FALSE(r.X.allocated());
    EXPECT_EQ(r.IU, 0);

    // Edge counts no file could hold fail before the edges are allocated.
    Bytes edges = header4(2000000000, 3, 1, 0);
    edges.put(1.0f);
    write_bytes(path("edges.vgf"), edges.b);
    VGFOBJECT e;
    o = run_captured([&] { ok = VESK_VGF::VGFREAD(e, path("edges.vgf"), 1); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(o.out, " Error occured reading DIMENSIONS from VGF\r" + path("edges.vgf") + "\n");
    EXPECT_FALSE(e.SX.allocated());

    // A truncated value block fails the same way (not a short raster).
    Bytes cut = header4(2, 2, 0, 0);
    cut.put(30.0f).put(5.0f).put(1.0f).put(2.0f).put(3.0f);
    write_bytes(path("cut.vgf"), cut.b);
    VGFOBJECT t;
    o = run_captured([&] { ok = VESK_VGF::VGFREAD(t, path("cut.vgf"), 1); });
    EXPECT_FALSE(ok);
    EXPECT_NE(o.out.find("Error occured reading DATA from VGF"), std::string::npos);
}

TEST_F(VgfRead, UnsupportedValueSizeIsRefusedNotMisread) {
    // Header word 1000 gives records of 2 bytes.
    Bytes b;
    b.put<std::int32_t>(1000).put<std::int32_t>(1).put<std::int32_t>(1);
    write_bytes(path("two.vgf"), b.b);
    VGFOBJECT r;
    bool ok = true;
    const StopOutcome o = run_captured([&] { ok = VESK_VGF::VGFREAD(r, path("two.vgf"), 1); });
    EXPECT_FALSE(o.stopped);
    EXPECT_FALSE(ok);
    EXPECT_NE(o.out.find("Error occured reading DIMENSIONS from VGF"), std::string::npos);
}

TEST_F(VgfRead, BadHeaderWordStopsWithAnErrorStatus) {
    Bytes b;
    b.put<std::int32_t>(300);
    write_bytes(path("bad.vgf"), b.b);
    VGFOBJECT r;
    const StopOutcome o = run_captured([&] { VESK_VGF::VGFREAD(r, path("bad.vgf"), 1); });
    EXPECT_TRUE(o.stopped);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.out.find("Error reading record length in VGF/VSG."), std::string::npos);
}

}  // namespace

TEST_F(VgfRead, DamagedCountsAreRefusedWithoutReadingOrAllocatingBeyondTheFile) {
    struct Case {
        const char* name;
        std::int32_t ncol, nrow;
        std::uint8_t ieq;
    };
    // Negative counts (the edge loop once wrote before its array), counts
    // near 2^31 whose product and record numbers overflow 32 bits, and a
    // column count beyond what the file could hold even as edges.
    for (const Case& c : std::vector<Case>{{"negcol", -3, 2, 1},
                                           {"negrow", 2, -5, 1},
                                           {"negeq", -1, -1, 0},
                                           {"hugeeq", 2147483647, 2147483647, 0},
                                           {"hugecol", 2147483600, 1, 0},
                                           {"hugeneq", 2147483647, 2, 1}}) {
        SCOPED_TRACE(c.name);
        Bytes b = header4(c.ncol, c.nrow, c.ieq, 0);
        b.put(10.0f).put(10.0f).put(1.0f).put(2.0f);
        const std::string f = path(std::string(c.name) + ".vgf");
        write_bytes(f, b.b);
        for (int iaccess : {1, 0}) {
            SCOPED_TRACE(iaccess);
            VGFOBJECT r;
            bool ok = true;
            const StopOutcome o = run_captured([&] { ok = VESK_VGF::VGFREAD(r, f, iaccess); });
            EXPECT_FALSE(o.stopped);
            EXPECT_FALSE(ok);
            EXPECT_NE(o.out.find("Error occured reading"), std::string::npos) << o.out;
            EXPECT_FALSE(r.SX.allocated());
            EXPECT_FALSE(r.X.allocated());
            VESK_VGF::VGFDEALLOCATE(r, 1);
        }
    }
}
