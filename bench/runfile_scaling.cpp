// Scaling of a raster run-file model with its grid: the two-layer polder of
// the examples (a thin top layer over a permeable lower one, recharge, a
// well in the lower layer, a steady period and three transient months)
// at N x N cells of 100 m per layer, every array from a 4-byte raster at the
// model's resolution, the west and east columns held at their starting
// heads. Each size runs the driver in a child process of its own with the
// named timers on; printed per phase: its seconds, the bytes it reads or
// writes and its time over those bytes at 5 GB/s; the scaled read's
// nanoseconds per raster cell; and the minor page faults of the run after
// set-up with the time the kernel takes to hand out and zero that many fresh
// pages (measured here on a fresh mapping) as a share of the solve.
//
//   bench_runfile_scaling [--cells 500,1000] [--dir DIR] [--keep] [--solver LINE]
//
// --warm MB: before each size's run, MB megabytes of fresh memory are touched
// and freed in this process, so that the run finds its memory backed by the
// host (a virtual machine's host may take back what the guest freed and hand
// it out again slowly at its first touch); without it, the run takes memory
// as the host gives it.
//
// 500, 1000 and 2000 are 250 k, 1 M and 4 M cells per layer (the large size
// takes a few gigabytes and a minute: never in CI).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "driver.hpp"
#include "fresh_pages.hpp"
#include "osd.hpp"
#include "timing.hpp"
#include "vesk_grid_raster.hpp"
#include "vesk_main_guard.hpp"

