/*
 * Checks the sorting routines and the percentile, median, most-frequent and distinct-value
 * routines against std::sort and small cases worked by hand. Where a sort carries companion
 * arrays, these are filled with positions, tags or values computed from the keys before the call,
 * so that afterwards an entry can be traced to the key it started with. The data are changed in
 * place, so a test that needs the original order keeps a copy. Elements beyond N, outside a slice
 * or between the elements of a strided view must come through unchanged.
 */
#include "vesk_utl_sort.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

namespace {

using namespace VESK_UTL;

// The values are multiples of 0.5 and thus exact in binary, so results can be compared with
// EXPECT_EQ. A small distinct forces duplicates: 3 leaves only -3, -2.5 and -2. The seed is fixed
// by the caller, so a failure can be repeated.
std::vector<double> random_doubles(int n, unsigned seed, int distinct) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> dist(0, distinct - 1);
    std::vector<double> v(n);
    for (double& x : v) x = dist(gen) * 0.5 - 3.0;
    return v;
}

TEST(QuickSort, SortsLikeTheStandardSortForManyLengths) {
    // Lengths around the insertion cut-off and well above it, with and without duplicates.
    for (int n : {0, 1, 2, 7, 8, 9, 15, 50, 1000, 5000}) {
        // With 3 values nearly all keys of a long array are equal; with 100000 there are few ties.
        for (int distinct : {3, 100000}) {
            auto v = random_doubles(n, 17u + n, distinct);
            auto expect = v;
            std::sort(expect.begin(), expect.end());
            VESK_UTL_QKSORT(n, n, v);
            EXPECT_EQ(v, expect) << "n=" << n << " distinct=" << distinct;
        }
    }
}

TEST(QuickSort, SortsOnlyTheFirstNAndIgnoresNonPositiveN) {
    std::vector<double> v{5, 4, 3, 2, 1, 0};
    // The first argument is the size of the array, the second the number of elements to sort. The
    // tail 2, 1, 0 stays behind although it is smaller than the sorted part.
    VESK_UTL_QKSORT(6, 3, v);
    EXPECT_EQ(v, (std::vector<double>{3, 4, 5, 2, 1, 0}));
    for (int n : {0, -4}) {
        std::vector<double> w{3, 1, 2};
        VESK_UTL_QKSORT(3, n, w);
        EXPECT_EQ(w, (std::vector<double>{3, 1, 2}));
    }
}

// Ordered input is the hard case for a quicksort that takes its pivot from one end: each split
// then removes a single key and the work grows with the square of the length.
TEST(QuickSort, AlreadySortedAndReversedInputs) {
    std::vector<double> up(2000), down(2000);
    for (int i = 0; i < 2000; ++i) {
        up[i] = i;
        down[i] = 2000 - i;
    }
    auto up_expect = up;
    VESK_UTL_QKSORT(2000, 2000, up);
    EXPECT_EQ(up, up_expect);
    VESK_UTL_QKSORT(2000, 2000, down);
    EXPECT_TRUE(std::is_sorted(down.begin(), down.end()));
}

TEST(QuickSort, CompanionStaysWithItsRealKey) {
    std::mt19937 gen(3);
    std::uniform_int_distribution<int> d(0, 9);
    // 300 keys drawn from ten values guarantee many ties, while the companion values are all
    // different and small enough to be exact in a float.
    const int n = 300;
    std::vector<float> a(n), b(n);
    std::vector<std::pair<float, float>> pairs;
    for (int i = 0; i < n; ++i) {
        a[i] = static_cast<float>(d(gen));
        b[i] = static_cast<float>(i);
        pairs.emplace_back(a[i], b[i]);
    }
    VESK_UTL_QKSORT2(a, b, n, n);
    EXPECT_TRUE(std::is_sorted(a.begin(), a.end()));
    std::vector<std::pair<float, float>> after;
    for (int i = 0; i < n; ++i) after.emplace_back(a[i], b[i]);
    // The sort is not stable, so the order of companions within equal keys is left open here.
    // Sorting both lists of pairs makes them comparable: they agree only if no pair was lost,
    // doubled or torn apart.
    std::sort(pairs.begin(), pairs.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, pairs);
}

