#pragma once
// Partition of the model grid over the processes of a parallel run: the
// partition options of the VUV file, the boxes of every process (own box and
// box with overlap), the neighbour matrix, the outermost overlap ring and the
// local/global cell maps. All members join the process-role module data.
#include <string>
#include <vector>

#include "vesk_array.hpp"
#include "vuv7mpi.hpp"

namespace PKSMPI_ZOR {

// One ring list of an exchange table: local cell numbers, layer 1 first.
struct RingList {
    int NNODE = 0;
    std::vector<int> NODES;  // NODES[i - 1] is entry i
};

// What this process exchanges with one neighbour, per overlap ring.
struct NeighbourXch {
    int IRANK = 0;
    int IRCVPOS = 0;
    std::vector<RingList> SNDLEV;  // SNDLEV[k - 1] is ring k
    std::vector<RingList> RCVLEV;
};

// Partition options of the VUV file.
inline int PARTOPT = 0;
inline int NOVLAPIMPSOL = 1;
inline int NOVL = 0;
inline int STENIMPSOL = 2;
inline int VERBOSE = 0;
inline int NRPROC_NCOL = 0;
inline int NRPROC_NROW = 0;
inline std::vector<int> NRPROC_COL;  // NRPROC_COL[k - 1] is entry k
inline std::vector<int> NRPROC_ROW;
inline vesk::Array<int, 2> PARTBOX;  // (4, NRPROC)
inline std::vector<float> GDELR;
inline std::vector<float> GDELC;

// Global grid.
inline int GNCOL = 0;
inline int GNROW = 0;
inline int GNLAY = 0;
inline int GNODES = 0;

// Boxes per process (rank + 1) and kind (1 own box, 2 box with overlap).
inline vesk::Array<int, 2> PARTIC1;
inline vesk::Array<int, 2> PARTIC2;
inline vesk::Array<int, 2> PARTIR1;
inline vesk::Array<int, 2> PARTIR2;
inline vesk::Array<int, 2> PARTNCOL;
inline vesk::Array<int, 2> PARTNROW;
inline vesk::Array<int, 2> PARTNODES;

inline vesk::Array<int, 2> NBMAT;       // (NRPROC, NRPROC)
inline vesk::Array<int, 1> IRINGNOD;    // (NRINGNOD)
inline int NRINGNOD = 0;
// Per local cell: 1 when it lies on the outermost overlap ring (from
// IRINGNOD), so that the cell mark needs no search of the ring list.
inline std::vector<unsigned char> IRINGMARK;
inline vesk::Array<int, 1> ILGNOD;      // local cell -> global, negative on overlap
inline vesk::Array<int, 1> IGLNOD;      // global cell -> local, 0 outside

// Exchange tables and buffers.
inline int NNB = 0;
inline std::vector<NeighbourXch> NBXCH;
inline int LENBUF = 0;
inline std::vector<int> ISNDBUF;
inline std::vector<int> IRCVBUF;
inline std::vector<float> RSNDBUF;
inline std::vector<float> RRCVBUF;
inline std::vector<double> DSNDBUF;
inline std::vector<double> DRCVBUF;
inline std::vector<int> IRCVREQ;
inline std::vector<int> ISNDREQ;
// True once the exchange tables have been built.
inline bool LXCHINIT = false;

}  // namespace PKSMPI_ZOR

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
// Default process grid for NRPROC processes on GNCOL x GNROW with overlap NOVL.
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

namespace PKSMPI_ZOR {
inline std::vector<float> PLOAD;  // PLOAD[p - 1] for process p
inline vesk::Array<int, 1> IWRK;
inline vesk::Array<float, 1> RWRK;
inline vesk::Array<double, 1> DWRK;
}  // namespace PKSMPI_ZOR

// ---------------------------------------------------------------------------
// Distributed reading of global input: each process keeps its window.

// DELR[0..NCOL-1] and DELC[0..NROW-1] of the local box from the global widths
// of the VUV file; the discretization file's own records (unit IN, when
// above 0) are read and discarded.
void VUV7MPISETDELRDELC(double* DELR, double* DELC, int NCOL, int NROW, int IN, int IOUT);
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

namespace PKSMPI_ZOR {
inline int IOBSMPI = 0;
inline int NOBSMPI = 0;
inline vesk::Array<int, 2> IOBSTAB;  // (4, capacity): layer, row, column, owner rank
inline std::vector<float> OBSVAL;    // rank 0: the values of one step, table order
}  // namespace PKSMPI_ZOR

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
