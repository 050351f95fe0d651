#pragma once
// Edit lists ("(1PE12.4,2X,I5)", "(10F8.3)", "(20I4)") for formatted output and
// fixed-field input, and list-directed ("free format") input and output.
//
// A Format is compiled once from its text and can then be used for any number
// of reads and writes. Records come from a fio::RecordSource (an open unit or a
// string in memory) and output records are handed back as strings; the unit
// layer writes them to files.
//
// Status numbers: 0 (IOS_OK), IOS_EOF (-1) at the end of the input, or one of
// the positive numbers below. Every failing call also gives a message through
// its optional `error` argument; the caller decides whether to stop (most stop
// with status 2 and name the file and record).
//
// Choices made where the language leaves room:
//  * Output rounds to nearest on the exact binary value (an exact tie such as
//    2.5 in F4.0 goes to the even digit, "  2.").
//  * F and E fields print the optional leading zero ("0.500", "0.1234E+01")
//    whenever the field has room for it and drop it otherwise (".500").
//  * A negative value, negative zero included, keeps its minus sign even when
//    it rounds to zero: -0.001 in F5.2 is "-0.00".
//  * G on a real value with d = 0 is edited as ESw.0; G on an integer, logical
//    or text is edited as Iw, Lw or Aw.
//  * Blanks in a numeric input field are ignored (BN) unless BZ is given; an
//    all-blank field reads as zero. Blanks supplied because the record is
//    shorter than the field are always ignored.
//  * Input with A and no width takes the rest of the record; Aw takes w
//    characters, padded with blanks beyond the end of the record. Text targets
//    receive exactly those characters (no declared length to fit).
//  * Fields are at most 255 columns wide for numeric descriptors.
//  * Hollerith text (nH...) is accepted; B, O, Z and EN editing are not.
#include "fio_int_edit.hpp"
#include "fio_records.hpp"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace fio {

// The format text is malformed, or it cannot serve the items (a descriptor of
// the wrong type, a scale factor out of range, reversion without any data edit
// descriptor, quoted text in an input format).
inline constexpr int IOS_ERR_FORMAT = 5001;
// Input text that cannot be read as the item's type ("12a4" for a number, 1.5
// for an integer, an integer out of range, a repeat count of 0).
inline constexpr int IOS_ERR_DATA = 5002;

namespace detail {
enum class FmtOp : std::uint8_t {
    I, F, E, D, ES, G, L, A,       // data edit descriptors
    X, T, TL, TR,                   // positioning
    Slash, Colon, Text, P, BN, BZ, S, SP, SS,
    GroupBegin, GroupEnd
};
struct FmtNode {
    FmtOp op;
    bool has_w = false;   // A without width, I0, F0.d
    int repeat = 1;       // repeat count; for Text: the length of the text
    int w = 0;            // width; X/T/TL/TR: the count or column; P: k
    int d = 0;            // digits (I: the minimum digits m, -1 when absent)
    int e = 0;            // exponent digits, 0 when absent; Text: offset in the pool
    int link = 0;         // GroupBegin: index of its GroupEnd and back
};
}  // namespace detail

// A compiled edit list. The outer parentheses may be left out. Compilation
// never throws: a malformed text gives ok() == false and a message; using such
// a Format for a read or write returns IOS_ERR_FORMAT with that message.
class Format {
public:
    Format();  // an empty edit list "()"
    explicit Format(std::string_view text);

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    const std::string& text() const { return text_; }

    // Interpreter access (used by the readers and writers).
    const std::vector<detail::FmtNode>& nodes() const { return nodes_; }
    std::string_view literal(const detail::FmtNode& n) const {
        return std::string_view(pool_).substr(static_cast<std::size_t>(n.e),
                                              static_cast<std::size_t>(n.repeat));
    }
    // Node where format reversion restarts: the last top-level group (with its
    // repeat count) or the start of the list.
    std::size_t reversion_index() const { return reversion_; }

