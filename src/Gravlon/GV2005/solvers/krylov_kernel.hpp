#pragma once
// The preconditioned conjugate-gradient iteration, written once for every
// iterative solver of the flow model, serial or partitioned. A solver gives
// it three things:
//
//  - the operator: the product of the matrix with the search direction,
//        idx reach() const;   how far past a cell the product reads the
//                             direction (the kernel updates the direction
//                             that far ahead of the product, block by block,
//                             so the new values are still in cache)
//        double apply(idx a, idx b, const double* p, double* q);
//                             q = A p on the cells [a, b); returns the sum of
//                             p*q over them (cells without an equation give 0)
//    and, where other processes own some of the cells, both or neither of
//        void begin_direction(double beta, double* p, const double* z);
//                             before the update p = beta p + z: takes the
//                             new values of the cells that other processes
//                             own from them
//        void direction_done(idx a, idx b, double* p);
//                             the update has reached [a, b): puts those
//                             values in there
//  - the preconditioner: z = M^-1 r in two stages,
//        bool start();        before the first inner iteration (a factor is
//                             built here, with its first forward stage);
//                             false stops the solve
//        void forward(idx a, idx b);
//                             the stage that runs in natural order over cells
//                             whose residuals are final: it rides along the
//                             update of the residuals, block by block
//        double finish();     the rest of z; returns the sum of r*z
//  - the reductions: sums and maxima over all cells of the solve. A serial
//    run takes them as they are; a partitioned run adds the shares of all
//    processes (one collective per call, all of a call's values at once).
//
// The kernel owns no cell data and writes nothing to the listing: it reports
// each inner iteration to a monitor, which keeps records, applies the
// closure criteria and tells the kernel whether to go on. No allocation,
// no virtual call and no reduction happens per cell.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <span>
#include <type_traits>

