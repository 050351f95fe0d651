// The land units of the run file's unsaturated-zone block: the window of
// interest, the unit builder over the cells' parameter maps and the
// coupling-cell table that ties every unit to flow-model cells.
#include "rf2gv_vadorex.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "osd.hpp"
#include "rf2gv_internal.hpp"
#include "rf2gv_vadorex_internal.hpp"
#include "rf2gv_zor.hpp"
#include "rf2gv_zor_conv.hpp"
#include "vesk_int.hpp"
#include "vesk_stop.hpp"
#include "vesk_utl_msg.hpp"
#include "vesk_utl_path.hpp"
#include "vesk_utl_polint.hpp"
#include "vesk_utl_rast2cell.hpp"
#include "vesk_utl_str.hpp"
#include "vesk_utl_units.hpp"
#include "vesk_vgf_scale.hpp"
#include "vuv7mpi.hpp"
#include "vuv_vesk_utl_iarmwp.hpp"

namespace ZOR_VADOREX {

namespace RF = RF2GV_MODULE;
using rf2gv_detail::master;
using rf2gv_detail::trim;
using namespace vdx_text;

namespace {

// A unit file's connection, found once for the many records the builder
// writes to it; a file that is not open stops the run at its first record,
// as a write to that unit number would.
class UnitOut {
public:
    explicit UnitOut(int number) : number_(number), unit_(fio::find_unit(number)) {}
    fio::Unit& operator*() const { return unit_ != nullptr ? *unit_ : fio::unit(number_); }

private:
    int number_;
    fio::Unit* unit_;
};

// Column (or row) of the edge table holding X; 0 below, N above.
int vdx_locate(const std::vector<double>& edges, int n, double x) {
    int j = 0;
    VESK_UTL::VESK_UTL_POL1LOCATED(std::span<const double>(edges.data(), static_cast<std::size_t>(n + 1)), n + 1, x,
                                   j);
    return j;
}

// The point file of the artificial-recharge wells (IARMWP 1): records by
// identifier.
std::vector<ARTPNTREC> vdx_read_points(const std::string& file) {
    int iu = 0;
    VESK_UTL::VESK_UTL_OPENASC(iu, file, "R");
    auto record = [&](std::string& line) {
        const int ios = fio::unit(iu).read_record(line);
        if (ios != 0) fio::fatal(iu, ios < 0 ? "end of file" : "read error");
    };
    // The counts and every point are free-form reads that may run over
    // several records.
    fio::UnitRecordSource src(iu);
    std::string line;
    int npoint = 0, ncolumn = 0;
    if (fio::read_list(src, {&npoint, &ncolumn}) != 0) fio::fatal(iu, "cannot read the number of points");
    if (ncolumn < 5) {
        vdx_error("VPF for artificial recharge should be at least 5 column, x,y,ilay,id,capacity: " +
                  fio::unit_name(iu));
    }
    for (int i = 0; i < ncolumn + 1; ++i) record(line);
    std::vector<ARTPNTREC> pts;
    for (int i = 0; i < npoint; ++i) {
        double x = 0, y = 0, cap = 0;
        int lay = 0, id = 0;
        if (fio::read_list(src, {&x, &y, &lay, &id, &cap}) != 0) fio::fatal(iu, "cannot read a point");
        // An identifier below 1 has no place in the table: the point is
        // passed over, as no unit can name it.
        if (id < 1) {
            master("Point " + std::to_string(i + 1) + " of " + file + " has identifier " + std::to_string(id) +
                   " below 1 and is skipped");
            continue;
        }
        if (static_cast<int>(pts.size()) < id) pts.resize(static_cast<std::size_t>(id));
        pts[static_cast<std::size_t>(id - 1)] = ARTPNTREC{lay, x, y, cap, true};
    }
    fio::close(iu);
    master("Reading " + std::to_string(npoint) + " records from " + trim(file));
    return pts;
}

}  // namespace

void window_of_interest(const std::vector<double>& XEDGE, const std::vector<double>& YEDGE, int NCOL, int NROW,
                        double XMIN, double YMIN, double XMAX, double YMAX, int& ICOL1, int& ICOL2, int& IROW1,
                        int& IROW2) {
    // The columns counted so that the cell whose edges hold a coordinate is
    // the one of that coordinate: the located interval is the column itself.
    ICOL1 = std::max(1, vdx_locate(XEDGE, NCOL, XMIN + 0.001));
    ICOL2 = std::min(NCOL, vdx_locate(XEDGE, NCOL, XMAX - 0.001));
    IROW1 = std::max(1, vdx_locate(YEDGE, NROW, YMAX - 0.001));
    IROW2 = std::min(NROW, vdx_locate(YEDGE, NROW, YMIN + 0.001));
}

// ------------------------------------------------------------ coupling cells

void STOREDXC(vesk::Array<int, 3>& IDXC, int NCOL, int NROW, int NLAY, int ILAY, int IROW, int ICOL, int& ID,
              int IPASS) {
    (void)NCOL;
    (void)NROW;
    (void)NLAY;
    if (IPASS == 2) {
        ID = IDXC(ICOL, IROW, ILAY);
        return;
    }
    if (IDXC(ICOL, IROW, ILAY) == 0) IDXC(ICOL, IROW, ILAY) = 1;
}

void GENIDDXC(vesk::Array<int, 3>& IDXC, int NCOL, int NROW, int NLAY, int& NDXC) {
    NDXC = 0;
    for (int l = 1; l <= NLAY; ++l) {
        for (int r = 1; r <= NROW; ++r) {
            for (int c = 1; c <= NCOL; ++c) {
                if (IDXC(c, r, l) != 0) IDXC(c, r, l) = ++NDXC;
            }
        }
    }
}

void WRITEDXC(int IU, const vesk::Array<int, 3>& IDXC, int NCOL, int NROW, int NLAY, int NDXC, int IVDXOPT) {
    RF::Module& m = RF::M();
    RF::NAMENTRY& d = m.NAM.dat(RF::kDatDxc);
    d.FNAME = "bdggrs";
    d.NBUDLAY = m.DXC.NBUDLAY;
    d.IBUDLAY = m.DXC.IBUDLAY;
    int idxccb = 0;
    if (m.DXC.NBUDLAY >= 1) {
        d.IACT = true;
        idxccb = d.IU;
    }
    fio::write_line(IU, std::to_string(NDXC) + " " + std::to_string(idxccb));
    fio::write_line(IU, std::to_string(NDXC));
    // A record per coupling cell, "layer row column id", edited in place:
    // the layer and row lead every record of a row and are edited once.
    fio::Unit& out = fio::unit(IU);
    char line[64];
    char* const end = line + sizeof line;
    // A number and the blank after it; the blank always has its place.
    auto field = [end](char* p, int v) {
        p = std::to_chars(p, end - 1, v).ptr;
        *p = ' ';
        return p + 1;
    };
    for (int l = 1; l <= NLAY; ++l) {
        for (int r = 1; r <= NROW; ++r) {
            char* const row = field(field(line, l), r);
            for (int c = 1; c <= NCOL; ++c) {
                const int id = IDXC(c, r, l);
                if (id == 0) continue;
                char* const p = std::to_chars(field(row, c), end, id).ptr;
                // Digits and blanks: no line end to search for.
                if (int e = out.write_record(std::string_view(line, static_cast<std::size_t>(p - line)), 0))
                    fio::fatal(IU, e);
            }
        }
    }
    if (IVDXOPT > 0) {
        fio::write_line(IU, "RASKEND");
        fio::write_line(IU, std::to_string(IVDXOPT));
    }
    fio::close_or_stop(IU);
}

// --------------------------------------------------------------- unit builder

namespace {

// The cells' parameters as the unit files take them: land uses outside the
// classes kept become 1 (22 becomes 12), soil units 22 and 23 become 9, the
// root zone is at least 10, the areas taken off the rural unit are not
// negative, and without a point file a recharge layer lies within the
// model's layers (layer 0 takes no recharge).
void settle_cells(int iarmwp, int nlay) {
    for (VDXCELLREC& c : VDXCELL) {
        const int lu = c.LGN;
        const bool keep = (lu >= 1 && lu <= 7) || (lu >= 9 && lu <= 17) || (lu >= 27 && lu <= 44);
        if (lu == 22) {
            c.LGN = 12;
        } else if (!keep) {
            c.LGN = 1;
        }
        c.RTZ = std::max(10.0, c.RTZ);
        c.WTA = std::max(0.0, c.WTA);
        c.UBA = std::max(0.0, c.UBA);
        if (c.SFU == 22 || c.SFU == 23) c.SFU = 9;
        if (iarmwp == 0) {
            c.ARL = std::min(c.ARL, nlay);
            if (c.ARL == 0 && c.ART != 0) c.ART = 0;
        }
    }
}

// The sprinkling of a rural unit: its kind (1 from groundwater, 2 from
// surface water, else none), the layer it is pumped from, its capacity and
// the cell of the well, column or row 0 where the well lies outside the
// model (the unit then has no sprinkling).
struct Sprinkling {
    int type = 0, layer = 0, col = 0, row = 0;
    double capacity = 0.0;
};

// The cell's own parameters give it without a point file; with one, the
// point the cell names, whose well is located in the grid. A point layer
// outside the model is reported when `tell`.
Sprinkling sprinkling_of(const VDXCELLREC& c, const UnitGrid& G, const std::vector<ARTPNTREC>& pts, int r, int col,
                         bool tell) {
    Sprinkling s;
    s.col = col;
    s.row = r;
    if (G.IARMWP == 0) {
        s.type = c.ART;
        s.layer = c.ARL;
        s.capacity = c.ARC;
    } else if (c.ART >= 1 && c.ART <= static_cast<int>(pts.size())) {
        const ARTPNTREC& p = pts[static_cast<std::size_t>(c.ART - 1)];
        s.type = 1;
        s.layer = p.ILAY;
        s.capacity = p.CAP;
        s.col = vdx_locate(G.XEDGE, G.NCOL, p.X);
        s.row = vdx_locate(G.YEDGE, G.NROW, p.Y);
        if (s.col >= G.NCOL + 1 || s.col < 1) s.col = 0;
        if (s.row >= G.NROW + 1 || s.row < 1) s.row = 0;
        // A point layer outside the model has no coupling cell: its
        // sprinkling is dropped with a message rather than writing beyond
        // the cell table.
        if (s.layer > G.NLAY || s.layer < 1) {
            if (tell) {
                master("Well point " + std::to_string(c.ART) + " has layer " + std::to_string(s.layer) +
                       " outside 1.." + std::to_string(G.NLAY) + "; its sprinkling is skipped");
            }
            s.col = 0;
        }
    }
    return s;
}

// The records of the unit files, edited field by field (Iw, Fw.d, nX as the
// format interpreter edits them) straight into their units' buffers: the
// files hold a record or more per land unit, far too many to build values
// and run each through the interpreter. Edited here, the widths are
// constants where the integer edits are made.
class UnitRecords {
public:
    UnitRecords(const UnitGrid& G, const UnitFiles& F, int icol1, int icol2, int irow1, int irow2)
        : grv2svat_(F.GRV2SVAT), grvtvk_(F.GRVTVK), vgf_(F.VGF), sel_(F.SEL), area_(F.AREA), roff_(F.ROFF),
          infi_(F.INFI), scap_(F.SCAP), uscl_(F.USCL), icol1_(icol1), icol2_(icol2), irow1_(irow1), irow2_(irow2),
          pwtact_(G.PWTACT), pwtnodata_(G.PWTNODATA) {}

