// The solute column on its own: the mixing-cell solution, the order of
// computation, and whole column steps filled by hand (no coupled run).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "dekanto_comp.hpp"
#include "dekanto_data.hpp"
#include "postvdx_data.hpp"
#include "vesk_test_support.hpp"

namespace {

using namespace dekanto;

struct CellCase {
    const char* what;
    double c0, ts, te, dt, vout, u;
    double mean, end;
};

// Closed forms of the cell balance (K0 + S t) dC/dt = U - V C.
TEST(SoluteCell, ClosedFormsOfTheMixingCell) {
    const double e3 = std::exp(-0.02 * 1.0 / 0.3);
    const CellCase cases[] = {
        // constant water, no outflow: C0 + U dt / K0 at the end, half of it as the mean
        {"no outflow", 1.0, 0.3, 0.3, 2.0, 0.0, 0.03, 1.0 + 0.5 * 0.03 * 2.0 / 0.3, 1.0 + 0.03 * 2.0 / 0.3},
        // constant water, outflow only: exponential decay
        {"washout", 1.0, 0.3, 0.3, 1.0, 0.02, 0.0, (1.0 - e3) / (0.02 / 0.3), e3},
        // at its equilibrium U / V the cell stays
        {"equilibrium", 0.5, 0.3, 0.3, 1.0, 0.02, 0.01, 0.5, 0.5},
        // running dry with outflow: end 0, mean (U - C0 S) / (V - S)
        {"runs dry", 2.0, 0.2, 0.0, 1.0, 0.5, 0.1, (0.1 - 2.0 * -0.2) / (0.5 - 0.2 - -0.2), 0.0},
        // wetted from dry: what flows in
        {"wetted", 0.0, 0.0, 0.1, 1.0, 0.4, 0.2, 0.2 / 0.5, 0.2 / 0.5},
        // dry at both ends: the concentration of what passes, or C0 without flow
        {"dry passing", 3.0, 0.0, 0.0, 1.0, 0.4, 0.2, 0.5, 0.5},
        {"dry still", 3.0, 0.0, 0.0, 1.0, 0.0, 0.0, 3.0, 3.0},
    };
    for (const CellCase& c : cases) {
        double mean = 0.0, end = 0.0;
        SOLVE_CELL(c.c0, c.ts, c.te, c.dt, c.vout, c.u, mean, end);
        EXPECT_NEAR(mean, c.mean, 1e-9 * std::max(1.0, std::fabs(c.mean))) << c.what;
        EXPECT_NEAR(end, c.end, 1e-9 * std::max(1.0, std::fabs(c.end))) << c.what;
        EXPECT_TRUE(std::isfinite(mean) && std::isfinite(end)) << c.what;
    }
}

// Linear change of water content with outflow (cases 1 and 2): the solution
// conserves salt. Integrate the balance numerically and compare.
TEST(SoluteCell, ChangingWaterContentConservesSalt) {
    for (const double te : {0.25, 0.35}) {
        const double c0 = 1.2, ts = 0.3, dt = 2.0, vout = 0.05, u = 0.02;
        double mean = 0.0, end = 0.0;
        SOLVE_CELL(c0, ts, te, dt, vout, u, mean, end);
        const double S = (te - ts) / dt, V = vout + S;
        double c = c0, avg = 0.0;
        const int n = 200000;
        const double h = dt / n;
        for (int i = 0; i < n; ++i) {
            const double t = (i + 0.5) * h;
            auto f = [&](double cc, double tt) { return (u - V * cc) / (ts + S * tt); };
            const double k1 = f(c, t - 0.5 * h), k2 = f(c + 0.5 * h * k1, t), k3 = f(c + 0.5 * h * k2, t),
                         k4 = f(c + h * k3, t + 0.5 * h);
            const double cn = c + h / 6.0 * (k1 + 2 * k2 + 2 * k3 + k4);
            avg += 0.5 * (c + cn) * h;
            c = cn;
        }
        EXPECT_NEAR(end, c, 1e-8) << te;
        EXPECT_NEAR(mean, avg / dt, 1e-7) << te;
    }
}

// A column of N compartments with the given per-compartment flux through
// the top (positive downward), steady water contents and no ponding.
void fill_column(int n, float dz, float theta, float q, float dt) {
    DEKANTOCOL_T& c = dekantocol();
    c.NUCPCOL = n;
    c.DT = dt;
    c.FLPR = q;
    c.FLINPR = q;
    c.FLINSW = c.FLINGW = c.FLEVIC = c.FLEVSO = c.FLEVPN = c.FLRU = 0.0f;
    c.WAPNII = c.WAPNTT = 0.0f;
    for (int j = 1; j <= n + 1; ++j) {
        c.DZ[j] = dz;
        c.THETAI[j] = c.THETAT[j] = theta;
        c.FLABHY[j] = q;
        c.FLTR[j] = 0.0f;
        for (auto& f : c.FLD) f[j] = 0.0f;
    }
}

// One compartment of 0.5 m at water content 0.30 under 2 mm/d of clean rain
// (tau 75 d): C(t) = C0 exp(-t / tau) step by step.
TEST(SoluteColumn, OneCellWashesOutExactly) {
    DEKANTO_RESET();
    postvdx::postvdxswitch().FMOBILE_SALT = 1.0f;
    int st = 0;
    DEKANTO_ALLOCATE(1, 1, st);
    DEKANTOVAR_T& v = dekantovar();
    v.NODEQSAT_M(1) = 2;
    v.COLIII_M(1, 1) = 1.0f;
    double out75 = 0.0;
    for (int day = 1; day <= 365; ++day) {
        fill_column(1, 0.5f, 0.3f, 0.002f, 1.0f);
        DEKANTO29(2, 1, 1);
        if (day <= 75) out75 += v.AMBTOU_M(1);
        if (day == 30) {
            EXPECT_NEAR(v.COLIII_M(1, 1), 0.670320, 1e-4 * 0.670320);
        }
        if (day == 75) {
            EXPECT_NEAR(v.COLIII_M(1, 1), 0.367879, 1e-4 * 0.367879);
        }
        if (day == 365) {
            EXPECT_NEAR(v.COLIII_M(1, 1), 0.00769899, 1e-4 * 0.00769899);
        }
    }
    EXPECT_NEAR(out75, 0.0948181, 1e-4 * 0.0948181);
}

TEST(SoluteColumn, OrderOfComputationFollowsTheWater) {
    // Water enters 3 and 4 from below (boundaries 4 and 5 upward): those two
    // are computed after 5, from the bottom up.
    fill_column(5, 0.1f, 0.3f, 0.001f, 1.0f);
    DEKANTOCOL_T& c = dekantocol();
    c.FLABHY[4] = -0.001f;
    c.FLABHY[5] = -0.001f;
    c.FLABHY[6] = -0.001f;
    HYDROLO(1);
    const std::vector<int> order = {c.ICOMPORD[1], c.ICOMPORD[2], c.ICOMPORD[3], c.ICOMPORD[4], c.ICOMPORD[5]};
    EXPECT_EQ(order, (std::vector<int>{1, 2, 5, 4, 3}));
    // Everything upward: from the bottom to the top.
    fill_column(4, 0.1f, 0.3f, -0.002f, 1.0f);
    HYDROLO(1);
    EXPECT_EQ((std::vector<int>{c.ICOMPORD[1], c.ICOMPORD[2], c.ICOMPORD[3], c.ICOMPORD[4]}),
              (std::vector<int>{4, 3, 2, 1}));
}

// Three steady compartments under 2 mm/d: drain system 2 infiltrates 0.5
// mm/d into compartment 2 and system 3 takes 0.3 mm/d out of compartment 3.
// The infiltration is the lateral inflow of compartment 2 only, the drainage
// an outflow of compartment 3, and every compartment's inflows match its
// outflows.
TEST(SoluteColumn, DrainFluxesAreLateralInAndOutflows) {
    fill_column(3, 0.1f, 0.3f, 0.002f, 1.0f);
    DEKANTOCOL_T& c = dekantocol();
    c.FLD[1][2] = -0.0005f;
    c.FLD[2][3] = 0.0003f;
    c.FLABHY[3] = 0.002f + 0.0005f;
    c.FLABHY[4] = 0.002f + 0.0005f - 0.0003f;
    HYDROLO(1);
    const float lat[] = {0.0f, 0.0f, 0.0005f, 0.0f};
    for (int j = 1; j <= 3; ++j) {
        EXPECT_NEAR(c.QINLAT[j], lat[j], 1e-9f) << j;
        EXPECT_NEAR(c.QINTOP[j] + c.QINBOT[j] + c.QINLAT[j], c.QOUT[j], 1e-8f) << j;
    }
    EXPECT_NEAR(c.QOUT[3], 0.0025f, 1e-8f);
}

// Rain of 4 mm/d at 2 kg/m3 and 1 mm/d of clean sprinkling water arrive at
// 1.6 kg/m3; 2 mm/d run off (no ponding: 1.75 of it the arriving water,
// 0.25 from compartment 1) and 3 mm/d go down. The runoff takes its salt
// with it: the water entering compartment 1 (3.25 mm/d) carries 1.6 kg/m3,
// a column at 1.6 over groundwater of 1.6 keeps it everywhere, the runoff
// drains 2 mm/d x 1.6 of salt and the salt balance closes.
TEST(SoluteColumn, RunoffTakesTheSaltOfTheWaterThatArrived) {
    DEKANTO_RESET();
    postvdx::postvdxswitch().FMOBILE_SALT = 1.0f;
    int st = 0;
    DEKANTO_ALLOCATE(1, 3, st);
    DEKANTOVAR_T& v = dekantovar();
    v.NODEQSAT_M(1) = 4;
    v.CONPR_M(1) = 2.0f;
    v.CONIRR_M(1) = 0.0f;
    v.CONGW_M(1) = 1.6f;
    v.CONINF_M(1) = 0.0f;
    for (int j = 1; j <= 3; ++j) v.COLIII_M(1, j) = 1.6f;
    fill_column(3, 0.1f, 0.3f, 0.003f, 1.0f);
    DEKANTOCOL_T& c = dekantocol();
    c.FLPR = 0.005f;
    c.FLINPR = 0.004f;
    c.FLINSW = 0.001f;
    c.FLRU = 0.002f;
    DEKANTO29(2, 1, 1);
    EXPECT_NEAR(c.FLRUPR, 0.00175f, 1e-9f);
    EXPECT_NEAR(c.QINTOP[1], 0.00325f, 1e-9f);
    EXPECT_NEAR(c.CONCTOP, 1.6f, 1e-5f);
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(v.COLIII_M(1, j), 1.6f, 1e-5f) << j;
    EXPECT_NEAR(v.AMTP_M(1), 0.008f, 1e-8f);
    EXPECT_NEAR(v.AMDRRUSYS_M(1, 6), 0.002f * 1.6f, 1e-8f);
    EXPECT_NEAR(v.CONDRRUSYS_M(1, 6), 1.6f, 1e-5f);
    EXPECT_NEAR(v.AMCREATE_M(1), 0.0f, 1e-8f);
}

// Salt that no water carries at the surface stays in the column. Two
// compartments of 0.1 m at water content 0.30 and 1 kg/m3 (0.03 kg/m2 each)
// over groundwater of 1 kg/m3, no flow unless a case sets one; ponding water
// of 2 kg/m3 where a case has some. Each case gives the salt the ponding
// (compartment 0) and compartment 1 hold after the step (kg/m2), and the
// step's salt balance closes.
struct SurfaceCase {
    const char* what;
    void (*set)(DEKANTOCOL_T&);
    float pond_salt, top_salt;
};

TEST(SoluteColumn, SaltThatNoWaterCarriesStaysInTheColumn) {
    const SurfaceCase cases[] = {
        // 1 mm of rain at 1 kg/m3, all intercepted and evaporated: nothing
        // enters the soil, and the rain's salt lands on compartment 1.
        {"rain that never reaches the soil",
         [](DEKANTOCOL_T& c) {
             c.FLPR = c.FLINPR = 0.001f;
             c.FLEVPN = 0.001f;
         },
         0.0f, 0.031f},
        // 2 mm of ponding lose 1 mm to evaporation and none to the soil: the
        // salt stays in the 1 mm left (4 kg/m3).
        {"ponding that evaporates",
         [](DEKANTOCOL_T& c) {
             c.WAPNII = 0.002f;
             c.WAPNTT = 0.001f;
             c.FLEVPN = 0.001f;
         },
         0.004f, 0.03f},
        // 1 mm of ponding evaporates away: its salt goes into the soil.
        {"ponding that evaporates dry",
         [](DEKANTOCOL_T& c) {
             c.WAPNII = 0.001f;
             c.FLEVPN = 0.001f;
         },
         0.0f, 0.032f},
        // A film of 0.05 mm at 40 kg/m3 is too thin to be computed: its salt
        // goes into the soil as it evaporates.
        {"a ponding film too thin to compute",
         [](DEKANTOCOL_T& c) {
             c.WAPNII = 5.0e-5f;
             c.FLEVPN = 5.0e-5f;
             dekantovar().COLIII_M(1, 0) = 40.0f;
         },
         0.0f, 0.032f},
        // Groundwater rises through the column at 1 mm/d and evaporates at
        // the surface: what it brought stays in compartment 1.
        {"water rising out of the top",
         [](DEKANTOCOL_T& c) {
             c.FLABHY[2] = c.FLABHY[3] = -0.001f;
             c.FLEVPN = 0.001f;
         },
         0.0f, 0.031f},
    };
    for (const SurfaceCase& t : cases) {
        SCOPED_TRACE(t.what);
        DEKANTO_RESET();
        postvdx::postvdxswitch().FMOBILE_SALT = 1.0f;
        int st = 0;
        DEKANTO_ALLOCATE(1, 2, st);
        DEKANTOVAR_T& v = dekantovar();
        v.NODEQSAT_M(1) = 3;
        v.CONPR_M(1) = 1.0f;
        v.CONGW_M(1) = 1.0f;
        v.COLIII_M(1, 0) = 2.0f;
        for (int j = 1; j <= 2; ++j) v.COLIII_M(1, j) = 1.0f;
        fill_column(2, 0.1f, 0.3f, 0.0f, 1.0f);
        DEKANTOCOL_T& c = dekantocol();
        t.set(c);
        DEKANTO29(2, 1, 1);
        EXPECT_NEAR(v.COLIII_M(1, 0) * c.THETAT[0] * c.DZ[0], t.pond_salt, 1e-7f);
        EXPECT_NEAR(v.COLIII_M(1, 1) * 0.3f * 0.1f, t.top_salt, 1e-7f);
        EXPECT_NEAR(v.AMCREATE_M(1), 0.0f, 1e-8f);
        EXPECT_NEAR(v.FLCREATE_M(1), 0.0f, 1e-8f);
        EXPECT_TRUE(std::isfinite(v.COLIII_M(1, 0)));
    }
}

// The bits of everything a column step gives unit 1: its balance terms,
// per-system amounts and concentrations, its profile and the column's
// in- and outflows.
std::vector<std::uint32_t> step_bits(int n) {
    const DEKANTOVAR_T& v = dekantovar();
    const DEKANTOCOL_T& c = dekantocol();
    std::vector<float> x = {v.AMTP_M(1),  v.FLTP_M(1),   v.FLBTOU_M(1), v.FLBTIN_M(1),  v.AMBTOU_M(1),
                            v.AMBTIN_M(1), v.FLTR_M(1),  v.AMTR_M(1),   v.FLDRRU_M(1),  v.FLINRU_M(1),
                            v.AMDRRU_M(1), v.AMINRU_M(1), v.CONDRRU_M(1), v.CONINRU_M(1), v.AMCREATE_M(1),
                            v.FLCREATE_M(1)};
    for (int s = 1; s <= 6; ++s)
        for (const R2* a : {&v.AMDRRUSYS_M, &v.AMINRUSYS_M, &v.CONDRRUSYS_M, &v.CONINRUSYS_M}) x.push_back((*a)(1, s));
    for (int j = 0; j <= n + 1; ++j) x.push_back(v.COLIII_M(1, j));
    for (int j = 0; j <= n; ++j)
        for (const Col* a : {&c.QINTOP, &c.QINBOT, &c.QINLAT, &c.QOUT}) x.push_back((*a)[static_cast<std::size_t>(j)]);
    std::vector<std::uint32_t> b;
    for (float f : x) b.push_back(std::bit_cast<std::uint32_t>(f));
    return b;
}

// Systems 3 to 5 carry nothing: a step that leaves them out gives every
// number bit for bit as one that takes all five, also with infiltrating
// water of infinite concentration (a +0 flux of it is NaN salt, which the
// idle systems must then still book).
TEST(SoluteColumn, IdleDrainSystemsChangeNoNumberOfTheStep) {
    postvdx::postvdxswitch().FMOBILE_SALT = 1.0f;
    for (const float inflow : {0.7f, INFINITY}) {
        SCOPED_TRACE(inflow);
        std::vector<std::uint32_t> bits[2];
        for (int idle : {0, 3}) {
            DEKANTO_RESET();
            int st = 0;
            DEKANTO_ALLOCATE(1, 3, st);
            DEKANTOVAR_T& v = dekantovar();
            v.NODEQSAT_M(1) = 4;
            v.CONINF_M(1) = inflow;
            v.CONGW_M(1) = 0.2f;
            for (int j = 1; j <= 3; ++j) v.COLIII_M(1, j) = 0.1f * static_cast<float>(j);
            fill_column(3, 0.1f, 0.3f, 0.002f, 1.0f);
            DEKANTOCOL_T& c = dekantocol();
            c.FLD[1][2] = -0.0005f;
            c.FLD[0][3] = 0.0003f;
            c.FLABHY[3] = 0.002f + 0.0005f;
            c.FLABHY[4] = 0.002f + 0.0005f - 0.0003f;
            c.NSYSIDLE = idle;
            DEKANTO29(2, 1, 1);
            bits[idle == 0 ? 0 : 1] = step_bits(3);
        }
        EXPECT_EQ(bits[0], bits[1]);
    }
}

struct IdleCase {
    const char* what;
    int nusy, sys, comp;
    double flux;
    int idle;
};

// The hand-over counts the trailing drain systems whose fluxes are all +0:
// a system the unit does not have hands over 0, a -0 flux counts as one.
TEST(SoluteColumn, HandOverCountsTheDrainSystemsThatCarryNothing) {
    const IdleCase cases[] = {
        {"no drainage", 5, 0, 0, 0.0, 5},
        {"system 2 at compartment 3", 5, 2, 3, -0.0004, 3},
        {"system 1 only", 5, 1, 2, 0.001, 4},
        {"system 5, a negative zero", 5, 5, 1, -0.0, 0},
        {"system 4 of a unit with three", 3, 4, 1, 0.001, 5},
    };
    for (const IdleCase& t : cases) {
        SCOPED_TRACE(t.what);
        DEKANTO_RESET();
        postvdx::POSTVDX_RESET();
        int st = 0;
        DEKANTO_ALLOCATE(1, 3, st);
        postvdx::POSTVDXVAR_T& p = postvdx::postvdxvar();
        p.THETAOLDAGG.allocate(1, 3);
        p.THETAAGG.allocate(1, 3);
        p.THETAOLDAGG.fill(0.3);
        p.THETAAGG.fill(0.3);
        p.SUMQ.allocate(4);
        p.SUMQ.fill(0.0);
        p.SUMQROT.allocate(3);
        p.SUMQROT.fill(0.0);
        p.SUMQDRA.allocate(5, 3);
        p.SUMQDRA.fill(0.0);
        for (auto* a : {&p.SPDOLD_M, &p.SPD_M, &p.DPRZ_M}) {
            a->allocate(1);
            a->fill(0.0f);
        }
        p.NUSY_M.allocate(1);
        p.NUSY_M(1) = t.nusy;
        if (t.sys > 0) p.SUMQDRA(t.sys, t.comp) = t.flux;
        dekantocol().NSYSIDLE = -1;
        int ierr = 0;
        VDX2DEKANTO(2, 1, 1, 2001, 1, 1, 0, 0, 0, ierr);
        EXPECT_EQ(ierr, 0);
        const DEKANTOCOL_T& c = dekantocol();
        EXPECT_EQ(c.NSYSIDLE, t.idle);
        if (t.sys > 0) {
            const float want = t.sys <= t.nusy ? static_cast<float>(t.flux) : 0.0f;
            EXPECT_EQ(std::bit_cast<std::uint32_t>(c.FLD[static_cast<std::size_t>(t.sys - 1)]
                                                       [static_cast<std::size_t>(t.comp)]),
                      std::bit_cast<std::uint32_t>(want));
        }
    }
    postvdx::POSTVDX_RESET();
}

// Water rising through the top of compartment 3 (1 mm/d) is an outflow of
// compartment 3, beside the 2 mm/d it passes on below, and an inflow from
// below of compartment 2.
TEST(SoluteColumn, WaterRisingThroughATopLeavesThatCompartment) {
    fill_column(3, 0.1f, 0.3f, 0.002f, 1.0f);
    DEKANTOCOL_T& c = dekantocol();
    c.FLABHY[3] = -0.001f;
    HYDROLO(1);
    EXPECT_NEAR(c.QOUT[3], 0.003f, 1e-8f);
    EXPECT_NEAR(c.QINTOP[3], 0.0f, 1e-9f);
    EXPECT_NEAR(c.QINBOT[2], 0.001f, 1e-9f);
    EXPECT_NEAR(c.QOUT[2], 0.0f, 1e-9f);
    EXPECT_NEAR(c.QINLAT[3], 0.0f, 1e-9f);
}

// Ten cells of 0.1 m at water content 0.30 under 3 mm/d, rain of 1 kg/m3
// into a clean column: each cell is fed the step mean of the one above.
// The figures for cell 10 are those of this scheme (daily and quarter-day
// steps); the gamma form P(10, t/tau) is what they approach.
struct Series {
    double dt;
    double at50, at100, at150;
};

std::vector<float> run_ten_cells(double dt, std::vector<double> days, double& in100, double& out100,
                                 double& stored100) {
    DEKANTO_RESET();
    postvdx::postvdxswitch().FMOBILE_SALT = 1.0f;
    int st = 0;
    DEKANTO_ALLOCATE(1, 10, st);
    DEKANTOVAR_T& v = dekantovar();
    v.NODEQSAT_M(1) = 11;
    v.CONPR_M(1) = 1.0f;
    std::vector<float> got;
    const int per_day = static_cast<int>(std::lround(1.0 / dt));
    in100 = out100 = 0.0;
    for (int step = 1; step <= 150 * per_day; ++step) {
        fill_column(10, 0.1f, 0.3f, 0.003f, static_cast<float>(dt));
        dekantocol().TITO = static_cast<float>(step * dt);
        DEKANTO29(2, 1, 1);
        EXPECT_LT(std::fabs(v.AMCREATE_M(1)), 1e-6f);
        EXPECT_LT(std::fabs(v.FLCREATE_M(1)), 1e-6f);
        if (step <= 100 * per_day) {
            in100 += v.AMTP_M(1);
            out100 += v.AMBTOU_M(1);
        }
        if (step == 100 * per_day) {
            stored100 = 0.0;
            for (int j = 1; j <= 10; ++j) stored100 += v.COLIII_M(1, j) * 0.3 * 0.1;
        }
        for (double d : days)
            if (step == static_cast<int>(std::lround(d * per_day))) got.push_back(v.COLIII_M(1, 10));
    }
    return got;
}

TEST(SoluteColumn, TenCellsInSeriesApproachTheGammaForm) {
    const Series series[] = {{1.0, 0.031991, 0.541883, 0.930033}, {0.25, 0.031838, 0.542059, 0.930139}};
    const double gamma[] = {0.0318281, 0.542070, 0.930146};
    double prev_err = 1.0;
    for (const Series& s : series) {
        double in = 0.0, out = 0.0, stored = 0.0;
        const std::vector<float> c = run_ten_cells(s.dt, {50, 100, 150}, in, out, stored);
        ASSERT_EQ(c.size(), 3u);
        EXPECT_NEAR(c[0], s.at50, 1e-5) << s.dt;
        EXPECT_NEAR(c[1], s.at100, 1e-5) << s.dt;
        EXPECT_NEAR(c[2], s.at150, 1e-5) << s.dt;
        double err = 0.0;
        for (int i = 0; i < 3; ++i) err = std::max(err, std::fabs(c[static_cast<std::size_t>(i)] - gamma[i]));
        EXPECT_LT(err, prev_err) << "shorter steps come closer to the gamma form";
        prev_err = err;
        // Salt balance of the column by day 100: what came in is stored or out.
        EXPECT_NEAR(in, 0.300000, 2e-6);
        EXPECT_NEAR(in - out, stored, 2e-6);
        if (s.dt == 1.0) {
            EXPECT_NEAR(out, 0.037561, 2e-6);
            EXPECT_NEAR(stored, 0.262439, 2e-6);
        }
    }
}

// A restore puts each profile back to the start of its latest step: the
// start of the pass when the pass began with the whole copy, else the start
// of the unit's own step. Two units, one of them stepped twice in passes
// without the whole copy (the steps at the start time).
TEST(SoluteColumn, RestoreGoesBackToTheStartOfTheLatestStep) {
    DEKANTO_RESET();
    postvdx::postvdxswitch().FMOBILE_SALT = 1.0f;
    int st = 0;
    DEKANTO_ALLOCATE(2, 3, st);
    DEKANTOVAR_T& v = dekantovar();
    for (int k = 1; k <= 2; ++k) {
        v.NODEQSAT_M(k) = 4;
        v.CONPR_M(k) = 0.5f * static_cast<float>(k);
        for (int j = 1; j <= 3; ++j) v.COLIII_M(k, j) = 0.2f * static_cast<float>(j + k);
    }
    auto profile = [&](int k) {
        std::vector<float> p;
        for (int j = 0; j <= 4; ++j) p.push_back(v.COLIII_M(k, j));
        return p;
    };
    auto step = [&](int k) {
        fill_column(3, 0.1f, 0.3f, 0.004f, 1.0f);
        DEKANTO29(2, k, k);
    };
    int ierr = 0;
    GETSOLUTE(2, 2, false, 2001, 1, 1, ierr);
    ASSERT_EQ(ierr, 0);
    const std::vector<float> start1 = profile(1), start2 = profile(2);
    step(1);
    step(2);
    ASSERT_NE(profile(1), start1) << "the step must move the salt for the test to tell";
    DEKANTO29(-1, -9999, -9999);
    EXPECT_EQ(profile(1), start1);
    EXPECT_EQ(profile(2), start2);

    // After the restore, passes without the whole copy: each step takes its
    // unit's own start, so unit 1 goes back one step and unit 2, not stepped,
    // stays.
    step(1);
    const std::vector<float> after_one = profile(1);
    step(1);
    DEKANTO29(-1, -9999, -9999);
    EXPECT_EQ(profile(1), after_one);
    EXPECT_EQ(profile(2), start2);
}

}  // namespace

