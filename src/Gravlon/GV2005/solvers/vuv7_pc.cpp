// Preconditioners of the parallel Krylov solver: Jacobi, MIC0, MILU0 and
// MILUT on the working matrix of one process, factorised anew in every outer
// iteration. Arrays are 1-based (element 0 unused).
#include <algorithm>
#include <cmath>
#include <string>

#include "listing_out.hpp"
#include "vuv7.hpp"
#include "vuv7mpiutl.hpp"

namespace {

using PKSMODULE::PKSMODULE_DATA;

// The diagonal of a fixed equation in the incomplete factorisations: large
// enough to decouple the equation, a single-precision constant as the pivot
// shifts are.
constexpr double kBigDiag = static_cast<double>(1.0E20f);
constexpr double kTinyPivot = 1.0E-6;

bool fixed_eq(const int* ieqcell, int i, int ncells) { return ieqcell[i] < -ncells; }

// A pivot is refused when it is zero or changes the sign of the row's own
// value (also when that value is not a number).
bool rejected(double u, double v) { return v == 0.0 || (u > 0.0 && v < 0.0) || (u < 0.0 && v > 0.0) || std::isnan(u); }

// Modified pivot of a row: its diagonal d, shifted by delta, less relax times
// the dropped fill s. A pivot that vanishes or changes sign fails the
// factorisation (false), except on the last try (entry 2), which takes a tiny
// pivot of d's sign instead.
bool modified_pivot(double d, double s, double delta, double relax, int entry, double& v) {
    v = (1.0 + delta) * d - relax * s;
    if (!rejected(d, v)) return true;
    if (entry != 2) return false;
    v = d >= 0.0 ? kTinyPivot : -kTinyPivot;
    return true;
}

void SPKS_JAC(PKSMODULE_DATA& D, int NCELLS) {
    const double* a = D.AVALSW.data();
    const int* ia = D.IAROWW.data();
    for (int i = 1; i <= D.NIAC; ++i) {
        if (fixed_eq(D.IEQCELL.data(), i, NCELLS)) {
            D.PCVAL[static_cast<std::size_t>(i)] = 1.0;
            continue;
        }
        double d = D.held_only ? D.band_diag[static_cast<std::size_t>(i - 1)] : a[ia[i]];
        if (d == 0.0) d = 1.0E-6;
        D.PCVAL[static_cast<std::size_t>(i)] = 1.0 / d;
    }
}

void SPKS_MILU0(PKSMODULE_DATA& D, double delta, int& status, int NCELLS) {
    const int n = D.NIAC;
    const double* a = D.AVALSW.data();
    const int* ia = D.IAROWW.data();
    const int* ja = D.JACOLW.data();
    const int* pia = D.PCIA.data();
    const int* pja = D.PCJA.data();
    double* pv = D.PCVAL.data();
    int* iw = D.PCIW.data();
    double* w = D.PCW.data();
    const int* ieq = D.IEQCELL.data();
    const double relax = static_cast<double>(D.RELAX);
    std::fill(iw + 1, iw + n + 1, 0);
    std::fill(w + 1, w + n + 1, 0.0);
    const int entry = status;
    for (int i = 1; i <= n; ++i) {
        const bool fixed = fixed_eq(ieq, i, NCELLS);
        for (int k = ia[i]; k < ia[i + 1]; ++k) {
            const int j = ja[k];
            iw[j] = 1;
            w[j] += (fixed && k == ia[i]) ? kBigDiag : a[k];
        }
        double s = 0.0;
        for (int p = pia[i]; p < pja[i]; ++p) {
            const int j = pja[p];
            const double mlt = w[j] * pv[j];
            w[j] = mlt;
            for (int q = pja[j]; q < pia[j + 1]; ++q) {
                const int c = pja[q];
                if (iw[c] != 0) {
                    w[c] -= pv[q] * mlt;
                } else {
                    s += pv[q] * mlt;
                }
            }
        }
        double v = 0.0;
        if (!modified_pivot(w[i], s, delta, relax, entry, v)) {
            status = 1;
            return;
        }
        pv[i] = 1.0 / v;
        iw[i] = 0;
        w[i] = 0.0;
        for (int p = pia[i]; p < pia[i + 1]; ++p) {
            const int j = pja[p];
            pv[p] = w[j];
            iw[j] = 0;
            w[j] = 0.0;
        }
    }
    if (status == 2) status = 0;
}

// MILU0 where the bands or links alone hold the matrix. Their structure
// lets no product of the elimination reach an entry of the pattern but the
// row's own diagonal (no neighbour of a row is also a neighbour of another
// of its neighbours), so every factor entry is the matrix entry (a lower one
// divided by its column's pivot) and the pivots are all there is to
// compute. They are those of SPKS_MILU0: the same terms in the same order,
// lower neighbours by ascending column, each with its own upper neighbours
// by ascending column, the entries of value zero leaving out terms that
// add nothing.
template <class Nb>
void held_pivots(PKSMODULE_DATA& D, const Nb& nb, double delta, int& status, int NCELLS) {
    const int n = D.NIAC;
    double* pv = D.PCVAL.data();
    const double* dg = D.band_diag.data() - 1;
    const int* ieq = D.IEQCELL.data();
    const double relax = static_cast<double>(D.RELAX);
    const int entry = status;
    for (int i = 1; i <= n; ++i) {
        double u = fixed_eq(ieq, i, NCELLS) ? kBigDiag : 0.0 + dg[i];
        double s = 0.0;
        nb.lower(i, [&](int j, double aij) {
            const double mlt = aij * pv[j];
            nb.upper(j, [&](int c, double ajc) {
                if (c == i) {
                    u -= ajc * mlt;
                } else {
                    s += ajc * mlt;
                }
            });
        });
        double v = 0.0;
        if (!modified_pivot(u, s, delta, relax, entry, v)) {
            status = 1;
            return;
        }
        pv[i] = 1.0 / v;
    }
    if (status == 2) status = 0;
}

// The neighbours of a row by bands: 1-based rows, values as the matrix's.
struct HeldBands {
    const float* u[3];
    int d[3];
    int K;
    int n;
    explicit HeldBands(const PKSMODULE_DATA& D) : K(static_cast<int>(D.band_dist.size())), n(D.NIAC) {
        for (int k = 0; k < K; ++k) {
            u[k] = D.band_up.data() + static_cast<std::size_t>(k) * static_cast<std::size_t>(n) - 1;
            d[k] = D.band_dist[static_cast<std::size_t>(k)];
        }
    }
    template <class F>
    void lower(int i, F&& f) const {
        for (int k = K - 1; k >= 0; --k) {
            const int j = i - d[k];
            if (j >= 1 && u[k][j] != 0.0f) f(j, static_cast<double>(u[k][j]));
        }
    }
    template <class F>
    void upper(int j, F&& f) const {
        for (int k = 0; k < K; ++k) {
            if (j + d[k] <= n && u[k][j] != 0.0f) f(j + d[k], static_cast<double>(u[k][j]));
        }
    }
};

// The same by links.
struct HeldLinks {
    const float* u[3];
    const int* up[3];
    const int* dn[3];
    int K;
    explicit HeldLinks(const PKSMODULE_DATA& D) : K(static_cast<int>(vuv7::link_kinds(D))) {
        const auto n = static_cast<std::size_t>(D.NIAC);
        for (int k = 0; k < K; ++k) {
            u[k] = D.band_up.data() + static_cast<std::size_t>(k) * n - 1;
            up[k] = D.link_up.data() + static_cast<std::size_t>(k) * n - 1;
            dn[k] = D.link_dn.data() + static_cast<std::size_t>(k) * n - 1;
        }
    }
    template <class F>
    void lower(int i, F&& f) const {
        for (int k = K - 1; k >= 0; --k) {
            const int j = dn[k][i] + 1;
            if (j >= 1 && u[k][j] != 0.0f) f(j, static_cast<double>(u[k][j]));
        }
    }
    template <class F>
    void upper(int j, F&& f) const {
        for (int k = 0; k < K; ++k) {
            const int c = up[k][j] + 1;
            if (c >= 1 && u[k][j] != 0.0f) f(c, static_cast<double>(u[k][j]));
        }
    }
};

void held_milu0(PKSMODULE_DATA& D, double delta, int& status, int NCELLS) {
    if (!D.band_dist.empty()) {
        held_pivots(D, HeldBands(D), delta, status, NCELLS);
    } else {
        held_pivots(D, HeldLinks(D), delta, status, NCELLS);
    }
}

// The MILU0 solve where the bands or links hold the matrix. Its factor is
// the matrix itself (see held_pivots): a lower entry is the matrix entry
// times the inverse pivot of its column, an upper entry the matrix entry.
// Both sweeps take a row's terms in the order of the factor's rows (columns
// ascending), each term formed as the factorisation formed the entry, so z
// is that of the row-compressed solve, read from the bands and the pivots
// alone. The neighbour just before (forward) or after (backward) comes from
// a register, as in the solve by rows.
template <class Nb>
void held_milu0_solve(const PKSMODULE_DATA& D, const Nb& nb, const double* r, double* z) {
    const int n = D.NIAC;
    const double* __restrict pv = D.PCVAL.data();
    double* __restrict zz = z - 1;
    const double* __restrict rr = r - 1;
    double prev = 0.0;
    for (int i = 1; i <= n; ++i) {
        double t = rr[i];
        nb.lower(i, [&](int j, double a) { t -= (a * pv[j]) * (j == i - 1 ? prev : zz[j]); });
        zz[i] = t;
        prev = t;
    }
    prev = 0.0;
    for (int i = n; i >= 1; --i) {
        double t = zz[i];
        nb.upper(i, [&](int c, double a) { t -= a * (c == i + 1 ? prev : zz[c]); });
        t *= pv[i];
        zz[i] = t;
        prev = t;
    }
}

// The MILU0 solve from the bands, with the sweeps taken several grid rows at
// a time. A sweep is a chain from row to row through the neighbour just
// before (forward) or after (backward): one multiply and one subtract per
// row forward, and backward the link, the other terms and the scaling, all
// waiting on the row before. Where the nearest band is the next cell and
// the second the next grid row (distance L), the link between the last cell
// of a grid row and the first of the next is zero (no entry, no term), so
// the grid rows of a sweep depend on each other only through the farther
// bands: a row of cells needs the row L before it (forward) or after it
// (backward). Taken N grid rows at once, each one cell behind the one it
// needs, the sweep runs N chains side by side. Each row is still formed
// exactly as held_milu0_solve forms it (the same terms in the same order),
// so z is the same to the bit; a group of grid rows whose links at the
// seams are not all zero is swept row by row.
template <int K>
struct Milu0Bands {
    const float* u[K];  // 1-based rows: u[k][j] links row j with row j + d[k]
    long d[K];
    const double* __restrict pv;  // inverse pivots, 1-based
    long n;

