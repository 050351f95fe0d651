// Scaling of a coupled run (flow model and unsaturated-zone columns) with the
// number of columns. The coupled-year case of the model tests (12 x 10 cells
// of 100 m, one layer, a ditch of fixed head along the west side, 110 bare
// soil columns, a wet winter and a dry summer, daily steps) is tiled
// mirror-wise: every other tile is the mirror image of its neighbour, so
// every cell and column sees the physics of the original and the heads
// equal the single tile's within the solver's closure. Each tile count runs
// for two numbers of days; the difference gives the cost of a day. The
// start-up and finish are taken from a short run of two days (the fewest
// that take every step of a run's start and end, the state saved after the
// second step included) less its two days.
//
//   bench_coupled_scaling VESKFLUX [--tiles 10,100] [--days 10,30] [--np 1]
//                         [--mpiexec PATH] [--dir DIR] [--keep] [--crop-salt]
//                         [--repeat N] [--bind] [--ceiling] [--warm MB]
//
// With --crop-salt every column grows grass by the crop model (mown when
// enough dry matter has grown, transpiring by the combination equation
// with its own surface) and carries salt: the post-processor runs after
// each step with its solute model on, rain bringing salt in and the
// columns starting salty, the groundwater fresh.
//
// With --warm MB, MB megabytes of fresh memory are touched and freed in this
// process just before each run starts, so that the run finds its memory
// backed by the host (a virtual machine's host may take back what the guest
// freed and hand it out again slowly at its first touch).
//
// 10 tiles are 1.1e3 columns, 100 are 1.1e4, 1000 are 1.1e5, 10000 are
// 1.1e6 (the large ones take minutes and gigabytes: never in CI).
//
// Printed per tile count and process count: columns, microseconds per
// column-day (wall clock, and the processor time of the run and all its
// processes, which a busy machine disturbs far less), bytes per column (the peak resident memory of the run over its
// columns; one process only), write system calls per column-day (the
// process's own count of write calls, files and console; one process only)
// and start-up plus finish per column in microseconds. A run on more than
// one process also prints the largest difference of its last day's heads
// from those of the one-process run ("-" without that run).
//
// Start-up plus finish is small beside the days of a long run: taken as the
// long run less its days, every error of the day's figure is multiplied by
// the days and swamps it. So each round also runs the case for two days
// (--days 2,N reuses its first run), and the figure of a round is that run's
// time less two of the day's figure (the day's error counts twice, not tens
// of times). Printed per column in microseconds: the median over the rounds
// of the wall figures ("start+finish us"), of the processor-time figures
// ("cpu start+finish"), and the range of each over the rounds ("s+f range",
// "cpu s+f range"), which shows how far one figure can be trusted; with
// --repeat 5 or more the median is one that a single slow or fast round
// does not move. The median of the user-time figures ("user s+f") is the
// program's own share: the kernel's handing out and clearing of fresh
// memory, which on a virtual machine can cost more than the program's work
// and changes from minute to minute, is left out. The price of that memory
// in small and huge pages is printed before the table.
//
// The runs go in rounds (--repeat N: N rounds): in each round every count
// of days runs on every process count in turn (with --np 1,2,4: the first
// count of days on 1, 2 and 4 processes, then the second on 1, 2 and 4), so that a change of the machine's speed
// within minutes, which on a virtual machine sharing its host's memory is
// common, reaches every process count of a round alike. The per-day
// figures are the fastest wall time and least processor time of each count
// of days over the rounds; the speed-up of a process count is taken in
// each round from that round's own per-day wall figures against the
// one-process run's, and printed as the median over the rounds and their
// range ("-" without a one-process run).
//
// With --ceiling every process count P > 1 also runs, in each round right
// after the run on P processes, P one-process runs at once, each of the
// model cut to 1/P of its tiles in a folder of its own (and with --bind
// each on the core of the rank it stands for). Its line, "P*1" in the np
// column, gives their per-day figures over all their columns together and
// their speed-up against the one-process run: what P processes reach on
// this machine's shared memory with no exchange between them at all, the
// ceiling of the run on P processes.
//
// With --bind every process of a run is held to a core of its own, the first
// cores of the benchmark's own affinity mask in order (the one-process run to
// the first of them, a run on P processes to the first P), so that a rank
// that naps while it waits wakes on the core whose cache holds its data and
// the one-process run it is set against is held alike. Only on cores that
// nothing else uses: a held process cannot move off a core that other work
// takes, and every rank of the run then waits for it.
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "../tests/modvdx/coupled_year_soil.hpp"
#include "../tests/modvdx/soil_db_writer.hpp"
#include "fresh_pages.hpp"
#include "vesk_vgf_lib.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kTileCols = 12, kTileRows = 10;
constexpr int kColumnsPerTile = (kTileCols - 1) * kTileRows;  // no column on the ditch
constexpr double kCell = 100.0;
constexpr int kFirstYear = 2001;

struct Tiling {
    int tx = 1, ty = 1;  // tiles west-east and north-south
    int ncol() const { return tx * kTileCols; }
    int nrow() const { return ty * kTileRows; }
    // Column and row of the original tile that global cell (col, row) mirrors.
    int local_col(int col) const {
        const int t = (col - 1) / kTileCols;
        const int j = (col - 1) % kTileCols + 1;
        return t % 2 == 0 ? j : kTileCols + 1 - j;
    }
    int local_row(int row) const {
        const int t = (row - 1) / kTileRows;
        const int i = (row - 1) % kTileRows + 1;
        return t % 2 == 0 ? i : kTileRows + 1 - i;
    }
};