    // An edit list that reads one record of fields at fixed columns (data
    // descriptors with widths and positioning only: no groups, record
    // marks, scale factor or blank mode) as its fields, each with the
    // column it starts at, in the order the items take them; nullptr for
    // any other list. A read of at most that many items takes them straight
    // from the record, without walking the list.
    struct FixedField {
        std::size_t pos;
        int w;
        int d;
        detail::FmtOp op;
        // An F, E, D or ES field of eight columns, the most common of all.
        bool real8;
        // The record length that holds this field and every one before it
        // whole: a read of that many items needs no column past the end.
        std::size_t reach;
    };
    const std::vector<FixedField>* fixed_fields() const { return fixed_ok_ ? &fixed_ : nullptr; }

private:
    void find_fixed_fields();

    std::string text_;
    std::string error_;
    std::string pool_;
    std::vector<detail::FmtNode> nodes_;
    std::size_t reversion_ = 0;
    std::vector<FixedField> fixed_;
    bool fixed_ok_ = false;
};

// The compiled form of a format text, compiled on first use and kept for the
// rest of the run (user formats of array readers and savers repeat a lot).
const Format& cached_format(std::string_view text);

// ---------------------------------------------------------------- output

// One output item. float and double both print with the descriptor's digits;
// list-directed output gives them different widths.
class FValue {
public:
    using Storage = std::variant<std::int64_t, float, double, bool, std::string>;

    template <class T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
    FValue(T v) : v_(static_cast<std::int64_t>(v)) {}
    FValue(float v) : v_(v) {}
    FValue(double v) : v_(v) {}
    FValue(bool v) : v_(v) {}
    FValue(const char* s) : v_(std::string(s)) {}
    FValue(std::string s) : v_(std::move(s)) {}
    FValue(std::string_view s) : v_(std::string(s)) {}

    const Storage& get() const { return v_; }

private:
    Storage v_;
};

// Writes the values with the format into records (replacing what it held):
// one string per output record ('/' and format reversion start new records;
// an empty list still writes one record).
// Returns 0 or IOS_ERR_FORMAT (records then hold what was edited before it).
int write_formatted(const Format& fmt, std::span<const FValue> values,
                    std::vector<std::string>& records, std::string* error = nullptr);
// Arrays of numbers without building FValues (array printers and savers).
int write_formatted_array(const Format& fmt, std::span<const float> values,
                          std::vector<std::string>& records, std::string* error = nullptr);
int write_formatted_array(const Format& fmt, std::span<const double> values,
                          std::vector<std::string>& records, std::string* error = nullptr);
int write_formatted_array(const Format& fmt, std::span<const std::int32_t> values,
                          std::vector<std::string>& records, std::string* error = nullptr);

// As write_formatted, for callers that treat a failure as a run-time I/O
// error: a bad format or a value of the wrong type stops with status 2.
std::vector<std::string> format_records(const Format& fmt, const std::vector<FValue>& values);
// The records of format_records joined by '\n' (an internal write).
std::string format_string(const Format& fmt, const std::vector<FValue>& values);

// Single fields appended to a record, for writers of many records of one
// fixed layout: the edits the format interpreter makes for Iw, Fw.d and
// Gw.d (a real value, no scale factor, no plus sign) and nX between fields,
// without building values or records on the way.
void append_int_field(std::string& record, std::int64_t value, int w);
void append_fixed_field(std::string& record, double value, int w, int d);
void append_general_field(std::string& record, double value, int w, int d);
inline void append_blanks(std::string& record, int n) { record.append(static_cast<std::size_t>(n), ' '); }

// A record of one fixed layout edited field by field, the same edits as
// append_*_field, into storage kept from record to record: the edits write
// straight into it, so a field costs no string growth and no second copy.
// Writers of a record per column or cell keep one and clear it per record.
class Unit;
class FieldRecord {
public:
    FieldRecord() = default;
    // A copy holds the text in storage of its own, bound to no unit.
    FieldRecord(const FieldRecord& other);
    FieldRecord& operator=(const FieldRecord& other);

