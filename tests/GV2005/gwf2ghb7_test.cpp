// General-head boundary package: options, boundary terms and budget,
// compact and full cell-by-cell records.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "bnd_pkg_fixture.hpp"
#include "gwf2ghb7.hpp"

namespace {

using bndtest::cellno;

constexpr int kGhb = 30;

class Ghb : public bndtest::BndModel {
protected:
    void TearDown() override {
        // The package data of grid 1 goes first, then the base fixture takes the model down.
        // NoActiveBoundaries has already made this call inside its loop, so it must also cope with
        // data that is gone.
        GWF2GHB7DA(1);
        BndModel::TearDown();
    }

    void load(const std::string& text) {
        make_model({{"GHB", kGhb, text}});
        GWF2GHB7AR(kGhb, 1);
    }

    static GWFGHBMODULE::GWFGHBMODULE_DATA& ghb() { return *GWFGHBMODULE::g; }
    // The last column of GHBLIST, number NGHBCOL, holds the rate that the budget step computed for
    // boundary l.
    static float rate(int l) { return ghb().GHBLIST(ghb().NGHBCOL, l); }
};

TEST_F(Ghb, AtMostFiveAuxiliaryNamesAreTaken) {
    load("1 0 AUX A1 AUX A2 AUX A3 AUX A4 AUX A5 AUX A6 GSUBSYS a5\n");
    // Five input columns (layer, row, column, head, conductance), the five names kept and one rate
    // column make 11. A5 is the last name, in column 5 + 5 = 10, and the lower-case a5 finds it.
    EXPECT_EQ(ghb().NGHBCOL, 11);
    EXPECT_EQ(ghb().IGSUBCOL, 10);
    EXPECT_TRUE(bastest::has_line(listing(), " AUXILIARY GHB VARIABLE: A5"));
    EXPECT_FALSE(bastest::any_contains(listing(), "A6"));
}

TEST_F(Ghb, SubsystemNamingADroppedAuxiliaryStops) {
    // The model is made without load() so that the stop raised by GWF2GHB7AR happens inside
    // stops_99.
    make_model({{"GHB", kGhb, "1 0 AUX A1 AUX A2 AUX A3 AUX A4 AUX A5 AUX A6 GSUBSYS A6\n"}});
    EXPECT_TRUE(stops_99([] { GWF2GHB7AR(kGhb, 1); }));
    EXPECT_TRUE(bastest::any_contains(listing(), " ERROR GSUBSYS variable A6"));
}

// Every head 5.
const char* const kTermBounds =
    "4 40\n"
    "4\n"
    "1 1 1 8.0 2.0\n"   // inflow 6
    "1 1 2 3.0 1.0\n"   // outflow 2
    "1 1 3 5.0 4.0\n"   // no flow
    "2 2 2 9.0 1.0\n";  // inactive cell

TEST_F(Ghb, TermsHaveNoThreshold) {
    load(kTermBounds);
    GWF2GHB7RP(kGhb, 1);
    // Input lines give layer, row, column, but the arrays are indexed column, row, layer.
    GLOBAL::g->IBOUND(2, 2, 2) = 0;
    clear_equations();
    GWF2GHB7FM(1);
    // A boundary subtracts its conductance C from HCOEF and C times its head from RHS, here 2 and
    // 2 * 8 = 16. The third one does so too, although its head equals the cell's and nothing
    // flows.
    EXPECT_FLOAT_EQ(hcoef(1, 1, 1), -2.0f);
    EXPECT_FLOAT_EQ(rside(1, 1, 1), -16.0f);
    EXPECT_FLOAT_EQ(hcoef(2, 1, 1), -1.0f);
    EXPECT_FLOAT_EQ(rside(2, 1, 1), -3.0f);
    EXPECT_FLOAT_EQ(hcoef(3, 1, 1), -4.0f);
    EXPECT_FLOAT_EQ(rside(3, 1, 1), -20.0f);
    EXPECT_FLOAT_EQ(hcoef(2, 2, 2), 0.0f);
    EXPECT_FLOAT_EQ(rside(2, 2, 2), 0.0f);
}

TEST_F(Ghb, BudgetSplitsInflowAndOutflow) {
    load(kTermBounds);
    GWF2GHB7RP(kGhb, 1);
    GLOBAL::g->IBOUND(2, 2, 2) = 0;
    // A stale rate is planted for the inactive boundary; the budget must overwrite it with 0.
    ghb().GHBLIST(ghb().NGHBCOL, 4) = 99.0f;
    GWFBASMODULE::g->ICBCFL = 1;
    GWF2GHB7BD(1, 1, 1);
    // The rate is C (HB - h): 2 * (8 - 5) = 6 and 1 * (3 - 5) = -2.
    const float expected[] = {6.0f, -2.0f, 0.0f, 0.0f};
    for (int l = 1; l <= 4; ++l) EXPECT_FLOAT_EQ(rate(l), expected[l - 1]);
    EXPECT_EQ(budnam(1), " HEAD DEP BOUNDS");
    EXPECT_FLOAT_EQ(budval(3, 1), 6.0f);
    EXPECT_FLOAT_EQ(budval(4, 1), 2.0f);

    const auto recs = budget_records();
    std::size_t pos = 0;
    const bndtest::FullTerm t = bndtest::full_term(recs, pos);
    // full_term moves pos past what it reads, so equality means that nothing follows the one term.
    EXPECT_EQ(pos, recs.size());
    EXPECT_EQ(t.label, " HEAD DEP BOUNDS");
    EXPECT_FLOAT_EQ(t.at(1, 1, 1), 6.0f);
    EXPECT_FLOAT_EQ(t.at(2, 1, 1), -2.0f);
    EXPECT_FLOAT_EQ(t.at(2, 2, 2), 0.0f);
}

TEST_F(Ghb, CompactRecordsWriteInactiveBoundariesWithZero) {
    load(kTermBounds);
    GWF2GHB7RP(kGhb, 1);
    GLOBAL::g->IBOUND(2, 2, 2) = 0;
    GWFBASMODULE::g->ICBCFL = 2;
    GWF2GHB7BD(1, 1, 1);
    const auto recs = budget_records();
    std::size_t pos = 0;
    const bndtest::CompactTerm t = bndtest::compact_term(recs, pos);
    EXPECT_EQ(pos, recs.size());
    ASSERT_EQ(t.entries.size(), 4u);
    EXPECT_EQ(t.entries[3].cell, cellno(2, 2, 2));
    EXPECT_FLOAT_EQ(t.entries[3].q, 0.0f);
    EXPECT_FLOAT_EQ(t.entries[0].q, 6.0f);
}

TEST_F(Ghb, NoActiveBoundaries) {
    struct Case {
        int icbcfl;
        std::size_t records;  // a compact header announcing 0 entries, no full record
    };
    for (const Case c : {Case{2, 4u}, Case{1, 0u}}) {
        SCOPED_TRACE(c.icbcfl);
        // Records left by the previous case would otherwise be able to spoil the count.
        std::filesystem::remove(path("m.cbc"));
        load("2 40\n0\n");
        GWF2GHB7RP(kGhb, 1);
        GWFBASMODULE::g->ICBCFL = c.icbcfl;
        GWF2GHB7BD(1, 1, 1);
        const auto recs = budget_records();
        ASSERT_EQ(recs.size(), c.records);
        if (c.records > 0) {
            EXPECT_EQ(recs.back().i32(0), 0);
        }
        EXPECT_EQ(budnam(1), " HEAD DEP BOUNDS");
        EXPECT_FLOAT_EQ(budval(3, 1), 0.0f);
        GWF2GHB7DA(1);
        reset_model();
    }
}

TEST_F(Ghb, TooManyBoundariesStop) {
    // The first number allows one boundary, while the period asks for two.
    load("1 0\n2\n1 1 1 8.0 2.0\n1 1 2 8.0 2.0\n");
    EXPECT_TRUE(stops_99([] { GWF2GHB7RP(kGhb, 1); }));
    EXPECT_TRUE(bastest::has_line(listing(), " THE NUMBER OF ACTIVE GHB CELLS (     2) IS GREATER THAN MXACTB(     1)"));
}

}  // namespace
