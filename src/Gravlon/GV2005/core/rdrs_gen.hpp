#pragma once
// GEN polygon and line files: shapes of points, in text or binary form, cut
// into the cells of the line-coded barrier grid they cross.
#include <string>

#include "vesk_array.hpp"

namespace RDRS_GEN {
// Per cell crossed by a line: 1 column, 2 row, 3 shape number, 4 corner code
// of the piece (1 NW, 2 NE, 3 SE, 4 SW), 5 level x 100 truncated (layer
// argument 0 only). Allocated only when a cell was found.
inline vesk::Array<int, 2> GENCELLS;  // (cells, 5)
// (0:shapes) cumulative cell count: the cells of shape s follow entry s-1 up
// to entry s.
inline vesk::Array<int, 1> GENSHAPEIDX;
}  // namespace RDRS_GEN

// Opens FNAME on a new unit IU; ITEXT 1 for the text form, 0 for binary.
bool POLYGON_UTL_OPENGEN(const std::string& FNAME, int& ITEXT, int& IU);
// Read the open unit into the cell table; ILAY 0: points carry a level.
bool RDRS_RDDATA_GEN_BINAIR(const std::string& FNAME, int IU, int IOUT, int ILAY);
bool RDRS_RDDATA_GEN_ASCII(const std::string& FNAME, int IU, int IOUT, int ILAY);
// The whole gen branch: 0, -20 (grid not prepared or file not opened) or -14
// (read failure).
int RDRS_RDDATA_GEN(const std::string& FNAME, int IOUT, int ILAY);
