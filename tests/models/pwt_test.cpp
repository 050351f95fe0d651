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
