// The components file of a coupled model: the bytes are the file that
// "-components" names, read and checked by the driver's start-up (its
// records, their folders and the flow command of the GRAVLON record, the
// estimation switch and the run mode they make). Each run ends there: the
// models it switches on have targets of their own. The template
// (VESK_FUZZ_MODEL) is copied into the scratch folder once, so the folders
// and the name file a valid record names are there.
#include <filesystem>

#include "fuzz_driver_start.hpp"
#include "fuzz_model_frame.hpp"
#include "fuzz_support.hpp"

// A machine of the fuzzer's size: a block beyond a quarter of a gigabyte is
// refused by the allocator, and the program stops as it does on any machine
// that cannot give the memory a valid but huge grid asks for.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0:malloc_context_size=2:allocator_may_return_null=1:max_allocation_size_mb=256";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::enter_scratch();
    static const std::filesystem::path scratch = std::filesystem::current_path();
    std::error_code ec;
    std::filesystem::current_path(scratch, ec);
    fuzz::copy_model_once(VESK_FUZZ_MODEL);
    const std::string_view text = fuzz::as_text(data, size);
    if (!fuzz::stays_inside(text)) return 0;
    fuzz::write_file("model.cmp", text);
    fuzz::run_within_memory([] {
        driver_detail::DriverState D;
        fuzz::fresh_start(D, {"veskflux", "-components", "model.cmp"});
        driver_detail::first_word(D);
        driver_detail::components_file(D);
        driver_detail::parameter_estimation_switch(D);
        driver_detail::run_mode(D);
    });
    return 0;
}