TEST(QuickSort, IntegerCompanionGivesOriginalPositionsAndKeepsLargeValuesExact) {
    // 16777217 is 2^24 + 1, the first positive integer a float cannot hold; passing through a
    // float would merge it with 16777216. INT_MIN and INT_MAX together would overflow a comparison
    // made by subtraction. Eleven keys are also more than the seven that are sorted by insertion
    // alone.
    std::vector<int> ids{INT_MAX, 16777217, -5, 16777216, 16777217 + 2, 0, INT_MIN, 42, 16777218, 7, 99};
    const auto original = ids;
    std::vector<int> pos(ids.size());
    for (std::size_t i = 0; i < pos.size(); ++i) pos[i] = static_cast<int>(i) + 1;
    VESK_UTL_QKSORT3(ids, pos);
    auto expect = original;
    std::sort(expect.begin(), expect.end());
    EXPECT_EQ(ids, expect);
    // Positions count from 1, hence the - 1 when looking up the original id.
    for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(original[pos[i] - 1], ids[i]);
}

// When all keys tie, the keys cannot show a mistake in the exchanges, so the companion is checked:
// sorted again, it must give 1..40 with nothing missing or doubled.
TEST(QuickSort, EqualKeysStayAndCompanionIsAPermutation) {
    const int n = 40;
    std::vector<int> keys(n, 7), pos(n);
    for (int i = 0; i < n; ++i) pos[i] = i + 1;
    VESK_UTL_QKSORT3(keys, pos);
    EXPECT_EQ(keys, std::vector<int>(n, 7));
    auto sorted = pos;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < n; ++i) EXPECT_EQ(sorted[i], i + 1);
}

// The sorts are not stable, but where equal keys end up follows from their
// steps: the coupling tables read the original positions of equal ids from
// the companion.
TEST(QuickSort, EqualKeysEndWhereTheStepsPutThem) {
    struct Case {
        std::vector<int> keys;
        std::vector<int> pos;  // the companion 1..n afterwards
    };
    // In the first case the two 1s come from positions 2 and 4 and the three 2s from 1, 3 and 5;
    // insertion keeps both groups in their order, which gives 2 4 1 3 5.
    const std::vector<Case> cases{
        // Seven or fewer: straight insertion, which never passes an equal key.
        {{2, 1, 2, 1, 2}, {2, 4, 1, 3, 5}},
        {{3, 3, 3, 3, 3, 3, 3}, {1, 2, 3, 4, 5, 6, 7}},
        // Eight: the 5 of position 4 goes to 2, and of the three 5s (from 1,
        // 4 and 8) none is exchanged, so the pivot is the one from 1. The
        // scans stop at the 6 (7) and the 4 (6): the 4 moves to 1 and the
        // pivot to 6; 4 5 2 1 3 from 6 4 3 2 5 and 6 5 from 7 8 are then
        // sorted by insertion.
        {{5, 1, 2, 5, 3, 4, 6, 5}, {2, 3, 5, 6, 4, 1, 8, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.keys));
        const int n = static_cast<int>(c.keys.size());
        std::vector<int> keys = c.keys;
        std::vector<int> pos(c.keys.size());
        for (int i = 0; i < n; ++i) pos[i] = i + 1;
        VESK_UTL_QKSORT3(keys, pos);
        EXPECT_EQ(pos, c.pos);

        // The float and double sorts are held to the same expected positions as the integer sort,
        // so a change in the steps of one of them shows up here even if its keys still come out
        // sorted.
        std::vector<float> fkeys(c.keys.begin(), c.keys.end());
        std::vector<float> fpos(c.keys.size());
        for (int i = 0; i < n; ++i) fpos[i] = static_cast<float>(i + 1);
        VESK_UTL_QKSORT2(fkeys, fpos, n, n);
        EXPECT_EQ(fpos, std::vector<float>(c.pos.begin(), c.pos.end()));

        std::vector<double> dkeys(c.keys.begin(), c.keys.end());
        std::vector<double> dpos(c.keys.size());
        for (int i = 0; i < n; ++i) dpos[i] = i + 1;
        QKSORTDOUBLE2(dkeys, dpos, n);
        EXPECT_EQ(dpos, std::vector<double>(c.pos.begin(), c.pos.end()));
    }
}

