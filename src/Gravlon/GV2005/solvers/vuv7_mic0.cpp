// MIC0 of the parallel Krylov solver: the forward and backward sweeps with
// the lower factor, from its rows, bands or links.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "vuv7.hpp"

namespace {

using PKSMODULE::PKSMODULE_DATA;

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
