// Whole flow-model steps of one column: top system, the unsaturated zone and
// its level, and the end-of-step balance, with rain, dry spells and ponding.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "keytab.hpp"
#include "lusetb.hpp"
#include "prnvgf.hpp"
#include "readsel.hpp"
#include "uz_column.hpp"
#include "vdx1bd.hpp"
#include "vdx1cumper.hpp"
#include "vdx1gwln.hpp"
#include "vdx1postfm.hpp"
#include "vdx1prep.hpp"
#include "vdx1runoff.hpp"
#include "vdx1top.hpp"
#include "vdx1unsa.hpp"
#include "vdx1wc2pf.hpp"

namespace {

template <int N>
class BalanceOf : public UzColumn {
protected:
    static constexpr int NSV = N;
    BalanceOf() : UzColumn(NSV) {
        top_tables();
        // The post-processor's sums, as a run with the post-processor keeps
        // them.
        auto& x = vdx::vdx1var();
#define BALANCE_PVDX(n) x.n.allocate(NSV);
        VDX1_G5_DBL(BALANCE_PVDX)
#undef BALANCE_PVDX
        auto& u = vdx::unsatb();
        u.BETA2SPU(1) = 0.05f;
        // Saturated storage below the surface: 0.2 m in the top 0.5 m, 0.8 m
        // down to 2 m.
        u.NTHLAY = 2;
        u.DZTHLAY.allocate({0, 2});
        u.DZTHLAY(0) = 0.0f;
        u.DZTHLAY(1) = 0.5f;
        u.DZTHLAY(2) = 1.5f;
        u.VTHCUM.allocate({1, 1}, {-1, 2});
        u.VTHCUM(1, -1) = u.VTHCUM(1, 0) = 0.0f;
        u.VTHCUM(1, 1) = 0.2f;
        u.VTHCUM(1, 2) = 0.8f;
        // Every column of the land use but the uptake heads at 1.
        auto& l = uptake_land_use();
        for (auto* a : {&l.SPLOSSLU, &l.ALBEDOLU, &l.TPOTHLU, &l.TPOTLLU}) a->fill(1.0f);
        auto& c = vdx::tvkctrl();
        c.DTGW = 1.0;
        vdx::vdx1var().TEMPGWSV.fill(-9999.0f);
        c.TIAC = 100.0;
        c.IYBG = 2000;
        auto& v = vdx::vdx1var();
        for (int k = 1; k <= NSV; ++k) {
            v.GWCPL(k) = 0;  // the column alone: no flow model
            v.LUSV(k) = 1;
            v.IVGKIND(k) = 1;
            v.USCL3SV(k) = 1.0f;
            v.QINFSV(k) = 0.02f;
            v.VXMU(k) = 0.002f;
            v.HSW(k) = -9999.0f;
            v.SLCV(k) = 0.6f;
            v.SICCAP(k) = 0.001f;
            v.DPGWSV(k) = v.DPGW_OLD(k) = 0.7f;
            v.IGW(k) = v.IGW_OLD(k) = 3;
            v.FIGW(k) = 0.5f;
            v.HGW(k) = v.HGWOLD(k) = 9.3f;
            v.LRZDRY(k) = 1;
            for (int b = 1; b <= 2; ++b) v.SSD(b, k) = 0.5f * (stor(b, 3, 20) + stor(b, 4, 20));
            v.SSD(3, k) = 0.0f;
            for (int b = 1; b <= 3; ++b) v.SBOXOLD(b, k) = v.SSD(b, k);
            v.SBOXTOT_OLD(k) = v.SSD(1, k) + v.SSD(2, k);
            v.SRZ_OLD(k) = v.SSD(1, k);
        }
    }

