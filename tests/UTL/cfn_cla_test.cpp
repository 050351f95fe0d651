// Option lookups on the process arguments and on the command-line string.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cfn_cla.hpp"
#include "cfn_string.hpp"
#include "osd.hpp"

using namespace std::string_literals;

namespace {

// Sets the process arguments and captures standard output for one test.
class ClaTest : public ::testing::Test {
protected:
    // Keeps the buffer std::cout had, so that TearDown can put it back once the test's messages
    // have gone to out_.
    void SetUp() override { old_ = std::cout.rdbuf(out_.rdbuf()); }
    // The old buffer must return before out_ is destroyed, or std::cout would be left writing to a
    // dead buffer. The process arguments outlive a test, so they are emptied for the next one.
    void TearDown() override {
        std::cout.rdbuf(old_);
        OSD_SET_ARGS(std::vector<std::string>{});
    }
    static void args(std::vector<std::string> a) { OSD_SET_ARGS(std::move(a)); }
    // Hands over the text captured since the last call and empties the capture, so that a later
    // check sees only newer messages.
    std::string output() {
        std::string s = out_.str();
        out_.str("");
        return s;
    }
    // The command-line string has a fixed length of 2048 characters; the blank fill at its end is
    // dropped here so that tests compare the words alone.
    static std::string clas_text() { return std::string(cfn::text(cfn::clas_string())); }

