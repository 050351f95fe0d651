#pragma once
// Small helpers shared by the basic-package and MET sources (not a public
// interface of the library).
#include <string>
#include <string_view>
#include <vector>

#include "text_fields.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "vuv7mpi.hpp"
#include "vuv7mpi_gxch.hpp"
#include "vuv7mpi_part.hpp"
#include "vuv7mpi_partition.hpp"
#include "vuv7mpiutl.hpp"

namespace gwf2bas7_util {

// The text of a word found by URWORD (columns ISTART..ISTOP of LINE).
inline std::string word(const std::string& line, int istart, int istop) {
    if (istart < 1 || istop < istart || static_cast<std::size_t>(istop) > line.size()) return " ";
    return line.substr(static_cast<std::size_t>(istart - 1), static_cast<std::size_t>(istop - istart + 1));
}

using text_fields::rtrim;

inline bool parallel_run() {
    bool lpar = false;
    VUV7MPIACTIVE(lpar);
    return lpar;
}

// Column and row of a local cell in the whole grid, for messages that name
// a cell: the user knows the cells only by the input's numbering.
inline int global_col(int j) { return vuv7mpi::Partition::of_run().grid_col(j); }
inline int global_row(int i) { return vuv7mpi::Partition::of_run().grid_row(i); }

// A feature that a partitioned run cannot keep to its box stops every
// process with the partition layer's message for unsupported features.
[[noreturn]] void partition_unavailable(const std::string& what);

// The name the name file gives a data file that a partitioned run opened
// under this process's own name, by unit (empty when the unit's file kept
// its name). Files that the master alone writes take it back.
void remember_plain_name(int unit, const std::string& name);
std::string plain_name(int unit);

}  // namespace gwf2bas7_util
