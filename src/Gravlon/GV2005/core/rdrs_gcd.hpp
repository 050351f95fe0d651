#pragma once
// Derived list input: a stress-period list of a boundary package built from
// rasters, constants and other array inputs (one per input column, laid on
// grid 1), from point files (one point, one entry), or for rivers from a
// river-segment file set.
//
// Block after the line "GCD":
//   N                       number of items (below 1 counts as 1)
//   per item: ILAY ISUB     layer (1 or more fixed; 0 or less: layer shares
//                           of the stage-bottom interval or of the screen)
//             one array control record (with its data) per input column:
//             the value columns, then the auxiliary columns except one named
//             ISUB, which takes ISUB; or one line "OPEN/CLOSE name.vsg".
// Input columns come in the order conductance first: the first two are
// swapped into the list's order (stage or elevation before conductance),
// except for lists whose label begins with "CHD" and lists of one value.
#include <span>
#include <string>

#include "gwf2bas7zor.hpp"
#include "vesk_array.hpp"

// Reads one derived block from unit INPACK. Entries land in WORK (LDIM,
// max(NLIST,1)), entry n in column n: layer, row, column, then list fields 4
// to LDIM-IAL. When the entries need more slots than MXLIST and the list has
// no slots after MXLIST (no parameter entries that could be overwritten),
// RLIST grows to NLIST slots keeping what it holds and MXLIST becomes NLIST;
// with parameter slots after MXLIST the run stops. GCDISUB receives the ISUB
// of every item. Every failure stops the run.
void RDGCD(int& NLIST, vesk::Array<float, 2>& RLIST, vesk::Array<float, 2>& WORK, int LSTBEG, int LDIM, int& MXLIST,
           int IAL, int INPACK, int IOUT, const std::string& LABEL, std::span<const std::string> CAUX, int NAUX,
           int NCOL, int NROW, int NLAY, vesk::Array<int, 1>& GCDISUB);

// A grid column of a derived list that a point file is reading holds no
// values yet (GCDMODULE::GCDUNSET): when A is that column, it is set to no
// data, as a reader that shows the column needs it.
void GCD_SET_UNSET(std::span<float> A);

// SHARES(1..NLAY) of the layers of cell (IROW, ICOL) in the interval from
// BOTZ to TOPZ: overlap times horizontal conductivity (LKH) or plain
// overlap, normalised. An interval above the model goes to layer 1, one in
// the gap under layer k to layer k, one below the model nowhere.
void ASSIGN_LAYER(const GLOBAL::GLOBAL_DATA& G, std::span<float> SHARES, int IROW, int ICOL, float TOPZ, float BOTZ,
                  bool LKH);
