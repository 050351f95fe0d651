// List-directed ("free format") input.
#include "fio_fmt_internal.hpp"

#include <limits>

namespace fio {

namespace {
inline bool is_list_blank(char c) { return c == ' ' || c == '\t'; }
inline bool is_list_separator(char c) { return is_list_blank(c) || c == ',' || c == '/'; }

// Most list input is one record of plain numbers for targets of numbers:
// values without a repeat count or quotes, parted by blanks or by one comma
// among blanks. Such a record is read here in one pass, with the decodes of
// the scanner below. False for anything else (a null value, a '/', a
// repeat count, fewer values than targets, a value its target does not
// take): the scanner then reads the record from its start and sets the
// values read here once more to the same values.
// The commonest read of all, one integer from the head of a record (a key or
// a number before the rest of the line): [blanks][sign]digits followed by a
// separator or the record end, at most ten digits. Where its digits end, or
// null for anything else (out is then left as it was).
const char* scan_one_int(std::string_view line, std::int32_t& out) {
    const char* p = line.data();
    const char* const e = p + line.size();
    p = detail::skip_spaces(p, e);
    while (p < e && is_list_blank(*p)) ++p;
    if (p == e) return nullptr;
    const bool neg = *p == '-';
    if (neg || *p == '+') ++p;
    const char* const first = p;
    std::uint64_t v = 0;
    p = detail::take_digits(p, e, v);
    if (p == first || p - first > 10 || (p < e && !is_list_separator(*p))) return nullptr;
    const std::int64_t x = neg ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
    if (x < std::numeric_limits<std::int32_t>::min() || x > std::numeric_limits<std::int32_t>::max()) return nullptr;
    out = static_cast<std::int32_t>(x);
    return p;
}

template <class Items>
bool read_plain(std::string_view line, const Items& items) {
    using K = FTarget::Kind;
    if (items.size() == 1 && items[0].kind() == K::I32)
        return scan_one_int(line, items[0].template as<std::int32_t>()) != nullptr;
    std::size_t pos = 0;
    bool after_value = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        for (;;) {
            pos = static_cast<std::size_t>(detail::skip_spaces(line.data() + pos, line.data() + line.size()) - line.data());
            while (pos < line.size() && is_list_blank(line[pos])) ++pos;
            if (pos >= line.size()) return false;
            if (line[pos] != ',' || !after_value) break;
            ++pos;
            after_value = false;
        }
        const char c = line[pos];
        if (c == ',' || c == '/' || c == '\'' || c == '"') return false;
        const FTarget t = items[i];
        // A number of the common form followed by a separator or the record
        // end is read where it stands, without finding its end first.
        const char* const end = line.data() + line.size();
        if (t.kind() == K::F32 || t.kind() == K::F64) {
            detail::PlainNumber n;
            if (detail::scan_number(line.data() + pos, end, 0, 0, n) &&
                (n.end == end || is_list_separator(*n.end)) &&
                (t.kind() == K::F32 ? detail::number_value(n, t.as<float>())
                                    : detail::number_value(n, t.as<double>()))) {
                pos = static_cast<std::size_t>(n.end - line.data());
                after_value = true;
                continue;
            }
        } else if (t.kind() == K::I32) {
            if (const char* const q = scan_one_int(line.substr(pos), t.as<std::int32_t>())) {
                pos = static_cast<std::size_t>(q - line.data());
                after_value = true;
                continue;
            }
        }
        std::size_t j = pos;
        for (; j < line.size() && !is_list_separator(line[j]); ++j)
            if (line[j] == '*') return false;  // a repeat count
        const std::string_view v = line.substr(pos, j - pos);
        switch (t.kind()) {
            case K::I32: {
                std::int64_t x = 0;
                if (!detail::decode_int(v, false, x) || x < std::numeric_limits<std::int32_t>::min() ||
                    x > std::numeric_limits<std::int32_t>::max())
                    return false;
                t.as<std::int32_t>() = static_cast<std::int32_t>(x);
                break;
            }
            case K::I64:
                if (!detail::decode_int(v, false, t.as<std::int64_t>())) return false;
                break;
            case K::F32:
                if (!detail::decode_real(v, 0, 0, false, t.as<float>())) return false;
                break;
            case K::F64:
                if (!detail::decode_real(v, 0, 0, false, t.as<double>())) return false;
                break;
            default: return false;
        }
        pos = j;
        after_value = true;
    }
    return true;
}
}  // namespace

