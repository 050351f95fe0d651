// A unit's rebuilt profile: the table profile made to hold the water of its
// boxes, with the water beyond the table's profile in the macropores; and
// the fluxes through the compartment boundaries with the correction of the
// shortened-profile balance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "post_fixture.hpp"
#include "pvdx_util.hpp"
#include "vesk_test_support.hpp"

namespace {

// Two boxes: box 1 the nodes of the top layer (saturated moisture 0.40,
// macropores 0.08), one node of 0.25 m unless given, box 2 a node of 0.1 m
// of the second layer (0.40, no macropores); one output compartment per
// node. The tables give the moisture theta at every position.
class PostUnitProfile : public PostDir {
protected:
    // A one-day step of 0.003 rain at the top, 0.001 soil evaporation and
    // 0.002 through the profile's bottom, no other flux (transpiration as
    // the test sets it).
    static void one_day_of_rain_and_bottom_flux() {
        auto& st = postvdx::pvdxstep();
        postvdx::pvdxdriver().DT = 1.0f;
        st.FLABHY = 0.002f;
        st.FLEVSO = 0.001f;
        st.FLPR = 0.003f;
        st.QTOPSUM_P = st.QTOPC_P = 0.0f;
        st.QTOPNET_P = 0.003f;
        st.FLEVIC = st.FLEVPN = st.FLRU = st.FLSPGW = 0.0f;
    }

    void tables(float theta, const std::vector<float>& root = {0.25f}) {
        const int m = static_cast<int>(root.size()), n = m + 1;
        vdx::UNSATB_T& u = vdx::unsatb();
        u.NNODE = n + 1;
        u.NBOX = 2;
        u.IGMAX = 1;
        u.IPMIN = 0;
        u.IPMAX = 1;
        u.NCNPTB = 1;
        u.NODBOX.allocate(1, 1, n + 1);
        for (int j = 1; j <= n; ++j) u.NODBOX(1, 1, j) = j <= m ? 1 : 2;
        u.BOXBOT.allocate({1, 1}, {1, 1}, {0, 2});
        u.BOXBOT(1, 1, 1) = m;
        u.BOXBOT(1, 1, 2) = n;
        u.CNPROF.allocate(1, 1);
        u.CNPROF(1, 1) = 1;
        u.WNODTB.allocate({-2, 1}, {0, 1}, {1, 1}, {1, n + 1});
        u.WNODTB.fill(theta);
        u.PNODTB.allocate({-2, 1}, {0, 1}, {1, 1}, {1, n + 1});
        u.PNODTB.fill(-0.5f);
        auto& p = postvdx::postvdxvar();
        auto& sel = postvdx::pvdxselect();
        p.NUKP = 1;
        p.NNODE = n;
        p.NXBP = 2;
        p.NCP = n;
        p.NSOILU = 1;
        p.MXLP = 2;
        sel.EM.allocate(1);
        sel.EM(1) = 1;
        sel.MISON.allocate(1);
        sel.MISON(1) = 1;
        p.DZNODE.allocate(n);
        p.DZAGG.allocate({0, n});
        float depth = 0.0f;
        for (int j = 1; j <= n; ++j) {
            p.DZNODE(j) = p.DZAGG(j) = j <= m ? root[static_cast<std::size_t>(j - 1)] : 0.1f;
            if (j <= m) depth += p.DZNODE(j);
        }
        p.THETASLAY.allocate(1, 2);
        p.SPAR1LAY.allocate(1, 2);
        p.THETASLAY(1, 1) = p.THETASLAY(1, 2) = 0.40f;
        p.SPAR1LAY(1, 1) = 0.08f;
        int ierr = 0;
        postvdx::POSTVDX1AL(ierr);
        ASSERT_EQ(ierr, 0);
        for (int j = 1; j <= n; ++j) p.LAYNODE(1, j) = j <= m ? 1 : 2;
        for (int k = 1; k <= n; ++k) p.NODEAGGLIM(k, 1) = p.NODEAGGLIM(k, 2) = k;
        p.ISOIL_M(1) = 1;
        p.IRZ_M(1) = 1;
        p.XI_THETA_M(1) = 1.0f;
        p.NUSY_M(1) = 5;
        p.SVBOXT_M(1, 1) = 0.48f * depth;  // (0.40 + 0.08) * depth
        p.SVBOXT_M(2, 1) = 0.04f;
        auto& st = postvdx::pvdxstep();
        st.NLAYU_P = 2;
        st.IGWCL_P = 0;
        st.FGWCL_P = 0.0f;
    }
};

}  // namespace

