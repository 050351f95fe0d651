// The components steering file: records, switches, refused forms, and a
// flow-only run started from a steering file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "driver_components.hpp"
#include "vesk_test_support.hpp"

namespace {

namespace fs = std::filesystem;

using vesk_test::CurrentDir;
using vesk_test::ProgramRun;
using vesk_test::run_captured;
using vesk_test::ScratchDir;
using vesk_test::StopOutcome;

struct Read {
    driver::Components C;
    StopOutcome s;
};

Read read(const ScratchDir& dir, const std::string& text) {
    const CurrentDir here(dir.dir());
    dir.put("comp.txt", text);
    Read r;
    r.C.WDGV = r.C.WDVDX = r.C.WDKRV = dir.dir().string();
    r.s = run_captured([&] { driver::read_components("comp.txt", r.C, '!', '\\', false, false); });
    return r;
}

TEST(DriverComponents, RecordsSwitchComponentsOnWithTheirOptions) {
    const ScratchDir dir("vesk_comp");
    fs::create_directories(dir.dir() / "gv");
    fs::create_directories(dir.dir() / "kv");
    const Read r = read(dir,
                        "! a coupled run\n"
                        "\n"
                        "gravlon -namfile model.nam -wd /gv -sts   ! flow model\n"
                        "Vadorex -wd /uz\n"
                        "DEKANTO -priv 3 -sriv 0 -trivsys x -odrnsys 5\n"
                        "korvel sig.in sig.out fin lsw.csv pv.csv lev.kvx frac.kvx salt.kvx d.kvx a.kvx \\\n"
                        "   -wd /kv -nhrivsys 2 -hrivsys 4 6 -nwriv 3 -wrivsys 7\n"
                        "sts\n");
    ASSERT_FALSE(r.s.stopped) << r.s.out;
    const driver::Components& C = r.C;
    EXPECT_TRUE(C.LGV && C.LVDX && C.LDKT && C.LKRV && C.LSTS && C.LGVSTS);
    EXPECT_FALSE(C.LGVRUNFILE);
    // The stored records keep their switches.
    EXPECT_EQ(C.GVCOMMAND, "model.nam");  // the name-file command the flow model starts with
    EXPECT_EQ(C.KRVRECORD.rfind("sig.in sig.out fin lsw.csv pv.csv lev.kvx frac.kvx salt.kvx d.kvx a.kvx", 0), 0u);
    EXPECT_NE(C.KRVRECORD.find("-nhrivsys 2"), std::string::npos);
    EXPECT_EQ(C.WDGV, (dir.dir() / "gv").string());
    EXPECT_EQ(C.WDVDX, (dir.dir() / "uz").string());
    EXPECT_EQ(C.WDKRV, (dir.dir() / "kv").string());
    // Only switches with a positive integer give a subsystem number.
    EXPECT_EQ(std::make_tuple(C.IPRIVSYS, C.ISRIVSYS, C.ITRIVSYS, C.IBDRNSYS, C.IODRNSYS),
              std::make_tuple(3, 0, 0, 0, 5));
    EXPECT_EQ(C.NHRIVSYS, 2);
    EXPECT_EQ(C.HRIVSYS, (std::vector<int>{4, 6}));
    // Entries the list does not supply stay 0.
    EXPECT_EQ(C.NWRIVSYS, 3);
    EXPECT_EQ(C.WRIVSYS, (std::vector<int>{7, 0, 0}));
}

TEST(DriverComponents, AbbreviationsOfTheSubsystemSwitches) {
    const ScratchDir dir("vesk_comp");
    const std::vector<std::pair<std::string, int>> cases = {
        {"-priv", 3}, {"-privs", 3}, {"-privsy", 3}, {"-privsys", 3}, {"-pri", 0}, {"-privsyss", 0},
    };
    for (const auto& [sw, want] : cases) {
        const Read r = read(dir, "DEKANTO " + sw + " 3\n");
        ASSERT_FALSE(r.s.stopped) << sw;
        EXPECT_EQ(r.C.IPRIVSYS, want) << sw;
        EXPECT_TRUE(r.C.LDKT);
    }
}

TEST(DriverComponents, UnknownWordsWarnAndCommentOnlyFilesSwitchNothingOn) {
    const ScratchDir dir("vesk_comp");
    const Read r = read(dir, "! nothing\n   ! still nothing\nRIVERS -x 1\n");
    EXPECT_FALSE(r.s.stopped);
    EXPECT_EQ(r.s.out, "  Warning: component RIVERS unknown.\n");
    EXPECT_FALSE(r.C.LGV || r.C.LVDX || r.C.LDKT || r.C.LKRV || r.C.LSTS);
}

TEST(DriverComponents, RefusedForms) {
    const ScratchDir dir("vesk_comp");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"KORVEL a b c -nwrivsys 1\n", " Error: -nhriv*sys not found.\n"},
        {"KORVEL a b c -nhrivsys 0 -nwrivsys 1\n", " Error: -nhriv*sys not found.\n"},
        {"KORVEL a b c -nhrivsys 1\n", " Error: -nwriv*sys not found.\n"},
        {"KORVEL a -nhrivsys 1 -nwrivsys 1\nKORVEL b -nhrivsys 2 -nwrivsys 2\n",
         " Error: More than one KORVEL component record in comp.txt.\n"},
        // A second record of a component with a working folder would append
        // its folder to the first one's.
        {"GRAVLON -nam a.nam\nVADOREX -wd /u\nVADOREX -wd /u\n",
         " Error: More than one VADOREX component record in comp.txt.\n"},
        {"GRAVLON -nam a.nam -wd /.\nGRAVLON -nam a.nam\n", " Error: More than one GRAVLON component record in comp.txt.\n"},
        // A working folder switch cut short of its folder left the component
        // in the start folder.
        {"GRAVLON -nam a.nam\nVADOREX -wd\n", " Error: the VADOREX record of comp.txt gives -wd without a folder.\n"},
        // A flow command that names no model, cut short or without its value.
        {"GRAVLON\n", " Error: the GRAVLON record of comp.txt names no name file (-namfile) or run file (-runfile): GRAVLON\n"},
        {"GRAVLON -nam\n",
         " Error: the GRAVLON record of comp.txt names no name file (-namfile) or run file (-runfile): GRAVLON -nam\n"},
        {"GRAVLON -wd /. -sts\n",
         " Error: the GRAVLON record of comp.txt names no name file (-namfile) or run file (-runfile): GRAVLON -wd /. -sts\n"},
        // A count that the record's words cannot fill: at the end of the int
        // range the list took gigabytes and was read word by word.
        {"KORVEL a b c -nhrivsys 2147483647 -hrivsys 9 -nwrivsys 1\n",
         " Error: -nhriv*sys of 2147483647 is more than the words left in the KORVEL record of comp.txt (7).\n"},
        {"KORVEL a -nhrivsys 1 -nwrivsys 4 -wrivsys 2\n",
         " Error: -nwriv*sys of 4 is more than the words left in the KORVEL record of comp.txt (3).\n"},
    };
    for (const auto& [text, msg] : cases) {
        const Read r = read(dir, text);
        EXPECT_TRUE(r.s.stopped) << text;
        EXPECT_EQ(r.s.status, 1);
        EXPECT_EQ(r.s.out, msg) << text;
    }
    driver::Components C;
    const CurrentDir here(dir.dir());
    const StopOutcome s = run_captured([&] { driver::read_components("absent.txt", C, '!', '\\', false, false); });
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(s.out, " Error: Could not open component description file absent.txt\n");
}

