#pragma once
// Helpers shared by the BCF sources (not a public interface).
#include <string>
#include <string_view>
#include <vector>

#include "fio_format.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2bcf7.hpp"
#include "vuv7mpiutl.hpp"

namespace gwf2bcf7::detail {

// Gives grid IGRID a new, empty record and makes it current (a record left
// from an earlier read of the same grid is dropped).
GWFBCFMODULE::GWFBCFMODULE_DATA& fresh_grid(int IGRID);

// A line to the listing unit (the console for IOUT <= 0).
inline void lst(int iout, std::string_view text) { vuv7mpiutl::listing_line(iout, text); }

// The records of an edit list, each a line of the listing unit.
inline void lstf(int iout, std::string_view fmt, const std::vector<fio::FValue>& values) {
    for (const std::string& r : fio::format_records(fio::cached_format(fmt), values)) lst(iout, r);
}

// Convertible layers store and conduct by their saturated thickness.
inline bool convertible(int laycode) { return laycode == 2 || laycode == 3; }
// Layers whose transmissivity follows the head: HKROW and WETDRY slices.
inline bool head_dependent(int laycode) { return laycode == 1 || laycode == 3; }

// Adds the rates of one budget term as entry NBUDENT and moves to the next
// entry. Sums are narrowed before the volumes are formed.
inline void record_budget(double rin, double rout, const char* name) {
    auto& B = *GWFBASMODULE::g;
    const int n = B.NBUDENT;
    const float ri = static_cast<float>(rin);
    const float ro = static_cast<float>(rout);
    B.BUDVAL(1, n) += ri * B.DELT;
    B.BUDVAL(2, n) += ro * B.DELT;
    B.BUDVAL(3, n) = ri;
    B.BUDVAL(4, n) = ro;
    B.BUDNAM(n) = name;
    B.NBUDENT = n + 1;
}

}  // namespace gwf2bcf7::detail
