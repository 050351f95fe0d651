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
// One serial check (SerialCoupledRecharge) runs the driver inside the test
// program, to read both models' exchange arrays after every step.
//
// A deep form of the case (the Deep tests) has two layers, a water table
// below the surface all year, and columns that sprinkle in the summer from
// a well in the lower layer on the far side of the grid: its partitioned
// runs follow the serial one day by day, with the columns' demand crossing
// from one process to another.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>

#include "../modvdx/coupled_year_soil.hpp"
#include "../modvdx/soil_db_writer.hpp"
#include "driver.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2bcf7.hpp"
#include "gwf2dxc1.hpp"
#include "driver_in_process.hpp"
#include "model_case.hpp"
#include "osd.hpp"
#include "tvk_data.hpp"
#include "vdx1var.hpp"
#include "vesk_main_guard.hpp"
#include "vesk_test_raster.hpp"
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

// The deep form of the case (two layers, sprinkling from a well of the
// lower one) lies this much higher, so that its water table stays below the
// surface all year.
constexpr double kDeepRise = 2.5;
double year_surface(int col, bool deep) { return surface_of(col) + (deep ? kDeepRise : 0.0); }

// The sprinkling of the deep form: the columns of the north-east corner
// (columns 10 and 11 of rows 1 and 2) draw from one well in the lower
// layer in the south-west (column 3, row 9), far across the grid from them,
// so that a partition puts the columns and their well on different
// processes.
bool year_sprinkled(int col, int row) { return (col == 10 || col == 11) && row <= 2; }
constexpr int kWellCol = 3, kWellRow = 9;
// In the deep form every head falls from 1 June up to this day (excluded);
// later in the summer the ditch refills the cells beside it.
constexpr int kDeepFallingUntil = 190;

// Soil unit 1 in the northern half, 2 in the southern.
int soil_of(int row) { return row <= kYearRows / 2 ? 1 : 2; }


