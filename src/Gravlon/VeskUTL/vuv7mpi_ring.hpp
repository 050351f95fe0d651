#pragma once
// The rings of cells around a process's box: which cells of the whole grid
// lie at distance K from a box, and by which stencil a ring is listed. The
// partitioning finds neighbours with them and the overlap exchange builds its
// tables from them.
#include <array>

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

// Lists the global cells of the ring at distance K around the box
// IC1..IC2 x IR1..IR2 with stencil KSTEN (1: sides only; 2 or negative: also
// the corners, -1 storing corner entries negated). LIST is NMAX by 2, column
// fastest: LIST[i] is the column and LIST[NMAX + i] the row of entry i + 1.
// N is the number of entries; ISIDE flags the strips N, S, W, E and the
// corners NW, NE, SW, SE that were listed.
void VUV7MPIGETOVERLAP(int IC1, int IC2, int IR1, int IR2, int KSTEN, int K, int* LIST, int NMAX, int& N,
                       std::array<int, 8>& ISIDE);
