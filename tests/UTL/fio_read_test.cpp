// Fixed-field and list-directed input.
#include "fio_format.hpp"
#include "fio_fmt_internal.hpp"
#include "field_variants.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>
#include <type_traits>

namespace {

using Lines = std::vector<std::string>;

// ---------------------------------------------------------------- fixed fields

TEST(FioFixedInput, NumericFields) {
    struct Case {
        const char* format;
        const char* record;
        double expected;
    };
    for (const Case& c : std::vector<Case>{
             {"(F8.2)", "    1234", 12.34},      // implied decimal point
             {"(F8.2)", "  12.5  ", 12.5},       // an explicit point wins
             {"(F8.2)", "        ", 0.0},        // blank field
             {"(F8.2)", " 1 2 3 4", 12.34},      // embedded blanks ignored
             {"(F10.2)", "    1.5E-3", 0.0015},
             {"(F10.2)", "    1.5D-3", 0.0015},
             {"(F10.2)", "    1.5d+3", 1500.0},
             {"(F10.2)", "     1.5-3", 0.0015},  // a sign alone starts the exponent
             {"(F10.2)", "     1.5+3", 1500.0},
             {"(F10.2)", "    1.5e 3", 1500.0},
             {"(F10.2)", "      15E1", 1.5},      // implied point, then the exponent
             {"(E12.4)", " -0.1235E+04", -1235.0},
             {"(F8.0)", "     -.5", -0.5},
             {"(G10.3)", "     12345", 12.345},
             {"(2PF8.0)", "   150.0", 1.5},       // scale factor divides a field without exponent
             {"(2PF8.0)", "   1.5E2", 150.0},     // and is ignored with one
             {"(BZ,F8.2)", "  12    ", 1200.0},   // BZ: trailing blanks are zeros
         }) {
        SCOPED_TRACE(std::string(c.format) + " «" + c.record + "»");
        double v = -99;
        std::string err;
        ASSERT_EQ(fio::read_formatted(c.record, fio::Format(c.format), {&v}, &err), 0) << err;
        EXPECT_DOUBLE_EQ(v, c.expected);
    }
}

TEST(FioFixedInput, IntegerFieldsAndBlankHandling) {
    std::int32_t a = -1, b = -1, c = -1;
    ASSERT_EQ(fio::read_formatted("   1  -2   3", fio::Format("(3I4)"), {&a, &b, &c}), 0);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, -2);
    EXPECT_EQ(c, 3);

    ASSERT_EQ(fio::read_formatted("12  ", fio::Format("(I4)"), {&a}), 0);
    EXPECT_EQ(a, 12);
    ASSERT_EQ(fio::read_formatted("12  ", fio::Format("(BZ,I4)"), {&a}), 0);
    EXPECT_EQ(a, 1200);

    // The record ends inside the fields: the rest reads as blanks, so zero.
    a = b = c = 7;
    ASSERT_EQ(fio::read_formatted("   5", fio::Format("(3I4)"), {&a, &b, &c}), 0);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 0);
    // ... and under BZ too, the missing columns add no zeros.
    ASSERT_EQ(fio::read_formatted("  12", fio::Format("(BZ,I6)"), {&a}), 0);
    EXPECT_EQ(a, 12);

    std::int64_t big = 0;
    ASSERT_EQ(fio::read_formatted("9000000000", fio::Format("(I10)"), {&big}), 0);
    EXPECT_EQ(big, 9000000000LL);
}

// Awkward integer fields and what they must give, by the field-at-a-time
// reader and by an edit list alike: blanks around and inside the number are
// dropped, a blank field (or one past the record's end) is zero, and a sign
// without digits, a second sign, a point, a letter or a value beyond 32 bits
// is no integer.
TEST(FioFixedInput, AwkwardIntegerFieldsGiveTheirValue) {
    struct Case {
        const char* record;
        int w;
        bool ok;
        std::int32_t value;
    };
    const Case cases[] = {
        {"         1", 10, true, 1},           {"1         ", 10, true, 1},
        {"    1 2 3 ", 10, true, 123},         {"  -   12  ", 10, true, -12},
        {"    +00042", 10, true, 42},          {"        -0", 10, true, 0},
        {"   1234567", 10, true, 1234567},     {"  12345678", 10, true, 12345678},
        {"1234567890", 10, true, 1234567890},  {"      9950", 10, true, 9950},
        {"          ", 10, true, 0},           {"", 10, true, 0},
        {"     12", 10, true, 12},             {"   -7", 10, true, -7},
        {" 2147483647", 11, true, 2147483647}, {"-2147483648", 11, true, -2147483647 - 1},
        {" 2147483648", 11, false, 0},         {"-2147483649", 11, false, 0},
        {"99999999999999999999", 20, false, 0}, {"00000000000000000001", 20, true, 1},
        {"       -  ", 10, false, 0},          {"         +", 10, false, 0},
        {"    12x   ", 10, false, 0},          {"x        1", 10, false, 0},
        {"   1.0    ", 10, false, 0},          {"  +-5     ", 10, false, 0},
        {"   5-     ", 10, false, 0},          {"  1-2345  ", 10, false, 0},
        {"     3   4", 4, true, 0},            {"   12345", 4, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("field \"") + c.record + "\" I" + std::to_string(c.w));
        std::int32_t got = -5;
        ASSERT_EQ(fio::read_int_fields(c.record, c.w, {&got, 1}), c.ok);
        if (c.ok) {
            EXPECT_EQ(got, c.value);
        }
        std::int32_t by_format = -5;
        const fio::Format fmt("(I" + std::to_string(c.w) + ")");
        ASSERT_EQ(fio::read_formatted(c.record, fmt, {&by_format}) == 0, c.ok);
        if (c.ok) {
            EXPECT_EQ(by_format, c.value);
        }
    }
}

// Integer fields read a field at a time give what the interpreter reads
// with the same edits, and refuse what it refuses: records that end inside
// or before a field, blanks inside numbers, signs, words, a point and
// numbers past 32 bits.
TEST(FioFixedInput, IntegerFieldsAtATimeReadAsTheInterpreter) {
    const std::vector<std::string> records = {
        "         1         2         3", "        12        -7", "", "    5", "  1 2 3 4 -   5 6   +7  8 9",
        "         1      2.0         3", "        1x         2         3", "2147483647-2147483648         0",
        "2147483648         0         0", "         1         2         3   trailing text", "  -       ",
        "         +         1         1"};
    const fio::Format fmt("(3I10)");
    for (const std::string& r : records) {
        std::int32_t a = 11, b = 22, c = 33;
        const bool want = fio::read_formatted(r, fmt, {&a, &b, &c}) == 0;
        std::array<std::int32_t, 3> got{11, 22, 33};
        EXPECT_EQ(fio::read_int_fields(r, 10, got), want) << '"' << r << '"';
        if (want) {
            EXPECT_EQ(got[0], a) << '"' << r << '"';
            EXPECT_EQ(got[1], b) << '"' << r << '"';
            EXPECT_EQ(got[2], c) << '"' << r << '"';
        }
    }
}

