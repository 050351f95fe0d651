#include "mete.hpp"

#include <algorithm>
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

bool full() {
    const auto& c = tvkctrl();
    return c.EVAPOTRANSPIRATION_MDL >= 2 || c.VEGETATION_MDL >= 2;
}
bool is_mete_comment(const std::string& l) { return (!l.empty() && l[0] == '*') || (l.size() > 1 && l[1] == '*'); }

}  // namespace mete_detail

namespace {

using mete_detail::e55;
using mete_detail::e56;
using mete_detail::full;
using mete_detail::grid_dims;
using mete_detail::grid_load;
using mete_detail::grid_parse;
using mete_detail::grid_read;
using mete_detail::GridRec;
using mete_detail::is_mete_comment;
using mete_detail::kLineLen;
using mete_detail::kTolTime;
using mete_detail::marker;
using mete_detail::open_grid;

const double kTolEnd = static_cast<double>(1.0e-7f);   // a record at the very end waits
const char* kStationFormat = "(F15.7,I5,2F10.2,I10,7F10.2)";

bool is_missing(float v) { return std::fabs(v + 9999.0f) < 0.01f; }

// One station record as parsed.
struct StationRec {
    double day = 0.0;
    int year = 0;
    int station = 0;
    float v[NMETEVAR] = {};
};

// ---------------------------------------------------------------- station file access

// Position of the next record: a byte position of the text file or the
// number of the last binary record read.
std::int64_t st_pos() {
    auto& m = metevar();
    return m.METETEXT ? fio::unit(m.IUMETE).tell() : m.METERECNR;
}
void st_seek(std::int64_t p) {
    auto& m = metevar();
    if (m.METETEXT) fio::unit(m.IUMETE).seek(p);
    else m.METERECNR = static_cast<int>(p);
}
void st_rewind() {
    auto& m = metevar();
    if (m.METETEXT) fio::unit(m.IUMETE).rewind();
    else m.METERECNR = 0;
}

// Reads the next station record into METELINE: 0, or 1 at the end of the
// data. A binary record is written in the text layout first, so both forms
// are parsed alike.
int st_read() {
    auto& m = metevar();
    std::string& line = m.METELINE;
    if (m.METETEXT) {
        if (fio::unit(m.IUMETE).read_record(line) != 0) return 1;
        if (line.size() > kLineLen) line.resize(kLineLen);
    } else {
        ++m.METERECNR;
        fio::URecordReader rr;
        if (rr.read_direct(m.IUMETE, m.METERECNR) != 0) return 1;
        float day = 0.0f, prec = 0.0f, evgr = 0.0f, tmn = 0.0f, tmx = 0.0f, tmp = 0.0f;
        int year = 0, st = 0;
        if (rr.get(day) || rr.get(year) || rr.get(prec) || rr.get(evgr) || rr.get(st) || rr.get(tmn) ||
            rr.get(tmx) || rr.get(tmp))
            return 1;
        line = fio::format_string(fio::cached_format(kStationFormat),
                                  {static_cast<double>(day), year, prec, evgr, st, tmn, tmx, tmp});
    }
    line.resize(kLineLen, ' ');
    return 0;
}

// The next data record, comment records skipped (the text format allows
// them anywhere). 0, or 1 at the end.
int st_read_data() {
    for (;;) {
        if (st_read() != 0) return 1;
        if (!is_mete_comment(metevar().METELINE)) return 0;
    }
}

std::string mete_place();

// A value beyond the range of a real (1e40 in a field) is no weather: it
// would reach the balances of the columns as infinity and turn them into
// NaN. The record is refused, naming the file and the record.
bool st_finite(int nf, const StationRec& r) {
    const int nv = nf >= 12 ? NMETEVAR : nf >= 8 ? TEMP + 1 : EVGR + 1;
    for (int v = 0; v < nv; ++v) {
        if (std::isfinite(r.v[v])) continue;
        const std::string l = " Value beyond the range of a real number in mete_svat.inp (" + mete_place() + ")";
        log_line(l);
        con_line(l);
        return false;
    }
    return std::isfinite(r.day);
}

// Parses METELINE: nf = 5 (time and station), 8 or 12 fields. A blank
// station field is station 1, blank temperature fields are missing values.
bool st_parse(int nf, StationRec& r) {
    const std::string& l = metevar().METELINE;
    std::vector<fio::FTarget> t{&r.day, &r.year, &r.v[PREC], &r.v[EVGR], &r.station};
    if (nf >= 8) {
        t.push_back(&r.v[TEMPMN]);
        t.push_back(&r.v[TEMPMX]);
        t.push_back(&r.v[TEMP]);
    }
    if (nf >= 12) {
        t.push_back(&r.v[NREL]);
        t.push_back(&r.v[RAD]);
        t.push_back(&r.v[HUM]);
        t.push_back(&r.v[WIND]);
    }
    if (fio::read_formatted(l, fio::cached_format(kStationFormat), t) != 0) return false;
    if (ISBL(l, 41, 50)) r.station = 1;
    if (nf >= 8) {
        if (ISBL(l, 51, 60)) r.v[TEMPMN] = -9999.0f;
        if (ISBL(l, 61, 70)) r.v[TEMPMX] = -9999.0f;
        if (ISBL(l, 71, 80)) r.v[TEMP] = -9999.0f;
    }
    return st_finite(nf, r);
}

int station_vars() { return full() ? NMETEVAR : TEMP + 1; }

// The file and record the meteorological input had come to, for the
// messages that stop over it.
int mete_record() {
    auto& m = metevar();
    // The grid file is a text file too; only the binary station file counts
    // its records itself.
    const bool text = m.METETEXT || m.METEGRID != 0;
    if (!text) return m.METERECNR;
    return fio::is_open(m.IUMETE) ? static_cast<int>(fio::unit(m.IUMETE).record_number()) : 0;
}
std::string mete_place() {
    auto& m = metevar();
    std::string name = fio::unit_name(m.IUMETE);
    if (name.empty()) name = "mete_svat.inp";
    return "file " + name + ", record " + std::to_string(mete_record());
}

// A record dated before the record it follows. Taking it would put the
// time of the next record back; were it the last, the run would then cross
// the gap to the run's time one flow step at a time, writing the
// end-of-data lines at each step (a file dated centuries back wrote
// hundreds of megabytes of them). The file is refused at that record.
// The time of the record just read (day and year) becomes the next record's
// time; a record dated before the one before it is refused (false).
bool take_record_time(double day, int year) {
    auto& m = metevar();
    double t = 0.0;
    CONVT(1, day, year, t);
    if (t < m.TMETENXT - kTolTime) {
        const std::string l = ld("Record time before that of the record before it (" + mete_place() + ")");
        log_line(l);
        con_line(l);
        log_close();
        return false;
    }
    m.TMETENXT = t;
    return true;
}

}  // namespace

