// The package table: phase orders, the rows a name file may activate, and
// the walk that skips packages that are off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../models/model_case.hpp"
#include "gv2005_comp.hpp"
#include "gv2005_packages.hpp"
#include "rf2gv_zor.hpp"
#include "rf2gv_zor_conv.hpp"

namespace {

using gv2005_comp::Phase;
using gv2005_comp::PackageRow;
using namespace M_GV2005_IU;

std::vector<std::string> keys(Phase phase) {
    std::vector<std::string> k;
    for (const PackageRow* r : gv2005_comp::phase_order(phase)) k.emplace_back(r->key);
    return k;
}

std::ptrdiff_t position(const std::vector<std::string>& order, const std::string& key) {
    const auto it = std::find(order.begin(), order.end(), key);
    return it == order.end() ? -1 : it - order.begin();
}

TEST(PackageTable, PhaseOrdersFollowTheTableWithTheirExceptions) {
    // Period input: rivers are read before the drains that check against
    // them; the data exchange, which raises their stages and elevations,
    // comes after every list is read; the densities of variable-density
    // flow come before the boundaries' lists.
    const auto rp = keys(Phase::PeriodRead);
    EXPECT_EQ(rp, (std::vector<std::string>{"BAS6", "MET", "HFB6", "VDF", "WEL", "RIV", "DRN", "EVT", "GHB", "RCH", "RES",
                                            "STR", "IBS", "CHD", "ETS", "DRT", "DXC", "SUB", "SFR", "UZF", "HYD",
                                            "LAK", "GAGE", "MNW2", "MNWI", "MNW1", "SWT", "SCR"}));
    // Allocation keeps the table order: the flow packages first (the
    // perched-water correction and the barriers read what they set up), the
    // solvers last.
    EXPECT_EQ(keys(Phase::AllocateRead),
              (std::vector<std::string>{"BCF6", "LPF", "HUF2", "PWT", "HFB6", "WEL", "DRN", "RIV", "EVT", "GHB", "RCH", "FHB",
                                        "RES", "STR", "IBS", "CHD", "ETS", "DRT", "DXC", "SUB", "SFR", "ANI", "HOB", "DROB", "RVOB", "GBOB", "STOB", "CHOB", "HYD", "SIP", "DE4",
                                        "PCG", "VUV", "LAK", "UZF", "GAGE", "MNW2", "MNWI", "MNW1", "SWT", "VDF", "SCR"}));
    // The perched-water correction comes before the flow packages form their
    // terms, the barriers right after them, before the boundaries.
    const auto fm = keys(Phase::Formulate);
    EXPECT_EQ(std::vector<std::string>(fm.begin(), fm.begin() + 7),
              (std::vector<std::string>{"BAS6", "PWT", "BCF6", "LPF", "HUF2", "HFB6", "WEL"}));
    // The flow packages' storage and constant-head entries lead the budget.
    const auto bd = keys(Phase::Budget);
    EXPECT_EQ(std::vector<std::string>(bd.begin(), bd.begin() + 3), (std::vector<std::string>{"BCF6", "LPF", "HUF2"}));
    // The basic package clears the equations before anyone adds to them and
    // sets the period time before the specified heads are interpolated.
    EXPECT_EQ(keys(Phase::Formulate).front(), "BAS6");
    // The anisotropic cross terms are added after every other term, and
    // the variable-density terms, which weigh the conductances every other
    // package has left, after those.
    EXPECT_EQ(fm.back(), "VDF");
    EXPECT_EQ(fm[fm.size() - 2], "ANI");
    // The head observations count the step before the flow observations
    // compare their steps with the count; the hydrograph file comes last.
    // The heads and flows per hydrogeologic unit and the interbed packages'
    // output follow the basic package's output of the step, interbed storage
    // before subsidence.
    EXPECT_EQ(keys(Phase::Observe),
              (std::vector<std::string>{"HUF2", "IBS", "SUB", "HOB", "DROB", "RVOB", "GBOB", "STOB", "CHOB", "HYD", "MNWI", "SWT", "SCR"}));
    // The compaction packages add their terms after the subsidence package's
    // and before the anisotropic cross terms; the creep budget is the last.
    EXPECT_LT(position(fm, "SUB"), position(fm, "SWT"));
    EXPECT_LT(position(fm, "SWT"), position(fm, "SCR"));
    EXPECT_LT(position(fm, "SCR"), position(fm, "ANI"));
    EXPECT_EQ(bd.back(), "SCR");
    // The unsaturated zone forms its terms after the drain returns and
    // before the anisotropic cross terms; its budget follows theirs.
    EXPECT_LT(position(fm, "DRT"), position(fm, "UZF"));
    EXPECT_LT(position(fm, "UZF"), position(fm, "ANI"));
    EXPECT_LT(position(bd, "DRT"), position(bd, "UZF"));
    // Lakes take the stream flows of the iteration and of the step.
    EXPECT_LT(position(fm, "SFR"), position(fm, "LAK"));
    // The unsaturated zone's runoff reaches the streams and lakes of the same
    // iteration; its period input comes after the streams' and before the lakes'.
    EXPECT_LT(position(fm, "UZF"), position(fm, "SFR"));
    EXPECT_LT(position(rp, "SFR"), position(rp, "UZF"));
    EXPECT_LT(position(rp, "UZF"), position(rp, "LAK"));
    EXPECT_LT(position(bd, "SFR"), position(bd, "LAK"));
    EXPECT_EQ(keys(Phase::Report), (std::vector<std::string>{"HOB", "DROB", "RVOB", "GBOB", "STOB", "CHOB", "MNW1"}));
    // The count of completed steps is kept without head-observation input.
    EXPECT_TRUE(gv2005_comp::package_row(IUHOB)->always);
    // Reservoir stages follow the time-variant specified heads, and the
    // flow-and-head boundaries set their heads last, so theirs hold on a
    // cell that both set. The data exchange raises the stages of the rivers
    // and drains, whose period input comes before it.
    EXPECT_EQ(keys(Phase::Advance),
              (std::vector<std::string>{"BAS6", "BCF6", "LPF", "HUF2", "CHD", "RES", "FHB", "DXC", "LAK", "MNW2", "MNW1"}));
    EXPECT_EQ(keys(Phase::Solve), (std::vector<std::string>{"SIP", "DE4", "PCG", "VUV"}));
    // Release runs backwards: the grid data of the basic package go last.
    const auto da = keys(Phase::Release);
    EXPECT_EQ(da.back(), "BAS6");
    EXPECT_LT(position(da, "PCG"), position(da, "BCF6"));
    EXPECT_LT(position(da, "MET"), position(da, "BAS6"));
}

TEST(PackageTable, EachSlotHasOneRowAndOnlyRowsAreAvailable) {
    std::set<int> slots;
    for (const PackageRow& r : gv2005_comp::package_table()) {
        if (r.slot == 0) continue;
        EXPECT_TRUE(slots.insert(r.slot).second) << r.key;
        // The key of a row is the name-file key of its slot.
        std::string k = M_GV2005_MAIN::CUNIT()[static_cast<std::size_t>(r.slot - 1)];
        k.erase(k.find_last_not_of(' ') + 1);
        EXPECT_EQ(k, r.key);
    }
    for (int slot : {IUBCF6, IULPF, IUHFB6, IUPWT, IUWEL, IUDRN, IURIV, IUEVT, IUGHB, IURCH, IUCHD, IUDRT, IUSIP,
                     IUDE4, IUPCG, IUGMG, IUDIS, IUOC, IUMET, IUANI, IUHOB, IUDROB, IURVOB, IUGBOB, IUCHOB, IUHYD, IUVUV,
                     IUHUF2, IULVDA, IUKDEP, IULAK}) {
        EXPECT_TRUE(gv2005_comp::slot_available(slot)) << slot;
    }
    for (int slot : {6, 100}) {
        EXPECT_FALSE(gv2005_comp::slot_available(slot)) << slot;
    }
    // The inert multigrid slot is accepted but takes part in no phase.
    const PackageRow* gmg = gv2005_comp::package_row(IUGMG);
    ASSERT_NE(gmg, nullptr);
    EXPECT_EQ(gmg->solve, nullptr);
    EXPECT_EQ(gmg->allocate_read, nullptr);
}

// The rows are the one declaration of the packages: every slot with a
// name-file key has exactly one row, no key is given twice, every package
// the build has names its own source, and the package-type table of the name
// file is made from the rows.
TEST(PackageTable, EveryKeyedSlotHasOneRowAndEveryBuiltRowItsSource) {
    namespace fs = std::filesystem;
    // The flow model's sources, by file name, wherever they lie below its
    // folder.
    const fs::path home = fs::path(VESK_TEST_DATA_DIR).parent_path().parent_path().parent_path() / "src" /
                          "Gravlon" / "GV2005";
    std::set<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(home)) files.insert(e.path().filename().string());
    ASSERT_FALSE(files.empty()) << home;

