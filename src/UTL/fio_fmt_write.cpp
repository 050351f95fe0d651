// Formatted output: values written under a compiled edit list, records of
// list-directed output, and the storage and texts of the record writer's
// records (its numeric fields are beside the edits, fio_fmt_edit.cpp).
#include "fio_format.hpp"

#include "fio_fmt_internal.hpp"
#include "fio_units.hpp"
#include "vesk_stop.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace fio {

using detail::FmtNode;
using detail::FmtOp;

namespace {

// An output item seen through one small view, whatever its storage.
struct ValueRef {
    enum class Kind { Int, F32, F64, Bool, Str } kind;
    std::int64_t i = 0;
    double x = 0;
    bool b = false;
    std::string_view s{};
};

const char* kind_name(ValueRef::Kind k) {
    switch (k) {
        case ValueRef::Kind::Int: return "INTEGER";
        case ValueRef::Kind::F32:
        case ValueRef::Kind::F64: return "REAL";
        case ValueRef::Kind::Bool: return "LOGICAL";
        case ValueRef::Kind::Str: return "CHARACTER";
    }
    return "";
}

ValueRef ref_of(const FValue& v) {
    ValueRef r{ValueRef::Kind::Int};
    std::visit(
        [&](const auto& a) {
            using T = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<T, std::int64_t>) {
                r.kind = ValueRef::Kind::Int;
                r.i = a;
            } else if constexpr (std::is_same_v<T, float>) {
                r.kind = ValueRef::Kind::F32;
                r.x = a;
            } else if constexpr (std::is_same_v<T, double>) {
                r.kind = ValueRef::Kind::F64;
                r.x = a;
            } else if constexpr (std::is_same_v<T, bool>) {
                r.kind = ValueRef::Kind::Bool;
                r.b = a;
            } else {
                r.kind = ValueRef::Kind::Str;
                r.s = a;
            }
        },
        v.get());
    return r;
}

ValueRef ref_of(float v) {
    ValueRef r{ValueRef::Kind::F32};
    r.x = v;
    return r;
}
ValueRef ref_of(double v) {
    ValueRef r{ValueRef::Kind::F64};
    r.x = v;
    return r;
}
ValueRef ref_of(std::int32_t v) {
    ValueRef r{ValueRef::Kind::Int};
    r.i = v;
    return r;
}

template <class T>
class Writer {
public:
    Writer(const Format& fmt, std::span<const T> items, std::vector<std::string>& records, std::string* error)
        : fmt_(fmt), items_(items), records_(records), error_(error) {}

    int run() {
        // Room for a typical record at once: growing the record value by
        // value reallocates it several times per line.
        cur_.reserve(256);
        int s = detail::run_format(fmt_, *this);
        records_.push_back(std::move(cur_));
        return s;
    }

    bool more() const { return next_ < items_.size(); }

    int next_record() {
        records_.push_back(cur_);
        cur_.clear();
        pos_ = 0;
        return 0;
    }

    int fail(const std::string& msg) {
        if (error_) *error_ = msg;
        return IOS_ERR_FORMAT;
    }

    int control(const FmtNode& n) {
        switch (n.op) {
            case FmtOp::X:
            case FmtOp::TR: pos_ += static_cast<std::size_t>(n.w); break;
            case FmtOp::TL: pos_ = pos_ > static_cast<std::size_t>(n.w) ? pos_ - static_cast<std::size_t>(n.w) : 0; break;
            case FmtOp::T: pos_ = static_cast<std::size_t>(n.w - 1); break;
            case FmtOp::Text: put(fmt_.literal(n)); break;
            case FmtOp::P: k_ = n.w; break;
            case FmtOp::S:
            case FmtOp::SS: plus_ = false; break;
            case FmtOp::SP: plus_ = true; break;
            default: break;  // BN, BZ only matter on input
        }
        return 0;
    }