// Narrow fields after other columns, and fields of eight columns, read by
// the list of fixed fields as the interpreter reads them: every column of
// a sign, a point or a stray character, the record ending inside the field
// or before it, and integers at a time of every width.
TEST(FioFixedInput, NarrowFieldsAfterOtherColumnsReadAsTheInterpreter) {
    std::vector<std::string> contents;
    for (const std::string num : {"7", "-7", "+70", "1.5", "-.25", "12345678", "-1234567", "1.234567", "0", "-0"})
        for (std::size_t w = num.size(); w <= 8; ++w) {
            const std::string f = std::string(w - num.size(), ' ') + num;
            fio_test::push_with_each_column_as(contents, f, ".- x");
        }
    contents.push_back(" 1 2");
    contents.push_back("        ");
    for (const std::string& c : contents)
        for (std::size_t skip : {0, 1, 3, 8})
            for (char op : {'I', 'F'})
                // The whole record, and the record ending inside the field.
                for (std::size_t cut = 0; cut <= 2 && cut <= c.size(); ++cut) {
                    const std::string record = std::string(skip, "9-.x"[skip % 4]) + c.substr(0, c.size() - cut);
                    const std::string list =
                        (skip > 0 ? std::to_string(skip) + "X," : "") + op + std::to_string(c.size()) + (op == 'F' ? ".2" : "");
                    SCOPED_TRACE(list + " «" + record + "»");
                    const fio::Format fixed("(" + list + ")");
                    const fio::Format grouped("(1(" + list + "))");
                    ASSERT_NE(fixed.fixed_fields(), nullptr);
                    std::string err_direct, err_walked;
                    if (op == 'I') {
                        std::int32_t a = -7, b = -7;
                        EXPECT_EQ(fio::read_formatted(record, fixed, {&a}, &err_direct),
                                  fio::read_formatted(record, grouped, {&b}, &err_walked));
                        EXPECT_EQ(a, b);
                    } else {
                        float a = -7, b = -7;
                        EXPECT_EQ(fio::read_formatted(record, fixed, {&a}, &err_direct),
                                  fio::read_formatted(record, grouped, {&b}, &err_walked));
                        EXPECT_EQ(std::bit_cast<std::uint32_t>(a), std::bit_cast<std::uint32_t>(b));
                    }
                    EXPECT_EQ(err_direct, err_walked);
                }
    // Integers at a time, three to a record, in fields of every width.
    for (int w : {1, 2, 4, 6, 7, 8, 10})
        for (std::size_t n = 0; n + 2 < contents.size(); n += 7) {
            std::string record;
            for (std::size_t k = n; k < n + 3; ++k) {
                const std::string& c = contents[k];
                record += c.size() >= static_cast<std::size_t>(w) ? c.substr(c.size() - w)
                                                                 : std::string(w - c.size(), ' ') + c;
            }
            SCOPED_TRACE("I" + std::to_string(w) + " «" + record + "»");
            std::int32_t a = 11, b = 22, c = 33;
            const bool want = fio::read_formatted(record, fio::Format("(1(3I" + std::to_string(w) + "))"),
                                                  {&a, &b, &c}) == 0;
            std::array<std::int32_t, 3> got{11, 22, 33};
            ASSERT_EQ(fio::read_int_fields(record, w, got), want);
            if (want) {
                EXPECT_EQ(got, (std::array<std::int32_t, 3>{a, b, c}));
            }
        }
}

// One record read by an edit list three ways: walked by the interpreter (the
// list inside a group, which has no fixed fields), by its fixed fields from
// memory and from a unit's records. The other two must give the walk's
// status, message and values, to the bit; the walk's status is returned and
// its values are left in walked.
template <class T, std::size_t N>
int expect_fixed_reads_as_walked(const std::string& record, const std::string& list, std::array<T, N>& walked) {
    const auto targets = [](std::array<T, N>& a) {
        std::vector<fio::FTarget> t;
        for (T& x : a) t.emplace_back(&x);
        return t;
    };
    std::array<T, N> direct = walked, from_unit = walked;
    std::string err_walked, err_direct;
    const int s = fio::read_formatted(record, fio::Format("(1(" + list + "))"), targets(walked), &err_walked);
    EXPECT_EQ(fio::read_formatted(record, fio::Format("(" + list + ")"), targets(direct), &err_direct), s);
    EXPECT_EQ(err_direct, err_walked);
    fio::StringRecordSource src(Lines{record});
    EXPECT_EQ(fio::read_formatted(src, fio::Format("(" + list + ")"), targets(from_unit)), s);
    using Bits = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
    for (std::size_t n = 0; n < N; ++n) {
        EXPECT_EQ(std::bit_cast<Bits>(direct[n]), std::bit_cast<Bits>(walked[n])) << n;
        EXPECT_EQ(std::bit_cast<Bits>(from_unit[n]), std::bit_cast<Bits>(walked[n])) << n;
    }
    return s;
}

// Integers of ten columns, the fields of nearly every unit file, read a
// field at a time and by the list of fixed fields (from memory and from a
// unit's records) as the interpreter reads them: a sign, blank, tab, point,
// zero or stray character in every column, values at the 32-bit limit and
// past it (the lower limit needs eleven columns), and records that end
// inside a field, with fields before and after it.
TEST(FioFixedInput, TenColumnIntegersReadAsTheInterpreter) {
    std::vector<std::string> ints;
    for (const std::string num : {"1", "-1", "+42", "0", "-0", "12345678", "-1234567", "123456789", "-12345678",
                                  "2147483647", "2147483648", "9999999999", "-999999999"})
        fio_test::push_with_each_column_as(ints, std::string(10 - num.size(), ' ') + num, " -+.x\t0");
    for (const std::string f : {"7         ", "   -   12 ", "          "}) ints.push_back(f);
    for (const std::string& f : ints)
        for (std::size_t cut : {0, 1, 5, 9, 10}) {
            const std::string record = "         7" + f.substr(0, f.size() - cut) + (cut == 0 ? "        -3" : "");
            SCOPED_TRACE("«" + record + "»");
            std::array<std::int32_t, 3> walked{11, 22, 33};
            const int s = expect_fixed_reads_as_walked(record, "3I10", walked);
            std::array<std::int32_t, 3> got{11, 22, 33};
            ASSERT_EQ(fio::read_int_fields(record, 10, got), s == 0);
            if (s == 0) {
                EXPECT_EQ(got, walked);
            }
        }
}

