// Output files of the unsaturated-zone model: which files the switches
// create, their header lines, the key files and the timer records.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "keytab.hpp"
#include "printdb.hpp"
#include "readnx.hpp"
#include "unsatb.hpp"
#include "vdx1var.hpp"
#include "vdx_fixture.hpp"
#include "vdx_output_model.hpp"

using namespace vdx;

namespace {

// A field of the name tables: a comma and the name right-justified in 16.
std::string f(const std::string& n) { return "," + std::string(16 - n.size(), ' ') + n; }

class PrintDb : public VdxDir {
protected:
    PrintDb() {
        three_svat_output_model();
        auto& x = vdx1var();
        for (int k = 1; k <= 3; ++k) {
            x.ISVACT(k) = k == 2 ? 0 : 1;
            x.AREASV(k) = 2500.4f * static_cast<float>(k);
            x.SURFLSV(k) = 1.5f + static_cast<float>(k);
        }
        auto& c = tvkctrl();
        c.TDBG = 90.0;
        c.IYBG = 2001;
    }
    int open(int nxb = 3) {
        int ierr = 0;
        out_ = vesk_test::run_captured([&] { OPEN_OUT(nxb, 3, tvkvar().EK, ierr); }).out;
        return ierr;
    }
    static std::string first_line(const std::string& s) { return s.substr(0, s.find('\n')); }
    // Soil unit 1 with NLAY (up to 3) layers of 1 m below the surface, each
    // storing 0.3 m when saturated, and SVAT 1 coupled to layer 1 with its
    // groundwater starting at 1 m depth and 0.3 m stored above it.
    static void groundwater_zone(int nlay) {
        auto& u = unsatb();
        u.NSPU = 1;
        u.NTHLAY = nlay;
        u.ZTHLAY.allocate({-1, nlay});
        u.VTHCUM.allocate(1, {-1, nlay});
        const float z[] = {-1000.0f, 0.0f, 1.0f, 2.0f, 3.0f}, vc[] = {-1000.0f, 0.0f, 0.3f, 0.6f, 0.9f};
        for (int i = -1; i <= nlay; ++i) {
            u.ZTHLAY(i) = z[i + 1];
            u.VTHCUM(1, i) = vc[i + 1];
        }
        auto& x = vdx1var();
        x.LAYSV(1) = 1;
        x.ISOILSV(1) = 1;
        x.DPGW_OLD(1) = 1.0f;
        x.SGW_OLD(1) = 0.3f;
        x.HGWOLD(1) = -1.0f;
    }
    std::string out_;
};

TEST_F(PrintDb, SwitchesChooseTheFiles) {
    struct Case {
        int vgf, per, dtgw, dtsw, s2g;
        std::vector<std::string> present, absent;
    };
    const std::vector<Case> cases = {
        {1, 0, 0, 0, 0, {"bda/svat_per.key", "bda/svat_per.tim", "csv/tot_svat_per.csv"}, {"csv/svat_per_0000000101.csv"}},
        {2, 0, 0, 0, 0, {"bda/svat_per.key"}, {"csv/tot_svat_per.csv"}},
        {0, 1, 1, 1, 1,
         {"csv/tot_svat_per.csv", "csv/svat_per_0000000103.csv", "csv/svat_dtgw_0000000103.csv",
          "csv/svat_dtsw_0000000103.csv", "csv/tot_svat_dtgw.csv", "bda/svat2gw_dtgw.bda"},
         {"bda/svat_per.key", "csv/svat_per_0000000101.csv"}},
        {0, 0, 2, 0, 0, {"csv/Tact_0000000103.csv"}, {"csv/svat_dtgw_0000000103.csv"}},
        {0, 0, 3, 0, 0, {"csv/tot_svat_dtgw.csv"}, {"csv/svat_dtgw_0000000103.csv", "csv/Tact_0000000103.csv"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.vgf) + std::to_string(c.per) + std::to_string(c.dtgw));
        std::filesystem::remove_all("vdx");
        std::filesystem::create_directories("vdx/bda");
        std::filesystem::create_directories("vdx/csv");
        auto& t = tvkctrl();
        t.VGF_PER = c.vgf;
        t.SVAT_PER_CSV = c.per;
        t.SVAT_DTGW_CSV = c.dtgw;
        t.SVAT_DTSW_CSV = c.dtsw;
        t.SVAT2GW_DTGW = c.s2g;
        tvkvar().NSVATCSV = 1;
        tvkvar().SELSVATCSV(1) = 3;
        ASSERT_EQ(open(), 0) << out_;
        for (const auto& f : c.present) EXPECT_TRUE(std::filesystem::exists("vdx/" + f)) << f;
        for (const auto& f : c.absent) EXPECT_FALSE(std::filesystem::exists("vdx/" + f)) << f;
        fio::close_all();
        open_log();
    }
    // No SVAT selected: no unit tables, whatever the switches say.
    tvkvar().NSVATCSV = 0;
    ASSERT_EQ(open(), 0);
    EXPECT_FALSE(prndb().LUSVATPER.allocated());
}

TEST_F(PrintDb, HeaderLinesFollowTheBoxCount) {
    auto& t = tvkctrl();
    t.SVAT_PER_CSV = 1;
    t.SVAT_DTGW_CSV = 2;
    t.SVAT_DTSW_CSV = 1;
    tvkvar().NSVATCSV = 1;
    tvkvar().SELSVATCSV(1) = 1;
    ASSERT_EQ(open(), 0);
    const auto& d = prndb();
    ASSERT_EQ(d.COLNAME.size(), 95u);  // 80 + 5 boxes
    EXPECT_EQ(d.COLNAME[0], "                k");
    EXPECT_EQ(d.COLNAME[4], ",      decSic(mm)");  // six blanks
    EXPECT_EQ(d.COLNAME[7], f("decS01(mm)"));
    fio::close_all();
    const std::string per = first_line(get("vdx/csv/svat_per_0000000101.csv"));
    EXPECT_EQ(per.size(), 20u + 95u * 17u);
    EXPECT_EQ(per.substr(0, 37), "          TimeStamp,                k");
    EXPECT_NE(per.find(f("qmcc03(mm)") + f("Sic(mm)")), std::string::npos);
    EXPECT_NE(per.find(f("S01(mm)") + f("Ssd01(mm)")), std::string::npos);
    EXPECT_NE(per.find(",Rad_ave(kJ/m2/d)"), std::string::npos);
    EXPECT_EQ(per.substr(per.size() - 17), f("grv2rskdef(m3)"));
    EXPECT_EQ(first_line(get("vdx/csv/Tact_0000000101.csv")), "          TimeStamp,            Tact");
    const std::string sw = first_line(get("vdx/csv/svat_dtsw_0000000101.csv"));
    EXPECT_EQ(sw.size(), 74u * 17u);
    EXPECT_EQ(sw.substr(17 * 4, 17), f("Psiwf(m)"));
    const std::string tot = first_line(get("vdx/csv/tot_svat_per.csv"));
    // td without its comma, yr, then decSic up to vcr in m3 and nine volumes.
    EXPECT_EQ(tot.substr(0, 54), "          TimeStamp,            td(d)" + f("yr"));
    EXPECT_NE(tot.find(f("decSic(m3)") + f("decSpdmac(m3)")), std::string::npos);
    EXPECT_NE(tot.find(f("vcr(m3)") + f("qsimtot(m3)")), std::string::npos);
    EXPECT_EQ(tot.find("area"), std::string::npos);
    EXPECT_EQ(tot.size(), 20u + 17u * (2u + 21u + 9u));

    open_log();
    fio::close_all();
    open_log();
    EXPECT_EQ(open(85), -1);
    EXPECT_NE(out_.find(" Problem with headers of csv-files"), std::string::npos);
}

TEST_F(PrintDb, BalanceHeaderNamesTheBalance) {
    tvkctrl().SVAT_PER_CSV = 1;
    tvkctrl().SVAT_PER_BAL_CSV = 1;
    tvkvar().NSVATCSV = 1;
    tvkvar().SELSVATCSV(1) = 2;
    ASSERT_EQ(open(), 0);
    fio::close_all();
    const std::string h = first_line(get("vdx/csv/svat_per_0000000102.csv"));
    EXPECT_EQ(h.size(), 17u * 17u);
    EXPECT_EQ(h.substr(17 * 4, 34), f("Pm(mm)") + f("Pgw(mm)"));
    EXPECT_EQ(h.substr(h.size() - 17), f("vcr(mm)"));
}

TEST_F(PrintDb, FailedOpenGivesE02) {
    tvkctrl().SVAT2GW_DTGW = 1;
    std::filesystem::remove_all("vdx/bda");  // nowhere to create the database
    EXPECT_EQ(open(), -1);
    EXPECT_EQ(msgcnt().MSGCNTE[2], 1);
    EXPECT_NE(log().find("** E02  open_out **  Could not open file for read or write - iostat = "), std::string::npos)
        << log();
    EXPECT_NE(log().find("\n Possibly due to a csv file that is still opened in Excel\n"), std::string::npos);
}

TEST_F(PrintDb, KeyFilesAndTimerRecords) {
    auto& c = tvkctrl();
    c.VGF_PER = 2;
    c.SVAT2GW_DTGW = 1;
    auto& tv = tvkvar();
    tv.NSVATPER = 2;
    tv.SELSVATOUT(1) = 2;  // not active
    tv.SELSVATOUT(2) = 3;
    keytab().KSELTACT = 1;
    keytab().KSELHGW = 3;
    ASSERT_EQ(open(), 0);
    PRNSVATKEY();
    fio::flush_all();
    const std::string per = get("vdx/bda/svat_per.key");
    EXPECT_EQ(per,
              "* \n"
              "* Key file output TERVIK vdx-1.00  \n"
              "OUTPUTFILE = svat_per.bda\n"
              "TIMERFILE  = svat_per.tim\n"
              "FILETYPE   = SVAT\n"
              "FORMAT     = R4\n"
              "PERIOD     = 1\n"
              "*\n"
              "NUMVAR     =   2\n"
              "*\n"
              "* Variable_name     unit      description\n"
              "Tact                m3/m2 actual transpiration            (>=0)\n"
              "Hgw                 m+MSL Vadorex groundwater level      (>=0)\n"
              "*\n"
              "NUMPTS     =          3\n"
              "*\n"
              "*       id   gr. lev(m)  area (m2) upstream_area (m2)\n"
              "       101    2.50        2500        2500\n"
              "       103    4.50        7501        7501\n");
    const std::string s2g = get("vdx/bda/svat2gw_dtgw.key");
    EXPECT_NE(s2g.find("NUMVAR     =   8\n"), std::string::npos);
    EXPECT_NE(s2g.find("musat               m3/m3 storage coeff. gw system volume (<=1)\n"), std::string::npos);
    EXPECT_NE(s2g.find("NUMPTS     =          1\n"), std::string::npos);
    EXPECT_EQ(s2g.find("       102"), std::string::npos);
    EXPECT_EQ(get("vdx/bda/svat_per.tim"), "   90.000000  2001\n");
    EXPECT_EQ(prndb().NTIMPER, 1);
    EXPECT_EQ(prndb().NTIMS2G, 1);

    // Records written after a save are written again after the restore.
    auto& d = prndb();
    PRNDB_SAVE();
    fio::write_line(d.LUTIMS2G, timer_record(91.0, 2001));
    ++d.NTIMS2G;
    d.IRECS2G = 8;
    PRNDB_RESTORE();
    EXPECT_EQ(d.NTIMS2G, 1);
    EXPECT_EQ(d.IRECS2G, 0);
    fio::write_line(d.LUTIMS2G, timer_record(91.5, 2001));
    fio::flush_all();
    EXPECT_EQ(get("vdx/bda/svat2gw_dtgw.tim"), "   90.000000  2001\n   91.500000  2001\n");
}

// The exchange key lists the SVATs of the output list, in its order, whether
// or not they are the ones the period key lists.
TEST_F(PrintDb, ExchangeKeyListsTheOutputListAlsoBesideThePeriodKey) {
    const std::string l101 = "       101    2.50        2500        2500\n";
    const std::string l103 = "       103    4.50        7501        7501\n";
    struct Case {
        std::vector<int> out;  // the output list, internal SVAT numbers
        std::string lines;     // the exchange key's SVAT lines
    };
    const Case cases[] = {
        {{1, 2, 3}, l101 + l103},  // every SVAT in order, as the period key
        {{3, 1}, l103 + l101},     // the same SVATs in another order
        {{3}, l103},
        {{}, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.out.size());
        auto& c = tvkctrl();
        c.VGF_PER = 2;
        c.SVAT2GW_DTGW = 1;
        auto& tv = tvkvar();
        tv.NSVATPER = static_cast<int>(k.out.size());
        for (std::size_t j = 0; j < k.out.size(); ++j) tv.SELSVATOUT(static_cast<int>(j) + 1) = k.out[j];
        ASSERT_EQ(open(), 0);
        PRNSVATKEY();
        fio::flush_all();
        const std::string head = "*       id   gr. lev(m)  area (m2) upstream_area (m2)\n";
        const std::string per = get("vdx/bda/svat_per.key");
        EXPECT_EQ(per.substr(per.find(head) + head.size()), l101 + l103);
        const std::string s2g = get("vdx/bda/svat2gw_dtgw.key");
        ASSERT_NE(s2g.find(head), std::string::npos);
        EXPECT_EQ(s2g.substr(s2g.find(head) + head.size()), k.lines);
        fio::close_all();
    }
}

// Reads back record n (4 bytes) of the groundwater-exchange database.
float bda_record(const std::string& bytes, int n) {
    float v = 0.0f;
    std::memcpy(&v, bytes.data() + 4 * (n - 1), 4);
    return v;
}

TEST_F(PrintDb, GroundwaterExchangeRecordsPerStep) {
    auto& c = tvkctrl();
    c.SVAT2GW_DTGW = 1;
    c.DTGW = 1.0;
    auto& tv = tvkvar();
    tv.NSVATPER = 3;
    for (int j = 1; j <= 3; ++j) tv.SELSVATOUT(j) = j;
    groundwater_zone(3);
    auto& x = vdx1var();
    x.DPGWSV(1) = 1.5f;
    x.HGW(1) = -1.5f;
    x.QGRVF(1) = 0.002f;
    x.QDRDTGW(1) = 0.001f;
    x.QSPGWDTGW(1) = 0.0005f;
    x.VCRDTGW(1) = 0.0001f;
    x.HGWGRVF(1) = -1.4f;
    x.LAYSV(3) = 0;  // no layer coupling: no saturated-zone balance
    x.HGW(3) = 2.0f;
    x.HGWOLD(3) = 2.0f;
    ASSERT_EQ(open(), 0);
    PRNSVATKEY();
    c.TIAC = 100.5;
    int ierr = 1;
    PRNSVAT2GWDTGWBDA(ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_EQ(prndb().IRECS2G, 16);  // SVATs 1 and 3; SVAT 2 is not active
    EXPECT_EQ(x.IDPCP(1), 1);
    EXPECT_FLOAT_EQ(x.SGW(1), 0.45f);
    // The next step: the level moves by less than 0.1 mm, so musat stays.
    x.SGW_OLD(1) = x.SGW(1);
    x.DPGW_OLD(1) = 1.5f;
    x.DPGWSV(1) = 2.5f;
    x.HGWOLD(1) = -1.5f;
    x.HGW(1) = -1.50005f;
    c.TIAC = 101.5;
    PRNSVAT2GWDTGWBDA(ierr);
    ASSERT_EQ(ierr, 0);
    fio::flush_all();
    const std::string b = get("vdx/bda/svat2gw_dtgw.bda");
    ASSERT_EQ(b.size(), 32u * 4u);
    const float step1[8] = {0.15f, 0.0025f, -0.1526f, 0.0001f, -1.5f, -0.5f, 0.3f, -1.4f};
    for (int v = 1; v <= 8; ++v) EXPECT_NEAR(bda_record(b, v), step1[v - 1], 1e-6f) << v;
    for (int v : {2, 3, 7}) EXPECT_EQ(bda_record(b, 8 + v), -9999.0f);  // SVAT 3
    EXPECT_EQ(bda_record(b, 8 + 5), 2.0f);
    EXPECT_NEAR(bda_record(b, 16 + 1), 0.3f, 1e-6f);  // step 2, SVAT 1: decSgw
    EXPECT_NEAR(bda_record(b, 16 + 7), 0.3f, 1e-6f);  // musat kept
    EXPECT_EQ(get("vdx/bda/svat2gw_dtgw.tim"), "   90.000000  2001\n  100.500000  2001\n  101.500000  2001\n");

    x.DPGWSV(1) = 5.0f;  // below the depth table
    std::string out = vesk_test::run_captured([&] { PRNSVAT2GWDTGWBDA(ierr); }).out;
    EXPECT_EQ(ierr, -1);
    EXPECT_NE(out.find("Error dpcptb search dpcptb"), std::string::npos);
}

// An output key of more SVATs than go out in one write (SVATs 1 and 3 over
// and over): every SVAT's eight records land at their own place; and a SVAT
// that fails the depth search leaves the records of the SVATs before it in
// the file.
TEST_F(PrintDb, GroundwaterExchangeRecordsOfManySvatsEachAtTheirPlace) {
    auto& c = tvkctrl();
    c.SVAT2GW_DTGW = 1;
    c.DTGW = 1.0;
    groundwater_zone(3);
    auto& x = vdx1var();
    x.DPGWSV(1) = 1.5f;
    x.HGW(1) = -1.5f;
    x.HGWGRVF(1) = -1.4f;
    x.LAYSV(3) = 0;
    x.HGW(3) = 2.0f;
    x.HGWGRVF(3) = 1.75f;
    ASSERT_EQ(open(), 0);
    auto& tv = tvkvar();
    const int n = 1300;
    tv.SELSVATOUT.allocate(n);
    tv.NSVATPER = n;
    auto svat = [](int j) { return j % 3 == 0 ? 1 : 3; };
    for (int j = 1; j <= n; ++j) tv.SELSVATOUT(j) = svat(j);
    c.TIAC = 100.5;
    int ierr = 1;
    PRNSVAT2GWDTGWBDA(ierr);
    ASSERT_EQ(ierr, 0);
    fio::flush_all();
    std::string b = get("vdx/bda/svat2gw_dtgw.bda");
    ASSERT_EQ(b.size(), static_cast<std::size_t>(n) * 32u);
    for (int j = 1; j <= n; ++j) {
        const int r = 8 * (j - 1);
        const int k = svat(j);
        ASSERT_EQ(bda_record(b, r + 5), x.HGW(k)) << j;
        ASSERT_EQ(bda_record(b, r + 8), x.HGWGRVF(k)) << j;
        ASSERT_EQ(bda_record(b, r + 2) == -9999.0f, k == 3) << j;
    }
    // The next step: SVAT 1 is first met at j = 1200, below the depth table.
    for (int j = 1; j <= n; ++j) tv.SELSVATOUT(j) = j == 1200 || j > 1250 ? 1 : 3;
    x.DPGWSV(1) = 5.0f;
    c.TIAC = 101.5;
    vesk_test::run_captured([&] { PRNSVAT2GWDTGWBDA(ierr); });
    EXPECT_EQ(ierr, -1);
    fio::flush_all();
    b = get("vdx/bda/svat2gw_dtgw.bda");
    ASSERT_EQ(b.size(), static_cast<std::size_t>(n + 1199) * 32u);
    for (int j = 1; j < 1200; ++j) ASSERT_EQ(bda_record(b, 8 * (n + j - 1) + 5), 2.0f) << j;
}

// With a step of half a day the four amounts of a SVAT's groundwater zone
// still close: decSgw + qsat + qrecha + vcr = 0.
TEST_F(PrintDb, GroundwaterExchangeAmountsCloseForAnyStepLength) {
    auto& c = tvkctrl();
    c.SVAT2GW_DTGW = 1;
    auto& tv = tvkvar();
    tv.NSVATPER = 1;
    tv.SELSVATOUT(1) = 1;
    groundwater_zone(2);
    auto& x = vdx1var();
    x.DPGWSV(1) = 1.2f;
    x.HGW(1) = -1.2f;
    x.QGRVF(1) = 0.004f;
    x.QDRDTGW(1) = -0.002f;
    x.QSPGWDTGW(1) = 0.001f;
    x.VCRDTGW(1) = 0.0005f;
    ASSERT_EQ(open(), 0);
    PRNSVATKEY();
    for (double dt : {1.0, 0.5, 0.25}) {
        c.DTGW = dt;
        c.TIAC += dt;
        int ierr = 1;
        PRNSVAT2GWDTGWBDA(ierr);
        ASSERT_EQ(ierr, 0);
    }
    fio::flush_all();
    const std::string b = get("vdx/bda/svat2gw_dtgw.bda");
    ASSERT_EQ(b.size(), 3u * 8u * 4u);
    for (int s = 0; s < 3; ++s) {
        const int r = 8 * s;
        const double dt = s == 0 ? 1.0 : (s == 1 ? 0.5 : 0.25);
        EXPECT_NEAR(bda_record(b, r + 2), 0.001 * dt, 1e-7) << dt;  // qsat
        EXPECT_NEAR(bda_record(b, r + 1) + bda_record(b, r + 2) + bda_record(b, r + 3) + bda_record(b, r + 4), 0.0,
                    1e-6)
            << dt;
    }
    EXPECT_NEAR(bda_record(b, 3), -0.06 - 0.001 - 0.0005, 1e-6);  // qrecha of the first step
}

}  // namespace

namespace {

// The key lists each SVAT's area to the nearest square metre, a half
// rounding away from zero, as the area and again as the upstream area.
TEST_F(PrintDb, KeyAreasRoundToTheNearestSquareMetre) {
    struct Case {
        float area;
        const char* metres;  // the rounded area, right-aligned in 12
    };
    const Case cases[] = {{2500.4f, "        2500"}, {2500.6f, "        2501"}, {99.5f, "         100"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.area);
        tvkctrl().VGF_PER = 2;
        auto& x = vdx1var();
        x.ISVACT(1) = 1;
        x.AREASV(1) = k.area;
        ASSERT_EQ(open(), 0);
        PRNSVATKEY();
        fio::flush_all();
        const std::string key = get("vdx/bda/svat_per.key");
        EXPECT_NE(key.find("       101    2.50" + std::string(k.metres) + k.metres + "\n"), std::string::npos) << key;
        fio::close_all();
        open_log();
    }
}

// The two timer files count their records apart: a restore puts each back
// after the records it held at the save, whatever the other holds.
TEST_F(PrintDb, RestorePutsEachTimerBackAfterItsOwnRecords) {
    auto& c = tvkctrl();
    c.VGF_PER = 2;
    c.SVAT2GW_DTGW = 1;
    ASSERT_EQ(open(), 0);
    PRNSVATKEY();
    auto& d = prndb();
    auto add = [](int unit, int& count, double td) {
        fio::write_line(unit, timer_record(td, 2001));
        ++count;
    };
    // Three step records, one period record by the save.
    add(d.LUTIMS2G, d.NTIMS2G, 91.0);
    add(d.LUTIMS2G, d.NTIMS2G, 92.0);
    add(d.LUTIMPER, d.NTIMPER, 92.0);
    PRNDB_SAVE();
    add(d.LUTIMS2G, d.NTIMS2G, 93.0);
    add(d.LUTIMPER, d.NTIMPER, 93.0);
    PRNDB_RESTORE();
    EXPECT_EQ(d.NTIMS2G, 3);
    EXPECT_EQ(d.NTIMPER, 2);
    add(d.LUTIMS2G, d.NTIMS2G, 93.5);
    add(d.LUTIMPER, d.NTIMPER, 93.5);
    fio::flush_all();
    const std::string start = timer_record(90.0, 2001) + "\n";
    EXPECT_EQ(get("vdx/bda/svat2gw_dtgw.tim"), start + timer_record(91.0, 2001) + "\n" + timer_record(92.0, 2001) +
                                                   "\n" + timer_record(93.5, 2001) + "\n");
    EXPECT_EQ(get("vdx/bda/svat_per.tim"), start + timer_record(92.0, 2001) + "\n" + timer_record(93.5, 2001) + "\n");
}

}  // namespace