// Box 1 holds 0.13 m while the table profile holds 0.10 m and the
// macropores 0.02 m: the macropores fill (0.02 m) and the table part takes
// the rest (0.11 m), so the box holds 0.13 m, not 0.132 m.
TEST_F(PostUnitProfile, ExcessFillsTheMacroporesAndTheTablePartTakesTheRest) {
    tables(0.40f);
    auto& p = postvdx::postvdxvar();
    p.SVBOX_M(1, 1) = 0.13f;
    p.SVBOX_M(2, 1) = 0.0f;
    int ierr = 0;
    ASSERT_TRUE(postvdx::detail::unit_profile(1, ierr));
    EXPECT_EQ(ierr, 0);
    EXPECT_NEAR(p.THETAAGG(1, 1) * 0.25, 0.13, 1e-7);
    EXPECT_NEAR(p.THETAAGG(1, 2), 0.40, 1e-7);
    EXPECT_NEAR(p.HAGG(1, 1), -0.5f, 1e-7f);
    // The table part was scaled by 1.1, which the log reports for box 1.
    EXPECT_NE(post_log().find(" b= 1 Svsat= 0.12000 Sv+Svsat= 0.13000 Sv_theta= 0.10000 Sv_mac= 0.02000 cfSv(b)=     1.1000"),
              std::string::npos)
        << post_log();
    // A box drier than its table profile is scaled down, without excess.
    p.SVBOX_M(1, 1) = 0.09f;
    ASSERT_TRUE(postvdx::detail::unit_profile(1, ierr));
    EXPECT_NEAR(p.THETAAGG(1, 1) * 0.25, 0.09, 1e-7);
}

// Many units report their boxes at one time, yet each line carries the
// time of its own step, and each is on disk as soon as it is written (the
// log is read back here without a flush of the test's own).
TEST_F(PostUnitProfile, BoxReportCarriesItsStepsTimeAndIsOnDiskAtOnce) {
    tables(0.40f);
    auto& p = postvdx::postvdxvar();
    p.SVBOX_M(1, 1) = 0.13f;
    p.SVBOX_M(2, 1) = 0.0f;
    int ierr = 0;
    for (const float t : {2.0f, 2.0f, 37.0f}) {
        postvdx::pvdxdriver().TCUM = t;
        ASSERT_TRUE(postvdx::detail::unit_profile(1, ierr));
    }
    const std::string log = get("info_postvadorex.out");
    const std::string tail = " k=     1 b= 1 Svsat= 0.12000 Sv+Svsat= 0.13000 Sv_theta= 0.10000 Sv_mac= 0.02000 "
                             "cfSv(b)=     1.1000    \n";
    EXPECT_EQ(log, "tiac =    2." + tail + "tiac =    2." + tail + "tiac =   37." + tail);
}

// Each node reads the tables of its own node between the unit's two
// groundwater classes and between the pressure classes of its own box.
TEST_F(PostUnitProfile, EachNodeReadsItsOwnTableBetweenItsClasses) {
    tables(0.40f);
    vdx::UNSATB_T& u = vdx::unsatb();
    auto& p = postvdx::postvdxvar();
    auto& st = postvdx::pvdxstep();
    // (groundwater class, pressure class) = (0, 0), (1, 0), (0, 1), (1, 1) of each node
    const float a[2][4] = {{-0.30f, -0.34f, -0.20f, -0.28f}, {-0.40f, -0.36f, -0.25f, -0.33f}};
    for (int j = 1; j <= 2; ++j) {
        const float* n = a[j - 1];
        u.PNODTB(0, 0, 1, j) = n[0];
        u.PNODTB(1, 0, 1, j) = n[1];
        u.PNODTB(0, 1, 1, j) = n[2];
        u.PNODTB(1, 1, 1, j) = n[3];
    }
    st.FGWCL_P = 0.25f;
    p.IPBOX(1) = p.IPBOX(2) = 0;
    p.FPBOX(1) = 0.5f;
    p.FPBOX(2) = 0.75f;
    p.SVBOX_M(1, 1) = 0.10f;
    p.SVBOX_M(2, 1) = 0.0f;
    int ierr = 0;
    ASSERT_TRUE(postvdx::detail::unit_profile(1, ierr));
    const double f = 0.25;
    for (int j = 1; j <= 2; ++j) {
        const float* n = a[j - 1];
        const double w = p.FPBOX(j);
        const double h = n[0] * (1 - f) * (1 - w) + n[1] * f * (1 - w) + n[2] * (1 - f) * w + n[3] * f * w;
        EXPECT_NEAR(p.HNODE(j), h, 1e-6) << j;
        EXPECT_NEAR(p.HAGG(1, j), h, 1e-6) << j;
    }
}

