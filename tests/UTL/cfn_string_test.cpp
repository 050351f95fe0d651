// Element splitting and the text-field helpers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cfn_string.hpp"

namespace {

using namespace std::string_literals;

const std::string kBlank = " ";
const std::string kBlankComma = " ,";
const std::string kCommaBlank = ", ";

// Elements of s as texts, walked with CFN_ELEM_BE up to CFN_N_ELEM2.
std::vector<std::string> elements_be(const std::string& seps, const std::string& s) {
    const int L = static_cast<int>(s.size());
    const int n = CFN_N_ELEM2(seps, static_cast<int>(seps.size()), s, L);
    std::vector<std::string> out;
    for (int k = 1; k <= n; ++k) {
        int ib = -7, ie = -7;
        CFN_ELEM_BE(k, seps, static_cast<int>(seps.size()), s, L, ib, ie);
        EXPECT_GE(ib, 1) << "element " << k << " of [" << s << "]";
        out.push_back(ie >= ib ? s.substr(ib - 1, ie - ib + 1) : "");
    }
    return out;
}

std::vector<std::string> elements_pos(const std::string& seps, const std::string& s) {
    const int L = static_cast<int>(s.size());
    std::vector<int> ib(20, -7), ie(20, -7);
    const int n = CFN_ELEM_POS(20, seps, static_cast<int>(seps.size()), s, L, ib, ie);
    std::vector<std::string> out;
    for (int k = 0; k < n; ++k) {
        if (ie[k] >= ib[k])
            out.push_back(s.substr(ib[k] - 1, ie[k] - ib[k] + 1));
        else
            out.push_back("");
    }
    return out;
}

struct SplitCase {
    std::string seps;
    std::string text;
    std::vector<std::string> be;   // CFN_ELEM_BE / CFN_N_ELEM2
    std::vector<std::string> pos;  // CFN_ELEM_POS
};

TEST(CfnElem, SplittingRuleTable) {
    const std::vector<SplitCase> cases = {
        {kBlank, "a b", {"a", "b"}, {"a", "b"}},
        {kBlank, "  a   b  ", {"a", "b"}, {"a", "b", ""}},
        {kBlankComma, "a , b", {"a", "b"}, {"a", "b"}},
        {kBlankComma, "a,,b", {"a", "", "b"}, {"a", "", "b"}},
        {kBlankComma, "a, ,b", {"a", "", "b"}, {"a", "", "b"}},
        {kBlankComma, " ,a", {"", "a"}, {"", "a"}},
        {kCommaBlank, "a  b", {"a", "", "b"}, {"a", "", "b"}},
        {",", ",a", {"", "a"}, {"", "a"}},
        {",", "a,", {"a"}, {"a", ""}},
        {",", "a,,", {"a", ""}, {"a", "", ""}},
        {kBlank, "'a b' c", {"'a b'", "c"}, {"'a b'", "c"}},
        {kBlank, "'a''b' c", {"'a''b'", "c"}, {"'a''b'", "c"}},
        {kBlank, "'' x", {"''", "x"}, {"''", "x"}},
        {kBlank, "'abc", {"'abc"}, {"'abc"}},
        {kBlank, "'a b", {"'a b"}, {"'a b"}},
        {kBlank, "ab'", {"ab'"}, {"ab'"}},
        {kBlank, "x='a b'y z", {"x='a b'y", "z"}, {"x='a b'y", "z"}},
        {kBlank, "a \"b c\"", {"a", "\"b", "c\""}, {"a", "\"b", "c\""}},
        {"=", "a=b=c", {"a", "b", "c"}, {"a", "b", "c"}},
        {"=", "=b", {"", "b"}, {"", "b"}},
        {"=", "a=", {"a"}, {"a", ""}},
        {",", "'a,b',c", {"'a,b'", "c"}, {"'a,b'", "c"}},
        // Blank in second place is an ordinary separator.
        {",  ", "a  b", {"a", "", "b"}, {"a", "", "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("seps [" + c.seps + "] text [" + c.text + "]");
        EXPECT_EQ(elements_be(c.seps, c.text), c.be);
        EXPECT_EQ(elements_pos(c.seps, c.text), c.pos);
    }
}

TEST(CfnElem, PositionsOfElements) {
    int ib = 0, ie = 0;
    CFN_ELEM_BE(2, " ", 1, "  a   b  ", 9, ib, ie);
    EXPECT_EQ(ib, 7);
    EXPECT_EQ(ie, 7);
    // IELEM below 1 is element 1.
    CFN_ELEM_BE(-3, " ", 1, "  a   b  ", 9, ib, ie);
    EXPECT_EQ(ib, 3);
    EXPECT_EQ(ie, 3);
    // An all-blank field in blank mode is one empty element at its end.
    CFN_ELEM_BE(1, " ", 1, "    ", 4, ib, ie);
    EXPECT_EQ(ib, 4);
    EXPECT_EQ(ie, 3);
    // The element at the very start that is empty.
    CFN_ELEM_BE(1, ",", 1, ",a", 2, ib, ie);
    EXPECT_EQ(ib, 1);
    EXPECT_EQ(ie, 0);
    // Beyond the last element, beyond LSTR, and LSTR 0.
    for (auto [k, lstr] : std::vector<std::pair<int, int>>{{3, 3}, {4, 3}, {1, 0}}) {
        ib = ie = -7;
        CFN_ELEM_BE(k, " ", 1, "a b", lstr, ib, ie);
        EXPECT_EQ(ib, 0) << k << "," << lstr;
        EXPECT_EQ(ie, 0) << k << "," << lstr;
    }
    // LSTR limits the scan: the separator after it is not seen.
    EXPECT_EQ(CFN_N_ELEM2(",", 1, "a,b", 2), 1);
}

TEST(CfnElem, TrailingEmptyElementOfElemPos) {
    // The empty element after a trailing separator starts beyond LSTR.
    std::vector<int> ib(3, -7), ie(3, -7);
    ASSERT_EQ(CFN_ELEM_POS(3, "=", 1, "a=", 2, ib, ie), 2);
    EXPECT_EQ(ib[1], 3);
    EXPECT_EQ(ie[1], 2);
    EXPECT_EQ(ib[2], -7);  // beyond the count: untouched

    // NMAX limits what is recorded, the trailing empty one included.
    std::vector<int> jb(5, -7), je(5, -7);
    EXPECT_EQ(CFN_ELEM_POS(1, " ", 1, "a b c", 5, jb, je), 1);
    EXPECT_EQ(jb[0], 1);
    EXPECT_EQ(jb[1], -7);
    EXPECT_EQ(CFN_ELEM_POS(1, "=", 1, "a=", 2, jb, je), 1);
    EXPECT_EQ(CFN_ELEM_POS(3, " ", 1, "", 0, jb, je), 0);
}

TEST(CfnElem, CountsOverTextLength) {
    EXPECT_EQ(CFN_N_ELEM(" ", 1, "        "), 0);
    EXPECT_EQ(CFN_N_ELEM(" ", 1, "\0\0\0"s), 0);
    EXPECT_EQ(CFN_N_ELEM2(" ", 1, "        ", 8), 1);
    EXPECT_EQ(CFN_N_ELEM2(" ", 1, "\0\0\0"s, 3), 1);
    EXPECT_EQ(CFN_N_ELEM(" ", 1, " one  two three   "), 3);
    // Trailing NULs are padding for CFN_N_ELEM.
    EXPECT_EQ(CFN_N_ELEM(",", 1, "a,b\0\0"s), 2);
}

TEST(CfnElem, TextFormsAndNulMarker) {
    const std::string s = "alpha, beta,,gamma";
    EXPECT_EQ(CFN_ELEM(2, " ,", 2, s, 8), "beta    ");
    // Field shorter than the element: its first characters.
    EXPECT_EQ(CFN_ELEM(1, " ,", 2, s, 3), "alp");
    // Empty and missing elements: NUL followed by blanks.
    EXPECT_EQ(CFN_ELEM(3, " ,", 2, s, 4), "\0   "s);
    EXPECT_EQ(CFN_ELEM(9, " ,", 2, s, 4), "\0   "s);
    // Working length cuts the string.
    EXPECT_EQ(CFN_ELEM2(4, " ,", 2, s, 15, 5), "ga   ");

    std::string elem(6, 'x');
    CFN_S_ELEM(4, " ,", 2, s, elem);
    EXPECT_EQ(elem, "gamma ");
    CFN_S_ELEM2(4, " ,", 2, s, 12, elem);
    EXPECT_EQ(elem, "\0     "s);
    // A field without a declared length takes the element as it is.
    std::string bare;
    CFN_S_ELEM(2, " ,", 2, s, bare);
    EXPECT_EQ(bare, "beta");
    bare.clear();
    CFN_S_ELEM(3, " ,", 2, s, bare);
    EXPECT_EQ(bare, "\0"s);
}

// ---- lengths ----------------------------------------------------------------

TEST(CfnLength, TextLengths) {
    EXPECT_EQ(CFN_LENGTH("ab\0  "s), 2);
    EXPECT_EQ(CFN_LENGTH("     "), 0);
    EXPECT_EQ(CFN_LENGTH("\0\0"s), 0);
    EXPECT_EQ(CFN_LENGTH(""), 0);
    EXPECT_EQ(CFN_LENGTH("a b  "), 3);
    EXPECT_EQ(CFN_LENGTH("a\tb\t "), 4);  // a tab is text
    EXPECT_EQ(CFN_LENGTH2("abc  def", 5), 3);
    EXPECT_EQ(CFN_LENGTH2("abc", 0), 0);
    EXPECT_EQ(CFN_LENGTH2("abc", -2), 0);

    EXPECT_EQ(CFN_LENGTH0("ab \0\0"s, 5), 3);
    EXPECT_EQ(CFN_LENGTH0("ab  ", 4), 4);
    EXPECT_EQ(CFN_LENGTH0("ab", -3), -3);
    EXPECT_EQ(CFN_LENGTH10("ab\0cd"s, 5), 2);
    EXPECT_EQ(CFN_LENGTH10("\0b"s, 2), 0);
    EXPECT_EQ(CFN_LENGTH10("abcdef", 4), 4);
}

TEST(CfnLength, LastIndexCountsOverlaps) {
    EXPECT_EQ(CFN_LINDEX("aaa", "aa"), 2);
    EXPECT_EQ(CFN_LINDEX("a.b.c", "."), 4);
    EXPECT_EQ(CFN_LINDEX("abc", "x"), 0);
    EXPECT_EQ(CFN_LINDEX("ab", "abc"), 0);
    // The whole substring counts, trailing blanks included.
    EXPECT_EQ(CFN_LINDEX("a b ab", "a "), 1);
    EXPECT_EQ(CFN_LINDEX("abc", ""), 0);
}

// ---- field operations -------------------------------------------------------

TEST(CfnField, LeftAdjust) {
    EXPECT_EQ(CFN_TRIM("  ab  "), "ab    ");
    EXPECT_EQ(CFN_TRIM("     "), "     ");
    EXPECT_EQ(CFN_TRIM("    x"), "x    ");
    EXPECT_EQ(CFN_TRIM(" \0ab"s), "\0ab "s);  // only blanks are skipped
    EXPECT_EQ(CFN_TRIM(" \tab"), "\tab ");
    EXPECT_EQ(CFN_TRIM(" "), " ");
    EXPECT_EQ(CFN_TRIM(""), "");

    // "2" function: a field of N characters from STRING(1..N).
    EXPECT_EQ(CFN_TRIM2("  abcd", 4), "ab  ");
    // "2" in place: only the first N characters take part.
    std::string s = "  ab  cd";
    CFN_S_TRIM2(s, 4);
    EXPECT_EQ(s, "ab    cd");
    s = "  ab  cd";
    CFN_TRIM2S(s, 4);
    EXPECT_EQ(s, "ab    cd");
    s = "   z";
    CFN_S_TRIM(s);
    EXPECT_EQ(s, "z   ");
}

TEST(CfnField, CaseConversion) {
    const std::string mixed = "aZ09_-{}`@[\x80\xe9\xc9 mQ";
    EXPECT_EQ(CFN_UPCASE(mixed), "AZ09_-{}`@[\x80\xe9\xc9 MQ");
    EXPECT_EQ(CFN_LOWCASE(mixed), "az09_-{}`@[\x80\xe9\xc9 mq");
    EXPECT_EQ(CFN_UPCASE2("abcdef", 3), "ABC");
    EXPECT_EQ(CFN_LOWCASE2("ABC", 5), "abc  ");
    std::string s = "abcdef";
    CFN_S_UPCASE2(s, 2);
    EXPECT_EQ(s, "ABcdef");
    CFN_S_UPCASE(s);
    EXPECT_EQ(s, "ABCDEF");
    CFN_S_LOWCASE2(s, 3);
    EXPECT_EQ(s, "abcDEF");
    CFN_S_LOWCASE(s);
    EXPECT_EQ(s, "abcdef");
    // A long argument is converted whole.
    const std::string longer(300, 'Q');
    EXPECT_EQ(CFN_LOWCASE(longer), std::string(300, 'q'));
}

TEST(CfnField, CompressAndCollapse) {
    EXPECT_EQ(CFN_COMPRESS("  a   b  "), "a b      ");
    EXPECT_EQ(CFN_COMPRESS("a\0 \0b"s), "a\0b  "s);  // a run keeps its first character
    EXPECT_EQ(CFN_COMPRESS("\0 ab"s), "ab  ");
    EXPECT_EQ(CFN_COMPRESS2("a  b  c", 4), "a b ");
    std::string s = "a   b   c";
    CFN_S_COMPRESS(s, 5);
    EXPECT_EQ(s, "a b     c");

    EXPECT_EQ(CFN_COLLAPSE(" a b c "), "abc    ");
    EXPECT_EQ(CFN_COLLAPSE("a\0b\0"s), "ab  ");
    EXPECT_EQ(CFN_COLLAPSE2(" a b c ", 4), "ab  ");
    s = " a b c ";
    CFN_S_COLLAPSE2(s, 4);
    EXPECT_EQ(s, "ab   c ");
}

TEST(CfnField, Unquote) {
    struct Case {
        std::string in, out;
        int len;
    };
    const std::vector<Case> cases = {
        {"  'a''b'  ", "a'b       ", 3},
        {" 'it''s' ", "it's     ", 4},
        {"'abc", "'abc", 4},
        {"abc'", "abc'", 4},
        {"''", "  ", 0},
        {"'", " ", 0},
        {"  ", "  ", 0},
        {"'a b'", "a b  ", 3},
        {"'''x'", "'x   ", 2},
        {"'a'b'", "a'b  ", 3},  // a single inner quote is copied
    };
    for (const auto& c : cases) {
        std::string s = c.in;
        EXPECT_EQ(CFN_UNQUOTE(s), c.len) << "[" << c.in << "]";
        EXPECT_EQ(s, c.out) << "[" << c.in << "]";
    }
    // The "2" form leaves characters after N alone.
    std::string s = "'ab'cd";
    EXPECT_EQ(CFN_UNQUOTE2(s, 4), 2);
    EXPECT_EQ(s, "ab  cd");
}

TEST(CfnField, LetterCodes) {
    struct Case {
        std::string in, codes, out;
    };
    const std::vector<Case> cases = {
        {"  abc", "tu", "ABC  "},
        {"  abc", "TU", "ABC  "},
        {"     ", "tu", "     "},
        {"  Abc", "   ", "  Abc"},
        {"'x y'   ", "qu", "X Y     "},
        {" A b  C ", "tcu", "ABC     "},
        {" a   b ", "p", "a b    "},
        {"MiXeD", "l", "mixed"},
        {"'' zz", "qu", "'' ZZ"},  // unquote only with quotes at both ends
        {"  ab", "x?t", "ab  "},   // unknown codes do nothing
        // After Q shortens the text, later codes see only the new text.
        {"'ab'", "qt", "ab  "},
        // Q empties the text: nothing further happens.
        {"''  ", "qu", "    "},
    };
    for (const auto& c : cases) {
        std::string s = c.in;
        CFN_TOKEN(s, c.codes);
        EXPECT_EQ(s, c.out) << "[" << c.in << "] codes [" << c.codes << "]";
    }
    // Operations stop at the text length: padding after it stays.
    std::string s = "ab\0\0"s;
    CFN_TOKEN(s, "u");
    EXPECT_EQ(s, "AB\0\0"s);
}

TEST(CfnParExt, TakesWordsOffALine) {
    std::string line = cfn::field("a b,c", 16);
    std::string word(8, ' ');
    char sep = 'x';

    CFN_PAR_EXT(word, line, " ,", 2, sep);
    EXPECT_EQ(word, "a\0      "s);
    EXPECT_EQ(sep, ' ');
    CFN_PAR_EXT(word, line, " ,", 2, sep);
    EXPECT_EQ(cfn::text(word), "b");
    EXPECT_EQ(sep, ',');
    CFN_PAR_EXT(word, line, " ,", 2, sep);
    EXPECT_EQ(cfn::text(word), "c");
    EXPECT_EQ(sep, ' ');
    EXPECT_EQ(CFN_LENGTH(line), 0);
    EXPECT_EQ(line.size(), 16u);
}

TEST(CfnParExt, OptionWordsOfAnOpenRequest) {
    std::string line = cfn::field("OLD, FORMATTED", 256);
    std::string word(32, ' ');
    char sep = 'x';
    CFN_PAR_EXT(word, line, " ,", 2, sep);
    EXPECT_EQ(cfn::text(word), "OLD");
    EXPECT_EQ(sep, ',');
    CFN_PAR_EXT(word, line, " ,", 2, sep);
    EXPECT_EQ(cfn::text(word), "FORMATTED");
    EXPECT_EQ(sep, ' ');
    EXPECT_EQ(CFN_LENGTH(line), 0);
}

TEST(CfnParExt, WordFillingTheLineAndShortWordField) {
    std::string line = "abc";
    std::string word(5, ' ');
    char sep = 'x';
    CFN_PAR_EXT(word, line, " ,", 2, sep);
    EXPECT_EQ(word, "abc\0 "s);
    EXPECT_EQ(sep, '\0');
    EXPECT_EQ(line, "\0  "s);

    // A word longer than WORD is cut, without NUL.
    line = cfn::field("abcdefgh ij", 12);
    std::string small(4, ' ');
    CFN_PAR_EXT(small, line, " ", 1, sep);
    EXPECT_EQ(small, "abcd");
    EXPECT_EQ(sep, ' ');
    CFN_PAR_EXT(small, line, " ", 1, sep);
    EXPECT_EQ(small, "ij\0 "s);

    // The explicit lengths: only WORD(1..NWORD) and LINE(1..NLINE) take part.
    line = "x,y|tail";
    std::string w2 = "????????";
    CFN_PAR_EXT2(w2, 3, line, 3, ",", 1, sep);
    EXPECT_EQ(w2, "x\0 ?????"s);
    EXPECT_EQ(sep, ',');
    EXPECT_EQ(line.substr(3), "|tail");
    EXPECT_EQ(line.substr(0, 1), "y");
}

TEST(CfnParExt, EmptyWordsBetweenCommas) {
    std::string line = cfn::field("a,,b", 10);
    std::string word(4, ' ');
    char sep = 'x';
    std::vector<std::string> words;
    for (int guard = 0; guard < 10 && CFN_LENGTH(line) > 0; ++guard) {
        CFN_PAR_EXT(word, line, ",", 1, sep);
        words.emplace_back(cfn::text(word));
    }
    EXPECT_EQ(words, (std::vector<std::string>{"a", "", "b"}));
}

TEST(CfnFieldHelpers, FieldAndAssign) {
    EXPECT_EQ(cfn::field("abc", 5), "abc  ");
    EXPECT_EQ(cfn::field("abcdef", 3), "abc");
    EXPECT_EQ(cfn::text("ab \0 "s), "ab");
    std::string out(4, 'z');
    cfn::assign_field(out, "longer");
    EXPECT_EQ(out, "long");
    std::string bare;
    cfn::assign_field(bare, "as is");
    EXPECT_EQ(bare, "as is");
}

}  // namespace
