// A STREAM-like triad, a(i) = b(i) + s * c(i) over arrays far larger than the
// caches, for the partitioned-run scaling script (partition_scaling.sh): it
// starts N copies at once and sums their rates, which gives the memory
// bandwidth that N processes can share. Prints one line:
// "triad MB/s <rate> late <seconds> seconds <seconds of the passes>".
//
//   bench_triad [doubles per array, default 20000000]
//               [start: seconds since the epoch, default now] [seconds to run, default 2]
//               [PASSES: passes to make, default 0: as many as fit the seconds]
//
// Copies started together do not start their passes together: filling the
// arrays of one copy takes longer than a few passes, so the best pass of each
// copy, taken alone, was often made while the others were still filling
// theirs, and the sum of such rates is that of copies that hardly shared the
// memory. So every copy fills its arrays first, waits for the common start
// time and then repeats the pass for the same stretch of time; its rate is
// the bytes of all its passes over that whole stretch. "late" is how long
// after the start time the copy began (0 unless its filling overran it).
//
// With PASSES given, a copy makes that many passes instead, and "seconds"
// says how long they took. N copies that split one set of arrays among them
// and start together then give the triad's strong scaling: the time until
// the last copy is done, against one copy's time over the whole arrays,
// like a partitioned run whose processes wait for each other. Where the
// cores do not get equal shares of the memory bandwidth (a virtual machine
// whose cores share the host's memory links unevenly), that time follows
// the slowest copies and the summed rate overstates what the copies do
// together.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

double triad_epoch_seconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t n = argc > 1 ? static_cast<std::size_t>(std::atoll(argv[1])) : 20000000u;
    const double start = argc > 2 ? std::atof(argv[2]) : 0.0;
    const double span = argc > 3 ? std::atof(argv[3]) : 2.0;
    const long fixed = argc > 4 ? std::atol(argv[4]) : 0;
    std::vector<double> a(n, 0.0);
    std::vector<double> b(n, 1.0);
    std::vector<double> c(n, 2.0);
    const double s = 3.0;
    while (triad_epoch_seconds() < start) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const double t0 = triad_epoch_seconds();
    const double late = start > 0.0 ? t0 - start : 0.0;
    long passes = 0;
    double t1 = t0;
    do {
        for (std::size_t i = 0; i < n; ++i) a[i] = b[i] + s * c[i];
        std::swap(b, a);  // keeps the loop from being folded away
        ++passes;
        t1 = triad_epoch_seconds();
    } while (fixed > 0 ? passes < fixed : t1 - t0 < span);
    const double bytes = 3.0 * sizeof(double) * static_cast<double>(n) * static_cast<double>(passes);
    std::printf("triad MB/s %.1f late %.3f seconds %.4f (check %.1f)\n", bytes / (t1 - t0) / 1.0e6, late, t1 - t0,
                a[n / 2] + b[n / 3]);
    return 0;
}
