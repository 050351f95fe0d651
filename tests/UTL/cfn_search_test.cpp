/*
 * Checks routines that reduce an array to its sorted distinct values and routines that find a
 * value in a sorted list, for numbers and padded text. Hand-worked cases pin down the edges, and
 * random arrays are compared with std::set, std::lower_bound and std::upper_bound. Positions are
 * 1-based: the CFN_IDX_GET searches report a match count plus an insertion position, while the
 * CFN_FIDX searches return 0 for no result. Lists are ascending, except that CFN_FIDXREV_R takes a
 * descending one and CFN_FIDXNEAR_R either. Generators have fixed seeds, so a failure repeats.
 */
#include "cfn_search.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

TEST(CfnUnique, IntegersWithoutNoData) {
    std::vector<int> v{3, 0, 1, 3, 2, 1};
    ASSERT_EQ(CFN_UNIQUE_I(v, 6, 0), 3);
    // Only the returned number of leading elements is compared; what the array holds behind them
    // is left open.
    EXPECT_EQ(std::vector<int>(v.begin(), v.begin() + 3), (std::vector<int>{1, 2, 3}));

    std::vector<int> only_nodata{7, 7, 7};
    EXPECT_EQ(CFN_UNIQUE_I(only_nodata, 3, 7), 0);
    std::vector<int> empty{5};
    EXPECT_EQ(CFN_UNIQUE_I(empty, 0, 0), 0);
    // A zero or negative N counts as an empty array, even though the vector holds an element.
    EXPECT_EQ(CFN_UNIQUE_I(empty, -3, 0), 0);

    std::vector<int> part{9, 4, 4, 1, 1};  // only the first N values count
    // N = 3 covers 9, 4, 4, which become 4, 9; the ones behind them must not appear.
    ASSERT_EQ(CFN_UNIQUE_I(part, 3, 0), 2);
    EXPECT_EQ(part[0], 4);
    EXPECT_EQ(part[1], 9);
}

// The distinct values of random arrays, for each number type, against a set.
template <class T>
void check_unique_random(int (*unique)(std::span<T>, int, T)) {
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        const int n = static_cast<int>(rng() % 60);
        std::vector<T> v(static_cast<std::size_t>(n));
        // The cast to int comes before the subtraction because rng() is unsigned and would wrap
        // below zero. Halving gives -6 to 6 in steps of 0.5 for floating types, exact in binary so
        // that equality is reliable; int division truncates to whole numbers. So few values make
        // duplicates frequent.
        for (auto& x : v) x = static_cast<T>(static_cast<int>(rng() % 25) - 12) / T(2);
        // Taken from the array itself so that there is something to drop; the empty check avoids a
        // remainder by zero.
        const T nodata = v.empty() ? T(0) : v[rng() % v.size()];
        std::set<T> want;
        for (T x : v) {
            if (x != nodata) want.insert(x);
        }
        const int d = unique(v, n, nodata);
        ASSERT_EQ(d, static_cast<int>(want.size()));
        // A std::set iterates in ascending order, so this checks the sorting as well as the
        // values.
        EXPECT_TRUE(std::equal(want.begin(), want.end(), v.begin()));
    }
}

TEST(CfnUnique, RandomArraysOfEveryNumberType) {
    check_unique_random<int>(&CFN_UNIQUE_I);
    testing::internal::CaptureStdout();
    check_unique_random<float>(&CFN_UNIQUE_R);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // no self-check complaints
    check_unique_random<double>(&CFN_UNIQUE_D);
}

TEST(CfnUnique, TextsByTheirTextWithoutPadding) {
    std::vector<std::string> v{"b ", "a ", "a\0"s, "b "};
    // "a " and "a" with a NUL are the same text, as blanks and NULs at the end are padding. The
    // survivor is the earlier, blank-padded one.
    ASSERT_EQ(CFN_UNIQUE_C(v, 2, 4, "  ", 2), 2);
    EXPECT_EQ(v[0], "a ");
    EXPECT_EQ(v[1], "b ");

    // A proper prefix orders first; the no-data text is matched by its text.
    std::vector<std::string> w{"abc ", "ab  ", "-   ", "abc\0"s, "b   ", "ab  "};
    // Six texts shrink to three: "abc" and "ab" each occur twice, and "-   " matches the
    // one-character no-data text.
    ASSERT_EQ(CFN_UNIQUE_C(w, 4, 6, "-", 1), 3);
    EXPECT_EQ(w[0], "ab  ");
    EXPECT_EQ(w[1], "abc ");
    EXPECT_EQ(w[2], "b   ");
}

