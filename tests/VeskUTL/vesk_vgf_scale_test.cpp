// Scaled read, smoothing and cell geometry of rasters. Source rasters are
// built in memory or written byte by byte as raster files, so the file-based
// read path is checked against a writer that knows nothing of the library.
#include "vesk_vgf_scale.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "fio_units.hpp"
#include "timing.hpp"
#include "vesk_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using vesk_test::run_captured;
using vesk_test::StopOutcome;
using VESK_VGF::VGFOBJECT;

constexpr double ND = -9999.0;

// The values a harmonic mean (codes 6 and 8) takes: it refuses a 0 and a
// value whose reciprocal is no single-precision number (a test of its own
// shows that), so the tests of every method give it 2 in those cells.
std::vector<double> harmonic_safe(int code, std::vector<double> v) {
    if (code != 6 && code != 8) return v;
    for (double& x : v) {
        if (x != ND && std::fabs(x) < 1.0 / static_cast<double>(std::numeric_limits<float>::max())) x = 2.0;
    }
    return v;
}

// A raster definition: column widths and row heights (top row first), values
// row by row from the top.
struct RasterDef {
    double xmin = 0.0;
    double ymax = 0.0;
    std::vector<double> widths;
    std::vector<double> heights;
    std::vector<double> values;
    double nodata = ND;
    bool equidistant = true;
    int iprec = 4;
    bool itb = false;
    int ncol() const { return static_cast<int>(widths.size()); }
    int nrow() const { return static_cast<int>(heights.size()); }
    double xmax() const { return std::accumulate(widths.begin(), widths.end(), xmin); }
    double ymin() const { return ymax - std::accumulate(heights.begin(), heights.end(), 0.0); }
};

RasterDef equidistant(double xmin, double ymax, int ncol, int nrow, double cs, std::vector<double> values,
                 int iprec = 4) {
    RasterDef s;
    s.xmin = xmin;
    s.ymax = ymax;
    s.widths.assign(static_cast<std::size_t>(ncol), cs);
    s.heights.assign(static_cast<std::size_t>(nrow), cs);
    s.values = std::move(values);
    s.iprec = iprec;
    return s;
}

// The raster in memory, values in X.
VGFOBJECT in_memory(const RasterDef& s) {
    VGFOBJECT o;
    VESK_VGF::VGFNULLIFY(o);
    o.NCOL = s.ncol();
    o.NROW = s.nrow();
    o.XMIN = s.xmin;
    o.XMAX = s.xmax();
    o.YMAX = s.ymax;
    o.YMIN = s.ymin();
    o.NODATA = s.nodata;
    o.IEQ = s.equidistant ? 0 : 1;
    o.DX = *std::min_element(s.widths.begin(), s.widths.end());
    o.DY = *std::min_element(s.heights.begin(), s.heights.end());
    o.VGFNAME = "memory.vgf";
    if (!s.equidistant) {
        EXPECT_TRUE(VESK_VGF::VGFALLOCATESXY(o));
        o.SX(0) = s.xmin;
        for (int i = 1; i <= o.NCOL; ++i) o.SX(i) = o.SX(i - 1) + s.widths[static_cast<std::size_t>(i - 1)];
        o.SY(0) = s.ymax;
        for (int i = 1; i <= o.NROW; ++i) o.SY(i) = o.SY(i - 1) - s.heights[static_cast<std::size_t>(i - 1)];
    }
    EXPECT_TRUE(VESK_VGF::VGFALLOCATEX(o));
    for (int r = 1; r <= o.NROW; ++r)
        for (int c = 1; c <= o.NCOL; ++c)
            o.X(c, r) = s.values[static_cast<std::size_t>((r - 1) * o.NCOL + c - 1)];
    return o;
}

// The raster as a file, built record by record.
void write_file(const fs::path& p, const RasterDef& s) {
    std::vector<char> b;
    const int L = s.iprec;
    auto put_int = [&](std::int32_t v) {
        const char* q = reinterpret_cast<const char*>(&v);
        b.insert(b.end(), q, q + 4);
        if (L == 8) b.insert(b.end(), 4, '\0');
    };
    auto put_real = [&](double v) {
        if (L == 4) {
            const float f = static_cast<float>(v);
            const char* q = reinterpret_cast<const char*>(&f);
            b.insert(b.end(), q, q + 4);
        } else {
            const char* q = reinterpret_cast<const char*>(&v);
            b.insert(b.end(), q, q + 8);
        }
    };
    put_int(256 * L + 247);
    put_int(s.ncol());
    put_int(s.nrow());
    for (double v : {s.xmin, s.xmax(), s.ymin(), s.ymax, 0.0, 1.0, s.nodata}) put_real(v);
    b.push_back(s.equidistant ? 0 : 1);
    b.push_back(s.itb ? 1 : 0);
    b.push_back(0);
    b.push_back(0);
    if (L == 8) {
        const std::int32_t w = 256 * L + 247;
        const char* q = reinterpret_cast<const char*>(&w);
        b.insert(b.end(), q, q + 4);
    }
    if (s.equidistant) {
        put_real(s.widths.front());
        put_real(s.heights.front());
    }
    if (s.itb) {
        put_real(10.0);
        put_real(-10.0);
    }
    if (!s.equidistant) {
        for (double w : s.widths) put_real(w);
        for (double h : s.heights) put_real(h);
    }
    for (double v : s.values) put_real(v);
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(b.data(), static_cast<std::streamsize>(b.size()));
}

// A target grid without values.
VGFOBJECT target(double xmin, double ymin, int ncol, int nrow, double cs) {
    VGFOBJECT t;
    VESK_VGF::VGFNULLIFY(t);
    t.NCOL = ncol;
    t.NROW = nrow;
    t.XMIN = xmin;
    t.YMIN = ymin;
    t.DX = cs;
    t.DY = cs;
    t.XMAX = xmin + ncol * cs;
    t.YMAX = ymin + nrow * cs;
    return t;
}

std::vector<double> values_of(const VGFOBJECT& o) { return {o.X.begin(), o.X.end()}; }

class RasterFiles : public ::testing::Test, protected vesk_test::ScratchDir {
protected:
    RasterFiles() : ScratchDir("vesk_vgf_scale") {}
    void TearDown() override { fio::close_all(); }

    // The source opened as the model's callers do: header only, values left
    // in the file (iaccess 0 or -1), or read into memory (iaccess 1).
    VGFOBJECT from_file(const RasterDef& s, const std::string& name, int iaccess = 0) {
        write_file(path(name), s);
        VGFOBJECT o;
        EXPECT_TRUE(VESK_VGF::VGFREAD(o, path(name), iaccess));
        return o;
    }
};

