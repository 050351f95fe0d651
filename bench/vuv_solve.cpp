// The parallel Krylov solver on one process against the conjugate-gradient
// solver, on the steady confined model of 1000 x 1000 x 1 cells (heads held on
// the first and last column, uniform conductances): CG with MIC0 and
// BiCGSTAB with MILU0, one outer iteration solved to the same closure as the
// conjugate-gradient benchmark; and CG with MIC0 on the same model with a
// ragged active area (third argument 1), where the matrix is held in links
// instead of bands.
//
// Counters of BM_VuvSolve and BM_PcgSame:
//   iterations       inner iterations of the solve
//   ms_per_iter      time of one inner iteration, set-up of the call excluded:
//                    (whole solve - call of one inner iteration) /
//                    (iterations - 1), best of the runs
//   setup_ms         the call of one inner iteration (assembly, factor, one
//                    iteration)
// and of BM_VuvSolve alone:
//   pcg_ms_per_iter  ms_per_iter of the conjugate-gradient solver on the same
//                    grid, its calls made alternately with the solver's
//                    (best of as many runs)
//   pcg_ratio        ms_per_iter / pcg_ms_per_iter
//   cpu_ms_per_iter, cpu_pcg_ratio
//                    the same from the processor time of the process (a
//                    shared machine makes the wall-clock figures wait for a
//                    core now and then)
//   stream_B_cell    bytes per cell one CG inner iteration moves (its passes
//                    over the solver's arrays, each array counted once per
//                    pass; BiCGSTAB: its vector passes, two products and two
//                    preconditioner applications, counted the same way)
//   cg_GBps, cg_fraction
//                    (BiCGSTAB) iter_GBps of CG + MIC0 of the same solver,
//                    on a grid of its own, its calls made alternately with
//                    BiCGSTAB's (best of as many runs), and iter_GBps over it
//   cpu_GBps, cpu_cg_fraction
//                    the same from cpu_ms_per_iter (BiCGSTAB: against the
//                    CG + MIC0 run's cpu_GBps)
//   iter_GBps        stream_B_cell * cells / ms_per_iter
//   triad_GBps       single-core triad a = b + s*c, best of 10, arrays far
//                    beyond the caches
//   triad_fraction   iter_GBps / triad_GBps
//   data_B_cell      bytes per cell of the solver's own data (every array of
//                    its record, by their sizes)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "bench_grid.hpp"
#include "fio_units.hpp"
#include "gwf2bas7zor.hpp"
#include "pcg7.hpp"
#include "vuv7.hpp"

namespace {

constexpr int kNc = 1000, kNr = 1000, kNl = 1;
constexpr int kListing = 91, kInput = 92;

double triad_once(std::vector<double>& a, const std::vector<double>& b, const std::vector<double>& c, double s) {
    const std::size_t n = a.size();
    const auto t0 = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < n; ++i) a[i] = b[i] + s * c[i];
    const auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(a.data());
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(t1 - t0).count();
}

double triad_bandwidth() {
    static const double bw = [] {
        const std::size_t n = std::size_t{1} << 24;
        std::vector<double> a(n, 0.0), b(n, 1.0), c(n, 2.0);
        double best = 1e30;
        for (int rep = 0; rep < 10; ++rep) best = std::min(best, triad_once(a, b, c, 3.0));
        return 3.0 * sizeof(double) * static_cast<double>(n) / best;
    }();
    return bw;
}

// The model, or with ragged set, the same with an uneven active area: in
// the northern half, each row loses a stretch of cells east of a ragged edge
// (as a regional model's outline does), so the equations of neighbouring
// rows no longer lie a fixed distance apart.
struct Grid : bench_grid::SolverGrid {
    Grid(int c, int r, int l, bool ragged) : SolverGrid(c, r, l), ragged_(ragged) {}
    void formulate() {
        formulate_confined();
        if (!ragged_) return;
        for (int k = 1; k <= nl; ++k) {
            for (int i = 1; i <= nr / 2; ++i) {
                for (int j = nc / 2 + (i % 7) * 10; j < nc - 10; ++j) g.IBOUND(j, i, k) = 0;
            }
        }
    }
    bool ragged_;
};