// Scanner of one read statement. Separators are taken lazily, when the next
// item is asked for, so a read never touches a record it does not need.
struct ListReader::State {
    enum class Tok { Value, Null, Slash, End };
    enum class Prev { Start, Value, Comma };

    State(ListReader& reader, std::string* err) : r(reader), error(err) {}

    ListReader& r;
    std::string* error;
    std::size_t pos = 0;
    Prev prev = Prev::Start;
    long long repeat_left = 0;
    bool repeat_null = false;
    bool repeat_quoted = false;
    int status = 0;          // with Tok::End: IOS_EOF, a read error or IOS_ERR_DATA
    std::string_view text{};  // with Tok::Value
    bool quoted = false;

    void set_error(const std::string& msg) {
        if (error) *error = msg;
    }

    std::string where() const {
        return "record " + std::to_string(r.src_.record_number()) + " of " + r.src_.source_name();
    }

    Tok end(int s) {
        status = s;
        if (s == IOS_EOF) set_error("End of file on " + r.src_.source_name());
        else if (error && error->empty()) set_error("Read error on " + r.src_.source_name());
        return Tok::End;
    }

    Tok data_error(const std::string& msg) {
        status = IOS_ERR_DATA;
        set_error(msg + " in list input (" + where() + ")");
        return Tok::End;
    }

    Tok next() {
        std::string& line = r.buf_->line;
        for (;;) {
            pos = static_cast<std::size_t>(detail::skip_spaces(line.data() + pos, line.data() + line.size()) - line.data());
            while (pos < line.size() && is_list_blank(line[pos])) ++pos;
            if (pos >= line.size()) {  // a record end counts as a blank
                int s = r.src_.next_record(line);
                if (s != IOS_OK) return end(s);
                pos = 0;
                continue;
            }
            char c = line[pos];
            if (c == ',') {
                ++pos;
                if (prev == Prev::Value) {
                    prev = Prev::Comma;
                    continue;
                }
                prev = Prev::Comma;
                return Tok::Null;
            }
            if (c == '/') {
                ++pos;
                return Tok::Slash;
            }
            prev = Prev::Value;
            std::size_t j = pos;
            while (j < line.size() && line[j] >= '0' && line[j] <= '9') ++j;
            if (j > pos && j < line.size() && line[j] == '*') {
                long long count = 0;
                for (std::size_t i = pos; i < j; ++i) {
                    count = count * 10 + (line[i] - '0');
                    if (count > std::numeric_limits<int>::max()) break;
                }
                if (count == 0 || count > std::numeric_limits<int>::max())
                    return data_error("Bad repeat count \"" + line.substr(pos, j - pos) + "\"");
                pos = j + 1;
                repeat_left = count - 1;
                if (pos >= line.size() || is_list_separator(line[pos])) {
                    repeat_null = true;
                    return Tok::Null;
                }
                Tok t = value();
                if (t != Tok::Value) return t;
                r.buf_->repeat_value.assign(text);
                text = r.buf_->repeat_value;
                repeat_null = false;
                repeat_quoted = quoted;
                return Tok::Value;
            }
            return value();
        }
    }

    Tok value() {
        std::string& line = r.buf_->line;
        char q = line[pos];
        if (q != '\'' && q != '"') {
            std::size_t j = pos;
            while (j < line.size() && !is_list_separator(line[j])) ++j;
            text = std::string_view(line).substr(pos, j - pos);
            quoted = false;
            pos = j;
            return Tok::Value;
        }
        // Quoted text may go on in the next record; the record end adds nothing.
        r.buf_->item.clear();
        ++pos;
        for (;;) {
            if (pos >= line.size()) {
                int s = r.src_.next_record(line);
                if (s != IOS_OK) return end(s);
                pos = 0;
                continue;
            }
            char c = line[pos++];
            if (c == q) {
                if (pos < line.size() && line[pos] == q) {
                    r.buf_->item.push_back(q);
                    ++pos;
                    continue;
                }
                break;
            }
            r.buf_->item.push_back(c);
        }
        if (pos < line.size() && !is_list_separator(line[pos]))
            return data_error("Text after a closing quote: \"" + r.buf_->item + line[pos] + "\"");
        text = r.buf_->item;
        quoted = true;
        return Tok::Value;
    }

