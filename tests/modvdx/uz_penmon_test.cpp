// Penman-Monteith evapotranspiration against the FAO-56 worked example of a
// reference grass (6 July, 50 deg 48' N, 100 m) and its limiting cases.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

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

// Columns side by side each get the evaporation of their own weather,
// altitude and latitude, whatever the column before them had: each column
// of a run that repeats and changes one input at a time (in the last bit
// or clearly) gives the numbers it gives as the only column.
TEST_F(PenMon, EachColumnHasTheAirAndSunshineOfItsOwnInputs) {
    struct In {
        float T, tmx, tmn, alt, hum, rs, lat;
    };
    const In base{16.9f, 21.5f, 12.3f, 100.0f, 1.409f, 22.07e6f, 50.8f};
    std::vector<In> cols{base, base};
    for (float In::*m : {&In::T, &In::tmx, &In::tmn, &In::alt, &In::hum, &In::rs, &In::lat}) {
        for (const float x : {std::nextafter(base.*m, 2.0f * base.*m), 0.9f * base.*m}) {
            In c = base;
            c.*m = x;
            cols.push_back(c);
            cols.push_back(c);
        }
    }
    cols.push_back(base);
    auto run = [](const std::vector<In>& in) {
        auto& t = vdx::tvkvar();
        const int n = static_cast<int>(in.size());
        t.NXK = t.NUK = n;
        vdx::vdx1var() = vdx::VDX1VAR_T{};
        int ierr = 0;
        vdx::VDX1AL(0, ierr);
        auto& v = vdx::vdx1var();
        for (int k = 1; k <= n; ++k) {
            const In& c = in[static_cast<std::size_t>(k - 1)];
            v.ISVACT(k) = v.LPMSV(k) = 1;
            v.TEMPSV(k) = c.T;
            v.TMAXSV(k) = c.tmx;
            v.TMINSV(k) = c.tmn;
            v.ALTSV(k) = c.alt;
            v.HUMSV(k) = c.hum;
            v.RADSV(k) = c.rs;
            v.LATSV(k) = c.lat;
            v.NRELSV(k) = -1.0f;
            v.WINDSV(k) = 10.0f / 3.6f;
            v.HMEASSV(k) = 10.0f;
            v.HTPMSV(k) = 0.12f;
            v.SCPMSV(k) = 0.6f;
            v.LAIPMSV(k) = 2.0f;
            v.RSCSV(k) = v.RSWSV(k) = 70.0f;
            v.RSOILSV(k) = 100.0f;
            v.ALBSOILSV(k) = 0.15f;
            v.ALBEDOSV(k) = 0.23f;
        }
        vdx::VDX1PENMON(JULY6);
        std::vector<std::vector<float>> out;
        for (int k = 1; k <= n; ++k)
            out.push_back({v.TPOTSV(k), v.EBSPOTSV(k), v.EICPOTSV(k), v.EPDPOTSV(k), v.RNTSV(k), v.NRELSV(k),
                           v.TKELV(k)});
        return out;
    };
    const auto together = run(cols);
    for (std::size_t k = 0; k < cols.size(); ++k) {
        const auto alone = run({cols[k]});
        SCOPED_TRACE("column " + std::to_string(k + 1));
        for (std::size_t j = 0; j < alone[0].size(); ++j)
            EXPECT_EQ(std::bit_cast<std::uint32_t>(together[k][j]), std::bit_cast<std::uint32_t>(alone[0][j]))
                << "output " << j << ": " << together[k][j] << " instead of " << alone[0][j];
    }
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
