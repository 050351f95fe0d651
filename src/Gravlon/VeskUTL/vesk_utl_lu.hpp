#pragma once
// Dense solves of small square systems.
//
// Matrices are stored by columns with leading dimension N: element (I, J),
// both counted from 1, is A[(I-1) + (J-1)*N]. IEXCH(J) lives at IEXCH[J-1].
#include <span>
#include <vector>

namespace VESK_UTL {

// LU decomposition with implicit partial pivoting (Crout), in place.
// IEXCH(J) is the row exchanged with row J at column J. IERROR is 0 when the
// decomposition went through and 1 when the matrix is singular: a row that is
// entirely zero (A is then unchanged and IEXCH all 0) or a pivot that is
// exactly zero after pivoting (the decomposition is completed with a tiny
// pivot so A and IEXCH stay consistent, but the factors are useless). In both
// cases "Matrix is singular" is written to the console.
void VESK_UTL_LUDECOMP(std::span<float> A, std::span<int> IEXCH, int N, int& IERROR);
void VESK_UTL_LUDECOMP_DBL(std::span<double> A, std::span<int> IEXCH, int N, int& IERROR);

// Replaces B by the solution of the system A held before its decomposition.
// Only meaningful after a decomposition with IERROR = 0; A and IEXCH are not changed.
void VESK_UTL_LUBACKSUB(std::span<const float> A, std::span<const int> IEXCH, std::span<float> B, int N);
void VESK_UTL_LUBACKSUB_DBL(std::span<const double> A, std::span<const int> IEXCH, std::span<double> B, int N);

// One-call solve of A x = B by Crout's method without pivoting; A is not
// changed, B receives the solution. Returns false (B then undefined) when a
// zero divisor is met, which a system needing row exchanges or a singular one
// produces.
bool UTL_LUDCMP(std::span<const double> A, std::span<double> B, int N);
// The same with caller-held work space (2*N*N doubles), for repeated solves.
bool UTL_LUDCMP(std::span<const double> A, std::span<double> B, int N, std::vector<double>& work);

}  // namespace VESK_UTL