    // Stores one value into its target; 0 or IOS_ERR_DATA.
    int assign(FTarget t, std::string_view v, bool is_quoted, std::size_t item) {
        using K = FTarget::Kind;
        if (t.kind() == K::Str) {
            t.as<std::string>().assign(v);
            return 0;
        }
        bool ok = !is_quoted;
        if (ok) {
            switch (t.kind()) {
                case K::I32: {
                    std::int64_t x = 0;
                    ok = detail::decode_int(v, false, x) && x >= std::numeric_limits<std::int32_t>::min() &&
                         x <= std::numeric_limits<std::int32_t>::max();
                    if (ok) t.as<std::int32_t>() = static_cast<std::int32_t>(x);
                    break;
                }
                case K::I64: ok = detail::decode_int(v, false, t.as<std::int64_t>()); break;
                case K::F32: ok = detail::decode_real(v, 0, 0, false, t.as<float>()); break;
                case K::F64: ok = detail::decode_real(v, 0, 0, false, t.as<double>()); break;
                case K::Bool: ok = detail::decode_logical(v, t.as<bool>()); break;
                case K::Str: break;
            }
        }
        if (ok) return 0;
        status = IOS_ERR_DATA;
        set_error(std::string("Bad ") + detail::kind_name(t.kind()) + " value \"" + std::string(v) +
                  "\" for item " + std::to_string(item + 1) + " in list input (" + where() + ")");
        return IOS_ERR_DATA;
    }

    template <class Items>
    int run(Items items) {
        if (int s = r.src_.next_record(r.buf_->line); s != IOS_OK) {
            end(s);
            return s;
        }
        if (read_plain(r.buf_->line, items)) return 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            FTarget t = items[i];
            if (repeat_left > 0) {
                --repeat_left;
                if (!repeat_null) {
                    if (int s = assign(t, r.buf_->repeat_value, repeat_quoted, i)) return s;
                }
                continue;
            }
            switch (next()) {
                case Tok::Null: break;
                case Tok::Slash: return 0;
                case Tok::End: return status;
                case Tok::Value:
                    if (int s = assign(t, text, quoted, i)) return s;
                    break;
            }
        }
        return 0;
    }
};

int ListReader::read(const std::vector<FTarget>& targets, std::string* error) { return read_items(targets, error); }

int ListReader::read_items(std::span<const FTarget> targets, std::string* error) {
    if (error) error->clear();
    State st{*this, error};
    return st.run(detail::TargetList{targets});
}
int ListReader::read_array(std::span<float> values, std::string* error) {
    if (error) error->clear();
    State st{*this, error};
    return st.run(detail::ArrayList<float>{values});
}
int ListReader::read_array(std::span<double> values, std::string* error) {
    if (error) error->clear();
    State st{*this, error};
    return st.run(detail::ArrayList<double>{values});
}
int ListReader::read_array(std::span<std::int32_t> values, std::string* error) {
    if (error) error->clear();
    State st{*this, error};
    return st.run(detail::ArrayList<std::int32_t>{values});
}

int ListReader::read_once(RecordSource& src, std::span<const FTarget> targets, std::string* error) {
    // The buffers of the thread's one-shot reads, lent to this read.
    const detail::ThreadScratch<Buffers> scratch;
    ListReader r(src);
    if (scratch.get() != nullptr) r.buf_ = scratch.get();
    return r.read_items(targets, error);
}

int read_list(RecordSource& src, const std::vector<FTarget>& targets, std::string* error) {
    return ListReader::read_once(src, targets, error);
}

int read_list(std::string_view text, const std::vector<FTarget>& targets, std::string* error) {
    // A record in memory of plain numbers needs no copy of its own.
    if (read_plain(text, detail::TargetList{targets})) {
        if (error) error->clear();
        return 0;
    }
    detail::ViewSource src(text);
    return ListReader::read_once(src, targets, error);
}

int read_list(RecordSource& src, std::initializer_list<FTarget> targets, std::string* error) {
    return ListReader::read_once(src, std::span<const FTarget>(targets.begin(), targets.size()), error);
}

int read_list(std::string_view text, std::initializer_list<FTarget> targets, std::string* error) {
    const std::span<const FTarget> items(targets.begin(), targets.size());
    if (read_plain(text, detail::TargetList{items})) {
        if (error) error->clear();
        return 0;
    }
    detail::ViewSource src(text);
    return ListReader::read_once(src, items, error);
}

}  // namespace fio
