// Run mode 2 end to end: a small flow model coupled to the unsaturated-zone
// model, all input written here. Two land units sit on the two active cells
// of a row that drains to a fixed head; daily steps with rain in the first
// half and none in the second. The run goes step by step and iteration by
// iteration through both models, the coupling tables are built, and the flow
// budget with its data-exchange entry closes every step.
//
// Forms of the case show the surface of the columns: ponding in the
// micro-relief and runoff through the resistances of svat2swnr_roff.inp,
// and vegetation that covers half the soil and transpires.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <sstream>

#include "../modvdx/soil_db_writer.hpp"
#include "model_case.hpp"
#include "uz_inputs.hpp"

namespace {

using namespace modeltest;

constexpr int kDays = 20;

void write_text(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

std::string mete_line(double day, int year, float prec, float etref, bool penman = false, float tmin = 5.0f,
                      float tmax = 15.0f, float radiation = 10.0f) {
    char b[192];
    if (penman) {
        // The forcing of the combination equation as well: no sunshine
        // (derived from the radiation), the radiation (MJ/m2/d), 1 kPa, 2 m/s.
        std::snprintf(b, sizeof b, "%15.7f%5d%10.2f%10.2f%10d%10.2f%10.2f%10.2f%10.2f%10.2f%10.2f%10.2f\n", day, year,
                      prec, etref, 1, tmin, tmax, 0.5f * (tmin + tmax), -1.0f, radiation, 1.0f, 2.0f);
        return b;
    }
    std::snprintf(b, sizeof b, "%15.7f%5d%10.2f%10.2f%10d%10.2f%10.2f%10.2f\n", day, year, prec, etref, 1, 0.0f, 0.0f,
                  10.0f);
    return b;
}

// What the forms of the case set apart from the plain one.
struct UzCase {
    float rain = 20.0f;         // mm/d over the first half of the days, none after
    float etref = 3.0f;         // mm/d
    float infcap = 0.1f;        // infiltration capacity of the soil surface, m/d
    float soil_cover = 0.0f;    // of the vegetation, the whole year
    float crop_factor = 1.0f;   // of the transpiration
    std::string luse = "     1 grass                   1 1. 1.\n";
    std::string roff;           // svat2swnr_roff.inp; none when empty
    bool csv = false;           // a csv record per unit and day, with five decimals
    bool subirrigation = false; // flexible drainage on, in the coupling that allows it
    std::string grvsub;         // grvsub_svat.inp; none when empty
    std::string flexdsub;       // flexdsub_svat.inp; none when empty
    int vegetation_mdl = 0;     // para_sim.inp's key; not given when 0
    std::string mete_stat;      // mete_stat.inp; none when empty (then no Penman forcing either)
    // Units side by side, each on a cell of its own east of the fixed
    // head, with their land use (1 unless given) and root-zone depth (m).
    int nsvat = 2;
    std::vector<int> svat_lu;
    std::vector<float> svat_rzd;
    // Root-zone depths of the storage tables (cm).
    std::vector<float> table_rzcm{20.0f, 30.0f};
    std::vector<float> node_dzcm;  // node thicknesses (cm) of the database; its own when empty
    std::string para_extra;             // further keys of para_sim.inp
    std::map<std::string, std::string> vdx_files;  // further input of the unsaturated zone
    std::vector<std::string> vdx_absent;           // input files that the case lacks
    bool parallel_solver = false;       // the flow model solved by the parallel Krylov solver
    int days = kDays;                   // daily steps of the run
    float tmin = 5.0f, tmax = 15.0f;    // day temperatures of the combination equation's forcing (oC)
    float radiation = 10.0f;            // of the combination equation's forcing (MJ/m2/d)
    int iybg = 2001;                    // year in which the run starts
    int tdbg = 0;                       // start of the run, days since 1 January of that year 00:00
    // The post-processor's soil profiles and the tabulated soil functions
    // also without a dynamic crop (the wetting front of the infiltration
    // reads them); sptab replaces the horizon's function table when given,
    // sptab2 gives the second soil layer a horizon of its own.
    bool post_profiles = false;
    std::string sptab, sptab2;
    // Storage tables whose steady flux vanishes where the root zone stands
    // in equilibrium with the groundwater (instead of the plain ones), and
    // the starting head of the cells (the fixed head's too; surface 10 m).
    bool equilibrium_tables = false;
    float head = 8.0f;
};

// Rain of day d (mm/d).
float uz_rain(const UzCase& c, int d) { return d < c.days / 2 ? c.rain : 0.0f; }

fs::path write_case(const UzCase& c = {}) {
    const fs::path dir = scratch("uzcoupled");
    const int ns = c.nsvat, ncol = ns + 1;
    write_text(dir / "model.cmp", "GRAVLON -namfile model.nam\nVADOREX -wd /vdx\n");
    write_text(dir / "model.nam",
               "LIST 7 model.lst\nBAS6 8 model.bas\nDIS 9 model.dis\nBCF6 10 model.bcf\n" +
                   std::string(c.parallel_solver ? "VUV 11 model.vuv\n" : "PCG 11 model.pcg\n") +
                   "OC 12 model.oc\nDXC 15 model.dxc\nDATA(BINARY) 30 model.hds REPLACE\n"
                   "DATA(BINARY) 40 model.cbc REPLACE\n");
    write_text(dir / "model.dis", "1 1 " + std::to_string(ncol) +
                                      " 1 4 2\n0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 10.0\nCONSTANT -20.0\n" +
                                      std::to_string(c.days) + ".0 " + std::to_string(c.days) + " 1.0 TR 20010101\n");
    std::string ibound = "-1", heads = std::to_string(c.head);
    for (int k = 1; k <= ns; ++k) {
        ibound += " 1";
        heads += " " + std::to_string(c.head);
    }
    write_text(dir / "model.bas",
               "FREE\nINTERNAL 1 (FREE) 0\n" + ibound + "\n-999.0\nINTERNAL 1.0 (FREE) 0\n" + heads + "\n");
    write_text(dir / "model.vuv", "PARTOPT 0\nNOVLAPIMPSOL 1\nSTENIMPSOL 1\nGNCOL " + std::to_string(ncol) +
                                      "\nGNROW 1\nGDELR\n100.0\nGDELC\n100.0\nMXITER 50\nINNERIT 200\nISOLVER 1\n"
                                      "NPC 2\nHCLOSEPKS 1.0E-10\nRCLOSEPKS 1.0E-8\nEND\n");
    write_text(dir / "model.bcf", "0 -1.0E30 0 1.0 1 0\n0\nCONSTANT 1.0\nCONSTANT 0.1\nCONSTANT 20.0\n");
    write_text(dir / "model.pcg", "50 30 1\n1.0E-6 1.0E-3 1.0 2 1 0 1.0\n");
    std::string oc = "HEAD SAVE UNIT 30\n";
    for (int d = 1; d <= c.days; ++d) oc += "PERIOD 1 STEP " + std::to_string(d) + "\n  PRINT BUDGET\n  SAVE HEAD\n  SAVE BUDGET\n";
    write_text(dir / "model.oc", oc);
    std::string dxc = std::to_string(ns) + " 40\n" + std::to_string(ns) + "\n";
    for (int k = 1; k <= ns; ++k) dxc += "1 1 " + std::to_string(k + 1) + " " + std::to_string(k) + "\n";
    write_text(dir / "model.dxc", dxc);

    const fs::path vdx = dir / "vdx";
    write_text(vdx / "para_sim.inp",
               "iybg = " + std::to_string(c.iybg) + "\ntdbg = " + std::to_string(c.tdbg) + "\ndtgw = 1.0\ndtsw = 1.0\ntervik_opt = " +
                   std::string(c.subirrigation ? "-1" : "0") + "\nunsa_svat_path = \"db/\"\n" +
                   std::string(c.csv ? "svat_dtgw_csv = 1\nsvat_csvdigits = 1\n" : "") +
                   std::string(c.subirrigation ? "subirrigation_mdl = 1\n" : "") +
                   (c.vegetation_mdl > 0 ? "vegetation_mdl = " + std::to_string(c.vegetation_mdl) +
                                               "\noxygenstress_mdl = 0\n"
                                         : "") +
                   c.para_extra);
    if (c.csv) {
        std::string sel;
        for (int k = 1; k <= ns; ++k) sel += "         " + std::to_string(k) + "\n";
        write_text(vdx / "sel_svat_csv.inp", sel);
    }
    soildb::Db db;
    db.nw = 64;
    if (!c.node_dzcm.empty()) db.dzcm = c.node_dzcm;
    std::vector<float> rzm;
    for (float cm : c.table_rzcm) rzm.push_back(0.01f * cm);
    const int nrz = static_cast<int>(rzm.size());
    for (auto& u : db.units) {
        u.gwcm.clear();
        for (int i = 0; i < 52; ++i) u.gwcm.push_back(-10.0f * static_cast<float>(i));
        u.rzcm = c.table_rzcm;
        // Both layers of the horizon whose soil functions the
        // post-processor's folder gives.
        if (c.vegetation_mdl > 1 || c.post_profiles) u.layname = {"loam", c.sptab2.empty() ? "loam" : "sand"};
    }
    const auto tables = [&] {
        return std::vector<std::vector<soildb::Rec>>(2, c.equilibrium_tables ? soildb::equilibrium_bulk(nrz, 4, 10, rzm)
                                                                              : soildb::physical_bulk(nrz, 4, 10, rzm));
    };
    soildb::write(vdx / "db", db, "unsa_svat.bda", tables());
    // Dynamic vegetation runs the post-processor, which reads the soil
    // units from its own files.
    if (c.vegetation_mdl > 1 || c.post_profiles) {
        soildb::write(vdx / "db", db, "unsa_post.bda", tables());
        // One soil horizon whose moisture falls from 0.45 at saturation to
        // 0.15 at pF 5.
        std::string sptab;
        for (int r = 1; r <= 20; ++r) {
            char b[200];
            std::snprintf(b, sizeof b, "%d,%.17g,%.17g,1.0,%.17g,0.0\n", r, -std::pow(10.0, 5.0 - 0.3 * (r - 1)),
                          0.15 + 0.3 * (r - 1) / 19.0, 1e-4);
            sptab += b;
        }
        for (const auto& e : fs::directory_iterator(vdx / "db")) {
            if (!e.is_directory()) continue;
            write_text(e.path() / "hznpar_humex.csv", c.sptab2.empty() ? "name\nloam\n" : "name\nloam\nsand\n");
            write_text(e.path() / "loam_sptab.csv", c.sptab.empty() ? sptab : c.sptab);
            if (!c.sptab2.empty()) write_text(e.path() / "sand_sptab.csv", c.sptab2);
        }
        // Its switches (no soil temperature) and output compartments, the
        // nodes of the database's profile.
        for (const auto& [name, text] : uzinputs::post_input("dotempr = 0\n", uzinputs::node_compartments(db.dzcm)))
            write_text(vdx / name, text);
    }
    std::string area, infi;
    for (int k = 1; k <= ns; ++k) {
        char b[128];
        const std::size_t i = static_cast<std::size_t>(k - 1);
        std::snprintf(b, sizeof b, "%10d%10.1f%8.2f%8.2f  %-20s%6d%8.2f%10d\n", k, 10000.0, 10.0, 0.0, "   1",
                      i < c.svat_lu.size() ? c.svat_lu[i] : 1, i < c.svat_rzd.size() ? c.svat_rzd[i] : 0.2, 1);
        area += b;
        std::snprintf(b, sizeof b, "%10d%8.3f%8.1f%8.1f%8.1f%8.1f\n", k, c.infcap, -9999.0, -9999.0, -1.0, -9999.0);
        infi += b;
    }
    write_text(vdx / "area_svat.inp", area);
    write_text(vdx / "infi_svat.inp", infi);
    write_text(vdx / "luse_svat.inp", c.luse);
    if (!c.roff.empty()) write_text(vdx / "svat2swnr_roff.inp", c.roff);
    if (!c.grvsub.empty()) write_text(vdx / "grvsub_svat.inp", c.grvsub);
    if (!c.flexdsub.empty()) write_text(vdx / "flexdsub_svat.inp", c.flexdsub);
    // Vegetation type 1 the whole year: the soil cover and crop factor of
    // the form, no leaf area and no interception, factors 1 for the
    // evaporation of bare soil and of ponded water, the root zone as deep as
    // the soil allows.
    std::string fact;
    for (int d = 1; d <= 366; ++d) {
        char b[128];
        std::snprintf(b, sizeof b, "%6d%6d%8.3f%8.3f%8.3f%8.3f%8.3f%8.3f%8.3f%8.3f%8s\n", 1, d, c.soil_cover, 0.0, 0.0,
                      c.crop_factor, 1.0, 1.0, 1.0, 0.3, "");
        fact += b;
    }
    write_text(vdx / "fact_svat.inp", fact);
    // The columns start in equilibrium with the flow model's heads.
    write_text(vdx / "init_svat.inp", "EQUILIBRIUM\n");
    std::string grv;
    for (int k = 1; k <= ns; ++k) {
        char b[64];
        std::snprintf(b, sizeof b, "%10d%12d%5d\n", k, k, 1);
        grv += b;
    }
    write_text(vdx / "grv2svat.inp", grv);
    // The crop model's input: no dynamic crop and the critical heads of the
    // database's soil unless the case gives its own.
    if (c.vegetation_mdl > 1)
        for (const auto& [name, text] : uzinputs::crop_input(1)) write_text(vdx / name, text);
    for (const auto& [name, text] : c.vdx_files) write_text(vdx / name, text);
    for (const std::string& name : c.vdx_absent) fs::remove(vdx / name);
    std::string m;
    for (int d = 0; d <= c.days + 1; ++d) {
        // Records carry the day within their year.
        int year = c.iybg, t = c.tdbg + d;
        for (int n = 365; t >= (n = (year % 4 == 0 ? 366 : 365)); ++year) t -= n;
        m += mete_line(t, year, uz_rain(c, d), c.etref, !c.mete_stat.empty(), c.tmin, c.tmax, c.radiation);
    }
    if (!c.mete_stat.empty()) write_text(vdx / "mete_stat.inp", c.mete_stat);
    write_text(vdx / "mete_svat.inp", m);
    return dir;
}

// The info log of the unsaturated-zone model of a case.
std::string uz_info(const fs::path& dir) { return read_file(dir / "vdx" / "vdx" / "info" / "info_sim.out"); }

// The records of a csv file after its header: one map of column name to
// value per record, the first field (the date) left out.
std::vector<std::map<std::string, double>> csv_records(const fs::path& file) {
    std::istringstream in(read_file(file));
    auto fields = [](const std::string& line) {
        std::vector<std::string> out;
        std::istringstream s(line);
        for (std::string f; std::getline(s, f, ',');) {
            const std::size_t a = f.find_first_not_of(' '), b = f.find_last_not_of(' ');
            out.push_back(a == std::string::npos ? "" : f.substr(a, b - a + 1));
        }
        return out;
    };
    std::vector<std::map<std::string, double>> days;
    std::string line;
    if (!std::getline(in, line)) {
        ADD_FAILURE() << "no csv file " << file;
        return days;
    }
    const std::vector<std::string> names = fields(line);
    while (std::getline(in, line)) {
        const std::vector<std::string> v = fields(line);
        EXPECT_EQ(v.size(), names.size()) << line;
        std::map<std::string, double> day;
        for (std::size_t i = 1; i < std::min(v.size(), names.size()); ++i) day[names[i]] = std::atof(v[i].c_str());
        days.push_back(std::move(day));
    }
    return days;
}

// The daily csv records of unit k.
std::vector<std::map<std::string, double>> uz_csv(const fs::path& dir, int k) {
    char name[64];
    std::snprintf(name, sizeof name, "svat_dtgw_%010d.csv", k);
    return csv_records(dir / "vdx" / "vdx" / "csv" / name);
}

// The crop model's daily csv records of unit k.
std::vector<std::map<std::string, double>> crop_day_csv(const fs::path& dir, int k) {
    char name[64];
    std::snprintf(name, sizeof name, "svat_vg_day_%010d.csv", k);
    return csv_records(dir / "vdx" / "crv" / "csv" / name);
}

TEST(CoupledUnsaturatedZone, SerialRunGoesThroughBothModels) {
    const fs::path dir = write_case();
    const RunResult r = run_in(dir, "-components model.cmp");
    ASSERT_EQ(r.status, 0) << r.console << read_file(dir / "vdx" / "vdx" / "info" / "info_sim.out");
    EXPECT_NE(r.console.find("Running mode: GRAVLON-Vadorex"), std::string::npos) << r.console;
    EXPECT_NE(r.console.find("Constructing coupling tables: GRAVLON      --> Vadorex"), std::string::npos);

    const auto tables = read_budget_tables(dir / "model.lst");
    ASSERT_EQ(tables.size(), static_cast<std::size_t>(kDays));
    const auto heads = read_heads(dir / "model.hds");
    ASSERT_EQ(heads.size(), static_cast<std::size_t>(kDays));
    for (const auto& t : tables) {
        EXPECT_EQ(t.in.count("DXC FLUXES"), 1u);
        EXPECT_EQ(t.out.count("DXC FLUXES"), 1u);
    }
    // The unsaturated-zone model went through every step and its end.
    const std::string info = read_file(dir / "vdx" / "vdx" / "info" / "info_sim.out");
    EXPECT_NE(info.find("Vadorex_end, tiac =    " + std::to_string(kDays) + ".00"), std::string::npos) << info;
    EXPECT_NE(info.find("E N D   O F   V A D O R E X"), std::string::npos);
    EXPECT_EQ(count_of(info, "Vadorex_dtsw_begin"), static_cast<std::size_t>(kDays));
    // Every outer iteration reports both models' convergence; each step
    // ends on the one where both hold, and only there.
    const std::string flags = "convergence GRAVLON - Vadorex: ";
    std::size_t lines = 0, both = 0;
    std::istringstream console(r.console);
    for (std::string line; std::getline(console, line);) {
        const std::size_t at = line.find(flags);
        if (at == std::string::npos) continue;
        ++lines;
        const std::string rest = line.substr(at + flags.size());
        EXPECT_TRUE(rest == " T T" || rest == " F T") << line;
        if (rest == " T T") ++both;
    }
    EXPECT_EQ(both, static_cast<std::size_t>(kDays)) << r.console;
    EXPECT_GE(lines, both);
}

// The stop that the unsaturated zone shares with the crop model, reached
// from a model's input: a meteorological station at latitude 91 whose
// records give no sunshine, which the combination equation must derive from
// the radiation. The run ends with status 1 without waiting for Enter, as no
// terminal is there to give it.
TEST(CoupledUnsaturatedZone, AnImpossibleLatitudeStopsThroughTheSharedFatalStop) {
    UzCase c;
    c.vegetation_mdl = 3;
    c.mete_stat = "         1      91.0      10.0       2.0\n";
    const fs::path dir = write_case(c);
    const RunResult r = run_in(dir, "-components model.cmp");
    EXPECT_EQ(r.status, 1) << r.console;
    const std::string stop = " ERROR in astro: lat > 90 or lat < -90\n Press <Enter>\n";
    EXPECT_NE(r.console.find(stop), std::string::npos) << r.console;
}

// Half the spacing of single-precision numbers at x: the largest error of
// rounding a value of that size to 32 bits.
double uzcoupled_half_ulp(double x) {
    const float a = std::fabs(static_cast<float>(x));
    return 0.5 * (static_cast<double>(std::nextafter(a, std::numeric_limits<float>::infinity())) - a);
}

// Every daily budget of the flow model closes to the solver's closure plus
// what 32-bit arithmetic leaves of the storage term. The storage of a cell is
// formulated and booked from the same capacity and start head, but in single
// precision: the book narrows the end head to 32 bits and forms A*hp - A*hn
// in 32 bits, and the formulate rounds A*hp - flux into the 32-bit right-hand
// side. The columns hand the cells a storage coefficient of up to 1, so A is
// up to a cell's 10000 m2 and A*h some 8e4 m3/d, where one 32-bit step is
// 0.008 m3/d: three half steps per cell, larger than 0.01 % of the 19 m3/d
// of a dry day. Tighter solver criteria and more outer iterations leave the
// differences as they are; a term booked with other values than it was
// formulated with (a flux or capacity of another iteration, another start
// head) shows as a miss beyond that allowance.
TEST(CoupledUnsaturatedZone, SerialRunClosesEveryDailyBudget) {
    const fs::path dir = write_case();
    const RunResult r = run_in(dir, "-components model.cmp");
    ASSERT_EQ(r.status, 0) << r.console;
    const auto tables = read_budget_tables(dir / "model.lst");
    ASSERT_EQ(tables.size(), static_cast<std::size_t>(kDays));
    const auto heads = read_heads(dir / "model.hds");
    ASSERT_EQ(heads.size(), static_cast<std::size_t>(kDays));
    constexpr double kCellArea = 100.0 * 100.0;
    constexpr double kStartHead = 8.0;
    for (std::size_t s = 0; s < tables.size(); ++s) {
        const auto& t = tables[s];
        double rounding = 0.0;
        for (int col = 2; col <= 3; ++col) {  // the coupled variable-head cells
            const double hn = heads[s].at(col);
            const double hp = s == 0 ? kStartHead : heads[s - 1].at(col);
            const double h = std::max(std::fabs(hn), std::fabs(hp));
            rounding += kCellArea * uzcoupled_half_ulp(h) + 2.0 * uzcoupled_half_ulp(kCellArea * h);
        }
        EXPECT_LT(std::fabs(t.in_minus_out), 1e-4 * std::max(t.total_in, t.total_out) + 3e-3 + rounding)
            << "step " << t.kstp << ", " << t.discrepancy() << " %, 32-bit allowance " << rounding;
    }
}

// Damaged unsaturated-zone input once crashed, went on with a wrapped-around
// count or asked for gigabytes of tables. Each case stops the run with a
// message naming the file and its record, with an error status and no signal.
// Overwrites ten columns from column `at` (0-based) of record `rec` of
// mete_svat.inp.
std::function<void(const fs::path&)> mete_field(int rec, std::size_t at, const std::string& text) {
    return [rec, at, text](const fs::path& vdx) {
        std::istringstream in(read_file(vdx / "mete_svat.inp"));
        std::string out;
        int n = 0;
        for (std::string l; std::getline(in, l);) {
            if (++n == rec) l.replace(at, text.size(), text);
            out += l + "\n";
        }
        write_text(vdx / "mete_svat.inp", out);
    };
}

TEST(CoupledUnsaturatedZone, DamagedInputStopsNamingFileAndRecord) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& vdx)> spoil;
        std::string says;
    };
    // The first word of the soil database, its record length, overwritten.
    const auto first_word = [](std::uint32_t w) {
        return [w](const fs::path& vdx) {
            std::fstream f(vdx / "db" / "1" / "unsa_svat.bda", std::ios::in | std::ios::out | std::ios::binary);
            f.write(reinterpret_cast<const char*>(&w), 4);
        };
    };
    const std::vector<Case> cases{
        {"a six-digit vegetation type",
         [](const fs::path& vdx) { std::ofstream(vdx / "fact_svat.inp", std::ios::app) << "999999999 999999999\n"; },
         " Vegetation index 999999 far beyond the 1 types of luse_svat.inp in fact_svat.inp, record 367"},
        {"a nine-digit rotation",
         [](const fs::path& vdx) { std::ofstream(vdx / "lurota_svat.inp") << "999999999 999999999 1\n"; },
         " Land-use index 999999999 far beyond the 1 land uses of luse_svat.inp in lurota_svat.inp, record 1"},
        {"Inf as the record length", first_word(0x7F800000u),
         " Error in file db/1/unsa_svat.bda, record 1: the record length 2139095040"},
        {"NaN as the record length", first_word(0x7FC00000u),
         " Error in file db/1/unsa_svat.bda, record 1: the record length 2143289344"},
        // Meteorological records: a word for the rain, a station that is not
        // the next one. Both once stopped with a line that showed the model
        // time and no file.
        {"a word in mete_svat.inp", mete_field(5, 20, "      word"),
         " Error reading file mete_svat.inp, line 5: the precipitation \"word\" in columns 21-30 is no number"},
        {"a station out of turn in mete_svat.inp", mete_field(5, 40, "         2"),
         " Error: meteorological station number 2 does not exist (file mete_svat.inp, record "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = write_case();
        c.spoil(dir / "vdx");
        const RunResult r = run_in(dir, "-components model.cmp");
        EXPECT_GT(r.status, 0) << r.console;  // -1 would be a signal
        EXPECT_NE(r.console.find(c.says), std::string::npos) << r.console;
        EXPECT_EQ(r.console.find('\\'), std::string::npos) << r.console;
        EXPECT_EQ(r.console.find("Normal termination"), std::string::npos);
    }
}

