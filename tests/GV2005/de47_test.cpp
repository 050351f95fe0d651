// Direct D4 solver: ordering and numbering, the input rules, direct solves
// against a dense LU solve for every ordering code, reuse of the factors,
// internal iteration, the memory, pivot and structure guards, and the report.
#include <gtest/gtest.h>

#include <random>

#include "classic_solver_fixture.hpp"
#include "de47.hpp"

namespace {

using namespace classic_solver_test;

TEST(De4Ordering, CodeBandWidthAndRowSizeFromTheDimensions) {
    struct Case {
        int nc, nr, nl, kord, nconn, mxbw;
    };
    const Case cases[] = {
        {10, 4, 1, 1, 5, 5},  {3, 3, 3, 1, 7, 10}, {4, 6, 3, 2, 7, 13}, {6, 3, 4, 3, 7, 13},
        {4, 3, 6, 4, 7, 13},  {3, 6, 4, 5, 7, 13}, {3, 4, 6, 6, 7, 13}, {20, 1, 3, 3, 5, 4},
        {1, 7, 7, 5, 5, 8},   {1, 1, 1, 1, 5, 2},
    };
    for (const Case& c : cases) {
        const de47::Ordering o = de47::ordering_for(c.nc, c.nr, c.nl);
        EXPECT_EQ(o.KORDD4, c.kord) << c.nc << "x" << c.nr << "x" << c.nl;
        EXPECT_EQ(o.NCONND4, c.nconn) << c.nc << "x" << c.nr << "x" << c.nl;
        EXPECT_EQ(o.MXBW, c.mxbw) << c.nc << "x" << c.nr << "x" << c.nl;
    }
}

// The grid of 3 columns, 2 rows and 2 layers, all active and with an
// inactive and a constant-head cell.
TEST(De4Ordering, NumberingOfTheThreeByTwoByTwoGrid) {
    vesk::Array<int, 3> ibound(3, 2, 2), ieqno(3, 2, 2);
    ibound.fill(1);
    auto layer = [&](int k) {
        std::vector<int> v;
        for (int i = 1; i <= 2; ++i) {
            for (int j = 1; j <= 3; ++j) v.push_back(ieqno(j, i, k));
        }
        return v;
    };
    int nup = 0, nlow = 0, neq = 0;
    SDE47N(ieqno, ibound, 3, 2, 2, 1, nup, nlow, neq);
    EXPECT_EQ(layer(1), (std::vector<int>{1, 9, 5, 8, 4, 12}));
    EXPECT_EQ(layer(2), (std::vector<int>{7, 3, 11, 2, 10, 6}));
    EXPECT_EQ(nup, 6);
    EXPECT_EQ(nlow, 6);
    EXPECT_EQ(neq, 12);

    ibound(1, 1, 1) = 0;
    ibound(3, 2, 1) = -1;
    SDE47N(ieqno, ibound, 3, 2, 2, 1, nup, nlow, neq);
    EXPECT_EQ(layer(1), (std::vector<int>{0, 8, 4, 7, 3, 0}));
    EXPECT_EQ(layer(2), (std::vector<int>{6, 2, 10, 1, 9, 5}));
    EXPECT_EQ(nup, 5);
    EXPECT_EQ(nlow, 5);
    EXPECT_EQ(neq, 10);
}

// Every neighbour of an upper equation is a lower one, and the neighbour
// order of each code lists them by increasing number, which the elimination
// needs to stay inside the band.
TEST(De4Ordering, NeighbourOrderOfEveryCodeIsIncreasing) {
    const int shapes[6][3] = {{6, 4, 3}, {4, 6, 3}, {6, 3, 4}, {4, 3, 6}, {3, 6, 4}, {3, 4, 6}};
    std::mt19937 rng(3);
    for (int code = 1; code <= 6; ++code) {
        const int nc = shapes[code - 1][0], nr = shapes[code - 1][1], nl = shapes[code - 1][2];
        ASSERT_EQ(de47::ordering_for(nc, nr, nl).KORDD4, code);
        vesk::Array<int, 3> ibound(nc, nr, nl), ieqno(nc, nr, nl);
        for (int& b : ibound) b = rng() % 5 == 0 ? 0 : 1;
        int nup = 0, nlow = 0, neq = 0;
        SDE47N(ieqno, ibound, nc, nr, nl, code, nup, nlow, neq);
        for (int k = 1; k <= nl; ++k) {
            for (int i = 1; i <= nr; ++i) {
                for (int j = 1; j <= nc; ++j) {
                    const int e = ieqno(j, i, k);
                    if (e == 0 || e > nup) continue;
                    const int nb[7][3] = {{0, 0, 0},     {j - 1, i, k}, {j, i - 1, k}, {j, i, k - 1},
                                          {j, i, k + 1}, {j, i + 1, k}, {j + 1, i, k}};
                    int last = e;
                    for (int side : de47::kNeighbourOrder[code - 1]) {
                        const auto& c = nb[side];
                        if (c[0] < 1 || c[0] > nc || c[1] < 1 || c[1] > nr || c[2] < 1 || c[2] > nl) continue;
                        const int g = ieqno(c[0], c[1], c[2]);
                        if (g == 0) continue;
                        EXPECT_GT(g, nup) << "code " << code;
                        EXPECT_GT(g, last) << "code " << code << " cell " << j << "," << i << "," << k;
                        last = g;
                    }
                }
            }
        }
    }
}

class De4 : public SolverTest {
protected:
    // Reads the solver input for the grid of m and returns the record.
    DE4MODULE::DE4MODULE_DATA& read(const Cells& m, const std::string& text) {
        set_grid(m.nc, m.nr, m.nl);
        input(text);
        mxiter_ = -5;
        DE47AR(kInput, mxiter_, 1);
        return *DE4MODULE::g;
    }
    void TearDown() override {
        DE47DA(1);
        SolverTest::TearDown();
    }
    // One solve; returns the error flag.
    int call(Cells& m, int kiter = 1, int kstep = 1, int kper = 1, float delt = 1.0f, int ntstep = 1) {
        DE4MODULE::DE4MODULE_DATA& D = *DE4MODULE::g;
        int ierr = 0;
        DE47AP(m.HNEW, m.IBOUND, D.AUP, D.AL, D.IUPCON, D.IEQNO, D.RHSD4, D.MXUP, D.MXLOW, D.MXTOT, D.MXBW, m.CONDR,
               m.CONDC, m.CONDV, m.HCOEF, m.RSIDE, D.ACCD4, kiter, D.MAXITD4, mxiter_, D.NINTD4, D.HCLSD4, D.IPRTD4,
               isolcnv_, m.nc, m.nr, m.nl, kListing, D.LOCD4, D.CHGD4, D.IFREQ, kstep, kper, delt, ntstep, D.KORDD4,
               D.NCONND4, D.MUTED4, D.DTLSD4, D.NBWRD4, D.NUPRD4, D.NLORD4, D.NLOWD4, D.NEQD4, D.NUPD4, D.NBWD4,
               ierr);
        return ierr;
    }
    int mxiter_ = 0;
    int isolcnv_ = -3;
};

// Without iteration one solve gives the heads of the equations to the
// rounding of the single-precision factors, for every ordering code.
TEST_F(De4, OneDirectSolveIsExactForEveryOrdering) {
    const int shapes[][3] = {{6, 4, 3}, {4, 6, 3}, {6, 3, 4}, {4, 3, 6}, {3, 6, 4}, {3, 4, 6}, {9, 7, 1}, {1, 5, 8}};
    for (const auto& s : shapes) {
        SCOPED_TRACE(testing::Message() << s[0] << "x" << s[1] << "x" << s[2]);
        Cells m = block(s[0], s[1], s[2]);
        const std::vector<double> exact = dense_heads(m);
        // Constant-head and inactive cells make the band wider than that of a
        // grid of active cells, the default.
        const DE4MODULE::DE4MODULE_DATA& D = read(m, "1 0 0 40\n1 0 1.0 1.0E-6 1\n");
        EXPECT_EQ(mxiter_, 1);
        ASSERT_EQ(call(m), 0) << listing();
        EXPECT_EQ(isolcnv_, 1);
        EXPECT_LT(worst_error(m, exact), 2e-5);
        EXPECT_EQ(D.NEQD4, D.NUPD4 + D.NLOWD4);
        DE47DA(1);
        fio::close(kInput);
    }
}

TEST_F(De4, InputRules) {
    struct Case {
        const char* text;
        int maxit, mxup, mxlow, mxbw, mxiter, nint, mute, iprt;
        float acc;
        const char* heading;
    };
    // A 10 x 4 x 1 grid: code 1, five entries per upper row, band 5.
    const Case cases[] = {
        {"# only MAXITD4\n4\n1 7 -0.5 1e-3 0\n", 4, 20, 20, 5, 1, 4, 0, 999, 1.0f, "WITH INTERNAL ITERATION"},
        {"0 30 25 9\n3 1 0.7 1e-3 5\n", 1, 30, 25, 9, 1, 1, 1, 5, 1.0f, "WITH NO ITERATION"},
        {"12 0 0 0\n3 2 0.9 1e-3 5\n", 12, 20, 20, 5, 12, 1, 2, 5, 0.9f, "WITH EXTERNAL ITERATION"},
        {"12\n2 3 0.0 1e-3 -1\n", 12, 20, 20, 5, 1, 12, 3, 999, 1.0f, "WITH INTERNAL ITERATION"},
    };
    Cells m(10, 4, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        clear_listing();
        const DE4MODULE::DE4MODULE_DATA& D = read(m, c.text);
        EXPECT_EQ(D.MAXITD4, c.maxit);
        EXPECT_EQ(D.MXUP, c.mxup);
        EXPECT_EQ(D.MXLOW, c.mxlow);
        EXPECT_EQ(D.MXBW, c.mxbw);
        EXPECT_EQ(D.MXTOT, c.mxup + c.mxlow);
        EXPECT_EQ(mxiter_, c.mxiter);
        EXPECT_EQ(D.NINTD4, c.nint);
        EXPECT_EQ(D.MUTED4, c.mute);
        EXPECT_EQ(D.IPRTD4, c.iprt);
        EXPECT_FLOAT_EQ(D.ACCD4, c.acc);
        EXPECT_EQ(D.KORDD4, 1);
        EXPECT_EQ(D.NCONND4, 5);
        EXPECT_EQ(D.AUP.extent(1), 5);
        EXPECT_EQ(D.AL.extent(1), c.mxbw);
        EXPECT_EQ(D.IEQNO.size(), 40);
        const std::string lst = listing();
        EXPECT_NE(lst.find(std::string("SOLUTION BY D4 DIRECT SOLVER ") + c.heading), std::string::npos) << lst;
        EXPECT_NE(lst.find(" DE4 -- D4 DIRECT SOLUTION PACKAGE, VERSION 7"), std::string::npos);
        EXPECT_EQ(lst.find(" # only MAXITD4\n") != std::string::npos, c.text[0] == '#');
        EXPECT_NE(lst.find("  INPUT READ FROM UNIT   84\n"), std::string::npos) << lst;
        EXPECT_NE(lst.find(" MAXIMUM EQUATIONS IN UPPER PART OF [A]:" + std::string(7 - std::to_string(c.mxup).size(), ' ') +
                           std::to_string(c.mxup) + "\n"),
                  std::string::npos);
        DE47DA(1);
    }
    const std::string lst = listing();
    EXPECT_NE(lst.find(" LINEAR PROBLEM -- [A] MATRIX ELIMINATED ONLY WHEN IT CHANGES -- IFREQ=2\n"), std::string::npos);
}

TEST_F(De4, InvalidEliminationFrequencyStops) {
    Cells m(3, 3, 3);
    const auto r = vesk_test::catch_stop([&] { read(m, "5\n4 0 1.0 1e-3 1\n"); });
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.status, 99);
    EXPECT_NE(listing().find(" INVALID VALUE FOR IFREQ PARAMETER:       4\n"), std::string::npos) << listing();
}

