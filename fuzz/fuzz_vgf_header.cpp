// The raster reader on the header only (direct access), then the cells at
// the corners and the centre fetched from the file by record number.
#include "fuzz_support.hpp"
#include "vesk_vgf_lib.hpp"
#include "vesk_vgf_scale.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::enter_scratch();
    fuzz::write_file("r.vgf", fuzz::as_text(data, size));
    VESK_VGF::VGFOBJECT o;
    fuzz::run([&] {
        if (!VESK_VGF::VGFREAD(o, "r.vgf", 0)) return;
        const int rows[] = {1, o.NROW / 2 + 1, o.NROW};
        const int cols[] = {1, o.NCOL / 2 + 1, o.NCOL};
        float v = 0.0f;
        for (int r : rows) {
            for (int c : cols) {
                if (r >= 1 && c >= 1) VESK_VGF::VGFGETVAL_CHECK(o, r, c, v);
            }
        }
    });
    VESK_VGF::VGFDEALLOCATE(o, 1);
    return 0;
}
