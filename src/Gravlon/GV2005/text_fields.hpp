#pragma once
// Small text helpers of the flow model's listing and input code.
#include <cstddef>
#include <string>
#include <string_view>

namespace text_fields {

// Fortran Iw: right-justified in w columns, w asterisks when it does not fit.
inline std::string iw(long long v, int w) {
    std::string s = std::to_string(v);
    if (static_cast<int>(s.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
    return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

// Integer right-justified in at least w columns (wider when it needs more).
inline std::string iw_min(long long v, int w) {
    std::string s = std::to_string(v);
    if (static_cast<int>(s.size()) >= w) return s;
    return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

// Without trailing blanks.
inline std::string rtrim(std::string_view s) {
    const auto e = s.find_last_not_of(' ');
    return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

}  // namespace text_fields
