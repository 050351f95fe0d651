// One estimation cycle's step: sensitivities, the damped normal system
// (optionally scaled and projected on the dominant eigenvectors), its
// diagnostics (determinant, eigenvalues, condition, covariance, correlation),
// the standard errors of the parameters, and the update within the bounds.
#include <algorithm>
#include <cmath>

#include "vesk_pest_internal.hpp"
#include "vesk_utl_lu.hpp"
#include "vesk_utl_units.hpp"

using namespace PESTVAR;
using namespace pest_detail;

namespace {

// Value of column-major (n x n) matrix a at (i, j), 1-based.
double& stp_at(std::vector<double>& a, int n, int i, int j) {
    return a[static_cast<std::size_t>((i - 1) + (j - 1) * n)];
}
double stp_at(const std::vector<double>& a, int n, int i, int j) {
    return a[static_cast<std::size_t>((i - 1) + (j - 1) * n)];
}

bool stp_master(const PARAMREC& p) { return p.IACT == 1 && p.IGROUP > 0; }

std::vector<int> stp_masters() {
    std::vector<int> m;
    for (int i = 1; i <= NPARAM(); ++i) {
        if (stp_master(P(i))) m.push_back(i);
    }
    return m;
}

// Sensitivity of observation k (1-based) to parameter p.
double stp_jac(int k, int p) {
    const auto& r = RES[static_cast<std::size_t>(p)];
    const auto& r0 = RES[0];
    return (r[static_cast<std::size_t>(k - 1)] - r0[static_cast<std::size_t>(k - 1)]) / ZOR_PEST::perturbation(p);
}

std::string stp_code(const PARAMREC& p) {
    return fmt("(A2,2I5.5,I3.3)", {p.PTYPE, p.ILS, p.IZONE, p.IGROUP});
}
std::string stp_name(const PARAMREC& p) { return trim(p.ACRONYM).empty() ? stp_code(p) : p.ACRONYM; }

const double kBoundTol = static_cast<double>(0.01f);

int stp_flag(double p1, double pmin, double pmax) {
    if (std::fabs(pmax - p1) <= kBoundTol) return 1;
    if (std::fabs(p1 - pmin) <= kBoundTol) return -1;
    if (p1 >= pmax) return 1;
    if (p1 <= pmin) return -1;
    return 0;
}

std::string stp_pname(int i) {
    const std::string a = trim(P(i).ACRONYM);
    return a.empty() ? itos(i) : a;
}

// Inverts the n x n matrix a (column-major) into b; false when singular.
bool stp_invert(std::vector<double>& a, int n, std::vector<double>& b) {
    std::vector<int> ix(static_cast<std::size_t>(n), 0);
    int ierr = 0;
    VESK_UTL::VESK_UTL_LUDECOMP_DBL(a, ix, n, ierr);
    if (ierr != 0) return false;
    b.assign(static_cast<std::size_t>(n) * n, 0.0);
    for (int j = 1; j <= n; ++j) {
        std::vector<double> col(static_cast<std::size_t>(n), 0.0);
        col[static_cast<std::size_t>(j - 1)] = 1.0;
        VESK_UTL::VESK_UTL_LUBACKSUB_DBL(a, ix, col, n);
        for (int i = 1; i <= n; ++i) stp_at(b, n, i, j) = col[static_cast<std::size_t>(i - 1)];
    }
    return true;
}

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

// The sensitivities of every observation to the master parameters m, with
// their totals, into log_jacobian_.
void stp_write_jacobian(const std::vector<int>& m, const std::string& ROOT) {
    int iu = 0;
    ZOR_PEST::PESTOPENFILE(iu, "log_jacobian_", "txt", 0, ROOT);
    logw(iu, fio::list_record({"POSITIVE numbers means that an INcreasement of the parameter raises the head"}));
    logw(iu, fio::list_record({"NEGATIVE numbers means that an DEcreasement of the parameter raises the head"}));
    std::string h1 = fmt("(4A11,A32)", {"X,", "Y,", "ILAY,", "WEIGTH,", "LABEL,"});
    std::string h2(76, ' ');
    for (int p : m) {
        h1 += "   " + stp_code(P(p)) + ",";
        h2 += pad15(P(p).ACRONYM) + ",";
    }
    logw(iu, h1);
    logw(iu, h2);
    std::vector<double> tot(m.size(), 0.0);
    for (int k = 1; k <= NOBS; ++k) {
        std::string lab = rtrim(LABOBS[static_cast<std::size_t>(k - 1)]) + ",";
        if (lab.size() > 32) lab = lab.substr(0, 32);
        std::string l = fmt("(F10.2,A,F10.2,A,I10,A,F10.2,A,A32)",
                            {XOBS[static_cast<std::size_t>(k - 1)], ",", YOBS[static_cast<std::size_t>(k - 1)], ",",
                             LAYOBS[static_cast<std::size_t>(k - 1)], ",", W[static_cast<std::size_t>(k - 1)], ",",
                             std::string(32 - lab.size(), ' ') + lab});
        for (std::size_t q = 0; q < m.size(); ++q) {
            const double s = stp_jac(k, m[q]);
            tot[q] += std::fabs(s);
            l += fmt("(G15.7)", {s}) + ",";
        }
        logw(iu, l);
    }
    logw(iu, "");
    std::string t = std::string(44, ' ') + fmt("(A32)", {"TOTAL,"});
    for (double v : tot) t += fmt("(G15.7)", {v}) + ",";
    logw(iu, t);
    if (iu > 0) fio::close(iu);
}

// The weighted normal matrix J'QJ of the master parameters m.
void stp_normal_matrix(std::vector<double>& jqj, int n, const std::vector<int>& m) {
    jqj.assign(static_cast<std::size_t>(n) * n, 0.0);
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) {
            double s = 0.0;
            for (int k = 1; k <= NOBS; ++k) {
                s += stp_jac(k, m[static_cast<std::size_t>(i - 1)]) * W[static_cast<std::size_t>(k - 1)] *
                     stp_jac(k, m[static_cast<std::size_t>(j - 1)]);
            }
            stp_at(jqj, n, j, i) = s;
        }
    }
    for (double v : jqj) {
        if (!std::isfinite(v)) fail("The normal matrix holds a value that is not a number");
    }
}

