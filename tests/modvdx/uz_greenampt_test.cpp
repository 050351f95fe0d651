// Green-Ampt infiltration: the textbook ponded case, the limits of the
// wetting front and the step choice.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tvk_data.hpp"
#include "unsatb.hpp"
#include "vdx1infga.hpp"
#include "vdx1var.hpp"

namespace {

class GreenAmpt : public ::testing::Test {
protected:
    GreenAmpt() {
        vdx::vdx1var() = vdx::VDX1VAR_T{};
        auto& t = vdx::tvkvar();
        t = vdx::TVKVAR_T{};
        t.NXK = t.NUK = 1;
        t.EK.allocate(1);
        t.EK(1) = 7;
        vdx::unsatb().NBOX = 1;
        int ierr = 0;
        vdx::VDX1AL(0, ierr);
        auto& v = vdx::vdx1var();
        v.ISVACT(1) = 1;
        v.ISOILSV(1) = 1;
        v.FKSATGA(1) = 1.0f;
        v.QINF0SV(1) = 10.0f;
    }
    ~GreenAmpt() override {
        vdx::vdx1var() = vdx::VDX1VAR_T{};
        vdx::tvkvar() = vdx::TVKVAR_T{};
        vdx::unsatb() = vdx::UNSATB_T{};
    }
    // Compartments of 0.1 m, all with the same soil.
    static vdx::GACOLUMN column(int n, double theta, double thetas, double ks, float clay, float sand) {
        vdx::GACOLUMN c;
        for (int j = 1; j <= n; ++j) {
            c.DZAGG.push_back(0.1);
            c.ZAGG.push_back(0.1 * j);
            c.THETA.push_back(theta);
            c.THETAS.push_back(thetas);
            c.KS.push_back(ks);
            c.CLAY.push_back(clay);
            c.SAND1.push_back(0.6f * sand);
            c.SAND2.push_back(0.4f * sand);
        }
        return c;
    }
    static float psiwf(double n, float clay, float sand) {
        float p = 0;
        int ierr = 1;
        vdx::VDX1GA_PSIWF(n, clay, 0.6f * sand, 0.4f * sand, p, ierr);
        EXPECT_EQ(ierr, 0);
        return p;
    }
};

TEST_F(GreenAmpt, SuctionRegression) {
    // exp(6.531) cm for an empty soil; and a sandy loam worked by hand:
    // 6.531 - 7.33*0.434 + 3.81*0.434^2 - 4.98*0.5*0.434 + 16.1*0.25*0.434^2
    // - 8*0.25*0.434 = 5.179565 ... cm 177.6.
    EXPECT_NEAR(psiwf(0.0, 0.0f, 0.0f), 0.01 * std::exp(6.531), 1e-5);
    EXPECT_NEAR(psiwf(0.434, 0.0f, 0.5f), 0.1776, 2e-4);
}

TEST_F(GreenAmpt, PondedLoamOfTheTextbookExample) {
    // K 0.65 cm/h, suction 16.7 cm, moisture deficit 0.340: after one hour
    // of ponding F = 3.17 cm and f = 1.82 cm/h. The clay fraction is chosen
    // so that the regression gives the example's suction.
    const double thetas = 0.434, theta = thetas - 0.340;
    float lo = 0.0f, hi = 0.05f;
    for (int i = 0; i < 60; ++i) {
        const float mid = 0.5f * (lo + hi);
        (psiwf(thetas, mid, 0.5f) > 0.167f ? lo : hi) = mid;
    }
    const float clay = 0.5f * (lo + hi);
    ASSERT_NEAR(psiwf(thetas, clay, 0.5f), 0.167f, 1e-5f);
    const double ks = 0.65 * 0.24;  // cm/h to m/d
    std::vector<vdx::GACOLUMN> cols{column(20, theta, thetas, ks, clay, 0.5f)};

    auto& v = vdx::vdx1var();
    // One hour of a shower far beyond the capacity keeps the surface ponded;
    // the new event starts the front at 0.1 mm.
    const float dtsw = 1.0f / 24.0f, dtga = 1.0f / 86400.0f;
    v.PNETDTSW(1) = 24.0f;
    v.SPDTP0(1) = 0.0f;
    int ierr = 1;
    vdx::VDX1GA_SINF(dtsw, 1, dtga, 0.002f, cols, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_NEAR(v.SINF(1) * 100.0f, 3.17f, 0.03f);
    const float f = v.KEFF(1) * (v.PSIWF(1) / v.DINF(1) + 1.0f);
    EXPECT_NEAR(f * 100.0f / 24.0f, 1.82f, 0.02f);
    EXPECT_NEAR(v.DINF(1), v.SINF(1) / 0.340f, 5e-4f);  // the front carries the deficit
    EXPECT_NEAR(v.QINFSV(1), v.SINFDTSW(1) / dtsw, 1e-6f);
    EXPECT_NEAR(v.DTHETA(1), 0.340f, 1e-6f);

    // Later hours of the same event: the cumulative grows, its rate falls.
    float s = v.SINF(1), rate = v.QINFSV(1);
    v.SPDTP0(1) = 0.5f;
    for (int h = 2; h <= 5; ++h) {
        vdx::VDX1GA_SINF(dtsw, h, dtga, 0.002f, cols, ierr);
        EXPECT_GT(v.SINF(1), s);
        EXPECT_LT(v.QINFSV(1), rate);
        s = v.SINF(1);
        rate = v.QINFSV(1);
    }
}

TEST_F(GreenAmpt, NoWaterOrASaturatedFrontKeepsTheInputCapacity) {
    auto& v = vdx::vdx1var();
    std::vector<vdx::GACOLUMN> cols{column(5, 0.2, 0.4, 0.5, 0.1f, 0.4f)};
    v.PNETDTSW(1) = 0.0f;
    int ierr = 0;
    v.QINFSV(1) = 3.0f;
    vdx::VDX1GA_SINF(0.01f, 1, 0.0001f, 0.002f, cols, ierr);
    EXPECT_EQ(v.QINFSV(1), 10.0f);
    EXPECT_EQ(v.SINFDTSW(1), 0.0f);

    cols = {column(5, 0.4, 0.4, 0.5, 0.1f, 0.4f)};
    v.PNETDTSW(1) = 1.0f;
    vdx::VDX1GA_SINF(0.01f, 1, 0.0001f, 0.002f, cols, ierr);
    EXPECT_EQ(v.QINFSV(1), 10.0f);
    EXPECT_FLOAT_EQ(v.DINF(1), 1e-4f);  // the front does not move into saturated soil
}

TEST_F(GreenAmpt, FrontBelowTheProfileUsesTheDeepestCompartment) {
    auto& v = vdx::vdx1var();
    vdx::GACOLUMN c = column(2, 0.2, 0.4, 0.5, 0.1f, 0.4f);
    c.THETA[1] = 0.1;  // the deepest compartment is drier
    std::vector<vdx::GACOLUMN> cols{c};
    v.PNETDTSW(1) = 1.0f;
    v.SPDTP0(1) = 1.0f;
    v.DINF(1) = 0.5f;  // below both compartments
    v.SINF(1) = 0.1f;
    int ierr = 0;
    vdx::VDX1GA_SINF(0.01f, 2, 0.001f, 0.002f, cols, ierr);
    EXPECT_FLOAT_EQ(v.DTHETA(1), 0.3f);
    EXPECT_NEAR(v.SDEF(1), 0.1f * 0.2f + 0.1f * 0.3f, 1e-7f);
}

TEST_F(GreenAmpt, ATraceOfRainTakesTheCoarseStep) {
    // The same front and water with the fine and the coarse step: the
    // coarse one takes a hundredth of the passes, so less time resolution
    // and a different (smaller, since the increment is implicit) uptake.
    auto& v = vdx::vdx1var();
    std::vector<vdx::GACOLUMN> cols{column(10, 0.1, 0.4, 0.2, 0.1f, 0.4f)};
    auto run = [&](float pnadga) {
        v.PNETDTSW(1) = 0.0f;
        v.SPDTP0(1) = 0.0001f;
        v.DINF(1) = 0.001f;
        v.SINF(1) = 0.0003f;
        int ierr = 0;
        vdx::VDX1GA_SINF(0.01f, 2, 1e-5f, pnadga, cols, ierr);
        return v.SINFDTSW(1);
    };
    const float fine = run(0.00001f), coarse = run(0.002f);
    EXPECT_GT(fine, 0.0f);
    EXPECT_GT(coarse, 0.0f);
    EXPECT_NE(fine, coarse);
}

}  // namespace
