// The conjugate-gradient solve of one outer iteration (PCG7AP) and the step
// of the polynomial preconditioner (SPCG7E).
//
// PCG7AP prepares the equations (inactive and isolated cells, residuals,
// scaling), hands the inner iterations to the shared Krylov kernel with the
// seven-point matrix and one of the two preconditioners below, and keeps the
// solver's record, damping and report around it.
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
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "krylov_kernel.hpp"
#include "listing_out.hpp"
#include "pcg7.hpp"

namespace {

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

Ranges make_ranges(const Grid& g) {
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

// Polynomial preconditioner: three steps of SPCG7E from the residual.
class Polynomial {
public:
    Polynomial(const vesk::Array<int, 3>& IBOUND, std::span<const float> PCRES, const vesk::Array<float, 3>& HCOEF,
               const vesk::Array<float, 3>& CONDR, const vesk::Array<float, 3>& CONDC,
               const vesk::Array<float, 3>& CONDV, vesk::Array<double, 3>& PCVEC, vesk::Array<double, 3>& PCZRES,
               std::array<float, 3> C, int KSCAL, int NUMCOL, int NUMROW, int NLAY, int NCELLS)
        : IBOUND_(IBOUND),
          PCRES_(PCRES),
          HCOEF_(HCOEF),
          CONDR_(CONDR),
          CONDC_(CONDC),
          CONDV_(CONDV),
          PCVEC_(PCVEC),
          PCZRES_(PCZRES),
          C_(C),
          KSCAL_(KSCAL),
          NUMCOL_(NUMCOL),
          NUMROW_(NUMROW),
          NLAY_(NLAY),
          NCELLS_(NCELLS) {}

    bool start() { return true; }
    void forward(idx, idx) {}

    double finish() {
        const idx ncells = static_cast<idx>(PCRES_.size());
        const float* res = PCRES_.data();
        double* vec = PCVEC_.data();
        const double* zres = PCZRES_.data();
        const int* ib = IBOUND_.data();
        for (idx n = 0; n < ncells; ++n) vec[n] = res[n];
        SPCG7E(IBOUND_, PCRES_, HCOEF_, CONDR_, CONDC_, CONDV_, PCVEC_, PCZRES_, C_[0], KSCAL_, NUMCOL_, NUMROW_,
               NLAY_, NCELLS_);
        SPCG7E(IBOUND_, PCRES_, HCOEF_, CONDR_, CONDC_, CONDV_, PCZRES_, PCVEC_, C_[1], KSCAL_, NUMCOL_, NUMROW_,
               NLAY_, NCELLS_);
        SPCG7E(IBOUND_, PCRES_, HCOEF_, CONDR_, CONDC_, CONDV_, PCVEC_, PCZRES_, C_[2], KSCAL_, NUMCOL_, NUMROW_,
               NLAY_, NCELLS_);
        double rz = 0.0;
        for (idx n = 0; n < ncells; ++n) {
            if (ib[n] > 0) rz += static_cast<double>(res[n]) * zres[n];
        }
        return rz;
    }

private:
    const vesk::Array<int, 3>& IBOUND_;
    std::span<const float> PCRES_;
    const vesk::Array<float, 3>& HCOEF_;
    const vesk::Array<float, 3>& CONDR_;
    const vesk::Array<float, 3>& CONDC_;
    const vesk::Array<float, 3>& CONDV_;
    vesk::Array<double, 3>& PCVEC_;
    vesk::Array<double, 3>& PCZRES_;
    std::array<float, 3> C_;
    int KSCAL_;
    int NUMCOL_, NUMROW_, NLAY_, NCELLS_;
};

// The matrix scaled to -1 on its diagonal, in place, for the polynomial
// preconditioner: HCOEF holds the full diagonal meanwhile. undo() brings
// conductances, heads and HCOEF back; it runs on every way out of the call,
// so a failed solve leaves no scaled matrix behind.
class Scaling {
public:
    Scaling(const Grid& g, const int* ib, float* hc, float* cr, float* cc, float* cv, double* hnew,
            const float* hcsav)
        : g_(g), ib_(ib), hc_(hc), cr_(cr), cc_(cc), cv_(cv), hnew_(hnew), hcsav_(hcsav) {}
    Scaling(const Scaling&) = delete;
    Scaling& operator=(const Scaling&) = delete;
    ~Scaling() { undo(); }

    void apply(float* res) {
        const idx nc = g_.nc, npl = g_.npl, ncells = g_.ncells;
        active_ = true;
        for (idx n = 0; n < ncells; ++n) {
            if (ib_[n] == 0) continue;
            const float d = std::sqrt(-hc_[n]);
            if (n < ncells - nc && cc_[n] > 0.0f) {
                cc_[n] = static_cast<float>(cc_[n] / (static_cast<double>(d) * std::sqrt(-hc_[n + nc])));
            }
            if (cr_[n] > 0.0f) {
                cr_[n] = static_cast<float>(cr_[n] / (static_cast<double>(d) * std::sqrt(-hc_[n + 1])));
            }
            if (n < ncells - npl && cv_[n] > 0.0f) {
                cv_[n] = static_cast<float>(cv_[n] / (static_cast<double>(d) * std::sqrt(-hc_[n + npl])));
            }
            hnew_[n] *= d;
            res[n] = static_cast<float>(res[n] / static_cast<double>(d));
        }
    }

    void undo() {
        if (!active_) return;
        active_ = false;
        const idx nc = g_.nc, npl = g_.npl, ncells = g_.ncells;
        for (idx n = 0; n < ncells; ++n) {
            if (ib_[n] == 0) continue;
            const float d = std::sqrt(-hc_[n]);
            if (n < ncells - nc && cc_[n] > 0.0f) {
                cc_[n] = static_cast<float>(cc_[n] * (static_cast<double>(d) * std::sqrt(-hc_[n + nc])));
            }
            if (n < ncells - 1 && cr_[n] > 0.0f) {
                cr_[n] = static_cast<float>(cr_[n] * (static_cast<double>(d) * std::sqrt(-hc_[n + 1])));
            }
            if (n < ncells - npl && cv_[n] > 0.0f) {
                cv_[n] = static_cast<float>(cv_[n] * (static_cast<double>(d) * std::sqrt(-hc_[n + npl])));
            }
            hnew_[n] /= d;
        }
        std::copy_n(hcsav_, ncells, hc_);
    }

private:
    const Grid& g_;
    const int* ib_;
    float* hc_;
    float* cr_;
    float* cc_;
    float* cv_;
    double* hnew_;
    const float* hcsav_;
    bool active_ = false;
};

// A solve that cannot go on: the two lines of its reason to the listing and
// the error flag for the caller, which ends the run.
void solve_failed(int IOUT, int& IERR, std::string_view line1, std::string_view line2) {
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, line1);
    listing_out::line(IOUT, line2);
    IERR = 1;
}

void write_cell_line(int iout, const std::string& head, const Grid& g, idx n) {
    int k = 0, i = 0, j = 0;
    if (n >= 0) g.cell(n, k, i, j);
    listing_out::lines(iout, "(/,A,3I6,/,' (PCG7AP)')", {head, k, i, j});
}

// Inactive cells: no conductance to or from them, no equation.
void pcg_clear_inactive(const Grid& g, const int* ib, float* cr, float* cc, float* cv, float* hc, float* rs) {
    const idx nc = g.nc;
    const idx npl = g.npl;
    const idx ncells = g.ncells;
    for (idx n = 0; n < ncells; ++n) {
        if (ib[n] != 0) continue;
        cc[n] = 0.0f;
        cr[n] = 0.0f;
        if (n < ncells - npl) cv[n] = 0.0f;
        if (n >= 1) cr[n - 1] = 0.0f;
        if (n >= nc) cc[n - nc] = 0.0f;
        if (n >= npl) cv[n - npl] = 0.0f;
        hc[n] = 0.0f;
        rs[n] = 0.0f;
    }
}

// Residuals, removal of isolated cells and (scaled matrix) the full
// diagonal in HCOEF.
void pcg_residuals(const Grid& g, int* ib, float* cr, float* cc, const float* cv, float* hc, float* rs,
                   double* hnew, float* res, int KSCAL, float HDRYC, int IOUT, std::vector<int>* ISOLATED) {
    const idx nc = g.nc;
    const idx nr = g.nr;
    const idx nl = g.nl;
    const idx npl = g.npl;
    for (idx k = 0; k < nl; ++k) {
        for (idx i = 0; i < nr; ++i) {
            for (idx j = 0; j < nc; ++j) {
                const idx n = k * npl + i * nc + j;
                if (ib[n] == 0) {
                    res[n] = 0.0f;
                    continue;
                }
                if (i == nr - 1) cc[n] = 0.0f;
                if (j == nc - 1) cr[n] = 0.0f;
                const double h = hnew[n];
                double cab = 0.0, cpr = 0.0, cpc = 0.0, cnc = 0.0, cnr = 0.0, cbe = 0.0;
                double fab = 0.0, fpr = 0.0, fpc = 0.0, fnc = 0.0, fnr = 0.0, fbe = 0.0;
                if (k > 0) {
                    cab = cv[n - npl];
                    fab = cab * (hnew[n - npl] - h);
                }
                if (i > 0) {
                    cpr = cc[n - nc];
                    fpr = cpr * (hnew[n - nc] - h);
                }
                if (j > 0) {
                    cpc = cr[n - 1];
                    fpc = cpc * (hnew[n - 1] - h);
                }
                if (j < nc - 1) {
                    cnc = cr[n];
                    fnc = cnc * (hnew[n + 1] - h);
                }
                if (i < nr - 1) {
                    cnr = cc[n];
                    fnr = cnr * (hnew[n + nc] - h);
                }
                if (k < nl - 1) {
                    cbe = cv[n];
                    fbe = cbe * (hnew[n + npl] - h);
                }
                const double csum = cab + cpr + cpc + cnc + cnr + cbe;
                if (csum == 0.0) {
                    if (ISOLATED != nullptr) {
                        ISOLATED->insert(ISOLATED->end(), {static_cast<int>(k) + 1, static_cast<int>(i) + 1,
                                                           static_cast<int>(j) + 1, ib[n]});
                    }
                    ib[n] = 0;
                    rs[n] = 0.0f;
                    hc[n] = 0.0f;
                    hnew[n] = HDRYC;
                    res[n] = 0.0f;
                    write_cell_line(IOUT, " ISOLATED CELL IS BEING ELIMINATED (LAYER,ROW,COL):", g, n);
                    continue;
                }
                const double hc0 = hc[n];
                if (KSCAL == 1) hc[n] = static_cast<float>(hc0 - csum);
                if (ib[n] < 0) {
                    res[n] = 0.0f;
                } else {
                    res[n] = static_cast<float>(static_cast<double>(rs[n]) - fab - fpr - fpc - hc0 * h - fnc - fnr -
                                                fbe);
                }
            }
        }
    }
}

// The largest absolute row sum of the matrix over active cells: the bound
// of its eigenvalues the polynomial preconditioner is built on.
float pcg_row_sum_bound(const Grid& g, const int* ib, const float* hc, const float* cr, const float* cc,
                        const float* cv, int KSCAL) {
    const idx nc = g.nc;
    const idx nr = g.nr;
    const idx nl = g.nl;
    const idx npl = g.npl;
    float B = 0.0f;
    for (idx k = 0; k < nl; ++k) {
        for (idx i = 0; i < nr; ++i) {
            for (idx j = 0; j < nc; ++j) {
                const idx n = k * npl + i * nc + j;
                if (ib[n] <= 0) continue;
                double s = KSCAL == 1 ? 1.0 : std::fabs(static_cast<double>(hc[n]));
                if (k > 0) s += std::fabs(cv[n - npl]);
                if (i > 0) s += std::fabs(cc[n - nc]);
                if (j > 0) s += std::fabs(cr[n - 1]);
                if (j < nc - 1) s += std::fabs(cr[n]);
                if (i < nr - 1) s += std::fabs(cc[n]);
                if (k < nl - 1) s += std::fabs(cv[n]);
                B = std::max(B, static_cast<float>(s));
            }
        }
    }
    return B;
}

// The console line of the call and, at the end of a time step's solves,
// the listing's summary and (as asked) the record of maxima.
void pcg_report(vesk::Array<float, 1>& PCDHMAX, vesk::Array<int, 2>& PCDHCEL, vesk::Array<float, 1>& PCRSMAX,
                vesk::Array<int, 2>& PCRSCEL, vesk::Array<int, 1>& PCFIRST, int& PCNITS, int ISOLCNV, int ITERNC,
                int KSTEPC, int IPERDAT, int PCPRINV, int MXITER, int ITER1, int NPCOND, int NTSTEP, int NUMCOL,
                int NUMROW, int IOUT, int PCMUTE, float B) {
    const int nrec = static_cast<int>(PCDHMAX.size());
    const int e = std::min(PCNITS, nrec);
    listing_out::lines(
        0, "(1X,'stress per. =',I4,' step =',I4,'  iter =',I5,' dh =',G12.3,' cell=(',I3,',',I4,',',I4,')')",
        {IPERDAT, KSTEPC, PCNITS, PCDHMAX(e), PCDHCEL(1, e), PCDHCEL(2, e), PCDHCEL(3, e)});
    listing_out::lines(0, "(41X,'rc =',G12.4,' cell=(',I3,',',I4,',',I4,')')",
                       {PCRSMAX(e), PCRSCEL(1, e), PCRSCEL(2, e), PCRSCEL(3, e)});

    if (ISOLCNV == 1 || ITERNC == MXITER) {
        if (PCMUTE < 2) {
            if (KSTEPC == 1) {
                listing_out::line(IOUT, " ");
                listing_out::line(IOUT, " ");
            }
            listing_out::lines(
                IOUT,
                "(I6,' CALLS TO PCG ROUTINE FOR TIME STEP',I4,' IN STRESS PERIOD ',I4,/,I6,' TOTAL ITERATIONS')",
                {ITERNC, KSTEPC, IPERDAT, PCNITS});
            const bool multiple = PCPRINV > 0 && KSTEPC % PCPRINV == 0;
            if (PCMUTE < 1 && (ISOLCNV == 0 || KSTEPC == NTSTEP || multiple)) {
                SPCG7P(PCDHMAX, PCDHCEL, PCRSMAX, PCRSCEL, ITER1, PCNITS, MXITER, IOUT, NPCOND, B, PCFIRST, PCMUTE,
                       NUMCOL, NUMROW);
            }
        } else if (PCMUTE == 3 && ISOLCNV == 0) {
            SPCG7P(PCDHMAX, PCDHCEL, PCRSMAX, PCRSCEL, ITER1, PCNITS, MXITER, IOUT, NPCOND, B, PCFIRST, 0, NUMCOL,
                   NUMROW);
        }
        PCNITS = 0;
    }
}

// Each inner iteration: damped maxima in the record, closure criteria,
// the end of the inner iterations.
struct PcgMonitor {
    const Grid& g;
    const float* hc;
    vesk::Array<float, 1>& PCDHMAX;
    vesk::Array<int, 2>& PCDHCEL;
    vesk::Array<float, 1>& PCRSMAX;
    vesk::Array<int, 2>& PCRSCEL;
    vesk::Array<int, 1>& PCFIRST;
    int& PCNITS;
    int& ISOLCNV;
    int KSCAL;
    int MXITER;
    float DAMPF;
    float PCHCLOS;
    float PCRCLOS;
    int nrec;
    int iclose = 0;
    // Cells of the maxima, kept from one inner iteration to the next; -1
    // until a nonzero value is found (shown as cell 0,0,0).
    idx dh_cell = -1;
    idx rs_cell = -1;

