// One estimation cycle's step: sensitivities, the damped normal system
// (optionally scaled and projected on the dominant eigenvectors) and the
// update within the bounds. The normal matrix with its diagnostics and the
// standard errors of the parameters are in vesk_pest_normal.cpp.
#include <algorithm>
#include <cmath>

#include "vesk_pest_internal.hpp"
#include "vesk_pest_step_internal.hpp"
#include "vesk_utl_lu.hpp"
#include "vesk_utl_units.hpp"

using namespace PESTVAR;
using namespace pest_detail;
using namespace pest_step;

namespace {

// A master parameter whose column of the normal matrix is empty cannot be
// estimated: it is set aside for the cycle; returns true when one was.
bool stp_set_aside_empty(const std::vector<double>& jqj, const std::vector<int>& m) {
    const int n = static_cast<int>(m.size());
    bool any = false;
    for (int k = 1; k <= n; ++k) {
        bool zero = true;
        for (int l = 1; l <= n; ++l) zero = zero && jqj[static_cast<std::size_t>((l - 1) + (k - 1) * n)] == 0.0;
        if (zero) {
            say_log("Parameter " + stp_pname(m[static_cast<std::size_t>(k - 1)]) +
                    " has no influence on any observation; set aside for this cycle");
            for (PARAMREC& q : PARAM) {
                if (q.IACT != 0 && std::abs(q.IGROUP) == P(m[static_cast<std::size_t>(k - 1)]).IGROUP) q.IACT = -1;
            }
            any = true;
        }
    }
    return any;
}

// The mean weighted sensitivity of the observations to every master
// parameter, logged plain and as per cent of their sum; returns the per
// cent values (index = parameter).
std::vector<double> stp_sensitivities() {
    const int npar = NPARAM();
    std::vector<double> S(static_cast<std::size_t>(npar + 1), 0.0);
    std::vector<int> rep;
    for (int i = 1; i <= npar; ++i) {
        const PARAMREC& p = P(i);
        if (std::abs(p.IACT) == 1 && p.IGROUP > 0) {
            rep.push_back(i);
            double s = 0.0;
            for (int k = 1; k <= NOBS; ++k) s += stp_jac(k, i) * W[static_cast<std::size_t>(k - 1)];
            S[static_cast<std::size_t>(i)] = s;
        }
    }
    for (double& s : S) s /= std::max(NOBS, 1);
    auto sens_line = [&](const char* text) {
        std::string l = fmt("(A30)", {text});
        for (int i : rep) {
            l = rtrim(l) + rtrim(fmt("(E15.7)", {S[static_cast<std::size_t>(i)]}));
            if (l.size() > 2100) l.resize(2100);
        }
        return l;
    };
    logw(IUPESTPROGRESS, sens_line("              Sensitivity (.):"));
    double sum = 0.0;
    for (double s : S) sum += std::fabs(s);
    if (sum != 0.0) {
        for (int i : rep) S[static_cast<std::size_t>(i)] /= sum;
    }
    for (double& s : S) s = 100.0 * std::fabs(s);
    const std::string pl = sens_line("              Sensitivity (%):");
    logw(IUPESTPROGRESS, pl);
    logw(IUPESTSENSITIVITY, fmt("(I10)", {PEST_ITER}) + (pl.size() > 30 ? rtrim(pl.substr(30)) : std::string()));
    return S;
}

// Every parameter starts the cycle from its reference value and its bounds;
// one set aside in the last cycle comes back, and one whose sensitivity
// (per cent, S) stays below the threshold is set aside for this one.
void stp_activate(const std::vector<double>& S) {
    const int npar = NPARAM();
    for (int i = 1; i <= npar; ++i) {
        PARAMREC& p = P(i);
        p.ALPHA[0] = p.ALPHA[1];
    }
    for (int i = 1; i <= npar; ++i) {
        PARAMREC& p = P(i);
        double a = 0, b = 0, c = 0, d = 0;
        ZOR_PEST::PEST_GETBOUNDARY(i, p.IBND, a, b, c, d);
        if (p.IACT == -1 && p.IGROUP != 0) p.IACT = 1;
    }
    for (int i = 1; i <= npar; ++i) {
        PARAMREC& p = P(i);
        if (p.IACT == 1 && p.IGROUP != 0 && PEST_SENSITIVITY > S[static_cast<std::size_t>(i)]) p.IACT = -1;
    }
}

// J'QR of the master parameters m: the gradient of the objective.
void stp_gradient(std::vector<double>& JQR, const std::vector<int>& m, int NP) {
    JQR.assign(static_cast<std::size_t>(NP), 0.0);
    for (int k = 1; k <= NP; ++k) {
        double s = 0.0;
        for (int j = 1; j <= NOBS; ++j) {
            s += stp_jac(j, m[static_cast<std::size_t>(k - 1)]) * W[static_cast<std::size_t>(j - 1)] *
                 RES[0][static_cast<std::size_t>(j - 1)];
        }
        JQR[static_cast<std::size_t>(k - 1)] = s;
    }
}

// The scaled system: SCL the inverse square roots of the diagonal of J'QJ,
// J'QJ and J'QR formed again from the scaled sensitivities, the damping on
// the scaled diagonal.
void stp_scale(std::vector<double>& SCL, std::vector<double>& JQR, const std::vector<int>& m, int NP) {
    for (int k = 1; k <= NP; ++k) stp_at(SCL, NP, k, k) = 1.0 / std::sqrt(stp_at(JQJ, NP, k, k));
    std::vector<double> JS(static_cast<std::size_t>(NP) * std::max(NOBS, 1), 0.0);
    for (int k = 1; k <= NP; ++k) {
        for (int j = 1; j <= NOBS; ++j) {
            JS[static_cast<std::size_t>((k - 1) + (j - 1) * NP)] =
                stp_jac(j, m[static_cast<std::size_t>(k - 1)]) * stp_at(SCL, NP, k, k);
        }
    }
    for (int k = 1; k <= NP; ++k) {
        for (int l = 1; l <= NP; ++l) {
            double s = 0.0;
            for (int j = 1; j <= NOBS; ++j) {
                s += JS[static_cast<std::size_t>((k - 1) + (j - 1) * NP)] * W[static_cast<std::size_t>(j - 1)] *
                     JS[static_cast<std::size_t>((l - 1) + (j - 1) * NP)];
            }
            stp_at(JQJ, NP, k, l) = s;
        }
        double s = 0.0;
        for (int j = 1; j <= NOBS; ++j) {
            s += JS[static_cast<std::size_t>((k - 1) + (j - 1) * NP)] * W[static_cast<std::size_t>(j - 1)] *
                 RES[0][static_cast<std::size_t>(j - 1)];
        }
        JQR[static_cast<std::size_t>(k - 1)] = s;
    }
    for (int k = 1; k <= NP; ++k) stp_at(JQJ, NP, k, k) += MARQUARDT * stp_at(SCL, NP, k, k) * stp_at(SCL, NP, k, k);
}

// The step projected on the NE leading eigenvectors (those that explain
// 99 per cent of the variance) into U.
void stp_projected_step(const std::vector<double>& EIGW, const std::vector<double>& EIGV,
                        const std::vector<double>& JQR, int NP, int& NE) {
    NE = NP;
    double run = 0.0;
    for (int n = 1; n <= NP; ++n) {
        run += EIGW[static_cast<std::size_t>(n - 1)];
        if (run > 99.0) {
            NE = n;
            break;
        }
    }
    std::vector<double> M(static_cast<std::size_t>(NE) * NE, 0.0), g(static_cast<std::size_t>(NE), 0.0);
    for (int a = 1; a <= NE; ++a) {
        for (int b = 1; b <= NE; ++b) {
            double s = 0.0;
            for (int i = 1; i <= NP; ++i) {
                for (int j = 1; j <= NP; ++j) s += stp_at(EIGV, NP, i, a) * stp_at(JQJ, NP, i, j) * stp_at(EIGV, NP, j, b);
            }
            stp_at(M, NE, a, b) = s;
        }
        double s = 0.0;
        for (int i = 1; i <= NP; ++i) s += stp_at(EIGV, NP, i, a) * JQR[static_cast<std::size_t>(i - 1)];
        g[static_cast<std::size_t>(a - 1)] = s;
    }
    std::vector<double> Binv;
    if (!stp_invert(M, NE, Binv)) fail("The projected normal matrix is singular");
    std::vector<double> v(static_cast<std::size_t>(NE), 0.0);
    for (int mm = 1; mm <= NE; ++mm) {
        for (int n = 1; n <= NE; ++n) v[static_cast<std::size_t>(mm - 1)] += stp_at(Binv, NE, n, mm) * g[static_cast<std::size_t>(n - 1)];
    }
    for (int i = 1; i <= NP; ++i) {
        double s = 0.0;
        for (int a = 1; a <= NE; ++a) s += stp_at(EIGV, NP, i, a) * v[static_cast<std::size_t>(a - 1)];
        U[static_cast<std::size_t>(i - 1)] = s;
    }
}

// The closing report of the step: the eigenvalues used, the damping and the
// scaling.
// Damps the unscaled normal matrix: each parameter's diagonal grows by the
// damping factor times its variance at the misfit of the cycle's last run.
// The damping steers where an estimation goes and stays apart from the
// covariance reported, which takes the misfit of the estimate itself and
// tells how well the result is known.
void stp_damp(std::vector<double>& jqj, int NP) {
    std::vector<double> a = jqj;
    std::vector<double> inverse;
    if (!stp_invert(a, NP, inverse)) fail("The normal matrix is singular: no step can be formed");
    const double scale = TJ / std::max(1, NOBS - NP);
    for (int k = 1; k <= NP; ++k) stp_at(jqj, NP, k, k) += MARQUARDT * (stp_at(inverse, NP, k, k) * scale);
}

void stp_report_step(const std::vector<double>& EIGW, const std::vector<double>& SCL, int NP, bool lscaling,
                     bool lsvd, int& NE) {
    logf(IUPESTOUT, "(/,A10,2A15)", {"NE", "EIGW(NE)", "EIGWTHRESHOLD"});
    double run = 0.0;
    for (int n = 1; n <= NP; ++n) {
        run += EIGW[static_cast<std::size_t>(n - 1)];
        logf(IUPESTOUT, "(I10,2F15.7)", {n, EIGW[static_cast<std::size_t>(n - 1)], run});
        if (lsvd && run > 99.0) {
            NE = n;
            break;
        }
    }
    if (lsvd) {
        logf(IUPESTOUT, "(/,A,I5,A,/)", {"Used ", NE, " Eigenvalues (<99%) to project on limited number of basisfunctions"});
    } else {
        logf(IUPESTOUT, "(/,A)", {"Consider using the SVD-option to ignore tiny eigenvalues to"});
        logf(IUPESTOUT, "(A,/)", {"make the optimization more robuust, numerically."});
    }
    logw(IUPESTPROGRESS, "");
    logw(IUPESTPROGRESS, fio::list_record({"Lambda/Damping Marquardt Factor = ", MARQUARDT}));
    logw(IUPESTPROGRESS, fio::list_record({"Marquardt Factor small: Gradient-Descent (near optimum)"}));
    logw(IUPESTPROGRESS, fio::list_record({"Marquardt Factor large: Gauss-Newton (far away optimum)"}));
    if (lscaling) {
        double mx = 0.0;
        for (double v : SCL) mx = std::max(mx, v);
        logw(IUPESTPROGRESS, fio::list_record({"Scaling Value = ", mx}));
    }
    if (lsvd) logw(IUPESTPROGRESS, fio::list_record({"Number of eigenvalues used: ", NE}));
}

}  // namespace

