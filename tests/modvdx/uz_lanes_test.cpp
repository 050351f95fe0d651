// Sweeps of the SVATs' arrays four columns at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "vdx1lanes.hpp"

namespace {

// Every active position is taken once, the inactive ones never; with all
// active, the whole fours go in calls of four and only the rest one by one.
TEST(ColumnLanes, EveryActivePositionOnceWhateverTheCount) {
    for (int n : {0, 1, 3, 4, 5, 7, 8, 9, 13}) {
        for (int hole : {0, 1, 4, n}) {
            vesk::Array<int, 1> act;
            act.allocate(std::max(n, 1));
            for (int k = 1; k <= n; ++k) act(k) = k == hole ? 0 : 1;
            const bool all = vdx::all_active(act, n);
            std::vector<int> visits(static_cast<std::size_t>(n), 0), width(static_cast<std::size_t>(n), 0);
            vdx::for_active_lanes(act, n, all, [&](auto L, int i) {
                constexpr int w = std::is_same_v<typename decltype(L)::type, float> ? 1 : 4;
                for (int j = i; j < i + w; ++j) {
                    ASSERT_LT(j, n) << "n " << n;
                    ++visits[static_cast<std::size_t>(j)];
                    width[static_cast<std::size_t>(j)] = w;
                }
            });
            for (int k = 1; k <= n; ++k) {
                const auto i = static_cast<std::size_t>(k - 1);
                EXPECT_EQ(visits[i], k == hole ? 0 : 1) << "n " << n << " hole " << hole << " column " << k;
                if (all) {
                    EXPECT_EQ(width[i], k <= n / 4 * 4 ? 4 : 1) << "n " << n << " column " << k;
                } else if (k != hole) {
                    EXPECT_EQ(width[i], 1) << "n " << n << " column " << k;
                }
            }
        }
    }
}

// Four lanes give what one column gives alone, bit for bit, signed zeros,
// subnormals, infinities and NaN included; a broadcast constant keeps its
// sign.
TEST(ColumnLanes, FourLanesComputeAsOneColumnAlone) {
    const float inf = std::numeric_limits<float>::infinity();
    const float x[] = {-0.0f, 0.0f, 1e-45f, -3.5f, inf, std::nanf(""), 7.25e-39f, 1.0f / 3.0f};
    const float y[] = {-0.0f, -0.0f, 2.0f, 1e-38f, -inf, 1.0f, 3.0f, -2.0f / 7.0f};
    auto body = [&](auto L, const float* a, const float* b, float* out) {
        L.store(out, (L.splat(-0.0f) + L.load(a)) * L.load(b) - L.load(a) / L.splat(0.001f) + L.splat(-0.0f));
    };
    float four[8], one[8];
    for (int i = 0; i < 8; i += 4) body(vdx::Lanes<4>{}, x + i, y + i, four + i);
    for (int i = 0; i < 8; ++i) body(vdx::Lanes<1>{}, x + i, y + i, one + i);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(std::bit_cast<std::uint32_t>(four[i]), std::bit_cast<std::uint32_t>(one[i])) << i;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(vdx::Lanes<1>::splat(-0.0f)), 0x80000000u);
    float z[4];
    vdx::Lanes<4>::store(z, vdx::Lanes<4>::splat(-0.0f));
    for (float e : z) EXPECT_EQ(std::bit_cast<std::uint32_t>(e), 0x80000000u);
}

// A sweep's pointer reads and writes column from + i of the array as its
// entry i, for a block inside the array, for arrays of any lower bound and
// of either element type; an empty sweep hands out no pointer.
TEST(ColumnLanes, SweepEntryIsColumnFromPlusI) {
    vesk::Array<float, 1> f;
    f.allocate({0, 9});
    vesk::Array<int, 1> n(7);
    for (int k = 0; k <= 9; ++k) f(k) = 0.5f * static_cast<float>(k);
    for (int k = 1; k <= 7; ++k) n(k) = 10 * k;
    for (const auto& [from, to] : {std::pair{1, 7}, std::pair{3, 5}, std::pair{6, 6}}) {
        const vdx::Sweep at{from, to};
        float* pf = at(f);
        int* pn = at(n);
        const vesk::Array<int, 1>& cn = n;
        const int* pc = at(cn);
        for (int i = 0; i <= to - from; ++i) {
            EXPECT_EQ(pf[i], f(from + i)) << from << ".." << to << " entry " << i;
            EXPECT_EQ(pn[i], n(from + i)) << from << ".." << to << " entry " << i;
            EXPECT_EQ(pc[i], n(from + i)) << from << ".." << to << " entry " << i;
        }
        pn[to - from] += 1;
        EXPECT_EQ(n(to), 10 * to + 1) << from << ".." << to;
        n(to) -= 1;
    }
    EXPECT_EQ((vdx::Sweep{4, 3}(n)), nullptr);
    EXPECT_EQ((vdx::Sweep{1, 0}(f)), nullptr);
}

// The boxes of a sweep's columns: boxes[i][b - 1] is box b of column
// from + i, the last box of one column not running into the next, for a
// block inside the array and either element type; an empty sweep hands out
// no pointer, and a checked build refuses a sweep past the last column.
TEST(ColumnLanes, SweepBoxesAreTheBoxesOfColumnFromPlusI) {
    constexpr int nbox = 3;
    vesk::Array<float, 2> f;
    f.allocate(nbox, {0, 6});
    vesk::Array<int, 2> n(nbox, 6);
    for (int k = 0; k <= 6; ++k)
        for (int b = 1; b <= nbox; ++b) f(b, k) = static_cast<float>(10 * k + b);
    for (int k = 1; k <= 6; ++k)
        for (int b = 1; b <= nbox; ++b) n(b, k) = -(10 * k + b);
    for (const auto& [from, to] : {std::pair{1, 6}, std::pair{2, 4}, std::pair{5, 5}}) {
        const vdx::Sweep at{from, to};
        const vdx::SweepBoxes<float> bf = at.boxes(f);
        const vesk::Array<int, 2>& cn = n;
        const vdx::SweepBoxes<const int> bn = at.boxes(cn);
        for (int i = 0; i <= to - from; ++i)
            for (int b = 1; b <= nbox; ++b) {
                EXPECT_EQ(bf[i][b - 1], f(b, from + i)) << from << ".." << to << " column " << i << " box " << b;
                EXPECT_EQ(bn[i][b - 1], n(b, from + i)) << from << ".." << to << " column " << i << " box " << b;
            }
        bf[to - from][nbox - 1] += 0.5f;
        EXPECT_EQ(f(nbox, to), static_cast<float>(10 * to + nbox) + 0.5f) << from << ".." << to;
        if (to < 6) {
            EXPECT_EQ(f(1, to + 1), static_cast<float>(10 * (to + 1) + 1)) << from << ".." << to;
        }
        f(nbox, to) -= 0.5f;
    }
    EXPECT_EQ((vdx::Sweep{4, 3}.boxes(n)).first, nullptr);
    if constexpr (vesk::kBoundsCheck) {
        EXPECT_THROW((void)(vdx::Sweep{5, 7}.boxes(f)), std::out_of_range);
    }
}

}  // namespace
