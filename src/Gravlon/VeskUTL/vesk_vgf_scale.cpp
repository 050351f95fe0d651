// The scaled read: every cell of a target grid gets the value of the block of
// source cells it covers, reduced with one of eleven upscaling methods.
//
// Every raster input of the model passes here, often with sources far larger
// than the model, so the source file is read in large blocks of rows through
// a read-only stream connection of its own, never value by value. Only when
// no such connection can be had (the source was opened read-write) or a read
// fails (a file that ends early) do the values come record by record, an
// unreadable one counting as NODATA.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <span>
#include <string>
#include <vector>

#include "fio_units.hpp"
#include "timing.hpp"
#include "vesk_stop.hpp"
#include "vesk_utl_msg.hpp"
#include "vesk_utl_polint.hpp"
#include "vesk_utl_sort.hpp"
#include "vesk_utl_str.hpp"
#include "vesk_utl_units.hpp"
#include "vesk_vgf_internal.hpp"
#include "vesk_vgf_scale.hpp"
#include "vesk_vgf_scale_blocks.hpp"
#include "vesk_vgf_scale_rows.hpp"

namespace VESK_VGF {

namespace {

using namespace scale_blocks;
using scale_rows::RowWindow;

// The error report of the scaled read: header lines, then the stop.
void report_source(const VGFOBJECT& VGFC) {
    VESK_UTL::VESK_UTL_PRINTTEXT("Error!", 0);
    VESK_UTL::VESK_UTL_PRINTTEXT("File: " + trim(VGFC.VGFNAME), 0);
}

std::string coord(double v) { return trim(VESK_UTL::VESK_UTL_DTOS(v, "F", 3)); }

// The harmonic means take each value's reciprocal, and the model inverts
// their results again (a resistance becomes a leakance): a value of 0, or
// one so small that its reciprocal is no single-precision number, has no
// place in them. Leaving it out, as a cell without data is left out, would
// give a block of no resistance the resistance of its other cells.
constexpr double kSmallestInvertible = 1.0 / static_cast<double>(std::numeric_limits<float>::max());

bool harmonic_code(int code) { return code == SCALE_HARMONIC || code == SCALE_HARMBLOCK; }

// Stops the run naming the raster and the cell whose value a harmonic mean
// cannot take.
void refuse_harmonic_value(const VGFOBJECT& VGFC, int irow, int icol, double v) {
    report_source(VGFC);
    char value[32];
    std::snprintf(value, sizeof value, "%g", v);
    VESK_UTL::VESK_UTL_PRINTTEXT("Value " + std::string(value) + " at row " + std::to_string(irow) + ", column " +
                                     std::to_string(icol) +
                                     " cannot enter a harmonic mean (upscaling 6 or 8): a resistance must be "
                                     "larger than 0",
                                 2);
}

// The cells IC1..IC2 of row irow from `first` (cell IC1) against the
// harmonic means' smallest value.
template <class T>
void check_harmonic_cells(const VGFOBJECT& VGFC, const T* first, int irow, int IC1, int IC2) {
    const double nodata = VGFC.NODATA;
    for (int ic = IC1; ic <= IC2; ++ic) {
        const double v = static_cast<double>(first[ic - IC1]);
        if (v != nodata && std::fabs(v) < kSmallestInvertible) refuse_harmonic_value(VGFC, irow, ic, v);
    }
}

// A value of model input that is no number stops the run naming the
// raster and the cell: laid as it is, it would come out as a cell without
// data, or as a budget that is no number steps later.
template <class T>
void check_number_cells(const VGFOBJECT& VGFC, const T* first, int irow, int IC1, int IC2) {
    for (int ic = IC1; ic <= IC2; ++ic) {
        const double v = static_cast<double>(first[ic - IC1]);
        if (std::isfinite(v)) continue;
        vesk::stop(1,
                   "Error: the value of raster " + trim(VGFC.VGFNAME) + " at column " + std::to_string(ic) +
                       ", row " + std::to_string(irow) + " is " + (std::isnan(v) ? "NaN" : v > 0 ? "Inf" : "-Inf") +
                       ": every value of a raster must be a number or its no-data value",
                   {trim(VGFC.VGFNAME), 0});
    }
}

void check_scale_coverage(const VGFOBJECT& VGFC, const VGFOBJECT& VGFM) {
    const bool xmin = VGFC.XMIN > VGFM.XMIN;
    const bool xmax = VGFM.XMAX > VGFC.XMAX;
    const bool ymin = VGFC.YMIN > VGFM.YMIN;
    const bool ymax = VGFM.YMAX > VGFC.YMAX;
    if (!(xmin || xmax || ymin || ymax)) return;
    const std::string rule(39, '=');
    VESK_UTL::VESK_UTL_PRINTTEXT(rule, 0);
    report_source(VGFC);
    VESK_UTL::VESK_UTL_PRINTTEXT("Undersizes current model dimensions!", 0);
    if (xmin) VESK_UTL::VESK_UTL_PRINTTEXT("XMIN VGF " + coord(VGFC.XMIN) + " > XMIN MODEL " + coord(VGFM.XMIN), 0);
    if (xmax) VESK_UTL::VESK_UTL_PRINTTEXT("XMAX VGF " + coord(VGFC.XMAX) + " < XMAX MODEL " + coord(VGFM.XMAX), 0);
    if (ymin) VESK_UTL::VESK_UTL_PRINTTEXT("YMIN VGF " + coord(VGFC.YMIN) + " > YMIN MODEL " + coord(VGFM.YMIN), 0);
    if (ymax) VESK_UTL::VESK_UTL_PRINTTEXT("YMAX VGF " + coord(VGFC.YMAX) + " < YMAX MODEL " + coord(VGFM.YMAX), 0);
    VESK_UTL::VESK_UTL_PRINTTEXT(rule, 0);
    VESK_UTL::VESK_UTL_PRINTTEXT("Error", 2);
}

// Source cells [k1, k2] touched by the range [lo, hi] in the edges E(0..n)
// (ascending or descending); false when the range does not lie on the source.
bool locate_range(const vesk::Array<double, 1>& E, int n, double a, double b, int& k1, int& k2) {
    const std::span<const double> e(E.data(), static_cast<std::size_t>(n) + 1);
    VESK_UTL::VESK_UTL_POL1LOCATED(e, n + 1, a, k1);
    VESK_UTL::VESK_UTL_POL1LOCATED(e, n + 1, b, k2);
    return k2 >= k1 && k2 <= n && k1 != 0 && k2 != 0;
}

// What every target row shares: the source columns of each target column
// (found once) and their span col_lo..col_hi, the method and whether the
// target's values are a mask.
struct Blocks {
    const std::vector<int>& ic1;
    const std::vector<int>& ic2;
    // Widths of each target column's source block and of the column itself.
    const std::vector<double>& src_width;
    const std::vector<double>& width;
    const std::vector<char>& col_on;
    bool single_columns;  // every target column takes one source column
    int col_lo;
    int col_hi;
    int code;
    double perc;
    bool mask;
    // The target's values are fresh (no mask): the cells the loop leaves
    // alone are set to NODATA there, instead of the whole grid beforehand.
    bool fill_skipped;
    // No mask, and target column k takes the one source column col_lo + k - 1.
    bool plain;
    // Source values that are no number stop the run.
    bool numbers_only;
};

// A block of the one cell v reduced by a one_cell_code as block_value
// reduces it, the same operations in the same order. The summing codes form
// the column sum of their one row as column_sums does (an invalid cell adds
// +0.0 to a sum that starts at 0.0) and finish it as finish_sum does.
template <int Code>
inline double one_cell_value(double v, double nodata) {
    if constexpr (Code == SCALE_BOUNDARY) {
        // The last negative, else the first positive, else 0 (zeros of
        // either sign and values that are no number included). A cell
        // without data lies outside the model: it is 0, whatever the sign of
        // the raster's NODATA.
        return v != nodata && (v < 0.0 || v > 0.0) ? v : 0.0;
    } else if constexpr (Code == SCALE_GEOMEAN) {
        return v != nodata && v > 0.0 ? memo_geomean_one(v) : nodata;
    } else if constexpr (Code == SCALE_HARMONIC || Code == SCALE_HARMBLOCK) {
        if (!(v != nodata && v != 0.0)) return nodata;
        double value = 0.0;
        value += 1.0 / v;
        return Code == SCALE_HARMONIC ? 1.0 / (value / 1.0) : 1.0 / value;
    } else {
        const bool valid = v != nodata;
        double sum = 0.0;
        sum += valid ? v : 0.0;
        return finish_sum(Code, Partial{sum, valid ? 1 : 0}, 1, nodata);
    }
}

// One target row of a raster at the model's resolution: every target column
// takes the one source cell src[ic1 - col_lo] of the row. The method is fixed
// for the whole row, so the loop holds nothing but the cell's own work; the
// result is the row's IDOWN.
template <int Code, class T>
int one_cell_row(const T* src, double* trow, const Blocks& b, int tnc, double nodata, double block_h, double h,
                 bool larger, int idown) {
    const int* ic1 = b.ic1.data();
    const char* on = b.col_on.data();
    const double* src_width = b.src_width.data();
    const double* width = b.width.data();
    const bool fill = b.fill_skipped;
    const bool mask = b.mask;
    const int col_lo = b.col_lo;
    if (b.plain && idown == 0 && !larger) {
        // Target column k takes source column col_lo + k - 1, no cell is
        // masked and none is larger than its block (the model's own
        // resolution): the row is its values reduced one by one, in a loop
        // without branches or state.
        int k = 0;
        if constexpr (Code == SCALE_HARMONIC || Code == SCALE_HARMBLOCK) {
            // Two divisions a cell: two cells per vector operation, each lane
            // the scalar reduction's very operations (x / 1.0 is x).
            const pair_d nd = {nodata, nodata};
            const pair_d zero = {0.0, 0.0};
            const pair_d one = {1.0, 1.0};
            for (; k + 1 < tnc; k += 2) {
                const pair_d x = {static_cast<double>(src[k]), static_cast<double>(src[k + 1])};
                const pair_l ok = (x != nd) & (x != zero);
                pair_d value = zero;
                value += one / x;
                const pair_l r = reinterpret_cast<pair_l>(one / value);
                const pair_d res = reinterpret_cast<pair_d>((r & ok) | (reinterpret_cast<pair_l>(nd) & ~ok));
                std::memcpy(trow + k, &res, sizeof res);
            }
        } else if constexpr (Code == SCALE_BOUNDARY) {
            // The value where it is below or above zero and not NODATA, else +0.
            const pair_d zero = {0.0, 0.0};
            const pair_d nd = {nodata, nodata};
            for (; k + 1 < tnc; k += 2) {
                const pair_d x = {static_cast<double>(src[k]), static_cast<double>(src[k + 1])};
                const pair_l keep = ((x < zero) | (x > zero)) & (x != nd);
                const pair_d res = reinterpret_cast<pair_d>(keep & reinterpret_cast<pair_l>(x));
                std::memcpy(trow + k, &res, sizeof res);
            }
        } else if constexpr (Code == SCALE_MEAN || Code == SCALE_SUM || Code == SCALE_SUMAREA ||
                             Code == SCALE_BLOCKMEAN) {
            // A sum of one term, 0 + v for a valid cell; an invalid one is
            // NODATA, or the block mean's +0 (its count is the block's cells).
            const pair_d nd = {nodata, nodata};
            const pair_d zero = {0.0, 0.0};
            const pair_d none = Code == SCALE_BLOCKMEAN ? zero : nd;
            for (; k + 1 < tnc; k += 2) {
                const pair_d x = {static_cast<double>(src[k]), static_cast<double>(src[k + 1])};
                const pair_l ok = x != nd;
                const pair_l sum = reinterpret_cast<pair_l>(zero + x);
                const pair_d res = reinterpret_cast<pair_d>((sum & ok) | (reinterpret_cast<pair_l>(none) & ~ok));
                std::memcpy(trow + k, &res, sizeof res);
            }
        }
        for (; k < tnc; ++k) trow[k] = one_cell_value<Code>(static_cast<double>(src[k]), nodata);
        return 0;
    }
    for (int k = 1; k <= tnc; ++k) {
        double& cell = trow[k - 1];
        if (!on[k]) {
            if (fill) cell = nodata;
            continue;
        }
        if (mask && cell == nodata) continue;
        const double v = static_cast<double>(src[ic1[k] - col_lo]);
        double value = idown == 1 ? v : one_cell_value<Code>(v, nodata);
        // A cell taken as it is still lies outside the model without data.
        if constexpr (Code == SCALE_BOUNDARY) {
            if (idown == 1 && v == nodata) value = 0.0;
        }
        const double block_area = src_width[k] * block_h;
        const double cell_area = width[k] * h;
        if (block_area > cell_area) {
            idown = 1;
            if (Code == SCALE_SUMAREA && value != nodata) value *= cell_area / block_area;
        }
        cell = value;
    }
    return idown;
}

template <class T>
int one_cell_row(int code, const T* src, double* trow, const Blocks& b, int tnc, double nodata, double block_h,
                 double h, bool larger, int idown) {
    switch (code) {
        case SCALE_BOUNDARY:
            return one_cell_row<SCALE_BOUNDARY>(src, trow, b, tnc, nodata, block_h, h, larger, idown);
        case SCALE_MEAN:
            return one_cell_row<SCALE_MEAN>(src, trow, b, tnc, nodata, block_h, h, larger, idown);
        case SCALE_GEOMEAN:
            return one_cell_row<SCALE_GEOMEAN>(src, trow, b, tnc, nodata, block_h, h, larger, idown);
        case SCALE_SUM:
            return one_cell_row<SCALE_SUM>(src, trow, b, tnc, nodata, block_h, h, larger, idown);
        case SCALE_SUMAREA:
            return one_cell_row<SCALE_SUMAREA>(src, trow, b, tnc, nodata, block_h, h, larger, idown);
        case SCALE_HARMONIC:
            return one_cell_row<SCALE_HARMONIC>(src, trow, b, tnc, nodata, block_h, h, larger, idown);
        case SCALE_HARMBLOCK:
            return one_cell_row<SCALE_HARMBLOCK>(src, trow, b, tnc, nodata, block_h, h, larger, idown);
        default:
            return one_cell_row<SCALE_BLOCKMEAN>(src, trow, b, tnc, nodata, block_h, h, larger, idown);
    }
}

// Where lay_blocks puts the target's rows: the target's own X.
struct RowsOfX {
    double* x;
    std::size_t ncol;
    double* row(int irow) const { return x + static_cast<std::size_t>(irow - 1) * ncol; }
    bool done(int) const { return true; }
};

// A row buffer handed to the caller's RowSink as each row is finished; a
// sink that refuses a row ends the read.
struct RowsHandedOn {
    std::vector<double>& buf;
    const RowSink& sink;
    double* row(int) const { return buf.data(); }
    bool done(int irow) const { return sink(irow, buf.data()); }
};

// Fills the target's cells row by row; the result is IDOWN. Each row is
// written whole into out.row(irow) before out.done(irow); a false from
// done ends the loop.
template <class Rows, class Out>
int lay_blocks(Rows& rows, const VGFOBJECT& VGFC, VGFOBJECT& VGFM, const Blocks& b, std::vector<double>& xtmp,
               std::vector<double>& ftmp, const Out& out) {
    const int tnc = VGFM.NCOL;
    const double nodata = VGFC.NODATA;
    const bool sweep = is_sum_code(b.code) && b.col_lo <= b.col_hi;
    const bool one_cell = one_cell_code(b.code);
    const int span = sweep ? b.col_hi - b.col_lo + 1 : 0;
    std::vector<double> colsum(static_cast<std::size_t>(span));
    std::vector<long long> colcnt(static_cast<std::size_t>(span));
    std::vector<const typename Rows::value_type*> rowptr;
    int idown = 0;
    double shape_bh = std::numeric_limits<double>::quiet_NaN();
    double shape_h = shape_bh;
    bool shape_larger = true;
    // The source rows the harmonic means' check has seen (rows come in
    // order, each target row's no higher than the one before).
    const bool harmonic = harmonic_code(b.code) && b.col_lo <= b.col_hi;
    const bool numbers = b.numbers_only && b.col_lo <= b.col_hi;
    int checked_to = 0;
    for (int irow = 1; irow <= VGFM.NROW; ++irow) {
        double* trow = out.row(irow);
        const double h = VGFM.SY(irow - 1) - VGFM.SY(irow);
        // Pulled in by 1 % (at most 1.0) so that an edge lying on a source
        // edge does not take in the neighbouring source row.
        const double d = std::min(1.0, 0.01 * h);
        int ir1 = 0;
        int ir2 = 0;
        if (!locate_range(VGFC.SY, VGFC.NROW, VGFM.SY(irow - 1) - d, VGFM.SY(irow) + d, ir1, ir2)) {
            if (b.fill_skipped) std::fill(trow, trow + tnc, nodata);
            if (!out.done(irow)) break;
            continue;
        }
        rows.load(ir1, ir2);
        if (harmonic || numbers) {
            for (int ir = std::max(ir1, checked_to + 1); ir <= ir2; ++ir) {
                const auto* first = rows.row(ir, b.col_lo, b.col_hi);
                if (numbers) check_number_cells(VGFC, first, ir, b.col_lo, b.col_hi);
                if (harmonic) check_harmonic_cells(VGFC, first, ir, b.col_lo, b.col_hi);
            }
            checked_to = std::max(checked_to, ir2);
        }
        const double block_h = VGFC.SY(ir1 - 1) - VGFC.SY(ir2);
        if (ir1 == ir2 && b.single_columns && one_cell && b.col_lo <= b.col_hi) {
            // One source cell per target cell (a raster made for the model's
            // grid): no block sums, no block reduction per cell, the same
            // values.
            if (b.plain && (block_h != shape_bh || h != shape_h)) {
                // Whether a cell of the row is larger than its block depends
                // on the heights alone: rows of one height share the answer.
                shape_bh = block_h;
                shape_h = h;
                shape_larger = false;
                for (int k = 1; k <= tnc; ++k) {
                    const auto u = static_cast<std::size_t>(k);
                    shape_larger |= b.src_width[u] * block_h > b.width[u] * h;
                }
            }
            idown = one_cell_row(b.code, rows.row(ir1, b.col_lo, b.col_hi), trow, b, tnc, nodata, block_h, h,
                                 shape_larger, idown);
            if (!out.done(irow)) break;
            continue;
        }
        if (sweep) {
            const auto nr = static_cast<std::size_t>(ir2 - ir1 + 1);
            if (rowptr.size() < nr) rowptr.resize(nr);
            for (int ir = ir1; ir <= ir2; ++ir)
                rowptr[static_cast<std::size_t>(ir - ir1)] = rows.row(ir, b.col_lo, b.col_hi);
            column_sums(rowptr.data(), static_cast<int>(nr), span, nodata, colsum.data(), colcnt.data());
        }
        for (int icol = 1; icol <= tnc; ++icol) {
            const auto k = static_cast<std::size_t>(icol);
            double& cell = trow[icol - 1];
            if (!b.col_on[k]) {
                if (b.fill_skipped) cell = nodata;
                continue;
            }
            if (b.mask && cell == nodata) continue;
            const int c1 = b.ic1[k];
            const int c2 = b.ic2[k];
            const double block_area = b.src_width[k] * block_h;
            const double cell_area = b.width[k] * h;
            double value = 0.0;
            if (sweep && !(idown == 1 && ir1 == ir2 && c1 == c2)) {
                const auto off = static_cast<std::size_t>(c1 - b.col_lo);
                const Partial part = add_columns(colsum.data() + off, colcnt.data() + off, c2 - c1 + 1);
                value = finish_sum(b.code, part, static_cast<long long>(ir2 - ir1 + 1) * (c2 - c1 + 1), nodata);
            } else {
                value = block_value(rows, VGFC, b.code, ir1, ir2, c1, c2, xtmp, ftmp, b.perc, idown);
            }
            if (block_area > cell_area) {
                idown = 1;
                if (b.code == SCALE_SUMAREA && value != nodata) value *= cell_area / block_area;
            }
            cell = value;
        }
        if (!out.done(irow)) break;
    }
    return idown;
}

// Whether some cell that lay_blocks computes is smaller than its block
// (which sets IDOWN): the rows' and columns' blocks as lay_blocks finds
// them, the same products compared.
bool some_cell_larger(const VGFOBJECT& VGFC, const VGFOBJECT& VGFM, const Blocks& b) {
    const int tnc = VGFM.NCOL;
    double last_bh = std::numeric_limits<double>::quiet_NaN();
    double last_h = last_bh;
    for (int irow = 1; irow <= VGFM.NROW; ++irow) {
        const double h = VGFM.SY(irow - 1) - VGFM.SY(irow);
        const double d = std::min(1.0, 0.01 * h);
        int ir1 = 0;
        int ir2 = 0;
        if (!locate_range(VGFC.SY, VGFC.NROW, VGFM.SY(irow - 1) - d, VGFM.SY(irow) + d, ir1, ir2)) continue;
        const double block_h = VGFC.SY(ir1 - 1) - VGFC.SY(ir2);
        // Rows of one height over blocks of one height give one answer.
        if (block_h == last_bh && h == last_h) continue;
        last_bh = block_h;
        last_h = h;
        for (int k = 1; k <= tnc; ++k) {
            const auto u = static_cast<std::size_t>(k);
            if (b.col_on[u] && b.src_width[u] * block_h > b.width[u] * h) return true;
        }
    }
    return false;
}

}  // namespace

void VGFGETBLOCKVALUE(const VGFOBJECT& VGF, int SCLTYPE, int IR1, int IR2, int IC1, int IC2,
                      std::vector<double>& XTMP, std::vector<double>& FTMP, double PERC, double& VALUE,
                      int IDOWN) {
    if (has_grid_values(VGF)) {
        const GridRows rows{VGF.X.data(), static_cast<std::size_t>(VGF.NCOL)};
        if (harmonic_code(SCLTYPE)) {
            for (int ir = IR1; ir <= IR2; ++ir) check_harmonic_cells(VGF, rows.row(ir, IC1, IC2), ir, IC1, IC2);
        }
        VALUE = block_value(rows, VGF, SCLTYPE, IR1, IR2, IC1, IC2, XTMP, FTMP, PERC, IDOWN);
    } else {
        const FileCells rows(VGF);
        if (harmonic_code(SCLTYPE)) {
            for (int ir = IR1; ir <= IR2; ++ir) check_harmonic_cells(VGF, rows.row(ir, IC1, IC2), ir, IC1, IC2);
        }
        VALUE = block_value(rows, VGF, SCLTYPE, IR1, IR2, IC1, IC2, XTMP, FTMP, PERC, IDOWN);
    }
}

namespace {

bool read_scale(VGFOBJECT& VGFC, VGFOBJECT& VGFM, int SCLTYPE_UP, int SCLTYPE_DOWN, std::optional<double> PERC,
                const RowSink* sink, SourceValues values);

// The answer of the scaled read that runs out of memory: false with a message.
bool out_of_memory(const VGFOBJECT& VGFC) {
    vgf_detail::print_line("Can not allocate enough memory to scale " + vgf_detail::trim(VGFC.VGFNAME) +
                           " onto the model grid");
    return false;
}

}  // namespace

bool VGFREADSCALE(VGFOBJECT& VGFC, VGFOBJECT& VGFM, int SCLTYPE_UP, int SCLTYPE_DOWN, std::optional<double> PERC,
                  SourceValues VALUES) {
    // Work arrays follow the grids' sizes; memory that runs out is a false
    // result with a message, never an exception out of a routine that
    // answers with true or false.
    try {
        return read_scale(VGFC, VGFM, SCLTYPE_UP, SCLTYPE_DOWN, PERC, nullptr, VALUES);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return out_of_memory(VGFC);
}

bool VGFREADSCALE_ROWS(VGFOBJECT& VGFC, VGFOBJECT& VGFM, int SCLTYPE_UP, int SCLTYPE_DOWN, const RowSink& rows,
                       std::optional<double> PERC, SourceValues VALUES) {
    try {
        return read_scale(VGFC, VGFM, SCLTYPE_UP, SCLTYPE_DOWN, PERC, &rows, VALUES);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return out_of_memory(VGFC);
}

namespace {

bool read_scale(VGFOBJECT& VGFC, VGFOBJECT& VGFM, int SCLTYPE_UP, int SCLTYPE_DOWN, std::optional<double> PERC,
                const RowSink* sink, SourceValues values) {
    TIMING_TIC("IO", "VGFREADSCALE");
    // The timer is stopped on every way out that returns, so that a failed
    // call does not leave it running for the next one to trip over (a stop
    // below ends the run anyway).
    struct TimerStop {
        ~TimerStop() { TIMING_TOC("IO", "VGFREADSCALE"); }
    };
    check_scale_coverage(VGFC, VGFM);
    if (SCLTYPE_UP < 1 || SCLTYPE_UP > 11) {
        report_source(VGFC);
        VESK_UTL::VESK_UTL_PRINTTEXT("Missing upscaling method", 2);
    }
    if (SCLTYPE_DOWN < 0 || SCLTYPE_DOWN > 1) {
        report_source(VGFC);
        VESK_UTL::VESK_UTL_PRINTTEXT("Missing downscaling method", 2);
    }
    TimerStop timer_stop;
    const double perc = PERC.value_or(50.0);
    const double nodata = VGFC.NODATA;

    // A target that holds its values already keeps its NODATA cells.
    const bool mask = has_grid_values(VGFM);
    // Rows handed on as they are finished need no X, unless the target's
    // X is a mask or the whole of it may still be smoothed (decided below).
    if (!mask && sink == nullptr && !vgf_detail::allocate_x_for_overwrite(VGFM)) return false;
    VGFM.NODATA = nodata;
    if (!VGFFILLSXSY(VGFC) || !VGFFILLSXSY(VGFM)) {
        if (!mask && VGFM.X.allocated()) VGFM.X.fill(nodata);
        return false;
    }

    const int tnc = VGFM.NCOL;
    const int tnr = VGFM.NROW;
    const int snc = VGFC.NCOL;

    // Column blocks are the same in every target row: find them once.
    std::vector<int> ic1(static_cast<std::size_t>(std::max(tnc, 0)) + 1, 0);
    std::vector<int> ic2(ic1.size(), 0);
    std::vector<char> col_on(ic1.size(), 0);
    std::vector<double> src_width(ic1.size(), 0.0);
    std::vector<double> width(ic1.size(), 0.0);
    int col_lo = std::numeric_limits<int>::max();
    int col_hi = 0;
    double max_width = 0.0;
    for (int icol = 1; icol <= tnc; ++icol) {
        const double w = VGFM.SX(icol) - VGFM.SX(icol - 1);
        max_width = std::max(max_width, w);
        // Pulled in as the rows are (lay_blocks).
        const double d = std::min(1.0, 0.01 * w);
        const auto k = static_cast<std::size_t>(icol);
        if (!locate_range(VGFC.SX, snc, VGFM.SX(icol - 1) + d, VGFM.SX(icol) - d, ic1[k], ic2[k])) continue;
        col_on[k] = 1;
        src_width[k] = VGFC.SX(ic2[k]) - VGFC.SX(ic1[k] - 1);
        width[k] = VGFM.SX(icol) - VGFM.SX(icol - 1);
        col_lo = std::min(col_lo, ic1[k]);
        col_hi = std::max(col_hi, ic2[k]);
    }
    double max_height = 0.0;
    for (int irow = 1; irow <= tnr; ++irow) max_height = std::max(max_height, VGFM.SY(irow - 1) - VGFM.SY(irow));

    // Work arrays at the largest block the grid can produce.
    const auto cells_across = [](double size, double step) {
        const double q = step > 0.0 ? size / step : 0.0;
        return q < 1e9 ? static_cast<std::size_t>(q) + 2 : std::size_t{2};
    };
    const bool collect = SCLTYPE_UP == SCALE_MOSTFREQ || SCLTYPE_UP == SCALE_PERCENTILE ||
                         SCLTYPE_UP == SCALE_ZONEFRACTION;
    // A block never holds more cells than the source has: a damaged header
    // (a cell size of 1e-6 over a wide extent) must not size them beyond
    // that; the blocks grow them when they need more.
    const auto src_cells = static_cast<std::size_t>(std::max(snc, 0)) *
                           static_cast<std::size_t>(std::max(VGFC.NROW, 0));
    const std::size_t across = cells_across(max_width, VGFC.DX);
    const std::size_t down = cells_across(max_height, VGFC.DY);
    const std::size_t block_cells = across > src_cells / std::max<std::size_t>(down, 1) ? src_cells : across * down;
    std::vector<double> xtmp(collect ? std::min(block_cells, src_cells) + 1 : std::size_t{1});
    std::vector<double> ftmp(SCLTYPE_UP == SCALE_ZONEFRACTION ? xtmp.size() : std::size_t{1});

    // The values stay float when they come from a 4-byte file whose NODATA
    // is a float as well (a value the read fails on must still compare equal
    // to NODATA).
    int idown = 0;
    bool single_columns = true;
    for (std::size_t k = 1; k < ic1.size(); ++k) single_columns = single_columns && (!col_on[k] || ic1[k] == ic2[k]);
    bool in_step = !mask;
    for (std::size_t k = 1; k < ic1.size() && in_step; ++k)
        in_step = col_on[k] && ic1[k] == ic2[k] && ic1[k] == col_lo + static_cast<int>(k) - 1;
    const Blocks blocks{ic1,    ic2,        src_width, width, col_on, single_columns, col_lo,
                        col_hi, SCLTYPE_UP, perc,      mask,  !mask,  in_step,
                        values == SourceValues::Numbers};
    const bool computed = has_grid_values(VGFC) || col_lo <= col_hi;
    // Rows go to the sink as they are laid when nothing comes back to them:
    // no mask, and no smoothing of the whole target afterwards.
    const bool hand_on =
        sink != nullptr && !mask && !(SCLTYPE_DOWN == 1 && computed && some_cell_larger(VGFC, VGFM, blocks));
    if (sink != nullptr && !hand_on && !mask && !vgf_detail::allocate_x_for_overwrite(VGFM)) return false;
    if (!computed) {
        // No cell to compute: every row is NODATA.
        if (hand_on) {
            std::vector<double> row(static_cast<std::size_t>(std::max(tnc, 0)), nodata);
            for (int irow = 1; irow <= tnr && (*sink)(irow, row.data()); ++irow) {
            }
            return true;
        }
        if (!mask) VGFM.X.fill(nodata);
    }
    const auto lay = [&](auto& rows) {
        if (hand_on) {
            thread_local std::vector<double> buf;
            buf.resize(static_cast<std::size_t>(std::max(tnc, 0)));
            return lay_blocks(rows, VGFC, VGFM, blocks, xtmp, ftmp, RowsHandedOn{buf, *sink});
        }
        return lay_blocks(rows, VGFC, VGFM, blocks, xtmp, ftmp,
                          RowsOfX{VGFM.X.data(), static_cast<std::size_t>(std::max(tnc, 0))});
    };
    if (has_grid_values(VGFC)) {
        GridRows rows{VGFC.X.data(), static_cast<std::size_t>(snc)};
        idown = lay(rows);
    } else if (col_lo <= col_hi) {
        const bool as_float = VGFC.IPREC == 4 && static_cast<double>(static_cast<float>(nodata)) == nodata;
        if (as_float) {
            RowWindow<float> rows(VGFC, col_lo, col_hi);
            idown = lay(rows);
        } else {
            RowWindow<double> rows(VGFC, col_lo, col_hi);
            idown = lay(rows);
        }
    }
    if (hand_on) return true;

    if (idown == 1 && SCLTYPE_DOWN == 1) VGFSMOOTH(VGFC, VGFM, 4);
    if (sink != nullptr) {
        const double* x = VGFM.X.data();
        for (int irow = 1; irow <= tnr; ++irow) {
            if (!(*sink)(irow, x + static_cast<std::size_t>(irow - 1) * static_cast<std::size_t>(tnc))) break;
        }
    }
    return true;
}

}  // namespace

}  // namespace VESK_VGF
