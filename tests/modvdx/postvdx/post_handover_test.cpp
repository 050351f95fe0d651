// The model's sums handed to the post-processor for one unit.
#include <gtest/gtest.h>

#include "../vdx_output_model.hpp"
#include "post_fixture.hpp"
#include "tvk_data.hpp"

namespace {

// Unit 1 of 1000 m2 drains 10 m3 through system 1 and takes up 4 m3 from
// system 2 over the period: per unit of area the drainage is 0.01 m out of
// the soil (positive) and the infiltration 0.004 m into it (negative).
class PostHandOver : public PostDir {};

TEST_F(PostHandOver, DrainageSystemsPerUnitOfArea) {
    // The post-processor runs, so the model keeps the sums it hands over.
    vdx::tvkctrl().POSTVDX_OPT = 1;
    three_svat_output_model();
    vdx::tvkctrl().POSTVDX_OPT = 0;
    auto& tv = vdx::tvkvar();
    tv.KMAP.allocate(3);
    for (int k = 1; k <= 3; ++k) tv.KMAP(k) = k;
    for (auto* a : {&tv.DRNPVDXOUT, &tv.DRNPVDXIN})
        if (!a->allocated()) a->allocate(3, 5, 2);
    tv.DRNPVDXOUT.fill(0.0);
    tv.DRNPVDXIN.fill(0.0);
    tv.DRNPVDXOUT(1, 1, 1) = -10.0;
    tv.DRNPVDXIN(1, 2, 1) = 4.0;
    vdx::vdx1var().AREASV(1) = 1000.0f;
    postvdx::POSTVDXVAR_T& p = postvdx::postvdxvar();
    p.NUKP = 1;
    p.NXBP = 3;
    int ierr = 0;
    postvdx::POSTVDX1AL(ierr);
    ASSERT_EQ(ierr, 0);
    postvdx::VDX2POSTVDX(1, 1, true, ierr);
    ASSERT_EQ(ierr, 0);
    const postvdx::PVDXSTEP_T& st = postvdx::pvdxstep();
    const float drained[] = {0.01f, 0.0f, 0.0f, 0.0f, 0.0f}, taken[] = {0.0f, -0.004f, 0.0f, 0.0f, 0.0f};
    for (std::size_t s = 0; s < 5; ++s) {
        EXPECT_FLOAT_EQ(st.QDRSYS_P[s], drained[s]) << s + 1;
        EXPECT_FLOAT_EQ(st.QINSYS_P[s], taken[s]) << s + 1;
    }
}

// Unit 101 (local 1) with its groundwater a quarter of the way from table
// row 0 to row 1 and its box 1 half-way between pressure columns 0 and 1:
// the moisture of each node (per cent) is the table interpolated in both,
// a00 (1 - f)(1 - w) + a10 f (1 - w) + a01 (1 - f) w + a11 f w.
TEST_F(PostHandOver, NodeMoistureBetweenTableRowsAndColumns) {
    three_svat_output_model();
    auto& tv = vdx::tvkvar();
    tv.KMAP.allocate(103);
    tv.KMAP.fill(0);
    tv.KMAP(101) = 1;
    auto& x = vdx::vdx1var();
    x.IVGKIND.fill(0);
    x.IVGKIND(1) = 2;
    x.IGW(1) = 0;
    x.FIGW(1) = 0.25f;
    x.IPRZ(1, 1) = 0;
    x.FIPRZ(1, 1) = 0.5f;
    postvdx::PVDXSELECT_T& sel = postvdx::pvdxselect();
    sel.ME.allocate(103);
    sel.ME.fill(0);
    sel.ME(101) = 1;
    sel.MISON.allocate(1);
    sel.MISON(1) = 1;
    sel.EM.allocate(1);
    sel.EM(1) = 101;
    postvdx::pvdxdriver().SETUP = true;
    postvdx::POSTVDXVAR_T& p = postvdx::postvdxvar();
    p.NUKP = 1;
    p.NXBP = 3;
    p.NCP = p.NNODE = 2;
    p.NSOILU = 1;
    int ierr = 0;
    postvdx::POSTVDX1AL(ierr);
    ASSERT_EQ(ierr, 0);
    p.ISOIL_M(1) = 1;
    p.IRZ_M(1) = 1;
    vdx::UNSATB_T& u = vdx::unsatb();
    u.NCNPTB = 1;
    u.CNPROF.allocate(1, 1);
    u.CNPROF(1, 1) = 1;
    u.IGMAX = 2;
    u.IPMIN = 0;
    u.IPMAX = 1;
    u.NODBOX.allocate(1, 1, 2);
    u.NODBOX.fill(1);
    u.WNODTB.allocate({-2, 2}, {0, 1}, 1, 2);
    u.WNODTB.fill(0.0f);
    // (row, column) = (0, 0), (1, 0), (0, 1), (1, 1) of each node
    const float a[2][4] = {{0.30f, 0.34f, 0.20f, 0.28f}, {0.40f, 0.36f, 0.25f, 0.33f}};
    for (int j = 1; j <= 2; ++j) {
        const float* n = a[j - 1];
        u.WNODTB(0, 0, 1, j) = n[0];
        u.WNODTB(1, 0, 1, j) = n[1];
        u.WNODTB(0, 1, 1, j) = n[2];
        u.WNODTB(1, 1, 1, j) = n[3];
    }
    postvdx::POSTVDX_THETA(2, 0, false, ierr);
    ASSERT_EQ(ierr, 0);
    const double f = 0.25, w = 0.5;
    for (int j = 1; j <= 2; ++j) {
        const float* n = a[j - 1];
        const double theta =
            n[0] * (1 - f) * (1 - w) + n[1] * f * (1 - w) + n[2] * (1 - f) * w + n[3] * f * w;
        EXPECT_NEAR(p.THETAPCAGG(1, j), 100.0 * theta, 1e-4) << j;
    }
}

}  // namespace