    explicit Milu0Bands(const PKSMODULE_DATA& D) : pv(D.PCVAL.data()), n(D.NIAC) {
        for (int k = 0; k < K; ++k) {
            u[k] = D.band_up.data() + static_cast<std::size_t>(k) * static_cast<std::size_t>(n) - 1;
            d[k] = D.band_dist[static_cast<std::size_t>(k)];
        }
    }
    // Row i of the forward sweep, prev being z of row i-1. Edge: rows whose
    // farthest neighbour before them may lie before row 1.
    template <bool Edge>
    double fwd(long i, double t, double prev, const double* zz) const {
#pragma GCC unroll 3
        for (int k = K - 1; k >= 1; --k) {
            const long j = i - d[k];
            if (Edge && j < 1) continue;
            const float w = u[k][j];
            if (w != 0.0f) t -= (static_cast<double>(w) * pv[j]) * zz[j];
        }
        if (Edge && i < 2) return t;
        const float w = u[0][i - 1];
        if (w != 0.0f) t -= (static_cast<double>(w) * pv[i - 1]) * prev;
        return t;
    }
    // Row i of the backward sweep, next being z of row i+1 (zz[i] holds the
    // forward sweep's value). Edge: rows whose farthest neighbour after
    // them may lie past row n.
    template <bool Edge>
    double bwd(long i, double next, const double* zz) const {
        double t = zz[i];
        {
            const float w = u[0][i];
            if ((!Edge || i + 1 <= n) && w != 0.0f) t -= static_cast<double>(w) * next;
        }
#pragma GCC unroll 3
        for (int k = 1; k < K; ++k) {
            const long c = i + d[k];
            if (Edge && c > n) continue;
            const float w = u[k][i];
            if (w != 0.0f) t -= static_cast<double>(w) * zz[c];
        }
        return t * pv[i];
    }
    // Whether N grid rows from row `first` (1-based, the first cell of a
    // grid row) may be swept side by side: zero links at their seams.
    template <int N>
    bool seams_open(long first) const {
        const long L = d[1];
        for (int m = 1; m < N; ++m) {
            if (u[0][first + m * L - 1] != 0.0f) return false;
        }
        return true;
    }
};

// Whether N grid rows side by side keep every row's neighbours before it
// (after it, backward) done before the row: a farther band that is no
// multiple of L must reach past the group, or land behind the cell that
// the grid row it lands in has reached.
template <int K>
bool milu0_groups_fit(const Milu0Bands<K>& B, int N) {
    const long L = B.d[1];
    for (int k = 2; k < K; ++k) {
        const long q = B.d[k] / L;
        const long rem = B.d[k] % L;
        if (rem != 0 && q + 1 <= N - 1 && L - rem > q) return false;
    }
    return true;
}

// The order of a group's sweep: grid row m takes its steps 0 .. steps-1
// one step behind grid row m-1. Steps N-1 to steps-1 have every grid row of
// the group at work; the others only those that have begun and not yet
// ended (a grid row may be shorter than the group is tall).
template <int N, class Step>
[[gnu::always_inline]] inline void staggered_steps(long steps, Step&& step) {
    auto some = [&](long s) __attribute__((always_inline)) {
        const int lo = static_cast<int>(std::max<long>(0, s - steps + 1));
        const int hi = static_cast<int>(std::min<long>(N - 1, s));
        for (int m = lo; m <= hi; ++m) step(m, s);
    };
    long s = 0;
    for (; s < N - 1; ++s) some(s);
    for (; s < steps; ++s) {
#pragma GCC unroll 4
        for (int m = 0; m < N; ++m) step(m, s);
    }
    for (; s < steps + N - 1; ++s) some(s);
}

// The rows of a group at one step lie L-1 apart: grid row m is m cells
// behind grid row 0. The bands are copied into the function so that the
// compiler keeps them in registers across the stores to z.
template <int K, int N, bool Edge>
[[gnu::noinline]] void milu0_forward_group(const Milu0Bands<K>& Bref, const double* rr, double* zz, long first) {
    const Milu0Bands<K> B = Bref;
    const long L = B.d[1];
    // The first grid row goes on from the row before the group; the others'
    // links across the seams are zero.
    double prev[N];
    for (int m = 0; m < N; ++m) prev[m] = 0.0;
    if (first > 1) prev[0] = zz[first - 1];
    auto one = [&](int m, long s) {
        const long i = first + s + m * (L - 1);
        const double t = B.template fwd<Edge>(i, rr[i], prev[m], zz);
        zz[i] = t;
        prev[m] = t;
    };
    staggered_steps<N>(L, one);
}

// Whether entry i+Off of a band is not zero (of either sign), told from its
// bits by the integer units: the floating-point units, which bound the pair
// sweeps, are left to the arithmetic. The test reads the entry in memory,
// apart from the vector's load of it (merged with that load, the compiler
// would move the bits over from the vector unit); it declares no memory
// input, which would make the compiler keep the sweeps' running values in
// memory: the bands are not written while the sweeps run.
template <int Off>
[[gnu::always_inline]] inline bool nonzero(const float* u, long i) {
#if defined(__x86_64__)
    bool nz;
    asm("testl $0x7fffffff, %c3(%1,%2,4)" : "=@ccnz"(nz) : "r"(u), "r"(i), "i"(4 * Off));
    return nz;
#else
    return u[i + Off] != 0.0f;
#endif
}

// A grid row's position in a pair sweep, kept opaque to the compiler so
// that it stays one register per grid row, every array addressed from it
// (otherwise the compiler makes a pointer per grid row and array, more
// than there are registers, and reloads them from the stack).
[[gnu::always_inline]] inline void own_register(long& i) { asm("" : "+r"(i)); }

// The forward sweep of a group two cells at a time where the grid rows have
// an even number of cells and no row lies near the first: each grid row two
// cells behind the one before, a pair's terms from the farther bands in the
// two lanes of a vector (each lane a row, its terms in its own order; a zero
// entry subtracts nothing, which leaves the value as it is: its product is
// replaced by +0.0, which leaves any value as it is, -0.0 too), then the
// links to the cell before one after the other, from the products of both
// entries with their pivots taken in one vector.
template <int K, int N>
[[gnu::noinline]] void milu0_forward_group_pairs(const Milu0Bands<K>& Bref, const double* rr, double* zz,
                                                 long first) {
    using krylov::v2d;
    const Milu0Bands<K> B = Bref;
    const long L = B.d[1];
    const long P = L / 2;
    double prev[N];
    for (int m = 0; m < N; ++m) prev[m] = 0.0;
    if (first > 1) prev[0] = zz[first - 1];
    const v2d zero = {0.0, 0.0};
    // The farther bands' arrays from the rows they link with, so that a
    // grid row's position addresses every array.
    const float* ub[K];
    const double* pb[K];
    const double* zb[K];
    for (int k = 1; k < K; ++k) {
        ub[k] = B.u[k] - B.d[k];
        pb[k] = B.pv - B.d[k];
        zb[k] = zz - B.d[k];
    }
    auto two = [&](int m, long s) __attribute__((always_inline)) {
        long i = first + m * L + 2 * (s - m);
        own_register(i);
        v2d a = krylov::load2(rr + i);
#pragma GCC unroll 3
        for (int k = K - 1; k >= 1; --k) {
            const v2d w = krylov::load2(ub[k] + i);
            const v2d t = (w * krylov::load2(pb[k] + i)) * krylov::load2(zb[k] + i);
            if (nonzero<0>(ub[k], i) && nonzero<1>(ub[k], i)) {
                a -= t;
            } else {
                a -= w != 0.0 ? t : zero;
            }
        }
        const v2d c = krylov::load2(B.u[0] + i - 1) * krylov::load2(B.pv + i - 1);
        double z0 = a[0];
        if (nonzero<-1>(B.u[0], i)) z0 -= c[0] * prev[m];
        double z1 = a[1];
        if (nonzero<0>(B.u[0], i)) z1 -= c[1] * z0;
        // One store of both: the grid row after reads them as one pair,
        // which two stores would not pass on to it without a stall.
        krylov::store2(zz + i, v2d{z0, z1});
        prev[m] = z1;
    };
    staggered_steps<N>(P, two);
}

// The backward sweep of a group two cells at a time in the same way: each
// grid row two cells behind the one above it; the link to the cell after
// comes first in a row's order, so only the products of the farther bands
// go in the lanes, each subtracted after the link (a zero entry's product
// is replaced by +0.0, and subtracting it leaves the value as it is). Both
// cells go to z in one store, for the grid row below reads them as a pair.
template <int K, int N>
[[gnu::noinline]] void milu0_backward_group_pairs(const Milu0Bands<K>& Bref, double* zz, long top) {
    using krylov::v2d;
    const Milu0Bands<K> B = Bref;
    const long L = B.d[1];
    const long P = L / 2;
    double next[N];
    for (int m = 0; m < N; ++m) next[m] = 0.0;
    if (top < B.n) next[0] = zz[top + 1];
    const v2d zero = {0.0, 0.0};
    const double* zb[K];
    for (int k = 1; k < K; ++k) zb[k] = zz + B.d[k];
    auto two = [&](int m, long s) __attribute__((always_inline)) {
        // Cells i-1 and i, i first.
        long i = top - m * L - 2 * (s - m);
        own_register(i);
        v2d far[K > 1 ? K - 1 : 1];
#pragma GCC unroll 3
        for (int k = 1; k < K; ++k) {
            const v2d w = krylov::load2(B.u[k] + i - 1);
            const v2d t = w * krylov::load2(zb[k] + i - 1);
            far[k - 1] = nonzero<-1>(B.u[k], i) && nonzero<0>(B.u[k], i) ? t : (w != 0.0 ? t : zero);
        }
        const v2d w = krylov::load2(B.u[0] + i - 1);
        double z1 = zz[i];
        if (nonzero<0>(B.u[0], i)) z1 -= w[1] * next[m];
#pragma GCC unroll 3
        for (int k = 1; k < K; ++k) z1 -= far[k - 1][1];
        z1 *= B.pv[i];
        double z0 = zz[i - 1];
        if (nonzero<-1>(B.u[0], i)) z0 -= w[0] * z1;
#pragma GCC unroll 3
        for (int k = 1; k < K; ++k) z0 -= far[k - 1][0];
        z0 *= B.pv[i - 1];
        krylov::store2(zz + i - 1, v2d{z0, z1});
        next[m] = z0;
    };
    staggered_steps<N>(P, two);
}

template <int K, int N, bool Edge>
[[gnu::noinline]] void milu0_backward_group(const Milu0Bands<K>& Bref, double* zz, long top) {
    const Milu0Bands<K> B = Bref;
    const long L = B.d[1];
    double next[N];
    for (int m = 0; m < N; ++m) next[m] = 0.0;
    if (top < B.n) next[0] = zz[top + 1];
    // Grid row m lies m grid rows below the top one and m cells behind it;
    // rows are taken from their last cell down.
    auto one = [&](int m, long s) {
        const long i = top - s - m * (L - 1);
        const double t = B.template bwd<Edge>(i, next[m], zz);
        zz[i] = t;
        next[m] = t;
    };
    staggered_steps<N>(L, one);
}

template <int K, int N>
[[gnu::noinline]] void milu0_bands_solve(const Milu0Bands<K>& B, const double* r, double* z) {
    const long n = B.n;
    const long L = B.d[1];
    const long far = B.d[K - 1];
    double* __restrict zz = z - 1;
    const double* __restrict rr = r - 1;
    const long rows = n / L;  // whole grid rows
    // Pairs of cells: grid rows of an even number of cells, and farther
    // bands a whole number of grid rows away.
    bool pairs = L % 2 == 0;
    for (int k = 2; k < K; ++k) pairs = pairs && B.d[k] % L == 0;
    // Forward: groups of N whole grid rows from the first, the rest (and a
    // group with a link across a seam) row by row.
    long i = 1;
    double prev = 0.0;
    auto serial_fwd = [&](long upto) {
        for (; i <= upto; ++i) {
            const double t = B.template fwd<true>(i, rr[i], prev, zz);
            zz[i] = t;
            prev = t;
        }
    };
    for (long g = 0; g + N <= rows; g += N) {
        const long first = g * L + 1;
        if (!B.template seams_open<N>(first)) {
            serial_fwd(first + N * L - 1);
            continue;
        }
        if (first > far && pairs) {
            milu0_forward_group_pairs<K, N>(B, rr, zz, first);
        } else if (first > far) {
            milu0_forward_group<K, N, false>(B, rr, zz, first);
        } else {
            milu0_forward_group<K, N, true>(B, rr, zz, first);
        }
        i = first + N * L;
        prev = zz[i - 1];
    }
    serial_fwd(n);
    // Backward: the part of a grid row past the last whole one, then groups
    // of N whole grid rows from the top, the rest row by row.
    double next = 0.0;
    i = n;
    auto serial_bwd = [&](long downto) {
        for (; i >= downto; --i) {
            const double t = B.template bwd<true>(i, next, zz);
            zz[i] = t;
            next = t;
        }
    };
    serial_bwd(rows * L + 1);
    for (long g = rows; g - N >= 0; g -= N) {
        const long top = g * L;
        const long first = (g - N) * L + 1;
        if (!B.template seams_open<N>(first)) {
            serial_bwd(first);
            continue;
        }
        if (top + far <= n && pairs) {
            milu0_backward_group_pairs<K, N>(B, zz, top);
        } else if (top + far > n) {
            milu0_backward_group<K, N, true>(B, zz, top);
        } else {
            milu0_backward_group<K, N, false>(B, zz, top);
        }
        i = first - 1;
        next = zz[first];
    }
    serial_bwd(1);
}

template <int K>
bool milu0_bands_try(const PKSMODULE_DATA& D, const double* r, double* z) {
    const Milu0Bands<K> B(D);
    if (B.d[0] != 1) return false;
    if (milu0_groups_fit(B, 4)) {
        milu0_bands_solve<K, 4>(B, r, z);
    } else {
        milu0_bands_solve<K, 2>(B, r, z);
    }
    return true;
}

// The MILU0 solve from the bands several grid rows at a time where their
// distances allow it (see Milu0Bands); false where they do not.
bool milu0_bands(const PKSMODULE_DATA& D, const double* r, double* z) {
    switch (D.band_dist.size()) {
        case 2: return milu0_bands_try<2>(D, r, z);
        case 3: return milu0_bands_try<3>(D, r, z);
        default: return false;
    }
}

// Keeps the lower part of every factor row, packed from NIAC+1 on.
void SPKS_ILU02MIC0(PKSMODULE_DATA& D) {
    const int n = D.NIAC;
    int* pia = D.PCIA.data();
    int* pja = D.PCJA.data();
    double* pv = D.PCVAL.data();
    int f = n + 1;
    int start = pia[1];
    for (int i = 1; i <= n; ++i) {
        const int lo_end = pja[i];
        const int next = pia[i + 1];
        pia[i] = f;
        for (int p = start; p < lo_end; ++p) {
            pja[f] = pja[p];
            pv[f] = pv[p];
            ++f;
        }
        start = next;
    }
    pia[n + 1] = f;
}

[[noreturn]] void storage_stop(int a, int b, const char* what) {
    listing_out::line(0, "");
    listing_out::line(0, "");
    listing_out::line(0, listing_out::edit("(1X,2I10)", {a, b}));
    USTOP(what);
}

// The working arrays of the MILUT factorisation. The working row: columns
// of the lower list at places 1..nlow, the diagonal at i, the upper list at
// places i+1..i+nup; idx[c] the place of column c in it (0: none). Kept
// multipliers overlay the lower list, which is consumed first.
struct MilutWork {
    const PKSMODULE_DATA& D;
    int n;
    const double* a;
    const int* ia;
    const int* ja;
    int* pia;
    int* pja;
    double* pv;
    int* iw;   // 1..n columns of the working row, n+1..2n index
    double* w;  // 1..n values of the working row
    int* idx;  // idx[c]: place of column c in the working row
    double droptol;
    int lev;
    int npcval;
    const int* ieq;
    int NCELLS;
    int nlow = 0, nup = 0;

