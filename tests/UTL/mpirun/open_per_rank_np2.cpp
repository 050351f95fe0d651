// Output files opened on two ranks: REPLACE gives every rank a file of its own
// (_p000, _p001), NOMPI keeps the plain name, and an input opened with OLD is
// read by both ranks under its own name.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "fio_units.hpp"
#include "osd_open.hpp"
#include "vesk_main_guard.hpp"
#include "vesk_test_support.hpp"
#include "vuv7mpi.hpp"

namespace {

namespace fs = std::filesystem;
using vesk_test::read_file;

void run_checks(int me, const fs::path& dir) {
    constexpr int kUnit = 20;
    const std::string rank = me == 0 ? "p000" : "p001";

    // Every rank writes its own copy of an output file, at the same time.
    // A stale copy from an earlier run is replaced.
    std::ofstream(dir / ("heads_" + rank + ".txt")) << "stale\n";
    VUV7MPIBARRIER();
    MPI_CHECK(OSD_OPEN2(kUnit, 0, (dir / "heads.txt").string(), "REPLACE,FORMATTED,SEQUENTIAL") == 0);
    MPI_CHECK(fio::unit_name(kUnit) == (dir / ("heads_" + rank + ".txt")).string());
    fio::write_line(kUnit, "rank " + std::to_string(me));
    fio::close(kUnit);

    // NEW without NOMPI is per-process as well.
    MPI_CHECK(OSD_OPEN2(kUnit, 0, (dir / "fresh.dat").string(), "NEW") == 0);
    MPI_CHECK(fio::unit_name(kUnit) == (dir / ("fresh_" + rank + ".dat")).string());
    fio::close(kUnit);
    VUV7MPIBARRIER();

    if (me == 0) {
        MPI_CHECK(read_file(dir / "heads_p000.txt") == "rank 0\n");
        MPI_CHECK(read_file(dir / "heads_p001.txt") == "rank 1\n");
        MPI_CHECK(!fs::exists(dir / "heads.txt"));
        MPI_CHECK(fs::exists(dir / "fresh_p000.dat") && fs::exists(dir / "fresh_p001.dat"));
    }

    // NOMPI: the plain name, written by one rank after the other.
    for (int turn = 0; turn < 2; ++turn) {
        if (me == turn) {
            MPI_CHECK(OSD_OPEN2(kUnit, 0, (dir / "merged.txt").string(),
                                "REPLACE,FORMATTED,SEQUENTIAL,NOMPI") == 0);
            MPI_CHECK(fio::unit_name(kUnit) == (dir / "merged.txt").string());
            fio::write_line(kUnit, "written by " + std::to_string(me));
            fio::close(kUnit);
        }
        VUV7MPIBARRIER();
    }
    if (me == 0) {
        MPI_CHECK(read_file(dir / "merged.txt") == "written by 1\n");
        MPI_CHECK(!fs::exists(dir / "merged_p000.txt") && !fs::exists(dir / "merged_p001.txt"));
        std::ofstream(dir / "input.txt") << "shared input\n";
    }
    VUV7MPIBARRIER();

    // An input file: both ranks read it under its own name at the same time.
    MPI_CHECK(OSD_OPEN2(kUnit, 0, (dir / "input.txt").string(), "OLD,FORMATTED,SEQUENTIAL,SHARED") == 0);
    std::string line;
    MPI_CHECK(fio::unit(kUnit).read_record(line) == 0);
    MPI_CHECK(line == "shared input");
    fio::close(kUnit);
    VUV7MPIBARRIER();
}

}  // namespace

int main() {
    return vesk_run_guarded([] {
        const int me = vesk_test::start_parallel();
        const vesk_test::SharedScratch scratch("vesk_open_per_rank");
        run_checks(me, scratch.dir());
        return vesk_test::mpi_result();
    });
}
