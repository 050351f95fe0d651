// Drain-return package: its own list reader (free and fixed form, return
// table checks, scale factor), parameter activation, drain and return-flow
// terms, budget and cell-by-cell records.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "bnd_pkg_fixture.hpp"
#include "gwf2drt7.hpp"

namespace {

using bndtest::cellno;

// Input unit shared by make_model, GWF2DRT7AR and GWF2DRT7RP. The two readers go through one text
// in turn: AR takes the options and any parameter definitions, and each RP call takes the next
// stress period.
constexpr int kDrt = 30;

// A fixed-form field of ten columns.
std::string f10(const std::string& v) { return std::string(10 - v.size(), ' ') + v; }

// Each test loads a package text, calls RP for a stress period, then FM or BD, and checks the
// equations, DRTLIST, budget or listing. Input lists cells as layer, row, column, but the
// accessors take column, row, layer: entry "1 1 2" is cell (2,1,1).
class DrainReturn : public bndtest::BndModel {
protected:
    void TearDown() override {
        // Tests that loop over cases have already released the package when this runs, so
        // GWF2DRT7DA must accept a second call.
        GWF2DRT7DA(1);
        BndModel::TearDown();
    }

    void load(const std::string& text, int ifree = 1) {
        make_model({{"DRT", kDrt, text}});
        // Must be set before AR, because the options line is itself read in free or fixed form.
        GLOBAL::g->IFREE = ifree;
        GWF2DRT7AR(kDrt, 1);
    }

