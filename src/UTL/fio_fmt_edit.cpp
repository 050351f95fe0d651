// Single-field edits of numbers and logicals, and the record writer's fields.
// Digits come from exact integer arithmetic (fio_fmt_digits.hpp) or from
// std::to_chars, both rounding the exact binary value to nearest, on small
// stack buffers, so that no field allocates.
#include "fio_fmt_digits.hpp"
#include "fio_fmt_internal.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace fio::detail {

namespace {

int stars(char* buf, int w) {
    std::memset(buf, '*', static_cast<std::size_t>(w));
    return w;
}

// Right-justifies the len characters of src in a field of w columns.
int place(char* buf, const char* src, int len, int w) {
    int pad = w - len;
    std::memset(buf, ' ', static_cast<std::size_t>(pad));
    std::memcpy(buf + pad, src, static_cast<std::size_t>(len));
    return w;
}

// NaN and infinities in a field of w columns (w == 0: as short as possible).
int edit_special(char* buf, double x, int w, bool plus) {
    const char* text;
    if (std::isnan(x)) {
        text = "NaN";
    } else {
        bool neg = std::signbit(x);
        bool sign = neg || plus;
        bool long_form = w == 0 ? false : w >= (sign ? 9 : 8);
        if (neg) text = long_form ? "-Infinity" : "-Inf";
        else if (plus) text = long_form ? "+Infinity" : "+Inf";
        else text = long_form ? "Infinity" : "Inf";
    }
    int len = static_cast<int>(std::strlen(text));
    if (w == 0) w = len;
    if (len > w) return stars(buf, w);
    return place(buf, text, len, w);
}

}  // namespace

// Rounds ax > 0 to n >= 1 significant digits, stored in digits, and returns
// the exponent E with ax ~ 0.d1d2...dn * 10**E: the general way, through
// the library's correctly rounded conversion.
int significant_digits_general(double ax, int n, char* digits) {
    char tmp[kEditBuf];
    auto r = std::to_chars(tmp, tmp + sizeof tmp, ax, std::chars_format::scientific, n - 1);
    const char* p = tmp;
    int k = 0;
    digits[k++] = *p++;
    if (*p == '.') ++p;
    while (*p != 'e') digits[k++] = *p++;
    ++p;  // 'e'
    int ex = 0;
    std::from_chars(*p == '+' ? p + 1 : p, r.ptr, ex);
    return ex + 1;
}

namespace {

// significant_digits, inlined where a field is edited.
[[gnu::always_inline]] inline int rounded_digits(double ax, int n, char* digits) {
    int E = 0;
    if (significant_exact(ax, n, digits, E)) return E;
    return significant_digits_general(ax, n, digits);
}

}  // namespace

int significant_digits(double ax, int n, char* digits) { return rounded_digits(ax, n, digits); }

namespace {

// Appends the exponent part of an E, D or ES field; false when it does not fit.
bool put_exponent(char* out, int& len, int x, int e, char letter) {
    int ax = x < 0 ? -x : x;
    int ndig;
    if (e == 0) {
        if (ax <= 99) {
            out[len++] = letter;
            ndig = 2;
        } else if (ax <= 999) {
            ndig = 3;
        } else {
            return false;
        }
    } else {
        int limit = 1;
        for (int i = 0; i < e; ++i) limit *= 10;
        if (ax >= limit) return false;
        out[len++] = letter;
        ndig = e;
    }
    out[len++] = x < 0 ? '-' : '+';
    for (int i = ndig - 1; i >= 0; --i) {
        out[len + i] = static_cast<char>('0' + ax % 10);
        ax /= 10;
    }
    len += ndig;
    return true;
}

// Builds sign, optional leading zero and the rest, right-justified in w.
// The optional zero goes in only where the field has room for it.
int assemble(char* buf, bool sign_char, char sign, bool optional_zero, const char* body, int body_len, int w,
             bool has_w) {
    int need = (sign_char ? 1 : 0) + body_len;
    bool zero = optional_zero && (!has_w || need + 1 <= w);
    if (zero) ++need;
    if (!has_w) w = need;
    if (need > w) return stars(buf, w);
    int pad = w - need;
    std::memset(buf, ' ', static_cast<std::size_t>(pad));
    int k = pad;
    if (sign_char) buf[k++] = sign;
    if (zero) buf[k++] = '0';
    std::memcpy(buf + k, body, static_cast<std::size_t>(body_len));
    return w;
}

}  // namespace

