// The unsaturated-zone post-processor end to end through veskflux: coupled
// runs of the flow model and the unsaturated zone (run mode 2) with
// post-processing on, all input written here (postvdx_case.hpp).
//
// The program runs its cases serially and under mpiexec; CTest starts it
// once per process count with a filter:
//   postvdx_e2e --gtest_filter=PostProcessor*Serial*
//   postvdx_e2e --gtest_filter=PostProcessor*TwoProcesses*
#include <complex>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <sstream>

#include "driver.hpp"
#include "osd.hpp"
#include "postvdx.hpp"
#include "driver_in_process.hpp"
#include "postvdx_case.hpp"
#include "raster_probe.hpp"
#include "tervik_hooks.hpp"
#include "tvk_data.hpp"
#include "vdx1var.hpp"
#include "vesk_main_guard.hpp"

namespace {

using namespace modeltest;
using postcase::Case;

// ---- soil temperature -------------------------------------------------------

constexpr double kPi = std::numbers::pi;

// The de Vries heat capacity (J m-3 K-1) and conductivity (W m-1 K-1) of a
// water-saturated soil of porosity por whose solids are all non-clay
// minerals, with the grain weight of the minerals in water.
struct HeatProps {
    double c, lambda, weight;
};
HeatProps saturated_quartz(double por) {
    const double q = 1.0 - por;
    const double r = 8.8 / 0.57 - 1.0;
    const double k = 0.66 / (1.0 + r * 0.14) + 0.33 / (1.0 + r * (1.0 - 2.0 * 0.14));
    return {2660.0 * 800.0 * q + 1000.0 * 4180.0 * por, (k * q * 8.8 + por * 0.57) / (k * q + por), k};
}

// Amplitude (as a fraction of the air's) and lag (d) of the periodic
// response at each compartment centre of a column of n compartments of
// thickness h, for air 10 + 10 sin(wt) at the surface and 0 degrees at the
// bottom, as the backward-Euler step with step length dt (d) and the air
// temperature of a step taken at its middle gives it: the periodic solution
// of the discrete scheme, from one complex tridiagonal solve.
struct Response {
    std::vector<double> amp, lag;
};
Response scheme_response(int n, double h, double dt, double period, const HeatProps& p) {
    using cd = std::complex<double>;
    const double w = 2.0 * kPi / period, dts = dt * 86400.0;
    const double a = -dts * p.lambda / (h * h), cb = -dts * p.lambda / (h * 0.5 * h), a1 = -dts * p.lambda / (h * 0.5 * h);
    const cd e = std::exp(cd(0.0, -w * dt));
    // Rows: a U(j-1) + (C - a - c) U(j) + c U(j+1) = C e U(j) + boundary.
    std::vector<cd> lo(n + 1), di(n + 1), up(n + 1), rhs(n + 1, 0.0);
    for (int j = 1; j <= n; ++j) {
        const double aj = j == 1 ? a1 : a, cj = j == n ? cb : a;
        lo[j] = aj;
        up[j] = cj;
        di[j] = p.c - aj - cj - p.c * e;
    }
    // The air's oscillation over a step, taken at its middle: -10i e^{-iw dt/2}.
    rhs[1] = -a1 * cd(0.0, -10.0) * std::exp(cd(0.0, -0.5 * w * dt));
    for (int j = 2; j <= n; ++j) {
        const cd m = lo[j] / di[j - 1];
        di[j] -= m * up[j - 1];
        rhs[j] -= m * rhs[j - 1];
    }
    std::vector<cd> u(n + 1);
    u[n] = rhs[n] / di[n];
    for (int j = n - 1; j >= 1; --j) u[j] = (rhs[j] - up[j] * u[j + 1]) / di[j];
    Response r;
    for (int j = 1; j <= n; ++j) {
        // U = -10 i A e^{-i phi}: the response is 10 A sin(wt - phi).
        const cd q = u[j] / cd(0.0, -10.0);
        r.amp.push_back(std::abs(q));
        double phi = -std::arg(q);
        if (phi < 0.0) phi += 2.0 * kPi;
        r.lag.push_back(phi / w);
    }
    return r;
}

// The temperature csv records of a unit: time (d, from the time stamp) and
// one value per compartment.
struct TempRecord {
    double t;
    std::vector<double> temp;
};
// Days since 00:00 on 1 January of the first year (2001) of a time stamp
// "yyyy-mm-dd hh:mm:ss"; years of 365 days.
double stamp_days(const std::string& s) {
    static const int kStart[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const int y = std::atoi(s.substr(0, 4).c_str()), mo = std::atoi(s.substr(5, 2).c_str()),
              d = std::atoi(s.substr(8, 2).c_str()), h = std::atoi(s.substr(11, 2).c_str()),
              mi = std::atoi(s.substr(14, 2).c_str()), sec = std::atoi(s.substr(17, 2).c_str());
    return 365.0 * (y - 2001) + kStart[mo - 1] + (d - 1) + (h * 3600.0 + mi * 60.0 + sec) / 86400.0;
}

std::vector<TempRecord> temp_csv(const fs::path& dir, int unit) {
    char name[64];
    std::snprintf(name, sizeof name, "svat_tempr_per_%010d.csv", unit);
    fs::path file;
    for (const auto& e : fs::directory_iterator(postcase::post_dir(dir) / "csv"))
        if (e.path().filename().string().rfind(name, 0) == 0) file = e.path();
    std::vector<TempRecord> v;
    if (file.empty()) {
        ADD_FAILURE() << "no file " << name;
        return v;
    }
    std::istringstream in(read_file(file));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::istringstream s(line);
        for (std::string x; std::getline(s, x, ',');) f.push_back(x);
        TempRecord r;
        r.t = stamp_days(f.at(0));
        for (std::size_t i = 3; i < f.size(); ++i)
            if (f[i].find_first_not_of(' ') != std::string::npos) r.temp.push_back(std::atof(f[i].c_str()));
        v.push_back(std::move(r));
    }
    return v;
}

// Amplitude (fraction of 10 degrees) and lag (d) of compartment j fitted
// over the records of one whole period ending with the last record.
std::pair<double, double> fit_cycle(const std::vector<TempRecord>& recs, int j, int per_cycle, double period) {
    const double w = 2.0 * kPi / period;
    double s = 0.0, c = 0.0;
    const std::size_t n = recs.size();
    for (std::size_t i = n - static_cast<std::size_t>(per_cycle); i < n; ++i) {
        const double x = recs[i].temp.at(static_cast<std::size_t>(j - 1));
        s += x * std::sin(w * recs[i].t);
        c += x * std::cos(w * recs[i].t);
    }
    const double b = 2.0 * s / per_cycle, a = 2.0 * c / per_cycle;
    double phi = -std::atan2(a, b);
    if (phi < 0.0) phi += 2.0 * kPi;
    return {std::hypot(a, b) / 10.0, phi / w};
}


// The soil-temperature case: a uniform column saturated to the surface
// (porosity 0.40, all solids non-clay minerals) of ncomp compartments of
// thickness h, one land unit per cell of a row of four, the air at
// 10 + 10 sin(wt) given at the middle of each step, 0 degrees below the
// profile. The run starts from init_svattemp.inp with the closed-form
// periodic profile of a deep column (or from the file given).
constexpr int kTempUnits = 4;

Case temperature_case(int ncomp, double h, double dt, int nsteps, double period, const std::string& init = {}) {
    Case c;
    c.ncol = kTempUnits;
    c.fixed_first = false;
    c.start_head = c.surface;
    c.dtgw = dt;
    c.nsteps = nsteps;
    const float hc = static_cast<float>(100.0 * h);
    c.dzcm.assign(static_cast<std::size_t>(ncomp) + 1, hc);
    c.rzcm = {hc, 2 * hc};
    c.dpbox2 = static_cast<float>(h);
    c.dpboxtb = {static_cast<float>(-0.5 * ncomp * h), static_cast<float>(-2.0 * ncomp * h)};
    const double w = 2.0 * kPi / period;
    c.temp = [w, dt](double t) { return 10.0 + 10.0 * std::sin(w * (t + 0.5 * dt)); };
    c.para_sim_extra = "postvdx_opt = 1\ntervik_opt = -1\npostvdx_tim = 2\n";
    c.para_post = "dotempr = 1\nsvat_tempr_per_csv = 1\n";
    for (int unit = 1; unit <= kTempUnits; ++unit) {
        c.files["sel_svat_csv.inp"] += std::to_string(unit) + "\n";
        c.files["DLdra_svat.inp"] += std::to_string(unit) + " 1 1 1 1 1 10 10 10 10 10\n";
    }
    if (!init.empty()) {
        c.files["init_svattemp.inp"] = init;
        return c;
    }
    const HeatProps p = saturated_quartz(0.40);
    const double d = std::sqrt(2.0 * p.lambda / p.c / (w / 86400.0)), L = ncomp * h;
    std::string text = "unit and temperatures\n";
    for (int unit = 1; unit <= kTempUnits; ++unit) {
        text += std::to_string(unit);
        for (int j = 1; j <= ncomp; ++j) {
            const double z = (j - 0.5) * h;
            char b[32];
            std::snprintf(b, sizeof b, ",%.4f", 10.0 * (1.0 - z / L) + 10.0 * std::exp(-z / d) * std::sin(-z / d));
            text += b;
        }
        text += "\n";
    }
    c.files["init_svattemp.inp"] = text;
    return c;
}

// The fitted amplitude and lag of the last period of both units at the
// compartments asked for against the periodic solution of the step (which
// first has to give the values worked out for the case).
void expect_periodic(const fs::path& dir, int ncomp, double h, double dt, double period, int per_cycle,
                     const std::vector<int>& comps, const std::vector<double>& amp, const std::vector<double>& lag) {
    const Response ref = scheme_response(ncomp, h, dt, period, saturated_quartz(0.40));
    for (std::size_t i = 0; i < comps.size(); ++i) {
        const std::size_t j = static_cast<std::size_t>(comps[i] - 1);
        ASSERT_NEAR(ref.amp[j], amp[i], 1e-5) << "reference amplitude of compartment " << comps[i];
        ASSERT_NEAR(ref.lag[j], lag[i], 0.005 * lag[i]) << "reference lag of compartment " << comps[i];
    }
    for (int unit = 1; unit <= kTempUnits; ++unit) {
        const std::vector<TempRecord> recs = temp_csv(dir, unit);
        ASSERT_GE(static_cast<int>(recs.size()), per_cycle + 1) << "unit " << unit;
        for (const int j : comps) {
            const auto [a, l] = fit_cycle(recs, j, per_cycle, period);
            const std::size_t k = static_cast<std::size_t>(j - 1);
            EXPECT_NEAR(a, ref.amp[k], 0.002) << "unit " << unit << " compartment " << j;
            EXPECT_NEAR(l, ref.lag[k], 0.01 * ref.lag[k]) << "unit " << unit << " compartment " << j;
        }
        // The mean over the period is the linear profile, which the scheme
        // keeps exactly.
        for (int j = 1; j <= ncomp; ++j) {
            double mean = 0.0;
            for (std::size_t i = recs.size() - static_cast<std::size_t>(per_cycle); i < recs.size(); ++i)
                mean += recs[i].temp.at(static_cast<std::size_t>(j - 1));
            mean /= per_cycle;
            EXPECT_NEAR(mean, 10.0 * (1.0 - (j - 0.5) / ncomp), 0.02) << "unit " << unit << " compartment " << j;
        }
    }
}

RunResult run_temperature(Case c, const std::string& tag, int np) {
    c.parallel_solver = np > 1;
    const fs::path dir = postcase::write(tag, c);
    RunResult r = postcase::run(dir, np);
    EXPECT_EQ(r.status, 0) << r.console << postcase::post_log(dir);
    return r;
}

// The state files of all processes as one init_svattemp.inp: one header,
// then every unit's line.
std::string state_as_init(const fs::path& dir) {
    std::string text = "state\n";
    for (const auto& e : fs::directory_iterator(postcase::post_dir(dir) / "init")) {
        if (e.path().filename().string().rfind("init_svattemp.out", 0) != 0) continue;
        const std::vector<std::string> lines = vesk_test::read_lines(e.path());
        for (std::size_t i = 1; i < lines.size(); ++i) text += lines[i] + "\n";
    }
    return text;
}

void day_hourly(int np) {
    constexpr int kComp = 20, kDays = 5;
    constexpr double kH = 0.05, kDt = 1.0 / 24.0;
    const Case full = temperature_case(kComp, kH, kDt, kDays * 24, 1.0);
    const RunResult r = run_temperature(full, "tday", np);
    ASSERT_EQ(r.status, 0);
    if (np > 1) {
        // The partitioned run gives every unit the profiles of the serial one.
        const RunResult s = run_temperature(full, "tday_serial", 1);
        ASSERT_EQ(s.status, 0);
        for (int unit = 1; unit <= kTempUnits; ++unit) {
            const std::vector<TempRecord> a = temp_csv(s.dir, unit), b = temp_csv(r.dir, unit);
            ASSERT_EQ(a.size(), b.size()) << "unit " << unit;
            for (std::size_t i = 0; i < a.size(); ++i)
                for (std::size_t j = 0; j < a[i].temp.size(); ++j)
                    ASSERT_NEAR(b[i].temp.at(j), a[i].temp[j], 0.0015) << "unit " << unit << " record " << i;
        }
    }
    expect_periodic(r.dir, kComp, kH, kDt, 1.0, 24, {3, 5, 7}, {0.43607, 0.22515, 0.11624},
                    {3.314 / 24.0, 5.494 / 24.0, 7.673 / 24.0});
    // The log says which temperature the bottom of the profile keeps.
    EXPECT_TRUE(has_line(postcase::post_log(r.dir),
                         " Soil temperature: the bottom of the profile is held at 0 degrees Celsius"));
    // Four days, then the fifth from their final state: the fifth day as
    // the whole run had it (the state keeps two decimals).
    const RunResult first = run_temperature(temperature_case(kComp, kH, kDt, (kDays - 1) * 24, 1.0), "tday4", np);
    ASSERT_EQ(first.status, 0);
    const RunResult next =
        run_temperature(temperature_case(kComp, kH, kDt, 24, 1.0, state_as_init(first.dir)), "tday5", np);
    ASSERT_EQ(next.status, 0);
    for (int unit = 1; unit <= kTempUnits; ++unit) {
        const std::vector<TempRecord> a = temp_csv(r.dir, unit), b = temp_csv(next.dir, unit);
        ASSERT_EQ(b.size(), 25u);
        for (std::size_t i = 1; i < b.size(); ++i)
            for (int j = 1; j <= kComp; ++j)
                ASSERT_NEAR(b[i].temp.at(static_cast<std::size_t>(j - 1)),
                            a[a.size() - 25 + i].temp.at(static_cast<std::size_t>(j - 1)), 0.01)
                    << "unit " << unit << " hour " << i << " compartment " << j;
    }
}

}  // namespace

