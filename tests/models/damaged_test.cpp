// Damaged model input, one small fixture per kind: each run is refused with
// an error status and a console message that names the file at fault, and
// none of them reaches "Normal termination". A name file whose output names
// one of its inputs leaves that input as it was, and a listing file that
// cannot be written is an error, not a quiet success.
#include <fstream>
#include <sstream>
#include <string>

#include "model_case.hpp"

namespace {

using namespace modeltest;

struct Damaged {
    const char* nam;
    std::vector<int> statuses;  // the statuses the refusal may have
    const char* names;          // the file the console message must name
    const char* says;           // and a part of what it says
};

TEST(DamagedInput, IsRefusedNamingTheFile) {
    const std::vector<Damaged> cases = {
        // "NaN" and "Inf" are no numbers of a model file.
        {"nan", {2}, "nan.txt", "Bad REAL value \"NaN\""},
        {"inf", {1, 2}, "inf.dis", "\"Inf\""},
        // A word where the constant belongs.
        {"conv", {1}, "conv.bcf", "ERROR CONVERTING \"one\""},
        // A column without width.
        {"width", {1}, "width.dis", "WIDTH (DELR) OF COLUMN 1 IS NOT POSITIVE"},
        // Binary arrays that do not fit the 11 x 1 grid or its 4-byte values,
        // a text file read as binary, and a record length no file can hold.
        {"grid9", {2}, "grid9.bin", "9 columns and 9 rows where the grid has 11 and 1"},
        {"double", {2}, "double.bin", "88 bytes where 44"},
        {"text", {2}, "trans.txt", "damaged"},
        {"huge", {2}, "huge.bin", "damaged"},
        // Checks that once stopped with a bare text: the text and the file.
        {"trpy", {99}, "trpy.bcf", "TRPY.EQ.0"},
        {"tdw", {1}, "tdw.hfb", "TDW.LT.0.0"},
    };
    for (const Damaged& c : cases) {
        SCOPED_TRACE(c.nam);
        const RunResult r = run_case("damaged", std::string(c.nam) + ".nam");
        EXPECT_NE(std::find(c.statuses.begin(), c.statuses.end(), r.status), c.statuses.end())
            << "status " << r.status << "\n" << r.console;
        EXPECT_NE(r.console.find(c.names), std::string::npos) << r.console;
        EXPECT_NE(r.console.find(c.says), std::string::npos) << r.console;
        EXPECT_EQ(r.console.find("Normal termination"), std::string::npos) << r.console;
        // The listing ends with the reason too, not in the middle of an echo.
        const std::string lst = r.text(std::string(c.nam) + ".lst");
        EXPECT_NE(lst.find(c.names), std::string::npos) << lst;
    }
}

TEST(DamagedInput, AnOutputNamingAnInputLeavesItUntouched) {
    const std::string before = read_file(cases_dir() / "damaged" / "model.bas");
    const RunResult r = run_case("damaged", "clash.nam");
    EXPECT_EQ(r.status, 1) << r.console;
    EXPECT_NE(r.console.find("LIST          7  model.bas"), std::string::npos) << r.console;
    EXPECT_NE(r.console.find("BAS6          8  model.bas"), std::string::npos) << r.console;
    EXPECT_EQ(r.text("model.bas"), before) << "the basic-package file was overwritten";
    EXPECT_FALSE(fs::exists(r.dir / "model.hds")) << "no output may be opened";
}

TEST(DamagedInput, AListingOnAFullDeviceIsAnError) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    const RunResult r = run_case("damaged", "full.nam");
    EXPECT_EQ(r.status, 2) << r.console;
    EXPECT_NE(r.console.find("/dev/full"), std::string::npos) << r.console;
    EXPECT_NE(r.console.find("No space left on device"), std::string::npos) << r.console;
    EXPECT_EQ(r.console.find("Normal termination"), std::string::npos) << r.console;
}

// ---- package files damaged the way a slip of the keyboard or a broken copy
// damages them, each a one-line edit of a working test model: a value no
// range check may let through by overflow, a number no int holds, a count
// far beyond what the file holds, an output unit that is no output, a
// refusal that must name the file at fault. Every one is refused with a
// listed status, the console's last lines naming the damaged file; none
// ends normally.
struct Hostile {
    const char* tag;       // what the damage is
    const char* kase;      // the model case
    const char* nam;       // its name file
    const char* file;      // the file damaged, which the refusal must name
    const char* find;      // the text replaced (its first occurrence)
    const char* replace;   // by this
    int status;            // the exit status of the refusal
    const char* says;      // a part of what the console says
};

// The last non-blank lines of the console, where a stop leaves its reason.
std::string last_lines(const std::string& console, int n) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at <= console.size()) {
        const std::size_t end = console.find('\n', at);
        const std::string l = console.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (l.find_first_not_of(" \t\r") != std::string::npos) lines.push_back(l);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    std::string out;
    for (std::size_t i = lines.size() > static_cast<std::size_t>(n) ? lines.size() - n : 0; i < lines.size(); ++i) {
        out += lines[i] + "\n";
    }
    return out;
}

RunResult run_damaged(const Hostile& c) {
    const fs::path dir = copy_case(c.kase, std::string("hostile_") + c.tag);
    std::string text = read_file(dir / c.file);
    const std::size_t at = text.find(c.find);
    if (at == std::string::npos) {
        ADD_FAILURE() << c.file << " of case " << c.kase << " no longer holds \"" << c.find << "\"";
        return {};
    }
    text.replace(at, std::string(c.find).size(), c.replace);
    std::ofstream(dir / c.file, std::ios::binary) << text;
    return run_in(dir, c.nam);
}

