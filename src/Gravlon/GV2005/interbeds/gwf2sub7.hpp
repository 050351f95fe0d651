#pragma once
// Subsidence package (SUB, IPKUNIT slot 54): compressible interbeds in
// chosen layers. No-delay interbeds release or take up water at once with
// the head of their cell (implicit terms); delay interbeds drain slowly into
// the aquifer through a string of nodes across half a bed, solved every
// outer iteration, and their release over the step enters the cell equation
// explicitly. Both switch to inelastic (virgin) storage below their
// preconsolidation head, which then follows the head down. Budget entries
// "INST. IB STORAGE" and "DELAY IB STORAGE"; compaction, subsidence,
// displacement and critical heads printed and saved under the package's own
// output control; the delay-bed state saved and read back as restart
// records.
//
// Per-system cell arrays hold one block of NUMROW*NUMCOL values per system,
// in system order, row by row within a block. Every delay cell (RNB >= 1)
// owns NN consecutive nodes, numbered over the delay systems in the order
// system, row, column, whatever IBOUND says.
//
// In a partitioned run every process keeps the cells of its box with
// overlap: budgets, delay-system budgets and the counts of delay cells sum
// the cells each process owns; the restart file is one file of the whole
// grid in serial node order (the master writes it, every process reads its
// cells from it).
#include "hydrograph_points.hpp"
#include "vesk_array.hpp"
#include "vuv7mpi_partition.hpp"

namespace GWFSUBMODULE {

struct GWFSUBMODULE_DATA {
    int SUBCBUNIT = 0;   // cell-by-cell unit; none below 1
    int NITDBMIN = 0;    // leading outer iterations that solve every string with SIP
    int NSYSND = 0;      // no-delay systems
    int NSYSD = 0;       // delay systems
    int NMATZONE = 0;    // material zones of the delay beds
    int NN = 0;          // nodes per string
    // The SIP solver's head changes hold values once it has iterated (it
    // iterates after every formulate).
    bool SOLVER_ITERATED = false;
    int NDBNODE = 0;     // delay-bed nodes of this grid (of the box in a partitioned run)
    int IRSTSAVE = 0;    // restart save unit; none below 1
    float DBHDFAC = 0.0f;  // factor on the latest head change for the bed-face head
    float DBRELAX = 1.0f;  // factor on the node-head corrections
    bool LDBON = false;    // delay systems present
    bool LNDBON = false;   // no-delay systems present
    vesk::Array<int, 1> SUBPRFMT;    // (6) print formats
    vesk::Array<int, 1> SUBSVUNIT;   // (6) save units
    vesk::Array<int, 2> SUBOCFLG;    // (13, steps of the run) output flags, 1 true
    vesk::Array<int, 1> LAYSUBFLG;   // (NLAY) work array of the output
    vesk::Array<int, 1> NDSYSLIST;   // (NSYSND) work array of the output
    vesk::Array<int, 1> KSTPOFF;     // (NPER) steps before each period
    vesk::Array<int, 1> LAYND;       // (NSYSND) layer of each no-delay system
    vesk::Array<int, 1> LAYD;        // (NSYSD) layer of each delay system
    vesk::Array<int, 1> DBZONE;      // (NSYSD*NRC) material zone
    vesk::Array<float, 1> RNB;       // (NSYSD*NRC) number of delay beds
    vesk::Array<float, 1> DBHEAD;    // (NDBNODE) node heads
    vesk::Array<float, 1> DBHEADOLD; // (NDBNODE) node heads at the start of the step
    vesk::Array<float, 1> DBHCRIT;   // (NDBNODE) node preconsolidation heads
    vesk::Array<float, 1> DZ;        // (NSYSD*NRC) node spacing
    vesk::Array<float, 1> NDHCRIT;   // (NSYSND*NRC) no-delay preconsolidation head
    vesk::Array<float, 1> NDSKE;     // (NSYSND*NRC) elastic storage times area
    vesk::Array<float, 1> NDSKV;     // (NSYSND*NRC) inelastic storage times area
    vesk::Array<float, 1> DBCOMP;    // (NSYSD*NRC) delay-bed compaction
    vesk::Array<float, 1> DBMDIAG;   // (NN) string diagonal
    vesk::Array<float, 1> DBMOFF;    // (NN) string coupling
    vesk::Array<float, 1> DBMRHS;    // (NN) string right-hand side, then correction
    vesk::Array<float, 1> NDCOMP;    // (NSYSND*NRC) no-delay compaction
    vesk::Array<float, 2> DBZONEPROP;  // (NMATZONE,3) K, Sse, Ssv
    vesk::Array<float, 2> DBBUDGET;    // (NSYSD,4) cumulative storage, boundary; rates
};

inline GWFSUBMODULE_DATA* g = nullptr;

}  // namespace GWFSUBMODULE

// The head changes of the SIP solver's latest iteration and its closure
// criterion, which decide whether a settled cell's string is solved again.
struct SubSolverChanges {
    const vesk::Array<float, 3>* head_change = nullptr;
    float closure = 0.0f;
};

void SGWF2SUB7PSV(int IGRID);
void SGWF2SUB7PNT(int IGRID);
// What the hydrographs see of the grid's points (its record made current).
hydrograph::Interbeds GWF2SUB7HYD(int IGRID);
void GWF2SUB7DA(int IGRID);

// Reads the package file on IN (and the restart records it names).
void GWF2SUB7AR(int IN, int IGRID, const vuv7mpi::Partition& PART = vuv7mpi::Partition::of_run());
// Copies a layer array into the block starting at first (1-based) of target.
void GWF2SUB72D1D(const float* layer, int NUMCOL, int NUMROW, vesk::Array<float, 1>& target, int first);
// After a steady first period, starts period 2 from its heads.
void GWF2SUB7ST(int KPER, int IGRID);
// Interbed terms of the outer iteration KITER; IUNITSIP is the SIP unit (0
// without SIP), whose changes come in sip.
void GWF2SUB7FM(int KPER, int KITER, int IUNITSIP, int IGRID, const SubSolverChanges& sip = {});
// String matrix of one delay cell and its tridiagonal solve.
void SGWF2SUB7A(float HB, float F1, float C, float SSE, float SSV, float F2, const float* HN, const float* HO,
                const float* DP, int NN, float* DIAG, float* OFF, float* RHS);
void SGWF2SUB7S(int NN, float* DIAG, float* OFF, float* RHS);
void GWF2SUB7BD(int KSTP, int KPER, int IGRID, const vuv7mpi::Partition& PART = vuv7mpi::Partition::of_run());
void GWF2SUB7OT(int KSTP, int KPER, int IN, int IGRID);
// Writes the restart records of the delay beds. The file is one file of the
// whole grid: in a partitioned run every process hands in the nodes of its
// own cells and the process that writes the shared files (WRITER) writes it,
// under the name the name file gives.
void GWF2SUB7SV(int IGRID, const vuv7mpi::Partition& PART = vuv7mpi::Partition::of_run(), bool WRITER = true);
