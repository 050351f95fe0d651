#pragma once
// The range checks of the typed readers: their messages go where the
// parse-error report of the latest parse goes, and every failure stops.
#include <string>
#include <string_view>

namespace kaplex {

// XNAME cut to 31 characters, without trailing blanks.
std::string reader_name(std::string_view XNAME);
// Bounds in the wrong order.
[[noreturn]] void range_not_valid(std::string_view who, const std::string& name);
// A value outside its bounds; index 0 for a scalar. The numbers come
// already edited (integers I8, reals G12.5).
[[noreturn]] void range_error(std::string_view who, const std::string& name, int index, const std::string& value,
                              const std::string& xmin, const std::string& xmax);

// Checks X(1..n) against [xmin, xmax]; values equal to the missing value
// pass. Scalars pass index 0.
void check_range(std::string_view who, std::string_view XNAME, const int* x, int n, int xmin, int xmax, int missing,
                 bool scalar);
void check_range(std::string_view who, std::string_view XNAME, const double* x, int n, double xmin, double xmax,
                 double missing, bool scalar);

}  // namespace kaplex