// Repeat counts far past any record read as the interpreter reads them,
// whether the list of fixed fields takes them (up to its limit) or leaves
// them to the walked reading: (333333333F5.1) laid out field by field would
// take gigabytes.
TEST(FioFixedInput, HugeRepeatCountsReadAsTheInterpreter) {
    std::array<float, 2> reals{-1.0f, -1.0f};
    EXPECT_EQ(expect_fixed_reads_as_walked("  9.0  6.0", "333333333F5.1", reals), 0);
    EXPECT_EQ(reals, (std::array<float, 2>{9.0f, 6.0f}));
    for (const char* list : {"262144I1", "262145I1", "999999999I1"}) {
        SCOPED_TRACE(list);
        std::array<std::int32_t, 3> ints{-1, -1, -1};
        EXPECT_EQ(expect_fixed_reads_as_walked("1 2", list, ints), 0);
        EXPECT_EQ(ints, (std::array<std::int32_t, 3>{1, 0, 2}));
    }
}

// Reals of eight columns, most with a point among their digits (the reals
// of nearly every unit file), read by the list of fixed fields (from memory
// and from a unit's records) as the interpreter reads them, to the bit: a
// point, sign, blank, tab, zero or stray character in every column, seven
// digits, a point in every column, implied digits for a field without a
// point, and records that end inside a field, with fields before and after
// it.
TEST(FioFixedInput, EightColumnRealsReadAsTheInterpreter) {
    std::vector<std::string> reals;
    for (const std::string num : {"1.5", "-.25", "+3.", "1234567.", ".1234567", "-12345.6", "-123456.", "0.000", "-0.0",
                                  "9999999.", "-.", "1.2.3", "12345678"})
        fio_test::push_with_each_column_as(reals, std::string(8 - num.size(), ' ') + num, ".-+ x\t0");
    for (const std::string f : {"1.5     ", " -2.5   ", "        "}) reals.push_back(f);
    for (const std::string& f : reals)
        for (const char* d : {"0", "3"})
            for (std::size_t cut : {0, 1, 4}) {
                const std::string record = "   0.125" + f.substr(0, f.size() - cut) + (cut == 0 ? "  -2.50 " : "");
                const std::string list = std::string("3F8.") + d;
                SCOPED_TRACE(list + " «" + record + "»");
                std::array<float, 3> walked{-7, -7, -7};
                expect_fixed_reads_as_walked(record, list, walked);
            }
}

TEST(FioFixedInput, BadFieldsAreReportedWithTheirText) {
    struct Case {
        const char* format;
        const char* record;
        const char* field;
    };
    for (const Case& c : std::vector<Case>{
             {"(I4)", "12a4", "12a4"},
             {"(I4)", " 1.5", " 1.5"},
             {"(I12)", " 99999999999", " 99999999999"},  // beyond a 4-byte integer
             {"(F6.2)", "  1.2.", "  1.2."},
             {"(F6.2)", " 1.5E ", " 1.5E "},
             {"(F6.2)", "    - ", "    - "},
             {"(E10.2)", "   1.0E999", "   1.0E999"},   // overflow
             // Non-finite values are no numbers of a model file.
             {"(F8.2)", "     Inf", "     Inf"},
             {"(F8.2)", "     NaN", "     NaN"},
             {"(F9.2)", "-Infinity", "-Infinity"},
         }) {
        SCOPED_TRACE(c.record);
        std::string err;
        float f = 0;
        std::int32_t i = 0;
        std::string fmt_text = c.format;
        fio::FTarget t = fmt_text[1] == 'I' ? fio::FTarget(&i) : fio::FTarget(&f);
        EXPECT_EQ(fio::read_formatted(c.record, fio::Format(c.format), {t}, &err), fio::IOS_ERR_DATA);
        EXPECT_NE(err.find(std::string("\"") + c.field + "\""), std::string::npos) << err;
        EXPECT_NE(err.find("record 1"), std::string::npos) << err;
    }
}

