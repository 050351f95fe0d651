#pragma once
// Recharge package (RCH): a specified areal inflow per cell column, entering
// one cell of the column chosen by the recharge option, and its budget entry
// "        RECHARGE".
//
// Module data: GWFRCHMODULE::g points at the current grid's record. Every
// entry routine but AR switches it with SGWF2RCH7PNT first; outside users do
// the same before they read the arrays:
//
//     SGWF2RCH7PNT(igrid);
//     const float q = GWFRCHMODULE::g->RECH(j, i);   // volume rate
//
// GLOBAL and GWFBASMODULE must already be those of the grid. RECH holds
// volume rates (flux x DELR x DELC) from the end of every new read on.
#include "lmt7_bnd.hpp"
#include <span>

#include "vesk_array.hpp"

namespace GWFRCHMODULE {

struct GWFRCHMODULE_DATA {
    int NRCHOP = 0;    // 1 top layer, 2 layer from IRCH, 3 highest variable-head cell
    int IRCHBUD = 0;   // > 0 cell-by-cell unit
    int NRCHPAR = 0;   // recharge array parameters defined
    int IRCHPRT = 0;   // print code of a parameter-built RECH, kept between periods
    int IADDRECH = 0;  // 1: a period may sum several recharge arrays
    vesk::Array<float, 2> RECH;     // (NUMCOL,NUMROW) volume rates
    vesk::Array<float, 2> RECHEXT;  // (NC,NR) handed in from outside; allocated on first hand-in
    vesk::Array<int, 2> IRCH;       // (NUMCOL,NUMROW) receiving layer (options 2 and 3)

    // Whether RECH and IRCH hold values yet: a period may only reuse arrays
    // that an earlier period gave (they start without defined values).
    bool rech_defined = false;
    bool irch_defined = false;
};

inline GWFRCHMODULE_DATA* g = nullptr;

}  // namespace GWFRCHMODULE

// ------------------------------------------------------------ per grid

// Records the current recharge data under grid IGRID (1 to 10).
void SGWF2RCH7PSV(int IGRID);
// Makes the data recorded under grid IGRID current.
void SGWF2RCH7PNT(int IGRID);

// ------------------------------------------------------------ phases
// Called in this order by the component: AR once per grid, RP at the first
// time step of every stress period, FM every outer iteration, BD at the end
// of every time step, DA at the end of the run.

// Reads the header and parameter definitions of the recharge file on IN.
void GWF2RCH7AR(int IN, int IGRID);
// Reads one stress period: RECH (and IRCH under option 2).
void GWF2RCH7RP(int IN, int IGRID);
// Subtracts RECH from RSIDE of the receiving cells.
void GWF2RCH7FM(int IGRID);
// Budget entry "        RECHARGE" and its cell-by-cell record.
void GWF2RCH7BD(int KSTP, int KPER, int IGRID);
// With variable density: masses in the equations and the budget.
void VDF2RCH7FM(int IGRID);
void VDF2RCH7BD(int KSTP, int KPER, int IGRID);
// Releases grid IGRID's recharge data; other grids keep theirs.
void GWF2RCH7DA(int IGRID);

// Recharge handed in from outside: RECHFLUX holds a flux per column (NC
// columns by NR rows, column fastest). Stores flux x DELR x DELC in RECHEXT,
// which from the next stress period on replaces the recharge of the file.
// Returns 0 without effect when the grid's recharge package is off, else -1.
// Extents other than the grid's stop the run. The caller's current grid is
// left as it was.
int GV2005_GETRECHARGE(std::span<const float> RECHFLUX, int NC, int NR, int IGRID);

namespace GLOBAL {
struct GLOBAL_DATA;
}  // namespace GLOBAL

namespace gwf2rch7 {
// Whether grid igrid's recharge of the period reaches cell (k, i, j), which
// held IBOUND ib, for the listing of the cells the solver eliminates.
bool acts_on(const GLOBAL::GLOBAL_DATA& G, int igrid, int k, int i, int j, int ib);
}  // namespace gwf2rch7

// The recharge's group of the transport link file.
lmt7::BoundaryGroup LMT7RCH7(int IGRID);
