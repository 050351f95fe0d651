// River-segment gridding of one stress period: every segment of the file
// set is cut into pieces per model cell, each piece gets a conductance from
// its length, the wetted perimeter of its channel and the bed resistance,
// and the pieces of a cell are summed (conductance, length) or averaged
// weighted by conductance (all other values) into one river cell.
#include <algorithm>
#include <cmath>

#include "fio_format.hpp"
#include "gwf2vsg.hpp"
#include "gwf2vsg_internal.hpp"
#include "vesk_utl_date.hpp"
#include "vesk_utl_isect.hpp"
#include "vesk_utl_msg.hpp"
#include "vesk_utl_str.hpp"
#include "text_fields.hpp"

using ZOR_VSGVAR::NODATA;
using ZOR_VSGVAR::vsg;

namespace {

constexpr int kCols = 11;
constexpr int kGrowRows = 1000;

std::string digits(int i) { return text_fields::rtrim(VESK_UTL::ITOS(i)); }

// The period's first day, its end day (the first day after it) and its length.
void period_days(int& JD1, int& JD2, int& NDAYS) {
    JD1 = 0;
    JD2 = 0;
    NDAYS = 1;
    if (vsg.ISS != 2) return;
    const std::string date = text_fields::rtrim(vsg.SDATE);
    int IDATE = 0;
    int e = 0;
    if (date.size() == 8) {
        e = fio::read_list(date, {&IDATE});
    } else {
        e = fio::read_formatted(vsg.SDATE, fio::cached_format("(I8)"), {&IDATE});
    }
    if (e != 0)
        VESK_UTL::VESK_UTL_PRINTTEXT("Veskflux can not convert entered date (" + date + ") into an integer value.", 2);
    JD1 = VESK_UTL::VESK_UTL_IDATETOJDATE(IDATE);
    NDAYS = std::max(1, static_cast<int>(vsg.VSGDELT));
    JD2 = JD1 + NDAYS;
}

void add_element_row(int& NELEM, const std::array<double, kCols>& row) {
    if (NELEM >= vsg.ELEMTAB.extent(1)) vsg.ELEMTAB.resize(vsg.ELEMTAB.extent(1) + kGrowRows, kCols);
    ++NELEM;
    for (int c = 1; c <= kCols; ++c) vsg.ELEMTAB(NELEM, c) = row[static_cast<std::size_t>(c - 1)];
}

// First interpolation pass over value K between anchors that satisfy IS_ANCHOR.
template <class Anchor>
void interpolate(int K, Anchor is_anchor, bool clamp_negative) {
    const int n = vsg.NSEG;
    for (int i = 1; i <= n - 1; ++i) {
        if (!is_anchor(i) || vsg.RVAL(K, i) == NODATA) continue;
        int j = i + 1;
        while (j <= n && !(is_anchor(j) && vsg.RVAL(K, j) != NODATA)) ++j;
        if (j > n) continue;
        double td = vsg.DIST(j) - vsg.DIST(i);
        if (clamp_negative && td < 0.0) td = 0.0;
        for (int p = i + 1; p < j; ++p) {
            const double f = td > 0.0 ? (vsg.DIST(p) - vsg.DIST(i)) / td : 0.0;
            vsg.RVAL(K, p) = vsg.RVAL(K, i) + (vsg.RVAL(K, j) - vsg.RVAL(K, i)) * f;
        }
    }
}

// One segment of the first pass: points, values, pieces. Adds the pieces to
// ELEMTAB and counts the two-dimensional cross-sections in N2D.
void grid_segment(vsgfile::FileSet& S, int ISEG, int ILAY, int JD1, int JD2, int NDAYS,
                  vesk::Array<double, 2>& DAYS, std::span<double> CNT, int& NELEM, int& N2D) {
    const vsgfile::IndexRecord r = vsgfile::read_index_record(S);
    if (r.NPNT < 2 || r.NCLC < 2) return;
    if (r.NWEIR >= 1)
        VESK_UTL::VESK_UTL_PRINTTEXT("Segment " + digits(ISEG) + " [" + text_fields::rtrim(r.SEGNAME) +
                                         "] has weirs, effect of this is computed to nearest calc. node.",
                                     0);
    vsggrid::size_point_arrays(r.NPNT + r.NCLC + 2 * r.NWEIR);
    vsggrid::read_points(S, r);

    const int n0 = vsg.NSEG;
    double xlo = vsg.X(1), xhi = vsg.X(1), ylo = vsg.Y(1), yhi = vsg.Y(1);
    for (int j = 2; j <= n0; ++j) {
        xlo = std::min(xlo, vsg.X(j));
        xhi = std::max(xhi, vsg.X(j));
        ylo = std::min(ylo, vsg.Y(j));
        yhi = std::max(yhi, vsg.Y(j));
    }
    if (xhi <= vsg.XMIN || yhi <= vsg.YMIN || vsg.XMAX <= xlo || vsg.YMAX <= ylo) return;

    vsg.NCRS = r.NCRS;
    vsggrid::read_xs_counts(S, r, 1);

    // Nodes and structures become points of the polyline.
    for (int k = 1; k <= vsg.MAXPNT; ++k) vsg.IPOS(k) = 0;
    for (int p = 0; p <= vsg.MAXPNT; ++p)
        for (int k = 1; k <= 4; ++k) vsg.RVAL(k, p) = NODATA;
    const int IBYTE = S.IBYTE;
    PCK7RPVSG(r.ICLC, S.IU[vsgfile::kVSD1], r.NCLC, vsg.MAXPNT, vsg.NSEG, vsg.X, vsg.Y, vsg.DIST, vsg.IPOS, 1, IBYTE);
    PCK7RPVSG(r.IWEIR, S.IU[vsgfile::kVST1], r.NWEIR, vsg.MAXPNT, vsg.NSEG, vsg.X, vsg.Y, vsg.DIST, vsg.IPOS, -1,
              IBYTE);

    // The period's values of every node and structure point.
    double val[4];
    for (int i = 1; i <= vsg.NSEG; ++i) {
        if (vsg.IPOS(i) > 0) {
            const auto h = vsgfile::read_item_header(S.IU[vsgfile::kVSD1], IBYTE, vsg.IPOS(i) + 1);
            for (int k = 0; k < 4; ++k) val[k] = vsg.RVAL(k + 1, i);
            PCK2RPVSG(JD1, JD2, NDAYS, DAYS, CNT, S.IU[vsgfile::kVSD2], 4, val, h.NREC, h.IREC, ISEG, 1, NODATA,
                      IBYTE);
            for (int k = 0; k < 4; ++k) vsg.RVAL(k + 1, i) = val[k];
        } else if (vsg.IPOS(i) < 0) {
            const auto h = vsgfile::read_item_header(S.IU[vsgfile::kVST1], IBYTE, -vsg.IPOS(i) + 1);
            for (int k = 0; k < 4; ++k) val[k] = vsg.RVAL(k + 1, i);
            PCK2RPVSG(JD1, JD2, NDAYS, DAYS, CNT, S.IU[vsgfile::kVST2], 4, val, h.NREC, h.IREC, ISEG, -1, NODATA,
                      IBYTE);
            for (int k = 0; k < 4; ++k) vsg.RVAL(k + 1, i) = val[k];
            if (i + 1 <= vsg.NSEG) vsg.RVAL(1, i + 1) = vsg.RVAL(2, i);
            ++i;  // past the downstream point of the structure
        }
    }
    PCK5RPVSG(vsg.X, vsg.Y, vsg.DIST, vsg.MAXPNT, vsg.NSEG);

    const int n = vsg.NSEG;
    for (int k = 1; k <= 4; ++k)
        if (vsg.RVAL(k, 1) == NODATA || vsg.RVAL(k, n) == NODATA) return;

    // Upstream levels belong on the upstream point of each structure.
    if (vsg.RVAL(1, 1) < vsg.RVAL(1, n)) {
        for (int i = 1; i < n; ++i) {
            if (vsg.IPOS(i) < 0) {
                std::swap(vsg.RVAL(1, i), vsg.RVAL(1, i + 1));
                ++i;
            }
        }
    }
    for (int k = 1; k <= 4; ++k) interpolate(k, [](int i) { return vsg.IPOS(i) > 0; }, true);
    if (r.NWEIR >= 1) interpolate(1, [](int i) { return vsg.IPOS(i) != 0; }, false);

    // Cross-sections: headers and profiles, levels made heights above the
    // profile's lowest point.
    for (int j = 1; j <= r.NCRS; ++j) {
        const auto h = vsgfile::read_item_header(S.IU[vsgfile::kVSC1], IBYTE, r.ICRS + j);
        vsg.XSHDR(j).NREC = h.NREC;
        vsg.XSHDR(j).DISTANCE = h.DISTANCE;
        if (h.NREC < 1) {
            ++N2D;
            continue;
        }
        double zmin = 0.0;
        for (int k = 1; k <= h.NREC; ++k) {
            ZOR_VSGVAR::XSPOINT& q = vsg.XSPNT(j, k);
            vsgfile::read_xs_plain(S.IU[vsgfile::kVSC2], IBYTE, h.IREC + k, q.V1, q.V2, q.V3);
            q.CODE = 0.0;
            zmin = k == 1 ? q.V2 : std::min(zmin, q.V2);
        }
        for (int k = 1; k <= h.NREC; ++k) vsg.XSPNT(j, k).V2 -= zmin;
    }

    // Pieces per cell along each pair of points.
    double SRUN = 0.0;
    for (int i = 2; i <= n; ++i) {
        const double dx = vsg.X(i) - vsg.X(i - 1);
        const double dy = vsg.Y(i) - vsg.Y(i - 1);
        const double L = std::sqrt(dx * dx + dy * dy);
        if (L == 0.0) continue;
        for (int k = 1; k <= 4; ++k) vsg.RVAL(k, 0) = (vsg.RVAL(k, i) - vsg.RVAL(k, i - 1)) / L;

        int npc = 0;
        if (vsg.LEQUI) {
            VESK_UTL::VESK_UTL_INTERSECT_EQUI(vsg.XEDGE(0), vsg.XEDGE(vsg.NCOL), vsg.YEDGE(vsg.NROW), vsg.YEDGE(0),
                                              vsg.CS, vsg.CS, vsg.X(i - 1), vsg.X(i), vsg.Y(i - 1), vsg.Y(i), npc,
                                              false);
        } else {
            const std::span<const double> xe(&vsg.XEDGE(0), static_cast<std::size_t>(vsg.NCOL) + 1);
            const std::span<const double> ye(&vsg.YEDGE(0), static_cast<std::size_t>(vsg.NROW) + 1);
            VESK_UTL::VESK_UTL_INTERSECT_NONEQUI(xe, ye, vsg.NROW, vsg.NCOL, vsg.X(i - 1), vsg.X(i), vsg.Y(i - 1),
                                                 vsg.Y(i), npc, false);
        }
        double D = 0.0;
        for (int p = 1; p <= npc; ++p) {
            const auto ip = static_cast<std::size_t>(p - 1);
            const double LP = VESK_UTL::ISECT.PLEN[ip];
            const int C = VESK_UTL::ISECT.PCOL[ip];
            const int R = VESK_UTL::ISECT.PROW[ip];
            SRUN += LP;
            int IXS = 0;
            PCK6RPVSG(IXS, r.NCRS, SRUN);
            if (LP <= 0.0) continue;
            if (C < 1 || C > vsg.NCOL || R < 1 || R > vsg.NROW) {
                // The piece lies outside the model but still lies along the
                // pair: later pieces are that much farther from its start.
                D += LP;
                continue;
            }
            D += LP / 2.0;
            const double H = vsg.RVAL(1, i - 1) + vsg.RVAL(1, 0) * D;
            double B = vsg.RVAL(2, i - 1) + vsg.RVAL(2, 0) * D;
            if (H - B < 0.1) B = H - 0.1;
            double W = 0.0;
            double WP = 0.0;
            PCK4RPVSG(IXS, B, H, W, WP);
            const double RESP = vsg.RVAL(3, i - 1) + vsg.RVAL(3, 0) * D;
            // A bed without resistance gives no finite conductance; such a
            // piece is left out rather than poisoning the cell's means.
            if (WP > 0.0 && RESP > 0.0) {
                add_element_row(NELEM, {static_cast<double>(ILAY), static_cast<double>(R), static_cast<double>(C), H,
                                        LP * WP / RESP, B, vsg.RVAL(4, i - 1) + vsg.RVAL(4, 0) * D, LP, WP, RESP, W});
            }
            D += LP / 2.0;
        }
    }
}

}  // namespace

