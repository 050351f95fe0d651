// The unsaturated-zone block of a run file: the generator that lays the
// parameter maps on the grid and writes the units' input. The land units and
// the coupling-cell table are built in rf2gv_vadorex_units.cpp, the
// converted parameter and meteorological files in rf2gv_vadorex_files.cpp.
#include "rf2gv_vadorex.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <utility>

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
#include "vesk_vgf_check.hpp"
#include "vesk_vgf_scale.hpp"
#include "vuv7mpi.hpp"
#include "vuv_vesk_utl_iarmwp.hpp"

namespace ZOR_VADOREX {

namespace RF = RF2GV_MODULE;
using rf2gv_detail::master;
using rf2gv_detail::trim;

namespace vdx_text {

std::string vdx_fmt(const char* format, const std::vector<fio::FValue>& values) {
    return fio::format_string(fio::cached_format(format), values);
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


}  // namespace vdx_text

using namespace vdx_text;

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

// The cell field of entry e (1-based: 1 the boundary ... 22 the conductivity
// factor), as a member of VDXCELLREC handed to f: the one list of which
// entry goes where.
template <class F>
decltype(auto) vdx_field(int e, F&& f) {
    switch (e) {
        case 1: return f(&VDXCELLREC::BND);
        case 2: return f(&VDXCELLREC::LGN);
        case 3: return f(&VDXCELLREC::RTZ);
        case 4: return f(&VDXCELLREC::SFU);
        case 5: return f(&VDXCELLREC::MET);
        case 6: return f(&VDXCELLREC::SEV);
        case 7: return f(&VDXCELLREC::ART);
        case 8: return f(&VDXCELLREC::ARL);
        case 9: return f(&VDXCELLREC::ARC);
        case 10: return f(&VDXCELLREC::WTA);
        case 11: return f(&VDXCELLREC::UBA);
        case 12: return f(&VDXCELLREC::PDU);
        case 13: return f(&VDXCELLREC::PDR);
        case 14: return f(&VDXCELLREC::OFU);
        case 15: return f(&VDXCELLREC::OFR);
        case 16: return f(&VDXCELLREC::ONU);
        case 17: return f(&VDXCELLREC::ONR);
        case 18: return f(&VDXCELLREC::QIU);
        case 19: return f(&VDXCELLREC::QIR);
        case 20: return f(&VDXCELLREC::PWT);
        case 21: return f(&VDXCELLREC::SFC);
        default: return f(&VDXCELLREC::CFC);
    }
}

// The value of entry e of a cell, as a real.
double vdx_get(const VDXCELLREC& c, int e) {
    return vdx_field(e, [&](auto m) { return static_cast<double>(c.*m); });
}

// Integer fields take the value truncated toward zero; values beyond the
// integer range saturate instead of being undefined.
int vdx_to_int(double v) { return vesk::int_saturated(v); }

void vdx_put(int& to, double v) { to = vdx_to_int(v); }
void vdx_put(double& to, double v) { to = v; }

// Entry E of cell i from its map, when the map holds a value per cell (bit
// E of PER_CELL): E is known at compile time, so the field is chosen without
// a switch per cell.
template <int E>
void vdx_put_entry(VDXCELLREC& c, const std::vector<double>& map, std::size_t i, std::uint32_t per_cell) {
    if ((per_cell >> E) & 1u) vdx_field(E, [&](auto m) { vdx_put(c.*m, map[i]); });
}

// Entry E of a record from a map of one value, the value of every cell.
template <int E>
void vdx_put_uniform(VDXCELLREC& c, const std::vector<double>& map) {
    if (map.size() == 1) vdx_field(E, [&](auto m) { vdx_put(c.*m, map[0]); });
}

// The maps of every entry laid into the cell table, a cell at a time: each
// record is written once, where laying the maps one after the other would
// sweep the whole table once per map for one field of each record. A map
// of one value gives every cell that value: those fields are laid once in a
// record every cell starts as. A map that was not read leaves its field at
// zero.
void vdx_lay_cells(const std::array<std::vector<double>, kEntries + 1>& maps, std::size_t ncells) {
    VDXCELLREC same;
    [&]<int... E>(std::integer_sequence<int, E...>) {
        (vdx_put_uniform<E + 1>(same, maps[E + 1]), ...);
    }(std::make_integer_sequence<int, kEntries>{});
    static_assert(kEntries < 32, "an entry is a bit of the mask");
    std::uint32_t per_cell = 0;
    for (int e = 1; e <= kEntries; ++e) {
        if (maps[static_cast<std::size_t>(e)].size() > 1) per_cell |= 1u << e;
    }
    VDXCELL.clear();
    VDXCELL.reserve(ncells);
    for (std::size_t i = 0; i < ncells; ++i) {
        VDXCELLREC& c = VDXCELL.emplace_back(same);
        [&]<int... E>(std::integer_sequence<int, E...>) {
            (vdx_put_entry<E + 1>(c, maps[E + 1], i, per_cell), ...);
        }(std::make_integer_sequence<int, kEntries>{});
    }
}

}  // namespace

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
// the grid, with its factor and impulse: the cells' values in order, or the
// one value of every cell for a constant; one map per entry read (the others
// stay empty).
std::array<std::vector<double>, kEntries + 1> vdx_fill_maps(VdxEntries& V, VESK_VGF::VGFOBJECT& GRID, int nread,
                                                           std::size_t ncells) {
    ZOR_RF2GV::Settings& s = ZOR_RF2GV::S();
    const int ncol = s.NCOL, nrow = s.NROW;
    std::array<std::vector<double>, kEntries + 1> maps;
    for (int k = 1; k <= nread; ++k) {
        const int e = vdx_entry_of(k);
        const VdxEntryDef& def = kVdxEntries[static_cast<std::size_t>(e - 1)];
        if (s.IARMWP == 1 && (e == 8 || e == 9)) continue;
        V.NODATA[e] = -999.99;
        std::vector<double>& work = maps[static_cast<std::size_t>(e)];
        if (V.ICONST[e] == 0) {
            // Every cell takes the constant with its factor and impulse: the
            // value is made once and kept once.
            double v = V.CONST[e];
            VESK_UTL::VESK_UTL_APPLYFCT_D(std::span<double>(&v, 1), V.NODATA[e], 1, 1, V.FCT[e], V.IMP[e]);
            work.assign(1, v);
            continue;
        }
        {
            work.resize(ncells);
            VESK_UTL::VESK_UTL_PRINTTEXT(V.FNAME[e], 1);
            if (!VESK_VGF::VGFREAD(VGFMODULE::VGFSOURCE, V.FNAME[e], 0)) vdx_error("vgfread " + V.FNAME[e]);
            VESK_VGF::VGFCHECKINPUT(VGFMODULE::VGFSOURCE);
            VESK_VGF::VGFNULLIFY(VGFMODULE::VGFMODEL);
            VESK_VGF::VGFCOPY(GRID, VGFMODULE::VGFMODEL);
            VESK_VGF::VGFDEALLOCATEX(VGFMODULE::VGFMODEL);
            VGFMODULE::VGFMODEL.NODATA = V.NODATA[e];
            if (!VESK_VGF::VGFREADSCALE(VGFMODULE::VGFSOURCE, VGFMODULE::VGFMODEL, def.up, def.down, std::nullopt,
                                        VESK_VGF::SourceValues::Numbers)) {
                vdx_error("vgfreadscale " + V.FNAME[e]);
            }
            V.NODATA[e] = VGFMODULE::VGFMODEL.NODATA;
            // A row of the raster is a run of adjacent values, as a row of
            // the cells is.
            const auto& X = VGFMODULE::VGFMODEL.X;
            for (int r = 1; r <= nrow && ncol > 0; ++r) {
                std::copy_n(&X(1, r), ncol, work.begin() + static_cast<std::ptrdiff_t>(r - 1) * ncol);
            }
            const int iu = VGFMODULE::VGFSOURCE.IU;
            VESK_VGF::VGFDEALLOCATE(VGFMODULE::VGFSOURCE);
            VESK_VGF::VGFDEALLOCATEX(VGFMODULE::VGFMODEL);
            if (iu > 0 && fio::is_open(iu)) fio::close(iu);
        }
        VESK_UTL::VESK_UTL_APPLYFCT_D(work, V.NODATA[e], nrow, ncol, V.FCT[e], V.IMP[e]);
    }
    return maps;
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

// Entry E of cell c counted as a gap: the cell is active, the entry is
// checked, and its value is the map's no-data value.
template <int E>
void vdx_count_gap(const VDXCELLREC& c, const std::array<bool, kEntries + 1>& checked,
                   const std::array<double, kEntries + 1>& nodata, std::array<int, kEntries + 1>& n) {
    constexpr bool urban_only = E == 12 || E == 16 || E == 18;
    if (!checked[E] || (urban_only && !(c.UBA > 0.0))) return;
    vdx_field(E, [&](auto m) {
        if (static_cast<double>(c.*m) == nodata[E]) ++n[E];
    });
}

// No-data values on active cells stop the generator, counted per map in one
// sweep over the cells.
void vdx_check_gaps(const VdxEntries& V) {
    ZOR_RF2GV::Settings& s = ZOR_RF2GV::S();
    std::array<bool, kEntries + 1> checked{};
    for (int e = 2; e <= kEntries; ++e) checked[e] = e != 20 && !((e == 8 || e == 9) && s.IARMWP != 0);
    std::array<int, kEntries + 1> NNODATA{};
    for (const VDXCELLREC& c : VDXCELL) {
        if (c.BND <= 0) continue;
        [&]<int... E>(std::integer_sequence<int, E...>) {
            (vdx_count_gap<E + 2>(c, checked, V.NODATA, NNODATA), ...);
        }(std::make_integer_sequence<int, kEntries - 1>{});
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
    auto fix = [](VDXCELLREC& c) {
        if (c.BND > 0) c.BND = -1;
    };
    if (ncol < 1 || nrow < 1) return;
    // West, south, east and north: the first column, the last row, the last
    // column and the first row.
    const auto& edge = s.IBNDEDGE;
    for (int r = 1; r <= nrow; ++r) {
        if (edge[0] == 0) fix(vdxcell(1, r));
        if (edge[2] == 0) fix(vdxcell(ncol, r));
    }
    for (int col = 1; col <= ncol; ++col) {
        if (edge[1] == 0) fix(vdxcell(col, nrow));
        if (edge[3] == 0) fix(vdxcell(col, 1));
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
    const std::size_t ncells = static_cast<std::size_t>(std::max(ncol, 0)) * static_cast<std::size_t>(std::max(nrow, 0));

    UnitFiles F;
    vdx_open_unit_files(F, VDXDIR, DXCFILE);
    const int nread = kEntries - s.IARMWP;
    vdx_read_entries(V, nread);
    {
        std::array<std::vector<double>, kEntries + 1> maps = vdx_fill_maps(V, GRID, nread, ncells);
        if (s.mdl(ZOR_RF2GV::PWT).ACT != 1) maps[20].assign(1, V.NODATA[20]);
        vdx_lay_cells(maps, ncells);
    }
    const int pwtact = s.mdl(ZOR_RF2GV::PWT).ACT;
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
    std::vector<VDXCELLREC>().swap(VDXCELL);  // the cell table is start-up scratch: give its memory back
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
