#pragma once
// Layer-property flow package (LPF): hydraulic conductivities, anisotropies
// and storage per layer from which the package forms the branch
// conductances, wets and dries convertible layers, adds the storage terms and
// the vertical-flow correction, and reports its budgets.
//
// Module data: GWFLPFMODULE::g points at the current grid's record. Every
// entry routine switches it with SGWF2LPF7PNT first; outside users do the
// same before they read the arrays (and GWF2LPF7PSV after changing SS).
// GLOBAL, GWFBASMODULE and PARAMMODULE must already be those of the grid.
#include "layer_cells.hpp"
#include "vesk_array.hpp"

namespace GWFLPFMODULE {

struct GWFLPFMODULE_DATA {
    int LPFCBUNIT = 0;   // > 0 save cell-by-cell terms there; < 0 print constant-head flows
    int IWETINTV = 0;    // wetting iteration interval
    int IHDWET = 0;      // head of a wetted cell: 0 from the neighbour, else from WETDRY
    int IMINKD = 0;
    int IMINC = 0;
    float MINKD = 0.0f;  // minimum transmissivity
    float MINC = 0.0f;   // minimum vertical resistance
    int ICOEFSTOR = 0;   // the storage arrays hold coefficients, not specific storage
    int ICONSTCV = 0;
    int ITHICKSTRT = 0;
    int INOCVCORR = 0;
    int INOVFC = 0;
    float WETFACTOR = 0.0f;
    vesk::Array<int, 1> LAYTYP;      // (NLAY) 0 confined, else running number of the convertible layer
    vesk::Array<int, 1> LAYAVG;      // (NLAY) 0 harmonic, 1 logarithmic, 2 log-arith
    vesk::Array<float, 1> CHANI;     // (NLAY) > 0 layer anisotropy, else minus the HANI slice
    vesk::Array<int, 1> LAYVKA;      // (NLAY) 0: VKA is vertical K, else horizontal/vertical ratio
    vesk::Array<int, 1> LAYWET;      // (NLAY) 0 not wettable, else the WETDRY slice
    vesk::Array<int, 1> LAYTHKSTRT;  // (NLAY) 1: confined, thickness from the starting head
    vesk::Array<int, 2> IPRPAR;      // (6,NLAY) print flags of arrays defined by parameters
    vesk::Array<float, 3> VKA;       // (NUMCOL,NUMROW,NLAY)
    vesk::Array<float, 3> VKCB;      // (NUMCOL,NUMROW,NUMCBD), (1,1,1) without beds
    vesk::Array<float, 3> SS;        // (NUMCOL,NUMROW,NLAY) capacity, (1,1,1) all steady
    vesk::Array<float, 3> SY;        // (NUMCOL,NUMROW,convertible layers) capacity, else (1,1,1)
    vesk::Array<float, 3> HANI;      // (NUMCOL,NUMROW,layers with CHANI <= 0), else (1,1,1)
    vesk::Array<float, 3> WETDRY;    // (NUMCOL,NUMROW,wettable layers), else (1,1,1)
    vesk::Array<float, 3> HK;        // (NUMCOL,NUMROW,NLAY)
};

inline GWFLPFMODULE_DATA* g = nullptr;

}  // namespace GWFLPFMODULE

// ------------------------------------------------------------ per grid

void GWF2LPF7PSV(int IGRID);
void SGWF2LPF7PNT(int IGRID);
// The grid's record, for a package that only reads the layer properties,
// without switching the current pointer (the current record when the grid
// has none saved: one set up in place).
const GWFLPFMODULE::GWFLPFMODULE_DATA& SGWF2LPF7REC(int IGRID);
// What the package shows other packages of the grid's cells.
layer_cells::Cells GWF2LPF7CELLS(int IGRID);
void GWF2LPF7DA(int IGRID);

// ------------------------------------------------------------ phases

// Reads the LPF file on unit IN for grid IGRID, checks the cells and forms
// the conductances of confined layers.
void GWF2LPF7AR(int IN, int IGRID);
// Start of a time step: dry wettable cells store from their bottom.
void GWF2LPF7AD(int KPER, int IGRID);
// One outer iteration: conductances of convertible layers, wetting and
// drying, storage terms and the vertical-flow correction.
void GWF2LPF7FM(int KITER, int KSTP, int KPER, int IGRID);
// Budget entries "         STORAGE" and "   CONSTANT HEAD".
void GWF2LPF7BDS(int KSTP, int KPER, int IGRID);
void GWF2LPF7BDCH(int KSTP, int KPER, int IGRID);
// Flows through the right (IDIR 1), front (2) or lower (3) face of every cell.
void GWF2LPF7BDADJ(int KSTP, int KPER, int IDIR, int IBDRET, int IC1, int IC2, int IR1, int IR2, int IL1,
                   int IL2, int IGRID);

// ------------------------------------------------------------ internals
// Also called by the density-dependent formulate step of another package.

// Horizontal conductances of layer K (wetting sweep, saturated thickness,
// interblock mean) in outer iteration KITER.
void SGWF2LPF7HCOND(int K, int KITER, int KSTP, int KPER);
// Vertical conductance between layer K and K+1.
void SGWF2LPF7VCOND(int K);