int edit_int(char* buf, std::int64_t v, int w, bool has_w, int m, bool plus) {
    std::uint64_t mag = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    if (has_w && m < 0 && !plus && w > 0 && w <= 32) {
        // The plain Iw of the record writers.
        if (!int_plain(buf, v, w)) return stars(buf, w);
        return w;
    }
    char digits[24];
    int nd = static_cast<int>(std::to_chars(digits, digits + sizeof digits, mag).ptr - digits);
    int ndig = m > nd ? m : nd;
    if (m == 0 && v == 0) ndig = 0;  // Iw.0 leaves a zero value blank
    bool sign = v < 0 || plus;
    int len = (sign ? 1 : 0) + ndig;
    if (!has_w) w = len;
    if (len > w) return stars(buf, w);
    int pad = w - len;
    std::memset(buf, ' ', static_cast<std::size_t>(pad));
    int k = pad;
    if (sign) buf[k++] = v < 0 ? '-' : '+';
    if (ndig > 0) {
        std::memset(buf + k, '0', static_cast<std::size_t>(ndig - nd));
        std::memcpy(buf + k + ndig - nd, digits, static_cast<std::size_t>(nd));
    }
    return w;
}

namespace {

// An F field from the value's digits in a row, the point after the first
// `point` of them.
int fixed_from_digits(char* buf, bool neg, const char* dig, int nd, int point, int w, bool has_w, int d, bool plus) {
    char body[kEditBuf];
    int len = 0;
    int first = 0;  // integer part without leading zeros
    while (first < point && dig[first] == '0') ++first;
    for (int i = first; i < point; ++i) body[len++] = dig[i];
    bool int_empty = len == 0;
    body[len++] = '.';
    for (int i = point; i < 0; ++i) body[len++] = '0';
    for (int i = point < 0 ? 0 : point; i < nd; ++i) body[len++] = dig[i];
    bool sign = neg || plus;
    if (int_empty && d == 0) {  // "0." is the shortest way to write zero
        std::memmove(body + 1, body, static_cast<std::size_t>(len));
        body[0] = '0';
        ++len;
        int_empty = false;
    }
    return assemble(buf, sign, neg ? '-' : '+', int_empty, body, len, w, has_w);
}


// The digits of ax rounded to prec decimals, at least prec + 1 of them (the
// point goes before the last prec), as the exact conversion gives them; 0
// where fixed_integer cannot hold the number. Leaves up to 8 bytes of
// scratch past the digits.
int fixed_digits_fast(double ax, int prec, char* dig) {
    std::uint64_t q = 0;
    if (!fixed_integer(ax, prec, q)) return 0;
    const int len = q == 0 ? 1 : decimal_length(q);
    const int nd = len > prec + 1 ? len : prec + 1;
    put_digits(dig, q, nd);
    return nd;
}

// The F field of the plain kind (a width up to 64, no scale factor, no plus
// sign, at most 24 decimals) straight from the rounded integer: its digits
// placed in the blanked field as fixed_from_digits and assemble would build
// it, the decimals then moved one column on for the point (the bytes past
// the field are scratch). False for what it leaves to them: wide fields,
// numbers past 63 bits, a number wider than its field, a zero integer part
// without decimals.
[[gnu::always_inline]] inline bool fixed_quick(char* buf, double x, int w, int d) {
    constexpr int kMaxWidth = 64, kRun = 24;
    static_assert(kMaxWidth + kRun + 16 <= kEditBuf);
    std::uint64_t q = 0;
    if (w > kMaxWidth || d > kRun || !fixed_integer(std::fabs(x), d, q)) return false;
    const int len = q == 0 ? 0 : decimal_length(q);
    const int ni = len > d ? len - d : 0;  // digits before the point
    const bool neg = std::signbit(x);
    int need = (neg ? 1 : 0) + ni + 1 + d;
    if (need > w || ni + d == 0) return false;
    const bool zero = ni == 0 && need + 1 <= w;
    if (zero) ++need;
    std::memset(buf, ' ', kMaxWidth);
    char* p = buf + (w - need);
    if (neg) *p++ = '-';
    if (zero) *p++ = '0';
    put_digits(p, q, ni + d);
    char decimals[kRun];
    std::memcpy(decimals, p + ni, kRun);
    std::memcpy(p + ni + 1, decimals, kRun);
    p[ni] = '.';
    return true;
}

// The F field; without kQuick the general way alone, the digits from the
// library's conversion and the field from fixed_from_digits, which the quick
// ways must equal.
template <bool kQuick>
int fixed_edit(char* buf, double x, int w, bool has_w, int d, int k, bool plus) {
    if constexpr (kQuick)
        if (has_w && k == 0 && !plus && fixed_quick(buf, x, w, d)) return w;
    if (!std::isfinite(x)) return edit_special(buf, x, has_w ? w : 0, plus);
    bool neg = std::signbit(x);
    double ax = std::fabs(x);
    char tmp[kEditBuf];
    int prec = d + k;
    int shift = k;
    if (prec < 0) {  // the scale factor moves the point past every decimal
        ax *= std::pow(10.0, k);
        prec = d;
        shift = 0;
    }
    // All digits in a row, and where the point goes after the scale factor.
    char dig[kEditBuf];
    int nd = 0;
    int point = -1;
    if (kQuick && ax == 0 && prec + 1 <= kEditBuf) {
        // Zero is a zero before the point and prec after it: no conversion.
        nd = prec + 1;
        std::memset(dig, '0', static_cast<std::size_t>(nd));
        point = 1;
    } else if (int n = kQuick && shift == 0 ? fixed_digits_fast(ax, prec, dig) : 0; n > 0) {
        nd = n;
        point = nd - prec;
    } else {
        auto r = std::to_chars(tmp, tmp + sizeof tmp, ax, std::chars_format::fixed, prec);
        for (const char* p = tmp; p < r.ptr; ++p) {
            if (*p == '.') point = nd;
            else dig[nd++] = *p;
        }
    }
    if (point < 0) point = nd;
    point += shift;
    return fixed_from_digits(buf, neg, dig, nd, point, w, has_w, d, plus);
}

int fixed_field(char* buf, double x, int w, bool has_w, int d, int k, bool plus) {
    return fixed_edit<true>(buf, x, w, has_w, d, k, plus);
}

// An E or D field from the value's nsig significant digits and exponent.
int exp_from_digits(char* buf, bool neg, const char* dig, int nsig, int ex, int w, int e, int k, char letter,
                    bool plus) {
    char body[kEditBuf];
    int len = 0;
    if (k > 0) {
        for (int i = 0; i < k; ++i) body[len++] = dig[i];
        body[len++] = '.';
        for (int i = k; i < nsig; ++i) body[len++] = dig[i];
    } else {
        body[len++] = '.';
        for (int i = 0; i < -k; ++i) body[len++] = '0';
        for (int i = 0; i < nsig; ++i) body[len++] = dig[i];
    }
    if (!put_exponent(body, len, ex - k, e, letter)) return stars(buf, w);
    return assemble(buf, neg || plus, neg ? '-' : '+', k <= 0, body, len, w, true);
}

}  // namespace

