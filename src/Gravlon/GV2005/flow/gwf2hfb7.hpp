#pragma once
// Horizontal-flow barrier package (HFB): thin vertical barriers on faces
// between two horizontally adjacent cells of a layer, given as lists, as
// parameters or as polylines laid across the grid, each lowering the
// conductance of its face as a hydraulic characteristic, a factor or a
// resistance.
//
// Module data: GWFHFBMODULE::g points at the current grid's record; every
// entry routine switches it with SGWF2HFB7PNT first.
#include <string>

#include "vesk_array.hpp"

namespace GWFHFBMODULE {

struct GWFHFBMODULE_DATA {
    int NBARCAP = 0;   // entries of BARLIST
    int NBARACT = 0;   // entries 1..NBARACT are applied
    int IBARPRT = 1;   // 1 echo the lists, 0 NOPRINT
    int NBARLST = 0;   // barriers read directly (not from parameters)
    int NBARPAR = 0;   // HFB parameters
    int IBARPDEF = 0;  // first entry of the parameter definitions
    int MXBARPAR = 0;  // room of the barriers that parameters define
    bool HFBFACT = false;
    bool HFBRESIS = false;
    bool HFBSYSTEM = false;
    bool HFBTRAN = false;
    // (7, NBARCAP): layer, IROW1, ICOL1, IROW2, ICOL2, value, system number
    // (replaced by the face conductance before the barrier once applied).
    vesk::Array<float, 2> BARLIST;
};

inline GWFHFBMODULE_DATA* g = nullptr;

}  // namespace GWFHFBMODULE

void SGWF2HFB7PSV(int IGRID);
void SGWF2HFB7PNT(int IGRID);
void GWF2HFB7DA(int IGRID);

// Reads the first line, options and parameter definitions of the HFB file on
// unit INUNIT, then the barriers of the file's first block, and applies them.
void GWF2HFB7AR(int INUNIT, int IGRID);
// Reads the barriers of stress period PERNO (0 at allocation) and applies
// them to the conductances of confined layers.
void GWF2HFB7RP(int PERNO, int INUNIT, int IGRID);
// Applies the barriers of head-dependent layers to the conductances the flow
// package has just formed.
void GWF2HFB7FM(int IGRID);

// Reads one barrier list from INUNIT into entries IBARFST onward of BARLIST
// (NBARCAP entries). NBARIN: the expected count on entry, the count stored on
// return. A line-coded list replaces BARLIST and NBARCAP.
void SGWF2HFB7RL(int& NBARIN, vesk::Array<float, 2>& BARLIST, int IBARFST, int& NBARCAP, int INUNIT, int IOUT,
                 const std::string& LABEL, int NCOL, int NROW, int NLAY, int IECHO);
// Orders the two cells of entries IFIRSTB..ILASTB and checks that they are
// neighbours in one row or one column.
void SGWF2HFB7CK(int IFIRSTB, int ILASTB);

namespace gwf2hfb7 {

// The package's data of grid igrid, read without making them current;
// nullptr when the grid has none.
const GWFHFBMODULE::GWFHFBMODULE_DATA* data_of(int igrid);

}  // namespace gwf2hfb7
