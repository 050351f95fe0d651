// Raster and point input of the array readers: rasters finer, coarser, equal
// and offset against the model grid, no-data cells, the file operators,
// integer arrays, and point files onto cells.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <type_traits>
#include <vector>

#include "rdrs_fixture.hpp"
#include "rdrs_main.hpp"
#include "utl7.hpp"

namespace {

using Lines = std::vector<std::string>;
using utl7_test::any_contains;

constexpr float kRdrsMainNoData = -9999.0f;

class RasterRead : public rdrstest::RasterGrid {
protected:
    // The 4 x 3 layer array read through U2DREL from one control record.
    std::vector<float> read(const std::string& record) {
        open_input(kIn, "pkg.txt", record + "\n");
        std::vector<float> a(kNcol * kNrow, 123.0f);
        U2DREL(a, "TOP", kNrow, kNcol, 1, kIn, kLst);
        fio::close(kIn);
        return a;
    }
    std::vector<int> read_int(const std::string& record) {
        open_input(kIn, "pkg.txt", record + "\n");
        std::vector<int> a(kNcol * kNrow, 123);
        U2DINT(a, "IBOUND", kNrow, kNcol, 1, kIn, kLst);
        fio::close(kIn);
        return a;
    }
    static std::vector<float> model_values(float (*f)(int, int)) {
        std::vector<float> v;
        for (int i = 1; i <= kNrow; ++i)
            for (int j = 1; j <= kNcol; ++j) v.push_back(f(j, i));
        return v;
    }
};

void expect_near(const std::vector<float>& got, const std::vector<float>& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t n = 0; n < got.size(); ++n) {
        EXPECT_NEAR(got[n], want[n], 1e-4 * std::max(1.0f, std::fabs(want[n]))) << what << " cell " << n;
    }
}

// v = 10 i + j on the model's own grid; cell (2,2) holds the raster's no-data.
double ramp(int j, int i) { return j == 2 && i == 2 ? -1.0 : 10.0 * i + j; }

TEST_F(RasterRead, RasterOnTheModelGridWithOperators) {
    const std::string f = model_raster("top.vgf", ramp);
    struct Case {
        std::string ops;
        float (*value)(float);
    };
    const std::vector<Case> cases{
        {"1.0", [](float v) { return v; }},  // a constant in the operator's place is ignored
        {"FCT=2_IMP=1", [](float v) { return 2 * v + 1; }},
        {"imp=1_fct=2", [](float v) { return 2 * v + 1; }},  // multiplication first, any case
        {"IMP=-5", [](float v) { return v - 5; }},
        {"DIV=0", [](float v) { return v; }},
        {"DIV=4", [](float v) { return v / 4; }},
        {"POW=2", [](float v) { return v * v; }},
    };
    for (const Case& c : cases) {
        const std::vector<float> got = read("OPEN/CLOSE " + f + " " + c.ops + " (FREE) -1 SCALING 2 0");
        std::vector<float> want;
        for (int i = 1; i <= kNrow; ++i) {
            for (int j = 1; j <= kNcol; ++j) {
                want.push_back(j == 2 && i == 2 ? kRdrsMainNoData : c.value(static_cast<float>(ramp(j, i))));
            }
        }
        expect_near(got, want, c.ops);
    }
    EXPECT_TRUE(any_contains(listing(), "FILE IDENTIFIED AS VGF"));
    EXPECT_FALSE(fio::is_open(99));
}

// A power is the power of each cell's own value, bit for bit, through runs
// of equal values, a return to an earlier value and a value whose power
// need not equal its reciprocal (2^-126 * 1.0039..., the smallest normal
// range).
TEST_F(RasterRead, PowersAreEachCellsOwnThroughRunsOfEqualValues) {
    static constexpr std::array<float, kNcol * kNrow> kValues{
        250.0f, 250.0f, 250.0f, 3.0f, 3.0f, 250.0f, 0.1f, 0.1f, std::bit_cast<float>(0x00804050u), 7.0f, 7.0f, 0.1f};
    const std::string f =
        model_raster("vcw.vgf", [](int j, int i) { return static_cast<double>(kValues[(i - 1) * kNcol + (j - 1)]); });
    for (const float p : {-1.0f, 0.5f}) {
        SCOPED_TRACE(p);
        char ops[32];
        std::snprintf(ops, sizeof ops, "FCT=1_POW=%g", p);
        const std::vector<float> got = read("OPEN/CLOSE " + f + " " + ops + " (FREE) -1 SCALING 2 0");
        ASSERT_EQ(got.size(), kValues.size());
        for (std::size_t n = 0; n < got.size(); ++n) {
            EXPECT_EQ(std::bit_cast<std::uint32_t>(got[n]), std::bit_cast<std::uint32_t>(std::pow(kValues[n], p)))
                << "cell " << n;
        }
    }
}