// Runs the scaled read and the given code on one target, for the source in
// memory and opened from a file; both must agree.
class ScaledRead : public RasterFiles {
protected:
    std::vector<double> scale_both(const RasterDef& s, VGFOBJECT t, int up, int down = 0) {
        VGFOBJECT mem = in_memory(s);
        VGFOBJECT tm = t;
        EXPECT_TRUE(VESK_VGF::VGFREADSCALE(mem, tm, up, down));
        VGFOBJECT file = from_file(s, "src.vgf");
        VGFOBJECT tf = t;
        EXPECT_TRUE(VESK_VGF::VGFREADSCALE(file, tf, up, down));
        VESK_VGF::VGFDEALLOCATE(file);
        EXPECT_EQ(values_of(tm), values_of(tf)) << "code " << up << ": memory and file sources differ";
        EXPECT_EQ(tm.NODATA, s.nodata);
        // The rows handed on one by one are the target's values.
        VGFOBJECT rows_src = from_file(s, "rows.vgf");
        VGFOBJECT tr = t;
        EXPECT_EQ(handed_rows(rows_src, tr, up, down), values_of(tm)) << "code " << up << ": rows differ";
        VESK_VGF::VGFDEALLOCATE(rows_src);
        EXPECT_EQ(tr.NODATA, s.nodata);
        return values_of(tm);
    }

    // The rows VGFREADSCALE_ROWS hands on, one after the other.
    static std::vector<double> handed_rows(VGFOBJECT& src, VGFOBJECT& t, int up, int down) {
        std::vector<double> got;
        int last = 0;
        const int ncol = t.NCOL;
        EXPECT_TRUE(VESK_VGF::VGFREADSCALE_ROWS(src, t, up, down, [&](int irow, const double* v) {
            EXPECT_EQ(irow, last + 1) << "rows out of order";
            last = irow;
            got.insert(got.end(), v, v + ncol);
            return true;
        }));
        EXPECT_EQ(last, t.NROW);
        return got;
    }
};

TEST_F(ScaledRead, EachUpscalingCodeReducesABlockOfFourCells) {
    // One 50 x 50 target cell over 2 x 2 source cells of 25: every block is
    // the whole source, values in scan order.
    struct Case {
        int code;
        std::vector<double> v;
        double expected;
    };
    const std::vector<Case> cases = {
        {1, {3, -1, 5, -2}, -2},          // last negative
        {1, {0, 4, 7, 0}, 4},             // first positive
        {1, {0, 0, 0, 0}, 0},
        {1, {5, ND, 3, 1}, 5},            // NODATA lies outside: the first positive
        {1, {ND, ND, ND, ND}, 0},         // a block of no data is outside the model
        {2, {1, 2, 3, ND}, 2},
        {2, {ND, ND, ND, ND}, ND},
        {3, {1, 4, ND, -1}, 2},           // only positive values
        {3, {0, -2, ND, ND}, ND},
        {4, {1, 2, 3, ND}, 6},
        {5, {1, 2, 3, ND}, 6},            // block no larger than the cell: no area factor
        {6, {2, 2, ND, ND}, 2},
        {6, {2, 1, 4, ND}, 1.0 / (1.75 / 3.0)},
        {7, {3, 1, 3, 1}, 1},             // tie: the smallest value
        {7, {5, 2, 5, ND}, 5},
        {8, {2, 2, ND, ND}, 4},           // 4 / (1/2 + 1/2)
        {8, {2, 1, 4, ND}, 4.0 / 1.75},
        {9, {1, 2, 3, 4}, 2},
        {9, {ND, ND, ND, ND}, ND},
        {10, {3.25, 3.5, 4, 3}, 3.4375},  // class 3, (0.25 + 0.5 + 1) / 4
        {10, {2, 2, 5, ND}, 2},           // all whole: the class alone
        {10, {-1, -3, ND, ND}, 0},
        {11, {2, 2, ND, ND}, 1},          // missing cells count as 0
        {11, {ND, ND, ND, ND}, 0},
    };
    for (const Case& c : cases) {
        const RasterDef s = equidistant(0, 50, 2, 2, 25, c.v);
        const auto got = scale_both(s, target(0, 0, 1, 1, 50), c.code);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_NEAR(got[0], c.expected, 1e-12 * std::abs(c.expected)) << "code " << c.code;
    }
}

TEST_F(ScaledRead, SameGridGivesEachCellItsOwnValueWithTheMethodsExceptions) {
    for (int code = 1; code <= 11; ++code) {
        const std::vector<double> v = harmonic_safe(code, {5, -2, 0, 0.5, ND, 7});
        const RasterDef s = equidistant(100, 220, 3, 2, 10, v);
        const auto got = scale_both(s, target(100, 200, 3, 2, 10), code);
        ASSERT_EQ(got.size(), v.size());
        for (std::size_t i = 0; i < v.size(); ++i) {
            double e = v[i];
            if (v[i] == ND)
                e = code == 11 || code == 1 ? 0.0 : ND;
            else if (code == 3 && v[i] <= 0)
                e = ND;
            else if (code == 10 && v[i] < 1)
                e = 0;
            EXPECT_NEAR(got[i], e, 1e-12) << "code " << code << " cell " << i;
        }
    }
}

// A raster at the model's resolution, each target cell taking one source
// cell, must give every method the very bits the block reduction gives that
// cell alone, with the source in memory or in a 4- or 8-byte file: also for
// values a short path could get wrong (-0, infinities, values that are no
// number, tiny and huge values, 0 beside NODATA) and for many distinct values
// that keep replacing each other in any store of results (the geometric
// mean's results are checked against its formula too).
TEST_F(ScaledRead, OneCellPerCellGivesTheBlockReductionsBits) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> v = {5, -2, 0, -0.0, 0.5, ND, 7, inf, -inf, 1e-300, 1e300, 3.75, 3.75, -1e-5, nan, 2, nan};
    unsigned seed = 777u;
    while (v.size() < 60 * 40) {
        seed = seed * 1103515245u + 12345u;
        const unsigned k = (seed >> 8) % 100000u;
        // Mostly distinct positive values, some repeats, some negatives.
        v.push_back(k % 97 == 0 ? ND : k % 13 == 0 ? 2.5 : (static_cast<double>(k) - 9000.0) * 0.0137);
    }
    const auto bits = [](double x) {
        std::uint64_t b = 0;
        std::memcpy(&b, &x, sizeof b);
        return b;
    };
    for (int iprec : {4, 8}) {
        std::vector<double> vv = v;
        // A 4-byte file holds floats: the expected values come from those.
        if (iprec == 4)
            for (double& x : vv) x = static_cast<double>(static_cast<float>(x));
        for (int code = 1; code <= 11; ++code) {
            const RasterDef s = equidistant(0, 400, 60, 40, 10, harmonic_safe(code, vv), iprec);
            VGFOBJECT mem = in_memory(s);
            for (int iaccess : {1, 0}) {
                VGFOBJECT src = iaccess == 1 ? in_memory(s) : from_file(s, "one.vgf", 0);
                VGFOBJECT t = target(0, 0, 60, 40, 10);
                ASSERT_TRUE(VESK_VGF::VGFREADSCALE(src, t, code, 0));
                if (iaccess == 0) VESK_VGF::VGFDEALLOCATE(src);
                std::vector<double> xtmp(4);
                std::vector<double> ftmp(4);
                for (int r = 1; r <= 40; ++r) {
                    for (int c = 1; c <= 60; ++c) {
                        double want = 0.0;
                        VESK_VGF::VGFGETBLOCKVALUE(mem, code, r, r, c, c, xtmp, ftmp, 50.0, want, 0);
                        ASSERT_EQ(bits(t.X(c, r)), bits(want))
                            << "code " << code << " iprec " << iprec << " access " << iaccess << " cell " << c
                            << "," << r << ": " << t.X(c, r) << " and " << want;
                        const double x = mem.X(c, r);
                        if (code == 3 && x != ND && x > 0.0) {
                            ASSERT_EQ(bits(want), bits(std::exp(std::log(x))));
                        }
                    }
                }
            }
        }
    }
}

