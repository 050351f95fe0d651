// The partition object's collective operations on three processes: sums and
// maxima over the processes, and the refresh of a grid array's overlap from
// the cells' owners.
#include <cmath>
#include <vector>

#include "vesk_main_guard.hpp"
#include "vesk_test_support.hpp"
#include "vuv7mpi_part.hpp"
#include "vuv7mpi_partition.hpp"
#include "vuv7mpi_xch.hpp"
#include "../vuv7mpi_part_testutil.hpp"

namespace {

using namespace PKSMPI_ZOR;

int run() {
    const int me = vesk_test::start_parallel();
    NOVL = NOVLAPIMPSOL = 2;
    STENIMPSOL = 2;
    PARTOPT = 0;
    VERBOSE = 0;
    {
        vesk_test::StdoutCapture quiet;
        VUV7MPIPART(11, 8, 2, 0, 0);
        VUV7MPILXCHINI();
    }
    const vuv7mpi::Partition& p = vuv7mpi::Partition::of_run();
    MPI_CHECK(p.split());

    // Every cell of the grid is counted once, by its owner.
    const int nc = PARTNCOL(MYPROC, 2), nr = PARTNROW(MYPROC, 2);
    double own = 0.0, rank_sum = me;
    for (int r = 1; r <= nr; ++r) {
        for (int c = 1; c <= nc; ++c) own += p.owns(c, r) ? 1.0 : 0.0;
    }
    p.sum(own, rank_sum);
    MPI_CHECK(own == 11.0 * 8.0);
    MPI_CHECK(rank_sum == 3.0);
    std::vector<double> table{1.0, static_cast<double>(me), me == 2 ? 7.0 : 0.0};
    p.sum(table);
    MPI_CHECK(table == (std::vector<double>{3.0, 3.0, 7.0}));
    double hi = me, neg_lo = -10.0 - me;
    p.max(hi, neg_lo);
    MPI_CHECK(hi == 2.0);
    MPI_CHECK(neg_lo == -10.0);

    // Overlap cells that the exchange covers take the values of their
    // owners, in every layer.
    const int n = PARTNODES(MYPROC, 2);
    std::vector<double> x(static_cast<std::size_t>(n));
    std::vector<int> xi(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) {
        x[static_cast<std::size_t>(i - 1)] = VUV7MPILGNOD(i) > 0 ? 0.5 + VUV7MPILGNOD(i) : -1.0;
        xi[static_cast<std::size_t>(i - 1)] = VUV7MPILGNOD(i) > 0 ? VUV7MPILGNOD(i) : -1;
    }
    p.refresh_overlap(std::span<double>(x));
    p.refresh_overlap(std::span<int>(xi));
    int stale = 0;
    for (int i = 1; i <= n; ++i) {
        const int g = std::abs(VUV7MPILGNOD(i));
        if (VUV7MPILGNOD(i) < 0 && !part_test::refreshed(i)) continue;
        if (x[static_cast<std::size_t>(i - 1)] != 0.5 + g || xi[static_cast<std::size_t>(i - 1)] != g) ++stale;
    }
    MPI_CHECK(stale == 0);
    return vesk_test::mpi_result();
}

}  // namespace

int main() { return vesk_run_guarded(run); }
