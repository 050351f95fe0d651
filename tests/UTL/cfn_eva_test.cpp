/*
 * Exercises a store of named text values kept in a vector of equal-length strings, where the first
 * record is a header and each variable takes one or more whole records after it. Defining a name
 * gives the 1-based number of its first record, and that number is what the put and get calls work
 * with. Enlarging one entry moves the entries behind it, so a number kept from before must be
 * looked up again. The last tests fill such a set from a command line held under a handle.
 */
#include "cfn_eva.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "cfn_vcl.hpp"

namespace {

using namespace std::string_literals;
using Set = std::vector<std::string>;

// The count includes the header record, so a new set gives 1 and the next entry starts at record
// nused + 1.
int nused(const Set& eva) {
    int lrec = 0, nrec = 0, maxname = 0, n = 0;
    EXPECT_EQ(EVA_GET_SET(eva, lrec, nrec, maxname, n), 0);
    return n;
}

// The text "<missing>" keeps an absent variable apart from one whose value is empty. A lookup
// result of 0 or a negative error code both end up there.
std::string value_of(const Set& eva, std::string_view name) {
    const int ivar = EVA_FND_VAR(eva, name);
    std::string v = "<missing>";
    if (ivar > 0) {
        EXPECT_EQ(cfn::eva_get_str(eva, ivar, v), 0);
    }
    return v;
}

TEST(EvaSet, HeaderOfANewSet) {
    const Set eva = cfn::eva_new_set(300, 16, 32);
    ASSERT_EQ(eva.size(), 300u);
    // Numbers of two bytes have the high byte first: 0x01 0x2C is 256 + 44 = 300. The s suffix is
    // needed because the expected text holds a NUL, at which a plain literal would end.
    EXPECT_EQ(eva[0].substr(0, 8), "EVA\x01\x2C\0\x01\x20"s);  // 300 = 0x012C, NUSED 1, MAXNAME 32
    int lrec = 0, nrec = 0, maxname = 0, n = 0;
    ASSERT_EQ(EVA_GET_SET(eva, lrec, nrec, maxname, n), 0);
    EXPECT_EQ(lrec, 16);
    EXPECT_EQ(nrec, 300);
    EXPECT_EQ(maxname, 32);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(EVA_FND_VAR(eva, "X"), 0);  // empty set
}

TEST(EvaSet, NotASetIsRefusedByEveryRoutine) {
    Set bad(5, std::string(16, ' '));
    bad[0].replace(0, 3, "EVX");
    // Comparing the whole array with this copy at the end shows that no refused call wrote even
    // one byte.
    const Set before = bad;
    int lrec = -5, nrec = -5, maxname = -5, n = -5;
    EXPECT_EQ(EVA_GET_SET(bad, lrec, nrec, maxname, n), -1);
    EXPECT_EQ(lrec + nrec + maxname + n, -20);  // outputs untouched
    std::string name = "abc";
    EXPECT_EQ(EVA_CHK_VAR(bad, name), -1);
    EXPECT_EQ(EVA_FND_VAR(bad, "abc"), -1);
    EXPECT_EQ(EVA_DEF_VAR(bad, "abc", 3), -1);
    EXPECT_EQ(EVA_PUT_STR(bad, 2, "x", 1), -1);
    int ierr = 0;
    EVA_PUT_C(bad, "abc", "x", ierr);
    EXPECT_EQ(ierr, -1);
    EVA_PUT_I(bad, "abc", 1, ierr);
    EXPECT_EQ(ierr, -1);
    EVA_PUT_R(bad, "abc", 1.0f, ierr);
    EXPECT_EQ(ierr, -1);
    EXPECT_EQ(bad, before);

    // A header that promises more records than the array holds is no set either.
    Set shortset = cfn::eva_new_set(10, 16, 8);
    // The header still says 10 records while the array now has 4, so trusting the header would
    // lead past the end of the vector.
    shortset.resize(4);
    EXPECT_EQ(EVA_DEF_VAR(shortset, "A", 1), -1);
}

TEST(EvaNames, CheckAndNormalise) {
    const Set eva = cfn::eva_new_set(10, 16, 6);
    struct Case {
        std::string name;
        int rc;
        std::string normalised;
    };
    // The normalised name keeps the length of the field it came in: "  abc" has 5 characters and
    // becomes "ABC" plus 2 blanks. Blanks around a name do not count towards the limit of 6, which
    // is why "  abcdef  " passes and "abcdefg" does not.
    const Case cases[] = {
        {"  abc", 3, "ABC  "},
        {"Rate\0\0"s, 4, "RATE  "},
        {"a_1", 3, "A_1"},
        {"x9_Z  ", 4, "X9_Z  "},
        {"3D", -4, ""},
        {"_x", -4, ""},
        {"A-B", -3, ""},
        {"a b", -3, ""},
        {"", -1, ""},
        {"    ", -1, ""},
        {"abcdefg", -2, ""},
        {"  abcdef  ", 6, "ABCDEF    "},
    };
    for (const auto& c : cases) {
        std::string name = c.name;
        EXPECT_EQ(EVA_CHK_VAR(eva, name), c.rc) << "[" << c.name << "]";
        if (c.rc > 0) {
            EXPECT_EQ(name, c.normalised);
        }
        // For the other names a lookup gives the same negative code as the check, or 0 because the
        // set is empty. The name that is too long is left out of this comparison.
        if (c.rc != -2) {
            EXPECT_EQ(EVA_FND_VAR(eva, c.name), c.rc < 0 ? c.rc : 0) << "[" << c.name << "]";
        }
    }
}

TEST(EvaDefine, NewVariablesAndTheirLayout) {
    Set eva = cfn::eva_new_set(10, 8, 16);
    // "AB": 2 + 2 + NUL + 5 value + NUL = 11 bytes -> 2 records of 8.
    EXPECT_EQ(EVA_DEF_VAR(eva, "ab", 5), 2);
    // One header record plus the two of AB.
    EXPECT_EQ(nused(eva), 3);
    // The sixth byte is the first of the value. It is NUL after the definition, so a new variable
    // reads as empty until something is put in it.
    EXPECT_EQ(eva[1].substr(0, 6), "\x02\0AB\0\0"s);
    EXPECT_EQ(EVA_PUT_STR(eva, 2, "hello", 5), 0);
    // The value starts at offset 5, so "hel" fills the first record and "lo" with its NUL opens
    // the second. Variable number 2 is element 1 of the vector.
    EXPECT_EQ(eva[1].substr(5, 3) + eva[2].substr(0, 3), "hello\0"s);  // continues in the next record

    // 2 + 4 + NUL + 0 + NUL = 8 bytes fill one record exactly. Records 2 and 3 belong to AB, hence
    // number 4.
    EXPECT_EQ(EVA_DEF_VAR(eva, "Rate", 0), 4);
    EXPECT_EQ(EVA_FND_VAR(eva, "RATE"), 4);
    EXPECT_EQ(EVA_FND_VAR(eva, " rate "), 4);
    EXPECT_EQ(EVA_FND_VAR(eva, "RAT"), 0);
    EXPECT_EQ(EVA_FND_VAR(eva, "AB"), 2);
    EXPECT_EQ(value_of(eva, "rate"), "");
    EXPECT_EQ(value_of(eva, "ab"), "hello");
}

TEST(EvaDefine, RedefiningKeepsOrGrowsTheEntry) {
    Set eva = cfn::eva_new_set(20, 8, 16);
    int ierr = 0;
    // A takes records 2 and 3. B needs 7 bytes and C needs 8, one record each, so they follow at 4
    // and 5.
    EVA_PUT_C(eva, "A", "12345678", ierr);  // 2+1+1+8+1 = 13 -> 2 records
    ASSERT_EQ(ierr, 0);
    EVA_PUT_C(eva, "B", "xy", ierr);
    EVA_PUT_C(eva, "C", "zzz", ierr);
    ASSERT_EQ(EVA_FND_VAR(eva, "B"), 4);
    ASSERT_EQ(EVA_FND_VAR(eva, "C"), 5);
    const int used = nused(eva);

    // A shorter value: same entry, same size.
    EXPECT_EQ(EVA_DEF_VAR(eva, "a", 2), 2);
    EXPECT_EQ(nused(eva), used);
    EXPECT_EQ(value_of(eva, "A"), "12345678");  // the old value stays until overwritten

    // A longer value for A: the entries after it move up by the records added.
    EXPECT_EQ(EVA_DEF_VAR(eva, "a", 20), 2);  // 2+1+1+20+1 = 25 -> 4 records
    EXPECT_EQ(nused(eva), used + 2);
    EXPECT_EQ(EVA_FND_VAR(eva, "B"), 6);
    EXPECT_EQ(EVA_FND_VAR(eva, "C"), 7);
    EXPECT_EQ(value_of(eva, "B"), "xy");
    EXPECT_EQ(value_of(eva, "C"), "zzz");
    EXPECT_EQ(value_of(eva, "A"), "12345678");
    EXPECT_EQ(EVA_PUT_STR(eva, 2, "abcdefghijklmnopqrst", 20), 0);
    EXPECT_EQ(value_of(eva, "A"), "abcdefghijklmnopqrst");
    EXPECT_EQ(value_of(eva, "C"), "zzz");
}

TEST(EvaDefine, ErrorCodes) {
    Set eva = cfn::eva_new_set(4, 8, 5);
    EXPECT_EQ(EVA_DEF_VAR(eva, "abcdef", 1), -15);
    // Here the blanks do count: the text has 6 characters against a limit of 5, although
    // EVA_CHK_VAR measures a name without them.
    EXPECT_EQ(EVA_DEF_VAR(eva, "   abc", 1), -15);  // the name as given is too long
    EXPECT_EQ(EVA_DEF_VAR(eva, "", 1), -1);
    EXPECT_EQ(EVA_DEF_VAR(eva, "a-b", 1), -3);
    EXPECT_EQ(EVA_DEF_VAR(eva, "9a", 1), -4);
    // 2 + 3 + 1 + 1016 + 1 = 1023 bytes would take 128 records. The set has no room for that
    // either, so -11 comes before -10.
    EXPECT_EQ(EVA_DEF_VAR(eva, "big", 127 * 8), -11);
    EXPECT_EQ(EVA_DEF_VAR(eva, "x", 20), -10);  // needs 4 records, 3 are free
    EXPECT_EQ(nused(eva), 1);

    // Fill the set: 3 entries of one record each.
    ASSERT_EQ(EVA_DEF_VAR(eva, "a", 1), 2);
    ASSERT_EQ(EVA_DEF_VAR(eva, "b", 1), 3);
    ASSERT_EQ(EVA_DEF_VAR(eva, "c", 1), 4);
    ASSERT_EQ(nused(eva), 4);
    const Set full = eva;
    EXPECT_EQ(EVA_DEF_VAR(eva, "d", 0), -10);  // NUSED = NREC
    // 2 + 1 + 1 + 7 + 1 = 12 bytes need a second record, and with NUSED at 4 of 4 there is none to
    // shift into.
    EXPECT_EQ(EVA_DEF_VAR(eva, "a", 7), -12);  // no room to enlarge
    EXPECT_EQ(EVA_DEF_VAR(eva, "b", 3), 3);    // still fits its record
    EXPECT_EQ(eva, full);
}

TEST(EvaPut, ValuesThatDoNotFitLeaveTheOldValue) {
    Set eva = cfn::eva_new_set(6, 8, 8);
    const int ivar = EVA_DEF_VAR(eva, "v", 3);  // 2+1+1+3+1 = 8 -> 1 record
    ASSERT_EQ(ivar, 2);
    ASSERT_EQ(EVA_PUT_STR(eva, ivar, "abc", 3), 0);
    // One character more makes 9 bytes for an entry of 8. EVA_PUT_STR does not enlarge an entry;
    // that takes a new EVA_DEF_VAR.
    EXPECT_EQ(EVA_PUT_STR(eva, ivar, "abcd", 4), 1);
    EXPECT_EQ(value_of(eva, "V"), "abc");
    EXPECT_EQ(EVA_PUT_STR(eva, ivar, "ab", 2), 0);
    EXPECT_EQ(value_of(eva, "V"), "ab");
    EXPECT_EQ(EVA_PUT_STR(eva, ivar, "q", 3), 0);  // beyond VALUE: blanks
    EXPECT_EQ(value_of(eva, "V"), "q  ");
    EXPECT_EQ(EVA_PUT_STR(eva, 3, "x", 1), 1);  // not the index of a variable
    EXPECT_EQ(EVA_PUT_STR(eva, 0, "x", 1), 1);
}

TEST(EvaPut, TextIntegerAndReal) {
    Set eva = cfn::eva_new_set(40, 16, 16);
    int ierr = -9;
    EVA_PUT_C(eva, "txt", "abc" + std::string(17, ' '), ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(value_of(eva, "TXT"), "abc" + std::string(17, ' '));  // trailing blanks kept

    EVA_PUT_I(eva, "n", 42, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(value_of(eva, "N"), "42");
    EVA_PUT_I(eva, "neg", -7, ierr);
    EXPECT_EQ(value_of(eva, "NEG"), "-7");
    EVA_PUT_I(eva, "min", INT_MIN, ierr);
    // INT_MIN has no positive counterpart in an int, so a conversion that negates first would
    // overflow.
    EXPECT_EQ(value_of(eva, "MIN"), "-2147483648");

    EVA_PUT_R(eva, "r", 1.5f, ierr);
    EXPECT_EQ(ierr, 0);
    // The form is a zero, seven decimals and a signed exponent of two digits: 1.5 is 0.15 times 10
    // to the power 1.
    EXPECT_EQ(value_of(eva, "R"), "0.1500000E+01");
    EVA_PUT_R(eva, "s", -0.000123f, ierr);
    EXPECT_EQ(value_of(eva, "S"), "-0.1230000E-03");
    EVA_PUT_R(eva, "z", 0.0f, ierr);
    EXPECT_EQ(value_of(eva, "Z"), "0.0000000E+00");

    // Storing a longer text under the same name enlarges the entry.
    EVA_PUT_C(eva, "n", "a much longer value than before", ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(value_of(eva, "N"), "a much longer value than before");
    EXPECT_EQ(value_of(eva, "R"), "0.1500000E+01");

    EVA_PUT_C(eva, "1bad", "x", ierr);
    EXPECT_EQ(ierr, -4);
}

TEST(EvaCommandLine, NameValueArgumentsAreTaken) {
    int ivcl = 0;
    CFN_VCL_SET("rate=0.5 -wd name= a=b=c 'x=1' =5 path='a b' Rate=0.7", ivcl);
    Set eva = cfn::eva_new_set(40, 16, 16);
    CFN_VCL_EVA(ivcl, eva, true);

    EXPECT_EQ(value_of(eva, "RATE"), "0.7");  // the later argument overwrites
    EXPECT_EQ(value_of(eva, "NAME"), "");
    // The quotes keep the blank inside one argument and stay part of the stored value.
    EXPECT_EQ(value_of(eva, "PATH"), "'a b'");
    EXPECT_EQ(EVA_FND_VAR(eva, "A"), 0);

    int narg = 0;
    CFN_VCL_NARG(ivcl, narg);
    // Of the 8 arguments five leave the list: both rates, name=, path= and =5 with its empty name.
    // Two equals signs, or quotes around the whole, keep an argument in the list.
    ASSERT_EQ(narg, 3);
    const char* left[] = {"-wd", "a=b=c", "'x=1'"};
    for (int k = 1; k <= 3; ++k) {
        std::string arg;
        int larg = 0;
        CFN_VCL_ARG(ivcl, k, arg, larg);
        EXPECT_EQ(arg, left[k - 1]);
    }
}

TEST(EvaCommandLine, ArgumentsStayWithoutDelete) {
    int ivcl = 0;
    CFN_VCL_SET("k=1 other", ivcl);
    Set eva = cfn::eva_new_set(10, 16, 16);
    CFN_VCL_EVA(ivcl, eva, false);
    EXPECT_EQ(value_of(eva, "K"), "1");
    int narg = 0;
    CFN_VCL_NARG(ivcl, narg);
    EXPECT_EQ(narg, 2);
}

TEST(EvaCommandLine, InvalidHandleIsReported) {
    Set eva = cfn::eva_new_set(10, 16, 16);
    const Set before = eva;
    // A number well above the current count cannot be a handle in use, whatever earlier tests have
    // created.
    const int bad = M_VCL::NVCL() + 100;
    // CFN_VCL_EVA has no status argument, so the printed message is what shows the failure.
    testing::internal::CaptureStdout();
    CFN_VCL_EVA(bad, eva, true);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(" ERROR, cfn_vcl, ivcl not defined: "), std::string::npos) << out;
    EXPECT_NE(out.find(std::to_string(bad)), std::string::npos) << out;
    EXPECT_EQ(eva, before);
}

}  // namespace
