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
#include <vector>

// Lists the global cells of the ring at distance K around the box
// IC1..IC2 x IR1..IR2 with stencil KSTEN (1: sides only; 2 or negative: also
// the corners, -1 storing corner entries negated). LIST is NMAX by 2, column
// fastest: LIST[i] is the column and LIST[NMAX + i] the row of entry i + 1.
// N is the number of entries; ISIDE flags the strips N, S, W, E and the
// corners NW, NE, SW, SE that were listed.
// Stencil by which overlap ring K of a box is listed for the exchange and
// the neighbour search. With an overlap of two rings or more the box with
// overlap is a full rectangle whose inner corner cells hold equations of the
// local system, and those rows read the corner cells of the next ring: all
// rings are then listed with their corners whatever the stencil, since a
// five-point listing would leave those cells at values no process ever
// refreshes, and the solver would iterate on stale overlap rows without
// converging. With one ring the stencil option decides: the ring's equations
// are held fixed and no own row reads a corner cell.
int vuv7mpi_ring_stencil(int K);
void VUV7MPIGETOVERLAP(int IC1, int IC2, int IR1, int IR2, int KSTEN, int K, int* LIST, int NMAX, int& N,
                       std::array<int, 8>& ISIDE);

// Builds the neighbour list, the per-ring send and receive tables and the
// exchange buffers once the partition is known.
void VUV7MPILXCHINI();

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

// The local cells (from 1) whose values that exchange sends and those it
// receives, each ascending and without repeats; both empty when the run is
// not partitioned.
void VUV7MPILXCHDUNSCELLS(std::vector<int>& SEND, std::vector<int>& RECV);

// 1 for an own cell, 0 for an overlap cell, -1 for a cell of the outermost
// overlap ring; IC, IR, IL are local column, row and layer of a local grid of
// NCOL by NROW cells.
void VUV7MPIMASKBOUND(double& MASK, int IC, int IR, int IL, int NCOL, int NROW);
