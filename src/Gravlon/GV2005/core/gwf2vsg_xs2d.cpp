// River-segment gridding: two-dimensional cross-sections. A cross-section
// given as a small raster of bottom levels around a place on the segment
// adds every bathymetry cell below the river's water level there as river
// area to the model cell holding the bathymetry cell's centre.
#include <cmath>

#include "gwf2vsg.hpp"
#include "fio_units.hpp"
#include "gwf2vsg_internal.hpp"
#include "vesk_utl_msg.hpp"
#include "vesk_utl_vgfcell.hpp"
#include "vesk_vgf_scale.hpp"
#include "text_fields.hpp"

using ZOR_VSGVAR::NODATA;
using ZOR_VSGVAR::vsg;
using VESK_VGF::VGFOBJECT;

namespace {

// The records of two-dimensional cross-section J (M of them) into XSPNT(J, ·).
void read_bathymetry(const vsgfile::FileSet& S, int J, int IREC, int M) {
    // Reads record IREC + 1 as the head and IREC + 2 to IREC + M as points. The braces below fill
    // XSPNT by position, third value before second, so a change in the member order of that type
    // would silently swap values.
    const int iu = S.IU[vsgfile::kVSC2];
    double v1 = 0.0, v2 = 0.0, v3 = 0.0;
    vsgfile::read_xs_plain(iu, S.IBYTE, IREC + 1, v1, v2, v3);
    vsg.XSPNT(J, 1) = {v1, v3, v2, 0.0, false};
    // Two negative values in the head announce packed records: from record 2 on each then carries
    // an integer code besides its three values.
    bool coded = v1 < 0.0 && v2 < 0.0;
    for (int k = 2; k <= M; ++k) {
        if (coded) {
            int code = 0;
            vsgfile::read_xs_packed(iu, S.IBYTE, IREC + k, v1, v2, v3, code);
            vsg.XSPNT(J, k) = {v1, v3, v2, static_cast<double>(code), false};
        } else {
            vsgfile::read_xs_plain(iu, S.IBYTE, IREC + k, v1, v2, v3);
            // A plain record with both values negative is a switch, not a point. It is stored with
            // the mark set, so gridding skips it, and the records after it are read as packed.
            // With M = 5 and the switch at k = 3, record 2 is plain and records 4 and 5 are
            // packed.
            const bool sw = v1 < 0.0 && v2 < 0.0;
            vsg.XSPNT(J, k) = {v1, v3, v2, 0.0, sw};
            if (sw) coded = true;
        }
    }
}

}  // namespace

// Turns the stored points of cross-section IXS into two rasters of one shape, bottom level and
// code, so read_bathymetry must have filled XSPNT first. ZLIMIT changes only when the head is
// coded; otherwise the caller's value stays. On success the caller has to release both rasters.
bool VSGATTRIBUTES_2DCROSS_READ(int IXS, VGFOBJECT& XSLEVEL, VGFOBJECT& XSCODE, double& ZLIMIT) {
    VESK_VGF::VGFDEALLOCATEX(XSLEVEL);
    VESK_VGF::VGFDEALLOCATEX(XSCODE);
    VESK_VGF::VGFNULLIFY(XSLEVEL);
    VESK_VGF::VGFNULLIFY(XSCODE);
    if (!VSGATTRIBUTES_2DCROSS_VGFDIM(XSLEVEL, IXS)) {
        VESK_UTL::VESK_UTL_PRINTTEXT("Vesk can not present results in table. No cellsizes can be determined", 1);
        return false;
    }
    if (XSLEVEL.NCOL < 1 || XSLEVEL.NROW < 1) return false;
    // XSCODE is indexed below with the rows and columns of XSLEVEL, so the copy has to follow the
    // dimensioning.
    if (!VESK_VGF::VGFCOPY(XSLEVEL, XSCODE)) return false;
    if (!VESK_VGF::VGFALLOCATEX(XSLEVEL) || !VESK_VGF::VGFALLOCATEX(XSCODE)) return false;
    // Cells no point falls in keep this exact value, and VSG2GRID_BATHEMETRY finds them by an
    // equality test against the same constant.
    XSLEVEL.NODATA = NODATA;
    for (int r = 1; r <= XSLEVEL.NROW; ++r) {
        for (int c = 1; c <= XSLEVEL.NCOL; ++c) {
            XSLEVEL.X(c, r) = NODATA;
            XSCODE.X(c, r) = 0.0;
        }
    }

    const ZOR_VSGVAR::XSPOINT& head = vsg.XSPNT(IXS, 1);
    const bool coded = head.V1 < 0.0 && head.V2 < 0.0;
    if (coded) ZLIMIT = head.V3;
    // NREC is negative for a two-dimensional cross-section; its size is the number of records, the
    // head included. Points therefore start at record 2.
    const int M = std::abs(vsg.XSHDR(IXS).NREC);
    for (int k = 2; k <= M; ++k) {
        const ZOR_VSGVAR::XSPOINT& p = vsg.XSPNT(IXS, k);
        if (p.MARK) continue;
        int row = 0;
        int col = 0;
        VESK_UTL::UTL_VGFIROWICOL(XSLEVEL, row, col, p.V1, p.V2);
        if (row < 1 || col < 1) continue;
        // Two points in the same raster cell do not add up: the later record overwrites level and
        // code.
        XSLEVEL.X(col, row) = p.V3;
        // Without codes each point gets 1.0, which leaves the resistance unchanged and makes the
        // ZLIMIT test pass whatever limit an earlier cross-section left behind.
        XSCODE.X(col, row) = coded ? p.CODE : 1.0;
    }
    return true;
}

