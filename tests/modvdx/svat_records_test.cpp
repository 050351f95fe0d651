// SVAT records of area_svat.inp and the runoff resistances of
// svat2swnr_roff.inp.
#include <gtest/gtest.h>

#include "mete.hpp"
#include "readnx.hpp"
#include "vdx1var.hpp"
#include "vdx_fixture.hpp"

using namespace vdx;

namespace {

class SvatRecords : public VdxDir {};

TEST_F(SvatRecords, AreaSvatCountsEveryRecord) {
    put("area_svat.inp", "         1\n         2\n\n         4\n         5\n");  // an empty line counts
    int ierr = 0;
    vesk_test::run_captured([&] { READNX(ierr); });
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(tvkvar().NXKREC, 5);
    EXPECT_EQ(tvkvar().NXK, 5);
    EXPECT_EQ(tvkvar().KMAP(5), 1);

    put("area_svat.inp", "         1\n     abc  \n");
    clear_stop_reason();
    vesk_test::run_captured([&] { READNX(ierr); });
    EXPECT_EQ(ierr, -1);
    // The log keeps the reader's own line; the stop names the line and the
    // value.
    EXPECT_NE(log().find("Reading of area_svat.inp not successful, unknown problem"), std::string::npos) << log();
    EXPECT_EQ(pending_stop_reason(),
              " Error reading file area_svat.inp, line 2: the SVAT number \"abc\" in columns 1-10 is no integer");
}

TEST_F(SvatRecords, RunoffResistances) {
    auto& v = tvkvar();
    v.NXKREC = 4;
    v.NXK = 3;
    v.KMAP.allocate(4);
    v.KMAP(1) = 1;
    v.KMAP(2) = 2;
    v.KMAP(3) = 0;  // handled by another process
    v.KMAP(4) = -3;
    tvkctrl().DTSW = 1.0 / 24.0;
    msgcnt().MSGPRINT = true;
    VDX1VAR_T& x = vdx1var();
    RArr &vxmu = x.VXMU, &croff = x.CRUNOFF, &cron = x.CRUNON, &crsw3 = x.CRSW3, &tex = x.TEXTURE;
    for (RArr* a : {&vxmu, &croff, &cron, &crsw3, &tex, &x.SLOPE}) a->allocate(3);
    // columns: SVAT I10, unit I10, then five F8.0: vxmu, runoff, run-on, texture, slope
    put("svat2swnr_roff.inp",
        "* header\n"
        "         1         7   0.005     0.0     0.0     2.0     0.1\n"
        "        2          7   0.003     2.0    -1.0     0.0     0.0\n"  // SVAT ends in column 9: skipped
        "         2         7 2000000     2.0    -1.0     0.0     0.0\n"
        "         3         7   0.001     5.0     5.0     0.0     0.0\n");
    bool exists = false;
    int ierr = 0;
    vesk_test::run_captured([&] { READNDSB(exists, ierr); });
    EXPECT_TRUE(exists);
    EXPECT_EQ(ierr, 0);
    EXPECT_FLOAT_EQ(vxmu(1), 0.005f);
    EXPECT_FLOAT_EQ(croff(1), 1.0f / 24.0f);  // 0 becomes the sub-step length
    EXPECT_FLOAT_EQ(cron(1), 1.0f / 24.0f);
    EXPECT_FLOAT_EQ(tex(1), 2.0f);
    EXPECT_FLOAT_EQ(croff(2), 2.0f);
    EXPECT_FLOAT_EQ(cron(2), 2.0f);  // run-on -1: the runoff resistance
    EXPECT_FLOAT_EQ(vxmu(2), 2000000.0f);  // warned, kept
    EXPECT_NE(log().find("** W09  ctrl_rea **  Line      4 of file svat2swnr_roff.inp"), std::string::npos) << log();
    EXPECT_FLOAT_EQ(croff(3), 1.0f / 24.0f);  // SVAT 3 is elsewhere: local 3 keeps its preset
    EXPECT_FLOAT_EQ(crsw3(3), 1.0f / 24.0f);

    put("svat2swnr_roff.inp", "         1         7   0.005     abc     0.0     2.0     0.1\n");
    vesk_test::run_captured([&] { READNDSB(exists, ierr); });
    EXPECT_EQ(ierr, -1);
    EXPECT_NE(log().find("Error reading svat2swnr_roff.inp, line 1"), std::string::npos);

    // Another process's record is passed over on its SVAT number, whatever
    // its other fields hold; the lines after it keep their numbers.
    put("svat2swnr_roff.inp",
        "         3         7   0.001     abc     5.0     0.0     0.0\n"
        "         2         7   0.004     3.0     3.0     0.0     0.0\n"
        "         1         7   0.005     abc     0.0     2.0     0.1\n");
    vesk_test::run_captured([&] { READNDSB(exists, ierr); });
    EXPECT_EQ(ierr, -1);
    EXPECT_FLOAT_EQ(vxmu(2), 0.004f);
    EXPECT_NE(log().find("Error reading svat2swnr_roff.inp, line 3"), std::string::npos) << log();

    // The layout reads 60 columns: a record that ends inside a field reads
    // the missing columns as blanks, one that ends before column 10 holds
    // no SVAT, and text beyond column 60 is not read.
    put("svat2swnr_roff.inp",
        "         1         7   0.002     3.\n"
        "        2\n"
        "         2         7   0.006     4.0     5.0     1.5     0.2 abc\n");
    vesk_test::run_captured([&] { READNDSB(exists, ierr); });
    EXPECT_EQ(ierr, 0) << log();
    EXPECT_FLOAT_EQ(vxmu(1), 0.002f);
    EXPECT_FLOAT_EQ(croff(1), 3.0f);
    EXPECT_FLOAT_EQ(cron(1), 3.0f);  // run-on blank: the runoff resistance
    EXPECT_FLOAT_EQ(tex(1), 0.0f);
    EXPECT_FLOAT_EQ(vxmu(2), 0.006f);
    EXPECT_FLOAT_EQ(cron(2), 5.0f);
    EXPECT_FLOAT_EQ(x.SLOPE(2), 0.2f);
}

TEST_F(SvatRecords, PeriodOfTheMeteorologicalInput) {
    tvkctrl().IYBG = 2001;
    double t0 = 0, t1 = 0;
    vesk_test::run_captured([&] { PERIODMETE(t0, t1); });
    EXPECT_EQ(t0, -9999.0);
    EXPECT_EQ(t1, -9999.0);
    put("mete_grid.inp", "* comment\n10.0 2001 a b c d e\n3.5 2002 a b c d e\n");
    vesk_test::run_captured([&] { PERIODMETE(t0, t1); });
    EXPECT_DOUBLE_EQ(t0, 10.0);
    EXPECT_DOUBLE_EQ(t1, 368.5);
}

}  // namespace
