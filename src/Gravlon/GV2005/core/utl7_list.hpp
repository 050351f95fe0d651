#pragma once
// List input of the boundary packages (wells, drains, rivers, general heads,
// specified heads...) and the subsystem index over a package's list.
//
// A list is a single-precision array (values per entry, slots) owned by the
// package; entry n is column n: field 1 layer, 2 row, 3 column (stored as
// reals), then the package's values, then the auxiliary values, then the
// trailing fields the package fills itself (the rate of the last budget...).
// The reader fills R = LDIM - IAL fields of an entry; the last NAUX of them
// are the auxiliary values.
//
// List block, read at the package file's position:
//   [EXTERNAL unit | OPEN/CLOSE file]   further lines from that unit / file
//   [SCD]  and on the next line the   the count replaces the caller's count
//          number of entries
//   [GCD ...]                          derived list input
//   [SFAC factor]                      scales fields ILOC1..ILOC2
//   entry lines: layer row column values... aux values...
//     free form (IFREFM not 0): words separated by blanks, commas or tabs;
//     fixed form (IFREFM 0): (3I10,9F10.0), auxiliary values as words from
//     column 10*(R-NAUX)+1.
// Keywords are recognised in any case. An OPEN/CLOSE file is read on unit 99
// and closed after the list.
#include <span>
#include <string>

#include "vesk_array.hpp"

// Reads one list block into RLIST, entries from slot LSTBEG on.
//   NLIST   in: the count of the period (0: nothing is read, not even a
//           line); out: the number of entries stored.
//   MXLIST  in: the last slot this read may fill. A count (the caller's or
//           one from an SCD record) that needs a slot beyond it stops the run
//           with a message naming the file; nothing is stored past it. A
//           period list passes its maximum of active entries, a parameter
//           block the end of its reserved slots. out: a derived block with
//           more entries grows a list that has no slots after MXLIST, and
//           MXLIST becomes its new last slot; the package keeps it as its
//           maximum, so that the grown list serves the later periods.
//   IAL     trailing fields of an entry the reader leaves alone.
//   CAUX    the package's auxiliary-name table (16 characters each; the
//           first NAUX are in use). A value named "RFCT" is stored as its
//           absolute value, a negative one flagged "*" in the echo.
//   NCOL, NROW, NLAY  grid size for the bounds check: a cell outside the grid
//           stops the run (after its echo line) with the message naming the
//           file.
//   ILOC1, ILOC2  first and last field the SFAC factor multiplies.
//   IPRFLG  1: echo the list to IOUT under LABEL; otherwise no echo.
//   ISUBS   table of subsystem numbers that only derived input fills; it is
//           released (left unallocated) at every call.
// A derived list input (GCD) block is read by RDGCD (rdrs_gcd.hpp); its
// entries are then scaled, echoed and checked like entries read from lines.
void ULSTRD(int& NLIST, vesk::Array<float, 2>& RLIST, int LSTBEG, int LDIM, int& MXLIST, int IAL, int INPACK,
            int IOUT, const std::string& LABEL, std::span<const std::string> CAUX, int NAUX, int IFREFM, int NCOL,
            int NROW, int NLAY, int ILOC1, int ILOC2, int IPRFLG, vesk::Array<int, 1>& ISUBS);

// The echo heading of a list: a line with LABEL, 9 blanks and the first NAUX
// auxiliary names (16 characters each), and a line of as many "-".
void ULSTLB(int IOUT, const std::string& LABEL, std::span<const std::string> CAUX, int NAUX);

namespace utl7_list {
// A free-format entry of a list (ENTRY, as numbered in the file) whose line
// ends before its field F of the NVALS it needs, named FIELD: the missing
// value would be read as 0. The listing and the console name the file, the
// record, the entry and the field; the run stops (status 99).
[[noreturn]] void refuse_short_entry(int iout, int in, int entry, int f, int nvals, const std::string& field,
                                     const std::string& line);
}  // namespace utl7_list

// ---------------------------------------------------------------- subsystems
//
// The entries of a list are grouped into subsystems by the number in field
// ISUBCOL (a whole number stored as a real, truncated toward zero). Each run
// of consecutive entries carrying the same number forms one subsystem,
// labelled by that number, so that every entry belongs to exactly one
// subsystem whatever its number (negative numbers, gaps, a number that comes
// back after another). Without a subsystem field (ISUBCOL < 1) there is one
// subsystem, number 1, covering every entry.

// Number of subsystems of entries 1..NLIST: 1 without a subsystem field or
// with fewer than two entries, else the number of runs.
void USUBSCNT(const vesk::Array<float, 2>& RLIST, int LDIM, int NLIST, int ISUBCOL, int& NSUB);

// The index of the NSUB subsystems (NSUB as USUBSCNT gives it): ISUBIDX
// (NSUB, 2) holds the first and the last slot of each subsystem, ISUBID
// (NSUB) its number; both are allocated here. Without a subsystem field
// subsystem 1 covers slots 1..NLIST; with one and no entries subsystem 1 has
// the pair (0, 0).
void USUBSIDX(const vesk::Array<float, 2>& RLIST, int LDIM, int NLIST, int ISUBCOL, vesk::Array<int, 2>& ISUBIDX,
              int NSUB, vesk::Array<int, 1>& ISUBID);