TEST(CoupledUnsaturatedZone, FailureInsideTheUnsaturatedZoneEndsTheRun) {
    const fs::path dir = write_case();
    fs::remove(dir / "vdx" / "para_sim.inp");
    const RunResult r = run_in(dir, "-components model.cmp");
    EXPECT_NE(r.status, 0) << r.console;
    EXPECT_EQ(r.status, 9) << "the unsaturated zone kills its own process";
    EXPECT_NE(r.console.find("killing process for labelled error condition"), std::string::npos) << r.console;
    // Named once where it is read and once where the stop says why.
    EXPECT_EQ(count_of(r.console, "para_sim.inp"), 2u) << r.console;
    EXPECT_NE(r.console.find(" Cannot open parameter file para_sim.inp for read in "), std::string::npos) << r.console;
    EXPECT_EQ(r.console.find("Normal termination"), std::string::npos);
}

// ---- ponding and runoff ------------------------------------------------------

// One day of the ponding of a column whose water table stays below the
// surface, worked out from the inputs with the top system's rules (one
// sub-step a day): the day's rain joins the ponded water, the soil takes up
// to its infiltration capacity, the ponded water evaporates at the ponding
// rate, and what then stands above the micro-relief storage runs off
// through the runoff resistance (no surface water: the water of the
// micro-relief stays). Depths in m, rates in m/d.
struct PondDay {
    double qinf = 0.0, epd = 0.0, stored = 0.0, qrun = 0.0, spd = 0.0;
};

std::vector<PondDay> pond_by_hand(const UzCase& c, double vxmu, double crunoff) {
    std::vector<PondDay> days;
    double spd = 0.0;
    for (int d = 0; d < kDays; ++d) {
        PondDay p;
        const double s1 = 0.001 * uz_rain(c, d) + spd;
        p.qinf = std::min<double>(c.infcap, s1);
        const double s2 = s1 - p.qinf;
        const double demand = (1.0 - c.soil_cover) * 0.001 * c.etref;  // ponding factor 1
        p.epd = std::min(demand, s2);
        p.stored = s2 - p.epd;
        p.qrun = p.stored > vxmu ? -(p.stored - vxmu) / crunoff : 0.0;
        p.spd = spd = p.stored + p.qrun;
        days.push_back(p);
    }
    return days;
}

// Rain of 20 mm/d on a soil that takes 5 mm/d, with ponding evaporation of 3
// mm/d. Unit 1 has 2 cm of micro-relief storage and a runoff resistance of
// 2 d in svat2swnr_roff.inp; unit 2 has no record there, so it keeps no
// water at the surface and its ponding runs off within the day. Day by day
// the infiltration, the ponding evaporation, the runoff and the water in
// and above the micro-relief follow the rules worked out by hand: no runoff
// while the ponded water fits in the micro-relief, then the excess runs off
// at the excess over the resistance, and after the rain the ponding drains
// by infiltration and evaporation. Each column's water balance closes.
TEST(CoupledUnsaturatedZone, PondingFillsTheMicroReliefThenRunsOff) {
    UzCase c;
    c.infcap = 0.005f;
    c.csv = true;
    constexpr double kVxmu = 0.02, kRunoff = 2.0;
    char roff[256];
    std::snprintf(roff, sizeof roff, "* unit, surface-water unit, micro-relief storage, runoff and run-on resistance\n"
                  "%10d%10d%8.3f%8.1f%8.1f%8.1f%8.1f\n", 1, 7, kVxmu, kRunoff, 0.0, 0.0, 0.0);
    c.roff = roff;
    const fs::path dir = write_case(c);
    const RunResult r = run_in(dir, "-components model.cmp");
    ASSERT_EQ(r.status, 0) << r.console << uz_info(dir);
    EXPECT_EQ(uz_info(dir).find("No svat2swnr_roff.inp file"), std::string::npos);

    const std::vector<PondDay> held = pond_by_hand(c, kVxmu, kRunoff);
    const std::vector<PondDay> none = pond_by_hand(c, 0.0, 1.0);  // the preset: a resistance of one sub-step
    // The case holds both kinds of day.
    ASSERT_EQ(held.front().qrun, 0.0);
    ASSERT_GT(held.front().stored, 0.0);
    ASSERT_LT(none.front().qrun, 0.0);
    ASSERT_LT(held[5].qrun, 0.0);
    for (int k = 1; k <= 2; ++k) {
        const std::vector<PondDay>& hand = k == 1 ? held : none;
        const double vxmu = k == 1 ? kVxmu : 0.0;
        const auto csv = uz_csv(dir, k);
        ASSERT_EQ(csv.size(), static_cast<std::size_t>(kDays)) << "unit " << k;
        for (int d = 0; d < kDays; ++d) {
            const auto& day = csv[static_cast<std::size_t>(d)];
            const PondDay& p = hand[static_cast<std::size_t>(d)];
            const std::string at = "unit " + std::to_string(k) + " day " + std::to_string(d);
            // Amounts of the day in mm, from the csv record (outflows negative).
            ASSERT_NEAR(day.at("Pm(mm)"), uz_rain(c, d), 1e-3) << at;
            ASSERT_NEAR(day.at("qinf(mm)"), 1000.0 * p.qinf, 1e-3) << at;
            ASSERT_NEAR(day.at("Epd(mm)"), -1000.0 * p.epd, 1e-3) << at;
            ASSERT_NEAR(day.at("qrun(mm)"), 1000.0 * p.qrun, 1e-3) << at;
            ASSERT_NEAR(day.at("Spdmic(mm)"), 1000.0 * std::min(p.spd, vxmu), 1e-3) << at;
            ASSERT_NEAR(day.at("Spdmac(mm)"), 1000.0 * (p.spd - std::min(p.spd, vxmu)), 1e-3) << at;
            // The column's water balance: no water created or lost.
            ASSERT_LT(std::fabs(day.at("vcr(mm)")), 1e-3) << at;
        }
    }
}

// ---- vegetation ------------------------------------------------------------

// luse_svat.inp of one land use whose transpiration is cut by dryness alone,
// in proportion to the pressure head: the heads of the wet side and h3 are
// 0, so every unsaturated root compartment at head h takes (h - h4)/(0 - h4)
// of its share of the potential transpiration.
std::string uz_linear_uptake_luse(double h4) {
    char b[256];
    std::snprintf(b, sizeof b, "%6d%-20s%6d%3s%3s%8.2f%8.2f%8.2f%8.2f%8.2f%8.2f%8.2f\n", 1, " grass", 1, " 1.", " 1.", 0.0,
                  0.0, 0.0, 0.0, h4, 5.0, 1.0);
    return b;
}