// A linear problem keeps its factors over time steps while nothing changes,
// eliminates again when the step length changes, and renumbers when cells
// drop out, even with the step length unchanged.
TEST_F(De4, FactorsAreReusedUntilTheMatrixOrTheActiveCellsChange) {
    Cells m = block(5, 4, 2);
    read(m, "1\n1 0 1.0 1e-6 1\n");
    ASSERT_EQ(call(m, 1, 1, 1, 2.0f), 0);
    EXPECT_LT(worst_error(m, dense_heads(m)), 2e-5);
    const std::size_t lines1 = count_of(listing(), "UPPER PART EQS.");
    EXPECT_EQ(lines1, 1u);

    // Same matrix, new right-hand side: the kept factors solve it.
    m.RSIDE(2, 3, 2) -= 4.0f;
    ASSERT_EQ(call(m, 1, 2, 1, 2.0f), 0);
    EXPECT_LT(worst_error(m, dense_heads(m)), 2e-5);

    // A new step length is a new storage term: eliminate again.
    for (float& h : m.HCOEF) h *= 2.0f;
    ASSERT_EQ(call(m, 1, 3, 1, 1.0f), 0);
    EXPECT_LT(worst_error(m, dense_heads(m)), 2e-5);

    // A cell goes dry: it has no equation any more, its head stays.
    m.deactivate(4, 3, 1);
    m.HNEW(4, 3, 1) = -888.0;
    ASSERT_EQ(call(m, 1, 4, 1, 1.0f), 0);
    EXPECT_EQ(m.HNEW(4, 3, 1), -888.0);
    EXPECT_LT(worst_error(m, dense_heads(m)), 2e-5);
    EXPECT_EQ(DE4MODULE::g->IEQNO(4, 3, 1), 0);
    EXPECT_EQ(count_of(listing(), "UPPER PART EQS."), 2u);
}

