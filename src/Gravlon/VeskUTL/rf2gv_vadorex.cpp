// The unsaturated-zone block of a run file: parameter maps on the grid, land
// units, their input files and the coupling-cell table of the flow model.
#include "rf2gv_vadorex.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "osd.hpp"
#include "rf2gv_internal.hpp"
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

namespace {

// One parameter entry of the block.
struct VdxEntryDef {
    const char* label;
    bool integer;
    int up, down;
    const char* check;  // 20 characters; empty when the entry is not counted
    const char* debug;
};

constexpr std::array<VdxEntryDef, kEntries> kVdxEntries = {{
    {"BOUNDARY [-]", true, 1, 0, "", "zxbnd.vgf"},
    {"LANDUSE [-]", true, 7, 0, "- Landuse           ", "zxlgn.vgf"},
    {"ROOTZONE [cm]", false, 7, 0, "- Rootzone          ", "zxrtz.vgf"},
    {"SOIL_FYSICAL_UNITS [-]", true, 7, 0, "- Soil Types        ", "zxsfu.vgf"},
    {"METEOSTATION [-]", true, 7, 0, "- Meteo Stations    ", "zxmet.vgf"},
    {"SURFACE_ELEVATION [m+MSL]", false, 2, 1, "- Surface Level     ", "zxsev.vgf"},
    {"ARTIFICIAL_RECHARGE_OCCURENCE [-]", true, 7, 0, "- Art. Recharge     ", "zxart.vgf"},
    {"ARTIFICIAL_RECHARGE_LAYER [-]", true, 7, 0, "- Art. Rch. Layer   ", "zxarl.vgf"},
    {"ARTIFICIAL_RECHARGE_CAPACITY [mm/day]", false, 7, 0, "- Art. Rch. Strength", "zxarc.vgf"},
    {"WETTED_AREA [m2]", false, 5, 0, "- Wetted Area       ", "zxwta.vgf"},
    {"URBAN_AREA [m2]", false, 5, 0, "- Surf. Urban Area  ", "zxuba.vgf"},
    {"PONDING_DEPTH_URBAN_AREA [m]", false, 2, 1, "- VXMU SOPP         ", "zxpdu.vgf"},
    {"PONDING_DEPTH RURAL_AREA [m]", false, 2, 1, "- VXMU ROPP         ", "zxpdr.vgf"},
    {"RUNOFF_RESISTANCE_URBAN_AREA [d]", false, 7, 0, "- CRUNOFF SOPP      ", "zxofu.vgf"},
    {"RUNOFF_RESISTANCE_RURAL_AREA [d]", false, 7, 0, "- CRUNOFF ROPP      ", "zxofr.vgf"},
    {"RUNON_RESISTANCE_URBAN_AREA [d]", false, 7, 0, "- CRUNON SOPP       ", "zxonu.vgf"},
    {"RUNON_RESISTANCE_RURAL_AREA [d]", false, 7, 0, "- CRUNON ROPP       ", "zxonr.vgf"},
    {"QINFBASIC_URBAN_AREA [m/d]", false, 7, 0, "- QINFBASIS SOPP    ", "zxqiu.vgf"},
    {"QINFBASIC_RURAL_AREA [m/d]", false, 7, 0, "- QINFBASIS ROPP    ", "zxqir.vgf"},
    {"PERCHED_WATERTABLE_LEVEL [m+MSL]", false, 2, 1, "", "zxpwt.vgf"},
    {"SOIL_MOISTURE [FACTOR]", false, 2, 0, "- Moisture Factor   ", "zxsfc.vgf"},
    {"CONDUCTIVITY [FACTOR]", false, 2, 0, "- Conductivity      ", "zxcfc.vgf"},
}};

// The value of entry e (1-based) of a cell, as a real.
double vdx_get(const VDXCELLREC& c, int e) {
    switch (e) {
        case 1: return c.BND;
        case 2: return c.LGN;
        case 3: return c.RTZ;
        case 4: return c.SFU;
        case 5: return c.MET;
        case 6: return c.SEV;
        case 7: return c.ART;
        case 8: return c.ARL;
        case 9: return c.ARC;
        case 10: return c.WTA;
        case 11: return c.UBA;
        case 12: return c.PDU;
        case 13: return c.PDR;
        case 14: return c.OFU;
        case 15: return c.OFR;
        case 16: return c.ONU;
        case 17: return c.ONR;
        case 18: return c.QIU;
        case 19: return c.QIR;
        case 20: return c.PWT;
        case 21: return c.SFC;
        default: return c.CFC;
    }
}

// Integer fields take the value truncated toward zero; values beyond the
// integer range saturate instead of being undefined.
int vdx_to_int(double v) { return vesk::int_saturated(v); }

void vdx_set(VDXCELLREC& c, int e, double v) {
    switch (e) {
        case 1: c.BND = vdx_to_int(v); break;
        case 2: c.LGN = vdx_to_int(v); break;
        case 3: c.RTZ = v; break;
        case 4: c.SFU = vdx_to_int(v); break;
        case 5: c.MET = vdx_to_int(v); break;
        case 6: c.SEV = v; break;
        case 7: c.ART = vdx_to_int(v); break;
        case 8: c.ARL = vdx_to_int(v); break;
        case 9: c.ARC = v; break;
        case 10: c.WTA = v; break;
        case 11: c.UBA = v; break;
        case 12: c.PDU = v; break;
        case 13: c.PDR = v; break;
        case 14: c.OFU = v; break;
        case 15: c.OFR = v; break;
        case 16: c.ONU = v; break;
        case 17: c.ONR = v; break;
        case 18: c.QIU = v; break;
        case 19: c.QIR = v; break;
        case 20: c.PWT = v; break;
        case 21: c.SFC = v; break;
        default: c.CFC = v; break;
    }
}

std::string vdx_fmt(const char* format, const std::vector<fio::FValue>& values) {
    return fio::format_string(fio::cached_format(format), values);
}

// Column (or row) of the edge table holding X; 0 below, N above.
int vdx_locate(const std::vector<double>& edges, int n, double x) {
    int j = 0;
    VESK_UTL::VESK_UTL_POL1LOCATED(std::span<const double>(edges.data(), static_cast<std::size_t>(n + 1)), n + 1, x,
                                   j);
    return j;
}

// Stops through the error form of the message routine: "Error occured!",
// the text, status 1.
[[noreturn]] void vdx_error(const std::string& text) {
    VESK_UTL::VESK_UTL_PRINTTEXT(text, 2);
    vesk::stop(1);
}

// The items of a line separated by blanks or commas, quotes removed. A
// free-form read would end an unquoted item at its first "/", which cuts
// every folder path short; paths are items here like any other word.
std::vector<std::string> vdx_items(const std::string& text) {
    std::vector<std::string> items;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
        if (i >= n) break;
        std::string item;
        if (text[i] == '"' || text[i] == '\'') {
            const char q = text[i++];
            while (i < n && text[i] != q) item += text[i++];
            if (i < n) ++i;
        } else {
            while (i < n && text[i] != ' ' && text[i] != ',' && text[i] != '\t') item += text[i++];
        }
        items.push_back(item);
        while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
        if (i < n && text[i] == ',') ++i;
    }
    return items;
}

