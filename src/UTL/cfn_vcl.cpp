/*
 * Keeps a process-wide table of argument lists and answers queries on them by position, by option
 * name or by typed prompt. CFN_VCL_SET splits a string, or copies the process arguments, into a
 * new Line and hands out its 1-based index as the handle, so it has to run before a query on that
 * handle can succeed. Lookups go through CFN_VCL_FND and CFN_VCL_ARG, which share the table;
 * consuming an argument renumbers those behind it. The typed-input routines take their first
 * answer from a line and then from the console, with one template serving integers, reals and
 * texts through small Kind structs.
 */
#include "cfn_vcl.hpp"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "cfn_free_value.hpp"
#include "cfn_string.hpp"
#include "fio_format.hpp"
#include "osd.hpp"
#include "vesk_stop.hpp"

namespace {

// Stored arguments are cut to this length, and the buffers that read them back have the same size,
// so a stored argument fits whole.
constexpr std::size_t kArgLen = 1024;     // an argument field
constexpr std::size_t kQuestionLen = 256;  // the question of the typed input
constexpr std::size_t kTextValueLen = 256; // a typed text answer

// One line: its arguments stored once, in order, and the order list of the
// arguments still present (argument k is stored argument idx[k-1]).
struct Line {
    // Arguments lie end to end without separators; only the start offsets tell them apart. After
    // "run" and "-n", store is "run-n" and start is 0, 3, 5.
    std::string store;
    std::vector<int> start;  // start of every stored argument, plus one past the last
    // Removal touches only this list, so offsets and text stay put while argument numbers close
    // up. With idx 0, 1, 2, removing argument 2 leaves 0, 2, and argument 2 is then the third
    // stored one.
    std::vector<int> idx;