TEST(HostileInput, IsRefusedNamingTheDamagedFile) {
    const std::vector<Hostile> cases = {
        // The most negative int passes a check written as a negation or an
        // absolute value: the lake link indexed far outside its lists, the
        // unsaturated zone's layer indexed IBOUND.
        {"outseg", "lake", "inflow.nam", "inflow.sfr", "1 0 -1 0 8640.0", "1 0 -2147483648 0 8640.0", 99,
         "FLOWS INTO LAKE2147483648, BUT THE LAKES ARE 1 TO   1"},
        {"iuzfbnd", "uzf", "badlayer.nam", "badlayer.uzf", "CONSTANT 2\n", "CONSTANT -2147483648\n", 1,
         "IUZEXT OF -2147483648 AT ROW 1, COLUMN 1 NAMES NO LAYER"},
        // The unit of a whole-model gage, the negated first number, and the
        // unit that saves the streamflow out, the negated ISFRLST: both
        // overflowed, the gage writing nothing and the save stopping the run
        // at the end of the first step on a unit "-2147483648".
        {"uzf_gage_unit", "uzf", "badgage.nam", "badgage.uzf", "1 1 62 2\n", "-2147483648\n", 1,
         "UZF GAGE 2 WRITES TO UNIT 2147483648 THAT NO ENTRY OF THE NAME FILE OPENS"},
        {"sfr_flow_out_unit", "lake", "drain.nam", "drain.sfr", "86400.0 1.0E-6 -1 0\n", "86400.0 1.0E-6 -1 -2147483648\n",
         99, "(ISFRLST) IS UNIT 2147483648, WHICH IS NOT OPEN"},
        // SFR's other units were first used at the end of the first step.
        {"sfr_cb", "lake", "drain.nam", "drain.sfr", "86400.0 1.0E-6 -1 0\n", "86400.0 1.0E-6 77 0\n", 99,
         "(ISFRCB) IS UNIT 77, WHICH IS NOT OPEN"},
        {"sfr_listing_unit", "lake", "drain.nam", "drain.sfr", "86400.0 1.0E-6 -1 0\n", "86400.0 1.0E-6 -1 77\n", 99,
         "THE FILE OF THE STREAM LISTING (ISFRLST) IS UNIT 77, WHICH IS NOT OPEN"},
        // Numbers that no int holds, converted to one.
        {"mnw1_1e30", "mnw", "m1dd.nam", "m1dd.mnw1", "1 2 2 -1000.0", "1e30 2 2 -1000.0", 99,
         "the layer of 1e+30 is no integer"},
        {"mnw1_ten_digits", "mnw", "m1dd.nam", "m1dd.mnw1", "1 2 2 -1000.0", "9999999999 2 2 -1000.0", 99,
         "the layer of 1e+10 is no integer"},
        // Counts far beyond the file: refused when read, not by the memory
        // check of the allocation.
        {"nclu", "huf", "cell.nam", "cell.huf", "HK HK 1.0 2", "HK HK 1.0 2147483647", 99,
         "CLUSTERS WERE SPECIFIED"},
        {"nhuf", "huf", "cell.nam", "cell.huf", "40 -999.0 2 5", "40 -999.0 2147483647 5", 99,
         "NHGU OF 2147483647 OR NHGUPAR OF 5 EXCEEDS WHAT FILE"},
        {"nss_count", "lake", "drain.nam", "drain.sfr", "1 1 0 0 86400.0", "1 2147483647 0 0 86400.0", 99,
         "NSS OF 2147483647 EXCEEDS WHAT THE FILE CAN HOLD"},
        {"sub_zones", "interbeds", "delay20.nam", "delay20.sub", "\n0 1 0 1 1 20 ", "\n0 1 0 1 2147483647 20 ", 99,
         "NMATZONE OF 2147483647 EXCEEDS WHAT THE FILE CAN HOLD"},
        {"flow_obs_groups", "observe", "model.nam", "model.gbob", "1 2 1 44", "2147483647 2 1 44", 99,
         "NFLOGRP OF 2147483647 EXCEEDS WHAT THE FILE CAN HOLD"},
        {"flow_obs_cells", "stream", "lostob.nam", "lost.stob", "\n1 2 1 0", "\n1 2147483647 1 0", 99,
         "NFLOCEL OF 2147483647 EXCEEDS WHAT THE FILE CAN HOLD"},
        {"flow_obs_times", "obsbad", "counts.nam", "counts.drob", "1 1 1 0", "1 1 2147483647 0", 99,
         "NFLOTIM OF 2147483647 EXCEEDS WHAT THE FILE CAN HOLD"},
        {"head_obs", "observe", "model.nam", "model.hob", "\n5 0 0 40", "\n2147483647 0 0 40", 99,
         "NH OF 2147483647 EXCEEDS WHAT THE FILE CAN HOLD"},
        {"head_obs_layered", "obsbad", "mobs.nam", "mobs.hob", "2 1 2 0", "2 2147483647 2 0", 99,
         "MOBS OF 2147483647 EXCEEDS WHAT THE FILE CAN HOLD"},
        {"hfb_list", "hfb", "fact.nam", "fact.hfb", "0 0 1 HFBFACT", "0 0 2147483647 HFBFACT", 99,
         "2147483647 list entries of 7 values need more memory than this machine has"},
        {"de4_room", "lake", "below.nam", "column.de4", "100 0 1 2", "100 1 2147483647 2", 99,
         "MXUP PLUS MXLOW (2147483648) IS MORE EQUATIONS THAN ONE ARRAY CAN HOLD"},
        // Room of the direct solver short of the equations of the grid:
        // the stop named no file.
        {"de4_upper_room", "damaged", "de4.nam", "room.de4", "100 6 5 0", "100 2 5 0", 99,
         "MXUP OF 2 IN RECORD 2 OF FILE room.de4 IS TOO SMALL FOR THE GRID: MXUP MUST BE AT LEAST 4"},
        {"de4_lower_room", "damaged", "de4.nam", "room.de4", "100 6 5 0", "100 6 3 0", 99,
         "MXLOW OF 3 IN RECORD 2 OF FILE room.de4 IS TOO SMALL FOR THE GRID: MXLOW MUST BE AT LEAST 5"},
        // A specific yield of the layer-flow file above the saturated water
        // content of the unsaturated zone's file: the stop named neither.
        {"uzf_residual_from_sy", "uzf", "front.nam", "front.lpf", "CONSTANT 0.2", "CONSTANT 1e30", 1,
         " Residual Water Content lt 0.0 FOR CELL AT ROW 1, COL. 1: SATURATED WATER CONTENT 0.3 (FILE front.uzf, "
         "RECORD 7) LESS SPECIFIC YIELD 1e+30 OF LAYER 1 (FILE front.lpf)"},
        {"dxc_surface_cells", "dxc", "model.nam", "model.dxc", "Korvel\n2\n", "Korvel\n2147483647\n", 99,
         "2147483647 surface-water cells of the KORVEL section need more memory than this machine has"},
        // A cell index read as a number that no int holds: echoed, then
        // refused as outside the grid.
        {"drt_column", "lmtall", "ets.nam", "model.drt", "1 2 8 9.2", "1 2 2147483647 9.2", 99,
         "Column number is outside of the grid"},
        {"chob_row", "aniso", "well_a30.nam", "west.chob", "1 7 1 1.0", "1 1e30 1 1.0", 99,
         "SEE ABOVE FOR ERROR MESSAGE AND \"STOP EXECUTION\" (OBS2CHD7AR)"},
        // A group's counts beside the totals: the magnitude of the most
        // negative cell count, and a count added to those before it, passed
        // every int.
        {"flow_obs_group_cells", "observe", "model.nam", "model.gbob", "\n1 -2\n", "\n1 -2147483648\n", 99,
         "THE GROUPS HOLD MORE CELLS THAN NFLOCEL (2)"},
        {"flow_obs_group_times", "observe", "model.nam", "model.drob", "\n1 1\n", "\n2147483647 1\n", 99,
         "THE GROUPS HOLD MORE OBSERVATION TIMES THAN NFLOTIM (3)"},
        // Output units that are not open, or the unit of an input file.
        {"huf_cb", "huf", "cell.nam", "cell.huf", "40 -999.0 2 5", "77 -999.0 2 5", 99,
         "IS UNIT 77, WHICH IS NOT OPEN"},
        {"uzf_cb", "uzf", "badlayer.nam", "badlayer.uzf", "1 0 0 0 0 0 0 1.0", "1 0 0 0 77 0 0 1.0", 99,
         "(IUZFCB1) IS UNIT 77, WHICH IS NOT OPEN"},
        {"sub_cb", "interbeds", "nodelay.nam", "nodelay.sub", "40 1 1 0", "77 1 1 0", 99,
         "(ISUBCB) IS UNIT 77, WHICH IS NOT OPEN"},
        {"scr_cb", "compaction", "steady_scr.nam", "steady.scr", "42 1 1 0 0 0 1 1 1.0", "77 1 1 0 0 0 1 1 1.0", 99,
         "(ISCRCB) IS UNIT 77, WHICH IS NOT OPEN"},
        {"ibs_on_bcf", "interbeds", "ibs.nam", "ibs.ibs", "        40         1", "        10         1", 99,
         "(IIBSCB) IS UNIT 10, WHICH IS THE UNIT OF INPUT FILE"},
        // The anisotropy check of the harmonic mean said "TRPY.EQ.0" for any
        // value not above 0: a negative one is no zero, and is refused where
        // it is read.
        {"trpy_negative", "damaged", "trpy.nam", "trpy.bcf", "CONSTANT 0.0", "CONSTANT -2147483648", 99,
         " COLUMN TO ROW ANISOTROPY (TRPY) OF LAYER 1 IS -2.14748e+09: AN ANISOTROPY CANNOT BE NEGATIVE\n STOPPED AFTER "
         "READING RECORD 4 OF FILE trpy.bcf"},
        // Refusals that named another file, or none.
        {"nss", "sfr", "net.nam", "net.sfr", "\n5 -1 0\n", "\n6 -1 0\n", 99,
         "CANNOT SPECIFY MORE THAN NSS STREAM SEGMENTS"},
        {"sfr_option", "sfr", "net.nam", "net.sfr", "REACHINPUT\n", "REACHINPUT\nSTREAMS\n", 99,
         "Invalid SFR2 Option: STREAMS"},
        // No segments in the first period left the segments read with the
        // header unspread: reaches whose depths were no numbers.
        {"sfr_first_period", "sfr", "wide.nam", "wide.sfr", "\n2 0 0\n", "\n0 0 0\n", 99,
         "STREAM SEGMENTS MUST BE DEFINED FOR FIRST STRESS PERIOD"},
        // A lake file without the control line of its lake array: the first
        // line of values, read as the control, sent the read into the BCF
        // file on unit 10.
        {"lake_control", "lake", "inflow.nam", "inflow.lak", "INTERNAL 1 (FREE) 0\n0 1 0\n", "        10         1\n",
         99, "LAKE ID ARRAY FOR LAYER   1 in file inflow.lak, record 6"},
        {"lmt_keyword", "lmtlink", "model.nam", "model.lmt", "# comments only: the defaults\n",
         "# comments only: the defaults\nNO_SUCH_WORD\n", 99, "UNRECOGNIZED KEYWORD"},
        // The compaction packages keep flags for every time step of the run:
        // a period of 2147483647 steps took their sum past every int, and the
        // tables were written outside their storage.
        {"swt_steps", "compaction", "virgin100.nam", "virgin100.dis", "1.0 1 1.0 TR", "1.0 2147483647 1.0 TR", 99,
         "2147483746 time steps (NSTP of file virgin100.dis) of 26 values each need more memory than this machine has"},
        {"sub_steps", "interbeds", "nodelay.nam", "cell.dis", "1.0 1 1.0 TR", "1.0 2147483647 1.0 TR", 99,
         "of 13 values each need more memory than this machine has"},
        {"scr_steps", "compaction", "steady_scr.nam", "steady.dis", "1.0 1 1.0 TR", "1.0 2147483647 1.0 TR", 99,
         "2147483648 time steps (NSTP of file steady.dis) of 27 values each need more memory"},
        // A head observation's count of times as the magnitude of a
        // negative IREFSP: -2147483648 has none in an int. The next record
        // is read as the times' flag and refused.
        {"hob_times", "partition/observe", "model.nam", "model.hob", "hb3   2 4 8   1 5.0", "hb3   2 4 8   -2147483648 5.0",
         2, "Bad INTEGER value \"hb4\""},
        // A multilayer observation's count of layers as the magnitude of a
        // negative layer: the same, echoed in its refusal.
        {"hob_layers", "partition/observe", "model.nam", "model.hob", "hb3   2 4 8", "hb3   -2147483648 4 8", 99,
         "OF LAYERS IN A MULTILAYER HEAD OBSERVATION, WHICH IS *** -- INCREASE MAXM."},
        // The largest number of those layers as the most negative int: its
        // negation, the bound of the check, wrapped round, and the layers of
        // the observation were stored past the end of their array.
        {"hob_maxm_negative", "partition/observe", "model.nam", "model.hob", "9 1 2 40", "9 1 -2147483648 40", 99,
         "OF LAYERS IN A MULTILAYER HEAD OBSERVATION, WHICH IS   2 -- INCREASE MAXM."},
        // FHB's count of listed times sized its tables before any time was
        // read: the run was killed by the kernel at the machine's memory.
        {"fhb_times", "fhb", "outside.nam", "outside.fhb", "2 1 0 0 0 0 0", "2147483647 1 0 0 0 0 0", 99,
         "NFHBTIME OF 2147483647 EXCEEDS WHAT THE FILE CAN HOLD"},
        // The solver's history of the inner iterations of a time step: its
        // capacity MXITER times INNERIT passed every int.
        {"vuv_history", "partition/swt", "swt.nam", "model.vuv", "MXITER 50", "MXITER 2147483647", 99,
         "MXITER TIMES INNERIT (429496729400) IS MORE INNER ITERATIONS THAN THE HISTORY OF A TIME STEP CAN HOLD"},
        // The solver's option checks give their own texts and name the file.
        {"vuv_hclose", "partition/swt", "swt.nam", "model.vuv", "HCLOSEPKS 1.0E-6", "HCLOSEPKS -1", 99,
         "VUV7AR: HCLOSE MUST BE > 0.0\n STOPPED AFTER READING RECORD 18 OF FILE model.vuv"},
        {"vuv_npc", "partition/swt", "swt.nam", "model.vuv", "NPC 2", "NPC 7", 99,
         "VUV7AR: NPC MUST BE >= 0 AND <= 3\n STOPPED AFTER READING RECORD 18 OF FILE model.vuv"},
        // A storage coefficient below 0 gives water back as the head rises:
        // the layer-flow files refuse it naming layer, cell and value.
        {"bcf_storage", "diffusion1d", "model.nam", "model.bcf", "CONSTANT 0.01", "CONSTANT -1.0E-4", 99,
         " PRIMARY STORAGE COEFFICIENT OF LAYER 1 IS -0.0001 AT ROW 1, COLUMN 1: A STORAGE COEFFICIENT CANNOT BE "
         "NEGATIVE\n STOPPED AFTER READING RECORD 5 OF FILE model.bcf"},
        {"lpf_storage", "huf", "trans_lpf.nam", "trans.lpf", "CONSTANT 0.001", "CONSTANT -0.001", 99,
         " SPECIFIC STORAGE OF LAYER 1 IS -0.001 AT ROW 1, COLUMN 1: A STORAGE COEFFICIENT CANNOT BE NEGATIVE"},
        {"lpf_yield", "huf", "trans_lpf.nam", "trans.lpf", "CONSTANT 0.2", "CONSTANT -0.2", 99,
         " SPECIFIC YIELD OF LAYER 1 IS -0.2 AT ROW 1, COLUMN 1: A STORAGE COEFFICIENT CANNOT BE NEGATIVE"},
        // An array control record short of the words its form needs read
        // the missing number as 0: the array became zeros without a word.
        {"control_constant", "diffusion1d", "model.nam", "model.bcf", "CONSTANT 0.01\n", "CONSTANT\n", 99,
         "ERROR READING ARRAY CONTROL RECORD FOR     PRIMARY STORAGE COEF FOR LAYER   1 in file model.bcf, record 5: THE "
         "RECORD GIVES NO CONSTANT: CONSTANT"},
        {"control_blank", "diffusion1d", "model.nam", "model.bcf", "CONSTANT 0.01\n", "\n", 99,
         "in file model.bcf, record 5: THE RECORD IS BLANK"},
        {"control_format", "diffusion1d", "model.nam", "model.bcf", "CONSTANT 0.01\n", "INTERNAL 1.0\n", 99,
         "in file model.bcf, record 5: THE RECORD GIVES NO FORMAT: INTERNAL 1.0"},
        {"control_unit", "diffusion1d", "model.nam", "model.bcf", "CONSTANT 0.01\n", "EXTERNAL\n", 99,
         "in file model.bcf, record 5: THE RECORD GIVES NO UNIT: EXTERNAL"},
        {"control_file_name", "diffusion1d", "model.nam", "model.bcf", "CONSTANT 0.01\n", "OPEN/CLOSE\n", 99,
         "in file model.bcf, record 5: THE RECORD GIVES NO FILE NAME: OPEN/CLOSE"},
        {"control_1d", "diffusion1d", "model.nam", "model.dis", "CONSTANT 10.0\n", "CONSTANT\n", 99,
         "DELR in file model.dis, record 4: THE RECORD GIVES NO CONSTANT: CONSTANT"},
        // The file of an OPEN/CLOSE record that is not there: named with
        // the record that names it.
        {"open_close_missing", "diffusion1d", "model.nam", "model.bcf", "CONSTANT 0.01\n",
         "OPEN/CLOSE sf1.txt 1.0 (FREE) -1\n", 2,
         "Error opening file sf1.txt: No such file or directory (OPEN/CLOSE in file model.bcf, record 5)"},
        // Unit 0 of a control record is the standard error stream, open
        // from the start: it was read as data.
        {"fhb_console_unit", "fhb", "twelve.nam", "model.fhb", "\n15 1.0 1\n0.0", "\n0 1.0 1\n0.0", 99,
         "UNIT    0 OF A CONTROL RECORD IS NOT OPEN"},
        // Counts below 0, or beyond the file, of zone and multiplier arrays:
        // the arrays were dropped and the package naming one stopped far
        // from this file.
        {"mult_count", "params", "model.nam", "model.mlt", "\n1\nM2", "\n-1\nM2", 99,
         "THE NUMBER OF MULTIPLIER ARRAYS IS -1, BELOW 0"},
        {"zone_count", "params", "model.nam", "model.zon", "\n1\nZN", "\n2147483647\nZN", 99,
         "THE NUMBER OF ZONE ARRAYS OF 2147483647 EXCEEDS WHAT THE FILE CAN HOLD"},
        // Gages: a count line lost (the first gage's lake read as the
        // count), a type that selects no columns, two gages on one file.
        {"gage_count", "lake", "gaged.nam", "gaged.gag", "\n6\n-1 41", "\n-1 41", 99,
         "NUMGAGE OF -1 IS NO NUMBER OF GAGES"},
        {"gage_type", "sfr", "wide.nam", "wide.gag", "1 1 41 1\n", "1 1 41 1007\n", 99,
         "GAGE 1: OUTTYPE OF 1007 IS NONE OF 0 TO 7"},
        {"gage_unit_twice", "sfr", "wide.nam", "wide.gag", "2 1 42 1", "2 1 41 1", 99,
         "GAGES 1 AND 2 BOTH WRITE TO UNIT 41"},
        // The older multi-node wells pass over words to reach numbers: a
        // stray word moved the limit into the skin's place; a file line
        // without its kind or unit was passed over and its file not written.
        {"mnw1_stray_word", "mnw", "m1dd.nam", "m1dd.mnw1", "-1 0.1 0 10.0 DD", "-1 0.1 word 10.0 DD", 99,
         "MNW1 ERROR: the well line holds \"WORD\" where a number or a keyword belongs (file m1dd.mnw1, line 8)"},
        {"mnw1_file_unit", "mnw", "m1split.nam", "m1split.mnw1", "BYNODE:32", "BYNODE:NaN", 99,
         "MNW1 ERROR: the BYNODE file line gives no unit number after BYNODE (file m1split.mnw1, line 7)"},
        {"mnw1_file_kind", "mnw", "m1split.nam", "m1split.mnw1", "WEL1:31", "WEL:31", 99,
         "MNW1 ERROR: the file line names none of WEL1, BYNODE and QSUM (file m1split.mnw1, line 6)"},
        // Lines cut short of values that a missing word reads as 0: no
        // saved head observations, no budget of the exchange, a parameter
        // of no units.
        {"hob_first_line", "observe", "model.nam", "model.hob", "\n5 0 0 40 -888.0", "\n5 0", 99,
         "THE FIRST LINE GIVES FEWER THAN ITS FIVE VALUES (NH, MOBS, MAXM, IHOBSAVE, HDRYOBS): 5 0"},
        {"dxc_first_line", "coupledbalance", "model.nam", "model.dxc", "5 40\n", "5\n", 1,
         "Error in data-exchange input model.dxc: line 1 gives the largest number of elements but no budget unit "
         "(IDXCCB): 5"},
        // More observed sites than wells, found after the well file was read.
        {"mnwi_sites_beyond_wells", "mnw", "mnwisite.nam", "mnwisite.mnwi", "\n1\nw", "\n2\nw", 1,
         "STOPPED AFTER READING RECORD 2 OF FILE mnwisite.mnwi"},
        {"drn_capacity_line", "observe", "model.nam", "model.drn", "\n2 31\n", "\n2\n", 99,
         "THE FIRST LINE GIVES 1 OF THE 2 NUMBERS IT MUST HOLD: 2"},
        {"huf_no_units", "huf", "kdep.nam", "kdep.kdep", "LAMBDA KDEP 0.1 1", "LAMBDA KDEP 0.1", 99,
         "DEFINITION FOR PARAMETER \"LAMBDA\" INCLUDES NO CLUSTERS"},
        {"uzf_first_item", "uzf", "vkvalue.nam", "vk.uzf", "1 2 0 0 0 0 10 20 0 0.0", "1 2 0", 99,
         "THE FIRST ITEM GIVES FEWER VALUES THAN IT NEEDS, THE DEPRESSION DEPTH (SURFDEP) LAST: 1 2 0"},
        // An unusable first item switched the package off, with a word in
        // the listing only, and the run ended normally without it.
        {"uzf_flow_option", "uzf", "vkvalue.nam", "vk.uzf", "1 2 0 0 0 0 10 20 0 0.0", "1 3 0 0 0 0 10 20 0 0.0", 99,
         "VERTICAL FLOW IN VADOSE ZONE IS ACTIVE AND IUZFOPT IS NOT 1 OR 2 (IUZFOPT = 3)"},
        // Closure criteria no iteration can meet.
        {"pcg_closure", "mnw", "recover2.nam", "model.pcg", "1.0E-5 1.0E-2", "1.0E-5 -1.0E-2", 99,
         "THE RESIDUAL CHANGE CRITERION (RCLOSE) OF -0.10000E-01 IS BELOW 0: NO ITERATION CAN MEET IT"},
        {"sip_closure", "compaction", "strips.nam", "model.sip", "1.0 1.0E-5 0", "1.0 -1 0", 99,
         "THE HEAD CHANGE CRITERION (HCLOSE) OF -1.0000 IS BELOW 0: NO ITERATION CAN MEET IT"},
        // Stops found after other files were read named the file read last
        // (a lake file, a gage file), or no file at all.
        {"sfr_slope", "lake", "drain.nam", "drain.sfr", "0.0 1.0 10.0 5.0\n", "0.0 1.0 10.0 5.0\n0.0 1.0 10.0 5.0\n",
         99, "SLOPE IS ZERO OR NEGATIVE FOR SEGMENT No.    1"},
        {"scr_method", "partition/swt", "scr.nam", "model.scr", "40 1 2 4 1 1 1 1 0.5", "40 1 2 4", 1,
         "imethod=   0, method is not known -- stop."},
        {"drain_observation_cell", "observe", "model.nam", "model.drob", "1 3 3 1.0", "1 3 4 1.0", 99,
         "OBSERVATION d3 OF FILE model.drob: CELL (1,3,4) IS NOT IN THE DRAIN LIST OF FILE model.drn"},
        {"stream_observation_reach", "stream", "chainob.nam", "chain.stob", "\n2 1 2.0", "\n9 1 2.0", 99,
         "OBSERVATION s1 OF FILE chain.stob: SEGMENT 9, REACH 1 IS NOT IN THE STREAM LIST OF FILE chain.str"},
        // A run file's simulation window whose cells no int counts: a cell
        // size far too small, and the window upside down (its quotient was
        // converted to int, undefined beyond the range).
        {"window_cells", "runfile", "model.run", "model.run", "1000.0 1000.0 2000.0 1600.0 100.0 200.0",
         "1000.0 1000.0 2000.0 1600.0 1.0E-12 200.0", 1, "The width of the simulation window, 1.4e+15 cells, is beyond"},
        // A precision of the rasters that the translated MET file refused,
        // naming that file instead of the run file the user wrote.
        {"savedouble", "runfile", "model.run", "model.run", "\n1 1 0 0 0\n", "\n1 1 99 0 0\n", 1,
         "SAVEDOUBLE MUST BE 0 OR 1, BUT IS 99"},
        {"window_upside_down", "runfile", "model.run", "model.run", "1000.0 1000.0 2000.0 1600.0 100.0 200.0",
         "1000.0 1111111111111110 2000.0 1600.0 100.0 0.0", 1, "ERROR The simulation window holds no cell"},
    };
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.tag);
        const std::string before = read_file(cases_dir() / c.kase / c.file);
        const RunResult r = run_damaged(c);
        EXPECT_EQ(r.status, c.status) << r.console;
        EXPECT_NE(r.console.find(c.says), std::string::npos) << r.console;
        EXPECT_EQ(r.console.find("Normal termination"), std::string::npos) << r.console;
        const std::string tail = last_lines(r.console, 4);
        EXPECT_NE(tail.find(c.file), std::string::npos) << "the last lines name another file:\n" << tail;
    }
}