// Under-relaxed passes repeat the substitution on the residual of the new
// heads with the same factors until the change closes.
TEST_F(De4, InternalIterationClosesOnTheResidual) {
    Cells m = block(6, 5, 2);
    const std::vector<double> exact = dense_heads(m);
    const DE4MODULE::DE4MODULE_DATA& D = read(m, "30\n1 0 0.5 1e-5 1\n");
    ASSERT_EQ(call(m), 0);
    EXPECT_EQ(isolcnv_, 1);
    EXPECT_LT(worst_error(m, exact), 5e-5);
    // Each pass halves the remaining change.
    EXPECT_NEAR(D.CHGD4(2) / D.CHGD4(1), 0.5, 1e-3);
    const std::string lst = listing();
    const std::size_t at = lst.find(" INTERNAL ITERATIONS FOR TIME STEP   1 IN STRESS PERIOD    1\n");
    ASSERT_NE(at, std::string::npos) << lst;
    const int passes = std::stoi(lst.substr(at - 5, 5));
    EXPECT_GT(passes, 10);
    EXPECT_LT(passes, 30);
    EXPECT_LE(std::fabs(D.CHGD4(passes)), 1e-5f);
    EXPECT_GT(std::fabs(D.CHGD4(passes - 1)), 1e-5f);
    // The first step of the period prints the table.
    EXPECT_NE(lst.find(" MAXIMUM HEAD CHANGE FOR EACH ITERATION:"), std::string::npos);
}

