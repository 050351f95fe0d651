// csv records of the selected SVATs and of the totals, per output period and
// per flow-model step, read back column by column through the header names.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "printdb.hpp"
#include "readnx.hpp"
#include "unsatb.hpp"
#include "vdx1prep.hpp"
#include "vdx1var.hpp"
#include "vdx_fixture.hpp"
#include "vdx_output_model.hpp"

using namespace vdx;

namespace {

std::vector<std::string> csv_cells(const std::string& line) {
    std::vector<std::string> r;
    std::string cell;
    std::istringstream in(line);
    while (std::getline(in, cell, ',')) {
        const auto a = cell.find_first_not_of(' ');
        r.push_back(a == std::string::npos ? "" : cell.substr(a, cell.find_last_not_of(' ') - a + 1));
    }
    return r;
}

// Name -> text of the cell, for the header line and record number N.
std::map<std::string, std::string> csv_row(const std::string& text, int n) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    std::map<std::string, std::string> r;
    if (static_cast<int>(lines.size()) <= n) return r;
    const auto names = csv_cells(lines[0]), cells = csv_cells(lines[static_cast<std::size_t>(n)]);
    for (std::size_t i = 0; i < names.size() && i < cells.size(); ++i) r[names[i]] = cells[i];
    r["#cells"] = std::to_string(cells.size());
    r["#names"] = std::to_string(names.size());
    return r;
}

class CsvRecords : public VdxDir {
protected:
    CsvRecords() {
        three_svat_output_model();
        auto& tv = tvkvar();
        tv.SELSVATCSV.allocate(3);
        tv.SELSVATCSV(1) = 1;
        tv.NSVATCSV = 1;
        tv.SELSVATOUT.allocate(3);
        for (int k = 1; k <= 3; ++k) tv.SELSVATOUT(k) = k;
        tv.NSVATPER = 3;
        auto& x = vdx1var();
        for (int k = 1; k <= 3; ++k) {
            x.ISVACT(k) = k == 2 ? 0 : 1;
            x.AREASV(k) = 100.0f * static_cast<float>(k);
            x.SURFLSV(k) = 5.0f;
            x.PMPER(k) = 0.0125 * k;
            x.PMDTGW(k) = 0.002f * static_cast<float>(k);
            x.TACTPER(k) = 0.004;
            x.TACTDTGW(k) = 0.0021f;
            x.VCRPER(k) = 1e-6;
            x.HGW(k) = 2.25f;
            x.HGWOLD(k) = 2.5f;
            x.PHRZ(2, k) = -0.75f;
            x.TRELPER(k) = 8.0;
            x.TREL(k) = 0.9f;
            x.TEMPCPER(k) = -9999.0;
            x.DECSPER(2, k) = -0.003;
            x.DECSICPER(k) = 0.001;
            x.SLCV(k) = k == 1 ? 0.0f : 0.5f;
            x.HTVG(k) = 0.3f;
        }
        auto& c = tvkctrl();
        c.TDBG = 90.0;
        c.IYBG = 2001;
        c.TIAC = 100.5;
        c.TLASTPER = 90.5;
        c.DTGW = 0.5;
        c.IYEAROUT = 2001;
        c.IMONTH = 4;
        c.IDAYMON = 11;
        c.IHOUR = 12;
        c.VGF_PER = 1;
    }
    void open() {
        int ierr = 0;
        vesk_test::run_captured([&] { OPEN_OUT(3, 3, tvkvar().EK, ierr); });
        ASSERT_EQ(ierr, 0);
    }
    static double num(const std::map<std::string, std::string>& r, const std::string& n) {
        auto it = r.find(n);
        if (it == r.end()) {
            ADD_FAILURE() << "no column " << n;
            return -1e30;
        }
        return std::stod(it->second);
    }
};

