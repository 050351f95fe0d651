// Models solved by the parallel Krylov solver on one process: every method
// with every preconditioner gives the conjugate-gradient heads within the
// closure, the budgets close, and the listing carries the solver's report.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "model_case.hpp"

namespace {

using namespace modeltest;

// A copy of case `name` whose name file has its PCG entry replaced by a VUV
// entry reading `text` (no swap when text is empty).
RunResult run_with_vuv(const std::string& name, const std::string& namfile, const std::string& tag,
                       const std::string& text) {
    const fs::path dir = copy_case(name, name + "_vuv_" + tag);
    if (!text.empty()) {
        std::istringstream in(read_file(dir / namfile));
        std::string out;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("PCG", 0) == 0) {
                std::istringstream words(line.substr(3));
                int unit = 0;
                words >> unit;
                line = "VUV  " + std::to_string(unit) + "  solver.vuv";
            }
            out += line + "\n";
        }
        std::ofstream(dir / namfile, std::ios::binary) << out;
        std::ofstream(dir / "solver.vuv", std::ios::binary) << text;
    }
    return run_in(dir, namfile);
}

double worst_difference(const std::vector<HeadLayer>& a, const std::vector<HeadLayer>& b) {
    double worst = 0.0;
    for (std::size_t l = 0; l < a.size(); ++l) {
        for (std::size_t n = 0; n < a[l].h.size(); ++n) {
            worst = std::max(worst, std::fabs(static_cast<double>(a[l].h[n]) - b[l].h[n]));
        }
    }
    return worst;
}

struct VuvSolverCase {
    const char* model;
    const char* namfile;
    const char* heads;
    const char* listing;
    double tolerance;  // largest head difference to the conjugate-gradient heads, m
};

// One test per model, so that the twelve runs of each model can run beside
// those of the others.
class VuvSolverMethods : public ::testing::TestWithParam<VuvSolverCase> {};

