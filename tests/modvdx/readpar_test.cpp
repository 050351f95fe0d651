// The key reader, value parsers, range checks and the run parameter file
// para_sim.inp of the unsaturated-zone model.
#include <gtest/gtest.h>

#include "partab.hpp"
#include "readpar.hpp"
#include "vdx_fixture.hpp"

using namespace vdx;

namespace {

// Fixture for READPAR: each test writes its own para_sim.inp into the test's directory, runs the
// reader and then looks at three places for results, namely the control block tvkctrl(), the log
// file and the captured console. The control block outlives a read, so a test may set a field
// before calling read().
class ParaSim : public VdxDir {
protected:
    // Returns READPAR's error code, 0 for success and -1 for refused input in the tests below. The
    // run must come back normally; a case that should stop the process has to call run_captured
    // itself, as ABadCharacterStopsTheProcess does.
    int read(const std::string& text) {
        put("para_sim.inp", text);
        // 99 is neither 0 nor -1, so a READPAR that never sets ierr cannot pass for either result.
        int ierr = 99;
        auto r = vesk_test::run_captured([&] { READPAR(ierr); });
        console = r.out;
        // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void.
        EXPECT_FALSE(r.stopped) << r.out;
        return ierr;
    }
    bool logs(const std::string& s) { return log().find(s) != std::string::npos; }
    std::string console;
};

// Every key of the file, each with a value other than its default.
const char* kEveryKey =
    "* run parameters\n"
    "vegetation_mdl = 1\n"
    "evapotranspiration_mdl = 1\n"
    "oxygenstress_mdl = 2\n"
    "indirectdamage_mdl = 1\n"
    "soilevaporation_mdl = 3\n"
    "interception_mdl = 1\n"
    "postvdx_opt = 1\n"
    "postvdxO2_opt = 4\n"
    "infiltration_mdl = 1\n"
    "postvdx_tim = 2\n"
    "subirrigation_mdl = 1\n"
    "tervik_opt = 1\n"
    "outputperiod_opt = 0\n"
    "saltstress_mdl = 1\n"
    "save&restore_opt = 2\n"
    "igstep = 2\n"
    "ipstep = 6\n"
    "conduc_ebs = 3e-9\n"
    "clocktime = 1\n"
    "svat_csvdigits = 1\n"
    "swnr_csvdigits = 1\n"
    "unsa_svat_path = \"$/data/soils/\"\n"
    "iybg = 2004\n"
    "iyed = 2005\n"
    "idbg = 366   ** a leap year\n"
    "tdbg = 12\n"
    "tded = 100.5\n"
    "dtgw = 0.3333\n"
    "dtsw = 0.05\n"
    "dtga = 0.0005\n"
    "Pnadga = 0.003\n"
    "idbgsm = 100\n"
    "dhmxcv = 0.5\n"
    "tdedsm = 250\n"
    "fact_beta2 = 2.5\n"
    "rcsoil = 0.2\n"
    "co2 = 410\n"
    "cfpond = 3\n"
    "iterur1 = 8\n"
    "iterur2 = 9\n"
    "infilimsat_opt = 1\n"
    "dqgrvfdh_opt = 0\n"
    "gwassim_opt = 1\n"
    "svat_sav = 10\n"
    "vgf_per = 1\n"
    "vgf_ncol = 3\n"
    "vgf_nrow = 2\n"
    "vgf_dx = 25\n"
    "vgf_sx = 1\n"
    "vgf_dx1 = 10\n"
    "vgf_dx2 = 20\n"
    "vgf_dy = 50\n"
    "vgf_xmin = 1000\n"
    "vgf_ymin = 2000\n"
    "vgf_nodata = -9999\n"
    "svat2gw_dtgw = 1\n"
    "svat_dtgw_csv = 3\n"
    "svat_dtsw_csv = 1\n"
    "svat_per_csv = 0\n"
    "svat_per_bal_csv = 1\n"
    "svat_vg_per_csv = 1\n"
    "svat_vg_day_csv = 1\n"
    "qdr_fix = -0.5\n"
    "nxlvage_dim = 200\n";

TEST_F(ParaSim, EveryKeyIsRead) {
    // Fatal on failure, since the field checks below mean nothing after a failed read; the log is
    // printed as the reason.
    ASSERT_EQ(read(kEveryKey), 0) << log();
    const auto& c = tvkctrl();
    EXPECT_EQ(c.VEGETATION_MDL, 1);
    EXPECT_EQ(c.EVAPOTRANSPIRATION_MDL, 1);
    EXPECT_EQ(c.OXYGENSTRESS_MDL, 2);
    EXPECT_EQ(c.INDIRECTDAMAGE_MDL, 1);
    EXPECT_EQ(c.SOILEVAPORATION_MDL, 3);
    EXPECT_EQ(c.INTERCEPTION_MDL, 1);
    EXPECT_EQ(c.POSTVDX_OPT, 1);
    EXPECT_EQ(c.POSTVDXO2_OPT, 4);
    EXPECT_EQ(c.INFILTRATION_MDL, 1);
    EXPECT_EQ(c.POSTVDX_TIM, 2);
    EXPECT_EQ(c.SUBIRRIGATION_MDL, 1);
    EXPECT_EQ(c.TERVIK_OPT, 1);
    EXPECT_EQ(c.OUTPUTPERIOD_OPT, 0);
    EXPECT_EQ(c.SALTSTRESS_MDL, 1);
    EXPECT_EQ(c.SAVERESTORE_OPT, 2);
    EXPECT_EQ(c.IGSTEP, 2);
    EXPECT_EQ(c.IPSTEP, 6);
    EXPECT_DOUBLE_EQ(c.CONDUC_EBS, 3e-9);
    EXPECT_EQ(c.CLOCKTIME, 1);
    EXPECT_EQ(c.SVAT_CSVDIGITS, 1);
    EXPECT_EQ(c.SWNR_CSVDIGITS, 1);
    // The quotes and the "$" of the input are gone and the path is padded with blanks to 256
    // characters: "/data/soils/" has 12 characters, so the first 14 end in two blanks.
    EXPECT_EQ(c.UNSA_SVAT_PATH.substr(0, 14), "/data/soils/  ");
    EXPECT_EQ(c.UNSA_SVAT_PATH.size(), 256u);
    EXPECT_EQ(c.IYBG, 2004);
    EXPECT_EQ(c.IYED, 2005);
    EXPECT_DOUBLE_EQ(c.TDBG, 366.0);  // idbg wins over tdbg; 2004 is a leap year
    EXPECT_DOUBLE_EQ(c.TDED, 100.5);
    // The snap needs |1 - 3*dtgw| below 0.01; here it is 0.0001.
    EXPECT_DOUBLE_EQ(c.DTGW, 1.0 / 3.0);  // 0.3333 snapped to a third
    EXPECT_EQ(c.NDTSW, 7);                // 0.3333/0.05 = 6.67
    // The step is recomputed from the whole number of steps so that they fill DTGW exactly:
    // (1/3)/7 = 1/21, not the 0.05 of the file.
    EXPECT_DOUBLE_EQ(c.DTSW, 1.0 / 21.0);
    // The count starts from the adjusted DTSW; with the file's 0.05 it would be 100. Going from
    // 95.2 to 95 also shows rounding to the nearest number, not always upwards.
    EXPECT_EQ(c.NDTGA, 95);               // (1/21)/0.0005 = 95.2
    EXPECT_DOUBLE_EQ(c.DTGA, 1.0 / 21.0 / 95.0);
    EXPECT_FLOAT_EQ(c.PNADGA, 0.003f);
    EXPECT_DOUBLE_EQ(c.TDBGSM, 100.0);
    EXPECT_FLOAT_EQ(c.DHMXCV, 0.5f);
    EXPECT_DOUBLE_EQ(c.TDEDSM, 250.0);
    EXPECT_FLOAT_EQ(c.CFBETA2, 2.5f);
    EXPECT_FLOAT_EQ(c.RCSOIL, 0.2f);
    EXPECT_FLOAT_EQ(c.CO2, 410.0f);
    EXPECT_FLOAT_EQ(c.CFPOND, 3.0f);
    EXPECT_EQ(c.ITERUR1, 8);
    EXPECT_EQ(c.ITERUR2, 9);
    EXPECT_EQ(c.ITERUR1ACT, 8);
    EXPECT_EQ(c.ITERUR2ACT, 9);
    EXPECT_EQ(c.INFILIMSAT_OPT, 1);
    EXPECT_EQ(c.DQGRVFDH_OPT, 0);
    EXPECT_EQ(c.GWASSIM_OPT, 1);
    EXPECT_EQ(c.SVAT_SAV, 10);
    EXPECT_EQ(c.VGF_PER, 1);
    EXPECT_EQ(c.VGFNCOL, 3);
    EXPECT_EQ(c.VGFNROW, 2);
    EXPECT_FLOAT_EQ(c.VGFDX, 25.0f);
    // vgf_sx = 1 takes one width per column from vgf_dx1, vgf_dx2 and so on, so the size follows
    // vgf_ncol = 3. The array counts from 1.
    ASSERT_EQ(c.VGFSX.size(), 3);
    EXPECT_DOUBLE_EQ(c.VGFSX(1), 10.0);
    EXPECT_DOUBLE_EQ(c.VGFSX(2), 20.0);
    EXPECT_NEAR(c.VGFSX(3), -999.99, 1e-4);  // vgf_dx3 missing: the empty-value default
    // Without a list of row heights a single entry holds vgf_dy, although vgf_nrow is 2.
    ASSERT_EQ(c.VGFSY.size(), 1);
    EXPECT_DOUBLE_EQ(c.VGFSY(1), 50.0);
    EXPECT_DOUBLE_EQ(c.VGFXMIN, 1000.0);
    EXPECT_DOUBLE_EQ(c.VGFYMIN, 2000.0);
    EXPECT_DOUBLE_EQ(c.VGFNODATA, -9999.0);
    EXPECT_EQ(c.SVAT2GW_DTGW, 1);
    EXPECT_EQ(c.SVAT_DTGW_CSV, 3);
    EXPECT_EQ(c.SVAT_DTSW_CSV, 1);
    EXPECT_EQ(c.SVAT_PER_CSV, 1);  // set by svat_per_bal_csv
    EXPECT_EQ(c.SVAT_PER_BAL_CSV, 1);
    EXPECT_EQ(c.SVAT_VG_PER_CSV, 1);
    EXPECT_EQ(c.SVAT_VG_DAY_CSV, 1);
    EXPECT_FLOAT_EQ(c.QDR_FIX, -0.5f);
    EXPECT_EQ(c.NXLVAGE_DIM, 200);
    // The missing vgf_dx3 is reported under the name vgf_sx, so the log does not tell which column
    // lacks its width.
    EXPECT_TRUE(logs("  ** W12  rd_rea **  Empty string found for parameter vgf_sx")) << log();
    EXPECT_NE(console.find(" Writing to dtsw csv files costs a lot of time !"), std::string::npos);
    EXPECT_TRUE(logs(" End reading file para_sim.inp"));
}

TEST_F(ParaSim, MissingKeysTakeTheirDefaults) {
    // The file itself is readable, so -1 comes from the error count at the end of reading, and the
    // control block is still filled with the defaults checked below.
    EXPECT_EQ(read("* only a comment\n\n"), -1);  // no start time: one error
    const auto& c = tvkctrl();
    EXPECT_EQ(c.VEGETATION_MDL, 1);
    EXPECT_EQ(c.EVAPOTRANSPIRATION_MDL, 1);
    EXPECT_EQ(c.OXYGENSTRESS_MDL, 1);
    EXPECT_EQ(c.SOILEVAPORATION_MDL, 0);
    EXPECT_EQ(c.POSTVDX_OPT, 0);
    EXPECT_EQ(c.TERVIK_OPT, 0);
    EXPECT_EQ(c.OUTPUTPERIOD_OPT, 0);  // tervik_opt 0 makes it 0
    EXPECT_EQ(c.SAVERESTORE_OPT, 0);
    EXPECT_EQ(c.IYBG, 0);
    EXPECT_DOUBLE_EQ(c.DTGW, 1.0);
    // 1.0/0.05 = 20 steps, so the default DTSW needs no adjustment.
    EXPECT_EQ(c.NDTSW, 20);
    EXPECT_DOUBLE_EQ(c.DTSW, 0.05);
    EXPECT_DOUBLE_EQ(c.TDBGSM, 91.0);
    EXPECT_DOUBLE_EQ(c.TDEDSM, 270.0);
    EXPECT_FLOAT_EQ(c.CO2, 404.21f);
    EXPECT_EQ(c.ITERUR1, 3);
    EXPECT_EQ(c.ITERUR2, 5);
    EXPECT_EQ(c.NXLVAGE_DIM, 150);
    EXPECT_EQ(c.VGF_PER, 0);
    EXPECT_FALSE(c.VGFSX.allocated());
    // The always-read keys warn about their empty values.
    EXPECT_TRUE(logs("  ** W12  rd_int **  Empty string found for parameter iybg"));
    EXPECT_TRUE(logs(" set to default value =     0"));
    EXPECT_TRUE(logs("** W12  rd_dbl   **  Empty string found for parameter dtgw"));
    EXPECT_TRUE(logs(" set to default value =   0.10E+01"));
    EXPECT_TRUE(logs("** I31  readpar  **      1 errors found in TERVIK parameter input"));
    EXPECT_TRUE(logs("                     Program is discontinued"));
    // The counters are indexed by message number: I31 counts in MSGCNTI[31], W12 in MSGCNTW[12],
    // E14 in MSGCNTE[14].
    EXPECT_EQ(msgcnt().MSGCNTI[31], 1);
    EXPECT_GE(msgcnt().MSGCNTW[12], 20);
}

TEST_F(ParaSim, OutOfRangeValuesGiveTheirNumberedMessages) {
    // Numbered range errors do not end the reading: all of them are reported in one run and
    // counted, and only then does READPAR return -1.
    EXPECT_EQ(read("vegetation_mdl = 1\n"
                   "evapotranspiration_mdl = 3\n"  // error above the maximum (E12)
                   "iterur1 = 8\niterur2 = 4\n"    // error below the minimum (E14)
                   "tdbg = 400\niybg = 2001\n"     // beyond 2001's 365 days
                   "dtgw = 200\n"                  // warning above the maximum (W09)
                   "dtga = 0.000001\n"             // warning below the minimum (W11)
                   "ipstep = 7\n"),
              -1);
    EXPECT_TRUE(logs("** E12  ctrl_int **  Parameter file\n"
                     "                     Variable evapotranspiration_mdl message control\n"
                     "                     is                            3\n"
                     "                     and exceeds maximum value     1\n"
                     "                     Run will stop due to error condition\n"))
        << log();
    // The minimum of 8 is the iterur1 given in the same file, so the limit of iterur2 moves with
    // iterur1.
    EXPECT_TRUE(logs("** E14  ctrl_int **  Parameter file\n"
                     "                     Variable iterur2 message control\n"
                     "                     is                                 4\n"
                     "                     and is less than minimum value     8\n"));
    EXPECT_TRUE(logs("** E12  ctrl_rea **  parameter file\n"
                     "                     Variable tdbg time (d) to start calculations\n"
                     "                     is                         0.4000E+03\n"));
    EXPECT_TRUE(logs("** W09  ctrl_rea **  Line      0 of file para_sim.inp\n"
                     "                     Variable dtgw initial time interval\n"));
    EXPECT_TRUE(logs(" Check your input, run will continue with old value"));
    EXPECT_TRUE(logs("** W11  ctrl_rea **  Line      0 of file para_sim.inp\n"
                     "                     Variable dtga time step for Green-Ampt\n"));
    // The two warnings are left out of this total: three E12 (evapotranspiration_mdl, tdbg,
    // ipstep) and one E14 (iterur2) make 4.
    EXPECT_TRUE(logs("** I31  readpar  **      4 errors found in TERVIK parameter input"));
    EXPECT_EQ(msgcnt().MSGCNTE[12], 3);
    EXPECT_EQ(msgcnt().MSGCNTE[14], 1);
    EXPECT_EQ(msgcnt().MSGCNTW[9], 1);
    EXPECT_EQ(msgcnt().MSGCNTW[11], 1);
    EXPECT_DOUBLE_EQ(tvkctrl().DTGW, 200.0);  // warnings keep the value
}

TEST_F(ParaSim, DependentDefaultsAndSnapping) {
    ASSERT_EQ(read("vegetation_mdl = 2\nevapotranspiration_mdl = 1\ntdbg = 1\n"
                   "dtgw = 1\ndtsw = 0.4\ntervik_opt = 1\n"),
              0)
        << log();
    const auto& c = tvkctrl();
    // A vegetation_mdl of 2 is stored as 3, and the models that depend on it follow. Code that
    // reads the control block must therefore not expect the number written in the file.
    EXPECT_EQ(c.VEGETATION_MDL, 3);
    EXPECT_EQ(c.EVAPOTRANSPIRATION_MDL, 3);  // the file's value is not read
    EXPECT_EQ(c.SOILEVAPORATION_MDL, 1);
    EXPECT_EQ(c.POSTVDX_OPT, 2);
    // outputperiod_opt is absent here too, but its default follows tervik_opt: 1 with tervik_opt =
    // 1, and 0 in the test of missing keys.
    EXPECT_EQ(c.OUTPUTPERIOD_OPT, 1);
    EXPECT_EQ(c.NDTSW, 3);  // 2.5 rounds up
    EXPECT_DOUBLE_EQ(c.DTSW, 1.0 / 3.0);

    ASSERT_EQ(read("tdbg = 1\ndtgw = 0.33\n"), 0);
    EXPECT_DOUBLE_EQ(tvkctrl().DTGW, 0.33);  // |1 - 3*0.33| = 0.01 is not below 0.01

    // LDEKANTO has no key in these files and must be set before the read. It overrides explicit
    // values: postvdx_opt 0 becomes 1 and save&restore_opt 0 becomes 2, while postvdxO2_opt keeps
    // its 5.
    tvkctrl().LDEKANTO = true;
    ASSERT_EQ(read("tdbg = 1\npostvdx_opt = 0\nsave&restore_opt = 0\npostvdxO2_opt = 5\n"), 0);
    EXPECT_EQ(tvkctrl().POSTVDX_OPT, 1);
    EXPECT_EQ(tvkctrl().SAVERESTORE_OPT, 2);
    EXPECT_EQ(tvkctrl().POSTVDXO2_OPT, 5);
}

TEST_F(ParaSim, RefusedCombinationsStopReadingAtOnce) {
    // The same subirrigation_mdl = 1 is accepted in EveryKeyIsRead, where tervik_opt is 1; here
    // tervik_opt is left at its default 0.
    EXPECT_EQ(read("subirrigation_mdl = 1\ntdbg = 1\n"), -1);
    EXPECT_NE(console.find(" KVL-coupling not compatible with aubirrigation "), std::string::npos);

    // 4 lies between supported values, so it gets its own console text, whereas the 7 of the range
    // test ends in a numbered message.
    EXPECT_EQ(read("ipstep = 4\ntdbg = 1\n"), -1);
    EXPECT_NE(console.find(" ipstep =  4 is not supported\n Choose 1,2,3, or 6"), std::string::npos);
    EXPECT_FALSE(fio::is_open(tvkctrl().LUNINFO));  // the log is closed

    // The refusal above closed the log, so it has to be opened again before the next read.
    open_log();
    // The mere presence of the file is refused, even when it is empty. It stays in the directory,
    // so a case added after this one would meet it as well.
    put("cn2_svat.inp", "");
    EXPECT_EQ(read("tdbg = 1\n"), -1);
    EXPECT_NE(console.find(" CN file cn2_svat.inp illegal presence"), std::string::npos);
}

TEST_F(ParaSim, UnreadableFileGivesE19) {
    // One line without "=" makes the whole file count as unreadable, even though the line before
    // it is valid.
    EXPECT_EQ(read("tdbg = 1\nthis line has no assignment\n"), -1);
    EXPECT_TRUE(logs("** E19  readpar  **  Cannot open parameter file para_sim.inp for read"));
    EXPECT_EQ(msgcnt().MSGCNTE[19], 1);
    // The console says which line it was, before the file's refusal.
    const std::size_t why = console.find(" Line 2 of para_sim.inp holds no \"=\": this line has no assignment\n");
    EXPECT_NE(why, std::string::npos) << console;
    EXPECT_LT(why, console.find("Cannot open parameter file para_sim.inp for read")) << console;
    // A file that is there in full, but for a bad value, has no such line.
    EXPECT_EQ(read("tdbg = 1\nipstep = 4\n"), -1);
    EXPECT_EQ(console.find(" Line "), std::string::npos) << console;
}

TEST_F(ParaSim, ABadCharacterStopsTheProcess) {
    // A leading "+" is refused for a real number, yet RD_INT takes "+12" in KeyReaderRules. Such a
    // character ends the process with status 9 instead of returning through ierr.
    put("para_sim.inp", "tdbg = 1\ndtgw = +1.0\n");
    int ierr = 0;
    auto r = vesk_test::run_captured([&] { READPAR(ierr); });
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.status, 9);
    EXPECT_NE(log().find("** E17  rd_dbl   **  Unexpected character \"+\" found in parameter dtgw"), std::string::npos);
}

