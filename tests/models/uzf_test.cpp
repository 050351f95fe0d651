// The unsaturated-zone flow package through veskflux: a wetting front that
// reaches the water table on time, column balances in the gage files,
// ground-water evapotranspiration, surface leakage, infiltration capped at
// the saturated conductivity, vertical conductivities from the flow
// packages, and the input the package refuses.
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "model_case.hpp"

namespace {

using modeltest::RunResult;
using modeltest::run_case;

// 100 m cells.
constexpr double kArea = 1.0e4;
// Water content behind the front, 0.1 + 0.2 * 0.1^(1/3.5), and its speed.
constexpr double kThetaFront = 0.203589;
constexpr double kSpeed = 0.1 / (kThetaFront - 0.1);

// The numbers of a text line.
std::vector<double> numbers(const std::string& line) {
    std::vector<double> v;
    std::istringstream in(line);
    for (std::string w; in >> w;) {
        char* end = nullptr;
        const double x = std::strtod(w.c_str(), &end);
        if (end != w.c_str() && *end == '\0') v.push_back(x);
    }
    return v;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

const modeltest::BudgetTable* table_at(const std::vector<modeltest::BudgetTable>& t, int kstp, int kper = 1) {
    for (const auto& b : t) {
        if (b.kstp == kstp && b.kper == kper) return &b;
    }
    return nullptr;
}

// The package's own budget table of a step: cumulative and rate values by
// label, the two in-minus-out values and the two discrepancies.
struct UzTable {
    std::map<std::string, std::pair<double, double>> terms;
    std::pair<double, double> in_minus_out{0, 0};
    std::pair<double, double> discrepancy{0, 0};
    bool found = false;
};

UzTable uz_table(const std::string& lst, int kstp, int kper) {
    UzTable t;
    char head[120];
    std::snprintf(head, sizeof head, "UNSATURATED ZONE PACKAGE VOLUMETRIC BUDGET FOR  TIME STEP %4d STRESS PERIOD %4d",
                  kstp, kper);
    const auto at = lst.find(head);
    if (at == std::string::npos) return t;
    t.found = true;
    const auto ls = lines_of(lst.substr(at));
    for (const std::string& l : ls) {
        if (l.find("PERCENT DISCREPANCY =") != std::string::npos) {
            const auto v = numbers(l);
            if (v.size() == 2) t.discrepancy = {v[0], v[1]};
            break;
        }
        if (l.find("IN - OUT =") != std::string::npos) {
            const auto v = numbers(l);
            if (v.size() == 2) t.in_minus_out = {v[0], v[1]};
            continue;
        }
        const auto eq = l.find(" =");
        if (eq == std::string::npos || eq < 20) continue;
        const std::string label = modeltest::trim(l.substr(4, 16));
        const double cum = std::atof(l.c_str() + eq + 2);
        const double rate = std::atof(l.c_str() + l.rfind(" =") + 2);
        t.terms[label] = {cum, rate};
    }
    return t;
}

TEST(Uzf, AWettingFrontReachesTheWaterTableAfter10Point3589Days) {
    const RunResult r = run_case("uzf", "front.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const auto tables = modeltest::read_budget_tables(r.dir / "front.lst");
    // Nothing arrives before the front; a part of step 11 after it; all of
    // the infiltration from then on.
    const std::vector<std::pair<int, double>> recharge = {
        {5, 0.0}, {10, 0.0}, {11, (11.0 - 10.0 / kSpeed) * 0.1 * kArea}, {12, 1000.0}, {20, 1000.0}};
    for (const auto& [step, want] : recharge) {
        const auto* b = table_at(tables, step);
        ASSERT_NE(b, nullptr) << step;
        EXPECT_NEAR(b->in.at("UZF RECHARGE"), want, 0.05) << "step " << step;
        EXPECT_LT(std::fabs(b->discrepancy()), 0.001) << "step " << step;
    }
    EXPECT_NEAR(table_at(tables, 11)->in.at("UZF RECHARGE"), 641.05, 0.05);

    const std::string lst = r.text("front.lst");
    const UzTable t = uz_table(lst, 11, 1);
    ASSERT_TRUE(t.found) << lst;
    EXPECT_NEAR(t.terms.at("INFILTRATION").second, 1000.0, 1e-3);
    EXPECT_NEAR(t.terms.at("INFILTRATION").first, 11000.0, 1e-2);
    EXPECT_NEAR(t.terms.at("UZF RECHARGE").second, 641.05, 0.05);
    EXPECT_NEAR(t.terms.at("STORAGE CHANGE").second, 358.95, 0.05);
    EXPECT_NEAR(t.terms.at("UZF ET").second, 0.0, 1e-9);
    EXPECT_NEAR(t.in_minus_out.second, 358.95, 0.05);
    EXPECT_EQ(t.discrepancy.first, 0.0);
    EXPECT_EQ(t.discrepancy.second, 0.0);
    EXPECT_NE(lst.find(" UZF1 -- UNSATURATED FLOW PACKAGE, VERSION 1.4"), std::string::npos);
    EXPECT_NE(lst.find(" OPTION 1 -- RECHARGE IN UZF TO TOP LAYER ONLY "), std::string::npos);

    // Option 2: unsaturated storage 1000 t until the front arrives, the
    // whole wetted column after it; the column balance closes every step.
    const auto g2 = lines_of(r.text("front2.txt"));
    ASSERT_GE(g2.size(), 23u);
    EXPECT_EQ(g2[0],
              " \"LOCATION OF SPECIFIED CELL FOR PRINTING VOLUMES AND RATES IN UNSATURATED ZONE: GAGE    2 ROW, COLUMN"
              "    1,   1 INITIAL LAYER ASSIGMENT    1\"");
    EXPECT_EQ(g2[2], "");
    int rows = 0;
    for (std::size_t i = 3; i < g2.size(); ++i) {
        const auto v = numbers(g2[i]);
        ASSERT_EQ(v.size(), 15u) << g2[i];
        const double time = v[1];
        const double stored = v[7];
        EXPECT_NEAR(stored, time <= 10.0 ? 1000.0 * time : 10358.9, 0.2) << g2[i];
        EXPECT_NEAR(v[5], v[6] + v[8], 1e-3 * v[5] + 1e-6) << "infiltrated = recharged + stored: " << g2[i];
        EXPECT_NEAR(v[10], 1000.0, 1e-3);  // applied infiltration rate
        ++rows;
    }
    EXPECT_EQ(rows, 20);
    const auto g1 = lines_of(r.text("front1.txt"));
    ASSERT_EQ(g1.size(), 22u);
    EXPECT_EQ(g1[1],
              " \"DATA:  LAYER             TIME        GW-HEAD   UZ-THICKNESS CUM.-APL.-INF.   CUM.-INFILT.     "
              "CUM.-RECH.    TOTAL-STOR.   STOR.-CHANGE    SURF.-LEAK. \"");
    for (std::size_t i = 2; i < g1.size(); ++i) {
        const auto v = numbers(g1[i]);
        ASSERT_EQ(v.size(), 10u) << g1[i];
        EXPECT_NEAR(v[5], v[6] + v[8], 1e-3 * v[5] + 1e-6) << g1[i];
    }

    // Option 3 at day 5: the front stands at 4.8267 m; 40 lines, the last at
    // the water table.
    const auto g3 = lines_of(r.text("front3.txt"));
    std::size_t first = 0;
    for (std::size_t i = 3; i < g3.size(); ++i) {
        const auto v = numbers(g3[i]);
        if (v.size() == 6 && std::fabs(v[1] - 5.0) < 1e-6) first = i;
    }
    ASSERT_GT(first, 0u) << "no profile at day 5";
    const double front = 5.0 * kSpeed;
    EXPECT_NEAR(front, 4.8267, 1e-4);
    const double thick = numbers(g3[first])[3];
    EXPECT_NEAR(thick, 10.0, 1e-4);
    const double step = thick / 40.001;
    for (std::size_t n = 0; n < 40; ++n) {
        ASSERT_LT(first + n, g3.size());
        const auto v = numbers(g3[first + n]);
        const double depth = v[v.size() - 2];
        const double wc = v.back();
        if (n > 0) {
            EXPECT_EQ(v.size(), 2u) << g3[first + n];
        }
        if (depth < front - step) {
            EXPECT_NEAR(wc, kThetaFront, 1e-5) << depth;
        }
        if (depth > front + step) {
            EXPECT_NEAR(wc, 0.1, 1e-6) << depth;
        }
        if (n == 39) {
            EXPECT_NEAR(depth, thick, 1e-5);
        }
    }
    // The next block starts right after the 40 lines.
    ASSERT_LT(first + 40, g3.size());
    EXPECT_EQ(numbers(g3[first + 40]).size(), 6u);

    // Option 4: the whole package, one line per step.
    const auto g4 = lines_of(r.text("front4.txt"));
    ASSERT_EQ(g4.size(), 23u);
    EXPECT_EQ(g4[0], " \"UNSATURATED MASS BALANCE COMPONENTS FOR ENTIRE MODEL \"");
    const auto v11 = numbers(g4[3 + 10]);
    ASSERT_EQ(v11.size(), 9u);
    EXPECT_NEAR(v11[0], 11.0, 1e-6);
    EXPECT_NEAR(v11[1], 1000.0, 1e-3);   // applied
    EXPECT_NEAR(v11[8], 641.05, 0.05);  // recharge
    EXPECT_NEAR(v11[7], 358.95, 0.05);  // storage change

    // The records of step 11: the infiltration, the recharge, and a
    // diversion record that carries nothing.
    const auto cbc = modeltest::read_budget_file(r.dir / "front.cbc");
    const auto* inf = modeltest::find_term(cbc, "    UZF INFILTR.", 11, 1);
    const auto* rch = modeltest::find_term(cbc, "    UZF RECHARGE", 11, 1);
    const auto* div = modeltest::find_term(cbc, "SFR-DIV. INFLTR.", 11, 1);
    ASSERT_TRUE(inf && rch && div);
    EXPECT_NEAR(inf->at(1), 1000.0, 1e-3);
    EXPECT_NEAR(rch->at(1), 641.05, 0.05);
    EXPECT_EQ(div->at(1), 0.0f);
}

TEST(Uzf, TrailingWavesKeepTheColumnBalanceAndTheNextFrontArrives) {
    // 0.1 m/d for 5 days, nothing for 10, then 0.05 m/d: the drop forms a
    // fan of trailing waves that overtakes the first front; the second front
    // reaches the water table before the end.
    const RunResult r = run_case("uzf", "pulse.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const auto g = lines_of(r.text("pulse1.txt"));
    ASSERT_EQ(g.size(), 33u);
    std::vector<std::vector<double>> v;
    for (std::size_t i = 3; i < g.size(); ++i) v.push_back(numbers(g[i]));
    for (const auto& x : v) {
        ASSERT_EQ(x.size(), 15u);
        // The trailing waves stand for a smooth drying front by ten steps
        // of water content, which holds the volume to within a few tenths
        // of a percent.
        EXPECT_NEAR(x[5], x[6] + x[8], 2.0e-3 * x[5]) << "day " << x[1];
        EXPECT_GE(x[12], 0.0);
    }
    // Storage grows only while nothing reaches the water table.
    EXPECT_NEAR(v[4][7], 5000.0, 1e-2);
    EXPECT_EQ(v[4][12], 0.0);
    EXPECT_GT(v[13][12], 0.0) << "the trailing waves drain to the water table in the dry spell";
    // At the end the column passes on what it takes in.
    for (std::size_t d = 26; d < 30; ++d) {
        EXPECT_NEAR(v[d][12], 0.05 * kArea, 1e-2) << "day " << d + 1;
        EXPECT_NEAR(v[d][7], v[29][7], 1e-2);
    }
}

TEST(Uzf, GroundWaterMeetsTheDemandTheUnsaturatedZoneCannot) {
    const RunResult r = run_case("uzf", "gwet.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const auto tables = modeltest::read_budget_tables(r.dir / "gwet.lst");
    const auto* b = table_at(tables, 2);
    ASSERT_NE(b, nullptr);
    // Demand 0.005 m/d, extinction depth 2 m, water table 0.5 m down.
    EXPECT_NEAR(b->out.at("GW ET"), 0.005 * kArea * 1.5 / 2.0, 1e-3);
    EXPECT_NEAR(b->in.at("HEAD DEP BOUNDS"), 37.5, 1e-2);
    EXPECT_LT(std::fabs(b->discrepancy()), 0.001);
    const UzTable t = uz_table(r.text("gwet.lst"), 2, 1);
    ASSERT_TRUE(t.found);
    EXPECT_EQ(t.terms.at("UZF ET").second, 0.0);
}

TEST(Uzf, EvapotranspirationDriesTheUnsaturatedZoneAndThePackageTableCloses) {
    // Infiltration 0.1 m/d, demand 0.05 m/d within 2 m of land, the water
    // table 10 m down: once the zone is wet the demand is met from it in
    // full and the rest reaches the water table.
    const RunResult r = run_case("uzf", "etuz.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string lst = r.text("etuz.lst");
    for (int step : {5, 12, 20}) {
        SCOPED_TRACE(step);
        const UzTable t = uz_table(lst, step, 1);
        ASSERT_TRUE(t.found);
        EXPECT_NEAR(t.terms.at("UZF ET").second, 500.0, 1e-2);
        const auto& cum = t.terms;
        EXPECT_NEAR(cum.at("INFILTRATION").first,
                    cum.at("UZF ET").first + cum.at("UZF RECHARGE").first + cum.at("STORAGE CHANGE").first, 0.05);
        EXPECT_EQ(t.discrepancy.first, 0.0);
        EXPECT_EQ(t.discrepancy.second, 0.0);
    }
    const UzTable end = uz_table(lst, 20, 1);
    EXPECT_NEAR(end.terms.at("UZF RECHARGE").second, 500.0, 1e-2);
    EXPECT_NEAR(end.terms.at("STORAGE CHANGE").second, 0.0, 1e-3);
    // The water table lies below the extinction depth: no ground-water ET.
    const auto tables = modeltest::read_budget_tables(r.dir / "etuz.lst");
    for (const auto& b : tables) {
        EXPECT_EQ(b.out.at("GW ET"), 0.0);
        EXPECT_LT(std::fabs(b.discrepancy()), 0.001);
    }
}

// The same soil in half-day steps: the package table gives rates per day
// whatever the step, so the demand of 0.05 m/d over 100 m x 100 m met in
// full is 500 in the column of rates, and the step's own volumes add up
// to half a day of infiltration.
TEST(Uzf, ThePackageTableGivesRatesPerDayInHalfDaySteps) {
    const RunResult r = modeltest::run_edited("uzf", "etuzhalf", "etuz.nam", "front.dis", "20.0 20 1.0 TR", "20.0 40 1.0 TR");
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string lst = r.text("etuz.lst");
    for (int step : {12, 20}) {
        SCOPED_TRACE(step);
        const UzTable t = uz_table(lst, step, 1);
        ASSERT_TRUE(t.found);
        EXPECT_NEAR(t.terms.at("UZF ET").second, 0.05 * kArea, 1e-2);
        EXPECT_NEAR(t.terms.at("INFILTRATION").second, 0.1 * kArea, 1e-2);
        EXPECT_NEAR(t.terms.at("INFILTRATION").first, 0.1 * kArea * 0.5 * step, 1e-2);
        const auto& v = t.terms;
        EXPECT_NEAR(v.at("INFILTRATION").second,
                    v.at("UZF ET").second + v.at("UZF RECHARGE").second + v.at("STORAGE CHANGE").second, 0.05);
    }
}

TEST(Uzf, GroundWaterAboveLandSurfaceLeaksOut) {
    const RunResult r = run_case("uzf", "seep.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const auto tables = modeltest::read_budget_tables(r.dir / "seep.lst");
    ASSERT_EQ(tables.size(), 1u);
    const auto& b = tables[0];
    // 2000 x^2 = 1e5 (0.5 - x) with x = 0.495098 m above land 0.5 m below the top.
    const double x = 0.495098;
    EXPECT_NEAR(b.out.at("SURFACE LEAKAGE"), 2000.0 * x * x, 0.01);
    EXPECT_NEAR(b.out.at("SURFACE LEAKAGE"), 490.243, 0.01);
    EXPECT_NEAR(b.in.at("HEAD DEP BOUNDS"), b.out.at("SURFACE LEAKAGE"), 0.01);
    EXPECT_LT(std::fabs(b.discrepancy()), 0.001);
    // Without unsaturated flow the package prints no table of its own.
    EXPECT_EQ(r.text("seep.lst").find("UNSATURATED ZONE PACKAGE VOLUMETRIC BUDGET"), std::string::npos);
}

// The water table starts 0.5 m below land surface (the top less half the
// depression depth D = 1 m) and the boundary lifts it above: the cell then
// takes the infiltration f = 0.01 m/d on 100 m x 100 m only in proportion
// to the depth left to fill, f a (D + land - h) / D = 100 (0.5 - h), and
// leaks 2000 (h - land)^2 out at the surface.
TEST(Uzf, InfiltrationOverAWaterTableRisingAboveLandTakesTheDepthLeft) {
    const RunResult r = run_case("uzf", "seepinf.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const auto heads = modeltest::read_heads(r.dir / "seepinf.hds");
    ASSERT_EQ(heads.size(), 1u);
    const double h = heads[0].h.at(0);
    const double land = -0.5;
    ASSERT_GT(h, land);
    ASSERT_LT(h, land + 1.0);
    const auto tables = modeltest::read_budget_tables(r.dir / "seepinf.lst");
    ASSERT_EQ(tables.size(), 1u);
    const auto& b = tables[0];
    EXPECT_NEAR(b.in.at("UZF RECHARGE"), 100.0 * (land + 1.0 - h), 0.01);
    EXPECT_NEAR(b.out.at("SURFACE LEAKAGE"), 2000.0 * (h - land) * (h - land), 0.05);
    EXPECT_LT(std::fabs(b.discrepancy()), 0.001);
}

TEST(Uzf, InfiltrationAboveKsIsCappedLikeRechargeAtKs) {
    const RunResult uz = run_case("uzf", "cap.nam");
    ASSERT_EQ(uz.status, 0) << uz.console;
    const RunResult rch = modeltest::run_in(uz.dir, "caprch.nam");
    ASSERT_EQ(rch.status, 0) << rch.console;
    const auto hu = modeltest::read_heads(uz.dir / "cap.hds");
    const auto hr = modeltest::read_heads(uz.dir / "caprch.hds");
    ASSERT_EQ(hu.size(), 4u);
    ASSERT_EQ(hr.size(), hu.size());
    for (std::size_t s = 0; s < hu.size(); ++s) {
        for (int c = 1; c <= 3; ++c) EXPECT_NEAR(hu[s].at(c), hr[s].at(c), 1e-4) << "step " << s << " column " << c;
    }
    const auto tables = modeltest::read_budget_tables(uz.dir / "cap.lst");
    EXPECT_NEAR(table_at(tables, 1, 1)->in.at("UZF RECHARGE"), 3.0 * kArea, 1e-1);
    EXPECT_NEAR(table_at(tables, 2, 2)->in.at("UZF RECHARGE"), 1.5 * kArea, 1e-1);
    EXPECT_EQ(uz.text("cap.lst").find("UNSATURATED ZONE PACKAGE VOLUMETRIC BUDGET"), std::string::npos);
    // What exceeds Ks is applied but does not infiltrate: 1e4 m3 a day in
    // the first period, nothing more in the second.
    const auto g = lines_of(uz.text("cap1.txt"));
    ASSERT_EQ(g.size(), 7u);
    const double excess[] = {1.0e4, 2.0e4, 2.0e4, 2.0e4};
    for (int s = 0; s < 4; ++s) {
        const auto v = numbers(g[static_cast<std::size_t>(3 + s)]);
        ASSERT_EQ(v.size(), 15u);
        EXPECT_NEAR(v[4] - v[5], excess[s], 1e-1) << g[static_cast<std::size_t>(3 + s)];
    }
}

TEST(Uzf, RechargeOptionOneFeedsTheTopLayerWhereverLandIsNamed) {
    // The extent names layer 2 as the land-surface layer; with recharge
    // option 1 the water still enters layer 1, as recharge to the top layer
    // would, and the budget books it there.
    const RunResult uz = run_case("uzf", "nuz.nam");
    ASSERT_EQ(uz.status, 0) << uz.console;
    const RunResult rch = modeltest::run_in(uz.dir, "nuzrch.nam");
    ASSERT_EQ(rch.status, 0) << rch.console;
    const auto hu = modeltest::read_heads(uz.dir / "nuz.hds");
    const auto hr = modeltest::read_heads(uz.dir / "nuzrch.hds");
    ASSERT_EQ(hu.size(), 2u);
    ASSERT_EQ(hr.size(), 2u);
    for (std::size_t l = 0; l < 2; ++l) {
        for (int c = 1; c <= 3; ++c) EXPECT_NEAR(hu[l].at(c), hr[l].at(c), 1e-4) << "layer " << l + 1 << " column " << c;
    }
    EXPECT_GT(hu[0].at(1), hu[1].at(1)) << "the water enters the top layer";
    const auto tables = modeltest::read_budget_tables(uz.dir / "nuz.lst");
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_NEAR(tables[0].in.at("UZF RECHARGE"), 3 * 0.05 * kArea, 1e-2);
    EXPECT_LT(std::fabs(tables[0].discrepancy()), 0.001);
}

// Recharge option 2 gives the water to the layer the extent names, option 3
// to the highest active cell of the column (past the inactive top layer):
// each as the recharge package's option of the same number would. The drain
// holds the water table 25 m below the top of layer 2.
TEST(Uzf, RechargeOptionsTwoAndThreeFeedTheLayersTheyName) {
    const struct {
        const char* tag;
        const char* option;
        const char* extent;
        bool top_layer_off;
        const char* rch;
    } cases[] = {
        {"nuztop2", "2 0 0 0 0 0 0 0.0", "CONSTANT 2", false, "2 0\n1 1\nCONSTANT 0.05\nCONSTANT 2\n"},
        {"nuztop3", "3 0 0 0 0 0 0 0.0", "CONSTANT 1", true, "3 0\n1\nCONSTANT 0.05\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const modeltest::fs::path dir = modeltest::copy_case("uzf", c.tag);
        modeltest::edit_file(dir, "nuz.uzf", "1 0 0 0 0 0 0 0.0\nCONSTANT 2",
                             std::string(c.option) + "\n" + c.extent);
        modeltest::edit_file(dir, "nuz.ghb", "2 1 3 75.0 1.0E3", "2 1 3 25.0 1.0E3");
        if (c.top_layer_off) modeltest::edit_file(dir, "nuz.bas", "CONSTANT 1\n", "CONSTANT 0\n");
        vesk_test::write_file(dir / "nuz.rch", c.rch);
        const RunResult uz = modeltest::run_in(dir, "nuz.nam");
        ASSERT_EQ(uz.status, 0) << uz.console;
        const RunResult rch = modeltest::run_in(dir, "nuzrch.nam");
        ASSERT_EQ(rch.status, 0) << rch.console;
        const auto hu = modeltest::read_heads(dir / "nuz.hds");
        const auto hr = modeltest::read_heads(dir / "nuzrch.hds");
        ASSERT_EQ(hu.size(), 2u);
        ASSERT_EQ(hr.size(), 2u);
        for (std::size_t l = 0; l < 2; ++l) {
            for (int col = 1; col <= 3; ++col) {
                if (c.top_layer_off && l == 0) continue;
                EXPECT_NEAR(hu[l].at(col), hr[l].at(col), 1e-4) << "layer " << l + 1 << " column " << col;
            }
        }
        EXPECT_LT(hu[1].at(1), 50.0) << "the water table stays below the land surface";
        const auto tables = modeltest::read_budget_tables(dir / "nuz.lst");
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_NEAR(tables[0].in.at("UZF RECHARGE"), 3 * 0.05 * kArea, 1e-2);
        EXPECT_LT(std::fabs(tables[0].discrepancy()), 0.001);
    }
}

// Without unsaturated flow (IUZFOPT 0) the vertical K read with the package
// is replaced by the layer-property flow package's (1 m/d in the layer the
// extent names): the file's 0.01 m/d would cap the 0.05 m/d of infiltration.
TEST(Uzf, WithoutUnsaturatedFlowTheFlowPackagesVerticalKReplacesTheOneRead) {
    const RunResult r = modeltest::run_edited("uzf", "vksread", "nuz.nam", "nuz.uzf", "CONSTANT 2\nCONSTANT 1.0",
                                              "CONSTANT 2\nCONSTANT 0.01");
    ASSERT_EQ(r.status, 0) << r.console;
    const auto tables = modeltest::read_budget_tables(r.dir / "nuz.lst");
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_NEAR(tables[0].in.at("UZF RECHARGE"), 3 * 0.05 * kArea, 1e-2);
}

TEST(Uzf, VerticalKComesFromTheFlowPackage) {
    // The infiltration of 10 m/d is capped at the vertical K in the steady
    // period: the recharge is that K times the area.
    const std::vector<std::pair<std::string, double>> cases = {
        {"vkvalue", 0.25}, {"vkratio", 1.0 / 4.0}, {"vkhuf", 10.0 / (5.0 / 10.0 + 5.0 / 1.0)}};
    for (const auto& [name, k] : cases) {
        SCOPED_TRACE(name);
        const RunResult r = run_case("uzf", name + ".nam");
        ASSERT_EQ(r.status, 0) << r.console;
        const auto tables = modeltest::read_budget_tables(r.dir / (name + ".lst"));
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_NEAR(tables[0].in.at("UZF RECHARGE"), k * kArea, 1e-3 * k * kArea);
    }
}

TEST(Uzf, BadInputStopsNamingTheFileAndRecord) {
    struct Case {
        std::string nam, listing, reason;
    };
    const std::vector<Case> cases = {
        {"badlayer", "badlayer.lst", "IUZEXT OF 2 AT ROW 1, COLUMN 1 NAMES NO LAYER OF THE GRID (1 LAYERS)"},
        {"badgage", "badgage.lst", "UZF GAGE 3 WRITES TO UNIT 77 THAT NO ENTRY OF THE NAME FILE OPENS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nam);
        const RunResult r = run_case("uzf", c.nam + ".nam");
        modeltest::expect_refused(r, c.listing, {.status = 1, .listing = c.reason, .console = c.reason});
        const std::string uzf = c.nam + ".uzf";
        EXPECT_NE(r.text(c.listing).find(uzf), std::string::npos) << r.text(c.listing);
    }
    // A specific yield above the saturated water content.
    const RunResult r = run_case("uzf", "badthtr.nam");
    modeltest::expect_refused(r, "badthtr.lst",
                              {.status = 1, .listing = "Residual Water Content lt 0.0 FOR CELL AT ROW     1, COL.     1",
                               .console = "Residual Water Content lt 0.0"});
}

// Trailing-wave counts whose wave table no int can index, the most negative
// one (turned positive, it has no opposite in an int) among them: refused
// as the count the file gives, naming the file.
TEST(Uzf, TrailingWaveCountsBeyondTheTableAreRefused) {
    for (const std::string ntrail : {"2147483647", "-2147483648", "-2147483647"}) {
        SCOPED_TRACE(ntrail);
        const RunResult r = modeltest::run_edited("uzf", "uzf", "front.nam", "front.uzf", "1 1 0 0 -41 0 10 20 4 0.0",
                                                  "1 1 0 0 -41 0 " + ntrail + " 20 4 0.0");
        const std::string shown = ntrail == "-2147483647" ? "2147483647" : ntrail;
        modeltest::expect_refused(
            r, "front.lst",
            {.status = 1,
             .listing = " NSETS OF 20 AND NTRAIL OF " + shown + " GIVE MORE WAVES THAN THIS PROGRAM HOLDS",
             .console = " STOPPED AFTER READING RECORD 4 OF FILE front.uzf"});
        if (ntrail[0] == '-') {
            EXPECT_NE(r.text("front.lst").find(" NUMBER OF TRAILING WAVES IS LESS THAN ZERO"), std::string::npos);
        }
    }
}

TEST(Uzf, RunoffToATargetThatDoesNotExistIsReportedOnce) {
    const RunResult r = run_case("uzf", "runoff.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string lst = r.text("runoff.lst");
    EXPECT_EQ(modeltest::count_of(lst, "***WARNING*** 1 COLUMN(S) ROUTE OVERLAND RUNOFF TO A STREAM SEGMENT OR LAKE "
                                       "THAT DOES NOT EXIST;"),
              1u)
        << lst;
}

TEST(Uzf, GagesThatCannotWriteAreReportedAndWriteNothing) {
    // Five gage records: a water-content profile where no waves run (the
    // record is dropped and the next takes its number), a row and a column
    // off the grid and a cell outside the active area (each kept, silent),
    // and a good one.
    const RunResult r = run_case("uzf", "gageoff.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string lst = r.text("gageoff.lst");
    const std::string tail = " NO OUTPUT WILL BE PRINTED TO THIS FILE";
    for (const std::string& line :
         {std::string(" **WARNING** Printing of water content profiles is not possible when IUZFOPT <= 0."),
          std::string(" Removing gage           1"),
          "WARNING--- ROW NUMBER       5 FOR RECORD       1 IS NOT A VALID NUMBER" + tail,
          "WARNING--- COLUMN NUMBER       9 FOR RECORD       2 IS NOT A VALID NUMBER" + tail,
          "WARNING--- RECORD       3 IS NOT IN ACTIVE AREA OF UNSATURATED FLOW; " + tail}) {
        EXPECT_TRUE(modeltest::has_line(lst, line)) << line << "\n" << lst;
    }
    // The good cell did not draw a warning of its own.
    EXPECT_EQ(modeltest::count_of(lst, "WARNING---"), 3u) << lst;
    for (const char* silent : {"gage2.txt", "gage3.txt", "gage4.txt", "gage5.txt"}) {
        EXPECT_EQ(r.text(silent), "") << silent;
    }
    // The good gage is the fourth after the drop, and writes every step.
    const std::string good = r.text("gage1.txt");
    EXPECT_NE(good.find("GAGE    4 ROW, COLUMN    1,   1"), std::string::npos) << good;
    EXPECT_EQ(lines_of(good).size(), 2u + 20u) << good;
}

// The rate columns of a gage are rates per day whatever the step: the front
// model in half-day steps applies and takes 0.1 m/d, stores all of it until
// the front arrives at 10 / kSpeed days and passes all of it on from the
// step after; the step of the arrival passes on what came after it.
TEST(Uzf, GageRatesArePerDayInHalfDaySteps) {
    const RunResult r = modeltest::run_edited("uzf", "fronthalf", "front.nam", "front.dis", "20.0 20 1.0 TR", "20.0 40 1.0 TR");
    ASSERT_EQ(r.status, 0) << r.console;
    const auto g = lines_of(r.text("front2.txt"));
    ASSERT_EQ(g.size(), 3u + 40u);
    const double q = 0.1 * kArea;
    const double arrival = 10.0 / kSpeed;
    for (std::size_t i = 3; i < g.size(); ++i) {
        const auto v = numbers(g[i]);
        ASSERT_EQ(v.size(), 15u) << g[i];
        const double time = v[1];
        double recharge = 0.0;
        if (time > arrival) recharge = time - 0.5 >= arrival ? q : (time - arrival) * q / 0.5;
        EXPECT_NEAR(v[10], q, 1e-3) << g[i];
        EXPECT_NEAR(v[11], q, 1e-3) << g[i];
        EXPECT_NEAR(v[12], recharge, 0.5) << g[i];
        EXPECT_NEAR(v[13], q - recharge, 0.5) << g[i];
    }
}

// A column that starts wetter than residual holds depth x (THTI - THTR) x
// area at the start, the depth reaching from the water table to the land
// surface less half the depression depth; what it holds later is that plus
// the change the gage adds up.
TEST(Uzf, AnInitialWaterContentAboveResidualStartsTheColumnWithItsStore) {
    struct Case {
        const char* tag;
        const char* depression;
        double depth;
    };
    for (const Case& c : {Case{"thti", "0.0", 10.0}, Case{"thtidepr", "2.0", 9.0}}) {
        SCOPED_TRACE(c.tag);
        const modeltest::fs::path dir = modeltest::copy_case("uzf", c.tag);
        modeltest::edit_file(dir, "front.uzf", "CONSTANT 0.3\nCONSTANT 0.1", "CONSTANT 0.3\nCONSTANT 0.2");
        modeltest::edit_file(dir, "front.uzf", "10 20 4 0.0", std::string("10 20 4 ") + c.depression);
        const RunResult r = modeltest::run_in(dir, "front.nam");
        ASSERT_EQ(r.status, 0) << r.console;
        const double initial = c.depth * (0.2 - 0.1) * kArea;
        const auto g = lines_of(r.text("front2.txt"));
        ASSERT_EQ(g.size(), 3u + 20u);
        for (std::size_t i = 3; i < g.size(); ++i) {
            const auto v = numbers(g[i]);
            ASSERT_EQ(v.size(), 15u) << g[i];
            EXPECT_NEAR(v[3], c.depth, 1e-4) << g[i];
            EXPECT_NEAR(v[7], initial + v[8], 1e-5 * initial) << g[i];
            EXPECT_NEAR(v[5], v[6] + v[8], 1e-3 * v[5] + 1e-6) << g[i];
        }
    }
}

// A steady first period starts the column at the water content that
// carries its infiltration, 0.1 + 0.2 (0.1 / 1)^(1 / 3.5), over the whole
// depth; the transient period after it goes on from there, so the column
// passes the infiltration on from its first step and holds 10 m of it.
TEST(Uzf, ASteadyFirstPeriodStartsTheColumnAtTheContentOfItsInfiltration) {
    const modeltest::fs::path dir = modeltest::copy_case("uzf", "frontsteady");
    modeltest::edit_file(dir, "front.dis", "1 1 2 1 4 2", "1 1 2 2 4 2");
    modeltest::edit_file(dir, "front.dis", "20.0 20 1.0 TR", "1.0 1 1.0 SS\n5.0 5 1.0 TR");
    modeltest::edit_file(dir, "front.uzf", "CONSTANT 0.3\nCONSTANT 0.1\n", "CONSTANT 0.3\n");
    modeltest::edit_file(dir, "front.uzf", "1\nCONSTANT 0.1\n", "1\nCONSTANT 0.1\n-1\n");
    modeltest::edit_file(dir, "front.ghb", "1 1 2 0.0 1.0E8\n", "1 1 2 0.0 1.0E8\n-1\n");
    vesk_test::write_file(dir / "front.oc", "HEAD SAVE UNIT 30\nPERIOD 2 STEP 3\n  PRINT BUDGET\n");
    const RunResult r = modeltest::run_in(dir, "front.nam");
    ASSERT_EQ(r.status, 0) << r.console;

    const auto g3 = lines_of(r.text("front3.txt"));
    ASSERT_GE(g3.size(), 3u + 40u);
    for (std::size_t n = 0; n < 40; ++n) {
        const auto v = numbers(g3[3 + n]);
        ASSERT_GE(v.size(), 2u) << g3[3 + n];
        if (n == 0) {
            EXPECT_NEAR(v[1], 1.0, 1e-6) << "the profile of the steady step";
        }
        EXPECT_NEAR(v.back(), kThetaFront, 1e-5) << g3[3 + n];
    }
    const auto g2 = lines_of(r.text("front2.txt"));
    ASSERT_EQ(g2.size(), 3u + 6u);
    for (std::size_t i = 4; i < g2.size(); ++i) {
        const auto v = numbers(g2[i]);
        ASSERT_EQ(v.size(), 15u) << g2[i];
        EXPECT_NEAR(v[7], 10.0 * (kThetaFront - 0.1) * kArea, 0.2) << g2[i];
        EXPECT_NEAR(v[12], 0.1 * kArea, 1e-2) << g2[i];
        EXPECT_NEAR(v[13], 0.0, 1e-2) << g2[i];
    }
}

// The extinction depth is held to 90 % of the cell's thickness, 10.5 m in
// the ground-water model, with a warning; ground water 0.5 m down then
// meets the demand in proportion to (d - 0.5) / d of the depth d kept.
TEST(Uzf, AnExtinctionDepthBelowTheCellIsHeldToNinetyPercentOfItsThickness) {
    struct Case {
        const char* tag;
        const char* given;
        double kept;
    };
    for (const Case& c : {Case{"extdeep", "20.0", 0.9 * 10.5}, Case{"extkept", "9.0", 9.0}}) {
        SCOPED_TRACE(c.tag);
        const RunResult r = modeltest::run_edited("uzf", c.tag, "gwet.nam", "gwet.uzf", "CONSTANT 2.0", std::string("CONSTANT ") + c.given);
        ASSERT_EQ(r.status, 0) << r.console;
        const auto tables = modeltest::read_budget_tables(r.dir / "gwet.lst");
        const auto* b = table_at(tables, 2);
        ASSERT_NE(b, nullptr);
        EXPECT_NEAR(b->out.at("GW ET"), 0.005 * kArea * (c.kept - 0.5) / c.kept, 1e-3);
        const bool reset = c.kept < std::atof(c.given);
        EXPECT_EQ(r.text("gwet.lst").find("RESETTING DEPTH TO 90% OF CELL THICKNESS FOR ROW       1 COLUMN       1") !=
                      std::string::npos,
                  reset);
    }
}

}  // namespace
