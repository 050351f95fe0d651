// Streams above a deep water table, through veskflux. One reach of 100 m
// and width 10 (n 0.03, slope 0.001, m and days) takes 500 m3/d; its bed
// (K 1, 1 m thick) lies at 5 m, the water table 5 m below (held at 0 by a
// strong head boundary). Beneath the bed theta_s 0.35, theta_r 0.10 (0.35
// less the specific yield 0.25; the initial 0.05 is raised to it), epsilon
// 3.5, Ks 0.1. The bed would pass far more than Ks over the channel, so the
// zone takes q = Ks = 0.1 m/d (100 m3/d) at theta_s; the front moves at
// q / (theta_s - theta_r) = 0.4 m/d and reaches the water table after 12.5
// days. With bed K 0.05 the bed limits the loss: 0.05 (1 + depth) per unit
// area at depth 0.010721, so q = 0.050536, theta = 0.10 + 0.25 (q /
// 0.1)^(1/3.5) = 0.305710 and the front arrives after 5 / (q / (theta -
// 0.10)) = 20.3528 days.
#include <cmath>
#include <fstream>
#include <sstream>

#include "model_case.hpp"

namespace {

using namespace modeltest;

std::vector<std::vector<double>> numeric_rows(const std::string& text) {
    std::vector<std::vector<double>> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find('"') != std::string::npos || line.find_first_not_of(' ') == std::string::npos) continue;
        std::istringstream ls(line);
        std::vector<double> v;
        double x = 0;
        while (ls >> x) v.push_back(x);
        rows.push_back(v);
    }
    return rows;
}

RunResult run_edited(const std::string& tag, const std::vector<std::pair<std::string, std::string>>& edits,
                     const std::string& file = "unsat.sfr") {
    const fs::path dir = copy_case("sfrunsat", tag);
    std::string text = read_file(dir / file);
    for (const auto& [from, to] : edits) {
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
    }
    std::ofstream(dir / file, std::ios::binary | std::ios::trunc) << text;
    return run_in(dir, "unsat.nam");
}

// Values of the unsaturated-zone table (cumulative and rate) after a name.
std::vector<std::pair<double, double>> uz_table_values(const std::string& lst, const std::string& name) {
    std::vector<std::pair<double, double>> v;
    std::size_t at = 0;
    while ((at = lst.find("UNSATURATED ZONE BENEATH STREAMS", at)) != std::string::npos) {
        const std::size_t p = lst.find(name + " =", at);
        if (p == std::string::npos) break;
        const std::size_t q = lst.find(name + " =", p + 1);
        v.emplace_back(std::stod(lst.substr(p + name.size() + 2, 18)), std::stod(lst.substr(q + name.size() + 2, 18)));
        at = p;
    }
    return v;
}

// The gage rows (type 6: time, stage, depth, head, midpoint flow, loss,
// recharge, storage change, storage) of the column beneath the reach of the
// "ks" case, five days a step: the loss of 100 reaches the water table as a
// kinematic wave after 12.5 days, and what the zone took and did not yet
// deliver is stored.
constexpr double kKsRecharge[] = {0, 0, 50, 100, 100, 100};
constexpr double kKsStorage[] = {500, 1000, 1250, 1250, 1250, 1250};

void expect_the_front_of_the_ks_column(const std::vector<std::vector<double>>& rows) {
    ASSERT_EQ(rows.size(), 6u);
    for (std::size_t n = 0; n < 6; ++n) {
        SCOPED_TRACE(n);
        ASSERT_EQ(rows[n].size(), 9u);
        EXPECT_NEAR(rows[n][5], 100.0, 1e-4);  // the loss: Ks over the channel
        EXPECT_NEAR(rows[n][6], kKsRecharge[n], 1e-4 * 100.0);
        EXPECT_NEAR(rows[n][8], kKsStorage[n], 1e-4 * kKsStorage[n]);
        EXPECT_NEAR(rows[n][7], 100.0 - rows[n][6], 1e-4 * 100.0);
    }
}

