#pragma once
// Data of the variable-density flow package: one set for the model grid. The
// heads the solver works on are freshwater heads; each cell carries the
// density of its fluid, computed from a concentration field by a linear
// equation of state. The density forms of the boundary packages weigh the
// water they move by these densities: water entering at the reference
// density, water leaving at the cell's.
#include "vesk_array.hpp"

namespace VDFMODULE {

struct VDFMODULE_DATA {
    float DENSEREF = 1000.0f;  // reference (freshwater) density
    int IVDWGT = 1;            // upstream weighting of the face densities
    int IVDWTC = 0;            // water-table correction of the face terms: off
    int NEOSSP = 1;            // concentration terms of the equation of state
    vesk::Array<int, 1> IEOSSP;      // (NEOSSP) species of each term
    vesk::Array<float, 1> EOSSLP;    // (NEOSSP) density change per unit concentration
    vesk::Array<float, 1> EOSCREF;   // (NEOSSP) reference concentration
    vesk::Array<float, 3> DENSE;     // (NUMCOL,NUMROW,NLAY) fluid density
    vesk::Array<double, 3> HSALT;    // native-density head
    vesk::Array<float, 3> ZCELL;     // cell-centre elevation
    vesk::Array<float, 3> DCR;       // density-weighted conductances
    vesk::Array<float, 3> DCC;
    vesk::Array<float, 3> DCV;
};

// The package's data; null while the package is not set up.
inline VDFMODULE_DATA* g = nullptr;

// Freshwater head of a cell whose head in its own fluid (density RHO) is HS
// at elevation Z: the head a column of reference water would stand at.
inline float FEHEAD(double HS, float RHO, float Z, float DENSEREF) {
    const float buoy = (RHO - DENSEREF) / DENSEREF * Z;
    return static_cast<float>(static_cast<double>(RHO) * HS / static_cast<double>(DENSEREF) -
                              static_cast<double>(buoy));
}

// Head in the cell's own fluid from its freshwater head HF; the inverse of
// FEHEAD up to rounding.
inline float SALTHEAD(double HF, float RHO, float Z, float DENSEREF) {
    const float buoy = (RHO - DENSEREF) / RHO * Z;
    return static_cast<float>(static_cast<double>(DENSEREF) * HF / static_cast<double>(RHO) +
                              static_cast<double>(buoy));
}

inline float FEHEAD(double HS, float RHO, float Z) { return FEHEAD(HS, RHO, Z, g->DENSEREF); }
inline float SALTHEAD(double HF, float RHO, float Z) { return SALTHEAD(HF, RHO, Z, g->DENSEREF); }

}  // namespace VDFMODULE
