/*
 * Text helpers for blank-padded names and messages, with the library's two line writers; cutting,
 * trimming and upper case here fix how names compare elsewhere.
 */
#include <string>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "kaplex_data.hpp"

namespace kaplex {

int len_trim(std::string_view s) {
    std::size_t n = s.size();
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
    return static_cast<int>(n);
}

std::string_view trimmed(std::string_view s) { return s.substr(0, static_cast<std::size_t>(len_trim(s))); }

std::string fixed(std::string_view s, std::size_t n) {
    // substr accepts an s shorter than n, and resize then pads it: "AB" with n = 4 becomes "AB  ".
    std::string r(s.substr(0, n));
    r.resize(n, ' ');
    return r;
}

std::string upper(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

std::string gw(double v, int w, int d) {
    // w = 12 and d = 5 make the format "(G12.5)".
    const std::string f = "(G" + std::to_string(w) + "." + std::to_string(d) + ")";
    return fio::format_string(fio::cached_format(f), {fio::FValue(v)});
}

void screen_line(std::string_view text) { fio::write_line(6, text); }

void log_line(int unit, std::string_view text) {
    if (unit > 0 && fio::is_open(unit)) fio::write_line(unit, text);
}

}  // namespace kaplex