    int narg() const { return static_cast<int>(idx.size()); }
    // Needs k in 1..narg(); there is no check here. The result is a view into store, so it must
    // not be kept across a CFN_VCL_SET that enlarges the table and moves its lines.
    std::string_view arg(int k) const {
        const int j = idx[static_cast<std::size_t>(k - 1)];
        const int b = start[static_cast<std::size_t>(j)];
        const int e = start[static_cast<std::size_t>(j + 1)];
        return std::string_view(store).substr(static_cast<std::size_t>(b),
                                              static_cast<std::size_t>(e - b));
    }
    // Needs k in 1..narg(), which the callers establish first.
    void remove(int k) { idx.erase(idx.begin() + (k - 1)); }
};

struct Table {
    std::vector<Line> lines;
    // The table's own growth figure, which CFN_VCL_SET raises and M_VCL::capacity reports; it is
    // not read from the vector.
    int capacity = 0;
};

// A function-local static is built on the first call, so the table is ready even if a static
// initializer elsewhere creates a line.
Table& table() {
    static Table t;
    return t;
}

cfn::ConsoleReader& console_reader() {
    static cfn::ConsoleReader reader;
    return reader;
}

// An installed reader takes precedence; an empty one means std::cin. One trailing carriage return
// is dropped, because otherwise a line ending in CR LF would leave a character that CFN_LENGTH
// counts as text, and an empty answer would not look empty.
bool read_console_line(std::string& line) {
    auto& reader = console_reader();
    bool ok = false;
    if (reader) {
        ok = reader(line);
    } else {
        ok = static_cast<bool>(std::getline(std::cin, line));
    }
    if (ok && !line.empty() && line.back() == '\r') line.pop_back();
    return ok;
}

// The line of a handle, nullptr (after the message) when the handle is invalid.
Line* line_of(int ivcl, bool report) {
    // Handles are indexes plus one, so 0 and negative values are invalid. The pointer holds only
    // until the table next grows.
    auto& t = table();
    if (ivcl >= 1 && ivcl <= static_cast<int>(t.lines.size()))
        return &t.lines[static_cast<std::size_t>(ivcl - 1)];
    if (report)
        std::cout << fio::list_record({" ERROR, cfn_vcl, ivcl not defined: ", ivcl}) << '\n';
    return nullptr;
}

// The end of this argument is also the start of the next, so one push keeps start one entry longer
// than the number of stored arguments. An empty text still takes a number.
void add_argument(Line& line, std::string_view text) {
    text = text.substr(0, std::min(text.size(), kArgLen));
    line.store.append(text);
    line.start.push_back(static_cast<int>(line.store.size()));
}

// Does an argument match OPTION? A "*" marks where abbreviation may start.
bool option_matches(std::string_view arg, std::string_view option, std::size_t star) {
    // Without a star the whole argument must equal the option, case included.
    if (star == std::string_view::npos) return arg == option;
    // The star's offset is the shortest accepted length. For "-he*lp" star is 3 and full is
    // "-help", so "-he", "-hel" and "-help" match, while "-h" is too short and "-helps" too long.
    // Only the first star is special; a later one stays in full as an ordinary character.
    std::string full(option.substr(0, star));
    full.append(option.substr(star + 1));
    const std::size_t n = arg.size();
    return n >= star && n <= full.size() && arg == std::string_view(full).substr(0, n);
}

// Shared body of the FNDI, FNDR, FNDD and FNDC routines; store converts one argument text into one
// value and returns false when it does not read.
template <class T, class Store>
void find_values(int IVCL, int& IARG, std::string_view OPTION, bool LDEL, std::span<T> vals,
                 int NVAL, Store store) {
    IARG = 0;
    int K = 0;
    CFN_VCL_FND(IVCL, K, OPTION, LDEL);
    // An invalid handle gives K = -1 here, so IARG stays 0 for it as for an option that was not
    // found.
    if (K <= 0) return;
    // NVAL is limited to the span, so a larger count cannot write past vals.
    const int nval = std::min(NVAL, static_cast<int>(vals.size()));
    bool failed = false;
    std::string buf(kArgLen, ' ');
    for (int i = 1; i <= nval; ++i) {
        int larg = 0;
        // With LDEL the option is already gone and its first value has moved up to number K; each
        // removal moves the next value there too, so K is read repeatedly. For "-n 5 7 file" with
        // two values, number 1 is taken twice and "file" remains. Without LDEL the option keeps
        // its place and the values are K+1, K+2 and so on.
        CFN_VCL_ARG(IVCL, LDEL ? -K : K + i, buf, larg);
        const std::string_view text =
            std::string_view(buf).substr(0, static_cast<std::size_t>(std::max(larg, 0)));
        // A failed value does not end the loop: later values are still read, and with LDEL still
        // removed, so the line is left in the same state as after a success.
        if (!store(text, vals[static_cast<std::size_t>(i - 1)])) failed = true;
    }
    IARG = failed ? -1 : K;
}

// Texts compare by character codes, the shorter one padded with blanks.
int compare_texts(std::string_view a, std::string_view b) {
    // Padding makes "ab" equal to "ab  ". The comparison uses unsigned char so that bytes above
    // 127 sort after ASCII on platforms where char is signed too.
    const std::size_t n = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(i < a.size() ? a[i] : ' ');
        const auto cb = static_cast<unsigned char>(i < b.size() ? b[i] : ' ');
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return 0;
}

// What differs between integers, reals and texts in the typed input.
struct IntKind {
    using T = int;
    static bool parse(std::string_view answer, int& v) { return cfn::read_free_value(answer, v); }
    static bool within(int v, int lo, int hi) { return lo <= v && v <= hi; }
    static bool same(int a, int b) { return a == b; }
    static std::string show(int v) {
        return fio::format_string(fio::cached_format("(I10)"), {v});
    }
    static std::string default_text(int v) { return fio::list_record({v}); }
    static void store(int& out, const int& v) { out = v; }
};

// Each Kind offers the same static members, which check_value, write_refusal and typed_input call
// by name; a new type needs the whole set.
struct RealKind {
    using T = float;
    static bool parse(std::string_view answer, float& v) { return cfn::read_free_value(answer, v); }
    static bool within(float v, float lo, float hi) { return lo <= v && v <= hi; }
    static bool same(float a, float b) { return a == b; }
    static std::string show(float v) {
        return fio::format_string(fio::cached_format("(E12.5)"), {v});
    }
    static std::string default_text(float v) { return fio::list_record({v}); }
    static void store(float& out, const float& v) { out = v; }
};

// Parsing a text cannot fail; the answer is only brought to the fixed length, so a refusal can
// come only from the ranges. Bounds are compared with blank padding and may be of different
// lengths.
struct TextKind {
    using T = std::string;
    static bool parse(std::string_view answer, std::string& v) {
        v = cfn::field(answer, kTextValueLen);
        return true;
    }
    static bool within(const std::string& v, const std::string& lo, const std::string& hi) {
        return compare_texts(lo, v) <= 0 && compare_texts(v, hi) <= 0;
    }
    static bool same(const std::string& a, const std::string& b) { return compare_texts(a, b) == 0; }
    static std::string show(const std::string& v) {
        // At least one character is requested, so a blank bound of nonzero length shows as a blank
        // instead of nothing.
        return v.substr(0, static_cast<std::size_t>(std::max(CFN_LENGTH(v), 1)));
    }
    static std::string default_text(const std::string& v) {
        return fio::list_record({std::string(cfn::text(v))});
    }
    static void store(std::string& out, const std::string& v) { cfn::assign_field(out, v); }
};

// nrange must already be limited to both spans, as the loop indexes them unchecked; check_value
// passes such a count. A range with equal ends is shown as a single value. With no ranges, as when
// an unrestricted number does not parse, only the heading appears.
template <class Kind>
void write_refusal(std::span<const typename Kind::T> vmin, std::span<const typename Kind::T> vmax,
                   int nrange) {
    std::cout << '\n' << " \aValue not allowed, choose: " << '\n' << '\n';
    for (int i = 0; i < nrange; ++i) {
        const auto& lo = vmin[static_cast<std::size_t>(i)];
        const auto& hi = vmax[static_cast<std::size_t>(i)];
        if (Kind::same(lo, hi))
            std::cout << "     " << Kind::show(lo) << '\n';
        else
            std::cout << Kind::show(lo) << "..." << Kind::show(hi) << '\n';
    }
    std::cout << '\n' << '\n' << std::flush;
}

// Brings a negative count to 0 and one larger than either span down to the shorter span. A result
// of 0 means that no range check is made.
template <class Kind>
int usable_ranges(std::span<const typename Kind::T> vmin, std::span<const typename Kind::T> vmax,
                  int nrange) {
    return std::max(0, std::min({nrange, static_cast<int>(vmin.size()),
                                 static_cast<int>(vmax.size())}));
}

// Reads the answer as the type and checks the ranges; the refusal is written
// when the value is not allowed.
template <class Kind>
bool check_value(std::string_view answer, typename Kind::T& value,
                 std::span<const typename Kind::T> vmin, std::span<const typename Kind::T> vmax,
                 int nrange) {
    const int n = usable_ranges<Kind>(vmin, vmax, nrange);
    // Parsing goes into a local, so the caller's value changes only after both the parse and the
    // range check succeed. That is what lets typed_input offer the old value as default again
    // after a refusal.
    typename Kind::T v = typename Kind::T{};
    bool ok = Kind::parse(answer, v);
    if (ok && n >= 1) {
        ok = false;
        // Stops at the first range that holds the value; both ends belong to the range. With
        // ranges 1..3 and 7..7, 7 passes on the second and 5 is refused.
        for (int i = 0; i < n && !ok; ++i)
            ok = Kind::within(v, vmin[static_cast<std::size_t>(i)], vmax[static_cast<std::size_t>(i)]);
    }
    if (ok) {
        Kind::store(value, v);
        return true;
    }
    write_refusal<Kind>(vmin, vmax, n);
    return false;
}

template <class Kind>
void typed_input(int IVCL, std::string_view PROMPT, typename Kind::T& VAL, bool LDEFAULT,
                 std::span<const typename Kind::T> vmin, std::span<const typename Kind::T> vmax,
                 int NRANGE, int IARG) {
    std::string question;
    if (LDEFAULT) {
        std::string def = Kind::default_text(VAL);
        // Left-adjusts the default so it sits directly after the parenthesis: prompt "Steps" with
        // default 5 gives "Steps (5)".
        CFN_TOKEN(def, "t");
        question = std::string(cfn::text(PROMPT)) + " (" + std::string(cfn::text(def)) + ")";
    } else {
        question = std::string(PROMPT);
    }
    question = cfn::field(question, kQuestionLen);

    std::string answer(kArgLen, ' ');
    int larg = 0;
    // Called once, outside the loop, so a negative IARG removes one argument however often the
    // question is repeated. A missing argument or an invalid handle leaves answer blank, which
    // leads to the console; larg is not needed for that.
    CFN_VCL_ARG(IVCL, IARG, answer, larg);

    for (;;) {
        // Skipped on the first pass when the line supplied an answer, so a run with valid
        // arguments shows no prompt.
        while (CFN_LENGTH(answer) == 0) {
            std::cout << ' ' << cfn::text(question) << ' ' << std::flush;
            std::string typed;
            if (!read_console_line(typed)) vesk::stop(2, "Error reading a typed answer from standard input");
            answer = cfn::field(typed, kArgLen);
            // Only an empty typed line selects the default; a blank argument still brings up the
            // question. VAL is left untouched and is not checked against the ranges. Without a
            // default the question is simply asked again.
            if (CFN_LENGTH(answer) == 0 && LDEFAULT) return;
        }
        if (check_value<Kind>(std::string_view(answer).substr(0, static_cast<std::size_t>(CFN_LENGTH(answer))),
                              VAL, vmin, vmax, NRANGE))
            return;
        // Blanking the refused answer is what makes the inner loop ask again; otherwise the same
        // text would be checked forever.
        answer.assign(kArgLen, ' ');
    }
}

}  // namespace

