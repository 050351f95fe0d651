#pragma once
// Helpers shared by the estimation sources: messages, log writes, edit
// formats and list-directed parsing of one line.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "text_fields.hpp"
#include "vesk_pest_zor.hpp"
#include "vesk_stop.hpp"
#include "vesk_utl_msg.hpp"
#include "vesk_utl_str.hpp"
#include "vuv7mpi.hpp"

namespace pest_detail {

inline std::string rtrim(const std::string& s) { return text_fields::rtrim(s); }
inline std::string trim(const std::string& s) { return text_fields::trim(s); }
inline std::string pad15(const std::string& s) {
    std::string t = s.substr(0, std::min<std::size_t>(15, s.size()));
    t.resize(15, ' ');
    return t;
}
inline std::string itos(long long v) { return std::to_string(v); }
inline std::string dtos(double v, const char* f, int n) { return trim(VESK_UTL::VESK_UTL_DTOS(v, f, n)); }

// Console on every process.
inline void say(const std::string& t) { VESK_UTL::VESK_UTL_PRINTTEXT(t, 0); }
// Console and the main log when it is open.
inline void say_log(const std::string& t) {
    if (PESTVAR::IUPESTOUT > 0) {
        VESK_UTL::VESK_UTL_PRINTTEXT(t, -1, PESTVAR::IUPESTOUT);
    } else {
        VESK_UTL::VESK_UTL_PRINTTEXT(t, 0);
    }
}
// The error form: "Error occured!" and the text, status 1.
[[noreturn]] inline void fail(const std::string& t) {
    VESK_UTL::VESK_UTL_PRINTTEXT(t, 2);
    throw std::logic_error("not reached");
}

// A record to an estimation log; a closed log (unit 0, as on the other
// processes of a partitioned run, which leave the logs to the master) takes
// nothing.
inline void logw(int iu, const std::string& t) {
    if (iu > 0 && fio::is_open(iu)) fio::write_line(iu, rtrim(t));
}
inline std::string fmt(const char* f, const std::vector<fio::FValue>& v) {
    return fio::format_string(fio::cached_format(f), v);
}
inline void logf(int iu, const char* f, const std::vector<fio::FValue>& v) {
    if (iu <= 0 || !fio::is_open(iu)) return;
    for (const std::string& r : fio::format_records(fio::cached_format(f), v)) fio::write_line(iu, r);
}

// Tries to read exactly the targets from a line (list-directed); true when
// every one was read.
inline bool attempt(const std::string& line, const std::vector<fio::FTarget>& t) {
    return fio::read_list(line, t) == 0;
}

inline bool master() { return VUV7MPIMASTERWRITE(); }

}  // namespace pest_detail