// A list of fields at fixed columns is read straight from the record; the
// same list inside a group goes through the interpreter. Both must give the
// same status, values and message, for records that read and for records
// that fail at some field (the items before it set, those after it not).
TEST(FioFixedInput, FieldsAtFixedColumnsReadAsTheInterpreter) {
    struct Case {
        const char* fields;   // the edit list without its parentheses
        const char* kinds;    // one letter per item: i int32, l int64, f float, d double, b logical, s text
        const char* record;
        int status;
    };
    for (const Case& c : std::vector<Case>{
             {"I10,2X,I10,I5", "iii", "         7  123456789    1", 0},
             {"10X,F10.0,2F8.0,2X,A20,I6,F8.0", "fffsif",
              "         1     100.0   1.250   2.000  0307                    12   0.300", 0},
             {"10X,7F8.0", "fffffff", "         1    10.0    20.0    30.0", 0},  // past the end: blanks
             {"3I4", "ii", "   1   2   3", 0},                                    // fewer items than fields
             {"I3,T8,F4.1,TL6,I2,TR1,A3", "ifis", "123ab5  6.5xyz", 0},
             {"TL4,I2,T1,I3", "ii", "98765", 0},  // TL cannot go before column 1
             {"I5,L3,A2", "ibs", "   42 .Tab", 0},
             {"I12,E12.4", "ld", "  9000000000 -0.1235E+04", 0},
             {"SP,F6.2,SS,I3", "fi", " 12.5 12", 0},
             {"I4,F6.2,I4", "ifi", "  12  1.2x  99", fio::IOS_ERR_DATA},  // the second field fails
             {"I4,I4", "ii", "   1 2a3", fio::IOS_ERR_DATA},
             {"I12", "i", " 99999999999", fio::IOS_ERR_DATA},  // beyond a 4-byte integer
             {"I4,F4.0", "if", "   1 1.5", 0},
             // Records that end inside a field, at a field's end, and before
             // a field that a T moves back to.
             {"I4,F8.2,F8.2", "iff", "   3    1.25    2.5", 0},
             {"I4,F8.2", "if", "   3    1.25", 0},
             {"T9,F8.2,T1,I4,F8.0", "fif", "   7    1.5", 0},
             {"I4,F8.2,F8.2", "iff", "   3    1.25  2.5x", fio::IOS_ERR_DATA},
             // Real fields beyond the short form (an exponent, blanks after
             // the number, blanks inside it), and implied decimals.
             {"F8.0,F10.3,F6.2,F8.2", "ffff", "  1.5E+2    -25   1 2 3    12345", 0},
             {"I4", "ii", "   1", fio::IOS_EOF},            // more items than fields: a second record
             {"F4.0,I4", "ii", "   1   2", fio::IOS_ERR_FORMAT},  // an integer item for an F field
             {"A4,I4", "ii", "abcd   2", fio::IOS_ERR_FORMAT},
         }) {
        SCOPED_TRACE(std::string(c.fields) + " «" + c.record + "»");
        struct Items {
            std::array<std::int32_t, 8> i{};
            std::array<std::int64_t, 8> l{};
            std::array<float, 8> f{};
            std::array<double, 8> d{};
            std::array<bool, 8> b{};
            std::array<std::string, 8> s{};
            std::vector<fio::FTarget> targets(const char* kinds) {
                std::vector<fio::FTarget> t;
                for (std::size_t n = 0; kinds[n] != '\0'; ++n) {
                    i[n] = -7;
                    l[n] = -7;
                    f[n] = -7.0f;
                    d[n] = -7.0;
                    s[n] = "unset";
                    switch (kinds[n]) {
                        case 'i': t.emplace_back(&i[n]); break;
                        case 'l': t.emplace_back(&l[n]); break;
                        case 'f': t.emplace_back(&f[n]); break;
                        case 'd': t.emplace_back(&d[n]); break;
                        case 'b': t.emplace_back(&b[n]); break;
                        default: t.emplace_back(&s[n]); break;
                    }
                }
                return t;
            }
        };
        Items direct, walked;
        const fio::Format fixed("(" + std::string(c.fields) + ")");
        const fio::Format grouped("(1(" + std::string(c.fields) + "))");
        ASSERT_NE(fixed.fixed_fields(), nullptr);
        ASSERT_EQ(grouped.fixed_fields(), nullptr);
        std::string err_direct, err_walked;
        const int s1 = fio::read_formatted(c.record, fixed, direct.targets(c.kinds), &err_direct);
        const int s2 = fio::read_formatted(c.record, grouped, walked.targets(c.kinds), &err_walked);
        EXPECT_EQ(s1, c.status) << err_direct;
        EXPECT_EQ(s2, c.status) << err_walked;
        // Format errors quote the format's own text, which differs here.
        if (c.status != fio::IOS_ERR_FORMAT) { EXPECT_EQ(err_direct, err_walked); }
        EXPECT_EQ(direct.i, walked.i);
        EXPECT_EQ(direct.l, walked.l);
        for (std::size_t n = 0; n < 8; ++n) {
            EXPECT_EQ(std::bit_cast<std::uint32_t>(direct.f[n]), std::bit_cast<std::uint32_t>(walked.f[n])) << n;
            EXPECT_EQ(std::bit_cast<std::uint64_t>(direct.d[n]), std::bit_cast<std::uint64_t>(walked.d[n])) << n;
        }
        EXPECT_EQ(direct.b, walked.b);
        EXPECT_EQ(direct.s, walked.s);
        // The same from a unit's records, and the record after it still
        // comes next (or, for more items than fields, is read by reversion).
        Items from_source;
        fio::StringRecordSource src(Lines{c.record, "  11  22"});
        std::string err_source;
        const int s3 = fio::read_formatted(src, fixed, from_source.targets(c.kinds), &err_source);
        if (c.status == fio::IOS_EOF) {
            EXPECT_EQ(s3, 0) << err_source;
            EXPECT_EQ(from_source.i[0], direct.i[0]);
            EXPECT_EQ(from_source.i[1], 11);
            continue;
        }
        EXPECT_EQ(s3, c.status) << err_source;
        EXPECT_EQ(from_source.i, direct.i);
        EXPECT_EQ(from_source.s, direct.s);
        if (c.status == 0) {
            std::int32_t a = 0, b = 0;
            ASSERT_EQ(fio::read_formatted(src, fio::Format("(2I4)"), {&a, &b}), 0);
            EXPECT_EQ(a, 11);
            EXPECT_EQ(b, 22);
        }
    }
    // Lists the interpreter must walk: groups, record marks, a scale factor,
    // blank modes, a field without width.
    for (const char* text : {"(2(I4))", "(I4/I4)", "(2PF8.0)", "(BZ,I4)", "(BN,I4)", "(I4,:,I4)", "(A)", "(G8.2)",
                             "('x',I4)"})
        EXPECT_EQ(fio::Format(text).fixed_fields(), nullptr) << text;
}

TEST(FioFixedInput, TextLogicalsAndPositions) {
    std::string s, t;
    std::int32_t n = 0;
    ASSERT_EQ(fio::read_formatted("hello 42", fio::Format("(A5,I3)"), {&s, &n}), 0);
    EXPECT_EQ(s, "hello");
    EXPECT_EQ(n, 42);
    ASSERT_EQ(fio::read_formatted("  text  ", fio::Format("(A)"), {&s}), 0);
    EXPECT_EQ(s, "  text  ");
    ASSERT_EQ(fio::read_formatted("abc", fio::Format("(A5)"), {&s}), 0);
    EXPECT_EQ(s, "abc  ");

    bool a = false, b = true;
    ASSERT_EQ(fio::read_formatted("  T .F", fio::Format("(2L3)"), {&a, &b}), 0);
    EXPECT_TRUE(a);
    EXPECT_FALSE(b);

    std::int32_t x = 0, y = 0;
    ASSERT_EQ(fio::read_formatted("1234", fio::Format("(T3,I2,TL4,I2)"), {&x, &y}), 0);
    EXPECT_EQ(x, 34);
    EXPECT_EQ(y, 12);
    ASSERT_EQ(fio::read_formatted("xx12yy34", fio::Format("(2X,I2,2X,I2)"), {&x, &y}), 0);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 34);

    // G reads every type.
    double d = 0;
    bool l = false;
    ASSERT_EQ(fio::read_formatted("   7  2.5   Tword", fio::Format("(G4.0,G5.1,G4.0,G4.0)"), {&n, &d, &l, &t}), 0);
    EXPECT_EQ(n, 7);
    EXPECT_EQ(d, 2.5);
    EXPECT_TRUE(l);
    EXPECT_EQ(t, "word");
}