// The year unit cannot be combined with a MET start time. The check comes
// at the first period, after other files were read; the stop named the one
// read last instead of the discretization file that gave the unit.
TEST(HostileInput, TheYearUnitWithAStartTimeNamesTheDiscretizationFile) {
    const fs::path dir = copy_case("undated", "hostile_met_years");
    std::string dis = read_file(dir / "transient.dis");
    const std::size_t at = dis.find("\n1 5 11 3 4 2\n");
    ASSERT_NE(at, std::string::npos);
    dis.replace(at, 14, "\n1 5 11 3 5 2\n");
    std::ofstream(dir / "model.dis", std::ios::binary) << dis;
    std::ofstream(dir / "model.nam", std::ios::binary | std::ios::app) << "MET          14  start.met\n";
    const RunResult r = run_in(dir, "model.nam");
    EXPECT_EQ(r.status, 99) << r.console;
    const std::string tail = last_lines(r.console, 4);
    EXPECT_NE(tail.find("ERROR. ITMUNI = 5 (years) of file model.dis is not allowed with the STARTTIME of MET file "
                        "start.met"),
              std::string::npos)
        << r.console;
}

// Damage that leaves a model the readers take, but not all that was
// written: a count one short leaves the last gage unread, a hydrograph
// point off the grid gives no hydrograph, a keyword cut short is passed
// over. The run goes on and says what it left out, once on the console
// and in the listing; the undamaged case says nothing of the kind.
TEST(DamagedInput, WhatIsLeftUnreadIsWarnedOf) {
    struct Warned {
        const char* tag;
        const char* kase;
        const char* nam;
        const char* file;
        const char* find;
        const char* replace;
        const char* listing;
        const char* warning;
    };
    const std::vector<Warned> cases = {
        {"gage_count_short", "sfr", "wide.nam", "wide.gag", "\n2\n1 1 41 1", "\n1\n1 1 41 1", "wide.lst",
         " WARNING: file wide.gag holds data after the last record read, from line 4 (\"2 1 42 1\"): it is not read"},
        {"bcf_line_doubled", "diffusion1d", "model.nam", "model.bcf", "CONSTANT 1.0\n", "CONSTANT 1.0\nCONSTANT 1.0\n",
         "model.lst",
         " WARNING: file model.bcf holds data after the last record read, from line 7 (\"CONSTANT 100.0\"): it is not "
         "read"},
        {"hydrograph_off_grid", "observe", "model.nam", "model.hyd", "BAS HD C 1 250.0 150.0 pointC",
         "BAS HD C 1 250.0 1.0E9 pointC", "model.lst",
         " WARNING: hydrograph record 2 of file model.hyd is ignored: Coordinates of the following record are outside "
         "of the model grid"},
        {"met_keyword_cut", "partition/rivdrn", "rast.nam", "model.met", "RESULTDIR results", "RESULTDI results",
         "rast.lst", " WARNING: line 3 of MET file model.met: RESULTDI is no keyword of the file; the line is not read"},
    };
    for (const Warned& c : cases) {
        SCOPED_TRACE(c.tag);
        const RunResult plain = run_case(c.kase, c.nam);
        ASSERT_EQ(plain.status, 0) << plain.console;
        EXPECT_EQ(plain.console.find(" WARNING: "), std::string::npos) << plain.console;
        const RunResult r = run_edited(c.kase, std::string("warned_") + c.tag, c.nam, c.file, c.find, c.replace);
        EXPECT_EQ(r.status, 0) << r.console;
        EXPECT_EQ(count_lines(r.console, c.warning), 1u) << r.console;
        EXPECT_TRUE(has_line(r.text(c.listing), c.warning)) << r.text(c.listing);
    }
}

