#pragma once
// Hydrogeologic-unit flow package (HUF2): the aquifer is described by
// hydrogeologic units whose tops and thicknesses vary from column to column
// and cut across the model layers. Named parameters give the units their
// conductivities, anisotropies and storage; the package sums the units'
// shares into the layers' conductances and storage capacities, lets
// conductivity decay with depth (KDEP input) and turns the horizontal
// anisotropy cell by cell (LVDA input), and reports heads and flows per unit.
//
// Module data: GWFHUFMODULE::g points at the current grid's record. Every
// entry routine switches it with SGWF2HUF7PNT first; outside users do the
// same before they read the arrays. GLOBAL, GWFBASMODULE and PARAMMODULE must
// already be those of the grid.
#include <string>

#include "layer_cells.hpp"
#include "vesk_array.hpp"

namespace vuv7mpi {
class Partition;
}

namespace GWFHUFMODULE {

struct GWFHUFMODULE_DATA {
    int IHGUCB = 0;     // > 0 cell-by-cell unit; < 0 print constant-head flows
    int NHGU = 0;       // hydrogeologic units
    int NHGUPAR = 0;    // unit parameters
    int IWETHUF = 1;    // wetting iteration interval
    int IHDWET = 0;     // head of a rewetted cell: 0 from the neighbour, else from the threshold
    int IOHUFHDS = 0;   // > 0: heads in the units are saved here
    int IOHUFFLWS = 0;  // > 0: flows in the units are saved here
    float WETFHUF = 0.0f;
    // The LVDA input is on (its unit, 0 without); the formulate and budget
    // steps receive it from the component too.
    int INLVDA = 0;
    vesk::Array<std::string, 1> HGUNAME;  // (NHGU), 10 characters as typed
    vesk::Array<int, 1> LTHUF;            // (NLAY) 0 confined, else rank among the convertible layers
    vesk::Array<int, 1> LAYWT;            // (NLAY) 0 not wettable, else the HUFWETD plane
    vesk::Array<int, 2> HGUPRINT;         // (5,NHGU) print codes HK, HANI, VK, SS, SY
    vesk::Array<float, 1> HUFHANI;        // (NHGU) > 0 fixed horizontal anisotropy
    vesk::Array<float, 1> HUFVANI;        // (NHGU) 0: vertical K; else anisotropy (> 0 its default)
    vesk::Array<float, 1> UNTHK;          // (NHGU) work values at one column
    vesk::Array<float, 1> UNTVK;
    vesk::Array<float, 1> UNTSS;
    vesk::Array<float, 1> UNTSY;
    vesk::Array<float, 1> UNTHANI;
    vesk::Array<float, 1> UNTKDEP;
    vesk::Array<float, 2> HUFGS;      // (NUMCOL,NUMROW) ground surface of the depth decay
    vesk::Array<float, 2> HUFSYTOP;   // (NUMCOL,NUMROW) specific yield of the top convertible cell
    vesk::Array<float, 3> HUFVK;      // (NUMCOL,NUMROW,NLAY) vertical resistance to the cell below
    vesk::Array<float, 3> HUFSC1;     // (NUMCOL,NUMROW,NLAY) primary capacity; (1,1,1) all steady
    vesk::Array<float, 3> HUFWETD;    // (NUMCOL,NUMROW,wettable layers); (1,1,1) without
    vesk::Array<float, 3> HUFHK;      // (NUMCOL,NUMROW,NLAY)
    vesk::Array<float, 3> HUFKCOL;    // (NUMCOL,NUMROW,NLAY)
    vesk::Array<float, 3> HUFUNITHK;  // (NUMCOL,NUMROW,NHGU) work grid of unit values and output
    vesk::Array<float, 3> HUFLVDA;    // (NUMCOL,NUMROW,NLAY) angle in degrees; (1,1,1) without LVDA
    vesk::Array<float, 4> HUFGEOM;    // (NUMCOL,NUMROW,NHGU,2) top and thickness of each unit
    vesk::Array<float, 4> HUFVDA3;    // (NUMCOL,NUMROW,NLAY,3) rotated tensor; (1,1,1,1) without LVDA
    vesk::Array<float, 4> HUFVDA5;    // (NUMCOL,NUMROW,NLAY,5) nine-point coefficients
};

inline GWFHUFMODULE_DATA* g = nullptr;

}  // namespace GWFHUFMODULE

// ------------------------------------------------------------ per grid