void write_year_raster(const fs::path& file, const std::function<double(int, int)>& value) {
    vesk_test::write_grid_raster(file.string(), kYearCols, kYearRows, kYearCell, value, 1);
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

using namespace coupled_year_soil;

// The soil database: two units of the same layout and different soils.
// The groundwater levels of its rows lie 10 cm apart, or 20 cm for the deep
// form, whose water table lies up to 5 m below the surface.
void write_year_soil(const fs::path& dir, bool deep) {
    soildb::Db db;
    db.nw = 64;
    for (auto& u : db.units) {
        u.gwcm.clear();
        // Groundwater levels of the rows in cm relative to the surface.
        for (int i = 0; i < 52; ++i) u.gwcm.push_back((deep ? -20.0f : -10.0f) * static_cast<float>(i));
    }
    std::vector<std::vector<soildb::Rec>> bulk;
    for (int s = 0; s < 2; ++s) {
        const soildb::Unit& u = db.units[static_cast<std::size_t>(s)];
        bulk.push_back(year_bulk(kYearSoils[s], {0.2f, 0.3f}, u.gwcm, static_cast<int>(db.dzcm.size())));
    }
    soildb::write(dir, db, "unsa_svat.bda", bulk);
}

// Net recharge (mm/d) of the flow-only form of the case: what the seasons
// leave of the rain after the reference evaporation.
double flow_only_recharge(int day) {
    double rain = 0.0, etref = 0.0;
    weather_of(day, rain, etref);
    return rain - 0.8 * etref;
}

// Writes the case into dir: rasters, run file and the unsaturated zone's
// own input. With coupled false the unsaturated-zone block is switched off
// and a recharge package gives the seasons instead (the flow side of the
// same case, which every step of the partitioned comparison also runs).
// With exchange on, the run file switches the cross-process exchange of
// coupled unsaturated-zone values on: the fluxes of SVATs on another
// process's overlap cells then reach their owner through the exchange
// tables, and the sprinkling wells come from a point file (one well, whose
// point no cell names).
// The solver line chooses the parallel Krylov solver, so the serial and
// the partitioned runs solve alike, and merges the rasters of the
// processes. Only the rasters the checks read are saved (heads, and the
// exchange term of the coupled run): the budgets come from the listing.
//
// With deep on, the case has a second layer below the first, its surface
// lies kDeepRise higher, and the columns of year_sprinkled() sprinkle in the
// summer from a groundwater well in the second layer (the cross-process
// exchange is then on, as the well's point file requires).
void write_coupled_year(const fs::path& dir, bool coupled, bool exchange = false, bool deep = false) {
    exchange = exchange || deep;
    write_year_raster(dir / "bnd.vgf", [](int j, int) { return j == 1 ? -1.0 : 1.0; });
    write_year_raster(dir / "shd.vgf", [](int j, int) { return j == 1 ? kDitchLevel : 0.8; });
    write_year_raster(dir / "sev.vgf", [deep](int j, int) { return year_surface(j, deep); });
    write_year_raster(dir / "sfu.vgf", [](int, int i) { return soil_of(i); });
    write_year_raster(dir / "svat.vgf", [](int j, int) { return j == 1 ? 0.0 : 1.0; });
    write_year_soil(dir / "soil", deep);

    // Unsaturated-zone entries: units (none on the ditch), land use, root
    // zone (cm), soil, meteo station, surface level, sprinkling (none),
    // wetted and urban area (none), ponding depths, runoff and runon
    // resistances, basic infiltration capacities, perched water table,
    // moisture and conductivity factors.
    const std::array<std::string, 22> grs = {
        "1.0,0.0,.\\svat.vgf", "1.0,0.0,1", "1.0,0.0,30", "1.0,0.0,.\\sfu.vgf", "1.0,0.0,1",
        "1.0,0.0,.\\sev.vgf", "1.0,0.0,0", "1.0,0.0,0", "1.0,0.0,0", "1.0,0.0,0",
        "1.0,0.0,0", "1.0,0.0,0.005", "1.0,0.0,0.02", "1.0,0.0,1", "1.0,0.0,10",
        "1.0,0.0,2", "1.0,0.0,20", "1.0,0.0,0.1", "1.0,0.0,0.5", "1.0,0.0,0",
        "1.0,0.0,1", "1.0,0.0,1"};
    const std::vector<std::string> copies = {"user_para_sim.inp", "mete_svat.inp", "luse_svat.inp",
                                             "sel_svat_csv.inp", "init_svat.inp", "fact_svat.inp"};
    std::string text = "out\n" + std::string(deep ? "2 2 " : "1 1 ") + std::to_string(kYearDays) + " 0 1 0 0 0" +
                       (exchange ? " 0 0 1" : "") + "\n1 0 0 0 0\n" +
                       "-100 30 0.00001 1.0 0.98 0 1\n0 0 1200 1000 100 0\nNOT READ\n" +
                       "1 0 (bnd)\n1 1 0 (shd)\n1 0 (kdw)\n" + (deep ? "1 0 (vcw)\n" : "") + "1 0 (sto)\n" +
                       (coupled ? (deep ? "1 2 1 2 (grs)\n" : "1 1 1 (grs)\n") : "1 0 (rch)\n") +
                       "0 0 1200 1000\nMODULES\n";
    if (deep) {
        // The lower layer conducts half as well as the upper one and stores
        // little; a resistance of 50 d parts the two.
        text += "2 (bnd)\n1,1.0,0.0,.\\bnd.vgf\n2,1.0,0.0,.\\bnd.vgf\n2 (shd)\n1,1.0,0.0,.\\shd.vgf\n"
                "2,1.0,0.0,.\\shd.vgf\n2 (kdw)\n1,1.0,0.0,300.0\n2,1.0,0.0,150.0\n1 (vcw)\n1,1.0,0.0,50.0\n"
                "2 (sto)\n1,1.0,0.0,0.1\n2,1.0,0.0,0.001\n";
    } else {
        text += "1 (bnd)\n1,1.0,0.0,.\\bnd.vgf\n1 (shd)\n1,1.0,0.0,.\\shd.vgf\n"
                "1 (kdw)\n1,1.0,0.0,300.0\n1 (sto)\n1,1.0,0.0,0.1\n";
    }
    if (coupled) {
        // Under the exchange the sprinkling layer's entry names the well
        // point file and there is no capacity entry.
        text += std::to_string((exchange ? 21 : 22) + copies.size()) + " (grs)\n";
        // The deep form names the well (point 1) on the sprinkling columns'
        // cells; the sprinkling occurrence entry holds the point numbers.
        for (std::size_t e = 0; e < grs.size(); ++e) {
            if (exchange && e == 8) continue;
            if (deep && e == 6) {
                text += "1.0,0.0,.\\art.vgf\n";
                continue;
            }
            text += (exchange && e == 7 ? std::string("1.0,0.0,.\\wells.vpf") : grs[e]) + "\n";
        }
        if (deep) {
            write_year_raster(dir / "art.vgf", [](int j, int i) { return year_sprinkled(j, i) ? 1.0 : 0.0; });
            char well[96];
            std::snprintf(well, sizeof well, "%.1f %.1f 2 1 2.0\n", (kWellCol - 0.5) * kYearCell,
                          (kYearRows - kWellRow + 0.5) * kYearCell);
            vesk_test::write_file(dir / "wells.vpf",
                                  "1\n5\nx\ny\nilay\nid\ncapacity\n0,TXT\n" + std::string(well));
        } else {
            vesk_test::write_file(dir / "wells.vpf",
                                  "1\n5\nx\ny\nilay\nid\ncapacity\n0,TXT\n550.0 450.0 1 9 0.0\n");
        }
        for (const std::string& c : copies) text += c + "\n";
    }
    text += "PERIODS\n";
    for (int d = 1; d <= kYearDays; ++d) {
        text += std::to_string(d) + " 1.0 " + year_date(d - 1) + " 1\n";
        if (!coupled) {
            char b[64];
            std::snprintf(b, sizeof b, "1 (rch)\n1,1.0,0.0,%.3f\n", flow_only_recharge(d - 1));
            text += b;
        }
    }
    vesk_test::write_file(dir / "year.run", text);
    if (!coupled) return;

    vesk_test::write_file(dir / "user_para_sim.inp",
                          "unsa_svat_path = \"soil/\"\niybg = " + std::to_string(kYearFirst) +
                              "\ntdbg = 0\ndtgw = 1.0\ndtsw = 1.0\nvgf_per = 1\nsvat_dtgw_csv = 1\n"
                              "svat2gw_dtgw = 1\n");
    std::string mete;
    for (int d = 0; d <= kYearDays + 1; ++d) {
        double rain = 0.0, etref = 0.0;
        weather_of(d, rain, etref);
        mete += year_mete_line(d, rain, etref);
    }
    vesk_test::write_file(dir / "mete_svat.inp", mete);
    std::string luse = "     1 grass                   1 1. 1.";
    if (deep) {
        // Sprinkling in June, July and August: a gift of 2 mm a day once the
        // root zone is drier than -1 m.
        char b[160];
        std::snprintf(b, sizeof b, "%56s%8.2f%8.2f%8.2f%8.2f%6.1f%6.1f%6.1f", "", -1.0, 0.0, 2.0, 1.0, 1.0, 152.0,
                      243.0);
        luse += b;
    }
    vesk_test::write_file(dir / "luse_svat.inp", luse + "\n");
    // Bare soil all year: the summer dries the columns by soil evaporation
    // at the reference rate; no root-zone limit.
    std::string fact;
    for (int d = 1; d <= 366; ++d) {
        char b[96];
        std::snprintf(b, sizeof b, "%6d%6d%8.2f%8.2f%8.4f%8.2f%8.2f%8.2f%8.2f%8.2f\n", 1, d, 0.0, 0.0, 0.0, 1.0, 1.0,
                      1.0, 1.0, 0.12);
        fact += b;
    }
    vesk_test::write_file(dir / "fact_svat.inp", fact);
    vesk_test::write_file(dir / "sel_svat_csv.inp", "1\n12\n60\n");
    // Every column starts in equilibrium with the flow model's first head.
    vesk_test::write_file(dir / "init_svat.inp", "EQUILIBRIUM\n");
}

// ---- results ---------------------------------------------------------------

// The values of a raster, row by row from the north.
std::vector<double> year_raster(const fs::path& file) {
    std::vector<double> out;
    VESK_VGF::VGFOBJECT v;
    VESK_VGF::VGFNULLIFY(v);
    if (!fs::exists(file) || !VESK_VGF::VGFREAD(v, file.string(), 1)) {
        ADD_FAILURE() << "no raster " << file;
        return out;
    }
    EXPECT_EQ(v.NCOL, kYearCols) << file;
    EXPECT_EQ(v.NROW, kYearRows) << file;
    for (int i = 1; i <= v.NROW; ++i) {
        for (int j = 1; j <= v.NCOL; ++j) out.push_back(v.X(j, i));
    }
    VESK_VGF::VGFDEALLOCATEX(v);
    return out;
}

std::size_t year_cell(int col, int row) {
    return static_cast<std::size_t>((row - 1) * kYearCols + col - 1);
}

// The daily rasters of one result (head, bdggrs, ...) of a run in dir, of
// one layer.
std::vector<std::vector<double>> year_daily(const fs::path& dir, const std::string& what, int layer = 1) {
    std::vector<std::vector<double>> days;
    for (int d = 0; d < kYearDays; ++d) {
        days.push_back(year_raster(dir / "out" / what /
                                   (what + "_" + year_date(d) + "_l" + std::to_string(layer) + ".vgf")));
        if (days.back().empty()) break;
    }
    return days;
}

// Mean head of the cells away from the ditch on one day.
double year_mean_head(const std::vector<double>& h) {
    double sum = 0.0;
    int n = 0;
    for (int i = 1; i <= kYearRows; ++i) {
        for (int j = 2; j <= kYearCols; ++j) {
            sum += h[year_cell(j, i)];
            ++n;
        }
    }
    return sum / n;
}

// The listing of the run (the master's in a partitioned run).
fs::path year_listing(const fs::path& dir) {
    const fs::path tmp = dir / "out" / "gv2005_tmp";
    return fs::exists(tmp / "year_p000.list") ? tmp / "year_p000.list" : tmp / "year.list";
}

// The seasons: heads fall through the dry summer and rise through the wet
// winter; the first of May and the last of August bound the summer. Every
// day of June up to day falling_until lowers the heads of every cell: in
// the deep form the columns' draw fades once the water table lies deep, and
// from mid-July the ditch refills the cells beside it. The deep form starts
// with its columns in equilibrium with a water table some metres down, as
// dry as they can be: January's rain first wets the columns, and reaches
// the water table from February on (deep true), while the ditch goes on
// draining it.
void expect_seasons(const std::vector<std::vector<double>>& heads, int falling_until = 242, bool deep = false) {
    ASSERT_EQ(heads.size(), static_cast<std::size_t>(kYearDays));
    const double end_of_winter = year_mean_head(heads[119]);
    const double end_of_summer = year_mean_head(heads[242]);
    const double end_of_year = year_mean_head(heads[kYearDays - 1]);
    const double early_winter = year_mean_head(heads[30]);
    EXPECT_LT(end_of_summer, end_of_winter - 0.05) << "heads must fall in the dry summer";
    EXPECT_GT(end_of_year, end_of_summer + 0.05) << "heads must rise in the wet winter";
    if (deep) {
        EXPECT_GT(year_mean_head(heads[89]), early_winter + 0.05) << "winter rain must raise the heads once it has wetted the columns";
    } else {
        EXPECT_GT(early_winter, year_mean_head(heads[0]) - 1e-3) << "winter rain must not lower the heads";
    }
    // Every summer day lowers the heads of every cell away from the ditch.
    for (int d = 151; d < falling_until; ++d) {
        for (int i = 1; i <= kYearRows; ++i) {
            for (int j = 2; j <= kYearCols; ++j) {
                ASSERT_LE(heads[static_cast<std::size_t>(d)][year_cell(j, i)],
                          heads[static_cast<std::size_t>(d - 1)][year_cell(j, i)] + 1e-6)
                    << "day " << d << " column " << j << " row " << i;
            }
        }
    }
}

// Every daily budget of the flow model closes: to 0.01 % of its flows, or,
// on days whose flows are small (a dry spell without exchange, a few m3/d
// to the ditch), to what the head closure (1e-5 m) over the storage of one
// cell (0.1 x 1e4 m2) leaves, 0.01 m3/d; a percentage of such small flows
// would measure rounding.
void expect_flow_budgets_close(const fs::path& dir, const std::string& exchange_term) {
    const std::vector<BudgetTable> tables = read_budget_tables(year_listing(dir));
    ASSERT_EQ(tables.size(), static_cast<std::size_t>(kYearDays));
    for (const BudgetTable& t : tables) {
        EXPECT_LT(std::fabs(t.in_minus_out), 1e-4 * std::max(t.total_in, t.total_out) + 0.01)
            << "period " << t.kper << ", " << t.discrepancy() << " %";
        EXPECT_EQ(t.in.count(exchange_term), 1u) << "period " << t.kper;
    }
}

// One SVAT-step record of the groundwater-exchange database.
struct YearSvatStep {
    float dec_sgw, qsat, qrecha, vcr, hgw, dhgw, musat, hgwgrvf;
};

// The groundwater-exchange database of one process: the SVATs of its key
// file and per step and SVAT the eight values.
struct YearExchangeDb {
    std::vector<int> svats;                         // external numbers, key-file order
    std::vector<double> area;                       // m2
    std::vector<std::vector<YearSvatStep>> steps;   // [step][position in svats]
};

YearExchangeDb year_read_exchange(const fs::path& key, const fs::path& bda) {
    YearExchangeDb db;
    std::istringstream in(read_file(key));
    bool svat_lines = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("*       id", 0) == 0) {
            svat_lines = true;
            continue;
        }
        if (!svat_lines || line.empty()) continue;
        int id = 0;
        double surf = 0.0, area = 0.0;
        if (std::sscanf(line.c_str(), "%d %lf %lf", &id, &surf, &area) == 3) {
            db.svats.push_back(id);
            db.area.push_back(area);
        }
    }
    const std::string bytes = read_file(bda);
    const std::size_t block = db.svats.size() * 8 * 4;
    if (block == 0) return db;
    EXPECT_EQ(bytes.size() % block, 0u) << bda;
    for (std::size_t at = 0; at + block <= bytes.size(); at += block) {
        std::vector<YearSvatStep> step(db.svats.size());
        std::memcpy(step.data(), bytes.data() + at, block);
        db.steps.push_back(std::move(step));
    }
    return db;
}