// Vegetation covering half the soil: the run needs no root-density table
// (none can be given for table vegetation) and says once in its log that
// the roots spread evenly over the root zone. Each root compartment takes
// its share of the potential transpiration times its dryness factor, which
// the land use makes linear in the head; with shares summing to one, the
// day's transpiration is the potential one times the factor at the
// root-weighted mean head of the compartments, which the csv record gives.
// With a crop factor of 0 nothing transpires. The file of the runoff
// resistances is absent, which the start-up says, and every balance closes.
TEST(CoupledUnsaturatedZone, VegetationWithSoilCoverTranspires) {
    constexpr double kH4 = -10.0;
    for (const float crop : {1.0f, 0.0f}) {
        UzCase c;
        c.soil_cover = 0.5f;
        c.crop_factor = crop;
        c.luse = uz_linear_uptake_luse(kH4);
        c.csv = true;
        const fs::path dir = write_case(c);
        const RunResult r = run_in(dir, "-components model.cmp");
        ASSERT_EQ(r.status, 0) << r.console << uz_info(dir);
        EXPECT_NE(r.console.find("Normal termination"), std::string::npos) << r.console;
        const std::string info = uz_info(dir);
        EXPECT_EQ(count_of(info, "No root-density table of table vegetation: a uniform root density over the root "
                                 "zone is used"),
                  1u)
            << info;
        EXPECT_EQ(count_of(info, "sumffrd("), 0u) << info;
        EXPECT_TRUE(has_line(info, "  No svat2swnr_roff.inp file:  mapping to swnr=0 used")) << info;
        EXPECT_NE(r.console.find("  No svat2swnr_roff.inp file:  mapping to swnr=0 used"), std::string::npos);

        double transpired = 0.0;
        for (int k = 1; k <= 2; ++k) {
            const auto csv = uz_csv(dir, k);
            ASSERT_EQ(csv.size(), static_cast<std::size_t>(kDays)) << "unit " << k;
            for (int d = 0; d < kDays; ++d) {
                const auto& day = csv[static_cast<std::size_t>(d)];
                const std::string at = "crop factor " + std::to_string(crop) + ", unit " + std::to_string(k) +
                                       ", day " + std::to_string(d);
                ASSERT_NEAR(day.at("slcv(m2/m2)"), 0.5, 1e-6) << at;
                // Potential transpiration: the crop factor times the
                // reference (no interception).
                const double tpot = -day.at("Tpot(mm)");
                ASSERT_NEAR(tpot, crop * c.etref, 1e-4) << at;
                const double tact = -day.at("Tact(mm)");
                // The column's water balance: no water created or lost.
                ASSERT_LT(std::fabs(day.at("vcr(mm)")), 1e-3) << at;
                if (crop == 0.0f) {
                    ASSERT_EQ(tact, 0.0) << at;
                    continue;
                }
                const double h = day.at("przalpha(m)");
                ASSERT_LT(h, 0.0) << at;
                ASSERT_GT(h, kH4) << at;
                ASSERT_NEAR(tact, tpot * (h - kH4) / (0.0 - kH4), 1e-4) << at;
                transpired += tact;
            }
        }
        if (crop > 0.0f) {
            EXPECT_GT(transpired, 0.5 * 2 * kDays * c.etref) << "the vegetation must transpire";
        }
    }
}

// ---- flexible drainage -----------------------------------------------------

// One grvsub_svat.inp record: a unit under one drainage system (system 4),
// the others absent.
std::string uz_grvsub_record(int svat, int wctrl, double icap, int node, int layer, double low, double high,
                             double bottom, double resistance, double ifact) {
    char b[256];
    std::snprintf(b, sizeof b, "%10d%10d%10.6f%10d%10d%10.4f%10.4f%10.4f%10.4f%10.4f%10.4f%10.4f%10.4f%10.4f%10.4f%10.4f\n",
                  svat, wctrl, icap, node, layer, low, high, bottom, resistance, ifact, -9999.0, -9999.0, -9999.0,
                  -9999.0, -9999.0, -9999.0);
    return b;
}

// A control unit of one SVAT under one drainage system, worked out by hand
// for one step with the control's rules: the control level is halved
// between the system's bottom and the target until the unit's exchange
// with its drains changes by no more than 1e-5 m3/s, going up while the
// unit takes in no more than its supply capacity. Levels in m, rates in
// m/d, the unit's supply in m3/s.
struct FlexByHand {
    double h = 0.0, qsubk = 0.0, qdrmod = 0.0, qdrmodmax = 0.0, qdr = 0.0, qsubikc = 0.0;
};

FlexByHand flex_by_hand(double bottom, double resistance, double ifact, double g, double area, double target,
                        double capacity) {
    FlexByHand r;
    double lo = bottom, hi = target, q = 0.0;
    for (int pass = 1;; ++pass) {
        const double qprev = q;
        r.h = 0.5 * (lo + hi);
        r.qsubk = r.qdrmod = 0.0;
        if (r.h > bottom && r.h > g) r.qsubk += (r.h - std::max(g, bottom)) / (resistance * ifact);
        if (g > bottom) {
            const double hh = std::max(r.h, bottom);
            if (r.h < g) {
                r.qdrmod += (hh - bottom) / resistance;
                r.qsubk -= (g - hh) / resistance;
            } else {
                r.qdrmod += (g - bottom) / resistance;
            }
            if (pass == 1) r.qdrmodmax = (g - bottom) / resistance;
        }
        r.qdr = std::max(r.qsubk, 0.0) + r.qdrmod;
        q = r.qsubk * area / 86400.0;
        if (q <= capacity) lo = r.h;
        else hi = r.h;
        if (std::fabs(q - qprev) <= 1e-5) break;
    }
    r.qsubikc = std::max(q, 0.0);
    return r;
}

// Flexible drainage on two units, each its own control unit. Unit 1 lies
// with its water table below the drains' bottom and takes in water up to
// its supply capacity, which is abstracted from its own cell. Unit 2 lies
// with its water table above its drains, which the weir holds at the
// target level: the drainage the raised level prevents goes back into the
// column. The target is high up to day 10 of the year and low after it.
// Day by day the control level, the supply, the prevented drainage and the
// drainage correction handed to the column follow the rules worked out by
// hand from the input files, and each column's water balance closes.
TEST(CoupledUnsaturatedZone, FlexibleDrainageSuppliesAndHoldsBackDrainage) {
    constexpr double kArea = 10000.0, kSwitchDay = 10.0;
    struct Unit {
        double icap, low, high, bottom, resistance, ifact;
    };
    const Unit units[2] = {{0.00025, 9.2, 9.5, 9.0, 10.0, 2.0}, {0.0, 7.2, 7.5, 7.0, 100.0, 2.0}};
    UzCase c;
    c.csv = true;
    c.subirrigation = true;
    c.grvsub = "* unit 1 takes its supply from its own cell, unit 2 has no supply\n" +
               uz_grvsub_record(1, 1, units[0].icap, 1, 1, units[0].low, units[0].high, units[0].bottom,
                                units[0].resistance, units[0].ifact) +
               uz_grvsub_record(2, 2, units[1].icap, 0, 0, units[1].low, units[1].high, units[1].bottom,
                                units[1].resistance, units[1].ifact);
    char flex[256];
    std::snprintf(flex, sizeof flex, "%10d%10.2f%10.2f%10.2f%10.2f%10.2f%10.2f%10.2f%10.2f%10d%10.2f\n", 1, kSwitchDay,
                  366.0, 366.0, 366.0, 0.0, 366.0, 9999.0, 1.0, 0, -9999.0);
    c.flexdsub = flex;
    const fs::path dir = write_case(c);
    const RunResult r = run_in(dir, "-components model.cmp");
    ASSERT_EQ(r.status, 0) << r.console << uz_info(dir);
    EXPECT_NE(r.console.find("Normal termination"), std::string::npos) << r.console;

    for (int k = 1; k <= 2; ++k) {
        const Unit& u = units[k - 1];
        const auto csv = uz_csv(dir, k);
        ASSERT_EQ(csv.size(), static_cast<std::size_t>(kDays)) << "unit " << k;
        double supplied = 0.0, held = 0.0;
        for (int d = 1; d < kDays; ++d) {
            const auto& day = csv[static_cast<std::size_t>(d)];
            const std::string at = "unit " + std::to_string(k) + " day " + std::to_string(d);
            // The control works with the water table the step starts from.
            const double g = csv[static_cast<std::size_t>(d - 1)].at("Hgw(m)");
            // The case holds the kind of unit it says.
            if (k == 1) ASSERT_LT(g, u.bottom) << at;
            else ASSERT_GT(g, u.high) << at;
            const double target = d < kSwitchDay ? u.high : u.low;
            const FlexByHand f = flex_by_hand(u.bottom, u.resistance, u.ifact, g, kArea, target, u.icap);
            ASSERT_NEAR(day.at("Hfdtar(m)"), target, 1e-6) << at;
            ASSERT_NEAR(day.at("Hfd(m)"), f.h, 1e-5) << at;
            ASSERT_NEAR(day.at("qdr(mm)"), 1000.0 * f.qdr, 1e-3) << at;
            ASSERT_NEAR(day.at("qdrmod(mm)"), 1000.0 * f.qdrmod, 1e-3) << at;
            ASSERT_NEAR(day.at("qdrmodmax(mm)"), 1000.0 * f.qdrmodmax, 1e-3) << at;
            ASSERT_NEAR(day.at("qsubk(mm)"), 1000.0 * f.qsubk, 1e-3) << at;
            ASSERT_NEAR(day.at("qsubikc(m3/s)"), f.qsubikc, 1e-7) << at;
            // The supply comes out of the unit's own cell.
            ASSERT_NEAR(day.at("qspgw(mm)"), -1000.0 * f.qsubikc * 86400.0 / kArea, 1e-3) << at;
            // The column's water balance: no water created or lost.
            ASSERT_LT(std::fabs(day.at("vcr(mm)")), 1e-3) << at;
            supplied += f.qsubikc;
            held += f.qdrmod;
        }
        // Neither unit is a case of nothing: unit 1 takes in water, unit 2
        // has drainage held back.
        if (k == 1) EXPECT_GT(supplied, 0.0);
        else EXPECT_GT(held, 0.0);
    }
}

// Flexible drainage switched on without its input files: the start-up says
// so for each file, there are no control units, and the run goes through
// with neither drainage correction nor supply.
TEST(CoupledUnsaturatedZone, FlexibleDrainageWithoutItsFilesControlsNothing) {
    UzCase c;
    c.csv = true;
    c.subirrigation = true;
    const fs::path dir = write_case(c);
    const RunResult r = run_in(dir, "-components model.cmp");
    ASSERT_EQ(r.status, 0) << r.console << uz_info(dir);
    const std::string info = uz_info(dir);
    EXPECT_TRUE(has_line(info, " Not available file grvsub_svat.inp")) << info;
    EXPECT_TRUE(has_line(info, " Not available file flexdsub_svat.inp")) << info;
    for (int k = 1; k <= 2; ++k) {
        const auto csv = uz_csv(dir, k);
        ASSERT_EQ(csv.size(), static_cast<std::size_t>(kDays)) << "unit " << k;
        for (const auto& day : csv) {
            EXPECT_EQ(day.at("qdr(mm)"), 0.0);
            EXPECT_EQ(day.at("qsubikc(m3/s)"), 0.0);
            EXPECT_EQ(day.at("Hfdtar(m)"), -9999.0);
            EXPECT_LT(std::fabs(day.at("vcr(mm)")), 1e-3);
        }
    }
}

// A control unit has one SVAT that holds its supply capacity; a second one
// with a capacity of 0 or more stops the start-up, naming the unit and both
// SVATs, before the first step.
TEST(CoupledUnsaturatedZone, FlexibleDrainageRefusesTwoCapacitiesInOneControlUnit) {
    UzCase c;
    c.subirrigation = true;
    c.grvsub = uz_grvsub_record(1, 1, 0.0001, 0, 0, 9.2, 9.5, 9.0, 10.0, 2.0) +
               uz_grvsub_record(2, 1, 0.0, 0, 0, 9.2, 9.5, 9.0, 10.0, 2.0);
    const fs::path dir = write_case(c);
    const RunResult r = run_in(dir, "-components model.cmp");
    EXPECT_NE(r.status, 0) << r.console;
    const std::string msg = "For i=         1 Two k with qcap>=0. k=         1         2";
    EXPECT_NE(r.console.find(msg), std::string::npos) << r.console;
    EXPECT_NE(uz_info(dir).find(msg), std::string::npos) << uz_info(dir);
    EXPECT_EQ(uz_info(dir).find("GRAVLON_begin"), std::string::npos);
    EXPECT_EQ(r.console.find("Normal termination"), std::string::npos);
}

}  // namespace

// ---- crop model ------------------------------------------------------------

namespace {

// Four units, one per vegetation type: 1 table vegetation, 2 a crop by
// fixed tables, 3 an arable crop whose field work is simulated, 4
// grassland. Their crop periods lie after the days of the run. Units 2 and
// 4 have a root zone of 0.10 m, units 1 and 3 one of 0.30 m.
UzCase crop_case() {
    UzCase c;
    c.nsvat = 4;
    c.svat_lu = {1, 2, 3, 4};
    c.svat_rzd = {0.30f, 0.10f, 0.30f, 0.10f};
    c.table_rzcm = {10.0f, 15.0f, 30.0f, 40.0f};
    c.node_dzcm = {5.0f, 5.0f, 5.0f, 5.0f, 10.0f, 10.0f, 10.0f, 20.0f, 20.0f, 110.0f};
    c.vegetation_mdl = 2;
    // The crop model needs the temperatures of a meteorological station;
    // crops transpire by the combination equation with their own surface.
    c.mete_stat = "         1      52.0      10.0       2.0\n";
    c.para_extra = "evapotranspiration_mdl = 3\n";
    c.csv = true;
    // Land use u has vegetation type u; roots take up water in proportion
    // to the head down to -10 m.
    c.luse.clear();
    const char* names[] = {" table", " fixed", " arable", " grass"};
    for (int lu = 1; lu <= 4; ++lu) {
        char b[256];
        std::snprintf(b, sizeof b, "%6d%-20s%6d%3s%3s%8.2f%8.2f%8.2f%8.2f%8.2f%8.2f%8.2f\n", lu, names[lu - 1], lu, " 1.",
                      " 1.", 0.0, 0.0, 0.0, 0.0, -10.0, 5.0, 1.0);
        c.luse += b;
    }
    for (const auto& [name, text] : uzinputs::crop_input(4)) c.vdx_files[name] = text;
    return c;
}

// The value after the text of every line that holds it.
std::vector<std::string> values_after(const std::string& text, const std::string& what) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        const std::size_t at = l.find(what);
        if (at == std::string::npos) continue;
        std::string v = l.substr(at + what.size());
        const std::size_t a = v.find_first_not_of(' '), b = v.find_last_not_of(' ');
        out.push_back(a == std::string::npos ? "" : v.substr(a, b - a + 1));
    }
    return out;
}

}  // namespace

// The crop model reads its input at start-up: every process announces the
// allocation of its registries, the master names each vegetation type with
// crop parameters and the number of crop units. A crop unit's root zone
// is at least 0.15 m: with the units of 0.10 m raised to 0.15 m the soil
// gets a storage-table profile of that depth, which every crop unit whose
// crop has not started takes (without the raise the 0.10 m profile).
TEST(CoupledUnsaturatedZone, CropModelReadsItsInputAtStartUp) {
    const fs::path dir = write_case(crop_case());
    const RunResult r = run_in(dir, "-components model.cmp");
    ASSERT_EQ(r.status, 0) << r.console << uz_info(dir);
    for (const char* name : {"corvalvgvardim", "corvalkvardim", "corvalindkvardim"}) {
        EXPECT_EQ(values_after(r.console, std::string("cycle of ") + name + "="), std::vector<std::string>{"1"})
            << name << "\n" << r.console;
        EXPECT_EQ(count_of(r.console, std::string("allocation and init of ") + name + " successful"), 1u) << name;
    }
    // The saved copies of both unit registries print the same texts.
    EXPECT_EQ(values_after(r.console, "cycle of corvalkvarsavdim="), (std::vector<std::string>{"1", "1"}));
    EXPECT_EQ(count_of(r.console, "allocation and init of corvalkvarsavdim successful"), 2u);
    EXPECT_EQ(values_after(r.console, "  -->vegetation parameters from CORVAL , vg = "),
              (std::vector<std::string>{"2", "3", "4"}));
    EXPECT_TRUE(has_line(r.console, "  -->number of units simulated with CORVAL =        3")) << r.console;
    for (int k = 1; k <= 4; ++k) {
        const auto csv = uz_csv(dir, k);
        ASSERT_FALSE(csv.empty()) << k;
        const double want = k == 1 ? 0.30 : 0.15;
        EXPECT_NEAR(csv.front().at("dprztb(m)"), want, 1e-6) << "unit " << k;
    }
}

