// The estimation cycle on a problem with a certified answer: the model is
// replaced by the function y = b1 (1 - exp(-b2 x)) of the certified
// least-squares problem Misra1a, its two coefficients being the factors of
// two log-transformed parameters. Every "run" writes the computed values
// through the series writer, and the cycle reads them back, perturbs,
// steps and searches as it does after a flow simulation.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fio_units.hpp"
#include "vesk_pest_zor.hpp"
#include "vesk_tseries.hpp"

namespace {

namespace fs = std::filesystem;

struct MisraPoint {
    double y, x;
};
const std::vector<MisraPoint> kMisra1a = {
    {10.07, 77.6},  {14.73, 114.9}, {17.94, 141.1}, {23.93, 190.8}, {29.61, 239.9}, {35.18, 289.0}, {40.02, 332.8},
    {44.82, 378.4}, {50.76, 434.8}, {55.05, 477.3}, {61.01, 536.8}, {66.40, 593.1}, {75.47, 689.1}, {81.78, 760.0},
};

double misra(double b1, double b2, double x) { return b1 * (1.0 - std::exp(-b2 * x)); }

double misra_rss(double b1, double b2) {
    double s = 0.0;
    for (const MisraPoint& p : kMisra1a) {
        const double r = misra(b1, b2, p.x) - p.y;
        s += r * r;
    }
    return s;
}

// Runs in a folder of its own and returns to the starting folder.
struct InFolder {
    fs::path old = fs::current_path();
    explicit InFolder(const fs::path& d) { fs::current_path(d); }
    ~InFolder() { fs::current_path(old); }
};

TEST(PestCycle, Misra1aReachesTheCertifiedValues) {
    const fs::path dir = fs::temp_directory_path() / ("pest_misra1a_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    InFolder in(dir);

    {
        std::ofstream m("misra.vpf");
        m << kMisra1a.size() << "\n4\nX\nY\nLAYER\nY\n0 TXT\n";
        for (const MisraPoint& p : kMisra1a) m << p.x << " 50.0 1 " << p.y << "\n";
    }
    {
        // Eight columns of 100 m; b1 acts on zone 1, b2 on zone 2.
        std::ofstream v("misra.pst");
        v << "# the certified problem Misra1a\n8 1 1 1\n0.0 0.0 800.0 100.0 0\n100.0\n1\nmisra.vpf 1 1 2 3 4 0\n2\n"
          << "100 1.0E-7 0.0 0 0 1.0 0.0 0 0.0 0.0 3 0.0\n"
          << "1 KD 1 1 500.0 1.0001 1.0 1.0E4 10.0 1 1\n"
          << "1 KD 1 2 1.0E-4 1.0001 1.0E-6 0.1 10.0 2 1\n"
          << "1\nZONES\n";
    }
    ZOR_PEST::services.read_array = [](std::span<float> a, const std::string&, int, int ncol, int unit, int) {
        std::string record;
        ASSERT_EQ(fio::unit(unit).read_record(record), 0);
        for (std::size_t n = 0; n < a.size(); ++n) a[n] = static_cast<int>(n) % ncol < 4 ? 1.0f : 2.0f;
    };
    const std::string root = (dir / "results").string();
    VESK_VGF::VGFOBJECT grid;
    ZOR_PEST::PEST1INIT(1, "misra.pst", 0, root, root, grid, 0);
    ASSERT_TRUE(PESTVAR::PARAM_ALLOCATED);
    ASSERT_EQ(PESTVAR::NPARAM(), 2);

    // The function in place of a simulation: the coefficients are the
    // current factors; the computed values go to the point file in the
    // series writer's layout, at full precision (the writer's seven digits
    // would blur the flat valley of this problem's minimum).
    auto b = [](int i) { return ZOR_PEST::factor_of(PESTVAR::P(i).ALPHA[0], PESTVAR::P(i).LTRANS); };
    const std::string pointfile = TSERIE_POINTFILE(TSERIE_FOLDER(root, ""), "misra.vpf");
    fs::create_directories(fs::path(pointfile).parent_path());
    int runs = 0;
    for (bool done = false; !done && runs < 1000; ++runs) {
        {
            std::ofstream out(pointfile);
            out.precision(17);
            out << kMisra1a.size() << "\n10\n";
            for (const char* c : {"X", "Y", "LAYER", "OBSERVATION", "WEIGHT", "COMPUTED_HEAD", "DIFFERENCE",
                                  "WEIGHTED_DIFFERENCE", "ACCEPTABLE_ERROR", "ORG_MEASUREMENT_NUMBER"})
                out << c << "\n";
            out << "0,TXT\n";
            int n = 0;
            for (const MisraPoint& p : kMisra1a) {
                const double y = misra(b(1), b(2), p.x);
                out << p.x << ",50.0,1," << p.y << ",1.0," << y << "," << y - p.y << "," << y - p.y << ",0.0," << ++n
                    << "\n";
            }
        }
        for (int i = 1; i <= 2; ++i) PESTVAR::P(i).NAPPLIED = 1;
        done = ZOR_PEST::PESTNEXT(true, root);
    }
    const double b1 = b(1), b2 = b(2);
    EXPECT_LT(runs, 1000);
    EXPECT_NEAR(b1, 238.94213, 1e-3) << runs << " runs";
    EXPECT_NEAR(b2, 5.5015643e-4, 5e-9);
    EXPECT_NEAR(misra_rss(b1, b2), 0.12455139, 1e-6);
    // The objective function of the last run is the sum of squares of the
    // values as written (seven significant digits or better).
    EXPECT_NEAR(PESTVAR::TJ, 0.12455139, 1e-5);
    // Not a lucky start: the first run's objective lies far above.
    std::ifstream progress(root + "/pest/log_pest_progress_gv2005.txt");
    std::string line, first;
    while (std::getline(progress, line)) {
        if (line.rfind("    1    0    0", 0) == 0) {
            first = line;
            break;
        }
    }
    ASSERT_FALSE(first.empty());
    EXPECT_GT(std::stod(first.substr(15, 15)), 1000.0);
    fs::current_path(in.old);
    if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace
