// The value a raster the run wrote holds at a world point: for tests that
// compare a model's point output with its head rasters.
#pragma once

#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>

#include "vesk_vgf_lib.hpp"

namespace modeltest {

inline double raster_value_at(const std::filesystem::path& file, double x, double y) {
    VESK_VGF::VGFOBJECT v;
    VESK_VGF::VGFNULLIFY(v);
    EXPECT_TRUE(std::filesystem::exists(file)) << file;
    if (!std::filesystem::exists(file) || !VESK_VGF::VGFREAD(v, file.string(), 1)) return std::nan("");
    const int col = static_cast<int>(std::floor((x - v.XMIN) / v.DX)) + 1;
    const int row = static_cast<int>(std::floor((v.YMAX - y) / v.DY)) + 1;
    // A point off the raster has no value: reading it would read whatever
    // lies beside the raster's storage.
    const bool inside = col >= 1 && col <= v.NCOL && row >= 1 && row <= v.NROW;
    EXPECT_TRUE(inside) << "(" << x << ", " << y << ") lies off " << file;
    const double h = inside ? v.X(col, row) : std::nan("");
    VESK_VGF::VGFDEALLOCATEX(v);
    return h;
}

}  // namespace modeltest
