// Compiling edit lists (formatted output is in fio_fmt_write.cpp).
#include "fio_format.hpp"

#include <cstdint>

#include "fio_fmt_internal.hpp"
#include "vesk_stop.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>

namespace fio {

using detail::FmtNode;
using detail::FmtOp;

namespace {

// Lies outside what peek() can return for a real character, since toupper() of an unsigned char
// gives 0 to 255.
constexpr int kNoChar = -1;

// Recursive-descent compiler. Blanks are insignificant outside quoted and
// Hollerith text; letters may be of either case; commas may be left out
// between items where nothing is ambiguous ("1P10E12.4", "(I5 F8.3)").
class FormatCompiler {
public:
    // The compiler holds a view of the text and references to the caller's node list and text
    // pool, so all three must outlive it. A compile that fails leaves both partly filled; Format's
    // constructor empties them.
    FormatCompiler(std::string_view text, std::vector<FmtNode>& nodes, std::string& pool)
        : s_(text), nodes_(nodes), pool_(pool) {}

    // Compiles the whole text; false with a message on a malformed text.
    bool compile(bool outer_parens, std::size_t& reversion, std::string& msg) {
        // All state is reset here because one compiler may run twice over the same text, first
        // with and then without outer parentheses.
        outer_ = outer_parens;
        i_ = 0;
        nodes_.clear();
        pool_.clear();
        reversion_ = 0;
        if (outer_parens) {
            if (peek() != '(') return fail("expected '('", msg);
            ++i_;
            if (!list(1, msg)) return false;
            if (peek() != ')') return fail("missing ')'", msg);
            ++i_;
            if (peek() != kNoChar) return fail("text after the closing ')'", msg);
        } else {
            if (!list(0, msg)) return false;
            if (peek() != kNoChar) return fail("unbalanced ')'", msg);
        }
        // Handed out only on success: the index of the last top-level GroupBegin, or 0 when the
        // list has no group. It is where the list is taken up again when items are left over at
        // its end.
        reversion = reversion_;
        return true;
    }

private:
    // Moves i_ past blanks and leaves it on the character returned, so a caller may then read
    // s_[i_] or step over it with ++i_. The result is upper case while s_[i_] keeps its own case.
    // Quoted and Hollerith text must be read from s_ directly, or their blanks would be lost.
    int peek() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
        return i_ < s_.size() ? std::toupper(static_cast<unsigned char>(s_[i_])) : kNoChar;
    }

    bool fail(const std::string& what, std::string& msg) const {
        // Columns count from 1 and go at most one past the text: "(I5" stops with i_ at 3 and
        // reports a missing ')' at column 4.
        msg = what + " at column " + std::to_string(std::min(i_, s_.size()) + 1);
        return false;
    }

    // An unsigned number, blanks between its digits allowed. 0: none there,
    // 1: read, -1: too large.
    int number(int& v) {
        // v is left untouched unless the result is 1. Since peek() passes over blanks between
        // digits, "I1 2" means I12.
        if (peek() == kNoChar || !std::isdigit(static_cast<unsigned char>(s_[i_]))) return 0;
        long long acc = 0;
        while (peek() != kNoChar && std::isdigit(static_cast<unsigned char>(s_[i_]))) {
            acc = acc * 10 + (s_[i_] - '0');
            // Tested after each digit, so acc stays far below the range of long long and the
            // accepted value, at most 1000000000, fits an int.
            if (acc > 1000000000) return -1;
            ++i_;
        }
        v = static_cast<int>(acc);
        return 1;
    }

    bool need_number(int& v, const char* what, std::string& msg) {
        int r = number(v);
        if (r < 0) return fail(std::string(what) + " too large", msg);
        if (r == 0) return fail(std::string(what) + " required", msg);
        return true;
    }

    // The reference returned points into nodes_ and holds only until the next node is added.
    // Callers set their field at once and keep an index where they need the node later.
    FmtNode& add(FmtOp op, int repeat = 1) {
        FmtNode n;
        n.op = op;
        n.repeat = repeat;
        nodes_.push_back(n);
        return nodes_.back();
    }

