#pragma once
// Anisotropy package (key ANI, IPKUNIT slot 65): horizontal transmissivity
// as a full tensor from a factor and an angle per cell. A multipoint flux
// scheme turns the tensors into couplings of every cell with its eight
// in-layer neighbours; what the five-point conductances of the flow package
// do not carry enters the right-hand side explicitly in every outer
// iteration, and the saved face flows and the constant-head flows of the
// budget get the same terms.
//
// Phases, for every grid whose slot 65 holds a unit:
//   GWF2ANI3AR(INANI, IUPWT, IUHFB, IGRID)  after the flow package's input
//   GWF2ANI3FM(IGRID)                       last formulate step
//   GWF2ANI7BD(IGRID, IDIR, terms)          inside the face-flow budget
//   GWF2ANI8BD_CHD(IGRID, terms)            inside the constant-head budget
//   GWF2ANI3DA(IGRID)                       release
#include <algorithm>

#include "vesk_array.hpp"

namespace GLOBAL {
struct GLOBAL_DATA;
}

namespace GWFANIMODULE {

struct GWFANIMODULE_DATA {
    vesk::Array<int, 1> ANIPIV;     // (4)
    vesk::Array<float, 3> ANIFCT;   // factor, 0 to 1 (1 isotropic)
    vesk::Array<float, 3> ANIANG;   // angle, degrees clockwise from north
    vesk::Array<float, 3> ANICS;    // coupling with (c, r+1), less CONDC
    vesk::Array<float, 3> ANICE;    // coupling with (c+1, r), less CONDR
    vesk::Array<float, 3> ANICNE;   // coupling with (c+1, r-1)
    vesk::Array<float, 3> ANICSE;   // coupling with (c+1, r+1)
    vesk::Array<float, 3> ANIKXX;
    vesk::Array<float, 3> ANIKYY;
    vesk::Array<float, 3> ANIKXY;
    vesk::Array<float, 3> ANICC;    // own-head coefficient: tensor less five-point
    vesk::Array<float, 3> ANIQNE;
    vesk::Array<float, 3> ANIQSE;
    vesk::Array<float, 3> ANIQS;
    vesk::Array<float, 3> ANIQE;
    vesk::Array<float, 2> ANIMAT;   // (4,4)
    vesk::Array<float, 2> ANIINV;   // (4,4)
    vesk::Array<float, 1> ANICRN;   // (16*NUMCOL*NUMROW)
    // Partitioned runs only: 1 where a cell and its face neighbours are all
    // isotropic, as the cell's owner sees it (a cell on the edge of this
    // process's grid has neighbours beyond it). Not allocated otherwise.
    vesk::Array<int, 3> ANIISO;
};

inline GWFANIMODULE_DATA* g = nullptr;

}  // namespace GWFANIMODULE

void GWF2ANI3AR(int INANI, int IUPWT, int IUHFB, int IGRID);
void GWF2ANI3FM(int IGRID);
// The same terms with variable density, times the reference density.
void VDF2ANI3FM(int IGRID);
void GWF2ANI7BD(int IGRID, int IDIR, vesk::Array<double, 3>& BUFCEL);
void GWF2ANI8BD_CHD(int IGRID, vesk::Array<double, 3>& BUFCEL);
void GWF2ANI3DA(int IGRID);
void SGWF2ANI3PNT(int IGRID);
void SGWF2ANI3PSV(int IGRID);

namespace gwf2ani3 {

// Allocates the package's arrays for the current grid's size (couplings,
// tensors, flows and work arrays cleared).
void allocate(GWFANIMODULE::GWFANIMODULE_DATA& A, int ncol, int nrow, int nlay);

// Whether the cell and its face neighbours in the layer are all isotropic
// (an index outside the grid names the cell itself).
inline bool isotropic(const vesk::Array<float, 3>& f, int c, int r, int l, int nc, int nr) {
    return f(c, r, l) >= 1.0f && f(c, std::max(r - 1, 1), l) >= 1.0f && f(c, std::min(r + 1, nr), l) >= 1.0f &&
           f(std::min(c + 1, nc), r, l) >= 1.0f && f(std::max(c - 1, 1), r, l) >= 1.0f;
}

// The same, from the owners' flags in a partitioned run.
inline bool isotropic(const GWFANIMODULE::GWFANIMODULE_DATA& A, int c, int r, int l, int nc, int nr) {
    if (A.ANIISO.allocated()) return A.ANIISO(c, r, l) != 0;
    return isotropic(A.ANIFCT, c, r, l, nc, nr);
}

// The set-up steps on the grid G and A: rotation of the
// tensors, couplings from the corner systems, and the five-point part taken
// out (conductances towards no-flow cells and between constant heads
// cleared, isolated constant heads made no-flow).
void TRANSLATEKXX(const GLOBAL::GLOBAL_DATA& G, GWFANIMODULE::GWFANIMODULE_DATA& A);
void SCL1TEN(const GLOBAL::GLOBAL_DATA& G, GWFANIMODULE::GWFANIMODULE_DATA& A);
void SCL1FMD(GLOBAL::GLOBAL_DATA& G, GWFANIMODULE::GWFANIMODULE_DATA& A);

// The explicit terms of one outer iteration added to RSIDE.
// With denseref set every term is a mass of reference water (variable density).
void SCL1FMT(GLOBAL::GLOBAL_DATA& G, const GWFANIMODULE::GWFANIMODULE_DATA& A, const float* denseref = nullptr);

// Fluxes of the couplings of kind isel (1 NE, 2 SE, 3 S, 4 E) into flx.
void ANI5FM(const GLOBAL::GLOBAL_DATA& G, vesk::Array<float, 3>& flx, const GWFANIMODULE::GWFANIMODULE_DATA& A, int isel);
// The fluxes laid onto the face flows of direction idir.
void ANI7FM(const GLOBAL::GLOBAL_DATA& G, vesk::Array<double, 3>& buf, const GWFANIMODULE::GWFANIMODULE_DATA& A, int idir);
// Inflow of each constant-head cell through couplings of kind isel.
void ANI8FM(const GLOBAL::GLOBAL_DATA& G, vesk::Array<float, 3>& flx, const GWFANIMODULE::GWFANIMODULE_DATA& A, int isel);

// The isotropy checks of the set-up: factors become 1 in the block of
// 3 x 3 cells around every perched-water-table cell, in its layer and all
// layers above (cells: 9 values each, layer, row, column first), and in the
// box of cells around every barrier (layer, row 1, column 1, row 2, column 2
// first). Each writes its count to the listing file and the console and
// returns it.
int pwt_check(GLOBAL::GLOBAL_DATA& G, GWFANIMODULE::GWFANIMODULE_DATA& A, const vesk::Array<float, 2>& cells, int ncells, int iout);
int hfb_check(const GLOBAL::GLOBAL_DATA& G, GWFANIMODULE::GWFANIMODULE_DATA& A, const vesk::Array<float, 2>& barriers, int nbarriers, int iout);

}  // namespace gwf2ani3