    explicit MilutWork(PKSMODULE_DATA& d, int ncells)
        : D(d), n(d.NIAC), a(d.AVALSW.data()), ia(d.IAROWW.data()), ja(d.JACOLW.data()), pia(d.PCIA.data()),
          pja(d.PCJA.data()), pv(d.PCVAL.data()), iw(d.PCIW.data()), w(d.PCW.data()), idx(d.PCIW.data() + d.NIAC),
          droptol(static_cast<double>(d.DROPTOL)), lev(d.NMILUTLEV), npcval(d.NPCVAL), ieq(d.IEQCELL.data()),
          NCELLS(ncells) {}

    // Row i of the matrix into the working row.
    void split_row(int i) {
        nlow = 0;
        nup = 0;
        iw[i] = i;
        w[i] = 0.0;
        idx[i] = i;
        for (int k = ia[i]; k < ia[i + 1]; ++k) {
            const int c = ja[k];
            if (c == i) {
                w[i] = a[k];
            } else if (c < i) {
                ++nlow;
                iw[nlow] = c;
                w[nlow] = a[k];
                idx[c] = nlow;
            } else {
                ++nup;
                iw[i + nup] = c;
                w[i + nup] = a[k];
                idx[c] = i + nup;
            }
        }
    }

    // Elimination, smallest column first; returns the multipliers kept.
    int eliminate(int i) {
        int nkept = 0;
        for (int place = 1; place <= nlow; ++place) {
            int best = place;
            for (int q = place + 1; q <= nlow; ++q) {
                if (iw[q] < iw[best]) best = q;
            }
            if (best != place) {
                std::swap(iw[best], iw[place]);
                std::swap(w[best], w[place]);
                idx[iw[best]] = best;
                idx[iw[place]] = place;
            }
            const int jr = iw[place];
            idx[jr] = 0;
            const double mlt = w[place] * pv[jr];
            if (std::fabs(mlt) <= droptol) continue;
            for (int q = pja[jr]; q < pia[jr + 1]; ++q) {
                const int c = pja[q];
                const double prod = mlt * pv[q];
                const int at = idx[c];
                if (at != 0) {
                    w[at] -= prod;
                } else if (D.IFILL != 0 && !fixed_eq(ieq, c, NCELLS)) {
                    if (c >= i) {
                        // Upper fill, unless the row has run out of places.
                        if (i + nup + 1 <= n) {
                            ++nup;
                            iw[i + nup] = c;
                            w[i + nup] = -prod;
                            idx[c] = i + nup;
                        }
                    } else if (nlow + 1 < i) {
                        ++nlow;
                        iw[nlow] = c;
                        w[nlow] = -prod;
                        idx[c] = nlow;
                    }
                }
            }
            // The kept multiplier overlays a consumed place of the lower list.
            ++nkept;
            iw[nkept] = jr;
            w[nkept] = mlt;
        }
        for (int q = i; q <= i + nup; ++q) idx[iw[q]] = 0;
        return nkept;
    }