TEST(UnsaturatedFlowBeneathStreams, TheLossReachesTheWaterTableAsAKinematicWave) {
    const RunResult r = run_edited("ks", {});
    ASSERT_EQ(r.status, 0) << r.console;
    // Gage type 6: time, stage, depth, head, midpoint flow, loss, recharge,
    // storage change, storage.
    const auto rows = numeric_rows(r.text("unsat.ggo"));
    expect_the_front_of_the_ks_column(rows);
    for (std::size_t n = 0; n < rows.size() && rows[n].size() == 9u; ++n) {
        SCOPED_TRACE(n);
        EXPECT_NEAR(rows[n][0], 5.0 * static_cast<double>(n + 1), 1e-6);
        EXPECT_NEAR(rows[n][4], 450.0, 1e-3);  // 500 less half the loss
    }
    // The aquifer gets the recharge, not the loss: the stream leakage of the
    // model budget is the recharge rate.
    // A step whose water table moves by less than 0.0002 counts as steady in
    // the budget step, which then leaves out the 0.0125 m3 that the rise of
    // 5E-5 m releases and the outer iterations did count: 0.0025 %.
    const auto tables = read_budget_tables(r.dir / "unsat.lst");
    ASSERT_EQ(tables.size(), 6u);
    for (const auto& t : tables) EXPECT_LT(std::fabs(t.discrepancy()), 0.003);
    // The zone's own table: loss = storage change + recharge, cumulative and
    // per step.
    const std::string lst = r.text("unsat.lst");
    const auto loss = uz_table_values(lst, "      STREAM LOSS");
    const auto stor = uz_table_values(lst, "CHANGE IN STORAGE");
    const auto rech = uz_table_values(lst, "   RECHARGE TO GW");
    ASSERT_EQ(loss.size(), 6u);
    ASSERT_EQ(stor.size(), 6u);
    ASSERT_EQ(rech.size(), 6u);
    for (std::size_t n = 0; n < 6; ++n) {
        SCOPED_TRACE(n);
        EXPECT_NEAR(loss[n].first, 500.0 * static_cast<double>(n + 1), 1e-2);
        EXPECT_NEAR(loss[n].first, stor[n].first + rech[n].first, 1e-5 * loss[n].first);
        EXPECT_NEAR(loss[n].second, stor[n].second + rech[n].second, 1e-5 * loss[n].second);
        EXPECT_NEAR(rech[n].second, kKsRecharge[n], 1e-2);
    }
    EXPECT_NE(lst.find("  VOLUMETRIC BUDGET FOR UNSATURATED ZONE BENEATH STREAMS AT END OF TIME STEP     3 STRESS "
                       "PERIOD   1"),
              std::string::npos);
    // Gage type 7: the profile after the first step is wet (theta_s) above
    // the front at 2 m and at residual content below it.
    const auto prof = numeric_rows(r.text("unsat7.ggo"));
    ASSERT_GE(prof.size(), 21u);
    EXPECT_NEAR(prof[0][0], 5.0, 1e-6);
    ASSERT_EQ(prof[1].size(), 3u);
    EXPECT_NEAR(prof[20][0], 5.0, 1e-3);  // 20 levels down to the water table
    for (std::size_t k = 1; k <= 20; ++k) {
        SCOPED_TRACE(k);
        const double z = prof[k][0];
        if (z < 1.99) {
            EXPECT_NEAR(prof[k][1], 0.35, 1e-6);
        }
        if (z > 2.26) {
            EXPECT_NEAR(prof[k][1], 0.10, 1e-6);
        }
        EXPECT_NEAR(prof[k][2], prof[k][1], 1e-6);  // one column
    }
}

