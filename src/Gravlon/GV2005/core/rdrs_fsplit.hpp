#pragma once
// Table of the special output files of a grid: files that are split into
// numbered pieces once they grow beyond a size limit, and units declared as
// raster ("DATA(BINARYVGF)") or NC ("DATA(BINARYNC)") output, which are never
// opened and whose layer selection output control records here.
//
// The table exists once per grid. FSPLITPSV records the current table under a
// grid number, FSPLITPNT makes it current again, FSPLITNULL forgets it; no
// table exists before the first registration of a simulation
// (FSPLITMODULE::g is then null).
//
// Numbered names: the registered name without trailing blanks, a full stop
// and the piece number in three digits ("out.bin" -> "out.bin.001").
#include <string>
#include <string_view>

#include "vesk_array.hpp"

namespace FSPLITMODULE {

// Entries of the table.
inline constexpr int MXSPLIT = 100;
// Highest piece number of a split file (three digits).
inline constexpr int MXSPLCOUNT = 999;
// Length of a registered file name.
inline constexpr int LENFNAME = 300;

// Values of SPLMODE.
inline constexpr int SPLMODE_SIZE = 1;
inline constexpr int SPLMODE_VGF = 2;
inline constexpr int SPLMODE_NC = 3;

struct FSPLITMODULE_DATA {
    int NSPLIT = 0;
    vesk::Array<int, 1> SPLUNIT;             // (MXSPLIT)
    vesk::Array<std::string, 1> SPLFNAME;    // (MXSPLIT), 300 characters
    vesk::Array<std::string, 1> SPLFORM;     // (MXSPLIT), 20 characters
    vesk::Array<std::string, 1> SPLACCESS;   // (MXSPLIT), 20 characters
    vesk::Array<std::string, 1> SPLSTATUS;   // (MXSPLIT), 7 characters
    vesk::Array<std::string, 1> SPLACTION;   // (MXSPLIT), 20 characters
    vesk::Array<float, 1> SPLLIMIT;          // (MXSPLIT) size limit in bytes
    vesk::Array<int, 1> SPLCOUNT;            // (MXSPLIT) number of the piece written now
    vesk::Array<int, 1> SPLMODE;             // (MXSPLIT) SPLMODE_SIZE, _VGF or _NC
    vesk::Array<int, 1> SPLNLAY;             // (MXSPLIT) 0: no layer selection yet
    // (entry, layer): 1 when output control selected the layer for the entry.
    // (MXSPLIT, 1) until the first selection, then (NSPLIT, NLAY).
    vesk::Array<int, 2> SPLLAYSEL;
    // (MXSPLIT) 1 once the listing has said that the raster entry writes
    // nothing because output control selected none of its layers.
    vesk::Array<int, 1> SPLNOLAYWARNED;
};

// The current table; null while the grid has none.
inline FSPLITMODULE_DATA* g = nullptr;

}  // namespace FSPLITMODULE

// Registers unit IU (creating the table at the first call). MODE is "size",
// "vgf" or "nc". In mode "size" FNAME is replaced by the name of piece 001
// (blank-padded to FNAME's former size when that is longer), under which the
// caller opens the file. A 101st entry, or a numbered name longer than 300
// characters, stops the run with a message.
void FSPLITINIT(int IU, std::string& FNAME, std::string_view FORM, std::string_view ACCESS,
                std::string_view STATUS, std::string_view ACTION, float SPLITSIZE, std::string_view MODE);

// After the output of a time step of grid IGRID: every open file of mode
// "size" whose size exceeds its limit is closed and output goes on in its next
// numbered piece. IOUT is the listing unit (opened without an action word).
// A piece beyond 999 or a failed open stops the run with a message.
void SPLITFILES(int IOUT, int IGRID);

// Layer selection of a "SAVE BUDGET" (IKIND 1) or "SAVE HEAD" (IKIND 2)
// output-control line: reads the unit (kind 1) and the layer numbers from
// LINE at the scan column LLOC (advanced past the words used). IDUM1, IDUM2
// and IN are not used; NLAY is the number of layers, IOUT the listing unit.
void SPLITBUDGET(int IDUM1, std::string& LINE, int& LLOC, int NLAY, int IOUT, int IDUM2, int IN, int IKIND);

// Index of the first entry of unit IU, or 0 with a console warning.
void SPLITGETIUIDX(int IU, int& IDX);

// Per-grid switching of the table (grid numbers 1 to 10).
void FSPLITPNT(int IGRID);
void FSPLITPSV(int IGRID);
void FSPLITNULL(int IGRID);

namespace fsplit {

// SPLMODE of the LAST entry of unit IU in the current table, 0 when there is
// no table or no entry: how the array and budget savers learn that a unit is
// raster or NC output. Prints nothing.
int unit_mode(int IU);

// Name of piece N of the registered name FNAME ("name.NNN"), trailing blanks
// of FNAME removed.
std::string numbered_name(std::string_view FNAME, int N);

}  // namespace fsplit
