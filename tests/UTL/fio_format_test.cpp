// Edit lists: compiling formats and formatted output.
#include "fio_format.hpp"
#include "fio_fmt_internal.hpp"
#include "vesk_stop.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <tuple>

namespace {

using fio::FValue;
using Records = std::vector<std::string>;

Records write(const std::string& format, const std::vector<FValue>& values) {
    fio::Format fmt(format);
    EXPECT_TRUE(fmt.ok()) << fmt.error();
    Records out;
    std::string err;
    EXPECT_EQ(fio::write_formatted(fmt, values, out, &err), 0) << err;
    return out;
}

struct OutCase {
    const char* format;
    std::vector<FValue> values;
    Records expected;
};

void run_cases(const std::vector<OutCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(write(c.format, c.values), c.expected);
    }
}

TEST(FioFormatOutput, ExponentForms) {
    const double inf = std::numeric_limits<double>::infinity();
    run_cases({
        {"(E12.4)", {1234.5678}, {"  0.1235E+04"}},
        {"(E12.4)", {-0.00012346}, {" -0.1235E-03"}},
        {"(E10.4)", {1.234}, {"0.1234E+01"}},
        {"(E10.4)", {-1.234}, {"-.1234E+01"}},  // no room for the leading zero
        {"(E8.4)", {1.234}, {"********"}},
        {"(E12.4)", {0.0}, {"  0.0000E+00"}},
        {"(E12.4)", {1.234e99}, {"  0.1234+100"}},  // three-digit exponent drops the E
        {"(E12.4E3)", {1.234e99}, {" 0.1234E+100"}},
        {"(E12.4E1)", {1.234e12}, {"************"}},
        {"(1PE12.4)", {1234.5678}, {"  1.2346E+03"}},
        {"(1PE13.5)", {-0.5}, {" -5.00000E-01"}},
        {"(1PE12.4)", {0.0}, {"  0.0000E+00"}},
        {"(2PE12.4)", {1234.5678}, {"  12.346E+02"}},
        {"(-1PE12.4)", {1234.5678}, {"  0.0123E+05"}},
        {"(ES12.4)", {1234.5678}, {"  1.2346E+03"}},
        {"(ES12.4)", {0.000123456}, {"  1.2346E-04"}},
        {"(ES10.3)", {9.9996}, {" 1.000E+01"}},  // rounding carries into the exponent
        {"(D12.4)", {1234.5678}, {"  0.1235D+04"}},
        {"(E12.4)", {inf}, {"    Infinity"}},
        {"(E12.4)", {-inf}, {"   -Infinity"}},
        {"(E5.1)", {-inf}, {" -Inf"}},
        {"(E12.4)", {std::nan("")}, {"         NaN"}},
    });
}

// Digits of E and ES fields are the exact binary value rounded to nearest,
// compared with the C library's rounding of the same value: values whose
// shortest decimal form ends on the rounding digit or just past it (a "5"
// there is a tie only in the exact value), carries into a new decade, float
// values seen as doubles, and random floats and doubles of every magnitude.
TEST(FioFormatOutput, ExponentDigitsRoundTheExactValue) {
    std::vector<double> xs = {0.125, 0.5, 1.0, 2.5, 9999999.5, 99999995.0, 1234567.5, 1.0000005, 1.00000050000001,
                              0.99999995, 0.999999949999, 9.9999995e-5, 1e-8, 3.0e7, 123456.75, 6.02214076e23,
                              1.5e-300 * 1e290, static_cast<double>(0.1f), static_cast<double>(1.0e-7f),
                              static_cast<double>(3.4e38f), static_cast<double>(1.17549435e-38f), -9999.0, 1e22};
    std::mt19937_64 gen(20261219);
    std::uniform_int_distribution<std::uint32_t> fbits(0x00800000u, 0x7f7fffffu);
    std::uniform_int_distribution<int> e10(-95, 95);
    std::uniform_real_distribution<double> mant(1.0, 10.0);
    for (int i = 0; i < 4000; ++i) {
        const std::uint32_t b = fbits(gen);
        float f;
        std::memcpy(&f, &b, sizeof f);
        if (std::fabs(std::log10(f)) < 95.0f) xs.push_back(f);
        xs.push_back(mant(gen) * std::pow(10.0, e10(gen)));
    }
    for (double x : xs) {
        for (double v : {x, -x}) {
            for (int d : {1, 3, 6, 7, 8, 14}) {
                char ref[64];
                std::snprintf(ref, sizeof ref, "%*.*E", d + 10, d, v);
                const std::string es = "(ES" + std::to_string(d + 10) + "." + std::to_string(d) + ")";
                ASSERT_EQ(write(es, {v}), Records{ref}) << es << " of " << ref;
                ASSERT_EQ(write(es, {FValue(static_cast<float>(v))}), write(es, {static_cast<double>(static_cast<float>(v))}));
            }
            // G15.7 and the digits of its E form agree with the library's.
            char ref[64];
            std::snprintf(ref, sizeof ref, "%.6E", v);
            const std::string g = write("(G15.7)", {v}).front();
            const std::string mine = write("(1PE14.6)", {v}).front();
            ASSERT_EQ(mine.substr(mine.find_first_not_of(' ')), ref);
            ASSERT_EQ(g.size(), 15u) << g;
        }
    }
}

TEST(FioFormatOutput, ScaleFactorOutOfRangeIsAnError) {
    for (const char* f : {"(-4PE12.4)", "(6PE12.4)"}) {
        SCOPED_TRACE(f);
        Records out;
        std::string err;
        EXPECT_EQ(fio::write_formatted(fio::Format(f), std::vector<FValue>{1.0}, out, &err), fio::IOS_ERR_FORMAT);
        EXPECT_NE(err.find("scale factor"), std::string::npos) << err;
    }
}

TEST(FioFormatOutput, GeneralEditChoosesFixedInsideItsRange) {
    run_cases({
        {"(G12.5)", {1.0}, {"  1.0000    "}},
        {"(G12.5)", {-1.5}, {" -1.5000    "}},
        {"(G12.5)", {0.0}, {"  0.0000    "}},
        {"(G12.5)", {0.1}, {" 0.10000    "}},            // lower boundary: fixed
        {"(G12.5)", {0.099999}, {" 0.99999E-01"}},       // below it: exponent form
        {"(G12.5)", {0.0999996}, {" 0.10000    "}},      // rounds up into the range
        {"(G12.5)", {99999.4}, {"  99999.    "}},
        {"(G12.5)", {99999.6}, {" 0.10000E+06"}},        // rounds out of the range
        {"(G12.5)", {100000.0}, {" 0.10000E+06"}},       // 10**d: exponent form
        {"(G12.5E3)", {1.0}, {" 1.0000     "}},          // e+2 blanks stand in for the exponent
        {"(1PG12.5)", {1.0}, {"  1.0000    "}},          // scale factor ignored inside the range
        {"(1PG12.5)", {1.0e7}, {" 1.00000E+07"}},        // and applied outside it
        {"(G14.6)", {-123456.7}, {"  -123457.    "}},
        {"(G14.6)", {-1234567.0}, {" -0.123457E+07"}},
        {"(G6.2)", {42}, {"    42"}},                    // integers edit as Iw
        {"(G3.1)", {true}, {"  T"}},
        {"(G5.1)", {"ab"}, {"   ab"}},
    });
}