namespace {

// Place (from 0) of field f of a crop state record: fields 6 to 9 hold the
// last seven days, 98 and 99 the 36 grassland events, the nine leaf tables
// nxlvage_dim classes, every other field one value.
std::size_t crop_record_place(int f, int nx) {
    std::size_t p = 0;
    for (int g = 1; g < f; ++g) {
        if (g >= 6 && g <= 9) p += 7;
        else if (g == 98 || g == 99) p += 36;
        else if (g == 31 || g == 32 || g == 34 || g == 35 || g == 37 || g == 38 || g == 127 || g == 129 || g == 131)
            p += static_cast<std::size_t>(nx);
        else p += 1;
    }
    return p;
}

// One crop unit's start: leaf area, crop height and rooting depth (cm).
struct CropStart {
    int unit;
    float lai, htvg, dprz;
};

// init_svatvg.inp: one unformatted record per crop unit, of nx leaf
// classes, with a crop outside its period and CO2 factor 1. The soil
// cover it gives is not the one of its leaf area.
std::string crop_state_file(const std::vector<CropStart>& units, int nx, int cut = 0) {
    std::string out;
    for (const CropStart& u : units) {
        std::vector<std::uint32_t> v(crop_record_place(267, nx), 0u);
        auto real = [&](int f, float x) { std::memcpy(&v[crop_record_place(f, nx)], &x, 4); };
        v[0] = static_cast<std::uint32_t>(u.unit);
        real(14, u.dprz);   // dprz_act
        real(106, u.htvg);  // htvg_act
        real(142, u.lai);   // lai_act
        real(146, 0.2f);    // slcv_act
        real(265, 1.0f);    // co2_tra_factor
        const std::uint32_t n = static_cast<std::uint32_t>(4 * v.size());
        std::string rec(reinterpret_cast<const char*>(&n), 4);
        rec.append(reinterpret_cast<const char*>(v.data()), 4 * v.size());
        rec.append(reinterpret_cast<const char*>(&n), 4);
        out += rec;
    }
    return out.substr(0, out.size() - static_cast<std::size_t>(cut));
}

const std::vector<CropStart> kCropStarts = {
    {2, 1.0f, 30.0f, 20.0f}, {3, 2.0f, 50.0f, 40.0f}, {4, 2.0f, 50.0f, 40.0f}};

// A crop state record of nx leaf classes, set field by field (the numbers
// of the record's table); every field not set is 0.
struct CropRecord {
    int nx;
    std::vector<std::uint32_t> v;
    CropRecord(int unit, int nx_) : nx(nx_), v(crop_record_place(267, nx_), 0u) { v[0] = static_cast<std::uint32_t>(unit); }
    CropRecord& real(int f, float x, int k = 0) {
        std::memcpy(&v[crop_record_place(f, nx) + static_cast<std::size_t>(k)], &x, 4);
        return *this;
    }
    CropRecord& integer(int f, int n) {
        v[crop_record_place(f, nx)] = static_cast<std::uint32_t>(n);
        return *this;
    }
    CropRecord& logical(int f, bool b) {
        v[crop_record_place(f, nx)] = b ? 0xFFFFFFFFu : 0u;
        return *this;
    }
    std::string framed() const {
        const std::uint32_t n = static_cast<std::uint32_t>(4 * v.size());
        std::string rec(reinterpret_cast<const char*>(&n), 4);
        rec.append(reinterpret_cast<const char*>(v.data()), 4 * v.size());
        rec.append(reinterpret_cast<const char*>(&n), 4);
        return rec;
    }
};

// The records of a crop state file, each framed by its byte count.
std::vector<std::vector<std::uint32_t>> crop_state_records(const fs::path& file) {
    const std::string bytes = read_file(file);
    std::vector<std::vector<std::uint32_t>> out;
    std::size_t at = 0;
    while (at + 4 <= bytes.size()) {
        std::uint32_t n = 0, m = 0;
        std::memcpy(&n, bytes.data() + at, 4);
        if (at + 8 + n > bytes.size() || n % 4 != 0) {
            ADD_FAILURE() << file << ": a record of " << n << " bytes at " << at << " runs past the end";
            break;
        }
        std::vector<std::uint32_t> rec(n / 4);
        std::memcpy(rec.data(), bytes.data() + at + 4, n);
        std::memcpy(&m, bytes.data() + at + 4 + n, 4);
        EXPECT_EQ(m, n) << file << ": record at " << at << " framed by different counts";
        out.push_back(std::move(rec));
        at += 8 + n;
    }
    EXPECT_EQ(at, bytes.size()) << file;
    return out;
}

float crop_record_real(const std::vector<std::uint32_t>& rec, int f, int nx) {
    float x = 0.0f;
    std::memcpy(&x, &rec.at(crop_record_place(f, nx)), 4);
    return x;
}

// An arable crop established for 40 days, at development stage 1, with
// leaf area lai in the actual, potential and IND runs: one leaf class of
// 500·lai kg/ha at a specific leaf area of 0.002 ha/kg.
CropRecord established_arable(int unit, float lai, int nx) {
    CropRecord r(unit, nx);
    const float wlv = 500.0f * lai;
    for (int f : {17, 18}) r.integer(f, 40);                    // daycrop
    for (int f : {19, 20}) r.real(f, 1.0f);                     // dvs
    for (int f : {21, 22}) r.logical(f, true);                  // anthesis reached
    for (int k = 0; k < 7; ++k) {
        for (int f : {6, 7}) r.real(f, 10.0f, k);               // tmin of the last 7 days
        for (int f : {8, 9}) r.real(f, 15.0f, k);               // tmean of the last 7 days
    }
    for (int f : {10, 11, 12, 13}) r.real(f, 50.0f);            // rooting depths allowed
    for (int f : {14, 15, 16}) r.real(f, 40.0f);                // rooting depth
    for (int f : {31, 34, 37}) r.real(f, 0.002f);               // leaf class: specific area
    for (int f : {32, 35, 38}) r.real(f, 20.0f);                // its age
    for (int f : {33, 36, 39}) r.integer(f, 1);                 // one class
    for (int f : {127, 129, 131}) r.real(f, wlv);               // its weight
    for (int f = 80; f <= 91; ++f) r.logical(f, true);          // in period, prepared, sown, germinated, established
    for (int f : {106, 107, 108}) r.real(f, 60.0f);             // height
    for (int f : {109, 110, 111}) r.real(f, 500.0f);            // roots
    for (int f : {112, 113, 114}) r.real(f, wlv + 1000.0f);     // living above ground
    for (int f : {115, 116, 117}) r.real(f, 1000.0f);           // stems
    for (int f : {121, 122, 123}) r.real(f, wlv + 1000.0f);     // total above ground
    for (int f : {124, 125, 126}) r.real(f, wlv);               // leaves
    for (int f : {133, 134, 135, 140, 141, 142, 143, 144}) r.real(f, lai);
    for (int f : {146, 147, 148}) r.real(f, 1.0f - std::exp(-0.72f * lai));
    for (int f : {263, 264, 265, 266}) r.real(f, 1.0f);         // respiration and CO2 factors
    return r;
}

}  // namespace

// A run with the IND variant starts every crop unit from init_svatvg.inp:
// from the first step each unit has the leaf area, height and rooting depth
// of its record, and the soil cover that its crop's extinction coefficients
// give that leaf area (1 - exp(-0.6 * 1.0 * LAI)); the crops transpire.
// Without the IND variant the file cannot serve and the run stops.
TEST(CoupledUnsaturatedZone, CropsStartFromACropStateFile) {
    UzCase c = crop_case();
    c.para_extra += "indirectdamage_mdl = 1\nnxlvage_dim = 10\n";
    c.vdx_files["init_svatvg.inp"] = crop_state_file(kCropStarts, 10);
    ASSERT_EQ(c.vdx_files["init_svatvg.inp"].size(), 3u * (1764u + 8u));
    const fs::path dir = write_case(c);
    const RunResult r = run_in(dir, "-components model.cmp");
    ASSERT_EQ(r.status, 0) << r.console << uz_info(dir);
    for (const CropStart& s : kCropStarts) {
        const auto csv = uz_csv(dir, s.unit);
        ASSERT_EQ(csv.size(), static_cast<std::size_t>(kDays)) << s.unit;
        double transpired = 0.0;
        for (std::size_t d = 0; d < csv.size(); ++d) {
            const std::string at = "unit " + std::to_string(s.unit) + ", day " + std::to_string(d);
            ASSERT_NEAR(csv[d].at("lai(m2/m2)"), s.lai, 1e-6) << at;
            // 0.698806 for a leaf area of 2, written with three decimals.
            ASSERT_NEAR(csv[d].at("slcv(m2/m2)"), 1.0 - std::exp(-0.6 * 1.0 * s.lai), 5e-4) << at;
            ASSERT_NEAR(csv[d].at("htvg(m)"), 0.01 * s.htvg, 1e-6) << at;
            ASSERT_NEAR(csv[d].at("dprzvg(m)"), 0.01 * s.dprz, 1e-6) << at;
            transpired -= csv[d].at("Tact(mm)");
        }
        EXPECT_GT(transpired, 1.0) << s.unit;
    }
    // The table vegetation keeps its fact_svat.inp cover.
    EXPECT_NEAR(uz_csv(dir, 1).front().at("slcv(m2/m2)"), 0.0, 1e-9);

    c.para_extra = "evapotranspiration_mdl = 3\nindirectdamage_mdl = 0\nnxlvage_dim = 10\n";
    const fs::path off = write_case(c);
    const RunResult o = run_in(off, "-components model.cmp");
    EXPECT_NE(o.status, 0) << o.console;
    EXPECT_NE(o.console.find("init from file not possible for ioind=0"), std::string::npos) << o.console;
}

namespace {

// Text with one part replaced; the part must be there.
std::string crop_edited(const std::string& text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at == std::string::npos) return text;
    std::string out = text;
    out.replace(at, from.size(), to);
    return out;
}

}  // namespace

