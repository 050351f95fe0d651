// The 96% confidence limits of estimated factors. The strip of pest1d
// (heads 10 + a_j / F at transmissivity 100 F, a_j = 0.1 (9.5 (j-1) -
// (j-1)^2 / 2), measured at columns 3, 5, 8 and 10) is estimated for one
// log-transformed factor: with heads made for F = 2 the fit is perfect and
// the limits close in on 2; with noisy heads the limits follow the residual
// variance s^2 = phi / (n - p) of the estimate by hand. The two zones of
// partition/pestzone, measured for factors 2 and 0.5, close in on both.
#include <cmath>
#include <sstream>

#include "model_case.hpp"

namespace {

using namespace modeltest;

constexpr int kColumns[] = {3, 5, 8, 10};

double strip_a(int j) { return 0.1 * (9.5 * (j - 1) - 0.5 * (j - 1) * (j - 1)); }
double strip_h(int j, double F) { return 10.0 + strip_a(j) / F; }

// The objective at factor F against the measured heads m.
double strip_phi(double F, const double (&m)[4]) {
    double phi = 0.0;
    for (int n = 0; n < 4; ++n) {
        const double r = strip_h(kColumns[n], F) - m[n];
        phi += r * r;
    }
    return phi;
}

// The 96% limits around the factor Fn after a cycle's step from its
// estimate Fb: the log factor's variance is phi(Fb) / (4 - 1) over the
// normal matrix of the sensitivities by the forward step of the factor
// (x 1.1) in its logarithm.
struct Limits {
    double lo, hi;
};
Limits strip_limits(double Fb, double Fn, const double (&m)[4]) {
    double jqj = 0.0;
    for (int j : kColumns) {
        const double s = (strip_h(j, 1.1 * Fb) - strip_h(j, Fb)) / std::log(1.1);
        jqj += s * s;
    }
    const double c = 1.96 * std::sqrt(strip_phi(Fb, m) / 3.0 / jqj);
    return {Fn * std::exp(-c), Fn * std::exp(c)};
}

// The runs of a progress log: cycle, perturbed parameter, line-search run,
// objective and the factors.
struct Run {
    int it = 0, gd = 0, ls = 0;
    double tj = 0;
    std::vector<double> f;
};
std::vector<Run> runs(const fs::path& file, int nfactors) {
    std::vector<Run> rows;
    std::istringstream in(read_file(file));
    for (std::string l; std::getline(in, l);) {
        std::istringstream w(l);
        Run r;
        r.f.resize(static_cast<std::size_t>(nfactors));
        if (!(w >> r.it >> r.gd >> r.ls >> r.tj)) continue;
        bool ok = true;
        for (double& x : r.f) ok = ok && static_cast<bool>(w >> x);
        if (ok) rows.push_back(r);
    }
    return rows;
}

// Lower limit, value and upper limit of each label in the last block of
// confidence limits of the main log.
std::vector<std::vector<double>> last_limits(const fs::path& log, const std::vector<std::string>& labels) {
    const std::string text = read_file(log);
    const std::size_t at = text.rfind("Confidence Limits (96%):");
    std::vector<std::vector<double>> out;
    if (at == std::string::npos) return out;
    for (const std::string& label : labels) {
        const std::size_t p = text.find(label, at);
        if (p == std::string::npos) return {};
        std::istringstream in(text.substr(p + label.size()));
        std::vector<double> v(3);
        if (!(in >> v[0] >> v[1] >> v[2])) return {};
        out.push_back(v);
    }
    return out;
}

// The strip with measured heads m; its progress and its last limits.
struct StripEstimate {
    std::vector<Run> runs;
    std::vector<double> limits;
};
StripEstimate estimate_strip(const std::string& tag, const double (&m)[4]) {
    const fs::path dir = copy_case("pest1d", tag);
    std::ostringstream vpf;
    vpf.precision(10);
    vpf << "4\n4\nX\nY\nLAYER\nHEAD\n0 TXT\n";
    for (int n = 0; n < 4; ++n) vpf << 100.0 * kColumns[n] - 50.0 << " " << 350.0 - 100.0 * n << " 1 " << m[n] << "\n";
    vesk_test::write_file(dir / "meas.vpf", vpf.str());
    const RunResult r = run_in(dir, "model.nam -vpest model.pst");
    EXPECT_EQ(r.status, 0) << r.console;
    StripEstimate e;
    e.runs = runs(dir / "results" / "pest" / "log_pest_progress_gv2005.txt", 1);
    const auto l = last_limits(dir / "results" / "pest" / "log_pest_gv2005.txt", {"KD0000100001001"});
    if (l.size() == 1) e.limits = l[0];
    return e;
}

// The last cycle's estimate and the factor of its step: the first line
// search of a cycle runs the step, the run before it without a perturbed
// parameter (the first run or the previous cycle's last line search) the
// estimate.
std::pair<double, double> last_cycle(const std::vector<Run>& runs) {
    double base = 0.0, step = 0.0;
    const Run* estimate = runs.empty() ? nullptr : &runs[0];
    for (std::size_t n = 1; n < runs.size(); ++n) {
        if (runs[n].gd != 0) continue;
        if (runs[n].ls == 1) {
            base = estimate->f[0];
            step = runs[n].f[0];
        }
        estimate = &runs[n];
    }
    return {base, step};
}

TEST(PestConfidenceLimits, APerfectFitClosesInOnTheTrueFactor) {
    double m[4];
    for (int n = 0; n < 4; ++n) m[n] = strip_h(kColumns[n], 2.0);
    const StripEstimate e = estimate_strip("limits_perfect", m);
    ASSERT_EQ(e.limits.size(), 3u);
    ASSERT_FALSE(e.runs.empty());
    EXPECT_NEAR(e.runs.back().f[0], 2.0, 1e-4);
    EXPECT_LT(e.runs.back().tj, 1e-7);
    // The limits hold the true factor and are narrow: the residuals of the
    // estimate are a thousandth of those of a perturbed run.
    EXPECT_LE(e.limits[0], 2.0);
    EXPECT_GE(e.limits[2], 2.0);
    EXPECT_LT(e.limits[2] - e.limits[0], 0.002);
    const auto [base, step] = last_cycle(e.runs);
    const Limits hand = strip_limits(base, step, m);
    EXPECT_NEAR(e.limits[1], step, 1e-5);
    EXPECT_NEAR(e.limits[0], hand.lo, 1e-5);
    EXPECT_NEAR(e.limits[2], hand.hi, 1e-5);
}

TEST(PestConfidenceLimits, NoisyHeadsGiveLimitsOfTheResidualVariance) {
    const double m[4] = {10.88, 11.46, 12.15, 12.23};
    // The least-squares factor: heads linear in u = 1 / F.
    double num = 0.0, den = 0.0;
    for (int n = 0; n < 4; ++n) {
        num += strip_a(kColumns[n]) * (m[n] - 10.0);
        den += strip_a(kColumns[n]) * strip_a(kColumns[n]);
    }
    const double best = den / num;
    const StripEstimate e = estimate_strip("limits_noisy", m);
    ASSERT_EQ(e.limits.size(), 3u);
    ASSERT_FALSE(e.runs.empty());
    EXPECT_NEAR(e.runs.back().f[0], best, 1e-4);
    const auto [base, step] = last_cycle(e.runs);
    EXPECT_NEAR(base, best, 1e-3);
    const Limits hand = strip_limits(base, step, m);
    EXPECT_NEAR(e.limits[1], step, 1e-5);
    EXPECT_NEAR(e.limits[0], hand.lo, 1e-5);
    EXPECT_NEAR(e.limits[2], hand.hi, 1e-5);
    EXPECT_LT(e.limits[0], best);
    EXPECT_GT(e.limits[2], best);
}

TEST(PestConfidenceLimits, TwoZonesCloseInOnTheirTrueFactors) {
    const fs::path dir = copy_case("partition/pestzone", "limits_zones");
    const RunResult r = run_in(dir, "model.nam -vpest model.pst");
    ASSERT_EQ(r.status, 0) << r.console;
    const auto rows = runs(dir / "results" / "pest" / "log_pest_progress_gv2005.txt", 2);
    ASSERT_FALSE(rows.empty());
    const auto l = last_limits(dir / "results" / "pest" / "log_pest_gv2005.txt", {"KD0000100001001", "KD0000100002002"});
    ASSERT_EQ(l.size(), 2u);
    const double truth[2] = {2.0, 0.5};
    for (int z = 0; z < 2; ++z) {
        SCOPED_TRACE("zone " + std::to_string(z + 1));
        EXPECT_NEAR(rows.back().f[static_cast<std::size_t>(z)], truth[z], 1e-4);
        EXPECT_LE(l[static_cast<std::size_t>(z)][0], truth[z]);
        EXPECT_GE(l[static_cast<std::size_t>(z)][2], truth[z]);
        EXPECT_LT(l[static_cast<std::size_t>(z)][2] - l[static_cast<std::size_t>(z)][0], 0.05 * truth[z]);
    }
}

}  // namespace
