// Parameter estimation end to end on a steady strip recharged from above and
// held at 10 m in its first column: heads 10 + 0.1(9.5(j-1) - (j-1)^2/2)/F at
// transmissivity 100 F, measured for F = 2 at columns 3, 5, 8 and 10. The
// estimation must find F = 2 from F = 1, whatever the process count, and the
// sensitivity, single-evaluation, recharge and batch-file variants must give
// the numbers the model implies.
#include <cmath>
#include <fstream>
#include <sstream>

#include "model_case.hpp"
#include "vesk_vgf_lib.hpp"

namespace {

using namespace modeltest;

const std::string kSettings = "10 0.01 0.0 0 0 1.0 0.0 0 0.001 0.0 3 0.0";
const std::string kParameter = "1 KD 1 1 1.0 1.1 0.0001 10.0 10.0 1 1";

// A copy of the case with lines of model.pst replaced.
fs::path pest_case(const std::vector<std::pair<std::string, std::string>>& edits, const std::string& tag = "pest1d") {
    const fs::path dir = copy_case("pest1d", tag);
    std::string pst = read_file(dir / "model.pst");
    for (const auto& [from, to] : edits) {
        const std::size_t p = pst.find(from);
        EXPECT_NE(p, std::string::npos) << from;
        if (p != std::string::npos) pst.replace(p, from.size(), to);
    }
    std::ofstream(dir / "model.pst") << pst;
    return dir;
}

// Data lines of the progress log: cycle, perturbed parameter, line-search
// run, objective function and the factor.
struct Progress {
    int it, gd, ls;
    double tj, factor;
};
std::vector<Progress> progress(const fs::path& file) {
    std::vector<Progress> rows;
    std::istringstream in(read_file(file));
    for (std::string l; std::getline(in, l);) {
        std::istringstream w(l);
        Progress p{};
        if (w >> p.it >> p.gd >> p.ls >> p.tj >> p.factor) rows.push_back(p);
    }
    return rows;
}

// The head of column j of the strip at transmissivity 100 F.
double strip_head(int j, double F) { return 10.0 + 0.1 * (9.5 * (j - 1) - 0.5 * (j - 1) * (j - 1)) / F; }

// The objective of one run at transmissivity 100 F against the heads
// measured for F = 2, each difference D passed through the rule of the
// acceptable residual A (inside the band it counts nothing, beyond it only
// its excess; a negative A drops differences beyond |A|).
double strip_objective(double F, double A) {
    double tj = 0.0;
    for (int j : {3, 5, 8, 10}) {
        double d = strip_head(j, F) - strip_head(j, 2.0);
        if (A >= 0.0) {
            d = std::fabs(d) < A ? 0.0 : d > A ? d - A : d < -A ? d + A : d;
        } else if (std::fabs(d) > -A) {
            d = 0.0;
        }
        tj += d * d;
    }
    return tj;
}

// The variance of the log factor that cycle 1 reports: the objective of
// its estimate F = 1 over the n - p = 3 degrees of freedom, over the normal
// matrix of the sensitivities by the forward step of the factor (x 1.1).
double first_cycle_variance() {
    double jqj = 0.0;
    for (int j : {3, 5, 8, 10}) {
        const double s = (strip_head(j, 1.1) - strip_head(j, 1.0)) / std::log(1.1);
        jqj += s * s;
    }
    return strip_objective(1.0, 0.0) / 3.0 / jqj;
}

std::vector<double> numbers_after(const std::string& text, const std::string& key, int n) {
    const std::size_t p = text.find(key);
    std::vector<double> v;
    if (p == std::string::npos) return v;
    std::istringstream in(text.substr(p + key.size()));
    for (double x; n-- > 0 && in >> x;) v.push_back(x);
    return v;
}

// The estimation of the strip, its logs in PEST.
void expect_estimate_in(const RunResult& r, const fs::path& pest, const std::string& suffix) {
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_NE(r.console.find("Process stopped, less than 0.001 of vector length"), std::string::npos) << r.console;
    const std::vector<Progress> p = progress(pest / ("log_pest_progress_gv2005" + suffix + ".txt"));
    ASSERT_EQ(p.size(), 9u);  // the initial run, then per cycle a perturbed run and a line search
    EXPECT_NEAR(p[0].tj, 12.445, 1e-6);
    EXPECT_NEAR(p[1].tj, 8.3309, 1e-4);
    EXPECT_EQ(p[1].gd, 1);
    const double factors[4] = {1.6891, 1.9881, 2.0005, 1.99997};
    for (int c = 0; c < 4; ++c) {
        const Progress& ls = p[static_cast<std::size_t>(2 + 2 * c)];
        EXPECT_EQ(ls.it, c + 1);
        EXPECT_EQ(ls.ls, 1);
        EXPECT_NEAR(ls.factor, factors[c], c == 3 ? 1e-5 : 1e-4) << "cycle " << c + 1;
    }
    const std::string eff = read_file(pest / ("log_pest_efficiency_gv2005" + suffix + ".txt"));
    EXPECT_NE(eff.find("  0.1244500E+02  0.3527747E+01  0.3111250E+01"), std::string::npos) << eff;
    const std::string log = read_file(pest / ("log_pest_gv2005" + suffix + ".txt"));
    // Cycle 1: covariance phi/(n-1)/JQJ and the 96% limits of the factor.
    const double var = first_cycle_variance();
    const std::size_t c1 = log.find("KD0000100001001  0.");
    ASSERT_NE(c1, std::string::npos) << log;
    EXPECT_NEAR(std::stod(log.substr(c1 + 16, 15)), var, 1e-5);
    const std::vector<double> lim = numbers_after(log.substr(log.find("Confidence Limits (96%):")), "KD0000100001001", 3);
    ASSERT_EQ(lim.size(), 3u);
    EXPECT_NEAR(lim[1], 1.6891, 1e-4);
    EXPECT_NEAR(lim[0], lim[1] * std::exp(-1.96 * std::sqrt(var)), 1e-5);
    EXPECT_NEAR(lim[2], lim[1] * std::exp(1.96 * std::sqrt(var)), 1e-5);
}

void expect_estimate(const RunResult& r, const std::string& suffix) {
    expect_estimate_in(r, r.dir / "results" / "pest", suffix);
}

TEST(Pest1d, EstimatesTheTransmissivityFactor) {
    const RunResult r = run_in(pest_case({}), "model.nam -vpest model.pst");
    expect_estimate(r, "");
    // The zones are kept for the next run, the factors of every cycle written.
    EXPECT_TRUE(fs::exists(r.dir / "results" / "PARAM_DUMP_VPEST.DAT"));
    // Its counts follow labels that fill 22 characters text first.
    const std::vector<std::string> dump = vesk_test::read_lines(r.dir / "results" / "PARAM_DUMP_VPEST.DAT");
    ASSERT_GE(dump.size(), 5u);
    for (std::size_t k = 0; k < 3; ++k) {
        const char* const label[] = {"NUMBER-OF-COLUMNS:    ", "NUMBER-OF-ROWS:       ", "NUMBER-OF-PARAMETERS: "};
        ASSERT_EQ(dump[2 + k].size(), 32u) << dump[2 + k];
        EXPECT_EQ(dump[2 + k].substr(0, 22), label[k]);
        EXPECT_GE(std::stoi(dump[2 + k].substr(22)), 1) << dump[2 + k];
    }
    EXPECT_TRUE(fs::exists(r.dir / "results" / "PEST" / "FACTORS4" / "KD0000100001.VGF"));
    EXPECT_TRUE(fs::exists(r.dir / "results" / "pest" / "parameters_cycle1" / "KD_l1.vgf"));

    // A rerun in the same folder reads the zones back and estimates alike.
    const RunResult again = run_in(r.dir, "model.nam -vpest model.pst");
    EXPECT_NE(again.console.find("Read zones assigned to parameters from the file:"), std::string::npos) << again.console;
    expect_estimate(again, "");
}

// The strip as a run file: the estimation block follows the module blocks,
// its zone a constant; the grid comes from the run file's window.
void write_strip_boundary(const fs::path& file) {
    VESK_VGF::VGFOBJECT v;
    VESK_VGF::VGFNULLIFY(v);
    v.IPREC = 4;
    v.NCOL = 10;
    v.NROW = 4;
    v.XMIN = 0.0;
    v.YMIN = 0.0;
    v.DX = 100.0;
    v.DY = 100.0;
    v.XMAX = 1000.0;
    v.YMAX = 400.0;
    v.NODATA = -9999.0;
    ASSERT_TRUE(VESK_VGF::VGFALLOCATEX(v));
    for (int i = 1; i <= 4; ++i) {
        for (int j = 1; j <= 10; ++j) v.X(j, i) = j == 1 ? -1.0 : 1.0;
    }
    const int saved = VESK_VGF::VGFWRITEMODE;
    VESK_VGF::VGFWRITEMODE = 1;
    ASSERT_TRUE(VESK_VGF::VGFWRITE(v, file.string()));
    VESK_VGF::VGFWRITEMODE = saved;
    VESK_VGF::VGFDEALLOCATEX(v);
}

fs::path pest_runfile_case(const std::string& settings, const std::string& solver = "50 50 1.0E-8 1.0E-8 1.0") {
    const fs::path dir = scratch("pest1d_run");
    fs::copy(cases_dir() / "pest1d" / "meas.vpf", dir / "meas.vpf");
    write_strip_boundary(dir / "ibound.vgf");
    vesk_test::write_file(dir / "strip.run",
                          "out\n1 1 1 0 1 0 0 1\nmeas.vpf 1 1 2 3 4 0\n1 1 0 0 0\n" + solver + "\n"
                          "0 0 1000 400 100 0\nNOT READ\n"
                          "1 0 (bnd)\n1 1 0 (shd)\n1 0 (kdw)\n1 0 (rch)\n1 0 (pst) estimation\n"
                          "0 0 1000 400\nMODULES\n"
                          "1 (bnd)\n1,1,0,.\\ibound.vgf\n1 (shd)\n1,1,0,10.0\n1 (kdw)\n1,1,0,100.0\n"
                          "1 (pst)\n" + settings + "\n" + kParameter + "\n1\n1\n"
                          "PERIODS\n1 0.0 STEADY-STATE 1\n1 (rch)\n1,1,0,1.0\n");
    return dir;
}

TEST(Pest1d, RunFileEstimatesAsTheNameFile) {
    const fs::path dir = pest_runfile_case(kSettings);
    const RunResult r = run_in(dir, "strip.run");
    // The run file's output folder takes the place of the name file's
    // result folder.
    expect_estimate_in(r, dir / "out" / "pest", "");
    EXPECT_NE(r.console.find("Succesfully TRANSLATED"), std::string::npos);

    // Sensitivity run: the Jacobian of the name-file form.
    const RunResult s = run_in(pest_runfile_case("0 0.01 0.0 0 0 1.0 0.0 0 0.001 0.0 3 0.0"), "strip.run");
    ASSERT_EQ(s.status, 0) << s.console;
    const std::string jac = s.text("out/pest/log_jacobian_gv2005.txt");
    const std::vector<double> tot = numbers_after(jac, "TOTAL,", 1);
    ASSERT_EQ(tot.size(), 1u) << jac;
    EXPECT_NEAR(tot[0], 12.781, 1e-3);
}

// Zones of a run file are cells of the whole grid: its estimation block is
// refused in a partitioned run, before anything is translated.
TEST(Pest1d, RunFileEstimationIsRefusedOnTwoProcesses) {
    const fs::path dir = pest_runfile_case(kSettings, "-50 200 1.0E-10 1.0E-8 1.0");
    vesk_test::ProgramRun p =
        vesk_test::run_program(dir, VESK_MPIEXEC, "-n 2 '" + std::string(VESK_EXE) + "' strip.run");
    EXPECT_EQ(p.status, 1) << p.console;
    EXPECT_NE(p.console.find("Unsupported VUV feature : VPEST"), std::string::npos) << p.console;
    EXPECT_FALSE(fs::exists(dir / "out" / "pest"));
}

TEST(Pest1d, PartitionedRunEstimatesAsTheSerialOne) {
    const fs::path dir = pest_case({});
    vesk_test::ProgramRun p =
        vesk_test::run_program(dir, VESK_MPIEXEC, "-n 2 '" + std::string(VESK_EXE) + "' par.nam -vpest model.pst");
    RunResult r;
    r.status = p.status;
    r.console = p.console;
    r.dir = dir;
    // The master keeps the logs, under its own process name.
    expect_estimate(r, "_p000");
    EXPECT_FALSE(fs::exists(dir / "results" / "pest" / "log_pest_gv2005_p001.txt"));
    // Run by run, objective and factor are those of the serial run.
    const RunResult serial = run_in(pest_case({}, "pest1d_serial"), "model.nam -vpest model.pst");
    ASSERT_EQ(serial.status, 0) << serial.console;
    const std::vector<Progress> a = progress(serial.dir / "results" / "pest" / "log_pest_progress_gv2005.txt");
    const std::vector<Progress> b = progress(dir / "results" / "pest" / "log_pest_progress_gv2005_p000.txt");
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(b[i].tj, a[i].tj, 1e-6 * std::max(1.0, std::fabs(a[i].tj))) << "run " << i + 1;
        EXPECT_NEAR(b[i].factor, a[i].factor, 1e-6 * std::max(1.0, std::fabs(a[i].factor))) << "run " << i + 1;
    }
}