// Tile counts as near to a square as their factors allow.
Tiling tiling_of(int tiles) {
    Tiling t;
    for (int a = static_cast<int>(std::sqrt(static_cast<double>(tiles))); a >= 1; --a) {
        if (tiles % a == 0) {
            t.ty = a;
            t.tx = tiles / a;
            break;
        }
    }
    return t;
}

double surface_of(int j) { return 1.4 + 0.1 * j; }
int soil_of(int i) { return i <= kTileRows / 2 ? 1 : 2; }

void write_text(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

bool write_raster(const fs::path& file, const Tiling& t, const std::function<double(int, int)>& value) {
    VESK_VGF::VGFOBJECT v;
    VESK_VGF::VGFNULLIFY(v);
    v.IPREC = 4;
    v.NCOL = t.ncol();
    v.NROW = t.nrow();
    v.XMIN = 0.0;
    v.YMIN = 0.0;
    v.DX = kCell;
    v.DY = kCell;
    v.XMAX = t.ncol() * kCell;
    v.YMAX = t.nrow() * kCell;
    v.NODATA = -9999.0;
    if (!VESK_VGF::VGFALLOCATEX(v)) return false;
    for (int i = 1; i <= v.NROW; ++i) {
        for (int j = 1; j <= v.NCOL; ++j) v.X(j, i) = value(t.local_col(j), t.local_row(i));
    }
    const int saved = VESK_VGF::VGFWRITEMODE;
    VESK_VGF::VGFWRITEMODE = 1;
    const bool ok = VESK_VGF::VGFWRITE(v, file.string());
    VESK_VGF::VGFWRITEMODE = saved;
    VESK_VGF::VGFDEALLOCATEX(v);
    return ok;
}

std::string date_of(int day) {
    static const int kLen[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int m = 0;
    int d = day;
    while (d >= kLen[m]) d -= kLen[m++];
    char b[32];
    std::snprintf(b, sizeof b, "%04d%02d%02d", kFirstYear, m + 1, d + 1);
    return b;
}

using coupled_year_soil::year_bulk;
using coupled_year_soil::weather_of;
using Soil = coupled_year_soil::YearSoil;
constexpr const Soil* kSoils = coupled_year_soil::kYearSoils;

// The bulk records of the crop-and-salt form, in the layout of year_bulk:
// the post-processor checks each box's storage against the moisture of its
// nodes, so here the boxes end on node edges (root zone, 0.2 m below it,
// 1.1 m and the profile's foot) and each box's storage is the sum of its
// nodes', every node taking the mean moisture of the profile over its depth.
std::vector<soildb::Rec> crop_salt_bulk(const Soil& s, const std::vector<float>& rzm, const std::vector<float>& gwcm,
                                        const std::vector<float>& dzcm) {
    const int nnode = static_cast<int>(dzcm.size());
    std::vector<double> edge{0.0};  // node edges down to the profile's foot (the last node lies below it)
    for (int j = 0; j + 1 < nnode; ++j) edge.push_back(edge.back() + 0.01 * dzcm[static_cast<std::size_t>(j)]);
    std::vector<soildb::Rec> v;
    for (std::size_t rz = 0; rz < rzm.size(); ++rz) {
        const double drz = rzm[rz];
        const double bottoms[4] = {drz, drz + 0.2, 1.1, edge.back()};
        for (int g = 0; g <= 51; ++g) {
            const double zg = -0.01 * gwcm[static_cast<std::size_t>(g)];
            for (int p = -10; p <= 42; ++p) {
                const double h = coupled_year_soil::year_head_of_class(p);
                std::vector<double> deficit;
                std::vector<double> head;
                double box[4] = {0.0, 0.0, 0.0, 0.0};
                for (std::size_t j = 1; j < edge.size(); ++j) {
                    const double d =
                        coupled_year_soil::year_layer_deficit(s, edge[j - 1], edge[j], zg, h, 0.5 * drz);
                    deficit.push_back(d);
                    const double mid = 0.5 * (edge[j - 1] + edge[j]);
                    head.push_back(mid >= zg ? 0.0 : mid <= 0.5 * drz || zg <= 0.5 * drz ? h + (mid - 0.5 * drz)
                                                                                       : h * (zg - mid) / (zg - 0.5 * drz));
                    int b = 0;
                    while (b < 3 && mid > bottoms[b]) ++b;
                    box[b] += d;
                }
                soildb::Rec r;
                r.i(7).i(static_cast<int>(rz) + 1).r(static_cast<float>(drz)).i(g).i(p);
                for (double b : box) r.r(static_cast<float>(b));
                const double heq = std::min(0.0, 0.5 * drz - zg);
                const double dist = std::max(0.1, zg - 0.5 * drz);
                const double q = -s.k(0.5 * (h + heq)) * (h - heq) / dist;
                r.r(static_cast<float>(std::clamp(q, -0.02, 0.005))).r(0.0f);
                for (int j = 1; j <= 10; ++j) r.r(static_cast<float>(h));
                r.i(0);
                for (std::size_t j = 0; j < deficit.size(); ++j)
                    r.r(static_cast<float>(s.thsat + deficit[j] / (edge[j + 1] - edge[j])));
                for (double hj : head) r.r(static_cast<float>(std::min(0.0, hj)));
                v.push_back(r);
            }
        }
    }
    return v;
}

// The files of the crop-and-salt form, written beside the bare-soil case's
// (which the form then partly replaces): for n columns, the crop model's
// input (one vegetation type of grass through the whole year), the
// post-processor's switches, output compartments and soil horizon, and the
// solute model's input.
bool write_crop_salt(const fs::path& dir, const soildb::Db& db, int n) {
    const fs::path crp = fs::path(VESK_SOURCE_DIR) / "tests" / "models" / "crop" / "grass.crp";
    std::ifstream in(crp, std::ios::binary);
    if (!in) {
        std::cerr << "cannot read the crop file " << crp << "\n";
        return false;
    }
    std::stringstream grass;
    grass << in.rdbuf();
    write_text(dir / "grass.crp", grass.str());
    write_text(dir / "vg2crp_svat.inp", "2 'grass.crp' 0.0 366.0 3 1\n");
    std::string hcrit;
    for (int vg = 1; vg <= 2; ++vg) {
        char b[96];
        std::snprintf(b, sizeof b, "       ABC%10d%10.1f%10.1f%10.1f%10.1f%10.1f\n", vg, -90.0, -95.0, -80.0, -70.0,
                      -60.0);
        hcrit += b;
    }
    write_text(dir / "hcrit_svat.inp", hcrit);
    // Land use 1, on every column, is the grass of the crop model; land use
    // 2 (on none) the table vegetation of fact_svat.inp. Roots take up water
    // in proportion to the head down to -10 m.
    std::string luse;
    const char* names[] = {" grass", " table"};
    for (int lu = 1; lu <= 2; ++lu) {
        char b[256];
        std::snprintf(b, sizeof b, "%6d%-20s%6d%3s%3s%8.2f%8.2f%8.2f%8.2f%8.2f%8.2f%8.2f\n", lu, names[lu - 1],
                      lu == 1 ? 2 : 1, " 1.", " 1.", 0.0, 0.0, 0.0, 0.0, -10.0, 5.0, 1.0);
        luse += b;
    }
    write_text(dir / "luse_svat.inp", luse);
    write_text(dir / "mete_stat.inp", "         1      52.0      10.0       2.0\n");

    write_text(dir / "para_post.inp", "dotempr = 0\ndodekanto = 1\n");
    // Four output compartments down to 1.6 m, each a run of the soil
    // profile's nodes.
    std::string comp = "nr,dz\n";
    const float dz[] = {0.3f, 0.2f, 0.4f, 0.7f};
    for (std::size_t j = 0; j < 4; ++j) {
        char b[64];
        std::snprintf(b, sizeof b, "%zu,%.4f\n", j + 1, dz[j]);
        comp += b;
    }
    write_text(dir / "comp_post.csv", comp);
    // One soil horizon whose moisture falls from 0.45 at saturation to 0.15
    // at pF 5, in each soil unit's folder.
    std::string sptab;
    for (int r = 1; r <= 20; ++r) {
        char b[200];
        std::snprintf(b, sizeof b, "%d,%.17g,%.17g,1.0,%.17g,0.0\n", r, -std::pow(10.0, 5.0 - 0.3 * (r - 1)),
                      0.15 + 0.3 * (r - 1) / 19.0, 1e-4);
        sptab += b;
    }
    for (std::size_t u = 1; u <= db.units.size(); ++u) {
        write_text(dir / "soil" / std::to_string(u) / "hznpar_humex.csv", "name\nloam\n");
        write_text(dir / "soil" / std::to_string(u) / "loam_sptab.csv", sptab);
    }

    // Salt: the top compartments of every column start at 1 kg/m3, rain
    // brings 0.05 kg/m3, the groundwater below is fresh.
    const int nucp = 4;
    write_text(dir / "solute_param_ranges.inp", std::to_string(nucp) + "\n");
    std::string params = "2\n" + std::to_string(nucp) + "\ntranspiration concentration factors\n";
    for (int j = 1; j <= nucp; ++j) params += "0.0 ";
    write_text(dir / "solute_params.inp", params + "\n");
    std::string bnd = std::to_string(n) + "\nsvat,conpr,congw\n";
    std::string col = std::to_string(n) + "\nsvat,concentrations\n";
    std::string dq, dl;
    for (int k = 1; k <= n; ++k) {
        char b[96];
        std::snprintf(b, sizeof b, "%d,%.6f,%.6f\n", k, 0.05, 0.0);
        bnd += b;
        col += std::to_string(k);
        for (int j = 0; j <= nucp; ++j) {
            std::snprintf(b, sizeof b, ",%.6f", j == 0 ? 0.0 : 1.0);
            col += b;
        }
        col += "\n";
        std::snprintf(b, sizeof b, "%d %.4f\n", k, 0.5);
        dq += b;
        dl += std::to_string(k) + " 1 1 1 1 1 10 10 10 10 10\n";
    }
    write_text(dir / "solute_bnd.csv.inp", bnd);
    write_text(dir / "solute_coliii.csv.inp", col);
    write_text(dir / "dqsat_svat.inp", dq);
    write_text(dir / "DLdra_svat.inp", dl);
    return true;
}

// The case in dir, with one run file per number of days (year_<days>.run).
bool write_case(const fs::path& dir, const Tiling& t, const std::vector<int>& day_counts, bool crop_salt) {
    fs::create_directories(dir);
    if (!write_raster(dir / "bnd.vgf", t, [](int j, int) { return j == 1 ? -1.0 : 1.0; }) ||
        !write_raster(dir / "shd.vgf", t, [](int j, int) { return j == 1 ? 0.0 : 0.8; }) ||
        !write_raster(dir / "sev.vgf", t, [](int j, int) { return surface_of(j); }) ||
        !write_raster(dir / "sfu.vgf", t, [](int, int i) { return soil_of(i); }) ||
        !write_raster(dir / "svat.vgf", t, [](int j, int) { return j == 1 ? 0.0 : 1.0; }))
        return false;

    soildb::Db db;
    db.nw = 64;
    for (std::size_t k = 0; k < db.units.size(); ++k) {
        soildb::Unit& u = db.units[k];
        u.gwcm.clear();
        for (int i = 0; i < 52; ++i) u.gwcm.push_back(-10.0f * static_cast<float>(i));
        if (!crop_salt) continue;
        // The crop model and the post-processor take the soil functions of
        // the layers' horizon, and the post-processor's balance the
        // saturated moisture content and conductivity of the soil (no
        // macropores, mineral solids only).
        u.layname = {"loam", "loam"};
        const Soil& soil = kSoils[std::min<std::size_t>(k, 1)];
        const auto thsat = static_cast<float>(soil.thsat);
        const auto ksat = static_cast<float>(soil.ksat);
        for (auto& par : u.laypar) par = {0.0f, thsat, 0.0f, ksat, 0.0f, 0.0f, 0.0f, 100.0f, 0.0f, 0.0f, 0.0f};
        // Boxes 2 to 4 end on node edges (crop_salt_bulk).
        u.dpbox2 = 0.2f;
        u.dpboxtb = {-1.1f, -1.6f};
    }
    std::vector<std::vector<soildb::Rec>> bulk;
    for (int s = 0; s < 2; ++s) {
        const soildb::Unit& u = db.units[static_cast<std::size_t>(s)];
        bulk.push_back(crop_salt ? crop_salt_bulk(kSoils[s], {0.2f, 0.3f}, u.gwcm, db.dzcm)
                                 : year_bulk(kSoils[s], {0.2f, 0.3f}, u.gwcm, static_cast<int>(db.dzcm.size())));
    }
    soildb::write(dir / "soil", db, "unsa_svat.bda", bulk);
    // The post-processor reads the node profiles of its own database.
    if (crop_salt) soildb::write(dir / "soil", db, "unsa_post.bda", bulk);

    const std::array<std::string, 22> grs = {
        "1.0,0.0,.\\svat.vgf", "1.0,0.0,1", "1.0,0.0,30", "1.0,0.0,.\\sfu.vgf", "1.0,0.0,1",
        "1.0,0.0,.\\sev.vgf", "1.0,0.0,0", "1.0,0.0,0", "1.0,0.0,0", "1.0,0.0,0",
        "1.0,0.0,0", "1.0,0.0,0.005", "1.0,0.0,0.02", "1.0,0.0,1", "1.0,0.0,10",
        "1.0,0.0,2", "1.0,0.0,20", "1.0,0.0,0.1", "1.0,0.0,0.5", "1.0,0.0,0",
        "1.0,0.0,1", "1.0,0.0,1"};
    std::vector<std::string> copies = {"user_para_sim.inp", "mete_svat.inp", "luse_svat.inp",
                                       "sel_svat_csv.inp", "init_svat.inp", "fact_svat.inp"};
    if (crop_salt) {
        for (const char* f : {"grass.crp", "vg2crp_svat.inp", "hcrit_svat.inp", "mete_stat.inp", "para_post.inp",
                              "comp_post.csv", "solute_param_ranges.inp", "solute_params.inp", "solute_bnd.csv.inp",
                              "solute_coliii.csv.inp", "dqsat_svat.inp", "DLdra_svat.inp"})
            copies.push_back(f);
    }
    const std::string w = std::to_string(t.ncol() * kCell), h = std::to_string(t.nrow() * kCell);
    int last_day = 0;
    for (int days : day_counts) {
        last_day = std::max(last_day, days);
        std::string text = "out\n1 1 " + std::to_string(days) + " 0 1 0 0 0\n1 0 0 0 0\n" +
                           "-100 30 0.00001 1.0 0.98 0 1\n0 0 " + w + " " + h + " 100 0\nNOT READ\n" +
                           "1 0 (bnd)\n1 1 0 (shd)\n1 0 (kdw)\n1 0 (sto)\n1 1 1 (grs)\n0 0 " + w + " " + h +
                           "\nMODULES\n" + "1 (bnd)\n1,1.0,0.0,.\\bnd.vgf\n1 (shd)\n1,1.0,0.0,.\\shd.vgf\n" +
                           "1 (kdw)\n1,1.0,0.0,300.0\n1 (sto)\n1,1.0,0.0,0.1\n";
        text += std::to_string(grs.size() + copies.size()) + " (grs)\n";
        for (const std::string& g : grs) text += g + "\n";
        for (const std::string& c : copies) text += c + "\n";
        text += "PERIODS\n";
        for (int d = 1; d <= days; ++d) text += std::to_string(d) + " 1.0 " + date_of(d - 1) + " 1\n";
        write_text(dir / ("year_" + std::to_string(days) + ".run"), text);
    }

    write_text(dir / "user_para_sim.inp", "unsa_svat_path = \"soil/\"\niybg = " + std::to_string(kFirstYear) +
                                              "\ntdbg = 0\ndtgw = 1.0\ndtsw = 1.0\nvgf_per = 1\n"
                                              "svat_dtgw_csv = 1\nsvat2gw_dtgw = 1\n" +
                                              (crop_salt ? "vegetation_mdl = 2\nevapotranspiration_mdl = 3\n"
                                                           "postvdx_opt = 1\ntervik_opt = -1\npostvdx_tim = 2\n"
                                                         : ""));
    std::string mete;
    for (int d = 0; d <= last_day + 1; ++d) {
        double rain = 0.0, etref = 0.0;
        weather_of(d, rain, etref);
        char b[128];
        if (crop_salt) {
            // The forcing of the combination equation as well: minimum,
            // maximum and mean temperature, no sunshine (derived from the
            // radiation), radiation (MJ/m2/d), 1 kPa, 2 m/s.
            std::snprintf(b, sizeof b, "%15.7f%5d%10.2f%10.2f%10d%10.2f%10.2f%10.2f%10.2f%10.2f%10.2f%10.2f\n",
                          static_cast<double>(d), kFirstYear, rain, etref, 1, 5.0, 15.0, 10.0, -1.0, 10.0, 1.0, 2.0);
        } else {
            std::snprintf(b, sizeof b, "%15.7f%5d%10.2f%10.2f%10d%10.2f%10.2f%10.2f\n", static_cast<double>(d),
                          kFirstYear, rain, etref, 1, 0.0, 0.0, 10.0);
        }
        mete += b;
    }
    write_text(dir / "mete_svat.inp", mete);
    write_text(dir / "luse_svat.inp", "     1 grass                   1 1. 1.\n");
    std::string fact;
    for (int d = 1; d <= 366; ++d) {
        char b[96];
        std::snprintf(b, sizeof b, "%6d%6d%8.2f%8.2f%8.4f%8.2f%8.2f%8.2f%8.2f%8.2f\n", 1, d, 0.0, 0.0, 0.0, 1.0, 1.0,
                      1.0, 1.0, 0.12);
        fact += b;
    }
    write_text(dir / "fact_svat.inp", fact);
    write_text(dir / "sel_svat_csv.inp", "1\n12\n60\n");
    write_text(dir / "init_svat.inp", "EQUILIBRIUM\n");
    if (crop_salt && !write_crop_salt(dir, db, kColumnsPerTile * t.tx * t.ty)) return false;
    return true;
}

struct RunFigures {
    int status = -1;
    double seconds = 0.0;
    double cpu_seconds = 0.0;   // user and system, of every process of the run
    double user_seconds = 0.0;  // user alone: without the kernel's page faults and system calls
    long long max_rss_bytes = 0;
    long long write_calls = -1;  // -1: not known
};

// The process's write calls, read from its entry while it is a zombie.
long long write_calls_of(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    long long value = 0;
    while (in >> key >> value) {
        if (key == "syscw:") return value;
    }
    return -1;
}

// The CPUs this process may run on, in ascending order.
std::vector<int> own_cpus() {
    std::vector<int> cpus;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set)) cpus.push_back(c);
    return cpus;
}