    // Forcing of SVAT k for the coming daily step: rain P, transpiration
    // and evaporation demand, and sprinkling from groundwater SPR (m/d).
    static void force(int k, float p, float tpot, float epot, float spr = 0.0f) {
        auto& v = vdx::vdx1var();
        v.PSV(k) = p;
        v.PINSV(k) = p + spr;
        v.PGWDTSW(k) = spr;
        v.QSPGWDTGW(k) = spr;
        v.TPOTSV(k) = tpot;
        v.EICPOTSV(k) = v.EPDPOTSV(k) = v.EBSPOTSV(k) = epot;
    }
    // One daily step with rain P, transpiration and soil evaporation demand
    // on every SVAT.
    void step(float p, float tpot, float epot) {
        vdx::VDX1INIDTGW();
        for (int k = 1; k <= NSV; ++k) force(k, p, tpot, epot);
        advance(false);
    }
    // The rest of a daily step once the forcing is set: with RUNOFF the
    // ponding exchanges with the surface water, otherwise it stays put.
    // ET the evapotranspiration model.
    void advance(bool runoff, int et = 1) {
        auto& v = vdx::vdx1var();
        int ierr = 0;
        vdx::VDX1TOP(1, 1.0f, 1.0f, 1, 1, 0.001f, 0.002f, 1, et, 0, 0, 1, false, 0, 2e-9, 0, {}, ierr);
        ASSERT_EQ(ierr, 0);
        if (runoff) {
            vdx::VDX1RUNOFF(1.0f, 1);
        } else {
            for (int k = 1; k <= NSV; ++k) {
                v.SPD(k) = v.SPDTP3(k);
                v.SPDMIC(k) = std::min(v.SPD(k), v.VXMU(k));
                v.SPDMAC(k) = v.SPD(k) - v.SPDMIC(k);
            }
        }
        for (int k = 1; k <= NSV; ++k) v.RECHASL(k) = vdx::top_recharge(k);
        vdx::VDX1UNSA(1.0f, 0, ierr);
        ASSERT_EQ(ierr, 0);
        for (int k = 1; k <= NSV; ++k) v.QPFM(k) = v.RECHASL(k);
        vdx::VDX1POSTFM_QGRVF(1.0f, 1, 1, 30, 50, true, false, ierr);
        ASSERT_EQ(ierr, 0);
        vdx::VDX1BD(1, ierr);
        ASSERT_EQ(ierr, 0);
        vdx::VDX1OLD();
        vdx::tvkctrl().TIAC += 1.0;
    }
};

class Balance : public BalanceOf<3> {};
// More columns than the step's end takes in one block, and a part block.
class BalanceBlocks : public BalanceOf<2 * vdx::kHeadBlock + 5> {};

// A period sum whose step amount is zero stays as it was; only a sum of -0
// changes, to +0, as adding the zero makes it.
TEST_F(Balance, ZeroStepAmountsLeaveTheirPeriodSumsAlone) {
    auto& v = vdx::vdx1var();
    v.PGWPER(1) = 0.25;
    v.PGWPER(2) = -0.0;
    v.PGWPER(3) = 0.0;
    testing::internal::CaptureStdout();
    step(0.01f, 0.0f, 0.0f);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(v.PGWDTGW(1), 0.0f);  // no sprinkling from groundwater
    EXPECT_EQ(v.PGWPER(1), 0.25);
    EXPECT_EQ(v.PGWPER(2), 0.0);
    EXPECT_FALSE(std::signbit(v.PGWPER(2)));
    EXPECT_FALSE(std::signbit(v.PGWPER(3)));
    EXPECT_NEAR(v.PGROSSPER(1), 0.01, 1e-9);  // the rain is summed
}

// Once the period sums are cleared a zero step amount leaves them unread,
// since no sum can then be -0; a restore of sums saved before the clear
// brings back a -0 sum, which the next zero amount turns into +0 again.
TEST_F(Balance, ClearedPeriodSumsAndRestoredOnesTakeZeroAmountsAlike) {
    auto& v = vdx::vdx1var();
    v.PGWPER(2) = -0.0;  // as a ratio of the period output may be
    v.DECSICPER(2) = -0.0;
    v.QMPER(1, 2) = -0.0;
    vdx::VDX1CUMPER_SAVE();
    vdx::VDX1INICUMPER();
    ASSERT_FALSE(std::signbit(v.PGWPER(2)));
    testing::internal::CaptureStdout();
    step(0.01f, 0.0f, 0.0f);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(v.PGWPER(2), 0.0);
    EXPECT_FALSE(std::signbit(v.PGWPER(2)));
    EXPECT_NEAR(v.PGROSSPER(1), 0.01, 1e-9);
    vdx::VDX1CUMPER_RESTORE();
    ASSERT_TRUE(std::signbit(v.PGWPER(2)));
    ASSERT_TRUE(std::signbit(v.DECSICPER(2)));
    testing::internal::CaptureStdout();
    step(0.01f, 0.0f, 0.0f);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(std::signbit(v.PGWPER(2)));
    ASSERT_EQ(v.DECSICDTGW(2), 0.0f);
    EXPECT_FALSE(std::signbit(v.DECSICPER(2)));
    EXPECT_NEAR(v.PGROSSPER(1), 0.01, 1e-9);
}

// The period output writes its transpiration ratio into the period sum: a
// column that transpired nothing against a negative demand gets -0 there.
// The sums keep taking the steps' amounts, and the next zero amount turns
// that -0 into +0 as adding it does.
TEST_F(Balance, ARatioThePeriodOutputWritesTakesTheNextZeroAmount) {
    vdx::prnvgf() = vdx::PRNVGF_T{};
    vdx::keytab() = vdx::KEYTAB_T{};
    put("sel_key_svat_per.inp", "none               0\n");
    bool ex = false;
    int ierr = 0;
    vdx::READSELSVAT(ex, ierr);
    ASSERT_EQ(ierr, 0);
    vdx::VDX1INICUMPER();
    auto& v = vdx::vdx1var();
    v.TACTPER(2) = 0.0;
    v.TPOTPER(2) = -0.004;
    vdx::PRNVGFPERBDA(false);
    ASSERT_TRUE(std::signbit(v.TRELPER(2)));
    v.SLCV(2) = v.SICCAP(2) = 0.0f;  // no canopy: no transpiration, a zero ratio
    testing::internal::CaptureStdout();
    step(0.01f, 0.002f, 0.0f);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(v.TREL(2), 0.0f);
    EXPECT_EQ(v.TRELPER(2), 0.0);
    EXPECT_FALSE(std::signbit(v.TRELPER(2)));
    EXPECT_NEAR(v.PGROSSPER(2), 0.01, 1e-9);  // the rain is summed
}

// Once the period sums are cleared, the sums of what only some models write
// (sprinkling, the soil heat flux of the full weather) are passed while
// nothing wrote their amounts, and take them again once something does: a
// step that sprinkles after a dry one, a dry one after it, and a step of the
// full weather.
TEST_F(Balance, SprinklingAndSoilHeatReachTheirPeriodSumsAfterStepsWithout) {
    auto& v = vdx::vdx1var();
    vdx::VDX1INICUMPER();
    testing::internal::CaptureStdout();
    step(0.01f, 0.0f, 0.0f);
    ASSERT_EQ(v.PGWPER(2), 0.0);
    vdx::VDX1INIDTGW();
    for (int k = 1; k <= NSV; ++k) force(k, 0.0f, 0.0f, 0.0f, k == 2 ? 0.004f : 0.0f);
    v.PSWDTSW(2) = 0.002f;
    v.PINSV(2) += 0.002f;
    advance(false);
    v.PSWDTSW(2) = 0.0f;
    const double pgw = v.PGWPER(2), psw = v.PSWPER(2), esp = v.ESPPER(2);
    step(0.01f, 0.0f, 0.0f);
    vdx::VDX1INIDTGW();
    for (int k = 1; k <= NSV; ++k) {
        force(k, 0.0f, 0.0f, 0.0f);
        v.RNTSV(k) = 2.0e6f;
        v.TEMPSV(k) = 10.0f;
    }
    advance(false, 2);
    testing::internal::GetCapturedStdout();
    EXPECT_NEAR(pgw, 0.004, 1e-9);
    EXPECT_NEAR(psw, 0.002, 1e-9);
    EXPECT_NEAR(esp, 0.006, 1e-9);  // all of it lost: a loss fraction of 1
    EXPECT_EQ(v.PGWPER(2), pgw);  // the dry steps after it add nothing
    EXPECT_EQ(v.PSWPER(2), psw);
    EXPECT_EQ(v.ESPPER(2), esp);
    for (int k : {1, 3}) {
        EXPECT_EQ(v.PGWPER(k), 0.0) << k;
        EXPECT_EQ(v.ESPPER(k), 0.0) << k;
    }
    for (int k = 1; k <= NSV; ++k) {
        ASSERT_GT(v.HGDTGW(k), 0.0f) << k;
        EXPECT_EQ(v.HGPER(k), v.HGDTGW(k) * 1.0) << k;
    }
}

// Sums taken a cache line at a time: wherever the one nonzero amount lies
// (first, last or inside a block, or in the tail past the last block), it
// reaches its own sum and no other; the sums of zero amounts keep their
// bits; without PLUS every sum takes its amount, so a -0 sum turns +0.
TEST(PeriodTakeRun, EveryAmountReachesItsOwnSumWhereverItLies) {
    const auto by_step = [](float x) { return x * 0.5; };
    for (const long n : {1L, 7L, 8L, 9L, 16L, 19L}) {
        for (long p = 0; p < n; ++p) {
            std::vector<double> s(static_cast<std::size_t>(n), 1.0);
            std::vector<float> x(static_cast<std::size_t>(n), 0.0f);
            x[static_cast<std::size_t>(p)] = 3.0f;
            vdx::period_take_run(s.data(), x.data(), n, true, by_step);
            for (long i = 0; i < n; ++i)
                EXPECT_EQ(s[static_cast<std::size_t>(i)], i == p ? 2.5 : 1.0) << "n " << n << " at " << p << " sum " << i;
        }
        std::vector<double> s(static_cast<std::size_t>(n), -0.0);
        const std::vector<float> x(static_cast<std::size_t>(n), 0.0f);
        vdx::period_take_run(s.data(), x.data(), n, false, by_step);
        for (const double v : s) EXPECT_FALSE(std::signbit(v)) << "n " << n;
    }
    // An amount is zero by its value alone: the smallest subnormal and a
    // negative amount are summed, a -0 beside them leaves its sum as it is.
    for (const float a : {std::numeric_limits<float>::denorm_min(), -2.0f}) {
        for (long p = 0; p < 16; ++p) {
            std::vector<double> s(16, 0.0);
            std::vector<float> x(16, -0.0f);
            x[static_cast<std::size_t>(p)] = a;
            vdx::period_take_run(s.data(), x.data(), 16, true, by_step);
            for (long i = 0; i < 16; ++i) {
                const double got = s[static_cast<std::size_t>(i)];
                EXPECT_EQ(got, i == p ? a * 0.5 : 0.0) << "amount " << a << " at " << p << " sum " << i;
                EXPECT_FALSE(std::signbit(got) && i != p) << "at " << p << " sum " << i;
            }
        }
    }
}

// The drainage sums take the step volumes once the flow model hands them
// over, both directions and the post-processor's sums alike.
TEST_F(Balance, DrainageSumsTakeTheVolumesHandedOver) {
    auto& t = vdx::tvkvar();
    for (auto* a : {&t.DRNVOLOUT, &t.DRNVOLIN, &t.DRNCUMOUT, &t.DRNCUMIN, &t.DRNPVDXOUT, &t.DRNPVDXIN})
        a->allocate(NSV, 5, 1);
    t.DRNVOLSET = true;
    t.DRNVOLOUT(1, 2, 1) = -3.0;
    t.DRNVOLIN(2, 5, 1) = 1.5;
    testing::internal::CaptureStdout();
    step(0.0f, 0.0f, 0.0f);
    step(0.0f, 0.0f, 0.0f);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(t.DRNCUMOUT(1, 2, 1), -6.0);
    EXPECT_EQ(t.DRNPVDXOUT(1, 2, 1), -6.0);
    EXPECT_EQ(t.DRNCUMIN(2, 5, 1), 3.0);
    EXPECT_EQ(t.DRNPVDXIN(2, 5, 1), 3.0);
    EXPECT_EQ(t.DRNCUMOUT(2, 5, 1), 0.0);
    t.DRNVOLSET = false;
}

TEST_F(Balance, ARestingColumnStaysStill) {
    auto& v = vdx::vdx1var();
    testing::internal::CaptureStdout();
    for (int d = 0; d < 20; ++d) step(0.0f, 0.0f, 0.0f);
    testing::internal::GetCapturedStdout();
    EXPECT_NEAR(v.HGW(1), 9.3f, 1e-5f);
    EXPECT_NEAR(v.SBOXTOT(1), v.SBOXOLD(1, 1) + v.SBOXOLD(2, 1), 1e-6f);
    EXPECT_NEAR(v.VCRPER(1), 0.0, 1e-6);
    EXPECT_NEAR(v.QM(1, 1), 0.0f, 1e-6f);
    // Between the surface and the level at 0.7 m: 0.2 + 0.2/1.5 x 0.6 m of
    // saturated storage, less the deficit of the boxes.
    EXPECT_NEAR(v.SUZ(1), 0.2f + 0.2f / 1.5f * 0.6f + v.SSDTOT(1), 1e-6f);
}

// The step's end renews the pressure heads of the columns it balanced and
// of no other: a column it passes leaves with its flag cleared, whatever the
// flag said before.
TEST_F(Balance, StepEndFlagsThePressureHeadsOfTheColumnsItTakesOnly) {
    auto& v = vdx::vdx1var();
    testing::internal::CaptureStdout();
    step(0.01f, 0.0f, 0.0f);
    v.ISVACT(2) = 0;
    for (int k = 1; k <= NSV; ++k) v.LRZPF(k) = 1;
    int ierr = 0;
    vdx::VDX1BD(1, ierr);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(ierr, 0);
    EXPECT_EQ(v.LRZPF(1), 1);
    EXPECT_EQ(v.LRZPF(2), 0);
    EXPECT_EQ(v.LRZPF(3), 1);
}

TEST_F(Balance, WaterBalanceClosesThroughRainAndDrySpells) {
    auto& v = vdx::vdx1var();
    const float tot0 = v.SBOXTOT_OLD(1);
    testing::internal::CaptureStdout();
    double in = 0.0, out = 0.0, worst = 0.0;
    for (int d = 0; d < 60; ++d) {
        // A wet week with a cloudburst that ponds, then a dry spell.
        const float p = d % 20 < 5 ? 0.006f : (d % 20 == 6 ? 0.05f : 0.0f);
        step(p, 0.004f, 0.002f);
        worst = std::max(worst, std::fabs(static_cast<double>(v.VCRDTGW(1))));
        ASSERT_LT(v.HGW(1), 10.0f) << d;  // the level stays below the surface
        in += v.PGROSSDTGW(1);
        out += v.EICDTGW(1) + v.EPDDTGW(1) + v.TACTDTGW(1) + v.EBSDTGW(1);
    }
    testing::internal::GetCapturedStdout();
    EXPECT_LT(worst, 2e-6);
    EXPECT_NEAR(v.VCRPER(1), 0.0, 2e-5);
    // Storage now = storage then + what came in - what went out.
    const double stored = v.SBOXTOT(1) - tot0 + v.SIC(1) + v.SPDMIC(1) + v.SPDMAC(1);
    EXPECT_NEAR(stored, in - out, 5e-5);
    EXPECT_GT(v.TACTPER(1), 0.0);
    EXPECT_GT(v.EPDPER(1), 0.0);  // the cloudburst ponded
    EXPECT_EQ(v.TEMPCPER(1), -9999.0);  // no temperature in the forcing
    EXPECT_EQ(v.TEMPC_PVDX(1), -9999.0);
    EXPECT_NEAR(v.TACTPER(1), out - (v.EICPER(1) + v.EPDPER(1) + v.EBSPER(1)), 1e-6);
    EXPECT_EQ(v.TACT_PVDX(1), v.TACTPER(1));  // both periods began with the run
    EXPECT_NEAR(v.PGROSS_PVDX(1), in, 1e-6);
}

// The same weather in steps of a quarter day: a rate taken for an amount (or
// the reverse) anywhere in the step's chain shows here and not in daily steps.
TEST_F(Balance, WaterBalanceClosesInQuarterDaySteps) {
    auto& v = vdx::vdx1var();
    auto& c = vdx::tvkctrl();
    c.DTGW = 0.25;
    c.DTGWR = 0.25f;
    const float tot0 = v.SBOXTOT_OLD(1);
    testing::internal::CaptureStdout();
    double in = 0.0, out = 0.0, worst = 0.0;
    for (int s = 0; s < 240; ++s) {
        const int d = s / 4;
        const float p = d % 20 < 5 ? 0.006f : (d % 20 == 6 ? 0.05f : 0.0f);
        vdx::VDX1INIDTGW();
        for (int k = 1; k <= NSV; ++k) force(k, p, 0.004f, 0.002f);
        int ierr = 0;
        vdx::VDX1TOP(1, 0.25f, 0.25f, 1, 1, 0.001f, 0.002f, 1, 1, 0, 0, 1, false, 0, 2e-9, 0, {}, ierr);
        ASSERT_EQ(ierr, 0);
        for (int k = 1; k <= NSV; ++k) {
            v.SPD(k) = v.SPDTP3(k);
            v.SPDMIC(k) = std::min(v.SPD(k), v.VXMU(k));
            v.SPDMAC(k) = v.SPD(k) - v.SPDMIC(k);
            v.RECHASL(k) = std::max(v.QINFDTGW(k), 0.0f) - v.TACTDTGW(k) - v.EBSDTGW(k);
        }
        vdx::VDX1UNSA(0.25f, 0, ierr);
        ASSERT_EQ(ierr, 0);
        for (int k = 1; k <= NSV; ++k) v.QPFM(k) = v.RECHASL(k);
        vdx::VDX1POSTFM_QGRVF(0.25f, 1, 1, 30, 50, true, false, ierr);
        ASSERT_EQ(ierr, 0);
        vdx::VDX1BD(1, ierr);
        ASSERT_EQ(ierr, 0);
        vdx::VDX1OLD();
        c.TIAC += 0.25;
        worst = std::max(worst, std::fabs(static_cast<double>(v.VCRDTGW(1))));
        in += 0.25 * v.PGROSSDTGW(1);
        out += 0.25 * (v.EICDTGW(1) + v.EPDDTGW(1) + v.TACTDTGW(1) + v.EBSDTGW(1));
    }
    testing::internal::GetCapturedStdout();
    EXPECT_LT(worst, 2e-6);
    EXPECT_NEAR(v.VCRPER(1), 0.0, 2e-5);
    const double stored = v.SBOXTOT(1) - tot0 + v.SIC(1) + v.SPDMIC(1) + v.SPDMAC(1);
    EXPECT_NEAR(stored, in - out, 5e-5);
    EXPECT_NEAR(v.PGROSSPER(1), in, 1e-6);
}

TEST_F(Balance, ExtremesOfAProcessWithoutActiveSvats) {
    vdx::vdx1var().ISVACT.fill(0);
    auto& c = vdx::tvkctrl();
    c.LUNINFOSVAT = 1300;
    ASSERT_EQ(OSD_OPEN2(c.LUNINFOSVAT, 1, "info_svat.out", "REPLACE,FORMATTED,SEQUENTIAL"), 0);
    int ierr = 1;
    testing::internal::CaptureStdout();
    vdx::VDX1BD(1, ierr);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(ierr, 0);
    EXPECT_NE(out.find(" max. water loss,     vcr(      0)=**********"), std::string::npos) << out;
    fio::unit(c.LUNINFOSVAT).flush();
    EXPECT_NE(get("info_svat.out").find("max. water creation, vcr(      0)="), std::string::npos);
}

// Runoff and run-on of a sub-step against hand-computed rates, one SVAT per
// case: the ponding above the rim drains through the runoff resistance, the
// surface water above the ponding flows in through the run-on resistance,
// and a run-on resistance above 9998 admits no inflow.
TEST_F(Balance, RunoffAndRunOnFollowTheirResistances) {
    struct Case {
        float pond, vxmu, hsw, roff, ron, qrun, crsw3;
    };
    const Case cases[] = {
        {0.02f, 0.005f, -9999.0f, 1.0f, 1.0f, -0.015f, 1.0f},      // runoff to no surface water
        {0.02f, 0.005f, -9999.0f, 3.0f, 1.0f, -0.005f, 3.0f},      // slower through a higher resistance
        {0.001f, 0.005f, 0.03f, 1.0f, 2.0f, 0.0125f, -1.0f},       // run-on into the micro-relief
        {0.001f, 0.005f, 0.03f, 1.0f, 10000.0f, 0.0f, -1.0f},      // no run-on allowed
        {0.02f, 0.005f, 0.03f, 1.0f, 2.0f, 0.005f, 2.0f},          // surface water above the ponding
        {0.004f, 0.005f, -9999.0f, 1.0f, 1.0f, 0.0f, -1.0f},       // all inside the micro-relief
    };
    auto& v = vdx::vdx1var();
    for (const Case& c : cases) {
        v.ISVACT(1) = 1;
        v.SPDTP3(1) = c.pond;
        v.VXMU(1) = c.vxmu;
        v.HSW(1) = c.hsw < -9998.0f ? c.hsw : v.SURFLSV(1) + c.hsw;
        v.CRUNOFF(1) = c.roff;
        v.CRUNON(1) = c.ron;
        v.CRSW3(1) = -1.0f;
        v.QRUNDTGW(1) = 0.0f;
        vdx::VDX1RUNOFF(0.1f, 2);
        SCOPED_TRACE(c.qrun);
        EXPECT_NEAR(v.QRUNDTSW(1), c.qrun, 1e-6f);
        EXPECT_EQ(v.CRSW3(1), c.crsw3);
        const float pond = c.pond + 0.1f * c.qrun;
        EXPECT_NEAR(v.SPD(1), pond, 1e-7f);
        EXPECT_NEAR(v.SPDMIC(1), std::min(pond, c.vxmu), 1e-7f);
        EXPECT_NEAR(v.SPDMAC(1), pond - std::min(pond, c.vxmu), 1e-7f);
        EXPECT_NEAR(v.QRUNDTGW(1), 0.5f * c.qrun, 1e-6f);
    }
    // Worked values: 0.02 m ponded over a rim of 0.005 m with a resistance
    // of 1 d leaves 0.0185 m after a sub-step of 0.1 d, 0.0135 m of it above
    // the rim.
    v.SPDTP3(1) = 0.02f;
    v.VXMU(1) = 0.005f;
    v.HSW(1) = -9999.0f;
    v.CRUNOFF(1) = 1.0f;
    vdx::VDX1RUNOFF(0.1f, 1);
    EXPECT_NEAR(v.SPD(1), 0.0185f, 1e-7f);
    EXPECT_NEAR(v.SPDMAC(1), 0.0135f, 1e-7f);
    // An inactive SVAT exchanges nothing but keeps its ponding.
    v.ISVACT(2) = 0;
    v.SPDTP3(2) = 0.03f;
    vdx::VDX1RUNOFF(0.1f, 1);
    EXPECT_EQ(v.QRUNDTSW(2), 0.0f);
    EXPECT_NEAR(v.SPD(2), 0.03f, 1e-7f);
}

// The step sums start from zero and the period sums take the step for every
// active SVAT up to the last one, whether all are active or one is not; an
// inactive SVAT keeps its step and period sums as they were.
TEST_F(Balance, PeriodSumsTakeEveryActiveSvatAndPassAnInactiveOne) {
    auto& v = vdx::vdx1var();
    step(0.01f, 0.002f, 0.001f);
    for (int k = 1; k <= NSV; ++k) {
        EXPECT_NEAR(v.PMPER(k), 0.01, 1e-9) << k;
        EXPECT_GT(v.TACTPER(k), 0.0) << k;
        EXPECT_EQ(v.TACTPER(k), v.TACTPER(1)) << k;
        EXPECT_EQ(v.QINFPER(k), v.QINFPER(1)) << k;
        EXPECT_EQ(v.EBSPER(k), v.EBSPER(1)) << k;
    }
    const double pm = v.PMPER(2), tact = v.TACTPER(2), qinf = v.QINFPER(2), ebs = v.EBSPER(2);
    const float pmstep = v.PMDTGW(2), tactstep = v.TACTDTGW(2);
    v.ISVACT(2) = 0;
    step(0.02f, 0.002f, 0.001f);
    EXPECT_EQ(v.PMDTGW(2), pmstep);
    EXPECT_EQ(v.TACTDTGW(2), tactstep);
    EXPECT_EQ(v.PMPER(2), pm);
    EXPECT_EQ(v.TACTPER(2), tact);
    EXPECT_EQ(v.QINFPER(2), qinf);
    EXPECT_EQ(v.EBSPER(2), ebs);
    for (int k : {1, 3}) {
        EXPECT_NEAR(v.PMPER(k), pm + 0.02, 1e-9) << k;
        EXPECT_GT(v.QINFPER(k), qinf) << k;
    }
    EXPECT_EQ(v.TACTPER(3), v.TACTPER(1));
    EXPECT_EQ(v.QINFPER(3), v.QINFPER(1));
    EXPECT_EQ(v.EBSPER(3), v.EBSPER(1));
}

// Each value the next step starts from and the quantity it is copied from
// (the previous-step ponding split and storage coefficient have no reader
// and are not copied).
using OldCopy = std::pair<vesk::Array<float, 1> vdx::VDX1VAR_T::*, vesk::Array<float, 1> vdx::VDX1VAR_T::*>;
const OldCopy kOldCopies[] = {
    {&vdx::VDX1VAR_T::SICOLDDTGW, &vdx::VDX1VAR_T::SIC},
    {&vdx::VDX1VAR_T::SBOXTOT_OLD, &vdx::VDX1VAR_T::SBOXTOT},
    {&vdx::VDX1VAR_T::SRZ_OLD, &vdx::VDX1VAR_T::SRZ},
    {&vdx::VDX1VAR_T::SPDMACOLDDTGW, &vdx::VDX1VAR_T::SPDMAC},
    {&vdx::VDX1VAR_T::SPDMICOLDDTGW, &vdx::VDX1VAR_T::SPDMIC},
    {&vdx::VDX1VAR_T::QINF_OLD, &vdx::VDX1VAR_T::QINFDTGW},
    {&vdx::VDX1VAR_T::QGRVFOLD, &vdx::VDX1VAR_T::QGRVF},
    {&vdx::VDX1VAR_T::EBS_OLD, &vdx::VDX1VAR_T::EBSDTGW},
    {&vdx::VDX1VAR_T::TACT_OLD, &vdx::VDX1VAR_T::TACTDTGW},
    {&vdx::VDX1VAR_T::TEMPSUMOLD, &vdx::VDX1VAR_T::TEMPSUMSV},
    {&vdx::VDX1VAR_T::SGW_OLD, &vdx::VDX1VAR_T::SGW},
};

// The values the next step starts from are copied for every active SVAT,
// each from its own quantity and every box of the column, whether all are
// active or one is not; an inactive SVAT keeps its copies as they were.
TEST_F(Balance, StepStartCopiesTakeEveryActiveSvatAndPassAnInactiveOne) {
    auto& v = vdx::vdx1var();
    const auto& copies = kOldCopies;
    const int nbox = vdx::unsatb().NBOX;
    ASSERT_GE(nbox, 2);
    // A value of its own for every quantity, SVAT and box, and a round.
    auto fill = [&](float round) {
        int i = 0;
        for (const auto& [old, now] : copies) {
            ++i;
            for (int k = 1; k <= NSV; ++k) (v.*now)(k) = round + 0.01f * static_cast<float>(i) + 0.001f * k;
        }
        for (int k = 1; k <= NSV; ++k)
            for (int b = 1; b <= nbox; ++b) v.SSD(b, k) = -(round + 0.1f * b + 0.001f * k);
    };
    fill(1.0f);
    vdx::VDX1OLD();
    for (const auto& [old, now] : copies)
        for (int k = 1; k <= NSV; ++k) EXPECT_EQ((v.*old)(k), (v.*now)(k)) << k;
    for (int k = 1; k <= NSV; ++k)
        for (int b = 1; b <= nbox; ++b) EXPECT_EQ(v.SBOXOLD(b, k), v.SSD(b, k)) << b << " " << k;

    v.ISVACT(2) = 0;
    fill(2.0f);
    vdx::VDX1OLD();
    int i = 0;
    for (const auto& [old, now] : copies) {
        ++i;
        EXPECT_EQ((v.*old)(1), (v.*now)(1)) << i;
        EXPECT_EQ((v.*old)(3), (v.*now)(3)) << i;
        EXPECT_EQ((v.*old)(2), 1.0f + 0.01f * static_cast<float>(i) + 0.002f) << i;
    }
    for (int b = 1; b <= nbox; ++b) {
        EXPECT_EQ(v.SBOXOLD(b, 1), v.SSD(b, 1)) << b;
        EXPECT_EQ(v.SBOXOLD(b, 3), v.SSD(b, 3)) << b;
        EXPECT_EQ(v.SBOXOLD(b, 2), -(1.0f + 0.1f * b + 0.002f)) << b;
    }
}

// A whole step's end, the balance and then the copies, leaves every old
// value at the step's value on the active SVATs and passes an inactive one;
// a later call of the copies alone takes every value again.
TEST_F(Balance, StepEndLeavesEveryOldValueAtTheStepsValue) {
    auto& v = vdx::vdx1var();
    const auto& copies = kOldCopies;
    const int nbox = vdx::unsatb().NBOX;
    constexpr float kMark = 123.0f;
    v.ISVACT(2) = 0;
    for (const auto& [old, now] : copies) (v.*old)(2) = kMark;
    for (int b = 1; b <= nbox; ++b) v.SBOXOLD(b, 2) = kMark;
    // A wet day: storages, infiltration and evaporation all move.
    step(0.02f, 0.002f, 0.003f);
    for (const int k : {1, 3}) {
        int i = 0;
        for (const auto& [old, now] : copies) {
            ++i;
            EXPECT_EQ((v.*old)(k), (v.*now)(k)) << "pair " << i << ", k=" << k;
        }
        for (int b = 1; b <= nbox; ++b) EXPECT_EQ(v.SBOXOLD(b, k), v.SSD(b, k)) << b << " " << k;
    }
    for (const auto& [old, now] : copies) EXPECT_EQ((v.*old)(2), kMark);
    for (int b = 1; b <= nbox; ++b) EXPECT_EQ(v.SBOXOLD(b, 2), kMark) << b;

    int i = 0;
    for (const auto& [old, now] : copies) (v.*now)(1) = 0.5f + 0.01f * static_cast<float>(++i);
    for (int b = 1; b <= nbox; ++b) v.SSD(b, 1) = -0.1f * static_cast<float>(b);
    vdx::VDX1OLD();
    i = 0;
    for (const auto& [old, now] : copies) EXPECT_EQ((v.*old)(1), 0.5f + 0.01f * static_cast<float>(++i)) << i;
    for (int b = 1; b <= nbox; ++b) EXPECT_EQ(v.SBOXOLD(b, 1), -0.1f * static_cast<float>(b)) << b;
}

// A year of daily steps on three SVATs: wet weeks, cloudbursts that pond
// above the micro-relief, dry spells with sprinkling from groundwater, and
// ponding that runs off (two resistances) or takes in surface water. Every
// step of every SVAT closes its balance to rounding, and the storage at the
// end is the storage at the start plus everything that crossed the column.
TEST_F(Balance, AYearWithPondingRunoffAndSprinklingClosesForEverySvat) {
    auto& v = vdx::vdx1var();
    vdx::lusetb().SPLOSSLU(1) = 0.1f;
    v.CRUNOFF(1) = 1.0f;
    v.CRUNOFF(2) = 4.0f;
    v.CRUNON(1) = v.CRUNON(2) = 1.0f;
    v.CRUNON(3) = 2.0f;
    double start[NSV + 1], in[NSV + 1] = {}, worst = 0.0, flood = 0.0;
    for (int k = 1; k <= NSV; ++k) start[k] = v.SBOXTOT_OLD(k) + v.SIC(k) + v.SPD(k);
    testing::internal::CaptureStdout();
    for (int d = 1; d <= 365; ++d) {
        vdx::VDX1INIDTGW();
        // A flood of the surface water stands above the micro-relief rim of
        // SVAT 3 for three days.
        v.HSW(3) = d >= 30 && d < 33 ? v.SURFLSV(3) + 0.004f : -9999.0f;
        const bool summer = d > 120 && d < 260;
        float p = d % 20 < 5 ? 0.004f : 0.0f;
        if (d % 45 == 7) p = 0.06f;  // cloudburst
        if (summer && d % 20 >= 5) p = 0.0f;
        for (int k = 1; k <= NSV; ++k) {
            // A gift of 20 mm every ten days of the summer, on SVAT 1 only.
            const float spr = k == 1 && summer && d % 10 == 0 ? 0.02f : 0.0f;
            force(k, p, summer ? 0.004f : 0.001f, summer ? 0.003f : 0.001f, spr);
        }
        advance(true);
        if (d >= 30 && d < 33) flood += v.QRUNDTGW(3);
        for (int k = 1; k <= NSV; ++k) {
            worst = std::max(worst, std::fabs(static_cast<double>(v.VCRDTGW(k))));
            ASSERT_LT(v.HGW(k), v.SURFLSV(k)) << d;
            in[k] += static_cast<double>(v.PGROSSDTGW(k)) + v.QRUNDTGW(k) - v.QSPGWDTGW(k) + v.QGRVF(k) -
                     v.EICDTGW(k) - v.EPDDTGW(k) - v.TACTDTGW(k) - v.EBSDTGW(k);
        }
    }
    testing::internal::GetCapturedStdout();
    EXPECT_LT(worst, 5e-6);
    for (int k = 1; k <= NSV; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(v.VCRPER(k), 0.0, 1e-4);
        const double now = v.SBOXTOT(k) + v.SIC(k) + v.SPD(k);
        EXPECT_NEAR(now - start[k], in[k], 2e-4);
        EXPECT_GT(v.EPDPER(k), 0.0);  // the cloudbursts ponded
    }
    // Runoff is drawn by the resistance: four times the resistance, less
    // runoff per day of ponding; the surface water of SVAT 3 flows in.
    EXPECT_LT(v.QRUNPER(1), 0.0);
    EXPECT_LT(v.QRUNPER(2), 0.0);
    EXPECT_LT(v.QRUNPER(1), v.QRUNPER(2));
    EXPECT_GT(flood, 0.0);
    EXPECT_NEAR(v.PGWPER(1), 13 * 0.02, 1e-6);
    EXPECT_NEAR(v.QSPGWPER(1), 13 * 0.02, 1e-6);
    EXPECT_EQ(v.PGWPER(2), 0.0);
}

// Levels above the surface at the start of the day: the top system holds the
// column's water above the surface as ponding, rain falls on it, it runs
// off and evaporates. The full column sheds that water too, so its balance
// closes whether the level stays above the surface or drops below it.
TEST_F(Balance, AColumnFullToTheSurfaceShedsWhatRunsOff) {
    struct Case {
        // Level above the surface (m); rain, evaporation demand and
        // drainage (m/d, + in).
        float above, rain, epot, drain;
    };
    const Case cases[] = {
        {0.05f, 0.0f, 0.0f, 0.0f},      // runs off, stays above the surface
        {0.05f, 0.004f, 0.001f, 0.0f},  // rain on the ponding, some evaporates
        {0.003f, 0.0f, 0.0f, -0.01f},   // drained below the surface, ponding left in the micro-relief
    };
    auto& v = vdx::vdx1var();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.above);
        // Settle the column at the level: storages of that level, ponding
        // equal to the water above the surface, as a step ends.
        for (int k = 1; k <= NSV; ++k) {
            v.CRUNOFF(k) = 1.0f;
            v.CRUNON(k) = 1.0f;
            v.SIC(k) = v.SPD(k) = 0.0f;
            v.HGW(k) = v.HGWOLD(k) = v.SURFLSV(k) + c.above;
            v.DPGWSV(k) = v.DPGW_OLD(k) = -c.above;
            v.IGW(k) = -1;
            v.FIGW(k) = 1.0f - c.above / 0.1f;
        }
        int ierr = 0;
        testing::internal::CaptureStdout();
        vdx::VDX1INIDTGW();
        vdx::VDX1BD(1, ierr);
        ASSERT_EQ(ierr, 0);
        vdx::VDX1OLD();
        ASSERT_NEAR(v.SPONDGW(1), c.above, 1e-6f);
        const float tot0 = v.SBOXTOT(1);

