// Parameter estimation in a run file of two submodels: two square windows
// inside the extent, so that all four sides of each are held at the starting
// head 10, a transmissivity of 100 F m2/d and a recharge of 10 mm/d on cells
// of 100 m. One factor F is fitted to three heads of each submodel.
//
// With s = N d2 / T = 1/F the interior of the 5 x 5 grid ("one") rises by
// 11/16 s at a corner, 7/8 s at the middle of a side and 9/8 s at the centre;
// the 4 x 4 interior of the 6 x 6 grid ("two") by 5/6 s at a corner, 7/6 s at
// the cells beside it and 5/3 s in the middle. The rise is c/F, so the
// least-squares factor is F = sum(c^2) / sum(c m) for measured rises m.
#include <cmath>
#include <sstream>

#include "model_case.hpp"

namespace {

using namespace modeltest;

struct SubSquare {
    const char* name;
    double c[3];     // rise at F = 1 of the three measured cells
    double m[3];     // measured rise
    double x[3], y[3];
    int cells;       // cells of the grid, all in the zone of the factor
};

const SubSquare kSubSquares[2] = {
    {"one", {11.0 / 16.0, 7.0 / 8.0, 9.0 / 8.0}, {0.35, 0.45, 0.55}, {1150, 1250, 1250}, {1350, 1350, 1250}, 25},
    {"two", {5.0 / 6.0, 7.0 / 6.0, 5.0 / 3.0}, {0.30, 0.40, 0.60}, {2150, 2250, 2250}, {2450, 2450, 2350}, 36},
};

double sub_factor(const SubSquare& s) {
    double cc = 0.0, cm = 0.0;
    for (int i = 0; i < 3; ++i) {
        cc += s.c[i] * s.c[i];
        cm += s.c[i] * s.m[i];
    }
    return cc / cm;
}

// The rows of a progress log: cycle, perturbed parameter, line-search run,
// objective function and factor.
struct SubRun {
    int it = 0, gd = 0, ls = 0;
    double tj = 0.0, factor = 0.0;
};
std::vector<SubRun> sub_runs(const fs::path& file) {
    std::vector<SubRun> rows;
    std::istringstream in(read_file(file));
    for (std::string l; std::getline(in, l);) {
        std::istringstream w(l);
        SubRun r;
        if (w >> r.it >> r.gd >> r.ls >> r.tj >> r.factor) rows.push_back(r);
    }
    return rows;
}

// The computed heads of a steady point file, point by point.
std::vector<double> sub_heads(const fs::path& file) {
    std::vector<double> h;
    const std::vector<std::string> lines = vesk_test::read_lines(file);
    for (std::size_t k = 13; k < lines.size(); ++k) {
        std::stringstream row(lines[k]);
        std::vector<std::string> f;
        for (std::string item; std::getline(row, item, ',');) f.push_back(item);
        EXPECT_EQ(f.size(), 10u) << lines[k];
        h.push_back(f.size() > 5 ? std::stod(f[5]) : std::nan(""));
    }
    return h;
}

// The run file with only the window of submodel k, in a run file of its own.
fs::path sub_alone(int k) {
    const fs::path dir = copy_case("pestsub", std::string("pestsub_alone_") + kSubSquares[k].name);
    edit_file(dir, "squares.run", "\n2 1 0 0 0\n", "\n1 1 0 0 0\n");
    const char* lines[2] = {"1 1000 1000 1500 1500 100 0 one\n", "1 2000 2000 2600 2600 100 0 two\n"};
    const char* alone[2] = {"1000 1000 1500 1500 100 0\n", "2000 2000 2600 2600 100 0\n"};
    edit_file(dir, "squares.run", lines[k], alone[k]);
    edit_file(dir, "squares.run", lines[1 - k], "");
    return dir;
}

TEST(PestSubmodels, EachSubmodelEstimatesItsOwnFactorAsWhenRunAlone) {
    const RunResult r = run_case("pestsub", "squares.run");
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_EQ(r.console.find("ALREADY BEING USED"), std::string::npos) << r.console;
    for (int k = 0; k < 2; ++k) {
        const SubSquare& s = kSubSquares[k];
        SCOPED_TRACE(s.name);
        const fs::path out = r.dir / "out" / s.name;
        // The estimation's logs begin with its input, read against the
        // submodel's own grid: the zone holds every cell of that grid.
        const std::string log = read_file(out / "pest" / "log_pest_gv2005.txt");
        EXPECT_EQ(log.rfind("PEST-LOG", 0), 0u) << log.substr(0, 200);
        const std::size_t row = log.find("\n 1    KD     1     1");
        ASSERT_NE(row, std::string::npos) << log;
        std::istringstream fields(log.substr(row));
        std::string w;
        for (int f = 0; f < 12; ++f) fields >> w;
        EXPECT_EQ(w.substr(0, w.find("KD")), std::to_string(s.cells));

        const std::vector<SubRun> runs = sub_runs(out / "pest" / "log_pest_progress_gv2005.txt");
        ASSERT_GE(runs.size(), 3u);
        EXPECT_EQ(runs.front().it, 1);
        EXPECT_NEAR(runs.front().factor, 1.0, 1e-12) << "a fresh start from the initial factor";
        const double F = sub_factor(s);
        EXPECT_NEAR(runs.back().factor, F, 1e-4);

        // The series lie in the submodel's own folder, with the heads of
        // the last run: the rises of the fitted factor.
        EXPECT_FALSE(fs::exists(out / s.name));
        const std::vector<double> h = sub_heads(out / "timeseries" / "meas.vpf");
        ASSERT_EQ(h.size(), 3u);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(h[static_cast<std::size_t>(i)], 10.0 + s.c[i] / F, 1e-4) << i;

        // Alone in a run file of its own the submodel takes the same runs
        // to the same factor and heads.
        const RunResult a = run_in(sub_alone(k), "squares.run");
        ASSERT_EQ(a.status, 0) << a.console;
        const std::vector<SubRun> ra = sub_runs(a.dir / "out" / "pest" / "log_pest_progress_gv2005.txt");
        ASSERT_EQ(ra.size(), runs.size());
        for (std::size_t n = 0; n < runs.size(); ++n) {
            EXPECT_EQ(ra[n].gd, runs[n].gd) << "run " << n + 1;
            EXPECT_NEAR(ra[n].tj, runs[n].tj, 1e-6 * std::fabs(runs[n].tj)) << "run " << n + 1;
            EXPECT_NEAR(ra[n].factor, runs[n].factor, 1e-6 * runs[n].factor) << "run " << n + 1;
        }
        EXPECT_EQ(sub_heads(a.dir / "out" / "timeseries" / "meas.vpf"), h);
    }

    // Run again in the same folder, each submodel reads its zones back from
    // its own dump, on its own grid.
    const RunResult again = run_in(r.dir, "squares.run");
    ASSERT_EQ(again.status, 0) << again.console;
    EXPECT_EQ(count_of(again.console, "Read zones assigned to parameters from the file:"), 2u) << again.console;
    EXPECT_EQ(again.console.find("FILE IS RECREATED"), std::string::npos) << again.console;
}

}  // namespace
