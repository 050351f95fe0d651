#include "cfn_numeric.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <utility>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

struct TypeCase {
    std::string word;
    int type;
};

TEST(CfnDetermType, Classification) {
    const TypeCase cases[] = {
        {"     ", 1},   {"", 1},        {"+", 1},       {"+1", 1},     {"-12", 1},      {"12\0\0"s, 1},
        {".", 2},       {"1.", 2},      {".5", 2},      {"1e", 2},     {"1e+", 2},      {"1.5e-3", 2},
        {"2D0", 2},     {"-.5E+07", 2}, {"3d", 2},
        {"'abc'", 4},   {"'", 4},       {"''", 4},
        {"abc", 5},     {"'abc", 5},    {"1 2", 5},     {"1,5", 5},    {" 1", 5},       {"1e5x", 5},
        {"--1", 5},     {"1.2.3", 5},   {"1e5.0", 5},   {"e5", 5},     {"1+2", 5},      {" 'a'", 5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CFN_DETERM_TYPE(c.word), c.type) << "[" << c.word << "]";
    }
}

TEST(CfnDetermType, ExplicitLengthKeepsTrailingBlanks) {
    EXPECT_EQ(CFN_DETERM_TYPE2("12 ", 3), 5);
    EXPECT_EQ(CFN_DETERM_TYPE("12 "), 1);
    EXPECT_EQ(CFN_DETERM_TYPE2("12 ", 2), 1);
    EXPECT_EQ(CFN_DETERM_TYPE2("12", 4), 5);  // a field longer than the text is blank
    EXPECT_EQ(CFN_DETERM_TYPE2("1.5x", 3), 2);
}

struct DetermCase {
    std::string word;
    int ival;
    float rval;
    bool isnum;
    std::string cstr;
    int type;
};

