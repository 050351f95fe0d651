// Array readers: the forms of the array control record, binary layer arrays,
// the echo in the listing file, and bad input.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "fio_units.hpp"
#include "utl7.hpp"
#include "utl7_test_support.hpp"

namespace {

using utl7_test::padded;
using Lines = std::vector<std::string>;

// Fixture for the reader tests. A test writes a package text, opens it on kIn and calls U2DREL,
// U2DINT or U1DREL. One call takes one control record plus the values that belong to it and leaves
// kIn at the next record, so several calls in a row walk through one package text. The order of
// the calls must therefore match the order of the records. Results are checked in the array and in
// the text that the reader adds to the listing on kLst.
class ArrayRead : public utl7_test::ScratchFiles {
protected:
    // A header record and a data record as the binary array input expects.
    void write_binary_ints(const std::string& name, const std::vector<std::int32_t>& values) const {
        // Status Replace lets a test write the same name again, and the unformatted form gives the
        // file the record structure that the (BINARY) reader expects.
        fio::OpenSpec spec;
        spec.status = fio::Status::Replace;
        spec.form = fio::Form::Unformatted;
        ASSERT_EQ(fio::open(65, path(name), spec), 0);
        fio::URecordWriter h;
        // The header comes to 44 bytes: two integers, two reals, 16 characters and three integers,
        // the same layout ULASAV writes. The extents are fixed at 3 columns and 2 rows whatever
        // the length of values, so passing fewer than six numbers yields a file whose header
        // promises more than its data record holds.
        h.put<std::int32_t>(1).put<std::int32_t>(1).put(0.0f).put(0.0f).put_text("IBOUND", 16);
        h.put<std::int32_t>(3).put<std::int32_t>(2).put<std::int32_t>(1);
        ASSERT_EQ(h.write(65), 0);
        fio::URecordWriter d;
        d.put_array(values.data(), values.size());
        ASSERT_EQ(d.write(65), 0);
        fio::close(65);
    }
};

// ---------------------------------------------------------------- control records

TEST_F(ArrayRead, ControlRecordForms) {
    // A 3-column, 2-row layer array; the record is followed by "NEXT" so the
    // file position after the values is checked too.
    write_file("free.txt", "1 2 3\n4 5 6\n");
    // The blank in this name is deliberate. It can only be read as one word when the control
    // record puts the name in quotes, as the OPEN/CLOSE case with my data.txt does.
    write_file("my data.txt", "1,2,3\n4,5,6\n");
    write_file("ext.txt", "10 20 30\n40 50 60\n");
    struct Case {
        std::string record;   // control record and the lines that follow it
        std::vector<float> want;
    };
    const std::vector<float> ramp{1, 2, 3, 4, 5, 6};
    // The second number of a record is the array's value when no values are read (CONSTANT, or a
    // unit of 0) and a multiplier otherwise: INTERNAL 2.0 turns 1 2 3 into 2 4 6, and 0.1 turns 10
    // 20 30 on unit 63 into 1 2 3. A multiplier of 0.0 leaves the values as read instead of wiping
    // them. Keywords and (FREE) are accepted in either case, and the words SCALING 2 3 after the
    // print code do not change the result.
    const std::vector<Case> cases{
        {"CONSTANT 5\n", {5, 5, 5, 5, 5, 5}},
        {"constant 5\n", {5, 5, 5, 5, 5, 5}},
        {"EXTERNAL 0 5.0\n", {5, 5, 5, 5, 5, 5}},
        {"INTERNAL 2.0 (free) -1\n1 2 3\n4 5 6\n", {2, 4, 6, 8, 10, 12}},
        // a negative multiplier turns depths into elevations below a datum
        {"INTERNAL -0.5 (FREE) -1\n1 2 3\n4 5 6\n", {-0.5f, -1, -1.5f, -2, -2.5f, -3}},
        // a row read in free format starts on a new line
        {"INTERNAL 1.0 (FREE) -1\n1 2 3 99\n4 5 6\n", ramp},
        {"INTERNAL 0.0 (3F4.1) -1\n 1.0 2.0 3.0\n 4.0 5.0 6.0\n", ramp},
        // format reversion: a row of 3 values on two lines of an edit list of 2
        {"INTERNAL 1.0 (2F4.0) -1\n   1   2\n   3\n   4   5\n   6\n", ramp},
        // implied decimal point of Fw.d without one in the field
        {"INTERNAL 1.0 (3F4.1) -1\n  10  20  30\n  40  50  60\n", ramp},
        {"OPEN/CLOSE " + path("free.txt") + " 1.0 (FREE) -1 SCALING 2 3\n", ramp},
        {"OPEN/CLOSE '" + path("my data.txt") + "' 0.5 (free) -1\n", {0.5f, 1, 1.5f, 2, 2.5f, 3}},
        {"EXTERNAL 63 0.1 (FREE) -1\n", {1, 2, 3, 4, 5, 6}},
        // fixed form: unit, constant, format, print code in 10/10/20/10 columns
        {"        63       0.1(FREE)                     -1\n", {1, 2, 3, 4, 5, 6}},
        {"         0       7.5\n", {7.5f, 7.5f, 7.5f, 7.5f, 7.5f, 7.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        open_input(kIn, "pkg.txt", c.record + "NEXT\n");
        // Unit 63 is set up afresh in every round, because a case that reads it leaves it
        // positioned behind its values and the next one would then run into the end of the file.
        open_input(63, "ext.txt", "10 20 30\n40 50 60\n");
        // Starting from -1 rather than 0 makes an element that the reader never filled show up;
        // the second element of the -0.5 case is the one place where -1 is also the wanted value.
        std::vector<float> a(6, -1.0f);
        U2DREL(a, "ARRAY", 2, 3, 1, kIn, kLst);
        // The comparison allows a few units in the last place, since a product such as 30 times
        // 0.1 in single precision need not be exactly 3.
        for (std::size_t i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(a[i], c.want[i]) << "element " << i;
        EXPECT_EQ(next_line(kIn), "NEXT");
        EXPECT_FALSE(fio::is_open(99)) << "unit 99 is free again";
        fio::close(63);
    }
}

// A constant zero is left out of an array that is zero already, so every
// other array must still take it: one with a value anywhere, and a constant
// of -0 over zeros.
TEST_F(ArrayRead, ConstantZeroReachesEveryArrayThatIsNotZeroAlready) {
    struct Case {
        std::string record;
        std::vector<float> before;
        bool negative_zero;  // every element -0 afterwards, else +0
    };
    // The first row is the array that may be skipped. The second has its nonzero value in the last
    // element, so a check that stops early would leave the 3 behind. The third compares equal to
    // zero but carries a sign bit, which a plain comparison with 0 does not see. The fourth needs
    // the write although old and new values compare equal.
    const std::vector<Case> cases{
        {"CONSTANT 0\n", {0, 0, 0, 0, 0, 0}, false},
        {"CONSTANT 0\n", {0, 0, 0, 0, 0, 3}, false},
        {"CONSTANT 0\n", {-0.0f, 0, 0, 0, 0, 0}, false},
        {"CONSTANT -0.0\n", {0, 0, 0, 0, 0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        open_input(kIn, "pkg.txt", c.record);
        std::vector<float> a = c.before;
        U2DREL(a, "ARRAY", 2, 3, 1, kIn, kLst);
        for (std::size_t i = 0; i < a.size(); ++i) {
            // -0 and +0 compare equal, so this check alone cannot tell them apart; the sign bit is
            // tested separately below.
            EXPECT_EQ(a[i], 0.0f) << "element " << i;
            EXPECT_EQ(std::signbit(a[i]), c.negative_zero) << "element " << i;
        }
    }
    // Integer arrays the same way.
    open_input(kIn, "pkg.txt", "CONSTANT 0\n");
    // As in the real case, the value to be overwritten sits in the last element, so the whole
    // array has to be looked at before the write may be left out.
    std::vector<int> ib{0, 0, 0, 0, 0, -1};
    U2DINT(ib, "IBOUND", 2, 3, 1, kIn, kLst);
    EXPECT_EQ(ib, (std::vector<int>(6, 0)));
}

TEST_F(ArrayRead, ExternalUnitStaysOpenAndPositionedForTheNextArray) {
    open_input(63, "ext.txt", "1 2\n3 4\n5 6\n7 8\n");
    open_input(kIn, "pkg.txt", "EXTERNAL 63 1.0 (FREE) -1\nEXTERNAL 63 1.0 (FREE) -1\n");
    std::vector<float> a(4), b(4);
    U2DREL(a, "A", 2, 2, 1, kIn, kLst);
    U2DREL(b, "B", 2, 2, 2, kIn, kLst);
    EXPECT_EQ(a, (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(b, (std::vector<float>{5, 6, 7, 8}));
}

TEST_F(ArrayRead, ConstantAndReadingHeadingsInTheListing) {
    open_input(kIn, "pkg.txt",
               "CONSTANT 5\nCONSTANT -2.5e-3\nINTERNAL 1.0 (FREE) -1\n1 2\nINTERNAL 1.0 (FREE) -1\n1 2\n"
               "INTERNAL 1.0 (FREE) -1\n1 2\n");
    std::vector<float> a(2);
    // The layer argument selects the end of the heading: a positive number gives FOR LAYER, 0
    // gives nothing and a negative number gives FOR CROSS SECTION. It does not affect which values
    // are read.
    U2DREL(a, "STARTING HEADS", 1, 2, 3, kIn, kLst);
    U2DREL(a, "STARTING HEADS", 1, 2, 0, kIn, kLst);
    U2DREL(a, "PRIMARY STORAGE", 1, 2, 2, kIn, kLst);
    U2DREL(a, "PRIMARY STORAGE", 1, 2, 0, kIn, kLst);
    U2DREL(a, "PRIMARY STORAGE", 1, 2, -1, kIn, kLst);
    const std::string reading = " READING ON UNIT   72 WITH FORMAT: " + padded("(FREE)", 20);
    // The constant is printed in a 14-column G field. For 5 that gives six significant digits and
    // four trailing blanks; -2.5e-3 is below 0.1 in size and so switches to exponent form, where
    // the scale factor 1P puts one digit before the point and adds a seventh. A constant takes two
    // lines, while a heading for values read takes five: three blank ones, the name and the unit
    // with its format.
    EXPECT_EQ(listing(), (Lines{"", " STARTING HEADS =   5.00000     FOR LAYER   3",
                                "", " STARTING HEADS = -2.500000E-03",
                                " ", "", "", "           PRIMARY STORAGE FOR LAYER   2", reading,
                                " ", "", "", "           PRIMARY STORAGE", reading,
                                " ", "", "", "           PRIMARY STORAGE FOR CROSS SECTION", reading}));
}

TEST_F(ArrayRead, EchoFollowsThePrintCode) {
    open_input(kIn, "pkg.txt", "INTERNAL 1.0 (FREE) 1\n1 2\nINTERNAL 1.0 (FREE) 0\n1 2\nINTERNAL 1.0 (FREE) -1\n1 2\n");
    std::vector<float> a(2);
    U2DREL(a, "A", 1, 2, 0, kIn, kLst);
    // listing() returns the text from its beginning, so the size after a call is the index of the
    // first line that the next call will add.
    const std::size_t after_first = listing().size();
    U2DREL(a, "A", 1, 2, 0, kIn, kLst);
    const std::size_t after_second = listing().size();
    U2DREL(a, "A", 1, 2, 0, kIn, kLst);
    const Lines got = listing();
    // Five heading lines (0 to 4) are followed by four echo lines (5 to 8): a blank, the column
    // numbers, a line not compared here and the single row of values.
    ASSERT_EQ(after_first, 5u + 4u);
    // code 1: 1P,G10.3; code 0 prints as 12: 1P,G11.4; code -1: no echo
    EXPECT_EQ(got[5], " ");
    // A column label is 11 wide because a value takes one blank plus the 10 columns of G10.3; the
    // row starts with a prefix of 5. Two values thus make 5 + 2 * 11 = 27 characters, including
    // the four blanks that a G field leaves at its end.
    EXPECT_EQ(got[6], " " + utl7_test::rjust("1", 11) + utl7_test::rjust("2", 11));
    EXPECT_EQ(got[8], "   1    1.00       2.00    ");
    EXPECT_EQ(got[after_second - 1], "   1    1.000       2.000    ");
    EXPECT_EQ(got.size(), after_second + 5) << "heading only";
}

TEST_F(ArrayRead, BinaryRoundTripThroughTheLayerSaver) {
    const std::vector<double> heads{1.25, -3.5, 1.0e6, 0.1, 7.0, 8.0};
    open_output(64, "heads.bin", true);
    // The saver takes doubles and stores them in single precision. Two layers are written one
    // after the other, but both reads below start at the beginning of the file and so return the
    // first one.
    ULASAV(heads, "            HEAD", 4, 2, 10.0f, 110.0f, 3, 2, 1, 64);
    ULASAV(heads, "            HEAD", 4, 2, 10.0f, 110.0f, 3, 2, 2, 64);
    fio::close(64);

    // The same file is reached in two ways: by name, for which the reader opens unit 99 itself and
    // closes it again, and through unit 64, which the test has to open before the record naming it
    // is read.
    open_input(kIn, "pkg.txt", "OPEN/CLOSE " + path("heads.bin") + " 0.0 (BINARY) -1\nEXTERNAL 64 2.0 (binary) -1\n");
    fio::OpenSpec spec;
    spec.status = fio::Status::Old;
    spec.action = fio::Action::Read;
    spec.form = fio::Form::Unformatted;
    ASSERT_EQ(fio::open(64, path("heads.bin"), spec), 0);
    std::vector<float> a(6), b(6);
    U2DREL(a, "HEAD", 2, 3, 0, kIn, kLst);
    EXPECT_FALSE(fio::is_open(99));
    U2DREL(b, "HEAD", 2, 3, 1, kIn, kLst);
    for (std::size_t i = 0; i < 6; ++i) {
        // The expected value is converted to float first, since 0.1 changes when it is stored in
        // single precision. Doubling a float of this size is exact, so the second array can be
        // compared for equality as well.
        EXPECT_EQ(a[i], static_cast<float>(heads[i])) << "constant 0 leaves the values as saved";
        EXPECT_EQ(b[i], 2.0f * static_cast<float>(heads[i]));
    }
    const Lines got = listing();
    ASSERT_GE(got.size(), 12u);
    // Opening a file by name adds three lines to the listing (0 to 2), then come three blank ones,
    // which puts the name at 6 and the unit at 7. The second read opens nothing, so its name
    // follows after three blank lines at 11.
    EXPECT_EQ(got[6], " HEAD") << "a binary array without a layer: name after one blank";
    EXPECT_EQ(got[7], " READING BINARY ON UNIT   99");
    EXPECT_EQ(got[11], "           HEAD FOR LAYER   1");
    EXPECT_EQ(got[12], " READING BINARY ON UNIT   64");
}

TEST_F(ArrayRead, FixedFormNegativeUnitReadsBinary) {
    const std::vector<double> v{1, 2, 3, 4, 5, 6};
    open_output(64, "b.bin", true);
    ULASAV(v, "X", 1, 1, 0.0f, 0.0f, 3, 2, 1, 64);
    fio::close(64);
    fio::OpenSpec spec;
    spec.status = fio::Status::Old;
    spec.form = fio::Form::Unformatted;
    ASSERT_EQ(fio::open(64, path("b.bin"), spec), 0);
    // In fixed form the unit fills the first ten columns and the constant the next ten. The minus
    // sign asks for a binary read of unit 64, not for a unit of that number, and the constant
    // multiplies what is read: 1 to 6 become 3 to 18. No format is needed in the record.
    open_input(kIn, "pkg.txt", "       -64       3.0\n");
    std::vector<float> a(6);
    U2DREL(a, "X", 2, 3, 1, kIn, kLst);
    EXPECT_EQ(a, (std::vector<float>{3, 6, 9, 12, 15, 18}));
}

// ---------------------------------------------------------------- integers and lists

TEST_F(ArrayRead, IntegerArrays) {
    write_binary_ints("ib.bin", {1, 0, -1, 2, 2, 2});
    // Four records for the four calls below: a constant, a formatted read with multiplier 3, a
    // binary file opened by name, and the fixed form with unit 0, whose second field is the
    // constant. Under 3I2 the line " 1 0-1" splits into 1, 0 and -1, which become 3, 0 and -3.
    open_input(kIn, "bas.txt",
               "CONSTANT 1\nINTERNAL 3 (3I2) -1\n 1 0-1\n 2 2 2\nOPEN/CLOSE " + path("ib.bin") +
                   " 1 (BINARY) -1\n         0        -4\n");
    // The array starts at 9 and is then reused without being reset, so each call has to replace
    // what the call before it left there.
    std::vector<int> ia(6, 9);
    U2DINT(ia, "BOUNDARY ARRAY", 2, 3, 1, kIn, kLst);
    EXPECT_EQ(ia, (std::vector<int>{1, 1, 1, 1, 1, 1}));
    U2DINT(ia, "BOUNDARY ARRAY", 2, 3, 1, kIn, kLst);
    EXPECT_EQ(ia, (std::vector<int>{3, 0, -3, 6, 6, 6}));
    U2DINT(ia, "BOUNDARY ARRAY", 2, 3, 0, kIn, kLst);
    EXPECT_EQ(ia, (std::vector<int>{1, 0, -1, 2, 2, 2}));
    U2DINT(ia, "BOUNDARY ARRAY", 2, 3, 0, kIn, kLst);
    EXPECT_EQ(ia, (std::vector<int>(6, -4)));
    const Lines got = listing();
    const std::string name = padded("BOUNDARY ARRAY", 24);
    ASSERT_GE(got.size(), 2u);
    // Integer readers pad the name to 24 characters and print the constant right-aligned in 15
    // columns.
    EXPECT_EQ(got[1], " " + name + " =" + utl7_test::rjust("1", 15) + " FOR LAYER   1");
    EXPECT_EQ(got.back(), " " + name + " =" + utl7_test::rjust("-4", 15));
    // binary heading of an integer array without a layer: indented by 11
    EXPECT_NE(std::find(got.begin(), got.end(), "           " + name), got.end());
}

TEST_F(ArrayRead, IntegerEchoLayouts) {
    std::vector<int> row(12);
    std::string rec;
    for (int j = 1; j <= 12; ++j) rec += " " + std::to_string(j);
    // One row of 12 values is read twice under different print codes: 12 fit on a single line of
    // 40 but not on a line of 10, so the second echo has to wrap.
    open_input(kIn, "bas.txt", "INTERNAL 1 (FREE) 2\n" + rec + "\nINTERNAL 1 (FREE) 15\n" + rec + "\n");
    U2DINT(row, "IB", 1, 12, 1, kIn, kLst);
    const std::size_t first_end = listing().size();
    U2DINT(row, "IB", 1, 12, 1, kIn, kLst);
    const Lines got = listing();
    // code 2: 40 values of I2 per line, header labels of width 3 after 4 blanks
    std::string hdr = " " + std::string(4, ' ');
    // A row starts with its number in four columns and a blank. Each value then takes a blank and
    // two digits, three columns in all, which keeps it under its header label.
    std::string vals = "   1 ";
    for (int j = 1; j <= 12; ++j) {
        hdr += utl7_test::rjust(std::to_string(j), 3);
        vals += " " + utl7_test::rjust(std::to_string(j), 2);
    }
    EXPECT_EQ(got[first_end - 3], hdr);
    // The dotted line spans the four leading blanks and the 12 labels: 4 + 3 * 12 = 40 dots.
    EXPECT_EQ(got[first_end - 2], " " + std::string(4 + 3 * 12, '.'));
    EXPECT_EQ(got[first_end - 1], vals);
    // code 15 prints as 6: 10 values of I11, then a continuation line of 5 blanks
    std::string l1 = "   1 ";
    for (int j = 1; j <= 10; ++j) l1 += " " + utl7_test::rjust(std::to_string(j), 11);
    EXPECT_EQ(got[got.size() - 2], l1);
    EXPECT_EQ(got.back(), "     " + std::string(" ") + utl7_test::rjust("11", 11) + " " + utl7_test::rjust("12", 11));
}

TEST_F(ArrayRead, OneDimensionalLists) {
    // The free-format list is spread over two lines: a list counts as one row, so reading goes on
    // to the next line until five values are in. Print codes 0 and 1 both produce an echo here,
    // and the echo shows the values after scaling, 2 to 10 for the first list.
    open_input(kIn, "dis.txt",
               "CONSTANT 100.0\nINTERNAL 2.0 (FREE) 0\n1 2 3\n4 5\nINTERNAL 1.0 (5F4.0) 1\n   1   2   3   4   5\n"
               "        -3       7.0\n");
    std::vector<double> delr(5);
    U1DREL(delr, "DELR", 5, kIn, kLst);
    EXPECT_EQ(delr, (std::vector<double>(5, 100.0)));
    U1DREL(delr, "DELR", 5, kIn, kLst);
    EXPECT_EQ(delr, (std::vector<double>{2, 4, 6, 8, 10}));
    U1DREL(delr, "DELR", 5, kIn, kLst);
    EXPECT_EQ(delr, (std::vector<double>{1, 2, 3, 4, 5}));
    U1DREL(delr, "DELR", 5, kIn, kLst);
    // This differs from U2DREL, where a negative unit asks for a binary read: here -3 is no unit
    // at all and the 7.0 fills the list.
    EXPECT_EQ(delr, (std::vector<double>(5, 7.0))) << "a fixed-form unit below 1 is a constant";
    const std::string name = padded("DELR", 24);
    // 1P,G12.5 of whole numbers: five significant digits in 8 columns
    auto g125 = [](int v) { return "  " + std::to_string(v) + (v < 10 ? ".0000    " : ".000    "); };
    EXPECT_EQ(listing(),
              (Lines{"", " " + name + " =   100.000    ",
                     " ", "", "", "           " + name, " READING ON UNIT   72 WITH FORMAT: " + padded("(FREE)", 20),
                     " " + g125(2) + " " + g125(4) + " " + g125(6) + " " + g125(8) + " " + g125(10),
                     " ", "", "", "           " + name, " READING ON UNIT   72 WITH FORMAT: " + padded("(5F4.0)", 20),
                     " " + g125(1) + " " + g125(2) + " " + g125(3) + " " + g125(4) + " " + g125(5),
                     "", " " + name + " =   7.00000    "}));

    // A negative constant scales the values read as a positive one does.
    open_input(kIn, "dis2.txt", "INTERNAL -0.5 (FREE) -1\n1 2 3 4 5\n");
    U1DREL(delr, "DELR", 5, kIn, kLst);
    EXPECT_EQ(delr, (std::vector<double>{-0.5, -1.0, -1.5, -2.0, -2.5}));
}

// ---------------------------------------------------------------- file operators

TEST(ArithOperators, KeysSlotsAndValues) {
    struct Case {
        std::string word;
        std::array<bool, 5> flags;
        std::array<float, 5> values;
    };
    // Slot 0 belongs to FCT, 3 to DIV and 4 to POW. IMP is found in slot 1 for "imp=5_fct=2" but
    // in slot 2 for "FCT=2.5_IMP=-1", so a caller must look at both flags. A key given twice keeps
    // its first value, as FCT=3_FCT=4 shows. A slot without a key has flag false and value 1, and
    // a word without any key is not an error.
    const std::vector<Case> cases{
        {"FCT=2.5_IMP=-1", {true, false, true, false, false}, {2.5f, 1, -1, 1, 1}},
        {"imp=5_fct=2", {true, true, false, false, false}, {2, 5, 1, 1, 1}},
        {"DIV=0", {false, false, false, true, false}, {1, 1, 1, 0, 1}},
        {"POW=2_FCT=3_FCT=4", {true, false, false, false, true}, {3, 1, 1, 1, 2}},
        {"IMP=0_DIV=4_POW=0.5", {false, true, false, true, true}, {1, 0, 1, 4, 0.5f}},
        {"3.0", {false, false, false, false, false}, {1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        // Both arrays start out as false and 0, so the ones expected in unused slots must have
        // been stored by GETARITHOPER itself.
        std::array<bool, 5> f{};
        std::array<float, 5> v{};
        GETARITHOPER(c.word, f, v);
        EXPECT_EQ(f, c.flags) << c.word;
        EXPECT_EQ(v, c.values) << c.word;
    }
    std::array<bool, 5> f{};
    std::array<int, 5> iv{};
    GETARITHOPER("FCT=2.9_IMP=-2.9", f, iv);
    EXPECT_EQ(iv, (std::array<int, 5>{2, 1, -2, 1, 1})) << "integer values are truncated toward zero";
}

TEST(ArithOperators, UnreadableNumberStopsWithAnErrorStatus) {
    // The words cover letters instead of a number, nothing after the equals sign, and a bad number
    // behind a good one, which must not pass because the first key was readable.
    for (std::string word : {"FCT=abc", "FCT=", "IMP=1_DIV=x2"}) {
        std::array<bool, 5> f{};
        std::array<float, 5> v{};
        const auto s = vesk_test::run_captured([&] { GETARITHOPER(word, f, v); });
        EXPECT_TRUE(s.stopped) << word;
        EXPECT_EQ(s.status, 1) << word;
        EXPECT_EQ(s.out, " cannot convert fct/imp/pow/div\n") << word;
    }
}

TEST(ArithOperators, IntegerFormRefusesNumbersNoIntegerHolds) {
    // Truncating these would hand the array a value the word never had.
    for (std::string word : {"FCT=1E10", "IMP=-3E9", "DIV=2147483648", "IMP=1_POW=1E30"}) {
        // 2147483648 is 2 to the power 31, one more than the largest 32-bit integer. In the last
        // word the value out of range belongs to the second key.
        std::array<bool, 5> f{};
        std::array<int, 5> v{};
        // The optional file name makes the message quote both the word and the file; the calls
        // without it get the short text checked in the test above.
        const auto s = vesk_test::run_captured([&] { GETARITHOPER(word, f, v, "zones.vgf"); });
        EXPECT_TRUE(s.stopped) << word;
        EXPECT_EQ(s.status, 1) << word;
        EXPECT_EQ(s.out, " cannot convert fct/imp/pow/div " + word + " of file zones.vgf to integers\n") << word;
    }
    // The largest and smallest integers still pass.
    std::array<bool, 5> f{};
    std::array<int, 5> v{};
    // 2147483520 is 2^31 - 128, the largest single-precision number below 2^31; floats are 128
    // apart there, so 2147483647 would round up to 2^31 and out of range. The lower limit -2^31 is
    // itself a valid integer.
    GETARITHOPER("FCT=2147483520_IMP=-2147483648", f, v);
    EXPECT_EQ(v[0], 2147483520);
    // Written as a difference because 2147483648 does not fit an int, so negating that literal
    // would give an expression of a wider type.
    EXPECT_EQ(v[2], -2147483647 - 1);
}

// ---------------------------------------------------------------- bad input

TEST_F(ArrayRead, OperatorWordInPlaceOfTheConstantOfAnOrdinaryFileIsAConversionError) {
    write_file("data.txt", "1 2\n");
    open_input(kIn, "pkg.txt", "OPEN/CLOSE " + path("data.txt") + " FCT=2 (FREE) 1\n");
    std::vector<float> a(2);
    const auto s = vesk_test::run_captured([&] { U2DREL(a, "A", 1, 2, 1, kIn, kLst); });
    EXPECT_TRUE(s.stopped);
    EXPECT_EQ(s.status, 1);
    const Lines got = listing();
    ASSERT_GE(got.size(), 3u);
    // The report ends in three lines: this message, the line being read, and the file with its
    // record number. They are counted from the end because the lines before them are not of
    // interest here.
    EXPECT_EQ(got[got.size() - 3], " FILE UNIT   72 : ERROR CONVERTING \"FCT=2\" TO A REAL NUMBER IN LINE:");
    // The file is named, not only its unit, and the console shows the report.
    EXPECT_EQ(got.back(), " IN FILE " + path("pkg.txt") + ", RECORD 1");
    EXPECT_NE(s.out.find("ERROR CONVERTING \"FCT=2\""), std::string::npos) << s.out;
    EXPECT_NE(s.out.find(" IN FILE " + path("pkg.txt")), std::string::npos) << s.out;
}

TEST_F(ArrayRead, RasterPointAndPolygonFilesWithoutTheirGridStop) {
    // A line file is read only for line-coded barriers, whose grid is not
    // prepared here.
    {
        open_input(kIn, "pkg.txt", "OPEN/CLOSE lines.GEN 1.0 (FREE) -1\n");
        std::vector<float> a(2);
        const auto s = vesk_test::run_captured([&] { U2DREL(a, "A", 1, 2, 1, kIn, kLst); });
        EXPECT_TRUE(s.stopped);
        // Status 99 tells this stop from the 2 of an ordinary file that is missing. None of the
        // files named in this test is written by it.
        EXPECT_EQ(s.status, 99);
        EXPECT_NE(s.out.find("lines.GEN"), std::string::npos) << s.out;
        const Lines got = listing();
        ASSERT_GE(got.size(), 2u);
        EXPECT_EQ(got.back(), " Stopped in routine rdrs_main");
        EXPECT_NE(got[got.size() - 2].find("lines.GEN"), std::string::npos);
    }
    // Without a model grid a raster has no layer to fill, and a point file
    // no MET package to place its points with.
    for (std::string name : {"top.vgf", "TOP.VGF", "wells.vpf"}) {
        // The extension is recognised in either case, and the operator word is accepted for these
        // names where an ordinary file would get a conversion error.
        open_input(kIn, "pkg.txt", "OPEN/CLOSE " + name + " FCT=0.5_IMP=10 (FREE) -1\n");
        std::vector<float> a(2);
        const auto s = vesk_test::run_captured([&] { U2DREL(a, "A", 1, 2, 1, kIn, kLst); });
        EXPECT_TRUE(s.stopped) << name;
        EXPECT_EQ(s.status, 99) << name;
        if (name != "wells.vpf") {
            EXPECT_NE(listing().back().find(name + ": the raster cannot fill A"), std::string::npos) << name;
        } else {
            EXPECT_NE(s.out.find("Stopped in routine rdrs_main"), std::string::npos) << s.out;
        }
    }
    open_input(kIn, "dis.txt", "OPEN/CLOSE delr.vgf 1.0 (FREE) -1\n");
    std::vector<double> d(2);
    const auto s = vesk_test::run_captured([&] { U1DREL(d, "DELR", 2, kIn, kLst); });
    EXPECT_EQ(s.status, 99);
    EXPECT_NE(s.out.find("delr.vgf"), std::string::npos);
}

TEST_F(ArrayRead, NameThatOnlyLooksLikeARasterIsAnOrdinaryFile) {
    // The extension has to match to the end of the name. If .vgf were merely searched for, this
    // file would be taken for a raster and the call would stop.
    write_file("top.vgfx", "4 5\n");
    open_input(kIn, "pkg.txt", "OPEN/CLOSE " + path("top.vgfx") + " 1.0 (FREE) -1\n");
    std::vector<float> a(2);
    U2DREL(a, "A", 1, 2, 1, kIn, kLst);
    EXPECT_EQ(a, (std::vector<float>{4, 5}));
}

TEST_F(ArrayRead, MissingFileStopsNamingItAndKeepsTheListing) {
    open_input(kIn, "pkg.txt", "OPEN/CLOSE nowhere.txt 1.0 (FREE) -1\n");
    std::vector<float> a(2, 3.0f);
    const auto s = vesk_test::run_captured([&] { U2DREL(a, "A", 1, 2, 1, kIn, kLst); });
    EXPECT_EQ(s.status, 2);
    EXPECT_NE(s.message.find("nowhere.txt"), std::string::npos) << s.message;
    // The opening message is written before the open is tried, with the name padded to 200
    // characters, so it is still in the listing after the stop. No array heading follows.
    EXPECT_EQ(listing(), (Lines{"", " OPENING FILE ON UNIT   99:", " " + padded("nowhere.txt", 200)}));
    EXPECT_FALSE(fio::is_open(99));
}

TEST_F(ArrayRead, ShortArrayStopsNamingTheFileAndFreesUnit99) {
    struct Case {
        std::string data;
        std::string fmt;
    };
    // The first file ends before its sixth value, the second lacks its whole second row, and the
    // third has enough fields but the one in columns 5 to 8 of its second line, "  x5", is not a
    // number.
    for (const Case& c : {Case{"1 2 3\n4 5\n", "(FREE)"}, Case{"   1   2   3\n", "(3F4.0)"},
                          Case{"   1   2   3\n   4  x5   6\n", "(3F4.0)"}}) {
        SCOPED_TRACE(c.data);
        write_file("short.txt", c.data);
        open_input(kIn, "pkg.txt", "OPEN/CLOSE " + path("short.txt") + " 1.0 " + c.fmt + " -1\nNEXT\n");
        std::vector<float> a(6);
        const auto s = vesk_test::run_captured([&] { U2DREL(a, "A", 2, 3, 1, kIn, kLst); });
        EXPECT_EQ(s.status, 2);
        EXPECT_NE(s.message.find("short.txt"), std::string::npos) << s.message;
        EXPECT_FALSE(fio::is_open(99));
        EXPECT_EQ(next_line(kIn), "NEXT") << "the package file is not disturbed";
    }
}

TEST_F(ArrayRead, ShortBinaryRecordStopsNamingTheFile) {
    // Three values go in under a header for 3 by 2, while the call asks for six.
    write_binary_ints("short.bin", {1, 2, 3});
    open_input(kIn, "pkg.txt", "OPEN/CLOSE " + path("short.bin") + " 1.0 (BINARY) -1\n");
    std::vector<float> a(6);
    const auto s = vesk_test::run_captured([&] { U2DREL(a, "A", 2, 3, 1, kIn, kLst); });
    EXPECT_EQ(s.status, 2);
    EXPECT_NE(s.message.find("short.bin"), std::string::npos) << s.message;
}

TEST_F(ArrayRead, UnreadableFixedFormRecordStops) {
    // The ten letters fill the columns of the unit number. They match no keyword, so the record is
    // treated as fixed form and the conversion of the unit fails.
    open_input(kIn, "pkg.txt", "abcdefghij        1.0\n");
    std::vector<float> a(2);
    const auto s = vesk_test::run_captured([&] { U2DREL(a, "HK", 1, 2, 4, kIn, kLst); });
    EXPECT_EQ(s.status, 99);
    EXPECT_EQ(listing(), (Lines{"", " ERROR READING ARRAY CONTROL RECORD FOR HK FOR LAYER   4:",
                                " " + padded("ABCDEFGHIJ        1.0", 512)}));
    // The console sees only the stop's message: it names the file and record.
    EXPECT_NE(s.out.find("HK FOR LAYER   4 in file " + path("pkg.txt") + ", record 1: ABCDEFGHIJ"),
              std::string::npos)
        << s.out;
}

}  // namespace
