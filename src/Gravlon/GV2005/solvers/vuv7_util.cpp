// Helpers of the parallel Krylov solver: the convergence tables, the
// symmetric diagonal scaling, the permutations of the ordering and the
// export of the linear system.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "fio_units.hpp"
#include "listing_out.hpp"
#include "vesk_stop.hpp"
#include "vesk_utl_units.hpp"
#include "vuv7.hpp"
#include "vuv7mpi_part.hpp"
#include "vuv7mpi_xch.hpp"

namespace {

using PKSMODULE::PKSMODULE_DATA;

// Shortest text that reads back as the same double.
std::string vuv_util_num(double v) {
    // Seventeen significant digits bring a double back exactly. The longest such text, as in
    // -1.2345678901234567E-308, has 24 characters, so the buffer holds it with its terminator.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17G", v);
    return buf;
}

// One table of the convergence report.
void vuv_util_table(const PKSMODULE_DATA& D, int unit, const char* title_all, const char* title_last, const char* column,
           const PKSMODULE::Vec<float>& values, const vesk::Array<int, 2>* loc, bool wide) {
    // The histories hold MXHIST places at most, so a longer iteration count is cut here before it
    // serves as an index.
    const int n = std::min(D.NITERTS, D.MXHIST);
    listing_out::line(unit, " ");
    if (D.MUTPKS == 0) {
        listing_out::line(unit, std::string(" ") + title_all + " (1 INDICATES THE FIRST INNER ITERATION):");
    } else {
        listing_out::line(unit, std::string(" ") + title_last);
        listing_out::line(unit, " (1 INDICATES THE FIRST INNER ITERATION):");
    }
    listing_out::line(unit, "");
    std::string head = " ";
    for (int q = 0; q < 5; ++q) head += column;
    listing_out::line(unit, head);
    if (loc != nullptr) {
        std::string lh = " ";
        for (int q = 0; q < 5; ++q) lh += "  LAYER,ROW,COL";
        listing_out::line(unit, lh);
    }
    listing_out::line(unit, " " + std::string(75, '-'));
    // Each value field is as wide as the location below it: 4+1+12+2 = 19 characters in the wide
    // form, 2+1+12 = 15 in the narrow one. Change the two formats together or the columns drift
    // apart.
    const char* vfmt = wide ? "(5(4X,I1,G12.4,2X))" : "(5(2X,I1,G12.4))";
    const char* lfmt = wide ? "(1X,5(:,'  (',I3,',',I5,',',I5,')'))" : "(1X,5(:,'  (',I3,',',I3,',',I3,')'))";
    // Five entries to a line: n = 7 prints 1 to 5, then 6 and 7. With n = 0 only the headings
    // appear.
    for (int k0 = 1; k0 <= n; k0 += 5) {
        const int k1 = std::min(k0 + 4, n);
        std::vector<fio::FValue> v;
        for (int k = k0; k <= k1; ++k) {
            v.emplace_back(D.IFIRSTHIST[static_cast<std::size_t>(k)]);
            v.emplace_back(values[static_cast<std::size_t>(k)]);
        }
        listing_out::lines(unit, vfmt, v);
        if (loc != nullptr) {
            // The colon in lfmt ends the line once the values run out, so a short last group
            // leaves no empty brackets.
            std::vector<fio::FValue> l;
            for (int k = k0; k <= k1; ++k) {
                l.emplace_back((*loc)(1, k));
                l.emplace_back((*loc)(2, k));
                l.emplace_back((*loc)(3, k));
            }
            listing_out::lines(unit, lfmt, l);
        }
    }
}

// Cell number to (layer, row, column) in place. A partitioned run holds
// cells of the whole grid, which the partition splits; a serial run holds
// cells of its own grid, and cell 0 (no cell) gives layer 0 and the last
// row and column.
void locate(vesk::Array<int, 2>& loc, int n, int NUMCOL, int NUMROW, bool global) {
    const int npl = NUMCOL * NUMROW;
    for (int e = 1; e <= n; ++e) {
        // The cell number is read before its place is overwritten with the layer.
        const int c = loc(1, e);
        int k = 0, i = 0, j = 0;
        if (global) {
            VUV7MPIGETGIRCL(c, j, i, k);
        } else {
            // Rounded-up divisions on 1-based numbers. With 10 columns and 5 rows, cell 73 gives k
            // = 122/50 = 2, m = 23, i = 32/10 = 3 and j = 3. Cell 0 gives k = 0, m = 50, i = 5 and
            // j = 10.
            k = c > 0 ? (c + npl - 1) / npl : 0;
            const int m = c - (k - 1) * npl;
            i = (m + NUMCOL - 1) / NUMCOL;
            j = m - (i - 1) * NUMCOL;
        }
        loc(1, e) = k;
        loc(2, e) = i;
        loc(3, e) = j;
    }
}

}  // namespace

