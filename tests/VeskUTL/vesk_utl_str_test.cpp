/*
 * Checks the text helpers and the bit-array routines: numbers to text and back, line clean-up,
 * path separators, letter case, substitution and bits. Many results are blank-padded fields of a
 * fixed length, so the expected text is written short and widened by padded(): 10 or 20 characters
 * for integers, 15 or 24 for reals and 256 for the string functions. Routines that change their
 * argument in place get a fresh string or build on the result of the call before. The separator
 * routines depend on the shared IOSCODE, which is set for one block at a time.
 */
#include "vesk_utl_str.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "vesk_test_support.hpp"
#include "vesk_utl_msg.hpp"

namespace {

using namespace VESK_UTL;

using vesk_test::padded;

TEST(IntegerToText, LeftAdjustedFieldsAndOverflow) {
    struct Case {
        std::int32_t value;
        const char* text;
    };
    // The field has ten columns, sign included. -999999999 fills it exactly, while -1000000000
    // needs eleven and becomes asterisks, never a shortened number.
    const Case cases[] = {
        {0, "0"},
        {-5, "-5"},
        {42, "42"},
        {INT32_MAX, "2147483647"},
        {-999999999, "-999999999"},
        {-1000000000, "**********"},
        {INT32_MIN, "**********"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ITOS(c.value), padded(c.text, 10));
        EXPECT_EQ(VESK_UTL_ITOS(c.value), padded(c.text, 10));
    }
    EXPECT_EQ(VESK_UTL_DBL_ITOS(12345678901LL), padded("12345678901", 20));
    // The longest 64-bit value, 19 digits and a sign, just fits the 20 columns.
    EXPECT_EQ(VESK_UTL_DBL_ITOS(INT64_MIN), padded("-9223372036854775808", 20));
    EXPECT_EQ(VESK_UTL_DBL_ITOS(-7), padded("-7", 20));
}

TEST(RealToText, RunTimeEditsLeftAdjusted) {
    struct Case {
        double x;
        const char* f;
        int ndec;
        const char* dtos;  // 15 characters
    };
    // ndec counts decimals for F and E but significant digits for G: 2.0 with 7 gives 2.000000.
    // 123456.789 has more digits before the point than the 4 allowed, so G turns to the exponent
    // form.
    const Case cases[] = {
        {1.5, "F", 3, "1.500"},
        {1.5, "f", 7, "1.5000000"},
        {-9999.0, "F", 2, "-9999.00"},
        {1.5, "Fixed", 1, "1.5"},  // only the first letter counts
        {2.0, "G", 7, "2.000000"},
        {123456.789, "G", 4, "0.1235E+06"},
        {1.5, "E", 3, "0.150E+01"},
        {1e20, "F", 3, "***************"},  // too wide: asterisks, not "error"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.f) + " " + std::to_string(c.ndec));
        EXPECT_EQ(VESK_UTL_DTOS(c.x, c.f, c.ndec), padded(c.dtos, 15));
    }
    EXPECT_EQ(VESK_UTL_RTOS(2.5f, "G", 5), padded("2.5000", 24));
    EXPECT_EQ(VESK_UTL_RTOS(1.5f, "E", 12), padded("0.150000000000E+01", 24));
    EXPECT_EQ(VESK_UTL_RTOS(-0.125f, "F", 7), padded("-0.1250000", 24));
    // A value that needs the 24 columns of the real form but not 15.
    EXPECT_EQ(VESK_UTL_RTOS(123456789.0f, "F", 10), padded("123456792.0000000000", 24));
    // Nine digits, the point and ten decimals take 20 columns. The float above shows 123456792
    // because floats of this size lie 8 apart.
    EXPECT_EQ(VESK_UTL_DTOS(123456789.0, "F", 10), padded("***************", 15));
}

TEST(RealToText, ImpossibleEditsGiveError) {
    struct Case {
        const char* f;
        int ndec;
    };
    // Here the edit itself is unusable, whatever the value: a decimal count out of range, a letter
    // that is not for reals, or none at all. A valid edit whose result is too wide gives
    // asterisks.
    const Case cases[] = {{"F", 100}, {"F", -1}, {"G", 1000}, {"I", 3}, {"A", 3}, {"L", 2}, {"", 3}, {" ", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("[") + c.f + "] " + std::to_string(c.ndec));
        EXPECT_EQ(VESK_UTL_RTOS(1.5f, c.f, c.ndec), padded("error", 24));
        EXPECT_EQ(VESK_UTL_DTOS(1.5, c.f, c.ndec), padded("error", 15));
    }
}

TEST(RealToText, FreeFormReadsBack) {
    // The free form shows enough digits to read the value back; DTOS keeps
    // only its first 15 characters.
    const std::string r = VESK_UTL_RTOS(0.3333333f, "*", 0);
    ASSERT_EQ(r.size(), 24u);
    EXPECT_NE(r.front(), ' ');
    // Starts away from 0, so that the 0 expected below proves it was set.
    int ios = -9;
    EXPECT_FLOAT_EQ(static_cast<float>(VESK_UTL_GETREAL(r, ios)), 0.3333333f);
    EXPECT_EQ(ios, 0);

    const std::string d = VESK_UTL_DTOS(1.0 / 3.0, "*", 0);
    ASSERT_EQ(d.size(), 15u);
    EXPECT_EQ(d.find(' '), std::string::npos) << "the 15 characters are all digits: [" << d << "]";
    // The cut after 15 characters costs the last digits, hence a tolerance in place of an exact
    // comparison.
    EXPECT_NEAR(VESK_UTL_GETREAL(d, ios), 1.0 / 3.0, 1e-12);
    EXPECT_EQ(VESK_UTL_DTOS(-2.0, "*", 99).substr(0, 2), "-2");
}

TEST(LineCleanUp, OnlyTheFirstNulAndCarriageReturn) {
    struct Case {
        std::string in;
        std::string string_out;  // VESK_UTL_STRING
        std::string nul_out;     // VESK_UTL_DELNULCHAR
        std::string cr_out;      // VESK_UTL_DELCONTROLM
    };
    using namespace std::string_literals;
    // The s suffix keeps the NULs inside the strings; a plain literal would end at the first one.
    // Characters are replaced by a blank and not removed, so the length stays the same: "a\0b\0"
    // becomes "a b\0".
    const Case cases[] = {
        {"line\r\0"s, "line  "s, "line\r "s, "line \0"s},
        {"a\0b\0"s, "a b\0"s, "a b\0"s, "a\0b\0"s},
        {"a\rb\r"s, "a b\r"s, "a\rb\r"s, "a b\r"s},
        {"plain"s, "plain"s, "plain"s, "plain"s},
    };
    for (const Case& c : cases) {
        std::string s = c.in;
        VESK_UTL_STRING(s);
        EXPECT_EQ(s, c.string_out);
        s = c.in;
        VESK_UTL_DELNULCHAR(s);
        EXPECT_EQ(s, c.nul_out);
        s = c.in;
        VESK_UTL_DELCONTROLM(s);
        EXPECT_EQ(s, c.cr_out);
    }
}

TEST(Separators, FollowIoscode) {
    {
        // Code 1 turns forward slashes into backslashes, code 2 does the reverse, and 5 leaves the
        // text alone. Trailing blanks are kept.
        const vesk_test::Override<int> code(IOSCODE, 1);
        std::string s = "a/b\\c/d.txt   ";
        VESK_UTL_SWAPSLASH(s);
        EXPECT_EQ(s, "a\\b\\c\\d.txt   ");
        std::string slash = "    ";
        VESK_UTL_GETSLASH(slash);
        EXPECT_EQ(slash, "\\   ");
    }
    {
        const vesk_test::Override<int> code(IOSCODE, 2);
        std::string s = "a\\b/c\\d.txt";
        VESK_UTL_SWAPSLASH(s);
        EXPECT_EQ(s, "a/b/c/d.txt");
        // An empty string has no room for the separator, so it must grow to one character; the
        // four-character one above keeps its length.
        std::string slash;
        VESK_UTL_GETSLASH(slash);
        EXPECT_EQ(slash, "/");
    }
    {
        const vesk_test::Override<int> code(IOSCODE, 5);
        std::string s = "a\\b/c";
        VESK_UTL_SWAPSLASH(s);
        EXPECT_EQ(s, "a\\b/c");
    }
}

TEST(CaseConversion, CodesAndResultLength) {
    // The same string goes through all four calls, so each expectation starts from the result of
    // the one before.
    std::string s = "Head_L1.Vgf  ";
    VESK_UTL_S_CAP(s, "U");
    EXPECT_EQ(s, "HEAD_L1.VGF  ");
    VESK_UTL_CAP(s, "l ");  // the code is compared without its trailing blanks
    EXPECT_EQ(s, "head_l1.vgf  ");
    VESK_UTL_S_CAP(s, "Upper");  // matches neither code
    EXPECT_EQ(s, "head_l1.vgf  ");
    VESK_UTL_S_CAP(s, "u");
    EXPECT_EQ(s, "HEAD_L1.VGF  ");

    // The two bytes of the accented letter lie outside ASCII and must not change, nor may the
    // brackets.
    std::string accents = "caf\xc3\xa9 [x]";
    VESK_UTL_S_CAP(accents, "U");
    EXPECT_EQ(accents, "CAF\xc3\xa9 [X]");

    const std::string f = VESK_UTL_CAPF("word", "U");
    EXPECT_EQ(f, padded("WORD", 256));
    // Longer input is cut at 256 characters.
    EXPECT_EQ(VESK_UTL_CAPF(std::string(300, 'a'), "U"), std::string(256, 'A'));
    EXPECT_EQ(VESK_UTL_CAPF("Word", "x"), padded("Word", 256));
}

TEST(Substitute, FirstOccurrenceOnly) {
    struct Case {
        const char* str;
        const char* s1;
        const char* s2;
        const char* out;
    };
    // The search uses S1 with its blanks, but only its trimmed length is taken out: "one " is
    // found, "one" is replaced and " two" follows. With two blanks it does not occur, so the text
    // stays as it is.
    const Case cases[] = {
        {"head.vgf", ".vgf", "_l1.vgf", "head_l1.vgf"},
        {"head.vgf", ".asc", "_l1.vgf", "head.vgf"},
        {"a_x_x", "_x", "_y", "a_y_x"},
        {"head.vgf", ".vgf", "_l1.vgf   ", "head_l1.vgf"},  // S2 trimmed
        // S1 matched with its trailing blank; the blank stays in the rest.
        {"one two", "one ", "1", "1 two"},
        {"one two", "one  ", "1", "one two"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.str);
        EXPECT_EQ(VESK_UTL_SUBST(c.str, c.s1, c.s2), padded(c.out, 256));
    }
}

TEST(GetReal, FirstFreeFormItem) {
    int ios = -1;
    EXPECT_DOUBLE_EQ(VESK_UTL_GETREAL("2.5 metres", ios), 2.5);
    EXPECT_EQ(ios, 0);
    // The item ends at the comma, and D is read as an exponent letter: -1.25 * 10^2 = -125.
    EXPECT_DOUBLE_EQ(VESK_UTL_GETREAL("  -1.25D2,7", ios), -125.0);
    EXPECT_EQ(ios, 0);
    // Unreadable text gives 0.0, the same as a real zero, so a caller has to look at ios.
    EXPECT_EQ(VESK_UTL_GETREAL("metres", ios), 0.0);
    EXPECT_NE(ios, 0);
    EXPECT_EQ(VESK_UTL_GETREAL("    ", ios), 0.0);
    EXPECT_NE(ios, 0);
}

TEST(Bits, FillAndReadBack) {
    struct Case {
        int ip;
        std::vector<int> bits;  // NP = bits.size()
    };
    // The lowest bit comes first: 11 = 1 + 2 + 8 gives 1 1 0 1 and then zeros. A negative number
    // gives zeros only.
    const Case cases[] = {
        {5, {1, 0, 1, 0}},
        {-3, {0, 0, 0, 0}},
        {0, {0, 0, 0}},
        {11, {1, 1, 0, 1, 0, 0}},
        {255, {1, 1, 1, 1}},  // higher bits do not fit in NP
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ip);
        // Filled with 7 beforehand, so an element that was not written stands out.
        std::vector<int> ib(c.bits.size(), 7);
        VESK_UTL_FILLARRAY(ib, static_cast<int>(ib.size()), c.ip);
        EXPECT_EQ(ib, c.bits);
    }

