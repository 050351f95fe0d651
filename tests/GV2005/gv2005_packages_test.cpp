// The package table: phase orders, the rows a name file may activate, and
// the walk that skips packages that are off.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "gv2005_comp.hpp"
#include "gv2005_packages.hpp"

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
    // Period input: rivers are read before the drains that check against them.
    const auto rp = keys(Phase::PeriodRead);
    EXPECT_EQ(rp, (std::vector<std::string>{"BAS6", "MET", "HFB6", "WEL", "RIV", "DRN", "EVT", "GHB", "RCH", "RES",
                                            "STR", "CHD", "ETS", "DRT"}));
    // Allocation keeps the table order: the flow packages first (the
    // perched-water correction and the barriers read what they set up), the
    // solvers last.
    EXPECT_EQ(keys(Phase::AllocateRead),
              (std::vector<std::string>{"BCF6", "LPF", "PWT", "HFB6", "WEL", "DRN", "RIV", "EVT", "GHB", "RCH", "FHB",
                                        "RES", "STR", "CHD", "ETS", "DRT", "ANI", "HOB", "DROB", "RVOB", "GBOB", "CHOB", "HYD", "SIP", "DE4",
                                        "PCG", "VUV"}));
    // The perched-water correction comes before the flow packages form their
    // terms, the barriers right after them, before the boundaries.
    const auto fm = keys(Phase::Formulate);
    EXPECT_EQ(std::vector<std::string>(fm.begin(), fm.begin() + 6),
              (std::vector<std::string>{"BAS6", "PWT", "BCF6", "LPF", "HFB6", "WEL"}));
    // The flow packages' storage and constant-head entries lead the budget.
    const auto bd = keys(Phase::Budget);
    EXPECT_EQ(std::vector<std::string>(bd.begin(), bd.begin() + 2), (std::vector<std::string>{"BCF6", "LPF"}));
    // The basic package clears the equations before anyone adds to them and
    // sets the period time before the specified heads are interpolated.
    EXPECT_EQ(keys(Phase::Formulate).front(), "BAS6");
    // The anisotropic cross terms are added after every other term.
    EXPECT_EQ(keys(Phase::Formulate).back(), "ANI");
    // The head observations count the step before the flow observations
    // compare their steps with the count; the hydrograph file comes last.
    EXPECT_EQ(keys(Phase::Observe), (std::vector<std::string>{"HOB", "DROB", "RVOB", "GBOB", "CHOB", "HYD"}));
    EXPECT_EQ(keys(Phase::Report), (std::vector<std::string>{"HOB", "DROB", "RVOB", "GBOB", "CHOB"}));
    // The count of completed steps is kept without head-observation input.
    EXPECT_TRUE(gv2005_comp::package_row(IUHOB)->always);
    // Reservoir stages follow the time-variant specified heads, and the
    // flow-and-head boundaries set their heads last, so theirs hold on a
    // cell that both set.
    EXPECT_EQ(keys(Phase::Advance), (std::vector<std::string>{"BAS6", "BCF6", "LPF", "CHD", "RES", "FHB"}));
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
                     IUDE4, IUPCG, IUVUV, IUGMG, IUDIS, IUOC, IUMET, IUANI, IUHOB, IUDROB, IURVOB, IUGBOB, IUCHOB, IUHYD}) {
        EXPECT_TRUE(gv2005_comp::slot_available(slot)) << slot;
    }
    for (int slot : {IUSFR, IUHUF2, 6, 100}) {
        EXPECT_FALSE(gv2005_comp::slot_available(slot)) << slot;
    }
    // The inert multigrid slot is accepted but takes part in no phase.
    const PackageRow* gmg = gv2005_comp::package_row(IUGMG);
    ASSERT_NE(gmg, nullptr);
    EXPECT_EQ(gmg->solve, nullptr);
    EXPECT_EQ(gmg->allocate_read, nullptr);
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

}  // namespace
