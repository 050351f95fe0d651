// The short decodes of the common numeric fields against the general decode,
// over fields built from every part a field may have.
#include "fio_fmt_internal.hpp"
#include "field_variants.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdlib>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// Fields of the common form and of every form near it: blanks (tabs too)
// before and after, signs, leading zeros, a point or none, up to 22 digits,
// exponents of every letter and of a sign alone, embedded blanks, words and
// stray characters after the number.
std::vector<std::string> generated_fields() {
    std::mt19937 rng(20261220);
    auto pick = [&](const std::vector<std::string>& v) { return v[rng() % v.size()]; };
    auto digits = [&](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += static_cast<char>('0' + rng() % 10);
        return s;
    };
    const std::vector<std::string> lead = {"", " ", "   ", "        ", "         ", "\t", " \t "};
    const std::vector<std::string> sign = {"", "", "+", "-"};
    const std::vector<std::string> expo = {"", "", "", "E+02", "e-3", "D5", "d-12", "Q1", "+3", "-40", "E",
                                           "E+", "E 7", "E-45", "E39", "D+308", "E-400", "E99999"};
    const std::vector<std::string> tail = {"", "", "", " ", "   ", "\t", "x", " 1", "..", ".", "-", "1 2"};
    std::vector<std::string> out = {"", " ", "        ", "\t", "+", "-", ".", "+.", "-.", " - 5", "0", "-0",
                                    "-0.000", "16777216", "16777217", "33554435", "9007199254740993",
                                    "999999999999999999", "1000000000000000000", "9223372036854775807",
                                    "-9223372036854775808", "9223372036854775808", "0.1", "1.", "1e10"};
    // Numbers in fields of the widths the input files use, right-aligned as
    // written, or left-aligned.
    for (int n = 0; n < 20000; ++n) {
        std::string num = pick(sign) + (rng() % 5 == 0 ? std::string(1, '0') : std::string()) +
                          digits(static_cast<int>(rng() % 7));
        if (rng() % 3 != 0) num += "." + digits(static_cast<int>(rng() % 5));
        if (rng() % 8 == 0) num.insert(rng() % (num.size() + 1), 1, "-+ .e"[rng() % 5]);
        const std::size_t w = std::vector<std::size_t>{8, 10, 12, 15}[rng() % 4];
        if (num.size() > w) continue;
        const std::string pad(w - num.size(), ' ');
        out.push_back(rng() % 4 == 0 ? num + pad : pad + num);
    }
    for (int n = 0; n < 60000; ++n) {
        std::string f = pick(lead) + pick(sign);
        const int int_digits = static_cast<int>(rng() % 12);
        std::string body = (rng() % 4 == 0 ? std::string(rng() % 4, '0') : std::string()) + digits(int_digits);
        if (rng() % 3 != 0) {
            body += '.';
            // Zeros after the point bring small digits to large powers of ten.
            if (rng() % 4 == 0) body += std::string(rng() % 12, '0');
            body += digits(static_cast<int>(rng() % (rng() % 5 == 0 ? 22 : 8)));
        }
        if (rng() % 10 == 0 && body.size() > 2) body.insert(body.begin() + 1, ' ');
        // Half of them in the common form: no exponent, nothing after.
        f += rng() % 2 == 0 ? body + std::string(rng() % 3, ' ') : body + pick(expo) + pick(tail);
        out.push_back(f);
    }
    return out;
}

template <class T>
std::uint64_t bits(T v) {
    if constexpr (sizeof(T) == 4) return std::bit_cast<std::uint32_t>(v);
    else return std::bit_cast<std::uint64_t>(v);
}

