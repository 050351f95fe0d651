// Lakes. The column cases hold one lake over a 100 m cell whose lakebed
// (bottom 10) has a leakance of 0.001 /d, so C = 10 m2/d; rain 0.01 and
// evaporation 0.004 m/d, steps of 100 d, stage 12 at the start, THETA 1.
//   head held below the lakebed: the seepage is C (S - 10) whatever the head,
//   so 100 (Sn - Sn-1) = 60 - 10 (Sn - 10), Sn = 10 + (100 (Sn-1 - 10) + 60) / 110;
//   head above the lakebed: lake and cell (storage 0.001, draining to 10.5
//   through 50 m2/d) are solved together.
// The row case builds the lake's stage-volume-area table from three cells
// whose lake cells end at 10, 11 and 12 (top 20): 150 steps of 40/150, the
// rows nearest to 11 and 12 moved onto them.
#include <cstdio>

#include "lake_case.hpp"
#include "model_case.hpp"

namespace {

using namespace modeltest;

using lakecase::influx_rows;
using lakecase::lake_flow_rows;
using lakecase::lake_rows;
using lakecase::stage_rows;

// The records of a gage file: the numbers of every line without quotes.
std::vector<std::vector<double>> gage_lines(const std::string& text) {
    std::vector<std::vector<double>> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.find('"') != std::string::npos) continue;
        std::istringstream f(line);
        std::vector<double> v;
        for (double x = 0; f >> x;) v.push_back(x);
        if (!v.empty()) rows.push_back(v);
    }
    return rows;
}

// The reaches of every stream listing, step after step: flow into the
// reach, to the aquifer, out of it, overland runoff (the numbers after the
// layer, row, column, segment and reach).
std::vector<std::vector<double>> reach_rows(const std::string& lst) {
    std::vector<std::vector<double>> rows;
    std::istringstream in(lst);
    bool listing = false;
    for (std::string line; std::getline(in, line);) {
        if (line.find("STREAM LISTING") != std::string::npos) {
            listing = true;
            continue;
        }
        if (!listing) continue;
        std::istringstream f(line);
        std::vector<double> v;
        for (double x = 0; f >> x;) v.push_back(x);
        if (v.size() >= 9) {
            rows.emplace_back(v.begin() + 5, v.end());
        } else if (!rows.empty() && line.find_first_not_of(' ') == std::string::npos && v.empty()) {
            continue;
        } else if (line.find("LAYER") == std::string::npos && line.find("SEG.NO.") == std::string::npos &&
                   line.find_first_not_of(' ') != std::string::npos) {
            listing = false;
        }
    }
    return rows;
}

TEST(Lake, ClosedLakeStagesFollowTheirBalanceWithTheCellBelow) {
    const struct {
        std::string nam;
        double stage[5];
        double head[5];  // 0: the head is not checked
        double seepage[5];
    } cases[] = {
        {"below",
         {12.363636, 12.694215, 12.994741, 13.267946, 13.516315},
         {0, 0, 0, 0, 0},
         {23.6364, 26.9421, 29.9474, 32.6795, 35.1631}},
        {"above",
         {12.438489, 12.843210, 13.216800, 13.561652, 13.879979},
         {10.823376, 10.890423, 10.952696, 11.010180, 11.063241},
         {0, 0, 0, 0, 0}},
        // The table of the grid read from a file instead.
        {"tablein",
         {12.363636, 12.694215, 12.994741, 13.267946, 13.516315},
         {0, 0, 0, 0, 0},
         {23.6364, 26.9421, 29.9474, 32.6795, 35.1631}},
        // The settings read again after a negative THETA, from the line
        // alone: an iteration count of 0 takes the default.
        {"reread",
         {12.363636, 12.694215, 12.994741, 13.267946, 13.516315},
         {0, 0, 0, 0, 0},
         {23.6364, 26.9421, 29.9474, 32.6795, 35.1631}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nam);
        const RunResult r = run_case("lake", c.nam + ".nam");
        ASSERT_EQ(r.status, 0) << r.console;
        const std::string lst = r.text(c.nam + ".lst");
        const auto rows = stage_rows(lst, 1);
        const auto influx = influx_rows(lst, 1);
        const auto heads = read_heads(r.dir / (c.nam + ".hds"));
        const auto tables = read_budget_tables(r.dir / (c.nam + ".lst"));
        const auto terms = read_budget_file(r.dir / (c.nam + ".cbc"));
        ASSERT_EQ(rows.size(), 5u);
        ASSERT_EQ(influx.size(), 5u);
        ASSERT_EQ(heads.size(), 10u);
        ASSERT_EQ(tables.size(), 5u);
        for (std::size_t s = 0; s < 5; ++s) {
            SCOPED_TRACE(s + 1);
            EXPECT_NEAR(rows[s][0], c.stage[s], 1e-5);
            EXPECT_NEAR(influx[s][4], 0.0, 0.001) << "lake discrepancy of the step";
            // The stage stands in the lake cell of the head file.
            EXPECT_NEAR(heads[2 * s].at(1), c.stage[s], 1e-5);
            if (c.head[s] != 0) {
                EXPECT_NEAR(heads[2 * s + 1].at(1), c.head[s], 1e-5);
            }
            const double q = c.seepage[s] != 0 ? c.seepage[s] : 10.0 * (c.stage[s] - heads[2 * s + 1].at(1));
            EXPECT_NEAR(tables[s].in.at("LAKE  SEEPAGE"), q, 1e-3);
            EXPECT_EQ(tables[s].out.at("LAKE  SEEPAGE"), 0.0);
            EXPECT_LT(std::fabs(tables[s].discrepancy()), 0.001);
            const BudgetTerm* t = find_term(terms, "LAKE  SEEPAGE", static_cast<int>(s) + 1, 1);
            ASSERT_NE(t, nullptr);
            EXPECT_NEAR(t->at(1, 1, 2), q, 1e-3);
            EXPECT_EQ(t->at(1, 1, 1), 0.0f);
        }
        EXPECT_NE(lst.find("   2  1  1  1  6    1.00E+02  1.00E+02  1.00E-03  1.00E+01            1.000E+01\n\n\n"
                           "     NOTE: INFORMATION ABOUT CALCULATED LAKE/AQUIFER CONDUCTANCES WHEN USING BCF PACKAGE "
                           "FOLLOWS: \n\n IF WETDRY FLAG NOT TURNED ON, VERTICAL LEAKANCES ARE NOT SAVED:\n"),
                  std::string::npos);
        EXPECT_EQ(has_line(lst, " WARNING: NSSITR OF 0 READ FOR THE LAKE STAGE SOLUTION; THE DEFAULT OF 100 IS USED"),
                  c.nam == "reread");
        EXPECT_TRUE(has_line(lst, " CLOSURE CRITERIA FOR LAKE STAGE (SSCNCR) =  " +
                                      std::string(c.nam == "reread" ? "1.000000E-06" : "1.000000E-05")));
        EXPECT_TRUE(has_line(lst, " DEFAULT VALUES FOR TRANSIENT ONLY SIMULATIONS ARE: NSSITR = 100 AND SSCNCR = 0.00001"));
    }
}

