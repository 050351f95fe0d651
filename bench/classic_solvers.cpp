// The direct D4 and strongly implicit procedure solvers against the
// conjugate-gradient solver on one steady confined model of 200 x 200 x 5
// cells: uniform conductances, leaky layers, heads held on the first and
// last column of every layer. The cell arrays are assembled directly, as the
// flow package would leave them, and solved to closure from the same start.
//
// Counters:
//   iterations   PCG: inner iterations of the one outer call; SIP: SIP
//                iterations (one per outer iteration); D4: passes (the
//                elimination, then the internal iterations)
//   ms_total     wall time of the whole solve
//   ms_per_iter  ms_total / iterations
//   max_dh_m     largest head difference to the conjugate-gradient heads
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <span>
#include <vector>

#include "bench_grid.hpp"
#include "de47.hpp"
#include "fio_units.hpp"
#include "gwf2bas7zor.hpp"
#include "pcg7.hpp"
#include "sip7.hpp"

namespace {

constexpr int kNc = 200, kNr = 200, kNl = 5;

// The confined model with its outer boundaries closed and a well field in
// the middle of the bottom layer.
struct Grid : bench_grid::SolverGrid {
    Grid() : SolverGrid(kNc, kNr, kNl) {}
    void formulate() {
        formulate_confined();
        for (int k = 1; k <= kNl; ++k) {
            for (int i = 1; i <= kNr; ++i) g.CONDR(kNc, i, k) = 0.0f;
            for (int j = 1; j <= kNc; ++j) g.CONDC(j, kNr, k) = 0.0f;
        }
        for (int i = 1; i <= kNr; ++i) {
            for (int j = 1; j <= kNc; ++j) g.CONDV(j, i, kNl) = 0.0f;
        }
        g.RSIDE(100, 100, kNl) = 500.0f;
    }
};

// The solvers' listing output goes nowhere.
int quiet_unit() {
    static const int unit = [] {
        constexpr int kUnit = 97;
        return fio::open(kUnit, "/dev/null") == 0 ? kUnit : 0;
    }();
    return unit;
}

std::vector<double>& pcg_heads() {
    static std::vector<double> h;
    return h;
}

double max_dh(const Grid& grid) {
    const std::vector<double>& ref = pcg_heads();
    if (ref.empty()) return -1.0;
    double worst = 0.0;
    for (std::size_t n = 0; n < ref.size(); ++n) worst = std::max(worst, std::fabs(grid.g.HNEW.data()[n] - ref[n]));
    return worst;
}

void report(benchmark::State& state, int iterations, double seconds, double dh) {
    state.counters["iterations"] = iterations;
    state.counters["ms_total"] = seconds * 1e3;
    state.counters["ms_per_iter"] = seconds * 1e3 / std::max(iterations, 1);
    state.counters["max_dh_m"] = dh;
}

void BM_Pcg(benchmark::State& state) {
    constexpr int kMxiter = 2;
    constexpr int kIter1 = 5000;
    auto grid = std::make_unique<Grid>();
    auto d = std::make_unique<PCGMODULE::PCGMODULE_DATA>();
    pcg7::allocate(*d, kNc, kNr, kNl, kMxiter, kIter1, 1);
    bench_grid::quiet_pcg_settings(*d, 1e-5f);
    int iterations = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        grid->formulate();
        GLOBAL::GLOBAL_DATA& g = grid->g;
        int isolcnv = 0, ierr = 0;
        d->PCNITS = 0;
        const auto t0 = std::chrono::steady_clock::now();
        const auto lease = GLOBAL::take_residual(g, "classic_solvers");
        const std::span<float> res(lease->data(), static_cast<std::size_t>(lease->size()));
        PCG7AP(g.HNEW, g.IBOUND, g.CONDR, g.CONDC, g.CONDV, g.HCOEF, g.RSIDE, d->PCVEC, d->PCZRES, d->PCDIR,
               d->PCDIAG, d->PCDHMAX, d->PCDHCEL, d->PCRSMAX, d->PCRSCEL, 1, d->PCNITS, d->PCHCLOS, d->PCRCLOS,
               isolcnv, 1, 1, d->PCPRINV, kMxiter, kIter1, 1, 0, 1, kNc, kNr, kNl, g.NCELLS, d->PCRELAX, 0,
               d->PCMUTE, d->PCFIRST, d->PCDAMPS, res, d->PCHCSAV, ierr, d->PCHSTART, d->PCDAMPT, 1, 1e30f,
               d->pcdinv);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (ierr != 0) {
            state.SkipWithError("solver error");
            return;
        }
        iterations = d->PCNITS;
    }
    pcg_heads().assign(grid->g.HNEW.begin(), grid->g.HNEW.end());
    report(state, iterations, seconds, 0.0);
}

