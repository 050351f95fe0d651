#pragma once
// Numbered units: the one file layer of the program. Every file is opened on
// an integer unit number and read and written through it in records:
//
//  - formatted sequential: text lines; a trailing CR is dropped on input, so
//    LF and CRLF files both read, and output lines end in LF;
//  - unformatted sequential: each record is a 4-byte little-endian byte
//    count, the bytes, and the same count again;
//  - direct access: record n starts at byte (n-1)*recl;
//  - stream access: raw little-endian bytes from byte 0.
//
// Status results: 0 (IOS_OK) for success, IOS_EOF (-1) at the end of a file,
// otherwise a positive error number: the system's errno for failures of the
// file system (ENOENT, EEXIST, EACCES, ...) or one of the IOS_ codes below.
// Ordinary failures never throw; operations on a unit that is not open stop
// the program (status 2), as do drive letters in file names.
//
// Units 5 (standard input), 6 (standard output) and 0 (standard error) are
// connected at start. They go through the C standard streams, so their output
// stays in order with std::cout and printf.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "fio_format.hpp"
#include "fio_input_place.hpp"
#include "fio_records.hpp"

namespace fio {

static_assert(std::endian::native == std::endian::little,
              "binary files are little-endian and written by plain copies");

// Error numbers of the unit layer itself (above every errno value; the
// edit-list and list-directed readers number theirs from 5001).
inline constexpr int IOS_BAD_UNIT = 5101;        // negative unit number
inline constexpr int IOS_IN_USE = 5102;          // file open for writing on another unit
inline constexpr int IOS_WRONG_ACCESS = 5103;    // operation does not fit the unit's form, access or action
inline constexpr int IOS_RECORD_OVERRUN = 5104;  // read past the end of a record
inline constexpr int IOS_BAD_RECORD = 5105;      // damaged unformatted record (markers)
inline constexpr int IOS_NO_RECORD = 5106;       // direct-access record number < 1 or beyond the end of file
inline constexpr int IOS_BAD_RECL = 5107;        // direct access without a positive record length
inline constexpr int IOS_RECORD_TOO_LONG = 5108; // unformatted record of 2^31 bytes or more

// The UTF-8 byte-order mark that some editors put at the start of a text
// file. Reading a formatted file passes over it: the first record is the
// text after it.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Short text of a status ("end of file", the system's error text, the texts
// of the unit layer's and the formatter's own numbers).
std::string ios_text(int ios);

enum class Status { Unknown, Old, New, Replace, Scratch };
enum class Form { Formatted, Unformatted };
enum class Access { Sequential, Append, Direct, Stream };
enum class Action { ReadWrite, Read, Write };
// Record-separator convention of a formatted file. Kept for inquiry only: on
// this platform every formatted record is a line ending in LF, whatever the
// word (Fortran carriage control does not insert or strip the first character).
enum class CarriageControl { List, None, Fortran };

struct OpenSpec {
    Status status = Status::Unknown;
    Form form = Form::Formatted;
    Access access = Access::Sequential;
    // ReadWrite falls back to Read when an existing file may only be read
    // (permissions, read-only file system); action() tells what was granted.
    Action action = Action::ReadWrite;
    // Record length in BYTES, direct access only (must be > 0 there). A caller
    // that counts an unformatted record length in 4-byte words rounds its
    // byte count down to a multiple of 4 before passing it.
    std::int64_t recl = 0;
    CarriageControl carriage = CarriageControl::List;
    // Shared/deny-mode requests are accepted and ignored.
    bool shared = false;
};

class UnitTable;

// A connection of a unit to a file. Obtained from fio::unit(n); it stays valid
// until the unit is closed or reopened.
//
// Sequential writes follow the Fortran rule: a write after a reposition
// (rewind, backspace, seek, or a read) makes the written record the last one
// of the file, i.e. the file is truncated after it. Stream and direct writes
// never truncate.
class Unit {
public:
    ~Unit();
    Unit(const Unit&) = delete;
    Unit& operator=(const Unit&) = delete;

