// The keyword data-file engine through the typed readers: a file parsed once
// and read by name, whatever its line ends; recovery from the temporary file;
// the engine's checks and reports; the readers' range checks.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <fstream>
#include <functional>
#include <vector>

#include "kaplex_fixture.hpp"

namespace {

using namespace kaplex_test;

const std::vector<std::string> kCropLines{
    "* c",
    "! c",
    "ISW = 1",
    "TSUM = 1.5e3 ; FLAG = .true.",
    "NAME = 'maize' // '_early'",
    "DATES = 2003-04-15 15-apr-2003_12:30 12:30",
    "SEQ = 3*0.5 2*-",
    "DVS LAI",
    "0.0 0.1",
    "1.0 2.5",
    "2.0 0.5",
    "A, B = 1 2 3 4",
};

// Task 5 reads exactly one value. The result comes back blank-padded to len characters, so callers
// must compare it with padded text, and a string longer than len stops the run instead of being
// cut.
std::string read_string(const std::string& name, int len = 20) {
    std::string value(static_cast<std::size_t>(len), ' ');
    RDARGS a;
    a.WHO = "TEST";
    a.XNAME = name;
    a.VARTYP = 'C';
    a.XC = &value;
    a.XCLEN = len;
    RDDATA(5, a);
    return value;
}

// Task 6 accepts any number of values up to capacity and returns the number found in IFND, to
// which the vector is then cut. SEQ with its 5 values therefore gives a vector of 5 out of 10; an
// array larger than capacity stops the run.
std::vector<float> read_reals(const std::string& name, int capacity = 10) {
    std::vector<float> v(static_cast<std::size_t>(capacity), 0.0f);
    RDARGS a;
    a.WHO = "TEST";
    a.XNAME = name;
    a.VARTYP = 'R';
    a.XR = v.data();
    a.ILDECR = capacity;
    RDDATA(6, a);
    v.resize(static_cast<std::size_t>(a.IFND));
    return v;
}

// Every value of the crop-like file, as the crop readers would take them.
void expect_crop_values() {
    // The names are passed in upper, lower and mixed case on purpose, since a lookup must not
    // depend on case.
    int isw = 0;
    RDSINR("ISW", 0, 1, isw);
    EXPECT_EQ(isw, 1);
    double tsum = 0.0;
    // The text 1.5e3 is exactly 1500 in binary, so equality without a tolerance is right here.
    RDSDOR("tsum", 0.0, 1e4, tsum);
    EXPECT_EQ(tsum, 1500.0);
    bool flag = false;
    RDSLOG("Flag", flag);
    EXPECT_TRUE(flag);
    EXPECT_EQ(read_string("NAME"), vesk_test::padded("maize_early", 20));

    // A date reads as a whole day number, a time alone as a fraction of a day, and a date joined
    // to a time as their sum: 12:30 is 12.5 / 24, so the second value is 37725 plus about 0.5208.
    // That fraction is not exact in binary, hence the tolerance on the last two.
    std::array<double, 5> dates{};
    int n = 0;
    RDATIM("DATES", dates.data(), 5, n);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(dates[0], 37725.0);
    EXPECT_NEAR(dates[1], 37725.0 + 12.5 / 24.0, 1e-9);
    EXPECT_NEAR(dates[2], 12.5 / 24.0, 1e-9);

    // The repeat 3*0.5 expands to three values and 2*- to two missing ones, which arrive as the
    // missing value for reals, -99.99.
    EXPECT_EQ(read_reals("SEQ"), (std::vector<float>{0.5f, 0.5f, 0.5f, -99.99f, -99.99f}));

    // The table is stored by column, so DVS takes the first number of each row and LAI the second.
    // RDADOR reports how many values it found, while RDFDOR is told to expect exactly 3.
    std::array<double, 3> dvs{}, lai{};
    RDADOR("DVS", 0.0, 2.0, dvs.data(), 3, n);
    EXPECT_EQ(n, 3);
    RDFDOR("LAI", 0.0, 10.0, lai.data(), 3, 3);
    EXPECT_EQ(dvs, (std::array<double, 3>{0.0, 1.0, 2.0}));
    EXPECT_EQ(lai, (std::array<double, 3>{0.1, 2.5, 0.5}));

    // Values after a list of names are dealt out in turn: 1 and 3 go to A, 2 and 4 to B. Only the
    // first two elements are checked because each variable has two values and the rest of ab is
    // not filled.
    std::array<int, 4> ab{};
    RDAINR("A", 0, 9, ab.data(), 4, n);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(ab[0], 1);
    EXPECT_EQ(ab[1], 3);
    RDAINR("B", 0, 9, ab.data(), 4, n);
    EXPECT_EQ(ab[0], 2);
    EXPECT_EQ(ab[1], 4);
    // The inquiry needs the whole name to match apart from case; DVSX does not match merely
    // because it begins with DVS.
    EXPECT_TRUE(RDINQR("dvs"));
    EXPECT_FALSE(RDINQR("DVSX"));
}

// These tests begin with no data file active and call init themselves, unlike the Readers tests,
// whose fixture activates one.
class Engine : public KaplexTest {};

TEST_F(Engine, LineEndsOfEverySystemGiveTheSameValues) {
    std::vector<std::string> indexes;
    // The name is built from the length of the line end and the code of its first character,
    // giving crop_110.inp, crop_213.inp and crop_113.inp. Both parts are needed: LF and CR have
    // the same length, and CR LF and CR the same first character.
    for (const std::string end : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(end == "\n" ? "LF" : end == "\r" ? "CR" : "CRLF");
        fresh_library();
        const std::string file = "crop_" + std::to_string(end.size()) + std::to_string(end[0]) + ".inp";
        put(file, joined(kCropLines, end));
        init(file);
        expect_crop_values();
        // Besides the values, the engine's own index is compared. Each entry joins name, type
        // letter, shape letter, number of values and position in the temporary file, so ISWIs1@128
        // is an integer scalar with one value at position 128.
        const kaplex::EngineState& e = kaplex::engine();
        std::string index;
        for (int k = 0; k < e.NNDAT; ++k) {
            const std::size_t i = static_cast<std::size_t>(k);
            index += e.NAMDAT[i] + e.TYPDAT[i] + e.SHPDAT[i] + std::to_string(e.IARDAT[i]) + "@" +
                     std::to_string(e.IPTDAT[i]) + " ";
        }
        indexes.push_back(index);
    }
    // NAME runs on into record 3; DVS takes record 5 after LAI's record 4,
    // and A goes on in DVS's record.
    EXPECT_EQ(indexes[0], "ISWIs1@128 TSUMFs1@144 FLAGLs1@160 NAMECs1@176 DATESTa3@280 SEQFa5@328 DVSFa3@352 "
                          "LAIFa3@384 AIa2@528 BIa2@640 ");
    // Equal positions, not just equal values, show that no trace of the line ends reaches the
    // temporary file.
    EXPECT_EQ(indexes[1], indexes[0]);
    EXPECT_EQ(indexes[2], indexes[0]);
}

TEST_F(Engine, AnErrorOnLineSevenIsReportedOnLineSevenWhateverTheLineEnds) {
    // Index 6 is the seventh line. The integer 7 after the reals of 3*0.5 breaks the rule that an
    // array holds one type. Were CR LF counted as two line ends, or a lone CR as none, the
    // reported number would differ from 7.
    std::vector<std::string> lines = kCropLines;
    lines[6] = "SEQ = 3*0.5 2*- 7";
    for (const std::string end : {"\n", "\r\n", "\r"}) {
        fresh_library();
        const std::string file = "bad_" + std::to_string(end.size()) + std::to_string(end[0]) + ".inp";
        put(file, joined(lines, end));
        const StopOutcome r = run_captured([&] { init(file); });
        EXPECT_EQ(r.status, 1);
        // The line number is printed right-aligned in five places; the newline in front pins it to
        // the start of a report line, so 17 or 27 could not match.
        EXPECT_NE(r.out.find("\n    7 Inconsistent variable type"), std::string::npos) << r.out;
    }
}

TEST_F(Engine, ASecondInitialisationRecoversTheFileFromItsTemporaryFile) {
    put("crop.inp", joined(kCropLines, "\r\n"));
    // The log unit has to be open before init is called, or the messages would go to RDINDX.LOG
    // and info.log would stay empty.
    const int log = 77;
    fio::OpenSpec spec;
    spec.status = fio::Status::Replace;
    ASSERT_EQ(fio::open(log, "info.log", spec), 0);
    // init returns the unit on which the temporary file stays open, because later reads take their
    // values from there and not from the data file.
    const int u = init("crop.inp", log);
    EXPECT_TRUE(fio::is_open(u));
    EXPECT_TRUE(fio::exists("RD$00001.TMP"));
    // The text may change in between: what was parsed stays in force.
    put("crop.inp", "ISW = 5\n");
    // The file name alone decides on recovery: its content is not compared, so ISW still reads as
    // 1 although the text now says 5.
    const int u2 = init("crop.inp", log);
    EXPECT_FALSE(fio::is_open(u)) << "the first temporary file's unit is closed first";
    EXPECT_TRUE(fio::is_open(u2));
    expect_crop_values();
    // The log is closed before it is read back, so that everything written to it is on disk.
    fio::close(log);
    const std::string info = get("info.log");
    EXPECT_NE(info.find(" Data file   CROP.INP with  10 variables parsed by RDINDX\n"), std::string::npos) << info;
    EXPECT_NE(info.find(" Contents of CROP.INP recovered from TMP file\n"), std::string::npos) << info;
    // Parsed again once the temporary file is gone, under a new unit.
    RDARGS a;
    // Task 9 deletes the temporary files and is handed a unit for that work, so a free one is
    // looked up from 10 upward. It also makes the engine forget the file, which is why the next
    // init parses the new text and finds 5.
    a.IUNIT = GETUN2(10, 90, 1);
    RDDATA(9, a);
    EXPECT_FALSE(fio::exists("RD$00001.TMP"));
    init("crop.inp");
    int isw = 0;
    RDSINR("ISW", 0, 9, isw);
    EXPECT_EQ(isw, 5);
}

// ---------------------------------------------------------------- range checks of the readers

class Readers : public KaplexTest {
protected:
    // Every test of this class starts with crop.inp active. A test that calls init on another file
    // makes that one active instead, and the names listed here can then no longer be read. The
    // order counts too: kytb must stay third for the task 8 lookup.
    Readers() {
        put("crop.inp",
            "ndays = 400\nfrac = 1.5\nkytb = 0.1 0.5 7.0 0.2\nmissed = -\nwritten = -99.99\nseq = 1 2 3 4\n"
            "tb = 1. 2. 3. 4. 5.\nswitch = 1\n");
        init("crop.inp");
    }
    // The outcome holds the exit status and the text printed, so a reader that stops the run can
    // be examined without ending the test program.
    template <class F>
    StopOutcome stop_of(F&& f) {
        return run_captured(std::forward<F>(f));
    }
};

TEST_F(Readers, ValuesOutsideTheirRangeStopNamingTheIdentifier) {
    // The calls in the table capture these variables by reference and run only in the loop further
    // down, so they must be declared before the table and outlive it.
    int i = 0;
    double d = 0.0;
    std::array<double, 5> a{};
    std::array<int, 5> ia{};
    int n = 0;
    struct Case {
        std::function<void()> call;
        std::string out;
    };
    // Every report ends naming the data file, which the identifier alone
    // does not tell among the many files of a run.
    const std::string stop = std::string(18, ' ') + "in data file crop.inp\n Fatal execution error, press <Enter>\n";
    // Each case traces one reader. Elements are counted from 1: 7.0 is the third value of kytb,
    // hence 'kytb(  3)'. A range whose lower bound exceeds its upper one, such as 366 to 1, is
    // reported as not valid without showing the value. The bound 1e-30 is too small for the fixed
    // layout and switches to an exponent, 0.10000E-29.
    const std::vector<Case> cases{
        {[&] { RDSINR("ndays", 1, 366, i); },
         " ERROR in RDSINR: Range error of identifier 'ndays',\n" + std::string(18, ' ') +
             "value =     400, range = [       1,     366]\n" + stop},
        {[&] { RDSDOR("frac", 0.0, 1.0, d); },
         " ERROR in RDSDOR: Range error of identifier 'frac',\n" + std::string(18, ' ') +
             "value =  1.5000    , range = [  0.0000    ,  1.0000    ]\n" + stop},
        {[&] { RDADOR("kytb", 0.0, 1.0, a.data(), 5, n); },
         " ERROR in RDADOR: Range error of identifier 'kytb(  3)',\n" + std::string(18, ' ') +
             "value =  7.0000    , range = [  0.0000    ,  1.0000    ]\n" + stop},
        {[&] { RDFDOR("kytb", 0.0, 1.0, a.data(), 5, 4); },
         " ERROR in RDFDOR: Range error of identifier 'kytb(  3)',\n" + std::string(18, ' ') +
             "value =  7.0000    , range = [  0.0000    ,  1.0000    ]\n" + stop},
        {[&] { RDAINR("seq", 1, 3, ia.data(), 5, n); },
         " ERROR in RDAINR: Range error of identifier 'seq(  4)',\n" + std::string(18, ' ') +
             "value =       4, range = [       1,       3]\n" + stop},
        {[&] { RDSINR("ndays", 366, 1, i); }, " ERROR in RDSINR: Range not valid of identifier 'ndays'\n" + stop},
        {[&] { RDADOR("kytb", 5.0, 1.0, a.data(), 5, n); },
         " ERROR in RDADOR: Range not valid of identifier 'kytb'\n" + stop},
        {[&] { RDSDOR("frac", 0.0, 1e-30, d); },
         " ERROR in RDSDOR: Range error of identifier 'frac',\n" + std::string(18, ' ') +
             "value =  1.5000    , range = [  0.0000    , 0.10000E-29]\n" + stop},
    };
    // The whole output is compared, so the column widths and the 18 blanks of indentation are part
    // of what is checked.
    for (const Case& c : cases) {
        const StopOutcome r = stop_of(c.call);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, c.out);
    }
    // The elements before the bad one were stored.
    a.fill(0.0);
    // This call stops at the third element, 7.0; the outcome is not needed, only what the array
    // holds afterwards.
    stop_of([&] { RDADOR("kytb", 0.0, 1.0, a.data(), 5, n); });
    EXPECT_EQ(a[0], 0.1);
    EXPECT_EQ(a[1], 0.5);
}

