// The raster file layout, checked byte by byte, and write/read round trips.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fio_units.hpp"
#include "vesk_utl_vgfcell.hpp"
#include "vesk_vgf_lib.hpp"
#include "vesk_vgf_testutil.hpp"

namespace {

using namespace vgftest;
using VESK_VGF::VGFOBJECT;

// Writes small rasters to a scratch folder and checks the files themselves: their sizes, their
// fields through decode, single records at computed offsets, and the output of two writers byte
// for byte. The last test closes the circle by reading the files back in both access modes. The
// layout rests on one rule: a record is as wide as the precision, 4 or 8 bytes, so record n starts
// at byte (n - 1) * prec; only comment words stay 4 bytes wide. VGFWRITEMODE is shared by the
// whole program, so SetUp sets it before each test.
class VgfFile : public Scratch {
protected:
    void SetUp() override {
        Scratch::SetUp();
        VESK_VGF::VGFWRITEMODE = 2;
    }
};

// The expected size is the record count times prec: 11 header records, 2 for the cell sizes or
// ncol + nrow for widths and heights, 2 more with top and bottom, then the values. For 2x1 in
// single precision that is (11 + 2 + 2) * 4 = 60. A comment adds two records and 4 bytes per word.
struct SizeCase {
    const char* what;
    int prec, ncol, nrow;
    bool nonequi, topbot;
    int nwords;          // -1: no comment
    std::size_t bytes;
};

TEST_F(VgfFile, FileSizesFollowTheRecordLayout) {
    const SizeCase cases[] = {
        {"2x1 single, no comment", 4, 2, 1, false, false, -1, 60},
        {"2x1 double, no comment", 8, 2, 1, false, false, -1, 120},
        {"3x2 single, no comment", 4, 3, 2, false, false, -1, 76},
        {"3x2 single, 5 words", 4, 3, 2, false, false, 5, 104},
        // 23 full records, then the 4 bytes of the odd last word.
        {"3x2 double, 5 words", 8, 3, 2, false, false, 5, 188},
        {"3x2 double, 4 words", 8, 3, 2, false, false, 4, 184},
        {"3x2 single, 0 words", 4, 3, 2, false, false, 0, 84},
        // 11 + 2 (top, bottom) + 3 + 2 (edges) + 6 values
        {"3x2 single, edges, top/bottom", 4, 3, 2, true, true, -1, 96},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VGFOBJECT v = make_raster(c.ncol, c.nrow, c.prec, c.nonequi, c.topbot);
        // Zero words still make a comment block, of flag and count alone: 76 + 8 = 84 bytes. Only
        // -1 leaves the block out.
        if (c.nwords >= 0) VESK_VGF::VGFFILLCOMMENT2(v, std::string(static_cast<std::size_t>(4 * c.nwords), 'c'));
        // The cases share one file name, and some files are smaller than the one before (120
        // bytes, then 76), so each write must replace the old file completely.
        const std::string f = path("size.vgf");
        ASSERT_TRUE(VESK_VGF::VGFWRITE(v, f));
        EXPECT_EQ(file_bytes(f).size(), c.bytes);
    }
}

TEST_F(VgfFile, HeaderRecordsAndValuesInSinglePrecision) {
    VGFOBJECT v = make_raster(3, 2, 4, false, false);
    // This cell held 12.1, as the values are 10 * row + column + 0.1. If the range counted the
    // no-data value, the minimum would become -9999 instead of 11.1.
    v.X(2, 1) = v.NODATA;
    VESK_VGF::VGFFILLCOMMENT2(v, "abcdefghij");
    const std::string f = path("single.vgf");
    ASSERT_TRUE(VESK_VGF::VGFWRITE(v, f));

    const auto b = file_bytes(f);
    const Decoded d = decode(b, 4);
    EXPECT_EQ(d.word, 1271);
    EXPECT_EQ(d.ncol, 3);
    EXPECT_EQ(d.nrow, 2);
    EXPECT_EQ(d.xmin, 100.0);
    EXPECT_EQ(d.xmax, 175.0);
    EXPECT_EQ(d.ymin, 200.0);
    EXPECT_EQ(d.ymax, 225.0);
    EXPECT_EQ(d.nodata, -9999.0);
    // The range skips the NODATA cell and is computed from the values.
    EXPECT_EQ(d.vmin, static_cast<double>(static_cast<float>(11.1)));
    // 23.1 has no exact binary form, so the expected value takes the same way through float as the
    // one in the file.
    EXPECT_EQ(d.vmax, static_cast<double>(static_cast<float>(23.1)));
    EXPECT_EQ(d.ieq, 0);
    EXPECT_EQ(d.itb, 0);
    EXPECT_EQ(d.pad3, 0);
    EXPECT_EQ(d.pad4, 0);
    // The cell sizes follow from the extent: (175 - 100) / 3 = 25 and (225 - 200) / 2 = 12.5.
    EXPECT_EQ(d.dx, 25.0);
    EXPECT_EQ(d.dy, 12.5);
    // Row by row from the top, each rounded to the nearest float.
    const std::vector<double> want = {11.1, -9999.0, 13.1, 21.1, 22.1, 23.1};
    ASSERT_EQ(d.values.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(d.values[i], static_cast<double>(static_cast<float>(want[i]))) << "value " << i;
    ASSERT_TRUE(d.has_comment);
    EXPECT_EQ(d.comment_flag, 1);
    // Ten characters need three words of four; the two places left over are filled with blanks.
    EXPECT_EQ(d.nwords, 3);
    EXPECT_EQ(d.comment, "abcdefghij  ");
    // Flag and word count take 4 bytes each, the three words 12, and nothing may follow them.
    EXPECT_EQ(b.size(), d.end_of_data + 8 + 12);
    // The writer brought the object's range in line with the file.
    EXPECT_EQ(v.VMIN, 11.1);
    EXPECT_EQ(v.VMAX, 23.1);
    EXPECT_EQ(v.IU, 0);
}

TEST_F(VgfFile, DoublePrecisionIntegersAndCommentPacking) {
    VGFOBJECT v = make_raster(3, 2, 8, false, false);
    VESK_VGF::VGFFILLCOMMENT2(v, "12345678901234567890");  // 5 words
    const std::string f = path("double.vgf");
    ASSERT_TRUE(VESK_VGF::VGFWRITE(v, f));

    const auto b = file_bytes(f);
    const Decoded d = decode(b, 8);
    // The first word goes with the value size: 2295 for 8-byte records, where a 4-byte file has
    // 1271.
    EXPECT_EQ(d.word, 2295);
    // Integers fill the first half of their 8-byte record; the rest is 0.
    EXPECT_EQ(d.int_high_halves, (std::vector<std::int32_t>{0, 0, 0}));
    EXPECT_EQ(d.word_again, 2295);
    EXPECT_EQ(d.values[0], 11.1);  // no rounding in 8-byte files
    EXPECT_EQ(d.values[5], 23.1);
    // Flag and count are integers with a zero half, the words are packed.
    EXPECT_EQ(at<std::int32_t>(b, d.end_of_data), 1);
    EXPECT_EQ(at<std::int32_t>(b, d.end_of_data + 4), 0);
    EXPECT_EQ(at<std::int32_t>(b, d.end_of_data + 8), 5);
    EXPECT_EQ(at<std::int32_t>(b, d.end_of_data + 12), 0);
    EXPECT_EQ(d.comment, "12345678901234567890");
    // The file ends 4 bytes into the last record, right after word 5.
    EXPECT_EQ(b.size(), d.end_of_data + 16 + 20);
    EXPECT_EQ(b.size() % 8, 4u);
}

TEST_F(VgfFile, NonEquidistantRasterCarriesWidthsAndHeights) {
    for (int prec : {4, 8}) {
        SCOPED_TRACE(prec);
        VGFOBJECT v = make_raster(3, 2, prec, true, true);
        const std::string f = path("edges.vgf");
        ASSERT_TRUE(VESK_VGF::VGFWRITE(v, f));
        const auto b = file_bytes(f);
        const Decoded d = decode(b, prec);
        EXPECT_EQ(d.word, VESK_UTL::UTL_PUTRECORDLENGTH(prec));
        EXPECT_EQ(d.ieq, 1);
        EXPECT_EQ(d.itb, 1);
        // 12.25 and -3.5 are exact as floats, so one expected value serves both precisions.
        EXPECT_EQ(d.top, 12.25);
        EXPECT_EQ(d.bot, -3.5);
        // Top and bottom sit in records 12 and 13, the first width in 14 and
        // the first value in 14 + NCOL + NROW.
        const auto rec = [prec](int n) { return static_cast<std::size_t>((n - 1) * prec); };
        const double top = prec == 4 ? at<float>(b, rec(12)) : at<double>(b, rec(12));
        const double w1 = prec == 4 ? at<float>(b, rec(14)) : at<double>(b, rec(14));
        const double v1 = prec == 4 ? at<float>(b, rec(19)) : at<double>(b, rec(19));
        EXPECT_EQ(top, 12.25);
        EXPECT_EQ(w1, 10.0);
        EXPECT_EQ(v1, static_cast<double>(prec == 4 ? static_cast<double>(static_cast<float>(11.1)) : 11.1));
        EXPECT_EQ(d.widths, (std::vector<double>{10.0, 20.0, 30.0}));
        EXPECT_EQ(d.heights, (std::vector<double>{5.0, 10.0}));
        // The extent has to agree with the cells: 100 + 10 + 20 + 30 = 160, and 200 + 5 + 10 =
        // 215.
        EXPECT_EQ(d.xmax, 160.0);
        EXPECT_EQ(d.ymax, 215.0);
    }
}

TEST_F(VgfFile, DirectAccessWriterPutsRecordsWhereTheStreamWriterDoes) {
    struct Case {
        int prec;
        bool nonequi, topbot;
        const char* comment;
    };
    // 8-byte direct records are whole records, so the 8-byte case keeps an
    // even word count (the stream file would end half-way into the last one).
    const Case cases[] = {{4, false, true, "five words, odd"}, {8, true, false, "four words here!"}, {8, false, false, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prec);
        VGFOBJECT v = make_raster(3, 2, c.prec, c.nonequi, c.topbot);
        VESK_VGF::VGFFILLCOMMENT2(v, c.comment);
        ASSERT_TRUE(VESK_VGF::VGFWRITE(v, path("stream.vgf")));

        // Direct writing goes in steps: open, header, values, comment, close. VGFOPEN stores the
        // unit in v.IU, which the later calls use.
        ASSERT_TRUE(VESK_VGF::VGFOPEN(v.IU, path("direct.vgf"), v, "WO", 0));
        ASSERT_TRUE(VESK_VGF::VGFWRITEDIM(0, v));
        EXPECT_TRUE(VESK_VGF::VGFWRITEDATA(0, v));  // values go cell by cell
        // The number of records before the first value. The first case has 11 + 2 + 2 = 15, so
        // cell (1, 1) goes to record 16; the second has 11 + 5 = 16 because widths and heights
        // replace the two cell sizes.
        const std::int64_t first = 11 + 2 * (1 - v.IEQ) + 2 * v.ITB + v.IEQ * (3 + 2);
        for (int r = 1; r <= 2; ++r)
            for (int col = 1; col <= 3; ++col)
                ASSERT_TRUE(VESK_VGF::VGFWRITEREAL(0, v.IU, v, first + (r - 1) * 3 + col, v.X(col, r)));
        VESK_VGF::VGFWRITECOMMENT(v, 0);
        // The file must be closed before its bytes are compared, or output still held back could
        // be missing. IU is cleared because the number no longer belongs to v.
        fio::close(v.IU);
        v.IU = 0;
        const auto direct = file_bytes(path("direct.vgf"));
        const auto stream = file_bytes(path("stream.vgf"));
        // The sizes must match before the loop, which uses the length of one file to index both.
        ASSERT_EQ(direct.size(), stream.size());
        for (std::size_t i = 0; i < direct.size(); ++i) ASSERT_EQ(direct[i], stream[i]) << "byte " << i;
    }
}

struct TripCase {
    int prec;
    bool nonequi, topbot, comment;
};

TEST_F(VgfFile, WriteThenReadGivesTheSameRaster) {
    // Six combinations stand in for all sixteen; edges, top and bottom, and comment are each
    // switched on at least once in both precisions.
    const TripCase cases[] = {
        {4, false, false, false}, {8, false, false, true}, {4, true, false, true},
        {8, true, true, false},   {4, false, true, true},  {8, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("prec " + std::to_string(c.prec) + (c.nonequi ? " edges" : " equidistant") +
                     (c.topbot ? " top/bottom" : "") + (c.comment ? " comment" : ""));
        VGFOBJECT w = make_raster(4, 3, c.prec, c.nonequi, c.topbot);
        w.X(3, 2) = w.NODATA;
        // These 26 characters take 7 words. The count is odd, so an 8-byte file ends halfway into
        // a record, and the direct read has to cope with that.
        if (c.comment) VESK_VGF::VGFFILLCOMMENT2(w, "raster comment, odd length");
        const std::string f = path("trip.vgf");
        ASSERT_TRUE(VESK_VGF::VGFWRITE(w, f));

        for (int access : {1, 0}) {
            SCOPED_TRACE(access == 1 ? "stream read" : "direct read");
            VGFOBJECT r;
            ASSERT_TRUE(VESK_VGF::VGFREAD(r, f, access));
            EXPECT_EQ(r.IPREC, c.prec);
            EXPECT_EQ(r.NCOL, 4);
            EXPECT_EQ(r.NROW, 3);
            EXPECT_EQ(r.IEQ, c.nonequi ? 1 : 0);
            EXPECT_EQ(r.ITB, c.topbot ? 1 : 0);
            EXPECT_EQ(r.XMIN, w.XMIN);
            EXPECT_EQ(r.XMAX, w.XMAX);
            EXPECT_EQ(r.YMIN, w.YMIN);
            EXPECT_EQ(r.YMAX, w.YMAX);
            EXPECT_EQ(r.NODATA, w.NODATA);
            // VGFWRITE has already updated the range in w, so w supplies the expected value,
            // rounded as a 4-byte file rounds it.
            EXPECT_EQ(r.VMIN, c.prec == 4 ? static_cast<double>(static_cast<float>(w.VMIN)) : w.VMIN);
            EXPECT_EQ(r.VMAX, c.prec == 4 ? static_cast<double>(static_cast<float>(w.VMAX)) : w.VMAX);
            if (c.topbot) {
                EXPECT_EQ(r.TOP, 12.25);
                EXPECT_EQ(r.BOT, -3.5);
            }
            if (c.nonequi) {
                ASSERT_TRUE(r.SX.allocated());
                // The edges start at index 0 and number one more than the cells. The file holds
                // only widths and heights, so the read has to add them up to get these back.
                for (int i = 0; i <= 4; ++i) EXPECT_EQ(r.SX(i), w.SX(i)) << "SX " << i;
                for (int i = 0; i <= 3; ++i) EXPECT_EQ(r.SY(i), w.SY(i)) << "SY " << i;
                EXPECT_EQ(r.DX, 10.0);  // smallest width
                EXPECT_EQ(r.DY, 5.0);   // smallest height
            } else {
                EXPECT_EQ(r.DX, 25.0);
                EXPECT_EQ(r.DY, 12.5);
            }
            EXPECT_EQ(comment_text(r), comment_text(w));
            EXPECT_EQ(r.VGFNAME, f);
            if (access == 1) {
                EXPECT_EQ(r.IU, 0);
                ASSERT_TRUE(r.X.allocated());
                for (int row = 1; row <= 3; ++row)
                    for (int col = 1; col <= 4; ++col) {
                        const double want =
                            c.prec == 4 ? static_cast<double>(static_cast<float>(w.X(col, row))) : w.X(col, row);
                        EXPECT_EQ(r.X(col, row), want) << "cell " << col << "," << row;
                    }
            } else {
                // Direct access keeps the values in the file.
                EXPECT_GT(r.IU, 0);
                EXPECT_FALSE(r.X.allocated());
                // Closes the unit that direct access keeps open, so that the next case can write
                // the same file name again.
                VESK_VGF::VGFDEALLOCATE(r, 1);
                EXPECT_EQ(r.IU, 0);
            }
        }
    }
}

}  // namespace