// A started run: its process and the moment it started.
struct Started {
    pid_t pid = -1;
    std::chrono::steady_clock::time_point t0;
};

// Starts ARGV in DIR, its output in DIR/_console; PIN >= 0 holds the run's
// process to that CPU.
Started start(const fs::path& dir, const std::vector<std::string>& argv, int pin) {
    Started s;
    s.t0 = std::chrono::steady_clock::now();
    s.pid = ::fork();
    if (s.pid != 0) return s;
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    if (pin >= 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(pin, &one);
        if (::sched_setaffinity(0, sizeof one, &one) != 0) ::_exit(127);
    }
    const std::string log = (dir / "_console").string();
    if (std::freopen(log.c_str(), "w", stdout) == nullptr) ::_exit(127);
    ::dup2(::fileno(stdout), 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
}

double seconds_of(const timeval& t) { return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec); }

// Waits for a started run to end.
RunFigures finish(const Started& s) {
    RunFigures f;
    if (s.pid < 0) return f;
    siginfo_t si{};
    ::waitid(P_PID, static_cast<id_t>(s.pid), &si, WEXITED | WNOWAIT);
    const auto t1 = std::chrono::steady_clock::now();
    f.write_calls = write_calls_of(s.pid);
    int st = 0;
    struct rusage ru {};
    ::wait4(s.pid, &st, 0, &ru);
    f.seconds = std::chrono::duration<double>(t1 - s.t0).count();
    f.user_seconds = seconds_of(ru.ru_utime);
    f.cpu_seconds = f.user_seconds + seconds_of(ru.ru_stime);
    f.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    f.max_rss_bytes = static_cast<long long>(ru.ru_maxrss) * 1024;
    return f;
}