TEST(Pest1d, SensitivityRunWritesTheJacobianAndStops) {
    const RunResult r = run_in(pest_case({{kSettings, "0 0.01 0.0 0 0 1.0 0.0 0 0.001 0.0 3 0.0"}}), "model.nam -vpest model.pst");
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_EQ(count_of(r.console, "Initial simulation") + count_of(r.console, "Derivatives by Forward"), 2u);
    const std::string jac = r.text("results/pest/log_jacobian_gv2005.txt");
    const double expect[4] = {-1.6215, -2.8615, -4.0061, -4.2922};
    for (int i = 0; i < 4; ++i) {
        const std::vector<double> v = numbers_after(jac, "Measure" + std::to_string(i + 1) + "_vpf1,", 1);
        ASSERT_EQ(v.size(), 1u) << jac;
        EXPECT_NEAR(v[0], expect[i], 1e-4);
    }
    const std::vector<double> tot = numbers_after(jac, "TOTAL,", 1);
    ASSERT_EQ(tot.size(), 1u);
    EXPECT_NEAR(tot[0], 12.781, 1e-3);
    EXPECT_TRUE(fs::exists(r.dir / "results" / "pest" / "COVARIANCE_0.TXT"));
}

TEST(Pest1d, SingleEvaluationReportsTheObjectiveFunction) {
    const RunResult r = run_in(pest_case({{kSettings, "-1 0.01 0.0 0 0 1.0 0.0 0 0.001 0.0 3 0.0"}}), "model.nam -vpest model.pst");
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_TRUE(has_line(r.console, "TOTAL Objective Function Value : 12.44500")) << r.console;
    EXPECT_TRUE(has_line(r.console, "MEAN Objective Function Value  : 3.111250 (n=4)"));
    EXPECT_TRUE(has_line(r.console, "Goodness of Fit:                 1.000000 (n=4)"));
    EXPECT_EQ(count_of(r.console, "Adjusting Parameter"), 0u);
}