TEST(FioFormatOutput, FixedForms) {
    const double inf = std::numeric_limits<double>::infinity();
    run_cases({
        {"(F8.3)", {3.14159}, {"   3.142"}},
        {"(F8.3)", {-3.14159}, {"  -3.142"}},
        {"(F6.2)", {2.675}, {"  2.67"}},  // the binary value lies below 2.675
        {"(F6.2)", {9.999}, {" 10.00"}},
        {"(F4.0)", {12.3}, {" 12."}},
        {"(F3.0)", {0.3}, {" 0."}},
        {"(F5.3)", {0.5}, {"0.500"}},
        {"(F4.3)", {0.5}, {".500"}},
        {"(F5.2)", {-0.001}, {"-0.00"}},  // the sign of a negative value is kept
        {"(F4.1)", {123.4}, {"****"}},
        {"(F4.1)", {-10.0}, {"****"}},
        {"(F15.03)", {2.5}, {"          2.500"}},
        {"(F0.2)", {-3.14159}, {"-3.14"}},
        {"(1PF8.3)", {1.5}, {"  15.000"}},
        {"(F8.2)", {inf}, {"Infinity"}},
        {"(F8.2)", {-inf}, {"    -Inf"}},
        {"(F2.0)", {inf}, {"**"}},
        {"(F20.15)", {0.1f}, {"   0.100000001490116"}},  // a float prints its own value
        {"(F20.15)", {0.1}, {"   0.100000000000000"}},
        // Zero in every width: its own digits, the sign of a negative zero
        // kept, the leading zero only where it fits.
        {"(F8.3)", {0.0}, {"   0.000"}},
        {"(F8.3)", {-0.0}, {"  -0.000"}},
        {"(F4.3)", {0.0f}, {".000"}},
        {"(F3.0)", {0.0}, {" 0."}},
        {"(F0.2)", {0.0}, {"0.00"}},
        {"(F2.3)", {0.0}, {"**"}},
        {"(1PF8.3)", {0.0}, {"   0.000"}},
        {"(-2PF8.3)", {0.0}, {"   0.000"}},
        {"(G15.7)", {0.0f}, {"   0.000000    "}},
        {"(G15.7)", {-0.0f}, {"  -0.000000    "}},
    });
}

TEST(FioFormatOutput, IntegersLogicalsAndText) {
    run_cases({
        {"(I5)", {42}, {"   42"}},
        {"(I5)", {-42}, {"  -42"}},
        {"(I5.3)", {7}, {"  007"}},
        {"(I5.3)", {-7}, {" -007"}},
        {"(I4.0)", {0}, {"    "}},
        {"(I3)", {-99}, {"-99"}},
        {"(I3)", {1234}, {"***"}},
        {"(I3)", {-100}, {"***"}},
        {"(I0)", {-1234567}, {"-1234567"}},
        {"(I20)", {std::numeric_limits<std::int64_t>::min()}, {"-9223372036854775808"}},
        {"(SP,I3,SS,I3)", {5, 5}, {" +5  5"}},
        {"(L3)", {true}, {"  T"}},
        {"(L1)", {false}, {"F"}},
        {"(A5)", {"abc"}, {"  abc"}},
        {"(A2)", {"abc"}, {"ab"}},
        {"(A)", {"abc"}, {"abc"}},
        {"(5HHello,I2)", {1}, {"Hello 1"}},
        {"('it''s',\"\"\"q\"\"\")", {}, {"it's\"q\""}},
    });
}

TEST(FioFormatOutput, PositioningAndRecords) {
    run_cases({
        {"(I3,2X,I3)", {1, 2}, {"  1    2"}},
        {"(T5,I2,T1,I2)", {1, 2}, {" 2   1"}},
        {"(I4,TL2,I2)", {1234, 56}, {"1256"}},
        {"(I2,TR3,I2)", {1, 2}, {" 1    2"}},
        {"(I2,5X)", {1}, {" 1"}},  // positioning alone writes nothing
        {"(I2/I2)", {1, 2}, {" 1", " 2"}},
        {"(I2//I2)", {1, 2}, {" 1", "", " 2"}},
        {"(I2,2/I2)", {1, 2}, {" 1", "", " 2"}},
        {"(I5)", {}, {""}},
        {"('hello')", {}, {"hello"}},
        {"(I2,' units')", {1}, {" 1 units"}},  // text up to the next data descriptor
        {"(I2,:,' units')", {1}, {" 1"}},
        {"(I2/)", {1}, {" 1", ""}},
    });
}

TEST(FioFormatOutput, RepeatGroupsAndReversion) {
    run_cases({
        {"(2(I2,'x'))", {1, 2}, {" 1x 2x"}},
        {"(3I2)", {1, 2, 3, 4, 5}, {" 1 2 3", " 4 5"}},
        {"(I2,' u')", {1, 2}, {" 1 u", " 2 u"}},
        {"(I2,2(I3))", {1, 2, 3, 4, 5, 6, 7}, {" 1  2  3", "  4  5", "  6  7"}},
        // Reversion goes to the last top-level group with its repeat count.
        {"('a',I1,2(I2),3(I3))", {1, 2, 3, 4, 5, 6, 7, 8}, {"a1 2 3  4  5  6", "  7  8"}},
        // ... not to a group nested inside it.
        {"(I1,2(I2,(I3)))", {1, 2, 3, 4, 5, 6, 7}, {"1 2  3 4  5", " 6  7"}},
        {"(1X,2(I1,1X))", {1, 2, 3}, {" 1 2", "3"}},
        // Without outer parentheses, and a list of two groups.
        {"I3,I3", {1, 2}, {"  1  2"}},
        {"(I2),(I3)", {1, 2}, {" 1  2"}},
        {"  ( 1 0 F 8 . 3 ) ", {1.5}, {"   1.500"}},  // blanks are insignificant
        {"(i3,f5.1)", {1, 2.5}, {"  1  2.5"}},
    });
}

TEST(FioFormatOutput, ScaleFactorStaysForTheRestOfTheStatement) {
    // A classic surprise kept faithfully: 1P applies to the F after the E.
    run_cases({
        {"(1PE10.3,F8.3)", {1.5, 2.5}, {" 1.500E+00  25.000"}},
        {"(1P10E12.4)", {1.0, 2.0, 3.0}, {"  1.0000E+00  2.0000E+00  3.0000E+00"}},
        {"(1P,2E11.3,0P,F6.2)", {1.0, -2.0, 3.0}, {"  1.000E+00 -2.000E+00  3.00"}},
        {"(1PE10.3)", {1.0, 2.0}, {" 1.000E+00", " 2.000E+00"}},  // survives reversion
    });
}

