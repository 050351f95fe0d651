#pragma once
// Preconditioned conjugate-gradient solver of the flow model: its module data
// per grid (PCGMODULE), the input routine, the per-grid save/point/release
// routines and the solve of one outer iteration.
//
// Calling order: PCG7AR once per grid at simulation set-up (when the solver's
// slot of IPKUNIT is above 0); PCG7PNT before every solve of a grid, then
// PCG7AP with the members of GLOBAL and PCGMODULE; PCG7DA at the end.
//
// Cell arrays are vesk::Array<T,3> indexed (column, row, layer) from 1,
// column fastest; the solve walks them as flat storage in natural order
// N = (k-1)*NUMROW*NUMCOL + (i-1)*NUMCOL + j.
#include "grid_store.hpp"
#include <span>

#include <vector>

#include "vesk_array.hpp"

namespace PCGMODULE {

// Work arrays of the solve, not input: the incomplete factor in the form the
// substitutions use, in double as the substitutions compute with it (a ratio
// rounded to single would change every inner iteration's arithmetic). Filled
// in the first inner iteration of every call; 0 for cells without an
// equation, which drops them from both substitutions.
struct PCGFACTOR {
    using real = double;
    vesk::Array<real, 3> dinv;  // 1 / PCDIAG
    vesk::Array<real, 3> ur;    // CONDR / PCDIAG: coupling to the next column
    vesk::Array<real, 3> uc;    // CONDC / PCDIAG: to the next row
    vesk::Array<real, 3> uv;    // CONDV / PCDIAG: to the layer below (every layer but the bottom one)
};

// Settings and work arrays of one grid. Names and precisions are those the
// solve relies on: heads and the work vectors in double, conductances, the
// factor diagonal and the recorded maxima in single.
struct PCGMODULE_DATA {
    int ITER1 = 0;    // inner iterations per call
    int NPCOND = 0;   // 1 modified incomplete Cholesky, 2 polynomial, other plain incomplete Cholesky
    int PCBPOPT = 0;  // 2: polynomial bound 2.0, otherwise computed
    int PCPRINV = 0;  // print interval of the tables, in time steps
    int PCMUTE = 0;   // 0 summary+tables, 1 summary, 2 nothing, 3 tables on failure, <0 last ITER1 entries
    int PCNITS = 0;   // inner iterations recorded in the current time step
    float PCHCLOS = 0.0f;
    float PCRCLOS = 0.0f;
    float PCRELAX = 0.0f;
    float PCDAMPS = 0.0f;
    float PCDAMPT = 0.0f;

    vesk::Array<double, 3> PCVEC;     // (NC,NR,NL)
    vesk::Array<double, 3> PCZRES;    // (NC,NR,NL)
    vesk::Array<double, 3> PCDIR;     // (NC,NR,NL)
    vesk::Array<double, 3> PCHSTART;  // (NC,NR,NL)
    vesk::Array<float, 3> PCDIAG;     // (NC,NR,NL)
    vesk::Array<float, 3> PCHCSAV;    // (NC,NR,NL) when NPCOND is 2, else (1,1,1)
    vesk::Array<float, 1> PCDHMAX;    // (NREC)
    vesk::Array<int, 2> PCDHCEL;      // (3,NREC): layer, row, column
    vesk::Array<float, 1> PCRSMAX;    // (NREC)
    vesk::Array<int, 2> PCRSCEL;      // (3,NREC)
    vesk::Array<int, 1> PCFIRST;      // (NREC)

    // Work of the solve: the reciprocal of PCDIAG and the couplings scaled
    // by it, (NC,NR,NL) each.
    PCGFACTOR pcdinv;

    // The cells the last call eliminated as isolated: layer, row, column and
    // IBOUND before, four values a cell.
    std::vector<int> PCISOL;
};

// The current grid's record; PCG7PNT switches it.
inline PCGMODULE_DATA* g = nullptr;

// Highest grid number of the per-grid records.
inline constexpr int MAXGRID = grid_store::kMaxGrid;

// Upper bound on the entries of the iteration record: MXITER*ITER1 beyond it
// would only fill the listing with tables nobody reads and can exhaust memory.
inline constexpr long long MAXREC = 1000000;

}  // namespace PCGMODULE

namespace pcg7 {

// Entries of the iteration record for MXITER outer calls of ITER1 inner
// iterations: the product, at most PCGMODULE::MAXREC; 1 when either is
// below 1.
int record_size(int MXITER, int ITER1);

// Allocates every array of D for a grid of NC x NR x NL cells (zero-filled),
// PCHCSAV in full only when NPCOND is 2, the iteration record with
// record_size(MXITER, ITER1) entries.
void allocate(PCGMODULE::PCGMODULE_DATA& D, int NC, int NR, int NL, int MXITER, int ITER1, int NPCOND);

}  // namespace pcg7

