// Heads at measurement points, from the run file to the series files: the
// square recharge model of the run-file case with a measurement point file.
// The computed head of every point must be the head of the cell it lies in,
// as the run saves it in its head rasters, at the end of each stress period.
#include <cmath>
#include <sstream>

#include "model_case.hpp"
#include "raster_probe.hpp"

namespace {

using namespace modeltest;


std::vector<std::string> fields_of(const std::string& row) {
    std::vector<std::string> f;
    std::stringstream in(row);
    for (std::string item; std::getline(in, item, ',');) f.push_back(item);
    return f;
}

TEST(HeadTimeSeries, SteadyPointFileHoldsTheHeadsOfTheNamedCells) {
    const RunResult r = run_case("tseries", "steady.run");
    ASSERT_EQ(r.status, 0) << r.console;
    const fs::path out = r.dir / "out";
    const std::vector<std::string> lines = vesk_test::read_lines(out / "timeseries" / "pts.vpf");
    // The third point lies off the grid: two rows.
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(std::stoi(lines[0]), 2);
    EXPECT_EQ(lines[7], "COMPUTED_HEAD");
    const double xy[2][3] = {{1250.0, 1550.0, 10.5}, {1650.0, 1150.0, 10.25}};
    for (int p = 0; p < 2; ++p) {
        const std::vector<std::string> f = fields_of(lines[static_cast<std::size_t>(13 + p)]);
        ASSERT_EQ(f.size(), 10u) << lines[static_cast<std::size_t>(13 + p)];
        EXPECT_DOUBLE_EQ(std::stod(f[0]), xy[p][0]);
        EXPECT_DOUBLE_EQ(std::stod(f[3]), xy[p][2]);
        const double h = raster_value_at(out / "head" / "head_steady-state_l1.vgf", xy[p][0], xy[p][1]);
        EXPECT_NEAR(std::stod(f[5]), h, 2e-5) << "point " << p + 1;
        EXPECT_NEAR(std::stod(f[6]), h - xy[p][2], 2e-5);
        EXPECT_EQ(f[9], std::to_string(p + 1));
    }
}

TEST(HeadTimeSeries, TransientLocationFilesHoldTheHeadOfEachPeriod) {
    const RunResult r = run_case("tseries", "transient.run");
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_NE(r.console.find("* Assigned 2 locations from total of 2"), std::string::npos) << r.console;
    const fs::path ts = r.dir / "out" / "timeseries";
    const std::vector<std::string> list = vesk_test::read_lines(ts / "wells.vpf");
    ASSERT_EQ(list.size(), 12u);
    EXPECT_EQ(list[10], "1250.000,1550.000,1,'VPF1_pa',1.000000,0.000000,1");

    const char* ids[2] = {"pa", "pb"};
    const double xy[2][2] = {{1250.0, 1550.0}, {1650.0, 1150.0}};
    const char* periods[2] = {"20000101", "20000111"};
    for (int p = 0; p < 2; ++p) {
        const std::vector<std::string> loc = vesk_test::read_lines(ts / ("vpf1_" + std::string(ids[p]) + ".txt"));
        ASSERT_EQ(loc.size(), 7u) << ids[p];
        EXPECT_EQ(std::stoi(loc[0]), 2);
        EXPECT_EQ(loc[2], "Date,-999");
        EXPECT_EQ(loc[3].rfind("Measure,", 0), 0u);
        EXPECT_EQ(loc[4].rfind("Computed_Head,", 0), 0u);
        for (int k = 0; k < 2; ++k) {
            std::istringstream row(loc[static_cast<std::size_t>(5 + k)]);
            std::string date;
            double mean = 0.0, head = 0.0;
            row >> date >> mean >> head;
            EXPECT_EQ(date, std::string(periods[k]) + "000000");
            const double h = raster_value_at(r.dir / "out" / "head" / ("head_" + std::string(periods[k]) + "_l1.vgf"),
                                            xy[p][0], xy[p][1]);
            EXPECT_NEAR(head, h, 2e-5) << ids[p] << " period " << k + 1;
        }
    }
    // The collect file of the periods stays beside the series.
    EXPECT_TRUE(fs::exists(ts / "timeseries_collect.txt"));
}

TEST(HeadTimeSeries, ASteadyFirstPeriodGivesNoRowAndEverySeriesIsWritten) {
    // The steady-state period has no from- and to-date: its block in the
    // collect file carries blank dates and gives no row, and the series of
    // the transient periods are written for every point of both files, the
    // one without measured series included.
    const RunResult r = run_case("tseries", "mixed.run");
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_EQ(r.console.find("Error"), std::string::npos) << r.console;
    EXPECT_NE(r.console.find("* Assigned 1 locations from total of 2"), std::string::npos) << r.console;
    const fs::path ts = r.dir / "out" / "timeseries";
    EXPECT_EQ(count_of(read_file(ts / "timeseries_collect.txt"), "FROM-DATE"), 3u) << "one block per period";

    struct Location {
        const char* file;
        bool measured;  // the measurement file has associated series
        double x, y;
    };
    const Location locations[] = {
        {"vpf1_pa.txt", true, 1250.0, 1550.0},
        {"vpf1_pb.txt", true, 1650.0, 1150.0},
        {"vpf2_pc.txt", false, 1450.0, 1350.0},
    };
    const char* periods[2] = {"20000101", "20000111"};
    for (const Location& l : locations) {
        SCOPED_TRACE(l.file);
        const std::vector<std::string> loc = vesk_test::read_lines(ts / l.file);
        const std::size_t head_lines = l.measured ? 5 : 4;
        ASSERT_EQ(loc.size(), head_lines + 2) << "a row for each transient period only";
        EXPECT_EQ(std::stoi(loc[0]), 2);
        EXPECT_EQ(loc[2], "Date,-999");
        EXPECT_EQ(loc[3].rfind(l.measured ? "Measure," : "Computed_Head,", 0), 0u) << loc[3];
        for (int k = 0; k < 2; ++k) {
            std::istringstream row(loc[head_lines + static_cast<std::size_t>(k)]);
            std::string date;
            double mean = 0.0, head = 0.0;
            row >> date >> mean >> head;
            EXPECT_EQ(date, std::string(periods[k]) + "000000");
            const double h = raster_value_at(r.dir / "out" / "head" / ("head_" + std::string(periods[k]) + "_l1.vgf"),
                                            l.x, l.y);
            EXPECT_NEAR(head, h, 2e-5) << "period " << k + 2;
        }
    }
    // The point off the grid has no series.
    EXPECT_FALSE(fs::exists(ts / "vpf2_far.txt"));
}

}  // namespace

