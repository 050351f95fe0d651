#include "vesk_array.hpp"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <span>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// The address sanitizer keeps large arrays on its watched heap; GCC and clang
// announce it differently.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VESK_ARRAY_TEST_ASAN 1
#endif
#endif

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

namespace {

// Large enough for the mapped, huge-page path of the allocator.
constexpr vesk::index_t kLargeDoubles = (std::int64_t{3} << 20) / 8 + 5;

// A block of the mapped path lies a few cache lines into a huge page: the
// mapping starts on the huge page, and blocks one after the other do not
// all begin at one offset in it.
[[maybe_unused]] void expect_in_first_page_of_a_huge_page(const void* p) {
    const auto a = reinterpret_cast<std::uintptr_t>(p);
    EXPECT_LT(a % (std::uintptr_t{2} << 20), static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE)));
    EXPECT_EQ(a % 64, 0u);
}

}  // namespace

TEST(VeskArrayStorage, ZeroFillHoldsForSmallAndLargeArrays) {
    for (const vesk::index_t n : {vesk::index_t{0}, vesk::index_t{7}, kLargeDoubles}) {
        vesk::Array<double, 1> a(n);
        ASSERT_EQ(a.size(), n);
        EXPECT_TRUE(std::all_of(a.begin(), a.end(), [](double v) { return v == 0.0; })) << n;
        // A second allocation of the same array must zero again, not reuse.
        a.fill(5.0);
        a.allocate(n);
        EXPECT_TRUE(std::all_of(a.begin(), a.end(), [](double v) { return v == 0.0; })) << n;
    }
}

// Arrays in pages of their own read zero in every size class, also where
// an earlier array of the same size was written and given back; a copy, a
// move and a resize keep their values.
TEST(VeskArrayStorage, ArraysInPagesReadZeroAndKeepWhatIsWritten) {
    const vesk::index_t page = static_cast<vesk::index_t>(::sysconf(_SC_PAGESIZE)) / 4;
    for (const vesk::index_t n : {vesk::index_t{0}, vesk::index_t{7}, page, 11 * page + 3, kLargeDoubles * 2}) {
        SCOPED_TRACE(n);
        vesk::Array<float, 1> a;
        for (int round = 0; round < 2; ++round) {
            a.allocate_in_pages(n);
            ASSERT_EQ(a.size(), n);
            EXPECT_TRUE(std::all_of(a.begin(), a.end(), [](float v) { return v == 0.0f; })) << round;
            a.fill(5.0f);
        }
        if (n == 0) continue;
        a(n) = -1.0f;
        vesk::Array<float, 1> b = a;
        EXPECT_EQ(b(1), 5.0f);
        EXPECT_EQ(b(n), -1.0f);
        vesk::Array<float, 1> c = std::move(a);
        c.resize(n + 1);
        EXPECT_EQ(c(n), -1.0f);
        EXPECT_EQ(c(n + 1), 0.0f);
        EXPECT_EQ(b(n), -1.0f);
    }
}

// Arrays in pages of their own, and large arrays, do not all begin at one
// offset in a page, where the same element of each would compete for the
// same cache sets.
TEST(VeskArrayStorage, ArraysInPagesBeginAtDifferentOffsetsInTheirPages) {
#if !defined(__SANITIZE_ADDRESS__) && !defined(VESK_ARRAY_TEST_ASAN)
    const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    std::vector<vesk::Array<float, 1>> arrays(16);
    std::vector<std::uintptr_t> offsets;
    for (auto& a : arrays) {
        a.allocate_in_pages(static_cast<vesk::index_t>(3 * page));
        const auto at = reinterpret_cast<std::uintptr_t>(a.data());
        EXPECT_EQ(at % 64, 0u);
        offsets.push_back(at % page);
    }
    std::sort(offsets.begin(), offsets.end());
    EXPECT_EQ(std::unique(offsets.begin(), offsets.end()) - offsets.begin(), 16);
    // So do the blocks of the huge-page path.
    std::vector<vesk::Array<double, 1>> large(4);
    offsets.clear();
    for (auto& a : large) {
        a.allocate(kLargeDoubles);
        offsets.push_back(reinterpret_cast<std::uintptr_t>(a.data()) % page);
    }
    std::sort(offsets.begin(), offsets.end());
    EXPECT_EQ(std::unique(offsets.begin(), offsets.end()) - offsets.begin(), 4);
#endif
}

