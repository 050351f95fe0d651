// A partitioned solve that breaks down: the strip of tests/models/partition/
// strip on two processes whose boxes overlap by 35 columns, solved by
// conjugate gradients with MIC0 or MILU0. The first period needs no inner
// iteration; in the second the iteration stalls and then divides 0 by 0.
// The run must stop in that inner iteration with the solver's own message,
// show NaN in the progress line and the summary, keep every head it wrote
// finite and end with status 99; the message says what went non-finite and
// where the largest right-hand side lies, and, the overlap being wide,
// suggests BiCGSTAB, which converges on the same partition. A breakdown over
// an overlap of one ring (a well rate far outside its range) gets no such
// advice: the message points at the rate.
//
// CTest starts this program once (see tests/CMakeLists.txt); it runs veskflux
// under mpiexec itself.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "model_case.hpp"

namespace {

using namespace modeltest;

RunResult run_np2(const std::string& namfile) {
    const fs::path dir = copy_case("partition/strip", namfile.substr(0, namfile.find('.')));
    vesk_test::ProgramRun p = vesk_test::run_program(dir, VESK_MPIEXEC, "-n 2 '" + std::string(VESK_EXE) + "' " + namfile);
    return {p.status, std::move(p.console), dir};
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

struct BreakdownCase {
    const char* name;  // name file, and base of the output files
    const char* preconditioner;
};

class SolverBreakdown : public ::testing::TestWithParam<BreakdownCase> {};

TEST_P(SolverBreakdown, StopsInTheInnerIterationThatGoesNaN) {
    const BreakdownCase& c = GetParam();
    const std::string base = c.name;
    const RunResult r = run_np2(base + ".nam");
    EXPECT_EQ(r.status, 99) << r.console;

    // The progress lines are numbers up to the last one, which shows NaN in
    // both measures; the solver's message follows it at once, once.
    const std::vector<std::string> con = lines_of(r.console);
    std::size_t last = con.size();
    for (std::size_t i = 0; i < con.size(); ++i) {
        if (con[i].find("OITER IITER BIGH BIGR") != std::string::npos) last = i;
    }
    ASSERT_LT(last + 1, con.size()) << r.console;
    EXPECT_NE(con[last].find("       NaN            NaN"), std::string::npos) << con[last];
    for (std::size_t i = 0; i < last; ++i) EXPECT_EQ(con[i].find("NaN"), std::string::npos) << con[i];
    const std::string stop = std::string(" VUV7AP: NON-FINITE VALUE IN THE CONJUGATE-GRADIENT METHOD WITH THE ") +
                             c.preconditioner + " PRECONDITIONER";
    EXPECT_EQ(con[last + 1], stop);
    EXPECT_EQ(count_of(r.console, stop), 1u);
    EXPECT_NE(con[last + 2].find(", TIME STEP    1, STRESS PERIOD    2: NO HEAD OF THIS ITERATION IS KEPT"),
              std::string::npos)
        << con[last + 2];
    // What was found, then the advice of a wide overlap, once each.
    ASSERT_LT(last + 4, con.size()) << r.console;
    EXPECT_EQ(con[last + 3].rfind(" THE ITERATION WENT NaN; THE LARGEST RIGHT-HAND SIDE OF THE EQUATIONS IS ", 0), 0u)
        << con[last + 3];
    EXPECT_EQ(con[last + 4].rfind(" WITH A WIDE OVERLAP ON SEVERAL PROCESSES, CONJUGATE GRADIENTS MAY NOT CONVERGE", 0), 0u)
        << con[last + 4];
    EXPECT_EQ(count_of(r.console, "WITH A WIDE OVERLAP"), 1u) << r.console;
    // Not a failure to converge, and no input file to blame.
    EXPECT_EQ(r.console.find("STOPPED AFTER READING"), std::string::npos) << r.console;
    EXPECT_EQ(r.console.find("FAILURE TO MEET"), std::string::npos) << r.console;

    // Each process's summary of the step shows the NaN and the message.
    for (const char* p : {".lst.p000", ".lst.p001"}) {
        const std::string lst = r.text(base + p);
        EXPECT_NE(lst.find("            NaN MAXIMUM RESIDUAL AT END OF TIMESTEP\n"), std::string::npos) << p;
        EXPECT_NE(lst.find("            NaN MAXIMUM L2-NORM AT END OF TIMESTEP\n"), std::string::npos) << p;
        EXPECT_NE(lst.find(stop + "\n"), std::string::npos) << p;
    }

    // The heads of the first period, and nothing of the second: every value
    // finite, every head still the 5 m it started from.
    for (const char* p : {".hds.p000", ".hds.p001"}) {
        const std::vector<HeadLayer> h = read_heads(r.dir / (base + p));
        ASSERT_EQ(h.size(), 1u) << p;
        EXPECT_EQ(h[0].kper, 1);
        for (const float v : h[0].h) {
            ASSERT_TRUE(std::isfinite(v)) << p;
            EXPECT_EQ(v, 5.0f) << p;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Strip, SolverBreakdown,
                         ::testing::Values(BreakdownCase{"cgmic0", "MIC0"}, BreakdownCase{"cgmilu0", "MILU0"}),
                         [](const ::testing::TestParamInfo<BreakdownCase>& info) { return std::string(info.param.name); });

// The valley on two processes (an overlap of one ring) with its well
// pumping -3.0E38 m3/d, a rate far outside any range: conjugate gradients
// with MILU0 go NaN in the pumping period. The stop names the method, the
// iteration, that it went NaN and the well's cell (layer 2, row 15, column
// 20 of the well file) as the largest right-hand side, once on the console
// and in the listing of the process that owns it; it gives no advice about
// the overlap, which is no cause here.
TEST(SolverBreakdown, NarrowOverlapNamesWhatWentNonFinite) {
    const fs::path dir = copy_case("../../examples/valley", "valley_rate");
    edit_file(dir, "valley.wel", "-15000.0", "-3.0E38");
    const vesk_test::ProgramRun p =
        vesk_test::run_program(dir, VESK_MPIEXEC, "-n 2 '" + std::string(VESK_EXE) + "' valley_part.nam");
    EXPECT_EQ(p.status, 99) << p.console;
    const std::string stop = " VUV7AP: NON-FINITE VALUE IN THE CONJUGATE-GRADIENT METHOD WITH THE MILU0 PRECONDITIONER";
    const std::string found =
        " THE ITERATION WENT NaN; THE LARGEST RIGHT-HAND SIDE OF THE EQUATIONS IS -3.00000E+38 AT (LAYER,ROW,COL):"
        "   2,   15,   20";
    EXPECT_EQ(count_lines(p.console, stop), 1u) << p.console;
    EXPECT_EQ(count_lines(p.console, found), 1u) << p.console;
    EXPECT_EQ(p.console.find("WIDE OVERLAP"), std::string::npos) << p.console;
    const std::vector<std::string> con = lines_of(p.console);
    const auto at = std::find(con.begin(), con.end(), stop);
    ASSERT_TRUE(at != con.end() && con.end() - at >= 3) << p.console;
    EXPECT_NE(at[1].find(" OF OUTER ITERATION"), std::string::npos) << at[1];
    EXPECT_NE(at[1].find(", STRESS PERIOD    2: NO HEAD OF THIS ITERATION IS KEPT"), std::string::npos) << at[1];
    EXPECT_EQ(at[2], found);
    // The well lies in the east half, the second process's box.
    EXPECT_TRUE(has_line(read_file(dir / "valley_part.lst.p001"), found));
}

// BiCGSTAB with the same preconditioners and overlap converges: both
// periods, the heads of the second above the held 5 m under the recharge.
TEST(SolverBreakdown, BicgstabConvergesOnTheSameStrip) {
    for (const char* base : {"model", "bicgmilu0"}) {
        const RunResult r = run_np2(std::string(base) + ".nam");
        ASSERT_EQ(r.status, 0) << base << "\n" << r.console;
        EXPECT_EQ(r.console.find("NaN"), std::string::npos) << base;
        EXPECT_EQ(r.text(std::string(base) + ".lst.p000").find("FAILURE TO MEET"), std::string::npos) << base;
        const std::vector<HeadLayer> h = read_heads(r.dir / (std::string(base) + ".hds.p000"));
        ASSERT_EQ(h.size(), 2u) << base;
        EXPECT_GT(h[1].at(50, 30), 5.0f) << base;
    }
}

}  // namespace
