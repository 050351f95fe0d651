// Flexible drainage control of one unit of two SVATs.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "flexdrain.hpp"
#include "tvk_data.hpp"
#include "tvk_msg.hpp"
#include "unsatb.hpp"
#include "vdx1prep.hpp"
#include "vdx1var.hpp"
#include "vdx_fixture.hpp"

namespace {

class FlexDrain : public VdxDir {
protected:
    FlexDrain() {
        vdx::vdx1var() = vdx::VDX1VAR_T{};
        auto& t = vdx::tvkvar();
        t.NXK = t.NUK = 2;
        vdx::unsatb().NBOX = 1;
        int ierr = 0;
        vdx::VDX1AL(0, ierr);
        auto& v = vdx::vdx1var();
        auto& c = vdx::tvkctrl();
        c.DTGW = 1.0;
        c.TDAYF = 151.0f;
        for (int k = 1; k <= 2; ++k) {
            v.WCTRL(k) = 1;
            v.ICAP(k) = -1.0f;
            v.LUSV(k) = k;  // land-use tables are indexed by land use
            v.AREASV(k) = 10000.0f;
            v.HGW(k) = 7.0f;
            v.LVTARH(k) = 9.0f;
            v.LVTARL(k) = 8.5f;
            v.LAI(k) = 0.0f;
            v.LVBT(k, 1) = v.LVBT(k, 2) = v.LVBT(k, 3) = -9999.0f;
            v.LVBT(k, 4) = 8.0f;
            v.RDRN(k, 4) = 10.0f;
            v.IFACT(k, 4) = 2.0f;
            v.T1_H2L_TARLU(k) = v.T2_L2H_TARLU(k) = v.T3_H2L_TARLU(k) = v.T4_L2H_TARLU(k) = 366.0f;
            v.TBEGICAPSUBLU(k) = v.TENDICAPSUBLU(k) = 366.0f;
            v.TRELWETSUBLU(k) = 1.0f;
            v.DPGWCMSUBLU(k) = -9999.0f;
            v.IOPTNOJ(k) = 0;
        }
        v.ICAP(1) = 0.005787f;  // m3/s: supply of 0.5 m above the bottom
        ierr = 9;
        vdx::TERVIK_FLEXUNITS(ierr);
        EXPECT_EQ(ierr, 0);
    }
    ~FlexDrain() override {
        vdx::vdx1var() = vdx::VDX1VAR_T{};
        vdx::unsatb() = vdx::UNSATB_T{};
    }
    int run() {
        int ierr = 9;
        testing::internal::CaptureStdout();
        vdx::TERVIK_FLEXDRAIN(ierr);
        out_ = testing::internal::GetCapturedStdout();
        return ierr;
    }
    std::string out_;
};

TEST_F(FlexDrain, SupplyUpToTheCapacityOfTheUnit) {
    auto& v = vdx::vdx1var();
    v.TBEGICAPSUBLU(1) = 100.0f;  // the supply period is on
    ASSERT_EQ(run(), 0);
    // Supply (H - 8)/(10 x 2) m/d on 2 ha equals the capacity at H = 8.5.
    EXPECT_EQ(v.HFDTAR(1), 9.0f);  // no leaves: wet enough for the high target
    EXPECT_NEAR(v.HFD(1), 8.5f, 0.01f);
    EXPECT_EQ(v.HFD(2), v.HFD(1));
    EXPECT_NEAR(v.QSUBKDTGW(1), 0.025f, 5e-4f);
    EXPECT_EQ(v.QDRDTGW(1), v.QSUBKDTGW(1));
    EXPECT_NEAR(v.QSUBIKCDTGW(1), 0.005787f, 1e-4f);
    EXPECT_EQ(v.QDRMODDTGW(1), 0.0f);
}

// The next step starts the control's step sums from +0 again.
TEST_F(FlexDrain, TheStepStartClearsWhatTheControlSummed) {
    auto& v = vdx::vdx1var();
    vdx::tvkctrl().SUBIRRIGATION_MDL = 1;
    v.TBEGICAPSUBLU(1) = 100.0f;
    ASSERT_EQ(run(), 0);
    ASSERT_GT(v.QSUBKDTGW(1), 0.0f);
    ASSERT_GT(v.QSUBIKCDTGW(1), 0.0f);
    vdx::VDX1INIDTGW();
    for (auto* a : {&v.QDRMODDTGW, &v.QDRMODMAXDTGW, &v.QSUBKDTGW, &v.QSUBIKCDTGW})
        for (int k = 1; k <= 2; ++k) EXPECT_EQ(std::bit_cast<std::uint32_t>((*a)(k)), 0u) << k;
}

TEST_F(FlexDrain, OutsideThePeriodNothingIsSupplied) {
    auto& v = vdx::vdx1var();
    ASSERT_EQ(run(), 0);
    EXPECT_NEAR(v.HFD(1), 8.0f, 0.01f);
    EXPECT_NEAR(v.QSUBIKCDTGW(1), 0.0f, 1e-5f);
}

TEST_F(FlexDrain, ATargetAtTheBottomPreventsNothing) {
    auto& v = vdx::vdx1var();
    for (int k = 1; k <= 2; ++k) {
        v.LVTARH(k) = v.LVTARL(k) = 8.0f;
        v.HGW(k) = 8.8f;
    }
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(v.HFD(1), 8.0f);
    EXPECT_EQ(v.QDRMODDTGW(1), 0.0f);
    EXPECT_FLOAT_EQ(v.QSUBKDTGW(1), -0.08f);  // plain drainage at the bottom
    EXPECT_EQ(v.QDRDTGW(1), 0.0f);
    EXPECT_FLOAT_EQ(v.QDRMODMAXDTGW(1), 0.08f);
}

TEST_F(FlexDrain, WetCropAndSeasonChooseTheLowTarget) {
    auto& v = vdx::vdx1var();
    v.LAI(1) = 3.0f;
    v.TRELWET_DTSW(1) = 0.8f;  // wet stress: below the required 1
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(v.HFDTAR(1), 8.5f);
    v.TRELWET_DTSW(1) = 1.0f;
    v.T1_H2L_TARLU(1) = 100.0f;  // after the switch to low on day 100
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(v.HFDTAR(1), 8.5f);
}

TEST_F(FlexDrain, Errors) {
    auto& v = vdx::vdx1var();
    v.LVTARH(1) = 7.5f;
    EXPECT_EQ(run(), -1);
    EXPECT_NE(out_.find(" High target level below bottom in kc,sys=1 4"), std::string::npos) << out_;
    v.LVTARH(1) = 9.0f;
    v.LVBT(1, 4) = -9999.0f;
    EXPECT_EQ(run(), -1);
    EXPECT_NE(out_.find(" No drainage control system in kc =1"), std::string::npos);
    // The unit's supply is booked on its collector, a SVAT and a layer of
    // the coupling; a collector outside it stops the run.
    v.LVBT(1, 4) = 8.0f;
    v.TBEGICAPSUBLU(1) = 100.0f;
    auto& t = vdx::tvkvar();
    t.NNAB.allocate(2);
    t.NLAB.allocate(2);
    t.QLAYFLEX.allocate(2, 3);
    t.QLAYFLEX.fill(0.0);
    t.NNAB(1) = 2;
    t.NLAB(1) = 3;
    EXPECT_EQ(run(), 0);
    EXPECT_NEAR(t.QLAYFLEX(2, 3), 0.005787 * 86400.0, 10.0);
    for (const auto& [nab, lab] : {std::pair{3, 1}, std::pair{1, 4}, std::pair{1, 0}}) {
        t.NNAB(1) = nab;
        t.NLAB(1) = lab;
        EXPECT_EQ(run(), -1) << nab << " " << lab;
        EXPECT_NE(out_.find(" Supply collector outside the coupling in kc,nnab,nlab=1 " + std::to_string(nab) + " " +
                            std::to_string(lab)),
                  std::string::npos)
            << out_;
    }
    t.NNAB.deallocate();
    t.NLAB.deallocate();
    t.QLAYFLEX.deallocate();
    v.ICAP(2) = 0.0f;
    int ierr = 0;
    testing::internal::CaptureStdout();
    vdx::TERVIK_FLEXUNITS(ierr);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("For i=         1 Two k with qcap>=0. k=         1         2"),
              std::string::npos);
    EXPECT_EQ(ierr, -1);
}

// A unit number beyond the SVATs leaves a unit without the SVAT that holds
// its capacity; it is refused before any list of units is made.
TEST_F(FlexDrain, MoreUnitsThanSvatsAreRefused) {
    auto& v = vdx::vdx1var();
    for (const int unit : {3, 999999999}) {
        v.WCTRL(2) = unit;
        int ierr = 0;
        testing::internal::CaptureStdout();
        vdx::TERVIK_FLEXUNITS(ierr);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(ierr, -1) << unit;
        EXPECT_NE(out.find(" Water-control unit" + vdx::fmt1("I10", unit) +
                           " of grvsub_svat.inp above the number of SVATs         2"),
                  std::string::npos)
            << out;
        EXPECT_EQ(vdx::flexunits().NSUBSYS, 0);
    }
}

}  // namespace
