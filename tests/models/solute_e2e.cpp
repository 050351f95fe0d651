// Salt in the soil columns end to end through veskflux: coupled runs of the
// flow model and the unsaturated zone with the post-processor and its solute
// model on (run mode 2), all input written here (postvdx_case.hpp).
//
// CTest starts the program once per process count with a filter:
//   solute_e2e --gtest_filter=Solute*Serial*
//   solute_e2e --gtest_filter=Solute*TwoProcesses*
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

#include "postvdx_case.hpp"
#include "salt_balance.hpp"

namespace {

using namespace modeltest;
using postcase::Case;

// The solute model's input for units 1..NU, each a column of NUCP
// compartments with rain of concentration CPR and groundwater CGW below,
// starting from the concentration C0 in every compartment.
void solute_files(Case& c, int nu, int nucp, double cpr, double cgw, double c0, double dqsat) {
    c.files["solute_param_ranges.inp"] = std::to_string(nucp) + "\n";
    std::string params = "2\n" + std::to_string(nucp) + "\ntranspiration concentration factors\n";
    for (int j = 1; j <= nucp; ++j) params += "0.0 ";
    c.files["solute_params.inp"] = params + "\n";
    std::string bnd = std::to_string(nu) + "\nsvat,conpr,congw\n";
    std::string col = std::to_string(nu) + "\nsvat,concentrations\n";
    std::string dq;
    for (int k = 1; k <= nu; ++k) {
        char b[96];
        std::snprintf(b, sizeof b, "%d,%.6f,%.6f\n", k, cpr, cgw);
        bnd += b;
        col += std::to_string(k);
        for (int j = 0; j <= nucp; ++j) {
            std::snprintf(b, sizeof b, ",%.6f", j == 0 ? 0.0 : c0);
            col += b;
        }
        col += "\n";
        std::snprintf(b, sizeof b, "%d %.4f\n", k, dqsat);
        dq += b;
        c.files["DLdra_svat.inp"] += std::to_string(k) + " 1 1 1 1 1 10 10 10 10 10\n";
        c.files["sel_svat_csv.inp"] += std::to_string(k) + "\n";
    }
    c.files["solute_bnd.csv.inp"] = bnd;
    c.files["solute_coliii.csv.inp"] = col;
    c.files["dqsat_svat.inp"] = dq;
}

// A csv file of the solute model as rows of numbers (the time stamp dropped).
std::vector<std::vector<double>> csv_rows(const fs::path& file) {
    std::vector<std::vector<double>> rows;
    const std::vector<std::string> lines = vesk_test::read_lines(file);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::vector<double> r;
        std::stringstream in(lines[i]);
        std::string f;
        std::getline(in, f, ',');
        while (std::getline(in, f, ',')) r.push_back(std::atof(f.c_str()));
        rows.push_back(std::move(r));
    }
    return rows;
}

fs::path dekanto_csv(const fs::path& dir, const std::string& stem, int unit) {
    char name[96];
    std::snprintf(name, sizeof name, "%s_%010d.csv", stem.c_str(), unit);
    const std::vector<fs::path> f = postcase::process_files(dir / "vdx" / "dekanto" / "csv", name);
    return f.empty() ? fs::path() : f.front();
}

// The water of a run: moisture per compartment at the start and after each
// step, and the downward fluxes through the compartment boundaries (m/d),
// from the unit's text profile file.
postcase::Bfo profile_of(const fs::path& dir, int unit) {
    char name[64];
    std::snprintf(name, sizeof name, "HUMEX_%010d.bfo", unit);
    const std::vector<fs::path> f = postcase::process_files(postcase::post_dir(dir) / "bfo", name);
    if (f.empty()) {
        ADD_FAILURE() << "no profile file " << name;
        return {};
    }
    return postcase::read_bfo(f.front());
}

// Rain of CPR kg/m3 at RAIN mm/d onto columns of units 1..NCOL-1 beside a
// fixed head, the water table 3 m down; the output compartments COMPS, the
// solute model on the first NUCP of them down to DQSAT.
Case salt_case(int ncol, int nsteps, double rain, std::vector<float> comps, int nucp, double dqsat, double cpr,
               double c0) {
    Case c;
    c.ncol = ncol;
    c.start_head = 7.0;
    c.nsteps = nsteps;
    c.parallel_solver = true;  // the same solver serially and partitioned
    c.rain = [rain](double) { return rain; };
    c.comps = std::move(comps);
    c.para_sim_extra = "postvdx_opt = 1\ntervik_opt = -1\npostvdx_tim = 2\n";
    c.para_post = "dodekanto = 1\nsvat_dekanto_per_csv = 1\nsvat_per_bfo = 1\n";
    solute_files(c, ncol - 1, nucp, cpr, 0.0, c0, dqsat);
    return c;
}

// The sums of a balance file's columns over its records (after svat and
// ticu: amtp, aminru, ambtin, amtr, amdrru, ambtou, amstorinc, amcreate and
// the water terms), and the largest residuals of salt and water.
struct BalanceSums {
    std::vector<double> sum = std::vector<double>(16, 0.0);
    double worst_salt = 0.0, worst_water = 0.0;
    std::size_t records = 0;
};
BalanceSums balance_sums(const fs::path& file, std::size_t upto = 1000000) {
    BalanceSums b;
    for (const std::vector<double>& r : csv_rows(file)) {
        if (b.records == upto) break;
        ++b.records;
        for (std::size_t i = 0; i < 16; ++i) b.sum[i] += r.at(i + 2);
        b.worst_salt = std::max(b.worst_salt, std::fabs(r.at(2 + 7)));
        b.worst_water = std::max(b.worst_water, std::fabs(r.at(2 + 15)));
    }
    return b;
}

// Every other cell of the row at a fixed head: the water table stays about
// 3 m down under every column whatever the rain.
void fix_heads(const fs::path& dir, int ncol, double head) {
    std::string ib, h;
    for (int j = 1; j <= ncol; ++j) {
        ib += j % 2 == 1 ? "-1 " : "1 ";
        h += std::to_string(head) + " ";
    }
    postcase::put(dir / "model.bas", "FREE\nINTERNAL 1 (FREE) 0\n" + ib + "\n-999.0\nINTERNAL 1.0 (FREE) 0\n" + h + "\n");
}