namespace {

// The surface-water salt of the coupling records becomes the concentration
// of infiltrating and sprinkled water of their units; missing and negative
// values count as fresh water. The loads go back per record, also from a
// process without records.
TEST(SoluteExchange, SurfaceWaterSaltInAndLoadsOut) {
    using namespace dekanto;
    DEKANTO_RESET();
    int st = 0;
    DEKANTO_ALLOCATE(3, 2, st);
    postvdx::PVDXSELECT_T& sel = postvdx::pvdxselect();
    sel.NSVATMAX_P = 3;
    sel.ME.allocate(3);
    sel.EM.allocate(3);
    for (int k = 1; k <= 3; ++k) sel.ME(k) = sel.EM(k) = k;
    DKTKRVSALT_T& x = dktkrvsalt();
    x.NSALTREC = 3;
    x.SVATSALT_K.allocate(3);
    x.SALTSW_K.allocate(3);
    x.SALTLOAD_K.allocate(3);
    for (int r = 1; r <= 3; ++r) x.SVATSALT_K(r) = r;
    // Record 1 takes id 2 (1.5), record 2 ids 1 and 3 (the last, -0.5,
    // decides), record 3 id 1 (no data).
    const std::vector<float> salt = {-99999.0f, 1.5f, -0.5f};
    const std::vector<int> map = {2, 1, 3, 1}, off = {1, 3, 4};
    ASSERT_TRUE(DEKANTO_GETSALT(salt, 3, map, off, -99999.0f));
    EXPECT_EQ(x.SALTSW_K(3), kNoData);
    int ierr = 0;
    GETSOLUTE(2, 3, true, 2000, 1, 1, ierr);
    EXPECT_EQ(ierr, 0);
    const DEKANTOVAR_T& v = dekantovar();
    EXPECT_EQ(v.CONINF_M(1), 1.5f);
    EXPECT_EQ(v.CONIRR_M(1), 1.5f);
    EXPECT_EQ(v.CONINF_M(2), 0.0f);
    EXPECT_EQ(v.CONINF_M(3), 0.0f);
    // A position below 1 fails the exchange.
    const std::vector<int> bad = {0, 1, 1, 1};
    EXPECT_FALSE(DEKANTO_GETSALT(salt, 3, bad, off, -99999.0f));

    x.SALTLOAD_K(1) = 0.5f;
    x.SALTLOAD_K(2) = kNoData;
    x.SALTLOAD_K(3) = 0.0f;
    std::vector<float> out(3, 7.0f);
    ASSERT_TRUE(DEKANTO_PUTSALT(out, -99999.0f));
    EXPECT_EQ(out, (std::vector<float>{0.5f, -99999.0f, 0.0f}));
    x.NSALTREC = 0;
    std::vector<float> none(1, 7.0f);
    EXPECT_TRUE(DEKANTO_PUTSALT(none, -99999.0f));
    EXPECT_EQ(none[0], 7.0f);
}

}  // namespace

