// Raster columns and rows under the model cells, factor application and the
// double comparison.
#include "vesk_utl_rast2cell.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "fio_units.hpp"
#include "vesk_test_support.hpp"
#include "vesk_vgf_lib.hpp"

namespace {

using namespace VESK_UTL;

using vesk_test::run_captured;
using vesk_test::StopOutcome;

// Ranges as (first, last) pairs per model column or row.
std::vector<std::pair<int, int>> ranges(const vesk::Array<int, 2>& p) {
    // The first array index picks the end of a range (1 the first, 2 the last raster index), the
    // second the model column or row. Both count from 1, so the loop includes extent(2).
    std::vector<std::pair<int, int>> out;
    for (vesk::index_t i = 1; i <= p.extent(2); ++i) out.emplace_back(p(1, i), p(2, i));
    return out;
}

using Ranges = std::vector<std::pair<int, int>>;

// Equidistant raster 0..100 x 0..100 with cells of 10.
struct Equidistant {
    // Handed over without a size. The call has to size them, as ranges() takes the number of model
    // cells from extent(2).
    vesk::Array<int, 2> pdelr;
    vesk::Array<int, 2> pdelc;
    void run(const std::vector<double>& xedge, const std::vector<double>& yedge) {
        // The y edges go in before the x edges and the row count before the column count, while
        // pdelr still comes before pdelc. N edges bound N - 1 cells: 0, 10, 15, 20, 35 make four
        // columns. Unit, IEQ and ITB are 0, as there is no file behind this raster.
        VESK_UTL_SCALE1PDELRC(0, 0, 100, 100, yedge, xedge, pdelr, pdelc, static_cast<int>(yedge.size()) - 1,
                              static_cast<int>(xedge.size()) - 1, 10, 10, 10, 0, 0, 0);
    }
};

TEST(Scale1Pdelrc, ColumnsGetTheRasterColumnsTheyOverlapAndRepeatsAreMarked) {
    Equidistant e;
    // Rows count downward from the top edge, so the model row 90..85 lies in raster row 2, which
    // spans 90..80. The column 20..35 reaches over raster columns 3 (20..30) and 4 (30..40).
    e.run({0, 10, 15, 20, 35}, {100, 90, 85});
    // Column 3 repeats column 2's range and points back to it.
    EXPECT_EQ(ranges(e.pdelr), (Ranges{{1, 1}, {2, 2}, {-2, -2}, {3, 4}}));
    EXPECT_EQ(ranges(e.pdelc), (Ranges{{1, 1}, {2, 2}}));
}

TEST(Scale1Pdelrc, EdgesOnRasterLinesPullInNoNeighbour) {
    Equidistant e;
    // Model edges on raster lines and in between; the outer edges on the
    // raster's own edges.
    e.run({0, 30, 45, 100}, {100, 80, 55, 50, 0});
    // The model edge at 45 cuts raster column 5 (40..50), so 5 ends one range and starts the next.
    // Sharing a raster column is not a repeat: only an identical range is marked with negative
    // numbers.
    EXPECT_EQ(ranges(e.pdelr), (Ranges{{1, 3}, {4, 5}, {5, 10}}));
    EXPECT_EQ(ranges(e.pdelc), (Ranges{{1, 2}, {3, 5}, {5, 5}, {6, 10}}));
}

TEST(Scale1Pdelrc, RepeatsPointToTheLastColumnWithARangeOfItsOwn) {
    Equidistant e;
    // Four model columns inside raster column 1, then two inside column 2.
    e.run({0, 2, 4, 6, 10, 12, 14}, {100, 0});
    // The negative number is a model column, not a raster column: the last column lies in raster
    // column 2 but holds -5, since model column 5 was the first with that range. Columns 3 and 4
    // both hold -1, so a reader needs one step to the range and never follows a chain.
    EXPECT_EQ(ranges(e.pdelr), (Ranges{{1, 1}, {-1, -1}, {-1, -1}, {-1, -1}, {2, 2}, {-5, -5}}));
    EXPECT_EQ(ranges(e.pdelc), (Ranges{{1, 10}}));
}

class Scale1PdelrcFile : public ::testing::Test, protected vesk_test::ScratchDir {
protected:
    Scale1PdelrcFile() : ScratchDir("vesk_pdelrc") {}
    // Runs after a failed expectation too, so that the next test finds kUnit free.
    void TearDown() override { fio::close(kUnit); }

