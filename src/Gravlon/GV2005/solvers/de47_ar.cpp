// Input of the direct D4 solver, its per-grid records and the numbering of
// the equations along alternating diagonals.
#include <limits>
#include <string>
#include <vector>

#include "de47.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "gwf2bas7zor.hpp"
#include "listing_out.hpp"
#include "package_file.hpp"
#include "solver7_internal.hpp"
#include "vuv7mpiutl.hpp"

namespace {

// One record of solver data per grid: DE47AR starts a fresh one and saves it when its input is
// complete, and DE47PNT, DE47PSV and DE47DA only forward to this store by grid number.
grid_store::GridStore<DE4MODULE::DE4MODULE_DATA> de4_ar_records{DE4MODULE::g};

// Release text of this solver in the listing banner.
constexpr const char* kDe4ArVersion = ", VERSION 7, 10/01/2025";

using solver7::read_values;

// The underline length is not taken from the title, so a reworded title needs a new count: the one
// without iteration is 46 characters, the other two 52.
void heading(int IOUT, const std::string& title, int dashes) {
    listing_out::line(IOUT, " ");
    listing_out::line(IOUT, std::string(21, ' ') + title);
    listing_out::line(IOUT, std::string(21, ' ') + std::string(static_cast<std::size_t>(dashes), '-'));
    listing_out::line(IOUT, " ");
}

}  // namespace

namespace de47 {

// Finds the shortest grid dimension and takes the product of the two shortest, plus 1, as the
// default band width. With 10 columns, 20 rows and 3 layers the code is 2, the connections 7 and
// the width 10*3+1 = 31. A shortest dimension of 1 leaves a plane or a line, where 5 connections
// are enough. Ties go to layers first, then rows.
Ordering ordering_for(int NC, int NR, int NL) {
    if (NL <= NC && NL <= NR) {
        if (NC >= NR) return {1, NL == 1 ? 5 : 7, NR * NL + 1};
        return {2, NL == 1 ? 5 : 7, NC * NL + 1};
    }
    if (NR <= NC && NR <= NL) {
        if (NC >= NL) return {3, NR == 1 ? 5 : 7, NR * NL + 1};
        return {4, NR == 1 ? 5 : 7, NR * NC + 1};
    }
    // Reached only when the columns are fewer than both the rows and the layers.
    if (NR >= NL) return {5, NC == 1 ? 5 : 7, NC * NL + 1};
    return {6, NC == 1 ? 5 : 7, NC * NR + 1};
}

}  // namespace de47

