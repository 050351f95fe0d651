// Virtual command lines: building, option lookups, values, typed input.
#include <gtest/gtest.h>

#include <deque>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cfn_string.hpp"
#include "cfn_vcl.hpp"
#include "osd.hpp"
#include "vesk_stop.hpp"

using namespace std::string_literals;

namespace {

// Captures standard output and feeds typed answers from a list; running out
// of answers is a failed console read.
class VclTest : public ::testing::Test {
protected:
    // TearDown puts the saved stream buffer and reader back. The lambda holds this, so it must not
    // stay installed once the fixture is gone. reads_ also counts reads that fail because the list
    // is empty.
    void SetUp() override {
        old_ = std::cout.rdbuf(out_.rdbuf());
        previous_reader_ = cfn::set_console_reader([this](std::string& line) {
            ++reads_;
            if (answers_.empty()) return false;
            line = answers_.front();
            answers_.pop_front();
            return true;
        });
    }
    // Runs before the members are destroyed, so std::cout never points into a dead out_. Emptying
    // the process arguments keeps one test's OSD_SET_ARGS from reaching the next, where a blank
    // line would pick them up.
    void TearDown() override {
        std::cout.rdbuf(old_);
        cfn::set_console_reader(std::move(previous_reader_));
        OSD_SET_ARGS(std::vector<std::string>{});
    }
    // Hands over what was printed since the last call and empties the buffer, so an expectation
    // sees just the step before it. Called without using the result, it discards the text.
    std::string output() {
        std::string s = out_.str();
        out_.str("");
        return s;
    }
    // The returned handle is the IVCL of the other CFN_VCL calls. A text of nothing but blanks and
    // NULs takes the process arguments instead.
    static int make(const std::string& text) {
        int ivcl = 0;
        CFN_VCL_SET(text, ivcl);
        return ivcl;
    }
    // Reads by positive index, counted from 1, which leaves the line as it was; index -1 would
    // remove what it fetches. The empty string a receives the whole argument, whereas a string
    // that already has a size acts as a fixed field and is cut or padded.
    static std::vector<std::string> args_of(int ivcl) {
        int n = 0;
        CFN_VCL_NARG(ivcl, n);
        std::vector<std::string> out;
        for (int k = 1; k <= n; ++k) {
            std::string a;
            int l = 0;
            CFN_VCL_ARG(ivcl, k, a, l);
            out.push_back(a);
        }
        return out;
    }

    std::ostringstream out_;
    std::streambuf* old_ = nullptr;
    cfn::ConsoleReader previous_reader_;
    std::deque<std::string> answers_;
    int reads_ = 0;
};

using Args = std::vector<std::string>;

TEST_F(VclTest, BuildFromAString) {
    // Single quotes hold blanks together and stay part of the argument.
    EXPECT_EQ(args_of(make("-wd 'my dir' x")), (Args{"-wd", "'my dir'", "x"}));
    EXPECT_EQ(args_of(make("   a    b  ")), (Args{"a", "b"}));
    // Double quotes do not group, so the blank splits the text into two arguments.
    EXPECT_EQ(args_of(make("say \"two words\"")), (Args{"say", "\"two", "words\""}));
    // A quote may open in the middle of an argument, and text may go on after it closes. Without a
    // closing quote the argument runs to the end of the line.
    EXPECT_EQ(args_of(make("p='a b'q 'unclosed rest")), (Args{"p='a b'q", "'unclosed rest"}));
    // The s suffix keeps the two NULs in the text; at the end of a line they are dropped. A comma
    // does not separate arguments.
    EXPECT_EQ(args_of(make("a,b c\0\0"s)), (Args{"a,b", "c"}));
    // An argument is at most 1024 characters.
    const Args long_arg = args_of(make(std::string(1500, 'z') + " tail"));
    // The 476 characters beyond the limit are dropped and do not turn into a further argument, so
    // tail is still the second one.
    ASSERT_EQ(long_arg.size(), 2u);
    EXPECT_EQ(long_arg[0], std::string(1024, 'z'));
    EXPECT_EQ(long_arg[1], "tail");
}

TEST_F(VclTest, BuildFromProcessArguments) {
    // The first element is the program name and is not counted among the arguments.
    OSD_SET_ARGS(Args{"prog", "-mem", "200 ", "", std::string(1100, 'y')});
    // Blanks around a NUL still count as an empty text, so the process arguments are used.
    const int ivcl = make("  \0 "s);
    const Args got = args_of(ivcl);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], "-mem");
    EXPECT_EQ(got[1], "200");  // trailing blanks removed
    EXPECT_EQ(got[2], "");     // an empty argument stays an argument
    EXPECT_EQ(got[3], std::string(1024, 'y'));

    OSD_SET_ARGS(Args{"prog"});
    // Starts at a value no count can have, so the 0 below must have been written by the call.
    int n = -5;
    CFN_VCL_NARG(make(""), n);
    EXPECT_EQ(n, 0);
}