    // The records every unit of a cell has: its place in the window of
    // interest, its selection, its area and its runoff.
    void common(const VDXCELLREC& c, int nsvat, int r, int col, double xc, double yc, double area, bool urban) {
        if (col >= icol1_ && col <= icol2_ && r >= irow1_ && r <= irow2_) {
            rec_.start(*vgf_).i(nsvat, 10).i(r - irow1_ + 1, 10).i(col - icol1_ + 1, 10).f(xc, 15, 3).f(yc, 15, 3);
            rec_.put();
        }
        rec_.start(*sel_).i(nsvat, 10).put();
        if (urban) {
            // (I10,F10.1,F8.3,8X,I6,16X,I6,F8.3,I10,2F8.2)
            rec_.start(*area_).i(nsvat, 10).f(area, 10, 1).f(c.SEV, 8, 3).x(8).i(c.SFU, 6).text(urban_area_tail_);
            rec_.i(c.MET, 10).text(urban_met_tail_).put();
            rec_.start(*roff_).i(nsvat, 10).i(0, 10).f(c.PDU, 8, 3).f(c.OFU, 8, 1).f(c.ONU, 8, 1).put();
        } else {
            // (I10,F10.1,F8.3,8X,I6,8X,8X,I6,F8.3,I10,2F8.3)
            rec_.start(*area_).i(nsvat, 10).f(area, 10, 1).f(c.SEV, 8, 3).x(8).i(c.SFU, 6).x(16).i(c.LGN, 6);
            rec_.f(c.RTZ / 100.0, 8, 3).i(c.MET, 10).text(rural_met_tail_).put();
            rec_.start(*roff_).i(nsvat, 10).i(0, 10).f(c.PDR, 8, 3).f(c.OFR, 8, 1).f(c.ONR, 8, 1).put();
        }
    }