TEST(FioFixedInput, ArrayControlRecordFixedForm) {
    std::int32_t unit = 0, print = 0;
    float cnst = 0;
    std::string fmt;
    const char* rec = "        11       1.5(10F8.3)                   3";
    ASSERT_EQ(fio::read_formatted(rec, fio::Format("(I10,F10.0,A20,I10)"), {&unit, &cnst, &fmt, &print}), 0);
    EXPECT_EQ(unit, 11);
    EXPECT_EQ(cnst, 1.5f);
    EXPECT_EQ(fmt, "(10F8.3)            ");
    EXPECT_EQ(print, 3);
}

TEST(FioFixedInput, SlashAndReversionReadFurtherRecords) {
    fio::StringRecordSource src(Lines{"  1  2  9", "  3  4", "  5", "  6"});
    fio::FormattedReader rd(src);
    std::int32_t a = 0, b = 0, c = 0, d = 0;
    ASSERT_EQ(rd.read(fio::Format("(2I3)"), {&a, &b, &c, &d}), 0);  // 9 is skipped
    EXPECT_EQ(std::vector<int>({a, b, c, d}), std::vector<int>({1, 2, 3, 4}));
    ASSERT_EQ(rd.read(fio::Format("(I3/I3)"), {&a, &b}), 0);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 6);
    std::string err;
    EXPECT_EQ(rd.read(fio::Format("(I3)"), {&a}, &err), fio::IOS_EOF);
    EXPECT_FALSE(err.empty());
}

TEST(FioFixedInput, EachReadStartsOnANewRecord) {
    fio::StringRecordSource src(Lines{"  1  2", "  3"});
    std::int32_t a = 0;
    ASSERT_EQ(fio::read_formatted(src, fio::Format("(I3)"), {&a}), 0);
    EXPECT_EQ(a, 1);
    ASSERT_EQ(fio::read_formatted(src, fio::Format("(I3)"), {&a}), 0);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(fio::read_formatted(src, fio::Format("(I3)"), {&a}), fio::IOS_EOF);

    // A '/' that meets the end of the input is an end of file.
    fio::StringRecordSource one(Lines{"  1"});
    std::int32_t b = -5;
    EXPECT_EQ(fio::read_formatted(one, fio::Format("(I3/I3)"), {&a, &b}), fio::IOS_EOF);
    EXPECT_EQ(b, -5);
}

TEST(FioFixedInput, RowsOfAnArrayByFormat) {
    // Two rows of 12 values with "(10F8.3)": each row reverts onto a second record.
    Lines lines;
    for (int row = 0; row < 2; ++row) {
        std::string first, second;
        for (int j = 0; j < 12; ++j) {
            char field[16];
            std::snprintf(field, sizeof field, "%8d", (row * 12 + j) * 1000 + 1);  // no point: 3 decimals implied
            (j < 10 ? first : second) += field;
        }
        lines.push_back(first);
        lines.push_back(second);
    }
    fio::StringRecordSource src(lines);
    fio::FormattedReader rd(src);
    const fio::Format& fmt = fio::cached_format("(10F8.3)");
    std::vector<float> row(12);
    for (int r = 0; r < 2; ++r) {
        ASSERT_EQ(rd.read_array(fmt, std::span<float>(row)), 0);
        for (int j = 0; j < 12; ++j) EXPECT_FLOAT_EQ(row[j], static_cast<float>(r * 12 + j) + 0.001f);
    }
    std::vector<std::int32_t> ints(3);
    fio::StringRecordSource isrc(Lines{"   1   2   3"});
    fio::FormattedReader ird(isrc);
    ASSERT_EQ(ird.read_array(fio::Format("(20I4)"), std::span<std::int32_t>(ints)), 0);
    EXPECT_EQ(ints, (std::vector<std::int32_t>{1, 2, 3}));
}

TEST(FioFixedInput, FormatProblemsAreReportedNotRead) {
    float f = 0;
    std::int32_t i = 0;
    std::string s;
    struct Case {
        const char* format;
        fio::FTarget target;
    };
    for (const Case& c : std::vector<Case>{
             {"(I5)", fio::FTarget(&f)},
             {"(F5.1)", fio::FTarget(&i)},
             {"(A5)", fio::FTarget(&f)},
             {"(I5)", fio::FTarget(&s)},
             {"('x',I5)", fio::FTarget(&i)},  // quoted text has no meaning on input
             {"(I0)", fio::FTarget(&i)},
             {"(F5.1", fio::FTarget(&f)},
             {"('x')", fio::FTarget(&i)},
         }) {
        SCOPED_TRACE(c.format);
        std::string err;
        EXPECT_EQ(fio::read_formatted("12345", fio::Format(c.format), {c.target}, &err), fio::IOS_ERR_FORMAT);
        EXPECT_FALSE(err.empty());
    }
}

TEST(FioFixedInput, FloatTargetsRoundOnce) {
    float f = 0;
    ASSERT_EQ(fio::read_formatted("0.1", fio::Format("(F10.0)"), {&f}), 0);
    EXPECT_EQ(f, 0.1f);
    // Just above half-way between two floats; as a double it would be the
    // exact half-way value and then round down to even.
    ASSERT_EQ(fio::read_formatted("1.00000005960464477540", fio::Format("(F30.0)"), {&f}), 0);
    EXPECT_EQ(f, std::nextafter(1.0f, 2.0f));
}

// Reading a number must give the nearest value of the target's type to the
// decimal text, whatever route the reader takes for short fields: the
// reference is the library's correctly rounded conversion of the same text.
template <class T>
void expect_nearest(const std::string& text, const std::string& record, const char* format, bool as_list = true) {
    T ref{};
    const auto r = std::from_chars(text.data(), text.data() + text.size(), ref);
    ASSERT_EQ(r.ec, std::errc()) << text;
    T fixed = -99, listed = -99;
    ASSERT_EQ(fio::read_formatted(record, fio::Format(format), {&fixed}), 0) << record;
    if (as_list) {
        ASSERT_EQ(fio::read_list(record, {&listed}), 0) << record;
    } else {
        listed = ref;
    }
    EXPECT_EQ(std::bit_cast<std::uint64_t>(static_cast<double>(fixed)), std::bit_cast<std::uint64_t>(static_cast<double>(ref)))
        << format << " \"" << record << "\" gives " << fixed << ", nearest is " << ref;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(static_cast<double>(listed)), std::bit_cast<std::uint64_t>(static_cast<double>(ref)))
        << "list \"" << record << "\"";
}