TEST(Pest1d, RechargeFactorWithoutTransformation) {
    const RunResult r = run_in(pest_case({{kParameter, "1 RE 1 1 1.0 1.1 0.0001 10.0 10.0 1 0"}}), "model.nam -vpest model.pst");
    ASSERT_EQ(r.status, 0) << r.console;
    const std::vector<Progress> p = progress(r.dir / "results" / "pest" / "log_pest_progress_gv2005.txt");
    ASSERT_EQ(p.size(), 5u);
    EXPECT_NEAR(p[2].factor, 0.5, 1e-5);  // halving the recharge is what doubling T does
}

// The fraction of a zone cell's value is the cell's share for the codes that
// take shares (KD among them) and not for the others (recharge, RE): the
// dump keeps 0.25 for a KD zone of 1.25 and 1 for an RE zone of 1.25.
TEST(Pest1d, AZoneFractionIsTheCellShareOnlyForTheCodesThatTakeShares) {
    const struct {
        const char* code;
        const char* zone;
        double share;
    } cases[] = {{"KD", "1.25", 0.25}, {"RE", "1.25", 1.0}, {"KD", "1", 1.0}};
    for (const auto& c : cases) {
        const std::string tag = std::string("pest1d_share_") + c.code + "_" + c.zone;
        SCOPED_TRACE(tag);
        const std::string parameter = std::string("1 ") + c.code + " 1 1 1.0 1.1 0.0001 10.0 10.0 1 1";
        const RunResult r = run_in(pest_case({{kSettings, "-1 0.01 0.0 0 0 1.0 0.0 0 0.001 0.0 3 0.0"},
                                              {kParameter, parameter},
                                              {"1\nCONSTANT 1\n", std::string("1\nCONSTANT ") + c.zone + "\n"}},
                                             tag),
                                   "model.nam -vpest model.pst");
        ASSERT_EQ(r.status, 0) << r.console;
        const std::vector<std::string> dump = vesk_test::read_lines(r.dir / "results" / "PARAM_DUMP_VPEST.DAT");
        std::size_t at = 0;
        while (at < dump.size() && dump[at].find("FACTOR") == std::string::npos) ++at;
        ASSERT_LT(at, dump.size());
        int cells = 0;
        for (std::size_t n = at + 1; n < dump.size(); ++n) {
            std::istringstream in(dump[n]);
            int row = 0, col = 0;
            double share = 0.0;
            if (!(in >> row >> col >> share)) break;
            EXPECT_NEAR(share, c.share, 1e-7) << dump[n];
            ++cells;
        }
        EXPECT_EQ(cells, 40);  // the whole grid of 10 x 4 cells
    }
}