namespace vsggrid {

// Work arrays of the segment's points, grown (without their contents) when
// a segment needs more.
void size_point_arrays(int need) {
    if (vsg.MAXPNT >= need) return;
    vsg.MAXPNT = need;
    vsg.X.allocate(need);
    vsg.Y.allocate(need);
    vsg.DIST.allocate(need);
    vsg.IPOS.allocate(need);
    vsg.RVAL.allocate(4, {0, need});
}

// Reads the points of the index record into X and Y; NSEG = NPNT.
void read_points(const vsgfile::FileSet& S, const vsgfile::IndexRecord& r) {
    vsg.NSEG = r.NPNT;
    for (int j = 1; j <= r.NPNT; ++j) vsgfile::read_point(S, r.IPNT + j, vsg.X(j), vsg.Y(j));
}

// Reads the first field (NREC) of the segment's cross-section headers and
// returns the sum of the positive ones (SIGN 1) or minus the sum of the
// negative ones (SIGN -1).
int read_xs_counts(const vsgfile::FileSet& S, const vsgfile::IndexRecord& r, int SIGN) {
    if (!vsg.XSHDR.allocated() || vsg.XSHDR.extent(1) < r.NCRS) vsg.XSHDR.allocate(std::max(r.NCRS, 1));
    int total = 0;
    for (int j = 1; j <= r.NCRS; ++j) {
        const int n = vsgfile::read_item_header(S.IU[vsgfile::kVSC1], S.IBYTE, r.ICRS + j).NREC;
        vsg.XSHDR(j).NREC = n;
        if (SIGN > 0 && n > 0) total += n;
        if (SIGN < 0 && n < 0) total -= n;
    }
    if (total > 0 && r.NCRS > 0 && (vsg.XSPNT.extent(1) < r.NCRS || vsg.XSPNT.extent(2) < total))
        vsg.XSPNT.allocate(r.NCRS, total);
    return total;
}

bool define_model_raster(VESK_VGF::VGFOBJECT& R) {
    VESK_VGF::VGFNULLIFY(R);
    R.NCOL = vsg.NCOL;
    R.NROW = vsg.NROW;
    R.XMIN = vsg.XMIN;
    R.YMIN = vsg.YMIN;
    R.XMAX = vsg.XMAX;
    R.YMAX = vsg.YMAX;
    R.NODATA = 0.0;
    R.IXV = 0;
    R.IPREC = 8;
    if (vsg.LEQUI) {
        R.IEQ = 0;
        R.DX = vsg.CS;
        R.DY = vsg.CS;
    } else {
        R.IEQ = 1;
        if (!VESK_VGF::VGFALLOCATESXY(R)) return false;
        for (int i = 0; i <= vsg.NCOL; ++i) R.SX(i) = vsg.XEDGE(i);
        for (int j = 0; j <= vsg.NROW; ++j) R.SY(j) = vsg.YEDGE(j);
        R.DX = R.SX(1) - R.SX(0);
        R.DY = R.SY(0) - R.SY(1);
    }
    if (!VESK_VGF::VGFALLOCATEX(R)) return false;
    for (int j = 1; j <= R.NROW; ++j)
        for (int i = 1; i <= R.NCOL; ++i) R.X(i, j) = 0.0;
    return true;
}

}  // namespace vsggrid

