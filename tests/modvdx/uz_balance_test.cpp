// Whole flow-model steps of one column: top system, the unsaturated zone and
// its level, and the end-of-step balance, with rain, dry spells and ponding.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "lusetb.hpp"
#include "uz_column.hpp"
#include "vdx1bd.hpp"
#include "vdx1gwln.hpp"
#include "vdx1postfm.hpp"
#include "vdx1prep.hpp"
#include "vdx1top.hpp"
#include "vdx1unsa.hpp"

namespace {

class Balance : public UzColumn {
protected:
    Balance() {
        auto& u = vdx::unsatb();
        for (auto* a : {&u.FBYPASS, &u.BETA2SPU, &u.FPRZ0, &u.FPRZ50, &u.FPRZ100}) {
            a->allocate(1);
            a->fill(0.0f);
        }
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
        u.VTOPTB.allocate({-2, IGMAX}, {-10, 42}, {1, 1}, {1, 10});
        u.VTOPTB.fill(-2.0f);
        auto& l = vdx::lusetb();
        l = vdx::LUSETB_T{};
        l.ICMDLLU.allocate(1);
        l.ICMDLLU(1) = 0;
        for (auto* a : {&l.SPLOSSLU, &l.ALBEDOLU, &l.H1LU, &l.H2LU, &l.H3HLU, &l.H3LLU, &l.H4LU, &l.TPOTHLU,
                        &l.TPOTLLU, &l.ALPHAWETCRITLU, &l.ALPHADRYCRITLU}) {
            a->allocate(1);
            a->fill(1.0f);
        }
        l.H1LU(1) = -0.1f;
        l.H2LU(1) = -0.25f;
        l.H3HLU(1) = l.H3LLU(1) = -4.0f;
        l.H4LU(1) = -8.0f;
        for (int i = 0; i <= 100; ++i) {
            l.RDTBLU.push_back(0.01 * i);
            l.RDTBLU.push_back(0.01 * i);
        }
        auto& c = vdx::tvkctrl();
        c.DTGW = 1.0;
        vdx::vdx1var().TEMPGWSV.fill(-9999.0f);
        c.TIAC = 100.0;
        c.IYBG = 2000;
        vdx::vdx1var().GWCPL(1) = 0;  // the column alone: no flow model
        auto& v = vdx::vdx1var();
        v.LUSV(1) = 1;
        v.IVGKIND(1) = 1;
        v.USCL3SV(1) = 1.0f;
        v.QINFSV(1) = 0.02f;
        v.VXMU(1) = 0.002f;
        v.HSW(1) = -9999.0f;
        v.SLCV(1) = 0.6f;
        v.SICCAP(1) = 0.001f;
        v.DPGWSV(1) = v.DPGW_OLD(1) = 0.7f;
        v.IGW(1) = v.IGW_OLD(1) = 3;
        v.FIGW(1) = 0.5f;
        v.HGW(1) = v.HGWOLD(1) = 9.3f;
        v.LRZDRY(1) = 1;
        for (int b = 1; b <= 2; ++b) v.SSD(b, 1) = 0.5f * (stor(b, 3, 20) + stor(b, 4, 20));
        v.SSD(3, 1) = 0.0f;
        for (int b = 1; b <= 3; ++b) v.SBOXOLD(b, 1) = v.SSD(b, 1);
        v.SBOXTOT_OLD(1) = v.SSD(1, 1) + v.SSD(2, 1);
        v.SRZ_OLD(1) = v.SSD(1, 1);
    }
    ~Balance() override { vdx::lusetb() = vdx::LUSETB_T{}; }

    // One daily step with rain P, transpiration and soil evaporation demand.
    void step(float p, float tpot, float epot) {
        auto& v = vdx::vdx1var();
        int ierr = 0;
        vdx::VDX1INIDTGW();
        v.PSV(1) = v.PINSV(1) = p;
        v.TPOTSV(1) = tpot;
        v.EICPOTSV(1) = v.EPDPOTSV(1) = v.EBSPOTSV(1) = epot;
        vdx::VDX1TOP(1, 1.0f, 1.0f, 1, 1, 0.001f, 0.002f, 1, 1, 0, 0, 1, false, 0, 2e-9, 0, {}, ierr);
        ASSERT_EQ(ierr, 0);
        // The driver's runoff step leaves the ponding where it is.
        v.SPD(1) = v.SPDTP3(1);
        v.SPDMIC(1) = std::min(v.SPD(1), v.VXMU(1));
        v.SPDMAC(1) = v.SPD(1) - v.SPDMIC(1);
        v.RECHASL(1) = std::max(v.QINFDTGW(1), 0.0f) - v.TACTDTGW(1) - v.EBSDTGW(1);
        vdx::VDX1UNSA(1.0f, 0, ierr);
        ASSERT_EQ(ierr, 0);
        v.QPFM(1) = v.RECHASL(1);
        vdx::VDX1POSTFM_QGRVF(1.0f, 1, 1, 30, 50, true, false, ierr);
        ASSERT_EQ(ierr, 0);
        vdx::VDX1BD(1, ierr);
        ASSERT_EQ(ierr, 0);
        vdx::VDX1OLD();
        vdx::tvkctrl().TIAC += 1.0;
    }
};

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

TEST_F(Balance, ExtremesOfAProcessWithoutActiveSvats) {
    vdx::vdx1var().ISVACT(1) = 0;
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

}  // namespace
