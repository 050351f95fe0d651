#pragma once
// Rectangular parts of rasters and ASCII grids:
//  - VGFREADPART cuts a coordinate window out of a raster whose file is open
//    for direct access and makes the object a raster of just that window;
//  - VGFWRITEPART puts a raster part into the matching cells of a larger
//    raster file and widens that file's stored value range;
//  - ASCREAD / ASCREADDATA read a text grid of six header lines
//    (ncols, nrows, xll corner or centre, yll corner or centre, cell size,
//    no-data value; each a key word and a number) and then the values row by
//    row from the top, into a raster object.
// Messages go to standard output; none of these routines stops the run
// except through a failed write of a cell (the file layer's I/O report).
#include <string>

#include "vesk_vgf_lib.hpp"

namespace VESK_VGF {

// Reads the cells of VGF inside the window X1 (left), Y1 (bottom), X2
// (right), Y2 (top) and shrinks VGF to them: X holds the window's values
// (IXV 0), NCOL, NROW and the extent (and, IEQ 1, the edges) are the
// window's. A window reaching beyond the raster is clamped to it. Values come
// from the file open on IU (a cell that cannot be read gets NODATA); a raster
// whose file is not open but whose values are in X is cut in memory. False,
// VGF unchanged, when the window misses the raster or is reversed, or when
// the raster has neither an open file nor its values. VMIN, VMAX, NODATA and
// the file connection stay as they were.
bool VGFREADPART(VGFOBJECT& VGF, double X1, double Y1, double X2, double Y2);

// Writes the values of the part VGF (X, or V with IXV 1) into the cells of the
// target VGFT whose file is open for direct-access writing on VGFT.IU (as
// VGFREAD with IACCESS -1 leaves it), in the target's value size. The part's
// first and last cell centres fix its place; it must match the target's
// cells one to one. Part cells holding the part's NODATA are written as the
// target's NODATA. VMIN and VMAX of VGFT grow to the written values (NODATA
// excluded) and are written to records 8 and 9. False, writing nothing, when
// the part does not fit the target or has no values; a failed write ends the
// run with the I/O error report.
bool VGFWRITEPART(const VGFOBJECT& VGF, VGFOBJECT& VGFT);

// Reads the text grid FNAME into VGF (reset first): IPREC 4, equidistant
// square cells, values in X, VGFNAME, the date (JULDATE and its parts) and
// ILAY from the file name. False with console messages when the file cannot
// be opened or read; IU is 0 afterwards.
bool ASCREAD(VGFOBJECT& VGF, const std::string& FNAME);

// Reads header and values from the text grid open on VGF.IU, positioned at
// its first line. "XLLCENTER" / "YLLCENTER" keys (any case) give the centre
// of the lower-left cell, any other key its corner. False with a console
// message for IU <= 0, a header that is not six key-value pairs (a key that
// is a number, counts below 1 or a cell size of 0 or less included), memory
// that runs out, and a data block that is short or not numeric.
bool ASCREADDATA(VGFOBJECT& VGF);

}  // namespace VESK_VGF