void VSG2GRID_BATHEMETRY(std::span<VGFOBJECT> ACCGRID, const VGFOBJECT& XSLEVEL, const VGFOBJECT& XSCODE,
                         double ZLIMIT, double HS, double RS, double FS) {
    for (int r = 1; r <= XSLEVEL.NROW; ++r) {
        for (int c = 1; c <= XSLEVEL.NCOL; ++c) {
            const double Z = XSLEVEL.X(c, r);
            const double Q = XSCODE.X(c, r);
            // A cell counts when its bottom lies below HS, and a negative code also needs ZLIMIT
            // below HS. With HS = 2.0 and Z = 1.5, code 1 passes, while code -1 passes for ZLIMIT
            // = 1.8 but not for 2.0. The negated comparison also drops a level that is not a
            // number.
            if (Z == NODATA || !(Z < HS) || !(Q >= 0.0 || ZLIMIT < HS)) continue;
            double x = 0.0;
            double y = 0.0;
            VESK_UTL::UTL_VGFGETLOC(XSLEVEL, r, c, x, y);
            int R = 0;
            int C = 0;
            VESK_UTL::UTL_VGFIROWICOL(ACCGRID[0], R, C, x, y);
            if (R < 1 || C < 1) continue;
            // The size of the code multiplies the resistance; code 0 leaves it alone. An area of
            // 25 with RS = 1 and Q = -2 gives G = 25 / 2 = 12.5. RS must be above zero, which the
            // caller checks.
            const double RESX = Q != 0.0 ? RS * std::abs(Q) : RS;
            const double G = static_cast<double>(VESK_VGF::VGFGETAREA(XSLEVEL, c, r)) / RESX;
            // ACCGRID[8] counts the bathymetry cells added to a model cell. The first replaces the
            // conductance already there, later ones add to it: two cells of 12.5 leave 25 and a
            // count of 2. The count is not reset between cross-sections, so it must be zero before
            // the first.
            if (ACCGRID[8].X(C, R) == 0.0) {
                ACCGRID[0].X(C, R) = G;
            } else {
                ACCGRID[0].X(C, R) += G;
            }
            ACCGRID[8].X(C, R) += 1.0;
            // Level, bottom and factor are overwritten, not averaged, so the last bathymetry cell
            // decides. A later cross-section placed in this model cell reads the HS and FS written
            // here; ACCGRID[4], the source of RS, is left untouched.
            ACCGRID[1].X(C, R) = HS;
            ACCGRID[2].X(C, R) = Z;
            ACCGRID[3].X(C, R) = FS;
        }
    }
}

