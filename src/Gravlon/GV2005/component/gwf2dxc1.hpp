#pragma once
// Data-exchange package (key DXC, IPKUNIT slot 64): the coupling tables
// between the flow model and the models coupled to it in the same run.
//
//  - exchange elements: a cell and a coupling id each; the unsaturated-zone
//    model hands in a flux per element (DXCFLX, through the component's
//    GV2005_GETUNSATURATEDZONEFLUX), which enters the cell equations as a
//    source and the budget as "      DXC FLUXES";
//  - surface-water cell records (KORVEL section): cells whose river stages
//    and drain elevations follow the levels of the surface-water model, with
//    a local-surface-water id, an optional level-area id and a correction;
//  - a RASKEND section: a per-reach flux array for the river budget.
//
// Input file:
//     MXDXC IDXCCB
//     N
//     layer row column id          (N lines)
//     [keyword line: KORVEL or RASKEND anywhere, blanks and case ignored]
//     [KORVEL: count of surface-water records]
//     [KORVEL: name of the surface-water cell file, absolute or relative to DXCROOT]
// Surface-water cell file: a header line, then "column row lswid pvid dlev"
// records up to the end of the file or the first record that does not read.
//
// Phases (slot 64 above 0):
//   GWF2DXC1AR(IN, IGRID)          simulation set-up, after rivers and drains
//   GWF2DXC1RP(IGRID)              each new stress period, after the river
//                                  and drain period input
//   GWF2DXC1AD(IGRID)              every time step: levels that arrived
//                                  within the period
//   GWF2DXC1FM(IGRID)              every outer iteration
//   GWF2DXC1BD(KSTP, KPER, IGRID)  end of each time step
//   GWF2DXC1DA(IGRID)              end of the simulation
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "vesk_array.hpp"
#include "vuv7mpi_partition.hpp"

namespace GWFDXCMODULE {

// No-value mark of every real array of the package.
inline constexpr float kNoData = -9.99E+28f;
// River subsystems the surface-water levels may leave alone.
inline constexpr int kMaxRivSkip = 100;

struct GWFDXCMODULE_DATA {
    int MXDXC = 0;    // capacity of the element arrays
    int IDXCCB = 0;   // cell-by-cell budget unit (above 0: saved when the step saves budgets)
    int NDXC = 0;     // elements kept
    vesk::Array<int, 1> DXCID;  // (MXDXC) coupling id
    vesk::Array<int, 1> DXCIC;  // (MXDXC) column
    vesk::Array<int, 1> DXCIR;  // (MXDXC) row
    vesk::Array<int, 1> DXCIL;  // (MXDXC) layer; 0 acts on no cell
    // (max(NDXC,1)) the element's cell as an offset from 0 into the grid's
    // (NUMCOL,NUMROW,NLAY) arrays, -1 for layer 0: set once after the
    // elements are read, so the daily loops index no three-part cell.
    vesk::Array<int, 1> DXCCELL;
    int MNDXCID = 0;  // smallest coupling id of the file
    int MXDXCID = 0;  // largest coupling id of the file
    vesk::Array<float, 1> DXCFLX;  // (max(NDXC,1)) flux per element, positive into the aquifer
    int NDXCRIV = 1;  // length of DXCRIVQ
    vesk::Array<float, 1> DXCRIVQ;  // (NDXCRIV) flux per river reach of a 1-D surface-water model
    int NKRVREC = 1;  // declared surface-water records
    int NKRVLSW = 0;  // surface-water records kept
    int NKRVPV = 0;   // kept records that name a level area
    vesk::Array<int, 1> KRVLSWIC;    // (NKRVREC)
    vesk::Array<int, 1> KRVLSWIR;    // (NKRVREC)
    vesk::Array<int, 1> KRVLSWID;    // (NKRVREC) local-surface-water id
    vesk::Array<float, 1> KRVDLEV;   // (NKRVREC) level correction
    vesk::Array<int, 1> KRVPVIC;     // (NKRVREC)
    vesk::Array<int, 1> KRVPVIR;     // (NKRVREC)
    vesk::Array<int, 1> KRVPVID;     // (NKRVREC) level-area id
    vesk::Array<float, 1> KRVLSWLEV; // (NKRVREC) level per surface-water record
    vesk::Array<float, 1> KRVPVLEV;  // (NKRVREC) level per level-area record
    vesk::Array<float, 2> KRVLEV;    // (NUMCOL,NUMROW) level map, with a KORVEL section only
    // (max(NRIVACT,1)) each active reach's stage as the period's input left
    // it: a level raises the stage from it, and a step without a level for
    // the reach's cell goes back to it.
    vesk::Array<float, 1> RIVSTAGEPER;
    bool LEVELSNEW = false;  // levels arrived that no flow step has taken yet
    int NRIVSKIP = 0;
    vesk::Array<int, 1> RIVSKIP;     // (100)
    // Cells whose storage the columns hand over while they serve an element
    // whose own cell is inactive (gwf2dxc1::serving_offset), each with the
    // storage its flow package gave it: the cell gets it back once it no
    // longer serves one.
    std::vector<std::pair<int, float>> LENTSTORAGE;
};

inline GWFDXCMODULE_DATA* g = nullptr;

// Folder against which relative names of the KORVEL section are resolved;
// one per process, set by the driver (GV2005_GETDXCROOT).
inline std::string DXCROOT;

}  // namespace GWFDXCMODULE

