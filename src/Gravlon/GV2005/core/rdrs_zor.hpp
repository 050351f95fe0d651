#pragma once
// Data of the raster, point and polygon input and of the derived list input:
// the no-data value of raster- and point-derived arrays, the point tables
// that point files fill and the derived list input consumes, and the mask through which the later columns
// of a derived item are read only where its first column has data.
#include <span>
#include <string>

#include "vesk_array.hpp"

namespace RDRSMODULE {

// Cells holding it are skipped by the file operators and by the packages.
inline float RDRSNODATA = -9999.0f;

// The raster the last array read laid onto the grid (trimmed name), so that
// a reader can name it when the array's values are refused.
inline std::string RDRSLASTRASTER;

}  // namespace RDRSMODULE

namespace GCDMODULE {

// One point table: for point p, PTDATA(1,p) the model row, (2,p) the column,
// (3,p) the value and, with layer argument 0, (4,p) and (5,p) the top and
// the bottom of the screen.
struct LISTTYPE {
    int NPTS = 0;
    vesk::Array<float, 2> PTDATA;  // (file columns, file rows)
};

// (item, input column) of the derived list being read; the point reader
// writes to GCDLISTS(IGCD, IGCDCOL), which exists only while the derived
// list input reads its items.
inline vesk::Array<LISTTYPE, 2> GCDLISTS;
inline int IGCD = 0;
inline int IGCDCOL = 0;

// Pre-fill of the model raster: while LGCDMASK is on, raster cells whose
// mask value is RDRSNODATA are not computed.
inline vesk::Array<float, 2> GCDMASK;  // (NUMCOL, NUMROW) of grid 1
inline bool LGCDMASK = false;

// The grid column of the derived list being read from a point file while
// it holds no values (it stands for a column without data); empty
// otherwise.
inline std::span<float> GCDUNSET;

// Column order of derived lists: list value column j takes input column
// GCDCOLORD(j).
inline int GCDCOLORD[10] = {2, 1, 3, 4, 5, 6, 7, 8, 9, 10};

}  // namespace GCDMODULE