TEST_F(Readers, BoundsAreInclusiveAndMissingValuesPass) {
    int i = 0;
    // A range may shrink to one number: with both bounds 1, the value 1 passes, so neither bound
    // is exclusive.
    RDSINR("switch", 1, 1, i);
    EXPECT_EQ(i, 1);
    // A missing entry is the missing value, which passes any range.
    const StopOutcome r = run_captured([&] { RDSINR("missed", 1, 366, i); });
    EXPECT_FALSE(r.stopped);
    EXPECT_EQ(r.out, "");
    // The missing value of an integer is -99, well outside 1 to 366. A caller therefore cannot
    // rely on the range check to catch missing data and has to test for -99 itself.
    EXPECT_EQ(i, -99);
    double d = 0.0;
    // Missing is recognised by the number itself, so -99.99 passes the range 0 to 1 although no
    // dash was written.
    RDSDOR("written", 0.0, 1.0, d);
    EXPECT_EQ(d, -99.99) << "a written -99.99 reads as missing";
    std::array<double, 5> a{};
    int n = 0;
    // The values of tb run from 1 to 5, so its first and last elements lie exactly on the two
    // bounds.
    RDADOR("tb", 1.0, 5.0, a.data(), 5, n);
    EXPECT_EQ(n, 5);
    RDFDOR("tb", 1.0, 5.0, a.data(), 5, 5);
    EXPECT_EQ(a[4], 5.0);
}