// Target cells of half a source cell's width and height: the first cell
// of the grid finds its block larger than itself, and from there on every
// cell takes its source cell's value, shared out by area under the
// area-weighted sum; a NODATA source cell stays NODATA in each of its parts.
TEST_F(ScaledRead, HalvedCellsTakeTheirSourceCellsValueOrItsShareOfTheArea) {
    const std::vector<double> v = {8, -4, ND, 2.5, 0, 12};  // 3 x 2 cells of 20
    const RasterDef s = equidistant(0, 40, 3, 2, 20, v);
    struct Case {
        int code;
        double share;  // of the source value that each quarter takes
    } cases[] = {{VESK_VGF::SCALE_MEAN, 1.0}, {VESK_VGF::SCALE_SUM, 1.0}, {VESK_VGF::SCALE_SUMAREA, 0.25}};
    for (const Case& c : cases) {
        const auto got = scale_both(s, target(0, 0, 6, 4, 10), c.code);
        ASSERT_EQ(got.size(), 24u);
        for (int r = 0; r < 4; ++r) {
            for (int col = 0; col < 6; ++col) {
                const double src = v[static_cast<std::size_t>((r / 2) * 3 + col / 2)];
                const double want = src == ND ? ND : src * c.share;
                EXPECT_EQ(got[static_cast<std::size_t>(r * 6 + col)], want)
                    << "code " << c.code << " row " << r + 1 << " column " << col + 1;
            }
        }
    }
}

TEST_F(ScaledRead, BlocksTakeEveryTouchedCellAndSumAreaCorrectsLargerBlocks) {
    // Aligned: a 100 x 100 cell over 25 x 25 source cells takes 4 x 4 of them.
    const RasterDef aligned = equidistant(0, 100, 4, 4, 25, std::vector<double>(16, 1.0));
    EXPECT_EQ(scale_both(aligned, target(0, 0, 1, 1, 100), 4), std::vector<double>{16.0});
    EXPECT_EQ(scale_both(aligned, target(0, 0, 1, 1, 100), 5), std::vector<double>{16.0});

    // Edges at -10, 20, 50, 80, 110: the cell 0..100 touches 4 x 4 cells of 30,
    // a block of 120 x 120, so the sum of code 5 shrinks by 10000 / 14400.
    const RasterDef offset = equidistant(-10, 110, 4, 4, 30, std::vector<double>(16, 1.0));
    EXPECT_EQ(scale_both(offset, target(0, 0, 1, 1, 100), 4), std::vector<double>{16.0});
    const auto sumarea = scale_both(offset, target(0, 0, 1, 1, 100), 5);
    EXPECT_NEAR(sumarea.at(0), 16.0 * 10000.0 / 14400.0, 1e-12);

    // A 10 x 10 cell inside source cell (column 2, row 3) takes its value;
    // code 5 scales it by 100 / 625.
    std::vector<double> v;
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 4; ++c) v.push_back(10 * r + c);
    const RasterDef distinct = equidistant(0, 100, 4, 4, 25, v);
    EXPECT_EQ(scale_both(distinct, target(30, 30, 1, 1, 10), 2), std::vector<double>{32.0});
    EXPECT_NEAR(scale_both(distinct, target(30, 30, 1, 1, 10), 5).at(0), 32.0 * 100.0 / 625.0, 1e-12);
}

// A target edge is pulled in by a hundredth of its cell before the source
// cells are found: a cell of 10 whose edge lies 0.5 into the next source row
// or column takes that row or column in, one lying 0.05 into it does not.
TEST_F(ScaledRead, TargetEdgesArePulledInByAHundredthOfTheCell) {
    // Source cells of 10, rows from the top: 1 2 4 / 8 16 32 / 64 128 256.
    const RasterDef s = equidistant(0, 30, 3, 3, 10, {1, 2, 4, 8, 16, 32, 64, 128, 256});
    struct Case {
        double xmin, ymin, sum;
    };
    for (const Case& c : {Case{0, 19.5, 1 + 8}, Case{0, 19.95, 1}, Case{9.5, 10, 8 + 16}, Case{9.95, 10, 16}}) {
        EXPECT_EQ(scale_both(s, target(c.xmin, c.ymin, 1, 1, 10), 4), std::vector<double>{c.sum})
            << c.xmin << " " << c.ymin;
    }
}

TEST_F(ScaledRead, OneCellBlocksAfterADownscaledCellTakeTheRawValue) {
    // Row 1 of the target: a cell smaller than its block switches to raw
    // values; row 2 then gets the raw -3 even under the geometric mean.
    RasterDef s;
    s.xmin = 0;
    s.ymax = 20;
    s.widths = {10, 10};
    s.heights = {10, 10};
    s.values = {4, 4, -3, 9};
    VGFOBJECT t;
    VESK_VGF::VGFNULLIFY(t);
    t.IEQ = 1;
    t.NCOL = 1;
    t.NROW = 2;
    t.XMIN = 0;
    t.XMAX = 10;
    t.YMIN = 0;
    t.YMAX = 20;
    ASSERT_TRUE(VESK_VGF::VGFALLOCATESXY(t));
    t.SX(0) = 0;
    t.SX(1) = 5;  // narrower than the source column
    t.SY(0) = 20;
    t.SY(1) = 10;
    t.SY(2) = 0;
    EXPECT_EQ(scale_both(s, t, 3), (std::vector<double>{4.0, -3.0}));
}

