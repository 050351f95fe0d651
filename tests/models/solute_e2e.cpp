// Salt in the soil columns end to end through veskflux: coupled runs of the
// flow model and the unsaturated zone with the post-processor and its solute
// model on (run mode 2), all input written here (postvdx_case.hpp).
//
// CTest starts the program once per process count with a filter:
//   solute_e2e --gtest_filter=Solute*Serial*
//   solute_e2e --gtest_filter=Solute*TwoProcesses*
#include <cmath>
#include <cstdio>
#include <sstream>

#include "postvdx_case.hpp"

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

}  // namespace
