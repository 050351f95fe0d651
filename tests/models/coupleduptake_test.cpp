// Coupled columns whose crop moves the water table of its cell: the grid of
// tests/models/coupledbalance (five cells of 1 ha in a row, the coupled
// example's soil, arable crop and weather, 365 daily steps), with the water
// table 1 m deep at the start, no rain from day 100 on and cells that no
// water leaves sideways (a transmissivity of 1e-6 m2/d). Six columns:
//   1, 2  the arable crop, each alone on its cell;
//   3     the crop on 6000 m2 of cell 3, beside
//   6     bare soil on the other 4000 m2 of it;
//   4     bare soil alone on cell 4;
//   5     the crop on cell 5, whose head a general head holds at the
//         surface, so that its root zone stays saturated.
// The root oxygen model takes the wet side of the uptake (oxygenstress_mdl
// = 2), so a saturated root zone stops the uptake through the oxygen factor
// and not through the wet reduction of the land use. The crop file adds the
// oxygen model's parameters, and the soil's function table reaches on to
// saturation.
//
// The columns' daily records give their uptake, reduction factors and
// root-zone head, the flow model's head and step at the column, the
// storage coefficient handed over and the flux QGRVF by which the column
// follows the flow model; the flow model's heads and its cell-by-cell
// budget give what the grid did with the water the columns handed over.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "model_case.hpp"
#include "salt_balance.hpp"
#include "vesk_test_support.hpp"

