// Daily vegetation from the day tables, and the root zone moved to the
// profile of a new depth with the water of the upper boxes kept.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "lusetb.hpp"
#include "uz_column.hpp"
#include "vdx1vg.hpp"

namespace {

class Vegetation : public UzColumn {
protected:
    Vegetation() {
        auto& l = one_land_use();
        l.NVG = 2;
        for (auto* a : {&l.ALBEDOLU, &l.VXICLAILU}) {
            a->allocate(1);
            a->fill(0.0f);
        }
        for (auto* a : {&l.VXSCVG, &l.VXLAIVG, &l.VXICVG, &l.VXFVEGVG, &l.VXFICVG, &l.VXFBSVG, &l.VXFPDVG, &l.VXCHVG,
                        &l.VXRZDVG}) {
            a->allocate(2, 366);
            a->fill(0.0f);
        }
        // Day 150 of vegetation type 1.
        l.VXICVG(1, 150) = 0.002f;
        l.VXFVEGVG(1, 150) = 1.1f;
        l.VXFICVG(1, 150) = 1.2f;
        l.VXFBSVG(1, 150) = 0.9f;
        l.VXFPDVG(1, 150) = 1.0f;
        l.VXRZDVG(1, 150) = 0.3f;
        l.VXLAIVG(1, 150) = 4.0f;
        l.VXCHVG(1, 150) = 0.6f;
        l.VXSCVG(1, 150) = 0.8f;
        l.VXFVEGVG(2, 150) = -1.0f;  // type 2 is not defined
        auto& v = vdx::vdx1var();
        v.VGSV(1) = 1;
        v.LUSV(1) = 1;
        v.IVGKIND(1) = 1;
        v.RZDSV(1) = 0.5f;

        // Two profiles of the soil: root zones of 0.5 and 0.3 m over twenty
        // nodes of 0.1 m; box 3 reaches 2 m.
        auto& u = vdx::unsatb();
        u.NCNP = 2;
        u.CNSPU.allocate(2);
        u.CNRZ.allocate(2);
        u.CNDPRZ.allocate(2);
        u.CNSPU(1) = u.CNSPU(2) = 1;
        u.CNRZ(1) = 1;
        u.CNRZ(2) = 2;
        u.CNDPRZ(1) = 0.5f;
        u.CNDPRZ(2) = 0.3f;
        u.NNODE = 20;
        u.DZNODE.allocate(20);
        u.DZNODE.fill(0.1f);
        u.NODLAY.allocate(1, 20);
        u.NODLAY.fill(1);
        u.LAYPAR1.allocate(1, 1);
        u.LAYPAR2.allocate(1, 1);
        u.LAYPAR1(1, 1) = 0.3f;
        u.LAYPAR2(1, 1) = 0.1f;
        u.BOXBOT.allocate({1, 1}, {1, 2}, {0, 3});
        const int bot[2][4] = {{0, 5, 8, 20}, {0, 3, 6, 20}};
        for (int c = 1; c <= 2; ++c)
            for (int b = 0; b <= 3; ++b) u.BOXBOT(1, c, b) = bot[c - 1][b];
        u.WNODTB.allocate({-2, IGMAX}, {-10, 42}, {1, 2}, {1, 20});
        for (int g = -2; g <= IGMAX; ++g)
            for (int p = -10; p <= 42; ++p)
                for (int c = 1; c <= 2; ++c)
                    for (int j = 1; j <= 20; ++j)
                        u.WNODTB(g, p, c, j) = 0.4f - 0.001f * static_cast<float>(p + 10) - 0.002f * static_cast<float>(j);
        v.RZTPSV(1) = 1;
        v.CNPSV(1) = 1;
        v.RZDPRVSV(1) = v.RZDSTOSV(1) = 0.5f;
        v.DPGWSV(1) = 1.0f;
        v.IGW(1) = 5;
        for (int b = 1; b <= 3; ++b) v.SSD(b, 1) = -0.01f * static_cast<float>(b);
    }
};

TEST_F(Vegetation, DayTables) {
    auto& v = vdx::vdx1var();
    int ierr = 1;
    vdx::VDX1VG(vdx::tvkctrl().LUNINFO, 1, 150, ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_EQ(v.SICCAP(1), 0.002f);
    EXPECT_EQ(v.FT(1), 1.1f);
    EXPECT_EQ(v.FEIC(1), 1.2f);
    EXPECT_EQ(v.FEBS(1), 0.9f);
    EXPECT_EQ(v.FEPD(1), 1.0f);
    EXPECT_EQ(v.RZDACTSV(1), 0.3f);  // the shallower of the table and the SVAT
    EXPECT_EQ(v.LAI(1), 4.0f);
    EXPECT_EQ(v.HTVG(1), 0.6f);
    EXPECT_EQ(v.SLCV(1), 0.8f);
    // No depth in the table: the SVAT's own.
    vdx::lusetb().VXRZDVG(1, 150) = -1.0f;
    // Capacity proportional to the leaf area.
    vdx::lusetb().ICMDLLU(1) = -1;
    vdx::lusetb().VXICLAILU(1) = 0.0005f;
    vdx::VDX1VG(vdx::tvkctrl().LUNINFO, 1, 150, ierr);
    EXPECT_EQ(v.RZDACTSV(1), 0.5f);
    EXPECT_FLOAT_EQ(v.SICCAP(1), 0.002f);
    // An undefined vegetation type stops with a message.
    v.VGSV(1) = 2;
    testing::internal::CaptureStdout();
    vdx::VDX1VG(vdx::tvkctrl().LUNINFO, 1, 150, ierr);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("  --> Error in fact_svat.inp; vg=,   2"), std::string::npos);
    EXPECT_EQ(ierr, -1);
}

TEST_F(Vegetation, ShallowerRootZoneKeepsTheWaterOfTheUpperBoxes) {
    auto& v = vdx::vdx1var();
    const float s0 = v.SSD(1, 1) + v.SSD(2, 1) + v.SSD(3, 1);
    v.RZDACTSV(1) = 0.32f;  // closest to the 0.3 m profile
    int ierr = 1;
    vdx::VDX1VGRZWC(1, vdx::tvkctrl().LUNINFO, ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_EQ(v.CNPSV(1), 2);
    EXPECT_EQ(v.RZTPSV(1), 2);
    EXPECT_FLOAT_EQ(v.RZDPRVSV(1), 0.3f);
    EXPECT_FLOAT_EQ(v.DPRZOLD(1), 0.5f);
    EXPECT_NEAR(v.SSD(1, 1) + v.SSD(2, 1) + v.SSD(3, 1), s0, 1e-7f);
    EXPECT_EQ(v.SRZ(1), v.SSD(1, 1));
    EXPECT_EQ(v.LRZPF(1), 1);
    EXPECT_EQ(v.RZDSTOSV(1), 0.32f);
    // A new wish that maps to the same profile changes nothing.
    const float s1 = v.SSD(1, 1);
    v.RZDACTSV(1) = 0.31f;
    vdx::VDX1VGRZWC(2, vdx::tvkctrl().LUNINFO, ierr);
    EXPECT_EQ(v.SSD(1, 1), s1);
    EXPECT_EQ(v.LRZPF(1), 0);
}

// A column of two boxes: their water is kept and nothing is read from or
// written to a third box the column does not have.
TEST_F(Vegetation, TwoBoxColumnKeepsItsWaterAndTouchesNoThirdBox) {
    auto& v = vdx::vdx1var();
    vdx::unsatb().NBOX = 2;
    const float s0 = v.SSD(1, 1) + v.SSD(2, 1), beyond = v.SSD(3, 1);
    v.RZDACTSV(1) = 0.3f;
    int ierr = 1;
    vdx::VDX1VGRZWC(1, vdx::tvkctrl().LUNINFO, ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_EQ(v.CNPSV(1), 2);
    EXPECT_NEAR(v.SSD(1, 1) + v.SSD(2, 1), s0, 1e-7f);
    EXPECT_NE(v.SSD(1, 1), -0.01f);  // the water moved to the new layout
    EXPECT_EQ(v.SSD(3, 1), beyond);
}

TEST_F(Vegetation, LevelAtTheSurfaceMovesTheProfileButNotTheWater) {
    auto& v = vdx::vdx1var();
    v.DPGWSV(1) = 0.0f;
    v.RZDACTSV(1) = 0.3f;
    int ierr = 1;
    vdx::VDX1VGRZWC(1, vdx::tvkctrl().LUNINFO, ierr);
    EXPECT_EQ(v.CNPSV(1), 2);
    EXPECT_FLOAT_EQ(v.SSD(2, 1), -0.02f);
}

TEST_F(Vegetation, LateSeasonRootZoneDoesNotShrinkFast) {
    auto& v = vdx::vdx1var();
    vdx::tvkctrl().TDAY = 200.0;
    v.IVGKIND(1) = 2;  // crop: its own depth survives the rule
    v.RZDACTSV(1) = 0.3f;
    int ierr = 1;
    vdx::VDX1VGRZWC(1, vdx::tvkctrl().LUNINFO, ierr);
    EXPECT_EQ(v.CNPSV(1), 1);
    EXPECT_EQ(v.RZDACTSV(1), 0.3f);
}

}  // namespace
