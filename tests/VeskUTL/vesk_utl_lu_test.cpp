/*
 * Exercises the LU solvers on small systems whose solutions are known or can be checked through
 * their residuals. Matrices are flat column-major arrays. The two-step route first overwrites the
 * matrix with its decomposition and fills the exchange record, then back substitution needs both
 * to turn a right-hand side into the solution in place. The one-call route takes the untouched
 * matrix, exchanges no rows and reports a zero divisor by returning false. Singular input to the
 * two-step route is expected to set the error flag to 1 and print a message.
 */
#include "vesk_utl_lu.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using namespace VESK_UTL;

// Column-major storage from rows written out as in a textbook.
template <class T>
std::vector<T> by_columns(const std::vector<std::vector<T>>& rows) {
    // The row count serves as the column count too, so the rows must form a square. Element (i, j)
    // lands at i + j * n: for {{0, 1}, {5, 0}} the 5 at row 1, column 0 goes to index 1.
    const std::size_t n = rows.size();
    std::vector<T> a(n * n);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) a[i + j * n] = rows[i][j];
    return a;
}

TEST(LuDecomposition, SolvesTheTextbookSystemInBothPrecisions) {
    // 2u+v+w=5, 4u-6v=-2, -2u+7v+2w=9 has the solution (1, 1, 2).
    const std::vector<std::vector<double>> rows{{2, 1, 1}, {4, -6, 0}, {-2, 7, 2}};

    auto a = by_columns(rows);
    std::vector<int> iexch(3);
    // Starting from -1 shows that the routine itself writes the 0 on success.
    int ierror = -1;
    VESK_UTL_LUDECOMP_DBL(a, iexch, 3, ierror);
    ASSERT_EQ(ierror, 0);
    std::vector<double> b{5, -2, 9};
    VESK_UTL_LUBACKSUB_DBL(a, iexch, b, 3);
    EXPECT_NEAR(b[0], 1.0, 1e-12);
    EXPECT_NEAR(b[1], 1.0, 1e-12);
    EXPECT_NEAR(b[2], 2.0, 1e-12);

    // The same decomposition serves a second right-hand side: the columns of A give unit vectors.
    std::vector<double> col2{1, -6, 7};
    // Back substitution leaves the decomposition and the exchange record as they were, so no
    // second decomposition is needed. The right-hand side is column 2 of the matrix, hence the
    // solution (0, 1, 0).
    VESK_UTL_LUBACKSUB_DBL(a, iexch, col2, 3);
    EXPECT_NEAR(col2[0], 0.0, 1e-12);
    EXPECT_NEAR(col2[1], 1.0, 1e-12);
    EXPECT_NEAR(col2[2], 0.0, 1e-12);

    // The same matrix as above, already written column by column: 2, 4, -2 is its first column.
    std::vector<float> af{2, 4, -2, 1, -6, 7, 1, 0, 2};
    VESK_UTL_LUDECOMP(af, iexch, 3, ierror);
    ASSERT_EQ(ierror, 0);
    std::vector<float> bf{5, -2, 9};
    VESK_UTL_LUBACKSUB(af, iexch, bf, 3);
    EXPECT_NEAR(bf[0], 1.0f, 1e-5f);
    EXPECT_NEAR(bf[1], 1.0f, 1e-5f);
    EXPECT_NEAR(bf[2], 2.0f, 1e-5f);
}

TEST(LuDecomposition, PermutationMatrixRecordsItsExchange) {
    auto a = by_columns<double>({{0, 1}, {1, 0}});
    std::vector<int> iexch(2);
    int ierror = -1;
    VESK_UTL_LUDECOMP_DBL(a, iexch, 2, ierror);
    EXPECT_EQ(ierror, 0);
    // Entries are 1-based row numbers, one per elimination step. Step 1 swaps row 1 with row 2,
    // and step 2 keeps row 2, giving {2, 2}.
    EXPECT_EQ(iexch, (std::vector<int>{2, 2}));
    std::vector<double> b{3, 8};
    VESK_UTL_LUBACKSUB_DBL(a, iexch, b, 2);
    EXPECT_EQ(b, (std::vector<double>{8, 3}));
}

TEST(LuDecomposition, EqualScaledPivotsPickTheLaterRow) {
    // Both rows scale to 1 in column 1, so row 2 becomes the pivot row.
    auto a = by_columns<double>({{1, 0.5}, {2, 1.5}});
    std::vector<int> iexch(2);
    int ierror = -1;
    VESK_UTL_LUDECOMP_DBL(a, iexch, 2, ierror);
    EXPECT_EQ(ierror, 0);
    EXPECT_EQ(iexch[0], 2);
    std::vector<double> b{1.5, 3.5};  // solution (1, 1)
    VESK_UTL_LUBACKSUB_DBL(a, iexch, b, 2);
    EXPECT_NEAR(b[0], 1.0, 1e-12);
    EXPECT_NEAR(b[1], 1.0, 1e-12);
}