    // Items up to the ')' that closes this level (not consumed) or the end.
    bool list(int depth, std::string& msg) {
        bool expect_item = true;  // at the start or after a comma
        bool at_start = true;
        for (;;) {
            int c = peek();
            if (c == kNoChar || c == ')') {
                // An empty list "()" passes because at_start is still true, while "(I5,)" fails: a
                // comma has set expect_item and an item has cleared at_start.
                if (expect_item && !at_start) return fail("missing item after ','", msg);
                return true;
            }
            if (c == ',') {
                if (expect_item) return fail("unexpected ','", msg);
                ++i_;
                expect_item = true;
                continue;
            }
            if (!item(depth, msg)) return false;
            expect_item = false;
            at_start = false;
        }
    }

    // The leading number is read before its meaning is known. It becomes the scale of P, the
    // distance of X, the text length of H, or the repeat count of a group, slash or field.
    bool item(int depth, std::string& msg) {
        bool negative = false;
        bool has_sign = false;
        int c = peek();
        if (c == '+' || c == '-') {
            has_sign = true;
            negative = c == '-';
            ++i_;
        }
        int count = 0;
        int got = number(count);
        if (got < 0) return fail("number too large", msg);
        bool has_count = got == 1;
        c = peek();
        if (has_sign && !(has_count && c == 'P')) return fail("a sign may only precede a scale factor", msg);

        // P comes before the test for a zero count because 0P is valid and sets the scale factor
        // back to zero. "-2P" is read as a sign and a count of 2, and stored with w = -2.
        if (c == 'P') {
            if (!has_count) return fail("scale factor required before P", msg);
            if (count > detail::kMaxScale) return fail("scale factor too large", msg);
            ++i_;
            add(FmtOp::P).w = negative ? -count : count;
            return true;
        }
        if (has_count && count == 0) return fail("zero repeat count", msg);
        int repeat = has_count ? count : 1;

        switch (c) {
            case '(': {
                // Bounds the recursion of list() and item(), which is driven by the text. Outer
                // parentheses use up one level, as their list starts at depth 1.
                if (depth + 1 >= detail::kMaxDepth) return fail("groups nested too deeply", msg);
                ++i_;
                // Kept as an index, since nodes added inside the group may move the vector's
                // storage.
                std::size_t begin = nodes_.size();
                add(FmtOp::GroupBegin, repeat);
                // Each top-level group overwrites the one before, so the last one wins.
                // "(I5,2(F8.3),3(I2))" gives the nodes I, begin, F, end, begin, I, end and a
                // reversion of 4. Inner groups lie deeper and do not count.
                if (depth == top_depth()) reversion_ = begin;
                if (!list(depth + 1, msg)) return false;
                if (peek() != ')') return fail("missing ')'", msg);
                ++i_;
                std::size_t end = nodes_.size();
                // The two ends of a group refer to each other by index, so the list can be walked
                // from either end to its partner.
                add(FmtOp::GroupEnd).link = static_cast<int>(begin);
                nodes_[begin].link = static_cast<int>(end);
                return true;
            }
            case '/':
                ++i_;
                add(FmtOp::Slash, repeat);
                return true;
            case ':':
                if (has_count) return fail("repeat count before ':'", msg);
                ++i_;
                add(FmtOp::Colon);
                return true;
            case '\'':
            case '"':
                if (has_count) return fail("repeat count before quoted text", msg);
                return quoted(msg);
            case 'X':
                ++i_;
                // The count is a distance here and not a repeat: 3X is a single node with w = 3,
                // and a plain X moves one column.
                add(FmtOp::X).w = has_count ? count : 1;
                return true;
            case 'H': {
                if (!has_count) return fail("count required before H", msg);
                ++i_;
                // The count covers raw characters straight after the H, blanks, quotes and
                // parentheses included, so it must be checked against what is left of the text
                // before the cut.
                if (s_.size() - i_ < static_cast<std::size_t>(count)) return fail("Hollerith text runs past the end", msg);
                add_text(s_.substr(i_, static_cast<std::size_t>(count)));
                i_ += static_cast<std::size_t>(count);
                return true;
            }
            default:
                break;
        }
        // A text such as "(I5,3" ends here. Past this point descriptor() can rely on there being a
        // character to step over and to name in its message.
        if (c == kNoChar) return fail("format ends after a repeat count", msg);
        return descriptor(repeat, has_count, msg);
    }

    // Top-level groups are those of the outermost list: at depth 1 when the
    // text has its outer parentheses, at depth 0 when it has not.
    int top_depth() const { return outer_ ? 1 : 0; }