TEST(QuickSort, StridedViewSortsOneRowOfAColumnMajorTable) {
    // A 3 x 10 table stored column by column: row 2 is every third element.
    std::vector<int> table(30);
    // Row 2 falls from 99 (i = 1) to 72 (i = 28), so it has to be reversed completely. The other
    // rows hold -i, which differs everywhere, so any stray write is noticed.
    for (int i = 0; i < 30; ++i) table[i] = (i % 3 == 1) ? 100 - i : -i;
    const auto before = table;
    std::vector<int> pos(10);
    for (int i = 0; i < 10; ++i) pos[i] = i + 1;
    // The view starts at element 1 and takes ten elements three apart: 1, 4, ..., 28. The
    // companion is an ordinary vector with a stride of one.
    VESK_UTL_QKSORT3(StridedView<int>(table.data() + 1, 10, 3), pos);
    for (int i = 0; i < 30; ++i) {
        if (i % 3 != 1) {
            EXPECT_EQ(table[i], before[i]) << i;
        }
    }
    for (int k = 1; k < 10; ++k) EXPECT_LT(table[1 + 3 * (k - 1)], table[1 + 3 * k]);
    EXPECT_EQ(pos[0], 10);  // the smallest row value was the last one
    std::vector<int> none;
    // Empty input must return at once, here even with the same vector as key and companion.
    VESK_UTL_QKSORT3(none, none);
    EXPECT_TRUE(none.empty());
}

TEST(QuickSort, DoubleKeyWithDoubleCompanion) {
    std::vector<double> x{3.5, -1, 2, 2, 10, 0.25, 7, 8, 9, 1};
    std::vector<double> y(x.size());
    // The companion can be computed from its key, so no record of the original order is needed.
    // Both 2s get the same companion 5, which makes their order irrelevant.
    for (std::size_t i = 0; i < x.size(); ++i) y[i] = 2 * x[i] + 1;
    QKSORTDOUBLE2(x, y, static_cast<int>(x.size()));
    EXPECT_TRUE(std::is_sorted(x.begin(), x.end()));
    for (std::size_t i = 0; i < x.size(); ++i) EXPECT_EQ(y[i], 2 * x[i] + 1);
}

TEST(ShellSort, SortsDoublesAndIntegersOverTheGapBoundaries) {
    // The lengths lie on and around 4, 13 and 40, members of the gap sequence 1, 4, 13, 40 in
    // which each gap is three times the last plus one. There a further pass with a larger gap may
    // set in.
    for (int n : {0, 1, 2, 3, 4, 12, 13, 14, 40, 41, 500}) {
        auto v = random_doubles(n, 99u + n, 7);
        auto expect = v;
        std::sort(expect.begin(), expect.end());
        VESK_UTL_SHELLSORT(n, v);
        EXPECT_EQ(v, expect) << n;

        std::vector<int> iv(n);
        // 7919 leaves 7 when divided by 23, so the values jump about within -11..11 and repeat
        // after 23 elements. The larger lengths therefore contain duplicates.
        for (int i = 0; i < n; ++i) iv[i] = (i * 7919) % 23 - 11;
        auto iexpect = iv;
        std::sort(iexpect.begin(), iexpect.end());
        SHELLSORT_INT(n, iv);
        EXPECT_EQ(iv, iexpect) << n;
    }
}

TEST(ShellSort, LeavesElementsBeyondNAlone) {
    std::vector<int> v{9, 8, 7, 1, 0};
    SHELLSORT_INT(3, v);
    EXPECT_EQ(v, (std::vector<int>{7, 8, 9, 1, 0}));
    // A negative N must do nothing; the array keeps the state left by the call before.
    SHELLSORT_INT(-1, v);
    EXPECT_EQ(v, (std::vector<int>{7, 8, 9, 1, 0}));
}

// Seven companions tagged so each can be traced back to its key.
struct SortemCase {
    std::vector<float> a;
    std::vector<std::vector<float>> comp;
    explicit SortemCase(std::vector<float> keys) : a(std::move(keys)), comp(7) {
        for (int c = 0; c < 7; ++c) {
            comp[c].resize(a.size());
            for (std::size_t i = 0; i < a.size(); ++i) comp[c][i] = static_cast<float>(100 * (c + 1) + i);
        }
    }
    // ib and ie count from 1 and are both part of the slice. All seven companions are passed each
    // time; iperm alone decides which of them move.
    void sort(int ib, int ie, int iperm) {
        UTL_SORTEM(ib, ie, a, iperm, comp[0], comp[1], comp[2], comp[3], comp[4], comp[5], comp[6]);
    }
};