// Values far outside their range that no reader refuses on its own: the
// run may end normally only with finite results. A compression index of
// -2147483648 compacts the interbeds without bound in the first step: the
// compaction itself stops the run there, in its first iteration, before its
// release reaches the heads. A rate
// of -2147483648 on a horizontal well dried its cells and printed NaN radius
// ratios.
TEST(HostileInput, NoNormalEndWithNonFiniteResults) {
    for (const char* nam : {"isotache.nam", "isotache1.nam"}) {
        // The case as it is, and with one transient step alone, which would
        // have nothing left to release the compaction in.
        SCOPED_TRACE(nam);
        const fs::path dir = copy_case("compaction", std::string("hostile_scr_index_") + nam);
        edit_file(dir, "isotache.scr", "CONSTANT 0.1\n", "CONSTANT -2147483648\n");
        if (std::string(nam) == "isotache1.nam") {
            std::string dis = read_file(dir / "creep.dis");
            dis.replace(dis.find("1 1 1 4 4 2"), 11, "1 1 1 1 4 2");
            std::ofstream(dir / "creep1.dis") << dis;
            std::string n = read_file(dir / "isotache.nam");
            n.replace(n.find("creep.dis"), 9, "creep1.dis");
            std::ofstream(dir / nam) << n;
        }
        const RunResult r = run_in(dir, nam);
        EXPECT_EQ(r.status, 99) << r.console;
        EXPECT_NE(last_lines(r.console, 2).find("COMPACTION OF SYSTEM   1 AT (ROW,COL) (    1,    1) OF TIME STEP  1 "
                                                "IN STRESS PERIOD   1 IS NOT A FINITE NUMBER"),
                  std::string::npos)
            << r.console;
        EXPECT_EQ(r.console.find("Normal termination"), std::string::npos) << r.console;
    }
    {
        // Precipitation of 1e308 on a lake without aquifer cells: the lake's
        // stage became infinite outside the flow budget.
        const Hostile c{"lak_precipitation", "lake", "gaged.nam", "inflow.lak", "\n0.0 0.0 0.0 0.0\n",
                        "\n1e308 0.0 0.0 0.0\n", 99, ""};
        const RunResult r = run_damaged(c);
        EXPECT_EQ(r.status, 99) << r.console;
        EXPECT_NE(last_lines(r.console, 2).find("STAGE OF LAKE 1 OF TIME STEP 1 IN STRESS PERIOD 1 IS NOT A FINITE NUMBER"),
                  std::string::npos)
            << r.console;
    }
    {
        // A soil exponent below 1: when the infiltration stops, the wave at
        // residual water content gets an infinite speed, and the package's
        // storage change was printed as NaN at a normal end.
        const Hostile c{"uzf_exponent", "uzf", "pulse.nam", "pulse.uzf", "CONSTANT 3.5\n", "CONSTANT 0.0035\n", 99, ""};
        const RunResult r = run_damaged(c);
        EXPECT_EQ(r.status, 99) << r.console;
        EXPECT_NE(last_lines(r.console, 2).find("UNSATURATED ZONE BUDGET TERM STORAGE CHANGE OF TIME STEP  1 IN "
                                                "STRESS PERIOD   2 IS NOT A FINITE NUMBER"),
                  std::string::npos)
            << r.console;
        EXPECT_EQ(r.text("pulse.lst").find("NaN"), std::string::npos) << "no table of the step holds NaN";
    }
    {
        const Hostile c{"mnw2_rate", "mnw", "horiz.nam", "horiz.mnw2", "HORIZ -1000.0", "HORIZ -2147483648", 0, ""};
        const RunResult r = run_damaged(c);
        const std::string lst = r.text("horiz.lst");
        EXPECT_EQ(r.status, 0) << r.console;
        EXPECT_NE(lst.find("Ro_x/Rw ="), std::string::npos) << "the dried segments are reported";
        EXPECT_EQ(lst.find("NaN"), std::string::npos) << lst;
    }
}