// Bad crop input stops the run at start-up with an error status and a
// message that names the file, and the record or key where there is one.
TEST(CoupledUnsaturatedZone, BadCropInputStopsNamingTheFile) {
    struct Case {
        const char* what;
        std::function<void(UzCase&)> spoil;
        std::string says;
    };
    auto file = [](const std::string& name, const std::string& from, const std::string& to) {
        return [=](UzCase& c) { c.vdx_files[name] = crop_edited(c.vdx_files[name], from, to); };
    };
    std::string dvs37 = "dvs    cf\n";
    for (int i = 0; i < 37; ++i) dvs37 += std::to_string(i / 18.0) + " 1.0\n";
    const std::vector<Case> cases{
        {"no vg2crp_svat.inp", [](UzCase& c) { c.vdx_absent.push_back("vg2crp_svat.inp"); }, " Missing file vg2crp"},
        {"a soil without heads for vegetation type 1",
         file("hcrit_svat.inp", "       ABC         1", "       XYZ         1"), "Missing hcrits for soil 1"},
        {"a malformed record", file("vg2crp_svat.inp", "3 'arable.crp' 100.0", "3 'arable.crp' x100.0"),
         "Unreadable record in vg2crp_svat.inp, record 2"},
        {"a vegetation type beyond the tables", file("vg2crp_svat.inp", "4 'grass.crp'", "7 'grass.crp'"),
         "Vegetation type 7 outside 1 to 4 in vg2crp_svat.inp, record 3"},
        {"crop type 4", file("vg2crp_svat.inp", "300.0 3 1", "300.0 4 1"),
         "Crop type 4 outside 0 to 3 in vg2crp_svat.inp, record 3"},
        {"heads for a vegetation type beyond the tables", file("hcrit_svat.inp", "       ABC         2", "       ABC         9"),
         "Vegetation type 9 outside 1 to 4 in hcrit_svat.inp, record 2"},
        {"a malformed heads record", file("hcrit_svat.inp", "       ABC         2", "       ABC       two"),
         "Unreadable record in hcrit_svat.inp, record 2"},
        {"preparation without sowing", file("arable.crp", "SwSow = 1", "SwSow = 0"),
         "Croptype arable.crphas swPrep=1 but swSow=0;"},
        {"harvest dates", file("grass.crp", "swharvest = 1", "swharvest = 2\ndateharvest hour\n2001-06-01 12"),
         "grass.crp.crp\" contains swharvest = 2,"},
        {"arable rooting by a table", file("arable.crp", "rdi = 10.0", "swrd = 1\nrdi = 10.0"),
         " not enabled option: swrd = 1 in crop file arable.crp"},
        {"a soil cover above 1", file("fixed.crp", "swgc = 1\ngctb = 0.0 0.0   1.0 3.0", "swgc = 2\ngctb = 0.0 0.0   1.0 1.01"),
         "ERROR in ReadCropFixed: Fatal Error in crop-(.crp)-file: SoilCover > 1"},
        {"37 development stages", file("fixed.crp", "dvs    cf\n0.0    1.0\n2.0    1.1\n", dvs37),
         "from file FIXED.CRP"},
        {"no light extinction", file("arable.crp", "kdif = 0.6", "kdif = 0.0"),
         "crop file arable.crp, key kdif: 0 is not allowed"},
        {"a conversion efficiency of 0", file("grass.crp", "cvs = 0.69", "cvs = 0.0"),
         "crop file grass.crp, key cvs: 0 is not allowed"},
        {"a temperature sum of 0", file("arable.crp", "tsumam = 700.0", "tsumam = 0.0"),
         "crop file arable.crp, key tsumam: 0 is not allowed"},
        {"no roots", file("grass.crp", "rdctb = 0.0 1.0   1.0 1.0", "rdctb = 0.0 0.0   1.0 0.0"),
         "crop file grass.crp, key rdctb: the root density is 0 over the whole root zone"},
        {"equal day lengths", file("arable.crp", "idsl = 0", "idsl = 1\ndlo = 16.0\ndlc = 16.0"),
         "crop file arable.crp, key dlc: equal to dlo"},
        {"equal vernalisation requirements",
         file("arable.crp", "idsl = 0",
              "idsl = 2\ndlo = 16.0\ndlc = 8.0\nverndvs = 0.3\nvernsat = 50.0\nvernbase = 50.0\nverntb = 0 0 10 1"),
         "crop file arable.crp, key vernbase: equal to vernsat"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        UzCase c = crop_case();
        k.spoil(c);
        const fs::path dir = write_case(c);
        const RunResult r = run_in(dir, "-components model.cmp");
        EXPECT_GT(r.status, 0) << r.console;
        const std::string all = r.console + read_file(dir / "vdx" / "crv" / "info" / "info_corval.out");
        EXPECT_NE(all.find(k.says), std::string::npos) << all;
        EXPECT_EQ(r.console.find("Normal termination"), std::string::npos);
    }
}

// A crop state file that does not fit the run: of another nxlvage_dim, of
// other units, or ending early, is refused naming the file and the record.
TEST(CoupledUnsaturatedZone, CropStateFileThatDoesNotFitStops) {
    struct Case {
        const char* what;
        std::string file;
        std::string says;
    };
    std::vector<CropStart> swapped = kCropStarts;
    swapped[1].unit = 9;
    const std::vector<Case> cases{
        {"another nxlvage_dim", crop_state_file(kCropStarts, 12),
         "Error in crop state file init_svatvg.inp, record 1: it holds 1836 bytes, not the 1764 of a record with "
         "nxlvage_dim 10"},
        {"another unit", crop_state_file(swapped, 10),
         "Error in crop state file init_svatvg.inp, record 2: it belongs to unit 9, not to unit 3"},
        {"a short file", crop_state_file(kCropStarts, 10, 1772),
         "Error in crop state file init_svatvg.inp, record 3: the file ends before it"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        UzCase c = crop_case();
        c.para_extra += "indirectdamage_mdl = 1\nnxlvage_dim = 10\n";
        c.vdx_files["init_svatvg.inp"] = k.file;
        const fs::path dir = write_case(c);
        const RunResult r = run_in(dir, "-components model.cmp");
        EXPECT_GT(r.status, 0) << r.console;
        EXPECT_NE(r.console.find(k.says), std::string::npos) << r.console;
    }
}

namespace {

// The crop units a process of a partitioned run reports in its log: how
// many it simulates, how many of them it owns, and their SVAT numbers.
struct ProcessCropUnits {
    int simulated = 0, own = 0;
    std::vector<int> svats;
};

ProcessCropUnits process_crop_units(const fs::path& dir, const std::string& rank) {
    ProcessCropUnits p;
    std::istringstream in(read_file(dir / "vdx" / "vdx" / "info" / ("info_sim.out." + rank)));
    const std::string head = " Units simulated with CORVAL on this process: ";
    for (std::string l; std::getline(in, l);) {
        if (l.rfind(head, 0) != 0) continue;
        EXPECT_EQ(std::sscanf(l.c_str() + head.size(), "%d, of them %d", &p.simulated, &p.own), 2) << l;
        for (int i = 0; i < p.simulated && std::getline(in, l); ++i) p.svats.push_back(std::stoi(l));
        return p;
    }
    ADD_FAILURE() << "no crop units in the log of " << rank;
    return p;
}

}  // namespace

// The crop case on two processes: each reads the crop input and its own
// crop state file for the units it simulates, those it owns add up to the
// crop units of the serial run, the master reports their total, and the
// crop quantities handed to the soil water are those of the serial run.
TEST(CoupledUnsaturatedZone, CropUnitsOnTwoProcessesAsOnOne) {
    UzCase c = crop_case();
    c.parallel_solver = true;
    c.para_extra += "indirectdamage_mdl = 1\nnxlvage_dim = 10\n";
    c.vdx_files["init_svatvg.inp"] = crop_state_file(kCropStarts, 10);
    const fs::path serial = write_case(c);
    const RunResult s = run_in(serial, "-components model.cmp");
    ASSERT_EQ(s.status, 0) << s.console;
    EXPECT_TRUE(has_line(s.console, "  -->number of units simulated with CORVAL =        3")) << s.console;

    // Which crop units each process simulates: a first run from no state.
    c.vdx_files.erase("init_svatvg.inp");
    const fs::path dir = write_case(c);
    const std::string np2 = std::string("-n 2 '") + VESK_EXE + "' -components model.cmp";
    vesk_test::ProgramRun p = vesk_test::run_program(dir, VESK_MPIEXEC, np2);
    ASSERT_EQ(p.status, 0) << p.console;
    EXPECT_EQ(count_of(p.console, "  -->number of units simulated with CORVAL =        3"), 1u) << p.console;
    // Every process allocates its registries and says so.
    for (const char* name : {"corvalvgvardim", "corvalkvardim", "corvalindkvardim"})
        EXPECT_EQ(count_of(p.console, std::string("allocation and init of ") + name + " successful"), 2u) << name;
    EXPECT_EQ(count_of(p.console, "allocation and init of corvalkvarsavdim successful"), 4u);
    int own = 0;
    for (const char* rank : {"p000", "p001"}) {
        const ProcessCropUnits u = process_crop_units(dir, rank);
        own += u.own;
        EXPECT_GE(u.simulated, u.own) << rank;
        ASSERT_EQ(u.svats.size(), static_cast<std::size_t>(u.simulated)) << rank;
        // Each process starts its crops from its own crop state file.
        std::vector<CropStart> starts;
        for (int svat : u.svats)
            for (const CropStart& cs : kCropStarts)
                if (cs.unit == svat) starts.push_back(cs);
        write_text(dir / "vdx" / (std::string("init_svatvg.inp.") + rank), crop_state_file(starts, 10));
    }
    EXPECT_EQ(own, 3);
    fs::remove_all(dir / "vdx" / "vdx");
    p = vesk_test::run_program(dir, VESK_MPIEXEC, np2);
    ASSERT_EQ(p.status, 0) << p.console;
    // Each unit's csv file is written by the process that owns it.
    for (const auto& e : fs::directory_iterator(dir / "vdx" / "vdx" / "csv")) {
        const std::string name = e.path().filename().string();
        if (name.size() > 5 && name.compare(name.size() - 5, 2, ".p") == 0)
            fs::rename(e.path(), e.path().parent_path() / name.substr(0, name.size() - 5));
    }
    for (int k = 1; k <= 4; ++k) {
        const auto a = uz_csv(serial, k), b = uz_csv(dir, k);
        ASSERT_EQ(a.size(), b.size()) << k;
        for (std::size_t d = 0; d < a.size(); ++d)
            for (const char* col : {"lai(m2/m2)", "slcv(m2/m2)", "htvg(m)", "dprzvg(m)", "dprztb(m)", "Tact(mm)"})
                ASSERT_NEAR(b[d].at(col), a[d].at(col), 1e-5) << "unit " << k << ", day " << d << ", " << col;
    }
}

namespace {

// The crop case for one crop on unit 2 beside table vegetation on unit 1,
// with the daily crop csv of every unit: the crop file given, its crop period from day 1, the root zone of
// unit 2 0.6 m deep; days of tmin 10 and tmax 20 oC.
UzCase one_crop_case(const std::string& crop, int croptype, int days) {
    UzCase c = crop_case();
    c.days = days;
    c.tmin = 10.0f;
    c.tmax = 20.0f;
    c.nsvat = 2;
    c.svat_lu = {1, 2};
    c.svat_rzd = {0.30f, 0.60f};
    c.table_rzcm = {10.0f, 15.0f, 30.0f, 40.0f, 60.0f};
    c.node_dzcm = {5.0f, 5.0f, 5.0f, 5.0f, 10.0f, 10.0f, 10.0f, 10.0f, 20.0f, 120.0f};
    c.para_extra += "indirectdamage_mdl = 1\nnxlvage_dim = 10\nsvat_vg_day_csv = 1\n";
    c.vdx_files["one.crp"] = crop;
    c.vdx_files["vg2crp_svat.inp"] = "2 'one.crp' 1.0 366.0 " + std::to_string(croptype) + " 1\n";
    return c;
}

// The development stage and its tables on the crop days of a fixed crop.
struct FixedDay {
    int daycrop;
    double lai, htvg, dprz;
};

}  // namespace

// A crop given by fixed tables develops by days: crop day n has the
// development stage n/32 with a crop cycle of 64 days, 2 from day 64, and
// its leaf area, height and rooting depth follow the tables of that stage.
const std::string kFixedCrop = "idev = 1\nlcc = 64\nkdif = 0.6\nkdir = 1.0\nswgc = 1\n"
                             "gctb = 0.0 0.5   1.0 4.0   2.0 2.0\nswcf = 2\ndvs    ch\n0.0   10.0\n1.0   80.0\n"
                             "2.0  100.0\nalbedo = 0.23\nrsc = 70.0\nrsw = 0.0\nrdctb = 0.0 1.0   1.0 1.0\nswrd = 1\n"
                             "rdtb = 0.0 10.0   2.0 50.0\nswoxygen = 0\nschedule = 0\n";

TEST(CoupledUnsaturatedZone, FixedCropFollowsItsTablesDayByDay) {
    const fs::path dir = write_case(one_crop_case(kFixedCrop, 1, 70));
    const RunResult r = run_in(dir, "-components model.cmp");
    ASSERT_EQ(r.status, 0) << r.console << uz_info(dir);
    const auto rows = crop_day_csv(dir, 2);
    ASSERT_FALSE(rows.empty());
    int seen = 0;
    for (const auto& row : rows) {
        const int n = static_cast<int>(row.at("daycrop"));
        if (n < 1) continue;
        ++seen;
        ASSERT_NEAR(row.at("dvs(-)"), std::min(n / 32.0, 2.0), 5.1e-4) << "crop day " << n;
    }
    EXPECT_GE(seen, 64);
    // A header of 1,222 characters and records of 1,219, one a day.
    std::istringstream text(read_file(dir / "vdx" / "crv" / "csv" / "svat_vg_day_0000000002.csv"));
    std::string line;
    ASSERT_TRUE(std::getline(text, line));
    EXPECT_EQ(line.size(), 1222u);
    std::size_t records = 0;
    for (; std::getline(text, line); ++records) ASSERT_EQ(line.size(), 1219u) << line;
    EXPECT_EQ(records, 70u);
    // No management-factor input: factor 1.
    for (const auto& row : rows) ASSERT_NEAR(row.at("ManFac(-)"), 1.0, 1e-9);
    const std::vector<FixedDay> want{
        {16, 2.250, 0.450, 0.200}, {32, 4.000, 0.800, 0.300}, {48, 3.000, 0.900, 0.400}, {64, 2.000, 1.000, 0.500}};
    for (const FixedDay& w : want) {
        SCOPED_TRACE("crop day " + std::to_string(w.daycrop));
        const auto at = std::find_if(rows.begin(), rows.end(),
                                     [&](const auto& row) { return static_cast<int>(row.at("daycrop")) == w.daycrop; });
        ASSERT_NE(at, rows.end());
        EXPECT_NEAR(at->at("lai(m2/m2)"), w.lai, 1e-9);
        EXPECT_NEAR(at->at("htvgact(m)"), w.htvg, 1e-9);
        EXPECT_NEAR(at->at("dprz(m)"), w.dprz, 1e-9);
    }
}

// The land-use reading would end at the first record out of sequence, and
// the units of the records from there on would go without a land use (with
// the crop unit's record first, every unit): the record is refused, naming
// the file, its line and the unit, and the crop unit gets no daily csv.
TEST(CoupledUnsaturatedZone, RecordsOutOfSequenceAreRefusedAtTheirLine) {
    const fs::path dir = write_case(one_crop_case(kFixedCrop, 1, 3));
    const std::vector<std::string> area = vesk_test::read_lines(dir / "vdx" / "area_svat.inp");
    ASSERT_EQ(area.size(), 2u);
    write_text(dir / "vdx" / "area_svat.inp", area[1] + "\n" + area[0] + "\n");
    const RunResult r = run_in(dir, "-components model.cmp");
    EXPECT_EQ(r.status, 9) << r.console << uz_info(dir);
    EXPECT_NE(r.console.find(" Error reading file area_svat.inp, line 1: SVAT 2 comes before SVAT 1: the records give "
                             "the SVATs once each, in the order of their numbers"),
              std::string::npos)
        << r.console;
    EXPECT_EQ(r.console.find("Normal termination"), std::string::npos) << r.console;
    EXPECT_FALSE(fs::exists(dir / "vdx" / "crv" / "csv" / "svat_vg_day_0000000002.csv"));
}

// A transient coupled run hands the storage of the unsaturated zone to the
// flow package each step: a flow model without one says which it needs.
TEST(CoupledUnsaturatedZone, AFlowModelWithoutItsFlowPackageIsRefusedAtTheStorageHandOver) {
    const fs::path dir = write_case(UzCase{});
    modeltest::edit_file(dir, "model.nam", "BCF6 10 model.bcf\n", "");
    const RunResult r = run_in(dir, "-components model.cmp");
    EXPECT_EQ(r.status, 1) << r.console;
    EXPECT_NE(r.console.find("Error: gv2005_GetStorageFactor needs the BCF6 or the LPF package"), std::string::npos)
        << r.console;
    EXPECT_EQ(r.console.find("Normal termination"), std::string::npos) << r.console;
}

// The crop records show each day's management factor of the unit: the
// time-weighted mean of the day from ManFactor_grid.inp, which changes
// from 0.8 to 0.6 at the end of day 10.
TEST(CoupledUnsaturatedZone, CropRecordsShowTheDaysManagementFactor) {
    UzCase c = one_crop_case(kFixedCrop, 1, 20);
    c.vdx_files["ManFactor_grid.inp"] = "0.0 2001 0.8\n10.0 2001 0.6\n40.0 2001 0.6\n";
    const fs::path dir = write_case(c);
    const RunResult r = run_in(dir, "-components model.cmp");
    ASSERT_EQ(r.status, 0) << r.console << uz_info(dir);
    const auto rows = crop_day_csv(dir, 2);
    ASSERT_EQ(rows.size(), 20u);
    for (std::size_t d = 0; d < rows.size(); ++d)
        EXPECT_NEAR(rows[d].at("ManFac(-)"), d < 10 ? 0.8 : 0.6, 1e-9) << "day " << d + 1;
}

namespace {

// An arable crop whose field work is simulated: prepared and sown as soon
// as the top soil is unsaturated and above 0 oC, germinating in 10 days of
// 10 oC effective temperature, developing by 15/480 a day to anthesis and
// 15/240 after it, roots growing 2 cm a day from 10 cm.
std::string arable_crop() {
    return crop_edited(
    crop_edited(crop_edited(crop_edited(crop_edited(crop_edited(crop_edited(crop_edited(crop_edited(
        uzinputs::crop_file("arable.crp"), "tsumea = 900.0", "tsumea = 480.0"), "tsumam = 700.0", "tsumam = 240.0"),
        "dtsmtb = 0.0 0.0   30.0 30.0", "dtsmtb = 0.0 0.0   40.0 40.0"), "rri = 1.2", "rri = 2.0"),
        "rdc = 40.0", "rdc = 60.0"), "TempSow = 8.0", "TempSow = 0.0"), "tsumemeopt = 120.0", "tsumemeopt = 100.0"),
        "hdrygerm = -500.0", "hdrygerm = -1000.0"), "hwetgerm = -20.0", "hwetgerm = -0.01");
}

// hcrit_svat.inp with heads 0 for vegetation type 2 (type 1 as the others).
std::string zero_heads_for_type2() {
    return crop_edited(uzinputs::crop_hcrit(2), "         2     -90.0     -95.0     -80.0     -70.0     -60.0",
                       "         2       0.0       0.0       0.0       0.0       0.0");
}

// The crop-csv record of crop day n; the test fails when there is none.
const std::map<std::string, double>& crop_day(const std::vector<std::map<std::string, double>>& rows, int n) {
    static const std::map<std::string, double> none;
    for (const auto& row : rows)
        if (static_cast<int>(row.at("daycrop")) == n) return row;
    ADD_FAILURE() << "no record of crop day " << n;
    return none;
}

}  // namespace

// The arable crop goes through its field work day by day: prepared and sown
// on crop day 1, emerged on day 10 after a germination sum of 100, then its
// development stage rises by 1/32 a day to anthesis (exactly 1 on growth day
// 32), by 1/16 after it, reaches 2 on growth day 48 and is harvested on crop
// day 58; the field is empty the next day. The rooting depth grows 2 cm a day
// from 10 cm until the root zone of 0.5 m. Each record's above-ground weight
// is the sum of its parts and its cover follows its leaf area, and at harvest
// the yield damage compares with the IND run's yield, which here equals the
// potential yield since the IND crop emerges the same day. Both runs see the
// heads of the rebuilt soil profile (germination would come early on heads
// of 0) and, without the soil-temperature model, the air's temperature.
TEST(CoupledUnsaturatedZone, ArableCropGoesThroughFieldWorkToHarvest) {
    UzCase c = one_crop_case(arable_crop(), 2, 62);
    c.rain = 2.0f;
    c.svat_rzd = {0.30f, 0.50f};
    c.table_rzcm = {10.0f, 15.0f, 30.0f, 40.0f, 50.0f, 60.0f};
    c.vdx_files["vg2crp_svat.inp"] = "2 'one.crp' 1.0 366.0 2 2\n";
    c.vdx_files["hcrit_svat.inp"] = zero_heads_for_type2();
    const fs::path dir = write_case(c);
    const RunResult r = run_in(dir, "-components model.cmp");
    ASSERT_EQ(r.status, 0) << r.console << uz_info(dir);
    const auto rows = crop_day_csv(dir, 2);
    ASSERT_EQ(rows.size(), 62u);
    // Time counts from 1 January 00:00, so a crop period from 1.0 begins on
    // the morning of 2 January: the run's first day is before it.
    EXPECT_EQ(rows[0].at("daycrop"), 0.0);
    EXPECT_EQ(rows[1].at("daycrop"), 1.0);
    const auto& emerged = crop_day(rows, 10);
    EXPECT_EQ(emerged.at("dayprep"), 1.0);
    EXPECT_EQ(emerged.at("daysow"), 1.0);
    EXPECT_EQ(emerged.at("dayGerm"), 10.0);
    EXPECT_NEAR(emerged.at("Tsumgerm(oC d)"), 100.0, 1e-9);
    EXPECT_NEAR(crop_day(rows, 9).at("dvs(-)"), -1.0, 1e-9);
    for (int n = 1; n <= 48; ++n) {
        SCOPED_TRACE("growth day " + std::to_string(n));
        const auto& row = crop_day(rows, 10 + n);
        if (row.empty()) break;
        const double dvs = n <= 32 ? n / 32.0 : 1.0 + (n - 32) / 16.0;
        EXPECT_NEAR(row.at("dvs(-)"), dvs, 5.1e-4);
        EXPECT_NEAR(row.at("dprzpot(m)"), std::min(0.100 + 0.020 * n, 0.500), 5.1e-4);
        EXPECT_NEAR(row.at("wagp(kg/ha)"), row.at("wlv(kg/ha)") + row.at("dwlv(kg/ha)") + row.at("wst(kg/ha)") +
                                               row.at("dwst(kg/ha)"),
                    2.1e-3);
        EXPECT_NEAR(row.at("slcvact(m2/m2)"), 1.0 - std::exp(-0.6 * 1.0 * row.at("lai(m2/m2)")), 1.1e-3);
    }
    EXPECT_NEAR(crop_day(rows, 10 + 33).at("dvs(-)"), 1.0625, 5.1e-4);
    const auto& harvest = crop_day(rows, 58);
    EXPECT_EQ(harvest.at("dayharv"), 58.0);
    EXPECT_NEAR(harvest.at("dvs(-)"), 2.0, 1e-9);
    // The record after the harvest shows the empty field.
    const auto after = std::find_if(rows.begin(), rows.end(), [](const auto& row) { return row.at("dayharv") == 58.0; });
    ASSERT_NE(after, rows.end());
    ASSERT_NE(after + 1, rows.end());
    EXPECT_NEAR((after + 1)->at("dvs(-)"), -9999.0, 1e-9);
    const double ind = harvest.at("wsoindyld(kg/ha)"), yld = harvest.at("wsoyld(kg/ha)");
    ASSERT_GT(ind, 0.01);
    EXPECT_NEAR(ind, harvest.at("wsopotyld(kg/ha)"), 1e-3);
    EXPECT_NEAR(harvest.at("wsoyldrel(-)"), yld / ind, 1e-3);
    EXPECT_NEAR(harvest.at("wsoylddam(%)"), 100.0 * std::max(ind - yld, 0.0) / ind, 2e-3);
}

// An established arable crop started from a crop state file grows one day,
// day number 171 (the astronomy's day 172) at 52 N under 2.0e7 J/m2, with a
// maximum assimilation of 40 and temperature factors 1: the state file at
// the end holds the photoperiodic day length, 17.6988 h, and the day's gross
// assimilation of the canopy, 666.350 kg CO2/ha as 454.329 kg CH2O/ha at leaf
// area 3 (234.330 at leaf area 1), actual and potential alike, in the IND
// run too.
TEST(CoupledUnsaturatedZone, OneDayFromACropStateFileAssimilatesByItsLeafArea) {
    std::string crop = arable_crop();
    crop = crop_edited(crop, "amaxtb = 0.0 40.0   2.0 20.0", "amaxtb = 0.0 40.0   2.0 40.0");
    crop = crop_edited(crop, "tmpftb = 0.0 0.0   10.0 1.0   30.0 1.0", "tmpftb = 0.0 1.0   50.0 1.0");
    crop = crop_edited(crop, "tmnftb = 0.0 0.0   3.0 1.0", "tmnftb = 0.0 1.0   50.0 1.0");
    crop = crop_edited(crop, "kdif = 0.6", "kdif = 0.72");
    for (const auto& [lai, gross] : {std::pair{3.0f, 454.329}, std::pair{1.0f, 234.330}}) {
        SCOPED_TRACE("leaf area " + std::to_string(lai));
        UzCase c = one_crop_case(crop, 2, 1);
        c.tdbg = 170;
        c.radiation = 20.0f;
        c.vdx_files["vg2crp_svat.inp"] = "2 'one.crp' 1.0 366.0 2 2\n";
        c.vdx_files["init_svatvg.inp"] = established_arable(2, lai, 10).framed();
        const fs::path dir = write_case(c);
        const RunResult r = run_in(dir, "-components model.cmp");
        ASSERT_EQ(r.status, 0) << r.console << uz_info(dir);
        const auto recs = crop_state_records(dir / "vdx" / "crv" / "init" / "init_svatvg.out");
        ASSERT_EQ(recs.size(), 1u);
        ASSERT_EQ(recs[0].size(), 441u);
        EXPECT_EQ(recs[0][0], 2u);
        EXPECT_NEAR(crop_record_real(recs[0], 2, 10), 17.6988, 1e-4);
        for (int f : {187, 188, 189}) EXPECT_NEAR(crop_record_real(recs[0], f, 10), gross, 1e-3) << "field " << f;
        // The crop went on growing: a day older, still established.
        EXPECT_EQ(recs[0][crop_record_place(17, 10)], 41u);
    }
}

// The day's temperature of assimilation weighs the day's maximum three times
// its minimum: a maximum assimilation that rises linearly to 40 oC gives the
// crop the assimilation of one that is flat at the factor of that weighted
// temperature, 0.25·10 + 0.75·20 = 17.5 oC, 17.5/40 of its maximum.
TEST(CoupledUnsaturatedZone, AssimilationTakesTheDaysWeightedTemperature) {
    std::string crop = arable_crop();
    crop = crop_edited(crop, "amaxtb = 0.0 40.0   2.0 20.0", "amaxtb = 0.0 40.0   2.0 40.0");
    crop = crop_edited(crop, "tmnftb = 0.0 0.0   3.0 1.0", "tmnftb = 0.0 1.0   50.0 1.0");
    auto gross_of = [&](const std::string& tmpftb) {
        UzCase c = one_crop_case(crop_edited(crop, "tmpftb = 0.0 0.0   10.0 1.0   30.0 1.0", tmpftb), 2, 1);
        c.tdbg = 170;
        c.radiation = 20.0f;
        c.vdx_files["vg2crp_svat.inp"] = "2 'one.crp' 1.0 366.0 2 2\n";
        c.vdx_files["init_svatvg.inp"] = established_arable(2, 3.0f, 10).framed();
        const fs::path dir = write_case(c);
        const RunResult r = run_in(dir, "-components model.cmp");
        EXPECT_EQ(r.status, 0) << r.console << uz_info(dir);
        const auto recs = crop_state_records(dir / "vdx" / "crv" / "init" / "init_svatvg.out");
        EXPECT_EQ(recs.size(), 1u);
        return recs.empty() ? -1.0f : crop_record_real(recs[0], 187, 10);
    };
    const float linear = gross_of("tmpftb = 0.0 0.0   40.0 1.0");
    const double f = (0.25 * 10.0 + 0.75 * 20.0) / 40.0;
    char flat[64];
    std::snprintf(flat, sizeof flat, "tmpftb = 0.0 %.6f   50.0 %.6f", f, f);
    const float weighted = gross_of(flat);
    ASSERT_GT(weighted, 0.0f);
    EXPECT_NEAR(linear, weighted, 1e-3);
}

namespace {

// The crop-csv columns of one organ group's yield: actual, potential and
// reference yield, the ratio, the damage, the part of it that the potential
// crop also had, and the shares of the rest by drought, wetness and salt.
struct YieldBlock {
    const char *act, *pot, *ref, *rel, *dam, *dam_ind, *dry, *wet, *salt;
};
const YieldBlock kStorageOrgans{"wsoyld(kg/ha)",     "wsopotyld(kg/ha)",  "wsoindyld(kg/ha)",
                                "wsoyldrel(-)",      "wsoylddam(%)",      "wsoylddamind(%)",
                                "wsoylddamdry(%)",   "wsoylddamwet(%)",   "wsoylddamsalt(%)"};
const YieldBlock kStemsLeaves{"wagptyld(kg/ha)",    "wagptpot(kg/ha)",   "wagptind(kg/ha)",
                              "wagptyldrel(-)",     "wagptyldam(%)",     "wagptyldamind(%)",
                              "wagptyldamdry(%)",   "wagptyldamwet(%)",  "wagptyldamsalt(%)"};

// The values a record must hold for reference yield R and the season's
// assimilation losses by drought, wetness and salt.
void expect_yield_block(const std::map<std::string, double>& row, const YieldBlock& g, double R,
                        const std::array<double, 3>& loss) {
    const double A = row.at(g.act), P = row.at(g.pot);
    EXPECT_NEAR(row.at(g.rel), A / R, 1e-3);
    EXPECT_NEAR(row.at(g.dam), 100.0 * std::max(R - A, 0.0) / R, 2e-3);
    EXPECT_NEAR(row.at(g.dam_ind), 100.0 * std::max(R - P, 0.0) / R, 2e-3);
    const double rest = 100.0 * std::max(std::max(R - A, 0.0) - std::max(R - P, 0.0), 0.0) / R;
    const double S = loss[0] + loss[1] + loss[2];
    const char* share[] = {g.dry, g.wet, g.salt};
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(row.at(share[k]), S > 0.01 ? rest * loss[static_cast<std::size_t>(k)] / S : 0.0, 2e-3)
            << share[k];
}

}  // namespace

// An arable crop started from a crop state file one day before its end:
// its storage organs and stems weigh less than the potential crop's, which
// weigh less than the IND crop's. The harvest compares both organ groups
// with the IND run's yield: the ratio and the damage against that yield,
// the part of the damage that the potential crop also had, and the rest
// shared by the season's losses of assimilation (the drought's grows by the
// harvest day's; the wet loss is the record's).
TEST(CoupledUnsaturatedZone, AHarvestComparesWithTheIndYieldAndSharesTheRestByTheLosses) {
    UzCase c = one_crop_case(arable_crop(), 2, 1);
    c.tdbg = 170;
    c.vdx_files["vg2crp_svat.inp"] = "2 'one.crp' 1.0 366.0 2 2\n";
    CropRecord rec = established_arable(2, 2.0f, 10);
    for (int f : {19, 20}) rec.real(f, 1.99f);                               // dvs: harvest the next day
    rec.real(118, 3000.0f).real(119, 4000.0f).real(120, 5000.0f);            // storage organs
    rec.real(115, 1000.0f).real(116, 1500.0f).real(117, 2000.0f);            // stems
    rec.real(121, 5000.0f).real(122, 6500.0f).real(123, 8000.0f);            // total above ground
    rec.real(210, 30.0f).real(211, 10.0f).real(212, 0.0f);                   // losses: drought, wet, salt
    c.vdx_files["init_svatvg.inp"] = rec.framed();
    const fs::path dir = write_case(c);
    const RunResult r = run_in(dir, "-components model.cmp");
    ASSERT_EQ(r.status, 0) << r.console << uz_info(dir);
    const auto rows = crop_day_csv(dir, 2);
    ASSERT_EQ(rows.size(), 1u);
    const auto& harvest = rows[0];
    ASSERT_EQ(harvest.at("dayharv"), 41.0);
    const auto recs = crop_state_records(dir / "vdx" / "crv" / "init" / "init_svatvg.out");
    ASSERT_EQ(recs.size(), 1u);
    const std::array<double, 3> loss{crop_record_real(recs[0], 210, 10), crop_record_real(recs[0], 211, 10),
                                     crop_record_real(recs[0], 212, 10)};
    EXPECT_GT(loss[0], 30.0);
    EXPECT_EQ(loss[1], 10.0);
    for (const YieldBlock* g : {&kStorageOrgans, &kStemsLeaves}) {
        SCOPED_TRACE(g->act);
        const double R = harvest.at(g->ref);
        ASSERT_GT(R, harvest.at(g->pot) + 100.0);
        ASSERT_GT(harvest.at(g->pot), harvest.at(g->act) + 100.0);
        expect_yield_block(harvest, *g, R, loss);
    }
}

// Grassland reckons its stems-and-leaves yield every day against its
// potential one, with the damage shared by the losses the unit's record
// held before the day (here those of the crop state file); the storage
// organs of grass have no yield.
TEST(CoupledUnsaturatedZone, GrasslandSharesItsDamageByTheLossesOfTheDayBefore) {
    UzCase c = one_crop_case(uzinputs::crop_file("grass.crp"), 3, 1);
    c.tdbg = 170;
    CropRecord rec = established_arable(2, 2.0f, 10);
    rec.real(177, 2000.0f).real(178, 3000.0f);                // stems and leaves: actual, potential yield
    rec.real(210, 30.0f).real(211, 10.0f).real(212, 5.0f);    // losses: drought, wet, salt
    rec.real(56, 0.5f).real(58, 20.0f);                       // an arable ratio and damage from before
    c.vdx_files["init_svatvg.inp"] = rec.framed();
    const fs::path dir = write_case(c);
    const RunResult r = run_in(dir, "-components model.cmp");
    ASSERT_EQ(r.status, 0) << r.console << uz_info(dir);
    const auto rows = crop_day_csv(dir, 2);
    ASSERT_EQ(rows.size(), 1u);
    const auto& day = rows[0];
    ASSERT_GT(day.at("wagptpot(kg/ha)"), day.at("wagptyld(kg/ha)") + 100.0);
    expect_yield_block(day, kStemsLeaves, day.at("wagptpot(kg/ha)"), {30.0, 10.0, 5.0});
    for (const char* k : {kStorageOrgans.rel, kStorageOrgans.dam, kStorageOrgans.dam_ind, kStorageOrgans.dry,
                          kStorageOrgans.wet, kStorageOrgans.salt})
        EXPECT_EQ(day.at(k), 0.0) << k;
}

// A run across the turn of the year saves the crop state of every crop
// unit (fixed, arable, grassland: records of 1764 bytes framed by their
// count, the unit first) when the year begins, named after that year, and at
// its end. The state of the turn holds the year's last day. A run that
// starts on 1 January from it goes on as the run that went through: the
// same crop records day by day and, read back bit for bit, the same end
// state (the soil columns of the case give the crops the same transpiration
// ratio either way).
TEST(CoupledUnsaturatedZone, CropStateCarriesTheCropsAcrossTheTurnOfTheYear) {
    UzCase c = crop_case();
    c.days = 20;
    c.iybg = 2003;
    c.tdbg = 355;
    c.tmin = 10.0f;
    c.tmax = 20.0f;
    c.para_extra += "indirectdamage_mdl = 1\nnxlvage_dim = 10\nsvat_vg_day_csv = 1\nsvat_sav = 1\n";
    c.vdx_files["arable.crp"] = arable_crop();
    c.vdx_files["vg2crp_svat.inp"] =
        "2 'fixed.crp' 355.0 60.0 1 1\n3 'arable.crp' 355.0 60.0 2 1\n4 'grass.crp' 355.0 60.0 3 1\n";
    const fs::path through = write_case(c);
    RunResult r = run_in(through, "-components model.cmp");
    ASSERT_EQ(r.status, 0) << r.console << uz_info(through);
    const fs::path init = through / "vdx" / "crv" / "init";
    for (const char* name : {"init_svatvg_2004.out", "init_svatvg.out"}) {
        SCOPED_TRACE(name);
        const auto recs = crop_state_records(init / name);
        ASSERT_EQ(recs.size(), 3u);
        for (std::size_t k = 0; k < recs.size(); ++k) {
            EXPECT_EQ(recs[k].size(), 441u);
            EXPECT_EQ(recs[k][0], k + 2);
        }
    }
    EXPECT_FALSE(fs::exists(init / "init_svatvg_2003.out"));
    std::map<int, std::vector<std::map<std::string, double>>> went;
    for (int k = 2; k <= 4; ++k) went[k] = crop_day_csv(through, k);
    const auto went_end = crop_state_records(init / "init_svatvg.out");

    UzCase next = c;
    next.days = 10;
    next.iybg = 2004;
    next.tdbg = 0;
    next.vdx_files["init_svatvg.inp"] = read_file(init / "init_svatvg_2004.out");
    const fs::path from = write_case(next);
    r = run_in(from, "-components model.cmp");
    ASSERT_EQ(r.status, 0) << r.console << uz_info(from);
    for (int k = 2; k <= 4; ++k) {
        SCOPED_TRACE("unit " + std::to_string(k));
        const auto &a = went[k], b = crop_day_csv(from, k);
        ASSERT_EQ(a.size(), 20u);
        ASSERT_EQ(b.size(), 10u);
        for (std::size_t d = 0; d < b.size(); ++d)
            for (const auto& [col, v] : b[d]) {
                EXPECT_EQ(v, a[d + 10].at(col)) << "1 January + " << d << ", " << col;
            }
    }
    // The state read back is the state written, bit for bit: both runs end
    // with the same records.
    const auto end = crop_state_records(from / "vdx" / "crv" / "init" / "init_svatvg.out");
    ASSERT_EQ(end.size(), went_end.size());
    for (std::size_t k = 0; k < end.size(); ++k)
        for (int f = 1; f <= 266; ++f) {
            const std::size_t a = crop_record_place(f, 10), b = crop_record_place(f + 1, 10);
            for (std::size_t i = a; i < b; ++i)
                EXPECT_EQ(end[k][i], went_end[k][i]) << "record " << k + 1 << ", field " << f << ", value " << i - a + 1;
        }
}

namespace {

using CropRows = std::map<int, std::vector<std::map<std::string, double>>>;

// The daily crop records of units 2 to 4 of a run; of a partitioned run
// from the per-process files, each unit's found on exactly one process.
CropRows crop_rows_of(const fs::path& dir, int np) {
    CropRows out;
    for (int k = 2; k <= 4; ++k) {
        char name[64];
        std::snprintf(name, sizeof name, "svat_vg_day_%010d.csv", k);
        const fs::path csv = dir / "vdx" / "crv" / "csv";
        if (np == 1) {
            out[k] = csv_records(csv / name);
            continue;
        }
        int found = 0;
        for (int p = 0; p < np; ++p) {
            char ext[16];
            std::snprintf(ext, sizeof ext, ".p%03d", p);
            if (!fs::exists(csv / (std::string(name) + ext))) continue;
            ++found;
            out[k] = csv_records(csv / (std::string(name) + ext));
        }
        EXPECT_EQ(found, 1) << "unit " << k << ": crop csv files on " << found << " processes";
    }
    return out;
}

// Records of a partitioned run against the serial run's: the same days and
// crop days, values within what the solvers' closure lets the soil differ.
void expect_crop_rows_as_serial(const CropRows& serial, const CropRows& part, const std::string& what) {
    for (const auto& [k, a] : serial) {
        SCOPED_TRACE(what + ", unit " + std::to_string(k));
        const auto& b = part.at(k);
        ASSERT_EQ(b.size(), a.size());
        for (std::size_t d = 0; d < a.size(); ++d)
            for (const auto& [col, v] : a[d]) {
                const double w = b[d].at(col);
                ASSERT_NEAR(w, v, 2e-3 + 1e-4 * std::fabs(v)) << "day " << d + 1 << ", " << col;
            }
    }
}

}  // namespace

// Fixed, arable and grassland crops on two and on three processes: each
// process writes the daily crop records of the crop units it owns to its own
// csv files (.p000, .p001, ...), and they are the serial run's; each process
// saves the state of its crop units in its own state file, reads it back in
// a run that goes on from there, and that run's records are those of the
// serial run that goes on from the serial state.
TEST(CoupledUnsaturatedZone, CropRecordsAndStatesOfProcessesAsOfOne) {
    UzCase c = crop_case();
    c.parallel_solver = true;
    c.tmin = 10.0f;
    c.tmax = 20.0f;
    c.para_extra += "indirectdamage_mdl = 1\nnxlvage_dim = 10\nsvat_vg_day_csv = 1\n";
    c.vdx_files["arable.crp"] = arable_crop();
    c.vdx_files["vg2crp_svat.inp"] =
        "2 'fixed.crp' 1.0 300.0 1 1\n3 'arable.crp' 1.0 300.0 2 1\n4 'grass.crp' 1.0 300.0 3 1\n";
    auto run = [](const fs::path& dir, int np) {
        if (np == 1) {
            const RunResult r = run_in(dir, "-components model.cmp");
            EXPECT_EQ(r.status, 0) << r.console << uz_info(dir);
            return r.status;
        }
        const std::string args = "-n " + std::to_string(np) + " '" + VESK_EXE + "' -components model.cmp";
        const vesk_test::ProgramRun p = vesk_test::run_program(dir, VESK_MPIEXEC, args);
        EXPECT_EQ(p.status, 0) << p.console;
        return p.status;
    };
    // The serial runs: the first days, then on from their end state.
    fs::path dir = write_case(c);
    ASSERT_EQ(run(dir, 1), 0);
    const CropRows serial = crop_rows_of(dir, 1);
    ASSERT_EQ(serial.at(3).size(), static_cast<std::size_t>(kDays));
    UzCase next = c;
    next.tdbg = kDays;
    next.vdx_files["init_svatvg.inp"] = read_file(dir / "vdx" / "crv" / "init" / "init_svatvg.out");
    dir = write_case(next);
    ASSERT_EQ(run(dir, 1), 0);
    const CropRows serial_on = crop_rows_of(dir, 1);
    // The crops grow on in the second run (it is not the first again).
    EXPECT_GT(serial_on.at(3).front().at("daycrop"), serial.at(3).back().at("daycrop"));

    for (int np : {2, 3}) {
        SCOPED_TRACE(std::to_string(np) + " processes");
        dir = write_case(c);
        ASSERT_EQ(run(dir, np), 0);
        expect_crop_rows_as_serial(serial, crop_rows_of(dir, np), "first run");
        // Each process's own end state, for its own crop units.
        std::map<std::string, std::string> states;
        for (int p = 0; p < np; ++p) {
            char rank[16];
            std::snprintf(rank, sizeof rank, "p%03d", p);
            const ProcessCropUnits u = process_crop_units(dir, rank);
            const fs::path file = dir / "vdx" / "crv" / "init" / (std::string("init_svatvg.out.") + rank);
            const auto recs = crop_state_records(file);
            ASSERT_EQ(recs.size(), u.svats.size()) << rank;
            for (std::size_t i = 0; i < recs.size(); ++i) EXPECT_EQ(recs[i][0], static_cast<std::uint32_t>(u.svats[i]));
            states[std::string("init_svatvg.inp.") + rank] = read_file(file);
        }
        next = c;
        next.tdbg = kDays;
        for (const auto& [name, bytes] : states) next.vdx_files[name] = bytes;
        dir = write_case(next);
        ASSERT_EQ(run(dir, np), 0);
        expect_crop_rows_as_serial(serial_on, crop_rows_of(dir, np), "run from the saved states");
    }
}

namespace {

// Grassland of 1000 kg/ha whose season starts by the air-temperature sum,
// mown above 2500 kg/ha back to 700 with 2 days without growth, then grazed
// above 1500 kg/ha by 2 livestock units taking 20 and losing 5 each a day
// for 5 days, then mown again.
std::string grass_crop() {
    std::string t = uzinputs::crop_file("grass.crp");
    t = crop_edited(t, "laiem = 0.6", "laiem = 0.2");
    t = crop_edited(t, "ssa = 0.0", "ssa = 0.0004");
    t = crop_edited(t, "fltb = 0.0 0.6   365.0 0.6", "fltb = 0.0 0.7   365.0 0.7");
    t = crop_edited(t, "fstb = 0.0 0.4   365.0 0.4", "fstb = 0.0 0.3   365.0 0.3");
    t = crop_edited(t, "SeqGrazMow = 2 2 2", "SeqGrazMow = 2 1 2");
    t = crop_edited(t, "dmharvest = 4000.0", "dmharvest = 2500.0");
    t = crop_edited(t, "daylastharvest = 250", "daylastharvest = 366");
    t = crop_edited(t, "daydelay = 0 2\ndmmowdelay = 0.0 4000.0", "daydelay = 2 2\ndmmowdelay = 0.0 100000.0");
    t += "swdmgrz = 1\ndmgrazing = 1500.0\ntagprest = 100.0\nLSDb  daysgrazing  uptgrazing  lossgrazing\n"
         "0.0   5.0  20.0  5.0\n10.0  5.0  20.0  5.0\nLSDa = 2.0 2.0 2.0\n";
    return t;
}

}  // namespace

// Grassland waits for its season: until the air-temperature sum reaches 200
// on crop day 14 the sward keeps its start weight of 310 kg/ha (100 of
// leaves, 210 of stems) and leaf area 0.284. Then it grows; a mowing cuts it
// to 700 kg/ha, adds what was above that to the harvested total and stops
// growth the next day; a grazing adds its uptake, 2 x 20 kg/ha, on each of
// its 5 days.
TEST(CoupledUnsaturatedZone, GrasslandIsMownAndGrazedInItsSequence) {
    UzCase c = one_crop_case(grass_crop(), 3, 150);
    const fs::path dir = write_case(c);
    const RunResult r = run_in(dir, "-components model.cmp");
    ASSERT_EQ(r.status, 0) << r.console << uz_info(dir);
    const auto rows = crop_day_csv(dir, 2);
    ASSERT_EQ(rows.size(), 150u);
    for (int n = 1; n <= 13; ++n) {
        SCOPED_TRACE("crop day " + std::to_string(n));
        EXPECT_NEAR(crop_day(rows, n).at("wagp(kg/ha)"), 310.0, 1e-9);
        EXPECT_NEAR(crop_day(rows, n).at("lai(m2/m2)"), 0.284, 1e-9);
    }
    EXPECT_GT(crop_day(rows, 14).at("wagp(kg/ha)"), 310.0);
    // The events in their order: what each day added to the harvested total.
    std::vector<std::string> events;
    for (std::size_t d = 1; d < rows.size(); ++d) {
        const double added = rows[d].at("wagptyld(kg/ha)") - rows[d - 1].at("wagptyld(kg/ha)");
        if (added < 1e-6) continue;
        const std::string at = "crop day " + std::to_string(static_cast<int>(rows[d].at("daycrop")));
        if (std::abs(added - 40.0) < 1e-9) {
            events.push_back("graze");
            continue;
        }
        events.push_back("mow");
        EXPECT_GT(rows[d - 1].at("wagp(kg/ha)"), 2500.0) << at;
        EXPECT_NEAR(rows[d].at("wagp(kg/ha)"), 700.0, 1e-9) << at;
        EXPECT_NEAR(added, rows[d - 1].at("wagp(kg/ha)") - 700.0, 2e-3) << at;
        if (d + 1 < rows.size()) {
            EXPECT_NEAR(rows[d + 1].at("wagp(kg/ha)"), 700.0, 1e-9) << at;
        }
    }
    EXPECT_EQ(events, (std::vector<std::string>{"mow", "graze", "graze", "graze", "graze", "graze", "mow"}));
}

// The crop and the soil columns hand each other the day: from crop day 2 on
// the crop record's Trel is the transpiration ratio of the unit's own record
// of that day (before, none: -9999), and the leaf area, cover, height and
// rooting depth of an evening are what the soil column works with the next
// day.
TEST(CoupledUnsaturatedZone, CropAndSoilColumnHandEachOtherTheDay) {
    UzCase c = one_crop_case(kFixedCrop, 1, 40);
    c.rain = 0.0f;
    c.etref = 6.0f;
    const fs::path dir = write_case(c);
    const RunResult r = run_in(dir, "-components model.cmp");
    ASSERT_EQ(r.status, 0) << r.console << uz_info(dir);
    const auto crop = crop_day_csv(dir, 2), soil = uz_csv(dir, 2);
    ASSERT_EQ(crop.size(), 40u);
    ASSERT_EQ(soil.size(), 40u);
    EXPECT_NEAR(crop_day(crop, 1).at("Trel(-)"), -9999.0, 1e-9);
    for (std::size_t d = 0; d < crop.size(); ++d) {
        SCOPED_TRACE("day " + std::to_string(d + 1));
        if (crop[d].at("daycrop") >= 2) {
            EXPECT_NEAR(crop[d].at("Trel(-)"), soil[d].at("Trel(-)"), 5.1e-4);
        }
        // The crop's first evening is its first record with a crop day.
        if (d == 0 || crop[d - 1].at("daycrop") < 1) continue;
        EXPECT_NEAR(soil[d].at("lai(m2/m2)"), crop[d - 1].at("lai(m2/m2)"), 5.1e-4);
        // A crop by fixed tables keeps no cover of its own: the column
        // takes it from the leaf area by the crop's extinction.
        EXPECT_NEAR(soil[d].at("slcv(m2/m2)"), 1.0 - std::exp(-0.6 * 1.0 * crop[d - 1].at("lai(m2/m2)")), 1.1e-3);
        EXPECT_NEAR(soil[d].at("htvg(m)"), crop[d - 1].at("htvgact(m)"), 1.01e-3);
        EXPECT_NEAR(soil[d].at("dprzvg(m)"), crop[d - 1].at("dprz(m)"), 5.1e-4);
    }
    // The hand-over is not trivially constant: the crop grew over the days.
    EXPECT_GT(crop.back().at("lai(m2/m2)"), crop.front().at("lai(m2/m2)") + 1.0);
}

// ---- parameter estimation of the unsaturated zone ------------------------
//
// A moisture-scale parameter (MS) on the first unit only, and a measurement
// file of type 3: the estimation rewrites the scaling file with the run's
// factor and turns the weather into the impulse test, each run in a fresh
// copy of the unsaturated zone's folder ("vdx_vpest"); the folder the user
// gave stays byte for byte as it was. A transmissivity parameter on the same
// cell comes first, so that the sensitivity run's last run is the one that
// perturbs MS (the moisture scale alone does not move the heads here).

std::map<std::string, std::string> folder_files(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (e.is_regular_file()) files[fs::relative(e.path(), dir).string()] = read_file(e.path());
    }
    return files;
}

// Records of a file written in columns: the item at 1-based position
// FIRST, WIDTH characters, of every record.
std::vector<double> column_of(const std::string& text, std::size_t first, std::size_t width) {
    std::vector<double> v;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        if (l.size() >= first - 1 + width) v.push_back(std::stod(l.substr(first - 1, width)));
    }
    return v;
}