// One compartment of 0.5 m washed out by clean rain: every step the salt
// of the cell leaves with the water through its bottom. With the water
// content going linearly from t0 to t1 over a step of length dt and the
// outflow q, the salt balance d(t C)/dt = -q C / dz gives
//   C1 = C0 (t0 / t1) exp(-(q dt / dz) ln(t1 / t0) / (t1 - t0)),
// which for a steady water content t is C0 exp(-q dt / (t dz)); clean
// water entering from below only dilutes the cell.
void washout(int np) {
    const Case c = salt_case(5, 365, 2.0, {0.5f, 0.5f, 1.0f, 2.0f}, 4, 0.5, 0.0, 1.0);
    const fs::path dir = postcase::write("washout", c);
    fix_heads(dir, c.ncol, c.start_head);
    const RunResult r = postcase::run(dir, np);
    ASSERT_EQ(r.status, 0) << r.console;
    for (int unit = 1; unit <= 4; ++unit) {
        const postcase::Bfo b = profile_of(dir, unit);
        const std::vector<std::vector<double>> con = csv_rows(dekanto_csv(dir, "svat_solcon_per", unit));
        ASSERT_EQ(b.times.size(), 365u);
        ASSERT_EQ(con.size(), 365u);
        double expect = 1.0, t0 = b.theta0.at(0), out75 = 0.0;
        const double dz = 0.5;
        for (std::size_t i = 0; i < con.size(); ++i) {
            // Rain enters through the top; water leaves through the bottom,
            // or clean water from below enters it there.
            const double t1 = b.times[i].theta.at(0), q = std::max(0.0, b.times[i].down.at(1)),
                         dt = b.times[i].t1.at(1);
            ASSERT_GT(b.times[i].down.at(0), 0.0) << "step " << i + 1;
            const double f = std::fabs(t1 - t0) < 1e-9 ? dt / t0 : dt * std::log(t1 / t0) / (t1 - t0);
            const double before = expect;
            expect *= t0 / t1 * std::exp(-q / dz * f);
            if (i < 75) out75 += (before * t0 - expect * t1) * dz;
            EXPECT_NEAR(con[i].at(3), expect, 1e-4 * expect) << "unit " << unit << " day " << i + 1;
            t0 = t1;
        }
        // The salt that left by day 75 as the balance file books it.
        const BalanceSums s = balance_sums(dekanto_csv(dir, "svat_solbal_per", unit), 75);
        EXPECT_NEAR(s.sum[5], out75, 1e-4 * out75);
        EXPECT_LT(s.worst_salt, 1e-6);
        EXPECT_LT(s.worst_water, 1e-6);
    }
    // No unit created salt anywhere: the error file holds its header only.
    for (const fs::path& f : postcase::process_files(dir / "vdx" / "dekanto" / "sol", "solute_balance_err.csv"))
        EXPECT_EQ(vesk_test::read_lines(f).size(), 1u) << f;
}

TEST(SoluteColumns, OneCellWashedOutSerial) { washout(1); }
TEST(SoluteColumns, OneCellWashedOutTwoProcesses) { washout(2); }

// Ten compartments of 0.1 m, rain of 1 kg/m3 at 3 mm/d into a clean
// column: the salt balance closes in every step and over the run.
TEST(SoluteColumns, TenCellsKeepTheirSaltBalanceSerial) {
    std::vector<float> comps(10, 0.1f);
    comps.push_back(3.0f);
    const Case c = salt_case(2, 150, 3.0, comps, 11, 1.0, 1.0, 0.0);
    const fs::path dir = postcase::write("ten", c);
    const RunResult r = postcase::run(dir);
    ASSERT_EQ(r.status, 0) << r.console;
    const BalanceSums s = balance_sums(dekanto_csv(dir, "svat_solbal_per", 1), 100);
    ASSERT_EQ(s.records, 100u);
    EXPECT_LT(s.worst_salt, 1e-6);
    EXPECT_LT(s.worst_water, 1e-6);
    // In by day 100: 3 mm/d of water at 1 kg/m3.
    EXPECT_NEAR(s.sum[0], 0.300000, 1e-6);
    // What came in is stored in the column or left through its bottom.
    const std::vector<std::vector<double>> con = csv_rows(dekanto_csv(dir, "svat_solcon_per", 1));
    const postcase::Bfo b = profile_of(dir, 1);
    double stored = 0.0;
    for (int j = 1; j <= 10; ++j) stored += con.at(99).at(2 + static_cast<std::size_t>(j)) * b.times.at(99).theta.at(j - 1) * 0.1;
    EXPECT_NEAR(s.sum[6], stored, 1e-5);
    EXPECT_NEAR(s.sum[0] - s.sum[5], stored, 1e-5);
    EXPECT_GT(s.sum[5], 0.0);
    for (const fs::path& f : postcase::process_files(dir / "vdx" / "dekanto" / "sol", "solute_balance_err.csv"))
        EXPECT_EQ(vesk_test::read_lines(f).size(), 1u) << f;
}

// The final concentration state, given back as the start concentrations,
// continues the columns where the first run left them.
TEST(SoluteColumns, FinalStateStartsTheNextRunSerial) {
    const Case c = salt_case(5, 30, 2.0, {0.5f, 0.5f, 1.0f, 2.0f}, 4, 0.5, 0.0, 1.0);
    const fs::path first = postcase::write("first", c);
    fix_heads(first, c.ncol, c.start_head);
    ASSERT_EQ(postcase::run(first).status, 0);
    const fs::path state = first / "vdx" / "dekanto" / "init" / "solute_coliii.csv.out";
    const std::vector<std::string> lines = vesk_test::read_lines(state);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(std::atoi(lines[0].c_str()), 4);
    const std::vector<std::vector<double>> con = csv_rows(dekanto_csv(first, "svat_solcon_per", 3));
    std::vector<double> last;
    {
        std::stringstream in(lines[4]);
        for (std::string f; std::getline(in, f, ',');) last.push_back(std::atof(f.c_str()));
    }
    ASSERT_EQ(last.size(), 1u + 5u);  // unit and compartments 0..NUCP
    EXPECT_EQ(last[0], 3.0);
    EXPECT_NEAR(last[2], con.back().at(3), 1e-9);

    Case d = c;
    d.nsteps = 1;
    d.files["solute_coliii.csv.inp"] = read_file(state);
    const fs::path second = postcase::write("second", d);
    fix_heads(second, d.ncol, d.start_head);
    ASSERT_EQ(postcase::run(second).status, 0);
    // The salt stored at the start of the second run is the state's.
    const postcase::Bfo b = profile_of(second, 3);
    const std::vector<double> bal = csv_rows(dekanto_csv(second, "svat_solbal_per", 3)).at(0);
    const double c1 = csv_rows(dekanto_csv(second, "svat_solcon_per", 3)).at(0).at(3);
    const double before = c1 * b.times.at(0).theta.at(0) * 0.5 - bal.at(2 + 6);
    EXPECT_NEAR(before, last[2] * b.theta0.at(0) * 0.5, 1e-6);
}