namespace {

// The set-up of a solute model on its own: the boundary concentrations, the
// start profiles and the surface-water concentrations of the local units,
// and the end of each unit's column at the first compartment whose bottom
// lies deeper than its lower boundary less 1 mm. Compartments of 0.1, 0.2
// and 0.3 m (bottoms 0.1, 0.3 and 0.6 m); unit 7 belongs to another process,
// unit 8 has no records and 9 lies beyond the unit map.
TEST(SoluteInput, SetUpReadsTheTablesAndEndsEachColumnAtItsBoundary) {
    using namespace dekanto;
    vesk_test::ScratchDir dir("solinput");
    vesk_test::CurrentDir cd(dir.dir());
    DEKANTO_RESET();
    int st = 0;
    DEKANTO_ALLOCATE(7, 3, st);
    ASSERT_EQ(st, 0);
    DEKANTOCOL_T& col = dekantocol();
    col.DZ[1] = 0.1f;
    col.DZ[2] = 0.2f;
    col.DZ[3] = 0.3f;
    postvdx::PVDXSELECT_T& sel = postvdx::pvdxselect();
    sel.NSVATMAX_P = 8;
    sel.ME.allocate(8);
    sel.ME.fill(0);
    for (int n : {1, 2, 3, 4, 5, 6}) sel.ME(n) = n;
    sel.ME(8) = 7;
    struct Unit {
        float dqsat;
        int node;  // one more than the compartments of its column
    };
    const Unit units[] = {
        {0.05f, 2},   // within the first compartment
        {0.1f, 2},    // at its bottom
        {0.1005f, 2},  // less than 1 mm below it
        {0.102f, 3},  // more than 1 mm below it
        {0.45f, 4},   // within the last compartment
        {2.0f, 4},    // below the profile
    };
    DEKANTOVAR_T& v = dekantovar();
    for (int k = 1; k <= 6; ++k) v.DQSAT_M(k) = units[k - 1].dqsat;
    v.DQSAT_M(7) = 0.05f;
    dir.put("solute_params.inp", "0\n3\nfactors of the compartments\n0.5 0.6 0.7\n");
    std::string bnd = "8\nunit,conpr,congw\n", coliii = "8\nunit,c0,c1,c2,c3\n";
    for (int n : {1, 2, 3, 4, 5, 6, 7, 9}) {
        bnd += std::to_string(n) + "," + std::to_string(0.01 * n) + "," + std::to_string(0.1 * n) + "\n";
        coliii += std::to_string(n) + ",0.0," + std::to_string(n) + ".25," + std::to_string(n) + ".5,1.0\n";
    }
    dir.put("solute_bnd.csv.inp", bnd);
    dir.put("solute_coliii.csv.inp", coliii);
    dir.put("solute_bnd_inf.csv.inp", "1\nunit,coninf\n2,0.3\n");
    dir.put("solute_bnd_irr.csv.inp", "2\nunit,conirr\n3,0.4\n7,0.9\n");
    int ierr = -1;
    GETSOLUTE(1, 7, false, 2001, 1, 1, ierr);
    ASSERT_EQ(ierr, 0);
    for (int k = 1; k <= 6; ++k) {
        SCOPED_TRACE(::testing::Message() << "unit " << k << ", lower boundary " << units[k - 1].dqsat);
        EXPECT_EQ(v.NODEQSAT_M(k), units[k - 1].node);
        EXPECT_NEAR(v.CONPR_M(k), 0.01 * k, 1e-7);
        EXPECT_NEAR(v.CONGW_M(k), 0.1 * k, 1e-6);
        EXPECT_FLOAT_EQ(v.COLIII_M(k, 0), 0.0f);
        EXPECT_FLOAT_EQ(v.COLIII_M(k, 1), static_cast<float>(k) + 0.25f);
        EXPECT_FLOAT_EQ(v.COLIII_M(k, 2), static_cast<float>(k) + 0.5f);
        EXPECT_FLOAT_EQ(v.COLIII_M(k, 3), 1.0f);
        EXPECT_FLOAT_EQ(v.COLIII_M(k, 4), 0.0f) << "the groundwater below is no start value";
        EXPECT_FLOAT_EQ(v.COLIIIOLD_M(k, 2), v.COLIII_M(k, 2));
        EXPECT_FLOAT_EQ(v.CONINF_M(k), k == 2 ? 0.3f : 0.0f);
        EXPECT_FLOAT_EQ(v.CONIRR_M(k), k == 3 ? 0.4f : 0.0f);
    }
    // Unit 8 (local 7) has no records: an empty column and no salt.
    EXPECT_EQ(v.NODEQSAT_M(7), 0);
    EXPECT_FLOAT_EQ(v.CONPR_M(7), 0.0f);
    EXPECT_FLOAT_EQ(v.COLIII_M(7, 1), 0.0f);
    EXPECT_FLOAT_EQ(v.CONIRR_M(7), 0.0f);
    const DEKANTOCOL_T& c = dekantocol();
    EXPECT_FLOAT_EQ(c.FTRCON[1], 0.5f);
    EXPECT_FLOAT_EQ(c.FTRCON[3], 0.7f);
    EXPECT_FLOAT_EQ(c.FTRCON[4], 0.0f);
}

}  // namespace
