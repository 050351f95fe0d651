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
// no virtual call and no reduction happens per cell. BiCGSTAB and GMRES,
// on the same three things, are in krylov_nonsymmetric.hpp.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <emmintrin.h>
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

// The cells of a solve that this process answers for in its sums and
// largest values: every cell (a run on one process), or those inside the
// ranges (ascending, disjoint, none empty). A partitioned run marks its own
// cells so: long runs of a box's rows, with the overlap cells between them,
// so that the passes over them need no test per cell. A process may own no
// cell of the solve at all (its box holds only fixed or inactive cells, its
// equations are all overlap): it has no range, and adds nothing.
struct OwnCells {
    bool all = true;
    std::span<const Range> ranges{};
};

// Only the cells inside the ranges, possibly none.
inline OwnCells own_ranges(std::span<const Range> ranges) { return {false, ranges}; }

// Splits [lo, hi) by the own cells: own(s, e) for the parts inside a range,
// other(s, e) for the parts between, in ascending order.
template <class Own, class Other>
void split_by_ranges(const OwnCells& cells, idx lo, idx hi, Own&& own, Other&& other) {
    if (cells.all) {
        if (lo < hi) own(lo, hi);
        return;
    }
    const std::span<const Range> ranges = cells.ranges;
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
    // reports (Step). The overlap cells of a partitioned run belong to
    // other processes.
    OwnCells own;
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
    // A monitor may take r*z for the next inner iteration (the
    // preconditioner's finish()) itself and set rz_valid, where it wants to
    // decide first whether the pass pays; one that makes a reduction of its
    // own may add the shares of all processes in it and set rz_summed. Where
    // it does not take it, the kernel does.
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

// s plus the sum of p[i]*q[i] over [lo, hi), the terms in the lanes and
// the order rows_in_two_lanes<true> adds them in a pass that begins at lo
// with s in lane 0: for a product written first and summed after.
inline double products_in_two_lanes(idx lo, idx hi, const double* p, const double* q, double s) {
    v2d acc = {s, 0.0};
    idx i = lo;
    for (; i + 2 <= hi; i += 2) acc += load2(p + i) * load2(q + i);
    if (i < hi) acc[0] += p[i] * q[i];
    return acc[0] + acc[1];
}

// Whether |v| is m for any of the four values from v: the magnitudes are
// the values with their sign bit cleared (a no-number stays one and
// matches nothing).
inline bool any_of_four_at(const double* v, __m128d m2) {
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
    const __m128d lo = _mm_cmpeq_pd(_mm_and_pd(_mm_loadu_pd(v), magnitude), m2);
    const __m128d hi = _mm_cmpeq_pd(_mm_and_pd(_mm_loadu_pd(v + 2), magnitude), m2);
    return _mm_movemask_pd(_mm_or_pd(lo, hi)) != 0;
}

// The first (or the last) n of [s, e) where |v[n]| is m; -1 when there is
// none. Double values are looked at four at a time, a group with a match
// then cell by cell.
template <class T>
idx first_at(const T* v, idx s, idx e, T m) {
    idx n = s;
    if constexpr (std::is_same_v<T, double>) {
        const __m128d m2 = _mm_set1_pd(m);
        while (n + 4 <= e && !any_of_four_at(v + n, m2)) n += 4;
    }
    for (; n < e; ++n) {
        if (std::fabs(v[n]) == m) return n;
    }
    return -1;
}
template <class T>
idx last_at(const T* v, idx s, idx e, T m) {
    idx n = e;
    if constexpr (std::is_same_v<T, double>) {
        const __m128d m2 = _mm_set1_pd(m);
        while (n - 4 >= s && !any_of_four_at(v + n - 4, m2)) n -= 4;
    }
    while (n > s) {
        if (std::fabs(v[--n]) == m) return n;
    }
    return -1;
}

// Whether cell n is one of the own cells.
inline bool inside(const OwnCells& cells, idx n) {
    if (cells.all) return true;
    const std::span<const Range> ranges = cells.ranges;
    auto it = std::upper_bound(ranges.begin(), ranges.end(), n, [](idx x, const Range& g) { return x < g.b; });
    return it != ranges.end() && it->a <= n;
}

// The first (or with last, the last) index of [a, b) among the own cells
// where |v| is m; -1 when there is none. The search runs over the whole
// span, as the cells between the ranges are few, and passes over a match
// that lies between them.
template <class T>
idx index_at(const OwnCells& ranges, const T* v, idx a, idx b, T m, bool last) {
    if (!last) {
        for (idx s = a;;) {
            const idx n = first_at(v, s, b, m);
            if (n < 0 || inside(ranges, n)) return n;
            s = n + 1;
        }
    }
    for (idx e = b;;) {
        const idx n = last_at(v, a, e, m);
        if (n < 0 || inside(ranges, n)) return n;
        e = n;
    }
}

namespace detail {

// The direction p = beta p + z of an inner iteration, updated block by block
// just ahead of the product q = A p that reads it (lag cells ahead); returns
// the sum of p*q over every process. A value in *with (when given) is summed
// over the processes in the same reduction.
template <class Operator>
[[gnu::always_inline]] inline double direction_and_product(Operator& A, const Reductions& red, idx ncells, idx lag,
                                                           double beta, double* const p, const double* const z,
                                                           double* const q, double* const with) {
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
    double pq = 0.0;
    for (idx a = 0; a < ncells; a += kBlock) {
        const idx b = std::min(a + kBlock, ncells);
        advance(b + lag);
        pq += A.apply(a, b, p, q);
    }
    advance(ncells);
    if (with == nullptr) {
        std::array<double, 1> sums{pq};
        red.sum(sums);
        return sums[0];
    }
    std::array<double, 2> sums{pq, *with};
    red.sum(sums);
    *with = sums[1];
    return sums[0];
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
        // The first direction is z itself: its r*z is not needed before
        // p*q, and the two are summed over the processes together.
        const bool rz_with_pq = !rz_ready && inner == 1;
        if (!rz_ready) {
            rznew = M.finish();
            if (!rz_with_pq) {
                std::array<double, 1> rz{rznew};
                red.sum(rz);
                rznew = rz[0];
            }
        }
        rz_ready = false;

        // The new direction, updated just ahead of the product that reads it.
        const double beta = inner == 1 ? 0.0 : rznew / rzold;
        const double pq =
            detail::direction_and_product(A, red, ncells, lag, beta, p, z, q, rz_with_pq ? &rznew : nullptr);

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

}  // namespace krylov
