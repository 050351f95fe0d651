// Anisotropy package: input and checks, tensor coefficients and the explicit
// cross terms (their budget terms are in gwf2ani3_bd.cpp).
#include "vesk_pest.hpp"
#include "gwf2ani3.hpp"
#include "vdfmodule.hpp"
#include "vesk_stop.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "grid_store.hpp"
#include "gwf2bas7_util.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2hfb7.hpp"
#include "gwf2pwt3.hpp"
#include "listing_out.hpp"
#include "package_file.hpp"
#include "utl7.hpp"
#include "vesk_stop.hpp"
#include "vesk_utl_lu.hpp"
#include "vuv7mpi_xch.hpp"
#include "text_fields.hpp"

using GWFANIMODULE::GWFANIMODULE_DATA;
using gwf2ani3::isotropic;

namespace {

// Holds the anisotropy record of each grid. GWF2ANI3AR fills it once at set-up: the factors and
// angles read become a transmissivity tensor, the tensor becomes couplings to the eight horizontal
// neighbours, and the couplings are reduced to what the ordinary conductances lack. Each formulate
// call then selects the record and puts these remainders, multiplied by the current heads, on the
// right-hand side, so the matrix itself gains no diagonal neighbours. The set-up steps overwrite
// their own input and therefore depend on their order.
grid_store::GridStore<GWFANIMODULE_DATA> ani_records{GWFANIMODULE::g};

// Corner cells in the order of the half-face coefficients.
enum Corner { SW = 1, SE = 2, NE = 3, NW = 4 };

// The report of a factor outside 0 to 1: the listing file and the console,
// then the end of the run. The error ends the run with a failure status.
[[noreturn]] void factor_out_of_range(int iout, bool above, int c, int r, int k, float f) {
    // The column and row arrive as indices of this process's box and are converted to those of the
    // whole grid, so that the message names the cell the user has in the input; the layer is
    // written as it is.
    std::string text = std::string("Anisotropyfactor in GRAVLON for") +
                       (above ? " variable anisotropy should be smaller than 1.0"
                              : " variable anisotropy should be larger than 0.") +
                       " icol,irow,ilay,anifactor: " + std::to_string(gwf2bas7_util::global_col(c)) + " " +
                       std::to_string(gwf2bas7_util::global_row(r)) + " " +
                       std::to_string(k) + " " + text_fields::ltrim(listing_out::edit("(1PE15.8)", {f}));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    listing_out::line(iout, text);
    // With unit 0 the line above has already written there, so the test keeps the message from
    // appearing twice.
    if (iout > 0) listing_out::line(0, text);
    const std::string file = package_file::of_slot(GLOBAL::g, M_GV2005_IU::IUANI);
    vesk::stop(1, " ANISOTROPY FACTOR READ FROM FILE " + file, {file});
}

void zero3(vesk::Array<float, 3>& a, int nc, int nr, int nl) {
    a.allocate(nc, nr, nl);
    a.fill(0.0f);
}

// Takes the owners' values of a grid array into this process's overlap.
void ani_overlap(vesk::Array<float, 3>& a) {
    const int ioff[1] = {1};
    VUV7MPILXCHR(a.data(), ioff, 1, 2);
}

// One rounded update of a single-precision value by a double term.
inline float sub(float v, double t) { return static_cast<float>(static_cast<double>(v) - t); }

}  // namespace

void SGWF2ANI3PNT(int IGRID) { ani_records.point(IGRID); }
void SGWF2ANI3PSV(int IGRID) { ani_records.save(IGRID); }