// A day of hourly steps: D = sqrt(2 kappa / w) = 0.1615 m over a column of
// 1 m in compartments of 0.05 m.
TEST(PostProcessorTemperature, DayOfHourlyStepsSerial) { day_hourly(1); }
TEST(PostProcessorTemperature, DayOfHourlyStepsTwoProcesses) { day_hourly(2); }

// Five-minute steps come closer to the continuous response.
TEST(PostProcessorTemperature, DayOfFiveMinuteStepsSerial) {
    const RunResult r = run_temperature(temperature_case(20, 0.05, 1.0 / 288.0, 3 * 288, 1.0), "t5min", 1);
    ASSERT_EQ(r.status, 0);
    expect_periodic(r.dir, 20, 0.05, 1.0 / 288.0, 1.0, 288, {3, 5, 7}, {0.45620, 0.24366, 0.13014},
                    {3.048 / 24.0, 5.381 / 24.0, 7.712 / 24.0});
}

namespace {

// A year of daily steps: D = 3.086 m over a column of 10 m in compartments
// of 0.25 m; the second year is fitted.
void year_daily(int np) {
    const RunResult r =
        run_temperature(temperature_case(40, 0.25, 1.0, 730, 365.0), "tyear_np" + std::to_string(np), np);
    ASSERT_EQ(r.status, 0);
    expect_periodic(r.dir, 40, 0.25, 1.0, 365.0, 365, {5, 9, 13}, {0.69247, 0.50028, 0.36316}, {21.78, 40.74, 59.78});
}

}  // namespace

