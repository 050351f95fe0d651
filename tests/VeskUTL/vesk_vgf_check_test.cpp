// The checks of a raster of model input: a header its own fields or its
// file's size contradict, and a value that is no number, stop the run naming
// the file and the key, the counts or the cell; a good raster, also one with
// a comment block, passes.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "vesk_vgf_check.hpp"
#include "vesk_vgf_lib.hpp"
#include "vesk_vgf_testutil.hpp"

namespace {

using namespace vgftest;
using VESK_VGF::VGFOBJECT;

// The fields of a 4-byte raster of 3 x 2 cells over 0..60 x 90..100 (cells
// of 20 by 5), and what follows its values.
struct Raster {
    float xmax = 60.0f, nodata = -1.0f;
    std::uint8_t ieq = 0;
    std::vector<float> sizes{20.0f, 5.0f};  // DX and DY, or the widths and heights
    std::vector<float> values{1, 2, 3, 4, 5, 6};
    std::vector<float> after;               // bytes after the values, as floats
    bool comment = false;                   // a comment block of one word after the values
};

std::vector<std::uint8_t> bytes_of(const Raster& r) {
    Bytes b;
    b.put<std::int32_t>(1271).put<std::int32_t>(3).put<std::int32_t>(2);
    b.put(0.0f).put(r.xmax).put(90.0f).put(100.0f).put(1.0f).put(6.0f).put(r.nodata);
    b.raw({r.ieq, 0, 0, 0});
    for (float v : r.sizes) b.put(v);
    for (float v : r.values) b.put(v);
    for (float v : r.after) b.put(v);
    if (r.comment) b.put<std::int32_t>(1).put<std::int32_t>(1).text("note");
    return b.b;
}

class VgfCheck : public Scratch {
protected:
    // Reads the raster with IACCESS and checks it.
    StopOutcome checked(const Raster& r, int iaccess) {
        write_bytes(path("in.vgf"), bytes_of(r));
        VGFOBJECT v;
        EXPECT_TRUE(VESK_VGF::VGFREAD(v, path("in.vgf"), iaccess));
        const StopOutcome o = run_captured([&] { VESK_VGF::VGFCHECKINPUT(v); });
        VESK_VGF::VGFDEALLOCATE(v);
        return o;
    }
};

TEST_F(VgfCheck, AGoodRasterPassesWithOrWithoutAComment) {
    for (bool comment : {false, true}) {
        Raster r;
        r.comment = comment;
        for (int iaccess : {0, 1}) {
            const StopOutcome o = checked(r, iaccess);
            EXPECT_FALSE(o.stopped) << comment << " " << iaccess << ": " << o.message;
        }
    }
}

TEST_F(VgfCheck, AHeaderOrFileThatCannotBeWhatItSaysStopsNamingIt) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::string what;
        std::function<void(Raster&)> damage;
        int iaccess;
        int status;
        std::string says;
    };
    const std::vector<Case> cases{
        {"no-data value NaN", [&](Raster& r) { r.nodata = nan; }, 0, 1, "gives NODATA = NaN: it must be a number"},
        {"extent upside down", [](Raster& r) { r.xmax = 0.0f; }, 0, 1,
         "gives XMAX = 0: the east edge must lie east of XMIN = 0"},
        {"cell width 0", [](Raster& r) { r.sizes[0] = 0.0f; }, 0, 1, "gives DX = 0: a cell width must be larger than 0"},
        {"cell height NaN", [&](Raster& r) { r.sizes[1] = nan; }, 1, 1, "gives DY = NaN: a cell height must be larger"},
        {"cells short of the extent", [](Raster& r) { r.sizes[0] = 10.0f; }, 0, 1,
         "gives DX = 10: its NCOL = 3 columns from XMIN = 0 end at 30, not at XMAX = 60"},
        {"a width of 0",
         [](Raster& r) {
             r.ieq = 1;
             r.sizes = {20.0f, 0.0f, 40.0f, 5.0f, 5.0f};
         },
         0, 1, "the width of column 2 is 0, not larger than 0"},
        {"widths past the extent",
         [](Raster& r) {
             r.ieq = 1;
             r.sizes = {20.0f, 20.0f, 30.0f, 5.0f, 5.0f};
         },
         1, 1, "its 3 column widths from XMIN = 0 end at 70, not at XMAX = 60"},
        {"one value short", [](Raster& r) { r.values.pop_back(); }, 0, 2,
         "holds 5 values where its header (NCOL 3, NROW 2) counts 6"},
        {"values beyond the header", [](Raster& r) { r.after = {7.0f, 8.0f}; }, 0, 2,
         "holds 8 bytes after the 6 values that its header (NCOL 3, NROW 2) counts, and they are no comment block"},
        {"a value NaN in memory", [&](Raster& r) { r.values[1] = nan; }, 1, 1, "at column 2, row 1 is NaN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Raster r;
        c.damage(r);
        const StopOutcome o = checked(r, c.iaccess);
        EXPECT_TRUE(o.stopped);
        EXPECT_EQ(o.status, c.status);
        EXPECT_NE(o.message.find(c.says), std::string::npos) << o.message;
        EXPECT_NE(o.message.find(path("in.vgf")), std::string::npos) << o.message;
        EXPECT_EQ(o.file, path("in.vgf"));
    }
}

}  // namespace