// Wall-clock and processor seconds of one call.
struct Took {
    double wall = 0.0;
    double cpu = 0.0;
};

template <class F>
Took timed(F&& f) {
    const double c0 = bench_grid::cpu_seconds();
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return {wall, bench_grid::cpu_seconds() - c0};
}

// The conjugate-gradient solver on the same grid: one call solved to the
// closure (whole) and one of a single inner iteration (first).
class PcgRuns {
public:
    explicit PcgRuns(bool ragged = false)
        : grid_(std::make_unique<Grid>(kNc, kNr, kNl, ragged)), d_(std::make_unique<PCGMODULE::PCGMODULE_DATA>()) {
        pcg7::allocate(*d_, kNc, kNr, kNl, 2, 5000, 1);
        bench_grid::quiet_pcg_settings(*d_, 1e-4f);
    }
    // Both calls once; the best times so far are kept.
    void run() {
        const Took w = call(5000);
        iterations_ = d_->PCNITS;
        const Took f = call(1);
        whole_ = {std::min(whole_.wall, w.wall), std::min(whole_.cpu, w.cpu)};
        first_ = {std::min(first_.wall, f.wall), std::min(first_.cpu, f.cpu)};
    }
    int iterations() const { return iterations_; }
    double setup_ms() const { return first_.wall * 1e3; }
    // Time of one inner iteration from the best times, milliseconds.
    double ms_per_iter() const { return (whole_.wall - first_.wall) / std::max(iterations_ - 1, 1) * 1e3; }
    double cpu_ms_per_iter() const { return (whole_.cpu - first_.cpu) / std::max(iterations_ - 1, 1) * 1e3; }

private:
    Took call(int iter1) {
        grid_->formulate();
        GLOBAL::GLOBAL_DATA& g = grid_->g;
        PCGMODULE::PCGMODULE_DATA& d = *d_;
        int isolcnv = 0, ierr = 0;
        const auto lease = GLOBAL::take_residual(g, "vuv_solve");
        const std::span<float> res(lease->data(), static_cast<std::size_t>(lease->size()));
        return timed([&] {
            PCG7AP(g.HNEW, g.IBOUND, g.CONDR, g.CONDC, g.CONDV, g.HCOEF, g.RSIDE, d.PCVEC, d.PCZRES, d.PCDIR,
                   d.PCDIAG, d.PCDHMAX, d.PCDHCEL, d.PCRSMAX, d.PCRSCEL, 1, d.PCNITS, d.PCHCLOS, d.PCRCLOS, isolcnv,
                   1, 1, d.PCPRINV, 2, iter1, 1, 0, 1, kNc, kNr, kNl, grid_->ncells(), d.PCRELAX, 0, d.PCMUTE,
                   d.PCFIRST, d.PCDAMPS, res, d.PCHCSAV, ierr, d.PCHSTART, d.PCDAMPT, 1, 1e30f, d.pcdinv);
        });
    }

    std::unique_ptr<Grid> grid_;
    std::unique_ptr<PCGMODULE::PCGMODULE_DATA> d_;
    Took whole_{1e30, 1e30};
    Took first_{1e30, 1e30};
    int iterations_ = 0;
};

void BM_PcgSame(benchmark::State& state) {
    PcgRuns pcg;
    for (auto _ : state) pcg.run();
    state.counters["ms_per_iter"] = pcg.ms_per_iter();
    state.counters["cpu_ms_per_iter"] = pcg.cpu_ms_per_iter();
    state.counters["iterations"] = pcg.iterations();
    state.counters["setup_ms"] = pcg.setup_ms();
}

template <class V>
double bytes_of(const V& v) {
    return static_cast<double>(v.size() * sizeof(typename V::value_type));
}

