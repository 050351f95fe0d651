// Timers of two ranks gathered on the master: one file "timing_np002_...csv"
// with a time column per rank, written by rank 0 only; the "mpi" primary
// records the barrier wait on every rank.
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "timing.hpp"
#include "vesk_main_guard.hpp"
#include "vesk_test_support.hpp"
#include "vuv7mpi.hpp"

namespace {

namespace fs = std::filesystem;

// An empty field between two commas is kept, so the column positions hold, but one after a
// trailing comma is not: "a,,b" gives three fields and "a," gives one.
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream ss(line);
    for (std::string f; std::getline(ss, f, ',');) out.push_back(f);
    return out;
}

// Text that does not start with a number makes std::stof throw, which counts as a mismatch here
// instead of ending the test.
bool near(const std::string& text, float v) {
    try {
        return std::abs(std::stof(text) - v) < 1e-3f;
    } catch (...) {
        return false;
    }
}

void run_checks(int me, const fs::path& dir) {
    vesk_test::ClockGuard clock(1610712000.0);
    // A reference into the guarded clock: adding to it moves the time by exact amounts, so the
    // expected seconds do not depend on how fast the ranks run.
    double& now = clock.clock().now;
    const vesk_test::CurrentDir in_dir(dir);
    TIMING_MODULE::LTIMING = true;

    // Rank 0 reads for 2 s, rank 1 for 4 s.
    TIMING_TIC("IO", "read");
    now += 2.0 * (me + 1);
    TIMING_TOC("IO", "read");
    TIMING_TIC("MPI", "halo");
    now += 1.0;
    TIMING_TOC("MPI", "halo");
    TIMING_STAT();
    // Neither rank lists the folder before both have returned from the listing step.
    VUV7MPIBARRIER();

    // Both ranks look in the same folder, so a second file written by rank 1 would show up in the
    // count.
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().starts_with("timing_")) files.push_back(e.path());
    MPI_CHECK(files.size() == 1);
    if (me == 0 && files.size() == 1) {
        MPI_CHECK(files[0].filename().string().starts_with("timing_np002_"));
        const std::vector<std::string> lines = vesk_test::read_lines(files[0]);
        MPI_CHECK(lines.size() == 7);
        // MPI_CHECK is followed by this test again because the indexing below needs all seven
        // lines.
        if (lines.size() == 7) {
            MPI_CHECK(lines[0] == "Primary,Secundary,Subtotal,Time001,Time002");
            const auto read = fields(lines[1]);
            MPI_CHECK(read.size() == 5 && read[0] == "io" && read[1] == "read" && read[2] == "T" &&
                      near(read[3], 2.0f) && near(read[4], 4.0f));
            const auto io_sub = fields(lines[2]);
            MPI_CHECK(io_sub.size() == 5 && io_sub[1] == "Subtotal" && near(io_sub[3], 2.0f) &&
                      near(io_sub[4], 4.0f));
            MPI_CHECK(fields(lines[3]).at(1) == "halo_barrier");
            const auto halo = fields(lines[4]);
            MPI_CHECK(halo.size() == 5 && halo[1] == "halo" && near(halo[3], 1.0f) && near(halo[4], 1.0f));
            // Each rank's column adds up its own timers: 2 + 1 = 3 s for rank 0 and 4 + 1 = 5 s
            // for rank 1.
            const auto total = fields(lines[6]);
            MPI_CHECK(total.size() == 5 && total[0] == "Total:" && near(total[3], 3.0f) &&
                      near(total[4], 5.0f));
        }
    }
    // Received times are dropped after the listing.
    MPI_CHECK(TIMING_MODULE::PRIM.at(0).sec.at(0).time.size() == 1);

    TIMING_MODULE::LTIMING = false;
    TIMING_MODULE::reset();
    // Holds both ranks until the checks are done, before the scratch folder in main goes out of
    // scope.
    VUV7MPIBARRIER();
}

}  // namespace

int main() {
    return vesk_run_guarded([] {
        const int me = vesk_test::start_parallel();
        const vesk_test::SharedScratch scratch("vesk_timing_stat");
        run_checks(me, scratch.dir());
        return vesk_test::mpi_result();
    });
}