// THETA weights the seepage of the new and the old stage: with
// 100 (Sn - Sn-1) = 60 - 10 (t (Sn - 10) + (1 - t) (Sn-1 - 10)),
// Sn = 10 + ((100 - 10 (1 - t)) (Sn-1 - 10) + 60) / (100 + 10 t). A THETA
// of 0.5 is kept; one below it becomes 0 and the old stage alone drains.
TEST(Lake, ThetaOfOneHalfWeightsTheOldAndNewStagesEqually) {
    const struct {
        const char* given;
        double used;
        const char* echo;
    } cases[] = {{"0.5", 0.5, " THETA =  0.500"}, {"0.45", 0.0, " THETA =  0.000"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        const RunResult r = run_edited("lake", std::string("theta") + c.given, "below.nam", "closed.lak",
                                       "1 50\n1.0\n", std::string("1 50\n") + c.given + "\n");
        ASSERT_EQ(r.status, 0) << r.console;
        const std::string lst = r.text("below.lst");
        EXPECT_TRUE(has_line(lst, c.echo));
        const auto rows = stage_rows(lst, 1);
        ASSERT_EQ(rows.size(), 5u);
        const double t = c.used;
        double stage = 12.0;
        for (std::size_t s = 0; s < 5; ++s) {
            stage = 10.0 + ((100.0 - 10.0 * (1.0 - t)) * (stage - 10.0) + 60.0) / (100.0 + 10.0 * t);
            EXPECT_NEAR(rows[s][0], stage, 1e-5) << "step " << s + 1;
        }
    }
}

// The closed lake of the column over a second period that reuses the
// configuration and doubles the rain: the stage goes on from where the first
// period left it, each step by Sn = 10 + (100 (Sn-1 - 10) + P) / 110 with the
// period's net rain P (60, then 160 m3/d), and the seepage volumes keep
// adding up across the periods.
TEST(Lake, ASecondPeriodGoesOnFromTheStageAndVolumesTheFirstLeft) {
    const fs::path dir = copy_case("lake", "twoperiods");
    edit_file(dir, "column.dis", "2 1 1 1 4 2", "2 1 1 2 4 2");
    edit_file(dir, "column.dis", "500.0 5 1.0 TR", "500.0 5 1.0 TR\n200.0 2 1.0 TR");
    vesk_test::write_file(dir / "five.oc", read_file(dir / "five.oc") +
                                               "PERIOD 2 STEP 1\n  PRINT BUDGET\n  SAVE BUDGET\n"
                                               "PERIOD 2 STEP 2\n  PRINT BUDGET\n  SAVE BUDGET\n");
    vesk_test::write_file(dir / "closed.lak", read_file(dir / "closed.lak") + "-1 0 0\n0.02 0.004 0.0 0.0\n");
    vesk_test::write_file(dir / "below.ghb", read_file(dir / "below.ghb") + "-1\n");
    const RunResult r = run_in(dir, "below.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string lst = r.text("below.lst");
    const auto rows = stage_rows(lst, 1);
    ASSERT_EQ(rows.size(), 7u);
    double stage = 12.0;
    for (std::size_t s = 0; s < 7; ++s) {
        SCOPED_TRACE(s + 1);
        const double net = s < 5 ? (0.01 - 0.004) * 1.0e4 : (0.02 - 0.004) * 1.0e4;
        stage = 10.0 + (100.0 * (stage - 10.0) + net) / 110.0;
        EXPECT_NEAR(rows[s][0], stage, 1e-5);
    }
    std::istringstream in(lst);
    std::vector<double> step, total;
    for (std::string line, next; std::getline(in, line);) {
        if (line.rfind(" LAKE    INFLOW     OUTFLOW", 0) != 0 || !std::getline(in, next)) continue;
        std::istringstream ls(next);
        std::vector<double> v;
        for (double x = 0; ls >> x;) v.push_back(x);
        ASSERT_GE(v.size(), 3u) << next;
        (line.find("USE") != std::string::npos ? step : total).push_back(v[2]);
    }
    ASSERT_EQ(step.size(), 7u);
    ASSERT_EQ(total.size(), 7u);
    double sum = 0.0;
    for (std::size_t s = 0; s < 7; ++s) {
        sum += step[s];
        EXPECT_NEAR(total[s], sum, 1e-3 * sum) << "step " << s + 1;
    }
}

TEST(Lake, LayerPropertyFlowJoinsTheLakebedAndHalfTheCellBelowInSeries) {
    const RunResult r = run_case("lake", "belowlpf.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string lst = r.text("belowlpf.lst");
    EXPECT_TRUE(has_line(lst, "   2  1  1  1  6    1.00E+02  1.00E+02  1.00E-03  1.00E+01  2.00E+03  9.950E+00"));
    const auto rows = stage_rows(lst, 1);
    ASSERT_EQ(rows.size(), 5u);
    const double c = 1.0 / (1.0 / 10.0 + 1.0 / 2000.0);
    double stage = 12.0;
    for (std::size_t s = 0; s < 5; ++s) {
        stage = 10.0 + (100.0 * (stage - 10.0) + 60.0) / (100.0 + c);
        EXPECT_NEAR(rows[s][0], stage, 1e-5) << "step " << s + 1;
    }
}

TEST(Lake, SteadyLakeStandsWhereRainMeetsSeepage) {
    const RunResult r = run_case("lake", "ss.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string lst = r.text("ss.lst");
    const auto rows = stage_rows(lst, 1);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NEAR(rows[0][0], 16.0, 1e-5);
    EXPECT_NE(lst.find("  1.600000E+01  6.000006E+04     N/A (SS)   1.000000E+02  4.000000E+01"), std::string::npos);
    const auto tables = read_budget_tables(r.dir / "ss.lst");
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_NEAR(tables[0].in.at("LAKE  SEEPAGE"), 60.0, 1e-3);
    EXPECT_TRUE(has_line(lst, " MAXIMUM NUMBER OF STEADY-STATE ITERATIONS (NSSITR) =   100"));
}

TEST(Lake, TableFromTheGridGivesVolumesAreasAndStages) {
    const RunResult r = run_case("lake", "table.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string lst = r.text("table.lst");
    // Steps of 40/150 from 10, with the rows nearest to 11 and 12 on them.
    EXPECT_NE(lst.find("\n   1.00000E+01   0.00000E+00   1.00000E+04\n"), std::string::npos);
    EXPECT_NE(lst.find("\n   1.08000E+01   8.00000E+03   1.00000E+04\n   1.10000E+01   1.00000E+04   1.00000E+04\n"),
              std::string::npos);
    EXPECT_NE(lst.find("\n   1.18667E+01   2.73333E+04   2.00000E+04\n   1.20000E+01   3.00000E+04   2.00000E+04\n"),
              std::string::npos);
    // Period 1 keeps the initial stage 11.5 and its volume of 1E4 (1.5 + 0.5);
    // withdrawals of 2000 and 8000 m3 take it to 11.4 and to the bottom 11 of
    // the second cell, an augmentation of 35000 to 12.5 (1E4 (2.5 + 1.5 + 0.5)).
    const auto rows = stage_rows(lst, 1);
    const auto influx = influx_rows(lst, 1);
    ASSERT_EQ(rows.size(), 4u);
    ASSERT_EQ(influx.size(), 4u);
    const double stage[] = {11.5, 11.4, 11.0, 12.5};
    const double volume[] = {20000.0, 18000.0, 10000.0, 45000.0};
    const double area[] = {20000.0, 20000.0, 10000.0, 30000.0};
    for (std::size_t p = 0; p < 4; ++p) {
        SCOPED_TRACE(p + 1);
        EXPECT_NEAR(rows[p][0], stage[p], 1e-5);
        EXPECT_NEAR(rows[p][1], volume[p], 0.05);
        EXPECT_NEAR(influx[p][1], area[p], 0.5);
        EXPECT_NEAR(influx[p][4], 0.0, 0.001);
    }
    EXPECT_NE(lst.find(" REUSING LAKE CONFIGURATION DATA FROM LAST STRESS PERIOD\n"), std::string::npos);
}

TEST(Lake, ConnectedLakesShareOneLevelAboveTheirSill) {
    const RunResult r = run_case("lake", "pair.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string lst = r.text("pair.lst");
    const auto s1 = stage_rows(lst, 1), s2 = stage_rows(lst, 2);
    const auto f1 = influx_rows(lst, 1), f2 = influx_rows(lst, 2);
    ASSERT_EQ(s1.size(), 3u);
    ASSERT_EQ(s2.size(), 3u);
    ASSERT_EQ(f1.size(), 3u);
    ASSERT_EQ(f2.size(), 3u);
    // Lake 1 alone takes 0.1 m of rain per step; spread over both lakes,
    // (1E4 x 12.1 + 2E4 x 12.0) / 3E4 = 12.033333, and so on.
    const double stage[] = {12.033333, 12.066667, 12.1};
    for (std::size_t s = 0; s < 3; ++s) {
        SCOPED_TRACE(s + 1);
        EXPECT_NEAR(s1[s][0], stage[s], 1e-5);
        EXPECT_NEAR(s2[s][0], stage[s], 1e-5);
        EXPECT_NEAR(f1[s][0], -666.667, 0.01);
        EXPECT_NEAR(f2[s][0], 666.667, 0.01);
        EXPECT_NEAR(f1[s][4], 0.0, 0.001);
        EXPECT_NEAR(f2[s][4], 0.0, 0.001);
    }
    EXPECT_EQ(count_of(lst, "NUMBER OF CONNECTED LAKES IS  2"), 3u);
    EXPECT_EQ(count_of(lst, "\n   1 CONNECTED LAKE SET\n\n   2 LAKES:    1  2\n"), 3u);
}

TEST(Lake, AStreamThatEndsInALakeFillsIt) {
    // 8640 m3/d into 1E4 m2: 0.864 m a day.
    const RunResult r = run_case("lake", "inflow.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string lst = r.text("inflow.lst");
    const auto rows = stage_rows(lst, 1);
    const auto flows = lake_rows(lst, " LAKE    INFLOW     OUTFLOW      INFLOW     OUTFLOW       USE", 1);
    const auto influx = influx_rows(lst, 1);
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(flows.size(), 2u);
    ASSERT_EQ(influx.size(), 2u);
    for (std::size_t s = 0; s < 2; ++s) {
        SCOPED_TRACE(s + 1);
        EXPECT_NEAR(rows[s][0], 11.0 + 0.864 * static_cast<double>(s + 1), 1e-5);
        EXPECT_NEAR(flows[s][2], 8640.0, 0.01) << "surface-water inflow";
        EXPECT_NEAR(flows[s][3], 0.0, 0.0) << "surface-water outflow";
        EXPECT_NEAR(influx[s][4], 0.0, 0.001);
    }
    EXPECT_NE(lst.find("      LAKE     INFLOWING STREAM SEGMENT\n         1                  1\n\n MAXIMUM NUMBER OF "
                       "STREAMS INFLOWING TO A LAKE IS    1\n\n      LAKE     OUTFLOWING STREAM SEGMENT\n\n MAXIMUM "
                       "NUMBER OF STREAMS OUTFLOWING FROM A LAKE IS    0\n"),
              std::string::npos);
}

TEST(Lake, ADiversionFromASegmentThatEndsInALakeIsServedBeforeTheLakeTakesTheRest) {
    // Segment 1 carries 1000 m3/d towards the lake of 1E4 m2; segment 2
    // diverts from it by its priority rule and leaves the network. The
    // lake gains what the diversion leaves, a day at a time.
    const struct {
        const char* rule;  // priority and request of segment 2
        double diverted;
    } cases[] = {
        {"0 400.0", 400.0},    // the request
        {"0 1500.0", 1000.0},  // no more than there is
        {"-1 1500.0", 0.0},    // all or nothing
        {"-2 0.25", 250.0},    // a fraction of the outflow
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        const RunResult r = run_edited("lake", std::string("divert ") + c.rule, "divert.nam", "divert.sfr",
                                       "2 0 0 1 0 400.0 0 0 0", std::string("2 0 0 1 ") + c.rule + " 0 0 0");
        ASSERT_EQ(r.status, 0) << r.console;
        const std::string lst = r.text("divert.lst");
        const double gain = 1000.0 - c.diverted;
        const auto stages = stage_rows(lst, 1);
        const auto flows = lake_flow_rows(lst, 1);
        const auto influx = influx_rows(lst, 1);
        const auto reaches = reach_rows(lst);
        ASSERT_EQ(stages.size(), 2u);
        ASSERT_EQ(flows.size(), 2u);
        ASSERT_EQ(influx.size(), 2u);
        ASSERT_EQ(reaches.size(), 4u);
        for (std::size_t s = 0; s < 2; ++s) {
            SCOPED_TRACE(s + 1);
            EXPECT_NEAR(reaches[2 * s][2], 1000.0, 1e-3) << "segment 1 out";
            EXPECT_NEAR(reaches[2 * s + 1][0], c.diverted, 1e-3) << "segment 2 in";
            EXPECT_NEAR(flows[s][2], gain, 1e-3) << "surface-water inflow of the lake";
            EXPECT_NEAR(stages[s][0], 11.0 + gain / 1.0e4 * static_cast<double>(s + 1), 1e-5);
            EXPECT_NEAR(influx[s][4], 0.0, 0.001) << "lake discrepancy";
        }
    }
}

TEST(Lake, ARoutedSegmentHandsTheLakeTheVolumeOfAllItsSubSteps) {
    // One reach of 600 m, flow area = flow, sub-steps of 600 s, weight 1:
    // the outflow of a sub-step is (inflow + inflow before + outflow
    // before) / 3, from an empty channel with 9 m3/s coming in 3, 7, 25/3
    // and 79/9. The lake takes V = 600 (3 + 7) = 6000 m3 in the first step
    // of 1200 s and 600 (25/3 + 79/9) = 10266.67 in the second, not the last
    // sub-step's outflow times the step (21600 m3 came in, the channel holds
    // 600 (9 + 79/9) / 2 = 5333.33 at the end). Its bed lets 1 m2/s (S - 10) seep
    // to a cell below it, so with THETA 1 over 1E4 m2
    // 1E4 (Sn - Sn-1) = V - 1200 (Sn - 10): Sn = (1E4 Sn-1 + V + 12000) / 11200,
    // 11.428571 and 12.192177. The formulate step's stage sets the seepage,
    // so its inflow must be the volume of the sub-steps too.
    const RunResult r = run_case("lake", "routed.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string lst = r.text("routed.lst");
    const double out[4] = {3.0, 7.0, 25.0 / 3.0, 79.0 / 9.0};
    const auto reaches = reach_rows(lst);
    ASSERT_EQ(reaches.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(reaches[k][2], out[k], 1e-4) << "sub-step " << k + 1;
    const double volume[2] = {600.0 * (out[0] + out[1]), 600.0 * (out[2] + out[3])};
    const auto stages = stage_rows(lst, 1);
    const auto flows = lake_flow_rows(lst, 1);
    const auto influx = influx_rows(lst, 1);
    const auto tables = read_budget_tables(r.dir / "routed.lst");
    ASSERT_EQ(stages.size(), 2u);
    ASSERT_EQ(flows.size(), 2u);
    ASSERT_EQ(influx.size(), 2u);
    ASSERT_EQ(tables.size(), 2u);
    double stage = 11.0;
    for (std::size_t s = 0; s < 2; ++s) {
        SCOPED_TRACE(s + 1);
        stage = (1.0e4 * stage + volume[s] + 12000.0) / 11200.0;
        EXPECT_NEAR(flows[s][2], volume[s], 0.5) << "surface-water inflow of the step";
        EXPECT_NEAR(stages[s][0], stage, 1e-5);
        EXPECT_NEAR(tables[s].in.at("LAKE  SEEPAGE"), stage - 10.0, 1e-4);
        EXPECT_NEAR(influx[s][4], 0.0, 0.001) << "lake discrepancy";
    }
}

TEST(Lake, AReachBelowALakeCellThatHoldsWaterHasNoStreambedFlow) {
    // Two reaches in layer 2 with stage 10, bed bottom 8 and conductance
    // 100, each in a free cell joined to two cells held at 5 through 10 m2/d.
    // The first lies beneath the lake (stage 15 over a cell that ends at
    // 10) and exchanges nothing: its cell stays at 5. The second, in the
    // cell across the diagonal, has no lake above it: (1000 + 100) / 120 =
    // 9.16667 and it loses 100 (10 - 9.16667) = 83.333.
    const RunResult r = run_case("lake", "under.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string lst = r.text("under.lst");
    const auto reaches = reach_rows(lst);
    ASSERT_EQ(reaches.size(), 2u);
    EXPECT_EQ(reaches[0][1], 0.0) << "beneath the lake";
    EXPECT_NEAR(reaches[0][2], 200.0, 1e-3);
    EXPECT_NEAR(reaches[1][1], 83.333, 0.01);
    EXPECT_NEAR(reaches[1][2], 116.667, 0.01);
    const auto heads = read_heads(r.dir / "under.hds");
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_NEAR(heads[1].at(3, 1), 5.0, 1e-5);
    EXPECT_NEAR(heads[1].at(1, 3), 1100.0 / 120.0, 1e-4);
    EXPECT_NEAR(heads[0].at(3, 1), 15.0, 1e-5) << "the lake's stage in its cell";
    const auto tables = read_budget_tables(r.dir / "under.lst");
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_NEAR(tables[0].in.at("STREAM LEAKAGE"), 83.3333, 1e-3);
    EXPECT_EQ(tables[0].out.at("STREAM LEAKAGE"), 0.0);
    EXPECT_LT(std::fabs(tables[0].discrepancy()), 0.001);
}

TEST(Lake, AnOutletSegmentDrainsTheLakeAtTheStageItsTableGives) {
    // 8640 m3/d leave over the outlet at 12 (n 0.035, width 5, slope
    // 0.0005): Manning gives depth 0.125132, the table of stages 0.05 apart
    // interpolates the flow linearly between 12.10 and 12.15.
    const RunResult r = run_case("lake", "outlet.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string lst = r.text("outlet.lst");
    const auto rows = stage_rows(lst, 1);
    const auto flows = lake_flow_rows(lst, 1);
    const auto influx = influx_rows(lst, 1);
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(flows.size(), 1u);
    ASSERT_EQ(influx.size(), 1u);
    EXPECT_NEAR(rows[0][0], 12.123460, 1e-5);
    EXPECT_GT(std::fabs(rows[0][0] - 12.125132), 1e-3) << "the stage of Manning's relation, not of the table";
    EXPECT_NEAR(flows[0][2], 8640.0, 0.01) << "surface-water inflow";
    EXPECT_NEAR(flows[0][3], 8640.0, 0.05) << "surface-water outflow";
    EXPECT_NEAR(influx[0][4], 0.0, 0.001);
    // Both segments carry what they take in.
    const auto reaches = reach_rows(lst);
    ASSERT_EQ(reaches.size(), 2u);
    for (const auto& q : reaches) {
        EXPECT_NEAR(q[0], 8640.0, 0.05);
        EXPECT_EQ(q[1], 0.0);
        EXPECT_NEAR(q[2], q[0], 1e-6);
    }
    const auto tables = read_budget_tables(r.dir / "outlet.lst");
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_LT(std::fabs(tables[0].discrepancy()), 0.001);
}

TEST(Lake, LakeGagesRecordTheLakeBudgetOfEveryStep) {
    // The lake of 1E4 m2 fed 8640 m3/d from stage 11 in daily steps: volume
    // 1E4 at time 0, then 0.864 m and 8640 m3 more each day.
    const RunResult r = run_case("lake", "gaged.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string lst = r.text("gaged.lst");
    const auto stages = stage_rows(lst, 1);
    const auto flows = lake_flow_rows(lst, 1);
    ASSERT_EQ(stages.size(), 2u);
    ASSERT_EQ(flows.size(), 2u);
    const struct {
        int type;
        std::size_t columns;  // after time, stage and volume
        const char* title;
    } gages[] = {
        {0, 0, "    \"DATA: Time       Stage(H)         Volume \""},
        {1, 11,
         "    \"DATA: Time       Stage(H)         Volume        Precip.          Evap.         Runoff       GW-Inflw  "
         "    GW-Outflw       SW-Inflw      SW-Outflw     Withdrawal     Lake-Inflx    Total-Cond.    Percent-Err \""},
        {2, 5,
         "    \"DATA: Time       Stage(H)         Volume       Del-H-TS       Del-V-TS      Del-H-Cum      Del-V-Cum  "
         "Cum-Prcnt-Err \""},
        {3, 15, nullptr},
        {4, 12, nullptr},
    };
    for (const auto& g : gages) {
        SCOPED_TRACE(g.type);
        const std::string text = r.text("gaged" + std::to_string(g.type) + ".ggo");
        const std::string id = " \"GAGE No.  " + std::to_string(g.type + 1) + ":  Lake No. =   1 \"";
        EXPECT_EQ(text.rfind(id + "\n", 0), 0u) << text;
        if (g.title != nullptr) {
            EXPECT_TRUE(has_line(text, g.title)) << text;
        }
        const auto rec = gage_lines(text);
        ASSERT_EQ(rec.size(), 3u);
        EXPECT_EQ(rec[0][0], 0.0);
        EXPECT_NEAR(rec[0][1], 11.0, 1e-6);
        EXPECT_NEAR(rec[0][2], 1.0e4, 0.1);
        ASSERT_EQ(rec[0].size(), 3 + g.columns);
        for (std::size_t k = 3; k < rec[0].size(); ++k) EXPECT_EQ(rec[0][k], 0.0);
        for (std::size_t s = 1; s <= 2; ++s) {
            SCOPED_TRACE(s);
            const auto& v = rec[s];
            ASSERT_EQ(v.size(), 3 + g.columns);
            EXPECT_EQ(v[0], static_cast<double>(s));
            EXPECT_NEAR(v[1], stages[s - 1][0], 1e-5);
            EXPECT_NEAR(v[2], stages[s - 1][1], 0.1);
            EXPECT_NEAR(v[2], 1.0e4 + 8640.0 * static_cast<double>(s), 0.1);
            // Surface water in and out, as volumes of the step or rates.
            const std::size_t sw = g.type == 4 ? 9 : 8;
            if (g.type == 1 || g.type == 3 || g.type == 4) {
                EXPECT_NEAR(v[sw], flows[s - 1][2], 0.01);
                EXPECT_NEAR(v[sw + 1], flows[s - 1][3], 0.01);
            }
            if (g.type == 4) {
                EXPECT_NEAR(v[3], 8640.0, 0.05) << "volume change per day";
            }
            if (g.type == 2 || g.type == 3) {
                const std::size_t c = g.type == 2 ? 3 : 13;
                EXPECT_NEAR(v[c], 0.864, 1e-5) << "stage change of the step";
                EXPECT_NEAR(v[c + 1], 8640.0, 0.05) << "volume change of the step";
                EXPECT_NEAR(v[c + 2], 0.864 * static_cast<double>(s), 1e-5) << "stage change since the start";
                EXPECT_NEAR(v[c + 3], 8640.0 * static_cast<double>(s), 0.1) << "volume change since the start";
            }
        }
    }
    // A gage on a lake the model does not have writes nothing.
    EXPECT_NE(lst.find("\n  *** WARNING ***   GAGE   6 NOT LOCATED ON ACTIVE LAKE\n          NO DATA WILL BE "
                       "WRITTEN TO UNIT  46\n"),
              std::string::npos);
    EXPECT_EQ(r.text("gaged9.ggo"), "");
    EXPECT_EQ(lst.find("YET LAKES NOT ACTIVE"), std::string::npos);
}

TEST(Lake, UnsaturatedZoneRunoffReachesAStreamAndALake) {
    // Two columns take 1.5 m/d on land that lets 1 m/d in: each runs off
    // 5000 m3/d, one to the stream (spread over reaches of 25 and 75 m), one
    // to the lake, which also takes the stream's 8640 + 5000.
    const RunResult r = run_case("lake", "uzfro.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string lst = r.text("uzfro.lst");
    EXPECT_EQ(lst.find("DOES NOT EXIST"), std::string::npos);
    const auto reaches = reach_rows(lst);
    ASSERT_EQ(reaches.size(), 4u);
    for (std::size_t s = 0; s < 2; ++s) {
        SCOPED_TRACE(s + 1);
        const auto& a = reaches[2 * s];
        const auto& b = reaches[2 * s + 1];
        EXPECT_NEAR(a[3], 1250.0, 0.01);
        EXPECT_NEAR(b[3], 3750.0, 0.01);
        EXPECT_NEAR(a[2], a[0] + a[3], 0.01);
        EXPECT_NEAR(b[0], a[2], 0.01);
        EXPECT_NEAR(b[2], 8640.0 + 5000.0, 0.05);
    }
    const auto stages = stage_rows(lst, 1);
    const auto flows = lake_flow_rows(lst, 1);
    const auto influx = influx_rows(lst, 1);
    ASSERT_EQ(stages.size(), 2u);
    ASSERT_EQ(flows.size(), 2u);
    ASSERT_EQ(influx.size(), 2u);
    const auto gage = gage_lines(r.text("uzfro2.ggo"));
    const auto sgage = gage_lines(r.text("uzfro1.ggo"));
    ASSERT_EQ(gage.size(), 3u);
    ASSERT_EQ(sgage.size(), 2u);
    const auto tables = read_budget_tables(r.dir / "uzfro.lst");
    ASSERT_EQ(tables.size(), 2u);
    for (std::size_t s = 0; s < 2; ++s) {
        SCOPED_TRACE(s + 1);
        EXPECT_NEAR(stages[s][0], 11.0 + 1.864 * static_cast<double>(s + 1), 1e-5);
        // Stage, volume, change, rain, evaporation, runoff given, computed.
        EXPECT_NEAR(stages[s][6], 5000.0, 0.01) << "runoff of the unsaturated zone";
        EXPECT_NEAR(flows[s][2], 13640.0, 0.05);
        EXPECT_NEAR(influx[s][4], 0.0, 0.001);
        // Lake gage: UZF-Runoff after LAK-Runoff; stream gage: the first
        // reach's share of the segment's runoff.
        EXPECT_NEAR(gage[s + 1][6], 5000.0, 0.01);
        EXPECT_NEAR(gage[s + 1][10], 13640.0, 0.05);
        EXPECT_NEAR(sgage[s].back(), 1250.0, 0.01);
        EXPECT_NEAR(tables[s].in.at("UZF RECHARGE"), 2.0e4, 0.1);
        EXPECT_LT(std::fabs(tables[s].discrepancy()), 0.001);
    }
}

TEST(Lake, AnEmptiedLakeFeedsItsOutletNothing) {
    // A withdrawal far above the 5000 m3 the lake holds takes them all on
    // the first day; from then on the lake has no water and its outlet
    // segment gets none, so the stream never gains water the lake did not
    // lose.
    const RunResult r = run_case("lake", "drain.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string lst = r.text("drain.lst");
    const auto stages = stage_rows(lst, 1);
    const auto flows = lake_flow_rows(lst, 1);
    const auto reaches = reach_rows(lst);
    ASSERT_EQ(stages.size(), 3u);
    ASSERT_EQ(flows.size(), 3u);
    ASSERT_EQ(reaches.size(), 3u);
    EXPECT_NEAR(flows[0][4], 5000.0, 0.01) << "the withdrawal is what the lake holds";
    for (std::size_t s = 0; s < 3; ++s) {
        SCOPED_TRACE(s + 1);
        EXPECT_NEAR(stages[s][0], 10.0, 1e-5);
        EXPECT_NEAR(stages[s][1], 0.0, 1e-3);
        EXPECT_NEAR(reaches[s][0], flows[s][3], 1e-6) << "the segment takes what the lake gives";
        if (s > 0) {
            EXPECT_EQ(reaches[s][0], 0.0);
        }
    }
}

TEST(Lake, RechargeOntoTheHighestCellStopsUnderALakeWithWater) {
    // 1 mm/d on 1E4 m2: 10 m3/d reach the cell below a dry lake, none the
    // cell below a lake whose water stands above it.
    const struct {
        std::string nam;
        double recharge;
    } cases[] = {{"wet", 0.0}, {"dry", 10.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nam);
        const RunResult r = run_case("lake", c.nam + ".nam");
        ASSERT_EQ(r.status, 0) << r.console;
        const auto tables = read_budget_tables(r.dir / (c.nam + ".lst"));
        ASSERT_EQ(tables.size(), 5u);
        for (const BudgetTable& t : tables) {
            EXPECT_NEAR(t.in.at("RECHARGE"), c.recharge, 1e-4);
            EXPECT_LT(std::fabs(t.discrepancy()), 0.001);
        }
    }
}

TEST(Lake, BadInputStopsNamingTheFileAndRecord) {
    const struct {
        std::string nam;
        Refusal want;
    } cases[] = {
        {"nolakes", {99, "  NUMBER OF LAKES=0,  SO LAKE PACKAGE IS BEING TURNED OFF\n",
                     "nlakes dimension problem in lak7 0"}},
        {"negiter",
         {99, " NSSITR =     -5 AND SSCNCR =  1.000000E-05 CANNOT SOLVE THE LAKE STAGES: NSSITR MUST NOT BE NEGATIVE "
              "AND SSCNCR MUST BE GREATER THAN 0\n ITEM 4 READ FROM FILE negiter.lak\n", ""}},
        {"reuse",
         {99, " STRESS PERIOD 1 CANNOT REUSE LAKE CONFIGURATION DATA: NONE HAVE BEEN READ\n RECORD 5 READ FROM FILE "
              "reuse.lak\n", ""}},
        {"nolayer1",
         {99, " LAKE   1 HAS NO CELL IN LAYER 1 OF ITS LAKE ID ARRAY\n RECORD 9 READ FROM FILE nolayer1.lak\n", ""}},
        {"sublake",
         {99, " LAKE NUMBER     2 OF CONNECTED LAKE SYSTEM   1 IS OUTSIDE 1 TO   1\n RECORD 11 READ FROM FILE "
              "sublake.lak\n", ""}},
        {"shortsys",
         {99, " THE INPUT ENDS WITHIN THE LAKES OF A CONNECTED LAKE SYSTEM (ITEM 8B)\n RECORD 10 READ FROM FILE "
              "shortsys.lak\n", ""}},
        {"tolake2",
         {99, " STREAM SEGMENT     1 FLOWS INTO LAKE     2, BUT THE LAKES ARE 1 TO   1\n SEGMENT DATA OF THE STRESS "
              "PERIOD READ FROM FILE tolake2.sfr\n", ""}},
        {"lowout",
         {99, "  BOTTOM ELEVATION OF LAKE     1 IS      10.00 AND IS ABOVE OUTLET ELEVATION OF       9.00 FOR STREAM "
              "SEGMENT     2\n", ""}},
        {"tables",
         {99, " STAGE   1.97000E+01 OF ROW 100 OF THE TABLE OF LAKE   1 DOES NOT RISE ABOVE THE STAGE OF THE ROW "
              "BEFORE\n RECORD 100 READ FROM FILE falling.tab\n", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nam);
        expect_refused(run_case("lake", c.nam + ".nam"), c.nam + ".lst", c.want);
    }
}

// The lake's ground-water volumes: the table of each step (with its water
// use) and the cumulative table after it. A lake that only loses to the
// aquifer has a cumulative ground-water outflow that adds up the steps'
// and no cumulative inflow.
TEST(Lake, CumulativeGroundWaterVolumesAddUpTheSteps) {
    const RunResult r = run_case("lake", "below.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    std::istringstream in(r.text("below.lst"));
    std::vector<std::vector<double>> step, total;
    for (std::string line, next; std::getline(in, line);) {
        if (line.rfind(" LAKE    INFLOW     OUTFLOW", 0) != 0 || !std::getline(in, next)) continue;
        std::istringstream ls(next);
        std::vector<double> v;
        for (double x = 0; ls >> x;) v.push_back(x);
        (line.find("USE") != std::string::npos ? step : total).push_back(v);
    }
    ASSERT_EQ(step.size(), 5u);
    ASSERT_EQ(total.size(), 5u);
    double sum = 0.0;
    for (std::size_t s = 0; s < 5; ++s) {
        SCOPED_TRACE(s + 1);
        ASSERT_GE(step[s].size(), 3u);
        ASSERT_GE(total[s].size(), 3u);
        EXPECT_EQ(step[s][1], 0.0);
        EXPECT_GT(step[s][2], 0.0);
        sum += step[s][2];
        EXPECT_EQ(total[s][1], 0.0);
        EXPECT_NEAR(total[s][2], sum, 1e-3 * sum);
    }
}

}  // namespace
