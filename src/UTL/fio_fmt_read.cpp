// Fixed-field input: the decodes of single fields, and the reads by an edit
// list. A field goes through std::from_chars on a small stack buffer, so that
// no field allocates.
#include "fio_fmt_internal.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <system_error>

namespace fio::detail {

// ---------------------------------------------------------------- input

namespace {

inline bool is_edit_blank(char c) { return c == ' ' || c == '\t'; }

inline char edit_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Moves i past the leading blanks; false when nothing else is left (an
// all-blank numeric field reads as zero).
inline bool skip_leading_blanks(std::string_view field, std::size_t& i) {
    // Numbers stand right-aligned in wide fields: eight blanks at a time
    // first, then one by one (tabs included).
    constexpr std::uint64_t kEightBlanks = 0x2020202020202020ull;
    while (i + 8 <= field.size()) {
        std::uint64_t w;
        std::memcpy(&w, field.data() + i, 8);
        const std::uint64_t other = w ^ kEightBlanks;  // non-zero bytes: no blank
        if (other != 0) {
            if constexpr (std::endian::native == std::endian::little) i += static_cast<std::size_t>(std::countr_zero(other)) / 8;
            break;
        }
        i += 8;
    }
    while (i < field.size() && is_edit_blank(field[i])) ++i;
    return i < field.size();
}

// Takes a sign at field[i], if there is one; true for a minus.
inline bool take_sign(std::string_view field, std::size_t& i) {
    if (i >= field.size() || (field[i] != '+' && field[i] != '-')) return false;
    return field[i++] == '-';
}

// Blanks inside a numeric field are dropped, or read as zeros under BZ.
// False for a blank that is dropped.
inline bool apply_blank_rule(char& c, bool bz) {
    if (!is_edit_blank(c)) return true;
    if (!bz) return false;
    c = '0';
    return true;
}

template <class T>
bool decode_real_t(std::string_view field, int d, int k, bool bz, T& out) {
    std::size_t i = 0;
    const std::size_t n = field.size();
    if (!skip_leading_blanks(field, i)) {
        out = 0;
        return true;
    }
    if (n - i > 2 * static_cast<std::size_t>(kMaxNumericWidth)) return false;  // longer than buf
    // "NaN", "Inf" and "Infinity" are refused like any other word that is no
    // number: a non-finite value read from a model file would run through
    // every later computation and end as a run that looks normal.

    // The number goes into buf as [-]digits[.digits]e<exp> for from_chars.
    char buf[2 * kMaxNumericWidth + 32];
    int nb = 0;
    const bool neg = take_sign(field, i);
    if (neg) buf[nb++] = '-';
    int ndigits = 0;
    int int_digits = -1;  // digits before the point; -1 while no point seen
    int first_nonzero = -1;
    bool exp_seen = false;
    // The digits as one integer while it stays exact, for the short route
    // below.
    std::uint64_t mantissa = 0;
    bool mantissa_exact = true;
    for (; i < n; ++i) {
        char c = field[i];
        if (!apply_blank_rule(c, bz)) continue;
        if (c >= '0' && c <= '9') {
            if (c != '0' && first_nonzero < 0) first_nonzero = ndigits;
            if (first_nonzero >= 0) {
                if (ndigits - first_nonzero < 19) mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
                else mantissa_exact = false;
            }
            buf[nb++] = c;
            ++ndigits;
        } else if (c == '.' && int_digits < 0) {
            int_digits = ndigits;
            buf[nb++] = '.';
        } else {
            exp_seen = true;
            break;
        }
    }
    if (ndigits == 0) return false;
    bool has_point = int_digits >= 0;
    if (!has_point) int_digits = ndigits;
    long exponent = 0;
    if (exp_seen) {
        char c = edit_upper(field[i]);
        if (c == 'E' || c == 'D' || c == 'Q') {
            ++i;
            while (i < n && is_edit_blank(field[i]) && !bz) ++i;
        } else if (c != '+' && c != '-') {
            return false;
        }
        const bool eneg = take_sign(field, i);
        int edigits = 0;
        for (; i < n; ++i) {
            char e = field[i];
            if (!apply_blank_rule(e, bz)) continue;
            if (e < '0' || e > '9') return false;
            if (exponent < 100000) exponent = exponent * 10 + (e - '0');
            ++edigits;
        }
        if (edigits == 0) return false;
        if (eneg) exponent = -exponent;
    } else {
        exponent = -k;  // the scale factor divides a field without exponent
    }
    if (!has_point) exponent -= d;
    if (first_nonzero < 0) {
        out = neg ? -T(0) : T(0);
        return true;
    }
    if (mantissa_exact && exact_real(mantissa, exponent - static_cast<long>(ndigits - int_digits), neg, out))
        return true;
    buf[nb++] = 'e';
    auto er = std::to_chars(buf + nb, buf + sizeof buf, exponent);
    nb = static_cast<int>(er.ptr - buf);
    T v{};
    auto r = std::from_chars(buf, buf + nb, v);
    if (r.ec == std::errc::result_out_of_range) {
        long magnitude = static_cast<long>(int_digits - first_nonzero) + exponent;
        if (magnitude > 0) return false;  // overflow
        v = neg ? -T(0) : T(0);          // underflow
    } else if (r.ec != std::errc() || r.ptr != buf + nb) {
        return false;
    }
    out = v;
    return true;
}

}  // namespace

bool decode_int_general(std::string_view field, bool bz, std::int64_t& out) {
    std::size_t i = 0;
    const std::size_t n = field.size();
    if (!skip_leading_blanks(field, i)) {
        out = 0;
        return true;
    }
    const bool neg = take_sign(field, i);
    std::uint64_t acc = 0;
    const std::uint64_t limit = neg ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    int ndigits = 0;
    for (; i < n; ++i) {
        char c = field[i];
        if (!apply_blank_rule(c, bz)) continue;
        if (c < '0' || c > '9') return false;
        auto dgt = static_cast<std::uint64_t>(c - '0');
        // 18 digits cannot overflow; only longer numbers need the test.
        if (ndigits >= 18 && acc > (limit - dgt) / 10) return false;
        acc = acc * 10 + dgt;
        ++ndigits;
    }
    if (ndigits == 0) return false;
    out = neg ? static_cast<std::int64_t>(0 - acc) : static_cast<std::int64_t>(acc);
    return true;
}

bool decode_real_general(std::string_view field, int d, int k, bool bz, double& out) {
    return decode_real_t(field, d, k, bz, out);
}

bool decode_real_general(std::string_view field, int d, int k, bool bz, float& out) {
    return decode_real_t(field, d, k, bz, out);
}

bool decode_logical(std::string_view field, bool& out) {
    std::size_t i = 0;
    skip_leading_blanks(field, i);
    if (i < field.size() && field[i] == '.') ++i;
    if (i >= field.size()) return false;
    char c = edit_upper(field[i]);
    if (c == 'T') out = true;
    else if (c == 'F') out = false;
    else return false;
    return true;
}


}  // namespace fio::detail

namespace fio {

using detail::FmtNode;
using detail::FmtOp;

namespace {

// A single precision real of a fixed field, by the short form where the
// field takes it.
[[gnu::always_inline]] inline bool read_float(std::string_view v, const Format::FixedField& f, float& x) {
    return detail::plain_real_here(v, f.d, 0, x, f.pos) || detail::decode_real_general(v, f.d, 0, false, x);
}

// The same for a field of eight columns at p, out of line: the loop of
// fixed fields reads most of them by the pointed form below and saves no
// registers for the others.
[[gnu::noinline]] bool read_float8(const char* p, const Format::FixedField& f, float& x) {
    return read_float(std::string_view(p, 8), f, x);
}

// A real of eight columns at p, whole in memory, with a point among its
// digits, [blanks][sign]digits.digits (nearly every real of a unit file):
// its at most seven digits are a mantissa that a float holds exactly, and
// the point stands at most seven digits from the end, so the value is the
// exact conversion's in one division, as the eight columns' way gives it,
// without looking for the width, the implied digits or the range. False
// for every other field.
[[gnu::always_inline]] inline bool pointed_real8(const char* p, float& out) {
    if constexpr (std::endian::native != std::endian::little) return false;
    std::uint64_t x;
    std::memcpy(&x, p, 8);
    const std::uint64_t at = detail::point_bytes(x);
    if (at == 0) return false;
    const unsigned q8 = static_cast<unsigned>(std::countr_zero(at)) & ~7u;  // the first point
    // The first other column (no later than the point).
    unsigned s8 = static_cast<unsigned>(std::countr_zero((x ^ 0x2020202020202020ull) | at)) & ~7u;
    const auto c = static_cast<unsigned char>(x >> s8);
    const bool neg = c == '-';
    if (neg || c == '+') s8 += 8;
    s8 += 8;  // past the point's column, as the columns before it move onto it
    std::uint64_t m = 0;
    if (s8 >= 64 || !detail::digits_from(detail::close_point(x, q8), s8, m)) return false;
    static constexpr float kPow10[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f};
    const float v = static_cast<float>(m) / kPow10[7 - q8 / 8];
    out = neg ? -v : v;
    return true;
}

// An integer field of W columns at p, whole in memory, with its number in
// the last eight and blanks before them, read by the eight columns' way at
// a width the compiler knows; false for every other field. Eight digits
// are within 32 bits.
template <std::size_t W>
[[gnu::always_inline]] inline bool right_aligned_int(const char* p, std::int32_t& x) {
    detail::EightColumns n;
    if (detail::eight_columns<false>(std::string_view(p, W), n) < 0) return false;
    const auto m = static_cast<std::int32_t>(n.m);
    x = n.neg ? -m : m;
    return true;
}

// The items of one record read by an edit list of fields at fixed columns
// (Format::fixed_fields), with the decodes the interpreter makes for them.
// False when the list cannot serve the items that way (more items than
// fields, an item of another type than its field) or a field holds no value
// of its item's type: the interpreter then reads the record once more and
// reports what it finds there, and the items it sets again take the same
// values.
template <class Items>
[[gnu::always_inline]] inline bool read_fixed_here(std::string_view rec, const std::vector<Format::FixedField>& fields,
                                                   const Items& list) {
    const Items items = list;  // held here: a store to an item cannot move it
    const std::size_t n = items.size();
    if (n > fields.size()) return false;
    const Format::FixedField* const fp = fields.data();
    using K = FTarget::Kind;
    for (std::size_t i = 0; i < n; ++i) {
        const Format::FixedField& f = fp[i];
        const FTarget t = items[i];
        // Single precision reals of eight columns in the record: the most
        // fields by far, read without a look at their width.
        if (f.real8 && t.kind() == K::F32 && f.reach <= rec.size()) [[likely]] {
            const char* const p = rec.data() + f.pos;
            if (!pointed_real8(p, t.as<float>()) && !read_float8(p, f, t.as<float>())) return false;
            continue;
        }
        const auto w = static_cast<std::size_t>(f.w);
        // Columns past the end of the record count as blanks. Most fields
        // stand whole in the record, as do all before them.
        std::string_view v;
        if (f.reach <= rec.size()) [[likely]]
            v = std::string_view(rec.data() + f.pos, w);
        else if (f.pos < rec.size())
            v = std::string_view(rec.data() + f.pos, std::min(w, rec.size() - f.pos));
        if (f.op >= FmtOp::F && f.op <= FmtOp::ES && t.kind() == K::F32) {
            if (!read_float(v, f, t.as<float>())) return false;
            continue;
        }
        switch (f.op) {
            case FmtOp::I:
                if (t.kind() == K::I32) {
                    // Ten columns, the common width of a unit file's numbers.
                    if (w == 10 && f.reach <= rec.size() && right_aligned_int<10>(v.data(), t.as<std::int32_t>()))
                        break;
                    std::int64_t x = 0;
                    if (!detail::decode_int(v, false, x, f.pos) || x < std::numeric_limits<std::int32_t>::min() ||
                        x > std::numeric_limits<std::int32_t>::max())
                        return false;
                    t.as<std::int32_t>() = static_cast<std::int32_t>(x);
                } else if (t.kind() != K::I64 || !detail::decode_int(v, false, t.as<std::int64_t>(), f.pos)) {
                    return false;
                }
                break;
            case FmtOp::F:
            case FmtOp::E:
            case FmtOp::D:
            case FmtOp::ES:
                if (t.kind() != K::F64 || !detail::decode_real(v, f.d, 0, false, t.as<double>())) return false;
                break;
            case FmtOp::L:
                if (t.kind() != K::Bool || !detail::decode_logical(v, t.as<bool>())) return false;
                break;
            case FmtOp::A: {
                if (t.kind() != K::Str) return false;
                std::string& out = t.as<std::string>();
                out.assign(v);
                out.resize(w, ' ');
                break;
            }
            default: return false;
        }
    }
    return true;
}

// The same for records of a unit, read into the reader's line.
template <class Items>
bool read_fixed(std::string_view rec, const std::vector<Format::FixedField>& fields, const Items& list) {
    return read_fixed_here(rec, fields, list);
}

template <class Items>
class Reader {
public:
    Reader(RecordSource& src, std::string& line, const Format& fmt, Items items, std::string* error)
        : src_(src), line_(line), fmt_(fmt), items_(items), error_(error) {}