// The value of a field of the common form by the full conversion: its
// digits, scaled by its fraction digits, or by d when it has no point, and by
// the scale factor.
template <class T>
T nearest(const std::string& f, int d, int k) {
    std::string text;
    long frac = -1;
    for (char c : f) {
        if (c == '-') text += c;
        if (c >= '0' && c <= '9') {
            text += c;
            if (frac >= 0) ++frac;
        }
        if (c == '.') frac = 0;
    }
    if (text.empty() || text == "-") return T(0);
    text += "e" + std::to_string(-k - (frac >= 0 ? frac : d));
    T v{};
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

template <class T>
void compare_reals(const std::vector<std::string>& fields, int& short_taken) {
    for (const std::string& f : fields)
        for (int d : {0, 2, 7})
            for (int k : {0, 1, -2, 12, -11})
                for (bool bz : {false, true}) {
                    T general = T(-7), read = T(-7), shortform = T(-7);
                    const bool ok_general = fio::detail::decode_real_general(f, d, k, bz, general);
                    const bool ok_read = fio::detail::decode_real(f, d, k, bz, read);
                    SCOPED_TRACE("field \"" + f + "\" d " + std::to_string(d) + " k " + std::to_string(k) +
                                 (bz ? " BZ" : " BN"));
                    ASSERT_EQ(ok_read, ok_general);
                    if (ok_general) {
                        ASSERT_EQ(bits(read), bits(general)) << read << " against " << general;
                    }
                    // The short form alone: where it takes a field it gives
                    // the general decode's value (it is used under BN only).
                    if (!bz && fio::detail::plain_real(f, d, k, shortform)) {
                        ++short_taken;
                        ASSERT_TRUE(ok_general);
                        ASSERT_EQ(bits(shortform), bits(general)) << shortform << " against " << general;
                        // Both take short routes; the nearest value of the
                        // type is the full conversion's.
                        ASSERT_EQ(bits(shortform), bits(nearest<T>(f, d, k))) << shortform;
                    }
                }
}

TEST(FioDecode, RealFieldsReadByTheShortFormAsByTheGeneralDecode) {
    const std::vector<std::string> fields = generated_fields();
    int taken_float = 0, taken_double = 0;
    compare_reals<float>(fields, taken_float);
    compare_reals<double>(fields, taken_double);
    // The comparison means something only when the short form takes many
    // of the fields.
    EXPECT_GT(taken_float, 20000);
    EXPECT_GT(taken_double, 50000);
}

TEST(FioDecode, IntegerFieldsReadByTheShortFormAsByTheGeneralDecode) {
    std::vector<std::string> fields = generated_fields();
    // Integers of every length to beyond the 64-bit range, with blanks.
    std::mt19937 rng(64);
    for (int n = 0; n < 20000; ++n) {
        std::string f(rng() % 6, ' ');
        f += "+-"[rng() % 2];
        if (rng() % 3 == 0) f.pop_back();
        for (int i = 0, len = static_cast<int>(rng() % 22); i < len; ++i) f += static_cast<char>('0' + rng() % 10);
        f += std::string(rng() % 3, ' ');
        fields.push_back(f);
    }
    int taken = 0;
    for (const std::string& f : fields)
        for (bool bz : {false, true}) {
            std::int64_t general = -7, read = -7, shortform = -7;
            const bool ok_general = fio::detail::decode_int_general(f, bz, general);
            SCOPED_TRACE("field \"" + f + (bz ? "\" BZ" : "\" BN"));
            ASSERT_EQ(fio::detail::decode_int(f, bz, read), ok_general);
            if (ok_general) {
                ASSERT_EQ(read, general);
            }
            if (!bz && fio::detail::plain_int(f, shortform)) {
                ++taken;
                ASSERT_TRUE(ok_general);
                ASSERT_EQ(shortform, general);
            }
        }
    EXPECT_GT(taken, 10000);
}

// Right-aligned numbers of up to eight characters in fields of 7 to 17
// columns: a sign or none, a point in every column of the number or none,
// blanks after it, a stray character in any column. Eight columns are read
// at a time, so every place of the sign and the point against the field's
// last eight columns, and fields just too narrow or wide for that, must give
// what the general decode gives.
TEST(FioDecode, NumbersInEveryColumnOfTheLastEightAsTheGeneralDecode) {
    std::vector<std::string> fields;
    for (const std::string sign : {"", "-", "+"})
        for (int digits = 0; digits <= 8; ++digits)
            for (int point = -1; point <= digits; ++point) {
                std::string num = sign;
                for (int i = 0; i < digits; ++i) {
                    if (i == point) num += '.';
                    num += static_cast<char>('1' + (i * 7 + digits) % 9);
                }
                if (point == digits) num += '.';
                for (std::size_t w : {7, 8, 9, 12, 16, 17})
                    for (std::size_t after : {0, 1}) {
                        if (num.size() + after > w) continue;
                        const std::string f = std::string(w - num.size() - after, ' ') + num + std::string(after, ' ');
                        fio_test::push_with_each_column_as(fields, f, "x.-0");
                    }
            }
    for (const std::string& f : fields) {
        SCOPED_TRACE("field \"" + f + '"');
        for (int d : {0, 3}) {
            float general = -7, read = -7;
            const bool ok = fio::detail::decode_real_general(f, d, 0, false, general);
            ASSERT_EQ(fio::detail::decode_real(f, d, 0, false, read), ok) << d;
            if (ok) {
                ASSERT_EQ(bits(read), bits(general)) << d;
            }
        }
        std::int64_t general = -7, read = -7;
        const bool ok = fio::detail::decode_int_general(f, false, general);
        ASSERT_EQ(fio::detail::decode_int(f, false, read), ok);
        if (ok) {
            ASSERT_EQ(read, general);
        }
    }
}

// Fields of one to eight columns read where the columns before them in
// their record may be read along (room): a sign, a point, a blank or a
// stray character in every column, numbers of every length, and columns
// before the field that hold digits, signs and points of their own, which
// must not count. With too little room, or none, the field is read as
// before; every way must give what the general decode gives.
TEST(FioDecode, NarrowFieldsAfterOtherColumnsAsTheGeneralDecode) {
    std::vector<std::string> fields = {"", " ", "-", "+", ".", "-.", "+."};
    for (std::size_t w = 1; w <= 8; ++w)
        for (std::size_t len = 1; len <= w; ++len)
            for (const std::string sign : {"", "-", "+"}) {
                if (sign.size() >= len && !sign.empty()) continue;
                std::string num = sign;
                while (num.size() < len) num += static_cast<char>('1' + (num.size() * 5 + w) % 9);
                for (std::size_t after = 0; after + len <= w; ++after) {
                    const std::string f = std::string(w - len - after, ' ') + num + std::string(after, ' ');
                    fio_test::push_with_each_column_as(fields, f, ".-+ x0E\t");
                }
            }
    // Columns before the field: the kinds of text a neighbouring field holds.
    const std::vector<std::string> before = {"12345678", "-.9+-.9+", "        ", "xxxxxxxx", "\t0.5E+1-"};
    int short_taken = 0;
    for (const std::string& f : fields) {
        SCOPED_TRACE("field \"" + f + '"');
        float general_f = -7;
        const bool ok_f = fio::detail::decode_real_general(f, 2, 0, false, general_f);
        std::int64_t general_i = -7;
        const bool ok_i = fio::detail::decode_int_general(f, false, general_i);
        for (const std::string& b : before)
            for (std::size_t room = 0; room <= b.size(); ++room) {
                const std::string record = b.substr(b.size() - room) + f;
                const std::string_view field = std::string_view(record).substr(room);
                SCOPED_TRACE("after \"" + b.substr(b.size() - room) + '"');
                float x = -7;
                if (fio::detail::plain_real_here(field, 2, 0, x, room)) {
                    ++short_taken;
                    ASSERT_TRUE(ok_f);
                    ASSERT_EQ(bits(x), bits(general_f)) << x << " against " << general_f;
                }
                std::int64_t v = -7;
                ASSERT_EQ(fio::detail::decode_int(field, false, v, room), ok_i);
                if (ok_i) {
                    ASSERT_EQ(v, general_i);
                }
                v = -7;
                if (fio::detail::plain_int(field, v, room)) {
                    ASSERT_TRUE(ok_i);
                    ASSERT_EQ(v, general_i);
                }
            }
    }
    EXPECT_GT(short_taken, 10000);
}

}  // namespace

