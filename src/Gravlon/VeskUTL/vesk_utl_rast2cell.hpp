#pragma once
// Preparing raster data for the model grid: the raster columns and rows under
// each model column and row, factors applied outside the no-data cells, and a
// comparison of doubles within one unit of double precision.
//
// Edge arrays hold entry k at index k: XEDGE(0..NCOL) rising from the model's
// left edge, YEDGE(0..NROW) falling from its top edge. 2-D arrays X(NCOL,
// NROW) run column fastest, row 1 at the top: X(ICOL, IROW) lives at
// X[(ICOL-1) + (IROW-1)*NCOL].
#include <span>

#include "vesk_array.hpp"

namespace VESK_UTL {

// For every model column i, PDELR(1,i)..PDELR(2,i) are the raster columns the
// column overlaps with a positive width; PDELC(1,i)..PDELC(2,i) the same for
// the rows. A model column (row) whose range equals that of the last column
// (row) K with a range of its own gets (-K, -K).
//
// The raster spans XMIN..XMAX, YMIN..YMAX with NCOLVGF x NROWVGF cells:
// IEQ 0 equidistant with cell size CS; IEQ 1 with the column widths and row
// heights of the double-precision raster file open by direct access on IU
// (records of 8 bytes; ITB 1 when the file holds top and bottom records).
// PDELR is made (2, NCOL) and PDELC (2, NROW).
//
// Stops the run (status 1) after a warning block when the raster does not
// cover the model, when a range comes out reversed, and for an IEQ other
// than 0 and 1; an unreadable width or height record is a fatal I/O error.
void VESK_UTL_SCALE1PDELRC(double XMIN, double YMIN, double XMAX, double YMAX, std::span<const double> YEDGE,
                           std::span<const double> XEDGE, vesk::Array<int, 2>& PDELR, vesk::Array<int, 2>& PDELC,
                           int NROW, int NCOL, double CS, int NROWVGF, int NCOLVGF, int IU, int IEQ, int ITB);

// X = X*FCT + IMP in every cell of X(NCOL, NROW) that is not NODATA (NaN
// cells are changed too).
void VESK_UTL_APPLYFCT_D(std::span<double> X, double NODATA, int NROW, int NCOL, double FCT, double IMP);
// IX = INT(REAL(INT(REAL(IX)*FCT)) + IMP) in every cell whose REAL(IX) is not
// NODATA: the product is truncated before IMP is added, the sum truncated
// again. Results beyond the integer range saturate; a NaN result gives 0.
void VESK_UTL_APPLYFCT_I(std::span<int> IX, float NODATA, int NROW, int NCOL, float FCT, float IMP);

// True when |A - B| <= |A|*2^-52 (2^-1022 when A is 0). The tolerance scales
// with A only, so the test is not symmetric.
bool VESK_UTL_EQUALS_DOUBLE(double A, double B);

}  // namespace VESK_UTL