    // A double-precision raster with column widths 10, 20, 30 from x = 0 and
    // row heights 5, 5 from y = 10, opened by direct access on kUnit.
    std::string write_nonequidistant(int itb) {
        VESK_VGF::VGFOBJECT r;
        // Eight-byte values go together with the record length of 8 used for opening below: one
        // value per record, so a width or height can be reached by its record number.
        r.IPREC = 8;
        r.NCOL = 3;
        r.NROW = 2;
        r.IEQ = 1;
        r.ITB = itb;
        r.TOP = 7;
        r.BOT = -7;
        r.XMIN = 0;
        r.XMAX = 60;
        r.YMIN = 0;
        r.YMAX = 10;
        r.NODATA = -9999;
        // Edges are indexed from 0: SX(0) is the left side and SX(NCOL) the right, while SY falls
        // from the top. The outer edges have to agree with XMIN, XMAX, YMIN and YMAX above.
        r.SX.allocate({0, 3});
        r.SY.allocate({0, 2});
        const double sx[] = {0, 10, 30, 60};
        const double sy[] = {10, 5, 0};
        for (int i = 0; i <= 3; ++i) r.SX(i) = sx[i];
        for (int i = 0; i <= 2; ++i) r.SY(i) = sy[i];
        r.X.allocate(3, 2);
        r.X.fill(1.0);
        const std::string name = path("ne" + std::to_string(itb) + ".vgf");
        EXPECT_TRUE(VESK_VGF::VGFWRITE(r, name));
        fio::OpenSpec spec;
        // Old expects an existing file, so the raster has to be written before this open.
        spec.status = fio::Status::Old;
        spec.form = fio::Form::Unformatted;
        spec.access = fio::Access::Direct;
        spec.action = fio::Action::Read;
        spec.recl = 8;
        EXPECT_EQ(fio::open(kUnit, name, spec), 0);
        return name;
    }

