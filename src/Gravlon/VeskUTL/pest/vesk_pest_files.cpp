// Files the estimation writes around the model: the factor rasters of the
// zone parameters, and the unsaturated-zone scaling and meteorological files
// rewritten with the current factors before every simulation.
#include <filesystem>

#include "fio_records.hpp"
#include "tsvar.hpp"
#include "vesk_pest_internal.hpp"
#include "vesk_utl_path.hpp"
#include "vesk_utl_units.hpp"
#include "vesk_vgf_scale.hpp"

using namespace PESTVAR;
using namespace pest_detail;

namespace {

// Holds the number and the cell of a record. The four values of the record are kept by cell in the
// grid array, where the parameters scale them, and are fetched from there for writing.
struct UsclRec {
    int svat = 0, icol = 0, irow = 0;
};

// Reads the whole file and closes it before anything is written. With an empty output folder the
// same name is opened for writing later, so the lines have to be in memory by then.
std::vector<std::string> fil_read_all(const std::string& name) {
    int iu = 0;
    VESK_UTL::VESK_UTL_OPENASC(iu, name, "R");
    std::vector<std::string> lines;
    std::string l;
    while (fio::unit(iu).read_record(l) == 0) lines.push_back(l);
    fio::close(iu);
    return lines;
}

void fil_write_all(const std::string& name, const std::vector<std::string>& lines) {
    int iu = 0;
    VESK_UTL::VESK_UTL_OPENASC(iu, name, "W");
    for (const std::string& l : lines) fio::write_line(iu, l);
    fio::close(iu);
}

// An empty folder leaves the bare name, that is the file in the working directory.
std::string fil_out(const std::string& dir, const std::string& name) {
    return dir.empty() ? name : rtrim(dir) + "/" + name;
}

}  // namespace

