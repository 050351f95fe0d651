/*
 * Finds the respiration factor at which the oxygen left at the bottom of a compartment just covers
 * the drop across the water film and the root. OXYGENSTRESS fills the shared record of o2pars,
 * solve varies the factor, and micro and macro leave the two concentrations in that record for
 * myfunc to compare. The bottom concentration becomes the top one of the next compartment through
 * OXYTOP, so compartments must be computed downward from the first. Because the record is shared,
 * calls must not overlap.
 */
#include "vdx1o2stress.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "afgen.hpp"
#include "tvk_msg.hpp"
#include "vdx1o2num.hpp"
#include "vdx1tabfun.hpp"

namespace vdx {

O2PARS_T& o2pars() {
    static O2PARS_T s;
    return s;
}

namespace {

constexpr double kStressPi = 3.141592653589793;

double afgen(const std::vector<double>& t, int n, double x) { return AFGEN(t.data(), t.size(), n, x); }

// The factor is 1 at 298 K; with q = 2 it is 0.5 at 288 K.
double q10f(double q, double tk) { return std::pow(q, (tk - 298.0) * 0.1); }

// Concentration drop from the outside of the film into the root at factor x. Root and microbial
// respiration are both taken per length of root, the latter over the ring of soil the film fills.
// Dividing by SOLO2 turns the drop in water into one in soil air, comparable with CBOT.
void micro(const O2CROP_T& c, double x) {
    O2PARS_T& p = o2pars();
    const double rr = c.f_senes * c.c_mroot * p.RMASSL * x * q10f(c.q10_root, p.TSOILK);
    const double smf = c.specific_resp_humus * (0.01 * p.OMPERC * 0.48 * p.BDENS) * q10f(c.q10_microbial, p.TSOILK) *
                       0.5 * std::exp(-p.DZM / p.LAMMIC);
    const double rm = kStressPi * ((p.RROOT + p.FILMTH) * (p.RROOT + p.FILMTH) - p.RROOT * p.RROOT) * smf;
    // The threshold also avoids 0/0 when neither roots nor microbes respire.
    const double fm = rm > 1e-10 ? rm / (rm + rr) : 0.0;
    // The floor of 0.075 keeps the ratio finite in nearly dry soil.
    const double kr = p.DROOT / (p.DWAT * std::pow(std::max(0.075, (p.THSAT - p.EPSAIR) / (1.0 - p.EPSAIR)), 4.0 / 3.0));
    const double u = p.FILMTH / p.RROOT;
    const double l1 = std::log(1.0 + u);
    p.DCMICRO = (rm + rr) / (2.0 * kStressPi * p.DROOT) *
                (kr * l1 + 0.5 + 0.5 * (kr - 1.0) * fm - kr * fm * (1.0 + u) * (1.0 + u) * l1 / (u * (u + 2.0))) /
                p.SOLO2;
}

void macro(const O2CROP_T& c, double x) {
    O2PARS_T& p = o2pars();
    const double sr = c.f_senes * c.c_mroot * p.RHOROOT * x * q10f(c.q10_root, p.TSOILK);
    const double lm = p.LAMMIC, lr = c.LAMROOT;
    const double a1 = lm * lm * p.RESPMIC / p.DSOIL, a2 = lr * lr * sr / p.DSOIL;
    // Here oxygen would last to any depth, since a1 + a2 is the whole drop over an infinitely deep
    // profile.
    if (p.CTOP > a1 + a2) {
        p.CBOT = p.CTOP - a1 * (1.0 - std::exp(-p.DZM / lm)) - a2 * (1.0 - std::exp(-p.DZM / lr));
        return;
    }
    // Depth of the anoxic front: concentration and gradient both zero.
    double z = 0.1, z0 = 0.1, g = 1.0, gd = 1.0, zf = z;
    long restart = 0, total = 0;
    // Newton's method on the front depth, gd being the derivative of g. A run that passes 1000 m
    // or takes over 100 steps starts again 0.1 m deeper than the last start.
    do {
        zf = z;
        ++restart;
        ++total;
        const double e1 = std::exp(-z / lm), e2 = std::exp(-z / lr);
        g = p.CTOP - a1 * (1.0 - (z / lm) * e1 - e1) - a2 * (1.0 - (z / lr) * e2 - e2);
        gd = -(z / p.DSOIL) * (p.RESPMIC * e1 + sr * e2);
        if (std::fabs(gd) > 1e-6) z = std::fabs(z - g / gd);
        if (z > 1000.0 || restart > 100) {
            restart = 0;
            z0 += 0.1;
            z = z0;
        }
        if (total > 1000000) FATALERR("rootextraction", "1 Too much iterations for macroscopic  oxygen diffusion.");
    } while (std::fabs(g) > 1e-8 && std::fabs(gd) > 0.0 && z > 1e-4);
    // zf is the depth at which g was last evaluated, not the step after it. A front below the
    // compartment leaves oxygen at its bottom; one inside it leaves none.
    if (zf > p.DZM)
        p.CBOT = p.CTOP - a1 * (1.0 - (p.DZM / lm) * std::exp(-zf / lm) - std::exp(-p.DZM / lm)) -
                 a2 * (1.0 - (p.DZM / lr) * std::exp(-zf / lr) - std::exp(-p.DZM / lr));
    else
        p.CBOT = 0.0;
}

double myfunc(const O2CROP_T& c, double x) {
    micro(c, x);
    macro(c, x);
    return o2pars().CBOT - o2pars().DCMICRO;
}

// A larger x lowers CBOT and raises DCMICRO, so the difference falls with x. Values of 3 and -1 at
// the two ends enclose a root; 3 and 1 mean that even MAXRESPF is sustained, and -1 and -4 that
// not even x = 0 is.
double solve(const O2CROP_T& c, double tol) {
    const double f0 = myfunc(c, 0.0), fy = myfunc(c, c.MAXRESPF);
    double x;
    if (f0 * fy < 0.0) {
        x = ZBREND([&](double v) { return myfunc(c, v); }, 0.0, c.MAXRESPF, f0, fy, tol);
    } else {
        if (f0 > 0.0) x = f0 > fy ? c.MAXRESPF : 0.0;
        else x = f0 > fy ? 0.0 : c.MAXRESPF;
    }
    // The bottom concentration belongs to the factor returned.
    macro(c, x);
    return x;
}

}  // namespace

// Linear in log10(Q) between the breakpoints, the logarithms being those of 25000, 762500 and
// 1500000/762500. Without clay hopt is about 7586 Pa, so 10000 Pa gives about 0.62; 1000000 Pa
// gives about 0.60 on the dry side.
double o2_moisture_factor(double Q, double CLAYPERC) {
    const double hopt = 100.0 * std::pow(10.0, 1.88 - 0.0131 * CLAYPERC);
    if (Q < hopt) return 0.5;
    if (Q < 25000.0) return 1.0 - 0.5 * (4.3979400086720375 - std::log10(Q)) / (4.3979400086720375 - std::log10(hopt));
    if (Q <= 762500.0) return 1.0;
    if (Q <= 1500000.0) return 1.0 - (std::log10(Q) - 5.882239848018823) / 0.29385141103685797;
    return 0.0;
}

void OXYGENSTRESS(const O2COLUMN_T& S, O2CROP_T& C, int K, int ITAB, double& STRESS) {
    O2PARS_T& p = o2pars();
    // OXYTOP needs K + 1 entries because the bottom concentration is stored one past the
    // compartment's own.
    if (K < 1 || K > S.NUMNOD || K + 1 > static_cast<int>(C.OXYTOP.size())) {
        con_line(ld("Oxygen stress: compartment " + std::to_string(K) + " not in the soil column"));
        KILL_PROCESS(-1);
    }
    const auto k = static_cast<std::size_t>(K - 1);
    p.RMASSL = 1.0 / C.srl;
    p.LAMMIC = 0.9;
    C.LAMROOT = 0.9;
    if (C.swrootradius == 1)
        p.RROOT = std::sqrt(p.RMASSL / (3.1415926535 * C.dry_mat_cont_roots * (1.0 - C.air_filled_root_por) *
                                        C.spec_weight_root_tissue) -
                            C.var_a);
    else if (C.swrootradius == 2)
        p.RROOT = C.root_radiusO2;
    // A fixed crop keeps the q10_root, c_mroot and f_senes the caller set.
    if (C.CROPTYPE == 2 || C.CROPTYPE == 3) {
        C.q10_root = C.q10;
        C.c_mroot = C.rmr * 1.0666666666666667;
        C.f_senes = afgen(C.rfsetb, 30, C.CROPTYPE == 2 ? C.DVS : C.GRASSDEV);
    }
    const int lay = S.LAYNOD[k];
    if (lay < 1 || lay > static_cast<int>(S.OMFRAC.size())) {
        con_line(ld("Oxygen stress: soil layer " + std::to_string(lay) + " not in the soil column"));
        KILL_PROCESS(-1);
    }
    const auto l = static_cast<std::size_t>(lay - 1);
    p.OMPERC = 100.0 * S.OMFRAC[l];
    // CLAYFRAC is a share of the mineral part: 0.3 with 0.1 organic matter gives 27 percent.
    p.CLAYPERC = (1.0 - S.OMFRAC[l]) * S.CLAYFRAC[l] * 100.0;
    p.BDENS = S.BULKDENS[l];
    p.THSAT = S.THSAT[k];
    p.TSOILK = S.TSOIL[k] + 273.0;
    p.DZM = 0.01 * S.DZ[k];
    p.EPSAIR = p.THSAT - S.THETA[k];
    // Relative depth of the compartment's top, ZCENT being negative below the surface: -15 with DZ
    // 10 and RD 50 gives 0.2.
    auto zrel = [&](std::size_t i) { return (-S.ZCENT[i] - 0.5 * S.DZ[i]) / C.RD; };
    if (C.CROPTYPE == 1) {
        p.RHOROOT = C.ROOTDENS0 * afgen(C.rdctb, 22, zrel(k)) / afgen(C.rdctb, 22, zrel(0));
    } else if (C.CROPTYPE == 2 || C.CROPTYPE == 3) {
        const double z = std::fabs((0.5 * S.DZ[k] + S.ZCENT[k]) / C.RD);
        // The difference over 1e-6 is the slope of the cumulative table, which is the relative
        // root density at z.
        p.RHOROOT = (afgen(C.RDCUMTB, 202, z + 1e-6) - afgen(C.RDCUMTB, 202, z)) * 1e6 * (C.ROOTWT * 1e-4 / (0.01 * C.RD));
    }
    p.SUCTION = -100.0 * S.HNOD[k];
    // Without air-filled pores the diffusion formulas do not apply, and the compartment below
    // starts without oxygen.
    if (p.EPSAIR < 1e-4) {
        STRESS = C.MAXRESPF > 1.0 ? 0.0 : 1.0;
        p.CBOT = 0.0;
        C.OXYTOP[k + 1] = 0.0;
        return;
    }
    p.DTHDP = 0.01 * S.DTHDH[k];
    if (K == 1) C.OXYTOP[0] = 672.0 / ((C.TAVAIR + 273.0) * 8.314472);
    const double t = p.TSOILK;
    p.DWAT = std::exp(0.026 * (t - 273.0)) * 1.2e-9 * 86400.0;
    p.DROOT = 0.4 * p.DWAT;
    p.D0AIR = t * t * t * 1.74528 * 3.975549258903948e-8;
    p.SURFTENS = 0.07275 * (1.0 - 0.002 * (t - 291.0));
    p.SOLO2 = std::exp(-144.397 + 7775.18 / t + 18.3977 * std::log(t) + 0.0094437 * t) * 1413.0 * 273.15 / t;
    const double eps100 = p.THSAT - S.THETA100[k];
    // Exponent from the slope of the retention curve between suctions of 100 and 500 cm: contents
    // of 0.30 and 0.24 give about 2.42.
    const double e = 2.0 + 3.0 * (std::log10(S.THETA100[k]) - std::log10(S.THETA500[k])) / (2.6989700043360187 - 2.0);
    p.DSOIL = p.D0AIR * (2.0 * eps100 * eps100 * eps100 + 0.04 * eps100) * std::pow(p.EPSAIR / eps100, e);
    // Needs the suction, surface tension and moisture capacity set above, and must precede solve,
    // where micro divides by the film thickness.
    WATERFILMTHICKNESS(p.FILMTH, p.SUCTION, p.SURFTENS, p.DTHDP, ITAB);
    p.FMOIST = o2_moisture_factor(p.SUCTION, p.CLAYPERC);
    p.RESPMIC = 0.01 * p.OMPERC * 0.48 * p.BDENS * C.specific_resp_humus * q10f(C.q10_microbial, p.TSOILK) * p.FMOIST;
    p.CTOP = C.OXYTOP[k];
    const double x = solve(C, 1e-4);
    C.OXYTOP[k + 1] = p.CBOT;
    // Rescales so that x = 1 gives 0 and x = MAXRESPF gives 1; with MAXRESPF 3, x = 2 gives 0.5. A
    // MAXRESPF of 1 would divide by zero, hence the separate case.
    if (C.MAXRESPF > 1.0) STRESS = (x - 1.0) / (C.MAXRESPF - 1.0);
    else STRESS = x < 1.0 ? 0.0 : 1.0;
    STRESS = std::clamp(STRESS, 0.0, 1.0);
}

}  // namespace vdx
