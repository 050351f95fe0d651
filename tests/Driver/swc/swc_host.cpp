// veskflux as it runs in run mode 3, with small stand-ins for the
// unsaturated-zone and solute sides of the surface-water exchange. Three
// unsaturated-zone records are coupled to surface-water units 5, 6 and 5;
// per surface-water step they report fixed sprinkling demand, run-on and
// salt, so the result files hold values a test can compute by hand. Every
// fraction and salt concentration received is logged, together with each
// save and restore of the unsaturated-zone state, to "sides.log" in the
// start folder. Polls sleep 20 ms of real time instead of a second.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "driver.hpp"
#include "driver_korvel.hpp"
#include "osd.hpp"
#include "vesk_clock.hpp"
#include "vesk_main_guard.hpp"
#include "vuv7mpi.hpp"

namespace {

class ShortPollClock : public vesk::Clock {
public:
    double now_seconds() override {
        return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    }
    void sleep_seconds(double) override { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }
};

std::filesystem::path g_log;

void log_line(const std::string& text) {
    if (PKSMPI_ZOR::MYRANK != 0) return;
    std::ofstream(g_log, std::ios::app) << text << '\n';
}

// Per-record values of one surface-water step.
constexpr int kRecords = 3;
const int kUnitOf[kRecords] = {5, 6, 5};
const float kSprinkling[kRecords] = {-4.32f, -17.28f, -4.32f};
const float kRunon[kRecords] = {-8.64f, 4.0f, -8.64f};
const float kSaltOut[kRecords] = {0.002f, 0.002f, 0.002f};

// Only rank 0 reports the records: the sums over processes then count each
// record once.
int own_records() { return PKSMPI_ZOR::MYRANK == 0 ? kRecords : 0; }

bool take(const char* what, std::span<const float> v, int n, std::span<const int> map, std::span<const int> off,
          float nodata) {
    int first = 0;
    for (int i = 0; i < n; ++i) {
        for (int k = first; k < off[static_cast<std::size_t>(i)]; ++k) {
            const float x = v[static_cast<std::size_t>(map[static_cast<std::size_t>(k)] - 1)];
            char buf[96];
            std::snprintf(buf, sizeof buf, "%s record %d %g", what, i + 1, x == nodata ? -99999.0 : x);
            log_line(buf);
        }
        first = off[static_cast<std::size_t>(i)];
    }
    return true;
}

bool put(std::span<float> out, const float* values) {
    for (int i = 0; i < own_records(); ++i) out[static_cast<std::size_t>(i)] = values[i];
    return true;
}

driver::SurfaceWaterSides test_sides() {
    driver::SurfaceWaterSides s;
    s.uz_saverestore = [](bool save, bool restore) {
        if (restore) {
            log_line("restore");
        } else if (save) {
            log_line("save");
        }
    };
    s.uz_krv_count = [](int& n) {
        n = own_records();
        return true;
    };
    s.uz_krv_ids = [](std::span<int> ids) {
        for (int i = 0; i < own_records(); ++i) ids[static_cast<std::size_t>(i)] = kUnitOf[i];
        return true;
    };
    s.uz_get_fractions = [](std::span<const float> v, int n, std::span<const int> map, std::span<const int> off,
                            float nodata) { return take("fraction", v, n, map, off, nodata); };
    s.uz_put_sprinkling = [](std::span<float> out, float) { return put(out, kSprinkling); };
    s.uz_put_runon = [](std::span<float> out, float) { return put(out, kRunon); };
    s.sol_get_salt = [](std::span<const float> v, int n, std::span<const int> map, std::span<const int> off,
                        float nodata) { return take("salt", v, n, map, off, nodata); };
    s.sol_perform_iter = [] {};
    s.sol_put_salt = [](std::span<float> out, float) { return put(out, kSaltOut); };
    s.sol_finish_step = [](double) { log_line("end of surface-water step"); };
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    OSD_SET_ARGS(argc, argv);
    g_log = std::filesystem::current_path() / "sides.log";
    vesk::set_clock(std::make_unique<ShortPollClock>());
    driver::set_surface_water_sides(test_sides());
    return vesk_run_guarded([] { return DRIVER(); });
}
