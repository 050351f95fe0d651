// River-segment gridding on rasters: the bathymetry raster of a
// two-dimensional cross-section, and the widening of rivers wider than the
// cells they run through.
#include <algorithm>
#include <cmath>

#include "gwf2vsg.hpp"
#include "listing_out.hpp"
#include "vesk_utl_vgfcell.hpp"
#include "vesk_vgf_scale.hpp"

using ZOR_VSGVAR::vsg;
using VESK_VGF::VGFOBJECT;

namespace {

// Column of x clamped to the raster: a coordinate beyond an edge gives the
// outermost column on that side.
int clamped_col(const VGFOBJECT& R, double x) {
    if (R.IEQ == 0) {
        const int c = static_cast<int>(std::floor((x - R.XMIN) / R.DX)) + 1;
        return std::clamp(c, 1, R.NCOL);
    }
    int c = 1;
    while (c < R.NCOL && x >= R.SX(c)) ++c;
    return c;
}

// Row of y clamped to the raster (row 1 the northern one).
int clamped_row(const VGFOBJECT& R, double y) {
    if (R.IEQ == 0) {
        const int r = static_cast<int>(std::floor((R.YMAX - y) / R.DY)) + 1;
        return std::clamp(r, 1, R.NROW);
    }
    int r = 1;
    while (r < R.NROW && y <= R.SY(r)) ++r;
    return r;
}

}  // namespace

bool VSGATTRIBUTES_2DCROSS_VGFDIM(VGFOBJECT& XSVGF, int IXS) {
    const int M = std::abs(vsg.XSHDR(IXS).NREC);
    const double DX = std::abs(vsg.XSPNT(IXS, 1).V1);
    const double DY = std::abs(vsg.XSPNT(IXS, 1).V2);
    if (DX == 0.0 || DY == 0.0) return false;
    bool any = false;
    double xlo = 0.0, xhi = 0.0, ylo = 0.0, yhi = 0.0;
    for (int k = 2; k <= M; ++k) {
        const ZOR_VSGVAR::XSPOINT& p = vsg.XSPNT(IXS, k);
        if (p.MARK) continue;
        if (!any) {
            xlo = xhi = p.V1;
            ylo = yhi = p.V2;
            any = true;
        }
        xlo = std::min(xlo, p.V1);
        xhi = std::max(xhi, p.V1);
        ylo = std::min(ylo, p.V2);
        yhi = std::max(yhi, p.V2);
    }
    XSVGF.DX = DX;
    XSVGF.DY = DY;
    XSVGF.XMIN = xlo - DX / 2.0;
    XSVGF.XMAX = xhi + DX / 2.0;
    XSVGF.YMIN = ylo - DY / 2.0;
    XSVGF.YMAX = yhi + DY / 2.0;
    XSVGF.IEQ = 0;
    XSVGF.ITB = 0;
    XSVGF.IXV = 0;
    // Counts are whole cells; the small allowance keeps a quotient such as
    // 2.9999999 (cell sizes like 0.1) from losing the last cell.
    XSVGF.NCOL = static_cast<int>(std::floor((XSVGF.XMAX - XSVGF.XMIN) / DX + 1.0e-6));
    XSVGF.NROW = static_cast<int>(std::floor((XSVGF.YMAX - XSVGF.YMIN) / DY + 1.0e-6));
    return true;
}

void VSG2GRID_EROSION_MATRIX(float AREA, double W, std::span<VGFOBJECT> ACCGRID, int ICOL, int IROW) {
    VGFOBJECT& G1 = ACCGRID[0];
    const double R = W / 2.0;
    const double Q = G1.X(ICOL, IROW) / static_cast<double>(AREA);
    double xc = 0.0;
    double yc = 0.0;
    VESK_UTL::UTL_VGFGETLOC(G1, IROW, ICOL, xc, yc);

    // The window of cells the circle's bounding square reaches, kept inside
    // the grid.
    const int c1 = clamped_col(G1, xc - R);
    const int c2 = clamped_col(G1, xc + R);
    const int r1 = clamped_row(G1, yc + R);
    const int r2 = clamped_row(G1, yc - R);
    const double R2 = R * R;
    for (int r = r1; r <= r2; ++r) {
        for (int c = c1; c <= c2; ++c) {
            const double share = ACCGRID[5].X(c, r);
            if (!(share >= 0.0 && share < 1.0)) continue;
            double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
            VESK_VGF::VGFGETEDGE(G1, r, c, x1, y1, x2, y2);
            const double xs[3] = {x1, (x1 + x2) / 2.0, x2};
            const double ys[3] = {y1, (y1 + y2) / 2.0, y2};
            int K = 0;
            for (double x : xs)
                for (double y : ys)
                    if ((x - xc) * (x - xc) + (y - yc) * (y - yc) < R2) ++K;
            if (K == 0) continue;
            const float P = static_cast<float>(K) / 9.0f;
            if (static_cast<double>(P) > share) {
                ACCGRID[5].X(c, r) = P;
                G1.X(c, r) = static_cast<double>(P) * Q * static_cast<double>(VESK_VGF::VGFGETAREA(G1, c, r));
                for (int k = 1; k <= 3; ++k) ACCGRID[static_cast<std::size_t>(k)].X(c, r) =
                    ACCGRID[static_cast<std::size_t>(k)].X(ICOL, IROW);
            }
        }
    }
}

void VSG2GRID_EXTENT_WITH_WIDTH(int NVGF, std::span<VGFOBJECT> ACCGRID, double WMAX) {
    if (NVGF < 10 || ACCGRID.size() < 10) return;
    VGFOBJECT& G1 = ACCGRID[0];
    const int NCOL = G1.NCOL;
    const int NROW = G1.NROW;

    // Cells with river, and the conductance of a river that covers its whole
    // cell where it is wider than the cell.
    for (int r = 1; r <= NROW; ++r) {
        for (int c = 1; c <= NCOL; ++c) {
            if (G1.X(c, r) == G1.NODATA) continue;
            ACCGRID[5].X(c, r) = 1.0;
            const double A = static_cast<double>(VESK_VGF::VGFGETAREA(G1, c, r));
            const double W = ACCGRID[6].X(c, r);
            const double len = ACCGRID[8].X(c, r);
            if (W > 1.5 * std::sqrt(A) && len > 0.0) G1.X(c, r) = A * G1.X(c, r) / (len * W);
        }
    }

    listing_out::master("Start computing erosion matrix");
    for (int r = 1; r <= NROW; ++r) {
        for (int c = 1; c <= NCOL; ++c) {
            if (G1.X(c, r) == G1.NODATA) continue;
            const float A = VESK_VGF::VGFGETAREA(G1, c, r);
            const double W = std::min(ACCGRID[6].X(c, r), WMAX);
            if (W > 1.5 * std::sqrt(static_cast<double>(A))) VSG2GRID_EROSION_MATRIX(A, W, ACCGRID, c, r);
        }
    }
    listing_out::master("Finished computing erosion matrix");

    for (int r = 1; r <= NROW; ++r) {
        for (int c = 1; c <= NCOL; ++c) {
            if (G1.X(c, r) > 0.0) continue;
            for (int k = 0; k < 4; ++k) ACCGRID[static_cast<std::size_t>(k)].X(c, r) =
                ACCGRID[static_cast<std::size_t>(k)].NODATA;
        }
    }
}
