// Bessel functions, Stehfest weights and the well functions of the
// partial-penetration loss of the multi-node wells.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "mnw2_ltst.hpp"

namespace {

TEST(MnwBessel, PolynomialsAtOneAreWithinTheirErrorOfTheExactValues) {
    const struct {
        double (*f)(double);
        double poly, exact;
    } rows[] = {{BESSK0, 0.4210244211, 0.4210244382},
                {BESSK1, 0.6019072317, 0.6019072302},
                {BESSI0, 1.266065848, 1.2660658778},
                {BESSI1, 0.5651590976, 0.5651591040}};
    for (const auto& r : rows) {
        EXPECT_NEAR(r.f(1.0), r.poly, 1e-9);
        EXPECT_NEAR(r.f(1.0), r.exact, 7e-8);
    }
}

TEST(MnwBessel, SplitPointsTakeTheFormsOfTheirSide) {
    // K0 at 2 is still the small-argument form; I0 at 3.75 already the
    // large-argument one.
    EXPECT_NEAR(BESSK0(2.0), 0.11389388, 5e-9);
    EXPECT_GT(std::fabs(BESSK0(2.0) - 0.1138938724), 5e-9);
    EXPECT_NEAR(BESSI0(3.75), 9.118945994, 5e-8);
}

TEST(MnwStehfest, EightWeights) {
    std::array<double, 21> v{};
    LINVST(v, 8);
    const double want[] = {-1.0 / 3, 145.0 / 3, -906.0, 16394.0 / 3, -43130.0 / 3, 18730.0, -35840.0 / 3, 8960.0 / 3};
    double sum = 0.0;
    for (int i = 1; i <= 8; ++i) {
        EXPECT_NEAR(v[static_cast<std::size_t>(i)], want[i - 1], 1e-9 * std::fabs(want[i - 1])) << i;
        sum += v[static_cast<std::size_t>(i)];
    }
    EXPECT_NEAR(sum, 0.0, 1e-9);
    // The inversion of 1/(p+1) at t = 1 approximates exp(-1).
    double f = 0.0;
    const double ln2 = 0.6931471805599453;
    for (int i = 1; i <= 8; ++i) f += v[static_cast<std::size_t>(i)] / (i * ln2 + 1.0);
    EXPECT_NEAR(f * ln2, 0.367158, 1e-6);
}

TEST(MnwWellFunctions, FullPenetrationIsTheTheisFunction) {
    const mnw2pp::PPSettings s = mnw2pp::settings(0.0, 1.0, 1e-4);
    EXPECT_NEAR(mnw2pp::LTST1(1.0, s), 1.04394, 1e-5);
    EXPECT_NEAR(mnw2pp::LTST1(100.0, s), 5.41657, 1e-5);
}

TEST(MnwWellFunctions, CentredHalfScreenLoss) {
    // A screen through the middle half of a 10 m layer of transmissivity 100,
    // rw 0.1, vertical and horizontal conductivity equal, withdrawing 1000:
    // the odd terms of the series are zero by symmetry, so the 25th ends it
    // after 24 terms, at 4.1532 (the whole series would give 4.1786).
    const mnw2pp::PPSettings s = mnw2pp::settings(0.25, 0.75, 1e-4);
    const mnw2pp::PPResult r = mnw2pp::march(s, -1000.0, 100.0, 100.0);
    EXPECT_EQ(r.flag, 1);
    EXPECT_NEAR(r.dpp, 4.15318, 5e-5);
    // No flow, no loss and no significant trial.
    const mnw2pp::PPResult z = mnw2pp::march(s, 0.0, 100.0, 100.0);
    EXPECT_EQ(z.flag, 0);
    EXPECT_EQ(z.dpp, 0.0);
}

}  // namespace
