#pragma once
#include "tvk_data.hpp"

namespace vdx {

// Counts the records of area_svat.inp (NXKREC), marks the SVATs of this
// process in KMAP and counts them (NXK).
void READNX(int& IERR);

// Reads svat2swnr_roff.inp into the model's per-SVAT runoff arrays (VXMU,
// CRUNOFF, CRUNON, CRSW3, TEXTURE, SLOPE of VDX1VAR, extent NXK), after
// presetting them: no micro storage, resistances of one sub-step. LEXIST
// tells whether the file exists. IERR 0, or -1 when a data line cannot be
// read (the message names the file and the line).
void READNDSB(bool& LEXIST, int& IERR);

// Creates the driver's arrays for NXK SVATs and NXKREC records of
// area_svat.inp, with their start values.
void TVKALLOC(int NXK, int NXKREC, int& IERR);

}  // namespace vdx
