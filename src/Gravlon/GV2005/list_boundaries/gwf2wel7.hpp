#pragma once
// Well package (WEL, IPKUNIT slot 2): specified volume rates on single
// cells, positive for injection and negative for pumping, with an optional
// subsystem number among the auxiliary variables (WSUBSYS) for the
// estimation multipliers; budget entry "           WELLS".
//
// Module data: GWFWELMODULE::g points at the current grid's record; point
// the grid with SGWF2WEL7PNT before reading it. GLOBAL and GWFBASMODULE must
// already be those of the grid.
//
// Phases, called by the component for every grid whose slot 2 is above 0:
//   GWF2WEL7AR(IPKUNIT(2), IGRID)   simulation start; may set the slot to 0,
//                                   after which nothing else is called
//   GWF2WEL7RP(IN, IGRID)           first step of each period
//   GWF2WEL7FM(IGRID)               every outer iteration
//   GWF2WEL7BD(KSTP, KPER, IGRID)   end of each step
//   GWF2WEL7DA(IGRID)               end of the simulation
#include "lmt7_bnd.hpp"
#include <string>

#include "gwf2bnd_list.hpp"
#include "vesk_array.hpp"

namespace GWFWELMODULE {

struct GWFWELMODULE_DATA {
    int NWELACT = 0;   // active wells of the period
    int NWELCAP = 0;   // MXACTW + maximum parameter wells
    int NWELCOL = 0;   // values per well: 5 + auxiliary names
    int IWELBUD = 0;   // < 0 print rates, > 0 cell-by-cell unit
    int IWELPRT = 1;   // list echo: 1, 0 after NOPRINT
    int NWELPAR = 0;   // well list parameters
    int IWELPAR1 = 0;  // first slot of parameter wells: MXACTW + 1
    int NWELLST = 0;   // non-parameter wells of the period
    int IWSUBCOL = 0;  // list value of the subsystem number, 0 without WSUBSYS
    bnd::AuxNames WELAUXNAM;        // 16 characters each
    vesk::Array<float, 2> WELLIST;  // (NWELCOL,NWELCAP): layer,row,col,rate,aux...,rate of last budget
    vesk::Array<int, 1> WELSUBID;   // filled by the list reader for derived input only; unused here
};

inline GWFWELMODULE_DATA* g = nullptr;

}  // namespace GWFWELMODULE

namespace gwf2wel7 {
// Budget label of the wells ("           WELLS").
extern const char* const kBudLabel;
}  // namespace gwf2wel7

// IUNITWEL is the package's IPKUNIT slot itself: a capacity below 1 switches
// the package off by setting it to 0.
void GWF2WEL7AR(int& IUNITWEL, int IGRID);
void GWF2WEL7RP(int IN, int IGRID);
void GWF2WEL7FM(int IGRID);
void GWF2WEL7BD(int KSTP, int KPER, int IGRID);
// The forms of formulate and budget with variable density: mass rates in
// the equations and the budget table, volumes in the records.
void VDF2WEL7FM(int IGRID);
void VDF2WEL7BD(int KSTP, int KPER, int IGRID);
void GWF2WEL7DA(int IGRID);
void SGWF2WEL7PNT(int IGRID);
void SGWF2WEL7PSV(int IGRID);

// The wells' group of the transport link file.
lmt7::BoundaryGroup LMT7WEL7(int IGRID);

namespace gwf2wel7 {
// Whether a well of grid igrid's current period lies on cell (k, i, j), for
// the listing of the cells the solver eliminates.
bool acts_on(const GLOBAL::GLOBAL_DATA& G, int igrid, int k, int i, int j, int ib);
}  // namespace gwf2wel7
