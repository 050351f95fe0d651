#include "prnvgf.hpp"
#include "prnvgf_cells.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "convt.hpp"
#include "crop_growth.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "mpi/vuv7mpi.hpp"
#include "osd_open.hpp"
#include "tvk_data.hpp"
#include "tvk_msg.hpp"
#include "unsatb.hpp"
#include "vdx1var.hpp"
#include "vesk_stop.hpp"
#include "vesk_utl_path.hpp"
#include "vesk_vgf_lib.hpp"
#include "vuv7mpi_part.hpp"

namespace vdx {

PRNVGF_T& prnvgf() {
    static PRNVGF_T s;
    return s;
}

VGFCROPSOURCE& vgfcropsource() {
    static VGFCROPSOURCE s;
    return s;
}

namespace {

std::string prnvgf_trim(std::string_view s) {
    const auto e = s.find_last_not_of(' ');
    return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

// The first blank-delimited word of a folder entry, at most 32 characters:
// what a list-directed read of the entry gives for the plain paths the
// start-up stores.
std::string prnvgf_first_word(std::string_view s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    const auto e = s.find(' ', b);
    std::string w(s.substr(b, e == std::string_view::npos ? std::string_view::npos : e - b));
    if (w.size() > 32) w.resize(32);
    return w;
}

// A line to the console and to the SVAT log; used before the start-up stops.
void prnvgf_con_svatlog(const std::string& text) {
    con_line(text);
    unit_line(tvkctrl().LUNINFOSVAT, text);
}

[[noreturn]] void prnvgf_stop_svatlog(const std::string& text) {
    prnvgf_con_svatlog(text);
    const int u = tvkctrl().LUNINFOSVAT;
    if (u > 0 && fio::is_open(u)) fio::close(u);
    vesk::stop(1, "");
}

}  // namespace

namespace prnvgf_detail {

void prnvgf_fill_nodata() {
    PRNVGF_T& g = prnvgf();
    std::fill_n(g.VGF_VAR.data(), g.VGF_VAR.size(), tvkctrl().VGFNODATA);
}

}  // namespace prnvgf_detail

namespace {

using prnvgf_detail::SvatCells;
using prnvgf_detail::prnvgf_fill_nodata;

// Widths (or heights) of the clipped grid as the raster library wants them:
// one value for an equidistant grid, else the leading n values.
std::span<const double> prnvgf_sizes(const vesk::Array<double, 1>& a, int n) {
    const auto len = static_cast<std::size_t>(a.size());
    return {a.data(), len == 1 ? std::size_t{1} : std::min(len, static_cast<std::size_t>(std::max(n, 0)))};
}

// Clips one axis of the grid to [lo, hi]. FROM_END: the origin lies at the
// far end of the axis (rows count southward from the top, the origin is the
// south edge).
void prnvgf_clip_axis(vesk::Array<double, 1>& sz, double& origin, int& n, int lo, int hi, bool from_end,
                      const char* axis) {
    const int nsz = static_cast<int>(sz.size());
    if (nsz == 1) {
        origin += static_cast<double>(from_end ? n - hi : lo - 1) * sz(1);
    } else {
        if (from_end) {
            for (int j = hi + 1; j <= std::min(n, nsz); ++j) origin += sz(j);
        } else {
            for (int j = 1; j <= lo - 1 && j <= nsz; ++j) origin += sz(j);
        }
        for (int j = 1; j <= hi - lo + 1; ++j) {
            const int old = j + lo - 1;
            if (old > nsz) {
                con_line("");
                con_line(std::string("error in para_sim.inprelated to non-uniform ") + axis + "-gridcells" +
                         fmt1("I10", j) + fmt1("I10", old) + fmt1("I10", nsz));
                vesk::stop(1, "");
            }
            sz(j) = sz(old);
        }
    }
    n = hi - lo + 1;
}

std::string prnvgf_date() {
    const TVKCTRL_T& c = tvkctrl();
    std::string d = fmt1("I4", c.IYEAROUT) + fmt1("I2.2", c.IMONTH) + fmt1("I2.2", c.IDAYMON);
    // The threshold is the single-precision 0.9999, a hair below 0.9999: a
    // step of exactly 0.9999 d is dated by the day.
    if (c.DTGW <= static_cast<double>(0.9999f))
        d += fmt1("I2.2", c.IHOUR) + fmt1("I2.2", c.IMIN) + fmt1("I2.2", c.ISEC);
    return d;
}

void prnvgf_set_write_mode() {
    bool par = false;
    VUV7MPIACTIVE(par);
    const bool has = tvkvar().NUK != 0;
    if (par && VUV7MPIMASTERWRITE())
        VESK_VGF::VGFWRITEMODE = has ? VESK_VGF::VGFMERGEMODE : -VESK_VGF::VGFMERGEMODE;
    else
        VESK_VGF::VGFWRITEMODE = has ? 2 : 0;
}

std::span<const double> prnvgf_x() {
    const PRNVGF_T& g = prnvgf();
    return {g.VGF_X.data(), static_cast<std::size_t>(g.VGF_X.size())};
}

// Writes VGF_X as FNAME; RANGE, when given, is the range of VGF_X taken
// beforehand.
void prnvgf_write_one(const std::string& fname, const std::string& comment, const std::string& varpath,
                      const VESK_VGF::VGFRANGE* range = nullptr) {
    const TVKCTRL_T& c = tvkctrl();
    prnvgf_set_write_mode();
    const std::span<const double> x = prnvgf_x();
    const std::span<const double> sx = prnvgf_sizes(c.VGFSX, c.VGFNCOL), sy = prnvgf_sizes(c.VGFSY, c.VGFNROW);
    const bool ok = range != nullptr
                        ? VESK_VGF::VGFWRITE_WRAPPER(*range, c.VGFNCOL, c.VGFNROW, x, sx, sy, c.VGFXMIN, c.VGFYMIN,
                                                     c.VGFNODATA, comment, fname)
                        : VESK_VGF::VGFWRITE_WRAPPER(c.VGFNCOL, c.VGFNROW, x, sx, sy, c.VGFXMIN, c.VGFYMIN,
                                                     c.VGFNODATA, comment, fname);
    if (!ok) {
        std::string p = varpath;
        p.resize(32, ' ');
        const std::string l = fio::list_record({std::string("Error in writing VGF"), p});
        con_line(l);
        unit_line(c.LUNINFO, l);
        log_flush();
    }
}

// VGF_X = the layer-1 area of every cell, the raster of the area files.
void prnvgf_fill_area() {
    PRNVGF_T& g = prnvgf();
    const TVKCTRL_T& c = tvkctrl();
    for (int r = 1; r <= c.VGFNROW; ++r)
        for (int cc = 1; cc <= c.VGFNCOL; ++cc) g.VGF_X(cc, r) = static_cast<double>(g.VGF_AREA(cc, r, 1));
}

// PRNVGFWRITE; AREA, when given, says VGF_X holds the area raster already,
// with that range (and those 4-byte values).
void prnvgf_write(int KVAR, int IVAR, int IOPT, const VESK_VGF::VGFRANGE* area);

}  // namespace

// The crop model's own key table names the crop variables.
const std::string& VGF_CROPNAME(int m) {
    static const std::array<std::string, NCROPVGF> n = [] {
        std::array<std::string, NCROPVGF> a;
        for (int k = 0; k < NCROPVGF; ++k) a[static_cast<std::size_t>(k)] = crop_key_table()[static_cast<std::size_t>(k)].name;
        return a;
    }();
    return n.at(static_cast<std::size_t>(m - 1));
}
const std::string& VGF_CROPUNIT(int m) {
    static const std::array<std::string, NCROPVGF> u = [] {
        std::array<std::string, NCROPVGF> a;
        for (int k = 0; k < NCROPVGF; ++k) a[static_cast<std::size_t>(k)] = crop_key_table()[static_cast<std::size_t>(k)].unit;
        return a;
    }();
    return u.at(static_cast<std::size_t>(m - 1));
}

namespace {

// The grid cell of every SVAT from vgf_svat.inp, (3I10) records of the
// SVAT's number, row and column read a field at a time; the crop cell only
// where the SVAT has a crop. A SVAT this process does not hold has no cell.
void prnvgf_read_cells() {
    PRNVGF_T& g = prnvgf();
    const TVKCTRL_T& c = tvkctrl();
    const TVKVAR_T& v = tvkvar();
    const VDX1VAR_T& x = vdx1var();
    const int u = IGETUNIT(1001, 10000);
    if (u <= 0 || OSD_OPEN2(u, 1, "vgf_svat.inp", "OLD,FORMATTED,SEQUENTIAL,SHARED") != 0)
        prnvgf_stop_svatlog(" File vgf_svat.inp needed for vgf_par=1");
    std::string spill;
    std::string_view line;
    fio::Unit& in = fio::unit(u);
    while (in.read_record_view(line, spill) == 0) {
        std::array<std::int32_t, 3> rec{};
        // A record that does not read would end the cells there: the SVATs
        // after it would be missing from every raster.
        if (!fio::read_int_fields(line, 10, rec)) {
            const std::string why = record_fault("vgf_svat.inp", in.record_number(), line, "(3I10)",
                                                 {"SVAT number", "row", "column"});
            fio::close(u);
            prnvgf_stop_svatlog(why);
        }
        const int e = rec[0], y = rec[1], xc = rec[2];
        // Numbers outside the SVAT range cannot be placed; they are skipped.
        if (e < 0 || e > v.NXKREC) continue;
        // Row 0 is a SVAT without a cell; a cell needs a row and a column
        // of 1 or more, or the window of the grids would start before its
        // first cell.
        if (y < 0 || (y > 0 && xc < 1)) {
            const std::string where = ", in vgf_svat.inp, record " + std::to_string(fio::unit(u).record_number());
            fio::close(u);
            prnvgf_stop_svatlog(y < 0 ? " vgf-ROW-id of svat= " + fmt1("I10", e) + " is below 0" + where
                                      : " vgf-COL-id of svat= " + fmt1("I10", e) + " is below 1 in a row of the grid" +
                                            where);
        }
        g.VGF_IYE(e) = y;
        g.VGF_IXE(e) = xc;
        const int k = (v.KMAP.allocated() && e >= 1 && e <= v.KMAP.size()) ? v.KMAP(e) : 0;
        if (k < 1) {
            g.VGF_IXE(e) = 0;
            g.VGF_IYE(e) = 0;
            g.VGF_CRPE(e) = 0;
            continue;
        }
        if (x.QINFSV(k) > 1.0e-6f) {
            g.VGF_CRPE(e) = y;
            if (y > c.VGFNROW)
                prnvgf_stop_svatlog(" vgf-ROW-id of svat= " + fmt1("I10", e) + " is greater than vgf_nrow");
            if (xc > c.VGFNCOL)
                prnvgf_stop_svatlog(" vgf-COL-id of svat= " + fmt1("I10", e) + " is greater than vgf_ncol");
        } else {
            g.VGF_CRPE(e) = 0;
        }
    }
    fio::close(u);
}

// The grid clipped to the bounding box of the cells that hold SVATs of this
// process, and the SVATs' cells counted from its corner.
void prnvgf_clip_to_svats() {
    PRNVGF_T& g = prnvgf();
    TVKCTRL_T& c = tvkctrl();
    const TVKVAR_T& v = tvkvar();
    int cmin = 1000000000, cmax = 0, rmin = 1000000000, rmax = 0;
    for (int i = 1; i <= v.NUK; ++i) {
        const int e = v.EK(i);
        if (g.VGF_IYE(e) == 0) continue;
        cmin = std::min(cmin, g.VGF_IXE(e));
        cmax = std::max(cmax, g.VGF_IXE(e));
        rmin = std::min(rmin, g.VGF_IYE(e));
        rmax = std::max(rmax, g.VGF_IYE(e));
    }
    // Without SVATs in any cell the box would be empty: the process gets the
    // same small placeholder grid as a process without SVATs, which no
    // raster is written for.
    if (v.NUK < 1 || cmax == 0) {
        cmin = rmin = 1;
        cmax = rmax = 2;
    }
    for (int i = 1; i <= v.NUK; ++i) {
        const int e = v.EK(i);
        if (g.VGF_IYE(e) == 0) continue;
        g.VGF_IXE(e) -= cmin - 1;
        g.VGF_IYE(e) -= rmin - 1;
    }
    prnvgf_clip_axis(c.VGFSX, c.VGFXMIN, c.VGFNCOL, cmin, cmax, false, "x");
    prnvgf_clip_axis(c.VGFSY, c.VGFYMIN, c.VGFNROW, rmin, rmax, true, "y");
}

// The area of every cell and layer, of all its SVATs and of those with a
// crop, and each SVAT's fraction of it.
void prnvgf_area_fractions() {
    PRNVGF_T& g = prnvgf();
    const TVKVAR_T& v = tvkvar();
    const VDX1VAR_T& x = vdx1var();
    const SvatCells cell_of;
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 1; i <= v.NUK; ++i) {
            int cc = 0, r = 0, l = 0;
            if (!cell_of(i, cc, r, l)) continue;
            const bool crop = g.VGF_CRPE(v.EK(i)) != 0;
            if (pass == 0) {
                g.VGF_AREA(cc, r, l) += x.AREASV(i);
                if (crop) g.VGF_AREAC(cc, r, l) += x.AREASV(i);
            } else {
                const float a = g.VGF_AREA(cc, r, l), ac = g.VGF_AREAC(cc, r, l);
                g.VGF_FRAC(i) = a > 0.0f ? x.AREASV(i) / a : 0.0f;
                if (crop) g.VGF_FRACC(i) = ac > 0.0f ? x.AREASV(i) / ac : 0.0f;
            }
        }
    }
}

// The folder of every selected key, with its area raster, and those of the
// selected crop variables.
void prnvgf_key_folders() {
    PRNVGF_T& g = prnvgf();
    const TVKCTRL_T& c = tvkctrl();
    const KEYTAB_T& t = keytab();
    // Every selected key gets the same area raster: it is built, its range
    // taken and its values converted to 4-byte reals once, then written to
    // each key's files.
    prnvgf_fill_area();
    VESK_VGF::VGFRANGE area = VESK_VGF::VGFVALUERANGE(prnvgf_x(), c.VGFNODATA);
    const std::span<const double> ax = prnvgf_x();
    const std::vector<float> af(ax.begin(), ax.end());
    area.F4 = af;
    std::error_code ec;
    for (int k = 1; k <= t.NKEYVAR && k <= MAXKEYVAR; ++k) {
        const auto ks = static_cast<std::size_t>(k - 1);
        const int sel = t.KEYSEL[ks];
        if (sel <= 0) continue;
        const std::string n = prnvgf_trim(t.KEYVAR[ks]);
        g.VGF_DIR[ks] = (g.VGF_BDG[ks] == -1 ? "./bdg" : "./vdx_") + n;
        if (sel == 1 || sel == 3) {
            std::filesystem::create_directories(fio::normalize_path(g.VGF_DIR[ks]), ec);
            prnvgf_write(1, k, 0, &area);
        }
        if (sel >= 2) {
            std::filesystem::create_directories(fio::normalize_path(g.VGF_DIR[ks] + "m3"), ec);
            prnvgf_write(1, k, -1, &area);
        }
    }
    if (c.VEGETATION_MDL > 1) {
        for (int m = 1; m <= NCROPVGF; ++m) {
            const auto ms = static_cast<std::size_t>(m - 1);
            // Every selected key gets its folder, whatever digit selects it.
            if (g.VGF_CRPSEL[ms] <= 0) continue;
            g.VGF_DIRCRP[ms] = "./crv_" + VGF_CROPNAME(m);
            std::filesystem::create_directories(fio::normalize_path(g.VGF_DIRCRP[ms]), ec);
        }
    }
}

}  // namespace

