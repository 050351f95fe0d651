// Well package: options, period lists, parameters, the formulate term, the
// budget by cell with its listing and cell-by-cell records, switching the
// package off and input errors, on the small model of the areal fixture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "areal_pkg_fixture.hpp"
#include "gwf2wel7.hpp"

using namespace arealtest;
using bastest::any_contains;
using bastest::has_line;

namespace {

class Wel : public ArealModel {
protected:
    // The package is released before the model it belongs to. Tests that already released it in
    // their loops come here again, so GWF2WEL7DA has to accept a repeated call.
    void TearDown() override {
        GWF2WEL7DA(1);
        ArealModel::TearDown();
    }

    // IFREE must be set between building the model and GWF2WEL7AR, which already reads its first
    // lines in free or fixed format.
    void load(const std::string& text, int ifree = 1) {
        make_model("WEL", text);
        GLOBAL::g->IFREE = ifree;
        GWF2WEL7AR(GLOBAL::g->IPKUNIT(M_GV2005_IU::IUWEL), 1);
    }
    // Each call reads the next stress period from the package's input, so the number of calls
    // decides which period is current.
    static void rp() { GWF2WEL7RP(GLOBAL::g->IPKUNIT(M_GV2005_IU::IUWEL), 1); }
    // The first index is the item: layer, row, column, rate, then the auxiliary values from 5 on,
    // and last the rate stored by the budget. The second is the well, counted from 1.
    static float value(int v, int l) { return GWFWELMODULE::g->WELLIST(v, l); }
};

// Six wells with two auxiliary values: pumping, two injections into the
// same cell, one into layer 2, one on an inactive cell (3,2,1) and one on a
// specified-head cell (1,2,2).
const char* const kSixWells =
    "6\n"
    "1 1 1 -100.0 5.0 1\n"
    "1 1 2 50.0 6.0 2\n"
    "2 1 2 25.0 7.0 3\n"
    "1 1 2 10.0 8.0 4\n"
    "1 2 3 -30.0 9.0 5\n"
    "2 2 1 -40.0 10.0 6\n";

// Well records give layer, row, column but IBOUND takes column, row, layer: record 1 2 3 is cell
// (3,2,1), and 2 2 1 is cell (1,2,2). Call this before the formulate or budget step, whose results
// depend on it.
void six_wells_ibound() {
    GLOBAL::g->IBOUND(3, 2, 1) = 0;
    GLOBAL::g->IBOUND(1, 2, 2) = -1;
}

TEST_F(Wel, RatesEnterTheCellsAndTheBudget) {
    // Capacity 6, and a negative budget unit, which sends the rates to the listing. The keyword is
    // given in both cases because either must be accepted.
    load("# wells\n6 -1 AUX conc aux IFACE\n" + std::string(kSixWells));
    six_wells_ibound();
    rp();
    const auto& D = *GWFWELMODULE::g;
    // Four items for place and rate, two auxiliary values and one for the budget rate make 7.
    EXPECT_EQ(D.NWELCOL, 7);
    EXPECT_EQ(D.NWELACT, 6);
    EXPECT_EQ(value(5, 3), 7.0f);
    EXPECT_EQ(value(6, 6), 6.0f);

    clear_equations();
    GWF2WEL7FM(1);
    const auto& G = *GLOBAL::g;
    for (int k = 1; k <= 2; ++k) {
        for (int i = 1; i <= 2; ++i) {
            for (int j = 1; j <= 3; ++j) {
                double expect = 0.0;
                // A rate is subtracted from the right-hand side: pumping of -100 adds 100, the two
                // injections 50 and 10 in one cell give -60. The wells on the inactive and the
                // specified-head cell leave 0.
                if (j == 1 && i == 1 && k == 1) expect = 100.0;
                if (j == 2 && i == 1 && k == 1) expect = -60.0;
                if (j == 2 && i == 1 && k == 2) expect = -25.0;
                EXPECT_EQ(G.RSIDE(j, i, k), expect) << j << "," << i << "," << k;
                // Well rates do not depend on the head, so the head coefficient stays 0.
                EXPECT_EQ(G.HCOEF(j, i, k), 0.0f);
            }
        }
    }

    GWFBASMODULE::g->ICBCFL = 1;
    GWFBASMODULE::g->DELT = 4.0f;
    // The rates are listed, not saved as a full record: the budget leaves
    // the cell buffer as it finds it (the saved records are checked below).
    GLOBAL::g->BUFCEL.fill(7.0);
    GWF2WEL7BD(3, 2, 1);
    for (const double v : G.BUFCEL) EXPECT_EQ(v, 7.0);
    // Item 7 holds the rate that was really applied, hence 0 for the two wells outside active
    // cells.
    const float stored[6] = {-100.0f, 50.0f, 25.0f, 10.0f, 0.0f, 0.0f};
    for (int l = 1; l <= 6; ++l) EXPECT_EQ(value(7, l), stored[l - 1]) << l;
    // Inflow is 50 + 25 + 10 = 85 and outflow 100. Over the step length of 4 they add up to the
    // volumes 340 and 400 in items 1 and 2.
    EXPECT_FLOAT_EQ(budval(3, 1), 85.0f);
    EXPECT_FLOAT_EQ(budval(4, 1), 100.0f);
    EXPECT_FLOAT_EQ(budval(1, 1), 340.0f);
    EXPECT_FLOAT_EQ(budval(2, 1), 400.0f);
    EXPECT_EQ(budnam(1), "           WELLS");

    // A negative budget unit prints the rates of wells on active cells.
    const auto lines = listing();
    EXPECT_TRUE(has_line(lines, " AUXILIARY WELL VARIABLE: CONC"));
    EXPECT_TRUE(has_line(lines, " AUXILIARY WELL VARIABLE: IFACE"));
    EXPECT_TRUE(has_line(lines, " CELL-BY-CELL FLOWS WILL BE PRINTED WHEN ICBCFL NOT 0"));
    EXPECT_TRUE(has_line(lines, "      6 WELLS"));
    EXPECT_TRUE(has_line(lines, "            WELLS   PERIOD    2   STEP   3"));
    EXPECT_TRUE(has_line(lines, " WELL      1   LAYER   1   ROW     1   COL     1   RATE    -100.000    "));
    EXPECT_TRUE(has_line(lines, " WELL      4   LAYER   1   ROW     1   COL     2   RATE     10.0000    "));
    EXPECT_FALSE(any_contains(lines, " WELL      5 "));
    EXPECT_FALSE(any_contains(lines, " WELL      6 "));
}

TEST_F(Wel, CompactRecordsCarryAuxiliaryValues) {
    struct Case {
        int isvaux;
        int naux_written;
    };
    // ISVAUX decides whether the auxiliary values are written; with 0 they are left out although
    // the package has two.
    for (const Case c : {Case{1, 2}, Case{0, 0}}) {
        SCOPED_TRACE(c.isvaux);
        load("6 40 AUX conc AUX iface\n" + std::string(kSixWells));
        six_wells_ibound();
        rp();
        // The value 2 asks for the compact list form, 1 for a full record of the grid.
        GWFBASMODULE::g->ICBCFL = 2;
        GWFBASMODULE::g->ISVAUX = c.isvaux;
        GWF2WEL7BD(1, 1, 1);
        const auto recs = budget_records();
        // Header, method, number of values per well and list length make 4 records before the
        // wells; the auxiliary names add a fifth.
        const std::size_t first = c.naux_written > 0 ? 5 : 4;
        ASSERT_EQ(recs.size(), first + 6);
        EXPECT_EQ(recs[0].text(8, 16), "           WELLS");
        // The layer count of 2 is written negative to mark the compact form.
        EXPECT_EQ(recs[0].i32(32), -2);
        EXPECT_EQ(recs[1].i32(0), 5);
        EXPECT_EQ(recs[2].i32(0), c.naux_written + 1);
        if (c.naux_written > 0) {
            EXPECT_EQ(recs[3].text(0, 32), "CONC            IFACE           ");
        }
        EXPECT_EQ(recs[first - 1].i32(0), 6);
        // The third well, layer 2, row 1, column 2, gives (1 * 2 + 0) * 3 + 2 = 8; the sixth,
        // layer 2, row 2, column 1, gives (1 * 2 + 1) * 3 + 1 = 10.
        const int cells[6] = {1, 2, 8, 2, 6, 10};  // ((k-1) NROW + i-1) NCOL + j
        // Wells on cells that are not active keep their place in the list with rate 0, so the
        // announced length remains 6.
        const float rates[6] = {-100.0f, 50.0f, 25.0f, 10.0f, 0.0f, 0.0f};
        for (std::size_t n = 0; n < 6; ++n) {
            const Record& r = recs[first + n];
            // Cell number and rate take 4 bytes each, and every auxiliary value 4 more.
            ASSERT_EQ(r.bytes.size(), 8u + 4u * static_cast<std::size_t>(c.naux_written));
            EXPECT_EQ(r.i32(0), cells[n]) << n;
            EXPECT_EQ(r.f32(4), rates[n]) << n;
            if (c.naux_written > 0) {
                EXPECT_EQ(r.f32(8), 5.0f + static_cast<float>(n)) << n;
                EXPECT_EQ(r.f32(12), 1.0f + static_cast<float>(n)) << n;
            }
        }
        GWF2WEL7DA(1);
        reset_model();
    }
}

TEST_F(Wel, PeriodsReuseOrEmptyTheList) {
    // Three periods: one well, then -1 to keep the list, then 0 to empty it.
    load("2 40\n1\n1 2 3 -5.0\n-1\n0\n");
    GWFBASMODULE::g->ICBCFL = 1;
    rp();
    EXPECT_EQ(GWFWELMODULE::g->NWELACT, 1);
    rp();
    EXPECT_EQ(GWFWELMODULE::g->NWELACT, 1);
    EXPECT_EQ(value(4, 1), -5.0f);
    GWF2WEL7BD(1, 2, 1);
    rp();
    EXPECT_EQ(GWFWELMODULE::g->NWELACT, 0);
    // No wells: a zero budget entry and no full record; a compact header
    // announces 0 entries.
    GWF2WEL7BD(1, 3, 1);
    GWFBASMODULE::g->ICBCFL = 2;
    GWF2WEL7BD(2, 3, 1);
    // Three budget calls leave the counter at 4, as it points to the next free entry. Entry 2 is
    // the first call without wells.
    EXPECT_EQ(GWFBASMODULE::g->NBUDENT, 4);
    EXPECT_EQ(budval(3, 2), 0.0f);
    EXPECT_EQ(budval(4, 2), 0.0f);
    const auto recs = budget_records();
    // Two records for the full form and four for the compact one; the call with ICBCFL 1 and no
    // wells in between wrote none.
    ASSERT_EQ(recs.size(), 6u);  // full record of period 2, then the compact header of period 3
    EXPECT_EQ(recs[0].i32(4), 2);
    EXPECT_EQ(recs[2].i32(4), 3);
    EXPECT_EQ(recs[5].i32(0), 0);
    const auto lines = listing();
    EXPECT_TRUE(has_line(lines, "      1 WELL "));
    EXPECT_TRUE(has_line(lines, " REUSING NON-PARAMETER WELLS FROM LAST STRESS PERIOD"));
    EXPECT_TRUE(has_line(lines, "      0 WELLS"));
}

TEST_F(Wel, FixedColumnInput) {
    // With IFREE 0 each number has to fill its field of ten characters.
    load("         2         0\n"
         "         1\n"
         "         2         1         3     -12.5\n",
         0);
    rp();
    EXPECT_EQ(value(1, 1), 2.0f);
    EXPECT_EQ(value(2, 1), 1.0f);
    EXPECT_EQ(value(3, 1), 3.0f);
    EXPECT_EQ(value(4, 1), -12.5f);
}

TEST_F(Wel, CapacityBelowOneSwitchesThePackageOff) {
    struct Case {
        std::string text;
        int nparams;
    };
    // Parameter definitions after the capacity line are still read, so the
    // parameters are known.
    const std::vector<Case> cases = {
        {"0 0\n5\n", 0},
        {"-3 0\n5\n", 0},
        {"PARAMETER 1 1\n0 0\nQ1 Q 2.0 1\n1 1 1 1.0\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        load(c.text);
        // Clearing the unit number is what marks the package as unused from here on.
        EXPECT_EQ(GLOBAL::g->IPKUNIT(M_GV2005_IU::IUWEL), 0);
        EXPECT_TRUE(has_line(listing(), " Deactivating the Well Package because MXACTW=0"));
        EXPECT_EQ(GWFWELMODULE::g->NWELPAR, c.nparams);
        EXPECT_EQ(PARAMMODULE::g->NPARDEF, c.nparams);
        GWF2WEL7DA(1);
        reset_model();
    }
}

TEST_F(Wel, SubsystemAuxiliary) {
    struct Case {
        std::string options;
        int iwsubcol;
        std::string line;
    };
    // The column is 4 plus the position of the auxiliary name. In the first case the later WSUBSYS
    // wins, SUB at 6. In the second A is defined twice, at 5 and 7, and the last one counts.
    const std::vector<Case> cases = {
        {"AUX a AUX sub AUX b WSUBSYS b WSUBSYS sub", 6,
         " WSUBSYS variabel SUB              used for sub-system indices."},
        {"AUX a AUX b AUX a WSUBSYS A", 7, " WSUBSYS variabel A                used for sub-system indices."},
        {"AUX a NOPRINT", 0, " LISTS OF WELL CELLS WILL NOT BE PRINTED"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        load("1 0 " + c.options + "\n");
        EXPECT_EQ(GWFWELMODULE::g->IWSUBCOL, c.iwsubcol);
        EXPECT_TRUE(has_line(listing(), c.line));
        GWF2WEL7DA(1);
        reset_model();
    }
    // An unknown name already stops the run while the options are read, before any period.
    const vesk_test::StopOutcome s = vesk_test::run_captured([&] { load("1 0 AUX a WSUBSYS sub\n"); });
    EXPECT_TRUE(s.stopped);
    EXPECT_EQ(s.status, 99);
    EXPECT_TRUE(has_line(listing(), " ERROR WSUBSYS variable SUB              not defined as an auxiliary variable."));
}

TEST_F(Wel, MoreWellsThanTheCapacityStop) {
    // The capacity of 1 is accepted by load; the stop comes in rp, when the period asks for 2
    // wells.
    const vesk_test::StopOutcome s = vesk_test::run_captured([&] {
        load("1 0\n2\n1 1 1 1.0\n1 1 2 1.0\n");
        rp();
    });
    EXPECT_TRUE(s.stopped);
    EXPECT_EQ(s.status, 99);
    EXPECT_TRUE(has_line(listing(), " THE NUMBER OF ACTIVE WELLS (     2) IS GREATER THAN MXACTW(     1)"));
}

TEST_F(Wel, ParametersAppendScaledWells) {
    // Q1 takes two list entries and Q2 one for each of its two instances, which uses up the
    // announced 4. They are stored behind the 4 places for ordinary wells, so parameters start at
    // 5 and the list holds 8.
    load("PARAMETER 2 4\n"
         "4 0 AUX conc\n"
         "Q1 Q 2.5 2\n"
         "1 1 1 1.0 11.0\n"
         "1 2 2 -2.0 12.0\n"
         "Q2 Q 10.0 1 INSTANCES 2\n"
         "wet\n"
         "2 1 3 0.5 13.0\n"
         "dry\n"
         "2 1 3 -0.25 14.0\n"
         "1 2\n"
         "1 2 3 -7.0 15.0\n"
         "Q1\n"
         "Q2 dry\n"
         "-1 1\n"
         "q2 WET\n");
    const auto& D = *GWFWELMODULE::g;
    EXPECT_EQ(D.IWELPAR1, 5);
    EXPECT_EQ(D.NWELCAP, 8);
    rp();
    ASSERT_EQ(D.NWELACT, 4);
    // The ordinary well comes first, then Q1 with 2.5 * 1 and 2.5 * -2, then the dry instance of
    // Q2 with 10 * -0.25. The factor applies to the rate only; auxiliary values stay as read.
    const float rates[4] = {-7.0f, 2.5f, -5.0f, -2.5f};
    const float aux[4] = {15.0f, 11.0f, 12.0f, 14.0f};
    for (int l = 1; l <= 4; ++l) {
        EXPECT_FLOAT_EQ(value(4, l), rates[l - 1]) << l;
        EXPECT_EQ(value(5, l), aux[l - 1]) << l;
    }
    clear_equations();
    GWF2WEL7FM(1);
    EXPECT_FLOAT_EQ(GLOBAL::g->RSIDE(3, 1, 2), 2.5f);
    // The next period keeps its one well and takes the other instance.
    rp();
    ASSERT_EQ(D.NWELACT, 2);
    EXPECT_FLOAT_EQ(value(4, 1), -7.0f);
    // The wet instance gives 10 * 0.5 = 5. It is named in other letter case than where it was
    // defined, and the wells of last period's parameters are gone.
    EXPECT_FLOAT_EQ(value(4, 2), 5.0f);
    EXPECT_TRUE(has_line(listing(), "     2 Well parameters"));
}

}  // namespace