namespace {

// A measurement that holds its series' no-data value (-999) is missing: it
// takes no part in the mean of its period. The heads stay at the starting
// 10 m (no stress, sides held at 10), so the single evaluation's objective
// is that of the means alone: 0 for (10.02 + 9.98)/2 in January, 0.05^2 for
// (10.0 + 10.1)/2 in February, where 10.0, -999 and 10.1 were measured; a
// period with nothing but -999 has no mean and no residual.
TEST(HeadTimeSeries, AMissingMeasurementTakesNoPartInItsPeriodsMean) {
    const RunResult r = run_case("tseries", "gap.run");
    ASSERT_EQ(r.status, 0) << r.console;
    const std::vector<std::string> loc = vesk_test::read_lines(r.dir / "out" / "timeseries" / "vpf1_pg.txt");
    ASSERT_EQ(loc.size(), 9u);
    const struct {
        const char* date;
        double mean;
    } rows[] = {{"20000131000000", 10.0}, {"20000301000000", 10.05}, {"20000331000000", -999.0}};
    for (std::size_t k = 0; k < std::size(rows); ++k) {
        std::istringstream row(loc[5 + k]);
        std::string date;
        double mean = 0.0, head = 0.0;
        row >> date >> mean >> head;
        EXPECT_EQ(date, rows[k].date);
        EXPECT_NEAR(mean, rows[k].mean, 1e-6) << rows[k].date;
        EXPECT_NEAR(head, 10.0, 1e-6) << rows[k].date;
    }
    EXPECT_TRUE(has_line(r.console, "TOTAL Objective Function Value : 0.2500000E-02")) << r.console;
    EXPECT_TRUE(has_line(r.console, "MEAN Objective Function Value  : 0.1250000E-02 (n=2)"));
}

}  // namespace
