// A STREAM-like triad, a(i) = b(i) + s * c(i) over arrays far larger than the
// caches, for the partitioned-run scaling script (partition_scaling.sh): it
// starts N copies at once and sums their rates, which gives the memory
// bandwidth that N processes can share. Prints one line: "triad MB/s <rate>".
//
//   bench_triad [doubles per array, default 20000000]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    const std::size_t n = argc > 1 ? static_cast<std::size_t>(std::atoll(argv[1])) : 20000000u;
    std::vector<double> a(n, 0.0);
    std::vector<double> b(n, 1.0);
    std::vector<double> c(n, 2.0);
    const double s = 3.0;
    double best = 1.0e30;
    for (int rep = 0; rep < 8; ++rep) {
        const auto t0 = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < n; ++i) a[i] = b[i] + s * c[i];
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
        std::swap(b, a);  // keeps the loop from being folded away
    }
    const double bytes = 3.0 * sizeof(double) * static_cast<double>(n);
    std::printf("triad MB/s %.1f (check %.1f)\n", bytes / best / 1.0e6, a[n / 2] + b[n / 3]);
    return 0;
}
