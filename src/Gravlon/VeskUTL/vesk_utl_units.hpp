#pragma once
// Free unit numbers, closing and deleting by unit, and the openers of text
// and direct-access files of the model utilities. Every open goes through
// OSD_OPEN2; every error goes through VESK_UTL_PRINTTEXT (type 2 stops the
// run with status 1).
#include <optional>
#include <string>
#include <string_view>

namespace VESK_UTL {

namespace units_detail {
// Last unit of the GETUNIT search. Tests lower it so that filling the whole
// range takes a few files instead of thousands; nothing else changes it.
inline int LAST_SEARCH_UNIT = 5000;
}  // namespace units_detail

// The first unit from 20 to 5000 that is not open. When all are open, writes
// " Can not open more than 5000 files simultaneously!" on the console and
// returns 0; callers must not open on 0 (the openers here stop instead).
int GETUNIT();
// The first unit from IU (default 20) upward that is not open.
int VESK_UTL_GETUNIT(std::optional<int> IU = std::nullopt);
// Closes every open unit from 10 to 9999.
void VESK_UTL_CLOSEUNITS();
// Closes unit IU and deletes its file; nothing when IU is not open.
void VESK_UTL_DELETE_BY_UNIT(int IU);

// Opens a text file on a free unit (returned in IU). MODE "W" write (file
// created or reused), "R" read (the file must exist), "A" append (either case).
void VESK_UTL_OPENASC(int& IU, std::string_view FNAME, std::string_view MODE);
// Opens a direct-access binary file with records of RECL bytes on IU (0: a
// free unit from 20 on, returned in IU). MODE "W" replaces the file (its name
// made per-process in a parallel run), "R" reads an existing file, any other
// mode opens with the defaults.
void VESK_UTL_OPENVGF(int& IU, std::string_view FNAME, std::string_view MODE, int RECL);

// Tests a file name of a run-file entry: accepted when its first free-format
// item is a number (a constant instead of a file), or when the file is open
// or exists. LU 0: an error stops the run; LU > 0: the error is written to
// unit LU and the run goes on; LU < 0: errors are ignored.
void VESK_UTL_MODEL1CHECKFNAME(std::string_view FNAME, int LU = 0);

// The file name in LINE: the text between the first quote (apostrophe, else
// double quote) and the last one of the same kind, or without quotes the
// last word (after the last blank or comma). A single quote stops the run.
std::string VESK_UTL_GETFNAME(std::string_view LINE);

// Opens a single-precision raster file on IU (0: a free unit from 20 on,
// returned in IU) and reads its header; the unit stays open. CS is the cell
// size of an equidistant raster (DX must equal DY) and 0 otherwise.
void VESK_UTL_READOPENFILE(int& IU, int& NROW, int& NCOL, std::string_view FNAME, double& NODATA,
                           double& XMIN, double& YMIN, double& XMAX, double& YMAX, double& CS,
                           int& IEQ, int& ITB);

}  // namespace VESK_UTL