double solver_data_bytes(const PKSMODULE::PKSMODULE_DATA& D) {
    double b = 0.0;
    for (const auto* v : {&D.HOLDPKS, &D.AVALSP, &D.BRHS, &D.XSOL, &D.AVALS, &D.PCVAL, &D.PCW, &D.RVEC, &D.ZVEC,
                          &D.PVEC, &D.QVEC, &D.BCGVEC1, &D.BCGVEC2, &D.BCGVEC3, &D.BCGVEC4, &D.DSCALE, &D.DUNSCALE,
                          &D.CSGMRES, &D.SNGMRES, &D.SGMRES, &D.YGMRES, &D.band_diag}) {
        b += bytes_of(*v);
    }
    for (const auto* v : {&D.IPERMRCM, &D.IPERMINV, &D.IAROWP, &D.JACOLP, &D.IFIRSTHIST, &D.IAROW, &D.JACOL,
                          &D.IEQCELL, &D.PCIA, &D.PCJA, &D.PCIA0, &D.PCJA0, &D.PCIW,
                          &D.link_up, &D.link_dn}) {
        b += bytes_of(*v);
    }
    b += bytes_of(D.band_dist);
    b += bytes_of(D.band_up);
    b += static_cast<double>(D.ICELLEQ.size()) * sizeof(int);
    b += static_cast<double>(D.HGMRES.size() + D.VGMRES.size()) * sizeof(double);
    b += static_cast<double>(D.LHCHHIST.size() + D.LRESHIST.size()) * sizeof(int);
    b += bytes_of(D.HCHGHIST) + bytes_of(D.RESHIST) + bytes_of(D.L2HIST) + bytes_of(D.RL2HIST);
    return b;
}

// Bytes per equation of one inner iteration, from the sizes of the solver's
// arrays: nnz entries per row (value 8, column 4, row start 4) for a product,
// lower factor entries per row (value 8, column 4) for each sweep. When the
// matrix is held in bands, a product reads the diagonal (8) and one
// single-precision value per band (the lower neighbours' values come from
// rows read just before), and each MIC0 sweep reads the bands and the
// inverse pivots instead of the factor's entries.
double stream_bytes(const PKSMODULE::PKSMODULE_DATA& D) {
    const double n = D.NIAC;
    const bool held = D.band_rows > 0 && D.band_rows == D.NIAC;
    const bool bands = held && !D.band_dist.empty();
    const bool links = held && !bands;
    const double nb = static_cast<double>(D.band_dist.size());
    const double nk = static_cast<double>(D.link_up.size()) / n;
    // Links: per kind the value, the row after and the row before (4 each)
    // for a product; the row before per kind and the link value (4 each) for
    // a sweep, the neighbours' values coming from rows read just before.
    const double row = bands   ? 8.0 + 4.0 * nb
                       : links ? 8.0 + 12.0 * nk
                               : static_cast<double>(D.NNZ) / n * 12.0 + 4.0;
    if (D.ISOLVER == 1 && held) {
        // Direction with the product: z 8, p 16, row, q 8. Solution and
        // residual: p 8, x 16, r 16, q 8. Forward: bands or links, inverse
        // pivot 8, z 8; backward: the same, z 16.
        const double sweep = (bands ? 4.0 * nb : 4.0 * nk + 4.0) + 8.0;
        return (8 + 16 + row + 8) + (8 + 16 + 16 + 8) + (sweep + 8) + (sweep + 16);
    }
    if (D.ISOLVER == 2 && held) {
        // BiCGSTAB with MILU0 from the bands: each sweep reads the bands (or
        // the links and their values), the inverse pivots 8 and reads and
        // writes z 16 (forward: r 8 and z 8). Per iteration, pass by pass:
        // p 32; preconditioner; product (row, in 8, out 8) with r^.v (r^
        // 8); s 24 with the half-step test (on each block of s while it is
        // in cache); preconditioner; product with t.s and t.t (s 8); dx, x
        // and r 64 with the next rho (r^ 8) and the measures, cell by cell.
        // (In links, the dots of the products take passes of their own, 16
        // each, not counted here.)
        const double nb_sweep = bands ? 4.0 * nb : 8.0 * nk;
        const double pc = 2.0 * (nb_sweep + 8.0 + 16.0);
        return 32 + pc + (row + 16 + 8) + 24 + pc + (row + 16 + 8) + 72;
    }
    const double lower = (static_cast<double>(D.PCIA[static_cast<std::size_t>(D.NIAC + 1)] - D.NIAC - 1)) / n * 12.0;
    if (D.ISOLVER == 1) {
        // Direction with the product: z 8, p 16, row, q 8. Solution and
        // residual with the measures: p 8, x 16, r 16, q 8. MIC0: forward
        // start 4, lower, z 8, inverse pivot 8 (it rides along the residual
        // update, which has r in cache; the scaling and r.z ride along it);
        // backward start 4, lower, z 16.
        return (8 + 16 + row + 8) + (8 + 16 + 16 + 8) + (4 + lower + 8 + 8) + (4 + lower + 16);
    }
    // BiCGSTAB with MILU0: per preconditioner application forward r 8,
    // starts 8, lower, z 8; backward z 16, upper (as lower), pivots 8; two
    // products (row, in 8, out 8); seven vector updates or dots of two to
    // three vectors (about 20 each); measures 16 twice.
    const double pc = (8 + 8 + lower + 8) + (16 + lower + 8);
    return 2 * pc + 2 * (row + 16) + 7 * 20 + 32;
}

