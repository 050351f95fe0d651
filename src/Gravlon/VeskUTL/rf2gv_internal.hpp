#pragma once
// Small text and message helpers shared by the run-file translator and its
// input writers.
#include <string>

#include "vesk_stop.hpp"
#include "vesk_utl_msg.hpp"

namespace rf2gv_detail {

// The text without its leading and trailing blanks.
inline std::string trim(const std::string& s) {
    const std::size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// A line on the console of the master process.
inline void master(const std::string& t) { VESK_UTL::VESK_UTL_PRINTTEXT(t, 3); }

// A writer's own stop: the line on the console, then status 1.
[[noreturn]] inline void writer_stop(const std::string& line) {
    VESK_UTL::VESK_UTL_PRINTTEXT(line, 1);
    vesk::stop(1);
}

}  // namespace rf2gv_detail
