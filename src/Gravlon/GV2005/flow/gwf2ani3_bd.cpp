// Anisotropy package: the budget terms of the cross couplings (face flows
// and constant-head flows).
#include "gwf2ani3.hpp"

#include <cmath>

#include "gwf2bas7zor.hpp"

using GWFANIMODULE::GWFANIMODULE_DATA;

namespace gwf2ani3 {

namespace {

// The partner and coefficient of a coupling kind at (c, r); false when the
// partner lies outside the grid.
bool partner(const GWFANIMODULE_DATA& A, int isel, int c, int r, int l, int nc, int nr, int& cn, int& rn,
             float& coef) {
    // Each coupling is stored once, at the western cell of the pair (the northern one for kind 3),
    // so a sweep over all cells meets every pair a single time. The coefficient is read at (c, r),
    // which is inside the grid even when the partner is not; cn and rn are usable only after a
    // true return.
    switch (isel) {
        case 1:
            cn = c + 1, rn = r - 1, coef = A.ANICNE(c, r, l);
            return c < nc && r > 1;
        case 2:
            cn = c + 1, rn = r + 1, coef = A.ANICSE(c, r, l);
            return c < nc && r < nr;
        case 3:
            cn = c, rn = r + 1, coef = A.ANICS(c, r, l);
            return r < nr;
        case 4:
            cn = c + 1, rn = r, coef = A.ANICE(c, r, l);
            return c < nc;
        default:
            return false;
    }
}

// Couplings whose coefficients are all small carry no flux in the budget.
bool sizeable(const GWFANIMODULE_DATA& A, int c, int r, int l) {
    // Absolute values keep couplings of opposite sign from cancelling. The sum is what counts:
    // five terms of 0.003 give 0.015 and pass, though each is below the limit.
    const float s = std::fabs(A.ANICNE(c, r, l)) + std::fabs(A.ANICSE(c, r, l)) + std::fabs(A.ANICS(c, r, l)) +
                    std::fabs(A.ANICE(c, r, l)) + std::fabs(A.ANICC(c, r, l));
    return s > 0.01f;
}

// Calls f(c, r, l, cn, rn, coef, ibound) for each cell that is not inactive,
// has sizeable couplings and whose partner of coupling kind isel lies in the
// grid.
template <class F>
void for_each_coupling(const GLOBAL::GLOBAL_DATA& G, const GWFANIMODULE_DATA& A, int isel, F&& f) {
    for (int l = 1; l <= G.NLAY; ++l) {
        for (int r = 1; r <= G.NUMROW; ++r) {
            for (int c = 1; c <= G.NUMCOL; ++c) {
                const int ib = G.IBOUND(c, r, l);
                // Constant-head cells (negative IBOUND) stay in; the size test looks at the cell
                // that stores the coupling, not at its partner.
                if (ib == 0 || !sizeable(A, c, r, l)) continue;
                int cn = 0, rn = 0;
                float coef = 0.0f;
                if (!partner(A, isel, c, r, l, G.NUMCOL, G.NUMROW, cn, rn, coef)) continue;
                f(c, r, l, cn, rn, coef, ib);
            }
        }
    }
}

}  // namespace

void ANI5FM(const GLOBAL::GLOBAL_DATA& G, vesk::Array<float, 3>& flx, const GWFANIMODULE_DATA& A, int isel) {
    flx.fill(0.0f);
    for_each_coupling(G, A, isel, [&](int c, int r, int l, int cn, int rn, float coef, int) {
        if (G.IBOUND(cn, rn, l) == 0) return;
        // Positive means flow from the partner into (c, r): coefficient 2 with heads 10.0 here and
        // 10.5 there gives +1.
        flx(c, r, l) = static_cast<float>(static_cast<double>(flx(c, r, l)) +
                                          static_cast<double>(coef) * (G.HNEW(cn, rn, l) - G.HNEW(c, r, l)));
    });
}

void ANI7FM(const GLOBAL::GLOBAL_DATA& G, vesk::Array<double, 3>& buf, const GWFANIMODULE_DATA& A, int idir) {
    if (idir != 1 && idir != 2) return;
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    for (int l = 1; l <= G.NLAY; ++l) {
        for (int r = 1; r <= nr; ++r) {
            for (int c = 1; c <= nc; ++c) {
                // An isotropic cell with isotropic face neighbours keeps its five-point face flow
                // untouched.
                if (isotropic(A, c, r, l, nc, nr)) continue;
                float s = 0.0f;
                if (idir == 1) {
                    // A diagonal flux crosses two right faces, one in each of its rows, so each
                    // takes half. In the last column the cell's own fluxes are zero, because no
                    // partner exists there.
                    s = 0.5f * A.ANIQNE(c, r, l);
                    if (r > 1) s += 0.5f * A.ANIQSE(c, r - 1, l);
                    s += A.ANIQE(c, r, l);
                    if (r < nr) s += 0.5f * A.ANIQNE(c, r + 1, l);
                    s += 0.5f * A.ANIQSE(c, r, l);
                } else {
                    // North-east fluxes run against the row direction, hence the minus sign; the
                    // halves belong to the two columns the diagonal spans.
                    if (c > 1 && r < nr) s += -0.5f * A.ANIQNE(c - 1, r + 1, l);
                    if (c > 1) s += 0.5f * A.ANIQSE(c - 1, r, l);
                    s += A.ANIQS(c, r, l);
                    s += 0.5f * A.ANIQSE(c, r, l);
                    if (r < nr) s += -0.5f * A.ANIQNE(c, r + 1, l);
                }
                // The fluxes count inflow to the western or northern cell, while the face flow is
                // positive towards higher columns or rows, so they are subtracted.
                buf(c, r, l) -= static_cast<double>(s);
            }
        }
    }
}

void ANI8FM(const GLOBAL::GLOBAL_DATA& G, vesk::Array<float, 3>& flx, const GWFANIMODULE_DATA& A, int isel) {
    flx.fill(0.0f);
    for_each_coupling(G, A, isel, [&](int c, int r, int l, int cn, int rn, float coef, int ib) {
        const int ibn = G.IBOUND(cn, rn, l);
        const double hp = G.HNEW(c, r, l);
        const double hn = G.HNEW(cn, rn, l);
        // Only pairs of one constant-head and one variable-head cell count; two constant heads, or
        // an inactive partner, add nothing.
        if (ib < 0 && ibn > 0) {
            flx(c, r, l) = static_cast<float>(static_cast<double>(flx(c, r, l)) + static_cast<double>(coef) * (hn - hp));
        } else if (ib > 0 && ibn < 0) {
            // The constant head is the partner here, so the head difference is reversed to remain
            // its inflow. Adding is essential: for kind 4, a constant head in column 3 can receive
            // from column 2 here and from column 4 through its own coupling.
            flx(cn, rn, l) =
                static_cast<float>(static_cast<double>(flx(cn, rn, l)) + static_cast<double>(coef) * (hp - hn));
        }
    });
}

}  // namespace gwf2ani3

