// Measurement point files read into the time-series state, and the computed
// heads at the points written as steady-state point files or as transient
// location series merged with the measured series.
#include "vesk_tseries.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fio_units.hpp"
#include "tsvar.hpp"
#include "vesk_utl_units.hpp"
#include "vesk_test_support.hpp"

namespace {

using vesk_test::run_captured;
using vesk_test::StopOutcome;

constexpr float kNoFlo = -9999.0f;

class TimeSeries : public ::testing::Test, protected vesk_test::ScratchDir {
protected:
    TimeSeries() : ScratchDir("vesk_tseries") {}
    void TearDown() override {
        fio::close_all();
        TSVAR::IIPF = 0;
        TSVAR::TS.clear();
        TSVAR::IUCOLLECT = 0;
        TSVAR::NCOLLECT = 0;
    }
    // One measurement file with the given column settings.
    TSVAR::TSFILE& add_file(const std::string& name, int type, int ix, int iy, int il, int im, int iv) {
        TSVAR::TSFILE t;
        t.VPFNAME = path(name);
        t.VPFTYPE = type;
        t.IXCOL = ix;
        t.IYCOL = iy;
        t.ILCOL = il;
        t.IMCOL = im;
        t.IVCOL = iv;
        TSVAR::TS.push_back(t);
        TSVAR::IIPF = static_cast<int>(TSVAR::TS.size());
        return TSVAR::TS.back();
    }
    StopOutcome init1(bool lpest, bool lss) {
        return run_captured([&] { TSERIE1INIT1(lpest, lss, kNoFlo); });
    }
    std::vector<std::string> lines(const std::string& rel) const {
        return vesk_test::read_lines(dir() / "timeseries" / rel);
    }
    static std::string all(const StopOutcome& o) { return o.out + o.message; }
};

TEST_F(TimeSeries, SteadyStatePointFileHoldsMeasuredComputedAndWeightedDifference) {
    put("obs.vpf",
        "3\n5\nX\nY\nLAYER\nHEAD\nVARIANCE\n0 txt\n"
        "100.0 200.0 1 5.0 4.0\n"
        "150.0,250.0,2,6.0,1.0\n"
        "300.0 400.0 1 7.0 9.0\n");
    add_file("obs.vpf", 1, 1, 2, 3, 4, 5);
    const StopOutcome r = init1(false, true);
    ASSERT_FALSE(r.stopped) << all(r);
    EXPECT_NE(r.out.find("Variance: VARIANCE"), std::string::npos) << r.out;
    TSVAR::TSFILE& t = TSVAR::TS[0];
    ASSERT_EQ(t.NROWVPF, 3);
    EXPECT_DOUBLE_EQ(t.PNT[1].X, 150.0);  // comma-separated line
    EXPECT_EQ(t.PNT[1].ILAY, 2);
    EXPECT_EQ(t.PNT[2].ID, "Location_3");

    // What the flow model does: point 2 lies outside the grid, point 3 in a
    // cell without a head.
    t.PNT[0].HCALC = 5.5;
    t.PNT[1].IACT = 0;
    t.PNT[2].HCALC = kNoFlo;
    const StopOutcome w = run_captured([&] {
        TSERIE1INIT2(false, true, dir().string(), "");
        TSERIE1WRITE(0, true, kNoFlo, dir().string(), "", "STEADY-STATE", "STEADY-STATE");
        TSERIE1WRITE(1, true, kNoFlo, dir().string(), "", "STEADY-STATE", "STEADY-STATE");
        TSERIE1CLOSE();
    });
    ASSERT_FALSE(w.stopped) << all(w);
    const std::vector<std::string> f = lines("obs.vpf");
    ASSERT_EQ(f.size(), 15u);
    EXPECT_EQ(std::stoi(f[0]), 2);
    EXPECT_EQ(std::stoi(f[1]), 10);
    EXPECT_EQ(f[6], "WEIGHT_CONVERTED_FROM_STDEV");
    EXPECT_EQ(f[12], "0,TXT");
    // Variance 4 gives the weight 0.5; the difference 0.5 weighs 0.25. The
    // weight is written with 7 digits, so that small weights read back.
    EXPECT_EQ(f[13], "100.000,200.000,1,5.000000,0.5000000,5.500000,0.5000000,0.2500000,0.000000,1");
    // A point without a computed head counts for nothing.
    EXPECT_EQ(f[14], "300.000,400.000,1,7.000000,0.000000,-9999.000,0.000000,0.000000,0.000000,3");
    EXPECT_TRUE(TSVAR::TS[0].PNT.empty());
}

TEST_F(TimeSeries, TransientLocationFilesMergePeriodMeansWithComputedHeads) {
    put("wells.vpf", "2\n4\nX\nY\nLAYER\nID\n4 txt\n10 20 1 wellA\n30,40,2,'wellB' rest\n");
    // Column 2 of each series carries the no-data value -999.5.
    put("wellA.txt", "2\n2\ndate -999\nhead -999.5\n20000115 1.0\n20000201 3.0\n20000215 5.0\n20000220 7.0\n");
    put("wellB.txt", "2\n2\ndate -999\nhead -999.5\n19991231 2.0\n20000301 4.0\n");
    add_file("wells.vpf", 2, 1, 2, 3, 4, 0);
    const StopOutcome r = init1(false, false);
    ASSERT_FALSE(r.stopped) << all(r);
    TSVAR::TSFILE& t = TSVAR::TS[0];
    ASSERT_EQ(t.NROWVPF, 2);
    EXPECT_EQ(t.PNT[1].ID, "wellB");  // quoted, text after it dropped

    const std::string res = dir().string();
    auto period = [&](const char* from, const char* to, double ha, double hb) {
        t.PNT[0].HCALC = ha;
        t.PNT[1].HCALC = hb;
        const StopOutcome o = run_captured([&] {
            TSERIE1INIT2(false, false, res, "");
            TSERIE1WRITE(0, false, kNoFlo, res, "", from, to);
        });
        ASSERT_FALSE(o.stopped) << all(o);
    };
    // A steady-state first period has blank from- and to-dates: no row, no
    // error.
    period("", "", 9.0, 9.0);
    period("20000101", "20000201", 1.25, 2.5);
    // A period whose date word is no date yields no row anywhere.
    period("STEADY-STATE", "STEADY-STATE", 0.0, 0.0);
    // -999.5 is the series' no-data value: written as the no-flow head.
    period("20000201", "20000301", 1.75, -999.5);
    const StopOutcome e = run_captured([&] {
        TSERIE1WRITE(1, false, kNoFlo, res, "", "", "");
        TSERIE1CLOSE();
    });
    ASSERT_FALSE(e.stopped) << all(e);

    const std::vector<std::string> list = lines("wells.vpf");
    ASSERT_EQ(list.size(), 12u);
    EXPECT_EQ(list[9], "4,TXT");
    EXPECT_EQ(list[10], "10.000,20.000,1,'VPF1_wellA',1.000000,0.000000,1");
    EXPECT_EQ(list[11], "30.000,40.000,2,'VPF1_wellB',1.000000,0.000000,2");

    // The series row at the first to-date belongs to the first period only.
    EXPECT_EQ(lines("vpf1_wellA.txt"),
              (std::vector<std::string>{"         2", "3", "Date,-999", "Measure,  -999.5000    ",
                                        "Computed_Head,  -9999.000    ",
                                        " 20000201000000    2.000000        1.250000    ",
                                        " 20000301000000    6.000000        1.750000    "}));
    // No measurement in the first period: the mean is the no-data value.
    EXPECT_EQ(lines("vpf1_wellB.txt"),
              (std::vector<std::string>{"         2", "3", "Date,-999", "Measure,  -999.5000    ",
                                        "Computed_Head,  -9999.000    ",
                                        " 20000201000000   -999.5000        2.500000    ",
                                        " 20000301000000    4.000000       -9999.000    "}));
    EXPECT_TRUE(std::filesystem::exists(dir() / "timeseries" / "timeseries_collect.txt"));
}

// A period runs from after its from-date up to its to-date: a measurement
// dated on the from-date of the first period lies before it, one on the
// shared date of two periods belongs to the earlier one.
TEST_F(TimeSeries, AMeasurementOnAFromDateLiesBeforeThePeriod) {
    put("pts.vpf", "1\n4\nX\nY\nLAYER\nID\n4 txt\n10 20 1 pz\n");
    put("pz.txt", "2\n2\ndate -999\nhead -999.5\n20000101 100.0\n20000110 2.0\n20000201 4.0\n20000301 8.0\n");
    add_file("pts.vpf", 2, 1, 2, 3, 4, 0);
    ASSERT_FALSE(init1(false, false).stopped);
    const std::string res = dir().string();
    for (const auto& window : {std::pair{"20000101", "20000201"}, std::pair{"20000201", "20000301"}}) {
        TSVAR::TS[0].PNT[0].HCALC = 1.0;
        const StopOutcome o = run_captured([&] {
            TSERIE1INIT2(false, false, res, "");
            TSERIE1WRITE(0, false, kNoFlo, res, "", window.first, window.second);
        });
        ASSERT_FALSE(o.stopped) << all(o);
    }
    ASSERT_FALSE(run_captured([&] {
                     TSERIE1WRITE(1, false, kNoFlo, res, "", "", "");
                     TSERIE1CLOSE();
                 }).stopped);
    const std::vector<std::string> f = lines("vpf1_pz.txt");
    ASSERT_EQ(f.size(), 7u);
    EXPECT_EQ(f[5], " 20000201000000    3.000000        1.000000    ");
    EXPECT_EQ(f[6], " 20000301000000    8.000000        1.000000    ");
}

TEST_F(TimeSeries, PointNumbersContinueOverFilesAndAFixedLayerNeedsNoColumn) {
    put("a.vpf", "2\n2\nX\nY\n0 txt\n1 1\n2 2\n");
    put("b.vpf", "1\n2\nX\nY\n0 txt\n3 3\n");
    add_file("a.vpf", 1, 1, 2, -2, 9, 9);  // columns beyond the file: none
    add_file("b.vpf", 1, 1, 2, -2, 0, 0);
    const StopOutcome r = init1(false, true);
    ASSERT_FALSE(r.stopped) << all(r);
    EXPECT_NE(r.out.find("Modellayer fixed to: 2"), std::string::npos);
    EXPECT_EQ(TSVAR::TS[0].IMCOL, 0);
    EXPECT_EQ(TSVAR::TS[0].IVCOL, 0);
    EXPECT_DOUBLE_EQ(TSVAR::TS[0].PNT[0].MEAS, kNoFlo);
    EXPECT_DOUBLE_EQ(TSVAR::TS[0].PNT[0].WGHT, 1.0);
    EXPECT_EQ(TSVAR::TS[0].PNT[1].ILAY, 2);
    EXPECT_EQ(TSVAR::TS[1].PNT[0].ID, "Location_3");
}

TEST_F(TimeSeries, FaultyInputStopsWithItsMessage) {
    struct Case {
        const char* name;
        std::string text;
        int type, il, im;
        bool lpest, lss;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"transient type 1", "1\n3\nX\nY\nL\n0 txt\n1 2 1\n", 1, 3, 0, false, false, "Error wrong vpftype given 1"},
        {"estimation without series", "1\n4\nX\nY\nL\nID\n0 txt\n1 2 1 a\n", 2, 3, 4, true, false,
         "IEXT should be assigned to any column"},
        {"too few items", "1\n3\nX\nY\nL\n0 txt\n1 2\n", 1, 3, 0, false, true,
         "Error occured in VPF, syntax is at least: X,Y,Layer,Measure,Weight"},
        {"empty layer field", "1\n4\nX\nY\nL\nH\n0 txt\n1,2,,5\n", 1, 3, 4, false, true,
         "Missing proper column expressing the LAYER identification in timeserie VPF (record:1)"},
        {"layer column beyond the file", "1\n2\nX\nY\n0 txt\n1 2\n", 1, 3, 0, false, true,
         "Column for Layer exceeds total number of columns"},
        // A negative column of the series identification is taken by its
        // magnitude: beyond the record's fields it reads as missing.
        {"identification column beyond the fields", "1\n4\nX\nY\nL\nID\n1 txt\n1 2 1 a\n", 2, 3, -99999, false,
         false, "Missing proper column expressing the IDENTIFICATION in timeserie VPF (record:1)"},
        // Counts of records the file cannot hold, refused before they size
        // the points or the names (gigabytes at the end of the int range).
        {"points beyond the file", "2147483647\n3\nX\nY\nL\n0 txt\n1 2 1\n", 1, 3, 0, false, true,
         "NLINES (2147483647) exceeds what the file can hold: "},
        {"names beyond the file", "1\n2147483647\nX\nY\nL\n0 txt\n1 2 1\n", 1, 3, 0, false, true,
         "NATTRIBUTES (2147483647) exceeds what the file can hold: "},
        {"points and names beyond the file", "40\n3\nX\nY\nL\n0 txt\n1 2 1\n", 1, 3, 0, false, true,
         "NLINES (40) exceeds what the file can hold: "},
    };
    for (const Case& c : cases) {
        TSVAR::TS.clear();
        put("bad.vpf", c.text);
        add_file("bad.vpf", c.type, 1, 2, c.il, c.im, 0);
        const StopOutcome o = init1(c.lpest, c.lss);
        EXPECT_TRUE(o.stopped) << c.name;
        EXPECT_EQ(o.status, 1) << c.name;
        EXPECT_NE(all(o).find(c.message), std::string::npos) << c.name << ": " << all(o);
        if (std::string(c.name).find("beyond the file") != std::string::npos) {
            EXPECT_NE(all(o).find("bad.vpf"), std::string::npos) << all(o);
        }
        if (std::string(c.name) == "empty layer field") {
            EXPECT_NE(o.out.find("STOP ERROR READING VPF FILE AT LINE          1 ITEM          3"), std::string::npos)
                << o.out;
        }
        fio::close_all();
    }
}