TEST_F(Readers, ReportsOfTheEngine) {
    int i = 0;
    std::array<double, 5> a{};
    int n = 0;
    // Reports that come from RDDATA end with this line; range errors, found by the typed readers
    // after the value has been fetched, end with another one.
    const std::string tail = " Fatal execution error in RDDATA, press <Enter>\n";
    StopOutcome r = run_captured([&] { RDSINR("ndaysx", 1, 366, i); });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "\n \n Routine RDDATA, called by RDSINR, attempts to read\n a single value from file CROP.INP\n"
                     " into INTEGER variable NDAYSX\n ERROR in RDDATA: Variable name not in data file            \n" +
                         tail);
    // Messages are padded to 42 characters before the newline: 30 characters of text here leave 12
    // blanks, and the 40 of the size message below leave 2.
    EXPECT_EQ(std::string("Variable name not in data file            ").size(), 42u);
    // tb has 5 values. A declared length of 4 is too small for it, which is reported before
    // anything is range-checked.
    r = run_captured([&] { RDADOR("tb", 0.0, 9.0, a.data(), 4, n); });
    EXPECT_EQ(r.out, "\n Routine RDDATA, called by RDADOR, attempts to read\n an unspecified number of values from file "
                     "CROP.INP\n into DOUBLE PRECISION array TB\n (with declared length    4) :\n"
                     " ERROR in RDDATA: Array on data file too large              \n" +
                         tail);
    // Here the declared length of 5 would do, but exactly 4 values are requested, and a fixed-size
    // read refuses a surplus just as it refuses a shortage.
    r = run_captured([&] { RDFDOR("tb", 0.0, 9.0, a.data(), 5, 4); });
    EXPECT_EQ(r.out, "\n Routine RDDATA, called by RDFDOR, attempts to read\n precisely     4 values from file CROP.INP\n"
                     " into DOUBLE PRECISION array TB\n (with declared length    5) :\n"
                     " ERROR in RDDATA: Array on data file not of requested size  \n" +
                         tail);
}

