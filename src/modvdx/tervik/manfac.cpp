/*
 * Turns a series of dated factor grids into one time-weighted mean grid per step. OPENMANFAC has
 * to run first: it maps SVATs to cells, sizes the grids, finds the record in force at the start
 * time and loads it with the one after it. READMANFAC then only moves forward, reading on from
 * where the series file was left and shifting the next grid into the current one as record times
 * pass. Both share the grids, the time of the next record and the end-of-file count through
 * manfac(). Failures are reported where they are found and handed back as nonzero codes.
 */
#include "manfac.hpp"

#include <algorithm>
#include <string>

#include "convt.hpp"
#include "fio_units.hpp"
#include "gridfld.hpp"
#include "osd_open.hpp"
#include "partab.hpp"
#include "tvk_msg.hpp"

namespace vdx {

MANFAC_T& manfac() {
    static MANFAC_T d;
    return d;
}

namespace {

// An asterisk in the first or second column marks a comment; the size tests keep empty and
// one-character lines from being indexed out of range.
bool is_manfac_comment(const std::string& l) { return (!l.empty() && l[0] == '*') || (l.size() > 1 && l[1] == '*'); }

struct MRec {
    double day = 0.0;
    int year = 0;
    std::string field;
    double time = 0.0;
};

// Only the first 512 characters of the line count. On false, time has not been computed and r may
// not be used.
bool parse(const std::string& line, MRec& r) {
    std::string l = line.substr(0, std::min<std::size_t>(512, line.size()));
    if (fio::read_list(l, {&r.day, &r.year, &r.field}) != 0) return false;
    CONVT(1, r.day, r.year, r.time);
    return true;
}

// The next record line, comment lines passed over (the file format allows
// them anywhere). False at the end of the file.
bool next_record(int u, std::string& line) {
    while (fio::unit(u).read_record(line) == 0)
        if (!is_manfac_comment(line)) return true;
    return false;
}

// Loads the grid of a record: a raster, "==" (copy of prev, or zeros when
// there is none) or a constant.
int load(const MRec& r, RArr2& target, const RArr2* prev) {
    auto& m = manfac();
    bool isfile = false;
    float value = 0.0f;
    // GRIDSTRING reports "==" as no file with value -9999, so the "==" test has to come before the
    // constant fill, or that marker would land in every cell.
    GRIDSTRING(r.field, isfile, value);
    if (isfile) {
        int ierr = 0;
        READGRID(m.LUNMANFACGRID, r.field, m.NROWMANFAC, m.NCOLMANFAC, target, ierr);
        return ierr;
    }
    if (r.field.compare(0, 2, "==") == 0) {
        if (prev != nullptr) target = *prev;
        else target.fill(0.0f);
        return 0;
    }
    target.fill(value);
    return 0;
}

// The stops over ManFactor_grid.inp name the record as the file holds it.
void e56_read(const std::string& line) {
    count_msg('E', 55);
    msg_lines("** E56  readmanfac **", " Error  manfactor_grid.inp");
    // For an all-blank line find_last_not_of gives npos, and adding 1 wraps to 0, so the quoted
    // text is empty. Longer records are cut at 80 characters.
    std::string text = line.substr(0, std::min<std::size_t>(line.find_last_not_of(" \t") + 1, 80));
    stop_reason(input_fault("ManFactor_grid.inp", 0,
                            "the record [" + text + "] does not read as a day, a year and a factor or raster"));
}
void e56_end() {
    count_msg('E', 56);
    msg_lines("** E56  readmete **", " Reading end of file manfactor_grid.inp");
    stop_reason(input_fault("ManFactor_grid.inp", 0,
                            "the file ends before a record later than the start of the run, which the factors "
                            "of the first step need"));
}

// The map cell of every SVAT from svat2ManFactorGrid.inp, or cell (1,1)
// for all without it; MAPS tells whether the file was there. IERR is -1
// on an unreadable record.
void manfac_cell_map(MANFAC_T& m, int nxkrec, bool& maps, int& IERR) {
    int u = 0;
    OPENFILE(u, "svat2ManFactorGrid.inp", maps);
    if (maps) {
        fio::UnitRecordSource src(u);
        fio::ListReader rd(src);
        // Exactly nxkrec records are read. The SVAT number in the record picks the entry, so the
        // order is free and the last of two records for one SVAT wins. Only the lower bound of the
        // cell is tested, as the map size is not known yet.
        for (int i = 1; i <= nxkrec; ++i) {
            int s = 0, r = 0, c = 0;
            // Every SVAT number needs a cell of 1 or more inside the map.
            if (rd.read({&s, &r, &c}) != 0 || s < 1 || s > nxkrec || r < 1 || c < 1) {
                std::string l = ld("Error reading svat2ManFactorGrid.inp, record " + std::to_string(i));
                log_line(l);
                con_line(l);
                log_close();
                fio::close(u);
                IERR = -1;
                return;
            }
            m.ROWMANFAC(s) = r;
            m.COLMANFAC(s) = c;
        }
        fio::close(u);
    } else {
        const std::string l = ld("File svat2ManFactorGrid.inp not found, uses (1,1)");
        log_line(l);
        log_flush();
        con_line(l);
        for (int i = 1; i <= nxkrec; ++i) {
            m.ROWMANFAC(i) = 1;
            m.COLMANFAC(i) = 1;
        }
    }
}

// The size of the factor maps: the header of the first raster the file
// names, which needs the cell map, or else the largest mapped cell.
void manfac_map_size(MANFAC_T& m, const std::string& raster, bool maps, int nxkrec, int& IERR) {
    // An empty name means that no record refers to a raster. Constants and "==" fit any grid size,
    // so the mapped cells can then decide it.
    if (!raster.empty()) {
        m.LUNMANFACGRID = IGETUNIT(1001, 10000);
        std::string name = raster;
        while (!name.empty() && name.back() == ' ') name.pop_back();
        if (OSD_OPEN2(m.LUNMANFACGRID, 1, name, "OLD,FORMATTED,SEQUENTIAL,SHARED") != 0) {
            std::string fld = raster;
            fld.resize(256, ' ');
            log_line(ld("Missing gridfile " + fld));
            con_line(ld("Missing gridfile " + fld));
            log_close();
            IERR = -1;
            return;
        }
        fio::UnitRecordSource src(m.LUNMANFACGRID);
        fio::ListReader rd(src);
        // The column and row counts may stand in either order, but must be the first two header
        // entries.
        for (int i = 0; i < 2; ++i) {
            std::string w;
            int n = 0;
            if (rd.read({&w, &n}) != 0) break;
            w = w.substr(0, 5);
            if (w == "NCOLS" || w == "ncols") m.NCOLMANFAC = n;
            if (w == "NROWS" || w == "nrows") m.NROWMANFAC = n;
        }
        fio::close(m.LUNMANFACGRID);
        // Without the file every SVAT sits on cell (1,1), which would give them all the same
        // corner value of the raster.
        if (!maps) {
            const std::string l = " Use of grids in ManFactor_grid.inp requires svat2ManFactorGrid.inp";
            log_line(l);
            con_line(l);
            log_close();
            IERR = -1;
            return;
        }
        // The upper bounds left open by manfac_cell_map are tested here. With 10 rows in the
        // header, an SVAT mapped to row 12 stops the run; when row and column are both too large,
        // the row is named.
        for (int i = 1; i <= nxkrec; ++i) {
            const char* msg = m.ROWMANFAC(i) > m.NROWMANFAC   ? " svat2ManFactorGrid_row out of range"
                              : m.COLMANFAC(i) > m.NCOLMANFAC ? " svat2ManFactorGrid_col out of range"
                                                              : nullptr;
            if (msg != nullptr) {
                log_line(msg);
                con_line(msg);
                log_close();
                IERR = -1;
                return;
            }
        }
    } else {
        // Starting from zero drops earlier sizes. Cells (2,5) and (4,3) give a grid of 4 rows by 5
        // columns; without a cell map it is 1 by 1.
        m.NROWMANFAC = 0;
        m.NCOLMANFAC = 0;
        for (int i = 1; i <= nxkrec; ++i) {
            m.NROWMANFAC = std::max(m.NROWMANFAC, m.ROWMANFAC(i));
            m.NCOLMANFAC = std::max(m.NCOLMANFAC, m.COLMANFAC(i));
        }
    }
}

}  // namespace

void OPENMANFAC(int& IERRMANFAC, int& LUNMANFAC, double T, int& IERR) {
    auto& m = manfac();
    const int nxkrec = tvkvar().NXKREC;
    IERR = 0;
    IERRMANFAC = 0;
    m.MANFACCUR = RArr2();
    m.MANFACNEXT = RArr2();
    m.MANFACMEAN = RArr2();
    m.ROWMANFAC.allocate(std::max(nxkrec, 0));
    m.COLMANFAC.allocate(std::max(nxkrec, 0));
    bool maps = false;
    manfac_cell_map(m, nxkrec, maps, IERR);
    if (IERR != 0) return;
    bool ex = false;
    OPENFILE(LUNMANFAC, "ManFactor_grid.inp", ex);
    if (!ex) {
        const std::string l = ld("ManFactor_grid.inp file not present, default=1");
        log_line(l);
        log_flush();
        con_line(l);
        // Absence of the series is no error: both codes stay 0, the unit is 0 and the factor grids
        // stay empty.
        LUNMANFAC = 0;
        m.LUNMANFAC = 0;
        return;
    }
    m.LUNMANFAC = LUNMANFAC;
    auto& f = fio::unit(LUNMANFAC);
    f.rewind();
    std::string line;
    std::string raster;
    // This first pass only looks for a raster name, since the grids cannot be allocated before
    // their size is known. It stops at the first one found.
    while (next_record(LUNMANFAC, line)) {
        MRec r;
        if (!parse(line, r)) {
            e56_read(line);
            IERRMANFAC = -1;
            return;
        }
        bool isfile = false;
        float v = 0;
        GRIDSTRING(r.field, isfile, v);
        if (isfile) {
            raster = r.field;
            break;
        }
    }
    manfac_map_size(m, raster, maps, nxkrec, IERR);
    if (IERR != 0) return;
    for (auto* g : {&m.MANFACCUR, &m.MANFACNEXT, &m.MANFACMEAN}) g->allocate(m.NROWMANFAC, m.NCOLMANFAC);
    // Time search: the record in force is the last record not later than
    // T (with the tolerance), or the first record when all are later.
    f.rewind();
    // prev stays -1 until a record at or before T is seen. The positions are taken before reading,
    // so they may point at comment lines, which next_record passes over again.
    std::int64_t prev = -1, pos = 0;
    for (;;) {
        pos = f.tell();
        if (!next_record(LUNMANFAC, line)) {
            e56_end();
            IERRMANFAC = -1;
            return;
        }
        MRec r;
        if (!parse(line, r)) {
            e56_read(line);
            IERRMANFAC = -1;
            return;
        }
        if (r.time > T + static_cast<double>(1.0e-4f)) break;
        prev = pos;
    }
    // With records at 0, 10 and 20 and T = 12, the search stops at 20 and goes back to 10, so 10
    // becomes the current record and 20 the next.
    f.seek(prev >= 0 ? prev : pos);
    MRec cur, nxt;
    if (!next_record(LUNMANFAC, line) || !parse(line, cur)) {
        e56_read(line);
        IERRMANFAC = -1;
        return;
    }
    if ((IERR = load(cur, m.MANFACCUR, nullptr)) != 0) return;
    if (!next_record(LUNMANFAC, line)) {
        e56_end();
        IERRMANFAC = -1;
        return;
    }
    if (!parse(line, nxt)) {
        e56_read(line);
        IERRMANFAC = -1;
        return;
    }
    m.TMANFACNEXT = nxt.time;
    // The current grid must be loaded before this, because "==" in the next record copies it.
    if ((IERR = load(nxt, m.MANFACNEXT, &m.MANFACCUR)) != 0) return;
    IERRMANFAC = 0;
}

void READMANFAC(int& IERRMANFAC, int LUNMANFAC, double T0, double T1, int& IERR) {
    auto& m = manfac();
    IERR = 0;
    m.MANFACMEAN.fill(0.0f);
    // L is the time up to which the step has been summed.
    double L = T0;
    const double e = static_cast<double>(1.0e-7f);
    std::string line;
    // A record that falls on T1 is left for the following step. Each pass adds the current grid
    // over the part of the step before the next record; a step can cross several records.
    while (T1 - e > m.TMANFACNEXT) {
        auto mi = m.MANFACMEAN.begin();
        for (auto ci = m.MANFACCUR.begin(); ci != m.MANFACCUR.end(); ++ci, ++mi)
            *mi = static_cast<float>(*mi + static_cast<double>(*ci) * (m.TMANFACNEXT - L));
        L = m.TMANFACNEXT;
        // The shift comes before the load below, so that "==" copies the grid now coming into
        // force.
        m.MANFACCUR = m.MANFACNEXT;
        MRec r;
        // A record with blank time columns ends the series just as the end of the file does, and
        // is not parsed.
        bool end = !next_record(LUNMANFAC, line) || ISBL(line, 1, 15);
        if (!end && !parse(line, r)) {
            // An unreadable record would leave the values of an earlier one.
            e56_read(line);
            IERR = -1;
            return;
        }
        if (end) {
            // MANFACNEXT is left as it is, so the last grid stays in force for one more DTGW. The
            // count is kept between calls, so running past that extension stops the run, even in a
            // later step.
            m.TMANFACNEXT += tvkctrl().DTGW;
            ++m.MANFACENDCOUNT;
            if (m.MANFACENDCOUNT > 1) {
                for (int pass = 0; pass < 2; ++pass) {
                    auto out = pass == 0 ? log_line : con_line;
                    out("");
                    out(ld("Run is beyond manfactor_grid.inp + dtgw ..."));
                    out(ld("Emergency stop"));
                    out("");
                }
                log_close();
                // Only the model's own files; the file layer's console
                // units stay.
                fio::close(LUNMANFAC);
                m.LUNMANFAC = 0;
                IERR = -1;
                return;
            }
            continue;
        }
        m.TMANFACNEXT = r.time;
        if ((IERR = load(r, m.MANFACNEXT, &m.MANFACCUR)) != 0) return;
    }
    // Adds the rest of the step and divides by its length, so T1 must be later than T0. For a step
    // from 0 to 10 with factor 1.0 until 4 and 0.5 after it, the sum is 4 + 3 and the mean 0.7.
    auto mi = m.MANFACMEAN.begin();
    for (auto ci = m.MANFACCUR.begin(); ci != m.MANFACCUR.end(); ++ci, ++mi)
        *mi = static_cast<float>((*mi + static_cast<double>(*ci) * (T1 - L)) / (T1 - T0));
    IERRMANFAC = 0;
}

}  // namespace vdx
