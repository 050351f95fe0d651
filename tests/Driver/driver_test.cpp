// The coupled-run driver: its checks and run-mode choice in process, and the
// command-line forms through the veskflux executable (exit status and
// console).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "driver.hpp"
#include "driver_module.hpp"
#include "vesk_test_support.hpp"

namespace {

namespace fs = std::filesystem;

using vesk_test::ProgramRun;
using vesk_test::run_captured;
using vesk_test::ScratchDir;
using vesk_test::StopOutcome;

// run_captured hands a stop back as a value with its status and output, so the test goes on after
// DRIVERCHK has ended the run. A true condition must leave the console untouched.
TEST(DriverCheck, PassesSilentlyOrStopsWithStatusOneAndTheMessage) {
    const StopOutcome ok = run_captured([] { DRIVER_MODULE::DRIVERCHK(true, "never shown"); });
    EXPECT_FALSE(ok.stopped);
    EXPECT_EQ(ok.out, "");

    // The trailing blanks of the message are cut before printing: the expected text has its line
    // end directly after NoFlo.
    const StopOutcome bad = run_captured([] { DRIVER_MODULE::DRIVERCHK(false, "gv2005_PutHeadNoFlo   "); });
    EXPECT_TRUE(bad.stopped);
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out, " Error: gv2005_PutHeadNoFlo\n");
}

// LGV alone gives mode 1 and LGV with LVDX gives 2, both with or without LSTS. Adding LDKT and
// LKRV gives 3, but there LSTS is required: the same row without it is refused. The rows with one
// of LDKT and LKRV but not the other are refused too, as are those without LGV.
TEST(DriverRunType, ModesOfTheComponentCombinations) {
    // LGV, LVDX, LDKT, LKRV, LSTS -> mode (0: refused)
    const std::vector<std::tuple<bool, bool, bool, bool, bool, int>> cases = {
        {true, false, false, false, false, 1}, {true, false, false, false, true, 1},
        {true, true, false, false, false, 2},  {true, true, false, false, true, 2},
        {true, true, true, true, true, 3},     {true, true, true, true, false, 0},
        {true, true, false, true, true, 0},    {true, false, true, false, false, 0},
        {false, false, false, false, false, 0}, {false, true, false, false, false, 0},
    };
    for (const auto& [gv, vdx, dkt, krv, sts, mode] : cases) {
        int got = -1;
        // The init captures give the lambda variables of its own in place of the structured
        // bindings, which not every compiler lets a reference capture take. got is still captured
        // by reference and carries the mode out.
        const StopOutcome s = run_captured([&, gv = gv, vdx = vdx, dkt = dkt, krv = krv, sts = sts] {
            got = DRIVER_MODULE::DRIVERGETRUNTYPE(gv, vdx, dkt, krv, sts);
        });
        // 0 is the table's mark for a refusal, not a mode to be returned: the call stops before
        // got is assigned, so status and message are compared instead.
        if (mode == 0) {
            EXPECT_TRUE(s.stopped) << gv << vdx << dkt << krv << sts;
            EXPECT_EQ(s.status, 1);
            EXPECT_EQ(s.out, " Error: Invalid run combination of components\n");
        } else {
            EXPECT_FALSE(s.stopped);
            EXPECT_EQ(got, mode) << gv << vdx << dkt << krv << sts;
        }
    }
    EXPECT_EQ(DRIVER_MODULE::runtype_name(3), "GRAVLON-Vadorex-Dekanto-Korvel");
}

TEST(DriverNameFile, RunsInTheNameFilesFolderWithItsOwnName) {
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"model.nam", ".", "\"model.nam\""},
        {"sub/dir/m.nam", "sub/dir", "\"m.nam\""},
        {"/abs/my model.nam", "/abs", "\"my model.nam\""},
        {"/m.nam", "/", "\"m.nam\""},
        {"win\\m.NAM", "win", "\"m.NAM\""},
    };
    // The word is split at its last separator, and a backslash counts as one. sub/dir/m.nam gives
    // the folder sub/dir and the command "m.nam"; the quotes keep a name with a blank, such as my
    // model.nam, in one piece. A bare name gives the folder . and a file in the root keeps /, so
    // wd is not empty in these rows.
    for (const auto& [word, dir, cmd] : cases) {
        std::string wd;
        std::string command;
        driver::namfile_command(word, wd, command);
        EXPECT_EQ(wd, dir) << word;
        EXPECT_EQ(command, cmd) << word;
    }
}

// ---- through the executable -------------------------------------------------

ProgramRun driver_run_exe(const fs::path& dir, const std::string& args) {
    // args is one string for the whole command line, so a path with a blank has to bring its own
    // quotes.
    return vesk_test::run_program(dir, VESK_EXE, args);
}