// A print code is negated to pick the strip layout; the most negative one
// has no opposite and must print as any code beyond the layouts does.
TEST(HostileInput, TheMostNegativePrintCodePrintsAsAnyCodeBeyondTheLayouts) {
    const auto listing_of = [](const char* tag, const char* code) {
        const std::string line = "\n" + std::string(code) + " 41 0 41";
        const Hostile c{tag, "compaction", "layouts_swt.nam", "layouts.swt", "\n0 41 0 41", line.c_str(), 0, ""};
        const RunResult r = run_damaged(c);
        EXPECT_EQ(r.status, 0) << r.console;
        std::string kept;
        std::istringstream lines(r.text("layouts_swt.lst"));
        for (std::string l; std::getline(lines, l);) {
            // The two runs' clock lines differ whenever a second passes between them.
            if (l.find("PRINT FORMAT IS NUMBER") == std::string::npos && l.find("Elapsed run time") == std::string::npos &&
                l.find("date and time") == std::string::npos)
                kept += l + "\n";
        }
        return kept;
    };
    const std::string beyond = listing_of("print_code_beyond", "-99");
    EXPECT_NE(beyond.find("SUBSIDENCE"), std::string::npos);
    EXPECT_EQ(listing_of("print_code_most_negative", "-2147483648"), beyond);
}

}  // namespace