TEST_F(CsvRecords, PeriodRecordsShowTheSumsOfThePeriod) {
    tvkctrl().SVAT_PER_CSV = 1;
    open();
    int ierr = 1;
    PRNSVATPERBDA(ierr);
    EXPECT_EQ(ierr, 0);
    fio::close_all();
    const auto r = csv_row(get("vdx/csv/svat_per_0000000101.csv"), 1);
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r.at("#names"), "96");  // TimeStamp and 95 columns of three boxes
    EXPECT_EQ(r.at("#cells"), "96");
    EXPECT_EQ(r.at("TimeStamp"), "2001-04-11 12:00:00");
    EXPECT_EQ(r.at("k"), "101");
    EXPECT_DOUBLE_EQ(num(r, "td(d)"), 100.5);
    EXPECT_EQ(r.at("yr"), "2001");
    EXPECT_DOUBLE_EQ(num(r, "Pm(mm)"), 12.5);
    EXPECT_DOUBLE_EQ(num(r, "Tact(mm)"), -4.0);
    EXPECT_DOUBLE_EQ(num(r, "ETact(mm)"), -4.0);
    EXPECT_DOUBLE_EQ(num(r, "decSic(mm)"), -1.0);
    EXPECT_DOUBLE_EQ(num(r, "decS02(mm)"), 3.0);
    EXPECT_DOUBLE_EQ(num(r, "decStot(mm)"), -1.0 + 3.0);
    EXPECT_DOUBLE_EQ(num(r, "Trel(-)"), 0.8);  // 8 day-units over a period of 10 days
    EXPECT_DOUBLE_EQ(num(r, "phrz02(m)"), -0.75);
    EXPECT_DOUBLE_EQ(num(r, "Hgw(m)"), 2.25);
    EXPECT_DOUBLE_EQ(num(r, "dHgw(m)"), -9999.0);
    EXPECT_DOUBLE_EQ(num(r, "TempC_ave(oC)"), -9999.0);
    EXPECT_DOUBLE_EQ(num(r, "Nrel_ave(-)"), -9999.0);  // no weather of its own in the forcing
    EXPECT_DOUBLE_EQ(num(r, "htvg(m)"), 0.0);           // no cover, no height
    EXPECT_EQ(r.at("vcr(mm)"), "0.00");
    // The sums kept for the period rasters.
    EXPECT_DOUBLE_EQ(vdx1var().ETACTPER(1), 0.004);
    EXPECT_DOUBLE_EQ(vdx1var().DECSTOTPER(1), 0.001 - 0.003);
    // Totals over the active SVATs 1 and 3 of the output key, in m3.
    const auto t = csv_row(get("vdx/csv/tot_svat_per.csv"), 1);
    ASSERT_FALSE(t.empty());
    EXPECT_DOUBLE_EQ(num(t, "Pm(m3)"), 100 * 0.0125 + 300 * 0.0375);
    EXPECT_DOUBLE_EQ(num(t, "Tact(m3)"), -(100 + 300) * 0.004);
    EXPECT_DOUBLE_EQ(num(t, "qsimtot(m3)"), 0.0);
    EXPECT_EQ(t.at("#names"), std::to_string(1 + 2 + 3 + 18 + 9));
    EXPECT_NE(get("vdx/bda/svat_per.tim").find("  100.500000  2001"), std::string::npos);
}

TEST_F(CsvRecords, StepRecordsShowTheAmountsOfTheStep) {
    tvkctrl().SVAT_DTGW_CSV = 1;
    open();
    // The storage correction is an amount of the step, as its period sum.
    vdx1var().QSIMCORRGVDTGW(1) = 0.004f;
    vdx1var().QSIMCORRGVDTGW(3) = -0.001f;
    // The seepage is a rate: its amount over the half-day step.
    vdx1var().QSIMDTGW(1) = 0.002f;
    vdx1var().QSIMDTGW(3) = -0.001f;
    PRNSVATDTGWBDA();
    fio::close_all();
    const auto r = csv_row(get("vdx/csv/svat_dtgw_0000000101.csv"), 1);
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r.at("#cells"), "96");
    EXPECT_DOUBLE_EQ(num(r, "Pm(mm)"), 1.0);  // 2 mm/d over half a day
    EXPECT_DOUBLE_EQ(num(r, "Tact(mm)"), -1.05);
    EXPECT_DOUBLE_EQ(num(r, "Trel(-)"), -0.01);  // no cover: the ratios are markers
    EXPECT_DOUBLE_EQ(num(r, "dHgw(m)"), -0.25);
    EXPECT_EQ(vdx1var().TREL_OUT(1), -0.01f);
    const auto t = csv_row(get("vdx/csv/tot_svat_dtgw.csv"), 1);
    ASSERT_FALSE(t.empty());
    EXPECT_NEAR(num(t, "Pm(m3)"), 0.5 * (100 * 0.002 + 300 * 0.006), 1e-6);
    EXPECT_NEAR(num(r, "qsimcorrgv(mm)"), 4.0, 1e-9);
    EXPECT_NEAR(num(t, "qsimcorrtot(m3)"), 100 * 0.004 - 300 * 0.001, 1e-6);
    EXPECT_NEAR(num(r, "qsim(mm)"), 1.0, 1e-9);
    EXPECT_NEAR(num(t, "qsimtot(m3)"), 0.5 * (100 * 0.002 - 300 * 0.001), 1e-6);
}