void PRNVGFKEY() {
    PRNVGF_T& g = prnvgf();
    const TVKCTRL_T& c = tvkctrl();
    const TVKVAR_T& v = tvkvar();
    const KEYTAB_T& t = keytab();

    g.VGF_IXE.allocate({0, v.NXKREC});
    g.VGF_IYE.allocate({0, v.NXKREC});
    g.VGF_CRPE.allocate({0, v.NXKREC});
    g.VGF_FRAC.allocate(v.NXK);
    g.VGF_FRACC.allocate(v.NXK);
    g.VGF_WORK.allocate(v.NXK);
    g.VGF_WRITELAY = {false, true};

    // The keys of the water balance, whose rasters go to the budget folders.
    static constexpr std::array<std::string_view, 9> kBudget{"Pm",    "Psgw", "Pssw", "ETact", "decStot",
                                                              "qrun",  "qdr",  "qspgw", "qgrvf"};
    g.VGF_BDG.fill(0);
    for (int k = 1; k <= t.NKEYVAR && k <= MAXKEYVAR; ++k) {
        const std::string n = prnvgf_trim(t.KEYVAR[static_cast<std::size_t>(k - 1)]);
        if (std::find(kBudget.begin(), kBudget.end(), n) != kBudget.end()) g.VGF_BDG[static_cast<std::size_t>(k - 1)] = -1;
    }

    prnvgf_read_cells();
    prnvgf_clip_to_svats();
    g.VGF_X.allocate(c.VGFNCOL, c.VGFNROW);
    g.VGF_VAR.allocate(c.VGFNCOL, c.VGFNROW, {-1, 1});
    g.VGF_AREA.allocate(c.VGFNCOL, c.VGFNROW, {-1, 1});
    g.VGF_AREAC.allocate(c.VGFNCOL, c.VGFNROW, {-1, 1});
    prnvgf_area_fractions();
    prnvgf_key_folders();
}