    std::map<int, int> rows_of_slot;
    std::set<std::string> keys;
    for (const PackageRow& r : gv2005_comp::package_table()) {
        rows_of_slot[r.slot] += 1;
        EXPECT_TRUE(keys.insert(r.key).second) << "key given twice: " << r.key;
        EXPECT_LE(std::string(r.key).size(), 4u) << r.key;
        if (r.source != nullptr) {
            EXPECT_EQ(files.count(r.source), 1u) << r.key << " names a source that is not there: " << r.source;
        } else {
            // A package still to come takes part in nothing.
            for (int p = 0; p <= static_cast<int>(Phase::Release); ++p) {
                const auto& order = gv2005_comp::phase_order(static_cast<Phase>(p));
                EXPECT_EQ(std::count(order.begin(), order.end(), &r), 0) << r.key;
            }
            EXPECT_FALSE(gv2005_comp::slot_available(r.slot)) << r.key;
        }
    }
    const auto& cunit = M_GV2005_MAIN::CUNIT();
    for (int slot = 1; slot <= NIUNIT; ++slot) {
        const std::string k = cunit[static_cast<std::size_t>(slot - 1)];
        ASSERT_EQ(k.size(), 4u);
        if (k == "    ") {
            EXPECT_EQ(rows_of_slot.count(slot), 0u) << slot;
            continue;
        }
        EXPECT_EQ(rows_of_slot[slot], 1) << "slot " << slot << " (" << k << ")";
        const PackageRow* r = gv2005_comp::package_row(slot);
        ASSERT_NE(r, nullptr) << slot;
        EXPECT_EQ(k.substr(0, k.find_last_not_of(' ') + 1), r->key);
    }
    EXPECT_EQ(rows_of_slot[0], 1) << "one basic package";
}