namespace ZOR_PEST {

// Writes one raster per zone parameter into a folder named after the cycle. Nothing is written for
// runs beyond the first parameter, for more than 100 parameters, or when no raster writer has been
// set in services.
void PESTDUMPFCT(const std::string& ROOT, int IOUT, const VESK_VGF::VGFOBJECT& GRID) {
    if (PEST_IGRAD > 1 || NPARAM() > 100) return;
    if (!services.write_raster) return;
    const std::string folder = rtrim(ROOT) + "/PEST/FACTORS" + itos(PEST_ITER);
    VESK_UTL::VESK_UTL_CREATEDIR(folder);
    const int ncol = NCOLPEST, nrow = NROWPEST;
    std::vector<double> a(static_cast<std::size_t>(ncol) * static_cast<std::size_t>(nrow));
    for (const PARAMREC& p : PARAM) {
        if (p.IACT == 0 || p.ZTYPE != 0) continue;
        const std::string name = folder + "/" + p.PTYPE + fmt("(2I5.5)", {p.ILS, p.IZONE}) + ".VGF";
        // The array is shared by all parameters, so it is emptied to the no-data value each time;
        // otherwise cells of the previous zone would show up in this raster.
        std::fill(a.begin(), a.end(), -999.0);
        const double F = factor_of(p.ALPHA[0], p.LTRANS);
        for (int j = 0; j < p.NODES; ++j) {
            const int c = p.ICOL[static_cast<std::size_t>(j)];
            const int r = p.IROW[static_cast<std::size_t>(j)];
            if (c < 1 || c > ncol || r < 1 || r > nrow) continue;
            double v = F;
            // SC and SY are written per unit of cell area, RE as well but times 1000. A factor of
            // 1.2 in a cell of 625 gives 0.00192 for SC and 1.92 for RE.
            if (p.PTYPE == "SC" || p.PTYPE == "SY") {
                v = F / VESK_VGF::VGFGETAREA(GRID, c, r);
            } else if (p.PTYPE == "RE") {
                v = F / VESK_VGF::VGFGETAREA(GRID, c, r) * 1000.0;
            }
            // Rows follow one another and both indices count from 1: row 2, column 3 in a grid of
            // 10 columns lands at index 12.
            a[static_cast<std::size_t>((r - 1) * ncol + (c - 1))] = v;
        }
        std::string n = name;
        int len = static_cast<int>(n.size());
        VUV7MPIFNAME(n, len);
        services.write_raster(n, a, ncol, nrow, -999.0, IOUT);
    }
}

// Rewrites uscl_svat.inp with the MS and MC factors of the coming run. Without such a parameter
// the file is neither read nor written. All records are read and checked first, then scaled by
// cell, then written in their original order.
void PEST1ALPHA_VADOREX(int NUMROW, int NUMCOL, bool LPWT, const std::string& OUTDIR) {
    int n = 0;
    for (const PARAMREC& p : PARAM) n += p.PTYPE == "MS" || p.PTYPE == "MC" ? 1 : 0;
    if (n == 0) return;
    const std::vector<std::string> lines = fil_read_all("uscl_svat.inp");
    std::vector<UsclRec> recs;
    std::vector<double> grid(static_cast<std::size_t>(NUMCOL) * static_cast<std::size_t>(NUMROW) * 4, 0.0);
    long long rec = 0;
    for (const std::string& l : lines) {
        ++rec;
        UsclRec r;
        float v[4] = {0, 0, 0, 0};
        if (fio::read_formatted(l, fio::cached_format("(I10,4F8.0,2I10)"), {&r.svat, &v[0], &v[1], &v[2], &v[3], &r.icol, &r.irow}) != 0) {
            // A record that does not read would drop every record after it.
            fail("Error reading uscl_svat.inp, record " + itos(rec));
        }
        if (r.icol < 1 || r.icol > NUMCOL || r.irow < 1 || r.irow > NUMROW) {
            fail("uscl_svat.inp, record " + itos(rec) + ": cell (" + itos(r.icol) + "," + itos(r.irow) + ") lies outside the grid");
        }
        recs.push_back(r);
        for (int k = 0; k < 4; ++k) {
            // Four neighbouring values per cell: with 10 columns, row 2, column 3, the second
            // value (k = 1) stands at 12 * 4 + 1 = 49. The bounds test above has to come first,
            // because the indices are used unchecked here.
            grid[static_cast<std::size_t>(((r.irow - 1) * NUMCOL + (r.icol - 1)) * 4 + k)] = v[k];
        }
    }
    if (recs.empty()) fail("Error no SVAT-units found");
    for (PARAMREC& p : PARAM) {
        if (p.PTYPE != "MS" && p.PTYPE != "MC") continue;
        const double F = factor_of(p.ALPHA[0], p.LTRANS);
        const int col = p.PTYPE == "MS" ? 0 : 1;
        // Space for the unscaled values of the zone cells, made once and kept with the parameter
        // from run to run.
        if (!p.ORGVAL_SET) {
            p.ORGVAL.assign(static_cast<std::size_t>(p.NODES), 0.0f);
            p.ORGVAL_SET = true;
        }
        for (int k = 0; k < p.NODES; ++k) {
            const int r = p.IROW[static_cast<std::size_t>(k)];
            const int c = p.ICOL[static_cast<std::size_t>(k)];
            if (c < 1 || c > NUMCOL || r < 1 || r > NUMROW) fail("A zone cell of parameter " + p.PTYPE + " lies outside the grid");
            double& cell = grid[static_cast<std::size_t>(((r - 1) * NUMCOL + (c - 1)) * 4 + col)];
            // The values are taken at the first simulation alone. With an empty output folder the
            // file read later already holds scaled numbers; starting from the stored ones keeps
            // the factors from piling up. An original of 2.0 with factors 1.1 and then 1.2 gives
            // 2.2 and 2.4, not 2.64.
            if (PEST_ITER == 0) p.ORGVAL[static_cast<std::size_t>(k)] = static_cast<float>(cell);
            cell = static_cast<double>(p.ORGVAL[static_cast<std::size_t>(k)]) * F;
        }
        // cyc_step stops after the first simulation when an active parameter still has a count of
        // 0 here.
        ++p.NAPPLIED;
        VESK_UTL::VESK_UTL_PRINTTEXT(" * " + p.PTYPE + " adjusted (" + itos(p.NODES) + ") with alpha=" + dtos(F, "F", 7), -1,
                                     IUPESTOUT > 0 ? std::optional<int>(IUPESTOUT) : std::nullopt);
    }
    std::vector<std::string> out;
    for (const UsclRec& r : recs) {
        const double* v = &grid[static_cast<std::size_t>(((r.irow - 1) * NUMCOL + (r.icol - 1)) * 4)];
        // The 8 blanks stand in for the fourth value, so column and row number keep their place
        // and the file can be read with the same fixed format.
        if (LPWT) {
            out.push_back(fmt("(I10,3F8.3,8X,2I10)", {r.svat, v[0], v[1], v[2], r.icol, r.irow}));
        } else {
            out.push_back(fmt("(I10,4F8.3,2I10)", {r.svat, v[0], v[1], v[2], v[3], r.icol, r.irow}));
        }
    }
    fil_write_all(fil_out(OUTDIR, "uscl_svat.inp"), out);
}

// Replaces the first of the two weather values by an impulse series, with the second left as read.
// This is done when every measurement file is of type 3; a single file of another type leaves the
// weather untouched.
void PEST1_METEO_VADOREX(const std::string& OUTDIR) {
    const int nf = std::min<int>(std::abs(TSVAR::IIPF), static_cast<int>(TSVAR::TS.size()));
    if (nf == 0) return;
    for (int i = 0; i < nf; ++i) {
        if (TSVAR::TS[static_cast<std::size_t>(i)].VPFTYPE != 3) return;
    }
    // The input folder is never rewritten: the original is read every time.
    const std::vector<std::string> lines = fil_read_all(OUTDIR.empty() && PEST_ITER != 0 ? "mete_svat_org.inp" : "mete_svat.inp");
    struct Met {
        double t = 0;
        int year = 0;
        double r1 = 0, r2 = 0;
        int station = 0;
    };
    std::vector<Met> recs;
    long long rec = 0;
    for (const std::string& l : lines) {
        ++rec;
        Met m;
        if (fio::read_formatted(l, fio::cached_format("(F15.0,I5,2F10.0,I10)"), {&m.t, &m.year, &m.r1, &m.r2, &m.station}) != 0) {
            fail("Error reading mete_svat.inp, record " + itos(rec));
        }
        recs.push_back(m);
    }
    // A fresh copy of the folder gets the weather as given in every run.
    if (PEST_ITER == 0 || !OUTDIR.empty()) {
        std::vector<std::string> org;
        // The unchanged records are saved before mete_svat.inp is overwritten below. Without an
        // output folder, later runs read this copy, because the other file then holds the impulse
        // series.
        for (const Met& m : recs) org.push_back(fmt("(F15.2,I5,2F10.2,I10)", {m.t, m.year, m.r1, m.r2, m.station}));
        fil_write_all(fil_out(OUTDIR, "mete_svat_org.inp"), org);
    }
    std::vector<std::string> out;
    // Each record is copied, so recs keeps the values as read. The first value becomes 0.00075 *
    // 1000 = 0.75, and a record with time exactly 1.0 gets 0.01 * 1000 = 10 on top, 10.75 in all.
    for (Met m : recs) {
        m.r1 = 0.00075 * 1000.0;
        if (m.t == 1.0) m.r1 += 0.01 * 1000.0;
        out.push_back(fmt("(F15.2,I5,2F10.2,I10)", {m.t, m.year, m.r1, m.r2, m.station}));
    }
    fil_write_all(fil_out(OUTDIR, "mete_svat.inp"), out);
    VESK_UTL::VESK_UTL_PRINTTEXT(" * adjusted mete_svat.inp with impulse of " + trim(VESK_UTL::VESK_UTL_DTOS(0.01, "G", 4)), -1,
                                 IUPESTOUT > 0 ? std::optional<int>(IUPESTOUT) : std::nullopt);
}

}  // namespace ZOR_PEST
