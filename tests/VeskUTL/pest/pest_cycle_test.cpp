// The estimation cycle on a problem with a certified answer: the model is
// replaced by the function y = b1 (1 - exp(-b2 x)) of the certified
// least-squares problem Misra1a, its two coefficients being the factors of
// two log-transformed parameters. Every "run" writes the computed values
// through the series writer, and the cycle reads them back, perturbs,
// steps and searches as it does after a flow simulation. Further down, the
// pieces of a cycle one by one: the estimation input, the normal matrix with
// its statistics and the residuals of transient series.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fio_units.hpp"
#include "tsvar.hpp"
#include "vesk_pest_residuals.hpp"
#include "vesk_pest_zor.hpp"
#include "vesk_stop.hpp"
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
    // The reset the driver starts every run with: the test runs again in the
    // same process as a second model would.
    ZOR_PEST::PEST_RESET();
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
    // An ended estimation holds no unit: a model that runs next takes them.
    for (int iu : {PESTVAR::IUPESTOUT, PESTVAR::IUPESTPROGRESS, PESTVAR::IUPESTEFFICIENCY, PESTVAR::IUPESTSENSITIVITY,
                   PESTVAR::IUPESTRUNFILE, PESTVAR::IUPESTRESIDUAL}) {
        EXPECT_EQ(iu, 0);
    }
    for (const char* log : {"log_pest_gv2005.txt", "log_pest_progress_gv2005.txt", "log_pest_runfile_gv2005.txt"}) {
        EXPECT_EQ(fio::unit_of(root + "/pest/" + log, fio::Lookup::Exact), -1) << log;
    }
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

