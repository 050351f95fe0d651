#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "kaplex.hpp"
#include "kaplex_data.hpp"

namespace {

// Powers of ten 10^0 .. 10^15 and 10^-1 .. 10^-15 as the nearest doubles.
constexpr std::array<double, 16> kPowUp{1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
constexpr std::array<double, 16> kPowDown{1e0, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8, 1e-9, 1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15};

double pow10(int l) {
    if (l >= 0 && l <= 15) return kPowUp[static_cast<std::size_t>(l)];
    if (l < 0 && l >= -15) return kPowDown[static_cast<std::size_t>(-l)];
    return std::pow(10.0, l);
}

bool exponent_letter(char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }

}  // namespace

void RDDECD(int IP1, int IP2) {
    kaplex::LexState& lx = kaplex::lexstate();
    auto at = [&](int i) { return lx.rec[static_cast<std::size_t>(i)]; };
    // The digit left of the reference position stands for 10^0.
    int p = 0;
    for (int i = IP1; i <= IP2 && p == 0; ++i)
        if (at(i) == '.') p = i;
    for (char x : {'E', 'e', 'D', 'd'})
        for (int i = IP1; i <= IP2 && p == 0; ++i)
            if (at(i) == x) p = i;
    if (p == 0) FATALERR("RDDECD", "internal error");

    int i = IP1;
    bool negative = false;
    if (at(i) == '+' || at(i) == '-') {
        negative = at(i) == '-';
        ++i;
    }
    // The value is the nearest double of the written number, so that a
    // number written in the file equals the same number written in the
    // program (-99.99 is the missing value). The sum of the digits' parts
    // serves only where no double holds the number.
    std::string text = negative ? "-" : "";
    double sum = 0.0;
    int significant = 0;
    for (; i <= IP2 && !exponent_letter(at(i)); ++i) {
        const char c = at(i);
        text += c;
        if (c == '.') continue;
        if (c != '0' || significant > 0) ++significant;
        if (c != '0') {
            const int l = p - i;
            sum += (c - '0') * (l >= 1 ? pow10(l - 1) : pow10(l));
        }
    }
    if (negative) sum = -sum;
    bool reported = false;
    int scale = 0;
    if (i <= IP2) {
        ++i;
        int esign = 1;
        if (i <= IP2 && (at(i) == '+' || at(i) == '-')) {
            if (at(i) == '-') esign = -1;
            ++i;
        }
        int e = 0;
        for (; i <= IP2; ++i)
            if (e <= 99) e = 10 * e + (at(i) - '0');
        if (e > 99) {
            RDERR(2, "Exponent outside limits");
            reported = true;
        } else {
            scale = esign * e;
        }
    }
    if (scale != 0) text += "e" + std::to_string(scale);
    double value = 0.0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) value = sum * pow10(scale);
    // A mantissa of hundreds of digits goes beyond any double: no value to keep.
    if (!reported && !std::isfinite(value)) RDERR(2, "Exponent outside limits");
    if (significant > 15) RDERR(3, "Many digits, possible loss of accuracy, even with RD*DOU calls");
    lx.cur.rval = value;
}