// Damaged solute input stops the run with a message naming the file.
TEST(SoluteColumns, DamagedInputStopsNamingTheFileSerial) {
    struct Spoil {
        const char* what;
        void (*spoil)(Case&);
        std::vector<std::string> says;
    };
    const Spoil cases[] = {
        {"a compartment count that differs",
         [](Case& c) { c.files["solute_params.inp"] = "2\n3\nfactors\n0 0 0\n"; },
         {"fatal error in subroutine GetSolute: nk.ne.nucp in solute_params.csv.inp !", "solute_params.inp, record 2"}},
        {"a start record one value short",
         [](Case& c) { c.files["solute_coliii.csv.inp"] = "1\nsvat,c\n1,0,1,1,1\n"; },
         {"Error reading solute_coliii.csv.inp", "irec=", "solute_coliii.csv.inp, record 3"}},
        {"no boundary file", [](Case& c) { c.files.erase("solute_bnd.csv.inp"); },
         {"solute_bnd.csv.inp", "cannot be opened"}},
        {"fewer boundary records than promised",
         [](Case& c) { c.files["solute_bnd.csv.inp"] = "3\nsvat,conpr,congw\n1,0,0\n"; },
         {"solute_bnd.csv.inp, record 4", "the file ends after 1 of its 3 records"}},
        {"more solute compartments than output compartments",
         [](Case& c) { c.files["solute_param_ranges.inp"] = "5\n"; },
         {"solute_param_ranges.inp", "5 solute compartments, but comp_post.csv has 4"}},
        // Refused as read, before profiles of that many compartments are made.
        {"a compartment count far beyond the output compartments",
         [](Case& c) { c.files["solute_param_ranges.inp"] = "2000000000\n"; },
         {"solute_param_ranges.inp, record 1: 2000000000 solute compartments, but comp_post.csv has 4"}},
    };
    for (const Spoil& s : cases) {
        SCOPED_TRACE(s.what);
        Case c = salt_case(2, 3, 2.0, {0.5f, 0.5f, 1.0f, 2.0f}, 4, 0.5, 0.0, 1.0);
        s.spoil(c);
        const fs::path dir = postcase::write("bad", c);
        const RunResult r = postcase::run(dir);
        EXPECT_GT(r.status, 0) << r.console;
        for (const std::string& line : s.says) EXPECT_NE(r.console.find(line), std::string::npos) << r.console;
        EXPECT_FALSE(fs::exists(dir / "vdx" / "dekanto" / "init" / "solute_coliii.csv.out"));
    }
}

// ---- run mode 3 ----------------------------------------------------------

