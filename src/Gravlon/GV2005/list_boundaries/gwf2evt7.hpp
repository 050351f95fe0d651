#pragma once
// Evapotranspiration package (EVT): removal of ground water from one cell of
// every column, at the maximum rate while the head is at or above the ET
// surface, decreasing linearly to nothing at the extinction depth below it;
// budget entry "              ET".
//
// Module data: GWFEVTMODULE::g points at the current grid's record. Every
// entry routine but AR switches it with SGWF2EVT7PNT first; outside users do
// the same before they read the arrays. GLOBAL and GWFBASMODULE must already
// be those of the grid. EVTR holds volume rates (rate x DELR x DELC) from the
// end of every new read on.
#include "lmt7_bnd.hpp"
#include "vesk_array.hpp"

namespace GWFEVTMODULE {

struct GWFEVTMODULE_DATA {
    int NEVTOP = 0;   // 1 top layer, 2 layer from IEVT, 3 highest active cell
    int IEVTBUD = 0;  // > 0 cell-by-cell unit
    int NEVTPAR = 0;  // EVT array parameters defined
    int IEVTPRT = 0;  // print code of a parameter-built EVTR, kept between periods
    vesk::Array<float, 2> EVTR;  // (NUMCOL,NUMROW) maximum rate as a volume rate
    vesk::Array<float, 2> EXDP;  // (NUMCOL,NUMROW) extinction depth
    vesk::Array<float, 2> SURF;  // (NUMCOL,NUMROW) ET surface elevation
    vesk::Array<int, 2> IEVT;    // (NUMCOL,NUMROW) layer (option 2 read; option 3 set by BD)

    // Whether each array holds values yet: a period may only reuse arrays
    // that an earlier period gave (they start without defined values).
    bool surf_defined = false;
    bool evtr_defined = false;
    bool exdp_defined = false;
    bool ievt_defined = false;
};

inline GWFEVTMODULE_DATA* g = nullptr;

}  // namespace GWFEVTMODULE

// ------------------------------------------------------------ per grid

void SGWF2EVT7PSV(int IGRID);
void SGWF2EVT7PNT(int IGRID);

// ------------------------------------------------------------ phases
// Called in this order by the component: AR once per grid, RP at the first
// time step of every stress period, FM every outer iteration, BD at the end
// of every time step, DA at the end of the run.

// Reads the option line and parameter definitions of the EVT file on IN.
void GWF2EVT7AR(int IN, int IGRID);
// Reads one stress period: SURF, EVTR, EXDP (and IEVT under option 2).
void GWF2EVT7RP(int IN, int IGRID);
// Adds the terms of the current heads to HCOEF and RSIDE.
void GWF2EVT7FM(int IGRID);
// Budget entry "              ET" and its cell-by-cell record.
void GWF2EVT7BD(int KSTP, int KPER, int IGRID);
// With variable density: masses in the equations and the budget.
void VDF2EVT7FM(int IGRID);
void VDF2EVT7BD(int KSTP, int KPER, int IGRID);
// Releases grid IGRID's EVT data; other grids keep theirs.
void GWF2EVT7DA(int IGRID);

namespace GLOBAL {
struct GLOBAL_DATA;
}  // namespace GLOBAL

namespace gwf2evt7 {
// Whether grid igrid's evapotranspiration of the period reaches cell
// (k, i, j), which held IBOUND ib, for the listing of the cells the solver
// eliminates.
bool acts_on(const GLOBAL::GLOBAL_DATA& G, int igrid, int k, int i, int j, int ib);
}  // namespace gwf2evt7

// The evapotranspiration's group of the transport link file.
lmt7::BoundaryGroup LMT7EVT7(int IGRID);
