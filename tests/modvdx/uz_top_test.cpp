// The top system of a surface-water step, the sprinkling decision and the
// step preparation.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "lusetb.hpp"
#include "uz_column.hpp"
#include "vdx1prep.hpp"
#include "vdx1top.hpp"

namespace {

class Top : public UzColumn {
protected:
    Top() {
        top_tables();
        vdx::unsatb().BETA2SPU(1) = 0.05f;
        uptake_land_use();
        top_state(1);
        vdx::vdx1var().VXMU(1) = 0.001f;
    }
    int top(int idtsw = 1, int ndtsw = 1, float dtsw = 0.1f, int oxy = 1) {
        int ierr = 9;
        testing::internal::CaptureStdout();
        vdx::VDX1TOP(1, 1.0f, dtsw, ndtsw, idtsw, 0.001f, 0.002f, 1, 1, 0, 0, oxy, false, 0, 2e-9,
                     vdx::tvkctrl().LUNINFO, {}, ierr);
        testing::internal::GetCapturedStdout();
        return ierr;
    }
};

TEST_F(Top, NoWaterAtTheSurface) {
    auto& v = vdx::vdx1var();
    ASSERT_EQ(top(), 0);
    EXPECT_EQ(v.QINFDTSW(1), 0.0f);
    EXPECT_EQ(v.QINFCCDTSW(1), 0.0f);
    EXPECT_EQ(v.EPDDTSW(1), 0.0f);
    EXPECT_EQ(v.SPDTP3(1), 0.0f);
}

TEST_F(Top, RainInfiltratesPondsAndEvaporates) {
    auto& v = vdx::vdx1var();
    vdx::unsatb().FBYPASS(1) = 0.2f;
    v.PSV(1) = v.PINSV(1) = 0.05f;
    v.EPDPOTSV(1) = 0.004f;
    ASSERT_EQ(top(), 0);
    EXPECT_FLOAT_EQ(v.SPDTP1(1), 0.005f);
    EXPECT_FLOAT_EQ(v.QINFCCDTSW(1), 0.002f);
    EXPECT_FLOAT_EQ(v.QINFDTSW(1), 0.008f);
    EXPECT_FLOAT_EQ(v.EPDDTSW(1), 0.002f);  // half the surface is open
    EXPECT_FLOAT_EQ(v.SPDTP3(1), 0.0038f);
    // What ponds after infiltration, before the evaporation.
    EXPECT_FLOAT_EQ(v.SPDTP3(1) + v.EPDDTSW(1) * 0.1f, 0.004f);
    EXPECT_FLOAT_EQ(v.SPDMICTP3(1), 0.001f);
    EXPECT_FLOAT_EQ(v.SPDMACTP3(1), 0.0028f);
    // The surface balance closes: rain = infiltration + evaporation + ponding.
    EXPECT_NEAR(0.05f * 0.1f, (v.QINFDTSW(1) + v.QINFCCDTSW(1) + v.EPDDTSW(1)) * 0.1f + v.SPDTP3(1) - v.SPDTP0(1),
                1e-9f);
    // Ponded water feeds no bare-soil evaporation.
    EXPECT_EQ(v.EBSPOTDTSW(1), 0.0f);
}

TEST_F(Top, GroundwaterAtOrAboveTheSurface) {
    auto& v = vdx::vdx1var();
    v.HGW(1) = 10.0f;  // at the surface: infiltration blocked, no exfiltration
    v.PSV(1) = v.PINSV(1) = 0.05f;
    ASSERT_EQ(top(), 0);
    EXPECT_EQ(v.QINFDTSW(1), 0.0f);
    EXPECT_EQ(v.VEXFGW(1), 0.0f);
    EXPECT_FLOAT_EQ(v.SPDTP1(1), 0.005f);
    EXPECT_FLOAT_EQ(v.SPDTP3(1) + v.EPDDTSW(1) * 0.1f, 0.005f);
    // Above the surface but below the surface water: all of it ponds.
    v.HGW(1) = 10.05f;
    v.HSW(1) = 10.2f;
    v.QGRVF(1) = 0.1f;
    v.PSV(1) = v.PINSV(1) = 0.0f;
    ASSERT_EQ(top(), 0);
    EXPECT_NEAR(v.SPD(1), 0.05f, 1e-6f);
    EXPECT_EQ(v.VEXFGW(1), 0.0f);
    // Above both: part of the excess is released at the flux of the step.
    v.HSW(1) = -9999.0f;
    v.QGRVF(1) = 0.01f;
    ASSERT_EQ(top(), 0);
    EXPECT_FLOAT_EQ(v.VEXFGW(1), 0.01f);
    EXPECT_NEAR(v.SPD(1), 0.04f, 1e-6f);
}

TEST_F(Top, SmallPondingEvaporatesAndRestartsTheSoilSums) {
    auto& v = vdx::vdx1var();
    v.SPD(1) = 0.0001f;
    v.HGW(1) = 10.0f;  // no infiltration
    v.EPDPOTSV(1) = 0.004f;
    v.SUMEA(1) = v.SUMEP(1) = 0.01f;
    v.EBSPOTSV(1) = 0.002f;
    ASSERT_EQ(top(), 0);
    EXPECT_FLOAT_EQ(v.EPDDTSW(1), 0.001f);
    EXPECT_EQ(v.SPDTP3(1), 0.0f);
    // The ponding lasts half the sub-step: the bare soil evaporates over the
    // other half of the open surface, its sums started again from zero.
    EXPECT_FLOAT_EQ(v.EBSPOTDTSW(1), 0.5f * 0.002f * 0.5f);
    EXPECT_FLOAT_EQ(v.SUMEP(1), v.EBSPOTDTSW(1) * 0.1f);
}

TEST_F(Top, TranspirationReductionOverTheRootZone) {
    auto& v = vdx::vdx1var();
    auto& u = vdx::unsatb();
    // Every compartment at -2 m: between h2 and h3, no stress.
    ASSERT_EQ(top(), 0);
    EXPECT_FLOAT_EQ(v.TPOTDTSW(1), 0.003f);
    EXPECT_FLOAT_EQ(v.TREL_DTSW(1), 1.0f);
    EXPECT_FLOAT_EQ(v.TACTDTSW(1), 0.003f);
    EXPECT_FLOAT_EQ(v.PRZALPHA(1), -2.0f);
    // At -6.4 m: dry factor (h - h4)/(h3 - h4) = 0.4.
    u.VTOPTB.fill(-6.4f);
    ASSERT_EQ(top(), 0);
    EXPECT_NEAR(v.TRELDRY_DTSW(1), 0.4f, 1e-6f);
    EXPECT_NEAR(v.TACTDTSW(1), 0.0012f, 1e-8f);
    // With compensated uptake at 0.5 the same stress keeps 0.8 of it.
    vdx::lusetb().ALPHADRYCRITLU(1) = 0.5f;
    ASSERT_EQ(top(), 0);
    EXPECT_NEAR(v.TRELDRY_DTSW(1), 0.8f, 1e-6f);
    // Groundwater above the top of the table: heads 0, full wet stress.
    v.IGW(1) = -2;
    ASSERT_EQ(top(), 0);
    EXPECT_EQ(v.TRELWET_DTSW(1), 0.0f);
    EXPECT_EQ(v.TACTDTSW(1), 0.0f);
    // Without the wetness model there is no wet stress.
    ASSERT_EQ(top(1, 1, 0.1f, 0), 0);
    EXPECT_FLOAT_EQ(v.TRELWET_DTSW(1), 1.0f);
}

// A compartment head below h3 keeps its part (1 - f) and takes the part f
// of the root zone's uniform head; a head above h3 stays as it is.
TEST_F(Top, AHeadBelowH3TakesItsShareOfTheUniformHead) {
    auto& v = vdx::vdx1var();
    auto& u = vdx::unsatb();
    u.FPRZ0(1) = u.FPRZ50(1) = u.FPRZ100(1) = 0.25f;  // f at every root-zone depth
    v.PRZUNI(1) = -4.8f;
    u.VTOPTB.fill(-6.4f);
    ASSERT_EQ(top(), 0);
    EXPECT_NEAR(v.PRZALPHA(1), -6.4f * 0.75f - 4.8f * 0.25f, 1e-5f);
    u.VTOPTB.fill(-2.0f);
    ASSERT_EQ(top(), 0);
    EXPECT_NEAR(v.PRZALPHA(1), -2.0f, 1e-6f);
}

// The share f of the uniform head runs linearly from the soil's value at no
// root zone to its value at 0.5 m and on to its value at 1 m, and stays
// there for deeper root zones.
TEST_F(Top, TheShareOfTheUniformHeadFollowsTheRootZoneDepth) {
    auto& v = vdx::vdx1var();
    auto& u = vdx::unsatb();
    const float f0 = 0.2f, f5 = 0.4f, f1 = 0.8f;
    u.FPRZ0(1) = f0;
    u.FPRZ50(1) = f5;
    u.FPRZ100(1) = f1;
    v.PRZUNI(1) = -4.8f;
    u.VTOPTB.fill(-6.4f);
    const struct {
        float depth, share;
    } cases[] = {{0.25f, 0.5f * (f0 + f5)}, {0.5f, f5}, {0.75f, 0.5f * (f5 + f1)}, {1.0f, f1}, {1.5f, f1}};
    for (const auto& c : cases) {
        v.RZDPRVSV(1) = c.depth;
        ASSERT_EQ(top(), 0);
        EXPECT_NEAR(v.FPRZUNI(1), c.share, 1e-6f) << c.depth;
        EXPECT_NEAR(v.PRZALPHA(1), -6.4f * (1.0f - c.share) - 4.8f * c.share, 1e-5f) << c.depth;
    }
}

TEST_F(Top, NoCoverNoTranspiration) {
    auto& v = vdx::vdx1var();
    v.SLCV(1) = 0.0f;
    ASSERT_EQ(top(), 0);
    EXPECT_EQ(v.TPOTDTSW(1), 0.0f);
    EXPECT_EQ(v.PRZALPHA(1), -9999.0f);
    EXPECT_EQ(v.TREL_DTSW(1), 0.0f);
    EXPECT_EQ(v.TRELDRY_DTSW(1), 0.0f);
    // A tiny demand under cover: factors at 1e-4 m/d, demand back to 0.
    v.SLCV(1) = 0.5f;
    v.TPOTSV(1) = 1e-8f;
    ASSERT_EQ(top(), 0);
    EXPECT_EQ(v.TPOTDTSW(1), 0.0f);
    EXPECT_FLOAT_EQ(v.TREL_DTSW(1), 1.0f);
}

TEST_F(Top, MeansOverTheFlowModelStep) {
    auto& v = vdx::vdx1var();
    vdx::VDX1INIDTGW();
    v.PSV(1) = v.PINSV(1) = 0.002f;
    ASSERT_EQ(top(1, 2, 0.5f), 0);
    v.PSV(1) = v.PINSV(1) = 0.004f;
    v.TPOTSV(1) = 0.001f;
    ASSERT_EQ(top(2, 2, 0.5f), 0);
    EXPECT_FLOAT_EQ(v.PMDTGW(1), 0.003f);
    EXPECT_FLOAT_EQ(v.TPOTDTGW(1), 0.002f);
    EXPECT_FLOAT_EQ(v.QINFDTGW(1), 0.003f);
    EXPECT_FLOAT_EQ(v.TREL(1), 1.0f);
}

TEST(Sprinkling, SeasonIntervalAndCriterion) {
    float ts = 0.0f, gift = -1.0f;
    // A season over the turn of the year, 300 to 60.
    for (float day : {10.0f, 320.0f}) {
        ts = -100.0f;
        vdx::VDX1SPRK(-0.5f, -0.8f, 1.0f, 0.02f, 7.0f, 300.0f, 60.0f, 400.0, day, ts, gift);
        EXPECT_EQ(gift, 0.02f) << day;
        EXPECT_FLOAT_EQ(ts, 400.0f - 0.001f);
    }
    vdx::VDX1SPRK(-0.5f, -0.8f, 1.0f, 0.02f, 7.0f, 300.0f, 60.0f, 400.0, 100.0f, ts, gift);
    EXPECT_EQ(gift, 0.0f);
    EXPECT_FLOAT_EQ(ts, 400.0f - 7.0f - 0.001f);
    // Within the interval of the last gift the remainder stays.
    ts = 398.0f;
    gift = 0.005f;
    vdx::VDX1SPRK(-0.5f, -0.8f, 1.0f, 0.02f, 7.0f, 100.0f, 200.0f, 400.0, 150.0f, ts, gift);
    EXPECT_EQ(gift, 0.005f);
    // A relative-transpiration criterion, and a criterion of 0 never gives.
    ts = 0.0f;
    vdx::VDX1SPRK(0.7f, -0.1f, 0.6f, 0.02f, 7.0f, 100.0f, 200.0f, 400.0, 150.0f, ts, gift);
    EXPECT_EQ(gift, 0.02f);
    ts = 0.0f;
    vdx::VDX1SPRK(0.0f, -50.0f, 0.0f, 0.02f, 7.0f, 100.0f, 200.0f, 400.0, 150.0f, ts, gift);
    EXPECT_EQ(gift, 0.0f);
}

// The sums of the full weather and of the subirrigation start every step
// from zero wherever their model fills them (their writer has marked them),
// and so does the soil heat flux where the evapotranspiration model has none.
TEST_F(Top, StepPreparationClearsTheSumsOfTheModelsSwitchedOn) {
    auto& v = vdx::vdx1var();
    auto& c = vdx::tvkctrl();
    using Sum = vesk::Array<float, 1> vdx::VDX1VAR_T::*;
    const struct {
        const char* what;
        int* option;
        int on;
        std::uint32_t mark;  // what the model's writer sets with its sums
        std::vector<Sum> sums;
    } models[] = {
        {"weather", &c.EVAPOTRANSPIRATION_MDL, 2, vdx::kStepMarkWeather,
         {&vdx::VDX1VAR_T::NRELGWSV, &vdx::VDX1VAR_T::RADGWSV, &vdx::VDX1VAR_T::HUMGWSV, &vdx::VDX1VAR_T::WINDGWSV,
          &vdx::VDX1VAR_T::RNTGWSV}},
        {"subirrigation", &c.SUBIRRIGATION_MDL, 1, vdx::kStepMarkSubirrigation,
         {&vdx::VDX1VAR_T::QDRMODDTGW, &vdx::VDX1VAR_T::QDRMODMAXDTGW, &vdx::VDX1VAR_T::QSUBKDTGW,
          &vdx::VDX1VAR_T::QSUBIKCDTGW}},
        {"soil heat", &c.EVAPOTRANSPIRATION_MDL, 1, vdx::kStepMarkSoilHeat, {&vdx::VDX1VAR_T::HGDTGW}},
    };
    for (const auto& m : models) {
        const int was = *m.option;
        *m.option = m.on;
        for (Sum a : m.sums) (v.*a)(1) = 0.25f;
        v.STEPMARKS |= m.mark;
        vdx::VDX1INIDTGW();
        for (Sum a : m.sums) EXPECT_EQ((v.*a)(1), 0.0f) << m.what;
        *m.option = was;
    }
}

TEST_F(Top, StepPreparationKeepsAMissingTemperature) {
    auto& v = vdx::vdx1var();
    v.QRUNDTGW(1) = 0.004f;
    v.TEMPGWSV(1) = -9999.0f;
    v.TACT_DAY(1) = 0.002f;
    for (auto* a : {&v.TS2RSKPUT, &v.TS2RSKGET, &v.TS2RSKPUTSP, &v.TS2RSKGETSP, &v.TS2RSKPUTSUB, &v.TS2RSKGETSUB,
                    &v.GRV2RSKDEF})
        (*a)(1) = 12.5;
    v.RSKVOLSET = true;
    vdx::VDX1INIDTGW();
    EXPECT_EQ(v.QRUNDTGW(1), 0.0f);
    // The exchange volumes with the surface-water model are step amounts.
    for (auto* a : {&v.TS2RSKPUT, &v.TS2RSKGET, &v.TS2RSKPUTSP, &v.TS2RSKGETSP, &v.TS2RSKPUTSUB, &v.TS2RSKGETSUB,
                    &v.GRV2RSKDEF})
        EXPECT_EQ((*a)(1), 0.0);
    EXPECT_EQ(v.TEMPGWSV(1), -9999.0f);
    EXPECT_EQ(v.TACT_DAY(1), 0.002f);
    vdx::VDX1INIDAY();
    EXPECT_EQ(v.TACT_DAY(1), 0.0f);
    // An inactive SVAT keeps last step's sums.
    vdx::vdx1var().ISVACT(1) = 0;
    v.QRUNDTGW(1) = 0.004f;
    vdx::VDX1INIDTGW();
    EXPECT_EQ(v.QRUNDTGW(1), 0.004f);
}

// The top system over many columns goes block by block: columns of several
// blocks, of two kinds in turn (rain that ponds, and a dry surface that
// evaporates), two of them inactive at the edges of blocks. Every active
// column ends with the values of its kind, bit for bit, and an inactive one
// keeps what it had.
class TopManyColumns : public UzColumn {
protected:
    static constexpr int kColumns = 2600;
    TopManyColumns() : UzColumn(kColumns) {
        top_tables();
        vdx::unsatb().BETA2SPU(1) = 0.05f;
        vdx::unsatb().FBYPASS(1) = 0.2f;
        uptake_land_use();
        auto& v = vdx::vdx1var();
        for (int k = 1; k <= kColumns; ++k) {
            top_state(1, k);
            v.VXMU(k) = 0.001f;
            const bool wet = k % 2 == 1;
            v.PSV(k) = v.PINSV(k) = wet ? 0.05f : 0.0f;
            v.EPDPOTSV(k) = 0.004f;
            v.EBSPOTSV(k) = wet ? 0.0f : 0.002f;
        }
    }
};

TEST_F(TopManyColumns, EveryColumnTakesTheValuesOfItsKindAcrossBlocks) {
    auto& v = vdx::vdx1var();
    const int inactive[] = {257, 1025, kColumns};
    for (int k : inactive) {
        v.ISVACT(k) = 0;
        v.QINFDTSW(k) = v.EPDDTSW(k) = v.EBSDTSW(k) = v.SPDTP3(k) = -7.0f;
    }
    int ierr = 9;
    testing::internal::CaptureStdout();
    vdx::VDX1TOP(1, 1.0f, 0.1f, 1, 1, 0.001f, 0.002f, 1, 1, 0, 0, 1, false, 0, 2e-9, vdx::tvkctrl().LUNINFO, {},
                 ierr);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(ierr, 0);
    const vesk::Array<float, 1>* outputs[] = {&v.SPDTP1,     &v.QINFDTSW,   &v.QINFCCDTSW, &v.QINFDTGW,
                                              &v.EPDDTSW,    &v.SPDTP3,     &v.SPDMICTP3,  &v.SPDMACTP3,
                                              &v.EBSPOTDTSW, &v.EBSDTSW,    &v.EBSDTGW,    &v.PNETDTGW,
                                              &v.SUMEA,      &v.SUMEP,      &v.EPDDTGW,    &v.TACTDTSW};
    // The two kinds differ where the surface does.
    EXPECT_GT(v.QINFDTSW(1), 0.0f);
    EXPECT_EQ(v.QINFDTSW(2), 0.0f);
    EXPECT_GT(v.EBSDTSW(2), 0.0f);
    EXPECT_EQ(v.EBSDTSW(1), 0.0f);
    for (int k = 3; k <= kColumns; ++k) {
        if (v.ISVACT(k) == 0) continue;
        const int kind = 2 - k % 2;
        for (const auto* a : outputs) ASSERT_EQ((*a)(k), (*a)(kind)) << "column " << k;
    }
    for (int k : inactive) {
        EXPECT_EQ(v.QINFDTSW(k), -7.0f) << k;
        EXPECT_EQ(v.EPDDTSW(k), -7.0f) << k;
        EXPECT_EQ(v.EBSDTSW(k), -7.0f) << k;
        EXPECT_EQ(v.SPDTP3(k), -7.0f) << k;
    }
}

// The step sums of the top system start at the step's first sub-step: what
// the last step left in them, different in every column, leaks into no
// column's new sums, whether the column's surface is wet or dry, sprinkled
// or not; an inactive column keeps what it had.
TEST_F(TopManyColumns, TheFirstSubStepStartsTheStepSums) {
    auto& v = vdx::vdx1var();
    vesk::Array<float, 1>* sums[] = {&v.PMDTGW,    &v.PGWDTGW,    &v.PSWDTGW,  &v.PGROSSDTGW, &v.PNETDTGW,
                                     &v.ESPDTGW,   &v.EICDTGW,    &v.EPDDTGW,  &v.ETREFDTGW,  &v.TPOTDTGW,
                                     &v.TACTDTGW,  &v.TREL,       &v.TRELDRY,  &v.TRELWET,    &v.TRELSALT,
                                     &v.EBSPOTDTGW, &v.EBSDTGW,   &v.HGDTGW,   &v.QINFDTGW,   &v.QINFCCDTGW};
    const int inactive[] = {257, 1025};
    for (int k : inactive) v.ISVACT(k) = 0;
    vdx::lusetb().SPLOSSLU(v.LUSV(1)) = 0.1f;  // a tenth of the sprinkled water evaporates
    for (int k = 1; k <= kColumns; ++k) {
        // Every fourth column is sprinkled from groundwater, so each kind
        // has columns with and without.
        v.PGWDTSW(k) = k % 4 < 2 ? 0.003f : 0.0f;
        v.RNTSV(k) = 8.0e6f;
        v.TEMPSV(k) = 12.0f;
        for (auto* a : sums) (*a)(k) = 1000.0f + static_cast<float>(k);
    }
    int ierr = 9;
    testing::internal::CaptureStdout();
    vdx::VDX1TOP(1, 1.0f, 0.1f, 1, 1, 0.001f, 0.002f, 1, 2, 0, 0, 1, false, 0, 2e-9, vdx::tvkctrl().LUNINFO, {},
                 ierr);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(ierr, 0);
    // With one sub-step a sum is that sub-step's value, bit for bit.
    const std::pair<const vesk::Array<float, 1>*, const vesk::Array<float, 1>*> same[] = {
        {&v.PMDTGW, &v.PSV},          {&v.PGWDTGW, &v.PGWDTSW},     {&v.ESPDTGW, &v.ESPDTSW},
        {&v.EPDDTGW, &v.EPDDTSW},     {&v.EBSDTGW, &v.EBSDTSW},     {&v.EBSPOTDTGW, &v.EBSPOTDTSW},
        {&v.QINFDTGW, &v.QINFDTSW},   {&v.QINFCCDTGW, &v.QINFCCDTSW}, {&v.TPOTDTGW, &v.TPOTDTSW},
        {&v.TACTDTGW, &v.TACTDTSW},   {&v.TREL, &v.TREL_DTSW},      {&v.TRELDRY, &v.TRELDRY_DTSW}};
    EXPECT_GT(v.ESPDTGW(1), 0.0f);
    EXPECT_GT(v.PNETDTGW(1), 0.0f);
    for (int k = 1; k <= kColumns; ++k) {
        if (v.ISVACT(k) == 0) continue;
        for (const auto& [sum, x] : same) ASSERT_EQ((*sum)(k), (*x)(k)) << "column " << k;
        // Columns of one kind and sprinkling hold the same sums.
        const int twin = (k - 1) % 4 + 1;
        for (const auto* a : sums) ASSERT_EQ((*a)(k), (*a)(twin)) << "column " << k;
        if (v.PNETDTSW(k) <= 0.0f && v.SPDTP0(k) <= 0.0f) {
            EXPECT_EQ(v.PNETDTGW(k), 0.0f) << k;
        }
    }
    for (int k : inactive)
        for (const auto* a : sums) EXPECT_EQ((*a)(k), 1000.0f + static_cast<float>(k)) << k;
}

// With every column active the step sums and means go four columns at a
// time and the last few one by one: over two sub-steps each column's sums
// and means are those of one column alone, bit for bit, up to the last
// column, whose count here leaves three past the last four.
TEST_F(TopManyColumns, EveryActiveColumnSumsItsSubStepsAlone) {
    auto& v = vdx::vdx1var();
    const int n = kColumns - 1;
    vdx::tvkvar().NUK = n;
    const std::pair<const vesk::Array<float, 1>*, const vesk::Array<float, 1>*> sums[] = {
        {&v.ETREFDTGW, &v.ETREFSV}, {&v.TPOTDTGW, &v.TPOTDTSW}, {&v.TREL, &v.TREL_DTSW},
        {&v.TRELDRY, &v.TRELDRY_DTSW}, {&v.TRELWET, &v.TRELWET_DTSW}, {&v.TRELSALT, &v.TRELSALT_DTSW},
        {&v.PMDTGW, &v.PSV}, {&v.EICDTGW, &v.EICDTSW}, {&v.EPDDTGW, &v.EPDDTSW}};
    constexpr std::size_t kSums = std::size(sums);
    std::vector<std::array<float, kSums>> first(static_cast<std::size_t>(n) + 1);
    auto sub_step = [&](int idtsw, float scale) {
        for (int k = 1; k <= n; ++k) {
            const float f = scale * static_cast<float>(1 + k % 13);
            v.ETREFSV(k) = 0.001f * f;
            v.TPOTSV(k) = 0.0007f * f;
            v.PSV(k) = v.PINSV(k) = k % 2 == 1 ? 0.01f * f : 0.0f;
        }
        int ierr = 9;
        testing::internal::CaptureStdout();
        vdx::VDX1TOP(1, 1.0f, 0.5f, 2, idtsw, 0.001f, 0.002f, 1, 1, 0, 0, 1, false, 0, 2e-9,
                     vdx::tvkctrl().LUNINFO, {}, ierr);
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(ierr, 0);
    };
    sub_step(1, 1.0f);
    for (int k = 1; k <= n; ++k)
        for (std::size_t j = 0; j < kSums; ++j) first[static_cast<std::size_t>(k)][j] = (*sums[j].second)(k);
    sub_step(2, 3.0f);
    EXPECT_NE(v.ETREFDTGW(n), v.ETREFDTGW(n - 1));
    EXPECT_GT(v.TPOTDTGW(n), 0.0f);
    EXPECT_GT(v.PMDTGW(n), 0.0f);
    for (int k = 1; k <= n; ++k)
        for (std::size_t j = 0; j < kSums; ++j) {
            const float alone = ((0.0f + first[static_cast<std::size_t>(k)][j]) + (*sums[j].second)(k)) / 2.0f;
            ASSERT_EQ(std::bit_cast<std::uint32_t>((*sums[j].first)(k)), std::bit_cast<std::uint32_t>(alone))
                << "column " << k << ", sum " << j;
        }
}

}  // namespace
