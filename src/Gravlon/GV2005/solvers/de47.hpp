#pragma once
#include <string>
// Direct D4 solver of the flow model: the active cells are numbered along
// alternating diagonals, the equations of one colour (the "upper" part,
// mutually unconnected) are eliminated exactly into a banded system of the
// other colour (the "lower" part), which is factored without pivoting and
// solved by substitution. The system is solved for the head change, so the
// factors can be reused while the matrix stays the same (IFREQ 1 and 2) and
// internal iterations only rebuild the residual.
//
// Calling order: DE47AR once per grid at simulation set-up (it also sets the
// flow model's MXITER); DE47PNT before every solve of a grid, then DE47AP with
// the members of GLOBAL and DE4MODULE; DE47DA at the end.
#include "grid_store.hpp"
#include "vesk_array.hpp"

namespace DE4MODULE {

// Settings, structure counts and work arrays of one grid. Matrices and
// vectors are single precision, heads double.
struct DE4MODULE_DATA {
    int MXUP = 0;     // room for upper-part equations (AUP, IUPCON)
    int MXLOW = 0;    // room for lower-part equations (AL)
    int MXTOT = 0;    // MXUP + MXLOW (RHSD4)
    int MXBW = 0;     // room for the band width plus 1 (leading dimension of AL)
    int MAXITD4 = 0;  // maximum iterations, external or internal
    int KORDD4 = 0;   // ordering code 1..6 from the grid's dimensions
    int NINTD4 = 0;   // internal iterations per call
    int IFREQ = 0;    // 1, 2: linear, eliminate when the matrix may change; 3: every call
    int IPRTD4 = 0;   // printout interval in time steps
    int MUTED4 = 0;   // printout code 0..3
    int NCONND4 = 0;  // entries per upper row: 7, or 5 for a grid one cell thick
    int NBWRD4 = 0;   // structure last reported
    int NUPRD4 = 0;
    int NLORD4 = 0;
    int NLOWD4 = 0;  // structure of the current numbering
    int NEQD4 = 0;
    int NUPD4 = 0;
    int NBWD4 = 0;
    float ACCD4 = 0.0f;   // relaxation-acceleration parameter
    float HCLSD4 = 0.0f;  // head change criterion for closure
    float DTLSD4 = 0.0f;  // DELT at the last elimination
    // Where the room was given, for the stop of a grid that needs more: the
    // file, the record of MXUP and MXLOW, and the values as written (0 or
    // less for the room of the grid the file was read with).
    std::string ROOMFILE;
    long long ROOMRECORD = 0;
    int MXUPREAD = 0;
    int MXLOWREAD = 0;

    vesk::Array<float, 2> AUP;    // (NCONND4, MXUP): diagonal, then couplings / multipliers
    vesk::Array<float, 2> AL;     // (MXBW, MXLOW): band of the reduced lower system
    vesk::Array<int, 2> IUPCON;   // (NCONND4, MXUP): entry count, then connected equations
    vesk::Array<int, 3> IEQNO;    // (NUMCOL, NUMROW, NLAY): equation of each cell, 0 for none
    vesk::Array<float, 1> RHSD4;  // (MXTOT): residual, then head change
    vesk::Array<int, 2> LOCD4;    // (3, MAXITD4): layer, row, column of the largest change
    vesk::Array<float, 1> CHGD4;  // (MAXITD4): largest change (signed) of each iteration
};

// The current grid's record; DE47PNT switches it.
inline DE4MODULE_DATA* g = nullptr;

inline constexpr int MAXGRID = grid_store::kMaxGrid;

}  // namespace DE4MODULE

