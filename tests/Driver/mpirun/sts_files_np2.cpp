// The state-save file of a parallel run: the processes share the folder, so
// each keeps its snapshots in a file of its own.
#include <filesystem>

#include "fio_units.hpp"
#include "sts2.hpp"
#include "vesk_test_support.hpp"
#include "vuv7mpi.hpp"

namespace fs = std::filesystem;

int main() {
    const int me = vesk_test::start_parallel();
    int status = 1;
    {
        const vesk_test::SharedScratch dir("vesk_sts_files_np2");
        const vesk_test::CurrentDir here(dir.dir());
        STS2INIT(true, 0);
        int lun = -1;
        STS2GETLUN(lun);
        MPI_CHECK(lun > 0);
        VUV7MPIBARRIER();
        MPI_CHECK(fs::exists(dir.dir() / "StateSaveBin_p000.dat"));
        MPI_CHECK(fs::exists(dir.dir() / "StateSaveBin_p001.dat"));
        MPI_CHECK(!fs::exists(dir.dir() / "StateSaveBin.dat"));
        MPI_CHECK(fio::unit_name(lun).ends_with(me == 0 ? "StateSaveBin_p000.dat" : "StateSaveBin_p001.dat"));
        if (lun > 0) fio::close(lun);
        STS2INIT(false, 0);
        VUV7MPIBARRIER();
        status = vesk_test::mpi_result();
    }
    VUV7MPIFINALIZE();
    return status;
}