TEST_F(RasterRead, FinerCoarserAndOffsetRasters) {
    // 50 m cells r(c, r) = c + 100 r; its first cell has no data.
    std::vector<double> fine;
    for (int r = 1; r <= 6; ++r)
        for (int c = 1; c <= 8; ++c) fine.push_back(r == 1 && c == 1 ? -1.0 : c + 100.0 * r);
    const std::string f50 = raster("fine.vgf", 8, 6, 50.0, 0.0, 0.0, fine);
    // Mean of each 2 x 2 block: (2j - 0.5) + 100 (2i - 0.5); the first
    // block averages its three cells with data.
    std::vector<float> mean;
    std::vector<float> sum;
    for (int i = 1; i <= kNrow; ++i) {
        for (int j = 1; j <= kNcol; ++j) {
            mean.push_back(static_cast<float>((2 * j - 0.5) + 100.0 * (2 * i - 0.5)));
            sum.push_back(4 * mean.back());
        }
    }
    mean[0] = static_cast<float>((102.0 + 201.0 + 202.0) / 3.0);
    sum[0] = 102.0f + 201.0f + 202.0f;
    expect_near(read("OPEN/CLOSE " + f50 + " 1.0 (FREE) -1 SCALING 2 0"), mean, "finer, mean");
    expect_near(read("OPEN/CLOSE " + f50 + " 1.0 (FREE) -1 SCALING 4 0"), sum, "finer, sum");

    // 200 m cells from (0,-100): rows 1 and 2 of the model lie in raster
    // row 1, row 3 in raster row 2; columns 1-2 in raster column 1.
    const std::string f200 = raster("coarse.vgf", 2, 2, 200.0, 0.0, -100.0, {1, 2, 3, 4});
    expect_near(read("OPEN/CLOSE " + f200 + " 1.0 (FREE) -1 SCALING 2 0"), {1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4},
                "coarser");

    // 100 m cells shifted 50 m west: each model cell covers two raster
    // cells of its row, whose mean it takes.
    std::vector<double> shifted;
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 5; ++c) shifted.push_back(c + 10.0 * r);
    const std::string fo = raster("offset.vgf", 5, 3, 100.0, -50.0, 0.0, shifted);
    std::vector<float> want;
    for (int i = 1; i <= kNrow; ++i)
        for (int j = 1; j <= kNcol; ++j) want.push_back(static_cast<float>(j + 0.5 + 10.0 * i));
    expect_near(read("OPEN/CLOSE " + fo + " 1.0 (FREE) -1 SCALING 2 0"), want, "offset");
}

TEST_F(RasterRead, UnequalRowHeightsAreLaidOnWithEdges) {
    // Equal widths but rows of 100, 50 and 150 m: the rows take raster rows
    // 1-2, 3 and 4-6 of a 50 m raster r(c, r) = c + 100 r.
    grid_.G.DELC(2) = 50.0;
    grid_.G.DELC(3) = 150.0;
    set_edges();
    std::vector<double> fine;
    for (int r = 1; r <= 6; ++r)
        for (int c = 1; c <= 8; ++c) fine.push_back(c + 100.0 * r);
    const std::string f = raster("fine.vgf", 8, 6, 50.0, 0.0, 0.0, fine);
    std::vector<float> want;
    for (double rowmean : {150.0, 300.0, 500.0})
        for (int j = 1; j <= kNcol; ++j) want.push_back(static_cast<float>(2 * j - 0.5 + rowmean));
    expect_near(read("OPEN/CLOSE " + f + " 1.0 (FREE) -1 SCALING 2 0"), want, "unequal rows");
}