TEST(CfnUnique, LongTextsAreKeptWhole) {
    const int len = 1100;
    std::string a(len, 'x'), b(len, 'x');
    b[1049] = 'y';  // differs only beyond the first 1024 characters
    std::vector<std::string> v{b, a, b, a};
    // A comparison stopping at 1024 characters would merge the two texts and return 1.
    ASSERT_EQ(CFN_UNIQUE_C(v, len, 4, "", 0), 2);
    EXPECT_EQ(v[0], a);
    EXPECT_EQ(v[1], b);
}

// Expected result of one search: count is the number of equal elements, pos the first of them or,
// when there are none, the place where value would be inserted.
struct GetCase {
    int value;
    int count;
    int pos;
};

TEST(CfnIdxGet, PositionAndCountInASortedList) {
    const std::vector<int> list{1, 3, 5, 5, 7};
    // In 1, 3, 5, 5, 7 the value 5 occurs twice from position 3; 4 is missing and would also go to
    // 3; 9 lies above the list and gives N + 1 = 6.
    const GetCase cases[] = {{5, 2, 3}, {4, 0, 3}, {0, 0, 1}, {9, 0, 6}, {1, 1, 1}, {7, 1, 5}, {3, 1, 2}, {6, 0, 5}};
    for (const auto& c : cases) {
        // An impossible position, so a search that never sets pos is noticed.
        int pos = -99;
        EXPECT_EQ(CFN_IDX_GET_I(c.value, list, 5, pos), c.count) << c.value;
        EXPECT_EQ(pos, c.pos) << c.value;
    }
    const std::vector<int> one{4};
    const GetCase single[] = {{4, 1, 1}, {3, 0, 1}, {5, 0, 2}};
    for (const auto& c : single) {
        int pos = -99;
        EXPECT_EQ(CFN_IDX_GET_I(c.value, one, 1, pos), c.count) << c.value;
        EXPECT_EQ(pos, c.pos) << c.value;
    }
}

