// The parallel Krylov solver on one process: its options and their errors,
// the matrix structure, every method with every preconditioner against a
// dense solve, the preconditioners alone, permutations, export and the
// per-grid records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "classic_solver_fixture.hpp"
#include "vesk_stop.hpp"
#include "vesk_utl_lu.hpp"
#include "vuv7.hpp"

namespace {

using namespace classic_solver_test;
using PKSMODULE::PKSMODULE_DATA;

class Vuv : public SolverTest {
protected:
    void TearDown() override {
        for (int g = 1; g <= 2; ++g) VUV7DA(g);
        SolverTest::TearDown();
    }

    // The grid of the cells, with one steady period of NSTEP steps.
    void use(Cells& m, int nstep = 1, int issper = 1) {
        set_grid(m.nc, m.nr, m.nl);
        cells_ = &m;
        grid_.IVHEAD.allocate(m.nc, m.nr, m.nl);
        for (int c = 0; c < m.ncells(); ++c) grid_.IVHEAD.data()[c] = m.IBOUND.data()[c] > 0 ? 1 : 0;
        grid_.NTSTEP.allocate(1);
        grid_.NTSTEP(1) = nstep;
        grid_.ISSPER.allocate(1);
        grid_.ISSPER(1) = issper;
        // The solve works on the grid's arrays; it shares the cells' storage
        // by copying them in and out around each call.
    }

    void setup(const std::string& options, int igrid = 1) {
        input(options);
        VUV7AR(kInput, grid_.MXITER, igrid);
    }

    // The solve works on the grid's arrays: the cells' heads, flags and
    // coefficients are copied in.
    void load(const Cells& m) {
        grid_.HNEW = m.HNEW;
        grid_.IBOUND = m.IBOUND;
        grid_.CONDR = m.CONDR;
        grid_.CONDC = m.CONDC;
        grid_.CONDV = m.CONDV;
        grid_.HCOEF = m.HCOEF;
        grid_.RSIDE = m.RSIDE;
    }

    // Three unlinked cells whose equations h = 10 start from h = 0, solved
    // with the given damping lines for one outer iteration of a period of
    // the given kind: the heads it leaves.
    std::vector<double> first_outer_of_three_cells(const std::string& damping, int issper) {
        Cells m(3, 1, 1);
        for (int c = 0; c < 3; ++c) {
            m.HCOEF.data()[c] = -1.0f;
            m.RSIDE.data()[c] = -10.0f;
        }
        use(m, 1, issper);
        setup("NPC 0\n" + damping + "MXITER 3\nEND\n");
        load(m);
        int conv = 0;
        VUV7AP(grid_, *PKSMODULE::g, conv, 1, 1, 1, 0.0f);
        fio::close(kInput);
        cells_ = nullptr;
        return std::vector<double>(grid_.HNEW.data(), grid_.HNEW.data() + 3);
    }

    // Outer iterations of one time step until convergence; the number of
    // outer iterations taken (0 when MXITER ran out).
    int solve_step(int kstep = 1, int igrid = 1) {
        Cells& m = *cells_;
        load(m);
        int outer = 0;
        for (int it = 1; it <= grid_.MXITER; ++it) {
            int conv = 0;
            VUV7PNT(igrid);
            VUV7AP(grid_, *PKSMODULE::g, conv, kstep, 1, it, -999.0f);
            if (conv == 1) {
                outer = it;
                break;
            }
        }
        m.HNEW = grid_.HNEW;
        m.IBOUND = grid_.IBOUND;
        return outer;
    }

    void expect_stop(const std::string& options, const std::string& message) {
        clear_listing();
        try {
            setup(options);
            ADD_FAILURE() << "no stop for " << options;
        } catch (const vesk::VeskStop& e) {
            EXPECT_EQ(e.status(), 99) << options;
        }
        EXPECT_NE(listing().find("\n\n" + message + "\n"), std::string::npos) << options << "\n" << listing();
        fio::close(kInput);
    }

    Cells* cells_ = nullptr;
};

// uneven_cells() with the first column held in every layer: every row of
// equations has its neighbours at the same distances, so the solver keeps
// the matrix in bands.
Cells held_box(int nc, int nr, int nl) {
    Cells m = uneven_cells(nc, nr, nl);
    for (int k = 1; k <= nl; ++k) hold_first_column(m, k);
    return m;
}

// One row of cells over another whose middle cell is inactive: the links are
// the next equation and the other layer's cell, with no neighbour in the layer
// beyond the next equation.
Cells row_over_broken_row() {
    Cells m = uneven_cells(5, 1, 2);
    m.deactivate(3, 1, 2);
    return m;
}

// ---- options

TEST_F(Vuv, OptionErrorsStopWithTheirMessage) {
    Cells m = block(3, 3, 1);
    use(m);
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"L2NORM\nL2NORM\nEND\n", "VUV7AR: L2NORM CAN NOT BE SPECIFIED WITH RELATIVE-L2NORM"},
        {"L2NORM\nRELATIVE-L2NORM\nEND\n", "VUV7AR: RELATIVE-L2NORM CAN NOT BE SPECIFIED WITH L2NORM"},
        {"NPC 3\nNPC -1\nEND\n", "VUV7AR: NPC MUST BE >= 0 AND <= 3"},
        {"NPC 4\nEND\n", "VUV7AR: NPC MUST BE >= 0 AND <= 3"},
        {"ISCL 2\nEND\n", "VUV7AR: ISCL MUST BE 0 OR 1"},
        {"IORD -1\nEND\n", "VUV7AR: IORD MUST BE 0 OR 1"},
        {"NOPT 2\nNCORESM 0\nEND\n", "VUV7AR: NCORESM MUST BE > 0"},
        {"NCORESM 2\nNCORESV 0\nEND\n", "VUV7AR: NCORESV MUST BE > 0"},
        {"HCLOSEPKS 0\nEND\n", "VUV7AR: HCLOSE MUST BE > 0.0"},
        {"RCLOSEPKS -1\nEND\n", "VUV7AR: RCLOSE MUST BE > 0.0"},
        {"MUTPKS 4\nEND\n", "VUV7AR: MUTPKS MUST BE 0, 1, 2, OR 3"},
        // Values the solve could not run with.
        {"ISOLVER 4\nEND\n", "VUV7AR: ISOLVER MUST BE 1, 2 OR 3"},
        {"INNERIT 0\nEND\n", "VUV7AR: INNERIT MUST BE > 0"},
        {"MXITER 0\nEND\n", "VUV7AR: MXITER MUST BE > 0"},
        {"ISOLVER 3\nGMRES_RESTART 0\nEND\n", "VUV7AR: GMRES_RESTART MUST BE > 0"},
        {"NPC 3\nIFILL -1\nEND\n", "VUV7AR: IFILL MUST BE >= 0"},
    };
    for (const Case& c : cases) expect_stop(c.text, c.message);
}

TEST_F(Vuv, OptionsAreEchoedWithDerivedValues) {
    Cells m = block(3, 3, 1);
    use(m);
    setup("# solver\nPARTOPT 1\n\nmxiter 7\nINNERITS 5\nISOLVER 3\nRELATIVE-L2NORM\nNCORESV 4\nIPRPKS 0\n"
          "IUNITPKS -3\nHCLOSEPKS 1.0E-5\nEXACT\nEXPLINSYS 0\nEND\n");
    const PKSMODULE_DATA& D = *PKSMODULE::g;
    EXPECT_EQ(grid_.MXITER, 7);
    EXPECT_EQ(D.INNERIT, 50);
    EXPECT_EQ(D.ICNVGOPT, 1);
    EXPECT_EQ(D.IPRPKS, 999);
    EXPECT_EQ(D.IUNITPKS, kListing);
    EXPECT_EQ(D.INEXACT, 0);
    EXPECT_FALSE(D.EXPLINSYS);
    EXPECT_EQ(D.NOPT, 2);
    EXPECT_EQ(D.NCORESV, 1);
    EXPECT_EQ(D.RESIDUAL_UPDATE, 0);
    const std::string lst = listing();
    for (const char* want : {
             "UNRECOGNIZED VUV OPTION: PARTOPT\n", "UNRECOGNIZED VUV OPTION:  \n", "UNRECOGNIZED VUV OPTION: INNERITS\n",
             "\n\nVUV7AR: RESETTING ICNVGOPT TO 1 FOR GMRES\n",
             "\n           SOLUTION BY THE GENERALIZED MINIMAL RESIDUAL METHOD\n",
             "  MAXIMUM NUMBER OF CALLS TO VUV ROUTINE =        7\n",
             "             RESIDUAL CONVERGENCE OPTION =        1\n",
             "               RESIDUAL CONVERGENCE NORM =    L2 NORM         \n",
             "                  HARDWARE SOLUTION TYPE =        2\n",
             "                       HARDWARE SOLUTION =    CPU-OPENMP      \n",
             "       HEAD CHANGE CRITERION FOR CLOSURE =    0.10000E-04\n",
             "                        INEXACT SOLUTION =    F\n",
             "    SOLVER CONVERGENCE PRINTOUT INTERVAL =      999\n",
             "                 GMRES RESTART FREQUENCY =       30\n",
             "                    NUMBER OF OPENMP   V THREADS :    1\n",
         }) {
        EXPECT_NE(lst.find(want), std::string::npos) << want << "\n" << lst;
    }
}

