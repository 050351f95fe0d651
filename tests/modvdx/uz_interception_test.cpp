// Interception by the three canopy models and bare-soil evaporation, with
// values worked by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "lusetb.hpp"
#include "tvk_data.hpp"
#include "unsatb.hpp"
#include "vdx1ic.hpp"
#include "vdx1var.hpp"
#include "vdx_fixture.hpp"

namespace {

class Canopy : public VdxDir {
protected:
    Canopy() {
        vdx::vdx1var() = vdx::VDX1VAR_T{};
        vdx::lusetb() = vdx::LUSETB_T{};
        auto& t = vdx::tvkvar();
        t.NXK = t.NUK = 1;
        t.EK.allocate(1);
        t.EK(1) = 5;
        vdx::unsatb().NBOX = 1;
        int ierr = 0;
        vdx::VDX1AL(0, ierr);
        auto& l = vdx::lusetb();
        l.NLU = 3;
        l.ICMDLLU.allocate(3);
        for (auto* a : {&l.AVHBLU, &l.PFREELU, &l.PSTEMLU, &l.SCANLU, &l.RMEANLU, &l.EMEANLU}) {
            a->allocate(3);
            a->fill(0.0f);
        }
        for (int lu = 1; lu <= 3; ++lu) l.ICMDLLU(lu) = lu - 1;
        vdx::vdx1var().LUSV(1) = 1;
    }
    ~Canopy() override {
        vdx::vdx1var() = vdx::VDX1VAR_T{};
        vdx::lusetb() = vdx::LUSETB_T{};
        vdx::unsatb() = vdx::UNSATB_T{};
    }
    // Storage model for one sub-step from a store S0.
    int store(float scmax, float cover, float ep, float p, float s0, float dt) {
        auto& v = vdx::vdx1var();
        v.SICCAP(1) = scmax;
        v.SLCV(1) = cover;
        v.EICPOTSV(1) = ep;
        v.PINSV(1) = p;
        v.SIC_OLD(1) = v.SIC(1) = s0;
        int ierr = 9;
        vdx::VDX1EIC(1e-6f, dt, vdx::tvkctrl().LUNINFO, ierr);
        return ierr;
    }
};

TEST_F(Canopy, StorageModelCases) {
    auto& v = vdx::vdx1var();
    // Empty canopy, no rain: nothing happens.
    ASSERT_EQ(store(0.002f, 1.0f, 0.004f, 0.0f, 0.0f, 0.01f), 0);
    EXPECT_EQ(v.SIC(1), 0.0f);
    EXPECT_EQ(v.EICDTSW(1), 0.0f);
    EXPECT_EQ(v.QICDTSW(1), 0.0f);
    EXPECT_EQ(v.FWETIC(1), 0.0f);

    // Full canopy that rain keeps full: evaporation at the demand.
    store(0.001f, 1.0f, 0.004f, 0.01f, 0.001f, 0.01f);
    EXPECT_EQ(v.SIC(1), 0.001f);
    EXPECT_EQ(v.EICDTSW(1), 0.004f);
    EXPECT_FLOAT_EQ(v.QICDTSW(1), 0.004f);
    EXPECT_FLOAT_EQ(v.FWETIC(1), 1.0f);

    // A shower that fills the empty canopy (2 mm) within the sub-step of
    // 0.01 d: a = 0.005/0.002 = 2.5/d, b = 0.5 m/d, b/a = 0.2 m; the store
    // is full after t = ln(0.2/0.198)/2.5 d and evaporates at the demand
    // for the rest of the step.
    store(0.002f, 1.0f, 0.005f, 0.5f, 0.0f, 0.01f);
    const double tf = std::log(0.2 / 0.198) / 2.5;
    const double eic = (-0.002 + 0.5 * tf + (0.01 - tf) * 0.005) / 0.01;
    EXPECT_EQ(v.SIC(1), 0.002f);
    EXPECT_NEAR(v.EICDTSW(1), eic, 2e-5);
    EXPECT_NEAR(v.QICDTSW(1), 0.2 + eic, 2e-5);
    EXPECT_FLOAT_EQ(v.DECSICDTSW(1), 0.002f);
    // Water balance of the canopy: in = stored + evaporated.
    EXPECT_NEAR(v.QICDTSW(1) * 0.01f, v.DECSICDTSW(1) + v.EICDTSW(1) * 0.01f, 1e-7);

    // No demand: the canopy fills by cover x rain x step, up to capacity.
    store(0.002f, 0.8f, 0.0f, 0.1f, 0.0005f, 0.01f);
    EXPECT_FLOAT_EQ(v.SIC(1), 0.0013f);
    EXPECT_NEAR(v.EICDTSW(1), 0.0f, 1e-6);
    store(0.002f, 0.8f, 0.0f, 1.0f, 0.0005f, 0.01f);
    EXPECT_EQ(v.SIC(1), 0.002f);
    EXPECT_EQ(v.EICDTSW(1), 0.0f);

    // A drying canopy under demand and no rain loses along an exponential.
    store(0.002f, 1.0f, 0.004f, 0.0f, 0.001f, 0.1f);
    EXPECT_NEAR(v.SIC(1), 0.001 * std::exp(-2.0 * 0.1), 1e-8);
}

TEST_F(Canopy, CapacityWithoutCoverIsAnError) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(store(0.002f, 0.0f, 0.004f, 0.1f, 0.0f, 0.01f), -1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(" Interception cap. >0, but soil cover = 0, k =         1"), std::string::npos) << out;
}

