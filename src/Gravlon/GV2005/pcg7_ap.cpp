// The conjugate-gradient solve of one outer iteration (PCG7AP) and the step
// of the polynomial preconditioner (SPCG7E).
//
// The inner iteration is the hot loop of the whole simulator. Its passes
// work on flat storage split into ranges of cells in which the same
// neighbour indices are valid, so a kernel instantiated per range needs no
// per-cell test of the grid edges: after the set-up of a call the
// conductances out of the last column and the last row are 0, so the
// "previous column" of a first column (the last cell of the row before)
// contributes nothing. Only the layer below needs its range, because the
// bottom layer's CONDV is not cleared.
//
// One inner iteration makes three passes over the grid: the back
// substitution (with the inner product), the direction update with the
// matrix-vector product, and the head and residual update with the forward
// substitution of the next inner iteration.
#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fio_format.hpp"
#include "pcg7.hpp"
#include "pcg7_internal.hpp"
#include "vuv7mpiutl.hpp"

namespace {

using idx = std::ptrdiff_t;
using pcg7::detail::put;
using vuv7mpiutl::listing_line;

// A solve that cannot go on: the two lines of its reason to the listing and
// the error flag for the caller, which ends the run.
void solve_failed(int IOUT, int& IERR, std::string_view line1, std::string_view line2) {
    listing_line(IOUT, "");
    listing_line(IOUT, line1);
    listing_line(IOUT, line2);
    IERR = 1;
}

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

// Block of cells: the matrix-vector pass updates the search direction this
// far ahead of itself (plus one layer), so the new direction is still in
// cache when the product reads it; the update pass finds its maxima per
// block.
constexpr idx kBlock = 4096;

void write_cell_line(int iout, const std::string& head, const Grid& g, idx n) {
    int k = 0, i = 0, j = 0;
    if (n >= 0) g.cell(n, k, i, j);
    put(iout, "(/,A,3I6,/,' (PCG7AP)')", {head, k, i, j});
}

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
            PCGMODULE::PCGFACTOR& pcdinv) {
    const Grid g(NUMCOL, NUMROW, NLAY);
    (void)NCELLS;
    const idx nc = g.nc;
    const idx nr = g.nr;
    const idx nl = g.nl;
    const idx npl = g.npl;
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
    float* dinv = pcdinv.dinv.data();
    float* ur = pcdinv.ur.data();
    float* uc = pcdinv.uc.data();
    float* uv = pcdinv.uv.data();
    float* res = PCRES.data();

    // ---- set-up of the call
    const float DAMPF = ISSPER != 0 ? PCDAMPS : PCDAMPT;
    if (NPCOND != 1) PCRELAX = 1.0f;
    const int KSCAL = NPCOND == 2 ? 1 : 0;
    if (KSCAL == 1) std::copy_n(hc, ncells, PCHCSAV.data());
    std::fill_n(vec, ncells, 0.0);
    std::fill_n(zres, ncells, 0.0);
    std::fill_n(dir, ncells, 0.0);
    if (MXITER > 1) std::copy_n(hnew, ncells, PCHSTART.data());
    if (NPCOND != 2) std::fill_n(pdiag, ncells, 0.0f);

    // Inactive cells: no conductance to or from them, no equation.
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

    // Residuals, removal of isolated cells and (scaled matrix) the full
    // diagonal in HCOEF.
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

    // Scaling to a diagonal of -1.
    if (KSCAL == 1) {
        for (idx n = 0; n < ncells; ++n) {
            if (ib[n] == 0) continue;
            const float d = std::sqrt(-hc[n]);
            if (n < ncells - nc && cc[n] > 0.0f) {
                cc[n] = static_cast<float>(cc[n] / (static_cast<double>(d) * std::sqrt(-hc[n + nc])));
            }
            if (cr[n] > 0.0f) {
                cr[n] = static_cast<float>(cr[n] / (static_cast<double>(d) * std::sqrt(-hc[n + 1])));
            }
            if (n < ncells - npl && cv[n] > 0.0f) {
                cv[n] = static_cast<float>(cv[n] / (static_cast<double>(d) * std::sqrt(-hc[n + npl])));
            }
            hnew[n] *= d;
            res[n] = static_cast<float>(res[n] / static_cast<double>(d));
        }
    }

    // Polynomial coefficients.
    float B = 0.0f, C1 = 0.0f, C2 = 0.0f, C3 = 0.0f;
    if (NPCOND == 2) {
        if (PCBPOPT == 2) {
            B = 2.0f;
        } else {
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
        }
        C1 = 9.0f * 0.25f * B;
        C2 = 27.0f * 0.0625f * B * B;
        C3 = 15.0f * 0.03125f * B * B * B;
    }

    if (ITERNC == 1) PCNITS = 0;
    ISOLCNV = 0;
    int iclose = 0;
    int inner = 0;
    float sign_ref = 0.0f;
    double rzold = 0.0;
    // Cells of the maxima, kept from one inner iteration to the next; -1
    // until a nonzero value is found (shown as cell 0,0,0).
    idx dh_cell = -1;
    idx rs_cell = -1;

    const int nrec = static_cast<int>(PCDHMAX.size());
    const Ranges ranges = make_ranges(g);
    const idx lag = nl > 1 ? npl : nc;
    // Two cells at a time need the previous row to lie outside the pair.
    const bool pairs = nc >= 2;

    // ---- inner iterations
    for (;;) {
        ++inner;
        ++PCNITS;
        float dhmax = 0.0f;
        float rsmax = 0.0f;
        double perturb = 0.0;
        double rznew = 0.0;

        if (NPCOND == 2) {
            for (idx n = 0; n < ncells; ++n) vec[n] = res[n];
            SPCG7E(IBOUND, PCRES, HCOEF, CONDR, CONDC, CONDV, PCVEC, PCZRES, C1, KSCAL, NUMCOL, NUMROW, NLAY,
                   NCELLS);
            SPCG7E(IBOUND, PCRES, HCOEF, CONDR, CONDC, CONDV, PCZRES, PCVEC, C2, KSCAL, NUMCOL, NUMROW, NLAY,
                   NCELLS);
            SPCG7E(IBOUND, PCRES, HCOEF, CONDR, CONDC, CONDV, PCVEC, PCZRES, C3, KSCAL, NUMCOL, NUMROW, NLAY,
                   NCELLS);
            for (idx n = 0; n < ncells; ++n) {
                if (ib[n] > 0) rznew += static_cast<double>(res[n]) * zres[n];
            }
        } else {
            if (inner == 1) {
                // Factor and first forward substitution in one pass; the pass
                // starts over with a larger diagonal perturbation while the
                // factor diagonal changes sign.
                const bool modified = NPCOND == 1;
                const double relax = PCRELAX;
                idx n = 0;
                while (n < ncells) {
                    if (ib[n] <= 0) {
                        dinv[n] = 0.0f;
                        ur[n] = 0.0f;
                        uc[n] = 0.0f;
                        uv[n] = 0.0f;
                        ++n;
                        continue;
                    }
                    const idx k = n / npl;
                    const idx r = n % npl;
                    const idx i = r / nc;
                    const idx j = r % nc;
                    // Forward substitution, the same arithmetic as later.
                    double v = res[n];
                    if (k > 0) v -= static_cast<double>(uv[n - npl]) * vec[n - npl];
                    if (i > 0) v -= static_cast<double>(uc[n - nc]) * vec[n - nc];
                    if (j > 0) v -= static_cast<double>(ur[n - 1]) * vec[n - 1];
                    vec[n] = v;

                    double csum = 0.0;
                    if (k > 0) csum += cv[n - npl];
                    if (i > 0) csum += cc[n - nc];
                    if (j > 0) csum += cr[n - 1];
                    if (j < nc - 1) csum += cr[n];
                    if (i < nr - 1) csum += cc[n];
                    if (k < nl - 1) csum += cv[n];
                    const double diag = KSCAL == 1 ? -1.0 : static_cast<double>(hc[n]) - csum;
                    const bool bottom = k == nl - 1;
                    double sq = 0.0;
                    double mods = 0.0;
                    if (n - 1 >= 0 && pdiag[n - 1] != 0.0f) {
                        const double c = cr[n - 1];
                        const double pd = pdiag[n - 1];
                        sq += c * c / pd;
                        if (modified) {
                            const double cvm = (bottom && i + j > 0) ? 0.0 : static_cast<double>(cv[n - 1]);
                            mods += (static_cast<double>(cc[n - 1]) + cvm) * c / pd;
                        }
                    }
                    if (n - nc >= 0 && pdiag[n - nc] != 0.0f) {
                        const double c = cc[n - nc];
                        const double pd = pdiag[n - nc];
                        sq += c * c / pd;
                        if (modified) {
                            const double cvm = (bottom && i > 0) ? 0.0 : static_cast<double>(cv[n - nc]);
                            mods += (static_cast<double>(cr[n - nc]) + cvm) * c / pd;
                        }
                    }
                    if (n - npl >= 0 && pdiag[n - npl] != 0.0f) {
                        const double c = cv[n - npl];
                        const double pd = pdiag[n - npl];
                        sq += c * c / pd;
                        if (modified) {
                            mods += (static_cast<double>(cr[n - npl]) + static_cast<double>(cc[n - npl])) * c / pd;
                        }
                    }
                    const float pd = static_cast<float>((1.0 + perturb) * diag - sq - relax * mods);
                    pdiag[n] = pd;
                    if (sign_ref == 0.0f && pd != 0.0f) sign_ref = pd;
                    if (static_cast<double>(pd) * static_cast<double>(sign_ref) <= 0.0) {
                        perturb = 1.5 * perturb + 0.001;
                        if (perturb > 0.5) {
                            solve_failed(IOUT, IERR, " MATRIX IS SEVERELY NON-DIAGONALLY DOMINANT.  CHECK INPUT FILES.",
                                         " -- STOP EXECUTION (PCG7AP)");
                            return;
                        }
                        n = 0;
                        continue;
                    }
                    const double pdd = pd;
                    dinv[n] = static_cast<float>(1.0 / pdd);
                    ur[n] = static_cast<float>(cr[n] / pdd);
                    uc[n] = static_cast<float>(cc[n] / pdd);
                    uv[n] = bottom ? 0.0f : static_cast<float>(cv[n] / pdd);
                    ++n;
                }
            }
            // Later inner iterations got their forward substitution with the
            // update of the previous one.

            // Back substitution, two cells at a time as the forward one, with
            // the inner product of residual and preconditioned residual on
            // the way.
            auto backward = [&]<int LO, int HI>(idx a, idx b) {
                auto part = [&](idx n) {
                    double z = static_cast<double>(dinv[n]) * vec[n];
                    if constexpr (HI >= 3) z -= static_cast<double>(uv[n]) * zres[n + npl];
                    if constexpr (HI >= 2) z -= static_cast<double>(uc[n]) * zres[n + nc];
                    return z;
                };
                double acc0 = 0.0;
                double acc1 = 0.0;
                double next = 0.0;
                if constexpr (HI >= 1) next = zres[b];
                idx n = b - 1;
                if constexpr (HI >= 1) {
                    if (pairs) {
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
                    if constexpr (HI >= 1) z -= static_cast<double>(ur[n]) * next;
                    zres[n] = z;
                    next = z;
                    acc0 += static_cast<double>(res[n]) * z;
                }
                rznew += acc0 + acc1;
            };
            for (int s = ranges.n - 1; s >= 0; --s) run(ranges.r[static_cast<std::size_t>(s)], backward);
        }

        // New search direction, updated just ahead of the product that reads it.
        const double beta = inner == 1 ? 0.0 : rznew / rzold;
        idx front = 0;
        // beta by value: a reference could alias the stores to dir.
        auto advance = [&, beta](idx upto) {
            upto = std::min(upto, ncells);
            double* d = dir;
            const double* z = zres;
            for (idx m = front; m < upto; ++m) d[m] = beta * d[m] + z[m];
            front = std::max(front, upto);
        };
        double pdotap = 0.0;
        // The product with the search direction, for the matrix as it is or
        // scaled to -1 on its diagonal (SCALED).
        auto product = [&]<bool SCALED, int LO, int HI>(idx a, idx b) {
            double acc = 0.0;
            for (idx x = a; x < b; x += kBlock) {
                const idx y = std::min(x + kBlock, b);
                advance(y + lag);
                for (idx n = x; n < y; ++n) {
                    const double p = dir[n];
                    // A neighbour's share: conductance times the head
                    // difference, or times its head alone when scaled.
                    auto nb = [p](float c, double d) {
                        if constexpr (SCALED) {
                            return static_cast<double>(c) * d;
                        } else {
                            return static_cast<double>(c) * (d - p);
                        }
                    };
                    double s = SCALED ? -p : static_cast<double>(hc[n]) * p;
                    if constexpr (LO >= 3) s += nb(cv[n - npl], dir[n - npl]);
                    if constexpr (LO >= 2) s += nb(cc[n - nc], dir[n - nc]);
                    if constexpr (LO >= 1) s += nb(cr[n - 1], dir[n - 1]);
                    if constexpr (HI >= 1) s += nb(cr[n], dir[n + 1]);
                    if constexpr (HI >= 2) s += nb(cc[n], dir[n + nc]);
                    if constexpr (HI >= 3) s += nb(cv[n], dir[n + npl]);
                    s = ib[n] > 0 ? s : 0.0;
                    vec[n] = s;
                    acc += p * s;
                }
            }
            pdotap += acc;
        };
        auto matvec = [&]<int LO, int HI>(idx a, idx b) { product.template operator()<false, LO, HI>(a, b); };
        auto matvec_scaled = [&]<int LO, int HI>(idx a, idx b) { product.template operator()<true, LO, HI>(a, b); };
        for (int s = 0; s < ranges.n; ++s) {
            if (KSCAL == 1) {
                run(ranges.r[static_cast<std::size_t>(s)], matvec_scaled);
            } else {
                run(ranges.r[static_cast<std::size_t>(s)], matvec);
            }
        }
        advance(ncells);

        double steplen = 0.0;
        if (pdotap == 0.0) {
            if (MXITER == 1) {
                solve_failed(IOUT, IERR, " CONJUGATE-GRADIENT METHOD FAILED.",
                             " SET MXITER GREATER THAN ONE AND TRY AGAIN.  STOP EXECUTION");
                return;
            }
            steplen = 1.0;
        } else {
            steplen = rznew / pdotap;
        }

        // Heads and residuals. Cells without an equation have a zero
        // direction and product, so the pass leaves them as they are
        // without testing them. The largest change and residual are found
        // per block, and their first cell by a second look at the block
        // that holds them.
        double big_dir = 0.0;
        float big_res = 0.0f;
        idx dir_block = -1;
        idx res_block = -1;
        auto note_block = [&](idx x, double mdir, float mres) {
            if (mdir > big_dir) {
                big_dir = mdir;
                dir_block = x;
            }
            if (mres > big_res) {
                big_res = mres;
                res_block = x;
            }
        };
        if (NPCOND != 2 && inner < ITER1) {
            // The forward substitution of the next inner iteration rides
            // along: it waits on the chain from cell to cell and leaves
            // memory idle, so the update costs little here. When the
            // iteration closes now, that substitution is simply not used.
            // Two cells at a time halve the chain (the first folded into the
            // second), and the chained value stays in a register. Cells
            // without an equation need no test: their couplings are 0.
            auto update_forward = [&, steplen]<int LO, int HI>(idx a, idx b) {
                double prev = 0.0;
                if constexpr (LO >= 1) prev = vec[a - 1];
                for (idx x = a; x < b; x += kBlock) {
                    const idx y = std::min(x + kBlock, b);
                    double mdir = 0.0;
                    float mres = 0.0f;
                    auto part = [&](idx n) {
                        const double p = dir[n];
                        hnew[n] += steplen * p;
                        mdir = std::max(mdir, std::fabs(p));
                        const float r = static_cast<float>(static_cast<double>(res[n]) - steplen * vec[n]);
                        res[n] = r;
                        mres = std::max(mres, std::fabs(r));
                        double v = r;
                        if constexpr (LO >= 3) v -= static_cast<double>(uv[n - npl]) * vec[n - npl];
                        if constexpr (LO >= 2) v -= static_cast<double>(uc[n - nc]) * vec[n - nc];
                        return v;
                    };
                    idx n = x;
                    if constexpr (LO >= 1) {
                        if (pairs) {
                            for (; n + 1 < y; n += 2) {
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
                    for (; n < y; ++n) {
                        double v = part(n);
                        if constexpr (LO >= 1) v -= static_cast<double>(ur[n - 1]) * prev;
                        vec[n] = v;
                        prev = v;
                    }
                    note_block(x, mdir, mres);
                }
            };
            for (int s = 0; s < ranges.n; ++s) run(ranges.r[static_cast<std::size_t>(s)], update_forward);
        } else {
            for (idx x = 0; x < ncells; x += kBlock) {
                const idx y = std::min(x + kBlock, ncells);
                double mdir = 0.0;
                float mres = 0.0f;
                for (idx n = x; n < y; ++n) {
                    const double p = dir[n];
                    hnew[n] += steplen * p;
                    const float r = static_cast<float>(static_cast<double>(res[n]) - steplen * vec[n]);
                    res[n] = r;
                    mdir = std::max(mdir, std::fabs(p));
                    mres = std::max(mres, std::fabs(r));
                }
                note_block(x, mdir, mres);
            }
        }
        if (dir_block >= 0) {
            idx n = dir_block;
            while (std::fabs(dir[n]) != big_dir) ++n;
            const double dh = steplen * dir[n];
            if (dh != 0.0) {
                dhmax = std::fabs(dh) >= static_cast<double>(FLT_MAX)
                            ? std::copysign(0.9999f * FLT_MAX, static_cast<float>(dh))
                            : static_cast<float>(dh);
                dh_cell = n;
            }
        }
        if (res_block >= 0) {
            idx n = res_block;
            while (std::fabs(res[n]) != big_res) ++n;
            rsmax = res[n];
            rs_cell = n;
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
            if (MXITER == 1 || inner == 1) ISOLCNV = 1;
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
        PCFIRST(e) = inner == 1 ? 1 : 0;

        const bool done = (MXITER == 1 ? ISOLCNV == 1 : iclose == 1) || inner >= ITER1;
        if (done) break;
        rzold = rznew;
    }

    // ---- after the inner iterations
    if (KSCAL == 1) {
        for (idx n = 0; n < ncells; ++n) {
            if (ib[n] == 0) continue;
            const float d = std::sqrt(-hc[n]);
            if (n < ncells - nc && cc[n] > 0.0f) {
                cc[n] = static_cast<float>(cc[n] * (static_cast<double>(d) * std::sqrt(-hc[n + nc])));
            }
            if (n < ncells - 1 && cr[n] > 0.0f) {
                cr[n] = static_cast<float>(cr[n] * (static_cast<double>(d) * std::sqrt(-hc[n + 1])));
            }
            if (n < ncells - npl && cv[n] > 0.0f) {
                cv[n] = static_cast<float>(cv[n] * (static_cast<double>(d) * std::sqrt(-hc[n + npl])));
            }
            hnew[n] /= d;
        }
    }
    if (MXITER > 1) {
        const double* hstart = PCHSTART.data();
        const double damp = DAMPF;
        for (idx n = 0; n < ncells; ++n) {
            if (ib[n] > 0) hnew[n] = (1.0 - damp) * hstart[n] + damp * hnew[n];
        }
    }

    const int e = std::min(PCNITS, nrec);
    put(0, "(1X,'stress per. =',I4,' step =',I4,'  iter =',I5,' dh =',G12.3,' cell=(',I3,',',I4,',',I4,')')",
        {IPERDAT, KSTEPC, PCNITS, PCDHMAX(e), PCDHCEL(1, e), PCDHCEL(2, e), PCDHCEL(3, e)});
    put(0, "(41X,'rc =',G12.4,' cell=(',I3,',',I4,',',I4,')')",
        {PCRSMAX(e), PCRSCEL(1, e), PCRSCEL(2, e), PCRSCEL(3, e)});

    if (ISOLCNV == 1 || ITERNC == MXITER) {
        if (PCMUTE < 2) {
            if (KSTEPC == 1) {
                listing_line(IOUT, " ");
                listing_line(IOUT, " ");
            }
            put(IOUT, "(I6,' CALLS TO PCG ROUTINE FOR TIME STEP',I4,' IN STRESS PERIOD ',I4,/,I6,' TOTAL ITERATIONS')",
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

    if (KSCAL == 1) std::copy_n(PCHCSAV.data(), ncells, hc);
}
