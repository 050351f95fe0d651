#pragma once
// What the conductance sources of the multi-node wells share: a node's
// cell and its faces, and the pieces of a well that is not vertical.
#include "gwf2bas7zor.hpp"
#include "gwf2mnw27.hpp"

namespace mnw2_cond {

inline constexpr double kTwoPi = 6.283185307179586;
inline constexpr double kDeg = 0.017453292519943295;

struct NodeCell {
    int k, i, j;
};

// The cell of node n, and the top and bottom of that cell.
NodeCell cell_of(const GWFMNW2MODULE::GWFMNW2MODULE_DATA& D, int n);
double cell_top(const GLOBAL::GLOBAL_DATA& G, const NodeCell& c);
double cell_bot(const GLOBAL::GLOBAL_DATA& G, const NodeCell& c);

// Conductances of the pieces of a non-vertical well, nodes nfirst..nlast
// of well iw, with loss type lt; print adds its rows to the table.
void MNW2HORIZ(GWFMNW2MODULE::GWFMNW2MODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, int lt, int nfirst, int nlast,
               int iw, int kstp, int kper, bool print, double frac);

}  // namespace mnw2_cond