// Flow model, unsaturated zone, solute model and surface water: a row of
// five cells (fixed heads at both ends), the columns of units 1 to 4 on
// cells 2 to 5; a river on cell 3 (surface-water unit 5) and a drain on
// cell 4 (unit 6) keep the water table in the profile; rain beyond the
// infiltration capacity runs off.
// Units 1 and 2 drain to surface-water unit 5, unit 3 to unit 6, unit 4 to
// none (plot2lsw.csv). Every concentration starts at 1.5 kg/m3.
// The solute component names the river's subsystem 1 and the drain's 2
// unless the case gives its own options. With CROPS the crop model runs too,
// unit k on vegetation type k (1 table vegetation, 2 fixed tables, 3 an
// arable crop, 4 grassland) with its csv files, and the post-processor
// writes its text profile files besides.
fs::path surface_water_case(const std::string& tag, int np,
                            const std::string& dekanto = "-privsys 1 -bdrnsys 2", int nsteps = 2,
                            double dtgw = 1.0, bool crops = false) {
    Case c;
    c.ncol = 5;
    c.year = 2000;
    c.nsteps = nsteps;
    c.dtgw = dtgw;
    c.start_head = 8.5;
    c.parallel_solver = true;
    // Rain beyond what the soil takes: the runoff carries salt away.
    c.rain = [](double) { return 30.0; };
    c.infcap = 0.005f;
    c.para_sim_extra = "postvdx_tim = 2\nsvat_dtgw_csv = 1\nsvat_csvdigits = 1\n";
    c.para_post = "dodekanto = 1\nsvat_dekanto_per_csv = 1\n";
    solute_files(c, 4, 19, 1.5, 1.5, 1.5, 4.0);
    c.files["plot2lsw.csv"] = "svat,lsw\n1,5\n2,5\n3,6\n";
    if (crops) {
        c.para_sim_extra += "vegetation_mdl = 2\nevapotranspiration_mdl = 3\nindirectdamage_mdl = 1\n"
                            "svat_vg_day_csv = 1\nsvat_vg_per_csv = 1\n";
        c.para_post += "svat_per_bfo = 1\n";
        for (const auto& [name, text] : uzinputs::crop_input(4)) c.files[name] = text;
        // The crops' temperatures come from a station; the post-processor's
        // horizon, whose soil functions the crops' profile reads.
        c.files["mete_stat.inp"] = "         1      52.0      10.0       2.0\n";
        c.files["db/1/hznpar_humex.csv"] = "name\nloam\n";
        std::string sptab;
        for (int r = 1; r <= 20; ++r) {
            char b[200];
            std::snprintf(b, sizeof b, "%d,%.17g,%.17g,1.0,%.17g,0.0\n", r, -std::pow(10.0, 5.0 - 0.3 * (r - 1)),
                          0.15 + 0.3 * (r - 1) / 19.0, 1e-4);
            sptab += b;
        }
        c.files["db/1/loam_sptab.csv"] = sptab;
    }
    const fs::path dir = postcase::write(tag + std::to_string(np), c);
    if (crops) {
        std::string area, luse;
        const char* names[] = {" table", " fixed", " arable", " grass"};
        for (int k = 1; k <= 4; ++k) {
            char b[256];
            std::snprintf(b, sizeof b, "%10d%10.1f%8.2f%8.2f  %-20s%6d%8.2f%10d\n", k, 10000.0, c.surface, 0.0, "   1",
                          k, 0.01 * c.rzcm.front(), 1);
            area += b;
            std::snprintf(b, sizeof b, "%6d%-20s%6d%3s%3s%8.2f%8.2f%8.2f%8.2f%8.2f%8.2f%8.2f\n", k, names[k - 1], k,
                          " 1.", " 1.", 0.0, 0.0, 0.0, 0.0, -10.0, 5.0, 1.0);
            luse += b;
        }
        postcase::put(dir / "vdx" / "area_svat.inp", area);
        postcase::put(dir / "vdx" / "luse_svat.inp", luse);
    }
    postcase::put(dir / "model.cmp",
                  "GRAVLON -namfile model.nam -sts\nVADOREX -wd /vdx\nDEKANTO " + dekanto + "\n"
                  "KORVEL sig.in sig.out finished lsw.csv pv.csv levels.kvx fractions.kvx salt.kvx \\\n"
                  "       demand.kvx answer.kvx -nhrivsys 1 -hrivsys 9 -nwrivsys 1 -wrivsys 2\nSTS\n");
    std::string nam = read_file(dir / "model.nam");
    nam += "RIV 13 model.riv\nDRN 14 model.drn\nDATA(BINARY) 40 model.cbc REPLACE\n";
    postcase::put(dir / "model.nam", nam);
    postcase::put(dir / "model.bas", "FREE\nINTERNAL 1 (FREE) 0\n-1 1 1 1 -1\n-999.0\nINTERNAL 1.0 (FREE) 0\n"
                                     "8.5 8.5 8.5 8.5 8.5\n");
    postcase::put(dir / "model.riv", "1 40 AUX SUB AUX CONC RSUBSYS sub RCONC conc\n1\n1 1 3 8.8 10.0 6.0 1 0.0\n");
    postcase::put(dir / "model.drn", "1 40 AUX SUB DSUBSYS sub\n1\n1 1 4 8.0 50.0 2\n");
    std::string oc = "HEAD SAVE UNIT 30\n";
    for (int n = 1; n <= nsteps; ++n) oc += "PERIOD 1 STEP " + std::to_string(n) + "\n  SAVE HEAD\n  SAVE BUDGET\n";
    postcase::put(dir / "model.oc", oc);
    postcase::put(dir / "model.dxc", "4 0\n4\n1 1 2 1\n1 1 3 2\n1 1 4 3\n1 1 5 4\nKorvel\n2\nswcells.txt\n");
    postcase::put(dir / "lsw.csv", "5\n6\n");
    postcase::put(dir / "pv.csv", "7\n");
    postcase::put(dir / "swcells.txt", "column row lsw pv dlev\n3 1 5 0 0.1\n4 1 6 7 0.0\n");
    return dir;
}

struct CoupledRun {
    int host = -1, standin = -1;
    std::string console, standin_out;
};

int status_in(const fs::path& p) {
    const std::string s = read_file(p);
    return s.empty() ? -1 : std::atoi(s.c_str());
}

// veskflux and the surface-water stand-in in one folder, each bounded by
// timeout so that a protocol that hangs fails instead.
CoupledRun run_coupled(const fs::path& dir, const std::string& steps, int np) {
    const std::string launch = np == 1 ? std::string() : std::string(VESK_MPIEXEC) + " -n " + std::to_string(np) + " ";
    const std::string cmd = "cd '" + dir.string() + "' && ( timeout 120 '" VESK_SWC_STANDIN "' . 2 " + steps +
                            " > standin.txt 2>&1 & timeout 120 " + launch + "'" VESK_EXE
                            "' -components model.cmp > console.txt 2>&1 < /dev/null; echo $? > host.status; "
                            "wait $!; echo $? > standin.status )";
    std::system(cmd.c_str());
    CoupledRun r;
    r.host = status_in(dir / "host.status");
    r.standin = status_in(dir / "standin.status");
    r.console = read_file(dir / "console.txt");
    r.standin_out = read_file(dir / "standin.txt");
    return r;
}

std::vector<double> result_fields(const std::string& line) {
    std::vector<double> v;
    std::stringstream in(line.substr(10));
    for (std::string f; std::getline(in, f, ',');)
        if (!f.empty()) v.push_back(std::stod(f));
    return v;
}

std::size_t count_of(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Salt leaving the units of surface-water unit LSW in step STEP (kg): the
// salt of drainage and runoff of each unit's balance times its area.
double salt_out(const fs::path& dir, const std::vector<int>& units, std::size_t step) {
    double kg = 0.0;
    for (int u : units) kg += csv_rows(dekanto_csv(dir, "svat_solbal_per", u)).at(step).at(2 + 4) * 10000.0;
    return kg;
}

// The clock lines of a text (solver times, the run's date and length).
std::string without_clock_lines(const std::string& text) {
    std::string out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (l.find(" SECONDS ") == std::string::npos && l.find("date and time") == std::string::npos &&
            l.find("Elapsed run time") == std::string::npos)
            out += l + "\n";
    return out;
}

// Every file of a run folder by its path in it, without clock lines. Left
// out: what the surface-water side and the test wrote or read (the exchange
// files of the components file, the stand-in's copies of the results, the
// consoles and statuses), and the unsaturated zone's log, which tells what
// the run did, its restores among it.
std::map<std::string, std::string> run_files(const fs::path& dir) {
    static const std::vector<std::string> exchange{"sig.in",       "sig.out",  "finished",   "lsw.csv",
                                                   "pv.csv",       "levels.kvx", "fractions.kvx", "salt.kvx",
                                                   "demand.kvx",   "answer.kvx", "console.txt", "standin.txt",
                                                   "host.status", "standin.status"};
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        const std::string rel = fs::relative(e.path(), dir).generic_string();
        const std::string name = e.path().filename().string();
        if (std::find(exchange.begin(), exchange.end(), name) != exchange.end()) continue;
        if (name.rfind("result_", 0) == 0 || rel.rfind("vdx/vdx/info/info_sim.out", 0) == 0) continue;
        files[rel] = without_clock_lines(read_file(e.path()));
    }
    return files;
}