TEST_F(RasterRead, IntegerArraysTruncateAndKeepNoData) {
    const std::string f = model_raster("ib.VGF", [](int j, int i) {
        if (i == 1) return j == 1 ? 2.9 : -2.9;
        return i == 2 && j == 3 ? -1.0 : 1.0;
    });
    const std::vector<int> got = read_int("OPEN/CLOSE " + f + " 1 (FREE) -1 SCALING 2 0");
    EXPECT_EQ(got, (std::vector<int>{2, -2, -2, -2, 1, 1, -9999, 1, 1, 1, 1, 1}));
    const std::vector<int> ops = read_int("OPEN/CLOSE " + f + " FCT=3_IMP=1 (FREE) -1 SCALING 2 0");
    EXPECT_EQ(ops, (std::vector<int>{7, -5, -5, -5, 4, 4, -9999, 4, 4, 4, 4, 4}));
    const std::vector<int> pow = read_int("OPEN/CLOSE " + f + " IMP=1_POW=3 (FREE) -1 SCALING 2 0");
    EXPECT_EQ(pow, (std::vector<int>{27, -1, -1, -1, 8, 8, -9999, 8, 8, 8, 8, 8}));
    // A result beyond the integer range is refused, not wrapped around.
    const auto s = vesk_test::run_captured([&] { read_int("OPEN/CLOSE " + f + " POW=40 (FREE) -1 SCALING 2 0"); });
    EXPECT_EQ(s.status, 99);
    EXPECT_NE(s.out.find("does not fit an integer"), std::string::npos) << s.out;
}

// A grid of 15 cells: the readers that convert cells in groups of four meet
// no-data in the first and last lane of a group and in the cells after the
// last whole group.
class RasterReadOddGrid : public rdrstest::RasterGrid {
protected:
    static constexpr int kCols = 5;
    static constexpr int kRows = 3;
    RasterReadOddGrid() : RasterGrid(kCols, kRows, 1) {}

    static bool source_nodata(int at) { return at == 0 || at == 7 || at == 13; }
    // Values with many digits, the model's own no-data value at cell 5.
    static double value(int j, int i) {
        const int at = (i - 1) * kCols + (j - 1);
        if (source_nodata(at)) return -1.0;
        if (at == 5) return kRdrsMainNoData;
        return (at % 2 == 0 ? 1.0 : -1.0) * (at + 1.0 / 3.0);
    }
    template <class T>
    std::vector<T> read_as(const std::string& record) {
        open_input(kIn, "pkg.txt", record + "\n");
        std::vector<T> a(kCols * kRows, T(123));
        if constexpr (std::is_same_v<T, int>) {
            U2DINT(a, "IBOUND", kRows, kCols, 1, kIn, kLst);
        } else {
            U2DREL(a, "TOP", kRows, kCols, 1, kIn, kLst);
        }
        fio::close(kIn);
        return a;
    }
};

