#pragma once
// Drain package (key DRN, IPKUNIT slot 3): drains of a list that remove
// water from a cell while its head stands above the drain elevation, with
// an optional subsystem number (DSUBSYS) among the auxiliary variables and
// an optional check against river stages (ICONCHK).
//
// Module data: GWFDRNMODULE::g points at the current grid's record; point
// the grid with SGWF2DRN7PNT before reading it.
//
// Phases, called by the component for every grid whose slot 3 is above 0:
//   GWF2DRN7AR(IN, IGRID)              simulation start (before RIV's AR)
//   GWF2DRN7RP(IN, IGRID, INRIV)       first step of each period, after RIV's
//                                      RP; INRIV is IPKUNIT slot 4
//   GWF2DRN7FM(IGRID)                  every outer iteration (after WEL's FM)
//   GWF2DRN7BD(KSTP, KPER, IGRID)      end of each step (after WEL's BD)
//   GWF2DRN7DA(IGRID)                  end of the simulation
#include "lmt7_bnd.hpp"
#include "flow_obs_points.hpp"
#include "surface_levels.hpp"
#include "gwf2bnd_list.hpp"
#include "vesk_array.hpp"

namespace GWFDRNMODULE {

struct GWFDRNMODULE_DATA {
    int NDRNACT = 0;   // active drains of the period
    int NDRNCAP = 0;   // MXACTD + maximum parameter drains
    int NDRNCOL = 0;   // values per drain: 6 + auxiliary names
    int IDRNBUD = 0;   // < 0 print rates, > 0 cell-by-cell unit
    int IDRNPRT = 1;   // list echo: 1, 0 after NOPRINT
    int NDRNPAR = 0;   // drain list parameters
    int IDRNPAR1 = 0;  // first slot of parameter drains: MXACTD + 1
    int NDRNLST = 0;   // non-parameter drains of the period
    bnd::AuxNames DRNAUXNAM;        // 16 characters each
    vesk::Array<float, 2> DRNLIST;  // (NDRNCOL,NDRNCAP): layer,row,col,elevation,cond,aux...,rate
    vesk::Array<float, 1> DRNELEVIN;  // elevation of drains 1..NDRNACT at the end of the period input
    int IDSUBCOL = 0;  // list value of the subsystem number, 0 without DSUBSYS
    int NDRNSUB = 0;   // subsystems of the period
    vesk::Array<int, 2> DRNSUBIDX;  // (NDRNSUB,2) first and last slot of each subsystem
    vesk::Array<int, 1> DRNSUBID;   // (NDRNSUB) number of each subsystem
    int ICONCHK = 0;   // 1: drains below a higher river stage are switched off
};

inline GWFDRNMODULE_DATA* g = nullptr;

}  // namespace GWFDRNMODULE

namespace gwf2drn7 {
// Budget label of the drains ("          DRAINS").
extern const char* const kBudLabel;
// Whether a drain of grid igrid's current period lies on cell (k, i, j),
// for the listing of the cells the solver eliminates.
bool acts_on(const GLOBAL::GLOBAL_DATA& G, int igrid, int k, int i, int j, int ib);

}  // namespace gwf2drn7

// What the drain flow observations see of grid igrid's drains: the list of
// the period, the column of each drain's budget rate and the elevation's.
flow_obs::BoundaryList GWF2DRN7OBS(int IGRID);
// What the surface-water exchange sees and sets of grid IGRID's drains: their elevations and subsystems (its record made current).
sw_levels::Levels GWF2DRN7LEVELS(int IGRID);
// The drains' group of the transport link file.
lmt7::BoundaryGroup LMT7DRN7(int IGRID);

void GWF2DRN7AR(int IN, int IGRID);
void GWF2DRN7RP(int IN, int IGRID, int INRIV);
void GWF2DRN7FM(int IGRID);
void GWF2DRN7BD(int KSTP, int KPER, int IGRID);
// The forms of formulate and budget with variable density: mass rates in
// the equations and the budget table, volumes in the records.
void VDF2DRN7FM(int IGRID);
void VDF2DRN7BD(int KSTP, int KPER, int IGRID);
void GWF2DRN7DA(int IGRID);
void SGWF2DRN7PNT(int IGRID);
void SGWF2DRN7PSV(int IGRID);
