// River-segment gridding: the grid description, its release, and the point
// at a distance along the current segment.
#include <cmath>
#include <cstdio>

#include "cfn_date.hpp"
#include "gwf2bas7_util.hpp"
#include "gwf2vsg.hpp"
#include "listing_out.hpp"
#include "vuv7mpi.hpp"
#include "vuv7mpiutl.hpp"

using ZOR_VSGVAR::vsg;

namespace {

[[noreturn]] void init_stop(const std::string& msg) {
    listing_out::line(0, " " + msg);
    USTOP(" ");
}

}  // namespace

void VSGINIT() {
    if (gwf2bas7_util::parallel_run())
        gwf2bas7_util::partition_unavailable("river-segment gridding (whole-model grid of the partition layer)");
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const float DELT = GWFBASMODULE::g != nullptr ? GWFBASMODULE::g->DELT : 0.0f;
    const double TIMEVAL = GWFBASMODULE::g != nullptr ? GWFBASMODULE::g->TIMEVAL : 0.0;
    VSGINIT(G, GWFMETMODULE::g, DELT, TIMEVAL);
}

void VSGINIT1(const GLOBAL::GLOBAL_DATA& G, int& NROW, int& NCOL, const VSGWHOLEMODEL* WHOLE) {
    NCOL = WHOLE != nullptr ? WHOLE->GNCOL : G.NUMCOL;
    NROW = WHOLE != nullptr ? WHOLE->GNROW : G.NUMROW;
    if (!vsg.XEDGE.allocated()) vsg.XEDGE.allocate({0, NCOL});
    if (!vsg.YEDGE.allocated()) vsg.YEDGE.allocate({0, NROW});
}

void VSGINIT2(int ISS, const std::string& SDATE, float VSGDELT, double CS, const std::array<double, 4>& EXTENT,
              std::span<const double> XEDGE, std::span<const double> YEDGE, int NROW, int NCOL, bool LEQUI) {
    vsg.ISS = ISS;
    vsg.SDATE = SDATE;
    vsg.SDATE.resize(20, ' ');
    vsg.VSGDELT = VSGDELT;
    vsg.CS = CS;
    vsg.XMIN = EXTENT[0];
    vsg.YMIN = EXTENT[1];
    vsg.XMAX = EXTENT[2];
    vsg.YMAX = EXTENT[3];
    vsg.NCOL = NCOL;
    vsg.NROW = NROW;
    // An edge array kept from an earlier set-up keeps its size; only the
    // edges of this grid are written into it.
    if (!vsg.XEDGE.allocated() || vsg.XEDGE.extent(1) < NCOL + 1) vsg.XEDGE.resize({0, NCOL});
    if (!vsg.YEDGE.allocated() || vsg.YEDGE.extent(1) < NROW + 1) vsg.YEDGE.resize({0, NROW});
    for (int i = 0; i <= NCOL; ++i) vsg.XEDGE(i) = XEDGE[static_cast<std::size_t>(i)];
    for (int j = 0; j <= NROW; ++j) vsg.YEDGE(j) = YEDGE[static_cast<std::size_t>(j)];
    vsg.LEQUI = LEQUI;
}