namespace mete_detail {

void e55() {
    count_msg('E', 55);
    msg_lines("** E55  readmete **", " Error reading mete_svat.inp (" + mete_place() + ")");
    // The run stops over it: the console names the file as well, and the
    // field of a station record that does not read.
    auto& m = metevar();
    std::string why;
    if (m.METEGRID == 0 && m.METETEXT)
        why = record_fault(fio::unit_name(m.IUMETE), mete_record(), m.METELINE, kStationFormat,
                           {"day", "year", "precipitation", "reference evaporation", "station number",
                            "minimum temperature", "maximum temperature", "mean temperature", "sunshine",
                            "radiation", "vapour pressure", "wind speed"});
    if (why.empty()) why = " Error reading mete_svat.inp (" + mete_place() + ")";
    log_line(why);
    log_flush();
    con_line(why);
}
void e56() {
    count_msg('E', 56);
    msg_lines("** E56  readmete **", " Reading end of file mete_svat.inp");
    log_flush();
    con_line(" Reading end of file mete_svat.inp (" + mete_place() + ")");
}

}  // namespace mete_detail

namespace {

// ---------------------------------------------------------------- station route of OPENMETE

// Steps 7 to 13. Returns: 0 done, 1 input error (LMETEERR), -1 fatal (IERR).
int open_station(double tbegin) {
    auto& m = metevar();
    const auto& c = tvkctrl();
    const int nxkrec = tvkvar().NXKREC;
    const bool reduced = !full();
    if (c.EVAPOTRANSPIRATION_MDL == 1) {
        m.NMSTAT = 0;
        double kday = 0.0;
        int kyear = 0;
        for (;;) {
            if (st_read_data() != 0) break;
            StationRec r;
            if (!st_parse(5, r)) {
                e55();
                return 1;
            }
            ++m.NMSTAT;
            if (m.NMSTAT > 1 && (std::fabs(r.day - kday) >= 1.0e-4 || r.year != kyear)) {
                --m.NMSTAT;
                break;
            }
            if (m.NMSTAT > nxkrec) {
                count_msg('E', 41);
                msg_lines("** E41  readvar  **", " Maximum number of meteo stations " + fmt1("I6", nxkrec) + " exceeded");
                stop_reason(input_fault(fio::unit_name(m.IUMETE), mete_record(),
                                        "the first day of the file gives more stations than the " +
                                            std::to_string(nxkrec) + " SVATs of area_svat.inp"));
                return 1;
            }
            if (m.NMSTAT == 1) {
                kday = r.day;
                kyear = r.year;
            }
            m.MSTATNR(m.NMSTAT) = r.station;
        }
    }
    // Without a station nothing could ever be read: every later read would
    // wait for a record time that never comes.
    if (m.NMSTAT < 1) {
        std::string l = ld("No meteorological station found in the meteorological input");
        log_line(l);
        con_line(l);
        return 1;
    }
    st_rewind();
    const int nf = reduced ? 5 : 12;
    int n = 0;
    std::int64_t prev = -1;
    for (;;) {
        std::int64_t pos = st_pos();
        if (st_read_data() != 0) {
            e56();
            return 1;
        }
        ++n;
        StationRec r;
        if (!st_parse(nf, r)) {
            e55();
            return 1;
        }
        double t = 0.0;
        CONVT(1, r.day, r.year, t);
        if (n == 1 && t > tbegin) {
            std::string l = ld("Meteo file starts after begin time of simulation");
            log_line(l);
            con_line(l);
            log_close();
            return -1;
        }
        if (t > tbegin + kTolTime) break;
        prev = pos;
        for (int k = 1; k < m.NMSTAT; ++k) {
            if (st_read_data() != 0) {
                e56();
                return 1;
            }
        }
    }
    st_seek(prev);
    const int nv = station_vars();
    const int nfb = reduced ? 8 : 12;
    m.RECNRREC.assign(static_cast<std::size_t>(m.NMSTAT) + 1, 0);
    m.RECNRNXT.assign(static_cast<std::size_t>(m.NMSTAT) + 1, 0);
    for (int pass = 0; pass < 2; ++pass) {
        auto& target = pass == 0 ? m.METESTREC : m.METESTNXT;
        auto& recnr = pass == 0 ? m.RECNRREC : m.RECNRNXT;
        for (int k = 1; k <= m.NMSTAT; ++k) {
            if (st_read_data() != 0) {
                e56();
                return 1;
            }
            StationRec r;
            if (!st_parse(nfb, r)) {
                e55();
                return 1;
            }
            int line = mete_record();
            int s = r.station;
            if (!CTRL_VAL("mete_svat", line, s, "me", "r_me", "meteorological station number")) return 1;
            double t = 0.0;
            CONVT(1, r.day, r.year, t);
            for (int v = 0; v < nv; ++v) target[static_cast<std::size_t>(v)](s) = r.v[v];
            if (s >= 1 && s < static_cast<int>(recnr.size())) recnr[static_cast<std::size_t>(s)] = line;
            if (pass == 1) m.TMETENXT = t;
        }
    }
    return 0;
}

// ---------------------------------------------------------------- READMETE helpers

std::vector<float> g_missing;  // per variable and station or cell: duration without a value

// Adds value * dt of every station or cell to the sum; missing values add
// their duration to the missing time instead.
void accumulate(const float* val, float* sum, float* miss, std::size_t n, double dt) {
    for (std::size_t i = 0; i < n; ++i) {
        if (is_missing(val[i])) miss[i] = static_cast<float>(miss[i] + dt);
        else sum[i] = static_cast<float>(sum[i] + static_cast<double>(val[i]) * dt);
    }
}

void finish_mean(float* sum, const float* miss, std::size_t n, double D, double scale) {
    for (std::size_t i = 0; i < n; ++i) {
        double w = D - miss[i];
        if (miss[i] == 0.0f) w = D;
        if (w <= 1.0e-9 * D) sum[i] = -9999.0f;
        else sum[i] = static_cast<float>(sum[i] / (scale * w));
    }
}

}  // namespace