// The refusal under variable density names exactly the packages whose rows
// have no density form; the others run their plain or density entries.
TEST(PackageTable, TheDensityRefusalNamesTheRowsWithoutADensityForm) {
    std::set<std::string> named;
    for (const char* line : gv2005_comp::kDensityRefusedLines) {
        std::string text(line);
        text = text.substr(0, text.find('.'));
        std::stringstream words(text);
        for (std::string w; std::getline(words, w, ',');) named.insert(w);
    }
    std::set<std::string> refused;
    for (const PackageRow& r : gv2005_comp::package_table()) {
        if (r.density.refused) refused.insert(r.key);
        EXPECT_FALSE(r.density.refused && (r.density.formulate != nullptr || r.density.budget != nullptr)) << r.key;
    }
    EXPECT_EQ(refused, named);

    // A row that forms terms chooses how it runs with variable density: a
    // new one that left it out would run its plain entries there unseen.
    for (const PackageRow& r : gv2005_comp::package_table()) {
        if (r.formulate != nullptr || r.budget != nullptr) EXPECT_TRUE(r.density.chosen()) << r.key;
        const bool entries = r.density.formulate != nullptr || r.density.budget != nullptr ||
                             r.density.advance != nullptr;
        EXPECT_FALSE(r.density.plain && (r.density.refused || entries)) << r.key;
    }

    // The data exchange weighs the exchanged water by its density: its
    // density form stands in for its plain entries.
    const PackageRow* dxc = gv2005_comp::package_row(IUDXC);
    ASSERT_NE(dxc, nullptr);
    EXPECT_NE(dxc->density.formulate, nullptr);
    EXPECT_NE(dxc->density.budget, nullptr);
    EXPECT_NE(dxc->density.formulate, dxc->formulate);

    GLOBAL::GLOBAL_DATA G;
    G.IPKUNIT.allocate(NIUNIT);
    G.IPKUNIT(IUWEL) = 12;
    EXPECT_FALSE(gv2005_comp::density_refused(G.IPKUNIT));
    G.IPKUNIT(IUSTR) = 13;
    EXPECT_TRUE(gv2005_comp::density_refused(G.IPKUNIT));
}

