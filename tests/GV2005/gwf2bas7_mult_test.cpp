// Zone and multiplier arrays: reading, FUNCTION expressions evaluated left to
// right, the name rules, and the stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bas_out_fixture.hpp"
#include "gwf2bas7.hpp"
#include "gwf2bas7_out.hpp"

namespace {

using basout_test::BasOutTest;

// The expected listing texts below spell these units out ("FROM UNIT   41", "FROM UNIT   42"), so
// a new number here has to be carried into those strings too.
constexpr int kBasMultZone = 41;
constexpr int kMult = 42;

// 3 columns, 2 rows.
class MultZone : public BasOutTest {
protected:
    void SetUp() override {
        BasOutTest::SetUp();
        make_grid(3, 2, 1);
    }
    // An empty text opens no file and passes unit 0, which stands for an option that is not in
    // use. That differs from a file whose count is 0: the file is still read and its heading
    // listed.
    void read(const std::string& zone, const std::string& mult) {
        int inz = 0;
        int inm = 0;
        if (!zone.empty()) {
            open_input(kBasMultZone, "model.zone", zone);
            inz = kBasMultZone;
        }
        if (!mult.empty()) {
            open_input(kMult, "model.mult", mult);
            inm = kMult;
        }
        SGWF2BAS7ARMZ(inz, inm);
    }
    // Flattens array m row by row, with the column as the first index of RMULTS. Column 2 of row 2
    // lands at position 4, so expected vectors can be written in the order of the input records.
    static std::vector<float> mult(int m) {
        std::vector<float> v;
        const auto& P = *PARAMMODULE::g;
        for (int i = 1; i <= 2; ++i)
            for (int j = 1; j <= 3; ++j) v.push_back(P.RMULTS(j, i, m));
        return v;
    }
    static std::vector<int> zone(int z) {
        std::vector<int> v;
        const auto& P = *PARAMMODULE::g;
        for (int i = 1; i <= 2; ++i)
            for (int j = 1; j <= 3; ++j) v.push_back(P.IZONES(j, i, z));
        return v;
    }
};

TEST_F(MultZone, ReadsZoneArraysWithNamesAsWritten) {
    // Names fill ten characters and keep their leading blanks: "ZoneA   xx" is stored whole, while
    // "  zb" is padded on the right. CONSTANT 3 fills all six cells from one record, and INTERNAL
    // takes one record per row.
    read("# zones\n2\nZoneA   xx\nCONSTANT 3\n  zb\nINTERNAL 1 (FREE) -1\n1 2 3\n4 5 6\n", "");
    const auto& P = *PARAMMODULE::g;
    EXPECT_EQ(P.NZONE, 2);
    EXPECT_EQ(P.ZONNMS(1), "ZoneA   xx");
    EXPECT_EQ(P.ZONNMS(2), "  zb      ");
    EXPECT_EQ(zone(1), std::vector<int>(6, 3));
    EXPECT_EQ(zone(2), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(P.NMULT, 0);
    // With no multiplier file the count is 0, yet the arrays are still allocated with a single
    // element, so code that touches them finds storage rather than a null array.
    EXPECT_EQ(P.RMULTS.size(), 1);
    EXPECT_EQ(P.MLTNMS.size(), 1);
    const std::string lst = listing();
    EXPECT_NE(lst.find(" \n ZONE OPTION, INPUT READ FROM UNIT   41\n # zones\n     2 ZONE ARRAYS\n"),
              std::string::npos);
}

TEST_F(MultZone, FunctionExpressionsRunLeftToRightOverEarlierArrays) {
    // Operand names match in any case, and FUNCTION may be written in any case too. A number after
    // the last operand is the print code. For c, the first cell gives (2 - 1) * 2 = 2 and the last
    // (2 - 6) * 2 = -8; normal precedence would give 2 - 6 * 2 = -10 there.
    read("",
         "5\n"
         "A\n"
         "CONSTANT 2.0\n"
         "LongName10\n"
         "INTERNAL 1.0 (FREE) -1\n"
         "1 2 3\n4 5 6\n"
         "c function\n"
         "A - longname10 * a\n"
         "SELF FUNCTION\n"
         "self + SELF -1\n"
         "d Function\n"
         "a / LONGNAME10_extra 0\n");
    const auto& P = *PARAMMODULE::g;
    ASSERT_EQ(P.NMULT, 5);
    EXPECT_EQ(P.MLTNMS(2), "LongName10");
    EXPECT_EQ(P.MLTNMS(3), "c         ");
    EXPECT_EQ(mult(1), std::vector<float>(6, 2.0f));
    // (A - L) * A, no precedence.
    EXPECT_EQ(mult(3), (std::vector<float>{2.0f, 0.0f, -2.0f, -4.0f, -6.0f, -8.0f}));
    // The array itself counts with its value so far (0).
    EXPECT_EQ(mult(4), std::vector<float>(6, 0.0f));
    // A longer operand is matched on its first 10 characters.
    EXPECT_EQ(mult(5), (std::vector<float>{2.0f, 1.0f, 2.0f / 3.0f, 0.5f, 0.4f, 2.0f / 6.0f}));

    const std::string lst = listing();
    // The echo shows each operand as typed in the expression (longname10, a), not as stored with
    // the array (LongName10), and lists the operations in the order they are carried out.
    EXPECT_NE(lst.find("\n \n Calculated multiplier array: c         \n" + std::string(27, ' ') + "ARRAY A\n" +
                       std::string(25, ' ') + "- ARRAY longname10\n" + std::string(25, ' ') + "* ARRAY a\n"),
              std::string::npos);
    // An expression without a print code, as for c, is printed just like d with code 0; the
    // negative code on SELF is what suppresses the printout.
    EXPECT_NE(lst.find(" MULT. ARRAY: c"), std::string::npos);
    EXPECT_NE(lst.find(" MULT. ARRAY: d"), std::string::npos);
    EXPECT_EQ(lst.find(" MULT. ARRAY: SELF"), std::string::npos);  // print code -1
}

TEST_F(MultZone, BadExpressionsStop) {
    struct Case {
        const char* file;
        int status;
        const char* message;
    };
    // Operands must be defined above the expression: in the second case X may name itself, but Z
    // follows later and is refused. "A +" ends after the operator, so the missing operand is
    // reported with a blank name. A division stops at the first zero cell, here column 3 of row 1.
    // The last two cases end with status 2 and an empty message, which matches any listing, so the
    // status is what they check.
    const std::vector<Case> cases = {
        {"1\nX FUNCTION\nY + X\n", 99, " ARRAY OPERAND HAS NOT BEEN PREVIOUSLY DEFINED:Y\n"},
        {"2\nX FUNCTION\nX + Z\nZ\nCONSTANT 1\n", 99, " ARRAY OPERAND HAS NOT BEEN PREVIOUSLY DEFINED:Z\n"},
        {"2\nA\nCONSTANT 1\nB FUNCTION\nA +\n", 99, " ARRAY OPERAND HAS NOT BEEN PREVIOUSLY DEFINED: \n"},
        {"2\nA\nINTERNAL 1 (FREE) -1\n1 2 0\n4 5 6\nB FUNCTION\nA / A\n", 99,
         " DIVISION BY ZERO IN CALCULATED MULTIPLIER ARRAY B         : ARRAY A IS 0 AT COLUMN     3, ROW     1\n"},
        {"2\nA\nCONSTANT 1\nB FUNCTION\nA +A\n", 2, ""},
        {"2\nA\nCONSTANT 1\nB FUNCTION\nA 1.5\n", 2, ""},
    };
    for (const auto& c : cases) {
        // The test framework has already run SetUp once and will run TearDown after the body, so
        // tearing down first keeps the pairs balanced and gives each case a fresh fixture.
        TearDown();
        SetUp();
        EXPECT_EQ(stop_status([&] { read("", c.file); }), c.status) << c.file;
        EXPECT_NE(listing().find(c.message), std::string::npos) << c.file;
    }
}

TEST_F(MultZone, CountsOfZeroReadNothing) {
    read("0\n", "0\n");
    const auto& P = *PARAMMODULE::g;
    EXPECT_EQ(P.NZONE, 0);
    EXPECT_EQ(P.NMULT, 0);
    // A count of 0 leaves one element in the zone arrays, and the single name is ten blanks rather
    // than an empty string.
    EXPECT_EQ(P.IZONES.size(), 1);
    EXPECT_EQ(P.ZONNMS(1), std::string(10, ' '));
    const std::string lst = listing();
    EXPECT_NE(lst.find("     0 ZONE ARRAYS\n"), std::string::npos);
    EXPECT_NE(lst.find("\n MULTIPLIER OPTION, INPUT READ FROM UNIT   42\n   0 MULTIPLIER ARRAYS\n"),
              std::string::npos);
}

// A count below 0 is no number of arrays: the arrays that follow it were
// dropped, and the package naming one stopped far from this file.
TEST_F(MultZone, ACountBelowZeroIsRefusedNamingTheFile) {
    for (const bool zone : {true, false}) {
        TearDown();
        SetUp();
        // One file at a time carries the bad count while the other stays empty and unopened, so
        // the file named in the listing can only be the one at fault.
        const std::string zones = zone ? "-2\nZN\nCONSTANT 1\n" : "";
        const std::string mults = zone ? "" : "-1\nM\nCONSTANT 2\n";
        EXPECT_EQ(stop_status([&] { read(zones, mults); }), 99);
        const std::string lst = listing();
        const std::string says =
            zone ? " THE NUMBER OF ZONE ARRAYS IS -2, BELOW 0\n" : " THE NUMBER OF MULTIPLIER ARRAYS IS -1, BELOW 0\n";
        EXPECT_NE(lst.find(says), std::string::npos) << lst;
        EXPECT_NE(lst.find(zone ? "model.zone" : "model.mult"), std::string::npos) << lst;
    }
}

}  // namespace
