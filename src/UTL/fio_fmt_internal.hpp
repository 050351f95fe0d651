#pragma once
// Shared pieces of the edit-list reader and writer: the single-field edits and
// decodes, and the format controller that walks a compiled edit list.
#include "fio_format.hpp"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace fio::detail {

// Largest field a single numeric edit produces (F0.d of a huge value
// included) and the scratch space it needs.
inline constexpr int kEditBuf = 1024;
// Largest width, digits or exponent digits of a numeric edit descriptor.
inline constexpr int kMaxNumericWidth = 255;
inline constexpr int kMaxScale = 127;
// Deepest nesting of parenthesised groups.
inline constexpr int kMaxDepth = 32;

// Storage of a thread's one-shot reads, lent to one read at a time so that
// reading record after record allocates nothing. A read that starts inside
// another (a record source that reads itself) finds it lent out: get() is
// then null and that read uses storage of its own.
template <class T>
class ThreadScratch {
public:
    ThreadScratch() : owner_(!busy_) { busy_ = true; }
    ~ThreadScratch() {
        if (owner_) busy_ = false;
    }
    ThreadScratch(const ThreadScratch&) = delete;
    ThreadScratch& operator=(const ThreadScratch&) = delete;
    T* get() const { return owner_ ? &shared_ : nullptr; }

private:
    static inline thread_local T shared_{};
    static inline thread_local bool busy_ = false;
    bool owner_;
};

// ---- output edits: each writes one field into buf and returns its length.
// buf has kEditBuf bytes: an edit may write past its field (scratch that no
// caller reads), so it needs no exact-length copies.
// has_w false means a minimal-width field (I0, F0.d).
int edit_int(char* buf, std::int64_t v, int w, bool has_w, int m, bool plus);
int edit_fixed(char* buf, double x, int w, bool has_w, int d, int k, bool plus);
// The same field the general way alone (the library's conversion of the
// digits), which every quicker way of edit_fixed equals.
int edit_fixed_general(char* buf, double x, int w, bool has_w, int d, int k, bool plus);
// Returns -1 when the scale factor k does not suit d (-d < k < d+2 is needed).
int edit_exp(char* buf, double x, int w, int d, int e, int k, char letter, bool plus);
int edit_sci(char* buf, double x, int w, int d, int e, bool plus);
int edit_general(char* buf, double x, int w, int d, int e, int k, bool plus);
int edit_logical(char* buf, bool v, int w);
// The significant digits of E and G fields: ax > 0 rounded to n >= 1
// digits, stored in digits (kEditBuf bytes of room), and E returned with
// ax ~ 0.d1d2...dn * 10**E. significant_digits takes the quick exact ways
// where they apply, significant_digits_general always the library's
// correctly rounded conversion: both give the same digits for every value.
int significant_digits(double ax, int n, char* digits);
int significant_digits_general(double ax, int n, char* digits);

// ---- input decodes: true on success. A field of blanks only reads as zero.
// The general decodes read every form a field may take; the short forms
// below read the common field alone and give the very value the general
// decode gives for it.
bool decode_int_general(std::string_view field, bool bz, std::int64_t& out);
// d: implied decimal digits when the field has no point; k: scale factor,
// applied only when the field has no exponent.
bool decode_real_general(std::string_view field, int d, int k, bool bz, double& out);
bool decode_real_general(std::string_view field, int d, int k, bool bz, float& out);
bool decode_logical(std::string_view field, bool& out);