    static GWFDRTMODULE::GWFDRTMODULE_DATA& drt() { return *GWFDRTMODULE::g; }
    static float val(int v, int l) { return drt().DRTLIST(v, l); }
    // The rates fill the last two columns, after any auxiliaries, so they are addressed from
    // NDRTCOL and not by fixed numbers.
    static float drain_rate(int l) { return val(drt().NDRTCOL, l); }
    static float return_rate(int l) { return val(drt().NDRTCOL - 1, l); }
};

// Entry 1 drains (elevation 1, conductance 10) and returns 0.4 of it to
// row 2 column 2; entry 2 stands at its elevation.
const char* const kReturnDrains =
    "2 40 0 0 RETURNFLOW\n"
    "2\n"
    "1 1 1 1.0 10.0 1 2 2 0.4\n"
    "1 1 2 5.0 3.0 1 2 3 0.5\n";

TEST_F(DrainReturn, ReturnFlowReachesTheRecipient) {
    load(kReturnDrains);
    GWF2DRT7RP(kDrt, 1);
    // 5 columns for cell, elevation and conductance, 4 for recipient and proportion, 2 for rates.
    ASSERT_EQ(drt().NDRTCOL, 11);
    ASSERT_EQ(drt().NDRTRET, 2);
    set_head(1, 1, 1, 1.5);
    clear_equations();
    GWF2DRT7FM(1);
    EXPECT_FLOAT_EQ(hcoef(1, 1, 1), -10.0f);
    // Conductance times elevation, negated: -(10 x 1.0). With HCOEF -10 and head 1.5 the flow is
    // -10 x 1.5 + 10 = -5.
    EXPECT_FLOAT_EQ(rside(1, 1, 1), -10.0f);
    EXPECT_FLOAT_EQ(hcoef(2, 2, 1), 0.0f);
    // Returned flow 0.4 x 10 x (1.5 - 1.0) = 2 enters negated on the right-hand side. It depends
    // on the drain's head, not the recipient's, so the recipient's HCOEF stays 0.
    EXPECT_FLOAT_EQ(rside(2, 2, 1), -2.0f);
    // Head equal to the elevation: nothing at the drain or its recipient.
    EXPECT_FLOAT_EQ(hcoef(2, 1, 1), 0.0f);
    EXPECT_FLOAT_EQ(rside(3, 2, 1), 0.0f);

    GWFBASMODULE::g->ICBCFL = 1;
    GWF2DRT7BD(1, 1, 1);
    EXPECT_FLOAT_EQ(drain_rate(1), -5.0f);
    EXPECT_FLOAT_EQ(return_rate(1), 2.0f);
    EXPECT_FLOAT_EQ(drain_rate(2), 0.0f);
    EXPECT_FLOAT_EQ(return_rate(2), 0.0f);
    EXPECT_EQ(budnam(1), "    DRAINS (DRT)");
    // Return flow counts as inflow and the full drainage as outflow; they are not netted to 3.
    EXPECT_FLOAT_EQ(budval(3, 1), 2.0f);
    EXPECT_FLOAT_EQ(budval(4, 1), 5.0f);

    const auto recs = budget_records();
    std::size_t pos = 0;
    const bndtest::FullTerm t = bndtest::full_term(recs, pos);
    // The reader has used up the records, so nothing follows the one term.
    EXPECT_EQ(pos, recs.size());
    EXPECT_EQ(t.label, "    DRAINS (DRT)");
    EXPECT_FLOAT_EQ(t.at(1, 1, 1), -5.0f);
    EXPECT_FLOAT_EQ(t.at(2, 2, 1), 2.0f);
}

TEST_F(DrainReturn, InactiveRecipientGetsNothingAndCompactCountMatchesRecords) {
    load(kReturnDrains);
    GWF2DRT7RP(kDrt, 1);
    set_head(1, 1, 1, 1.5);
    // Switched off only after RP, so FM and BD have to look at IBOUND themselves; the entry still
    // names this recipient.
    GLOBAL::g->IBOUND(2, 2, 1) = 0;
    clear_equations();
    GWF2DRT7FM(1);
    EXPECT_FLOAT_EQ(rside(2, 2, 1), 0.0f);

    GWFBASMODULE::g->ICBCFL = 2;
    GWF2DRT7BD(1, 1, 1);
    EXPECT_FLOAT_EQ(return_rate(1), 0.0f);
    EXPECT_FLOAT_EQ(budval(3, 1), 0.0f);
    // The drain still loses its full 5: the share meant for the inactive cell leaves the model.
    EXPECT_FLOAT_EQ(budval(4, 1), 5.0f);
    // Drain 1, drain 2 and the active recipient of drain 2 (rate 0): the
    // header announces exactly these three.
    const auto recs = budget_records();
    std::size_t pos = 0;
    const bndtest::CompactTerm t = bndtest::compact_term(recs, pos);
    EXPECT_EQ(pos, recs.size());
    ASSERT_EQ(t.entries.size(), 3u);
    EXPECT_EQ(t.entries[0].cell, cellno(1, 1, 1));
    EXPECT_FLOAT_EQ(t.entries[0].q, -5.0f);
    EXPECT_EQ(t.entries[1].cell, cellno(2, 1, 1));
    EXPECT_EQ(t.entries[2].cell, cellno(3, 2, 1));
    EXPECT_FLOAT_EQ(t.entries[2].q, 0.0f);
}

TEST_F(DrainReturn, ListModePrintsDrainAndReturnLines) {
    // The -1 in place of a budget unit sends the rates to the listing.
    load("1 -1 0 0 RETURNFLOW\n1\n1 1 1 1.0 10.0 1 2 2 0.4\n");
    GWF2DRT7RP(kDrt, 1);
    set_head(1, 1, 1, 1.5);
    GWFBASMODULE::g->ICBCFL = 1;
    GWF2DRT7BD(1, 1, 1);
    const auto lines = listing();
    EXPECT_TRUE(bastest::has_line(lines, "     DRAINS (DRT)   PERIOD    1   STEP   1"));
    const std::string ret = " DRAIN      1 RETURN:  LAYER   1   ROW     2   COL     2   RATE ";
    // Without this flag a listing that lacks the return line would pass, since the check inside
    // the loop would never run.
    bool found = false;
    for (const auto& l : lines) {
        if (l.rfind(ret, 0) == 0) {
            found = true;
            EXPECT_FLOAT_EQ(std::stof(l.substr(ret.size())), 2.0f);
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(DrainReturn, NoActiveEntries) {
    load("1 40 0 0\n0\n");
    GWF2DRT7RP(kDrt, 1);
    GWFBASMODULE::g->ICBCFL = 1;
    GWF2DRT7BD(1, 1, 1);
    // No records are written even with a budget unit and ICBCFL set, yet the budget table still
    // gets its named entry with zero rates.
    EXPECT_TRUE(budget_records().empty());
    EXPECT_EQ(budnam(1), "    DRAINS (DRT)");
    EXPECT_FLOAT_EQ(budval(3, 1), 0.0f);
    EXPECT_FLOAT_EQ(budval(4, 1), 0.0f);
}

// ------------------------------------------------------------------ list reader

struct EntryCase {
    const char* entry;
    float rec[4];  // recipient layer, row, column, proportion as stored
};

TEST_F(DrainReturn, RecipientLayerZeroOrProportionZeroMeansNoReturn) {
    // Row 9 and column 9 lie outside the grid, so the second case also shows that layer 0 skips
    // the recipient's cell check.
    const EntryCase cases[] = {
        {"1 1 1 1.0 10.0 0", {0, 0, 0, 0}},            // line ends after the recipient layer
        {"1 1 1 1.0 10.0 0 9 9 0.5", {0, 0, 0, 0}},    // any cell with layer 0
        {"1 1 1 1.0 10.0 2 2 3 0.0", {0, 0, 0, 0}},    // proportion 0 switches it off
        {"1 1 1 1.0 10.0 2 2 3 1.0", {2, 2, 3, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        load(std::string("1 0 0 0 RETURNFLOW\n1\n") + c.entry + "\n");
        GWF2DRT7RP(kDrt, 1);
        for (int v = 0; v < 4; ++v) EXPECT_FLOAT_EQ(val(6 + v, 1), c.rec[v]);
        EXPECT_EQ(drt().NDRTRET, c.rec[0] > 0 ? 1 : 0);
        // Release and reset let the next case load into a fresh model.
        GWF2DRT7DA(1);
        reset_model();
    }
}

TEST_F(DrainReturn, BadCellsAndProportionsStop) {
    // The grid has 2 layers, 2 rows and 3 columns. A negative layer is an error, unlike 0. The
    // last case has no recipient, so its message comes from the drain's own cell.
    const std::pair<const char*, const char*> cases[] = {
        {"1 1 1 1.0 10.0 -1 1 1 0.5", " ERROR: Layer number is outside of the grid"},
        {"1 1 1 1.0 10.0 3 1 1 0.5", " ERROR: Layer number is outside of the grid"},
        {"1 1 1 1.0 10.0 1 1 4 0.5", " ERROR: Column number is outside of the grid"},
        {"1 1 1 1.0 10.0 1 1 1 1.5", " ERROR: Proportion must be between 0.0 and 1.0"},
        {"1 3 1 1.0 10.0 0", " ERROR: Row number is outside of the grid"},
    };
    for (const auto& [entry, message] : cases) {
        SCOPED_TRACE(entry);
        load(std::string("1 0 0 0 RETURNFLOW\n1\n") + entry + "\n");
        EXPECT_TRUE(stops_99([] { GWF2DRT7RP(kDrt, 1); }));
        EXPECT_TRUE(bastest::has_line(listing(), message));
        GWF2DRT7DA(1);
        reset_model();
    }
}

TEST_F(DrainReturn, ScaleFactorMultipliesTheConductanceOnly) {
    load("1 0 0 0 NOPRINT\n1\nSFAC 2.0\n1 1 1 1.5 10.0\n");
    GWF2DRT7RP(kDrt, 1);
    EXPECT_FLOAT_EQ(val(4, 1), 1.5f);
    // 10.0 x 2.0, while the elevation above keeps its 1.5.
    EXPECT_FLOAT_EQ(val(5, 1), 20.0f);
    const auto lines = listing();
    EXPECT_TRUE(bastest::any_contains(lines, "LIST SCALING FACTOR="));
    // NOPRINT drops the table of entries but not the scale factor line.
    EXPECT_FALSE(bastest::any_contains(lines, "DRAIN NO.  LAYER"));
}

TEST_F(DrainReturn, FixedFormReadsReturnColumnsAndAuxiliaries) {
    const std::string cap = f10("1") + f10("0") + f10("0") + f10("0") + " RETURNFLOW AUX X\n";
    // Nine ten-column fields come first; the auxiliary value after them is not padded to a field.
    const std::string entry = f10("1") + f10("1") + f10("2") + f10("2.5") + f10("4.0") + f10("2") + f10("1") +
                              f10("3") + f10("0.25") + " 7.5\n";
    load(cap + f10("1") + "\n" + entry, 0);
    GWF2DRT7RP(kDrt, 1);
    // One auxiliary widens the 11 return-flow columns to 12. It sits in column 10, between the
    // proportion and the two rates.
    ASSERT_EQ(drt().NDRTCOL, 12);
    const float expected[] = {1, 1, 2, 2.5f, 4.0f, 2, 1, 3, 0.25f, 7.5f};
    for (int v = 1; v <= 10; ++v) EXPECT_FLOAT_EQ(val(v, 1), expected[v - 1]) << "value " << v;
}

// ------------------------------------------------------------------ parameters

TEST_F(DrainReturn, ParameterActivationScalesConductanceAndCopiesRecipient) {
    // One parameter of value 3.0 with one entry of conductance 2.0, giving 6.0 when active. Period
    // 1 names it once; period 2 names it twice, in different case.
    load("2 0 1 1 RETURNFLOW\n"
         "dp DRT 3.0 1\n"
         "1 1 1 1.0 2.0 2 2 3 0.5\n"
         "0 1\n"
         "dp\n"
         "0 2\n"
         "dp\n"
         "DP\n");
    GWF2DRT7RP(kDrt, 1);
    ASSERT_EQ(drt().NDRTACT, 1);
    EXPECT_FLOAT_EQ(val(5, 1), 6.0f);
    EXPECT_FLOAT_EQ(val(4, 1), 1.0f);
    EXPECT_FLOAT_EQ(val(6, 1), 2.0f);
    EXPECT_FLOAT_EQ(val(8, 1), 3.0f);
    EXPECT_FLOAT_EQ(val(9, 1), 0.5f);
    EXPECT_EQ(drt().NDRTRET, 1);

    // MXADRT is 2, enough for both copies, so this stop comes from the repeated activation and not
    // from the entry limit.
    EXPECT_TRUE(stops_99([] { GWF2DRT7RP(kDrt, 1); }));
    EXPECT_TRUE(bastest::has_line(listing(), " -- STOP EXECUTION (SGWF2DRT7LS)"));
}

TEST_F(DrainReturn, TooManyEntriesStop) {
    // MXADRT is 1 and the period announces 2 entries, both valid in themselves, so only the count
    // can stop the run.
    load("1 0 0 0\n2\n1 1 1 1.0 2.0\n1 1 2 1.0 2.0\n");
    EXPECT_TRUE(stops_99([] { GWF2DRT7RP(kDrt, 1); }));
    EXPECT_TRUE(bastest::has_line(listing(), " THE NUMBER OF ACTIVE DRT DRAINS (     2) IS GREATER THAN MXADRT(     1)"));
}

}  // namespace