void DE47AR(int IN, int& MXITER, int IGRID) {
    DE4MODULE::DE4MODULE_DATA& D = de4_ar_records.fresh(IGRID);
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int IOUT = G.IOUT;

    listing_out::line(IOUT, " ");
    listing_out::lines(IOUT, std::string("(1X,'DE4 -- D4 DIRECT SOLUTION PACKAGE','") + kDe4ArVersion +
                                 "','  INPUT READ FROM UNIT ',I4)",
                       {IN});

    // The product is formed in 64 bits, as the cell count of a large grid can exceed an int.
    const long long n = static_cast<long long>(G.NUMCOL) * G.NUMROW * G.NLAY;
    const de47::Ordering ord = de47::ordering_for(G.NUMCOL, G.NUMROW, G.NLAY);
    D.NCONND4 = ord.NCONND4;
    D.KORDD4 = ord.KORDD4;
    D.DTLSD4 = 0.0f;
    D.NBWRD4 = D.NUPRD4 = D.NLORD4 = 0;

    std::string LINE(200, ' ');
    URDCOM(IN, IOUT, LINE);
    int LLOC = 1, ISTART = 0, ISTOP = 0;
    float R = 0.0f;
    // LLOC carries the position on the line from one call to the next, so the four calls must keep
    // the order of the input values.
    URWORD(LINE, LLOC, ISTART, ISTOP, 2, D.MAXITD4, R, IOUT, IN);
    URWORD(LINE, LLOC, ISTART, ISTOP, 2, D.MXUP, R, IOUT, IN);
    URWORD(LINE, LLOC, ISTART, ISTOP, 2, D.MXLOW, R, IOUT, IN);
    URWORD(LINE, LLOC, ISTART, ISTOP, 2, D.MXBW, R, IOUT, IN);
    D.ROOMFILE = fio::unit_name(IN);
    if (fio::Unit* u = fio::find_unit(IN)) D.ROOMRECORD = u->record_number();
    // The limits as read are kept before defaults replace them, so a zero in the input can still
    // be told from a computed size.
    D.MXUPREAD = D.MXUP;
    D.MXLOWREAD = D.MXLOW;
    // Must precede the allocations below, which hold one entry per iteration, and the branches
    // that test for exactly 1.
    if (D.MAXITD4 < 1) D.MAXITD4 = 1;
    listing_out::lines(IOUT, "(1X,'MAXIMUM ITERATIONS (EXTERNAL OR INTERNAL) =',I3)", {D.MAXITD4});

    // The odd planes hold at least as many cells as the even ones.
    const int half = static_cast<int>((n - 1) / 2 + 1);
    // Zero or negative limits become sizes that fit a fully active grid: 15 cells give 8 upper and
    // 7 lower equations.
    if (D.MXUP <= 0) D.MXUP = half;
    if (D.MXLOW <= 0) D.MXLOW = static_cast<int>(n - half);
    // The right-hand side holds both parts: their sum must be an int.
    const long long mxtot = static_cast<long long>(D.MXUP) + D.MXLOW;
    if (mxtot > std::numeric_limits<int>::max()) {
        package_file::stop_in_file(IN, IOUT, "MXUP PLUS MXLOW (" + std::to_string(mxtot) +
                                                 ") IS MORE EQUATIONS THAN ONE ARRAY CAN HOLD");
    }
    D.MXTOT = static_cast<int>(mxtot);
    if (D.MXBW <= 0) D.MXBW = ord.MXBW;
    listing_out::lines(IOUT, "(1X,'MAXIMUM EQUATIONS IN UPPER PART OF [A]:',I7)", {D.MXUP});
    listing_out::lines(IOUT, "(1X,'MAXIMUM EQUATIONS IN LOWER PART OF [A]:',I7)", {D.MXLOW});
    listing_out::lines(IOUT, "(1X,'MAXIMUM BAND WIDTH OF [AL] PLUS 1:',I5)", {D.MXBW});

    // The arrays take their sizes from the final limits, so every default must be settled before
    // this point.
    D.AUP.allocate(D.NCONND4, D.MXUP);
    D.IUPCON.allocate(D.NCONND4, D.MXUP);
    D.AL.allocate(D.MXBW, D.MXLOW);
    D.IEQNO.allocate(G.NUMCOL, G.NUMROW, G.NLAY);
    D.RHSD4.allocate(D.MXTOT);
    D.LOCD4.allocate(3, D.MAXITD4);
    D.CHGD4.allocate(D.MAXITD4);

    read_values(IN, {&D.IFREQ, &D.MUTED4, &D.ACCD4, &D.HCLSD4, &D.IPRTD4});
    // The direct solution without iteration tests no closure.
    if (D.MAXITD4 != 1) solver7::require_closure(D.HCLSD4, "THE HEAD CHANGE CRITERION (HCLOSE)", IN, IOUT);
    if (D.ACCD4 <= 0.0f) D.ACCD4 = 1.0f;
    if (D.IPRTD4 <= 0) D.IPRTD4 = 999;
    if (D.MUTED4 < 0 || D.MUTED4 > 3) D.MUTED4 = 0;
    if (D.IFREQ < 1 || D.IFREQ > 3) {
        listing_out::line(IOUT, " ");
        listing_out::lines(IOUT, "(1X,'INVALID VALUE FOR IFREQ PARAMETER:',I8)", {D.IFREQ});
        USTOP(" ");
    }

    // In each branch MXITER times NINTD4 equals MAXITD4: the iterations are given either to the
    // caller's outer loop or to the solver's own. A single iteration also overrides any ACCD4
    // read, so the full change is applied.
    if (D.MAXITD4 == 1) {
        MXITER = 1;
        D.NINTD4 = 1;
        D.ACCD4 = 1.0f;
        heading(IOUT, "SOLUTION BY D4 DIRECT SOLVER WITH NO ITERATION", 46);
        if (D.MUTED4 == 2) listing_out::line(IOUT, " PRINTOUT OF MAXIMUM HEAD CHANGE WILL BE SUPPRESSED");
    } else {
        // Equations that change with the solution must be reformulated between iterations, so
        // these have to be outer ones.
        if (D.IFREQ == 3) {
            MXITER = D.MAXITD4;
            D.NINTD4 = 1;
            heading(IOUT, "SOLUTION BY D4 DIRECT SOLVER WITH EXTERNAL ITERATION", 52);
        } else {
            MXITER = 1;
            D.NINTD4 = D.MAXITD4;
            heading(IOUT, "SOLUTION BY D4 DIRECT SOLVER WITH INTERNAL ITERATION", 52);
        }
        listing_out::lines(IOUT, "(1X,'MAXIMUM ITERATIONS =',I3)", {D.MAXITD4});
        listing_out::lines(IOUT, "(1X,'RELAXATION-ACCELERATION PARAMETER =',F10.6)", {D.ACCD4});
        listing_out::lines(IOUT, "(1X,'HEAD CHANGE CRITERION FOR CLOSURE =',E15.5)", {D.HCLSD4});
        listing_out::lines(IOUT, "(1X,'D4 PRINTOUT INTERVAL =',I4)", {D.IPRTD4});
        if (D.MUTED4 == 1) listing_out::line(IOUT, " CONVERGENCE PRINTOUT WILL SHOW ONLY THE NUMBER OF ITERATIONS");
        if (D.MUTED4 == 2) listing_out::line(IOUT, " CONVERGENCE PRINTOUT WILL BE SUPPRESSED");
    }
    if (D.IFREQ == 3) {
        listing_out::line(IOUT, " NON-LINEAR PROBLEM -- [A] MATRIX ELIMINATED EVERY TIME EQUATIONS ARE REFORMULATED");
    } else {
        listing_out::lines(IOUT, "(1X,'LINEAR PROBLEM -- [A] MATRIX ELIMINATED ONLY',' WHEN IT CHANGES -- IFREQ=',I1)",
                           {D.IFREQ});
    }

    // Saved last, when all options, limits and arrays of the record are set.
    DE47PSV(IGRID);
}