TEST(CfnDeterm, Conversion) {
    const DetermCase cases[] = {
        {"7", 7, 7.0f, true, "7", 1},
        {"7   ", 7, 7.0f, true, "7", 1},
        {"2.5", 2, 2.5f, true, "2.5", 2},
        {"-2.5", -2, -2.5f, true, "-2.5", 2},
        {"-12", -12, -12.0f, true, "-12", 1},
        {"+40", 40, 40.0f, true, "+40", 1},
        {"1.5D2", 150, 150.0f, true, "1.5D2", 2},
        {"2e-1", 0, 0.2f, true, "2e-1", 2},
        {"+", 0, 0.0f, true, "+", 1},
        {".", 0, 0.0f, true, ".", 2},
        {"-.", 0, 0.0f, true, "-.", 2},
        {"1e", 1, 1.0f, true, "1e", 2},
        {"", 0, 0.0f, true, "", 1},
        {"99999999999", INT_MAX, 1e11f, true, "99999999999", 1},
        {"'it''s'", 4, 0.0f, false, "it's", 4},
        {"''''", 1, 0.0f, false, "'", 4},
        {"'a''''b'", 4, 0.0f, false, "a''b", 4},
        {"''", 0, 0.0f, false, "", 4},
        {"  word", 0, 0.0f, false, "word", 5},
        {"  'q'", 0, 0.0f, false, "'q'", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("[" + c.word + "]");
        int ival = -77, itype = -77;
        float rval = -77.0f;
        bool isnum = !c.isnum;
        std::string cstr = "junk";
        CFN_DETERM(c.word, ival, rval, isnum, cstr, itype);
        EXPECT_EQ(itype, c.type);
        EXPECT_EQ(isnum, c.isnum);
        EXPECT_EQ(ival, c.ival);
        EXPECT_FLOAT_EQ(rval, c.rval);
        EXPECT_EQ(cstr, c.cstr);
    }
}

TEST(CfnCopy, ConversionsBetweenTypes) {
    const std::vector<float> r{2.7f, -2.7f, 1e20f};
    std::vector<int> i(3, 0);
    CFN_CP_R2I(r, i, 3);
    EXPECT_EQ(i, (std::vector<int>{2, -2, INT_MAX}));

    const std::vector<double> d{0.1, 1.0 + 1e-12, -3.99};
    std::vector<float> f(3, 0.0f);
    CFN_CP_D2R(d, f, 3);
    EXPECT_EQ(f[0], 0.1f);  // nearest float, not truncated
    EXPECT_EQ(f[1], 1.0f);
    std::vector<int> di(3, 0);
    CFN_CP_D2I(d, di, 3);
    EXPECT_EQ(di, (std::vector<int>{0, 1, -3}));

    const std::vector<int> big{16777217, -5};
    std::vector<float> bf(2, 0.0f);
    CFN_CP_I2R(big, bf, 2);
    EXPECT_EQ(bf[0], 16777216.0f);
    std::vector<double> bd(2, 0.0);
    CFN_CP_I2D(big, bd, 2);
    EXPECT_EQ(bd[0], 16777217.0);  // exact

    std::vector<double> rd(3, 0.0);
    CFN_CP_R2D(r, rd, 3);
    EXPECT_EQ(rd[0], static_cast<double>(2.7f));

    std::vector<int> ii{9, 9, 9};
    CFN_CP_I2I(big, ii, 2);
    EXPECT_EQ(ii, (std::vector<int>{16777217, -5, 9}));  // only N values
    std::vector<float> rr{8.0f, 8.0f, 8.0f};
    CFN_CP_R2R(r, rr, 0);
    EXPECT_EQ(rr, (std::vector<float>{8.0f, 8.0f, 8.0f}));  // N = 0: nothing
    std::vector<double> dd{8.0, 8.0};
    CFN_CP_D2D(d, dd, -1);
    EXPECT_EQ(dd, (std::vector<double>{8.0, 8.0}));
    CFN_CP_D2D(d, dd, 2);
    EXPECT_EQ(dd, (std::vector<double>{0.1, 1.0 + 1e-12}));
}

// Grids of heads are narrowed four values at a time: every value, the
// last ones of a length that is no multiple of four too, must come out as
// the cast of that one value (ties to even, overflow to infinity, values
// below the smallest float, signed zeros and no-numbers), and nothing past
// the shorter of the two arrays is written.
TEST(CfnToFloats, EveryValueIsItsNearestFloat) {
    const double tie = 1.0 + std::ldexp(1.0, -24);            // halfway: to even, 1
    const double tie_up = 1.0 + 3.0 * std::ldexp(1.0, -24);   // halfway: to even, up
    const double above = 1.0 + std::ldexp(1.0, -24) + std::ldexp(1.0, -40);
    const double flt_max_half = 3.4028235677973366e38;        // beyond the largest float
    const std::vector<double> values{0.1,  -0.1,  tie,   tie_up, above, 1e-40, -1e-46, -0.0, flt_max_half,
                                     -3.5e38, std::numeric_limits<double>::infinity(),
                                     std::numeric_limits<double>::quiet_NaN(), 2.5e9, 16777217.0};
    const auto bits = [](float f) {
        std::uint32_t u = 0;
        std::memcpy(&u, &f, sizeof u);
        return u;
    };
    for (std::size_t n = 0; n <= values.size(); ++n) {
        for (std::size_t room : {n, n + 3, n > 2 ? n - 2 : 0}) {
            SCOPED_TRACE("n " + std::to_string(n) + ", room " + std::to_string(room));
            std::vector<float> out(room + 2, 7.0f);
            cfn::to_floats(std::span<const double>(values.data(), n), std::span<float>(out.data(), room));
            for (std::size_t k = 0; k < out.size(); ++k) {
                const float want = k < std::min(n, room) ? static_cast<float>(values[k]) : 7.0f;
                EXPECT_EQ(bits(out[k]), bits(want)) << k;
            }
        }
    }
    // The whole-array copy narrows through it.
    std::vector<float> f(values.size(), 0.0f);
    CFN_CP_D2R(values, f, static_cast<int>(values.size()));
    for (std::size_t k = 0; k < values.size(); ++k) EXPECT_EQ(bits(f[k]), bits(static_cast<float>(values[k]))) << k;
}

// Widening, four at a time and one by one at the end: every value lands in
// its own place as its exact double (subnormals, signed zeros, infinities
// and no-numbers too), and nothing past the shorter array is written.
TEST(CfnToDoubles, EveryValueWidensInItsPlace) {
    const std::vector<float> values{0.1f, -0.1f, 1e-40f, -0.0f, 3.4028235e38f, -1.1754944e-38f,
                                    std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                                    16777217.0f, 2.5e9f, 7.25f, -1.5f, 1.0f};
    const auto bits = [](double d) {
        std::uint64_t u = 0;
        std::memcpy(&u, &d, sizeof u);
        return u;
    };
    for (std::size_t n = 0; n <= values.size(); ++n) {
        for (std::size_t room : {n, n + 3, n > 2 ? n - 2 : 0}) {
            SCOPED_TRACE("n " + std::to_string(n) + ", room " + std::to_string(room));
            std::vector<double> out(room + 2, -7.0);
            cfn::to_doubles(std::span<const float>(values.data(), n), std::span<double>(out.data(), room));
            for (std::size_t k = 0; k < out.size(); ++k) {
                const double want = k < std::min(n, room) ? static_cast<double>(values[k]) : -7.0;
                EXPECT_EQ(bits(out[k]), bits(want)) << k;
            }
        }
    }
    // The whole-array copy widens through it, N values at most.
    std::vector<double> d(values.size(), -7.0);
    CFN_CP_R2D(values, d, 9);
    for (std::size_t k = 0; k < values.size(); ++k)
        EXPECT_EQ(bits(d[k]), bits(k < 9 ? static_cast<double>(values[k]) : -7.0)) << k;
}

TEST(CfnEenVan, CharacterInSet) {
    EXPECT_TRUE(CFN_EEN_VAN('b', "abc", 3));
    EXPECT_FALSE(CFN_EEN_VAN('c', "abc", 2));
    EXPECT_FALSE(CFN_EEN_VAN('a', "abc", 0));
    EXPECT_TRUE(CFN_EEN_VAN(' ', "a b", 3));
}

TEST(CfnPercR, LinearInterpolation) {
    const std::vector<float> v{1.0f, 2.0f, 3.0f, 4.0f};
    EXPECT_FLOAT_EQ(CFN_PERC_R(v, 4, 50.0f), 2.5f);
    EXPECT_FLOAT_EQ(CFN_PERC_R(v, 4, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(CFN_PERC_R(v, 4, 100.0f), 4.0f);
    EXPECT_FLOAT_EQ(CFN_PERC_R(v, 4, 25.0f), 1.75f);
    // Between the last two values: b = 3 x 0.9 + 1 = 3.7.
    EXPECT_FLOAT_EQ(CFN_PERC_R(v, 4, 90.0f), 3.7f);
    const std::vector<float> one{6.5f};
    EXPECT_FLOAT_EQ(CFN_PERC_R(one, 1, 0.0f), 6.5f);
    EXPECT_FLOAT_EQ(CFN_PERC_R(one, 1, 37.0f), 6.5f);
    EXPECT_FLOAT_EQ(CFN_PERC_R(one, 1, 100.0f), 6.5f);
}

// Sizes (in fine cells) of the coarse blocks from fine cell `from` outwards
// in direction step, the block holding `from` first.
std::vector<int> block_sizes(const std::vector<int>& ids, int from, int step) {
    std::vector<int> sizes;
    int c = from;
    while (c >= 1 && c <= static_cast<int>(ids.size())) {
        const int id = ids[c - 1];
        int n = 0;
        while (c >= 1 && c <= static_cast<int>(ids.size()) && ids[c - 1] == id) {
            ++n;
            c += step;
        }
        sizes.push_back(n);
    }
    return sizes;
}

TEST(Modellhs1, NoCoarseningWithBlocksOfOneCell) {
    for (bool lbnd : {false, true}) {
        std::vector<int> ids(10, -1);
        int ncoarse = 0, jlo = 0, jhi = 0;
        MODELLHS1(ids, 10, ncoarse, 5, 5, jlo, jhi, 1.0f, 0.02, 0.3f, 1, 1, lbnd);
        EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        EXPECT_EQ(ncoarse, 10);
        EXPECT_EQ(jlo, 5);
        EXPECT_EQ(jhi, 5);
    }
}

TEST(Modellhs1, BlocksGrowSlowlyAwayFromTheZone) {
    const int nfine = 601, zone = 301;
    std::vector<int> ids(nfine, 0);
    int ncoarse = 0, jlo = 0, jhi = 0;
    MODELLHS1(ids, nfine, ncoarse, zone, zone, jlo, jhi, 1.0f, 0.02, 0.3f, 1, 10, false);

    std::vector<int> want;
    want.insert(want.end(), 13, 1);
    want.insert(want.end(), 10, 2);
    want.insert(want.end(), 6, 3);
    want.insert(want.end(), 4, 4);
    for (int s : {5, 5, 6, 6, 6, 7, 7, 8, 9, 9}) want.push_back(s);
    want.insert(want.end(), 5, 10);

    for (int step : {-1, 1}) {
        SCOPED_TRACE(step);
        const std::vector<int> sizes = block_sizes(ids, zone + step, step);
        ASSERT_GE(sizes.size(), want.size());
        EXPECT_EQ(std::vector<int>(sizes.begin(), sizes.begin() + want.size()), want);
    }
    // Numbers run without gaps from 1 to NCOARSE.
    EXPECT_EQ(ids.front(), 1);
    for (int c = 2; c <= nfine; ++c) ASSERT_LE(ids[c - 1] - ids[c - 2], 1);
    EXPECT_EQ(ncoarse, ids.back());
    EXPECT_EQ(jlo, ids[zone - 1]);
    EXPECT_EQ(jhi, jlo);
}

TEST(Modellhs1, OutermostBlocksSplitWithLbnd) {
    // Zone 10..12 in one block of 3, blocks of 3 outwards (t stays 1).
    std::vector<int> ids(20, 0);
    int ncoarse = 0, jlo = 0, jhi = 0;
    MODELLHS1(ids, 20, ncoarse, 10, 11, jlo, jhi, 1.0f, 0.0, 1.0f, 3, 10, false);
    EXPECT_EQ(ids, (std::vector<int>{1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6, 7, 7}));
    EXPECT_EQ(ncoarse, 7);

    MODELLHS1(ids, 20, ncoarse, 10, 11, jlo, jhi, 1.0f, 0.0, 1.0f, 3, 10, true);
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6, 7, 7, 7, 8, 9}));
    EXPECT_EQ(ncoarse, 9);
    EXPECT_EQ(jlo, 5);
    EXPECT_EQ(jhi, 5);
}