namespace {

namespace fs = std::filesystem;

// A scratch folder of this test and process, made fresh.
fs::path fresh_dir(const std::string& tag) {
    const fs::path dir = fs::temp_directory_path() / (tag + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The estimation block as read: an ACT above 1 is active and a negative one
// inactive; a group's later active members follow its first active one,
// whose initial factor alone they must share (an inactive member, whatever
// its factor, is no member); the heads, the dynamic heads and the batch
// files share the objective in proportion; dates without a time of day
// start at midnight; a base-10 parameter is held as its logarithm.
TEST(PestInput, ActivityGroupsFractionsPeriodsAndTransformsAsRead) {
    ZOR_PEST::PEST_RESET();
    const fs::path dir = fresh_dir("pest_input");
    InFolder in(dir);
    std::ofstream("points.vpf") << "1\n4\nX\nY\nLAYER\nY\n0 TXT\n50.0 50.0 1 1.0\n";
    std::ofstream("input.pst") << "2 1 1 1\n0.0 0.0 200.0 100.0 0\n100.0\n1\npoints.vpf 1 1 2 3 4 0\n5\n"
                               << "5 1.0 0.0 2 1 1.0 1.0 0 0.0 0.0 3 0.0\n"
                               << "2.0 run.sh run.out\n"
                               << "20200101 20200102120000\n"
                               << "19991231 20000101\n"
                               << "0 KD 1 1 1.0 1.1 0.1 10.0 10.0 4 0\n"
                               << "5 KD 1 1 2.0 1.1 0.1 10.0 10.0 4 0\n"
                               << "1 KD 1 1 2.0 1.1 0.1 10.0 10.0 4 0\n"
                               << "-3 KD 1 1 1.0 1.1 0.1 10.0 10.0 4 0\n"
                               << "1 KD 1 1 100.0 2.0 1.0 1000.0 10.0 7 2\n"
                               << "1\nZONES\n";
    ZOR_PEST::services.read_array = [](std::span<float> a, const std::string&, int, int, int unit, int) {
        std::string record;
        ASSERT_EQ(fio::unit(unit).read_record(record), 0);
        for (float& v : a) v = 1.0f;
    };
    const std::string root = (dir / "results").string();
    VESK_VGF::VGFOBJECT grid;
    ZOR_PEST::PEST1INIT(1, "input.pst", 0, root, root, grid, 0);
    ASSERT_EQ(PESTVAR::NPARAM(), 5);
    const int act[] = {0, 1, 1, 0, 1};
    const int group[] = {4, 4, -4, 4, 7};
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(PESTVAR::P(i).IACT, act[i - 1]) << "parameter " << i;
        EXPECT_EQ(PESTVAR::P(i).IGROUP, group[i - 1]) << "parameter " << i;
    }
    // Heads 1, dynamic heads 1 and the batch file 2: a quarter, a quarter
    // and a half.
    EXPECT_NEAR(PESTVAR::PEST_ITARGET[0], 0.25, 1e-12);
    EXPECT_NEAR(PESTVAR::PEST_ITARGET[1], 0.25, 1e-12);
    ASSERT_EQ(PESTVAR::PEST_IBATCH.size(), 1u);
    EXPECT_NEAR(PESTVAR::PEST_IBATCH[0].FRACTION, 0.5, 1e-12);
    ASSERT_EQ(PESTVAR::PEST_IPERIOD.size(), 2u);
    EXPECT_EQ(PESTVAR::PEST_IPERIOD[0][0], 20200101000000LL);
    EXPECT_EQ(PESTVAR::PEST_IPERIOD[0][1], 20200102120000LL);
    EXPECT_EQ(PESTVAR::PEST_IPERIOD[1][0], 19991231000000LL);
    EXPECT_EQ(PESTVAR::PEST_IPERIOD[1][1], 20000101000000LL);
    // log10 of 100, 1 and 1000; the factor is the initial 100 again.
    const PESTVAR::PARAMREC& p = PESTVAR::P(5);
    EXPECT_NEAR(p.ALPHA[0], 2.0, 1e-12);
    EXPECT_NEAR(p.MIN, 0.0, 1e-12);
    EXPECT_NEAR(p.MAX, 3.0, 1e-12);
    EXPECT_NEAR(ZOR_PEST::factor_of(p.ALPHA[0], p.LTRANS), 100.0, 1e-9);
    ZOR_PEST::PEST_RESET();
    fs::current_path(in.old);
    if (!HasFailure()) fs::remove_all(dir);
}

// The estimation block of a run file, read once for each submodel while the
// translator passes over the run file: the second read starts afresh on its
// own grid (a constant zone of 6 x 6 cells, not the 5 x 5 of the first) from
// the initial factor, whatever the first estimation had reached.
TEST(PestInput, ARunFileBlockIsReadAfreshOnTheGridOfEachPass) {
    ZOR_PEST::PEST_RESET();
    const fs::path dir = fresh_dir("pest_passes");
    InFolder in(dir);
    std::ofstream("points.vpf") << "1\n5\nX\nY\nLAYER\nHEAD\nWEIGHT\n0 TXT\n50.0 50.0 1 1.0 1.0\n";
    std::ofstream("block.run") << "10 0.0 0.0 0 0 1.0 0.0 0 0.0001 0.0 3 0.0\n"
                               << "1 KD 1 1 2.0 1.1 0.0001 10.0 10.0 1 1\n"
                               << "1\n1\n";
    TSVAR::TS.assign(1, TSVAR::TSFILE{});
    TSVAR::TS[0].VPFTYPE = 1;
    TSVAR::TS[0].VPFNAME = "points.vpf";
    TSVAR::IIPF = 1;
    auto read_pass = [&](int cells, const std::string& sub) {
        VESK_VGF::VGFOBJECT grid;
        VESK_VGF::VGFNULLIFY(grid);
        grid.NCOL = grid.NROW = cells;
        grid.DX = grid.DY = 100.0;
        grid.XMAX = grid.YMAX = 100.0 * cells;
        const int iu = 71;
        fio::OpenSpec spec;
        spec.status = fio::Status::Old;
        spec.action = fio::Action::Read;
        ASSERT_EQ(fio::open(iu, "block.run", spec), 0);
        int record = 0;
        const std::string root = (dir / sub).string();
        ZOR_PEST::PEST1INIT(0, "", 0, root, root, grid, 1, iu, 1, &record);
        fio::close(iu);
    };
    read_pass(5, "one");
    ASSERT_EQ(PESTVAR::NPARAM(), 1);
    EXPECT_EQ(PESTVAR::P(1).NODES, 25);
    // Where the first estimation ended.
    PESTVAR::PEST_ITER = 4;
    PESTVAR::LGRAD = false;
    PESTVAR::P(1).ALPHA = {1.5, 1.4};
    PESTVAR::P(1).ORGVAL.assign(25, 100.0f);
    PESTVAR::P(1).ORGVAL_SET = true;

    read_pass(6, "two");
    ASSERT_EQ(PESTVAR::NPARAM(), 1);
    const PESTVAR::PARAMREC& p = PESTVAR::P(1);
    EXPECT_EQ(p.NODES, 36);
    EXPECT_EQ(ZOR_PEST::NCOLPEST, 6);
    EXPECT_EQ(PESTVAR::PEST_KMASK.NCOL, 6);
    EXPECT_FALSE(p.ORGVAL_SET);
    EXPECT_NEAR(ZOR_PEST::factor_of(p.ALPHA[0], p.LTRANS), 2.0, 1e-12);
    EXPECT_EQ(PESTVAR::PEST_ITER, 0);
    EXPECT_TRUE(PESTVAR::LGRAD);
    EXPECT_TRUE(fs::exists(dir / "two" / "pest" / "log_pest_gv2005.txt"));
    TSVAR::TS.clear();
    TSVAR::IIPF = 0;
    ZOR_PEST::PEST_RESET();
    fs::current_path(in.old);
    if (!HasFailure()) fs::remove_all(dir);
}

// The normal matrix weighs each observation's sensitivities by its weight;
// the covariance is its inverse times the objective of the estimate (the
// base residuals, not the last run, which perturbed a parameter) per degree
// of freedom, and two parameters whose sensitivities nearly coincide are
// listed as correlated to each other even though their correlation is
// negative.
TEST(PestNormalMatrix, WeightedSensitivitiesCovarianceAndNegativeCorrelation) {
    ZOR_PEST::PEST_RESET();
    const fs::path dir = fresh_dir("pest_jqj");
    const std::string root = dir.string();
    const std::vector<double> s1 = {1.0, 1.0, 1.0}, s2 = {1.0, 1.0, 1.1}, w = {2.0, 1.0, 1.0};
    const double delta = 0.1;
    for (const char* name : {"B1", "B2"}) {
        PESTVAR::PARAMREC p;
        p.IACT = 1;
        p.IGROUP = static_cast<int>(PESTVAR::PARAM.size()) + 1;
        p.PTYPE = "KD";
        p.ACRONYM = name;
        p.LTRANS = 1;
        p.DELTA = delta;
        p.ALPHA_ERROR_STDEV.assign(1, 0.0);
        PESTVAR::PARAM.push_back(p);
    }
    PESTVAR::NOBS = 3;
    PESTVAR::W = w;
    PESTVAR::XOBS.assign(3, 0.0);
    PESTVAR::YOBS.assign(3, 0.0);
    PESTVAR::LAYOBS.assign(3, 1);
    PESTVAR::LABOBS.assign(3, "");
    PESTVAR::RES.assign(3, std::vector<double>{0.5, -0.25, 0.125});
    for (int k = 0; k < 3; ++k) {
        PESTVAR::RES[1][static_cast<std::size_t>(k)] += delta * s1[static_cast<std::size_t>(k)];
        PESTVAR::RES[2][static_cast<std::size_t>(k)] += delta * s2[static_cast<std::size_t>(k)];
    }
    // The objective of the last run, the perturbed one.
    PESTVAR::TJ = 3.0;
    PESTVAR::LSENS = false;
    ZOR_PEST::PESTOPENFILE(PESTVAR::IUPESTOUT, "log_pest_", "txt", 0, root);
    std::vector<double> jqj, eigw, eigv, cov;
    ZOR_PEST::PEST1JQJ(jqj, eigw, eigv, cov, 2, true, root);
    ZOR_PEST::PEST1CLOSELOGFILES();
    double a = 0, b = 0, d = 0;
    for (std::size_t k = 0; k < 3; ++k) {
        a += s1[k] * w[k] * s1[k];
        b += s1[k] * w[k] * s2[k];
        d += s2[k] * w[k] * s2[k];
    }
    ASSERT_EQ(jqj.size(), 4u);
    EXPECT_NEAR(jqj[0], a, 1e-9);
    EXPECT_NEAR(jqj[1], b, 1e-9);
    EXPECT_NEAR(jqj[2], b, 1e-9);
    EXPECT_NEAR(jqj[3], d, 1e-9);
    // Three observations, two parameters: one degree of freedom; the
    // estimate's objective is 2 (0.5)^2 + (0.25)^2 + (0.125)^2.
    const double phi = 2.0 * 0.25 + 0.0625 + 0.015625;
    const double det = a * d - b * b;
    ASSERT_EQ(cov.size(), 4u);
    EXPECT_NEAR(cov[0], phi * d / det, 1e-6 * std::fabs(phi * d / det));
    EXPECT_NEAR(cov[1], -phi * b / det, 1e-6 * std::fabs(phi * b / det));
    EXPECT_NEAR(cov[3], phi * a / det, 1e-6 * std::fabs(phi * a / det));
    ASSERT_LT(-b / std::sqrt(a * d), -0.95);
    const std::string text = [&] {
        std::ifstream f(dir / "pest" / "log_pest_gv2005.txt");
        return std::string(std::istreambuf_iterator<char>(f), {});
    }();
    EXPECT_NE(text.find("\n" + std::string(13, ' ') + "B1,B2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n" + std::string(13, ' ') + "B2,B1\n"), std::string::npos) << text;
    ZOR_PEST::PEST_RESET();
    if (!HasFailure()) fs::remove_all(dir);
}

// The standard error of a group's master is the standard error of every
// active member that follows it; a parameter outside every group has none.
TEST(PestNormalMatrix, AGroupsStandardErrorIsEveryMembersOne) {
    ZOR_PEST::PEST_RESET();
    const struct {
        int iact, igroup;
        double stdev;  // expected
    } rows[] = {{1, 3, 0.5}, {1, -3, 0.5}, {0, -3, 7.0}, {1, -3, 0.5}, {1, 0, 0.0}, {1, -5, 7.0}};
    for (const auto& r : rows) {
        PESTVAR::PARAMREC p;
        p.IACT = r.iact;
        p.IGROUP = r.igroup;
        p.PTYPE = "KD";
        p.ALPHA_ERROR_STDEV.assign(1, 7.0);
        PESTVAR::PARAM.push_back(p);
    }
    PESTVAR::PEST_ITER = 0;
    EXPECT_TRUE(ZOR_PEST::PESTWRITESTATISTICS_PERROR(1, {0.25}, false));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_DOUBLE_EQ(PESTVAR::PARAM[i].ALPHA_ERROR_STDEV[0], rows[i].stdev) << "parameter " << i + 1;
    }
    ZOR_PEST::PEST_RESET();
}

// A variance of 0 is an error unless the estimate fits every observation
// exactly: then the parameter is known without error and its limits are its
// value.
TEST(PestNormalMatrix, AZeroVarianceIsAnErrorUnlessTheFitIsExact) {
    const struct {
        double residual;  // of the estimate, at both observations
        double variance;
        bool stops;
        double stdev;
    } cases[] = {{0.0, 0.0, false, 0.0}, {0.1, 0.0, true, -999.99}, {0.0, -1e-12, true, -999.99}, {0.1, 0.04, false, 0.2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.residual) + " " + std::to_string(c.variance));
        ZOR_PEST::PEST_RESET();
        PESTVAR::PARAMREC p;
        p.IACT = 1;
        p.IGROUP = 1;
        p.PTYPE = "KD";
        p.ALPHA_ERROR_STDEV.assign(1, 7.0);
        PESTVAR::PARAM.push_back(p);
        PESTVAR::PEST_ITER = 0;
        PESTVAR::NOBS = 2;
        PESTVAR::W.assign(2, 1.0);
        PESTVAR::RES.assign(2, std::vector<double>(2, c.residual));
        bool stopped = false;
        try {
            EXPECT_TRUE(ZOR_PEST::PESTWRITESTATISTICS_PERROR(1, {c.variance}, false));
        } catch (const vesk::VeskStop&) {
            stopped = true;
        }
        EXPECT_EQ(stopped, c.stops);
        EXPECT_DOUBLE_EQ(PESTVAR::PARAM[0].ALPHA_ERROR_STDEV[0], c.stdev);
    }
    ZOR_PEST::PEST_RESET();
}

}  // namespace

