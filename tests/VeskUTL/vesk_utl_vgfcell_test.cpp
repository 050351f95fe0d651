// Cell location on rasters, the cell-number split and the record-length probe.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fio_units.hpp"
#include "vesk_utl_vgfcell.hpp"
#include "vesk_vgf_testutil.hpp"

namespace {

using namespace vgftest;
using VESK_VGF::VGFOBJECT;

// 10 x 10 cells of 1 x 1 from (0, 0) to (10, 10), equidistant or with edges.
VGFOBJECT unit_grid(int ieq) {
    VGFOBJECT v;
    v.NCOL = v.NROW = 10;
    v.XMIN = v.YMIN = 0.0;
    v.XMAX = v.YMAX = 10.0;
    v.DX = v.DY = 1.0;
    v.IEQ = ieq;
    VESK_VGF::VGFALLOCATESXY(v);
    // Ten cells need eleven edges. SX rises from 0 to 10 but SY falls from 10 to 0, so row 1 is
    // the top row.
    for (int i = 0; i <= 10; ++i) {
        v.SX(i) = i;
        v.SY(i) = 10 - i;
    }
    return v;
}

// A column or row of 0 means outside in that direction. The order here is column before row, the
// reverse of UTL_VGFIROWICOL.
struct PointCase {
    double x, y;
    int col, row;
};

TEST(VgfCell, EquidistantLocationHasSlackOutsideAndLeftUpperEdgesInside) {
    const VGFOBJECT v = unit_grid(0);
    // Column 3 spans x from 2 to 3 and row 3 spans y from 8 to 7, so the point (3, 7) on both
    // lines falls in column 3, row 3. Offsets of 0.0005 and 0.002 lie on either side of the slack.
    // The last case shows that the two directions are judged separately.
    const PointCase cases[] = {
        {0.0, 5.5, 0, 5},       // on XMIN: outside
        {-0.0005, 5.5, 1, 5},   // within the slack before XMIN
        {3.0, 7.0, 3, 3},       // on inner lines: the cell left / the row above
        {3.2, 6.9, 4, 4},
        {10.0005, 0.0, 10, 10}, // slack beyond XMAX; YMIN belongs to the last row
        {10.002, 10.0, 0, 0},   // beyond the slack; YMAX itself is outside
        {5.0, 12.0, 5, 0},      // inside in x only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        // Starting at -1 proves that 0 is really written for a point outside.
        int row = -1;
        int col = -1;
        VESK_UTL::UTL_VGFIROWICOL(v, row, col, c.x, c.y);
        EXPECT_EQ(col, c.col);
        EXPECT_EQ(row, c.row);
        // The same grid given by its edge arrays and one cell size.
        int col2 = -1;
        int row2 = -1;
        VESK_UTL::VESK_UTL_GETICIR(c.x, c.y, col2, row2, 10, 10, std::span<const double>(v.SX.data(), 11),
                                   std::span<const double>(v.SY.data(), 11), 1.0, 0);
        EXPECT_EQ(col2, c.col);
        EXPECT_EQ(row2, c.row);
    }
}

TEST(VgfCell, LocationOnEdgesUsesBisectionWithoutSlack) {
    const VGFOBJECT v = unit_grid(1);
    // Inner row edges fall the other way than on the equidistant grid: y = 7 gives row 4 here and
    // row 3 there. Column edges still belong to the cell on their left, so x = 3 stays in column
    // 3.
    const PointCase cases[] = {
        {0.0, 10.0, 0, 1},   // XMIN outside, YMAX in row 1
        {10.0, 7.0, 10, 4},  // XMAX in the last column; inner row edge: the row below
        {3.0, 0.0, 3, 0},    // YMIN outside
        {-0.0005, 10.5, 0, 0},
        {4.5, 4.5, 5, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        int row = -1;
        int col = -1;
        VESK_UTL::UTL_VGFIROWICOL(v, row, col, c.x, c.y);
        EXPECT_EQ(col, c.col);
        EXPECT_EQ(row, c.row);
        int col2 = -1;
        int row2 = -1;
        // The last argument is the grid kind. It is 3 here although the object has IEQ 1, and the
        // edge search must give the same cells for both.
        VESK_UTL::VESK_UTL_GETICIR(c.x, c.y, col2, row2, 10, 10, std::span<const double>(v.SX.data(), 11),
                                   std::span<const double>(v.SY.data(), 11), 1.0, 3);
        EXPECT_EQ(col2, c.col);
        EXPECT_EQ(row2, c.row);
    }
    // An unknown grid kind locates nothing.
    VGFOBJECT other = unit_grid(2);
    int row = -1;
    int col = -1;
    // The results must be set to 0 and not left at their starting -1.
    VESK_UTL::UTL_VGFIROWICOL(other, row, col, 4.5, 4.5);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(col, 0);
}

TEST(VgfCell, CellCentres) {
    VGFOBJECT eq;
    eq.IEQ = 0;
    eq.XMIN = 100.0;
    eq.YMAX = 50.0;
    eq.DX = 20.0;
    eq.DY = 10.0;
    double x = 0.0;
    double y = 0.0;
    // Row comes before column. The centre is 100 + 2.5 * 20 = 150 in x and, counted down from
    // YMAX, 50 - 1.5 * 10 = 35 in y.
    VESK_UTL::UTL_VGFGETLOC(eq, 2, 3, x, y);
    EXPECT_EQ(x, 150.0);
    EXPECT_EQ(y, 35.0);

    VGFOBJECT ne = make_raster(3, 2, 4, true, false);  // SX 100,110,130,160; SY 215,210,200
    // The centre is the mean of the two edges of the cell: (130 + 160) / 2 = 145 and (210 + 200) /
    // 2 = 205.
    VESK_UTL::UTL_VGFGETLOC(ne, 2, 3, x, y);
    EXPECT_EQ(x, 145.0);
    EXPECT_EQ(y, 205.0);

    ne.IEQ = 4;  // unknown kind: the coordinates are left alone
    VESK_UTL::UTL_VGFGETLOC(ne, 1, 1, x, y);
    EXPECT_EQ(x, 145.0);
    EXPECT_EQ(y, 205.0);
}

TEST(VgfCell, CellNumberSplitsIntoLayerRowColumn) {
    struct Case {
        int node, lay, row, col;
    };
    // With 3 rows of 4 columns a layer has 12 cells, and numbering starts at 1. Node 23 is cell 11
    // of layer 2, so row 3, column 3. Exact multiples such as 12 and 24 must stay in the last cell
    // of their layer and not move on to the next.
    const Case cases[] = {{12, 1, 3, 4}, {13, 2, 1, 1}, {5, 1, 2, 1}, {1, 1, 1, 1}, {24, 2, 3, 4}, {23, 2, 3, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node);
        int lay = 0;
        int row = 0;
        int col = 0;
        VESK_UTL::VESK_UTL_GETRCL(c.node, 3, 4, lay, row, col);
        EXPECT_EQ(lay, c.lay);
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(col, c.col);
    }
}

class VgfCellProbe : public Scratch {};

TEST_F(VgfCellProbe, RecordLengthFromTheHeaderWord) {
    EXPECT_EQ(VESK_UTL::UTL_PUTRECORDLENGTH(4), 1271);
    EXPECT_EQ(VESK_UTL::UTL_PUTRECORDLENGTH(8), 2295);
    // In this table the word grows by 256 for each byte: 1271 to 2295 is 1024 for 4 more bytes.
    // Three bytes would need 1015, so 1000 is rounded down to 2.
    for (auto [word, length] : {std::pair{1271, 4}, {2295, 8}, {4343, 16}, {1000, 2}}) {
        SCOPED_TRACE(word);
        Bytes b;
        b.put<std::int32_t>(word).put<std::int32_t>(99);
        write_bytes(path("probe.vgf"), b.b);
        EXPECT_EQ(VESK_UTL::UTL_GETRECORDLENGTH(path("probe.vgf") + "   "), length);
        // The probe leaves no unit behind.
        EXPECT_EQ(fio::unit_of(path("probe.vgf")), -1);
    }
}

TEST_F(VgfCellProbe, UnreadableFilesStopWithAnErrorStatusNamingTheFile) {
    Bytes low;
    // By the same steps one byte would need 503, so 300 yields no usable length.
    low.put<std::int32_t>(300);
    write_bytes(path("low.vgf"), low.b);
    write_bytes(path("empty.vgf"), {});
    struct Case {
        std::string file;
        std::string line;
    };
    const Case cases[] = {
        {path("low.vgf"), "Error reading record length in VGF/VSG."},
        {path("empty.vgf"), "Error reading record length in VGF/VSG."},
        {path("missing.vgf"), "Cannot read file: " + path("missing.vgf") + " to get the recordlength"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const StopOutcome o = run_captured([&] { VESK_UTL::UTL_GETRECORDLENGTH(c.file); });
        EXPECT_TRUE(o.stopped);
        EXPECT_EQ(o.status, 1);
        EXPECT_NE(o.out.find(c.line), std::string::npos) << o.out;
        EXPECT_NE(o.out.find(c.file), std::string::npos) << o.out;
        // The unit must be released before the stop, also when the open succeeded and only the
        // read failed.
        EXPECT_EQ(fio::unit_of(c.file), -1);
    }
}

TEST_F(VgfCellProbe, TypeProbeTellsSingleFromDoubleAndClosesTheUnit) {
    for (auto [word, single] : {std::pair{1271, true}, {2295, false}}) {
        Bytes b;
        b.put<std::int32_t>(word).put<std::int32_t>(0);
        write_bytes(path("t.vgf"), b.b);
        fio::OpenSpec spec;
        spec.status = fio::Status::Old;
        spec.form = fio::Form::Unformatted;
        spec.access = fio::Access::Direct;
        spec.action = fio::Action::Read;
        // Records of 4 bytes are enough for the header word, also when the file itself is of
        // double precision.
        spec.recl = 4;
        ASSERT_EQ(fio::open(77, path("t.vgf"), spec), 0);
        EXPECT_EQ(VESK_UTL::VESK_UTL_GETVGFTYPE(77), single);
        // The probe closes the unit it was given, so a caller has to open the file again
        // afterwards. Here that also frees unit 77 for the second pass.
        EXPECT_FALSE(fio::is_open(77));
    }
}

}  // namespace
