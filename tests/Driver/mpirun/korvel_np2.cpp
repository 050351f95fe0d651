// The surface-water exchange on two processes: both read the same signal and
// rank 0 deletes it only after both have; each rank adds the fluxes of its
// own cells, and rank 0 writes their sum in the result file and answers.
#include <filesystem>
#include <string>
#include <vector>

#include "korvel_comp.hpp"
#include "vesk_test_support.hpp"
#include "vuv7mpi.hpp"

namespace fs = std::filesystem;

int main() {
    const int me = vesk_test::start_parallel();
    int status = 1;
    {
        const vesk_test::SharedScratch dir("vesk_korvel_np2");
        const vesk_test::CurrentDir here(dir.dir());
        if (me == 0) {
            vesk_test::write_file(dir.dir() / "lsw.csv", "12\n5\n");
            vesk_test::write_file(dir.dir() / "pv.csv", "1\n");
            vesk_test::write_file(dir.dir() / "lev.kvx", "h\n12,0,1.0\n");
            vesk_test::write_file(dir.dir() / "salt.kvx", "h\n");
            vesk_test::write_file(dir.dir() / "sig.in", "D 20240101 1.0\n");
        }
        VUV7MPIBARRIER();
        KORVEL_INITCOMPONENT("sig.in sig.out fin lsw.csv pv.csv lev.kvx frac.kvx salt.kvx d.kvx a.kvx");
        KORVEL_INITSIMULATION();
        bool finished = true, newperiod = true;
        KORVEL_PREPARETIMESTEP(finished, newperiod, 0.0);
        MPI_CHECK(!finished);
        // Rank 0 deletes the signal after the barrier inside the wait; the
        // other rank may return from the wait before that.
        VUV7MPIBARRIER();
        MPI_CHECK(!fs::exists(dir.dir() / "sig.in"));
        KORVEL_INITTIMESTEP(1);

        // LSW 12 drains on both ranks; LSW 5 gets values on rank 1 only.
        const float nd = -99999.0f;
        const std::vector<float> flux = {me == 0 ? -2.0f : -3.0f, 4.0f};
        const std::vector<int> map = {1, 2};
        const std::vector<int> off = {1, me == 1 ? 2 : 1};
        KORVEL_GETRIVERDRAINFLUX(flux.data(), 2, map.data(), off.data(), nd, 1);
        const std::vector<float> zero = {0.0f, 0.0f};
        KORVEL_GETCUMRUNONFLUXES(zero.data(), 2, map.data(), off.data(), nd);
        KORVEL_GETCUMSWSPRINKLINGDEMANDFLUXES(zero.data(), 2, map.data(), off.data(), nd);
        KORVEL_GETSALT(zero.data(), 2, map.data(), off.data(), nd, 1);
        KORVEL_FINISHTIMESTEP(1, 1.0, true);

        if (me == 0) {
            const std::vector<std::string> lines = vesk_test::read_lines(dir.dir() / "d.kvx");
            MPI_CHECK(lines.size() == 3u);
            if (lines.size() == 3u) {
                MPI_CHECK(lines[1].rfind("        12, 0.57870E-04, 0.00000E+00", 0) == 0);  // 5 / 86400
                MPI_CHECK(lines[2].rfind("         5, 0.00000E+00,-0.46296E-04", 0) == 0);  // rank 1's 4
            }
            MPI_CHECK(fs::exists(dir.dir() / "sig.out"));
        }
        status = vesk_test::mpi_result();
    }
    VUV7MPIFINALIZE();
    return status;
}