// The parallel Krylov solver on a grid of its own, record IGRID: one call
// solved to the closure (whole) and one of a single inner iteration (first).
class VuvRuns {
public:
    VuvRuns(int isolver, int npc, bool ragged, int igrid)
        : grid_(std::make_unique<Grid>(kNc, kNr, kNl, ragged)), igrid_(igrid) {
        const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vesk_bench_vuv";
        std::filesystem::create_directories(dir);
        const std::filesystem::path file = dir / ("solver" + std::to_string(igrid) + ".vuv");
        std::ofstream(file) << "ISOLVER " << isolver << "\nNPC " << npc
                            << "\nMXITER 2\nINNERIT 5000\nHCLOSEPKS 1.0E-4\nRCLOSEPKS 1.0E-3\n"
                               "IPRPKS 999\nMUTPKS 3\nEND\n";
        fio::OpenSpec in;
        in.status = fio::Status::Old;
        in.action = fio::Action::Read;
        fio::open(kInput, file.string(), in);
        GLOBAL::GLOBAL_DATA& g = grid_->g;
        g.NUMCOL = kNc;
        g.NUMROW = kNr;
        g.NLAY = kNl;
        g.IOUT = kListing;
        g.IVHEAD.allocate(kNc, kNr, kNl);
        g.NTSTEP.allocate(1);
        g.NTSTEP(1) = 1;
        g.ISSPER.allocate(1);
        g.ISSPER(1) = 1;
        grid_->formulate();
        for (int c = 0; c < grid_->ncells(); ++c) g.IVHEAD.data()[c] = g.IBOUND.data()[c] > 0 ? 1 : 0;
        GLOBAL::GLOBAL_DATA* saved = GLOBAL::g;
        GLOBAL::g = &g;
        VUV7AR(kInput, g.MXITER, igrid_);
        GLOBAL::g = saved;
        fio::close(kInput);
    }
    ~VuvRuns() { VUV7DA(igrid_); }
    VuvRuns(const VuvRuns&) = delete;
    VuvRuns& operator=(const VuvRuns&) = delete;

    // Both calls once; the best times so far are kept. Only the calls are
    // timed (pass the benchmark's state to leave the rest out of its time).
    void run(benchmark::State* state = nullptr) {
        int one = 0;
        const Took w = call(5000, iterations_, state);
        const Took f = call(1, one, state);
        whole_ = {std::min(whole_.wall, w.wall), std::min(whole_.cpu, w.cpu)};
        first_ = {std::min(first_.wall, f.wall), std::min(first_.cpu, f.cpu)};
    }
    int iterations() const { return iterations_; }
    double setup_ms() const { return first_.wall * 1e3; }
    // Time of one inner iteration from the best times, seconds.
    double per_iter() const {
        return iterations_ > 1 ? std::max(whole_.wall - first_.wall, 0.0) / (iterations_ - 1) : whole_.wall;
    }
    double cpu_per_iter() const {
        return iterations_ > 1 ? std::max(whole_.cpu - first_.cpu, 0.0) / (iterations_ - 1) : whole_.cpu;
    }
    const PKSMODULE::PKSMODULE_DATA& record() {
        VUV7PNT(igrid_);
        return *PKSMODULE::g;
    }
    const Grid& grid() const { return *grid_; }

private:
    Took call(int innerit, int& iters, benchmark::State* state) {
        if (state != nullptr) state->PauseTiming();
        grid_->formulate();
        GLOBAL::GLOBAL_DATA& g = grid_->g;
        GLOBAL::GLOBAL_DATA* saved = GLOBAL::g;
        GLOBAL::g = &g;
        VUV7PNT(igrid_);
        PKSMODULE::PKSMODULE_DATA& D = *PKSMODULE::g;
        D.INNERIT = innerit;
        const int before = D.NINNERTOT;
        if (state != nullptr) state->ResumeTiming();
        int conv = 0;
        const Took t = timed([&] { VUV7AP(g, D, conv, 1, 1, 1, -999.0f); });
        iters = D.NINNERTOT - before;
        GLOBAL::g = saved;
        return t;
    }

