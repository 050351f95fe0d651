// Recharge package: header and period input, the three layer options,
// summed arrays, area conversion, budgets and cell-by-cell records, reuse
// rules and input errors, on the small model of the areal fixture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "areal_pkg_fixture.hpp"
#include "gwf2areal7_internal.hpp"
#include "gwf2rch7.hpp"

using namespace arealtest;
using bastest::any_contains;
using bastest::has_line;

namespace {

class Rch : public ArealModel {
protected:
    void TearDown() override {
        GWF2RCH7DA(1);
        ArealModel::TearDown();
    }

    // Initialises the model and reads the recharge header; ifree 0 reads
    // the package file in fixed columns.
    void load(const std::string& text, int ifree = 1) {
        make_model("RCH", text);
        GLOBAL::g->IFREE = ifree;
        GWF2RCH7AR(GLOBAL::g->IPKUNIT(M_GV2005_IU::IURCH), 1);
    }
    static void rp() { GWF2RCH7RP(GLOBAL::g->IPKUNIT(M_GV2005_IU::IURCH), 1); }
    static float rech(int j, int i) { return GWFRCHMODULE::g->RECH(j, i); }
};

// Fluxes of the six columns (row 1, then row 2); one is a discharge.
const char* const kFluxes =
    "INTERNAL 1.0 (FREE) -1\n"
    "0.001 0.002 0.003\n"
    "0.004 -0.005 0.006\n";
const double kFlux[2][3] = {{0.001, 0.002, 0.003}, {0.004, -0.005, 0.006}};

// IBOUND of the layer-option cases: (1,1) inactive on top, (2,1) a
// specified-head cell on top, (3,2) inactive in both layers.
void layer_option_ibound() {
    auto& ib = GLOBAL::g->IBOUND;
    ib(1, 1, 1) = 0;
    ib(2, 1, 1) = -1;
    ib(3, 2, 1) = 0;
    ib(3, 2, 2) = 0;
}

TEST_F(Rch, LayerOptionsPlaceRechargeAsVolumeRates) {
    struct Case {
        int option;
        std::string irch;         // layer array under option 2
        int layer[2][3];          // receiving layer per column, 0 none
        double in, out;           // hand-summed volume rates
        int irch_after[2][3];     // IRCH after the budget (options 2 and 3)
    };
    // Volumes: 0.05 0.2 0.45 / 0.28 -0.7 1.26 (flux x DELR x DELC).
    const std::vector<Case> cases = {
        {1, "", {{0, 0, 1}, {1, 1, 0}}, 0.45 + 0.28, 0.7, {{0, 0, 0}, {0, 0, 0}}},
        {2, "INTERNAL 1 (FREE) -1\n2 2 2\n1 2 1\n", {{2, 2, 2}, {1, 2, 0}}, 0.05 + 0.2 + 0.45 + 0.28, 0.7,
         {{2, 2, 2}, {1, 2, 1}}},
        // The specified-head cell on top of column (2,1) blocks its column.
        {3, "", {{2, 0, 1}, {1, 1, 0}}, 0.05 + 0.45 + 0.28, 0.7, {{2, 1, 1}, {1, 1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("option " + std::to_string(c.option));
        const std::string period = c.option == 2 ? "1 1\n" : "1\n";
        load("# recharge\n" + std::to_string(c.option) + " 0\n" + period + kFluxes + c.irch);
        layer_option_ibound();
        rp();
        for (int i = 1; i <= 2; ++i) {
            for (int j = 1; j <= 3; ++j) EXPECT_NEAR(rech(j, i), kFlux[i - 1][j - 1] * area(j, i), 1e-6);
        }

        clear_equations();
        GWF2RCH7FM(1);
        GWFBASMODULE::g->DELT = 2.0f;
        // No cell-by-cell record is saved (the package's unit is 0), so the
        // budget leaves the cell buffer as it finds it.
        GLOBAL::g->BUFCEL.fill(7.0);
        GWF2RCH7BD(1, 1, 1);
        const auto& G = *GLOBAL::g;
        for (int i = 1; i <= 2; ++i) {
            for (int j = 1; j <= 3; ++j) {
                for (int k = 1; k <= 2; ++k) {
                    SCOPED_TRACE("cell " + std::to_string(j) + "," + std::to_string(i) + "," + std::to_string(k));
                    const double q = c.layer[i - 1][j - 1] == k ? kFlux[i - 1][j - 1] * area(j, i) : 0.0;
                    EXPECT_NEAR(G.RSIDE(j, i, k), -q, 1e-6);
                    EXPECT_EQ(G.HCOEF(j, i, k), 0.0f);
                    EXPECT_EQ(G.BUFCEL(j, i, k), 7.0);
                }
                if (c.option != 1) {
                    EXPECT_EQ(GWFRCHMODULE::g->IRCH(j, i), c.irch_after[i - 1][j - 1]);
                }
            }
        }
        EXPECT_NEAR(budval(3, 1), c.in, 1e-6);
        EXPECT_NEAR(budval(4, 1), c.out, 1e-6);
        EXPECT_NEAR(budval(1, 1), 2.0 * c.in, 1e-6);
        EXPECT_NEAR(budval(2, 1), 2.0 * c.out, 1e-6);
        EXPECT_EQ(budnam(1), "        RECHARGE");
        EXPECT_EQ(GWFBASMODULE::g->NBUDENT, 2);
        GWF2RCH7DA(1);
        reset_model();
    }
}

TEST_F(Rch, HeaderReportAndReuseOfVolumes) {
    load("# recharge file\n3 0\n1\nCONSTANT 0.002\n-1\n");
    rp();
    rp();
    // A reused array is not multiplied by the area a second time.
    for (int i = 1; i <= 2; ++i) {
        for (int j = 1; j <= 3; ++j) EXPECT_NEAR(rech(j, i), 0.002 * area(j, i), 1e-6);
    }
    const auto lines = listing();
    EXPECT_TRUE(has_line(lines, " # recharge file"));
    EXPECT_TRUE(has_line(lines, " OPTION 3 -- RECHARGE TO HIGHEST ACTIVE NODE IN EACH VERTICAL COLUMN"));
    EXPECT_TRUE(has_line(lines, "     0 Recharge parameters"));
    EXPECT_TRUE(has_line(lines, " REUSING RECH FROM LAST STRESS PERIOD"));
}

TEST_F(Rch, AddrechSumsArraysOnlyWhenAsked) {
    struct Case {
        std::string options;
        int ifree;
        int irdrech;
        int addrech;  // IADDRECH expected
        int arrays;   // arrays the period holds
        double sum;   // their fluxes summed
    };
    // The next period line (reuse) must be read where the arrays end.
    const std::vector<Case> cases = {
        {"1 0 addrech", 1, 3, 1, 3, 0.001 + 0.002 + 0.0005},
        {"1,0,'AddRech'", 1, 2, 1, 2, 0.001 + 0.002},
        {"         1         0   ADDRECH", 0, 3, 1, 3, 0.001 + 0.002 + 0.0005},
        {"1 0 ADDRECH", 1, 1, 1, 1, 0.001},
        {"1 0 ADDRECH", 1, 0, 1, 1, 0.001},
        {"1 0", 1, 3, 0, 1, 0.001},
        {"1 0 ADDRECHX", 1, 3, 0, 1, 0.001},
    };
    const char* const arrays[] = {"CONSTANT 0.001\n", "CONSTANT 0.002\n", "CONSTANT 0.0005\n"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options + " / " + std::to_string(c.irdrech));
        std::string text = c.options + "\n";
        text += (c.ifree == 0 ? std::string(9, ' ') : std::string()) + std::to_string(c.irdrech) + "\n";
        for (int a = 0; a < c.arrays; ++a) text += arrays[a];
        text += c.ifree == 0 ? "        -1\n" : "-1\n";
        load(text, c.ifree);
        EXPECT_EQ(GWFRCHMODULE::g->IADDRECH, c.addrech);
        rp();
        rp();
        for (int i = 1; i <= 2; ++i) {
            for (int j = 1; j <= 3; ++j) EXPECT_NEAR(rech(j, i), c.sum * area(j, i), 1e-6);
        }
        GWF2RCH7DA(1);
        reset_model();
    }
}

TEST_F(Rch, InputErrorsStopWithTheirMessages) {
    using Case = StopCase;
    const std::vector<Case> cases = {
        {"option", "4 0\n", " ILLEGAL RECHARGE OPTION CODE (NRCHOP =     4) -- SIMULATION ABORTING", true},
        {"layer", "2 0\n1 1\nCONSTANT 0.001\nINTERNAL 1 (FREE) -1\n1 1 0\n5 1 1\n",
         " INVALID LAYER NUMBER IN IRCH FOR COLUMN   3  ROW   1  :   0", true},
        {"layer high", "2 0\n1 1\nCONSTANT 0.001\nINTERNAL 1 (FREE) -1\n1 1 1\n1 3 1\n",
         " INVALID LAYER NUMBER IN IRCH FOR COLUMN   2  ROW   2  :   3", true},
        {"rech first", "1 0\n-1\n", "RECH CANNOT BE REUSED", false},
        {"irch first", "2 0\n1 -1\nCONSTANT 0.001\n", "IRCH CANNOT BE REUSED", false},
    };
    expect_input_stops(
        cases, [&](const std::string& text) { load(text); }, [] { rp(); }, [] { GWF2RCH7DA(1); });
}

TEST_F(Rch, PeriodLineForms) {
    struct Case {
        int ifree;
        std::string line;
        bool read_error;
    };
    // A blank fixed field is 0 (a new array); a free-format value after
    // column 52 is not seen, which leaves the line without a value.
    const std::vector<Case> cases = {
        {0, "", false},
        {0, "         0", false},
        {1, std::string(51, ' ') + "0", false},
        {1, std::string(52, ' ') + "0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("ifree " + std::to_string(c.ifree) + " [" + c.line + "]");
        const std::string options = c.ifree == 0 ? "         1         0" : "1 0";
        const vesk_test::StopOutcome s = vesk_test::run_captured([&] {
            load(options + "\n" + c.line + "\nCONSTANT 0.001\n", c.ifree);
            rp();
        });
        EXPECT_EQ(s.stopped, c.read_error);
        if (c.read_error) {
            EXPECT_EQ(s.status, 2);
        } else {
            EXPECT_NEAR(rech(3, 2), 0.001 * area(3, 2), 1e-6);
        }
        GWF2RCH7DA(1);
        reset_model();
    }
}

// In a partitioned run each process sums only the cells it owns, while
// under option 3 every cell of its grid still learns its receiving layer.
TEST_F(Rch, BudgetSumsOnlyTheOwnedCells) {
    struct Case {
        int option;
        int c1, c2, r1, r2;  // the owned window
        double in, out;
    };
    // Volumes 0.05 0.2 0.45 / 0.28 -0.7 1.26; receiving layers under option
    // 1: 0 0 1 / 1 1 0, under option 3: 2 0 1 / 1 1 0.
    const std::vector<Case> cases = {
        {1, 1, 3, 1, 2, 0.45 + 0.28, 0.7}, {1, 1, 2, 2, 2, 0.28, 0.7}, {1, 3, 3, 1, 2, 0.45, 0.0},
        {1, 2, 2, 1, 1, 0.0, 0.0},         {3, 1, 1, 1, 2, 0.05 + 0.28, 0.0}, {3, 2, 3, 2, 2, 0.0, 0.7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("option " + std::to_string(c.option) + ", columns " + std::to_string(c.c1) + "-" +
                     std::to_string(c.c2) + ", rows " + std::to_string(c.r1) + "-" + std::to_string(c.r2));
        load("# recharge\n" + std::to_string(c.option) + " 0\n1\n" + kFluxes);
        layer_option_ibound();
        rp();
        auto& G = *GLOBAL::g;
        G.OWNC1 = c.c1;
        G.OWNC2 = c.c2;
        G.OWNR1 = c.r1;
        G.OWNR2 = c.r2;
        GWF2RCH7BD(1, 1, 1);
        EXPECT_NEAR(budval(3, 1), c.in, 1e-6);
        EXPECT_NEAR(budval(4, 1), c.out, 1e-6);
        if (c.option == 3) {
            const int after[2][3] = {{2, 1, 1}, {1, 1, 1}};
            for (int i = 1; i <= 2; ++i) {
                for (int j = 1; j <= 3; ++j) EXPECT_EQ(GWFRCHMODULE::g->IRCH(j, i), after[i - 1][j - 1]) << j << "," << i;
            }
        }
        GWF2RCH7DA(1);
        reset_model();
    }
}

// Fluxes become volumes four cells at a time along a row: on rows whose
// width is no multiple of four, and with every column and row of its own
// size, each cell must take its own width and height and the same
// roundings as one by one.
TEST(ArealScale, EveryCellTakesItsOwnWidthAndHeight) {
    struct Grid {
        vesk::Array<double, 1> DELR;
        vesk::Array<double, 1> DELC;
    };
    const auto bits = [](float f) {
        std::uint32_t u = 0;
        std::memcpy(&u, &f, sizeof u);
        return u;
    };
    for (int nc : {1, 3, 4, 5, 7, 9}) {
        SCOPED_TRACE("columns " + std::to_string(nc));
        const int nr = 3;
        Grid g;
        g.DELR.allocate(nc);
        g.DELC.allocate(nr);
        for (int j = 1; j <= nc; ++j) g.DELR(j) = 10.0 + 0.37 * j;
        for (int i = 1; i <= nr; ++i) g.DELC(i) = 25.0 + 1.3 * i;
        vesk::Array<float, 2> a(nc, nr);
        vesk::Array<float, 2> flux(nc, nr);
        for (int i = 1; i <= nr; ++i) {
            for (int j = 1; j <= nc; ++j) flux(j, i) = a(j, i) = 0.001f * static_cast<float>(j * 7 - i * 5) / 3.0f;
        }
        gwf2areal7::scale_by_cell_area(a, g);
        for (int i = 1; i <= nr; ++i) {
            for (int j = 1; j <= nc; ++j) {
                const float want = static_cast<float>(static_cast<double>(flux(j, i)) * g.DELR(j) * g.DELC(i));
                EXPECT_EQ(bits(a(j, i)), bits(want)) << j << "," << i;
            }
        }
    }
}

TEST_F(Rch, CellByCellRecords) {
    // Option 3 with the specified-head cell of the layer-option case.
    load("3 40\n1\n" + std::string(kFluxes));
    layer_option_ibound();
    rp();
    GWFBASMODULE::g->ICBCFL = 2;
    GWFBASMODULE::g->DELT = 0.5f;
    GWFBASMODULE::g->TPERIOD = 1.5f;
    GWFBASMODULE::g->TOTIM = 3.5f;
    GWF2RCH7BD(2, 1, 1);
    GWFBASMODULE::g->ICBCFL = 1;
    GWF2RCH7BD(3, 1, 1);
    GWFBASMODULE::g->ICBCFL = 0;
    GWF2RCH7BD(4, 1, 1);

    const auto recs = budget_records();
    ASSERT_EQ(recs.size(), 6u);
    // Compact record: header, method 3 with the times, IRCH, values at IRCH.
    EXPECT_EQ(recs[0].i32(0), 2);
    EXPECT_EQ(recs[0].i32(4), 1);
    EXPECT_EQ(recs[0].text(8, 16), "        RECHARGE");
    EXPECT_EQ(recs[0].i32(24), 3);
    EXPECT_EQ(recs[0].i32(28), 2);
    EXPECT_EQ(recs[0].i32(32), -2);
    EXPECT_EQ(recs[1].i32(0), 3);
    EXPECT_FLOAT_EQ(recs[1].f32(4), 0.5f);
    EXPECT_FLOAT_EQ(recs[1].f32(8), 1.5f);
    EXPECT_FLOAT_EQ(recs[1].f32(12), 3.5f);
    const int layers[6] = {2, 1, 1, 1, 1, 1};
    const double values[6] = {0.05, 0.0, 0.45, 0.28, -0.7, 0.0};
    ASSERT_EQ(recs[2].bytes.size(), 24u);
    ASSERT_EQ(recs[3].bytes.size(), 48u);
    for (std::size_t n = 0; n < 6; ++n) {
        EXPECT_EQ(recs[2].i32(4 * n), layers[n]) << n;
        EXPECT_NEAR(recs[3].f64(8 * n), values[n], 1e-6) << n;
    }
    // Full record: both layers, the recharge of column (1,1) in layer 2.
    EXPECT_EQ(recs[4].i32(0), 3);
    EXPECT_EQ(recs[4].text(8, 16), "        RECHARGE");
    EXPECT_EQ(recs[4].i32(32), 2);
    ASSERT_EQ(recs[5].bytes.size(), 48u);
    for (std::size_t n = 0; n < 12; ++n) {
        const double expect = n < 6 ? (n == 0 ? 0.0 : values[n]) : (n == 6 ? 0.05 : 0.0);
        EXPECT_NEAR(recs[5].f32(4 * n), expect, 1e-6) << n;
    }
    // Every call makes its budget entry.
    EXPECT_EQ(GWFBASMODULE::g->NBUDENT, 4);
}

TEST_F(Rch, TopLayerCompactRecordHoldsLayerOne) {
    load("1 40\n1\n" + std::string(kFluxes));
    rp();
    GWFBASMODULE::g->ICBCFL = 2;
    GWF2RCH7BD(1, 1, 1);
    const auto recs = budget_records();
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[1].i32(0), 4);
    ASSERT_EQ(recs[2].bytes.size(), 48u);
    for (std::size_t n = 0; n < 6; ++n) {
        const int j = static_cast<int>(n % 3) + 1;
        const int i = static_cast<int>(n / 3) + 1;
        EXPECT_NEAR(recs[2].f64(8 * n), kFlux[i - 1][j - 1] * area(j, i), 1e-6) << n;
    }
}

TEST_F(Rch, RechargeHandedInReplacesTheFile) {
    // Period 1 reuses (allowed once recharge was handed in); period 2 reads
    // an array that is consumed but replaced; period 3 reads the file's
    // next line at the right place.
    load("1 0\n-1\n1\nCONSTANT 0.9\n-1\n");
    const std::vector<float> flux = {0.01f, 0.02f, 0.03f, 0.04f, 0.05f, 0.06f};

    GLOBAL::g->IPKUNIT(M_GV2005_IU::IURCH) = 0;
    EXPECT_EQ(GV2005_GETRECHARGE(flux, 3, 2, 1), 0);
    EXPECT_FALSE(GWFRCHMODULE::g->RECHEXT.allocated());
    GLOBAL::g->IPKUNIT(M_GV2005_IU::IURCH) = kPkg;

    EXPECT_EQ(GV2005_GETRECHARGE(flux, 3, 2, 1), -1);
    for (int period = 1; period <= 3; ++period) {
        SCOPED_TRACE(period);
        rp();
        for (int i = 1; i <= 2; ++i) {
            for (int j = 1; j <= 3; ++j) {
                EXPECT_NEAR(rech(j, i), flux[static_cast<std::size_t>((i - 1) * 3 + j - 1)] * area(j, i), 1e-6);
            }
        }
    }

    // A hand-in that does not fit the grid is refused.
    const vesk_test::StopOutcome s = vesk_test::run_captured([&] { GV2005_GETRECHARGE(flux, 2, 3, 1); });
    EXPECT_TRUE(s.stopped);
    EXPECT_EQ(s.status, 99);
}

TEST_F(Rch, ParametersBuildRecharge) {
    load("# with parameters\n"
         "PARAMETER 2\n"
         "2 0 ADDRECH\n"
         "RA RCH 0.002 1\n"
         "NONE ALL\n"
         "RB RCH 0.003 1\n"
         "NONE ALL\n"
         "2 1\n"
         "RA\n"
         "RB\n"
         "INTERNAL 1 (FREE) -1\n1 2 1\n2 1 2\n"
         "1 -1\n"
         "RB\n"
         "0 -1\n");
    EXPECT_EQ(GWFRCHMODULE::g->NRCHPAR, 2);
    rp();
    for (int i = 1; i <= 2; ++i) {
        for (int j = 1; j <= 3; ++j) EXPECT_NEAR(rech(j, i), 0.005 * area(j, i), 1e-6);
    }
    rp();
    for (int i = 1; i <= 2; ++i) {
        for (int j = 1; j <= 3; ++j) EXPECT_NEAR(rech(j, i), 0.003 * area(j, i), 1e-6);
    }
    const vesk_test::StopOutcome s = vesk_test::run_captured([&] { rp(); });
    EXPECT_TRUE(s.stopped);
    EXPECT_EQ(s.status, 99);
    const auto lines = listing();
    EXPECT_TRUE(has_line(lines, "     2 Recharge parameters"));
    EXPECT_TRUE(has_line(lines, " RECH array defined by the following parameters:"));
    EXPECT_TRUE(has_line(lines, " ERROR: When parameters are defined for the RCH Package, at least one parameter"));
    EXPECT_TRUE(has_line(lines, " must be specified each stress period -- STOP EXECUTION (GWF2RCH7RPLL)"));
}

TEST_F(Rch, ParameterOfAnotherTypeStops) {
    const vesk_test::StopOutcome s = vesk_test::run_captured([&] { load("PARAMETER 1\n1 0\nRA EVT 0.002 1\nNONE ALL\n"); });
    EXPECT_TRUE(s.stopped);
    EXPECT_EQ(s.status, 99);
    EXPECT_TRUE(has_line(listing(), " Parameter type must be RCH"));
}

}  // namespace