// Past the leading spaces of [p, e): numbers stand right-aligned in wide
// fields, so eight at a time first, and the columns left over after whole
// words of blanks as the last eight of the range (those before them are
// blanks already seen).
[[gnu::always_inline]] inline const char* skip_spaces(const char* p, const char* e) {
    constexpr std::uint64_t kEightBlanks = 0x2020202020202020ull;
    if constexpr (std::endian::native == std::endian::little) {
        if (e - p >= 8) {
            for (;;) {
                std::uint64_t w;
                std::memcpy(&w, p, 8);
                if (const std::uint64_t other = w ^ kEightBlanks; other != 0)  // non-zero bytes: no blank
                    return p + static_cast<std::size_t>(std::countr_zero(other)) / 8;
                p += 8;
                if (e - p < 8) break;
            }
            if (p == e) return p;
            std::uint64_t w;
            std::memcpy(&w, e - 8, 8);
            const std::uint64_t other = w ^ kEightBlanks;
            return other == 0 ? e : e - 8 + static_cast<std::size_t>(std::countr_zero(other)) / 8;
        }
    }
    while (p < e && *p == ' ') ++p;
    return p;
}

// Past the decimal digits at p, adding them to m.
inline const char* take_digits(const char* p, const char* e, std::uint64_t& m) {
    for (; p < e; ++p) {
        const unsigned dg = static_cast<unsigned char>(*p) - static_cast<unsigned>('0');
        if (dg >= 10) break;
        m = m * 10 + dg;
    }
    return p;
}

// Digits that the type holds exactly, scaled by a power of ten that it holds
// exactly, give the correctly rounded value in one multiplication or
// division: the value the full conversion gives, far cheaper. False when the
// number is outside that range. Made where it is called in the short
// decodes; other readers take exact_real.
template <class T>
[[gnu::always_inline]] inline bool exact_real_here(std::uint64_t mantissa, long e10, bool neg, T& out) {
    using Limits = std::numeric_limits<T>;
    constexpr std::uint64_t kExactMantissa = std::uint64_t{1} << Limits::digits;
    constexpr int kExactPower = Limits::digits == 24 ? 10 : 22;  // 5^10 < 2^24, 5^22 < 2^53
    if (mantissa > kExactMantissa || e10 < -kExactPower || e10 > kExactPower) return false;
    static constexpr T kPow10[] = {T(1e0),  T(1e1),  T(1e2),  T(1e3),  T(1e4),  T(1e5),  T(1e6),  T(1e7),
                                   T(1e8),  T(1e9),  T(1e10), T(1e11), T(1e12), T(1e13), T(1e14), T(1e15),
                                   T(1e16), T(1e17), T(1e18), T(1e19), T(1e20), T(1e21), T(1e22)};
    const T m = static_cast<T>(mantissa);
    const T v = e10 >= 0 ? m * kPow10[e10] : m / kPow10[-e10];
    out = neg ? -v : v;
    return true;
}
template <class T>
inline bool exact_real(std::uint64_t mantissa, long e10, bool neg, T& out) {
    return exact_real_here(mantissa, e10, neg, out);
}

// Steps of reading the eight columns of a word, the first at its lowest
// byte (a little-endian load). The high bits of the bytes that hold a point,
// and of some bytes after the first one: only the first counts.
[[gnu::always_inline]] inline std::uint64_t point_bytes(std::uint64_t x) {
    const std::uint64_t pt = x ^ 0x2E2E2E2E2E2E2E2Eull;
    return (pt - 0x0101010101010101ull) & ~pt & 0x8080808080808080ull;
}
// The columns before the point in the byte at bit q8 moved up one column
// onto it; those after it stay.
[[gnu::always_inline]] inline std::uint64_t close_point(std::uint64_t x, unsigned q8) {
    const std::uint64_t after = ~std::uint64_t{0xFF} << q8;
    return (x & after) | ((x << 8) & ~after);
}
// The number the bytes from bit s8 (below 64) on give, all digits; false
// when one is no digit. The bytes before them read as zeros; then every
// byte a digit (a byte below '0' borrows and sets its own high bit; one
// above '9' sets it by the addition).
[[gnu::always_inline]] inline bool digits_from(std::uint64_t x, unsigned s8, std::uint64_t& m) {
    constexpr std::uint64_t kZeros = 0x3030303030303030ull;
    const std::uint64_t digits = ~std::uint64_t{0} << s8;
    x = (x & digits) - (kZeros & digits);
    if (((x + 0x7676767676767676ull) | x) & 0x8080808080808080ull) return false;
    x = x * 10 + (x >> 8);  // pairs of digits in every other byte
    constexpr std::uint64_t kPairs = 0x000000FF000000FFull;
    m = (((x & kPairs) * (100 + (1000000ull << 32))) + (((x >> 16) & kPairs) * (1 + (10000ull << 32)))) >> 32;
    return true;
}

