// The anisotropy package's kernels on grids built in memory: the rotated
// tensor, the couplings of the corner systems (worked examples and the
// exactness of the scheme for linear head fields), the explicit terms of the
// flow equation, and the fluxes laid onto face flows and constant-head flows.
#include <gtest/gtest.h>

#include <cmath>

#include "grid_fixture.hpp"
#include "gwf2ani3.hpp"
#include "vesk_test_support.hpp"

namespace {

using gridtest::MemoryGrid;
using GWFANIMODULE::GWFANIMODULE_DATA;

struct Ani {
    GWFANIMODULE_DATA A;
    explicit Ani(const MemoryGrid& m) { gwf2ani3::allocate(A, m.G.NUMCOL, m.G.NUMROW, m.G.NLAY); }
    void uniform(float t, float f, float angle, MemoryGrid& m) {
        m.G.TCELL.fill(t);
        A.ANIFCT.fill(f);
        A.ANIANG.fill(angle);
    }
};

TEST(AnisotropyTensor, RotatesTransmissivityByTheAngleClockwiseFromNorth) {
    const struct {
        float t, f, angle, xx, yy, xy, tol_xy;
    } cases[] = {
        {100.0f, 0.1f, 45.0f, 55.0f, 55.0f, 45.0f, 1e-3f},
        {10.0f, 0.5f, 45.0f, 7.500023f, 7.499979f, 2.5f, 1e-5f},
        // The constant standing for pi leaves a trace of cross term at
        // multiples of 90 degrees.
        {10.0f, 0.5f, 0.0f, 5.0f, 10.0f, 2.535e-5f, 2e-7f},
        {10.0f, 0.1f, 90.0f, 10.0f, 1.0f, -3.422e-5f, 2e-7f},
        // A factor of exactly 1 keeps the cell isotropic whatever the angle.
        {10.0f, 1.0f, 33.0f, 10.0f, 10.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        MemoryGrid m(1, 1, 1);
        Ani a(m);
        a.uniform(c.t, c.f, c.angle, m);
        gwf2ani3::TRANSLATEKXX(m.G, a.A);
        EXPECT_NEAR(a.A.ANIKXX(1, 1, 1), c.xx, 1e-4f * c.t);
        EXPECT_NEAR(a.A.ANIKYY(1, 1, 1), c.yy, 1e-4f * c.t);
        EXPECT_NEAR(a.A.ANIKXY(1, 1, 1), c.xy, c.tol_xy);
    }
    // A no-flow cell gets the unit tensor.
    MemoryGrid m(1, 1, 1);
    Ani a(m);
    a.uniform(10.0f, 0.5f, 30.0f, m);
    m.G.IBOUND(1, 1, 1) = 0;
    gwf2ani3::TRANSLATEKXX(m.G, a.A);
    EXPECT_EQ(a.A.ANIKXX(1, 1, 1), 1.0f);
    EXPECT_EQ(a.A.ANIKYY(1, 1, 1), 1.0f);
    EXPECT_EQ(a.A.ANIKXY(1, 1, 1), 0.0f);
}

TEST(AnisotropyCouplings, TwoByTwoAtFortyFiveDegrees) {
    MemoryGrid m(2, 2, 1);
    m.G.CONDR.fill(10.0f);
    m.G.CONDC.fill(10.0f);
    Ani a(m);
    a.uniform(10.0f, 0.5f, 45.0f, m);
    gwf2ani3::TRANSLATEKXX(m.G, a.A);
    gwf2ani3::SCL1TEN(m.G, a.A);
    const auto& A = a.A;
    EXPECT_NEAR(A.ANICE(1, 1, 1), 6.66669f, 2e-4f);
    EXPECT_NEAR(A.ANICE(1, 2, 1), 6.66669f, 2e-4f);
    EXPECT_NEAR(A.ANICS(1, 1, 1), 6.66665f, 2e-4f);
    EXPECT_NEAR(A.ANICS(2, 1, 1), 6.66665f, 2e-4f);
    EXPECT_NEAR(A.ANICSE(1, 1, 1), -0.833333f, 2e-5f);
    // The pair along the principal direction couples more strongly.
    EXPECT_NEAR(A.ANICNE(1, 2, 1), 1.66667f, 2e-5f);
    for (int r = 1; r <= 2; ++r) {
        EXPECT_EQ(A.ANICE(2, r, 1), 0.0f);
        EXPECT_EQ(A.ANICS(r, 2, 1), 0.0f);
    }
    EXPECT_EQ(A.ANICNE(1, 1, 1), 0.0f);
    EXPECT_EQ(A.ANICSE(1, 2, 1), 0.0f);

    gwf2ani3::SCL1FMD(m.G, a.A);
    EXPECT_NEAR(A.ANICE(1, 1, 1), -3.33331f, 2e-4f);
    EXPECT_NEAR(A.ANICS(1, 1, 1), -3.33335f, 2e-4f);
    EXPECT_NEAR(A.ANICC(1, 1, 1), 7.5f, 2e-4f);
    EXPECT_NEAR(A.ANICC(2, 2, 1), 7.5f, 2e-4f);
    EXPECT_NEAR(A.ANICC(2, 1, 1), 5.0f, 2e-4f);
    EXPECT_NEAR(A.ANICC(1, 2, 1), 5.0f, 2e-4f);
}

TEST(AnisotropyCouplings, IsotropicCellsGetTheHarmonicConductanceAndNoCrossTerms) {
    MemoryGrid m(4, 3, 1);
    m.G.CONDR.fill(1.0f);
    m.G.CONDC.fill(1.0f);
    Ani a(m);
    a.uniform(1.0f, 1.0f, 0.0f, m);
    gwf2ani3::TRANSLATEKXX(m.G, a.A);
    gwf2ani3::SCL1TEN(m.G, a.A);
    const auto& A = a.A;
    for (int r = 1; r <= 3; ++r) {
        for (int c = 1; c <= 4; ++c) {
            // Rows 1 and 3 have one half-face each: doubled to the whole.
            EXPECT_NEAR(A.ANICE(c, r, 1), c < 4 ? 1.0f : 0.0f, 1e-6f) << c << "," << r;
            EXPECT_NEAR(A.ANICS(c, r, 1), r < 3 ? 1.0f : 0.0f, 1e-6f) << c << "," << r;
            EXPECT_NEAR(A.ANICNE(c, r, 1), 0.0f, 1e-6f);
            EXPECT_NEAR(A.ANICSE(c, r, 1), 0.0f, 1e-6f);
        }
    }
    gwf2ani3::SCL1FMD(m.G, a.A);
    for (int r = 1; r <= 3; ++r) {
        for (int c = 1; c <= 4; ++c) {
            EXPECT_EQ(A.ANICE(c, r, 1), 0.0f);
            EXPECT_EQ(A.ANICS(c, r, 1), 0.0f);
            EXPECT_EQ(A.ANICC(c, r, 1), 0.0f);
        }
    }
}

// Net inflow of cell (c, r) through its eight couplings as the corner
// systems give them (before the five-point part is taken out).
// scale receives the sum of the magnitudes of the terms.
double net_inflow(const GWFANIMODULE_DATA& A, const vesk::Array<double, 3>& h, int c, int r, double& scale) {
    const double hp = h(c, r, 1);
    const struct {
        float coef;
        int cn, rn;
    } n[] = {{A.ANICE(c, r, 1), c + 1, r},          {A.ANICE(c - 1, r, 1), c - 1, r},
             {A.ANICS(c, r, 1), c, r + 1},          {A.ANICS(c, r - 1, 1), c, r - 1},
             {A.ANICNE(c, r, 1), c + 1, r - 1},     {A.ANICSE(c, r, 1), c + 1, r + 1},
             {A.ANICSE(c - 1, r - 1, 1), c - 1, r - 1}, {A.ANICNE(c - 1, r + 1, 1), c - 1, r + 1}};
    double q = 0.0;
    scale = 0.0;
    for (const auto& e : n) {
        const double t = static_cast<double>(e.coef) * (h(e.cn, e.rn, 1) - hp);
        q += t;
        scale += std::fabs(t);
    }
    return q;
}

TEST(AnisotropyCouplings, ALinearHeadFieldGivesNoNetInflowAtAnyAngle) {
    // Oblong cells, strong anisotropy; every interior cell has its four
    // corners, so the scheme must balance any linear field exactly there.
    for (const float angle : {0.0f, 30.0f, 45.0f, 120.0f, 200.0f}) {
        SCOPED_TRACE(angle);
        MemoryGrid m(5, 4, 1, 100.0, 50.0);
        Ani a(m);
        a.uniform(10.0f, 0.3f, angle, m);
        gwf2ani3::TRANSLATEKXX(m.G, a.A);
        gwf2ani3::SCL1TEN(m.G, a.A);
        for (int r = 1; r <= 4; ++r) {
            for (int c = 1; c <= 5; ++c) {
                const double x = 100.0 * (c - 0.5);
                const double y = 50.0 * (4 - r + 0.5);
                m.G.HNEW(c, r, 1) = 3.0 + 0.02 * x - 0.05 * y;
            }
        }
        for (int r = 2; r <= 3; ++r) {
            for (int c = 2; c <= 4; ++c) {
                double scale = 0.0;
                const double q = net_inflow(a.A, m.G.HNEW, c, r, scale);
                EXPECT_GT(scale, 1.0);
                EXPECT_NEAR(q, 0.0, 1e-5 * scale) << c << "," << r;
            }
        }
        if (angle == 30.0f) {
            EXPECT_GT(std::fabs(a.A.ANICNE(2, 2, 1)) + std::fabs(a.A.ANICSE(2, 2, 1)), 1e-3f)
                << "an oblique tensor couples diagonal cells";
        }
    }
}

TEST(AnisotropyCouplings, ConstantHeadsWithoutAVariableHeadNeighbourBecomeNoFlow) {
    MemoryGrid m(3, 3, 1);
    m.G.CONDR.fill(1.0f);
    m.G.CONDC.fill(1.0f);
    // Constant heads: the first row, and (3,3) whose only active face
    // neighbours are constant heads too; (3,2) is no-flow.
    for (int c = 1; c <= 3; ++c) m.G.IBOUND(c, 1, 1) = -1;
    m.G.IBOUND(3, 2, 1) = 0;
    m.G.IBOUND(3, 3, 1) = -1;
    m.G.IBOUND(2, 3, 1) = -1;
    m.G.HNEW.fill(5.0);
    Ani a(m);
    a.uniform(1.0f, 0.5f, 30.0f, m);
    gwf2ani3::TRANSLATEKXX(m.G, a.A);
    gwf2ani3::SCL1TEN(m.G, a.A);
    gwf2ani3::SCL1FMD(m.G, a.A);
    EXPECT_EQ(m.G.IBOUND(3, 3, 1), 0);
    EXPECT_EQ(m.G.HNEW(3, 3, 1), -999.0);
    EXPECT_EQ(m.G.IBOUND(3, 1, 1), 0) << "its neighbours are a constant head and a no-flow cell";
    EXPECT_EQ(m.G.IBOUND(2, 1, 1), -1) << "(2,2) is variable head";
    EXPECT_EQ(m.G.IBOUND(2, 3, 1), -1);
    // No conductance between two constant heads or towards a no-flow cell.
    EXPECT_EQ(m.G.CONDR(1, 1, 1), 0.0f);
    EXPECT_EQ(m.G.CONDR(2, 2, 1), 0.0f);
    EXPECT_EQ(m.G.CONDC(2, 1, 1), 1.0f);
    EXPECT_EQ(a.A.ANICE(1, 1, 1), 0.0f);
}

TEST(AnisotropyFormulate, CrossTermsEnterTheRightHandSideOnly) {
    // One row of two cells: the first anisotropic, the second isotropic but
    // next to it, so both are treated.
    MemoryGrid m(2, 1, 1);
    Ani a(m);
    a.A.ANIFCT(1, 1, 1) = 0.5f;
    a.A.ANIFCT(2, 1, 1) = 1.0f;
    a.A.ANICE(1, 1, 1) = 2.0f;
    a.A.ANICC.fill(-2.0f);
    m.G.HNEW(1, 1, 1) = 10.0;
    m.G.HNEW(2, 1, 1) = 4.0;
    m.G.HCOEF.fill(-7.0f);
    gwf2ani3::SCL1FMT(m.G, a.A);
    EXPECT_FLOAT_EQ(m.G.RSIDE(1, 1, 1), 12.0f);
    EXPECT_FLOAT_EQ(m.G.RSIDE(2, 1, 1), -12.0f);
    EXPECT_EQ(m.G.HCOEF(1, 1, 1), -7.0f);

    // All factors 1: nothing changes, whatever the coefficients hold.
    m.G.RSIDE.fill(0.0f);
    a.A.ANIFCT.fill(1.0f);
    gwf2ani3::SCL1FMT(m.G, a.A);
    EXPECT_EQ(m.G.RSIDE(1, 1, 1), 0.0f);
    EXPECT_EQ(m.G.RSIDE(2, 1, 1), 0.0f);

    // A no-flow neighbour is never changed.
    a.A.ANIFCT(1, 1, 1) = 0.5f;
    m.G.IBOUND(2, 1, 1) = 0;
    gwf2ani3::SCL1FMT(m.G, a.A);
    EXPECT_EQ(m.G.RSIDE(2, 1, 1), 0.0f);
    EXPECT_FLOAT_EQ(m.G.RSIDE(1, 1, 1), 20.0f);
}

TEST(AnisotropyBudget, ADiagonalFluxIsSplitOverTheTwoFacePaths) {
    MemoryGrid m(2, 2, 1);
    Ani a(m);
    a.A.ANIFCT.fill(0.5f);
    // 3 from (2,1) into (1,1) across the face between them, and 4 from
    // (2,1) into its south-west neighbour (1,2).
    a.A.ANIQE(1, 1, 1) = 3.0f;
    a.A.ANIQNE(1, 2, 1) = 4.0f;
    vesk::Array<double, 3> right(2, 2, 1);
    right.fill(0.0);
    vesk::Array<double, 3> front(2, 2, 1);
    front.fill(0.0);
    gwf2ani3::ANI7FM(m.G, right, a.A, 1);
    gwf2ani3::ANI7FM(m.G, front, a.A, 2);
    // Half of the diagonal flux goes west then south, half south then west.
    EXPECT_DOUBLE_EQ(right(1, 1, 1), -5.0);
    EXPECT_DOUBLE_EQ(right(1, 2, 1), -2.0);
    EXPECT_DOUBLE_EQ(front(1, 1, 1), 2.0);
    EXPECT_DOUBLE_EQ(front(2, 1, 1), 2.0);
    EXPECT_DOUBLE_EQ(right(2, 1, 1), 0.0);
    EXPECT_DOUBLE_EQ(front(2, 2, 1), 0.0);
    vesk::Array<double, 3> other(2, 2, 1);
    other.fill(7.0);
    gwf2ani3::ANI7FM(m.G, other, a.A, 3);
    EXPECT_DOUBLE_EQ(other(1, 1, 1), 7.0) << "the lower face has no anisotropic part";
}

TEST(AnisotropyBudget, ConstantHeadFlowsGoToTheConstantHeadCell) {
    const struct {
        int ib1, ib2;
        double want1, want2;
    } cases[] = {
        // The constant head at 10 gives 2 x (10 - 4) to its neighbour.
        {-1, 1, 12.0, 0.0},
        {1, -1, 0.0, -12.0},
        // Two constant heads or two variable heads exchange nothing here.
        {-1, -1, 0.0, 0.0},
        {1, 1, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ib1 * 10 + c.ib2);
        MemoryGrid m(2, 1, 1);
        Ani a(m);
        a.A.ANIFCT.fill(1.0f);  // the factor plays no part here
        a.A.ANICE(1, 1, 1) = 2.0f;
        a.A.ANICC.fill(-2.0f);
        m.G.IBOUND(1, 1, 1) = c.ib1;
        m.G.IBOUND(2, 1, 1) = c.ib2;
        m.G.HNEW(1, 1, 1) = 10.0;
        m.G.HNEW(2, 1, 1) = 4.0;
        vesk::Array<float, 3> flx(2, 1, 1);
        gwf2ani3::ANI8FM(m.G, flx, a.A, 4);
        EXPECT_DOUBLE_EQ(-static_cast<double>(flx(1, 1, 1)), c.want1);
        EXPECT_DOUBLE_EQ(-static_cast<double>(flx(2, 1, 1)), c.want2);
    }
    // Coefficients of the storing cell summing to 0.01 or less carry nothing.
    MemoryGrid m(2, 1, 1);
    Ani a(m);
    a.A.ANICE(1, 1, 1) = 0.005f;
    a.A.ANICC(1, 1, 1) = -0.005f;
    m.G.IBOUND(1, 1, 1) = -1;
    m.G.HNEW(1, 1, 1) = 10.0;
    vesk::Array<float, 3> flx(2, 1, 1);
    gwf2ani3::ANI8FM(m.G, flx, a.A, 4);
    EXPECT_EQ(flx(1, 1, 1), 0.0f);
}

TEST(AnisotropyChecks, PerchedCellsAndBarriersMakeTheirSurroundingsIsotropic) {
    MemoryGrid m(5, 4, 4);
    Ani a(m);
    a.A.ANIFCT.fill(0.5f);
    a.A.ANIFCT(2, 2, 1) = 1.5f;  // as a multiplier may leave it
    a.A.ANIFCT(5, 4, 2) = 1.5f;
    // A perched cell in layer 3 at row 1, column 1: rows 1-2, columns 1-2,
    // layers 1 to 3.
    vesk::Array<float, 2> pwt(9, 1);
    pwt.fill(0.0f);
    pwt(1, 1) = 3.0f;
    pwt(2, 1) = 1.0f;
    pwt(3, 1) = 1.0f;
    vesk_test::StdinSwap no_console;
    int n = 0;
    const auto out = vesk_test::run_captured([&] { n = gwf2ani3::pwt_check(m.G, a.A, pwt, 1, 0); });
    EXPECT_EQ(n, 12);
    EXPECT_NE(out.out.find("ANI check for PWT: 12 cells removed"), std::string::npos) << out.out;
    EXPECT_EQ(a.A.ANIFCT(2, 2, 1), 1.0f) << "a factor above 1 is reset too";
    EXPECT_EQ(a.A.ANIFCT(2, 2, 3), 1.0f);
    EXPECT_EQ(a.A.ANIFCT(1, 1, 4), 0.5f);
    EXPECT_EQ(a.A.ANIFCT(3, 1, 1), 0.5f);

    // Two barriers on the last column whose boxes overlap: each changed
    // cell counts once, the box stays inside the grid, factors above 1 stay.
    vesk::Array<float, 2> hfb(6, 2);
    hfb.fill(0.0f);
    const float b1[] = {2, 3, 4, 3, 5, 1};
    const float b2[] = {2, 4, 4, 4, 5, 1};
    for (int i = 0; i < 6; ++i) {
        hfb(i + 1, 1) = b1[i];
        hfb(i + 1, 2) = b2[i];
    }
    const auto out2 = vesk_test::run_captured([&] { n = gwf2ani3::hfb_check(m.G, a.A, hfb, 2, 0); });
    // Rows 2-4, columns 3-5 of layer 2, less the factor of 1.5.
    EXPECT_EQ(n, 8);
    EXPECT_NE(out2.out.find("ANI check for HFB: 8 cells transfered into isotropic conditions"), std::string::npos);
    EXPECT_EQ(a.A.ANIFCT(5, 4, 2), 1.5f);
    EXPECT_EQ(a.A.ANIFCT(3, 2, 2), 1.0f);
    EXPECT_EQ(a.A.ANIFCT(2, 3, 2), 0.5f);
    EXPECT_EQ(a.A.ANIFCT(3, 3, 1), 0.5f);
}

}  // namespace