// Every balance column of the totals, of the period and of the step, is the
// sum over the active SVATs of the output key of the area times that SVAT's
// own column (back in m): no column takes its neighbour's value, each takes
// its own sign, and the drip share of the irrigation goes to its own
// columns.
TEST_F(CsvRecords, TotalsSumEachBalanceColumnOverTheActiveSvats) {
    auto& c = tvkctrl();
    c.SVAT_PER_CSV = 1;
    c.SVAT_DTGW_CSV = 1;
    open();
    auto& x = vdx1var();
    const int nxb = unsatb().NBOX;
    ASSERT_EQ(nxb, 3);
    using PerArr = vesk::Array<double, 1> VDX1VAR_T::*;
    using StepArr = vesk::Array<float, 1> VDX1VAR_T::*;
    struct Column {
        std::string name;
        PerArr per;
        StepArr step;
        double sign;
        bool rate;  // a step rate: its amount over the step
        int drip;   // 0 not split, 1 the sprinkled share, 2 the drip share
    };
    const std::vector<Column> cols = {
        {"decSic(m3)", &VDX1VAR_T::DECSICPER, &VDX1VAR_T::DECSICDTGW, -1, false, 0},
        {"decSpdmac(m3)", &VDX1VAR_T::DECSPDMACPER, &VDX1VAR_T::DECSPDMACDTGW, -1, false, 0},
        {"decSpdmic(m3)", &VDX1VAR_T::DECSPDMICPER, &VDX1VAR_T::DECSPDMICDTGW, -1, false, 0},
        {"Pm(m3)", &VDX1VAR_T::PMPER, &VDX1VAR_T::PMDTGW, 1, true, 0},
        {"Psgw(m3)", &VDX1VAR_T::PGWPER, &VDX1VAR_T::PGWDTGW, 1, true, 1},
        {"Pdgw(m3)", &VDX1VAR_T::PGWPER, &VDX1VAR_T::PGWDTGW, 1, true, 2},
        {"Pssw(m3)", &VDX1VAR_T::PSWPER, &VDX1VAR_T::PSWDTGW, 1, true, 1},
        {"Pdsw(m3)", &VDX1VAR_T::PSWPER, &VDX1VAR_T::PSWDTGW, 1, true, 2},
        {"Esp(m3)", &VDX1VAR_T::ESPPER, &VDX1VAR_T::ESPDTGW, -1, true, 0},
        {"Eic(m3)", &VDX1VAR_T::EICPER, &VDX1VAR_T::EICDTGW, -1, true, 0},
        {"Epd(m3)", &VDX1VAR_T::EPDPER, &VDX1VAR_T::EPDDTGW, -1, true, 0},
        {"Ebs(m3)", &VDX1VAR_T::EBSPER, &VDX1VAR_T::EBSDTGW, -1, true, 0},
        {"Tact(m3)", &VDX1VAR_T::TACTPER, &VDX1VAR_T::TACTDTGW, -1, true, 0},
        {"qrun(m3)", &VDX1VAR_T::QRUNPER, &VDX1VAR_T::QRUNDTGW, 1, true, 0},
        {"qdr(m3)", &VDX1VAR_T::QDRPER, &VDX1VAR_T::QDRDTGW, 1, true, 0},
        {"qspgw(m3)", &VDX1VAR_T::QSPGWPER, &VDX1VAR_T::QSPGWDTGW, -1, true, 0},
        {"qgrvf(m3)", &VDX1VAR_T::QGRVFPER, &VDX1VAR_T::QGRVF, 1, true, 0},
        {"vcr(m3)", &VDX1VAR_T::VCRPER, &VDX1VAR_T::VCRDTGW, 1, false, 0},
    };
    // A value of its own for every column and SVAT; SVAT 1 irrigates by drip.
    auto value = [](int col, int k) { return 0.001 * (col + 1) * (k == 1 ? 1.0 : 1.75) + 0.0003 * k; };
    for (int k = 1; k <= 3; ++k) {
        x.IRRTYPE(k) = k == 1 ? 1 : 0;
        for (std::size_t i = 0; i < cols.size(); ++i) {
            const int col = static_cast<int>(i) + (i >= 3 ? nxb : 0);
            (x.*cols[i].per)(k) = value(col, k);
            (x.*cols[i].step)(k) = static_cast<float>(value(col + 40, k));
        }
        for (int b = 1; b <= nxb; ++b) {
            x.DECSPER(b, k) = value(2 + b, k);
            x.DECSDTGW(b, k) = static_cast<float>(value(42 + b, k));
        }
    }
    int ierr = 1;
    PRNSVATPERBDA(ierr);
    EXPECT_EQ(ierr, 0);
    PRNSVATDTGWBDA();
    fio::close_all();
    const double dt = c.DTGW;
    for (bool per : {true, false}) {
        SCOPED_TRACE(per ? "period" : "step");
        const auto t = csv_row(get(per ? "vdx/csv/tot_svat_per.csv" : "vdx/csv/tot_svat_dtgw.csv"), 1);
        ASSERT_FALSE(t.empty());
        auto expect_total = [&](const std::string& name, auto&& of_svat) {
            double want = 0.0;
            for (int k : {1, 3}) want += x.AREASV(k) * of_svat(k);  // SVAT 2 is not active
            EXPECT_NEAR(num(t, name), want, 1e-7 * std::fabs(want) + 1e-12) << name;
        };
        for (const Column& col : cols) {
            expect_total(col.name, [&](int k) {
                double v = per ? (x.*col.per)(k) : static_cast<double>((x.*col.step)(k));
                if (!per && col.rate) v *= dt;
                if (col.drip != 0) v *= (x.IRRTYPE(k) == 1) == (col.drip == 2) ? 1.0 : 0.0;
                return col.sign * v;
            });
        }
        for (int b = 1; b <= nxb; ++b) {
            expect_total("decS0" + std::to_string(b) + "(m3)", [&](int k) {
                return -(per ? x.DECSPER(b, k) : static_cast<double>(x.DECSDTGW(b, k)));
            });
        }
        // The storage change of the whole column in the record of SVAT 1 is
        // the sum of its parts: the interception, the ponding and every box.
        const auto r = csv_row(get(per ? "vdx/csv/svat_per_0000000101.csv" : "vdx/csv/svat_dtgw_0000000101.csv"), 1);
        ASSERT_FALSE(r.empty());
        double parts = num(r, "decSic(mm)") + num(r, "decSpdmac(mm)") + num(r, "decSpdmic(mm)");
        for (int b = 1; b <= nxb; ++b) parts += num(r, "decS0" + std::to_string(b) + "(mm)");
        EXPECT_NEAR(num(r, "decStot(mm)"), parts, 0.02);
    }
}