// The number of a field of up to 16 columns that stands right-aligned in its
// last eight, [spaces][sign]digits with a point among them or none, all
// columns before those eight blank: its digits as one integer, how many of
// them follow the point and its sign. Eight digits at a time: a field read
// a digit at a time costs several times as much. Returns 1 for such a
// number, 0 for a blank field (an empty one too: the columns of a record
// seen short, past its end) and -1 for any other field (the digit-at-a-time
// reading then decides). after_point is -1 for a number without a point.
// Without kPoint, as for an integer field, a point is one more character
// that is no digit. A field narrower than eight columns is read as the last
// columns of a word that ends with it, the columns before it taken as
// blanks (which give the same number): room is how many bytes of its record
// stand before it, and with fewer than the word needs the field is left to
// the digit-at-a-time reading.
struct EightColumns {
    std::uint64_t m = 0;
    int after_point = -1;
    bool neg = false;
};
template <bool kPoint = true>
[[gnu::always_inline]] inline int eight_columns(std::string_view field, EightColumns& n, std::size_t room = 0) {
    constexpr std::uint64_t kBlanks = 0x2020202020202020ull;
    if constexpr (std::endian::native != std::endian::little) return -1;
    const std::size_t w = field.size();
    std::uint64_t x;
    if (w - 8 <= 8) [[likely]] {  // 8 to 16 columns
        if (w > 8) {
            // Columns before the last eight: all blank, read as one word.
            std::memcpy(&x, field.data(), 8);
            const std::uint64_t head = w == 16 ? ~0ull : (std::uint64_t{1} << (8 * (w - 8))) - 1;
            if (((x ^ kBlanks) & head) != 0) return -1;
        }
        std::memcpy(&x, field.data() + w - 8, 8);
    } else {
        if (w == 0) return 0;
        if (w > 8 || room < 8 - w) return -1;
        std::memcpy(&x, field.data() + w - 8, 8);
        const std::uint64_t own = ~0ull << (8 * (8 - w));
        x = (x & own) | (kBlanks & ~own);
    }
    const std::uint64_t other = x ^ kBlanks;  // zero bytes: blanks
    if (other == 0) return 0;
    auto s = static_cast<unsigned>(std::countr_zero(other)) / 8;  // leading blanks
    const auto c = static_cast<unsigned char>(x >> (8 * s));
    n.neg = c == '-';
    if (n.neg || c == '+') ++s;
    n.after_point = -1;
    if (const std::uint64_t at = point_bytes(x); kPoint && at != 0) {
        const auto q8 = static_cast<unsigned>(std::countr_zero(at)) & ~7u;
        x = close_point(x, q8);
        ++s;
        n.after_point = static_cast<int>(7 - q8 / 8);
    }
    if (s >= 8) return -1;  // no digit
    return digits_from(x, 8 * s, n.m) ? 1 : -1;
}

// The common integer field, [spaces][sign]digits[spaces] with at most 18
// digits (which cannot overflow). False for anything else. A field of 8 to
// 16 columns with its number right-aligned (the usual Iw of a unit file)
// takes the eight columns' way; one with trailing blanks or anything else
// the digit-at-a-time reading.
[[gnu::always_inline]] inline bool plain_int(std::string_view field, std::int64_t& out, std::size_t room = 0) {
    EightColumns eight;
    if (eight_columns<false>(field, eight, room) >= 0) {
        const auto m = static_cast<std::int64_t>(eight.m);
        out = eight.neg ? -m : m;
        return true;
    }
    const char* p = field.data();
    const char* const e = p + field.size();
    p = skip_spaces(p, e);
    if (p == e) {
        out = 0;
        return true;
    }
    const bool neg = *p == '-';
    if (neg || *p == '+') ++p;
    const char* const first = p;
    std::uint64_t v = 0;
    p = take_digits(p, e, v);
    if (p == first || p - first > 18) return false;
    p = skip_spaces(p, e);
    if (p != e) return false;
    out = neg ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
    return true;
}

