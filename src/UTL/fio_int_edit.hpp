#pragma once
// The plain integer edit (Iw without sign or minimum digits) and the tables
// it shares with the other edits: small enough to be made where a record
// writer calls it, with the width a constant there.
#include <cstdint>
#include <cstring>

namespace fio::detail {

// The two digits of 0 to 99, for placing digits two at a time.
inline constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// 10**k in 64 bits, k = 0..19.
inline constexpr std::uint64_t kPow10u[] = {1ull,
                                            10ull,
                                            100ull,
                                            1000ull,
                                            10000ull,
                                            100000ull,
                                            1000000ull,
                                            10000000ull,
                                            100000000ull,
                                            1000000000ull,
                                            10000000000ull,
                                            100000000000ull,
                                            1000000000000ull,
                                            10000000000000ull,
                                            100000000000000ull,
                                            1000000000000000ull,
                                            10000000000000000ull,
                                            100000000000000000ull,
                                            1000000000000000000ull,
                                            10000000000000000000ull};

// The digits of m placed before q, two at a time from the right; returns
// where they start. For 32-bit numbers the divisions are shorter.
template <class U>
[[gnu::always_inline]] inline char* digits_before(char* q, U m) {
    while (m >= 100) {
        q -= 2;
        std::memcpy(q, kPairs + 2 * (m % 100), 2);
        m /= 100;
    }
    if (m >= 10) {
        q -= 2;
        std::memcpy(q, kPairs + 2 * m, 2);
    } else {
        *--q = static_cast<char>('0' + static_cast<int>(m));
    }
    return q;
}

// Iw without sign or minimum digits, w = 1..32, placed straight into the
// blanked field (buf has room for 32 bytes at least) from its right end, two
// digits at a time: false when the number does not fit.
[[gnu::always_inline]] inline bool int_plain(char* buf, std::int64_t value, int w) {
    const bool neg = value < 0;
    const std::uint64_t mag = neg ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    // The number fits when it has no more digits than the columns its sign
    // leaves: mag < 10**(w - neg); 19 columns hold any 64-bit magnitude.
    const int room = w - (neg ? 1 : 0);
    if (room < 19 && mag >= kPow10u[room]) return false;
    std::memset(buf, ' ', 32);
    char* q = mag <= 0xFFFFFFFFu ? digits_before(buf + w, static_cast<std::uint32_t>(mag)) : digits_before(buf + w, mag);
    if (neg) q[-1] = '-';
    return true;
}

}  // namespace fio::detail
