// A one-process run under mpiexec starts MPI: the launcher may have started
// this process as one of a group (spawned workers, a batch system's steps),
// so only the absence of a launcher makes a run skip the library.
#include <string>

#include "vesk_main_guard.hpp"
#include "vesk_test_support.hpp"
#include "vuv7mpi.hpp"

int main() {
    return vesk_run_guarded([] {
        bool lserial = false;
        VUV7MPIINI1(lserial);
        MPI_CHECK(lserial);
        MPI_CHECK(PKSMPI_ZOR::NRPROC == 1);
        MPI_CHECK(PKSMPI_ZOR::MPIPAR == 0);
        // The processor name comes from the library: empty while MPI is not
        // running.
        std::string host;
        VUV7MPIWRPGET_PROCESSOR_NAME(host);
        MPI_CHECK(!host.empty());
        VUV7MPIFINALIZE();
        MPI_CHECK(VUV7MPIWRPFINALIZED());
        return vesk_test::mpi_result();
    });
}
