#pragma once
#include "tvk_data.hpp"

namespace vdx {

// Counts the records of area_svat.inp (NXKREC), marks the SVATs of this
// process in KMAP and counts them (NXK).
void READNX(int& IERR);

// Per-SVAT surface runoff data of svat2swnr_roff.inp, by local index.
struct RunoffData {
    RArr& VXMU;
    RArr& CRUNOFF;
    RArr& CRUNON;
    RArr& CRSW3;
    RArr& TEXTURE;
    RArr& SLOPE;
};
// Reads svat2swnr_roff.inp into the arrays (extent NXK). IERR 0, or -1 when
// a data line cannot be read (the message names the file and the line).
void READNDSB(bool& LEXIST, int& IERR, RunoffData& d);

// Creates the driver's arrays for NXK SVATs and NXKREC records of
// area_svat.inp, with their start values.
void TVKALLOC(int NXK, int NXKREC, int& IERR);

}  // namespace vdx