// A table of pages of its own costs nothing where it is not written: only
// the page written is backed, and the pages go back to the system with the
// array. (Sizes below the huge-page path, where the heap would hand out
// memory it has touched before.)
TEST(VeskArrayStorage, ArraysInPagesAreBackedOnlyWhereWritten) {
#if !defined(__SANITIZE_ADDRESS__) && !defined(VESK_ARRAY_TEST_ASAN)
    // Where the kernel makes huge pages of any mapping, neighbouring ones
    // joined may take a huge page at the first write.
    std::ifstream thp("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string mode;
    std::getline(thp, mode);
    if (mode.find("[always]") != std::string::npos) GTEST_SKIP() << "huge pages for every mapping";
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    for (const std::size_t pages : {std::size_t{1}, std::size_t{11}, std::size_t{40}}) {
        SCOPED_TRACE(pages);
        // A heap block of the same size written and freed just before.
        {
            vesk::Array<double, 1> h(static_cast<vesk::index_t>(pages * page / 8));
            h.fill(1.0);
        }
        vesk::Array<double, 1> a;
        a.allocate_in_pages(static_cast<vesk::index_t>(pages * page / 8));
        // The pages the block lies in (it may start inside its first one).
        const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(a.data()) / page * page;
        const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(a.data() + a.size()) + page - 1) / page * page;
        void* p = reinterpret_cast<void*>(first);
        const std::size_t span = end - first;
        std::vector<unsigned char> in(span / page);
        ASSERT_EQ(::mincore(p, span, in.data()), 0);
        EXPECT_TRUE(std::none_of(in.begin(), in.end(), [](unsigned char v) { return (v & 1) != 0; }));
        a(a.size()) = 2.0;
        ASSERT_EQ(::mincore(p, span, in.data()), 0);
        EXPECT_EQ(std::count_if(in.begin(), in.end(), [](unsigned char v) { return (v & 1) != 0; }), 1);
        EXPECT_EQ(in.back() & 1, 1);
        a.deallocate();
        EXPECT_EQ(::mincore(p, span, in.data()), -1);
        EXPECT_EQ(errno, ENOMEM);
    }
#endif
}

TEST(VeskArrayStorage, LargeArraysStartOnAHugePageAndCopyMoveAndResize) {
    vesk::Array<double, 2> a(kLargeDoubles, 1);
#if !defined(__SANITIZE_ADDRESS__) && !defined(VESK_ARRAY_TEST_ASAN)
    expect_in_first_page_of_a_huge_page(a.data());
#endif
    a(1, 1) = 1.5;
    a(kLargeDoubles, 1) = -2.5;
    vesk::Array<double, 2> b = a;
    EXPECT_EQ(b(kLargeDoubles, 1), -2.5);
    b(1, 1) = 9.0;
    EXPECT_EQ(a(1, 1), 1.5);
    vesk::Array<double, 2> c = std::move(b);
    EXPECT_EQ(c(1, 1), 9.0);
    c.resize(kLargeDoubles, 2);
    EXPECT_EQ(c(kLargeDoubles, 1), -2.5);
    EXPECT_EQ(c(kLargeDoubles, 2), 0.0);
    c.resize(4, 1);  // from the mapped path back to the heap
    EXPECT_EQ(c(1, 1), 9.0);
    c.deallocate();
}

// A mapped block ends with the small page that holds its last element when
// whole huge pages would add more than an eighth to it, and covers whole
// huge pages when they add little: the memory just past the end is mapped
// only in the second case.
TEST(VeskArrayStorage, LargeArraysTakeWholeHugePagesOnlyWhereTheyAddLittle) {
#if !defined(__SANITIZE_ADDRESS__) && !defined(VESK_ARRAY_TEST_ASAN)
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)), huge = std::size_t{2} << 20;
    struct Case {
        std::size_t bytes;
        bool whole;
    };
    // 4.4 MB, the per-column array of a million columns, would take 6 MB;
    // 3.9 MB takes 4 MB.
    for (const Case& e : {Case{4'400'000, false}, Case{huge + page, false}, Case{3'900'000, true}}) {
        vesk::Array<float, 1> a(static_cast<vesk::index_t>(e.bytes / sizeof(float)));
        a(a.size()) = 1.0f;
        const auto first = reinterpret_cast<std::uintptr_t>(a.data());
        const std::uintptr_t past = (first + e.bytes + page - 1) / page * page;
        unsigned char v = 0;
        const int rc = ::mincore(reinterpret_cast<void*>(past), page, &v);
        SCOPED_TRACE(e.bytes);
        if (e.whole) {
            EXPECT_EQ(rc, 0);
        } else {
            EXPECT_EQ(rc, -1);
            EXPECT_EQ(errno, ENOMEM);
        }
    }