    // A Text node uses two fields in its own way: e is the offset into the pool and repeat is the
    // length, not a count. 'AB' followed by 3HCDE fills the pool with ABCDE and gives offset 0,
    // length 2 and offset 2, length 3. Offsets stay right when the pool grows.
    void add_text(std::string_view t) {
        FmtNode& n = add(FmtOp::Text);
        n.e = static_cast<int>(pool_.size());
        n.repeat = static_cast<int>(t.size());
        pool_.append(t);
    }

    bool quoted(std::string& msg) {
        char q = s_[i_++];
        std::string text;
        for (;;) {
            if (i_ >= s_.size()) return fail("quoted text not closed", msg);
            char ch = s_[i_++];
            // A doubled quote stands for one quote in the text, so 'IT''S' yields IT'S. The other
            // kind of quote is an ordinary character here.
            if (ch == q) {
                if (i_ < s_.size() && s_[i_] == q) {
                    text.push_back(q);
                    ++i_;
                    continue;
                }
                break;
            }
            text.push_back(ch);
        }
        add_text(text);
        return true;
    }

    bool width(FmtNode& n, bool zero_ok, std::string& msg) {
        int w = 0;
        if (!need_number(w, "field width", msg)) return false;
        if (w > detail::kMaxNumericWidth) return fail("field width too large", msg);
        if (w == 0 && !zero_ok) return fail("positive field width required", msg);
        n.w = w;
        n.has_w = w > 0;
        return true;
    }

    bool digits(FmtNode& n, std::string& msg) {
        if (peek() != '.') return fail("'.' and digits required", msg);
        ++i_;
        int d = 0;
        if (!need_number(d, "number of digits", msg)) return false;
        if (d > detail::kMaxNumericWidth) return fail("number of digits too large", msg);
        n.d = d;
        return true;
    }

    bool exponent(FmtNode& n, std::string& msg) {
        // An E right after the digits always belongs to this edit. "E12.4E3" has an exponent width
        // of 3, but "E12.4 E10.3" without a comma takes 10 as the exponent width and fails. F and
        // D do not come here, so after them an E starts a new item.
        if (peek() != 'E') return true;
        ++i_;
        int e = 0;
        if (!need_number(e, "exponent width", msg)) return false;
        if (e == 0 || e > 9) return fail("exponent width must be 1 to 9", msg);
        n.e = e;
        return true;
    }

    // Reads the letter and what follows it. A field's node is built apart and added only once all
    // its parts have been read.
    bool descriptor(int repeat, bool has_count, std::string& msg) {
        int c = peek();
        ++i_;
        auto positional = [&](FmtOp op) {
            if (has_count) return fail("repeat count before a position edit", msg);
            int v = 0;
            if (!need_number(v, "position", msg)) return false;
            // Columns count from 1 and the writer moves to w - 1, so T0 would have no place to go.
            // TL0 and TR0 are harmless moves of nothing.
            if (v == 0 && op == FmtOp::T) return fail("column must be positive", msg);
            add(op).w = v;
            return true;
        };
        auto mode = [&](FmtOp op) {
            if (has_count) return fail("repeat count before a mode edit", msg);
            add(op);
            return true;
        };
        switch (c) {
            case 'I': {
                FmtNode n{FmtOp::I};
                n.repeat = repeat;
                // -1 means no minimum number of digits, which differs from an explicit zero: I5
                // keeps -1 while I5.0 stores 0.
                n.d = -1;
                if (!width(n, true, msg)) return false;
                if (peek() == '.') {
                    ++i_;
                    int m = 0;
                    if (!need_number(m, "minimum digits", msg)) return false;
                    if (m > detail::kMaxNumericWidth) return fail("minimum digits too large", msg);
                    n.d = m;
                }
                nodes_.push_back(n);
                return true;
            }
            case 'F': {
                FmtNode n{FmtOp::F};
                n.repeat = repeat;
                if (!width(n, true, msg) || !digits(n, msg)) return false;
                nodes_.push_back(n);
                return true;
            }
            case 'E':
            case 'D':
            case 'G': {
                FmtOp op = c == 'E' ? FmtOp::E : c == 'D' ? FmtOp::D : FmtOp::G;
                // ES and EN must be told apart from E before the width is read, as their second
                // letter would otherwise be reported as a missing width.
                if (c == 'E' && peek() == 'S') {
                    ++i_;
                    op = FmtOp::ES;
                } else if (c == 'E' && peek() == 'N') {
                    return fail("EN editing is not supported", msg);
                }
                FmtNode n{op};
                n.repeat = repeat;
                if (!width(n, false, msg) || !digits(n, msg)) return false;
                if (op != FmtOp::D && !exponent(n, msg)) return false;
                nodes_.push_back(n);
                return true;
            }
            case 'L': {
                FmtNode n{FmtOp::L};
                n.repeat = repeat;
                if (!width(n, false, msg)) return false;
                nodes_.push_back(n);
                return true;
            }
            case 'A': {
                FmtNode n{FmtOp::A};
                n.repeat = repeat;
                int w = 0;
                int got = number(w);
                if (got < 0) return fail("field width too large", msg);
                if (got == 1 && w == 0) return fail("positive field width required", msg);
                // Without a width the writer puts out the whole string. The width is not held to
                // kMaxNumericWidth, since text goes straight into the record and not through the
                // edit buffer.
                n.w = w;
                n.has_w = got == 1;
                nodes_.push_back(n);
                return true;
            }
            case 'T':
                if (peek() == 'L') {
                    ++i_;
                    return positional(FmtOp::TL);
                }
                if (peek() == 'R') {
                    ++i_;
                    return positional(FmtOp::TR);
                }
                return positional(FmtOp::T);
            case 'B':
                if (peek() == 'N') {
                    ++i_;
                    return mode(FmtOp::BN);
                }
                if (peek() == 'Z') {
                    ++i_;
                    return mode(FmtOp::BZ);
                }
                --i_;
                return fail("B editing is not supported", msg);
            case 'S':
                if (peek() == 'P') {
                    ++i_;
                    return mode(FmtOp::SP);
                }
                if (peek() == 'S') {
                    ++i_;
                    return mode(FmtOp::SS);
                }
                return mode(FmtOp::S);
            case 'P':
                --i_;
                return fail("scale factor required before P", msg);
            default:
                // Steps back onto the offending character, so that both the column and the quoted
                // character are right.
                --i_;
                return fail(std::string("unexpected character '") + s_[i_] + "'", msg);
        }
    }