// Every process's database of a run, merged into one keyed by SVAT number.
// A partitioned run simulates the SVATs of the overlap cells on both sides:
// each copy is kept.
using YearSvatSteps = std::vector<YearSvatStep>;
std::map<int, std::vector<YearSvatSteps>> year_exchange_by_svat(const fs::path& dir) {
    std::map<int, std::vector<YearSvatSteps>> out;
    const fs::path bdadir = dir / "out" / "vadorex" / "vdx" / "bda";
    if (!fs::exists(bdadir)) {
        ADD_FAILURE() << "no folder " << bdadir;
        return out;
    }
    for (const auto& e : fs::directory_iterator(bdadir)) {
        // One key and one data file per process, under the per-process
        // names of a partitioned run (svat2gw_dtgw.key.p001).
        std::string name = e.path().filename().string();
        const std::size_t key = name.find(".key");
        if (name.rfind("svat2gw_dtgw", 0) != 0 || key == std::string::npos) continue;
        const YearExchangeDb db = year_read_exchange(e.path(), bdadir / name.replace(key, 4, ".bda"));
        for (std::size_t k = 0; k < db.svats.size(); ++k) {
            YearSvatSteps& v = out[db.svats[k]].emplace_back();
            for (const auto& step : db.steps) v.push_back(step[k]);
        }
    }
    return out;
}

// The cell of every SVAT: coupling id of grv2svat.inp, then the cell of
// that id in the data-exchange file of the flow model.
std::map<int, std::size_t> year_svat_cells(const fs::path& dir) {
    std::map<int, std::size_t> cell_of_id;
    std::istringstream dxc(read_file(dir / "out" / "gv2005_tmp" / "year.dxc"));
    std::string line;
    std::getline(dxc, line);
    std::getline(dxc, line);
    for (int l = 0, r = 0, c = 0, id = 0; dxc >> l >> r >> c >> id;) cell_of_id[id] = year_cell(c, r);
    std::map<int, std::size_t> out;
    std::istringstream grv(read_file(dir / "out" / "vadorex" / "grv2svat.inp"));
    for (int id = 0, svat = 0, lay = 0; grv >> id >> svat >> lay;) {
        if (lay == 1 && cell_of_id.count(id) != 0) out[svat] = cell_of_id[id];
    }
    return out;
}

// ---- the tests -------------------------------------------------------------

struct YearRun {
    RunResult run;
    std::vector<std::vector<double>> heads;
};

// With tight on, the run closes its outer iterations ten times tighter, in
// head and in residual.
YearRun year_run(const std::string& tag, bool coupled, int np, bool exchange = false, bool deep = false,
                 bool tight = false) {
    YearRun y;
    const fs::path dir = modeltest::scratch(tag + "_np" + std::to_string(np));
    write_coupled_year(dir, coupled, exchange, deep);
    if (tight) {
        std::string text = read_file(dir / "year.run");
        const std::string loose = "-100 30 0.00001 1.0 ";
        const std::size_t at = text.find(loose);
        EXPECT_NE(at, std::string::npos);
        if (at != std::string::npos) text.replace(at, loose.size(), "-100 30 0.000001 0.1 ");
        vesk_test::write_file(dir / "year.run", text);
    }
    if (np == 1) {
        y.run = run_in(dir, "year.run");
    } else {
        vesk_test::ProgramRun p =
            vesk_test::run_program(dir, VESK_MPIEXEC, "-n " + std::to_string(np) + " '" + VESK_EXE + "' year.run");
        y.run.status = p.status;
        y.run.console = std::move(p.console);
        y.run.dir = dir;
    }
    if (y.run.status == 0) y.heads = year_daily(dir, "head");
    return y;
}

// The partitioned run against the serial one: heads of every cell within
// the closure every day, the daily budgets as the serial ones. The heads
// differ within the closure, and so do the flows they drive: budget_abs
// (m3/d) is what that difference may reach (storage coefficient times cell
// area times the closure criterion, a little above 0.1 m3/d for the
// storage coefficients the unsaturated zone gives, far less without it).
void expect_as_serial(const YearRun& serial, const YearRun& part, double budget_abs) {
    ASSERT_EQ(part.heads.size(), serial.heads.size());
    for (std::size_t d = 0; d < serial.heads.size(); ++d) {
        for (std::size_t c = 0; c < serial.heads[d].size(); ++c) {
            ASSERT_NEAR(part.heads[d][c], serial.heads[d][c], 1e-4) << "day " << d << " cell " << c;
        }
    }
    const auto a = read_budget_tables(year_listing(serial.run.dir));
    const auto b = read_budget_tables(year_listing(part.run.dir));
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        for (const auto& [name, rate] : a[i].in) {
            ASSERT_EQ(b[i].in.count(name), 1u) << name;
            EXPECT_NEAR(b[i].in.at(name), rate, 1e-4 * std::fabs(rate) + budget_abs) << name << " period " << a[i].kper;
        }
        for (const auto& [name, rate] : a[i].out) {
            ASSERT_EQ(b[i].out.count(name), 1u) << name;
            EXPECT_NEAR(b[i].out.at(name), rate, 1e-4 * std::fabs(rate) + budget_abs) << name << " period " << a[i].kper;
        }
    }
}

// The flow side alone: the translated model with the seasons as recharge.
// It runs today and checks the machinery the coupled checks share.
void flow_only(int np) {
    const YearRun serial = year_run("flow", false, 1);
    ASSERT_EQ(serial.run.status, 0) << serial.run.console;
    expect_flow_budgets_close(serial.run.dir, "RECHARGE");
    expect_seasons(serial.heads);
    if (np == 1) return;
    const YearRun part = year_run("flow", false, np);
    ASSERT_EQ(part.run.status, 0) << part.run.console;
    expect_as_serial(serial, part, 1e-3);
}