// The water of box 1 beyond its table profile fills the macropores of its
// deepest node first and reaches the node above only once that node is
// full: 0.1 m above 0.15 m, a table profile of 0.40 x 0.25 = 0.10 m and
// room for 0.08 per metre of node.
TEST_F(PostUnitProfile, ExcessFillsTheDeepestNodeFirst) {
    for (const float water : {0.11f, 0.115f}) {
        SCOPED_TRACE(water);
        tables(0.40f, {0.1f, 0.15f});
        auto& p = postvdx::postvdxvar();
        p.SVBOX_M(1, 1) = water;
        p.SVBOX_M(2, 1) = 0.0f;
        int ierr = 0;
        ASSERT_TRUE(postvdx::detail::unit_profile(1, ierr));
        const double excess = water - 0.10, deep = std::min(excess, 0.08 * 0.15), top = excess - deep;
        EXPECT_NEAR(p.THETAAGG(1, 1), 0.40 + top / 0.1, 1e-6);
        EXPECT_NEAR(p.THETAAGG(1, 2), 0.40 + deep / 0.15, 1e-6);
        EXPECT_NEAR(p.THETAAGG(1, 1) * 0.1 + p.THETAAGG(1, 2) * 0.15, water, 1e-6);
    }
}

// A water table at the bottom of the output profile keeps the unit on; one
// below it switches the unit off.
TEST_F(PostUnitProfile, OnlyAWaterTableBelowTheProfileSwitchesTheUnitOff) {
    tables(0.40f);
    auto& p = postvdx::postvdxvar();
    auto& st = postvdx::pvdxstep();
    p.ZAGG(2) = 0.35f;
    for (const auto& [depth, on] : {std::pair{0.35f, 1}, {0.2f, 1}, {0.36f, 0}}) {
        SCOPED_TRACE(depth);
        postvdx::pvdxselect().MISON(1) = 1;
        st.DNGW_M = -depth;
        postvdx::detail::unit_groundwater(1);
        EXPECT_EQ(postvdx::pvdxselect().MISON(1), on);
        EXPECT_EQ(p.DPGW_M(1), depth);
    }
}

// Transpiration leaves the root zone's nodes in proportion to their
// thickness and each compartment's boundary flux below carries it. The
// shortened profile, here the first compartment above the solute column's
// bottom, books the whole transpiration, so the uptake of the root zone
// below that bottom adds to the residual that moves every boundary flux.
TEST_F(PostUnitProfile, RootUptakeAndTheShortenedProfileAboveTheSoluteColumn) {
    tables(0.40f, {0.1f, 0.15f});
    auto& p = postvdx::postvdxvar();
    auto& st = postvdx::pvdxstep();
    p.DPRZ_M(1) = 0.25f;
    st.FLTRTO = 0.0005f;
    postvdx::detail::unit_root_uptake(1);
    const double u1 = 0.1 / 0.25 * 0.0005, u2 = 0.15 / 0.25 * 0.0005;
    EXPECT_NEAR(p.QROTNODE(1), u1, 1e-10);
    EXPECT_NEAR(p.QROTNODE(2), u2, 1e-10);
    EXPECT_EQ(p.QROTNODE(3), 0.0);

    for (int k = 1; k <= 3; ++k) p.THETAAGG(1, k) = p.THETAOLDAGG(1, k) = 0.40;
    p.QDRNODE_P.fill(0.0);
    p.NODEAGG_QSAT_M(1) = 2;
    one_day_of_rain_and_bottom_flux();
    postvdx::detail::unit_fluxes(1);
    const double below[4] = {0.002 - u2 - u1 - 0.001, 0.002 - u2, 0.002, 0.002};
    for (int k = 1; k <= 4; ++k) EXPECT_NEAR(p.SUMQ(k), below[k - 1], 1e-9) << k;
    EXPECT_NEAR(p.SUMQROT(1) + p.SUMQROT(2), 0.0005, 1e-10);

    postvdx::detail::unit_shortened_balance(1);
    // In at the top 0.003, out by evaporation 0.001 and transpiration
    // 0.0005, in through the bottom of the first compartment 0.002 - u2.
    const double err = -(0.003 - 0.001 - 0.0005 + (0.002 - u2));
    for (int k = 1; k <= 4; ++k) EXPECT_NEAR(p.SUMQ(k), below[k - 1] + err, 1e-9) << k;
}