// Two dates, each sent twice by the surface-water side (demand, then
// answer: a save at its first flow step and a restore at the second), with
// the crop model on, against the same dates sent once.
void surface_water(int np) {
    const fs::path dir = surface_water_case("repeat", np, "-privsys 1 -bdrnsys 2", 2, 1.0, true);
    const CoupledRun r = run_coupled(dir, "D:20000101:1.0 A:20000101:1.0 D:20000102:1.0 A:20000102:1.0", np);
    ASSERT_EQ(r.host, 0) << r.console;
    ASSERT_EQ(r.standin, 0) << r.standin_out;
    EXPECT_NE(r.console.find("Running mode: GRAVLON-Vadorex-Dekanto-Korvel"), std::string::npos);
    // A restore before every repeated date (on every process).
    EXPECT_EQ(count_of(r.console, "RESTORE STATE: Vadorex"), 2u * static_cast<std::size_t>(np)) << r.console;

    // Each answer (A) repeats its demand step (D): equal in their shared
    // columns (the demand file has the sprinkling column besides).
    for (int step : {1, 3}) {
        const std::vector<std::string> d = vesk_test::read_lines(dir / ("result_" + std::to_string(step) + ".kvx"));
        const std::vector<std::string> a =
            vesk_test::read_lines(dir / ("result_" + std::to_string(step + 1) + ".kvx"));
        ASSERT_EQ(d.size(), 3u);
        ASSERT_EQ(a.size(), 3u);
        for (std::size_t k = 1; k <= 2; ++k) {
            const std::vector<double> dv = result_fields(d[k]), av = result_fields(a[k]);
            ASSERT_EQ(dv.size(), 9u);
            ASSERT_EQ(av.size(), 8u);
            for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(av[i], dv[i], 1e-6 * std::fabs(dv[i]) + 1e-12) << i;
            EXPECT_NEAR(av[6], dv[7], 1e-6 * std::fabs(dv[7]) + 1e-12);
            EXPECT_NEAR(av[7], dv[8], 1e-6 * std::fabs(dv[8]) + 1e-12);
        }
        // cuNaCl (grams) of each surface-water unit: the salt of its units'
        // drainage and runoff in that step, in the csv record of its day
        // (one per day: the repeat wrote over the first computation's).
        const std::size_t rec = step == 1 ? 0 : 1;
        EXPECT_NEAR(result_fields(a[1])[6], 1000.0 * salt_out(dir, {1, 2}, rec), 1e-4 + 1e-4 * result_fields(a[1])[6]);
        EXPECT_NEAR(result_fields(a[2])[6], 1000.0 * salt_out(dir, {3}, rec), 1e-4 + 1e-4 * result_fields(a[2])[6]);
    }
    EXPECT_GT(salt_out(dir, {1, 2}, 1), 0.0) << "the runoff carries salt";
    EXPECT_GT(salt_out(dir, {3}, 1), 0.0) << "the runoff carries salt";

    // The same dates once each end in the same state.
    const fs::path once = surface_water_case("once", np, "-privsys 1 -bdrnsys 2", 2, 1.0, true);
    const CoupledRun o = run_coupled(once, "D:20000101:1.0 D:20000102:1.0", np);
    ASSERT_EQ(o.host, 0) << o.console;
    ASSERT_EQ(o.standin, 0) << o.standin_out;
    // The heads (one file per process under mpiexec).
    const std::vector<fs::path> fr = postcase::process_files(dir, "model.hds"), fo = postcase::process_files(once, "model.hds");
    ASSERT_EQ(fr.size(), static_cast<std::size_t>(np));
    ASSERT_EQ(fo.size(), fr.size());
    for (std::size_t i = 0; i < fr.size(); ++i) {
        const std::vector<HeadLayer> hr = read_heads(fr[i]), ho = read_heads(fo[i]);
        ASSERT_FALSE(hr.empty());
        ASSERT_FALSE(ho.empty());
        ASSERT_EQ(hr.back().h.size(), ho.back().h.size());
        for (std::size_t k = 0; k < hr.back().h.size(); ++k) EXPECT_NEAR(hr.back().h[k], ho.back().h[k], 1e-6) << k;
    }
    // Every state file of the solute and unsaturated-zone models (one per
    // process) ends the same.
    for (const char* sub : {"vdx/dekanto/init", "vdx/vdx/init"}) {
        std::vector<fs::path> a, b;
        for (const auto& e : fs::directory_iterator(dir / sub)) a.push_back(e.path().filename());
        for (const auto& e : fs::directory_iterator(once / sub)) b.push_back(e.path().filename());
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        ASSERT_EQ(a, b) << sub;
        ASSERT_FALSE(a.empty()) << sub;
        for (const fs::path& f : a) EXPECT_EQ(read_file(dir / sub / f), read_file(once / sub / f)) << f;
    }
    // And every file of the run is as the run without the repeats writes
    // it: the flow model's, and every per-unit file of the unsaturated zone,
    // the post-processor, the solute and the crop model, with each day once.
    const std::map<std::string, std::string> repeated = run_files(dir), plain = run_files(once);
    // (Under mpiexec each process has its own copy, named with its suffix.)
    for (const std::string f : {"vdx/post/csv/svat_qflux_per_0000000001.csv", "vdx/post/bfo/HUMEX_0000000001.bfo",
                                "vdx/dekanto/sol/solute_balance_avewt.csv", "vdx/crv/csv/svat_vg_day_0000000004.csv"}) {
        const auto at = plain.lower_bound(f);
        EXPECT_TRUE(at != plain.end() && at->first.rfind(f, 0) == 0) << f << " is written";
    }
    for (const auto& [name, text] : plain) {
        const auto it = repeated.find(name);
        if (it == repeated.end()) {
            ADD_FAILURE() << name << " is missing from the repeated run";
            continue;
        }
        EXPECT_TRUE(it->second == text) << name << " differs from the run without the repeats";
    }
    for (const auto& [name, text] : repeated) EXPECT_EQ(plain.count(name), 1u) << name << " only in the repeated run";
    // The log keeps the account of both restores, from their first line.
    const std::vector<fs::path> logs = postcase::process_files(dir / "vdx" / "vdx" / "info", "info_sim.out");
    ASSERT_EQ(logs.size(), static_cast<std::size_t>(np));
    for (const fs::path& log : logs) EXPECT_EQ(count_of(read_file(log), "Vadorex_restore_state_begin"), 2u) << log;
}

