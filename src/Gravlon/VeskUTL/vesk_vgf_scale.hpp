#pragma once
// Laying a raster onto a model grid (the scaled read), the smoothing of a
// downscaled result, and the geometry and single-cell file access of raster
// cells.
//
// Cells are addressed by row (1 = top row, along YMAX) and column (1 = left
// column, along XMIN). A raster "with an open file" was read header-only
// (VGFREAD with IACCESS 0 or -1): its values stay in the file on unit IU,
// one value per record of IPREC bytes.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "vesk_vgf_lib.hpp"

namespace VESK_VGF {

// Upscaling codes of the scaled read.
inline constexpr int SCALE_BOUNDARY = 1;      // last negative, else first positive, else 0 (NODATA is 0)
inline constexpr int SCALE_MEAN = 2;          // arithmetic mean of the valid values
inline constexpr int SCALE_GEOMEAN = 3;       // geometric mean of the positive values
inline constexpr int SCALE_SUM = 4;           // sum of the valid values
inline constexpr int SCALE_SUMAREA = 5;       // sum, scaled by cell area / block area
inline constexpr int SCALE_HARMONIC = 6;      // harmonic mean of the valid values (0 is refused)
inline constexpr int SCALE_MOSTFREQ = 7;      // most frequent value
inline constexpr int SCALE_HARMBLOCK = 8;     // harmonic mean over the whole block
inline constexpr int SCALE_PERCENTILE = 9;    // percentile PERC
inline constexpr int SCALE_ZONEFRACTION = 10; // most frequent class with its mean fraction
inline constexpr int SCALE_BLOCKMEAN = 11;    // sum of the valid values / cells in the block

// --- Scaled read -------------------------------------------------------------

// What the scaled read refuses of the source's values besides a value no
// harmonic mean can take. A raster of model input holds numbers and its
// no-data value, and a value that is no number (NaN, an infinity) stops the
// run naming the raster and its cell (status 1); other callers lay any value
// as it is.
enum class SourceValues { Any, Numbers };

// Lays the source VGFC onto the target grid VGFM (NCOL, NROW, IEQ, extent,
// DX/DY or SX/SY): every target cell gets the value of the block of source
// cells it covers, reduced with upscaling code SCLTYPE_UP (1..11); with
// SCLTYPE_DOWN = 1 a target whose cells came out smaller than their blocks is
// smoothed afterwards (VGFSMOOTH). PERC is the percentile of code 9 (default
// 50).
//
// The source's values come from its X (when allocated with NCOL x NROW
// values) or from its open file. A target that already holds X(NCOL, NROW)
// uses it as a mask: cells holding the source's NODATA keep it and are not
// computed. Afterwards the target holds X, the source's NODATA and SX/SY.
//
// A source that does not cover the target, or a code out of range, prints the
// error report and stops the run (status 1); so does a harmonic mean (codes 6
// and 8) that meets a value of 0, or one whose reciprocal is no
// single-precision number, naming its row and column. False (without a message of its
// own) when the target's arrays or the edges cannot be allocated.
bool VGFREADSCALE(VGFOBJECT& VGFC, VGFOBJECT& VGFM, int SCLTYPE_UP, int SCLTYPE_DOWN,
                  std::optional<double> PERC = std::nullopt, SourceValues VALUES = SourceValues::Any);

// Receives row irow (1 = top) of the target's values, NCOL of them, as the
// scaled read finishes it; false ends the read.
using RowSink = std::function<bool(int irow, const double* values)>;

// The scaled read of VGFREADSCALE handing the target's rows, top to bottom,
// to rows instead of leaving them in the target's X, for a caller that takes
// the values into an array of its own. The values and every other result are
// those of VGFREADSCALE. Rows are handed on as they are laid, and X is not
// made, unless the target's X is a mask or the whole result is smoothed
// afterwards; then X is filled and smoothed first and handed on from there.
// True also when rows ended the read.
bool VGFREADSCALE_ROWS(VGFOBJECT& VGFC, VGFOBJECT& VGFM, int SCLTYPE_UP, int SCLTYPE_DOWN, const RowSink& rows,
                       std::optional<double> PERC = std::nullopt, SourceValues VALUES = SourceValues::Any);

// The value of the block of source rows IR1..IR2 and columns IC1..IC2 under
// upscaling code SCLTYPE. XTMP and FTMP are work arrays (grown when a block
// needs more room than they have). With IDOWN = 1 a one-cell block gives its
// cell's value as it is. A block without a counted cell gives NODATA.
void VGFGETBLOCKVALUE(const VGFOBJECT& VGF, int SCLTYPE, int IR1, int IR2, int IC1, int IC2,
                      std::vector<double>& XTMP, std::vector<double>& FTMP, double PERC, double& VALUE,
                      int IDOWN);

// --- Smoothing ---------------------------------------------------------------

// Replaces every target value that is not the target's NODATA by the
// interpolation (window of IINT points, 4 = bilinear) of a table at the
// source cell centres around the target: the target's values where a centre
// lies on the target, the source's own values in the margin. Both rasters
// must hold their edges SX/SY.
void VGFSMOOTH(const VGFOBJECT& VGFC, VGFOBJECT& VGFM, int IINT);

// --- Cell geometry -----------------------------------------------------------

// An equidistant raster gets SX(0:NCOL) from XMIN in steps of DX and
// SY(0:NROW) from YMAX in steps of -DY (running sums); a non-equidistant one
// keeps its edges. False with a message when the edges cannot be allocated.
bool VGFFILLSXSY(VGFOBJECT& VGF);
// Lower-left (X1, Y1) and upper-right (X2, Y2) corner of cell (IROW, ICOL);
// the outputs are left alone for an IEQ other than 0 and 1.
void VGFGETEDGE(const VGFOBJECT& VGF, int IROW, int ICOL, double& X1, double& Y1, double& X2, double& Y2);
// Area of cell (ICOL, IROW) (column first) in single precision.
float VGFGETAREA(const VGFOBJECT& VGF, int ICOL, int IROW);

// --- Single cells in the raster's file ----------------------------------------

// Record number of cell (IROW, ICOL) in the raster's file.
std::int64_t VGFCELLRECORD(const VGFOBJECT& VGF, int IROW, int ICOL);
// The value of cell (IROW, ICOL) read from the open file; NODATA when it
// cannot be read. Row and column are not checked against the grid.
double VGFGETVAL(const VGFOBJECT& VGF, int IROW, int ICOL);
// The same as a 4-byte real; the result is the status of the read (0: VAL
// holds the value; otherwise VAL is unchanged).
int VGFGETVAL_CHECK(const VGFOBJECT& VGF, int IROW, int ICOL, float& VAL);
// Overwrites the record of cell (IROW, ICOL) in the file (open read-write)
// with VAL (rounded to 4 bytes for a 4-byte raster). A failed write ends the
// run with the file layer's error report. The stored value range is not
// updated.
void VGFPUTVAL(const VGFOBJECT& VGF, int IROW, int ICOL, double VAL);

}  // namespace VESK_VGF
