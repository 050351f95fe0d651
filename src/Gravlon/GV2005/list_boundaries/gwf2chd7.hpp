#pragma once
// Time-variant specified-head package (key CHD, IPKUNIT slot 20): cells of a
// list become specified-head cells whose head is interpolated in time
// between a start and an end head of the stress period.
//
// Module data: GWFCHDMODULE::g points at the current grid's record; point
// the grid with SGWF2CHD7PNT before reading it.
//
// Phases, called by the component for every grid whose slot 20 is above 0:
//   GWF2CHD7AR(IN, IGRID)            simulation start (after STR's AR)
//   GWF2CHD7RP(IN, IGRID)            first step of each period (after STR's RP)
//   GWF2CHD7AD(KPER, IGRID)          every time step, after GWF2BAS7AD
//   GWF2CHD7DA(IGRID)                end of the simulation
// There is no formulate and no budget routine.
#include "gwf2bnd_list.hpp"
#include "vesk_array.hpp"

namespace GWFCHDMODULE {

struct GWFCHDMODULE_DATA {
    int NCHDACT = 0;   // entries in force in the period
    int NCHDCAP = 0;   // capacity of CHDLIST: MXACTC + maximum parameter entries
    int NCHDCOL = 0;   // values per entry: 5 + auxiliary names
    int ICHDPRT = 1;   // list echo: 1, 0 after NOPRINT
    int NCHDPAR = 0;   // list parameters
    int ICHDPAR1 = 0;  // first slot of parameter entries: MXACTC + 1
    int NCHDLST = 0;   // non-parameter entries of the period
    int INEGBND = 0;   // 1: keep only entries on cells that are already specified heads
    int IINTERP = 0;   // 1: INTERP option
    bnd::AuxNames CHDAUXNAM;
    vesk::Array<float, 2> CHDLIST;  // (NCHDCOL,NCHDCAP): layer,row,col,start head,end head,aux...
    vesk::Array<int, 1> CHDSUBID;   // derived-data numbers of the list reader
};

inline GWFCHDMODULE_DATA* g = nullptr;

}  // namespace GWFCHDMODULE

void GWF2CHD7AR(int IN, int IGRID);
void GWF2CHD7RP(int IN, int IGRID);
void GWF2CHD7AD(int KPER, int IGRID);
// With variable density: listed heads are heads in the cells' own fluid.
void VDF2CHD7AD(int KPER, int IGRID);
void GWF2CHD7DA(int IGRID);
void SGWF2CHD7PNT(int IGRID);
void SGWF2CHD7PSV(int IGRID);

namespace gwf2chd7 {
// Whether a specified head of grid igrid's current period lies on cell
// (k, i, j), for the listing of the cells the solver eliminates.
bool acts_on(const GLOBAL::GLOBAL_DATA& G, int igrid, int k, int i, int j, int ib);
}  // namespace gwf2chd7