    std::vector<int> untouched = {7, 7};
    VESK_UTL_FILLARRAY(untouched, 0, 3);
    EXPECT_EQ(untouched, (std::vector<int>{7, 7}));

    int ip = -1;
    VESK_UTL_READARRAY(std::vector<int>{1, 0, 1, 0}, 4, ip);
    EXPECT_EQ(ip, 5);
    // Any element above 0 counts as a set bit, zero and below do not.
    VESK_UTL_READARRAY(std::vector<int>{3, -1, 1}, 3, ip);
    EXPECT_EQ(ip, 5);
    // With no elements to read ip is still set, to 0, and does not keep the 5.
    VESK_UTL_READARRAY(std::vector<int>{1, 1}, 0, ip);
    EXPECT_EQ(ip, 0);

    // Round trip over all 32 bits; element 32 is the sign bit, 33 adds nothing.
    std::vector<int> ib(33, 0);
    ib[31] = 1;
    ib[32] = 1;
    VESK_UTL_READARRAY(ib, 33, ip);
    EXPECT_EQ(ip, INT32_MIN);
    // Only values from 0 up can make the round trip, because filling turns a negative number into
    // zeros. 0x40000001 sets elements 1 and 31, the last one below the sign bit.
    for (int value : {0, 1, 6, 0x40000001, INT32_MAX}) {
        std::vector<int> b(32, 9);
        VESK_UTL_FILLARRAY(b, 32, value);
        VESK_UTL_READARRAY(b, 32, ip);
        EXPECT_EQ(ip, value);
    }
}

}  // namespace
