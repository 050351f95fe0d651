#pragma once
// Raster cell location and the record-length probe of raster files: the
// header word of a VGF file, the centre of a raster cell, the cell that holds
// a point, and the split of a layered cell number.
#include <span>
#include <string>

#include "vesk_vgf_lib.hpp"

namespace VESK_UTL {

// Header word of a file with records of IPREC bytes: 256*IPREC + 247.
int UTL_PUTRECORDLENGTH(int IPREC);
// Record length in bytes read from the header word of FNAME: (word-247)/256.
// A file that cannot be opened, is empty or gives a length below 1 writes its
// console lines (naming the file) and stops the program with status 1.
int UTL_GETRECORDLENGTH(const std::string& FNAME);
// Reads record 1 of the direct-access raster file on IU, closes the unit and
// tells whether the header word is that of 4-byte values (1271).
bool VESK_UTL_GETVGFTYPE(int IU);

// Centre (X, Y) of cell (IROW, ICOL); X and Y are left alone for an IEQ other
// than 0 and 1. Row and column are not checked.
void UTL_VGFGETLOC(const VESK_VGF::VGFOBJECT& VGF, int IROW, int ICOL, double& X, double& Y);
// Row and column of the cell holding (X, Y), 0 in a direction in which the
// point lies outside. Equidistant rasters allow 0.001 map units of slack
// (XMIN and YMAX themselves lie outside); a point on an inner edge belongs to
// the cell on its left (column) and, equidistant, the row above / with edges,
// the row below.
void UTL_VGFIROWICOL(const VESK_VGF::VGFOBJECT& VGF, int& IROW, int& ICOL, double X, double Y);
// As UTL_VGFIROWICOL for a grid given by XEDGE(0:NCOL) ascending and
// YEDGE(0:NROW) descending (element 0 first in the spans) and the cell size
// CS of an equidistant grid (IEQ = 0). Column before row.
void VESK_UTL_GETICIR(double X, double Y, int& ICOL, int& IROW, int NCOL, int NROW,
                      std::span<const double> XEDGE, std::span<const double> YEDGE, double CS, int IEQ);
// Layer, row and column of cell number NODE (column fastest, then row, then
// layer, all from 1).
void VESK_UTL_GETRCL(int NODE, int NROW, int NCOL, int& ILAY, int& IROW, int& ICOL);

}  // namespace VESK_UTL
