#pragma once
// A small synthetic soil store and one or more SVAT columns for the physics
// of the unsaturated zone: three boxes, groundwater rows -2..10 at 0.2 m
// steps, pressure positions -10..42 at a pF step of 0.1, and a storage table
// that grows drier with the depth of the groundwater and with the pressure
// position, so every inversion has a unique answer.
#include <cmath>
#include <cstdio>
#include <string>

#include "lusetb.hpp"
#include "tvk_data.hpp"
#include "unsatb.hpp"
#include "vdx1crpsoil.hpp"
#include "vdx1dfunsa.hpp"
#include "vdx1var.hpp"
#include "vdx_fixture.hpp"
#include "vesk_test_support.hpp"

class UzColumn : public VdxDir {
protected:
    static constexpr int IGMAX = 10;

    explicit UzColumn(int nsvat = 1) {
        vdx::unsatb() = vdx::UNSATB_T{};
        vdx::vdx1var() = vdx::VDX1VAR_T{};
        std::filesystem::create_directories("vdx/info");
        auto& u = vdx::unsatb();
        u.NSPU = 1;
        u.NBOX = 3;
        u.NCNPTB = 2;  // two root-zone depths of the one soil, same tables
        u.IGMAX = IGMAX;
        u.IPMIN = -10;
        u.IPMAX = 42;
        u.DPSTEP = 0.1f;
        u.DGWSTEP = 0.1f;
        u.DPGWTB.allocate({-2, vdx::MXGWROW});
        u.DPGWTB.fill(0.0f);
        u.DPGWTB(-2) = -1000.0f;
        u.DPGWTB(-1) = -0.1f;
        for (int g = 0; g <= vdx::MXGWROW; ++g) u.DPGWTB(g) = 0.2f * static_cast<float>(g);
        u.DPBOX2.allocate(1);
        u.DPBOX2(1) = 0.3f;
        u.DPBOXTB.allocate({1, 1}, {0, 3});
        u.DPBOXTB.fill(0.0f);
        u.DPBOXTB(1, 3) = -3.0f;
        u.STORBTB.allocate({1, 3}, {-2, IGMAX}, {-10, 42}, {1, 2});
        u.QSSTB.allocate({-2, IGMAX}, {-10, 42}, {1, 2});
        for (int c = 1; c <= 2; ++c) {
            for (int b = 1; b <= 3; ++b)
                for (int g = -2; g <= IGMAX; ++g)
                    for (int p = -10; p <= 42; ++p) u.STORBTB(b, g, p, c) = stor(b, g, p);
            for (int g = -2; g <= IGMAX; ++g)
                for (int p = -10; p <= 42; ++p) u.QSSTB(g, p, c) = flux(g, p);
        }
        // No steady drainage, no cracks: the sigma tables are the storages.
        for (auto* q : {&u.QSS2TB, &u.QNETTB, &u.QPOSTB, &u.QNEGTB}) {
            q->allocate({-2, IGMAX}, {-10, 42}, {1, 2});
            q->fill(0.0f);
        }
        u.SIGMABTB.allocate({1, 3}, {-1, IGMAX}, {-10, 42}, {1, 2});
        u.SIGMA12TB.allocate({-1, IGMAX}, {-10, 42}, {1, 2});
        for (int c = 1; c <= 2; ++c)
            for (int g = -1; g <= IGMAX; ++g)
                for (int p = -10; p <= 42; ++p) {
                    for (int b = 1; b <= 3; ++b) u.SIGMABTB(b, g, p, c) = stor(b, g, p);
                    u.SIGMA12TB(g, p, c) = stor(1, g, p) + stor(2, g, p);
                }
        u.BOXWORK.allocate(2, 3);
        u.BOXWORK.fill(0);
        u.DPCCIN.allocate(1);
        u.DPCC.allocate(1);
        u.DPCCIN(1) = 0.0f;
        u.DPCC(1) = 0.0f;
        // Row of every 0.1 m depth step.
        u.IGDLO = -10000;
        u.IGDHI = 20;
        u.IGDPTB.allocate({u.IGDLO, u.IGDHI});
        for (int j = u.IGDLO; j <= u.IGDHI; ++j) u.IGDPTB(j) = j < -1 ? -2 : (j == -1 ? -1 : std::min(j / 2, IGMAX));

        auto& t = vdx::tvkvar();
        t.NXK = t.NUK = nsvat;
        t.EK.allocate(nsvat);
        for (int k = 1; k <= nsvat; ++k) {
            t.EK(k) = 100 + k;
        }
        int ierr = 0;
        vdx::VDX1AL(0, ierr);
        auto& v = vdx::vdx1var();
        for (int p = -10; p <= 0; ++p) v.PHTB(p) = -0.1f * static_cast<float>(p);
        for (int k = 1; k <= nsvat; ++k) {
            v.ISVACT(k) = 1;
            v.GWCPL(k) = 1;
            v.RZDPRVSV(k) = 0.5f;
            v.ISOILSV(k) = 1;
            v.CNPSV(k) = 1;
            v.USCLTHSV(k) = 1.0f;
            v.USCLKSV(k) = 1.0f;
            v.SURFLSV(k) = 10.0f;
            v.DPGWSV(k) = 1.0f;
            v.DPGW_OLD(k) = 1.0f;
            for (int b = 1; b <= 3; ++b) {
                v.PHRZ(b, k) = -1.0f;
                v.IPRZ(b, k) = 20;
                v.FIPRZ(b, k) = 0.0f;
            }
        }
    }
    ~UzColumn() override {
        vdx::unsatb() = vdx::UNSATB_T{};
        vdx::vdx1var() = vdx::VDX1VAR_T{};
        vdx::lusetb() = vdx::LUSETB_T{};
    }