void PRNVGFVARIXIYLYINIT() {
    PRNVGF_T& g = prnvgf();
    prnvgf_fill_nodata();
    const SvatCells cell_of;
    for (int i = 1, n = tvkvar().NUK; i <= n; ++i) {
        int c = 0, r = 0, l = 0;
        if (!cell_of(i, c, r, l)) continue;
        if (l == -1) {
            g.VGF_VAR(c, r, -1) = 0.0;
        } else {
            g.VGF_VAR(c, r, 0) = 0.0;
            g.VGF_VAR(c, r, 1) = 0.0;
        }
    }
}

void PRNVGF(int ITYPE, int K, int SEL, int N, const vesk::Array<float, 1>& VALUES) {
    if (SEL <= 0) return;
    PRNVGF_T& g = prnvgf();
    PRNVGFVARIXIYLYINIT();
    const SvatCells cell_of;
    for (int i = 1; i <= N; ++i) {
        int c = 0, r = 0, l = 0;
        if (!cell_of(i, c, r, l)) continue;
        g.VGF_VAR(c, r, l) += static_cast<double>(g.VGF_FRAC(i) * VALUES(i));
    }
    PRNVGFWRITE(ITYPE, K, SEL);
}

void PRNVGFWRITE(int KVAR, int IVAR, int IOPT) { prnvgf_write(KVAR, IVAR, IOPT, nullptr); }

