#pragma once
// Drain-return package (key DRT, IPKUNIT slot 40): drains that can hand a
// proportion of what they remove to a recipient cell (option RETURNFLOW).
// The package has its own list reader and parameter activation.
//
// Module data: GWFDRTMODULE::g points at the current grid's record; point
// the grid with SGWF2DRT7PNT before reading it.
//
// Phases, called by the component for every grid whose slot 40 is above 0:
//   GWF2DRT7AR(IN, IGRID)            simulation start (last of the boundary packages)
//   GWF2DRT7RP(IN, IGRID)            first step of each period (after ETS's RP)
//   GWF2DRT7FM(IGRID)                every outer iteration (after ETS's FM)
//   GWF2DRT7BD(KSTP, KPER, IGRID)    end of each step (after ETS's BD)
//   GWF2DRT7DA(IGRID)                end of the simulation
#include "lmt7_bnd.hpp"
#include <string>
#include <vector>

#include "gwf2bnd_list.hpp"

#include "vesk_array.hpp"
#include "vuv7mpi_partition.hpp"

namespace GWFDRTMODULE {

struct GWFDRTMODULE_DATA {
    int NDRTACT = 0;   // entries in force in the period
    int NDRTCAP = 0;   // MXADRT + maximum parameter entries
    int NDRTCOL = 0;   // values per entry: 7 + auxiliary names + NDRTRCOL
    int NDRTLST = 0;   // non-parameter entries of the period
    int IDRTBUD = 0;   // < 0 print rates, > 0 cell-by-cell unit
    int NDRTPAR = 0;   // list parameters
    int IDRTPAR1 = 0;  // first slot of parameter entries: MXADRT + 1
    int NDRTRCOL = 0;  // return-flow values: 4 with RETURNFLOW, else 0
    int NDRTRET = 0;   // active entries with a recipient layer above 0
    int IDRTNOPR = 0;  // 1 after NOPRINT
    // (NDRTCOL,NDRTCAP): layer,row,col,elevation,cond, [recipient layer,row,
    // col,proportion], aux..., return rate, drain rate
    vesk::Array<float, 2> DRTLIST;
    bnd::AuxNames DRTAUXNAM;
    // A partitioned run keeps every entry, its drain and recipient cells in
    // local numbering (row and column 0 for a cell outside this process's
    // box), since the drain and its recipient may lie in different boxes.
    // The owner of each drain cell gives, per entry, whether its return
    // counts and the returned value; all processes take the table.
    std::vector<double> DRTRETX;  // 2 * NDRTACT
};

inline GWFDRTMODULE_DATA* g = nullptr;

}  // namespace GWFDRTMODULE

namespace gwf2drt7 {
// Budget label ("    DRAINS (DRT)").
extern const char* const kBudLabel;
}  // namespace gwf2drt7

// The entries that see the partition of the grid (PART) read the cells in
// the whole grid and keep the local ones; a drain whose recipient lies in
// another process's box hands its return to that process.
void GWF2DRT7AR(int IN, int IGRID, const vuv7mpi::Partition& PART = vuv7mpi::Partition::of_run());
void GWF2DRT7RP(int IN, int IGRID, const vuv7mpi::Partition& PART = vuv7mpi::Partition::of_run());
void GWF2DRT7FM(int IGRID, const vuv7mpi::Partition& PART = vuv7mpi::Partition::of_run());
void GWF2DRT7BD(int KSTP, int KPER, int IGRID, const vuv7mpi::Partition& PART = vuv7mpi::Partition::of_run());
void GWF2DRT7DA(int IGRID);
void SGWF2DRT7PNT(int IGRID);
void SGWF2DRT7PSV(int IGRID);

// Reads NLIST entries into RLIST from slot LSTBEG: drain cell, elevation,
// conductance (times the list's scale factor), with RETURNFLOW (NDRTRCOL 4)
// the recipient cell and proportion, then the auxiliary values. IPRFLG 1
// echoes the entries. Cells outside the grid and proportions outside 0 to 1
// stop the run.
void SGWF2DRT7LR(int NLIST, vesk::Array<float, 2>& RLIST, int LSTBEG, int LDIM, int MXLIST, int INPACK, int IOUT,
                 const bnd::AuxNames& AUXNAM, int NAUX, int IFREFM, int NCOL, int NROW, int NLAY, int IPRFLG,
                 int NDRTRCOL, const vuv7mpi::Partition& PART = vuv7mpi::Partition::of_run());
// Activates one drain-return parameter named on the next line of IN and
// appends its entries after the NLIST active ones (conductance times the
// parameter value). IOUTU below 0 suppresses the echo.
void SGWF2DRT7LS(int IN, int IOUTU, vesk::Array<float, 2>& RLIST, int LDIM, int MXLIST, int NREAD, int MXADRT,
                 int& NLIST, const bnd::AuxNames& AUXNAM, int NAUX, int NDRTRCOL,
                 const vuv7mpi::Partition& PART = vuv7mpi::Partition::of_run());

namespace gwf2drt7 {
// Whether a drain of grid igrid's current period lies on cell (k, i, j), for
// the listing of the cells the solver eliminates.
bool acts_on(const GLOBAL::GLOBAL_DATA& G, int igrid, int k, int i, int j, int ib);
}  // namespace gwf2drt7

// The group of the transport link file: the drains' entries and those of the
// recipients; PART gives each recipient the returned flow and the whole
// grid's cell number of its drain, which may lie in another box.
lmt7::BoundaryGroup LMT7DRT7(int IGRID, const vuv7mpi::Partition& PART = vuv7mpi::Partition::serial());
