#pragma once
// Creep subsidence (SCR, IPKUNIT slot 62): systems of interbeds whose strain
// has a primary part along recompression and compression lines around the
// preconsolidation stress and a secondary (creep) part growing with an
// equivalent creep time, by the isotache (natural logarithms) or Bjerrum
// (common logarithms) law. The water the compaction releases enters the cell
// equation as a specified inflow: each step's compaction increment times the
// area of the cell (ALPHA is read and checked, but delays no water); budget
// entry "INTERBED STORAGE"; an observation trace; the 13 output arrays of the
// compaction packages.
//
// The stresses are those of the SWT package (one stress module). Of the
// compaction history only the two latest global steps are kept. A
// partitioned run keeps whole columns in every box; budgets sum the own
// cells and the master writes the trace with the owners' values.
#include <string>

#include "vesk_array.hpp"
#include "vuv7mpi_partition.hpp"

namespace GWFSCRMODULE {

struct GWFSCRMODULE_DATA {
    int ICBCUN = 0;   // cell-by-cell unit; none below 1
    int NOCREC = 0;   // output-control records
    int NSYS = 0;     // systems of interbeds
    int NOBSPT = 0;   // observation points of the trace
    int ITHKFL = 0;   // above 0: thickness in proportion to the saturated part
    int IVOIDFL = 0;  // above 0: void ratio and thickness follow the strain
    int IMETHOD = 0;  // 1 isotache, 2 Bjerrum
    int IPCOPT = 0;   // non-zero: offsets read instead of preconsolidation stresses
    float ALPHA = 0.0f;  // read and checked (0 to 1); the release follows each step's own increment
    int KZCPRT = 0, KZCFMT = 0, KGSPRT = 0, KGSFMT = 0, KESPRT = 0, KESFMT = 0, KPCPRT = 0, KPCFMT = 0;
    int NSTEPS = 0;   // global time steps
    bool references = false;  // ESTINI, PCSINI, GSTINI set
    int trace_unit = 0;       // unit of the trace file (the writing process only)
    vesk::Array<int, 1> LAYSYS;   // (NSYS)
    vesk::Array<int, 1> IOBSCOL;  // (NOBSPT) whole-grid columns
    vesk::Array<int, 1> IOBSROW;
    vesk::Array<int, 1> IOCFMT;   // (13)
    vesk::Array<int, 1> IOCUNT;   // (13)
    vesk::Array<int, 2> LOCSTP;   // (26, steps) output flags, 1 true
    vesk::Array<int, 1> NSTPOFF;  // (NPER)
    vesk::Array<int, 2> IGSTEP;   // (NPER, largest NTSTEP) global step number
    vesk::Array<float, 1> STPTIM; // (0:NSTEPS) time at the end of each global step
    vesk::Array<float, 2> SGMOIST;
    vesk::Array<float, 2> SGSAT;
    vesk::Array<float, 3> SYSTHK;  // (NUMCOL,NUMROW,NSYS)
    vesk::Array<float, 3> RCIDX;
    vesk::Array<float, 3> CCIDX;
    vesk::Array<float, 3> SCIDX;
    vesk::Array<float, 3> SYSVOID;
    vesk::Array<float, 3> SYSCMP;
    vesk::Array<double, 3> TAUOLD;
    vesk::Array<double, 3> TAUNEW;
    vesk::Array<double, 3> EPSACC;
    vesk::Array<float, 3> CMPPRV;  // compaction at the end of the previous global step
    vesk::Array<float, 3> RLSITR;  // release rate the last outer iteration put into the flow equation
    vesk::Array<float, 3> RLSDQ;   // and the head coefficient it took, the steepest of the step so far
    int rls_step = 0;              // the global step RLSITR belongs to, 0 before the first
    vesk::Array<float, 3> ZCENTR;  // per layer
    vesk::Array<float, 3> GSTRS;   // layers 0..NLAY
    vesk::Array<float, 3> ESTRS;
    vesk::Array<float, 3> ESTOLD;
    vesk::Array<float, 3> PCSTRS;
    vesk::Array<float, 3> PCSADD;  // per layer, or (1,1,1) without offsets
    vesk::Array<float, 3> GSTINI;  // layers 0..NLAY
    vesk::Array<float, 3> ESTINI;
    vesk::Array<float, 3> PCSINI;
};

inline GWFSCRMODULE_DATA* g = nullptr;

}  // namespace GWFSCRMODULE

// What the strain laws give for one cell and system in one step.
struct ScrCell {
    float THK = 0.0f;     // interbed thickness used
    double SNEW = 0.0;    // effective stress from the current head
    double SOLD = 0.0;    // at the end of the previous step
    double PCS = 0.0;     // preconsolidation stress
    double TAU = 0.0;     // equivalent creep time at the end of the step
    double DEPSP = 0.0;   // primary strain increment
    double EPSS = 0.0;    // secondary strain
    double DBLQ = 0.0;    // compaction increment released in the step
    double COMPAC = 0.0;  // compaction at the end of the step
    double STRG = 0.0;    // volume released into the cell over the step
    double DSTRG = 0.0;   // its growth per unit fall of the head (0 or more)
};

// Primary strain increment from sold to snew around pcs (a below b).
double scr_primary(double sold, double snew, double pcs, float a, float b, bool common_log);
// Secondary strain and creep time from tauold over a step of dt.
void scr_secondary(double tauold, double snew, double pcs, float a, float b, float c, double dt, bool common_log,
                   double& epss, double& tau);

void SGWF2SCR7PSV(int IGRID);
void SGWF2SCR7PNT(int IGRID);
void GWF2SCR7DA(int IGRID);
void GWF2SCR7AR(int IN, int IGRID, const vuv7mpi::Partition& PART = vuv7mpi::Partition::of_run());
// Global step numbers and the times at their ends.
void GWF2SCR1TM(int IGRID);
void GWF2SCR7ST(int KPER, int IGRID, const vuv7mpi::Partition& PART = vuv7mpi::Partition::of_run());
void GWF2SCR7FM(int KPER, int KSTP, int IGRID, const vuv7mpi::Partition& PART = vuv7mpi::Partition::of_run());
// The strain laws for cell (J,I,K) of system KQ. In the budget (commit) a
// stress that is not positive stops the run naming cell, system and step;
// within the iterations it is floored. A compaction that is not a finite
// number stops the run, in the iterations as in the budget.
ScrCell GWF2SCR7CSUB(int J, int I, int K, int KQ, int KPER, int KSTP, bool commit = false,
                     const vuv7mpi::Partition& PART = vuv7mpi::Partition::of_run());
// WRITER: this process writes the trace file.
void GWF2SCR7BD(int KSTP, int KPER, int IGRID, const vuv7mpi::Partition& PART = vuv7mpi::Partition::of_run(),
                bool WRITER = true);
void GWF2SCR7OT(int KSTP, int KPER, int IGRID);