// The coupled year on one process: both models every day, both balances
// closed, the seasons in the heads. The flow budget closes with the
// exchange term in it and every column closes with its exchange out of it.
void coupled_serial_checks(const YearRun& y, int falling_until = 242, bool deep = false) {
    const fs::path dir = y.run.dir;
    EXPECT_NE(y.run.console.find("Running mode: GRAVLON-Vadorex"), std::string::npos) << y.run.console;
    expect_flow_budgets_close(dir, "DXC FLUXES");
    expect_seasons(y.heads, falling_until, deep);

    // Units on every cell but the ditch's, one per cell.
    const std::map<int, std::size_t> cells = year_svat_cells(dir);
    ASSERT_EQ(cells.size(), static_cast<std::size_t>((kYearCols - 1) * kYearRows));
    const auto uz = year_exchange_by_svat(dir);
    ASSERT_EQ(uz.size(), cells.size());

    // The column balance of every SVAT closes every day, ponding days with
    // the level above the surface included; the unsaturated zone saw the
    // flow model's head.
    for (int d = 0; d < kYearDays; ++d) {
        for (const auto& [svat, copies] : uz) {
            ASSERT_EQ(copies.size(), 1u) << "SVAT " << svat;
            const YearSvatSteps& steps = copies.front();
            ASSERT_EQ(steps.size(), static_cast<std::size_t>(kYearDays)) << "SVAT " << svat;
            const YearSvatStep& s = steps[static_cast<std::size_t>(d)];
            ASSERT_LT(std::fabs(s.vcr), 1e-5) << "column balance of SVAT " << svat << " on day " << d;
            ASSERT_NEAR(s.hgwgrvf, y.heads[static_cast<std::size_t>(d)][cells.at(svat)], 1e-4)
                << "head seen by SVAT " << svat << " on day " << d;
        }
    }
}

// The first day on which the water table of a cell away from the ditch
// stands above the land surface in a run; the number of days when it never
// does.
std::size_t year_first_day_above_surface(const std::vector<std::vector<double>>& heads, bool deep = false) {
    for (std::size_t d = 0; d < heads.size(); ++d) {
        for (int i = 1; i <= kYearRows; ++i) {
            for (int j = 2; j <= kYearCols; ++j) {
                if (heads[d][year_cell(j, i)] > year_surface(j, deep)) return d;
            }
        }
    }
    return heads.size();
}

// The volume (m3) each budget term moved over the year, in and out: the sum
// of the daily rates, the steps being one day long.
std::map<std::string, double> year_volumes(const fs::path& dir) {
    std::map<std::string, double> v;
    for (const BudgetTable& t : read_budget_tables(year_listing(dir))) {
        for (const auto& [name, rate] : t.in) v["in " + name] += rate;
        for (const auto& [name, rate] : t.out) v["out " + name] += rate;
        v["total"] += t.total_in;
    }
    return v;
}

// The columns of a partitioned run among themselves: every process's copy
// of a column closes its balance and saw the head the flow model computed
// for its cell (the owner's head also where the cell is only an overlap
// cell of that process), and two processes' copies of one column, which get
// the same head and the same weather, hold the same values every day.
void expect_columns_of_processes_agree(const YearRun& part, const std::map<int, std::size_t>& cells) {
    const auto uz = year_exchange_by_svat(part.run.dir);
    ASSERT_EQ(uz.size(), cells.size());
    for (const auto& [svat, copies] : uz) {
        ASSERT_EQ(cells.count(svat), 1u) << "SVAT " << svat;
        const std::size_t cell = cells.at(svat);
        for (const YearSvatSteps& steps : copies) {
            ASSERT_EQ(steps.size(), static_cast<std::size_t>(kYearDays)) << "SVAT " << svat;
            for (std::size_t d = 0; d < steps.size(); ++d) {
                ASSERT_LT(std::fabs(steps[d].vcr), 1e-5) << "column balance of SVAT " << svat << " on day " << d;
                ASSERT_NEAR(steps[d].hgwgrvf, part.heads[d][cell], 1e-4) << "head seen by SVAT " << svat << " on day " << d;
            }
            const YearSvatSteps& first = copies.front();
            for (std::size_t d = 0; d < steps.size(); ++d) {
                ASSERT_EQ(std::memcmp(&steps[d], &first[d], sizeof(YearSvatStep)), 0)
                    << "copies of SVAT " << svat << " part on day " << d;
            }
        }
    }
}

// The coupled year partitioned against the serial run, every day of the
// year: the two runs solve with different preconditioners (one
// factorisation per process), so their outer iterations stop at different
// heads and, now and then, after a different number of iterations, each
// within the closure; such differences stay far below 1e-4 m (ten
// closures) until a water table first reaches the land surface. There the
// columns' micro-relief storage (2 cm) and runoff resistance (10 d) hold
// the ponded water and let it run off over days, but a column whose water
// table stands in its last decimetres hands over the percolation of its
// nearly saturated boxes, which answers a head difference several times
// over (see SerialSwingAtTheSurface): from then on the heads lie within
// twice that bound. The columns' own values are compared until a water
// table first reaches the surface (see below).
// The volume of every budget term over the year agrees too, within 1 % of
// all the water that passed through the flow model (the fluxes of the 20
// columns on overlap cells counted twice or not at all would move the
// exchange volume by 18 %).
//
// What does not hang on the iterations is checked exactly: the columns of
// every process close their balances, saw the flow model's head of their
// cell, and copies of one column on two processes are equal.
void coupled(int np, bool exchange = false) {
    const YearRun serial = year_run("coupled", true, 1, exchange);
    ASSERT_EQ(serial.run.status, 0) << serial.run.console;
    if (np == 1) {
        coupled_serial_checks(serial);
        return;
    }
    const YearRun part = year_run("coupled", true, np, exchange);
    if (exchange) {
        EXPECT_NE(part.run.console.find("vuv_xch_iarmwp"), std::string::npos) << part.run.console;
    }
    ASSERT_EQ(part.run.status, 0) << part.run.console;
    ASSERT_EQ(part.heads.size(), serial.heads.size());
    expect_flow_budgets_close(part.run.dir, "DXC FLUXES");
    expect_seasons(part.heads);
    const std::map<int, std::size_t> cells = year_svat_cells(serial.run.dir);
    ASSERT_EQ(year_svat_cells(part.run.dir), cells);
    expect_columns_of_processes_agree(part, cells);

    // Every day, before and after the water table reaches the surface: the
    // serial heads, exchange terms and columns within the closure.
    const std::size_t wet = year_first_day_above_surface(serial.heads);
    ASSERT_GE(wet, 5u) << "the case must start with the water table below the surface";
    ASSERT_LT(wet, static_cast<std::size_t>(kYearDays)) << "the case must raise the water table to the surface";
    const auto xs = year_daily(serial.run.dir, "bdggrs");
    const auto xp = year_daily(part.run.dir, "bdggrs");
    ASSERT_EQ(xp.size(), xs.size());
    ASSERT_EQ(xs.size(), serial.heads.size());
    for (std::size_t d = 0; d < xs.size(); ++d) {
        for (std::size_t c = 0; c < serial.heads[d].size(); ++c) {
            ASSERT_NEAR(part.heads[d][c], serial.heads[d][c], d < wet ? 1e-4 : 2e-4) << "day " << d << " cell " << c;
            // Storage coefficient (at most 1) times cell area times the
            // head bound.
            ASSERT_NEAR(xp[d][c], xs[d][c], 1.0) << "exchange term on day " << d << " cell " << c;
        }
    }
    const auto a = year_exchange_by_svat(serial.run.dir);
    const auto b = year_exchange_by_svat(part.run.dir);
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [svat, copies] : a) {
        ASSERT_EQ(b.count(svat), 1u) << "SVAT " << svat << " on no process";
        const YearSvatSteps& steps = copies.front();
        const YearSvatSteps& other = b.at(svat).front();
        ASSERT_EQ(other.size(), steps.size());
        // Depths of water (m): the head bound times a storage coefficient
        // of at most 1. From the day a water table first reaches the
        // surface the columns also pass the levels of their soil tables
        // (10 cm apart) in both directions, and a column's level and
        // storage change near such a level turn head differences below the
        // closure into some tenths of a millimetre: the heads and exchange
        // terms above bound the columns from then on.
        for (std::size_t d = 0; d < wet; ++d) {
            ASSERT_NEAR(other[d].qrecha, steps[d].qrecha, 1e-4) << "SVAT " << svat << " day " << d;
            ASSERT_NEAR(other[d].qsat, steps[d].qsat, 1e-4) << "SVAT " << svat << " day " << d;
            ASSERT_NEAR(other[d].dec_sgw, steps[d].dec_sgw, 1e-4) << "SVAT " << svat << " day " << d;
            ASSERT_NEAR(other[d].hgw, steps[d].hgw, 1e-4) << "SVAT " << svat << " day " << d;
        }
    }

    // Over the year: the volume of every budget term.
    const auto vs = year_volumes(serial.run.dir);
    const auto vp = year_volumes(part.run.dir);
    ASSERT_EQ(vp.size(), vs.size());
    const double moved = vs.at("total");
    for (const auto& [name, volume] : vs) {
        ASSERT_EQ(vp.count(name), 1u) << name;
        EXPECT_NEAR(vp.at(name), volume, 0.01 * moved) << name;
    }
}