TEST_F(Vuv, ResidualUpdateDefaultsByMethod) {
    Cells m = block(3, 3, 1);
    use(m);
    for (auto [text, want] : {std::pair{"ISOLVER 1\nEND\n", 0}, std::pair{"ISOLVER 2\nRESIDUAL_UPDATE -4\nEND\n", 5},
                              std::pair{"ISOLVER 3\nEND\n", 0}, std::pair{"ISOLVER 2\nRESIDUAL_UPDATE 3\nEND\n", 3}}) {
        setup(text);
        EXPECT_EQ(PKSMODULE::g->RESIDUAL_UPDATE, want) << text;
        if (PKSMODULE::g->ISOLVER != 3) {
            EXPECT_EQ(PKSMODULE::g->GMRES_RESTART, 1);
        }
        fio::close(kInput);
    }
}

// ---- structure

TEST_F(Vuv, StructureListsTheDiagonalThenNeighboursInCellOrder) {
    Cells m = block(3, 3, 1);
    m.IBOUND.fill(1);
    use(m);
    setup("END\n");
    const PKSMODULE_DATA& D = *PKSMODULE::g;
    EXPECT_EQ(D.NIAC, 9);
    EXPECT_EQ(D.NNZ, 33);
    const std::vector<int> centre(D.JACOL.begin() + D.IAROW[5], D.JACOL.begin() + D.IAROW[6]);
    EXPECT_EQ(centre, (std::vector<int>{5, 2, 4, 6, 8}));
    EXPECT_EQ(D.IAROW[10], 34);
    for (int e = 1; e <= 9; ++e) EXPECT_EQ(D.IEQCELL[static_cast<std::size_t>(e)], e);
}

TEST_F(Vuv, ConstantHeadCellLinksNothing) {
    Cells m(3, 1, 1);
    m.IBOUND(2, 1, 1) = -1;
    use(m);
    setup("END\n");
    const PKSMODULE_DATA& D = *PKSMODULE::g;
    EXPECT_EQ(D.NIAC, 2);
    EXPECT_EQ(D.NNZ, 2);
    EXPECT_EQ(D.ICELLEQ(2, 1, 1), 0);
    EXPECT_EQ(D.ICELLEQ(3, 1, 1), 2);

    Cells col(1, 1, 2);
    use(col);
    setup("END\n");
    EXPECT_EQ(PKSMODULE::g->NNZ, 4);
    EXPECT_EQ(PKSMODULE::g->JACOL[3], 2);
    EXPECT_EQ(PKSMODULE::g->JACOL[4], 1);
}

TEST_F(Vuv, OrderingIsListedAndMilutRowsCounted) {
    Cells m(7, 1, 1);
    use(m);
    setup("IORD 1\nNPC 3\nIFILL 1\nEND\n");
    const PKSMODULE_DATA& D = *PKSMODULE::g;
    EXPECT_EQ(D.NMILUTLEV, 2);
    EXPECT_EQ(D.NPCVAL, 5 * 7);
    std::vector<int> seen(8, 0);
    for (int k = 1; k <= 7; ++k) {
        const int e = D.IPERMRCM[static_cast<std::size_t>(k)];
        ++seen[static_cast<std::size_t>(e)];
        EXPECT_EQ(D.IPERMINV[static_cast<std::size_t>(e)], k);
    }
    for (int e = 1; e <= 7; ++e) EXPECT_EQ(seen[static_cast<std::size_t>(e)], 1);
    const std::string lst = listing();
    EXPECT_EQ(count_of(lst, " ORIGINAL NODE      : "), 2u);
    EXPECT_NE(lst.find(" ORIGINAL NODE      :      7 \n"), std::string::npos) << lst;
    EXPECT_NE(lst.find("         MAXIMUM NUMBER OF LOWER ENTRIES =        1\n"), std::string::npos);
    EXPECT_NE(lst.find("                  NUMBER OF MILUT LEVELS =        2\n"), std::string::npos);
}

// ---- solves

// Every method with every preconditioner, in natural and reverse
// Cuthill-McKee order, scaled and not, with the matrix in rows or in bands,
// reaches the dense solution.
TEST_F(Vuv, EveryMethodAndPreconditionerMatchesADenseSolve) {
    for (int isolver = 1; isolver <= 3; ++isolver) {
        for (int npc = 0; npc <= 3; ++npc) {
            for (int variant = 0; variant < 6; ++variant) {
                // Variants 3 to 5 again on a box the solver keeps in bands.
                Cells m = variant < 3 ? block(6, 5, 3) : held_box(6, 5, 3);
                const std::vector<double> exact = dense_heads(m);
                use(m);
                std::ostringstream opt;
                opt << "ISOLVER " << isolver << "\nNPC " << npc << "\nHCLOSEPKS 1.0E-7\nRCLOSEPKS 1.0E-6\n"
                    << "INNERIT 200\nMXITER 50\nIFILL 1\n";
                if (variant % 3 == 1) opt << "IORD 1\n";
                if (variant % 3 == 2) opt << "ISCL 1\nL2NORM\n";
                opt << "END\n";
                SCOPED_TRACE(opt.str());
                clear_listing();
                setup(opt.str());
                EXPECT_GT(solve_step(), 0);
                EXPECT_LT(worst_error(m, exact), 1e-5);
                fio::close(kInput);
            }
        }
    }
}

// Grids one column or one row wide, with and without a factor kept in
// bands: the places beside a cell in its row, or before and after it in its
// column, lie outside the grid and must add nothing.
TEST_F(Vuv, GridsOneCellWideMatchADenseSolve) {
    for (const auto& shape : {std::pair{1, 6}, std::pair{6, 1}}) {
        for (int npc : {0, 2}) {
            SCOPED_TRACE(std::to_string(shape.first) + "x" + std::to_string(shape.second) + " NPC " +
                         std::to_string(npc));
            Cells m = uneven_cells(shape.first, shape.second, 2);
            m.IBOUND(1, 1, 1) = -1;
            m.HNEW(1, 1, 1) = 11.0;
            const std::vector<double> exact = dense_heads(m);
            use(m);
            setup("NPC " + std::to_string(npc) + "\nHCLOSEPKS 1.0E-7\nRCLOSEPKS 1.0E-6\nINNERIT 200\nMXITER 50\nEND\n");
            EXPECT_GT(solve_step(), 0);
            EXPECT_LT(worst_error(m, exact), 1e-5);
            fio::close(kInput);
        }
    }
}