TEST(Pest1d, BatchFileValuesJoinTheObjectiveFunction) {
    struct Case {
        const char* targets;  // ITARGET(1), ITARGET(2)
        const char* exitcode;
        int status;
        const char* total;
    } cases[] = {{"0.0 0.0", "0", 0, "TOTAL Objective Function Value : 12.94500"},
                 {"1.0 0.0", "0", 0, "TOTAL Objective Function Value : 12.57000"},
                 {"1.0 0.0", "3", 1, "Batch file sh batch.sh ended with exit status 3"}};
    for (const Case& c : cases) {
        const fs::path dir = pest_case({{kSettings, std::string("-1 0.01 0.0 0 1 ") + c.targets +
                                                        " 0 0.001 0.0 3 0.0\n1.0 \"sh batch.sh\" batch.out"}});
        std::ofstream(dir / "batch.sh") << "printf '2\\n10 4 11\\n5 0 9\\n' > batch.out\nexit " << c.exitcode << "\n";
        const RunResult r = run_in(dir, "model.nam -vpest model.pst");
        ASSERT_EQ(r.status, c.status) << r.console;
        EXPECT_NE(r.console.find(c.total), std::string::npos) << r.console;
        if (c.status != 0) continue;
        EXPECT_NE(r.console.find("(n=6)"), std::string::npos);
        if (std::string(c.targets) == "0.0 0.0") {
            const std::string res = r.text("results/pest/log_pest_residual_0gv2005.txt");
            EXPECT_NE(res.find(std::string(30, ' ') + "         1     10.0000000     11.0000000      0.5000000      "
                                                      "5.0000000      0.5000000      0.5000000"),
                      std::string::npos)
                << res;
        }
    }
}

// A missing estimation file is found before the model is set up (no
// listing is opened) and reported once.
TEST(Pest1d, AMissingEstimationFileStopsOnceBeforeTheModelIsSetUp) {
    const RunResult r = run_in(pest_case({}), "model.nam -vpest nothere.pst");
    EXPECT_EQ(r.status, 1) << r.console;
    EXPECT_EQ(count_of(r.console, "Can not find vpest file: [nothere.pst]"), 1u) << r.console;
    EXPECT_FALSE(fs::exists(r.dir / "model.lst"));
}

TEST(Pest1d, ChangedParameterCountRecreatesTheDump) {
    const RunResult first = run_in(pest_case({{kSettings, "-1 0.01 0.0 0 0 1.0 0.0 0 0.001 0.0 3 0.0"}}), "model.nam -vpest model.pst");
    ASSERT_EQ(first.status, 0) << first.console;
    std::string pst = read_file(first.dir / "model.pst");
    pst.replace(pst.find("\n1\n-1 0.01"), 10, "\n2\n-1 0.01");
    pst.replace(pst.find(kParameter), kParameter.size(), kParameter + "\n1 RE 1 1 1.0 1.1 0.0001 10.0 10.0 2 0");
    std::ofstream(first.dir / "model.pst") << pst;
    const RunResult r = run_in(first.dir, "model.nam -vpest model.pst");
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_NE(r.console.find("NUMBER OF ZONES IN THE PARAM_DUMP_VPEST DOES NOT COINCIDE WITH THE ACTUAL NUMBER OF "
                             "PARAMETERS; FILE IS RECREATED"),
              std::string::npos)
        << r.console;
}