    void infiltration(int nsvat, double q) { rec_.start(*infi_).i(nsvat, 10).f(q, 8, 3).text(infi_tail_).put(); }

    // The unit's scaling of its soil, with the depth of a perched water
    // table where the cell has one.
    void scaling(const VDXCELLREC& c, int nsvat, int r, int col) {
        if (pwtact_ != 0 && pwtact_ != 1) return;
        if (pwtact_ == 1 && c.PWT != pwtnodata_) {
            rec_.start(*uscl_).i(nsvat, 10).f(c.SFC, 8, 3).f(c.CFC, 8, 3).f(1.0, 8, 3).f(c.SEV - c.PWT, 8, 3);
            rec_.i(col, 10).i(r, 10).put();
        } else {
            rec_.start(*uscl_).i(nsvat, 10).f(c.SFC, 8, 3).f(c.CFC, 8, 3).f(1.0, 8, 3).x(8).i(col, 10).i(r, 10).put();
        }
    }

    // A sprinkling of capacity q > 0 from groundwater (type 1, pumped from
    // `layer`) or from surface water.
    void sprinkling(int nsvat, int type, double q, int layer) {
        if (type == 1) {
            rec_.start(*scap_).i(nsvat, 10).f(q, 8, 2).x(24).i(nsvat, 10).i(layer, 6).put();
        } else {
            rec_.start(*scap_).i(nsvat, 10).x(8).f(q, 8, 2).x(32).i(0, 10).put();
        }
    }