TEST(FioFormatOutput, ArraysWithoutValueObjects) {
    fio::Format fmt("(3F6.1)");
    std::vector<float> f{1.0f, 2.5f, -3.25f, 4.0f};
    std::vector<double> d{1.0, 2.5, -3.25, 4.0};
    std::vector<std::int32_t> i{1, 2, 3, 4};
    Records rf, rd, ri;
    ASSERT_EQ(fio::write_formatted_array(fmt, std::span<const float>(f), rf), 0);
    ASSERT_EQ(fio::write_formatted_array(fmt, std::span<const double>(d), rd), 0);
    EXPECT_EQ(rf, (Records{"   1.0   2.5  -3.2", "   4.0"}));  // -3.25 is a tie: to even
    EXPECT_EQ(rd, rf);
    std::string err;
    EXPECT_EQ(fio::write_formatted_array(fmt, std::span<const std::int32_t>(i), ri, &err), fio::IOS_ERR_FORMAT);
    EXPECT_NE(err.find("INTEGER"), std::string::npos) << err;
}

TEST(FioFormatOutput, WrongTypeOrMissingDescriptorIsReported) {
    struct Bad {
        const char* format;
        std::vector<FValue> values;
        const char* in_message;
    };
    for (const Bad& b : std::vector<Bad>{
             {"(I5)", {1.5}, "REAL"},
             {"(F8.2)", {3}, "INTEGER"},
             {"(A)", {1.0f}, "REAL"},
             {"(L2)", {"T"}, "CHARACTER"},
             {"('x')", {1}, "no data edit descriptor"},  // must not loop for ever
             {"()", {1}, "no data edit descriptor"},
             {"(I2,(' x'))", {1, 2}, "no data edit descriptor"},
         }) {
        SCOPED_TRACE(b.format);
        Records out;
        std::string err;
        EXPECT_EQ(fio::write_formatted(fio::Format(b.format), b.values, out, &err), fio::IOS_ERR_FORMAT);
        EXPECT_NE(err.find(b.in_message), std::string::npos) << err;
    }
}

TEST(FioFormatOutput, FormatRecordsStopsWithStatusTwoOnError) {
    try {
        fio::format_records(fio::Format("(I5)"), {2.5});
        FAIL() << "no stop";
    } catch (const vesk::VeskStop& s) {
        EXPECT_EQ(s.status(), 2);
        EXPECT_NE(s.message().find("I5"), std::string::npos) << s.message();
    }
    EXPECT_EQ(fio::format_string(fio::Format("(I2/I2)"), {1, 2}), " 1\n 2");
}

// Calls one after another, of one record and of several, longer and
// shorter than the last: each result holds its own records only.
TEST(FioFormatOutput, FormatStringResultsDoNotCarryEarlierCalls) {
    const std::string wide(300, 'x');
    EXPECT_EQ(fio::format_string(fio::Format("(A/I3/I3)"), {wide, 7, 8}), wide + "\n  7\n  8");
    EXPECT_EQ(fio::format_string(fio::Format("(I3)"), {5}), "  5");
    EXPECT_EQ(fio::format_string(fio::Format("(A)"), {wide}), wide);
    EXPECT_EQ(fio::format_string(fio::Format("(I1,T5,I1)"), {1, 2}), "1   2");
    EXPECT_EQ(fio::format_string(fio::Format("(I2/I2)"), {3, 4}), " 3\n 4");
    const std::string kept = fio::format_string(fio::Format("(F5.1)"), {1.5});
    EXPECT_EQ(fio::format_string(fio::Format("(F5.1)"), {2.5}), "  2.5");
    EXPECT_EQ(kept, "  1.5");
}

TEST(FioFormatCompile, MalformedFormatsAreReported) {
    for (const char* f : {"(I5", "I5)", "(F8)", "(F8.)", "(E12)", "(Q5)", "(I)", "(A0)", "(2)", "(P)",
                          "('abc)", "(I5,,I5)", "(I5,)", "(,I5)", "(0I5)", "(I5)xyz", "(EN12.4)", "(B8)",
                          "(T)", "(2T5)", "(F300.2)", "(FREE)", "(+I5)", "(3'ab')", "(E12.4E0)", "(10HABC)",
                          "(I99999999999)", "((((((((((((((((((((((((((((((((((((I1))))))))))))))))))))))))))))))))))))"}) {
        SCOPED_TRACE(f);
        fio::Format fmt(f);
        EXPECT_FALSE(fmt.ok());
        EXPECT_NE(fmt.error().find(f), std::string::npos) << fmt.error();
        Records out;
        std::string err;
        EXPECT_EQ(fio::write_formatted(fmt, std::vector<FValue>{1}, out, &err), fio::IOS_ERR_FORMAT);
        EXPECT_EQ(err, fmt.error());
    }
}

TEST(FioFormatCompile, CachedFormatsAreCompiledOnce) {
    const fio::Format& a = fio::cached_format("(10F8.3)");
    const fio::Format& b = fio::cached_format(std::string("(10F8.3)"));
    EXPECT_EQ(&a, &b);
    EXPECT_TRUE(a.ok());
    EXPECT_EQ(a.text(), "(10F8.3)");
    EXPECT_FALSE(fio::cached_format("(10F8)").ok());
}

TEST(FioListOutput, FixedWidthsAfterOneBlank) {
    std::string rec = fio::list_record({1, 2.5f, 2.5, true, "abc", -7});
    EXPECT_EQ(rec, std::string(" ") + "           1" + "   2.500000    " + "    2.500000000000000    " + " T" +
                       "abc" + "          -7");
    // A number wider than its field still gets a blank before it.
    EXPECT_EQ(fio::list_record({std::int64_t{-123456789012345}}), "  -123456789012345");
    EXPECT_EQ(fio::list_record({1.0e10f}), "   0.1000000E+11");
    EXPECT_EQ(fio::list_record({}), " ");
}

TEST(FioListOutput, ReadsBackWhatItWrites) {
    const float f = 0.1f;
    const double d = 1.0 / 3.0;
    const std::int64_t big = 9000000000LL;
    std::string rec = fio::list_record({f, d, big, -0.00125f, true});
    float f2 = 0, g2 = 0;
    double d2 = 0;
    std::int64_t big2 = 0;
    bool b2 = false;
    ASSERT_EQ(fio::read_list(rec, {&f2, &d2, &big2, &g2, &b2}), 0) << rec;
    EXPECT_EQ(f2, f);
    EXPECT_NEAR(d2, d, 1e-15);
    EXPECT_EQ(big2, big);
    EXPECT_EQ(g2, -0.00125f);
    EXPECT_TRUE(b2);
}


