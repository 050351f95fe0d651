// The working matrix of the parallel Krylov solver in bands: found from the
// structure at set-up, filled from the working matrix with each solve, and
// its product with a vector. A box of cells in natural order gives every row
// its neighbours at the same distances (one, a row of the box, a layer), so
// the values can be kept by distance and the passes of the inner iterations
// read neither column numbers nor row starts; single-precision neighbour
// entries and one value per pair of neighbours halve what is left.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <utility>
#include <vector>

#include "vuv7.hpp"

namespace {

using PKSMODULE::PKSMODULE_DATA;

// Distances of a box of cells: the next cell, the next row, the next layer.
constexpr std::size_t kBandMaxDistances = 3;

int band_index_of(const std::vector<int>& dist, int d) {
    for (std::size_t k = 0; k < dist.size(); ++k) {
        if (dist[k] == d) return static_cast<int>(k);
    }
    return -1;
}

// q = A p on 0-based rows [lo, hi), the terms of a row added in the order of
// its compressed row (diagonal, then columns ascending), so each q is that of
// the row-compressed product; p.q in the same two lanes as there. Rows
// within the widest distance of either end test their neighbours; the others
// do not.
// With Dots 1 or 2, each row's q also goes to dot(i, q) in ascending order.
template <int K, bool Sum, int Dots = 0, class Dot = int>
double band_product_k(const PKSMODULE_DATA& D, long long lo, long long hi, const double* p, double* __restrict q,
                      double s, Dot&& dot = 0) {
    const long long n = D.NIAC;
    const double* __restrict dg = D.band_diag.data();
    const float* u[K];
    long long d[K];
    for (int k = 0; k < K; ++k) {
        u[k] = D.band_up.data() + static_cast<std::size_t>(k) * static_cast<std::size_t>(n);
        d[k] = D.band_dist[static_cast<std::size_t>(k)];
    }
    const long long dmax = d[K - 1];
    // A zero value stands where the matrix has no entry: its term is left
    // out, not added as 0 times the other row's value, which in a
    // partitioned run may be an overlap value that no process refreshes and
    // that has drifted without bound.
    auto term = [](float w, double x) { return w != 0.0f ? static_cast<double>(w) * x : 0.0; };
    auto inner_row = [&](long long i) {
        double t = dg[i] * p[i];
#pragma GCC unroll 3
        for (int k = K - 1; k >= 0; --k) t += term(u[k][i - d[k]], p[i - d[k]]);
#pragma GCC unroll 3
        for (int k = 0; k < K; ++k) t += term(u[k][i], p[i + d[k]]);
        if constexpr (Dots > 0) dot(i, t);
        return t;
    };
    auto edge_row = [&](long long i) {
        double t = dg[i] * p[i];
        for (int k = K - 1; k >= 0; --k) {
            if (i - d[k] >= 0) t += term(u[k][i - d[k]], p[i - d[k]]);
        }
        for (int k = 0; k < K; ++k) {
            if (i + d[k] < n) t += term(u[k][i], p[i + d[k]]);
        }
        if constexpr (Dots > 0) dot(i, t);
        return t;
    };
    const krylov::v2d zero2 = {0.0, 0.0};
    auto term2 = [&](const float* w, const double* x) {
        const krylov::v2d ww = krylov::load2(w);
        return ww != 0.0 ? ww * krylov::load2(x) : zero2;
    };
    // Inside, two rows at a time in the two lanes of a vector: each lane adds
    // its row's terms in the row's own order.
    krylov::v2d lanes = {s, 0.0};
    auto inner_pairs = [&](long long a, long long b) {
        long long i = a;
        if (i < b && ((i - lo) & 1) != 0) {
            krylov::rows_in_two_lanes<Sum>(lo, i, i + 1, p, q, lanes, inner_row);
            ++i;
        }
        krylov::v2d acc = lanes;
        for (; i + 2 <= b; i += 2) {
            const krylov::v2d pi = krylov::load2(p + i);
            krylov::v2d t = krylov::load2(dg + i) * pi;
#pragma GCC unroll 3
            for (int k = K - 1; k >= 0; --k) t += term2(u[k] + i - d[k], p + i - d[k]);
#pragma GCC unroll 3
            for (int k = 0; k < K; ++k) t += term2(u[k] + i, p + i + d[k]);
            krylov::store2(q + i, t);
            if (Sum) acc += pi * t;
            if constexpr (Dots > 0) {
                dot(i, t[0]);
                dot(i + 1, t[1]);
            }
        }
        lanes = acc;
        krylov::rows_in_two_lanes<Sum>(lo, i, b, p, q, lanes, inner_row);
    };
    const long long inner_lo = std::clamp(dmax, lo, hi);
    const long long inner_hi = std::clamp(n - dmax, inner_lo, hi);
    krylov::rows_in_two_lanes<Sum>(lo, lo, inner_lo, p, q, lanes, edge_row);
    inner_pairs(inner_lo, inner_hi);
    krylov::rows_in_two_lanes<Sum>(lo, inner_hi, hi, p, q, lanes, edge_row);
    return lanes[0] + lanes[1];
}

// The same from the links: the neighbours before the row by kind from the
// last to the first (ascending columns), then those after it from the first.
template <int K, bool Sum>
double link_product_k(const PKSMODULE_DATA& D, long long lo, long long hi, const double* p, double* __restrict q,
                      double s) {
    const std::size_t n = static_cast<std::size_t>(D.NIAC);
    const double* __restrict dg = D.band_diag.data();
    const float* u[K];
    const int* up[K];
    const int* dn[K];
    for (int k = 0; k < K; ++k) {
        u[k] = D.band_up.data() + static_cast<std::size_t>(k) * n;
        up[k] = D.link_up.data() + static_cast<std::size_t>(k) * n;
        dn[k] = D.link_dn.data() + static_cast<std::size_t>(k) * n;
    }
    auto row = [&](long long i) {
        double t = dg[i] * p[i];
#pragma GCC unroll 3
        for (int k = K - 1; k >= 0; --k) {
            const int j = dn[k][i];
            if (j >= 0) t += static_cast<double>(u[k][j]) * p[j];
        }
#pragma GCC unroll 3
        for (int k = 0; k < K; ++k) {
            const int j = up[k][i];
            if (j >= 0) t += static_cast<double>(u[k][i]) * p[j];
        }
        return t;
    };
    krylov::v2d lanes = {s, 0.0};
    krylov::rows_in_two_lanes<Sum>(lo, lo, hi, p, q, lanes, row);
    return lanes[0] + lanes[1];
}

template <bool Sum>
double band_product_sum(const PKSMODULE_DATA& D, long long lo, long long hi, const double* p, double* q, double s) {
    if (D.band_dist.empty()) {
        switch (vuv7::link_kinds(D)) {
            case 1: return link_product_k<1, Sum>(D, lo, hi, p, q, s);
            case 2: return link_product_k<2, Sum>(D, lo, hi, p, q, s);
            default: return link_product_k<3, Sum>(D, lo, hi, p, q, s);
        }
    }
    switch (D.band_dist.size()) {
        case 1: return band_product_k<1, Sum>(D, lo, hi, p, q, s);
        case 2: return band_product_k<2, Sum>(D, lo, hi, p, q, s);
        default: return band_product_k<3, Sum>(D, lo, hi, p, q, s);
    }
}

// The links of a structure in natural order, by kind of neighbour (see
// PKSMODULE_DATA); false where a row has two neighbours of one kind, an
// entry without its mirror, or a neighbour before it that is also after
// another of its neighbours before it (MIC0 would then change that entry).
bool find_links(PKSMODULE_DATA& D, long long cells_per_layer, long long ncells) {
    const int n = D.NIAC;
    const auto un = static_cast<std::size_t>(n);
    const int* ia = D.IAROW.data();
    const int* ja = D.JACOL.data();
    if (cells_per_layer < 1) return false;
    auto layer_of = [&](int e) {
        long long c = D.IEQCELL[static_cast<std::size_t>(e)];
        if (c < -ncells) c += ncells;
        return (std::llabs(c) - 1) / cells_per_layer;
    };
    std::vector<int> up(3 * un, -1), dn(3 * un, -1);
    // Each entry's kind as it is found, made the kind among those the grid
    // has at the end.
    std::vector<unsigned char> kinds(static_cast<std::size_t>(ia[n + 1]), 0);
    bool used[3] = {false, false, false};
    for (int i = 1; i <= n; ++i) {
        if (ia[i + 1] <= ia[i] || ja[ia[i]] != i) return false;
        for (int m = ia[i] + 1; m < ia[i + 1]; ++m) {
            const int j = ja[m];
            if (j == i) return false;
            if (j < i) continue;
            const int kind = j == i + 1 ? 0 : (layer_of(i) == layer_of(j) ? 1 : 2);
            kinds[static_cast<std::size_t>(m)] = static_cast<unsigned char>(kind);
            int& a = up[static_cast<std::size_t>(kind) * un + static_cast<std::size_t>(i - 1)];
            int& b = dn[static_cast<std::size_t>(kind) * un + static_cast<std::size_t>(j - 1)];
            if (a >= 0 || b >= 0) return false;
            a = j - 1;
            b = i - 1;
            used[kind] = true;
        }
    }
    auto at = [&](const std::vector<int>& v, int kind, int row) {
        return v[static_cast<std::size_t>(kind) * un + static_cast<std::size_t>(row)];
    };
    for (int i = 1; i <= n; ++i) {
        const int row = i - 1;
        int before = 0;
        for (int m = ia[i] + 1; m < ia[i + 1]; ++m) {
            const int j = ja[m];
            if (j > i) continue;
            ++before;
            int mirror = -1;
            for (int kind = 0; kind < 3 && mirror < 0; ++kind) {
                if (at(dn, kind, row) == j - 1) mirror = kind;
            }
            if (mirror < 0) return false;
            kinds[static_cast<std::size_t>(m)] = static_cast<unsigned char>(mirror);
        }
        // No link before the row without its entry either.
        int links = 0;
        for (int kind = 0; kind < 3; ++kind) links += at(dn, kind, row) >= 0 ? 1 : 0;
        if (links != before) return false;
        for (int a = 0; a < 3; ++a) {
            const int j1 = at(dn, a, row);
            if (j1 < 0) continue;
            for (int b = 0; b < 3; ++b) {
                const int j2 = at(dn, b, row);
                if (j2 <= j1) continue;
                for (int c = 0; c < 3; ++c) {
                    if (at(up, c, j1) == j2) return false;
                }
            }
        }
    }
    std::size_t nkinds = 0;
    unsigned char held[3] = {0, 0, 0};  // the kind among those the grid has
    for (int kind = 0; kind < 3; ++kind) {
        if (!used[kind]) continue;
        D.link_up.insert(D.link_up.end(), up.begin() + static_cast<std::ptrdiff_t>(kind * un),
                         up.begin() + static_cast<std::ptrdiff_t>((kind + 1) * un));
        D.link_dn.insert(D.link_dn.end(), dn.begin() + static_cast<std::ptrdiff_t>(kind * un),
                         dn.begin() + static_cast<std::ptrdiff_t>((kind + 1) * un));
        held[kind] = static_cast<unsigned char>(nkinds++);
    }
    if (nkinds == 0) return false;
    for (unsigned char& k : kinds) k = held[k];
    D.entry_kind = std::move(kinds);
    D.link_next = used[0];
    D.band_diag.assign(un, 0.0);
    D.band_up.assign(un * nkinds, 0.0f);
    return true;
}

bool find_bands(PKSMODULE_DATA& D) {
    const int n = D.NIAC;
    const int* ia = D.IAROW.data();
    const int* ja = D.JACOL.data();
    std::vector<int> dist;
    for (int i = 1; i <= n; ++i) {
        if (ia[i + 1] <= ia[i] || ja[ia[i]] != i) return false;  // the diagonal comes first
        for (int m = ia[i] + 1; m < ia[i + 1]; ++m) {
            const int d = ja[m] - i;
            if (d == 0) return false;
            if (d > 0 && band_index_of(dist, d) < 0) {
                if (dist.size() == kBandMaxDistances) return false;
                dist.push_back(d);
            }
        }
    }
    if (dist.empty()) return false;
    std::sort(dist.begin(), dist.end());
    // A distance that is the sum of two others (or twice one) would let the
    // incomplete factorisation change a neighbour entry.
    for (const int a : dist) {
        for (const int b : dist) {
            if (band_index_of(dist, a + b) >= 0) return false;
        }
    }
    // Every entry on a band, once per band and side, and the structure
    // symmetric: row i reaches row i+d exactly when row i+d reaches back.
    std::vector<unsigned char> up(static_cast<std::size_t>(n) + 1, 0), down(static_cast<std::size_t>(n) + 1, 0);
    std::vector<unsigned char> kinds(static_cast<std::size_t>(ia[n + 1]), 0);
    for (int i = 1; i <= n; ++i) {
        for (int m = ia[i] + 1; m < ia[i + 1]; ++m) {
            const int d = ja[m] - i;
            const int k = band_index_of(dist, d > 0 ? d : -d);
            if (k < 0) return false;
            kinds[static_cast<std::size_t>(m)] = static_cast<unsigned char>(k);
            unsigned char& mask = d > 0 ? up[static_cast<std::size_t>(i)] : down[static_cast<std::size_t>(i)];
            const auto bit = static_cast<unsigned char>(1u << k);
            if ((mask & bit) != 0) return false;
            mask = static_cast<unsigned char>(mask | bit);
        }
    }
    for (int i = 1; i <= n; ++i) {
        for (std::size_t k = 0; k < dist.size(); ++k) {
            const auto bit = static_cast<unsigned char>(1u << k);
            const int j = i + dist[k];
            const bool there = (up[static_cast<std::size_t>(i)] & bit) != 0;
            const bool back = j <= n && (down[static_cast<std::size_t>(j)] & bit) != 0;
            if (there != back) return false;
        }
    }
    D.band_dist = dist;
    D.entry_kind = std::move(kinds);
    D.band_diag.assign(static_cast<std::size_t>(n), 0.0);
    D.band_up.assign(static_cast<std::size_t>(n) * dist.size(), 0.0f);
    return true;
}

}  // namespace

