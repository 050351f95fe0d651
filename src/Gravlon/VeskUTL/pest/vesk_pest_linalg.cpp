// The dense linear-algebra kit of the estimation: symmetric eigen
// decomposition (Householder reduction, implicit-shift QL, sort), the
// determinant by elimination and the correlation of two series.
#include <cmath>

#include "vesk_pest_internal.hpp"

namespace {

// One-based (i, j) in a flat column-major array: with np = 4, element (2, 3) sits at 1 + 2 * 4 =
// 9. np is the stride between columns, so it must be the row count the array was laid out with,
// even when only part of it is used. Nothing checks the range.
double& lin_at(std::vector<double>& a, int np, int i, int j) {
    return a[static_cast<std::size_t>((i - 1) + (j - 1) * np)];
}

}  // namespace

namespace ZOR_PEST {

// Length of the vector (A, B). The larger magnitude is taken out of the root, so only a ratio of
// at most 1 is squared and large inputs do not overflow on the way: 3 and 4 give 4 * sqrt(1 +
// 0.5625) = 5. Two zeros skip both branches, which avoids 0 / 0.
float PYTHAG_DBL(double A, double B) {
    const double a = std::fabs(A);
    const double b = std::fabs(B);
    double r = 0.0;
    if (a > b) {
        r = a * std::sqrt(1.0 + (b / a) * (b / a));
    } else if (b != 0.0) {
        r = b * std::sqrt(1.0 + (a / b) * (a / b));
    }
    return static_cast<float>(r);
}

// Householder reduction of the symmetric A to tridiagonal form, from the last row up. It reads
// just the lower triangle. On return D holds the diagonal, E the subdiagonal in 2..N with E(1) =
// 0, and A the accumulated orthogonal matrix that RED1TQLI_DBL needs as its starting Z.
void RED1TRED2_DBL(std::vector<double>& A, int N, int NP, std::vector<double>& D, std::vector<double>& E) {
    D.assign(static_cast<std::size_t>(N), 0.0);
    E.assign(static_cast<std::size_t>(N), 0.0);
    auto a = [&](int i, int j) -> double& { return lin_at(A, NP, i, j); };
    auto d = [&](int i) -> double& { return D[static_cast<std::size_t>(i - 1)]; };
    auto e = [&](int i) -> double& { return E[static_cast<std::size_t>(i - 1)]; };
    for (int i = N; i >= 2; --i) {
        const int l = i - 1;
        double h = 0.0;
        double scale = 0.0;
        if (l > 1) {
            for (int k = 1; k <= l; ++k) scale += std::fabs(a(i, k));
            // The row is already zero left of the diagonal, so there is nothing to eliminate. h
            // stays 0, which later tells the accumulation to skip this row.
            if (scale == 0.0) {
                e(i) = a(i, l);
            } else {
                for (int k = 1; k <= l; ++k) {
                    a(i, k) /= scale;
                    h += a(i, k) * a(i, k);
                }
                double f = a(i, l);
                // g takes the sign opposite to f, so that f - g adds magnitudes and does not
                // cancel. With f = 3 and h = 25, g is -5, h becomes 40 and the stored element 8.
                const double g = f >= 0.0 ? -std::sqrt(h) : std::sqrt(h);
                e(i) = scale * g;
                h -= f * g;
                a(i, l) = f - g;
                f = 0.0;
                for (int j = 1; j <= l; ++j) {
                    // The scaled vector is kept in column i, above the diagonal, for the
                    // accumulation pass below; e(1..l) serves as work space until those rows get
                    // their own turn.
                    a(j, i) = a(i, j) / h;
                    double gg = 0.0;
                    for (int k = 1; k <= j; ++k) gg += a(j, k) * a(i, k);
                    for (int k = j + 1; k <= l; ++k) gg += a(k, j) * a(i, k);
                    e(j) = gg / h;
                    f += e(j) * a(i, j);
                }
                const double hh = f / (h + h);
                for (int j = 1; j <= l; ++j) {
                    const double ff = a(i, j);
                    const double gg = e(j) - hh * ff;
                    e(j) = gg;
                    for (int k = 1; k <= j; ++k) a(j, k) -= ff * e(k) + gg * a(i, k);
                }
            }
        } else {
            e(i) = a(i, l);
        }
        d(i) = h;
    }
    d(1) = 0.0;
    e(1) = 0.0;
    for (int i = 1; i <= N; ++i) {
        const int l = i - 1;
        // d(i) still holds h from the reduction here, and a nonzero value means row i has a
        // transformation to apply. The true diagonal may replace it only afterwards.
        if (d(i) != 0.0) {
            for (int j = 1; j <= l; ++j) {
                double g = 0.0;
                for (int k = 1; k <= l; ++k) g += a(i, k) * a(k, j);
                for (int k = 1; k <= l; ++k) a(k, j) -= g * a(k, i);
            }
        }
        d(i) = a(i, i);
        a(i, i) = 1.0;
        for (int j = 1; j <= l; ++j) {
            a(j, i) = 0.0;
            a(i, j) = 0.0;
        }
    }
}

// Implicit-shift QL on the tridiagonal D and E. D ends as the eigenvalues, unsorted, and the
// columns of Z as the matching eigenvectors; E is destroyed. Z must come in as the matrix left by
// RED1TRED2_DBL, or as identity when the tridiagonal matrix itself is meant.
void RED1TQLI_DBL(std::vector<double>& D, std::vector<double>& E, int N, int NP, std::vector<double>& Z) {
    auto d = [&](int i) -> double& { return D[static_cast<std::size_t>(i - 1)]; };
    auto e = [&](int i) -> double& { return E[static_cast<std::size_t>(i - 1)]; };
    auto z = [&](int i, int j) -> double& { return lin_at(Z, NP, i, j); };
    for (int i = 1; i <= N; ++i) {
        if (!std::isfinite(d(i)) || !std::isfinite(e(i))) {
            pest_detail::fail("The normal matrix holds a value that is not a number");
        }
    }
    for (int i = 2; i <= N; ++i) e(i - 1) = e(i);
    if (N >= 1) e(N) = 0.0;
    for (int l = 1; l <= N; ++l) {
        int iter = 0;
        for (;;) {
            int m = l;
            for (; m <= N - 1; ++m) {
                const double dd = std::fabs(d(m)) + std::fabs(d(m + 1));
                // An off-diagonal element counts as zero once adding it no longer changes the sum
                // of its neighbours. The block l..m can then be treated alone, and m == l means
                // d(l) has converged. It also ensures e(l) is nonzero in the division below.
                if (std::fabs(e(m)) + dd == dd) break;
            }
            if (m == l) break;
            if (iter == 100) {
                // A matrix that the iteration cannot resolve would keep it
                // going for ever: the estimation ends here.
                pest_detail::fail("TOO MANY ITERATIONS IN TQLI");
            }
            ++iter;
            double g = (d(l + 1) - d(l)) / (2.0 * e(l));
            double r = PYTHAG_DBL(g, 1.0);
            g = d(m) - d(l) + e(l) / (g + (g >= 0.0 ? std::fabs(r) : -std::fabs(r)));
            double s = 1.0, c = 1.0, p = 0.0;
            int i = m - 1;
            bool early = false;
            for (; i >= l; --i) {
                double f = s * e(i);
                const double b = c * e(i);
                r = PYTHAG_DBL(f, g);
                e(i + 1) = r;
                // A vanished rotation splits the matrix early. The pending shift p is taken off
                // here and the closing updates are skipped, since the next pass looks for a new
                // split.
                if (r == 0.0) {
                    d(i + 1) -= p;
                    e(m) = 0.0;
                    early = true;
                    break;
                }
                s = f / r;
                c = g / r;
                g = d(i + 1) - p;
                r = (d(i) - g) * s + 2.0 * c * b;
                p = s * r;
                d(i + 1) = g + p;
                g = c * r - b;
                for (int k = 1; k <= N; ++k) {
                    f = z(k, i + 1);
                    z(k, i + 1) = s * z(k, i) + c * f;
                    z(k, i) = c * z(k, i) - s * f;
                }
            }
            if (early) continue;
            d(l) -= p;
            e(l) = g;
            e(m) = 0.0;
        }
    }
}

// Selection sort into descending order, moving the columns of V along with D so the pairs stay
// together. Among equal values the last is taken: 2, 5, 5 swaps positions 1 and 3 and gives 5, 5,
// 2.
void RED1EIGSRT_DBL(std::vector<double>& D, std::vector<double>& V, int N, int NP) {
    for (int i = 1; i <= N - 1; ++i) {
        int k = i;
        double p = D[static_cast<std::size_t>(i - 1)];
        for (int j = i + 1; j <= N; ++j) {
            if (D[static_cast<std::size_t>(j - 1)] >= p) {
                k = j;
                p = D[static_cast<std::size_t>(j - 1)];
            }
        }
        if (k != i) {
            D[static_cast<std::size_t>(k - 1)] = D[static_cast<std::size_t>(i - 1)];
            D[static_cast<std::size_t>(i - 1)] = p;
            for (int j = 1; j <= N; ++j) std::swap(lin_at(V, NP, j, i), lin_at(V, NP, j, k));
        }
    }
}

// Gaussian elimination on a private copy, so A is left intact; A must be packed with stride N. The
// determinant is the product of the pivots times the sign of the row swaps.
double PEST_FIND_DET(const std::vector<double>& A, int N) {
    std::vector<double> a(A.begin(), A.begin() + static_cast<std::ptrdiff_t>(N) * N);
    auto m = [&](int i, int j) -> double& { return lin_at(a, N, i, j); };
    double sign = 1.0;
    for (int k = 1; k <= N - 1; ++k) {
        // Rows are exchanged just when the pivot is exactly zero, and each exchange flips the
        // sign: rows (0, 2) and (3, 4) become (3, 4) and (0, 2), giving -6. A column with no
        // usable pivot means a determinant of 0.
        if (m(k, k) == 0.0) {
            int r = 0;
            for (int j = k + 1; j <= N; ++j) {
                if (m(j, k) != 0.0) {
                    r = j;
                    break;
                }
            }
            if (r == 0) return 0.0;
            for (int j = 1; j <= N; ++j) std::swap(m(k, j), m(r, j));
            sign = -sign;
        }
        for (int j = k + 1; j <= N; ++j) {
            const double f = m(j, k) / m(k, k);
            for (int c = k + 1; c <= N; ++c) m(j, c) -= f * m(k, c);
        }
    }
    double det = sign;
    for (int i = 1; i <= N; ++i) det *= m(i, i);
    return det;
}

// Pearson correlation from deviations about the means, so both spans need at least N values. An
// empty or constant series has no defined correlation and returns 0 instead of dividing by zero.
float PEST_GOODNESS_OF_FIT(std::span<const double> X, std::span<const double> Y, int N) {
    if (N <= 0) return 0.0f;
    double mx = 0.0, my = 0.0;
    for (int i = 0; i < N; ++i) {
        mx += X[static_cast<std::size_t>(i)];
        my += Y[static_cast<std::size_t>(i)];
    }
    mx /= N;
    my /= N;
    double sxy = 0.0, sxx = 0.0, syy = 0.0;
    for (int i = 0; i < N; ++i) {
        const double dx = X[static_cast<std::size_t>(i)] - mx;
        const double dy = Y[static_cast<std::size_t>(i)] - my;
        sxy += dx * dy;
        sxx += dx * dx;
        syy += dy * dy;
    }
    if (sxx == 0.0 || syy == 0.0) return 0.0f;
    return static_cast<float>(sxy / std::sqrt(sxx * syy));
}

}  // namespace ZOR_PEST
