#pragma once
// Helpers shared by the recharge, well and evapotranspiration packages (not a
// public interface of the library): listing output and the reading of
// period lines. Per-grid records and the budget helpers come from the
// boundary list helpers (gwf2bnd_list.hpp).
//
// Hooks of facilities this build does not have yet are marked in the package
// sources with "HOOK(state save)" (STS2DATA / STS2NODATA), "HOOK(estimation)"
// (PEST1ALPHA_GRID / PEST1ALPHA_LIST) and "HOOK(raster no-data)" (the raster
// input layer's RDRSNODATA); each mark says which call goes there.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "vesk_stop.hpp"
#include "vuv7mpiutl.hpp"

namespace gwf2areal7 {

// Length of the package input lines.
inline constexpr std::size_t kLine = 200;
// Only this many characters of a free-format period line are read.
inline constexpr std::size_t kFreePeriodChars = 52;

// A line to the listing unit (the console for IOUT <= 0).
inline void lst(int iout, std::string_view text) { vuv7mpiutl::listing_line(iout, text); }

// Without trailing blanks.
inline std::string rtrim(std::string_view s) {
    const auto e = s.find_last_not_of(' ');
    return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

// The next record of unit IN; the end of the file or a read error is a
// run-time read error naming the file.
inline void read_line(int in, std::string& line) {
    line.clear();
    if (const int ios = fio::unit(in).read_record(line)) fio::fatal(in, ios);
}

// The integers of a period line: fields of 10 columns in fixed format (blank
// fields read as 0), list-directed from the first 52 characters in free
// format. Too few values is a read error naming the file.
inline void period_values(int in, int ifree, std::vector<int>& vals) {
    std::string line;
    read_line(in, line);
    std::vector<fio::FTarget> targets;
    targets.reserve(vals.size());
    for (int& v : vals) targets.emplace_back(&v);
    std::string err;
    int ios = 0;
    if (ifree == 0) {
        ios = fio::read_formatted(line, fio::cached_format("(" + std::to_string(vals.size()) + "I10)"), targets, &err);
    } else {
        ios = fio::read_list(std::string_view(line).substr(0, std::min(line.size(), kFreePeriodChars)), targets, &err);
    }
    if (ios != 0) fio::fatal(in, err.empty() ? fio::ios_text(ios) : err);
}

// The stop of a package that has written its own message lines.
[[noreturn]] inline void stop_run() { USTOP(" "); }

// Name of the file on unit IN, for messages.
inline std::string file_of(int in) {
    const std::string n = fio::unit_name(in);
    return n.empty() ? "unit " + std::to_string(in) : n;
}

}  // namespace gwf2areal7
