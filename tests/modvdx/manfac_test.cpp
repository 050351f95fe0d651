// Management factors: positioning of the series and daily means.
#include <gtest/gtest.h>

#include "manfac.hpp"
#include "vdx_fixture.hpp"

using namespace vdx;

namespace {

class ManFac : public VdxDir {
protected:
    ManFac() {
        tvkctrl().IYBG = 2001;
        tvkctrl().DTGW = 1.0;
        tvkvar().NXKREC = 3;
        manfac() = MANFAC_T{};
    }
    int open(double t) {
        int ierr = 0;
        auto r = vesk_test::run_captured([&] { OPENMANFAC(errmf, lun, t, ierr); });
        console = r.out;
        return ierr;
    }
    int mean(double t0, double t1) {
        int ierr = 0;
        auto r = vesk_test::run_captured([&] { READMANFAC(errmf, lun, t0, t1, ierr); });
        console = r.out;
        return ierr;
    }
    int errmf = 0, lun = 0;
    std::string console;
};

TEST_F(ManFac, DailyMeanOverTwoRecords) {
    put("ManFactor_grid.inp",
        "* day year grid\n5.0 2001 0.2\n10.0 2001 0.5\n* a comment among the records\n10.25 2001 1.0\n12.0 2001 ==\n");
    ASSERT_EQ(open(10.0), 0) << log();
    EXPECT_EQ(errmf, 0);
    auto& m = manfac();
    EXPECT_EQ(m.NROWMANFAC, 1);  // no map file: every SVAT in cell (1,1)
    EXPECT_EQ(m.NCOLMANFAC, 1);
    EXPECT_NE(console.find(" File svat2ManFactorGrid.inp not found, uses (1,1)"), std::string::npos);
    EXPECT_FLOAT_EQ(m.MANFACCUR(1, 1), 0.5f);
    EXPECT_DOUBLE_EQ(m.TMANFACNEXT, 10.25);
    ASSERT_EQ(mean(10.0, 11.0), 0);
    EXPECT_NEAR(m.MANFACMEAN(1, 1), 0.875, 1e-6);
    ASSERT_EQ(mean(11.0, 12.0), 0);
    EXPECT_NEAR(m.MANFACMEAN(1, 1), 1.0, 1e-6);
    ASSERT_EQ(mean(12.0, 13.0), 0);  // "==" repeats the grid before; meets the end once
    EXPECT_NEAR(m.MANFACMEAN(1, 1), 1.0, 1e-6);
    EXPECT_EQ(mean(13.0, 14.0), -1);  // the end a second time
    EXPECT_NE(console.find(" Run is beyond manfactor_grid.inp + dtgw ..."), std::string::npos);
}

// A record that begins and one that ends within the interval: every record
// in force weighs by its own part of the interval, the later ones counted
// from the record before them, not from the interval's start.
TEST_F(ManFac, MeanWeighsEachRecordByItsOwnPartOfTheInterval) {
    put("ManFactor_grid.inp", "10.0 2001 0.5\n10.25 2001 1.0\n10.5 2001 0.2\n12.0 2001 0.8\n");
    ASSERT_EQ(open(10.0), 0) << log();
    auto& m = manfac();
    ASSERT_EQ(mean(10.0, 11.0), 0);
    EXPECT_NEAR(m.MANFACMEAN(1, 1), 0.25 * 0.5 + 0.25 * 1.0 + 0.5 * 0.2, 1e-6);
    // The next day lies within one record.
    ASSERT_EQ(mean(11.0, 12.0), 0);
    EXPECT_NEAR(m.MANFACMEAN(1, 1), 0.2, 1e-6);
}

TEST_F(ManFac, GridsWithTheCellMap) {
    put("svat2ManFactorGrid.inp", "1 1 1\n2 2 3\n3 1 2\n");
    put("mf.asc", "ncols 3\nnrows 2\nx 0\ny 0\nc 1\nn -9999\n0.1 0.2 0.3\n0.4 0.5 0.6\n");
    put("ManFactor_grid.inp", "0.0 2001 mf.asc\n1.0 2001 0.9\n");
    ASSERT_EQ(open(0.0), 0) << log();
    auto& m = manfac();
    EXPECT_EQ(m.NROWMANFAC, 2);
    EXPECT_EQ(m.NCOLMANFAC, 3);
    ASSERT_EQ(mean(0.5, 1.5), 0);
    EXPECT_NEAR(m.MANFACMEAN(m.ROWMANFAC(2), m.COLMANFAC(2)), (0.6 * 0.5 + 0.9 * 0.5), 1e-6);

    open_log();
    put("svat2ManFactorGrid.inp", "1 1 1\n2 3 3\n3 1 2\n");
    EXPECT_EQ(open(0.0), -1);
    EXPECT_NE(console.find(" svat2ManFactorGrid_row out of range"), std::string::npos);
}

TEST_F(ManFac, AbsentSeries) {
    EXPECT_EQ(open(0.0), 0);
    EXPECT_EQ(lun, 0);
    EXPECT_NE(console.find(" ManFactor_grid.inp file not present, default=1"), std::string::npos);
}

}  // namespace
