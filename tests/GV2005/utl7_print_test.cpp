// Listing layouts of the array printers, checked line by line and column by
// column against texts written out here by hand.
#include <string>
#include <vector>

#include "utl7.hpp"
#include "utl7_test_support.hpp"

namespace {

using utl7_test::padded;
using utl7_test::rjust;
using Lines = std::vector<std::string>;

// Adds nothing to its base: each test prints on kLst and compares the lines that listing() gives
// back. Most blanks in the expected texts are significant, since the comparison is by exact
// string.
class ArrayPrint : public utl7_test::ScratchFiles {};

// Column-number header of labels first..last, each right-aligned in a field
// of `width`, `per_line` to a line, after `lead` blanks; then the dots.
Lines header(int first, int last, int lead, int per_line, int width) {
    // The block opens with a line holding one blank, not an empty line.
    Lines out{" "};
    std::string line;
    int on_line = 0;
    for (int c = first; c <= last; ++c) {
        if (on_line == 0) line = " " + std::string(static_cast<std::size_t>(lead), ' ');
        line += rjust(std::to_string(c), static_cast<std::size_t>(width));
        // The second condition writes out a last line that is not full: labels 1 to 25 at 11 per
        // line give lines of 11, 11 and 3.
        if (++on_line == per_line || c == last) {
            out.push_back(line);
            on_line = 0;
        }
    }
    // The dots run as wide as the longest label line. Labels 1 to 25 with 11 per line and width 11
    // give 121 dots; a single label of width 13 after a lead of 3 gives 16.
    const int count = last - first + 1;
    out.push_back(" " + std::string(static_cast<std::size_t>(lead + width * std::min(per_line, count)), '.'));
    return out;
}

void append(Lines& a, const Lines& b) { a.insert(a.end(), b.begin(), b.end()); }

// 1P,G10.3 of the whole numbers 1 to 25 (three significant digits, fixed
// form in 6 columns and 4 blanks).
std::string g103_whole(int v) {
    // Both branches yield 10 characters; with the blank the callers put in front, a value fills
    // the 11 columns of its label.
    return v < 10 ? "  " + std::to_string(v) + ".00    " : "  " + std::to_string(v) + ".0    ";
}

TEST_F(ArrayPrint, RowFormWrapsLongRowsUnderTheFirstLine) {
    std::vector<double> buf(25 * 2);
    for (int j = 1; j <= 25; ++j) {
        buf[static_cast<std::size_t>(j - 1)] = j;
        // The values are stored row after row, so row 2 starts at index 25. It counts down from 25
        // to 1, which makes a mix-up of the two rows visible.
        buf[static_cast<std::size_t>(25 + j - 1)] = 26 - j;
    }
    ULAPRW(buf, "HEAD", 1, 1, 25, 2, 0, 1, kLst);

    Lines want = header(1, 25, 0, 11, 11);
    for (int i = 1; i <= 2; ++i) {
        auto value = [&](int j) { return " " + g103_whole(i == 1 ? j : 26 - j); };
        // The row number takes four columns and a blank; the continuation lines carry five blanks
        // instead, so that their values stay aligned with the first line.
        std::string l1 = "   " + std::to_string(i) + " ";
        for (int j = 1; j <= 11; ++j) l1 += value(j);
        std::string l2 = "     ";
        for (int j = 12; j <= 22; ++j) l2 += value(j);
        std::string l3 = "     ";
        for (int j = 23; j <= 25; ++j) l3 += value(j);
        append(want, {l1, l2, l3});
    }
    EXPECT_EQ(listing(), want) << "layer 0: no page mark and no title";
    ASSERT_GE(listing().size(), 3u);
    // Index 4 is the line of dots, after the blank line and the three label lines: the leading
    // blank plus 11 * 11 dots.
    EXPECT_EQ(listing()[4].size(), 1u + 121u) << "header of 11 labels of width 11";
}

TEST_F(ArrayPrint, TitleBlockOfALayerAndOfACrossSection) {
    const std::vector<double> buf{1.0};
    ULAPRW(buf, "HEAD", 2, 14, 1, 1, 3, 1, kLst);
    ULAPRW(buf, "HEAD", 2, 14, 1, 1, -1, 1, kLst);
    const Lines got = listing();
    ASSERT_GE(got.size(), 9u);
    EXPECT_EQ(got[0], "1");
    EXPECT_EQ(got[1], "  " + padded("HEAD", 16) + " IN LAYER   3 AT END OF TIME STEP   2 IN STRESS PERIOD   14");
    EXPECT_EQ(got[2], "  " + std::string(75, '-'));
    EXPECT_EQ(got[3], " ") << "the header follows at once";
    const std::size_t second = got.size() / 2;
    EXPECT_EQ(got[second], "1");
    EXPECT_EQ(got[second + 1], " " + padded("HEAD", 16) + " FOR CROSS SECTION AT END OF TIME STEP  2 IN STRESS PERIOD   14");
    EXPECT_EQ(got[second + 2], " " + std::string(79, '-'));
}

TEST_F(ArrayPrint, CodesOutsideTheTableUseCode12) {
    std::vector<double> buf(11);
    for (int j = 1; j <= 11; ++j) buf[static_cast<std::size_t>(j - 1)] = j;
    // 1P,G11.4: four significant digits in 7 columns and 4 blanks.
    auto g114 = [](int v) { return v < 10 ? "  " + std::to_string(v) + ".000    " : "  " + std::to_string(v) + ".00    "; };
    // Eleven values at ten per line are just enough to force one continuation line.
    Lines want = header(1, 11, 0, 10, 12);
    std::string l1 = "   1 ";
    for (int j = 1; j <= 10; ++j) l1 += " " + g114(j);
    append(want, {l1, "     " + std::string(" ") + g114(11)});
    for (int code : {0, 22, -5}) {
        SCOPED_TRACE(code);
        // The whole listing is compared, so each code needs one without the output of the code
        // before.
        restart_listing();
        ULAPRW(buf, "X", 1, 1, 11, 1, 0, code, kLst);
        EXPECT_EQ(listing(), want);
    }
}

TEST_F(ArrayPrint, GeneralAndFixedEditsOfAwkwardValues) {
    // One row with code 1 (1P,G10.3): exponent forms for large and small
    // magnitudes, negatives, zero; and code 7 (F5.0) where a value too wide
    // for the field prints as asterisks.
    const std::vector<double> g{12346.0, 0.01234, -0.5, 0.0};
    ULAPRW(g, "G", 1, 1, 4, 1, 0, 1, kLst);
    // F5.0 has room for 9999. but not for the six characters of 10000., while -12.4 and 0.6 round
    // to -12. and 1.
    const std::vector<double> f{9999.0, 10000.0, -12.4, 0.6};
    ULAPRW(f, "F", 1, 1, 4, 1, 0, 7, kLst);
    const Lines got = listing();
    // Each call gives four lines: blank, labels, dots and the row. The rows are therefore at 3 and
    // 7.
    ASSERT_EQ(got.size(), 8u);
    EXPECT_EQ(got[3], "   1   1.235E+04  1.234E-02 -0.500       0.00    ");
    EXPECT_EQ(got[4], " ");
    EXPECT_EQ(got[5], "    " + rjust("1", 6) + rjust("2", 6) + rjust("3", 6) + rjust("4", 6));
    EXPECT_EQ(got[7], "   1  9999. *****  -12.    1.");
}

TEST_F(ArrayPrint, StripFormPrintsEachStripWithItsOwnTitleAndHeader) {
    std::vector<double> buf(25 * 2);
    for (int j = 1; j <= 25; ++j) {
        // Both rows hold their column numbers, so an expected value equals the label above it in
        // whichever strip it falls.
        buf[static_cast<std::size_t>(j - 1)] = j;
        buf[static_cast<std::size_t>(25 + j - 1)] = j;
    }
    ULAPRS(buf, "DRAWDOWN", 3, 2, 25, 2, 1, 1, kLst);
    Lines want;
    // Unlike the wrapped form, all rows of columns 1 to 11 come before any value of column 12, and
    // the row number is repeated in each strip.
    for (auto [a, b] : {std::pair{1, 11}, std::pair{12, 22}, std::pair{23, 25}}) {
        append(want, {"1", "  " + padded("DRAWDOWN", 16) + " IN LAYER   1 AT END OF TIME STEP   3 IN STRESS PERIOD    2",
                      "  " + std::string(75, '-')});
        append(want, header(a, b, 0, 11, 11));
        for (int i = 1; i <= 2; ++i) {
            std::string row = "   " + std::to_string(i) + " ";
            for (int j = a; j <= b; ++j) row += " " + g103_whole(j);
            want.push_back(row);
        }
    }
    EXPECT_EQ(listing(), want);
}

TEST_F(ArrayPrint, StripFormOfTheWideCodesHasOneBlankBeforeTheFirstValue) {
    const std::vector<double> buf{1.0, 2.0, 3.0, 4.0, 5.0, 6.0};
    ULAPRS(buf, "H", 1, 1, 6, 1, 0, 19, kLst);
    // 1P,G12.5: five significant digits in 8 columns and 4 blanks.
    auto g125 = [](int v) { return "  " + std::to_string(v) + ".0000    "; };
    // The lead of 3 lines the labels up with the values: label 1 ends at column 1 + 3 + 13 = 17,
    // as does the first value, 5 columns of row number plus 12.
    Lines want = header(1, 5, 3, 5, 13);
    want.push_back("   1 " + g125(1) + " " + g125(2) + " " + g125(3) + " " + g125(4) + " " + g125(5));
    append(want, header(6, 6, 3, 5, 13));
    want.push_back("   1 " + g125(6));
    EXPECT_EQ(listing(), want);
}

TEST_F(ArrayPrint, ColumnHeaderWidthsAndLargeColumnNumbers) {
    UCOLNO(1, 60, 3, 15, 8, kLst);        // W = 3 + 15 * 8 = 123: written
    UCOLNO(1, 30, 3, 20, 7, kLst);        // W = 143: only the dots
    UCOLNO(12345, 12346, 0, 2, 6, kLst);  // five digits show as X and four
    Lines want = header(1, 60, 3, 15, 8);
    ASSERT_EQ(want.back().size(), 124u);
    // Past the width limit the labels are dropped, but the blank line remains and the dots stop at
    // 130.
    append(want, {" ", " " + std::string(130, '.')});
    // In a field of six, 12345 appears as X345, keeping its last three digits; two labels give 12
    // dots.
    append(want, {" ", "   X345  X346", " " + std::string(12, '.')});
    EXPECT_EQ(listing(), want);
}

TEST_F(ArrayPrint, CompactEchoOfAUniformArrayIsOneLine) {
    const std::vector<float> a(6, 2.5f);
    // The three calls vary the layer and the print code together: only the layer changes the text,
    // with no suffix for 0 and the cross-section wording for -1.
    ULAPRWC(a, 3, 2, 0, kLst, 1, "RECHARGE");
    ULAPRWC(a, 3, 2, 4, kLst, -1, "RECHARGE");
    ULAPRWC(a, 3, 2, -1, kLst, 5, "RECHARGE");
    EXPECT_EQ(listing(), (Lines{"", " RECHARGE =   2.50000    ", "", " RECHARGE =   2.50000     FOR LAYER   4", "",
                                " RECHARGE =   2.50000     FOR CROSS SECTION"}));
}

TEST_F(ArrayPrint, CompactEchoOfAVaryingArray) {
    const std::vector<float> a{1.25f, 2.5f, -3.0f, 4.0f};
    // A negative code prints the title alone, without header or values.
    ULAPRWC(a, 2, 2, 2, kLst, -1, "K");
    ULAPRWC(a, 2, 2, 2, kLst, 15, "K");  // F6.2
    Lines want{"", "", "           K FOR LAYER   2", "", "", "           K FOR LAYER   2"};
    // F6.2 and its separating blank make the label width of 7.
    append(want, header(1, 2, 3, 10, 7));
    append(want, {"   1    1.25   2.50", "   2   -3.00   4.00"});
    EXPECT_EQ(listing(), want);
}

}  // namespace