// With no fill to drop, MIC0 and MILU0 are the exact factors of a
// tridiagonal matrix: one application solves the system.
TEST_F(Vuv, Mic0AndMilu0AreExactOnATridiagonalSystem) {
    for (int npc : {1, 2}) {
        Cells m(8, 1, 1);
        for (int j = 1; j <= 8; ++j) {
            m.CONDR(j, 1, 1) = j < 8 ? 1.0f + 0.3f * j : 0.0f;
            m.HCOEF(j, 1, 1) = -0.1f * j;
        }
        use(m);
        setup("NPC " + std::to_string(npc) + "\nEND\n");
        PKSMODULE_DATA& D = *PKSMODULE::g;
        load(m);
        int conv = 0;
        VUV7AP(grid_, D, conv, 1, 1, 1, 0.0f);  // assembles and factorises
        vuv7::form_rows(D, D.NIAC);              // the matrix's rows, where the bands alone held it
        std::vector<double> r(8), z(8), az(8, 0.0);
        for (int i = 0; i < 8; ++i) r[static_cast<std::size_t>(i)] = 1.0 + i * i;
        vuv7::SPKS_PCA(D, r.data(), z.data());
        for (int i = 1; i <= 8; ++i) {
            for (int k = D.IAROWW[static_cast<std::size_t>(i)]; k < D.IAROWW[static_cast<std::size_t>(i + 1)]; ++k) {
                az[static_cast<std::size_t>(i - 1)] +=
                    D.AVALSW[static_cast<std::size_t>(k)] * z[static_cast<std::size_t>(D.JACOLW[static_cast<std::size_t>(k)] - 1)];
            }
        }
        for (int i = 0; i < 8; ++i) EXPECT_NEAR(az[static_cast<std::size_t>(i)], r[static_cast<std::size_t>(i)], 1e-10) << npc;
        fio::close(kInput);
    }
}

// Conjugate gradients apply MIC0 in two stages: the forward substitution in
// the blocks of the residual update, the rest after. Any split into blocks,
// pairs cut at either end, in either order, gives the whole application's z,
// and the two stages' shares add up to r.z.
TEST_F(Vuv, Mic0InStagesEqualsTheWholeApplication) {
    for (const char* order : {"", "IORD 1\n"}) {
        Cells m = block(6, 5, 3);
        use(m);
        setup(std::string("NPC 1\nMXITER 1\nINNERIT 1\n") + order + "END\n");
        SCOPED_TRACE(order);
        solve_step();  // assembles and factorises
        const PKSMODULE_DATA& D = *PKSMODULE::g;
        const int n = D.NIAC;
        const auto un = static_cast<std::size_t>(n);
        std::vector<double> r(un), whole(un);
        for (std::size_t i = 0; i < un; ++i) r[i] = std::sin(1.0 + 0.7 * static_cast<double>(i)) * (1.0 + static_cast<double>(i % 5));
        vuv7::SPKS_PCA(D, r.data(), whole.data());
        double rz = 0.0;
        for (std::size_t i = 0; i < un; ++i) rz += r[i] * whole[i];
        for (int blk : {1, 2, 3, 7, n}) {
            std::vector<double> z(un, -7.0);
            double s = 0.0;
            for (int a = 0; a < n; a += blk) s += vuv7::SPKS_MIC0_FWD(D, r.data(), z.data(), a, std::min(a + blk, n));
            s += vuv7::SPKS_MIC0_BWD(D, r.data(), z.data());
            for (std::size_t i = 0; i < un; ++i) EXPECT_NEAR(z[i], whole[i], 1e-12 * (1.0 + std::fabs(whole[i]))) << blk << " " << i;
            EXPECT_NEAR(s, rz, 1e-10 * std::fabs(rz)) << blk;
        }
        fio::close(kInput);
    }
}

// The matrix in bands, or in links where inactive or held cells make the
// distances uneven, gives the numbers of the row-compressed matrix and of
// the factor's own rows, bit for bit: the product over any split into
// blocks (and its sum of p*q), the MIC0 and MILU0 pivots, MIC0 whole or in
// stages and the MILU0 solve.
TEST_F(Vuv, BandsGiveTheNumbersOfTheRows) {
    struct Shape {
        Cells m;
        std::vector<int> dist;  // none: links, of this many kinds
        std::size_t kinds;
    };
    for (Shape& sh : std::vector<Shape>{{held_box(9, 1, 1), {1}, 0},
                                        {held_box(7, 6, 1), {1, 6}, 0},
                                        {held_box(6, 5, 3), {1, 5, 25}, 0},
                                        // Enough grid rows of an even length for the
                                        // MILU0 sweeps' groups of grid rows away from
                                        // either end, two cells at a time.
                                        {held_box(5, 12, 1), {1, 4}, 0},
                                        {held_box(5, 9, 2), {1, 4, 36}, 0},
                                        {held_box(3, 4, 1), {}, 2},
                                        {row_over_broken_row(), {}, 2},
                                        {block(6, 3, 2), {}, 3},
                                        {block(6, 5, 3), {}, 3}}) {
        // MIC0, and MILU0 for BiCGSTAB: both factorise the bands alone.
        for (int npc : {1, 2}) {
            Cells m = sh.m;
            use(m);
            setup("NPC " + std::to_string(npc) + "\nMXITER 1\nINNERIT 1\nEND\n");
            SCOPED_TRACE(m.nc * 1000 + m.nr * 100 + m.nl * 10 + npc);
            solve_step();  // assembles, fills the bands and factorises
            const PKSMODULE_DATA& D = *PKSMODULE::g;
            EXPECT_EQ(D.band_dist, sh.dist);
            EXPECT_EQ(D.link_up.size(), sh.kinds * static_cast<std::size_t>(D.NIAC));
            ASSERT_EQ(D.band_rows, D.NIAC);
            const int n = D.NIAC;
            // The same system in rows, factorised in rows: the bands alone held
            // it, and their pivots are to be those of the row-compressed factor.
            EXPECT_TRUE(D.held_only);
            PKSMODULE_DATA in_rows = D;
            vuv7::form_rows(in_rows, n);
            EXPECT_FALSE(in_rows.held_only);
            vuv7::SPKS_PCU(in_rows, m.ncells(), kListing);
            const auto un = static_cast<std::size_t>(n);
            for (std::size_t i = 1; i <= un; ++i) EXPECT_EQ(D.PCVAL[i], in_rows.PCVAL[i]) << "pivot " << i;
            std::vector<double> p(un), r(un);
            for (std::size_t i = 0; i < un; ++i) {
                p[i] = std::sin(0.3 + 1.3 * static_cast<double>(i)) * (1.0 + static_cast<double>(i % 7));
                r[i] = std::cos(1.0 + 0.7 * static_cast<double>(i)) * (1.0 + static_cast<double>(i % 5));
            }
            // The row-compressed product, each row's terms in their order.
            auto by_entries = [&](const std::vector<double>& x) {
                std::vector<double> y(un);
                for (int i = 1; i <= n; ++i) {
                    double t = 0.0;
                    bool first = true;
                    for (int k = D.IAROWW[static_cast<std::size_t>(i)]; k < D.IAROWW[static_cast<std::size_t>(i + 1)];
                         ++k) {
                        const double term = in_rows.AVALSW[static_cast<std::size_t>(k)] *
                                            x[static_cast<std::size_t>(D.JACOLW[static_cast<std::size_t>(k)] - 1)];
                        t = first ? term : t + term;
                        first = false;
                    }
                    y[static_cast<std::size_t>(i - 1)] = t;
                }
                return y;
            };
            const std::vector<double> rows = by_entries(p);
            double rows_sum = 0.0;
            for (std::size_t i = 0; i < un; ++i) rows_sum += p[i] * rows[i];
            for (int blk : {1, 4, n}) {
                std::vector<double> q(un, -7.0);
                double s = 0.0;
                for (int a = 0; a < n; a += blk) s = vuv7::band_product(D, a, std::min(a + blk, n), p.data(), q.data(), true, s);
                for (std::size_t i = 0; i < un; ++i) EXPECT_EQ(q[i], rows[i]) << blk << " " << i;
                EXPECT_NEAR(s, rows_sum, 1e-13 * std::fabs(rows_sum)) << blk;
            }
            // A value drifted without bound (as an overlap value that no process
            // refreshes can) reaches only the rows with an entry for it, not a
            // row that merely lies at a band's distance.
            for (int e = 1; e < n; ++e) {
                bool linked = false;
                for (int k = D.IAROWW[static_cast<std::size_t>(e + 1)]; k < D.IAROWW[static_cast<std::size_t>(e + 2)]; ++k) {
                    linked = linked || D.JACOLW[static_cast<std::size_t>(k)] == e;
                }
                if (linked) continue;
                std::vector<double> drifted = p;
                drifted[static_cast<std::size_t>(e - 1)] = std::numeric_limits<double>::infinity();
                const std::vector<double> want = by_entries(drifted);
                std::vector<double> q(un, -7.0);
                vuv7::band_product(D, 0, n, drifted.data(), q.data(), false, 0.0);
                for (std::size_t i = 0; i < un; ++i) {
                    EXPECT_EQ(std::isnan(q[i]), std::isnan(want[i])) << e << " " << i;
                    if (!std::isnan(want[i])) {
                        EXPECT_EQ(q[i], want[i]) << e << " " << i;
                    }
                }
                break;
            }

            PKSMODULE_DATA by_rows = in_rows;
            by_rows.band_rows = 0;
            std::vector<double> zb(un), zr(un);
            vuv7::SPKS_PCA(D, r.data(), zb.data());
            vuv7::SPKS_PCA(by_rows, r.data(), zr.data());
            for (std::size_t i = 0; i < un; ++i) EXPECT_EQ(zb[i], zr[i]) << i;
            EXPECT_EQ(vuv7::SPKS_PCA_DOT(D, r.data(), zb.data()), vuv7::SPKS_PCA_DOT(by_rows, r.data(), zr.data()));
            if (npc != 1) {
                // On one of two processes, with every third equation and the
                // last two in the overlap: the share sums the own equations
                // alone, ascending, to the last bit (MIC0 takes its share
                // along its own sweep).
                PKSMODULE_DATA split = D;
                split.NRPROC = 2;
                for (int i = 0; i < n; ++i) {
                    if (i % 3 == 1 || i >= n - 2) split.IEQCELL[static_cast<std::size_t>(i + 1)] = 0;
                }
                split.own_ranges.clear();
                for (int i = 0; i < n; ++i) {
                    if (split.IEQCELL[static_cast<std::size_t>(i + 1)] <= 0) continue;
                    if (split.own_ranges.empty() || split.own_ranges.back().b != i) split.own_ranges.push_back({i, i});
                    split.own_ranges.back().b = i + 1;
                }
                std::vector<double> zs(un, -7.0);
                const double share = vuv7::SPKS_PCA_DOT(split, r.data(), zs.data());
                double want = 0.0;
                for (int i = 0; i < n; ++i) {
                    if (split.IEQCELL[static_cast<std::size_t>(i + 1)] > 0)
                        want += r[static_cast<std::size_t>(i)] * zs[static_cast<std::size_t>(i)];
                }
                EXPECT_EQ(share, want);
                double all = 0.0;
                for (std::size_t i = 0; i < un; ++i) all += r[i] * zs[i];
                EXPECT_NE(share, all);
            }
            for (int blk : {3, n}) {
                if (npc != 1) break;
                std::vector<double> z1(un, -7.0), z2(un, -7.0);
                double s1 = 0.0, s2 = 0.0;
                for (int a = 0; a < n; a += blk) {
                    s1 += vuv7::SPKS_MIC0_FWD(D, r.data(), z1.data(), a, std::min(a + blk, n));
                    s2 += vuv7::SPKS_MIC0_FWD(by_rows, r.data(), z2.data(), a, std::min(a + blk, n));
                }
                s1 += vuv7::SPKS_MIC0_BWD(D, r.data(), z1.data());
                s2 += vuv7::SPKS_MIC0_BWD(by_rows, r.data(), z2.data());
                for (std::size_t i = 0; i < un; ++i) EXPECT_EQ(z1[i], z2[i]) << blk << " " << i;
                EXPECT_EQ(s1, s2) << blk;
            }
            fio::close(kInput);
            VUV7DA(1);
        }
    }
}