// The cross-process tables of a run: per process, the coupling ids it
// shares with each other process (vuv_xch_iarmwp.p000, ...).
std::map<int, std::map<int, std::vector<int>>> year_shared_ids(const fs::path& dir, int np) {
    std::map<int, std::map<int, std::vector<int>>> out;
    for (int p = 0; p < np; ++p) {
        char name[32];
        std::snprintf(name, sizeof name, "vuv_xch_iarmwp.p%03d", p);
        const fs::path file = dir / "out" / "gv2005_tmp" / name;
        if (!fs::exists(file)) {
            ADD_FAILURE() << "no table " << file;
            continue;
        }
        std::istringstream in(read_file(file));
        int neighbours = 0;
        in >> neighbours;
        for (int n = 0; n < neighbours; ++n) {
            int rank = -1, count = 0;
            in >> rank >> count;
            std::vector<int>& ids = out[p][rank];
            for (int i = 0; i < count; ++i) {
                int id = 0, l = 0, r = 0, c = 0;
                in >> id >> l >> r >> c;
                ids.push_back(id);
            }
        }
        EXPECT_FALSE(in.fail()) << file;
    }
    return out;
}

// The largest difference, over all days and cells, between the daily
// rasters of two runs.
double year_most_apart(const std::vector<std::vector<double>>& a, const std::vector<std::vector<double>>& b) {
    double most = 0.0;
    for (std::size_t d = 0; d < std::min(a.size(), b.size()); ++d) {
        for (std::size_t c = 0; c < std::min(a[d].size(), b[d].size()); ++c) most = std::max(most, std::fabs(a[d][c] - b[d][c]));
    }
    return most;
}

// The coupling id of the well cell: the data-exchange record of layer 2.
int year_well_id(const fs::path& dir) {
    std::istringstream dxc(read_file(dir / "out" / "gv2005_tmp" / "year.dxc"));
    std::string line;
    std::getline(dxc, line);
    std::getline(dxc, line);
    int found = 0;
    for (int l = 0, r = 0, c = 0, id = 0; dxc >> l >> r >> c >> id;) {
        if (l == 2) {
            EXPECT_EQ(found, 0) << "a second cell of layer 2 is coupled";
            EXPECT_EQ(r, kWellRow);
            EXPECT_EQ(c, kWellCol);
            found = id;
        }
    }
    return found;
}

