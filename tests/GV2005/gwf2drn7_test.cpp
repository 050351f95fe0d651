// Drain package: drain terms and budget, the kept elevations, subsystem
// records of the cell-by-cell file, and the check against river stages.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "bnd_pkg_fixture.hpp"
#include "gwf2drn7.hpp"
#include "gwf2riv7.hpp"

namespace {

using bndtest::cellno;

constexpr int kDrn = 30;
// Also passed to GWF2DRN7RP as its last argument, where a nonzero unit tells the drains that
// rivers are present; tests without rivers pass 0.
constexpr int kDrnRiv = 31;

class Drain : public bndtest::BndModel {
protected:
    void TearDown() override {
        GWF2DRN7DA(1);
        // Runs after every test, including those that never read rivers.
        GWF2RIV7DA(1);
        BndModel::TearDown();
    }

    void load(const std::string& text) {
        make_model({{"DRN", kDrn, text}});
        GWF2DRN7AR(kDrn, 1);
    }

    // Drains and rivers read in the component's order: DRN before RIV at
    // the start, RIV before DRN in each period.
    void load_with_rivers(const std::string& drains, const std::string& rivers) {
        make_model({{"DRN", kDrn, drains}, {"RIV", kDrnRiv, rivers}});
        GWF2DRN7AR(kDrn, 1);
        GWF2RIV7AR(kDrnRiv, 1);
    }
    // Rivers must be read first, because the ICONCHK check in the drain RP compares elevations
    // with the stages of the same period.
    static void period_with_rivers() {
        GWF2RIV7RP(kDrnRiv, 1);
        GWF2DRN7RP(kDrn, 1, kDrnRiv);
    }

