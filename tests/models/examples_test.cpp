// The run-file example of examples/polder, run as the README runs it: the
// series it writes at its measurement points hold the heads the run saves in
// its head rasters, and the mean of the measured heads of each period.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>
#include <sstream>

#include "model_case.hpp"
#include "raster_probe.hpp"
#include "salt_balance.hpp"

namespace {

using namespace modeltest;

fs::path examples_dir() { return cases_dir().parent_path().parent_path() / "examples"; }


TEST(Examples, PolderRunFileWritesTheHeadsAtItsPoints) {
    const fs::path dir = scratch("polder");
    fs::copy(examples_dir() / "polder", dir, fs::copy_options::recursive);
    const RunResult r = run_in(dir, "polder.run");
    ASSERT_EQ(r.status, 0) << r.console;
    ASSERT_NE(r.console.find("Normal termination"), std::string::npos) << r.console;

    struct Point {
        std::string file;
        double x, y;
        int layer;
        std::vector<double> measured;  // per transient period, -999 for none
    };
    // The means of obs1.txt and obs2.txt over each period (from its date to
    // the next period's; the last period's runs its 30 days, to 20000331,
    // and so holds the measurements of 10 and 20 March).
    const std::vector<Point> points{
        {"vpf1_obs1.txt", 3250.0, 2550.0, 2, {2.25, 2.05, 1.90}},
        {"vpf1_obs2.txt", 2050.0, 3450.0, 1, {-999.0, 2.55, 2.45}},
    };
    const char* const ends[] = {"20000101", "20000131", "20000301"};
    const char* const to_dates[] = {"20000131000000", "20000301000000", "20000331000000"};
    for (const Point& p : points) {
        SCOPED_TRACE(p.file);
        const std::vector<std::string> lines = vesk_test::read_lines(dir / "out" / "timeseries" / p.file);
        ASSERT_EQ(lines.size(), 8u);
        for (std::size_t k = 0; k < 3; ++k) {
            std::istringstream row(lines[5 + k]);
            std::string when;
            double measured = 0.0, computed = 0.0;
            row >> when >> measured >> computed;
            EXPECT_EQ(when, to_dates[k]) << "period " << k + 2;
            const fs::path raster = dir / "out" / "head" /
                                    ("head_" + std::string(ends[k]) + "_l" + std::to_string(p.layer) + ".vgf");
            EXPECT_NEAR(computed, raster_value_at(raster, p.x, p.y), 1e-5) << "period " << k + 2;
            EXPECT_NEAR(measured, p.measured[k], 1e-5) << "period " << k + 2;
        }
    }
    // The well draws the lower layer down while it pumps, less so once the
    // recharge falls back: the head next to it falls month by month.
    const double h_steady = raster_value_at(dir / "out" / "head" / "head_steady-state_l2.vgf", 3250.0, 2550.0);
    const double h_first = raster_value_at(dir / "out" / "head" / "head_20000101_l2.vgf", 3250.0, 2550.0);
    const double h_last = raster_value_at(dir / "out" / "head" / "head_20000301_l2.vgf", 3250.0, 2550.0);
    EXPECT_LT(h_first, h_steady);
    EXPECT_LT(h_last, h_first);
}

// Each example of a model family, run as run-example.sh runs it (in a copy,
// with the arguments of its args file): it ends normally, its listing shows
// that the family's package was read, and every budget it prints closes.
TEST(Examples, EveryFamilyExampleRunsAndItsBudgetsClose) {
    struct Example {
        std::string name;
        std::string package;  // the file type of the family's package
        std::string listing;
    };
    const std::vector<Example> examples{
        {"lake", "LAK", "lake.lst"},     {"mnw", "MNW2", "mnw.lst"}, {"subsidence", "SUB", "subsidence.lst"},
        {"uzf", "UZF", "uzf.lst"},       {"vdf", "VDF", "vdf.lst"},  {"huf", "HUF2", "huf.lst"},
        {"pest", "BCF6", "pest.lst"},    {"coupled", "DXC", "model.lst"},
    };
    for (const Example& e : examples) {
        SCOPED_TRACE(e.name);
        const fs::path dir = scratch("example_" + e.name);
        fs::copy(examples_dir() / e.name, dir, fs::copy_options::recursive);
        std::string args;
        std::ifstream in(dir / "args");
        std::getline(in, args);
        ASSERT_FALSE(args.empty());
        const RunResult r = run_in(dir, args);
        ASSERT_EQ(r.status, 0) << r.console;
        EXPECT_NE(r.console.find("Normal termination"), std::string::npos) << r.console;
        const std::string lst = r.text(e.listing);
        EXPECT_NE(lst.find(" FILE TYPE:" + e.package + " "), std::string::npos) << e.listing;
        // Closed to 0.01 percent, or to round-off where almost nothing flows
        // (the saline column at rest).
        for (const BudgetTable& t : read_budget_tables(dir / e.listing)) {
            const double avg = 0.5 * (t.total_in + t.total_out);
            EXPECT_LE(std::fabs(t.in_minus_out), std::max(1e-4 * avg, 0.1))
                << "period " << t.kper << " step " << t.kstp;
        }
    }
}

// The coupled year: the arable crop is sown within its crop period and
// harvested, and clean rain washes the salt out of the top compartment.
TEST(Examples, CoupledYearGrowsItsCropAndWashesOutTheSalt) {
    const fs::path dir = scratch("example_coupled");
    fs::copy(examples_dir() / "coupled", dir, fs::copy_options::recursive);
    const RunResult r = run_in(dir, "-components model.cmp");
    ASSERT_EQ(r.status, 0) << r.console;
    // The solute model computes over the upper four of the six output
    // compartments: its start-up has nothing to report.
    EXPECT_EQ(r.console.find("Fatal error"), std::string::npos) << r.console;
    EXPECT_EQ(r.console.find("deviation in water balance"), std::string::npos) << r.console;
    // Every column keeps its salt while the rain washes it out.
    saltbal::expect_salt_closes(dir, "the coupled example", 4);
    const std::vector<std::string> crop = vesk_test::read_lines(dir / "vdx" / "crv" / "csv" / "svat_vg_day_0000000001.csv");
    ASSERT_EQ(crop.size(), 366u);
    // Columns: time stamp, unit, td, year, vg, daycrop, dvsind, dvs, ...,
    // daysow (12th), ..., dayharv (21st).
    const auto field = [](const std::string& line, std::size_t n) {
        std::stringstream in(line);
        std::string f;
        for (std::size_t i = 0; i <= n; ++i) std::getline(in, f, ',');
        return std::stod(f);
    };
    double harvested = -9999.0, most_dvs = -9999.0;
    for (std::size_t d = 1; d < crop.size(); ++d) {
        const double day = static_cast<double>(d);
        if (day < 100.0) { EXPECT_EQ(field(crop[d], 11), -9999.0) << "no sowing before the crop period, day " << d; }
        most_dvs = std::max(most_dvs, field(crop[d], 7));
        if (field(crop[d], 20) > 0.0 && harvested < 0.0) harvested = day;
    }
    EXPECT_NEAR(most_dvs, 2.0, 0.02) << "the crop matures";
    EXPECT_GT(harvested, 100.0);
    EXPECT_LE(harvested, 251.0);
    // The crop transpires: from emergence (dvs 0) its relative transpiration
    // (23rd column) lies in [0, 1], and in the wet spring, before the root
    // zone dries out in June, it is not held back. The storage-organ yield
    // (70th column) at harvest is above 0 and below the potential one (69th).
    int spring_days = 0;
    double spring_trel = 0.0, yield = -1.0, potential = -1.0;
    for (std::size_t d = 1; d < crop.size(); ++d) {
        const double dvs = field(crop[d], 7), trel = field(crop[d], 22);
        if (dvs >= 0.0 && trel > -9998.0) {
            EXPECT_GE(trel, 0.0) << "day " << d;
            EXPECT_LE(trel, 1.0) << "day " << d;
            if (d <= 150) {
                ++spring_days;
                spring_trel += trel;
            }
        }
        if (static_cast<double>(d) == harvested) {
            yield = field(crop[d], 69);
            potential = field(crop[d], 68);
        }
    }
    ASSERT_GT(spring_days, 10) << "the crop emerges in the spring";
    EXPECT_GT(spring_trel / spring_days, 0.95) << "a well-watered young crop transpires at its potential";
    EXPECT_GT(yield, 0.0);
    EXPECT_LT(yield, potential) << "the dry summer costs yield";
    // Its own input draws no warnings: a weather record for every day of
    // 2001 and no other, and a time file whose blocks the daily steps meet.
    const std::vector<std::string> log = vesk_test::read_lines(dir / "vdx" / "vdx" / "info" / "info_sim.out");
    ASSERT_FALSE(log.empty());
    for (const std::string& line : log) {
        EXPECT_EQ(line.find("W13"), std::string::npos) << line;
        EXPECT_EQ(line.find("does not exist"), std::string::npos) << line;
    }
    const std::vector<std::string> salt =
        vesk_test::read_lines(dir / "vdx" / "dekanto" / "csv" / "svat_solcon_per_0000000001.csv");
    ASSERT_EQ(salt.size(), 366u);
    const double first = field(salt[1], 4), last = field(salt[365], 4);
    EXPECT_LT(first, 1.0);
    EXPECT_LT(last, 0.1 * first);
    // The console dates its steps in the model's year (the MET file's start
    // time), and the heads of every month's end are saved: the water table
    // under the columns on the free cells 2 and 4 rises above the held 7 m,
    // the held cells stay there.
    EXPECT_EQ(count_lines(r.console, "     Timestep     :     1 : 20010101 00:00:00"), 1u) << r.console;
    EXPECT_EQ(r.console.find(" : 2000"), std::string::npos) << r.console;
    const std::vector<modeltest::HeadLayer> heads = modeltest::read_heads(dir / "model.hds");
    ASSERT_EQ(heads.size(), 12u);
    EXPECT_EQ(heads.front().kstp, 31);
    EXPECT_EQ(heads.back().kstp, 365);
    for (const modeltest::HeadLayer& l : heads) {
        EXPECT_FLOAT_EQ(l.at(1), 7.0f);
        EXPECT_FLOAT_EQ(l.at(3), 7.0f);
        EXPECT_GE(l.at(2), 7.0f) << "step " << l.kstp;
        EXPECT_LT(l.at(2), 7.5f) << "step " << l.kstp;
    }
    EXPECT_GT(heads.back().at(4), 7.05f) << "the wet winter raises the water table";
}

// A measurement file that the points file names is read only when the
// series are written, after the last step: its absence is found before the
// first step, and said to be an absence (not "Cannot create file").
TEST(Examples, PolderWithoutAMeasurementFileStopsBeforeItsFirstStep) {
    const fs::path dir = scratch("polder_noobs");
    fs::copy(examples_dir() / "polder", dir, fs::copy_options::recursive);
    fs::remove(dir / "obs2.txt");
    const RunResult r = run_in(dir, "polder.run");
    EXPECT_EQ(r.status, 1) << r.console;
    EXPECT_EQ(count_lines(r.console, " Measurement file obs2.txt of point obs2 (line 2 of the points of points.vpf) "
                                     "is missing"),
              1u)
        << r.console;
    EXPECT_EQ(r.console.find("Solving:  Stress period"), std::string::npos) << "a time step was solved";
    EXPECT_EQ(r.console.find("Cannot create file"), std::string::npos) << r.console;
}

// The log is the first file the run writes into its output folder: when it
// cannot be made, the message names the folder and the run file's line 1
// that gives it, not the line the translator had come to.
TEST(Examples, PolderWhoseOutputFolderTakesNoLogNamesTheFolder) {
    const fs::path dir = scratch("polder_nolog");
    fs::copy(examples_dir() / "polder", dir, fs::copy_options::recursive);
    // A folder where the log belongs: no user, root included, can open it
    // as a file.
    fs::create_directories(dir / "out" / "log_1.0.txt");
    const RunResult r = run_in(dir, "polder.run");
    EXPECT_EQ(r.status, 1) << r.console;
    const std::string out = (dir / "out").lexically_normal().string();
    EXPECT_EQ(count_lines(r.console, "Cannot open output file " + out + "/log_1.0.txt: Is a directory"), 1u)
        << r.console;
    EXPECT_EQ(count_lines(r.console, "  (the output folder " + out + ", line 1 of run file polder.run)"), 1u)
        << r.console;
    EXPECT_EQ(r.console.find("line 6"), std::string::npos) << r.console;
}

// Rain of 1e40 on the last day but one (a field of two implied decimals:
// 1e38 mm, 1e35 m): its water reaches the salt balance of the columns
// beyond the range of their numbers. The run stops there with the
// unsaturated zone's status, naming the weather record of the step, and no
// result holds a number that is none; the file the fatal balance messages
// send the user to holds them.
TEST(Examples, CoupledYearWithRainBeyondTheNumbersStopsNamingTheWeatherRecord) {
    const fs::path dir = scratch("example_coupled_rain");
    fs::copy(examples_dir() / "coupled", dir, fs::copy_options::recursive);
    const fs::path weather = dir / "vdx" / "mete_svat.inp";
    std::vector<std::string> lines = vesk_test::read_lines(weather);
    // Record 365 holds day 364 (records count from day 0); columns 21-30
    // are the rain.
    ASSERT_GE(lines.size(), 365u);
    std::string& rec = lines[364];
    ASSERT_EQ(rec.substr(0, 15), "    364.0000000");
    rec.replace(20, 10, "      1e40");
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    vesk_test::write_file(weather, text);
    std::map<fs::path, std::string> inputs;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (e.is_regular_file()) inputs[e.path()] = read_file(e.path());
    }

