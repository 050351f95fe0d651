// The normal matrix of an estimation step and its diagnostics: the
// sensitivities (in a sensitivity analysis), the determinant, eigenvalues,
// condition, covariance and correlation, and the standard errors of the
// parameters.
#include <algorithm>
#include <cmath>

#include "vesk_pest_internal.hpp"
#include "vesk_pest_step_internal.hpp"
#include "vesk_utl_units.hpp"

using namespace PESTVAR;
using namespace pest_detail;
using namespace pest_step;

namespace {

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
            // Totals add magnitudes, so that positive and negative sensitivities do not cancel and
            // make an influential parameter look inactive.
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
    // Checked before anything uses the matrix: a NaN compares unequal to zero, so it would slip
    // through the caller's test for a zero diagonal.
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
    // J'QJ has no negative eigenvalues for nonnegative weights, so small negative ones come from
    // rounding. They are set to zero before the sum and the square roots use them.
    for (double& v : EIGW) v = std::max(v, 0.0);
    double T = 0.0;
    for (double v : EIGW) T += v;
    if (LPRINT) {
        double run = 0.0;
        for (int i = 1; i <= n; ++i) {
            const double e = EIGW[static_cast<std::size_t>(i - 1)];
            const double pc = T > 0.0 ? 100.0 * e / T : 0.0;
            // Running share of the total: eigenvalues 6, 3 and 1 print as 60, 30 and 10 per cent,
            // with 60, 90 and 100 explained.
            run += pc;
            logf(IUPESTOUT, "(I10,4F15.7)", {i, e, std::sqrt(e), pc, run});
        }
    }
    EIGV = B;
    // Written as a negation so that a NaN sum stops the run too, and placed before the division by
    // T.
    if (!(T > 0.0)) {
        say("Warning, there is NO information in parameter perturbation");
        fail("Optimization of parameters stopped");
    }
    for (double& v : EIGW) v = 100.0 * v / T;
    // Finds the last positive eigenvalue in the sorted list, so zeros stay out of the denominator.
    // The condition number therefore describes just the directions that carry information.
    int nl = 1;
    for (int i = 1; i <= n; ++i) {
        if (EIGW[static_cast<std::size_t>(i - 1)] > 0.0) nl = i;
    }
    // Natural logarithm of the ratio between the largest and smallest singular value. The scaling
    // to per cent cancels out: 90 and 10 give ln(3), about 1.0986.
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
    // ju stays 0 unless this is the master in a sensitivity analysis. logw ignores unit 0, so the
    // same writing code serves both outputs without further tests.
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
        // A parameter without an acronym is labelled by its type, ILS, zone and group numbers. The
        // label is padded on the left to line up with the 15-character columns.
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
    // Covariance divided by the square root of both variances: 3 with variances 4 and 9 gives 0.5.
    // A product of variances that is not positive yields 0, which avoids a bad root or a division
    // by zero.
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
            // The magnitude is compared, so a strong negative correlation of -0.97 is listed as
            // well. The diagonal is left out because a parameter correlates fully with itself.
            if (j != i && std::fabs(corr(i, j)) >= 0.95) row += "," + trim(stp_name(P(m[static_cast<std::size_t>(j - 1)])));
        }
        logw(IUPESTOUT, row);
    }
}

}  // namespace

namespace ZOR_PEST {

// Forms jqj, then derives the eigenvalues, eigenvectors and covariance from copies of it, so the
// caller gets the matrix back unscaled. NP must match the number of masters, because the master
// list is indexed up to it. In a sensitivity analysis the run ends inside this method.
void PEST1JQJ(std::vector<double>& jqj, std::vector<double>& EIGW, std::vector<double>& EIGV, std::vector<double>& COV,
              int NP, bool LPRINT, const std::string& ROOT) {
    const std::vector<int> m = stp_masters();
    const int n = NP;
    if (LSENS) stp_write_jacobian(m, ROOT);
    stp_normal_matrix(jqj, n, m);
    // A parameter without influence on any observation leaves the matrix
    // singular; the step sets it aside and forms the matrix without it.
    if (n > 1) {
        // This early return leaves EIGW, EIGV and COV as they came in, so the caller has to look
        // at the diagonal before using them. A single parameter is not tested here: with a zero
        // matrix it ends in stp_eigen, which stops the run for lack of information.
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
    // This call overwrites B with the eigenvectors. EIGV keeps them, because the inversion below
    // reuses B for its result; A is still the untouched matrix at that point.
    stp_eigen(B, EIGW, EIGV, n, LPRINT);
    if (!stp_invert(A, n, B)) fail("The normal matrix is singular: the covariance cannot be formed");
    // The residual variance is that of the estimate itself: the last run of
    // the cycle perturbed a parameter, and its misfit says nothing about how
    // well the estimate fits.
    const double scale = stp_objective() / std::max(1, NOBS - n);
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

// Turns the diagonal of COV into standard errors for the current iteration, stores them with the
// parameters and prints the limits. NP is the stride of COV. A variance that cannot be used ends
// the run, so a return is always true.
bool PESTWRITESTATISTICS_PERROR(int NP, const std::vector<double>& COV, bool LPRINT) {
    if (LPRINT) {
        logw(IUPESTOUT, "");
        logw(IUPESTOUT, "Parameter Variance - Standard Parameter Error (standard deviation)");
        logw(IUPESTOUT, "Indicates the range over which a parameter value could extend without affecting model fit too much");
        logw(IUPESTOUT, "");
    }
    const std::size_t it = static_cast<std::size_t>(std::max(PEST_ITER, 0));
    // An estimate that fits every observation exactly leaves no residual
    // variance: its parameters are known without error.
    const bool exact = stp_objective() == 0.0;
    int e = 0, nerr = 0;
    for (int i = 1; i <= NPARAM(); ++i) {
        PARAMREC& p = P(i);
        if (p.ALPHA_ERROR_STDEV.size() <= it) p.ALPHA_ERROR_STDEV.resize(it + 1, 0.0);
        if (stp_master(p)) {
            // e counts masters as they come by and picks the row of COV, so the covariance must
            // have been built with the masters in this same parameter order.
            ++e;
            const double v = stp_at(const_cast<std::vector<double>&>(COV), NP, e, e);
            // The value -999.99 marks a variance that is negative, NaN, or zero without an exact
            // fit. Such cases are counted and the run stops after the loop, so that the message
            // can give their total.
            double sd = -999.99;
            if (v > 0.0) {
                sd = std::sqrt(v);
            } else if (exact && v == 0.0) {
                sd = 0.0;
            } else {
                ++nerr;
            }
            p.ALPHA_ERROR_STDEV[it] = sd;
            // Active members of a group carry the negated group number and share the error of
            // their master: group 3 passes its value on to later parameters with IGROUP -3.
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
                // For transformed parameters the interval is built in log space and then converted
                // back, so it is not symmetric about the estimate. With LTRANS 2, a = 1 and c =
                // 0.5 the limits are about 3.16 and 31.6 around 10. Capping c at 10 keeps the
                // powers from running away for a very uncertain parameter.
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

}  // namespace ZOR_PEST