TEST(FioFixedInput, NumbersReadAsTheNearestValueOfTheirType) {
    // The edges of the short route: 2^24 and 2^53 digits, ten and twenty-two
    // decimals, one past each, negative values and zeros.
    for (const char* t : {"16777216", "16777217", "1677721.7", "16777.219", "0.0000000001", "0.00000000001",
                          "1234567.8", "0.1", "-0.3", "-0", "0.000", "9007199254740992", "9007199254740993",
                          "0.0000000000000000000001", "123456789012345678", "1234567890123456789", "3.4028235",
                          "-99999.99", "1e10", "1.5E-3", "7.0000001"}) {
        SCOPED_TRACE(t);
        const std::string text = t;
        const std::string record = std::string(30 - text.size(), ' ') + text;
        expect_nearest<float>(text, record, "(F30.0)");
        expect_nearest<double>(text, record, "(F30.0)");
    }
    // A sweep of digits and decimal places across the short route's range
    // and past it.
    std::uint64_t x = 88172645463325252ull;
    for (int i = 0; i < 4000; ++i) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        const int ndig = 1 + static_cast<int>(x % 19);
        std::string digits = std::to_string(x >> 8).substr(0, static_cast<std::size_t>(ndig));
        const int frac = static_cast<int>((x >> 40) % static_cast<std::uint64_t>(ndig + 12));
        if (frac > ndig) digits.insert(0, static_cast<std::size_t>(frac - ndig), '0');
        std::string text = digits;
        text.insert(text.size() - static_cast<std::size_t>(std::min<int>(frac, static_cast<int>(text.size()))), ".");
        if (x & 1) text.insert(0, "-");
        SCOPED_TRACE(text);
        expect_nearest<float>(text, std::string(40 - text.size(), ' ') + text, "(F40.0)");
        expect_nearest<double>(text, std::string(40 - text.size(), ' ') + text, "(F40.0)");
    }
}

TEST(FioFixedInput, ImpliedDecimalsAndScaleFactorKeepTheNearestValue) {
    struct Case {
        const char* format;
        const char* record;
        const char* value;  // the decimal the field stands for
    };
    for (const Case& c : std::vector<Case>{
             {"(F10.3)", "   1234567", "1234.567"},
             {"(F10.9)", "  16777217", "0.016777217"},
             {"(-3PF10.0)", "    1.2345", "1234.5"},
             {"(2PF10.0)", "      0.07", "0.0007"},
             {"(BZ,F10.2)", "  1.1     ", "1.1"},
             {"(BZ,F10.2)", "  11      ", "110000"},
             {"(F10.2)", "  1 1     ", "0.11"},
         }) {
        SCOPED_TRACE(std::string(c.format) + " \"" + c.record + "\"");
        expect_nearest<float>(c.value, c.record, c.format, false);
        expect_nearest<double>(c.value, c.record, c.format, false);
    }
}

// ---------------------------------------------------------------- list-directed

TEST(FioListInput, ItemsContinueOverRecords) {
    fio::StringRecordSource src(Lines{"1 2", "", "  3,4  "});
    std::int32_t a = 0, b = 0, c = 0, d = 0;
    ASSERT_EQ(fio::read_list(src, {&a, &b, &c, &d}), 0);
    EXPECT_EQ(std::vector<int>({a, b, c, d}), std::vector<int>({1, 2, 3, 4}));
}

TEST(FioListInput, RestOfTheLastRecordIsDropped) {
    fio::StringRecordSource src(Lines{"1 2 3", "4 5", "skip this", "6"});
    fio::ListReader rd(src);
    std::int32_t a = 0, b = 0;
    ASSERT_EQ(rd.read({&a, &b}), 0);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    ASSERT_EQ(rd.read({&a}), 0);
    EXPECT_EQ(a, 4);
    ASSERT_EQ(rd.read({}), 0);  // an empty read skips one record
    ASSERT_EQ(rd.read({&a}), 0);
    EXPECT_EQ(a, 6);
    std::string err;
    EXPECT_EQ(rd.read({&a}, &err), fio::IOS_EOF);
    EXPECT_NE(err.find("End of file"), std::string::npos);
}

TEST(FioListInput, RepeatsAndNulls) {
    struct Case {
        const char* text;
        std::vector<double> expected;  // starting values are 9
    };
    for (const Case& c : std::vector<Case>{
             {"3*1.5 2", {1.5, 1.5, 1.5, 2}},
             {"2* 7 8", {9, 9, 7, 8}},
             {"2*,7 8", {9, 9, 7, 8}},
             {"1,,3,4", {1, 9, 3, 4}},
             {",2,3,4", {9, 2, 3, 4}},
             {"1 , 2 ,3, 4", {1, 2, 3, 4}},
             {"1,, ,4", {1, 9, 9, 4}},
             {"1 2 / 3 4", {1, 2, 9, 9}},
             {"1/", {1, 9, 9, 9}},
             {"/", {9, 9, 9, 9}},
             {"5*2", {2, 2, 2, 2}},
         }) {
        SCOPED_TRACE(c.text);
        std::vector<double> v(4, 9.0);
        ASSERT_EQ(fio::read_list(c.text, {&v[0], &v[1], &v[2], &v[3]}), 0);
        EXPECT_EQ(v, c.expected);
    }
    // A null at the end of one record and one at the start of the next.
    fio::StringRecordSource src(Lines{"1,", ",3"});
    std::vector<double> v(3, 9.0);
    ASSERT_EQ(fio::read_list(src, {&v[0], &v[1], &v[2]}), 0);
    EXPECT_EQ(v, (std::vector<double>{1, 9, 3}));
}