TEST_F(Readers, EveryCheckOfARead) {
    // Each variable is there for one kind of check: a scalar of every type, one with only missing
    // values, an array, and reals at or beyond the limits of single precision. The last name has
    // 31 characters, the longest that is accepted.
    put("types.inp",
        "i = 1\nr = 1.5\nc = 'abc'\nl = .true.\nt = 12:00\nm = 3*-\narr = 1 2 3\ntiny = 1e-39 1e-38\n"
        "huge = 1e38 1e39\nbounds = -1e-38 -1e38 0.0\n" +
        std::string(31, 'N') + " = 5\n");
    init("types.inp");
    struct Case {
        int task;
        std::string name;
        char type;
        // The declared length of the receiving array, then the number of values requested, which
        // matters only to task 7.
        int ildec, ifnd;
        std::string message;  // "" when the read succeeds
    };
    // Types must match: an integer on file is refused for a double, yet missing values alone (m)
    // fit any type. For single precision the magnitudes 1e-38 to 1e38 and zero are accepted, so
    // 1e-39 underflows and 1e39 overflows, while the same tiny array reads well as doubles. Task 6
    // takes arr into 3 elements but not into 2; task 7 wants its count to be exactly 3.
    const std::vector<Case> cases{
        {5, std::string(32, 'N'), 'I', 1, 0, "Variable name too long"},
        {5, std::string(31, 'n'), 'I', 1, 0, ""},
        {5, "  i", 'I', 1, 0, ""},
        {5, "i", 'I', 2, 0, "Under ITASK=5 declared length should be 1"},
        {7, "arr", 'I', 5, 0, "Requested number of values not positive"},
        {5, "nothing", 'I', 1, 0, "Variable name not in data file"},
        {5, "c", 'I', 1, 0, "On data file this is a CHARACTER string"},
        {5, "i", 'D', 1, 0, "On data file this variable is INTEGER"},
        {5, "r", 'I', 1, 0, "On data file this variable is REAL"},
        {5, "l", 'R', 1, 0, "On data file this variable is LOGICAL"},
        {5, "t", 'C', 1, 0, "On data file this is a DATE_TIME"},
        {5, "arr", 'I', 1, 0, "On data file this variable is an array"},
        {6, "i", 'I', 5, 0, "On data file this variable is scalar"},
        {7, "i", 'I', 5, 1, "On data file this variable is scalar"},
        {7, "arr", 'I', 5, 2, "Array on data file not of requested size"},
        {6, "arr", 'I', 2, 0, "Array on data file too large"},
        {6, "arr", 'I', 3, 0, ""},
        {7, "arr", 'I', 3, 3, ""},
        {6, "tiny", 'R', 5, 0, "Single precision underflow on data file"},
        {6, "huge", 'R', 5, 0, "Single precision overflow on data file"},
        {6, "bounds", 'R', 5, 0, ""},
        {6, "tiny", 'D', 5, 0, ""},
        {5, "c", 'C', 1, 0, "String(s) on data file too long"},
        {6, "m", 'C', 3, 0, ""},
        {6, "m", 'L', 3, 0, ""},
        {6, "m", 'T', 3, 0, ""},
        {5, "i", 'X', 1, 0, "illegal VARTYP value"},
    };
    for (const Case& c : cases) {
        // Storage is renewed for each case and has five elements per type, the largest declared
        // length in the table.
        std::array<double, 5> d{};
        std::array<float, 5> f{};
        std::array<int, 5> i{};
        std::array<std::string, 5> s;
        bool l[5] = {};
        RDARGS a;
        a.WHO = "TEST";
        a.XNAME = c.name;
        a.VARTYP = c.type;
        a.XD = d.data();
        a.XR = f.data();
        a.XI = i.data();
        a.XC = s.data();
        // Two characters are fewer than 'abc' has, which makes the plain string read fail as too
        // long.
        a.XCLEN = 2;
        a.XL = l;
        // The argument block has a separate declared length for each type; setting them together
        // lets one number in the table serve whichever type letter the case uses.
        a.ILDECD = a.ILDECR = a.ILDECI = a.ILDECC = a.ILDECL = c.ildec;
        a.IFND = c.ifnd;
        const StopOutcome r = run_captured([&] { RDDATA(c.task, a); });
        if (c.message.empty()) {
            EXPECT_FALSE(r.stopped) << c.name << " " << c.type << "\n" << r.out;
        } else {
            EXPECT_EQ(r.status, 1);
            // Only the message is searched for, since the lines around it name the variable, type
            // and lengths of the particular case.
            EXPECT_NE(r.out.find(c.message), std::string::npos) << c.name << " " << c.type << "\n" << r.out;
        }
    }
}

