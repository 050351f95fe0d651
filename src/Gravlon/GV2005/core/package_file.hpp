#pragma once
// The name of the file a package reads, for the stops of checks made after
// the reading (the package's input unit is no longer at hand there).
#include <string>

#include "fio_units.hpp"
#include "gwf2bas7zor.hpp"

namespace package_file {

// The file open on the unit of IPKUNIT slot `slot` of grid G; "unit n" when
// the unit has no file, "no file" when the package has no unit.
inline std::string of_slot(const GLOBAL::GLOBAL_DATA* G, int slot) {
    const int in = G != nullptr && G->IPKUNIT.allocated() && G->IPKUNIT.ubound(1) >= slot ? G->IPKUNIT(slot) : 0;
    if (in <= 0) return "no file";
    const std::string name = fio::unit_name(in);
    return name.empty() ? "unit " + std::to_string(in) : name;
}

}  // namespace package_file
