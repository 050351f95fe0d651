#pragma once
// Small text helpers of listing and input code: the one copy every folder
// calls.
#include <cctype>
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

// Without trailing blanks and NULs (the padding of a text field).
inline std::string rtrim_pad(std::string_view s) {
    const std::size_t e = s.find_last_not_of(std::string_view(" \0", 2));
    return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

// Without leading blanks.
inline std::string ltrim(std::string_view s) {
    const std::size_t b = s.find_first_not_of(' ');
    return b == std::string_view::npos ? std::string() : std::string(s.substr(b));
}

// Without leading and trailing blanks.
inline std::string trim(std::string_view s) {
    const std::size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return std::string();
    const std::size_t e = s.find_last_not_of(' ');
    return std::string(s.substr(b, e - b + 1));
}

// Letters in lower case.
inline std::string lower_case(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace text_fields