// The solver keeps the matrix in rows where neither bands nor links would
// hold it: a reordering, scaling, an entry without its mirror; and, value by
// value, an entry that single precision does not hold or one that its mirror
// entry does not equal. Restored values fill them again.
// The ranges of the own equations, from IEQCELL as it stands.
std::vector<std::pair<krylov::idx, krylov::idx>> own_runs(const PKSMODULE_DATA& D) {
    std::vector<std::pair<krylov::idx, krylov::idx>> runs;
    for (int e = 0; e < D.NIAC; ++e) {
        if (D.IEQCELL[static_cast<std::size_t>(e + 1)] <= 0) continue;
        if (runs.empty() || runs.back().second != e) runs.emplace_back(e, e);
        runs.back().second = e + 1;
    }
    return runs;
}
std::vector<std::pair<krylov::idx, krylov::idx>> ranges_made(const PKSMODULE_DATA& D) {
    std::vector<std::pair<krylov::idx, krylov::idx>> runs;
    for (const krylov::Range& g : D.own_ranges) runs.emplace_back(g.a, g.b);
    return runs;
}

// A partitioned solve keeps its own ranges while the numbering stays, and
// makes them anew when any of what they come from changes between solves:
// an equation moved to the overlap, two equations renumbered, a cell's
// equation alone, the count of equations.
TEST_F(Vuv, PartitionListsStandWhileTheNumberingStays) {
    Cells m = block(6, 5, 2);
    use(m);
    setup("END\n");
    PKSMODULE_DATA base = *PKSMODULE::g;
    const int n = base.NIAC;
    ASSERT_GT(n, 20);
    EXPECT_FALSE(vuv7::partition_lists(base));  // one process: no ranges
    EXPECT_TRUE(base.own_ranges.empty());
    base.NRPROC = 2;
    for (int e = 1; e <= n; ++e) {
        int& c = base.IEQCELL[static_cast<std::size_t>(e)];
        if (e % 4 == 2 || e > n - 3) c = -c;
    }
    ASSERT_TRUE(vuv7::partition_lists(base));
    ASSERT_EQ(ranges_made(base), own_runs(base));
    EXPECT_FALSE(vuv7::partition_lists(base));
    EXPECT_EQ(ranges_made(base), own_runs(base));

    auto at = [](PKSMODULE_DATA& D, int e) -> int& { return D.IEQCELL[static_cast<std::size_t>(e)]; };
    struct Change {
        const char* what;
        std::function<void(PKSMODULE_DATA&)> make;
    };
    const Change changes[] = {
        {"an own equation into the overlap", [&](PKSMODULE_DATA& D) { at(D, 8) = -at(D, 8); }},
        {"an own and an overlap equation swapped",
         [&](PKSMODULE_DATA& D) {
             std::swap(at(D, 5), at(D, 6));
             std::swap(D.ICELLEQ.data()[std::abs(at(D, 5)) - 1], D.ICELLEQ.data()[std::abs(at(D, 6)) - 1]);
         }},
        {"a cell's equation alone", [&](PKSMODULE_DATA& D) { D.ICELLEQ.data()[std::abs(at(D, 1)) - 1] = 0; }},
        {"one equation less", [&](PKSMODULE_DATA& D) { D.NIAC = n - 1; }},
    };
    for (const Change& c : changes) {
        PKSMODULE_DATA D = base;
        c.make(D);
        EXPECT_TRUE(vuv7::partition_lists(D)) << c.what;
        EXPECT_EQ(ranges_made(D), own_runs(D)) << c.what;
        EXPECT_FALSE(vuv7::partition_lists(D)) << c.what;
        EXPECT_EQ(ranges_made(D), own_runs(D)) << c.what;
    }
    // Moving an equation in the middle of a range into the overlap splits it.
    PKSMODULE_DATA D = base;
    changes[0].make(D);
    vuv7::partition_lists(D);
    EXPECT_EQ(D.own_ranges.size(), base.own_ranges.size() + 1);
}