// The veskflux executable on steering files: a flow-only run in the folder of
// "-wd", and the run-mode and state-save checks.
ProgramRun driver_components_run_exe(const fs::path& dir, const std::string& args) {
    return vesk_test::run_program(dir, VESK_EXE, args);
}

TEST(DriverComponentsRun, ModeOneRunsTheFlowModelInItsFolder) {
    const ScratchDir scratch("vesk_comp");
    const fs::path& dir = scratch.dir();
    const fs::path models = fs::path(VESK_TEST_DATA_DIR).parent_path().parent_path() / "models" / "confined1d";
    fs::create_directories(dir / "flow");
    for (const auto& e : fs::directory_iterator(models)) fs::copy(e.path(), dir / "flow" / e.path().filename());
    scratch.put("comp.txt", "! flow only\nGravlon -nam model.nam \\\n  -wd /flow\n");
    const ProgramRun r = driver_components_run_exe(dir, "-components comp.txt");
    EXPECT_EQ(r.status, 0) << r.console;
    EXPECT_NE(r.console.find(" Running mode: GRAVLON\n"), std::string::npos) << r.console;
    EXPECT_TRUE(fs::exists(dir / "flow" / "model.hds"));
}

// State save opens its file on unit 8 before the name file is read; the
// name file puts the basic package on 8 and the flow package on 10, the
// first free units the state-save file moves to. The run goes through with
// the file kept open on a unit of its own.
TEST(DriverComponentsRun, StateSaveGivesItsUnitsUpToTheNameFile) {
    const ScratchDir scratch("vesk_comp");
    const fs::path& dir = scratch.dir();
    const fs::path models = fs::path(VESK_TEST_DATA_DIR).parent_path().parent_path() / "models" / "confined1d";
    fs::create_directories(dir / "flow");
    for (const auto& e : fs::directory_iterator(models)) fs::copy(e.path(), dir / "flow" / e.path().filename());
    scratch.put("comp.txt", "Gravlon -nam model.nam -sts -wd /flow\nSTS\n");
    const ProgramRun r = driver_components_run_exe(dir, "-components comp.txt");
    EXPECT_EQ(r.status, 0) << r.console;
    EXPECT_NE(r.console.find(" ***** State Save in effect. *****"), std::string::npos) << r.console;
    EXPECT_EQ(r.console.find("ALREADY BEING USED"), std::string::npos) << r.console;
    EXPECT_NE(r.console.find("Normal termination"), std::string::npos) << r.console;
    EXPECT_TRUE(fs::exists(dir / "flow" / "model.hds"));
    EXPECT_TRUE(fs::exists(dir / "flow" / "StateSaveBin.dat"));
}

TEST(DriverComponentsRun, RefusedCombinationsStopWithStatusOne) {
    const ScratchDir scratch("vesk_comp");
    const std::vector<std::pair<std::string, std::string>> cases = {
        // The refusal names the components file that switched them on.
        {"! only comments\n", " Error: Invalid run combination of components in comp.txt\n"},
        {"GRAVLON -namfile m.nam\nDEKANTO\n", " Error: Invalid run combination of components in comp.txt\n"},
        {"GRAVLON -namfile m.nam\nVADOREX\nKORVEL a -nhriv 1 -nwriv 1\n",
         " Error: Invalid run combination of components in comp.txt\n"},
        {"GRAVLON -namfile m.nam\nSTS\n", " Error: GRAVLON state-save not activated."},
        {"GRAVLON -namfile m.nam -sts\n", " Error: GRAVLON state-save activated."},
    };
    for (const auto& [text, msg] : cases) {
        scratch.put("comp.txt", text);
        const ProgramRun r = driver_components_run_exe(scratch.dir(), "-components comp.txt");
        EXPECT_EQ(r.status, 1) << text << r.console;
        EXPECT_NE(r.console.find(msg), std::string::npos) << text << r.console;
    }
}

}  // namespace