    // Lower part: at most lev multipliers, the largest, stored from f on.
    void store_lower(int i, int nkept, int& f) {
        const int nl = std::min(lev, nkept);
        if (nl > 0 && nl < nkept) vuv7::SPKS_MILUT_QSPLIT(w, iw, nkept, nl);
        if (f + nl - 1 > npcval) storage_stop(f, npcval, "INSUFFICIENT STORAGE IN L");
        for (int q = 1; q <= nl; ++q) {
            pv[f] = w[q];
            pja[f] = iw[q];
            ++f;
        }
        pja[i] = f;
    }

    // Upper part: entries above tau, at most lev-1 kept, the rest of the
    // largest ones summed into the pivot's compensation (returned).
    double store_upper(int i, double tau, int& f) {
        int nkeep = 0;
        for (int q = i + 1; q <= i + nup; ++q) {
            if (std::fabs(w[q]) > tau) {
                ++nkeep;
                w[i + nkeep] = w[q];
                iw[i + nkeep] = iw[q];
            }
        }
        const int nu = std::min(lev, nkeep + 1);
        if (nu <= nkeep && nu > 0) vuv7::SPKS_MILUT_QSPLIT(w + i, iw + i, nkeep, nu);
        if (f + nu - 2 > npcval) storage_stop(f + nu, npcval, "INSUFFICIENT STORAGE IN U");
        for (int q = 1; q <= nu - 1; ++q) {
            pv[f] = w[i + q];
            pja[f] = iw[i + q];
            ++f;
        }
        double s = 0.0;
        for (int q = std::max(nu, 1); q <= nkeep; ++q) s += w[i + q];
        return s;
    }
};

void SPKS_MILUT(PKSMODULE_DATA& D, double delta, int& status, int NCELLS) {
    MilutWork W(D, NCELLS);
    const int n = W.n;
    const double relax = static_cast<double>(D.RELAX);
    const int entry = status;
    W.pia[1] = n + 1;
    int f = n + 1;
    std::fill(W.idx + 1, W.idx + n + 1, 0);
    for (int i = 1; i <= n; ++i) {
        double t = 0.0;
        const int cnt = W.ia[i + 1] - W.ia[i];
        for (int k = W.ia[i]; k < W.ia[i + 1]; ++k) t += std::fabs(W.a[k]);
        if (t == 0.0) USTOP("ZERO ROW ENCOUNTERED");
        t /= cnt;

        // An outer-ring equation is held fixed: no entries, a huge pivot,
        // no fill reaching into or out of it.
        if (fixed_eq(W.ieq, i, NCELLS)) {
            W.pja[i] = f;
            W.pv[i] = 1.0 / kBigDiag;
            W.pia[i + 1] = f;
            continue;
        }

        W.split_row(i);
        const int nkept = W.eliminate(i);
        W.store_lower(i, nkept, f);
        const double s = W.store_upper(i, W.droptol * t, f);

        double v = 0.0;
        if (!modified_pivot(W.w[i], s, delta, relax, entry, v)) {
            status = 1;
            return;
        }
        W.pv[i] = 1.0 / v;
        W.pia[i + 1] = f;
    }
    if (status == 2) status = 0;
}

// MIC0: forward substitution with the lower factor, scaling by the inverse
// pivots, backward substitution with its transpose. The sweeps are chains
// from row to row through the neighbour just before (natural order puts it
// last among a row's lower entries); they take two rows at a time, the
// second row's link folded into the first's, so the chain costs one multiply
// and one add per pair and the chained value stays in a register.

int mic0_lag(const PKSMODULE_DATA& D) {
    const long long reach = D.IORD == 1 ? D.reach_ordered : D.reach_natural;
    return static_cast<int>(std::clamp<long long>(reach, 1, std::max(D.NIAC, 1)));
}

// Where row i's entries before its link to row i-1 end, and the link (0
// when the row has none: then every entry is read from memory).
struct Link {
    int end;
    double k;
};
inline Link link_of(const int* pia, const int* pja, const double* pv, int i) {
    const int e = pia[i + 1];
    if (e > pia[i] && pja[e - 1] == i - 1) return {e - 1, pv[e - 1]};
    return {e, 0.0};
}

// The lower factor of MIC0 as the sweeps read it, row by row: the link to
// the row just before, and the other entries, farthest first.
//  - Mic0Rows: the factor's own rows.
//  - Mic0Bands: the matrix in bands (see PKSMODULE_DATA). The factor keeps
//    the matrix's entries there, each scaled by the inverse pivot of its
//    column; the product is formed as the factorisation formed it, so the
//    sweeps give the same numbers while reading no column numbers and no
//    factor entries. Away from the first rows, the work of a pair of rows
//    that does not chain from row to row (the links, the farther bands'
//    entries, the scaling) runs in the two lanes of a vector, each lane
//    doing its row's operations in the same order. A row never reads or
//    scatters to the row just before it through a farther band (with the
//    nearest band at 1 that would take two distances 1 apart, and no
//    distance is the sum of two), so a pair's operations only change order
//    between cells that do not meet, and the numbers stay the same.
struct Mic0Rows {
    static constexpr bool kPairs = false;
    const int* __restrict pia;
    const int* __restrict pja;
    const double* __restrict pv;
    Link link(int i) const { return link_of(pia, pja, pv, i); }
    double part(int i, const Link& l, double t, const double* zz) const {
        for (int p = pia[i]; p < l.end; ++p) t -= pv[p] * zz[pja[p]];
        return t;
    }
    void scatter(int i, const Link& l, double zi, double* zz) const {
        for (int p = pia[i]; p < l.end; ++p) zz[pja[p]] -= pv[p] * zi;
    }
};

template <int K>
struct Mic0Bands {
    static constexpr bool kPairs = true;
    const float* u[K];  // 1-based rows: u[k][j] links row j with row j + d[k]
    int d[K];
    const double* __restrict pv;  // inverse pivots, 1-based
    bool link1;                    // the nearest band links neighbouring rows
    int k0;                        // the first band that is not the link