// Reads the solver file on unit IN (comment lines, then MXITER ITER1 NPCOND,
// then HCLOSE RCLOSE RELAX NBPOL IPRPCG MUTPCG DAMP [DAMPT]), echoes it to
// the listing file of the current grid (GLOBAL), allocates a fresh record for
// grid IGRID, makes it current and saves it (PCG7PSV). MXITER receives the
// maximum number of outer iterations. MXITER or ITER1 below 1 is refused: a
// message on the listing file and a stop with status 1.
void PCG7AR(int IN, int& MXITER, int IGRID);

// Records the current record under grid IGRID.
void PCG7PSV(int IGRID);
// Makes grid IGRID's record current.
void PCG7PNT(int IGRID);
// Releases grid IGRID's record; the current pointer becomes null when it
// referred to it.
void PCG7DA(int IGRID);

// One outer iteration: up to ITER1 inner iterations of preconditioned
// conjugate gradients on the cell equations, changing HNEW in place.
// ISOLCNV becomes 1 when the closure criteria are met (with MXITER above 1
// only when they are met in the first inner iteration of the call). IERR is
// set to 1 when the factorisation fails or, with MXITER 1, the search
// direction degenerates; it is left alone otherwise. The iteration record
// grows by one entry per inner iteration; when it is full the last entry is
// overwritten (PCNITS keeps counting).
//
// The cell arrays and PCRES hold NUMCOL*NUMROW*NLAY cells.
//
// Side effects the rest of the model sees: conductances next to inactive
// cells and those leading out of the last row and column become 0; isolated
// cells become inactive with head HDRYC; HCOEF and RSIDE of inactive cells
// become 0 (HCOEF is restored when the matrix is scaled); PCRELAX becomes 1.0
// unless NPCOND is 1. A scaled matrix and its heads are unscaled, and HCOEF
// restored, on every return, a failed solve included. PCRES holds NCELLS
// residuals, all 0 on entry (the grid's named solver-residual work array);
// pcdinv is the work of the same name in PCGMODULE.
//
// The inner iterations are those of krylov::solve (krylov_kernel.hpp); this
// routine gives it the seven-point matrix, the preconditioner and the
// record and closure rules of the solver.
void PCG7AP(vesk::Array<double, 3>& HNEW, vesk::Array<int, 3>& IBOUND, vesk::Array<float, 3>& CONDR,
            vesk::Array<float, 3>& CONDC, vesk::Array<float, 3>& CONDV, vesk::Array<float, 3>& HCOEF,
            vesk::Array<float, 3>& RSIDE, vesk::Array<double, 3>& PCVEC, vesk::Array<double, 3>& PCZRES,
            vesk::Array<double, 3>& PCDIR, vesk::Array<float, 3>& PCDIAG, vesk::Array<float, 1>& PCDHMAX,
            vesk::Array<int, 2>& PCDHCEL, vesk::Array<float, 1>& PCRSMAX, vesk::Array<int, 2>& PCRSCEL,
            int ITERNC, int& PCNITS, float PCHCLOS, float PCRCLOS, int& ISOLCNV, int KSTEPC, int IPERDAT,
            int PCPRINV, int MXITER, int ITER1, int NPCOND, int PCBPOPT, int NTSTEP, int NUMCOL, int NUMROW,
            int NLAY, int NCELLS, float& PCRELAX, int IOUT, int PCMUTE, vesk::Array<int, 1>& PCFIRST,
            float PCDAMPS, std::span<float> PCRES, vesk::Array<float, 3>& PCHCSAV, int& IERR,
            vesk::Array<double, 3>& PCHSTART, float PCDAMPT, int ISSPER, float HDRYC,
            PCGMODULE::PCGFACTOR& pcdinv, std::vector<int>* ISOLATED = nullptr);

// One step of the polynomial preconditioner: VOUT = C*PCRES + A*VIN for the
// cells with IBOUND > 0 (0 elsewhere), where A is the matrix (scaled to a
// diagonal of -1 when KSCAL is 1) without the columns of constant-head cells.
// Expects the conductances out of the last column and row to be 0, as
// PCG7AP leaves them.
void SPCG7E(const vesk::Array<int, 3>& IBOUND, std::span<const float> PCRES, const vesk::Array<float, 3>& HCOEF,
            const vesk::Array<float, 3>& CONDR, const vesk::Array<float, 3>& CONDC,
            const vesk::Array<float, 3>& CONDV, const vesk::Array<double, 3>& VIN, vesk::Array<double, 3>& VOUT,
            float C, int KSCAL, int NUMCOL, int NUMROW, int NLAY, int NCELLS);

// The report tables of the iteration record to unit IOUT: all PCNITS entries
// when FORM is 0, the last ITER1 entries when FORM is below 0. B is printed
// first when NPCOND is 2.
void SPCG7P(const vesk::Array<float, 1>& PCDHMAX, const vesk::Array<int, 2>& PCDHCEL,
            const vesk::Array<float, 1>& PCRSMAX, const vesk::Array<int, 2>& PCRSCEL, int ITER1, int PCNITS,
            int MXITER, int IOUT, int NPCOND, float B, const vesk::Array<int, 1>& PCFIRST, int FORM, int NUMCOL,
            int NUMROW);
