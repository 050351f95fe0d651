// Rerun sets: numbered sets of a rerun file that replace data-file values.
#include <array>
#include <string>
#include <vector>

#include "kaplex_fixture.hpp"

namespace {

using namespace kaplex_test;

// Drives the rerun-set tasks of RDDATA: task 1 opens a rerun file, task 2 selects a set and task 9
// ends the use of the files. The tests open the rerun file before they initialise the data file,
// because that is when names, types and scalar or array form of the two are compared. Set 0 stands
// for the data file itself and is in force until another set is selected.
class Rerun : public KaplexTest {
protected:
    // Opens the rerun file; returns its number of sets.
    int open_rerun(const std::string& name, int log = 0) {
        // RDDATA hands the number of sets back in IS, the field that carries the set number into
        // task 2. It is 0 for a blank name or an absent file.
        RDARGS a;
        a.IUNIT = GETUN2(10, 90, 4);
        a.IULOG = log;
        a.DATFIL = name;
        RDDATA(1, a);
        return a.IS;
    }
    // With ifnd 1, leaving a set that still has an unread variable is a fatal error; with 0 the
    // variable is only logged as NOT USED.
    void select(int set, int ifnd = 0) {
        RDARGS a;
        a.IS = set;
        a.IFND = ifnd;
        RDDATA(2, a);
    }
    // The upper bound must stay above 151100, the largest value the overflow test reads.
    int read_int(const std::string& name) {
        int v = 0;
        RDSINR(name, -1000, 1000000, v);
        return v;
    }
    // Has to run before kLog is passed to open_rerun or init. The ASSERT ends only this helper, so
    // a test would carry on after a failed open.
    void open_log() {
        fio::OpenSpec spec;
        spec.status = fio::Status::Replace;
        ASSERT_EQ(fio::open(kLog, "info.log", spec), 0);
    }
    std::string log_text() {
        // Without the flush, text still held in the buffer of the open unit could be absent from
        // the file.
        fio::flush_all();
        return get("info.log");
    }
    static constexpr int kLog = 95;
};

TEST_F(Rerun, ASelectedSetReplacesTheDataFileValues) {
    put("data.inp", "X = 1\nY = 5\n");
    put("sets.dat", "X = 2\nX = 3\n");
    open_log();
    EXPECT_EQ(open_rerun("sets.dat", kLog), 2);
    init("data.inp", kLog);
    EXPECT_EQ(read_int("X"), 1) << "set 0 is the data file";
    select(2);
    int code = -1;
    AMBUSY(2, "RDFROM", code);
    EXPECT_EQ(code, 2);
    EXPECT_EQ(read_int("X"), 3);
    EXPECT_EQ(read_int("Y"), 5) << "a name of the data file only";
    select(2);  // already selected: nothing happens
    // The demand is met here, since X, the only variable of set 2, has been read.
    select(0, 1);
    EXPECT_EQ(read_int("X"), 1);
    const StopOutcome r = run_captured([&] { select(3); });
    EXPECT_EQ(r.out, " ERROR in RDFROM: illegal set number requested\n Press <Enter>\n");
    EXPECT_NE(log_text().find("\n File SETS.DAT contains    2 set(s) of  1 variable(s):\n type sc/ar variable name\n"
                              " ---- ----- -------------\n  I     s   X\n\n = Data file contents (set 0) selected =\n"),
              std::string::npos)
        << log_text();
    EXPECT_NE(log_text().find("\n = Set    2 of rerun file SETS.DAT selected =\n"
                              "   Variable values have been overwritten by rerun set    2:\n   X -----> 3   \n"),
              std::string::npos)
        << log_text();
}

TEST_F(Rerun, LeavingASetWithAnUnusedVariable) {
    put("data.inp", "X = 1\nY = 5\n");
    put("sets.dat", "X = 2 ; Y = 6\nX = 3 ; Y = 7\n");
    open_log();
    open_rerun("sets.dat", kLog);
    init("data.inp", kLog);
    // Only Y is read from set 1, so leaving it with the demand in force must stop on X.
    select(1, 1);
    EXPECT_EQ(read_int("Y"), 6);
    const StopOutcome r = run_captured([&] { select(0, 1); });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "\n - Moving from set    1 to set    0 of SETS.DAT:\n   Variable X of set    1 was NOT USED\n"
                     " Fatal execution error, press <Enter>\n");
    EXPECT_NE(log_text().find("   X   !!!!!!   NOT USED   !!!!!!\n"), std::string::npos);
    // Without the demand, the unused one is only logged.
    select(2);
    EXPECT_EQ(read_int("X"), 3);
    select(0);
    EXPECT_NE(log_text().find("   Y   !!!!!!   NOT USED   !!!!!!\n"), std::string::npos);
}