TEST(PostProcessorTemperature, YearOfDailyStepsSerial) { year_daily(1); }
TEST(PostProcessorTemperature, YearOfDailyStepsTwoProcesses) { year_daily(2); }

namespace {

// ---- water ---------------------------------------------------------------

// A year of four columns in a row beside a fixed head: a wet winter whose
// rain ponds (the soil takes 5 mm/d), a dry summer, a moist autumn and a wet
// end of the year. The top soil (boxes 1 and 2) has macropores, so that a
// wet root zone holds water beyond the table profile. Units 1 and 4 (at the
// two ends of the row, on different processes under mpiexec -n 2) write
// csv and profile files.
Case water_case() {
    Case c;
    c.ncol = 5;
    c.start_head = 8.8;
    c.nsteps = 365;
    // The top soil takes in up to 2 cm a day: a wet day fills its macropores
    // while the column beneath it is full.
    c.infcap = 0.02f;
    c.soil.mac1 = 0.03f;
    c.soil.laybot1 = 4;
    c.comps = {0.1f, 0.1f, 0.2f, 0.2f, 0.2f, 0.2f, 0.4f, 0.6f, 1.0f, 1.0f};
    c.rain = [](double t) { return t < 60 ? 20.0 : t < 180 ? 0.0 : t < 270 ? 4.0 : 15.0; };
    c.etref = [](double t) { return t < 60 ? 1.0 : t < 180 ? 5.0 : t < 270 ? 2.0 : 0.5; };
    c.para_sim_extra =
        "postvdx_opt = 1\ntervik_opt = -1\npostvdx_tim = 2\nsvat_dtgw_csv = 1\nsvat_csvdigits = 1\n"
        "vgf_ncol = 5\nvgf_nrow = 1\nvgf_dx = 100.0\nvgf_dy = 100.0\nvgf_xmin = 0.0\nvgf_ymin = 0.0\n"
        "vgf_nodata = -9999.0\n";
    c.para_post = "svat_pvdx_per_csv = 1\nsvat_per_bun = 1\nsvat_per_bfo = 1\nvgf_theta_per = 3\nvgf_phead_per = 2\n"
                  "vgf_phead_per_lb = 2\n";
    c.files["sel_svat_csv.inp"] = "         1\n         4\n";
    for (int k = 1; k <= 4; ++k) {
        c.files["DLdra_svat.inp"] += std::to_string(k) + " 1 1 1 1 1 10 10 10 10 10\n";
        char b[64];
        std::snprintf(b, sizeof b, "%10d%10d%10d\n", k, 1, k + 1);
        c.files["vgf_svat.inp"] += b;
    }
    c.files["comp_post_vgf.csv"] = "layer,dz,z\n1,0.1,0\n2,0.3,0\n3,3.6,0\n";
    return c;
}



// A unit's daily csv records of the unsaturated zone, one map of column
// name to value per day.
std::vector<std::map<std::string, double>> uz_csv(const fs::path& dir, int k) {
    char name[64];
    std::snprintf(name, sizeof name, "svat_dtgw_%010d.csv", k);
    std::vector<std::map<std::string, double>> days;
    const std::vector<fs::path> files = postcase::process_files(dir / "vdx" / "vdx" / "csv", name);
    if (files.size() != 1u) {
        ADD_FAILURE() << files.size() << " files " << name;
        return days;
    }
    const std::vector<std::string> lines = vesk_test::read_lines(files[0]);
    auto fields = [](const std::string& line) {
        std::vector<std::string> out;
        std::istringstream s(line);
        for (std::string f; std::getline(s, f, ',');) {
            const std::size_t a = f.find_first_not_of(' '), b = f.find_last_not_of(' ');
            out.push_back(a == std::string::npos ? "" : f.substr(a, b - a + 1));
        }
        return out;
    };
    if (lines.empty()) return days;
    const std::vector<std::string> names = fields(lines[0]);
    for (std::size_t l = 1; l < lines.size(); ++l) {
        const std::vector<std::string> v = fields(lines[l]);
        std::map<std::string, double> day;
        for (std::size_t i = 1; i < std::min(v.size(), names.size()); ++i) day[names[i]] = std::atof(v[i].c_str());
        days.push_back(std::move(day));
    }
    return days;
}

// The moisture csv records of a unit (one vector of compartment values per
// record, the initial state first).
std::vector<std::vector<double>> theta_csv(const fs::path& dir, int unit) {
    char name[64];
    std::snprintf(name, sizeof name, "svat_theta_per_%010d.csv", unit);
    std::vector<std::vector<double>> v;
    for (const fs::path& f : postcase::process_files(postcase::post_dir(dir) / "csv", name)) {
        const std::vector<std::string> lines = vesk_test::read_lines(f);
        for (std::size_t l = 1; l < lines.size(); ++l) {
            std::vector<double> r;
            std::istringstream s(lines[l]);
            std::string x;
            for (int i = 0; std::getline(s, x, ','); ++i)
                if (i >= 3) r.push_back(std::atof(x.c_str()));
            v.push_back(std::move(r));
        }
    }
    return v;
}

// yyyymmdd of day DAY (0 = 1 January 2001).
std::string year_date(int day) {
    static const int kLen[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int m = 0, d = day;
    while (m < 11 && d >= kLen[m]) d -= kLen[m++];
    char b[32];
    std::snprintf(b, sizeof b, "2001%02d%02d", m + 1, d + 1);
    return b;
}

// Saturated water (m) of the profile of the water case: the moisture at
// saturation with the macropores of the top soil.
double water_capacity(const Case& c) {
    double cap = 0.0;
    for (std::size_t j = 0; j + 1 < c.dzcm.size(); ++j)
        cap += (c.soil.thsat + c.soil.mac(static_cast<int>(j) + 1)) * 0.01 * c.dzcm[j];
    return cap;
}

// The checks of a water run on unit k.
void expect_water_unit(const fs::path& dir, const Case& c, int k) {
    SCOPED_TRACE("unit " + std::to_string(k));
    char name[64];
    std::snprintf(name, sizeof name, "HUMEX_%010d.bfo", k);
    const postcase::Bfo b = postcase::read_bfo(postcase::process_files(postcase::post_dir(dir) / "bfo", name).at(0));
    ASSERT_EQ(b.ncomp, static_cast<int>(c.comps.size()));
    ASSERT_EQ(b.times.size(), static_cast<std::size_t>(c.nsteps));
    const auto uz = uz_csv(dir, k);
    ASSERT_EQ(uz.size(), b.times.size());
    const double cap = water_capacity(c);
    double wettest = 0.0;
    for (std::size_t d = 0; d < b.times.size(); ++d) {
        const postcase::BfoTime& t = b.times[d];
        // The water of the output profile is the water the model holds in
        // its column: saturation less the deficits of the boxes.
        double w = 0.0, column = cap;
        for (int j = 0; j < b.ncomp; ++j) w += t.theta[static_cast<std::size_t>(j)] * b.dz[static_cast<std::size_t>(j)];
        for (int box = 1; box <= c.nbox; ++box) {
            char col[32];
            std::snprintf(col, sizeof col, "Ssd%02d(mm)", box);
            column -= 0.001 * uz[d].at(col);
        }
        ASSERT_NEAR(w, column, 1e-6) << "day " << d + 1;
        wettest = std::max(wettest, t.theta[0]);
        if (d == 0) continue;
        // Every compartment closes: its change of storage is the flow in
        // through its top less the flow out through its bottom, the root
        // uptake and the drainage. The surface flux leaves out the soil
        // evaporation, which T1 gives with six decimals.
        const postcase::BfoTime& p = b.times[d - 1];
        const double dt = t.t1[1];
        for (int j = 0; j < b.ncomp; ++j) {
            const std::size_t i = static_cast<std::size_t>(j);
            double rhs = t.down[i] - t.down[i + 1] - t.rot[i];
            for (const auto& s : t.dra) rhs -= s[i];
            if (j == 0) rhs -= t.t1[8];
            const double tol = j == 0 ? 1e-7 + 5e-7 : 1e-7;
            ASSERT_NEAR(b.dz[i] * (t.theta[i] - p.theta[i]) / dt, rhs, tol) << "day " << d + 1 << " compartment " << j + 1;
        }
    }
    // Some days fill the macropores of the top soil beyond the table profile.
    EXPECT_GT(wettest, c.soil.thsat + 0.02);
}

void water(int np) {
    Case c = water_case();
    c.parallel_solver = true;
    const fs::path dir = postcase::write("water_np" + std::to_string(np), c);
    const RunResult r = postcase::run(dir, np);
    ASSERT_EQ(r.status, 0) << r.console << postcase::post_log(dir);
    // Rain, drought and ponding: none of the water balances of the
    // post-processor misses.
    const std::string log = postcase::post_log(dir);
    EXPECT_EQ(log.find("Error"), std::string::npos) << log;
    for (int k : {1, 4}) expect_water_unit(dir, c, k);
    // Csv headers: mid-depths for the moisture, bottoms for the fluxes.
    const std::string theta = read_file(postcase::process_files(postcase::post_dir(dir) / "csv",
                                                               "svat_theta_per_0000000001.csv").at(0));
    const std::string flux = read_file(postcase::process_files(postcase::post_dir(dir) / "csv",
                                                              "svat_qflux_per_0000000001.csv").at(0));
    EXPECT_EQ(theta.rfind("          TimeStamp,         k,      ticu,     0.050,     0.150,     0.300,", 0), 0u) << theta.substr(0, 120);
    EXPECT_EQ(flux.rfind("          TimeStamp,         k,      ticu,     0.100,     0.200,     0.400,", 0), 0u) << flux.substr(0, 120);
    // The binary profile file of ten compartments and five systems: 860
    // bytes of header and 600 per day.
    const fs::path bun = postcase::post_dir(dir) / "bun" / "HUMEX_0000000004.bun";
    EXPECT_EQ(fs::file_size(bun), 860u + 600u * static_cast<unsigned>(c.nsteps));
    // Grids by depth: layer 2 (compartments 2 and 3, 0.1 and 0.2 m) holds
    // their thickness-weighted moisture in each unit's cell.
    const auto th1 = theta_csv(dir, 1), th4 = theta_csv(dir, 4);
    ASSERT_EQ(th1.size(), static_cast<std::size_t>(c.nsteps) + 1);
    ASSERT_EQ(th4.size(), static_cast<std::size_t>(c.nsteps) + 1);
    // A state at the end of a day carries the date of that day (its hour
    // 24), and so do its grids.
    for (int day : {30, 120, 300}) {
        const fs::path grid = postcase::raster(dir / "vdx" / "post_theta_0002", "post_theta_0002_" + year_date(day - 1));
        for (int k : {1, 4}) {
            const auto& th = (k == 1 ? th1 : th4)[static_cast<std::size_t>(day)];
            const double want = (th[1] * 0.1 + th[2] * 0.2) / 0.3;
            EXPECT_NEAR(raster_value_at(grid, 50.0 + 100.0 * k, 50.0), want, 1.5e-4) << grid << " unit " << k;
        }
    }
    if (np > 1) {
        // The partitioned run as the serial one: moisture and merged grids.
        Case cs = water_case();
        cs.parallel_solver = true;
        const fs::path sdir = postcase::write("water_serial", cs);
        const RunResult sr = postcase::run(sdir, 1);
        ASSERT_EQ(sr.status, 0) << sr.console;
        for (int k : {1, 4}) {
            const auto a = theta_csv(sdir, k), b = theta_csv(dir, k);
            ASSERT_EQ(a.size(), b.size());
            for (std::size_t d = 0; d < a.size(); ++d)
                for (std::size_t j = 0; j < a[d].size(); ++j)
                    ASSERT_NEAR(b[d].at(j), a[d][j], 2e-4) << "unit " << k << " record " << d;
        }
        for (int day : {30, 120, 300}) {
            const std::string stem = "post_theta_0003_" + year_date(day - 1);
            for (int k = 1; k <= 4; ++k) {
                const double x = 50.0 + 100.0 * k;
                EXPECT_NEAR(raster_value_at(postcase::raster(dir / "vdx" / "post_theta_0003", stem), x, 50.0),
                            raster_value_at(postcase::raster(sdir / "vdx" / "post_theta_0003", stem), x, 50.0), 2e-4)
                    << stem << " unit " << k;
            }
        }
    }
    // The pressure-head grids exist for layer 2 only, as asked.
    EXPECT_TRUE(fs::exists(postcase::raster(dir / "vdx" / "post_phead_0002", "post_phead_0002_" + year_date(120))));
    EXPECT_FALSE(fs::exists(dir / "vdx" / "post_phead_0001"));
}

}  // namespace

TEST(PostProcessorWater, YearOfRainDroughtAndPondingSerial) { water(1); }
TEST(PostProcessorWater, YearOfRainDroughtAndPondingTwoProcesses) { water(2); }

namespace {

// ---- moisture for the crop model ---------------------------------------------

// The crop model's view of a step: the step counter and the moisture (%) of
// the first compartment of unit 1 and its sum over the moisture period, as
// they stand when the step starts.
struct CropRead {
    int step;
    float now, sum, other;
};
std::vector<CropRead>& crop_reads() {
    static std::vector<CropRead> v;
    return v;
}

// The crop model in the test: unit 1 is a crop unit (vegetation kind 2),
// unit 2 is not; the moisture is formed as the model asks for it and read
// at once.
void crop_moisture_hook(int TASK1, int TASK2, bool NEWPERIOD, int& IERR) {
    vdx::VDX1VAR_T& x = vdx::vdx1var();
    const vesk::Array<int, 1> kinds = x.IVGKIND;
    x.IVGKIND(1) = 2;
    postvdx::POSTVDX_THETA(TASK1, TASK2, NEWPERIOD, IERR);
    x.IVGKIND = kinds;
    const postvdx::POSTVDXVAR_T& p = postvdx::postvdxvar();
    crop_reads().push_back({vdx::tvkctrl().NSTEPGW, p.THETAPCAGG(1, 1), p.THETAPCSUM(1, 1), p.THETAPCAGG(2, 1)});
}

// The coupled run through the driver inside this process (its console
// output goes to console.txt in dir); observe runs after every step.
int run_in_process(const fs::path& dir, const std::function<void()>& observe) {
    driver::set_step_observer(observe);
    const int status = modeltest::run_driver_in(dir, {"veskflux", "-components", "model.cmp"});
    driver::set_step_observer({});
    return status;
}

}  // namespace

// With the crop model on, the moisture of the output compartments is formed
// at the start of every step from the second on, as the plain table profile
// of each crop unit: the first compartment holds a node of 0.1 m at 0.30
// and one of 0.3 m at 0.20, so 22.5 %. With a moisture period of three
// steps the sum restarts in steps 4, 7 and 10; steps 2 and 3 add to the
// zeros the sums start from. A unit that is no crop unit gets nothing.
TEST(PostProcessorCropMoisture, ThreeStepPeriodsSerial) {
    Case c;
    c.ncol = 3;
    c.start_head = 8.5;
    c.nsteps = 12;
    c.dzcm = {10, 30, 20, 20, 20, 50, 50, 50};
    c.rzcm = {10, 40};
    c.dpbox2 = 0.3f;
    c.comps = {0.4f, 0.2f, 0.2f, 0.2f, 0.5f, 0.5f};
    c.node_theta = [](int j) { return j == 1 ? 0.30 : j == 2 ? 0.20 : 0.35; };
    c.rain = [](double) { return 2.0; };
    c.etref = [](double) { return 1.0; };
    c.para_sim_extra = "postvdx_opt = 2\ntervik_opt = -1\npostvdx_tim = 2\nvegetation_mdl = 3\npostvdxO2_opt = 3\n";
    c.files["db/1/hznpar_humex.csv"] = "name\nloam\n";
    std::string t;
    for (int r = 1; r <= 20; ++r) {
        char buf[200];
        const double th = 0.15 + 0.3 * (r - 1) / 19.0;
        std::snprintf(buf, sizeof buf, "%d,%.17g,%.17g,1.0,%.17g,0.0\n", r, -std::pow(10.0, 5.0 - 0.3 * (r - 1)), th,
                      1e-4);
        t += buf;
    }
    c.files["db/1/loam_sptab.csv"] = t;
    c.files["mete_stat.inp"] = "         1      52.0       0.0       2.0\n";
    // The crop model's own input: the case's one vegetation type grows no
    // crop of a crop file.
    for (const auto& [name, text] : uzinputs::crop_input(1)) c.files[name] = text;
    const fs::path dir = postcase::write("crop", c);
    crop_reads().clear();
    int steps = 0;
    const int status = run_in_process(dir, [&steps] {
        // From the end of the first step on the test's crop model asks.
        if (++steps == 1) vdx::tervik_hooks::POSTVDX_THETA = &crop_moisture_hook;
    });
    ASSERT_EQ(status, 0) << read_file(dir / "console.txt");
    const std::vector<CropRead>& reads = crop_reads();
    ASSERT_EQ(reads.size(), 11u);
    float sum = 0.0f;
    for (std::size_t i = 0; i < reads.size(); ++i) {
        const CropRead& r = reads[i];
        EXPECT_EQ(r.step, static_cast<int>(i) + 2);
        EXPECT_NEAR(r.now, 22.5f, 1e-4f) << "step " << r.step;
        EXPECT_EQ(r.other, 0.0f) << "step " << r.step;
        sum = (r.step - 1) % 3 == 0 ? r.now : sum + r.now;
        EXPECT_NEAR(r.sum, sum, 1e-3f) << "step " << r.step;
    }
    EXPECT_NEAR(reads[2].sum, 22.5f, 1e-4f) << "the sum restarts in step 4";
}

namespace {

// ---- set-up errors and odd calls ---------------------------------------------

// A short form of the water case (a few days).
Case short_water_case(int days) {
    Case c = water_case();
    c.nsteps = days;
    return c;
}

}  // namespace

// Damaged post-processing input stops the run at set-up with a message that
// names the file (and the record where there is one), with an error status.
TEST(PostProcessorSetup, DamagedInputStopsNamingFileAndRecordSerial) {
    struct Spoil {
        const char* what;
        std::function<void(Case&)> spoil;
        std::vector<std::string> says;
    };
    const std::vector<Spoil> cases{
        {"a blank line in comp_post.csv",
         [](Case& c) { c.comps.clear(); },  // replaced below
         {" Error in file comp_post.csv, record 3: a blank line"}},
        {"compartments that are no union of nodes", [](Case& c) { c.comps = {0.15f, 3.85f}; },
         {"Agg compartments not aggregation of old ones"}},
        {"grid layers beyond the layer table",
         [](Case& c) { c.para_post.replace(c.para_post.find("vgf_theta_per = 3"), 17, "vgf_theta_per = 4"); },
         {" The grid layers 1 to 4 of para_post.inp lie beyond the 3 layers of comp_post_vgf.csv"}},
        {"a mobile fraction of salt of 5", [](Case& c) { c.para_post += "fmobile_salt = 5.0\n"; },
         {"** I31  readpar  **      1 errors found in Tervik parameter input"}},
        {"the solute model without the depths of its columns", [](Case& c) { c.para_post += "dodekanto = 1\n"; },
         {" File dqsat_svat.inp is missing, needed for Dekanto"}},
        {"no DLdra_svat.inp", [](Case& c) { c.files.erase("DLdra_svat.inp"); },
         {" Dldra_svat.inp needed for postvdx_opt=1"}},
        {"DLdra_svat.inp without unit 2",
         [](Case& c) { c.files["DLdra_svat.inp"] = "1 1 1 1 1 1 10 10 10 10 10\n3 1 1 1 1 1 10 10 10 10 10\n"; },
         {" Dldra_svat.inp does not contain all svat-records", " k =          2"}},
        {"a grid row beyond the grid",
         [](Case& c) { c.files["vgf_svat.inp"] = "         1         2         2\n"; },
         {" vgf-ROW-id of svat=          1 is greater than vgf_nrow"}},
        {"a short line of init_svattemp.inp",
         [](Case& c) {
             c.para_post += "dotempr = 1\n";
             c.files["init_svattemp.inp"] = "header\n1,5,5,5\n";
         },
         {"init_svattemp.inp", "record 2", "unit 1 has fewer than 10 temperatures"}},
    };
    for (const Spoil& s : cases) {
        SCOPED_TRACE(s.what);
        Case c = short_water_case(3);
        s.spoil(c);
        const fs::path dir = postcase::write("bad", c);
        if (std::string(s.what) == "a blank line in comp_post.csv")
            vesk_test::write_file(dir / "vdx" / "comp_post.csv", "nr,dz\n1,0.1\n\n2,3.9\n");
        const RunResult r = postcase::run(dir);
        EXPECT_GT(r.status, 0) << r.console;
        for (const std::string& line : s.says) EXPECT_NE(r.console.find(line), std::string::npos) << r.console;
        EXPECT_EQ(r.console.find("POSTVDX_end_task1"), std::string::npos);
    }
}

// Grids by depth of the pressure head alone are written as well.
TEST(PostProcessorSetup, PressureHeadGridsAloneSerial) {
    Case c = short_water_case(5);
    c.para_post = "svat_pvdx_per_csv = 1\nvgf_phead_per = 1\n";
    const fs::path dir = postcase::write("phead", c);
    const RunResult r = postcase::run(dir);
    ASSERT_EQ(r.status, 0) << r.console;
    const fs::path grid = postcase::raster(dir / "vdx" / "post_phead_0001", "post_phead_0001_" + year_date(3));
    EXPECT_NE(read_file(grid).find("Units:m"), std::string::npos);
    EXPECT_LT(raster_value_at(grid, 150.0, 50.0), 0.0);
    EXPECT_FALSE(fs::exists(dir / "vdx" / "post_theta_0001"));
}

// A unit number of vgf_svat.inp far beyond the model's units (ten digits)
// places no cell and sizes nothing by itself: the run ends normally with
// the grids of the file without that line.
TEST(PostProcessorSetup, AGridCellOfAUnitBeyondTheModelIsLeftOutSerial) {
    std::vector<double> heads[2];
    for (int extra = 0; extra < 2; ++extra) {
        Case c = short_water_case(5);
        c.para_post = "svat_pvdx_per_csv = 1\nvgf_phead_per = 1\n";
        if (extra == 1) c.files["vgf_svat.inp"] += "2000000000         1         1\n";
        const fs::path dir = postcase::write(extra == 1 ? "farunit" : "nearunits", c);
        const RunResult r = postcase::run(dir);
        ASSERT_EQ(r.status, 0) << r.console;
        const fs::path grid = postcase::raster(dir / "vdx" / "post_phead_0001", "post_phead_0001_" + year_date(3));
        // The first cell is a fixed head without a column: the grids start
        // at the second.
        for (int col = 2; col <= 5; ++col) heads[extra].push_back(raster_value_at(grid, 100.0 * col - 50.0, 50.0));
    }
    EXPECT_EQ(heads[1], heads[0]);
    EXPECT_LT(heads[0][0], 0.0);
}

// A step call at the time of the previous one (nothing to form rates from)
// leaves the units as they are and says so in the log; the run and its
// balances go on as before.
TEST(PostProcessorSetup, StepOfNoLengthSerial) {
    Case c = short_water_case(20);
    const fs::path dir = postcase::write("nolength", c);
    int steps = 0;
    // The observer runs while the fifth step is being finished: the
    // post-processor's last step is the end of the fourth day.
    const int status = run_in_process(dir, [&steps] {
        if (++steps != 5) return;
        const vdx::TVKCTRL_T& t = vdx::tvkctrl();
        int ierr = 0;
        postvdx::POSTVDX(2, t.POSTVDX_OPT, postvdx::pvdxdriver().TPREV_P, t.TDAYF, t.IYEAROUT, t.IMONTH, t.IDAYMON,
                         t.IHOUR, t.IMIN, t.ISEC, false, 0.0f, ierr);
        EXPECT_EQ(ierr, 0);
    });
    ASSERT_EQ(status, 0) << read_file(dir / "console.txt");
    const std::string log = postcase::post_log(dir);
    EXPECT_TRUE(has_line(log, " Post-processing step of no length at tcum =      4.00: the units keep their state")) << log;
    EXPECT_EQ(log.find("Error"), std::string::npos) << log;
    for (int k : {1, 4}) expect_water_unit(dir, c, k);
}