namespace {

using namespace modeltest;

constexpr int kDays = 365;
constexpr int kDryFrom = 100;  // the first day without rain (0-based record)
constexpr int kColumns = 6;
constexpr double kArea[kColumns] = {1e4, 1e4, 6e3, 1e4, 1e4, 4e3};
constexpr int kCell[kColumns] = {1, 2, 3, 4, 5, 3};
constexpr int kLandUse[kColumns] = {3, 3, 3, 1, 3, 1};  // 3 the arable crop, 1 bare soil

// The days of one column: its csv records, column name to value.
using Days = std::vector<std::map<std::string, double>>;

// The arable crop of the coupled example with the root oxygen model's
// parameters: microbial and root respiration of a loam, a root radius of
// 0.15 mm.
std::string oxygen_crop(const std::string& crop) {
    const std::string key = "swoxygen = 0\n";
    std::string t = crop;
    const std::size_t at = t.find(key);
    EXPECT_NE(at, std::string::npos) << "the example's crop file has no " << key;
    if (at == std::string::npos) return t;
    t.replace(at, key.size(),
              "swoxygen = 2\nswoxygentype = 1\nq10_microbial = 2.8\nspecific_resp_humus = 1.6E-3\nsrl = 1.0E5\n"
              "swrootradius = 2\nroot_radiusO2 = 1.5E-4\n");
    return t;
}

// The example's weather with the rain of every day from kDryFrom on taken
// out, its other fields as they are.
std::string dry_weather(const std::string& mete) {
    std::istringstream in(mete);
    std::string out;
    int n = 0;
    for (std::string l; std::getline(in, l); ++n) {
        // Columns 21 to 30 hold the day's rain.
        if (n >= kDryFrom && l.size() >= 30) l.replace(20, 10, "      0.00");
        out += l + "\n";
    }
    return out;
}

// A scratch copy of the case, run; FILES replace or add files (name relative
// to the folder) after the case's own.
fs::path uptake_run(const std::string& tag, const std::map<std::string, std::string>& files = {}) {
    const fs::path dir = scratch(tag);
    const fs::path example = cases_dir().parent_path().parent_path() / "examples" / "coupled" / "vdx";
    fs::copy(example, dir / "vdx", fs::copy_options::recursive);
    fs::copy(cases_dir() / "coupledbalance", dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    ColumnFiles columns;
    for (int k = 1; k <= kColumns; ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        columns.add(k, kArea[i], kCell[i], kLandUse[i]);
    }
    std::string bas = read_file(dir / "model.bas");
    bas.replace(bas.find("CONSTANT 8.5"), 12, "CONSTANT 9.0");
    std::string bcf = read_file(dir / "model.bcf");
    bcf.replace(bcf.find("CONSTANT 20.0"), 13, "CONSTANT 1.0E-6");
    std::map<std::string, std::string> own = columns.files;
    const std::map<std::string, std::string> case_files{
        {"model.bas", bas},
        {"model.bcf", bcf},
        {"model.nam", read_file(dir / "model.nam") + "GHB 13 surface.ghb\n"},
        {"surface.ghb", "1 40\n1\n1 1 5 10.0 10000.0\n"},
        {"vdx/para_sim.inp", read_file(dir / "vdx" / "para_sim.inp") + "oxygenstress_mdl = 2\n"},
        {"vdx/arable.crp", oxygen_crop(read_file(dir / "vdx" / "arable.crp"))},
        {"vdx/mete_svat.inp", dry_weather(read_file(dir / "vdx" / "mete_svat.inp"))},
        // The soil's table ends at -0.2 cm; a saturated compartment's head
        // lies wetter than that.
        {"vdx/db/1/loam_sptab.csv", read_file(dir / "vdx" / "db" / "1" / "loam_sptab.csv") + "21,-1.0E-8,0.45,1.0,0.0001,0.0\n"},
    };
    for (const auto& [name, text] : case_files) own[name] = text;
    for (const auto& [name, text] : own) vesk_test::write_file(dir / name, text);
    for (const auto& [name, text] : files) vesk_test::write_file(dir / name, text);
    const RunResult r = run_in(dir, "-components model.cmp");
    EXPECT_EQ(r.status, 0) << r.console;
    // Every column keeps its salt, also the bare soil whose water table
    // reaches the surface and ponds.
    if (r.status == 0) saltbal::expect_salt_closes(dir, tag, kColumns);
    return dir;
}

// Every column's daily records, by column number.
std::map<int, Days> column_days(const fs::path& dir) {
    std::map<int, Days> out;
    for (int k = 1; k <= kColumns; ++k) {
        char name[64];
        std::snprintf(name, sizeof name, "svat_dtgw_%010d.csv", k);
        const std::vector<std::string> lines = vesk_test::read_lines(dir / "vdx" / "vdx" / "csv" / name);
        if (lines.empty()) {
            ADD_FAILURE() << "no records of column " << k;
            continue;
        }
        std::vector<std::string> head;
        std::stringstream hs(lines[0]);
        for (std::string f; std::getline(hs, f, ',');) head.push_back(trim(f));
        Days& days = out[k];
        for (std::size_t l = 1; l < lines.size(); ++l) {
            std::map<std::string, double> v;
            std::stringstream in(lines[l]);
            std::size_t i = 0;
            for (std::string f; std::getline(in, f, ',') && i < head.size(); ++i)
                if (i > 0) v[head[i]] = std::atof(f.c_str());
            days.push_back(std::move(v));
        }
    }
    return out;
}

// The flow model's head of each cell at the end of every day, from day 0
// (the start) on: heads[d][c - 1].
std::vector<std::vector<double>> cell_heads(const fs::path& dir, double start) {
    std::vector<std::vector<double>> out(kDays + 1, std::vector<double>(5, start));
    for (const HeadLayer& h : read_heads(dir / "model.hds"))
        if (h.kstp >= 1 && h.kstp <= kDays)
            for (int c = 1; c <= 5; ++c) out[static_cast<std::size_t>(h.kstp)][static_cast<std::size_t>(c - 1)] = h.at(c);
    return out;
}

// What the flow model booked of the columns' exchange in each cell every
// day (m3/d, + into the grid): exchange[d - 1][c - 1].
std::vector<std::vector<double>> booked_exchange(const fs::path& dir) {
    std::vector<std::vector<double>> out(kDays, std::vector<double>(5, 0.0));
    int found = 0;
    for (const BudgetTerm& t : read_budget_file(dir / "model.cbc")) {
        if (trim(t.text) != "DXC FLUXES" || t.kstp < 1 || t.kstp > kDays) continue;
        ++found;
        for (int c = 1; c <= 5; ++c) out[static_cast<std::size_t>(t.kstp - 1)][static_cast<std::size_t>(c - 1)] = t.at(c);
    }
    EXPECT_EQ(found, kDays) << "a DXC budget record for every day";
    return out;
}

// What column k handed its cell on day d (m3/d): the column follows the
// flow model's head h through QGRVF, the flux that makes its storage take
// up what the head's step implies at the storage coefficient handed over,
// less what the column handed in itself; so the water handed in is the
// step times the coefficient less QGRVF, over the column's area.
double handed(const std::map<std::string, double>& day) {
    return day.at("area(m2)") * (day.at("sc1(m3/m2/m)") * day.at("dHgwgrvf(m)") - 0.001 * day.at("qgrvf(mm)"));
}

// The day on which the crop of a column stops taking up water for dryness:
// the first day of its season after which its dry reduction is 0.
int wilting_day(const Days& days) {
    for (std::size_t d = kDryFrom; d < days.size(); ++d)
        if (days[d].at("Tpot(mm)") < -1.0 && days[d].at("Treldry(-)") < 1e-6) return static_cast<int>(d);
    return -1;
}

// The flow model books, in every cell and on every day, what the columns on
// it hand over, each by its own area: the two columns of cell 3 together,
// the crop's share of 6000 m2 and the bare soil's of 4000 m2.
TEST(CoupledUptake, TheGridBooksWhatTheColumnsOnACellHandOver) {
    const fs::path dir = uptake_run("booked");
    const auto cols = column_days(dir);
    ASSERT_EQ(cols.size(), static_cast<std::size_t>(kColumns));
    const auto booked = booked_exchange(dir);
    double crop_season = 0.0;
    for (std::size_t d = 0; d < static_cast<std::size_t>(kDays); ++d) {
        std::vector<double> sum(5, 0.0);
        for (const auto& [k, days] : cols) {
            ASSERT_EQ(days.size(), static_cast<std::size_t>(kDays)) << "column " << k;
            ASSERT_NEAR(days[d].at("area(m2)"), kArea[k - 1], 1e-6) << "column " << k;
            sum[static_cast<std::size_t>(kCell[k - 1] - 1)] += handed(days[d]);
        }
        for (std::size_t c = 0; c < 5; ++c) ASSERT_NEAR(booked[d][c], sum[c], 0.01) << "cell " << c + 1 << " day " << d + 1;
        if (d >= static_cast<std::size_t>(kDryFrom)) crop_season += booked[d][2];
    }
    // The shared cell gave up water: its crop drew the groundwater down.
    EXPECT_LT(crop_season, -300.0);
}

// The crop's uptake draws the water table of its cell down. On every day on
// which a crop alone on its cell takes up more than 2 mm and no rain
// falls, and every day by the water the column handed over at the
// coefficient it handed with. By the day the crop wilts the cells of the
// crop stand more than 0.5 m below the cell of bare soil, whose only loss is
// the soil's evaporation, and each crop cell has lost more water than the
// bare cell by a part of the crop's extra evaporation: more than a tenth of
// it and less than all of it, the unsaturated zone above the groundwater
// giving the rest. The uptake is not linear in the
// demand: it falls as the root zone dries past h3, and when the crop wilts
// (its dry reduction reaches 0) the uptake stops, and so does the fall of
// the head.
TEST(CoupledUptake, TheCropsUptakeDrawsTheWaterTableDown) {
    const fs::path dir = uptake_run("drawdown");
    const auto cols = column_days(dir);
    ASSERT_EQ(cols.size(), static_cast<std::size_t>(kColumns));
    const auto heads = cell_heads(dir, 9.0);
    const auto booked = booked_exchange(dir);
    for (int k : {1, 2}) {
        SCOPED_TRACE("column " + std::to_string(k));
        const Days& days = cols.at(k);
        ASSERT_EQ(days.size(), static_cast<std::size_t>(kDays));
        const std::size_t c = static_cast<std::size_t>(kCell[k - 1] - 1);
        int uptake_days = 0;
        double uptake = 0.0, fall = 0.0;
        for (std::size_t d = kDryFrom; d < days.size(); ++d) {
            const double tact = -days[d].at("Tact(mm)");
            const double step = heads[d + 1][c] - heads[d][c];
            // The flow model's step of the cell is the column's record of it,
            // and the water it stands for is what the cell was handed.
            ASSERT_NEAR(days[d].at("dHgwgrvf(m)"), step, 2e-6) << "day " << d + 1;
            ASSERT_NEAR(days[d].at("sc1(m3/m2/m)") * kArea[k - 1] * step, booked[d][c], 0.02) << "day " << d + 1;
            if (tact <= 2.0) continue;
            ++uptake_days;
            uptake += tact;
            fall += step;
            EXPECT_LT(step, 0.0) << "day " << d + 1 << ": an uptake of " << tact << " mm";
            EXPECT_LT(booked[d][c], 0.0) << "day " << d + 1;
        }
        EXPECT_GT(uptake_days, 20);
        EXPECT_GT(uptake, 100.0) << "mm over the season";
        EXPECT_LT(fall, -0.5) << "m over the days of uptake";
        // The uptake falls as the root zone dries: a root zone whose
        // root-weighted head is drier than the driest h3 of the land use
        // (-6 m) has a compartment below h3 and so a dry reduction below 1,
        // and the reduction reaches 0 within the season.
        for (std::size_t d = kDryFrom; d < days.size(); ++d) {
            if (days[d].at("Tpot(mm)") < -1.0 && days[d].at("przalpha(m)") < -6.0) {
                EXPECT_LT(days[d].at("Treldry(-)"), 1.0) << "day " << d + 1 << ", root zone at "
                                                         << days[d].at("przalpha(m)") << " m";
            }
        }
        const int wilting = wilting_day(days);
        ASSERT_GT(wilting, kDryFrom) << "the crop wilts in its season";
        const auto wilt = static_cast<std::size_t>(wilting);
        // Lower than the bare cell by then.
        EXPECT_LT(heads[wilt][c], heads[wilt][3] - 0.5) << "crop cell against the bare cell on day " << wilt;
        // The water the crop cell lost beyond the bare cell's, and the crop's
        // extra evaporation: the groundwater gave part of it, the
        // unsaturated zone above it the rest.
        double lost = 0.0, lost_bare = 0.0, et = 0.0, et_bare = 0.0;
        for (std::size_t d = kDryFrom; d <= wilt; ++d) {
            lost -= booked[d][c] / kArea[k - 1];
            lost_bare -= booked[d][3] / kArea[3];
            et -= 0.001 * (days[d].at("Tact(mm)") + days[d].at("Ebs(mm)"));
            et_bare -= 0.001 * (cols.at(4)[d].at("Tact(mm)") + cols.at(4)[d].at("Ebs(mm)"));
        }
        EXPECT_GT(lost - lost_bare, 0.1 * (et - et_bare));
        EXPECT_LT(lost - lost_bare, et - et_bare);
        // After the wilting the crop takes up nothing and the head stands.
        for (std::size_t d = wilt + 1; d < wilt + 20 && d < days.size(); ++d) {
            EXPECT_NEAR(days[d].at("Tact(mm)"), 0.0, 1e-5) << "day " << d + 1;
            EXPECT_NEAR(heads[d + 1][c], heads[d][c], 2e-3) << "day " << d + 1;
        }
    }
}

// The crop on the held cell grows in its season (it has a potential
// transpiration) but its root zone is saturated and it takes up nothing
// for lack of oxygen: with the water table at the surface the oxygen factor
// is 0 outright; with it 3 cm below the surface the oxygen model runs and
// finds the compartments below the water table (the root zone's heads are
// positive on the whole) without air. The crops on the cells that the uptake
// draws down keep a wet reduction of 1 (their root zone has air). The held
// cell hands over only the bare soil's evaporation of the column, and the
// general head brings that water back.
TEST(CoupledUptake, ASaturatedRootZoneTakesUpNothingForLackOfOxygen) {
    const struct {
        const char* name;
        double head;  // of the general head on cell 5 (surface 10 m)
        bool model;   // the oxygen model decides (the water table lies deeper than 1 cm)
    } cases[] = {{"at the surface", 10.0, false}, {"3 cm below the surface", 9.97, true}};
    for (const auto& held_at : cases) {
        SCOPED_TRACE(std::string("water table ") + held_at.name);
        char ghb[64];
        std::snprintf(ghb, sizeof ghb, "1 40\n1\n1 1 5 %.2f 10000.0\n", held_at.head);
        const fs::path dir = uptake_run(held_at.model ? "oxygen_model" : "oxygen", {{"surface.ghb", ghb}});
        const auto cols = column_days(dir);
        ASSERT_EQ(cols.size(), static_cast<std::size_t>(kColumns));
        const auto booked = booked_exchange(dir);
        std::vector<double> held_by_ghb(kDays, 0.0);
        for (const BudgetTerm& t : read_budget_file(dir / "model.cbc"))
            if (trim(t.text) == "HEAD DEP BOUNDS" && t.kstp >= 1 && t.kstp <= kDays)
                held_by_ghb[static_cast<std::size_t>(t.kstp - 1)] = t.at(5);
        const Days& held = cols.at(5);
        const Days& drawn = cols.at(1);
        ASSERT_EQ(held.size(), static_cast<std::size_t>(kDays));
        int wet_days = 0, aired_days = 0;
        for (std::size_t d = kDryFrom; d < held.size(); ++d) {
            const std::string at = "day " + std::to_string(d + 1);
            // From the crop's second day on: on its first the crop's maximum
            // root-respiration factor still stands at its start value 1,
            // with which the oxygen model leaves a saturated compartment
            // unstressed.
            if (held[d].at("Tpot(mm)") < -0.01 && held[d - 1].at("Tpot(mm)") < -0.01) {
                ++wet_days;
                ASSERT_NEAR(held[d].at("Hgw(m)"), held_at.head, 0.005) << at;
                if (held_at.model) {
                    ASSERT_LT(held[d].at("Hgw(m)"), 10.0 - 0.01) << at;
                    ASSERT_GT(held[d].at("przalpha(m)"), 0.0) << at;
                }
                EXPECT_NEAR(held[d].at("Trelwet(-)"), 0.0, 1e-6) << at;
                EXPECT_NEAR(held[d].at("Tact(mm)"), 0.0, 1e-6) << at;
                const double ebs = 0.001 * held[d].at("Ebs(mm)") * kArea[4];
                EXPECT_NEAR(booked[d][4], ebs, 0.02) << at;
                EXPECT_NEAR(held_by_ghb[d], -ebs, 0.05) << at;
            }
            if (drawn[d].at("Tpot(mm)") < -0.01 && drawn[d].at("Hgw(m)") < 10.0 - 0.05) {
                ++aired_days;
                EXPECT_NEAR(drawn[d].at("Trelwet(-)"), 1.0, 1e-6) << at;
            }
        }
        EXPECT_GT(wet_days, 20);
        EXPECT_GT(aired_days, 20);
    }
}

}  // namespace