// Writers of many fixed records edit field by field: each field must equal
// what the format interpreter makes of the same value (I, F and G), across the range
// boundaries of G (fixed inside 0.1 .. 10**d after rounding, E outside),
// the values that round up across a boundary, zero and its sign, the
// undefined-value markers and numbers too wide for their field.
TEST(FioFieldAppend, FieldsEqualTheInterpretedRecord) {
    const std::vector<float> reals = {0.0f,       -0.0f,      1.0f,        -1.0f,       0.1f,       0.099999994f,
                                      0.09999999f, 9999999.0f, 9999999.5f,  10000000.0f, 1e-8f,      -9999.0f,
                                      -9999.99f,  123.456789f, 0.5f,        1e30f,       -3.4e38f,   2.5e-3f,
                                      std::numeric_limits<float>::quiet_NaN(),
                                      std::numeric_limits<float>::infinity()};
    const std::vector<std::int64_t> ints = {0, 7, -7, 99999, -9999, 100000, -10000, 2147483647};
    for (std::int64_t i : ints) {
        for (float x : reals) {
            std::string rec;
            fio::append_int_field(rec, i, 10);
            fio::append_general_field(rec, x, 15, 7);
            fio::append_blanks(rec, 5);
            fio::append_int_field(rec, i, 5);
            fio::append_general_field(rec, x, 15, 7);
            fio::append_fixed_field(rec, x, 8, 2);
            fio::append_fixed_field(rec, x, 12, 0);
            fio::append_general_field(rec, static_cast<double>(x) / 3.0, 25, 16);
            const Records want = write("(I10,G15.7,5X,I5,G15.7,F8.2,F12.0,150G15.7)", {i, x, i, x, x, x});
            Records want_d = write("(G25.16)", {static_cast<double>(x) / 3.0});
            ASSERT_EQ(want.size(), 1u);
            ASSERT_EQ(want_d.size(), 1u);
            EXPECT_EQ(rec, want[0] + want_d[0]) << "i=" << i << " x=" << x;
        }
    }
}


// kPEw.d edited field by field equals the interpreter's: the scale factor's
// digits before the point, rounding that carries into the exponent, zero and
// its sign, three-digit exponents, fields too narrow for their number, the
// special values; and a value the table of recent fields holds as a G or
// another E field is not taken for this one.
TEST(FioFieldAppend, ScaledExponentFieldsEqualTheInterpretedRecord) {
    const std::vector<double> values = {0.0,     -0.0,    1.0,     -1.0,   9.99995, 9.99994, 0.099999994, 123.456789,
                                        -9999.0, 2.5e-3,  1e-45,   3.4e38, 1e-100,  -1e200,  1e10,    0.5,
                                        std::numeric_limits<double>::quiet_NaN(),
                                        -std::numeric_limits<double>::infinity()};
    struct Edit {
        int w, d, k;
    };
    const std::vector<Edit> edits = {{12, 4, 1}, {10, 3, 0}, {14, 6, 2}, {12, 4, -2}, {8, 4, 1}};
    for (const Edit& e : edits) {
        const std::string fmt = "(" + std::to_string(e.k) + "PE" + std::to_string(e.w) + "." + std::to_string(e.d) + ")";
        for (double x : values) {
            const Records want = write(fmt, {x});
            ASSERT_EQ(want.size(), 1u);
            fio::FieldRecord rec;
            rec.g(x, e.w, e.d).text("|").e(x, e.w, e.d, e.k).text("|").e(x, e.w, e.d, e.k);
            const Records g = write("(G" + std::to_string(e.w) + "." + std::to_string(e.d) + ")", {x});
            ASSERT_EQ(g.size(), 1u);
            EXPECT_EQ(rec.view(), g[0] + "|" + want[0] + "|" + want[0]) << fmt << " of " << x;
        }
    }
}

// Iw of every width the quick way covers and beyond it, against the C
// library's integer conversion: right-justified digits, the minus sign
// needing its own column, and w asterisks for a number one column too wide.
TEST(FioFieldAppend, IntegerFieldsAgainstTheLibraryConversion) {
    const std::vector<std::int64_t> values = {0,          1,           -1,          9,          10,         -10,
                                              99,         100,         -99,         12345,      -12345,     999999999,
                                              -999999999, 2147483647,  -2147483648LL, 1000000000000LL,
                                              std::numeric_limits<std::int64_t>::max(),
                                              std::numeric_limits<std::int64_t>::min()};
    for (int w = 1; w <= 40; ++w) {
        for (std::int64_t v : values) {
            char text[64];
            const int len = std::snprintf(text, sizeof text, "%lld", static_cast<long long>(v));
            std::string want = len > w ? std::string(static_cast<std::size_t>(w), '*')
                                       : std::string(static_cast<std::size_t>(w - len), ' ') + text;
            std::string rec = "<";
            fio::append_int_field(rec, v, w);
            EXPECT_EQ(rec, "<" + want) << "v=" << v << " w=" << w;
            fio::FieldRecord fr;
            fr.text("<").i(v, w);
            EXPECT_EQ(fr.view(), "<" + want) << "v=" << v << " w=" << w;
        }
    }
}

// An integer field edited alone must equal the interpreter's Iw at the edges
// of its width: a value that just fits, one that is one digit too long or
// has no room for its sign (asterisks), the extremes of 64 bits and fields
// wider than the usual ones.
TEST(FioFieldAppend, IntegerFieldsAtTheEdgesOfTheirWidth) {
    const std::vector<std::int64_t> values = {0, 9, 10, -1, -9, -10, 12345, -12345, std::numeric_limits<std::int64_t>::max(),
                                              std::numeric_limits<std::int64_t>::min()};
    for (int w : {1, 2, 5, 6, 18, 19, 20, 24, 25, 40}) {
        for (std::int64_t v : values) {
            std::string rec = "x";
            fio::append_int_field(rec, v, w);
            const Records want = write("(I" + std::to_string(w) + ")", {v});
            ASSERT_EQ(want.size(), 1u);
            EXPECT_EQ(rec, "x" + want[0]) << "I" << w << " of " << v;
        }
    }
}

// A record kept and cleared from line to line holds exactly the fields of
// its latest line, whatever an earlier and longer one left behind, and a
// line of 150 general fields outgrows the first storage without losing a
// field.
TEST(FioFieldAppend, KeptRecordHoldsOnlyItsLatestLine) {
    fio::FieldRecord rec;
    for (int line = 0; line < 3; ++line) {
        rec.clear();
        std::string want;
        const int n = line == 1 ? 150 : 3;
        fio::append_int_field(want, line, 10);
        rec.i(line, 10);
        fio::append_blanks(want, 5);
        rec.x(5);
        for (int k = 0; k < n; ++k) {
            const float x = static_cast<float>(k * 37 + line) / 7.0f - 3.0f;
            fio::append_general_field(want, x, 15, 7);
            fio::append_fixed_field(want, x, 8, 3);
            rec.g(x, 15, 7).f(x, 8, 3);
        }
        want += "end";
        rec.text("end");
        ASSERT_EQ(rec.size(), want.size()) << "line " << line;
        EXPECT_EQ(rec.view(), want) << "line " << line;
    }
}


