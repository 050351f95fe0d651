// Output files opened on two ranks: REPLACE gives every rank a file of its own
// (_p000, _p001), NOMPI keeps the plain name, and an input opened with OLD is
// read by both ranks under its own name.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "fio_units.hpp"
#include "osd_open.hpp"
#include "vesk_main_guard.hpp"
#include "vuv7mpi.hpp"

namespace {

namespace fs = std::filesystem;

int failures = 0;

void check(bool ok, int line, const char* what) {
    if (ok) return;
    ++failures;
    std::cout << "rank " << PKSMPI_ZOR::MYRANK << ": check failed at line " << line << ": " << what
              << std::endl;
}
#define CHECK(cond) check((cond), __LINE__, #cond)

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh folder named after rank 0's process id, the same on both ranks.
fs::path shared_scratch(int me) {
    int stamp = me == 0 ? static_cast<int>(::getpid()) : 0;
    VUV7MPIWRPALLMAXI(&stamp, 1);
    const fs::path dir = fs::temp_directory_path() / ("vesk_open_per_rank_" + std::to_string(stamp));
    if (me == 0) {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    VUV7MPIBARRIER();
    return dir;
}

void run_checks(int me, const fs::path& dir) {
    constexpr int kUnit = 20;
    const std::string rank = me == 0 ? "p000" : "p001";

    // Every rank writes its own copy of an output file, at the same time.
    // A stale copy from an earlier run is replaced.
    std::ofstream(dir / ("heads_" + rank + ".txt")) << "stale\n";
    VUV7MPIBARRIER();
    CHECK(OSD_OPEN2(kUnit, 0, (dir / "heads.txt").string(), "REPLACE,FORMATTED,SEQUENTIAL") == 0);
    CHECK(fio::unit_name(kUnit) == (dir / ("heads_" + rank + ".txt")).string());
    fio::write_line(kUnit, "rank " + std::to_string(me));
    fio::close(kUnit);

    // NEW without NOMPI is per-process as well.
    CHECK(OSD_OPEN2(kUnit, 0, (dir / "fresh.dat").string(), "NEW") == 0);
    CHECK(fio::unit_name(kUnit) == (dir / ("fresh_" + rank + ".dat")).string());
    fio::close(kUnit);
    VUV7MPIBARRIER();

    if (me == 0) {
        CHECK(slurp(dir / "heads_p000.txt") == "rank 0\n");
        CHECK(slurp(dir / "heads_p001.txt") == "rank 1\n");
        CHECK(!fs::exists(dir / "heads.txt"));
        CHECK(fs::exists(dir / "fresh_p000.dat") && fs::exists(dir / "fresh_p001.dat"));
    }

    // NOMPI: the plain name, written by one rank after the other.
    for (int turn = 0; turn < 2; ++turn) {
        if (me == turn) {
            CHECK(OSD_OPEN2(kUnit, 0, (dir / "merged.txt").string(),
                            "REPLACE,FORMATTED,SEQUENTIAL,NOMPI") == 0);
            CHECK(fio::unit_name(kUnit) == (dir / "merged.txt").string());
            fio::write_line(kUnit, "written by " + std::to_string(me));
            fio::close(kUnit);
        }
        VUV7MPIBARRIER();
    }
    if (me == 0) {
        CHECK(slurp(dir / "merged.txt") == "written by 1\n");
        CHECK(!fs::exists(dir / "merged_p000.txt") && !fs::exists(dir / "merged_p001.txt"));
        std::ofstream(dir / "input.txt") << "shared input\n";
    }
    VUV7MPIBARRIER();

    // An input file: both ranks read it under its own name at the same time.
    CHECK(OSD_OPEN2(kUnit, 0, (dir / "input.txt").string(), "OLD,FORMATTED,SEQUENTIAL,SHARED") == 0);
    std::string line;
    CHECK(fio::unit(kUnit).read_record(line) == 0);
    CHECK(line == "shared input");
    fio::close(kUnit);
    VUV7MPIBARRIER();
}

}  // namespace

int main() {
    return vesk_run_guarded([] {
        bool lserial = true;
        VUV7MPIINI1(lserial);
        CHECK(!lserial);
        const int me = PKSMPI_ZOR::MYRANK;
        const fs::path dir = shared_scratch(me);
        run_checks(me, dir);
        if (me == 0) fs::remove_all(dir);

        int f = failures > 0 ? 1 : 0;
        VUV7MPIWRPALLMAXI(&f, 1);
        if (f == 0 && me == 0) std::cout << "all checks passed\n";
        return f;
    });
}