namespace vsggrid {

// Needs the river values already in ACCGRID, since each cross-section takes its level, factor and
// resistance from there. It walks the segment index from the start and reads the records in
// sequence.
void apply_2d_cross_sections(vsgfile::FileSet& S) {
    auto& A = vsg.ACCGRID;
    vsg.ZLIMIT = 0.0;
    vsgfile::rewind_index(S);
    const int NSEGS = vsgfile::read_nsegs(S);
    for (int iseg = 1; iseg <= NSEGS; ++iseg) {
        const vsgfile::IndexRecord r = vsgfile::read_index_record(S);
        if (r.NPNT <= 1 || r.NCLC <= 1) continue;
        size_point_arrays(r.NPNT);
        read_points(S, r);
        double xlo = vsg.X(1), xhi = vsg.X(1), ylo = vsg.Y(1), yhi = vsg.Y(1);
        for (int j = 2; j <= vsg.NSEG; ++j) {
            xlo = std::min(xlo, vsg.X(j));
            xhi = std::max(xhi, vsg.X(j));
            ylo = std::min(ylo, vsg.Y(j));
            yhi = std::max(yhi, vsg.Y(j));
        }
        // Skips a segment whose bounding box has no overlap with the model area. Merely touching
        // an edge is no overlap: with XMIN = 0, a segment with xhi = 0 is skipped.
        if (!(vsg.XMIN < xhi && vsg.YMIN < yhi && xlo < vsg.XMAX && ylo < vsg.YMAX)) continue;

        vsg.NCRS = r.NCRS;
        if (read_xs_counts(S, r, -1) == 0) continue;

        for (int J = 1; J <= r.NCRS; ++J) {
            const auto h = vsgfile::read_item_header(S.IU[vsgfile::kVSC1], S.IBYTE, r.ICRS + J);
            vsg.XSHDR(J).NREC = h.NREC;
            vsg.XSHDR(J).DISTANCE = h.DISTANCE;
            // The sign of NREC tells the kinds apart: a negative one marks a two-dimensional
            // cross-section of -NREC records, anything else is passed over here.
            if (h.NREC >= 0) continue;
            const int M = -h.NREC;
            if (M < 2) {
                VESK_UTL::VESK_UTL_PRINTTEXT("Veskflux can not apply a 2D cross-section with no locations", 1);
                // The header came from the cross-section file: name it, so
                // that the one cross-section to mend can be found.
                const std::string file = fio::unit_name(S.IU[vsgfile::kVSC1]);
                VESK_UTL::VESK_UTL_PRINTTEXT("Cross-section name " + text_fields::rtrim(h.XSNAME) +
                                                 (file.empty() ? std::string() : " (" + file + ")"),
                                             2);
            }
            read_bathymetry(S, J, h.IREC, M);

            VSGADJUSTCOMPUTEXY(J);
            int IROW = 0;
            int ICOL = 0;
            VESK_UTL::UTL_VGFIROWICOL(A[0], IROW, ICOL, vsg.XPNT, vsg.YPNT);
            if (IROW < 1 || ICOL < 1) continue;

            if (!VSGATTRIBUTES_2DCROSS_READ(J, vsg.XSLEVEL, vsg.XSCODE, vsg.ZLIMIT)) continue;

            // The river's values at the place; a place without a river of its
            // own takes them from the first neighbour that has one.
            double HS = A[1].X(ICOL, IROW);
            double FS = A[3].X(ICOL, IROW);
            double RS = A[4].X(ICOL, IROW);
            if (RS <= 0.0) {
                bool found = false;
                // The search covers the surrounding block clipped to the grid, row by row, and
                // stops at the first nonzero resistance. From row 1, column 1 it tries (1,1),
                // (1,2), (2,1) and (2,2). The flag ends the outer loop, as the break leaves only
                // the inner one.
                for (int rr = std::max(1, IROW - 1); rr <= std::min(vsg.NROW, IROW + 1) && !found; ++rr) {
                    for (int cc = std::max(1, ICOL - 1); cc <= std::min(vsg.NCOL, ICOL + 1); ++cc) {
                        HS = A[1].X(cc, rr);
                        FS = A[3].X(cc, rr);
                        RS = A[4].X(cc, rr);
                        if (RS != 0.0) {
                            found = true;
                            break;
                        }
                    }
                }
            }
            // Without a resistance nearby no conductance can be formed.
            if (RS > 0.0) VSG2GRID_BATHEMETRY(A, vsg.XSLEVEL, vsg.XSCODE, vsg.ZLIMIT, HS, RS, FS);
            VESK_VGF::VGFDEALLOCATEX(vsg.XSLEVEL);
            VESK_VGF::VGFDEALLOCATEX(vsg.XSCODE);
        }
    }
}

}  // namespace vsggrid