namespace {

namespace fs = std::filesystem;

constexpr double kCell = 100.0;
constexpr double kRate = 5e9;  // bytes per second of the comparison
constexpr int kPeriods = 4;
// The solver line of the run file (outer and inner iterations, head and
// residual closure, relaxation). The heads of the steady period grow with
// the square of the width of the grid (recharge drained at two sides), so
// at 2000 x 2000 they reach thousands of metres and a tighter closure than
// this lies below what single-precision heads and residuals can resolve.
constexpr const char* kSolver = "100 200 0.001 100.0 0.98";

void write_text(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

bool write_raster(const fs::path& file, int n, const std::function<double(int, int)>& value) {
    return vesk_test::grid_raster_written(file.string(), n, n, kCell, value, 1);
}

// Bytes of the rasters read at set-up and in each period.
struct CaseBytes {
    double setup = 0.0;
    double period = 0.0;
};

bool write_case(const fs::path& dir, int n, const std::string& solver, CaseBytes& bytes) {
    fs::create_directories(dir);
    struct R {
        const char* name;
        std::function<double(int, int)> f;
    };
    // Values vary a little from cell to cell, so that no reader can take a
    // raster for a constant.
    const std::vector<R> setup = {
        {"bnd.vgf", [n](int j, int) { return j == 1 || j == n ? -1.0 : 1.0; }},
        {"shd.vgf", [](int j, int) { return 2.0 + 1e-4 * j; }},
        {"kdw1.vgf", [](int j, int i) { return 50.0 + 0.01 * ((i + j) % 7); }},
        {"kdw2.vgf", [](int j, int i) { return 800.0 + 0.1 * ((i * j) % 5); }},
        {"vcw.vgf", [](int, int i) { return 250.0 + 0.01 * (i % 3); }},
        {"sto1.vgf", [](int, int) { return 0.15; }},
        {"sto2.vgf", [](int, int) { return 0.0005; }},
    };
    for (const R& r : setup) {
        if (!write_raster(dir / r.name, n, r.f)) return false;
    }
    if (!write_raster(dir / "rch_wet.vgf", n, [](int j, int) { return 0.8 + 1e-5 * j; }) ||
        !write_raster(dir / "rch_dry.vgf", n, [](int j, int) { return 0.2 + 1e-5 * j; }))
        return false;
    // Layer 1 and 2 read bnd and shd each; kdw, sto per layer; vcw once.
    const double raster = static_cast<double>(fs::file_size(dir / "bnd.vgf"));
    bytes.setup = raster * 9;
    bytes.period = raster;

    const double e = n * kCell;
    char well[96];
    std::snprintf(well, sizeof well, "%.1f %.1f -2400.0\n", 0.5 * e + 50.0, 0.5 * e + 50.0);
    write_text(dir / "well.vpf", std::string("1\n3\nX\nY\nQ\n0 txt\n") + well);
    char ext[128];
    std::snprintf(ext, sizeof ext, "0.0,0.0,%.1f,%.1f", e, e);
    char win[128];
    std::snprintf(win, sizeof win, "0.0 0.0 %.1f %.1f 100.0 0.0", e, e);
    std::string text = std::string("out\n2 2 4 1 1 0 0 0\n1 0 0 0 0\n") + solver + "\n" + win +
                       "\nNOT READ\n1 0 (bnd) boundary conditions\n1 1 0 (shd) starting heads\n"
                       "1 0 (kdw) transmissivity\n1 0 (vcw) vertical resistance\n1 0 (sto) storage\n"
                       "1 0 (rch) recharge\n1 0 (wel) wells\n" +
                       ext + "\nMODULES\n" +
                       "2 (bnd)\n1,1.0,0.0,.\\bnd.vgf\n2,1.0,0.0,.\\bnd.vgf\n"
                       "2 (shd)\n1,1.0,0.0,.\\shd.vgf\n2,1.0,0.0,.\\shd.vgf\n"
                       "2 (kdw)\n1,1.0,0.0,.\\kdw1.vgf\n2,1.0,0.0,.\\kdw2.vgf\n"
                       "1 (vcw)\n1,1.0,0.0,.\\vcw.vgf\n"
                       "2 (sto)\n1,1.0,0.0,.\\sto1.vgf\n2,1.0,0.0,.\\sto2.vgf\nPERIODS\n";
    const char* dates[kPeriods] = {"STEADY-STATE", "20000101", "20000131", "20000301"};
    for (int p = 1; p <= kPeriods; ++p) {
        text += std::to_string(p) + (p == 1 ? " 0.0 " : " 30.0 ") + dates[p - 1] + " 1\n";
        text += std::string("1 (rch)\n1,1.0,0.0,.\\") + (p <= 2 ? "rch_wet.vgf" : "rch_dry.vgf") + "\n";
        text += p == 1 ? "0 (wel)\n" : "1 (wel)\n2,1.0,0.0,.\\well.vpf\n";
    }
    write_text(dir / "polder.run", text);
    return true;
}

// The child: runs the driver in dir and writes its timers and its page
// faults after set-up to report ("primary secondary seconds" lines, then
// "faults_after_setup N").
[[noreturn]] void child(const fs::path& dir, const fs::path& report) {
    fs::current_path(dir);
    if (std::freopen("_console", "w", stdout) == nullptr) ::_exit(127);
    ::dup2(::fileno(stdout), 2);
    TIMING_MODULE::LTIMING = true;
    long setup_faults = -1;
    // The input and end timers at each step's end (after its end phase): the
    // first period is the first touch of the arrays a step fills, the later
    // ones are not.
    std::vector<std::pair<double, double>> at_step;
    driver::set_step_observer([&setup_faults, &at_step] {
        // The first step's end: whatever was faulted in so far belongs to
        // set-up and the first solve's first touch of its vectors.
        if (setup_faults < 0) {
            struct rusage r {};
            ::getrusage(RUSAGE_SELF, &r);
            setup_faults = r.ru_minflt;
        }
        double rp = 0.0;
        double ot = 0.0;
        for (const auto& p : TIMING_MODULE::PRIM) {
            if (p.name != "gravlon") continue;
            for (const auto& sec : p.sec) {
                if (sec.name == "rp") rp = sec.time[0];
                if (sec.name == "otbd") ot = sec.time[0];
            }
        }
        at_step.emplace_back(rp, ot);
    });
    OSD_SET_ARGS(std::vector<std::string>{"veskflux", "polder.run"});
    const int status = vesk_run_guarded([] { return DRIVER(); });
    struct rusage r {};
    ::getrusage(RUSAGE_SELF, &r);
    std::ofstream out(report);
    for (const auto& p : TIMING_MODULE::PRIM) {
        for (const auto& s : p.sec) out << p.name << ' ' << s.name << ' ' << s.time[0] << '\n';
    }
    out << "faults_after_first_step " << (setup_faults < 0 ? -1 : r.ru_minflt - setup_faults) << '\n';
    for (const auto& [rp, ot] : at_step) out << "step " << rp << ' ' << ot << '\n';
    out << "status " << status << '\n';
    out.close();
    std::fflush(stdout);
    ::_exit(status == 0 ? 0 : 1);
}

// What each named timer of the run times, printed beside its line: the
// timers are the program's own (primary/secondary, in lower case).
const char* phase_of(const std::string& timer) {
    static const std::map<std::string, const char*> kPhases = {
        {"gravlon/rf", "run file translated into the name and package files"},
        {"gravlon/init", "name file read, packages opened and allocated"},
        {"gravlon/ar", "packages' set-up input read (arrays, rasters)"},
        {"gravlon/rp", "stress-period input read, all periods"},
        {"gravlon/fm", "formulate, all outer iterations"},
        {"gravlon/sol", "matrix solve, all outer iterations"},
        {"gravlon/otbd", "budgets and output at each step's end"},
        {"io/vgfreadscale", "rasters read and scaled onto the grid (within rf/ar/rp)"},
        {"io/vgfwrite", "rasters written (within otbd)"},
        {"korvel/initsimulation", "driver: the simulation's start"},
        {"korvel/preparetimestep", "driver: each step's preparation"},
        {"korvel/inittimestep", "driver: each step's start"},
        {"korvel/finishtimestep", "driver: each step's end"},
    };
    const auto it = kPhases.find(timer);
    return it == kPhases.end() ? "" : it->second;
}

std::vector<int> list_of(const std::string& s) {
    std::vector<int> v;
    std::stringstream in(s);
    std::string item;
    while (std::getline(in, item, ',')) v.push_back(std::stoi(item));
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes{500, 1000};
    fs::path root = fs::temp_directory_path() / ("vesk_runfile_scaling_" + std::to_string(::getpid()));
    bool keep = false;
    std::string solver = kSolver;
    int warm_mb = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--cells" && more) sizes = list_of(argv[++i]);
        else if (a == "--dir" && more) root = argv[++i];
        else if (a == "--keep") keep = true;
        else if (a == "--solver" && more) solver = argv[++i];
        else if (a == "--warm" && more) warm_mb = std::stoi(argv[++i]);
        else {
            std::cerr << "usage: " << argv[0]
                      << " [--cells 500,1000] [--dir DIR] [--keep] [--solver LINE] [--warm MB]\n";
            return 2;
        }
    }
    std::printf("per size: the named timers of the run (seconds over the whole run, what each times beside it);\n"
                "then set-up (init + ar), period input (rp) and period end (otbd) per period against the time\n"
                "their bytes take at 5 GB/s; the scaled read in ns per raster cell read; and the fresh pages the\n"
                "run faulted in after its first step, at the fresh-page price below, as a share of the solve\n");
    const double page_s = bench_fresh::seconds_per_fresh_page();
    std::printf("fresh page: %.3f us\n", page_s * 1e6);
    for (int n : sizes) {
        const fs::path dir = root / ("n" + std::to_string(n));
        CaseBytes bytes;
        if (!write_case(dir, n, solver, bytes)) {
            std::cerr << "cannot write the case in " << dir << "\n";
            return 1;
        }
        const fs::path report = root / ("report_" + std::to_string(n) + ".txt");
        if (warm_mb > 0) {
            const std::size_t len = static_cast<std::size_t>(warm_mb) << 20;
            const bench_fresh::Touch w = bench_fresh::touch_fresh(len, true);
            std::printf("\nhost memory warmed: %d MB touched and freed just before the run, at %.2f GB/s\n", warm_mb,
                        w.seconds > 0.0 ? static_cast<double>(len) / w.seconds / 1e9 : 0.0);
        }
        std::fflush(stdout);
        const auto t0 = std::chrono::steady_clock::now();
        const pid_t pid = ::fork();
        if (pid == 0) child(dir, report);
        int st = 0;
        struct rusage ru {};
        ::wait4(pid, &st, 0, &ru);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

        std::map<std::string, double> t;
        long long faults = -1;
        std::vector<double> step_rp;
        std::vector<double> step_ot;
        std::ifstream in(report);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream ls(line);
            std::string a, b;
            double v = 0;
            if (!(ls >> a)) continue;
            if (a == "faults_after_first_step") {
                ls >> faults;
                continue;
            }
            if (a == "status") continue;
            if (a == "step") {
                double rp = 0.0;
                double ot = 0.0;
                if (ls >> rp >> ot) {
                    step_rp.push_back(rp);
                    step_ot.push_back(ot);
                }
                continue;
            }
            if (ls >> b >> v) t[a + "/" + b] += v;
        }
        const double cells = static_cast<double>(n) * n;
        std::printf("\n%d x %d cells per layer (%.0f k), wall %.2f s, peak memory %.0f MB, status %d\n", n, n,
                    cells / 1e3, wall, ru.ru_maxrss / 1024.0, WIFEXITED(st) ? WEXITSTATUS(st) : -1);
        for (const auto& [name, sec] : t) std::printf("  %-36s %9.3f s  %s\n", name.c_str(), sec, phase_of(name));
        auto ratio = [](double sec, double b) { return b > 0 ? sec / (b / kRate) : 0.0; };
        const double setup = t["gravlon/init"] + t["gravlon/ar"];
        const double rp = t["gravlon/rp"];
        const double ot = t["gravlon/otbd"];
        const double sol = t["gravlon/sol"];
        const double write_bytes = 2.0 * 4.0 * cells;  // the head rasters of a period's end, 2 layers
        std::printf("  set-up           %8.3f s  %6.1f MB  %7.1f x its bytes at 5 GB/s\n", setup, bytes.setup / 1e6,
                    ratio(setup, bytes.setup));
        std::printf("  period input     %8.4f s  %6.1f MB  %7.1f x (per period)\n", rp / kPeriods, bytes.period / 1e6,
                    ratio(rp / kPeriods, bytes.period));
        // The steps are the periods (one step each).
        const auto by_period = [&ratio](const char* what, const std::vector<double>& sums, double b) {
            if (sums.size() < 2) return;
            std::printf("  %s by period:", what);
            double before = 0.0;
            for (double v : sums) {
                std::printf(" %.4f s (%.1f x)", v - before, ratio(v - before, b));
                before = v;
            }
            std::printf("\n");
        };
        by_period("period input", step_rp, bytes.period);
        std::printf("  period end       %8.4f s  %6.1f MB  %7.1f x (per period, head rasters)\n", ot / kPeriods,
                    write_bytes / 1e6, ratio(ot / kPeriods, write_bytes));
        by_period("period end", step_ot, write_bytes);
        const double raster_cells = cells * (9 + kPeriods);
        std::printf("  scaled read      %8.2f ns per raster cell\n", 1e9 * t["io/vgfreadscale"] / raster_cells);
        if (faults >= 0 && sol > 0) {
            std::printf("  page faults after the first step: %lld, about %.3f s, %.1f %% of the solve (%.3f s)\n",
                        faults, faults * page_s, 100.0 * faults * page_s / sol, sol);
        }
        std::fflush(stdout);
    }
    if (!keep) fs::remove_all(root);
    return 0;
}
