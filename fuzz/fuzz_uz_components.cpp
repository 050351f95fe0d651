// The components file of a coupled model: the bytes are the file that
// "-components" names, read and checked by the driver's start-up (its
// records, their folders and the flow command of the GRAVLON record, the
// estimation switch and the run mode they make). Each run ends there: the
// models it switches on have targets of their own. The template
// (VESK_FUZZ_MODEL) is copied into the scratch folder once, so the folders
// and the name file a valid record names are there.
#include <cstddef>
#include <cstdint>

#include "fuzz_driver_start.hpp"

extern "C" const char* __asan_default_options() {
    return "detect_leaks=0:malloc_context_size=2:" VESK_FUZZ_MACHINE_OPTIONS;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto steps = [](driver_detail::DriverState& D) {
        driver_detail::first_word(D);
        driver_detail::components_file(D);
        driver_detail::parameter_estimation_switch(D);
        driver_detail::run_mode(D);
    };
    return fuzz::start_up_input(data, size, "model.cmp", {"veskflux", "-components", "model.cmp"}, steps);
}
