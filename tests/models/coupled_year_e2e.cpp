// A year of daily steps of the flow model coupled to the unsaturated-zone
// model, from a run file: a small polder of 12 x 10 cells of 100 m, one
// layer, drained by a ditch of fixed head along its west side. The run file
// takes its boundary, soil map and surface level from rasters; the soil
// database, the land use and the meteorological records (a wet winter, a
// dry summer) are written here too.
//
// The same case runs serially and under mpiexec; the program is started by
// CTest once per process count (see tests/CMakeLists.txt), with a filter:
//   coupled_year_e2e --gtest_filter=CoupledYear.Serial*
//   coupled_year_e2e --gtest_filter=CoupledYear.TwoProcesses*
//   coupled_year_e2e --gtest_filter=CoupledYear.FourProcesses*
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>

#include "../modvdx/soil_db_writer.hpp"
#include "model_case.hpp"
#include "vesk_vgf_lib.hpp"

namespace {

using namespace modeltest;

constexpr int kYearCols = 12, kYearRows = 10;
constexpr double kYearCell = 100.0;
constexpr int kYearDays = 365;
constexpr int kYearFirst = 2001;
constexpr double kDitchLevel = 0.0;

// Land surface: 1.5 m at the ditch rising 0.1 m per column to the east.
double surface_of(int col) { return 1.4 + 0.1 * col; }

// Soil unit 1 in the northern half, 2 in the southern.
int soil_of(int row) { return row <= kYearRows / 2 ? 1 : 2; }

// Daily rain and reference evaporation (mm/d): winter months wet, summer
// months dry, spring and autumn in between.
void weather_of(int day, double& rain, double& etref) {
    const int month = std::min(12, day / 31 + 1);
    if (month <= 3 || month >= 10) {
        rain = 4.0;
        etref = 0.5;
    } else if (month >= 5 && month <= 8) {
        rain = 0.0;
        etref = 4.0;
    } else {
        rain = 1.5;
        etref = 2.0;
    }
}

void write_year_raster(const fs::path& file, const std::function<double(int, int)>& value) {
    VESK_VGF::VGFOBJECT v;
    VESK_VGF::VGFNULLIFY(v);
    v.IPREC = 4;
    v.NCOL = kYearCols;
    v.NROW = kYearRows;
    v.XMIN = 0.0;
    v.YMIN = 0.0;
    v.DX = kYearCell;
    v.DY = kYearCell;
    v.XMAX = kYearCols * kYearCell;
    v.YMAX = kYearRows * kYearCell;
    v.NODATA = -9999.0;
    ASSERT_TRUE(VESK_VGF::VGFALLOCATEX(v));
    for (int i = 1; i <= kYearRows; ++i) {
        for (int j = 1; j <= kYearCols; ++j) v.X(j, i) = value(j, i);
    }
    const int saved = VESK_VGF::VGFWRITEMODE;
    VESK_VGF::VGFWRITEMODE = 1;
    ASSERT_TRUE(VESK_VGF::VGFWRITE(v, file.string()));
    VESK_VGF::VGFWRITEMODE = saved;
    VESK_VGF::VGFDEALLOCATEX(v);
}

std::string year_date(int day) {
    // Day 0 is 1 January of the first year; the year has 365 days.
    static const int kLen[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int m = 0;
    int d = day;
    while (d >= kLen[m]) d -= kLen[m++];
    char b[32];
    std::snprintf(b, sizeof b, "%04d%02d%02d", kYearFirst, m + 1, d + 1);
    return b;
}

std::string year_mete_line(int day, double rain, double etref) {
    char b[128];
    std::snprintf(b, sizeof b, "%15.7f%5d%10.2f%10.2f%10d%10.2f%10.2f%10.2f\n", static_cast<double>(day), kYearFirst,
                  rain, etref, 1, 0.0, 0.0, 10.0);
    return b;
}

// Soil water of the database: a retention curve and a conductivity of the
// pressure head h (m, negative under suction), one pair per soil unit.
struct YearSoil {
    double thsat, thres, alpha, n, ksat;
    double theta(double h) const {
        if (h >= 0.0) return thsat;
        const double m = 1.0 - 1.0 / n;
        return thres + (thsat - thres) / std::pow(1.0 + std::pow(alpha * -h, n), m);
    }
    double k(double h) const { return h >= 0.0 ? ksat : ksat * std::exp(2.0 * alpha * h); }
};
constexpr YearSoil kYearSoils[2] = {{0.40, 0.05, 2.0, 1.6, 0.30}, {0.35, 0.08, 1.0, 1.3, 0.10}};

// Pressure head (m) of pressure class p: ponded for p <= 0, a suction of
// 10^(p/10) cm above.
double year_head_of_class(int p) { return p <= 0 ? -0.1 * p : -0.01 * std::pow(10.0, 0.1 * p); }

// Water of a layer from depth z1 to z2 (m) in equilibrium with a water
// table at depth zg.
double year_layer_water(const YearSoil& s, double z1, double z2, double zg) {
    const int parts = 20;
    double w = 0.0;
    for (int i = 0; i < parts; ++i) {
        const double z = z1 + (z2 - z1) * (i + 0.5) / parts;
        w += s.theta(std::min(0.0, z - zg)) * (z2 - z1) / parts;
    }
    return w;
}

// The bulk records of one soil unit: per root-zone position, groundwater
// class (depth gwcm, cm) and pressure class, the water of the four boxes,
// the steady flux between root zone and water table, the pressure heads of
// the root zone and the node contents. The storages fall as the water
// table deepens and the root zone dries, the flux runs downward from a root
// zone wetter than the equilibrium with the water table and upward from a
// drier one: what the unsaturated zone needs to follow the seasons.
std::vector<soildb::Rec> year_bulk(const YearSoil& s, const std::vector<float>& rzm, const std::vector<float>& gwcm,
                                   int nnode) {
    std::vector<soildb::Rec> v;
    for (std::size_t rz = 0; rz < rzm.size(); ++rz) {
        const double drz = rzm[rz];
        const double bottoms[4] = {drz, drz + 0.22, std::max(1.0, drz + 0.5), 3.0};
        for (int g = 0; g <= 51; ++g) {
            const double zg = 0.01 * gwcm[static_cast<std::size_t>(g)];
            for (int p = -10; p <= 42; ++p) {
                const double h = year_head_of_class(p);
                soildb::Rec r;
                r.i(7).i(static_cast<int>(rz) + 1).r(static_cast<float>(drz)).i(g).i(p);
                r.r(static_cast<float>(drz * s.theta(h)));
                for (int b = 1; b < 4; ++b) r.r(static_cast<float>(year_layer_water(s, bottoms[b - 1], bottoms[b], zg)));
                const double heq = std::min(0.0, 0.5 * drz - zg);
                const double dist = std::max(0.1, zg - 0.5 * drz);
                const double q = -s.k(0.5 * (h + heq)) * (h - heq) / dist;
                r.r(static_cast<float>(std::clamp(q, -0.02, 0.005))).r(0.0f);
                for (int j = 1; j <= 10; ++j) r.r(static_cast<float>(h));
                r.i(0);
                for (int j = 1; j < nnode; ++j) r.r(static_cast<float>(s.theta(h)));
                for (int j = 1; j < nnode; ++j) r.r(static_cast<float>(h));
                v.push_back(r);
            }
        }
    }
    return v;
}

// The soil database: two units of the same layout and different soils.
void write_year_soil(const fs::path& dir) {
    soildb::Db db;
    db.nw = 64;
    for (auto& u : db.units) {
        u.gwcm.clear();
        for (int i = 0; i < 52; ++i) u.gwcm.push_back(10.0f * static_cast<float>(i));
    }
    std::vector<std::vector<soildb::Rec>> bulk;
    for (int s = 0; s < 2; ++s) {
        const soildb::Unit& u = db.units[static_cast<std::size_t>(s)];
        bulk.push_back(year_bulk(kYearSoils[s], {0.2f, 0.3f}, u.gwcm, static_cast<int>(db.dzcm.size())));
    }
    soildb::write(dir, db, "unsa_svat.bda", bulk);
}

// Writes the case into dir: rasters, run file and the unsaturated zone's
// own input. The solver line chooses the parallel Krylov solver, so the
// serial and the partitioned runs solve alike.
void write_coupled_year(const fs::path& dir) {
    write_year_raster(dir / "bnd.vgf", [](int j, int) { return j == 1 ? -1.0 : 1.0; });
    write_year_raster(dir / "shd.vgf", [](int j, int) { return j == 1 ? kDitchLevel : 0.8; });
    write_year_raster(dir / "sev.vgf", [](int j, int) { return surface_of(j); });
    write_year_raster(dir / "sfu.vgf", [](int, int i) { return soil_of(i); });
    write_year_raster(dir / "svat.vgf", [](int j, int) { return j == 1 ? 0.0 : 1.0; });
    write_year_soil(dir / "soil");

    // Unsaturated-zone entries: boundary, land use, root zone (cm), soil,
    // meteo station, surface level, sprinkling (none), wetted and urban
    // area (none), ponding depths, runoff and runon resistances, basic
    // infiltration capacities, perched water table, moisture and
    // conductivity factors.
    const std::array<std::string, 22> grs = {
        "1.0,0.0,.\\svat.vgf", "1.0,0.0,1", "1.0,0.0,30", "1.0,0.0,.\\sfu.vgf", "1.0,0.0,1",
        "1.0,0.0,.\\sev.vgf", "1.0,0.0,0", "1.0,0.0,0", "1.0,0.0,0", "1.0,0.0,0",
        "1.0,0.0,0", "1.0,0.0,0.005", "1.0,0.0,0.02", "1.0,0.0,1", "1.0,0.0,10",
        "1.0,0.0,2", "1.0,0.0,20", "1.0,0.0,0.1", "1.0,0.0,0.5", "1.0,0.0,0",
        "1.0,0.0,1", "1.0,0.0,1"};
    const std::vector<std::string> copies = {"user_para_sim.inp", "mete_svat.inp", "luse_svat.inp",
                                             "sel_svat_csv.inp"};
    std::string text = "out\n1 1 " + std::to_string(kYearDays) + " 0 1 0 0 0\n1 0 0 0 0\n-100 30 0.00001 1.0 0.98\n" +
                       "0 0 1200 1000 100 0\nNOT READ\n1 0 (bnd)\n1 1 0 (shd)\n1 0 (kdw)\n1 0 (sto)\n1 1 1 (grs)\n" +
                       "0 0 1200 1000\nMODULES\n1 (bnd)\n1,1.0,0.0,.\\bnd.vgf\n1 (shd)\n1,1.0,0.0,.\\shd.vgf\n" +
                       "1 (kdw)\n1,1.0,0.0,300.0\n1 (sto)\n1,1.0,0.0,0.1\n" + std::to_string(22 + copies.size()) +
                       " (grs)\n";
    for (const std::string& e : grs) text += e + "\n";
    for (const std::string& c : copies) text += c + "\n";
    text += "PERIODS\n";
    for (int d = 1; d <= kYearDays; ++d) text += std::to_string(d) + " 1.0 " + year_date(d - 1) + " 1\n";
    vesk_test::write_file(dir / "year.run", text);

    vesk_test::write_file(dir / "user_para_sim.inp",
                          "unsa_svat_path = \"soil/\"\niybg = " + std::to_string(kYearFirst) +
                              "\ntdbg = 0\ndtgw = 1.0\ndtsw = 1.0\nsvat_dtgw_csv = 1\nsvat2gw_dtgw = 1\n");
    std::string mete;
    for (int d = 0; d <= kYearDays + 1; ++d) {
        double rain = 0.0, etref = 0.0;
        weather_of(d, rain, etref);
        mete += year_mete_line(d, rain, etref);
    }
    vesk_test::write_file(dir / "mete_svat.inp", mete);
    vesk_test::write_file(dir / "luse_svat.inp", "     1 grass                   1 1. 1.\n");
    vesk_test::write_file(dir / "sel_svat_csv.inp", "1\n12\n60\n");
}

TEST(CoupledYear, SerialRun) {
    const fs::path dir = scratch("coupled_year");
    write_coupled_year(dir);
    const RunResult r = run_in(dir, "year.run");
    ASSERT_EQ(r.status, 0) << r.console;
}

}  // namespace
