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
};

// What one inner iteration did. The largest changes are found on this
// process's share: their values over all processes are dx_max and r_max
// (absolute values), the local ones come with their first cell in natural
// order (-1 when every value is 0).
struct Step {
    int inner = 0;         // inner iteration of the solve, from 1
    double steplen = 0.0;  // step along the search direction
    double dx_max = 0.0;   // largest |step * p| over all processes
    double r_max = 0.0;    // largest |r| over all processes
    idx dx_cell = -1;      // first cell of the local largest |p|
    double dx = 0.0;       // step * p there
    idx r_cell = -1;       // first cell of the local largest |r|
    double r = 0.0;        // r there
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
inline v2d abs2(v2d w) { return w < 0.0 ? -w : w; }
inline v2d max2(v2d a, v2d b) { return a > b ? a : b; }

// The first index of [a, b) where |v| is m.
template <class T>
idx first_at(const T* v, idx a, T m) {
    idx n = a;
    while (std::fabs(v[n]) != m) ++n;
    return n;
}

// Preconditioned conjugate gradients from the residual in v.r: at least one
// inner iteration, at most s.max_inner. Monitor: bool(const Step&), true to
// stop after this inner iteration.
template <class Real, class Operator, class Preconditioner, class Monitor>
Outcome solve(Vectors<Real>& v, Operator& A, Preconditioner& M, const Reductions& red, const Settings& s,
              Monitor&& monitor) {
    const idx ncells = v.n;
    double* const x = v.x;
    Real* const r = v.r;
    double* const z = v.z;
    double* const p = v.p;
    double* const q = v.q;
    const idx lag = A.reach();

    if (!M.start()) return Outcome::PreconditionerFailed;

    double rzold = 0.0;
    for (int inner = 1;; ++inner) {
        std::array<double, 1> rz{M.finish()};
        red.sum(rz);
        const double rznew = rz[0];

        // The new direction, updated just ahead of the product that reads it.
        const double beta = inner == 1 ? 0.0 : rznew / rzold;
        idx front = 0;
        auto advance = [&](idx upto) {
            upto = std::min(upto, ncells);
            const v2d beta2 = {beta, beta};
            idx m = front;
            for (; m + 2 <= upto; m += 2) store2(p + m, beta2 * load2(p + m) + load2(z + m));
            for (; m < upto; ++m) p[m] = beta * p[m] + z[m];
            front = std::max(front, upto);
        };
        std::array<double, 1> pq{0.0};
        for (idx a = 0; a < ncells; a += kBlock) {
            const idx b = std::min(a + kBlock, ncells);
            advance(b + lag);
            pq[0] += A.apply(a, b, p, q);
        }
        advance(ncells);
        red.sum(pq);

        double steplen = 1.0;
        if (pq[0] != 0.0) {
            steplen = rznew / pq[0];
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
            // The block's largest values in two lanes, so the maxima do not
            // chain from cell to cell; their first cell is looked up only
            // when the block beats the blocks before it.
            const v2d step2 = {steplen, steplen};
            v2d pm = {0.0, 0.0};
            v2d rm = {0.0, 0.0};
            idx n = a;
            for (; n + 2 <= b; n += 2) {
                const v2d pn = load2(p + n);
                store2(x + n, load2(x + n) + step2 * pn);
                const v2d rd = v2d{static_cast<double>(r[n]), static_cast<double>(r[n + 1])} - step2 * load2(q + n);
                const Real r0 = static_cast<Real>(rd[0]);
                const Real r1 = static_cast<Real>(rd[1]);
                r[n] = r0;
                r[n + 1] = r1;
                pm = max2(pm, abs2(pn));
                rm = max2(rm, abs2(v2d{static_cast<double>(r0), static_cast<double>(r1)}));
            }
            for (; n < b; ++n) {
                const double pn = p[n];
                x[n] += steplen * pn;
                const Real rn = static_cast<Real>(static_cast<double>(r[n]) - steplen * q[n]);
                r[n] = rn;
                pm[0] = std::max(pm[0], std::fabs(pn));
                rm[0] = std::max(rm[0], std::fabs(static_cast<double>(rn)));
            }
            const double pb = std::max(pm[0], pm[1]);
            const Real rb = static_cast<Real>(std::max(rm[0], rm[1]));
            if (pb > pmax) {
                pmax = pb;
                st.dx_cell = first_at(p, a, pb);
            }
            if (static_cast<double>(rb) > rmax) {
                rmax = static_cast<double>(rb);
                st.r_cell = first_at(r, a, rb);
            }
            if (more) M.forward(a, b);
        }
        if (st.dx_cell >= 0) st.dx = steplen * p[st.dx_cell];
        if (st.r_cell >= 0) st.r = static_cast<double>(r[st.r_cell]);
        std::array<double, 2> big{std::fabs(st.dx), std::fabs(st.r)};
        red.max(big);
        st.dx_max = big[0];
        st.r_max = big[1];

        if (monitor(static_cast<const Step&>(st))) return Outcome::Stopped;
        if (!more) return Outcome::IterationLimit;
        rzold = rznew;
    }
}

}  // namespace krylov