TEST_F(ParaSim, KeyReaderRules) {
    put("k.inp",
        "* comment = 1\n"
        "  Alpha = first ** remark\n"
        "alpha = second\n"
        "Beta=\tx*y = z\n"
        "gamma =\n"
        "a_key_of_forty_characters_xxxxxxxxxxxxxxx = 7\n");
    ASSERT_TRUE(READPARAMETERFILE("k.inp"));
    // The two spellings of alpha take an entry each, and so does gamma with its empty value; the
    // comment line takes none.
    EXPECT_EQ(partab().NPAR, 5);
    // Values come back padded with blanks. For an all-blank value find_last_not_of gives npos, and
    // npos + 1 wraps to 0, so val returns an empty string.
    auto val = [](const char* k) {
        std::string v = GETPARAMETERVALUE(k);
        return v.substr(0, v.find_last_not_of(' ') + 1);
    };
    // Keys match whatever their case, the first of two equal keys wins, and "**" begins a remark.
    // A single "*" or a second "=" stays in the value, as beta shows.
    EXPECT_EQ(val("ALPHA"), "first");
    EXPECT_EQ(val("beta"), "x*y = z");
    EXPECT_EQ(val("gamma"), "");
    // A key that is not in the table gives the same blanks as a key with an empty value, so a
    // caller cannot tell them apart.
    EXPECT_EQ(val("comment"), "");
    // This name differs from the file's key from the 33rd character on and is still found, so long
    // keys must differ earlier than that.
    EXPECT_EQ(val("a_key_of_forty_characters_xxxxxxyyyyyyyy"), "7");
    EXPECT_EQ(RD_INT("n", "  +12 rest", 0), 12);
    EXPECT_FLOAT_EQ(RD_REA("r", "1.5E3", 0.0f), 1500.0f);
    EXPECT_FLOAT_EQ(RD_REA("r", "2", 0.0f), 2.0f);
    EXPECT_EQ(RD_INT("n", std::string(85, ' ') + "5", 3), 3);  // beyond column 80: empty
    EXPECT_EQ(msgcnt().MSGCNTW[12], 1);                       // counted, not written
    EXPECT_EQ(log().find("W12"), std::string::npos);
    auto r = vesk_test::run_captured([] { RD_INT("n", "1.5", 0); });
    EXPECT_EQ(r.status, 9);
    r = vesk_test::run_captured([] { RD_INT("n", "1-2", 0); });  // admitted characters, no number
    EXPECT_EQ(r.status, 9);
    // This message reaches the log although the W12 warning above was only counted.
    EXPECT_NE(log().find("Value \"1-2\" of parameter n is not a number"), std::string::npos);
}