TEST(LuDecomposition, SingularMatricesAreReported) {
    // A zero row: nothing is touched.
    {
        const auto original = by_columns<double>({{1, 2, 3}, {0, 0, 0}, {4, 5, 6}});
        auto a = original;
        // The filler 77 makes it visible that the record is set to zero even when the matrix is
        // left alone.
        std::vector<int> iexch(3, 77);
        int ierror = 0;
        testing::internal::CaptureStdout();
        VESK_UTL_LUDECOMP_DBL(a, iexch, 3, ierror);
        EXPECT_NE(testing::internal::GetCapturedStdout().find("Matrix is singular"), std::string::npos);
        EXPECT_EQ(ierror, 1);
        EXPECT_EQ(a, original);
        EXPECT_EQ(iexch, (std::vector<int>{0, 0, 0}));
    }
    // No zero row, but a zero pivot: must not pass for a good decomposition.
    for (const auto& rows : std::vector<std::vector<std::vector<double>>>{
             {{1, 1}, {1, 1}}, {{1, 2, 3}, {2, 4, 6}, {1, 0, 1}}, {{0, 2, 1}, {0, 3, 5}, {0, 1, 1}}}) {
        // These fail only during elimination. With {{1, 1}, {1, 1}} the second pivot becomes 1 - 1
        // = 0; in the last matrix the whole first column is zero.
        auto a = by_columns(rows);
        std::vector<int> iexch(rows.size());
        int ierror = 0;
        testing::internal::CaptureStdout();
        VESK_UTL_LUDECOMP_DBL(a, iexch, static_cast<int>(rows.size()), ierror);
        EXPECT_NE(testing::internal::GetCapturedStdout().find("Matrix is singular"), std::string::npos);
        EXPECT_EQ(ierror, 1) << "size " << rows.size();
    }
    std::vector<float> af{1, 1, 1, 1};
    std::vector<int> iexch(2);
    int ierror = 0;
    testing::internal::CaptureStdout();
    VESK_UTL_LUDECOMP(af, iexch, 2, ierror);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(ierror, 1);
    // Unlike the zero-row case, the exchange record is filled here, because the zero pivot appears
    // only at the last step. The first entry is 2 since the tied rows again favour the later one.
    EXPECT_EQ(iexch, (std::vector<int>{2, 2}));
}

TEST(LuDecomposition, LeadingZerosOfTheRightHandSideAndRandomSystems) {
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int n : {1, 2, 5, 12}) {
        std::vector<double> a(n * n);
        for (double& v : a) v = u(gen);
        // The diagonal is then at least n - 1, and the other entries of a row add up to at most n
        // - 1 in size. That also suits UTL_LUDCMP, which has no row exchange to avoid a small
        // divisor.
        for (int i = 0; i < n; ++i) a[i + i * n] += n;  // keep it well conditioned
        // The right-hand side starts with zeros, which the forward pass skips.
        std::vector<double> b(n);
        for (int i = 0; i < n; ++i) b[i] = (i < (n + 1) / 2) ? 0.0 : u(gen);
        // For n = 1 the rule above would leave only a zero right-hand side, whose solution is
        // trivially zero.
        if (n == 1) b[0] = 0.5;

        // The decomposition overwrites its matrix, while the original is still needed for
        // UTL_LUDCMP and for the residuals.
        auto lu = a;
        std::vector<int> iexch(n);
        int ierror = -1;
        VESK_UTL_LUDECOMP_DBL(lu, iexch, n, ierror);
        ASSERT_EQ(ierror, 0);
        auto sol = b;
        VESK_UTL_LUBACKSUB_DBL(lu, iexch, sol, n);
        auto sol2 = b;
        ASSERT_TRUE(UTL_LUDCMP(a, sol2, n));
        for (int i = 0; i < n; ++i) {
            // Starting at -b[i] and adding row i times the solution gives the residual of A x = b,
            // so no reference solution is needed.
            double r = -b[i];
            double r2 = -b[i];
            for (int j = 0; j < n; ++j) {
                r += a[i + j * n] * sol[j];
                r2 += a[i + j * n] * sol2[j];
            }
            EXPECT_NEAR(r, 0.0, 1e-12) << "n=" << n << " row " << i;
            EXPECT_NEAR(r2, 0.0, 1e-12) << "n=" << n << " row " << i;
        }
    }
}

TEST(LuOneCallSolve, LeavesTheMatrixAndReportsZeroDivisors) {
    const std::vector<double> one{4.0};
    std::vector<double> b{10.0};
    EXPECT_TRUE(UTL_LUDCMP(one, b, 1));
    EXPECT_DOUBLE_EQ(b[0], 2.5);
    EXPECT_EQ(one[0], 4.0);

    const auto a = by_columns<double>({{2, 1, 1}, {4, -6, 0}, {-2, 7, 2}});
    const auto a_copy = a;
    std::vector<double> rhs{5, -2, 9};
    ASSERT_TRUE(UTL_LUDCMP(a, rhs, 3));
    EXPECT_NEAR(rhs[0], 1.0, 1e-12);
    EXPECT_NEAR(rhs[1], 1.0, 1e-12);
    EXPECT_NEAR(rhs[2], 2.0, 1e-12);
    EXPECT_EQ(a, a_copy);

    // Without pivoting a leading zero cannot be divided by, nor can a singular system be solved.
    std::vector<double> r{1, 1};
    EXPECT_FALSE(UTL_LUDCMP(by_columns<double>({{0, 1}, {1, 0}}), r, 2));
    std::vector<double> r3{1, 1, 1};
    // Row 2 is twice row 1, so the second divisor is 4 - 2 * 2 = 0.
    EXPECT_FALSE(UTL_LUDCMP(by_columns<double>({{1, 2, 3}, {2, 4, 6}, {1, 0, 1}}), r3, 3));
    std::vector<double> r2{1, 1};
    EXPECT_FALSE(UTL_LUDCMP(by_columns<double>({{1, 1}, {1, 1}}), r2, 2));
}

}  // namespace