// The kept record's edits against the interpreter's record of the same
// layout at widths on both sides of their quick ways: integers up to 32
// columns and past them, blanks up to 32 and past them, real fields that the
// table of recent fields holds (up to 19 columns) and wider ones. Each line
// comes twice, so that its real fields also come from the table, and short
// fields follow long ones, so nothing of a field's scratch may show.
TEST(FioFieldAppend, KeptRecordEqualsTheInterpreterAtEveryWidth) {
    const std::vector<double> reals = {0.0, -0.0, 1.0, -9999.0, 0.1, 123.456789, -3.5e-7, 9999999.0, 1e30, 2.5};
    const std::vector<std::int64_t> ints = {0, 7, -7, 123456, -2147483648LL, 99999999999LL,
                                            std::numeric_limits<std::int64_t>::min()};
    fio::FieldRecord rec;
    for (int pass = 0; pass < 2; ++pass) {
        for (int w : {60, 41, 40, 33, 32, 31, 20, 19, 15, 8, 5, 2, 1}) {
            const int d = std::min(w / 2, 9);
            const int dg = std::max(1, std::min(w - 7, 16));
            const std::string ws = std::to_string(w);
            const std::string format = "(I" + ws + "," + ws + "X,F" + ws + "." + std::to_string(d) + ",G" + ws + "." +
                                       std::to_string(dg) + ",1X,I3,A)";
            for (std::size_t k = 0; k < reals.size(); ++k) {
                const double x = reals[k];
                const std::int64_t n = ints[k % ints.size()];
                rec.clear();
                rec.i(n, w).x(w).f(x, w, d).g(x, w, dg).x(1).i(n, 3).text("|");
                const Records want = write(format, {n, x, x, n, "|"});
                ASSERT_EQ(want.size(), 1u);
                EXPECT_EQ(rec.view(), want[0]) << format << " n=" << n << " x=" << x << " pass " << pass;
            }
        }
    }
}


// The significant digits of E and G fields against the C library's own
// correctly rounded conversion, over random single and double values of
// every magnitude, the exact halfway cases (integers ending in 5 beyond the
// digits kept) and the values that round up to the next power of ten.
TEST(FioFieldAppend, SignificantDigitsMatchTheLibraryConversion) {
    std::mt19937_64 rng(20261219);
    auto check = [](double x, int d) {
        char want[64];
        std::snprintf(want, sizeof want, "%.*E", d - 1, x);
        // want: d.ddddddE+xx -> mantissa digits and exponent of 0.ddd form
        std::string digits;
        const char* p = want;
        if (*p == '-') ++p;
        for (; *p != 'E'; ++p)
            if (*p != '.') digits += *p;
        const int ex = std::atoi(p + 1) + 1;
        char expe[16];
        std::snprintf(expe, sizeof expe, "%c%02d", ex < 0 ? '-' : '+', ex < 0 ? -ex : ex);
        const std::string field = write("(E30." + std::to_string(d) + ")", {x})[0];
        const std::string expect = std::string(x < 0 ? "-" : "") + "0." + digits + "E" + expe;
        ASSERT_EQ(field.substr(field.size() - expect.size()), expect) << "x=" << want << " d=" << d;
    };
    for (int i = 0; i < 200000; ++i) {
        std::uint32_t bits = static_cast<std::uint32_t>(rng());
        float f;
        std::memcpy(&f, &bits, sizeof f);
        if (!std::isfinite(f) || f == 0.0f || std::fabs(f) < 1e-30f || std::fabs(f) > 1e30f) continue;
        check(f, 7);
        check(f, 8);
        std::uint64_t b64 = rng();
        double g;
        std::memcpy(&g, &b64, sizeof g);
        if (!std::isfinite(g) || g == 0.0 || std::fabs(g) < 1e-90 || std::fabs(g) > 1e90) continue;
        for (int d : {7, 16, 17, 19, 20}) check(g, d);
    }
    for (std::int64_t k = 10000000; k < 10000000 + 20000; ++k) {
        check(static_cast<double>(k * 10 + 5), 8);  // halfway: ties to even
        check(static_cast<double>(k) + 0.5, 8);
    }
    for (double x : {9999999.5, 0.99999995, 9.9999995e-5, 99999994.0, 0.099999994, 1e23, 9.99999995e-90, 9.9999999999999995e88})
        for (int d : {1, 2, 7, 8, 16}) check(x, d);
}

// General fields against a text built from the C library's correctly rounded
// significant digits by the rule of the edit: fixed in w - 4 columns and 4
// blanks while the rounded value's exponent lies in 0..d, the E form outside
// it (the exponent letter dropped at three digits), asterisks where the
// number does not fit, the optional zero before the point only where there
// is room. Random single and double values of every magnitude a model
// writes and beyond, in fields wide and narrow, through the kept record and
// through the interpreter.
TEST(FioFieldAppend, GeneralFieldsFollowTheRuleOfTheEdit) {
    auto expect = [](double x, int w, int d) {
        char lib[64];
        std::snprintf(lib, sizeof lib, "%.*E", d - 1, x);
        std::string digits;
        const char* p = lib;
        const bool neg = *p == '-';
        if (neg) ++p;
        for (; *p != 'E'; ++p)
            if (*p != '.') digits += *p;
        const int ex = std::atoi(p + 1) + 1;  // 0.ddd form
        auto fit = [](std::string sign_part, bool optional_zero, const std::string& rest, int width) {
            std::string t = sign_part + rest;
            if (static_cast<int>(t.size()) > width) return std::string(static_cast<std::size_t>(width), '*');
            if (optional_zero && static_cast<int>(t.size()) + 1 <= width) t = sign_part + "0" + rest;
            return std::string(static_cast<std::size_t>(width) - t.size(), ' ') + t;
        };
        const std::string sign = neg ? "-" : "";
        if (ex >= 0 && ex <= d) {
            const std::string body = digits.substr(0, static_cast<std::size_t>(ex)) + "." +
                                     digits.substr(static_cast<std::size_t>(ex));
            return fit(sign, ex == 0, body, w - 4) + "    ";
        }
        const int ax = ex < 0 ? -ex : ex;
        std::string expo;
        if (ax <= 99) expo = std::string("E") + (ex < 0 ? "-" : "+") + (ax < 10 ? "0" : "") + std::to_string(ax);
        else if (ax <= 999) expo = std::string(ex < 0 ? "-" : "+") + std::to_string(ax);
        else return std::string(static_cast<std::size_t>(w), '*');
        return fit(sign, true, "." + digits + expo, w);
    };
    std::mt19937_64 rng(20261219);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const struct {
        int w, d;
    } fields[] = {{15, 7}, {25, 16}, {12, 5}, {9, 2}, {8, 3}, {6, 1}, {40, 20}, {14, 7}};
    fio::FieldRecord rec;
    for (int i = 0; i < 40000; ++i) {
        const double mag = std::pow(10.0, -14.0 + 28.0 * unit(rng));
        const double dx = (rng() & 1 ? -1.0 : 1.0) * mag * unit(rng);
        for (double x : {dx, static_cast<double>(static_cast<float>(dx))}) {
            if (x == 0.0) continue;
            for (const auto& f : fields) {
                const std::string want = expect(x, f.w, f.d);
                rec.clear();
                rec.g(x, f.w, f.d);
                ASSERT_EQ(rec.view(), want) << "x=" << x << " G" << f.w << "." << f.d;
                if (i % 16 == 0) {
                    const Records got = write("(G" + std::to_string(f.w) + "." + std::to_string(f.d) + ")", {x});
                    ASSERT_EQ(got[0], want) << "x=" << x << " G" << f.w << "." << f.d;
                }
            }
        }
    }
    // Values that round across a power of ten, and exponents of three digits.
    for (double x : {0.099999996, 0.0999999996, 9999999.6, 99999995.0, 0.99999995, 1e-100, -2.5e150, 1e99, 9.99999996e99})
        for (const auto& f : fields) {
            rec.clear();
            rec.g(x, f.w, f.d);
            EXPECT_EQ(rec.view(), expect(x, f.w, f.d)) << "x=" << x << " G" << f.w << "." << f.d;
        }
}