    int number() const { return number_; }
    // File name as opened (after path normalisation and case lookup);
    // "stdin", "stdout" or "stderr" for the console units.
    const std::string& name() const { return name_; }
    Status status() const { return spec_.status; }
    Form form() const { return spec_.form; }
    Access access() const { return spec_.access; }
    Action action() const { return spec_.action; }
    CarriageControl carriage() const { return spec_.carriage; }
    std::int64_t recl() const { return spec_.recl; }
    bool is_console() const { return console_ != nullptr; }
    // The group the unit was opened in (see UnitGroup; 0: none) and the
    // number of its connection, new at every open, so that a unit opened
    // again on another file, or on the same one, is told from the earlier.
    int group() const { return group_; }
    std::uint64_t connection() const { return connection_; }
    // Takes the unit out of its group: a log, which tells what the run did,
    // the steps computed twice included, is put back by no restore.
    void leave_group() { group_ = 0; }

    // --- Formatted sequential -------------------------------------------
    // Reads the next record without its line end (one trailing CR dropped).
    // A last line without LF is still a record. IOS_EOF at the end.
    int read_record(std::string& line);
    // The same record seen in the unit's buffer, without a copy: LINE stays
    // valid until the unit is next used. A record that the buffer does not
    // hold whole is put together in SPILL, and LINE views it there. On a
    // failed read LINE is left as it was.
    int read_record_view(std::string_view& line, std::string& spill) {
        // The common record, made here where it is read: a file reading on,
        // its whole line in the buffer.
        // The first record of the file goes the long way, which passes over
        // a byte-order mark.
        if (console_ == nullptr && mode_ == Mode::Read && pos_ < len_ && !at_eof_ && spec_.form == Form::Formatted &&
            spec_.access != Access::Direct && can_read() && (base_ != 0 || pos_ != 0)) {
            const char* const start = reinterpret_cast<const char*>(buf_.get()) + pos_;
            if (const void* const nl = std::memchr(start, '\n', len_ - pos_); nl != nullptr) {
                auto k = static_cast<std::size_t>(static_cast<const char*>(nl) - start);
                pos_ += k + 1;
                if (k > 0 && start[k - 1] == '\r') --k;
                line = std::string_view(start, k);
                last_op_ = LastOp::Read;
                open_line_ = false;
                took_record();
                return 0;
            }
        }
        return read_record_spilt(line, spill);
    }
    // Writes text followed by LF. LINE_ENDS, when not negative, is the
    // number of LFs the text holds, which the caller knows already: the
    // text is then not searched for them.
    int write_record(std::string_view text, long long line_ends = -1);
    // A record edited in place at the end of the buffer, for the plain case
    // of a formatted sequential file written record after record: where the
    // record goes, with the bytes free there in FREE (its line end's byte
    // kept apart), or nullptr where a record must go through write_record.
    // Nothing else may go to the unit before end_record.
    char* record_room(std::size_t& free) {
        if (console_ != nullptr || spec_.form != Form::Formatted || spec_.access == Access::Direct || !can_write() ||
            check_truncate_ || open_line_ || mode_ != Mode::Write || pos_ != len_ || pos_ >= bufsize_)
            return nullptr;
        free = bufsize_ - pos_ - 1;
        return reinterpret_cast<char*>(buf_.get() + pos_);
    }
    // Ends the record of LEN bytes edited at record_room(), LINE_ENDS the
    // LFs in it: the record and its line end stand in the buffer as
    // write_text and the line end would have put them there.
    void end_record(std::size_t len, long long line_ends) {
        last_op_ = LastOp::Write;
        at_eof_ = false;
        written_ = true;
        pos_ += len;
        buf_[pos_++] = std::byte{'\n'};
        len_ = pos_;
        records_ += 1 + line_ends;
        last_failed_ = false;
    }
    // Writes text without ending the record (prompts, pieces of a line).
    int write_text(std::string_view text);

