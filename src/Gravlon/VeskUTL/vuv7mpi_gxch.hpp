#pragma once
// Global reductions of a partitioned run and the convergence exchange of the
// parallel Krylov solver. Every operation is collective: all processes call
// it at the same point. In a serial run each returns at once and leaves its
// arguments as they are.
#include <string>

// N = 1: A becomes the sum of A over all processes; N = 2: A and B each;
// N = 0: nothing.
void VUV7MPIGXCHIP(double& A, double& B, int N);
// Element-wise sums of X[0..N-1] over all processes, in place.
void VUV7MPIGXCHSUMD(double* X, int N);
void VUV7MPIGXCHMAXD1(double& X);
void VUV7MPIGXCHMAXD2(double& X, double& Y);
// Element-wise maximum of X[0..N-1].
void VUV7MPIGXCHMAX(float* X, int N);
// Smallest T of all processes.
void VUV7MPIGXCHTIME(float& T);
// True only when L is true on every process.
void VUV7MPIGXCHDIAG(bool& L);
// Element-wise sums of the mass-balance terms: A holds 4 values.
void VUV7MPILGXCHMASS1(float* A);
// A1 is 12 by N, A2 122 by 2 by N (first index fastest); sums A1(5..8, 1..N)
// and all of A2.
void VUV7MPILGXCHMASS2(float* A1, float* A2, int N);

// Convergence exchange: each process's largest head change (at solver
// unknown NHCHG) and residual (at NRCHG) become the global largest, with
// global cell numbers and the winning process (rank + 1; -1 when no process
// has a positive value); SSQ1 (only while LSSQ1 is true, which it clears) and
// SSQ2 become the square roots of the global sums. IMAP maps an unknown
// (IMAP[0] is unknown 1) to a local cell number; an entry m < -NOFF stands
// for m + NOFF and the sign is dropped. The ninth argument is not read.
// SUM3, when given, becomes the global sum of its value (no square root):
// a solver can carry the next sum it needs in the same message.
void VUV7MPIGXCHCNVG(double& HCHG, int& NHCHG, int& IPHCHG, double& RCHG, int& NRCHG, int& IPRCHG,
                     double& SSQ1, double& SSQ2, int IDUM, const int* IMAP, int NOFF, bool& LSSQ1,
                     double* SUM3 = nullptr);

// X becomes the global sum of its value, added over the processes in the
// order the convergence exchange adds SUM3: for a process that could not
// give its share in that exchange, the same sum bit for bit.
void VUV7MPIGXCHSUMINORDER(double& X);

// R(i) = 0 wherever IMAP(i) < 0, i = 1..N.
void VUV7MPISETRESIDUAL(double* R, const int* IMAP, int N);

// Stops a parallel run for a feature the partitioned solver does not support.
void VUV7MPINOTSUPPORTED(const std::string& NAME);
// Stops a parallel run for package types it does not support; PKGTYPE is
// upper-cased in place.
void VUV7MPICHECK(std::string& PKGTYPE, int PKGUNIT);
// Stops a parallel run whose anisotropy needs the nine-point stencil.
void VUV7MPICHECKANI();
// Stops a parallel run on the five-point exchange when FEATURE forms terms
// with the diagonal neighbours: their heads at a corner where four boxes
// meet would never reach the overlap.
void VUV7MPICHECKNINEPOINT(const std::string& FEATURE);