// The same switch under the boundary rule, in a target whose second column
// spans three source columns (so each cell is its own block): the raw cell
// of row 2 has no data and lies outside the model (0), where taken as it
// is it would be a fixed head of NODATA.
TEST_F(ScaledRead, ARawCellWithoutDataLiesOutsideUnderTheBoundaryRule) {
    RasterDef s;
    s.xmin = 0;
    s.ymax = 20;
    s.widths = {10, 10, 10};
    s.heights = {10, 10};
    s.values = {1, 2, 3, ND, 5, 6};
    VGFOBJECT t;
    VESK_VGF::VGFNULLIFY(t);
    t.IEQ = 1;
    t.NCOL = 2;
    t.NROW = 2;
    t.XMIN = 0;
    t.XMAX = 30;
    t.YMIN = 0;
    t.YMAX = 20;
    ASSERT_TRUE(VESK_VGF::VGFALLOCATESXY(t));
    t.SX(0) = 0;
    t.SX(1) = 5;  // narrower than source column 1
    t.SX(2) = 30;
    t.SY(0) = 20;
    t.SY(1) = 10;
    t.SY(2) = 0;
    EXPECT_EQ(scale_both(s, t, VESK_VGF::SCALE_BOUNDARY), (std::vector<double>{1.0, 1.0, 0.0, 5.0}));
}

TEST_F(ScaledRead, PreparedTargetIsAMask) {
    std::vector<double> v;
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 4; ++c) v.push_back(10 * r + c);
    const RasterDef s = equidistant(0, 100, 4, 4, 25, v);
    VGFOBJECT t = target(0, 0, 2, 2, 50);
    ASSERT_TRUE(VESK_VGF::VGFALLOCATEX(t));
    t.X.fill(0.0);
    t.X(1, 1) = ND;
    EXPECT_EQ(scale_both(s, t, 2), (std::vector<double>{ND, 18.5, 36.5, 38.5}));
}

// Cells whose block falls off the source (here: edges from a cell size
// that overruns the extent the header states) hold NODATA, also when the
// target's storage is taken over from an earlier read of the same shape that
// left other values in it.
TEST_F(ScaledRead, CellsOffTheSourceHoldNodataInReusedStorage) {
    std::vector<double> v;
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 4; ++c) v.push_back(10 * r + c);
    const RasterDef s = equidistant(0, 100, 4, 4, 25, v);
    const RasterDef wide = equidistant(0, 120, 6, 6, 20, std::vector<double>(36, 7.0));
    for (int code : {2, 3}) {
        for (int iaccess : {1, 0}) {
            // An earlier read of a 3 x 3 grid leaves 7 in every cell of the
            // storage the next read of that shape takes.
            VGFOBJECT first = target(0, 0, 3, 3, 40);
            VGFOBJECT w = in_memory(wide);
            ASSERT_TRUE(VESK_VGF::VGFREADSCALE(w, first, code, 0));
            ASSERT_NEAR(first.X(3, 3), 7.0, 1e-12);
            VESK_VGF::VGFDEALLOCATEX(first);

            VGFOBJECT t = target(0, 0, 3, 3, 40);
            t.XMAX = 100.0;  // the extent the source covers; the cells run to 120
            t.YMAX = 100.0;
            VGFOBJECT src = iaccess == 1 ? in_memory(s) : from_file(s, "off.vgf", 0);
            ASSERT_TRUE(VESK_VGF::VGFREADSCALE(src, t, code, 0));
            if (iaccess == 0) VESK_VGF::VGFDEALLOCATE(src);
            int nodata = 0;
            for (int r = 1; r <= 3; ++r) {
                for (int c = 1; c <= 3; ++c) {
                    const bool off = c == 3 || r == 3;
                    EXPECT_EQ(t.X(c, r) == ND, off) << "code " << code << " access " << iaccess << " cell " << c
                                                     << "," << r << ": " << t.X(c, r);
                    nodata += t.X(c, r) == ND;
                }
            }
            EXPECT_EQ(nodata, 5);
        }
    }
}

TEST_F(ScaledRead, FileSourceMatchesMemoryOnIrregularGridsAndAllAccessModes) {
    // A source of 37 x 23 cells with repeated values, negatives and NODATA,
    // equidistant and not, in 4 and 8 bytes; targets whose edges fall inside
    // source cells (neighbouring blocks share rows and columns), covering the
    // whole source or only a part of it, larger and smaller than the source
    // cells.
    std::vector<double> v;
    unsigned seed = 12345u;
    for (int i = 0; i < 37 * 23; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int k = static_cast<int>((seed >> 16) % 64);
        v.push_back(k == 0 ? ND : (k - 12) * 0.25);
    }
    for (int code = 1; code <= 11; ++code) {
        std::vector<RasterDef> sources;
        for (int iprec : {4, 8}) {
            RasterDef eq = equidistant(1000, 5000, 37, 23, 20, harmonic_safe(code, v), iprec);
            sources.push_back(eq);
            RasterDef neq = eq;
            neq.equidistant = false;
            neq.itb = true;
            for (std::size_t i = 0; i < neq.widths.size(); ++i) neq.widths[i] = 10.0 + static_cast<double>(i % 4) * 5.0;
            for (std::size_t i = 0; i < neq.heights.size(); ++i) neq.heights[i] = 30.0 - static_cast<double>(i % 3) * 7.0;
            sources.push_back(neq);
        }
        for (const RasterDef& s : sources) {
            std::vector<VGFOBJECT> targets;
            const double w = s.xmax() - s.xmin;
            const double h = s.ymax - s.ymin();
            targets.push_back(target(s.xmin, s.ymin(), 7, 5, std::min(w / 7, h / 5)));          // whole width
            targets.push_back(target(s.xmin + 33.3, s.ymin() + 41.7, 9, 6, 17.9));                // part, cells smaller
            targets.push_back(target(s.xmin + 101.0, s.ymin() + 3.0, 3, 4, 61.3));               // part, cells larger
            for (const VGFOBJECT& t : targets) {
                VGFOBJECT mem = in_memory(s);
                VGFOBJECT tm = t;
                ASSERT_TRUE(VESK_VGF::VGFREADSCALE(mem, tm, code, 0));
                for (int iaccess : {1, 0, -1}) {
                    VGFOBJECT file = from_file(s, "src.vgf", iaccess);
                    VGFOBJECT tf = t;
                    ASSERT_TRUE(VESK_VGF::VGFREADSCALE(file, tf, code, 0));
                    VESK_VGF::VGFDEALLOCATE(file);
                    EXPECT_EQ(values_of(tm), values_of(tf))
                        << "code " << code << " iprec " << s.iprec << " ieq " << !s.equidistant << " iaccess "
                        << iaccess << " target " << t.NCOL << "x" << t.NROW;
                }
            }
        }
    }
}

