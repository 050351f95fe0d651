// The measures of the parallel Krylov solver's inner iterations made global,
// and the record of an iteration.
#include "vuv7_measures.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "listing_out.hpp"
#include "vuv7mpi.hpp"
#include "vuv7mpi_gxch.hpp"
#include "vuv7mpi_xch.hpp"
#include "vuv7mpiwrp.hpp"

namespace {

using PKSMODULE::PKSMODULE_DATA;
using krylov::idx;
using vuv7::measures::Measures;

// Cell number of an equation, its kind code removed.
int vuv_krylov_cell_of(const PKSMODULE_DATA& D, int e, int NCELLS) {
    if (e <= 0) return 0;
    int c = D.IEQCELL[static_cast<std::size_t>(e)];
    if (c < -NCELLS) c += NCELLS;
    return std::abs(c);
}

// The measures of all processes: the largest changes (first process on a
// tie) and the global norm; locations as cell numbers.
// A sum the solver needs next may ride along in the same message (sum,
// summed in place when given).
void globalise(const PKSMODULE_DATA& D, Measures& m, double& rnorm0, bool& first, int NCELLS, double* sum) {
    if (D.NRPROC > 1) {
        // The convergence exchange turns the locations into cells of the
        // whole grid itself.
        int ipdx = 0, ipr = 0;
        VUV7MPIGXCHCNVG(m.dxmax, m.locdx, ipdx, m.rmax, m.locr, ipr, rnorm0, m.l2, D.NIAC, D.IEQCELL.data() + 1,
                        NCELLS, first, sum);
    } else {
        m.locdx = vuv_krylov_cell_of(D, m.locdx, NCELLS);
        m.locr = vuv_krylov_cell_of(D, m.locr, NCELLS);
        m.l2 = std::sqrt(m.l2);
    }
    first = false;
}

// Whether the head change f*dx and the residual r, as the measures take
// them, hold a value that is no number on this process's equations (1 or 0
// each). A NaN passes through every maximum of an iteration (no comparison
// with it is true), so once an iteration has gone non-finite its maxima are
// taken again with this pass: once per solve at most.
std::array<double, 2> nan_flags(const PKSMODULE_DATA& D, double f, const double* dx, const double* r) {
    const double* ds = D.DSCALE.data() + 1;
    const double* du = D.DUNSCALE.data() + 1;
    const int* ieq = D.IEQCELL.data() + 1;
    const bool scl = D.ISCL == 1;
    const bool mask = D.NRPROC > 1;
    std::array<double, 2> flags{0.0, 0.0};
    for (idx e = 0; e < D.NIAC; ++e) {
        if (mask && ieq[e] <= 0) continue;
        const double d = f * dx[e] * (scl ? ds[e] : 1.0);
        const double w = r[e] * (scl ? du[e] : 1.0);
        if (std::isnan(d)) flags[0] = 1.0;
        if (std::isnan(w)) flags[1] = 1.0;
    }
    return flags;
}

}  // namespace

namespace vuv7::measures {

Measures measure(const PKSMODULE_DATA& D, double f, const double* dx, const double* r) {
    MeasureRun run;
    run.add(D, f, dx, r, 0, D.NIAC);
    return run.result();
}

bool Recorder::record(int inner, Measures m, const char* text, bool history, const Iterate& it, double* sum) {
    globalise(D_, m, RNORM0_, first_, NCELLS_, sum);
    // A value that is no number or infinite anywhere in the iteration
    // reaches the global sum of squared residuals (or the step length
    // it came from): every process sees the same sums, so all take the
    // same decision here, without a pass or a message of their own.
    const bool broken = !std::isfinite(m.l2) || !it.finite;
    if (broken) {
        std::array<double, 2> nan = nan_flags(D_, it.f, it.dx, it.r);
        VUV7MPIGXCHIP(nan[0], nan[1], 2);
        if (nan[0] > 0.0) m.dxmax = std::numeric_limits<double>::quiet_NaN();
        if (nan[1] > 0.0) m.rmax = std::numeric_limits<double>::quiet_NaN();
        failed_inner_ = inner;
    }
    // An iteration that went non-finite is the last of the report, also
    // a half step.
    if (history || broken) {
        ++D_.NINNERTOT;
        ++D_.NITERTS;
        const int s = std::min(D_.NITERTS, D_.MXHIST);
        if (s >= 1) {
            const auto u = static_cast<std::size_t>(s);
            D_.IFIRSTHIST[u] = inner == 1 ? 1 : 0;
            D_.HCHGHIST[u] = static_cast<float>(m.dxmax);
            D_.RESHIST[u] = static_cast<float>(m.rmax);
            D_.L2HIST[u] = static_cast<float>(m.l2);
            D_.RL2HIST[u] = static_cast<float>(m.l2 * RNORMINV_);
            D_.LHCHHIST(1, s) = m.locdx;
            D_.LRESHIST(1, s) = m.locr;
        }
    }
    const int flag = broken ? 0 : closure(inner, m, m.l2, ICONVIT_);
    listing_out::master(listing_out::edit("(1X,A,I4.4,1X,I4.4,F10.3,E15.5)",
                                          {std::string(text), ITERNO_, inner, m.dxmax, m.rmax}));
    return flag == 1 || broken;
}

int Recorder::closure(int inner, const Measures& m, double l2, int& ICONVIT) const {
    double res = m.rmax;
    if (D_.ICNVGOPT == 1) res = l2;
    if (D_.ICNVGOPT == 2) res = l2 * RNORMINV_;
    int flag = 0;
    vuv7::SPKS_TESTCNVG(D_.ICNVGOPT, ITERNO_, MXITER_, inner, flag, ICONVIT, RNORM0_, EPSREL_, m.dxmax, res,
                        static_cast<double>(D_.HCLOSEPKS), static_cast<double>(D_.RCLOSEPKS));
    return flag;
}

bool Recorder::passes_alone(int inner, const Measures& own) const {
    int iconvit = ICONVIT_;
    return closure(inner, own, std::sqrt(own.l2), iconvit) == 1;
}

}  // namespace vuv7::measures
