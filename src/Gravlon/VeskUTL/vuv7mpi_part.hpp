#pragma once
// Partition of the model grid over the processes of a parallel run: reading
// the partition options, partitioning the grid, the global and local cell
// numbering, distributed reading of global input, the load table, the
// observation points and the per-process file table. Their module data are in
// vuv7mpi_part_data.hpp.
#include <string>
#include <vector>

#include "vesk_array.hpp"
#include "vuv7mpi.hpp"
#include "vuv7mpi_part_data.hpp"

// ---------------------------------------------------------------------------
// Partition options (read from the VUV file before the grid is known).

// Reads the partition options of the VUV file on unit IN (three passes, each
// up to the first "END", the file rewound after each); IOUT is the listing.
void VUV7MPIINI2(int IN, int IOUT);

// ---------------------------------------------------------------------------
// Grid partitioning. Box arrays given as std::vector hold one entry per
// process, rank order (element 0 is rank 0).

// The whole partition of a global grid NCOL x NROW x NLAY: boxes, partition
// table on IOUT (rank 0), neighbour matrix, outer ring, local-to-global map.
// Nothing in a serial run.
void VUV7MPIPART(int NCOL, int NROW, int NLAY, int IUPKS, int IOUT);
void VUV7MPISETGNODES(int NCOL, int NROW, int NLAY);
// Default process grid for NRPROC processes on GNCOL x GNROW with overlap NOVL:
// of the grids its guess leads to, the first in which every process has a
// column and a row of its own. When none has, the run is refused (status 1),
// naming the grid and the largest process count below NRPROC that fits.
void VUV7MPIPARTDEF(std::vector<int>& IC1, std::vector<int>& IC2, std::vector<int>& IR1, std::vector<int>& IR2);
// Bounds from the widths NCOLS and heights NROWS of a process grid of NPROWS
// rows and NPCOLS columns (process p = (i - 1) * NPCOLS + j).
void VUV7MPIMINMAX(int NPROWS, int NPCOLS, std::vector<int>& IC1, std::vector<int>& IC2, std::vector<int>& IR1,
                   std::vector<int>& IR2, const std::vector<int>& NCOLS, const std::vector<int>& NROWS);
void VUV7MPIPARTUSER(std::vector<int>& IC1, std::vector<int>& IC2, std::vector<int>& IR1, std::vector<int>& IR2);
void VUV7MPIPARTBAL(std::vector<int>& IC1, std::vector<int>& IC2, std::vector<int>& IR1, std::vector<int>& IR2);
void VUV7MPIPARTUSER2(std::vector<int>& IC1, std::vector<int>& IC2, std::vector<int>& IR1, std::vector<int>& IR2);
// Recursive coordinate bisection of an NCOL x NROW load (column fastest) into
// NRPROC boxes; cells whose load equals NODATA carry none.
void VUV7MPIPARTRCB(std::vector<int>& IC1, std::vector<int>& IC2, std::vector<int>& IR1, std::vector<int>& IR2,
                    int NCOL, int NROW, const float* LOAD, float NODATA);
// Prime factors of N, ascending with multiplicity (none for 1).
std::vector<int> VUV7MPIPRIMEFACTORS(int N);

// ---------------------------------------------------------------------------
// Global and local cell numbering and masks (all on the partition above).

void VUV7MPITRN(int& ICOL, int& IROW, int IDUM, bool& LIN);
void VUV7MPIMASK(double& M, int ICOL, int IROW, int IDUM);
void VUV7MPIMASKN(double& M, int N, int NCOL, int NROW, int NLAY);
// M[0..N-1]: 1 on own cells of one layer of the local grid, 0 on overlap.
void VUV7MPISETMASK(double* M, int N);
void VUV7MPIBOUNDS(int ICOL, int IROW, int NCOL, int NROW, bool& LNORTH, bool& LSOUTH, bool& LEAST, bool& LWEST);
int VUV7MPIG2LNODE(int ICOL, int IROW, int ILAY);
int VUV7MPIL2GNODE(int NL, int IP);
// The global number of local cell NL of this process, negative for an
// overlap cell. Formed from the box: a table of it would cost four bytes per
// local cell for the few lookups that need it.
int VUV7MPILGNOD(int NL);
void VUV7MPIGETGIRCL(int N, int& ICOL, int& IROW, int& ILAY);
bool VUV7MPIGNODEINPART(int ICOL, int IROW, int IC1, int IC2, int IR1, int IR2);
int VUV7MPIGNODE2RANK(int N);
void VUV7MPISETRCL(int& NLAY, int& NROW, int& NCOL);
void VUV7MPIGETGNODES(int& N);
void VUV7MPIPARTSTR(std::string& STR);
void VUV7MPISKIPLNOD(int N, bool& SKIP);
void VUV7MPISKIPGNOD(int& N, bool& SKIP);
// IXMAP[0..N-1]: own cells keep their number, inner overlap rings are
// negated, the outermost ring goes below -N.
void VUV7MPISETIXMAP(int* IXMAP, int N);
// Share of each process in the active cells (IBOUND[0..N-1] not 0), in
// percent, into PLOAD on rank 0. Collective.
void VUV7MPILOADEST(const int* IBOUND, int N);