    bool operator()(const krylov::Step& st) {
        ++PCNITS;
        float dhmax = 0.0f;
        float rsmax = 0.0f;
        if (st.dx_cell >= 0 && st.dx != 0.0) {
            dhmax = std::fabs(st.dx) >= static_cast<double>(FLT_MAX)
                        ? std::copysign(0.9999f * FLT_MAX, static_cast<float>(st.dx))
                        : static_cast<float>(st.dx);
            dh_cell = st.dx_cell;
        }
        if (st.r_cell >= 0) {
            rsmax = static_cast<float>(st.r);
            rs_cell = st.r_cell;
        }
        if (KSCAL == 1) {
            if (dh_cell >= 0) dhmax /= std::sqrt(-hc[dh_cell]);
            if (rs_cell >= 0) rsmax *= std::sqrt(-hc[rs_cell]);
        }
        dhmax *= DAMPF;
        rsmax *= DAMPF;
        const bool met = std::fabs(dhmax) <= PCHCLOS && std::fabs(rsmax) <= PCRCLOS;
        if (met) {
            iclose = 1;
            if (MXITER == 1 || st.inner == 1) ISOLCNV = 1;
        }

        // Record entry; a full record keeps overwriting its last entry.
        const int e = std::min(PCNITS, nrec);
        int k = 0, i = 0, j = 0;
        PCDHMAX(e) = dhmax;
        if (dh_cell >= 0) g.cell(dh_cell, k, i, j);
        PCDHCEL(1, e) = k;
        PCDHCEL(2, e) = i;
        PCDHCEL(3, e) = j;
        PCRSMAX(e) = rsmax;
        k = i = j = 0;
        if (rs_cell >= 0) g.cell(rs_cell, k, i, j);
        PCRSCEL(1, e) = k;
        PCRSCEL(2, e) = i;
        PCRSCEL(3, e) = j;
        PCFIRST(e) = st.inner == 1 ? 1 : 0;

        return MXITER == 1 ? ISOLCNV == 1 : iclose == 1;
    }
};

}  // namespace

