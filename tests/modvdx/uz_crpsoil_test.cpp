// The crop's soil column filled from the post-processor's compartments: the
// compartments down to the root-zone depth, thickness-weighted heads and
// moistures, and in an oxygen step the layers, temperatures and the aerated
// compartments at the top.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tvk_data.hpp"
#include "unsatb.hpp"
#include "uz_column.hpp"
#include "vdx1crpsoil.hpp"
#include "vdx1dfunsa.hpp"
#include "vdx1tabfun.hpp"
#include "vdx1var.hpp"
#include "vdx_fixture.hpp"

namespace {

class CropSoil : public VdxDir {
protected:
    CropSoil() {
        vdx::unsatb() = vdx::UNSATB_T{};
        vdx::humexcrpvar() = vdx::HUMEXCRPVAR_T{};
        read_loam_horizon();
        auto& u = vdx::unsatb();
        u.NSPU = 1;
        u.LAYHZN.allocate(1, 5);
        u.LAYHZN.fill(1);
        auto& tv = vdx::tvkvar();
        tv.NXK = tv.NUK = 1;
        tv.EK.allocate(1);
        tv.EK(1) = 1;
        u.NBOX = 1;
        int ierr = 0;
        vdx::VDX1AL(0, ierr);
        auto& v = vdx::vdx1var();
        v.ISOILSV(1) = 1;
        v.RZDPRVSV(1) = 0.10f;
        v.TEMPSV(1) = 12.0f;
        // Twenty post compartments of 1 cm, one layer, post unit 1; the post
        // profile two steps at twice the head, the top 2 cm hot.
        p.ME = {-1};
        twenty_post_compartments(p, -40.0f);
        p.TEMPC(1, 1) = p.TEMPC(1, 2) = 60.0f;
        vdx::tvkctrl().POSTVDXO2_OPT = 2;
    }
    ~CropSoil() override {
        vdx::unsatb() = vdx::UNSATB_T{};
        vdx::humexcrpvar() = vdx::HUMEXCRPVAR_T{};
    }
    int fill(bool o2, int& irskip) {
        vdx::tvkctrl().LPVDXEND = o2;
        int ierr = 5;
        vdx::VDX1TOHUMEXCRPVAR(1, p, slot, crop, irskip, ierr);
        return ierr;
    }
    vdx::POSTPROF_T p;
    vdx::CRPSLOT_T slot;
    vdx::O2CROP_T crop;
};

TEST_F(CropSoil, CompartmentsGatherThePostCompartmentsAbove) {
    int irskip = -7;
    ASSERT_EQ(fill(false, irskip), 0);
    const auto& col = vdx::humexcrpvar().COL;
    // 2, 3 and 5 cm down to the 10 cm root zone.
    ASSERT_EQ(col.NUMNOD, 3);
    EXPECT_DOUBLE_EQ(col.ZCENT[0], -1.0);
    EXPECT_DOUBLE_EQ(col.ZCENT[1], -3.5);
    EXPECT_DOUBLE_EQ(col.ZCENT[2], -7.5);
    EXPECT_NEAR(col.HNOD[0], -15.0, 1e-9);
    EXPECT_NEAR(col.HNOD[1], -40.0, 1e-9);
    EXPECT_NEAR(col.HNOD[2], -80.0, 1e-9);
    const double th1 = 0.5 * (vdx::WATCON(1, -10.0, 1) + vdx::WATCON(1, -20.0, 1));
    EXPECT_NEAR(col.THETA[0], th1, 1e-12);
    EXPECT_EQ(p.THETAPOST(1, 20), 0.0);  // below the root zone: untouched
    EXPECT_DOUBLE_EQ(p.THETAPOST(1, 4), vdx::WATCON(1, -40.0, 1));
    EXPECT_EQ(irskip, -7);  // only an oxygen step counts the aerated compartments
    EXPECT_DOUBLE_EQ(crop.RD, 100.0 * 0.10f);
    EXPECT_EQ(crop.TAVAIR, 12.0);
}

TEST_F(CropSoil, OxygenStepTakesTheMeanHeadOfTheInterval) {
    slot.DVS = 1.25;
    slot.ROOTWT = 800.0;
    int irskip = -1;
    ASSERT_EQ(fill(true, irskip), 0);
    const auto& h = vdx::humexcrpvar();
    const auto& col = h.COL;
    EXPECT_EQ(p.PVDXPROF(1, 3), -60.0f);  // the sum of two steps became its mean
    EXPECT_NEAR(col.HNOD[1], -2 * 40.0, 1e-9);
    EXPECT_DOUBLE_EQ(col.TSOIL[0], 50.0);  // limited
    EXPECT_NEAR(col.TSOIL[1], 10.0, 1e-12);
    EXPECT_NEAR(col.THETA100[2], vdx::WATCON(1, -100.0, 1), 1e-12);
    EXPECT_NEAR(col.THSAT[0], 0.45, 1e-12);
    EXPECT_EQ(col.LAYNOD[2], 1);
    EXPECT_DOUBLE_EQ(col.BULKDENS[0], 1000.0 * 1.4f);
    EXPECT_DOUBLE_EQ(col.CLAYFRAC[0], 0.27f);
    EXPECT_DOUBLE_EQ(crop.DVS, 1.25);
    // The moisture handed back is that of the present head, not the mean.
    EXPECT_DOUBLE_EQ(p.THETAPOST(1, 3), vdx::WATCON(1, -30.0, 1));
    int n = 0;
    while (n < col.NUMNOD && col.THSAT[n] - col.THETA[n] > 0.2f) ++n;
    EXPECT_EQ(irskip, n);
    float f1 = 0, f2 = 0, f3 = 0, f4 = 0;
    vdx::VDX1GETPFRACTIONSIHO(p, f1, f2, f3, f4, 1, 1);
    EXPECT_EQ(f3, 0.5f);
    EXPECT_EQ(f4, 0.27f);
}

TEST_F(CropSoil, RootZoneMustEndOnACompartmentBoundary) {
    struct Case {
        float dprz;
        int numnod;
    };
    int irskip = 0;
    for (const Case& c : {Case{0.05f, 2}, Case{0.20f, 5}, Case{0.07f, 0}}) {
        vdx::vdx1var().RZDPRVSV(1) = c.dprz;
        int ierr = 0;
        vesk_test::run_captured([&] { ierr = fill(false, irskip); });
        EXPECT_EQ(ierr, c.numnod == 0 ? -1 : 0) << c.dprz;
        if (c.numnod > 0) {
            EXPECT_EQ(vdx::humexcrpvar().COL.NUMNOD, c.numnod) << c.dprz;
        }
    }
    // Thicknesses of comp_post_o2s.csv, in m after a header line.
    vdx::humexcrpvar() = vdx::HUMEXCRPVAR_T{};
    put("comp_post_o2s.csv", "nr,dz\n1,0.04\n2,0.06\n3,0.1\n");
    vdx::vdx1var().RZDPRVSV(1) = 0.10f;
    ASSERT_EQ(fill(false, irskip), 0);
    EXPECT_EQ(vdx::humexcrpvar().COL.NUMNOD, 2);
    EXPECT_NEAR(vdx::humexcrpvar().COL.HNOD[1], -75.0, 1e-9);  // 4..10 cm: the post compartments 5 to 10
}

// A unit rooted as deep as the one before keeps its compartments; one of
// another depth, or after a root zone that ends inside a compartment, gets
// the column a first unit of its depth gets.
TEST_F(CropSoil, EachUnitGetsTheCompartmentsOfItsOwnDepth) {
    struct Column {
        int ierr = 0, numnod = 0;
        std::vector<double> dz, zcent, hnod, theta;
        std::size_t lengths = 0;
    };
    auto column = [&](float dprz) {
        vdx::vdx1var().RZDPRVSV(1) = dprz;
        int irskip = 0;
        Column c;
        vesk_test::run_captured([&] { c.ierr = fill(false, irskip); });
        const auto& col = vdx::humexcrpvar().COL;
        c.numnod = col.NUMNOD;
        c.dz = col.DZ;
        c.zcent = col.ZCENT;
        c.hnod = col.HNOD;
        c.theta = col.THETA;
        for (const auto* a : {&col.THETA100, &col.THETA500, &col.DTHDH, &col.TSOIL, &col.THSAT})
            c.lengths = std::max(c.lengths, a->size());
        return c;
    };
    const float depths[] = {0.10f, 0.10f, 0.05f, 0.05f, 0.20f, 0.07f, 0.20f, 0.10f};
    std::vector<Column> first;
    for (const float d : depths) {
        vdx::humexcrpvar() = vdx::HUMEXCRPVAR_T{};
        first.push_back(column(d));
    }
    vdx::humexcrpvar() = vdx::HUMEXCRPVAR_T{};
    for (std::size_t n = 0; n < std::size(depths); ++n) {
        const Column c = column(depths[n]);
        SCOPED_TRACE(std::to_string(n) + ": " + std::to_string(depths[n]));
        EXPECT_EQ(c.ierr, first[n].ierr);
        if (first[n].ierr != 0) continue;
        EXPECT_EQ(c.numnod, first[n].numnod);
        EXPECT_EQ(c.dz, first[n].dz);
        EXPECT_EQ(c.zcent, first[n].zcent);
        EXPECT_EQ(c.hnod, first[n].hnod);
        EXPECT_EQ(c.theta, first[n].theta);
        EXPECT_EQ(c.lengths, static_cast<std::size_t>(c.numnod));
    }
}

}  // namespace