TEST_F(ScaledRead, ValuesMissingFromATruncatedFileCountAsNodata) {
    const RasterDef s = equidistant(0, 30, 3, 3, 10, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    write_file(path("cut.vgf"), s);
    // The last row and a half is cut away.
    fs::resize_file(path("cut.vgf"), fs::file_size(path("cut.vgf")) - 5 * 4);
    VGFOBJECT src;
    ASSERT_TRUE(VESK_VGF::VGFREAD(src, path("cut.vgf"), 0));
    VGFOBJECT t = target(0, 0, 3, 3, 10);
    ASSERT_TRUE(VESK_VGF::VGFREADSCALE(src, t, 2, 0));
    EXPECT_EQ(values_of(t), (std::vector<double>{1, 2, 3, 4, ND, ND, ND, ND, ND}));
    VESK_VGF::VGFDEALLOCATE(src);
}

TEST_F(ScaledRead, SourceNotCoveringTheTargetStopsNamingTheFailingBound) {
    const RasterDef s = equidistant(0, 100, 4, 4, 25, std::vector<double>(16, 1.0));
    {
        VGFOBJECT src = in_memory(s);
        VGFOBJECT t = target(0, 0, 4, 4, 25);  // exactly the source's extent
        EXPECT_TRUE(VESK_VGF::VGFREADSCALE(src, t, 2, 0));
    }
    struct Case {
        double xmin, ymin, xmax, ymax;
        std::string line;
    };
    const std::vector<Case> cases = {
        {-0.001, 0, 100, 100, "XMIN VGF 0.000 > XMIN MODEL -0.001"},
        {0, 0, 100.001, 100, "XMAX VGF 100.000 < XMAX MODEL 100.001"},
        {0, -0.001, 100, 100, "YMIN VGF 0.000 > YMIN MODEL -0.001"},
        {0, 0, 100, 100.001, "YMAX VGF 100.000 < YMAX MODEL 100.001"},
    };
    for (const Case& c : cases) {
        VGFOBJECT src = in_memory(s);
        VGFOBJECT t = target(c.xmin, c.ymin, 1, 1, 100);
        t.XMAX = c.xmax;
        t.YMAX = c.ymax;
        const StopOutcome r = run_captured([&] { VESK_VGF::VGFREADSCALE(src, t, 2, 0); });
        const std::string& out = r.out;
        EXPECT_EQ(r.status, 1) << c.line;
        EXPECT_NE(out.find(std::string(39, '=') + "\nError!\nFile: memory.vgf\nUndersizes current model dimensions!\n" +
                           c.line + "\n" + std::string(39, '=') + "\n"),
                  std::string::npos)
            << out;
        EXPECT_NE(out.find("Error"), std::string::npos);
        for (const char* bound : {"XMIN VGF", "XMAX VGF", "YMIN VGF", "YMAX VGF"}) {
            if (c.line.rfind(bound, 0) != 0) {
                EXPECT_EQ(out.find(bound), std::string::npos) << out;
            }
        }
    }
}

TEST_F(ScaledRead, CodesOutOfRangeStopTheRun) {
    const RasterDef s = equidistant(0, 100, 4, 4, 25, std::vector<double>(16, 1.0));
    struct Case {
        int up, down;
        std::string message;
    };
    for (const Case& c : std::vector<Case>{{-1, 0, "Missing upscaling method"},
                                           {12, 0, "Missing upscaling method"},
                                           {2, 2, "Missing downscaling method"},
                                           {2, -1, "Missing downscaling method"}}) {
        VGFOBJECT src = in_memory(s);
        VGFOBJECT t = target(0, 0, 1, 1, 100);
        const StopOutcome r = run_captured([&] { VESK_VGF::VGFREADSCALE(src, t, c.up, c.down); });
        const std::string& out = r.out;
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(out.find("Error!\nFile: memory.vgf\n"), std::string::npos) << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
}

// A boundary raster's cells without data lie outside the model: under the
// boundary rule they weigh as a 0 does, in blocks, in cells at the raster's
// own resolution and in cells smaller than their source cell, whatever the
// sign of the raster's NODATA.
TEST_F(ScaledRead, TheBoundaryRuleTakesCellsWithoutDataAsOutside) {
    struct Case {
        const char* what;
        std::vector<double> v;  // 2 x 2 cells of 25
        double nodata;
        int ncell;  // target cells across (1: one cell of 50, 4: cells of 12.5)
        std::vector<double> expected;
    };
    const double P = 9999.0;  // a positive NODATA
    const std::vector<Case> cases = {
        {"block of data and none", {ND, 1, ND, ND}, ND, 1, {1}},
        {"a fixed cell still wins", {ND, 1, -1, ND}, ND, 1, {-1}},
        {"positive NODATA", {P, 1, P, P}, P, 1, {1}},
        {"no data at all", {ND, ND, ND, ND}, ND, 1, {0}},
        {"cells smaller than their source cells",
         {ND, 1, -1, ND},
         ND,
         4,
         {0, 0, 1, 1, 0, 0, 1, 1, -1, -1, 0, 0, -1, -1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RasterDef s = equidistant(0, 50, 2, 2, 25, c.v);
        s.nodata = c.nodata;
        const double cell = 50.0 / c.ncell;
        EXPECT_EQ(scale_both(s, target(0, 0, c.ncell, c.ncell, cell), VESK_VGF::SCALE_BOUNDARY), c.expected);
    }
    // At the model's resolution every cell without data is 0.
    const RasterDef same = equidistant(0, 20, 2, 2, 10, {ND, -1, 3, ND});
    EXPECT_EQ(scale_both(same, target(0, 0, 2, 2, 10), VESK_VGF::SCALE_BOUNDARY),
              (std::vector<double>{0, -1, 3, 0}));
}

// A harmonic mean takes the reciprocal of every value, and the model the
// reciprocal of the mean: a value of 0, or one whose reciprocal is no
// single-precision number, stops the run naming the raster and its cell,
// where the block would otherwise take the resistance of its other cells.
TEST_F(ScaledRead, AHarmonicMeanRefusesAValueOfZero) {
    struct Case {
        const char* what;
        std::vector<double> v;  // 2 x 2 cells of 25, read as one cell of 50 or as each cell
        int ncell;
        const char* cell;  // the row and column named
    };
    const std::vector<Case> cases = {
        {"a block of no resistance", {0, 0, 0, 250}, 1, "row 1, column 1"},
        {"one cell in a block", {250, 250, 250, 0}, 1, "row 2, column 2"},
        {"at the raster's resolution", {250, 250, 0, 250}, 2, "row 2, column 1"},
        {"too small to invert", {250, 1e-40, 250, 250}, 2, "row 1, column 2"},
    };
    for (const int code : {VESK_VGF::SCALE_HARMONIC, VESK_VGF::SCALE_HARMBLOCK}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", code " + std::to_string(code));
            const RasterDef s = equidistant(0, 50, 2, 2, 25, c.v, 8);
            VGFOBJECT src = in_memory(s);
            VGFOBJECT t = target(0, 0, c.ncell, c.ncell, 50.0 / c.ncell);
            const StopOutcome r = run_captured([&] { VESK_VGF::VGFREADSCALE(src, t, code, 0); });
            EXPECT_EQ(r.status, 1) << r.out;
            EXPECT_NE(r.out.find("Error!\nFile: memory.vgf\n"), std::string::npos) << r.out;
            EXPECT_NE(r.out.find(std::string(" at ") + c.cell + " cannot enter a harmonic mean"), std::string::npos)
                << r.out;
            // The same block reduced on its own.
            std::vector<double> xtmp(4), ftmp(4);
            double value = 0.0;
            const StopOutcome b =
                run_captured([&] { VESK_VGF::VGFGETBLOCKVALUE(src, code, 1, 2, 1, 2, xtmp, ftmp, 50.0, value, 0); });
            EXPECT_EQ(b.status, 1) << b.out;
        }
    }
    // A value of 0 in a part of the raster that no model cell covers is not
    // read, and the smallest invertible value passes.
    const double tiny = 1.0001 / static_cast<double>(std::numeric_limits<float>::max());
    const RasterDef s = equidistant(0, 50, 2, 2, 25, {250, 0, 1000, tiny}, 8);
    const auto got = scale_both(s, target(0, 0, 2, 1, 25), VESK_VGF::SCALE_HARMONIC);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], 1000.0);
    EXPECT_NEAR(got[1], tiny, 1e-12 * tiny);
}

