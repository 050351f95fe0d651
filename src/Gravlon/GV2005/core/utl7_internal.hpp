#pragma once
// Helpers shared by the array readers, printers and savers (not for other
// code: the public interface is utl7.hpp).
#include <span>
#include <string>
#include <string_view>

#include "text_fields.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "utl7.hpp"
#include "vesk_stop.hpp"
#include "vuv7mpiutl.hpp"

namespace utl7::detail {

// The control record of a real 2-D array is read to this many characters,
// the file name after OPEN/CLOSE to that many.
inline constexpr std::size_t kLineU2DREL = 512;
inline constexpr std::size_t kFileNameLen = 200;

using text_fields::iw;

// One value through a one-item edit list such as "(1P,G14.6)".
inline std::string edit(const fio::Format& fmt, double v) {
    std::span<const double> one(&v, 1);
    std::vector<std::string> rec;
    if (fio::write_formatted_array(fmt, one, rec) != 0) vesk::stop(2, "Error in edit list " + fmt.text());
    return rec.empty() ? std::string() : rec.front();
}

inline std::string_view trim_right(std::string_view s) {
    const std::size_t n = s.find_last_not_of(' ');
    return s.substr(0, n == std::string_view::npos ? 0 : n + 1);
}


// Name of the file on a unit, for messages ("unit n" when the unit has none).
inline std::string file_of(int unit) {
    const std::string name = fio::unit_name(unit);
    return name.empty() ? "unit " + std::to_string(unit) : name;
}

// A span must hold what the dimensions promise; a shorter one is a program
// error of the caller, not an input error.
inline void require(std::size_t have, long long need, const char* routine) {
    if (need > 0 && static_cast<long long>(have) < need) {
        vesk::stop(1, std::string("Program error in ") + routine + ": array holds " + std::to_string(have) +
                          " values, " + std::to_string(need) + " needed");
    }
}

using vuv7mpiutl::Words;

// Closes the OPEN/CLOSE file when a reader leaves, also by a stop, so that
// unit 99 is free for the next list or array (a stop's message is built
// while the file is still open).
struct CloseOnExit {
    bool opened = false;
    CloseOnExit() = default;
    CloseOnExit(const CloseOnExit&) = delete;
    CloseOnExit& operator=(const CloseOnExit&) = delete;
    ~CloseOnExit() {
        if (opened) fio::close(kOpenCloseUnit);
    }
};

// Columns and rows before the first printed one in the whole grid, for a
// printed layer of NCOL x NROW values (ILAY < 0: a cross section). A
// partitioned run prints a layer of its box with overlap; the listing
// numbers its columns and rows as the whole grid does, so that they read as
// the serial listing's. Arrays of any other shape keep their own numbering.
struct PrintOrigin {
    int col = 0;
    int row = 0;
};
PrintOrigin print_origin(int ncol, int nrow, int ilay);

}  // namespace utl7::detail
