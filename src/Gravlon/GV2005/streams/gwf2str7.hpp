#pragma once
// Stream package (STR): streams as chains of reaches, one per cell, grouped
// into segments. A segment's first reach takes a specified inflow, the sum
// of its tributaries' outflows or a diversion from an upstream segment; each
// reach exchanges water with its cell through a streambed conductance, at a
// stage read or computed from the flow by the Manning formula. Budget entry
// "  STREAM LEAKAGE"; cell-by-cell records of the leakage and of
// "STREAM FLOW OUT ".
//
// Module data: GWFSTRMODULE::g points at the current grid's record. The
// routing relies on the reach order: reach 1 of segment 1 first, the reaches
// of a segment downstream in turn, a segment after its tributaries and after
// the segment it is diverted from.
#include "lmt7_bnd.hpp"
#include <vector>

#include "flow_obs_points.hpp"
#include "hydrograph_points.hpp"
#include "vesk_array.hpp"
#include "vuv7mpi_partition.hpp"

namespace GWFSTRMODULE {

struct GWFSTRMODULE_DATA {
    int NSTRSLOT = 0;  // list slots: MXACTS plus the parameter entries
    int NSTRACT = 0;   // active reaches of the period
    int NSTRSEG = 0;   // segments
    int NSTRTRIB = 0;  // largest number of tributaries of a segment
    int IDIVSTR = 0;   // > 0 diversions read every period
    int IMANSTR = 0;   // > 0 stages from the Manning formula
    int ILKCBSTR = 0;  // > 0 leakage record unit, < 0 per-reach listing
    int IFOCBSTR = 0;  // > 0 stream-outflow record unit
    int IPRTSTR = 0;   // > 0 no per-reach listing this period
    float STRMANC = 0.0f;  // constant of the Manning formula
    int NSTRPAR = 0;   // stream parameters
    int IPARBSTR = 0;  // first slot of parameter entries, MXACTS + 1
    // (11,NSTRSLOT): inflow, stage, conductance, bottom, top, width, slope,
    // roughness, flow out, flow in, leakage into the aquifer.
    vesk::Array<float, 2> STRLIST;
    vesk::Array<float, 1> STRSEGQ;  // (NSTRSEG) outflow after the diversions
    vesk::Array<int, 2> STRLOC;     // (5,NSTRSLOT) layer, row, column, segment, reach
    vesk::Array<int, 2> STRTRIB;    // (NSTRSEG,NSTRTRIB) tributary segments, 0 none
    vesk::Array<int, 1> STRUPSEG;   // (NSTRSEG) segment diverted from, 0 none
    vesk::Array<int, 1> STRSHORT;   // (NSTRSEG) 1 when a diversion could not be supplied
    // The routing runs over the whole stream on every process of a
    // partitioned run, since a reach takes what the reaches upstream leave,
    // wherever they lie. Per active reach: the local column and row of its
    // cell (0 outside this process's box) and 1 when this process owns it;
    // and the state of its cell (1 variable head, else 0) and head, taken
    // from the owner at each routing pass. STRLOC keeps the whole grid's
    // cells.
    vesk::Array<int, 2> STRCELL;     // (3,NSTRACT)
    std::vector<double> STRCELLH;    // 2 * NSTRACT
};

inline GWFSTRMODULE_DATA* g = nullptr;

}  // namespace GWFSTRMODULE

namespace GLOBAL {
struct GLOBAL_DATA;
}  // namespace GLOBAL

namespace gwf2str7 {
// Whether a reach of grid igrid's current period lies on cell (k, i, j) of
// the whole grid, for the listing of the cells the solver eliminates.
bool acts_on(const GLOBAL::GLOBAL_DATA& G, int igrid, int k, int i, int j, int ib);
}  // namespace gwf2str7

void SGWF2STR7PSV(int IGRID);
void SGWF2STR7PNT(int IGRID);
// What the hydrographs see of the grid's points (its record made current).
hydrograph::StreamReaches GWF2STR7HYD(int IGRID);
// What the streamflow observations see of the grid's reaches (its record
// made current).
flow_obs::StreamReaches GWF2STR7OBS(int IGRID);
// The reaches' group of the transport link file: the leakage of every reach
// whose cell lies in this process's box.
lmt7::BoundaryGroup LMT7STR7(int IGRID);

// The entries that see the partition of the grid (PART) read the reaches
// with their cells in the whole grid, keep each reach's local cell, and route
// every reach on every process with the heads of the cells' owners.
//
// Reads the header and the parameter definitions of the STR file on IN.
void GWF2STR7AR(int IN, int IGRID, const vuv7mpi::Partition& PART = vuv7mpi::Partition::of_run());
// Reads one stress period: reaches (or parameters), channels, tributaries,
// diversions.
void GWF2STR7RP(int IN, int IGRID, const vuv7mpi::Partition& PART = vuv7mpi::Partition::of_run());
// One routing pass with the current heads; adds the leakage terms.
void GWF2STR7FM(int IGRID, const vuv7mpi::Partition& PART = vuv7mpi::Partition::of_run());
// One routing pass with the final heads; budget entry, records, listing.
void GWF2STR7BD(int KSTP, int KPER, int IGRID, const vuv7mpi::Partition& PART = vuv7mpi::Partition::of_run());
void GWF2STR7DA(int IGRID);

// Reads NLIST reach records into slots LSTBEG on; echoes them when
// IECHO is 0. A cell outside the grid stops the run.
void SGWF2STR7R(int NLIST, int MXSTRM, vesk::Array<float, 2>& STRM, vesk::Array<int, 2>& ISTRM, int LSTBEG, int IN,
                int IOUT, int NCOL, int NROW, int NLAY, int IECHO);