// The coupled year of the deep form (two layers, the water table below the
// surface all year, the north-east columns sprinkling in the summer from a
// well in the lower layer of the south-west).
//
// Serially: the checks of the one-layer year, the water table below the
// surface every day, and the well giving the sprinkling: the exchange term
// of its lower-layer cell is the only one of that layer, draws water in the
// summer and none in the winter.
//
// Partitioned: with no column swinging at the surface, the serial run is
// followed within the closure every day of the year, not just in volume:
// heads of both layers, exchange terms of both layers, the daily budgets
// and the values of every column. The well cell lies on another process
// than the columns that draw from it; the cross-process tables pair the two
// processes on the well's coupling id, and the well's abstraction in the
// flow model equals the serial one only when the columns' demand crosses
// the process boundary (left on the columns' process it would vanish from
// the well and the budgets by the whole sprinkling).
void coupled_deep(int np) {
    const YearRun serial = year_run("deep", true, 1, true, true);
    ASSERT_EQ(serial.run.status, 0) << serial.run.console;
    coupled_serial_checks(serial, kDeepFallingUntil, true);
    ASSERT_EQ(year_first_day_above_surface(serial.heads, true), static_cast<std::size_t>(kYearDays))
        << "the deep form must keep the water table below the surface";
    const auto heads2 = year_daily(serial.run.dir, "head", 2);
    ASSERT_EQ(heads2.size(), static_cast<std::size_t>(kYearDays));
    const auto well = year_daily(serial.run.dir, "bdggrs", 2);
    ASSERT_EQ(well.size(), static_cast<std::size_t>(kYearDays));
    const std::size_t well_cell = year_cell(kWellCol, kWellRow);
    double drawn = 0.0;
    for (std::size_t d = 0; d < well.size(); ++d) {
        for (std::size_t c = 0; c < well[d].size(); ++c) {
            if (c != well_cell) {
                ASSERT_EQ(well[d][c], 0.0) << "lower-layer exchange away from the well, day " << d << " cell " << c;
            }
        }
        // Outside June to August nothing is sprinkled.
        if (d < 151 || d > 243) {
            ASSERT_EQ(well[d][well_cell], 0.0) << "day " << d;
        }
        ASSERT_LE(well[d][well_cell], 0.0) << "the well only draws, day " << d;
        drawn -= well[d][well_cell];
    }
    // Four columns of 1 ha, 2 mm on a dry day: at most 80 m3 a day.
    EXPECT_GT(drawn, 100.0) << "the summer must sprinkle";
    EXPECT_LE(drawn, 80.0 * 93 + 1.0);
    if (np == 1) return;

    const YearRun part = year_run("deep", true, np, true, true);
    ASSERT_EQ(part.run.status, 0) << part.run.console;
    expect_flow_budgets_close(part.run.dir, "DXC FLUXES");
    expect_seasons(part.heads, kDeepFallingUntil, true);
    const std::map<int, std::size_t> cells = year_svat_cells(serial.run.dir);
    ASSERT_EQ(year_svat_cells(part.run.dir), cells);
    expect_columns_of_processes_agree(part, cells);

    // The well's id is shared, in both directions, by two processes.
    const int well_id = year_well_id(serial.run.dir);
    ASSERT_GT(well_id, 0);
    const auto shared = year_shared_ids(part.run.dir, np);
    int pairs = 0;
    for (const auto& [p, by_rank] : shared) {
        for (const auto& [q, ids] : by_rank) {
            ASSERT_NE(p, q);
            if (std::find(ids.begin(), ids.end(), well_id) == ids.end()) continue;
            ++pairs;
            ASSERT_EQ(shared.count(q), 1u) << "process " << q;
            ASSERT_EQ(shared.at(q).count(p), 1u) << "process " << q << " lacks its list for " << p;
            EXPECT_EQ(shared.at(q).at(p), ids) << "lists of processes " << p << " and " << q;
        }
    }
    EXPECT_EQ(pairs, 2) << "the well and its columns must lie on two processes";

    // Every day of the year, every cell of both layers, the heads; the
    // exchange terms; every column's values; the daily budgets. Two
    // solutions within the closure (1e-5 m) of the same heads lie within ten
    // closures of each other, except where the columns' storage hangs on
    // head differences below the closure: a water table that reaches one of
    // the levels of the soil tables on a given day gives its column a
    // storage coefficient that depends on which side of the level the outer
    // iterations stopped, and the cell's head departs by a few millimetres
    // for some weeks. A serial run closing ten times tighter shows how far
    // the closure alone moves each quantity over the year (in this case 2.3
    // mm of head, from day 64 on); the partitioned run must lie no further
    // from the serial run than that, plus ten closures, every day. Before
    // the first such departure, ten closures alone bound it.
    const YearRun tight = year_run("deep_tight", true, 1, true, true, true);
    ASSERT_EQ(tight.run.status, 0) << tight.run.console;
    ASSERT_EQ(tight.heads.size(), serial.heads.size());
    const auto part2 = year_daily(part.run.dir, "head", 2);
    const auto tight2 = year_daily(tight.run.dir, "head", 2);
    const auto xs = year_daily(serial.run.dir, "bdggrs");
    const auto xp = year_daily(part.run.dir, "bdggrs");
    const auto xt = year_daily(tight.run.dir, "bdggrs");
    const auto wp = year_daily(part.run.dir, "bdggrs", 2);
    ASSERT_EQ(part2.size(), heads2.size());
    ASSERT_EQ(tight2.size(), heads2.size());
    ASSERT_EQ(xp.size(), xs.size());
    ASSERT_EQ(xt.size(), xs.size());
    ASSERT_EQ(wp.size(), well.size());
    const double closure_heads =
        std::max(year_most_apart(serial.heads, tight.heads), year_most_apart(heads2, tight2));
    const double closure_exchange = year_most_apart(xs, xt);
    // No column swings at the surface in this form: the closure moves no
    // head by a centimetre.
    ASSERT_LT(closure_heads, 0.01);
    std::size_t first_apart = heads2.size();
    for (std::size_t d = 0; d < heads2.size() && first_apart == heads2.size(); ++d) {
        for (std::size_t c = 0; c < heads2[d].size(); ++c) {
            if (std::fabs(tight.heads[d][c] - serial.heads[d][c]) > 1e-4 ||
                std::fabs(tight2[d][c] - heads2[d][c]) > 1e-4) {
                first_apart = d;
                break;
            }
        }
    }
    for (std::size_t d = 0; d < heads2.size(); ++d) {
        const double bound = (d < first_apart ? 0.0 : closure_heads) + 1e-4;
        for (std::size_t c = 0; c < heads2[d].size(); ++c) {
            ASSERT_NEAR(part.heads[d][c], serial.heads[d][c], bound) << "day " << d << " cell " << c;
            ASSERT_NEAR(part2[d][c], heads2[d][c], bound) << "layer 2, day " << d << " cell " << c;
            // Storage coefficient (at most 1) times cell area times the
            // head bound.
            ASSERT_NEAR(xp[d][c], xs[d][c], (d < first_apart ? 0.0 : closure_exchange) + 1.0)
                << "exchange term on day " << d << " cell " << c;
            // What the columns draw from the well does not hang on the
            // iterations at all.
            ASSERT_NEAR(wp[d][c], well[d][c], 1e-3 * std::fabs(well[d][c]) + 1e-3)
                << "well's exchange term on day " << d << " cell " << c;
        }
    }
    // The columns: each value (depths of water, m) within ten closures
    // times a storage coefficient of at most 1 and how far the tighter
    // closure moves it over the year. The storage change of a column whose
    // water table stands at a table level hangs on the iterations also on
    // the days before the heads part.
    const auto a = year_exchange_by_svat(serial.run.dir);
    const auto b = year_exchange_by_svat(part.run.dir);
    const auto t = year_exchange_by_svat(tight.run.dir);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_EQ(a.size(), t.size());
    using Field = float YearSvatStep::*;
    const std::pair<Field, const char*> fields[] = {{&YearSvatStep::qrecha, "qrecha"},
                                                    {&YearSvatStep::qsat, "qsat"},
                                                    {&YearSvatStep::dec_sgw, "dec_sgw"},
                                                    {&YearSvatStep::hgw, "hgw"}};
    for (const auto& [f, field] : fields) {
        double closure = 0.0;
        for (const auto& [svat, copies] : a) {
            const YearSvatSteps& steps = copies.front();
            const YearSvatSteps& closer = t.at(svat).front();
            ASSERT_EQ(closer.size(), steps.size());
            for (std::size_t d = 0; d < steps.size(); ++d) {
                closure = std::max(closure, static_cast<double>(std::fabs(closer[d].*f - steps[d].*f)));
            }
        }
        for (const auto& [svat, copies] : a) {
            ASSERT_EQ(b.count(svat), 1u) << "SVAT " << svat << " on no process";
            const YearSvatSteps& steps = copies.front();
            const YearSvatSteps& other = b.at(svat).front();
            ASSERT_EQ(other.size(), steps.size());
            for (std::size_t d = 0; d < steps.size(); ++d) {
                ASSERT_NEAR(other[d].*f, steps[d].*f, closure + 1e-4) << field << " of SVAT " << svat << " day " << d;
            }
        }
    }
    // A budget term: 1e-4 of itself and what the head bound drives through
    // a cell's storage (0.1 x 1e4 m2, 0.1 m3/d) or from the ditch
    // (transmissivities of 450 m2/d over its ten cells, 0.5 m3/d), and from
    // the first departure on, how far the tighter closure moves it.
    const auto bs = read_budget_tables(year_listing(serial.run.dir));
    const auto bp = read_budget_tables(year_listing(part.run.dir));
    const auto bt = read_budget_tables(year_listing(tight.run.dir));
    ASSERT_EQ(bp.size(), bs.size());
    ASSERT_EQ(bt.size(), bs.size());
    std::map<std::string, double> closure_budget;
    for (std::size_t i = first_apart; i < bs.size(); ++i) {
        for (const auto& [name, rate] : bs[i].in) {
            ASSERT_EQ(bt[i].in.count(name), 1u) << name;
            closure_budget["in " + name] = std::max(closure_budget["in " + name], std::fabs(bt[i].in.at(name) - rate));
        }
        for (const auto& [name, rate] : bs[i].out) {
            ASSERT_EQ(bt[i].out.count(name), 1u) << name;
            closure_budget["out " + name] =
                std::max(closure_budget["out " + name], std::fabs(bt[i].out.at(name) - rate));
        }
    }
    for (std::size_t i = 0; i < bs.size(); ++i) {
        const double late = i < first_apart ? 0.0 : 1.0;
        for (const auto& [name, rate] : bs[i].in) {
            ASSERT_EQ(bp[i].in.count(name), 1u) << name;
            EXPECT_NEAR(bp[i].in.at(name), rate, late * closure_budget["in " + name] + 1e-4 * std::fabs(rate) + 0.6)
                << "in " << name << " period " << bs[i].kper;
        }
        for (const auto& [name, rate] : bs[i].out) {
            ASSERT_EQ(bp[i].out.count(name), 1u) << name;
            EXPECT_NEAR(bp[i].out.at(name), rate, late * closure_budget["out " + name] + 1e-4 * std::fabs(rate) + 0.6)
                << "out " << name << " period " << bs[i].kper;
        }
    }
}

// The run file's unsaturated-zone block: one unit on every cell but the
// ditch's, its coupling to that cell, and the model started in the folder
// the translator gave its input. Whatever the unsaturated zone's steps do
// afterwards, its start-up has read the generated files there.
TEST(CoupledYear, SerialUnitsAndTheirFolder) {
    const fs::path dir = modeltest::scratch("coupled_units");
    write_coupled_year(dir, true);
    const RunResult r = run_in(dir, "year.run");
    EXPECT_NE(r.console.find("Running mode: GRAVLON-Vadorex"), std::string::npos) << r.console;
    const std::map<int, std::size_t> cells = year_svat_cells(dir);
    ASSERT_EQ(cells.size(), static_cast<std::size_t>((kYearCols - 1) * kYearRows));
    // Units numbered row by row from the north-west, one per cell.
    int next = 1;
    for (int i = 1; i <= kYearRows; ++i) {
        for (int j = 2; j <= kYearCols; ++j, ++next) {
            ASSERT_EQ(cells.count(next), 1u) << "SVAT " << next;
            EXPECT_EQ(cells.at(next), year_cell(j, i)) << "SVAT " << next;
        }
    }
    const std::string info = read_file(dir / "out" / "vadorex" / "vdx" / "info" / "info_sim.out");
    EXPECT_NE(info.find("number of SVATs     coupled to GRAVLON =        110"), std::string::npos) << info;
}

TEST(CoupledYear, SerialFlowSide) { flow_only(1); }
TEST(CoupledYear, TwoProcessesFlowSide) { flow_only(2); }
TEST(CoupledYear, FourProcessesFlowSide) { flow_only(4); }

// The serial coupled year: both balances close every day, the columns'
// levels follow the flow model's heads, the seasons show in the heads.
TEST(CoupledYear, SerialCoupled) { coupled(1); }

// ---- the recharge, in-process -------------------------------------------