// The eigenvalues (in EIGW, as per cent of their sum) and eigenvectors (in
// EIGV, and left in B) of the normal matrix in B, with the condition
// number; stops when the perturbations carry no information.
void stp_eigen(std::vector<double>& B, std::vector<double>& EIGW, std::vector<double>& EIGV, int n, bool LPRINT) {
    std::vector<double> E;
    ZOR_PEST::RED1TRED2_DBL(B, n, n, EIGW, E);
    ZOR_PEST::RED1TQLI_DBL(EIGW, E, n, n, B);
    ZOR_PEST::RED1EIGSRT_DBL(EIGW, B, n, n);
    if (LPRINT) {
        logw(IUPESTOUT, "");
        logf(IUPESTOUT, "(10X,4A15)", {"Eigenvalues", "Sing.Values", "Variance", "Explained Var."});
    }
    for (double& v : EIGW) v = std::max(v, 0.0);
    double T = 0.0;
    for (double v : EIGW) T += v;
    if (LPRINT) {
        double run = 0.0;
        for (int i = 1; i <= n; ++i) {
            const double e = EIGW[static_cast<std::size_t>(i - 1)];
            const double pc = T > 0.0 ? 100.0 * e / T : 0.0;
            run += pc;
            logf(IUPESTOUT, "(I10,4F15.7)", {i, e, std::sqrt(e), pc, run});
        }
    }
    EIGV = B;
    if (!(T > 0.0)) {
        say("Warning, there is NO information in parameter perturbation");
        fail("Optimization of parameters stopped");
    }
    for (double& v : EIGW) v = 100.0 * v / T;
    int nl = 1;
    for (int i = 1; i <= n; ++i) {
        if (EIGW[static_cast<std::size_t>(i - 1)] > 0.0) nl = i;
    }
    const double kappa = std::log(std::sqrt(EIGW[0]) / std::sqrt(EIGW[static_cast<std::size_t>(nl - 1)]));
    if (LPRINT) {
        logw(IUPESTOUT, "");
        logw(IUPESTOUT, "Condition Number (kappa):" + fmt("(F15.7)", {kappa}));
        logw(IUPESTOUT, "");
        logw(IUPESTOUT, "");
        logw(IUPESTOUT, ">>> If Kappa > 15, inversion is a concern due to parameters that are highly correlated <<<");
        logw(IUPESTOUT,
             ">>> If Kappa > 30, inversion is highly questionable due to parameters that are highly correlated <<<");
        logw(IUPESTOUT, "");
    }
}

