// A run file whose estimation block "(pst)" follows its modules: the bytes
// are the run file, translated by the driver's start-up into the name file
// and package files of the flow model, the estimation block read on the way.
// Each run ends once the translation is done; the flow model the
// translation writes is not run (its readers have targets of their own).
// The template's rasters and measurement files (VESK_FUZZ_MODEL) are copied
// into the scratch folder once.
#include <cstddef>
#include <cstdint>

#include "fuzz_driver_start.hpp"

extern "C" const char* __asan_default_options() {
    return "detect_leaks=0:malloc_context_size=2:" VESK_FUZZ_MACHINE_OPTIONS;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz::start_up_input(data, size, "strip.run", {"veskflux", "strip.run"}, [](driver_detail::DriverState& D) {
        driver_detail::first_word(D);
        driver_detail::parameter_estimation_switch(D);
    });
}
