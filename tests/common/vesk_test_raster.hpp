#pragma once
// Rasters written for the tests through the raster library: a grid of square
// cells from the origin, each cell's value from a function of its column
// and row.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "vesk_grid_raster.hpp"

namespace vesk_test {

// ncol × nrow cells of side `cell`, no data -9999, 4-byte values, written in
// the given write mode (the library's mode is put back afterwards).
inline void write_grid_raster(const std::string& file, int ncol, int nrow, double cell,
                              const std::function<double(int, int)>& value, int mode) {
    ASSERT_TRUE(grid_raster_written(file, ncol, nrow, cell, value, mode)) << file;
}

}  // namespace vesk_test
