// The top system of crop vegetation: the crop's own soil compartments and
// root density, its oxygen and salt stress, the anaerobic bookkeeping read
// back by the crop model, and the errors of a crop side that is missing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lusetb.hpp"
#include "uz_column.hpp"
#include "vdx1crpsoil.hpp"
#include "vdx1dfunsa.hpp"
#include "vdx1top.hpp"
#include "crop_units.hpp"
#include "vdx1topcrop.hpp"

namespace {

int recalls[4] = {0, 0, 0, 0};
void count_recall(int vg) { ++recalls[vg]; }

class TopCrop : public UzColumn {
protected:
    explicit TopCrop(int nsvat = 1) : UzColumn(nsvat) {
        top_tables();
        // The soil functions of the crop's compartments.
        read_loam_horizon();
        auto& u = vdx::unsatb();
        u.LAYHZN.allocate(1, 5);
        u.LAYHZN.fill(1);
        vdx::humexcrpvar() = vdx::HUMEXCRPVAR_T{};

        auto& l = uptake_land_use();
        l.NVG = 2;
        top_state(2);
        auto& v = vdx::vdx1var();
        v.VGSV(1) = 2;
        v.RZDPRVSV(1) = 0.10f;
        v.TEMPSV(1) = 12.0f;

        // Twenty post compartments of 1 cm whose head falls 10 cm per cm:
        // the crop's compartments of 2, 3 and 5 cm hold -15, -40 and -80 cm.
        p.ME.assign(101, 0);
        p.ME[100] = -1;  // SVAT 101 is post unit 1
        twenty_post_compartments(p, -10.0f);

        // Vegetation type 2 is an arable crop in slot 1, growing, with roots
        // spread evenly over the root zone.
        auto& c = vdx::cropside();
        c = vdx::CROPSIDE_T{};
        crop_test::set_crop_units({0, 2}, {1});
        crop_test::kvar(vdx::kvar_no::in_crop_period).set_l(1, true);
        c.RDTB = l.RDTBLU;
        c.PROF = &p;
    }
    ~TopCrop() override {
        vdx::cropside() = vdx::CROPSIDE_T{};
        vdx::humexcrpvar() = vdx::HUMEXCRPVAR_T{};
        crop_test::clear_crop_units();
    }
    struct Call {
        int nstep = 2, idtsw = 1, ndtsw = 1, veg = 2, oxy = 1, salt = 0;
        bool o2step = false;
    };
    int top(const Call& a) {
        int ierr = 9;
        vdx::tvkctrl().LPVDXEND = a.o2step;
        auto r = vesk_test::run_captured([&] {
            vdx::VDX1TOP(a.nstep, 1.0f, 0.1f, a.ndtsw, a.idtsw, 0.001f, 0.002f, a.veg, 1, 0, 0, a.oxy, a.o2step,
                         a.salt, 2e-9, vdx::tvkctrl().LUNINFO, {}, ierr);
        });
        out = r.out + log();
        return r.stopped ? 1000 + r.status : ierr;
    }
    vdx::POSTPROF_T p;
    std::string out;
};

// Root fractions 0.2, 0.3 and 0.5 of the three compartments; the top one
// (-0.15 m) lies wetter than H2 (-0.25 m) and keeps a third of its uptake.
constexpr float kWetCrop = 0.2f / 3.0f + 0.3f + 0.5f;

TEST_F(TopCrop, GrowingCropTakesItsOwnCompartmentsAndRoots) {
    ASSERT_EQ(top({}), 0) << out;
    const auto& v = vdx::vdx1var();
    EXPECT_EQ(vdx::humexcrpvar().COL.NUMNOD, 3);
    EXPECT_NEAR(v.TRELWET_DTSW(1), kWetCrop, 1e-5f);
    EXPECT_NEAR(v.TRELDRY_DTSW(1), 1.0f, 1e-6f);
    EXPECT_NEAR(v.TREL_DTSW(1), kWetCrop, 1e-5f);
    EXPECT_NEAR(v.TACTDTSW(1), kWetCrop * v.TPOTDTSW(1), 1e-8f);
    EXPECT_NEAR(v.PRZALPHA(1), 0.2f * -0.15f + 0.3f * -0.40f + 0.5f * -0.80f, 1e-5f);

    // A crop that does not grow has no compartments of its own: the table
    // vegetation's ten, all at -2 m, without wet stress.
    crop_test::kvar(vdx::kvar_no::in_crop_period).set_l(1, false);
    vdx::humexcrpvar() = vdx::HUMEXCRPVAR_T{};
    ASSERT_EQ(top({}), 0) << out;
    EXPECT_EQ(vdx::humexcrpvar().COL.NUMNOD, 0);
    EXPECT_NEAR(v.TREL_DTSW(1), 1.0f, 1e-6f);
}

TEST_F(TopCrop, CropParametersAreRecalledOncePerCropType) {
    auto& c = vdx::cropside();
    c.CORVALVGVARRCL = count_recall;
    for (int& r : recalls) r = 0;
    ASSERT_EQ(top({.veg = 3}), 0) << out;
    EXPECT_EQ(recalls[1], 0);  // table vegetation has nothing to recall
    EXPECT_EQ(recalls[2], 1);
    EXPECT_NEAR(vdx::vdx1var().TREL_DTSW(1), kWetCrop, 1e-5f);  // the SVAT of type 2 was treated
    ASSERT_EQ(top({.veg = 2}), 0) << out;
    EXPECT_EQ(recalls[2], 1);  // only the crop model's own vegetation recalls
}

// SVAT 1 grows vegetation type 2, whose roots are spread evenly; SVAT 2,
// with the same compartments, type 3, whose root table holds two pairs and
// then the zeros of an unfilled table: 0.4, 0.6 and nothing of the roots in
// its three compartments. Each type's table is set when its parameters are
// recalled.
class TopTwoCrops : public TopCrop {
protected:
    TopTwoCrops() : TopCrop(2) {
        vdx::lusetb().NVG = 3;
        top_state(2, 2);
        auto& v = vdx::vdx1var();
        v.VGSV(2) = 3;
        v.RZDPRVSV(2) = 0.10f;
        v.TEMPSV(2) = 12.0f;
        p.ME.push_back(-1);  // SVAT 102 is post unit 1 as well
        crop_test::set_crop_units({0, 2, 2}, {1, 2});
        for (int s = 1; s <= 2; ++s) crop_test::kvar(vdx::kvar_no::in_crop_period).set_l(s, true);
        vdx::cropside().CORVALVGVARRCL = [](int vg) {
            std::vector<double> t = vdx::lusetb().RDTBLU;
            if (vg == 3) {
                t.assign(t.size(), 0.0);
                t[2] = 0.5;
                t[3] = 1.0;
            }
            vdx::cropside().RDTB = t;
        };
    }
};

TEST_F(TopTwoCrops, EachCropTypeTakesTheRootsOfItsOwnTable) {
    ASSERT_EQ(top({.veg = 3}), 0) << out;
    const auto& v = vdx::vdx1var();
    EXPECT_NEAR(v.TRELWET_DTSW(1), kWetCrop, 1e-5f);
    EXPECT_NEAR(v.TRELWET_DTSW(2), 0.4f / 3.0f + 0.6f, 1e-5f);
    EXPECT_NEAR(v.PRZALPHA(2), 0.4f * -0.15f + 0.6f * -0.40f, 1e-5f);
}

TEST_F(TopCrop, OxygenModelReplacesTheWetStress) {
    auto& v = vdx::vdx1var();
    auto& c = vdx::cropside();
    c.LANAERFLAG = true;
    c.LANAERDUR = true;
    c.IAERCOMP = 1;
    c.DVSANAER = 0.5;
    crop_test::kvar(vdx::kvar_no::dvs).set_r(1, 1.0f);
    // Deep groundwater: the oxygen model's factor of each compartment
    // weighs its root share.
    ASSERT_EQ(top({.oxy = 2, .o2step = true}), 0) << out;
    ASSERT_EQ(c.ALFARBWETK.size(), 1u);
    const auto& a = c.ALFARBWETK[0];
    ASSERT_EQ(a.size(), 8u);  // three compartments and five more
    for (float x : a) {
        EXPECT_GE(x, 0.0f);
        EXPECT_LE(x, 1.0001f);
    }
    EXPECT_EQ(a[7], a[2]);
    EXPECT_NEAR(v.TRELWET_DTSW(1), 0.2f * a[0] + 0.3f * a[1] + 0.5f * a[2], 1e-5f);
    // Groundwater within a centimetre of the surface: no oxygen anywhere.
    v.HGW(1) = v.SURFLSV(1) - 0.005f;
    ASSERT_EQ(top({.oxy = 2, .o2step = true}), 0) << out;
    EXPECT_EQ(v.TRELWET_DTSW(1), 0.0f);
    EXPECT_EQ(v.TREL_DTSW(1), 0.0f);
    EXPECT_EQ(v.TRELDRY_DTSW(1), 1.0f);
    for (float x : c.ALFARBWETK[0]) EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(c.anaer_flag().i(1), -1);
    EXPECT_FLOAT_EQ(c.anaer_duration().r(1), 0.1f);

    // Later sub-steps keep the factors of the oxygen step, whatever the
    // groundwater does meanwhile.
    v.HGW(1) = 9.0f;
    ASSERT_EQ(top({.idtsw = 2, .ndtsw = 2, .oxy = 2, .o2step = true}), 0) << out;
    EXPECT_EQ(v.TREL_DTSW(1), 0.0f);
    EXPECT_FLOAT_EQ(c.anaer_duration().r(1), 0.2f);

    // On the first day the oxygen model is not consulted: the heads alone,
    // with the wet side left to the oxygen model, give no stress.
    ASSERT_EQ(top({.nstep = 1, .oxy = 2, .o2step = true}), 0) << out;
    EXPECT_NEAR(v.TREL_DTSW(1), 1.0f, 1e-6f);

    // A kept factor outside 0..1 ends the step with a message.
    c.ALFARBWETK[0][1] = 1.5f;
    EXPECT_EQ(top({.idtsw = 2, .ndtsw = 2, .oxy = 2, .o2step = true}), -1);
    EXPECT_NE(out.find("alfaRBwet ="), std::string::npos);
}

TEST_F(TopCrop, SaltInTheTopCompartmentLowersTheUptake) {
    auto& c = vdx::cropside();
    c.SALTTHRESH = 2.0f;
    c.SALTSLOPE = 0.1f;
    c.CSALTK.allocate(1, 20);
    c.CSALTK.fill(0.0f);
    c.CSALTK(1, 1) = c.CSALTK(1, 2) = 5.0f;  // the top 2 cm, the crop's first compartment
    ASSERT_EQ(top({.salt = 1}), 0) << out;
    const auto& v = vdx::vdx1var();
    // Mean 5 in the first compartment: 1 - (5 - 2) * 0.1 of its share.
    EXPECT_NEAR(v.TRELSALT_DTSW(1), 0.2f * 0.7f + 0.8f, 1e-5f);
    EXPECT_NEAR(v.TREL_DTSW(1), kWetCrop * (0.2f * 0.7f + 0.8f), 1e-5f);
}

TEST_F(TopCrop, MissingCropSideEndsTheStep) {
    struct Case {
        const char* what;
        void (*spoil)(vdx::CROPSIDE_T&);
        int salt;
        const char* message;
    } cases[] = {
        {"no soil profile", [](vdx::CROPSIDE_T& c) { c.PROF = nullptr; }, 0, "No soil profile or crop slot"},
        {"no crop slot", [](vdx::CROPSIDE_T&) { crop_test::kvar(vdx::kvar_no::dvs).release(); }, 0,
         "No soil profile or crop slot"},
        {"no salt", [](vdx::CROPSIDE_T&) {}, 1, "No solute concentrations"},
    };
    for (const auto& k : cases) {
        auto& c = vdx::cropside();
        c.PROF = &p;
        crop_test::set_crop_units({0, 2}, {1});
        crop_test::kvar(vdx::kvar_no::in_crop_period).set_l(1, true);
        k.spoil(c);
        EXPECT_EQ(top({.salt = k.salt}), -1) << k.what;
        EXPECT_NE(out.find(k.message), std::string::npos) << k.what << out;
    }
}

}  // namespace
