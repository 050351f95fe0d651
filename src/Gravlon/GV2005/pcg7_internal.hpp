#pragma once
// Helpers shared by the conjugate-gradient sources (not a public interface).
#include <string>
#include <string_view>
#include <vector>

#include "fio_format.hpp"
#include "pcg7.hpp"
#include "vuv7mpiutl.hpp"

namespace pcg7::detail {

// Gives grid IGRID a fresh record (releasing any earlier one) and makes it
// current, without saving it.
PCGMODULE::PCGMODULE_DATA& create_record(int IGRID);

// Records of VALUES edited by the edit list FMT, each written as one line to
// the listing unit IOUT (the console for IOUT <= 0).
inline void put(int iout, std::string_view fmt, const std::vector<fio::FValue>& values = {}) {
    for (const std::string& r : fio::format_records(fio::cached_format(fmt), values)) {
        vuv7mpiutl::listing_line(iout, r);
    }
}

}  // namespace pcg7::detail
