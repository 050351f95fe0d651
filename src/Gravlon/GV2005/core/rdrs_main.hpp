#pragma once
// Raster, point and polygon input: a file named by an array control record
// with the extension vgf, vpf or gen (any case) is read here instead of as
// numbers.
//  - vgf: the raster is laid onto the model grid of the current grid (MET
//    corner coordinates, DELR, DELC) by the raster library's scaled read and
//    lands in the caller's array; no-data cells hold RDRSNODATA (-9999), and
//    the file operators are applied to the other cells;
//  - vpf: the points fill the point table GCDLISTS(IGCD, IGCDCOL) that the
//    derived list input is reading; the array is left alone;
//  - gen: the lines become the cell table of the line-coded barriers; the
//    array is left alone.
#include <array>
#include <span>
#include <string>

// File kinds by extension: the whole extension counts, so "top.vgfx" is an
// ordinary file.
enum class RdrsKind { None, Vpf, Vgf, Gen };
RdrsKind RDRS_KIND(const std::string& FNAME);

// Reads FNAME into A (a layer of NUMCOL x NUMROW values of the current grid
// for a raster). IUPS, IDOWNS: scaling codes of the SCALING word (-1 when
// absent); ILAY: the reader's layer argument (0 asks a point file for screen
// top and bottom). Returns -1 when FNAME is no vgf, vpf or gen file, 0 after
// it was read; every failure stops the run.
int RDRS_MAIN(const std::string& FNAME, std::span<float> A, int IOUT, int IUPS, int IDOWNS, int ILAY,
              const std::array<bool, 5>& OPFLAGS, const std::array<float, 5>& OPVALUES);
int RDRS_MAIN(const std::string& FNAME, std::span<int> A, int IOUT, int IUPS, int IDOWNS, int ILAY,
              const std::array<bool, 5>& OPFLAGS, const std::array<int, 5>& OPVALUES);

// The raster FNAME onto the current grid into RARR (TYPE 'r') or IARR (TYPE
// 'i'), each NUMCOL x NUMROW, row 1 the north row. 0 on success, 1 when the
// raster cannot be read or laid on.
int VESK_VGFREAD(const std::string& FNAME, std::span<int> IARR, std::span<float> RARR, float NODATA, char TYPE,
                 int IUPS, int IDOWNS, const std::array<bool, 5>& OPFLAGS, const std::array<float, 5>& OPVALUES);

// The points of the VPF file FNAME into GCDLISTS(IGCD, IGCDCOL). 0 on
// success; -20 MET package not active, -10 no COORD_XLL/COORD_YLL, -12 no
// free unit, -11 the file cannot be opened.
int RDRS_RDDATA_VPF(const std::string& FNAME, int IOUT, int ILAY);

namespace GCDMODULE {
struct LISTTYPE;
}
// The point table the point reader fills: that of the derived list item
// being read, none outside its input.
GCDMODULE::LISTTYPE* rdrs_point_table();

// The file operators in slot order (multiply, add, add, divide unless 0,
// power) on every value that is not RDRSNODATA: of A (N1 x N2 values), or,
// for a vpf FNAME, of the values of the current point table.
void APPLYARITHOPER(const std::string& FNAME, std::span<float> A, int N1, int N2, const std::array<bool, 5>& OPFLAGS,
                    const std::array<float, 5>& OPVALUES);
void APPLYARITHOPER_INT(const std::string& FNAME, std::span<int> IA, int N1, int N2,
                        const std::array<bool, 5>& OPFLAGS, const std::array<int, 5>& IOPVALUES);
