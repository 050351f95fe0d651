// The raster object: reset, allocation, copy and release.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

#include "fio_units.hpp"
#include "vesk_vgf_lib.hpp"
#include "vesk_vgf_testutil.hpp"

namespace {

using namespace vgftest;
using VESK_VGF::VGFOBJECT;

// Fills raster objects in memory and checks which fields, arrays and file units survive a reset,
// an allocation, a copy or a release. Fields are first given values that the call would have to
// change, so an untouched field can be told from a reset one. IXV decides which value array is
// allocated, and a failing allocation has to give up the arrays the object already had. A reset
// drops the arrays but keeps IU, so an open file can still be closed afterwards. Only the last
// test uses real files, to see when a unit is closed.
TEST(VgfObject, NullifyResetsFlagsAndDropsArraysButKeepsTheGrid) {
    VGFOBJECT v = make_raster(3, 2, 8, true, true);
    v.JULDATE = 5;
    v.ILAY = 2;
    v.NPAIRS = 4;
    v.IXV = 1;
    v.DAYFRACTION = 0.25;
    v.IU = 33;
    VESK_VGF::VGFFILLCOMMENT2(v, "text");
    VESK_VGF::VGFNULLIFY(v);
    EXPECT_EQ(v.IPREC, 4);
    EXPECT_EQ(v.IEQ, 0);
    EXPECT_EQ(v.ITB, 0);
    EXPECT_EQ(v.IXV, 0);
    EXPECT_EQ(v.JULDATE, 0);
    EXPECT_EQ(v.ILAY, 0);
    EXPECT_EQ(v.NPAIRS, 0);
    EXPECT_EQ(v.TOP, 0.0);
    EXPECT_EQ(v.BOT, 0.0);
    EXPECT_EQ(v.DAYFRACTION, 1.0);
    EXPECT_FALSE(v.SX.allocated() || v.SY.allocated() || v.X.allocated() || v.COMMENT.allocated());
    EXPECT_EQ(v.IU, 33);
    EXPECT_EQ(v.NCOL, 3);
    EXPECT_EQ(v.XMIN, 100.0);
}

TEST(VgfObject, AllocateKeepsAnArrayOfTheRightShapeAndRemakesOthers) {
    VGFOBJECT v;
    // A raster without columns is no failure: the array exists and has 0 * 4 = 0 cells.
    v.NCOL = 0;
    v.NROW = 4;
    ASSERT_TRUE(VESK_VGF::VGFALLOCATEX(v));
    EXPECT_TRUE(v.X.allocated());
    EXPECT_EQ(v.X.size(), 0);

    v.NCOL = 3;
    v.NROW = 2;
    ASSERT_TRUE(VESK_VGF::VGFALLOCATEX(v));
    v.X(3, 2) = 7.5;
    ASSERT_TRUE(VESK_VGF::VGFALLOCATEX(v));
    EXPECT_EQ(v.X(3, 2), 7.5);  // same shape: values stay
    v.NROW = 5;
    ASSERT_TRUE(VESK_VGF::VGFALLOCATEX(v));
    EXPECT_EQ(v.X.extent(2), 5);

    // IXV selects the storage for the same 3 * 5 = 15 cells: 0 gives X by column and row, 1 a flat
    // V, and 2 PAIRS with two entries per cell.
    v.IXV = 1;
    ASSERT_TRUE(VESK_VGF::VGFALLOCATEX(v));
    EXPECT_EQ(v.V.size(), 15);
    v.IXV = 2;
    ASSERT_TRUE(VESK_VGF::VGFALLOCATEX(v));
    EXPECT_EQ(v.PAIRS.extent(1), 2);
    EXPECT_EQ(v.PAIRS.extent(2), 15);
}

// Storage a released object leaves behind is taken again for the next one
// of that shape, but reads as fresh storage does: no value of the old
// raster shows through.
TEST(VgfObject, AllocationAfterAReleaseReadsAsZero) {
    // With 8-byte values the larger raster takes 800 * 800 * 8 = 5120000 bytes.
    for (const int n : {3, 800}) {  // small, and large enough to be mapped on its own
        VGFOBJECT a;
        a.NCOL = n;
        a.NROW = n;
        ASSERT_TRUE(VESK_VGF::VGFALLOCATEX(a));
        // A value other than 0 in each cell makes leftovers visible when b takes over the storage.
        a.X.fill(42.0);
        VESK_VGF::VGFDEALLOCATEX(a);
        EXPECT_FALSE(a.X.allocated());

        VGFOBJECT b;
        b.NCOL = n;
        b.NROW = n;
        ASSERT_TRUE(VESK_VGF::VGFALLOCATEX(b));
        ASSERT_EQ(b.X.size(), static_cast<std::ptrdiff_t>(n) * n);
        EXPECT_EQ(b.X(1, 1), 0.0) << n;
        EXPECT_EQ(b.X(n, n), 0.0) << n;
        EXPECT_EQ(std::count(b.X.data(), b.X.data() + b.X.size(), 0.0), b.X.size()) << n;
        // Marks b's last cell, so that it would show if c were given the same storage and cleared
        // it.
        b.X(n, n) = 1.0;
        // Another object of another shape in between: each keeps its own.
        VGFOBJECT c;
        c.NCOL = n + 1;
        c.NROW = 2;
        ASSERT_TRUE(VESK_VGF::VGFALLOCATEX(c));
        EXPECT_EQ(c.X(n + 1, 2), 0.0);
        EXPECT_EQ(b.X(n, n), 1.0);
        VESK_VGF::VGFDEALLOCATEX(c);
        VESK_VGF::VGFDEALLOCATEX(b);
    }
}

TEST(VgfObject, AllocateFailuresReleaseEveryArray) {
    // A raster with edges holds SX and SY besides X, so the test sees whether the failure releases
    // them as well.
    VGFOBJECT v = make_raster(2, 2, 4, true, false);
    v.IXV = 3;
    const StopOutcome bad = run_captured([&] { EXPECT_FALSE(VESK_VGF::VGFALLOCATEX(v)); });
    EXPECT_EQ(bad.out, " Can not recognize ixv variable within VGF-object\n");
    EXPECT_FALSE(v.SX.allocated() || v.SY.allocated() || v.X.allocated());

    // INT_MAX squared wraps to 1 in 32 bits; counted in 64 bits it is far
    // more than any memory, and the allocation is refused.
    VGFOBJECT big = make_raster(2, 2, 4, true, false);
    // IXV 1 asks for V, while X and the edges are still there from make_raster; the refusal must
    // leave none of them.
    big.IXV = 1;
    big.NCOL = INT_MAX;
    big.NROW = INT_MAX;
    const StopOutcome huge = run_captured([&] { EXPECT_FALSE(VESK_VGF::VGFALLOCATEX(big)); });
    EXPECT_EQ(huge.out, " Can not allocate enough memory to store entire VGF (ncol=2147483647;nrow=2147483647\n");
    EXPECT_FALSE(big.V.allocated() || big.X.allocated() || big.SX.allocated());
}

TEST(VgfObject, CopyTakesTheGridNotTheValues) {
    VGFOBJECT eq = make_raster(3, 2, 8, false, true);
    eq.IEXTRA = 9;
    eq.NODATA = -5.0;
    VGFOBJECT c;
    // IPREC and TOP differ from the source here, which shows below that the copy leaves them
    // alone. NODATA is the reverse: -5 in the source, yet 0 in the copy.
    c.IPREC = 4;
    c.TOP = 1.0;
    ASSERT_TRUE(VESK_VGF::VGFCOPY(eq, c));
    EXPECT_EQ(c.NCOL, 3);
    EXPECT_EQ(c.NROW, 2);
    EXPECT_EQ(c.XMAX, eq.XMAX);
    EXPECT_EQ(c.DY, eq.DY);
    EXPECT_EQ(c.ITB, 1);
    EXPECT_EQ(c.IEXTRA, 9);
    EXPECT_EQ(c.NODATA, 0.0);
    EXPECT_EQ(c.VMIN, 0.0);
    EXPECT_EQ(c.VMAX, 1.0);
    EXPECT_EQ(c.IPREC, 4);  // not copied
    EXPECT_EQ(c.TOP, 1.0);
    // The copy has edge arrays even though its source is equidistant, with indices 0 to NCOL.
    EXPECT_TRUE(c.SX.allocated());
    EXPECT_EQ(c.SX.lbound(1), 0);
    EXPECT_EQ(c.SX.ubound(1), 3);
    EXPECT_EQ(c.X.extent(1), 3);
    EXPECT_EQ(c.X.extent(2), 2);

    VGFOBJECT ne = make_raster(3, 2, 4, true, false);
    // IXV is copied along with the grid, so the copy allocates PAIRS. The count of pairs starts
    // again at 0, whatever d held.
    ne.IXV = 2;
    VGFOBJECT d;
    d.NPAIRS = 12;
    ASSERT_TRUE(VESK_VGF::VGFCOPY(ne, d));
    for (int i = 0; i <= 3; ++i) EXPECT_EQ(d.SX(i), ne.SX(i));
    for (int i = 0; i <= 2; ++i) EXPECT_EQ(d.SY(i), ne.SY(i));
    EXPECT_TRUE(d.PAIRS.allocated());
    EXPECT_EQ(d.NPAIRS, 0);
}

class VgfObjectFiles : public Scratch {};

TEST_F(VgfObjectFiles, DeallocateReleasesArraysAndClosesUnits) {
    VESK_VGF::VGFWRITEMODE = 2;
    VGFOBJECT w = make_raster(2, 2, 4, false, false);
    ASSERT_TRUE(VESK_VGF::VGFWRITE(w, path("d.vgf")));

    VGFOBJECT list[3];
    ASSERT_TRUE(VESK_VGF::VGFREAD(list[0], path("d.vgf"), 0));
    list[1] = make_raster(2, 2, 4, false, false);
    // No file is open on this number; the release must accept that and still set IU to 0.
    list[1].IU = 4321;  // not connected
    list[2] = make_raster(2, 2, 4, false, false);
    // Kept aside because the release sets IU to 0, and the test must still ask about the unit.
    const int unit = list[0].IU;
    ASSERT_TRUE(fio::is_open(unit));

    // The second argument counts elements from the front: 0 releases nothing, and 2 releases
    // list[0] and list[1].
    VESK_VGF::VGFDEALLOCATE(list, 0);
    EXPECT_TRUE(fio::is_open(unit));
    EXPECT_TRUE(list[1].X.allocated());

    VESK_VGF::VGFDEALLOCATE(list, 2);
    EXPECT_FALSE(fio::is_open(unit));
    EXPECT_EQ(list[0].IU, 0);
    EXPECT_EQ(list[1].IU, 0);
    EXPECT_FALSE(list[1].X.allocated());
    EXPECT_TRUE(list[2].X.allocated());  // beyond the count

    // Releasing only the arrays keeps the connection.
    ASSERT_TRUE(VESK_VGF::VGFREAD(list[0], path("d.vgf"), 0));
    // A raster read by direct access needs its unit to fetch cells, so dropping the arrays must
    // not close the file.
    VESK_VGF::VGFDEALLOCATEX(list[0]);
    EXPECT_TRUE(fio::is_open(list[0].IU));
}

}  // namespace