namespace vuv7 {

void SPKS_PCNVG(PKSMODULE_DATA& D, int NUMCOL, int NUMROW, int NCELLS) {
    (void)NCELLS;
    const int n = std::min(D.NITERTS, D.MXHIST);
    const bool global = D.NRPROC > 1;
    // The conversion replaces the stored cell numbers, so it must run once for each filled
    // history: a second pass would take the layers for cell numbers.
    locate(D.LHCHHIST, n, NUMCOL, NUMROW, global);
    locate(D.LRESHIST, n, NUMCOL, NUMROW, global);
    const int u = D.IUNITPKS;
    const bool wide = D.MUTPKS == 0 && (NUMCOL > 999 || NUMROW > 999);
    vuv_util_table(D, u, "MAXIMUM HEAD CHANGE FOR EACH ITERATION", "MAXIMUM HEAD CHANGE FOR LAST ITER1 ITERATIONS",
          "   HEAD CHANGE ", D.HCHGHIST, &D.LHCHHIST, wide);
    vuv_util_table(D, u, "MAXIMUM RESIDUAL FOR EACH ITERATION", "MAXIMUM RESIDUAL FOR LAST ITER1 ITERATIONS",
          "   RESIDUAL    ", D.RESHIST, &D.LRESHIST, false);
    vuv_util_table(D, u, "L2-NORM FOR EACH ITERATION", "L2-NORM FOR LAST ITER1 ITERATIONS", "    L2-NORM    ", D.L2HIST,
          nullptr, false);
    vuv_util_table(D, u, "RELATIVE L2-NORM FOR EACH ITERATION", "RELATIVE L2-NORM FOR LAST ITER1 ITERATIONS",
          " REL. L2-NORM  ", D.RL2HIST, nullptr, false);
    listing_out::line(u, "");
}

// Any MODE but 0 scales the system symmetrically, which turns each diagonal into 1 or -1; MODE 0
// afterwards takes the solution back to its own units. The matrix and right-hand side stay scaled.
// Each row must hold its diagonal first, and it must not be zero.
void SPKS_SCL(int MODE, PKSMODULE_DATA& D) {
    const int n = D.NIAC;
    double* ds = D.DSCALE.data();
    double* du = D.DUNSCALE.data();
    double* x = D.XSOL.data();
    if (MODE == 0) {
        for (int e = 1; e <= n; ++e) x[e] *= ds[e];
        return;
    }
    double* a = D.AVALSW.data();
    const int* ia = D.IAROWW.data();
    const int* ja = D.JACOLW.data();
    double* b = D.BRHS.data();
    // All factors are taken from the unscaled diagonals before any row changes, since a row also
    // needs the factors of its columns, later ones included.
    for (int e = 1; e <= n; ++e) ds[e] = 1.0 / std::sqrt(std::fabs(a[ia[e]]));
    VUV7MPILXCHDUNS(ds + 1, D.ICELLEQ.data());
    for (int e = 1; e <= n; ++e) {
        du[e] = 1.0 / ds[e];
        // With a diagonal of 4, ds is 0.5: the diagonal becomes 4*0.5*0.5 = 1, x is doubled and b
        // halved, so the scaled equations still hold.
        for (int k = ia[e]; k < ia[e + 1]; ++k) a[k] = a[k] * ds[e] * ds[ja[k]];
        x[e] *= du[e];
        b[e] *= ds[e];
    }
}

// Row i of the input becomes row perm[i] of the output, so the output arrays must not overlap the
// input. An odd job also copies the values; a job above 2 renumbers the columns by qperm instead
// of perm.
void DPERM(int n, const double* a, const int* ja, const int* ia, double* ao, int* jao, int* iao, int* perm,
           const int* qperm, int job) {
    iao[1] = 1;
    if (n < 1) return;
    // Row lengths go one place past their new row, so that the running sum turns them into row
    // starts. Lengths 3, 1, 2 with perm 2, 3, 1 give iao = 1, 3, 6, 7.
    for (int i = 1; i <= n; ++i) iao[perm[i] + 1] = ia[i + 1] - ia[i];
    for (int i = 1; i <= n; ++i) iao[i + 1] += iao[i];
    for (int i = 1; i <= n; ++i) {
        int ko = iao[perm[i]];
        for (int k = ia[i]; k < ia[i + 1]; ++k) {
            jao[ko] = ja[k];
            if (job % 2 == 1) ao[ko] = a[k];
            ++ko;
        }
    }
    const int* q = job <= 2 ? perm : qperm;
    // Entries keep their order within a row, so under a job of 1 or 2 a diagonal stored first
    // stays first.
    for (int k = 1; k < iao[n + 1]; ++k) jao[k] = q[jao[k]];
}

// Moves x[i] to x[perm[i]] by following each cycle with one carried value: perm 2, 3, 1 turns a,
// b, c into c, a, b. A negative sign marks a place as done, so perm must hold each of 1..n once
// and cannot be shared with another reader meanwhile.
template <class T>
static void permute_in_place(int n, T* x, int* perm) {
    for (int init = 1; init <= n; ++init) {
        if (perm[init] < 0) continue;
        T carry = x[init];
        int k = perm[init];
        perm[init] = -perm[init];
        for (;;) {
            const T keep = x[k];
            x[k] = carry;
            // The test follows the store because the cycle closes at its starting place, which is
            // already marked but still needs the last carried value.
            if (perm[k] < 0) break;
            carry = keep;
            const int next = perm[k];
            perm[k] = -perm[k];
            k = next;
        }
    }
    // Every entry is negative by now; this restores the caller's permutation.
    for (int i = 1; i <= n; ++i) perm[i] = -perm[i];
}

void VPERM(int n, double* x, int* perm) { permute_in_place(n, x, perm); }
void IVPERM(int n, int* x, int* perm) { permute_in_place(n, x, perm); }

void EXPORT_SYSTEM(int n, const double* x, const double* b, const double* a, const int* ia, const int* ja,
                   const std::string& amat, const std::string& xvec, const std::string& bvec, const std::string& ext,
                   int kper, int kstp, int kiter) {
    auto trim = [](std::string s) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    };
    auto three = [](int v) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%03d", v);
        return std::string(buf);
    };
    // Periods 1 and 2 with iteration 10 give _001_002_010; larger numbers simply take more digits.
    const std::string suffix = "_" + three(kper) + "_" + three(kstp) + "_" + three(kiter) + "." + trim(ext);
    auto write = [&](const std::string& base, auto body) {
        // A blank base name switches that one export off.
        if (trim(base).empty()) return;
        const std::string name = trim(base) + suffix;
        const int unit = VESK_UTL::VESK_UTL_GETUNIT();
        fio::OpenSpec spec;
        spec.status = fio::Status::Replace;
        spec.action = fio::Action::Write;
        if (fio::open(unit, name, spec) != 0) vesk::stop(2, "Cannot open the export file " + name);
        body(unit);
        fio::close_or_stop(unit);
    };
    write(amat, [&](int u) {
        for (int i = 1; i <= n; ++i) {
            // One line per stored entry as row, column, value, in storage order and with 1-based
            // numbers.
            for (int k = ia[i]; k < ia[i + 1]; ++k) {
                fio::write_line(u, std::to_string(i) + "," + std::to_string(ja[k]) + "," + vuv_util_num(a[k]));
            }
        }
    });
    write(xvec, [&](int u) {
        for (int i = 1; i <= n; ++i) fio::write_line(u, vuv_util_num(x[i]));
    });
    write(bvec, [&](int u) {
        for (int i = 1; i <= n; ++i) fio::write_line(u, vuv_util_num(b[i]));
    });
}

}  // namespace vuv7