void DE47PSV(int IGRID) { de4_ar_records.save(IGRID); }

void DE47PNT(int IGRID) { de4_ar_records.point(IGRID); }

void DE47DA(int IGRID) { de4_ar_records.release(IGRID); }

// Numbers the active cells plane by plane, a plane being all cells with the same column+row+layer.
// For 3 columns, 2 rows and 1 layer, all active, with code 1, the odd sums give (1,1)=1, (2,2)=2,
// (3,1)=3 as (column,row), then the even sums (1,2)=4, (2,1)=5, (3,2)=6, so NUPD4 and NLOWD4 are
// both 3.
void SDE47N(vesk::Array<int, 3>& IEQNO, const vesk::Array<int, 3>& IBOUND, int NUMCOL, int NUMROW, int NLAY,
            int KORDD4, int& NUPD4, int& NLOWD4, int& NEQD4) {
    // Cells with IBOUND of zero or less keep this 0, which marks them as having no equation.
    IEQNO.fill(0);
    NEQD4 = 0;
    // Index 0 column, 1 row, 2 layer. Per ordering code the index of the
    // outer (descending) and inner (ascending) loop of a plane; the third
    // follows from the plane j+i+k.
    static constexpr int kOuter[6] = {2, 2, 1, 1, 0, 0};
    static constexpr int kInner[6] = {0, 1, 0, 2, 1, 2};
    // A code outside 1 to 6 is treated as 1, which keeps the table lookups in range.
    const int code = KORDD4 >= 1 && KORDD4 <= 6 ? KORDD4 - 1 : 0;
    const int outer = kOuter[code];
    const int inner = kInner[code];
    // The three indices add up to 3, so the one left over follows by subtraction: code 4 has outer
    // 1 and inner 2, leaving 0, the column.
    const int third = 3 - outer - inner;
    const int dims[3] = {NUMCOL, NUMROW, NLAY};
    const int last = NUMCOL + NUMROW + NLAY;
    // Face neighbours differ by 1 in their sum, so they always fall in different passes. No two
    // equations of the same pass are therefore connected directly, which is what splits the matrix
    // into an upper and a lower part.
    for (int pass = 0; pass < 2; ++pass) {
        for (int s = 3 + pass; s <= last; s += 2) {
            for (int o = dims[outer]; o >= 1; --o) {
                for (int in = 1; in <= dims[inner]; ++in) {
                    const int t = s - o - in;
                    if (t < 1 || t > dims[third]) continue;
                    int idx[3];
                    idx[outer] = o;
                    idx[inner] = in;
                    idx[third] = t;
                    if (IBOUND(idx[0], idx[1], idx[2]) <= 0) continue;
                    IEQNO(idx[0], idx[1], idx[2]) = ++NEQD4;
                }
            }
        }
        // The count after the odd planes is the size of the upper part, and the even planes
        // continue the same numbering.
        if (pass == 0) NUPD4 = NEQD4;
    }
    NLOWD4 = NEQD4 - NUPD4;
}