TEST_F(Readers, ConvertedValuesAndMissingValuesOfEachType) {
    // This file replaces crop.inp as the active one for the rest of the test.
    put("types.inp", "bounds = -1e-38 -1e38 0.0 1e38\ntiny = 1e-39 2.5\nm = 3*-\ns = 'ab' 2*'c'\nl = .false. 2*.TRUE.\n");
    init("types.inp");
    std::array<float, 5> f{};
    RDARGS a;
    a.XNAME = "BOUNDS";
    a.VARTYP = 'R';
    a.XR = f.data();
    // One element more than the file supplies: IFND has to come back as 4, the number found, not
    // as the declared length.
    a.ILDECR = 5;
    RDDATA(6, a);
    EXPECT_EQ(a.IFND, 4);
    EXPECT_EQ(f[0], -1e-38f) << "the bounds of single precision themselves are kept";
    EXPECT_EQ(f[1], -1e38f);
    EXPECT_EQ(f[3], 1e38f);
    // The values are all decoded before an underflow is reported.
    f.fill(0.0f);
    a.XNAME = "tiny";
    // The first value, 1e-39, makes this read stop, yet the 2.5 behind it must have been stored.
    // The argument block also carries the current missing value of each type, filled in even
    // though the read failed.
    run_captured([&] { RDDATA(6, a); });
    EXPECT_EQ(f[1], 2.5f);
    EXPECT_EQ(a.XRM, -99.99f);
    EXPECT_EQ(a.XDM, -99.99);
    EXPECT_EQ(a.XIM, -99);
    EXPECT_EQ(a.XCM, vesk_test::padded("- MISSING -", 80));
    EXPECT_FALSE(a.XLM);

    std::array<std::string, 3> s;
    RDARGS c;
    c.XNAME = "s";
    c.VARTYP = 'C';
    c.XC = s.data();
    // Short strings are padded to this length, so 'ab' gives "ab  ". The missing text, which is
    // longer, is cut to it without an error: "- MISSING -" becomes "- MI".
    c.XCLEN = 4;
    c.ILDECC = 3;
    RDDATA(6, c);
    EXPECT_EQ(s, (std::array<std::string, 3>{"ab  ", "c   ", "c   "}));
    c.XNAME = "m";
    RDDATA(6, c);
    EXPECT_EQ(s, (std::array<std::string, 3>{"- MI", "- MI", "- MI"}));

    // The array starts with the opposite of each expected value, so a read that stored nothing
    // would fail all three checks.
    bool l[3] = {true, false, false};
    RDARGS b;
    b.XNAME = "l";
    b.VARTYP = 'L';
    b.XL = l;
    b.ILDECL = 3;
    RDDATA(6, b);
    EXPECT_FALSE(l[0]);
    EXPECT_TRUE(l[1]);
    EXPECT_TRUE(l[2]);
}

