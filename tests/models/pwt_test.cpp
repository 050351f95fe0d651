// The perched-water-table correction on a cell (column 2 of layer 1) whose
// top aquifer lies on an aquitard from 11 to 12 m, with the heads of the
// start of the step at 15 m above and 5 m below it. The transmissivity of
// the top aquifer shrinks to its part above the aquitard, (15 - 12)/8 of 10
// m2/d; the aquitard (resistance 100 d over 100 m x 100 m, conductance 100)
// passes only the height of the upper head above its top, so its
// conductance becomes 100 (15 - 12)/(15 - 5) = 30; the lower head is below
// the aquitard, so the lower cell stores with the top aquifer's coefficient
// 0.1. The two heads then solve the two cell balances. The block-centred
// and layer-property forms agree, and a resistance of 10 d raised to a
// minimum of 100 d gives the same cell.
#include "model_case.hpp"

namespace {

using namespace modeltest;

TEST(PerchedWaterTable, CorrectsTheCellAsComputedByHand) {
    const double c1 = 2.0 * 10.0 * 3.75 * 100.0 / (10.0 * 100.0 + 3.75 * 100.0);  // faces to columns 1 and 3
    const double cv = 100.0 * (15.0 - 12.0) / (15.0 - 5.0);
    const double s1 = 1.0e-5 * 1.0e4;  // storage capacity of layer 1 over one day
    const double s2 = 0.1 * 1.0e4;     // the top aquifer's, moved to layer 2
    const double a11 = 2 * c1 + s1 + cv, a12 = -cv, a22 = cv + 2 * 10.0 + s2;
    const double b1 = (2 * c1 + s1) * 15.0, b2 = 2 * 10.0 * 5.0 + s2 * 5.0;
    const double det = a11 * a22 - a12 * a12;
    const double h1 = (b1 * a22 - a12 * b2) / det;
    const double h2 = (a11 * b2 - a12 * b1) / det;
    for (const std::string nam : {"lpf", "bcf", "minc"}) {
        SCOPED_TRACE(nam);
        const RunResult r = run_case("pwt", nam + ".nam");
        ASSERT_EQ(r.status, 0) << r.console;
        const auto h = read_heads(r.dir / (nam + ".hds"));
        ASSERT_EQ(h.size(), 2u);
        EXPECT_NEAR(h[0].at(2), h1, 1e-4);
        EXPECT_NEAR(h[1].at(2), h2, 1e-4);
        EXPECT_NE(r.text(nam + ".lst").find("       1 PWT CELLS"), std::string::npos);
    }
}

// The same cells laid along a column with an anisotropy of 2 (conductivity
// along columns over that along rows): the rebuilt conductances keep it,
// given for the layer (LPF CHANI, BCF TRPY) or cell by cell (LPF HANI), so
// every face along the column conducts twice what it did along the row.
TEST(PerchedWaterTable, KeepsTheHorizontalAnisotropy) {
    const double c1 = 2.0 * 2.0 * 10.0 * 3.75 * 100.0 / (10.0 * 100.0 + 3.75 * 100.0);
    const double cv = 30.0, s1 = 0.1, s2 = 1000.0;
    const double a11 = 2 * c1 + s1 + cv, a12 = -cv, a22 = cv + 2 * 20.0 + s2;
    const double b1 = (2 * c1 + s1) * 15.0, b2 = 2 * 20.0 * 5.0 + s2 * 5.0;
    const double det = a11 * a22 - a12 * a12;
    for (const std::string nam : {"colchani", "colhani", "coltrpy"}) {
        SCOPED_TRACE(nam);
        const RunResult r = run_case("pwt", nam + ".nam");
        ASSERT_EQ(r.status, 0) << r.console;
        const auto h = read_heads(r.dir / (nam + ".hds"));
        ASSERT_EQ(h.size(), 2u);
        EXPECT_NEAR(h[0].at(1, 2), (b1 * a22 - a12 * b2) / det, 1e-4);
        EXPECT_NEAR(h[1].at(1, 2), (a11 * b2 - a12 * b1) / det, 1e-4);
    }
}

// The cell of the first test with other heads at the start of the step.
// A lower head inside the aquitard (11 to 12 m) passes the aquitard the part
// of the upper head's fall above its top and leaves the lower cell its own
// storage; one above the aquitard leaves the vertical conductance whole. An
// upper neighbour below the aquitard's top is not joined to the perched
// water: only its face closes. Layer 2 stores 2E-5 here, so that its own
// storage differs from the top layer's.
TEST(PerchedWaterTable, LowerHeadAndDryNeighboursShapeTheCorrection) {
    const double c1 = 2.0 * 10.0 * 3.75 * 100.0 / (10.0 * 100.0 + 3.75 * 100.0);
    const double s1 = 1.0e-5 * 1.0e4;
    struct Case {
        std::string tag;
        std::string strt1;  // starting heads of layer 1, columns 1 to 3
        double hw, hlow;    // head of column 1 in layer 1, heads of layer 2
        double cw, ce;      // faces of the perched cell to columns 1 and 3
        double cv, s2;      // aquitard conductance, storage of the lower cell
    };
    const Case cases[] = {
        {"pwt-low-in-aquitard", "15.0 15.0 15.0", 15.0, 11.5, c1, c1, 100.0 * (15.0 - 12.0) / (15.0 - 11.5), 0.2},
        {"pwt-low-above-aquitard", "15.0 15.0 15.0", 15.0, 12.5, c1, c1, 100.0, 0.2},
        {"pwt-dry-west", "11.5 15.0 15.0", 11.5, 5.0, 0.0, c1, 100.0 * (15.0 - 12.0) / (15.0 - 5.0), 1000.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        const fs::path dir = copy_case("pwt", c.tag);
        edit_file(dir, "model.bcf", "CONSTANT 0.01\nCONSTANT 1.0E-5", "CONSTANT 0.01\nCONSTANT 2.0E-5");
        edit_file(dir, "model.bas", "CONSTANT 15.0\nCONSTANT 5.0",
                  "INTERNAL 1.0 (FREE) 0\n" + c.strt1 + "\nCONSTANT " + std::to_string(c.hlow));
        const RunResult r = run_in(dir, "bcf.nam");
        ASSERT_EQ(r.status, 0) << r.console;
        const double a11 = c.cw + c.ce + s1 + c.cv, a12 = -c.cv, a22 = c.cv + 2 * 10.0 + c.s2;
        const double b1 = c.cw * c.hw + c.ce * 15.0 + s1 * 15.0, b2 = (2 * 10.0 + c.s2) * c.hlow;
        const double det = a11 * a22 - a12 * a12;
        const auto h = read_heads(r.dir / "bcf.hds");
        ASSERT_EQ(h.size(), 2u);
        EXPECT_NEAR(h[0].at(2), (b1 * a22 - a12 * b2) / det, 1e-4);
        EXPECT_NEAR(h[1].at(2), (a11 * b2 - a12 * b1) / det, 1e-4);
    }
}

// A perched cell in layer 2 of three: its top aquifer is layers 1 and 2
// together, so the part above the aquitard, (15 - 12)/8, takes the sum of
// their transmissivities, 6 + 10. Layer 1 has no leakance to layer 2 and
// stays at the 15 m of its neighbours.
TEST(PerchedWaterTable, TopAquiferOfALowerLayerSumsTheLayersAbove) {
    const fs::path dir = copy_case("pwt", "pwt-layer-two");
    vesk_test::write_file(dir / "model.dis",
                          "# 3 layers, 1 row, 3 columns of 100 m from 30 m down to 0 m, 10 m each\n"
                          "3 1 3 1 4 2\n0 0 0\nCONSTANT 100.0\nCONSTANT 100.0\n"
                          "CONSTANT 30.0\nCONSTANT 20.0\nCONSTANT 10.0\nCONSTANT 0.0\n"
                          "1.0 1 1.0 TR 20000101\n");
    vesk_test::write_file(dir / "model.bcf",
                          "# confined layers of transmissivity 6, 10 and 10\n"
                          "0 -999.0 0 1.0 1 0\n0 0 0\n"
                          "CONSTANT 1.0\n"
                          "CONSTANT 1.0E-5\nCONSTANT 6.0\nCONSTANT 0.0\n"
                          "CONSTANT 1.0E-5\nCONSTANT 10.0\nCONSTANT 0.01\n"
                          "CONSTANT 1.0E-5\nCONSTANT 10.0\n");
    vesk_test::write_file(dir / "model.bas",
                          "# columns 1 and 3 held at 15 m in layers 1 and 2 and at 5 m in layer 3\n"
                          "FREE\n"
                          "INTERNAL 1 (FREE) 0\n-1 1 -1\n"
                          "INTERNAL 1 (FREE) 0\n-1 1 -1\n"
                          "INTERNAL 1 (FREE) 0\n-1 1 -1\n"
                          "-999.0\nCONSTANT 15.0\nCONSTANT 15.0\nCONSTANT 5.0\n");
    vesk_test::write_file(dir / "model.pwt",
                          "INTERNAL 1.0 (FREE) 0\n-9999.0 2.0 -9999.0\n"
                          "CONSTANT 0.1\nCONSTANT 12.0\nCONSTANT 1.0\nCONSTANT 8.0\nCONSTANT 100.0\n");
    const RunResult r = run_in(dir, "bcf.nam");
    ASSERT_EQ(r.status, 0) << r.console;

    const double t = (15.0 - 12.0) / 8.0 * (6.0 + 10.0);
    const double c1 = 2.0 * 10.0 * t * 100.0 / (10.0 * 100.0 + t * 100.0);
    const double cv = 100.0 * (15.0 - 12.0) / (15.0 - 5.0);
    const double s1 = 1.0e-5 * 1.0e4, s2 = 0.1 * 1.0e4;
    const double a11 = 2 * c1 + s1 + cv, a12 = -cv, a22 = cv + 2 * 10.0 + s2;
    const double b1 = (2 * c1 + s1) * 15.0, b2 = (2 * 10.0 + s2) * 5.0;
    const double det = a11 * a22 - a12 * a12;
    const auto h = read_heads(r.dir / "bcf.hds");
    ASSERT_EQ(h.size(), 3u);
    EXPECT_NEAR(h[0].at(2), 15.0, 1e-4);
    EXPECT_NEAR(h[1].at(2), (b1 * a22 - a12 * b2) / det, 1e-4);
    EXPECT_NEAR(h[2].at(2), (a11 * b2 - a12 * b1) / det, 1e-4);
}

struct PwtRefused {
    std::string dir, nam;
    std::vector<std::string> lines;  // whole lines of the listing
    int status = 99;
    bool at_input = true;  // stops before the first time step
};

TEST(LayerFlowInput, BadInputStopsNamingTheFile) {
    const std::vector<PwtRefused> cases = {
        {"hfb", "outside", {"  Column number in list is outside of the grid",
                            " BARRIER 1 OF THE LIST READ FROM FILE outside.hfb"}},
        {"hfb", "scd", {" THE BARRIER LIST READ FROM FILE scd.hfb HAS MORE BARRIERS (2) THAN THE LIST CAN HOLD (1)"}},
        {"hfb", "badavg", {"        5 IS AN INVALID LAYAVG VALUE -- MUST BE 0, 1, or 2",
                           " LAYER TABLE READ FROM FILE badavg.lpf"}},
        {"pwt", "noflow", {" Error, PWT package needs the BCF or the LPF package",
                           " PWT INPUT READ FROM FILE model.pwt"}},
        {"pwt", "bottom", {" Error PWT: a PWT cell lies in the bottom layer (icol,irow) =     2,     1",
                           " PWT INPUT READ FROM FILE bottom.pwt"}},
        // Two active cells without any resistance between them: an error,
        // not a normal end.
        {"lpf", "zeroc", {" ERROR C IS    0.000000    ", " FOR ILAY-IROW-ICOL           1           1           1",
                          " VERTICAL CONDUCTANCE FROM THE ARRAYS OF FILE zeroc.lpf"},
         1, false},
        // A saturated thickness kept below zero by MINKD has no logarithmic
        // mean with its neighbour's.
        {"lpf", "negmean", {" NEGATIVE VALUE IN LOGARITHMIC MEAN AT (LAYER,ROW,COL)   1,    1,    2"}, 99, false},
    };
    for (const PwtRefused& c : cases) {
        SCOPED_TRACE(c.nam);
        const RunResult r = run_case(c.dir, c.nam + ".nam");
        EXPECT_EQ(r.status, c.status) << r.console;
        const std::string lst = r.text(c.nam + ".lst");
        for (const std::string& l : c.lines) EXPECT_TRUE(has_line(lst, l)) << "lacks: " << l << "\n" << lst;
        if (c.at_input) {
            EXPECT_EQ(r.console.find("Solving:"), std::string::npos) << "no time step may run";
        }
        EXPECT_EQ(r.console.find("Normal termination"), std::string::npos);
    }
    // Nothing of a list is stored past its room: the barriers are counted
    // before the first is read.
    const RunResult r = run_case("hfb", "scd.nam");
    EXPECT_EQ(r.text("scd.lst").find("0.1000E-02"), std::string::npos);
}

}  // namespace
