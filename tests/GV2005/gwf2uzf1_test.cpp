// Kinematic-wave routing of one unsaturated-zone column and the
// evapotranspiration taken from it, on lists built by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gwf2bas7zor.hpp"
#include "gwf2uzf1.hpp"
#include "vesk_test_support.hpp"

namespace {

using gwf2uzf1::EtInput;
using gwf2uzf1::Soil;
using gwf2uzf1::WaveList;

// The soil of the model cases: residual 0.1, saturated 0.3, Ks 1, eps 3.5.
const Soil kSoil{0.1, 0.3f, 1.0f, 3.5f};

double theta_of(double f) { return 0.1 + 0.2 * std::pow(f, static_cast<double>(1.0f / 3.5f)); }
double flux_of(double th) { return std::pow((th - 0.1) / 0.2, 3.5); }

class Route : public ::testing::Test {
protected:
    void SetUp() override {
        G.ITMUNI = 4;
        G.LENCODE = 2;
        G.IOUT = 0;
        GLOBAL::g = &G;
        U.NTRAIL = 5;
        U.NSETS2 = 20;
        U.NWAVMAX = (U.NSETS2 + 1) * U.NTRAIL;
        const int n = U.NWAVMAX + 1;
        U.CATCHTIME.allocate(n);
        U.CATCHMARK.allocate(n);
        GWFUZFMODULE::g = &U;
        depth.assign(n, 0.0);
        theta.assign(n, 0.1);
        flux.assign(n, 0.0);
        speed.assign(n, 0.0);
        trailn.assign(n, 0);
        trailf.assign(n, 0);
    }
    void TearDown() override {
        GLOBAL::g = nullptr;
        GWFUZFMODULE::g = nullptr;
    }
    WaveList list() { return {depth.data(), theta.data(), flux.data(), speed.data(), trailn.data(), trailf.data()}; }
    // Water above the residual content between land and the water table.
    double stored(int n) { return gwf2uzf1::storage_integral(list(), n, 0.1); }
    // Routes the list over a step; returns the depth delivered.
    double route(double influx, double wt, double wtold, int& n, double time = 1.0, const EtInput& et = {}) {
        double deliv = 0.0;
        double topold = 0.0;
        double etout = 0.0;
        gwf2uzf1::UZFLOW2(1, influx, wt, wtold, list(), deliv, n, kSoil, topold, et, etout, time, 1, 1);
        last_et = etout;
        return deliv;
    }