int edit_exp(char* buf, double x, int w, int d, int e, int k, char letter, bool plus) {
    if (k <= -d || k > d + 1) return -1;
    if (!std::isfinite(x)) return edit_special(buf, x, w, plus);
    bool neg = std::signbit(x);
    double ax = std::fabs(x);
    int nsig = k > 0 ? d + 1 : d + k;
    char dig[kEditBuf];
    int ex;
    if (ax == 0) {
        std::memset(dig, '0', static_cast<std::size_t>(nsig));
        ex = k;  // prints an exponent of zero
    } else {
        ex = significant_digits(ax, nsig, dig);
    }
    return exp_from_digits(buf, neg, dig, nsig, ex, w, e, k, letter, plus);
}

int edit_sci(char* buf, double x, int w, int d, int e, bool plus) {
    if (!std::isfinite(x)) return edit_special(buf, x, w, plus);
    bool neg = std::signbit(x);
    double ax = std::fabs(x);
    int nsig = d + 1;
    char dig[kEditBuf];
    int ex = 1;
    if (ax == 0) std::memset(dig, '0', static_cast<std::size_t>(nsig));
    else ex = significant_digits(ax, nsig, dig);
    char body[kEditBuf];
    int len = 0;
    body[len++] = dig[0];
    body[len++] = '.';
    for (int i = 1; i < nsig; ++i) body[len++] = dig[i];
    if (!put_exponent(body, len, ex - 1, e, 'E')) return stars(buf, w);
    return assemble(buf, neg || plus, neg ? '-' : '+', false, body, len, w, true);
}