void SPCG7E(const vesk::Array<int, 3>& IBOUND, std::span<const float> PCRES, const vesk::Array<float, 3>& HCOEF,
            const vesk::Array<float, 3>& CONDR, const vesk::Array<float, 3>& CONDC,
            const vesk::Array<float, 3>& CONDV, const vesk::Array<double, 3>& VIN, vesk::Array<double, 3>& VOUT,
            float C, int KSCAL, int NUMCOL, int NUMROW, int NLAY, int NCELLS) {
    const Grid g(NUMCOL, NUMROW, NLAY);
    (void)NCELLS;
    const int* ib = IBOUND.data();
    const float* res = PCRES.data();
    const float* hc = HCOEF.data();
    const float* cr = CONDR.data();
    const float* cc = CONDC.data();
    const float* cv = CONDV.data();
    const double* vin = VIN.data();
    double* vout = VOUT.data();
    const idx nc = g.nc;
    const idx npl = g.npl;
    const bool scaled = KSCAL == 1;
    // A constant-head neighbour contributes nothing.
    auto nb = [&](idx m) { return ib[m] >= 0 ? vin[m] : 0.0; };
    auto kernel = [&]<int LO, int HI>(idx a, idx b) {
        for (idx n = a; n < b; ++n) {
            double s = static_cast<double>(C * res[n]);
            if constexpr (LO >= 3) s += static_cast<double>(cv[n - npl]) * nb(n - npl);
            if constexpr (LO >= 2) s += static_cast<double>(cc[n - nc]) * nb(n - nc);
            if constexpr (LO >= 1) s += static_cast<double>(cr[n - 1]) * nb(n - 1);
            s += scaled ? -vin[n] : static_cast<double>(hc[n]) * vin[n];
            if constexpr (HI >= 1) s += static_cast<double>(cr[n]) * nb(n + 1);
            if constexpr (HI >= 2) s += static_cast<double>(cc[n]) * nb(n + nc);
            if constexpr (HI >= 3) s += static_cast<double>(cv[n]) * nb(n + npl);
            vout[n] = ib[n] > 0 ? s : 0.0;
        }
    };
    const Ranges rs = make_ranges(g);
    for (int s = 0; s < rs.n; ++s) run(rs.r[static_cast<std::size_t>(s)], kernel);
}