namespace ZOR_PEST {

void PEST_GETBOUNDARY(int I, int& IBND, double& P1, double& P2, double& PMIN, double& PMAX) {
    const PARAMREC& p = P(I);
    P1 = p.ALPHA[0];
    P2 = p.ALPHA[1];
    PMIN = p.MIN;
    PMAX = p.MAX;
    IBND = stp_flag(P1, PMIN, PMAX);
}

bool PESTUPGRADEVECTOR(double FCT, bool LCHECK, bool* LAMBDARESET) {
    if (LAMBDARESET != nullptr) *LAMBDARESET = false;
    const std::vector<int> m = stp_masters();
    for (std::size_t k = 0; k < m.size() && k < U.size(); ++k) {
        U[k] *= FCT;
        logf(IUPESTOUT, "(3I5,1X,G15.8)", {m[k], 1, P(m[k]).IGROUP, U[k]});
    }
    for (PARAMREC& p : PARAM) p.ALPHA[0] = p.ALPHA[1];
    for (std::size_t k = 0; k < m.size() && k < U.size(); ++k) {
        const int g = P(m[k]).IGROUP;
        for (PARAMREC& q : PARAM) {
            if (std::abs(q.IGROUP) == g) q.ALPHA[0] = q.ALPHA[1] + U[k];
        }
    }
    auto done = [&](bool v) {
        if (IUPESTOUT > 0) fio::unit(IUPESTOUT).flush();
        return v;
    };
    if (LCHECK) {
        for (int i = 1; i <= NPARAM(); ++i) {
            const PARAMREC& p = P(i);
            if (p.IACT != 1) continue;
            const double r = factor_of(p.ALPHA[0], p.LTRANS) / factor_of(p.ALPHA[1], p.LTRANS);
            if (r < 1.0 / p.FADJ || r > p.FADJ) {
                logw(IUPESTOUT, "Increase Lambda - adjustment for parameter " + stp_pname(i) + " to small/large " +
                                    fmt("(G15.8)", {r}));
                return done(false);
            }
        }
        double F = 1.0;
        for (int i = 1; i <= NPARAM(); ++i) {
            PARAMREC& p = P(i);
            if (p.IACT != 1) continue;
            const double p1 = p.ALPHA[0], p2 = p.ALPHA[1];
            const int b = stp_flag(p1, p.MIN, p.MAX);
            if (b == 0) continue;
            if (b == p.IBND) {
                for (PARAMREC& q : PARAM) {
                    if (q.IACT != 0 && std::abs(q.IGROUP) == std::abs(p.IGROUP)) q.IACT = -1;
                }
                logw(IUPESTOUT, "Reset lambda - parameter " + stp_pname(i) + " hits boundary.");
                if (LAMBDARESET != nullptr) *LAMBDARESET = true;
                return done(false);
            }
            double af = 1.0;
            if (p.MIN > p1) af = (p2 - p.MIN) / (p2 - p1);
            if (p1 > p.MAX) af = (p.MAX - p2) / (p1 - p2);
            logf(IUPESTOUT, "(A,I10,4F10.3)", {"parameter,p1,p2,pmin,pmax", i, p1, p2, p.MIN, p.MAX});
            F = std::min(F, af);
            logf(IUPESTOUT, "(A,2F10.3)", {"af,f", af, F});
            if (F < 0.1) {
                const double dp = (p1 - p2) * F;
                for (PARAMREC& q : PARAM) {
                    if (q.IACT != 0 && std::abs(q.IGROUP) == std::abs(p.IGROUP)) {
                        q.IACT = -1;
                        q.ALPHA[0] = q.ALPHA[1] + dp;
                    }
                }
                logf(IUPESTOUT, "(A,F10.2,A)",
                     {"Reset lambda - parameter " + stp_pname(i) + " close by boundary f=", F, " snapped to it"});
                if (LAMBDARESET != nullptr) *LAMBDARESET = true;
                return done(false);
            }
        }
        if (F < 1.0) {
            VESK_UTL::VESK_UTL_PRINTTEXT(fio::list_record({"Correct update vector=", F}), 0);
            for (PARAMREC& q : PARAM) {
                if (q.IACT != 0) q.ALPHA[0] = q.ALPHA[1] + F * (q.ALPHA[0] - q.ALPHA[1]);
            }
        }
    }
    for (PARAMREC& q : PARAM) {
        // The history holds cycles 0..NITER; it grows with the cycles run,
        // so that an iteration count no run reaches reserves nothing.
        if (q.IACT != 0 && PEST_ITER >= 0 && PEST_ITER <= std::max(PEST_NITER, 0)) {
            const std::size_t it = static_cast<std::size_t>(PEST_ITER);
            if (q.ALPHA_HISTORY.size() <= it) q.ALPHA_HISTORY.resize(it + 1, 0.0);
            q.ALPHA_HISTORY[it] = factor_of(q.ALPHA[0], q.LTRANS);
        }
    }
    for (std::size_t k = 0; k < m.size() && k < U.size(); ++k) U[k] = P(m[k]).ALPHA[0] - P(m[k]).ALPHA[1];
    logw(IUPESTOUT, fio::list_record({"final ones"}));
    for (int i = 1; i <= NPARAM(); ++i) {
        const PARAMREC& p = P(i);
        logf(IUPESTOUT, "(3I5,1X,2G15.8)", {i, p.IACT, p.IGROUP, p.ALPHA[0], p.ALPHA[1]});
    }
    logw(IUPESTOUT, "");
    return done(true);
}

void PESTGRADIENT(const std::string& ROOT) {
    const bool lscaling = PEST_ISCALING == 1 || PEST_ISCALING == 2;
    const bool lsvd = PEST_ISCALING == 2 || PEST_ISCALING == 3;
    const std::vector<double> S = stp_sensitivities();
    stp_activate(S);
    if (stp_masters().empty()) fail("All parameters are insensitive, process stopped!");
    MARQUARDT = 0.001;
    std::vector<double> EIGW, EIGV, COV, SCL, JQR;
    int NE = 0;
    for (;;) {
        std::vector<int> m = stp_masters();
        int NP = static_cast<int>(m.size());
        if (NP == 0) fail("No parameters left, process stopped!");
        PEST1JQJ(JQJ, EIGW, EIGV, COV, NP, LSENS, ROOT);
        // A parameter without any influence leaves the normal matrix
        // singular: it is set aside and the step formed without it.
        if (stp_set_aside_empty(JQJ, m)) continue;
        PESTWRITESTATISTICS_PERROR(NP, COV, PEST_NITER == 0);
        stp_gradient(JQR, m, NP);
        SCL.assign(static_cast<std::size_t>(NP) * NP, 0.0);
        if (lscaling) {
            stp_scale(SCL, JQR, m, NP);
        } else {
            stp_damp(JQJ, NP);
        }
        U.assign(static_cast<std::size_t>(NP), 0.0);
        if (lsvd) {
            stp_projected_step(EIGW, EIGV, JQR, NP, NE);
        } else if (NP == 1) {
            U[0] = JQR[0] / JQJ[0];
        } else {
            std::vector<double> Binv;
            if (!stp_invert(JQJ, NP, Binv)) fail("The normal matrix is singular: no step can be formed");
            for (int l = 1; l <= NP; ++l) {
                double s = 0.0;
                for (int k = 1; k <= NP; ++k) s += stp_at(Binv, NP, k, l) * JQR[static_cast<std::size_t>(k - 1)];
                U[static_cast<std::size_t>(l - 1)] = s;
            }
        }
        if (lscaling) {
            for (int k = 1; k <= NP; ++k) U[static_cast<std::size_t>(k - 1)] *= stp_at(SCL, NP, k, k);
        }
        for (double& u : U) u = -u;
        for (double u : U) {
            if (!std::isfinite(u)) fail("The parameter update is not a number");
        }
        bool reset = false;
        if (PESTUPGRADEVECTOR(1.0, true, &reset)) break;
        MARQUARDT = reset ? 0.001 : 1.5 * MARQUARDT;
        logw(IUPESTOUT, fio::list_record({"LAMBDARESET,MARQUARDT", reset, MARQUARDT}));
    }
    std::vector<int> m = stp_masters();
    const int NP = static_cast<int>(m.size());
    std::vector<double> J2;
    PEST1JQJ(J2, EIGW, EIGV, COV, NP, true, ROOT);
    PESTWRITESTATISTICS_PERROR(NP, COV, true);
    stp_report_step(EIGW, SCL, NP, lscaling, lsvd, NE);
}

}  // namespace ZOR_PEST
