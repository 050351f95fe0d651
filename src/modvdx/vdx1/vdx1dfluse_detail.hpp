#pragma once
// What the readers of the land-use input share: the error context, the
// messages and the line reading of the input files.
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "convt.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "osd_open.hpp"
#include "tvk_msg.hpp"

namespace vdx::dfluse_detail {

// The model version that introduced the current luse_svat.inp layout and
// refuses blank resistances in infi_svat.inp.
inline constexpr const char* kLayoutVersion = "vdx-1.00";
// Marks a land use that luse_svat.inp gives no record.
inline constexpr int NO_RECORD = -9999;

struct Ctx {
    int LOGUNIT;
    int& IERR;
};

inline void log_only(const Ctx& c, const std::string& text) { unit_line(c.LOGUNIT, text); }
inline void flush_log(const Ctx& c) {
    if (c.LOGUNIT > 0 && fio::is_open(c.LOGUNIT)) fio::unit(c.LOGUNIT).flush();
}
inline void close_log(const Ctx& c) {
    if (c.LOGUNIT > 0 && fio::is_open(c.LOGUNIT)) fio::close(c.LOGUNIT);
}

// A fatal input error: its lines to the console (every process), then to the
// log, which is closed.
inline void fatal(const Ctx& c, std::initializer_list<std::string> lines) {
    for (const auto& l : lines) con_line(l);
    for (const auto& l : lines) log_only(c, l);
    close_log(c);
    c.IERR = -1;
}

// The labelled read-error message of the land-use and SVAT files.
inline std::vector<std::string> i31(const std::string& file, const std::string& text) {
    std::string field = file;
    field.resize(24, ' ');  // the name field of the open, of which A16 shows the start
    return {"", "** I31  readvar  ** read error of file  " + fmt1("A16", field) + " " + text};
}

inline int open_old(const std::string& name) {
    int u = IGETUNIT(1001, 10000);
    if (u < 0 || OSD_OPEN2(u, 1, name, "OLD,FORMATTED,SEQUENTIAL,SHARED") != 0) return -1;
    return u;
}

inline std::string record_text(long long n) { return " record " + std::to_string(n); }

// Reads the next line as a text of w columns (cut or padded).
inline int next_text(fio::Unit& u, std::string& line, std::size_t w) {
    int e = u.read_record(line);
    if (e == 0) line.resize(w, ' ');
    return e;
}
inline int next_text(int u, std::string& line, std::size_t w) { return next_text(fio::unit(u), line, w); }
// The same line seen in the unit's buffer (see fio::Unit::read_record_view),
// cut to w columns but not padded: the field readers take the columns past
// its end as blanks.
inline int next_text(fio::Unit& u, std::string_view& line, std::string& spill, std::size_t w) {
    int e = u.read_record_view(line, spill);
    if (e == 0) line = line.substr(0, w);
    return e;
}

inline bool blank(const std::string& s, std::size_t i1, std::size_t i2) { return ISBL(s, static_cast<int>(i1), static_cast<int>(i2)); }

// The SVAT attributes of area_svat.inp, the curve numbers of cn2_svat.inp
// and lusecn_svat.inp, and the infiltration tables of infi_svat.inp.
bool area(const Ctx& c);
bool curve_numbers(const Ctx& c);
bool infiltration(const Ctx& c);

}  // namespace vdx::dfluse_detail