// A number of the common form at p (p < e), [sign]digits[.digits] with at
// most 18 digits: its digits as one integer, the power of ten that scales
// them (d implied digits when it has no point, k the scale factor) and where
// it ends. False when p holds no such number.
struct PlainNumber {
    std::uint64_t m = 0;
    long e10 = 0;
    bool neg = false;
    const char* end = nullptr;
};
inline bool scan_number(const char* p, const char* e, int d, int k, PlainNumber& n) {
    n.neg = *p == '-';
    if (n.neg || *p == '+') ++p;
    std::uint64_t m = 0;
    const char* const first = p;
    p = take_digits(p, e, m);
    long e10 = -static_cast<long>(k) - d;
    std::ptrdiff_t ndigits = p - first;
    if (p < e && *p == '.') {
        const char* const frac = ++p;
        p = take_digits(p, e, m);
        e10 = -static_cast<long>(k) - (p - frac);
        ndigits += p - frac;
    }
    if (ndigits == 0 || ndigits > 18) return false;
    n.m = m;
    n.e10 = e10;
    n.end = p;
    return true;
}

// The value of such a number as exact_real gives it; false when that is
// outside its range.
template <class T>
[[gnu::always_inline]] inline bool number_value(const PlainNumber& n, T& out) {
    if (n.m == 0) {
        out = n.neg ? -T(0) : T(0);
        return true;
    }
    return exact_real_here(n.m, n.e10, n.neg, out);
}

// The common real field a digit at a time; plain_real's way for the fields
// that eight_columns does not take. Out of line, so that the eight columns'
// way saves no registers.
template <class T>
[[gnu::noinline]] bool plain_real_by_digit(std::string_view field, int d, int k, T& out) {
    const char* p = field.data();
    const char* const e = p + field.size();
    p = skip_spaces(p, e);
    if (p == e) {
        out = T(0);
        return true;
    }
    PlainNumber n;
    if (!scan_number(p, e, d, k, n) || skip_spaces(n.end, e) != e) return false;
    return number_value(n, out);
}

// The common real field, [spaces][sign]digits[.digits][spaces] with at most
// 18 digits and a value that exact_real gives. False for anything else.
// Made where it is called in the loop of fixed fields, which reads most of
// them; every other reader takes plain_real, out of line, and stays small.
template <class T>
[[gnu::always_inline]] inline bool plain_real_here(std::string_view field, int d, int k, T& out, std::size_t room = 0) {
    EightColumns eight;
    const int r = eight_columns(field, eight, room);
    if (r < 0) return plain_real_by_digit(field, d, k, out);
    if (r == 0) {
        out = T(0);
        return true;
    }
    PlainNumber n;
    n.m = eight.m;
    n.neg = eight.neg;
    n.e10 = -static_cast<long>(k) - (eight.after_point >= 0 ? eight.after_point : d);
    return number_value(n, out);
}
template <class T>
[[gnu::noinline]] inline bool plain_real(std::string_view field, int d, int k, T& out) {
    return plain_real_here(field, d, k, out);
}

// The decodes of the edit lists: the common field by its short form, every
// other by the general decode. Blanks read as zeros (bz) take the general
// decode, since a blank after the digits counts there.
[[gnu::always_inline]] inline bool decode_int(std::string_view field, bool bz, std::int64_t& out,
                                             std::size_t room = 0) {
    return (!bz && plain_int(field, out, room)) || decode_int_general(field, bz, out);
}
template <class T>
inline bool decode_real(std::string_view field, int d, int k, bool bz, T& out) {
    return (!bz && plain_real(field, d, k, out)) || decode_real_general(field, d, k, bz, out);
}