    // The land-use table of one land use with the default interception
    // model; each fixture adds the columns its routines read.
    static vdx::LUSETB_T& one_land_use() {
        auto& l = vdx::lusetb();
        l = vdx::LUSETB_T{};
        l.NLU = 1;
        l.ICMDLLU.allocate(1);
        l.ICMDLLU(1) = 0;
        return l;
    }
    // The one land use as the top system reads it: water-uptake heads of
    // -0.1, -0.25, -4 and -8 m, low and high transpiration of 1 and 5 mm/d,
    // critical alphas of 1, and roots spread evenly over the root zone. The
    // other columns are zero.
    static vdx::LUSETB_T& uptake_land_use() {
        auto& l = one_land_use();
        for (auto* a : {&l.SPLOSSLU, &l.ALBEDOLU, &l.H1LU, &l.H2LU, &l.H3HLU, &l.H3LLU, &l.H4LU, &l.TPOTHLU,
                        &l.TPOTLLU, &l.ALPHAWETCRITLU, &l.ALPHADRYCRITLU}) {
            a->allocate(1);
            a->fill(0.0f);
        }
        l.H1LU(1) = -0.1f;
        l.H2LU(1) = -0.25f;
        l.H3HLU(1) = l.H3LLU(1) = -4.0f;
        l.H4LU(1) = -8.0f;
        l.TPOTLLU(1) = 0.001f;
        l.TPOTHLU(1) = 0.005f;
        l.ALPHAWETCRITLU(1) = l.ALPHADRYCRITLU(1) = 1.0f;
        for (int i = 0; i <= 100; ++i) {
            l.RDTBLU.push_back(0.01 * i);
            l.RDTBLU.push_back(0.01 * i);
        }
        return l;
    }
    // The soil unit's tables of the top system: no bypass, no preferential
    // root-zone fractions, and a top storage of -2 m everywhere.
    static void top_tables() {
        auto& u = vdx::unsatb();
        for (auto* a : {&u.FBYPASS, &u.BETA2SPU, &u.FPRZ0, &u.FPRZ50, &u.FPRZ100}) {
            a->allocate(1);
            a->fill(0.0f);
        }
        u.VTOPTB.allocate({-2, IGMAX}, {-10, 42}, {1, 1}, {1, 10});
        u.VTOPTB.fill(-2.0f);
    }
    // SVAT k (1 unless given) at the start of a top-system step: land use 1,
    // infiltration capacity 1 cm/d, no surface water, groundwater in row 5
    // with the boxes at that row's storage, and a demand of 3 mm/d of
    // transpiration.
    static void top_state(int vegetation_kind, int k = 1) {
        auto& v = vdx::vdx1var();
        v.LUSV(k) = 1;
        v.IVGKIND(k) = vegetation_kind;
        v.USCL3SV(k) = 1.0f;
        v.QINFSV(k) = 0.01f;
        v.HSW(k) = -9999.0f;
        v.HGW(k) = 9.0f;
        v.IGW(k) = 5;
        v.SLCV(k) = 0.5f;
        v.TPOTSV(k) = 0.003f;
        for (int b = 1; b <= 3; ++b) v.SSD(b, k) = stor(b, 5, 20);
    }

