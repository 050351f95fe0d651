// A run file with constants only is translated and run: a square of cells
// with recharge of 2 mm/d, all four sides of the simulation window held at
// the starting head (the window lies inside the extent). The heads must be
// those of the five-point difference equations of the same grid, solved
// here independently.
//
// The translated output control saves no heads (raster output is a separate
// facility), so the heads are read by running the translated package files
// once more with a binary head file added: every package file that carries
// the physics is the translator's, unchanged.
#include "model_case.hpp"

namespace {

using namespace modeltest;

constexpr double kH0 = 10.0;
constexpr double kT = 500.0;
constexpr double kN = 0.002;   // 2 mm/d
constexpr double kDx = 100.0;

// Heads of the interior cells with the ring of boundary cells at kH0.
std::vector<double> five_point(int ncol, int nrow) {
    std::vector<double> h(static_cast<std::size_t>(ncol * nrow), kH0);
    const double source = kN * kDx * kDx / kT;
    for (int sweep = 0; sweep < 100000; ++sweep) {
        double change = 0.0;
        for (int i = 1; i < nrow - 1; ++i) {
            for (int j = 1; j < ncol - 1; ++j) {
                auto at = [&](int jj, int ii) -> double& { return h[static_cast<std::size_t>(ii * ncol + jj)]; };
                const double v = (at(j - 1, i) + at(j + 1, i) + at(j, i - 1) + at(j, i + 1) + source) / 4.0;
                change = std::max(change, std::fabs(v - at(j, i)));
                at(j, i) = v;
            }
        }
        if (change < 1e-13) break;
    }
    return h;
}

// Runs the translated files of gv2005_tmp again, in a copy, with the heads
// saved to a binary file, and returns them.
HeadLayer rerun_with_heads(const fs::path& tmp, const std::string& model = "model") {
    const fs::path dir = tmp.parent_path() / (tmp.filename().string() + "_heads");
    fs::remove_all(dir);
    fs::copy(tmp, dir, fs::copy_options::recursive);
    vesk_test::write_file(dir / (model + ".oc"), "head save unit 50\nperiod 1 step 1\nsave head\n");
    std::string nam = vesk_test::read_file(dir / (model + ".nam"));
    nam += "data(binary) 50 'heads.hds'\n";
    vesk_test::write_file(dir / (model + ".nam"), nam);
    const RunResult r = run_in(dir, model + ".nam");
    EXPECT_EQ(r.status, 0) << r.console;
    const auto heads = read_heads(dir / "heads.hds");
    EXPECT_EQ(heads.size(), 1u);
    return heads.empty() ? HeadLayer{} : heads[0];
}

void expect_five_point_heads(const HeadLayer& l, int ncol, int nrow) {
    ASSERT_EQ(l.ncol, ncol);
    ASSERT_EQ(l.nrow, nrow);
    const std::vector<double> h = five_point(ncol, nrow);
    for (int i = 1; i <= nrow; ++i) {
        for (int j = 1; j <= ncol; ++j) {
            EXPECT_NEAR(l.at(j, i), h[static_cast<std::size_t>((i - 1) * ncol + j - 1)], 2e-4)
                << "column " << j << " row " << i;
        }
    }
}

TEST(RunFile, ConstantsModelTranslatesAndRuns) {
    const RunResult r = run_case("runfile", "model.run");
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_NE(r.console.find("Succesfully TRANSLATED"), std::string::npos);
    EXPECT_NE(r.console.find("Normal termination"), std::string::npos) << r.console;
    const fs::path tmp = r.dir / "out" / "gv2005_tmp";
    EXPECT_TRUE(fs::exists(tmp / "model.list"));
    // Window 1000-2000 x 1000-1600 with a buffer of 200 and cells of 100.
    expect_five_point_heads(rerun_with_heads(tmp), 14, 10);
}

TEST(RunFile, EverySubmodelRunsInItsOwnFolder) {
    const RunResult r = run_case("runfile", "submodels.run");
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_NE(r.console.find("Computing for submodel: west (001/002)"), std::string::npos) << r.console;
    EXPECT_NE(r.console.find("Computing for submodel: east (002/002)"), std::string::npos);
    EXPECT_EQ(count_of(r.console, "Normal termination"), 2u);
    // The west window is the single model's window; the east one is
    // 600 x 400 with a buffer of 100.
    expect_five_point_heads(rerun_with_heads(r.dir / "out" / "west" / "gv2005_tmp", "submodels"), 14, 10);
    expect_five_point_heads(rerun_with_heads(r.dir / "out" / "east" / "gv2005_tmp", "submodels"), 8, 6);
}

TEST(RunFile, BadRunFileStopsWithStatusOne) {
    const fs::path dir = scratch("runfile_bad");
    std::string text = vesk_test::read_file(cases_dir() / "runfile" / "model.run");
    text.replace(text.find("(kdw)"), 5, "(kdx)");
    vesk_test::write_file(dir / "model.run", text);
    const RunResult r = run_in(dir, "model.run");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.console.find("Unknown keyword (KDX)"), std::string::npos) << r.console;
    EXPECT_NE(r.console.find("(run file model.run, line 9)"), std::string::npos) << r.console;
    const RunResult missing = run_in(dir, "absent.run");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.console.find("does not exists!"), std::string::npos) << missing.console;
}

}  // namespace