namespace {

// Awkward fields and the values they must give, from the C library's own
// conversion of the number they hold (blanks inside the field dropped).
TEST(FioDecode, AwkwardFieldsGiveTheNearestValue) {
    struct Case {
        const char* field;
        const char* number;  // as strtof/strtod read it
    };
    const Case cases[] = {
        // Right-aligned numbers as the input files write them, and others.
        {"   0.500", "0.5"}, {" -9999.0", "-9999.0"}, {"       150.000", "150"}, {"  9950.000", "9950"},
        {"+.000001", "0.000001"}, {"1234567.", "1234567"}, {".1234567", "0.1234567"}, {"-.5     ", "-0.5"},
        // Zeros, signed zeros, blanks (dropped inside the number).
        {"       0", "0"}, {"      -0", "-0"}, {"-0000000", "-0"}, {"        ", "0"}, {"1      2.5", "12.5"},
        // Digits beyond a float's 24 bits, halfway cases ending at an even
        // and at an odd last bit, many digits.
        {"99999999", "99999999"}, {"16777217", "16777217"}, {"16777219", "16777219"}, {"  8388608.5", "8388608.5"},
        {"  8388609.5", "8388609.5"}, {"0.33333334", "0.33333334"}, {"0.0000001", "1e-7"},
        // The ends of the float range: the largest, the smallest normal and
        // subnormal numbers, and below the subnormals.
        {"3.4028235E+38", "3.4028235E+38"}, {"   3.4028235", "3.4028235"}, {"1.1754944E-38", "1.1754944E-38"},
        {"1.4E-45", "1.4E-45"}, {"-1.0E-46", "-1.0E-46"},
        // Powers of ten that a float does not hold: one rounding of the
        // digits times 10**12 in float would miss the nearest value.
        {"0.000001234590", "1234590e-12"}, {"  1234569E11", "1234569e11"}, {"1234612E-11", "1234612e-11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("field \"") + c.field + '"');
        float f = -7;
        double d = -7;
        ASSERT_TRUE(fio::detail::decode_real(c.field, 0, 0, false, f));
        ASSERT_TRUE(fio::detail::decode_real(c.field, 0, 0, false, d));
        EXPECT_EQ(bits(f), bits(std::strtof(c.number, nullptr)));
        EXPECT_EQ(bits(d), bits(std::strtod(c.number, nullptr)));
    }
    struct IntCase {
        const char* field;
        std::int64_t value;
    };
    const IntCase ints[] = {{"         1", 1},       {"      5000", 5000},   {"99999999", 99999999},
                            {"-9999999", -9999999},  {"      -0", 0},        {"+0000001", 1},
                            {"1       5", 15},       {"        ", 0},        {"  12345678", 12345678}};
    for (const IntCase& c : ints) {
        std::int64_t v = -7;
        ASSERT_TRUE(fio::detail::decode_int(c.field, false, v)) << c.field;
        EXPECT_EQ(v, c.value) << c.field;
    }
    // What is no number stays refused.
    for (const char* bad : {"   1.2.3", "   +-123", "       .", "  +    "}) {
        float f = -7;
        EXPECT_FALSE(fio::detail::decode_real(bad, 0, 0, false, f)) << bad;
    }
    for (const char* bad : {"     1.5", "  1-2345", "   +-123", "12345.78", "      1."}) {
        std::int64_t v = -7;
        EXPECT_FALSE(fio::detail::decode_int(bad, false, v)) << bad;
    }
}

}  // namespace
