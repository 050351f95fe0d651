// The window read: a header-only raster cut to the middle of its extent (or
// to a window the last 32 bytes of the input place), values from the file.
#include <cmath>
#include <cstring>

#include "fuzz_support.hpp"
#include "vesk_vgf_extra.hpp"
#include "vesk_vgf_lib.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::enter_scratch();
    fuzz::write_file("r.vgf", fuzz::as_text(data, size));
    VESK_VGF::VGFOBJECT o;
    fuzz::run([&] {
        if (!VESK_VGF::VGFREAD(o, "r.vgf", size % 2 == 0 ? 0 : -1)) return;
        double w[4] = {o.XMIN + 0.25 * (o.XMAX - o.XMIN), o.YMIN + 0.25 * (o.YMAX - o.YMIN),
                       o.XMAX - 0.25 * (o.XMAX - o.XMIN), o.YMAX - 0.25 * (o.YMAX - o.YMIN)};
        if (size >= 64 && data[0] % 3 == 0) std::memcpy(w, data + size - 32, 32);
        VESK_VGF::VGFREADPART(o, w[0], w[1], w[2], w[3]);
    });
    VESK_VGF::VGFDEALLOCATE(o, 1);
    return 0;
}