    int run() {
        if (int s = next_record()) return s;
        if (const auto* fixed = fmt_.fixed_fields(); fixed != nullptr && read_fixed(line_, *fixed, items_)) return 0;
        return detail::run_format(fmt_, *this);
    }

    bool more() const { return next_ < items_.size(); }

    int next_record() {
        int s = src_.next_record(line_);
        pos_ = 0;
        if (s == IOS_EOF) {
            if (error_) *error_ = "End of file on " + src_.source_name();
        } else if (s != IOS_OK && error_ && error_->empty()) {
            *error_ = "Read error on " + src_.source_name();
        }
        return s;
    }

    int fail(const std::string& msg) {
        if (error_) *error_ = msg;
        return IOS_ERR_FORMAT;
    }

    int control(const FmtNode& n) {
        auto w = static_cast<std::size_t>(n.w);
        switch (n.op) {
            case FmtOp::X:
            case FmtOp::TR: pos_ += w; break;
            case FmtOp::TL: pos_ = pos_ > w ? pos_ - w : 0; break;
            case FmtOp::T: pos_ = w - 1; break;
            case FmtOp::P: k_ = n.w; break;
            case FmtOp::BN: bz_ = false; break;
            case FmtOp::BZ: bz_ = true; break;
            case FmtOp::Text:
                return fail("quoted text in an input format (format \"" + fmt_.text() + "\")");
            default: break;  // sign modes only matter on output
        }
        return 0;
    }