TEST_F(Vuv, BandsAreLeftOutWhereTheyWouldNotHold) {
    for (const char* options : {"IORD 1\n", "ISCL 1\n"}) {
        for (bool box : {true, false}) {
            Cells m = box ? held_box(6, 5, 3) : block(6, 5, 3);
            use(m);
            setup(std::string("NPC 1\nMXITER 1\nINNERIT 1\n") + options + "END\n");
            solve_step();
            EXPECT_TRUE(PKSMODULE::g->band_dist.empty()) << options << box;
            EXPECT_TRUE(PKSMODULE::g->link_up.empty()) << options << box;
            EXPECT_EQ(PKSMODULE::g->band_rows, 0);
            fio::close(kInput);
        }
    }
    // A structure where one entry lacks its mirror: row 8 loses its first
    // neighbour before it.
    for (bool box : {true, false}) {
        Cells m = box ? held_box(7, 6, 1) : block(7, 6, 1);
        use(m);
        setup("NPC 1\nMXITER 1\nINNERIT 1\nEND\n");
        PKSMODULE_DATA D = *PKSMODULE::g;
        vuv7::band_structure(D, 7 * 6, 7 * 6);
        EXPECT_EQ(D.band_dist.empty(), !box);
        EXPECT_EQ(D.link_up.empty(), box);
        const int row = 8;
        const int first = D.IAROW[static_cast<std::size_t>(row)] + 1;
        ASSERT_LT(D.JACOL[static_cast<std::size_t>(first)], row);
        D.JACOL.erase(D.JACOL.begin() + first);
        for (int i = row + 1; i <= D.NIAC + 1; ++i) --D.IAROW[static_cast<std::size_t>(i)];
        vuv7::band_structure(D, 7 * 6, 7 * 6);
        EXPECT_TRUE(D.band_dist.empty()) << box;
        EXPECT_TRUE(D.link_up.empty()) << box;
        fio::close(kInput);
    }

    for (bool box : {true, false}) {
        Cells m = box ? held_box(7, 6, 1) : block(7, 6, 1);
        use(m);
        setup("NPC 1\nMXITER 1\nINNERIT 1\nEND\n");
        solve_step();
        PKSMODULE_DATA& D = *PKSMODULE::g;
        EXPECT_EQ(D.band_dist.empty(), !box);
        ASSERT_EQ(D.band_rows, D.NIAC);
        vuv7::form_rows(D, D.NIAC);  // values in rows to change
        // Equation 8 reaches a later equation and an earlier one (the
        // second cell of the grid's second row, or its fourth beside the
        // inactive cell).
        const int row = 8;
        const auto up = static_cast<std::size_t>(D.IAROWW[static_cast<std::size_t>(row + 1)] - 1);
        const auto down = static_cast<std::size_t>(D.IAROWW[static_cast<std::size_t>(row)] + 1);
        ASSERT_GT(D.JACOLW[up], row);
        ASSERT_LT(D.JACOLW[down], row);
        for (auto [at, value] : std::vector<std::pair<std::size_t, double>>{
                 {up, D.AVALSW[up] + 1.0e-9}, {up, 1.0e300}, {down, D.AVALSW[down] * 2.0}}) {
            const double kept = D.AVALSW[at];
            D.AVALSW[at] = value;
            EXPECT_FALSE(vuv7::band_fill(D)) << box << " " << at << " " << value;
            EXPECT_EQ(D.band_rows, 0);
            D.AVALSW[at] = kept;
            EXPECT_TRUE(vuv7::band_fill(D));
            EXPECT_EQ(D.band_rows, D.NIAC);
        }
        fio::close(kInput);
    }
}

// The assembly puts a row into the bands by the places of the neighbours it
// visits; the bands, the heads and the choice of keeping them are those of
// putting each row from the structure: on bands and on links of every kind,
// with a cell made inactive after set-up (its row keeps its entries, its
// neighbours' entries with it are 0) and with a cell that lost its variable
// head after set-up (its neighbours' rows have fewer neighbours than
// entries).
TEST_F(Vuv, RowsPutByPlaceEqualRowsPutFromTheStructure) {
    enum Change { None, Inactive, NoVariableHead };
    for (Change change : {None, Inactive, NoVariableHead}) {
        for (const Cells& shape : {held_box(7, 6, 1), held_box(6, 5, 3), held_box(3, 4, 1), row_over_broken_row(),
                                   block(6, 5, 3)}) {
            SCOPED_TRACE(std::to_string(change) + " " + std::to_string(shape.nc * 100 + shape.nr * 10 + shape.nl));
            struct Put {
                std::vector<float> up;
                std::vector<double> diag;
                int rows = 0;
                bool held = false;
                std::vector<double> heads;
            } put[2];
            for (int by_place : {1, 0}) {
                Cells m = shape;
                use(m);
                setup("NPC 2\nMXITER 1\nINNERIT 3\nEND\n");
                PKSMODULE_DATA& D = *PKSMODULE::g;
                EXPECT_TRUE(D.kinds_by_place);
                D.kinds_by_place = by_place == 1;
                // A cell inside the grid's last layer, away from its held column.
                const int j = std::min(3, m.nc), i = std::min(2, m.nr), k = m.nl;
                if (change == Inactive) m.IBOUND(j, i, k) = 0;
                if (change == NoVariableHead) grid_.IVHEAD(j, i, k) = 0;
                solve_step();
                put[by_place] = {std::vector<float>(D.band_up.begin(), D.band_up.end()),
                                 std::vector<double>(D.band_diag.begin(), D.band_diag.end()), D.band_rows,
                                 D.held_only,
                                 std::vector<double>(m.HNEW.data(), m.HNEW.data() + m.ncells())};
                fio::close(kInput);
                VUV7DA(1);
            }
            EXPECT_EQ(put[1].up, put[0].up);
            EXPECT_EQ(put[1].diag, put[0].diag);
            EXPECT_EQ(put[1].rows, put[0].rows);
            EXPECT_EQ(put[1].held, put[0].held);
            EXPECT_EQ(put[1].heads, put[0].heads);
            if (change != NoVariableHead) {
                EXPECT_GT(put[1].rows, 0);
            }
        }
    }
}

// An entry the bands cannot hold (an infinite conductance) sends its row
// and every later one into rows, put by place or from the structure: the
// rows before it are formed from the bands, and when the run stops on the
// non-finite equations every row's diagonal is in the rows.
TEST_F(Vuv, AnEntryTheBandsCannotHoldPutsEveryLaterRowIntoRows) {
    for (const Cells& shape : {held_box(7, 6, 1), block(6, 5, 3)}) {
        for (int by_place : {1, 0}) {
            SCOPED_TRACE(std::to_string(by_place) + " " + std::to_string(shape.nc * 100 + shape.nr * 10 + shape.nl));
            Cells m = shape;
            m.CONDR(2, 2, 1) = std::numeric_limits<float>::infinity();
            use(m);
            setup("NPC 2\nMXITER 1\nINNERIT 3\nEND\n");
            PKSMODULE_DATA& D = *PKSMODULE::g;
            ASSERT_TRUE(D.held_only);
            D.kinds_by_place = by_place == 1;
            int status = 0;
            testing::internal::CaptureStdout();
            try {
                solve_step();
            } catch (const vesk::VeskStop& e) {
                status = e.status();
            }
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(status, 99);
            EXPECT_FALSE(D.held_only);
            ASSERT_EQ(D.AVALS.size(), static_cast<std::size_t>(D.NNZ) + 1);
            for (int e = 1; e <= D.NIAC; ++e) {
                EXPECT_NE(D.AVALS[static_cast<std::size_t>(D.IAROW[static_cast<std::size_t>(e)])], 0.0) << e;
            }
            fio::close(kInput);
            VUV7DA(1);
        }
    }
}

// Conjugate gradients with MIC0 whose residual is recomputed from the heads
// every iteration or every other one reach the dense solution.
TEST_F(Vuv, Mic0CgWithResidualUpdatesMatchesADenseSolve) {
    for (int ru : {1, 2}) {
        Cells m = block(6, 5, 3);
        const std::vector<double> exact = dense_heads(m);
        use(m);
        setup("ISOLVER 1\nNPC 1\nRESIDUAL_UPDATE " + std::to_string(ru) +
              "\nHCLOSEPKS 1.0E-7\nRCLOSEPKS 1.0E-6\nINNERIT 200\nMXITER 50\nEND\n");
        EXPECT_EQ(PKSMODULE::g->RESIDUAL_UPDATE, ru);
        EXPECT_GT(solve_step(), 0) << ru;
        EXPECT_LT(worst_error(m, exact), 1e-5) << ru;
        fio::close(kInput);
    }
}