namespace {

// A G field of the plain kind (no scale factor, no plus sign, the exponent's
// own width) from its d significant digits dig and exponent ex, placed
// straight into buf: the field as fixed_from_digits or exp_from_digits and
// assemble would build it, without the pieces between. Runs of digits go in
// copies of fixed size, whose bytes past the digits the next character or
// the trailing blanks overwrite. False for what it leaves to them: wide
// fields, a field too narrow for its number, three-digit exponents.
[[gnu::always_inline]] inline bool general_plain(char* buf, bool neg, const char* dig, int ex, int w, int d) {
    constexpr int kMaxWidth = 64, kRun = 24;
    static_assert(kMaxWidth + 2 * kRun + 8 <= kEditBuf);
    if (w > kMaxWidth || d > kRun) return false;
    std::memset(buf, ' ', kMaxWidth);
    if (ex >= 0 && ex <= d) {
        // Fixed in w - 4 columns, then the 4 blanks standing in for the exponent.
        const int fw = w - 4;
        int need = (neg ? 1 : 0) + d + 1;
        if (need > fw) return false;
        const bool zero = ex == 0 && need + 1 <= fw;
        if (zero) ++need;
        char* p = buf + (fw - need);
        if (neg) *p++ = '-';
        if (zero) *p++ = '0';
        std::memcpy(p, dig, kRun);
        p += ex;
        *p++ = '.';
        std::memcpy(p, dig + ex, kRun);
        std::memset(buf + fw, ' ', 4);
        return true;
    }
    const int ax = ex < 0 ? -ex : ex;
    if (ax > 99) return false;
    int need = (neg ? 1 : 0) + 1 + d + 4;
    if (need > w) return false;
    const bool zero = need + 1 <= w;
    if (zero) ++need;
    char* p = buf + (w - need);
    if (neg) *p++ = '-';
    if (zero) *p++ = '0';
    *p++ = '.';
    std::memcpy(p, dig, kRun);
    p += d;
    *p++ = 'E';
    *p++ = ex < 0 ? '-' : '+';
    std::memcpy(p, kPairs + 2 * ax, 2);
    return true;
}

// Inlined into its two callers, the interpreter's edit and the record
// writer's edit of a value the table of recent fields does not hold, so
// that the digits and the field are one routine without calls between.
[[gnu::always_inline]] inline int general_field(char* buf, double x, int w, int d, int e, int k, bool plus) {
    if (!std::isfinite(x)) return edit_special(buf, x, w, plus);
    if (d == 0) return edit_sci(buf, x, w, 0, e, plus);
    int n = e > 0 ? e + 2 : 4;  // blanks standing in for the exponent
    if (w - n < 1) return stars(buf, w);
    double ax = std::fabs(x);
    int len;
    if (ax == 0) {
        len = fixed_field(buf, x, w - n, true, d - 1, 0, plus);
    } else {
        char dig[kEditBuf];
        int ex = rounded_digits(ax, d, dig);
        if (e == 0 && k == 0 && !plus && general_plain(buf, std::signbit(x), dig, ex, w, d)) return w;
        if (ex < 0 || ex > d) {
            // Without a scale factor the E form rounds to the same d digits.
            if (k != 0) return edit_exp(buf, x, w, d, e, k, 'E', plus);
            return exp_from_digits(buf, std::signbit(x), dig, d, ex, w, e, 0, 'E', plus);
        }
        // The d significant digits are those of the F field with d - ex
        // decimals: both round the same value at the same place.
        len = fixed_from_digits(buf, std::signbit(x), dig, d, ex, w - n, true, d - ex, plus);
    }
    std::memset(buf + len, ' ', static_cast<std::size_t>(n));
    return len + n;
}

// Output repeats a few values over and over (0, -9999, a parameter that
// every column shares): the text of a recent field is kept by the value's
// bits and the edit, and copied when the same field comes again. The edits
// depend on nothing else, so a copy is the text the edit would make.
class EditMemo {
public:
    // The field's key, 0 where the edit is outside what an entry holds.
    static std::uint32_t key(int kind, int w, bool has_w, int d, int e, int k, bool plus) {
        if (static_cast<unsigned>(w) > kMaxText || static_cast<unsigned>(d) > 255 || static_cast<unsigned>(e) > 15 ||
            static_cast<unsigned>(k + 16) > 31)
            return 0;
        return 1u << 31 | static_cast<std::uint32_t>(kind) << 29 | static_cast<std::uint32_t>(has_w) << 28 |
               static_cast<std::uint32_t>(plus) << 27 | static_cast<std::uint32_t>(k + 16) << 22 |
               static_cast<std::uint32_t>(e) << 18 | static_cast<std::uint32_t>(d) << 10 |
               static_cast<std::uint32_t>(w);
    }
    static std::uint64_t bits_of(double x) {
        std::uint64_t b = 0;
        std::memcpy(&b, &x, sizeof b);
        return b;
    }
    // The widest field an entry holds: the record writers' fields are 15
    // columns or less, and wider ones are rare.
    static constexpr int kMaxText = 19;
    // Fields of a width up to this take the short copy of find<kNarrow>.
    static constexpr int kNarrow = 16;

