#pragma once
// Helpers shared by the list reader and the parameter routines (not for
// other code: the public interfaces are utl7_list.hpp and parutl7.hpp).
#include <string>
#include <string_view>
#include <vector>

#include "text_fields.hpp"
#include "cfn_string.hpp"
#include "fio_format.hpp"
#include "listing_out.hpp"
#include "fio_units.hpp"
#include "utl7_internal.hpp"
#include "vuv7mpiutl.hpp"

namespace utl7_list::detail {

using utl7::detail::file_of;
using utl7::detail::iw;
using utl7::detail::trim_right;
using utl7::detail::Words;

// Declared length of the lines of list blocks and parameter definitions.
inline constexpr std::size_t kLine = 200;

using text_fields::iw_min;

// Reads the next record of unit in into a line of kLine columns. The end of
// the file or a read error ends the run naming the file (status 2).
inline void read_line(int in, std::string& line) {
    std::string record;
    if (int e = fio::unit(in).read_record(record)) fio::fatal(in, e);
    line = vuv7mpiutl::field(record, kLine);
}

// The same, but the end of the file returns false instead of stopping.
inline bool read_line_or_eof(int in, std::string& line) {
    std::string record;
    const int e = fio::unit(in).read_record(record);
    if (e == fio::IOS_EOF) return false;
    if (e != 0) fio::fatal(in, e);
    line = vuv7mpiutl::field(record, kLine);
    return true;
}

using listing_out::edit;

}  // namespace utl7_list::detail
