/*
 * Checks length-bounded text comparison, wildcard matching, and copying and appending in
 * fixed-width buffers. One table gives the expected order of two texts, and the relations are all
 * derived from that sign. A second table and a large random run put the same pattern through both
 * whole-text matchers, the random cases being judged by a simple reference matcher. The two
 * matchers differ for an empty pattern against an empty text, so that case is tested apart.
 * Lengths are passed beside the texts throughout, and may be shorter than the data.
 */
#include "chf_compare.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// The lengths are kept apart from the texts so that a case can state one shorter or longer than
// its data.
struct CmpCase {
    std::string s1;
    int n1;
    std::string s2;
    int n2;
    int sign;  // -1: s1 before s2, 0 equal, +1 after
};

// The s suffix keeps NULs inside a literal. The shorter text compares as if filled up with NULs:
// "ab" against "ab " sets a NUL against a blank and comes first, while "ab" against "ab" with two
// NULs is equal.
const CmpCase kCmp[] = {
    {"ab", 2, "ab\0\0"s, 4, 0},   // trailing NULs are padding
    {"ab", 2, "ab ", 3, -1},      // a trailing blank is not
    {"", 0, "", 0, 0},
    {"", 0, "\0\0"s, 2, 0},
    {"", 0, "a", 1, -1},
    {"B", 1, "a", 1, -1},         // case matters, by byte value
    {"\x80", 1, "z", 1, 1},       // bytes above 127 order after ASCII
    {"abc", 2, "abd", 2, 0},      // only the given lengths count
    {"abc", 3, "abd", 3, -1},
    {"a\0b"s, 3, "a", 1, 1},      // a non-NUL after NULs still counts
    {"abc", 3, "ab", 2, 1},
    {"b", 1, "abc", 3, 1},
    {"ab", 9, "ab", 9, 0},        // lengths beyond the data are clamped
};

TEST(ChfCompare, AllRelationsAgree) {
    for (const auto& c : kCmp) {
        // Swapping the texts must turn the sign round: "ab" before "ab " becomes "ab " after "ab".
        // Equal cases keep 0.
        for (int dir : {1, -1}) {  // each case also with the texts swapped
            const std::string& a = dir == 1 ? c.s1 : c.s2;
            const std::string& b = dir == 1 ? c.s2 : c.s1;
            const int na = dir == 1 ? c.n1 : c.n2;
            const int nb = dir == 1 ? c.n2 : c.n1;
            const int sign = dir * c.sign;
            SCOPED_TRACE(testing::Message() << "[" << a << "]/" << na << " vs [" << b << "]/" << nb);
            EXPECT_EQ(CHF_EQ(a, na, b, nb), sign == 0);
            EXPECT_EQ(CHF_NE(a, na, b, nb), sign != 0);
            EXPECT_EQ(CHF_LT(a, na, b, nb), sign < 0);
            EXPECT_EQ(CHF_LE(a, na, b, nb), sign <= 0);
            EXPECT_EQ(CHF_GT(a, na, b, nb), sign > 0);
            EXPECT_EQ(CHF_GE(a, na, b, nb), sign >= 0);
            bool lt = false, eq = false, gt = false;
            CHF_BOOL(a, na, b, nb, lt, eq, gt);
            // Each bool adds 0 or 1, so the sum is 1 just when exactly one of the three is set.
            EXPECT_EQ(lt + eq + gt, 1);
            EXPECT_EQ(lt, sign < 0);
            EXPECT_EQ(eq, sign == 0);
            EXPECT_EQ(gt, sign > 0);
        }
    }
}

// A star stands for any run of characters, also an empty one, and a question mark for exactly one.
// The pattern must cover the whole text: "a*b" takes "axbb" but not "axbc".
struct LikeCase {
    const char* pattern;
    const char* text;
    bool match;
};