    [[gnu::always_inline]] FieldRecord& i(std::int64_t value, int w) {
        // The digits straight into the field: a field edited in a scratch and
        // copied over would be read back across the small stores that wrote
        // it. Made here, so that the width is a constant where it is called.
        if (len_ + kEditRoom <= cap_ && w >= 1 && w <= 32 && detail::int_plain(data_ + len_, value, w)) {
            len_ += static_cast<std::size_t>(w);
            return *this;
        }
        return int_edit(value, w);
    }
    FieldRecord& f(double value, int w, int d);
    FieldRecord& g(double value, int w, int d);
    // kPEw.d: the E field with scale factor k, no plus sign, the exponent's
    // own width (k must suit d: -d < k <= d + 1).
    FieldRecord& e(double value, int w, int d, int k);
    // Gw.d of each value in turn, as g of each would edit it.
    FieldRecord& g(std::span<const float> values, int w, int d);
    FieldRecord& x(int n) {
        if (n <= 0) return *this;
        char* p = room(static_cast<std::size_t>(n));
        // A short run of blanks in one store of fixed size (the storage keeps
        // room for it past the record's end).
        if (n <= 32) std::memset(p, ' ', 32);
        else std::memset(p, ' ', static_cast<std::size_t>(n));
        len_ += static_cast<std::size_t>(n);
        return *this;
    }
    FieldRecord& text(std::string_view s);
    // A piece edited once and put into many records: its text and the LFs
    // it already counted, so the text is not searched again.
    FieldRecord& text(const FieldRecord& piece);
    std::string_view view() const { return {data_, len_}; }
    std::size_t size() const { return len_; }
    // The LFs the record holds: only text can bring them, no edit makes one.
    long long line_ends() const { return line_ends_; }
    void clear() {
        len_ = 0;
        line_ends_ = 0;
        unit_ = nullptr;
        if (in_unit_) {
            in_unit_ = false;
            data_ = buf_.data();
            cap_ = buf_.size();
        }
    }
    // Clears the record and starts the next one for UNIT: edited straight in
    // the unit's buffer where the unit takes records there, so that put()
    // has nothing to copy. Nothing else may go to the unit before put().
    // Made where it is called, with put(), in fio_units.hpp.
    inline FieldRecord& start(Unit& unit);
    // Writes the record started by start() to its unit (stopping the run on
    // an error, as write_line does) and clears it.
    inline void put();
    // The same, and the same record to ALSO after it: a record edited once
    // for two files.
    inline void put(Unit& also);

    // What an edit may use past the end of the record before it settles on
    // its width: the storage always keeps that much free.
    static constexpr std::size_t kEditRoom = 1024;

private:
    // Room for one more edit at the end of the record; grows the storage
    // only where the field could outrun it.
    char* room(std::size_t n) {
        if (len_ + (n > kEditRoom ? n : kEditRoom) > cap_) grow(n);
        return data_ + len_;
    }
    void grow(std::size_t n);
    // The record's text moved from a unit's buffer to its own storage.
    void to_own_storage();
    // The put of a record not edited in its unit's buffer: to its unit, if
    // any, then to ALSO, if any; then cleared.
    void put_apart(Unit* also);
    // The Fw.d (general false) or Gw.d of value copied to the end of the
    // record from the table of recent fields: false where the table does
    // not hold it, or the record has no room for the copy yet. The quick
    // way of f and g, made where they are.
    inline bool recent(bool general, double value, int w, int d);
    // The edits past the quick ways of i, f and g.
    FieldRecord& int_edit(std::int64_t value, int w);
    FieldRecord& real_edit(bool general, double value, int w, int d);
    // The text is data_[0, len_), with cap_ bytes usable from data_: in the
    // record's own storage, or in the buffer of unit_ while in_unit_.
    std::vector<char> buf_;
    char* data_ = nullptr;
    std::size_t cap_ = 0;
    std::size_t len_ = 0;
    long long line_ends_ = 0;
    Unit* unit_ = nullptr;  // the unit of start(), nullptr for none
    bool in_unit_ = false;
};

// List-directed output record: one leading blank, then each value in a field
// of fixed width: integers right-aligned in 12 columns (wider when the number
// needs it, always with a blank before it), float as G15.7, double as G25.16,
// logicals as L2 (" T"), text as it is with nothing added.
std::string list_record(const std::vector<FValue>& values);

// ---------------------------------------------------------------- input

// One input item: where a value read goes.
class FTarget {
public:
    enum class Kind : std::uint8_t { I32, I64, F32, F64, Bool, Str };
    FTarget(std::int32_t* p) : p_(p), kind_(Kind::I32) {}
    FTarget(std::int64_t* p) : p_(p), kind_(Kind::I64) {}
    FTarget(float* p) : p_(p), kind_(Kind::F32) {}
    FTarget(double* p) : p_(p), kind_(Kind::F64) {}
    FTarget(bool* p) : p_(p), kind_(Kind::Bool) {}
    FTarget(std::string* p) : p_(p), kind_(Kind::Str) {}