void GWF2HUF7PSV(int KGRID);
void SGWF2HUF7PNT(int KGRID);
// The grid's record, for a package that only reads the layer properties,
// without switching the current pointer (the current record when the grid
// has none saved: one set up in place).
const GWFHUFMODULE::GWFHUFMODULE_DATA& SGWF2HUF7REC(int KGRID);
// What the package shows other packages of the grid's cells.
layer_cells::Cells GWF2HUF7CELLS(int KGRID);
void GWF2HUF7DA(int IGRIDNUM);

// ------------------------------------------------------------ phases

// Reads the HUF2 file on unit INHUF with the optional LVDA (INLVDA) and
// KDEP (INKDEP) inputs for grid KGRID, forms the conductances and storage
// capacities. part is the grid's partition (the LVDA coefficients of the
// overlap come from their owners).
void GWF2HUF7AR(int INHUF, int INLVDA, int INKDEP, int KGRID, const vuv7mpi::Partition& part);
// Start of a time step: dry wettable cells store from their bottom.
void GWF2HUF7AD(int KPER, int KGRID);
// One outer iteration: properties of convertible layers, the nine-point
// correction of variable-direction anisotropy, storage, vertical-flow
// correction.
void GWF2HUF7FM(int KITER, int KSTP, int KPER, int INLVDA, int KGRID, const vuv7mpi::Partition& part);
// Budget entries "         STORAGE" and "   CONSTANT HEAD", and the face flows.
void GWF2HUF7BDS(int KSTP, int KPER, int IGRID);
void GWF2HUF7BDCH(int KSTP, int KPER, int INLVDA, int IGRID);
void GWF2HUF7BDADJ(int KSTP, int KPER, int IDIR, int IBDRET, int IC1, int IC2, int IR1, int IR2, int IL1, int IL2,
                   int INLVDA, int IGRID);
// End of a time step: heads and flows in the hydrogeologic units.
void GWF2HUF7OT(int ITSTEP, int IPER, int ICONV, int IFLOWEQ, int IGRIDNUM);

// ------------------------------------------------------------ unit utilities

// Reads one parameter definition with its clusters from IN; IP receives the
// slot, PTYP the type (4 characters). IDUPCHK 1: a name already typed stops.
void UHUF7PARRP(int IN, int IOUT, int& IP, std::string& PTYP, int IDUPCHK, int NHGU);
// Factor of cluster ICL at column J, row I (zone array NZ, multiplier NM).
void UHUF7RMLT(float& RMLT0, int J, int I, int NZ, int NM, int ICL);
// Adds the PTYP parameter values at (J,I) to the units' entries of HUFARR;
// NU > 0 only that unit's.
void UHUF7POP(vesk::Array<float, 1>& HUFARR, const std::string& PTYP, int I, int J, int NU, int IOUT);
// Adds the LVDA parameter values at (J,I) to the angles of their layers.
void UHUF7POPL(vesk::Array<float, 3>& ARR, int NUMCOL, int NUMROW, int NLAY, int I, int J);
// Thickness of a unit (top TOPU, thickness THKU) inside TOP..BOT.
void UHUF7THK(float TOP, float BOT, float TOPU, float THKU, float& THK, float& TOPINT, float& BOTINT);

// ------------------------------------------------------------ internals
// Shared by the package's sources and its tests.

// The layer property substitution: conductances (or LVDA coefficients),
// wetting and drying, and at the set-up call storage and printing.
void SGWF2HUF7SP(int ITERNO, int KSTEPN, int IPERIOD, int INLVDA, const vuv7mpi::Partition& part);

// Mean of 10^(-lambda depth) over a piece from TOP down to BOT below the
// ground surface GS.
float SGWF2HUF7KDEP(float lambda, float TOP, float BOT, float GS);

// Flows through the four horizontal faces of cell (J,I,K) under
// variable-direction anisotropy: toward J-1, J+1, I-1, I+1, each positive
// toward the higher index.
void SGWF2HUF7VDF9(int I, int J, int K, const vesk::Array<float, 4>& VDA3, const vesk::Array<double, 3>& HNEW,
                   const vesk::Array<int, 3>& IBOUND, int NLAY, int NUMROW, int NUMCOL, double& FLWL, double& FLWR,
                   double& FLWB, double& FLWF);

// Specific-yield storage of convertible cell (J,I,K) between the old head H0
// and the new head H1 (IYLDOPT 0: coefficient and right-hand side; 1: the
// right-hand side ends as the rate).
void SGWF2HUF7SC2(int IYLDOPT, int J, int I, int K, float ZT, float ZB, double H1, float H0, float R, float& SYCOEF,
                  float& SYRHS, float AREA, int IOUT);