TEST_F(RasterReadOddGrid, EveryCellTakesItsExactValue) {
    const std::string f = model_raster("odd.vgf", value);
    struct Case {
        std::string ops;
        float (*apply)(float);
    };
    // Products and sums in single precision, as the operators form them.
    const std::vector<Case> cases{
        {"1.0", [](float v) { return v; }},
        {"FCT=1", [](float v) { return v * 1.0f; }},
        {"FCT=0.001", [](float v) { return v * 0.001f; }},
        {"FCT=3_IMP=2", [](float v) { return v * 3.0f + 2.0f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ops);
        const std::vector<float> got = read_as<float>("OPEN/CLOSE " + f + " " + c.ops + " (FREE) -1 SCALING 2 0");
        for (int at = 0; at < kCols * kRows; ++at) {
            const float v = static_cast<float>(value(at % kCols + 1, at / kCols + 1));
            // The model's no-data value, from the raster's or its own, passes
            // no operator.
            const float want = source_nodata(at) || at == 5 ? kRdrsMainNoData : c.apply(v);
            EXPECT_EQ(got[static_cast<std::size_t>(at)], want) << "cell " << at;
        }
    }
    struct IntCase {
        std::string ops;
        int factor;
    };
    for (const IntCase& c : std::vector<IntCase>{{"FCT=1", 1}, {"FCT=3", 3}}) {
        SCOPED_TRACE(c.ops);
        const std::vector<int> got = read_as<int>("OPEN/CLOSE " + f + " " + c.ops + " (FREE) -1 SCALING 2 0");
        for (int at = 0; at < kCols * kRows; ++at) {
            const auto t = static_cast<int>(static_cast<float>(value(at % kCols + 1, at / kCols + 1)));
            const int want = source_nodata(at) || at == 5 ? -9999 : c.factor * t;
            EXPECT_EQ(got[static_cast<std::size_t>(at)], want) << "cell " << at;
        }
    }
}

TEST_F(RasterRead, RefusedRasterInput) {
    const std::string f = model_raster("top.vgf", ramp);
    // No lower-left corner in the MET package.
    met_.COORD_XLL.reset();
    auto s = vesk_test::run_captured([&] { read("OPEN/CLOSE " + f + " 1.0 (FREE) -1 SCALING 2 0"); });
    EXPECT_EQ(s.status, 99);
    EXPECT_NE(s.out.find("Error: vgf can only be used with xll and yll"), std::string::npos) << s.out;
    EXPECT_NE(s.out.find("Stopped in routine rdrs_main"), std::string::npos) << s.out;
    met_.COORD_XLL = 0.0;

    // A 2-D array that is not a layer of the grid.
    open_input(kIn, "pkg.txt", "OPEN/CLOSE " + f + " 1.0 (FREE) -1 SCALING 2 0\n");
    std::vector<float> small(2);
    s = vesk_test::run_captured([&] { U2DREL(small, "A", 1, 2, 1, kIn, kLst); });
    EXPECT_EQ(s.status, 99);
    EXPECT_NE(listing().back().find("not a layer of the model grid"), std::string::npos);

    // A 1-D array.
    open_input(kIn, "dis.txt", "OPEN/CLOSE " + f + " 1.0 (FREE) -1\n");
    std::vector<double> d(4);
    s = vesk_test::run_captured([&] { U1DREL(d, "DELR", 4, kIn, kLst); });
    EXPECT_EQ(s.status, 99);
    EXPECT_NE(listing().back().find("a 1-D array (DELR"), std::string::npos);

    // Without SCALING the raster library has no method to lay it on.
    s = vesk_test::run_captured([&] { read("OPEN/CLOSE " + f + " 1.0 (FREE) -1"); });
    EXPECT_TRUE(s.stopped);
    EXPECT_NE(s.status, 0);
}

TEST_F(RasterRead, DebugRasterShowsTheLaidOnValues) {
    const std::string f = raster("src/fine.vgf", 8, 6, 50.0, 0.0, 0.0, std::vector<double>(48, 3.0));
    met_.WRITE_DEBUG_VGF = true;
    met_.DEBUGVGFDIR = path("dbg");
    const auto s = vesk_test::run_captured([&] { read("OPEN/CLOSE " + f + " 1.0 (FREE) -1 SCALING 2 0"); });
    ASSERT_FALSE(s.stopped) << s.out;
    const std::string name = path("dbg") + "/fine.vgf";
    EXPECT_NE(s.out.find("Writing " + name + " ..."), std::string::npos) << s.out;
    VESK_VGF::VGFOBJECT r;
    ASSERT_TRUE(VESK_VGF::VGFREAD(r, name, 1));
    EXPECT_EQ(r.NCOL, kNcol);
    EXPECT_EQ(r.NROW, kNrow);
    EXPECT_EQ(r.X(4, 3), 3.0);
    // A second read warns that the file is there already.
    const auto again = vesk_test::run_captured([&] { read("OPEN/CLOSE " + f + " 1.0 (FREE) -1 SCALING 2 0"); });
    EXPECT_NE(again.out.find("Warning:  " + name + "  already exists!"), std::string::npos) << again.out;
}

TEST_F(RasterRead, ExtensionDecidesTheKind) {
    EXPECT_EQ(RDRS_KIND("a/b/top.vgf"), RdrsKind::Vgf);
    EXPECT_EQ(RDRS_KIND("TOP.VGF  "), RdrsKind::Vgf);
    EXPECT_EQ(RDRS_KIND("w.Vpf"), RdrsKind::Vpf);
    EXPECT_EQ(RDRS_KIND("l.GEN"), RdrsKind::Gen);
    EXPECT_EQ(RDRS_KIND("top.vgfx"), RdrsKind::None);
    EXPECT_EQ(RDRS_KIND("dir.vgf/top"), RdrsKind::None);
    std::vector<float> a(kNcol * kNrow);
    EXPECT_EQ(RDRS_MAIN("top.vgfx", a, kLst, 2, 0, 1, {}, {}), -1);
}

// ---------------------------------------------------------------- points

class PointRead : public RasterRead {
protected:
    void SetUp() override {
        RasterRead::SetUp();
        GCDMODULE::GCDLISTS.allocate(1, 2);
        GCDMODULE::IGCD = 1;
        GCDMODULE::IGCDCOL = 1;
    }
    const GCDMODULE::LISTTYPE& table() const { return GCDMODULE::GCDLISTS(1, 1); }
    std::string vpf(const std::string& name, const std::string& body, int ncols = 3,
                    const std::string& iext = "0 txt") const {
        const auto nrows = std::count(body.begin(), body.end(), '\n');
        std::string head = "  " + std::to_string(nrows) + "\n" + std::to_string(ncols) + "\n";
        for (int c = 1; c <= ncols; ++c) head += "col" + std::to_string(c) + "\n";
        return put(name, head + iext + "\n" + body);
    }
};

TEST_F(PointRead, PointsLandOnTheirCells) {
    // (50,250) in cell (1,1); (100,200) on the corner of cells (1,1), (2,1),
    // (1,2) and (2,2) goes to the cell west and north of it; (500,100) lies
    // east of the grid and is skipped.
    for (const std::string& body : {std::string("50,250,1.5\n100 200 2.5\n500 100 9\n"),
                                    std::string("50 250 1.5\n'100',200,2.5\n500,100,9\n")}) {
        const std::string f = vpf("wells.vpf", body);
        const std::vector<float> a = read("OPEN/CLOSE " + f + " FCT=2_IMP=1 (FREE) -1");
        EXPECT_EQ(a, std::vector<float>(a.size(), 123.0f)) << "the array is left alone";
        ASSERT_EQ(table().NPTS, 2) << body;
        EXPECT_EQ(table().PTDATA(1, 1), 1.0f);
        EXPECT_EQ(table().PTDATA(2, 1), 1.0f);
        EXPECT_EQ(table().PTDATA(3, 1), 4.0f) << "operators act on the points";
        EXPECT_EQ(table().PTDATA(1, 2), 1.0f);
        EXPECT_EQ(table().PTDATA(2, 2), 1.0f);
        EXPECT_EQ(table().PTDATA(3, 2), 6.0f);
    }
    EXPECT_TRUE(any_contains(listing(), "FILE IDENTIFIED AS VPF"));
}

TEST_F(PointRead, SkippedPointsAreReported) {
    const std::string f = vpf("wells.vpf", "-5 5 1\n150 150 2\n401 5 3\n");
    open_input(kIn, "pkg.txt", "OPEN/CLOSE " + f + " 1.0 (FREE) -1\n");
    std::vector<float> a(kNcol * kNrow);
    const auto s = vesk_test::run_captured([&] { U2DREL(a, "Q", kNrow, kNcol, 1, kIn, kLst); });
    EXPECT_FALSE(s.stopped) << s.out;
    ASSERT_EQ(table().NPTS, 1);
    EXPECT_EQ(table().PTDATA(1, 1), 2.0f);
    EXPECT_EQ(table().PTDATA(2, 1), 2.0f);
    EXPECT_NE(s.out.find("Items skipped for"), std::string::npos) << s.out;
    EXPECT_NE(s.out.find(" 2"), std::string::npos) << s.out;
}

TEST_F(PointRead, ScreensAreReadForLayerAssignment) {
    const std::string f = vpf("wells.vpf", "150 150 2 -3.5 -12\n", 5);
    open_input(kIn, "pkg.txt", "OPEN/CLOSE " + f + " 1.0 (FREE) -1\n");
    std::vector<float> a(kNcol * kNrow);
    U2DREL(a, "Q", kNrow, kNcol, 0, kIn, kLst);
    ASSERT_EQ(table().NPTS, 1);
    EXPECT_EQ(table().PTDATA(4, 1), -3.5f);
    EXPECT_EQ(table().PTDATA(5, 1), -12.0f);
}

TEST_F(PointRead, BadPointFilesStop) {
    struct Case {
        std::string file;
        int layer;
        std::string message;
    };
    const std::vector<Case> cases{
        {vpf("empty_item.vpf", "50,,1\n"), 1, "AT LINE          1 ITEM          2"},
        {vpf("short.vpf", "50 250\n"), 1, "ERROR. Reading vpf"},
        {vpf("letters.vpf", "x 250 1\n"), 1, "ERROR. Reading X-crd from vpf"},
        {vpf("two_cols.vpf", "50 250\n", 2), 1,
         "two_cols.vpf, record 2: the number of columns 2 is below the 3 a point of this file needs (X, Y and the value)"},
        {vpf("no_screen.vpf", "50 250 1\n"), 0,
         "no_screen.vpf, record 2: the number of columns 3 is below the 5 a point of this file needs (X, Y, the top, "
         "the bottom and the value)"},
        // A negative count of points is no count, whatever the columns.
        {put("negative.vpf", "-1\n3\nx\ny\nq\n0 txt\n"), 1,
         "negative.vpf, record 1: the number of points -1 is no count (0 or more)"},
        {vpf("iext.vpf", "50 250 1\n", 3, "4 txt"), 1, "associated files (4)"},
        // counts the file cannot hold, refused before they size the table
        {put("many.vpf", "2147483647\n3\nx\ny\nq\n0 txt\n50 250 1\n"), 1,
         "holds 2147483647 points of 3 columns, more than the file can hold"},
        {put("wide.vpf", "1\n2147483647\nx\ny\nq\n0 txt\n50 250 1\n"), 1,
         "holds 1 points of 2147483647 columns, more than the file can hold"},
    };
    for (const Case& c : cases) {
        open_input(kIn, "pkg.txt", "OPEN/CLOSE " + c.file + " 1.0 (FREE) -1\n");
        std::vector<float> a(kNcol * kNrow);
        const auto s = vesk_test::run_captured([&] { U2DREL(a, "Q", kNrow, kNcol, c.layer, kIn, kLst); });
        EXPECT_EQ(s.status, 99) << c.file;
        EXPECT_NE(s.out.find(c.message), std::string::npos) << c.file << "\n" << s.out;
        fio::close(kIn);
    }
    // Outside derived list input there is no point table to fill.
    GCDMODULE::GCDLISTS.deallocate();
    open_input(kIn, "pkg.txt", "OPEN/CLOSE " + vpf("w.vpf", "50 250 1\n") + " 1.0 (FREE) -1\n");
    std::vector<float> a(kNcol * kNrow);
    const auto s = vesk_test::run_captured([&] { U2DREL(a, "Q", kNrow, kNcol, 1, kIn, kLst); });
    EXPECT_EQ(s.status, 99);
    EXPECT_NE(s.out.find("derived list input"), std::string::npos) << s.out;
}

// A point file named without a folder is looked for in the current folder
// (for a run file, the translated model's): the run waits for it on the
// clock, once saying which whole path it waits for, and reads it when it
// appears.
TEST_F(PointRead, AMissingPointFileIsWaitedForUnderItsWholePath) {
    const std::string ready = vpf("ready.vpf", "50 250 1.5\n");
    vesk_test::CurrentDir here(dir());
    vesk_test::ClockGuard guard;
    guard.clock().on_sleep = [&](int n) {
        if (n == 2) std::filesystem::copy_file(ready, path("later.vpf"));
    };
    open_input(kIn, "pkg.txt", "OPEN/CLOSE later.vpf 1.0 (FREE) -1\n");
    std::vector<float> a(kNcol * kNrow);
    const auto s = vesk_test::run_captured([&] { U2DREL(a, "Q", kNrow, kNcol, 1, kIn, kLst); });
    EXPECT_FALSE(s.stopped) << s.out;
    EXPECT_EQ(guard.clock().sleeps, (std::vector<double>{10.0, 10.0}));
    const std::string whole = (std::filesystem::path(dir()) / "later.vpf").lexically_normal().string();
    const std::string line = "Veskflux keeps trying to find " + whole + "\n";
    ASSERT_NE(s.out.find(line), std::string::npos) << s.out;
    EXPECT_EQ(s.out.find(line), s.out.rfind(line)) << "said once";
    ASSERT_EQ(table().NPTS, 1);
    EXPECT_EQ(table().PTDATA(3, 1), 1.5f);
}

TEST_F(PointRead, AssociatedSeriesInTransientPeriodsOnly) {
    // Series: 1.0 from 1 January, 3.0 from 2 January 2000.
    put("p1.txt", "2\n2\ndate -999\nvalue -999\n20000101 1.0\n20000102 3.0\n");
    const std::string f = vpf("wells.vpf", "150 150 7 p1\n", 4, "4 txt");
    met_.CDATEPERBEGIN = "20000101000000";
    grid_.B.DELT = 2.0f;
    // Steady state: the value column.
    read("OPEN/CLOSE " + f + " 1.0 (FREE) -1");
    EXPECT_EQ(table().PTDATA(3, 1), 7.0f);
    EXPECT_EQ(met_.IALLSS.value_or(0), 1);
    // Transient: the time-weighted mean over two days from the period start.
    grid_.G.ISSPER(1) = 0;
    read("OPEN/CLOSE " + f + " 1.0 (FREE) -1");
    EXPECT_NEAR(table().PTDATA(3, 1), 2.0f, 1e-6);
    EXPECT_EQ(met_.IALLSS.value_or(0), 2);
}

}  // namespace