// State save refuses the active packages that keep state between steps, in
// table order.
TEST(PackageTable, StateKeepersAreTheActiveRowsThatKeepState) {
    GLOBAL::GLOBAL_DATA G;
    G.IPKUNIT.allocate(NIUNIT);
    G.IPKUNIT(IURIV) = 11;
    EXPECT_EQ(gv2005_comp::state_keepers(G.IPKUNIT), "");
    G.IPKUNIT(IUHYD) = 12;
    G.IPKUNIT(IUHOB) = 13;
    G.IPKUNIT(IURVOB) = 14;
    EXPECT_EQ(gv2005_comp::state_keepers(G.IPKUNIT), " HOB RVOB HYD");
    G.IPKUNIT(IUUZF) = 15;
    EXPECT_EQ(gv2005_comp::state_keepers(G.IPKUNIT), " HOB RVOB HYD UZF");
}

// Every package type the run-file translator can write into a name file is
// one the flow model's table knows, under the same key.
TEST(PackageTable, TheRunFileTranslatorWritesOnlyKeysOfTheTable) {
    const std::vector<std::string> types = RF2GV_MODULE::package_types();
    ASSERT_FALSE(types.empty());
    for (std::string t : types) {
        std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::toupper(c); });
        const auto table = gv2005_comp::package_table();
        const auto it = std::find_if(table.begin(), table.end(), [&](const PackageRow& r) { return t == r.key; });
        EXPECT_NE(it, table.end()) << "the translator writes " << t << ", which the table does not know";
    }
}

// The run file keeps its own three-letter keys. Each of them names a package
// of the flow model's table under that key, except the run file's own data,
// which no package reads as such, the barriers (HFB6 in the table), and the
// two lists it writes into another package's (the overland flow into the
// drains, the river segments into the rivers). A key renamed on either side
// shows here.
TEST(PackageTable, TheRunFileKeysThatNamePackagesAreKeysOfTheTable) {
    const std::set<std::string> own = {"GRS", "BND", "SHD", "KDW", "VCW", "STO", "TOP", "BOT", "CON",
                                       "KHV", "KVV", "PST", "KVA", "SFT", "CPP", "SSC"};
    const std::map<std::string, std::string> into = {{"HFB", "HFB6"}, {"OLF", "DRN"}, {"VSG", "RIV"}};
    const auto row_of = [](const std::string& key) -> const PackageRow* {
        for (const PackageRow& r : gv2005_comp::package_table()) {
            if (key == r.key) return &r;
        }
        return nullptr;
    };
    std::vector<std::string> keys = ZOR_RF2GV::module_keys();
    const std::vector<std::string> packages = ZOR_RF2GV::package_keys();
    ASSERT_EQ(keys.size(), static_cast<std::size_t>(ZOR_RF2GV::kModules));
    ASSERT_EQ(packages.size(), static_cast<std::size_t>(ZOR_RF2GV::kPackages));
    keys.insert(keys.end(), packages.begin(), packages.end());
    for (const std::string& key : keys) {
        if (own.count(key) > 0) {
            EXPECT_EQ(row_of(key), nullptr) << key << " is kept as the run file's own data, but the table has it";
            continue;
        }
        const auto it = into.find(key);
        const PackageRow* row = row_of(it == into.end() ? key : it->second);
        ASSERT_NE(row, nullptr) << "the run file names " << key << ", which the table does not know";
        EXPECT_NE(row->source, nullptr) << key;
    }
}