TEST_F(VclTest, FetchAndRemoveArguments) {
    const int ivcl = make("first second third");
    // The size of the string is the width of the field: three characters here.
    std::string arg(3, 'x');
    int larg = 0;
    CFN_VCL_ARG(ivcl, 2, arg, larg);
    EXPECT_EQ(arg, "sec");  // cut to the field
    EXPECT_EQ(larg, 6);      // the full length
    // An index past the last argument is no error: length 0 and a blank field, with no message.
    CFN_VCL_ARG(ivcl, 4, arg, larg);
    EXPECT_EQ(larg, 0);
    EXPECT_EQ(arg, "   ");

    // Taking argument -1 repeatedly empties the line from the front.
    std::string field(8, ' ');
    Args taken;
    int n = 0;
    // The count is read again after each fetch because index -1 shortens the line by one. The loop
    // therefore ends after three rounds, having always taken the current first argument.
    for (CFN_VCL_NARG(ivcl, n); n > 0; CFN_VCL_NARG(ivcl, n)) {
        CFN_VCL_ARG(ivcl, -1, field, larg);
        taken.emplace_back(cfn::text(field));
    }
    EXPECT_EQ(taken, (Args{"first", "second", "third"}));
    // On an emptied line the length is 0; -1 is kept for a handle that is not defined.
    CFN_VCL_ARG(ivcl, -1, field, larg);
    EXPECT_EQ(larg, 0);
    EXPECT_EQ(output(), "");
}

TEST_F(VclTest, InvalidHandles) {
    // Handles count up from 1, so one more than the number of lines is not defined, whatever
    // earlier tests have added to the table.
    const int bad = M_VCL::NVCL() + 1;
    int n = 0, larg = 0, iarg = 0, nleft = 0;
    std::string arg(4, 'x');
    CFN_VCL_NARG(bad, n);
    EXPECT_EQ(n, -1);
    CFN_VCL_ARG(0, 1, arg, larg);
    EXPECT_EQ(larg, -1);
    EXPECT_EQ(arg, "    ");
    CFN_VCL_FND(-3, iarg, "-x", true);
    EXPECT_EQ(iarg, -1);
    std::vector<int> iv = {5};
    // With an undefined handle FNDI gives 0, as for an option not found, since its -1 marks a
    // value that cannot be read. The values stay as they were.
    CFN_VCL_FNDI(bad, iarg, "-x", true, iv, 1);
    EXPECT_EQ(iarg, 0);
    EXPECT_EQ(iv[0], 5);
    const std::string out = output();
    EXPECT_NE(out.find(" ERROR, cfn_vcl, ivcl not defined: "), std::string::npos);
    EXPECT_NE(out.find(" " + std::to_string(bad) + "\n"), std::string::npos) << out;
    // Four reports: NARG, ARG, FND and the FND under FNDI.
    size_t count = 0;
    // Counts the reports by searching on from one character after each hit.
    for (size_t p = out.find("ivcl not defined"); p != std::string::npos;
         p = out.find("ivcl not defined", p + 1))
        ++count;
    EXPECT_EQ(count, 4u);

    CFN_VCL_ARGSLEFT(bad, true, nleft);
    EXPECT_EQ(nleft, -1);
    EXPECT_EQ(output(), "");  // silently
}

