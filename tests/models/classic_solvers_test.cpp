// The same models solved by the conjugate-gradient, direct D4 and strongly
// implicit solvers: the name file's PCG entry is swapped for the solver under
// test, everything else stays. Heads must agree with the conjugate-gradient
// heads within the closures and every budget must close.
#include <cmath>
#include <fstream>

#include "model_case.hpp"

namespace {

using namespace modeltest;

// A copy of case `name` in a scratch folder whose name file `namfile` has its
// PCG entry replaced by `key` reading `text` from solver.inp (no swap when key
// is "PCG").
RunResult run_with_solver(const std::string& name, const std::string& namfile, const std::string& key,
                          const std::string& text) {
    const fs::path dir = copy_case(name, name + "_" + key);
    if (key != "PCG") {
        std::istringstream in(read_file(dir / namfile));
        std::string out;
        bool swapped = false;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("PCG", 0) == 0) {
                std::istringstream words(line.substr(3));
                int unit = 0;
                words >> unit;
                line = key + "  " + std::to_string(unit) + "  solver.inp";
                swapped = true;
            }
            out += line + "\n";
        }
        EXPECT_TRUE(swapped) << namfile;
        std::ofstream(dir / namfile, std::ios::binary) << out;
        std::ofstream(dir / "solver.inp", std::ios::binary) << text;
    }
    return run_in(dir, namfile);
}

struct Variant {
    const char* key;
    const char* text;  // solver input
};

// Direct solves: one elimination per step for a linear model, alone or
// refined by internal iterations on the residual (the factors are single
// precision, the residual double), and external iteration (elimination in
// every outer iteration) for a model whose cells wet and dry.
constexpr Variant kDirect{"DE4", "# direct, no iteration\n1\n1 0 1.0 1.0E-6 1\n"};
constexpr Variant kDirectRefined{"DE4", "# internal iteration\n5 0 0 0\n1 0 1.0 1.0E-7 1\n"};
constexpr Variant kDirectIterated{"DE4", "# external iteration\n50 0 0 0\n3 0 1.0 1.0E-7 1\n"};
constexpr Variant kSip{"SIP", "# five parameters from the model\n400 5\n1.0 1.0E-7 1 0.0 1\n"};
constexpr Variant kSipSeed{"SIP", "400 5\n1.0 1.0E-7 0 0.0005 1\n"};

struct Case {
    const char* model;
    const char* namfile;
    const char* heads;
    const char* listing;
    Variant variants[2];
    double tolerance;  // largest head difference to the conjugate-gradient heads, m
};

TEST(ClassicSolvers, SameHeadsAsConjugateGradientsAndClosedBudgets) {
    const Case cases[] = {
        {"confined1d", "model.nam", "model.hds", "model.lst", {kDirect, kSip}, 1e-5},
        {"thiem", "model.nam", "model.hds", "model.lst", {kDirectRefined, kSipSeed}, 1e-4},
        {"twolayers", "model.nam", "model.hds", "model.lst", {kDirectRefined, kSip}, 1e-4},
        {"theis", "model.nam", "model.hds", "model.lst", {kDirect, kSip}, 1e-4},
        {"wetting", "side.nam", "side.hds", "side.lst", {kDirectIterated, kSip}, 1e-5},
    };
    for (const Case& c : cases) {
        const RunResult ref = run_with_solver(c.model, c.namfile, "PCG", "");
        ASSERT_EQ(ref.status, 0) << c.model << "\n" << ref.console;
        const auto ref_heads = read_heads(ref.dir / c.heads);
        const auto ref_tables = read_budget_tables(ref.dir / c.listing);
        ASSERT_FALSE(ref_heads.empty()) << c.model;
        ASSERT_FALSE(ref_tables.empty()) << c.model;

        for (const Variant& v : c.variants) {
            SCOPED_TRACE(std::string(c.model) + " by " + v.key + ": " + v.text);
            const RunResult r = run_with_solver(c.model, c.namfile, v.key, v.text);
            ASSERT_EQ(r.status, 0) << r.console;
            const std::string lst = r.text(c.listing);
            EXPECT_EQ(lst.find("FAILURE TO MEET SOLVER CONVERGENCE CRITERIA"), std::string::npos) << lst;

            const auto heads = read_heads(r.dir / c.heads);
            ASSERT_EQ(heads.size(), ref_heads.size());
            double worst = 0.0;
            for (std::size_t l = 0; l < heads.size(); ++l) {
                ASSERT_EQ(heads[l].h.size(), ref_heads[l].h.size());
                EXPECT_EQ(heads[l].kstp, ref_heads[l].kstp);
                EXPECT_EQ(heads[l].ilay, ref_heads[l].ilay);
                for (std::size_t n = 0; n < heads[l].h.size(); ++n) {
                    worst = std::max(worst, std::fabs(static_cast<double>(heads[l].h[n]) - ref_heads[l].h[n]));
                }
            }
            EXPECT_LE(worst, c.tolerance);

            const auto tables = read_budget_tables(r.dir / c.listing);
            ASSERT_EQ(tables.size(), ref_tables.size());
            for (const BudgetTable& t : tables) {
                EXPECT_LT(std::fabs(t.discrepancy()), 0.001) << "step " << t.kstp;
            }
        }
    }
}

