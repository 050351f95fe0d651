#pragma once
// The flow model's side of the parameter estimation: the estimation flag and
// the multiplier hooks through which the packages apply the parameters'
// current factors to the grid arrays and boundary lists they have just read.
// The estimation state itself (PESTVAR) belongs to the estimation library.
#include <optional>
#include <span>
#include <string>

#include "vesk_array.hpp"
#include "vesk_pest_zor.hpp"

// The flow model's parameter-estimation flag: -1 true, 0 false. The driver
// sets it through GV2005_GETPESTFLAG.
inline int VPESTRUN = 0;

namespace vesk_pest {
// Stress period whose input the packages read now (0 while they allocate).
inline int current_period = 0;
}  // namespace vesk_pest

// Grid hook: array A (NCOL x NROW x NLAY, columns fastest) of code PTYPE,
// scaled in place by the zone and pilot-point parameters of that code.
// ANIFCT: the anisotropy factors (code AA only).
void PEST1ALPHA_GRID(const std::string& PTYPE, std::span<float> A, int NROW, int NCOL, int NLAY, int IOUT,
                     std::optional<std::span<const float>> ANIFCT = std::nullopt);

// List hook: column of code PTYPE of entries FIRST..FIRST+NLIST-1 of LIST
// (LDIM values per entry) scaled in place. ISUBCOL: column of the subsystem
// number (0 none); IFACCOL: column of the river infiltration factor (0 none).
void PEST1ALPHA_LIST(const std::string& PTYPE, int NLIST, vesk::Array<float, 2>& LIST, int LDIM, int ISUBCOL,
                     int IFACCOL, int IOUT, int FIRST = 1);

// The codes of a list package applied to the entries just read:
// "RIV" (RC RL RB RI IC IL IB II), "DRN" (DC DL), "GHB" (GC), "WEL" (QR).
void PEST1ALPHA_PACKAGE(const std::string& PACK, int NLIST, vesk::Array<float, 2>& LIST, int LDIM, int ISUBCOL,
                        int IFACCOL, int IOUT, int FIRST = 1);

// The specified flows of the flow-and-head boundary (code FQ): CELLS (4, N)
// layer, row, column; VALUES rows 1..NT the flow of each time of cell i.
void PEST1ALPHA_FLOWS(const vesk::Array<int, 2>& CELLS, vesk::Array<float, 2>& VALUES, int N, int NT, int IOUT);

// Kriged factors of the pilot points of code PTYPE and layer (subsystem)
// ILAY into PPFCT (NCOL x NROW); false when there are none.
bool PESTALPHA_PPOINT(int ILAY, const std::string& PTYPE, std::span<double> PPFCT, int NCOL, int NROW,
                      const std::string& FOLDER, int IOUT, int IBCHK);

// The phase line before each simulation and the release after it.
void PEST1LOG();
void PEST1_DEALLOCATE();