    Mic0Bands(const PKSMODULE_DATA& D) : pv(D.PCVAL.data()) {
        const std::size_t n = static_cast<std::size_t>(D.NIAC);
        for (int k = 0; k < K; ++k) {
            u[k] = D.band_up.data() + static_cast<std::size_t>(k) * n - 1;
            d[k] = D.band_dist[static_cast<std::size_t>(k)];
        }
        link1 = d[0] == 1;
        k0 = link1 ? 1 : 0;
    }
    Link link(int i) const {
        if (link1 && i >= 2) return {0, static_cast<double>(u[0][i - 1]) * pv[i - 1]};
        return {0, 0.0};
    }
    // A zero value stands where the matrix has no entry: no term (see
    // PKSMODULE_DATA).
    double part(int i, const Link&, double t, const double* zz) const {
#pragma GCC unroll 3
        for (int k = K - 1; k >= k0; --k) {
            const int j = i - d[k];
            if (j >= 1 && u[k][j] != 0.0f) t -= (static_cast<double>(u[k][j]) * pv[j]) * zz[j];
        }
        return t;
    }
    void scatter(int i, const Link&, double zi, double* zz) const {
#pragma GCC unroll 3
        for (int k = K - 1; k >= k0; --k) {
            const int j = i - d[k];
            if (j >= 1 && u[k][j] != 0.0f) zz[j] -= (static_cast<double>(u[k][j]) * pv[j]) * zi;
        }
    }