    // Storage of box b: deeper groundwater and drier positions hold less.
    static float stor(int b, int g, int p) {
        return -0.01f * static_cast<float>(b) * static_cast<float>(std::max(g, 0)) *
               (1.0f + 0.01f * static_cast<float>(p + 10));
    }
    // Steady root-zone flux, rising with the pressure position.
    static float flux(int g, int p) { return -0.002f * static_cast<float>(g) + 0.0001f * static_cast<float>(p); }
};

// One soil horizon, "loam", whose moisture falls from 0.45 at saturation to
// 0.15 at pF 5: its files written to the working folder and read as the
// soil functions of a crop's compartments.
inline void read_loam_horizon() {
    vesk_test::write_file("hznpar_humex.csv", "name\nloam\n");
    std::string t;
    char buf[200];
    for (int r = 1; r <= 20; ++r) {
        const double th = 0.15 + 0.3 * (r - 1) / 19.0;
        std::snprintf(buf, sizeof buf, "%d,%.17g,%.17g,1.0,%.17g,0.0\n", r, -std::pow(10.0, 5.0 - 0.3 * (r - 1)), th,
                      1e-4);
        t += buf;
    }
    vesk_test::write_file("loam_sptab.csv", t);
    int ierr = 0;
    EXPECT_TRUE(vdx::read_horizon_tables("./", vdx::tvkctrl().LUNINFO, ierr));
}

// Twenty post-processor compartments of 1 cm in one layer of post unit 1,
// the head falling 10 cm per cm and the post profile PVDX_STEP cm per cm,
// all at 10 degrees. The map from SVATs to post units is the caller's.
inline void twenty_post_compartments(vdx::POSTPROF_T& p, float pvdx_step) {
    p.LAYAGG.allocate(1, 20);
    p.LAYAGG.fill(1);
    p.NLAYS.allocate(1);
    p.NLAYS(1) = 1;
    for (auto* a : {&p.BDLAY, &p.PFRAC1, &p.PFRAC2, &p.PFRAC3, &p.PFRAC4}) a->allocate(1, 1);
    p.BDLAY(1, 1) = 1.4f;
    p.PFRAC1(1, 1) = 0.03f;
    p.PFRAC2(1, 1) = 0.2f;
    p.PFRAC3(1, 1) = 0.5f;
    p.PFRAC4(1, 1) = 0.27f;
    for (auto* a : {&p.HAGGCM, &p.PVDXPROF, &p.TEMPC}) a->allocate(1, 20);
    p.THETAPOST.allocate(1, 20);
    for (int j = 1; j <= 20; ++j) {
        p.ZAGG.push_back(0.01 * j);
        p.DZAGG.push_back(0.01);
        p.HAGGCM(1, j) = -10.0f * static_cast<float>(j);
        p.PVDXPROF(1, j) = pvdx_step * static_cast<float>(j);
        p.TEMPC(1, j) = 10.0f;
    }
}