// Fixed fields against the C library's correctly rounded conversion: random
// values of the magnitudes model files hold (and beyond, where the field
// takes more digits than a double's product can carry exactly), the exact
// halfway cases of every decimal count, values a unit in the last place off
// them, and the carries into a new digit.
TEST(FioFieldAppend, FixedDigitsMatchTheLibraryConversion) {
    std::mt19937_64 rng(20261219);
    auto check = [](double x, int d) {
        char want[400];
        std::snprintf(want, sizeof want, "%#60.*f", d, x);  // F keeps its point at d = 0
        std::string rec;
        fio::append_fixed_field(rec, x, 60, d);
        ASSERT_EQ(rec, want) << "x=" << want << " d=" << d;
    };
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 200000; ++i) {
        const double mag = std::pow(10.0, -6.0 + 22.0 * unit(rng));
        const double x = (rng() & 1 ? -1.0 : 1.0) * mag * unit(rng);
        for (int d : {0, 1, 2, 3, 5, 9, 10}) check(x, d);
        const float f = static_cast<float>(x);
        for (int d : {1, 3, 8}) check(f, d);
    }
    for (int d = 0; d <= 9; ++d) {
        const double scale = std::pow(10.0, d);
        for (std::int64_t k = 0; k < 4000; ++k) {
            const double tie = (static_cast<double>(k) + 0.5) / scale;
            check(tie, d);
            check(std::nextafter(tie, 0.0), d);
            check(std::nextafter(tie, 1e300), d);
            check(-tie, d);
        }
        for (double x : {0.99999999999, 9.99999999995, 99999.999999995, 4503599627370495.5, 1e15 + 0.5, 2.675, 0.125})
            check(x, d);
    }
}