    GLOBAL::GLOBAL_DATA G;
    GWFUZFMODULE::GWFUZFMODULE_DATA U;
    std::vector<double> depth, theta, flux, speed;
    std::vector<int> trailn, trailf;
    double last_et = 0.0;
};

TEST_F(Route, ABottomWaveAloneDeliversItsFluxOverTheStep) {
    depth[0] = 10.0;
    theta[0] = theta_of(0.02);
    flux[0] = 0.02;
    int n = 1;
    EXPECT_NEAR(route(0.02, 10.0, 10.0, n, 2.5), 0.05, 1e-12);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(depth[0], 10.0);
}

TEST_F(Route, ARiseOfInfiltrationSendsAShockDownAtItsSpeed) {
    depth[0] = 10.0;
    int n = 1;
    EXPECT_EQ(route(0.1, 10.0, 10.0, n), 0.0);
    ASSERT_EQ(n, 2);
    const double th = theta_of(0.1);
    // The soil is given in single precision.
    EXPECT_NEAR(theta[1], th, 1e-7);
    EXPECT_NEAR(speed[1], 0.1 / (th - 0.1), 1e-6);
    EXPECT_EQ(depth[1], speed[1]);
    // Everything infiltrated is stored above the front.
    EXPECT_NEAR(stored(n), 0.1, 1e-9);
}

TEST_F(Route, ADropFormsAFanOfTrailingWavesThatKeepsTheWater) {
    depth[0] = 10.0;
    int n = 1;
    route(0.1, 10.0, 10.0, n);
    const double thp = theta[1];
    // A short step: the fan has not caught up with the front yet.
    route(0.0, 10.0, 10.0, n, 0.1);
    // The front and a fan of NTRAIL waves behind it.
    ASSERT_EQ(n, 2 + U.NTRAIL);
    EXPECT_EQ(trailf[2], 1);
    EXPECT_EQ(trailn[3], U.NTRAIL - 1);
    EXPECT_NEAR(theta[2], thp - 1e-6, 1e-12);
    EXPECT_NEAR(theta[n - 1], 0.1 + 1e-6, 1e-12);
    for (int k = 3; k < n; ++k) EXPECT_LT(theta[k], theta[k - 1]);
    // Nothing left the column: its water only spread downward.
    EXPECT_NEAR(stored(n), 0.1, 0.01 * 0.1);
}

TEST_F(Route, ARisingWaterTableTakesTheWaterItSubmerges) {
    // A wetted zone of 0.2 above residual down to the water table at 10 m;
    // the water table rises to 8 m.
    depth[0] = 10.0;
    theta[0] = 0.3;
    flux[0] = 1.0;
    int n = 1;
    const double deliv = route(1.0, 8.0, 10.0, n, 1.0);
    // A day of the bottom flux plus the 2 m now below the water table.
    EXPECT_NEAR(deliv, 1.0 + 2.0 * 0.2, 1e-9);
}

TEST_F(Route, AWaterTableRisingPastAFrontTakesTheWaterOfBothWaves) {
    // A front of 0.3 at 6 m over a bottom wave of 0.2 down to the water
    // table at 10 m, which rises to 5 m, above the front. Over the step the
    // front moves on at its speed; the table then takes every wave's water
    // below 5 m: all that is stored less the 5 m of 0.3 above it.
    depth[0] = 10.0;
    theta[0] = 0.2;
    flux[0] = flux_of(0.2);
    depth[1] = 6.0;
    theta[1] = 0.3;
    flux[1] = flux_of(0.3);
    speed[1] = (flux[1] - flux[0]) / (theta[1] - theta[0]);
    int n = 2;
    const double t = 0.1;
    const double deliv = route(flux[1], 5.0, 10.0, n, t);
    ASSERT_EQ(n, 2);
    EXPECT_NEAR(depth[1], 6.0 + speed[1] * t, 1e-9);
    EXPECT_NEAR(deliv, flux[0] * t + stored(n) - 5.0 * (theta[1] - 0.1), 1e-9);
}

TEST_F(Route, AFallingWaterTableMovesADryBottomWaveOrAddsOne) {
    depth[0] = 10.0;
    int n = 1;
    route(0.0, 12.0, 10.0, n);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(depth[0], 12.0);

    theta[0] = 0.2;
    flux[0] = flux_of(0.2);
    route(flux[0], 13.0, 12.0, n);
    // The wet bottom wave now leads toward a new dry one at the water table.
    ASSERT_EQ(n, 2);
    EXPECT_EQ(depth[0], 13.0);
    EXPECT_EQ(theta[0], 0.1);
    EXPECT_NEAR(theta[1], 0.2, 1e-12);
}

TEST_F(Route, AListThatOutgrowsItsCapacityStopsTheRun) {
    depth[0] = 10.0;
    int n = U.NWAVMAX - 1;
    for (int k = 2; k <= n; ++k) {
        depth[k - 1] = 10.0 - k * 0.01;
        theta[k - 1] = 0.1 + 0.001 * k;
        flux[k - 1] = flux_of(theta[k - 1]);
    }
    const vesk_test::StopOutcome o = vesk_test::run_captured([&] { route(0.5, 10.0, 10.0, n); });
    EXPECT_TRUE(o.stopped);
    EXPECT_NE(o.out.find("TOO MANY WAVES IN UNSAT CELL"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("PROGRAM TERMINATED IN UZFLOW-2"), std::string::npos) << o.out;
}

TEST_F(Route, EvapotranspirationLowersTheWaterWithinTheExtinctionDepth) {
    // Only the bottom wave, 5 m down, wet at 0.2: a wave at the extinction
    // depth of 2 m carries the lowered water content.
    depth[0] = 5.0;
    theta[0] = 0.2;
    flux[0] = flux_of(0.2);
    float extwc = 0.12f;
    int n = 1;
    double removed = 0.0;
    gwf2uzf1::TRANSPIRATION(n, list(), kSoil, 1.0, 0.01 / 2.0, removed, extwc, 2.0f);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(depth[1], 2.0);
    EXPECT_NEAR(theta[1], 0.2 - 0.005, 1e-12);
    EXPECT_EQ(trailf[1], 1);
    EXPECT_NEAR(removed, 0.005 * 2.0, 1e-12);

    // A demand too small to count changes nothing.
    const std::vector<double> before = theta;
    gwf2uzf1::TRANSPIRATION(n, list(), kSoil, 1.0, 1e-11, removed, extwc, 2.0f);
    EXPECT_EQ(theta, before);

    // Never below the extinction water content; a content below residual
    // is raised just above it.
    theta.assign(theta.size(), 0.1);
    depth[0] = 1.0;
    theta[0] = 0.13;
    n = 1;
    extwc = 0.05f;
    gwf2uzf1::TRANSPIRATION(n, list(), kSoil, 1.0, 1.0, removed, extwc, 2.0f);
    EXPECT_FLOAT_EQ(extwc, static_cast<float>(0.1 + 1e-5));
    EXPECT_NEAR(theta[0], 0.1 + 1e-5, 1e-7);
    EXPECT_NEAR(removed, (0.13 - theta[0]) * 1.0, 1e-9);
}

TEST_F(Route, EvapotranspirationFromAListOfSeveralWaves) {
    const double dth = 0.01;
    float extwc = 0.12f;
    double removed = 0.0;
    {
        // Every front lies below the extinction depth of 2 m: a new top
        // wave at that depth carries the content of the top front, lowered.
        depth[0] = 5.0;
        theta[0] = 0.2;
        depth[1] = 3.0;
        theta[1] = 0.25;
        int n = 2;
        gwf2uzf1::TRANSPIRATION(n, list(), kSoil, 1.0, dth, removed, extwc, 2.0f);
        ASSERT_EQ(n, 3);
        EXPECT_EQ(depth[2], 2.0);
        EXPECT_NEAR(theta[2], 0.25 - dth, 1e-12);
        EXPECT_EQ(trailf[2], 1);
        EXPECT_EQ(theta[1], 0.25);
        EXPECT_NEAR(removed, dth * 2.0, 1e-12);
    }
    {
        // The list reaches from 5 m up into the root zone: a wave is put
        // at the extinction depth and everything above it is lowered, so
        // the water taken is the demand over the root zone alone.
        SetUp();
        depth[0] = 5.0;
        theta[0] = 0.2;
        flux[0] = flux_of(0.2);
        depth[1] = 1.0;
        theta[1] = 0.25;
        flux[1] = flux_of(0.25);
        int n = 2;
        gwf2uzf1::TRANSPIRATION(n, list(), kSoil, 1.0, dth, removed, extwc, 2.0f);
        ASSERT_EQ(n, 3);
        EXPECT_EQ(theta[0], 0.2);
        EXPECT_EQ(depth[1], 2.0);
        EXPECT_NEAR(theta[1], 0.2 - dth, 1e-12);
        EXPECT_EQ(trailf[1], 1);
        EXPECT_EQ(depth[2], 1.0);
        EXPECT_NEAR(theta[2], 0.25 - dth, 1e-12);
        EXPECT_NEAR(flux[2], flux_of(0.25 - dth), 1e-6);
        EXPECT_NEAR(speed[2], (flux[2] - flux[1]) / (theta[2] - theta[1]), 1e-12);
        EXPECT_NEAR(removed, dth * 2.0, 1e-12);
    }
    {
        // A list wholly within the root zone, dried to the extinction
        // water content: its two waves become one.
        SetUp();
        depth[0] = 1.5;
        theta[0] = 0.2;
        depth[1] = 1.0;
        theta[1] = 0.25;
        int n = 2;
        gwf2uzf1::TRANSPIRATION(n, list(), kSoil, 1.0, 1.0, removed, extwc, 2.0f);
        ASSERT_EQ(n, 1);
        EXPECT_NEAR(theta[0], 0.12, 1e-7);
        EXPECT_EQ(depth[0], 1.5);
        EXPECT_NEAR(removed, (0.5 * 0.2 + 1.0 * 0.25) - 1.5 * theta[0], 1e-9);
    }
}

}  // namespace