    // Pairs of rows (i, i+1): the first i of the forward sweep from which
    // every neighbour, link and row to scale lies inside, and of the
    // backward sweep from which pair (i-1, i) scatters inside.
    int pairs_from_forward(int lag) const { return std::max(lag, d[K - 1]) + 1; }
    int pairs_from_backward() const { return d[K - 1] + 2; }
    krylov::v2d pair_links(int i) const {
        return link1 ? krylov::load2(u[0] + i - 1) * krylov::load2(pv + i - 1) : krylov::v2d{0.0, 0.0};
    }
    krylov::v2d pair_part(int i, krylov::v2d t, const double* zz) const {
        const krylov::v2d zero = {0.0, 0.0};
#pragma GCC unroll 3
        for (int k = K - 1; k >= k0; --k) {
            const int j = i - d[k];
            const krylov::v2d w = krylov::load2(u[k] + j);
            t -= w != 0.0 ? (w * krylov::load2(pv + j)) * krylov::load2(zz + j) : zero;
        }
        return t;
    }
    void pair_scatter(int i, krylov::v2d zi, double* zz) const {
        const krylov::v2d zero = {0.0, 0.0};
#pragma GCC unroll 3
        for (int k = K - 1; k >= k0; --k) {
            const int j = i - d[k];
            const krylov::v2d w = krylov::load2(u[k] + j);
            krylov::store2(zz + j, krylov::load2(zz + j) - (w != 0.0 ? (w * krylov::load2(pv + j)) * zi : zero));
        }
    }
};

// The same from the links (see PKSMODULE_DATA): the neighbour before a row
// comes from its link of each kind, the link to the row just before is that
// of kind 0 when kind 0 is the next equation. No vector lanes: the
// neighbours are not at fixed distances.
template <int K>
struct Mic0Links {
    static constexpr bool kPairs = false;
    const float* u[K];  // 1-based rows, as for the bands
    const int* dn[K];   // 0-based rows: the neighbour before row i+1 is dn[k][i]+1
    const double* __restrict pv;
    bool link1;
    int k0;

