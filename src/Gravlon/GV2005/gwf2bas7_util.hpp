#pragma once
// Small helpers shared by the basic-package and MET sources (not a public
// interface of the library).
#include <string>
#include <string_view>
#include <vector>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "vuv7mpi.hpp"
#include "vuv7mpiutl.hpp"

namespace gwf2bas7_util {

// One record of VALUES edited by the edit list FMT (several records joined by
// newlines, as an internal write gives them).
inline std::string edit(std::string_view fmt, const std::vector<fio::FValue>& values) {
    return fio::format_string(fio::cached_format(fmt), values);
}

// A line to the listing unit (the console for IOUT <= 0).
inline void lst(int iout, std::string_view text) { vuv7mpiutl::listing_line(iout, text); }

// Edited records to the listing unit, one line each.
inline void lstf(int iout, std::string_view fmt, const std::vector<fio::FValue>& values) {
    for (const std::string& r : fio::format_records(fio::cached_format(fmt), values)) lst(iout, r);
}

// A line to the console.
inline void con(std::string_view text) { vuv7mpiutl::listing_line(0, text); }

// The text of a word found by URWORD (columns ISTART..ISTOP of LINE).
inline std::string word(const std::string& line, int istart, int istop) {
    if (istart < 1 || istop < istart || static_cast<std::size_t>(istop) > line.size()) return " ";
    return line.substr(static_cast<std::size_t>(istart - 1), static_cast<std::size_t>(istop - istart + 1));
}

// Without trailing blanks.
inline std::string rtrim(std::string_view s) {
    const auto e = s.find_last_not_of(' ');
    return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

inline bool parallel_run() {
    bool lpar = false;
    VUV7MPIACTIVE(lpar);
    return lpar;
}

// The partitioned grid (division of the grid over processes, halo tables,
// whole-grid cell sizes) belongs to the MPI partitioning layer, which this
// build does not have yet: a parallel run that needs it stops here with a
// message instead of running on a grid it cannot divide.
[[noreturn]] void partition_unavailable(const std::string& what);

}  // namespace gwf2bas7_util
