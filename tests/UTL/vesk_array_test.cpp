#include "vesk_array.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>

namespace {

// Memory order is file order: the first index runs fastest.
TEST(VeskArray, FirstIndexRunsFastestInMemory) {
    vesk::Array<int, 3> a(2, 3, 4);
    ASSERT_EQ(a.size(), 24);
    for (int m = 0; m < 24; ++m) a.data()[m] = m;
    int expected = 0;
    for (int k = 1; k <= 4; ++k)
        for (int j = 1; j <= 3; ++j)
            for (int i = 1; i <= 2; ++i) EXPECT_EQ(a(i, j, k), expected++) << i << "," << j << "," << k;
}

TEST(VeskArray, LowerBoundsPerDimension) {
    vesk::Array<double, 1> zbot;
    zbot.allocate({0, 3});  // ZBOT(0:NUMBOT)
    EXPECT_EQ(zbot.lbound(1), 0);
    EXPECT_EQ(zbot.ubound(1), 3);
    EXPECT_EQ(zbot.extent(1), 4);
    zbot(0) = 10.0;
    zbot(3) = 7.0;
    EXPECT_EQ(zbot.data()[0], 10.0);
    EXPECT_EQ(zbot.data()[3], 7.0);

    // Mixed bounds: (-1:1, 1:2, 5:6); the element (lo, lo, lo) is the first.
    vesk::Array<float, 3> b({-1, 1}, 2, {5, 6});
    EXPECT_EQ(b.size(), 12);
    b(-1, 1, 5) = 1.0f;
    b(1, 2, 6) = 2.0f;
    b(0, 1, 5) = 3.0f;
    b(-1, 2, 5) = 4.0f;
    b(-1, 1, 6) = 5.0f;
    EXPECT_EQ(b.data()[0], 1.0f);
    EXPECT_EQ(b.data()[1], 3.0f);
    EXPECT_EQ(b.data()[3], 4.0f);
    EXPECT_EQ(b.data()[6], 5.0f);
    EXPECT_EQ(b.data()[11], 2.0f);
    EXPECT_EQ(b.lbound(1), -1);
    EXPECT_EQ(b.ubound(2), 2);
    EXPECT_EQ(b.lbound(3), 5);
}

TEST(VeskArray, AllocationLifeCycle) {
    vesk::Array<float, 2> a;
    EXPECT_FALSE(a.allocated());
    EXPECT_EQ(a.size(), 0);

    a.allocate(3, 2);
    EXPECT_TRUE(a.allocated());
    for (float v : a) EXPECT_EQ(v, 0.0f);  // numbers start at zero
    a.fill(2.5f);
    EXPECT_EQ(a(3, 2), 2.5f);
    EXPECT_EQ(a(1, 1), 2.5f);

    a.deallocate();
    EXPECT_FALSE(a.allocated());
    EXPECT_EQ(a.size(), 0);
    EXPECT_EQ(a.data(), nullptr);

    // Zero-size arrays are allocated, as in the input of an empty package.
    a.allocate(0, 5);
    EXPECT_TRUE(a.allocated());
    EXPECT_EQ(a.size(), 0);
    EXPECT_EQ(a.extent(1), 0);
    EXPECT_EQ(a.extent(2), 5);
}

TEST(VeskArray, ResizeKeepsValuesInsideBothBounds) {
    vesk::Array<int, 2> a(3, 2);
    for (int j = 1; j <= 2; ++j)
        for (int i = 1; i <= 3; ++i) a(i, j) = 10 * i + j;

    a.resize({0, 2}, 3);
    EXPECT_EQ(a.lbound(1), 0);
    EXPECT_EQ(a.ubound(1), 2);
    EXPECT_EQ(a.ubound(2), 3);
    for (int j = 1; j <= 2; ++j)
        for (int i = 1; i <= 2; ++i) EXPECT_EQ(a(i, j), 10 * i + j) << i << "," << j;
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(a(0, j), 0);
    for (int i = 0; i <= 2; ++i) EXPECT_EQ(a(i, 3), 0);

    // No common element: everything new.
    a.resize({5, 6}, 1);
    EXPECT_EQ(a(5, 1), 0);
    EXPECT_EQ(a(6, 1), 0);

    // Resize of an array never allocated allocates it.
    vesk::Array<double, 1> w;
    w.resize(4);
    EXPECT_TRUE(w.allocated());
    EXPECT_EQ(w.size(), 4);
}

TEST(VeskArray, CopiesAreDeepAndMovesEmptyTheSource) {
    vesk::Array<double, 2> a({0, 1}, 2);
    a(0, 1) = 1.0;
    a(1, 2) = 4.0;

    vesk::Array<double, 2> b = a;
    b(0, 1) = -1.0;
    EXPECT_EQ(a(0, 1), 1.0);
    EXPECT_EQ(b(1, 2), 4.0);
    EXPECT_EQ(b.lbound(1), 0);

    vesk::Array<double, 2> c = std::move(a);
    EXPECT_FALSE(a.allocated());
    EXPECT_EQ(a.size(), 0);
    EXPECT_TRUE(c.allocated());
    EXPECT_EQ(c(0, 1), 1.0);

    vesk::Array<double, 2> unallocated;
    c = unallocated;
    EXPECT_FALSE(c.allocated());
    EXPECT_EQ(c.size(), 0);
}

// The checks of debug and sanitizer builds, tested in every build.
TEST(VeskArrayChecked, IndexOutsideBoundsThrowsNamingTheDimension) {
    vesk::CheckedArray<float, 3> a({0, 2}, 3, {-1, 1});
    EXPECT_NO_THROW(a(0, 1, -1));
    EXPECT_NO_THROW(a(2, 3, 1));

    struct Bad {
        int i, j, k;
        const char* dim;
    };
    const Bad bad[] = {
        {-1, 1, 0, "dimension 1"}, {3, 1, 0, "dimension 1"}, {1, 0, 0, "dimension 2"},
        {1, 4, 0, "dimension 2"},  {1, 1, -2, "dimension 3"}, {1, 1, 2, "dimension 3"},
    };
    for (const auto& b : bad) {
        try {
            a(b.i, b.j, b.k) = 1.0f;
            ADD_FAILURE() << "no error for (" << b.i << "," << b.j << "," << b.k << ")";
        } catch (const std::out_of_range& e) {
            EXPECT_NE(std::string(e.what()).find(b.dim), std::string::npos) << e.what();
        }
    }
}

TEST(VeskArrayChecked, UseOfUnallocatedArrayThrows) {
    vesk::CheckedArray<int, 1> a;
    EXPECT_THROW(a(1), std::out_of_range);
    a.allocate(2);
    a.deallocate();
    EXPECT_THROW(a(1), std::out_of_range);
    EXPECT_THROW(static_cast<void>(a.lbound(2)), std::out_of_range);
}

}  // namespace
