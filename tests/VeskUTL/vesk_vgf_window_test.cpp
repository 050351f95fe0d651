// Window read and write against whole rasters.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "fio_units.hpp"
#include "vesk_test_support.hpp"
#include "vesk_vgf_testutil.hpp"
#include "vesk_vgf_extra.hpp"
#include "vesk_vgf_lib.hpp"

namespace fs = std::filesystem;

namespace {

using namespace VESK_VGF;

// Value of cell (col, row) of the test rasters: tells row and column apart.
double cell_value(int col, int row) { return 100.0 * row + col; }

class VgfWindow : public ::testing::Test, protected vesk_test::ScratchDir {
protected:
    VgfWindow() : ScratchDir("vesk_vgfwin") {}
    void TearDown() override {
        for (int u = 20; u < 60; ++u) fio::close(u);
    }

    // An equidistant raster of cells of 10 from (0, 0), 10 x 10 cells.
    static VGFOBJECT equidistant(int iprec, const std::function<double(int, int)>& value) {
        VGFOBJECT r;
        r.IPREC = iprec;
        r.NCOL = 10;
        r.NROW = 10;
        r.DX = 10;
        r.DY = 10;
        r.XMIN = 0;
        r.YMIN = 0;
        r.XMAX = 100;
        r.YMAX = 100;
        r.NODATA = -9999;
        r.X.allocate(10, 10);
        for (int row = 1; row <= 10; ++row)
            for (int col = 1; col <= 10; ++col) r.X(col, row) = value(col, row);
        return r;
    }

    std::string write(VGFOBJECT r, const std::string& name) {
        const std::string f = path(name);
        EXPECT_TRUE(VGFWRITE(r, f));
        return f;
    }

    static VGFOBJECT read(const std::string& f, int iaccess) {
        VGFOBJECT r;
        EXPECT_TRUE(VGFREAD(r, f, iaccess)) << f;
        return r;
    }