    Kind kind() const { return kind_; }
    template <class T> T& as() const { return *static_cast<T*>(p_); }

private:
    void* p_;
    Kind kind_;
};

// Integer fields of one width side by side from the start of a record, as
// the interpreter reads (nIw) them into 32-bit integers: blanks are dropped,
// an all-blank field and the columns past the record's end read as zero.
// False at the first field that holds no integer of that range (the fields
// before it are read). For readers of a record per column or cell.
bool read_int_fields(std::string_view record, int w, std::span<std::int32_t> out);

// Fixed-field input, one READ statement per call: reads a new record, then
// fields by the format; '/' and reversion read further records. What is left
// of the last record is skipped. Returns 0, IOS_EOF, IOS_ERR_FORMAT or
// IOS_ERR_DATA (the message names the field text, the item and the record).
// Targets after a failing item are left unchanged.
int read_formatted(RecordSource& src, const Format& fmt, const std::vector<FTarget>& targets,
                   std::string* error = nullptr);
// The same on a string in memory (one record; '/' meets the end of file).
int read_formatted(std::string_view record, const Format& fmt,
                   const std::vector<FTarget>& targets, std::string* error = nullptr);
// The same for a list of targets written at the call, without building a
// vector for each read.
int read_formatted(RecordSource& src, const Format& fmt, std::initializer_list<FTarget> targets,
                   std::string* error = nullptr);
int read_formatted(std::string_view record, const Format& fmt, std::initializer_list<FTarget> targets,
                   std::string* error = nullptr);

// Reuses its record buffer across reads (one row per read in array readers).
class FormattedReader {
public:
    explicit FormattedReader(RecordSource& src) : src_(src) {}
    int read(const Format& fmt, const std::vector<FTarget>& targets, std::string* error = nullptr);
    int read_array(const Format& fmt, std::span<float> values, std::string* error = nullptr);
    int read_array(const Format& fmt, std::span<double> values, std::string* error = nullptr);
    int read_array(const Format& fmt, std::span<std::int32_t> values, std::string* error = nullptr);

private:
    RecordSource& src_;
    std::string line_;
};

// List-directed input, one READ statement per call: items separated by blanks,
// commas or record ends; the read goes on over as many records as it needs and
// drops the rest of its last record. 'text' or "text" with doubled quotes;
// unquoted text ends at a blank, comma or slash; r*value repeats, r* and an
// empty item between commas are null (target unchanged); '/' ends the read
// and leaves the remaining targets unchanged. A read with no targets skips
// one record. Returns 0, IOS_EOF when the input ends before every target got
// its item, or IOS_ERR_DATA.
class ListReader {
public:
    explicit ListReader(RecordSource& src) : src_(src) {}
    ListReader(const ListReader&) = delete;  // its buffers are its own
    ListReader& operator=(const ListReader&) = delete;
    int read(const std::vector<FTarget>& targets, std::string* error = nullptr);
    int read_array(std::span<float> values, std::string* error = nullptr);
    int read_array(std::span<double> values, std::string* error = nullptr);
    int read_array(std::span<std::int32_t> values, std::string* error = nullptr);

    // Implementation state, kept here so buffers survive between reads.
    struct State;
    // One read statement on src with buffers that outlive the call (the
    // one-shot read_list), so repeated reads allocate nothing.
    static int read_once(RecordSource& src, std::span<const FTarget> targets, std::string* error);

    // The record, quoted item and repeated value of a read.
    struct Buffers {
        std::string line, item, repeat_value;
    };

private:
    int read_items(std::span<const FTarget> targets, std::string* error);

    RecordSource& src_;
    Buffers own_;
    Buffers* buf_ = &own_;
};

int read_list(RecordSource& src, const std::vector<FTarget>& targets, std::string* error = nullptr);
// An internal read: the text is one record.
int read_list(std::string_view text, const std::vector<FTarget>& targets,
              std::string* error = nullptr);
int read_list(RecordSource& src, std::initializer_list<FTarget> targets, std::string* error = nullptr);
int read_list(std::string_view text, std::initializer_list<FTarget> targets, std::string* error = nullptr);

}  // namespace fio
