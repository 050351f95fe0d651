// The exchange of coupled unsaturated-zone values between two processes:
// each reads its table, shares ids 5 and 9 with the other (5 is rank 0's own
// element, 9 rank 1's). Heads reach the process that lacks the cell and keep
// the owner's own value; fluxes end as the same sum on both sides; any other
// kind changes nothing.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "vesk_main_guard.hpp"
#include "vesk_test_support.hpp"
#include "vuv7mpi.hpp"
#include "vuv_vesk_utl_iarmwp.hpp"

namespace {

namespace fs = std::filesystem;

void exchange_checks(int rank) {
    const fs::path folder = fs::current_path() / "iarmwp_xch_np2_tables";
    if (rank == 0) {
        fs::create_directories(folder);
        std::ofstream(folder / "vuv_xch_iarmwp.p000") << "1\n1 2\n5 1 1 1\n9 2 1 2\n";
        std::ofstream(folder / "vuv_xch_iarmwp.p001") << "1\n0 2\n5 1 1 1\n9 2 1 2\n";
    }
    VUV7MPIBARRIER();
    VUV_IARMWP::LIARMWPXCH = true;
    VUV_VESK_UTL::VUV_VESK_UTL_IARMWP_XCH_READ(folder.string());
    MPI_CHECK(VUV_IARMWP::NXCHNB == 1);
    MPI_CHECK(VUV_IARMWP::XCHNB[0].NBRANK == 1 - rank);
    MPI_CHECK(VUV_IARMWP::XCHNB[0].NBID == (std::vector<int>{5, 9}));
    // The data-exchange package's part: element 1 holds id 5, element 2 id 9;
    // negative where the element is the process's own.
    VUV_IARMWP::XCHNB[0].NBLOC = rank == 0 ? std::vector<int>{-1, 2} : std::vector<int>{1, -2};

    std::vector<float> h = rank == 0 ? std::vector<float>{10.0f, -1.0f} : std::vector<float>{-1.0f, 20.0f};
    VUV_VESK_UTL::VUV_VESK_UTL_IARMWP_XCH(h.data(), "h");
    MPI_CHECK(h[0] == 10.0f);
    MPI_CHECK(h[1] == 20.0f);

    std::vector<float> q = rank == 0 ? std::vector<float>{1.0f, 2.0f} : std::vector<float>{3.0f, 4.0f};
    VUV_VESK_UTL::VUV_VESK_UTL_IARMWP_XCH(q.data(), "q");
    MPI_CHECK(q[0] == 4.0f);
    MPI_CHECK(q[1] == 6.0f);

    std::vector<float> x = {7.0f, 8.0f};
    VUV_VESK_UTL::VUV_VESK_UTL_IARMWP_XCH(x.data(), "x");
    MPI_CHECK(x[0] == 7.0f && x[1] == 8.0f);
    VUV7MPIBARRIER();
    if (rank == 0) fs::remove_all(folder);
}

}  // namespace

int main() {
    return vesk_run_guarded([] {
        const int rank = vesk_test::start_parallel();
        exchange_checks(rank);
        return vesk_test::mpi_result();
    });
}