// Files written on other systems end their lines in CR LF; both line ends
// give the same table.
TEST_F(ParaSim, LfAndCrLfLineEndsReadAlike) {
    for (const char* eol : {"\n", "\r\n"}) {
        SCOPED_TRACE(eol[0] == '\r' ? "CRLF" : "LF");
        const std::string e = eol;
        put("k.inp", "* comment" + e + "dtgw = 0.5" + e + "unsa_svat_path = \"db\"" + e + e + "n = 3" + e);
        ASSERT_TRUE(READPARAMETERFILE("k.inp"));
        // The comment and the empty line add no entry; with CR LF that empty line still holds a
        // "\r".
        EXPECT_EQ(partab().NPAR, 3);
        EXPECT_DOUBLE_EQ(RD_DBL("dtgw", GETPARAMETERVALUE("dtgw"), 1.0), 0.5);
        EXPECT_EQ(RD_INT("n", GETPARAMETERVALUE("n"), 0), 3);
        const std::string p = GETPARAMETERVALUE("unsa_svat_path");
        // The trimming removes blanks only, so a "\r" left behind the closing quote would show
        // here. The table keeps the quotes; they are gone once READPAR has stored the path.
        EXPECT_EQ(p.substr(0, p.find_last_not_of(' ') + 1), "\"db\"");
    }
}