namespace {

// A largest number of layers of a multilayer head observation far beyond
// the file: MAXM of 2147483647 sized two arrays of 8 GB each and counted
// their layers in an int, and the run ended on a segmentation fault. The
// storage ends at the file's bytes, so the run gives what a fitting MAXM
// gives, and an observation listing more layers than the file could hold
// is refused naming it.
TEST(HostileInput, AMaximumOfLayersBeyondTheFileSizesNoStorage) {
    const RunResult fit = run_case("partition/observe", "model.nam");
    ASSERT_EQ(fit.status, 0) << fit.console;
    const Hostile wide{"hob_maxm", "partition/observe", "model.nam", "model.hob", "9 1 2 40", "9 1 2147483647 40", 0,
                       ""};
    const RunResult r = run_damaged(wide);
    EXPECT_EQ(r.status, 0) << r.console;
    EXPECT_NE(r.console.find("Normal termination"), std::string::npos) << r.console;
    EXPECT_FALSE(fit.text("hob.sav").empty());
    EXPECT_EQ(r.text("hob.sav"), fit.text("hob.sav"));

    const Hostile many{"hob_maxm_layers", "partition/observe", "model.nam", "model.hob", "9 1 2 40 -888.0\n1.0\n",
                       "9 1 2147483647 40 -888.0\n1.0\nhb0  -2000000000 6 8   1 7.5   0.25  0.4   9.0\n", 99, ""};
    const RunResult m = run_damaged(many);
    EXPECT_EQ(m.status, 99) << m.console;
    EXPECT_NE(m.console.find("NUMBER OF LAYERS OF 2000000000 EXCEEDS WHAT THE FILE CAN HOLD"), std::string::npos)
        << m.console;
    EXPECT_NE(last_lines(m.console, 4).find("model.hob"), std::string::npos) << m.console;
}

}  // namespace