// The step's exchange volumes with the second surface-water model reach the
// step totals once booked, and the step start clears them: while an SVAT sits
// out it keeps its volumes, and they stay marked as booked.
TEST_F(CsvRecords, BookedExchangeVolumesReachTheStepTotalsUntilTheStepStartClearsThem) {
    tvkctrl().SVAT_DTGW_CSV = 1;
    open();
    auto& x = vdx1var();
    using Vol = vesk::Array<double, 1> VDX1VAR_T::*;
    const std::pair<const char*, Vol> vols[] = {
        {"ts2rskput(m3)", &VDX1VAR_T::TS2RSKPUT},       {"ts2rskget(m3)", &VDX1VAR_T::TS2RSKGET},
        {"grv2rskdef(m3)", &VDX1VAR_T::GRV2RSKDEF},     {"ts2rskputsp(m3)", &VDX1VAR_T::TS2RSKPUTSP},
        {"ts2rskgetsp(m3)", &VDX1VAR_T::TS2RSKGETSP},   {"ts2rskputsub(m3)", &VDX1VAR_T::TS2RSKPUTSUB},
        {"ts2rskgetsub(m3)", &VDX1VAR_T::TS2RSKGETSUB},
    };
    for (int k = 1; k <= 3; ++k)
        for (std::size_t i = 0; i < std::size(vols); ++i) (x.*vols[i].second)(k) = 1.5 * k + 0.25 * static_cast<double>(i);
    x.RSKVOLSET = true;
    PRNSVATDTGWBDA();  // record 1: as booked
    VDX1INIDTGW();     // SVAT 2 sits out
    EXPECT_TRUE(x.RSKVOLSET);
    PRNSVATDTGWBDA();  // record 2: SVATs 1 and 3 cleared
    x.ISVACT(2) = 1;
    VDX1INIDTGW();
    EXPECT_FALSE(x.RSKVOLSET);
    PRNSVATDTGWBDA();  // record 3: all cleared
    fio::close_all();
    const std::string text = get("vdx/csv/tot_svat_dtgw.csv");
    for (std::size_t i = 0; i < std::size(vols); ++i) {
        SCOPED_TRACE(vols[i].first);
        const double want = (1.5 * 1 + 0.25 * static_cast<double>(i)) + (1.5 * 3 + 0.25 * static_cast<double>(i));
        EXPECT_NEAR(num(csv_row(text, 1), vols[i].first), want, 1e-6);
        EXPECT_EQ(num(csv_row(text, 2), vols[i].first), 0.0);
        EXPECT_EQ(num(csv_row(text, 3), vols[i].first), 0.0);
        EXPECT_EQ((x.*vols[i].second)(1), 0.0);
        EXPECT_EQ((x.*vols[i].second)(2), 0.0);
    }
}

