// The salt of single soil columns, day by day. Each case is one cell of 1 ha
// (a confined layer of transmissivity 20 m2/d under a surface at 10 m) with
// one column on it, built from the coupled example's soil, land uses and
// salt files (examples/coupled/vdx), over 30 daily steps, set up so that salt
// takes one path through the column: rain that the canopy catches and
// evaporates, ponded water that evaporates, partly or all of it, sprinkling
// from groundwater and from surface water, groundwater rising into the root
// zone, salt that is only partly mobile; and, over 8 steps of a
// surface-water model beside the flow model (the surface-water stand-in),
// run-on and a drainage system that drains one compartment and infiltrates
// another. On every day the column's salt balance closes (salt_balance.hpp).
// Each case also shows that its column took the path, and gives the salt the
// column created over the run while that path lost salt, which it must not
// create again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "model_case.hpp"
#include "salt_balance.hpp"
#include "vesk_test_support.hpp"

// Its own namespace: the test files of this folder are compiled in batches.
namespace coupledsalt {
namespace {

using namespace modeltest;

fs::path example_vdx() { return cases_dir().parent_path().parent_path() / "examples" / "coupled" / "vdx"; }

std::string fmt(const char* f, double a) {
    char b[64];
    std::snprintf(b, sizeof b, f, a);
    return b;
}

// The column and its cell.
struct Column {
    double head = 7.0;           // start head of the cell, m (the surface at 10 m)
    double cpr = 1.0, cgw = 0.0;  // salt of rain and groundwater, kg/m3
    bool grass = true;           // full cover, leaf area 3, interception capacity 0.5 mm; else bare soil
    std::vector<double> rain{1.0};  // mm/d, the days taking the values in turn; empty: the example's weather
    double etref = 4.0;          // reference evaporation, mm/d
    std::string ghb;             // "head conductance" of a general head on the cell, or none
};

// The input of a case, file name (relative to its folder) to contents.
using Files = std::map<std::string, std::string>;

Files column_files(const Column& c) {
    Files f;
    f["model.dis"] = "# one cell of 1 ha, 30 daily steps from 1 January 2001\n1 1 1 1 4 2\n0\nCONSTANT 100.0\n"
                     "CONSTANT 100.0\nCONSTANT 10.0\nCONSTANT -20.0\n30.0 30 1.0 TR 20010101\n";
    f["model.bas"] = "FREE\nINTERNAL 1 (FREE) 0\n1\n-999.0\nCONSTANT " + fmt("%.3f", c.head) + "\n";
    f["model.bcf"] = "# one confined layer of transmissivity 20 m2/d; its storage is the column's\n"
                     "40 -1.0E30 0 1.0 1 0\n0\nCONSTANT 1.0\nCONSTANT 0.1\nCONSTANT 20.0\n";
    f["model.nam"] = "LIST 7 model.lst\nBAS6 8 model.bas\nDIS 9 model.dis\nBCF6 10 model.bcf\nVUV 11 model.vuv\n"
                     "OC 12 model.oc\nDXC 15 model.dxc\nMET 16 model.met\nDATA(BINARY) 30 model.hds REPLACE\n"
                     "DATA(BINARY) 40 model.cbc REPLACE\n";
    if (!c.ghb.empty()) {
        f["model.nam"] += "GHB 13 model.ghb\n";
        f["model.ghb"] = "1 40\n1\n1 1 1 " + c.ghb + "\n";
    }
    f["model.dxc"] = "1 40\n1\n1 1 1 1\n";
    f["model.oc"] = "HEAD SAVE UNIT 30\n";
    f["model.met"] = "COORD_XLL 0.0\nCOORD_YLL 0.0\nSTARTTIME YEAR 2001 MONTH 1 DAY 1\n";
    f["model.cmp"] = "GRAVLON -namfile model.nam\nVADOREX -wd /vdx\n";
    f["model.vuv"] = "PARTOPT 0\nNOVLAPIMPSOL 1\nSTENIMPSOL 1\nGNCOL 1\nGNROW 1\nGDELR\n100.0\nGDELC\n100.0\n"
                     "MXITER 50\nINNERIT 200\nISOLVER 1\nNPC 2\nHCLOSEPKS 1.0E-8\nRCLOSEPKS 1.0E-6\nEND\n";
    f["vdx/area_svat.inp"] = "         1   10000.0   10.00    0.00     1                     1    0.20         1\n";
    f["vdx/grv2svat.inp"] = "         1           1    1\n";
    f["vdx/infi_svat.inp"] = "         1   0.100 -9999.0 -9999.0    -1.0 -9999.0\n";
    f["vdx/DLdra_svat.inp"] = "1 1 1 1 1 1 10 10 10 10 10\n";
    f["vdx/sel_svat_csv.inp"] = "1\n";
    f["vdx/dqsat_svat.inp"] = "1 0.5000\n";
    f["vdx/solute_bnd.csv.inp"] = "1\nsvat,conpr,congw\n1," + fmt("%.6f", c.cpr) + "," + fmt("%.6f", c.cgw) + "\n";
    f["vdx/solute_coliii.csv.inp"] =
        "1\nsvat,concentrations\n1,0.000000,1.000000,1.000000,1.000000,1.000000,1.000000,1.000000\n";
    f["vdx/para_sim.inp"] = "iybg = 2001\ntdbg = 0\ndtgw = 1.0000000000\ndtsw = 1.0000000000\nunsa_svat_path = \"db/\"\n"
                            "postvdx_opt = 1\ntervik_opt = -1\npostvdx_tim = 2\nsvat_dtgw_csv = 1\nsvat_csvdigits = 1\n";
    // Land use 1 takes vegetation type 1, bare soil in the example.
    if (c.grass) {
        std::string fact;
        for (int day = 1; day <= 366; ++day) {
            char b[128];
            std::snprintf(b, sizeof b, "%6d%6d%8.3f%8.3f%8.4f%8.3f%8.3f%8.3f%8.3f%8.3f\n", 1, day, 1.0, 3.0, 0.0005, 1.0,
                          1.0, 1.0, 1.0, 0.12);
            fact += b;
        }
        for (const std::string& l : vesk_test::read_lines(example_vdx() / "fact_svat.inp"))
            if (l.rfind("     1", 0) != 0) fact += l + "\n";
        f["vdx/fact_svat.inp"] = fact;
    }
    if (!c.rain.empty()) {
        std::string mete;
        for (int day = 0; day <= 365; ++day) {
            char b[160];
            std::snprintf(b, sizeof b, "%15.7f%5d%10.2f%10.2f%10d%10.2f%10.2f%10.2f%10.2f%10.2f%10.2f%10.2f\n",
                          static_cast<double>(day), 2001, c.rain[static_cast<std::size_t>(day) % c.rain.size()],
                          c.etref, 1, 5.0, 10.0, 7.5, -1.0, 5.0, 1.0, 2.0);
            mete += b;
        }
        f["vdx/mete_svat.inp"] = mete;
    }
    return f;
}

// Land use 1 sprinkles gifts of 10 mm over a day, 5 days apart at the
// earliest, all year, when its root zone is drier than -1 m; from
// groundwater or from surface water of 0.8 kg/m3, up to 20 mm.
void sprinkle(Files& f, bool groundwater) {
    std::vector<std::string> lu = vesk_test::read_lines(example_vdx() / "luse_svat.inp");
    char b[96];
    std::snprintf(b, sizeof b, "%8.2f%8.2f%8.1f%8.2f%6.1f%6.1f%6.1f", -1.0, 0.0, 10.0, 1.0, 5.0, 0.0, 366.0);
    lu[0] = lu[0].substr(0, 94) + b;
    std::string text;
    for (const std::string& l : lu) text += l + "\n";
    f["vdx/luse_svat.inp"] = text;
    f["vdx/scap_svat.inp"] = groundwater ? "         1    20.0\n" : "         1            20.0\n";
    if (!groundwater) f["vdx/solute_bnd_irr.csv.inp"] = "1\nsvat,conirr\n1,0.8\n";
}

// A surface-water model beside the flow model, over STEPS of its steps of
// LEN days (the run's length then): the cell's river (subsystem 1, bottom
// 6 m, conductance COND m2/d) has the level the surface-water model gives
// the column's surface-water unit 5 in each step (LEVEL, m), the drain of
// subsystem 2 carries nothing, and the surface water holds 1.5 kg/m3 of salt.
void surface_water(Files& f, double level, int steps, int len, double cond) {
    f["model.cmp"] = "GRAVLON -namfile model.nam -sts\nVADOREX -wd /vdx\nDEKANTO -privsys 1 -bdrnsys 2\n"
                     "KORVEL sig.in sig.out finished lsw.csv pv.csv levels.kvx fractions.kvx salt.kvx \\\n"
                     "       demand.kvx answer.kvx -nhrivsys 1 -hrivsys 9 -nwrivsys 1 -wrivsys 2\nSTS\n";
    f["model.nam"] += "RIV 13 model.riv\nDRN 14 model.drn\n";
    f["model.riv"] = "1 40 AUX SUB AUX CONC RSUBSYS sub RCONC conc\n1\n1 1 1 9.0 " + fmt("%.1f", cond) + " 6.0 1 0.0\n";
    f["model.drn"] = "1 40 AUX SUB DSUBSYS sub\n1\n1 1 1 9.0 0.0 2\n";
    f["model.dxc"] = "1 0\n1\n1 1 1 1\nKorvel\n1\nswcells.txt\n";
    f["swcells.txt"] = "column row lsw pv dlev\n1 1 5 0 0.0\n";
    f["lsw.csv"] = "5\n";
    f["pv.csv"] = "7\n";
    f["vdx/plot2lsw.csv"] = "svat,lsw\n1,5\n";
    f["vdx/para_sim.inp"] = "iybg = 2001\ntdbg = 0\ndtgw = 1.0000000000\ndtsw = " + fmt("%.10f", len) +
                            "\nunsa_svat_path = \"db/\"\npostvdx_opt = 1\npostvdx_tim = 2\nsvat_dtgw_csv = 1\n"
                            "svat_csvdigits = 1\n";
    const std::string days = std::to_string(steps * len);
    f["model.dis"] = "1 1 1 1 4 2\n0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 10.0\nCONSTANT -20.0\n" + days + ".0 " +
                     days + " 1.0 TR 20010101\n";
    for (int n = 1; n <= steps; ++n) f["levels_" + std::to_string(n) + ".kvx"] = "lsw,pv,level\n5,0," + fmt("%.3f", level) + "\n";
}

// The column's daily records of the unsaturated zone, column name to value.
using UzDays = std::vector<std::map<std::string, double>>;
UzDays uz_days(const fs::path& dir) {
    UzDays days;
    const std::vector<std::string> lines = vesk_test::read_lines(dir / "vdx" / "vdx" / "csv" / "svat_dtgw_0000000001.csv");
    if (lines.empty()) return days;
    std::vector<std::string> head;
    {
        std::stringstream in(lines[0]);
        for (std::string f; std::getline(in, f, ',');) head.push_back(trim(f));
    }
    for (std::size_t l = 1; l < lines.size(); ++l) {
        std::map<std::string, double> d;
        std::stringstream in(lines[l]);
        std::size_t i = 0;
        for (std::string f; std::getline(in, f, ',') && i < head.size(); ++i)
            if (i > 0) d[head[i]] = std::atof(f.c_str());
        days.push_back(std::move(d));
    }
    return days;
}

double total(const UzDays& days, const std::string& key) {
    double s = 0.0;
    for (const auto& d : days) s += d.at(key);
    return s;
}

// The per-system salt of the column's days (aminrusys1.., amdrrusys1..).
std::vector<std::map<std::string, double>> system_days(const fs::path& dir) {
    std::vector<std::map<std::string, double>> days;
    const std::vector<std::string> lines =
        vesk_test::read_lines(dir / "vdx" / "dekanto" / "csv" / "svat_solbal_drusys_per_0000000001.csv");
    if (lines.empty()) return days;
    std::vector<std::string> head;
    {
        std::stringstream in(lines[0]);
        for (std::string f; std::getline(in, f, ',');) head.push_back(f.substr(0, f.find('_')));
    }
    for (std::size_t l = 1; l < lines.size(); ++l) {
        std::map<std::string, double> d;
        std::stringstream in(lines[l]);
        std::size_t i = 0;
        for (std::string f; std::getline(in, f, ',') && i < head.size(); ++i)
            if (i > 0) d[head[i]] = std::atof(f.c_str());
        days.push_back(std::move(d));
    }
    return days;
}

struct Ran {
    fs::path dir;
    UzDays uz;
    saltbal::Run salt;
};

struct SaltCase {
    const char* name;
    Column column;
    std::function<void(Files&)> more;  // the path's own input
    int sw_steps, sw_len;              // steps of the surface-water model and their days; 0 without one
    double created_before;             // kg/m2 the column created over the run when the path lost salt; 0 if it did not
    std::function<void(const Ran&)> shows;  // the column took its path
};

int status_in(const fs::path& p) {
    const std::string s = read_file(p);
    return s.empty() ? -1 : std::atoi(s.c_str());
}

// veskflux and the surface-water stand-in in one folder, each bounded in
// time; the stand-in takes STEPS steps of LEN days. True when both ended
// normally.
bool run_with_surface_water(const fs::path& dir, int steps, int len) {
    std::string list;
    for (int n = 0; n < steps; ++n) {
        char b[48];
        std::snprintf(b, sizeof b, " D:200101%02d:%d.0", 1 + n * len, len);
        list += b;
    }
    const std::string cmd = "cd '" + dir.string() + "' && ( timeout 120 '" VESK_SWC_STANDIN "' . 1" + list +
                            " > standin.txt 2>&1 & timeout 120 '" VESK_EXE
                            "' -components model.cmp > console.txt 2>&1 < /dev/null; echo $? > host.status; "
                            "wait $!; echo $? > standin.status )";
    const int shell = std::system(cmd.c_str());
    EXPECT_EQ(shell, 0);
    EXPECT_EQ(status_in(dir / "host.status"), 0) << read_file(dir / "console.txt");
    EXPECT_EQ(status_in(dir / "standin.status"), 0) << read_file(dir / "standin.txt");
    return shell == 0 && status_in(dir / "host.status") == 0 && status_in(dir / "standin.status") == 0;
}

bool pond_dried(const UzDays& uz) {
    for (std::size_t d = 1; d < uz.size(); ++d) {
        const double before = uz[d - 1].at("Spdmac(mm)") + uz[d - 1].at("Spdmic(mm)");
        const double after = uz[d].at("Spdmac(mm)") + uz[d].at("Spdmic(mm)");
        if (before > 0.1 && after == 0.0 && uz[d].at("Epd(mm)") < -0.1) return true;
    }
    return false;
}

std::vector<SaltCase> salt_cases() {
    Column grass;  // rain of 1 mm/d at 1 kg/m3 on grass, the water table 3 m down
    Column light = grass;
    light.rain = {0.1};
    // Bare soil over a water table 0.2 m down in the example's wet January.
    Column wet;
    wet.head = 9.8;
    wet.cpr = 0.3;
    wet.grass = false;
    wet.rain.clear();
    wet.ghb = "9.9 50.0";
    Column sprinkled = grass;
    sprinkled.cgw = 0.5;
    Column rising = grass;
    rising.head = 9.0;
    rising.cgw = 2.0;
    rising.ghb = "9.95 500.0";
    // Bare soil whose water table a general head holds at the surface; 6 mm
    // of rain every other day, which ponds.
    Column saturated = grass;
    saturated.head = 10.0;
    saturated.grass = false;
    saturated.rain = {0.0, 6.0};
    saturated.ghb = "10.0 5000.0";
    Column river = grass;
    river.head = 9.5;
    river.grass = false;
    // Dry and wet days in turn around the river's level.
    Column swinging = river;
    swinging.head = 9.8;
    swinging.rain = {0.0, 8.0};
    return {
        // The canopy catches all the rain, its store holds about 0.1 mm and
        // the rest evaporates: the salt stays with the intercepted water.
        {"rain caught by the canopy", grass, nullptr, 0, 0, -0.0270,
         [](const Ran& r) {
             EXPECT_NEAR(r.salt.in, 0.030, 1e-6);
             EXPECT_LT(std::fabs(total(r.uz, "qinf(mm)")), 1e-3) << "no rain enters the soil";
         }},
        // Light rain the canopy catches without a store deeper than 0.1 mm:
        // no water goes down into the soil at all.
        {"light rain caught by the canopy", light, nullptr, 0, 0, -0.0030,
         [](const Ran& r) {
             EXPECT_NEAR(r.salt.in, 0.003, 1e-6);
             EXPECT_LT(std::fabs(total(r.uz, "qinf(mm)")), 1e-3) << "no rain enters the soil";
             EXPECT_NEAR(total(r.uz, "Eic(mm)"), -(total(r.uz, "Pm(mm)") - r.uz.back().at("Sic(mm)")), 1e-3)
                 << "all but the store evaporates";
             for (const auto& d : r.uz) ASSERT_LE(d.at("Sic(mm)"), 0.1) << "the store is too thin to be a ponding";
         }},
        {"ponded water evaporating", wet, nullptr, 0, 0, -0.00187,
         [](const Ran& r) { EXPECT_LT(total(r.uz, "Epd(mm)"), -1.0) << "ponded water evaporates"; }},
        {"ponding evaporating dry", saturated, nullptr, 0, 0, -0.0187,
         [](const Ran& r) { EXPECT_TRUE(pond_dried(r.uz)) << "no ponding evaporated dry"; }},
        {"sprinkling from groundwater", sprinkled, [](Files& f) { sprinkle(f, true); }, 0, 0, -0.0216,
         [](const Ran& r) {
             EXPECT_GT(total(r.uz, "Psgw(mm)"), 20.0);
             EXPECT_GT(r.salt.in, 0.030 + 0.5 * 0.020) << "the sprinkled water brings groundwater's salt";
         }},
        {"sprinkling from surface water", grass, [](Files& f) { sprinkle(f, false); }, 0, 0, -0.0214,
         [](const Ran& r) {
             EXPECT_GT(total(r.uz, "Pssw(mm)"), 20.0);
             EXPECT_GT(r.salt.in, 0.030 + 0.8 * 0.020) << "the sprinkled water brings its salt";
         }},
        // A general head of 9.95 m lifts the water table from 1 m to 5 cm
        // below the surface, into the root zone of 0.2 m.
        {"groundwater rising into the root zone", rising, nullptr, 0, 0, -0.0220,
         [](const Ran& r) {
             double highest = 0.0;
             for (const auto& d : r.uz) highest = std::max(highest, d.at("Hgw(m)"));
             EXPECT_GT(highest, 9.9);
             EXPECT_GT(r.salt.in, 0.1) << "the rising groundwater brings salt";
         }},
        {"half of the salt mobile", wet,
         [](Files& f) { f["vdx/para_post.inp"] = read_file(example_vdx() / "para_post.inp") + "fmobile_salt = 0.5\n"; },
         0, 0, -0.00187, [](const Ran& r) { EXPECT_LT(total(r.uz, "Epd(mm)"), -1.0); }},
        // The river stands 5 cm above the surface: water runs on and ponds.
        {"run-on from surface water", river, [](Files& f) { surface_water(f, 10.05, 8, 1, 10.0); }, 8, 1, -0.0245,
         [](const Ran& r) { EXPECT_GT(total(r.uz, "qrun(mm)"), 10.0) << "water runs on"; }},
        // Steps of the surface-water model of two days over daily flow
        // steps: on a wet day the water table rises above the river's level
        // and drains into it, on the dry day after it falls below and the
        // river infiltrates.
        {"a drainage system draining and infiltrating", swinging,
         [](Files& f) { surface_water(f, 9.85, 8, 2, 50.0); }, 8, 2, 0.0,
         [](const Ran& r) {
             int both = 0;
             for (const auto& d : system_days(r.dir)) both += d.at("aminrusys1") > 0.0 && d.at("amdrrusys1") > 0.0;
             EXPECT_GT(both, 0) << "no step in which system 1 both drained and infiltrated";
         }},
    };
}

TEST(SaltColumns, EveryPathOfSaltThroughAColumnKeepsItsSalt) {
    for (const SaltCase& t : salt_cases()) {
        SCOPED_TRACE(t.name);
        std::string tag = t.name;
        for (char& ch : tag) ch = ch == ' ' ? '_' : ch;
        const fs::path dir = scratch(tag);
        fs::copy(example_vdx(), dir / "vdx", fs::copy_options::recursive);
        Files files = column_files(t.column);
        if (t.more) t.more(files);
        for (const auto& [name, text] : files) vesk_test::write_file(dir / name, text);
        if (t.sw_steps > 0) {
            if (!run_with_surface_water(dir, t.sw_steps, t.sw_len)) continue;
        } else {
            const RunResult r = run_in(dir, "-components model.cmp");
            ASSERT_EQ(r.status, 0) << r.console;
        }
        saltbal::expect_salt_closes(dir, t.name, 1);
        const std::map<int, std::vector<saltbal::Day>> cols = saltbal::column_days(dir);
        if (cols.empty()) continue;
        Ran ran{dir, uz_days(dir), saltbal::run_of(cols.begin()->second)};
        EXPECT_GT(ran.salt.in, 0.0) << "salt enters the column";
        // What the path lost before, as the column's creation over the run.
        if (t.created_before != 0.0) {
            EXPECT_GT(std::fabs(ran.salt.created - t.created_before), 0.5 * std::fabs(t.created_before))
                << "created " << ran.salt.created << " kg/m2 over the run";
        }
        // The solute model's water side closes as well: no report of it.
        const std::string log = read_file(dir / "vdx" / "post" / "info" / "info_postvadorex.out");
        EXPECT_EQ(log.find("Problem with SVAT"), std::string::npos) << log;
        t.shows(ran);
    }
}

}  // namespace
}  // namespace coupledsalt
