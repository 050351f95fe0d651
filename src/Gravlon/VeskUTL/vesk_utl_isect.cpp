/*
 * Cuts a segment where it crosses grid lines and records the cell, length and nearest cell corner
 * of each piece in the shared ISECT arrays. Both grid versions take the same path: begin_segment
 * stores the end points, the midpoint and the line equation, the cuts are appended as they are
 * found, order_points sorts them, and write_pieces turns neighbouring points into pieces. The
 * order matters, because the cut helpers read the slope state begin_segment sets, and neighbours
 * form pieces only after sorting. The arrays and line state are global, so a new call can
 * overwrite what an earlier one left.
 */
#include "vesk_utl_isect.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "vesk_int.hpp"
#include "vesk_utl_polint.hpp"
#include "vesk_utl_sort.hpp"

namespace VESK_UTL {

ISECT_DATA ISECT;

namespace {

constexpr int kInitialLength = 1000;
constexpr int kGrowth = 100;

// Every work array at length len; entries added are zero.
void resize_all(std::size_t len) {
    // Resizing keeps the entries already present, so pieces of earlier segments survive growth.
    // The storage may move, so no reference into these arrays may be held across append_point.
    ISECT.XPT.resize(len, 0.0);
    ISECT.YPT.resize(len, 0.0);
    ISECT.PCOL.resize(len, 0);
    ISECT.PROW.resize(len, 0);
    ISECT.PLEN.resize(len, 0.0);
    ISECT.PCORNER.resize(len, 0.0);
}

void ensure_allocated() {
    if (ISECT.allocated()) return;
    resize_all(kInitialLength);
}

// np counts points from 1, so point np lands at index np - 1, and room is made before the write.
// With 1000 points in arrays of length 1000, the next point first grows them to 1100.
void append_point(int& np, double x, double y) {
    ++np;
    INTERSECT_RESIZEVECTORS(np);
    ISECT.XPT[np - 1] = x;
    ISECT.YPT[np - 1] = y;
}

// The segment with its end points ordered by x (start S, end E).
struct Segment {
    double xs, ys, xe, ye;
    // -1 when the given end points were swapped, else 0; order_points needs it to restore the
    // caller's direction.
    int idir;
};

// Steps shared by both grids: order the end points, put down the start (twice),
// the midpoint and the end (twice), and set the line state.
Segment begin_segment(double x1, double x2, double y1, double y2, int n0, int& np) {
    Segment s{x1, y1, x2, y2, 0};
    // The comparison is strict, so a vertical segment keeps its given order and ys may lie above
    // ye. That is why later code takes the minimum and maximum of y but uses xs and xe directly.
    if (x1 > x2) s = {x2, y2, x1, y1, -1};
    np = n0;
    // The doubled end points give a zero-length piece at either end, and the midpoint splits the
    // piece it falls in. A segment without cuts thus has five points and four pieces, the outer
    // two of length 0.
    append_point(np, s.xs, s.ys);
    append_point(np, s.xs, s.ys);
    append_point(np, (s.xs + s.xe) / 2.0, (s.ys + s.ye) / 2.0);
    append_point(np, s.xe, s.ye);
    append_point(np, s.xe, s.ye);
    ISECT.IVERT = (s.xe - s.xs == 0.0) ? 1 : 0;
    ISECT.IHOR = (s.ye - s.ys == 0.0) ? 1 : 0;
    // A vertical segment leaves SLOPE and ICEPT at their former values, so the cut helpers must
    // look at IVERT before using them.
    if (ISECT.IVERT == 0) {
        ISECT.SLOPE = (s.ye - s.ys) / (s.xe - s.xs);
        ISECT.ICEPT = s.ys - ISECT.SLOPE * s.xs;
    }
    return s;
}

// Solves the line equation for x: on y = 2x + 1 a cut at y = 5 gives x = 2. Callers skip it when
// IHOR is 1, because a level line has no slope to divide by.
void append_horizontal_cut(int& np, const Segment& s, double y) {
    const double x = ISECT.IVERT == 1 ? s.xs : (y - ISECT.ICEPT) / ISECT.SLOPE;
    append_point(np, x, y);
}

void append_vertical_cut(int& np, const Segment& s, double x) {
    const double y = ISECT.IHOR == 1 ? s.ys : ISECT.SLOPE * x + ISECT.ICEPT;
    append_point(np, x, y);
}

// Cuts at the grid lines EDGE(0..N) strictly between lo and hi, in order;
// with half also at the middle of each cell.
template <class Cut>
void cut_at_edges(std::span<const double> edge, int n, bool half, double lo, double hi, Cut cut) {
    // The edge array must hold n + 1 entries. The strict bounds drop a line through an end point,
    // which is stored already. Edges 0, 10, 20 with lo 3, hi 16 and half set give cuts at 5, 10
    // and 15.
    for (int j = 0; j <= n; ++j) {
        if (half && j > 0) {
            const double mid = (edge[j - 1] + edge[j]) / 2.0;
            if (mid > lo && mid < hi) cut(mid);
        }
        if (edge[j] > lo && edge[j] < hi) cut(edge[j]);
    }
}

// Points from N0+1 to np run from (X1, Y1) to (X2, Y2) afterwards.
void order_points(const Segment& s, int n0, int np) {
    // A local copy, since INTERSECT_SORT may flip the flag it is given.
    int idir = s.idir;
    INTERSECT_SORT(s.xs - s.xe, s.ys - s.ye, n0 + 1, np, idir);
}

// Which cell a piece's midpoint lies in, and its corners; the two grids differ
// only here.
struct CellBox {
    double left, right, top, bottom, area;
};

// Corners are tried from 1 to 4 and a tie keeps the earlier one, so a midpoint at the exact centre
// of a 10 by 10 cell gets corner 1.
int nearest_corner(double wx, double wy, const CellBox& b) {
    int corner = 0;
    double dmin = b.area;
    VESK_UTL_INTERSECT_NCORNER(corner, dmin, wx, wy, b.left, b.top, 1);
    VESK_UTL_INTERSECT_NCORNER(corner, dmin, wx, wy, b.right, b.top, 2);
    VESK_UTL_INTERSECT_NCORNER(corner, dmin, wx, wy, b.right, b.bottom, 3);
    VESK_UTL_INTERSECT_NCORNER(corner, dmin, wx, wy, b.left, b.bottom, 4);
    return corner;
}

// Writes pieces N0+1..np-1 with the grid's cell finder and returns their count.
template <class CellOf>
int write_pieces(const Segment& s, int n0, int np, CellOf cell_of) {
    const double ylo = std::min(s.ys, s.ye);
    const double yhi = std::max(s.ys, s.ye);
    const int pieces = np - n0 - 1;
    for (int k = 1; k <= pieces; ++k) {
        const int a = n0 + k - 1;  // index of point N0+k
        const double xa = ISECT.XPT[a];
        const double ya = ISECT.YPT[a];
        const double xb = ISECT.XPT[a + 1];
        const double yb = ISECT.YPT[a + 1];
        const double wx = (xa + xb) / 2.0;
        const double wy = (ya + yb) / 2.0;
        const double dx = xb - xa;
        const double dy = yb - ya;
        const double len2 = dx * dx + dy * dy;
        ISECT.PLEN[a] = len2 == 0.0 ? 0.0 : std::sqrt(len2);
        // At the doubled end points the midpoint equals an end of the segment, so a slanted
        // segment's zero-length end pieces get no column or row. A vertical segment has no x range
        // to be inside of and is let through by the equality test; the same holds for rows on a
        // level one.
        const bool has_col = (wx > s.xs && wx < s.xe) || s.xs == s.xe;
        const bool has_row = (wy > ylo && wy < yhi) || s.ys == s.ye;
        int col = 0;
        int row = 0;
        int corner = 0;
        cell_of(wx, wy, has_col, has_row, col, row, corner);
        ISECT.PCOL[a] = col;
        ISECT.PROW[a] = row;
        ISECT.PCORNER[a] = corner;
    }
    return pieces;
}

}  // namespace

void INTERSECT_RESIZEVECTORS(int N) {
    std::size_t len = ISECT.XPT.size();
    // Arrays never shrink here, and a negative N is ignored.
    if (N < 0 || static_cast<std::size_t>(N) <= len) return;
    while (static_cast<std::size_t>(N) > len) len += kGrowth;
    resize_all(len);
}

// Empty arrays make allocated() false, so the next intersection starts again with 1000 zero
// entries. IVERT, IHOR, SLOPE and ICEPT are not reset.
void INTERSECT_NULLIFY() {
    ISECT.XPT.clear();
    ISECT.YPT.clear();
    ISECT.PCOL.clear();
    ISECT.PROW.clear();
    ISECT.PLEN.clear();
    ISECT.PCORNER.clear();
}

void INTERSECT_DEALLOCATE() {
    ISECT.XPT = {};
    ISECT.YPT = {};
    ISECT.PCOL = {};
    ISECT.PROW = {};
    ISECT.PLEN = {};
    ISECT.PCORNER = {};
}

void VESK_UTL_INTERSECT_NCORNER(int& ICORNER, double& DMIN, double XA, double YA, double XB, double YB, int IC) {
    const double s = (XA - XB) * (XA - XB) + (YA - YB) * (YA - YB);
    const double d = s == 0.0 ? 0.0 : std::sqrt(s);
    if (d == 0.0 || d < DMIN) {
        ICORNER = IC;
        DMIN = d;
    }
}

void INTERSECT_EQUATION(double /*XMIN*/, double /*XMAX*/, double /*YMIN*/, double /*YMAX*/, double& X1, double& X2,
                        double& Y1, double& Y2, int& N, int& IDIR) {
    ensure_allocated();
    int np = N;
    const Segment s = begin_segment(X1, X2, Y1, Y2, N, np);
    if (s.idir == -1) {
        std::swap(X1, X2);
        std::swap(Y1, Y2);
    }
    // N becomes the number of the last point, not of the last piece as in the two grid versions,
    // and no pieces are written.
    IDIR = s.idir;
    N = np;
}

void INTERSECT_SORT(double DX, double DY, int I1, int I2, int& IDIR) {
    if (I2 < I1) return;
    const int n = I2 - I1 + 1;
    // Sorting uses the axis with the larger extent, where the points are spread furthest; only the
    // sizes of DX and DY count, not their signs.
    const bool by_x = std::abs(DX) >= std::abs(DY);
    std::vector<double>& key = by_x ? ISECT.XPT : ISECT.YPT;
    std::vector<double>& other = by_x ? ISECT.YPT : ISECT.XPT;
    const double first_before = key[I1 - 1];
    const double last_before = key[I2 - 1];
    QKSORTDOUBLE2(std::span<double>(key).subspan(I1 - 1, n), std::span<double>(other).subspan(I1 - 1, n), n);
    const double first_after = key[I1 - 1];
    const double last_after = key[I2 - 1];
    // The sort is ascending; when that turned the points against their
    // original run, the reversal below must be flipped as well.
    if ((first_before < last_before && first_after > last_after) ||
        (first_before > last_before && first_after < last_after)) {
        // For (4,0) to (3,10) the stored start is (3,10) with IDIR -1. Sorting by y puts y = 0
        // first, which already is the caller's first point, so the flag turns to 0 and no reversal
        // follows.
        IDIR = (IDIR == 0) ? -1 : 0;
    }
    if (IDIR == -1) {
        for (int i = I1; i <= I1 + (I2 - I1) / 2; ++i) {
            const int j = I1 + I2 - i;
            std::swap(ISECT.XPT[i - 1], ISECT.XPT[j - 1]);
            std::swap(ISECT.YPT[i - 1], ISECT.YPT[j - 1]);
        }
    }
}

void VESK_UTL_INTERSECT_EQUI(double XMIN, double XMAX, double YMIN, double YMAX, double CSX, double CSY, double X1,
                             double X2, double Y1, double Y2, int& N, bool HALF) {
    ensure_allocated();
    const int n0 = N;
    int np = n0;
    const Segment s = begin_segment(X1, X2, Y1, Y2, n0, np);

    const double hx = HALF ? CSX / 2.0 : CSX;
    const double hy = HALF ? CSY / 2.0 : CSY;
    const double xlo = s.xs;
    const double xhi = s.xe;
    const double ylo = std::min(s.ys, s.ye);
    const double yhi = std::max(s.ys, s.ye);

    // A level segment crosses no row line, and a step that is not positive would keep the loop
    // below from advancing.
    if (ISECT.IHOR == 0 && hy > 0.0) {
        double lowest;
        if (YMIN > ylo) {
            lowest = YMIN;
        } else {
            const double q = std::trunc((YMAX - ylo) / hy);
            lowest = std::fmod(YMAX - ylo, hy) == 0.0 ? YMAX - (q - 1.0) * hy : YMAX - q * hy;
        }
        // The last row line below yhi: with YMAX 100 and hy 10, yhi 75 gives 70, and yhi 70 gives
        // 60.
        const double highest = yhi > YMAX ? YMAX : YMAX - (std::trunc((YMAX - yhi) / hy) + 1.0) * hy;
        for (long m = 0;; ++m) {
            // Each line is computed from its number instead of by repeated addition, so rounding
            // errors do not pile up over many rows.
            const double y = lowest + static_cast<double>(m) * hy;
            if (y > highest) break;
            if (y > ylo && y < yhi && y >= YMIN && y <= YMAX) append_horizontal_cut(np, s, y);
        }
    }
    if (ISECT.IVERT == 0 && hx > 0.0) {
        // The same search for column lines, counted up from XMIN: with XMIN 0 and hx 10, a segment
        // from x 25 to 70 is cut from 30 to 60.
        const double first = XMIN > xlo ? XMIN : XMIN + (std::trunc((xlo - XMIN) / hx) + 1.0) * hx;
        double last;
        if (xhi > XMAX) {
            last = XMAX;
        } else {
            const double q = std::trunc((xhi - XMIN) / hx);
            last = std::fmod(xhi - XMIN, hx) == 0.0 ? XMIN + (q - 1.0) * hx : XMIN + q * hx;
        }
        for (long m = 0;; ++m) {
            const double x = first + static_cast<double>(m) * hx;
            if (x > last) break;
            if (x > xlo && x < xhi && x >= XMIN && x <= XMAX) append_vertical_cut(np, s, x);
        }
    }

    order_points(s, n0, np);

    const int pieces = write_pieces(s, n0, np, [&](double wx, double wy, bool has_col, bool has_row, int& col,
                                                   int& row, int& corner) {
        // Held at the ends of the int range for points far off the grid
        // (an origin of -1e308), which no cell holds either way.
        if (has_col) col = vesk::int_saturated(std::floor((wx - XMIN) / CSX) + 1.0);
        if (has_row) row = vesk::int_saturated(std::floor((YMAX - wy) / CSY) + 1.0);
        // Just the lower bounds are tested, so a piece beyond the right or bottom side still gets
        // a corner, that of the cell the grid would have there if continued.
        if (col >= 1 && row >= 1) {
            const CellBox b{XMIN + (col - 1) * CSX, XMIN + col * CSX, YMAX - (row - 1) * CSY, YMAX - row * CSY,
                            CSX * CSY};
            corner = nearest_corner(wx, wy, b);
        }
    });
    // The closing point is not counted, so a following call writes its first point over it. The
    // finished pieces stay intact, because their cells and lengths are already stored.
    N = n0 + pieces;
}

void VESK_UTL_INTERSECT_NONEQUI(std::span<const double> XEDGE, std::span<const double> YEDGE, int NROW, int NCOL,
                                double X1, double X2, double Y1, double Y2, int& N, bool HALF) {
    ensure_allocated();
    const int n0 = N;
    int np = n0;
    const Segment s = begin_segment(X1, X2, Y1, Y2, n0, np);

    const double xlo = s.xs;
    const double xhi = s.xe;
    const double ylo = std::min(s.ys, s.ye);
    const double yhi = std::max(s.ys, s.ye);

    if (ISECT.IHOR == 0) {
        cut_at_edges(YEDGE, NROW, HALF, ylo, yhi, [&](double y) { append_horizontal_cut(np, s, y); });
    }
    if (ISECT.IVERT == 0) {
        cut_at_edges(XEDGE, NCOL, HALF, xlo, xhi, [&](double x) { append_vertical_cut(np, s, x); });
    }

    order_points(s, n0, np);

    const int pieces = write_pieces(s, n0, np, [&](double wx, double wy, bool has_col, bool has_row, int& col,
                                                   int& row, int& corner) {
        if (has_col) VESK_UTL_POL1LOCATED(XEDGE, NCOL + 1, wx, col);
        if (has_row) VESK_UTL_POL1LOCATED(YEDGE, NROW + 1, wy, row);
        // Edge location gives no number for a cell outside the edges, so column and row are
        // cleared together. This also clears the row of an end piece that has no column.
        if (col < 1 || col > NCOL || row < 1 || row > NROW) {
            col = 0;
            row = 0;
            return;
        }
        const CellBox b{XEDGE[col - 1], XEDGE[col], YEDGE[row - 1], YEDGE[row],
                        (XEDGE[col] - XEDGE[col - 1]) * (YEDGE[row - 1] - YEDGE[row])};
        corner = nearest_corner(wx, wy, b);
    });
    N = n0 + pieces;
}

}  // namespace VESK_UTL