    int data(const FmtNode& n) {
        FTarget t = items_[next_];
        using K = FTarget::Kind;
        if (!n.has_w && n.op != FmtOp::A)
            return fail("edit descriptor " + detail::describe(n) + " needs a width for input (format \"" +
                        fmt_.text() + "\")");
        bool integer = t.kind() == K::I32 || t.kind() == K::I64;
        bool real = t.kind() == K::F32 || t.kind() == K::F64;
        bool fits;
        switch (n.op) {
            case FmtOp::I: fits = integer; break;
            case FmtOp::F:
            case FmtOp::E:
            case FmtOp::D:
            case FmtOp::ES: fits = real; break;
            case FmtOp::L: fits = t.kind() == K::Bool; break;
            case FmtOp::A: fits = t.kind() == K::Str; break;
            default: fits = true; break;  // G reads every type
        }
        if (!fits)
            return fail("edit descriptor " + detail::describe(n) + " cannot read into the " + detail::kind_name(t.kind()) +
                        " item " + std::to_string(next_ + 1) + " (format \"" + fmt_.text() + "\")");

        if (t.kind() == K::Str) {
            read_text(n, t.as<std::string>());
            ++next_;
            return 0;
        }
        std::string_view f = field(static_cast<std::size_t>(n.w));
        bool ok = true;
        switch (t.kind()) {
            case K::I32: {
                std::int64_t v = 0;
                ok = detail::decode_int(f, bz_, v) && v >= std::numeric_limits<std::int32_t>::min() &&
                     v <= std::numeric_limits<std::int32_t>::max();
                if (ok) t.as<std::int32_t>() = static_cast<std::int32_t>(v);
                break;
            }
            case K::I64: ok = detail::decode_int(f, bz_, t.as<std::int64_t>()); break;
            case K::F32: ok = detail::decode_real(f, n.d, k_, bz_, t.as<float>()); break;
            case K::F64: ok = detail::decode_real(f, n.d, k_, bz_, t.as<double>()); break;
            case K::Bool: ok = detail::decode_logical(f, t.as<bool>()); break;
            case K::Str: break;
        }
        if (!ok) {
            if (error_)
                *error_ = std::string("Bad value during ") + detail::kind_name(t.kind()) + " read: \"" + std::string(f) +
                          "\" with " + detail::describe(n) + " (item " + std::to_string(next_ + 1) + ", record " +
                          std::to_string(src_.record_number()) + " of " + src_.source_name() + ")";
            return IOS_ERR_DATA;
        }
        ++next_;
        return 0;
    }

private:
    // The next w columns; shorter when the record ends inside them (the
    // missing columns count as blanks).
    std::string_view field(std::size_t w) {
        std::string_view f;
        if (pos_ < line_.size()) f = std::string_view(line_.data() + pos_, std::min(w, line_.size() - pos_));
        pos_ += w;
        return f;
    }