// Records of plain numbers are read in one pass; one that turns out to need
// the full scanner part-way (a repeat, a null, a slash, quotes, a value of
// the wrong type, too few values) is read again by it from its start.
TEST(FioListInput, PlainRecordsAndThoseThatNeedTheScanner) {
    struct Case {
        const char* text;
        int status;
        std::vector<double> expected;  // starting values are 9
    };
    for (const Case& c : std::vector<Case>{
             {"1 2 3 4 5 6", 0, {1, 2, 3, 4}},
             {"\t1,2 , 3\t4", 0, {1, 2, 3, 4}},
             {"1 2 2*4", 0, {1, 2, 4, 4}},
             {"1 2 3,,", 0, {1, 2, 3, 9}},
             {"1 2 3 /", 0, {1, 2, 3, 9}},
             {"1 2 3/", 0, {1, 2, 3, 9}},
             {"1 2 '3' 4", fio::IOS_ERR_DATA, {1, 2, 9, 9}},
             {"1 2 x 4", fio::IOS_ERR_DATA, {1, 2, 9, 9}},
             {"1 2 3", fio::IOS_EOF, {1, 2, 3, 9}},
         }) {
        SCOPED_TRACE(c.text);
        std::vector<double> v(4, 9.0);
        std::string err;
        EXPECT_EQ(fio::read_list(c.text, {&v[0], &v[1], &v[2], &v[3]}, &err), c.status) << err;
        EXPECT_EQ(v, c.expected);
        if (c.status == fio::IOS_ERR_DATA) { EXPECT_NE(err.find("item 3"), std::string::npos) << err; }
    }
    // Integer targets refuse a real value and one beyond 4 bytes, and the
    // items before it keep what they read.
    std::int32_t a = 0, b = 0, c = 0;
    std::string err;
    EXPECT_EQ(fio::read_list("5 1.5 7", {&a, &b, &c}, &err), fio::IOS_ERR_DATA);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 0);
    EXPECT_NE(err.find("\"1.5\""), std::string::npos) << err;
    EXPECT_EQ(fio::read_list("6 7 99999999999", {&a, &b, &c}, &err), fio::IOS_ERR_DATA);
    EXPECT_EQ(a, 6);
    EXPECT_EQ(b, 7);
    EXPECT_EQ(c, 0);
    // A record that runs short goes on in the next one, from a unit too.
    fio::StringRecordSource src(Lines{"1 2", "3 4 5", "6"});
    ASSERT_EQ(fio::read_list(src, {&a, &b, &c}), 0);
    EXPECT_EQ(std::vector<int>({a, b, c}), std::vector<int>({1, 2, 3}));
    ASSERT_EQ(fio::read_list(src, {&a}), 0);
    EXPECT_EQ(a, 6);
}

// One integer before the rest of a line, the commonest list read: a plain
// number is taken as it stands, anything else as the scanner reads it.
TEST(FioListInput, OneIntegerAtTheHeadOfARecord) {
    struct Case {
        const char* text;
        int status;
        std::int32_t expected;  // the starting value is 9
    };
    for (const Case& c : std::vector<Case>{
             {"         1   1.000   1.000", 0, 1},
             {"\t-7/5", 0, -7},
             {" +12,3", 0, 12},
             {"12\t3", 0, 12},
             {"12*3 4", 0, 3},               // a repeat count, not the value
             {"2* 4", 0, 9},                 // repeated nulls
             {",5", 0, 9},                   // a null value first
             {"/ 5", 0, 9},
             {"00000000012", 0, 12},         // eleven digits
             {"-2147483648", 0, -2147483647 - 1},
             {"2147483648", fio::IOS_ERR_DATA, 9},
             {"-2147483649", fio::IOS_ERR_DATA, 9},
             {"12x 3", fio::IOS_ERR_DATA, 9},
             {"12.0", fio::IOS_ERR_DATA, 9},
             {"'12' 3", fio::IOS_ERR_DATA, 9},
             {"   ", fio::IOS_EOF, 9},
         }) {
        SCOPED_TRACE(c.text);
        std::int32_t v = 9;
        std::string err;
        EXPECT_EQ(fio::read_list(c.text, {&v}, &err), c.status) << err;
        EXPECT_EQ(v, c.expected);
        if (c.status == 0) { EXPECT_TRUE(err.empty()) << err; }
        // A unit's record reads the same.
        fio::StringRecordSource src(Lines{c.text});
        std::int32_t w = 9;
        EXPECT_EQ(fio::read_list(src, {&w}), c.status);
        EXPECT_EQ(w, c.expected);
    }
}

// Reals of a plain record are read where they stand: each takes the value
// the general decode gives its text, whatever form the text has and
// whatever separator follows it, in single and double precision.
TEST(FioListInput, RealsOfAPlainRecordAsTheGeneralDecodeReadsThem) {
    const std::vector<std::string> values = {
        "0",     "-0",     "+0.0",    "-0.000", "1",        "12.5",     "-7.25",          "+.5",
        "5.",    ".0625",  "0.1",     "-0.3",   "10000.0",  "-9999.0",  "16777217",       "3.14159265358979",
        "1e3",   "1.5E-2", "-2.5d+1", "7+2",    "1.000000000001",       "123456789012345678",
        "1234567890123456789",      "0.000000000000000000001",          "1e30",           "99999999.5"};
    const std::vector<std::string> separators = {" ", ",", " , ", "\t", "  \t,"};
    auto general = [](const std::string& text, auto& v) {
        return fio::detail::decode_real_general(text, 0, 0, false, v);
    };
    for (std::size_t i = 0; i < values.size(); ++i)
        for (const std::string& sep : separators) {
            // The value before another and at the end of the record.
            const std::string& a = values[i];
            const std::string& b = values[(i * 7 + 3) % values.size()];
            const std::string text = " " + a + sep + b;
            SCOPED_TRACE(text);
            float fa = 0, fb = 0, ga = 0, gb = 0;
            double da = 0, db = 0, ha = 0, hb = 0;
            ASSERT_TRUE(general(a, ga) && general(b, gb) && general(a, ha) && general(b, hb));
            ASSERT_EQ(fio::read_list(text, {&fa, &fb}), 0);
            ASSERT_EQ(fio::read_list(text, {&da, &db}), 0);
            EXPECT_EQ(std::bit_cast<std::uint32_t>(fa), std::bit_cast<std::uint32_t>(ga));
            EXPECT_EQ(std::bit_cast<std::uint32_t>(fb), std::bit_cast<std::uint32_t>(gb));
            EXPECT_EQ(std::bit_cast<std::uint64_t>(da), std::bit_cast<std::uint64_t>(ha));
            EXPECT_EQ(std::bit_cast<std::uint64_t>(db), std::bit_cast<std::uint64_t>(hb));
        }
    // A value that runs into something other than a separator is not
    // a plain value: the scanner reads it.
    float x = 9, y = 9;
    std::string err;
    EXPECT_EQ(fio::read_list("1.5x 2", {&x, &y}, &err), fio::IOS_ERR_DATA);
    EXPECT_EQ(x, 9.0f);
    EXPECT_NE(err.find("\"1.5x\""), std::string::npos) << err;
    EXPECT_EQ(fio::read_list("2*1.5", {&x, &y}), 0);
    EXPECT_EQ(x, 1.5f);
    EXPECT_EQ(y, 1.5f);
}