TEST(CoupledUnsaturatedZone, EstimationScalesTheUnitsInAFreshCopyOfTheirFolder) {
    struct Run {
        const char* niter;    // single evaluation, or the sensitivity run
        double theta;         // the first unit's moisture scale of the last run
        const char* factor;   // the last run's factor as echoed
    } runs[] = {{"-1", 1.2, "1.5000000"}, {"0", 1.32, "1.6500000"}};
    for (const Run& run : runs) {
        SCOPED_TRACE(std::string("NITER ") + run.niter);
        UzCase c;
        c.vdx_files["uscl_svat.inp"] =
            "         1   0.800   1.000   1.000   1.000         2         1\n"
            "         2   0.800   1.000   1.000   1.000         3         1\n";
        const fs::path dir = write_case(c);
        // The period's first and last date bound the measurements it takes.
        std::string dis = read_file(dir / "model.dis");
        dis.replace(dis.find(" TR 20010101"), 12, " TR 20010101 20010101 20010121");
        write_text(dir / "model.dis", dis);
        // Points are placed by the model's coordinates.
        std::ofstream(dir / "model.nam", std::ios::app) << "MET 14 model.met\n";
        write_text(dir / "model.met", "COORD_XLL 0.0\nCOORD_YLL 0.0\nRESULTDIR results\n");
        // The head under the first unit, measured in the middle of the run.
        write_text(dir / "uz.vpf", "1\n4\nX\nY\nLAYER\nID\n4 TXT\n150.0 50.0 1 p1\n");
        write_text(dir / "p1.txt", "p1\n2\ndate -999\nhead -999\n20010110 7.9\n");
        write_text(dir / "model.pst", std::string("# moisture scale of the first unit\n3 1 1 2\n0.0 0.0 300.0 100.0 0\n100.0\n1\n"
                                                  "uz.vpf 3 1 2 3 4 0\n2\n") +
                                          run.niter + " 0.01 0.0 0 0 1.0 0.0 0 0.001 0.0 3 0.0\n"
                                          "1 KD 1 1 1.0 1.1 0.1 10.0 10.0 1 0\n"
                                          "1 MS 1 1 1.5 1.1 0.1 10.0 10.0 2 0\n1\nINTERNAL 1.0 (FREE) 0\n0 1 0\n");
        const std::map<std::string, std::string> before = folder_files(dir / "vdx");
        const RunResult r = run_in(dir, "-components model.cmp -vpest model.pst");
        ASSERT_EQ(r.status, 0) << r.console;
        EXPECT_NE(r.console.find(" * MS adjusted (1) with alpha=" + std::string(run.factor)), std::string::npos)
            << r.console;
        EXPECT_NE(r.console.find(" * adjusted mete_svat.inp with impulse of "), std::string::npos);
        EXPECT_EQ(folder_files(dir / "vdx"), before) << "the input folder is left as it was";

        const fs::path copy = dir / "vdx_vpest";
        const std::string uscl = read_file(copy / "uscl_svat.inp");
        const std::vector<double> theta = column_of(uscl, 11, 8);
        ASSERT_EQ(theta.size(), 2u) << uscl;
        EXPECT_NEAR(theta[0], run.theta, 1e-9);
        EXPECT_NEAR(theta[1], 0.8, 1e-9) << "outside the zone";
        // The impulse: 0.75 mm every day, 10.75 on day 1; the weather as
        // given kept beside it.
        const std::string mete = read_file(copy / "mete_svat.inp");
        const std::vector<double> day = column_of(mete, 1, 15), rate = column_of(mete, 21, 10);
        ASSERT_EQ(rate.size(), static_cast<std::size_t>(kDays + 2));
        for (std::size_t d = 0; d < rate.size(); ++d) EXPECT_NEAR(rate[d], day[d] == 1.0 ? 10.75 : 0.75, 1e-9);
        EXPECT_EQ(column_of(read_file(copy / "mete_svat_org.inp"), 21, 10),
                  column_of(before.at("mete_svat.inp"), 21, 10));
        // The unsaturated zone ran in the copy.
        EXPECT_NE(read_file(copy / "vdx" / "info" / "info_sim.out").find("E N D   O F   V A D O R E X"),
                  std::string::npos);
    }
}

