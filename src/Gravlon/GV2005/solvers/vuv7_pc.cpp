// Preconditioners of the parallel Krylov solver: Jacobi, MIC0, MILU0 and
// MILUT on the working matrix of one process, factorised anew in every outer
// iteration, and their application. Arrays are 1-based (element 0 unused).
// The MIC0 sweeps are in vuv7_mic0.cpp, MILU0 from the bands or links in
// vuv7_milu0.cpp.
#include <algorithm>
#include <cmath>
#include <string>

#include "listing_out.hpp"
#include "vuv7.hpp"
#include "vuv7_pc_internal.hpp"
#include "vuv7mpiutl.hpp"

namespace {

using PKSMODULE::PKSMODULE_DATA;

using vuv7::pc::fixed_eq;
using vuv7::pc::kBigDiag;
using vuv7::pc::modified_pivot;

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

// MIC0 as one application: both sweeps over every row.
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
                    vuv7::pc::held_milu0(D, delta, status, NCELLS);
                    break;
                }
                std::copy(D.PCIA0.begin() + 1, D.PCIA0.begin() + D.NIAC + 2, D.PCIA.begin() + 1);
                std::copy(D.PCJA0.begin() + 1, D.PCJA0.end(), D.PCJA.begin() + 1);
                SPKS_MILU0(D, delta, status, NCELLS);
                break;
            case 2:
                if (D.held_only) {
                    vuv7::pc::held_milu0(D, delta, status, NCELLS);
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
        PKSMODULE::own_cells(D), lo, hi,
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
    const int n = D.NIAC;
    double s = 0.0;
    // Jacobi: the sum comes in the same pass, not in a second one over r
    // and z.
    if (D.NPC == 0) return SPKS_JACOBI_FWD(D, r, z, 0, n, 0.0);
    SPKS_PCA(D, r, z);
    if (D.NRPROC <= 1) {
        for (int i = 0; i < n; ++i) s += r[i] * z[i];
        return s;
    }
    // Only own equations count, ascending as they lie: the runs of them
    // spare a test of the equation's owner at every element.
    for (const krylov::Range& g : D.own_ranges) {
        for (krylov::idx i = g.a; i < g.b; ++i) s += r[i] * z[i];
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
        vuv7::pc::held_milu0_apply(D, r, z);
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
