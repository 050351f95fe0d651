// Timers of two ranks gathered on the master: one file "timing_np002_...csv"
// with a time column per rank, written by rank 0 only; the "mpi" primary
// records the barrier wait on every rank.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "timing.hpp"
#include "vesk_clock.hpp"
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

class FakeClock : public vesk::Clock {
public:
    explicit FakeClock(double* now) : now_(now) {}
    double now_seconds() override { return *now_; }
    void sleep_seconds(double s) override { *now_ += s; }

private:
    double* now_;
};

fs::path shared_scratch(int me) {
    int stamp = me == 0 ? static_cast<int>(::getpid()) : 0;
    VUV7MPIWRPALLMAXI(&stamp, 1);
    const fs::path dir = fs::temp_directory_path() / ("vesk_timing_stat_" + std::to_string(stamp));
    if (me == 0) {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    VUV7MPIBARRIER();
    return dir;
}

std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream ss(line);
    for (std::string f; std::getline(ss, f, ',');) out.push_back(f);
    return out;
}

bool near(const std::string& text, float v) {
    try {
        return std::abs(std::stof(text) - v) < 1e-3f;
    } catch (...) {
        return false;
    }
}

void run_checks(int me, const fs::path& dir) {
    double now = 1610712000.0;
    auto previous = vesk::set_clock(std::make_unique<FakeClock>(&now));
    const fs::path old_cwd = fs::current_path();
    fs::current_path(dir);
    TIMING_MODULE::LTIMING = true;

    // Rank 0 reads for 2 s, rank 1 for 4 s.
    TIMING_TIC("IO", "read");
    now += 2.0 * (me + 1);
    TIMING_TOC("IO", "read");
    TIMING_TIC("MPI", "halo");
    now += 1.0;
    TIMING_TOC("MPI", "halo");
    TIMING_STAT();
    VUV7MPIBARRIER();

    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().starts_with("timing_")) files.push_back(e.path());
    CHECK(files.size() == 1);
    if (me == 0 && files.size() == 1) {
        CHECK(files[0].filename().string().starts_with("timing_np002_"));
        std::ifstream in(files[0]);
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        CHECK(lines.size() == 7);
        if (lines.size() == 7) {
            CHECK(lines[0] == "Primary,Secundary,Subtotal,Time001,Time002");
            const auto read = fields(lines[1]);
            CHECK(read.size() == 5 && read[0] == "io" && read[1] == "read" && read[2] == "T" &&
                  near(read[3], 2.0f) && near(read[4], 4.0f));
            const auto io_sub = fields(lines[2]);
            CHECK(io_sub.size() == 5 && io_sub[1] == "Subtotal" && near(io_sub[3], 2.0f) &&
                  near(io_sub[4], 4.0f));
            CHECK(fields(lines[3]).at(1) == "halo_barrier");
            const auto halo = fields(lines[4]);
            CHECK(halo.size() == 5 && halo[1] == "halo" && near(halo[3], 1.0f) && near(halo[4], 1.0f));
            const auto total = fields(lines[6]);
            CHECK(total.size() == 5 && total[0] == "Total:" && near(total[3], 3.0f) &&
                  near(total[4], 5.0f));
        }
    }
    // Received times are dropped after the listing.
    CHECK(TIMING_MODULE::PRIM.at(0).sec.at(0).time.size() == 1);

    TIMING_MODULE::LTIMING = false;
    TIMING_MODULE::reset();
    fs::current_path(old_cwd);
    vesk::set_clock(std::move(previous));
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
