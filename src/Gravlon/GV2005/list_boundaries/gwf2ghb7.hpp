#pragma once
// General-head boundary package (key GHB, IPKUNIT slot 7): cells of a list
// connected through a conductance to an outside head, with an optional
// subsystem number (GSUBSYS) among the auxiliary variables for the
// parameter-estimation multiplier.
//
// Module data: GWFGHBMODULE::g points at the current grid's record; point
// the grid with SGWF2GHB7PNT before reading it.
//
// Phases, called by the component for every grid whose slot 7 is above 0:
//   GWF2GHB7AR(IN, IGRID)            simulation start (after RIV's and EVT's AR)
//   GWF2GHB7RP(IN, IGRID)            first step of each period (after EVT's RP)
//   GWF2GHB7FM(IGRID)                every outer iteration (after EVT's FM)
//   GWF2GHB7BD(KSTP, KPER, IGRID)    end of each step (after EVT's BD)
//   GWF2GHB7DA(IGRID)                end of the simulation
#include "lmt7_bnd.hpp"
#include "flow_obs_points.hpp"
#include "gwf2bnd_list.hpp"
#include "vesk_array.hpp"

namespace GWFGHBMODULE {

struct GWFGHBMODULE_DATA {
    int NGHBACT = 0;   // active boundaries of the period
    int NGHBCAP = 0;   // MXACTB + maximum parameter boundaries
    int NGHBCOL = 0;   // values per boundary: 6 + auxiliary names
    int IGHBBUD = 0;   // < 0 print rates, > 0 cell-by-cell unit
    int IGHBPRT = 1;   // list echo: 1, 0 after NOPRINT
    int NGHBPAR = 0;   // list parameters
    int IGHBPAR1 = 0;  // first slot of parameter boundaries: MXACTB + 1
    int NGHBLST = 0;   // non-parameter boundaries of the period
    bnd::AuxNames GHBAUXNAM;        // at most 5 are taken
    vesk::Array<float, 2> GHBLIST;  // (NGHBCOL,NGHBCAP): layer,row,col,head,cond,aux...,rate
    int IGSUBCOL = 0;  // list value of the subsystem number, 0 without GSUBSYS
    // Receiver of derived-data subsystem numbers from the list reader; the
    // package makes no use of it.
    vesk::Array<int, 1> GHBSUBID;
};

inline GWFGHBMODULE_DATA* g = nullptr;

}  // namespace GWFGHBMODULE

namespace gwf2ghb7 {
// Budget label (" HEAD DEP BOUNDS").
extern const char* const kBudLabel;
// Whether a boundary of grid igrid's current period lies on cell (k, i, j),
// for the listing of the cells the solver eliminates.
bool acts_on(const GLOBAL::GLOBAL_DATA& G, int igrid, int k, int i, int j, int ib);

}  // namespace gwf2ghb7

// What the general-head flow observations see of grid igrid's boundaries:
// the list of the period and the column of each entry's budget rate.
flow_obs::BoundaryList GWF2GHB7OBS(int IGRID);
// The general heads' group of the transport link file.
lmt7::BoundaryGroup LMT7GHB7(int IGRID);

void GWF2GHB7AR(int IN, int IGRID);
void GWF2GHB7RP(int IN, int IGRID);
void GWF2GHB7FM(int IGRID);
void GWF2GHB7BD(int KSTP, int KPER, int IGRID);
// The forms of formulate and budget with variable density: mass rates in
// the equations and the budget table, volumes in the records.
void VDF2GHB7FM(int IGRID);
void VDF2GHB7BD(int KSTP, int KPER, int IGRID);
void GWF2GHB7DA(int IGRID);
void SGWF2GHB7PNT(int IGRID);
void SGWF2GHB7PSV(int IGRID);