    // --- Positioning (sequential and stream) ----------------------------
    // Backspace one record. After a read that met the end of file the first
    // backspace only clears that state (the unit stays at the end), so a
    // following write appends. At the start of the file it does nothing.
    int backspace();
    int rewind();
    // Truncates the file at the current position.
    int endfile();
    // Cuts the file to its first LENGTH bytes (any access) and moves the
    // unit there, so that the next record written follows them.
    int cut_at(std::int64_t length);
    // Exact byte position of the next read or write; -1 on the console.
    std::int64_t tell();
    // Moves to a byte position taken from tell() (or any byte offset).
    int seek(std::int64_t pos);
    // Number of records before the current position (sequential units; the
    // last record number read or written for direct access). Stays right
    // after backspace, rewind and seek.
    long long record_number();

    // Size of the file in bytes (pending output counted).
    int size(std::int64_t& bytes);
    int flush();

    // --- Unformatted sequential -----------------------------------------
    int write_unformatted(std::span<const std::byte> payload);
    // Reads one whole record's payload. IOS_EOF at the end of the file.
    int read_unformatted(std::vector<std::byte>& payload);

    // --- Direct access (records counted from 1) -------------------------
    // Reads the first out.size() bytes of record rec (out.size() <= recl).
    int read_direct(std::int64_t rec, std::span<std::byte> out);
    // Writes data at the start of record rec; a shorter record is padded to
    // recl with zero bytes (unformatted) or blanks (formatted).
    int write_direct(std::int64_t rec, std::span<const std::byte> data);
    // Writes whole records rec, rec + 1, ... from data, whose size is a
    // multiple of recl: the bytes of one write_direct per record, in one go.
    int write_direct_records(std::int64_t rec, std::span<const std::byte> data);
    // Formatted direct access: a record is recl characters without line end.
    int read_direct_text(std::int64_t rec, std::string& text);
    int write_direct_text(std::int64_t rec, std::string_view text);

    // --- Stream access --------------------------------------------------
    // Reads exactly out.size() bytes at the current position; IOS_EOF when
    // the file ends first (the position is then left unchanged, the content
    // of out is not).
    int stream_read(std::span<std::byte> out);
    int stream_write(std::span<const std::byte> data);
    // stream_write and then flush: the bytes waiting in the buffer and data
    // go to the file in one call, data without a copy into the buffer.
    int stream_write_through(std::span<const std::byte> data);
    // Same at a byte position counted from 0 (the position moves past the data).
    int stream_read_at(std::int64_t pos, std::span<std::byte> out);
    int stream_write_at(std::int64_t pos, std::span<const std::byte> data);
    // Leaves value unchanged when the read fails.
    template <class T>
    int stream_get(T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        T got{};
        int e = stream_read(std::as_writable_bytes(std::span<T, 1>(&got, 1)));
        if (e == 0) value = got;
        return e;
    }
    template <class T>
    int stream_put(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        return stream_write(std::as_bytes(std::span<const T, 1>(&value, 1)));
    }

private:
    friend class UnitTable;
    struct Key {
        explicit Key() = default;
    };

public:
    // Units are made by fio::open only (the key is private).
    Unit(Key, int number, std::string name, std::string canonical, const OpenSpec& spec, int fd,
         std::FILE* console);

private:
    enum class Mode { Read, Write };
    enum class LastOp { None, Read, Write };

