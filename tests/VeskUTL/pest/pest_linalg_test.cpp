// The estimation's dense kit: eigenvalues and eigenvectors of symmetric
// matrices (checked against known spectra and A v = lambda v), the
// determinant by elimination with row exchanges, the correlation of two
// series, and the acceptable-difference rule of the residuals.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "vesk_pest_zor.hpp"

namespace {

// Element r of the eigenvector for values[i] is vectors[r + i * n], so sorting must move a value
// and its column together.
struct Spectrum {
    std::vector<double> values;
    std::vector<double> vectors;  // by columns
};

// The matrix comes by value because the three calls overwrite it: the reduction leaves its
// transformation in a, the QL step turns that into eigenvectors, and the sort reorders the
// columns.
Spectrum decompose(std::vector<double> a, int n) {
    Spectrum s;
    std::vector<double> e;
    ZOR_PEST::RED1TRED2_DBL(a, n, n, s.values, e);
    ZOR_PEST::RED1TQLI_DBL(s.values, e, n, n, a);
    // Callers take front() as the largest and back() as the smallest value, an order the QL step
    // does not give.
    ZOR_PEST::RED1EIGSRT_DBL(s.values, a, n, n);
    s.vectors = a;
    return s;
}

struct EigenCase {
    const char* name;
    int n;
    std::vector<double> a;
    std::vector<double> eig;  // decreasing
    double det;
};

TEST(PestLinearAlgebra, KnownSpectraDeterminantsAndEigenvectors) {
    const std::vector<EigenCase> cases = {
        {"tridiagonal", 3, {2, -1, 0, -1, 2, -1, 0, -1, 2}, {3.414214, 2.0, 0.5857864}, 4.0},
        {"hilbert", 3, {1.0, 1.0 / 2, 1.0 / 3, 1.0 / 2, 1.0 / 3, 1.0 / 4, 1.0 / 3, 1.0 / 4, 1.0 / 5},
         {1.408319, 0.1223271, 0.002687340}, 4.629630e-4},
        {"order one", 1, {7.0}, {7.0}, 7.0},
    };
    for (const EigenCase& c : cases) {
        const Spectrum s = decompose(c.a, c.n);
        // Scaled by the largest eigenvalue: for hilbert about 2.8e-7, which still holds the
        // smallest, 0.00269, to roughly one part in 10000.
        const double tol = 2e-7 * c.eig.front();
        for (int i = 0; i < c.n; ++i) {
            EXPECT_NEAR(s.values[static_cast<std::size_t>(i)], c.eig[static_cast<std::size_t>(i)], tol) << c.name << " " << i;
            // Column i is a unit eigenvector of value i.
            double norm = 0.0;
            for (int r = 0; r < c.n; ++r) {
                double av = 0.0;
                for (int k = 0; k < c.n; ++k) {
                    av += c.a[static_cast<std::size_t>(r + k * c.n)] * s.vectors[static_cast<std::size_t>(k + i * c.n)];
                }
                const double v = s.vectors[static_cast<std::size_t>(r + i * c.n)];
                norm += v * v;
                // An eigenvector's sign is arbitrary, so the defining equation is tested instead
                // of stored vectors.
                EXPECT_NEAR(av, s.values[static_cast<std::size_t>(i)] * v, 1e-6) << c.name;
            }
            // A zero vector would also satisfy the equation above; the unit length rules it out.
            EXPECT_NEAR(norm, 1.0, 1e-6) << c.name;
        }
        EXPECT_NEAR(ZOR_PEST::PEST_FIND_DET(c.a, c.n), c.det, 1e-6 * std::fabs(c.det)) << c.name;
        // kappa = ln of the ratio of the largest to the smallest singular value.
        const double kappa = std::log(std::sqrt(s.values.front()) / std::sqrt(s.values.back()));
        if (c.n == 3) {
            // The first eigenvalue tells the two cases apart: 3.414214 is tridiagonal, where half
            // of ln(3.414214 / 0.5857864) is 0.881374.
            EXPECT_NEAR(kappa, c.eig.front() > 3.0 ? 0.881374 : 3.13080, 1e-5) << c.name;
        }
    }
}

TEST(PestLinearAlgebra, DeterminantExchangesRowsOnlyAtAZeroPivot) {
    // The zero first pivot forces one exchange, which flips the sign of the product 1 x 1.
    EXPECT_DOUBLE_EQ(ZOR_PEST::PEST_FIND_DET({0, 1, 1, 0}, 2), -1.0);
    EXPECT_DOUBLE_EQ(ZOR_PEST::PEST_FIND_DET({0, 0, 0, 1, 2, 3, 4, 5, 6}, 3), 0.0);
    EXPECT_DOUBLE_EQ(ZOR_PEST::PEST_FIND_DET({}, 0), 1.0);
}

TEST(PestLinearAlgebra, SortMovesTheLastOfEqualLargestValuesFirst) {
    std::vector<double> d{1, 5, 2, 3, 5};
    std::vector<double> v(25, 0.0);
    for (int i = 0; i < 5; ++i) v[static_cast<std::size_t>(i + 5 * i)] = i + 1;  // column i marked i+1
    ZOR_PEST::RED1EIGSRT_DBL(d, v, 5, 5);
    EXPECT_EQ(d, (std::vector<double>{5, 5, 3, 2, 1}));
    // The values alone cannot show which 5 came first; the mark 5 in row 5 can.
    EXPECT_EQ(v[4], 5.0);  // column 1 is the old column 5
}

TEST(PestLinearAlgebra, CorrelationAndHypotenuse) {
    EXPECT_FLOAT_EQ(ZOR_PEST::PEST_GOODNESS_OF_FIT(std::vector<double>{1, 2, 3}, std::vector<double>{2, 4, 6}, 3), 1.0f);
    EXPECT_FLOAT_EQ(ZOR_PEST::PEST_GOODNESS_OF_FIT(std::vector<double>{1, 2, 3}, std::vector<double>{6, 4, 2}, 3), -1.0f);
    // A constant series has no variance, so the quotient would be 0/0; the expected result is 0.
    EXPECT_FLOAT_EQ(ZOR_PEST::PEST_GOODNESS_OF_FIT(std::vector<double>{1, 2, 3}, std::vector<double>{2, 2, 2}, 3), 0.0f);
    EXPECT_FLOAT_EQ(ZOR_PEST::PYTHAG_DBL(-4, 3), 5.0f);
    EXPECT_FLOAT_EQ(ZOR_PEST::PYTHAG_DBL(0, 0), 0.0f);
}

// With a positive, only the excess over a remains, sign kept: -0.3 against 0.2 gives -0.1. With a
// negative, d stays whole below |a| and becomes 0 above it. When d equals a, it comes back
// unchanged.
TEST(PestResiduals, AcceptableDifferenceRule) {
    struct Case {
        double d, a, r;
    } cases[] = {{0.3, 0.5, 0.0}, {0.3, 0.2, 0.1}, {-0.3, 0.2, -0.1}, {0.3, -0.2, 0.0},
                 {0.3, -0.5, 0.3}, {0.3, 0.3, 0.3}, {0.3, 0.0, 0.3}};
    for (const Case& c : cases) EXPECT_NEAR(ZOR_PEST::acceptable(c.d, c.a), c.r, 1e-12) << c.d << " " << c.a;
}

}  // namespace