// Every slot whose package is still to come is refused by its key before a
// step is solved, when veskflux runs a name file that names it: such a
// package would otherwise be left out of the model. The rows say which they
// are; a package that is built drops out of this test by itself.
TEST(PackageTable, EveryPackageStillToComeIsRefusedByItsKey) {
    namespace fs = std::filesystem;
    const fs::path cases = fs::path(VESK_TEST_DATA_DIR).parent_path().parent_path() / "models" / "refused";
    const std::string base = vesk_test::read_file(cases / "stob.nam");
    int refused = 0;
    for (const PackageRow& row : gv2005_comp::package_table()) {
        const std::string key = row.key;
        // Lower-case keys are slots no name file can name.
        if (row.source != nullptr || key.empty() || std::islower(static_cast<unsigned char>(key[0]))) continue;
        const fs::path dir = modeltest::scratch("table_" + key);
        for (const auto& e : fs::directory_iterator(cases)) fs::copy(e.path(), dir / e.path().filename());
        std::string nam = base;
        nam.replace(nam.find("STOB  14"), 8, key + std::string(6 - key.size(), ' ') + "14");
        vesk_test::write_file(dir / "stob.nam", nam);
        const std::string reason = " Error: package(s) " + key + " of the name file not available in this build";
        SCOPED_TRACE(key);
        modeltest::expect_refused(modeltest::run_in(dir, "stob.nam"), "stob.lst",
                                  {.status = 1, .listing = reason, .console = reason + "\n"});
        ++refused;
    }
    if (refused == 0) GTEST_SKIP() << "every package a name file can name is built";
}

TEST(PackageTable, PhaseWalkSkipsPackagesThatAreOff) {
    // With every slot 0 only the basic package takes part; its release
    // entry would free grid data this test never made, so walk a phase
    // without basic-package work: the solve phase does nothing at all.
    GLOBAL::GLOBAL_DATA G;
    G.IPKUNIT.allocate(NIUNIT);
    M_GV2005_MAIN::RunState S;
    gv2005_comp::run_phase(Phase::Solve, {1, S, G});
    gv2005_comp::run_phase(Phase::Budget, {1, S, G});
    EXPECT_EQ(S.ISOLCNV, 0);
}

TEST(PackageTable, HydrographsTakeTheOfferingRowsInRankOrder) {
    // The hydrograph row names no package: the rows that offer points
    // declare hooks, and the values follow the head points interbeds
    // first, then the stream package's, then streamflow routing's.
    vesk::Array<int, 1> units;
    units.allocate(NIUNIT);
    units.fill(0);
    const auto offered = [&] {
        std::vector<std::string> k;
        for (const PackageRow* r : gv2005_comp::hydrograph_rows(units)) k.emplace_back(r->key);
        return k;
    };
    EXPECT_TRUE(offered().empty());
    units(IUSFR) = 30;
    units(IUIBS) = 31;
    EXPECT_EQ(offered(), (std::vector<std::string>{"IBS", "SFR"}));
    units(IUSTR) = 32;
    units(IUSUB) = 33;
    units(IUHYD) = 34;
    EXPECT_EQ(offered(), (std::vector<std::string>{"IBS", "SUB", "STR", "SFR"}));
    // Every offering row gives its values at every step; ranks are distinct.
    std::set<int> ranks;
    for (const PackageRow& r : gv2005_comp::package_table()) {
        if (r.hydrograph.allocate_read == nullptr) {
            EXPECT_EQ(r.hydrograph.values, nullptr) << r.key;
            continue;
        }
        EXPECT_NE(r.hydrograph.values, nullptr) << r.key;
        EXPECT_TRUE(ranks.insert(r.hydrograph.rank).second) << r.key;
    }
}

