#pragma once
// Strongly implicit procedure solver of the flow model: one approximate
// factor-and-solve iteration per outer iteration, the seven-point matrix
// factored into triangular factors whose product differs from it by terms
// damped with an iteration parameter. The sweep direction alternates between
// iterations and the parameter cycles through a table computed from a seed,
// given or derived from the model's conductances at the first solve.
//
// Calling order: SIP7AR once per grid at simulation set-up (it reads the flow
// model's MXITER); SIP7PNT before every solve, then SIP7AP; SIP7DA at the end.
#include "grid_store.hpp"
#include "vesk_array.hpp"

namespace SIPMODULE {

struct SIPMODULE_DATA {
    int NWPAR = 0;         // number of iteration parameters
    int IPARCAL = 0;       // 0: parameters from the seed given; else from the model at the first solve
    int IPRTSP = 0;        // printout interval in time steps
    float HCLSSP = 0.0f;   // head change criterion for closure
    float ACCSP = 0.0f;    // acceleration parameter
    vesk::Array<float, 3> SPCE;   // factor coefficient toward the next column
    vesk::Array<float, 3> SPCF;   // toward the next row of the sweep
    vesk::Array<float, 3> SPCG;   // toward the next layer of the sweep
    vesk::Array<float, 3> SPRES;  // scaled residual, then the head change
    vesk::Array<float, 1> WPAR;   // (NWPAR) iteration parameters
    vesk::Array<int, 2> LOCSP;    // (3, MXITER) layer, row, column of the largest change
    vesk::Array<float, 1> CHGSP;  // (MXITER) largest change (signed) of each iteration
};

inline SIPMODULE_DATA* g = nullptr;

inline constexpr int MAXGRID = grid_store::kMaxGrid;

}  // namespace SIPMODULE

namespace sip7 {

// The NWPAR iteration parameters 1 - SEED^((i-1)/(NWPAR-1)), i = 1..NWPAR, in
// single precision: 0 first, 1 - SEED last. A single parameter is 1 - SEED.
void parameters(float SEED, vesk::Array<float, 1>& WPAR, int NWPAR);

}  // namespace sip7

// Reads the SIP input on unit IN (comment lines, then MXITER NWPAR, then
// ACCL HCLOSE IPCALC WSEED IPRSIP), echoes it to the listing file of the
// current grid, allocates a fresh record for grid IGRID and saves it.
// MXITER receives the flow model's outer-iteration limit. MXITER or NWPAR
// below 1 is refused: a message on the listing file and a stop with status 1.
void SIP7AR(int IN, int& MXITER, int IGRID);
void SIP7PSV(int IGRID);
void SIP7PNT(int IGRID);
void SIP7DA(int IGRID);

// One SIP iteration, number ITERNC of the time step: odd numbers sweep rows
// and layers forward, even ones backward; the parameter is
// WPAR(zor(ITERNC-1, NWPAR) + 1). Changes HNEW in place. ISOLCNV is 1 when
// the largest change closes. The iteration line and table are written when
// the iteration closes or reaches MXITER (MUTSP: 0 line and table at printout
// steps, 1 line only, 2 nothing, 3 table when not closed). IERR is set to 1
// on a zero divisor of the factorisation, before any head changes; it is
// left alone otherwise.
void SIP7AP(vesk::Array<double, 3>& HNEW, const vesk::Array<int, 3>& IBOUND, const vesk::Array<float, 3>& CONDR,
            const vesk::Array<float, 3>& CONDC, const vesk::Array<float, 3>& CONDV,
            const vesk::Array<float, 3>& HCOEF, const vesk::Array<float, 3>& RSIDE, vesk::Array<float, 3>& SPCE,
            vesk::Array<float, 3>& SPCF, vesk::Array<float, 3>& SPCG, vesk::Array<float, 3>& SPRES,
            vesk::Array<float, 1>& WPAR, vesk::Array<float, 1>& CHGSP, vesk::Array<int, 2>& LOCSP, int NWPAR,
            int ITERNC, float HCLSSP, float ACCSP, int& ISOLCNV, int KSTEPC, int IPERDAT, int& IPARCAL, int IPRTSP,
            int MXITER, int NTSTEP, int NUMCOL, int NUMROW, int NLAY, int NCELLS, int IOUT, int MUTSP, int& IERR);

// Iteration parameters from the model's conductances: the average over the
// cells with IBOUND > 0 of the smallest directional seed.
void SSIP7I(const vesk::Array<float, 3>& CONDR, const vesk::Array<float, 3>& CONDC,
            const vesk::Array<float, 3>& CONDV, const vesk::Array<int, 3>& IBOUND, int NUMCOL, int NUMROW, int NLAY,
            vesk::Array<float, 1>& WPAR, int NWPAR, int IOUT);

// The table of the largest head change of iterations 1..N (at most the size
// of CHGSP), five per line.
void SSIP7P(const vesk::Array<float, 1>& CHGSP, const vesk::Array<int, 2>& LOCSP, int N, int IOUT);