    std::string_view s_;
    std::vector<FmtNode>& nodes_;
    std::string& pool_;
    std::size_t i_ = 0;
    std::size_t reversion_ = 0;
    bool outer_ = false;
};

}  // namespace

// Stands for an empty list: no nodes, and a text that would compile to the same.
Format::Format() : text_("()") {}

// A malformed text does not stop the program here. The object is left with an empty list and the
// message in error_, for its user to look at.
Format::Format(std::string_view text) : text_(text) {
    std::string msg;
    FormatCompiler c(text, nodes_, pool_);
    std::size_t first = text.find_first_not_of(" \t");
    bool ok;
    if (first != std::string_view::npos && text[first] == '(') {
        ok = c.compile(true, reversion_, msg);
        // fail() adds the column after the message, so only its beginning is compared; changing
        // that wording in compile() means changing it here too.
        if (!ok && msg.rfind("text after the closing ')'", 0) == 0) {
            // "(I5),(F5.1)": the first group was not an outer parenthesis.
            std::string outer_msg = msg;
            ok = c.compile(false, reversion_, msg);
            // When both readings fail, the message of the first is kept, as the text did begin
            // like a parenthesized format.
            if (!ok) msg = outer_msg;
        }
    } else {
        ok = c.compile(false, reversion_, msg);
    }
    if (!ok) {
        error_ = "Error in format \"" + text_ + "\": " + msg;
        nodes_.clear();
        pool_.clear();
        reversion_ = 0;
        return;
    }
    find_fixed_fields();
}

