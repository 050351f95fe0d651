// Reading ASCII grids into raster objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fio_units.hpp"
#include "vesk_test_support.hpp"
#include "vesk_utl_date.hpp"
#include "vesk_vgf_extra.hpp"
#include "vesk_vgf_lib.hpp"

namespace {

using namespace VESK_VGF;

// Writes small ASCII grids to a scratch folder, reads them into a raster object and checks the
// fields, the cell values, the printed text and the file units. Most tests store a text with put
// and pass its path to read, which runs ASCREAD and hands back both its result and what it
// printed. The last test skips ASCREAD: it opens the unit itself and calls ASCREADDATA, so there
// the closing is its own job. Failing input is judged by the message and by whether the unit was
// let go.
class AscRead : public ::testing::Test, protected vesk_test::ScratchDir {
protected:
    AscRead() : ScratchDir("vesk_asc") {}
    // Reads f with the console captured; out receives what was printed.
    static bool read(VGFOBJECT& r, const std::string& f, std::string& out) {
        // The capture has to exist before ASCREAD prints and be emptied before it goes out of
        // scope, so the result waits in ok.
        vesk_test::StdoutCapture cap;
        const bool ok = ASCREAD(r, f);
        out = cap.take();
        return ok;
    }
};

// XMAX follows as 1000.5 + 3 * 25 = 1075.5 and YMAX as 2000 + 2 * 25 = 2050. All these numbers are
// exact in binary, so the tests can compare with EXPECT_EQ.
const std::string kGrid =
    "ncols 3\n"
    "nrows 2\n"
    "xllcorner 1000.5\n"
    "yllcorner 2000\n"
    "cellsize 25\n"
    "NODATA_value -9999\n"
    "1 2 3\n"
    "4 -9999 6\n";

TEST_F(AscRead, CommonHeaderLayout) {
    const std::string f = put("grid.asc", kGrid);
    VGFOBJECT r;
    r.IPREC = 8;  // reset by the read
    r.ITB = 1;
    std::string out;
    ASSERT_TRUE(read(r, f, out)) << out;
    EXPECT_EQ(out, "");
    EXPECT_EQ(r.NCOL, 3);
    EXPECT_EQ(r.NROW, 2);
    EXPECT_EQ(r.XMIN, 1000.5);
    EXPECT_EQ(r.YMIN, 2000);
    EXPECT_EQ(r.XMAX, 1075.5);
    EXPECT_EQ(r.YMAX, 2050);
    EXPECT_EQ(r.DX, 25);
    EXPECT_EQ(r.DY, 25);
    EXPECT_EQ(r.NODATA, -9999);
    EXPECT_EQ(r.IPREC, 4);
    EXPECT_EQ(r.IEQ, 0);
    EXPECT_EQ(r.ITB, 0);
    EXPECT_EQ(r.IXV, 0);
    // Row 1 is the top row, the first line of values.
    const std::vector<double> want{1, 2, 3, 4, -9999, 6};
    ASSERT_TRUE(r.X.allocated());
    // X counts columns and rows from 1, want counts from 0: X(2, 2) is compared with want[(2 - 1)
    // * 3 + 2 - 1] = want[4], the no-data cell.
    for (int row = 1; row <= 2; ++row)
        for (int col = 1; col <= 3; ++col) EXPECT_EQ(r.X(col, row), want[(row - 1) * 3 + col - 1]);
    EXPECT_EQ(r.VGFNAME, f);
    // ASCREAD opened the file itself, so it must also close it and leave no unit number behind in
    // the object.
    EXPECT_EQ(r.IU, 0);
    EXPECT_FALSE(fio::is_open(fio::unit_of(f)));
}

TEST_F(AscRead, CentreKeysShiftByHalfACell) {
    struct Case {
        std::string xkey, ykey;
        double xval, yval;
    };
    // All four describe the grid with its lower-left corner at (0, 0).
    const std::vector<Case> cases{
        {"xllcenter", "yllcenter", 5, 5},
        {"XLLCENTER", "YLLCenter", 5, 5},
        {"xllcorner", "yllcorner", 0, 0},
        {"xllcenter", "yllcorner", 5, 0},
    };
    // A centre at 5 with cells of 10 puts the corner at 5 - 10 / 2 = 0. The last case mixes the
    // keys, so each axis has to follow its own key. With 2 columns and 1 row the far edges are 20
    // and 10.
    for (const Case& c : cases) {
        const std::string f = put("c.asc", "ncols 2\nnrows 1\n" + c.xkey + " " + std::to_string(c.xval) + "\n" +
                                               c.ykey + " " + std::to_string(c.yval) +
                                               "\ncellsize 10\nnodata_value -1\n7 8\n");
        VGFOBJECT r;
        std::string out;
        ASSERT_TRUE(read(r, f, out)) << c.xkey << " " << c.ykey << out;
        EXPECT_EQ(r.XMIN, 0) << c.xkey;
        EXPECT_EQ(r.YMIN, 0) << c.ykey;
        EXPECT_EQ(r.XMAX, 20) << c.xkey;
        EXPECT_EQ(r.YMAX, 10) << c.ykey;
    }
}

TEST_F(AscRead, ValuesMayBeSpreadOverLinesInAnyWay) {
    // The header fixes the count at 3 * 2 = 6, so line ends carry no meaning in the values. The
    // bodies cover one value per line, a last line without an end, commas, CRLF and an empty line.
    const std::string head = "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\nnodata_value -9999\n";
    const std::vector<std::string> bodies{
        "1 2 3\n4 5 6\n",
        "1\n2\n3\n4\n5\n6\n",
        "1 2 3 4 5 6",
        "1,2\r\n3 4\r\n\r\n5, 6\r\n",
    };
    for (const std::string& body : bodies) {
        const std::string f = put("v.asc", head + body);
        VGFOBJECT r;
        std::string out;
        ASSERT_TRUE(read(r, f, out)) << body << out;
        for (int row = 1; row <= 2; ++row)
            for (int col = 1; col <= 3; ++col) EXPECT_EQ(r.X(col, row), (row - 1) * 3 + col) << body;
    }
}

TEST_F(AscRead, DateAndLayerComeFromTheFileName) {
    struct Case {
        std::string name;
        int ilay;
        int idate;
    };
    const std::vector<Case> cases{
        {"head_l3.vgf.asc", 3, 0},
        {"head_l3.asc", 0, 0},  // no ".VGF" in the name
        {"rch_20200315_l12.vgf.asc", 12, 20200315},
    };
    for (const Case& c : cases) {
        // The content is the same in each case, so a difference in ILAY or JULDATE can only come
        // from the name.
        const std::string f = put(c.name, kGrid);
        VGFOBJECT r;
        std::string out;
        ASSERT_TRUE(read(r, f, out)) << c.name;
        EXPECT_EQ(r.ILAY, c.ilay) << c.name;
        // An idate of 0 means that no date is expected, and it is compared as 0 without going
        // through the conversion.
        EXPECT_EQ(r.JULDATE, c.idate == 0 ? 0 : VESK_UTL::IDATETOJDATE(c.idate)) << c.name;
    }
}

TEST_F(AscRead, BrokenFilesFailWithTheirMessage) {
    // The no-data line is left out so that each case can add its own or omit it. The first line is
    // 8 characters long with its line end, so substr(8) drops it and a case can put a bad column
    // count in its place.
    const std::string head5 = "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\n";
    struct Case {
        std::string what;
        std::string text;
        std::string message;
    };
    const std::string header = "Error reading header of ascii file!";
    const std::string data = "Error reading data block of ascii file!";
    // The message tells how far the read came: a bad or unusable header gives the first, too few
    // or unreadable values the second. The last case promises 100000 * 100000 = 10^10 values, more
    // than 32 bits can count, and must still end in the data message.
    const std::vector<Case> cases{
        {"no no-data line", head5 + "1 2 3\n4 5 6\n", header},
        {"text where a number belongs", "ncols three\n" + head5.substr(8) + "nodata -1\n1 2 3\n4 5 6\n", header},
        {"empty file", "", header},
        {"no cells", "ncols 0\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\nnodata -1\n", header},
        {"cells of no size", "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 0\nnodata -1\n1 2 3 4 5 6\n",
         header},
        {"five values for six cells", head5 + "nodata -1\n1 2 3\n4 5\n", data},
        {"value that is no number", head5 + "nodata -1\n1 2 3\n4 x 6\n", data},
        {"header promising far more values than the file holds",
         "ncols 100000\nnrows 100000\nxllcorner 0\nyllcorner 0\ncellsize 1\nnodata -1\n1 2 3\n", data},
    };
    for (const Case& c : cases) {
        const std::string f = put("bad.asc", c.text);
        VGFOBJECT r;
        std::string out;
        EXPECT_FALSE(read(r, f, out)) << c.what;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.what << ": " << out;
        EXPECT_NE(out.find("Error occured reading DATA from ASC\r" + f), std::string::npos) << c.what << ": " << out;
        // A failed read has to close its file too, whether it broke off in the header or in the
        // values.
        EXPECT_EQ(r.IU, 0) << c.what;
        EXPECT_EQ(fio::unit_of(f), -1) << c.what;
    }
}

TEST_F(AscRead, MissingFileLeavesTheObjectAlone) {
    VGFOBJECT r;
    // NCOL and IPREC get values that a reset or a read would change; a good read sets IPREC back
    // to 4. Finding 7 and 8 afterwards shows that nothing is touched before the file is open.
    r.NCOL = 7;
    r.IPREC = 8;
    std::string out;
    const std::string f = path("absent.asc");
    EXPECT_FALSE(read(r, f, out));
    EXPECT_NE(out.find("Can not open " + f), std::string::npos) << out;
    EXPECT_EQ(r.NCOL, 7);
    EXPECT_EQ(r.IPREC, 8);
}

TEST_F(AscRead, DataFromAUnitTheCallerOpened) {
    const std::string f = put("grid.asc", kGrid);
    VGFOBJECT r;
    EXPECT_FALSE(ASCREADDATA(r));  // no unit
    // ASCREADDATA takes its input from the unit in IU and gets no file name, so this number must
    // match the one opened below.
    r.IU = 33;
    fio::OpenSpec spec;
    spec.status = fio::Status::Old;
    spec.action = fio::Action::Read;
    ASSERT_EQ(fio::open(33, f, spec), 0);
    ASSERT_TRUE(ASCREADDATA(r));
    EXPECT_EQ(r.NCOL, 3);
    EXPECT_EQ(r.X(2, 2), -9999);
    // The caller's unit stays open for the caller to close.
    EXPECT_TRUE(fio::is_open(33));
    fio::close(33);
}

}  // namespace
