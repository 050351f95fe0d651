/*
 * Solves small dense linear systems in two separate ways. The first decomposes the matrix in place
 * with row exchanges and then solves from the stored factors, so one decomposition can serve many
 * right-hand sides; its float and double entry points share two templates. The second, UTL_LUDCMP,
 * does everything in one call without exchanges and keeps its factors in a work vector. Factors of
 * one way cannot be used with the other: ludecomp has the unit diagonal in L, UTL_LUDCMP has it in
 * U.
 */
#include "vesk_utl_lu.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "stop_exchange.hpp"

namespace VESK_UTL {
namespace {

template <class T>
void ludecomp(std::span<T> a, std::span<int> iexch, int n, int& ierror, T tiny) {
    ierror = 0;
    if (n < 1) return;
    auto A = [&](int i, int j) -> T& { return a[(i - 1) + static_cast<std::size_t>(j - 1) * n]; };
    for (int j = 0; j < n; ++j) iexch[j] = 0;

    // A row's weight is 1 over its largest element, so the pivot choice does not depend on how
    // that row's equation is scaled.
    std::vector<T> scale(n);
    for (int i = 1; i <= n; ++i) {
        T big = 0;
        for (int j = 1; j <= n; ++j) big = std::max(big, std::abs(A(i, j)));
        if (big == 0) {
            mpi_stop::hold("Matrix is singular\n");
            ierror = 1;
            return;
        }
        scale[i - 1] = T(1) / big;
    }

    bool zero_pivot = false;
    for (int j = 1; j <= n; ++j) {
        for (int i = 1; i < j; ++i) {
            T sum = A(i, j);
            for (int k = 1; k < i; ++k) sum -= A(i, k) * A(k, j);
            A(i, j) = sum;
        }
        // For rows (1, 2) and (3, 4) the weights are 1/2 and 1/4; column 1 compares 0.5 with 0.75
        // and takes row 2, and the factor 1/3 then leaves 2 - 4/3 = 2/3 as the second pivot. IEXCH
        // becomes 2, 2.
        T big = 0;
        int imax = j;
        for (int i = j; i <= n; ++i) {
            T sum = A(i, j);
            for (int k = 1; k < j; ++k) sum -= A(i, k) * A(k, j);
            A(i, j) = sum;
            const T dum = scale[i - 1] * std::abs(sum);
            if (dum >= big) {
                big = dum;
                imax = i;
            }
        }
        if (imax != j) {
            for (int k = 1; k <= n; ++k) std::swap(A(imax, k), A(j, k));
            // Row j is no longer a pivot candidate after this column, so only the weight of the
            // row moved down to imax is still needed.
            scale[imax - 1] = scale[j - 1];
        }
        iexch[j - 1] = imax;
        // An exactly zero pivot means the matrix is singular. The tiny pivot
        // only lets the decomposition finish so that A and IEXCH are complete;
        // the caller is told through IERROR.
        if (A(j, j) == 0) {
            A(j, j) = tiny;
            zero_pivot = true;
        }
        if (j < n) {
            const T dum = T(1) / A(j, j);
            for (int i = j + 1; i <= n; ++i) A(i, j) *= dum;
        }
    }
    if (zero_pivot) {
        mpi_stop::hold("Matrix is singular\n");
        ierror = 1;
    }
}

template <class T>
void lubacksub(std::span<const T> a, std::span<const int> iexch, std::span<T> b, int n) {
    if (n < 1) return;
    auto A = [&](int i, int j) { return a[(i - 1) + static_cast<std::size_t>(j - 1) * n]; };
    // ii stays 0 until the first nonzero entry of B, so leading zeros, as in the columns of a unit
    // matrix, skip the inner loop.
    int ii = 0;
    for (int i = 1; i <= n; ++i) {
        const int l = iexch[i - 1];
        T sum = b[l - 1];
        // The row exchanges are applied to B in the order in which the decomposition made them.
        b[l - 1] = b[i - 1];
        if (ii != 0) {
            for (int j = ii; j < i; ++j) sum -= A(i, j) * b[j - 1];
        } else if (sum != 0) {
            ii = i;
        }
        b[i - 1] = sum;
    }
    for (int i = n; i >= 1; --i) {
        T sum = b[i - 1];
        for (int j = i + 1; j <= n; ++j) sum -= A(i, j) * b[j - 1];
        b[i - 1] = sum / A(i, i);
    }
}

}  // namespace

void VESK_UTL_LUDECOMP(std::span<float> A, std::span<int> IEXCH, int N, int& IERROR) {
    ludecomp<float>(A, IEXCH, N, IERROR, 1.0e-20f);
}

void VESK_UTL_LUDECOMP_DBL(std::span<double> A, std::span<int> IEXCH, int N, int& IERROR) {
    // The replacement pivot is the single-precision 1e-20, widened.
    ludecomp<double>(A, IEXCH, N, IERROR, static_cast<double>(1.0e-20f));
}

void VESK_UTL_LUBACKSUB(std::span<const float> A, std::span<const int> IEXCH, std::span<float> B, int N) {
    lubacksub<float>(A, IEXCH, B, N);
}

void VESK_UTL_LUBACKSUB_DBL(std::span<const double> A, std::span<const int> IEXCH, std::span<double> B, int N) {
    lubacksub<double>(A, IEXCH, B, N);
}

bool UTL_LUDCMP(std::span<const double> A, std::span<double> B, int N, std::vector<double>& work) {
    if (N < 1) return true;
    const std::size_t nn = static_cast<std::size_t>(N) * N;
    work.assign(2 * nn, 0.0);
    double* lw = work.data();
    double* uw = work.data() + nn;
    auto a = [&](int i, int j) { return A[(i - 1) + static_cast<std::size_t>(j - 1) * N]; };
    auto L = [&](int i, int j) -> double& { return lw[(i - 1) + static_cast<std::size_t>(j - 1) * N]; };
    auto U = [&](int i, int j) -> double& { return uw[(i - 1) + static_cast<std::size_t>(j - 1) * N]; };

    // For rows (2, 1) and (4, 5) with B = (3, 9), L holds 2, 4 and 5 - 4*0.5 = 3, and U(1,2) is
    // 0.5; the forward pass gives 1.5 and 1, the backward pass 1 and 1.
    for (int i = 1; i <= N; ++i) L(i, 1) = a(i, 1);
    if (a(1, 1) == 0.0) return false;
    for (int k = 1; k <= N; ++k) U(1, k) = a(1, k) / a(1, 1);
    for (int k = 1; k <= N; ++k) U(k, k) = 1.0;

    for (int j = 2; j <= N - 1; ++j) {
        for (int i = j; i <= N; ++i) {
            double sum = a(i, j);
            for (int k = 1; k < j; ++k) sum -= L(i, k) * U(k, j);
            L(i, j) = sum;
        }
        if (L(j, j) == 0.0) return false;
        for (int k = j + 1; k <= N; ++k) {
            double sum = a(j, k);
            for (int m = 1; m < j; ++m) sum -= L(j, m) * U(m, k);
            U(j, k) = sum / L(j, j);
        }
    }
    // The last column has nothing of U to its right, so only its diagonal is left; the forward
    // pass below tests it for zero.
    if (N > 1) {
        double sum = a(N, N);
        for (int k = 1; k < N; ++k) sum -= L(N, k) * U(k, N);
        L(N, N) = sum;
    }

    for (int i = 1; i <= N; ++i) {
        if (L(i, i) == 0.0) return false;
        double sum = B[i - 1];
        for (int j = 1; j < i; ++j) sum -= L(i, j) * B[j - 1];
        B[i - 1] = sum / L(i, i);
    }
    // U has ones on its diagonal, so no division is needed, and B(N) is already final.
    for (int i = N - 1; i >= 1; --i) {
        double sum = B[i - 1];
        for (int j = i + 1; j <= N; ++j) sum -= U(i, j) * B[j - 1];
        B[i - 1] = sum;
    }
    return true;
}

bool UTL_LUDCMP(std::span<const double> A, std::span<double> B, int N) {
    std::vector<double> work;
    return UTL_LUDCMP(A, B, N, work);
}

}  // namespace VESK_UTL
