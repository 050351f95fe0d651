#pragma once
// The raster cell of an SVAT, shared by the raster writers.

namespace vdx::prnvgf_detail {

// Column C, row R and layer L (-1, 0 or 1) of local SVAT I; false when it
// lies in no cell.
bool prnvgf_cell(int i, int& c, int& r, int& l);
// Every value of the variable grid set to no-data.
void prnvgf_fill_nodata();

}  // namespace vdx::prnvgf_detail