        vdx::VDX1INIDTGW();
        for (int k = 1; k <= NSV; ++k) {
            force(k, c.rain, 0.0f, c.epot);
            v.QDRDTGW(k) = c.drain;
        }
        advance(true);
        testing::internal::GetCapturedStdout();
        EXPECT_LT(v.QRUNDTGW(1), 0.0f);
        EXPECT_LT(std::fabs(v.VCRDTGW(1)), 2e-6f);
        // What the surface shed left the column: its storage changed by the
        // top recharge, which is what the flow model is handed.
        EXPECT_NEAR(v.SBOXTOT(1) - tot0, v.RECHASL(1) + c.drain, 2e-6f);
        EXPECT_NEAR(v.RECHASL(1), v.PNETDTGW(1) - v.EPDDTGW(1) + v.QRUNDTGW(1) - v.EBSDTGW(1), 1e-7f);
        if (c.drain < 0.0f) {
            EXPECT_GT(v.DPGWSV(1), 0.0f);
            EXPECT_EQ(v.SPD(1), 0.0f);  // the ponding went with the column
        } else {
            EXPECT_LT(v.DPGWSV(1), 0.0f);
        }
    }
}

// The step's box storages: a column whose two rows were summed without a
// line takes them from the sums, the others from the box function, and
// every line comes where all the row sums first and then every column's
// storages in column order put it. Columns 1 and 3 have a box out of its
// range (each row sum and each storage writes a line for it), column 2 not.
TEST_F(Balance, StepBoxStoragesKeepTheirValuesAndTheLinesOfEveryRowSumFirst) {
    auto& v = vdx::vdx1var();
    constexpr int IG = 4;
    constexpr float FR = 0.375f;
    const int odd[] = {1, 3};
    for (int k = 1; k <= NSV; ++k) {
        v.IGW(k) = v.IGW_OLD(k) = IG;
        v.FIGW(k) = FR;
        for (int b = 1; b <= 3; ++b) v.IPRZ(b, k) = 20;
    }
    for (int k : odd) v.FIPRZ(2, k) = 1.05f;
    // What the box function gives at the level, before anything moves.
    float want[4][4] = {};
    for (int k = 1; k <= NSV; ++k)
        for (int b = 1; b <= 3; ++b) {
            const float s0 = vdx::SVGWLNFU(b, IG, k), s1 = vdx::SVGWLNFU(b, IG + 1, k);
            want[k][b] = s0 + (s1 - s0) * FR;
        }
    // Each line goes out at once: the log as it stands is read.
    auto log = [this] { return get("vdx/info/info_svgwln.out"); };
    // The columns of the lines of the boxes out of range from FROM on.
    auto columns = [](const std::string& text, std::size_t from) {
        std::string ks;
        for (std::size_t at = text.find("Value  fip_5, b= 2", from); at != std::string::npos;
             at = text.find("Value  fip_5, b= 2", at + 1))
            ks += text.substr(text.find(",k=", at) + 3, 10) + ";";
        return ks;
    };
    auto clear_rows = [&v] {
        for (int k = 1; k <= NSV; ++k)
            for (int g = -2; g <= IGMAX; ++g) vdx::sgwln_put(vdx::unsatb(), v, k, g, 0.0f);
    };
    const std::string sums = "       101;       101;       103;       103;";
    // The storages alone, as the step takes them once its rows are summed.
    const std::size_t start = log().size();
    clear_rows();
    vdx::sgwln_hold_begin(NSV);
    for (int k = 1; k <= NSV; ++k) {
        vdx::VDX1SGWLNKIG(k, IG);
        vdx::VDX1SGWLNKIG(k, IG + 1);
    }
    vdx::sgwln_hold_end();
    for (int k = 1; k <= NSV; ++k) {
        vdx::svgwln_level_storages(k, IG, FR);
        for (int b = 1; b <= 3; ++b) EXPECT_EQ(v.SSD(b, k), want[k][b]) << "k=" << k << ", box " << b;
    }
    const std::string before = log();
    EXPECT_EQ(columns(before, start), sums + sums) << before;

    // The step's end writes the same lines in the same order.
    clear_rows();
    vdx::sgwln_hold_begin(NSV);
    testing::internal::CaptureStdout();
    int ierr = 0;
    vdx::VDX1BD(1, ierr);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(ierr, 0);
    const std::string after = log();
    ASSERT_EQ(after.rfind(before, 0), 0u) << after;
    EXPECT_EQ(columns(after, before.size()), sums + sums) << after;
}