TEST(SortEm, SortsTheSliceOnlyAndMovesTheSelectedCompanions) {
    struct Row {
        int iperm;
        int moved;
    };
    // moved is the number of companions, from the first on, that must follow the keys. -1 selects
    // all seven, and 8, one more than there are, selects none.
    for (Row row : {Row{-1, 7}, Row{0, 0}, Row{1, 1}, Row{3, 3}, Row{7, 7}, Row{8, 0}}) {
        std::vector<float> keys{50, 9, 3, 7, 3, 1, 8, 2, 6, 5, 4, 0, -1, 40};
        SortemCase t(keys);
        // The slice 2..13 leaves out the first and last of the 14 keys. The 50 must stay in front
        // although it is the largest.
        t.sort(2, 13, row.iperm);
        EXPECT_EQ(t.a.front(), 50.0f);
        EXPECT_EQ(t.a.back(), 40.0f);
        EXPECT_TRUE(std::is_sorted(t.a.begin() + 1, t.a.end() - 1)) << row.iperm;
        for (int c = 0; c < 7; ++c) {
            for (std::size_t i = 0; i < keys.size(); ++i) {
                if (c < row.moved) {
                    // Undoes the tag: 307 in the third companion gives index 7, where the key was
                    // 2. Comparing keys and not positions accepts either order of the two 3s.
                    const int from = static_cast<int>(t.comp[c][i]) - 100 * (c + 1);
                    EXPECT_EQ(keys[from], t.a[i]) << "iperm " << row.iperm << " companion " << c;
                } else {
                    EXPECT_EQ(t.comp[c][i], 100.0f * (c + 1) + i) << "iperm " << row.iperm << " companion " << c;
                }
            }
        }
    }
}

TEST(SortEm, TwoElementSliceExchangesOnlyWhenStrictlyGreater) {
    SortemCase equal({2, 2});
    // An exchange of two equal keys would not show in the keys, so the companion is what gives it
    // away.
    equal.sort(1, 2, 1);
    EXPECT_EQ(equal.comp[0], (std::vector<float>{100, 101}));
    SortemCase greater({3, 2});
    greater.sort(1, 2, 1);
    EXPECT_EQ(greater.a, (std::vector<float>{2, 3}));
    EXPECT_EQ(greater.comp[0], (std::vector<float>{101, 100}));
}

TEST(SortEm, LargeRandomSliceWithDuplicatesAndEmptySlices) {
    std::mt19937 gen(11);
    std::uniform_int_distribution<int> d(-20, 20);
    std::vector<float> keys(3000);
    for (float& k : keys) k = static_cast<float>(d(gen));
    SortemCase t(keys);
    t.sort(1, 3000, 1);
    EXPECT_TRUE(std::is_sorted(t.a.begin(), t.a.end()));
    // Tags run from 100 to 3099 here. With 3000 keys on only 41 values, ties occur in nearly every
    // comparison range, and still each tag has to lead back to a key of the same value.
    for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(keys[static_cast<int>(t.comp[0][i]) - 100], t.a[i]);

    SortemCase same({3, 1, 2});
    // An end before the start is an empty slice and 2..2 holds one element; neither may change
    // anything.
    same.sort(3, 2, -1);
    same.sort(2, 2, -1);
    EXPECT_EQ(same.a, (std::vector<float>{3, 1, 2}));
}

TEST(SortEm, EqualKeysStayRightOfTheSplitKey) {
    // A key equal to the one held aside is passed over by the upward scan:
    // of three equal keys the scan runs to the end, the last element goes
    // to the first place and the held middle one to the last.
    struct Case {
        std::vector<float> keys;
        std::vector<float> from;  // the first companion afterwards
    };
    const std::vector<Case> cases{
        {{1, 1, 1}, {102, 100, 101}},
        // The 2 from position 2 is held and the scan passes every key: the 2
        // from 4 goes first and the held one last. Of 2 1 1 the 1 from 1 is
        // held and put first, and the 2 1 left over are exchanged: 1 1 2 2
        // from 1, 3, 4 and 2.
        {{1, 2, 1, 2}, {100, 102, 103, 101}},
    };
    for (const Case& c : cases) {
        SortemCase t(c.keys);
        t.sort(1, static_cast<int>(c.keys.size()), 1);
        auto sorted = c.keys;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(t.a, sorted);
        EXPECT_EQ(t.comp[0], c.from) << testing::PrintToString(c.keys);
    }
}

TEST(SortEm, SortsAStridedColumn) {
    std::vector<float> m{5, -1, 4, -1, 3, -1, 2, -1, 1, -1};
    // Five elements two apart, so the -1 entries in between must survive. With iperm 0 no
    // companion is moved, which is why empty ones will do.
    UTL_SORTEM(1, 5, StridedView<float>(m.data(), 5, 2), 0, {}, {}, {}, {}, {}, {}, {});
    EXPECT_EQ(m, (std::vector<float>{1, -1, 2, -1, 3, -1, 4, -1, 5, -1}));
}