// Every list length from 1 to 70 with runs of equal values: the fixed number
// of halvings must always be enough, and every search must agree with the
// standard library's binary searches.
TEST(CfnIdxGet, AllTypesAgreeWithStandardSearchesForEveryLength) {
    std::mt19937 rng(99);
    testing::internal::CaptureStdout();
    // The checks run in a lambda so that a failed ASSERT still ends the capture.
    [&] {
        for (int n = 1; n <= 70; ++n) {
            for (int round = 0; round < 4; ++round) {
                std::vector<int> li(static_cast<std::size_t>(n));
                int v = 0;
                for (auto& x : li) x = (v += static_cast<int>(rng() % 3)) * 2;  // even values, runs of equals
                std::vector<float> lr(li.begin(), li.end());
                std::vector<double> ld(li.begin(), li.end());
                std::vector<std::string> lc;
                // One letter per distinct number keeps the texts in the order of the numbers. In
                // long lists the codes can pass 127, so the order holds only if characters compare
                // as unsigned bytes.
                for (int x : li) lc.push_back(std::string(1, static_cast<char>('A' + x / 2)) + "  ");

                // Runs from below the smallest possible element to one above the largest; odd
                // values fall into the gaps and must be misses.
                for (int value = -1; value <= li.back() + 1; ++value) {
                    const auto lo = std::lower_bound(li.begin(), li.end(), value);
                    const auto hi = std::upper_bound(li.begin(), li.end(), value);
                    const int want_count = static_cast<int>(hi - lo);
                    // lower_bound gives the number of smaller elements, so adding 1 turns it into
                    // the 1-based position for hits and misses alike.
                    const int want_pos = static_cast<int>(lo - li.begin()) + 1;
                    int pos = 0;
                    ASSERT_EQ(CFN_IDX_GET_I(value, li, n, pos), want_count) << "n=" << n << " v=" << value;
                    ASSERT_EQ(pos, want_pos);
                    ASSERT_EQ(CFN_IDX_GET_R(static_cast<float>(value), lr, n, pos), want_count);
                    ASSERT_EQ(pos, want_pos);
                    ASSERT_EQ(CFN_IDX_GET_D(value, ld, n, pos), want_count);
                    ASSERT_EQ(pos, want_pos);
                    // Odd values have no letter of their own: 5 / 2 would give the letter of 4 and
                    // might hit where a miss is expected.
                    if (value >= 0 && value % 2 == 0) {
                        const std::string text(1, static_cast<char>('A' + value / 2));
                        ASSERT_EQ(CFN_IDX_GET_C(text, 1, lc, 3, n, pos), want_count) << "n=" << n << " " << text;
                        ASSERT_EQ(pos, want_pos);
                    }
                }
            }
        }
    }();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(CfnIdxGet, TextPrefixOrdersFirst) {
    const std::vector<std::string> list{"ab   ", "abc  ", "abd\0\0"s, "b    "};
    int pos = 0;
    // The search text is blank-padded to 6 and the element NUL-padded to 5, yet they match.
    EXPECT_EQ(CFN_IDX_GET_C("abd   ", 6, list, 5, 4, pos), 1);
    EXPECT_EQ(pos, 3);
    EXPECT_EQ(CFN_IDX_GET_C("abb", 3, list, 5, 4, pos), 0);
    EXPECT_EQ(pos, 2);
    EXPECT_EQ(CFN_IDX_GET_C("a", 1, list, 5, 4, pos), 0);
    EXPECT_EQ(pos, 1);
    EXPECT_EQ(CFN_IDX_GET_C("ba", 2, list, 5, 4, pos), 0);
    EXPECT_EQ(pos, 5);
}

// Expected positions for one value: fidx is the first equal element, low the first not below it,
// upp the last not above it, and inter the first equal element or else upp. Zero means there is
// none.
struct FidxCase {
    float value;
    int fidx, low, upp, inter;
};

TEST(CfnFidx, EndsAndBetweenValues) {
    const std::vector<float> list{1.0f, 2.0f, 2.0f, 3.0f};
    const FidxCase cases[] = {
        // value  FIDX LOW UPP INT
        {2.0f, 2, 2, 3, 2},
        {2.5f, 0, 4, 3, 3},
        {0.5f, 0, 1, 0, 0},
        {9.0f, 0, 0, 4, 4},
        {1.0f, 1, 1, 1, 1},
        {3.0f, 4, 4, 4, 4},
        {3.5f, 0, 0, 4, 4},
        {1.5f, 0, 2, 1, 1},
    };
    const std::vector<int> ilist{1, 2, 2, 3};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(CFN_FIDX_R(c.value, list, 4), c.fidx);
        EXPECT_EQ(CFN_FIDXLOW_R(c.value, list, 4), c.low);
        EXPECT_EQ(CFN_FIDXUPP_R(c.value, list, 4), c.upp);
        EXPECT_EQ(CFN_FIDXINT_R(c.value, list, 4), c.inter);
        // Only whole values go to the integer search; 2.5 would be cut to 2 and be found.
        if (c.value == std::floor(c.value)) {
            EXPECT_EQ(CFN_FIDX_I(static_cast<int>(c.value), ilist, 4), c.fidx);
        }
    }
}

