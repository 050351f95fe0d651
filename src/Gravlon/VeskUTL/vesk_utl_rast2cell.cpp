#include "vesk_utl_rast2cell.hpp"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fio_units.hpp"
#include "vesk_utl_msg.hpp"
#include "vesk_utl_polint.hpp"
#include "vesk_utl_str.hpp"
#include "text_fields.hpp"
#include "vesk_int.hpp"

namespace VESK_UTL {

namespace {

std::string num(double v) { return text_fields::rtrim_pad(VESK_UTL_DTOS(v, "F", 3)); }

// Stops with the warning block when the raster falls short of the model on
// any side; an edge that coincides covers.
void check_raster_coverage(double XMIN, double YMIN, double XMAX, double YMAX, double mxmin, double mymin, double mxmax,
                    double mymax, int IU) {
    const bool left = XMIN > mxmin;
    const bool right = mxmax > XMAX;
    const bool bottom = YMIN > mymin;
    const bool top = mymax > YMAX;
    if (!(left || right || bottom || top)) return;
    const std::string rule = "=======================================";
    const std::string fname = IU > 0 ? text_fields::rtrim_pad(fio::unit_name(IU)) : std::string{};
    VESK_UTL_PRINTTEXT(rule, 0);
    VESK_UTL_PRINTTEXT("Warning!", 0);
    VESK_UTL_PRINTTEXT("File: " + fname, 0);
    VESK_UTL_PRINTTEXT("Undersizes current model dimensions!", 0);
    if (left) VESK_UTL_PRINTTEXT("XMIN VGF " + num(XMIN) + " > XMIN MODEL " + num(mxmin), 0);
    if (right) VESK_UTL_PRINTTEXT("XMAX VGF " + num(XMAX) + " < XMAX MODEL " + num(mxmax), 0);
    if (bottom) VESK_UTL_PRINTTEXT("YMIN VGF " + num(YMIN) + " > YMIN MODEL " + num(mymin), 0);
    if (top) VESK_UTL_PRINTTEXT("YMAX VGF " + num(YMAX) + " < YMAX MODEL " + num(mymax), 0);
    VESK_UTL_PRINTTEXT(rule, 0);
    VESK_UTL_PRINTTEXT("Error", 2);
}

double read_size(int IU, std::int64_t rec) {
    double v = 0.0;
    const int e = fio::unit(IU).read_direct(rec, std::as_writable_bytes(std::span<double, 1>(&v, 1)));
    if (e != 0) fio::fatal(IU, e);
    return v;
}

// Raster column edges (rising from XMIN) and row edges (falling from YMAX).
void raster_edges(double XMIN, double YMAX, double CS, int NROWVGF, int NCOLVGF, int IU, int IEQ, int ITB,
                  std::vector<double>& cx, std::vector<double>& ry) {
    const int nc = std::max(NCOLVGF, 0);
    const int nr = std::max(NROWVGF, 0);
    cx.assign(static_cast<std::size_t>(nc) + 1, XMIN);
    ry.assign(static_cast<std::size_t>(nr) + 1, YMAX);
    if (IEQ == 0) {
        for (int j = 1; j <= nc; ++j) cx[j] = XMIN + j * CS;
        for (int j = 1; j <= nr; ++j) ry[j] = YMAX - j * CS;
        return;
    }
    if (IEQ != 1) {
        // Without a valid grid kind there are no edges to count on.
        VESK_UTL_PRINTTEXT("IEQ=" + text_fields::rtrim_pad(ITOS(IEQ)) + " not supported; IEQ should be 0 or 1", 2);
    }
    std::int64_t rec = 12 + 2 * static_cast<std::int64_t>(ITB);
    for (int j = 1; j <= nc; ++j) cx[j] = cx[j - 1] + read_size(IU, rec++);
    for (int j = 1; j <= nr; ++j) ry[j] = ry[j - 1] - read_size(IU, rec++);
}

// The c with e(c-1) < v <= e(c) on the n+1 edges e(0..n), 0 at or before
// e(0), n+1 beyond e(n); falling edges: e(c-1) >= v > e(c).
int interval(const std::vector<double>& e, int n, double v) {
    int c = 0;
    VESK_UTL_POL1LOCATED(e, n + 1, v, c);
    return c;
}

void ensure_shape(vesk::Array<int, 2>& a, int n) {
    const vesk::index_t m = std::max(n, 0);
    if (a.allocated() && a.lbound(1) == 1 && a.ubound(1) == 2 && a.lbound(2) == 1 && a.extent(2) == m) return;
    a.allocate(2, m);
}

// Columns (rows) that repeat the range of the last one with a range of its
// own are marked with that one's negated number.
void mark_repeats(vesk::Array<int, 2>& p, int n) {
    int k = 1;
    for (int i = 2; i <= n; ++i) {
        if (p(1, i) == p(1, k) && p(2, i) == p(2, k)) {
            p(1, i) = -k;
            p(2, i) = -k;
        } else {
            k = i;
        }
    }
}

// Row by row and column by column is the order of the array in memory.
std::size_t cells(std::size_t available, int NROW, int NCOL) {
    const std::size_t n = static_cast<std::size_t>(std::max(NCOL, 0)) * static_cast<std::size_t>(std::max(NROW, 0));
    return std::min(n, available);
}

}  // namespace

void VESK_UTL_SCALE1PDELRC(double XMIN, double YMIN, double XMAX, double YMAX, std::span<const double> YEDGE,
                           std::span<const double> XEDGE, vesk::Array<int, 2>& PDELR, vesk::Array<int, 2>& PDELC,
                           int NROW, int NCOL, double CS, int NROWVGF, int NCOLVGF, int IU, int IEQ, int ITB) {
    NCOL = std::max(NCOL, 0);
    NROW = std::max(NROW, 0);
    check_raster_coverage(XMIN, YMIN, XMAX, YMAX, XEDGE[0], YEDGE[NROW], XEDGE[NCOL], YEDGE[0], IU);

    std::vector<double> cx;
    std::vector<double> ry;
    raster_edges(XMIN, YMAX, CS, NROWVGF, NCOLVGF, IU, IEQ, ITB, cx, ry);
    const int nc = std::max(NCOLVGF, 0);
    const int nr = std::max(NROWVGF, 0);

    ensure_shape(PDELR, NCOL);
    ensure_shape(PDELC, NROW);

    // A model edge on a raster line belongs to the raster cell on the model
    // cell's side of it, so no neighbour with zero overlap is pulled in.
    for (int i = 1; i <= NCOL; ++i) {
        int first = interval(cx, nc, XEDGE[i - 1]);
        if (first <= nc && XEDGE[i - 1] == cx[first]) ++first;
        const int last = interval(cx, nc, XEDGE[i]);
        PDELR(1, i) = std::min(first, nc);
        PDELR(2, i) = std::min(last, nc);
    }
    for (int i = 1; i <= NROW; ++i) {
        const int first = interval(ry, nr, YEDGE[i - 1]);
        int last = interval(ry, nr, YEDGE[i]);
        if (last >= 1 && last <= nr && YEDGE[i] == ry[last - 1]) --last;
        PDELC(1, i) = std::min(first, nr);
        PDELC(2, i) = std::min(last, nr);
    }

    for (int i = 1; i <= NCOL; ++i) {
        if (PDELR(2, i) < PDELR(1, i)) VESK_UTL_PRINTTEXT("PDELR(2,I).LT.PDELR(1,I)", 2);
    }
    for (int i = 1; i <= NROW; ++i) {
        if (PDELC(2, i) < PDELC(1, i)) VESK_UTL_PRINTTEXT("PDELC(2,I).LT.PDELC(1,I)", 2);
    }

    mark_repeats(PDELR, NCOL);
    mark_repeats(PDELC, NROW);
}

void VESK_UTL_APPLYFCT_D(std::span<double> X, double NODATA, int NROW, int NCOL, double FCT, double IMP) {
    const std::size_t n = cells(X.size(), NROW, NCOL);
    for (std::size_t i = 0; i < n; ++i) {
        if (X[i] != NODATA) X[i] = X[i] * FCT + IMP;
    }
}

void VESK_UTL_APPLYFCT_I(std::span<int> IX, float NODATA, int NROW, int NCOL, float FCT, float IMP) {
    const std::size_t n = cells(IX.size(), NROW, NCOL);
    for (std::size_t i = 0; i < n; ++i) {
        const float v = static_cast<float>(IX[i]);
        if (v == NODATA) continue;
        // This routine reports nothing: values beyond the integers are held
        // at the ends of the range.
        const float product = static_cast<float>(vesk::int_saturated(v * FCT));
        IX[i] = vesk::int_saturated(product + IMP);
    }
}

bool VESK_UTL_EQUALS_DOUBLE(double A, double B) {
    double tol = std::abs(A) * 0x1p-52;
    if (tol == 0.0) tol = DBL_MIN;
    return std::abs(A - B) <= tol;
}

}  // namespace VESK_UTL
