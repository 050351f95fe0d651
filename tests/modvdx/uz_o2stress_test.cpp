// Root oxygen stress of the compartments of a soil column.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "unsatb.hpp"
#include "vdx1dfunsa.hpp"
#include "vdx1o2stress.hpp"
#include "vdx_fixture.hpp"

namespace {

TEST(O2Moisture, FactorOfHumusRespiration) {
    const double hopt = 100.0 * std::pow(10.0, 1.88 - 0.0131 * 20.0);
    struct Case {
        double q, f;
    };
    for (const Case& c : {Case{0.5 * hopt, 0.5}, Case{hopt, 0.5}, Case{25000.0, 1.0}, Case{300000.0, 1.0},
                          Case{762500.0, 1.0}, Case{1500000.0, 0.0}, Case{3e6, 0.0}})
        EXPECT_NEAR(vdx::o2_moisture_factor(c.q, 20.0), c.f, 1e-12) << c.q;
    // Continuous at the bends; half-way (in log) between hopt and 25000 kPa.
    const double mid = std::sqrt(hopt * 25000.0);
    EXPECT_NEAR(vdx::o2_moisture_factor(mid, 20.0), 0.75, 1e-12);
    EXPECT_NEAR(vdx::o2_moisture_factor(25000.0 - 1e-6, 20.0), 1.0, 1e-9);
    EXPECT_NEAR(vdx::o2_moisture_factor(1500000.0 - 1e-3, 20.0), 0.0, 1e-9);
}

class O2Stress : public VdxDir {
protected:
    O2Stress() {
        vdx::unsatb() = vdx::UNSATB_T{};
        put("hznpar_humex.csv", "name\nloam\n");
        std::string t;
        char buf[200];
        for (int r = 1; r <= 20; ++r) {
            std::snprintf(buf, sizeof buf, "%d,%.17g,0.3,1.0,%.17g,0.0\n", r, -std::pow(10.0, 5.0 - 0.3 * (r - 1)), 1e-4);
            t += buf;
        }
        put("loam_sptab.csv", t);
        int ierr = 0;
        EXPECT_TRUE(vdx::read_horizon_tables("./", vdx::tvkctrl().LUNINFO, ierr));
        // Three compartments of 10 cm, moist but aerated.
        s.NUMNOD = 3;
        for (int k = 1; k <= 3; ++k) {
            s.DZ.push_back(10.0);
            s.ZCENT.push_back(-10.0 * k + 5.0);
            s.HNOD.push_back(-100.0);
            s.THETA.push_back(0.30);
            s.THETA100.push_back(0.30);
            s.THETA500.push_back(0.22);
            s.DTHDH.push_back(2e-4);
            s.TSOIL.push_back(15.0);
            s.THSAT.push_back(0.45);
            s.LAYNOD.push_back(1);
        }
        s.OMFRAC = {0.03};
        s.CLAYFRAC = {0.2};
        s.BULKDENS = {1400.0};
        c.CROPTYPE = 1;
        c.RD = 30.0;
        c.ROOTDENS0 = 0.5;
        c.rdctb = {0.0, 1.0, 1.0, 0.2};
        c.MAXRESPF = 2.0;
        c.c_mroot = 0.01;
        c.srl = 1e5;
        c.specific_resp_humus = 1e-4;
        c.root_radiusO2 = 2e-4;
        c.TAVAIR = 20.0;
    }
    ~O2Stress() override { vdx::unsatb() = vdx::UNSATB_T{}; }
    double run(int k) {
        double st = -1.0;
        vdx::OXYGENSTRESS(s, c, k, 1, st);
        return st;
    }
    vdx::O2COLUMN_T s;
    vdx::O2CROP_T c;
};

TEST_F(O2Stress, AeratedTopsoilHasNoStress) {
    EXPECT_EQ(run(1), 1.0);
    EXPECT_NEAR(c.OXYTOP[0], 672.0 / (293.0 * 8.314472), 1e-12);
    EXPECT_NEAR(c.OXYTOP[0], 0.276, 1e-3);
    EXPECT_EQ(vdx::o2pars().RHOROOT, 0.5);  // the surface density of a fixed crop
    // Oxygen is used on the way down, so less reaches the next compartment.
    EXPECT_GT(c.OXYTOP[1], 0.0);
    EXPECT_LT(c.OXYTOP[1], c.OXYTOP[0]);
    EXPECT_EQ(c.LAMROOT, 0.9);
}

TEST_F(O2Stress, SaturatedCompartmentCutsTheSupply) {
    s.THETA[0] = 0.45;
    EXPECT_EQ(run(1), 0.0);
    EXPECT_EQ(c.OXYTOP[1], 0.0);
    c.MAXRESPF = 1.0;
    EXPECT_EQ(run(1), 1.0);
}

TEST_F(O2Stress, NoOxygenFromAboveGivesFullStress) {
    run(1);
    c.OXYTOP[1] = 0.0;  // the compartment above was saturated
    c.specific_resp_humus = 1e-2;
    EXPECT_EQ(run(2), 0.0);
    EXPECT_EQ(c.OXYTOP[2], 0.0);
}

TEST_F(O2Stress, StressEasesAsMoreOxygenArrives) {
    // The second compartment under tops of growing oxygen concentration:
    // the stress factor never falls, runs from full stress to none, and
    // where it is partial the oxygen left at the bottom is just the drop to
    // the roots.
    run(1);
    double prev = -1.0;
    int partial = 0;
    for (double ctop = 1e-5; ctop < 0.3; ctop *= 1.25) {
        c.OXYTOP[1] = ctop;
        const double st = run(2);
        EXPECT_GE(st, prev - 1e-6) << ctop;
        prev = st;
        if (st > 0.0 && st < 1.0) {
            ++partial;
            const auto& p = vdx::o2pars();
            EXPECT_NEAR(p.CBOT - p.DCMICRO, 0.0, 1e-6) << ctop;
        }
    }
    c.OXYTOP[1] = 1e-5;
    EXPECT_EQ(run(2), 0.0);
    EXPECT_EQ(prev, 1.0);
    EXPECT_GT(partial, 0);
}

}  // namespace
