// The raster reader on a whole file: header, edges, values and comment read
// in one pass (stream access).
#include "fuzz_support.hpp"
#include "vesk_vgf_lib.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::enter_scratch();
    fuzz::write_file("r.vgf", fuzz::as_text(data, size));
    VESK_VGF::VGFOBJECT o;
    fuzz::run([&] { VESK_VGF::VGFREAD(o, "r.vgf", 1); });
    VESK_VGF::VGFDEALLOCATE(o, 1);
    return 0;
}
