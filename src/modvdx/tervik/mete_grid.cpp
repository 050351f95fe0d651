// The grid route of the meteorological input: mete_grid.inp, whose records
// name for each variable an ASCII raster, a constant or "==" (the record
// before), and the maps that give every SVAT its cell of the precipitation
// and the reference-evapotranspiration grids.
#include <cmath>
#include <string>
#include <vector>

#include "convt.hpp"
#include "fio_units.hpp"
#include "gridfld.hpp"
#include "mete_detail.hpp"
#include "osd_open.hpp"
#include "partab.hpp"
#include "tvk_data.hpp"
#include "tvk_msg.hpp"

namespace vdx {

namespace mete_detail {

namespace {

const char kUnset[] = "\x01";

}  // namespace

// Parses METELINE free-format into day, year and the grid fields (5 or 9);
// fields the line does not hold keep their text. False when the time cannot
// be read or a value is not readable.
bool grid_parse(int nfields, GridRec& r) {
    auto& m = metevar();
    std::vector<std::string> f(static_cast<std::size_t>(nfields), kUnset);
    std::vector<fio::FTarget> t{&r.day, &r.year};
    for (auto& s : f) t.push_back(&s);
    int e = fio::read_list(m.METELINE, t);
    if (e > 0) return false;
    if (e == fio::IOS_EOF && f[0] == kUnset) return false;  // no time and no first field
    for (int i = 0; i < nfields; ++i)
        if (f[static_cast<std::size_t>(i)] != kUnset) m.GRIDFIELD[static_cast<std::size_t>(i)] = f[static_cast<std::size_t>(i)];
    return true;
}

void grid_dims(int v, int& nr, int& nc) {
    const auto& m = metevar();
    nr = v == PREC ? m.NROWPG : m.NROWMG;
    nc = v == PREC ? m.NCOLPG : m.NCOLMG;
}

namespace {

int g_unit = 0;

}  // namespace

// Loads one variable of a record into target (the record in force when
// nxt is false, the read-ahead record when true). 0, or -1 after a fatal
// message.
int grid_load(int v, bool nxt, bool& stop_rest) {
    auto& m = metevar();
    const auto& c = tvkctrl();
    const std::string& field = m.GRIDFIELD[static_cast<std::size_t>(v)];
    RArr2& tg = nxt ? m.METEGRNXT[static_cast<std::size_t>(v)] : m.METEGRREC[static_cast<std::size_t>(v)];
    bool isfile = false;
    float value = 0.0f;
    GRIDSTRING(field, isfile, value);
    const bool exactly_novalue = field.compare(0, 7, "NoValue") == 0;
    auto fatal = [&](const char* text) {
        con_line(text);
        log_line(text);
        log_close();
        return -1;
    };
    if (exactly_novalue) {
        if (v == TEMPMN || v == TEMPMX) {
            if (c.VEGETATION_MDL >= 2)
                return fatal(v == TEMPMN ? " Grid with min. day temp. needed for vgmdl>=2"
                                         : " Grid with max. day temp. needed for vgmdl>=2");
            return 0;
        }
        if (v == TEMP) {
            if (nxt ? full() : c.EVAPOTRANSPIRATION_MDL >= 2)
                return fatal(" Grid with mean temp. needed for et_mdl>=2");
            if (nxt) stop_rest = true;
            return 0;
        }
        tg.fill(-9999.0f);
        return 0;
    }
    if (isfile) {
        int nr, nc, ierr = 0;
        grid_dims(v, nr, nc);
        READGRID(g_unit, field, nr, nc, tg, ierr);
        return ierr;
    }
    if (field.compare(0, 2, "==") == 0) {
        if (nxt) tg = m.METEGRREC[static_cast<std::size_t>(v)];
        else tg.fill(0.0f);
        return 0;
    }
    tg.fill(value);
    return 0;
}

namespace {

// Reads the raster header of a field for its sizes (G6). -1 after "Missing gridfile".
int grid_header(const std::string& field, int& nr, int& nc) {
    int u = IGETUNIT(1001, 10000);
    std::string name = field;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (u < 0 || OSD_OPEN2(u, 1, name, "OLD,FORMATTED,SEQUENTIAL,SHARED") != 0) {
        std::string f = field;
        f.resize(256, ' ');
        log_line(ld("Missing gridfile " + f));
        con_line(ld("Missing gridfile " + f));
        log_close();
        return -1;
    }
    fio::UnitRecordSource src(u);
    fio::ListReader rd(src);
    for (int i = 0; i < 2; ++i) {
        std::string w;
        int n = 0;
        if (rd.read({&w, &n}) != 0) break;
        w = w.substr(0, 5);
        if (w == "ncols" || w == "NCOLS") nc = n;
        if (w == "nrows" || w == "NROWS") nr = n;
    }
    fio::close(u);
    return 0;
}

// Reads one map file into rows and columns by SVAT index; every index 1 to
// NXKREC must get a cell inside the grid. -1 after a message.
int read_map(const char* fname, const char* missing_msg, IArr& rows, IArr& cols) {
    const int nxkrec = tvkvar().NXKREC;
    int u = 0;
    bool ex = false;
    OPENFILE(u, fname, ex);
    if (!ex) {
        log_line(ld(missing_msg));
        con_line(ld(missing_msg));
        log_close();
        return -1;
    }
    for (int i = 1; i <= nxkrec; ++i) {
        rows(i) = 0;
        cols(i) = 0;
    }
    fio::UnitRecordSource src(u);
    fio::ListReader rd(src);
    for (int i = 1; i <= nxkrec; ++i) {
        int k = 0, r = 0, cc = 0;
        int e = rd.read({&k, &r, &cc});
        if (e != 0 || k < 1 || k > nxkrec) {
            std::string l = ld(std::string("Error reading ") + fname + ", record " + std::to_string(i));
            log_line(l);
            con_line(l);
            log_close();
            fio::close(u);
            return -1;
        }
        rows(k) = r;
        cols(k) = cc;
    }
    fio::close(u);
    return 0;
}

int check_map(const IArr& rows, const IArr& cols, int nr, int nc, const char* rowmsg, const char* colmsg) {
    for (int k = 1; k <= tvkvar().NXKREC; ++k) {
        const char* msg = nullptr;
        // Cells below 1 are refused as well: the forcing reads the grid there.
        if (rows(k) > nr || rows(k) < 1) msg = rowmsg;
        else if (cols(k) > nc || cols(k) < 1) msg = colmsg;
        if (msg != nullptr) {
            log_line(ld(msg));
            con_line(ld(msg));
            log_close();
            return -1;
        }
    }
    return 0;
}

}  // namespace

void marker(const char* text) {
    log_line(ld(text));
    con_line(ld(text));
}

// Reads the next data record of mete_grid.inp into METELINE, skipping
// comment records when asked. 0, or 1 at the end.
int grid_read(bool skip_comments) {
    auto& m = metevar();
    for (;;) {
        if (fio::unit(m.IUMETE).read_record(m.METELINE) != 0) return 1;
        if (m.METELINE.size() > kLineLen) m.METELINE.resize(kLineLen);
        if (!skip_comments || !is_mete_comment(m.METELINE)) return 0;
    }
}

namespace {

void alloc_grids(int first, int last, int nr, int nc) {
    auto& m = metevar();
    for (int v = first; v <= last; ++v) {
        m.METEGRREC[static_cast<std::size_t>(v)].allocate(nr > 0 ? nr : 0, nc > 0 ? nc : 0);
        m.METEGRNXT[static_cast<std::size_t>(v)].allocate(nr > 0 ? nr : 0, nc > 0 ? nc : 0);
        m.METEGRCUR[static_cast<std::size_t>(v)].allocate(nr > 0 ? nr : 0, nc > 0 ? nc : 0);
    }
}

}  // namespace

// G1 to G15. Returns 0 done, 1 input error, -1 fatal.
int open_grid(bool& LMETE, int& IUMETE, double tbegin) {
    auto& m = metevar();
    m.METEGRID = 1;
    for (int v = 0; v < NMETEVAR; ++v) {
        m.METEGRREC[static_cast<std::size_t>(v)] = RArr2();
        m.METEGRNXT[static_cast<std::size_t>(v)] = RArr2();
        m.METEGRCUR[static_cast<std::size_t>(v)] = RArr2();
    }
    if (read_map("svat2PrecGrid.inp", "File svat2PrecGrid.inp not found", m.PRECROW, m.PRECCOL) != 0) return -1;
    if (read_map("svat2EtrefGrid.inp", "File svat2ETrefGrid.inp not found", m.ETREFROW, m.ETREFCOL) != 0) return -1;
    marker("Openmete Marker -1");
    OPENFILE(IUMETE, "mete_grid.inp", LMETE);
    m.IUMETE = IUMETE;
    marker("Openmete Marker 0");
    if (!LMETE) {
        log_line(ld("Missing mete_grid.inp file and no mete_svat.inp"));
        con_line(ld("Missing mete_grid.inp file and no mete_svat.inp"));
        return -1;
    }
    marker("Openmete Marker 1");
    log_flush();
    auto& u = fio::unit(IUMETE);
    u.rewind();
    auto read_error = [&] {
        marker("Openmete Marker 2071");
        log_flush();
        e55();
        return 1;
    };
    bool pfound = false, efound = false;
    while (!(pfound && efound)) {
        if (grid_read(true) != 0) {
            e56();
            return 1;
        }
        GridRec r;
        if (!grid_parse(2, r)) return read_error();
        bool pfile = false, efile = false;
        float x = 0.0f;
        GRIDSTRING(m.GRIDFIELD[PREC], pfile, x);
        GRIDSTRING(m.GRIDFIELD[EVGR], efile, x);
        if (!pfound && pfile) {
            if (grid_header(m.GRIDFIELD[PREC], m.NROWPG, m.NCOLPG) != 0) return -1;
            pfound = true;
            alloc_grids(PREC, PREC, m.NROWPG, m.NCOLPG);
            if (check_map(m.PRECROW, m.PRECCOL, m.NROWPG, m.NCOLPG, " svat2Precgrid_row out of range",
                          " svat2Precgrid_col out of range") != 0)
                return -1;
        }
        marker("Openmete Marker 2");
        log_flush();
        if (!efound && efile) {
            if (grid_header(m.GRIDFIELD[EVGR], m.NROWMG, m.NCOLMG) != 0) return -1;
            efound = true;
            alloc_grids(EVGR, WIND, m.NROWMG, m.NCOLMG);
            if (check_map(m.ETREFROW, m.ETREFCOL, m.NROWMG, m.NCOLMG, "svat2ETrefgrid_row out of range",
                          "svat2ETrefgrid_col out of range") != 0)
                return -1;
        }
    }
    marker("Openmete Marker 3");
    log_flush();
    for (int v = 0; v < NMETEVAR; ++v) {
        m.METEGRREC[static_cast<std::size_t>(v)].fill(0.0f);
        m.METEGRNXT[static_cast<std::size_t>(v)].fill(0.0f);
    }
    u.rewind();
    std::int64_t prev = -1, pos = 0;
    for (;;) {
        pos = u.tell();
        if (grid_read(true) != 0) {
            e56();
            return 1;
        }
        double day = 0.0;
        int year = 0;
        if (fio::read_list(m.METELINE, {&day, &year}) != 0) return read_error();
        double t = 0.0;
        CONVT(1, day, year, t);
        if (t > tbegin + kTolTime) break;
        prev = pos;
    }
    // The record in force: the data record before the one that ended the
    // search, or that first record itself.
    u.seek(prev >= 0 ? prev : pos);
    const int nf = full() ? 9 : 5;
    for (int pass = 0; pass < 2; ++pass) {
        if (grid_read(true) != 0) {
            e56();
            return 1;
        }
        GridRec r;
        if (!grid_parse(nf, r)) return read_error();
        double t = 0.0;
        CONVT(1, r.day, r.year, t);
        const bool nxt = pass == 1;
        if (nxt) m.TMETENXT = t;
        bool stop_rest = false;
        for (int v = 0; v < NMETEVAR && !stop_rest; ++v) {
            bool load;
            if (v == PREC || v == EVGR || v == TEMP) load = true;
            else if (v == TEMPMN || v == TEMPMX) load = nxt || tvkctrl().VEGETATION_MDL >= 2;
            else load = full();
            if (!load) continue;
            if (grid_load(v, nxt, stop_rest) != 0) return -1;
        }
    }
    return 0;
}

}  // namespace mete_detail

}  // namespace vdx