// A table profile wetter than the soil can hold leaves no room for the
// macropore water: the step ends with an error.
TEST_F(PostUnitProfile, NoRoomForTheExcessEndsTheStep) {
    tables(0.50f);
    auto& p = postvdx::postvdxvar();
    p.SVBOX_M(1, 1) = 0.13f;
    int ierr = 0;
    const vesk_test::StopOutcome r =
        vesk_test::run_captured([&] { EXPECT_FALSE(postvdx::detail::unit_profile(1, ierr)); });
    EXPECT_EQ(ierr, -1);
    EXPECT_NE(r.out.find("Error unsaturated theta,b=1"), std::string::npos) << r.out;
    EXPECT_NE(post_log().find("Error unsaturated theta,b=1"), std::string::npos);
}

// Without root uptake, drainage or change of storage every boundary carries
// the bottom flux, the surface less the soil evaporation. The
// shortened-profile balance then moves every boundary flux alike, so that
// the profile's balance closes.
TEST_F(PostUnitProfile, FluxesAndTheShortenedBalance) {
    tables(0.40f);
    auto& p = postvdx::postvdxvar();
    auto& st = postvdx::pvdxstep();
    p.THETAAGG(1, 1) = p.THETAOLDAGG(1, 1) = 0.40;
    p.THETAAGG(1, 2) = p.THETAOLDAGG(1, 2) = 0.40;
    p.QROTNODE.fill(0.0);
    p.QDRNODE_P.fill(0.0);
    p.NODEAGG_QSAT_M(1) = 3;
    one_day_of_rain_and_bottom_flux();
    st.FLTRTO = 0.0f;
    postvdx::detail::unit_fluxes(1);
    EXPECT_NEAR(p.SUMQ(3), 0.002, 1e-9);
    EXPECT_NEAR(p.SUMQ(2), 0.002, 1e-9);
    EXPECT_NEAR(p.SUMQ(1), 0.001, 1e-9);
    postvdx::detail::unit_shortened_balance(1);
    // In at the top 0.003, out as evaporation 0.001, in at the bottom 0.002:
    // the residual -0.004 moves every boundary.
    EXPECT_NEAR(p.SUMQ(3), -0.002, 1e-9);
    EXPECT_NEAR(p.SUMQ(1), -0.003, 1e-9);
    EXPECT_NE(post_log().find(" Error water balance shortened profile; tcum="), std::string::npos);
    // The balance computed again from the corrected fluxes closes.
    const std::string before = post_log();
    postvdx::detail::unit_shortened_balance(1);
    EXPECT_NEAR(p.SUMQ(3), -0.002, 1e-9);
    EXPECT_EQ(post_log(), before) << "no second report";
}

// A node that the tables put in no box ends the step, naming the node; the
// nodes above it have their table moisture by then.
TEST_F(PostUnitProfile, NodeInNoBoxEndsTheStep) {
    tables(0.40f);
    vdx::unsatb().NODBOX(1, 1, 2) = 3;
    auto& p = postvdx::postvdxvar();
    p.SVBOX_M(1, 1) = 0.10f;
    int ierr = 0;
    const vesk_test::StopOutcome r =
        vesk_test::run_captured([&] { EXPECT_FALSE(postvdx::detail::unit_profile(1, ierr)); });
    EXPECT_EQ(ierr, -1);
    const std::string l = " Node 2 of soil unit 1 lies in no box of the soil tables (unit 1)";
    EXPECT_NE(r.out.find(l), std::string::npos) << r.out;
    EXPECT_NE(post_log().find(l), std::string::npos);
    EXPECT_FLOAT_EQ(p.THETANODE(1), 0.40f);
}

// The saturated water of the boxes below the root zone, macropores
// included, scaled by the unit's moisture of the step: a unit of the same
// soil and root-zone class with another scaling, or the same unit at the
// next step, has its own.
TEST_F(PostUnitProfile, SaturatedBoxWaterScalesWithTheUnitsMoisture) {
    tables(0.40f);
    auto& p = postvdx::postvdxvar();
    auto& st = postvdx::pvdxstep();
    p.SPAR1LAY(1, 2) = 0.05f;
    p.ZAGG(2) = 0.35f;
    st.DNGW_M = -0.2f;
    for (const float xi : {1.0f, 0.5f, 1.25f}) {
        p.XI_THETA_M(1) = xi;
        postvdx::detail::unit_groundwater(1);
        EXPECT_EQ(postvdx::pvdxselect().MISON(1), 1);
        EXPECT_FLOAT_EQ(p.SVBOXT_M(2, 1), xi * 0.045f) << xi;
    }
}