TEST(Pest1d, RunFileLogLineStartsAnEstimationFromTheAcceptedFactor) {
    const RunResult r = run_in(pest_case({}), "model.nam -vpest model.pst");
    ASSERT_EQ(r.status, 0) << r.console;
    std::istringstream log(r.text("results/pest/log_pest_runfile_gv2005.txt"));
    std::string line, last;
    while (std::getline(log, line)) {
        if (line.rfind(" 1 KD", 0) == 0) last = line;
    }
    ASSERT_FALSE(last.empty());
    const fs::path dir = pest_case({{kSettings, "-1 0.01 0.0 0 0 1.0 0.0 0 0.001 0.0 3 0.0"}, {kParameter, last}});
    const RunResult again = run_in(dir, "model.nam -vpest model.pst");
    ASSERT_EQ(again.status, 0) << again.console;
    // The bounds read back as written: 0.0001 stays 0.0001.
    EXPECT_NE(again.console.find("      0.0001000"), std::string::npos) << again.console;
    const std::vector<double> tj = numbers_after(again.console, "TOTAL Objective Function Value :", 1);
    ASSERT_EQ(tj.size(), 1u);
    EXPECT_LT(tj[0], 1e-8);
}

TEST(Pest1d, RefusedEstimationInput) {
    struct Case {
        std::string from, to, message;
    } cases[] = {
        {kSettings, "10 0.01 0.0 0 0 1.0 0.0 5 0.001 0.0 3 0.0", "Select 0 =< ISCALING (5) <= 3"},
        {kSettings, "10 0.01 0.0 0 0 1.0 0.0 0 0.001 0.0 7 0.0", " Select 1 =< Kriging Type (7) <= 6"},
        {kParameter, "1 KD 1 1 1.0 1.0 0.0001 10.0 10.0 1 1", "You can not specify delta alpha eq 1.0 for log-transformed parameters"},
        {kParameter, "1 KD 1 1 1.0 1.0 0.0001 10.0 10.0 1 0", "You can not specify delta alpha eq 1.0 for parameter 1"},
        {kParameter, "1 KD 1 1 1.0 nan 0.0001 10.0 10.0 1 1", "(file model.pst, record 9)"},
        {kParameter, "1 EX 1 1 1.0 1.1 0.0001 10.0 10.0 1 1\nrun.sh", "an active EX parameter scales nothing"},
        {kParameter, "1 KD 1 0 1.0 1.1 0.0001 10.0 10.0 1 1", "the zone number (IZONE) must be at least 1"},
        // Grids refused on their own lines, before their rasters take the
        // memory: beyond 16-bit rows, an extent that does not hold the
        // cells, cell edges the file cannot hold.
        {"10 4 1 1", "12 31432564 1 1",
         "Grids of more than 32767 columns or rows cannot carry parameter zones (file model.pst, record 2)"},
        {"10 4 1 1", "12 4 1 1", "where the grid line gives 12 x 4 (file model.pst, record 4)"},
        {"10 4 1 1\n0.0 0.0 1000.0 400.0 0", "30000 4 1 1\n0.0 0.0 1000.0 400.0 1",
         "The cell edges of 30000 columns and 4 rows exceed what the file can hold (file model.pst, record 3)"},
        // A zone array whose values lie beyond every integer names no zone;
        // a parameter's zone at the end of the int range, one no cell holds
        // (it sized a table of the zone numbers up to it: gigabytes).
        {"1\nCONSTANT 1\n", "1\nCONSTANT 1e28\n", "Nothing to do"},
        {kParameter, "1 KD 1 2147483647 1.0 1.1 0.0001 10.0 10.0 1 1", "Nothing to do"},
        // Counts of records far beyond the file's, refused on their records.
        {"1\n" + kSettings, "555555551\n" + kSettings,
         "The number of parameters (555555551) exceeds what the file can hold (file model.pst, record 7)"},
        {kSettings, "10 0.01 0.0 2000000000 0 1.0 0.0 0 0.001 0.0 3 0.0",
         "The number of periods (2000000000) exceeds what the file can hold (file model.pst, record 8)"},
        {kSettings, "10 0.01 0.0 0 2000000000 1.0 0.0 0 0.001 0.0 3 0.0",
         "The number of batch files (2000000000) exceeds what the file can hold (file model.pst, record 8)"},
    };
    for (const Case& c : cases) {
        const RunResult r = run_in(pest_case({{c.from, c.to}}), "model.nam -vpest model.pst");
        EXPECT_EQ(r.status, 1) << c.to << "\n" << r.console;
        EXPECT_NE(r.console.find(c.message), std::string::npos) << c.to << "\n" << r.console;
    }
}

}  // namespace