TEST(CfnFidx, RandomListsAgreeWithStandardSearches) {
    std::mt19937 rng(5);
    for (int n = 1; n <= 40; ++n) {
        for (int round = 0; round < 5; ++round) {
            std::vector<float> list(static_cast<std::size_t>(n));
            float v = 0.0f;
            for (auto& x : list) x = (v += static_cast<float>(rng() % 3));
            // Steps of 0.5 are exact in float, so the probes hit elements, midpoints and places
            // beyond both ends.
            for (float value = -1.0f; value <= list.back() + 1.0f; value += 0.5f) {
                const int lo = static_cast<int>(std::lower_bound(list.begin(), list.end(), value) - list.begin());
                // hi counts the elements not above value, which is also the 1-based position of
                // the last of them. For 2.5 in 1, 2, 2, 3 both lo and hi are 3, so low is 4 and
                // upp is 3.
                const int hi = static_cast<int>(std::upper_bound(list.begin(), list.end(), value) - list.begin());
                const bool found = hi > lo;
                SCOPED_TRACE(testing::Message() << "n=" << n << " value=" << value);
                ASSERT_EQ(CFN_FIDX_R(value, list, n), found ? lo + 1 : 0);
                ASSERT_EQ(CFN_FIDXLOW_R(value, list, n), lo < n ? lo + 1 : 0);
                ASSERT_EQ(CFN_FIDXUPP_R(value, list, n), hi);
                ASSERT_EQ(CFN_FIDXINT_R(value, list, n), found ? lo + 1 : lo);

                // Nearest, lower position on ties, on the list and its reverse.
                int best = 1;
                for (int i = 2; i <= n; ++i) {
                    // The strict comparison keeps the earlier position on equal distances and in
                    // runs of equal values.
                    if (std::fabs(list[i - 1] - value) < std::fabs(list[best - 1] - value)) best = i;
                }
                ASSERT_EQ(CFN_FIDXNEAR_R(value, list, n), best);
                const std::vector<float> rev(list.rbegin(), list.rend());
                int rbest = 1;
                for (int i = 2; i <= n; ++i) {
                    if (std::fabs(rev[i - 1] - value) < std::fabs(rev[rbest - 1] - value)) rbest = i;
                }
                ASSERT_EQ(CFN_FIDXNEAR_R(value, rev, n), rbest);
                // First occurrence in the descending list.
                const auto at = std::find(rev.begin(), rev.end(), value);
                ASSERT_EQ(CFN_FIDXREV_R(value, rev, n), at == rev.end() ? 0 : static_cast<int>(at - rev.begin()) + 1);
            }
        }
    }
}

TEST(CfnFidx, NearestTiesGoToTheLowerPosition) {
    const std::vector<float> up{1.0f, 3.0f};
    const std::vector<float> down{3.0f, 1.0f};
    EXPECT_EQ(CFN_FIDXNEAR_R(2.0f, up, 2), 1);
    // A tie is settled by position, not by size: 2.0 lies midway, so the nearest is 1.0 in the
    // ascending list but 3.0 here.
    EXPECT_EQ(CFN_FIDXNEAR_R(2.0f, down, 2), 1);
    EXPECT_EQ(CFN_FIDXNEAR_R(2.9f, up, 2), 2);
    EXPECT_EQ(CFN_FIDXNEAR_R(2.9f, down, 2), 1);
    const std::vector<float> one{5.0f};
    EXPECT_EQ(CFN_FIDXNEAR_R(-100.0f, one, 1), 1);
}

TEST(CfnFidx, ReverseSearchOnDescendingList) {
    const std::vector<float> list{5.0f, 4.0f, 4.0f, 2.0f};
    // The run of 4.0 covers positions 2 and 3, and the first one is returned. Values in a gap,
    // above or below the list give 0.
    EXPECT_EQ(CFN_FIDXREV_R(4.0f, list, 4), 2);
    EXPECT_EQ(CFN_FIDXREV_R(5.0f, list, 4), 1);
    EXPECT_EQ(CFN_FIDXREV_R(2.0f, list, 4), 4);
    EXPECT_EQ(CFN_FIDXREV_R(3.0f, list, 4), 0);
    EXPECT_EQ(CFN_FIDXREV_R(6.0f, list, 4), 0);
    EXPECT_EQ(CFN_FIDXREV_R(1.0f, list, 4), 0);
}

TEST(CfnFidx, EmptyListFindsNothing) {
    const std::vector<float> none;
    EXPECT_EQ(CFN_FIDX_R(1.0f, none, 0), 0);
    EXPECT_EQ(CFN_FIDXNEAR_R(1.0f, none, 0), 0);
    int pos = 0;
    EXPECT_EQ(CFN_IDX_GET_R(1.0f, none, 0, pos), 0);
    // Even with no elements the insertion position is 1, unlike the 0 that the CFN_FIDX searches
    // return.
    EXPECT_EQ(pos, 1);
}

}  // namespace