void BM_De4(benchmark::State& state) {
    auto grid = std::make_unique<Grid>();
    auto d = std::make_unique<DE4MODULE::DE4MODULE_DATA>();
    const de47::Ordering ord = de47::ordering_for(kNc, kNr, kNl);
    const int n = kNc * kNr * kNl;
    d->KORDD4 = ord.KORDD4;
    d->NCONND4 = ord.NCONND4;
    // 1: one direct solve; more: internal iterations refining the single-
    // precision solve on the double-precision residual.
    d->MAXITD4 = static_cast<int>(state.range(0));
    d->NINTD4 = d->MAXITD4;
    d->IFREQ = 1;
    d->MUTED4 = 2;
    d->ACCD4 = 1.0f;
    d->IPRTD4 = 999;
    d->MXUP = (n - 1) / 2 + 1;
    d->MXLOW = n - d->MXUP;
    d->MXTOT = n;
    // The held columns shift the numbering a little off the default band.
    d->MXBW = ord.MXBW + 50;
    d->AUP.allocate(d->NCONND4, d->MXUP);
    d->IUPCON.allocate(d->NCONND4, d->MXUP);
    d->AL.allocate(d->MXBW, d->MXLOW);
    d->IEQNO.allocate(kNc, kNr, kNl);
    d->RHSD4.allocate(d->MXTOT);
    d->LOCD4.allocate(3, d->MAXITD4);
    d->CHGD4.allocate(d->MAXITD4);
    double seconds = 0.0;
    for (auto _ : state) {
        grid->formulate();
        GLOBAL::GLOBAL_DATA& g = grid->g;
        d->DTLSD4 = 0.0f;
        int isolcnv = 0, ierr = 0;
        const auto t0 = std::chrono::steady_clock::now();
        DE47AP(g.HNEW, g.IBOUND, d->AUP, d->AL, d->IUPCON, d->IEQNO, d->RHSD4, d->MXUP, d->MXLOW, d->MXTOT, d->MXBW,
               g.CONDR, g.CONDC, g.CONDV, g.HCOEF, g.RSIDE, d->ACCD4, 1, d->MAXITD4, 1, d->NINTD4, 1e-5f, d->IPRTD4,
               isolcnv, kNc, kNr, kNl, quiet_unit(), d->LOCD4, d->CHGD4, d->IFREQ, 1, 1, 1.0f, 1, d->KORDD4, d->NCONND4,
               d->MUTED4, d->DTLSD4, d->NBWRD4, d->NUPRD4, d->NLORD4, d->NLOWD4, d->NEQD4, d->NUPD4, d->NBWD4, ierr);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (ierr != 0) {
            state.SkipWithError("solver error");
            return;
        }
    }
    int passes = 1;
    while (passes < d->MAXITD4 && std::fabs(d->CHGD4(passes)) > 1e-5f) ++passes;
    state.counters["band_width"] = d->NBWD4;
    report(state, passes, seconds, max_dh(*grid));
}

void BM_Sip(benchmark::State& state) {
    constexpr int kMxiter = 2000;
    auto grid = std::make_unique<Grid>();
    auto d = std::make_unique<SIPMODULE::SIPMODULE_DATA>();
    d->NWPAR = 5;
    d->ACCSP = 1.0f;
    d->HCLSSP = 1e-5f;
    d->IPRTSP = 999;
    d->SPCE.allocate(kNc, kNr, kNl);
    d->SPCF.allocate(kNc, kNr, kNl);
    d->SPCG.allocate(kNc, kNr, kNl);
    d->SPRES.allocate(kNc, kNr, kNl);
    d->WPAR.allocate(d->NWPAR);
    d->LOCSP.allocate(3, kMxiter);
    d->CHGSP.allocate(kMxiter);
    int iterations = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        grid->formulate();
        GLOBAL::GLOBAL_DATA& g = grid->g;
        // Seed 0 asks for the parameters from the model's conductances.
        const float seed = static_cast<float>(state.range(0)) * 1e-4f;
        d->IPARCAL = seed == 0.0f ? 1 : 0;
        if (seed != 0.0f) sip7::parameters(seed, d->WPAR, d->NWPAR);
        int isolcnv = 0, ierr = 0;
        const auto t0 = std::chrono::steady_clock::now();
        for (iterations = 1; iterations <= kMxiter; ++iterations) {
            SIP7AP(g.HNEW, g.IBOUND, g.CONDR, g.CONDC, g.CONDV, g.HCOEF, g.RSIDE, d->SPCE, d->SPCF, d->SPCG,
                   d->SPRES, d->WPAR, d->CHGSP, d->LOCSP, d->NWPAR, iterations, d->HCLSSP, d->ACCSP, isolcnv, 1, 1,
                   d->IPARCAL, d->IPRTSP, kMxiter, 1, kNc, kNr, kNl, g.NCELLS, quiet_unit(), 2, ierr);
            if (ierr != 0 || isolcnv == 1) break;
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (ierr != 0 || isolcnv != 1) {
            state.SkipWithError(ierr != 0 ? "diverged" : "no closure");
            return;
        }
    }
    report(state, iterations, seconds, max_dh(*grid));
}

// PCG first: its heads are the reference of the other two.
BENCHMARK(BM_Pcg)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
// SIP with the seed 0.001 and with the parameters from the model (arg 0).
BENCHMARK(BM_Sip)->Arg(10)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
// D4 without iteration and with up to 10 internal iterations.
BENCHMARK(BM_De4)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