    std::ostringstream out_;
    std::streambuf* old_ = nullptr;
};

// ---- process arguments ------------------------------------------------------

TEST_F(ClaTest, FindIgnoresCaseTakesLastAndAllowsNoAbbreviation) {
    // Positions count from the program name at 0: -Debug is at 1, -x at 3 and -DEBUG at 4, so the
    // last match gives 4.
    args({"prog", "-Debug", "1", "-x", "-DEBUG", "2"});
    EXPECT_EQ(CFN_CLA_FND("-debug"), 4);
    EXPECT_EQ(CFN_CLA_FND("  -debug  "), 4);  // option is left-adjusted
    EXPECT_EQ(CFN_CLA_FND("-X"), 3);
    EXPECT_EQ(CFN_CLA_FND("-deb"), -1);
    EXPECT_EQ(CFN_CLA_FND("-debugx"), -1);
    EXPECT_EQ(CFN_CLA_FND("prog"), -1);  // the program name is not an argument
    args({"prog"});
    EXPECT_EQ(CFN_CLA_FND("-debug"), -1);
    args({});
    EXPECT_EQ(CFN_CLA_FND("-debug"), -1);
}

TEST_F(ClaTest, ValuesOfEachType) {
    // -4 is read as the second value of -n although it starts with a dash. 1.25d3 has the Fortran
    // D exponent and reads as 1250.
    args({"prog", "-n", "3", "-4", "-r", "2.5", "-d", "1.25d3", "-c", "alpha", "beta"});
    std::vector<int> iv(2, 0);
    EXPECT_EQ(CFN_CLA_GTI("-N", iv, 2), 0);
    EXPECT_EQ(iv, (std::vector<int>{3, -4}));
    std::vector<float> rv(1, 0.f);
    EXPECT_EQ(CFN_CLA_GTR("-r", rv, 1), 0);
    EXPECT_FLOAT_EQ(rv[0], 2.5f);
    std::vector<double> dv(1, 0.0);
    EXPECT_EQ(CFN_CLA_GTD("-d", dv, 1), 0);
    EXPECT_DOUBLE_EQ(dv[0], 1250.0);
    // The size each string already has is its field width, here 3 and 8, so the strings must be
    // sized before the call.
    std::vector<std::string> cv = {std::string(3, 'x'), std::string(8, 'x')};
    EXPECT_EQ(CFN_CLA_GTC("-c", cv, 2), 0);
    EXPECT_EQ(cv[0], "alp");       // cut to the field
    EXPECT_EQ(cv[1], "beta    ");  // padded
    // NVAL 0: found, nothing read.
    EXPECT_EQ(CFN_CLA_GTI("-n", iv, 0), 0);
    EXPECT_EQ(CFN_CLA_GTI("-none", iv, 1), -1);
    // The process arguments are never changed.
    EXPECT_EQ(OSD_IARGC(), 10);
    // An option that is absent, like -none above, gives -1 without a message.
    EXPECT_EQ(output(), "");
}

TEST_F(ClaTest, WrongTypeReadsTheRestAndReports) {
    args({"prog", "-n", "3", "abc"});
    std::vector<int> iv = {-1, -1};
    EXPECT_EQ(CFN_CLA_GTI("-n", iv, 2), -2);
    // The slot of the bad value keeps what it held before the call, here -1.
    EXPECT_EQ(iv, (std::vector<int>{3, -1}));
    const std::string out = output();
    EXPECT_NE(out.find(" CLA -n argument "), std::string::npos) << out;
    EXPECT_NE(out.find(" 2 wrong type. abc"), std::string::npos) << out;

    // The bad value first: the second is still read.
    args({"prog", "-n", "1.5", "7"});
    iv = {-1, -1};
    EXPECT_EQ(CFN_CLA_GTI("-n", iv, 2), -2);
    EXPECT_EQ(iv, (std::vector<int>{-1, 7}));

    args({"prog", "-n", "3", "abc"});
    bool found = true;
    int ierr = 0;
    iv = {0, 0};
    // This form splits the result code into a flag and an error number: -2 becomes found = false
    // with ierr = 2.
    CFN_SCLA_GTI("-n", iv, 2, found, ierr);
    EXPECT_FALSE(found);
    EXPECT_EQ(ierr, 2);
}

TEST_F(ClaTest, TooFewArgumentsChangesNothing) {
    args({"prog", "-r", "1.0", "-n"});
    std::vector<int> iv = {42};
    EXPECT_EQ(CFN_CLA_GTI("-n", iv, 1), -3);
    EXPECT_EQ(iv[0], 42);
    EXPECT_EQ(output(), "  CLA -n too few arguments!\n");

    // Only "1.0" and "-n" follow -r, two arguments where three are wanted. The count is checked
    // before anything is read, so even the valid 1.0 is not stored.
    std::vector<float> rv = {9.f, 9.f, 9.f};
    bool found = true;
    int ierr = 0;
    CFN_SCLA_GTR("-r", rv, 3, found, ierr);
    EXPECT_FALSE(found);
    EXPECT_EQ(ierr, 3);
    EXPECT_EQ(rv[0], 9.f);

    CFN_SCLA_GTR("-r", rv, 1, found, ierr);
    EXPECT_TRUE(found);
    EXPECT_EQ(ierr, 0);
    EXPECT_FLOAT_EQ(rv[0], 1.0f);
    // found is false for an absent option as well as for a failed read; only ierr tells them
    // apart, 0 here against 3 above.
    CFN_SCLA_GTR("-absent", rv, 1, found, ierr);
    EXPECT_FALSE(found);
    EXPECT_EQ(ierr, 0);
}

// ---- the command-line string --------------------------------------------------

TEST_F(ClaTest, StringLookupRemovesWhatItRead) {
    args({"prog", "-n", "3,4", "x"});
    // Each argument is stored with one blank after it: 5 + 3 + 4 + 2 = 14 characters.
    EXPECT_EQ(CFN_CLAS_INI(), 14);
    EXPECT_EQ(clas_text(), "prog -n 3,4 x");
    // The comma separates too, so "3,4" counts as two arguments beside -n and x.
    EXPECT_EQ(CFN_CLAS_IARGC(), 4);
    std::vector<int> iv(2, 0);
    EXPECT_EQ(CFN_CLAS_GTI("-N", iv, 2), 0);
    EXPECT_EQ(iv, (std::vector<int>{3, 4}));
    EXPECT_EQ(clas_text(), "prog x");
    EXPECT_EQ(CFN_CLAS_IARGC(), 1);
    EXPECT_EQ(CFN_CLAS_FND("-n"), -1);
    // Removing arguments shortens the text, not the string that holds it.
    EXPECT_EQ(cfn::clas_string().size(), 2048u);
}

TEST_F(ClaTest, StringLookupFailuresKeepTheString) {
    args({"prog", "-a", "1", "-r", "x", "-a", "2", "-t"});
    CFN_CLAS_INI();
    EXPECT_EQ(CFN_CLAS_FND("-A"), 5);  // the last occurrence

    std::vector<float> rv = {0.f};
    EXPECT_EQ(CFN_CLAS_GTR("-r", rv, 1), -2);
    EXPECT_NE(output().find("wrong type. x"), std::string::npos);
    std::vector<int> iv = {0};
    EXPECT_EQ(CFN_CLAS_GTI("-t", iv, 1), -3);
    EXPECT_EQ(output(), "  CLA -t too few arguments!\n");
    EXPECT_EQ(CFN_CLAS_GTI("-q", iv, 1), -1);
    // None of the three failures, wrong type, too few and not found, has taken anything out of the
    // string.
    EXPECT_EQ(clas_text(), "prog -a 1 -r x -a 2 -t");

    EXPECT_EQ(CFN_CLAS_GTI("-a", iv, 1), 0);
    EXPECT_EQ(iv[0], 2);
    // Only the last -a went, with its value; the earlier "-a 1" is still there for another lookup.
    EXPECT_EQ(clas_text(), "prog -a 1 -r x -t");
    // NVAL 0 removes the option alone; at the end of the list.
    EXPECT_EQ(CFN_CLAS_GTI("-t", iv, 0), 0);
    EXPECT_EQ(clas_text(), "prog -a 1 -r x");
    EXPECT_EQ(CFN_CLAS_IARGC(), 4);
}

TEST_F(ClaTest, TextValuesKeepQuotes) {
    // Blanks and commas inside single quotes do not separate, but the comma after -w does. The
    // list is therefore -name, 'a b', -w and 'c,d', four arguments.
    args({"prog", "-name", "'a b'", "-w,'c,d'"});
    CFN_CLAS_INI();
    EXPECT_EQ(CFN_CLAS_IARGC(), 4);
    std::vector<std::string> cv = {std::string(8, ' ')};
    EXPECT_EQ(CFN_CLAS_GTC("-name", cv, 1), 0);
    EXPECT_EQ(cv[0], "'a b'   ");
    EXPECT_EQ(CFN_CLAS_GTC("-w", cv, 1), 0);
    EXPECT_EQ(cv[0], "'c,d'   ");
    EXPECT_EQ(CFN_CLAS_IARGC(), 0);
}

TEST_F(ClaTest, FetchingArgumentsWalksTheList) {
    args({"prog", "a", "b", "c"});
    CFN_CLAS_INI();
    std::string arg(4, 'x');
    CFN_CLAS_GETARG(0, arg);
    EXPECT_EQ(arg, "prog");
    EXPECT_EQ(CFN_CLAS_IARGC(), 3);  // the program name is never removed
    std::vector<std::string> seen;
    // Fetching an argument also removes it, so position 1 is the next one each time. The guard
    // ends the loop if the count should fail to fall.
    for (int guard = 0; guard < 5 && CFN_CLAS_IARGC() > 0; ++guard) {
        CFN_CLAS_GETARG(1, arg);
        seen.emplace_back(cfn::text(arg));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c"}));
    // Positions outside the list, past its end or negative, fill the field with blanks and leave
    // the string alone.
    CFN_CLAS_GETARG(1, arg);
    EXPECT_EQ(arg, "    ");
    CFN_CLAS_GETARG(-1, arg);
    EXPECT_EQ(arg, "    ");
    EXPECT_EQ(clas_text(), "prog");
}

TEST_F(ClaTest, ClearRanges) {
    args({"prog", "a", "b", "c", "d"});
    CFN_CLAS_INI();
    // A range whose end lies before its start, or that starts beyond the four arguments, clears
    // nothing.
    CFN_CLAS_CLR(3, 2);
    CFN_CLAS_CLR(5, 9);
    EXPECT_EQ(clas_text(), "prog a b c d");
    CFN_CLAS_CLR(2, 3);
    EXPECT_EQ(clas_text(), "prog a d");
    EXPECT_EQ(CFN_CLAS_IARGC(), 2);
    // The lower end is cut to 1, which spares the program name: only a goes.
    CFN_CLAS_CLR(-5, 1);
    EXPECT_EQ(clas_text(), "prog d");
    // An end beyond the list is cut to the last argument.
    CFN_CLAS_CLR(1, 99);
    EXPECT_EQ(clas_text(), "prog");
    EXPECT_EQ(CFN_CLAS_IARGC(), 0);
}

TEST_F(ClaTest, EmptyAndCommaSeparatedArguments) {
    // An empty process argument leaves only a blank and drops out of the list;
    // the count follows what the string holds.
    args({"prog", "a", "", "b"});
    // The empty argument adds just its trailing blank: 5 + 2 + 1 + 2 = 10.
    EXPECT_EQ(CFN_CLAS_INI(), 10);
    EXPECT_EQ(CFN_CLAS_IARGC(), 2);
    std::string arg;
    CFN_CLAS_GETARG(2, arg);
    EXPECT_EQ(arg, "b");

    // Two commas enclose an empty argument, delivered as the NUL marker.
    args({"prog", "x,,y"});
    CFN_CLAS_INI();
    EXPECT_EQ(CFN_CLAS_IARGC(), 3);
    std::string field(3, 'z');
    CFN_CLAS_GETARG(2, field);
    // The s suffix keeps the characters after the NUL; a plain literal would end there and compare
    // as an empty string. The two blanks pad the marker to the field's width of 3.
    EXPECT_EQ(field, "\0  "s);
    // One of the two commas goes with the empty argument, so x and y stay separate.
    EXPECT_EQ(clas_text(), "prog x,y");
    EXPECT_EQ(CFN_CLAS_IARGC(), 2);
}

}  // namespace
