// The well-head solution of the multi-node wells and the older package's
// cell-to-well conductance, on wells set up in memory: the pump-capacity
// curve read between its rows, a node whose cell bottom lies above the well
// head (a seepage face), and the skin loss of the older package.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "gwf2mnw17.hpp"
#include "gwf2mnw27.hpp"
#include "grid_fixture.hpp"

namespace mnw2_solve {
double MNW2CAPACITY(GWFMNW2MODULE::GWFMNW2MODULE_DATA& D, int iw);
void SMNW2SEEP(GWFMNW2MODULE::GWFMNW2MODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, int iw, int kiter);
}  // namespace mnw2_solve

namespace mnw1_solve {
double well_conductance(int ic, int ir, double tx, double ty, double rwn, double skn, double qn, double cpn);
}  // namespace mnw1_solve

namespace {

using namespace GWFMNW2MODULE;

// One well with a capacity curve of four rows (two inner rows besides the
// first and last): lifts 40, 30, 20, 10 with discharges 0, 100, 250, 300.
struct CapacityCurve : ::testing::Test {
    GWFMNW2MODULE_DATA D;
    void SetUp() override {
        D.MNWMAX = 1;
        D.WELLTAB.allocate(D.NWELVAL, 1);
        D.CapTable.allocate(1, 27, 2);
        D.WELLTAB(PUMPCAP, 1) = 2;
        D.WELLTAB(HREFLIFT, 1) = 100.0;
        const double lift[] = {40.0, 30.0, 20.0, 10.0}, q[] = {0.0, 100.0, 250.0, 300.0};
        for (int r = 1; r <= 4; ++r) {
            D.CapTable(1, r, 1) = lift[r - 1];
            D.CapTable(1, r, 2) = q[r - 1];
        }
    }
    double at_lift(double lift) {
        D.WELLTAB(hwell, 1) = 100.0 - lift;
        return mnw2_solve::MNW2CAPACITY(D, 1);
    }
};

TEST_F(CapacityCurve, InterpolatesInLiftWithinTheBracketingRows) {
    const struct {
        double lift, rate;
    } cases[] = {
        {35.0, -50.0},   // halfway between rows 1 and 2
        {27.0, -145.0},  // 30 % of the way from row 2 to row 3
        {12.0, -290.0},  // 80 % of the way from row 3 to row 4
        {20.0, -250.0},  // on a row
        {45.0, 0.0},     // above the first row's lift
        {5.0, -300.0},   // below the last row's lift
    };
    for (const auto& c : cases) EXPECT_NEAR(at_lift(c.lift), c.rate, 1e-9) << "lift " << c.lift;
    // A multiplier between 0 and 1 scales the rate; 1 and above leaves it.
    D.WELLTAB(PUMPCAPMUL, 1) = 0.5;
    EXPECT_NEAR(at_lift(27.0), -72.5, 1e-9);
    D.WELLTAB(PUMPCAPMUL, 1) = 2.0;
    EXPECT_NEAR(at_lift(27.0), -145.0, 1e-9);
}

// A withdrawal well of two nodes in a column of two layers: layer 1 from
// 20 to 10 m, layer 2 from 10 to 0 m, cell heads 12 and 11, conductances 1
// and 3. The first pass puts the well head at (q + 12 + 33) / 4; for a rate
// of -20 that is 6.25, below the bottom of the upper cell, which then drains
// freely through a seepage face.
struct SeepageFace : ::testing::Test {
    gridtest::MemoryGrid grid{1, 1, 2, 10.0, 10.0};
    GWFMNW2MODULE_DATA D;
    void SetUp() override {
        GLOBAL::GLOBAL_DATA& G = grid.G;
        G.LAYBOT.allocate(2);
        G.LAYBOT(1) = 1;
        G.LAYBOT(2) = 2;
        G.ZBOT.allocate(1, 1, {0, 2});
        G.ZBOT(1, 1, 0) = 20.0f;
        G.ZBOT(1, 1, 1) = 10.0f;
        G.ZBOT(1, 1, 2) = 0.0f;
        G.HNEW(1, 1, 1) = 12.0;
        G.HNEW(1, 1, 2) = 11.0;
        D.MNWMAX = 1;
        D.NODCAP = 2;
        D.HCLOSEMNW = 1e-4;
        D.WELLID = {"W1", ""};
        D.WELLTAB.allocate(D.NWELVAL, 1);
        D.NODETAB.allocate(34, 2);
        D.WELLTAB(WACTIVE, 1) = 1;
        D.WELLTAB(NNODES, 1) = -2;
        D.WELLTAB(IFIRSTNOD, 1) = 1;
        D.WELLTAB(Qdes, 1) = -20.0;
        D.WELLTAB(QAPPLIED, 1) = -20.0;
        for (int n = 1; n <= 2; ++n) {
            D.NODETAB(NODLAY, n) = n;
            D.NODETAB(NODROW, n) = 1;
            D.NODETAB(NODCOL, n) = 1;
        }
        D.NODETAB(CWCCALC, 1) = 1.0;
        D.NODETAB(CWCCALC, 2) = 3.0;
    }
};

TEST_F(SeepageFace, ANodeAboveTheWellHeadDrainsToItsCellBottom) {
    mnw2_solve::SMNW2SEEP(D, grid.G, 1, 2);
    // The upper node seeps at its cell bottom: (10 - 12) * 1.
    EXPECT_DOUBLE_EQ(D.NODETAB(HSEEP, 1), 10.0);
    EXPECT_DOUBLE_EQ(D.NODETAB(QNODE, 1), -2.0);
    // The lower node takes the rest of the rate at the well head of the
    // second pass: (-20 + 2 + 33) / 3 = 5.
    EXPECT_DOUBLE_EQ(D.WELLTAB(hwell, 1), 5.0);
    EXPECT_DOUBLE_EQ(D.NODETAB(HSEEP, 2), 5.0);
    EXPECT_DOUBLE_EQ(D.NODETAB(QNODE, 2), -18.0);
    EXPECT_DOUBLE_EQ(D.NODETAB(QNODE, 1) + D.NODETAB(QNODE, 2), -20.0);
}

TEST_F(SeepageFace, WithoutAFaceEveryNodeSharesOneWellHead) {
    // A smaller rate keeps the well head (-4 + 45) / 4 = 10.25 above the
    // bottom of the upper cell.
    D.WELLTAB(Qdes, 1) = -4.0;
    D.WELLTAB(QAPPLIED, 1) = -4.0;
    mnw2_solve::SMNW2SEEP(D, grid.G, 1, 2);
    EXPECT_DOUBLE_EQ(D.WELLTAB(hwell, 1), 10.25);
    EXPECT_DOUBLE_EQ(D.NODETAB(QNODE, 1), (10.25 - 12.0) * 1.0);
    EXPECT_DOUBLE_EQ(D.NODETAB(QNODE, 2), (10.25 - 11.0) * 3.0);
}

// The older package's well formula in a square cell of 100 m with Tx = Ty =
// 50: r0 = 0.28 sqrt(2) 100 / 2, A = ln(r0 / rw) / (2 pi T); a skin factor
// adds skin / (2 pi T); with POWTERM above 0.99 the skin entry is a linear
// loss coefficient and the non-linear loss C |Q|^(P - 1) is added.
TEST(OlderWellConductance, SkinAndWellLossesAddToTheFormationLoss) {
    gridtest::MemoryGrid grid{1, 1, 1, 100.0, 100.0};
    GWFMNW1MODULE::GWFMNW1MODULE_DATA M;
    GWFMNW1MODULE::GWFMNW1MODULE_DATA* saved = GWFMNW1MODULE::g;
    GWFMNW1MODULE::g = &M;
    const double twopit = 2.0 * 3.14159265358979 * 50.0;
    const double a = std::log(0.28 * std::sqrt(2.0) * 100.0 / 2.0 / 0.1) / twopit;
    M.POWTERM = 0.0;
    EXPECT_NEAR(mnw1_solve::well_conductance(1, 1, 50.0, 50.0, 0.1, 0.0, -10.0, 0.0), 1.0 / a, 1e-9);
    EXPECT_NEAR(mnw1_solve::well_conductance(1, 1, 50.0, 50.0, 0.1, 2.0, -10.0, 0.0), 1.0 / (a + 2.0 / twopit), 1e-9);
    M.POWTERM = 2.0;
    EXPECT_NEAR(mnw1_solve::well_conductance(1, 1, 50.0, 50.0, 0.1, 0.01, -10.0, 0.003),
                1.0 / (a + 0.01 + 0.003 * 10.0), 1e-9);
    GWFMNW1MODULE::g = saved;
}

// The cell-to-well conductance of a THIEM node in an anisotropic cell.
// Scaling x by (Ty/Tx)^(1/4) and y by (Tx/Ty)^(1/4) makes the medium
// isotropic with T = sqrt(Tx Ty); there a cell of 200 m by 50 m with
// Tx = 16 Ty becomes a square of 100 m (equivalent radius 0.28 sqrt(2)
// 100 / 2) and the well an ellipse of mean radius rw (1/2 + 2) / 2. Turning
// the cell with its transmissivities gives the same conductance; a cell
// long across the better direction is a square of 400 m by 25 m there, whose
// equivalent radius is larger.
TEST(Mnw2Conductance, AnAnisotropicCellIsASquareWhereTheMediumIsIsotropic) {
    const double rw = 0.1, t = std::sqrt(160.0 * 10.0);
    const double ro_square = 0.28 * std::sqrt(2.0) * 100.0 / 2.0;
    const double rw_mean = rw * (0.5 + 2.0) / 2.0;
    const double cwc_square = 2.0 * 3.14159265358979 * t / std::log(ro_square / rw_mean);
    const struct {
        double tx, ty, dx, dy;
    } cells[] = {{160.0, 10.0, 200.0, 50.0}, {10.0, 160.0, 50.0, 200.0}};
    for (const auto& c : cells) {
        SCOPED_TRACE(c.dx);
        double b = 0.0, skin = 0.0;
        EXPECT_NEAR(CEL2WEL2(1, c.tx, c.ty, c.dx, c.dy, rw, 0.0, 0.0, b, 0.0, 0.0, 10.0, -100.0, "W1", skin),
                    cwc_square, 1e-9 * cwc_square);
    }
    // 50 m along the better direction, 200 m across it: 25 m by 400 m.
    const double ro_long = 0.28 * std::sqrt(25.0 * 25.0 + 400.0 * 400.0) / 2.0;
    double b = 0.0, skin = 0.0;
    EXPECT_NEAR(CEL2WEL2(1, 160.0, 10.0, 50.0, 200.0, rw, 0.0, 0.0, b, 0.0, 0.0, 10.0, -100.0, "W1", skin),
                2.0 * 3.14159265358979 * t / std::log(ro_long / rw_mean), 1e-9 * cwc_square);
}

}  // namespace
