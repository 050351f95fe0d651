// Period and post-processor sums: zeroing, and the in-memory save and
// restore of the period sums with the land-use state of each SVAT.
#include <gtest/gtest.h>

#include "tvk_data.hpp"
#include "unsatb.hpp"
#include "vdx1cumper.hpp"
#include "vdx1var.hpp"

using namespace vdx;

namespace {

class CumPer : public ::testing::Test {
protected:
    CumPer() {
        tvkvar() = TVKVAR_T{};
        tvkvar().NXK = 3;
        unsatb().NBOX = 2;
        // with the post-processor, whose sums are kept only while it runs
        tvkctrl().POSTVDX_OPT = 1;
        int ierr = 0;
        VDX1AL(0, ierr);
        EXPECT_EQ(ierr, 0);
        auto& t = tvkvar();
        t.CUMLAY1.allocate(3, 2);
        t.CUMLAY2.allocate(3, 2);
        for (auto* a : {&t.DRNCUMOUT, &t.DRNCUMIN, &t.DRNPVDXOUT, &t.DRNPVDXIN}) a->allocate(3, 5, 2);
    }
    ~CumPer() override { tvkctrl().POSTVDX_OPT = 0; }
};

// The post-processor's sums exist while the post-processor or the run-on
// to the surface water reads them, and zeroing them without either is no
// fault.
TEST_F(CumPer, PostProcessorSumsOnlyWhileSomethingReadsThem) {
    struct Case {
        int postvdx, nlswk;
        bool kept;
    };
    for (const Case& e : {Case{0, 0, false}, Case{1, 0, true}, Case{2, 0, true}, Case{0, 4, true}}) {
        tvkctrl().POSTVDX_OPT = e.postvdx;
        tvkvar().NLSWK = e.nlswk;
        int ierr = 0;
        VDX1AL(0, ierr);
        ASSERT_EQ(ierr, 0);
        auto& v = vdx1var();
        SCOPED_TRACE(testing::Message() << "postvdx_opt " << e.postvdx << ", run-on SVATs " << e.nlswk);
        EXPECT_EQ(v.QRUN_PVDX.allocated(), e.kept);
        EXPECT_EQ(v.TEMPC_PVDX.allocated(), e.kept);
        EXPECT_TRUE(v.TEMPCPER.allocated());  // the model's own period sums always
        VDX1INICUMPER_PVDX();
        if (e.kept) {
            EXPECT_EQ(v.QRUN_PVDX(3), 0.0);
        }
    }
}

TEST_F(CumPer, ZeroingTouchesOnlyItsOwnSums) {
    auto& v = vdx1var();
    auto& t = tvkvar();
    v.TACTPER(2) = 1.5;
    v.QINFCCPER(1) = 0.5f;
    v.QMPER(2, 3) = 2.0;
    v.ETACTPER(3) = 4.0;
    v.QGRVFBOTPER(1) = -9999.0;  // a period total like the others
    t.CUMLAY1(1, 2) = 7.0;
    t.DRNCUMIN(3, 5, 2) = 8.0;
    v.TACT_PVDX(2) = 3.0;
    t.DRNPVDXOUT(1, 1, 1) = 9.0;
    VDX1INICUMPER();
    EXPECT_EQ(v.TACTPER(2), 0.0);
    EXPECT_EQ(v.QINFCCPER(1), 0.0f);
    EXPECT_EQ(v.QMPER(2, 3), 0.0);
    EXPECT_EQ(v.ETACTPER(3), 0.0);
    EXPECT_EQ(v.QGRVFBOTPER(1), 0.0);
    EXPECT_EQ(t.CUMLAY1(1, 2), 0.0);
    EXPECT_EQ(t.DRNCUMIN(3, 5, 2), 0.0);
    EXPECT_EQ(v.TACT_PVDX(2), 3.0);  // the post-processor's sums run on
    EXPECT_EQ(t.DRNPVDXOUT(1, 1, 1), 9.0);
    VDX1INICUMPER_PVDX();
    EXPECT_EQ(v.TACT_PVDX(2), 0.0);
    EXPECT_EQ(t.DRNPVDXOUT(1, 1, 1), 0.0);
}

TEST_F(CumPer, RestoreGivesBackTheSavedValuesAndShapes) {
    auto& v = vdx1var();
    auto& t = tvkvar();
    v.PMPER(1) = 0.25;
    v.DECSPER(2, 3) = -0.125;
    t.CUMLAY2(3, 1) = 6.0;
    v.LUSV(2) = 4;
    v.IROTSV(2) = 2;
    v.QINF_PVDX(1) = 5.0;
    t.DRNCUMOUT.deallocate();  // not in use at the save
    VDX1CUMPER_SAVE();
    v.PMPER(1) = 9.0;
    v.DECSPER(2, 3) = 9.0;
    t.CUMLAY2(3, 1) = 9.0;
    v.LUSV(2) = 9;
    v.IROTSV(2) = 9;
    t.DRNCUMOUT.allocate(3, 5, 2);
    t.CUMLAY1.allocate(3, 4);  // the layer count grew after the save
    VDX1CUMPER_RESTORE();
    VDX1INICUMPER_PVDX();
    EXPECT_EQ(v.PMPER(1), 0.25);
    EXPECT_EQ(v.DECSPER(2, 3), -0.125);
    EXPECT_EQ(t.CUMLAY2(3, 1), 6.0);
    EXPECT_EQ(v.LUSV(2), 4);
    EXPECT_EQ(v.IROTSV(2), 2);
    EXPECT_FALSE(t.DRNCUMOUT.allocated());
    EXPECT_EQ(t.CUMLAY1.extent(2), 2);
    EXPECT_EQ(v.QINF_PVDX(1), 0.0);
}

}  // namespace
