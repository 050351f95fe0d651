#pragma once
// Coupled runs (flow model and unsaturated zone, run mode 2) with the
// post-processor on, all input written here: a row of cells whose columns
// carry one land unit each, a soil database whose tables hold equilibrium
// profiles, and the post-processor's own files. The same case can be run
// serially or under mpiexec (with the parallel solver, which both then use).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../modvdx/soil_db_writer.hpp"
#include "model_case.hpp"
#include "uz_inputs.hpp"

namespace postcase {

using namespace modeltest;

// Soil of the columns: two layers (the first down to node laybot1), each
// with its saturated moisture content and macropore capacity; the mass
// percentages of its solids; a retention curve for the unsaturated nodes.
struct Soil {
    float thsat = 0.40f, mac1 = 0.0f, mac2 = 0.0f;
    float fmina = 100.0f, fminb = 0.0f, fclay = 0.0f, forg = 0.0f;
    float ksat = 1.0f;
    double thres = 0.05, alpha = 2.0, n = 1.6;
    int laybot1 = 4;
    double theta(double h) const {
        if (h >= 0.0) return thsat;
        const double m = 1.0 - 1.0 / n;
        return thres + (thsat - thres) / std::pow(1.0 + std::pow(alpha * -h, n), m);
    }
    double k(double h) const { return h >= 0.0 ? ksat : ksat * std::exp(2.0 * alpha * h); }
    float mac(int node) const { return node <= laybot1 ? mac1 : mac2; }
};

struct Case {
    int ncol = 3;               // cells of the row
    bool fixed_first = true;    // cell 1 a fixed head without a column
    double surface = 10.0;      // land surface of every column, m
    double start_head = 9.0;    // start head of every cell, m
    double dtgw = 1.0;          // step, d
    int nsteps = 20;
    int year = 2001;
    std::vector<float> dzcm{10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 20, 20, 20, 20, 20, 50, 50, 50, 50, 50};
    std::vector<float> rzcm{20, 30};
    int nbox = 4;
    float dpbox2 = 0.2f;
    std::vector<float> dpboxtb{-1.0f, -3.0f};
    Soil soil;
    float infcap = 0.1f;       // infiltration capacity, m/d
    float crop_factor = 1.0f;
    // per record time t (d from the start): rain and reference evaporation
    // (mm/d), air temperature (degrees C)
    std::function<double(double)> rain = [](double) { return 0.0; };
    std::function<double(double)> etref = [](double) { return 0.0; };
    std::function<double(double)> temp = [](double) { return 10.0; };
    std::string para_sim_extra;  // more lines of para_sim.inp
    std::string para_post = "dotempr = 0\n";
    std::vector<float> comps;   // comp_post.csv; the node profile when empty
    std::map<std::string, std::string> files;  // more files of the unsaturated zone's folder
    bool parallel_solver = false;
    // When set, the moisture of node j in every record of the tables (the
    // storages still follow the equilibrium profiles).
    std::function<double(int)> node_theta;
};

inline void put(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

// Pressure head (m) of pressure class p: ponded for p <= 0, a suction of
// 10^(p/10) cm above.
inline double head_of_class(int p) { return p <= 0 ? -0.1 * p : -0.01 * std::pow(10.0, 0.1 * p); }

// The equilibrium head at depth z (m) of a column whose root zone (depth
// drz) stands at head h in its middle and whose water table lies at zg:
// hydrostatic above the middle of the root zone, linear to 0 at the water
// table below it, saturated below the water table.
inline double eq_head(double z, double zg, double h, double drz) {
    const double zmid = 0.5 * drz;
    if (z >= zg) return z - zg;
    if (z <= zmid || zg <= zmid) return std::min(h + (z - zmid), -1e-9);
    return std::min(h * (zg - z) / (zg - zmid), -1e-9);
}

// Last node of each box of the post-processor's profiles (nodes 1..N-1):
// the root zone, box 2 as thick as dpbox2 (the nearest node boundary), the
// deeper boxes by their bottoms, the last to the end of the profile.
inline std::vector<int> box_bottoms(const Case& c, double drz) {
    const int nn = static_cast<int>(c.dzcm.size()) - 1;
    std::vector<double> z(static_cast<std::size_t>(nn) + 1, 0.0);
    for (int j = 1; j <= nn; ++j) z[static_cast<std::size_t>(j)] = z[static_cast<std::size_t>(j - 1)] + 0.01 * c.dzcm[static_cast<std::size_t>(j - 1)];
    std::vector<int> bot(static_cast<std::size_t>(c.nbox) + 1, 0);
    for (int j = 1; j <= nn; ++j)
        if (std::fabs(z[static_cast<std::size_t>(j)] - drz) < 0.001) {
            bot[1] = j;
            break;
        }
    int b2 = bot[1];
    double best = 1e6;
    for (int j = bot[1] + 1; j <= nn; ++j) {
        const double d = std::fabs(z[static_cast<std::size_t>(j)] - z[static_cast<std::size_t>(bot[1])] - c.dpbox2);
        if (d < best + 0.0001) {
            best = d;
            b2 = j;
        }
    }
    if (c.nbox >= 2) bot[2] = b2;
    int b = 3;
    for (int j = b2 + 1; j <= nn && b <= c.nbox; ++j) {
        if (z[static_cast<std::size_t>(j)] > 0.001 - c.dpboxtb[static_cast<std::size_t>(b - 3)]) {
            bot[static_cast<std::size_t>(b)] = j - 1;
            ++b;
        }
    }
    bot[static_cast<std::size_t>(c.nbox)] = nn;
    for (int k = 2; k < c.nbox; ++k) bot[static_cast<std::size_t>(k)] = std::max(bot[static_cast<std::size_t>(k)], bot[static_cast<std::size_t>(k - 1)]);
    return bot;
}

// The bulk records of the soil: per root-zone position, groundwater row and
// pressure class the storage of each box relative to saturation (macropores
// full), the steady flux, and the moisture (matrix only) and head of every
// node of the equilibrium profile.
inline std::vector<soildb::Rec> bulk(const Case& c, const std::vector<float>& gwcm) {
    const Soil& s = c.soil;
    const int nnode = static_cast<int>(c.dzcm.size());
    std::vector<float> rzm;
    for (float r : c.rzcm) rzm.push_back(0.01f * r);
    return soildb::bulk_blocks(static_cast<int>(rzm.size()), rzm, [&](soildb::Rec& r, int rz, int g, int p) {
        const double drz = rzm[static_cast<std::size_t>(rz - 1)];
        const double zg = -0.01 * gwcm[static_cast<std::size_t>(g)];
        const double h = head_of_class(p);
        const std::vector<int> bot = box_bottoms(c, drz);
        std::vector<double> th, hz;
        double z = 0.0;
        for (int j = 1; j < nnode; ++j) {
            const double dz = 0.01 * c.dzcm[static_cast<std::size_t>(j - 1)];
            const double zc = z + 0.5 * dz;
            z += dz;
            hz.push_back(eq_head(zc, zg, h, drz));
            th.push_back(s.theta(hz.back()));
        }
        for (int b = 1; b <= c.nbox; ++b) {
            double d = 0.0;
            for (int j = bot[static_cast<std::size_t>(b - 1)] + 1; j <= bot[static_cast<std::size_t>(b)]; ++j) {
                const std::size_t i = static_cast<std::size_t>(j - 1);
                const double w = th[i] + (hz[i] >= 0.0 ? s.mac(j) : 0.0);
                d += (w - s.thsat - s.mac(j)) * 0.01 * c.dzcm[i];
            }
            r.r(static_cast<float>(d));
        }
        const double heq = std::min(0.0, 0.5 * drz - zg);
        const double dist = std::max(0.1, zg - 0.5 * drz);
        const double q = -s.k(0.5 * (h + heq)) * (h - heq) / dist;
        r.r(static_cast<float>(std::clamp(q, -0.02, 0.005))).r(0.0f);
        for (int j = 1; j <= 10; ++j) r.r(static_cast<float>(h));
        r.i(0);
        for (std::size_t j = 0; j < th.size(); ++j)
            r.r(static_cast<float>(c.node_theta ? c.node_theta(static_cast<int>(j) + 1) : th[j]));
        for (double x : hz) r.r(static_cast<float>(x));
    });
}

inline std::string mete_line(double t, const Case& c) {
    // Records carry the day within their year and the year.
    int year = c.year;
    double day = t;
    while (day >= 365.0 - 1e-9) {
        day -= 365.0;
        ++year;
    }
    char b[160];
    std::snprintf(b, sizeof b, "%15.7f%5d%10.2f%10.2f%10d%10.2f%10.2f%10.2f\n", day, year, c.rain(t), c.etref(t), 1,
                  0.0, 0.0, c.temp(t));
    return b;
}

inline fs::path write(const std::string& tag, const Case& c) {
    const fs::path dir = scratch(tag);
    const int ncol = c.ncol;
    const int first = c.fixed_first ? 2 : 1;
    put(dir / "model.cmp", "GRAVLON -namfile model.nam\nVADOREX -wd /vdx\n");
    put(dir / "model.nam", std::string("LIST 7 model.lst\nBAS6 8 model.bas\nDIS 9 model.dis\nBCF6 10 model.bcf\n") +
                               (c.parallel_solver ? "VUV 11 model.vuv\n" : "PCG 11 model.pcg\n") +
                               "OC 12 model.oc\nDXC 15 model.dxc\nDATA(BINARY) 30 model.hds REPLACE\n");
    char perlen[64];
    std::snprintf(perlen, sizeof perlen, "%.10f", c.dtgw * c.nsteps);
    put(dir / "model.dis", "1 1 " + std::to_string(ncol) + " 1 4 2\n0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT " +
                               std::to_string(c.surface) + "\nCONSTANT -20.0\n" + perlen + " " +
                               std::to_string(c.nsteps) + " 1.0 TR " + std::to_string(c.year) + "0101\n");
    std::string ib;
    for (int j = 1; j <= ncol; ++j) ib += (j == 1 && c.fixed_first) ? "-1 " : "1 ";
    put(dir / "model.bas", "FREE\nINTERNAL 1 (FREE) 0\n" + ib + "\n-999.0\nINTERNAL 1.0 (FREE) 0\n" +
                               [&] {
                                   std::string h;
                                   for (int j = 1; j <= ncol; ++j) h += std::to_string(c.start_head) + " ";
                                   return h;
                               }() +
                               "\n");
    put(dir / "model.bcf", "0 -1.0E30 0 1.0 1 0\n0\nCONSTANT 1.0\nCONSTANT 0.1\nCONSTANT 20.0\n");
    put(dir / "model.pcg", "50 30 1\n1.0E-6 1.0E-3 1.0 2 1 0 1.0\n");
    put(dir / "model.vuv", "PARTOPT 0\nNOVLAPIMPSOL 1\nSTENIMPSOL 1\nGNCOL " + std::to_string(ncol) +
                               "\nGNROW 1\nGDELR\n100.0\nGDELC\n100.0\nMXITER 50\nINNERIT 200\nISOLVER 1\nNPC 2\n"
                               "HCLOSEPKS 1.0E-8\nRCLOSEPKS 1.0E-6\nEND\n");
    put(dir / "model.oc", "HEAD SAVE UNIT 30\n");
    std::string dxc = std::to_string(ncol - first + 1) + " 40\n" + std::to_string(ncol - first + 1) + "\n";
    for (int j = first; j <= ncol; ++j) dxc += "1 1 " + std::to_string(j) + " " + std::to_string(j - first + 1) + "\n";
    put(dir / "model.dxc", dxc);

    const fs::path vdx = dir / "vdx";
    char dt[64];
    std::snprintf(dt, sizeof dt, "%.10f", c.dtgw);
    put(vdx / "para_sim.inp", "iybg = " + std::to_string(c.year) + "\ntdbg = 0\ndtgw = " + dt + "\ndtsw = " + dt +
                                  "\nunsa_svat_path = \"db/\"\n" + c.para_sim_extra);
    for (const auto& [name, text] :
         uzinputs::post_input(c.para_post, c.comps.empty() ? uzinputs::node_compartments(c.dzcm) : c.comps))
        put(vdx / name, text);
    for (const auto& [name, text] : c.files) put(vdx / name, text);

    soildb::Db db;
    db.nw = 2 * static_cast<int>(c.dzcm.size()) + 64;
    db.dzcm = c.dzcm;
    db.units.resize(1);
    db.nspudb = 1;
    soildb::Unit& u = db.units[0];
    u.laybot = {c.soil.laybot1, static_cast<int>(c.dzcm.size())};
    const Soil& s = c.soil;
    for (int l = 0; l < 2; ++l)
        u.laypar[static_cast<std::size_t>(l)] = {l == 0 ? s.mac1 : s.mac2, s.thsat, 0.0f, s.ksat, 0.0f, 0.0f, 0.0f,
                                                 s.fmina, s.fminb, s.fclay, s.forg};
    u.layname = {"loam", "loam"};  // the horizon of both layers, for runs that read horizon tables
    u.rzcm = c.rzcm;
    u.nbox = c.nbox;
    u.dpbox2 = c.dpbox2;
    u.dpboxtb = c.dpboxtb;
    u.gwcm.clear();
    for (int i = 0; i < 52; ++i) u.gwcm.push_back(-10.0f * static_cast<float>(i));
    // The model counts its soil units by unsa_svat.bda and reads the tables
    // with node profiles from unsa_post.bda when post-processing is on.
    const std::vector<std::vector<soildb::Rec>> tables{bulk(c, u.gwcm)};
    soildb::write(vdx / "db", db, "unsa_svat.bda", tables);
    soildb::write(vdx / "db", db, "unsa_post.bda", tables);

    std::string area, infi, grv;
    for (int j = first; j <= ncol; ++j) {
        const int k = j - first + 1;
        char b[160];
        std::snprintf(b, sizeof b, "%10d%10.1f%8.2f%8.2f  %-20s%6d%8.2f%10d\n", k, 10000.0, c.surface, 0.0, "   1", 1,
                      0.01 * c.rzcm.front(), 1);
        area += b;
        std::snprintf(b, sizeof b, "%10d%8.3f%8.1f%8.1f%8.1f%8.1f\n", k, c.infcap, -9999.0, -9999.0, -1.0, -9999.0);
        infi += b;
        std::snprintf(b, sizeof b, "%10d%12d%5d\n", k, k, 1);
        grv += b;
    }
    put(vdx / "area_svat.inp", area);
    put(vdx / "infi_svat.inp", infi);
    put(vdx / "luse_svat.inp", "     1 grass                   1 1. 1.\n");
    std::string fact;
    for (int d = 1; d <= 366; ++d) {
        char b[128];
        std::snprintf(b, sizeof b, "%6d%6d%8.3f%8.3f%8.3f%8.3f%8.3f%8.3f%8.3f%8.3f%8s\n", 1, d, 0.0, 0.0, 0.0,
                      c.crop_factor, 1.0, 1.0, 1.0, 0.01 * c.rzcm.front(), "");
        fact += b;
    }
    put(vdx / "fact_svat.inp", fact);
    put(vdx / "init_svat.inp", "EQUILIBRIUM\n");
    put(vdx / "grv2svat.inp", grv);
    std::string m;
    for (int i = 0; i <= c.nsteps + 1; ++i) m += mete_line(i * c.dtgw, c);
    put(vdx / "mete_svat.inp", m);
    return dir;
}

// The post-processor's output folder of a case.
inline fs::path post_dir(const fs::path& dir) { return dir / "vdx" / "post"; }
// Output files of the post-processor named NAME, one per process under
// mpiexec (NAME with the process suffix), in the order of their names.
inline std::vector<fs::path> process_files(const fs::path& folder, const std::string& name) {
    std::vector<fs::path> v;
    if (!fs::exists(folder)) return v;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string f = e.path().filename().string();
        if (f == name || f.rfind(name + ".p", 0) == 0) v.push_back(e.path());
    }
    std::sort(v.begin(), v.end());
    return v;
}
// A raster written by the post-processor (.VGF) or merged from the pieces
// of a partitioned run (.vgf).
inline fs::path raster(const fs::path& folder, const std::string& stem) {
    const fs::path upper = folder / (stem + ".VGF");
    return fs::exists(upper) ? upper : folder / (stem + ".vgf");
}
// The post-processor's logs of all processes, one after the other.
inline std::string post_log(const fs::path& dir) {
    std::string text;
    for (const fs::path& p : process_files(post_dir(dir) / "info", "info_postvadorex.out")) text += read_file(p);
    return text;
}

// Runs the case; under mpiexec the rasters are merged afterwards.
inline RunResult run(const fs::path& dir, int np = 1) {
    if (np == 1) return run_in(dir, "-components model.cmp");
    vesk_test::ProgramRun p =
        vesk_test::run_program(dir, VESK_MPIEXEC, "-n " + std::to_string(np) + " '" + VESK_EXE + "' -components model.cmp");
    RunResult r;
    r.status = p.status;
    r.console = std::move(p.console);
    r.dir = dir;
    // The processes' pieces of each raster merged into one, as a user does
    // after a partitioned run.
    if (r.status == 0 && fs::exists(dir / "pksvgfout.txt")) {
        const vesk_test::ProgramRun m = vesk_test::run_program(dir, VESK_EXE, "-pksmergevgf pksvgfout.txt");
        r.console += m.console;
        if (m.status != 0) r.status = m.status;
    }
    return r;
}

}  // namespace postcase
