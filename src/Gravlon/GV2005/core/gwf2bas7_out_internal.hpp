#pragma once
// Small helpers shared by the output-side routines of the basic package:
// fixed-width fields of listing lines and word access on parsed lines.
#include <algorithm>
#include <string>
#include <string_view>

#include "text_fields.hpp"
#include "fio_units.hpp"

namespace gwf2bas7_out {

using text_fields::iw;
using text_fields::iw_min;

// The word ISTART..ISTOP (1-based columns) of LINE.
inline std::string word_at(const std::string& LINE, int ISTART, int ISTOP) {
    if (ISTART < 1 || ISTOP < ISTART || static_cast<std::size_t>(ISTOP) > LINE.size()) return std::string();
    return LINE.substr(static_cast<std::size_t>(ISTART - 1), static_cast<std::size_t>(ISTOP - ISTART + 1));
}

inline bool is_blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// Reads the next record of unit IN into LINE, cut or blank-padded to LEN
// characters. Returns false at the end of the file; a read error stops the
// run with the file layer's message.
inline bool read_line(int IN, std::string& LINE, std::size_t LEN) {
    std::string rec;
    const int ios = fio::unit(IN).read_record(rec);
    if (ios == fio::IOS_EOF) return false;
    if (ios != 0) fio::fatal(IN, ios);
    LINE.assign(rec, 0, std::min(LEN, rec.size()));
    LINE.resize(LEN, ' ');
    return true;
}

}  // namespace gwf2bas7_out