TEST(DriverCommandLine, WithoutArgumentsPrintsTheUsageTextAndEndsNormally) {
    const ScratchDir scratch("vesk_driver");
    const ProgramRun r = driver_run_exe(scratch.dir(), "");
    EXPECT_EQ(r.status, 0);
    // The whole console is compared, so a change to the usage text has to be made here too.
    EXPECT_EQ(r.console,
              "\n"
              "Driver program valid arguments:\n"
              " 1: <Vesk run-file> <optional subdomain number>\n"
              " 2: <Gravlon-2005 nam-file>\n"
              " 3: -components <components steering file>\n"
              " 4: -pksmergevgf <VUV merge VGF file>\n"
              " 5: -pksmergevgfdelete <VUV merge VGF file and deletes them>\n"
              " 6: <Gravlon-2005 nam-file> -vpest <Gravlon-2005 pst-file>\n");
}

TEST(DriverCommandLine, FormsThatCannotRunStopWithStatusOne) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"model.txt", " Error: Invalid run combination of components\n"},
        // A run file that is not there: the translator's banner, then the stop.
        {"model.run", " running with vesk run-file.\n"},
        {"model.run 1 2", " running with vesk run-file.\n"},
        {"-components coupled.txt", " Error: Could not open component description file coupled.txt"},
        {"model.nam -components coupled.txt", " Error: Could not open component description file coupled.txt"},
        // A merge list that is not there: the merge starts, then stops.
        {"-pksmergevgf merge.txt", "Start merging VUV output VGF files\n"},
        {"-pksmergevgfdelete merge.txt", "Start merging VUV output VGF files\n"},
    };
    // Nothing is put in this folder, so the files named on the command lines below are absent.
    const ScratchDir scratch("vesk_driver");
    {
        // Estimation of a name file that is not there, with an estimation
        // file that is not there either: the switch is announced, then the
        // estimation file, checked before any model input, stops the run.
        const ProgramRun r = driver_run_exe(scratch.dir(), "model.nam -vpest model.pst");
        // Status 1 also shows that the missing name file was not what ended the run: that error
        // ends with 2, as the next test expects.
        EXPECT_EQ(r.status, 1) << r.console;
        EXPECT_EQ(r.console, "\nrunning with VPEST using:\nmodel.pst\n\nCan not find vpest file: [model.pst]\n");
    }
    for (const auto& [args, text] : cases) {
        const ProgramRun r = driver_run_exe(scratch.dir(), args);
        EXPECT_EQ(r.status, 1) << args << "\n" << r.console;
        // rfind from position 0 can match at the very start alone, so a result of 0 means that the
        // console begins with text. What follows it is left open, and the two checks below look
        // there for the reason of the stop.
        EXPECT_EQ(r.console.rfind(text, 0), 0u) << args << "\n" << r.console;
        if (args.starts_with("model.run")) {
            EXPECT_NE(r.console.find("RUN-FILE model.run does not exists!"), std::string::npos) << r.console;
        }
        if (args.starts_with("-pksmerge")) {
            EXPECT_NE(r.console.find("File merge.txt does not exist"), std::string::npos) << r.console;
        }
    }
}

TEST(DriverCommandLine, AMissingNameFileIsAnInputErrorNamingTheFile) {
    const ScratchDir scratch("vesk_driver");
    const ProgramRun r = driver_run_exe(scratch.dir(), "absent.nam");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.console.find(" ERROR, cannot open NAME file absent.nam"), std::string::npos) << r.console;
    // The run mode was chosen before the flow model started.
    EXPECT_NE(r.console.find(" Running mode: GRAVLON\n"), std::string::npos);
}

// The flow model runs in the name file's folder, so the relative file names of
// the name file are found and the results land beside it.
TEST(DriverCommandLine, ANameFileInAnotherFolderRunsThere) {
    const ScratchDir scratch("vesk_driver");
    const fs::path& dir = scratch.dir();
    const fs::path models = fs::path(VESK_TEST_DATA_DIR).parent_path().parent_path() / "models" / "confined1d";
    // The blank in the folder name tests that the path survives both the command line and the
    // split into folder and name.
    fs::create_directories(dir / "runs" / "case a");
    for (const auto& e : fs::directory_iterator(models)) fs::copy(e.path(), dir / "runs" / "case a" / e.path().filename());

    const ProgramRun r = driver_run_exe(dir, "'runs/case a/model.nam'");
    EXPECT_EQ(r.status, 0) << r.console;
    EXPECT_NE(r.console.find(" Using NAME file: model.nam\n"), std::string::npos) << r.console;
    EXPECT_TRUE(fs::exists(dir / "runs" / "case a" / "model.hds"));
    EXPECT_TRUE(fs::exists(dir / "runs" / "case a" / "model.lst"));
    // A listing in the start folder would mean that the run had not moved to the name file's
    // folder.
    EXPECT_FALSE(fs::exists(dir / "model.lst"));
    EXPECT_EQ(r.console.find("FAILED TO MEET"), std::string::npos);
}

}  // namespace
