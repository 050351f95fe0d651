// MILU0 of the parallel Krylov solver where the bands or links alone hold
// the matrix: the pivots, and the solve, several grid rows at a time where
// the bands allow it.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "vuv7.hpp"
#include "vuv7_pc_internal.hpp"

namespace {

using PKSMODULE::PKSMODULE_DATA;
using vuv7::pc::fixed_eq;
using vuv7::pc::kBigDiag;
using vuv7::pc::modified_pivot;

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
    const int* ieq = D.fixed_eqs ? D.IEQCELL.data() : nullptr;
    const double relax = static_cast<double>(D.RELAX);
    const int entry = status;
    // Row i's pivot; inside (a std::bool_constant) where every neighbour
    // its terms reach lies within the matrix, so that no distance is tested.
    auto pivot = [&](int i, auto inside) {
        double u = ieq != nullptr && fixed_eq(ieq, i, NCELLS) ? kBigDiag : 0.0 + dg[i];
        double s = 0.0;
        nb.template lower<inside>(i, [&](int j, double aij, int k) {
            const double mlt = aij * pv[j];
            // Row j's entry of the kind that links it to i is the entry
            // with i itself (each link has one kind): with the kinds
            // unrolled, the test is decided as the loops are compiled.
            nb.template upper<inside>(j, [&](int, double ajc, int kc) {
                if (kc == k) {
                    u -= ajc * mlt;
                } else {
                    s += ajc * mlt;
                }
            });
        });
        double v = 0.0;
        if (!modified_pivot(u, s, delta, relax, entry, v)) return false;
        pv[i] = 1.0 / v;
        return true;
    };
    const int lo = std::min(nb.first_inner(), n + 1), hi = std::max(nb.last_inner(), lo - 1);
    for (int i = 1; i <= n; ++i) {
        const bool ok = i >= lo && i <= hi ? pivot(i, std::true_type{}) : pivot(i, std::false_type{});
        if (!ok) {
            status = 1;
            return;
        }
    }
    if (status == 2) status = 0;
}

// The neighbours of a row by bands: 1-based rows, values as the matrix's.
// The band count is the grid's, fixed for the whole run: as a constant, the
// loops over the bands unroll.
template <int K>
struct HeldBands {
    const float* u[K];
    int d[K];
    int n;
    explicit HeldBands(const PKSMODULE_DATA& D) : n(D.NIAC) {
        for (int k = 0; k < K; ++k) {
            u[k] = D.band_up.data() + static_cast<std::size_t>(k) * static_cast<std::size_t>(n) - 1;
            d[k] = D.band_dist[static_cast<std::size_t>(k)];
        }
    }
    // The rows whose lower neighbours, and those neighbours' upper ones,
    // all lie within the matrix: lower and upper of Inside need not test.
    int first_inner() const { return d[K - 1] + 1; }
    int last_inner() const { return n - (d[K - 1] - d[0]); }
    template <bool Inside = false, class F>
    void lower(int i, F&& f) const {
#pragma GCC unroll 3
        for (int k = K - 1; k >= 0; --k) {
            const int j = i - d[k];
            if ((Inside || j >= 1) && u[k][j] != 0.0f) f(j, static_cast<double>(u[k][j]), k);
        }
    }
    template <bool Inside = false, class F>
    void upper(int j, F&& f) const {
#pragma GCC unroll 3
        for (int k = 0; k < K; ++k) {
            if ((Inside || j + d[k] <= n) && u[k][j] != 0.0f) f(j + d[k], static_cast<double>(u[k][j]), k);
        }
    }
};

// The same by links.
template <int K>
struct HeldLinks {
    const float* u[K];
    const int* up[K];
    const int* dn[K];
    explicit HeldLinks(const PKSMODULE_DATA& D) {
        const auto n = static_cast<std::size_t>(D.NIAC);
        for (int k = 0; k < K; ++k) {
            u[k] = D.band_up.data() + static_cast<std::size_t>(k) * n - 1;
            up[k] = D.link_up.data() + static_cast<std::size_t>(k) * n - 1;
            dn[k] = D.link_dn.data() + static_cast<std::size_t>(k) * n - 1;
        }
    }
    // A link is found by its row, never by a distance: no row is inner.
    static int first_inner() { return 1; }
    static int last_inner() { return 0; }
    template <bool = false, class F>
    void lower(int i, F&& f) const {
#pragma GCC unroll 3
        for (int k = K - 1; k >= 0; --k) {
            const int j = dn[k][i] + 1;
            if (j >= 1 && u[k][j] != 0.0f) f(j, static_cast<double>(u[k][j]), k);
        }
    }
    template <bool = false, class F>
    void upper(int j, F&& f) const {
#pragma GCC unroll 3
        for (int k = 0; k < K; ++k) {
            const int c = up[k][j] + 1;
            if (c >= 1 && u[k][j] != 0.0f) f(c, static_cast<double>(u[k][j]), k);
        }
    }
};

// f(HeldBands<K>) or f(HeldLinks<K>) for the grid's band or link count.
template <class F>
void with_held(const PKSMODULE_DATA& D, F&& f) {
    if (!D.band_dist.empty()) {
        switch (D.band_dist.size()) {
            case 1: f(HeldBands<1>(D)); break;
            case 2: f(HeldBands<2>(D)); break;
            default: f(HeldBands<3>(D)); break;
        }
        return;
    }
    switch (vuv7::link_kinds(D)) {
        case 1: f(HeldLinks<1>(D)); break;
        case 2: f(HeldLinks<2>(D)); break;
        default: f(HeldLinks<3>(D)); break;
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
        nb.lower(i, [&](int j, double a, int) { t -= (a * pv[j]) * (j == i - 1 ? prev : zz[j]); });
        zz[i] = t;
        prev = t;
    }
    prev = 0.0;
    for (int i = n; i >= 1; --i) {
        double t = zz[i];
        nb.upper(i, [&](int c, double a, int) { t -= a * (c == i + 1 ? prev : zz[c]); });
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

}  // namespace

namespace vuv7::pc {

void held_milu0(PKSMODULE_DATA& D, double delta, int& status, int NCELLS) {
    with_held(D, [&](const auto& nb) { held_pivots(D, nb, delta, status, NCELLS); });
}

void held_milu0_apply(const PKSMODULE_DATA& D, const double* r, double* z) {
    if (!D.band_dist.empty() && milu0_bands(D, r, z)) return;
    with_held(D, [&](const auto& nb) { held_milu0_solve(D, nb, r, z); });
}

}  // namespace vuv7::pc
