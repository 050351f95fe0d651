// Evapotranspiration package: the linear decrease of the rate with depth
// (formulate terms and budget rates checked against the hand formula), the
// balance with recharge, the layer options, reuse rules, budget records,
// parameters and input errors, on the small model of the areal fixture.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "areal_pkg_fixture.hpp"
#include "gwf2evt7.hpp"
#include "gwf2rch7.hpp"

using namespace arealtest;
using bastest::any_contains;
using bastest::has_line;

namespace {

class Evt : public ArealModel {
protected:
    void TearDown() override {
        GWF2EVT7DA(1);
        GWF2RCH7DA(1);
        ArealModel::TearDown();
    }

    void load(const std::string& text, int ifree = 1) {
        make_model("EVT", text);
        GLOBAL::g->IFREE = ifree;
        GWF2EVT7AR(GLOBAL::g->IPKUNIT(M_GV2005_IU::IUEVT), 1);
    }
    static void rp() { GWF2EVT7RP(GLOBAL::g->IPKUNIT(M_GV2005_IU::IUEVT), 1); }

    // The flow into cell (j,i,k) that the formulate terms describe at head h.
    static double fm_flow(int j, int i, int k, double h) {
        const auto& G = *GLOBAL::g;
        return -static_cast<double>(G.RSIDE(j, i, k)) + static_cast<double>(G.HCOEF(j, i, k)) * h;
    }
};

// Maximum ET flux 0.001 everywhere: volume rate 0.001 x DELR x DELC.
constexpr double kRate = 0.001;

TEST_F(Evt, RateDecreasesLinearlyBelowTheSurface) {
    struct Case {
        std::string name;
        float surf, exdp;
        double head;
        double share;  // removal as a share of the maximum rate, by hand
    };
    const std::vector<Case> cases = {
        {"above the surface", 50.0f, 10.0f, 60.0, 1.0},
        {"at the surface", 60.0f, 10.0f, 60.0, 1.0},
        {"within the depth", 60.0f, 10.0f, 57.5, 0.75},       // (57.5 - 50) / 10
        {"near extinction", 60.0f, 4.0f, 56.5, 0.125},        // (56.5 - 56) / 4
        {"at extinction", 60.0f, 10.0f, 50.0, 0.0},
        {"below extinction", 60.0f, 10.0f, 45.0, 0.0},
        {"depth 0 at the surface", 60.0f, 0.0f, 60.0, 1.0},
        {"depth 0 below", 60.0f, 0.0f, 59.9, 0.0},
        {"negative depth below", 60.0f, -5.0f, 59.0, 0.0},
    };
    load("1 0\n0 0 0\nCONSTANT 0.0\nCONSTANT 0.001\nCONSTANT 0.0\n");
    rp();
    auto& G = *GLOBAL::g;
    auto& D = *GWFEVTMODULE::g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        D.SURF.fill(c.surf);
        D.EXDP.fill(c.exdp);
        for (int i = 1; i <= 2; ++i) {
            for (int j = 1; j <= 3; ++j) G.HNEW(j, i, 1) = c.head;
        }
        clear_equations();
        GWFBASMODULE::g->NBUDENT = 1;
        GWFBASMODULE::g->BUDVAL.fill(0.0f);
        GWF2EVT7FM(1);
        GWF2EVT7BD(1, 1, 1);
        double total = 0.0;
        for (int i = 1; i <= 2; ++i) {
            for (int j = 1; j <= 3; ++j) {
                const double q = -c.share * kRate * area(j, i);
                total -= q;
                EXPECT_TRUE(std::isfinite(G.HCOEF(j, i, 1)));
                EXPECT_NEAR(fm_flow(j, i, 1, c.head), q, 1e-5);
                EXPECT_NEAR(G.BUFCEL(j, i, 1), q, 1e-5);
                // Only the linear share depends on the head.
                const double hcoef = c.share > 0.0 && c.share < 1.0 ? -kRate * area(j, i) / c.exdp : 0.0;
                EXPECT_NEAR(G.HCOEF(j, i, 1), hcoef, 1e-6);
                EXPECT_EQ(G.RSIDE(j, i, 2), 0.0f);
                EXPECT_EQ(G.BUFCEL(j, i, 2), 0.0);
            }
        }
        EXPECT_EQ(budval(3, 1), 0.0f);
        EXPECT_NEAR(budval(4, 1), total, 1e-5);
        EXPECT_NEAR(budval(2, 1), total, 1e-5);
        EXPECT_EQ(budval(1, 1), 0.0f);
        EXPECT_EQ(budnam(1), "              ET");
    }
}