#endif
}

// After keep_freed_memory a block of tens of megabytes comes from the heap,
// not as a mapping of its own, and the heap keeps it when it is freed.
TEST(VeskArrayStorage, KeptFreedMemoryStaysInTheHeap) {
#if defined(__SANITIZE_ADDRESS__) || defined(VESK_ARRAY_TEST_ASAN)
    GTEST_SKIP() << "the address sanitizer brings an allocator of its own";
#else
    vesk::keep_freed_memory();
    constexpr std::size_t kBytes = std::size_t{20} << 20;
    const struct mallinfo2 before = ::mallinfo2();
    void* p = std::malloc(kBytes);
    ASSERT_NE(p, nullptr);
    const struct mallinfo2 held = ::mallinfo2();
    EXPECT_EQ(held.hblkhd, before.hblkhd);
    EXPECT_GE(held.uordblks, before.uordblks + kBytes);
    std::free(p);
    const struct mallinfo2 after = ::mallinfo2();
    EXPECT_EQ(after.arena, held.arena);
    EXPECT_GE(after.fordblks, kBytes);
#endif
}

TEST(VeskArrayStorage, LargeVectorsStartOnAHugePageAndGrowAndShrink) {
    vesk::LargeVector<double> v(static_cast<std::size_t>(kLargeDoubles), 1.0);
#if !defined(__SANITIZE_ADDRESS__) && !defined(VESK_ARRAY_TEST_ASAN)
    expect_in_first_page_of_a_huge_page(v.data());
#endif
    v.back() = -2.5;
    // Growing moves the values to a new block; a copy and a move keep them.
    v.resize(v.size() * 2, 3.0);
    EXPECT_EQ(v[0], 1.0);
    EXPECT_EQ(v[static_cast<std::size_t>(kLargeDoubles) - 1], -2.5);
    EXPECT_EQ(v.back(), 3.0);
    vesk::LargeVector<double> w = v;
    vesk::LargeVector<double> m = std::move(v);
    EXPECT_EQ(w, m);
    // From the mapped path back to the heap, and a small one from the start.
    m.resize(3);
    m.shrink_to_fit();
    EXPECT_EQ(m, (vesk::LargeVector<double>{1.0, 1.0, 1.0}));
    vesk::LargeVector<int> small(5, 7);
    EXPECT_EQ(small[4], 7);
}

// Zero bits, not zero values: -0.0 counts as set, wherever it lies (in a
// whole block of 64 bytes or in the tail after the last one).
TEST(VeskArrayStorage, AllZeroBitsSeesEverySetBit) {
    EXPECT_TRUE(vesk::all_zero_bits(vesk::Array<double, 1>{}));
    for (const vesk::index_t at : {vesk::index_t{0}, vesk::index_t{1}, vesk::index_t{8}, vesk::index_t{19}}) {
        vesk::Array<double, 1> a(20);  // two blocks of 64 bytes and a tail of 4 values
        EXPECT_TRUE(vesk::all_zero_bits(a));
        if (at == 0) continue;
        a(at) = -0.0;
        EXPECT_FALSE(vesk::all_zero_bits(a)) << at;
    }
    // A set bit in any of the words a block is folded from, in either block.
    for (vesk::index_t at = 1; at <= 16; ++at) {
        vesk::Array<double, 1> a(20);
        a(at) = -0.0;
        EXPECT_FALSE(vesk::all_zero_bits(a)) << at;
    }
    vesk::Array<std::int8_t, 2> b(3, 3);
    b(3, 3) = 1;
    EXPECT_FALSE(vesk::all_zero_bits(b));
}

// Anonymous memory in small pages, none of them touched yet: where huge
// pages back an array, one write makes its neighbours present too.
struct FreshPages {
    explicit FreshPages(std::size_t pages) : bytes(pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE))) {
        p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
    }
    ~FreshPages() { munmap(p, bytes); }
    std::span<float> floats() const { return {static_cast<float*>(p), bytes / sizeof(float)}; }
    std::size_t bytes;
    void* p;
};