    // The unit's coupling cell `id` in layer `lay`.
    void coupling(int id, int nsvat, int lay) {
        rec_.start(*grv2svat_).i(id, 10).x(2).i(nsvat, 10).i(lay, 5).put(*grvtvk_);
    }

private:
    // The fields every record of a kind ends with, edited once.
    static fio::FieldRecord tail_of_infiltration() {
        fio::FieldRecord t;
        for (int k = 0; k < 4; ++k) t.f(-9999.0, 8, 1);
        return t;
    }
    static fio::FieldRecord tail_of_urban_area() {
        fio::FieldRecord t;
        t.x(16).i(18, 6).f(0.1, 8, 3);
        return t;
    }
    static fio::FieldRecord tail_of_met(int d) {
        fio::FieldRecord t;
        t.f(1.0, 8, d).f(1.0, 8, d);
        return t;
    }

    fio::FieldRecord rec_;
    const UnitOut grv2svat_, grvtvk_, vgf_, sel_, area_, roff_, infi_, scap_, uscl_;
    const fio::FieldRecord infi_tail_ = tail_of_infiltration(), urban_area_tail_ = tail_of_urban_area(),
                           urban_met_tail_ = tail_of_met(2), rural_met_tail_ = tail_of_met(3);
    const int icol1_, icol2_, irow1_, irow2_, pwtact_;
    const double pwtnodata_;
};

}  // namespace

void VADOREX_EXPORT4(const UnitGrid& G, const UnitFiles& F, int IVDXOPT, const std::string& TMPDIR) {
    const int ncol = G.NCOL, nrow = G.NROW, nlay = G.NLAY;
    vesk::Array<int, 3> IDXC;
    IDXC.allocate(std::max(ncol, 0), std::max(nrow, 0), std::max(nlay, 0));
    settle_cells(G.IARMWP, nlay);

    std::vector<ARTPNTREC> pts;
    if (G.IARMWP == 1) pts = vdx_read_points(G.VPFFILE);

    int icol1 = 0, icol2 = 0, irow1 = 0, irow2 = 0;
    window_of_interest(G.XEDGE, G.YEDGE, ncol, nrow, G.XMIN, G.YMIN, G.XMAX, G.YMAX, icol1, icol2, irow1, irow2);

    int NDXC = 0;
    auto edge = [](const std::vector<double>& v, int i) { return v[static_cast<std::size_t>(i)]; };
    UnitRecords out(G, F, icol1, icol2, irow1, irow2);
    // The first pass marks the coupling cells, which are numbered between
    // the passes; the second writes the units' records with those numbers.
    for (int IPASS = 1; IPASS <= 2; ++IPASS) {
        // The number of the unit at hand leads each of its records (I10).
        int NSVAT = 0;
        const bool write = IPASS == 2;
        auto couple = [&](int lay, int row, int col) {
            int id = 0;
            STOREDXC(IDXC, ncol, nrow, nlay, lay, row, col, id, IPASS);
            if (write) out.coupling(id, NSVAT, lay);
        };
        for (int r = 1; r <= nrow; ++r) {
            for (int col = 1; col <= ncol; ++col) {
                const VDXCELLREC& c = vdxcell(col, r);
                if (c.BND <= 0) continue;
                const double xc = (edge(G.XEDGE, col - 1) + edge(G.XEDGE, col)) / 2.0;
                const double yc = (edge(G.YEDGE, r - 1) + edge(G.YEDGE, r)) / 2.0;
                const double A =
                    (edge(G.XEDGE, col) - edge(G.XEDGE, col - 1)) * (edge(G.YEDGE, r - 1) - edge(G.YEDGE, r));

                const double R = A - c.WTA - c.UBA;
                if (R > 0.0) {
                    ++NSVAT;
                    if (write) {
                        out.common(c, NSVAT, r, col, xc, yc, R, false);
                        out.infiltration(NSVAT, c.QIR);
                    }
                    couple(1, r, col);
                    const Sprinkling s = sprinkling_of(c, G, pts, r, col, write);
                    if (s.col != 0 && s.row != 0) {
                        const double X = (s.type == 1 || s.type == 2) ? s.capacity : 0.0;
                        if (X > 0.0 && write) out.sprinkling(NSVAT, s.type, X, s.layer);
                        if (s.type == 1 && s.layer > 1) {
                            if (G.IARMWP == 1)
                                VUV_VESK_UTL::VUV_VESK_UTL_IARMWP_XCH_STORE(r, col, s.layer, s.row, s.col, IDXC, ncol,
                                                                            nrow, nlay, IPASS);
                            couple(s.layer, s.row, s.col);
                        }
                    }
                    if (write) out.scaling(c, NSVAT, r, col);
                }

                const double U = std::min(A, c.UBA);
                if (U > 0.0) {
                    ++NSVAT;
                    if (write) out.common(c, NSVAT, r, col, xc, yc, U, true);
                    couple(1, r, col);
                    if (write) {
                        out.scaling(c, NSVAT, r, col);
                        out.infiltration(NSVAT, c.QIU);
                    }
                }
            }
        }
        if (IPASS == 1) GENIDDXC(IDXC, ncol, nrow, nlay, NDXC);
    }
    if (G.IARMWP == 1) VUV_VESK_UTL::VUV_VESK_UTL_IARMWP_XCH_WRITE(IDXC, ncol, nrow, nlay, NDXC, TMPDIR);
    WRITEDXC(F.DXC, IDXC, ncol, nrow, nlay, NDXC, IVDXOPT);
}

}  // namespace ZOR_VADOREX
