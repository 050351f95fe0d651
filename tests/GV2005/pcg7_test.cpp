// Conjugate-gradient solver: solves checked against a dense LU solve of the
// same cell equations, closure and convergence rules, damping, the bounded
// iteration record, the report, and the input routine.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dense_heads.hpp"
#include "fio_units.hpp"
#include "gwf2bas7zor.hpp"
#include "pcg7.hpp"
#include "vesk_stop.hpp"
#include "vesk_test_support.hpp"
#include "vesk_utl_lu.hpp"

namespace fs = std::filesystem;

namespace {

constexpr int kPcgListing = 81;
constexpr int kPcgInput = 82;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

int pcg_count_of(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

// The cell arrays of a model grid, as the formulate phase leaves them, with
// a pristine copy of the equations so each outer iteration starts from the
// same formulation (the solve changes conductances and HCOEF).
struct PcgModel {
    int nc, nr, nl;
    vesk::Array<double, 3> HNEW;
    vesk::Array<int, 3> IBOUND;
    vesk::Array<float, 3> CONDR, CONDC, CONDV, HCOEF, RSIDE;
    vesk::Array<double, 3> BUFCEL;
    vesk::Array<float, 3> cr0, cc0, cv0, hc0, rs0;

    PcgModel(int c, int r, int l)
        : nc(c), nr(r), nl(l), HNEW(c, r, l), IBOUND(c, r, l), CONDR(c, r, l), CONDC(c, r, l), CONDV(c, r, l),
          HCOEF(c, r, l), RSIDE(c, r, l), BUFCEL(c, r, l) {
        IBOUND.fill(1);
    }
    int ncells() const { return nc * nr * nl; }
    void freeze() {
        cr0 = CONDR;
        cc0 = CONDC;
        cv0 = CONDV;
        hc0 = HCOEF;
        rs0 = RSIDE;
    }
    void reformulate() {
        CONDR = cr0;
        CONDC = cc0;
        CONDV = cv0;
        HCOEF = hc0;
        RSIDE = rs0;
    }
};

// Settings of the solver and of the call that the tests vary.
struct Settings {
    int MXITER = 30;
    int ITER1 = 60;
    int NPCOND = 1;
    float HCLOSE = 1e-6f;
    float RCLOSE = 1e-5f;
    float RELAX = 1.0f;
    int NBPOL = 0;
    int IPRPCG = 999;
    int MUTPCG = 2;
    float DAMPS = 1.0f;
    float DAMPT = 1.0f;
    int KSTEPC = 1;
    int IPERDAT = 1;
    int NTSTEP = 1;
    int ISSPER = 1;
    float HDRYC = -999.0f;
};

struct Solver {
    Settings s;
    PCGMODULE::PCGMODULE_DATA d;
    int ISOLCNV = 0;
    int IERR = 0;
    float B = 0.0f;

    Solver(const PcgModel& m, const Settings& setup) : s(setup) {
        pcg7::allocate(d, m.nc, m.nr, m.nl, s.MXITER, s.ITER1, s.NPCOND);
        d.ITER1 = s.ITER1;
        d.NPCOND = s.NPCOND;
        d.PCHCLOS = s.HCLOSE;
        d.PCRCLOS = s.RCLOSE;
        d.PCRELAX = s.RELAX;
        d.PCBPOPT = s.NBPOL;
        d.PCPRINV = s.IPRPCG;
        d.PCMUTE = s.MUTPCG;
        d.PCDAMPS = s.DAMPS;
        d.PCDAMPT = s.DAMPT;
    }

    // One outer iteration on the model as it stands.
    void call(PcgModel& m, int ITERNC, int iout) {
        std::vector<float> res(static_cast<std::size_t>(m.ncells()), 0.0f);
        PCG7AP(m.HNEW, m.IBOUND, m.CONDR, m.CONDC, m.CONDV, m.HCOEF, m.RSIDE, d.PCVEC, d.PCZRES, d.PCDIR, d.PCDIAG,
               d.PCDHMAX, d.PCDHCEL, d.PCRSMAX, d.PCRSCEL, ITERNC, d.PCNITS, d.PCHCLOS, d.PCRCLOS, ISOLCNV, s.KSTEPC,
               s.IPERDAT, d.PCPRINV, s.MXITER, d.ITER1, d.NPCOND, d.PCBPOPT, s.NTSTEP, m.nc, m.nr, m.nl,
               m.ncells(), d.PCRELAX, iout, d.PCMUTE, d.PCFIRST, d.PCDAMPS, res, d.PCHCSAV, IERR, d.PCHSTART,
               d.PCDAMPT, s.ISSPER, s.HDRYC, d.pcdinv);
    }

    // Outer iterations, each on a fresh formulation, until the solver
    // reports convergence; returns the number of calls (0 when it never did).
    int solve(PcgModel& m, int iout) {
        for (int it = 1; it <= s.MXITER; ++it) {
            m.reformulate();
            call(m, it, iout);
            if (IERR != 0) return 0;
            if (ISOLCNV == 1) return it;
        }
        return 0;
    }
};

// The heads of the variable-head cells by a dense LU solve of the equations
// as they stood before the solve.
std::vector<double> dense_heads(const PcgModel& m) {
    return solver_reference::dense_heads(m.nc, m.nr, m.nl, m.HNEW, m.IBOUND, m.cr0, m.cc0, m.cv0, m.hc0, m.rs0);
}

// A conductance pattern that is uneven but reproducible.
float cond_at(int j, int i, int k, float base) { return base * (0.5f + static_cast<float>((j * 7 + i * 3 + k * 5) % 5) * 0.4f); }

// Chain of 12 cells between constant heads 10 and 4 with recharge.
PcgModel chain_1d() {
    PcgModel m(12, 1, 1);
    for (int j = 1; j <= 12; ++j) {
        m.CONDR(j, 1, 1) = j < 12 ? 1.0f + 0.3f * static_cast<float>(j) : 0.0f;
        m.RSIDE(j, 1, 1) = -0.05f;
    }
    m.IBOUND(1, 1, 1) = -1;
    m.IBOUND(12, 1, 1) = -1;
    m.HNEW(1, 1, 1) = 10.0;
    m.HNEW(12, 1, 1) = 4.0;
    m.freeze();
    return m;
}

// 7 x 6 single layer: constant heads on the first column, a head-dependent
// boundary (as a river adds it) on the last, a pumped cell and an inactive one.
PcgModel plane_2d() {
    PcgModel m(7, 6, 1);
    for (int i = 1; i <= 6; ++i) {
        for (int j = 1; j <= 7; ++j) {
            m.CONDR(j, i, 1) = cond_at(j, i, 1, 2.0f);
            m.CONDC(j, i, 1) = cond_at(i, j, 1, 1.5f);
            m.HNEW(j, i, 1) = 15.0;
        }
        m.IBOUND(1, i, 1) = -1;
        m.HNEW(1, i, 1) = 20.0;
        m.HCOEF(7, i, 1) = -0.8f;
        m.RSIDE(7, i, 1) = -0.8f * 12.0f;
    }
    m.IBOUND(4, 3, 1) = 0;
    m.HNEW(4, 3, 1) = 1e30;
    m.RSIDE(5, 5, 1) = 3.0f;
    m.freeze();
    return m;
}

// 6 x 5 x 3: layers linked by CONDV, constant heads in two top corners,
// inactive cells in the middle layer, wells and areal recharge.
PcgModel block_3d() {
    PcgModel m(6, 5, 3);
    for (int k = 1; k <= 3; ++k) {
        for (int i = 1; i <= 5; ++i) {
            for (int j = 1; j <= 6; ++j) {
                m.CONDR(j, i, k) = cond_at(j, i, k, 3.0f);
                m.CONDC(j, i, k) = cond_at(i, j, k, 2.0f);
                m.CONDV(j, i, k) = k < 3 ? cond_at(j + 1, i, k, 0.7f) : 0.0f;
                m.HNEW(j, i, k) = 0.0;
                if (k == 1) m.RSIDE(j, i, k) = -0.02f;
            }
        }
    }
    m.IBOUND(1, 1, 1) = -1;
    m.HNEW(1, 1, 1) = 30.0;
    m.IBOUND(6, 5, 1) = -1;
    m.HNEW(6, 5, 1) = 25.0;
    m.IBOUND(3, 2, 2) = 0;
    m.IBOUND(3, 3, 2) = 0;
    m.IBOUND(4, 3, 2) = 0;
    m.RSIDE(2, 4, 3) = 1.5f;
    m.RSIDE(5, 2, 2) = 0.7f;
    m.freeze();
    return m;
}

// Clears what the solve would clear (links out of the grid and to inactive
// cells), so that any later change of a conductance is the solve's doing.
void clear_dead_links(PcgModel& m) {
    for (int k = 1; k <= m.nl; ++k) {
        for (int i = 1; i <= m.nr; ++i) {
            for (int j = 1; j <= m.nc; ++j) {
                const bool off = m.IBOUND(j, i, k) == 0;
                if (j == m.nc || off || (j < m.nc && m.IBOUND(j + 1, i, k) == 0)) m.CONDR(j, i, k) = 0.0f;
                if (i == m.nr || off || (i < m.nr && m.IBOUND(j, i + 1, k) == 0)) m.CONDC(j, i, k) = 0.0f;
                if (k < m.nl && (off || m.IBOUND(j, i, k + 1) == 0)) m.CONDV(j, i, k) = 0.0f;
            }
        }
    }
    m.freeze();
}

// One column of cells, 4 rows by 5 layers: every row and layer link is a
// coupling of neighbours one or four cells apart in storage, and no two
// cells of a row exist.
PcgModel column_3d() {
    PcgModel m(1, 4, 5);
    for (int k = 1; k <= 5; ++k) {
        for (int i = 1; i <= 4; ++i) {
            m.CONDC(1, i, k) = cond_at(1, i, k, 1.0f);
            m.CONDV(1, i, k) = cond_at(2, i, k, 0.8f);
            m.RSIDE(1, i, k) = -0.1f * static_cast<float>(k);
        }
    }
    m.IBOUND(1, 1, 1) = -1;
    m.HNEW(1, 1, 1) = 7.0;
    m.IBOUND(1, 3, 2) = 0;
    m.freeze();
    return m;
}

// Two columns in one row over three layers: a layer is a single pair.
PcgModel pair_3d() {
    PcgModel m(2, 1, 3);
    for (int k = 1; k <= 3; ++k) {
        m.CONDR(1, 1, k) = 1.5f;
        m.CONDV(1, 1, k) = 0.6f;
        m.CONDV(2, 1, k) = 0.9f;
        m.HCOEF(2, 1, k) = -0.2f;
        m.RSIDE(2, 1, k) = -0.2f * 3.0f;
    }
    m.IBOUND(1, 1, 1) = -1;
    m.HNEW(1, 1, 1) = 5.0;
    m.freeze();
    return m;
}

class Pcg : public ::testing::Test, public vesk_test::ScratchDir {
protected:
    Pcg() : vesk_test::ScratchDir("vesk_pcg7") {}

    void SetUp() override {
        ASSERT_EQ(fio::open(kPcgListing, path("list.lst")), 0);
    }
    void TearDown() override {
        fio::close(kPcgListing);
        fio::close(kPcgInput);
    }
    std::string listing() {
        fio::unit(kPcgListing).flush();
        return get("list.lst");
    }
    void clear_listing() {
        fio::close(kPcgListing);
        fs::remove(dir() / "list.lst");
        ASSERT_EQ(fio::open(kPcgListing, path("list.lst")), 0);
    }
};

// ---------------------------------------------------------------- solutions

struct SolveCase {
    const char* name;
    PcgModel (*build)();
    int npcond;
};

void PrintTo(const SolveCase& c, std::ostream* os) { *os << c.name; }

class PcgSolve : public Pcg, public ::testing::WithParamInterface<SolveCase> {};

TEST_P(PcgSolve, ConvergesToTheDirectSolution) {
    PcgModel m = GetParam().build();
    const std::vector<double> ref = dense_heads(m);
    Settings s;
    s.NPCOND = GetParam().npcond;
    s.RELAX = 0.97f;
    Solver solver(m, s);
    const int calls = solver.solve(m, kPcgListing);
    ASSERT_GT(calls, 0) << "no convergence";
    EXPECT_EQ(solver.IERR, 0);
    for (int c = 0; c < m.ncells(); ++c) {
        if (m.IBOUND.data()[c] == 0) continue;
        EXPECT_NEAR(m.HNEW.data()[c], ref[static_cast<std::size_t>(c)], 2e-4) << "cell " << c;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Grids, PcgSolve,
    ::testing::Values(SolveCase{"chain_mic", chain_1d, 1}, SolveCase{"chain_ic", chain_1d, 3},
                      SolveCase{"chain_poly", chain_1d, 2}, SolveCase{"plane_mic", plane_2d, 1},
                      SolveCase{"plane_ic", plane_2d, 0}, SolveCase{"plane_poly", plane_2d, 2},
                      SolveCase{"block_mic", block_3d, 1}, SolveCase{"block_ic", block_3d, 3},
                      SolveCase{"block_poly", block_3d, 2}, SolveCase{"column_mic", column_3d, 1},
                      SolveCase{"column_poly", column_3d, 2}, SolveCase{"pair_mic", pair_3d, 1},
                      SolveCase{"pair_ic", pair_3d, 3}),
    [](const ::testing::TestParamInfo<SolveCase>& p) { return std::string(p.param.name); });

// With one outer iteration the single call must converge on its own.
TEST_F(Pcg, SingleOuterIterationConvergesWithinOneCall) {
    for (int npcond : {1, 3}) {
        PcgModel m = block_3d();
        const std::vector<double> ref = dense_heads(m);
        Settings s;
        s.MXITER = 1;
        s.ITER1 = 200;
        s.NPCOND = npcond;
        Solver solver(m, s);
        solver.call(m, 1, kPcgListing);
        ASSERT_EQ(solver.ISOLCNV, 1) << "NPCOND " << npcond;
        for (int c = 0; c < m.ncells(); ++c) {
            if (m.IBOUND.data()[c] != 0) {
                EXPECT_NEAR(m.HNEW.data()[c], ref[static_cast<std::size_t>(c)], 2e-4);
            }
        }
    }
}

// The modified factorisation is the better preconditioner on a smooth
// problem; a fault in its extra terms shows as more iterations or none.
TEST_F(Pcg, ModifiedFactorisationNeedsFewerIterationsThanPlain) {
    auto iterations = [&](int npcond) {
        PcgModel m(40, 40, 1);
        m.CONDR.fill(1.0f);
        m.CONDC.fill(1.0f);
        for (int i = 1; i <= 40; ++i) {
            m.IBOUND(1, i, 1) = -1;
            m.HNEW(1, i, 1) = 10.0;
            m.IBOUND(40, i, 1) = -1;
        }
        m.freeze();
        Settings s;
        s.MXITER = 2;
        s.ITER1 = 500;
        s.NPCOND = npcond;
        s.HCLOSE = 1e-5f;
        s.RCLOSE = 1e-4f;
        Solver solver(m, s);
        solver.call(m, 1, kPcgListing);
        EXPECT_EQ(solver.ISOLCNV, 0);
        return solver.d.PCNITS;
    };
    const int mic = iterations(1);
    const int ic = iterations(3);
    EXPECT_GT(mic, 1);
    EXPECT_LT(mic, 500);
    EXPECT_LT(mic, ic);
}

// ---------------------------------------------------------------- closure

// Every recorded inner iteration but the last fails a criterion; the last
// meets both. Each criterion on its own holds the iteration back.
TEST_F(Pcg, InnerIterationsStopAtTheFirstThatMeetsBothCriteria) {
    struct Case {
        float hclose, rclose;
    };
    for (const Case c : {Case{1e-4f, 1e10f}, Case{1e10f, 1e-4f}, Case{1e-3f, 1e-3f}}) {
        PcgModel m = block_3d();
        Settings s;
        s.MXITER = 5;
        s.ITER1 = 200;
        s.HCLOSE = c.hclose;
        s.RCLOSE = c.rclose;
        Solver solver(m, s);
        solver.call(m, 1, kPcgListing);
        const int n = solver.d.PCNITS;
        ASSERT_GE(n, 1);
        ASSERT_LT(n, s.ITER1);
        auto meets = [&](int e) {
            return std::fabs(solver.d.PCDHMAX(e)) <= c.hclose && std::fabs(solver.d.PCRSMAX(e)) <= c.rclose;
        };
        EXPECT_TRUE(meets(n)) << c.hclose << " " << c.rclose;
        for (int e = 1; e < n; ++e) EXPECT_FALSE(meets(e)) << "entry " << e;
        EXPECT_EQ(solver.d.PCFIRST(1), 1);
        for (int e = 2; e <= n; ++e) EXPECT_EQ(solver.d.PCFIRST(e), 0);
    }
}

// With several outer iterations a call that closes after its first inner
// iteration ends early without declaring convergence; only a call whose
// first inner iteration already closes does.
TEST_F(Pcg, ConvergenceNeedsClosureInTheFirstInnerIteration) {
    PcgModel m = plane_2d();
    Settings s;
    s.MXITER = 5;
    s.ITER1 = 100;
    Solver solver(m, s);
    solver.call(m, 1, kPcgListing);
    const int first_call = solver.d.PCNITS;
    EXPECT_EQ(solver.ISOLCNV, 0);
    EXPECT_GT(first_call, 1);
    EXPECT_LT(first_call, s.ITER1);

    m.reformulate();
    solver.call(m, 2, kPcgListing);
    EXPECT_EQ(solver.ISOLCNV, 1);
    EXPECT_EQ(solver.d.PCNITS, 0);  // the time step's report resets the count
    // The second call's single inner iteration is entry first_call + 1.
    EXPECT_EQ(solver.d.PCFIRST(first_call + 1), 1);
}

// ITER1 bounds the inner iterations of a call; the count of the time step
// carries over to the next call.
TEST_F(Pcg, Iter1LimitsTheInnerIterationsOfACall) {
    PcgModel m = block_3d();
    Settings s;
    s.MXITER = 4;
    s.ITER1 = 3;
    s.HCLOSE = 1e-12f;
    s.RCLOSE = 1e-12f;
    Solver solver(m, s);
    solver.call(m, 1, kPcgListing);
    EXPECT_EQ(solver.d.PCNITS, 3);
    m.reformulate();
    solver.call(m, 2, kPcgListing);
    EXPECT_EQ(solver.d.PCNITS, 6);
    EXPECT_EQ(solver.d.PCFIRST(4), 1);
    EXPECT_EQ(solver.ISOLCNV, 0);
}

// Heads that already solve the equations: with several outer iterations the
// step length falls back to 1 and the call converges at once; with a single
// outer iteration the method has no direction and fails.
TEST_F(Pcg, ExactHeadsConvergeOrFailByMxiter) {
    for (int mxiter : {3, 1}) {
        // Level heads between constant heads of the same level, no sources.
        PcgModel m(4, 3, 1);
        m.CONDR.fill(1.0f);
        m.CONDC.fill(1.0f);
        m.HNEW.fill(15.0);
        for (int i = 1; i <= 3; ++i) m.IBOUND(1, i, 1) = -1;
        m.freeze();
        clear_listing();
        Settings s;
        s.MXITER = mxiter;
        Solver solver(m, s);
        solver.call(m, 1, kPcgListing);
        if (mxiter > 1) {
            EXPECT_EQ(solver.IERR, 0);
            EXPECT_EQ(solver.ISOLCNV, 1);
            EXPECT_EQ(solver.d.PCDHMAX(1), 0.0f);
            EXPECT_EQ(solver.d.PCRSMAX(1), 0.0f);
            for (int c = 0; c < m.ncells(); ++c) EXPECT_EQ(m.HNEW.data()[c], 15.0);
        } else {
            EXPECT_EQ(solver.IERR, 1);
            const std::string lst = listing();
            EXPECT_NE(lst.find("\n CONJUGATE-GRADIENT METHOD FAILED.\n"
                               " SET MXITER GREATER THAN ONE AND TRY AGAIN.  STOP EXECUTION\n"),
                      std::string::npos)
                << lst;
        }
    }
}

// The same failure with the scaled matrix of the polynomial preconditioner:
// the run ends, but the conductances, HCOEF and the heads it leaves for the
// final output are the model's, not the scaled ones.
TEST_F(Pcg, FailedScaledSolveLeavesTheMatrixUnscaled) {
    PcgModel m(4, 3, 1);
    m.CONDR.fill(1.0f);
    m.CONDC.fill(2.0f);
    m.HNEW.fill(15.0);
    for (int i = 1; i <= 3; ++i) m.IBOUND(1, i, 1) = -1;
    clear_dead_links(m);
    m.freeze();
    Settings s;
    s.MXITER = 1;
    s.NPCOND = 2;
    Solver solver(m, s);
    solver.call(m, 1, kPcgListing);
    ASSERT_EQ(solver.IERR, 1);
    for (int c = 0; c < m.ncells(); ++c) {
        EXPECT_EQ(m.HCOEF.data()[c], m.hc0.data()[c]) << c;
        EXPECT_FLOAT_EQ(m.CONDR.data()[c], m.cr0.data()[c]) << c;
        EXPECT_FLOAT_EQ(m.CONDC.data()[c], m.cc0.data()[c]) << c;
        EXPECT_DOUBLE_EQ(m.HNEW.data()[c], 15.0) << c;
    }
}

// ---------------------------------------------------------------- damping

TEST_F(Pcg, DampingByStressPeriodType) {
    struct Case {
        int issper;
        float damps, dampt, expect;
    };
    for (const Case c : {Case{1, 0.5f, 1.0f, 0.5f}, Case{0, 1.0f, 0.5f, 0.5f}, Case{0, 0.5f, 1.0f, 1.0f},
                         Case{1, 0.3f, 0.9f, 0.3f}}) {
        PcgModel m0 = chain_1d();
        PcgModel m1 = chain_1d();
        Settings s;
        s.MXITER = 5;
        s.ITER1 = 4;
        s.HCLOSE = 1e-12f;
        s.RCLOSE = 1e-12f;
        s.ISSPER = c.issper;
        Solver undamped(m0, s);
        undamped.call(m0, 1, kPcgListing);
        s.DAMPS = c.damps;
        s.DAMPT = c.dampt;
        Solver damped(m1, s);
        damped.call(m1, 1, kPcgListing);
        const PcgModel start = chain_1d();
        for (int j = 2; j <= 11; ++j) {
            const double h0 = start.HNEW(j, 1, 1);
            EXPECT_NEAR(m1.HNEW(j, 1, 1), h0 + c.expect * (m0.HNEW(j, 1, 1) - h0), 1e-9) << j;
        }
        for (int e = 1; e <= 4; ++e) {
            EXPECT_FLOAT_EQ(damped.d.PCDHMAX(e), c.expect * undamped.d.PCDHMAX(e));
            EXPECT_FLOAT_EQ(damped.d.PCRSMAX(e), c.expect * undamped.d.PCRSMAX(e));
        }
    }
}

// With a single outer iteration the heads are not damped, only the
// reported maxima are.
TEST_F(Pcg, SingleOuterIterationDoesNotDampHeads) {
    PcgModel m0 = chain_1d();
    PcgModel m1 = chain_1d();
    Settings s;
    s.MXITER = 1;
    s.ITER1 = 50;
    s.HCLOSE = 1e-6f;
    s.RCLOSE = 1e-6f;
    Solver undamped(m0, s);
    undamped.call(m0, 1, kPcgListing);
    s.DAMPS = 0.5f;
    Solver damped(m1, s);
    damped.call(m1, 1, kPcgListing);
    for (int j = 1; j <= 12; ++j) EXPECT_EQ(m1.HNEW(j, 1, 1), m0.HNEW(j, 1, 1));
    EXPECT_FLOAT_EQ(damped.d.PCDHMAX(1), 0.5f * undamped.d.PCDHMAX(1));
}

// ---------------------------------------------------------------- record

TEST(PcgRecord, SizeIsTheProductBoundedToAtLeastOneEntry) {
    struct Case {
        int mxiter, iter1;
        long long expect;
    };
    for (const Case c : {Case{3, 4, 12}, Case{1, 1, 1}, Case{0, 50, 1}, Case{20, -1, 1}, Case{-3, -4, 1},
                         Case{100000, 100000, PCGMODULE::MAXREC}, Case{2000000000, 2, PCGMODULE::MAXREC}}) {
        EXPECT_EQ(pcg7::record_size(c.mxiter, c.iter1), c.expect) << c.mxiter << " x " << c.iter1;
    }
}

// A coupled transient step goes on calling the solver past MXITER; the
// count then grows beyond the record, whose last entry keeps the latest
// inner iteration while the earlier ones stay.
TEST_F(Pcg, FullRecordKeepsTheLatestIterationInItsLastEntry) {
    PcgModel m = block_3d();
    Settings s;
    s.MXITER = 2;
    s.ITER1 = 1;
    s.HCLOSE = 1e-12f;
    s.RCLOSE = 1e-12f;
    s.ISSPER = 0;
    Solver solver(m, s);
    ASSERT_EQ(solver.d.PCDHMAX.size(), 2);
    float entry1 = 0.0f;
    for (int it = 1; it <= 6; ++it) {
        m.reformulate();
        const vesk::Array<double, 3> before = m.HNEW;
        solver.call(m, it, kPcgListing);
        ASSERT_EQ(solver.IERR, 0);
        // One inner iteration per call without damping: the recorded change
        // is the largest change of the call.
        double dmax = 0.0;
        int kmax = 0, imax = 0, jmax = 0;
        for (int k = 1; k <= 3; ++k) {
            for (int i = 1; i <= 5; ++i) {
                for (int j = 1; j <= 6; ++j) {
                    const double d = m.HNEW(j, i, k) - before(j, i, k);
                    if (std::fabs(d) > std::fabs(dmax)) {
                        dmax = d;
                        kmax = k;
                        imax = i;
                        jmax = j;
                    }
                }
            }
        }
        const int expect_count = it <= 2 ? (it == 2 ? 0 : 1) : it - 2;
        EXPECT_EQ(solver.d.PCNITS, expect_count) << "call " << it;
        const int e = it == 2 ? 2 : std::min(std::max(expect_count, 1), 2);
        EXPECT_NEAR(solver.d.PCDHMAX(e), dmax, 1e-6 * std::fabs(dmax)) << "call " << it;
        EXPECT_EQ(solver.d.PCDHCEL(1, e), kmax);
        EXPECT_EQ(solver.d.PCDHCEL(2, e), imax);
        EXPECT_EQ(solver.d.PCDHCEL(3, e), jmax);
        if (it == 3) entry1 = solver.d.PCDHMAX(1);
        if (it > 3) {
            EXPECT_EQ(solver.d.PCDHMAX(1), entry1);
        }
    }
}

// ---------------------------------------------------------------- set-up effects

TEST_F(Pcg, IsolatedCellsAreRemovedWithTheDryHead) {
    // 5 x 3 layer: variable-head cell (2,2) inside a ring of inactive cells,
    // with a right-hand side but no term on its diagonal, constant-head cell
    // (5,3) next to inactive cells only, with both; the connected cells
    // (3,1) (4,1) (5,1) (4,2) stay.
    PcgModel m(5, 3, 1);
    m.CONDR.fill(1.0f);
    m.CONDC.fill(1.0f);
    m.HNEW.fill(5.0);
    for (auto [j, i] : {std::pair{2, 1}, {1, 2}, {3, 2}, {2, 3}, {1, 1}, {1, 3}, {3, 3}, {4, 3}, {5, 2}}) {
        m.IBOUND(j, i, 1) = 0;
    }
    m.IBOUND(5, 3, 1) = -1;
    m.IBOUND(5, 1, 1) = -1;
    m.RSIDE(2, 2, 1) = 4.0f;
    m.RSIDE(5, 3, 1) = 4.0f;
    m.HCOEF(5, 3, 1) = -1.0f;
    m.freeze();
    Settings s;
    Solver solver(m, s);
    solver.call(m, 1, kPcgListing);
    EXPECT_EQ(solver.IERR, 0);
    EXPECT_EQ(m.IBOUND(2, 2, 1), 0);
    EXPECT_EQ(m.IBOUND(5, 3, 1), 0);
    EXPECT_EQ(m.HNEW(2, 2, 1), s.HDRYC);
    EXPECT_EQ(m.HNEW(5, 3, 1), s.HDRYC);
    EXPECT_EQ(m.RSIDE(2, 2, 1), 0.0f);
    EXPECT_EQ(m.RSIDE(5, 3, 1), 0.0f);
    EXPECT_EQ(m.HCOEF(5, 3, 1), 0.0f);
    EXPECT_EQ(m.IBOUND(4, 2, 1), 1);
    const std::string lst = listing();
    EXPECT_NE(lst.find("\n ISOLATED CELL IS BEING ELIMINATED (LAYER,ROW,COL):     1     2     2\n (PCG7AP)\n"),
              std::string::npos)
        << lst;
    EXPECT_NE(lst.find("(LAYER,ROW,COL):     1     3     5\n (PCG7AP)"), std::string::npos);
    EXPECT_EQ(pcg_count_of(lst, "ISOLATED CELL"), 2);
}

// A cell that no face reaches but that has a term of its own on the
// diagonal (storage, a head-dependent boundary) keeps its equation and is
// solved alone: HCOEF -2.5 and RSIDE -7.5 give h = 3, with either
// preconditioner, and the connected cells beside it solve as without it.
// The 4 x 1 row: constant head 10 in column 1, column 2 joined to it by a
// conductance of 1 and drained by -1 x h + 0 (h = 5), column 3 inactive,
// column 4 on its own.
TEST_F(Pcg, ALoneCellWithItsOwnDiagonalTermIsSolvedAlone) {
    for (const int npcond : {1, 2}) {
        SCOPED_TRACE(npcond);
        clear_listing();
        PcgModel m(4, 1, 1);
        m.CONDR(1, 1, 1) = 1.0f;
        m.CONDR(2, 1, 1) = 1.0f;
        m.CONDR(3, 1, 1) = 1.0f;
        m.IBOUND(1, 1, 1) = -1;
        m.IBOUND(3, 1, 1) = 0;
        m.HNEW.fill(0.0);
        m.HNEW(1, 1, 1) = 10.0;
        m.HCOEF(2, 1, 1) = -1.0f;
        m.HCOEF(4, 1, 1) = -2.5f;
        m.RSIDE(4, 1, 1) = -7.5f;
        m.freeze();
        Settings s;
        s.NPCOND = npcond;
        Solver solver(m, s);
        ASSERT_GT(solver.solve(m, kPcgListing), 0);
        EXPECT_EQ(m.IBOUND(4, 1, 1), 1);
        EXPECT_NEAR(m.HNEW(4, 1, 1), 3.0, 1e-5);
        EXPECT_NEAR(m.HNEW(2, 1, 1), 5.0, 1e-5);
        EXPECT_EQ(listing().find("ISOLATED CELL"), std::string::npos) << listing();
    }
}

TEST_F(Pcg, ConductancesToInactiveCellsAndOutOfTheGridAreCleared) {
    PcgModel m(3, 3, 2);
    m.CONDR.fill(1.0f);
    m.CONDC.fill(1.0f);
    m.CONDV.fill(1.0f);
    m.HCOEF.fill(-0.1f);
    m.RSIDE.fill(-1.0f);
    m.IBOUND(2, 2, 2) = 0;
    m.IBOUND(1, 1, 1) = -1;
    m.freeze();
    Settings s;
    Solver solver(m, s);
    solver.call(m, 1, kPcgListing);
    for (int k = 1; k <= 2; ++k) {
        for (int i = 1; i <= 3; ++i) {
            EXPECT_EQ(m.CONDR(3, i, k), 0.0f);
            EXPECT_EQ(m.CONDC(i, 3, k), 0.0f);
        }
    }
    EXPECT_EQ(m.CONDR(1, 2, 2), 0.0f);  // from the west neighbour
    EXPECT_EQ(m.CONDR(2, 2, 2), 0.0f);
    EXPECT_EQ(m.CONDC(2, 1, 2), 0.0f);  // from the north neighbour
    EXPECT_EQ(m.CONDC(2, 2, 2), 0.0f);
    EXPECT_EQ(m.CONDV(2, 2, 1), 0.0f);  // from the layer above
    EXPECT_EQ(m.HCOEF(2, 2, 2), 0.0f);
    EXPECT_EQ(m.RSIDE(2, 2, 2), 0.0f);
    EXPECT_EQ(m.CONDR(1, 1, 1), 1.0f);  // untouched elsewhere
    EXPECT_EQ(m.CONDV(1, 1, 1), 1.0f);
    EXPECT_EQ(m.CONDV(1, 1, 2), 1.0f);  // the bottom layer's value is not used, not cleared
}

// A diagonal of the wrong sign cannot be fixed by perturbation.
TEST_F(Pcg, FactorisationFailureSetsTheErrorFlag) {
    PcgModel m(2, 1, 1);
    m.CONDR(1, 1, 1) = 1.0f;
    m.HCOEF(2, 1, 1) = 5.0f;
    m.RSIDE(2, 1, 1) = 1.0f;
    m.freeze();
    for (int npcond : {1, 3}) {
        m.reformulate();
        clear_listing();
        Settings s;
        s.NPCOND = npcond;
        Solver solver(m, s);
        solver.call(m, 1, kPcgListing);
        EXPECT_EQ(solver.IERR, 1);
        EXPECT_NE(listing().find("\n MATRIX IS SEVERELY NON-DIAGONALLY DOMINANT.  CHECK INPUT FILES.\n"
                                 " -- STOP EXECUTION (PCG7AP)\n"),
                  std::string::npos);
    }
}

// A factor diagonal that changes sign restarts the factorisation with the
// perturbations 0.001, 0.0025, 0.00475, ... (p -> 1.5 p + 0.001); the
// fourteenth restart, beyond 0.5, fails. In the chain a positive term in cell
// 6 flips its pivot: 3.5 needs thirteen restarts, 4.0 one more.
TEST_F(Pcg, PerturbationRestartsTheFactorisationUpToItsLimit) {
    for (float hc6 : {3.5f, 4.0f}) {
        PcgModel m = chain_1d();
        m.HCOEF(6, 1, 1) = hc6;
        m.freeze();
        Settings s;
        s.NPCOND = 3;
        s.MXITER = 2;
        s.ITER1 = 2;
        Solver solver(m, s);
        solver.call(m, 1, kPcgListing);
        if (hc6 == 4.0f) {
            EXPECT_EQ(solver.IERR, 1);
            continue;
        }
        EXPECT_EQ(solver.IERR, 0);
        double p = 0.0;
        for (int r = 0; r < 13; ++r) p = 1.5 * p + 0.001;
        // Cell 2 has only constant-head and later neighbours: its pivot is
        // the perturbed diagonal itself.
        EXPECT_FLOAT_EQ(solver.d.PCDIAG(2, 1, 1), static_cast<float>((1.0 + p) * -(1.3 + 1.6)));
        for (int j = 2; j <= 11; ++j) EXPECT_LT(solver.d.PCDIAG(j, 1, 1), 0.0f) << j;
    }
}

TEST_F(Pcg, PolynomialPreconditionerRestoresTheMatrix) {
    PcgModel m = block_3d();
    clear_dead_links(m);
    Settings s;
    s.NPCOND = 2;
    s.NBPOL = 2;
    s.RELAX = 0.5f;
    s.MUTPCG = 0;
    s.MXITER = 1;
    s.ITER1 = 300;
    Solver solver(m, s);
    solver.call(m, 1, kPcgListing);
    EXPECT_EQ(solver.d.PCRELAX, 1.0f);
    EXPECT_EQ(solver.ISOLCNV, 1);
    for (int c = 0; c < m.ncells(); ++c) {
        EXPECT_EQ(m.HCOEF.data()[c], m.hc0.data()[c]);
        EXPECT_NEAR(m.CONDR.data()[c], m.cr0.data()[c], 1e-6f * std::fabs(m.cr0.data()[c]) + 1e-12f);
        EXPECT_NEAR(m.CONDC.data()[c], m.cc0.data()[c], 1e-6f * std::fabs(m.cc0.data()[c]) + 1e-12f);
        if (c < 60) {
            EXPECT_NEAR(m.CONDV.data()[c], m.cv0.data()[c], 1e-6f * std::fabs(m.cv0.data()[c]) + 1e-12f);
        }
    }
    const std::string lst = listing();
    const std::size_t b = lst.find(" B OF THE POLYNOMIAL PRECONDITIONING METHOD:   0.2000E+01\n");
    ASSERT_NE(b, std::string::npos) << lst;
    EXPECT_LT(b, lst.find("MAXIMUM HEAD CHANGE FOR EACH ITERATION"));
}

// One inner iteration with the polynomial preconditioner, checked against
// the same step worked out densely in the test: the system scaled to -1 on
// its diagonal, z = S^3 r + C1 S^2 r + C2 S r + C3 r with the coefficients
// from the largest absolute row sum B, and the step (r.z)/(z.Sz) along z.
// The row sums take every existing link of an active cell, constant-head
// neighbours included; the listing of the last call shows the same B.
TEST_F(Pcg, PolynomialStepFollowsTheRowSumBoundAndItsCoefficients) {
    PcgModel m = block_3d();
    clear_dead_links(m);
    const PcgModel start = m;
    const int nc = m.nc, nr = m.nr, nl = m.nl;
    const int ncells = m.ncells();
    auto at = [&](int j, int i, int k) { return (k - 1) * nr * nc + (i - 1) * nc + (j - 1); };
    // The links of every cell: neighbour index and conductance.
    std::vector<std::vector<std::pair<int, double>>> links(static_cast<std::size_t>(ncells));
    for (int k = 1; k <= nl; ++k) {
        for (int i = 1; i <= nr; ++i) {
            for (int j = 1; j <= nc; ++j) {
                auto link = [&](int j2, int i2, int k2, double c) {
                    if (c == 0.0) return;
                    links[static_cast<std::size_t>(at(j, i, k))].push_back({at(j2, i2, k2), c});
                    links[static_cast<std::size_t>(at(j2, i2, k2))].push_back({at(j, i, k), c});
                };
                if (j < nc) link(j + 1, i, k, start.cr0(j, i, k));
                if (i < nr) link(j, i + 1, k, start.cc0(j, i, k));
                if (k < nl) link(j, i, k + 1, start.cv0(j, i, k));
            }
        }
    }
    const int* ib = start.IBOUND.data();
    const double* h0 = start.HNEW.data();
    std::vector<double> dscale(static_cast<std::size_t>(ncells), 0.0);
    std::vector<double> r(static_cast<std::size_t>(ncells), 0.0);
    for (int n = 0; n < ncells; ++n) {
        if (ib[n] == 0) continue;
        double csum = 0.0, flow = 0.0;
        for (const auto& [m2, c] : links[static_cast<std::size_t>(n)]) {
            csum += c;
            flow += c * (h0[m2] - h0[n]);
        }
        const double hc = start.hc0.data()[n];
        const auto u = static_cast<std::size_t>(n);
        dscale[u] = std::sqrt(-(hc - csum));
        if (ib[n] > 0) r[u] = (start.rs0.data()[n] - flow - hc * h0[n]) / dscale[u];
    }
    double B = 0.0;
    for (int n = 0; n < ncells; ++n) {
        if (ib[n] <= 0) continue;
        double s = 1.0;
        for (const auto& [m2, c] : links[static_cast<std::size_t>(n)])
            s += c / (dscale[static_cast<std::size_t>(n)] * dscale[static_cast<std::size_t>(m2)]);
        B = std::max(B, s);
    }
    // The scaled matrix on the active cells.
    auto S = [&](const std::vector<double>& v) {
        std::vector<double> out(v.size(), 0.0);
        for (int n = 0; n < ncells; ++n) {
            if (ib[n] <= 0) continue;
            double s = -v[static_cast<std::size_t>(n)];
            for (const auto& [m2, c] : links[static_cast<std::size_t>(n)]) {
                if (ib[m2] > 0)
                    s += c / (dscale[static_cast<std::size_t>(n)] * dscale[static_cast<std::size_t>(m2)]) *
                         v[static_cast<std::size_t>(m2)];
            }
            out[static_cast<std::size_t>(n)] = s;
        }
        return out;
    };
    const double C1 = 2.25 * B, C2 = 1.6875 * B * B, C3 = 0.46875 * B * B * B;
    const std::vector<double> s1 = S(r), s2 = S(s1), s3 = S(s2);
    std::vector<double> z(r.size());
    for (std::size_t n = 0; n < z.size(); ++n) z[n] = s3[n] + C1 * s2[n] + C2 * s1[n] + C3 * r[n];
    const std::vector<double> sz = S(z);
    double rz = 0.0, zsz = 0.0;
    for (std::size_t n = 0; n < z.size(); ++n) {
        rz += r[n] * z[n];
        zsz += z[n] * sz[n];
    }
    const double step = rz / zsz;

    Settings s;
    s.NPCOND = 2;
    s.NBPOL = 0;
    s.MUTPCG = 0;
    s.MXITER = 2;
    s.ITER1 = 1;
    s.HCLOSE = 1e-12f;
    s.RCLOSE = 1e-12f;
    Solver solver(m, s);
    solver.call(m, 1, kPcgListing);
    ASSERT_EQ(solver.IERR, 0);
    // Cells without an equation have z = 0 and keep their heads.
    std::vector<double> dh(z.size());
    double largest = 0.0;
    for (std::size_t n = 0; n < z.size(); ++n) {
        dh[n] = ib[n] > 0 ? step * z[n] / dscale[n] : 0.0;
        largest = std::max(largest, std::fabs(dh[n]));
    }
    ASSERT_GT(largest, 0.0);
    for (std::size_t n = 0; n < z.size(); ++n) {
        EXPECT_NEAR(m.HNEW.data()[n], h0[n] + dh[n], 1e-5 * largest) << n;
    }
    // The record takes the largest change and residual of the scaled system
    // and gives them back in heads and flows: divided by, and multiplied by,
    // the square root of the cell's diagonal.
    std::size_t cz = 0, cr = 0;
    std::vector<double> r1(r.size());
    for (std::size_t n = 0; n < z.size(); ++n) {
        r1[n] = r[n] - step * sz[n];
        if (std::fabs(z[n]) > std::fabs(z[cz])) cz = n;
        if (std::fabs(r1[n]) > std::fabs(r1[cr])) cr = n;
    }
    const double rsd = r1[cr] * dscale[cr];
    EXPECT_NEAR(solver.d.PCDHMAX(1), dh[cz], 1e-5 * std::fabs(dh[cz]));
    EXPECT_NEAR(solver.d.PCRSMAX(1), rsd, 1e-3 * std::fabs(rsd));
    const int cell = static_cast<int>(cz);
    EXPECT_EQ(solver.d.PCDHCEL(1, 1), cell / (nr * nc) + 1);
    EXPECT_EQ(solver.d.PCDHCEL(2, 1), cell / nc % nr + 1);
    EXPECT_EQ(solver.d.PCDHCEL(3, 1), cell % nc + 1);

    // The last call of the step reports B in E13.4.
    m.reformulate();
    solver.call(m, 2, kPcgListing);
    const std::string lst = listing();
    const std::string label = " B OF THE POLYNOMIAL PRECONDITIONING METHOD:";
    const std::size_t b = lst.find(label);
    ASSERT_NE(b, std::string::npos) << lst;
    const double shown = std::stod(lst.substr(b + label.size(), 13));
    EXPECT_NEAR(shown, B, 5e-4 * B);
}

TEST_F(Pcg, RelaxationIsKeptOnlyForTheModifiedFactorisation) {
    for (int npcond : {1, 3}) {
        PcgModel m = chain_1d();
        Settings s;
        s.NPCOND = npcond;
        s.RELAX = 0.9f;
        Solver solver(m, s);
        solver.call(m, 1, kPcgListing);
        EXPECT_EQ(solver.d.PCRELAX, npcond == 1 ? 0.9f : 1.0f);
    }
}

// ---------------------------------------------------------------- report

// Which parts of the report a time step's last call writes.
TEST_F(Pcg, ReportFollowsMuteIntervalAndConvergence) {
    struct Case {
        int mute, prinv, kstep, ntstep;
        bool converged, summary, tables;
    };
    const Case cases[] = {
        {0, 5, 5, 10, true, true, true},    {0, 5, 3, 10, true, true, false},  {0, 5, 7, 7, true, true, true},
        {0, 5, 3, 10, false, true, true},   {1, 5, 5, 10, false, true, false}, {2, 1, 1, 1, false, false, false},
        {3, 999, 3, 10, false, false, true}, {3, 999, 3, 10, true, false, false}, {-1, 999, 2, 9, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mute " << c.mute << " step " << c.kstep << " conv " << c.converged);
        PcgModel m(5, 1, 1);
        m.CONDR.fill(1.0f);
        m.IBOUND(1, 1, 1) = -1;
        m.HNEW.fill(3.0);
        if (!c.converged) m.RSIDE(3, 1, 1) = -1.0f;
        m.freeze();
        clear_listing();
        Settings s;
        s.MXITER = 2;
        s.ITER1 = 1;
        s.HCLOSE = 1e-9f;
        s.RCLOSE = 1e-9f;
        s.MUTPCG = c.mute;
        s.IPRPCG = c.prinv;
        s.KSTEPC = c.kstep;
        s.NTSTEP = c.ntstep;
        Solver solver(m, s);
        solver.call(m, 2, kPcgListing);
        ASSERT_EQ(solver.ISOLCNV, c.converged ? 1 : 0);
        const std::string lst = listing();
        EXPECT_EQ(lst.find("     2 CALLS TO PCG ROUTINE FOR TIME STEP") != std::string::npos, c.summary) << lst;
        EXPECT_EQ(lst.find("MAXIMUM HEAD CHANGE FOR") != std::string::npos, c.tables) << lst;
        if (c.tables) {
            EXPECT_EQ(lst.find("FOR LAST ITER1 ITERATIONS") != std::string::npos, c.mute < 0);
            EXPECT_NE(lst.find("MAXIMUM RESIDUAL FOR"), std::string::npos);
        }
        EXPECT_EQ(solver.d.PCNITS, 0);
    }
}

TEST_F(Pcg, SummaryOfTheFirstStepStartsWithTwoBlankLines) {
    PcgModel m(5, 1, 1);
    m.CONDR.fill(1.0f);
    m.IBOUND(1, 1, 1) = -1;
    m.RSIDE(3, 1, 1) = -1.0f;
    m.freeze();
    Settings s;
    s.MXITER = 1;
    s.ITER1 = 20;
    s.MUTPCG = 1;
    s.KSTEPC = 1;
    s.IPERDAT = 3;
    Solver solver(m, s);
    solver.call(m, 1, kPcgListing);
    const std::string lst = listing();
    EXPECT_NE(lst.find(" \n \n     1 CALLS TO PCG ROUTINE FOR TIME STEP   1 IN STRESS PERIOD    3\n"), std::string::npos)
        << lst;
    EXPECT_NE(lst.find(" TOTAL ITERATIONS\n"), std::string::npos);
}

// The tables list the record in groups of five with the first-iteration
// flag; wide grids get wider cell fields.
TEST_F(Pcg, TablesInNarrowAndWideLayout) {
    PCGMODULE::PCGMODULE_DATA d;
    pcg7::allocate(d, 1, 1, 1, 2, 4, 1);
    for (int e = 1; e <= 7; ++e) {
        d.PCDHMAX(e) = 0.5f / static_cast<float>(e);
        d.PCRSMAX(e) = -2.0f * static_cast<float>(e);
        d.PCFIRST(e) = e == 1 || e == 5 ? 1 : 0;
        for (int r = 1; r <= 3; ++r) {
            d.PCDHCEL(r, e) = r * e;
            d.PCRSCEL(r, e) = 10 * r + e;
        }
    }
    SPCG7P(d.PCDHMAX, d.PCDHCEL, d.PCRSMAX, d.PCRSCEL, 4, 7, 2, kPcgListing, 1, 0.0f, d.PCFIRST, 0, 999, 999);
    std::string lst = listing();
    std::vector<std::string> l = lines_of(lst);
    ASSERT_GE(l.size(), 22u) << lst;
    EXPECT_EQ(l[0], " ");
    EXPECT_EQ(l[1], " MAXIMUM HEAD CHANGE FOR EACH ITERATION (1 INDICATES THE FIRST INNER ITERATION):");
    EXPECT_EQ(l[2], "");
    EXPECT_EQ(l[3], " " + std::string("   HEAD CHANGE    HEAD CHANGE    HEAD CHANGE    HEAD CHANGE    HEAD CHANGE "));
    EXPECT_EQ(l[4], "   LAYER,ROW,COL  LAYER,ROW,COL  LAYER,ROW,COL  LAYER,ROW,COL  LAYER,ROW,COL");
    EXPECT_EQ(l[5], " " + std::string(75, '-'));
    EXPECT_EQ(l[6].substr(0, 30), "  1  0.5000      0  0.2500    ");
    EXPECT_EQ(l[7], "   (  1,  2,  3)  (  2,  4,  6)  (  3,  6,  9)  (  4,  8, 12)  (  5, 10, 15)");
    EXPECT_EQ(l[9], "   (  6, 12, 18)  (  7, 14, 21)");
    EXPECT_EQ(l[11], " MAXIMUM RESIDUAL FOR EACH ITERATION (1 INDICATES THE FIRST INNER ITERATION):");
    EXPECT_EQ(l[13].substr(0, 16), "    RESIDUAL    ");
    EXPECT_EQ(l[17], "   ( 11, 21, 31)  ( 12, 22, 32)  ( 13, 23, 33)  ( 14, 24, 34)  ( 15, 25, 35)");
    EXPECT_EQ(l[20], " ");
    EXPECT_EQ(l[21], " ");

    clear_listing();
    SPCG7P(d.PCDHMAX, d.PCDHCEL, d.PCRSMAX, d.PCRSCEL, 4, 7, 2, kPcgListing, 1, 0.0f, d.PCFIRST, -1, 1200, 5);
    l = lines_of(listing());
    ASSERT_GE(l.size(), 10u);
    EXPECT_EQ(l[1], " MAXIMUM HEAD CHANGE FOR LAST ITER1 ITERATIONS");
    EXPECT_EQ(l[2], " (1 INDICATES THE FIRST INNER ITERATION):");
    // The last ITER1 = 4 entries are 4 to 7.
    EXPECT_EQ(l[8], "   (  4,    8,   12)  (  5,   10,   15)  (  6,   12,   18)  (  7,   14,   21)");
    EXPECT_EQ(l[7].substr(0, 6), "    0 ");
}

// ---------------------------------------------------------------- input

class PcgInput : public Pcg {
protected:
    void SetUp() override {
        Pcg::SetUp();
        grid_.IOUT = kPcgListing;
        grid_.NUMCOL = 4;
        grid_.NUMROW = 3;
        grid_.NLAY = 2;
        grid_.NCELLS = 24;
        GLOBAL::g = &grid_;
    }
    void TearDown() override {
        PCG7DA(1);
        GLOBAL::g = nullptr;
        Pcg::TearDown();
    }
    // Runs the input routine on the text; returns MXITER.
    int read(const std::string& text) {
        std::ofstream(path("solver.pcg"), std::ios::binary) << text;
        fio::OpenSpec spec;
        spec.status = fio::Status::Old;
        spec.action = fio::Action::Read;
        EXPECT_EQ(fio::open(kPcgInput, path("solver.pcg"), spec), 0);
        int mxiter = -7;
        PCG7AR(kPcgInput, mxiter, 1);
        return mxiter;
    }

    GLOBAL::GLOBAL_DATA grid_;
};

TEST_F(PcgInput, DampingRules) {
    struct Case {
        const char* line2;
        float damps, dampt;
    };
    const Case cases[] = {
        {"1e-3 1e-2 0.98 0 5 0 -0.5 0\n", 0.5f, 1.0f},
        {"1e-3 1e-2 0.98 0 5 0 0.7\n", 0.7f, 0.7f},
        {"1e-3 1e-2 0.98 0 5 0 0\n", 1.0f, 1.0f},
        {"1e-3 1e-2 0.98 0 5 0 -0.8 0.25\n", 0.8f, 0.25f},
        // The eighth value is taken from the next line.
        {"1e-3 1e-2 0.98 0 5 0 -0.6\n0.4\n", 0.6f, 0.4f},
        // The seven values may run over two lines.
        {"1e-3 1e-2 0.98\n 0 5 0 -0.6\n0.3\n", 0.6f, 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line2);
        EXPECT_EQ(read(std::string("20 40 1\n") + c.line2), 20);
        ASSERT_NE(PCGMODULE::g, nullptr);
        EXPECT_FLOAT_EQ(PCGMODULE::g->PCDAMPS, c.damps);
        EXPECT_FLOAT_EQ(PCGMODULE::g->PCDAMPT, c.dampt);
        EXPECT_FLOAT_EQ(PCGMODULE::g->PCHCLOS, 1e-3f);
        EXPECT_FLOAT_EQ(PCGMODULE::g->PCRELAX, 0.98f);
        EXPECT_EQ(PCGMODULE::g->PCPRINV, 5);
        fio::close(kPcgInput);
    }
}

TEST_F(PcgInput, ReadsEchoesAndAllocates) {
    EXPECT_EQ(read("# solver for the test grid\n#second\n  7, 25\t2\n 1.0E-4 0.01 0.97 2 0 1 -1.0 0.5\n"), 7);
    const PCGMODULE::PCGMODULE_DATA& d = *PCGMODULE::g;
    EXPECT_EQ(d.ITER1, 25);
    EXPECT_EQ(d.NPCOND, 2);
    EXPECT_EQ(d.PCBPOPT, 2);
    EXPECT_EQ(d.PCPRINV, 999);
    EXPECT_EQ(d.PCMUTE, 1);
    EXPECT_EQ(d.PCNITS, 0);
    EXPECT_EQ(d.PCVEC.size(), 24);
    EXPECT_EQ(d.PCHCSAV.size(), 24);
    EXPECT_EQ(d.PCDHMAX.size(), 7 * 25);
    EXPECT_EQ(d.PCDHCEL.extent(1), 3);
    EXPECT_EQ(d.PCDHCEL.extent(2), 7 * 25);

    const std::vector<std::string> expect = {
        " ",
        " PCG -- CONJUGATE-GRADIENT SOLUTION PACKAGE, VERSION 7, 10/01/2025",
        " # solver for the test grid",
        " #second",
        " MAXIMUM OF      7 CALLS OF SOLUTION ROUTINE",
        " MAXIMUM OF     25 INTERNAL ITERATIONS PER CALL TO SOLUTION ROUTINE",
        " MATRIX PRECONDITIONING TYPE :    2",
        " ",
        "",
        "",
        "                                    SOLUTION BY THE CONJUGATE-GRADIENT METHOD",
        "                                   -------------------------------------------",
        "                    MAXIMUM NUMBER OF CALLS TO PCG ROUTINE =        7",
        "                        MAXIMUM ITERATIONS PER CALL TO PCG =       25",
        "                               MATRIX PRECONDITIONING TYPE =        2",
        "                                                      THE MATRIX WILL BE SCALED",
        "        RELAXATION FACTOR (ONLY USED WITH PRECOND. TYPE 1) =    0.97000E+00",
        " PARAMETER OF POLYNOMIAL PRECOND. = 2 (2) OR IS CALCULATED :        2",
        "                         HEAD CHANGE CRITERION FOR CLOSURE =    0.10000E-03",
        "                     RESIDUAL CHANGE CRITERION FOR CLOSURE =    0.10000E-01",
        "            PCG HEAD AND RESIDUAL CHANGE PRINTOUT INTERVAL =      999",
        "     PRINTING FROM SOLVER IS LIMITED(1) OR SUPPRESSED (>1) =        1",
        "                            STEADY-STATE DAMPING PARAMETER =    0.10000E+01",
        "                               TRANSIENT DAMPING PARAMETER =    0.50000E+00",
    };
    const std::vector<std::string> got = lines_of(listing());
    ASSERT_EQ(got.size(), expect.size()) << listing();
    for (std::size_t i = 0; i < expect.size(); ++i) EXPECT_EQ(got[i], expect[i]) << "line " << i;
}

TEST_F(PcgInput, TwoWordsGivePreconditionerZeroAndASmallCopyArray) {
    EXPECT_EQ(read("5 10\n1e-3 1e-3 1 0 1 0 1\n"), 5);
    EXPECT_EQ(PCGMODULE::g->NPCOND, 0);
    EXPECT_EQ(PCGMODULE::g->PCHCSAV.size(), 1);
    const std::string lst = listing();
    EXPECT_NE(lst.find(" MATRIX PRECONDITIONING TYPE :    0\n"), std::string::npos);
    EXPECT_EQ(lst.find("THE MATRIX WILL BE SCALED"), std::string::npos);
}

TEST_F(PcgInput, RefusesAnEmptyIterationRecord) {
    for (const char* line1 : {"0 10 1\n", "10 0 1\n", "-2 5 1\n"}) {
        clear_listing();
        try {
            read(std::string(line1) + "1e-3 1e-3 1 0 1 0 1\n");
            ADD_FAILURE() << "no stop for " << line1;
        } catch (const vesk::VeskStop& e) {
            EXPECT_EQ(e.status(), 1);
            // The stop names the solver's file, as the listing does.
            EXPECT_NE(std::string(e.what()).find(" STOPPED AFTER READING RECORD 1 OF FILE " + path("solver.pcg")),
                      std::string::npos)
                << e.what();
        }
        EXPECT_NE(listing().find(" MXITER AND ITER1 MUST BE AT LEAST 1 -- STOP EXECUTION (PCG7AR)\n"
                                 " STOPPED AFTER READING RECORD 1 OF FILE "),
                  std::string::npos)
            << listing();
        fio::close(kPcgInput);
    }
}

TEST_F(PcgInput, BadInputEndsTheRun) {
    struct Case {
        const char* text;
        int status;
    };
    // A comment after line 1 is read as line 2; a word that is no integer;
    // a missing value at the end of the file.
    for (const Case c : {Case{"5 10 1\n# note\n1e-3 1e-3 1 0 1 0 1\n", 2}, Case{"5 x 1\n1e-3 1e-3 1 0 1 0 1\n", 1},
                         Case{"5 10 1\n1e-3 1e-3 1 0 1\n", 2}}) {
        try {
            read(c.text);
            ADD_FAILURE() << "no stop for " << c.text;
        } catch (const vesk::VeskStop& e) {
            EXPECT_EQ(e.status(), c.status) << c.text;
        }
        fio::close(kPcgInput);
    }
}

TEST_F(PcgInput, GridRecordsAreSavedPointedAndReleased) {
    read("3 4 1\n1e-3 1e-3 1 0 1 0 1\n");
    PCGMODULE::PCGMODULE_DATA* first = PCGMODULE::g;
    PCGMODULE::g = nullptr;
    PCG7PNT(1);
    EXPECT_EQ(PCGMODULE::g, first);
    PCG7PNT(2);
    EXPECT_EQ(PCGMODULE::g, nullptr);
    PCG7DA(1);
    EXPECT_EQ(PCGMODULE::g, nullptr);
    PCG7PNT(1);
    EXPECT_EQ(PCGMODULE::g, nullptr);
}

}  // namespace
