// The checks of a raster of model input: its header against itself and
// against the size of its file, before the scaled read lays its values.
#include "vesk_vgf_check.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "fio_units.hpp"
#include "vesk_stop.hpp"
#include "vesk_vgf_internal.hpp"

namespace VESK_VGF {

namespace {

using vgf_detail::trim;

// A header value as the user would write it: NaN and Inf by name.
std::string vck_number(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Inf" : "-Inf";
    char b[40];
    std::snprintf(b, sizeof b, "%.9g", v);
    return b;
}

[[noreturn]] void vck_refuse(const VGFOBJECT& VGF, int status, const std::string& what) {
    const std::string name = trim(VGF.VGFNAME);
    vesk::stop(status, "Error: " + what, {name, 0});
}

[[noreturn]] void vck_refuse_key(const VGFOBJECT& VGF, const std::string& key, double value, const std::string& why) {
    vck_refuse(VGF, 1, "the header of raster " + trim(VGF.VGFNAME) + " gives " + key + " = " + vck_number(value) + ": " +
                           why);
}

// How far the end of the cells may lie from the extent's edge: a tenth of
// the cell, and at least what the 4-byte edges of a single-precision header
// can be off by.
double vck_tolerance(double cell, double a, double b) {
    return std::max(0.1 * cell, 1e-6 * std::max({std::fabs(a), std::fabs(b), std::fabs(b - a)}));
}

void vck_extent(const VGFOBJECT& VGF) {
    const std::array<std::pair<const char*, double>, 5> fields{
        {{"NODATA", VGF.NODATA}, {"XMIN", VGF.XMIN}, {"XMAX", VGF.XMAX}, {"YMIN", VGF.YMIN}, {"YMAX", VGF.YMAX}}};
    for (const auto& [key, value] : fields) {
        if (!std::isfinite(value)) vck_refuse_key(VGF, key, value, "it must be a number");
    }
    if (!(VGF.XMIN < VGF.XMAX))
        vck_refuse_key(VGF, "XMAX", VGF.XMAX, "the east edge must lie east of XMIN = " + vck_number(VGF.XMIN));
    if (!(VGF.YMIN < VGF.YMAX))
        vck_refuse_key(VGF, "YMAX", VGF.YMAX, "the north edge must lie north of YMIN = " + vck_number(VGF.YMIN));
    if (VGF.NCOL < 1) vck_refuse_key(VGF, "NCOL", VGF.NCOL, "a raster has at least one column");
    if (VGF.NROW < 1) vck_refuse_key(VGF, "NROW", VGF.NROW, "a raster has at least one row");
}

// Equal cells: DX and DY.
void vck_cell_size(const VGFOBJECT& VGF) {
    if (!(std::isfinite(VGF.DX) && VGF.DX > 0.0)) vck_refuse_key(VGF, "DX", VGF.DX, "a cell width must be larger than 0");
    if (!(std::isfinite(VGF.DY) && VGF.DY > 0.0))
        vck_refuse_key(VGF, "DY", VGF.DY, "a cell height must be larger than 0");
}

// Equal cells ending where the extent ends.
void vck_equal_cells(const VGFOBJECT& VGF) {
    const double east = VGF.XMIN + VGF.NCOL * VGF.DX;
    if (std::fabs(east - VGF.XMAX) > vck_tolerance(VGF.DX, VGF.XMIN, VGF.XMAX)) {
        vck_refuse_key(VGF, "DX", VGF.DX,
                       "its NCOL = " + std::to_string(VGF.NCOL) + " columns from XMIN = " + vck_number(VGF.XMIN) +
                           " end at " + vck_number(east) + ", not at XMAX = " + vck_number(VGF.XMAX));
    }
    const double south = VGF.YMAX - VGF.NROW * VGF.DY;
    if (std::fabs(south - VGF.YMIN) > vck_tolerance(VGF.DY, VGF.YMIN, VGF.YMAX)) {
        vck_refuse_key(VGF, "DY", VGF.DY,
                       "its NROW = " + std::to_string(VGF.NROW) + " rows from YMAX = " + vck_number(VGF.YMAX) +
                           " end at " + vck_number(south) + ", not at YMIN = " + vck_number(VGF.YMIN));
    }
}

// Cells of different sizes: each width and height, and their sums against
// the extent. A header flagged IEQ 1 over a file of equal cells takes DX, DY
// and the first values for widths, which do not add up to the extent.
void vck_sized_cells(const VGFOBJECT& VGF) {
    if (!VGF.SX.allocated() || !VGF.SY.allocated()) return;
    const std::string ieq = "IEQ = 1 (a width per column and a height per row), but ";
    double smallest = VGF.DX;
    for (int i = 1; i <= VGF.NCOL; ++i) {
        const double w = VGF.SX(i) - VGF.SX(i - 1);
        if (!(std::isfinite(w) && w > 0.0)) {
            vck_refuse(VGF, 1, "the header of raster " + trim(VGF.VGFNAME) + " gives " + ieq + "the width of column " +
                                   std::to_string(i) + " is " + vck_number(w) + ", not larger than 0");
        }
        smallest = std::min(smallest, w);
    }
    if (std::fabs(VGF.SX(VGF.NCOL) - VGF.XMAX) > vck_tolerance(smallest, VGF.XMIN, VGF.XMAX)) {
        vck_refuse(VGF, 1, "the header of raster " + trim(VGF.VGFNAME) + " gives " + ieq + "its " +
                               std::to_string(VGF.NCOL) + " column widths from XMIN = " + vck_number(VGF.XMIN) +
                               " end at " + vck_number(VGF.SX(VGF.NCOL)) + ", not at XMAX = " + vck_number(VGF.XMAX));
    }
    smallest = VGF.DY;
    for (int i = 1; i <= VGF.NROW; ++i) {
        const double h = VGF.SY(i - 1) - VGF.SY(i);
        if (!(std::isfinite(h) && h > 0.0)) {
            vck_refuse(VGF, 1, "the header of raster " + trim(VGF.VGFNAME) + " gives " + ieq + "the height of row " +
                                   std::to_string(i) + " is " + vck_number(h) + ", not larger than 0");
        }
        smallest = std::min(smallest, h);
    }
    if (std::fabs(VGF.SY(VGF.NROW) - VGF.YMIN) > vck_tolerance(smallest, VGF.YMIN, VGF.YMAX)) {
        vck_refuse(VGF, 1, "the header of raster " + trim(VGF.VGFNAME) + " gives " + ieq + "its " +
                               std::to_string(VGF.NROW) + " row heights from YMAX = " + vck_number(VGF.YMAX) +
                               " end at " + vck_number(VGF.SY(VGF.NROW)) + ", not at YMIN = " + vck_number(VGF.YMIN));
    }
}

// The values of a raster left in its file: as many as the header counts,
// followed by nothing or by a comment block (its flag word positive and
// odd).
void vck_file_values(const VGFOBJECT& VGF) {
    fio::Unit* u = VGF.IU > 0 ? fio::find_unit(VGF.IU) : nullptr;
    std::int64_t bytes = 0;
    if (u == nullptr || u->size(bytes) != 0) return;
    const std::int64_t L = VGF.IPREC;
    const std::int64_t nc = VGF.NCOL;
    const std::int64_t nr = VGF.NROW;
    const std::int64_t head = 11 + 2 * (1 - VGF.IEQ) + 2 * VGF.ITB + VGF.IEQ * (nc + nr);
    const std::int64_t need = nc * nr;
    const std::int64_t held = std::max<std::int64_t>(bytes / L - head, 0);
    const std::string header = "its header (NCOL " + std::to_string(nc) + ", NROW " + std::to_string(nr) + ")";
    if (held < need) {
        vck_refuse(VGF, 2, "the raster " + trim(VGF.VGFNAME) + " holds " + std::to_string(held) + " values where " +
                               header + " counts " + std::to_string(need));
    }
    const std::int64_t after = bytes - (head + need) * L;
    if (after == 0) return;
    std::int32_t flag = 0;
    const bool comment = after >= 4 &&
                         u->read_direct(head + need + 1, std::as_writable_bytes(std::span<std::int32_t, 1>(&flag, 1))) == 0 &&
                         flag > 0 && (flag & 1) != 0;
    if (!comment) {
        vck_refuse(VGF, 2, "the raster " + trim(VGF.VGFNAME) + " holds " + std::to_string(after) +
                               " bytes after the " + std::to_string(need) + " values that " + header +
                               " counts, and they are no comment block: the header counts fewer cells than the file "
                               "holds");
    }
}

void vck_memory_values(const VGFOBJECT& VGF) {
    if (VGF.IXV != 0 || !VGF.X.allocated() || VGF.X.extent(1) != VGF.NCOL || VGF.X.extent(2) != VGF.NROW) return;
    for (int r = 1; r <= VGF.NROW; ++r) {
        for (int c = 1; c <= VGF.NCOL; ++c) {
            const double v = VGF.X(c, r);
            if (std::isfinite(v)) continue;
            vck_refuse(VGF, 1, "the value of raster " + trim(VGF.VGFNAME) + " at column " + std::to_string(c) +
                                   ", row " + std::to_string(r) + " is " + vck_number(v) +
                                   ": every value of a raster must be a number or its no-data value");
        }
    }
}

}  // namespace

void VGFCHECKINPUT(const VGFOBJECT& VGF) {
    vck_extent(VGF);
    if (VGF.IEQ == 0) {
        vck_cell_size(VGF);
    } else {
        vck_sized_cells(VGF);
    }
    // A count that does not fit the file says more than the edges it gives.
    vck_file_values(VGF);
    if (VGF.IEQ == 0) vck_equal_cells(VGF);
    vck_memory_values(VGF);
}

}  // namespace VESK_VGF