void VSGINIT(const GLOBAL::GLOBAL_DATA& G, const GWFMETMODULE::GWFMETMODULE_DATA* MET, float DELT, double TIMEVAL,
             const VSGWHOLEMODEL* WHOLE) {
    if (MET == nullptr || !G.IPKUNIT.allocated() || G.IPKUNIT(M_GV2005_IU::IUMET) <= 0)
        init_stop("VSG cannot be used without met-package.");

    int NROW = 0;
    int NCOL = 0;
    VSGINIT1(G, NROW, NCOL, WHOLE);

    if (!MET->IALLSS) init_stop("Error, initialization VSG");
    const int ISS = *MET->IALLSS == 0 ? 2 : *MET->IALLSS;

    if (!MET->IEQ) init_stop("Error, initialization VSG");
    // A grid of equal columns and equal rows is gridded as square cells of
    // the first column's width; columns and rows of different sizes are not
    // square, so such a grid goes by its edges instead.
    bool LEQUI = *MET->IEQ != 1;
    if (LEQUI && G.DELR.allocated() && G.DELC.allocated() && G.DELR(1) != G.DELC(1)) LEQUI = false;
    const double CS = LEQUI ? G.DELR(1) : vsg.CS;
    if (!LEQUI && WHOLE != nullptr) init_stop("Error: non-uniform grids not yet supported icm VUV.");

    if (!MET->XEDGE.allocated() || !MET->YEDGE.allocated() || !MET->COORD_XLL || !MET->COORD_YLL ||
        !MET->COORD_XUR || !MET->COORD_YUR)
        init_stop("Error, initialization VSG");
    std::vector<double> xe(static_cast<std::size_t>(NCOL) + 1);
    std::vector<double> ye(static_cast<std::size_t>(NROW) + 1);
    std::array<double, 4> extent{};
    if (WHOLE == nullptr) {
        if (MET->XEDGE.extent(1) < NCOL + 1 || MET->YEDGE.extent(1) < NROW + 1)
            init_stop("Error, initialization VSG");
        for (int i = 0; i <= NCOL; ++i) xe[static_cast<std::size_t>(i)] = MET->XEDGE(i);
        for (int j = 0; j <= NROW; ++j) ye[static_cast<std::size_t>(j)] = MET->YEDGE(j);
        extent = {*MET->COORD_XLL, *MET->COORD_YLL, *MET->COORD_XUR, *MET->COORD_YUR};
    } else {
        // Every process grids the whole model: its edges follow from the
        // whole model's corners and the one cell size, whatever the own part.
        for (int i = 0; i <= NCOL; ++i) xe[static_cast<std::size_t>(i)] = WHOLE->XLL + i * CS;
        for (int j = 0; j <= NROW; ++j) ye[static_cast<std::size_t>(j)] = WHOLE->YUR - j * CS;
        extent = {WHOLE->XLL, WHOLE->YLL, WHOLE->XUR, WHOLE->YUR};
    }

    // The date of the period being read, yyyymmdd in the first 8 characters.
    int IDATE = 0;
    int IH = 0;
    int IM = 0;
    int IS = 0;
    CFN_MJD2DATEHMS(TIMEVAL, IDATE, IH, IM, IS);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%8d", IDATE);
    std::string SDATE(buf);

    VSGINIT2(ISS, SDATE, DELT, CS, extent, xe, ye, NROW, NCOL, LEQUI);
}

void VSGFINALIZE() {
    if (vsg.XEDGE.allocated()) vsg.XEDGE.deallocate();
    if (vsg.YEDGE.allocated()) vsg.YEDGE.deallocate();
}

void VSGADJUSTCOMPUTEXY(int I) {
    const double D = vsg.XSHDR(I).DISTANCE;
    const int n = vsg.NSEG;
    if (n < 2) {
        // No part to walk along: the segment's only point, if any.
        vsg.XPNT = n == 1 ? vsg.X(1) : 0.0;
        vsg.YPNT = n == 1 ? vsg.Y(1) : 0.0;
        return;
    }
    double T = 0.0;
    double L = 0.0;
    int k = 2;
    for (k = 2; k <= n; ++k) {
        const double dx = vsg.X(k) - vsg.X(k - 1);
        const double dy = vsg.Y(k) - vsg.Y(k - 1);
        const double s = dx * dx + dy * dy;
        L = s > 0.0 ? std::sqrt(s) : 0.0;
        T += L;
        if (T >= D) break;
    }
    if (k > n) k = n;
    // A part of length 0 cannot be divided: its start point stands for it.
    const double F = L > 0.0 ? (D - (T - L)) / L : 0.0;
    vsg.XPNT = vsg.X(k - 1) + F * (vsg.X(k) - vsg.X(k - 1));
    vsg.YPNT = vsg.Y(k - 1) + F * (vsg.Y(k) - vsg.Y(k - 1));
}