namespace krylov {

using idx = std::ptrdiff_t;

// Element-wise sum and maximum of a few values over every process's share of
// the grid, in place.
struct Reductions {
    std::function<void(std::span<double>)> sum;
    std::function<void(std::span<double>)> max;
};

// The reductions of a run on one process: every value is already global.
inline Reductions local_reductions() {
    return {[](std::span<double>) {}, [](std::span<double>) {}};
}

// Cells [a, b) of a solve.
struct Range {
    idx a = 0;
    idx b = 0;
};

// Splits [lo, hi) by ranges (ascending, disjoint, none empty): own(s, e) for
// the parts inside a range, other(s, e) for the parts between, in ascending
// order. No ranges means every cell is inside. A partitioned run marks its
// own cells so: long runs of a box's rows, with the overlap cells between
// them, so that the passes over them need no test per cell.
template <class Own, class Other>
void split_by_ranges(std::span<const Range> ranges, idx lo, idx hi, Own&& own, Other&& other) {
    if (ranges.empty()) {
        if (lo < hi) own(lo, hi);
        return;
    }
    auto it = std::upper_bound(ranges.begin(), ranges.end(), lo, [](idx v, const Range& g) { return v < g.b; });
    idx n = lo;
    for (; it != ranges.end() && n < hi; ++it) {
        const idx s = std::min(std::max(it->a, n), hi);
        if (n < s) other(n, s);
        const idx e = std::min(it->b, hi);
        if (s < e) own(s, e);
        n = std::max(s, e);
    }
    if (n < hi) other(n, hi);
}

// The vectors of a solve, NCELLS values each; the kernel reads and writes
// them in place. The residual keeps the precision its solver gives it.
template <class Real>
struct Vectors {
    double* x = nullptr;  // solution, grows by the step each inner iteration
    Real* r = nullptr;    // residual, updated recursively (never recomputed)
    double* z = nullptr;  // preconditioned residual
    double* p = nullptr;  // search direction
    double* q = nullptr;  // operator times direction
    idx n = 0;
    // The cells whose largest changes and sum of squares this process
    // reports (Step); none given: all of them. The overlap cells of a
    // partitioned run belong to other processes.
    std::span<const Range> own;
};

// What one inner iteration did. The largest changes are found on this
// process's share: their values over all processes are dx_max and r_max
// (absolute values), the local ones come with their first cell in natural
// order, or the last with Settings::last_of_ties (-1 when every value is 0).
struct Step {
    int inner = 0;         // inner iteration of the solve, from 1
    double steplen = 0.0;  // step along the search direction
    double dx_max = 0.0;   // largest |step * p| over all processes
    double r_max = 0.0;    // largest |r| over all processes
    idx dx_cell = -1;      // first cell of the local largest |p|
    double dx = 0.0;       // step * p there
    idx r_cell = -1;       // first cell of the local largest |r|
    double r = 0.0;        // r there
    double r_sq = 0.0;     // sum of r*r over this process's cells
    // With Settings::fold_rz: this process's share of r*z for the next inner
    // iteration, found before the monitor runs. A monitor that makes a
    // reduction of its own may add the shares of all processes in it and
    // set rz_summed; one that replaces the residual sets rz_valid to false.
    double rz = 0.0;
    bool rz_valid = false;
    bool rz_summed = false;
};

enum class Outcome {
    Stopped,              // the monitor ended the iteration
    IterationLimit,       // the last inner iteration allowed was made
    PreconditionerFailed, // start() refused
    Breakdown,            // p*Ap was 0 and the settings make that an error
};

struct Settings {
    int max_inner = 1;
    // p*Ap of exactly 0: a unit step when true (the outer iteration may still
    // recover), otherwise the solve breaks down.
    bool unit_step_on_zero_curvature = true;
    // False when the monitor finds its own measures: the maxima over all
    // processes (dx_max, r_max) are then left local and cost no reduction.
    bool global_maxima = true;
    // True to take the next r*z before the monitor, so that a monitor with a
    // reduction of its own can carry it (one collective less per inner
    // iteration of a partitioned run).
    bool fold_rz = false;
    // Where several cells share the largest value: the first of them, or
    // with this, the last (the Step's cells and values are then those).
    bool last_of_ties = false;
};

// A hook that sees each block of the solution and residual update right
// after it is written (while it is still in cache): (a, b, steplen).
struct NoBlockHook {
    void operator()(idx, idx, double) const {}
};

// Cells per block of the passes that carry a second stage along.
inline constexpr idx kBlock = 4096;

// Two values at a time for the passes that have no chain from cell to cell:
// plain vector types, so they vectorise whatever the compiler's cost model
// thinks of the loops.
using v2d = double __attribute__((vector_size(16)));

inline v2d load2(const double* v) {
    v2d w;
    std::memcpy(&w, v, sizeof w);
    return w;
}
inline void store2(double* v, v2d w) { std::memcpy(v, &w, sizeof w); }
// Two single-precision values, widened.
inline v2d load2(const float* v) { return v2d{static_cast<double>(v[0]), static_cast<double>(v[1])}; }
inline v2d abs2(v2d w) { return w < 0.0 ? -w : w; }
inline v2d max2(v2d a, v2d b) { return a > b ? a : b; }

// q[i] = row(i) on the rows [a, b) of a pass that began at row lo; with Sum,
// the terms p[i]*q[i] go to lane (i - lo) % 2 of s, so the sum does not chain
// from row to row and a pass taken in pieces adds the same terms to the same
// lanes.
template <bool Sum, class Row>
void rows_in_two_lanes(idx lo, idx a, idx b, const double* p, double* __restrict q, v2d& s, Row&& row) {
    double l0 = s[0];
    double l1 = s[1];
    idx i = a;
    if (i < b && ((i - lo) & 1) != 0) {
        const double t = row(i);
        q[i] = t;
        if (Sum) l1 += p[i] * t;
        ++i;
    }
    for (; i + 2 <= b; i += 2) {
        const double t0 = row(i);
        const double t1 = row(i + 1);
        q[i] = t0;
        q[i + 1] = t1;
        if (Sum) {
            l0 += p[i] * t0;
            l1 += p[i + 1] * t1;
        }
    }
    if (i < b) {
        const double t = row(i);
        q[i] = t;
        if (Sum) l0 += p[i] * t;
    }
    s = v2d{l0, l1};
}

// The first (or with last, the last) index of [a, b) inside the ranges
// where |v| is m; -1 when there is none.
template <class T>
idx index_at(std::span<const Range> ranges, const T* v, idx a, idx b, T m, bool last) {
    if (!last) {
        idx found = -1;
        split_by_ranges(
            ranges, a, b,
            [&](idx s, idx e) {
                for (idx n = s; n < e && found < 0; ++n) {
                    if (std::fabs(v[n]) == m) found = n;
                }
            },
            [](idx, idx) {});
        return found;
    }
    auto from_end = [&](idx s, idx e) {
        for (idx n = e; n > s;) {
            if (std::fabs(v[--n]) == m) return n;
        }
        return idx{-1};
    };
    if (ranges.empty()) return from_end(a, b);
    // The ranges that reach into [a, b), from the last one back.
    auto it = std::lower_bound(ranges.begin(), ranges.end(), b, [](const Range& g, idx x) { return g.a < x; });
    while (it != ranges.begin()) {
        --it;
        if (it->b <= a) break;
        const idx n = from_end(std::max(it->a, a), std::min(it->b, b));
        if (n >= 0) return n;
    }
    return -1;
}

namespace detail {

// The direction p = beta p + z of an inner iteration, updated block by block
// just ahead of the product q = A p that reads it (lag cells ahead); returns
// the sum of p*q over every process.
template <class Operator>
[[gnu::always_inline]] inline double direction_and_product(Operator& A, const Reductions& red, idx ncells, idx lag,
                                                           double beta, double* const p, const double* const z,
                                                           double* const q) {
    // A partitioned operator fetches the direction's overlap values from
    // the processes that own them before the pass (begin_direction) and
    // puts them in behind the update (direction_done), so that the
    // update can still run just ahead of the product.
    constexpr bool fetches = requires(Operator& o, double* w, const double* c) {
        o.begin_direction(0.0, w, c);
        o.direction_done(idx{0}, idx{0}, w);
    };
    if constexpr (fetches) A.begin_direction(beta, p, z);
    idx front = 0;
    auto advance = [&](idx upto) {
        upto = std::min(upto, ncells);
        if (upto <= front) return;
        const v2d beta2 = {beta, beta};
        idx m = front;
        for (; m + 2 <= upto; m += 2) store2(p + m, beta2 * load2(p + m) + load2(z + m));
        for (; m < upto; ++m) p[m] = beta * p[m] + z[m];
        if constexpr (fetches) A.direction_done(front, upto, p);
        front = upto;
    };
    std::array<double, 1> pq{0.0};
    for (idx a = 0; a < ncells; a += kBlock) {
        const idx b = std::min(a + kBlock, ncells);
        advance(b + lag);
        pq[0] += A.apply(a, b, p, q);
    }
    advance(ncells);
    red.sum(pq);
    return pq[0];
}

// The solution and residual update of the cells [a, b) with the step
// length, and the block's part of the measures: the sum of squared
// residuals into st, the largest |p| and |r| so far (pmax, rmax) with
// their cells.
template <class Real>
[[gnu::always_inline]] inline void update_block(Vectors<Real>& v, const Settings& s, Step& st, double steplen, idx a,
                                                idx b, double& pmax, double& rmax) {
    double* const x = v.x;
    Real* const r = v.r;
    const double* const p = v.p;
    const double* const q = v.q;
    // The block's largest values in two lanes, so the maxima do not
    // chain from cell to cell; their first cell is looked up only
    // when the block beats the blocks before it.
    const v2d step2 = {steplen, steplen};
    v2d pm = {0.0, 0.0};
    v2d rm = {0.0, 0.0};
    v2d rs = {0.0, 0.0};
    // The passes keep their sums and pointers in locals: a store
    // through x or r could otherwise reach them, and each cell would
    // reload them from memory.
    auto measured = [&](idx lo, idx hi) {
        double* const xl = x;
        Real* const rl = r;
        const double* const pl = p;
        const double* const ql = q;
        v2d pml = pm, rml = rm, rsl = rs;
        idx n = lo;
        for (; n + 2 <= hi; n += 2) {
            const v2d pn = load2(pl + n);
            store2(xl + n, load2(xl + n) + step2 * pn);
            const v2d rd =
                v2d{static_cast<double>(rl[n]), static_cast<double>(rl[n + 1])} - step2 * load2(ql + n);
            const Real r0 = static_cast<Real>(rd[0]);
            const Real r1 = static_cast<Real>(rd[1]);
            rl[n] = r0;
            rl[n + 1] = r1;
            pml = max2(pml, abs2(pn));
            const v2d rr = v2d{static_cast<double>(r0), static_cast<double>(r1)};
            rml = max2(rml, abs2(rr));
            rsl += rr * rr;
        }
        for (; n < hi; ++n) {
            const double pn = pl[n];
            xl[n] += steplen * pn;
            const Real rn = static_cast<Real>(static_cast<double>(rl[n]) - steplen * ql[n]);
            rl[n] = rn;
            pml[0] = std::max(pml[0], std::fabs(pn));
            rml[0] = std::max(rml[0], std::fabs(static_cast<double>(rn)));
            rsl[0] += static_cast<double>(rn) * static_cast<double>(rn);
        }
        pm = pml;
        rm = rml;
        rs = rsl;
    };
    // Cells of other processes: the same update, no measures.
    auto updated = [&](idx lo, idx hi) {
        double* const xl = x;
        Real* const rl = r;
        const double* const pl = p;
        const double* const ql = q;
        for (idx n = lo; n < hi; ++n) {
            xl[n] += steplen * pl[n];
            rl[n] = static_cast<Real>(static_cast<double>(rl[n]) - steplen * ql[n]);
        }
    };
    split_by_ranges(v.own, a, b, measured, updated);
    st.r_sq += rs[0] + rs[1];
    const double pb = std::max(pm[0], pm[1]);
    const Real rb = static_cast<Real>(std::max(rm[0], rm[1]));
    const bool last = s.last_of_ties;
    if (pb > pmax || (last && pb == pmax && pb > 0.0)) {
        pmax = pb;
        st.dx_cell = index_at(v.own, p, a, b, pb, last);
    }
    const double rbd = static_cast<double>(rb);
    if (rbd > rmax || (last && rbd == rmax && rbd > 0.0)) {
        rmax = rbd;
        st.r_cell = index_at(v.own, r, a, b, rb, last);
    }
}

}  // namespace detail

// Preconditioned conjugate gradients from the residual in v.r: at least one
// inner iteration, at most s.max_inner. Monitor: bool(Step&), true to
// stop after this inner iteration.
// Kept out of line: it runs once per outer iteration, and a profile of a
// whole run then tells the inner iterations (this and what it calls) from
// the set-up of the caller.
template <class Real, class Operator, class Preconditioner, class Monitor, class BlockHook = NoBlockHook>
[[gnu::noinline]] Outcome solve(Vectors<Real>& v, Operator& A, Preconditioner& M, const Reductions& red, const Settings& s,
              Monitor&& monitor, BlockHook&& block_hook = BlockHook{}) {
    const idx ncells = v.n;
    Real* const r = v.r;
    double* const z = v.z;
    double* const p = v.p;
    double* const q = v.q;
    const idx lag = A.reach();

    if (!M.start()) return Outcome::PreconditionerFailed;

    double rzold = 0.0;
    bool rz_ready = false;  // rznew already holds the global r*z
    double rznew = 0.0;
    for (int inner = 1;; ++inner) {
        if (!rz_ready) {
            std::array<double, 1> rz{M.finish()};
            red.sum(rz);
            rznew = rz[0];
        }
        rz_ready = false;

        // The new direction, updated just ahead of the product that reads it.
        const double beta = inner == 1 ? 0.0 : rznew / rzold;
        const double pq = detail::direction_and_product(A, red, ncells, lag, beta, p, z, q);

        double steplen = 1.0;
        if (pq != 0.0) {
            steplen = rznew / pq;
        } else if (!s.unit_step_on_zero_curvature) {
            return Outcome::Breakdown;
        }

        // Solution and residual; the preconditioner's first stage of the next
        // inner iteration follows each block while it is in cache. When the
        // iteration stops now, that stage is simply not used.
        const bool more = inner < s.max_inner;
        Step st;
        st.inner = inner;
        st.steplen = steplen;
        double pmax = 0.0;
        double rmax = 0.0;
        for (idx a = 0; a < ncells; a += kBlock) {
            const idx b = std::min(a + kBlock, ncells);
            detail::update_block(v, s, st, steplen, a, b, pmax, rmax);
            block_hook(a, b, steplen);
            if (more) M.forward(a, b);
        }
        if (st.dx_cell >= 0) st.dx = steplen * p[st.dx_cell];
        if (st.r_cell >= 0) st.r = static_cast<double>(r[st.r_cell]);
        std::array<double, 2> big{std::fabs(st.dx), std::fabs(st.r)};
        if (s.global_maxima) red.max(big);
        st.dx_max = big[0];
        st.r_max = big[1];

        if (more && s.fold_rz) {
            st.rz = M.finish();
            st.rz_valid = true;
        }
        if (monitor(st)) return Outcome::Stopped;
        if (!more) return Outcome::IterationLimit;
        rzold = rznew;
        if (st.rz_valid) {
            std::array<double, 1> rz{st.rz};
            if (!st.rz_summed) red.sum(rz);
            rznew = rz[0];
            rz_ready = true;
        }
    }
}

// ---------------------------------------------------------------------------
// Methods for systems that need not be symmetric: BiCGSTAB and restarted,
// left-preconditioned GMRES. They see the system through
//  - the operator: apply(0, n, p, q) as above, always over the whole range
//    (a partitioned operator refreshes the overlap of p first);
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
// the closure test is still far from met. A zero preconditioned residual
// ends the solve at once (Stopped, nothing changed).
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
        const double gstop = rnorm > 0.0 ? gtol * (beta / rnorm) : gtol;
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
