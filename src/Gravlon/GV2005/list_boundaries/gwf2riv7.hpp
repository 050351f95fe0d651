#pragma once
// River package (key RIV, IPKUNIT slot 4): reaches of a list, each a cell
// with a river stage, a riverbed conductance and a riverbed bottom, with an
// optional infiltration factor (RFACT), subsystem number (RSUBSYS) and
// concentration (RCONC) among the auxiliary variables.
//
// Module data: GWFRIVMODULE::g points at the current grid's record. Every
// routine after GWF2RIV7AR points the grid first. Other packages read the
// reaches through the functions of namespace gwf2riv7 below, which never
// switch the river's current grid.
//
// Phases, called by the component for every grid whose slot 4 is above 0:
//   GWF2RIV7AR(IN, IGRID)            simulation start (after DRN's AR)
//   GWF2RIV7RP(IN, IGRID)            first step of each period (after WEL's,
//                                    before DRN's RP)
//   GWF2RIV7FM(IGRID)                every outer iteration (after DRN's FM)
//   GWF2RIV7BD(KSTP, KPER, IGRID)    end of each step (after DRN's BD)
//   GWF2RIV7DA(IGRID)                end of the simulation
#include "lmt7_bnd.hpp"
#include <span>

#include "flow_obs_points.hpp"
#include "surface_levels.hpp"
#include "gwf2bnd_list.hpp"
#include "vesk_array.hpp"

namespace GWFRIVMODULE {

struct GWFRIVMODULE_DATA {
    int NRIVACT = 0;   // active reaches of the period
    int NRIVCAP = 0;   // MXACTR + maximum parameter reaches
    int NRIVCOL = 0;   // values per reach: 7 + auxiliary names
    int IRIVBUD = 0;   // < 0 print rates, > 0 cell-by-cell unit
    int IRIVPRT = 1;   // list echo: 1, 0 after NOPRINT
    int NRIVPAR = 0;   // river list parameters
    int IRIVPAR1 = 0;  // first slot of parameter reaches: MXACTR + 1
    int NRIVLST = 0;   // non-parameter reaches of the period
    int IRIZOLT = 0;   // 1: grid river segments with the infiltration-factor formula
    int ISFT = 0;      // 1: RIVSFT holds stream-flow thickness and permeability
    vesk::Array<float, 3> RIVSFT;   // (NUMCOL,NUMROW,2) with SFT, else (1,1,1)
    bnd::AuxNames RIVAUXNAM;        // 16 characters each
    vesk::Array<float, 2> RIVLIST;  // (NRIVCOL,NRIVCAP): layer,row,col,stage,cond,bottom,aux...,rate
    int IRFACTCOL = 0;  // list value of the infiltration factor, 0 without RFACT
    int IRSUBCOL = 0;   // list value of the subsystem number, 0 without RSUBSYS
    int NRIVSUB = 0;    // subsystems of the period
    int IRCONCCOL = 0;  // list value of the concentration, 0 without RCONC
    int IRIVCORR = 0;   // 1: the data-exchange package supplies a correction flux per reach
    vesk::Array<int, 2> RIVSUBIDX;  // (NRIVSUB,2) first and last slot of each subsystem
    vesk::Array<int, 1> RIVSUBID;   // (NRIVSUB) number of each subsystem
};

inline GWFRIVMODULE_DATA* g = nullptr;

}  // namespace GWFRIVMODULE

namespace gwf2riv7 {

// Budget label of the river leakage ("   RIVER LEAKAGE").
extern const char* const kBudLabel;

// The data-exchange package's correction flux per river slot (DXCRIVCOR,
// no-data value -9.99E+28), read by the budget only while IRIVCORR is 1.
// The data-exchange package points it at its array when it couples rivers
// reach by reach; it is empty otherwise.
inline std::span<const float> correction_flux;

inline constexpr float kNoData = -9.99E+28f;

// Raises plane(row, column), NCOL values a row, to the stage of every active
// reach of the grid in that row and column, whatever its layer. The river
// data of the grid are read without making them current; a grid without
// rivers leaves the plane as it is.
void raise_to_stages(int igrid, std::span<float> plane, int ncol, int nrow);

// Whether a reach of grid igrid's current period lies on cell (k, i, j), for
// the listing of the cells the solver eliminates.
bool acts_on(const GLOBAL::GLOBAL_DATA& G, int igrid, int k, int i, int j, int ib);

}  // namespace gwf2riv7

// What the river flow observations see of grid igrid's rivers: the list of
// the period, the column of each reach's budget rate and the bottom's.
flow_obs::BoundaryList GWF2RIV7OBS(int IGRID);
// What the surface-water exchange sees and sets of grid IGRID's rivers: their stages, bottoms and subsystems, and the correction flux
// per reach (its record made current).
sw_levels::Levels GWF2RIV7LEVELS(int IGRID);
// The rivers' group of the transport link file.
lmt7::BoundaryGroup LMT7RIV7(int IGRID);

void GWF2RIV7AR(int IN, int IGRID);
void GWF2RIV7RP(int IN, int IGRID);
void GWF2RIV7FM(int IGRID);
void GWF2RIV7BD(int KSTP, int KPER, int IGRID);
// The forms of formulate and budget with variable density: mass rates in
// the equations and the budget table, volumes in the records.
void VDF2RIV7FM(int IGRID);
void VDF2RIV7BD(int KSTP, int KPER, int IGRID);
void GWF2RIV7DA(int IGRID);
void SGWF2RIV7PNT(int IGRID);
void SGWF2RIV7PSV(int IGRID);
