// Allocation of the per-SVAT arrays and their starting values.
#include <gtest/gtest.h>

#include "tvk_data.hpp"
#include "unsatb.hpp"
#include "vdx1var.hpp"

namespace {

// The model's data are globals shared by the tests in this process, so the fixture resets them
// both before and after each test. The array extents are not arguments of VDX1AL: al() puts the
// SVAT count and the box count into the globals first, then passes only the save option and
// returns the error code.
class Vdx1Var : public ::testing::Test {
protected:
    Vdx1Var() { reset(); }
    ~Vdx1Var() override { reset(); }
    static void reset() {
        vdx::vdx1var() = vdx::VDX1VAR_T{};
        vdx::tvkvar() = vdx::TVKVAR_T{};
        vdx::unsatb() = vdx::UNSATB_T{};
    }
    int al(int nxk, int nbox, int isavres) {
        vdx::tvkvar().NXK = nxk;
        vdx::unsatb().NBOX = nbox;
        // Starts non-zero, so a call that never sets the code cannot pass for success.
        int ierr = 99;
        vdx::VDX1AL(isavres, ierr);
        return ierr;
    }
};

TEST_F(Vdx1Var, ShapesAndStartingValues) {
    ASSERT_EQ(al(3, 4, 0), 0);
    const auto& v = vdx::vdx1var();
    EXPECT_EQ(v.HGW.size(), 3);
    // Boxes come first and SVATs second here, while LVBT below has them the other way round;
    // DECSPER's 12 is 4 boxes x 3 SVATs.
    EXPECT_EQ(v.SSD.extent(1), 4);
    EXPECT_EQ(v.SSD.extent(2), 3);
    EXPECT_EQ(v.DECSPER.size(), 12);
    EXPECT_EQ(v.LVBT.extent(1), 3);
    EXPECT_EQ(v.LVBT.extent(2), 4);
    EXPECT_EQ(v.KSELSSD.size(), 4);
    EXPECT_EQ(v.PHTB.lbound(1), -10);
    EXPECT_EQ(v.PHTB.ubound(1), 42);
    EXPECT_EQ(v.SOILCODESV.size(), 3u);
    struct RealStart {
        const vesk::Array<float, 1>* a;
        float value;
    };
    // ETREFSV starts at -9.999, not at the -9999 of the others.
    for (const RealStart& r : {RealStart{&v.HGW, -9999.0f}, {&v.SC1, -9999.0f}, {&v.CTOP_ADD, -9999.0f},
                               {&v.FEPD, -9999.0f}, {&v.DINF, -9999.0f}, {&v.H1D, -9999.0f}, {&v.ETREFSV, -9.999f},
                               {&v.SLCV, 0.0f}, {&v.TPOTSV, 0.0f}, {&v.QINFCCPER, 0.0f}, {&v.SPDMACTP4, 0.0f}})
        for (int k = 1; k <= 3; ++k) EXPECT_EQ((*r.a)(k), r.value);
    EXPECT_EQ(v.QGRVFBOTPER(2), -9999.0);
    EXPECT_EQ(v.TACTPER(3), 0.0);
    EXPECT_EQ(v.QMCCPER(4, 3), 0.0);
    EXPECT_EQ(v.IVGKIND(1), 1);
    EXPECT_FALSE(v.SAV.HGW.allocated());
}

TEST_F(Vdx1Var, SaveCopiesFollowTheOption) {
    ASSERT_EQ(al(2, 3, 1), 0);
    auto& v = vdx::vdx1var();
    EXPECT_TRUE(v.SAV.HGW.allocated());
    EXPECT_TRUE(v.SAV.SSD.allocated());
    EXPECT_FALSE(v.SAV.SPDMAC.allocated());
    EXPECT_FALSE(v.SAV.DPGWSV.allocated());

    // No reset between these calls, so each one meets the arrays the previous one left allocated.
    ASSERT_EQ(al(2, 3, 2), 0);
    EXPECT_TRUE(v.SAV.SPDMAC.allocated());
    // a smaller option leaves the extended copies as they were
    ASSERT_EQ(al(2, 3, 3), 0);
    EXPECT_TRUE(v.SAV.SPDMAC.allocated());

    // a second call starts afresh
    v.HGW(1) = 5.0f;
    ASSERT_EQ(al(2, 3, 0), 0);
    EXPECT_EQ(v.HGW(1), -9999.0f);
}

TEST_F(Vdx1Var, EmptyExtents) {
    // A negative SVAT count gives arrays that are allocated but hold nothing. PHTB does not depend
    // on the counts: -10 to 42 is 53 elements.
    ASSERT_EQ(al(-1, 0, 0), 0);
    const auto& v = vdx::vdx1var();
    EXPECT_TRUE(v.HGW.allocated());
    EXPECT_EQ(v.HGW.size(), 0);
    EXPECT_EQ(v.SSD.size(), 0);
    EXPECT_EQ(v.PHTB.size(), 53);
}

}  // namespace
