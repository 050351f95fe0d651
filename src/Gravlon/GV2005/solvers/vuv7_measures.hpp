#pragma once
// The measures of the parallel Krylov solver's inner iterations: the largest
// head change and residual with their equations, the sum of squared
// residuals, and the record every method keeps after an iteration (counters,
// history, convergence test, progress line), in vuv7_measures.cpp.
#include <algorithm>
#include <cmath>

#include "krylov_kernel.hpp"
#include "vuv7.hpp"

namespace vuv7::measures {

using PKSMODULE::PKSMODULE_DATA;
using krylov::idx;

struct Measures {
    double dxmax = 0.0;
    int locdx = 0;
    double rmax = 0.0;
    int locr = 0;
    double l2 = 0.0;  // sum of squares until made global
};

// Largest head change and residual (of the unscaled equations) over this
// process's equations, at the highest equation where each occurs, and the
// sum of squared residuals. Taken a range of equations at a time, in
// ascending order: the result is that of one pass over all of them.
struct MeasureRun {
    double dmax = -1.0;
    double rmax = -1.0;
    double ss = 0.0;
    int ld = 0;
    int lr = 0;

    // One equation's head change d and residual w, as the measures take
    // them, into the running maxima (the highest equation wins a tie) and
    // the sum of squares.
    static void take(idx e, double d, double w, double& dm, double& rm, double& sq, int& l1, int& l2) {
        d = std::fabs(d);
        if (d >= dm) {
            dm = d;
            l1 = static_cast<int>(e + 1);
        }
        sq += w * w;
        w = std::fabs(w);
        if (w >= rm) {
            rm = w;
            l2 = static_cast<int>(e + 1);
        }
    }

    template <bool Scaled, bool Masked>
    void add(const PKSMODULE_DATA& D, double f, const double* dx, const double* r, idx lo, idx hi) {
        const double* ds = D.DSCALE.data() + 1;
        const double* du = D.DUNSCALE.data() + 1;
        const int* ieq = D.IEQCELL.data() + 1;
        double dm = dmax, rm = rmax, sq = ss;
        int l1 = ld, l2 = lr;
        for (idx e = lo; e < hi; ++e) {
            if (Masked && ieq[e] <= 0) continue;
            double d = f * dx[e];
            double w = r[e];
            if (Scaled) {
                d *= ds[e];
                w *= du[e];
            }
            take(e, d, w, dm, rm, sq, l1, l2);
        }
        dmax = dm;
        rmax = rm;
        ss = sq;
        ld = l1;
        lr = l2;
    }

    void add(const PKSMODULE_DATA& D, double f, const double* dx, const double* r, idx lo, idx hi) {
        const bool scl = D.ISCL == 1;
        const bool mask = D.NRPROC > 1;
        if (scl) {
            if (mask) add<true, true>(D, f, dx, r, lo, hi);
            else add<true, false>(D, f, dx, r, lo, hi);
        } else {
            if (mask) add<false, true>(D, f, dx, r, lo, hi);
            else add<false, false>(D, f, dx, r, lo, hi);
        }
    }

    Measures result() const {
        Measures m;
        m.dxmax = std::max(dmax, 0.0);
        m.rmax = std::max(rmax, 0.0);
        m.locdx = ld;
        m.locr = lr;
        m.l2 = ss;
        return m;
    }
};

// The measures of a whole pass over this process's equations.
Measures measure(const PKSMODULE_DATA& D, double f, const double* dx, const double* r);

// Where an iteration's head change and residual are (the head change is
// f*dx), for the report of an iteration that went non-finite; `finite` is
// false when the method's own scalars (step lengths) already are not.
struct Iterate {
    double f = 1.0;
    const double* dx = nullptr;
    const double* r = nullptr;
    bool finite = true;
};

// The bookkeeping every method shares after an iteration: counters,
// history, convergence test and the progress line.
class Recorder {
public:
    Recorder(PKSMODULE_DATA& D, int& ICONVIT, int MXITER, int ITERNO, double& RNORM0, double RNORMINV,
             double EPSREL, int NCELLS)
        : D_(D), ICONVIT_(ICONVIT), MXITER_(MXITER), ITERNO_(ITERNO), RNORM0_(RNORM0), RNORMINV_(RNORMINV),
          EPSREL_(EPSREL), NCELLS_(NCELLS) {}

    // Returns true when the method must stop: the inner flag is set, or the
    // iteration went non-finite (failed() then tells). `sum`, when given, is
    // summed over the processes with the measures.
    bool record(int inner, Measures m, const char* text, bool history, const Iterate& it, double* sum = nullptr);

    // The inner iteration that went non-finite, 0 while none has.
    int failed() const { return failed_inner_; }

    // Whether this process's own measures (before record() makes them
    // global) pass the closure test. Where they do not, the measures of all
    // processes cannot either: each is the largest or a sum of squares over
    // the processes, so the iteration goes on.
    bool passes_alone(int inner, const Measures& own) const;

private:
    // The inner flag of the closure test for measures m with the L2 norm
    // l2; ICONVIT as the test sets it.
    int closure(int inner, const Measures& m, double l2, int& ICONVIT) const;

    PKSMODULE_DATA& D_;
    int& ICONVIT_;
    int MXITER_;
    int ITERNO_;
    double& RNORM0_;
    double RNORMINV_;
    double EPSREL_;
    int NCELLS_;
    bool first_ = true;
    int failed_inner_ = 0;
};

}  // namespace vuv7::measures