// ---- lines ------------------------------------------------------------------

void CFN_VCL_SET(std::string_view STRING, int& IVCL) {
    auto& t = table();
    const int nvcl = static_cast<int>(t.lines.size());
    if (nvcl >= t.capacity) {
        // Capacity starts at 10 and grows by half, rounded down: 10, 15, 22, 33. Growing may move
        // the lines, which ends the life of pointers and views taken earlier.
        t.capacity = t.capacity == 0 ? 10 : static_cast<int>(1.5 * std::max(t.capacity, nvcl));
        t.lines.reserve(static_cast<std::size_t>(t.capacity));
    }
    Line line;
    // The first argument begins at offset 0; this entry must be there before add_argument runs,
    // because that records only ends.
    line.start.push_back(0);

    const int L = CFN_LENGTH(STRING);
    if (L == 0) {
        std::string arg(kArgLen, ' ');
        // Process arguments start at number 1 here. Each loses its trailing blanks through
        // cfn::text, and an empty one is stored with length 0, so the numbering is kept.
        for (int i = 1; i <= OSD_IARGC(); ++i) {
            OSD_GETARG(i, arg);
            add_argument(line, cfn::text(arg));
        }
    } else {
        // Splits at runs of blanks; blanks between apostrophes do not split, so a quoted phrase
        // stays one argument.
        const int n = CFN_N_ELEM2(" ", 1, STRING, L);
        int p = 1;
        for (int k = 0; k < n; ++k) {
            int ib[1] = {0}, ie[1] = {0};
            // Each search sees only what is left after p, so the ib and ie it returns count from p
            // and not from the start of STRING.
            const std::string_view rest = STRING.substr(static_cast<std::size_t>(p - 1));
            if (CFN_ELEM_POS(1, " ", 1, rest, L - p + 1, ib, ie) < 1) break;
            const int len = std::max(ie[0] - ib[0] + 1, 0);
            add_argument(line, rest.substr(static_cast<std::size_t>(std::max(ib[0], 1) - 1),
                                           static_cast<std::size_t>(len)));
            // Moves p to the character just behind the element. In "run -n 5" the first element
            // ends at 3, so p goes from 1 to 4, the blank before "-n".
            p += ie[0];
        }
    }
    const int nstored = static_cast<int>(line.start.size()) - 1;
    line.idx.resize(static_cast<std::size_t>(nstored));
    // A new line holds its arguments in stored order, so argument k is at first stored argument
    // k-1.
    for (int j = 0; j < nstored; ++j) line.idx[static_cast<std::size_t>(j)] = j;
    t.lines.push_back(std::move(line));
    // Taken after the push, so the first line gets handle 1, as line_of expects.
    IVCL = static_cast<int>(t.lines.size());
}

