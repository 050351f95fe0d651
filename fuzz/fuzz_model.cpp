// A whole model with one of its input files replaced by the fuzzer's bytes,
// run through the driver inside this process. Each target is this file
// built with three definitions: the folder of the model it starts from
// (VESK_FUZZ_MODEL, one of the test models or a template below fuzz/models),
// the file that takes the bytes (VESK_FUZZ_FILE, relative to that folder, so
// it may lie in a subfolder) and the command line after the program's name
// (VESK_FUZZ_ARGS, blank-separated). VESK_FUZZ_BINARY marks a file that
// holds no names (an unformatted state file). VESK_FUZZ_STOP_STEP, when
// set, ends each run as soon as the damaged file has been read and checked:
// 0 once the simulation is set up, N after flow step N has read its
// period's input (a file whose checks run at the first step's end is given
// the next step); without it the model runs to its end, for the readers
// whose faults show only in what the run does with them. Solving the model
// costs a hundred times what reading it does under the sanitizers, and
// valid input is not what the target tries. The model's other files and
// subfolders are copied once into the scratch folder; every run writes the
// damaged file afresh and
// starts the program from the beginning, as a user's run would. A refusal
// (any exit status) is an ordinary outcome; a crash, a sanitizer report, a
// hang or memory beyond the fuzzer's limit is a finding.
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "driver.hpp"
#include "fuzz_model_frame.hpp"
#include "fuzz_support.hpp"
#include "kaplex_data.hpp"
#include "osd.hpp"
#include "tervik.hpp"
#include "vesk_clock.hpp"
#include "vesk_main_guard.hpp"
#include "vesk_stop.hpp"

namespace fs = std::filesystem;

// The model data of a run stays allocated until the next run sets up its
// own, as in the program, so the leak check at the end of an input would
// report what the next run frees; short allocation stacks keep the run fast.
// A damaged file may declare a valid but huge grid: the run meets a machine
// of the fuzzer's size and ends in the program's stop for memory.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0:malloc_context_size=2:" VESK_FUZZ_MACHINE_OPTIONS;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::enter_scratch();
    // A run of a components file works in the folders its components name
    // and a stop leaves it there; every run starts from the model's folder.
    static const fs::path scratch = fs::current_path();
    std::error_code ec;
    fs::current_path(scratch, ec);
    fuzz::copy_model_once(VESK_FUZZ_MODEL);
    static const bool clock_set = [] {
        vesk::set_clock(std::make_unique<fuzz::NoWaitClock>());
        return true;
    }();
    (void)clock_set;
#ifdef VESK_FUZZ_STOP_STEP
    static const bool observer_set = [] {
        driver::set_read_observer([](int step) {
            if (step >= VESK_FUZZ_STOP_STEP) throw vesk::VeskStop(0, "");
        });
        return true;
    }();
    (void)observer_set;
#endif
    const std::string_view text = fuzz::as_text(data, size);
#ifndef VESK_FUZZ_BINARY
    if (!fuzz::stays_inside(text)) return 0;
#endif
    fuzz::write_file(VESK_FUZZ_FILE, text);
    // A stop inside the unsaturated zone leaves its calling protocol where
    // the run ended, and the reader of the crop files remembers the files it
    // parsed (to recover them from their temporary copies); the process then
    // ends in the program, here the next run starts as a fresh process would.
    vdx::tervik_protocol_reset();
    kaplex::engine() = kaplex::EngineState{};
    OSD_SET_ARGS(fuzz::command_line(VESK_FUZZ_ARGS));
    (void)vesk_run_guarded([] { return DRIVER(); });
    fio::close_all();
    return 0;
}