TEST_F(De4, TooLittleRoomSetsTheErrorFlag) {
    Cells m = block(6, 5, 2);
    read(m, "1 10 40 0\n1 0 1.0 1e-6 1\n");
    const std::vector<double> before(m.HNEW.begin(), m.HNEW.end());
    EXPECT_EQ(call(m), 1);
    EXPECT_NE(listing().find(" INSUFFICIENT MEMORY FOR DE4 SOLVER:\n MXUP MUST BE AT LEAST      26\n"
                             " MXLOW MUST BE AT LEAST      28\n"),
              std::string::npos)
        << listing();
    EXPECT_EQ(std::vector<double>(m.HNEW.begin(), m.HNEW.end()), before);

    DE47DA(1);
    clear_listing();
    read(m, "1 0 0 4\n1 0 1.0 1e-6 1\n");
    EXPECT_EQ(call(m), 1);
    const std::string lst = listing();
    const std::size_t structure = lst.find(" UPPER PART EQS.");
    ASSERT_NE(structure, std::string::npos) << lst;
    EXPECT_LT(structure, lst.find(" INSUFFICIENT MEMORY FOR DE4 SOLVER:\n MXBW MUST BE AT LEAST   12\n"));
    EXPECT_EQ(std::vector<double>(m.HNEW.begin(), m.HNEW.end()), before);
}

// A cell without any term has a zero pivot, in the upper part or in the
// band; the run must stop naming the solver and the cell, not go on with
// infinite heads.
TEST_F(De4, ZeroPivotStopsNamingTheCell) {
    struct Case {
        int j, i, k;
    };
    for (const Case c : {Case{2, 2, 1}, Case{3, 2, 1}}) {  // planes 5 (upper) and 6 (lower)
        SCOPED_TRACE(testing::Message() << c.j << "," << c.i << "," << c.k);
        Cells m = block(4, 3, 1);
        m.deactivate(c.j, c.i, c.k);
        m.IBOUND(c.j, c.i, c.k) = 1;
        const std::vector<double> before(m.HNEW.begin(), m.HNEW.end());
        clear_listing();
        read(m, "1\n1 0 1.0 1e-6 1\n");
        EXPECT_EQ(call(m), 1);
        EXPECT_EQ(std::vector<double>(m.HNEW.begin(), m.HNEW.end()), before);
        const std::string expect = " DIVIDE BY 0 IN DE4 AT LAYER  1,  ROW   " + std::to_string(c.i) + ",  COLUMN   " +
                                   std::to_string(c.j) + "\n";
        EXPECT_NE(listing().find(expect), std::string::npos) << listing();
        DE47DA(1);
    }
}

TEST_F(De4, ChangesThatAreNoNumbersStop) {
    // A cell held only by a vanishing storage term, with a huge source.
    Cells m = block(5, 4, 2);
    m.deactivate(4, 2, 2);
    m.IBOUND(4, 2, 2) = 1;
    m.RSIDE(4, 2, 2) = 3.0e38f;
    m.HCOEF(4, 2, 2) = -1.0e-30f;
    read(m, "5 0 0 40\n1 0 1.0 1e-3 1\n");
    EXPECT_EQ(call(m), 1);
    EXPECT_EQ(isolcnv_, 0);
    EXPECT_NE(listing().find(" HEAD CHANGE IS NOT A NUMBER IN DE4 AT LAYER"), std::string::npos) << listing();
}

// Equations only in the upper part: the lower system is empty, the band is
// the diagonal alone.
TEST_F(De4, NoLowerEquations) {
    Cells m(3, 1, 1);
    m.CONDR(1, 1, 1) = 2.0f;
    m.CONDR(2, 1, 1) = 1.0f;
    m.IBOUND(2, 1, 1) = -1;
    m.HNEW(2, 1, 1) = 6.0;
    m.HCOEF(1, 1, 1) = -1.0f;
    m.RSIDE(1, 1, 1) = -3.0f;  // 2 (6 - h) - h = -3: h = 5
    const DE4MODULE::DE4MODULE_DATA& D = read(m, "1\n1 0 1.0 1e-6 1\n");
    ASSERT_EQ(call(m), 0);
    EXPECT_EQ(D.NUPD4, 2);
    EXPECT_EQ(D.NLOWD4, 0);
    EXPECT_EQ(D.NBWD4, 1);
    EXPECT_NEAR(m.HNEW(1, 1, 1), 5.0, 1e-5);
    EXPECT_NEAR(m.HNEW(3, 1, 1), 6.0, 1e-5);
    EXPECT_NE(listing().find("       2 UPPER PART EQS.         0 LOWER PART EQS.    BAND WIDTH + 1 =    1\n"),
              std::string::npos)
        << listing();
}