void CFN_VCL_NARG(int IVCL, int& NARG) {
    const Line* line = line_of(IVCL, true);
    NARG = line ? line->narg() : -1;
}

void CFN_VCL_ARG(int IVCL, int IARG, std::string& ARG, int& LARG) {
    // Blanked before the checks, so ARG holds no old text when the handle or the number is
    // invalid.
    std::fill(ARG.begin(), ARG.end(), ' ');
    Line* line = line_of(IVCL, true);
    if (!line) {
        LARG = -1;
        return;
    }
    const int k = std::abs(IARG);
    if (k < 1 || k > line->narg()) {
        LARG = 0;
        return;
    }
    const std::string_view text = line->arg(k);
    cfn::assign_field(ARG, text);
    // The length of the stored argument, not of what fitted: "input" read into a field of 4 gives
    // "inpu" and 5, so a caller can detect the cut.
    LARG = static_cast<int>(text.size());
    if (IARG < 0) line->remove(k);
}

void CFN_VCL_FND(int IVCL, int& IARG, std::string_view OPTION, bool LDEL) {
    IARG = 0;
    Line* line = line_of(IVCL, true);
    if (!line) {
        IARG = -1;
        return;
    }
    const auto b = static_cast<std::size_t>(CFN_LENGTH(OPTION));
    // Trailing blanks of OPTION are padding and are dropped before matching.
    std::string_view option = OPTION.substr(0, b);
    std::size_t star = option.find('*');
    if (star != std::string_view::npos && star + 1 == b) {
        // A star at the end allows no abbreviation.
        option.remove_suffix(1);
        star = std::string_view::npos;
    }
    // The scan runs to the end, so a later match replaces an earlier one: in "-n 1 -n 2" option
    // "-n" gives 3. Removal waits until the loop is over, which keeps the numbers valid during it.
    for (int k = 1; k <= line->narg(); ++k)
        if (option_matches(line->arg(k), option, star)) IARG = k;
    if (LDEL && IARG >= 1) line->remove(IARG);
}

