/*
 * Gives each variable-head cell one equation number, fills a dense matrix and right-hand side from
 * the cell-to-cell links and the cell terms, factors and solves them in double precision, and
 * spreads the solution back over the grid. The inputs are only read, so a test can take the
 * reference before or after the tested solver changes its heads.
 */
#pragma once
// The reference the solver tests check against: the heads of the
// variable-head cells by a dense LU solve of the cell equations
// sum of C*(h_neighbour - h) + HCOEF*h = RSIDE, constant heads known. An
// inactive cell or a zero conductance links nothing; cells that are not
// variable-head keep their heads.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "vesk_array.hpp"
#include "vesk_utl_lu.hpp"

namespace solver_reference {

inline std::vector<double> dense_heads(int nc, int nr, int nl, const vesk::Array<double, 3>& HNEW,
                                       const vesk::Array<int, 3>& IBOUND, const vesk::Array<float, 3>& CONDR,
                                       const vesk::Array<float, 3>& CONDC, const vesk::Array<float, 3>& CONDV,
                                       const vesk::Array<float, 3>& HCOEF, const vesk::Array<float, 3>& RSIDE) {
    const int n = nc * nr * nl;
    // Equation number by cell offset, from 0; -1 marks a cell without an equation. IBOUND values
    // 1, -1, 0, 1 give 0, -1, -1, 1.
    std::vector<int> unk(static_cast<std::size_t>(n), -1);
    int nu = 0;
    for (int c = 0; c < n; ++c) {
        if (IBOUND.data()[c] > 0) unk[static_cast<std::size_t>(c)] = nu++;
    }
    std::vector<double> A(static_cast<std::size_t>(nu) * static_cast<std::size_t>(nu), 0.0);
    std::vector<double> b(static_cast<std::size_t>(nu), 0.0);
    // Column-major storage: with nu = 3, row 1 and column 2 is element 7.
    auto a = [&](int r, int c) -> double& {
        return A[static_cast<std::size_t>(r) + static_cast<std::size_t>(c) * static_cast<std::size_t>(nu)];
    };
    // Adds one connection to the rows of both its cells. A known head moves to the right-hand
    // side: cond 2 to a head of 6 takes 2 off the diagonal and 12 off b; with HCOEF -1 and RSIDE
    // -3 the row reads -3h = -15, so h = 5.
    auto link = [&](int p, int q, double cond) {
        const int ip = IBOUND.data()[p], iq = IBOUND.data()[q];
        if (ip == 0 || iq == 0 || cond == 0.0) return;
        const int up = unk[static_cast<std::size_t>(p)], uq = unk[static_cast<std::size_t>(q)];
        if (up >= 0) {
            a(up, up) -= cond;
            if (uq >= 0) {
                a(up, uq) += cond;
            } else {
                b[static_cast<std::size_t>(up)] -= cond * HNEW.data()[q];
            }
        }
        if (uq >= 0) {
            a(uq, uq) -= cond;
            if (up >= 0) {
                a(uq, up) += cond;
            } else {
                b[static_cast<std::size_t>(uq)] -= cond * HNEW.data()[p];
            }
        }
    };
    for (int k = 1; k <= nl; ++k) {
        for (int i = 1; i <= nr; ++i) {
            for (int j = 1; j <= nc; ++j) {
                const int p = (k - 1) * nc * nr + (i - 1) * nc + (j - 1);
                // Looking only toward higher indices visits each connection once, as link fills
                // both rows.
                if (j < nc) link(p, p + 1, CONDR(j, i, k));
                if (i < nr) link(p, p + nc, CONDC(j, i, k));
                if (k < nl) link(p, p + nc * nr, CONDV(j, i, k));
                const int u = unk[static_cast<std::size_t>(p)];
                if (u >= 0) {
                    a(u, u) += HCOEF(j, i, k);
                    // Added, not assigned, because b may already hold constant-head terms from
                    // links.
                    b[static_cast<std::size_t>(u)] += RSIDE(j, i, k);
                }
            }
        }
    }
    std::vector<int> iexch(static_cast<std::size_t>(nu));
    int ierr = 0;
    VESK_UTL::VESK_UTL_LUDECOMP_DBL(A, iexch, nu, ierr);
    // A nonfatal check: a failed factorization marks the test failed, but the code continues.
    EXPECT_EQ(ierr, 0);
    VESK_UTL::VESK_UTL_LUBACKSUB_DBL(A, iexch, b, nu);
    std::vector<double> h(static_cast<std::size_t>(n), 0.0);
    for (int c = 0; c < n; ++c) {
        const int u = unk[static_cast<std::size_t>(c)];
        // After the back-substitution b holds heads, in equation order.
        h[static_cast<std::size_t>(c)] = u >= 0 ? b[static_cast<std::size_t>(u)] : HNEW.data()[c];
    }
    return h;
}

}  // namespace solver_reference