// ---- Green-Ampt infiltration -----------------------------------------------

namespace {

// A soil column for the wetting front: per compartment its bottom depth and
// thickness (m), moisture, saturated moisture and conductivity (m/d), and
// the clay and sand fractions of its soil layer.
struct GaColumn {
    std::vector<double> zbot, dz, theta, thetas, ks, clay, sand;
};

// The state of a unit's front and what one surface-water step gives (m, m/d).
struct GaStep {
    float dinf = 0.0f, sinf = 0.0f, sinfdtsw = 0.0f, qinfmax = 0.0f, psiwf = 0.0f, ksga = 0.0f;
    double deficit = 0.0;
    int front = 0;  // compartment (0-based) of the last pass
};

// The front worked through a step of length dtsw with water w available,
// from a front at s.dinf with the event's infiltration s.sinf so far: passes
// of dtga (10 and 100 times longer for little water), the front's
// compartment, the harmonic conductivity of the wetted zone, the suction of
// the regression at the front's soil and the increment of the Green-Ampt
// equation, until the step ends or the water is taken.
GaStep ga_by_hand(const GaColumn& c, float fk, float qinf0, float w, float dtsw, float dtga, float pnadga, GaStep s) {
    s.sinfdtsw = 0.0f;
    s.qinfmax = qinf0;
    if (w <= 1e-6f) return s;
    const float dt = w > pnadga ? dtga : (w > 0.1f * pnadga ? 10.0f * dtga : 100.0f * dtga);
    const int n = static_cast<int>(c.zbot.size());
    double deficit = 1.0;
    for (float t = 0.0f; t < dtsw - 1e-6f;) {
        if (w <= s.sinfdtsw || deficit <= 1e-6) break;
        t += dt;
        int m = n - 1;
        for (int j = 0; j < n; ++j)
            if (s.dinf <= c.zbot[j]) {
                m = j;
                break;
            }
        double res = 0.0, above = 0.0;
        for (int j = 0; j < m; ++j) {
            res += c.dz[j] / c.ks[j];
            above += c.dz[j];
        }
        res += (s.dinf - above) / c.ks[m];
        deficit = c.thetas[m] - c.theta[m];
        s.front = m;
        s.deficit = deficit;
        s.ksga = static_cast<float>(s.dinf / res);
        const double por = c.thetas[m], sa = c.sand[m], cl = c.clay[m];
        s.psiwf = static_cast<float>(0.01 * std::exp(6.531 - 7.33 * por + 15.8 * cl * cl + 3.81 * por * por +
                                                     3.4 * sa * cl - 4.98 * sa * por + 16.1 * sa * sa * por * por +
                                                     16.0 * cl * cl * por * por - 14.0 * sa * sa * cl -
                                                     34.8 * cl * cl * por - 8.0 * sa * sa * por));
        const float keff = fk * s.ksga;
        const float df = 2.0f * dt * keff * (s.psiwf / s.dinf + 1.0f) /
                         (2.0f + s.ksga * s.psiwf * dt / (s.dinf * s.sinf));
        s.sinf += df;
        s.sinfdtsw += df;
        if (deficit > 1e-6) s.dinf += df / static_cast<float>(deficit);
    }
    if (s.sinfdtsw / dtsw < s.qinfmax && deficit > 1e-6) s.qinfmax = s.sinfdtsw / dtsw;
    return s;
}

// The sub-step csv records of unit k.
std::vector<std::map<std::string, double>> uz_dtsw_csv(const fs::path& dir, int k) {
    char name[64];
    std::snprintf(name, sizeof name, "svat_dtsw_%010d.csv", k);
    return csv_records(dir / "vdx" / "vdx" / "csv" / name);
}

// A horizon's function table: moisture theta with no slope at every head up
// to the last row (-0.2 cm), where it is thetas with conductivity ks (cm/d).
std::string flat_sptab(double theta, double thetas, double ks) {
    std::string t;
    for (int r = 1; r <= 20; ++r) {
        char b[200];
        std::snprintf(b, sizeof b, "%d,%.17g,%.17g,%.17g,0.0,0.0\n", r, -std::pow(10.0, 5.0 - 0.3 * (r - 1)),
                      r == 20 ? thetas : theta, r == 20 ? ks : 1e-3 * ks);
        t += b;
    }
    return t;
}

}  // namespace

