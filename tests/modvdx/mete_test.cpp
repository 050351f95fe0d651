// Meteorological input: opening and positioning of both routes, and the
// time-weighted means of each surface-water sub-step.
#include <gtest/gtest.h>

#include <cstring>

#include "gridfld.hpp"
#include "mete.hpp"
#include "vdx_fixture.hpp"

using namespace vdx;

namespace {

struct Rec {
    double day;
    int year;
    float prec, evgr;
    int station;
    float tmn, tmx, tmp;
};

std::string text_line(const Rec& r) {
    char b[128];
    std::snprintf(b, sizeof b, "%15.7f%5d%10.2f%10.2f%10d%10.2f%10.2f%10.2f\n", r.day, r.year, r.prec, r.evgr,
                  r.station, r.tmn, r.tmx, r.tmp);
    return b;
}

std::string binary_record(const Rec& r) {
    std::string b(32, '\0');
    float day = static_cast<float>(r.day);
    std::memcpy(&b[0], &day, 4);
    std::memcpy(&b[4], &r.year, 4);
    std::memcpy(&b[8], &r.prec, 4);
    std::memcpy(&b[12], &r.evgr, 4);
    std::memcpy(&b[16], &r.station, 4);
    std::memcpy(&b[20], &r.tmn, 4);
    std::memcpy(&b[24], &r.tmx, 4);
    std::memcpy(&b[28], &r.tmp, 4);
    return b;
}

// Two stations (numbers 7 and 3), daily records on days 0 to 4 of 2001.
// Station 3 has no mean temperature on day 2.
std::vector<Rec> two_stations() {
    std::vector<Rec> v;
    for (int d = 0; d <= 4; ++d) {
        v.push_back({double(d), 2001, 2.0f + d, 1.0f + 0.5f * d, 7, 1.0f, 9.0f, 10.0f + d});
        v.push_back({double(d), 2001, 10.0f * (d + 1), 2.0f, 3, 0.0f, 5.0f, d == 2 ? -9999.0f : 20.0f + d});
    }
    return v;
}

class Mete : public VdxDir {
protected:
    Mete() {
        auto& c = tvkctrl();
        c.IYBG = 2001;
        c.DTGW = 1.0;
        tvkvar().NXKREC = 3;
        tvkvar().NXK = 3;
        METEALLOC(3, 3);
    }
    int open(double tbegin) {
        int ierr = 0, iu = 0;
        auto r = vesk_test::run_captured([&] { OPENMETE(lmete, lmeteerr, iu, tbegin, ierr); });
        console = r.out;
        EXPECT_FALSE(r.stopped);
        return ierr;
    }
    int mean(double t0, double t1) {
        int ierr = 0;
        auto r = vesk_test::run_captured([&] { READMETE(metevar().IUMETE, t0, t1, ierr); });
        console = r.out;
        return ierr;
    }
    float cur(MeteVar v, int s) { return metevar().METESTCUR[v](s); }
    bool lmete = false, lmeteerr = true;
    std::string console;
};

// Hand-computed means of the two stations over two sub-steps: one within
// records 0 and 1, one over records 1, 2 and 3.
void expect_station_means(Mete& t, std::function<float(MeteVar, int)> cur, std::function<int(double, double)> mean) {
    ASSERT_EQ(mean(0.5, 1.25), 0);
    // station 7 at position 1: prec 2 (day 0) for 0.5 d and 3 (day 1) for 0.25 d
    EXPECT_NEAR(cur(PREC, 1), (2.0 * 0.5 + 3.0 * 0.25) / (1000 * 0.75), 1e-9);
    EXPECT_NEAR(cur(EVGR, 1), (1.0 * 0.5 + 1.5 * 0.25) / (1000 * 0.75), 1e-9);
    EXPECT_NEAR(cur(TEMP, 2), (20.0 * 0.5 + 21.0 * 0.25) / 0.75, 1e-5);
    ASSERT_EQ(mean(1.25, 3.5), 0);
    EXPECT_NEAR(cur(PREC, 1), (3.0 * 0.75 + 4.0 + 5.0 * 0.5) / (1000 * 2.25), 1e-8);
    EXPECT_NEAR(cur(PREC, 2), (20.0 * 0.75 + 30.0 + 40.0 * 0.5) / (1000 * 2.25), 1e-8);
    // the missing temperature of day 2 stays out of the mean
    EXPECT_NEAR(cur(TEMP, 2), (21.0 * 0.75 + 23.0 * 0.5) / 1.25, 1e-5);
    EXPECT_NEAR(cur(TEMP, 1), (11.0 * 0.75 + 12.0 + 13.0 * 0.5) / 2.25, 1e-5);
    (void)t;
}

TEST_F(Mete, TextStationRecords) {
    std::string f = "* mete_svat.inp\n";
    auto recs = two_stations();
    for (std::size_t i = 0; i < recs.size(); ++i) {
        f += text_line(recs[i]);
        if (i == 5) f += "* a comment between blocks\n";
    }
    put("mete_svat.inp", f);
    ASSERT_EQ(open(0.5), 0) << log();
    EXPECT_TRUE(lmete);
    EXPECT_FALSE(lmeteerr) << log();
    const auto& m = metevar();
    EXPECT_TRUE(m.METETEXT);
    ASSERT_EQ(m.NMSTAT, 2);
    EXPECT_EQ(m.MSTATNR(1), 7);
    EXPECT_EQ(m.MSTATNR(2), 3);
    EXPECT_DOUBLE_EQ(m.TMETENXT, 1.0);  // positioned at the begin time
    EXPECT_FLOAT_EQ(m.METESTREC[PREC](2), 10.0f);
    EXPECT_FLOAT_EQ(m.METESTNXT[PREC](2), 20.0f);
    EXPECT_FLOAT_EQ(m.METESTCUR[PREC](1), 0.002f);
    EXPECT_NE(console.find(" Openmete Marker 4"), std::string::npos);
    expect_station_means(*this, [&](MeteVar v, int s) { return cur(v, s); },
                         [&](double a, double b) { return mean(a, b); });
}

TEST_F(Mete, BinaryStationRecords) {
    std::string f;
    for (const auto& r : two_stations()) f += binary_record(r);
    put("mete_svat.bda", f);
    ASSERT_EQ(open(0.5), 0) << log();
    EXPECT_FALSE(metevar().METETEXT);
    EXPECT_FALSE(lmeteerr) << log();
    EXPECT_EQ(metevar().METERECNR, 4);  // the block in force and the one read ahead
    expect_station_means(*this, [&](MeteVar v, int s) { return cur(v, s); },
                         [&](double a, double b) { return mean(a, b); });
}

TEST_F(Mete, BinaryValuesPassThroughTwoDecimals) {
    std::string f;
    f += binary_record({0.0, 2001, 1.234f, 0.0f, 1, 0, 0, 0});
    f += binary_record({1.0, 2001, 2.0f, 0.0f, 1, 0, 0, 0});
    f += binary_record({2.0, 2001, 4.0f, 0.0f, 1, 0, 0, 0});
    put("mete_svat.bda", f);
    ASSERT_EQ(open(0.0), 0);
    ASSERT_EQ(mean(0.0, 0.5), 0);
    EXPECT_NEAR(cur(PREC, 1), 0.00123, 1e-9);
    // A single station numbered 1: every valid record is read, up to the
    // real end of the file.
    ASSERT_EQ(mean(0.5, 2.5), 0);
    EXPECT_NEAR(cur(PREC, 1), (1.23 * 0.5 + 2.0 + 4.0 * 0.5) / 2000.0, 1e-8);
    EXPECT_EQ(metevar().NENDMETE, 1);  // only the real end of the file
}

TEST_F(Mete, EndOfTheDataKeepsTheLastValues) {
    std::string f;
    for (int d = 0; d <= 2; ++d) f += text_line({double(d), 2001, float(d + 1), 0, 5, 0, 0, 0});
    put("mete_svat.inp", f);
    ASSERT_EQ(open(0.0), 0);
    ASSERT_EQ(mean(0.0, 3.0), 0);  // meets the end once: silent
    EXPECT_NEAR(cur(PREC, 1), (1.0 + 2.0 + 3.0) / 3000.0, 1e-8);
    EXPECT_EQ(console.find("Run is beyond"), std::string::npos);
    ASSERT_EQ(mean(3.0, 5.0), 0);
    EXPECT_NEAR(cur(PREC, 1), 0.003, 1e-9);
    EXPECT_NE(console.find(" Run is beyond mete_svat.inp + dtgw ..."), std::string::npos);
}

TEST_F(Mete, StationInputRefusals) {
    std::string f;
    for (int d = 1; d <= 2; ++d) f += text_line({double(d), 2001, 1, 0, 5, 0, 0, 0});
    put("mete_svat.inp", f);
    EXPECT_EQ(open(0.5), -1);  // the first record lies after the begin time
    EXPECT_NE(console.find(" Meteo file starts after begin time of simulation"), std::string::npos);

    open_log();
    put("mete_svat.inp", "* nothing but a comment\n");
    EXPECT_EQ(open(0.0), 0);
    EXPECT_TRUE(lmeteerr);  // no station: refused instead of looping later
    EXPECT_EQ(mean(0.0, 1.0), -1);

    open_log();
    f = text_line({0, 2001, 1, 0, 5, 0, 0, 0}) + text_line({1, 2001, 1, 0, 6, 0, 0, 0});
    put("mete_svat.inp", f);
    EXPECT_EQ(open(0.0), 0);
    EXPECT_TRUE(lmeteerr);  // station 6 of the read-ahead block is not in the table
    EXPECT_EQ(msgcnt().MSGCNTE[15], 1);

    open_log();
    put("mete_grid.inp", "0 2001 1 1 1 1 1\n");
    put("mete_svat.inp", text_line({0, 2001, 1, 0, 5, 0, 0, 0}));
    EXPECT_EQ(open(0.0), -1);
    EXPECT_NE(console.find(" Fatal error due to file conflict"), std::string::npos);
}

// A record dated before the one it follows: a last record of the year 201
// made the run cross eighteen centuries one flow step at a time, writing
// the end-of-data lines at each step; one between later records made the
// means weigh values over a negative time. Both stop at that record.
TEST_F(Mete, RecordDatedBeforeTheOneBeforeItIsRefused) {
    struct Case {
        const char* what;
        std::vector<Rec> recs;
        int record;  // of the record that goes back
    };
    const Case cases[] = {
        {"last record", {{0, 2001, 1, 0, 5, 0, 0, 0}, {1, 2001, 1, 0, 5, 0, 0, 0}, {2, 201, 1, 0, 5, 0, 0, 0}}, 3},
        {"between records",
         {{0, 2001, 1, 0, 5, 0, 0, 0}, {1, 2001, 1, 0, 5, 0, 0, 0}, {0.5, 2001, 1, 0, 5, 0, 0, 0},
          {3, 2001, 1, 0, 5, 0, 0, 0}},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open_log();
        std::string f;
        for (const Rec& r : c.recs) f += text_line(r);
        put("mete_svat.inp", f);
        ASSERT_EQ(open(0.0), 0);
        EXPECT_EQ(mean(0.0, 1.0), 0);
        EXPECT_EQ(mean(1.0, 2.0), -1);
        EXPECT_NE(console.find(" Record time before that of the record before it (file mete_svat.inp, record " +
                               std::to_string(c.record) + ")"),
                  std::string::npos)
            << console;
        EXPECT_EQ(console.find("Run is beyond"), std::string::npos);
    }
    // Records of one time for several stations are no step back.
    open_log();
    std::string f;
    for (const auto& r : two_stations()) f += text_line(r);
    put("mete_svat.inp", f);
    ASSERT_EQ(open(0.0), 0);
    EXPECT_EQ(mean(0.0, 4.0), 0) << console;
}

class MeteGrid : public Mete {
protected:
    MeteGrid() {
        // SVAT 1 in cell (1,1), SVAT 2 in (2,3), SVAT 3 in (1,2) of both grids.
        put("svat2PrecGrid.inp", "1 1 1\n2 2 3\n3 1 2\n");
        put("svat2EtrefGrid.inp", "3 1 2\n1 1 1\n2 2 3\n");
        put("p0.asc", "ncols 3\nnrows 2\nxll 0\nyll 0\ncs 1\nnodata -9999\n1 2 3\n4 5 6\n");
        put("p2.asc", "ncols 3\nnrows 2\nxll 0\nyll 0\ncs 1\nnodata -9999\n10 20\n30\n40 50 60\n");
        put("e0.asc", "ncols 3\nnrows 2\nxll 0\nyll 0\ncs 1\nnodata -9999\n1 1 1\n1 1 -9999\n");
    }
    float gcur(MeteVar v, int r, int c) { return metevar().METEGRCUR[v](r, c); }
};

TEST_F(MeteGrid, GridRecordsGiveTimeWeightedMeans) {
    put("mete_grid.inp",
        "* day year prec evgr tmin tmax temp\n"
        "0.0 2001 p0.asc e0.asc NoValue NoValue 10\n"
        "1.0 2001 == == NoValue NoValue 12\n"
        "* a comment among the records\n"
        "2.0 2001 p2.asc 3 NoValue NoValue novalue\n"
        "3.0 2001 7 == NoValue NoValue 16\n");
    ASSERT_EQ(open(0.5), 0) << log();
    EXPECT_FALSE(lmeteerr) << log();
    const auto& m = metevar();
    EXPECT_EQ(m.METEGRID, 1);
    EXPECT_EQ(m.NROWPG, 2);
    EXPECT_EQ(m.NCOLPG, 3);
    EXPECT_EQ(m.PRECROW(2), 2);
    EXPECT_EQ(m.ETREFCOL(3), 2);
    EXPECT_DOUBLE_EQ(m.TMETENXT, 1.0);
    EXPECT_FLOAT_EQ(m.METEGRNXT[PREC](2, 3), 6.0f);  // "==" copies the record in force
    ASSERT_EQ(mean(0.5, 1.0), 0) << log();
    EXPECT_EQ(gcur(EVGR, 2, 3), -9999.0f);  // no value in the whole sub-step
    EXPECT_NEAR(gcur(PREC, 2, 3), 0.006, 1e-9);
    ASSERT_EQ(mean(1.0, 3.5), 0) << log();
    // cell (2,3): prec 6 on day 1, 60 on day 2, 7 from day 3
    EXPECT_NEAR(gcur(PREC, 2, 3), (6.0 + 60.0 + 7.0 * 0.5) / 2500.0, 1e-8);
    // evgr of cell (2,3) has no value on day 1, then 3 and again 3
    EXPECT_NEAR(gcur(EVGR, 2, 3), (3.0 * 1.0 + 3.0 * 0.5) / (1000.0 * 1.5), 1e-8);
    EXPECT_NEAR(gcur(EVGR, 1, 1), (1.0 + 3.0 * 1.5) / 2500.0, 1e-8);
    // temp: 12, (no value), 16
    EXPECT_NEAR(gcur(TEMP, 1, 2), (12.0 + 16.0 * 0.5) / 1.5, 1e-5);
}

TEST_F(MeteGrid, FirstRecordAfterTheBeginIsInForce) {
    put("mete_grid.inp", "5.0 2001 p0.asc e0.asc 0 0 1\n6.0 2001 p2.asc e0.asc 0 0 1\n");
    ASSERT_EQ(open(0.0), 0);
    EXPECT_FALSE(lmeteerr);
    EXPECT_FLOAT_EQ(metevar().METEGRREC[PREC](2, 1), 4.0f);
    EXPECT_DOUBLE_EQ(metevar().TMETENXT, 6.0);
    ASSERT_EQ(mean(0.0, 1.0), 0);  // a sub-step before the first record takes the record in force
    EXPECT_NEAR(gcur(PREC, 2, 1), 0.004, 1e-9);
}

TEST_F(MeteGrid, MapAndRasterErrors) {
    put("svat2PrecGrid.inp", "1 1 1\n2 3 3\n3 1 2\n");
    put("mete_grid.inp", "0.0 2001 p0.asc e0.asc 0 0 1\n1.0 2001 p0.asc e0.asc 0 0 1\n");
    EXPECT_EQ(open(0.0), -1);
    EXPECT_NE(console.find(" svat2Precgrid_row out of range"), std::string::npos);

    open_log();
    put("svat2PrecGrid.inp", "1 1 1\n2 2 3\n3 1 2\n");
    put("mete_grid.inp", "0.0 2001 p0.asc e0.asc 0 0 1\n1.0 2001 nofile.asc e0.asc 0 0 1\n");
    EXPECT_EQ(open(0.0), -1);
    EXPECT_NE(console.find(" Missing gridfile nofile.asc"), std::string::npos);
}

TEST_F(MeteGrid, GridRecordDatedBeforeTheOneBeforeItIsRefused) {
    put("mete_grid.inp", "0.0 2001 p0.asc e0.asc 0 0 1\n1.0 2001 p0.asc e0.asc 0 0 1\n2.0 201 p0.asc e0.asc 0 0 1\n");
    ASSERT_EQ(open(0.0), 0);
    EXPECT_EQ(mean(0.0, 1.0), 0);
    EXPECT_EQ(mean(1.0, 2.0), -1);
    EXPECT_NE(console.find(" Record time before that of the record before it (file mete_grid.inp, record 3)"),
              std::string::npos)
        << console;
    EXPECT_EQ(console.find("Run is beyond"), std::string::npos);
}

TEST(GridField, Classification) {
    struct {
        const char* f;
        bool file;
        float v;
    } cases[] = {{"== anything", false, -9999.0f}, {"NoValue1", false, -9999.0f}, {"novalue", false, -9999.0f},
                 {"NOVALUE", true, -9999.0f},      {"", false, 0.0f},           {"7", false, 7.0f},
                 {"-2.5E1", false, -25.0f},        {"12abc", true, -9999.0f},   {"rain.asc", true, -9999.0f}};
    for (const auto& c : cases) {
        bool f = false;
        float v = 123.0f;
        GRIDSTRING(c.f, f, v);
        EXPECT_EQ(f, c.file) << c.f;
        EXPECT_FLOAT_EQ(v, c.v) << c.f;
    }
}

TEST_F(MeteGrid, RasterHeaderMustMatch) {
    RArr2 g(2, 2);
    int u = 0, ierr = 0;
    auto r = vesk_test::run_captured([&] { READGRID(u, "p0.asc", 2, 2, g, ierr); });
    EXPECT_EQ(ierr, -1);
    EXPECT_NE(r.out.find(" Number of columns in grid-file =    3"), std::string::npos);
    open_log();
    RArr2 g3(2, 3);
    READGRID(u, "p2.asc", 2, 3, g3, ierr);  // a row spread over two lines
    EXPECT_EQ(ierr, 0);
    EXPECT_FLOAT_EQ(g3(1, 3), 30.0f);
    EXPECT_FLOAT_EQ(g3(2, 1), 40.0f);
}

}  // namespace