namespace gwf2ani3 {

// Negative sizes become 0. ANIISO is left out because only a parallel run needs it; GWF2ANI3AR
// allocates it there.
void allocate(GWFANIMODULE_DATA& A, int nc, int nr, int nl) {
    nc = std::max(nc, 0);
    nr = std::max(nr, 0);
    nl = std::max(nl, 0);
    A.ANIPIV.allocate(4);
    A.ANIPIV.fill(0);
    zero3(A.ANIFCT, nc, nr, nl);
    zero3(A.ANIANG, nc, nr, nl);
    for (auto* a : {&A.ANICS, &A.ANICE, &A.ANICNE, &A.ANICSE, &A.ANIKXX, &A.ANIKYY, &A.ANIKXY, &A.ANICC, &A.ANIQNE,
                    &A.ANIQSE, &A.ANIQS, &A.ANIQE}) {
        zero3(*a, nc, nr, nl);
    }
    A.ANIMAT.allocate(4, 4);
    A.ANIMAT.fill(0.0f);
    A.ANIINV.allocate(4, 4);
    A.ANIINV.fill(0.0f);
    // Sixteen values per corner (four half-face flows times four heads) for one layer only;
    // SCL1TEN refills the array for every layer.
    A.ANICRN.allocate(16 * nc * nr);
    A.ANICRN.fill(0.0f);
}

// Builds the tensor of each cell from its transmissivity t, factor f and angle: t*f is the smaller
// principal value and t the larger one. SCL1TEN inverts these arrays in place, so they hold
// transmissivities only until it runs.
void TRANSLATEKXX(const GLOBAL::GLOBAL_DATA& G, GWFANIMODULE_DATA& A) {
    for (int l = 1; l <= G.NLAY; ++l) {
        for (int r = 1; r <= G.NUMROW; ++r) {
            for (int c = 1; c <= G.NUMCOL; ++c) {
                const float t = G.TCELL(c, r, l);
                const float f = A.ANIFCT(c, r, l);
                if (G.IBOUND(c, r, l) == 0) {
                    // A no-flow cell gets a harmless unit tensor; its couplings are set to zero
                    // later by the sweep at the end of SCL1TEN.
                    A.ANIKXX(c, r, l) = 1.0f;
                    A.ANIKYY(c, r, l) = 1.0f;
                    A.ANIKXY(c, r, l) = 0.0f;
                } else if (f == 1.0f) {
                    A.ANIKXX(c, r, l) = t;
                    A.ANIKYY(c, r, l) = t;
                    A.ANIKXY(c, r, l) = 0.0f;
                } else {
                    // The angle is turned to its complement to 360 degrees and then to radians.
                    // With t = 100, f = 0.25 and an angle of 45, cosine and sine are about 0.707
                    // and -0.707, so KXX and KYY are 62.5 and KXY is (25 - 100) * -0.5 = 37.5. At
                    // an angle of 0 KXX is about 25 and KYY about 100, so the larger value then
                    // lies along the columns.
                    const float theta = ((360.0f - A.ANIANG(c, r, l)) * 2.0f) * 3.14159f / 360.0f;
                    const float tf = t * f;
                    const float co = std::cos(theta);
                    const float si = std::sin(theta);
                    A.ANIKXX(c, r, l) = co * co * tf + si * si * t;
                    A.ANIKXY(c, r, l) = ((tf - t) * co) * si;
                    A.ANIKYY(c, r, l) = si * si * tf + co * co * t;
                }
            }
        }
    }
}

// For each layer inverts the tensors, solves a small system around each point where four cells
// meet, and adds the results up to one coupling per pair of cells. A cell stores only its east,
// south, south-east and north-east couplings; the other four are found at the neighbour that
// stores them. TRANSLATEKXX must run before every call.
void SCL1TEN(const GLOBAL::GLOBAL_DATA& G, GWFANIMODULE_DATA& A) {
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    const int nl = G.NLAY;
    A.ANICNE.fill(0.0f);
    A.ANICSE.fill(0.0f);
    A.ANICS.fill(0.0f);
    A.ANICE.fill(0.0f);
    auto& X = A.ANIKXX;
    auto& Y = A.ANIKYY;
    auto& Z = A.ANIKXY;
    const auto crn = [&](int c, int r, int k, int m) -> float& {
        // The row enters without subtracting 1, so the first 16*nc places stay unused. Corners end
        // at row nr-1 and column nc-1, which makes the largest index 16*(nr*nc - 1), still inside
        // the array.
        return A.ANICRN(16 * (r * nc + c - 1) + 4 * (k - 1) + (m - 1) + 1);
    };
    const auto V = [&](int c, int r, int k, int m) -> float {
        // Corners exist only between four cells. Returning 0 beyond them lets the sums below run
        // over edge cells without special cases.
        if (c < 1 || c > nc - 1 || r < 1 || r > nr - 1) return 0.0f;
        return crn(c, r, k, m);
    };
    for (int l = 1; l <= nl; ++l) {
        // Resistivities scaled by the cell's shape.
        for (int r = 1; r <= nr; ++r) {
            for (int c = 1; c <= nc; ++c) {
                float& x = X(c, r, l);
                float& y = Y(c, r, l);
                float& z = Z(c, r, l);
                if (G.IBOUND(c, r, l) == 0) {
                    x = 1.0f;
                    y = 1.0f;
                    z = 0.0f;
                } else if (x != 0.0f && y != 0.0f) {
                    // The determinant equals t*t*f whatever the angle: 62.5 * 62.5 - 37.5 * 37.5 =
                    // 2500 for t = 100 and f = 0.25.
                    const float d = x * y - z * z;
                    if (d > 0.0f) {
                        // Inverting a 2 x 2 tensor swaps its diagonal, so KXX over the determinant
                        // is the resistivity along the columns and KYY over it the one along the
                        // rows. The sign change of the off-diagonal term is left to the matrix
                        // below, which uses -z. In square cells the example gives 0.025, 0.025 and
                        // 0.015.
                        x = static_cast<float>(static_cast<double>(x) * (G.DELC(r) / G.DELR(c)) / static_cast<double>(d));
                        y = static_cast<float>(static_cast<double>(y) * (G.DELR(c) / G.DELC(r)) / static_cast<double>(d));
                        z = z / d;
                    } else {
                        // A factor of 0 (or one so small that the tensor's
                        // determinant vanishes) has no inverse: the cell
                        // takes no part in the cross terms, as a cell
                        // without transmissivity.
                        x = 0.0f;
                        y = 0.0f;
                        z = 0.0f;
                    }
                }
            }
        }
        // One 4 x 4 system per interior corner.
        for (int r = 1; r <= nr - 1; ++r) {
            for (int c = 1; c <= nc - 1; ++c) {
                // Corner (c, r) lies at the south-east of cell (c, r), which is therefore the
                // north-west one of the four.
                const float xnw = X(c, r, l), ynw = Y(c, r, l), znw = Z(c, r, l);
                const float xne = X(c + 1, r, l), yne = Y(c + 1, r, l), zne = Z(c + 1, r, l);
                const float xsw = X(c, r + 1, l), ysw = Y(c, r + 1, l), zsw = Z(c, r + 1, l);
                const float xse = X(c + 1, r + 1, l), yse = Y(c + 1, r + 1, l), zse = Z(c + 1, r + 1, l);
                auto& M = A.ANIMAT;
                // The unknowns are the flows through the four half faces that meet at the corner:
                // 1 between SW and SE, 2 between SE and NE, 3 between NW and NE, 4 between NW and
                // SW. Each diagonal adds the resistivities of the two cells a half face separates;
                // the z terms tie it to the half faces at right angles to it.
                const float rows[4][4] = {{ysw + yse, -zse, 0.0f, -zsw},
                                          {-zse, xne + xse, -zne, 0.0f},
                                          {0.0f, -zne, ynw + yne, -znw},
                                          {-zsw, 0.0f, -znw, xnw + xsw}};
                for (int i = 0; i < 4; ++i) {
                    for (int j = 0; j < 4; ++j) M(i + 1, j + 1) = rows[i][j];
                }
                for (int i = 1; i <= 4; ++i) {
                    // Two adjoining cells without transmissivity leave a row of zeros, which would
                    // make the matrix singular. The 1 on the diagonal keeps it solvable, and the
                    // couplings of such cells are removed afterwards.
                    if (M(i, 1) + M(i, 2) + M(i, 3) + M(i, 4) == 0.0f) M(i, i) = 1.0f;
                }
                int flag = 0;
                const std::span<float> mat(M.data(), 16);
                // The factors replace the matrix and the row exchanges go to ANIPIV, so both must
                // stay untouched until the four back substitutions below are done.
                VESK_UTL::VESK_UTL_LUDECOMP(mat, std::span<int>(A.ANIPIV.data(), 4), 4, flag);
                auto& W = A.ANIINV;
                for (int k = 1; k <= 4; ++k) {
                    // Each column of ANIINV starts as a unit vector and is solved in place, which
                    // leaves column k of the inverse there. The span relies on the first index
                    // running fastest.
                    std::span<float> col(&W(1, k), 4);
                    std::fill(col.begin(), col.end(), 0.0f);
                    col[static_cast<std::size_t>(k - 1)] = 1.0f;
                    VESK_UTL::VESK_UTL_LUBACKSUB(mat, std::span<const int>(A.ANIPIV.data(), 4), col, 4);
                }
                for (int k = 1; k <= 4; ++k) {
                    // The inverse multiplies the head differences SE-SW, NE-SE, NE-NW and NW-SW.
                    // Collecting the terms by head gives the coefficient of each cell in half-face
                    // flow k. The four coefficients add up to zero, so a uniform head drives no
                    // flow.
                    crn(c, r, k, SW) = -(W(k, 1) + W(k, 4));
                    crn(c, r, k, SE) = W(k, 1) - W(k, 2);
                    crn(c, r, k, NE) = W(k, 2) + W(k, 3);
                    crn(c, r, k, NW) = W(k, 4) - W(k, 3);
                }
            }
        }
        // Couplings summed over the corners a pair shares.
        for (int r = 1; r <= nr; ++r) {
            for (int c = 1; c <= nc; ++c) {
                // East coupling: the north-east head's part in half faces 3 and 4 of the corner
                // below the face, and the south-east head's part in half faces 1 and 4 of the
                // corner above it. With square isotropic cells of transmissivity 1 each corner
                // gives 0.5, together 1, the ordinary conductance.
                float e = V(c, r, 3, NE) - V(c, r, 4, NE) + V(c, r - 1, 1, SE) + V(c, r - 1, 4, SE);
                float s = V(c, r, 3, SW) - V(c, r, 4, SW) - V(c - 1, r, 2, SE) - V(c - 1, r, 3, SE);
                // A face on the outer edge has one half-face only.
                if ((r == 1 || r == nr) && c <= nc - 1) e *= 2.0f;
                if ((c == 1 || c == nc) && r <= nr - 1) s *= 2.0f;
                A.ANICE(c, r, l) = e;
                A.ANICS(c, r, l) = s;
                A.ANICSE(c, r, l) = V(c, r, 3, SE) - V(c, r, 4, SE);
                A.ANICNE(c, r, l) = V(c, r - 1, 1, NE) + V(c, r - 1, 4, NE);
            }
        }
    }
    // No coupling with a no-flow cell, a cell without transmissivity, or
    // between two constant heads.
    const auto dead = [&](int c, int r, int l) { return G.IBOUND(c, r, l) == 0 || X(c, r, l) == 0.0f; };
    for (int l = 1; l <= nl; ++l) {
        for (int r = 1; r <= nr; ++r) {
            for (int c = 1; c <= nc; ++c) {
                if (dead(c, r, l)) {
                    A.ANICE(c, r, l) = A.ANICS(c, r, l) = A.ANICSE(c, r, l) = A.ANICNE(c, r, l) = 0.0f;
                    continue;
                }
                if (c < nc) {
                    if (dead(c + 1, r, l)) A.ANICE(c, r, l) = 0.0f;
                    if (r < nr && dead(c + 1, r + 1, l)) A.ANICSE(c, r, l) = 0.0f;
                    if (r > 1 && dead(c + 1, r - 1, l)) A.ANICNE(c, r, l) = 0.0f;
                }
                if (r < nr && dead(c, r + 1, l)) A.ANICS(c, r, l) = 0.0f;
                if (G.IBOUND(c, r, l) < 0) {
                    // At the grid's edge the index falls back on the cell's own row or column. A
                    // coupling that this clears reaches outside the grid and carries nothing
                    // anyway.
                    const int cn = std::min(c + 1, nc);
                    const int rn = std::min(r + 1, nr);
                    if (G.IBOUND(cn, r, l) < 0) A.ANICE(c, r, l) = 0.0f;
                    if (G.IBOUND(c, rn, l) < 0) A.ANICS(c, r, l) = 0.0f;
                    if (G.IBOUND(cn, rn, l) < 0) A.ANICSE(c, r, l) = 0.0f;
                    if (r > 1 && G.IBOUND(cn, r - 1, l) < 0) A.ANICNE(c, r, l) = 0.0f;
                }
            }
        }
        for (int r = 1; r <= nr; ++r) A.ANICE(nc, r, l) = 0.0f;
        for (int c = 1; c <= nc; ++c) {
            A.ANICS(c, nr, l) = 0.0f;
            A.ANICSE(c, nr, l) = 0.0f;
            A.ANICNE(c, 1, l) = 0.0f;
        }
    }
}

// Prepares the cross terms for the formulate step. It changes the shared grid data too:
// conductances are cut, and isolated constant heads become no-flow cells. RSIDE and HCOEF serve as
// work arrays, so it must run before other terms are gathered in them. A second call would need
// fresh couplings from SCL1TEN, because the last loop subtracts from them in place.
void SCL1FMD(GLOBAL::GLOBAL_DATA& G, GWFANIMODULE_DATA& A) {
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    const int nl = G.NLAY;
    G.HCOEF.fill(0.0f);
    G.RSIDE.fill(0.0f);
    A.ANICC.fill(0.0f);
    for (int l = 1; l <= nl; ++l) {
        for (int r = 1; r <= nr; ++r) {
            for (int c = 1; c <= nc; ++c) {
                const int ib = G.IBOUND(c, r, l);
                // A link is cut when the neighbour is a no-flow cell or both cells are constant
                // heads, since flow between two fixed heads has no effect on any computed head.
                const auto cut = [&](int n) { return n == 0 || (ib < 0 && n < 0); };
                if (ib == 0) {
                    G.CONDR(c, r, l) = 0.0f;
                    G.CONDC(c, r, l) = 0.0f;
                    if (l < nl) G.CONDV(c, r, l) = 0.0f;
                    continue;
                }
                if (c < nc && cut(G.IBOUND(c + 1, r, l))) G.CONDR(c, r, l) = 0.0f;
                if (r < nr && cut(G.IBOUND(c, r + 1, l))) G.CONDC(c, r, l) = 0.0f;
                if (l < nl && cut(G.IBOUND(c, r, l + 1))) G.CONDV(c, r, l) = 0.0f;
            }
        }
    }
    // A constant head with no variable-head face neighbour exchanges no
    // water with the model.
    const vesk::Array<int, 3> ib0 = G.IBOUND;
    const float hnoflo = GWFBASMODULE::g != nullptr ? GWFBASMODULE::g->HNOFLO : 0.0f;
    for (int l = 1; l <= nl; ++l) {
        for (int r = 1; r <= nr; ++r) {
            for (int c = 1; c <= nc; ++c) {
                if (ib0(c, r, l) >= 0) continue;
                // At an edge the index falls back on the cell itself, whose negative IBOUND cannot
                // count as a variable head. Diagonal neighbours are not looked at.
                const bool linked = ib0(c, r > 1 ? r - 1 : r, l) >= 1 || ib0(c, r < nr ? r + 1 : r, l) >= 1 ||
                                    ib0(c > 1 ? c - 1 : c, r, l) >= 1 || ib0(c < nc ? c + 1 : c, r, l) >= 1 ||
                                    ib0(c, r, l > 1 ? l - 1 : l) >= 1 || ib0(c, r, l < nl ? l + 1 : l) >= 1;
                if (!linked) {
                    G.IBOUND(c, r, l) = 0;
                    G.HNEW(c, r, l) = hnoflo;
                }
            }
        }
    }
    if (gwf2bas7_util::parallel_run()) {
        // A cell on the edge of this process's grid has neighbours beyond
        // it: its owner decided.
        const int ioff[1] = {1};
        VUV7MPILXCHI(G.IBOUND.data(), ioff, 1, 2);
        VUV7MPILXCHD(G.HNEW.data(), ioff, 1, 2);
    }
    // Tests IBOUND after the isolated constant heads were switched off, so diagonal couplings to
    // those cells drop out of the sums.
    const auto act = [&](int c, int r, int l) { return G.IBOUND(c, r, l) != 0; };
    for (int l = 1; l <= nl; ++l) {
        for (int r = 1; r <= nr; ++r) {
            for (int c = 1; c <= nc; ++c) {
                if (!act(c, r, l) || isotropic(A, c, r, l, nc, nr)) continue;
                // Minus the sum of the ordinary conductances to the active face neighbours, kept
                // in RSIDE; the sum of the full couplings follows in HCOEF. West, north and upper
                // links are read from the neighbour that stores them.
                float five = 0.0f;
                if (c < nc && act(c + 1, r, l)) five -= G.CONDR(c, r, l);
                if (c > 1 && act(c - 1, r, l)) five -= G.CONDR(c - 1, r, l);
                if (r < nr && act(c, r + 1, l)) five -= G.CONDC(c, r, l);
                if (r > 1 && act(c, r - 1, l)) five -= G.CONDC(c, r - 1, l);
                if (l < nl && act(c, r, l + 1)) five -= G.CONDV(c, r, l);
                if (l > 1 && act(c, r, l - 1)) five -= G.CONDV(c, r, l - 1);
                float ten = 0.0f;
                if (c < nc && act(c + 1, r, l)) ten -= A.ANICE(c, r, l);
                if (c > 1 && act(c - 1, r, l)) ten -= A.ANICE(c - 1, r, l);
                if (r < nr && act(c, r + 1, l)) ten -= A.ANICS(c, r, l);
                if (r > 1 && act(c, r - 1, l)) ten -= A.ANICS(c, r - 1, l);
                // The vertical conductance enters both sums, so it cancels in their difference:
                // the anisotropy acts within a layer only.
                if (l < nl && act(c, r, l + 1)) ten -= G.CONDV(c, r, l);
                if (l > 1 && act(c, r, l - 1)) ten -= G.CONDV(c, r, l - 1);
                if (c < nc) {
                    if (r > 1 && act(c + 1, r - 1, l)) ten -= A.ANICNE(c, r, l);
                    if (r < nr && act(c + 1, r + 1, l)) ten -= A.ANICSE(c, r, l);
                }
                if (c > 1) {
                    if (r > 1 && act(c - 1, r - 1, l)) ten -= A.ANICSE(c - 1, r - 1, l);
                    if (r < nr && act(c - 1, r + 1, l)) ten -= A.ANICNE(c - 1, r + 1, l);
                }
                G.RSIDE(c, r, l) = five;
                G.HCOEF(c, r, l) = ten;
            }
        }
        for (int r = 1; r <= nr; ++r) {
            for (int c = 1; c <= nc; ++c) {
                if (!act(c, r, l) || isotropic(A, c, r, l, nc, nr)) continue;
                // The cell's own coefficient of the remainder. If the conductances sum to 4 and
                // the couplings to 5, this is -5 - (-4) = -1, which balances the remaining
                // couplings of 5 - 4 = 1 at equal heads.
                A.ANICC(c, r, l) = G.HCOEF(c, r, l) - G.RSIDE(c, r, l);
            }
        }
    }
    // The east and south couplings keep only what the conductances lack.
    for (int l = 1; l <= nl; ++l) {
        for (int r = 1; r <= nr; ++r) {
            for (int c = 1; c <= nc; ++c) {
                if (!act(c, r, l)) continue;
                if (isotropic(A, c, r, l, nc, nr)) {
                    A.ANICE(c, r, l) = 0.0f;
                    A.ANICS(c, r, l) = 0.0f;
                    continue;
                }
                if (r < nr && act(c, r + 1, l)) A.ANICS(c, r, l) -= G.CONDC(c, r, l);
                if (c < nc && act(c + 1, r, l)) A.ANICE(c, r, l) -= G.CONDR(c, r, l);
            }
        }
    }
}

// Adds the cross terms at the latest heads in HNEW to RSIDE, which must already be set up for this
// iteration. The terms lag behind the solution and are renewed each time the step is formulated. A
// null denseref selects volumes of water instead of masses.
void SCL1FMT(GLOBAL::GLOBAL_DATA& G, const GWFANIMODULE_DATA& A, const float* denseref) {
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    for (int l = 1; l <= G.NLAY; ++l) {
        for (int r = 1; r <= nr; ++r) {
            for (int c = 1; c <= nc; ++c) {
                if (G.IBOUND(c, r, l) == 0 || isotropic(A, c, r, l, nc, nr)) continue;
                const double h = G.HNEW(c, r, l);
                float s = 0.0f;
                // Serves both ends of a coupling in one visit, so each pair is handled only from
                // the cell that stores it. With a coefficient of 2 and heads of 10 here and 8
                // there, the neighbour's RSIDE drops by 20 and this cell's sum by 16.
                const auto pair = [&](int cn, int rn, float coef) {
                    if (G.IBOUND(cn, rn, l) == 0) return;
                    // With variable density the terms are masses of reference water.
                    const double t = denseref != nullptr ? static_cast<double>(coef) * h * *denseref
                                                         : static_cast<double>(coef) * h;
                    G.RSIDE(cn, rn, l) = sub(G.RSIDE(cn, rn, l), t);
                    s = sub(s, static_cast<double>(coef) * G.HNEW(cn, rn, l));
                };
                if (c < nc) {
                    pair(c + 1, r, A.ANICE(c, r, l));
                    if (r < nr) pair(c + 1, r + 1, A.ANICSE(c, r, l));
                    if (r > 1) pair(c + 1, r - 1, A.ANICNE(c, r, l));
                }
                if (r < nr) pair(c, r + 1, A.ANICS(c, r, l));
                // The own coefficient completes the row; density is applied here once to the whole
                // sum, whereas the neighbours' shares were already multiplied in pair.
                const float own = sub(s, static_cast<double>(A.ANICC(c, r, l)) * h);
                G.RSIDE(c, r, l) += denseref != nullptr ? *denseref * own : own;
            }
        }
    }
}

namespace {

// A count over the cells every process owns.
int ani_total(int count) {
    double n = count;
    double unused = 0.0;
    VUV7MPIGXCHIP(n, unused, 1);
    return static_cast<int>(n);
}

// The outcome of a check goes to the listing and to the console.
int report_check(int iout, const std::string& text, int count) {
    listing_out::line(iout, text);
    listing_out::master(text);
    return count;
}

}  // namespace

// Makes the surroundings of every listed cell isotropic, by up to one row and column to each side
// and from the top layer down to the cell's own. A cell in layer 3, row 5, column 8 covers rows 4
// to 6, columns 7 to 9 and layers 1 to 3, 27 cells. Changes ANIFCT, so it must come before the
// tensor is built.
int pwt_check(GLOBAL::GLOBAL_DATA& G, GWFANIMODULE_DATA& A, const vesk::Array<float, 2>& cells, int ncells,
              int iout) {
    const auto marks = GLOBAL::take_cell_terms(G, "ANI check for PWT");
    vesk::Array<double, 3>& mark = *marks;
    mark.fill(0.0);
    for (int n = 1; n <= ncells; ++n) {
        const int l = static_cast<int>(cells(1, n));
        const int r = static_cast<int>(cells(2, n));
        const int c = static_cast<int>(cells(3, n));
        for (int i = std::max(r - 1, 1); i <= std::min(r + 1, G.NUMROW); ++i) {
            for (int j = std::max(c - 1, 1); j <= std::min(c + 1, G.NUMCOL); ++j) {
                for (int k = 1; k <= std::min(l, G.NLAY); ++k) mark(j, i, k) = 1.0;
            }
        }
    }
    int count = 0;
    for (int k = 1; k <= G.NLAY; ++k) {
        for (int i = 1; i <= G.NUMROW; ++i) {
            for (int j = 1; j <= G.NUMCOL; ++j) {
                if (mark(j, i, k) > 0.0 && A.ANIFCT(j, i, k) != 1.0f) {
                    A.ANIFCT(j, i, k) = 1.0f;
                    // Overlap cells are reset as well but counted only by their owner, otherwise
                    // the total over the processes would count them more than once.
                    if (G.own(j, i)) ++count;
                }
            }
        }
    }
    count = ani_total(count);
    return report_check(iout, "ANI check for PWT: " + std::to_string(count) + " cells removed", count);
}

// Resets the factor in the rectangle spanned by the two cells of a barrier, widened by one cell
// and clipped to the grid. A barrier between columns 6 and 7 of row 4 covers rows 3 to 5 and
// columns 5 to 8. Where rectangles overlap a cell is counted once, since its factor is no longer
// below 1 at the next barrier.
int hfb_check(const GLOBAL::GLOBAL_DATA& G, GWFANIMODULE_DATA& A, const vesk::Array<float, 2>& barriers,
              int nbarriers, int iout) {
    int count = 0;
    for (int b = 1; b <= nbarriers; ++b) {
        const int k = static_cast<int>(barriers(1, b));
        const int r1 = static_cast<int>(barriers(2, b));
        const int c1 = static_cast<int>(barriers(3, b));
        const int r2 = static_cast<int>(barriers(4, b));
        const int c2 = static_cast<int>(barriers(5, b));
        if (k < 1 || k > G.NLAY) continue;
        for (int i = std::max(std::min(r1, r2) - 1, 1); i <= std::min(std::max(r1, r2) + 1, G.NUMROW); ++i) {
            for (int j = std::max(std::min(c1, c2) - 1, 1); j <= std::min(std::max(c1, c2) + 1, G.NUMCOL); ++j) {
                if (A.ANIFCT(j, i, k) < 1.0f) {
                    A.ANIFCT(j, i, k) = 1.0f;
                    if (G.own(j, i)) ++count;
                }
            }
        }
    }
    count = ani_total(count);
    return report_check(iout, "ANI check for HFB: " + std::to_string(count) + " cells transfered into isotropic conditions",
                        count);
}

}  // namespace gwf2ani3