TEST_F(Readers, MissingValuesCanBeChangedAndReset) {
    // Task 10 replaces the missing value of the type named in VARTYP by the one pointed to.
    // crop.inp was parsed before this call and still delivers -1 for its dash, so missing entries
    // are filled in when read, not when parsed.
    float r = -1.0f;
    RDARGS set;
    set.VARTYP = 'R';
    set.XR = &r;
    RDDATA(10, set);
    // The missing text holds 80 characters; of these 100 the last 20 are dropped.
    std::string text(100, 'x');
    set.VARTYP = 'C';
    set.XC = &text;
    RDDATA(10, set);
    set.VARTYP = 'Q';  // no type: nothing changes
    RDDATA(10, set);
    std::array<float, 1> f{};
    RDARGS a;
    a.XNAME = "missed";
    a.VARTYP = 'R';
    a.XR = f.data();
    RDDATA(5, a);
    EXPECT_EQ(f[0], -1.0f);
    EXPECT_EQ(a.XRM, -1.0f);
    EXPECT_EQ(a.XCM, std::string(80, 'x'));
    // Task 11 restores the built-in missing values for reals and strings alike; the read that
    // follows shows it without a new parse.
    RDDATA(11, a);
    RDDATA(5, a);
    EXPECT_EQ(f[0], -99.99f);
    EXPECT_EQ(a.XCM, vesk_test::padded("- MISSING -", 80));
}

TEST_F(Readers, LookUpNeverStops) {
    // Blanks around the name and its case are ignored. A name of 40 characters, which would stop a
    // read as too long, is here simply not found.
    EXPECT_TRUE(RDINQR("  NDAYS  "));
    EXPECT_FALSE(RDINQR(std::string(40, 'n')));
    RDARGS a;
    a.XNAME = "kytb";
    // Task 8 gives the place of a variable in the file, counted from 1: ndays, frac, then kytb as
    // 3.
    RDDATA(8, a);
    EXPECT_EQ(a.IS, 3);
}

