// A whole model with one of its input files replaced by the fuzzer's bytes,
// run through the driver inside this process. Each target is this file
// built with three definitions: the folder of the model it starts from
// (VESK_FUZZ_MODEL, one of the test models), the file that takes the bytes
// (VESK_FUZZ_FILE) and the command line after the program's name
// (VESK_FUZZ_ARGS, blank-separated). The model's other files are copied once
// into the scratch folder; every run writes the damaged file afresh and
// starts the program from the beginning, as a user's run would. A refusal
// (any exit status) is an ordinary outcome; a crash, a sanitizer report, a
// hang or memory beyond the fuzzer's limit is a finding.
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "driver.hpp"
#include "fuzz_support.hpp"
#include "osd.hpp"
#include "vesk_main_guard.hpp"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> command_line() {
    std::vector<std::string> args{"veskflux"};
    std::istringstream words(VESK_FUZZ_ARGS);
    for (std::string w; words >> w;) args.push_back(w);
    return args;
}

void copy_model_once() {
    static const bool done = [] {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(VESK_FUZZ_MODEL, ec))
            if (e.is_regular_file()) fs::copy_file(e.path(), e.path().filename(), fs::copy_options::overwrite_existing, ec);
        return true;
    }();
    (void)done;
}

}  // namespace

// The model data of a run stays allocated until the next run sets up its
// own, as in the program, so the leak check at the end of an input would
// report what the next run frees; short allocation stacks keep the run fast.
extern "C" const char* __asan_default_options() { return "detect_leaks=0:malloc_context_size=2"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::enter_scratch();
    copy_model_once();
    const std::string_view text = fuzz::as_text(data, size);
    // Every name the damaged file gives must stay inside the scratch folder:
    // a path with a separator could read a device or write anywhere on the
    // machine, which no run of a model in its own folder does.
    if (text.find('/') != std::string_view::npos || text.find('\\') != std::string_view::npos) return 0;
    fuzz::write_file(VESK_FUZZ_FILE, text);
    OSD_SET_ARGS(command_line());
    (void)vesk_run_guarded([] { return DRIVER(); });
    fio::close_all();
    return 0;
}