// The star marks where an option may be cut short: the part before it must be there in full, and
// the part after it may be any leading piece. So "-priv*sys" takes -priv, -privs, -privsy and
// -privsys, but not -pri or -privx. Case matters, trailing blanks of the option do not, and the
// star itself is not matched as a character.
TEST_F(VclTest, OptionMatching) {
    struct Case {
        std::string option, arg;
        bool match;
    };
    const std::vector<Case> cases = {
        {"-priv*sys", "-priv", true},      {"-priv*sys", "-privs", true},
        {"-priv*sys", "-privsy", true},    {"-priv*sys", "-privsys", true},
        {"-priv*sys", "-pri", false},      {"-priv*sys", "-privx", false},
        {"-priv*sys", "-privsyss", false}, {"-mem*ory", "-mem", true},
        {"-mem*ory", "-memo", true},       {"-mem*ory", "-memory", true},
        {"-mem*ory", "-me", false},        {"-mem*ory", "-memoryx", false},
        {"-wd", "-wd", true},              {"-wd", "-WD", false},
        {"-wd", "-w", false},              {"-wd   ", "-wd", true},
        {"-run*", "-run", true},           {"-run*", "-ru", false},
        {"-run*", "-run*", false},         {"-Mem*ory", "-memory", false},
    };
    for (const auto& c : cases) {
        // The tested argument stands between two others, so a match must give index 2 and a miss
        // 0. The start value -9 shows that iarg is set in both cases.
        const int ivcl = make("first " + c.arg + " last");
        int iarg = -9;
        CFN_VCL_FND(ivcl, iarg, c.option, false);
        EXPECT_EQ(iarg, c.match ? 2 : 0) << c.option << " vs " << c.arg;
    }
}

TEST_F(VclTest, LastOccurrenceCountsAndOnlyItIsRemoved) {
    const int ivcl = make("-sts a -sts b");
    int iarg = 0;
    // The option stands at 1 and 3 and the later one wins. FND removes the option alone, so its
    // value b stays; the next search then finds the remaining one at 1.
    CFN_VCL_FND(ivcl, iarg, "-sts", true);
    EXPECT_EQ(iarg, 3);
    EXPECT_EQ(args_of(ivcl), (Args{"-sts", "a", "b"}));
    CFN_VCL_FND(ivcl, iarg, "-sts", false);
    EXPECT_EQ(iarg, 1);
    EXPECT_EQ(args_of(ivcl), (Args{"-sts", "a", "b"}));
}

TEST_F(VclTest, IntegerValuesAfterAnOption) {
    int ivcl = make("-hriv 3 7 x");
    int iarg = 0;
    std::vector<int> iv = {0, 0};
    // The short form -hriv matches because "sys" may be left out. With LDEL true the option goes
    // together with both values, leaving just x.
    CFN_VCL_FNDI(ivcl, iarg, "-hriv*sys", true, iv, 2);
    EXPECT_EQ(iarg, 1);
    EXPECT_EQ(iv, (std::vector<int>{3, 7}));
    EXPECT_EQ(args_of(ivcl), (Args{"x"}));

    // Only one value follows: the second keeps its default.
    ivcl = make("a -nh 4");
    iv = {-1, -1};
    // The line ends after 4, so one value is set and the caller's -1 stays in the second place.
    // This is how a caller sees that a value was not given.
    CFN_VCL_FNDI(ivcl, iarg, "-nh", true, iv, 2);
    EXPECT_EQ(iarg, 2);
    EXPECT_EQ(iv, (std::vector<int>{4, -1}));
    EXPECT_EQ(args_of(ivcl), (Args{"a"}));

    // Not an integer: error mark, the other values still read.
    ivcl = make("-nh abc 5");
    iv = {-1, -1};
    // The bad first value sets iarg to -1 in place of the index, but reading goes on: abc leaves
    // iv[0] alone and 5 still lands in iv[1].
    CFN_VCL_FNDI(ivcl, iarg, "-nh", false, iv, 2);
    EXPECT_EQ(iarg, -1);
    EXPECT_EQ(iv, (std::vector<int>{-1, 5}));
    EXPECT_EQ(args_of(ivcl), (Args{"-nh", "abc", "5"}));  // LDEL false keeps all
    CFN_VCL_FNDI(ivcl, iarg, "-nh", false, iv, 1);
    EXPECT_EQ(iarg, -1);
    ivcl = make("-nh 1.5");
    // A number with a fraction counts as no integer; it is not truncated to 1.
    CFN_VCL_FNDI(ivcl, iarg, "-nh", true, iv, 1);
    EXPECT_EQ(iarg, -1);

    // Not found: values untouched; NVAL 0 finds the option alone.
    ivcl = make("-rfopt");
    iv = {-1, -1};
    CFN_VCL_FNDI(ivcl, iarg, "-other", true, iv, 2);
    EXPECT_EQ(iarg, 0);
    EXPECT_EQ(iv, (std::vector<int>{-1, -1}));
    // The failed search removed nothing, even with LDEL true, so the option is still at 1.
    CFN_VCL_FNDI(ivcl, iarg, "-rfopt", true, iv, 0);
    EXPECT_EQ(iarg, 1);
    EXPECT_EQ(iv, (std::vector<int>{-1, -1}));
}