    // The kept text's length, copied into buf, or -1. The copy has a fixed
    // size: every caller's buffer has kEditBuf bytes, and the bytes past the
    // field are not read. The whole text by default; kNarrow bytes where
    // the caller's fields (exactly w columns each) are no wider.
    template <int kCopy = kMaxText>
    int find(std::uint32_t key, std::uint64_t bits, char* buf) const {
        static_assert(kCopy <= kMaxText && kMaxText <= kEditBuf);
        const Entry& en = slots_[slot(key, bits)];
        if (en.key != key || en.bits != bits) return -1;
        std::memcpy(buf, en.text, kCopy);
        return en.len;
    }
    void keep(std::uint32_t key, std::uint64_t bits, const char* buf, int len) {
        if (len < 0 || len > kMaxText) return;
        Entry& en = slots_[slot(key, bits)];
        en.key = key;
        en.bits = bits;
        en.len = static_cast<std::uint8_t>(len);
        // One copy of fixed size: the bytes past the field are scratch
        // of the caller's buffer, which find's copy hands back unread.
        std::memcpy(en.text, buf, kMaxText);
    }

private:
    // A model of repeated tiles writes a few thousand values over and over;
    // with fewer slots, values of one record keep taking each other's.
    static constexpr int kSlots = 8192;
    // Half a cache line each, so that an entry is found with a shift.
    struct alignas(32) Entry {
        std::uint64_t bits;
        std::uint32_t key;
        std::uint8_t len;
        char text[kMaxText];
    };
    static_assert(sizeof(Entry) == 32);
    static std::size_t slot(std::uint32_t key, std::uint64_t bits) {
        std::uint64_t h = (bits ^ (static_cast<std::uint64_t>(key) << 17)) * 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(h >> 51) & (kSlots - 1);
    }
    Entry slots_[kSlots];
};

thread_local EditMemo edit_memo;

template <class Edit>
int memo_edit(char* buf, std::uint32_t key, double x, Edit edit) {
    if (key == 0) return edit();
    const std::uint64_t bits = EditMemo::bits_of(x);
    int len = edit_memo.find(key, bits, buf);
    if (len >= 0) return len;
    len = edit();
    edit_memo.keep(key, bits, buf, len);
    return len;
}

}  // namespace

int edit_fixed(char* buf, double x, int w, bool has_w, int d, int k, bool plus) {
    return memo_edit(buf, EditMemo::key(0, w, has_w, d, 0, k, plus), x,
                     [&] { return fixed_field(buf, x, w, has_w, d, k, plus); });
}

int edit_fixed_general(char* buf, double x, int w, bool has_w, int d, int k, bool plus) {
    return fixed_edit<false>(buf, x, w, has_w, d, k, plus);
}

int edit_general(char* buf, double x, int w, int d, int e, int k, bool plus) {
    return memo_edit(buf, EditMemo::key(1, w, true, d, e, k, plus), x,
                     [&] { return general_field(buf, x, w, d, e, k, plus); });
}

int edit_logical(char* buf, bool v, int w) {
    std::memset(buf, ' ', static_cast<std::size_t>(w - 1));
    buf[w - 1] = v ? 'T' : 'F';
    return w;
}

}  // namespace fio::detail

