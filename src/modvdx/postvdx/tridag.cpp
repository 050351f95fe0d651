/*
 * Solves linear systems directly, by forward elimination and back substitution. TRIDAG handles a
 * tridiagonal system in one call; a general band matrix goes through BANDEC first and then through
 * BANBKS for a right-hand side, with A, AL and INDX passed on as BANDEC left them. A fault leaves
 * its text in one shared message, which a later good call does not clear, so the status arguments
 * tell whether it applies.
 */
#include "tridag.hpp"

#include <cmath>
#include <utility>
#include <vector>

#include "tvk_msg.hpp"
#include "vesk_stop.hpp"

namespace postvdx {

std::string& TRIDAG_MESSAGE() {
    static std::string m;
    return m;
}

void TRIDAG(int N, const vesk::Array<double, 1>& A, const vesk::Array<double, 1>& B,
            const vesk::Array<double, 1>& C, const vesk::Array<double, 1>& R, vesk::Array<double, 1>& U, int& IERR) {
    IERR = 0;
    if (N < 1) return;
    // Rows are not interchanged, so a zero b(1) is refused even where the system has a solution.
    if (std::fabs(B(1)) < 3.0e-38) {
        TRIDAG_MESSAGE() = "During the numerical solution the factor b(1) became too small !";
        IERR = 1000;
        return;
    }
    std::vector<double> gam(static_cast<std::size_t>(N) + 1, 0.0);
    double bet = B(1);
    U(1) = R(1) / bet;
    for (int j = 2; j <= N; ++j) {
        gam[static_cast<std::size_t>(j)] = C(j - 1) / bet;
        bet = B(j) - A(j) * gam[static_cast<std::size_t>(j)];
        if (std::fabs(bet) < 3.0e-38) {
            TRIDAG_MESSAGE() = "during the numerical solution the factor beta became too small !";
            IERR = 1000 + j;
            continue;
        }
        U(j) = (R(j) - A(j) * U(j - 1)) / bet;
    }
    for (int j = N - 1; j >= 1; --j) U(j) -= gam[static_cast<std::size_t>(j + 1)] * U(j + 1);
}

namespace {

void band_check(const char* who, int N, int M1, int M2, int NP, int MP, int MPL) {
    if (MP < M1 + M2 + 1 || MPL < M1 || NP < N) {
        TRIDAG_MESSAGE() = std::string("bad args in ") + who + " !";
        vdx::con_line(TRIDAG_MESSAGE());
        throw vesk::VeskStop(1, TRIDAG_MESSAGE());
    }
}

}  // namespace

void BANDEC(vesk::Array<double, 2>& A, int N, int M1, int M2, int NP, int MP, vesk::Array<double, 2>& AL, int MPL,
            vesk::Array<int, 1>& INDX, double& D, int& NZEROPIV) {
    band_check("bandec", N, M1, M2, NP, MP, MPL);
    const int mm = M1 + M2 + 1;
    NZEROPIV = 0;
    // The first M1 rows start left of the band's first column.
    int l = M1;
    for (int i = 1; i <= M1; ++i) {
        // With M1 = 2 and M2 = 1, row 1 moves two columns left and row 2 one, so that column 1
        // holds the elements the first pivot search compares.
        for (int j = M1 + 2 - i; j <= mm; ++j) A(i, j - l) = A(i, j);
        --l;
        for (int j = mm - l; j <= mm; ++j) A(i, j) = 0.0;
    }
    D = 1.0;
    l = M1;
    for (int k = 1; k <= N; ++k) {
        double dum = A(k, 1);
        int piv = k;
        if (l < N) ++l;
        for (int j = k + 1; j <= l; ++j) {
            if (std::fabs(A(j, 1)) > std::fabs(dum)) {
                dum = A(j, 1);
                piv = j;
            }
        }
        INDX(k) = piv;
        if (std::fabs(dum) < 1.0e-20) {
            // A singular matrix: the substitution divides by the tiny
            // pivot, so the solution is not to be trusted. Say so.
            A(k, 1) = 1.0e-20;
            ++NZEROPIV;
            TRIDAG_MESSAGE() = "bandec: zero pivot in column " + std::to_string(k) + ", replaced by 1e-20";
            vdx::con_line(" " + TRIDAG_MESSAGE());
        }
        if (piv != k) {
            D = -D;
            for (int j = 1; j <= mm; ++j) std::swap(A(k, j), A(piv, j));
        }
        for (int i = k + 1; i <= l; ++i) {
            const double f = A(i, 1) / A(k, 1);
            AL(k, i - k) = f;
            // The row shifts one column left while it is eliminated, which brings the next pivot
            // column back to column 1.
            for (int j = 2; j <= mm; ++j) A(i, j - 1) = A(i, j) - f * A(k, j);
            A(i, mm) = 0.0;
        }
    }
}

void BANBKS(const vesk::Array<double, 2>& A, int N, int M1, int M2, int NP, int MP, const vesk::Array<double, 2>& AL,
            int MPL, const vesk::Array<int, 1>& INDX, vesk::Array<double, 1>& B) {
    band_check("banbks", N, M1, M2, NP, MP, MPL);
    const int mm = M1 + M2 + 1;
    int l = M1;
    for (int k = 1; k <= N; ++k) {
        const int i = INDX(k);
        // BANDEC leaves multipliers already stored in AL where they are when it swaps rows, so
        // each interchange must come just before its own elimination step, not all of them
        // beforehand.
        if (i != k) std::swap(B(k), B(i));
        if (l < N) ++l;
        for (int j = k + 1; j <= l; ++j) B(j) -= AL(k, j - k) * B(k);
    }
    l = 1;
    for (int i = N; i >= 1; --i) {
        double dum = B(i);
        for (int k = 2; k <= l; ++k) dum -= A(i, k) * B(k + i - 1);
        B(i) = dum / A(i, 1);
        // Interchanges can widen the upper factor to M1 + M2 super-diagonals, so rows further up
        // use up to mm columns.
        if (l < mm) ++l;
    }
}

}  // namespace postvdx
