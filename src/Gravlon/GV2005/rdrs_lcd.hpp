#pragma once
// Line-coded barriers: barrier lists given as polyline files laid onto the
// cell faces of the grid, merged per layer, and written back as per-layer
// export files.
#include <string>

#include "vesk_array.hpp"

// Reads a line-coded barrier list from unit IU (positioned after its "LCD"
// record) and replaces BARLIST (NVAL rows) by one entry per merged face;
// NBARIN and NBARCAP return their number.
void RDLCD(int& NBARIN, vesk::Array<float, 2>& BARLIST, int IBARFST, int NVAL, int& NBARCAP, int IU, int IOUT,
           const std::string& LABEL, int NCOL, int NROW, int NLAY);