// Work arrays that only grow: created with max(N, 0) elements, made anew
// (contents not kept) when N is larger than they are, else left alone.
// Nothing in a serial run.
void VUV7MPIALLOCIWRK(int N);
void VUV7MPIALLOCRWRK(int N);
void VUV7MPIALLOCDWRK(int N);

// ---------------------------------------------------------------------------
// Distributed reading of global input: each process keeps its window.

// DELR[0..NCOL-1] and DELC[0..NROW-1] of the local box from the global widths
// of the VUV file; the discretization file's own records (unit IN, when
// above 0) are read and discarded, or handed back in FILE_DELR and FILE_DELC
// (the whole grid's) when these are given.
void VUV7MPISETDELRDELC(double* DELR, double* DELC, int NCOL, int NROW, int IN, int IOUT,
                        std::vector<double>* FILE_DELR = nullptr, std::vector<double>* FILE_DELC = nullptr);
// Refuses widths and heights of the VUV file (GDELR, GDELC) that differ from
// the discretization's own (FILE_DELR, FILE_DELC as VUV7MPISETDELRDELC hands
// them back, from the file on unit IN), naming both values: the
// partitioned grid takes the VUV file's. Nothing in a serial run.
void VUV7MPICHECKDELRDELC(const std::vector<double>& FILE_DELR, const std::vector<double>& FILE_DELC, int IN);
// One layer array of the global grid read from unit IN row by row (list-
// directed for "(FREE)", else with FMT); A (NCOL by NROW, column fastest)
// keeps the window of the box with overlap. Serial: the array as read.
void VUV7MPISETU2DREL(int IDUM, int IN, const std::string& FMT, float* A, int NROW, int NCOL);
void VUV7MPISETU2DINT(int IDUM, int IN, const std::string& FMT, int* A, int NROW, int NCOL);
// The grid's corner cells that lie in the own box become 0 in every layer.
void VUV7MPIANICLEAN(int* IA, int NCOL, int NROW, int NLAY);

// ---------------------------------------------------------------------------
// Load table and debug output.

// Gathers the load of every process and writes the partition and load table
// to IOUT (IBOUND[0..NCELLS-1] of the local grid). Collective. Ends the run
// after the table when the partition option is negative.
void VUV7MPIAR(int IOUT, const int* IBOUND, int NCELLS);
// V[0..N-1] with the global cell numbers to this process's file "dval".
void VUV7MPIWRITEDBG(const double* V, int N);

// ---------------------------------------------------------------------------
// Observation points under the partition (active only while IOBSMPI is on).

// Registers point IOBS (1-based) of OBSL (layer, row, column per record) at
// position K of a table of NCAP points; NOBS points in all.
void VUV7MPIREADOBS(const int* OBSL, int NCAP, int IOBS, int K, int NOBS);
// Header of the observation output on unit IU; IERR -1 when not active.
void VUV7MPIWRTOBSHDR(int IU, int& IERR);
// Gathers the values of all points on rank 0 and writes one line on unit IU
// for the steps to print. OWNL holds this process's points (local layer,
// row, column per record, table order); DATA the local values, NCOL by NROW
// per layer. Collective.
void VUV7MPIGXCHOBS(const int* OWNL, const float* DATA, int NCOL, int NROW, int IU, int STEPNO, int PRINTEVERY,
                    bool LASTSTEP, float TIME, int& IERR);

// ---------------------------------------------------------------------------
// Per-process file table: files that processes reopen under their own names.

// Records an opened file; with "MPPLOC" in OPTION the file's per-process
// name is taken when that file exists (FNAME and NC change), else a warning
// and OPTION loses everything from its first "(". Parallel runs only.
void VUV7MPISTORELUN(int IU, int& NC, std::string& FNAME, const std::string& FORM, const std::string& ACCESS,
                     const std::string& STATUS, const std::string& ACTION, std::string& OPTION);
// FOUND: the table holds unit IU with TEXT in its option field.
void VUV7MPICHKREAD(int IU, const std::string& TEXT, bool& FOUND);
// Reopens the file of unit IU under this process's own name, after rank 0
// has deleted the shared file. Collective.
void VUV7MPIAPPENDDATA(int IU, int IOUT);