    static constexpr int kUnit = 71;
    // As a member it is set before a test body gets to VGFWRITE.
    const vesk_test::Override<int> write_mode_{VESK_VGF::VGFWRITEMODE, 2};
};

TEST_F(Scale1PdelrcFile, NonEquidistantEdgesComeFromTheWidthAndHeightRecords) {
    // Without and with top and bottom records: the widths start two records
    // later when they are present.
    for (int itb : {0, 1}) {
        write_nonequidistant(itb);
        vesk::Array<int, 2> pdelr;
        vesk::Array<int, 2> pdelc;
        const std::vector<double> xedge{0, 10, 25, 60};
        const std::vector<double> yedge{10, 5, 0};
        // The cell size is passed as 0 because IEQ 1 takes the widths from the file. With raster
        // edges 0, 10, 30, 60 the model column 25..60 starts inside raster column 2 and ends in 3.
        VESK_UTL_SCALE1PDELRC(0, 0, 60, 10, yedge, xedge, pdelr, pdelc, 2, 3, 0, 2, 3, kUnit, 1, itb);
        EXPECT_EQ(ranges(pdelr), (Ranges{{1, 1}, {2, 2}, {2, 3}})) << "itb " << itb;
        EXPECT_EQ(ranges(pdelc), (Ranges{{1, 1}, {2, 2}})) << "itb " << itb;
        // Frees the unit for the raster of the next pass, which has a name of its own.
        fio::close(kUnit);
    }
}

TEST_F(Scale1PdelrcFile, ARasterShortOfTheModelStopsNamingOnlyTheFailedSide) {
    const std::string name = write_nonequidistant(0);
    struct Case {
        std::vector<double> xedge;
        std::vector<double> yedge;
        std::string line;
    };
    // Each case moves one side past the raster and keeps the other three on its edges. In the
    // first the excess of 0.0001 vanishes in the three printed decimals, yet the run must stop:
    // the values are compared, not their text.
    const std::vector<Case> cases{
        {{-0.0001, 60}, {10, 0}, "XMIN VGF 0.000 > XMIN MODEL -0.000"},
        {{0, 60.5}, {10, 0}, "XMAX VGF 60.000 < XMAX MODEL 60.500"},
        {{0, 60}, {10, -1}, "YMIN VGF 0.000 > YMIN MODEL -1.000"},
        {{0, 60}, {12.25, 0}, "YMAX VGF 10.000 < YMAX MODEL 12.250"},
    };
    const std::vector<std::string> keys{"XMIN VGF", "XMAX VGF", "YMIN VGF", "YMAX VGF"};
    for (const Case& c : cases) {
        vesk::Array<int, 2> pdelr;
        vesk::Array<int, 2> pdelc;
        const StopOutcome r = run_captured([&] {
            VESK_UTL_SCALE1PDELRC(0, 0, 60, 10, c.yedge, c.xedge, pdelr, pdelc, 1, 1, 0, 2, 3, kUnit, 1, 0);
        });
        EXPECT_TRUE(r.stopped) << c.line;
        EXPECT_EQ(r.status, 1) << c.line;
        EXPECT_NE(r.out.find("Undersizes current model dimensions!"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("File: " + fio::unit_name(kUnit) + "\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.line + "\n"), std::string::npos) << r.out;
        for (const std::string& k : keys) {
            // rfind at position 0 tests whether the line begins with the key. The other three keys
            // must be absent from the output.
            if (c.line.rfind(k, 0) != 0) {
                EXPECT_EQ(r.out.find(k), std::string::npos) << r.out;
            }
        }
    }
    // Edges that coincide with the raster's cover it.
    vesk::Array<int, 2> pdelr;
    vesk::Array<int, 2> pdelc;
    const StopOutcome ok = run_captured([&] {
        VESK_UTL_SCALE1PDELRC(0, 0, 60, 10, std::vector<double>{10, 0}, std::vector<double>{0, 60}, pdelr, pdelc, 1,
                              1, 0, 2, 3, kUnit, 1, 0);
    });
    EXPECT_FALSE(ok.stopped) << ok.out;
    EXPECT_EQ(ranges(pdelr), (Ranges{{1, 3}}));
    EXPECT_EQ(ranges(pdelc), (Ranges{{1, 2}}));
}

TEST(Scale1Pdelrc, ReversedRangesAndUnknownGridKindsStop) {
    struct Case {
        std::vector<double> xedge;
        std::vector<double> yedge;
        int ieq;
        std::string message;
    };
    // In the first case the second column runs from 10 to 10. As a left edge 10 belongs to raster
    // column 2, as a right edge to column 1, so the range would be 2..1. The row from 50 to 50
    // gives 6..5 in the same way.
    const std::vector<Case> cases{
        // A model column of zero width on a raster line.
        {{0, 10, 10, 20}, {100, 0}, 0, "PDELR(2,I).LT.PDELR(1,I)"},
        {{0, 100}, {100, 50, 50, 0}, 0, "PDELC(2,I).LT.PDELC(1,I)"},
        {{0, 100}, {100, 0}, 2, "IEQ"},
    };
    for (const Case& c : cases) {
        vesk::Array<int, 2> pdelr;
        vesk::Array<int, 2> pdelc;
        const StopOutcome r = run_captured([&] {
            VESK_UTL_SCALE1PDELRC(0, 0, 100, 100, c.yedge, c.xedge, pdelr, pdelc,
                                  static_cast<int>(c.yedge.size()) - 1, static_cast<int>(c.xedge.size()) - 1, 10, 10,
                                  10, 0, c.ieq, 0);
        });
        EXPECT_TRUE(r.stopped) << c.message;
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    }
}

TEST(ApplyFactor, DoubleFormSkipsNoDataButNotNaN) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 2 columns x 2 rows and a fifth element beyond the grid.
    std::vector<double> x{3, -9999, 0.5, nan, 42};
    // Only 2 x 2 elements are treated, with factor 2 and then offset 1: 3 becomes 7 and 0.5
    // becomes 2. NaN compares unequal to the no-data value, so it goes through the arithmetic and
    // stays NaN.
    VESK_UTL_APPLYFCT_D(x, -9999, 2, 2, 2, 1);
    EXPECT_EQ(x[0], 7);
    EXPECT_EQ(x[1], -9999);
    EXPECT_EQ(x[2], 2);
    EXPECT_TRUE(std::isnan(x[3]));
    EXPECT_EQ(x[4], 42);
}

TEST(ApplyFactor, IntegerFormTruncatesTwice) {
    struct Case {
        int in;
        float fct;
        float imp;
        int out;
    };
    // Truncating once at the end would turn the first case into 11, from 7 * 1.5 + 0.9 = 11.4.
    // Without the no-data check -1 would become -2. A product too large for an int ends at
    // INT_MAX.
    const std::vector<Case> cases{
        {7, 1.5f, 0.9f, 10},     // 10.5 -> 10, 10.9 -> 10
        {-7, 1.5f, -0.9f, -10},  // toward zero on both sides
        {3, 2.0f, 1.0f, 7},
        {-1, 5.0f, 3.0f, -1},    // the no-data value stays
        {2000000000, 4.0f, 0.0f, INT_MAX},
    };
    for (const Case& c : cases) {
        std::vector<int> ix{c.in};
        VESK_UTL_APPLYFCT_I(ix, -1.0f, 1, 1, c.fct, c.imp);
        EXPECT_EQ(ix[0], c.out) << c.in << " * " << c.fct << " + " << c.imp;
    }
}

TEST(EqualsDouble, ToleranceIsOneUnitOfTheFirstArgument) {
    struct Case {
        double a;
        double b;
        bool equal;
    };
    // A difference equal to the tolerance still counts as equal. For a = 0 a purely relative
    // tolerance would be 0, but DBL_MIN passes and twice that does not. At 1e16 neighbouring
    // doubles lie 2 apart and 1e16 * 2^-52 is about 2.2, so the next double is equal.
    const std::vector<Case> cases{
        {1.0, 1.0 + 0x1p-52, true},
        {1.0, 1.0 + 0x1p-51, false},
        {0.0, 0.0, true},
        {0.0, DBL_MIN, true},
        {0.0, 2 * DBL_MIN, false},
        {1e16, 1e16 + 2, true},
        {-3.0, -3.0 - 0x1p-51, true},  // 3 * 2^-52 covers 2^-51
        {-3.0, -3.0 - 0x1p-50, false},
    };
    for (const Case& c : cases) EXPECT_EQ(VESK_UTL_EQUALS_DOUBLE(c.a, c.b), c.equal) << c.a << " vs " << c.b;
    // Only the first argument scales the tolerance.
    EXPECT_FALSE(VESK_UTL_EQUALS_DOUBLE(0.0, 1e-300));
    EXPECT_TRUE(VESK_UTL_EQUALS_DOUBLE(1e-300, std::nextafter(1e-300, 1.0)));
}

}  // namespace