TEST_F(TimeSeries, CollectRowOfAnotherFileStopsTheMerge) {
    put("w.vpf", "1\n4\nX\nY\nL\nID\n0 txt\n1 2 1 p\n");
    add_file("w.vpf", 2, 1, 2, 3, 4, 0);
    ASSERT_FALSE(init1(false, false).stopped);
    const std::string res = dir().string();
    ASSERT_FALSE(run_captured([&] {
                     TSERIE1INIT2(false, false, res, "");
                     TSERIE1WRITE(0, false, kNoFlo, res, "", "20000101", "20000201");
                 }).stopped);
    // The row names file 2 where file 1 is expected.
    fio::close(TSVAR::IUCOLLECT);
    const std::filesystem::path collect = dir() / "timeseries" / "timeseries_collect.txt";
    std::vector<std::string> rows = vesk_test::read_lines(collect);
    ASSERT_EQ(rows.size(), 4u);
    rows[3].replace(9, 1, "2");
    std::string text;
    for (const std::string& l : rows) text += l + "\n";
    vesk_test::write_file(collect, text);
    int iu = 0;
    ASSERT_FALSE(run_captured([&] { VESK_UTL::VESK_UTL_OPENASC(iu, collect.string(), "A"); }).stopped);
    TSVAR::IUCOLLECT = iu;
    const StopOutcome o = run_captured([&] { TSERIE1WRITE(1, false, kNoFlo, res, "", "", ""); });
    EXPECT_TRUE(o.stopped);
    EXPECT_NE(all(o).find(" Position of VPF number does not match in timeseries_collect"), std::string::npos)
        << all(o);
}

TEST_F(TimeSeries, NoMeasurementFilesTouchNothing) {
    TSVAR::IIPF = 0;
    const StopOutcome o = run_captured([&] {
        TSERIE1INIT1(false, false, kNoFlo);
        TSERIE1INIT2(true, false, dir().string(), "");
        TSERIE1WRITE(1, false, kNoFlo, dir().string(), "", "", "");
        TSERIE1CLOSE();
    });
    EXPECT_FALSE(o.stopped);
    EXPECT_EQ(o.out, "");
    EXPECT_FALSE(std::filesystem::exists(dir() / "timeseries"));
}

}  // namespace