void GWF2ANI7BD(int IGRID, int IDIR, vesk::Array<double, 3>& BUFCEL) {
    SGWF2ANI3PNT(IGRID);
    GWFANIMODULE_DATA& A = *GWFANIMODULE::g;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    // All four flux arrays must be filled before ANI7FM, which also reads values of neighbouring
    // cells.
    gwf2ani3::ANI5FM(G, A.ANIQNE, A, 1);
    gwf2ani3::ANI5FM(G, A.ANIQSE, A, 2);
    gwf2ani3::ANI5FM(G, A.ANIQS, A, 3);
    gwf2ani3::ANI5FM(G, A.ANIQE, A, 4);
    gwf2ani3::ANI7FM(G, BUFCEL, A, IDIR);
}

void GWF2ANI8BD_CHD(int IGRID, vesk::Array<double, 3>& BUFCEL) {
    SGWF2ANI3PNT(IGRID);
    GWFANIMODULE_DATA& A = *GWFANIMODULE::g;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    // These calls reuse the arrays of the face-flow budget and overwrite its fluxes.
    gwf2ani3::ANI8FM(G, A.ANIQNE, A, 1);
    gwf2ani3::ANI8FM(G, A.ANIQSE, A, 2);
    gwf2ani3::ANI8FM(G, A.ANIQS, A, 3);
    gwf2ani3::ANI8FM(G, A.ANIQE, A, 4);
    for (int l = 1; l <= G.NLAY; ++l) {
        for (int r = 1; r <= G.NUMROW; ++r) {
            for (int c = 1; c <= G.NUMCOL; ++c) {
                const float s = ((A.ANIQNE(c, r, l) + A.ANIQSE(c, r, l)) + A.ANIQS(c, r, l)) + A.ANIQE(c, r, l);
                // Assigned, not accumulated: earlier contents of BUFCEL are lost, and inflow to a
                // constant-head cell appears as negative.
                BUFCEL(c, r, l) = -static_cast<double>(s);
            }
        }
    }
}