// The covariance matrix B of the master parameters m into the log (and,
// in a sensitivity analysis, into COVARIANCE_<n>.TXT).
void stp_write_covariance(const std::vector<double>& B, int n, const std::vector<int>& m, const std::string& ROOT) {
    int ju = 0;
    if (LSENS && master()) {
        ju = VESK_UTL::VESK_UTL_GETUNIT();
        fio::OpenSpec spec;
        spec.status = fio::Status::Replace;
        spec.action = fio::Action::Write;
        std::string name = fio::normalize_path(rtrim(ROOT) + "/pest/COVARIANCE_" + itos(PEST_NITER) + ".TXT");
        if (fio::open(ju, name, spec) != 0) fail("Cannot open the covariance file " + name);
        logw(ju, fio::list_record({n}));
        for (int p : m) logw(ju, stp_code(P(p)) + " " + pad15(P(p).ACRONYM));
    }
    std::string head(15, ' ');
    for (int p : m) head += rtrim(stp_name(P(p)));
    for (int u : {IUPESTOUT, ju}) {
        logw(u, "");
        logw(u, fio::list_record({"Parameter Covariance Matrix (m2):"}));
        logw(u, "");
        logw(u, head);
        logw(u, "");
    }
    for (int i = 1; i <= n; ++i) {
        const PARAMREC& p = P(m[static_cast<std::size_t>(i - 1)]);
        std::string lab = trim(p.ACRONYM).empty() ? fmt("(3X,A2,2I3.3,A,I3.3)", {p.PTYPE, p.ILS, p.IZONE, "-", p.IGROUP})
                                                  : p.ACRONYM;
        std::string row = fmt("(A15)", {std::string(std::max<int>(0, 15 - static_cast<int>(lab.size())), ' ') + lab});
        for (int j = 1; j <= n; ++j) row += fmt("(E15.7)", {stp_at(B, n, i, j)});
        logw(IUPESTOUT, row);
        logw(ju, row);
    }
    if (ju > 0) fio::close(ju);
}

