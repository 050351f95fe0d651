#pragma once
// Grid fields of time-dependent records and the ASCII raster reader.
#include <string>

#include "tvk_data.hpp"

namespace vdx {

// Classifies a grid field: "==" (previous values) and the no-value words give
// ISFILE false and -9999; a number gives ISFILE false and its value; any other
// text is a file name (ISFILE true, value -9999).
void GRIDSTRING(const std::string& FIELD, bool& ISFILE, float& VALUE);
// Reads the ASCII raster FNAME into GRID(1..NROW, 1..NCOL), checking the
// header counts. IERR 0, or -1 after a message (the info log is then closed).
void READGRID(int& IUNIT, const std::string& FNAME, int NROW, int NCOL, RArr2& GRID, int& IERR);

}  // namespace vdx