TEST_F(VclTest, EmptyValueArgumentKeepsTheDefault) {
    OSD_SET_ARGS(Args{"prog", "-n", "", "8"});
    const int ivcl = make("");
    int iarg = 0;
    std::vector<int> iv = {-1, -1};
    // The empty argument uses up the first value position. 8 therefore goes to iv[1] and does not
    // move forward into iv[0].
    CFN_VCL_FNDI(ivcl, iarg, "-n", true, iv, 2);
    EXPECT_EQ(iarg, 1);
    EXPECT_EQ(iv, (std::vector<int>{-1, 8}));
}

TEST_F(VclTest, RealDoubleAndTextValues) {
    int ivcl = make("-start*time -f 0.25 20230115.5");
    int iarg = 0;
    std::vector<float> rv = {0.f};
    // Option and value are removed together, so 20230115.5 moves up behind the first argument.
    CFN_VCL_FNDR(ivcl, iarg, "-f", true, rv, 1);
    EXPECT_EQ(iarg, 2);
    EXPECT_FLOAT_EQ(rv[0], 0.25f);
    std::vector<double> dv = {0.0};
    CFN_VCL_FNDD(ivcl, iarg, "-start*time", true, dv, 1);
    EXPECT_EQ(iarg, 0);  // an argument holding the star itself is too long to match

    ivcl = make("-start 20230115.5");
    CFN_VCL_FNDD(ivcl, iarg, "-start*time", true, dv, 1);
    EXPECT_EQ(iarg, 1);
    EXPECT_DOUBLE_EQ(dv[0], 20230115.5);

    ivcl = make("-wd 'my dir' -pksmergevgf");
    // The size of each text sets its field width. The value keeps its quotes, eight characters in
    // all, and is padded to ten.
    std::vector<std::string> cv = {std::string(10, 'x')};
    CFN_VCL_FNDC(ivcl, iarg, "-wd", true, cv, 1);
    EXPECT_EQ(iarg, 1);
    EXPECT_EQ(cv[0], "'my dir'  ");
    cv[0] = std::string(5, 'x');
    // Unlike the numeric forms, which keep the caller's default, the text form overwrites the
    // field. The index is 1 because -wd and its value are already gone.
    CFN_VCL_FNDC(ivcl, iarg, "-pksmergevgf", true, cv, 1);
    EXPECT_EQ(iarg, 1);
    EXPECT_EQ(cv[0], "     ");  // a missing text value is blank
    int n = 0;
    CFN_VCL_NARG(ivcl, n);
    EXPECT_EQ(n, 0);

    ivcl = make("-c abcdefgh");
    cv[0] = std::string(3, ' ');
    // Eight characters are cut to the field of three, and iarg gives no sign of the cut.
    CFN_VCL_FNDC(ivcl, iarg, "-c", false, cv, 1);
    EXPECT_EQ(cv[0], "abc");
}

TEST_F(VclTest, ArgumentsLeftOver) {
    int ivcl = make("-x keep1 keep2");
    int iarg = 0, nleft = 0;
    CFN_VCL_FND(ivcl, iarg, "-x", true);
    CFN_VCL_ARGSLEFT(ivcl, true, nleft);
    EXPECT_EQ(nleft, 2);
    EXPECT_EQ(output(),
              " Number of Virtual Command Line arguments not used:     2\n"
              "    keep1\n"
              "    keep2\n"
              " \n");
    // Without printing, the count is the same; asking for it removes nothing.
    CFN_VCL_ARGSLEFT(ivcl, false, nleft);
    EXPECT_EQ(nleft, 2);
    EXPECT_EQ(output(), "");
    ivcl = make("only");
    // An option needs no leading dash. Once the line is empty, nothing is printed even when
    // printing is asked for.
    CFN_VCL_FND(ivcl, iarg, "only", true);
    CFN_VCL_ARGSLEFT(ivcl, true, nleft);
    EXPECT_EQ(nleft, 0);
    EXPECT_EQ(output(), "");
}