namespace {

// One transient point whose series pairs measured and computed heads: the
// computed head lies 0.5 m above the measured one, so each row's head
// difference is 0.5, the ranges of both series are equal (no dynamic
// difference) and the two series correlate fully. A row without a measured
// value (its column's no-data -99) or without a computed one (-77) counts
// not; dates of eight digits are midnight.
TEST(PestResiduals, TransientSeriesRowsFractionsAndWindows) {
    const struct Case {
        const char* name;
        double head, dyn;                                 // fractions
        std::vector<std::array<std::int64_t, 2>> windows;  // yyyymmddhhmmss
        std::vector<std::int64_t> dates;                  // of the residuals
        double r;                                         // of each residual
        double xcross;                                    // the point's correlation, if any
    } cases[] = {
        {"heads", 1.0, 0.0, {}, {20200101000000LL, 20200101120000LL, 20200104000000LL}, 0.5, 1.0},
        {"half and half", 0.5, 0.5, {}, {20200101000000LL, 20200101120000LL, 20200104000000LL}, 0.25, 1.0},
        {"ranges alone", 0.0, 1.0, {}, {20200101000000LL}, 0.0, 1.0},
        // A window ending at midnight of the first day keeps its
        // midnight row and drops the row of noon; a series of one row has
        // no correlation to add.
        {"window", 1.0, 0.0, {{20191231000000LL, 20200101000000LL}}, {20200101000000LL}, 0.5, 0.0},
        {"two windows", 1.0, 0.0, {{20200101120000LL, 20200102000000LL}, {20200104000000LL, 20200105000000LL}},
         {20200101120000LL, 20200104000000LL}, 0.5, 1.0},
    };
    const fs::path dir = fresh_dir("pest_series");
    const std::string root = (dir / "results").string();
    const std::string folder = TSERIE_FOLDER(root, "");
    fs::create_directories(folder);
    {
        std::ofstream pf(TSERIE_POINTFILE(folder, "wells.vpf"));
        pf << "1\n6\nX\nY\nLAYER\nID\nWEIGHT\nACCEPTABLE_ERROR\n4,TXT\n";
        pf << "150.0 250.0 2 well1 2.0 0.0 1\n";
        std::ofstream sf(folder + "/well1.TXT");
        sf << "5\n3\nDATE -1\nMEASURE -99\nHEAD -77\n"
           << "20200101 10.0 10.5\n20200101120000 11.0 11.5\n20200102 -99 12.5\n20200103 13.0 -77\n"
           << "20200104 12.0 12.5\n";
    }
    TSVAR::IIPF = 1;
    TSVAR::TS.assign(1, TSVAR::TSFILE{});
    TSVAR::TS[0].VPFNAME = "wells.vpf";
    TSVAR::TS[0].VPFTYPE = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PESTVAR::PEST_DRES = 0.0;
        PESTVAR::PEST_ITARGET = {c.head, c.dyn};
        PESTVAR::PEST_IPERIOD = c.windows;
        PESTVAR::PEST_NPERIOD = static_cast<int>(c.windows.size());
        std::vector<long long> npts;
        std::vector<double> xcross;
        const std::vector<pest_residuals::Residual> res = pest_residuals::cyc_own_series(false, root, npts, xcross);
        ASSERT_EQ(res.size(), c.dates.size());
        for (std::size_t k = 0; k < res.size(); ++k) {
            EXPECT_EQ(res[k].date, c.dates[k]) << k;
            EXPECT_NEAR(res[k].r, c.r, 1e-12) << k;
            EXPECT_EQ(res[k].w, 2.0);
            EXPECT_EQ(res[k].lay, 2);
            EXPECT_EQ(res[k].label, "well1");
        }
        ASSERT_EQ(xcross.size(), 1u);
        EXPECT_NEAR(xcross[0], c.xcross, 1e-12);
    }
    TSVAR::TS.clear();
    TSVAR::IIPF = 0;
    ZOR_PEST::PEST_RESET();
    if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace
