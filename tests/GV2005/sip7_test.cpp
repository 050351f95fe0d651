// Strongly implicit procedure: iteration parameters from a seed and from the
// model, the input rules, convergence to a dense LU solve in alternating
// sweeps, the zero-divisor stop, and the report.
#include <gtest/gtest.h>

#include "classic_solver_fixture.hpp"
#include "sip7.hpp"

namespace {

using namespace classic_solver_test;

TEST(SipParameters, FromTheSeed) {
    struct Case {
        float seed;
        std::vector<float> expect;
    };
    const Case cases[] = {
        {0.01f, {0.0f, 0.683772f, 0.9f, 0.968377f, 0.99f}},
        {0.001f, {0.0f, 0.968377f, 0.999f}},
        // One parameter: the one the seed gives, not 1 - seed^(0/0).
        {0.001f, {0.999f}},
    };
    for (const Case& c : cases) {
        const int n = static_cast<int>(c.expect.size());
        vesk::Array<float, 1> w(n);
        sip7::parameters(c.seed, w, n);
        for (int i = 1; i <= n; ++i) {
            EXPECT_NEAR(w(i), c.expect[static_cast<std::size_t>(i - 1)], 1e-6f) << c.seed << " " << n << " " << i;
        }
    }
}

class Sip : public SolverTest {
protected:
    SIPMODULE::SIPMODULE_DATA& read(int nc, int nr, int nl, const std::string& text) {
        set_grid(nc, nr, nl);
        input(text);
        mxiter_ = -5;
        SIP7AR(kInput, mxiter_, 1);
        return *SIPMODULE::g;
    }
    void TearDown() override {
        SIP7DA(1);
        SolverTest::TearDown();
    }
    int call(Cells& m, int n, int kstep = 1, int ntstep = 1, int mute = 0) {
        SIPMODULE::SIPMODULE_DATA& D = *SIPMODULE::g;
        int ierr = 0;
        SIP7AP(m.HNEW, m.IBOUND, m.CONDR, m.CONDC, m.CONDV, m.HCOEF, m.RSIDE, D.SPCE, D.SPCF, D.SPCG, D.SPRES,
               D.WPAR, D.CHGSP, D.LOCSP, D.NWPAR, n, D.HCLSSP, D.ACCSP, isolcnv_, kstep, 1, D.IPARCAL, D.IPRTSP,
               mxiter_, ntstep, m.nc, m.nr, m.nl, m.ncells(), kListing, mute, ierr);
        return ierr;
    }
    // Iterations until closure; 0 when MXITER passes without it.
    int solve(Cells& m) {
        for (int n = 1; n <= mxiter_; ++n) {
            if (call(m, n) != 0) return 0;
            if (isolcnv_ == 1) return n;
        }
        return 0;
    }
    int mxiter_ = 0;
    int isolcnv_ = -3;
};

TEST_F(Sip, InputRulesAndEcho) {
    struct Case {
        const char* text;
        int mxiter, nwpar, iprt, ipcalc;
        float acc;
        const char* line;
    };
    const Case cases[] = {
        {"# seed\n30 5\n0.0 1e-3 0 0.01 0\n", 30, 5, 999, 0, 1.0f,
         "\n     5 ITERATION PARAMETERS CALCULATED FROM SPECIFIED WSEED = 0.01000000 :\n \n"
         "   0.00000     0.683772     0.900000     0.968377     0.990000    \n"},
        {"12 2\n-0.5 1e-3 1 0.0 4\n", 12, 2, 4, 1, -0.5f,
         "\n     CALCULATE ITERATION PARAMETERS FROM MODEL CALCULATED WSEED\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        clear_listing();
        const SIPMODULE::SIPMODULE_DATA& D = read(5, 4, 3, c.text);
        EXPECT_EQ(mxiter_, c.mxiter);
        EXPECT_EQ(D.NWPAR, c.nwpar);
        EXPECT_EQ(D.IPRTSP, c.iprt);
        EXPECT_EQ(D.IPARCAL, c.ipcalc);
        EXPECT_FLOAT_EQ(D.ACCSP, c.acc);
        EXPECT_EQ(D.SPCE.size(), 60);
        EXPECT_EQ(D.CHGSP.size(), c.mxiter);
        EXPECT_EQ(D.LOCSP.extent(2), c.mxiter);
        const std::string lst = listing();
        EXPECT_NE(lst.find(c.line), std::string::npos) << lst;
        EXPECT_NE(lst.find(" SIP -- STRONGLY-IMPLICIT PROCEDURE SOLUTION PACKAGE\n" + std::string(20, ' ') +
                           "VERSION 7, "),
                  std::string::npos);
        EXPECT_NE(lst.find(" INPUT READ FROM UNIT   84\n"), std::string::npos);
        EXPECT_NE(lst.find(" MAXIMUM ITERATIONS ALLOWED FOR CLOSURE =" + std::string(9 - std::to_string(c.mxiter).size(), ' ') +
                           std::to_string(c.mxiter) + "\n"),
                  std::string::npos)
            << lst;
        EXPECT_NE(lst.find("\n      HEAD CHANGE CRITERION FOR CLOSURE =    0.10000E-02\n"), std::string::npos) << lst;
        SIP7DA(1);
    }
}

// The parameter of an iteration is taken modulo their number, and every
// time step makes at least one iteration: neither count may be below 1.
TEST_F(Sip, IterationAndParameterCountsBelowOneStop) {
    for (const char* text : {"0 5\n1.0 1e-3 0 0.01 0\n", "10 0\n1.0 1e-3 0 0.01 0\n"}) {
        const auto r = vesk_test::catch_stop([&] { read(3, 3, 1, text); });
        EXPECT_TRUE(r.stopped) << text;
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(listing().find(" MXITER AND NWPAR MUST BE AT LEAST 1 -- STOP EXECUTION (SIP7AR)\n"
                                 " STOPPED AFTER READING RECORD 1 OF FILE "),
                  std::string::npos)
            << listing();
    }
}

TEST_F(Sip, ConvergesToTheDirectSolution) {
    for (const char* text : {"200 5\n1.0 1e-7 0 0.001 1\n", "200 4\n1.0 1e-7 1 0.0 1\n"}) {
        SCOPED_TRACE(text);
        Cells m = block(7, 5, 3);
        const std::vector<double> exact = dense_heads(m);
        read(m.nc, m.nr, m.nl, text);
        const int n = solve(m);
        EXPECT_GT(n, 2);
        EXPECT_LT(worst_error(m, exact), 1e-5);
        SIP7DA(1);
    }
}

// With one layer and one row only the columns are swept, the same way in
// odd and even iterations; with more rows the even sweep runs backward and
// gives another (still correct) step.
TEST_F(Sip, EvenIterationsSweepBackward) {
    read(6, 1, 1, "10 1\n1.0 1e-9 0 0.05 1\n");
    Cells a = block(6, 1, 1);
    Cells b = block(6, 1, 1);
    ASSERT_EQ(call(a, 1), 0);
    ASSERT_EQ(call(b, 2), 0);
    for (int j = 1; j <= 6; ++j) EXPECT_EQ(a.HNEW(j, 1, 1), b.HNEW(j, 1, 1)) << j;

    SIP7DA(1);
    read(4, 5, 2, "10 1\n1.0 1e-9 0 0.05 1\n");
    Cells c = block(4, 5, 2);
    Cells d = block(4, 5, 2);
    ASSERT_EQ(call(c, 1), 0);
    ASSERT_EQ(call(d, 2), 0);
    double diff = 0.0;
    for (int n = 0; n < c.ncells(); ++n) diff = std::max(diff, std::fabs(c.HNEW.data()[n] - d.HNEW.data()[n]));
    EXPECT_GT(diff, 1e-4);
}

// A zero divisor stops before any head changes and names the cell itself,
// also in a backward sweep.
TEST_F(Sip, ZeroDivisorNamesTheCell) {
    Cells m = block(4, 3, 2);
    m.deactivate(2, 3, 1);
    m.IBOUND(2, 3, 1) = 1;
    read(4, 3, 2, "10 5\n1.0 1e-6 0 0.01 1\n");
    const std::vector<double> before(m.HNEW.begin(), m.HNEW.end());
    EXPECT_EQ(call(m, 2), 1);
    EXPECT_EQ(std::vector<double>(m.HNEW.begin(), m.HNEW.end()), before);
    EXPECT_NE(listing().find(" DIVIDE BY 0 IN SIP AT LAYER  1,  ROW   3,  COLUMN   2\n"
                             " THIS CAN OCCUR WHEN A CELL IS CONNECTED TO THE REST OF\n"),
              std::string::npos)
        << listing();
}

// Changes that overflow are no numbers to any closure test: the iteration
// stops with the solver's message instead of reporting closure.
TEST_F(Sip, ChangesThatAreNoNumbersStop) {
    // A cell held only by a vanishing storage term, with a huge source.
    Cells m = block(5, 4, 2);
    m.deactivate(4, 2, 2);
    m.IBOUND(4, 2, 2) = 1;
    m.RSIDE(4, 2, 2) = 3.0e38f;
    m.HCOEF(4, 2, 2) = -1.0e-30f;
    read(5, 4, 2, "10 5\n1.0 1e-3 0 0.01 1\n");
    EXPECT_EQ(call(m, 1), 1);
    EXPECT_EQ(isolcnv_, 0);
    EXPECT_NE(listing().find(" HEAD CHANGE IS NOT A NUMBER IN SIP AT LAYER"), std::string::npos) << listing();
}

// Uniform conductances on a 4 x 4 layer: every cell's seed is
// (pi^2 / (2 * 4^2)) / 2, the vertical direction having no conductance.
TEST_F(Sip, ParametersFromTheModelAreComputedOnce) {
    Cells m(4, 4, 1);
    for (int i = 1; i <= 4; ++i) {
        for (int j = 1; j <= 4; ++j) {
            m.CONDR(j, i, 1) = j < 4 ? 3.0f : 0.0f;
            m.CONDC(j, i, 1) = i < 4 ? 3.0f : 0.0f;
            m.HCOEF(j, i, 1) = -0.1f;
        }
    }
    const SIPMODULE::SIPMODULE_DATA& D = read(4, 4, 1, "20 3\n1.0 1e-6 1 0.0 1\n");
    ASSERT_EQ(call(m, 1), 0);
    const float seed = 9.869604f / 32.0f / 2.0f;
    EXPECT_EQ(D.IPARCAL, 0);
    EXPECT_FLOAT_EQ(D.WPAR(1), 0.0f);
    EXPECT_NEAR(D.WPAR(2), 1.0f - std::sqrt(seed), 1e-6f);
    EXPECT_NEAR(D.WPAR(3), 1.0f - seed, 1e-6f);
    ASSERT_EQ(call(m, 2), 0);
    const std::string lst = listing();
    EXPECT_EQ(count_of(lst, " AVERAGE SEED = 0.15421256\n MINIMUM SEED = 0.15421256\n"), 1u) << lst;
    EXPECT_NE(lst.find("\n     3 ITERATION PARAMETERS CALCULATED FROM AVERAGE SEED:\n"), std::string::npos);
}

// On an anisotropic grid each direction's seed weighs the other two
// directions' larger conductances against its own smaller one. Conductances
// 3 along rows, 1 along columns and 0.5 between the two layers of a 4 x 4 x 2
// grid give c / 1.5, c / 4.5 and 4 c / 9 with c = pi^2 / 32; the smallest,
// the column direction's, is every cell's seed.
TEST_F(Sip, SeedFromTheModelWeighsEachDirectionAgainstTheOthers) {
    const struct {
        int nl;
        float cr, cc, cv, seed;
    } cases[] = {
        {2, 3.0f, 1.0f, 0.5f, 9.869604f / 32.0f / 4.5f},
        {1, 3.0f, 1.0f, 0.0f, 9.869604f / 32.0f / 4.0f},
        {2, 1.0f, 3.0f, 0.5f, 9.869604f / 32.0f / 4.5f},
        // A weak vertical link makes the vertical direction's seed, pi^2 / 8
        // over (3 + 1) / 0.01 + 1, the smallest.
        {2, 3.0f, 1.0f, 0.01f, 9.869604f / 8.0f / 401.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nl << " layers, " << c.cr << " " << c.cc << " " << c.cv);
        Cells m(4, 4, c.nl);
        for (int k = 1; k <= c.nl; ++k) {
            for (int i = 1; i <= 4; ++i) {
                for (int j = 1; j <= 4; ++j) {
                    m.CONDR(j, i, k) = j < 4 ? c.cr : 0.0f;
                    m.CONDC(j, i, k) = i < 4 ? c.cc : 0.0f;
                    m.CONDV(j, i, k) = k < c.nl ? c.cv : 0.0f;
                    m.HCOEF(j, i, k) = -0.1f;
                }
            }
        }
        const SIPMODULE::SIPMODULE_DATA& D = read(4, 4, c.nl, "20 3\n1.0 1e-6 1 0.0 1\n");
        ASSERT_EQ(call(m, 1), 0);
        EXPECT_NEAR(D.WPAR(2), 1.0f - std::sqrt(c.seed), 1e-6f);
        EXPECT_NEAR(D.WPAR(3), 1.0f - c.seed, 1e-6f);
        SIP7DA(1);
    }
}

TEST_F(Sip, ReportByPrintoutCodeAndClosure) {
    struct Case {
        int mute, n, kstep, ntstep;
        bool closes, line, table;
    };
    // MXITER 3, printout interval 2.
    const Case cases[] = {
        {0, 1, 1, 5, true, true, false},   {0, 1, 2, 5, true, true, true},    {0, 1, 5, 5, true, true, true},
        {0, 2, 3, 5, false, false, false}, {0, 3, 3, 5, false, true, true},   {1, 3, 3, 5, false, true, false},
        {2, 3, 3, 5, false, false, false}, {3, 3, 3, 5, false, false, true}, {3, 1, 2, 5, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.mute << " iteration " << c.n << " step " << c.kstep);
        Cells m(5, 1, 1);
        m.CONDR.fill(1.0f);
        m.CONDR(5, 1, 1) = 0.0f;
        m.IBOUND(1, 1, 1) = -1;
        m.HNEW.fill(3.0);
        if (!c.closes) m.RSIDE(5, 1, 1) = 1.0f;
        clear_listing();
        read(5, 1, 1, "3 1\n1.0 1e-4 0 0.01 2\n");
        ASSERT_EQ(call(m, c.n, c.kstep, c.ntstep, c.mute), 0);
        EXPECT_EQ(isolcnv_, c.closes ? 1 : 0);
        const std::string lst = listing();
        const std::string line = std::string(4, ' ') + std::to_string(c.n) + " ITERATIONS FOR TIME STEP   " +
                                 std::to_string(c.kstep) + " IN STRESS PERIOD    1\n";
        EXPECT_EQ(lst.find(line) != std::string::npos, c.line) << lst;
        EXPECT_EQ(lst.find("MAXIMUM HEAD CHANGE FOR EACH ITERATION:") != std::string::npos, c.table) << lst;
        if (c.closes) {
            // No head changes: the largest change is 0 at layer 0, row 0, column 0.
            EXPECT_EQ(SIPMODULE::g->CHGSP(c.n), 0.0f);
            EXPECT_EQ(SIPMODULE::g->LOCSP(1, c.n), 0);
        }
        SIP7DA(1);
    }
}

TEST_F(Sip, TableInGroupsOfFive) {
    vesk::Array<float, 1> chg(6);
    vesk::Array<int, 2> loc(3, 6);
    for (int e = 1; e <= 6; ++e) {
        chg(e) = 0.5f / static_cast<float>(e);
        loc(1, e) = e;
        loc(2, e) = 2 * e;
        loc(3, e) = 3 * e;
    }
    chg(6) = -1.5e-5f;
    SSIP7P(chg, loc, 6, kListing);
    fio::unit(kListing).flush();
    const auto lines = vesk_test::read_lines(dir() / "list.lst");
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[1], " MAXIMUM HEAD CHANGE FOR EACH ITERATION:");
    EXPECT_EQ(lines[3], " " + std::string("   HEAD CHANGE   HEAD CHANGE   HEAD CHANGE   HEAD CHANGE   HEAD CHANGE"));
    EXPECT_EQ(lines[4], "  LAYER,ROW,COL LAYER,ROW,COL LAYER,ROW,COL LAYER,ROW,COL LAYER,ROW,COL");
    EXPECT_EQ(lines[5], " " + std::string(70, '-'));
    EXPECT_EQ(lines[6], "     0.5000        0.2500        0.1667        0.1250        0.1000    ");
    EXPECT_EQ(lines[7], "  (  1,  2,  3) (  2,  4,  6) (  3,  6,  9) (  4,  8, 12) (  5, 10, 15)");
    EXPECT_EQ(lines[8], "    -0.1500E-04");
    EXPECT_EQ(lines[9], "  (  6, 12, 18)");
}

}  // namespace
