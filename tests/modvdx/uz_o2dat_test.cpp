// Built-in coefficient rows of the regression form of oxygen stress.
#include <gtest/gtest.h>

#include <string>

#include "vdx1o2dat.hpp"
#include "vesk_stop.hpp"

namespace {

TEST(OxygenDat, RowsOfBothSetsAndTheirRanges) {
    // Both arrays are reused by every call below, so each call has to write all six entries of
    // both; an entry left out would still hold the previous row's value.
    double r1[6], r2[6];
    struct Known {
        int set, soil;
        double a[6], b[6];
    };
    // The last case asks for set 7 and expects another row for soil 18 than set 1 has, so a set
    // number other than 1 or 2 is accepted, not refused.
    const Known known[] = {
        {1, 1, {0.00507, 240, -4.39, -631, 1.67, 908}, {0.000189, -0.391, -0.0865, 21.1, -0.0861, 7.12}},
        {1, 18, {0.0223, 650, -16, -1740, 4.45, 2890}, {-0.000116, -0.36, 0.0785, 10.5, -0.0396, -14.1}},
        {2, 1, {0.000721, 176, -1.59, -433, 1.16, 452}, {0.000417, -1.41, -0.206, 24.2, -0.0984, 22}},
        {7, 18, {0.0198, 500, -14.1, -1400, 3.67, 2520}, {-6.76e-05, 0.441, 0.0501, 15, -0.061, -10.1}},
    };
    for (const Known& k : known) {
        vdx::OXYGEN_DAT(k.set, k.soil, r1, r2);
        for (int i = 0; i < 6; ++i) {
            // Compared without tolerance: coefficients kept in single precision would already fail
            // here.
            EXPECT_EQ(r1[i], k.a[i]) << k.set << " " << k.soil << " " << i;
            EXPECT_EQ(r2[i], k.b[i]) << k.set << " " << k.soil << " " << i;
        }
    }
    // Every row of both sets within the ranges the series spans.
    const double lo1[] = {0.000721, 176, -27.1, -1740, 1.16, 452}, hi1[] = {0.0384, 710, -1.59, -433, 4.61, 4830};
    const double lo2[] = {-0.000269, -1.81, -0.261, 8.07, -0.0984, -26.5}, hi2[] = {0.000521, 0.572, 0.166, 24.2, -0.033, 30.1};
    for (int set : {1, 2})
        for (int soil = 1; soil <= 18; ++soil) {
            vdx::OXYGEN_DAT(set, soil, r1, r2);
            for (int i = 0; i < 6; ++i) {
                // The limits are inclusive because rows reach them: set 2, soil 1 starts with
                // 0.000721 and 176, exactly lo1[0] and lo1[1].
                EXPECT_GE(r1[i], lo1[i]);
                EXPECT_LE(r1[i], hi1[i]);
                EXPECT_GE(r2[i], lo2[i]);
                EXPECT_LE(r2[i], hi2[i]);
            }
        }
}

TEST(OxygenDat, NoSoilOutsideTheSeries) {
    double r1[6], r2[6];
    testing::internal::CaptureStdout();
    // 19 and 0 lie just past either end of 1..18; the text searched for below is that of soil 19
    // only.
    EXPECT_THROW(vdx::OXYGEN_DAT(1, 19, r1, r2), vesk::VeskStop);
    EXPECT_THROW(vdx::OXYGEN_DAT(2, 0, r1, r2), vesk::VeskStop);
    EXPECT_NE(testing::internal::GetCapturedStdout().find(" ERROR in oxygen_dat: soil number 19 outside 1..18"),
              std::string::npos);
}

}  // namespace
