// Lake package pieces that a model run cannot reach at every edge: the
// stage-volume-area lookups at the ends of a table, the ramp of a specified
// outflow, and the lines of the lake gage files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "fio_units.hpp"
#include "grid_fixture.hpp"
#include "gwf2lak7.hpp"
#include "vesk_test_support.hpp"

namespace {

using GWFLAKMODULE::GWFLAKMODULE_DATA;

// One lake whose table starts at stage 10 (volume 100, so a smaller volume
// lies below the table) and rises by 0.1 per row; the area grows with the
// row so that interpolated and copied values differ.
struct LakeTable : ::testing::Test {
    GWFLAKMODULE_DATA D;
    GWFLAKMODULE_DATA* saved = nullptr;
    void SetUp() override {
        saved = GWFLAKMODULE::g;
        D.NLAKES = 1;
        D.TABSTAGE.allocate(151, 1);
        D.TABVOL.allocate(151, 1);
        D.TABAREA.allocate(151, 1);
        for (int r = 1; r <= 151; ++r) {
            D.TABSTAGE(r, 1) = 10.0 + 0.1 * (r - 1);
            D.TABVOL(r, 1) = 100.0 + 1000.0 * (r - 1);
            D.TABAREA(r, 1) = 1000.0 * r;
        }
        GWFLAKMODULE::g = &D;
    }
    void TearDown() override { GWFLAKMODULE::g = saved; }
};

TEST_F(LakeTable, LookupsInterpolateBetweenEveryPairOfRowsAndClampBelowTheFirst) {
    const struct {
        const char* where;
        double stage, volume, area;
    } cases[] = {
        {"row 1", 10.0, 100.0, 1000.0},
        {"between rows 1 and 2", 10.05, 600.0, 1500.0},
        {"row 150", 24.9, 149100.0, 150000.0},
        // The last pair of rows is interpolated like every other.
        {"between rows 150 and 151", 24.95, 149600.0, 150500.0},
        {"row 151", 25.0, 150100.0, 151000.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        EXPECT_NEAR(VOLTERP(c.stage, 1), c.volume, 1e-6);
        EXPECT_NEAR(FINTERP(c.stage, 1), c.area, 1e-6);
        EXPECT_NEAR(STGTERP(c.volume, 1), c.stage, 1e-9);
    }
    // Below the first row the first row holds, not the last.
    EXPECT_DOUBLE_EQ(VOLTERP(9.0, 1), 100.0);
    EXPECT_DOUBLE_EQ(FINTERP(9.0, 1), 1000.0);
    EXPECT_DOUBLE_EQ(STGTERP(50.0, 1), 10.0);
    // Above the table the top area carries the volume on.
    EXPECT_DOUBLE_EQ(VOLTERP(26.0, 1), 150100.0 + 151000.0);
    EXPECT_DOUBLE_EQ(FINTERP(26.0, 1), 151000.0);
    EXPECT_DOUBLE_EQ(STGTERP(150100.0 + 151000.0, 1), 26.0);
    // A lake within its table never holds nothing.
    D.TABVOL(1, 1) = 0.0;
    EXPECT_GT(VOLTERP(10.0, 1), 0.0);
}

TEST(LakeOutflow, SpecifiedOutflowRampsInOverTwoUnitsAboveTheOutlet) {
    const struct {
        double stage, flow, slope;
    } cases[] = {{5.0, 0.0, 0.0}, {4.0, 0.0, 0.0}, {6.0, 75.0, 50.0}, {7.0, 100.0, 0.0}, {9.0, 100.0, 0.0}};
    for (const auto& c : cases) {
        double dq = -1.0;
        EXPECT_DOUBLE_EQ(FXLKOT_TERP(c.stage, 5.0, 100.0, dq), c.flow) << c.stage;
        EXPECT_DOUBLE_EQ(dq, c.slope) << c.stage;
    }
}

// The gage files of lake 1 after a step that ended at stage 12.5.
struct LakeGageFile : LakeTable {
    std::filesystem::path dir;
    void SetUp() override {
        LakeTable::SetUp();
        dir = std::filesystem::temp_directory_path() / ("vesk_lakgage_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        D.LKSTGIN.allocate(1);
        D.LKSTGIN(1) = 11.0f;
        for (auto* a : {&D.LAKSTG, &D.LKPRECQ, &D.LKEVAPQ, &D.LKSEEPQ, &D.LKUZFINF, &D.LKWITHDRQ}) a->allocate(1);
        for (auto* a : {&D.LKVOLUME, &D.LKVOLBEGS, &D.LKRUNOFF, &D.LKGWIN, &D.LKGWOUT, &D.LKSWIN, &D.LKSWOUT,
                        &D.LKFLXIN, &D.LKSUMCOND, &D.LKPCTERR, &D.LKDSTG, &D.LKVOLCHG, &D.CUMDSTG, &D.LKVOLINIT,
                        &D.CUMPCTERR, &D.LAKUZRO, &D.LKCELLAREA}) {
            a->allocate(1);
        }
        D.LKPRECIP.allocate(1);
        D.LKVOLUME(1) = 2000.0f;
        D.LAKSTG(1) = 12.5;
        D.LKVOLBEGS(1) = 1000.0f;
        D.LKPRECQ(1) = 30.0;
        D.LKEVAPQ(1) = 10.0;
        D.LKGWIN(1) = 2.0f;
        D.LKGWOUT(1) = 1.0f;
        D.LKFLXIN(1) = 40.0f;
        D.LKSUMCOND(1) = 7.0f;
        D.LKDSTG(1) = 0.5f;
        D.LKVOLCHG(1) = 1000.0f;
        D.CUMDSTG(1) = 1.5f;
        D.LKVOLINIT(1) = 500.0f;
    }
    void TearDown() override {
        fio::close_all();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        LakeTable::TearDown();
    }
    std::vector<std::string> lines(int unit, const char* name) {
        fio::close(unit);
        std::istringstream in(vesk_test::read_file(dir / name));
        std::vector<std::string> v;
        for (std::string l; std::getline(in, l);) v.push_back(l);
        return v;
    }
};

TEST_F(LakeGageFile, HeadAndRecordsFollowTheOutputType) {
    const int u0 = 61, u3 = 62, u4 = 63;
    ASSERT_EQ(fio::open(u0, (dir / "type0.txt").string()), 0);
    ASSERT_EQ(fio::open(u3, (dir / "type3.txt").string()), 0);
    ASSERT_EQ(fio::open(u4, (dir / "type4.txt").string()), 0);
    const LakeGage g0{.number = 1, .lake = 1, .unit = u0, .outtype = 0};
    const LakeGage g3{.number = 2, .lake = 1, .unit = -u3, .outtype = 3};
    const LakeGage g4{.number = 3, .lake = 1, .unit = -u4, .outtype = 4};
    for (const LakeGage& g : {g0, g3, g4}) {
        SGWF2LAK7GAGEHEAD(g, true, 0, 0);
        SGWF2LAK7GAGEREC(g, 0, 10.0f, 10.0f);
    }
    const auto t0 = lines(u0, "type0.txt");
    ASSERT_EQ(t0.size(), 4u);
    EXPECT_EQ(t0[0], " \"GAGE No.  1:  Lake No. =   1 \"");
    EXPECT_EQ(t0[1], "    \"DATA: Time       Stage(H)         Volume \"");
    // Time 0 with the initial stage and the volume after the input.
    EXPECT_EQ(t0[2], "     0.0000000E+00     11.0000000  2.0000000E+03");
    EXPECT_EQ(t0[3], "     1.0000000E+01     12.5000000  2.0000000E+03");

    // Type 3: volumes of the step, then the changes of the step and since
    // the start.
    const auto t3 = lines(u3, "type3.txt");
    ASSERT_EQ(t3.size(), 4u);
    EXPECT_NE(t3[1].find("Lake-Inflx    Total-Cond.       Del-H-TS       Del-V-TS      Del-H-Cum      Del-V-Cum  "
                         "Cum-Prcnt-Err \""),
              std::string::npos);
    std::istringstream zero(t3[2]);
    int values = 0;
    for (std::string w; zero >> w;) ++values;
    EXPECT_EQ(values, 18);
    std::istringstream rec(t3[3]);
    std::vector<double> v;
    for (std::string w; rec >> w;) v.push_back(std::stod(w));
    const std::vector<double> want = {10.0, 12.5, 2000.0, 300.0, 100.0, 0.0, 20.0, 10.0, 0.0,
                                      0.0,  0.0,  40.0,   7.0,   0.5,   1000.0, 1.5, 1500.0, 0.0};
    ASSERT_EQ(v.size(), want.size());
    for (std::size_t i = 0; i < v.size(); ++i) EXPECT_NEAR(v[i], want[i], 1e-6) << "column " << i + 1;

    // Type 4: rates, the volume change and the influx per unit time.
    const auto t4 = lines(u4, "type4.txt");
    ASSERT_EQ(t4.size(), 4u);
    std::istringstream rec4(t4[3]);
    v.clear();
    for (std::string w; rec4 >> w;) v.push_back(std::stod(w));
    const std::vector<double> want4 = {10.0, 12.5, 2000.0, 100.0, 30.0, 10.0, 0.0, 2.0,
                                       1.0,  0.0,  0.0,    0.0,   4.0,  7.0,  0.0};
    ASSERT_EQ(v.size(), want4.size());
    for (std::size_t i = 0; i < v.size(); ++i) EXPECT_NEAR(v[i], want4[i], 1e-6) << "column " << i + 1;
}

TEST_F(LakeGageFile, AGageOfAMissingLakeGetsAWarningAndNothingElse) {
    const int u = 64;
    ASSERT_EQ(fio::open(u, (dir / "none.txt").string()), 0);
    const int iout = 65;
    ASSERT_EQ(fio::open(iout, (dir / "list.txt").string()), 0);
    SGWF2LAK7GAGEHEAD({.number = 4, .lake = 2, .unit = u, .outtype = 0}, true, 0, iout);
    SGWF2LAK7GAGEHEAD({.number = 5, .lake = 1, .unit = u, .outtype = 0}, false, 0, iout);
    EXPECT_TRUE(lines(u, "none.txt").empty());
    const auto l = lines(iout, "list.txt");
    const std::string text = [&] {
        std::string t;
        for (const auto& s : l) t += s + "\n";
        return t;
    }();
    EXPECT_NE(text.find("  *** WARNING ***   GAGE   4 NOT LOCATED ON ACTIVE LAKE\n          NO DATA WILL BE WRITTEN TO UNIT  64\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  *** WARNING ***   GAGE   5 SPECIFIED, YET LAKES NOT ACTIVE\n"), std::string::npos) << text;
}

// The seepage of a lake cell in a transient step is weighted between the
// stage at the start of the step and the current one. A lake cell over a
// cell head of 8 and bed at 5 with conductance 2: 4 at the old stage 10, 8
// at the new stage 12. A lateral cell of a layer from 10 to 0 m with a lake
// bottom of 2 (the conductance per metre of wetted height 0.5, so 4) at cell
// head 6: 8 at the old stage, 12 at the new one.
TEST(LakeSeepage, WeightsTheOldAndNewStagesByTheta) {
    gridtest::MemoryGrid grid{1, 1, 1};
    grid.G.LAYBOT.allocate(1);
    grid.G.LAYBOT(1) = 1;
    grid.G.LAYTHD.allocate(1);
    grid.G.ZBOT.allocate(1, 1, {0, 1});
    grid.G.ZBOT(1, 1, 0) = 10.0f;
    GWFLAKMODULE_DATA D;
    GWFLAKMODULE_DATA* saved = GWFLAKMODULE::g;
    GWFLAKMODULE::g = &D;
    for (auto* a : {&D.LAKSTG, &D.LAKSTGI, &D.LKAVLH, &D.LKAVLHD}) a->allocate(1);
    D.LKSUMCOND.allocate(1);
    const double delh = 0.01;
    const struct {
        int iclass;
        double s0, s, cond, bed, cellbot, q0, q, dq;
    } cases[] = {
        {0, 10.0, 12.0, 2.0, 5.0, 0.0, 4.0, 8.0, 2.0},
        {1, 8.0, 9.0, 0.5, 0.0, 2.0, 8.0, 12.0, 4.0},
    };
    for (const auto& c : cases) {
        for (const double theta : {1.0, 0.75, 0.5}) {
            SCOPED_TRACE(testing::Message() << "class " << c.iclass << " theta " << theta);
            D.LAKSTGI(1) = c.s0;
            D.LAKSTG(1) = c.s;
            int limflag = 0;
            double cond = c.cond, seep = 0.0, seepd = 0.0;
            double head = c.iclass == 0 ? 8.0 : 6.0;
            GET_FLOBOT(1, 1, 1, c.iclass, limflag, cond, seep, seepd, delh, 1e-9, head, theta, 1, 0, 0.0, 1.0, 0,
                       c.bed, c.cellbot);
            EXPECT_NEAR(seep, theta * c.q + (1.0 - theta) * c.q0, 1e-9);
            EXPECT_NEAR(seepd, theta * (c.q + c.dq * delh) + (1.0 - theta) * c.q0, 1e-9);
        }
    }
    // A cell head below the lakebed: the bed stands in for the head, and the
    // seepage is marked as limited, as soon as the head is below the bed.
    for (const double head0 : {4.5, 4.99}) {
        D.LAKSTGI(1) = 10.0;
        D.LAKSTG(1) = 12.0;
        int limflag = 0;
        double cond = 2.0, seep = 0.0, seepd = 0.0, head = head0;
        GET_FLOBOT(1, 1, 1, 0, limflag, cond, seep, seepd, delh, 1e-9, head, 1.0, 1, 0, 0.0, 1.0, 0, 5.0, 0.0);
        EXPECT_EQ(limflag, 1) << head0;
        EXPECT_NEAR(seep, (12.0 - 5.0) * 2.0, 1e-9) << head0;
    }
    GWFLAKMODULE::g = saved;
}

}  // namespace