namespace {

void prnvgf_write(int KVAR, int IVAR, int IOPT, const VESK_VGF::VGFRANGE* area) {
    PRNVGF_T& g = prnvgf();
    const TVKCTRL_T& c = tvkctrl();
    const KEYTAB_T& t = keytab();
    const bool uz = KVAR == 1;
    const int nmax = uz ? MAXKEYVAR : NCROPVGF;
    std::string varpath, varunit;
    if (IVAR >= 1 && IVAR <= nmax) {
        const auto is = static_cast<std::size_t>(IVAR - 1);
        varpath = prnvgf_first_word(uz ? g.VGF_DIR[is] : g.VGF_DIRCRP[is]);
        varunit = uz ? (IOPT > 0 ? prnvgf_trim(t.KEYUNIT[is]) : std::string("m2")) : VGF_CROPUNIT(IVAR);
    }
    if (varpath.empty()) {
        const std::string l = fio::list_record({std::string("Warning, could not write VGF for variable"), IVAR});
        con_line(l);
        unit_line(c.LUNINFO, l);
        log_flush();
        return;
    }
    const std::string date = prnvgf_date();
    const std::string comment = "Parameter:" + varpath + "\r\nUnits:" + prnvgf_trim(varunit);
    std::string part;
    VUV7MPIPARTSTR(part);
    part = prnvgf_trim(part);
    std::string folder = varpath;
    bool par = false;
    VUV7MPIACTIVE(par);
    if (par) VESK_UTL::VESK_UTL_ABS_PATH(folder);
    // The stem is the folder entry without its leading ".": it starts with
    // the separator.
    const std::string stem = varpath.substr(1);

    if (IOPT <= 0) {
        if (!uz) return;
        if (area == nullptr) prnvgf_fill_area();
        prnvgf_write_one(folder + (IOPT == 0 ? "/area" : "m3/area") + "_L1" + part + ".VGF", comment, varpath, area);
        return;
    }
    if (IOPT > 3) return;
    // Value of a cell: the layer-1 mean plus the layer-0 mean where layer-0
    // SVATs (which start both planes from 0) are present.
    auto value = [&](int cc, int r) {
        double s = g.VGF_VAR(cc, r, 1);
        const double v0 = g.VGF_VAR(cc, r, 0);
        if (std::abs(v0 - c.VGFNODATA) > static_cast<double>(0.001f)) s += v0;
        return s;
    };
    if (IOPT == 1 || IOPT == 3) {
        for (int r = 1; r <= c.VGFNROW; ++r)
            for (int cc = 1; cc <= c.VGFNCOL; ++cc) g.VGF_X(cc, r) = value(cc, r);
        prnvgf_write_one(folder + stem + "_" + date + "_L1" + part + ".VGF", comment, varpath);
    }
    if (IOPT == 2 || IOPT == 3) {
        for (int r = 1; r <= c.VGFNROW; ++r)
            for (int cc = 1; cc <= c.VGFNCOL; ++cc)
                g.VGF_X(cc, r) = value(cc, r) * static_cast<double>(g.VGF_AREA(cc, r, 1));
        prnvgf_write_one(folder + "m3" + stem + "m3_" + date + "_L1" + part + ".VGF", comment, varpath);
    }
}

}  // namespace