// Runs ARGV in each of DIRS at once (PINS[i] >= 0 holds the run in DIRS[i]
// to that CPU) and waits for all. The figures are those of the group: the
// wall time until the last run ended, the processor time of all, the worst
// status; resident memory and write calls are those of one run alone.
// Megabytes of fresh memory touched and freed before each run (--warm).
int g_warm_mb = 0;

RunFigures run_at_once(const std::vector<fs::path>& dirs, const std::vector<std::string>& argv,
                       const std::vector<int>& pins) {
    std::vector<Started> runs;
    for (const fs::path& d : dirs) fs::remove_all(d / "out");
    // The files of the runs before are still being written back to disk; a
    // run that starts among gigabytes of such pages is held back by the
    // kernel's write-back limits, for a time that depends on what ran before
    // it. Each run starts with them on disk.
    ::sync();
    if (g_warm_mb > 0) static_cast<void>(bench_fresh::touch_fresh(static_cast<std::size_t>(g_warm_mb) << 20, true));
    for (std::size_t i = 0; i < dirs.size(); ++i) runs.push_back(start(dirs[i], argv, pins[i]));
    RunFigures group;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const RunFigures f = finish(runs[i]);
        if (i == 0) {
            group = f;
            continue;
        }
        group.seconds = std::max(group.seconds, f.seconds);
        group.cpu_seconds += f.cpu_seconds;
        group.user_seconds += f.user_seconds;
        if (f.status != 0) group.status = f.status;
    }
    return group;
}