TEST(FioListInput, RepeatBeyondTheListEndsWithTheRead) {
    fio::StringRecordSource src(Lines{"5*2", "7"});
    fio::ListReader rd(src);
    std::int32_t a = 0, b = 0;
    ASSERT_EQ(rd.read({&a, &b}), 0);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 2);
    ASSERT_EQ(rd.read({&a}), 0);
    EXPECT_EQ(a, 7);
}

TEST(FioListInput, TextItems) {
    std::string a, b, c, d;
    ASSERT_EQ(fio::read_list("'it''s' \"a b\" plain,\"x\"\"y\"", {&a, &b, &c, &d}), 0);
    EXPECT_EQ(a, "it's");
    EXPECT_EQ(b, "a b");
    EXPECT_EQ(c, "plain");
    EXPECT_EQ(d, "x\"y");

    // Unquoted text ends at a slash, which also ends the read.
    a = b = "?";
    ASSERT_EQ(fio::read_list("abc/def", {&a, &b}), 0);
    EXPECT_EQ(a, "abc");
    EXPECT_EQ(b, "?");

    // Quoted text goes on in the next record; the record end adds nothing.
    fio::StringRecordSource src(Lines{"'abc", "def' next"});
    ASSERT_EQ(fio::read_list(src, {&a, &b}), 0);
    EXPECT_EQ(a, "abcdef");
    EXPECT_EQ(b, "next");

    ASSERT_EQ(fio::read_list("2*'a b' c:\\dir\\f.txt", {&a, &b, &c}), 0);
    EXPECT_EQ(a, "a b");
    EXPECT_EQ(b, "a b");
    EXPECT_EQ(c, "c:\\dir\\f.txt");
}

TEST(FioListInput, NumbersAndLogicals) {
    double x = 0, y = 0, z = 0, w = 0;
    ASSERT_EQ(fio::read_list("1.5D3 2.0d-1 1.5-3\t-7", {&x, &y, &z, &w}), 0);
    EXPECT_DOUBLE_EQ(x, 1500.0);
    EXPECT_DOUBLE_EQ(y, 0.2);
    EXPECT_DOUBLE_EQ(z, 0.0015);
    EXPECT_DOUBLE_EQ(w, -7.0);

    bool a = false, b = true, c = false, d = true, e = false;
    ASSERT_EQ(fio::read_list("T F .TRUE. .false. t", {&a, &b, &c, &d, &e}), 0);
    EXPECT_TRUE(a);
    EXPECT_FALSE(b);
    EXPECT_TRUE(c);
    EXPECT_FALSE(d);
    EXPECT_TRUE(e);

    std::int32_t i = 0;
    std::int64_t j = 0;
    float f = 0;
    ASSERT_EQ(fio::read_list("  -12 3000000000 0.1 ", {&i, &j, &f}), 0);
    EXPECT_EQ(i, -12);
    EXPECT_EQ(j, 3000000000LL);
    EXPECT_EQ(f, 0.1f);
}

TEST(FioListInput, BadItemsAreErrors) {
    struct Case {
        const char* text;
        fio::FTarget::Kind kind;
        const char* in_message;
    };
    for (const Case& c : std::vector<Case>{
             {"1.5", fio::FTarget::Kind::I32, "\"1.5\""},
             {"3000000000", fio::FTarget::Kind::I32, "\"3000000000\""},
             {"'12'", fio::FTarget::Kind::I32, "\"12\""},
             {"abc", fio::FTarget::Kind::F64, "\"abc\""},
             {"1.5x", fio::FTarget::Kind::F64, "\"1.5x\""},
             {"yes", fio::FTarget::Kind::Bool, "\"yes\""},
             {"0*5", fio::FTarget::Kind::F64, "\"0\""},
             {"'ab'c", fio::FTarget::Kind::Str, "ab"},
             {"NaN", fio::FTarget::Kind::F64, "\"NaN\""},
             {"-inf", fio::FTarget::Kind::F64, "\"-inf\""},
             {"Infinity", fio::FTarget::Kind::F64, "\"Infinity\""},
             {"nan(1)", fio::FTarget::Kind::F64, "\"nan(1)\""},
         }) {
        SCOPED_TRACE(c.text);
        std::int32_t i = 0;
        double d = 0;
        bool b = false;
        std::string s;
        fio::FTarget t = c.kind == fio::FTarget::Kind::I32    ? fio::FTarget(&i)
                         : c.kind == fio::FTarget::Kind::F64  ? fio::FTarget(&d)
                         : c.kind == fio::FTarget::Kind::Bool ? fio::FTarget(&b)
                                                              : fio::FTarget(&s);
        std::string err;
        EXPECT_EQ(fio::read_list(c.text, {t}, &err), fio::IOS_ERR_DATA);
        EXPECT_NE(err.find(c.in_message), std::string::npos) << err;
    }
}

TEST(FioListInput, EndOfFileBeforeTheListIsFull) {
    std::int32_t a = 0, b = 0, c = -1;
    std::string err;
    EXPECT_EQ(fio::read_list("1 2", {&a, &b, &c}, &err), fio::IOS_EOF);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, -1);
    fio::StringRecordSource empty(Lines{});
    EXPECT_EQ(fio::read_list(empty, {&a}), fio::IOS_EOF);
    fio::StringRecordSource open_quote(Lines{"'abc"});
    std::string s;
    EXPECT_EQ(fio::read_list(open_quote, {&s}), fio::IOS_EOF);
}

TEST(FioListInput, ArraysReadFreeFormat) {
    Lines lines;
    std::string line;
    for (int k = 1; k <= 25; ++k) {
        line += std::to_string(k) + ".5 ";
        if (k % 7 == 0) {
            lines.push_back(line);
            line.clear();
        }
    }
    lines.push_back(line + "3*0");
    fio::StringRecordSource src(lines);
    fio::ListReader rd(src);
    std::vector<float> f(20);
    std::vector<double> d(7);
    ASSERT_EQ(rd.read_array(std::span<float>(f)), 0);
    for (int k = 0; k < 20; ++k) EXPECT_EQ(f[k], static_cast<float>(k + 1) + 0.5f);
    // The first read dropped the rest of its record (21.5), so this one starts at 22.5.
    ASSERT_EQ(rd.read_array(std::span<double>(d), nullptr), 0);
    EXPECT_EQ(d, (std::vector<double>{22.5, 23.5, 24.5, 25.5, 0, 0, 0}));
}

}  // namespace