namespace gwf2dxc1 {

// The coupling ids this process exchanges with one partner process when
// unsaturated-zone units and their cells lie on different processes: the
// ids, and per id the element that carries its value here, filled by the
// reader: minus the number of the element read from the file, or the number
// of the element appended for an id whose cell lies elsewhere.
struct PartnerList {
    std::span<const int> ids;
    std::span<int> loc;
};

// The partner lists of the cross-process exchange; unset, or an empty
// result, when that exchange is off (always in a serial run). Set by the
// exchange layer that reads the per-process exchange tables.
inline std::function<std::vector<PartnerList>()> partner_lists;

// Sums the fluxes of the elements that partner processes share: each value
// listed for a partner is sent there, and the values received are added to
// the receiving elements. Unset when the cross-process exchange is off.
inline std::function<void(std::span<float>)> sum_partner_fluxes;

// Appends to D the elements this process needs for ids that the partner
// lists name and the file's elements do not hold, and fills the lists'
// element entries. Elements 1..D.NDXC are those read from the file.
void append_cross_process(GWFDXCMODULE::GWFDXCMODULE_DATA& D, const std::vector<PartnerList>& partners);

// The offset from 0 of cell (col, row, lay) in a grid array (NUMCOL,NUMROW,NLAY)
// whose indices start at 1; -1 for layer 0, which names no cell.
inline int cell_offset(int NUMCOL, int NUMROW, int lay, int row, int col) {
    return lay == 0 ? -1 : (col - 1) + (row - 1) * NUMCOL + (lay - 1) * (NUMCOL * NUMROW);
}

// Fills D.DXCCELL from the elements' layers, rows and columns in the grid of
// NUMCOL columns and NUMROW rows.
void set_cell_offsets(GWFDXCMODULE::GWFDXCMODULE_DATA& D, int NUMCOL, int NUMROW);

// The cell that serves an element at cell offset O (from 0) of a grid whose
// IBOUND is IB, of PLANE cells per layer and SIZE cells in all: its own cell
// while that is not inactive, else the highest cell below it in its column
// that is not inactive, as the areal packages' option for the highest
// active cell finds it: a column whose top layer has gone dry exchanges
// with the groundwater where it now stands. Only a variable-head cell takes
// the flux (a constant-head cell stops it there); a column with no cell
// left below keeps O, whose inactive cell takes nothing.
inline int serving_offset(const int* IB, int O, int PLANE, int SIZE) {
    if (O < 0 || IB[O] != 0) return O;
    for (int o = O + PLANE; o < SIZE; o += PLANE)
        if (IB[o] != 0) return o;
    return O;
}

}  // namespace gwf2dxc1

// Every process reads the whole file and keeps the elements of its box and
// overlap under the partition of the grid (PART); an overlap element carries
// its id negated, since its own process books it.
void GWF2DXC1AR(int IN, int IGRID, const vuv7mpi::Partition& PART = vuv7mpi::Partition::of_run());
void GWF2DXC1RP(int IGRID);
// The surface-water levels that arrived since the last step that took any
// (a surface-water step that starts within a stress period) become the
// stages and drain elevations of this step, as at the start of a period.
void GWF2DXC1AD(int IGRID);
void GWF2DXC1FM(int IGRID);
void GWF2DXC1BD(int KSTP, int KPER, int IGRID);
void GWF2DXC1DA(int IGRID);
// The forms of formulate and budget with variable density on: each flux is
// weighed by a density, the reference density for water entering, the
// cell's density for water leaving; the budget entry holds mass rates.
void VDF2DXC1FM(int IGRID);
void VDF2DXC1BD(int KSTP, int KPER, int IGRID);
void SGWF2DXC1PSV(int IGRID);
void SGWF2DXC1PNT(int IGRID);