// What the two models held for one cell at the end of one step (m3/d): the
// flux the flow model took in for the cell (its exchange elements' DXCFLX,
// the term its equations and its budget carry), and what the columns coupled
// to the cell hand over, what reaches their groundwater times the area less
// each layer's abstractions, and that handover as the coupling records carry
// it (QUNSA over the step). What reaches a column's groundwater over the step
// is its top recharge QPFM and its drainage, less what its unsaturated boxes
// kept at the step's starting level (DSGWLN), plus what it holds beyond the
// flow model's head (QSIMCORRGVDTGW).
struct YearCellHandover {
    double received = 0.0, columns = 0.0, records = 0.0;
};

// Reads both models' arrays after a finished step of the run in progress.
std::vector<YearCellHandover> year_handover_now() {
    std::vector<YearCellHandover> cells(static_cast<std::size_t>(kYearCols * kYearRows));
    SGWF2BAS7PNT(1);
    SGWF2DXC1PNT(1);
    const GWFDXCMODULE::GWFDXCMODULE_DATA& dxc = *GWFDXCMODULE::g;
    const double delt = GWFBASMODULE::g->DELT;
    std::map<int, std::size_t> cell_of_id;
    for (int i = 1; i <= dxc.NDXC; ++i) {
        if (dxc.DXCIL(i) != 1) continue;
        const std::size_t c = year_cell(dxc.DXCIC(i), dxc.DXCIR(i));
        cell_of_id[dxc.DXCID(i)] = c;
        cells[c].received += dxc.DXCFLX(i);
    }
    const vdx::TVKCTRL_T& ctrl = vdx::tvkctrl();
    const vdx::TVKVAR_T& tvk = vdx::tvkvar();
    const vdx::VDX1VAR_T& col = vdx::vdx1var();
    for (int n = 1; n <= tvk.NGRVREC; ++n) {
        const int s = tvk.GRV.SVAT(n), lay = tvk.GRV.LAY(n);
        if (s < 1 || lay < 1) continue;
        const int k = std::abs(tvk.KMAP(s));
        const auto at = cell_of_id.find(tvk.GRV.NODE(n));
        if (k == 0 || at == cell_of_id.end()) {
            ADD_FAILURE() << "coupling record " << n << " (SVAT " << s << ", node " << tvk.GRV.NODE(n)
                          << ") reaches no cell of the flow model";
            continue;
        }
        YearCellHandover& h = cells[at->second];
        double q = 0.0;
        if (lay == 1 && col.ISVACT(k) >= 1) {
            const double qdr = ctrl.SUBIRRIGATION_MDL != 0 ? col.QDRDTGW(k) : ctrl.QDR_FIX;
            const double dt = ctrl.DTGW;
            q = ((static_cast<double>(col.QPFM(k)) + qdr) * dt + col.QSIMCORRGVDTGW(k) - col.DSGWLN(k)) / dt *
                col.AREASV(k);
        }
        q -= tvk.QSPGWLAY(k, lay) + tvk.QLAYFLEX(k, lay);
        h.columns += q;
        h.records += tvk.GRV.QUNSA(n) / delt;
    }
    return cells;
}

// The serial coupled year run through the driver inside this process, with
// observe called after every step. The driver runs in dir as the program
// would (its console output goes to console.txt there); the stop status of
// the run is returned.
int year_run_in_process(const fs::path& dir, const std::function<void()>& observe) {
    driver::set_step_observer(observe);
    const int status = modeltest::run_driver_in(dir, {"veskflux", "year.run"});
    driver::set_step_observer({});
    return status;
}

// The flow model's recharge is the unsaturated zone's exchange flux, cell by
// cell and step by step, and the two balances close together. The
// unsaturated zone hands each coupling record the volume of the step, the
// flow model takes it per day into the cell of the record's exchange
// element; the budget's exchange term of every cell (bdggrs) is what it took.
// With the flow budget closed, every column closed (vcr) and the handover
// equal on both sides, the water of the combined model is accounted for:
// the daily sum of the budget's exchange term is the sum the columns handed
// over.
TEST(CoupledYear, SerialCoupledRecharge) {
    const fs::path dir = modeltest::scratch("coupled_recharge");
    write_coupled_year(dir, true);
    std::vector<std::vector<YearCellHandover>> steps;
    const int status = year_run_in_process(dir, [&steps] { steps.push_back(year_handover_now()); });
    ASSERT_EQ(status, 0) << read_file(dir / "console.txt");
    ASSERT_EQ(steps.size(), static_cast<std::size_t>(kYearDays));

    YearRun y;
    y.run.status = status;
    y.run.dir = dir;
    y.run.console = read_file(dir / "console.txt");
    y.heads = year_daily(dir, "head");
    coupled_serial_checks(y);

    const auto exchange = year_daily(dir, "bdggrs");
    ASSERT_EQ(exchange.size(), steps.size());
    const std::vector<BudgetTable> budgets = read_budget_tables(year_listing(dir));
    ASSERT_EQ(budgets.size(), steps.size());
    bool some_in = false, some_out = false;
    for (std::size_t d = 0; d < steps.size(); ++d) {
        double columns = 0.0;
        for (int i = 1; i <= kYearRows; ++i) {
            for (int j = 1; j <= kYearCols; ++j) {
                const std::size_t c = year_cell(j, i);
                const YearCellHandover& h = steps[d][c];
                const double tol = 1e-5 * std::fabs(h.columns) + 1e-5;
                ASSERT_NEAR(h.records, h.columns, tol) << "coupling records of column " << j << " row " << i << " on day " << d;
                ASSERT_NEAR(h.received, h.columns, tol) << "flow model's recharge of column " << j << " row " << i << " on day " << d;
                ASSERT_NEAR(exchange[d][c], h.received, tol) << "budget term of column " << j << " row " << i << " on day " << d;
                if (j == 1) {
                    ASSERT_EQ(h.received, 0.0) << "the ditch has no column, row " << i << " day " << d;
                }
                columns += h.columns;
                some_in = some_in || h.columns > 1.0;
                some_out = some_out || h.columns < -1.0;
            }
        }
        const BudgetTable& t = budgets[d];
        ASSERT_EQ(t.in.count("DXC FLUXES"), 1u);
        ASSERT_EQ(t.out.count("DXC FLUXES"), 1u);
        // The budget prints its rates with a few significant digits.
        EXPECT_NEAR(t.in.at("DXC FLUXES") - t.out.at("DXC FLUXES"), columns,
                    1e-4 * (t.in.at("DXC FLUXES") + t.out.at("DXC FLUXES")) + 1e-2)
            << "exchange term of the budget on day " << d;
    }
    // The year both recharges and drains the groundwater through the columns.
    EXPECT_TRUE(some_in);
    EXPECT_TRUE(some_out);
}

// ---- the day-to-day swing of a water table at the surface -------------------

// How far the columns whose water table reaches the land surface move from
// one day to the next through the wet months (rain of 4 mm/d every day):
// over the cells whose head stands within 5 cm of their surface or above it
// on some day, the change of the head (m) and of the cell's exchange term
// (mm/d over the cell's area) between two days of those months.
struct YearSwing {
    double dh_max = 0.0, dh_mean = 0.0, dq_max = 0.0, dq_mean = 0.0;
    int cell_days = 0;
    // Zig-zags: a day's change followed by one of the other sign; their
    // amplitude is the smaller of the two changes.
    double zh_max = 0.0, zq_max = 0.0;
    int zh_count = 0, zq_count = 0;
};

bool year_wet_month(std::size_t d) {
    const int month = std::min(12, static_cast<int>(d) / 31 + 1);
    return month <= 3 || month >= 10;
}