// Over several blocks of columns, a part block and a block with an inactive
// column among them, each column's step changes, period sums and balance
// are its own: columns under the same rain end equal bit for bit, wherever
// they lie, and the inactive one keeps what it had.
TEST_F(BalanceBlocks, EachColumnSumsItsOwnStepAcrossTheBlocks) {
    auto& v = vdx::vdx1var();
    constexpr int kRains = 7;
    auto rain = [](int k) { return 0.002f * static_cast<float>(k % kRains + 1); };
    auto day = [&] {
        vdx::VDX1INIDTGW();
        for (int k = 1; k <= NSV; ++k) force(k, rain(k), 0.002f, 0.001f);
        advance(false);
    };
    const int idle = vdx::kHeadBlock + 7;
    testing::internal::CaptureStdout();
    day();
    const double pm = v.PMPER(idle), vcr = v.VCRPER(idle), dec = v.DECSPER(1, idle), qm = v.QMPER(1, idle);
    v.ISVACT(idle) = 0;
    day();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(v.PMPER(idle), pm);
    EXPECT_EQ(v.VCRPER(idle), vcr);
    EXPECT_EQ(v.DECSPER(1, idle), dec);
    EXPECT_EQ(v.QMPER(1, idle), qm);
    // Columns 1..kRains (all in the first block) hold each rain once.
    for (int k = kRains + 1; k <= NSV; ++k) {
        if (k == idle) continue;
        const int r = (k - 1) % kRains + 1;
        EXPECT_NEAR(v.PMPER(k), 2.0 * rain(k), 1e-7) << k;
        EXPECT_EQ(v.PMPER(k), v.PMPER(r)) << k;
        EXPECT_EQ(v.PGROSSPER(k), v.PGROSSPER(r)) << k;
        EXPECT_EQ(v.TACTPER(k), v.TACTPER(r)) << k;
        EXPECT_EQ(v.QINFPER(k), v.QINFPER(r)) << k;
        EXPECT_EQ(v.VCRPER(k), v.VCRPER(r)) << k;
        EXPECT_EQ(v.DECSICPER(k), v.DECSICPER(r)) << k;
        EXPECT_EQ(v.QINFDTGW(k), v.QINFDTGW(r)) << k;
        for (int b = 1; b <= 3; ++b) {
            EXPECT_EQ(v.DECSPER(b, k), v.DECSPER(b, r)) << k << " " << b;
            EXPECT_EQ(v.QMPER(b, k), v.QMPER(b, r)) << k << " " << b;
            EXPECT_EQ(v.SBOXOLD(b, k), v.SBOXOLD(b, r)) << k << " " << b;
        }
    }
    // The rains differ enough for the sums to tell the columns apart.
    EXPECT_NE(v.QMPER(1, 1), v.QMPER(1, 2));
    EXPECT_NE(v.DECSPER(1, 1), v.DECSPER(1, 2));
    EXPECT_NE(v.VCRPER(1), v.VCRPER(2));
}
}  // namespace