namespace de47 {

// The ordering code for a grid of NC columns, NR rows and NL layers (the two
// largest dimensions run along the diagonals), the entries per upper row
// (5 when the smallest dimension is 1, else 7) and the default band width
// plus 1 (product of the two smaller dimensions, plus 1).
struct Ordering {
    int KORDD4;
    int NCONND4;
    int MXBW;
};
Ordering ordering_for(int NC, int NR, int NL);

// The six face neighbours of a cell: 1 column-1, 2 row-1, 3 layer-1,
// 4 layer+1, 5 row+1, 6 column+1; per ordering code the order of increasing
// equation number in which an upper equation stores its connections.
inline constexpr int kNeighbourOrder[6][6] = {
    {1, 2, 3, 4, 5, 6}, {2, 1, 3, 4, 6, 5}, {1, 3, 2, 5, 4, 6},
    {3, 1, 2, 5, 6, 4}, {2, 3, 1, 6, 4, 5}, {3, 2, 1, 6, 5, 4},
};

}  // namespace de47

// Reads the D4 input on unit IN (comment lines, then MAXITD4 MXUP MXLOW MXBW,
// then IFREQ MUTED4 ACCD4 HCLSD4 IPRTD4), echoes it to the listing file of
// the current grid, allocates a fresh record for grid IGRID and saves it.
// MXITER receives the flow model's outer-iteration limit: MAXITD4 with
// external iteration (IFREQ 3), else 1. An IFREQ other than 1, 2 or 3 stops
// the run (status 99).
void DE47AR(int IN, int& MXITER, int IGRID);
// Records the current record under grid IGRID.
void DE47PSV(int IGRID);
// Makes grid IGRID's record current.
void DE47PNT(int IGRID);
// Releases grid IGRID's record.
void DE47DA(int IGRID);

// Numbers the cells with IBOUND > 0 along alternating diagonals j+i+k:
// the odd planes first (the upper part, NUPD4 equations), then the even
// planes (NLOWD4); within a plane in the order of the ordering code. Other
// cells get 0.
void SDE47N(vesk::Array<int, 3>& IEQNO, const vesk::Array<int, 3>& IBOUND, int NUMCOL, int NUMROW, int NLAY,
            int KORDD4, int& NUPD4, int& NLOWD4, int& NEQD4);

// One solve of the cell equations. Eliminates (renumbering first) when IFREQ
// is 3, at the first step of a period (IFREQ 2) or of the run (IFREQ 1), when
// DELT differs from DTLSD4, and whenever the cells with IBOUND > 0 are no
// longer those the numbering holds; otherwise reuses the factors and only
// rebuilds the residual. ISOLCNV is 1 when the largest change closes (always
// without iteration). IERR is set to 1 when the arrays are too small or a
// pivot is zero, after a message on IOUT; it is left alone otherwise.
void DE47AP(vesk::Array<double, 3>& HNEW, const vesk::Array<int, 3>& IBOUND, vesk::Array<float, 2>& AUP,
            vesk::Array<float, 2>& AL, vesk::Array<int, 2>& IUPCON, vesk::Array<int, 3>& IEQNO,
            vesk::Array<float, 1>& RHSD4, int MXUP, int MXLOW, int MXTOT, int MXBW, const vesk::Array<float, 3>& CONDR,
            const vesk::Array<float, 3>& CONDC, const vesk::Array<float, 3>& CONDV,
            const vesk::Array<float, 3>& HCOEF, const vesk::Array<float, 3>& RSIDE, float ACCD4, int KITER,
            int MAXITD4, int MXITER, int NINTD4, float HCLSD4, int IPRTD4, int& ISOLCNV, int NUMCOL, int NUMROW,
            int NLAY, int IOUT, vesk::Array<int, 2>& LOCD4, vesk::Array<float, 1>& CHGD4, int IFREQ, int KSTEPC,
            int IPERDAT, float DELT, int NTSTEP, int KORDD4, int NCONND4, int MUTED4, float& DTLSD4, int& NBWRD4,
            int& NUPRD4, int& NLORD4, int& NLOWD4, int& NEQD4, int& NUPD4, int& NBWD4, int& IERR);

// The table of the largest head change of iterations 1..N (at most the size
// of CHGD4): three entries per line, two when NUMCOL or NUMROW exceeds 999.
void SDE47P(const vesk::Array<float, 1>& CHGD4, const vesk::Array<int, 2>& LOCD4, int N, int NUMCOL, int NUMROW,
            int IOUT);