    int data(const FmtNode& n) {
        ValueRef v = ref_of(items_[next_]);
        using K = ValueRef::Kind;
        bool real = v.kind == K::F32 || v.kind == K::F64;
        int len = -2;  // -2: wrong type, -1: bad scale factor
        bool text = false;  // written straight into the record
        switch (n.op) {
            case FmtOp::I:
                if (v.kind == K::Int) len = detail::edit_int(buf_, v.i, n.w, n.has_w, n.d, plus_);
                break;
            case FmtOp::F:
                if (real) len = detail::edit_fixed(buf_, v.x, n.w, n.has_w, n.d, k_, plus_);
                break;
            case FmtOp::E:
            case FmtOp::D:
                if (real) len = detail::edit_exp(buf_, v.x, n.w, n.d, n.e, k_, n.op == FmtOp::E ? 'E' : 'D', plus_);
                break;
            case FmtOp::ES:
                if (real) len = detail::edit_sci(buf_, v.x, n.w, n.d, n.e, plus_);
                break;
            case FmtOp::G:
                if (real) len = detail::edit_general(buf_, v.x, n.w, n.d, n.e, k_, plus_);
                else if (v.kind == K::Int) len = detail::edit_int(buf_, v.i, n.w, true, -1, plus_);
                else if (v.kind == K::Bool) len = detail::edit_logical(buf_, v.b, n.w);
                else text = true;
                break;
            case FmtOp::L:
                if (v.kind == K::Bool) len = detail::edit_logical(buf_, v.b, n.w);
                break;
            case FmtOp::A:
                text = v.kind == K::Str;
                break;
            default: break;
        }
        if (text) {
            put_text(v.s, n.w, n.has_w);
            ++next_;
            return 0;
        }
        if (len == -2)
            return fail("edit descriptor " + detail::describe(n) + " cannot write the " + kind_name(v.kind) +
                        " value of item " + std::to_string(next_ + 1) + " (format \"" + fmt_.text() + "\")");
        if (len == -1)
            return fail("scale factor " + std::to_string(k_) + "P does not suit " + detail::describe(n) +
                        " (format \"" + fmt_.text() + "\")");
        put(std::string_view(buf_, static_cast<std::size_t>(len)));
        ++next_;
        return 0;
    }

private:
    void put(std::string_view t) {
        // Fields written one after the other, the common case, are appended:
        // growing the record first would fill it before the copy.
        if (cur_.size() == pos_) {
            cur_.append(t.data(), t.size());
            pos_ += t.size();
            return;
        }
        if (cur_.size() < pos_) cur_.resize(pos_, ' ');
        if (cur_.size() < pos_ + t.size()) cur_.resize(pos_ + t.size());
        std::memcpy(cur_.data() + pos_, t.data(), t.size());
        pos_ += t.size();
    }

    void put_text(std::string_view s, int w, bool has_w) {
        if (!has_w) {
            put(s);
            return;
        }
        auto uw = static_cast<std::size_t>(w);
        if (s.size() >= uw) {
            put(s.substr(0, uw));
        } else {
            std::size_t pad = uw - s.size();
            if (cur_.size() < pos_ + pad) cur_.resize(pos_ + pad, ' ');
            std::memset(cur_.data() + pos_, ' ', pad);
            pos_ += pad;
            put(s);
        }
    }

    const Format& fmt_;
    std::span<const T> items_;
    std::vector<std::string>& records_;
    std::string* error_;
    std::string cur_;
    std::size_t pos_ = 0;
    std::size_t next_ = 0;
    int k_ = 0;
    bool plus_ = false;
    char buf_[detail::kEditBuf];
};

template <class T>
int write_any(const Format& fmt, std::span<const T> values, std::vector<std::string>& records, std::string* error) {
    records.clear();
    Writer<T> w(fmt, values, records, error);
    return w.run();
}

}  // namespace

int write_formatted(const Format& fmt, std::span<const FValue> values, std::vector<std::string>& records,
                    std::string* error) {
    return write_any(fmt, values, records, error);
}
int write_formatted_array(const Format& fmt, std::span<const float> values, std::vector<std::string>& records,
                          std::string* error) {
    return write_any(fmt, values, records, error);
}
int write_formatted_array(const Format& fmt, std::span<const double> values, std::vector<std::string>& records,
                          std::string* error) {
    return write_any(fmt, values, records, error);
}
int write_formatted_array(const Format& fmt, std::span<const std::int32_t> values,
                          std::vector<std::string>& records, std::string* error) {
    return write_any(fmt, values, records, error);
}

void append_int_field(std::string& record, std::int64_t value, int w) {
    char buf[detail::kEditBuf];
    const int len = detail::edit_int(buf, value, w, true, -1, false);
    record.append(buf, static_cast<std::size_t>(len));
}

void append_fixed_field(std::string& record, double value, int w, int d) {
    char buf[detail::kEditBuf];
    const int len = detail::edit_fixed(buf, value, w, true, d, 0, false);
    record.append(buf, static_cast<std::size_t>(len));
}

void append_general_field(std::string& record, double value, int w, int d) {
    char buf[detail::kEditBuf];
    const int len = detail::edit_general(buf, value, w, d, 0, 0, false);
    record.append(buf, static_cast<std::size_t>(len));
}

