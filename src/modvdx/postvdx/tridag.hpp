#pragma once
// Small linear-system routines of the post-processor: the tridiagonal solver
// of the soil-temperature step, and a banded LU decomposition with partial
// pivoting and its substitution for general band matrices (kept for band
// systems; nothing in the run calls them yet). All arrays are indexed from 1.
#include <string>

#include "vesk_array.hpp"

namespace postvdx {

// The message of the last fault a routine of this module met.
std::string& TRIDAG_MESSAGE();

// Solves a(j)·u(j-1) + b(j)·u(j) + c(j)·u(j+1) = r(j), j = 1..N (a(1) and
// c(N) unused). IERR 0, 1000 when b(1) is too small (U untouched), 1000 + j
// when the pivot of row j is too small (the last such row; U meaningless).
void TRIDAG(int N, const vesk::Array<double, 1>& A, const vesk::Array<double, 1>& B,
            const vesk::Array<double, 1>& C, const vesk::Array<double, 1>& R, vesk::Array<double, 1>& U, int& IERR);

// Band matrix of order N with M1 sub- and M2 super-diagonals in compact
// storage A(NP, MP) (row i the band of matrix row i, the diagonal in column
// M1 + 1). Decomposes A in place: the upper factor stays in A (diagonal in
// column 1), the multipliers go to AL(NP, MPL), the interchanges to INDX and
// their parity to D. A pivot column of zeros gets 1e-20 on its diagonal so
// the substitution can go on; the decomposition says so on the console and
// counts it in NZEROPIV. Inconsistent dimensions stop the run.
void BANDEC(vesk::Array<double, 2>& A, int N, int M1, int M2, int NP, int MP, vesk::Array<double, 2>& AL, int MPL,
            vesk::Array<int, 1>& INDX, double& D, int& NZEROPIV);
// Forward and back substitution with the factors of BANDEC: B(1..N) is
// overwritten by the solution.
void BANBKS(const vesk::Array<double, 2>& A, int N, int M1, int M2, int NP, int MP, const vesk::Array<double, 2>& AL,
            int MPL, const vesk::Array<int, 1>& INDX, vesk::Array<double, 1>& B);

}  // namespace postvdx
