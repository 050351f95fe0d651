// Conjugate-gradient solve of a steady confined model: uniform
// conductances, constant heads on the first and last column, modified
// incomplete Cholesky preconditioner. Two grids of 1,000,000 cells (1000 x
// 1000 x 1 and 200 x 200 x 25) stream from memory; one of 100 x 100 x 1 fits
// in cache and shows the arithmetic alone. The cell arrays are assembled
// directly, as the flow package would leave them, and one outer iteration is
// solved to closure.
//
// Counters of BM_PcgSolve:
//   cells            cells of the grid
//   iterations       inner iterations of the solve
//   ms_per_iter      time of one inner iteration, set-up of the call
//                    excluded: (whole solve - call of one inner iteration) /
//                    (iterations - 1), best of the runs for each call
//   setup_ms         the call of one inner iteration (set-up, factor and
//                    first iteration)
//   bytes_per_cell   peak resident memory of the process / cells
//   stream_B_cell    bytes per cell one inner iteration streams (its passes
//                    over the cell arrays, each array counted once per pass)
//   iter_GBps        stream_B_cell * cells / ms_per_iter
//   triad_GBps       single-core triad a = b + s*c, best of 10, on arrays far
//                    beyond the caches (measured in a child process so its
//                    arrays do not count in the peak memory)
//   triad_fraction   iter_GBps / triad_GBps
//   cpu_ms_per_iter, cpu_triad_fraction
//                    the same from the processor time of the process (a
//                    shared machine makes the wall-clock figures wait for a
//                    core now and then)
//
// BM_Triad is the same triad as a benchmark of its own, for comparison.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "bench_grid.hpp"
#include "gwf2bas7zor.hpp"
#include "pcg7.hpp"

namespace {

// Bytes per cell of one inner iteration with the incomplete Cholesky
// preconditioner, pass by pass, each array counted once per pass; a grid of
// one layer has no vertical conductances or couplings to stream:
//  - head and residual update with the next forward substitution: direction
//    8, heads read and written 16, residual read and written 8, product read
//    and substitution written 16, the couplings to the earlier neighbours;
//  - back substitution with the inner product: substitution 8, reciprocal
//    diagonal, couplings to the later neighbours, residual 4, preconditioned
//    residual written 8;
//  - direction update with the matrix-vector product: preconditioned
//    residual 8, direction read and written 16, conductances, HCOEF 4,
//    IBOUND 4, product written 8.
double stream_bytes_per_cell(bool layers) {
    const double links = layers ? 3.0 : 2.0;
    const double factor = sizeof(PCGMODULE::PCGFACTOR::real);
    const double cond = sizeof(float);
    const double update_forward = 8 + 16 + 8 + 16 + links * factor;
    const double backward = 8 + factor + links * factor + 4 + 8;
    const double product = 8 + 16 + links * cond + 4 + 4 + 8;
    return update_forward + backward + product;
}

double triad_once(std::vector<double>& a, const std::vector<double>& b, const std::vector<double>& c, double s) {
    const std::size_t n = a.size();
    const auto t0 = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < n; ++i) a[i] = b[i] + s * c[i];
    const auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(a.data());
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(t1 - t0).count();
}

double triad_in_this_process() {
    const std::size_t n = std::size_t{1} << 24;  // 128 MiB per array
    std::vector<double> a(n, 0.0), b(n, 1.0), c(n, 2.0);
    double best = 1e30;
    for (int rep = 0; rep < 10; ++rep) best = std::min(best, triad_once(a, b, c, 3.0));
    return 3.0 * sizeof(double) * static_cast<double>(n) / best;
}

// Triad bandwidth in bytes per second, measured once in a child process.
double triad_bandwidth() {
    static const double bw = [] {
        int fd[2];
        if (pipe(fd) != 0) return triad_in_this_process();
        const pid_t pid = fork();
        if (pid == 0) {
            close(fd[0]);
            const double v = triad_in_this_process();
            const ssize_t w = write(fd[1], &v, sizeof v);
            _exit(w == static_cast<ssize_t>(sizeof v) ? 0 : 1);
        }
        close(fd[1]);
        double v = 0.0;
        const ssize_t r = read(fd[0], &v, sizeof v);
        close(fd[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        return r == static_cast<ssize_t>(sizeof v) ? v : triad_in_this_process();
    }();
    return bw;
}

double peak_rss_bytes() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_maxrss) * 1024.0;
}

// The steady confined model: uniform conductances, heads 100 and 50 held
// on the first and last column, 75 elsewhere.
struct Grid : bench_grid::SolverGrid {
    using SolverGrid::SolverGrid;
    void formulate() { formulate_confined(); }
};