void METEALLOC(int NXK, int NXKREC) {
    auto& m = metevar();
    int n = NXKREC > 0 ? NXKREC : 0;
    int k = NXK > 0 ? NXK : 0;
    m.MSTATNR.allocate_in_pages(n);
    m.METELAT.allocate_in_pages(n);
    m.METEALT.allocate_in_pages(n);
    m.METEZMEASW.allocate_in_pages(n);
    m.PRECROW.allocate_in_pages(n);
    m.PRECCOL.allocate_in_pages(n);
    m.ETREFROW.allocate_in_pages(n);
    m.ETREFCOL.allocate_in_pages(n);
    for (int v = 0; v < NMETEVAR; ++v) {
        m.METESTREC[static_cast<std::size_t>(v)].allocate_in_pages(n);
        m.METESTNXT[static_cast<std::size_t>(v)].allocate_in_pages(n);
        m.METESTCUR[static_cast<std::size_t>(v)].allocate_in_pages(n);
    }
    m.MSTATSV.allocate_in_pages(k);
    m.PFACSV.allocate_in_pages(k);
    m.ETFACSV.allocate_in_pages(k);
}

void OPENMETE(bool& LMETE, bool& LMETEERR, int& IUMETE, double TBEGIN, int& IERR) {
    auto& m = metevar();
    const auto& c = tvkctrl();
    IERR = 0;
    LMETE = false;
    m.METEGRID = 0;
    m.METETEXT = false;
    if (full()) {
        int u = 0;
        bool ex = false;
        OPENFILE(u, "mete_stat.inp", ex);
        if (!ex) {
            msg_lines("** E57  readmete **", " Missing file mete_stat.inp needed for",
                      {" evapotranspiration_mdl >=2 and vegetation_mdl>=2"});
            con_line("** E57  readmete **  Missing file mete_stat.inp needed for");
            con_line(std::string(20, ' ') + " evapotranspiration_mdl >=2 and vegetation_mdl>=2");
            log_close();
            IERR = -1;
            return;
        }
        m.NMSTAT = 0;
        std::string rec;
        while (fio::unit(u).read_record(rec) == 0) {
            int st = 0;
            float lat = 0, alt = 0, zm = 0;
            // A record that does not read would end the stations there: the
            // SVATs of the stations after it would find none.
            static constexpr const char* kStatFormat = "(I10,3F10.0)";
            if (fio::read_formatted(rec, fio::cached_format(kStatFormat), {&st, &lat, &alt, &zm}) != 0) {
                stop_reason(record_fault("mete_stat.inp", fio::unit(u).record_number(), rec, kStatFormat,
                                         {"station number", "latitude", "altitude", "height of the measurements"}));
                fio::close(u);
                LMETEERR = true;
                return;
            }
            if (st == 0) break;
            if (m.NMSTAT >= tvkvar().NXKREC) {
                // The station arrays hold NXKREC entries.
                count_msg('E', 41);
                msg_lines("** E41  readvar  **",
                          " Maximum number of meteo stations " + fmt1("I6", tvkvar().NXKREC) + " exceeded");
                stop_reason(input_fault("mete_stat.inp", fio::unit(u).record_number(),
                                        "the file gives more stations than the " + std::to_string(tvkvar().NXKREC) +
                                            " SVATs of area_svat.inp"));
                fio::close(u);
                LMETEERR = true;
                return;
            }
            ++m.NMSTAT;
            m.MSTATNR(m.NMSTAT) = st;
            m.METELAT(m.NMSTAT) = lat;
            m.METEALT(m.NMSTAT) = alt;
            m.METEZMEASW(m.NMSTAT) = zm;
        }
        fio::close(u);
    }
    bool text = false;
    OPENFILE(IUMETE, "mete_svat.inp", text);
    m.METETEXT = text;
    bool binary = false;
    if (!text && fio::exists("mete_svat.bda")) {
        int u = IGETUNIT(1001, 10000);
        if (u > 0 && OSD_OPEN2(u, 32, "mete_svat.bda", "OLD,UNFORMATTED,DIRECT") == 0) {
            IUMETE = u;
            m.METERECNR = 0;
            binary = true;
        }
    }
    m.IUMETE = IUMETE;
    int rc;
    if (text || binary) {
        if (fio::exists("mete_grid.inp")) {
            log_line(" Both mete_svat.inp and mete_grid.inp are present");
            con_line(" Both mete_svat.inp and mete_grid.inp are present");
            con_line(ld("Fatal error due to file conflict"));
            log_close();
            IERR = -1;
            return;
        }
        LMETE = true;
        rc = open_station(TBEGIN);
    } else {
        rc = open_grid(LMETE, IUMETE, TBEGIN);
    }
    (void)c;
    if (rc < 0) {
        IERR = -1;
        return;
    }
    LMETEERR = rc != 0;
    // End step, also after an input error.
    if (m.METEGRID == 0) {
        for (int s = 1; s <= tvkvar().NXKREC; ++s) {
            float p = m.METESTREC[PREC](s);
            m.METESTCUR[PREC](s) = is_missing(p) ? -9999.0f : p / 1000.0f;
        }
    } else if (m.METEGRREC[PREC].allocated()) {
        auto& cur = m.METEGRCUR[PREC];
        const auto& rec = m.METEGRREC[PREC];
        for (int r = 1; r <= m.NROWPG; ++r)
            for (int col = 1; col <= m.NCOLPG; ++col)
                cur(r, col) = is_missing(rec(r, col)) ? -9999.0f : rec(r, col) / 1000.0f;
    }
    marker("Openmete Marker 4");
    log_flush();
}