    Mic0Links(const PKSMODULE_DATA& D) : pv(D.PCVAL.data()) {
        const std::size_t n = static_cast<std::size_t>(D.NIAC);
        for (int k = 0; k < K; ++k) {
            u[k] = D.band_up.data() + static_cast<std::size_t>(k) * n - 1;
            dn[k] = D.link_dn.data() + static_cast<std::size_t>(k) * n;
        }
        link1 = D.link_next;
        k0 = link1 ? 1 : 0;
    }
    Link link(int i) const {
        if (link1 && dn[0][i - 1] >= 0) return {0, static_cast<double>(u[0][i - 1]) * pv[i - 1]};
        return {0, 0.0};
    }
    double part(int i, const Link&, double t, const double* zz) const {
#pragma GCC unroll 3
        for (int k = K - 1; k >= k0; --k) {
            const int j = dn[k][i - 1] + 1;
            if (j >= 1) t -= (static_cast<double>(u[k][j]) * pv[j]) * zz[j];
        }
        return t;
    }
    void scatter(int i, const Link&, double zi, double* zz) const {
#pragma GCC unroll 3
        for (int k = K - 1; k >= k0; --k) {
            const int j = dn[k][i - 1] + 1;
            if (j >= 1) zz[j] -= (static_cast<double>(u[k][j]) * pv[j]) * zi;
        }
    }
};

// Rows lo+1..hi (1-based) of the forward substitution; every earlier row is
// done. A row is scaled as soon as no later row reads it (lag rows on), while
// it is still in cache; on one process r.z = y.D^-1.y is taken right there,
// so the backward sweep need not read r again.
template <class Rows>
double mic0_forward(const PKSMODULE_DATA& D, const Rows& L, const double* r, double* z, int lo, int hi) {
    using krylov::v2d;
    const double* __restrict pv = D.PCVAL.data();
    double* __restrict zz = z - 1;
    const double* __restrict rr = r - 1;
    const int lag = mic0_lag(D);
    const bool dot = D.NRPROC <= 1;
    // r.z in two lanes, one per row of a pair, so the sum does not chain
    // from row to row.
    v2d s = {0.0, 0.0};
    auto scale = [&](int m, int lane) {
        if (m < 1) return;
        const double y = zz[m];
        const double w = y * pv[m];
        zz[m] = w;
        if (dot) s[lane] += y * w;
    };
    int pairs_from = hi + 1;
    if constexpr (Rows::kPairs) pairs_from = L.pairs_from_forward(lag);
    // Row lo is still unscaled: it is scaled with row lo+lag.
    double prev = lo >= 1 ? zz[lo] : 0.0;
    int i = lo + 1;
    for (; i + 1 <= hi; i += 2) {
        // The pair's parts without the links, and the links: row i+1's part
        // never reads row i (that is its link).
        double a0 = 0.0, a1 = 0.0, k0 = 0.0, k1 = 0.0;
        const bool pair = i >= pairs_from;
        if constexpr (Rows::kPairs) {
            if (pair) {
                const v2d kk = L.pair_links(i);
                const v2d a = L.pair_part(i, krylov::load2(rr + i), zz);
                a0 = a[0];
                a1 = a[1];
                k0 = kk[0];
                k1 = kk[1];
            }
        }
        if (!pair) {
            const Link l0 = L.link(i);
            const Link l1 = L.link(i + 1);
            a0 = L.part(i, l0, rr[i], zz);
            a1 = L.part(i + 1, l1, rr[i + 1], zz);
            k0 = l0.k;
            k1 = l1.k;
        }
        const double z0 = a0 - k0 * prev;
        zz[i] = z0;
        const double z1 = (a1 - k1 * a0) + (k1 * k0) * prev;
        zz[i + 1] = z1;
        prev = z1;
        if (pair) {
            const int m = i - lag;
            const v2d y = krylov::load2(zz + m);
            const v2d w = y * krylov::load2(pv + m);
            krylov::store2(zz + m, w);
            if (dot) s += y * w;
        } else {
            scale(i - lag, 0);
            scale(i + 1 - lag, 1);
        }
    }
    for (; i <= hi; ++i) {
        const Link l0 = L.link(i);
        const double z0 = L.part(i, l0, rr[i], zz) - l0.k * prev;
        zz[i] = z0;
        prev = z0;
        scale(i - lag, 0);
    }
    return s[0] + s[1];
}

// The scaling of the last lag rows and the backward substitution, after the
// forward substitution of every row. Returns the rest of this process's
// share of r.z: with several processes the backward sweep takes it over the
// equations this process owns.
template <class Rows>
double mic0_backward(const PKSMODULE_DATA& D, const Rows& L, const double* r, double* z) {
    const int n = D.NIAC;
    const double* __restrict pv = D.PCVAL.data();
    double* __restrict zz = z - 1;
    const double* __restrict rr = r - 1;
    const int lag = mic0_lag(D);
    const bool masked = D.NRPROC > 1;
    const int* ieq = D.IEQCELL.data();
    double s = 0.0;
    for (int m = std::max(n - lag + 1, 1); m <= n; ++m) {
        const double y = zz[m];
        const double w = y * pv[m];
        zz[m] = w;
        if (!masked) s += y * w;
    }
    auto own = [&](int i, double zi) {
        if (masked && ieq[i] > 0) s += rr[i] * zi;
    };
    int pairs_from = n + 1;
    if constexpr (Rows::kPairs) pairs_from = L.pairs_from_backward();
    // Row i scatters to the rows before its link; the link's share (row
    // i-1) is carried in a register instead. A pair taken in vector lanes
    // scatters both its rows at the end: neither scatters to row i-1.
    // next: z of the row after the pair, knext: that row's link to the
    // pair's upper row.
    double next = 0.0;
    double knext = 0.0;
    int i = n;
    for (; i >= 2; i -= 2) {
        const bool pair = i >= pairs_from;
        const Link l1 = L.link(i);
        const Link l0 = L.link(i - 1);
        const double w1 = zz[i];
        const double z1 = w1 - knext * next;
        zz[i] = z1;
        if (!pair) L.scatter(i, l1, z1, zz);
        // Row i-1 is final but for row i's link once row i has scattered.
        const double w0 = zz[i - 1];
        const double z0 = (w0 - l1.k * w1) + (l1.k * knext) * next;
        zz[i - 1] = z0;
        if constexpr (Rows::kPairs) {
            if (pair) L.pair_scatter(i - 1, krylov::v2d{z0, z1}, zz);
        }
        if (!pair) L.scatter(i - 1, l0, z0, zz);
        own(i, z1);
        own(i - 1, z0);
        next = z0;
        knext = l0.k;
    }
    if (i == 1) {
        const double z0 = zz[1] - knext * next;
        zz[1] = z0;
        own(1, z0);
    }
    return s;
}

// The sweep F with the lower factor as the bands or the links give it when
// they hold, else from the factor's rows.
template <class F>
double mic0_with_rows(const PKSMODULE_DATA& D, F&& f) {
    if (D.band_rows > 0 && D.band_rows == D.NIAC) {
        switch (D.band_dist.size()) {
            case 1: return f(Mic0Bands<1>(D));
            case 2: return f(Mic0Bands<2>(D));
            case 3: return f(Mic0Bands<3>(D));
            default: break;
        }
        switch (vuv7::link_kinds(D)) {
            case 1: return f(Mic0Links<1>(D));
            case 2: return f(Mic0Links<2>(D));
            case 3: return f(Mic0Links<3>(D));
            default: break;
        }
    }
    return f(Mic0Rows{D.PCIA.data(), D.PCJA.data(), D.PCVAL.data()});
}

}  // namespace

namespace vuv7 {

double SPKS_MIC0_FWD(const PKSMODULE_DATA& D, const double* r, double* z, int lo, int hi) {
    return mic0_with_rows(D, [&](const auto& L) { return mic0_forward(D, L, r, z, lo, hi); });
}

double SPKS_MIC0_BWD(const PKSMODULE_DATA& D, const double* r, double* z) {
    return mic0_with_rows(D, [&](const auto& L) { return mic0_backward(D, L, r, z); });
}

}  // namespace vuv7

