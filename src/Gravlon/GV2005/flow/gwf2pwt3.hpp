#pragma once
// Perched-water-table correction (PWT): where a thin aquitard separates a
// top aquifer (layer k) from the layer below, the transmissivity of the top
// aquifer shrinks to its saturated part above the aquitard and, once the
// lower head falls below the aquitard, the water above it drains through the
// aquitard by the height of the upper head above the aquitard top alone. It
// works with either flow package (BCF or LPF), on confined layers with
// harmonic interblock transmissivities, in transient periods.
#include "vesk_array.hpp"

namespace GWFPWTMODULE {

struct GWFPWTMODULE_DATA {
    int NPWTCEL = 0;
    // (9, max(NPWTCEL,1)): layer, row, column, storage capacity of the top
    // aquifer, aquitard top, aquitard thickness, top-aquifer thickness,
    // aquitard conductance, storage capacity of layer k+1 as read.
    vesk::Array<float, 2> PWTLIST;
    vesk::Array<float, 3> PWTKD;  // (NUMCOL,NUMROW,NLAY) transmissivities, summed into layer k at PWT cells
};

inline GWFPWTMODULE_DATA* g = nullptr;

}  // namespace GWFPWTMODULE

void SGWF2PWT3PSV(int IGRID);
void SGWF2PWT3PNT(int IGRID);
void GWF2PWT3DA(int IGRID);

// Reads the PWT file on unit INUNIT for grid IGRID; IBCFUN is the BCF unit
// (below 1: the LPF package is the flow package).
void GWF2PWT3AR(int INUNIT, int IBCFUN, int IGRID, int IOUT);
// The correction of outer iteration ITNO of stress period PERNO.
void GWF2PWT3FM(int ITNO, int PERNO, int IGRID, int IBCFUN);

namespace gwf2pwt3 {

// The package's data of grid igrid, read without making them current;
// nullptr when the grid has none.
const GWFPWTMODULE::GWFPWTMODULE_DATA* data_of(int igrid);

}  // namespace gwf2pwt3