TEST_F(Canopy, LeafAreaModel) {
    auto& v = vdx::vdx1var();
    auto& l = vdx::lusetb();
    v.LUSV(1) = 2;
    l.AVHBLU(2) = 0.25f;  // mm per unit leaf area
    v.LAI(1) = 4.0f;      // so G = 1 mm
    v.SLCV(1) = 1.0f;
    v.PSV(1) = 0.006f;  // 6 mm/d of rain and 4 mm/d of sprinkling
    v.PGWDTSW(1) = 0.004f;
    v.EICPOTSV(1) = 0.004f;
    v.SIC(1) = 0.5f;
    vdx::VDX1VONHHBRADEN();
    // I = G (1 - 1/(P c/G + 1)) = 1 mm (1 - 1/11) per day
    EXPECT_NEAR(v.QICDTSW(1), 0.001 * (1.0 - 1.0 / 11.0), 1e-8);
    EXPECT_EQ(v.EICDTSW(1), v.QICDTSW(1));
    EXPECT_EQ(v.SIC(1), 0.0f);
    EXPECT_NEAR(v.FWETIC(1), 0.001 * (10.0 / 11.0) / 0.004, 1e-6);
    EXPECT_NEAR(vdx::VONHHBRADEN(0.6, 0.4, 0.25, 1.0, 4.0, 0), 0.1 * (10.0 / 11.0), 1e-12);
    v.LAI(1) = 0.0f;
    vdx::VDX1VONHHBRADEN();
    EXPECT_EQ(v.QICDTSW(1), 0.0f);
    EXPECT_EQ(v.FWETIC(1), 0.0f);
}

TEST_F(Canopy, GashModelBelowAndAboveSaturation) {
    auto& v = vdx::vdx1var();
    auto& l = vdx::lusetb();
    v.LUSV(1) = 3;
    l.PFREELU(3) = 0.2f;
    l.PSTEMLU(3) = 0.05f;
    l.SCANLU(3) = 1.0f;
    l.RMEANLU(3) = 2.0f;
    l.EMEANLU(3) = 0.5f;
    v.EICPOTSV(1) = 0.004f;
    // c = 0.75, R = 0.2, E = 0.05/0.75, S' = 0.1/0.75: the rain that
    // saturates the canopy is P' = -(S'R/E) ln(1 - E/R) = -0.4 ln(2/3) cm.
    const double psat = -0.4 * std::log(2.0 / 3.0);
    // 1 mm/d of rain (below P') and 0.5 mm/d of sprinkling: the fraction
    // 1 - p - pt of all water is intercepted.
    v.PSV(1) = 0.001f;
    v.PGWDTSW(1) = 0.0005f;
    vdx::VDX1GASH();
    EXPECT_NEAR(v.QICDTSW(1), 0.01 * 0.75 * 0.15, 1e-8);
    // 1 cm/d of rain saturates it.
    v.PSV(1) = 0.01f;
    v.PGWDTSW(1) = 0.0f;
    vdx::VDX1GASH();
    EXPECT_NEAR(v.QICDTSW(1), 0.01 * 0.75 * (psat + 0.25 * (1.0 - psat)), 1e-8);
    EXPECT_EQ(v.FWETIC(1), std::min(1.0f, v.EICDTSW(1) / 0.004f));
}

TEST_F(Canopy, EachModelTreatsOnlyItsOwnLandUse) {
    auto& v = vdx::vdx1var();
    v.LUSV(1) = 1;  // storage model
    v.QICDTSW(1) = -3.0f;
    vdx::VDX1VONHHBRADEN();
    vdx::VDX1GASH();
    EXPECT_EQ(v.QICDTSW(1), -3.0f);
    v.LUSV(1) = 4;  // not in the table
    testing::internal::CaptureStdout();
    EXPECT_ANY_THROW(vdx::VDX1GASH());
    testing::internal::GetCapturedStdout();
}

TEST(BareSoil, WettingAndDrying) {
    // beta 0.05 m^0.5, so the first 2.5 mm of demand evaporate in full.
    float a = 0.002f, p = 0.003f;
    EXPECT_EQ(vdx::EABARESOIL(0.004f, 0.01f, 0.1f, 0.05f, a, p), 0.004f);
    EXPECT_FLOAT_EQ(a, 0.0014f);
    EXPECT_FLOAT_EQ(p, 0.0014f);
    a = p = 0.0f;
    // Two dry days of 5 mm demand: beyond beta^2 the soil follows beta sqrt.
    EXPECT_NEAR(vdx::EABARESOIL(0.005f, 0.0f, 1.0f, 0.05f, a, p), 0.05 * std::sqrt(0.005), 1e-7);
    EXPECT_NEAR(vdx::EABARESOIL(0.005f, 0.0f, 1.0f, 0.05f, a, p), 0.05 * (std::sqrt(0.01) - std::sqrt(0.005)), 1e-7);
    EXPECT_FLOAT_EQ(p, 0.01f);
    // Rain refills from the actual sum; the potential sum follows it.
    EXPECT_EQ(vdx::EABARESOIL(0.001f, 0.002f, 1.0f, 0.05f, a, p), 0.001f);
    EXPECT_FLOAT_EQ(a, 0.004f);
    EXPECT_FLOAT_EQ(p, 0.004f * 0.004f / 0.0025f);
}

}  // namespace
