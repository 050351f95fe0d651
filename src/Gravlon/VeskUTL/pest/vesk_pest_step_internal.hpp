#pragma once
// What the estimation step (vesk_pest_step.cpp) and its normal matrix with
// the diagnostics (vesk_pest_normal.cpp) share: the matrices by columns, the
// master parameters and their sensitivities, names and bounds.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "vesk_pest_internal.hpp"
#include "vesk_utl_lu.hpp"

namespace pest_step {

using namespace PESTVAR;
using namespace pest_detail;

// Value of column-major (n x n) matrix a at (i, j), 1-based.
inline double& stp_at(std::vector<double>& a, int n, int i, int j) {
    return a[static_cast<std::size_t>((i - 1) + (j - 1) * n)];
}
inline double stp_at(const std::vector<double>& a, int n, int i, int j) {
    return a[static_cast<std::size_t>((i - 1) + (j - 1) * n)];
}

inline bool stp_master(const PARAMREC& p) { return p.IACT == 1 && p.IGROUP > 0; }

inline std::vector<int> stp_masters() {
    std::vector<int> m;
    for (int i = 1; i <= NPARAM(); ++i) {
        if (stp_master(P(i))) m.push_back(i);
    }
    return m;
}

// Sensitivity of observation k (1-based) to parameter p.
inline double stp_jac(int k, int p) {
    const auto& r = RES[static_cast<std::size_t>(p)];
    const auto& r0 = RES[0];
    return (r[static_cast<std::size_t>(k - 1)] - r0[static_cast<std::size_t>(k - 1)]) / ZOR_PEST::perturbation(p);
}

// The objective function at the estimate the sensitivities are taken
// around: the weighted squares of the base run's residuals (row 0).
inline double stp_objective() {
    if (RES.empty()) return 0.0;
    const auto& r0 = RES[0];
    const std::size_t n = std::min({static_cast<std::size_t>(std::max(NOBS, 0)), r0.size(), W.size()});
    double phi = 0.0;
    for (std::size_t k = 0; k < n; ++k) phi += W[k] * r0[k] * r0[k];
    return phi;
}

inline std::string stp_code(const PARAMREC& p) {
    return fmt("(A2,2I5.5,I3.3)", {p.PTYPE, p.ILS, p.IZONE, p.IGROUP});
}
inline std::string stp_name(const PARAMREC& p) { return trim(p.ACRONYM).empty() ? stp_code(p) : p.ACRONYM; }

inline const double kBoundTol = static_cast<double>(0.01f);

inline int stp_flag(double p1, double pmin, double pmax) {
    if (std::fabs(pmax - p1) <= kBoundTol) return 1;
    if (std::fabs(p1 - pmin) <= kBoundTol) return -1;
    if (p1 >= pmax) return 1;
    if (p1 <= pmin) return -1;
    return 0;
}

inline std::string stp_pname(int i) {
    const std::string a = trim(P(i).ACRONYM);
    return a.empty() ? itos(i) : a;
}

// Inverts the n x n matrix a (column-major) into b; false when singular.
inline bool stp_invert(std::vector<double>& a, int n, std::vector<double>& b) {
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

}  // namespace pest_step
