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

void SPKS_JAC(PKSMODULE_DATA& D, int NCELLS) {
    const double* a = D.AVALSW.data();
    const int* ia = D.IAROWW.data();
    for (int i = 1; i <= D.NIAC; ++i) {
        if (fixed_eq(D.IEQCELL.data(), i, NCELLS)) {
            D.PCVAL[static_cast<std::size_t>(i)] = 1.0;
            continue;
        }
        double d = a[ia[i]];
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
        const double u = w[i];
        double v = (1.0 + delta) * u - relax * s;
        if (rejected(u, v)) {
            if (entry != 2) {
                status = 1;
                return;
            }
            v = u >= 0.0 ? kTinyPivot : -kTinyPivot;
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

void SPKS_MILUT(PKSMODULE_DATA& D, double delta, int& status, int NCELLS) {
    const int n = D.NIAC;
    const double* a = D.AVALSW.data();
    const int* ia = D.IAROWW.data();
    const int* ja = D.JACOLW.data();
    int* pia = D.PCIA.data();
    int* pja = D.PCJA.data();
    double* pv = D.PCVAL.data();
    int* iw = D.PCIW.data();   // 1..n columns of the working row, n+1..2n index
    double* w = D.PCW.data();  // 1..n values of the working row
    int* idx = iw + n;         // idx[c]: place of column c in the working row
    const double relax = static_cast<double>(D.RELAX);
    const double droptol = static_cast<double>(D.DROPTOL);
    const int lev = D.NMILUTLEV;
    const int npcval = D.NPCVAL;
    const int* ieq = D.IEQCELL.data();
    const int entry = status;
    pia[1] = n + 1;
    int f = n + 1;
    std::fill(idx + 1, idx + n + 1, 0);
    // Kept multipliers of the row: columns in PCIW places 1.., values in PCW
    // places 1..; they overlay the lower list, which is consumed first.
    for (int i = 1; i <= n; ++i) {
        double t = 0.0;
        const int cnt = ia[i + 1] - ia[i];
        for (int k = ia[i]; k < ia[i + 1]; ++k) t += std::fabs(a[k]);
        if (t == 0.0) USTOP("ZERO ROW ENCOUNTERED");
        t /= cnt;

        // An outer-ring equation is held fixed: no entries, a huge pivot,
        // no fill reaching into or out of it.
        if (fixed_eq(ieq, i, NCELLS)) {
            pja[i] = f;
            pv[i] = 1.0 / kBigDiag;
            pia[i + 1] = f;
            continue;
        }

        // Split the row: lower list at places 1..nl, diagonal at i, upper
        // list at places i+1..i+nu.
        int nlow = 0, nup = 0;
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

        // Elimination, smallest column first.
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

        // Lower part: at most lev multipliers, the largest.
        const int nl = std::min(lev, nkept);
        if (nl > 0 && nl < nkept) vuv7::SPKS_MILUT_QSPLIT(w, iw, nkept, nl);
        if (f + nl - 1 > npcval) storage_stop(f, npcval, "INSUFFICIENT STORAGE IN L");
        for (int q = 1; q <= nl; ++q) {
            pv[f] = w[q];
            pja[f] = iw[q];
            ++f;
        }
        pja[i] = f;

        // Upper part: entries above tau, at most lev-1 kept, the rest of the
        // largest ones summed into the pivot's compensation.
        const double tau = droptol * t;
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

        const double d = w[i];
        double v = (1.0 + delta) * d - relax * s;
        if (rejected(d, v)) {
            if (entry != 2) {
                status = 1;
                return;
            }
            v = d >= 0.0 ? kTinyPivot : -kTinyPivot;
        }
        pv[i] = 1.0 / v;
        pia[i + 1] = f;
    }
    if (status == 2) status = 0;
}

// MIC0: forward substitution with the lower factor, scaling by the inverse
// pivots, backward substitution with its transpose. A row is scaled as soon
// as no later row of the forward sweep reads it (reach rows on), while it is
// still in cache; the backward sweep finishes z(i) before it scatters from
// it, which is where r.z is taken when asked for.
double mic0_apply(const PKSMODULE_DATA& D, const double* r, double* z, bool dot) {
    const int n = D.NIAC;
    const double* pv = D.PCVAL.data();
    const int* pia = D.PCIA.data();
    const int* pja = D.PCJA.data();
    double* zz = z - 1;
    const double* rr = r - 1;
    const int lag = static_cast<int>(std::min<long long>(D.IORD == 1 ? D.reach_ordered : D.reach_natural, n));
    // The value of the row just finished stays in a register for the next
    // row, which nearly always reads it: the sweeps are chains from row to
    // row, and a trip through memory would lengthen every link.
    double prev = 0.0;
    for (int i = 1; i <= n; ++i) {
        double t = rr[i];
        for (int p = pia[i]; p < pia[i + 1]; ++p) {
            const int j = pja[p];
            t -= pv[p] * (j == i - 1 ? prev : zz[j]);
        }
        zz[i] = t;
        prev = t;
        const int m = i - lag;
        if (m >= 1) zz[m] *= pv[m];
    }
    for (int m = std::max(n - lag + 1, 1); m <= n; ++m) zz[m] *= pv[m];
    const bool masked = D.NRPROC > 1;
    const int* ieq = D.IEQCELL.data();
    double s = 0.0;
    // Backward: the share of row i in row i-1 is carried in a register and
    // taken off last, as the scatter would have.
    double carry = 0.0;
    for (int i = n; i >= 2; --i) {
        const double zi = zz[i] - carry;
        zz[i] = zi;
        carry = 0.0;
        if (dot && (!masked || ieq[i] > 0)) s += rr[i] * zi;
        for (int p = pia[i]; p < pia[i + 1]; ++p) {
            const int j = pja[p];
            if (j == i - 1) {
                carry = pv[p] * zi;
            } else {
                zz[j] -= pv[p] * zi;
            }
        }
    }
    if (n >= 1) zz[1] -= carry;
    if (dot && n >= 1 && (!masked || ieq[1] > 0)) s += rr[1] * zz[1];
    return s;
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
                std::copy(D.PCIA0.begin() + 1, D.PCIA0.begin() + D.NIAC + 2, D.PCIA.begin() + 1);
                std::copy(D.PCJA0.begin() + 1, D.PCJA0.end(), D.PCJA.begin() + 1);
                SPKS_MILU0(D, delta, status, NCELLS);
                break;
            case 2:
                SPKS_MILU0(D, delta, status, NCELLS);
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
    if (D.NPC == 1) SPKS_ILU02MIC0(D);
}

double SPKS_PCA_DOT(const PKSMODULE_DATA& D, const double* r, double* z) {
    if (D.NPC == 1) return mic0_apply(D, r, z, true);
    SPKS_PCA(D, r, z);
    const bool masked = D.NRPROC > 1;
    const int* ieq = D.IEQCELL.data() + 1;
    double s = 0.0;
    for (int i = 0; i < D.NIAC; ++i) {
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
        mic0_apply(D, r, z, false);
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
