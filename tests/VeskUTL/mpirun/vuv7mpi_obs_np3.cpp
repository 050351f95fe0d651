// Observation points owned by three processes: rank 0 writes one line per
// step with the values in the order of the point table, whoever owns them.
#include <string>
#include <vector>

#include "fio_units.hpp"
#include "vesk_main_guard.hpp"
#include "vesk_test_support.hpp"
#include "vuv7mpi_part.hpp"

namespace {

using namespace PKSMPI_ZOR;

void run() {
    NOVL = NOVLAPIMPSOL = 1;
    STENIMPSOL = 2;
    PARTOPT = 0;
    {
        vesk_test::StdoutCapture quiet;
        VUV7MPIPART(9, 3, 1, 0, 0);
    }
    // Column strips 1-3, 4-5 and 6-9.
    MPI_CHECK(PARTIC2(1, 1) == 3 && PARTIC2(2, 1) == 5);

    int ierr = 0;
    VUV7MPIWRTOBSHDR(0, ierr);
    MPI_CHECK(ierr == -1);  // the switch is off
    IOBSMPI = 1;

    // Points (layer, row, column): owned by ranks 2, 0 and 1.
    const std::vector<int> obsl = {1, 1, 8, 1, 2, 1, 1, 3, 4};
    for (int k = 1; k <= 3; ++k) VUV7MPIREADOBS(obsl.data(), 3, k, k, 3);
    MPI_CHECK(IOBSTAB(4, 1) == 2 && IOBSTAB(4, 2) == 0 && IOBSTAB(4, 3) == 1);

    // Local values: the global cell number; the own point in local numbers.
    const int ncl = PARTNCOL(MYPROC, 2);
    const int nrl = PARTNROW(MYPROC, 2);
    std::vector<float> data(static_cast<std::size_t>(ncl * nrl));
    for (int n = 1; n <= ncl * nrl; ++n) data[static_cast<std::size_t>(n - 1)] = static_cast<float>(std::abs(VUV7MPILGNOD(n)));
    std::vector<int> ownl;
    for (int k = 1; k <= 3; ++k) {
        if (IOBSTAB(4, k) != MYRANK) continue;
        ownl.push_back(1);
        ownl.push_back(IOBSTAB(2, k) - PARTIR1(MYPROC, 2) + 1);
        ownl.push_back(IOBSTAB(3, k) - PARTIC1(MYPROC, 2) + 1);
    }

    vesk_test::SharedScratch scratch("vesk_obs");
    const std::string out = (scratch.dir() / "obs.txt").string();
    constexpr int kUnit = 71;
    if (MYRANK == 0) {
        MPI_CHECK(fio::open(kUnit, out) == 0);
        VUV7MPIWRTOBSHDR(kUnit, ierr);
        MPI_CHECK(ierr == 0);
    }
    for (int step = 1; step <= 3; ++step) {
        VUV7MPIGXCHOBS(ownl.data(), data.data(), ncl, nrl, kUnit, step, 2, step == 3, 0.5f * step, ierr);
        MPI_CHECK(ierr == 0);
    }
    if (MYRANK == 0) {
        fio::close(kUnit);
        const auto lines = vesk_test::read_lines(out);
        MPI_CHECK(lines.size() == 4);  // header of two lines, steps 1 and 3
        if (lines.size() == 4) {
            MPI_CHECK(lines[1].find("   1   1   8") != std::string::npos);
            MPI_CHECK(lines[2].rfind("     1   5.00000E-01   8.00000E+00   1.00000E+01   2.20000E+01", 0) == 0);
            MPI_CHECK(lines[3].rfind("     3   1.50000E+00", 0) == 0);
        }
        MPI_CHECK(OBSVAL == (std::vector<float>{8.0f, 10.0f, 22.0f}));
    }
    VUV7MPIBARRIER();
}

}  // namespace

int main() {
    return vesk_run_guarded([] {
        vesk_test::start_parallel();
        run();
        return vesk_test::mpi_result();
    });
}
