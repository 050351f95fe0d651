// The files of the unsaturated zone that the run file's block converts: the
// model's parameter file from the user's, the meteorological grid list and
// the unit-to-grid maps, and the parameter maps as debug rasters.
#include "rf2gv_vadorex.hpp"

#include <algorithm>
#include <cmath>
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

// Copies the user's records one by one and then appends the block built from the shared settings,
// so grid edges, window and cell size must be filled before the call. Records that match neither
// key pass through, losing just trailing blanks and anything beyond 256 characters.
void VADOREX_PARASIM(const std::string& SOURCE, const std::string& TARGET) {
    ZOR_RF2GV::Settings& s = ZOR_RF2GV::S();
    int in = 0, out = 0;
    VESK_UTL::VESK_UTL_OPENASC(in, SOURCE, "R");
    vdx_open_write(out, TARGET);
    for (;;) {
        std::string line;
        if (fio::unit(in).read_record(line) != 0) break;
        if (line.size() > 256) line.resize(256);
        // The lower-case copy serves matching alone; the record written keeps its own case, which
        // matters for folder names on case-sensitive systems.
        std::string key = trim(line);
        std::transform(key.begin(), key.end(), key.begin(), [](unsigned char ch) { return std::tolower(ch); });
        // This key has to open the record, so a commented line that mentions it is copied as it
        // stands. The key below is matched anywhere in the record.
        if (key.compare(0, 14, "unsa_svat_path") == 0) {
            const std::size_t eq = line.find('=');
            if (eq != std::string::npos) {
                const std::string value = vdx_first_item(line.substr(eq + 1));
                // An empty folder would become the run file's own folder
                // without anyone noticing: refuse it.
                if (value.empty()) vdx_error("unsa_svat_path without a folder in " + trim(SOURCE));
                // Text up to the equals sign is kept and the rest replaced by the first item, so a
                // trailing remark on this record is not carried over.
                line = line.substr(0, eq + 1) + " \"" + vdx_absolute(value) + "\"";
            }
        } else if (key.find("tervik_opt") != std::string::npos) {
            // The appended block writes its own value for this key, so the user's record must go
            // or the key would appear twice.
            continue;
        }
        std::string t = line;
        while (!t.empty() && t.back() == ' ') t.pop_back();
        fio::write_line(out, t);
    }
    fio::close(in);

    int icol1 = 0, icol2 = 0, irow1 = 0, irow2 = 0;
    // The raster's column and row counts come from this window. With XMIN on the west edge of
    // column 3 and XMAX on the east edge of column 7 it gives 3 and 7, hence 5 columns.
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

// Turns each non-blank record into exactly eleven comma-separated fields: missing ones read
// NoValue, surplus ones are dropped. The first two stay bare, the others are quoted, and the third
// and fourth, the grid files, are made absolute.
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

// Both maps are built from the two grids of the list's first record, so the other records' grids
// are not looked at. FOLDER must end in a separator, because file names are joined straight onto
// it.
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

// Writes one record per land unit with the range of grid rows and columns over its cell. The unit
// numbers are counted afresh here and must agree with those of VADOREX_EXPORT4, so cells, order
// and area tests have to stay the same in both. That builder also raises negative WTA and UBA to 0
// in place, which this count relies on.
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
    // A corner given as a cell centre moves half a cell out to the edge: with cell size 100, a
    // centre at 50 becomes 0. Each axis is tested on its own key.
    if (trim(k3) == "XLLCENTER") xll -= cs / 2.0;
    if (trim(k4) == "YLLCENTER") yll -= cs / 2.0;
    const double xur = xll + ncolg * cs, yur = yll + nrowg * cs;

    vesk::Array<int, 2> pdelr, pdelc;
    // The grid file stays open over the overlay so that a grid short of the
    // model is reported with its name.
    VESK_UTL::VESK_UTL_SCALE1PDELRC(xll, yll, xur, yur, s.YEDGE, s.XEDGE, pdelr, pdelc, s.NROW, s.NCOL, cs, nrowg,
                                    ncolg, iu, 0, 0);
    fio::close(iu);
    // A negative first entry points to the index that holds the range: if p(1,7) is -5, column 7
    // takes its values from index 5. Otherwise the index's own entry is used.
    auto pair = [](const vesk::Array<int, 2>& p, int i, int k) { return p(k, p(1, i) < 0 ? -p(1, i) : i); };

    int out = 0;
    vdx_open_write(out, MAPFILE);
    int unit = 0;
    for (int r = 1; r <= s.NROW; ++r) {
        for (int c = 1; c <= s.NCOL; ++c) {
            const VDXCELLREC& cell = vdxcell(c, r);
            if (cell.BND <= 0) continue;
            // YEDGE runs north to south, so the upper edge comes first to keep the area positive.
            const double A = (s.XEDGE[static_cast<std::size_t>(c)] - s.XEDGE[static_cast<std::size_t>(c - 1)]) *
                             (s.YEDGE[static_cast<std::size_t>(r - 1)] - s.YEDGE[static_cast<std::size_t>(r)]);
            // Order is first row, first column, last row, last column; both units of a cell share
            // it.
            const std::string rec_tail = vdx_fmt("(2I10,10X,2I10)", {pair(pdelc, r, 1), pair(pdelr, c, 1),
                                                                      pair(pdelc, r, 2), pair(pdelr, c, 2)});
            // The rural unit is numbered before the urban one, and a number is used up only when
            // its unit exists. With A 625, WTA 0 and UBA 200 both are written; with UBA 625 just
            // the urban one.
            if (A - cell.WTA - cell.UBA > 0.0) fio::write_line(out, vdx_fmt("(I10)", {++unit}) + rec_tail);
            if (std::min(A, cell.UBA) > 0.0) fio::write_line(out, vdx_fmt("(I10)", {++unit}) + rec_tail);
        }
    }
    fio::close_or_stop(out);
}

// Overwrites the values in GRID, which must have the model's columns and rows; ARRAY holds NROW
// times NCOL values, row by row. Returns false if the storage cannot be allocated, else the result
// of the write.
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
    // An empty output folder gets no slash, so the path stays relative instead of starting at the
    // root.
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
    std::string name = dir + "debug/" + NAME;
    OSD_S_FILENAME(name);
    VESK_UTL::VESK_UTL_CREATEDIR(dir + "debug");
    return VESK_VGF::VGFWRITE(GRID, name);
}

}  // namespace ZOR_VADOREX
