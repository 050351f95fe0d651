#pragma once
// Coupling of each SVAT's column to the flow model inside the outer
// iterations: the storage coefficient handed to the flow model, and the flux
// the flow model exchanged with the column with the new groundwater level.
#include <functional>

#include "vesk_array.hpp"

namespace vdx {

// Relaxation weight of the new value in outer iteration ITER: 1 up to
// ITERUR1E, falling linearly to 0 at ITERUR2E.
float relaxation(int ITER, int ITERUR1E, int ITERUR2E);

// Storage coefficient SC1 of every SVAT, from the second outer iteration of
// step NSTEP on. ICPLSV: the coupling kind of each SVAT (-1 leaves it).
void VDX1POSTFM_SC1(int NSTEP, int ITER, int N, const vesk::Array<int, 1>& ICPLSV, int ITERUR1E, int ITERUR2E);
// The same block by block of BLOCK SVATs (below 1: one block), with
// AFTER(k0, k1) called after each block's coefficients; it must leave alone
// whatever the coefficients of the later blocks are computed from.
void VDX1POSTFM_SC1(int NSTEP, int ITER, int N, const vesk::Array<int, 1>& ICPLSV, int ITERUR1E, int ITERUR2E,
                    int BLOCK, const std::function<void(int, int)>& AFTER);

// Flux QGRVF from the flow model's head HGWGRVF and the new level HGW of
// every SVAT. LALT must be false. IERR 0 or -1 ("error dpgwtb", or the
// level search's error).
void VDX1POSTFM_QGRVF(float DTGWR, int NSTEP, int ITER, int ITERUR1E, int ITERUR2E, bool LSTORE, bool LALT,
                      int& IERR);
// The same, with the flow model's heads placed by PLACE(k0, k1) for the
// columns k0..k1 (k1 the last column: also every record still to come), and
// the sweeps run block by block of BLOCK columns (below 1: whole sweeps).
// PLACE must touch only the columns it is given; its lines come before the
// routine's own, as when every head is placed first.
void VDX1POSTFM_QGRVF(float DTGWR, int NSTEP, int ITER, int ITERUR1E, int ITERUR2E, bool LSTORE, bool LALT,
                      int& IERR, int BLOCK, const std::function<void(int, int)>& PLACE);

}  // namespace vdx