// Cases where both matchers agree (every non-empty pattern).
const LikeCase kLike[] = {
    {"a*b", "ab", true},        {"a*b", "axb", true},      {"a*b", "axbb", true},
    {"a*b", "axbc", false},     {"*a", "ba", true},        {"*a", "", false},
    {"*ab*cd", "xxabyycd", true}, {"*ab*cd", "xxcdab", false},
    {"a?c", "abc", true},       {"a?c", "ac", false},      {"a?c", "abbc", false},
    {"?*", "", false},          {"?*", "x", true},         {"?*", "xyz", true},
    {"ab*ab", "ab", false},     {"ab*ab", "aba", false},   {"ab*ab", "abab", true},
    {"ab*ab", "abxab", true},   {"*", "", true},           {"*", "anything", true},
    {"**", "abc", true},        {"a*", "a", true},         {"a*", "ba", false},
    {"*?", "", false},          {"a*?c", "abc", true},     {"a*?c", "ac", false},
    {"*a*b*", "xaybz", true},   {"*a*b*", "xbya", false},  {"a*b*c", "abcbc", true},
    {"a*bc", "abcbc", true},    {"a*a*a", "aa", false},    {"a*a*a", "aaa", true},
    {"?", "", false},           {"?", "a", true},          {"???", "ab", false},
    {"abc", "abc", true},       {"abc", "abcd", false},    {"abc", "ab", false},
    {"*b?", "abc", true},       {"*b?", "ab", false},      {"*x*", "", false},
    {"*x*", "abxcd", true},     {"a**b", "ab", true},      {"*?*?*", "a", false},
    {"*?*?*", "ab", true},      {"A*", "a", false},        {"*.vgf", "head_l1.vgf", true},
    {"*.vgf", "head_l1.vgfx", false},
};

TEST(ChfLike, WildcardTableBothMatchers) {
    for (const auto& c : kLike) {
        const std::string p = c.pattern;
        const std::string s = c.text;
        const int np = static_cast<int>(p.size());
        const int ns = static_cast<int>(s.size());
        EXPECT_EQ(CHF_LK(p, np, s, ns), c.match) << "CHF_LK [" << p << "] [" << s << "]";
        EXPECT_EQ(CHF_LK0(p, np, s, ns), c.match) << "CHF_LK0 [" << p << "] [" << s << "]";
    }
}

TEST(ChfLike, EmptyPatternDiffersBetweenMatchers) {
    // CHF_LK refuses an empty pattern even for an empty text, where CHF_LK0 accepts it. The random
    // test below therefore draws patterns of at least one character.
    EXPECT_FALSE(CHF_LK("", 0, "", 0));
    EXPECT_FALSE(CHF_LK("", 0, "a", 1));
    EXPECT_TRUE(CHF_LK0("", 0, "", 0));
    EXPECT_FALSE(CHF_LK0("", 0, "a", 1));
    // Only the first NP and NS characters take part.
    EXPECT_TRUE(CHF_LK("a*cxyz", 3, "abcdef", 3));
    // With both lengths 3 the match is "a*c" against "abc"; the full texts would not match.
    EXPECT_TRUE(CHF_LK0("a*cxyz", 3, "abcdef", 3));
}

// Plain dynamic-programming matcher as the reference for random cases.
bool reference_like(const std::string& p, const std::string& s) {
    // m[i][j] tells whether the first i pattern characters match the first j text characters. Rows
    // are filled in order of i, as each needs the row before it.
    std::vector<std::vector<bool>> m(p.size() + 1, std::vector<bool>(s.size() + 1, false));
    m[0][0] = true;
    for (std::size_t i = 1; i <= p.size(); ++i) {
        for (std::size_t j = 0; j <= s.size(); ++j) {
            if (p[i - 1] == '*') {
                // The star either stands for nothing, m[i-1][j], or takes one more character,
                // m[i][j-1]. For "a*" and "ab", m[1][1] makes m[2][1] true, and that makes m[2][2]
                // true.
                m[i][j] = m[i - 1][j] || (j > 0 && m[i][j - 1]);
            } else if (j > 0) {
                // Any other pattern character uses up one text character, so in column 0 the entry
                // stays false.
                m[i][j] = m[i - 1][j - 1] && (p[i - 1] == '?' || p[i - 1] == s[j - 1]);
            }
        }
    }
    return m[p.size()][s.size()];
}