void PRNVGFCROP(bool VGF_DAYEND) {
    const TVKCTRL_T& c = tvkctrl();
    if (c.VEGETATION_MDL <= 1 || !VGF_DAYEND) return;
    PRNVGF_T& g = prnvgf();
    const TVKVAR_T& tv = tvkvar();
    const VDX1VAR_T& x = vdx1var();
    const VGFCROPSOURCE& src = vgfcropsource();
    const SvatCells cell_of;
    for (int m = 1; m <= NCROPVGF; ++m) {
        if (g.VGF_CRPSEL[static_cast<std::size_t>(m - 1)] <= 0) continue;
        if (m > 1 && !src.entry) continue;
        prnvgf_fill_nodata();
        for (int i = 1; i <= tv.NUK; ++i) {
            int cc = 0, r = 0, l = 0;
            if (!cell_of(i, cc, r, l) || g.VGF_CRPE(tv.EK(i)) == 0 || x.IVGKIND(i) <= 1) continue;
            float v = 0.0f;
            if (m == 1) {
                v = static_cast<float>(x.VGSV(i));
            } else if (m == 5 || m == 6 || m == 8 || m == 9 || m == 17 || m == 28 || m == 29 || m == 30) {
                v = src.entry(m, i) * 0.01f;
            } else if (m >= 19 && m <= 21) {
                // Height without leaves of the same kind is shown as 0.
                v = src.entry(m + 3, i) < 1e-6f ? 0.0f : src.entry(m, i) * 0.01f;
            } else {
                v = src.entry(m, i);
            }
            double& cell = g.VGF_VAR(cc, r, l);
            if (std::abs(cell - c.VGFNODATA) <= 1e-6) cell = 0.0;
            cell += static_cast<double>(v * g.VGF_FRACC(i));
        }
        PRNVGFWRITE(2, m, 1);
    }
}

}  // namespace vdx
