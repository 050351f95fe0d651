// The grid side of the head time series at measurement points: the points
// located in the grid once per simulation, and after each time step the
// head of each active point, from its cell or interpolated from the 3 by 3
// cells around it.
#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "gv2005_comp.hpp"
#include "gwf2bas7.hpp"
#include "gwf2bas7_util.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2met1.hpp"
#include "listing_out.hpp"
#include "text_fields.hpp"
#include "tsvar.hpp"
#include "vesk_utl_polint.hpp"

using M_GV2005_MAIN::LFALSE;
using M_GV2005_MAIN::LTRUE;

namespace {

// Centre of cell k along edges E(0..n); cells 0 and n+1 lie half a cell
// beyond the outer edges.
double centre(const vesk::Array<double, 1>& E, int n, int k) {
    if (k < 1) return E(0) + (E(0) - E(1)) / 2.0;
    if (k > n) return E(n) + (E(n) - E(n - 1)) / 2.0;
    return (E(k - 1) + E(k)) / 2.0;
}

std::span<const double> edges(const vesk::Array<double, 1>& E, int n) {
    return std::span<const double>(&E(0), static_cast<std::size_t>(n + 1));
}

}  // namespace

bool GV2005_TIMESERIEINIT(int IGRID, bool LPEST) {
    if (TSVAR::IIPF == 0) return true;
    SGWF2BAS7PNT(IGRID);
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    if (G.IPKUNIT(M_GV2005_IU::IUMET) < 1) return false;
    SGWF2MET1PNT(IGRID);
    const GWFMETMODULE::GWFMETMODULE_DATA* M = GWFMETMODULE::g;
    if (M == nullptr || !M->COORD_XLL || !M->COORD_YLL || !M->COORD_XUR || !M->COORD_YUR || !M->XEDGE.allocated() ||
        !M->YEDGE.allocated()) {
        return false;
    }
    const bool window = gwf2bas7_util::parallel_run() || LPEST;
    const int nfile = std::min<int>(std::abs(TSVAR::IIPF), static_cast<int>(TSVAR::TS.size()));
    for (int f = 0; f < nfile; ++f) {
        for (TSVAR::TSPOINT& p : TSVAR::TS[static_cast<std::size_t>(f)].PNT) {
            bool act = p.ILAY >= 0 && p.ILAY <= G.NLAY && p.WGHT != 0.0;
            if (window) {
                act = act && p.X > *M->COORD_XLL && p.X < *M->COORD_XUR && p.Y > *M->COORD_YLL && p.Y < *M->COORD_YUR;
            }
            if (act && (p.ICOL == 0 || p.IROW == 0)) {
                int col = 0;
                int row = 0;
                VESK_UTL::VESK_UTL_POL1LOCATED(edges(M->XEDGE, G.NUMCOL), G.NUMCOL + 1, p.X, col);
                VESK_UTL::VESK_UTL_POL1LOCATED(edges(M->YEDGE, G.NUMROW), G.NUMROW + 1, p.Y, row);
                if (col < 1 || col > G.NUMCOL || row < 1 || row > G.NUMROW) {
                    act = false;
                } else {
                    if (p.ILAY >= 1 && G.IBOUND(col, row, p.ILAY) < 1) {
                        act = false;
                        // A point in an inactive cell has no head to give; one in
                        // a constant-head cell would only repeat the head given,
                        // and the user is told that it is left out.
                        if (G.IBOUND(col, row, p.ILAY) < 0) {
                            const std::string& file = TSVAR::TS[static_cast<std::size_t>(f)].VPFNAME;
                            listing_out::lines(G.IOUT,
                                               "(1X,'MEASUREMENT POINT ',A,' OF ',A,' LIES IN A CONSTANT-HEAD CELL',"
                                               "' (LAYER,ROW,COL):',3I6,/,1X,'AND IS LEFT OUT OF THE SERIES')",
                                               {text_fields::trim(p.ID), text_fields::trim(file), p.ILAY, row, col});
                        }
                    }
                    p.ICOL = col;
                    p.IROW = row;
                }
            }
            p.IACT = act ? LTRUE : LFALSE;
        }
    }
    return true;
}

