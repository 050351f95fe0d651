#pragma once
// Aquifer-system compaction of water-table aquifers (SWT, IPKUNIT slot 57):
// systems of fine-grained interbeds, each in one layer, compacting with the
// effective stress that the heads imply: elastically (recompression index)
// up to the preconsolidation stress, inelastically (compression index)
// beyond it, which then follows the stress up. Budget entry "INTERBED
// STORAGE"; 13 output arrays printed and saved under the package's own
// output control.
//
// The elastic and inelastic coefficients are held, once the initial state
// is derived, as 0.4342942 x index x cell area, whichever form was read. A
// partitioned run keeps whole columns in every box, so the stresses are
// local; budgets sum the own cells.
#include "vesk_array.hpp"
#include "vuv7mpi_partition.hpp"

namespace GWFSWTMODULE {

struct GWFSWTMODULE_DATA {
    int ICMPCB = 0;   // cell-by-cell unit; none below 1
    int NCMPOC = 0;   // output-control records
    int NIBSYS = 0;   // systems of interbeds
    int ITHKVAR = 0;  // above 0: thickness in proportion to the saturated part
    int IVRVAR = 0;   // above 0: void ratio and thickness follow the compaction
    int IPCOFF = 0;   // non-zero: offsets read instead of preconsolidation stresses
    int IIDXCMP = 0;  // non-zero: specific storages read instead of indices
    int IPRZC = 0, IFMZC = 0, IPRGS = 0, IFMGS = 0, IPRES = 0, IFMES = 0, IPRPC = 0, IFMPC = 0, IPREQ = 0,
        IFMEQ = 0;  // print flags and formats of the calculated arrays
    bool converted = false;   // storage properties in internal form (once per grid)
    bool references = false;  // PCSTR0, GSTRS0, ESTRS0 set
    vesk::Array<int, 1> IAPRFM;   // (13) print formats
    vesk::Array<int, 1> IASVUN;   // (13) save units
    vesk::Array<int, 1> ISYSLAY;  // (NIBSYS) layer of each system
    vesk::Array<int, 1> NSTPBEF;  // (NPER) steps before each period
    vesk::Array<int, 2> LOCFLG;   // (26, steps of the run) output flags, 1 true
    vesk::Array<float, 2> SGSAT;      // (NUMCOL,NUMROW)
    vesk::Array<float, 2> SGMOIST;
    vesk::Array<float, 3> PCSTR;      // (NUMCOL,NUMROW,NLAY)
    vesk::Array<float, 3> PCOFFS;     // per layer, or (1,1,1) without offsets
    vesk::Array<float, 3> BEDTHK;     // (NUMCOL,NUMROW,NIBSYS)
    vesk::Array<float, 3> CRCOEF;
    vesk::Array<float, 3> CCCOEF;
    vesk::Array<float, 3> SYSCMP;
    vesk::Array<float, 3> VOIDR;
    vesk::Array<float, 3> ESTRS;      // per layer
    vesk::Array<float, 3> ESTPRV;
    vesk::Array<float, 3> GSTRS;      // layers 0..NLAY
    vesk::Array<float, 3> ZCTR;
    vesk::Array<float, 3> PCSTR0;
    vesk::Array<float, 3> GSTRS0;     // layers 0..NLAY
    vesk::Array<float, 3> ESTRS0;
};

inline GWFSWTMODULE_DATA* g = nullptr;

}  // namespace GWFSWTMODULE

void SGWF2SWT7PSV(int IGRID);
void SGWF2SWT7PNT(int IGRID);
void GWF2SWT7DA(int IGRID);
void GWF2SWT7AR(int IN, int IGRID, const vuv7mpi::Partition& PART = vuv7mpi::Partition::of_run());
// After a steady first period, derives the initial state at the start of
// period 2 from its heads.
void GWF2SWT7ST(int KPER, int IGRID, const vuv7mpi::Partition& PART = vuv7mpi::Partition::of_run());
void GWF2SWT7FM(int KPER, int IGRID);
void GWF2SWT7BD(int KSTP, int KPER, int IGRID, const vuv7mpi::Partition& PART = vuv7mpi::Partition::of_run());
void GWF2SWT7OT(int KSTP, int KPER, int IGRID);
