#include "vesk_utl_str.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

#include "fio_format.hpp"
#include "vesk_utl_msg.hpp"

namespace VESK_UTL {

namespace {

// Leading blanks moved to the end, the result cut or padded to len.
std::string left_adjust(std::string_view s, std::size_t len) {
    const std::size_t b = s.find_first_not_of(' ');
    std::string out(b == std::string_view::npos ? std::string_view{} : s.substr(b));
    out.resize(len, ' ');
    return out;
}

std::size_t trimmed_length(std::string_view s) {
    const std::size_t n = s.find_last_not_of(' ');
    return n == std::string_view::npos ? 0 : n + 1;
}

// Integer edit Iw: right-aligned in w columns, asterisks when it does not fit.
std::string edit_integer(long long value, int w) {
    char buf[32];
    const int n = std::snprintf(buf, sizeof buf, "%*lld", w, value);
    if (n > w) return std::string(static_cast<std::size_t>(w), '*');
    return std::string(buf, static_cast<std::size_t>(n));
}

// Writes X into the 24-character buffer of the real-to-text routines:
// free format for "*", else the run-time edit of letter, width and decimals.
// Returns "error" when the edit is impossible.
template <class Real>
std::string real_to_buffer(Real x, std::string_view f, int ndec, int width) {
    const char letter = f.empty() ? ' ' : f.front();
    std::vector<std::string> records;
    int ios = 0;
    if (letter == '*') {
        if constexpr (std::is_same_v<Real, float>) {
            records.push_back(fio::list_record({fio::FValue(x)}));
        } else {
            // Free form of a double: one blank and 15 significant digits,
            // which fits the 24 characters of the buffer.
            ios = fio::write_formatted(fio::cached_format("(1X,G23.15)"),
                                       std::vector<fio::FValue>{fio::FValue(x)}, records);
        }
    } else {
        // The decimals are written as exactly two digits; outside 0..99 the
        // count itself overflows and the descriptor cannot be built.
        if (ndec < 0 || ndec > 99) return "error";
        char desc[32];
        std::snprintf(desc, sizeof desc, "(%c%d.%02d)", letter, width, ndec);
        ios = fio::write_formatted(fio::cached_format(desc),
                                   std::vector<fio::FValue>{fio::FValue(x)}, records);
    }
    if (ios != 0 || records.size() != 1 || records.front().size() > 24) return "error";
    return records.front();
}

}  // namespace

std::string ITOS(std::int32_t I) { return left_adjust(edit_integer(I, 10), 10); }

std::string VESK_UTL_ITOS(std::int32_t I) { return left_adjust(edit_integer(I, 10), 10); }

std::string VESK_UTL_DBL_ITOS(std::int64_t I) { return left_adjust(edit_integer(I, 20), 20); }

std::string VESK_UTL_RTOS(float X, std::string_view F, int NDEC) {
    return left_adjust(real_to_buffer(X, F, NDEC, 24), 24);
}

std::string VESK_UTL_DTOS(double X, std::string_view F, int NDEC) {
    return left_adjust(real_to_buffer(X, F, NDEC, 15), 15);
}

void VESK_UTL_DELNULCHAR(std::string& LINE) {
    const std::size_t i = LINE.find('\0');
    if (i != std::string::npos) LINE[i] = ' ';
}

void VESK_UTL_DELCONTROLM(std::string& LINE) {
    const std::size_t i = LINE.find('\r');
    if (i != std::string::npos) LINE[i] = ' ';
}

void VESK_UTL_STRING(std::string& LINE) {
    VESK_UTL_DELNULCHAR(LINE);
    VESK_UTL_DELCONTROLM(LINE);
}

void VESK_UTL_SWAPSLASH(std::string& LINE) {
    char from = 0;
    char to = 0;
    if (IOSCODE == 1) {
        from = '/';
        to = '\\';
    } else if (IOSCODE == 2) {
        from = '\\';
        to = '/';
    } else {
        return;
    }
    for (char& c : LINE)
        if (c == from) c = to;
}

void VESK_UTL_GETSLASH(std::string& SLASH) {
    const char sep = IOSCODE == 1 ? '\\' : '/';
    if (SLASH.empty()) {
        SLASH.assign(1, sep);
        return;
    }
    SLASH.assign(SLASH.size(), ' ');
    SLASH[0] = sep;
}

void VESK_UTL_S_CAP(std::string& STR, std::string_view CODE) {
    const std::string_view code = CODE.substr(0, trimmed_length(CODE));
    const bool lower = code == "L" || code == "l";
    const bool upper = !lower && (code == "U" || code == "u");
    if (!lower && !upper) return;
    const std::size_t n = trimmed_length(STR);
    for (std::size_t i = 0; i < n; ++i) {
        char& c = STR[i];
        if (lower && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
}

void VESK_UTL_CAP(std::string& STR, std::string_view CODE) { VESK_UTL_S_CAP(STR, CODE); }

std::string VESK_UTL_CAPF(std::string_view STR, std::string_view CODE) {
    std::string out(STR.substr(0, 256));
    out.resize(256, ' ');
    VESK_UTL_S_CAP(out, CODE);
    return out;
}

std::string VESK_UTL_SUBST(std::string_view STR, std::string_view S1, std::string_view S2) {
    std::string out;
    const std::size_t i = STR.find(S1);
    if (i == std::string_view::npos) {
        out.assign(STR);
    } else {
        // Trailing blanks of S1 that matched stay with the rest of STR.
        out.assign(STR.substr(0, i));
        out.append(S2.substr(0, trimmed_length(S2)));
        out.append(STR.substr(i + trimmed_length(S1)));
    }
    out.resize(256, ' ');
    return out;
}

double VESK_UTL_GETREAL(std::string_view STR, int& IOS) {
    double x = 0.0;
    IOS = fio::read_list(STR, {fio::FTarget(&x)});
    return IOS == 0 ? x : 0.0;
}

void VESK_UTL_FILLARRAY(std::span<int> IB, int NP, int IP) {
    if (NP <= 0) return;
    const std::size_t n = std::min(static_cast<std::size_t>(NP), IB.size());
    int work = IP;
    for (std::size_t i = 0; i < n; ++i) {
        // The remainder takes the sign of IP, so a negative IP leaves only
        // 0 and -1 here, and -1 is cleared below.
        IB[i] = work % 2;
        work /= 2;
    }
    for (std::size_t i = 0; i < n; ++i)
        if (IB[i] != 0 && IB[i] != 1) IB[i] = 0;
}

void VESK_UTL_READARRAY(std::span<const int> IB, int NP, int& IP) {
    std::uint32_t bits = 0;
    const std::size_t n = NP <= 0 ? 0 : std::min({static_cast<std::size_t>(NP), IB.size(),
                                                  std::size_t{32}});
    for (std::size_t i = 0; i < n; ++i)
        if (IB[i] > 0) bits |= std::uint32_t{1} << i;
    IP = static_cast<std::int32_t>(bits);
}

}  // namespace VESK_UTL