// MILUT without fill keeps to the matrix pattern; with fill it stays within
// the storage the set-up gave it.
TEST_F(Vuv, MilutFactorRowsKeepToTheirLimits) {
    for (int ifill : {0, 3}) {
        Cells m = block(5, 4, 2);
        use(m);
        setup("NPC 3\nIFILL " + std::to_string(ifill) + "\nMXITER 1\nINNERIT 1\nEND\n");
        solve_step();
        const PKSMODULE_DATA& D = *PKSMODULE::g;
        for (int i = 1; i <= D.NIAC; ++i) {
            const int a = D.PCIA[static_cast<std::size_t>(i)], b = D.PCIA[static_cast<std::size_t>(i + 1)];
            const int up = D.PCJA[static_cast<std::size_t>(i)];
            ASSERT_LE(a, up);
            ASSERT_LE(up, b);
            EXPECT_LE(up - a, D.NMILUTLEV) << "row " << i;
            EXPECT_LE(b - up, D.NMILUTLEV - 1) << "row " << i;
            EXPECT_LE(b - 1, D.NPCVAL);
            for (int p = a; p < b; ++p) {
                const int c = D.PCJA[static_cast<std::size_t>(p)];
                EXPECT_EQ(c < i, p < up) << "row " << i;
                if (ifill != 0) continue;
                bool in_pattern = false;
                for (int k = D.IAROWW[static_cast<std::size_t>(i)]; k < D.IAROWW[static_cast<std::size_t>(i + 1)]; ++k) {
                    in_pattern = in_pattern || D.JACOLW[static_cast<std::size_t>(k)] == c;
                }
                EXPECT_TRUE(in_pattern) << "row " << i << " column " << c;
            }
        }
        fio::close(kInput);
    }
}

// MILUT drops an upper entry of a row unless it exceeds the drop tolerance
// times the row's mean absolute entry. The first row has nothing to
// eliminate, so its upper entries are the matrix's own: with entries of
// 4.2, 2 and 1.2 (mean 7.4/3) and a tolerance of 0.6 the bound is 1.48, so
// only the 2 stays; the levels (three with IFILL 1) would hold both.
TEST_F(Vuv, MilutDropsUpperEntriesBelowTheToleranceTimesTheRowMean) {
    Cells m(3, 3, 1);
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) {
            if (j < 3) m.CONDR(j, i, 1) = 1.0f;
            if (i < 3) m.CONDC(j, i, 1) = 1.0f;
            m.HCOEF(j, i, 1) = -1.0f;
        }
    }
    m.CONDR(1, 1, 1) = 2.0f;
    m.CONDC(1, 1, 1) = 1.2f;
    use(m);
    setup("NPC 3\nIFILL 1\nDROPTOL 0.6\nMXITER 1\nINNERIT 1\nEND\n");
    solve_step();
    const PKSMODULE_DATA& D = *PKSMODULE::g;
    ASSERT_EQ(D.NMILUTLEV, 3);
    double sum = 0.0;
    std::vector<double> upper;
    for (int k = D.IAROWW[1]; k < D.IAROWW[2]; ++k) {
        const double a = std::fabs(D.AVALSW[static_cast<std::size_t>(k)]);
        sum += a;
        if (D.JACOLW[static_cast<std::size_t>(k)] > 1) upper.push_back(a);
    }
    ASSERT_NEAR(sum, 7.4, 1e-6);
    std::sort(upper.begin(), upper.end());
    ASSERT_EQ(upper.size(), 2u);
    EXPECT_NEAR(upper[0], 1.2, 1e-6);
    const int up = D.PCJA[1], end = D.PCIA[2];
    ASSERT_EQ(end - up, 1);
    EXPECT_NEAR(std::fabs(D.PCVAL[static_cast<std::size_t>(up)]), 2.0, 1e-6);
    fio::close(kInput);
}

TEST_F(Vuv, JacobiCgSolvesADiagonalSystemInOneIteration) {
    Cells m(4, 3, 1);
    for (int c = 0; c < m.ncells(); ++c) {
        m.HCOEF.data()[c] = -2.0f - static_cast<float>(c);
        m.RSIDE.data()[c] = -3.0f * static_cast<float>(c);
    }
    use(m);
    setup("NPC 0\nISOLVER 1\nMXITER 1\nINNERIT 1\nHCLOSEPKS 100\nEND\n");
    EXPECT_EQ(solve_step(), 1);
    for (int c = 0; c < m.ncells(); ++c) {
        EXPECT_NEAR(m.HNEW.data()[c], 3.0 * c / (2.0 + c), 1e-12);
    }
}

// BiCGSTAB with Jacobi on a diagonal system: the half step is already exact,
// s vanishes and so does t.t; the iteration ends there with the heads of the
// half step, not with a division by zero and a second copy of the step.
TEST_F(Vuv, BicgstabStopsCleanlyWhenTheHalfStepSolves) {
    Cells m(4, 1, 1);
    for (int c = 0; c < m.ncells(); ++c) {
        m.HCOEF.data()[c] = -4.0f;
        m.RSIDE.data()[c] = -4.0f * static_cast<float>(c + 1);
    }
    use(m);
    setup("NPC 0\nISOLVER 2\nMXITER 5\nHCLOSEPKS 1.0E-3\nEND\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(solve_step(), 2);
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find(" 1: OITER IITER BIGH BIGR = 0001 0001"), std::string::npos) << console;
    for (int c = 0; c < m.ncells(); ++c) EXPECT_DOUBLE_EQ(m.HNEW.data()[c], c + 1.0);
}

// Damping: with MXITER above 1 each outer iteration moves the heads only
// part of the way; DAMPT for a transient period.
TEST_F(Vuv, DampingMovesHeadsPartOfTheWay) {
    for (int issper : {1, 0}) {
        const double f = issper == 1 ? 0.5 : 0.25;
        for (double h : first_outer_of_three_cells("DAMP 0.5\nDAMPT 0.25\n", issper)) {
            EXPECT_NEAR(h, 10.0 * f, 1e-12) << issper;
        }
    }
}

// Either factor alone below 1 keeps the heads of the outer iteration before,
// so that its own kind of period is damped; the other kind moves all the way.
TEST_F(Vuv, DampingOfOneKindOfPeriodAloneIsKept) {
    struct Case {
        const char* options;
        int issper;
        double f;  // the share of the way the heads move
    };
    const Case cases[] = {
        {"DAMPT 0.25\n", 0, 0.25},
        {"DAMPT 0.25\n", 1, 1.0},
        {"DAMP 0.5\n", 1, 0.5},
        {"DAMP 0.5\n", 0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.options) + "ISSPER " + std::to_string(c.issper));
        for (double h : first_outer_of_three_cells(c.options, c.issper)) EXPECT_NEAR(h, 10.0 * c.f, 1e-12);
    }
}

// An inactive cell takes the conductances on all six of its faces out of the
// equations, also where the flow package left them set: the cells beside it
// see a closed face, wherever in the grid the cell lies (the first cell of a
// row, of a layer, the second cell of the grid, one inside).
TEST_F(Vuv, InactiveCellsConductNothingOnAnyFace) {
    struct Case {
        int j, i, k;
    };
    const Case cases[] = {{1, 2, 1}, {1, 1, 2}, {2, 1, 1}, {2, 2, 2}, {1, 3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.j) + "," + std::to_string(c.i) + "," + std::to_string(c.k));
        Cells m = uneven_cells(3, 3, 2);
        m.IBOUND(3, 3, 2) = -1;
        m.HNEW(3, 3, 2) = 12.0;
        // Inactive, its faces' conductances kept as they were.
        m.IBOUND(c.j, c.i, c.k) = 0;
        const std::vector<double> exact = dense_heads(m);
        use(m);
        setup("HCLOSEPKS 1.0E-7\nRCLOSEPKS 1.0E-6\nINNERIT 200\nMXITER 50\nEND\n");
        EXPECT_GT(solve_step(), 0);
        EXPECT_LT(worst_error(m, exact), 1e-5);
        fio::close(kInput);
    }
}

// A system that its heads solve already: every method returns at once,
// converged, without an inner iteration (GMRES would otherwise divide by a
// zero residual norm).
TEST_F(Vuv, ASolvedSystemReturnsAtOnce) {
    for (int isolver = 1; isolver <= 3; ++isolver) {
        Cells z(3, 1, 1);  // zero right-hand side and zero heads
        for (int j = 1; j <= 3; ++j) {
            z.CONDR(j, 1, 1) = j < 3 ? 1.0f : 0.0f;
            z.HCOEF(j, 1, 1) = -1.0f;
        }
        use(z);
        setup("ISOLVER " + std::to_string(isolver) + "\nEND\n");
        // GMRES converges on the L2 norm, which needs a second outer
        // iteration to confirm.
        EXPECT_EQ(solve_step(), isolver == 3 ? 2 : 1) << isolver;
        EXPECT_EQ(PKSMODULE::g->NINNERTOT, 0) << isolver;
        for (int c = 0; c < 3; ++c) EXPECT_EQ(z.HNEW.data()[c], 0.0);
        const std::string lst = listing();
        EXPECT_NE(lst.find("          0 TOTAL ITERATIONS"), std::string::npos) << lst;
        clear_listing();
        fio::close(kInput);
    }
}

