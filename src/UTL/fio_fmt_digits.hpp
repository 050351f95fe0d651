#pragma once
// The decimal digits of a binary value by exact integer arithmetic: the
// significant digits of E and G fields and the rounded integer of an F
// field, as the library's correctly rounded conversion gives them. Only the
// edits (fio_fmt_edit.cpp) include it: they inline these routines where a
// field is edited, so the routines keep the linkage of that one file.
#include <bit>
#include <cstdint>
#include <cstring>

#include "fio_int_edit.hpp"

namespace fio::detail {

namespace {

static_assert(std::endian::native == std::endian::little, "digit words are laid out for little-endian stores");

// The eight decimal digits of x < 10**8, leading zeros included, as the
// bytes of a word stored in the order they are written: the two halves of
// four digits, each split into two pairs, each pair into its two digits,
// all lanes of the word at once (each lane's products stay inside it).
[[gnu::always_inline]] inline std::uint64_t eight_digits(std::uint64_t x) {
    const std::uint64_t hi = x / 10000;
    std::uint64_t v = hi | (x - hi * 10000) << 32;
    const std::uint64_t h = (v * 5243 >> 19) & 0x0000007F0000007Full;  // x / 100 for x < 43699
    v = h | (v - h * 100) << 16;
    const std::uint64_t t = (v * 103 >> 10) & 0x000F000F000F000Full;  // x / 10 for x < 179
    v = t | (v - t * 10) << 8;
    return v | 0x3030303030303030ull;
}

// 5**k in 64 bits, k = 0..27.
struct Pow5Table {
    std::uint64_t p[28];
    constexpr Pow5Table() : p() {
        p[0] = 1;
        for (int i = 1; i < 28; ++i) p[i] = p[i - 1] * 5;
    }
};
constexpr Pow5Table kPow5;

// The n digits of q < 10**n (leading zeros included) at digits[0..n-1]; may
// store up to 8 bytes past them (scratch of the caller's buffer).
[[gnu::always_inline]] inline void put_digits(char* digits, std::uint64_t q, int n) {
    if (n <= 8) {
        const std::uint64_t word = eight_digits(q) >> (8 * (8 - n));
        std::memcpy(digits, &word, 8);
    } else if (n <= 16) {
        const std::uint64_t hi = q / 100000000, lo = q - hi * 100000000;
        const std::uint64_t whi = eight_digits(hi) >> (8 * (16 - n)), wlo = eight_digits(lo);
        std::memcpy(digits, &whi, 8);
        std::memcpy(digits + n - 8, &wlo, 8);
    } else {
        int i = n;
        for (; i >= 2; i -= 2) {
            std::memcpy(digits + i - 2, kPairs + 2 * (q % 100), 2);
            q /= 100;
        }
        if (i == 1) digits[0] = static_cast<char>('0' + static_cast<int>(q));
    }
}

// Powers of ten near enough to tell which side of 10**E a value is on in
// most cases; the guess they give is checked exactly.
struct Pow10Near {
    static constexpr int kLow = -40, kHigh = 40;
    double p[kHigh - kLow + 1];
    constexpr Pow10Near() : p() {
        double x = 1.0;
        for (int i = 0; i <= kHigh; ++i, x *= 10.0) p[i - kLow] = x;
        x = 1.0;
        for (int i = 0; i >= kLow; --i, x /= 10.0) p[i - kLow] = x;
    }
};
constexpr Pow10Near kPow10Near;

using u128 = unsigned __int128;

// Powers of ten that an unsigned 128-bit integer holds.
constexpr int kMaxPow10 = 38;
struct Pow10Table {
    u128 p[kMaxPow10 + 1];
    constexpr Pow10Table() : p() {
        p[0] = 1;
        for (int i = 1; i <= kMaxPow10; ++i) p[i] = p[i - 1] * 10;
    }
};
constexpr Pow10Table kPow10;

// Where the quotient of m * 2**e / 10**p lies against n digits, for
// quotient_wide.
enum class Wide { Fits, Above, Below, Unfit };

// The quotient of m * 2**e by 10**p in 128 bits, for the values whose
// numbers outgrow 64: Fits with the quotient in q and round_up telling
// whether it rounds up (the exact value's remainder above one half, or at
// one half with an odd quotient); Above or Below where the quotient has more
// or fewer than n digits; Unfit where the numbers outgrow 128 bits too.
[[gnu::noinline]] inline Wide quotient_wide(std::uint64_t m, int e, int p, int n, std::uint64_t& q, bool& round_up) {
    const int up = e > 0 ? e : 0, down = e < 0 ? -e : 0;
    const int nbits = 64 + up + (p < 0 ? (-p * 10 + 2) / 3 + 1 : 0);
    const int dbits = 1 + down + (p > 0 ? (p * 10 + 2) / 3 + 1 : 0);
    if (nbits > 125 || dbits > 125 || (p < 0 ? -p : p) > kMaxPow10) return Wide::Unfit;
    u128 N = static_cast<u128>(m) << up, D = static_cast<u128>(1) << down;
    if (p < 0) N *= kPow10.p[-p];
    else D *= kPow10.p[p];
    u128 Q, R;
    if (p <= 0) {
        // D is the power of two alone: the quotient is a shift, not a
        // division of 128-bit numbers.
        Q = N >> down;
        R = N & (D - 1);
    } else if ((N >> 64) == 0 && (D >> 64) == 0) {
        const auto n64 = static_cast<std::uint64_t>(N), d64 = static_cast<std::uint64_t>(D);
        Q = n64 / d64;
        R = n64 % d64;
    } else {
        Q = N / D;
        R = N - Q * D;
    }
    if (Q >= kPow10.p[n]) return Wide::Above;
    if (Q < kPow10.p[n - 1]) return Wide::Below;
    const u128 twice = R << 1;
    round_up = twice > D || (twice == D && (Q & 1u) != 0);
    q = static_cast<std::uint64_t>(Q);  // below 10**19
    return Wide::Fits;
}

// The quotient q of ax = m * 2**e by 10**p and its remainder r of the
// divisor d, in 64 bits where p <= 0 and the numbers fit: ax * 10**-p =
// m * 5**-p * 2**(e-p), the power of two a shift. False where they do not.
[[gnu::always_inline]] inline bool quotient_64(std::uint64_t m, int e, int p, std::uint64_t& q, std::uint64_t& r,
                                               std::uint64_t& d) {
    std::uint64_t scaled = 0;
    const int k = -p, s = e - p;
    if (!(p <= 0 && k <= 27 && s > -64 && s < 63 && !__builtin_mul_overflow(m, kPow5.p[k], &scaled) &&
          (s <= 0 || (scaled >> (63 - s)) == 0)))
        return false;
    if (s <= 0) {
        q = scaled >> -s;
        d = std::uint64_t{1} << -s;
        r = scaled & (d - 1);
    } else {
        q = scaled << s;
        r = 0;
        d = 1;
    }
    return true;
}

// The n digits of the quotient q of n digits, rounded below as r / d > 1/2,
// or = 1/2 with q odd, and the exponent ex of 10**(ex-1) <= ax < 10**ex,
// one more where the rounding carries into a digit more.
[[gnu::always_inline]] inline void put_rounded(std::uint64_t q, std::uint64_t r, std::uint64_t d, int n, int ex,
                                               char* digits, int& E) {
    if (r > d - r || (r == d - r && (q & 1u) != 0)) ++q;
    if (q == kPow10u[n]) {
        q = kPow10u[n - 1];
        ++ex;
    }
    put_digits(digits, q, n);
    E = ex;
}

// The digits of significant_exact where the first guess of the exponent is
// off or the numbers outgrow 64 bits: the guess moved until the quotient has
// n digits, in 128 bits where 64 do not hold it.
[[gnu::noinline]] inline bool significant_search(std::uint64_t m, int e, int ex, int n, char* digits, int& E) {
    for (int tries = 0; tries < 4; ++tries) {
        const int p = ex - n;
        std::uint64_t q, r, d;
        if (!quotient_64(m, e, p, q, r, d)) {
            bool round_up = false;
            switch (quotient_wide(m, e, p, n, q, round_up)) {
                case Wide::Fits: break;
                case Wide::Above: ++ex; continue;
                case Wide::Below: --ex; continue;
                case Wide::Unfit: return false;
            }
            r = round_up ? 1 : 0;  // settled already: r > d - r when it rounds up
            d = 1;
        }
        if (q >= kPow10u[n]) {
            ++ex;
            continue;
        }
        if (q < kPow10u[n - 1]) {
            --ex;
            continue;
        }
        put_rounded(q, r, d, n, ex, digits, E);
        return true;
    }
    return false;
}

// The same digits in exact integer arithmetic, for the values (nearly all
// that a model writes) whose binary significand and decimal scale fit in
// 128 bits: ax = m * 2**e is divided by 10**(E - n) as a fraction N / D,
// and the quotient rounded to nearest, ties to even, as the general way
// rounds the exact binary value. False where the numbers would not fit.
// Inlined into its callers: a general field that misses the table of recent
// fields spends about half its time here. The first guess of the exponent
// in 64 bits is free of calls, so that it saves no registers; the search
// past it is out of line.
[[gnu::always_inline]] inline bool significant_exact(double ax, int n, char* digits, int& E) {
    if (n > 19) return false;
    // ax = m * 2**e from its bits; subnormal numbers take the general way.
    std::uint64_t bits = 0;
    std::memcpy(&bits, &ax, sizeof bits);
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    if (biased == 0 || biased == 0x7ff) return false;
    std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int be = biased - 1022;  // 2**(be-1) <= ax < 2**be
    const int tz = __builtin_ctzll(m);
    m >>= tz;
    const int e = be - 53 + tz;
    // 10**(E-1) <= ax < 10**E, first guessed from the binary exponent
    // (78913 / 2**18 is log10(2) to within 2e-7, ample for |be| <= 1024).
    int ex = (((be - 1) * 78913) >> 18) + 1;
    // The binary exponent leaves E or E + 1; a comparison with the power of
    // ten between them mostly saves the second try.
    if (ex >= Pow10Near::kLow && ex <= Pow10Near::kHigh && ax >= kPow10Near.p[ex - Pow10Near::kLow]) ++ex;
    std::uint64_t q, r, d;
    if (quotient_64(m, e, ex - n, q, r, d) && q < kPow10u[n] && q >= kPow10u[n - 1]) {
        put_rounded(q, r, d, n, ex, digits, E);
        return true;
    }
    return significant_search(m, e, ex, n, digits, E);
}


// ax * 10**prec rounded to the nearest integer, ties to even, for
// fixed_integer where the numbers outgrow 64 bits: ax = m * 2**e, the product
// m * 5**prec * 2**(e + prec) in 128 bits, the power of two a shift. False
// where the rounded number outgrows 63 bits.
[[gnu::noinline]] inline bool fixed_integer_wide(std::uint64_t m, int e, int prec, std::uint64_t& q) {
    const u128 scaled = static_cast<u128>(m) * kPow5.p[prec];  // below 2**117
    const int s = e + prec;
    if (s >= 0) {
        if (s >= 63 || (scaled >> (63 - s)) != 0) return false;
        q = static_cast<std::uint64_t>(scaled << s);
        return true;
    }
    if (s <= -118) {  // the product is below one half
        q = 0;
        return true;
    }
    const int t = -s;
    const u128 whole = scaled >> t;
    if ((whole >> 63) != 0) return false;
    const u128 rest = scaled - (whole << t), half = static_cast<u128>(1) << (t - 1);
    q = static_cast<std::uint64_t>(whole) + ((rest > half || (rest == half && (whole & 1u) != 0)) ? 1u : 0u);
    return true;
}

// ax * 10**prec rounded to the nearest integer, ties to even, as the exact
// conversion rounds it: the quotient of quotient_64 (or of 128 bits where 64
// do not hold the numbers) with the point prec decimals on, the bits shifted
// out deciding the rounding. False where the rounded number outgrows 63 bits
// or prec the table of powers of five.
[[gnu::always_inline]] inline bool fixed_integer(double ax, int prec, std::uint64_t& q) {
    if (static_cast<unsigned>(prec) > 27) return false;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &ax, sizeof bits);
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased == 0x7ff) return false;
    if (m == 0 && biased == 0) {
        q = 0;
        return true;
    }
    int e = -1074;  // subnormal numbers
    if (biased != 0) {
        m |= std::uint64_t{1} << 52;
        e = biased - 1075;
    }
    // The significand's trailing zeros moved into the exponent: a float's
    // value then keeps the product in 64 bits.
    const int tz = __builtin_ctzll(m);
    m >>= tz;
    e += tz;
    std::uint64_t r, dv;
    if (!quotient_64(m, e, -prec, q, r, dv)) return fixed_integer_wide(m, e, prec, q);
    if (r > dv - r || (r == dv - r && (q & 1u) != 0)) ++q;
    return true;
}

// The number of decimal digits of q > 0.
[[gnu::always_inline]] inline int decimal_length(std::uint64_t q) {
    const int t = ((64 - __builtin_clzll(q)) * 1233) >> 12;  // 1233 / 4096 just below log10(2)
    return t + (q >= kPow10u[t] ? 1 : 0);
}

}  // namespace

}  // namespace fio::detail