namespace {

// Recharge read anew in each of two steady periods, 2 mm/d then 1 mm/d (the
// last period is the strip of the other cases). The factor of the perturbed
// run scales each period's recharge as read, so the periods' recharge keeps
// its ratio 2 whatever the run; a base part kept from the first run's last
// period would mix the periods.
TEST(Pest1d, RechargeReadEachPeriodIsScaledAsRead) {
    const fs::path dir = pest_case({{kSettings, "0 0.01 0.0 0 0 1.0 0.0 0 0.001 0.0 3 0.0"},
                                    {kParameter, "1 RE 1 1 1.0 1.1 0.0001 10.0 10.0 1 0"}});
    std::ofstream(dir / "model.dis") << "1 4 10 2 4 2\n0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 10.0\nCONSTANT 0.0\n"
                                        "1.0 1 1.0 SS\n1.0 1 1.0 SS\n";
    std::ofstream(dir / "model.rch") << "1 0\n1\nCONSTANT 0.002\n1\nCONSTANT 0.001\n";
    std::ofstream(dir / "model.oc") << "PERIOD 1 STEP 1\n  PRINT BUDGET\nPERIOD 2 STEP 1\n  PRINT BUDGET\n";
    const RunResult r = run_in(dir, "model.nam -vpest model.pst");
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_EQ(count_of(r.console, "Initial simulation") + count_of(r.console, "Derivatives by Forward"), 2u);
    // The listing is the last run's: the one with factor 1.1.
    EXPECT_NE(r.console.find("Param. 1[RE0000100001001,RE,n=40,f=1.1000000,ils=1]"), std::string::npos) << r.console;
    const std::vector<BudgetTable> t = read_budget_tables(dir / "model.lst");
    ASSERT_EQ(t.size(), 2u);
    const double p1 = t[0].in.at("RECHARGE"), p2 = t[1].in.at("RECHARGE");
    EXPECT_NEAR(p1, 1.1 * 0.002 * 36 * 1e4, 1e-3);
    EXPECT_NEAR(p2, 1.1 * 0.001 * 36 * 1e4, 1e-3);
}

// A well rate factor scales the wells as a period reads them; a period that
// keeps the last period's wells keeps their scaled rates as they are.
TEST(Pest1d, WellRatesKeptFromTheLastPeriodAreScaledOnce) {
    const fs::path dir = pest_case({{kSettings, "0 0.01 0.0 0 0 1.0 0.0 0 0.001 0.0 3 0.0"},
                                    {kParameter, "1 QR 1 1 1.0 1.1 0.0001 10.0 10.0 1 0"}},
                                   "pest1d_kept_wells");
    std::ofstream(dir / "model.dis") << "1 4 10 2 4 2\n0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 10.0\nCONSTANT 0.0\n"
                                        "1.0 1 1.0 SS\n1.0 1 1.0 SS\n";
    std::ofstream(dir / "model.rch") << "1 0\n1\nCONSTANT 0.001\n-1\n";
    std::ofstream(dir / "model.wel") << "1 0 AUXILIARY SUB WSUBSYS SUB\n1\n1 2 8 -50.0 1\n-1\n";
    std::ofstream(dir / "model.nam", std::ios::app) << "WEL          16  model.wel\n";
    std::ofstream(dir / "model.oc") << "PERIOD 1 STEP 1\n  PRINT BUDGET\nPERIOD 2 STEP 1\n  PRINT BUDGET\n";
    const RunResult r = run_in(dir, "model.nam -vpest model.pst");
    ASSERT_EQ(r.status, 0) << r.console;
    // The listing is the last run's: the one with factor 1.1.
    const std::vector<BudgetTable> t = read_budget_tables(dir / "model.lst");
    ASSERT_EQ(t.size(), 2u);
    EXPECT_NEAR(t[0].out.at("WELLS"), 1.1 * 50.0, 1e-3);
    EXPECT_NEAR(t[1].out.at("WELLS"), 1.1 * 50.0, 1e-3);
}

// A factor that takes a value beyond what the array holds stops the run at
// once, naming the parameter, the array and the cell.
TEST(Pest1d, FactorTurningAValueInfiniteStops) {
    const RunResult r = run_in(pest_case({{kSettings, "-1 0.01 0.0 0 0 1.0 0.0 0 0.001 0.0 3 0.0"},
                                          {kParameter, "1 KD 1 1 1.0E37 1.1 0.0001 1.0E38 10.0 1 0"}}),
                               "model.nam -vpest model.pst");
    EXPECT_EQ(r.status, 1) << r.console;
    EXPECT_NE(r.console.find("Parameter 1 (KD, ils=1, zone=1) with factor "), std::string::npos) << r.console;
    EXPECT_NE(r.console.find("of the KD array at column 1, row 1, layer 1 into an infinite value"), std::string::npos)
        << r.console;
    EXPECT_EQ(r.console.find("Normal termination"), std::string::npos);
}

// Started from another folder, the model keeps its result folder: the logs
// and rasters of the estimation lie under the model's own "results".
TEST(Pest1d, ResultFolderIsTheModelsWhereverTheRunStarts) {
    const fs::path dir = pest_case({});
    const fs::path top = scratch("pest1d_top");
    fs::rename(dir, top / "strip");
    std::string pst = read_file(top / "strip" / "model.pst");
    pst.replace(pst.find("meas.vpf"), 8, "strip/meas.vpf");
    std::ofstream(top / "model.pst") << pst;
    const RunResult r = run_in(top, "strip/model.nam -vpest model.pst");
    expect_estimate_in(r, top / "strip" / "results" / "pest", "");
    EXPECT_TRUE(fs::exists(top / "strip" / "results" / "pest" / "parameters_cycle1" / "KD_l1.vgf"));
    EXPECT_FALSE(fs::exists(top / "results"));
}

// A measurement of 400 digits makes an objective beyond the single-precision
// range: the efficiency log still holds numbers in every column, never an
// infinity (its mean root once overflowed to "Infinity").
TEST(Pest1d, AHugeMeasurementLeavesNoInfinityInTheEfficiencyLog) {
    const fs::path dir = pest_case({}, "pest1d_huge");
    std::string vpf = read_file(dir / "meas.vpf");
    const std::string first = "250.0 350.0 1 10.85";
    const std::size_t at = vpf.find(first);
    ASSERT_NE(at, std::string::npos);
    vpf.replace(at, first.size(), "250.0 350.0 1 " + std::string(400, '9'));
    std::ofstream(dir / "meas.vpf") << vpf;
    const RunResult r = run_in(dir, "model.nam -vpest model.pst");
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string eff = read_file(r.dir / "results" / "pest" / "log_pest_efficiency_gv2005.txt");
    std::istringstream in(eff);
    int data = 0;
    for (std::string l; std::getline(in, l);) {
        if (l.find("TJ") != std::string::npos || l.find("(L") != std::string::npos) continue;
        ++data;
        std::istringstream w(l);
        int fields = 0;
        for (std::string f; w >> f;) {
            ++fields;
            EXPECT_EQ(f.find_first_of("IiNn"), std::string::npos) << "not a number: " << f << "\n" << eff;
        }
        EXPECT_TRUE(fields == 3 || fields == 6) << l;
    }
    EXPECT_GE(data, 2) << eff;
}

// A count of measurement files far beyond the lines of the estimation file
// is refused while its record is read, naming the file and record, instead
// of reserving memory for two thousand million files first.
TEST(Pest1d, AHugeCountOfMeasurementFilesIsRefusedNamingTheFile) {
    const RunResult r = run_in(pest_case({{"1\nmeas.vpf", "2147483647\nmeas.vpf"}}, "pest1d_count"),
                               "model.nam -vpest model.pst");
    EXPECT_EQ(r.status, 1) << r.console;
    EXPECT_NE(r.console.find("The number of measurement files (2147483647) exceeds what the file can hold (file "),
              std::string::npos)
        << r.console;
    EXPECT_NE(r.console.find("model.pst, record 5)"), std::string::npos) << r.console;
    EXPECT_EQ(r.console.find("more memory"), std::string::npos) << r.console;
}

}  // namespace