TEST_F(CsvRecords, TranspirationFileAndValuesThatDoNotFit) {
    auto& c = tvkctrl();
    c.SVAT_DTGW_CSV = 2;
    c.SVAT_PER_CSV = 1;
    open();
    vdx1var().PMPER(1) = 1e10;  // 1e13 mm does not fit F16.2
    PRNSVATDTGWBDA();
    int ierr = 0;
    PRNSVATPERBDA(ierr);
    fio::close_all();
    const std::string tact = get("vdx/csv/Tact_0000000101.csv");
    EXPECT_NE(tact.find("\n2001-04-11 12:00:00,       0.0021000\n"), std::string::npos) << tact;
    const auto r = csv_row(get("vdx/csv/svat_per_0000000101.csv"), 1);
    EXPECT_EQ(r.at("Pm(mm)"), std::string(16, '*'));
}

}  // namespace

namespace {

// The storage change of a sub-step closes the balance of the record's own
// columns, each with its sign: the stores, the gifts, the evaporation, the
// runoff and both infiltration terms.
TEST_F(CsvRecords, SubStepStorageChangeIsTheSumOfItsTerms) {
    auto& c = tvkctrl();
    c.SVAT_DTSW_CSV = 1;
    c.SVAT_DTGW_CSV = 1;
    c.SVAT_CSVDIGITS = 1;
    c.DTSW = 0.125;
    open();
    auto& v = vdx1var();
    v.DECSICDTSW(1) = 0.0004f;
    v.DECSPDMACDTSW(1) = -0.0002f;
    v.DECSPDMICDTSW(1) = 0.0001f;
    v.PSV(1) = 0.008f;
    v.PGWDTSW(1) = 0.004f;
    v.PSWDTSW(1) = 0.0016f;
    v.ESPDTSW(1) = 0.0008f;
    v.EICDTSW(1) = 0.0016f;
    v.EPDDTSW(1) = 0.0024f;
    v.QRUNDTSW(1) = 0.0032f;
    v.QINFDTSW(1) = 0.0064f;
    v.QINFCCDTSW(1) = 0.0048f;
    PRNSVATDTSWCSV(1);
    fio::close_all();
    const auto r = csv_row(get("vdx/csv/svat_dtsw_0000000101.csv"), 1);
    ASSERT_FALSE(r.empty());
    double sum = 0.0;
    for (const char* n : {"decSic(mm)", "decSpdmac(mm)", "decSpdmic(mm)", "Pm(mm)", "Psgw(mm)", "Pdgw(mm)", "Pssw(mm)",
                          "Pdsw(mm)", "Esp(mm)", "Eic(mm)", "Epd(mm)", "qrun(mm)", "qinf(mm)", "qinfcc(mm)"})
        sum += num(r, n);
    EXPECT_NEAR(num(r, "qinfcc(mm)"), -0.6, 1e-5);
    EXPECT_NEAR(num(r, "vcr(mm)"), sum, 1e-4);
    // -0.4 + 0.2 - 0.1 from the stores, 1000 x 0.125 x 0.0008 from the fluxes.
    EXPECT_NEAR(num(r, "vcr(mm)"), -0.3 + 0.1, 1e-4);
}

TEST_F(CsvRecords, SubStepRecordsLineUpWithTheirNames) {
    auto& c = tvkctrl();
    c.SVAT_DTSW_CSV = 1;
    c.SVAT_DTGW_CSV = 1;
    c.DTSW = 0.125;
    open();
    auto& v = vdx1var();
    v.SLCV(1) = 0.5f;
    v.PSV(1) = 0.008f;
    v.EICDTSW(1) = 0.0016f;
    v.QINFDTSW(1) = 0.0064f;
    v.TRELDRY_DTSW(1) = 0.75f;
    v.TRELSALT_DTSW(1) = 0.5f;
    v.TREL_DTSW(1) = 0.375f;
    v.TRELWET_DTSW(1) = 1.0f;
    v.HGW(1) = 3.5f;
    PRNSVATDTSWCSV(2);
    v.SLCV(1) = 0.0f;
    PRNSVATDTSWCSV(4);
    fio::close_all();
    const std::string text = get("vdx/csv/svat_dtsw_0000000101.csv");
    const auto r = csv_row(text, 1);
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r.at("#names"), "74");
    EXPECT_EQ(r.at("#cells"), "74");  // the trailing comma adds no cell here
    EXPECT_NE(text.substr(text.find('\n') + 1).find(",\n"), std::string::npos);
    EXPECT_DOUBLE_EQ(num(r, "td(d)"), 100.5 - 0.5 + 2 * 0.125);
    EXPECT_DOUBLE_EQ(num(r, "Pm(mm)"), 1.0);
    EXPECT_DOUBLE_EQ(num(r, "Eic(mm)"), -0.2);
    EXPECT_DOUBLE_EQ(num(r, "qinf(mm)"), -0.8);
    EXPECT_DOUBLE_EQ(num(r, "vcr(mm)"), 0.0);  // 1.0 - 0.2 - 0.8: the sub-step closes
    EXPECT_DOUBLE_EQ(num(r, "Trel(-)"), 0.38);
    EXPECT_DOUBLE_EQ(num(r, "Treldry(-)"), 0.75);
    EXPECT_DOUBLE_EQ(num(r, "Trelwet(-)"), 1.0);
    EXPECT_DOUBLE_EQ(num(r, "Trelsalt(-)"), 0.5);
    EXPECT_DOUBLE_EQ(num(r, "ETact(mm)"), -0.2);
    EXPECT_DOUBLE_EQ(num(r, "Hgw(m)"), 3.5);
    EXPECT_DOUBLE_EQ(num(r, "HG_ave(kJ/m2/d)"), -9999.0);
    const auto r2 = csv_row(text, 2);
    EXPECT_DOUBLE_EQ(num(r2, "td(d)"), 100.5);
    EXPECT_DOUBLE_EQ(num(r2, "Trel(-)"), 0.0);  // no cover
    // Without step records the sub-step files keep their header only.
    c.SVAT_DTGW_CSV = 0;
    open();
    PRNSVATDTSWCSV(1);
    fio::close_all();
    EXPECT_TRUE(csv_row(get("vdx/csv/svat_dtsw_0000000101.csv"), 1).empty());
}

}  // namespace