    const vesk_test::Override<int> write_mode_{VGFWRITEMODE, 2};
};

// The window's values are those of the whole raster at the same cells.
void expect_window_of(const VGFOBJECT& part, const VGFOBJECT& whole, int ic1, int ir1, const std::string& what) {
    ASSERT_TRUE(part.X.allocated()) << what;
    ASSERT_EQ(part.X.extent(1), part.NCOL) << what;
    ASSERT_EQ(part.X.extent(2), part.NROW) << what;
    for (int row = 1; row <= part.NROW; ++row)
        for (int col = 1; col <= part.NCOL; ++col)
            ASSERT_EQ(part.X(col, row), whole.X(ic1 + col - 1, ir1 + row - 1)) << what << " at " << col << "," << row;
}

TEST_F(VgfWindow, EquidistantWindowsMatchTheWholeRaster) {
    const std::string f = write(equidistant(4, cell_value), "grid.vgf");
    const VGFOBJECT whole = read(f, 1);
    struct Case {
        std::string what;
        double x1, y1, x2, y2;
        int ic1, ic2, ir1, ir2;
        double xmin, xmax, ymin, ymax;
    };
    const std::vector<Case> cases{
        {"inner window", 25, 35, 55, 75, 3, 6, 3, 7, 20, 60, 30, 80},
        {"larger than the raster", -50, -50, 150, 150, 1, 10, 1, 10, 0, 100, 0, 100},
        // A corner on an inner line takes the cell left of it and the row
        // above it.
        {"corners on cell lines", 20, 30, 60, 80, 2, 6, 2, 7, 10, 60, 30, 90},
        {"one cell", 41, 41, 42, 42, 5, 5, 6, 6, 40, 50, 40, 50},
    };
    for (const Case& c : cases) {
        VGFOBJECT r = read(f, 0);
        ASSERT_TRUE(VGFREADPART(r, c.x1, c.y1, c.x2, c.y2)) << c.what;
        EXPECT_EQ(r.NCOL, c.ic2 - c.ic1 + 1) << c.what;
        EXPECT_EQ(r.NROW, c.ir2 - c.ir1 + 1) << c.what;
        EXPECT_DOUBLE_EQ(r.XMIN, c.xmin) << c.what;
        EXPECT_DOUBLE_EQ(r.XMAX, c.xmax) << c.what;
        EXPECT_DOUBLE_EQ(r.YMIN, c.ymin) << c.what;
        EXPECT_DOUBLE_EQ(r.YMAX, c.ymax) << c.what;
        expect_window_of(r, whole, c.ic1, c.ir1, c.what);
        // The range is that of the file, and the file stays connected.
        EXPECT_EQ(r.VMIN, whole.VMIN) << c.what;
        EXPECT_EQ(r.VMAX, whole.VMAX) << c.what;
        EXPECT_TRUE(fio::is_open(r.IU)) << c.what;
        VGFDEALLOCATE(r);
    }
}

TEST_F(VgfWindow, NonEquidistantWindowMovesItsEdges) {
    VGFOBJECT src;
    src.IPREC = 8;
    src.IEQ = 1;
    src.NCOL = 4;
    src.NROW = 3;
    src.XMIN = 0;
    src.XMAX = 100;
    src.YMIN = 0;
    src.YMAX = 30;
    src.NODATA = -1;
    src.SX.allocate({0, 4});
    src.SY.allocate({0, 3});
    const std::vector<double> sx{0, 10, 30, 60, 100};
    const std::vector<double> sy{30, 25, 15, 0};
    for (int i = 0; i <= 4; ++i) src.SX(i) = sx[i];
    for (int i = 0; i <= 3; ++i) src.SY(i) = sy[i];
    src.X.allocate(4, 3);
    for (int row = 1; row <= 3; ++row)
        for (int col = 1; col <= 4; ++col) src.X(col, row) = cell_value(col, row) + 0.125;
    const std::string f = write(src, "ne.vgf");
    const VGFOBJECT whole = read(f, 1);

    VGFOBJECT r = read(f, 0);
    ASSERT_TRUE(VGFREADPART(r, 12, 1, 55, 20));
    ASSERT_EQ(r.NCOL, 2);
    ASSERT_EQ(r.NROW, 2);
    EXPECT_EQ(r.SX(0), 10);
    EXPECT_EQ(r.SX(1), 30);
    EXPECT_EQ(r.SX(2), 60);
    EXPECT_EQ(r.SY(0), 25);
    EXPECT_EQ(r.SY(1), 15);
    EXPECT_EQ(r.SY(2), 0);
    EXPECT_EQ(r.XMIN, 10);
    EXPECT_EQ(r.XMAX, 60);
    EXPECT_EQ(r.YMIN, 0);
    EXPECT_EQ(r.YMAX, 25);
    expect_window_of(r, whole, 2, 2, "non-equidistant");
    VGFDEALLOCATE(r);
}

TEST_F(VgfWindow, WindowsThatMissTheRasterLeaveItUnchanged) {
    const std::string f = write(equidistant(4, cell_value), "grid.vgf");
    struct Case {
        std::string what;
        double x1, y1, x2, y2;
    };
    const std::vector<Case> cases{
        {"wholly left", -50, 0, -10, 100},
        {"wholly above", 0, 150, 100, 200},
        {"corners swapped", 55, 35, 25, 75},
    };
    for (const Case& c : cases) {
        VGFOBJECT r = read(f, 0);
        EXPECT_FALSE(VGFREADPART(r, c.x1, c.y1, c.x2, c.y2)) << c.what;
        EXPECT_EQ(r.NCOL, 10) << c.what;
        EXPECT_EQ(r.NROW, 10) << c.what;
        EXPECT_EQ(r.XMIN, 0) << c.what;
        EXPECT_EQ(r.YMAX, 100) << c.what;
        EXPECT_FALSE(r.X.allocated()) << c.what;
        VGFDEALLOCATE(r);
    }
    // A raster that has neither an open file nor its values gives nothing.
    VGFOBJECT empty = read(f, 0);
    VGFDEALLOCATE(empty);
    EXPECT_FALSE(VGFREADPART(empty, 25, 35, 55, 75));
}

// A file cut short (its header claims the last row, the file ends before
// it) gives no window that reaches into the missing cells, and the raster
// stays as it was; a window inside the cells that are there still reads.
TEST_F(VgfWindow, WindowPastTheEndOfAShortFileIsRefused) {
    const std::string f = write(equidistant(4, cell_value), "short.vgf");
    fs::resize_file(f, fs::file_size(f) - 10 * sizeof(float));
    VGFOBJECT r = read(f, 0);
    EXPECT_FALSE(VGFREADPART(r, 25, 5, 55, 35));  // rows 7..10
    EXPECT_EQ(r.NCOL, 10);
    EXPECT_EQ(r.NROW, 10);
    EXPECT_FALSE(r.X.allocated());
    ASSERT_TRUE(VGFREADPART(r, 25, 35, 55, 75));  // rows 3..7
    EXPECT_EQ(r.X(1, 1), cell_value(3, 3));
    EXPECT_EQ(r.X(r.NCOL, r.NROW), cell_value(6, 7));
    VGFDEALLOCATE(r);
}

// Headers a damaged file can carry: the window they give must not size the
// window's memory beyond the grid, nor beyond the machine.
TEST_F(VgfWindow, DamagedCellSizesLocateNoCellsOutsideTheGrid) {
    struct Case {
        std::string what;
        int record;  // 12: DX, 13: DY
        float size;
    };
    // With a negative cell size the window's first corner lands at a column
    // (or row) far below 1 while the other one clamps to the last.
    const std::vector<Case> cases{
        {"negative column width", 12, -1e-4f},
        {"negative row height", 13, -1e-4f},
        {"not-a-number column width", 12, std::numeric_limits<float>::quiet_NaN()},
    };
    for (const Case& c : cases) {
        const std::string f = write(equidistant(4, cell_value), "bad.vgf");
        std::vector<std::uint8_t> b = vgftest::file_bytes(f);
        std::memcpy(b.data() + (c.record - 1) * 4, &c.size, sizeof c.size);
        vgftest::write_bytes(f, b);
        VGFOBJECT r = read(f, 0);
        EXPECT_FALSE(VGFREADPART(r, 25, -50, 150, 75)) << c.what;
        EXPECT_EQ(r.NCOL, 10) << c.what;
        EXPECT_EQ(r.NROW, 10) << c.what;
        EXPECT_FALSE(r.X.allocated()) << c.what;
        VGFDEALLOCATE(r);
    }
}

// A sparse file holds a 200000 x 200000 raster in a few bytes of disk: its
// window would need 320 GB of memory and ends the run naming the file
// instead of allocating it.
TEST_F(VgfWindow, WindowBeyondTheMemoryStopsNamingTheFile) {
    vgftest::Bytes b;
    b.put<std::int32_t>(1271).put<std::int32_t>(200000).put<std::int32_t>(200000);
    b.put(0.0f).put(200000.0f).put(0.0f).put(200000.0f);  // xmin xmax ymin ymax
    b.put(1.0f).put(2.0f).put(-1.0f);                     // vmin vmax nodata
    b.raw({0, 0, 0, 0}).put(1.0f).put(1.0f);               // equidistant, cells of 1
    const std::string f = path("sparse.vgf");
    vgftest::write_bytes(f, b.b);
    fs::resize_file(f, (13 + std::uintmax_t{200000} * 200000) * 4);
    VGFOBJECT r = read(f, 0);
    const vesk_test::StopOutcome o = vesk_test::run_captured([&] { VGFREADPART(r, -1, -1, 1e6, 1e6); });
    EXPECT_TRUE(o.stopped);
    EXPECT_NE(o.status, 0);
    EXPECT_NE(o.message.find(f), std::string::npos) << o.message;
    EXPECT_FALSE(r.X.allocated());
    VGFDEALLOCATE(r);
    fs::remove(f);
}

TEST_F(VgfWindow, LoadedRasterIsCutInMemory) {
    const std::string f = write(equidistant(4, cell_value), "grid.vgf");
    const VGFOBJECT whole = read(f, 1);
    VGFOBJECT r = read(f, 1);
    ASSERT_EQ(r.IU, 0);
    ASSERT_TRUE(VGFREADPART(r, 25, 35, 55, 75));
    EXPECT_EQ(r.NCOL, 4);
    EXPECT_EQ(r.NROW, 5);
    expect_window_of(r, whole, 3, 3, "in memory");
}

TEST_F(VgfWindow, WrittenPartLandsInTheMatchingCellsOnly) {
    // A single-precision source, a double-precision target of zeros.
    const std::string fa = write(equidistant(4, cell_value), "a.vgf");
    const std::string fb = write(equidistant(8, [](int, int) { return 0.0; }), "b.vgf");
    VGFOBJECT part = read(fa, 0);
    ASSERT_TRUE(VGFREADPART(part, 25, 35, 55, 75));  // rows 3..7, columns 3..6

    VGFOBJECT target = read(fb, -1);
    ASSERT_TRUE(VGFWRITEPART(part, target));
    EXPECT_EQ(target.VMIN, 0);
    EXPECT_EQ(target.VMAX, cell_value(6, 7));
    VGFDEALLOCATE(target);
    VGFDEALLOCATE(part);

    const VGFOBJECT after = read(fb, 1);
    for (int row = 1; row <= 10; ++row) {
        for (int col = 1; col <= 10; ++col) {
            const bool inside = row >= 3 && row <= 7 && col >= 3 && col <= 6;
            ASSERT_EQ(after.X(col, row), inside ? cell_value(col, row) : 0.0) << col << "," << row;
        }
    }
    // The range in the file's header grew with the part.
    EXPECT_EQ(after.VMIN, 0);
    EXPECT_EQ(after.VMAX, cell_value(6, 7));
}

TEST_F(VgfWindow, PartNoDataNeverEntersTheTargetRange) {
    // Target values 1..1000 (range 1..1000), no-data -9999.
    const std::string fb = write(equidistant(4, [](int c, int r) { return c == 1 && r == 1 ? 1.0 : 1000.0; }), "b.vgf");
    VGFOBJECT part;
    part.NCOL = 2;
    part.NROW = 2;
    part.DX = 10;
    part.DY = 10;
    part.XMIN = 30;
    part.XMAX = 50;
    part.YMIN = 50;
    part.YMAX = 70;
    part.NODATA = -1;
    part.X.allocate(2, 2);
    part.X(1, 1) = 5;
    part.X(2, 1) = -1;  // the part's own no-data value
    part.X(1, 2) = 7;
    part.X(2, 2) = 9;

    VGFOBJECT target = read(fb, -1);
    ASSERT_TRUE(VGFWRITEPART(part, target));
    VGFDEALLOCATE(target);

    const VGFOBJECT after = read(fb, 1);
    // Part rows 1..2 are target rows 4..5, columns 4..5.
    EXPECT_EQ(after.X(4, 4), 5);
    EXPECT_EQ(after.X(5, 4), -9999);
    EXPECT_EQ(after.X(4, 5), 7);
    EXPECT_EQ(after.X(5, 5), 9);
    EXPECT_EQ(after.VMIN, 1);
    EXPECT_EQ(after.VMAX, 1000);
}

TEST_F(VgfWindow, PartsThatDoNotFitOneToOneWriteNothing) {
    const std::string fb = write(equidistant(4, cell_value), "b.vgf");
    const std::string before = vesk_test::read_file(fb);
    struct Case {
        std::string what;
        double xmin, ymax, cs;
        int n;
    };
    const std::vector<Case> cases{
        {"half-size cells", 20, 80, 5, 4},
        {"reaching beyond the target", 80, 100, 10, 3},
    };
    for (const Case& c : cases) {
        VGFOBJECT part;
        part.NCOL = c.n;
        part.NROW = c.n;
        part.DX = c.cs;
        part.DY = c.cs;
        part.XMIN = c.xmin;
        part.XMAX = c.xmin + c.n * c.cs;
        part.YMAX = c.ymax;
        part.YMIN = c.ymax - c.n * c.cs;
        part.X.allocate(c.n, c.n);
        part.X.fill(-5);
        VGFOBJECT target = read(fb, -1);
        EXPECT_FALSE(VGFWRITEPART(part, target)) << c.what;
        VGFDEALLOCATE(target);
        EXPECT_EQ(vesk_test::read_file(fb), before) << c.what;
    }
}

}  // namespace