// The daily csv records of unit k (one file per process under mpiexec: the
// unit's own one).
std::vector<std::map<std::string, double>> uz_days(const fs::path& dir, int k) {
    char name[64];
    std::snprintf(name, sizeof name, "svat_dtgw_%010d.csv", k);
    std::vector<std::map<std::string, double>> days;
    for (const fs::path& f : postcase::process_files(dir / "vdx" / "vdx" / "csv", name)) {
        const std::vector<std::string> lines = vesk_test::read_lines(f);
        if (lines.empty()) continue;
        auto fields = [](const std::string& line) {
            std::vector<std::string> out;
            std::stringstream in(line);
            for (std::string x; std::getline(in, x, ',');) {
                const std::size_t a = x.find_first_not_of(' '), b = x.find_last_not_of(' ');
                out.push_back(a == std::string::npos ? "" : x.substr(a, b - a + 1));
            }
            return out;
        };
        const std::vector<std::string> names = fields(lines[0]);
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const std::vector<std::string> v = fields(lines[i]);
            std::map<std::string, double> day;
            for (std::size_t j = 1; j < std::min(v.size(), names.size()); ++j)
                if (!names[j].empty()) day[names[j]] = std::atof(v[j].c_str());
            days.push_back(std::move(day));
        }
    }
    return days;
}

// The river's and drain's exchange with the columns of their cells, day by
// day: each column books as drainage the flux of its cell's boundary of the
// named subsystems (mm over the unit's 1 ha, the cell's area), and nothing
// of a subsystem the solute component does not name. With only the river's
// subsystem named, every day runs and no fill value reaches a column.
// Partitioned (each process's budget file holds its box with its overlap
// ring), the columns book what they book in the serial run.
void subsystems_exchange(int np) {
    constexpr int kDays = 4;
    const std::string steps = "D:20000101:1.0 D:20000102:1.0 D:20000103:1.0 D:20000104:1.0";
    for (const std::string dekanto : {"-privsys 1 -bdrnsys 2", "-privsys 1"}) {
        SCOPED_TRACE("DEKANTO " + dekanto);
        const bool drains_named = dekanto.find("bdrn") != std::string::npos;
        const std::string tag = drains_named ? "both" : "river";
        const fs::path dir = surface_water_case(tag, 1, dekanto, kDays);
        const CoupledRun r = run_coupled(dir, steps, 1);
        ASSERT_EQ(r.host, 0) << r.console;
        ASSERT_EQ(r.standin, 0) << r.standin_out;
        EXPECT_EQ(r.console.find("jumped to the sky"), std::string::npos) << r.console;
        const std::vector<BudgetTerm> cbc = read_budget_file(dir / "model.cbc");
        saltbal::expect_salt_closes(dir, tag, 4);
        fs::path part;
        if (np > 1) {
            part = surface_water_case(tag, np, dekanto, kDays);
            const CoupledRun p = run_coupled(part, steps, np);
            ASSERT_EQ(p.host, 0) << p.console;
            ASSERT_EQ(p.standin, 0) << p.standin_out;
            saltbal::expect_salt_closes(part, tag + " on " + std::to_string(np) + " processes", 4);
        }
        for (int k = 1; k <= 4; ++k) {
            const auto days = uz_days(dir, k);
            ASSERT_EQ(days.size(), static_cast<std::size_t>(kDays)) << "unit " << k;
            for (int d = 1; d <= kDays; ++d) {
                const auto& day = days[static_cast<std::size_t>(d - 1)];
                const std::string at = "unit " + std::to_string(k) + " day " + std::to_string(d);
                // No amount of water (the mm columns: fluxes and stores)
                // holds a fill value; Suz is written with a floor of -9999.
                for (const auto& [name, value] : day)
                    if (name.find("(mm)") != std::string::npos && name != "Suz(mm)") {
                        ASSERT_LT(std::fabs(value), 9990.0) << at << " " << name;
                    }
                // The cell of unit k is column k + 1; its boundary flux
                // (m3/d, into the aquifer positive) over 1 ha in mm.
                double q = 0.0;
                for (const BudgetTerm& t : cbc) {
                    if (t.kstp != d) continue;
                    // Terms per subsystem: "RIV LEAKAGE    1", "DRAINS  2".
                    const bool river = t.text.find("RIV LEAKAGE") != std::string::npos;
                    const bool drain = t.text.find("DRAINS") != std::string::npos;
                    if (river || (drain && drains_named)) q += t.at(k + 1);
                }
                if (k == 2) { ASSERT_GT(std::fabs(q), 1e-3) << at << ": the river exchanges water"; }
                if (k == 3 && drains_named) { ASSERT_GT(std::fabs(q), 1e-3) << at << ": the drain exchanges water"; }
                EXPECT_NEAR(day.at("qdr(mm)"), 0.1 * q, 1e-4 + 1e-4 * std::fabs(q)) << at;
            }
            if (np > 1) {
                const auto pdays = uz_days(part, k);
                ASSERT_EQ(pdays.size(), days.size()) << "unit " << k;
                for (std::size_t d = 0; d < days.size(); ++d)
                    EXPECT_NEAR(pdays[d].at("qdr(mm)"), days[d].at("qdr(mm)"), 1e-3) << "unit " << k << " day " << d + 1;
            }
        }
    }
}

// Run mode 3 whose unsaturated-zone folder lacks its run control stops and
// says which file it looked for, where; without the folder itself it says
// that the folder is missing.
TEST(SoluteSurfaceWater, MissingRunControlOfTheUnsaturatedZoneIsNamedSerial) {
    const fs::path dir = surface_water_case("noparasim", 1);
    fs::remove(dir / "vdx" / "para_sim.inp");
    const CoupledRun r = run_coupled(dir, "D:20000101:1.0", 1);
    EXPECT_EQ(r.host, 9) << r.console;
    const std::string vdx = fs::canonical(dir / "vdx").string();
    EXPECT_NE(r.console.find("Cannot open parameter file para_sim.inp for read in " + vdx), std::string::npos)
        << r.console;

    const fs::path bare = surface_water_case("novdx", 1);
    fs::remove_all(bare / "vdx");
    const CoupledRun b = run_coupled(bare, "D:20000101:1.0", 1);
    EXPECT_EQ(b.host, 9) << b.console;
    EXPECT_NE(b.console.find("Error: the unsaturated zone's working folder"), std::string::npos) << b.console;
    EXPECT_NE(b.console.find("vdx (from " + fs::canonical(bare).string() + ") does not exist; it holds para_sim.inp"),
              std::string::npos)
        << b.console;
}