    std::unique_ptr<Grid> grid_;
    int igrid_;
    Took whole_{1e30, 1e30};
    Took first_{1e30, 1e30};
    int iterations_ = 0;
};

void BM_VuvSolve(benchmark::State& state) {
    const int isolver = static_cast<int>(state.range(0));
    const int npc = static_cast<int>(state.range(1));
    const bool ragged = state.range(2) != 0;
    const double triad = triad_bandwidth();
    fio::open(kListing, (std::filesystem::temp_directory_path() / "vesk_bench_vuv.lst").string());
    // The conjugate-gradient solver runs along, call for call, so that both
    // see the machine in the same state; so does, for BiCGSTAB, CG with MIC0
    // of this solver, against whose memory rate it is set.
    PcgRuns pcg(ragged);
    VuvRuns vuv(isolver, npc, ragged, 1);
    std::unique_ptr<VuvRuns> cg;
    if (isolver == 2 && !ragged) cg = std::make_unique<VuvRuns>(1, 1, false, 2);
    for (auto _ : state) {
        state.PauseTiming();
        pcg.run();
        if (cg) cg->run();
        state.ResumeTiming();
        vuv.run(&state);
    }
    const double per_iter = vuv.per_iter();
    const double cpu_per_iter = vuv.cpu_per_iter();
    const PKSMODULE::PKSMODULE_DATA& D = vuv.record();
    const double cells = D.NIAC;
    const double bytes = stream_bytes(D);
    state.counters["iterations"] = vuv.iterations();
    state.counters["ms_per_iter"] = per_iter * 1e3;
    state.counters["setup_ms"] = vuv.setup_ms();
    state.counters["pcg_ms_per_iter"] = pcg.ms_per_iter();
    state.counters["pcg_ratio"] = per_iter * 1e3 / pcg.ms_per_iter();
    state.counters["cpu_ms_per_iter"] = cpu_per_iter * 1e3;
    state.counters["cpu_pcg_ratio"] = cpu_per_iter * 1e3 / pcg.cpu_ms_per_iter();
    state.counters["stream_B_cell"] = bytes;
    state.counters["iter_GBps"] = bytes * cells / per_iter / 1e9;
    state.counters["triad_GBps"] = triad / 1e9;
    state.counters["triad_fraction"] = bytes * cells / per_iter / triad;
    state.counters["data_B_cell"] = solver_data_bytes(D) / vuv.grid().ncells();
    const double gbps = bytes * cells / per_iter / 1e9;
    const double cpu_gbps = bytes * cells / cpu_per_iter / 1e9;
    state.counters["cpu_GBps"] = cpu_gbps;
    // BiCGSTAB against the conjugate-gradient path measured alongside.
    if (cg) {
        const PKSMODULE::PKSMODULE_DATA& C = cg->record();
        const double cg_bytes = stream_bytes(C) * C.NIAC;
        const double cg_gbps = cg_bytes / cg->per_iter() / 1e9;
        const double cg_cpu_gbps = cg_bytes / cg->cpu_per_iter() / 1e9;
        state.counters["cg_GBps"] = cg_gbps;
        state.counters["cg_fraction"] = gbps / cg_gbps;
        state.counters["cpu_cg_fraction"] = cpu_gbps / cg_cpu_gbps;
    }
    fio::close(kListing);
}

BENCHMARK(BM_PcgSame)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_VuvSolve)
    ->Args({1, 1, 0})
    ->Args({2, 2, 0})
    ->Args({1, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