// Large arrays are tested by the pages the process touched, read in
// batches of 512 pages: a set bit on a page written once, on either side of
// a batch's end, in the partial pages before the first whole page and after
// the last, is still seen, and a page written back to zero reads as zero.
TEST(VeskArrayStorage, AllZeroBitsOfLargeArraysSeesEveryWrittenPage) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t per_page = page / sizeof(float);
    auto check = [&](std::span<float> a, std::size_t k) {
        ASSERT_TRUE(vesk::all_zero_bits(a)) << k;
        a[k] = -0.0f;
        EXPECT_FALSE(vesk::all_zero_bits(a)) << k;
        a[k] = 0.0f;
        EXPECT_TRUE(vesk::all_zero_bits(a)) << k;
        a[a.size() / 3] = 1.0f;  // another page, written before the test
        EXPECT_FALSE(vesk::all_zero_bits(a)) << k;
    };
    auto places = [&](std::size_t n) {
        std::vector<std::size_t> at{0, 1, n / 2, n - 1};
        for (const std::size_t p : {511, 512, 513, 1024})
            if ((p + 1) * per_page <= n) at.push_back(p * per_page + 3);
        return at;
    };
    // Small pages of their own, starting a few bytes into the first page.
    for (const std::size_t k : places(1100 * per_page - 8)) {
        const FreshPages m(1100);
        check(m.floats().subspan(2, 1100 * per_page - 8), k);
    }
    // An array mapped on its own (over 2 MB) and one from the general
    // allocator.
    for (const std::size_t pages : {1100, 20}) {
        const auto n = static_cast<vesk::index_t>(pages * per_page);
        for (const std::size_t k : places(static_cast<std::size_t>(n))) {
            SCOPED_TRACE(pages);
            vesk::Array<float, 1> a(n);
            check(std::span<float>(a.data(), a.size()), k);
        }
    }
}

// The test of fresh pages faults none of them in: each would cost a fault
// for the read and another at the first write.
TEST(VeskArrayStorage, AllZeroBitsLeavesUntouchedPagesUntouched) {
    if (!std::ifstream("/proc/self/pagemap")) GTEST_SKIP() << "no page map to read";
    const std::size_t pages = 1024;
    const FreshPages m(pages);
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const bool zero = vesk::all_zero_bits(m.floats());
    getrusage(RUSAGE_SELF, &after);
    EXPECT_TRUE(zero);
    EXPECT_LT(after.ru_minflt - before.ru_minflt, static_cast<long>(pages / 16));
}

TEST(VeskArrayStorage, OverwriteAllocationIsPoisonedWhenChecked) {
    // Checked arrays fill what is to be overwritten with all-ones bytes, so a
    // read before the first write gives NaN or -1 instead of a quiet zero.
    vesk::CheckedArray<float, 2> f;
    f.allocate_for_overwrite({0, 2}, 3);
    EXPECT_EQ(f.lbound(1), 0);
    EXPECT_EQ(f.size(), 9);
    EXPECT_TRUE(std::all_of(f.begin(), f.end(), [](float v) { return std::isnan(v); }));
    vesk::CheckedArray<int, 1> i;
    i.allocate_for_overwrite(4);
    EXPECT_TRUE(std::all_of(i.begin(), i.end(), [](int v) { return v == -1; }));
    // Arrays of text are always constructed.
    vesk::CheckedArray<std::string, 1> s;
    s.allocate_for_overwrite(3);
    EXPECT_EQ(s(3), "");
    // Written data survive as with any allocation.
    vesk::Array<double, 1> d;
    d.allocate_for_overwrite(kLargeDoubles);
    std::fill(d.begin(), d.end(), 2.0);
    EXPECT_EQ(d(kLargeDoubles), 2.0);
}