// The cumulative volumes (L**3) of the listing's budget tables, IN and OUT
// by term, in table order.
struct ListedVolumes {
    int kstp = 0;
    std::map<std::string, double> in, out;
};
std::vector<ListedVolumes> listed_volumes(const fs::path& listing) {
    std::vector<ListedVolumes> v;
    std::istringstream in(read_file(listing));
    bool inflow = true, open = false;
    for (std::string line; std::getline(in, line);) {
        const std::string title = "VOLUMETRIC BUDGET FOR ENTIRE MODEL AT END OF TIME STEP";
        if (const std::size_t at = line.find(title); at != std::string::npos) {
            v.emplace_back();
            v.back().kstp = std::atoi(line.c_str() + at + title.size());
            inflow = open = true;
            continue;
        }
        if (!open) continue;
        if (line.find("OUT:") != std::string::npos) inflow = false;
        const std::size_t eq = line.find(" = ");
        if (eq == std::string::npos) continue;
        const std::string name = trim(line.substr(0, eq));
        if (name == "IN - OUT") {
            open = false;
        } else if (name != "TOTAL IN" && name != "TOTAL OUT") {
            (inflow ? v.back().in : v.back().out)[name] = std::atof(line.c_str() + eq + 3);
        }
    }
    return v;
}

// Flow steps of half a day inside daily surface-water steps. The surface
// water gets each unit's river and drain water of a day once: the volume
// the listing books for the day over the day's 86,400 s (the river's 25.19
// m3 of the first day is 2.916e-4 m3/s); a second reach on the river's cell,
// of the salt-carrying subsystem 2 at 2 kg/m3, hands the second river set
// its water and the salt of it once. The column on the river's cell books
// as drainage its cell's subsystem-1 river flux once in each half-day step
// (over its 1 ha, 0.05 mm per m3/d of the step's rate), and drains the salt
// of that water once.
TEST(SoluteSurfaceWater, HalfDayFlowStepsHandOverEachDaysWaterOnceSerial) {
    const fs::path dir = surface_water_case("halfday", 1, "-privsys 1 -bdrnsys 2", 4, 0.5);
    std::string oc = "HEAD SAVE UNIT 30\n";
    for (int n = 1; n <= 4; ++n)
        oc += "PERIOD 1 STEP " + std::to_string(n) + "\n  SAVE HEAD\n  SAVE BUDGET\n  PRINT BUDGET\n";
    postcase::put(dir / "model.oc", oc);
    postcase::put(dir / "model.riv", "2 40 AUX SUB AUX CONC RSUBSYS sub RCONC conc\n2\n1 1 3 8.8 10.0 6.0 1 0.0\n"
                                     "1 1 3 8.8 5.0 6.0 2 2.0\n");
    const CoupledRun r = run_coupled(dir, "D:20000101:1.0 D:20000102:1.0", 1);
    ASSERT_EQ(r.host, 0) << r.console;
    ASSERT_EQ(r.standin, 0) << r.standin_out;

    const std::vector<ListedVolumes> listed = listed_volumes(dir / "model.lst");
    ASSERT_EQ(listed.size(), 4u);
    const std::vector<BudgetTerm> cbc = read_budget_file(dir / "model.cbc");
    // The rate (m3/d) of the reach of subsystem SUB in flow step N.
    auto reach_rate = [&](int sub, int n) {
        const BudgetTerm* t = find_term(cbc, "RIV LEAKAGE    " + std::to_string(sub), n, 1);
        EXPECT_NE(t, nullptr) << sub << " " << n;
        return t == nullptr ? 0.0 : static_cast<double>(t->at(3));
    };
    for (int day = 1; day <= 2; ++day) {
        SCOPED_TRACE("day " + std::to_string(day));
        // The day's volumes: the cumulative volumes at its end less those at
        // its start.
        auto of_day = [&](const std::string& term, bool inflow) {
            const ListedVolumes& end = listed[static_cast<std::size_t>(2 * day - 1)];
            const double before = day == 1 ? 0.0
                                           : (inflow ? listed[static_cast<std::size_t>(2 * day - 3)].in
                                                     : listed[static_cast<std::size_t>(2 * day - 3)].out)
                                                 .at(term);
            return (inflow ? end.in : end.out).at(term) - before;
        };
        const double river_out = of_day("RIVER LEAKAGE", false), river_in = of_day("RIVER LEAKAGE", true);
        const double drain_out = of_day("DRAINS", false);
        // The second reach's share, from its half-day rates.
        const double second_out = -0.5 * (reach_rate(2, 2 * day - 1) + reach_rate(2, 2 * day));
        ASSERT_GT(second_out, 5.0) << "the aquifer drains into the second reach";
        ASSERT_GT(river_out - second_out, 20.0) << "and into the first";
        ASSERT_GT(drain_out, 20.0) << "and into the drain";
        const std::vector<std::string> res = vesk_test::read_lines(dir / ("result_" + std::to_string(day) + ".kvx"));
        ASSERT_EQ(res.size(), 3u);
        const std::vector<double> u5 = result_fields(res[1]), u6 = result_fields(res[2]);
        // cufldr, cuflif and their second set, cuNaCl2 (E12.5: five digits;
        // the listing four decimals).
        auto near = [](double got, double want) { EXPECT_NEAR(got, want, 6e-5 * std::fabs(want) + 1e-10); };
        near(u5[0] + u5[2], river_out / 86400.0);
        near(u5[1] + u5[3], -river_in / 86400.0);
        near(u5[2], second_out / 86400.0);
        near(u5[8], 2.0 * second_out);
        near(u6[0], drain_out / 86400.0);
        EXPECT_EQ(u6[1], 0.0) << "a drain takes no water to the aquifer";
        // The salt the columns drain with that water: the first reach's day
        // over the 1 ha of unit 2 (its system 1), the drain's over unit 3
        // (system 4, the drain system of the solute component), at the 1.5
        // kg/m3 every compartment holds below the top.
        const auto drained = [&](int unit, std::size_t system) {
            return csv_rows(dekanto_csv(dir, "svat_solbal_drusys_per", unit)).at(static_cast<std::size_t>(day - 1))
                .at(2 + 6 + system - 1);
        };
        const double first_kg = 1.5 * (river_out - second_out) / 1e4, drain_kg = 1.5 * drain_out / 1e4;
        EXPECT_NEAR(drained(2, 1), first_kg, 1e-4 * first_kg);
        EXPECT_NEAR(drained(3, 4), drain_kg, 1e-4 * drain_kg);
    }

    // The column on the river's cell (unit 2, column 3) books its cell's
    // subsystem-1 river flux of each half-day step (m3/d) once.
    const auto days = uz_days(dir, 2);
    ASSERT_EQ(days.size(), 4u);
    for (int n = 1; n <= 4; ++n) {
        const double q = reach_rate(1, n);
        ASSERT_LT(q, -20.0) << n;
        EXPECT_NEAR(days[static_cast<std::size_t>(n - 1)].at("qdr(mm)"), 0.05 * q, 1e-4 + 1e-4 * std::fabs(q))
            << "step " << n;
    }
}