TEST(UnsaturatedFlowBeneathStreams, ABedThatLimitsTheLossDelaysTheFront) {
    const RunResult r = run_edited("bedk", {{"6.0 0.001 1.0 1.0 0.35", "6.0 0.001 1.0 0.05 0.35"}});
    ASSERT_EQ(r.status, 0) << r.console;
    const auto rows = numeric_rows(r.text("unsat.ggo"));
    ASSERT_EQ(rows.size(), 6u);
    const double q = 0.050536 * 1000.0;
    for (std::size_t n = 0; n < 6; ++n) {
        SCOPED_TRACE(n);
        EXPECT_NEAR(rows[n][2], 0.010721, 2e-6);
        EXPECT_NEAR(rows[n][5], q, 1e-3);
    }
    // The front arrives after 20.3528 days, in the fifth step.
    for (std::size_t n = 0; n < 4; ++n) EXPECT_NEAR(rows[n][6], 0.0, 1e-9);
    EXPECT_NEAR(rows[4][6], 46.971, 46.971e-4);
    EXPECT_NEAR(rows[5][6], q, q * 1e-4);
    // Above the front the water content carries q.
    const auto prof = numeric_rows(r.text("unsat7.ggo"));
    ASSERT_GE(prof.size(), 21u);
    EXPECT_NEAR(prof[1][1], 0.305710, 2e-6);
    for (const auto& t : read_budget_tables(r.dir / "unsat.lst")) EXPECT_LT(std::fabs(t.discrepancy()), 0.001);
}

TEST(UnsaturatedFlowBeneathStreams, TooManyWavesStopTheRunWithStatusOne) {
    // Room for 3 waves a column: a zone that starts wetter than the bed lets
    // through (the bed passes nothing while the column is this full) needs
    // a trailing set of 3 behind its base wave.
    const RunResult r = run_edited("waves", {{"3 15 1 10", "3 3 1 1"}, {"0.35 0.05 3.5", "0.35 0.30 3.5"}});
    EXPECT_EQ(r.status, 1) << r.console;
    EXPECT_NE(r.console.find("TOO MANY WAVES IN"), std::string::npos) << r.console;
    const std::string lst = r.text("unsat.lst");
    EXPECT_NE(lst.find("INCREASE NSFRSETS"), std::string::npos);
}

TEST(UnsaturatedFlowBeneathStreams, NonPositiveZonePropertiesAreRefused) {
    for (const char* to : {"3.5 0.0", "0.0 0.1"}) {
        SCOPED_TRACE(to);
        const RunResult r = run_edited(std::string("prop") + (to[0] == '3' ? "ks" : "eps"), {{"3.5 0.1", to}});
        expect_refused(r, "unsat.lst", {.status = 99, .listing = "MUST BE GREATER THAN ZERO", .console = ""});
    }
}

}  // namespace