namespace {

// The stations' next records: the values read ahead become each station's
// record, and every station's next record is read ahead. Past the end of
// the data the values stay, and the next time moves on by a flow step.
// False after an error, which is reported.
bool next_station_records() {
    auto& m = metevar();
    const auto& c = tvkctrl();
    const bool fl = full();
    const int nv = station_vars();
    for (int i = 1; i <= m.NMSTAT; ++i) {
        for (int v = 0; v < nv; ++v)
            m.METESTREC[static_cast<std::size_t>(v)](i) = m.METESTNXT[static_cast<std::size_t>(v)](i);
        if (static_cast<std::size_t>(i) < m.RECNRREC.size() && static_cast<std::size_t>(i) < m.RECNRNXT.size())
            m.RECNRREC[static_cast<std::size_t>(i)] = m.RECNRNXT[static_cast<std::size_t>(i)];
        StationRec r;
        // The end of the data is a failed read or a line whose time
        // columns are blank; comment records are skipped.
        bool end = st_read_data() != 0 || ISBL(m.METELINE, 1, 15);
        if (!end && !st_parse(fl ? 12 : 8, r)) {
            e55();
            return false;
        }
        if (end) {
            ++m.NENDMETE;
            if (i == 1) {
                m.TMETENXT += c.DTGW;
                if (m.NENDMETE > m.NMSTAT) {
                    log_line("");
                    log_line(ld("Run is beyond mete_svat.inp + dtgw ..."));
                    log_line(ld("Meteo variables remain the same"));
                    log_line("");
                    con_line("");
                    con_line(ld("Run is beyond mete_svat.inp + dtgw ..."));
                    con_line(ld("Meteo variables remain the same"));
                    con_line("");
                    log_flush();
                }
            }
            continue;
        }
        int s = r.station;
        if (!CTRL_VAL("mete_svat", mete_record(), s, "me", "r_me", "meteorological station number")) return false;
        if (s != i) {
            log_line(ld("missing meteo record! (" + mete_place() + ")"));
            con_line(ld("missing meteo record! (" + mete_place() + ")"));
            log_close();
            return false;
        }
        if (!take_record_time(r.day, r.year)) return false;
        for (int v = 0; v < nv; ++v) m.METESTNXT[static_cast<std::size_t>(v)](i) = r.v[v];
        if (static_cast<std::size_t>(i) < m.RECNRNXT.size()) m.RECNRNXT[static_cast<std::size_t>(i)] = mete_record();
    }
    return true;
}

// The same for the grids: the grids read ahead become the records, and the
// next record of the grid list and its grids are read ahead.
bool next_grid_record() {
    auto& m = metevar();
    const auto& c = tvkctrl();
    const bool fl = full();
    for (int v = 0; v < NMETEVAR; ++v) {
        bool renew = v == PREC || v == EVGR || v == TEMP ||
                     ((v == TEMPMN || v == TEMPMX) ? c.VEGETATION_MDL >= 2 : (v > TEMP && fl));
        if (renew) m.METEGRREC[static_cast<std::size_t>(v)] = m.METEGRNXT[static_cast<std::size_t>(v)];
    }
    bool end = grid_read(true) != 0 || ISBL(m.METELINE, 1, 15);
    GridRec r;
    if (!end && !grid_parse(fl ? 9 : 5, r)) {
        // An unreadable record leaves no complete means to hand on.
        marker("Openmete Marker 2071");
        e55();
        return false;
    }
    if (end) {
        ++m.NENDMETE;
        m.TMETENXT += c.DTGW;
        if (m.NENDMETE > 1) {
            for (int pass = 0; pass < 2; ++pass) {
                auto out = pass == 0 ? log_line : con_line;
                out("");
                out(ld("Run is beyond mete_grid.inp + dtgw ..."));
                out(ld("Meteo variables remain the same"));
                out("");
            }
            log_flush();
        }
        return true;
    }
    if (!take_record_time(r.day, r.year)) return false;
    bool stop_rest = false;
    for (int v = 0; v < NMETEVAR && !stop_rest; ++v) {
        if (v > TEMP && !fl) break;
        if (grid_load(v, true, stop_rest) != 0) return false;
    }
    return true;
}

}  // namespace

