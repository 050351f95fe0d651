#pragma once
// Overlap (halo) exchange of a partitioned run: the rings of cells around a
// box, the send and receive tables per neighbour and ring, the refresh of the
// overlap of grid arrays and solver vectors, and the mark of own, overlap and
// outermost-ring cells. In a serial run every operation returns at once and
// leaves its arguments as they are; the cell mark is then 1.
//
// Arrays are passed as a pointer to their first element, which is element 1
// of the routine's 1-based view: X[0] is X(1). Offsets (IOFF) and maps
// (IXMAP) hold 1-based positions.
#include <array>
#include <functional>
#include <vector>

#include "vuv7mpi_ring.hpp"


// Builds the neighbour list, the per-ring send and receive tables and the
// exchange buffers once the partition is known.
void VUV7MPILXCHINI();
// Values each exchange buffer holds for a process whose own box is ncol by
// nrow cells, from the overlap width and the layer count; the largest long
// long when the product passes it.
long long vuv7mpi_exchange_buffer_length(int ncol, int nrow);

// Refreshes the overlap of NARR grid arrays stored in X, array l (1-based)
// starting at X(IOFF(l)). IFLG = 1 refreshes the outermost ring only (the
// rings 1 and 2 for the integer and single-precision twins).
void VUV7MPILXCHD(double* X, const int* IOFF, int NARR, int IFLG);
void VUV7MPILXCHR(float* X, const int* IOFF, int NARR, int IFLG);
void VUV7MPILXCHI(int* X, const int* IOFF, int NARR, int IFLG);

// Refreshes the overlap entries of a solver vector V (V[0] is unknown 1);
// IXMAP maps a local cell number (IXMAP[0] is cell 1) to its unknown, below 1
// for a cell without one.
void VUV7MPILXCHDUNS(double* V, const int* IXMAP);

// The same exchange with the values given and taken in bulk instead of
// through a vector: FILL(s) writes the value of every cell sent, TAKE(r)
// reads the value of every cell received, each in the order of
// VUV7MPILXCHDUNSORDER. A cell without an unknown on the sending side must
// travel as NaN, which the receiver drops.
void VUV7MPILXCHDUNSBY(const std::function<void(double*)>& FILL, const std::function<void(const double*)>& TAKE);

// The local cells (from 1) of that exchange in the order their values are
// sent and received (a cell may come more than once).
void VUV7MPILXCHDUNSORDER(std::vector<int>& SEND, std::vector<int>& RECV);

// The local cells (from 1) whose values that exchange sends and those it
// receives, each ascending and without repeats; both empty when the run is
// not partitioned.
void VUV7MPILXCHDUNSCELLS(std::vector<int>& SEND, std::vector<int>& RECV);

// 1 for an own cell, 0 for an overlap cell, -1 for a cell of the outermost
// overlap ring; IC, IR, IL are local column, row and layer of a local grid of
// NCOL by NROW cells.
void VUV7MPIMASKBOUND(double& MASK, int IC, int IR, int IL, int NCOL, int NROW);