    bool can_read() const { return spec_.action != Action::Write; }
    bool can_write() const { return spec_.action != Action::Read; }
    int to_read_mode();
    void to_write_mode();
    int flush_buffer();
    int fill();
    int read_bytes(std::byte* dst, std::size_t n, std::size_t& got);
    int write_bytes(const std::byte* src, std::size_t n);
    int write_bytes_through(const std::byte* src, std::size_t n);
    int write_fill(std::byte value, std::size_t n);
    int seek_raw(std::int64_t pos);
    int seek_write(std::int64_t pos);
    int write_seq_prepare();
    int pread_at(std::int64_t pos, std::byte* dst, std::size_t n, std::size_t& got);
    int backspace_formatted(std::int64_t p, std::int64_t& start);
    int backspace_unformatted(std::int64_t p, std::int64_t& start);
    int count_records(std::int64_t upto, long long& n);
    int console_read(std::string& line);
    int read_record_spilt(std::string_view& line, std::string& spill);
    // The bookkeeping of a record read whole.
    void took_record() {
        ++records_;
        check_truncate_ = true;
        last_failed_ = false;
        detail::note_input_read(number_);
    }
    int console_write(std::string_view text, bool end_record);
    int close_file(bool delete_file);

    int number_;
    std::string name_;
    std::string canonical_;
    OpenSpec spec_;
    int fd_ = -1;
    std::FILE* console_ = nullptr;

    // Buffer: in Read mode buf_[0, len_) holds the file bytes from base_ and
    // pos_ is the next byte; in Write mode buf_[0, len_) waits to go to base_
    // and pos_ (<= len_) is where the next byte goes (below len_ only after a
    // direct-access record went back into the buffered range).
    // Allocated without initialising, so a unit that is opened but barely
    // used (runs keep hundreds of units open) costs no resident memory.
    std::unique_ptr<std::byte[]> buf_;
    std::size_t bufsize_ = 0;
    std::int64_t base_ = 0;
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    Mode mode_ = Mode::Read;