// The heads of the last day of a run of the given days: the merged raster
// (a run on more processes writes one part per process and merges them).
std::vector<double> last_heads(const fs::path& dir, int days) {
    std::vector<double> h;
    VESK_VGF::VGFOBJECT v;
    const std::string name = (dir / "out" / "head" / ("head_" + date_of(days - 1) + "_l1.vgf")).string();
    if (!fs::exists(name) || !VESK_VGF::VGFREAD(v, name, 1)) return h;
    for (int i = 1; i <= v.NROW; ++i)
        for (int j = 1; j <= v.NCOL; ++j) h.push_back(v.X(j, i));
    VESK_VGF::VGFDEALLOCATE(v);
    return h;
}

std::vector<int> list_of(const std::string& s) {
    std::vector<int> v;
    std::stringstream in(s);
    std::string item;
    while (std::getline(in, item, ',')) v.push_back(std::stoi(item));
    return v;
}

double median_of(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// One way of running a tile count: the model on NP processes, or COPIES
// one-process runs of 1/COPIES of the model each at the same time.
struct Form {
    int np = 1;
    int copies = 1;
    std::vector<fs::path> dirs;  // one per copy
    double columns = 0.0;        // of all copies together
    RunFigures best[2];          // per count of days: fastest wall and least processor time of the rounds
    std::vector<RunFigures> short_runs;  // the two-day run of each round
    std::vector<double> per_day; // wall seconds per column-day, one per round
    std::vector<double> heads;   // of the last day, taken in the first round
};

// Seconds per column-day of a pair of runs of the two day counts.
double per_column_day(const RunFigures f[2], const std::vector<int>& days, double columns) {
    return (f[1].seconds - f[0].seconds) / ((days[1] - days[0]) * columns);
}

// How the start-up and finish columns are taken, for the help and the output.
constexpr const char* kStartFinishNote =
    "start+finish: per column, a two-day run of each round less two days at the us/column-day figure;\n"
    "  'start+finish us' the median of the rounds' wall figures, 'cpu start+finish' that of their processor\n"
    "  time, 's+f range' and 'cpu s+f range' the lowest and highest of each (use --repeat 5 or more);\n"
    "  on a busy machine the processor-time figure is the one to trust; 'user s+f' that of the\n"
    "  processes' user time alone (the processor time less the kernel's: its page faults, the clearing of\n"
    "  fresh memory and the system calls)\n";

// The lowest and highest of V times SCALE, "lo-hi" in OUT (32 bytes).
void range_text(const std::vector<double>& v, double scale, char* out) {
    std::snprintf(out, 32, "%.2f-%.2f", scale * *std::min_element(v.begin(), v.end()),
                  scale * *std::max_element(v.begin(), v.end()));
}

// The days of the short run that gives the start-up and finish: the
// fewest that take every step of a run's start and end.
constexpr int kShortDays = 2;

void print_form(const Form& form, const Form* serial, const std::vector<int>& days) {
    const RunFigures* f = form.best;
    const double ddays = days[1] - days[0];
    const double columns = form.columns;
    const double per_day = per_column_day(f, days, columns);
    const double cpu_per_day = (f[1].cpu_seconds - f[0].cpu_seconds) / (ddays * columns);
    const double user_per_day = (f[1].user_seconds - f[0].user_seconds) / (ddays * columns);
    // Start-up and finish per round: the short run less its days.
    const double sdays = kShortDays;
    std::vector<double> fixed_wall, fixed_cpu, fixed_user;
    for (const RunFigures& s : form.short_runs) {
        fixed_wall.push_back((s.seconds - per_day * sdays * columns) / columns);
        fixed_cpu.push_back((s.cpu_seconds - cpu_per_day * sdays * columns) / columns);
        fixed_user.push_back((s.user_seconds - user_per_day * sdays * columns) / columns);
    }
    const double fixed = median_of(fixed_wall);
    const bool alone = form.np == 1 && form.copies == 1;
    char np[16];
    if (form.copies > 1) std::snprintf(np, sizeof np, "%d*1", form.copies);
    else std::snprintf(np, sizeof np, "%d", form.np);
    char writes[32] = "-";
    char bytes[32] = "-";
    if (alone && f[0].write_calls >= 0 && f[1].write_calls >= 0) {
        std::snprintf(writes, sizeof writes, "%.4f",
                      static_cast<double>(f[1].write_calls - f[0].write_calls) / (ddays * columns));
    }
    if (alone) std::snprintf(bytes, sizeof bytes, "%.0f", static_cast<double>(f[1].max_rss_bytes) / columns);
    char heads[32] = "-";
    if (form.np > 1 && serial != nullptr && !form.heads.empty() && form.heads.size() == serial->heads.size()) {
        double d = 0.0;
        for (std::size_t i = 0; i < form.heads.size(); ++i)
            d = std::max(d, std::fabs(form.heads[i] - serial->heads[i]));
        std::snprintf(heads, sizeof heads, "%.3g", d);
    }
    // The speed-up of each round from the figures of that round alone.
    char speedup[32] = "-";
    char range[32] = "-";
    if (!alone && serial != nullptr) {
        std::vector<double> s;
        for (std::size_t r = 0; r < form.per_day.size() && r < serial->per_day.size(); ++r) {
            if (form.per_day[r] > 0.0 && serial->per_day[r] > 0.0) s.push_back(serial->per_day[r] / form.per_day[r]);
        }
        if (!s.empty()) {
            std::snprintf(speedup, sizeof speedup, "%.2f", median_of(s));
            range_text(s, 1.0, range);
        }
    }
    char fixed_range[32], cpu_fixed_range[32];
    range_text(fixed_wall, 1e6, fixed_range);
    range_text(fixed_cpu, 1e6, cpu_fixed_range);
    // A day's cost is the difference of two runs: when the longer run was
    // not the slower one, that difference is the noise of the machine, and
    // neither it nor the start-up and finish taken with it is a figure.
    const bool measured = per_day > 0.0;
    char day_wall[32] = "-";
    char day_cpu[32] = "-";
    char fixed_text[32] = "-";
    if (measured) {
        std::snprintf(day_wall, sizeof day_wall, "%.3f", per_day * 1e6);
        std::snprintf(fixed_text, sizeof fixed_text, "%.2f", fixed * 1e6);
    }
    if (cpu_per_day > 0.0) std::snprintf(day_cpu, sizeof day_cpu, "%.3f", cpu_per_day * 1e6);
    std::printf("%10.0f %3s %14s %14s %12s %18s %16s %5d,%d %14s %9s %11s %16.2f %13s %13s %12.2f\n", columns,
                np, day_wall, day_cpu, bytes, writes, fixed_text, f[0].status, f[1].status, heads,
                speedup, range, median_of(fixed_cpu) * 1e6, fixed_range, cpu_fixed_range, median_of(fixed_user) * 1e6);
    if (!measured) {
        std::printf("  (%.0f columns on %s: the %d-day run took no longer than the %d-day run, %.3f s against %.3f s;\n"
                    "   the day's cost is below this machine's noise: take more days or --repeat 5)\n",
                    columns, np, days[1], days[0], f[1].seconds, f[0].seconds);
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: " << argv[0]
                  << " VESKFLUX [--tiles 10,100] [--days 10,30] [--np 1] [--mpiexec PATH] [--dir DIR] [--keep]"
                     " [--crop-salt] [--repeat N] [--bind] [--ceiling] [--warm MB]\n"
                     "  e.g. " << argv[0] << " build/veskflux --tiles 1000 --np 1,4 --bind\n"
                     "  (--bind holds each process to a core of its own, as mpiexec -bind-to does; on 4 processes\n"
                     "  the coupled run gains about 3.0x so, 2.1-2.4x with the launcher's default)\n"
                  << kStartFinishNote;
        return 2;
    }
    // The program to time comes first; an option there means it was left out.
    if (argv[1][0] == '-' || !fs::is_regular_file(argv[1]) || ::access(argv[1], X_OK) != 0) {
        std::cerr << "the first argument is the veskflux program to time (build/veskflux): " << argv[1]
                  << (argv[1][0] == '-' ? " is an option" : " is not a program") << "\n";
        return 2;
    }
    const std::string exe = fs::absolute(argv[1]).string();
    std::vector<int> tiles{10, 100}, days{10, 30}, nps{1};
    std::string mpiexec = "/usr/bin/mpiexec";
    fs::path root = fs::temp_directory_path() / ("vesk_coupled_scaling_" + std::to_string(::getpid()));
    bool keep = false;
    bool crop_salt = false;
    int repeat = 1;
    bool bind = false;
    bool ceiling = false;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--tiles" && more) tiles = list_of(argv[++i]);
        else if (a == "--days" && more) days = list_of(argv[++i]);
        else if (a == "--np" && more) nps = list_of(argv[++i]);
        else if (a == "--mpiexec" && more) mpiexec = argv[++i];
        else if (a == "--dir" && more) root = argv[++i];
        else if (a == "--keep") keep = true;
        else if (a == "--crop-salt") crop_salt = true;
        else if (a == "--repeat" && more) repeat = std::max(1, std::stoi(argv[++i]));
        else if (a == "--bind") bind = true;
        else if (a == "--ceiling") ceiling = true;
        else if (a == "--warm" && more) g_warm_mb = std::max(0, std::stoi(argv[++i]));
        else {
            std::cerr << "unknown argument " << a << "\n";
            return 2;
        }
    }
    if (days.size() != 2 || days[0] >= days[1] || days[1] > 365) {
        std::cerr << "--days takes two day counts, the first smaller, at most 365\n";
        return 2;
    }
    const std::vector<int> cpus = bind ? own_cpus() : std::vector<int>{};
    // The short run is one of its own unless the first count of days is it.
    const bool own_short = days[0] != kShortDays;
    std::vector<int> run_days = days;
    if (own_short) run_days.insert(run_days.begin(), kShortDays);
    if (bind && cpus.size() < static_cast<std::size_t>(*std::max_element(nps.begin(), nps.end()))) {
        std::cerr << "--bind needs a core per process: the affinity mask holds " << cpus.size() << "\n";
        return 2;
    }

    // The machine's price of fresh memory at the start, in small and in
    // huge pages: on a virtual machine it can dominate start-up and finish
    // at a million columns, and it changes within minutes.
    {
        const double small = bench_fresh::fresh_bytes_per_second(false);
        const double huge = bench_fresh::fresh_bytes_per_second(true);
        std::printf("fresh memory, first touch of %zu MB: %.2f GB/s in small pages, %.2f GB/s in huge pages\n",
                    bench_fresh::kProbeBytes >> 20, small * 1e-9, huge * 1e-9);
        if (g_warm_mb > 0) std::printf("host memory warmed: %d MB touched and freed just before each run\n", g_warm_mb);
    }
    std::printf("%10s %3s %14s %14s %12s %18s %16s %10s %14s %9s %11s %16s %13s %13s %12s\n", "columns", "np",
                "us/column-day", "cpu us/col-day", "bytes/column", "writes/column-day", "start+finish us", "status",
                "max head diff", "speed-up", "range", "cpu start+finish", "s+f range", "cpu s+f range", "user s+f");
    std::printf("us/column-day: (the %d-day run less the %d-day run) over %d days and the columns, wall clock and\n"
                "  processor time of all the run's processes, each the least of %d round(s); bytes/column: the peak\n"
                "  resident memory of the %d-day run over its columns; writes/column-day: its write calls less the\n"
                "  shorter run's, per column-day (both one process only)\n",
                days[1], days[0], days[1] - days[0], repeat, days[1]);
    std::printf("%s", kStartFinishNote);
    std::fflush(stdout);  // before the runs' forks, or each child writes it again
    for (int nt : tiles) {
        const Tiling t = tiling_of(nt);
        const fs::path dir = root / ("tiles_" + std::to_string(nt));
        if (!write_case(dir, t, run_days, crop_salt)) {
            std::cerr << "cannot write the case in " << dir << "\n";
            return 1;
        }
        std::vector<Form> forms;
        for (int np : nps) {
            Form& f = forms.emplace_back();
            f.np = np;
            f.dirs = {dir};
            f.columns = static_cast<double>(kColumnsPerTile) * t.tx * t.ty;
            if (!ceiling || np < 2) continue;
            // P copies of the model cut to 1/P, each in a folder of its own.
            Form& c = forms.emplace_back();
            c.copies = np;
            const int part_tiles = std::max(1, static_cast<int>(std::lround(static_cast<double>(nt) / np)));
            const Tiling pt = tiling_of(part_tiles);
            const fs::path base = root / ("tiles_" + std::to_string(part_tiles) + "_copies");
            for (int i = 0; i < np; ++i) {
                const fs::path d = base / ("copy_" + std::to_string(i));
                if (i == 0 && !fs::exists(d) && !write_case(d, pt, run_days, crop_salt)) {
                    std::cerr << "cannot write the case in " << d << "\n";
                    return 1;
                }
                if (i > 0 && !fs::exists(d)) fs::copy(base / "copy_0", d, fs::copy_options::recursive);
                c.dirs.push_back(d);
            }
            c.columns = static_cast<double>(kColumnsPerTile) * pt.tx * pt.ty * np;
        }
        // Rounds: each count of days on every form in turn, so that the
        // machine's changing speed reaches all forms of a round alike.
        const auto run_form = [&](Form& form, int ndays) {
            const std::string runfile = "year_" + std::to_string(ndays) + ".run";
            const int np = form.np;
            std::vector<std::string> argv1 = {exe, runfile};
            if (np > 1) {
                argv1 = {mpiexec, "-n", std::to_string(np), exe, runfile};
                if (bind) {
                    std::string list = "user:";
                    for (int q = 0; q < np; ++q)
                        list += (q > 0 ? "," : "") + std::to_string(cpus[static_cast<std::size_t>(q)]);
                    argv1.insert(argv1.begin() + 1, {"-bind-to", list});
                }
            }
            // A one-process run, and each copy, is held to the core
            // of the rank it stands for.
            std::vector<int> pins;
            for (std::size_t q = 0; q < form.dirs.size(); ++q)
                pins.push_back(bind && np == 1 ? cpus[q] : -1);
            return run_at_once(form.dirs, argv1, pins);
        };
        for (int r = 0; r < repeat; ++r) {
            std::vector<std::array<RunFigures, 2>> round(forms.size());
            if (own_short) {
                for (Form& form : forms) form.short_runs.push_back(run_form(form, kShortDays));
            }
            for (int k = 0; k < 2; ++k) {
                for (std::size_t i = 0; i < forms.size(); ++i) {
                    Form& form = forms[i];
                    const RunFigures g = run_form(form, days[static_cast<std::size_t>(k)]);
                    round[i][static_cast<std::size_t>(k)] = g;
                    if (k == 0 && !own_short) form.short_runs.push_back(g);
                    if (k == 1 && r == 0 && form.copies == 1) form.heads = last_heads(dir, days[1]);
                    RunFigures& b = form.best[k];
                    if (r == 0) {
                        b = g;
                    } else {
                        b.seconds = std::min(b.seconds, g.seconds);
                        b.cpu_seconds = std::min(b.cpu_seconds, g.cpu_seconds);
                        b.user_seconds = std::min(b.user_seconds, g.user_seconds);
                        if (g.status != 0) b.status = g.status;
                    }
                    // A failed short run shows in the first count's status.
                    if (k == 0 && form.short_runs.back().status != 0) b.status = form.short_runs.back().status;
                }
            }
            for (std::size_t i = 0; i < forms.size(); ++i)
                forms[i].per_day.push_back(per_column_day(round[i].data(), days, forms[i].columns));
        }
        const Form* serial = nullptr;
        for (const Form& f : forms)
            if (f.np == 1 && f.copies == 1) serial = &f;
        for (const Form& f : forms) print_form(f, serial, days);
    }
    if (!keep) fs::remove_all(root);
    return 0;
}