TEST_F(VclTest, TableGrowsKeepingHandles) {
    // The table outlives a test, so it is cleared to make handles start at 1 and the capacity
    // known.
    M_VCL::clear_for_tests();
    std::vector<int> handles;
    for (int i = 1; i <= 10; ++i) handles.push_back(make("line" + std::to_string(i)));
    EXPECT_EQ(M_VCL::capacity(), 10);
    handles.push_back(make("line11"));
    EXPECT_EQ(handles.back(), 11);
    EXPECT_EQ(M_VCL::capacity(), 15);
    for (int i = 12; i <= 16; ++i) handles.push_back(make("line" + std::to_string(i)));
    EXPECT_EQ(M_VCL::capacity(), 22);
    // Reads the lines back after both growths, to show that earlier handles still lead to their
    // own text.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(handles[i], i + 1);
        EXPECT_EQ(args_of(handles[i]), (Args{"line" + std::to_string(i + 1)}));
    }
    EXPECT_EQ(M_VCL::NVCL(), 16);
}

// ---- typed input --------------------------------------------------------------

const std::string kRefusalHead = "\n \aValue not allowed, choose: \n\n";

TEST_F(VclTest, TypedIntegerFromTheLine) {
    const int ivcl = make("2 9");
    const std::vector<int> lo = {1, 7}, hi = {3, 7};
    int ival = 0;
    // The two lists form pairs: 1 to 3, and 7 to 7. The 2 from the line lies in the first pair, so
    // there is no prompt, and index -1 removes it from the line.
    CFN_VCL_INPI(ivcl, "Layer", ival, false, lo, hi, 2, -1);
    EXPECT_EQ(ival, 2);
    EXPECT_EQ(reads_, 0);
    EXPECT_EQ(output(), "");
    EXPECT_EQ(args_of(ivcl), (Args{"9"}));

    // 9 is refused: the refusal, then the console.
    answers_ = {"7"};
    // 9 lies in neither pair. The refusal lists each pair, with a single number where both ends
    // are equal, and then the prompt asks the console.
    CFN_VCL_INPI(ivcl, "Layer", ival, false, lo, hi, 2, 1);
    EXPECT_EQ(ival, 7);
    EXPECT_EQ(output(), kRefusalHead +
                            "         1...         3\n"
                            "              7\n"
                            "\n\n"
                            " Layer ");
}

TEST_F(VclTest, TypedIntegerDefaultAndRefusal) {
    const int ivcl = make("");
    OSD_SET_ARGS(Args{"prog"});
    const std::vector<int> lo = {1, 7}, hi = {3, 7};
    int ival = 5;
    // No argument and an empty answer keep the default.
    answers_ = {""};
    // The default 5 lies outside both ranges and is still returned: an empty answer keeps it
    // without a range check.
    CFN_VCL_INPI(ivcl, "Number of layers", ival, true, lo, hi, 2, 1);
    EXPECT_EQ(ival, 5);
    EXPECT_EQ(output(), " Number of layers (5) ");

    // 5 is outside both ranges; asked again, then 3 is taken.
    answers_ = {"5", "  3"};
    // Typed in, the same 5 is checked and refused. It leaves ival alone, so the second prompt
    // still shows (5). Leading blanks before the 3 do no harm.
    CFN_VCL_INPI(ivcl, "Number of layers", ival, true, lo, hi, 2, 1);
    EXPECT_EQ(ival, 3);
    EXPECT_EQ(output(), " Number of layers (5) " + kRefusalHead +
                            "         1...         3\n"
                            "              7\n"
                            "\n\n"
                            " Number of layers (5) ");

    // Without a default a blank answer asks again; a non-number is refused.
    answers_ = {"", "x", "12"};
    // With no ranges any integer passes. The blank answer brings the prompt again without a
    // refusal, while x is refused with an empty list of choices.
    CFN_VCL_INPI(ivcl, "N", ival, false, {}, {}, 0, 1);
    EXPECT_EQ(ival, 12);
    EXPECT_EQ(output(), " N  N " + kRefusalHead + "\n\n N ");
}

