// Window read and write: a rectangular part of a raster moved between a VGF
// file (cell by cell, by direct-access record) and a raster object.
#include <algorithm>
#include <cstdint>
#include <new>
#include <span>
#include <string>

#include "fio_units.hpp"
#include "vesk_stop.hpp"
#include "vesk_utl_vgfcell.hpp"
#include "vesk_vgf_extra.hpp"
#include "vesk_vgf_internal.hpp"

namespace VESK_VGF {

namespace {

// Record of cell (IROW, ICOL) in the raster's file: past the 11 header
// records, the two cell sizes (equidistant) or the widths and heights, and
// the top and bottom records.
std::int64_t cell_record(const VGFOBJECT& VGF, int IROW, int ICOL) {
    const std::int64_t ieq = VGF.IEQ;
    return 11 + 2 * ((ieq == 1 ? 0 : 1) + VGF.ITB) + ieq * (static_cast<std::int64_t>(VGF.NCOL) + VGF.NROW) +
           static_cast<std::int64_t>(IROW - 1) * VGF.NCOL + ICOL;
}

bool read_cell(fio::Unit& u, int iprec, std::int64_t rec, double& v) {
    if (iprec == 4) {
        float f = 0.0f;
        if (u.read_direct(rec, std::as_writable_bytes(std::span<float, 1>(&f, 1))) != 0) return false;
        v = static_cast<double>(f);
        return true;
    }
    if (iprec == 8) return u.read_direct(rec, std::as_writable_bytes(std::span<double, 1>(&v, 1))) == 0;
    return false;
}

void write_value(fio::Unit& u, int iu, int iprec, std::int64_t rec, double v) {
    int e = 0;
    if (iprec == 4) {
        const float f = static_cast<float>(v);
        e = u.write_direct(rec, std::as_bytes(std::span<const float, 1>(&f, 1)));
    } else {
        e = u.write_direct(rec, std::as_bytes(std::span<const double, 1>(&v, 1)));
    }
    if (e != 0) fio::fatal(iu, e);
}

bool edges_present(const VGFOBJECT& VGF) {
    return VGF.SX.allocated() && VGF.SY.allocated() && VGF.SX.lbound(1) == 0 && VGF.SY.lbound(1) == 0 &&
           VGF.SX.ubound(1) >= VGF.NCOL && VGF.SY.ubound(1) >= VGF.NROW;
}

bool values_in_x(const VGFOBJECT& VGF) {
    return VGF.X.allocated() && VGF.X.extent(1) == VGF.NCOL && VGF.X.extent(2) == VGF.NROW;
}

bool values_in_v(const VGFOBJECT& VGF) {
    return VGF.IXV == 1 && VGF.V.allocated() && VGF.V.size() == static_cast<vesk::index_t>(VGF.NCOL) * VGF.NROW;
}

// Edges lo..hi of an edge array as a new array 0..hi-lo.
vesk::Array<double, 1> edge_slice(const vesk::Array<double, 1>& e, int lo, int hi) {
    vesk::Array<double, 1> out;
    out.allocate({0, hi - lo});
    for (int i = lo; i <= hi; ++i) out(i - lo) = e(i);
    return out;
}

}  // namespace

bool VGFREADPART(VGFOBJECT& VGF, double X1, double Y1, double X2, double Y2) {
    if (VGF.IEQ != 0 && VGF.IEQ != 1) return false;
    if (VGF.IEQ == 1 && !edges_present(VGF)) return false;
    fio::Unit* u = VGF.IU > 0 ? fio::find_unit(VGF.IU) : nullptr;
    const bool in_memory = u == nullptr && VGF.IXV == 0 && values_in_x(VGF);
    if (u == nullptr && !in_memory) return false;

    int ir1 = 0;
    int ic1 = 0;
    int ir2 = 0;
    int ic2 = 0;
    VESK_UTL::UTL_VGFIROWICOL(VGF, ir1, ic1, X1, Y2);
    VESK_UTL::UTL_VGFIROWICOL(VGF, ir2, ic2, X2, Y1);
    if (VGF.XMIN >= X1) ic1 = 1;
    if (X2 >= VGF.XMAX) ic2 = VGF.NCOL;
    if (VGF.YMIN >= Y1) ir2 = VGF.NROW;
    if (Y2 >= VGF.YMAX) ir1 = 1;
    if (ir1 == 0 || ir2 == 0 || ic1 == 0 || ic2 == 0) return false;
    // A window given with its corners swapped has no cells.
    if (ic2 < ic1 || ir2 < ir1) return false;
    // A damaged header (a negative or not-a-number cell size) locates the
    // corners outside the grid; such indices would size the window's memory
    // and address records before the file's values.
    if (ic1 < 1 || ic2 > VGF.NCOL || ir1 < 1 || ir2 > VGF.NROW) return false;

    // The window's last cell is its last record: a file too short to hold
    // it has a header that claims more cells than it carries, and such a
    // header must not size the window's memory.
    if (!in_memory) {
        double last = 0.0;
        if (!read_cell(*u, VGF.IPREC, cell_record(VGF, ir2, ic2), last)) return false;
    }

    const int ncol = ic2 - ic1 + 1;
    const int nrow = ir2 - ir1 + 1;
    // The file holds the window's cells, but a sparse file holds them
    // without the disk space, and the window takes twice the bytes of
    // single-precision cells: the machine's memory decides as well.
    const std::int64_t bytes = static_cast<std::int64_t>(ncol) * nrow * static_cast<std::int64_t>(sizeof(double));
    vesk::Array<double, 2> x;
    try {
        if (bytes > vesk::physical_memory_bytes()) throw std::bad_alloc();
        x.allocate(ncol, nrow);
    } catch (const std::bad_alloc&) {
        vesk::stop(1, "Can not allocate enough memory to read a window of " + vgf_detail::trim(VGF.VGFNAME) +
                          " (ncol=" + std::to_string(ncol) + ";nrow=" + std::to_string(nrow) + ")");
    }
    for (int irow = ir1; irow <= ir2; ++irow) {
        for (int icol = ic1; icol <= ic2; ++icol) {
            double v = VGF.NODATA;
            if (in_memory) {
                v = VGF.X(icol, irow);
            } else if (!read_cell(*u, VGF.IPREC, cell_record(VGF, irow, icol), v)) {
                v = VGF.NODATA;
            }
            x(icol - ic1 + 1, irow - ir1 + 1) = v;
        }
    }

    VGF.X = std::move(x);
    VGF.IXV = 0;
    VGF.NCOL = ncol;
    VGF.NROW = nrow;
    if (VGF.IEQ == 0) {
        const double xmin = VGF.XMIN;
        const double ymax = VGF.YMAX;
        VGF.XMAX = xmin + ic2 * VGF.DX;
        VGF.XMIN = xmin + (ic1 - 1) * VGF.DX;
        VGF.YMIN = ymax - ir2 * VGF.DY;
        VGF.YMAX = ymax - (ir1 - 1) * VGF.DY;
    } else {
        VGF.SX = edge_slice(VGF.SX, ic1 - 1, ic2);
        VGF.SY = edge_slice(VGF.SY, ir1 - 1, ir2);
        VGF.XMIN = VGF.SX(0);
        VGF.XMAX = VGF.SX(ncol);
        VGF.YMIN = VGF.SY(nrow);
        VGF.YMAX = VGF.SY(0);
    }
    return true;
}

bool VGFWRITEPART(const VGFOBJECT& VGF, VGFOBJECT& VGFT) {
    if (VGF.NCOL < 1 || VGF.NROW < 1) return false;
    if (VGF.IEQ != 0 && !edges_present(VGF)) return false;
    const bool from_x = VGF.IXV == 0 && values_in_x(VGF);
    if (!from_x && !values_in_v(VGF)) return false;
    fio::Unit* u = VGFT.IU > 0 ? fio::find_unit(VGFT.IU) : nullptr;
    if (u == nullptr) return false;

    // The centres of the part's first and last cell fix its place in the
    // target; centres stay clear of the cell lines that rounding could move.
    double xf = 0.0;
    double yf = 0.0;
    double xl = 0.0;
    double yl = 0.0;
    if (VGF.IEQ == 0) {
        xf = VGF.XMIN + VGF.DX / 2.0;
        yf = VGF.YMAX - VGF.DY / 2.0;
        xl = VGF.XMAX - VGF.DX / 2.0;
        yl = VGF.YMIN + VGF.DY / 2.0;
    } else {
        xf = (VGF.SX(0) + VGF.SX(1)) / 2.0;
        yf = (VGF.SY(0) + VGF.SY(1)) / 2.0;
        xl = (VGF.SX(VGF.NCOL - 1) + VGF.SX(VGF.NCOL)) / 2.0;
        yl = (VGF.SY(VGF.NROW - 1) + VGF.SY(VGF.NROW)) / 2.0;
    }
    int ir1 = 0;
    int ic1 = 0;
    int ir2 = 0;
    int ic2 = 0;
    VESK_UTL::UTL_VGFIROWICOL(VGFT, ir1, ic1, xf, yf);
    VESK_UTL::UTL_VGFIROWICOL(VGFT, ir2, ic2, xl, yl);
    if (ir1 == 0 || ic1 == 0 || ir2 == 0 || ic2 == 0) return false;
    // A target whose header gives a negative cell size locates outside its
    // grid; writing there would overwrite its header or comment records.
    if (ir1 < 1 || ic1 < 1 || ir2 > VGFT.NROW || ic2 > VGFT.NCOL) return false;
    if (ir2 - ir1 + 1 != VGF.NROW || ic2 - ic1 + 1 != VGF.NCOL) return false;

    for (int irow = ir1; irow <= ir2; ++irow) {
        const int prow = irow - ir1 + 1;
        for (int icol = ic1; icol <= ic2; ++icol) {
            const int pcol = icol - ic1 + 1;
            double v = from_x ? VGF.X(pcol, prow)
                              : VGF.V(static_cast<vesk::index_t>(prow - 1) * VGF.NCOL + pcol);
            // A gap in the part is a gap in the target, whatever value each
            // raster uses to mark it.
            if (v == VGF.NODATA) v = VGFT.NODATA;
            write_value(*u, VGFT.IU, VGFT.IPREC, cell_record(VGFT, irow, icol), v);
            if (v != VGFT.NODATA) {
                VGFT.VMIN = std::min(VGFT.VMIN, v);
                VGFT.VMAX = std::max(VGFT.VMAX, v);
            }
        }
    }
    write_value(*u, VGFT.IU, VGFT.IPREC, 8, VGFT.VMIN);
    write_value(*u, VGFT.IU, VGFT.IPREC, 9, VGFT.VMAX);
    return true;
}

}  // namespace VESK_VGF