// Rain of 20 mm/d for four days on a column of two horizons: a loam to
// 0.4 m (moisture 0.40 at every unsaturated head, 0.45 saturated, 2 mm/d)
// over a sand (0.30 and 0.40, 10 mm/d), with conductivity factor 1.5 for
// the soil in fksatga_svat.inp. Unit 1 keeps its ponding in 5 cm of
// micro-relief, so its event goes on from day to day and its front passes
// into the sand; unit 2 ponds nothing overnight and starts a new event each
// day. Day by day the front's depth, the event's infiltration, the
// suction from the front layer's fractions (mineral classes and clay of
// 8, 9, 10 % in the loam and 28, 29, 30 % in the sand), the wetted zone's
// conductivity and the capacity follow the front worked by hand from the
// step's available water; the day's infiltration is that capacity or the
// water there is, and a day without water leaves the capacity of
// infi_svat.inp. Behind the front, the infiltrated water fills the deficit
// of the compartments it passed.
TEST(CoupledUnsaturatedZone, GreenAmptFrontLimitsTheInfiltration) {
    UzCase c;
    c.days = 8;
    c.csv = true;
    c.post_profiles = true;
    c.infcap = 0.1f;
    constexpr float kDtga = 0.001f, kPnadga = 0.002f, kFk = 1.5f;
    c.para_extra = "infiltration_mdl = 1\nsvat_dtsw_csv = 1\ndtga = 0.001\nPnadga = 0.002\n";
    c.sptab = flat_sptab(0.40, 0.45, 0.2);
    c.sptab2 = flat_sptab(0.30, 0.40, 1.0);
    c.vdx_files["fksatga_svat.inp"] = "         1       1.5\n         2       1.0\n";
    char roff[256];
    std::snprintf(roff, sizeof roff, "%10d%10d%8.3f%8.1f%8.1f%8.1f%8.1f\n", 1, 7, 0.05, 2.0, 0.0, 0.0, 0.0);
    c.roff = roff;
    const fs::path dir = write_case(c);
    const RunResult r = run_in(dir, "-components model.cmp");
    ASSERT_EQ(r.status, 0) << r.console << uz_info(dir);

    // The post-processor's compartments: the database's nodes but the last.
    GaColumn col;
    double z = 0.0;
    for (float dzcm : {10, 10, 10, 10, 10, 20, 20, 20, 50}) {
        const bool loam = z < 0.4 - 1e-9;
        col.dz.push_back(0.01 * dzcm);
        z += 0.01 * dzcm;
        col.zbot.push_back(static_cast<float>(z));
        col.theta.push_back(loam ? 0.40 : 0.30);
        col.thetas.push_back(loam ? 0.45 : 0.40);
        col.ks.push_back(loam ? 0.002 : 0.01);
        col.clay.push_back(loam ? 0.10f : 0.30f);
        col.sand.push_back(loam ? 0.08f + 0.09f : 0.28f + 0.29f);
    }
    for (int k = 1; k <= 2; ++k) {
        const auto sw = uz_dtsw_csv(dir, k);
        ASSERT_EQ(sw.size(), static_cast<std::size_t>(c.days)) << "unit " << k;
        GaStep s;
        double ponded = 0.0;  // m, at the start of the day
        bool reached_sand = false;
        for (int d = 0; d < c.days; ++d) {
            const auto& day = sw[static_cast<std::size_t>(d)];
            const std::string at = "unit " + std::to_string(k) + " day " + std::to_string(d);
            if (ponded < 1e-6) {
                s.dinf = 1e-4f;
                s.sinf = 1e-4f;
            }
            const float w = static_cast<float>(0.001 * uz_rain(c, d) + ponded);
            s = ga_by_hand(col, kFk, c.infcap, w, 1.0f, kDtga, kPnadga, s);
            const auto rel = [](double want) { return 1e-4 * std::fabs(want) + 1e-5; };
            ASSERT_NEAR(day.at("qinfmaxik(mm/d)"), 1000.0 * s.qinfmax, rel(1000.0 * s.qinfmax)) << at;
            if (w > 1e-6f) {
                ASSERT_NEAR(day.at("Dinf(mm)"), 1000.0 * s.dinf, rel(1000.0 * s.dinf)) << at;
                ASSERT_NEAR(day.at("Sinf(mm)"), 1000.0 * s.sinf, rel(1000.0 * s.sinf)) << at;
                ASSERT_NEAR(day.at("Sinfdtsw(mm)"), 1000.0 * s.sinfdtsw, rel(1000.0 * s.sinfdtsw)) << at;
                ASSERT_NEAR(day.at("Psiwf(m)"), s.psiwf, rel(s.psiwf)) << at;
                ASSERT_NEAR(day.at("Ks(mm/d)"), 1000.0 * s.ksga, rel(1000.0 * s.ksga)) << at;
                ASSERT_NEAR(day.at("Keff(mm/d)"), 1000.0 * kFk * s.ksga, rel(1000.0 * kFk * s.ksga)) << at;
                ASSERT_NEAR(day.at("dTheta(-)"), s.deficit, 1e-5) << at;
                // The front holds the event's water in the deficit it passed.
                double held = 0.0, top = 0.0;
                for (std::size_t j = 0; j < col.dz.size() && top < s.dinf; ++j) {
                    held += (col.thetas[j] - col.theta[j]) * (std::min<double>(s.dinf, col.zbot[j]) - top);
                    top = col.zbot[j];
                }
                ASSERT_NEAR(held, s.sinf - 1e-4 + 0.05 * 1e-4, 2e-4 * s.sinf) << at;
                reached_sand = reached_sand || s.front >= 4;
            }
            // The day infiltrates what the front takes, or all there is.
            const double qinf = std::min<double>(s.qinfmax, w);
            ASSERT_NEAR(day.at("qinf(mm)"), -1000.0 * qinf, rel(1000.0 * qinf)) << at;
            ponded = 0.001 * (day.at("Spdmic(mm)") + day.at("Spdmac(mm)"));
        }
        EXPECT_EQ(reached_sand, k == 1) << "unit " << k;
        // The unit that keeps its water goes on into the dry days.
        EXPECT_EQ(sw[static_cast<std::size_t>(c.days / 2)].at("Sinfdtsw(mm)") > 0.0, k == 1);
    }
}

// ---- the crop's reference run ------------------------------------------------

// The IND run of an arable crop tests the soil for field work as it would be
// with the groundwater 1 m below the surface. Groundwater 0.7 m deep under a
// root zone of 0.3 m in equilibrium with it: the reference head of the root
// zone lies 0.3 m below the actual one (the row-10 equilibrium head is
// drier still, and the reference is held within the extra depth of the
// groundwater), so while both runs wait for a soil dry enough to prepare,
// the IND run's excess over the critical head is 0.3 m below the actual
// run's, day after day. The bare soil's evaporation (about 1 mm a day) comes
// out of the column's own storage and its capillary rise: the groundwater
// stays within a millimetre of 0.7 m, the root zone stays in equilibrium
// with it, and the offset stays at what the extra depth gives every day.
TEST(CoupledUnsaturatedZone, CropReferenceRunTestsTheSoilWithGroundwaterAtOneMetre) {
    UzCase c = one_crop_case(arable_crop(), 2, 6);
    c.rain = 0.0f;
    c.etref = 0.5f;
    c.head = 9.3f;
    c.equilibrium_tables = true;
    c.svat_rzd = {0.30f, 0.30f};
    c.table_rzcm = {10.0f, 15.0f, 30.0f, 40.0f, 60.0f};
    c.vdx_files["vg2crp_svat.inp"] = "2 'one.crp' 1.0 366.0 2 2\n";
    // Preparation and sowing wait for a head of -10 m.
    c.vdx_files["hcrit_svat.inp"] = crop_edited(uzinputs::crop_hcrit(2),
                                                "         2     -90.0     -95.0     -80.0     -70.0     -60.0",
                                                "         2   -1000.0   -1000.0     -80.0     -70.0     -60.0");
    const fs::path dir = write_case(c);
    const RunResult r = run_in(dir, "-components model.cmp");
    ASSERT_EQ(r.status, 0) << r.console << uz_info(dir);
    const auto rows = crop_day_csv(dir, 2);
    const auto days = uz_csv(dir, 2);
    ASSERT_EQ(rows.size(), 6u);
    ASSERT_EQ(days.size(), 6u);
    int waiting = 0;
    for (std::size_t d = 1; d < rows.size(); ++d) {
        const auto& row = rows[d];
        const std::string at = "day " + std::to_string(d);
        const double dpgw = 10.0 - days[d].at("Hgw(m)");
        ASSERT_LT(dpgw, 1.0) << at;
        ASSERT_GT(dpgw, 0.3) << at;
        ASSERT_GT(row.at("dhPrep(m)"), 0.0) << at << ": the soil is too wet for preparation";
        const double offset = row.at("dhPrepind(m)") - row.at("dhPrep(m)");
        EXPECT_NEAR(offset, -(1.0 - dpgw), 2.5e-3) << at;
        EXPECT_NEAR(dpgw, 0.7, 1e-3) << at << ": the evaporation draws no groundwater down";
        // The sowing test sees the same offset.
        if (row.at("dhSowind(m)") > -9998.0) { EXPECT_NEAR(row.at("dhSowind(m)") - row.at("dhSow(m)"), offset, 1.5e-3) << at; }
        ++waiting;
    }
    EXPECT_EQ(waiting, 5);
}