std::vector<std::string> format_records(const Format& fmt, const std::vector<FValue>& values) {
    std::vector<std::string> records;
    std::string msg;
    if (write_formatted(fmt, values, records, &msg) != 0) vesk::stop(2, msg);
    return records;
}

std::string format_string(const Format& fmt, const std::vector<FValue>& values) {
    // The list of records is kept from call to call (writers of many lines
    // format one per call); a single record is handed out as it is.
    thread_local std::vector<std::string> records;
    std::string msg;
    if (write_formatted(fmt, values, records, &msg) != 0) vesk::stop(2, msg);
    if (records.size() == 1) return std::move(records.front());
    std::string out;
    for (std::size_t r = 0; r < records.size(); ++r) {
        if (r > 0) out.push_back('\n');
        out += records[r];
    }
    return out;
}

std::string list_record(const std::vector<FValue>& values) {
    std::string out(1, ' ');
    char buf[detail::kEditBuf];
    for (const FValue& v : values) {
        ValueRef r = ref_of(v);
        int len = 0;
        switch (r.kind) {
            case ValueRef::Kind::Int:
                len = detail::edit_int(buf, r.i, 0, false, -1, false);
                if (len < 12) len = detail::edit_int(buf, r.i, 12, true, -1, false);
                else out.push_back(' ');
                break;
            case ValueRef::Kind::F32: len = detail::edit_general(buf, r.x, 15, 7, 0, 0, false); break;
            case ValueRef::Kind::F64: len = detail::edit_general(buf, r.x, 25, 16, 0, 0, false); break;
            case ValueRef::Kind::Bool: len = detail::edit_logical(buf, r.b, 2); break;
            case ValueRef::Kind::Str: out += r.s; break;
        }
        out.append(buf, static_cast<std::size_t>(len));
    }
    return out;
}

// ---------------------------------------------------------------- record storage

// A record of fields is built in the free room of its unit's buffer where it
// has room, else in storage of its own.
FieldRecord::FieldRecord(const FieldRecord& other)
    : buf_(other.data_, other.data_ + other.len_),
      data_(buf_.data()),
      cap_(buf_.size()),
      len_(other.len_),
      line_ends_(other.line_ends_) {}

FieldRecord& FieldRecord::operator=(const FieldRecord& other) {
    if (this != &other) {
        FieldRecord copy(other);
        buf_.swap(copy.buf_);
        data_ = buf_.data();
        cap_ = buf_.size();
        len_ = copy.len_;
        line_ends_ = copy.line_ends_;
        unit_ = nullptr;
        in_unit_ = false;
    }
    return *this;
}

void FieldRecord::to_own_storage() {
    if (!in_unit_) return;
    in_unit_ = false;
    // What was edited in the unit's buffer goes on in the record's storage.
    if (buf_.size() < len_ + kEditRoom) buf_.resize(std::max(len_ + kEditRoom, 2 * buf_.size()));
    if (len_ != 0) std::memcpy(buf_.data(), data_, len_);
    data_ = buf_.data();
    cap_ = buf_.size();
}

void FieldRecord::grow(std::size_t n) {
    // A record that outgrows the room the unit's buffer has left goes on in
    // its own storage, and to the unit the usual way.
    to_own_storage();
    // An edit may use its whole scratch space before it settles on w columns.
    const std::size_t need = len_ + std::max(n, kEditRoom);
    if (need > buf_.size()) buf_.resize(std::max(need, 2 * buf_.size()));
    data_ = buf_.data();
    cap_ = buf_.size();
}

void FieldRecord::put_apart(Unit* also) {
    // Out of the unit's buffer first: a second put to that same unit would
    // write over the text it reads.
    to_own_storage();
    if (unit_ != nullptr) write_line(*unit_, *this);
    if (also != nullptr) write_line(*also, *this);
    clear();
}

FieldRecord& FieldRecord::text(std::string_view s) {
    if (s.empty()) return *this;
    std::memcpy(room(s.size()), s.data(), s.size());
    len_ += s.size();
    for (const char* p = s.data(), *end = p + s.size();
         (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) != nullptr; ++p)
        ++line_ends_;
    return *this;
}

FieldRecord& FieldRecord::text(const FieldRecord& piece) {
    const std::size_t n = piece.len_;
    if (n == 0) return *this;
    // Storage first: the piece may be this record, its data read after the
    // storage has grown.
    char* p = room(n);
    std::memcpy(p, piece.data_, n);
    len_ += n;
    line_ends_ += piece.line_ends_;
    return *this;
}

}  // namespace fio