TEST_F(Engine, NothingToReadWithoutAnActiveDataFile) {
    int i = 0;
    StopOutcome r = run_captured([&] { RDSINR("x", 0, 1, i); });
    EXPECT_EQ(r.out, " ERROR in RDDATA: no data file active\n Press <Enter>\n");
    r = run_captured([&] { RDINQR("x"); });
    EXPECT_EQ(r.out, " ERROR in RDINQR: no data file active\n Press <Enter>\n");
    RDARGS a;
    // No data file is active here either, yet the task number is what gets reported, so it is
    // checked first.
    r = run_captured([&] { RDDATA(12, a); });
    EXPECT_EQ(r.out, " ERROR in RDDATA: illegal ITASK value\n Press <Enter>\n");
    r = run_captured([&] { RDDATA(9, a); });
    EXPECT_FALSE(r.stopped) << "deleting with nothing active does nothing";
}

TEST_F(Engine, DeletingTheTemporaryFiles) {
    // Two files are parsed so that two numbered temporary files exist and the deletion has to go
    // through all of them, not just the active one.
    put("a.inp", "x = 1\n");
    put("b.inp", "y = 2\n");
    fio::OpenSpec spec;
    spec.status = fio::Status::Replace;
    ASSERT_EQ(fio::open(77, "info.log", spec), 0);
    init("a.inp", 77);
    init("b.inp", 77);
    EXPECT_TRUE(fio::exists("RD$00001.TMP"));
    EXPECT_TRUE(fio::exists("RD$00002.TMP"));
    RDARGS a;
    // The unit lent for the deletion must be given back closed.
    a.IUNIT = 40;
    RDDATA(9, a);
    EXPECT_FALSE(fio::exists("RD$00001.TMP"));
    EXPECT_FALSE(fio::exists("RD$00002.TMP"));
    EXPECT_FALSE(fio::is_open(40));
    RDDATA(9, a);  // a second time: nothing active, nothing done
    fio::close(77);
    const std::string log = get("info.log");
    EXPECT_NE(log.find(" Temporary file RD$00001.TMP deleted by RDDTMP\n Temporary file RD$00002.TMP deleted by RDDTMP\n"),
              std::string::npos)
        << log;
    int v = 0;
    // Deleting also ends the active file: y can no longer be read, although b.inp itself is still
    // on disk.
    EXPECT_NE(run_captured([&] { RDSINR("y", 0, 9, v); }).out.find("no data file active"), std::string::npos);
}

