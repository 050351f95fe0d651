// A stop inside the partition layer on one rank ends every rank, also those
// already waiting for that rank's overlap values:
//   part_stop_one_rank RANK
// RANK asks for the owner of a cell number below 1; the others go on to an
// overlap exchange that the stopping rank never joins.
#include <cstdlib>
#include <string>
#include <vector>

#include "vesk_main_guard.hpp"
#include "vesk_test_support.hpp"
#include "vuv7mpi_part.hpp"
#include "vuv7mpi_xch.hpp"

int main(int argc, char** argv) {
    const int who = argc > 1 ? std::atoi(argv[1]) : 0;
    return vesk_run_guarded([&]() -> int {
        bool lserial = true;
        VUV7MPIINI1(lserial);
        using namespace PKSMPI_ZOR;
        NOVL = NOVLAPIMPSOL = 1;
        STENIMPSOL = 2;
        PARTOPT = 0;
        VUV7MPIPART(20, 10, 1, 0, 0);
        VUV7MPILXCHINI();
        if (MYRANK == who) (void)VUV7MPIGNODE2RANK(-5);
        std::vector<double> x(static_cast<std::size_t>(PARTNODES(MYPROC, 2)), 1.0);
        const int ioff = 1;
        VUV7MPILXCHD(x.data(), &ioff, 1, 0);
        return 0;
    });
}