// Each early return leaves fixed_ and fixed_ok_ as they were, because the fields are gathered in a
// local list and handed over only when the whole edit list qualifies.
void Format::find_fixed_fields() {
    // The columns follow from the list alone, as the reader moves through
    // the record: nX and TRn forward, TLn back (not before column 1), Tn to
    // column n; each field takes its width.
    // A list longer than this is left to the walked reading, which takes a
    // repeat as a count: (333333333F5.1) laid out field by field would take
    // gigabytes for a record of a few values.
    constexpr std::size_t kMaxFixedFields = std::size_t{1} << 18;
    std::vector<FixedField> fields;
    std::size_t pos = 0;
    std::size_t reach = 0;
    for (const FmtNode& n : nodes_) {
        switch (n.op) {
            case FmtOp::I:
            case FmtOp::F:
            case FmtOp::E:
            case FmtOp::D:
            case FmtOp::ES:
            case FmtOp::L:
            case FmtOp::A:
                // The limit is on the total over all nodes. fields never grows past it, so the
                // subtraction cannot wrap, and the test comes before any field of this node is
                // stored.
                if (!n.has_w || n.w <= 0 || static_cast<std::size_t>(n.repeat) > kMaxFixedFields - fields.size()) return;
                for (int r = 0; r < n.repeat; ++r) {
                    pos += static_cast<std::size_t>(n.w);
                    reach = std::max(reach, pos);
                    // The flag marks fields of width 8 whose edit lies from F to ES in the order
                    // of FmtOp, so reordering that enum can change which fields get it.
                    fields.push_back(FixedField{pos - static_cast<std::size_t>(n.w), n.w, n.d, n.op,
                                                n.w == 8 && n.op >= FmtOp::F && n.op <= FmtOp::ES, reach});
                }
                break;
            case FmtOp::X:
            case FmtOp::TR: pos += static_cast<std::size_t>(n.w); break;
            case FmtOp::TL: {
                const auto w = static_cast<std::size_t>(n.w);
                pos = pos > w ? pos - w : 0;
                break;
            }
            case FmtOp::T:
                if (n.w < 1) return;
                pos = static_cast<std::size_t>(n.w) - 1;
                break;
            case FmtOp::S:
            case FmtOp::SP:
            case FmtOp::SS: break;  // sign modes only matter on output
            // Groups, slashes, colons, quoted text, G, scale factors and the blank modes end up
            // here, so (2(I5)) and (1PE12.4) are left to the walked reading.
            default: return;
        }
    }
    fixed_ = std::move(fields);
    fixed_ok_ = true;
}

const Format& cached_format(std::string_view text) {
    // Entries are never removed here and each Format has its own allocation, so the references
    // handed out and the pointers in the memo stay good as the map grows. A text that fails to
    // compile is kept as well, with its error. The transparent std::less<> lets find() take the
    // view without building a string.
    static std::map<std::string, std::unique_ptr<Format>, std::less<>> cache;
    // Readers look their format up once per record, nearly always from the
    // same literal: a small table keyed by where the text lies answers those
    // without walking the map. The text itself is compared, so a buffer that
    // held another format before finds its own.
    struct Memo {
        const char* data = nullptr;
        std::size_t size = 0;
        const Format* format = nullptr;
    };
    thread_local Memo memo[64];
    // Two texts that fall on the same slot merely replace each other, at the cost of a map lookup.
    // An address of 4096 with a length of 6 gives 512 ^ 6 = 518, slot 6.
    Memo& m = memo[(reinterpret_cast<std::uintptr_t>(text.data()) >> 3 ^ text.size()) % 64];
    if (m.format != nullptr && m.data == text.data() && m.size == text.size() && m.format->text() == text)
        return *m.format;
    auto it = cache.find(text);
    if (it == cache.end())
        it = cache.emplace(std::string(text), std::make_unique<Format>(text)).first;
    m = Memo{text.data(), text.size(), it->second.get()};
    return *it->second;
}

namespace detail {

// Spells an edit from its node for use in messages, so blanks and letter case of the source are
// gone. The repeat count is left out, and the exponent part appears only if one was given.
std::string describe(const FmtNode& n) {
    auto wd = [&](const char* name) {
        std::string s = name + std::to_string(n.w) + "." + std::to_string(n.d);
        if (n.e > 0) s += "E" + std::to_string(n.e);
        return s;
    };
    switch (n.op) {
        case FmtOp::I:
            return "I" + std::to_string(n.w) + (n.d >= 0 ? "." + std::to_string(n.d) : "");
        case FmtOp::F: return "F" + std::to_string(n.w) + "." + std::to_string(n.d);
        case FmtOp::E: return wd("E");
        case FmtOp::D: return wd("D");
        case FmtOp::ES: return wd("ES");
        case FmtOp::G: return wd("G");
        case FmtOp::L: return "L" + std::to_string(n.w);
        case FmtOp::A: return n.has_w ? "A" + std::to_string(n.w) : "A";
        case FmtOp::X: return std::to_string(n.w) + "X";
        case FmtOp::T: return "T" + std::to_string(n.w);
        case FmtOp::TL: return "TL" + std::to_string(n.w);
        case FmtOp::TR: return "TR" + std::to_string(n.w);
        case FmtOp::P: return std::to_string(n.w) + "P";
        case FmtOp::Text: return "quoted text";
        default: return "edit descriptor";
    }
}

}  // namespace detail

}  // namespace fio
