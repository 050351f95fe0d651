#pragma once
// Interbed-storage package (IBS, IPKUNIT slot 19), the older of the two
// interbed packages: compressible interbeds in flagged layers that release
// or take up water elastically at or above their critical head and compact
// with the virgin storage below it, the critical head following the head
// down. Budget entry "INTERBED STORAGE"; compaction per interbed layer,
// subsidence and critical heads printed and saved under flags read from the
// package file at every transient time step.
//
// Interbed layer n is the n-th layer, counted from layer 1, whose flag is
// above 0; the cell arrays are (column, row, interbed layer). It must not be
// used together with the subsidence package.
#include "hydrograph_points.hpp"
#include "vesk_array.hpp"
#include "vuv7mpi_partition.hpp"

namespace GWFIBSMODULE {

struct GWFIBSMODULE_DATA {
    int IBSCBUNIT = 0;   // cell-by-cell unit; none below 1
    int IBSOCFLAG = 0;   // above 0: formats, units and per-step flags are read
    int IBSSUBFMT = 0;   // print formats (negative: strip form)
    int IBSCMPFMT = 0;
    int IBSHCFMT = 0;
    int IBSSUBUNIT = 0;  // save units
    int IBSCMPUNIT = 0;
    int IBSHCUNIT = 0;
    vesk::Array<int, 1> IBSLAYFLAG;   // (NLAY) flags as read
    vesk::Array<int, 1> IBSLAYNUM;    // (NLAY) model layer of interbed layer n
    vesk::Array<float, 3> IBSHCRIT;   // (NUMCOL,NUMROW,NIBSLAY) critical head
    vesk::Array<float, 3> IBSELAST;   // elastic storage times cell area
    vesk::Array<float, 3> IBSVIRGIN;  // virgin storage times cell area
    vesk::Array<float, 3> IBSCOMP;    // compaction
};

inline GWFIBSMODULE_DATA* g = nullptr;

}  // namespace GWFIBSMODULE

void SGWF2IBS7PSV(int IGRID);
void SGWF2IBS7PNT(int IGRID);
// What the hydrographs see of the grid's points (its record made current).
hydrograph::Interbeds GWF2IBS7HYD(int IGRID);
void GWF2IBS7DA(int IGRID);
// Reads the package file on IN; ISUBUNIT is the subsidence package's unit
// (0 when it is off).
void GWF2IBS7AR(int IN, int ISUBUNIT, int IGRID);
void GWF2IBS7ST(int KPER, int IGRID);
void GWF2IBS7FM(int KPER, int IGRID);
// Sums the cells each process owns (PART).
void GWF2IBS7BD(int KSTP, int KPER, int IGRID, const vuv7mpi::Partition& PART = vuv7mpi::Partition::of_run());
void GWF2IBS7OT(int KSTP, int KPER, int IN, int IGRID);