std::string vdx_first_item(const std::string& text) {
    const std::vector<std::string> items = vdx_items(text);
    return items.empty() ? std::string() : trim(items.front());
}

// A name relative to the run file's folder made absolute. The path routine
// resolves only leading "./" and "../" steps; a bare relative name would stay
// relative and be looked up from the model's own folder later, so it is
// taken as "./name".
std::string vdx_absolute(std::string path) {
    path = trim(path);
    if (path.empty()) return path;
    VESK_UTL::VESK_UTL_FILENAME(path);
    if (path.front() != '/' && path.front() != '.') path = "./" + path;
    std::string root = RF::M().RUNDIR;
    VESK_UTL::VESK_UTL_REL_TO_ABS(root, path);
    return trim(path);
}

// Unit files are replaced: a file of an earlier translation that this one
// writes no record to (no sprinkling, say) must not keep its old records.
void vdx_open_write(int& iu, const std::string& name) {
    iu = VESK_UTL::VESK_UTL_GETUNIT();
    fio::OpenSpec spec;
    spec.status = fio::Status::Replace;
    spec.action = fio::Action::Write;
    std::string n = name;
    OSD_S_FILENAME(n);
    if (fio::open(iu, n, spec) != 0) vdx_error("Cannot create " + n);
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
    for (int l = 1; l <= NLAY; ++l) {
        for (int r = 1; r <= NROW; ++r) {
            for (int c = 1; c <= NCOL; ++c) {
                const int id = IDXC(c, r, l);
                if (id != 0) {
                    fio::write_line(IU, std::to_string(l) + " " + std::to_string(r) + " " + std::to_string(c) + " " +
                                            std::to_string(id));
                }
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

void VADOREX_EXPORT4(const UnitGrid& G, const UnitFiles& F, int IVDXOPT, const std::string& TMPDIR) {
    const int ncol = G.NCOL, nrow = G.NROW, nlay = G.NLAY;
    vesk::Array<int, 3> IDXC;
    IDXC.allocate(std::max(ncol, 0), std::max(nrow, 0), std::max(nlay, 0));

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
        if (G.IARMWP == 0) {
            c.ARL = std::min(c.ARL, nlay);
            if (c.ARL == 0 && c.ART != 0) c.ART = 0;
        }
    }

    std::vector<ARTPNTREC> pts;
    if (G.IARMWP == 1) pts = vdx_read_points(G.VPFFILE);

    int icol1 = 0, icol2 = 0, irow1 = 0, irow2 = 0;
    window_of_interest(G.XEDGE, G.YEDGE, ncol, nrow, G.XMIN, G.YMIN, G.XMAX, G.YMAX, icol1, icol2, irow1, irow2);

    int NDXC = 0;
    const bool pwt_depth = G.PWTACT == 1;
    auto edge = [](const std::vector<double>& v, int i) { return v[static_cast<std::size_t>(i)]; };

    for (int IPASS = 1; IPASS <= 2; ++IPASS) {
        int NSVAT = 0;
        const bool write = IPASS == 2;
        auto couple = [&](int lay, int row, int col, int unit) {
            int id = 0;
            STOREDXC(IDXC, ncol, nrow, nlay, lay, row, col, id, IPASS);
            if (!write) return;
            const std::string rec = vdx_fmt("(I10,2X,I10,I5)", {id, unit, lay});
            fio::write_line(F.GRV2SVAT, rec);
            fio::write_line(F.GRVTVK, rec);
        };
        auto common_records = [&](const VDXCELLREC& c, int unit, int r, int col, double xc, double yc, double area,
                                  bool urban) {
            if (col >= icol1 && col <= icol2 && r >= irow1 && r <= irow2) {
                fio::write_line(F.VGF, vdx_fmt("(3I10,2F15.3)", {unit, r - irow1 + 1, col - icol1 + 1, xc, yc}));
            }
            fio::write_line(F.SEL, vdx_fmt("(I10)", {unit}));
            if (urban) {
                fio::write_line(F.AREA, vdx_fmt("(I10,F10.1,F8.3,8X,I6,16X,I6,F8.3,I10,2F8.2)",
                                                {unit, area, c.SEV, c.SFU, 18, 0.1, c.MET, 1.0, 1.0}));
                fio::write_line(F.ROFF, vdx_fmt("(I10,I10,F8.3,2F8.1)", {unit, 0, c.PDU, c.OFU, c.ONU}));
            } else {
                fio::write_line(F.AREA, vdx_fmt("(I10,F10.1,F8.3,8X,I6,8X,8X,I6,F8.3,I10,2F8.3)",
                                                {unit, area, c.SEV, c.SFU, c.LGN, c.RTZ / 100.0, c.MET, 1.0, 1.0}));
                fio::write_line(F.ROFF, vdx_fmt("(I10,I10,F8.3,2F8.1)", {unit, 0, c.PDR, c.OFR, c.ONR}));
            }
        };
        auto scaling = [&](const VDXCELLREC& c, int unit, int r, int col) {
            if (G.PWTACT != 0 && G.PWTACT != 1) return;
            if (pwt_depth && c.PWT != G.PWTNODATA) {
                fio::write_line(F.USCL,
                                vdx_fmt("(I10,4F8.3,2I10)", {unit, c.SFC, c.CFC, 1.0, c.SEV - c.PWT, col, r}));
            } else {
                fio::write_line(F.USCL, vdx_fmt("(I10,3F8.3,8X,2I10)", {unit, c.SFC, c.CFC, 1.0, col, r}));
            }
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
                    const int unit = ++NSVAT;
                    if (write) {
                        common_records(c, unit, r, col, xc, yc, R, false);
                        fio::write_line(F.INFI, vdx_fmt("(I10,F8.3,4F8.1)", {unit, c.QIR, -9999.0, -9999.0, -9999.0,
                                                                             -9999.0}));
                    }
                    couple(1, r, col, unit);

                    int tybe = 0, lybe = 0, wcol = col, wrow = r;
                    double qber = 0.0;
                    if (G.IARMWP == 0) {
                        tybe = c.ART;
                        lybe = c.ARL;
                        qber = c.ARC;
                    } else if (c.ART >= 1 && c.ART <= static_cast<int>(pts.size())) {
                        const ARTPNTREC& p = pts[static_cast<std::size_t>(c.ART - 1)];
                        tybe = 1;
                        lybe = p.ILAY;
                        qber = p.CAP;
                        wcol = vdx_locate(G.XEDGE, ncol, p.X);
                        wrow = vdx_locate(G.YEDGE, nrow, p.Y);
                        if (wcol >= ncol + 1 || wcol < 1) wcol = 0;
                        if (wrow >= nrow + 1 || wrow < 1) wrow = 0;
                        // A point layer outside the model has no coupling cell:
                        // its sprinkling is dropped with a message rather than
                        // writing beyond the cell table.
                        if (lybe > nlay || lybe < 1) {
                            if (write) {
                                master("Well point " + std::to_string(c.ART) + " has layer " + std::to_string(lybe) +
                                       " outside 1.." + std::to_string(nlay) + "; its sprinkling is skipped");
                            }
                            wcol = 0;
                        }
                    }
                    if (wcol != 0 && wrow != 0) {
                        const double X = (tybe == 1 || tybe == 2) ? qber : 0.0;
                        if (X > 0.0 && write) {
                            if (tybe == 1) {
                                fio::write_line(F.SCAP, vdx_fmt("(I10,F8.2,24X,I10,I6)", {unit, X, unit, lybe}));
                            } else {
                                fio::write_line(F.SCAP, vdx_fmt("(I10,8X,F8.2,32X,I10)", {unit, X, 0}));
                            }
                        }
                        if (tybe == 1 && lybe > 1) {
                            if (G.IARMWP == 1) VUV_VESK_UTL::VUV_VESK_UTL_IARMWP_XCH_STORE(r, col, lybe, wrow, wcol, IDXC, ncol, nrow, nlay, IPASS);
                            couple(lybe, wrow, wcol, unit);
                        }
                    }
                    if (write) scaling(c, unit, r, col);
                }

                const double U = std::min(A, c.UBA);
                if (U > 0.0) {
                    const int unit = ++NSVAT;
                    if (write) common_records(c, unit, r, col, xc, yc, U, true);
                    couple(1, r, col, unit);
                    if (write) {
                        scaling(c, unit, r, col);
                        fio::write_line(F.INFI, vdx_fmt("(I10,F8.3,4F8.1)", {unit, c.QIU, -9999.0, -9999.0, -9999.0,
                                                                             -9999.0}));
                    }
                }
            }
        }
        if (IPASS == 1) GENIDDXC(IDXC, ncol, nrow, nlay, NDXC);
    }
    if (G.IARMWP == 1) VUV_VESK_UTL::VUV_VESK_UTL_IARMWP_XCH_WRITE(IDXC, ncol, nrow, nlay, NDXC, TMPDIR);
    WRITEDXC(F.DXC, IDXC, ncol, nrow, nlay, NDXC, IVDXOPT);
}

// ------------------------------------------------- parameter and meteo files

void VADOREX_PARASIM(const std::string& SOURCE, const std::string& TARGET) {
    ZOR_RF2GV::Settings& s = ZOR_RF2GV::S();
    int in = 0, out = 0;
    VESK_UTL::VESK_UTL_OPENASC(in, SOURCE, "R");
    vdx_open_write(out, TARGET);
    for (;;) {
        std::string line;
        if (fio::unit(in).read_record(line) != 0) break;
        if (line.size() > 256) line.resize(256);
        std::string key = trim(line);
        std::transform(key.begin(), key.end(), key.begin(), [](unsigned char ch) { return std::tolower(ch); });
        if (key.compare(0, 14, "unsa_svat_path") == 0) {
            const std::size_t eq = line.find('=');
            if (eq != std::string::npos) {
                const std::string value = vdx_first_item(line.substr(eq + 1));
                // An empty folder would become the run file's own folder
                // without anyone noticing: refuse it.
                if (value.empty()) vdx_error("unsa_svat_path without a folder in " + trim(SOURCE));
                line = line.substr(0, eq + 1) + " \"" + vdx_absolute(value) + "\"";
            }
        } else if (key.find("tervik_opt") != std::string::npos) {
            continue;
        }
        std::string t = line;
        while (!t.empty() && t.back() == ' ') t.pop_back();
        fio::write_line(out, t);
    }
    fio::close(in);

    int icol1 = 0, icol2 = 0, irow1 = 0, irow2 = 0;
    window_of_interest(s.XEDGE, s.YEDGE, s.NCOL, s.NROW, s.XMIN, s.YMIN, s.XMAX, s.YMAX, icol1, icol2, irow1, irow2);
    auto f2 = [](double v) { return trim(VESK_UTL::VESK_UTL_DTOS(v, "F", 2)); };
    const std::string pre = "      ";
    fio::write_line(out, "*");
    fio::write_line(out, "*  Parameters for VGF output");
    fio::write_line(out, "*");
    fio::write_line(out, "      tervik_opt             =     -1    ! tervik output file");
    fio::write_line(out, "      vgf_per                =      1    ! Writing VGF files");
    fio::write_line(out, pre + "vgf_xmin                =      " + f2(s.XMIN));
    fio::write_line(out, pre + "vgf_ymin                =      " + f2(s.YMIN));
    fio::write_line(out, pre + "vgf_dx                  =      " + f2(s.CSIZE));
    fio::write_line(out, pre + "vgf_dy                  =      " + f2(s.CSIZE));
    fio::write_line(out, pre + "vgf_ncol                =      " + std::to_string(icol2 - icol1 + 1));
    fio::write_line(out, pre + "vgf_nrow                =      " + std::to_string(irow2 - irow1 + 1));
    fio::write_line(out, pre + "vgf_sx                  =      0");
    fio::write_line(out, pre + "vgf_sy                  =      0");
    fio::write_line(out, pre + "vgf_nodata              =      " + f2(-9999.0));
    fio::close_or_stop(out);
}

void VADOREX_METEGRID1(const std::string& SOURCE, const std::string& TARGET) {
    int in = 0, out = 0;
    VESK_UTL::VESK_UTL_OPENASC(in, SOURCE, "R");
    vdx_open_write(out, TARGET);
    for (;;) {
        std::string line;
        if (fio::unit(in).read_record(line) != 0) break;
        if (line.size() > 1024) line.resize(1024);
        if (trim(line).empty()) continue;
        std::array<std::string, 11> f;
        f.fill("NoValue");
        const std::vector<std::string> items = vdx_items(line);
        for (std::size_t i = 0; i < items.size() && i < f.size(); ++i) f[i] = items[i];
        for (int i = 2; i <= 3; ++i) f[static_cast<std::size_t>(i)] = vdx_absolute(f[static_cast<std::size_t>(i)]);
        std::string rec;
        for (int i = 0; i < 11; ++i) {
            std::string v = trim(f[static_cast<std::size_t>(i)]);
            if (i >= 2) v = "\"" + v + "\"";
            if (i <= 9) v += ",";
            rec += v;
        }
        if (rec.size() > 1024) rec.resize(1024);
        fio::write_line(out, rec);
    }
    fio::close(in);
    fio::close_or_stop(out);
}

void VADOREX_METEGRID2(const std::string& FOLDER) {
    const std::string list = trim(FOLDER) + "mete_grid.inp";
    if (!fio::exists(list)) return;
    int iu = 0;
    VESK_UTL::VESK_UTL_OPENASC(iu, list, "R");
    std::string line;
    const int ios = fio::unit(iu).read_record(line);
    fio::close(iu);
    const std::vector<std::string> items = vdx_items(line);
    if (ios != 0 || items.size() < 4) {
        vdx_error("Cannot read the first record of " + list + " (a time, a year and two grid files)");
    }
    const std::string& prec = items[2];
    const std::string& etref = items[3];
    VADOREX_METEGRID_INP(trim(prec), trim(FOLDER) + "svat2PrecGrid.inp");
    VADOREX_METEGRID_INP(trim(etref), trim(FOLDER) + "svat2EtrefGrid.inp");
}

void VADOREX_METEGRID_INP(const std::string& GRIDFILE, const std::string& MAPFILE) {
    ZOR_RF2GV::Settings& s = ZOR_RF2GV::S();
    int iu = 0;
    VESK_UTL::VESK_UTL_OPENASC(iu, GRIDFILE, "R");
    std::array<std::string, 6> key;
    std::array<double, 6> val{};
    for (std::size_t i = 0; i < 6; ++i) {
        std::string line;
        if (fio::unit(iu).read_record(line) != 0) fio::fatal(iu, "end of file in the grid header");
        if (fio::read_list(line, {&key[i], &val[i]}) != 0) fio::fatal(iu, "cannot read the grid header");
    }
    const int ncolg = static_cast<int>(val[0]);
    const int nrowg = static_cast<int>(val[1]);
    double xll = val[2], yll = val[3];
    const double cs = val[4];
    std::string k3 = key[2], k4 = key[3];
    VESK_UTL::VESK_UTL_S_CAP(k3, "U");
    VESK_UTL::VESK_UTL_S_CAP(k4, "U");
    if (trim(k3) == "XLLCENTER") xll -= cs / 2.0;
    if (trim(k4) == "YLLCENTER") yll -= cs / 2.0;
    const double xur = xll + ncolg * cs, yur = yll + nrowg * cs;

    vesk::Array<int, 2> pdelr, pdelc;
    // The grid file stays open over the overlay so that a grid short of the
    // model is reported with its name.
    VESK_UTL::VESK_UTL_SCALE1PDELRC(xll, yll, xur, yur, s.YEDGE, s.XEDGE, pdelr, pdelc, s.NROW, s.NCOL, cs, nrowg,
                                    ncolg, iu, 0, 0);
    fio::close(iu);
    auto pair = [](const vesk::Array<int, 2>& p, int i, int k) { return p(k, p(1, i) < 0 ? -p(1, i) : i); };

    int out = 0;
    vdx_open_write(out, MAPFILE);
    int unit = 0;
    for (int r = 1; r <= s.NROW; ++r) {
        for (int c = 1; c <= s.NCOL; ++c) {
            const VDXCELLREC& cell = vdxcell(c, r);
            if (cell.BND <= 0) continue;
            const double A = (s.XEDGE[static_cast<std::size_t>(c)] - s.XEDGE[static_cast<std::size_t>(c - 1)]) *
                             (s.YEDGE[static_cast<std::size_t>(r - 1)] - s.YEDGE[static_cast<std::size_t>(r)]);
            const std::string rec_tail = vdx_fmt("(2I10,10X,2I10)", {pair(pdelc, r, 1), pair(pdelr, c, 1),
                                                                      pair(pdelc, r, 2), pair(pdelr, c, 2)});
            if (A - cell.WTA - cell.UBA > 0.0) fio::write_line(out, vdx_fmt("(I10)", {++unit}) + rec_tail);
            if (std::min(A, cell.UBA) > 0.0) fio::write_line(out, vdx_fmt("(I10)", {++unit}) + rec_tail);
        }
    }
    fio::close_or_stop(out);
}

bool VADOREX_DEBUG(const std::vector<float>& ARRAY, VESK_VGF::VGFOBJECT& GRID, const std::string& NAME) {
    ZOR_RF2GV::Settings& s = ZOR_RF2GV::S();
    if (!GRID.X.allocated() && !VESK_VGF::VGFALLOCATEX(GRID)) return false;
    for (int r = 1; r <= s.NROW; ++r) {
        for (int c = 1; c <= s.NCOL; ++c) {
            GRID.X(c, r) = static_cast<double>(
                ARRAY[static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(s.NCOL) + static_cast<std::size_t>(c - 1)]);
        }
    }
    std::string dir = trim(s.OUTDIR);
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
    std::string name = dir + "debug/" + NAME;
    OSD_S_FILENAME(name);
    VESK_UTL::VESK_UTL_CREATEDIR(dir + "debug");
    return VESK_VGF::VGFWRITE(GRID, name);
}

// ------------------------------------------------------------------ generator

namespace {

// What the block's entry lines give: factor, impulse, constant, file name
// and whether a file is given (1..kEntries); NODATA is the no-data value of
// each map as read.
struct VdxEntries {
    std::array<double, kEntries + 1> FCT{}, IMP{}, CONST{}, NODATA{};
    std::array<std::string, kEntries + 1> FNAME;
    std::array<int, kEntries + 1> ICONST{};
};

// The entry of the k-th entry line: with the point file of artificial
// recharge (IARMWP 1) the lines of entries 8 and 9 are one.
int vdx_entry_of(int k) { return (ZOR_RF2GV::S().IARMWP == 1 && k >= 9) ? k + 1 : k; }

// The unit files the generator writes, opened in this order.
void vdx_open_unit_files(UnitFiles& F, const std::string& VDXDIR, const std::string& DXCFILE) {
    vdx_open_write(F.ROFF, VDXDIR + "svat2swnr_roff.inp");
    vdx_open_write(F.AREA, VDXDIR + "area_svat.inp");
    vdx_open_write(F.SCAP, VDXDIR + "scap_svat.inp");
    vdx_open_write(F.GRV2SVAT, VDXDIR + "grv2svat.inp");
    vdx_open_write(F.DXC, DXCFILE);
    vdx_open_write(F.GRVTVK, VDXDIR + "GRV-TVK.TXT");
    vdx_open_write(F.SEL, VDXDIR + "sel_svat_bda.inp");
    vdx_open_write(F.INFI, VDXDIR + "infi_svat.inp");
    vdx_open_write(F.VGF, VDXDIR + "vgf_svat.inp");
    vdx_open_write(F.USCL, VDXDIR + "uscl_svat.inp");
}

void vdx_read_entries(VdxEntries& V, int nread) {
    for (int k = 1; k <= nread; ++k) {
        const int e = vdx_entry_of(k);
        std::string line;
        if (!ZOR_RF2GV::READLINE(line)) ZOR_RF2GV::RFERROR("The run file ends inside the GRS block");
        master("");
        master("Allocating " + std::string(kVdxEntries[static_cast<std::size_t>(e - 1)].label));
        ZOR_RF2GV::Entry en;
        ZOR_RF2GV::RF2GV_READ_VGF(line, 0, ZOR_RF2GV::GRS, en);
        V.FCT[e] = en.FCT;
        V.IMP[e] = en.IMP;
        V.CONST[e] = en.CNST;
        V.FNAME[e] = trim(en.WORD);
        V.ICONST[e] = en.IOS;
    }
}

// Every entry's map on the model grid, a constant or a raster scaled to
// the grid, with its factor and impulse, into VDXCELL.
void vdx_fill_maps(VdxEntries& V, VESK_VGF::VGFOBJECT& GRID, int nread) {
    ZOR_RF2GV::Settings& s = ZOR_RF2GV::S();
    const int ncol = s.NCOL, nrow = s.NROW;
    std::vector<double> work(VDXCELL.size());
    for (int k = 1; k <= nread; ++k) {
        const int e = vdx_entry_of(k);
        const VdxEntryDef& def = kVdxEntries[static_cast<std::size_t>(e - 1)];
        if (s.IARMWP == 1 && (e == 8 || e == 9)) continue;
        V.NODATA[e] = -999.99;
        if (V.ICONST[e] == 0) {
            std::fill(work.begin(), work.end(), V.CONST[e]);
        } else {
            VESK_UTL::VESK_UTL_PRINTTEXT(V.FNAME[e], 1);
            if (!VESK_VGF::VGFREAD(VGFMODULE::VGFSOURCE, V.FNAME[e], 0)) vdx_error("vgfread " + V.FNAME[e]);
            VESK_VGF::VGFNULLIFY(VGFMODULE::VGFMODEL);
            VESK_VGF::VGFCOPY(GRID, VGFMODULE::VGFMODEL);
            VESK_VGF::VGFDEALLOCATEX(VGFMODULE::VGFMODEL);
            VGFMODULE::VGFMODEL.NODATA = V.NODATA[e];
            if (!VESK_VGF::VGFREADSCALE(VGFMODULE::VGFSOURCE, VGFMODULE::VGFMODEL, def.up, def.down)) {
                vdx_error("vgfreadscale " + V.FNAME[e]);
            }
            V.NODATA[e] = VGFMODULE::VGFMODEL.NODATA;
            for (int r = 1; r <= nrow; ++r) {
                for (int c = 1; c <= ncol; ++c) {
                    work[static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(ncol) +
                         static_cast<std::size_t>(c - 1)] = VGFMODULE::VGFMODEL.X(c, r);
                }
            }
            const int iu = VGFMODULE::VGFSOURCE.IU;
            VESK_VGF::VGFDEALLOCATE(VGFMODULE::VGFSOURCE);
            VESK_VGF::VGFDEALLOCATEX(VGFMODULE::VGFMODEL);
            if (iu > 0 && fio::is_open(iu)) fio::close(iu);
        }
        VESK_UTL::VESK_UTL_APPLYFCT_D(work, V.NODATA[e], nrow, ncol, V.FCT[e], V.IMP[e]);
        for (std::size_t i = 0; i < work.size(); ++i) vdx_set(VDXCELL[i], e, work[i]);
    }
}

// The urban and wetted areas of every cell fitted to its area and to the
// maps that a part of it needs.
void vdx_fit_areas(const VdxEntries& V) {
    ZOR_RF2GV::Settings& s = ZOR_RF2GV::S();
    const int ncol = s.NCOL, nrow = s.NROW;
    const auto& NODATA = V.NODATA;
    for (int r = 1; r <= nrow; ++r) {
        for (int col = 1; col <= ncol; ++col) {
            VDXCELLREC& c = vdxcell(col, r);
            const double A = (s.XEDGE[static_cast<std::size_t>(col)] - s.XEDGE[static_cast<std::size_t>(col - 1)]) *
                             (s.YEDGE[static_cast<std::size_t>(r - 1)] - s.YEDGE[static_cast<std::size_t>(r)]);
            if (c.PDU == NODATA[12]) c.UBA = 0.0;
            if (c.UBA > 0.0 && (c.PDU == NODATA[12] || c.OFU == NODATA[14] || c.ONU == NODATA[16] ||
                                c.QIU == NODATA[18])) {
                c.UBA = 0.0;
            }
            if (c.PDR == NODATA[13]) c.WTA = A;
            const double R = A - c.WTA - c.UBA;
            if (R > 0.0 && (c.PDR == NODATA[13] || c.OFR == NODATA[15] || c.ONR == NODATA[17] ||
                            c.QIR == NODATA[19])) {
                c.WTA = R;
            }
        }
    }
}

// No-data values on active cells stop the generator, counted per map.
void vdx_check_gaps(const VdxEntries& V) {
    ZOR_RF2GV::Settings& s = ZOR_RF2GV::S();
    const auto& NODATA = V.NODATA;
    // Gaps on active cells.
    std::array<int, kEntries + 1> NNODATA{};
    for (const VDXCELLREC& c : VDXCELL) {
        if (c.BND <= 0) continue;
        for (int e = 2; e <= kEntries; ++e) {
            if (e == 20) continue;
            if ((e == 8 || e == 9) && s.IARMWP != 0) continue;
            if ((e == 12 || e == 16 || e == 18) && !(c.UBA > 0.0)) continue;
            if (vdx_get(c, e) == NODATA[e]) ++NNODATA[e];
        }
    }
    int total = 0;
    for (int n : NNODATA) total += n;
    if (total > 0) {
        VESK_UTL::VESK_UTL_PRINTTEXT("NodataValues on active modelcells found in :", 1);
        for (int e = 2; e <= kEntries; ++e) {
            if (e == 20) continue;
            VESK_UTL::VESK_UTL_PRINTTEXT(
                std::string(kVdxEntries[static_cast<std::size_t>(e - 1)].check) + std::to_string(NNODATA[e]), 1);
        }
        vdx_error("Process stopped!");
    }
}

// Sides of the window inside the extent: their outer cells are fixed heads
// of the flow model and carry no unit.
void vdx_window_sides() {
    ZOR_RF2GV::Settings& s = ZOR_RF2GV::S();
    const int ncol = s.NCOL, nrow = s.NROW;
    for (int side = 0; side < 4; ++side) {
        if (s.IBNDEDGE[static_cast<std::size_t>(side)] != 0) continue;
        for (int r = 1; r <= nrow; ++r) {
            for (int col = 1; col <= ncol; ++col) {
                const bool outer = (side == 0 && col == 1) || (side == 1 && r == nrow) || (side == 2 && col == ncol) ||
                                   (side == 3 && r == 1);
                if (outer && vdxcell(col, r).BND > 0) vdxcell(col, r).BND = -1;
            }
        }
    }
}

// Every map as a debug raster.
void vdx_debug_maps(VESK_VGF::VGFOBJECT& GRID) {
    std::vector<float> a(VDXCELL.size());
    for (int e = 1; e <= kEntries; ++e) {
        for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<float>(vdx_get(VDXCELL[i], e));
        if (!VADOREX_DEBUG(a, GRID, kVdxEntries[static_cast<std::size_t>(e - 1)].debug)) {
            vesk::stop(1);
        }
    }
}

// The block's remaining lines name input files of the unsaturated zone:
// the parameter and meteorological grid files are converted, the others
// copied into its folder.
void vdx_copy_inputs(int nlines, const std::string& VDXDIR) {
    ZOR_RF2GV::Settings& s = ZOR_RF2GV::S();
    for (int k = 23 - s.IARMWP; k <= nlines; ++k) {
        std::string line;
        if (!ZOR_RF2GV::READLINE(line)) ZOR_RF2GV::RFERROR("The run file ends inside the GRS block");
        VESK_UTL::VESK_UTL_STRING(line);
        std::string name = vdx_first_item(line);
        if (name.empty()) name = trim(line);
        VESK_UTL::VESK_UTL_FILENAME(name);
        VESK_UTL::VESK_UTL_MODEL1CHECKFNAME(name, 0);
        std::string up = name;
        VESK_UTL::VESK_UTL_S_CAP(up, "U");
        if (up.find("METE_GRID.INP") != std::string::npos) {
            VADOREX_METEGRID1(name, VDXDIR + "mete_grid.inp");
        } else if (up.find("PARA_SIM.INP") != std::string::npos) {
            VADOREX_PARASIM(name, VDXDIR + "para_sim.inp");
        } else {
            master("Copying file \"" + name + "\" ...");
            std::string from = name;
            OSD_S_FILENAME(from);
            const std::string leaf = std::filesystem::path(from).filename().string();
            std::error_code ec;
            std::filesystem::copy_file(from, VDXDIR + leaf, std::filesystem::copy_options::overwrite_existing, ec);
        }
    }
}

}  // namespace

void RF2GV_VADOREX(std::string& DXCFILE, VESK_VGF::VGFOBJECT& GRID, int IVDXOPT) {
    ZOR_RF2GV::Settings& s = ZOR_RF2GV::S();
    RF::Module& m = RF::M();
    const int nlines = s.NLINES;
    if (nlines == 0) return;
    if (s.mdl(ZOR_RF2GV::GRS).ACT == 0) {
        std::string skip;
        for (int i = 0; i < nlines; ++i) ZOR_RF2GV::READLINE(skip);
        return;
    }

    const std::string base = trim(m.RESULTDIR);
    const std::string sub = trim(s.SUBMODELNAME);
    std::string TMPDIR = sub.empty() ? base + "/gv2005_tmp/" : base + "/" + sub + "/gv2005_tmp/";
    std::string VDXDIR = sub.empty() ? base + "/vadorex/" : base + "/" + sub + "/vadorex/";
    OSD_S_FILENAME(TMPDIR);
    OSD_S_FILENAME(VDXDIR);
    VESK_UTL::VESK_UTL_CREATEDIR(TMPDIR);
    VESK_UTL::VESK_UTL_CREATEDIR(VDXDIR);
    DXCFILE = trim(TMPDIR) + trim(m.MODELNAME) + ".dxc";
    if (!VUV7MPIMASTER()) return;

    if (nlines < kEntries) {
        vdx_error("Vadorex needs " + std::to_string(kEntries) + " files, now reading is " + std::to_string(nlines));
    }
    master("");
    master("Constructing Vadorex input files ...");
    master("");

    const int ncol = s.NCOL, nrow = s.NROW;
    VdxEntries V;
    VDXNCOL = ncol;
    VDXCELL.assign(static_cast<std::size_t>(std::max(ncol, 0)) * static_cast<std::size_t>(std::max(nrow, 0)),
                   VDXCELLREC{});

    UnitFiles F;
    vdx_open_unit_files(F, VDXDIR, DXCFILE);
    const int nread = kEntries - s.IARMWP;
    vdx_read_entries(V, nread);
    vdx_fill_maps(V, GRID, nread);
    const int pwtact = s.mdl(ZOR_RF2GV::PWT).ACT;
    if (pwtact != 1) {
        for (VDXCELLREC& c : VDXCELL) c.PWT = V.NODATA[20];
    }
    vdx_fit_areas(V);
    vdx_check_gaps(V);
    vdx_window_sides();
    UnitGrid G;
    G.NCOL = ncol;
    G.NROW = nrow;
    G.NLAY = s.NLAY;
    G.XEDGE = s.XEDGE;
    G.YEDGE = s.YEDGE;
    G.XMIN = s.XMIN;
    G.YMIN = s.YMIN;
    G.XMAX = s.XMAX;
    G.YMAX = s.YMAX;
    G.IARMWP = s.IARMWP;
    G.PWTACT = pwtact;
    G.PWTNODATA = V.NODATA[20];
    if (s.IARMWP == 1) G.VPFFILE = V.FNAME[8];
    VADOREX_EXPORT4(G, F, IVDXOPT, TMPDIR);

    if (s.IDEBUG == 1) vdx_debug_maps(GRID);
    for (int u : {F.AREA, F.SEL, F.ROFF, F.SCAP, F.GRV2SVAT, F.GRVTVK, F.INFI, F.USCL, F.VGF}) fio::close_or_stop(u);

    vdx_copy_inputs(nlines, VDXDIR);
    VADOREX_METEGRID2(VDXDIR);
    VDXCELL.clear();
    master("Finished processing Vadorex ...");
}

}  // namespace ZOR_VADOREX

namespace RF2GV_MODULE {

void ALLOCDXC(int IFLAG) {
    Module& m = M();
    if (IFLAG == 1) {
        m.NAM.pck(kDxc).IACT = true;
        m.DXC.IBUDLAY.assign(static_cast<std::size_t>(std::max(m.NLAY, 0)), 0);
        m.DXC.NBUDLAY = 0;
        return;
    }
    m.DXC.IBUDLAY.clear();
}

}  // namespace RF2GV_MODULE
