// The ASCII grid reader on a whole file.
#include "fuzz_support.hpp"
#include "vesk_vgf_extra.hpp"
#include "vesk_vgf_lib.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::enter_scratch();
    fuzz::write_file("r.asc", fuzz::as_text(data, size));
    VESK_VGF::VGFOBJECT o;
    fuzz::run([&] { VESK_VGF::ASCREAD(o, "r.asc"); });
    VESK_VGF::VGFDEALLOCATE(o, 1);
    return 0;
}