namespace {

double mic0_apply(const PKSMODULE_DATA& D, const double* r, double* z) {
    const double s = vuv7::SPKS_MIC0_FWD(D, r, z, 0, D.NIAC);
    return s + vuv7::SPKS_MIC0_BWD(D, r, z);
}

}  // namespace

namespace vuv7 {

void SPKS_PCCRS(int NIAC, int NNZ, const int* IA, const int* JA, int* PCIA, int* PCJA) {
    int p = NIAC + 1;
    for (int i = 1; i <= NIAC; ++i) {
        PCIA[i] = p;
        const int start = p;
        for (int k = IA[i]; k < IA[i + 1]; ++k) {
            if (JA[k] != i) PCJA[p++] = JA[k];
        }
        // Rows are short (at most six neighbours): a plain exchange sort.
        for (int k = start; k < p - 1; ++k) {
            for (int m = k + 1; m < p; ++m) {
                if (PCJA[m] < PCJA[k]) std::swap(PCJA[m], PCJA[k]);
            }
        }
    }
    PCIA[NIAC + 1] = NNZ + 1;
    for (int i = 1; i <= NIAC; ++i) {
        int q = PCIA[i];
        while (q < PCIA[i + 1] && PCJA[q] <= i) ++q;
        PCJA[i] = q;
    }
}

void SPKS_MILUT_QSPLIT(double* a, int* ind, int n, int c) {
    if (c < 1 || c > n) return;
    int first = 1, last = n;
    for (;;) {
        int mid = first;
        const double key = std::fabs(a[first]);
        for (int j = first + 1; j <= last; ++j) {
            if (std::fabs(a[j]) > key) {
                ++mid;
                std::swap(a[mid], a[j]);
                std::swap(ind[mid], ind[j]);
            }
        }
        std::swap(a[mid], a[first]);
        std::swap(ind[mid], ind[first]);
        if (mid == c) return;
        if (mid > c) {
            last = mid - 1;
        } else {
            first = mid + 1;
        }
    }
}

void SPKS_PCU(PKSMODULE_DATA& D, int NCELLS, int IOUT) {
    double delta = 0.0;
    int status = 0;
    for (;;) {
        switch (D.NPC) {
            case 0:
                SPKS_JAC(D, NCELLS);
                break;
            case 1:
                if (D.held_only) {
                    held_milu0(D, delta, status, NCELLS);
                    break;
                }
                std::copy(D.PCIA0.begin() + 1, D.PCIA0.begin() + D.NIAC + 2, D.PCIA.begin() + 1);
                std::copy(D.PCJA0.begin() + 1, D.PCJA0.end(), D.PCJA.begin() + 1);
                SPKS_MILU0(D, delta, status, NCELLS);
                break;
            case 2:
                if (D.held_only) {
                    held_milu0(D, delta, status, NCELLS);
                } else {
                    SPKS_MILU0(D, delta, status, NCELLS);
                }
                break;
            default:
                SPKS_MILUT(D, delta, status, NCELLS);
                break;
        }
        if (status == 0) break;
        status = 0;
        delta = 1.5 * delta + static_cast<double>(0.001f);
        if (delta > 0.5) {
            listing_out::line(IOUT, "");
            listing_out::line(IOUT, " MATRIX IS SEVERELY NON-DIAGONALLY DOMINANT.");
            listing_out::line(IOUT, " ADDING SMALL VALUE TO PIVOT (SPKS_PCU)");
            delta = 0.5;
            status = 2;
        }
    }
    // Held in bands, the sweeps read the matrix's entries and the pivots.
    if (D.NPC == 1 && !D.held_only) SPKS_ILU02MIC0(D);
}

double SPKS_JACOBI_FWD(const PKSMODULE_DATA& D, const double* r, double* z, int lo, int hi, double s) {
    const double* pv = D.PCVAL.data() + 1;
    // Overlap equations get their z but add nothing: they are other
    // processes' share of r.z.
    krylov::split_by_ranges(
        D.own_ranges, lo, hi,
        [&](krylov::idx a, krylov::idx b) {
            // The sum in a local: a store to z could otherwise reach it.
            double t = s;
            for (krylov::idx i = a; i < b; ++i) {
                const double zi = pv[i] * r[i];
                z[i] = zi;
                t += r[i] * zi;
            }
            s = t;
        },
        [&](krylov::idx a, krylov::idx b) {
            for (krylov::idx i = a; i < b; ++i) z[i] = pv[i] * r[i];
        });
    return s;
}

double SPKS_PCA_DOT(const PKSMODULE_DATA& D, const double* r, double* z) {
    if (D.NPC == 1) return mic0_apply(D, r, z);
    const bool masked = D.NRPROC > 1;
    const int* ieq = D.IEQCELL.data() + 1;
    const int n = D.NIAC;
    double s = 0.0;
    // Jacobi: the sum comes in the same pass, not in a second one over r
    // and z.
    if (D.NPC == 0) return SPKS_JACOBI_FWD(D, r, z, 0, n, 0.0);
    SPKS_PCA(D, r, z);
    for (int i = 0; i < n; ++i) {
        if (!masked || ieq[i] > 0) s += r[i] * z[i];
    }
    return s;
}

void SPKS_PCA(const PKSMODULE_DATA& D, const double* r, double* z) {
    const int n = D.NIAC;
    const double* pv = D.PCVAL.data();
    // 0-based views: z0[i-1] is z(i).
    double* zz = z - 1;
    const double* rr = r - 1;
    if (D.NPC == 0) {
        for (int i = 0; i < n; ++i) z[i] = pv[i + 1] * r[i];
        return;
    }
    const int* pia = D.PCIA.data();
    const int* pja = D.PCJA.data();
    if (D.NPC == 1) {
        mic0_apply(D, r, z);
        return;
    }
    if (D.NPC == 2 && D.band_rows > 0 && D.band_rows == n) {
        if (!D.band_dist.empty()) {
            if (!milu0_bands(D, r, z)) held_milu0_solve(D, HeldBands(D), r, z);
        } else {
            held_milu0_solve(D, HeldLinks(D), r, z);
        }
        return;
    }
    // As for MIC0, the neighbouring row's value comes from a register.
    double prev = 0.0;
    for (int i = 1; i <= n; ++i) {
        double t = rr[i];
        for (int p = pia[i]; p < pja[i]; ++p) {
            const int j = pja[p];
            t -= pv[p] * (j == i - 1 ? prev : zz[j]);
        }
        zz[i] = t;
        prev = t;
    }
    prev = 0.0;
    for (int i = n; i >= 1; --i) {
        double t = zz[i];
        for (int p = pja[i]; p < pia[i + 1]; ++p) {
            const int j = pja[p];
            t -= pv[p] * (j == i + 1 ? prev : zz[j]);
        }
        t *= pv[i];
        zz[i] = t;
        prev = t;
    }
}

}  // namespace vuv7