TEST(PackageTable, GagesTakeTheViewsOfTheOfferingActiveRows) {
    // The gage row names no package: streamflow routing offers its reaches
    // while it runs, the lakes (which always run) their lakes; no other row
    // offers anything to the gages.
    for (const PackageRow& r : gv2005_comp::package_table()) {
        const std::string key = r.key;
        EXPECT_EQ(r.gage.streams != nullptr, key == "SFR") << key;
        EXPECT_EQ(r.gage.lakes != nullptr, key == "LAK") << key;
    }
    GLOBAL::GLOBAL_DATA G;
    G.IPKUNIT.allocate(NIUNIT);
    G.IPKUNIT.fill(0);
    M_GV2005_MAIN::RunState S;
    // Grid 9 holds no stream or lake record: the views are there, empty.
    const gv2005_comp::PhaseCall call{9, S, G};
    auto v = gv2005_comp::gage_views(call);
    EXPECT_EQ(v.streams.reach_of, nullptr);
    EXPECT_NE(v.lakes.head, nullptr);
    EXPECT_FALSE(v.lakes.active);
    G.IPKUNIT(IUSFR) = 30;
    v = gv2005_comp::gage_views(call);
    ASSERT_NE(v.streams.reach_of, nullptr);
    EXPECT_NE(v.streams.set_writer, nullptr);
    EXPECT_EQ(v.streams.count, 0);
}

}  // namespace

// The listing of eliminated cells names the active rows that answer for a
// cell, in the order of their ranks (wells first, multi-node wells last),
// and no other; the ranks are distinct so that the order is the table's.
TEST(PackageTable, EliminatedCellsAskTheActiveRowsInRankOrder) {
    vesk::Array<int, 1> units;
    units.allocate(NIUNIT);
    units.fill(0);
    const auto asked = [&] {
        std::vector<std::string> k;
        for (const PackageRow* r : gv2005_comp::eliminated_cell_rows(units)) k.emplace_back(r->key);
        return k;
    };
    EXPECT_TRUE(asked().empty());
    units(IUMNW2) = 30;
    units(IURCH) = 31;
    units(IUWEL) = 32;
    units(IUSTR) = 33;
    units(IULAK) = 34;  // offers nothing
    EXPECT_EQ(asked(), (std::vector<std::string>{"WEL", "STR", "RCH", "MNW2"}));
    std::set<int> ranks;
    for (const PackageRow& r : gv2005_comp::package_table()) {
        if (r.eliminated.acts_on == nullptr) continue;
        EXPECT_TRUE(ranks.insert(r.eliminated.rank).second) << r.key;
    }
    EXPECT_EQ(ranks.size(), 11u);
}

// Each flow-observation row takes the view of the one package it observes,
// only while that package runs; the stream observations take reaches, the
// list observations a list, the constant heads the anisotropy's terms.
TEST(PackageTable, FlowObservationsTakeTheViewOfTheObservedActiveRow) {
    const std::map<int, std::string> observed = {
        {IUDROB, "DRN"}, {IURVOB, "RIV"}, {IUGBOB, "GHB"}, {IUSTOB, "STR"}, {IUCHOB, "ANI"}};
    for (const PackageRow& r : gv2005_comp::package_table()) {
        if (r.flow_obs.observer == 0) continue;
        const auto it = observed.find(r.flow_obs.observer);
        ASSERT_NE(it, observed.end()) << r.key;
        EXPECT_EQ(it->second, r.key);
        EXPECT_EQ(r.flow_obs.reaches != nullptr, it->second == "STR") << r.key;
        EXPECT_EQ(r.flow_obs.constant_head_terms != nullptr, it->second == "ANI") << r.key;
        EXPECT_EQ(r.flow_obs.list != nullptr, it->second != "STR" && it->second != "ANI") << r.key;
    }
    GLOBAL::GLOBAL_DATA G;
    G.IPKUNIT.allocate(NIUNIT);
    G.IPKUNIT.fill(0);
    M_GV2005_MAIN::RunState S;
    const gv2005_comp::PhaseCall call{9, S, G};
    EXPECT_EQ(gv2005_comp::observed_row(G.IPKUNIT, IURVOB), nullptr);
    EXPECT_EQ(gv2005_comp::constant_head_terms(call, IUCHOB), nullptr);
    G.IPKUNIT(IURIV) = 30;
    G.IPKUNIT(IUANI) = 31;
    const PackageRow* riv = gv2005_comp::observed_row(G.IPKUNIT, IURVOB);
    ASSERT_NE(riv, nullptr);
    EXPECT_STREQ(riv->key, "RIV");
    EXPECT_EQ(gv2005_comp::observed_row(G.IPKUNIT, IUDROB), nullptr);
    EXPECT_EQ(gv2005_comp::observed_unit(call, IURVOB), 30);
    EXPECT_EQ(gv2005_comp::observed_unit(call, IUDROB), 0);
    EXPECT_NE(gv2005_comp::constant_head_terms(call, IUCHOB), nullptr);
    // Grid 9 holds no river record: the view is there, empty.
    const flow_obs::BoundaryList list = gv2005_comp::observed_list(call, IURVOB);
    EXPECT_EQ(list.list, nullptr);
    EXPECT_EQ(list.nact, 0);
}