TEST(VeskArrayStorage, MakingPagesPresentKeepsWhatTheyHold) {
    // A fresh large array still reads as zero, a written one keeps its
    // values, whatever part of a page the range starts and ends in.
    vesk::Array<double, 1> fresh;
    fresh.allocate(kLargeDoubles);
    vesk::make_present(fresh.data(), static_cast<std::size_t>(fresh.size()) * sizeof(double));
    EXPECT_TRUE(std::all_of(fresh.begin(), fresh.end(), [](double v) { return v == 0.0; }));
    vesk::Array<int, 1> held;
    held.allocate(kLargeDoubles);
    for (vesk::index_t k = 1; k <= held.size(); ++k) held(k) = static_cast<int>(k);
    vesk::make_present(held.data() + 3, static_cast<std::size_t>(held.size() - 5) * sizeof(int));
    bool kept = true;
    for (vesk::index_t k = 1; k <= held.size(); ++k) kept = kept && held(k) == static_cast<int>(k);
    EXPECT_TRUE(kept);
    vesk::make_present(nullptr, 64);  // nothing to do
}

TEST(VeskArrayView, SharesTheElementsWithTheSameIndices) {
    vesk::Array<float, 3> a({0, 2}, 3, {-1, 1});
    for (vesk::index_t k = -1; k <= 1; ++k)
        for (vesk::index_t i = 1; i <= 3; ++i)
            for (vesk::index_t j = 0; j <= 2; ++j) a(j, i, k) = static_cast<float>(100 * k + 10 * i + j);

    vesk::ArrayView<float, 3> v = a;
    EXPECT_EQ(v.data(), a.data());
    EXPECT_EQ(v.size(), a.size());
    for (int d = 1; d <= 3; ++d) {
        EXPECT_EQ(v.lbound(d), a.lbound(d));
        EXPECT_EQ(v.ubound(d), a.ubound(d));
        EXPECT_EQ(v.extent(d), a.extent(d));
    }
    EXPECT_EQ(v.stride(1), 1);
    EXPECT_EQ(v.stride(2), 3);
    EXPECT_EQ(v.stride(3), 9);
    EXPECT_EQ(v(0, 1, -1), -90.0f);
    EXPECT_EQ(v(2, 3, 1), 132.0f);
    v(1, 2, 0) = -7.0f;
    EXPECT_EQ(a(1, 2, 0), -7.0f);

    const vesk::Array<float, 3>& ca = a;
    vesk::ArrayView<const float, 3> cv = ca;
    vesk::ArrayView<const float, 3> from_writable = v;
    EXPECT_EQ(cv(1, 2, 0), -7.0f);
    EXPECT_EQ(&from_writable(2, 3, 1), &a(2, 3, 1));

    vesk::ArrayView<int, 2> none = vesk::Array<int, 2>();
    EXPECT_TRUE(none.empty());
}

TEST(VeskArrayView, BoxesKeepTheirParentsNumbering) {
    vesk::Array<int, 2> a(6, 5);
    for (vesk::index_t i = 1; i <= 5; ++i)
        for (vesk::index_t j = 1; j <= 6; ++j) a(j, i) = static_cast<int>(10 * i + j);
    const vesk::ArrayView<int, 2> whole = a;
    const vesk::ArrayView<int, 2> b = whole.box({2, 4}, {3, 5});
    EXPECT_EQ(b.lbound(1), 2);
    EXPECT_EQ(b.ubound(2), 5);
    EXPECT_EQ(b.size(), 9);
    EXPECT_EQ(b.stride(2), 6);
    EXPECT_EQ(&b(2, 3), &a(2, 3));
    EXPECT_EQ(b(4, 5), 54);
    // A box of a box, and a box that leaves the view.
    EXPECT_EQ(b.box({3, 3}, {4, 4})(3, 4), 43);
    EXPECT_THROW(static_cast<void>(b.box({1, 4}, {3, 5})), std::out_of_range);
    EXPECT_THROW(static_cast<void>(whole.box({1, 6}, {1, 6})), std::out_of_range);
    EXPECT_TRUE(whole.box({3, 2}, {1, 5}).empty());
}

TEST(VeskArrayViewChecked, IndexOutsideTheViewThrows) {
    vesk::CheckedArray<double, 2> a({0, 3}, 2);
    const vesk::CheckedArrayView<double, 2> v = a;
    EXPECT_NO_THROW(static_cast<void>(v(3, 2)));
    EXPECT_THROW(static_cast<void>(v(4, 1)), std::out_of_range);
    // A box checks against its own bounds, not the parent's.
    const vesk::CheckedArrayView<double, 2> b = v.box({1, 2}, {1, 2});
    EXPECT_THROW(static_cast<void>(b(0, 1)), std::out_of_range);
    EXPECT_THROW(static_cast<void>(vesk::CheckedArrayView<double, 2>()(1, 1)), std::out_of_range);
}
