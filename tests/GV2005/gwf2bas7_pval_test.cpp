// Parameter-value file: the table, name rules, duplicates, the count limits,
// unreadable entries and the check for parameters no package defined.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bas_out_fixture.hpp"
#include "cfn_string.hpp"
#include "gwf2bas7.hpp"
#include "gwf2bas7_out.hpp"

namespace {

using basout_test::BasOutTest;

constexpr int kPval = 43;

class ParameterValues : public BasOutTest {
protected:
    // Only the parameter tables are made ready, with 16 slots each, which is enough for every test
    // here except the one that checks growth.
    void SetUp() override {
        BasOutTest::SetUp();
        make_grid(1, 1, 1);
        auto& P = *PARAMMODULE::g;
        // Room for the small files of these tests; a count above the
        // parameter limit stops before any entry is stored.
        P.PNAME.allocate(16);
        P.PTYPE.allocate(16);
        P.PVALUE.allocate(16);
    }
    // Returns -1 when the reader comes back normally and the stop status otherwise, so one call
    // covers both good and bad files.
    int read(const std::string& text) {
        open_input(kPval, "model.pval", text);
        return stop_status([] { SGWF2BAS7ARPVAL(kPval); });
    }
};

TEST_F(ParameterValues, ReadsTheTableAndClosesTheFile) {
    // The entries cover the free-format rules: a quoted name, words after the value that are
    // ignored, and a comma as separator. Names keep their case and are padded or cut to 10
    // characters, so kv_long_name_x is stored as kv_long_na.
    EXPECT_EQ(read("# values\n3\nHK 1.5\n'kv_long_name_x' 2.0 words after the value\nss,3e-4\n"), -1);
    const auto& P = *PARAMMODULE::g;
    EXPECT_EQ(P.NPVAL, 3);
    EXPECT_EQ(P.NPARDEF, 3);
    EXPECT_EQ(P.PNAME(1), "HK        ");
    EXPECT_EQ(P.PNAME(2), "kv_long_na");
    EXPECT_EQ(P.PNAME(3), "ss        ");
    EXPECT_EQ(P.PVALUE(2), 2.0f);
    EXPECT_EQ(P.PVALUE(3), 3e-4f);
    EXPECT_FALSE(fio::is_open(kPval));

    const std::string lst = listing();
    EXPECT_NE(lst.find("\n PARAMETER VALUE INPUT FILE,  INPUT READ FROM UNIT   43\n # values\n"
                       "\n NUMBER OF PARAMETER VALUES TO BE READ FROM PARAMETER VALUE FILE:    3\n"
                       "\n INFORMATION ON PARAMETERS LISTED IN PARAMETER FILE\n"
                       "               VALUE IN\n"
                       "    NAME     PARAMETER FILE\n"
                       " ----------  --------------\n"
                       " HK            1.5000    \n"
                       " kv_long_na    2.0000    \n"
                       " ss           0.30000E-03\n"
                       " " +
                           std::string(77, '-') + "\n"),
              std::string::npos);
}

// The tables start small and grow: a file with more values than they hold at
// first must still land every value in its own slot.
TEST_F(ParameterValues, MoreValuesThanTheInitialTablesHold) {
    // 2500 entries go far beyond the 16 slots of the fixture. The values end in .5 and are exact
    // in single precision, so an entry that was lost or shifted while the tables grew shows up in
    // an exact comparison.
    const int n = 2500;
    std::string text = std::to_string(n) + "\n";
    for (int i = 1; i <= n; ++i) text += "p" + std::to_string(i) + " " + std::to_string(i) + ".5\n";
    EXPECT_EQ(read(text), -1);
    const auto& P = *PARAMMODULE::g;
    ASSERT_EQ(P.NPVAL, n);
    EXPECT_EQ(P.PNAME(n), "p2500     ");
    EXPECT_EQ(P.PVALUE(n), 2500.5f);
    EXPECT_EQ(P.PVALUE(1234), 1234.5f);
}

TEST_F(ParameterValues, NoFileMeansNoValues) {
    // The count left from before must be cleared when the unit is 0. The later check for undefined
    // parameters then has nothing to look at and returns normally.
    PARAMMODULE::g->NPVAL = 7;
    SGWF2BAS7ARPVAL(0);
    EXPECT_EQ(PARAMMODULE::g->NPVAL, 0);
    EXPECT_EQ(stop_status([] { SGWF2BAS7STPVAL(); }), -1);
}

TEST_F(ParameterValues, DuplicatesAreReportedPerMatchingPair) {
    // Names are compared without regard to case, so a matches A, while the message shows the name
    // as it was written. The stop comes only after the entries have been gone through.
    EXPECT_EQ(read("4\nA 1\na 2\nB 3\nA_and_more_than_ten 4\n"), 99);
    const std::string lst = listing();
    // "A" at its second occurrence once, at its third twice; the long name is
    // cut to 10 characters and differs.
    EXPECT_EQ(count_of(lst, "IS LISTED MORE THAN ONCE IN PARAMETER FILE"), 1);
    EXPECT_NE(lst.find(" PARAMETER \"a         \" IS LISTED MORE THAN ONCE IN PARAMETER FILE\n -- STOP EXECUTION\n"),
              std::string::npos);
    EXPECT_NE(lst.find("\n ERROR FOUND IN PARAMETER INPUT FILE.  SEARCH ABOVE\n FOR \"STOP EXECUTION\"\n"),
              std::string::npos);

    TearDown();
    SetUp();
    // The second K matches one earlier name and the third matches two, which makes 1 + 2 = 3
    // messages.
    EXPECT_EQ(read("3\nK 1\nk 2\nK 3\n"), 99);
    EXPECT_EQ(count_of(listing(), "IS LISTED MORE THAN ONCE"), 3);
}

TEST_F(ParameterValues, BadCountsAndEntriesStop) {
    struct Case {
        const char* file;
        int status;
        const char* message;
    };
    // The reader's own checks stop with 99. A file that ends before all entries are read stops
    // with 2, and a count that is not a number with 1. 300001 is one more than the parameter limit
    // and is refused before anything is stored.
    const std::vector<Case> cases = {
        {"0\n", 99, " NPVAL IN PARAMETER INPUT FILE MUST BE > 0 -- STOP EXECUTION\n"},
        {"-3\n", 99, " NPVAL IN PARAMETER INPUT FILE MUST BE > 0 -- STOP EXECUTION\n"},
        {"300001\n", 99, " VALUES, BUT THE MAXIMUM NUMBER OF PARAMETERS IS"},
        {"2\nA 1\nB xyz\n", 99, "\n ERROR ENCOUNTERED IN READING PARAMETER INPUT FILE\n -- STOP EXECUTION\n"},
        {"2\nA 1\n", 2, ""},
        {"two\n", 1, ""},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        EXPECT_EQ(read(c.file), c.status) << c.file;
        EXPECT_NE(listing().find(c.message), std::string::npos) << c.file;
    }
}

TEST_F(ParameterValues, UndefinedParametersAreAllListedBeforeTheStop) {
    ASSERT_EQ(read("3\nHK 1\nVK 2\nSS 3\n"), -1);
    auto& P = *PARAMMODULE::g;
    // A filled PTYPE is what counts as defined, as if a package had claimed the parameter. VK
    // therefore stays out of the messages below.
    P.PTYPE(2) = "LPF ";
    const std::size_t before = listing().size();
    EXPECT_EQ(stop_status([] { SGWF2BAS7STPVAL(); }), 99);
    // Only the text added by the check is compared, so the names echoed while reading cannot hide
    // a missing message. HK and SS both appear, which shows that the stop waits for the whole
    // list.
    const std::string added = listing().substr(before);
    EXPECT_EQ(added,
              "\n PARAMETER \"HK        \" IN PARAMETER INPUT FILE HAS NOT BEEN DEFINED\n -- STOP EXECUTION\n"
              "\n PARAMETER \"SS        \" IN PARAMETER INPUT FILE HAS NOT BEEN DEFINED\n -- STOP EXECUTION\n");

    // Once every parameter has a type, whichever package it names, the check passes without a
    // stop.
    P.PTYPE(1) = "LPF ";
    P.PTYPE(3) = "RCH ";
    EXPECT_EQ(stop_status([] { SGWF2BAS7STPVAL(); }), -1);
}

}  // namespace