TEST(ChfLike, RandomPatternsAgreeWithReference) {
    // The fixed seed gives the same cases on each run, so a failure can be repeated.
    std::mt19937 rng(12345);
    // Few distinct characters make matches, near misses and neighbouring wildcards frequent.
    const char pat_chars[] = {'a', 'b', '*', '?'};
    const char txt_chars[] = {'a', 'b'};
    for (int n = 0; n < 20000; ++n) {
        std::string p, s;
        // Patterns have 1 to 7 characters and texts 0 to 7, so empty texts are covered too.
        const int np = 1 + static_cast<int>(rng() % 7);
        const int ns = static_cast<int>(rng() % 8);
        for (int k = 0; k < np; ++k) p += pat_chars[rng() % 4];
        for (int k = 0; k < ns; ++k) s += txt_chars[rng() % 2];
        const bool want = reference_like(p, s);
        ASSERT_EQ(CHF_LK(p, np, s, ns), want) << "CHF_LK [" << p << "] [" << s << "]";
        ASSERT_EQ(CHF_LK0(p, np, s, ns), want) << "CHF_LK0 [" << p << "] [" << s << "]";
    }
}

TEST(ChfLike, BlockMatchesAPrefix) {
    // The numbers are the first and last position of each block, counted from 1. The text goes on
    // after "abc" and still matches, since the pattern block need only fit at the start of the
    // text block.
    EXPECT_TRUE(CHF_LK_BLK("a?c", 1, 3, "abcdef", 1, 6, '?'));
    EXPECT_FALSE(CHF_LK_BLK("a?c", 1, 3, "ab", 1, 2, '?'));     // string block too short
    // An end before the start makes a block empty; an empty pattern block matches even an empty
    // text.
    EXPECT_TRUE(CHF_LK_BLK("a?c", 2, 1, "", 1, 0, '?'));        // empty pattern block
    EXPECT_TRUE(CHF_LK_BLK("xxabc", 3, 5, "zzabcq", 3, 6, '?')); // blocks inside their texts
    // Starting one place earlier, the text block is "zabcq", and its z does not match a.
    EXPECT_FALSE(CHF_LK_BLK("xxabc", 3, 5, "zzabcq", 2, 6, '?'));
    EXPECT_TRUE(CHF_LK_BLK("a#c", 1, 3, "abc", 1, 3, '#'));     // the wildcard is the caller's
    EXPECT_FALSE(CHF_LK_BLK("a?c", 1, 3, "abc", 1, 3, '#'));    // then "?" is a plain character
}

TEST(ChfBuffer, CopyCutsOrPads) {
    std::string dst = "xxx";
    // A cut is not reported: the result is false here just as when the text fits.
    EXPECT_FALSE(CHF_COPY("abcde", 5, dst, 3));
    EXPECT_EQ(dst, "abc");

    dst = "xxxxxZ";
    EXPECT_FALSE(CHF_COPY("ab", 2, dst, 5));
    EXPECT_EQ(dst, "ab   Z");  // beyond NDST untouched

    dst.clear();
    CHF_COPY("abcdef", 2, dst, 4);  // a short buffer is padded out to NDST
    EXPECT_EQ(dst, "ab  ");
}

TEST(ChfBuffer, AppendFillsTheFreeRoom) {
    std::string dst = "ab??????";
    // The buffer holds 2 characters in use out of 8. The new text goes in after them, and the rest
    // of the room is filled with blanks over the old content.
    EXPECT_FALSE(CHF_APPEND(dst, 2, 8, "cd", 2));
    EXPECT_EQ(dst, "abcd    ");

    dst = "abcdefgh";
    // True means that nothing was appended, here because the buffer has no room left.
    EXPECT_TRUE(CHF_APPEND(dst, 8, 8, "xy", 2));  // full: unchanged
    EXPECT_EQ(dst, "abcdefgh");

    dst = "abcdef??Z";
    // Two places are free, so wx goes in and yz is lost, still with false as the result. The Z
    // beyond the stated size stays.
    EXPECT_FALSE(CHF_APPEND(dst, 6, 8, "wxyz", 4));  // cut to the free room
    EXPECT_EQ(dst, "abcdefwxZ");

    dst = "ab??";
    // An empty source also gives true, and then the free room is not even blanked.
    EXPECT_TRUE(CHF_APPEND(dst, 2, 4, "xy", 0));  // nothing to append
    EXPECT_EQ(dst, "ab??");
}

}  // namespace