void PCK1RPVSG(int& NELEM, const std::string& FNAME, int ILAY) {
    VESK_UTL::INTERSECT_DEALLOCATE();

    int JD1 = 0;
    int JD2 = 0;
    int NDAYS = 1;
    period_days(JD1, JD2, NDAYS);
    vesk::Array<double, 2> DAYS(NDAYS, 4);
    std::array<double, 4> CNT{};

    vsgfile::FileSet S;
    vsgfile::open_set(FNAME, S);

    const int NSEGS = vsgfile::read_nsegs(S);
    vsg.XSHDR.allocate(1);
    vsg.XSPNT.allocate(1, 1);
    vsg.ELEMTAB.allocate(std::max(vsg.NCOL * vsg.NROW, 1), kCols);
    NELEM = 0;
    vsg.MAXPNT = 0;
    int N2D = 0;

    for (int iseg = 1; iseg <= NSEGS; ++iseg) grid_segment(S, iseg, ILAY, JD1, JD2, NDAYS, DAYS, CNT, NELEM, N2D);

    // Per cell: sums of conductance and length, conductance-weighted means.
    auto& A = vsg.ACCGRID;
    for (int k = 0; k < 10; ++k) {
        if (!vsggrid::define_model_raster(A[static_cast<std::size_t>(k)])) {
            // Without its raster the cells cannot be summed; going on would
            // write into memory the raster does not have.
            VESK_UTL::VESK_UTL_PRINTTEXT("Can not allocate memory for vgf(" + digits(k + 1) + ")", 1);
            VESK_UTL::VESK_UTL_PRINTTEXT("Veskflux can not grid the river segments of " + text_fields::rtrim(FNAME), 2);
        }
    }
    for (int e = 1; e <= NELEM; ++e) {
        const double G = vsg.ELEMTAB(e, 5);
        if (G == NODATA) continue;
        const int R = static_cast<int>(vsg.ELEMTAB(e, 2));
        const int C = static_cast<int>(vsg.ELEMTAB(e, 3));
        A[0].X(C, R) += G;
        A[1].X(C, R) += G * vsg.ELEMTAB(e, 4);
        A[2].X(C, R) += G * vsg.ELEMTAB(e, 6);
        A[3].X(C, R) += G * vsg.ELEMTAB(e, 7);
        A[4].X(C, R) += G * vsg.ELEMTAB(e, 10);
        A[6].X(C, R) += G * vsg.ELEMTAB(e, 11);
        A[8].X(C, R) += vsg.ELEMTAB(e, 8);
        A[9].X(C, R) += G * vsg.ELEMTAB(e, 9);
    }
    for (int R = 1; R <= vsg.NROW; ++R) {
        for (int C = 1; C <= vsg.NCOL; ++C) {
            const double G = A[0].X(C, R);
            if (G <= 0.0) continue;
            for (int k : {1, 2, 3, 4, 6, 9}) A[static_cast<std::size_t>(k)].X(C, R) /= G;
        }
    }

    if (N2D > 0) vsggrid::apply_2d_cross_sections(S);

    VSG2GRID_EXTENT_WITH_WIDTH(10, A, 1000.0);

    // One row per river cell, rows outer and columns inner.
    for (int e = 1; e <= vsg.ELEMTAB.extent(1); ++e)
        for (int c = 1; c <= kCols; ++c) vsg.ELEMTAB(e, c) = 0.0;
    NELEM = 0;
    for (int R = 1; R <= vsg.NROW; ++R) {
        for (int C = 1; C <= vsg.NCOL; ++C) {
            if (A[0].X(C, R) <= 0.0) continue;
            add_element_row(NELEM, {static_cast<double>(ILAY), static_cast<double>(R), static_cast<double>(C),
                                    A[1].X(C, R), A[0].X(C, R), A[2].X(C, R), A[3].X(C, R), A[8].X(C, R),
                                    A[9].X(C, R), A[4].X(C, R), 0.0});
        }
    }

    VESK_VGF::VGFDEALLOCATE(std::span<VESK_VGF::VGFOBJECT>(A), 10);
    VESK_UTL::VESK_UTL_PRINTTEXT("Finished gridding 2d cross-sections, no. of vsg elements " + digits(NELEM), 3);
    vsgfile::close_set(S);
    vsg.X.deallocate();
    vsg.Y.deallocate();
    vsg.DIST.deallocate();
    vsg.IPOS.deallocate();
    vsg.RVAL.deallocate();
    vsg.MAXPNT = 0;
    vsg.XSHDR.deallocate();
    vsg.XSPNT.deallocate();
    VESK_UTL::INTERSECT_DEALLOCATE();
}