void READMETE(int IUMETE, double T0, double T1, int& IERR) {
    auto& m = metevar();
    (void)IUMETE;
    IERR = 0;
    const double D = T1 - T0;
    const bool grid = m.METEGRID != 0;
    const bool fl = full();
    if (!grid && m.NMSTAT < 1) {
        std::string l = ld("No meteorological station found in the meteorological input");
        log_line(l);
        con_line(l);
        IERR = -1;
        return;
    }
    // Variables averaged in this route.
    bool avg[NMETEVAR];
    for (int v = 0; v < NMETEVAR; ++v) {
        if (v <= TEMP) avg[v] = grid ? (v == TEMPMN || v == TEMPMX ? fl : true) : true;
        else avg[v] = fl;
    }
    auto size_of = [&](int v) -> std::size_t {
        if (!grid) return static_cast<std::size_t>(m.NMSTAT);
        int nr, nc;
        grid_dims(v, nr, nc);
        return static_cast<std::size_t>(std::max(nr, 0)) * static_cast<std::size_t>(std::max(nc, 0));
    };
    auto cur = [&](int v) -> float* {
        return grid ? m.METEGRCUR[static_cast<std::size_t>(v)].data() : m.METESTCUR[static_cast<std::size_t>(v)].data();
    };
    auto rec = [&](int v) -> const float* {
        return grid ? m.METEGRREC[static_cast<std::size_t>(v)].data() : m.METESTREC[static_cast<std::size_t>(v)].data();
    };
    std::size_t stride = 0;
    for (int v = 0; v < NMETEVAR; ++v)
        if (avg[v]) stride = std::max(stride, size_of(v));
    if (g_missing.size() < stride * NMETEVAR) g_missing.resize(stride * NMETEVAR);
    auto miss = [&](int v) { return g_missing.data() + stride * static_cast<std::size_t>(v); };
    for (int v = 0; v < NMETEVAR; ++v) {
        if (!grid) {
            for (int s = 1; s <= m.NMSTAT; ++s) m.METESTCUR[static_cast<std::size_t>(v)](s) = 0.0f;
        } else if (avg[v]) {
            m.METEGRCUR[static_cast<std::size_t>(v)].fill(0.0f);
        }
        if (avg[v]) std::fill(miss(v), miss(v) + size_of(v), 0.0f);
    }
    // The records of the step's weather: those in force for a part of the
    // step of some length.
    m.STEPREC1 = m.STEPREC2 = 0;
    auto in_force = [&](double share) {
        if (grid || !(share > 0.0)) return;
        for (std::size_t i = 1; i < m.RECNRREC.size(); ++i) {
            const int x = m.RECNRREC[i];
            if (x <= 0) continue;
            if (m.STEPREC1 == 0 || x < m.STEPREC1) m.STEPREC1 = x;
            m.STEPREC2 = std::max(m.STEPREC2, x);
        }
    };
    double tb = T0;
    while (T1 - kTolEnd > m.TMETENXT) {
        in_force(m.TMETENXT - tb);
        for (int v = 0; v < NMETEVAR; ++v)
            if (avg[v]) accumulate(rec(v), cur(v), miss(v), size_of(v), m.TMETENXT - tb);
        tb = m.TMETENXT;
        if (!(grid ? next_grid_record() : next_station_records())) {
            IERR = -1;
            return;
        }
    }
    in_force(T1 - tb);
    for (int v = 0; v < NMETEVAR; ++v) {
        if (!avg[v]) continue;
        accumulate(rec(v), cur(v), miss(v), size_of(v), T1 - tb);
        finish_mean(cur(v), miss(v), size_of(v), D, (v == PREC || v == EVGR) ? 1000.0 : 1.0);
    }
}

void PERIODMETE(double& TFIRST, double& TLAST) {
    TFIRST = -9999.0;
    TLAST = -9999.0;
    int u = 0;
    bool ex = false;
    OPENFILE(u, "mete_svat.inp", ex);
    if (!ex) OPENFILE(u, "mete_grid.inp", ex);
    if (!ex) return;
    double day = 0.0, d = 0.0;
    int year = 0, y = 0;
    bool first = true;
    std::string line;
    while (fio::unit(u).read_record(line) == 0) {
        if (is_mete_comment(line)) continue;  // comment records carry no time
        if (fio::read_list(line, {&d, &y}) != 0) break;
        day = d;
        year = y;
        if (first) {
            CONVT(1, day, year, TFIRST);
            first = false;
        }
    }
    if (!first) CONVT(1, day, year, TLAST);
    fio::close(u);
}

}  // namespace vdx