namespace {

fs::path example_root() { return cases_dir().parent_path().parent_path() / "examples"; }

fs::path copy_damaged_example(const std::string& name, const std::string& tag) {
    const fs::path dir = scratch(tag);
    fs::copy(example_root() / name, dir, fs::copy_options::recursive);
    return dir;
}

// A text file saved by an editor that marks its encoding begins with the
// UTF-8 byte-order mark. It became part of the run file's output folder
// ("\xEF\xBB\xBFout") and was blamed on the next line of a package file or
// a name file; a measured series lost its first period. With the mark the
// model runs as without it: the same heads, the same series.
TEST(DamagedInput, AByteOrderMarkIsNoPartOfTheFirstLine) {
    const std::string bom = "\xEF\xBB\xBF";
    const auto marked = [&](const fs::path& dir, const std::string& file) {
        vesk_test::write_file(dir / file, bom + read_file(dir / file));
    };
    const fs::path plain = copy_damaged_example("valley", "bom_valley");
    const RunResult p = run_in(plain, "valley.nam");
    ASSERT_EQ(p.status, 0) << p.console;
    for (const char* file : {"valley.nam", "valley.bas", "valley.dis", "valley.bcf", "valley.riv"}) {
        SCOPED_TRACE(file);
        const fs::path dir = copy_damaged_example("valley", std::string("bom_") + file);
        marked(dir, file);
        const RunResult r = run_in(dir, "valley.nam");
        EXPECT_EQ(r.status, 0) << r.console;
        EXPECT_EQ(r.text("valley.hds"), p.text("valley.hds"));
    }
    const fs::path polder = copy_damaged_example("polder", "bom_polder");
    const RunResult q = run_in(polder, "polder.run");
    ASSERT_EQ(q.status, 0) << q.console;
    for (const char* file : {"polder.run", "obs1.txt", "points.vpf", "well.vpf"}) {
        SCOPED_TRACE(file);
        const fs::path dir = copy_damaged_example("polder", std::string("bom_") + file);
        marked(dir, file);
        const RunResult r = run_in(dir, "polder.run");
        EXPECT_EQ(r.status, 0) << r.console;
        EXPECT_EQ(r.text("out/timeseries/vpf1_obs1.txt"), q.text("out/timeseries/vpf1_obs1.txt"));
        EXPECT_EQ(r.text("out/head/head_20000301_l2.vgf").size(), q.text("out/head/head_20000301_l2.vgf").size());
    }
}

// An editor that aligns a components file's words with tabs: the words were
// not split there ("component GRAVLON<tab>-NAMFILE ... unknown") and the run
// was refused. Tabs separate the words as blanks do: the coupled year runs
// as with blanks, to the same heads.
TEST(DamagedInput, TabsSeparateTheWordsOfAComponentsFile) {
    const fs::path plain = copy_damaged_example("coupled", "cmp_blanks");
    const RunResult p = run_in(plain, "-components model.cmp");
    ASSERT_EQ(p.status, 0) << p.console;
    const fs::path dir = copy_damaged_example("coupled", "cmp_tabs");
    vesk_test::write_file(dir / "model.cmp", "GRAVLON\t-namfile\tmodel.nam\nVADOREX\t\t-wd /vdx\n\t\n");
    const RunResult r = run_in(dir, "-components model.cmp");
    EXPECT_EQ(r.status, 0) << r.console;
    EXPECT_EQ(r.console.find("unknown"), std::string::npos) << r.console;
    EXPECT_FALSE(p.text("model.hds").empty());
    EXPECT_EQ(r.text("model.hds"), p.text("model.hds"));
}

// A run file with a period block beyond the count of line 2 (NPER) is read
// to its count: the warning names the heading's line, on the console once
// and in the summary log, and the model has the periods the count gives.
TEST(DamagedRunFile, AHeadingBeyondTheCountOfPeriodsIsWarnedOf) {
    const fs::path dir = copy_damaged_example("polder", "nper_short");
    edit_file(dir, "polder.run", "2 2 4 1 1 0 0 1", "2 2 3 1 1 0 0 1");
    const RunResult r = run_in(dir, "polder.run");
    EXPECT_EQ(r.status, 0) << r.console;
    const std::string warning =
        "Warning: the heading of stress period 4 follows the last of the 3 stress periods that line 2 gives (NPER): it "
        "and the periods after it are not read (run file polder.run, line 46)";
    EXPECT_EQ(count_lines(r.console, warning), 1u) << r.console;
    EXPECT_TRUE(has_line(r.text("out/log_1.0.txt"), warning));
    const std::string dis = r.text("out/gv2005_tmp/polder.dis");
    EXPECT_EQ(count_of(dis, " TR "), 2u) << dis;
    EXPECT_FALSE(fs::exists(dir / "out" / "head" / "head_20000301_l1.vgf"));

    // The run file with its count right says nothing of the kind.
    const RunResult whole = run_in(copy_damaged_example("polder", "nper_whole"), "polder.run");
    EXPECT_EQ(whole.status, 0) << whole.console;
    EXPECT_EQ(whole.console.find("Warning: the heading"), std::string::npos) << whole.console;
}

}  // namespace