    const RunResult r = run_in(dir, "-components model.cmp");
    EXPECT_EQ(r.status, 9) << r.console;
    EXPECT_EQ(count_of(r.console, "is no finite number"), 1u) << r.console;
    EXPECT_NE(r.console.find("the step's weather is file mete_svat.inp, record 365\n"), std::string::npos) << r.console;
    EXPECT_NE(r.console.find("killing process for labelled error condition"), std::string::npos);
    EXPECT_EQ(r.console.find("E N D   O F   V A D O R E X"), std::string::npos) << "the run does not end as normal";

    // No output of the run holds NaN or an infinity.
    int outputs = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        const auto in = inputs.find(e.path());
        if (in != inputs.end() && in->second == read_file(e.path())) continue;
        ++outputs;
        // A number that is none; the solver's "INFINITY NORM" is a word.
        static const std::regex kNonFinite(R"([\s,;=(][-+]?(nan|inf|infinity)(?=$|[\s,;)])(?!\s+NORM))",
                                           std::regex::icase);
        std::smatch m;
        const std::string body = " " + read_file(e.path());
        EXPECT_FALSE(std::regex_search(body, m, kNonFinite)) << e.path() << " holds \"" << m.str() << "\"";
    }
    EXPECT_GT(outputs, 10) << "the year up to the rain wrote its results";
    const std::string messages = read_file(dir / "vdx" / "MESSAGE.OUT");
    EXPECT_NE(messages.find("Fatal error          Produced by module  CONVHYDR"), std::string::npos) << messages;
    EXPECT_NE(messages.find("*** SIMULATION INTERRUPTED ***"), std::string::npos) << messages;
}

}  // namespace