// The record writer's fields, here beside the edits so that the common case
// of each (a recent field copied from the table) is one inlined lookup.
namespace fio {

using detail::kEditBuf;

static_assert(FieldRecord::kEditRoom >= static_cast<std::size_t>(kEditBuf));

// The quick way of i is made where it is called (fio_format.hpp); the
// quick ways of f and g here are free of calls, so that they save no
// registers; the rest of each goes to an edit out of line.
[[gnu::noinline]] FieldRecord& FieldRecord::int_edit(std::int64_t value, int w) {
    len_ += static_cast<std::size_t>(detail::edit_int(room(0), value, w, true, -1, false));
    return *this;
}

namespace {

// A field the table of recent fields does not hold: edited, Gw.d or Fw.d,
// and kept for the next time. Made where it is called in the edit of one
// field, so that its misses make no second call.
[[gnu::always_inline]] inline int edit_and_keep(char* p, std::uint32_t key, bool general, double value, int w, int d) {
    using namespace detail;
    int len = w;
    if (general) len = general_field(p, value, w, d, 0, 0, false);
    else if (!fixed_quick(p, value, w, d)) len = fixed_field(p, value, w, true, d, 0, false);
    if (key != 0) edit_memo.keep(key, EditMemo::bits_of(value), p, len);
    return len;
}

// The general field of a run out of line: the copy from the table is then a
// short call of its own.
[[gnu::noinline]] int general_kept(char* p, std::uint32_t key, double value, int w, int d) {
    return edit_and_keep(p, key, true, value, w, d);
}

std::uint32_t real_key(bool general, int w, int d) {
    return detail::EditMemo::key(general ? 1 : 0, w, true, d, 0, 0, false);
}

}  // namespace

// The lookup of edit_fixed and edit_general without scale factor or plus
// sign, made here rather than through a call.
[[gnu::always_inline]] inline bool FieldRecord::recent(bool general, double value, int w, int d) {
    using namespace detail;
    const std::uint32_t key = real_key(general, w, d);
    if (key == 0 || len_ + kEditRoom > cap_) return false;
    const int len = edit_memo.find(key, EditMemo::bits_of(value), data_ + len_);
    if (len < 0) return false;
    len_ += static_cast<std::size_t>(len);
    return true;
}

FieldRecord& FieldRecord::f(double value, int w, int d) {
    if (recent(false, value, w, d)) return *this;
    return real_edit(false, value, w, d);
}

FieldRecord& FieldRecord::g(double value, int w, int d) {
    if (recent(true, value, w, d)) return *this;
    return real_edit(true, value, w, d);
}

[[gnu::noinline]] FieldRecord& FieldRecord::real_edit(bool general, double value, int w, int d) {
    // The quick way looked in the table already unless the storage had to
    // grow first.
    const bool looked = len_ + kEditRoom <= cap_;
    char* p = room(0);
    if (!looked && recent(general, value, w, d)) return *this;
    len_ += static_cast<std::size_t>(edit_and_keep(p, real_key(general, w, d), general, value, w, d));
    return *this;
}

FieldRecord& FieldRecord::e(double value, int w, int d, int k) {
    using namespace detail;
    const std::uint32_t key = EditMemo::key(2, w, true, d, 0, k, false);
    char* p = room(0);
    int len = key != 0 ? edit_memo.find(key, EditMemo::bits_of(value), p) : -1;
    if (len < 0) {
        len = edit_exp(p, value, w, d, 0, k, 'E', false);
        if (len < 0) return *this;
        if (key != 0) edit_memo.keep(key, EditMemo::bits_of(value), p, len);
    }
    len_ += static_cast<std::size_t>(len);
    return *this;
}

FieldRecord& FieldRecord::g(std::span<const float> values, int w, int d) {
    using namespace detail;
    const std::uint32_t key = real_key(true, w, d);
    if (key == 0 || w < 1) {
        for (float x : values) g(x, w, d);
        return *this;
    }
    // A general field of a width is exactly w columns wide, whatever the
    // value: room for the run and one more edit's scratch.
    char* p = room(values.size() * static_cast<std::size_t>(w) + kEditRoom);
    // The thread's table found once for the run, and the copy's size once.
    const EditMemo& memo = edit_memo;
    auto run = [&]<int kCopy>() {
        for (float x : values) {
            const double value = x;
            if (memo.find<kCopy>(key, EditMemo::bits_of(value), p) < 0) general_kept(p, key, value, w, d);
            p += w;
        }
    };
    if (w <= EditMemo::kNarrow) run.template operator()<EditMemo::kNarrow>();
    else run.template operator()<EditMemo::kMaxText>();
    len_ = static_cast<std::size_t>(p - data_);
    return *this;
}

}  // namespace fio