void CFN_VCL_FNDI(int IVCL, int& IARG, std::string_view OPTION, bool LDEL, std::span<int> IVALS,
                  int NVAL) {
    find_values(IVCL, IARG, OPTION, LDEL, IVALS, NVAL, [](std::string_view text, int& v) {
        // An empty or missing argument counts as success without touching v, so the caller's
        // preset value survives and IARG does not become -1.
        return text.empty() || cfn::read_free_value(text, v);
    });
}

void CFN_VCL_FNDR(int IVCL, int& IARG, std::string_view OPTION, bool LDEL, std::span<float> RVALS,
                  int NVAL) {
    find_values(IVCL, IARG, OPTION, LDEL, RVALS, NVAL, [](std::string_view text, float& v) {
        return text.empty() || cfn::read_free_value(text, v);
    });
}

void CFN_VCL_FNDD(int IVCL, int& IARG, std::string_view OPTION, bool LDEL,
                  std::span<double> DVALS, int NVAL) {
    find_values(IVCL, IARG, OPTION, LDEL, DVALS, NVAL, [](std::string_view text, double& v) {
        return text.empty() || cfn::read_free_value(text, v);
    });
}

void CFN_VCL_FNDC(int IVCL, int& IARG, std::string_view OPTION, bool LDEL,
                  std::span<std::string> CVALS, int NVAL) {
    find_values(IVCL, IARG, OPTION, LDEL, CVALS, NVAL, [](std::string_view text, std::string& v) {
        // Unlike the numeric forms, an empty or missing argument is written too, so it overwrites
        // the caller's text.
        cfn::assign_field(v, text);
        return true;
    });
}