namespace vuv7 {

void band_structure(PKSMODULE_DATA& D, long long cells_per_layer, long long ncells) {
    D.band_dist.clear();
    D.band_diag.clear();
    D.band_up.clear();
    D.link_up.clear();
    D.link_dn.clear();
    D.link_next = false;
    D.entry_kind.clear();
    D.band_rows = 0;
    // A scaled matrix is no longer made of single-precision conductances; a
    // reordered one has neither bands nor kinds of neighbours in order.
    if (D.IORD == 1 || D.ISCL == 1 || D.NIAC < 1) return;
    // Each entry's kind is kept as the bands or links are found: decided
    // once for the grid.
    if (!find_bands(D)) find_links(D, cells_per_layer, ncells);
}

std::size_t held_kinds(const PKSMODULE_DATA& D) {
    return D.band_dist.empty() ? vuv7::link_kinds(D) : D.band_dist.size();
}

bool band_fill(PKSMODULE_DATA& D) {
    D.band_rows = 0;
    const int n = D.NIAC;
    const auto un = static_cast<std::size_t>(n);
    const std::size_t nk = held_kinds(D);
    if (nk == 0 || D.IORD == 1 || D.band_diag.size() != un) return false;
    const double* a = D.AVALSW.data();
    const int* ia = D.IAROWW.data();
    const int* ja = D.JACOLW.data();
    const unsigned char* kind = D.entry_kind.data();
    double* dg = D.band_diag.data();
    float* up = D.band_up.data();
    for (int i = 1; i <= n; ++i) {
        const auto row = static_cast<std::size_t>(i - 1);
        for (std::size_t k = 0; k < nk; ++k) up[k * un + row] = 0.0f;
        dg[row] = a[ia[i]];
        for (int m = ia[i] + 1; m < ia[i + 1]; ++m) {
            const int j = ja[m] - 1;  // 0-based
            const double v = a[m];
            const std::size_t k = kind[m];
            if (j > static_cast<int>(row)) {
                if (!(std::fabs(v) <= static_cast<double>(FLT_MAX))) return false;
                const auto f = static_cast<float>(v);
                if (static_cast<double>(f) != v) return false;
                up[k * un + row] = f;
            } else if (static_cast<double>(up[k * un + static_cast<std::size_t>(j)]) != v) {
                return false;  // not symmetric
            }
        }
    }
    D.band_rows = n;
    return true;
}

void form_rows(PKSMODULE_DATA& D, int rows) {
    if (!D.held_only) return;
    D.held_only = false;
    const int n = D.NIAC;
    const auto un = static_cast<std::size_t>(n);
    D.AVALS.assign(static_cast<std::size_t>(D.NNZ) + 1, 0.0);
    D.AVALSW = PKSMODULE::Shared<double>(D.AVALS);
    double* a = D.AVALS.data();
    const int* ia = D.IAROW.data();
    const int* ja = D.JACOL.data();
    const float* up = D.band_up.data();
    for (int i = 1; i <= std::min(rows, n); ++i) {
        const auto row = static_cast<std::size_t>(i - 1);
        a[ia[i]] = D.band_diag[row];
        for (int m = ia[i] + 1; m < ia[i + 1]; ++m) {
            const int j = ja[m] - 1;
            const std::size_t k = D.entry_kind[static_cast<std::size_t>(m)];
            // Each entry is kept once, in the row of the pair that comes
            // first.
            a[m] = j > static_cast<int>(row) ? static_cast<double>(up[k * un + row])
                                             : static_cast<double>(up[k * un + static_cast<std::size_t>(j)]);
        }
    }
    factor_storage(D);
}

double band_product(const PKSMODULE_DATA& D, long long lo, long long hi, const double* p, double* q, bool sum,
                    double s) {
    return sum ? band_product_sum<true>(D, lo, hi, p, q, s) : band_product_sum<false>(D, lo, hi, p, q, s);
}

template <int K>
void band_product_dot_k(const PKSMODULE_DATA& D, const double* p, double* q, const double* w, bool square,
                        double* sums) {
    const long long n = D.NIAC;
    // The sums in locals: a store to q could otherwise reach them.
    double s0 = sums[0], s1 = sums[1];
    if (square) {
        band_product_k<K, false, 2>(D, 0, n, p, q, 0.0, [&](long long i, double t) {
            s0 += t * w[i];
            s1 += t * t;
        });
    } else {
        band_product_k<K, false, 1>(D, 0, n, p, q, 0.0, [&](long long i, double t) { s0 += t * w[i]; });
    }
    sums[0] = s0;
    sums[1] = s1;
}

bool band_product_dot(const PKSMODULE_DATA& D, const double* p, double* q, const double* w, bool square,
                      double* sums) {
    if (D.band_rows <= 0 || D.band_rows != D.NIAC) return false;
    switch (D.band_dist.size()) {
        case 1: band_product_dot_k<1>(D, p, q, w, square, sums); return true;
        case 2: band_product_dot_k<2>(D, p, q, w, square, sums); return true;
        case 3: band_product_dot_k<3>(D, p, q, w, square, sums); return true;
        default: return false;
    }
}

}  // namespace vuv7
