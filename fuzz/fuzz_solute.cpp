// The solute model's inputs (the parameter and range files, the boundary
// and start concentrations), read by the solute model's set-up as the
// post-processor calls it: DEKANTO task 1 reads the compartment count,
// creates the per-unit arrays, takes the post-processor's compartments and
// reads the files. The coupled model (VESK_FUZZ_MODEL) is set up once
// through the driver; from inside its run, once the solute model has been
// set up, libFuzzer's loop (LLVMFuzzerRunDriver) writes each input over the
// damaged file (VESK_FUZZ_FILE) and runs the set-up task again on it. The
// post-processor's units, grid and tables stay as the model made them; the
// units a run of the task opens are closed after it, and the task itself
// creates its arrays and state anew, so that inputs do not see each other.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dekanto_data.hpp"
#include "driver.hpp"
#include "fuzz_model_frame.hpp"
#include "fuzz_support.hpp"
#include "osd.hpp"
#include "postvdx.hpp"
#include "postvdx_data.hpp"
#include "vesk_clock.hpp"
#include "vesk_main_guard.hpp"

extern "C" int LLVMFuzzerRunDriver(int* argc, char*** argv, int (*cb)(const std::uint8_t* data, std::size_t size));

namespace {

namespace fs = std::filesystem;

int g_argc = 0;
char** g_argv = nullptr;
fs::path g_folder;                // where the solute model reads its files
std::vector<int> g_model_units;  // the units the set-up model keeps open

int one_input(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::as_text(data, size);
    if (!fuzz::stays_inside(text)) return 0;
    std::error_code ec;
    const fs::path back = fs::current_path(ec);
    fs::current_path(g_folder, ec);
    fuzz::write_file(fs::path(VESK_FUZZ_FILE).filename().string(), text);
    const postvdx::PVDXDRIVER_T& d = postvdx::pvdxdriver();
    try {
        int ierr = 0;
        postvdx::DEKANTO(1, 9999, 9999, d.DKTCOMP, d.IYEAR, d.IMONTH, d.IDAY, d.IHOUR, d.IMINUTE, d.ISECOND, ierr);
    } catch (const vesk::VeskStop&) {
    }
    fuzz::close_units_since(g_model_units);
    fs::current_path(back, ec);
    return 0;
}

}  // namespace

extern "C" const char* __asan_default_options() { return "detect_leaks=0:malloc_context_size=2"; }

int main(int argc, char** argv) {
    g_argc = argc;
    g_argv = argv;
    // libFuzzer keeps its logs and relative paths in the folder it was
    // started in; the model is set up in the scratch folder.
    static const fs::path started_in = fs::current_path();
    fuzz::enter_scratch();
    fuzz::copy_model_once(VESK_FUZZ_MODEL);
    g_folder = fs::current_path() / fs::path(VESK_FUZZ_FILE).parent_path();
    vesk::set_clock(std::make_unique<fuzz::NoWaitClock>());
    driver::set_read_observer([](int) {
        if (dekanto::dekantovar().NUCP < 1) return;
        g_model_units = fio::open_units();
        std::error_code ec;
        fs::current_path(started_in, ec);
        std::exit(LLVMFuzzerRunDriver(&g_argc, &g_argv, one_input));
    });
    OSD_SET_ARGS(std::vector<std::string>{"veskflux", "-components", "model.cmp"});
    const int status = vesk_run_guarded([] { return DRIVER(); });
    std::fprintf(stderr, "the template model ended (status %d) before its solute model was set up\n", status);
    return 1;
}