// Fixed fields narrow enough to meet their edges, against the C library's
// digits by the rule of the edit: the zero before the point only where it
// fits, asterisks for a number wider than the field, the sign of a value
// that rounds to zero kept.
TEST(FioFieldAppend, NarrowFixedFieldsFollowTheRuleOfTheEdit) {
    auto expect = [](double x, int w, int d) {
        char lib[400];
        std::snprintf(lib, sizeof lib, "%#.*f", d, std::fabs(x));
        std::string body = lib;
        const std::string sign = std::signbit(x) ? "-" : "";
        const bool int_zero = body[0] == '0' && body[1] == '.';
        if (int_zero && d > 0) body.erase(0, 1);  // the zero is optional, "0." is not
        std::string t = sign + body;
        if (static_cast<int>(t.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
        if (int_zero && d > 0 && static_cast<int>(t.size()) + 1 <= w) t = sign + "0" + body;
        return std::string(static_cast<std::size_t>(w) - t.size(), ' ') + t;
    };
    std::mt19937_64 rng(1219);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    fio::FieldRecord rec;
    for (int i = 0; i < 30000; ++i) {
        const double x = (rng() & 1 ? -1.0 : 1.0) * std::pow(10.0, -5.0 + 11.0 * unit(rng)) * unit(rng);
        for (int w : {3, 4, 5, 6, 8, 10, 12, 15}) {
            for (int d : {0, 1, 2, 3, 5}) {
                rec.clear();
                rec.f(x, w, d);
                ASSERT_EQ(rec.view(), expect(x, w, d)) << "x=" << x << " F" << w << "." << d;
            }
        }
    }
}

// The quick ways of F (the field from the rounded integer, the digits of
// fields with a sign or a scale factor, the record writer's edit) against
// the general way, the library's conversion of the digits, text for text:
// every width the writers use and the edges past the quick ways (64 columns,
// 24 decimals, 63 bits), over the hard cases of the rounding (each decimal
// tie and the doubles next to it on both sides, values just below a power
// of ten that round up to it and widen the field, field overflow, negative
// values that round to zero, -0.0, the smallest and largest magnitudes,
// NaN and the infinities) and a sweep of values of every magnitude.
TEST(FioFieldAppend, QuickFixedFieldsEqualTheGeneralWay) {
    char quick[fio::detail::kEditBuf], general[fio::detail::kEditBuf];
    fio::FieldRecord rec;
    auto check = [&](double x, int w, int d) {
        const int lg = fio::detail::edit_fixed_general(general, x, w, true, d, 0, false);
        const std::string want(general, static_cast<std::size_t>(lg));
        const int lq = fio::detail::edit_fixed(quick, x, w, true, d, 0, false);
        ASSERT_EQ(std::string(quick, static_cast<std::size_t>(lq)), want) << "x=" << x << " F" << w << "." << d;
        rec.clear();
        rec.f(x, w, d);
        ASSERT_EQ(rec.view(), want) << "x=" << x << " F" << w << "." << d << " in a record";
    };
    // F0.d, a plus sign and scale factors take the digits of the quick way
    // into the general assembly.
    auto check_forms = [&](double x, int d) {
        for (const auto& [has_w, k, plus] : {std::tuple{false, 0, false}, {false, 0, true}, {true, 0, true},
                                             {true, -2, false}, {true, 1, false}, {false, -1, true}}) {
            const int w = 40;
            const int lg = fio::detail::edit_fixed_general(general, x, w, has_w, d, k, plus);
            const int lq = fio::detail::edit_fixed(quick, x, w, has_w, d, k, plus);
            ASSERT_EQ(std::string(quick, static_cast<std::size_t>(lq)), std::string(general, static_cast<std::size_t>(lg)))
                << "x=" << x << " d=" << d << " has_w=" << has_w << " k=" << k << " plus=" << plus;
        }
    };
    std::vector<double> hard = {0.0,
                                -0.0,
                                5e-324,
                                2.2250738585072009e-308,
                                1e-300,
                                1.7976931348623157e308,
                                1e300,
                                9223372036854775807.0,  // 2**63
                                18446744073709551615.0,  // 2**64
                                4611686018427387904.0,   // 2**62
                                9.3e18,
                                4503599627370495.5,
                                9007199254740993.0,
                                -9999.0,
                                0.1,
                                2.675,
                                std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity()};
    double p = 1e-20;
    for (int j = -20; j <= 22; ++j, p *= 10.0) {
        const double ten = std::pow(10.0, j);
        hard.push_back(ten);
        hard.push_back(std::nextafter(ten, 0.0));
        hard.push_back(std::nextafter(ten, 1e308));
        hard.push_back(p);  // a product of roundings, off the power by a few units
    }
    for (int d = 0; d <= 12; ++d) {
        const double scale = std::pow(10.0, d);
        for (std::int64_t k : {0, 1, 2, 3, 4, 5, 9, 12, 99, 124, 999, 9999, 12344, 99999, 123456, 999999, 4999999}) {
            const double tie = (static_cast<double>(k) + 0.5) / scale;
            hard.push_back(tie);
            hard.push_back(std::nextafter(tie, 0.0));
            hard.push_back(std::nextafter(tie, 1e308));
            const double below = (static_cast<double>(k) + 1.0 - 0.5) / scale;  // rounds up to k + 1
            hard.push_back(std::nextafter(below, 1e308));
        }
    }
    for (int d = 0; d <= 28; ++d)  // exact ties at d decimals, long and short significands
        for (double odd : {1.0, 3.0, 5.0, 99.0, 1099511627777.0, 4503599627370495.0})
            hard.push_back(std::ldexp(odd, -(d + 1)));
    const std::size_t n = hard.size();
    for (std::size_t i = 0; i < n; ++i) hard.push_back(-hard[i]);
    std::vector<int> widths;
    for (int w = 1; w <= 26; ++w) widths.push_back(w);
    for (int w : {30, 40, 63, 64, 65, 80}) widths.push_back(w);
    for (double x : hard) {
        for (int d : {0, 1, 2, 3, 4, 5, 7, 9, 12, 17, 19, 20, 24, 25, 27, 28})
            for (int w : widths) check(x, w, d);
        for (int d : {0, 1, 3, 9, 27}) check_forms(x, d);
    }
    // The sweep: the writers' fields over random values of every magnitude
    // the fields show, half of them floats as the state's arrays hold them.
    const struct {
        int w, d;
    } fields[] = {{8, 1}, {8, 2}, {8, 3}, {8, 5}, {10, 1}, {10, 3}, {15, 3}, {15, 5}, {15, 7}, {6, 0}, {12, 0}, {20, 9}};
    std::mt19937_64 rng(20261221);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 2000000; ++i) {
        const auto& f = fields[i % (sizeof fields / sizeof fields[0])];
        double x = (rng() & 1 ? -1.0 : 1.0) * std::pow(10.0, -8.0 + 20.0 * unit(rng));
        if (i & 2) x = static_cast<float>(x);
        check(x, f.w, f.d);
        if (i % 64 == 0) check_forms(x, f.d);
    }
}

// Fields of recent values are copied from a table of what was written: a
// field must come out the same whatever was written before it, for the same
// value under another edit (width, decimals, sign, scale, F against G) and
// for values that share a slot of the table.
TEST(FioFieldAppend, AFieldDoesNotDependOnTheFieldsBeforeIt) {
    const struct {
        const char* format;
        const char* text;
    } edits[] = {{"(F8.3)", "   0.500"},          {"(F9.3)", "    0.500"},       {"(F8.2)", "    0.50"},
                 {"(SP,F8.3)", "  +0.500"},       {"(1P,F8.3)", "   5.000"},       {"(G15.7)", "  0.5000000    "},
                 {"(G15.6)", "   0.500000    "}, {"(SP,G15.7)", " +0.5000000    "}, {"(1P,G15.7)", "  0.5000000    "},
                 {"(G15.7E3)", " 0.5000000     "}, {"(F0.2)", "0.50"}};
    for (int pass = 0; pass < 3; ++pass)
        for (const auto& e : edits) EXPECT_EQ(write(e.format, {0.5})[0], e.text) << e.format << " pass " << pass;
    // Many values twice, in opposite orders, against the C library's F edit.
    std::mt19937 rng(1219);
    std::uniform_real_distribution<double> any(-5000.0, 5000.0);
    std::vector<double> xs;
    for (int i = 0; i < 20000; ++i) xs.push_back(i % 3 == 0 ? static_cast<double>(static_cast<float>(any(rng))) : any(rng));
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < xs.size(); ++i) {
            const double x = pass == 0 ? xs[i] : xs[xs.size() - 1 - i];
            char want[32];
            std::snprintf(want, sizeof want, "%10.4f", x);
            std::string rec;
            fio::append_fixed_field(rec, x, 10, 4);
            ASSERT_EQ(rec, want) << "pass " << pass;
        }
    }
}

// The quick digits of E and G fields against the library's conversion, the
// general way, digit for digit and exponent for exponent: every count of
// digits the quick ways take (1 to 19) and past them, over values that fit
// 64-bit arithmetic and values that need 128 bits or more (large and tiny
// magnitudes, long significands), exact halfway cases (ties to even, also
// where the scaled value is an integer shifted left), carries into a new
// decade, and subnormal numbers. A slip in the quick rounding, the shift or
// the digit word shows as a differing digit or exponent.
TEST(FioFieldAppend, QuickSignificantDigitsEqualTheGeneralWay) {
    std::vector<double> xs;
    std::mt19937_64 rng(20261220);
    for (int i = 0; i < 30000; ++i) {
        const std::uint64_t b64 = rng();
        double g;
        std::memcpy(&g, &b64, sizeof g);
        if (std::isfinite(g) && g != 0.0) xs.push_back(std::fabs(g));  // every magnitude
        const auto b32 = static_cast<std::uint32_t>(rng());
        float f;
        std::memcpy(&f, &b32, sizeof f);
        if (std::isfinite(f) && f != 0.0f) xs.push_back(std::fabs(static_cast<double>(f)));
        std::uniform_real_distribution<double> lg(-12.0, 20.0);
        const double v = std::pow(10.0, lg(rng));  // the magnitudes models write
        xs.push_back(v);
        xs.push_back(static_cast<double>(static_cast<float>(v)));
    }
    for (std::int64_t k = 1; k < 400; ++k) {
        xs.push_back(static_cast<double>(k) + 0.5);          // halfway at one digit past the integer
        xs.push_back(static_cast<double>(k * 10 + 5));       // halfway of an integer
        xs.push_back(static_cast<double>(k) * 1024.0 + 512);  // scaled value an integer shifted left
        xs.push_back(std::ldexp(static_cast<double>(2 * k + 1), -10));  // exact binary fractions
    }
    for (double x : {9999999.5, 0.99999995, 9.9999995e-5, 99999994.0, 0.099999994, 1e23, 9.99999995e-90,
                     9.9999999999999995e88, 5e-324, 2.2250738585072009e-308, 1.7976931348623157e308, 1.0, 0.5,
                     9007199254740993.0, 18446744073709551615.0, 1e19, 1e-19, 123456789012345678.0})
        xs.push_back(x);
    char quick[fio::detail::kEditBuf], general[fio::detail::kEditBuf];
    for (double x : xs) {
        for (int n = 1; n <= 21; ++n) {
            const int eq = fio::detail::significant_digits(x, n, quick);
            const int eg = fio::detail::significant_digits_general(x, n, general);
            ASSERT_EQ(std::string(quick, static_cast<std::size_t>(n)), std::string(general, static_cast<std::size_t>(n)))
                << "x=" << x << " n=" << n;
            ASSERT_EQ(eq, eg) << "x=" << x << " n=" << n;
        }
    }
}