// The surface-water exchange sets river stages and drain elevations through
// the views the river and drain rows offer, one row of each kind, taken only
// while it runs.
TEST(PackageTable, TheSurfaceWaterExchangeTakesTheRiversAndDrainsOfTheirRows) {
    std::map<sw_levels::Kind, std::string> offered;
    for (const PackageRow& r : gv2005_comp::package_table()) {
        if (r.surface_levels.levels == nullptr) continue;
        EXPECT_TRUE(offered.emplace(r.surface_levels.kind, r.key).second) << r.key;
    }
    EXPECT_EQ(offered, (std::map<sw_levels::Kind, std::string>{{sw_levels::Kind::River, "RIV"},
                                                                {sw_levels::Kind::Drain, "DRN"}}));
    GLOBAL::GLOBAL_DATA G;
    G.IPKUNIT.allocate(NIUNIT);
    G.IPKUNIT.fill(0);
    M_GV2005_MAIN::RunState S;
    const gv2005_comp::PhaseCall call{9, S, G};
    sw_levels::Levels v = gv2005_comp::surface_levels(call, sw_levels::Kind::Drain);
    EXPECT_FALSE(v.present);
    EXPECT_EQ(v.kind, sw_levels::Kind::Drain);
    // An active row without a record for the grid shows no entries either.
    G.IPKUNIT(IURIV) = 30;
    v = gv2005_comp::surface_levels(call, sw_levels::Kind::River);
    EXPECT_FALSE(v.present);
    EXPECT_EQ(v.count, 0);
    EXPECT_NE(v.forget_correction, nullptr);
}

// The streams, lakes, wells and unsaturated zone take the layer-flow cells
// of the grid through the view the running layer-flow row offers: one of
// the three flow packages, the first of them in table order when a name
// file activates more than one, and none without a layer-flow package.
TEST(PackageTable, LayerFlowCellsComeFromTheActiveLayerFlowRow) {
    std::vector<std::string> offering;
    for (const PackageRow& r : gv2005_comp::package_table()) {
        if (r.cells != nullptr) offering.emplace_back(r.key);
    }
    EXPECT_EQ(offering, (std::vector<std::string>{"BCF6", "LPF", "HUF2"}));
    GLOBAL::GLOBAL_DATA G;
    G.IPKUNIT.allocate(NIUNIT);
    G.IPKUNIT.fill(0);
    M_GV2005_MAIN::RunState S;
    const gv2005_comp::PhaseCall call{3, S, G};
    EXPECT_EQ(gv2005_comp::layer_flow_cells(call).flow, layer_cells::Flow::None);
    EXPECT_EQ(gv2005_comp::layer_flow_cells(call).reads, nullptr);
    struct Case {
        int slot;
        layer_cells::Flow flow;
    };
    for (const Case k : {Case{IUBCF6, layer_cells::Flow::Bcf}, Case{IULPF, layer_cells::Flow::Lpf},
                         Case{IUHUF2, layer_cells::Flow::Huf}}) {
        G.IPKUNIT.fill(0);
        G.IPKUNIT(k.slot) = 11;
        const layer_cells::Cells cells = gv2005_comp::layer_flow_cells(call);
        EXPECT_EQ(cells.flow, k.flow) << k.slot;
        EXPECT_EQ(cells.igrid, 3) << k.slot;
        EXPECT_NE(cells.reads, nullptr) << k.slot;
    }
    G.IPKUNIT(IUBCF6) = 11;
    G.IPKUNIT(IULPF) = 12;
    G.IPKUNIT(IUHUF2) = 0;
    EXPECT_EQ(gv2005_comp::layer_flow_cells(call).flow, layer_cells::Flow::Bcf);
}
