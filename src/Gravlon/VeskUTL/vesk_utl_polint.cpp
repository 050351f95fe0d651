/*
 * Interpolates values known on a rectangular grid of nodes to the cell centres of another grid,
 * using polynomials through nearby nodes. For a cell, bisection locates the centre among the node
 * coordinates and a window of nodes is taken around it; one interpolation in the second direction
 * per window column gives a row of values, and a last one across that row gives the result. Gaps
 * in the window are filled with the mean of its valid nodes. The work arrays are allocated once
 * and overwritten for each cell.
 */
#include "vesk_utl_polint.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "vesk_stop.hpp"

namespace VESK_UTL {
namespace {

// Counts the entries below x when the values rise, and those not below x when they fall; xx must
// be sorted. With 10, 20, 30, x = 20 gives 1 and x = 35 gives 3; with 30, 20, 10, x = 20 gives 2.
template <class T>
int locate(std::span<const T> xx, int n, T x) {
    if (n < 1) return 0;
    const bool ascending = xx[0] < xx[n - 1];
    // jl and ju start one outside the range, so jm stays within 1..n and a result of 0 or n marks
    // an x beyond an end.
    int jl = 0;
    int ju = n + 1;
    while (ju - jl > 1) {
        const int jm = (ju + jl) / 2;
        if (ascending ? (xx[jm - 1] < x) : (xx[jm - 1] >= x)) {
            jl = jm;
        } else {
            ju = jm;
        }
    }
    return jl;
}

// Half-width of the square window of IINT points (the root is taken in
// single precision and truncated).
int half_width(int iint) {
    if (iint <= 0) return 0;
    // Gives 2 for 16 points, a window 4 nodes wide in each direction, and 0 below 4 points, which
    // makes the window empty.
    return static_cast<int>(std::sqrt(static_cast<float>(iint))) / 2;
}

}  // namespace

void VESK_UTL_POL1LOCATED(std::span<const double> XX, int N, double X, int& J) { J = locate<double>(XX, N, X); }

void VESK_UTL_POL1LOCATEI(std::span<const int> XX, int N, int X, int& J) { J = locate<int>(XX, N, X); }

void VESK_UTL_POL1DINT(std::span<const double> XA, std::span<const double> YA, std::span<double> C,
                       std::span<double> D, int N, int /*NMAX*/, double X, double& Y, double& DY) {
    if (N < 1) return;
    int ns = 1;
    double dif = std::abs(X - XA[0]);
    for (int i = 1; i <= N; ++i) {
        const double dift = std::abs(X - XA[i - 1]);
        if (dift < dif) {
            ns = i;
            dif = dift;
        }
        C[i - 1] = YA[i - 1];
        D[i - 1] = YA[i - 1];
    }
    Y = YA[ns - 1];
    // ns follows a path through the tableau of corrections that starts at the node nearest to X
    // and stays as central as possible. DY ends as the last correction added, which serves as an
    // error estimate. Nodes 1 and 2 with values 10 and 20 at X = 1.5 start from Y = 10, add DY = 5
    // and give 15.
    --ns;
    for (int m = 1; m <= N - 1; ++m) {
        for (int i = 1; i <= N - m; ++i) {
            const double ho = XA[i - 1] - X;
            const double hp = XA[i + m - 1] - X;
            const double w = C[i] - D[i - 1];
            double den = ho - hp;
            // Two equal abscissae leave no polynomial through the nodes;
            // going on would only spread a division by zero into the results.
            if (den == 0.0) vesk::stop(1, "FAILURE IN POLINT");
            den = w / den;
            D[i - 1] = hp * den;
            C[i - 1] = ho * den;
        }
        if (2 * ns < N - m) {
            DY = C[ns];
        } else {
            DY = D[ns - 1];
            --ns;
        }
        Y += DY;
    }
}

void VESK_UTL_POL2DINT(std::span<const double> X1A, std::span<const double> X2A, std::span<const double> YA,
                       std::span<double> C, std::span<double> D, int NMAX, std::span<double> YMTMP,
                       std::span<double> YNTMP, int M, int N, double X1, double X2, double& Y, double& DY, int IINT,
                       double NODATA) {
    const int h = half_width(IINT);
    int j = 0;
    int k = 0;
    VESK_UTL_POL1LOCATED(X1A, M, X1, j);
    VESK_UTL_POL1LOCATED(X2A, N, X2, k);
    // With j = 5 and h = 2 the window is 4 to 7; at an edge it is cut, so j = 0 gives 1 to 2.
    const int j1 = (j - h >= 1) ? j - h + 1 : 1;
    const int j2 = std::min(M, j + h);
    const int k1 = (k - h >= 1) ? k - h + 1 : 1;
    const int k2 = std::min(N, k + h);
    if (j2 < j1 || k2 < k1) {
        Y = NODATA;
        DY = 0.0;
        return;
    }
    auto ya = [&](int jj, int kk) { return YA[(jj - 1) + static_cast<std::size_t>(kk - 1) * M]; };

    int count = 0;
    double sum = 0.0;
    for (int kk = k1; kk <= k2; ++kk) {
        for (int jj = j1; jj <= j2; ++jj) {
            if (ya(jj, kk) != NODATA) {
                ++count;
                sum += ya(jj, kk);
            }
        }
    }
    if (count == 0) {
        Y = NODATA;
        DY = 0.0;
        return;
    }
    const double mean = sum / count;
    const int nk = k2 - k1 + 1;
    const int nj = j2 - j1 + 1;
    for (int jj = j1; jj <= j2; ++jj) {
        for (int kk = k1; kk <= k2; ++kk) {
            const double v = ya(jj, kk);
            // YNTMP and YMTMP are filled at full-grid positions, so they need N and M entries even
            // for a small window.
            YNTMP[kk - 1] = (v == NODATA) ? mean : v;
        }
        VESK_UTL_POL1DINT(X2A.subspan(k1 - 1, nk), YNTMP.subspan(k1 - 1, nk), C, D, nk, NMAX, X2, YMTMP[jj - 1],
                          DY);
    }
    VESK_UTL_POL1DINT(X1A.subspan(j1 - 1, nj), YMTMP.subspan(j1 - 1, nj), C, D, nj, NMAX, X1, Y, DY);
}

void VESK_UTL_POL1INTMAIN(int NCOL, int NROW, int NPC, int NPR, std::span<const double> XCRD,
                          std::span<const double> YCRD, std::span<const double> ZCRD, std::span<const double> XEDGE,
                          std::span<const double> YEDGE, std::span<double> X, int IINT, double NODATA) {
    const std::size_t nwork = static_cast<std::size_t>(std::max({NPC, NPR, 0}));
    std::vector<double> c(nwork);
    std::vector<double> d(nwork);
    std::vector<double> yntmp(static_cast<std::size_t>(std::max(NPR, 0)));
    std::vector<double> ymtmp(static_cast<std::size_t>(std::max(NPC, 0)));
    for (int irow = 1; irow <= NROW; ++irow) {
        for (int icol = 1; icol <= NCOL; ++icol) {
            double& cell = X[(icol - 1) + static_cast<std::size_t>(irow - 1) * NCOL];
            // X is mask and result in one: cells that hold NODATA on entry are skipped, the others
            // are overwritten.
            if (cell == NODATA) continue;
            const double xc = (XEDGE[icol - 1] + XEDGE[icol]) * 0.5;
            const double yc = (YEDGE[irow - 1] + YEDGE[irow]) * 0.5;
            double y = NODATA;
            double dy = 0.0;
            VESK_UTL_POL2DINT(XCRD, YCRD, ZCRD, c, d, 0, ymtmp, yntmp, NPC, NPR, xc, yc, y, dy, IINT, NODATA);
            cell = y;
        }
    }
}

}  // namespace VESK_UTL