    // Points the module at grid 1 before handing out the reference, so callers do not depend on
    // which grid was current.
    static GWFDRNMODULE::GWFDRNMODULE_DATA& drn() {
        SGWF2DRN7PNT(1);
        return *GWFDRNMODULE::g;
    }
    // The budget rate sits in the last column, whose number shifts with the auxiliaries, so it is
    // looked up through NDRNCOL rather than fixed like column 5, the conductance.
    static float rate(int l) { return drn().DRNLIST(drn().NDRNCOL, l); }
    static float cond(int l) { return drn().DRNLIST(5, l); }
};

// ------------------------------------------------------------------ terms

// Every head 5.
const char* const kTermDrains =
    "4 0\n"
    "4\n"
    "1 1 1 3.0 2.0\n"   // head above: drains
    "1 1 2 5.0 2.0\n"   // head equal: nothing
    "1 1 3 7.0 2.0\n"   // head below: nothing
    "2 1 1 1.0 3.0\n";  // specified-head cell: nothing

// A draining cell gets minus the conductance in HCOF and minus conductance times elevation in RHS:
// -2 and -2 * 3 = -6 for the first drain. Equality counts as not draining.
TEST_F(Drain, TermsOnlyWhileTheHeadIsAboveTheElevation) {
    load(kTermDrains);
    GWF2DRN7RP(kDrn, 1, 0);
    // Changed between RP and FM, since the terms look at IBOUND when they are formed, not when the
    // list is read.
    GLOBAL::g->IBOUND(1, 1, 2) = -1;
    // Zeroes the equation arrays so that the values checked below come from this one FM call.
    clear_equations();
    GWF2DRN7FM(1);
    EXPECT_FLOAT_EQ(hcoef(1, 1, 1), -2.0f);
    EXPECT_FLOAT_EQ(rside(1, 1, 1), -6.0f);
    for (const auto& c : std::vector<std::array<int, 3>>{{2, 1, 1}, {3, 1, 1}, {1, 1, 2}}) {
        EXPECT_FLOAT_EQ(hcoef(c[0], c[1], c[2]), 0.0f);
        EXPECT_FLOAT_EQ(rside(c[0], c[1], c[2]), 0.0f);
    }
}

// A drain 0.2 m below the head of its cell (every head 5) already drains.
TEST_F(Drain, ADrainJustBelowTheHeadDrains) {
    load("1 0\n1\n1 1 1 4.8 2.0\n");
    GWF2DRN7RP(kDrn, 1, 0);
    clear_equations();
    GWF2DRN7FM(1);
    EXPECT_FLOAT_EQ(hcoef(1, 1, 1), -2.0f);
    // 4.8 has no exact binary form, hence the tolerance around -2 * 4.8.
    EXPECT_NEAR(rside(1, 1, 1), -9.6f, 1e-5f);
}

TEST_F(Drain, BudgetHasOutflowOnlyAndStoresEveryRate) {
    load(kTermDrains);
    GWF2DRN7RP(kDrn, 1, 0);
    GLOBAL::g->IBOUND(1, 1, 2) = -1;
    // A value no drain can produce here, so a drain that the budget passes over without storing
    // zero would show up as 99.
    for (int l = 1; l <= 4; ++l) drn().DRNLIST(drn().NDRNCOL, l) = 99.0f;
    // Half a time unit separates rate from volume: an outflow rate of 4 adds a volume of 2.
    GWFBASMODULE::g->DELT = 0.5f;
    GWF2DRN7BD(1, 1, 1);
    const float expected[] = {-4.0f, 0.0f, 0.0f, 0.0f};
    for (int l = 1; l <= 4; ++l) EXPECT_FLOAT_EQ(rate(l), expected[l - 1]) << "drain " << l;
    EXPECT_EQ(budnam(1), "          DRAINS");
    // Entries 3 and 4 are the rates in and out of this step, 1 and 2 the accumulated volumes in
    // and out. Outflow is stored as a positive number here, though the drain's own rate is
    // negative.
    EXPECT_FLOAT_EQ(budval(3, 1), 0.0f);
    EXPECT_FLOAT_EQ(budval(4, 1), 4.0f);
    EXPECT_FLOAT_EQ(budval(1, 1), 0.0f);
    EXPECT_FLOAT_EQ(budval(2, 1), 2.0f);
}

TEST_F(Drain, ElevationsKeptAfterParameterSubstitution) {
    load("PARAMETER 1 1\n"
         "3 0\n"
         "dp DRN 4.0 1\n"
         "2 2 2 1.5 0.5\n"
         "1 1\n"
         "1 1 1 3.0 2.0\n"
         "dp\n");
    GWF2DRN7RP(kDrn, 1, 0);
    ASSERT_EQ(drn().NDRNACT, 2);
    // The parameter scales the conductance alone, 0.5 * 4.0 = 2; the elevation 1.5 stays as read.
    // Parameter drains follow the list drains, so this one is number 2.
    EXPECT_FLOAT_EQ(cond(2), 2.0f);
    // The size is asserted first, so that a short array ends the test before it is indexed.
    ASSERT_GE(drn().DRNELEVIN.size(), 2);
    EXPECT_FLOAT_EQ(drn().DRNELEVIN(1), 3.0f);
    EXPECT_FLOAT_EQ(drn().DRNELEVIN(2), 1.5f);
    EXPECT_TRUE(bastest::has_line(listing(), "        2 DRAINS"));
}

TEST_F(Drain, SubsystemOptionMustNameAnAuxiliary) {
    make_model({{"DRN", kDrn, "2 0 DSUBSYS grp AUX other\n"}});
    // AR is called here and not through load because the stop has to happen inside stops_99. The
    // option names GRP while the only auxiliary is OTHER.
    EXPECT_TRUE(stops_99([] { GWF2DRN7AR(kDrn, 1); }));
    EXPECT_TRUE(bastest::has_line(
        listing(), " ERROR DSUBSYS variable GRP              not defined as an auxiliary variable."));
}

// ------------------------------------------------------------------ subsystems

// Heads 5; subsystem numbers 3, 3, -7, 3: the number 3 comes back after
// -7, so the runs are 3 (drains 1-2), -7 (drain 3) and 3 (drain 4).
const char* const kSubsystemDrains =
    "4 40 DSUBSYS grp AUX grp\n"
    "4\n"
    "1 1 1 3.0 2.0 3\n"   // q = -4
    "1 1 2 4.0 1.0 3\n"   // q = -1
    "1 2 1 1.0 0.5 -7\n"  // q = -2
    "2 2 3 2.0 1.0 3\n";  // q = -3

TEST_F(Drain, FullSubsystemRecordsCoverEveryDrainOnce) {
    load(kSubsystemDrains);
    GWF2DRN7RP(kDrn, 1, 0);
    // The first auxiliary follows the five standard columns, so the subsystem number is in column
    // 6.
    ASSERT_EQ(drn().IDSUBCOL, 6);
    // Counts runs of equal neighbouring numbers, not distinct numbers: 3, 3, -7, 3 gives three, so
    // the order of the drains in the list matters.
    ASSERT_EQ(drn().NDRNSUB, 3);
    for (int l = 1; l <= 4; ++l) drn().DRNLIST(drn().NDRNCOL, l) = 99.0f;
    // The value 1 asks for full arrays, 2 for compact lists.
    GWFBASMODULE::g->ICBCFL = 1;
    GWF2DRN7BD(1, 2, 1);

    const auto recs = budget_records();
    // Two records for each of the three runs. The full_term calls below move pos on, so they have
    // to stay in the order in which the runs were written.
    ASSERT_EQ(recs.size(), 6u);
    std::size_t pos = 0;
    const bndtest::FullTerm t1 = bndtest::full_term(recs, pos);
    const bndtest::FullTerm t2 = bndtest::full_term(recs, pos);
    const bndtest::FullTerm t3 = bndtest::full_term(recs, pos);
    EXPECT_EQ(t1.label, "       DRAINS  3");
    EXPECT_EQ(t2.label, "       DRAINS -7");
    EXPECT_EQ(t3.label, "       DRAINS  3");
    EXPECT_EQ(t1.kper, 2);
    EXPECT_FLOAT_EQ(t1.at(1, 1, 1), -4.0f);
    EXPECT_FLOAT_EQ(t1.at(2, 1, 1), -1.0f);
    // Drain 4 also carries number 3 but belongs to the last run. Were it added here too, its flow
    // would be in the file twice.
    EXPECT_FLOAT_EQ(t1.at(3, 2, 2), 0.0f);
    EXPECT_FLOAT_EQ(t2.at(1, 2, 1), -2.0f);
    EXPECT_FLOAT_EQ(t3.at(3, 2, 2), -3.0f);
    EXPECT_FLOAT_EQ(t3.at(1, 1, 1), 0.0f);
    const float expected[] = {-4.0f, -1.0f, -2.0f, -3.0f};
    for (int l = 1; l <= 4; ++l) EXPECT_FLOAT_EQ(rate(l), expected[l - 1]);
    // The budget entry stays a single total over all subsystems, 4 + 1 + 2 + 3.
    EXPECT_FLOAT_EQ(budval(4, 1), 10.0f);
    EXPECT_EQ(budnam(1), "          DRAINS");
}

TEST_F(Drain, CompactSubsystemRecordsCarryCellsRatesAndAuxiliaries) {
    load(kSubsystemDrains);
    GWF2DRN7RP(kDrn, 1, 0);
    // The entry stays in the list with a rate of 0, so the first run still has two entries while
    // the total drops from 10 to 9.
    GLOBAL::g->IBOUND(2, 1, 1) = -1;  // drain 2: written with rate 0
    auto& B = *GWFBASMODULE::g;
    B.ICBCFL = 2;
    // Without this flag the auxiliary values would not be written beside the rates.
    B.ISVAUX = 1;
    GWF2DRN7BD(1, 1, 1);

    const auto recs = budget_records();
    std::size_t pos = 0;
    const bndtest::CompactTerm t1 = bndtest::compact_term(recs, pos);
    const bndtest::CompactTerm t2 = bndtest::compact_term(recs, pos);
    const bndtest::CompactTerm t3 = bndtest::compact_term(recs, pos);
    // Nothing may be left over: the three terms have to use up every record in the file.
    EXPECT_EQ(pos, recs.size());
    EXPECT_EQ(t1.label, "       DRAINS  3");
    // Type 5 is the list form that carries auxiliary values with each cell.
    EXPECT_EQ(t1.type, 5);
    ASSERT_EQ(t1.auxnames.size(), 1u);
    EXPECT_EQ(t1.auxnames[0], "GRP             ");
    ASSERT_EQ(t1.entries.size(), 2u);
    EXPECT_EQ(t1.entries[0].cell, cellno(1, 1, 1));
    EXPECT_FLOAT_EQ(t1.entries[0].q, -4.0f);
    EXPECT_FLOAT_EQ(t1.entries[1].q, 0.0f);
    EXPECT_EQ(t2.label, "       DRAINS -7");
    ASSERT_EQ(t2.entries.size(), 1u);
    EXPECT_EQ(t2.entries[0].cell, cellno(1, 2, 1));
    EXPECT_FLOAT_EQ(t2.entries[0].aux[0], -7.0f);
    ASSERT_EQ(t3.entries.size(), 1u);
    EXPECT_EQ(t3.entries[0].cell, cellno(3, 2, 2));
    EXPECT_FLOAT_EQ(t3.entries[0].q, -3.0f);
    EXPECT_FLOAT_EQ(budval(4, 1), 9.0f);
}

// One run covering all drains is still labelled with its number. The label leaves three characters
// for it, so 1000 appears as asterisks.
TEST_F(Drain, SingleSubsystemWithOptionIsNumbered) {
    const std::pair<const char*, const char*> cases[] = {{"1", "       DRAINS  1"}, {"1000", "       DRAINS***"}};
    for (const auto& [number, label] : cases) {
        SCOPED_TRACE(number);
        // Both passes write the same file, and leftovers from the first would spoil the record
        // count of the second.
        std::filesystem::remove(path("m.cbc"));
        load(std::string("2 40 DSUBSYS G AUX G\n2\n1 1 1 3.0 2.0 ") + number + "\n1 1 2 3.0 2.0 " + number + "\n");
        GWF2DRN7RP(kDrn, 1, 0);
        GWFBASMODULE::g->ICBCFL = 1;
        GWF2DRN7BD(1, 1, 1);
        const auto recs = budget_records();
        ASSERT_EQ(recs.size(), 2u);
        // The label follows two four-byte integers, the step and the period.
        EXPECT_EQ(recs[0].text(8, 16), label);
        // Package and model are released within the loop because load builds both anew on each
        // pass; TearDown releases them once more after the last.
        GWF2DRN7DA(1);
        reset_model();
    }
}

// With no drains the file stays empty even though saving is requested, but the budget still gets
// its DRAINS entry, with zero flow.
TEST_F(Drain, NoActiveDrainsWriteNoRecord) {
    load("2 40\n0\n");
    GWF2DRN7RP(kDrn, 1, 0);
    GWFBASMODULE::g->ICBCFL = 2;
    GWF2DRN7BD(1, 1, 1);
    EXPECT_TRUE(budget_records().empty());
    EXPECT_EQ(budnam(1), "          DRAINS");
    EXPECT_FLOAT_EQ(budval(4, 1), 0.0f);
}

// ------------------------------------------------------------------ river check

// Rivers of period 1: stage 6 at row 1 column 1 (layer 2), stage 4 at row 1
// column 2. Period 2: stage 4.5 at row 1 column 1.
const char* const kCheckRivers =
    "2 0\n"
    "2\n"
    "2 1 1 6.0 1.0 0.0\n"
    "1 1 2 4.0 1.0 0.0\n"
    "1\n"
    "2 1 1 4.5 1.0 0.0\n";

// Drains with the check, under heads of 8; period 2 reuses them.
const char* const kCheckDrains =
    "4 40 ICONCHK\n"
    "4\n"
    "1 1 1 5.0 2.0\n"       // higher river stage in its row and column: off
    "1 1 2 4.0 2.0\n"       // stage equal to its elevation: on
    "1 2 3 -1000.0 1.0\n"   // no river, below the empty level: off
    "1 2 1 2.0 1.0\n"       // no river: on
    "-1\n";

TEST_F(Drain, RiverCheckSwitchesDrainsOffAndTheyStoreZero) {
    load_with_rivers(kCheckDrains, kCheckRivers);
    // A head of 8 lies above every drain, so any drain without flow below was switched off by the
    // check and not by its own head.
    GLOBAL::g->HNEW.fill(8.0);
    period_with_rivers();
    // A negative conductance marks a drain as off. Drain 1 at 5.0 lies under the river stage of 6,
    // although that river is in layer 2: row and column decide, not the layer.
    EXPECT_LT(cond(1), 0.0f);
    // The stage of 4 equals the elevation, and only a higher stage switches a drain off.
    EXPECT_GT(cond(2), 0.0f);
    EXPECT_LT(cond(3), 0.0f);
    EXPECT_GT(cond(4), 0.0f);
    const auto lines = listing();
    EXPECT_TRUE(bastest::has_line(lines, "Corrections caused by higher waterlevel in RIV package"));
    EXPECT_TRUE(bastest::has_line(lines, " No. of corrections        2"));

    clear_equations();
    GWF2DRN7FM(1);
    // A switched-off drain must add nothing; using its negative conductance as it stands would put
    // a positive term here.
    EXPECT_FLOAT_EQ(hcoef(1, 1, 1), 0.0f);
    EXPECT_FLOAT_EQ(hcoef(3, 2, 1), 0.0f);
    EXPECT_FLOAT_EQ(hcoef(2, 1, 1), -2.0f);
    EXPECT_FLOAT_EQ(rside(2, 1, 1), -8.0f);
    EXPECT_FLOAT_EQ(hcoef(1, 2, 1), -1.0f);

    // Rates of an earlier budget must not survive a switched-off drain.
    for (int l = 1; l <= 4; ++l) drn().DRNLIST(drn().NDRNCOL, l) = -99.0f;
    GWFBASMODULE::g->ICBCFL = 2;
    GWF2DRN7BD(1, 1, 1);
    EXPECT_FLOAT_EQ(rate(1), 0.0f);
    // 2 * (4 - 8) = -8, and drain 4 gives 1 * (2 - 8) = -6, so the outflow is 14.
    EXPECT_FLOAT_EQ(rate(2), -8.0f);
    EXPECT_FLOAT_EQ(rate(3), 0.0f);
    EXPECT_FLOAT_EQ(rate(4), -6.0f);
    EXPECT_FLOAT_EQ(budval(4, 1), 14.0f);

    // The compact header announces only the drains it writes.
    const auto recs = budget_records();
    std::size_t pos = 0;
    const bndtest::CompactTerm t = bndtest::compact_term(recs, pos);
    EXPECT_EQ(pos, recs.size());
    ASSERT_EQ(t.entries.size(), 2u);
    EXPECT_EQ(t.entries[0].cell, cellno(2, 1, 1));
    EXPECT_EQ(t.entries[1].cell, cellno(1, 2, 1));

    // Period 2: the stage at row 1 column 1 dropped below drain 1, which
    // takes part again although the list is reused.
    period_with_rivers();
    EXPECT_GT(cond(1), 0.0f);
    // The value is 2 again, not just positive: switching off keeps the magnitude, so the drain can
    // return without its list being read anew. Stage 4.5 is now under elevation 5.
    EXPECT_FLOAT_EQ(cond(1), 2.0f);
    // Drain 3 has no river and is off because of its elevation alone, so lower stages do not bring
    // it back.
    EXPECT_LT(cond(3), 0.0f);
    clear_equations();
    GWF2DRN7FM(1);
    EXPECT_FLOAT_EQ(hcoef(1, 1, 1), -2.0f);
}

TEST_F(Drain, RiverCheckReadsTheGridsReachesWithoutSwitchingTheRiversGrid) {
    load_with_rivers(kCheckDrains, kCheckRivers);
    GLOBAL::g->HNEW.fill(8.0);
    GWF2RIV7RP(kDrnRiv, 1);
    // Another grid's rivers (here none) are current when the drains read.
    GWFRIVMODULE::g = nullptr;
    GWF2DRN7RP(kDrn, 1, kDrnRiv);
    // The drains have to find the reaches through the grid number and leave the current river
    // pointer as it was, here null.
    EXPECT_EQ(GWFRIVMODULE::g, nullptr);
    EXPECT_LT(cond(1), 0.0f);
    EXPECT_GT(cond(2), 0.0f);
    EXPECT_TRUE(bastest::has_line(listing(), " No. of corrections        2"));
}

TEST_F(Drain, CheckWithoutRiverPackageLeavesConductances) {
    load("1 0 ICONCHK\n1\n1 1 1 -2000.0 2.0\n");
    // The 0 says there are no rivers, so the check is skipped as a whole. Even an elevation of
    // -2000, lower than the -1000 that is switched off when rivers are present, keeps its
    // conductance.
    GWF2DRN7RP(kDrn, 1, 0);
    EXPECT_FLOAT_EQ(cond(1), 2.0f);
    EXPECT_FALSE(bastest::any_contains(listing(), "No. of corrections"));
}

}  // namespace