namespace {

// A zone array read from the estimation file spans its control record and
// its rows: a refusal after it names the line where the reading stopped, not
// a line counted as if the array were one record. Records 11-15 hold the
// first zone's array; the entries the zone count asks for run out after it.
TEST(Pest1d, ARefusalAfterAZoneArrayNamesItsTrueRecord) {
    std::string rows;
    for (int r = 0; r < 4; ++r) rows += "1 1 1 1 1 1 1 1 1 1\n";
    struct Case {
        std::string zones, message;
    } cases[] = {
        {"2\nINTERNAL 1.0 (FREE) 0\n" + rows, "Zone entry 2 missing (file model.pst, record 15)"},
        {"3\nINTERNAL 1.0 (FREE) 0\n" + rows + "CONSTANT 2\n", "Zone entry 3 missing (file model.pst, record 16)"},
    };
    for (const Case& c : cases) {
        const RunResult r =
            run_in(pest_case({{"1\nCONSTANT 1\n", c.zones}}, "pest1d_zonerec"), "model.nam -vpest model.pst");
        EXPECT_EQ(r.status, 1) << c.zones << "\n" << r.console;
        EXPECT_NE(r.console.find(c.message), std::string::npos) << c.zones << "\n" << r.console;
    }
}

}  // namespace

namespace {

// A zone count far beyond the records of the estimation file is refused
// while its record is read, naming the file and record, instead of making
// room for two thousand million zone entries first.
TEST(Pest1d, AHugeCountOfZonesIsRefusedNamingTheFile) {
    const RunResult r = run_in(pest_case({{"1\nCONSTANT 1\n", "2147483647\nCONSTANT 1\n"}}, "pest1d_nzone"),
                               "model.nam -vpest model.pst");
    EXPECT_EQ(r.status, 1) << r.console;
    EXPECT_NE(r.console.find("The number of zones (2147483647) exceeds what the file can hold (file "),
              std::string::npos)
        << r.console;
    EXPECT_NE(r.console.find("model.pst, record 10)"), std::string::npos) << r.console;
    EXPECT_EQ(r.console.find("more memory"), std::string::npos) << r.console;
}

}  // namespace