TEST_F(ScaledRead, UnknownCodeInBlockReductionCountsNothing) {
    const VGFOBJECT src = in_memory(equidistant(0, 50, 2, 2, 25, {1, 2, 3, 4}));
    std::vector<double> xtmp(1), ftmp(1);
    double value = 0.0;
    const StopOutcome r =
        run_captured([&] { VESK_VGF::VGFGETBLOCKVALUE(src, 0, 1, 2, 1, 2, xtmp, ftmp, 50.0, value, 0); });
    const std::string& out = r.out;
    EXPECT_EQ(value, ND);
    EXPECT_EQ(r.status, -1);
    std::size_t lines = 0;
    for (std::size_t p = out.find("Scaling not known for: memory.vgf"); p != std::string::npos;
         p = out.find("Scaling not known for: memory.vgf", p + 1))
        ++lines;
    EXPECT_EQ(lines, 4u) << out;  // once per cell
}

TEST_F(ScaledRead, WorkArraysGrowForBlocksLargerThanPlanned) {
    std::vector<double> v(36);
    std::iota(v.begin(), v.end(), 1.0);
    const VGFOBJECT src = in_memory(equidistant(0, 60, 6, 6, 10, v));
    std::vector<double> xtmp(1), ftmp(1);
    double value = 0.0;
    VESK_VGF::VGFGETBLOCKVALUE(src, 9, 1, 6, 1, 6, xtmp, ftmp, 100.0, value, 0);
    EXPECT_EQ(value, 36.0);
    VESK_VGF::VGFGETBLOCKVALUE(src, 10, 2, 3, 2, 3, xtmp, ftmp, 50.0, value, 0);
    EXPECT_EQ(value, 8.0);  // 8, 9, 14, 15: all whole, the smallest most frequent class
}

