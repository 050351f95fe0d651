#pragma once
// Helpers shared by the recharge, well and evapotranspiration packages (not a
// public interface of the library): listing output, the reading of period
// lines, array parameters and layer arrays. Per-grid records and the budget
// helpers come from the boundary list helpers (gwf2bnd_list.hpp).

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text_fields.hpp"
#include "listing_out.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "gwf2bnd_list.hpp"
#include "parutl7.hpp"
#include "utl7_internal.hpp"
#include "vesk_array.hpp"
#include "vesk_stop.hpp"
#include "vuv7mpiutl.hpp"

namespace gwf2areal7 {

// Length of the package input lines.
inline constexpr std::size_t kLine = 200;
// Only this many characters of a free-format period line are read.
inline constexpr std::size_t kFreePeriodChars = 52;

using text_fields::rtrim;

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

using utl7::detail::file_of;

// A two-dimensional array as the span the array readers fill.
template <class T>
std::span<T> whole(vesk::Array<T, 2>& a) {
    return std::span<T>(a.data(), static_cast<std::size_t>(a.size()));
}

// A period asked to reuse an array that no period has given yet.
[[noreturn]] inline void reuse_before_read(int in, int iout, const std::string& what) {
    listing_out::line(iout, "");
    listing_out::line(iout, " " + what + " CANNOT BE REUSED: NO " + what + " HAS BEEN READ YET FROM FILE " + file_of(in));
    stop_run();
}

// Reads the definitions of np array parameters of the package file on in;
// each must be of type ptype.
inline void read_array_parameters(int in, int iout, int np, const std::string& ptype) {
    for (int k = 1; k <= np; ++k) {
        int ip = 0;
        std::string ptyp;
        UPARARRRP(in, iout, ip, 0, ptyp, 1, 1, 0);
        if (rtrim(ptyp) != ptype) {
            listing_out::line(iout, " Parameter type must be " + ptype);
            stop_run();
        }
    }
}

// A period of a package with array parameters that names none of them.
[[noreturn]] inline void no_parameter_named(int iout, int in, const std::string& pack, const std::string& routine) {
    listing_out::line(iout, " ERROR: When parameters are defined for the " + pack + " Package, at least one parameter");
    listing_out::line(iout, " must be specified each stress period -- STOP EXECUTION (" + routine + ")");
    bnd::stop_reading(iout, in, "STRESS PERIOD LINE");
}

// Every value of a layer array just read must be a layer of the grid; the
// first that is not (rows in order, columns within a row) stops the run.
inline void check_layer_array(const vesk::Array<int, 2>& layers, int nlay, int iout, int in,
                              const std::string& name) {
    for (int i = 1; i <= layers.extent(2); ++i) {
        for (int j = 1; j <= layers.extent(1); ++j) {
            const int l = layers(j, i);
            if (l >= 1 && l <= nlay) continue;
            listing_out::line(iout, "");
            listing_out::line(iout, " INVALID LAYER NUMBER IN " + name + " FOR COLUMN" + bnd::iw(j, 4) + "  ROW" + bnd::iw(i, 4) +
                          "  :" + bnd::iw(l, 4));
            bnd::stop_reading(iout, in, "ARRAY " + name);
        }
    }
}

}  // namespace gwf2areal7