TEST_F(Rerun, SetSizesAndTypesAgainstTheDataFile) {
    // M holds two missing values, so it has no type of its own to clash with the integers of the
    // rerun file when the data file is initialised.
    put("data.inp", "X = 1. 2. 3.\nM = 2*-\n");
    put("sets.dat", "X = 4. 5. ; M = 1 2\n");
    open_rerun("sets.dat");
    init("data.inp");
    // With set 0 in force a type conflict on the rerun file still stops.
    std::array<double, 3> d{};
    int n = 0;
    StopOutcome r = run_captured([&] { RDADOU("M", d.data(), 3, n); });
    EXPECT_NE(r.out.find(" ERROR in RDDATA: " + kaplex::fixed("The rerun file contains an INTEGER", 42) + "\n"),
              std::string::npos)
        << r.out;
    select(1);
    std::array<double, 3> x{};
    // The data file has three values for X and set 1 has two. Asking for two succeeds, so the size
    // is checked against the set in force; asking for three, as the data file has, is refused.
    r = run_captured([&] { RDFDOR("X", 0.0, 9.0, x.data(), 3, 2); });
    EXPECT_FALSE(r.stopped) << "the set gives exactly the values asked for\n" << r.out;
    EXPECT_EQ(x[0], 4.0);
    EXPECT_EQ(x[1], 5.0);
    r = run_captured([&] { RDFDOR("X", 0.0, 9.0, x.data(), 3, 3); });
    EXPECT_NE(r.out.find("   | RDDATA was instructed to replace data file contents by\n"
                         "    | value(s) in set    1 of rerun file SETS.DAT.\n"
                         "    | Data are replaced only if variable type is correct \n"
                         "    | on both data file and rerun file.\n"
                         " ERROR in RDDATA: Array on rerun file not of requested size \n"),
              std::string::npos)
        << r.out;
}

TEST_F(Rerun, ConflictsFoundWhenTheDataFileIsInitialised) {
    put("data.inp", "X = 1\n");
    put("real.dat", "X = 2.5\n");
    put("array.dat", "X = 2 3\n");
    open_rerun("real.dat");
    StopOutcome r = run_captured([&] { init("data.inp"); });
    EXPECT_EQ(r.out, "\n INTEGER variable X on data file DATA.INP occurs\n on rerun file REAL.DAT as REAL variable\n"
                     " Fatal execution error, press <Enter>\n");
    // The stop above leaves a rerun file open, so the second conflict needs a library without that
    // state.
    fresh_library();
    open_rerun("array.dat");
    r = run_captured([&] { init("data.inp"); });
    EXPECT_EQ(r.out, "\n scalar variable X on data file DATA.INP occurs\n on rerun file ARRAY.DAT as array variable\n"
                     " Fatal execution error, press <Enter>\n");
}

