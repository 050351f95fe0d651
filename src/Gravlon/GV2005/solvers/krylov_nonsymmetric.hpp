#pragma once
// The Krylov methods for systems that need not be symmetric, on the same
// operators, preconditioners and reductions as the conjugate-gradient
// kernel (krylov_kernel.hpp).
#include <algorithm>
#include <array>
#include <cmath>

#include "krylov_kernel.hpp"

namespace krylov {

// Methods for systems that need not be symmetric: BiCGSTAB and restarted,
// left-preconditioned GMRES. They see the system through
//  - the operator: apply(0, n, p, q) as for conjugate gradients, always over
//    the whole range (a partitioned operator refreshes the overlap of p
//    first);
//  - a preconditioner with a plain application:
//        void apply(const double* r, double* z);   z = M^-1 r
//  - a space: double dot(const double* x, const double* y) const, this
//    process's share of x.y (overlap cells left out), summed over the
//    processes through the reductions.
// After each (half or full) step they tell the monitor what changed:
// bool(const Change&), true to stop. The caller keeps every vector; nothing
// is allocated here.

struct Change {
    int inner = 0;              // inner iteration (GMRES: restart cycle), from 1
    bool half = false;          // BiCGSTAB's half step (no history entry)
    const double* dx = nullptr; // change of x in this step, n values
    const double* r = nullptr;  // residual after it, n values
    bool r_replaced = false;    // set by a monitor that recomputed the residual
};

enum class StepEnd { Stopped, IterationLimit, Breakdown };

// Vectors of BiCGSTAB, n values each.
struct BicgstabVectors {
    double* x = nullptr;
    double* r = nullptr;     // residual; holds s after the half step
    double* dx = nullptr;    // change of x
    double* p = nullptr;
    double* t = nullptr;     // A shat
    double* v = nullptr;     // A phat
    double* rhat = nullptr;  // shadow residual
    double* phat = nullptr;  // M^-1 p
    double* shat = nullptr;  // M^-1 s
    idx n = 0;
};

// Preconditioned BiCGSTAB from the residual in v.r, at most max_inner
// iterations. The half step is taken as a step of its own only when the
// half-step test says s is already negligible; its change is then not taken
// again in the full step. The test sees s block by block as it is written,
//     void look(idx a, idx b, const double* s);   cells [a, b) of s
// and then answers, ready for the next step,
//     bool negligible();
// A vanishing r^.v or t.t ends the iteration cleanly (Breakdown) with x as
// it stands.
//
// The dot products add their terms one by one in ascending order, each in a
// pass that has the vectors at hand anyway: r^.r (the next rho) rides along
// the update of x and r, t.s and t.t go together, and the space's measures
// (when it has them) take each cell's dx and r as the update writes them,
// so that their chains of sums and maxima wait on memory alongside it. A
// monitor that replaces the residual sets Change::r_replaced, and rho is
// then taken again. The space may offer, besides dot():
//     bool owns(idx i) const;   whether cell i counts in this process's dots
//     bool owns_all() const;    true when every cell does (no test per cell)
//     M measures();             a fresh accumulator of the full step's
//                               measures: m(i, dx_i, r_i) for every cell in
//                               ascending order (kept in a local, so its
//                               sums stay in registers)
//     void measured(const M&);  the accumulator after the last cell
template <class Operator, class Preconditioner, class Space, class Monitor, class HalfCheck>
StepEnd bicgstab(BicgstabVectors& v, Operator& A, Preconditioner& M, Space& S, const Reductions& red,
                 int max_inner, HalfCheck& half, Monitor&& monitor) {
    const idx n = v.n;
    constexpr bool measuring = requires(Space& sp) { sp.measured(sp.measures()); };
    // Every cell, or only those the space owns; each sum in ascending order.
    auto each = [&](auto&& f) {
        if (S.owns_all()) {
            for (idx i = 0; i < n; ++i) f(i, std::true_type{});
        } else {
            for (idx i = 0; i < n; ++i) f(i, S.owns(i));
        }
    };
    double rho_next = 0.0;
    {
        double s = 0.0;
        each([&](idx i, auto own) {
            const double ri = v.r[i];
            v.rhat[i] = ri;
            v.p[i] = 0.0;
            v.v[i] = 0.0;
            if (own) s += ri * ri;
        });
        rho_next = s;
    }
    double rho_old = 1.0, alpha = 1.0, omega = 1.0;
    for (int inner = 1; inner <= max_inner; ++inner) {
        std::array<double, 1> rho{rho_next};
        red.sum(rho);
        if (rho[0] == 0.0 || omega == 0.0) return StepEnd::Breakdown;
        const double beta = (rho[0] / rho_old) * (alpha / omega);
        for (idx i = 0; i < n; ++i) v.p[i] = v.r[i] + beta * (v.p[i] - omega * v.v[i]);
        M.apply(v.p, v.phat);
        // q = A x with its dot products in the same pass where the operator
        // can (every cell owned): their terms in the same order.
        constexpr bool dots = requires(Operator& o, const double* c, double* w) { o.apply_dot(c, w, c, false, w); };
        auto product_dots = [&](const double* in, double* out, const double* w, bool square, double* sums) {
            if constexpr (dots) {
                if (S.owns_all()) return A.apply_dot(in, out, w, square, sums);
            }
            return false;
        };
        std::array<double, 1> rv{0.0};
        {
            double sums[2] = {0.0, 0.0};
            if (product_dots(v.phat, v.v, v.rhat, false, sums)) {
                rv[0] = sums[0];
            } else {
                A.apply(0, n, v.phat, v.v);
                rv[0] = S.dot(v.rhat, v.v);
            }
        }
        red.sum(rv);
        if (rv[0] == 0.0) return StepEnd::Breakdown;
        alpha = rho[0] / rv[0];
        // s = r - alpha v, block by block: the half-step test looks at each
        // block while it is in cache.
        for (idx a = 0; a < n; a += kBlock) {
            const idx b = std::min(a + kBlock, n);
            double* __restrict r = v.r;
            const double* __restrict vv = v.v;
            for (idx i = a; i < b; ++i) r[i] -= alpha * vv[i];
            half.look(a, b, static_cast<const double*>(v.r));
        }

        // Half step: s alone may already be small enough to stop on.
        bool half_taken = false;
        if (half.negligible()) {
            for (idx i = 0; i < n; ++i) {
                v.dx[i] = alpha * v.phat[i];
                v.x[i] += v.dx[i];
            }
            half_taken = true;
            Change c{inner, true, v.dx, v.r};
            if (monitor(c)) return StepEnd::Stopped;
        }

        M.apply(v.r, v.shat);
        std::array<double, 2> ts{0.0, 0.0};
        if (double sums[2] = {0.0, 0.0}; product_dots(v.shat, v.t, v.r, true, sums)) {
            ts = {sums[0], sums[1]};
        } else {
            A.apply(0, n, v.shat, v.t);
            double tr = 0.0, tt = 0.0;
            each([&](idx i, auto own) {
                if (own) {
                    const double ti = v.t[i];
                    tr += ti * v.r[i];
                    tt += ti * ti;
                }
            });
            ts = {tr, tt};
        }
        red.sum(ts);
        if (ts[1] == 0.0) return StepEnd::Breakdown;
        omega = ts[0] / ts[1];
        // The full step, the next rho and the monitor's measures.
        double s = 0.0;
        auto meas = [&] {
            if constexpr (measuring) {
                return S.measures();
            } else {
                return [](idx, double, double) {};
            }
        }();
        for (idx a = 0; a < n; a += kBlock) {
            const idx b = std::min(a + kBlock, n);
            double* __restrict dx = v.dx;
            double* __restrict x = v.x;
            double* __restrict r = v.r;
            const double* __restrict phat = v.phat;
            const double* __restrict shat = v.shat;
            const double* __restrict t = v.t;
            const double* __restrict rh = v.rhat;
            // With every cell owned, r^.r comes in the same loop: its chain
            // of sums then waits on memory alongside the update.
            const bool all = S.owns_all();
            auto step = [&](auto half_step) {
                double sl = s;
                for (idx i = a; i < b; ++i) {
                    const double d = (half_step ? 0.0 : alpha * phat[i]) + omega * shat[i];
                    dx[i] = d;
                    x[i] += d;
                    const double ri = r[i] - omega * t[i];
                    r[i] = ri;
                    meas(i, d, ri);
                    if (all) sl += rh[i] * ri;
                }
                s = sl;
            };
            if (half_taken) {
                step(std::true_type{});
            } else {
                step(std::false_type{});
            }
            if (!all) {
                for (idx i = a; i < b; ++i) {
                    if (S.owns(i)) s += rh[i] * r[i];
                }
            }
        }
        rho_next = s;
        if constexpr (measuring) S.measured(meas);
        Change c{inner, false, v.dx, v.r};
        if (monitor(c)) return StepEnd::Stopped;
        if (c.r_replaced) rho_next = S.dot(v.rhat, v.r);
        rho_old = rho[0];
    }
    return StepEnd::IterationLimit;
}

// Storage of restarted GMRES with m vectors per cycle.
struct GmresStore {
    double* basis = nullptr;  // n x (m+1), one column per vector, column stride n
    double* h = nullptr;      // (m+1) x m Hessenberg matrix, column-major
    double* cs = nullptr;     // m rotation cosines
    double* sn = nullptr;     // m rotation sines
    double* g = nullptr;      // m+1 rotated right-hand side
    double* y = nullptr;      // m+1 coefficients
    double* x = nullptr;      // solution, n values
    double* r = nullptr;      // residual, n values (b - A x on entry)
    double* z = nullptr;      // n values of work
    double* dx = nullptr;     // change of x per cycle, n values
    const double* b = nullptr;
    idx n = 0;
    int m = 1;
};

// Left-preconditioned restarted GMRES: at most max_cycles cycles. gtol bounds
// residual_norm(r), the norm of the true residual r as the caller's closure
// test takes it (over all processes): of the equations before any scaling,
// say, where the iteration runs on a scaled system. A cycle ends early once
// the rotated residual |g(j+1)|, a norm of the preconditioned residual, has
// fallen by the same factor as that norm must. So the early end compares
// like with like: neither a preconditioner nor a scaling that changes the
// residual's size can end every cycle after one step without progress while
// the closure test is still far from met.
//
// Nor does a cycle end before it has cut the rotated residual to a tenth
// of where it began (kCycleReduction), also when the residual already
// meets the closure when the cycle starts. A cycle cut off after a step or
// two is a minimal-residual step along a single direction: where that
// direction hardly lowers the preconditioned residual, the step is tiny
// although the heads are still far off, and a closure test on the head
// change would take it for convergence (a run that stops so departs from
// every other solve by more than the closure, and a different partition,
// whose factors differ, stops elsewhere). A cycle that cuts the residual
// tenfold changes x by about its remaining error, so a head change within
// the closure means heads within it. A zero preconditioned residual ends
// the solve at once (Stopped, nothing changed).
inline constexpr double kCycleReduction = 0.1;

template <class Operator, class Preconditioner, class Space, class ResidualNorm, class Monitor>
StepEnd gmres(GmresStore& w, Operator& A, Preconditioner& M, const Space& S, const Reductions& red, int max_cycles,
              double gtol, ResidualNorm&& residual_norm, Monitor&& monitor) {
    const idx n = w.n;
    const int m = w.m;
    auto V = [&](int col) { return w.basis + static_cast<idx>(col) * n; };
    auto H = [&](int i, int j) -> double& { return w.h[i + static_cast<idx>(j) * (m + 1)]; };
    auto norm = [&](const double* x) {
        std::array<double, 1> s{S.dot(x, x)};
        red.sum(s);
        return std::sqrt(s[0]);
    };
    for (int cycle = 1; cycle <= max_cycles; ++cycle) {
        M.apply(w.r, w.z);
        for (int i = 0; i < m; ++i) w.cs[i] = w.sn[i] = 0.0;
        for (int i = 0; i <= m; ++i) w.g[i] = w.y[i] = 0.0;
        for (idx i = 0; i < static_cast<idx>(m + 1) * m; ++i) w.h[i] = 0.0;
        const double beta = norm(w.z);
        if (beta == 0.0) return StepEnd::Stopped;
        const double rnorm = residual_norm(static_cast<const double*>(w.r));
        const double gstop = std::min(rnorm > 0.0 ? gtol * (beta / rnorm) : gtol, kCycleReduction * beta);
        w.g[0] = beta;
        for (idx i = 0; i < n; ++i) V(0)[i] = w.z[i] / beta;
        int jend = 0;
        for (int j = 0; j < m; ++j) {
            double* vn = V(j + 1);
            A.apply(0, n, V(j), w.z);
            M.apply(w.z, vn);
            const double h0 = norm(vn);
            for (int i = 0; i <= j; ++i) {
                std::array<double, 1> d{S.dot(vn, V(i))};
                red.sum(d);
                H(i, j) = d[0];
                const double* vi = V(i);
                for (idx e = 0; e < n; ++e) vn[e] -= d[0] * vi[e];
            }
            H(j + 1, j) = norm(vn);
            if (h0 + 0.001 * H(j + 1, j) == h0) {
                for (int i = 0; i <= j; ++i) {
                    std::array<double, 1> d{S.dot(vn, V(i))};
                    red.sum(d);
                    H(i, j) += d[0];
                    const double* vi = V(i);
                    for (idx e = 0; e < n; ++e) vn[e] -= d[0] * vi[e];
                }
                H(j + 1, j) = norm(vn);
            }
            if (H(j + 1, j) != 0.0) {
                const double inv = H(j + 1, j);
                for (idx e = 0; e < n; ++e) vn[e] /= inv;
            }
            for (int i = 0; i < j; ++i) {
                const double a = H(i, j), b = H(i + 1, j);
                H(i, j) = w.cs[i] * a - w.sn[i] * b;
                H(i + 1, j) = w.sn[i] * a + w.cs[i] * b;
            }
            const double nu = std::sqrt(H(j, j) * H(j, j) + H(j + 1, j) * H(j + 1, j));
            if (nu != 0.0) {
                w.cs[j] = H(j, j) / nu;
                w.sn[j] = -H(j + 1, j) / nu;
            } else {
                w.cs[j] = 1.0;
                w.sn[j] = 0.0;
            }
            H(j, j) = w.cs[j] * H(j, j) - w.sn[j] * H(j + 1, j);
            H(j + 1, j) = 0.0;
            const double ga = w.g[j], gb = w.g[j + 1];
            w.g[j] = w.cs[j] * ga - w.sn[j] * gb;
            w.g[j + 1] = w.sn[j] * ga + w.cs[j] * gb;
            jend = j;
            if (gstop > std::fabs(w.g[j + 1])) break;
        }
        // Back substitution over the columns whose pivot is not 0; a zero
        // pivot (lucky breakdown) ends the basis before it.
        int kmax = jend;
        while (kmax >= 0 && H(kmax, kmax) == 0.0) --kmax;
        for (int i = kmax; i >= 0; --i) {
            double t = w.g[i];
            for (int l = i + 1; l <= kmax; ++l) t -= H(i, l) * w.y[l];
            w.y[i] = t / H(i, i);
        }
        for (idx e = 0; e < n; ++e) {
            double d = 0.0;
            for (int l = 0; l <= kmax; ++l) d += V(l)[e] * w.y[l];
            w.dx[e] = d;
            w.x[e] += d;
        }
        A.apply(0, n, w.x, w.z);
        for (idx e = 0; e < n; ++e) w.r[e] = w.b[e] - w.z[e];
        Change c{cycle, false, w.dx, w.r};
        if (monitor(static_cast<const Change&>(c))) return StepEnd::Stopped;
    }
    return StepEnd::IterationLimit;
}

}  // namespace krylov