// Raster cells without data reach the package as -9999 in whichever array
// the raster fed: such a column removes nothing (taken as a value, a rate
// of -9999 is a huge inflow, a surface of -9999 the full rate). The other
// columns keep their terms.
TEST_F(Evt, NoDataCellsRemoveNothing) {
    struct Case {
        std::string name;
        std::string surf, rate, depth;  // array records, row 1 holds the gap in column 2
    };
    const std::string gap = "INTERNAL 1.0 (FREE) -1\n60 -9999 60\n60 60 60\n";
    const std::string rate_gap = "INTERNAL 1.0 (FREE) -1\n0.001 -9999 0.001\n0.001 0.001 0.001\n";
    const std::string depth_gap = "INTERNAL 1.0 (FREE) -1\n10 -9999 10\n10 10 10\n";
    const std::vector<Case> cases = {
        {"surface", gap, "CONSTANT 0.001\n", "CONSTANT 10.0\n"},
        {"rate", "CONSTANT 60.0\n", rate_gap, "CONSTANT 10.0\n"},
        {"extinction depth", "CONSTANT 60.0\n", "CONSTANT 0.001\n", depth_gap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load("1 0\n0 0 0\n" + c.surf + c.rate + c.depth);
        rp();
        auto& G = *GLOBAL::g;
        for (int i = 1; i <= 2; ++i) {
            for (int j = 1; j <= 3; ++j) G.HNEW(j, i, 1) = 55.0;  // half the depth below the surface
        }
        clear_equations();
        GWFBASMODULE::g->NBUDENT = 1;
        GWFBASMODULE::g->BUDVAL.fill(0.0f);
        GWF2EVT7FM(1);
        GWF2EVT7BD(1, 1, 1);
        double total = 0.0;
        for (int i = 1; i <= 2; ++i) {
            for (int j = 1; j <= 3; ++j) {
                const double q = j == 2 && i == 1 ? 0.0 : -0.5 * kRate * area(j, i);
                total -= q;
                EXPECT_NEAR(fm_flow(j, i, 1, 55.0), q, 1e-5) << j << "," << i;
                EXPECT_NEAR(G.BUFCEL(j, i, 1), q, 1e-5) << j << "," << i;
            }
        }
        EXPECT_EQ(budval(3, 1), 0.0f);
        EXPECT_NEAR(budval(4, 1), total, 1e-5);
        GWF2EVT7DA(1);
        reset_model();
    }
}

TEST_F(Evt, RechargeBalancesEvapotranspirationAtTheFormulaHead) {
    // With recharge N and maximum ET rate E the cell balances at
    // h = S - X + X N / E: here 60 - 10 + 10 x 0.0004 / 0.001 = 54.
    make_model("EVT", "1 0\n0 0 0\nCONSTANT 60.0\nCONSTANT 0.001\nCONSTANT 10.0\n", "RCH", "1 0\n1\nCONSTANT 0.0004\n");
    const int inevt = GLOBAL::g->IPKUNIT(M_GV2005_IU::IUEVT);
    const int inrch = GLOBAL::g->IPKUNIT(M_GV2005_IU::IURCH);
    GWF2EVT7AR(inevt, 1);
    GWF2RCH7AR(inrch, 1);
    GWF2EVT7RP(inevt, 1);
    GWF2RCH7RP(inrch, 1);
    auto& G = *GLOBAL::g;
    for (int i = 1; i <= 2; ++i) {
        for (int j = 1; j <= 3; ++j) G.HNEW(j, i, 1) = 55.0;  // within the extinction depth
    }
    clear_equations();
    GWF2EVT7FM(1);
    GWF2RCH7FM(1);
    const double h = 60.0 - 10.0 + 10.0 * 0.0004 / 0.001;
    for (int i = 1; i <= 2; ++i) {
        for (int j = 1; j <= 3; ++j) {
            // A lone cell's equation HCOEF h = RSIDE.
            EXPECT_NEAR(G.RSIDE(j, i, 1) / G.HCOEF(j, i, 1), h, 1e-4);
            G.HNEW(j, i, 1) = h;
        }
    }
    GWF2EVT7BD(1, 1, 1);
    GWF2RCH7BD(1, 1, 1);
    double total_area = 0.0;
    for (int i = 1; i <= 2; ++i) {
        for (int j = 1; j <= 3; ++j) total_area += area(j, i);
    }
    EXPECT_NEAR(budval(4, 1), 0.0004 * total_area, 1e-4);  // ET out
    EXPECT_NEAR(budval(3, 2), 0.0004 * total_area, 1e-4);  // recharge in
}

TEST_F(Evt, LayerOptions) {
    struct Case {
        int option;
        std::string ievt;      // layer array under option 2
        int layer[2][3];       // layer with a term, 0 none
        int ievt_after[2][3];  // IEVT after the budget (options 2 and 3)
    };
    // IBOUND: layer 1  0  0  1 / -1 1 0;  layer 2  1 -1 1 / 1 1 0.
    const std::vector<Case> cases = {
        {1, "", {{0, 0, 1}, {0, 1, 0}}, {}},
        {2, "INTERNAL 1 (FREE) -1\n2 2 1\n2 1 1\n", {{2, 0, 1}, {2, 1, 0}}, {{2, 2, 1}, {2, 1, 1}}},
        // A specified-head cell found first ends the search without a term
        // (column (1,2) although layer 2 below is active); IEVT keeps the
        // layer found, or 1 when the column has none.
        {3, "", {{2, 0, 1}, {0, 1, 0}}, {{2, 2, 1}, {1, 1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("option " + std::to_string(c.option));
        const std::string flags = c.option == 2 ? "0 0 0 0\n" : "0 0 0\n";
        load(std::to_string(c.option) + " 0\n" + flags + "CONSTANT 30.0\nCONSTANT 0.001\nCONSTANT 5.0\n" + c.ievt);
        set_ibound(1, {{0, 0, 1}, {-1, 1, 0}});
        set_ibound(2, {{1, -1, 1}, {1, 1, 0}});
        rp();
        clear_equations();
        GWF2EVT7FM(1);
        GWF2EVT7BD(1, 1, 1);
        const auto& G = *GLOBAL::g;
        double total = 0.0;
        for (int i = 1; i <= 2; ++i) {
            for (int j = 1; j <= 3; ++j) {
                for (int k = 1; k <= 2; ++k) {
                    SCOPED_TRACE("cell " + std::to_string(j) + "," + std::to_string(i) + "," + std::to_string(k));
                    // Heads 60 and 40 stand above the surface 30: the full rate.
                    const double q = c.layer[i - 1][j - 1] == k ? -kRate * area(j, i) : 0.0;
                    EXPECT_NEAR(G.RSIDE(j, i, k), -q, 1e-6);
                    EXPECT_NEAR(G.BUFCEL(j, i, k), q, 1e-6);
                    total -= q;
                }
                if (c.option != 1) {
                    EXPECT_EQ(GWFEVTMODULE::g->IEVT(j, i), c.ievt_after[i - 1][j - 1]);
                }
            }
        }
        EXPECT_NEAR(budval(4, 1), total, 1e-6);
        GWF2EVT7DA(1);
        reset_model();
    }
}

TEST_F(Evt, ReusedArraysKeepTheirValues) {
    load("# et\n"
         "2 0\n"
         "0 0 0 0\n"
         "CONSTANT 55.0\nCONSTANT 0.002\nCONSTANT 8.0\nCONSTANT 2\n"
         "-1 -1 -1 -1\n");
    rp();
    rp();
    const auto& D = *GWFEVTMODULE::g;
    for (int i = 1; i <= 2; ++i) {
        for (int j = 1; j <= 3; ++j) {
            EXPECT_NEAR(D.EVTR(j, i), 0.002 * area(j, i), 1e-6);
            EXPECT_EQ(D.SURF(j, i), 55.0f);
            EXPECT_EQ(D.EXDP(j, i), 8.0f);
            EXPECT_EQ(D.IEVT(j, i), 2);
        }
    }
    const auto lines = listing();
    EXPECT_TRUE(has_line(lines, " # et"));
    EXPECT_TRUE(has_line(lines, " OPTION 2 -- EVAPOTRANSPIRATION FROM ONE SPECIFIED NODE IN EACH VERTICAL COLUMN"));
    EXPECT_TRUE(has_line(lines, "     0 Evapotranspiration parameters"));
    for (const char* a : {"SURF", "EVTR", "EXDP", "IEVT"}) {
        EXPECT_TRUE(has_line(lines, std::string(" REUSING ") + a + " FROM LAST STRESS PERIOD")) << a;
    }
}

TEST_F(Evt, FlagLineForms) {
    struct Case {
        int ifree;
        std::string options;
        std::string flags;
        bool read_error;
    };
    // Fixed fields: blank reads as 0 (a new array). Free form: only the
    // first 52 characters count.
    const std::vector<Case> cases = {
        {0, "         1        41", "", false},
        {0, "         1        41", "         0         0         0", false},
        {1, "1 41 extra words", "0," + std::string(47, ' ') + "0 0", false},  // last value in column 52
        {1, "1 41", "0 0" + std::string(49, ' ') + "0", true},                // last value in column 53
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("[" + c.flags + "]");
        const vesk_test::StopOutcome s = vesk_test::run_captured([&] {
            load(c.options + "\n" + c.flags + "\nCONSTANT 55.0\nCONSTANT 0.002\nCONSTANT 8.0\n", c.ifree);
            rp();
        });
        EXPECT_EQ(s.stopped, c.read_error);
        if (c.read_error) {
            EXPECT_EQ(s.status, 2);
        } else {
            EXPECT_EQ(GWFEVTMODULE::g->IEVTBUD, 41);
            EXPECT_EQ(GWFEVTMODULE::g->EXDP(3, 2), 8.0f);
        }
        GWF2EVT7DA(1);
        reset_model();
    }
}

TEST_F(Evt, InputErrorsStopWithTheirMessages) {
    using Case = StopCase;
    const std::string arrays = "CONSTANT 55.0\nCONSTANT 0.002\nCONSTANT 8.0\n";
    const std::vector<Case> cases = {
        {"option", "0 0\n", " ILLEGAL ET OPTION CODE (NEVTOP =     0) -- SIMULATION ABORTING", true},
        {"layer", "2 0\n0 0 0 0\n" + arrays + "INTERNAL 1 (FREE) -1\n1 2 1\n1 0 3\n",
         " INVALID LAYER NUMBER IN IEVT FOR COLUMN   2  ROW   2  :   0", true},
        {"surf first", "1 0\n-1 0 0\nCONSTANT 0.002\nCONSTANT 8.0\n", "SURF CANNOT BE REUSED", false},
        {"evtr first", "1 0\n0 -1 0\nCONSTANT 55.0\nCONSTANT 8.0\n", "EVTR CANNOT BE REUSED", false},
        {"exdp first", "1 0\n0 0 -1\nCONSTANT 55.0\nCONSTANT 0.002\n", "EXDP CANNOT BE REUSED", false},
        {"ievt first", "2 0\n0 0 0 -1\n" + arrays, "IEVT CANNOT BE REUSED", false},
        {"type", "PARAMETER 1\n1 0\nE1 RCH 0.001 1\nNONE ALL\n", " Parameter type must be EVT", true},
        {"no parameter", "PARAMETER 1\n1 0\nE1 EVT 0.001 1\nNONE ALL\n0 0 0\nCONSTANT 55.0\n",
         " must be specified each stress period -- STOP EXECUTION (GWF2EVT7RPSS)", true},
    };
    expect_input_stops(
        cases, [&](const std::string& text) { load(text); }, [] { rp(); }, [] { GWF2EVT7DA(1); });
}

TEST_F(Evt, ParametersBuildTheRate) {
    load("PARAMETER 1\n"
         "1 0\n"
         "E1 EVT 0.003 1\n"
         "NONE ALL\n"
         "0 1 0\n"
         "CONSTANT 55.0\n"
         "E1\n"
         "CONSTANT 8.0\n"
         "-1 -1 -1\n");
    rp();
    rp();
    for (int i = 1; i <= 2; ++i) {
        for (int j = 1; j <= 3; ++j) EXPECT_NEAR(GWFEVTMODULE::g->EVTR(j, i), 0.003 * area(j, i), 1e-6);
    }
    EXPECT_TRUE(has_line(listing(), " EVTR array defined by the following parameters:"));
}

TEST_F(Evt, CellByCellRecords) {
    // Option 3: column (1,1) takes ET from layer 2; the compact record holds
    // IEVT and the rate at that layer.
    load("3 40\n0 0 0\nCONSTANT 30.0\nCONSTANT 0.001\nCONSTANT 5.0\n");
    GLOBAL::g->IBOUND(1, 1, 1) = 0;
    rp();
    GWFBASMODULE::g->ICBCFL = 2;
    GWF2EVT7BD(1, 1, 1);
    GWFBASMODULE::g->ICBCFL = 1;
    GWF2EVT7BD(2, 1, 1);
    const auto recs = budget_records();
    ASSERT_EQ(recs.size(), 6u);
    EXPECT_EQ(recs[0].text(8, 16), "              ET");
    EXPECT_EQ(recs[0].i32(32), -2);
    EXPECT_EQ(recs[1].i32(0), 3);
    ASSERT_EQ(recs[2].bytes.size(), 24u);
    ASSERT_EQ(recs[3].bytes.size(), 48u);
    for (std::size_t n = 0; n < 6; ++n) {
        const int j = static_cast<int>(n % 3) + 1;
        const int i = static_cast<int>(n / 3) + 1;
        EXPECT_EQ(recs[2].i32(4 * n), n == 0 ? 2 : 1) << n;
        EXPECT_NEAR(recs[3].f64(8 * n), -kRate * area(j, i), 1e-6) << n;
    }
    EXPECT_EQ(recs[4].i32(32), 2);
    ASSERT_EQ(recs[5].bytes.size(), 48u);
    EXPECT_EQ(recs[5].f32(0), 0.0f);                            // (1,1,1) inactive
    EXPECT_NEAR(recs[5].f32(24), -kRate * area(1, 1), 1e-6);    // (1,1,2)
    EXPECT_NEAR(recs[5].f32(4), -kRate * area(2, 1), 1e-6);     // (2,1,1)
}

}  // namespace