TEST_F(Vuv, ZeroDiagonalCellBecomesInactiveWithALine) {
    Cells m(3, 1, 1);
    m.IBOUND(1, 1, 1) = -1;
    m.HNEW(1, 1, 1) = 5.0;
    m.CONDR(1, 1, 1) = 1.0f;
    // Cell 3 has no conductance and no storage: nothing holds its head.
    use(m);
    setup("END\n");
    solve_step();
    EXPECT_EQ(m.IBOUND(3, 1, 1), 0);
    EXPECT_EQ(m.HNEW(3, 1, 1), -999.0);
    EXPECT_NEAR(m.HNEW(2, 1, 1), 5.0, 1e-6);
    EXPECT_NE(listing().find(" ZERO DIAGONAL, CELL MADE INACTIVE (LAYER,ROW,COL):   1,    1,    3 (VUV7AP)\n"),
              std::string::npos)
        << listing();
}

// The summary and the convergence tables after a converged step.
TEST_F(Vuv, ReportOfTheTimeStep) {
    Cells m = block(5, 4, 2);
    use(m, 2);
    setup("MUTPKS 0\nIPRPKS 2\nHCLOSEPKS 1.0E-6\nRCLOSEPKS 1.0E-5\nEND\n");
    solve_step(1);
    std::string lst = listing();
    EXPECT_EQ(lst.find("MAXIMUM HEAD CHANGE FOR EACH ITERATION"), std::string::npos);
    EXPECT_NE(lst.find(" CALLS TO VUV ROUTINE FOR TIME STEP   1 IN STRESS PERIOD    1\n"), std::string::npos) << lst;
    EXPECT_NE(lst.find(" MAXIMUM HEAD CHANGE AT END OF TIMESTEP\n"), std::string::npos);
    EXPECT_NE(lst.find(" SECONDS APPLYING THE PRECONDITIONER\n " + std::string(76, '-') + "\n"), std::string::npos);
    clear_listing();
    solve_step(2);
    lst = listing();
    EXPECT_NE(lst.find("\n MAXIMUM HEAD CHANGE FOR EACH ITERATION (1 INDICATES THE FIRST INNER ITERATION):\n\n"
                       "    HEAD CHANGE    HEAD CHANGE    HEAD CHANGE    HEAD CHANGE    HEAD CHANGE \n"
                       "   LAYER,ROW,COL  LAYER,ROW,COL  LAYER,ROW,COL  LAYER,ROW,COL  LAYER,ROW,COL\n"),
              std::string::npos)
        << lst;
    EXPECT_NE(lst.find(" RELATIVE L2-NORM FOR EACH ITERATION (1 INDICATES"), std::string::npos);
    EXPECT_NE(lst.find("  1"), std::string::npos);
}

TEST_F(Vuv, LimitedTablesCarryTheirTitleAndNoteOnTwoLines) {
    Cells m = block(5, 4, 1);
    use(m);
    setup("MUTPKS 1\nHCLOSEPKS 1.0E-6\nRCLOSEPKS 1.0E-5\nEND\n");
    solve_step(1);
    const std::string lst = listing();
    EXPECT_NE(lst.find("\n \n MAXIMUM RESIDUAL FOR LAST ITER1 ITERATIONS\n (1 INDICATES THE FIRST INNER ITERATION):\n\n"
                       "    RESIDUAL       RESIDUAL       RESIDUAL       RESIDUAL       RESIDUAL    \n"),
              std::string::npos)
        << lst;
    // Five entries a line: the first line of values starts with the flag of
    // the first inner iteration.
    const std::size_t t = lst.find(" L2-NORM FOR LAST ITER1 ITERATIONS");
    ASSERT_NE(t, std::string::npos);
    const std::size_t rule = lst.find(std::string(75, '-'), t);
    EXPECT_EQ(lst.substr(rule + 76, 3), "  1");
}

// ---- a solve that goes non-finite

// Conjugate gradients on equations that are finite but not positive
// definite: with Jacobi r.z is exactly 0 in the first inner iteration (a zero
// step), and the second divides 0 by 0. The stop comes in that iteration,
// names the method and the preconditioner, and the progress line and the
// summary show NaN where the measures are, in their usual fields; the heads
// stay as they were.
TEST_F(Vuv, BrokenDownIterationStopsWithNaNInItsReport) {
    Cells m(2, 1, 1);
    m.CONDR(1, 1, 1) = 0.5f;
    m.HCOEF(1, 1, 1) = -0.5f;  // diagonal 1
    m.HCOEF(2, 1, 1) = 1.5f;   // diagonal -1
    m.RSIDE(1, 1, 1) = -1.0f;
    m.RSIDE(2, 1, 1) = -1.0f;
    m.HNEW(1, 1, 1) = 0.0;
    m.HNEW(2, 1, 1) = 0.0;
    use(m);
    setup("ISOLVER 1\nNPC 0\nMXITER 3\nINNERIT 10\nHCLOSEPKS 1.0E-6\nRCLOSEPKS 1.0E-6\nEND\n");
    testing::internal::CaptureStdout();
    try {
        solve_step();
        ADD_FAILURE() << "no stop";
    } catch (const vesk::VeskStop& e) {
        EXPECT_EQ(e.status(), 99);
        EXPECT_TRUE(e.collective());
    }
    const std::string console = testing::internal::GetCapturedStdout();
    const std::string lst = listing();
    // The first inner iteration takes a zero step; the second is the last.
    EXPECT_NE(console.find(" OITER IITER BIGH BIGR = 0001 0001     0.000    0.10000E+01\n"), std::string::npos) << console;
    EXPECT_NE(console.find(" OITER IITER BIGH BIGR = 0001 0002       NaN            NaN\n"
                           " VUV7AP: NON-FINITE VALUE IN THE CONJUGATE-GRADIENT METHOD WITH THE JACOBI PRECONDITIONER\n"
                           " INNER ITERATION    2 OF OUTER ITERATION    1, TIME STEP    1, STRESS PERIOD    1:"),
              std::string::npos)
        << console;
    EXPECT_EQ(console.find("0003"), std::string::npos) << console;
    for (const char* line : {"              2 TOTAL ITERATIONS\n", "            NaN MAXIMUM HEAD CHANGE AT END OF TIMESTEP\n",
                             "            NaN MAXIMUM RESIDUAL AT END OF TIMESTEP\n",
                             "            NaN MAXIMUM L2-NORM AT END OF TIMESTEP\n",
                             "            NaN MAXIMUM RELATIVE L2-NORM AT END OF TIMESTEP\n",
                             " VUV7AP: NON-FINITE VALUE IN THE CONJUGATE-GRADIENT METHOD WITH THE JACOBI PRECONDITIONER\n"}) {
        EXPECT_NE(lst.find(line), std::string::npos) << line << "\n" << lst;
    }
    // The tables of the step end with the entry that went non-finite.
    EXPECT_NE(lst.find("  1   1.000      0         NaN\n"), std::string::npos) << lst;
    EXPECT_EQ(grid_.HNEW(1, 1, 1), 0.0);
    EXPECT_EQ(grid_.HNEW(2, 1, 1), 0.0);
}