namespace {

using namespace modeltest;

TEST(UnsaturatedFlowBeneathStreams, ATransientPeriodAfterASteadyOneStartsFromTheSteadyRate) {
    // The steady period delivers the whole loss at once and stores nothing;
    // the transient period after it starts with the zone carrying that rate
    // (theta_s down to the water table: 0.25 x 5 x 1000 = 1250), so its
    // recharge is the loss from its first step on.
    const RunResult r = run_case("sfrunsat", "steady.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const auto rows = numeric_rows(r.text("steady.ggo"));
    ASSERT_EQ(rows.size(), 7u);
    for (std::size_t n = 0; n < 7; ++n) {
        SCOPED_TRACE(n);
        EXPECT_NEAR(rows[n][5], 100.0, 1e-4);
        EXPECT_NEAR(rows[n][6], 100.0, 1e-4);
        EXPECT_NEAR(rows[n][7], 0.0, 1e-6);
        EXPECT_NEAR(rows[n][8], n == 0 ? 0.0 : 1250.0, 0.1);
    }
    EXPECT_NEAR(rows[1][4], 150.0, 1e-3);  // 200 less half the loss
    const std::string lst = r.text("steady.lst");
    const auto rech = uz_table_values(lst, "   RECHARGE TO GW");
    ASSERT_EQ(rech.size(), 3u);
    EXPECT_NEAR(rech[2].first, 100.0 + 30.0 * 100.0, 1e-2);
    for (const auto& t : read_budget_tables(r.dir / "steady.lst")) EXPECT_LT(std::fabs(t.discrepancy()), 0.001);
}

TEST(UnsaturatedFlowBeneathStreams, WithoutItsOwnConductivityTheZoneTakesTheLayersVerticalOne) {
    // The same column with the layer in the layer-property package and no
    // Ks in the reach record: the zone takes the layer's vertical
    // conductivity of 0.1, given as a value or as the ratio HK / VK of
    // 1E-10 / 0.1, and the front arrives after 12.5 days as before.
    const struct {
        const char* tag;
        const char* layvka;
        const char* vka;
    } cases[] = {{"value", "0", "CONSTANT 0.1"}, {"ratio", "1", "CONSTANT 1.0E-9"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const fs::path dir = copy_case("sfrunsat", std::string("lpf") + c.tag);
        edit_file(dir, "unsat.nam", "BCF6         10  unsat.bcf", "LPF          10  unsat.lpf");
        edit_file(dir, "unsat.sfr", "-1 0 3 15 1 10", "-1 0 2 15 1 10");
        edit_file(dir, "unsat.sfr", "3.5 0.1\n", "3.5\n");
        // Convertible, no confined storage, specific yield 0.25.
        std::ofstream(dir / "unsat.lpf", std::ios::binary | std::ios::trunc)
            << "0 -1.0E30 0\n1\n0\n1.0\n" << c.layvka << "\n0\nCONSTANT 1.0E-10\n" << c.vka
            << "\nCONSTANT 0.0\nCONSTANT 0.25\n";
        const RunResult r = run_in(dir, "unsat.nam");
        ASSERT_EQ(r.status, 0) << r.console;
        const auto rows = numeric_rows(r.text("unsat.ggo"));
        ASSERT_EQ(rows.size(), 6u);
        const double recharge[] = {0, 0, 50, 100, 100, 100};
        for (std::size_t n = 0; n < 6; ++n) {
            SCOPED_TRACE(n);
            ASSERT_EQ(rows[n].size(), 9u);
            EXPECT_NEAR(rows[n][5], 100.0, 1e-4);
            EXPECT_NEAR(rows[n][6], recharge[n], 1e-4 * 100.0);
        }
    }
}

TEST(UnsaturatedFlowBeneathStreams, UnderHydrogeologicUnitsTheResidualContentIsTheSaturatedOneLessTheUnitsYield) {
    // The same column as one hydrogeologic unit from 20 to -20 m: the
    // residual water content beneath the reach is theta_s less the unit's
    // specific yield, so the front moves at 0.1 / sy. With the layer's
    // yield of 0.25 it arrives after 12.5 days as with the block-centred
    // layer; with 0.15 (theta_r 0.20) after 7.5 days, half way through the
    // second step. Had the reach kept a residual content of 0, the front
    // would move at 0.1 / 0.35 and arrive after 17.5 days. The zone given
    // at the segment's ends (ISFROPT 5) takes the same residual content.
    const struct {
        const char* tag;
        const char* sy;
        bool ends;
        double theta_r;
        double recharge[6];
    } cases[] = {{"sy25", "0.25", false, 0.10, {0, 0, 50, 100, 100, 100}},
                 {"sy15", "0.15", false, 0.20, {0, 50, 100, 100, 100, 100}},
                 {"sy15ends", "0.15", true, 0.20, {0, 50, 100, 100, 100, 100}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const fs::path dir = copy_case("sfrunsat", std::string("huf") + c.tag);
        edit_file(dir, "unsat.nam", "BCF6         10  unsat.bcf", "HUF2         10  unsat.huf");
        if (c.ends) {
            edit_file(dir, "unsat.sfr", "-1 0 3 15 1 10", "-1 0 5 15 1 10");
            edit_file(dir, "unsat.sfr", "1 1 1 1 1 100.0 6.0 0.001 1.0 1.0 0.35 0.05 3.5 0.1", "1 1 1 1 1 100.0");
            edit_file(dir, "unsat.sfr", "0.03\n10.0\n10.0\n",
                      "0.03\n1.0 1.0 6.05 10.0 0.35 0.05 3.5 0.1\n1.0 1.0 5.95 10.0 0.35 0.05 3.5 0.1\n");
        }
        std::ofstream(dir / "unsat.huf", std::ios::binary | std::ios::trunc)
            << "0 -1.0E30 1 3 0 0\n1\n0\naquifer\nCONSTANT 20.0\nCONSTANT 40.0\nALL 1.0 1.0\n"
            << "HK HK 1.0E-10 1\naquifer NONE ALL\nSS SS 1.0E-6 1\naquifer NONE ALL\nSY SY " << c.sy << " 1\naquifer NONE ALL\n";
        const RunResult r = run_in(dir, "unsat.nam");
        ASSERT_EQ(r.status, 0) << r.console;
        const auto rows = numeric_rows(r.text("unsat.ggo"));
        ASSERT_EQ(rows.size(), 6u);
        double stored = 0.0;
        for (std::size_t n = 0; n < 6; ++n) {
            SCOPED_TRACE(n);
            ASSERT_EQ(rows[n].size(), 9u);
            EXPECT_NEAR(rows[n][5], 100.0, 1e-4);
            EXPECT_NEAR(rows[n][6], c.recharge[n], 1e-4 * 100.0);
            stored += 5.0 * (100.0 - c.recharge[n]);
            EXPECT_NEAR(rows[n][8], stored, 1e-4 * stored);
        }
        // Behind the front the column is at theta_s, ahead of it at theta_r.
        const auto prof = numeric_rows(r.text("unsat7.ggo"));
        ASSERT_GE(prof.size(), 21u);
        EXPECT_NEAR(prof[1][1], 0.35, 1e-6);
        EXPECT_NEAR(prof[20][1], c.theta_r, 1e-6);
    }
}

TEST(UnsaturatedFlowBeneathStreams, AConfinedUnitBeneathTheReachGivesNoYieldAndIsRefused) {
    // A confined top cell keeps no specific yield of its column (0), so the
    // residual content would equal theta_s: the run stops at the input.
    const fs::path dir = copy_case("sfrunsat", "hufconfined");
    edit_file(dir, "unsat.nam", "BCF6         10  unsat.bcf", "HUF2         10  unsat.huf");
    std::ofstream(dir / "unsat.huf", std::ios::binary | std::ios::trunc)
        << "0 -1.0E30 1 3 0 0\n0\n0\naquifer\nCONSTANT 20.0\nCONSTANT 40.0\nALL 1.0 1.0\n"
        << "HK HK 1.0E-10 1\naquifer NONE ALL\nSS SS 1.0E-6 1\naquifer NONE ALL\nSY SY 0.25 1\naquifer NONE ALL\n";
    expect_refused(run_in(dir, "unsat.nam"), "unsat.lst",
                   {.status = 99, .listing = "RESIDUAL WATER CONTENT IS EQUAL OR GREATER THAN SATURATED", .console = ""});
}

}  // namespace

namespace {

using namespace modeltest;

// The zone's properties and the streambed given for the segment at its two
// ends (ISFROPT 5) instead of for the reach: ends alike, with the bed top
// at 6.05 and 5.95 so that the reach's middle lies at 6.0, give the reach
// the column of the reach-input case, and the front arrives after 12.5 days
// as there.
TEST(UnsaturatedFlowBeneathStreams, ZonePropertiesAtTheSegmentsEndsGiveTheReachItsColumn) {
    const RunResult r = run_edited("segment_ends", {{"-1 0 3 15 1 10", "-1 0 5 15 1 10"},
                                                    {"1 1 1 1 1 100.0 6.0 0.001 1.0 1.0 0.35 0.05 3.5 0.1",
                                                     "1 1 1 1 1 100.0"},
                                                    {"0.03\n10.0\n10.0\n",
                                                     "0.03\n1.0 1.0 6.05 10.0 0.35 0.05 3.5 0.1\n"
                                                     "1.0 1.0 5.95 10.0 0.35 0.05 3.5 0.1\n"}});
    ASSERT_EQ(r.status, 0) << r.console;
    expect_the_front_of_the_ks_column(numeric_rows(r.text("unsat.ggo")));
}

}  // namespace