// Rain, soil and groundwater all at 1.5 kg/m3 and no evaporation: no
// concentration may change. Rain of 30 mm/d on soils that take 5 run off
// 25 mm/d, 250 m3 a day from each unit's 1 ha, and the salt that arrived
// with that water leaves with it, so every compartment of every unit stays
// at 1.5, the runoff drains at 1.5, and each surface-water unit receives
// 1.5 kg/m3 of its units' runoff and drainage: LSW 5 (units 1 and 2) the
// runoff of both and the river's water of the day, LSW 6 (unit 3) its
// runoff and the drain's water, the volumes the listing books.
TEST(SoluteSurfaceWater, SaltArrivingWithTheRunoffLeavesWithItSerial) {
    const fs::path dir = surface_water_case("runoff", 1);
    std::string oc = "HEAD SAVE UNIT 30\n";
    for (int n = 1; n <= 2; ++n)
        oc += "PERIOD 1 STEP " + std::to_string(n) + "\n  SAVE HEAD\n  SAVE BUDGET\n  PRINT BUDGET\n";
    postcase::put(dir / "model.oc", oc);
    const CoupledRun r = run_coupled(dir, "D:20000101:1.0 D:20000102:1.0", 1);
    ASSERT_EQ(r.host, 0) << r.console;
    ASSERT_EQ(r.standin, 0) << r.standin_out;
    saltbal::expect_salt_closes(dir, "runoff", 4);

    for (int k = 1; k <= 4; ++k) {
        const std::vector<std::vector<double>> con = csv_rows(dekanto_csv(dir, "svat_solcon_per", k));
        const std::vector<std::vector<double>> out = csv_rows(dekanto_csv(dir, "svat_solcon_drusys_per", k));
        ASSERT_EQ(con.size(), 2u) << "unit " << k;
        ASSERT_EQ(out.size(), 2u) << "unit " << k;
        for (std::size_t d = 0; d < 2; ++d) {
            const std::string at = "unit " + std::to_string(k) + " day " + std::to_string(d + 1);
            // After the unit and the time: the ponding (none), then the
            // compartments.
            ASSERT_GT(con[d].size(), 4u) << at;
            for (std::size_t j = 3; j < con[d].size(); ++j) EXPECT_NEAR(con[d][j], 1.5, 1e-4) << at << " comp " << j - 2;
            EXPECT_NEAR(out[d].at(2 + 6 + 5), 1.5, 1e-4) << at << ": the runoff";
            EXPECT_NEAR(out[d].at(2 + 6 + 6 + 1), 1.5, 1e-4) << at << ": all that drains";
        }
    }
    const std::vector<ListedVolumes> listed = listed_volumes(dir / "model.lst");
    ASSERT_EQ(listed.size(), 2u);
    for (std::size_t d = 0; d < 2; ++d) {
        SCOPED_TRACE("day " + std::to_string(d + 1));
        auto of_day = [&](const std::string& term) {
            return listed[d].out.at(term) - (d == 0 ? 0.0 : listed[d - 1].out.at(term));
        };
        const double river = of_day("RIVER LEAKAGE"), drain = of_day("DRAINS");
        ASSERT_GT(river, 20.0);
        ASSERT_GT(drain, 20.0);
        const std::vector<std::string> res = vesk_test::read_lines(dir / ("result_" + std::to_string(d + 1) + ".kvx"));
        ASSERT_EQ(res.size(), 3u);
        const std::vector<double> u5 = result_fields(res[1]), u6 = result_fields(res[2]);
        // cuNaCl in grams (E12.5: five digits).
        const double lsw5 = 1000.0 * 1.5 * (2.0 * 250.0 + river), lsw6 = 1000.0 * 1.5 * (250.0 + drain);
        EXPECT_NEAR(u5[7], lsw5, 6e-5 * lsw5);
        EXPECT_NEAR(u6[7], lsw6, 6e-5 * lsw6);
    }
}

TEST(SoluteSurfaceWater, SubsystemsExchangeWithTheColumnsSerial) { subsystems_exchange(1); }
TEST(SoluteSurfaceWater, SubsystemsExchangeWithTheColumnsTwoProcesses) { subsystems_exchange(2); }

TEST(SoluteSurfaceWater, RepeatedDatesAndSaltSerial) { surface_water(1); }
TEST(SoluteSurfaceWater, RepeatedDatesAndSaltTwoProcesses) {
    surface_water(2);
    // Two processes answer the surface-water model as one.
    const fs::path serial = surface_water_case("serial", 1), two = surface_water_case("two", 2);
    const std::string steps = "D:20000101:1.0 A:20000101:1.0 D:20000102:1.0 A:20000102:1.0";
    ASSERT_EQ(run_coupled(serial, steps, 1).host, 0);
    ASSERT_EQ(run_coupled(two, steps, 2).host, 0);
    for (int n = 1; n <= 4; ++n) {
        const std::string f = "result_" + std::to_string(n) + ".kvx";
        EXPECT_EQ(read_file(two / f), read_file(serial / f)) << f;
    }
}

}  // namespace