TEST_F(ScaledRead, FailedCallStopsItsTimerSoTheNextCallCanStartIt) {
    TIMING_MODULE::reset();
    TIMING_MODULE::LTIMING = true;
    const RasterDef s = equidistant(0, 100, 4, 4, 25, std::vector<double>(16, 1.0));
    VGFOBJECT src = in_memory(s);
    VGFOBJECT huge = target(0, 0, 1, 1, 100);
    huge.NCOL = huge.NROW = 2147483647;  // no memory for its values
    bool ok = true;
    const StopOutcome failed = run_captured([&] { ok = VESK_VGF::VGFREADSCALE(src, huge, 2, 0); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(failed.status, -1);
    VGFOBJECT t = target(0, 0, 1, 1, 100);
    const StopOutcome next = run_captured([&] { ok = VESK_VGF::VGFREADSCALE(src, t, 2, 0); });
    EXPECT_TRUE(ok) << next.out;
    EXPECT_EQ(next.status, -1) << next.out;
    ASSERT_EQ(TIMING_MODULE::PRIM.size(), 1u);
    EXPECT_EQ(TIMING_MODULE::PRIM[0].name, "io");
    ASSERT_EQ(TIMING_MODULE::PRIM[0].sec.size(), 1u);
    EXPECT_EQ(TIMING_MODULE::PRIM[0].sec[0].name, "vgfreadscale");
    EXPECT_FALSE(TIMING_MODULE::PRIM[0].sec[0].running);
    TIMING_MODULE::LTIMING = false;
    TIMING_MODULE::reset();
}

// --- Smoothing ----------------------------------------------------------------

// 3 x 3 source cells of 30 over 0..90 whose values are linear in the cell
// centres, v = x + 2 y: bilinear interpolation between centres reproduces the
// plane, held constant beyond the outermost centres (15 and 75).
RasterDef plane_source() {
    std::vector<double> v;
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) v.push_back((30.0 * c - 15.0) + 2.0 * (90.0 - (30.0 * r - 15.0)));
    return equidistant(0, 90, 3, 3, 30, v);
}

double plane(double x, double y) { return std::clamp(x, 15.0, 75.0) + 2.0 * std::clamp(y, 15.0, 75.0); }

class Smoothing : public RasterFiles {};

TEST_F(Smoothing, DownscaledTargetFollowsTheSlopeBetweenSourceCentres) {
    // Target 2 x 2 cells of 5 inside the centre source cell (value 135).
    for (bool from_disk : {false, true}) {
        VGFOBJECT src = from_disk ? from_file(plane_source(), "plane.vgf") : in_memory(plane_source());
        VGFOBJECT flat = target(41, 41, 2, 2, 5);
        ASSERT_TRUE(VESK_VGF::VGFREADSCALE(src, flat, 2, 0));
        EXPECT_EQ(values_of(flat), std::vector<double>(4, 135.0));

        VGFOBJECT t = target(41, 41, 2, 2, 5);
        ASSERT_TRUE(VESK_VGF::VGFREADSCALE(src, t, 2, 1));
        for (int r = 1; r <= 2; ++r)
            for (int c = 1; c <= 2; ++c)
                EXPECT_NEAR(t.X(c, r), plane(41 + 5 * c - 2.5, 51 - 5 * r + 2.5), 1e-9)
                    << "cell " << c << "," << r << " disk " << from_disk;
        VESK_VGF::VGFDEALLOCATE(src);
    }
}

// The rows of a read handed on one by one leave no target values behind,
// except where the whole target is still to be smoothed or its values are a
// mask; a sink that refuses a row ends the read there.
TEST_F(ScaledRead, RowsAreHandedOnAsLaidUnlessTheWholeTargetComesBackLater) {
    std::vector<double> same;
    for (int k = 1; k <= 9; ++k) same.push_back(k == 5 ? ND : 1.5 * k);
    struct Case {
        const char* what;
        RasterDef source;
        VGFOBJECT target;
        int down;
        bool mask;
        bool keeps_x;
    };
    const std::vector<Case> cases{
        {"model grid, smoothing asked", equidistant(0, 90, 3, 3, 30, same), target(0, 0, 3, 3, 30), 1, false, false},
        {"cells inside a source cell, smoothed", plane_source(), target(41, 41, 2, 2, 5), 1, false, true},
        {"cells inside a source cell, not smoothed", plane_source(), target(41, 41, 2, 2, 5), 0, false, false},
        {"a mask", plane_source(), target(0, 0, 3, 3, 30), 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VGFOBJECT t = c.target;
        if (c.mask) {
            ASSERT_TRUE(VESK_VGF::VGFALLOCATEX(t));
            t.X(2, 1) = ND;
        }
        VGFOBJECT whole = t;
        VGFOBJECT src = from_file(c.source, "src.vgf");
        ASSERT_TRUE(VESK_VGF::VGFREADSCALE(src, whole, 2, c.down));
        VGFOBJECT rows = from_file(c.source, "rows.vgf");
        EXPECT_EQ(handed_rows(rows, t, 2, c.down), values_of(whole));
        EXPECT_EQ(t.X.allocated(), c.keeps_x);
        VESK_VGF::VGFDEALLOCATE(src);
        VESK_VGF::VGFDEALLOCATE(rows);
    }

    VGFOBJECT src = from_file(equidistant(0, 90, 3, 3, 30, same), "src.vgf");
    VGFOBJECT t = target(0, 0, 3, 3, 30);
    std::vector<int> seen;
    EXPECT_TRUE(VESK_VGF::VGFREADSCALE_ROWS(src, t, 2, 0, [&](int irow, const double*) {
        seen.push_back(irow);
        return irow < 2;
    }));
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    VESK_VGF::VGFDEALLOCATE(src);
}

TEST_F(Smoothing, TargetOnTheSourceBorderHoldsBorderValuesAndKeepsNodata) {
    VGFOBJECT src = from_file(plane_source(), "plane.vgf");
    VGFOBJECT t = target(0, 40, 2, 2, 5);  // at the left border of the source
    ASSERT_TRUE(VESK_VGF::VGFALLOCATEX(t));
    t.X.fill(0.0);
    t.X(2, 1) = ND;
    ASSERT_TRUE(VESK_VGF::VGFREADSCALE(src, t, 2, 1));
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 2; ++c) {
            if (c == 2 && r == 1) {
                EXPECT_EQ(t.X(c, r), ND);
                continue;
            }
            EXPECT_NEAR(t.X(c, r), plane(5 * c - 2.5, 50 - 5 * r + 2.5), 1e-9) << "cell " << c << "," << r;
        }
    VESK_VGF::VGFDEALLOCATE(src);
}

// A source of irregular rows, 10, 10, 20 and 20 m from the top, over a
// target of rows of 10 m: the first two target rows are their source rows,
// the next ones lie inside source rows twice their height, so the read is
// smoothed. On values linear in the source cell centres, v = x + 2 y (centres
// at x 5, 15, 25 and y 55, 45, 30, 10), every target cell takes the plane at
// its own centre, held constant below the lowest source centre; cells taken
// raw would keep the value of their source cell (row 3, at y 35, would be
// 10 too low).
TEST_F(Smoothing, RowsOfTheTargetInsideTallerSourceRowsAreSmoothed) {
    RasterDef s;
    s.xmin = 0;
    s.ymax = 60;
    s.widths = {10, 10, 10};
    s.heights = {10, 10, 20, 20};
    s.equidistant = false;
    const double yc[] = {55, 45, 30, 10};
    for (const double y : yc)
        for (const double x : {5.0, 15.0, 25.0}) s.values.push_back(x + 2.0 * y);
    for (const int iaccess : {1, 0}) {
        SCOPED_TRACE(iaccess);
        VGFOBJECT src = iaccess == 1 ? in_memory(s) : from_file(s, "rows.vgf", 0);
        VGFOBJECT t = target(0, 0, 3, 6, 10);
        ASSERT_TRUE(VESK_VGF::VGFREADSCALE(src, t, 2, 1));
        for (int r = 1; r <= 6; ++r)
            for (int c = 1; c <= 3; ++c)
                EXPECT_NEAR(t.X(c, r), (10.0 * c - 5.0) + 2.0 * std::max(10.0, 65.0 - 10.0 * r), 1e-9)
                    << "cell " << c << "," << r;
        if (iaccess == 0) VESK_VGF::VGFDEALLOCATE(src);
    }
}

TEST_F(Smoothing, MissingMarginValuesTakeTheWindowMean) {
    // The source's right neighbour of the centre cell has no data: in the
    // window right of the centre it is replaced by the mean of the others.
    RasterDef s = plane_source();
    s.values[5] = ND;  // column 3, row 2: centre (75, 45)
    VGFOBJECT src = in_memory(s);
    VGFOBJECT t = target(41, 41, 2, 2, 5);
    ASSERT_TRUE(VESK_VGF::VGFREADSCALE(src, t, 2, 1));
    // Cell (2, 2), centre (48.5, 43.5), leans on the centres x 45 / 75, y 15 / 45.
    const double z11 = plane(45, 15), z21 = plane(75, 15), z12 = 135.0;
    const double z22 = (z11 + z21 + z12) / 3.0;
    const double tx = (48.5 - 45.0) / 30.0, ty = (43.5 - 15.0) / 30.0;
    const double expected = (1 - tx) * ((1 - ty) * z11 + ty * z12) + tx * ((1 - ty) * z21 + ty * z22);
    EXPECT_NEAR(t.X(2, 2), expected, 1e-9);
    // The left column's windows hold no missing point: still the plane.
    EXPECT_NEAR(t.X(1, 2), plane(43.5, 43.5), 1e-9);
}

// --- Cell geometry and value access ----------------------------------------------

TEST(VgfGeometry, EdgesOfAnEquidistantRasterAreRunningSums) {
    VGFOBJECT o;
    VESK_VGF::VGFNULLIFY(o);
    o.NCOL = 4;
    o.NROW = 2;
    o.XMIN = 0;
    o.YMAX = 100;
    o.DX = 25;
    o.DY = 25;
    ASSERT_TRUE(VESK_VGF::VGFFILLSXSY(o));
    EXPECT_EQ(std::vector<double>(o.SX.begin(), o.SX.end()), (std::vector<double>{0, 25, 50, 75, 100}));
    EXPECT_EQ(std::vector<double>(o.SY.begin(), o.SY.end()), (std::vector<double>{100, 75, 50}));
    EXPECT_EQ(o.SX.lbound(1), 0);

    struct Edge {
        int irow, icol;
        double x1, y1, x2, y2;
    };
    for (const Edge& e : {Edge{1, 1, 0, 75, 25, 100}, Edge{2, 4, 75, 50, 100, 75}}) {
        double x1 = -1, y1 = -1, x2 = -1, y2 = -1;
        VESK_VGF::VGFGETEDGE(o, e.irow, e.icol, x1, y1, x2, y2);
        EXPECT_EQ((std::vector<double>{x1, y1, x2, y2}), (std::vector<double>{e.x1, e.y1, e.x2, e.y2}));
    }
    EXPECT_EQ(VESK_VGF::VGFGETAREA(o, 3, 2), 625.0f);
}

TEST(VgfGeometry, NonEquidistantCellsUseTheirOwnEdges) {
    VGFOBJECT o;
    VESK_VGF::VGFNULLIFY(o);
    o.IEQ = 1;
    o.NCOL = 2;
    o.NROW = 2;
    o.XMIN = 0;
    o.YMAX = 50;
    o.DX = 999;  // not used for edges of a non-equidistant raster
    o.DY = 999;
    ASSERT_TRUE(VESK_VGF::VGFALLOCATESXY(o));
    const std::vector<double> sx = {0, 10, 30}, sy = {50, 45, 40};
    std::copy(sx.begin(), sx.end(), o.SX.begin());
    std::copy(sy.begin(), sy.end(), o.SY.begin());
    ASSERT_TRUE(VESK_VGF::VGFFILLSXSY(o));
    EXPECT_EQ(std::vector<double>(o.SX.begin(), o.SX.end()), sx);
    EXPECT_EQ(std::vector<double>(o.SY.begin(), o.SY.end()), sy);

    for (int irow : {1, 2}) {
        EXPECT_EQ(VESK_VGF::VGFGETAREA(o, 1, irow), 50.0f);
        EXPECT_EQ(VESK_VGF::VGFGETAREA(o, 2, irow), 100.0f);
    }
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    VESK_VGF::VGFGETEDGE(o, 2, 2, x1, y1, x2, y2);
    EXPECT_EQ((std::vector<double>{x1, y1, x2, y2}), (std::vector<double>{10, 40, 30, 45}));

    // An unknown grid kind leaves the corners alone.
    o.IEQ = 3;
    x1 = y1 = x2 = y2 = -7;
    VESK_VGF::VGFGETEDGE(o, 1, 1, x1, y1, x2, y2);
    EXPECT_EQ((std::vector<double>{x1, y1, x2, y2}), (std::vector<double>(4, -7)));
}

TEST(VgfGeometry, RecordOfACell) {
    struct Case {
        int ieq, itb, ncol, nrow, irow, icol;
        std::int64_t rec;
    };
    for (const Case& c : std::vector<Case>{{0, 0, 4, 3, 1, 1, 14},
                                           {0, 1, 4, 3, 1, 1, 16},
                                           {1, 0, 4, 3, 1, 1, 12 + 4 + 3},
                                           {1, 1, 4, 3, 3, 2, 14 + 4 + 3 + 2 * 4 + 1},
                                           {0, 0, 4, 3, 3, 4, 13 + 12}}) {
        VGFOBJECT o;
        o.IEQ = c.ieq;
        o.ITB = c.itb;
        o.NCOL = c.ncol;
        o.NROW = c.nrow;
        EXPECT_EQ(VESK_VGF::VGFCELLRECORD(o, c.irow, c.icol), c.rec)
            << c.ieq << " " << c.itb << " " << c.irow << " " << c.icol;
    }
}

class VgfCellAccess : public RasterFiles {};

TEST_F(VgfCellAccess, ValuesAreReadAndPutBackByRecord) {
    for (int iprec : {4, 8}) {
        RasterDef s = equidistant(0, 20, 3, 2, 10, {1.5, 2.5, 3.5, 4.5, 5.5, 6.1}, iprec);
        s.equidistant = false;  // widths and heights shift the values' records
        s.itb = true;
        s.widths = {10, 20, 5};
        s.heights = {3, 4};
        VGFOBJECT o = from_file(s, "cells.vgf", -1);
        EXPECT_EQ(VESK_VGF::VGFGETVAL(o, 2, 3), iprec == 4 ? static_cast<double>(6.1f) : 6.1);
        float f = 0.0f;
        EXPECT_EQ(VESK_VGF::VGFGETVAL_CHECK(o, 1, 2, f), 0);
        EXPECT_EQ(f, 2.5f);

        VESK_VGF::VGFPUTVAL(o, 1, 2, -8.25);
        EXPECT_EQ(VESK_VGF::VGFGETVAL(o, 1, 2), -8.25);
        EXPECT_EQ(VESK_VGF::VGFGETVAL(o, 1, 1), 1.5);  // its neighbour untouched

        // Beyond the end of the file: NODATA, and a failed status.
        EXPECT_EQ(VESK_VGF::VGFGETVAL(o, 3, 1), ND);
        f = 42.0f;
        EXPECT_NE(VESK_VGF::VGFGETVAL_CHECK(o, 3, 1, f), 0);
        VESK_VGF::VGFDEALLOCATE(o);

        // Without an open file there is nothing to read.
        EXPECT_EQ(VESK_VGF::VGFGETVAL(o, 1, 1), ND);
    }
}

}  // namespace

