// The scaled read: a raster (header only, or loaded) laid onto a small model
// grid over its own extent with the upscaling code the input's size picks.
#include <cmath>

#include "fuzz_support.hpp"
#include "vesk_vgf_lib.hpp"
#include "vesk_vgf_scale.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::enter_scratch();
    fuzz::write_file("r.vgf", fuzz::as_text(data, size));
    VESK_VGF::VGFOBJECT src;
    VESK_VGF::VGFOBJECT model;
    fuzz::run([&] {
        if (!VESK_VGF::VGFREAD(src, "r.vgf", size % 3 == 0 ? 1 : 0)) return;
        model.NCOL = 5;
        model.NROW = 4;
        model.IEQ = 0;
        model.XMIN = src.XMIN;
        model.YMIN = src.YMIN;
        model.DX = (src.XMAX - src.XMIN) / 5.0;
        model.DY = (src.YMAX - src.YMIN) / 4.0;
        model.XMAX = model.XMIN + 5.0 * model.DX;
        model.YMAX = model.YMIN + 4.0 * model.DY;
        const int up = static_cast<int>(size % 11) + 1;
        const int down = static_cast<int>(size / 11 % 2);
        VESK_VGF::VGFREADSCALE(src, model, up, down);
    });
    VESK_VGF::VGFDEALLOCATE(src, 1);
    VESK_VGF::VGFDEALLOCATE(model, 1);
    return 0;
}
