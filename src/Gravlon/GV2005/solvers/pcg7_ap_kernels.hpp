#pragma once
// The seven-point matrix and the incomplete-Cholesky preconditioner of the
// conjugate-gradient solve (pcg7_ap.cpp), the passes the shared Krylov kernel
// drives in every inner iteration.
//
// The inner iteration is the hot loop of the whole simulator. Its passes
// work on flat storage split into ranges of cells in which the same
// neighbour indices are valid, so a kernel instantiated per range needs no
// per-cell test of the grid edges: after the set-up of a call the
// conductances out of the last column and the last row are 0, so the
// "previous column" of a first column (the last cell of the row before)
// contributes nothing. Only the layer below needs its range, because the
// bottom layer's CONDV is not cleared.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "pcg7.hpp"

namespace pcg7_detail {

using idx = std::ptrdiff_t;

struct Grid {
    idx nc = 0;
    idx nr = 0;
    idx nl = 0;
    idx npl = 0;
    idx ncells = 0;

    Grid(int NUMCOL, int NUMROW, int NLAY)
        : nc(NUMCOL), nr(NUMROW), nl(NLAY), npl(idx{NUMCOL} * NUMROW), ncells(npl * NLAY) {}

    // (layer, row, column) of flat cell n, counted from 1.
    void cell(idx n, int& k, int& i, int& j) const {
        k = static_cast<int>(n / npl) + 1;
        const idx r = n % npl;
        i = static_cast<int>(r / nc) + 1;
        j = static_cast<int>(r % nc) + 1;
    }
};

// A run of cells [a, b) with the same valid neighbour indices. lo counts the
// earlier neighbours (0 none, 1 previous column, 2 and previous row, 3 and
// layer above), hi the later ones (1 next column, 2 and next row, 3 and
// layer below).
struct Range {
    idx a = 0;
    idx b = 0;
    int lo = 0;
    int hi = 0;
};

struct Ranges {
    std::array<Range, 8> r{};
    int n = 0;
};

inline Ranges make_ranges(const Grid& g) {
    std::array<idx, 8> p = {0, 1, g.nc, g.npl, g.ncells - g.npl, g.ncells - g.nc, g.ncells - 1, g.ncells};
    for (idx& x : p) x = std::clamp<idx>(x, 0, g.ncells);
    std::sort(p.begin(), p.end());
    Ranges out;
    for (std::size_t s = 0; s + 1 < p.size(); ++s) {
        const idx a = p[s];
        const idx b = p[s + 1];
        if (a == b) continue;
        Range rg;
        rg.a = a;
        rg.b = b;
        rg.lo = (g.nl > 1 && a >= g.npl) ? 3 : a >= g.nc ? 2 : a >= 1 ? 1 : 0;
        rg.hi = (g.nl > 1 && a < g.ncells - g.npl) ? 3 : a < g.ncells - g.nc ? 2 : a < g.ncells - 1 ? 1 : 0;
        out.r[static_cast<std::size_t>(out.n++)] = rg;
    }
    return out;
}

// Calls k.operator()<lo, hi>(a, b) for the range.
template <class K, int... I>
void dispatch(const Range& rg, K& k, std::integer_sequence<int, I...>) {
    const int code = rg.lo * 4 + rg.hi;
    ((code == I ? k.template operator()<I / 4, I % 4>(rg.a, rg.b) : void()), ...);
}

template <class K>
void run(const Range& rg, K& k) {
    dispatch(rg, k, std::make_integer_sequence<int, 16>{});
}

// The same for the part of every range that lies in [a, b).
template <class K>
void run_within(const Ranges& rs, idx a, idx b, K& k) {
    for (int s = 0; s < rs.n; ++s) {
        Range rg = rs.r[static_cast<std::size_t>(s)];
        rg.a = std::max(rg.a, a);
        rg.b = std::min(rg.b, b);
        if (rg.a < rg.b) run(rg, k);
    }
}

// Two cells at a time in the product: plain vector types, so the pass
// vectorises whatever the compiler's cost model thinks of the loop. The
// loads of single-precision and integer pairs go straight into a register:
// a pair assembled in memory and read back as a whole waits on the store.
using v2d = double __attribute__((vector_size(16)));
using v2l = long long __attribute__((vector_size(16)));

inline v2d load2(const double* p) {
    v2d v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void store2(double* p, v2d v) { std::memcpy(p, &v, sizeof v); }
#if defined(__SSE2__)
inline v2d widen2(const float* p) {
    return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}
// All bits set where IBOUND > 0: keeps the value of a cell with an equation
// and gives +0 elsewhere.
inline v2l active2(const int* p) {
    const __m128i m = _mm_cmpgt_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
    return reinterpret_cast<v2l>(_mm_unpacklo_epi32(m, m));
}
#else
inline v2d widen2(const float* p) { return v2d{static_cast<double>(p[0]), static_cast<double>(p[1])}; }
inline v2l active2(const int* p) { return v2l{-static_cast<long long>(p[0] > 0), -static_cast<long long>(p[1] > 0)}; }
#endif

// The seven-point matrix of the cell equations (or the matrix scaled to -1
// on its diagonal) times a vector, for the kernel.
class Stencil7 {
public:
    Stencil7(const Grid& g, const Ranges& rs, const int* ib, const float* hc, const float* cr, const float* cc,
             const float* cv, bool scaled)
        : g_(g), rs_(rs), ib_(ib), hc_(hc), cr_(cr), cc_(cc), cv_(cv), scaled_(scaled) {}

    idx reach() const { return g_.nl > 1 ? g_.npl : g_.nc; }

    double apply(idx a, idx b, const double* p, double* q) {
        p_ = p;
        q_ = q;
        acc_ = 0.0;
        run_within(rs_, a, b, *this);
        return acc_;
    }

    template <int LO, int HI>
    void operator()(idx a, idx b) {
        if (scaled_) {
            product<true, LO, HI>(a, b);
        } else {
            product<false, LO, HI>(a, b);
        }
    }

private:
    // A neighbour's share: conductance times the head difference, or times
    // its head alone when scaled. The terms are added in the same order in
    // both loops, so the pairs give the same values as single cells.
    template <bool SCALED, int LO, int HI>
    void product(idx a, idx b) {
        const double* __restrict p = p_;
        double* __restrict q = q_;
        const int* __restrict ib = ib_;
        const float* __restrict hc = hc_;
        const float* __restrict cr = cr_;
        const float* __restrict cc = cc_;
        const float* __restrict cv = cv_;
        const idx nc = g_.nc;
        const idx npl = g_.npl;
        v2d acc2 = {0.0, 0.0};
        idx n = a;
        for (; n + 2 <= b; n += 2) {
            const v2d pn = load2(p + n);
            auto nb = [pn](v2d c, v2d d) {
                if constexpr (SCALED) {
                    static_cast<void>(pn);  // the scaled diagonal is -1: no neighbour term needs it
                    return c * d;
                } else {
                    return c * (d - pn);
                }
            };
            v2d s;
            if constexpr (SCALED) {
                s = -pn;
            } else {
                s = widen2(hc + n) * pn;
            }
            if constexpr (LO >= 3) s += nb(widen2(cv + n - npl), load2(p + n - npl));
            if constexpr (LO >= 2) s += nb(widen2(cc + n - nc), load2(p + n - nc));
            if constexpr (LO >= 1) s += nb(widen2(cr + n - 1), load2(p + n - 1));
            if constexpr (HI >= 1) s += nb(widen2(cr + n), load2(p + n + 1));
            if constexpr (HI >= 2) s += nb(widen2(cc + n), load2(p + n + nc));
            if constexpr (HI >= 3) s += nb(widen2(cv + n), load2(p + n + npl));
            s = reinterpret_cast<v2d>(reinterpret_cast<v2l>(s) & active2(ib + n));
            store2(q + n, s);
            acc2 += pn * s;
        }
        double acc = acc2[0] + acc2[1];
        for (; n < b; ++n) {
            const double pn = p[n];
            auto nb = [pn](float c, double d) {
                if constexpr (SCALED) {
                    static_cast<void>(pn);  // the scaled diagonal is -1: no neighbour term needs it
                    return static_cast<double>(c) * d;
                } else {
                    return static_cast<double>(c) * (d - pn);
                }
            };
            double s = SCALED ? -pn : static_cast<double>(hc[n]) * pn;
            if constexpr (LO >= 3) s += nb(cv[n - npl], p[n - npl]);
            if constexpr (LO >= 2) s += nb(cc[n - nc], p[n - nc]);
            if constexpr (LO >= 1) s += nb(cr[n - 1], p[n - 1]);
            if constexpr (HI >= 1) s += nb(cr[n], p[n + 1]);
            if constexpr (HI >= 2) s += nb(cc[n], p[n + nc]);
            if constexpr (HI >= 3) s += nb(cv[n], p[n + npl]);
            s = ib[n] > 0 ? s : 0.0;
            q[n] = s;
            acc += pn * s;
        }
        acc_ += acc;
    }

    const Grid& g_;
    const Ranges& rs_;
    const int* ib_;
    const float* hc_;
    const float* cr_;
    const float* cc_;
    const float* cv_;
    bool scaled_;
    const double* p_ = nullptr;
    double* q_ = nullptr;
    double acc_ = 0.0;
};

// Four links of a substitution chain, v[i] = a[i] - k[i] * v[i-1] with
// v[-1] = prev: every value is a sum off the chain plus a multiple of prev,
// so the chain from group to group is one multiply and one add long instead
// of four of each.
struct Chain4 {
    double v[4];
};
inline Chain4 chain4(const std::array<double, 4>& a, const std::array<double, 4>& k, double prev) {
    const double b1 = a[1] - k[1] * a[0];
    const double c1 = k[1] * k[0];
    const double b2 = a[2] - k[2] * b1;
    const double c2 = -(k[2] * c1);
    const double b3 = a[3] - k[3] * b2;
    const double c3 = -(k[3] * c2);
    return {{a[0] - k[0] * prev, b1 + c1 * prev, b2 + c2 * prev, b3 + c3 * prev}};
}

// Incomplete Cholesky preconditioner (modified with NPCOND 1, plain with any
// NPCOND other than 2). The factor is built in the first inner iteration,
// in one pass with the first forward substitution; the forward substitution
// of each later inner iteration rides along the residual update of the one
// before. Both substitutions go two cells at a time: the chain from cell to
// cell is their whole cost, and folding the first cell into the second
// halves it while the chained value stays in a register.
class IncompleteCholesky {
public:
    using Factor = PCGMODULE::PCGFACTOR::real;

    IncompleteCholesky(const Grid& g, const Ranges& rs, const int* ib, const float* hc, const float* cr,
                       const float* cc, const float* cv, const float* res, double* vec, double* zres, float* pdiag,
                       PCGMODULE::PCGFACTOR& f, bool modified, bool scaled, double relax)
        : g_(g),
          rs_(rs),
          ib_(ib),
          hc_(hc),
          cr_(cr),
          cc_(cc),
          cv_(cv),
          res_(res),
          vec_(vec),
          zres_(zres),
          pdiag_(pdiag),
          dinv_(f.dinv.data()),
          ur_(f.ur.data()),
          uc_(f.uc.data()),
          uv_(f.uv.data()),
          modified_(modified),
          scaled_(scaled),
          relax_(relax) {}
    IncompleteCholesky(const IncompleteCholesky&) = delete;
    IncompleteCholesky& operator=(const IncompleteCholesky&) = delete;

    // Factor and first forward substitution in one pass; the pass starts
    // over with a larger diagonal perturbation while the factor diagonal
    // changes sign. False when the perturbation would exceed 0.5.
    bool start() {
        const idx nc = g_.nc, nr = g_.nr, nl = g_.nl, npl = g_.npl, ncells = g_.ncells;
        const int* ib = ib_;
        const float* hc = hc_;
        const float* cr = cr_;
        const float* cc = cc_;
        const float* cv = cv_;
        const float* res = res_;
        double* vec = vec_;
        float* pdiag = pdiag_;
        Factor* dinv = dinv_;
        Factor* ur = ur_;
        Factor* uc = uc_;
        Factor* uv = uv_;
        double perturb = 0.0;
        float sign_ref = 0.0f;
        idx n = 0;
        while (n < ncells) {
            if (ib[n] <= 0) {
                // A cell without an equation enters its neighbours' sums
                // with a zero diagonal and a zero value.
                pdiag[n] = 0.0f;
                vec[n] = 0.0;
                dinv[n] = Factor(0);
                ur[n] = Factor(0);
                uc[n] = Factor(0);
                if (n < ncells - npl) uv[n] = Factor(0);
                ++n;
                continue;
            }
            const idx k = n / npl;
            const idx r = n % npl;
            const idx i = r / nc;
            const idx j = r % nc;
            // Forward substitution, the same arithmetic as later.
            double v = res[n];
            if (k > 0) v -= uv[n - npl] * vec[n - npl];
            if (i > 0) v -= uc[n - nc] * vec[n - nc];
            if (j > 0) v -= ur[n - 1] * vec[n - 1];
            vec[n] = v;

            double csum = 0.0;
            if (k > 0) csum += cv[n - npl];
            if (i > 0) csum += cc[n - nc];
            if (j > 0) csum += cr[n - 1];
            if (j < nc - 1) csum += cr[n];
            if (i < nr - 1) csum += cc[n];
            if (k < nl - 1) csum += cv[n];
            const double diag = scaled_ ? -1.0 : static_cast<double>(hc[n]) - csum;
            const bool bottom = k == nl - 1;
            double sq = 0.0;
            double mods = 0.0;
            if (n - 1 >= 0 && pdiag[n - 1] != 0.0f) {
                const double c = cr[n - 1];
                const double pd = pdiag[n - 1];
                sq += c * c / pd;
                if (modified_) {
                    const double cvm = (bottom && i + j > 0) ? 0.0 : static_cast<double>(cv[n - 1]);
                    mods += (static_cast<double>(cc[n - 1]) + cvm) * c / pd;
                }
            }
            if (n - nc >= 0 && pdiag[n - nc] != 0.0f) {
                const double c = cc[n - nc];
                const double pd = pdiag[n - nc];
                sq += c * c / pd;
                if (modified_) {
                    const double cvm = (bottom && i > 0) ? 0.0 : static_cast<double>(cv[n - nc]);
                    mods += (static_cast<double>(cr[n - nc]) + cvm) * c / pd;
                }
            }
            if (n - npl >= 0 && pdiag[n - npl] != 0.0f) {
                const double c = cv[n - npl];
                const double pd = pdiag[n - npl];
                sq += c * c / pd;
                if (modified_) {
                    mods += (static_cast<double>(cr[n - npl]) + static_cast<double>(cc[n - npl])) * c / pd;
                }
            }
            const float pd = static_cast<float>((1.0 + perturb) * diag - sq - relax_ * mods);
            pdiag[n] = pd;
            if (sign_ref == 0.0f && pd != 0.0f) sign_ref = pd;
            if (static_cast<double>(pd) * static_cast<double>(sign_ref) <= 0.0) {
                perturb = 1.5 * perturb + 0.001;
                if (perturb > 0.5) return false;
                n = 0;
                continue;
            }
            const double pdd = pd;
            dinv[n] = static_cast<Factor>(1.0 / pdd);
            ur[n] = static_cast<Factor>(cr[n] / pdd);
            uc[n] = static_cast<Factor>(cc[n] / pdd);
            if (!bottom) uv[n] = static_cast<Factor>(cv[n] / pdd);
            ++n;
        }
        return true;
    }

    // Forward substitution of the cells [a, b), whose earlier neighbours are
    // done. Cells without an equation need no test: their couplings are 0.
    void forward(idx a, idx b) { run_within(rs_, a, b, fwd_); }

    // Back substitution with the inner product of residual and
    // preconditioned residual on the way.
    double finish() {
        bwd_.sum = 0.0;
        for (int s = rs_.n - 1; s >= 0; --s) run(rs_.r[static_cast<std::size_t>(s)], bwd_);
        return bwd_.sum;
    }

private:
    struct Forward {
        const IncompleteCholesky* f;
        template <int LO, int HI>
        void operator()(idx a, idx b) const {
            const idx nc = f->g_.nc, npl = f->g_.npl;
            const float* __restrict res = f->res_;
            double* __restrict vec = f->vec_;
            const Factor* __restrict ur = f->ur_;
            const Factor* __restrict uc = f->uc_;
            const Factor* __restrict uv = f->uv_;
            auto part = [&](idx n) {
                double v = res[n];
                if constexpr (LO >= 3) v -= uv[n - npl] * vec[n - npl];
                if constexpr (LO >= 2) v -= uc[n - nc] * vec[n - nc];
                return v;
            };
            double prev = 0.0;
            if constexpr (LO >= 1) prev = vec[a - 1];
            idx n = a;
            if constexpr (LO >= 1) {
                // A group needs the previous row outside it.
                if (nc >= 4) {
                    for (; n + 3 < b; n += 4) {
                        const Chain4 v = chain4({part(n), part(n + 1), part(n + 2), part(n + 3)},
                                                {ur[n - 1], ur[n], ur[n + 1], ur[n + 2]}, prev);
                        for (int i = 0; i < 4; ++i) vec[n + i] = v.v[i];
                        prev = v.v[3];
                    }
                }
                if (nc >= 2) {
                    for (; n + 1 < b; n += 2) {
                        const double a0 = part(n);
                        const double a1 = part(n + 1);
                        const double k0 = ur[n - 1];
                        const double k1 = ur[n];
                        const double v0 = a0 - k0 * prev;
                        const double v1 = (a1 - k1 * a0) + (k1 * k0) * prev;
                        vec[n] = v0;
                        vec[n + 1] = v1;
                        prev = v1;
                    }
                }
            }
            for (; n < b; ++n) {
                double v = part(n);
                if constexpr (LO >= 1) v -= ur[n - 1] * prev;
                vec[n] = v;
                prev = v;
            }
        }
    };

    struct Backward {
        const IncompleteCholesky* f;
        double sum = 0.0;
        template <int LO, int HI>
        void operator()(idx a, idx b) {
            const idx nc = f->g_.nc, npl = f->g_.npl;
            const float* __restrict res = f->res_;
            const double* __restrict vec = f->vec_;
            double* __restrict zres = f->zres_;
            const Factor* __restrict dinv = f->dinv_;
            const Factor* __restrict ur = f->ur_;
            const Factor* __restrict uc = f->uc_;
            const Factor* __restrict uv = f->uv_;
            auto part = [&](idx n) {
                double z = dinv[n] * vec[n];
                if constexpr (HI >= 3) z -= uv[n] * zres[n + npl];
                if constexpr (HI >= 2) z -= uc[n] * zres[n + nc];
                return z;
            };
            double acc0 = 0.0;
            double acc1 = 0.0;
            double next = 0.0;
            if constexpr (HI >= 1) next = zres[b];
            idx n = b - 1;
            if constexpr (HI >= 1) {
                if (nc >= 4) {
                    for (; n - 3 >= a; n -= 4) {
                        const Chain4 z = chain4({part(n), part(n - 1), part(n - 2), part(n - 3)},
                                                {ur[n], ur[n - 1], ur[n - 2], ur[n - 3]}, next);
                        for (int i = 0; i < 4; ++i) zres[n - i] = z.v[i];
                        next = z.v[3];
                        acc0 += static_cast<double>(res[n]) * z.v[0] + static_cast<double>(res[n - 2]) * z.v[2];
                        acc1 += static_cast<double>(res[n - 1]) * z.v[1] + static_cast<double>(res[n - 3]) * z.v[3];
                    }
                }
                if (nc >= 2) {
                    for (; n - 1 >= a; n -= 2) {
                        const double a0 = part(n);
                        const double a1 = part(n - 1);
                        const double k0 = ur[n];
                        const double k1 = ur[n - 1];
                        const double z0 = a0 - k0 * next;
                        const double z1 = (a1 - k1 * a0) + (k1 * k0) * next;
                        zres[n] = z0;
                        zres[n - 1] = z1;
                        next = z1;
                        acc0 += static_cast<double>(res[n]) * z0;
                        acc1 += static_cast<double>(res[n - 1]) * z1;
                    }
                }
            }
            for (; n >= a; --n) {
                double z = part(n);
                if constexpr (HI >= 1) z -= ur[n] * next;
                zres[n] = z;
                next = z;
                acc0 += static_cast<double>(res[n]) * z;
            }
            sum += acc0 + acc1;
        }
    };

    const Grid& g_;
    const Ranges& rs_;
    const int* ib_;
    const float* hc_;
    const float* cr_;
    const float* cc_;
    const float* cv_;
    const float* res_;
    double* vec_;
    double* zres_;
    float* pdiag_;
    Factor* dinv_;
    Factor* ur_;
    Factor* uc_;
    Factor* uv_;
    bool modified_;
    bool scaled_;
    double relax_;
    Forward fwd_{this};
    Backward bwd_{this};
};

}  // namespace pcg7_detail