// Iw of the record writers (the quick way: one digit word, or the long
// numbers' digits) against the general edit of the same field (Iw.1 writes
// every value as Iw does), for every digit count and sign at every width up
// to the quick way's 32 columns and past it: leading zeros of the word must
// turn blank, the minus sign go just before the digits, a field narrower
// than its number be all asterisks, and nothing of the word show in the
// field after it.
TEST(FioFieldAppend, QuickIntegerFieldsEqualTheGeneralEdit) {
    std::vector<std::int64_t> values = {0, std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()};
    std::mt19937_64 rng(1220);
    std::int64_t p = 1;  // 10**(digits - 1)
    for (int digits = 1; digits <= 19; ++digits) {
        for (std::int64_t v : {p, p - 1, 2 * p - 1, p + 7}) values.push_back(v);
        for (int i = 0; i < 6; ++i) values.push_back(p + static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(p)));
        if (digits < 19) p *= 10;
    }
    const std::size_t n = values.size();
    for (std::size_t i = 0; i < n; ++i)
        if (values[i] > 0) values.push_back(-values[i]);
    fio::FieldRecord rec;
    for (int w = 1; w <= 36; ++w) {
        for (std::int64_t v : values) {
            char buf[fio::detail::kEditBuf];
            const int len = fio::detail::edit_int(buf, v, w, true, 1, false);
            const std::string want = std::string(buf, static_cast<std::size_t>(len)) + "|";
            rec.clear();
            rec.i(v, w).text("|");
            ASSERT_EQ(rec.view(), want) << "I" << w << " of " << v;
            std::string appended;
            fio::append_int_field(appended, v, w);
            ASSERT_EQ(appended + "|", want) << "I" << w << " of " << v;
        }
    }
}

// The first field of a record that has no storage yet goes the long way
// (the storage grows first) and may still find its text in the table of
// recent fields: it must come out once, as the interpreter edits it, for
// values the table holds and values it does not, F and G alike.
TEST(FioFieldAppend, FirstFieldOfAFreshRecordEqualsTheInterpreter) {
    const struct {
        bool general;
        int w, d;
        double x;
    } fields[] = {{false, 8, 3, 0.0},  {false, 8, 1, -9999.0}, {false, 10, 1, 123.25}, {true, 15, 7, 0.3},
                  {true, 15, 7, -0.0}, {true, 15, 7, 1e-5},    {true, 12, 4, 5e9},      {false, 45, 2, 7.5}};
    for (int pass = 0; pass < 2; ++pass) {  // the second pass finds every field in the table
        for (const auto& f : fields) {
            const std::string ws = std::to_string(f.w) + "." + std::to_string(f.d);
            const Records want = write((f.general ? "(G" : "(F") + ws + ",A)", {f.x, "|"});
            ASSERT_EQ(want.size(), 1u);
            fio::FieldRecord fresh;
            if (f.general) fresh.g(f.x, f.w, f.d);
            else fresh.f(f.x, f.w, f.d);
            fresh.text("|");
            EXPECT_EQ(fresh.view(), want[0]) << (f.general ? "G" : "F") << ws << " of " << f.x << " pass " << pass;
        }
    }
}

// A run of general fields equals the same values edited one by one through
// the interpreter, whatever they are: values the table of recent fields
// holds and new ones, zeros of both signs, NaN and infinities, subnormal and
// huge numbers, values rounding across a power of ten; a value repeated
// right after itself and values that only compare equal to the one before
// (zeros of the other sign); a run long
// enough to outgrow the record's first storage; widths the table holds up to
// its widest and widths it does not hold, and widths either side of the
// short copy of narrow fields.
TEST(FioFieldAppend, RunsOfGeneralFieldsEqualTheInterpreter) {
    std::vector<float> xs = {0.0f,  -0.0f, 1.0f,  -9999.0f, 0.099999994f, 9999999.5f, 1e-40f, -3.4e38f,
                             std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), 123.456789f, 0.5f};
    const std::size_t singles = xs.size();
    for (float x : {0.0f, 0.0f, 0.0f, -0.0f, -0.0f, 0.0f, 0.3f, 0.3f, 0.3f, -9999.0f, -9999.0f, 1e-40f, 1e-40f,
                    std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN(), 9999999.5f,
                    9999999.5f, -3.4e38f, -3.4e38f})
        xs.push_back(x);
    std::mt19937 rng(20);
    std::uniform_real_distribution<float> any(-1000.0f, 1000.0f);
    while (xs.size() < 400) {
        const float x = xs.size() % 5 == 0 ? xs[xs.size() % singles] : any(rng);
        xs.push_back(x);
        if (xs.size() % 7 == 0) xs.push_back(x);
    }
    fio::FieldRecord rec;
    for (const auto& [w, d] : std::vector<std::pair<int, int>>{
             {15, 7}, {12, 4}, {16, 8}, {17, 9}, {19, 11}, {20, 12}, {24, 10}, {40, 20}, {41, 20}, {3, 1}}) {
        for (std::size_t len : {std::size_t{0}, std::size_t{1}, std::size_t{13}, std::size_t{32}, xs.size()}) {
            rec.clear();
            rec.text("<").g(std::span<const float>(xs.data(), len), w, d).text(">");
            std::vector<FValue> vals;
            for (std::size_t k = 0; k < len; ++k) vals.emplace_back(xs[k]);
            const std::string fmt = "(" + std::to_string(len + 1) + "G" + std::to_string(w) + "." + std::to_string(d) + ")";
            std::string want = "<";
            if (len > 0) {
                const Records r = write(fmt, vals);
                ASSERT_EQ(r.size(), 1u);
                want += r[0];
            }
            want += ">";
            ASSERT_EQ(rec.view(), want) << fmt << " of " << len;
        }
    }
}

}  // namespace
