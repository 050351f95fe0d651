// Penman-Monteith evapotranspiration against the FAO-56 worked example of a
// reference grass (6 July, 50 deg 48' N, 100 m) and its limiting cases.
#include <gtest/gtest.h>

#include <string>

#include "tvk_data.hpp"
#include "unsatb.hpp"
#include "vdx1penmon.hpp"
#include "vdx1var.hpp"
#include "vesk_stop.hpp"

namespace {

class PenMon : public ::testing::Test {
protected:
    PenMon() {
        vdx::vdx1var() = vdx::VDX1VAR_T{};
        auto& t = vdx::tvkvar();
        t = vdx::TVKVAR_T{};
        t.NXK = t.NUK = 1;
        vdx::unsatb().NBOX = 1;
        int ierr = 0;
        vdx::VDX1AL(0, ierr);
        auto& v = vdx::vdx1var();
        v.ISVACT(1) = 1;
        // The example's day: Tmax 21.5, Tmin 12.3, actual vapour pressure
        // 1.409 kPa (from RHmax 84 and RHmin 63), wind 10 km/h at 10 m, and
        // the global radiation of 9.25 h sunshine, 22.07 MJ/m2/d.
        v.LPMSV(1) = 1;
        v.TMAXSV(1) = 21.5f;
        v.TMINSV(1) = 12.3f;
        v.TEMPSV(1) = 0.5f * (21.5f + 12.3f);
        v.HUMSV(1) = 1.409f;
        v.WINDSV(1) = 10.0f / 3.6f;
        v.HMEASSV(1) = 10.0f;
        v.ALTSV(1) = 100.0f;
        v.LATSV(1) = 50.8f;
        v.RADSV(1) = 22.07e6f;
        v.NRELSV(1) = -1.0f;
        // Reference grass: 0.12 m, full cover, surface resistance 70 s/m
        // taken as it is (no leaf-area scaling), albedo 0.23.
        v.HTPMSV(1) = 0.12f;
        v.SCPMSV(1) = 1.0f;
        v.LAIPMSV(1) = -1.0f;
        v.RSCSV(1) = 70.0f;
        v.RSWSV(1) = 70.0f;
        v.RSOILSV(1) = 1e6f;
        v.ALBSOILSV(1) = 0.15f;
        v.ALBEDOSV(1) = 0.23f;
    }
    ~PenMon() override {
        vdx::vdx1var() = vdx::VDX1VAR_T{};
        vdx::tvkvar() = vdx::TVKVAR_T{};
        vdx::unsatb() = vdx::UNSATB_T{};
    }
    static constexpr int JULY6 = 187;
};

TEST_F(PenMon, ReferenceGrassOfTheWorkedExample) {
    auto& v = vdx::vdx1var();
    vdx::VDX1PENMON(JULY6);
    // The example gives N = 16.1 h and Ra = 41.09 MJ/m2/d, so 9.25 h of
    // sunshine; its radiation, Rn = 13.28 MJ/m2/d, and ETo = 3.88 mm/d. The
    // model's constants (solar constant 1370 W/m2, slope from the daily
    // saturation pressure, latent heat from the temperature) differ from the
    // example's by a few tenths of a percent.
    EXPECT_NEAR(v.NRELSV(1), 9.25f / 16.1f, 0.01f);
    EXPECT_NEAR(v.RNTSV(1), 13.28e6f, 0.015f * 13.28e6f);
    EXPECT_NEAR(v.TPOTSV(1), 3.88e-3f, 0.015f * 3.88e-3f);
    EXPECT_FLOAT_EQ(v.EICPOTSV(1), v.TPOTSV(1));  // same resistance wet and dry
    EXPECT_NEAR(v.TKELV(1), 290.05f, 1e-3f);
    // Full cover: no radiation and no ventilation reach the soil.
    EXPECT_LT(v.EBSPOTSV(1), 1e-6f);
    EXPECT_LT(v.EPDPOTSV(1), 1e-6f);
    // The derived sunshine is kept for the next sub-steps.
    const float nrel = v.NRELSV(1);
    v.RADSV(1) = 0.0f;
    vdx::VDX1PENMON(JULY6);
    EXPECT_EQ(v.NRELSV(1), nrel);
}

TEST_F(PenMon, BareSoilGetsTheRadiationAndTheCanopyNone) {
    auto& v = vdx::vdx1var();
    v.SCPMSV(1) = 0.0f;
    v.RSOILSV(1) = 0.0f;
    vdx::VDX1PENMON(JULY6);
    EXPECT_LT(v.TPOTSV(1), 1e-6f);
    EXPECT_LT(v.EICPOTSV(1), 1e-6f);
    EXPECT_GT(v.EBSPOTSV(1), 1e-3f);
    // Open water reflects less than this soil and has no surface resistance:
    // it evaporates more than the bare soil with the same resistance 0.
    EXPECT_GT(v.EPDPOTSV(1), v.EBSPOTSV(1));
}

TEST_F(PenMon, FloorsAndLimits) {
    auto& v = vdx::vdx1var();
    // Vegetation lower than 0.12 m is raised, and stays raised.
    v.HTPMSV(1) = 0.05f;
    v.NRELSV(1) = 0.5f;
    vdx::VDX1PENMON(JULY6);
    EXPECT_EQ(v.HTPMSV(1), 0.12f);
    // Air wetter than saturated has no deficit, however wet.
    v.HUMSV(1) = 4.0f;
    vdx::VDX1PENMON(JULY6);
    const float t4 = v.TPOTSV(1);
    v.HUMSV(1) = 9.0f;
    vdx::VDX1PENMON(JULY6);
    EXPECT_FLOAT_EQ(v.TPOTSV(1), t4);
    // Inactive or not asked: nothing is written.
    v.TPOTSV(1) = -7.0f;
    v.LPMSV(1) = 0;
    vdx::VDX1PENMON(JULY6);
    EXPECT_EQ(v.TPOTSV(1), -7.0f);
}

TEST_F(PenMon, SunshineOfThePolarNightAndAnImpossibleLatitude) {
    auto& v = vdx::vdx1var();
    v.LATSV(1) = 80.0f;
    vdx::VDX1PENMON(355);
    EXPECT_EQ(v.NRELSV(1), 0.0f);
    // Latitude 91 only matters when the sunshine must be derived.
    v.LATSV(1) = 91.0f;
    v.NRELSV(1) = 0.4f;
    EXPECT_NO_THROW(vdx::VDX1PENMON(JULY6));
    v.NRELSV(1) = -1.0f;
    testing::internal::CaptureStdout();
    EXPECT_THROW(vdx::VDX1PENMON(JULY6), vesk::VeskStop);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(" ERROR in astro: lat > 90 or lat < -90"), std::string::npos) << out;
}

}  // namespace