// Reads and prepares everything the formulate step needs. TCELL, the conductances, IBOUND and the
// lists of the two packages consulted below must be in place beforehand, as they are evaluated
// only here.
void GWF2ANI3AR(int INANI, int IUPWT, int IUHFB, int IGRID) {
    GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int IOUT = G.IOUT;
    // The cross terms reach the diagonal neighbours, whose heads only the
    // nine-point exchange brings into the overlap.
    VUV7MPICHECKANI();
    // A barrier turns the cells around it isotropic, also those next to a
    // barrier of a process's overlap whose far cell lies beyond it: the
    // overlap cannot tell them.
    if (IUHFB > 0 && gwf2bas7_util::parallel_run()) VUV7MPINOTSUPPORTED("ANI package with HFB6");
    GWFANIMODULE_DATA& A = ani_records.fresh(IGRID);
    gwf2ani3::allocate(A, G.NUMCOL, G.NUMROW, G.NLAY);
    for (int k = 1; k <= G.NLAY; ++k) {
        U2DREL(utl7::layer(A.ANIFCT, k), "anisotropy factor       ", G.NUMROW, G.NUMCOL, k, INANI, IOUT);
        U2DREL(utl7::layer(A.ANIANG, k), "anisotropy angle        ", G.NUMROW, G.NUMCOL, k, INANI, IOUT);
        for (int r = 1; r <= G.NUMROW; ++r) {
            for (int c = 1; c <= G.NUMCOL; ++c) {
                const float f = A.ANIFCT(c, r, k);
                if (f > 1.0f) factor_out_of_range(IOUT, true, c, r, k, f);
                if (f < 0.0f) factor_out_of_range(IOUT, false, c, r, k, f);
            }
        }
    }
    // The angle is scaled only where the factor, itself scaled first, leaves
    // the cell anisotropic.
    PEST1ALPHA_GRID("AF", std::span<float>(A.ANIFCT.data(), A.ANIFCT.size()), G.NUMROW, G.NUMCOL, G.NLAY, IOUT);
    PEST1ALPHA_GRID("AA", std::span<float>(A.ANIANG.data(), A.ANIANG.size()), G.NUMROW, G.NUMCOL, G.NLAY, IOUT,
                    std::span<const float>(A.ANIFCT.data(), A.ANIFCT.size()));
    // Cross terms around perched water tables and across barriers would
    // carry water past the corrections those packages make.
    if (IUPWT > 0) {
        if (const auto* P = gwf2pwt3::data_of(IGRID)) gwf2ani3::pwt_check(G, A, P->PWTLIST, P->NPWTCEL, IOUT);
    }
    if (IUHFB > 0) {
        if (const auto* H = gwf2hfb7::data_of(IGRID)) gwf2ani3::hfb_check(G, A, H->BARLIST, H->NBARACT, IOUT);
    }
    if (gwf2bas7_util::parallel_run()) {
        // Every process works on its box with overlap; the cells on its edge
        // take the factors, isotropy and couplings their owners found, which
        // see the neighbours beyond that edge.
        ani_overlap(A.ANIFCT);
        // The isotropy flags are worked out from the exchanged factors and then exchanged
        // themselves, because the test looks at neighbours that an edge cell of the box lacks.
        // They must be ready before SCL1FMD, which skips isotropic cells.
        A.ANIISO.allocate(G.NUMCOL, G.NUMROW, G.NLAY);
        for (int k = 1; k <= G.NLAY; ++k) {
            for (int r = 1; r <= G.NUMROW; ++r) {
                for (int c = 1; c <= G.NUMCOL; ++c) {
                    A.ANIISO(c, r, k) = isotropic(A.ANIFCT, c, r, k, G.NUMCOL, G.NUMROW) ? 1 : 0;
                }
            }
        }
        const int ioff[1] = {1};
        VUV7MPILXCHI(A.ANIISO.data(), ioff, 1, 2);
    }
    gwf2ani3::TRANSLATEKXX(G, A);
    gwf2ani3::SCL1TEN(G, A);
    gwf2ani3::SCL1FMD(G, A);
    if (gwf2bas7_util::parallel_run()) {
        // SCL1TEN treats the edge of the box as the edge of the grid and doubles its half faces
        // there; the owners' values replace those results in the overlap.
        for (auto* a : {&A.ANICE, &A.ANICS, &A.ANICSE, &A.ANICNE, &A.ANICC}) ani_overlap(*a);
    }
    SGWF2ANI3PSV(IGRID);
}

void GWF2ANI3FM(int IGRID) {
    SGWF2ANI3PNT(IGRID);
    // Passing no density leaves the terms as volumes. GLOBAL::g is used as it stands, so the
    // caller must have selected the same grid there.
    gwf2ani3::SCL1FMT(*GLOBAL::g, *GWFANIMODULE::g);
}

void VDF2ANI3FM(int IGRID) {
    SGWF2ANI3PNT(IGRID);
    // The reference density is read through this pointer, so the run ends with a message if the
    // record is absent.
    if (VDFMODULE::g == nullptr) vesk::stop(1, "VDF2ANI3FM: the variable-density package holds no data");
    gwf2ani3::SCL1FMT(*GLOBAL::g, *GWFANIMODULE::g, &VDFMODULE::g->DENSEREF);
}

void GWF2ANI3DA(int IGRID) {
    // The record is selected first, then released.
    SGWF2ANI3PNT(IGRID);
    ani_records.release(IGRID);
}