TEST_F(ScaledRead, ATinyCellSizeDoesNotSizeTheWorkArraysBeyondTheSource) {
    // One column and one row of 2^-20 make the smallest cell size tiny; the
    // 900-wide target cells then look as if they could cover 1e18 source
    // cells, but the source has nine.
    RasterDef s;
    s.xmin = 0.0;
    s.ymax = 2000.0;
    const double tiny = std::ldexp(1.0, -20);  // edges stay exact
    s.widths = {tiny, 900.0, 900.0};
    s.heights = {tiny, 900.0, 900.0};
    s.values = {1, 1, 1, 1, 4, 5, 1, 6, 7};
    s.equidistant = false;
    for (int code : {7, 9, 10}) {
        SCOPED_TRACE(code);
        VGFOBJECT mem = in_memory(s);
        VGFOBJECT t = target(tiny, s.ymin(), 2, 2, 900.0);
        bool ok = false;
        const vesk_test::StopOutcome o = vesk_test::run_captured([&] { ok = VESK_VGF::VGFREADSCALE(mem, t, code, 0); });
        ASSERT_FALSE(o.stopped) << o.out;
        ASSERT_TRUE(ok) << o.out;
        if (code == 7) {
            EXPECT_EQ(values_of(t), (std::vector<double>{4, 5, 6, 7}));
        }
    }
}