TEST(Modellhs1, BlockSizesRoundHalvesAwayFromZero) {
    // FINIT 2.5 without growth by S: t is 2.5, 6.25, 15.625, so blocks of 3,
    // 6 and 16 cells (cut at the ends) on both sides of the one-cell zone 11.
    std::vector<int> ids(21, 0);
    int ncoarse = 0, jlo = 0, jhi = 0;
    MODELLHS1(ids, 21, ncoarse, 11, 11, jlo, jhi, 2.5f, 0.0, 1.0f, 1, 100, false);
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 4, 5, 5, 5, 6, 6, 6, 6, 6, 6, 7}));
    EXPECT_EQ(ncoarse, 7);
    EXPECT_EQ(jlo, 4);
    EXPECT_EQ(jhi, 4);
}

TEST(Modellhs1, ZoneAtTheEndIsShiftedDown) {
    // Zone 9..12 would pass cell 10: it becomes 7..10, one block of 4; below
    // it blocks of 4, the last one cut at cell 1. The order of ILO and IHI
    // does not matter.
    for (const auto& [ilo, ihi] : {std::pair{10, 9}, std::pair{9, 10}}) {
        std::vector<int> ids(10, 0);
        int ncoarse = 0, jlo = 0, jhi = 0;
        MODELLHS1(ids, 10, ncoarse, ilo, ihi, jlo, jhi, 1.0f, 0.0, 1.0f, 4, 10, false);
        EXPECT_EQ(ids, (std::vector<int>{1, 1, 2, 2, 2, 2, 3, 3, 3, 3}));
        EXPECT_EQ(ncoarse, 3);
        EXPECT_EQ(jlo, 3);
        EXPECT_EQ(jhi, 3);
    }
}

}  // namespace