TEST_F(ParaSim, RangeCheckActions) {
    // READPAR is not run here, so the test switches message printing on itself; without it the log
    // checks below would have nothing to find.
    msgcnt().MSGPRINT = true;
    int v = 5;
    // Action 1 warns, moves the value to the limit it passed (5 becomes 3) and lets the run go on.
    EXPECT_TRUE(CTRL_INT("scap_svat", 12, v, 1, 3, 1, "r_x", "a value"));
    EXPECT_EQ(v, 3);
    v = 5;
    // Action 3 is the refusing one: it returns false and leaves the 5 as it was.
    EXPECT_FALSE(CTRL_INT("scap_svat", 12, v, 1, 3, 3, "r_x", "a value"));
    EXPECT_EQ(v, 5);
    v = 0;
    // 0 is below the minimum of 1, but an action code other than the known ones does not refuse
    // it.
    EXPECT_TRUE(CTRL_INT("scap_svat", 12, v, 1, 3, 4, "r_x", "a value"));  // unknown action
    EXPECT_TRUE(log().find("** W08  ctrl_int **  Line     12 of file scap_svat.inp\n") != std::string::npos);
    EXPECT_TRUE(log().find(" Therefore the variable is set to maximum") != std::string::npos);
    EXPECT_TRUE(log().find("** E11  ctrl_int **  Line     12 of file scap_svat.inp\n") != std::string::npos);
    float x = 0.5f;
    // Action 3 would return false for a value out of range, so true shows that the limits belong
    // to it. 0.5 is exact in binary, so the comparison is one of equal numbers.
    EXPECT_TRUE(CTRL_REAL("f", 0, x, 0.5f, 1.0f, 3, "x", "d"));  // a limit passes
}

}  // namespace

namespace {

// The stop day of a stand-alone run lies within the stop year, whose length
// may differ from the start year's.
TEST_F(ParaSim, StopDayIsCheckedAgainstTheStopYear) {
    struct Case {
        int iybg, iyed, ierr;
    };
    // Day 366 exists in 2004 and 2000, not in 2005 or 2001.
    const Case cases[] = {{2004, 2005, -1}, {2005, 2004, 0}, {2001, 2000, 0}, {2000, 2001, -1}};
    // Testing against the start year would turn each of the four results round: 2004 to 2005 would
    // pass with day 366, and 2005 to 2004 would fail.
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.iybg) + " to " + std::to_string(k.iyed));
        // Each case needs a fresh log, or the message of a refused case would still be found in
        // the accepted one after it.
        open_log();
        // tdbg = 10 exists in every year, which leaves the stop day as the value that decides the
        // result.
        EXPECT_EQ(read("tervik_opt = 1\ntdbg = 10\ntded = 366\niybg = " + std::to_string(k.iybg) +
                       "\niyed = " + std::to_string(k.iyed) + "\n"),
                  k.ierr)
            << log();
        EXPECT_EQ(logs("Variable tdeb (time (d) to stop calculations"), k.ierr != 0) << log();
    }
}

}  // namespace