    bool check_truncate_ = false;  // a sequential write must cut the file first
    bool at_eof_ = false;          // the last sequential read met the end of file
    bool written_ = false;         // the file has been written through this unit
    bool open_line_ = false;       // just after a last line that has no LF
    long long records_ = 0;        // records before the position
    bool records_known_ = true;
    LastOp last_op_ = LastOp::None;
    bool last_failed_ = false;     // the last read or write failed
    int group_ = 0;
    std::uint64_t connection_ = 0;
};

// --- The unit table -----------------------------------------------------

// Opens path on unit. A unit that is already open is closed first, so after a
// failed open the unit is not open. Returns 0 or an error number; refuses (IOS_IN_USE) to open a file that another unit
// has open when either connection writes it. The name goes through
// normalize_path, and through resolve_input_path when the status is Old or
// the action Read. Status Scratch ignores path and makes a temporary file
// that is deleted on close.
int open(int unit, const std::string& path, const OpenSpec& spec = {});
// Closes unit (flushing it), deleting the file when asked (or when it is a
// scratch file). A unit that is not open is no error.
int close(int unit, bool delete_file = false);
bool is_open(int unit);
// The numbers of the open units, in increasing order (console units too).
std::vector<int> open_units();
// The open unit, or nullptr (for inquiries that must not stop).
Unit* find_unit(int unit);
// Whether COUNT items, each taking at least one byte further on in the file
// open on UNIT, cannot be in it: a count beyond the file's bytes. False when
// the unit is not open or its size is unknown.
bool count_beyond_file(int unit, long long count);
// The open unit; a unit that is not open stops the program (status 2).
Unit& unit(int unit);
// Name of the file on unit; empty when not open.
std::string unit_name(int unit);
// How an inquiry by name finds its file: as an input name (normalize_path,
// then resolve_input_path) or, for an output name, exactly as written (only
// normalize_path).
enum class Lookup { Input, Exact };
// The unit that has path open (compared as canonical paths), -1 when none.
int unit_of(const std::string& path, Lookup lookup = Lookup::Input);
// True when a file (not a folder) of that name exists.
bool exists(const std::string& path, Lookup lookup = Lookup::Input);
void flush_all();
// Write system calls made for file units since the start of the process
// (console units not counted); for benchmarks and tests of the buffering.
std::uint64_t write_calls();
// Writes out the buffered output of every file unit; the first that fails
// stops the run (status 2) with the I/O error report naming its file. A run
// calls it before it reports success, so that a full disk never ends as a
// normal termination.
void flush_all_or_stop();
// Closes unit; a failed close stops the run (status 2) naming the file.
void close_or_stop(int unit);
// The unit of the run's listing file (0: none). A stop's message, which main
// writes to the console, is written there as well, so the listing does not
// just break off.
void set_listing_unit(int unit);
int listing_unit();
// Flushes and closes every unit and connects units 0, 5 and 6 to the console
// again. Called by main at every stop.
void close_all();

// --- Groups of units and their lengths ------------------------------------

// A part of the program that may compute its steps again (the column models
// of a coupled run, which a restore sends back to a saved time) puts the
// files it writes back to their lengths at the save, so that the steps
// computed again write them as a first computation would. Its files are
// the units opened while its group is current: a UnitGroup makes GROUP
// current for its lifetime, then the group before it again (0, no group, at
// the start). Groups are numbers other than 0 that their users agree on.
class UnitGroup {
public:
    explicit UnitGroup(int group);
    ~UnitGroup();
    UnitGroup(const UnitGroup&) = delete;
    UnitGroup& operator=(const UnitGroup&) = delete;

private:
    int outer_;
};
int current_unit_group();

// The length in bytes of one connection's file, kept at a save.
struct KeptLength {
    int unit = 0;
    std::uint64_t connection = 0;
    std::int64_t bytes = 0;
};
// The lengths of every file of GROUP that its unit may write (its pending
// output written out first). 0, or the first failure with its unit in BAD.
int keep_lengths(int group, std::vector<KeptLength>& kept, int& bad);
// Adds the lengths of the files of GROUP opened since, which KEPT lacks.
int keep_new_lengths(int group, std::vector<KeptLength>& kept, int& bad);
// Cuts every kept file that is still open on the same connection and has
// grown back to its kept length, its unit left at the end. A file opened
// since, or shorter than it was, is left as it is. 0, or the first failure
// with its unit in BAD.
int cut_back(const std::vector<KeptLength>& kept, int& bad);

// Writes a record to unit; a failed write ends the program through fatal().
void write_line(int unit, std::string_view text);
// The same on a unit taken once from unit(n): writers of a line per column
// or cell look the unit up once, not per line.
void write_line(Unit& unit, std::string_view text);
// A record edited field by field, whose line ends the record counted.
class FieldRecord;
void write_line(Unit& unit, const FieldRecord& record);

// The fatal I/O error report: stops with status 2 and a message naming the
// file and, where known, the record, e.g.
// "Error reading file model.bas, record 12: end of file".
[[noreturn]] void fatal(int unit, const std::string& what);
[[noreturn]] void fatal(int unit, int ios);

// --- Paths --------------------------------------------------------------

// Drops trailing blanks, NULs and a CR (names come from blank-padded fields),
// turns every backslash into a slash. A drive letter ("d:\", "d:/", "d:")
// stops the program with status 2.
std::string normalize_path(std::string path);
// An input name that does not exist as written is looked up once more with
// every folder and the file name compared without regard to case. Returns
// the name to use (normalised; as given when nothing matches).
std::string resolve_input_path(const std::string& path);

// --- Typed unformatted records -------------------------------------------

template <class T>
inline constexpr bool is_record_item_v =
    (std::is_integral_v<T> && !std::is_same_v<T, bool> && (sizeof(T) == 4 || sizeof(T) == 8)) ||
    std::is_same_v<T, float> || std::is_same_v<T, double>;

// Collects the items of one record (int32, int64, float, double, text) and
// writes them as one unformatted sequential, direct or stream record.
class URecordWriter {
public:
    template <class T>
    URecordWriter& put(T value) {
        static_assert(is_record_item_v<T>, "records hold 4/8-byte integers, float or double");
        append(&value, sizeof value);
        return *this;
    }
    template <class T>
    URecordWriter& put_array(const T* values, std::size_t n) {
        static_assert(is_record_item_v<T>, "records hold 4/8-byte integers, float or double");
        append(values, n * sizeof(T));
        return *this;
    }
    // Text blank-padded or cut to len characters.
    URecordWriter& put_text(std::string_view text, std::size_t len);
    URecordWriter& put_text(std::string_view text) { return put_text(text, text.size()); }
    URecordWriter& put_bytes(std::span<const std::byte> bytes);