TEST_F(Engine, TheHundredAndFirstFileIsParsedEveryTime) {
    // Each file holds its own number as the value of v, so a read shows which file is really in
    // force.
    for (int k = 1; k <= 102; ++k) put("f" + std::to_string(k) + ".inp", "v = " + std::to_string(k) + "\n");
    for (int k = 1; k <= 100; ++k) init("f" + std::to_string(k) + ".inp");
    EXPECT_TRUE(fio::exists("RD$00100.TMP"));
    // A hundred files get numbered temporary files and are remembered. The next one is parsed into
    // RD$00000.TMP and announced by a message that appears once per run, as the silent init of
    // f102.inp confirms.
    StopOutcome r = run_captured([&] { init("f101.inp"); });
    EXPECT_TRUE(fio::exists("RD$00000.TMP"));
    EXPECT_NE(r.out.find("\n MESSAGE from RDDATA: After reading with RDINIT the data\n file F101.INP\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(" This message will not be repeated for other files.\n"), std::string::npos);
    int v = 0;
    RDSINR("v", 0, 200, v);
    EXPECT_EQ(v, 101);
    r = run_captured([&] { init("f102.inp"); });
    EXPECT_EQ(r.out, "");
    RDSINR("v", 0, 200, v);
    EXPECT_EQ(v, 102);
    // A remembered file is still recovered.
    init("f3.inp");
    // The value 3 shows that parsing into the shared RD$00000.TMP left the numbered temporary
    // files intact.
    RDSINR("v", 0, 200, v);
    EXPECT_EQ(v, 3);
}

TEST_F(Engine, EachProcessOfAParallelRunHasItsOwnTemporaryFiles) {
    vesk_test::FakeRank rank(1, 2);
    put("crop.inp", "x = 1\n");
    init("crop.inp");
    EXPECT_TRUE(fio::exists("RD$00001.TMP.p001"));
    EXPECT_FALSE(fio::exists("RD$00001.TMP"));
    int v = 0;
    RDSINR("x", 0, 1, v);
    EXPECT_EQ(v, 1);
}

TEST_F(Engine, AParseLogIsWrittenWhenNoLogUnitIsOpen) {
    put("bad.inp", "X = 1 2.5\n");
    const StopOutcome r = run_captured([&] { init("bad.inp", 55); });
    EXPECT_EQ(r.status, 1);
    // Unit 55 was never opened by the test; the engine uses it for RDINDX.LOG, and it has to be
    // closed before the text is read back.
    fio::close(55);
    const std::string log = get("RDINDX.LOG");
    EXPECT_NE(log.find(" Error(s) or Warning(s) while reading from bad.inp\n"), std::string::npos) << log;
    EXPECT_NE(log.find("    1 Inconsistent variable type"), std::string::npos) << log;
    EXPECT_NE(log.find(" Number of errors in data file BAD.INP:   1\n"), std::string::npos) << log;
}

// A temporary file whose content was changed after the parse: the
// recovery stops naming it instead of reading or writing out of bounds.
TEST_F(Engine, ADamagedTemporaryFileStopsTheRecovery) {
    struct Case {
        std::string what;
        // Records have 132 bytes, so record k starts at (k - 1) * 132: offset 132 is the start of
        // record 2, 264 that of record 3, and 3 * 132 + 4 the second 4-byte word of record 4.
        // Offsets 0, 4 and 12 lie in the header.
        std::size_t offset;  // byte in the file
        std::vector<unsigned char> bytes;
        std::string says;
    };
    // Copies the value's bytes in the machine's own order. The argument's type sets how many bytes
    // are overwritten, which is why the table spells out std::int32_t for 4 bytes and uses a
    // double, 50.0, for 8.
    auto as_bytes = [](auto v) {
        std::vector<unsigned char> b(sizeof v);
        std::memcpy(b.data(), &v, sizeof v);
        return b;
    };
    // X has 3 values in record 2 (words 1-6); record 3 holds the names,
    // record 4 the occurrences.
    const std::vector<Case> cases{
        {"names", 12, as_bytes(std::int32_t{5000}), "number of names or sets"},
        {"record size", 4, as_bytes(std::int32_t{64}), "header"},
        {"records", 0, as_bytes(std::int32_t{900}), "header"},
        {"run length", 132, as_bytes(50.0), "run length"},
        {"position", 3 * 132 + 4, as_bytes(std::int32_t{7}), "count or position of a value stream"},
        {"letter", 2 * 132, {'Q'}, "letters of name X"},
    };
    for (const Case& c : cases) {
        // Without a new start x.inp would be recovered instead of parsed, and the damage of the
        // previous case would still be in place.
        fresh_library();
        put("x.inp", "X = 1 2 3\n");
        init("x.inp");
        // The temporary file is still open in the library. Its buffered records must reach the
        // disk first, or the patch could be applied to incomplete content.
        fio::flush_all();
        {
            // Opening for both input and output keeps the existing content, where output alone
            // would empty the file. The enclosing block closes the stream, and so writes the
            // patch, before the file is recovered.
            std::fstream f(path("RD$00001.TMP"), std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(static_cast<std::streamoff>(c.offset));
            f.write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        }
        // Both the recovery and a read are captured, since damage may be noticed when the index is
        // loaded or only when the values of X are fetched.
        const StopOutcome r = run_captured([&] {
            init("x.inp");
            std::array<int, 3> v{};
            int n = 0;
            RDAINR("X", 0, 9, v.data(), 3, n);
        });
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_NE(r.out.find(" ERROR in RDDATA: temporary file RD$00001.TMP is damaged: " + c.says), std::string::npos)
            << c.what << "\n" << r.out;
    }
}

TEST_F(Engine, AChainOfRecordsThatLeadsBackIsDamage) {
    // Ten values are too many for one record: at 16 bytes each they need 160, while a record has
    // 128 before its link. The read therefore has to follow the link that is altered below.
    put("x.inp", "X = 1 2 3 4 5 6 7 8 9 10\n");
    init("x.inp");
    fio::flush_all();
    {
        std::fstream f(path("RD$00001.TMP"), std::ios::in | std::ios::out | std::ios::binary);
        // Skips record 1 and the 128 data bytes of record 2, which leads to the link in its last 4
        // bytes.
        f.seekp(132 + 128);
        const std::int32_t back = 128;  // record 2 continues in record 2
        f.write(reinterpret_cast<const char*>(&back), 4);
    }
    // Followed blindly, this link would lead round record 2 again and again; the read has to stop
    // and name the record.
    const StopOutcome r = run_captured([&] {
        init("x.inp");
        std::array<int, 10> v{};
        int n = 0;
        RDAINR("X", 0, 99, v.data(), 10, n);
    });
    EXPECT_NE(r.out.find("is damaged: link of record 2"), std::string::npos) << r.out;
}

}  // namespace
