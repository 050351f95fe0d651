#pragma once
// Reservoir package (RES): reservoirs whose stage the user gives at the start
// and the end of every stress period, interpolated in time at every step.
// Where the stage stands above a cell's land surface, water leaks through the
// reservoir bed between the reservoir and one aquifer cell of the column;
// budget entry " RESERV. LEAKAGE".
//
// Module data: GWFRESMODULE::g points at the current grid's record. After
// set-up RSVCOND holds the bed conductance and RSVBOT the bed-bottom
// elevation of every reservoir cell.
#include "lmt7_bnd.hpp"
#include "vesk_array.hpp"
#include "vuv7mpi_partition.hpp"

namespace GWFRESMODULE {

struct GWFRESMODULE_DATA {
    int NRSV = 0;    // reservoirs
    int RSVCBU = 0;  // > 0 cell-by-cell unit
    int RSVOPT = 0;  // 1 top layer, 2 layer from RSVLAY, 3 highest active cell
    int RSVPRT = 0;  // > 0 print stage, area and volume every step
    int RSVNPT = 0;  // steps of the stage-volume-area table
    vesk::Array<int, 2> RSVCELL;    // (NUMCOL,NUMROW) reservoir number, other values none
    vesk::Array<int, 2> RSVLAY;     // (NUMCOL,NUMROW) layer under option 2
    vesk::Array<float, 2> RSVLAND;  // (NUMCOL,NUMROW) land surface, top of the bed
    vesk::Array<float, 2> RSVCOND;  // (NUMCOL,NUMROW) bed conductance
    vesk::Array<float, 2> RSVBOT;   // (NUMCOL,NUMROW) bed-bottom elevation
    vesk::Array<float, 1> RSVHEAD;  // (NRSV) stage at the end of the current step
    vesk::Array<float, 2> RSVSTG;   // (2,NRSV) stages at the start and end of the period
};

inline GWFRESMODULE_DATA* g = nullptr;

}  // namespace GWFRESMODULE

void SGWF2RES7PSV(int IGRID);
void SGWF2RES7PNT(int IGRID);

// A reservoir may spread over the boxes of several processes: the entries
// that see the partition of the grid (PART) count cells, areas, volumes and
// budgets over the cells each process owns, summed over all processes.
//
// Reads line 1 and the areal arrays of the RES file on IN; prints the
// stage-volume-area tables.
void GWF2RES7AR(int IN, int IGRID, const vuv7mpi::Partition& PART = vuv7mpi::Partition::of_run());
// Reads the start and end stages of every reservoir for one stress period.
void GWF2RES7RP(int IN, int IGRID);
// The stages of the time step; the reservoir report when asked for.
void GWF2RES7AD(int KSTP, int KPER, int IGRID, const vuv7mpi::Partition& PART = vuv7mpi::Partition::of_run());
// Adds the leakage terms to HCOEF and RSIDE.
void GWF2RES7FM(int IGRID);
// Budget entry " RESERV. LEAKAGE" and its cell-by-cell record.
void GWF2RES7BD(int KSTP, int KPER, int IGRID, const vuv7mpi::Partition& PART = vuv7mpi::Partition::of_run());
void GWF2RES7DA(int IGRID);
// The reservoirs' group of the transport link file: the leakage of every
// active cell that takes some.
lmt7::BoundaryGroup LMT7RES7(int IGRID);