    void read_text(const FmtNode& n, std::string& out) {
        if (!n.has_w) {  // A: the rest of the record
            out.assign(pos_ < line_.size() ? std::string_view(line_).substr(pos_) : std::string_view());
            pos_ = std::max(pos_, line_.size());
            return;
        }
        auto w = static_cast<std::size_t>(n.w);
        std::string_view f = field(w);
        out.assign(f);
        out.resize(w, ' ');
    }

    RecordSource& src_;
    std::string& line_;
    const Format& fmt_;
    Items items_;
    std::string* error_;
    std::size_t pos_ = 0;
    std::size_t next_ = 0;
    int k_ = 0;
    bool bz_ = false;
};

template <class Items>
int read_any(RecordSource& src, std::string& line, const Format& fmt, Items items, std::string* error) {
    if (error) error->clear();
    Reader<Items> r(src, line, fmt, items, error);
    return r.run();
}

int read_once(RecordSource& src, const Format& fmt, std::span<const FTarget> targets, std::string* error) {
    // The record is kept in the thread's buffer from read to read.
    const detail::ThreadScratch<std::string> scratch;
    std::string own;
    return read_any(src, scratch.get() ? *scratch.get() : own, fmt, detail::TargetList{targets}, error);
}

}  // namespace

int read_formatted(RecordSource& src, const Format& fmt, const std::vector<FTarget>& targets, std::string* error) {
    return read_once(src, fmt, targets, error);
}

namespace {

// A record in memory that its fixed fields cannot serve, read by the
// interpreter. Out of line, so that the fixed read, which most records
// take, saves no registers for it.
[[gnu::noinline]] int read_view_interpreted(std::string_view record, const Format& fmt,
                                            std::span<const FTarget> targets, std::string* error) {
    detail::ViewSource src(record);
    return read_once(src, fmt, targets, error);
}

// A record in memory read by fixed fields needs no copy of its own. The
// fixed read is made here and the interpreter taken last, so that the
// callers only pass their arguments on.
int read_view(std::string_view record, const Format& fmt, std::span<const FTarget> targets, std::string* error) {
    if (const auto* fixed = fmt.fixed_fields();
        fixed != nullptr && read_fixed_here(record, *fixed, detail::TargetList{targets})) {
        if (error) error->clear();
        return 0;
    }
    return read_view_interpreted(record, fmt, targets, error);
}

}  // namespace

int read_formatted(std::string_view record, const Format& fmt, const std::vector<FTarget>& targets,
                   std::string* error) {
    return read_view(record, fmt, targets, error);
}

int read_formatted(RecordSource& src, const Format& fmt, std::initializer_list<FTarget> targets,
                   std::string* error) {
    return read_once(src, fmt, std::span<const FTarget>(targets.begin(), targets.size()), error);
}

int read_formatted(std::string_view record, const Format& fmt, std::initializer_list<FTarget> targets,
                   std::string* error) {
    return read_view(record, fmt, std::span<const FTarget>(targets.begin(), targets.size()), error);
}

int FormattedReader::read(const Format& fmt, const std::vector<FTarget>& targets, std::string* error) {
    return read_any(src_, line_, fmt, detail::TargetList{targets}, error);
}
int FormattedReader::read_array(const Format& fmt, std::span<float> values, std::string* error) {
    return read_any(src_, line_, fmt, detail::ArrayList<float>{values}, error);
}
int FormattedReader::read_array(const Format& fmt, std::span<double> values, std::string* error) {
    return read_any(src_, line_, fmt, detail::ArrayList<double>{values}, error);
}
int FormattedReader::read_array(const Format& fmt, std::span<std::int32_t> values, std::string* error) {
    return read_any(src_, line_, fmt, detail::ArrayList<std::int32_t>{values}, error);
}

namespace {

// Integer fields of one width from column pos of the record on, each by the
// decode of the edit lists.
[[gnu::noinline]] bool int_fields_from(std::string_view record, std::size_t width, std::span<std::int32_t> out,
                                       std::size_t pos) {
    for (std::int32_t& x : out) {
        const std::string_view f = pos < record.size() ? record.substr(pos, width) : std::string_view();
        std::int64_t v = 0;
        if (!detail::decode_int(f, false, v, pos) || v < std::numeric_limits<std::int32_t>::min() ||
            v > std::numeric_limits<std::int32_t>::max())
            return false;
        x = static_cast<std::int32_t>(v);
        pos += width;
    }
    return true;
}

// Fields of W columns that stand whole in the record with their number in
// the last eight, all columns before those blank (nearly every field of a
// unit file), read by the eight columns' way alone: the loop saves few
// registers, and the first other field and every one after it are left to
// the decode of the edit lists.
template <std::size_t W>
bool int_fields_of(std::string_view record, std::span<std::int32_t> out) {
    std::size_t i = 0;
    for (; i < out.size() && (i + 1) * W <= record.size(); ++i)
        if (!right_aligned_int<W>(record.data() + i * W, out[i])) break;
    return i == out.size() || int_fields_from(record, W, out.subspan(i), i * W);
}

}  // namespace

bool read_int_fields(std::string_view record, int w, std::span<std::int32_t> out) {
    if (w == 10) return int_fields_of<10>(record, out);
    return int_fields_from(record, static_cast<std::size_t>(w), out, 0);
}

}  // namespace fio