float GV2005_TSERIE1HMEAN(double X, double Y, int ICOL, int IROW, int ILAY) {
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const GWFMETMODULE::GWFMETMODULE_DATA& M = *GWFMETMODULE::g;
    const double hnoflo = static_cast<double>(GWFBASMODULE::g->HNOFLO);

    std::array<double, 9> heads;
    heads.fill(hnoflo);
    std::array<double, 3> xc{};
    std::array<double, 3> yc{};
    for (int wi = 1; wi <= 3; ++wi) {
        const int i = IROW - 2 + wi;
        yc[static_cast<std::size_t>(wi - 1)] = centre(M.YEDGE, G.NUMROW, i);
        for (int wj = 1; wj <= 3; ++wj) {
            const int j = ICOL - 2 + wj;
            xc[static_cast<std::size_t>(wj - 1)] = centre(M.XEDGE, G.NUMCOL, j);
            // Outside the grid the border cells' heads repeat.
            const int r = std::clamp(i, 1, G.NUMROW);
            const int c = std::clamp(j, 1, G.NUMCOL);
            double h = ILAY > 0 ? G.HNEW(c, r, ILAY) : hnoflo;
            if (h == hnoflo) {
                for (int k = ILAY > 0 ? std::min(ILAY + 1, G.NLAY) : 1; k <= G.NLAY; ++k) {
                    if (G.HNEW(c, r, k) != hnoflo) {
                        h = G.HNEW(c, r, k);
                        break;
                    }
                }
            }
            heads[static_cast<std::size_t>((wj - 1) + 3 * (wi - 1))] = h;
        }
    }
    // One result cell whose centre is the point.
    const std::array<double, 2> xe{X, X};
    const std::array<double, 2> ye{Y, Y};
    std::array<double, 1> value{0.0};
    VESK_UTL::VESK_UTL_POL1INTMAIN(1, 1, 3, 3, xc, yc, heads, xe, ye, value, 4, hnoflo);
    return static_cast<float>(value[0]);
}

bool GV2005_TIMESERIEGETHEAD(int IGRID) {
    SGWF2BAS7PNT(IGRID);
    if (TSVAR::IIPF == 0) return true;
    SGWF2MET1PNT(IGRID);
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const float hnoflo = GWFBASMODULE::g->HNOFLO;
    const int nfile = std::min<int>(std::abs(TSVAR::IIPF), static_cast<int>(TSVAR::TS.size()));
    for (int f = 0; f < nfile; ++f) {
        for (TSVAR::TSPOINT& p : TSVAR::TS[static_cast<std::size_t>(f)].PNT) {
            if (!M_GV2005_MAIN::is_true(p.IACT)) continue;
            if (p.ICOL == 0 || p.IROW == 0) return false;
            float h = hnoflo;
            if (TSVAR::IIPF < 0) {
                h = GV2005_TSERIE1HMEAN(p.X, p.Y, p.ICOL, p.IROW, p.ILAY);
            } else if (p.ILAY == 0) {
                for (int k = 1; k <= G.NLAY; ++k) {
                    const float hk = static_cast<float>(G.HNEW(p.ICOL, p.IROW, k));
                    if (hk != hnoflo) {
                        h = hk;
                        break;
                    }
                }
            } else {
                h = static_cast<float>(G.HNEW(p.ICOL, p.IROW, p.ILAY));
            }
            p.HCALC = static_cast<double>(h);
        }
    }
    return true;
}

void GWF2GETCURRENTDATE(int IGRID, std::string& DATE) {
    const M_GV2005_MAIN::RunState* S = gv2005_comp::run_state(IGRID);
    SGWF2BAS7PNT(IGRID);
    const int kper = std::clamp(S != nullptr ? S->IPERDAT : 1, 1, std::max(GLOBAL::g->NPER, 1));
    const std::size_t n = DATE.empty() ? 32 : DATE.size();
    DATE = gwf2met1::current_date(*GLOBAL::g, IGRID, kper);
    DATE.resize(n, ' ');
}