TEST_F(Rerun, SetsMustRepeatTheNamesInOrder) {
    struct Case {
        std::string text, line;
    };
    const std::vector<Case> cases{
        {"A = 1\nB = 2\nB = 3\nA = 4\n", "     3  Variable B: wrong name order in set"},
        {"A = 1\nA = 2\nC = 3\n", "     3  Variable C: name does not occur in previous set(s)"},
        {"A = 1\nA = 2.5\n", "     2  Variable A: data type is not consistent"},
    };
    for (const Case& c : cases) {
        fresh_library();
        put("sets.dat", c.text);
        const StopOutcome r = run_captured([&] { open_rerun("sets.dat"); });
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find(c.line + "\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(" Number of errors in rerun file SETS.DAT:   1\n"), std::string::npos) << r.out;
    }
}

TEST_F(Rerun, SwitchingOffAndTheRefusedForms) {
    EXPECT_EQ(open_rerun(" "), 0);
    EXPECT_EQ(open_rerun("absent.dat"), 0);
    select(0);  // the set in force: nothing to do, no rerun file needed
    StopOutcome r = run_captured([&] { select(1); });
    EXPECT_EQ(r.out, " ERROR in RDFROM: no rerun file active\n Press <Enter>\n");
    // The temporary file takes the name of the rerun file with extension TMP, so a rerun file that
    // already has it would coincide with its own temporary file.
    put("sets.tmp", "X = 1\n");
    r = run_captured([&] { open_rerun("sets.tmp"); });
    EXPECT_NE(r.out.find(" ERROR in EXTENS: old and new extension equal\n"), std::string::npos) << r.out;
}

TEST_F(Rerun, TheRerunTemporaryFileIsDeletedAndPerProcess) {
    // The rank puts .p001 behind the temporary names, which keeps processes that share a directory
    // apart.
    vesk_test::FakeRank rank(1, 3);
    put("data.inp", "X = 1\n");
    put("sets.dat", "X = 2\n");
    open_rerun("sets.dat");
    init("data.inp");
    EXPECT_TRUE(fio::exists("SETS.TMP.p001"));
    EXPECT_TRUE(fio::exists("RD$00001.TMP.p001"));
    RDARGS a;
    a.IUNIT = 50;
    // Task 9 deletes the temporary files of both the rerun file and the data file, and puts set 0
    // back in force.
    RDDATA(9, a);
    EXPECT_FALSE(fio::exists("SETS.TMP.p001"));
    EXPECT_FALSE(fio::exists("RD$00001.TMP.p001"));
    int code = -1;
    AMBUSY(2, "RDFROM", code);
    EXPECT_EQ(code, 0);
}

TEST_F(Rerun, OccurrencesBeyondTheMemoryAreFoundOnTheOverflowFiles) {
    // 100 names in 151 sets: 15100 occurrences, 100 of them past the 15000
    // kept in memory.
    std::string sets, data;
    for (int k = 1; k <= 100; ++k) data += "N" + std::to_string(k) + " = 0\n";
    // Each value tells its set and name: N100 in set 151 is 1000 * 151 + 100 = 151100. The data
    // file holds only zeros, so a value that was not replaced shows at once.
    for (int s = 1; s <= 151; ++s)
        for (int k = 1; k <= 100; ++k) sets += "N" + std::to_string(k) + " = " + std::to_string(1000 * s + k) + "\n";
    put("data.inp", data);
    put("sets.dat", sets);
    EXPECT_EQ(open_rerun("sets.dat"), 151);
    init("data.inp");
    // Set 151 is occurrences 15001 to 15100, all of them past the memory limit.
    select(151);
    EXPECT_EQ(read_int("N100"), 151100);
    EXPECT_EQ(read_int("N1"), 151001);
    // Going back to set 150 returns from the overflow files to memory; its N100 is occurrence
    // 15000, the last one kept there.
    select(150);
    EXPECT_EQ(read_int("N100"), 150100);
}

TEST_F(Rerun, ALongListOfOverwrittenValuesIsCut) {
    put("data.inp", "X = 0. 0.\nS = 'a' 'b'\n");
    std::string values;
    for (int k = 0; k < 20; ++k) values += " 123456.75";
    put("sets.dat", "X =" + values + " ; S = 'abcdefghijkl' 'x'\n");
    open_log();
    open_rerun("sets.dat", kLog);
    init("data.inp", kLog);
    select(1);
    std::array<double, 20> d{};
    int n = 0;
    RDADOU("X", d.data(), 20, n);
    // The cut applies to the log line only: the caller still gets all 20 values, though the data
    // file has two.
    EXPECT_EQ(n, 20);
    std::array<std::string, 2> s;
    RDARGS a;
    a.XNAME = "S";
    a.VARTYP = 'C';
    a.XC = s.data();
    a.XCLEN = 12;
    a.ILDECC = 2;
    RDDATA(6, a);
    const std::string log = log_text();
    // Five values are written, each rounded from 123456.75 to 1.2346E+05, and then ",..." for the
    // other fifteen. Strings are cut at ten characters, so the twelve of 'abcdefghijkl' end at j.
    std::string expected = "   X ----->";
    for (int k = 0; k < 5; ++k) expected += (k == 0 ? " " : ", ") + std::string("1.2346E+05");
    expected += ",...\n";
    EXPECT_NE(log.find(expected), std::string::npos) << log;
    EXPECT_NE(log.find("   S -----> 'abcdefghij', 'x'   \n"), std::string::npos) << log;
}

}  // namespace
