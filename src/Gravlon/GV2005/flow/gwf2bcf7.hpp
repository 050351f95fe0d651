#pragma once
// Block-centred flow package (BCF): layer types and interblock methods,
// branch conductances, wetting and drying of convertible layers, storage
// terms and the package's budgets (storage, constant-head flows, cell-face
// flows and the seepage below the top layer handed to coupled models).
//
// Module data: GWFBCFMODULE::g points at the current grid's record. Every
// entry routine switches it with SGWF2BCF7PNT first; outside users do the
// same before they read the arrays:
//
//     SGWF2BCF7PNT(igrid);
//     GWFBCFMODULE::g->SC1(j, i, k) = ...;
//     SGWF2BCF7PSV(igrid);
//
// GLOBAL, GWFBASMODULE and PARAMMODULE must already be those of the grid.
// integer = int, real = float, double = double; cell arrays are
// (column, row, layer) from 1.
#include "layer_cells.hpp"
#include "vesk_array.hpp"

namespace GWFBCFMODULE {

struct GWFBCFMODULE_DATA {
    int BCFCBUNIT = 0;     // > 0 save cell-by-cell terms there; < 0 print constant-head flows
    int IWETTING = 0;      // 0 wetting off
    int IWETINTV = 0;      // wetting iteration interval
    int IHDWET = 0;        // head of a wetted cell: 0 from the neighbour, else from WETDRY
    float WETFACTOR = 0.0f;
    int IMINKD = 0;
    int IMINC = 0;
    float MINKD = 0.0f;    // minimum transmissivity
    float MINC = 0.0f;     // minimum vertical resistance
    vesk::Array<int, 1> LAYCODE;      // (NLAY) layer type 0..3
    vesk::Array<int, 1> LAYAVG;       // (NLAY) 0 harmonic, 10 arithmetic, 20 logarithmic, 30 unconfined
    vesk::Array<float, 3> HKROW;      // (NUMCOL,NUMROW,layers of type 1 or 3), else (1,1,1)
    vesk::Array<float, 3> SC1;        // (NUMCOL,NUMROW,NLAY) storage capacity, (1,1,1) all steady
    vesk::Array<float, 3> SCSEC;      // (NUMCOL,NUMROW,layers of type 2 or 3), else (1,1,1)
    vesk::Array<float, 3> WETDRY;     // slices as HKROW; (1,1,1) without wetting
    vesk::Array<float, 3> CONDVWET;   // (NUMCOL,NUMROW,NLAY-1) copy of CONDV; (1,1,1) without wetting
    vesk::Array<double, 1> TRPY;      // (NLAY) column-to-row anisotropy
    vesk::Array<float, 2> SEEPFLUX;   // (NUMCOL,NUMROW) flow below layer 1, downward positive
    // Whether SEEPFLUX holds a seepage pass yet. Until the first one every
    // cell reads as without a value, so the array's pages are first written
    // by the pass that gives them their values, not by a fill at set-up.
    bool seepage_known = false;
};

inline GWFBCFMODULE_DATA* g = nullptr;

// SEEPFLUX of a cell without a value.
inline constexpr float SEEPFLUX_NODATA = -12345.0f;

}  // namespace GWFBCFMODULE

// ------------------------------------------------------------ per grid

// Records the current BCF data under grid IGRID (1 to 10).
void SGWF2BCF7PSV(int IGRID);
// Makes the data recorded under grid IGRID current.
void SGWF2BCF7PNT(int IGRID);
// The grid's record, for a package that only reads the layer properties,
// without switching the current pointer (the current record when the grid
// has none saved: one set up in place).
const GWFBCFMODULE::GWFBCFMODULE_DATA& SGWF2BCF7REC(int IGRID);
// What the package shows other packages of the grid's cells.
layer_cells::Cells GWF2BCF7CELLS(int IGRID);
// Releases the data recorded under grid IGRID; other grids keep theirs. The
// current pointer is left alone unless it referred to the released data, in
// which case it becomes null.
void GWF2BCF7DA(int IGRID);

// ------------------------------------------------------------ phases

// Reads the BCF file on unit IN for grid IGRID and initialises conductances
// and storage capacities.
void GWF2BCF7AR(int IN, int IGRID);
// Start of a time step: dry wettable cells store from their bottom.
void GWF2BCF7AD(int KPER, int IGRID);
// One outer iteration: conductances of convertible layers, wetting and
// drying, storage terms and the vertical-flow correction.
void GWF2BCF7FM(int KITER, int KSTP, int KPER, int IGRID);
// Budget entry "         STORAGE" and its cell-by-cell save.
void GWF2BCF7BDS(int KSTP, int KPER, int IGRID);
// Budget entry "   CONSTANT HEAD" and its save or listing.
void GWF2BCF7BDCH(int KSTP, int KPER, int IGRID);
// Flows through the right (IDIR 1), front (2) or lower (3) face of every
// cell; the lower face also refreshes SEEPFLUX over columns IC1..IC2 and rows
// IR1..IR2.
void GWF2BCF7BDADJ(int KSTP, int KPER, int IDIR, int IBDRET, int IC1, int IC2, int IR1, int IR2, int IL1,
                   int IL2, int IGRID);

// ------------------------------------------------------------ internals
// Used by the phases above and by the density-dependent and perched-water
// forms of other packages.

// One-time conductance and storage initialisation (ISS 1: all steady state).
void SGWF2BCF7N(int ISS);
// Branch conductances of layer K. C: harmonic, with the floor applied when
// IFLAG is 1 and the anisotropy ANIS in place of TRPY(K). A, L, U:
// arithmetic, logarithmic and unconfined (the saturated thicknesses of the
// grid's named work array), floored
// by MINKD when IMINKD is 1.
void SGWF2BCF7C(int K, int IFLAG, float FLOOR, double ANIS);
void SGWF2BCF7A(int K);
void SGWF2BCF7L(int K);
void SGWF2BCF7U(int K);
// Wetting, drying and conductances of convertible layer K (slice L of HKROW
// and WETDRY) in outer iteration KITER.
void SGWF2BCF7H(int K, int L, int KITER, int KSTP, int KPER);