void PCG7AP(vesk::Array<double, 3>& HNEW, vesk::Array<int, 3>& IBOUND, vesk::Array<float, 3>& CONDR,
            vesk::Array<float, 3>& CONDC, vesk::Array<float, 3>& CONDV, vesk::Array<float, 3>& HCOEF,
            vesk::Array<float, 3>& RSIDE, vesk::Array<double, 3>& PCVEC, vesk::Array<double, 3>& PCZRES,
            vesk::Array<double, 3>& PCDIR, vesk::Array<float, 3>& PCDIAG, vesk::Array<float, 1>& PCDHMAX,
            vesk::Array<int, 2>& PCDHCEL, vesk::Array<float, 1>& PCRSMAX, vesk::Array<int, 2>& PCRSCEL,
            int ITERNC, int& PCNITS, float PCHCLOS, float PCRCLOS, int& ISOLCNV, int KSTEPC, int IPERDAT,
            int PCPRINV, int MXITER, int ITER1, int NPCOND, int PCBPOPT, int NTSTEP, int NUMCOL, int NUMROW,
            int NLAY, int NCELLS, float& PCRELAX, int IOUT, int PCMUTE, vesk::Array<int, 1>& PCFIRST,
            float PCDAMPS, std::span<float> PCRES, vesk::Array<float, 3>& PCHCSAV, int& IERR,
            vesk::Array<double, 3>& PCHSTART, float PCDAMPT, int ISSPER, float HDRYC,
            PCGMODULE::PCGFACTOR& pcdinv, std::vector<int>* ISOLATED) {
    if (ISOLATED != nullptr) ISOLATED->clear();
    const Grid g(NUMCOL, NUMROW, NLAY);
    const idx ncells = g.ncells;

    double* hnew = HNEW.data();
    int* ib = IBOUND.data();
    float* cr = CONDR.data();
    float* cc = CONDC.data();
    float* cv = CONDV.data();
    float* hc = HCOEF.data();
    float* rs = RSIDE.data();
    double* vec = PCVEC.data();
    double* zres = PCZRES.data();
    double* dir = PCDIR.data();
    float* pdiag = PCDIAG.data();
    float* res = PCRES.data();

    // ---- set-up of the call
    const float DAMPF = ISSPER != 0 ? PCDAMPS : PCDAMPT;
    if (NPCOND != 1) PCRELAX = 1.0f;
    const int KSCAL = NPCOND == 2 ? 1 : 0;
    if (KSCAL == 1) std::copy_n(hc, ncells, PCHCSAV.data());
    // The incomplete-Cholesky solve writes every cell of PCVEC, PCZRES and
    // PCDIAG before reading it (the factor pass gives cells without an
    // equation their zeros); the polynomial steps read PCVEC and PCZRES
    // from the start. The first direction is the preconditioned residual
    // plus zero times the old one, which must therefore be a number.
    if (NPCOND == 2) {
        std::fill_n(vec, ncells, 0.0);
        std::fill_n(zres, ncells, 0.0);
    }
    std::fill_n(dir, ncells, 0.0);
    // Damping blends the heads with those the call started from; a factor
    // of 1 keeps the new heads as they are, so neither copy nor blend is
    // needed.
    const bool damped = MXITER > 1 && DAMPF != 1.0f;
    if (damped) {
        if (static_cast<idx>(PCHSTART.size()) != ncells) PCHSTART.allocate(NUMCOL, NUMROW, NLAY);
        std::copy_n(hnew, ncells, PCHSTART.data());
    }

    pcg_clear_inactive(g, ib, cr, cc, cv, hc, rs);
    pcg_residuals(g, ib, cr, cc, cv, hc, rs, hnew, res, KSCAL, HDRYC, IOUT, ISOLATED);

    // Scaling to a diagonal of -1; undone when the call ends, whichever way.
    Scaling scaling(g, ib, hc, cr, cc, cv, hnew, PCHCSAV.data());
    if (KSCAL == 1) scaling.apply(res);

    // Polynomial coefficients.
    float B = 0.0f, C1 = 0.0f, C2 = 0.0f, C3 = 0.0f;
    if (NPCOND == 2) {
        B = PCBPOPT == 2 ? 2.0f : pcg_row_sum_bound(g, ib, hc, cr, cc, cv, KSCAL);
        C1 = 9.0f * 0.25f * B;
        C2 = 27.0f * 0.0625f * B * B;
        C3 = 15.0f * 0.03125f * B * B * B;
    }

    if (ITERNC == 1) PCNITS = 0;
    ISOLCNV = 0;
    PcgMonitor monitor{g, hc, PCDHMAX, PCDHCEL, PCRSMAX, PCRSCEL, PCFIRST, PCNITS, ISOLCNV, KSCAL, MXITER, DAMPF,
                       PCHCLOS, PCRCLOS, static_cast<int>(PCDHMAX.size())};

    // ---- inner iterations
    const Ranges ranges = make_ranges(g);
    Stencil7 matrix(g, ranges, ib, hc, cr, cc, cv, KSCAL == 1);
    krylov::Vectors<float> v;
    v.x = hnew;
    v.r = res;
    v.z = zres;
    v.p = dir;
    v.q = vec;
    v.n = ncells;
    krylov::Settings ks;
    ks.max_inner = std::max(ITER1, 1);
    ks.unit_step_on_zero_curvature = MXITER != 1;
    const krylov::Reductions reductions = krylov::local_reductions();
    krylov::Outcome outcome;
    if (NPCOND == 2) {
        Polynomial pre(IBOUND, PCRES, HCOEF, CONDR, CONDC, CONDV, PCVEC, PCZRES, {C1, C2, C3}, KSCAL, NUMCOL, NUMROW,
                       NLAY, NCELLS);
        outcome = krylov::solve(v, matrix, pre, reductions, ks, monitor);
    } else {
        IncompleteCholesky pre(g, ranges, ib, hc, cr, cc, cv, res, vec, zres, pdiag, pcdinv, NPCOND == 1, KSCAL == 1,
                               PCRELAX);
        outcome = krylov::solve(v, matrix, pre, reductions, ks, monitor);
    }
    // The inner iteration that fails counts, though it leaves no record entry.
    if (outcome == krylov::Outcome::PreconditionerFailed) {
        ++PCNITS;
        solve_failed(IOUT, IERR, " MATRIX IS SEVERELY NON-DIAGONALLY DOMINANT.  CHECK INPUT FILES.",
                     " -- STOP EXECUTION (PCG7AP)");
        return;
    }
    if (outcome == krylov::Outcome::Breakdown) {
        ++PCNITS;
        solve_failed(IOUT, IERR, " CONJUGATE-GRADIENT METHOD FAILED.",
                     " SET MXITER GREATER THAN ONE AND TRY AGAIN.  STOP EXECUTION");
        return;
    }

    // ---- after the inner iterations
    scaling.undo();
    if (damped) {
        const double* hstart = PCHSTART.data();
        const double damp = DAMPF;
        for (idx n = 0; n < ncells; ++n) {
            if (ib[n] > 0) hnew[n] = (1.0 - damp) * hstart[n] + damp * hnew[n];
        }
    }

    pcg_report(PCDHMAX, PCDHCEL, PCRSMAX, PCRSCEL, PCFIRST, PCNITS, ISOLCNV, ITERNC, KSTEPC, IPERDAT, PCPRINV,
               MXITER, ITER1, NPCOND, NTSTEP, NUMCOL, NUMROW, IOUT, PCMUTE, B);
}