TEST_F(De4, ReportWithoutIteration) {
    Cells m(4, 1, 1);
    m.CONDR.fill(1.0f);
    m.CONDR(4, 1, 1) = 0.0f;
    m.IBOUND(1, 1, 1) = -1;
    m.HNEW.fill(3.0);
    m.RSIDE(4, 1, 1) = 1.0f;  // a sink of 1 at the end: heads 2, 1, 0
    read(m, "1\n1 0 1.0 1e-6 1\n");
    ASSERT_EQ(call(m, 1, 1, 2), 0);
    // Nothing to change: 0 at layer 0, row 0, column 0.
    m.HNEW.fill(3.0);
    m.RSIDE(4, 1, 1) = 0.0f;
    ASSERT_EQ(call(m, 1, 2, 2), 0);
    EXPECT_EQ(m.HNEW(4, 1, 1), 3.0);
    const std::string lst = listing();
    EXPECT_NE(lst.find(" \n MAXIMUM HEAD CHANGE IN TIME STEP   1 OF STRESS PERIOD    2 =    -3.0000    "
                       " AT LAYER =  1, ROW =    1, COL=    4\n"),
              std::string::npos)
        << lst;
    EXPECT_NE(lst.find(" MAXIMUM HEAD CHANGE IN TIME STEP   2 OF STRESS PERIOD    2 =     0.0000    "
                       " AT LAYER =  0, ROW =    0, COL=    0\n"),
              std::string::npos)
        << lst;

    // Printout code 2 writes nothing.
    DE47DA(1);
    clear_listing();
    read(m, "1\n1 2 1.0 1e-6 1\n");
    ASSERT_EQ(call(m, 1, 2, 2), 0);
    EXPECT_NE(listing().find("PRINTOUT OF MAXIMUM HEAD CHANGE WILL BE SUPPRESSED"), std::string::npos);
    EXPECT_EQ(listing().find("MAXIMUM HEAD CHANGE IN TIME STEP"), std::string::npos);
}

TEST_F(De4, TablesInNarrowAndWideForm) {
    vesk::Array<float, 1> chg(4);
    vesk::Array<int, 2> loc(3, 4);
    for (int e = 1; e <= 4; ++e) {
        chg(e) = -0.25f * static_cast<float>(e);
        loc(1, e) = e;
        loc(2, e) = 10 * e;
        loc(3, e) = 100 * e;
    }
    SDE47P(chg, loc, 4, 999, 999, kListing);
    fio::unit(kListing).flush();
    auto lines = vesk_test::read_lines(dir() / "list.lst");
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[1], " MAXIMUM HEAD CHANGE FOR EACH ITERATION:");
    EXPECT_EQ(lines[3], "   HEAD CHANGE  LAY,ROW,COL  HEAD CHANGE  LAY,ROW,COL  HEAD CHANGE  LAY,ROW,COL");
    EXPECT_EQ(lines[4], " " + std::string(79, '-'));
    EXPECT_EQ(lines[5], "  -2.500E-01 (  1, 10,100)  -5.000E-01 (  2, 20,200)  -7.500E-01 (  3, 30,300)");
    EXPECT_EQ(lines[6], "  -1.000E+00 (  4, 40,400)");

    clear_listing();
    SDE47P(chg, loc, 3, 1000, 5, kListing);
    fio::unit(kListing).flush();
    lines = vesk_test::read_lines(dir() / "list.lst");
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[3], "     HEAD CHANGE  LAY,ROW,COL      HEAD CHANGE  LAY,ROW,COL  ");
    EXPECT_EQ(lines[4], " " + std::string(60, '-'));
    EXPECT_EQ(lines[5], "  -2.500E-01 (  1,   10,  100)  -5.000E-01 (  2,   20,  200)");
    EXPECT_EQ(lines[6], "  -7.500E-01 (  3,   30,  300)");
}

}  // namespace