// One record held in memory, read once (an internal file).
class ViewSource final : public RecordSource {
public:
    explicit ViewSource(std::string_view text) : text_(text) {}
    int next_record(std::string& line) override {
        if (done_) return IOS_EOF;
        line.assign(text_);
        done_ = true;
        return IOS_OK;
    }
    std::string source_name() const override { return "internal"; }
    long long record_number() const override { return done_ ? 1 : 0; }

private:
    std::string_view text_;
    bool done_ = false;
};

// Items of a generic read and of the typed array reads, seen as targets.
struct TargetList {
    std::span<const FTarget> v;
    std::size_t size() const { return v.size(); }
    FTarget operator[](std::size_t i) const { return v[i]; }
};
template <class T>
struct ArrayList {
    std::span<T> v;
    std::size_t size() const { return v.size(); }
    FTarget operator[](std::size_t i) const { return FTarget(&v[i]); }
};

// "INTEGER", "REAL", "LOGICAL" or "CHARACTER", for messages.
inline const char* kind_name(FTarget::Kind k) {
    switch (k) {
        case FTarget::Kind::I32:
        case FTarget::Kind::I64: return "INTEGER";
        case FTarget::Kind::F32:
        case FTarget::Kind::F64: return "REAL";
        case FTarget::Kind::Bool: return "LOGICAL";
        case FTarget::Kind::Str: return "CHARACTER";
    }
    return "";
}

// Text form of one descriptor, for messages ("F8.3", "1P", "A").
std::string describe(const FmtNode& n);

inline bool is_data_op(FmtOp op) { return op <= FmtOp::A; }

// Walks the edit list for one data transfer statement. The handler provides
//   bool more()                 items left to transfer
//   int  data(const FmtNode&)   transfer one item with a data edit descriptor
//   int  control(const FmtNode&) positioning, text, scale factor, modes
//   int  next_record()          '/' and format reversion
//   int  fail(std::string msg)  report a format error, returns its status
// The walk ends at the first data edit descriptor, ':' or the final ')' that
// finds no item left; with items left at the final ')' the list reverts.
template <class H>
int run_format(const Format& fmt, H& h) {
    if (!fmt.ok()) return h.fail(fmt.error());
    const auto& nodes = fmt.nodes();
    struct Level {
        std::size_t begin;
        int left;
    };
    Level stack[kMaxDepth];
    int depth = 0;
    std::size_t i = 0;
    bool data_done = false;  // a data item was transferred since the (re)start
    for (;;) {
        if (i == nodes.size()) {
            if (!h.more()) return 0;
            if (!data_done)
                return h.fail("format \"" + fmt.text() + "\" has no data edit descriptor for the items");
            if (int s = h.next_record()) return s;
            i = fmt.reversion_index();
            depth = 0;
            data_done = false;
            continue;
        }
        const FmtNode& n = nodes[i];
        switch (n.op) {
            case FmtOp::GroupBegin:
                stack[depth++] = Level{i, n.repeat};
                ++i;
                break;
            case FmtOp::GroupEnd:
                if (--stack[depth - 1].left > 0) {
                    i = stack[depth - 1].begin + 1;
                } else {
                    --depth;
                    ++i;
                }
                break;
            case FmtOp::Colon:
                if (!h.more()) return 0;
                ++i;
                break;
            case FmtOp::Slash:
                for (int r = 0; r < n.repeat; ++r)
                    if (int s = h.next_record()) return s;
                ++i;
                break;
            default:
                if (is_data_op(n.op)) {
                    for (int r = 0; r < n.repeat; ++r) {
                        if (!h.more()) return 0;
                        if (int s = h.data(n)) return s;
                        data_done = true;
                    }
                } else if (int s = h.control(n)) {
                    return s;
                }
                ++i;
                break;
        }
    }
}

}  // namespace fio::detail