// --- percentiles, median, most frequent, distinct ---

struct PercCase {
    std::vector<double> x;
    double perc;
    double expect;
};

TEST(Percentiles, RankRulesOnEvenAndOddCounts) {
    const std::vector<double> ten{10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
    // The results follow the rank n * perc / 100. A whole rank takes the value there: four values
    // at 25 give rank 1. A fractional rank takes the mean of its neighbours: five values at 50
    // give rank 2.5 and so the mean of 2 and 3. At 0 and below the smallest value is returned, at
    // 100 and above the largest.
    const std::vector<PercCase> cases{
        {{5, 3, 1, 4, 2}, 50, 2.5},  // odd count: mean of the value below the middle and the middle
        {{4, 1, 3, 2}, 50, 2},       // even count: the lower middle value
        {{4, 1, 3, 2}, 25, 1},
        {ten, 30, 3.5},  // 1/0.3 is not exact: a fractional rank
        {ten, 10, 1},
        {ten, 20, 2},
        {ten, 40, 4},
        {ten, 0, 1},
        {ten, -5, 1},
        {ten, 100, 10},
        {ten, 250, 10},
        {{7, 7}, 50, 7},
    };
    for (const auto& c : cases) {
        auto x = c.x;
        const std::vector<double> perc{c.perc};
        std::vector<double> xmed(1);
        int mx = -1;
        VESK_UTL_GETMED(x, static_cast<int>(x.size()), -9999.0, perc, 1, mx, xmed);
        EXPECT_EQ(mx, static_cast<int>(c.x.size()));
        EXPECT_DOUBLE_EQ(xmed[0], c.expect) << "perc " << c.perc << " n " << c.x.size();
    }
}

TEST(Percentiles, NoDataValuesAreLeftOutAndValidValuesEndUpSortedInFront) {
    std::vector<double> x{-1, 4, -1, 2, 3, -1, 1, -1};
    const std::vector<double> perc{50, 0, 100};
    std::vector<double> xmed(4, 123.0);
    int mx = 0;
    // Three percentiles are asked for but xmed has four slots. Four values are valid, so 50
    // percent is rank 2 and gives 2. The percentiles need not be in ascending order; results keep
    // the order of perc.
    VESK_UTL_GETMED(x, 8, -1.0, perc, 3, mx, xmed);
    EXPECT_EQ(mx, 4);
    EXPECT_EQ(std::vector<double>(x.begin(), x.begin() + 4), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(xmed, (std::vector<double>{2, 1, 4, -1}));  // the unused last slot is set to no-data too
}

TEST(Percentiles, DegenerateInputs) {
    const std::vector<double> perc{10, 90};
    std::vector<double> xmed(2);
    // Starts at a value that is no valid count, so an mx that was never written would be noticed.
    int mx = -1;

    std::vector<double> none;
    VESK_UTL_GETMED(none, 0, -1.0, perc, 2, mx, xmed);
    EXPECT_EQ(mx, 0);
    EXPECT_EQ(xmed, (std::vector<double>{-1, -1}));

    std::vector<double> one{6.5};
    VESK_UTL_GETMED(one, 1, -1.0, perc, 2, mx, xmed);
    EXPECT_EQ(mx, 1);
    EXPECT_EQ(xmed, (std::vector<double>{6.5, 6.5}));

    std::vector<double> one_missing{-1};
    VESK_UTL_GETMED(one_missing, 1, -1.0, perc, 2, mx, xmed);
    EXPECT_EQ(mx, 0);
    EXPECT_EQ(xmed, (std::vector<double>{-1, -1}));

    // A single valid value answers every percentile; with no valid value each slot gets the
    // no-data value and mx is 0.
    std::vector<double> single_valid{-1, -1, 8, -1};
    VESK_UTL_GETMED(single_valid, 4, -1.0, perc, 2, mx, xmed);
    EXPECT_EQ(mx, 1);
    EXPECT_EQ(xmed, (std::vector<double>{8, 8}));

    std::vector<double> all_missing{-1, -1, -1};
    VESK_UTL_GETMED(all_missing, 3, -1.0, perc, 2, mx, xmed);
    EXPECT_EQ(mx, 0);
    EXPECT_EQ(xmed, (std::vector<double>{-1, -1}));
}

TEST(Percentiles, MoreThanAHundredValuesUseTheQuicksortPath) {
    std::vector<double> x;
    // A no-data value follows each multiple of ten, which makes 111 elements with 101 valid ones.
    // Rank 50.5 is fractional, so the 50 percent value is the mean of 50 and 51.
    for (int i = 101; i >= 1; --i) {
        x.push_back(i);
        if (i % 10 == 0) x.push_back(-999.0);
    }
    const std::vector<double> perc{50, 100};
    std::vector<double> xmed(2);
    int mx = 0;
    VESK_UTL_GETMED(x, static_cast<int>(x.size()), -999.0, perc, 2, mx, xmed);
    EXPECT_EQ(mx, 101);
    EXPECT_TRUE(std::is_sorted(x.begin(), x.begin() + 101));
    EXPECT_DOUBLE_EQ(xmed[0], 50.5);
    EXPECT_DOUBLE_EQ(xmed[1], 101.0);
}

TEST(Median, OddEvenAndMissing) {
    struct Case {
        std::vector<double> x;
        float expect;
        int mx;
    };
    // This is the usual median, unlike the 50 percent value of VESK_UTL_GETMED: 1, 2, 3, 4 give
    // 2.5 here and 2 there. Without a valid value the no-data value itself is returned, so mx is
    // needed to tell the two apart.
    const std::vector<Case> cases{
        {{3, 1, 2}, 2.0f, 3},
        {{4, 1, 3, 2}, 2.5f, 4},
        {{-9, 5, -9, 1}, 3.0f, 2},
        {{-9, -9, -9}, -9.0f, 0},
        {{7}, 7.0f, 1},
        {{-9}, -9.0f, 0},
        {{}, -9.0f, 0},
    };
    for (const auto& c : cases) {
        auto x = c.x;
        int mx = -1;
        EXPECT_EQ(VESK_UTL_GETMED2(x, static_cast<int>(x.size()), -9.0, mx), c.expect);
        EXPECT_EQ(mx, c.mx);
    }
}

TEST(MostFrequent, LongestRunFirstOfEqualRuns) {
    struct Case {
        std::vector<double> x;
        double expect;
    };
    // Only neighbouring equal values are counted, so the input has to be sorted beforehand. A
    // later run wins only if it is longer: with 1 1 2 2 3 the answer stays 1.
    const std::vector<Case> cases{
        {{1, 1, 2, 2, 3}, 1},
        {{1, 2, 2, 3, 3, 3}, 3},
        {{1, 2, 2, 2, 3, 3}, 2},
        {{4}, 4},
        {{1, 2, 3}, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VESK_UTL_GETMOSTFREQ(c.x, static_cast<int>(c.x.size()), static_cast<int>(c.x.size())), c.expect);
    }
    // Each NaN forms a run of length 1, so the two 2s win although the NaNs come first.
    const std::vector<double> with_nan{std::nan(""), std::nan(""), 2, 2};
    EXPECT_EQ(VESK_UTL_GETMOSTFREQ(with_nan, 4, 4), 2.0);  // NaN never equals its neighbour
}

TEST(DistinctValues, WithAndWithoutNoData) {
    std::vector<int> a{3, 0, 3, 1, 0};
    int nu = -1;
    // The distinct values are left in ascending order at the front, and only the first nu elements
    // count as the result. Without a no-data argument 0 is a value like any other.
    UTL_GETUNIQUE_INT(a, 5, nu);
    ASSERT_EQ(nu, 3);
    EXPECT_EQ(std::vector<int>(a.begin(), a.begin() + 3), (std::vector<int>{0, 1, 3}));

    std::vector<int> b{3, 0, 3, 1, 0};
    UTL_GETUNIQUE_INT(b, 5, nu, 0);
    ASSERT_EQ(nu, 2);
    EXPECT_EQ(std::vector<int>(b.begin(), b.begin() + 2), (std::vector<int>{1, 3}));

    std::vector<int> c{5, 5, 5};
    UTL_GETUNIQUE_INT(c, 3, nu, 5);
    EXPECT_EQ(nu, 0);
    UTL_GETUNIQUE_INT(c, 3, nu);
    EXPECT_EQ(nu, 1);

    std::vector<int> d{-2, 9, -2, 4};
    // 100 does not occur, so nothing is left out.
    UTL_GETUNIQUE_INT(d, 4, nu, 100);
    ASSERT_EQ(nu, 3);
    EXPECT_EQ(std::vector<int>(d.begin(), d.begin() + 3), (std::vector<int>{-2, 4, 9}));

    std::vector<int> empty;
    UTL_GETUNIQUE_INT(empty, 0, nu);
    EXPECT_EQ(nu, 0);
}

}  // namespace