YearSwing year_surface_swing(const fs::path& dir, const std::vector<std::vector<double>>& heads) {
    YearSwing s;
    const auto exchange = year_daily(dir, "bdggrs");
    EXPECT_EQ(exchange.size(), heads.size());
    const std::size_t days = std::min(exchange.size(), heads.size());
    for (int i = 1; i <= kYearRows; ++i) {
        for (int j = 2; j <= kYearCols; ++j) {
            const std::size_t c = year_cell(j, i);
            const double top = year_surface(j, false) - 0.05;
            bool reaches = false;
            for (std::size_t d = 0; d < days; ++d) reaches = reaches || heads[d][c] >= top;
            if (!reaches) continue;
            for (std::size_t d = 1; d < days; ++d) {
                if (!year_wet_month(d - 1) || !year_wet_month(d)) continue;
                const double dh = std::fabs(heads[d][c] - heads[d - 1][c]);
                const double dq = 1000.0 * std::fabs(exchange[d][c] - exchange[d - 1][c]) / (kYearCell * kYearCell);
                s.dh_max = std::max(s.dh_max, dh);
                s.dq_max = std::max(s.dq_max, dq);
                if (d + 1 < days && year_wet_month(d + 1)) {
                    const double a1 = heads[d][c] - heads[d - 1][c], a2 = heads[d + 1][c] - heads[d][c];
                    if (a1 * a2 < 0.0) {
                        const double z = std::min(std::fabs(a1), std::fabs(a2));
                        s.zh_max = std::max(s.zh_max, z);
                        if (z > 0.001) ++s.zh_count;
                    }
                    const double b1 = exchange[d][c] - exchange[d - 1][c], b2 = exchange[d + 1][c] - exchange[d][c];
                    if (b1 * b2 < 0.0) {
                        const double z = 1000.0 * std::min(std::fabs(b1), std::fabs(b2)) / (kYearCell * kYearCell);
                        s.zq_max = std::max(s.zq_max, z);
                        if (z > 1.0) ++s.zq_count;
                    }
                }
                s.dh_mean += dh;
                s.dq_mean += dq;
                ++s.cell_days;
            }
        }
    }
    if (s.cell_days > 0) {
        s.dh_mean /= s.cell_days;
        s.dq_mean /= s.cell_days;
    }
    return s;
}

// The run file's entries of the micro-relief storage (urban, rural) and of
// the runoff and run-on resistances (urban, rural each), as
// write_coupled_year gives them.
const char* const kYearRunoffEntries =
    "1.0,0.0,0.005\n1.0,0.0,0.02\n1.0,0.0,1\n1.0,0.0,10\n1.0,0.0,2\n1.0,0.0,20\n";

// The serial coupled year with its run file edited: runoff false sets the
// micro-relief storage and the resistances to 0 (no storage, runoff within
// one sub-step), tight closes the outer iterations ten times tighter.
YearRun year_swing_run(bool runoff, bool tight) {
    YearRun y;
    const fs::path dir = modeltest::scratch(std::string("swing_") + (runoff ? "runoff" : "none") + (tight ? "_tight" : ""));
    write_coupled_year(dir, true);
    std::string text = read_file(dir / "year.run");
    auto edit = [&text](const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
    };
    if (!runoff) edit(kYearRunoffEntries, "1.0,0.0,0\n1.0,0.0,0\n1.0,0.0,0\n1.0,0.0,0\n1.0,0.0,0\n1.0,0.0,0\n");
    if (tight) edit("-100 30 0.00001 1.0 ", "-100 30 0.000001 0.1 ");
    vesk_test::write_file(dir / "year.run", text);
    y.run = run_in(dir, "year.run");
    if (y.run.status == 0) y.heads = year_daily(dir, "head");
    return y;
}

std::string year_swing_text(const YearSwing& s) {
    char b[256];
    std::snprintf(b, sizeof b,
                  "%d cell-days; |dh| max %.4f m, mean %.4f m; |dq| max %.2f mm/d, mean %.2f mm/d; "
                  "zig-zags of the head %.4f m at most (%d above 1 mm), of the exchange %.2f mm/d (%d above 1 mm/d)",
                  s.cell_days, s.dh_max, s.dh_mean, s.dq_max, s.dq_mean, s.zh_max, s.zh_count, s.zq_max, s.zq_count);
    return b;
}

// A column whose water table reaches the land surface under the winter's
// rain keeps the ponded water in its micro-relief and lets what lies above
// it run off through its runoff resistance over days: its head rises to a
// few centimetres above the surface and stays there, and nothing of it
// hangs on the closure of the outer iterations. Without micro-relief
// storage and with runoff within a day (the run file's entries 0) the
// ponding of one day runs off the next and the column swings: its head and
// its exchange term change sign from one day to the next, by centimetres
// and by several mm/d, and two closures ten times apart give heads that
// part by decimetres. The micro-relief and the resistance take most of the
// swing away, not all of it: a column whose water table stands in its last
// decimetres hands the flow model what percolates out of its nearly
// saturated boxes, a flux that a level a centimetre higher cuts by more
// than the level's own storage holds, so the head of the next day answers
// the other way, by millimetres (arriving at the surface, a column whose
// storage coefficient jumps from a few thousandths to 1 overshoots it once
// and takes the water beyond its head back the next day).
TEST(CoupledYear, SerialSwingAtTheSurface) {
    const YearRun runoff = year_swing_run(true, false);
    ASSERT_EQ(runoff.run.status, 0) << runoff.run.console;
    const YearRun tight = year_swing_run(true, true);
    ASSERT_EQ(tight.run.status, 0) << tight.run.console;
    const YearRun none = year_swing_run(false, false);
    ASSERT_EQ(none.run.status, 0) << none.run.console;

    const YearSwing s = year_surface_swing(runoff.run.dir, runoff.heads);
    const YearSwing n = year_surface_swing(none.run.dir, none.heads);
    std::printf("with micro-relief storage and runoff resistance: %s\n", year_swing_text(s).c_str());
    std::printf("without: %s\n", year_swing_text(n).c_str());
    ASSERT_GT(s.cell_days, 1000) << "the water table must reach the surface in the wet months";
    EXPECT_LT(s.zh_count, n.zh_count) << year_swing_text(s);
    EXPECT_LT(s.zq_count, n.zq_count) << year_swing_text(s);
    EXPECT_LT(s.zh_max, n.zh_max) << year_swing_text(s);
    EXPECT_LT(s.zq_max, n.zq_max) << year_swing_text(s);
    EXPECT_LT(year_most_apart(runoff.heads, tight.heads), 1e-3);
    // The measurement sees a swing where there is one.
    EXPECT_GT(n.zh_count, 100) << year_swing_text(n);
    EXPECT_GT(n.zq_count, 100) << year_swing_text(n);
}

// The partitioned coupled year, with and without the cross-process exchange
// of the columns' values: see coupled() for what agrees with the serial run
// and why.
TEST(CoupledYear, TwoProcessesCoupled) { coupled(2); }
TEST(CoupledYear, FourProcessesCoupled) { coupled(4); }
TEST(CoupledYear, SerialDeep) { coupled_deep(1); }
TEST(CoupledYear, TwoProcessesDeep) { coupled_deep(2); }
TEST(CoupledYear, FourProcessesDeep) { coupled_deep(4); }
TEST(CoupledYear, TwoProcessesCoupledExchange) { coupled(2, true); }
TEST(CoupledYear, FourProcessesCoupledExchange) { coupled(4, true); }

// The columns that sprinkle from the well have a coupling record on the
// well's cell in the lower layer. That record carries their abstraction
// only: the cell keeps the storage of its layer (0.001 over 1 ha) every
// step, as an uncoupled cell of the layer does, while the columns' own
// cells take the storage the columns hand over.
TEST(CoupledYear, SerialDeepWellKeepsItsStorage) {
    const fs::path dir = modeltest::scratch("deep_storage");
    write_coupled_year(dir, true, true, true);
    std::vector<std::array<float, 3>> storage;
    const int status = year_run_in_process(dir, [&storage] {
        SGWF2BCF7PNT(1);
        const GWFBCFMODULE::GWFBCFMODULE_DATA& bcf = *GWFBCFMODULE::g;
        storage.push_back({bcf.SC1(kWellCol, kWellRow, 2), bcf.SC1(kWellCol + 1, kWellRow, 2), bcf.SC1(11, 1, 1)});
    });
    ASSERT_EQ(status, 0) << read_file(dir / "console.txt");
    ASSERT_EQ(storage.size(), static_cast<std::size_t>(kYearDays));
    bool columns_hand_over = false;
    for (std::size_t d = 0; d < storage.size(); ++d) {
        ASSERT_NEAR(storage[d][1], 10.0f, 1e-3f) << "uncoupled cell of the lower layer, day " << d;
        ASSERT_EQ(storage[d][0], storage[d][1]) << "the well's cell, day " << d;
        columns_hand_over = columns_hand_over || std::fabs(storage[d][2] - 1000.0f) > 1.0f;
    }
    EXPECT_TRUE(columns_hand_over) << "the sprinkling column's own cell keeps the storage of the layer";
}

}  // namespace
