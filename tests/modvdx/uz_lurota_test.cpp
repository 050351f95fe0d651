// Land-use rotation at the start of a day after a harvest.
#include <gtest/gtest.h>

#include "lusetb.hpp"
#include "tvk_data.hpp"
#include "unsatb.hpp"
#include "vdx1prep.hpp"
#include "vdx1var.hpp"
#include "crop_units.hpp"
#include "vdx_fixture.hpp"

namespace {

class Rotation : public VdxDir {
protected:
    Rotation() {
        auto& t = vdx::tvkvar();
        t.NXK = t.NUK = 3;
        vdx::unsatb().NBOX = 1;
        int ierr = 0;
        vdx::VDX1AL(0, ierr);
        auto& l = vdx::lusetb();
        l = vdx::LUSETB_T{};
        // Land uses 1..4 with vegetation types 11..14; rotation of land use 1:
        // 1, 2, 3, then an empty fourth step; land use 4 alone.
        l.VGLU.allocate(4);
        for (int u = 1; u <= 4; ++u) l.VGLU(u) = 10 + u;
        l.NROTLU = 4;
        l.NROT = 4;
        l.ILUROTA.allocate(4, 4);
        l.ILUROTA.fill(-9999);
        l.ILUROTA(1, 1) = 1;
        l.ILUROTA(1, 2) = 2;
        l.ILUROTA(1, 3) = 3;
        for (int u = 2; u <= 4; ++u) l.ILUROTA(u, 1) = u;
        // Every vegetation type has a dynamic crop but 14; every unit a slot.
        std::vector<int> typ(14, 1);
        typ[13] = 0;
        crop_test::set_crop_units(typ, {1, 2, 3});
        auto& v = vdx::vdx1var();
        for (int k = 1; k <= 3; ++k) {
            v.LUBASESV(k) = k == 3 ? 4 : 1;
            v.IROTSV(k) = 1;
            v.LUSV(k) = v.LUBASESV(k);
            v.VGSV(k) = 10 + v.LUSV(k);
        }
    }
    ~Rotation() override {
        vdx::lusetb() = vdx::LUSETB_T{};
        crop_test::clear_crop_units();
    }
    // The crop day of every slot.
    static void fill_day(int d) { vdx::corvalkvar()(vdx::kvar_no::daycrop).fill_words(static_cast<std::uint32_t>(d)); }
    static int day(int s) { return vdx::corvalkvar()(vdx::kvar_no::daycrop).i(s); }
};

TEST_F(Rotation, HarvestsCycleThroughTheRotation) {
    auto& v = vdx::vdx1var();
    const int expect[] = {2, 3, 1, 2};
    for (int h : expect) {
        fill_day(5);  // growing: no switch
        vdx::VDX1LUROTA();
        fill_day(-1);  // harvested yesterday
        vdx::VDX1LUROTA();
        EXPECT_EQ(v.LUSV(1), h);
        EXPECT_EQ(v.VGSV(1), 10 + h);
        EXPECT_EQ(v.IROTSV(1), h);
        EXPECT_EQ(day(1), 0);  // one switch per harvest
    }
    // The SVAT without a dynamic crop never rotates.
    EXPECT_EQ(v.LUSV(3), 4);
    EXPECT_EQ(day(3), -1);
}

TEST_F(Rotation, WithoutRotationsOnlyTheVegetationIsTakenAgain) {
    auto& v = vdx::vdx1var();
    vdx::lusetb().NROTLU = 0;
    v.VGSV(2) = 12;  // land use 1 has type 11
    v.ISVACT(1) = 0;
    fill_day(-1);
    vdx::VDX1LUROTA();
    EXPECT_EQ(v.LUSV(2), 1);
    EXPECT_EQ(v.VGSV(2), 11);
    EXPECT_EQ(day(1), -1);  // inactive: untouched
    EXPECT_EQ(day(2), 0);
}

}  // namespace
