#pragma once
// Integers made from values that were read as reals: raster cells laid on an
// integer array, operator numbers of an integer array, levels of a line file.
// Casting a real that no int holds (NaN, an infinity, anything beyond the
// 32-bit range) is undefined; on this hardware it gives INT_MIN, a plausible
// negative code (a constant-head cell of IBOUND) that then runs silently. Every
// reader that takes an int from such a value goes through here instead.
#include <cstdio>
#include <optional>
#include <string>

namespace vesk {

// V truncated toward zero, or nothing when no int holds the result. NaN
// fails both comparisons and so has none.
inline std::optional<int> int_toward_zero(double v) {
    if (v > -2147483649.0 && v < 2147483648.0) return static_cast<int>(v);
    return std::nullopt;
}

// V truncated toward zero and held at the ends of the int range; NaN gives 0.
// Only where a routine by its design reports nothing.
inline int int_saturated(double v) {
    if (v != v) return 0;
    if (v <= -2147483649.0) return -2147483647 - 1;
    if (v >= 2147483648.0) return 2147483647;
    return static_cast<int>(v);
}

// A count or index taken in 64 bits, held at the ends of the int range: for
// values read from a file that no grid or run reaches (a step past every
// int, a cell index far outside the grid plus a process's offset).
inline int int_held(long long v) {
    if (v < -2147483647LL - 1) return -2147483647 - 1;
    if (v > 2147483647LL) return 2147483647;
    return static_cast<int>(v);
}

// |V| in a type that holds it for every int: std::abs(INT_MIN) overflows, and
// a range check written as std::abs(v) > n (or -v > n) then lets the most
// negative value through to index an array with it.
inline long long wide_abs(int v) { return v < 0 ? -static_cast<long long>(v) : v; }

// The value as a short text for a message that refuses it: "3e+38", "-inf",
// "nan", "2.5".
inline std::string real_text(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.7g", v);
    return buf;
}

}  // namespace vesk
