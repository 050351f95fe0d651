// Smoothing of a downscaled raster: target cells smaller than the source
// cells over them all got their source cell's value, so the target shows the
// source's blocks. An interpolation between the source cell centres replaces
// these steps.
#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

#include "vesk_utl_polint.hpp"
#include "vesk_utl_vgfcell.hpp"
#include "vesk_vgf_scale.hpp"

namespace VESK_VGF {

namespace {

std::span<const double> smooth_edges(const vesk::Array<double, 1>& e, int n) {
    return {e.data(), static_cast<std::size_t>(std::max(n, 0)) + 1};
}

}  // namespace

void VGFSMOOTH(const VGFOBJECT& VGFC, VGFOBJECT& VGFM, int IINT) {
    const int snc = VGFC.NCOL;
    const int snr = VGFC.NROW;
    const int tnc = VGFM.NCOL;
    const int tnr = VGFM.NROW;
    if (tnc < 1 || tnr < 1 || snc < 1 || snr < 1) return;
    // Nothing to smooth, or no edges to place the table by.
    if (!VGFM.X.allocated() || VGFM.X.size() < static_cast<vesk::index_t>(tnc) * tnr) return;
    if (!VGFC.SX.allocated() || !VGFC.SY.allocated() || !VGFM.SX.allocated() || !VGFM.SY.allocated()) return;

    // The source cells under the target, pulled in by a thousandth of the
    // target's size (at most 1.0) so that touching edges do not count.
    const double pull = static_cast<double>(0.001f);
    const double dxp = std::min(1.0, pull * (VGFM.SX(tnc) - VGFM.SX(0)));
    const double dyp = std::min(1.0, pull * (VGFM.SY(0) - VGFM.SY(tnr)));
    int ic1 = 0, ic2 = 0, ir1 = 0, ir2 = 0;
    VESK_UTL::VESK_UTL_POL1LOCATED(smooth_edges(VGFC.SX, snc), snc + 1, VGFM.SX(0) + dxp, ic1);
    VESK_UTL::VESK_UTL_POL1LOCATED(smooth_edges(VGFC.SX, snc), snc + 1, VGFM.SX(tnc) - dxp, ic2);
    VESK_UTL::VESK_UTL_POL1LOCATED(smooth_edges(VGFC.SY, snr), snr + 1, VGFM.SY(0) - dyp, ir1);
    VESK_UTL::VESK_UTL_POL1LOCATED(smooth_edges(VGFC.SY, snr), snr + 1, VGFM.SY(tnr) + dyp, ir2);

    // One source cell more on every side, as far as the source reaches: the
    // margin the interpolation leans on beyond the target's edge.
    ic1 = ic1 >= 3 ? ic1 - 1 : 1;
    ic2 = std::min(ic2 + 1, snc);
    ir1 = ir1 >= 3 ? ir1 - 1 : 1;
    ir2 = std::min(ir2 + 1, snr);
    const int npc = ic2 - ic1 + 1;
    const int npr = ir2 - ir1 + 1;
    if (npc < 1 || npr < 1) return;

    std::vector<double> xcrd(static_cast<std::size_t>(npc));
    std::vector<double> ycrd(static_cast<std::size_t>(npr));
    std::vector<double> zcrd(static_cast<std::size_t>(npc) * static_cast<std::size_t>(npr));
    for (int k = 1; k <= npc; ++k) {
        const int icol = ic1 + k - 1;
        xcrd[static_cast<std::size_t>(k - 1)] = (VGFC.SX(icol - 1) + VGFC.SX(icol)) / 2.0;
    }

    const bool in_memory = VGFC.X.allocated() && VGFC.X.extent(1) == snc && VGFC.X.extent(2) == snr;
    for (int j = 1; j <= npr; ++j) {
        const int irow = ir1 + j - 1;
        const double y = (VGFC.SY(irow - 1) + VGFC.SY(irow)) / 2.0;
        ycrd[static_cast<std::size_t>(j - 1)] = y;
        for (int k = 1; k <= npc; ++k) {
            const int icol = ic1 + k - 1;
            const double x = xcrd[static_cast<std::size_t>(k - 1)];
            double& z = zcrd[static_cast<std::size_t>(k - 1) + static_cast<std::size_t>(j - 1) * npc];
            int trow = 0;
            int tcol = 0;
            VESK_UTL::UTL_VGFIROWICOL(VGFM, trow, tcol, x, y);
            // Only a cell of the target counts: the locator answers for any
            // point, and the target's own edges may come from a damaged file.
            if (trow >= 1 && trow <= VGFM.NROW && tcol >= 1 && tcol <= VGFM.NCOL) {
                z = VGFM.X(tcol, trow);
                continue;
            }
            double v = VGFC.NODATA;
            if (in_memory) {
                v = VGFC.X(icol, irow);
            } else if (!VGFREADREAL(0, VGFC.IU, VGFC, VGFCELLRECORD(VGFC, irow, icol), v)) {
                v = VGFC.NODATA;
            }
            z = v == VGFC.NODATA ? VGFM.NODATA : v;
        }
    }

    VESK_UTL::VESK_UTL_POL1INTMAIN(tnc, tnr, npc, npr, xcrd, ycrd, zcrd, smooth_edges(VGFM.SX, tnc), smooth_edges(VGFM.SY, tnr),
                                   std::span<double>(VGFM.X.data(), static_cast<std::size_t>(VGFM.X.size())),
                                   IINT, VGFM.NODATA);
}

}  // namespace VESK_VGF