TEST_F(VclTest, TypedRealAndText) {
    const int ivcl = make("2.5 maybe");
    const std::vector<float> rlo = {0.5f}, rhi = {1.5f};
    float rval = 1.0f;
    answers_ = {"1.25"};
    CFN_VCL_INPR(ivcl, "Factor", rval, false, rlo, rhi, 1, -1);
    EXPECT_FLOAT_EQ(rval, 1.25f);
    EXPECT_EQ(output(), kRefusalHead + " 0.50000E+00... 0.15000E+01\n\n\n Factor ");

    const std::vector<std::string> clo = {"no", "yes"}, chi = {"no", "yes"};
    std::string cval(4, ' ');
    answers_ = {"yes"};
    // The argument is neither text, so the console is asked. The accepted answer is padded to the
    // four characters of cval.
    CFN_VCL_INPC(ivcl, "Answer", cval, false, clo, chi, 2, -1);
    EXPECT_EQ(cval, "yes ");
    EXPECT_EQ(output(), kRefusalHead + "     no\n     yes\n\n\n Answer ");

    // A text default; range of texts compared by codes with blank padding.
    const std::vector<std::string> alo = {"b"}, ahi = {"d"};
    cval = "c   ";
    answers_ = {""};
    // The calls with -1 removed both arguments although they were refused, so index 1 finds
    // nothing and the prompt comes at once. It shows the default without its padding.
    CFN_VCL_INPC(ivcl, "Letter", cval, true, alo, ahi, 1, 1);
    EXPECT_EQ(cval, "c   ");
    EXPECT_EQ(output(), " Letter (c) ");
    answers_ = {"d"};
    CFN_VCL_INPC(ivcl, "Letter", cval, true, alo, ahi, 1, 1);
    EXPECT_EQ(cval, "d   ");
    answers_ = {"da", "b"};
    // "da" comes after "d" because its second character is compared with a padding blank, so it is
    // refused. Both ends of the range belong to it, so d passed above and b passes here.
    CFN_VCL_INPC(ivcl, "Letter", cval, true, alo, ahi, 1, 1);
    EXPECT_EQ(cval, "b   ");
    EXPECT_NE(output().find("\nb...d\n"), std::string::npos);
}

TEST_F(VclTest, FailedConsoleReadStops) {
    const int ivcl = make("");
    OSD_SET_ARGS(Args{"prog"});
    int ival = 0;
    // With no answers the reader returns false, and the failed read must surface as an exception.
    // FAIL is reached if the call returns normally, so a missing stop cannot pass unseen.
    try {
        CFN_VCL_INPI(ivcl, "Value", ival, false, {}, {}, 0, 1);
        FAIL() << "no stop";
    } catch (const vesk::VeskStop& s) {
        EXPECT_EQ(s.status(), 2);
    }
}

TEST_F(VclTest, CheckValues) {
    bool ok = true;
    int ival = -1;
    const std::vector<int> lo = {1, 7}, hi = {3, 7};
    SCFN_VCL_CHKI("2", ival, lo, hi, 2, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(ival, 2);
    SCFN_VCL_CHKI("7", ival, lo, hi, 2, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(ival, 7);
    EXPECT_EQ(output(), "");
    // 4 falls between the two pairs. A refused text leaves ival at the last accepted value, 7.
    SCFN_VCL_CHKI("4", ival, lo, hi, 2, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(ival, 7);
    EXPECT_EQ(output(), kRefusalHead + "         1...         3\n              7\n\n\n");
    // Even without ranges the text must be a number.
    SCFN_VCL_CHKI("four", ival, {}, {}, 0, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(output(), kRefusalHead + "\n\n");

    float rval = 0.f;
    const std::vector<float> r = {2.f};
    // The same list serves as lower and upper end, which allows the single value 2.
    SCFN_VCL_CHKR("2.0", rval, r, r, 1, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(rval, 2.f);
    SCFN_VCL_CHKR("2.5", rval, r, r, 1, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(output(), kRefusalHead + "      0.20000E+01\n\n\n");

    std::string cval(3, ' ');
    const std::vector<std::string> lo_c = {"a"}, hi_c = {"c"};
    SCFN_VCL_CHKC("bz", cval, lo_c, hi_c, 1, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(cval, "bz ");
    // "cz" is past the upper end "c", since z is greater than the blank that pads it, while "bz"
    // still lies below c.
    SCFN_VCL_CHKC("cz", cval, lo_c, hi_c, 1, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(cval, "bz ");
    // Any text passes without ranges; blank range texts show one blank.
    SCFN_VCL_CHKC("anything", cval, {}, {}, 0, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(cval, "any");
    // Drops the refusal printed for "cz", so the last expectation sees its own text alone.
    output();
    const std::vector<std::string> blank = {"   "};
    SCFN_VCL_CHKC("x", cval, blank, blank, 1, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(output(), kRefusalHead + "      \n\n\n");
}

}  // namespace