    std::span<const std::byte> bytes() const { return bytes_; }
    std::size_t size() const { return bytes_.size(); }
    void clear() { bytes_.clear(); }

    // The collected items stay; call clear() to start a new record.
    int write(int unit) const;
    int write_direct(int unit, std::int64_t rec) const;
    int write_stream(int unit) const;

private:
    void append(const void* p, std::size_t n);
    std::vector<std::byte> bytes_;
};

// Holds one record and hands out its items in order. Taking fewer items than
// the record holds is fine (the rest is skipped); taking more is
// IOS_RECORD_OVERRUN and leaves the target unchanged.
class URecordReader {
public:
    // Next unformatted sequential record of unit.
    int read(int unit);
    // The first recl bytes of direct-access record rec.
    int read_direct(int unit, std::int64_t rec);
    // The next n bytes of a stream unit.
    int read_stream(int unit, std::size_t n);

    template <class T>
    int get(T& value) {
        static_assert(is_record_item_v<T>, "records hold 4/8-byte integers, float or double");
        return take(&value, sizeof value);
    }
    template <class T>
    int get_array(T* values, std::size_t n) {
        static_assert(is_record_item_v<T>, "records hold 4/8-byte integers, float or double");
        return take(values, n * sizeof(T));
    }
    int get_text(std::string& text, std::size_t len);
    int skip(std::size_t nbytes);

    std::size_t size() const { return bytes_.size(); }
    std::size_t remaining() const { return bytes_.size() - next_; }
    std::span<const std::byte> bytes() const { return bytes_; }

private:
    int take(void* p, std::size_t n);
    std::vector<std::byte> bytes_;
    std::size_t next_ = 0;
};

// A formatted unit as a record source for the edit-list and list-directed
// readers. The unit is looked up on every call, so a closed unit stops the
// program instead of reading freed memory.
class UnitRecordSource : public RecordSource {
public:
    explicit UnitRecordSource(int unit) : unit_(unit) {}
    int next_record(std::string& line) override;
    std::string source_name() const override;
    long long record_number() const override;
    int unit() const { return unit_; }

private:
    int unit_;
};

// --- Records edited in a unit's buffer ------------------------------------

FieldRecord& FieldRecord::start(Unit& unit) {
    clear();
    unit_ = &unit;
    std::size_t free = 0;
    if (char* p = unit.record_room(free); p != nullptr && free >= kEditRoom) {
        data_ = p;
        cap_ = free;
        in_unit_ = true;
    }
    return *this;
}

void FieldRecord::put() {
    if (!in_unit_) return put_apart(nullptr);
    unit_->end_record(len_, line_ends_);
    clear();
}

void FieldRecord::put(Unit& also) {
    if (!in_unit_ || &also == unit_) return put_apart(&also);
    unit_->end_record(len_, line_ends_);
    // The text stays where it was edited until the unit's buffer is next
    // written to, so it is copied to ALSO from there; a short record in
    // steps of 16 bytes where both sides have room for the last step.
    std::size_t free = 0;
    char* p = also.record_room(free);
    if (p != nullptr && len_ <= free) {
        constexpr std::size_t step = 16;
        if (len_ <= 4 * step && len_ + step <= free && len_ + step <= cap_) {
            for (std::size_t k = 0; k < len_; k += step) std::memcpy(p + k, data_ + k, step);
        } else if (len_ != 0) {
            std::memcpy(p, data_, len_);
        }
        also.end_record(len_, line_ends_);
    } else {
        write_line(also, *this);
    }
    clear();
}

}  // namespace fio