TEST_P(VuvSolverMethods, EveryMethodAndPreconditionerGivesTheConjugateGradientHeads) {
    const VuvSolverCase& c = GetParam();
    const RunResult ref = run_with_vuv(c.model, c.namfile, "pcg", "");
    ASSERT_EQ(ref.status, 0) << c.model << "\n" << ref.console;
    const auto ref_heads = read_heads(ref.dir / c.heads);
    ASSERT_FALSE(ref_heads.empty()) << c.model;
    for (int isolver = 1; isolver <= 3; ++isolver) {
        for (int npc = 0; npc <= 3; ++npc) {
            const std::string text = "MXITER 200\nINNERIT 300\nISOLVER " + std::to_string(isolver) + "\nNPC " +
                                     std::to_string(npc) + "\nHCLOSEPKS 1.0E-7\nRCLOSEPKS 1.0E-6\nIFILL 1\n" +
                                     (npc == 2 ? "IORD 1\n" : "") + (npc == 3 ? "ISCL 1\n" : "") + "END\n";
            SCOPED_TRACE(std::string(c.model) + ":\n" + text);
            const RunResult r = run_with_vuv(c.model, c.namfile, std::to_string(isolver * 10 + npc), text);
            ASSERT_EQ(r.status, 0) << r.console;
            const std::string lst = r.text(c.listing);
            EXPECT_EQ(lst.find("FAILURE TO MEET SOLVER CONVERGENCE CRITERIA"), std::string::npos) << lst;
            const auto heads = read_heads(r.dir / c.heads);
            ASSERT_EQ(heads.size(), ref_heads.size());
            EXPECT_LE(worst_difference(heads, ref_heads), c.tolerance);
            for (const BudgetTable& t : read_budget_tables(r.dir / c.listing)) {
                // A model without flow has only round-off to compare.
                if (t.total_in < 1e-6) continue;
                EXPECT_LT(std::fabs(t.discrepancy()), 0.001) << "step " << t.kstp;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Models, VuvSolverMethods,
                         ::testing::Values(VuvSolverCase{"confined1d", "model.nam", "model.hds", "model.lst", 1e-5},
                                           VuvSolverCase{"thiem", "model.nam", "model.hds", "model.lst", 1e-4},
                                           VuvSolverCase{"twolayers", "model.nam", "model.hds", "model.lst", 1e-4},
                                           VuvSolverCase{"theis", "model.nam", "model.hds", "model.lst", 1e-4},
                                           VuvSolverCase{"wetting", "side.nam", "side.hds", "side.lst", 1e-4}),
                         [](const ::testing::TestParamInfo<VuvSolverCase>& info) { return std::string(info.param.model); });

// The case's own VUV file, written with partition lines the solver skips:
// BiCGSTAB with MIC0, reordered and scaled, against the same model by PCG.
TEST(VuvSolver, WellModelFromItsVuvFile) {
    // Both runs use the case's one scratch copy: the second replaces it.
    const RunResult pcg = run_case("vuvwell", "pcg.nam");
    ASSERT_EQ(pcg.status, 0) << pcg.console;
    const auto ref = read_heads(pcg.dir / "pcg.hds");
    const RunResult vuv = run_case("vuvwell", "model.nam");
    ASSERT_EQ(vuv.status, 0) << vuv.console;
    const auto h = read_heads(vuv.dir / "model.hds");
    ASSERT_EQ(h.size(), ref.size());
    EXPECT_LE(worst_difference(h, ref), 1e-5);

    const std::string lst = vuv.text("model.lst");
    for (const char* want : {"UNRECOGNIZED VUV OPTION: PARTOPT\n", "UNRECOGNIZED VUV OPTION: VERBOSE\n",
                             "SOLUTION BY THE BICONJUGATE-GRADIENT STABILIZED METHOD\n",
                             "                     MATRIX REORDERING =    REVERSE CUTHILL-MCKEE\n",
                             " ORIGINAL NODE      : ", " CALLS TO VUV ROUTINE FOR TIME STEP   1 IN STRESS PERIOD    1\n",
                             " MAXIMUM HEAD CHANGE FOR EACH ITERATION (1 INDICATES THE FIRST INNER ITERATION):\n"}) {
        EXPECT_NE(lst.find(want), std::string::npos) << want;
    }
    EXPECT_NE(vuv.console.find(" 2: OITER IITER BIGH BIGR = 0001 0001"), std::string::npos) << vuv.console;
    for (const BudgetTable& t : read_budget_tables(vuv.dir / "model.lst")) {
        EXPECT_LT(std::fabs(t.discrepancy()), 0.001);
    }
}

// The numbers a listing gives before LABEL on lines of the form
// "<number> LABEL", in order.
std::vector<double> values_before(const std::string& lst, const std::string& label) {
    std::vector<double> out;
    std::istringstream in(lst);
    for (std::string line; std::getline(in, line);) {
        const std::size_t at = line.find(label);
        if (at == std::string::npos || line.find_first_not_of(' ', at + label.size()) != std::string::npos) continue;
        out.push_back(std::strtod(line.substr(0, at).c_str(), nullptr));
    }
    return out;
}

// Restarted GMRES with diagonal scaling meets the closure of the residual
// of the equations as assembled, in about as many restart cycles as without
// scaling, with MIC0, MILU0 and MILUT. (A cycle that aimed at the residual
// of the scaled equations instead stopped short of it at every restart: the
// residual stuck above RCLOSEPKS and the step took every iteration allowed.)
TEST(VuvSolver, ScaledGmresMeetsItsClosure) {
    const double rclose = 1.0E-6;
    for (int npc = 1; npc <= 3; ++npc) {
        std::vector<HeadLayer> heads[2];
        double iterations[2] = {0.0, 0.0};
        for (int iscl = 0; iscl <= 1; ++iscl) {
            const std::string text = "MXITER 10\nINNERIT 100\nISOLVER 3\nNPC " + std::to_string(npc) +
                                     "\nIFILL 1\nISCL " + std::to_string(iscl) +
                                     "\nHCLOSEPKS 1.0E-4\nRCLOSEPKS 1.0E-6\nEND\n";
            SCOPED_TRACE(text);
            const fs::path dir = copy_case("partition/strip", "gmres_" + std::to_string(npc * 10 + iscl));
            vesk_test::write_file(dir / "model.vuv", text);
            const RunResult r = run_in(dir, "model.nam");
            ASSERT_EQ(r.status, 0) << r.console;
            const std::string lst = r.text("model.lst");
            EXPECT_EQ(lst.find("FAILURE TO MEET SOLVER CONVERGENCE CRITERIA"), std::string::npos);
            // Both steps close on the L2 norm of the residual.
            const std::vector<double> l2 = values_before(lst, "MAXIMUM L2-NORM AT END OF TIMESTEP");
            ASSERT_EQ(l2.size(), 2u) << lst;
            for (const double v : l2) EXPECT_LE(v, rclose);
            for (const double n : values_before(lst, "TOTAL ITERATIONS")) iterations[iscl] += n;
            heads[iscl] = read_heads(dir / "model.hds");
            ASSERT_EQ(heads[iscl].size(), 2u);
        }
        EXPECT_LE(iterations[1], 2.0 * iterations[0] + 4.0) << "NPC " << npc;
        EXPECT_LE(worst_difference(heads[1], heads[0]), 1.0E-4) << "NPC " << npc;
    }
}

}  // namespace
