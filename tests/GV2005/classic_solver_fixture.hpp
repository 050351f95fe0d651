#pragma once
// Cell equations for the tests of the D4 and SIP solvers: a grid's arrays as
// the formulate phase leaves them, the same equations solved by a dense LU
// decomposition, and a scratch folder with a listing and an input unit.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "dense_heads.hpp"
#include "fio_units.hpp"
#include "gwf2bas7zor.hpp"
#include "vesk_array.hpp"
#include "vesk_test_support.hpp"
#include "vesk_utl_lu.hpp"

namespace classic_solver_test {

inline constexpr int kListing = 83;
inline constexpr int kInput = 84;

struct Cells {
    int nc, nr, nl;
    vesk::Array<double, 3> HNEW;
    vesk::Array<int, 3> IBOUND;
    vesk::Array<float, 3> CONDR, CONDC, CONDV, HCOEF, RSIDE;

    Cells(int c, int r, int l)
        : nc(c), nr(r), nl(l), HNEW(c, r, l), IBOUND(c, r, l), CONDR(c, r, l), CONDC(c, r, l), CONDV(c, r, l),
          HCOEF(c, r, l), RSIDE(c, r, l) {
        IBOUND.fill(1);
    }
    int ncells() const { return nc * nr * nl; }

    // Takes a cell out: inactive, and no conductance leads to it.
    void deactivate(int j, int i, int k) {
        IBOUND(j, i, k) = 0;
        if (j > 1) CONDR(j - 1, i, k) = 0.0f;
        CONDR(j, i, k) = 0.0f;
        if (i > 1) CONDC(j, i - 1, k) = 0.0f;
        CONDC(j, i, k) = 0.0f;
        if (k > 1) CONDV(j, i, k - 1) = 0.0f;
        CONDV(j, i, k) = 0.0f;
        HCOEF(j, i, k) = 0.0f;
        RSIDE(j, i, k) = 0.0f;
    }
};

// Uneven conductances, storage-like terms toward 8 m in every cell, heads
// of 9 m and a well in the last cell; nothing leads out of the grid and no
// cell is held yet.
inline Cells uneven_cells(int nc, int nr, int nl) {
    Cells m(nc, nr, nl);
    for (int k = 1; k <= nl; ++k) {
        for (int i = 1; i <= nr; ++i) {
            for (int j = 1; j <= nc; ++j) {
                const float f = 0.5f + static_cast<float>((j * 7 + i * 3 + k * 5) % 5) * 0.4f;
                m.CONDR(j, i, k) = j < nc ? 2.0f * f : 0.0f;
                m.CONDC(j, i, k) = i < nr ? 1.5f / f : 0.0f;
                m.CONDV(j, i, k) = k < nl ? 0.8f * f : 0.0f;
                m.HCOEF(j, i, k) = -0.05f * f;
                m.RSIDE(j, i, k) = m.HCOEF(j, i, k) * 8.0f;
                m.HNEW(j, i, k) = 9.0;
            }
        }
    }
    m.RSIDE(nc, nr, nl) += 3.0f;
    return m;
}

// The first column of layer K held at heads between 10 and 12.
inline void hold_first_column(Cells& m, int k) {
    for (int i = 1; i <= m.nr; ++i) {
        m.IBOUND(1, i, k) = -1;
        m.HNEW(1, i, k) = 10.0 + 2.0 * (i - 1) / std::max(m.nr - 1, 1);
    }
}

// uneven_cells() with the first column of the top layer held and, in grids
// of more than three cells a side, an inactive cell.
inline Cells block(int nc, int nr, int nl) {
    Cells m = uneven_cells(nc, nr, nl);
    hold_first_column(m, 1);
    if (nc > 3 && nr > 3) m.deactivate(3, 2, nl);
    return m;
}

// The heads of the cells with IBOUND > 0 by a dense LU solve; other cells
// keep their heads.
inline std::vector<double> dense_heads(const Cells& m) {
    return solver_reference::dense_heads(m.nc, m.nr, m.nl, m.HNEW, m.IBOUND, m.CONDR, m.CONDC, m.CONDV, m.HCOEF,
                                         m.RSIDE);
}

// The largest difference between the heads and the dense solution.
inline double worst_error(const Cells& m, const std::vector<double>& exact) {
    double worst = 0.0;
    for (int c = 0; c < m.ncells(); ++c) {
        worst = std::max(worst, std::fabs(m.HNEW.data()[c] - exact[static_cast<std::size_t>(c)]));
    }
    return worst;
}

// A listing unit, an input unit fed from text, and the grid data the input
// routines read (GLOBAL::g).
class SolverTest : public ::testing::Test, public vesk_test::ScratchDir {
protected:
    SolverTest() : vesk_test::ScratchDir("vesk_classic") {}
    void SetUp() override {
        ASSERT_EQ(fio::open(kListing, path("list.lst")), 0);
        grid_.IOUT = kListing;
        GLOBAL::g = &grid_;
    }
    void TearDown() override {
        fio::close(kListing);
        fio::close(kInput);
        GLOBAL::g = nullptr;
    }
    void set_grid(int nc, int nr, int nl) {
        grid_.NUMCOL = nc;
        grid_.NUMROW = nr;
        grid_.NLAY = nl;
        grid_.NCELLS = nc * nr * nl;
    }
    // Opens the text as the input unit.
    void input(const std::string& text) {
        fio::close(kInput);
        put("solver.inp", text);
        fio::OpenSpec spec;
        spec.status = fio::Status::Old;
        spec.action = fio::Action::Read;
        ASSERT_EQ(fio::open(kInput, path("solver.inp"), spec), 0);
    }
    std::string listing() {
        fio::unit(kListing).flush();
        return get("list.lst");
    }
    void clear_listing() {
        fio::close(kListing);
        std::filesystem::remove(dir() / "list.lst");
        ASSERT_EQ(fio::open(kListing, path("list.lst")), 0);
    }

    GLOBAL::GLOBAL_DATA grid_;
};

inline std::size_t count_of(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

}  // namespace classic_solver_test