// The correlation matrix of the covariance COV and the parameters each one
// is correlated to.
void stp_write_correlation(const std::vector<double>& COV, int n, const std::vector<int>& m) {
    logw(IUPESTOUT, "");
    logw(IUPESTOUT, "Parameter Correlation Matrix (-)");
    logw(IUPESTOUT,
         "Indicates whether coordinated changes in the parameter values could produce the same simulated values and");
    logw(IUPESTOUT, "  therefore, the same model fit");
    logw(IUPESTOUT, "");
    std::string head(15, ' ');
    for (int p : m) head += rtrim(stp_name(P(p)));
    logw(IUPESTOUT, head);
    logw(IUPESTOUT, "");
    auto corr = [&](int i, int j) {
        const double d = stp_at(COV, n, i, i) * stp_at(COV, n, j, j);
        return d > 0.0 ? stp_at(COV, n, i, j) / std::sqrt(d) : 0.0;
    };
    auto right15 = [](const std::string& s) {
        const std::string t = rtrim(s);
        return t.size() >= 15 ? t.substr(0, 15) : std::string(15 - t.size(), ' ') + t;
    };
    for (int i = 1; i <= n; ++i) {
        std::string row = right15(stp_name(P(m[static_cast<std::size_t>(i - 1)])));
        for (int j = 1; j <= n; ++j) row += fmt("(F15.7)", {corr(i, j)});
        logw(IUPESTOUT, row);
    }
    logw(IUPESTOUT, "");
    logw(IUPESTOUT, fio::list_record({"Parameter Correlated to (correlation > 0.95):"}));
    logw(IUPESTOUT, "");
    for (int i = 1; i <= n; ++i) {
        std::string row = right15(stp_name(P(m[static_cast<std::size_t>(i - 1)])));
        for (int j = 1; j <= n; ++j) {
            if (j != i && std::fabs(corr(i, j)) >= 0.95) row += "," + trim(stp_name(P(m[static_cast<std::size_t>(j - 1)])));
        }
        logw(IUPESTOUT, row);
    }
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
        if (q.IACT != 0 && PEST_ITER >= 0 && PEST_ITER < static_cast<int>(q.ALPHA_HISTORY.size())) {
            q.ALPHA_HISTORY[static_cast<std::size_t>(PEST_ITER)] = factor_of(q.ALPHA[0], q.LTRANS);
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

void PEST1JQJ(std::vector<double>& jqj, std::vector<double>& EIGW, std::vector<double>& EIGV, std::vector<double>& COV,
              int NP, bool LPRINT, const std::string& ROOT) {
    const std::vector<int> m = stp_masters();
    const int n = NP;
    if (LSENS) stp_write_jacobian(m, ROOT);
    stp_normal_matrix(jqj, n, m);
    // A parameter without influence on any observation leaves the matrix
    // singular; the step sets it aside and forms the matrix without it.
    if (n > 1) {
        for (int k = 1; k <= n; ++k) {
            if (stp_at(jqj, n, k, k) == 0.0) return;
        }
    }
    std::vector<double> A = jqj;
    std::vector<double> B = jqj;
    const double det = PEST_FIND_DET(A, n);
    if (LPRINT) {
        logw(IUPESTOUT, "");
        logw(IUPESTOUT, "Determinant JQJ = " + fmt("(E15.7)", {det}));
        logw(IUPESTOUT, "A small value for the Determinant indicates Singularity of the Matrix");
        logw(IUPESTOUT, "");
    }
    stp_eigen(B, EIGW, EIGV, n, LPRINT);
    if (!stp_invert(A, n, B)) fail("The normal matrix is singular: the covariance cannot be formed");
    const double scale = TJ / std::max(1, NOBS - n);
    for (double& v : B) v *= scale;
    if (LPRINT) stp_write_covariance(B, n, m, ROOT);
    COV = B;
    if (LPRINT) stp_write_correlation(COV, n, m);
    if (LSENS) {
        // The sensitivity analysis ends here, as every process does.
        PEST1CLOSELOGFILES();
        fio::flush_all();
        vesk::stop_together(0);
    }
}

bool PESTWRITESTATISTICS_PERROR(int NP, const std::vector<double>& COV, bool LPRINT) {
    if (LPRINT) {
        logw(IUPESTOUT, "");
        logw(IUPESTOUT, "Parameter Variance - Standard Parameter Error (standard deviation)");
        logw(IUPESTOUT, "Indicates the range over which a parameter value could extend without affecting model fit too much");
        logw(IUPESTOUT, "");
    }
    const std::size_t it = static_cast<std::size_t>(std::max(PEST_ITER, 0));
    int e = 0, nerr = 0;
    for (int i = 1; i <= NPARAM(); ++i) {
        PARAMREC& p = P(i);
        if (p.ALPHA_ERROR_STDEV.size() <= it) p.ALPHA_ERROR_STDEV.resize(it + 1, 0.0);
        if (stp_master(p)) {
            ++e;
            const double v = stp_at(const_cast<std::vector<double>&>(COV), NP, e, e);
            double sd = -999.99;
            if (v > 0.0) {
                sd = std::sqrt(v);
            } else {
                ++nerr;
            }
            p.ALPHA_ERROR_STDEV[it] = sd;
            for (int j = i + 1; j <= NPARAM(); ++j) {
                PARAMREC& q = P(j);
                if (q.IACT == 1 && q.IGROUP < 0 && std::abs(q.IGROUP) == p.IGROUP) {
                    if (q.ALPHA_ERROR_STDEV.size() <= it) q.ALPHA_ERROR_STDEV.resize(it + 1, 0.0);
                    q.ALPHA_ERROR_STDEV[it] = sd;
                }
            }
        } else if (p.IGROUP == 0) {
            p.ALPHA_ERROR_STDEV[it] = 0.0;
        }
    }
    if (nerr >= 1) {
        logw(IUPESTOUT, "");
        logw(IUPESTOUT, fio::list_record({"Errors (" + itos(nerr) + ") found in the Covariance Matrix:"}));
        logw(IUPESTOUT, "");
        fail("Errors found in the computation of the Covariance Matrix");
    }
    if (LPRINT) {
        logw(IUPESTOUT, "");
        logw(IUPESTOUT, fio::list_record({"Confidence Limits (96%):"}));
        logw(IUPESTOUT, "");
        for (int i = 1; i <= NPARAM(); ++i) {
            const PARAMREC& p = P(i);
            if (p.IGROUP < 0) continue;
            const std::string label = trim(p.ACRONYM).empty() ? fmt("(A2,3I5.5,I3.3)", {p.PTYPE, p.ILS, p.IZONE, p.IGROUP})
                                                              : pad15(p.ACRONYM);
            if (stp_master(p)) {
                const double a = p.ALPHA[0];
                const double c = 1.96 * p.ALPHA_ERROR_STDEV[it];
                double lo = a - c, v = a, hi = a + c;
                if (p.LTRANS == 1) {
                    lo = std::exp(a - std::min(10.0, c));
                    v = std::exp(a);
                    hi = std::exp(a + std::min(10.0, c));
                } else if (p.LTRANS == 2) {
                    lo = std::pow(10.0, a - std::min(10.0, c));
                    v = std::pow(10.0, a);
                    hi = std::pow(10.0, a + std::min(10.0, c));
                }
                logw(IUPESTOUT, label + rtrim(fmt("(3G15.7)", {lo, v, hi})));
            } else if (p.IACT == -1) {
                logw(IUPESTOUT, label + fmt("(3A15)", {"Insens.", "Insens.", "Insens."}));
            }
        }
    }
    return true;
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
            for (int k = 1; k <= NP; ++k) stp_at(JQJ, NP, k, k) += MARQUARDT * stp_at(COV, NP, k, k);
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
