#pragma once
// What the lake package's sources share among themselves.
#include <string>
#include <string_view>
#include <vector>

#include "fio_format.hpp"
#include "gwf2lak7.hpp"
#include "listing_out.hpp"

namespace gwf2lak7 {

// Single-precision constants widened where the comparisons are made in
// double precision.
inline const double kTol9 = static_cast<double>(1.0E-9f);
inline const double kTol7 = static_cast<double>(1.0E-7f);
inline const double kDelH = static_cast<double>(1.0E-5f);

// Class of an interface type: 0 vertical, 1 between columns, 2 between rows.
inline int face_class(int type) {
    const int c = (type + 1) / 2;
    return c == 3 ? 0 : c;
}

inline void out(int iout, std::string_view s) { listing_out::line(iout, s); }

inline void outf(int iout, std::string_view fmt, const std::vector<fio::FValue>& v) {
    listing_out::lines(iout, fmt, v);
}

// Runoff of lake l: a negative specified runoff is a factor of the
// precipitation on the gridded lake area.
inline double runoff(const GWFLAKMODULE::GWFLAKMODULE_DATA& D, int l) {
    const float r = D.LKRUNOFF(l);
    if (r >= 0.0f) return r;
    return -static_cast<double>(r) * D.LKPRECIP(l) * static_cast<double>(D.LKCELLAREA(l));
}

}  // namespace gwf2lak7