void CFN_VCL_ARGSLEFT(int IVCL, bool LPRINT, int& NLEFT) {
    // An invalid handle gives -1 here without the message the other queries print. The listing
    // does not consume the arguments.
    const Line* line = line_of(IVCL, false);
    if (!line) {
        NLEFT = -1;
        return;
    }
    NLEFT = line->narg();
    if (NLEFT < 1 || !LPRINT) return;
    std::cout << " Number of Virtual Command Line arguments not used: "
              << fio::format_string(fio::cached_format("(I5)"), {NLEFT}) << '\n';
    for (int k = 1; k <= NLEFT; ++k) std::cout << "    " << line->arg(k) << '\n';
    std::cout << " \n" << std::flush;
}

// ---- typed input ------------------------------------------------------------

void CFN_VCL_INPI(int IVCL, std::string_view PROMPT, int& IVAL, bool LDEFAULT,
                  std::span<const int> IMIN, std::span<const int> IMAX, int NRANGE, int IARG) {
    typed_input<IntKind>(IVCL, PROMPT, IVAL, LDEFAULT, IMIN, IMAX, NRANGE, IARG);
}

void CFN_VCL_INPR(int IVCL, std::string_view PROMPT, float& RVAL, bool LDEFAULT,
                  std::span<const float> RMIN, std::span<const float> RMAX, int NRANGE, int IARG) {
    typed_input<RealKind>(IVCL, PROMPT, RVAL, LDEFAULT, RMIN, RMAX, NRANGE, IARG);
}

void CFN_VCL_INPC(int IVCL, std::string_view PROMPT, std::string& CVAL, bool LDEFAULT,
                  std::span<const std::string> CMIN, std::span<const std::string> CMAX, int NRANGE,
                  int IARG) {
    typed_input<TextKind>(IVCL, PROMPT, CVAL, LDEFAULT, CMIN, CMAX, NRANGE, IARG);
}

void SCFN_VCL_CHKI(std::string_view STRING, int& IVAL, std::span<const int> IMIN,
                   std::span<const int> IMAX, int NRANGE, bool& LOK) {
    // On refusal IVAL keeps its value and the allowed ranges have already been printed, so the
    // caller need only test LOK.
    LOK = check_value<IntKind>(STRING, IVAL, IMIN, IMAX, NRANGE);
}

void SCFN_VCL_CHKR(std::string_view STRING, float& RVAL, std::span<const float> RMIN,
                   std::span<const float> RMAX, int NRANGE, bool& LOK) {
    LOK = check_value<RealKind>(STRING, RVAL, RMIN, RMAX, NRANGE);
}

void SCFN_VCL_CHKC(std::string_view STRING, std::string& CVAL, std::span<const std::string> CMIN,
                   std::span<const std::string> CMAX, int NRANGE, bool& LOK) {
    LOK = check_value<TextKind>(STRING.substr(0, std::min(STRING.size(), kTextValueLen)), CVAL,
                                CMIN, CMAX, NRANGE);
}

namespace M_VCL {

int NVCL() { return static_cast<int>(table().lines.size()); }
int capacity() { return table().capacity; }
// Resetting capacity makes the next CFN_VCL_SET start again at 10. Handles given out earlier
// become invalid, and numbering restarts at 1.
void clear_for_tests() {
    table().lines.clear();
    table().capacity = 0;
}

}  // namespace M_VCL

namespace cfn {

ConsoleReader set_console_reader(ConsoleReader reader) {
    // The old reader is moved out before the new one is stored, so passing the returned value back
    // in later restores it.
    ConsoleReader previous = std::move(console_reader());
    console_reader() = std::move(reader);
    return previous;
}

}  // namespace cfn