// Solvers held short of closure: every step ends at the iteration limit. The
// solver reports its iterations and table; without STOPERROR the first step
// stops the run, with STOPERROR 1000 both steps go on.
TEST(ClassicSolvers, NonConvergenceIsReportedAndStopsOrContinues) {
    struct Short {
        const char* key;
        const char* text;
        const char* iteration_line;
    };
    const Short cases[] = {
        // One SIP iteration with a single parameter.
        {"SIP", "1 1\n1.0 1.0E-7 0 0.01 1\n", "\n     1 ITERATIONS FOR TIME STEP   1 IN STRESS PERIOD    1\n"},
        // Under-relaxed direct solves, repeated on the residual.
        {"DE4", "3 0 0 0\n1 0 0.3 1.0E-7 1\n", "\n     3 INTERNAL ITERATIONS FOR TIME STEP   1 IN STRESS PERIOD    1\n"},
        {"DE4", "2 0 0 0\n3 0 0.3 1.0E-7 1\n", "\n     2 EXTERNAL ITERATIONS FOR TIME STEP   1 IN STRESS PERIOD    1\n"},
    };
    for (const Short& c : cases) {
        SCOPED_TRACE(std::string(c.key) + ": " + c.text);
        const RunResult stop = run_with_solver("nonconvergence", "stop.nam", c.key, c.text);
        EXPECT_EQ(stop.status, 99) << stop.console;
        std::string lst = stop.text("stop.lst");
        EXPECT_NE(lst.find(c.iteration_line), std::string::npos) << lst;
        EXPECT_NE(lst.find(" MAXIMUM HEAD CHANGE FOR EACH ITERATION:\n"), std::string::npos);
        const std::size_t failure = lst.find(" FAILURE TO MEET SOLVER CONVERGENCE CRITERIA\n BUDGET PERCENT DISCREPANCY IS");
        ASSERT_NE(failure, std::string::npos) << lst;
        EXPECT_NE(lst.find(" STOPPING SIMULATION\n", failure), std::string::npos);
        EXPECT_EQ(stop.console.find("Normal termination"), std::string::npos);

        const RunResult go_on = run_with_solver("nonconvergence", "continue.nam", c.key, c.text);
        EXPECT_EQ(go_on.status, 0) << go_on.console;
        lst = go_on.text("continue.lst");
        EXPECT_EQ(count_of(lst, " CONTINUING EXECUTION\n"), 2u) << lst;
        EXPECT_NE(go_on.console.find(" FAILED TO MEET SOLVER CONVERGENCE CRITERIA            2 TIME(S)\n"),
                  std::string::npos)
            << go_on.console;
    }
}

// The multigrid slot beside the conjugate-gradient solver reads nothing and
// changes nothing: the heads are those of the solver alone.
TEST(ClassicSolvers, MultigridSlotBesideASolverChangesNothing) {
    const RunResult alone = run_with_solver("confined1d", "model.nam", "PCG", "");
    ASSERT_EQ(alone.status, 0) << alone.console;
    const fs::path dir = copy_case("confined1d", "confined1d_gmg");
    std::ofstream(dir / "model.nam", std::ios::app) << "GMG          15  gmg.txt\n";
    std::ofstream(dir / "gmg.txt") << "not read\n";
    const RunResult both = run_in(dir, "model.nam");
    ASSERT_EQ(both.status, 0) << both.console;
    const auto h1 = read_heads(alone.dir / "model.hds");
    const auto h2 = read_heads(both.dir / "model.hds");
    ASSERT_EQ(h1.size(), h2.size());
    for (std::size_t l = 0; l < h1.size(); ++l) EXPECT_EQ(h1[l].h, h2[l].h);
}

// Iterations a solver needs on fixed models; a slip in a preconditioner or
// in the iteration parameters still closes, only later. The bounds are the
// counts of today's solvers: the anisotropic well of "aniso" by conjugate
// gradients with the modified incomplete Cholesky factors (190), the same
// grid with TRPY 2 by SIP with parameters from the model (122) and by D4
// with internal iterations (3), and the "vuvwell" model by the parallel
// Krylov solver (100).
TEST(ClassicSolvers, IterationCountsOnFixedModelsDoNotGrow) {
    const struct {
        const char* model;
        const char* namfile;
        const char* listing;
        Variant solver;
        const char* label;
        int most;
    } cases[] = {
        {"aniso", "well_a30.nam", "well_a30.lst", {"PCG", ""}, "TOTAL ITERATIONS", 190},
        {"aniso", "well_ref_trpy2.nam", "well_ref_trpy2.lst", kSip, "ITERATIONS FOR TIME STEP", 122},
        {"aniso", "well_ref_trpy2.nam", "well_ref_trpy2.lst", kDirectRefined, "INTERNAL ITERATIONS FOR", 3},
        {"vuvwell", "model.nam", "model.lst", {"PCG", ""}, "TOTAL ITERATIONS", 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.namfile + " by " + c.solver.key);
        const RunResult r = run_with_solver(c.model, c.namfile, c.solver.key, c.solver.text);
        ASSERT_EQ(r.status, 0) << r.console;
        const std::string lst = r.text(c.listing);
        EXPECT_EQ(lst.find("FAILURE TO MEET SOLVER CONVERGENCE CRITERIA"), std::string::npos);
        int total = 0, lines = 0;
        std::istringstream in(lst);
        for (std::string line; std::getline(in, line);) {
            const std::size_t at = line.find(c.label);
            if (at == std::string::npos) continue;
            total += std::atoi(line.substr(0, at).c_str());
            ++lines;
        }
        ASSERT_GT(lines, 0) << lst;
        EXPECT_GT(total, 0);
        EXPECT_LE(total, c.most);
    }
}

}  // namespace