// One call of the solver on a fresh formulation with at most ITER1 inner
// iterations; the seconds it took (negative when it failed), and in cpu the
// processor seconds.
double timed_call(Grid& grid, PCGMODULE::PCGMODULE_DATA& d, int iter1, benchmark::State& state, double& cpu) {
    constexpr int kMxiter = 2;  // no report after the call: PCNITS keeps the count
    state.PauseTiming();
    grid.formulate();
    state.ResumeTiming();
    GLOBAL::GLOBAL_DATA& g = grid.g;
    const int nc = grid.nc, nr = grid.nr, nl = grid.nl;
    int isolcnv = 0;
    int ierr = 0;
    const double c0 = bench_grid::cpu_seconds();
    const auto t0 = std::chrono::steady_clock::now();
    const auto lease = GLOBAL::take_residual(g, "pcg_solve");
    const std::span<float> res(lease->data(), static_cast<std::size_t>(lease->size()));
    PCG7AP(g.HNEW, g.IBOUND, g.CONDR, g.CONDC, g.CONDV, g.HCOEF, g.RSIDE, d.PCVEC, d.PCZRES, d.PCDIR, d.PCDIAG,
           d.PCDHMAX, d.PCDHCEL, d.PCRSMAX, d.PCRSCEL, 1, d.PCNITS, d.PCHCLOS, d.PCRCLOS, isolcnv, 1, 1, d.PCPRINV,
           kMxiter, iter1, 1, 0, 1, nc, nr, nl, grid.ncells(), d.PCRELAX, 0, d.PCMUTE, d.PCFIRST, d.PCDAMPS, res,
           d.PCHCSAV, ierr, d.PCHSTART, d.PCDAMPT, 1, 1e30f, d.pcdinv);
    const auto t1 = std::chrono::steady_clock::now();
    cpu = bench_grid::cpu_seconds() - c0;
    benchmark::DoNotOptimize(g.HNEW.data());
    return ierr != 0 ? -1.0 : std::chrono::duration<double>(t1 - t0).count();
}

void BM_PcgSolve(benchmark::State& state) {
    const double triad = triad_bandwidth();
    const int nc = static_cast<int>(state.range(0));
    const int nr = static_cast<int>(state.range(1));
    const int nl = static_cast<int>(state.range(2));
    constexpr int kIter1 = 5000;

    auto grid = std::make_unique<Grid>(nc, nr, nl);
    auto d = std::make_unique<PCGMODULE::PCGMODULE_DATA>();
    pcg7::allocate(*d, nc, nr, nl, 2, kIter1, 1);
    bench_grid::quiet_pcg_settings(*d, 1e-4f);

    int iterations = 0;
    // Best of the runs for each call, as for the triad: the machine may be
    // shared.
    double whole = 1e30;
    double first = 1e30;
    double whole_cpu = 1e30;
    double first_cpu = 1e30;
    for (auto _ : state) {
        double c = 0.0;
        double c1 = 0.0;
        const double t = timed_call(*grid, *d, kIter1, state, c);
        iterations = d->PCNITS;
        const double t1 = timed_call(*grid, *d, 1, state, c1);
        if (t < 0.0 || t1 < 0.0) {
            state.SkipWithError("solver error");
            return;
        }
        whole = std::min(whole, t);
        first = std::min(first, t1);
        whole_cpu = std::min(whole_cpu, c);
        first_cpu = std::min(first_cpu, c1);
    }

    const double per_iter = iterations > 1 ? std::max(whole - first, 0.0) / (iterations - 1) : whole;
    const double cpu_per_iter =
        iterations > 1 ? std::max(whole_cpu - first_cpu, 0.0) / (iterations - 1) : whole_cpu;
    const double cells = static_cast<double>(grid->ncells());
    const double bytes = stream_bytes_per_cell(nl > 1);
    const double iter_bw = bytes * cells / per_iter;
    state.counters["cells"] = cells;
    state.counters["iterations"] = iterations;
    state.counters["ms_per_iter"] = per_iter * 1e3;
    state.counters["setup_ms"] = first * 1e3;
    state.counters["bytes_per_cell"] = peak_rss_bytes() / cells;
    state.counters["stream_B_cell"] = bytes;
    state.counters["iter_GBps"] = iter_bw / 1e9;
    state.counters["triad_GBps"] = triad / 1e9;
    state.counters["triad_fraction"] = iter_bw / triad;
    state.counters["cpu_ms_per_iter"] = cpu_per_iter * 1e3;
    state.counters["cpu_triad_fraction"] = bytes * cells / cpu_per_iter / triad;
}

// The triad on its own: 24 bytes per element over three arrays of 128 MiB.
void BM_Triad(benchmark::State& state) {
    const std::size_t n = std::size_t{1} << 24;
    std::vector<double> a(n, 0.0), b(n, 1.0), c(n, 2.0);
    double best = 1e30;
    for (auto _ : state) best = std::min(best, triad_once(a, b, c, 3.0));
    state.counters["triad_GBps"] = 3.0 * sizeof(double) * static_cast<double>(n) / best / 1e9;
}

BENCHMARK(BM_PcgSolve)
    ->Args({1000, 1000, 1})
    ->Args({200, 200, 25})
    ->Args({100, 100, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

BENCHMARK(BM_Triad)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