namespace {

// A zone number is any integer: a large one (within the whole numbers a
// zone array holds), held by the zone array and the parameter alike,
// estimates as zone 1 does, cycle by cycle.
TEST(Pest1d, ALargeZoneNumberEstimatesAsZoneOne) {
    const RunResult one = run_in(pest_case({}, "pest1d_zone1"), "model.nam -vpest model.pst");
    ASSERT_EQ(one.status, 0) << one.console;
    for (const char* zone : {"5000000", "16777216"}) {
        const RunResult big = run_in(
            pest_case({{kParameter, "1 KD 1 " + std::string(zone) + " 1.0 1.1 0.0001 10.0 10.0 1 1"},
                       {"1\nCONSTANT 1\n", "1\nCONSTANT " + std::string(zone) + "\n"}},
                      std::string("pest1d_zone") + zone),
            "model.nam -vpest model.pst");
        ASSERT_EQ(big.status, 0) << zone << "\n" << big.console;
        const std::vector<Progress> a = progress(one.dir / "results" / "pest" / "log_pest_progress_gv2005.txt");
        const std::vector<Progress> b = progress(big.dir / "results" / "pest" / "log_pest_progress_gv2005.txt");
        ASSERT_EQ(a.size(), 9u);
        ASSERT_EQ(b.size(), a.size()) << zone;
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(b[i].tj, a[i].tj) << zone << " row " << i;
            EXPECT_EQ(b[i].factor, a[i].factor) << zone << " row " << i;
        }
    }
}

// The iteration count is a limit, not a size: the largest one runs the same
// estimation as ten cycles, which stops once its steps are small enough.
TEST(Pest1d, TheLargestIterationCountEstimatesAsTenCycles) {
    const RunResult r = run_in(pest_case({{kSettings, "2147483647 0.01 0.0 0 0 1.0 0.0 0 0.001 0.0 3 0.0"}},
                                         "pest1d_niter"),
                               "model.nam -vpest model.pst");
    expect_estimate(r, "");
}

}  // namespace

namespace {

// A run file's estimation block counts its parameter lines on its heading
// line: a negative count is refused naming the run file and that line, not
// left to a container that cannot be made that long.
TEST(Pest1d, RunFileBlockWithANegativeParameterCountIsRefused) {
    const fs::path dir = pest_runfile_case(kSettings);
    std::string run = read_file(dir / "strip.run");
    run.replace(run.find("1 (pst)\n"), 8, "-1010 (pst)\n");
    vesk_test::write_file(dir / "strip.run", run);
    const RunResult r = run_in(dir, "strip.run");
    EXPECT_EQ(r.status, 1) << r.console;
    EXPECT_NE(r.console.find("The number of parameters (-1010) may not be negative (file "), std::string::npos)
        << r.console;
    EXPECT_NE(r.console.find("strip.run, record 21)"), std::string::npos) << r.console;
    EXPECT_EQ(r.console.find("max_size"), std::string::npos) << r.console;
}

}  // namespace

namespace {

double single_run_objective(const fs::path& dir) {
    const RunResult r = run_in(dir, "model.nam -vpest model.pst");
    EXPECT_EQ(r.status, 0) << r.console;
    const std::vector<double> tj = numbers_after(r.console, "TOTAL Objective Function Value :", 1);
    EXPECT_EQ(tj.size(), 1u) << r.console;
    return tj.empty() ? -1.0 : tj[0];
}

// A parameter scales only its share of a zone cell: with share s and factor
// F the cell's transmissivity becomes 100 (1 - s + s F), whatever the
// transformation the factor is estimated in.
TEST(Pest1d, SingleEvaluationScalesTheZoneShareOfEachCell) {
    const struct {
        const char* parameter;
        const char* zone;
        double share, factor;
    } cases[] = {
        {"1 KD 1 1 2.0 1.1 0.0001 10.0 10.0 1 0", "1.5", 0.5, 2.0},
        {"1 KD 1 1 4.0 1.1 0.0001 10.0 10.0 1 2", "1.5", 0.5, 4.0},
        {"1 KD 1 1 3.0 1.1 0.0001 10.0 10.0 1 1", "1", 1.0, 3.0},
        {"1 KD 1 1 3.0 1.1 0.0001 10.0 10.0 1 2", "1.25", 0.25, 3.0},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.parameter) + " on zone " + c.zone);
        const fs::path dir = pest_case({{kSettings, "-1 0.01 0.0 0 0 1.0 0.0 0 0.001 0.0 3 0.0"},
                                        {kParameter, c.parameter},
                                        {"1\nCONSTANT 1\n", std::string("1\nCONSTANT ") + c.zone + "\n"}},
                                       "pest1d_share" + std::to_string(++n));
        const double expect = strip_objective(1.0 - c.share + c.share * c.factor, 0.0);
        EXPECT_NEAR(single_run_objective(dir), expect, 1e-5 * std::max(1.0, expect));
    }
}

// The acceptable residual of the settings applies to every point, in place
// of the points' own (here none).
TEST(Pest1d, TheSettingsAcceptableResidualAppliesToEveryPoint) {
    int n = 0;
    for (double A : {0.5, -1.6, 2.2}) {
        SCOPED_TRACE(A);
        std::ostringstream settings;
        settings << "-1 0.01 0.0 0 0 1.0 0.0 0 0.001 " << A << " 3 0.0";
        const double expect = strip_objective(1.0, A);
        ASSERT_GT(std::fabs(expect - strip_objective(1.0, 0.0)), 0.1);
        EXPECT_NEAR(single_run_objective(pest_case({{kSettings, settings.str()}}, "pest1d_dres" + std::to_string(++n))), expect,
                    1e-5 * std::max(1.0, expect));
    }
}

}  // namespace