// A package that gave the equations a value that is no number: every method
// stops in its first inner iteration and says that the equations held it.
TEST_F(Vuv, NaNInTheEquationsStopsEveryMethodAtOnce) {
    for (int isolver = 1; isolver <= 3; ++isolver) {
        for (int npc : {1, 3}) {
            Cells m = block(4, 3, 2);
            m.RSIDE(2, 2, 1) = std::numeric_limits<float>::quiet_NaN();
            const vesk::Array<double, 3> before = m.HNEW;
            use(m);
            clear_listing();
            setup("ISOLVER " + std::to_string(isolver) + "\nNPC " + std::to_string(npc) +
                  "\nISCL 1\nMXITER 5\nINNERIT 20\nEND\n");
            SCOPED_TRACE(std::to_string(isolver) + " " + std::to_string(npc));
            testing::internal::CaptureStdout();
            int status = 0;
            try {
                solve_step();
            } catch (const vesk::VeskStop& e) {
                status = e.status();
            }
            const std::string console = testing::internal::GetCapturedStdout();
            EXPECT_EQ(status, 99);
            const std::string method = vuv7::method_name(isolver);
            const std::string stop = " VUV7AP: NON-FINITE VALUE IN THE EQUATIONS TO SOLVE, STOPPED IN THE " + method +
                                     " METHOD WITH THE " + vuv7::preconditioner_name(npc) + " PRECONDITIONER\n";
            EXPECT_NE(console.find("0001 0001       NaN            NaN\n" + stop), std::string::npos) << console;
            EXPECT_EQ(count_of(console, "OITER IITER"), 1u) << console;
            EXPECT_NE(listing().find("            NaN MAXIMUM L2-NORM AT END OF TIMESTEP\n"), std::string::npos) << listing();
            for (int c = 0; c < m.ncells(); ++c) EXPECT_EQ(grid_.HNEW.data()[c], before.data()[c]) << c;
            fio::close(kInput);
        }
    }
}

// ---- export

TEST_F(Vuv, ExportedSystemIsTheAssembledOne) {
    Cells m = block(4, 3, 2);
    const std::vector<double> exact = dense_heads(m);
    use(m);
    setup("EXPLINSYS 1\nHCLOSEPKS 1.0E-8\nRCLOSEPKS 1.0E-7\nEND\n");
    const vesk_test::CurrentDir here(dir());
    solve_step();
    const PKSMODULE_DATA& D = *PKSMODULE::g;
    std::ifstream fa(dir() / "a_001_001_001.csv");
    ASSERT_TRUE(fa.good());
    const int n = D.NIAC;
    std::vector<double> A(static_cast<std::size_t>(n * n), 0.0);
    int rows = 0;
    for (std::string line; std::getline(fa, line);) {
        int i = 0, j = 0;
        double v = 0.0;
        char c1 = 0, c2 = 0;
        std::istringstream s(line);
        s >> i >> c1 >> j >> c2 >> v;
        ASSERT_EQ(c1, ',');
        A[static_cast<std::size_t>((i - 1) + (j - 1) * n)] = v;
        ++rows;
    }
    EXPECT_EQ(rows, D.NNZ);
    std::vector<double> b;
    std::ifstream fb(dir() / "b_001_001_001.csv");
    for (double v; fb >> v;) b.push_back(v);
    ASSERT_EQ(static_cast<int>(b.size()), n);
    std::ifstream fx(dir() / "x_001_001_001.csv");
    int nx = 0;
    for (double v; fx >> v;) ++nx;
    EXPECT_EQ(nx, n);
    // The exported system solved densely gives the solver's heads.
    std::vector<double> sol = b;
    ASSERT_TRUE(VESK_UTL::UTL_LUDCMP(A, sol, n));
    for (int e = 1; e <= n; ++e) {
        const int c = D.IEQCELL[static_cast<std::size_t>(e)] - 1;
        EXPECT_NEAR(sol[static_cast<std::size_t>(e - 1)], m.HNEW.data()[c], 1e-5);
        EXPECT_NEAR(exact[static_cast<std::size_t>(c)], m.HNEW.data()[c], 1e-5);
    }
}

// ---- permutations

TEST(VuvPerm, VectorPermutationFollowsCyclesAndRestoresPerm) {
    std::vector<double> x{0, 10, 20, 30};
    std::vector<int> perm{0, 2, 3, 1};
    vuv7::VPERM(3, x.data(), perm.data());
    EXPECT_EQ(x, (std::vector<double>{0, 30, 10, 20}));
    EXPECT_EQ(perm, (std::vector<int>{0, 2, 3, 1}));
    std::vector<int> ix{0, 1, 2, 3, 4};
    std::vector<int> id{0, 1, 2, 3, 4};
    vuv7::IVPERM(4, ix.data(), id.data());
    EXPECT_EQ(ix, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(VuvPerm, MatrixPermutationAndItsInverseGiveTheMatrixBack) {
    // 3x3: rows (1: 1,2) (2: 2,1,3) (3: 3,2), diagonal first.
    std::vector<double> a{0, 4, -1, 5, -2, -3, 6, -4};
    std::vector<int> ja{0, 1, 2, 2, 1, 3, 3, 2};
    std::vector<int> ia{0, 1, 3, 6, 8};
    std::vector<int> perm{0, 3, 1, 2}, inv{0, 2, 3, 1};
    std::vector<double> ao(8), back(8);
    std::vector<int> jao(8), iao(5), jb(8), ib(5);
    vuv7::DPERM(3, a.data(), ja.data(), ia.data(), ao.data(), jao.data(), iao.data(), perm.data(), nullptr, 1);
    // Old row 1 is new row 3, its diagonal first.
    EXPECT_EQ(ao[static_cast<std::size_t>(iao[3])], 4.0);
    EXPECT_EQ(jao[static_cast<std::size_t>(iao[3])], 3);
    vuv7::DPERM(3, ao.data(), jao.data(), iao.data(), back.data(), jb.data(), ib.data(), inv.data(), nullptr, 1);
    EXPECT_EQ(back, a);
    EXPECT_EQ(jb, ja);
    EXPECT_EQ(ib, ia);
}

TEST(VuvPc, QuickSplitBringsTheLargestToTheFront) {
    std::vector<double> a{0, 1, -7, 3, 0.5, 9, -2};
    std::vector<int> ind{0, 1, 2, 3, 4, 5, 6};
    vuv7::SPKS_MILUT_QSPLIT(a.data(), ind.data(), 6, 2);
    EXPECT_EQ(std::min(std::fabs(a[1]), std::fabs(a[2])), 7.0);
    EXPECT_EQ(std::max(std::fabs(a[1]), std::fabs(a[2])), 9.0);
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(std::fabs(a[static_cast<std::size_t>(k)]),
                                           std::fabs(std::vector<double>{0, 1, -7, 3, 0.5, 9, -2}[static_cast<std::size_t>(ind[static_cast<std::size_t>(k)])]));
}

TEST(VuvConvergence, OuterFlagRules) {
    struct Case {
        int opt, iterno, mxiter, iter;
        double dx, res;
        int inner, outer;
    };
    const Case cases[] = {
        {0, 1, 5, 1, 0.001, 0.01, 1, 1},  // both met in the first inner iteration
        {0, 1, 5, 2, 0.001, 0.01, 1, 0},  // met later: the next outer iteration decides
        {1, 1, 5, 3, 9.0, 0.01, 1, 0},    // L2: first outer iteration never converges
        {1, 2, 5, 3, 9.0, 0.01, 1, 0},    // head change too large
        {1, 2, 5, 3, 0.001, 0.01, 1, 1},
        {2, 1, 1, 4, 0.001, 0.01, 1, 1},  // one outer iteration: follows the inner flag
        {0, 1, 5, 1, std::nan(""), 0.0, 0, 0},
    };
    for (const Case& c : cases) {
        int inner = 0, outer = 0;
        vuv7::SPKS_TESTCNVG(c.opt, c.iterno, c.mxiter, c.iter, inner, outer, 1.0, 1.0, c.dx, c.res, 0.01, 0.1);
        EXPECT_EQ(inner, c.inner) << c.opt << " " << c.iterno << " " << c.iter;
        EXPECT_EQ(outer, c.outer) << c.opt << " " << c.iterno << " " << c.iter;
    }
}

// ---- grids

TEST_F(Vuv, TwoGridsKeepSeparateData) {
    Cells m1(3, 1, 1);
    use(m1);
    setup("NPC 0\nEND\n", 1);
    fio::close(kInput);
    Cells m2(5, 2, 1);
    use(m2);
    setup("NPC 1\nEND\n", 2);
    VUV7PNT(1);
    EXPECT_EQ(PKSMODULE::g->NIAC, 3);
    EXPECT_EQ(PKSMODULE::g->NPC, 0);
    VUV7PNT(2);
    VUV7PNT(2);
    EXPECT_EQ(PKSMODULE::g->NIAC, 10);
    VUV7DA(2);
    fio::close(kInput);
    use(m2);
    setup("NPC 2\nEND\n", 2);
    VUV7PNT(2);
    EXPECT_EQ(PKSMODULE::g->NPC, 2);
}

}  // namespace
