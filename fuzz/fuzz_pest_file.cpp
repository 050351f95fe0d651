// The estimation input of "-vpest": the bytes are the estimation file,
// read by PEST1INIT in its file form as the driver calls it before the first
// simulation, with the flow model's array reader for the zone arrays. The
// measurement files and rasters of the estimation model (VESK_FUZZ_MODEL)
// are copied into the scratch folder once; every input starts from a fresh
// estimation state, without the zone dump and the logs of the input before
// it, as a run in its own folder would.
#include <filesystem>
#include <string>

#include "driver_state.hpp"
#include "fuzz_model_frame.hpp"
#include "fuzz_support.hpp"
#include "tsvar.hpp"
#include "vesk_pest_zor.hpp"

namespace {
constexpr int kList = 7;
}  // namespace

extern "C" const char* __asan_default_options() {
    return "detect_leaks=0:malloc_context_size=2:" VESK_FUZZ_MACHINE_OPTIONS;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::enter_scratch();
    fuzz::copy_model_once(VESK_FUZZ_MODEL);
    static const bool wired = [] {
        driver_detail::wire_estimation();
        return true;
    }();
    (void)wired;
    const std::string_view text = fuzz::as_text(data, size);
    if (!fuzz::stays_inside(text)) return 0;
    ZOR_PEST::PEST_RESET();
    TSVAR::IIPF = 0;
    TSVAR::TS.clear();
    TSVAR::IUCOLLECT = 0;
    TSVAR::NCOLLECT = 0;
    std::error_code ec;
    std::filesystem::remove("PARAM_DUMP_VPEST.DAT", ec);
    std::filesystem::remove_all("pest", ec);
    fuzz::write_file("model.pst", text);
    fuzz::run_within_memory([] {
        fio::OpenSpec spec;
        spec.status = fio::Status::Replace;
        spec.action = fio::Action::Write;
        if (fio::open(kList, "model.lst", spec) != 0) std::abort();
        VESK_VGF::VGFOBJECT grid;
        ZOR_PEST::PEST1INIT(1, "model.pst", kList, ".", ".", grid, 0);
    });
    return 0;
}
