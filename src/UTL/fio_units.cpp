// Reading, writing and positioning of one unit. All file access goes through
// pread/pwrite at explicit offsets and one buffer per unit, so positions are
// exact 64-bit byte offsets and switching between reading and writing needs
// no bookkeeping of the descriptor's own offset.
#include "fio_units.hpp"
#include "fio_input_place.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>

#include "stop_exchange.hpp"

namespace fio {

namespace {

// The fuzz build uses small buffers: every run opens several files, and
// small buffers also cross their boundaries with small inputs.
#ifdef VESK_FIO_SMALL_BUFFERS
constexpr std::size_t kBufferSize = 512;
#else
constexpr std::size_t kBufferSize = 256 * 1024;
#endif
constexpr std::size_t kScanChunk = 64 * 1024;

int last_errno() { return errno != 0 ? errno : EIO; }

}  // namespace

Unit::Unit(Key, int number, std::string name, std::string canonical, const OpenSpec& spec, int fd,
           std::FILE* console)
    : number_(number),
      name_(std::move(name)),
      canonical_(std::move(canonical)),
      spec_(spec),
      fd_(fd),
      console_(console) {
    if (fd_ >= 0) {
        buf_ = std::make_unique_for_overwrite<std::byte[]>(kBufferSize);
        bufsize_ = kBufferSize;
    }
}

Unit::~Unit() { close_file(false); }

// ---------------------------------------------------------------------------
// Buffer

int Unit::pread_at(std::int64_t pos, std::byte* dst, std::size_t n, std::size_t& got) {
    got = 0;
    while (got < n) {
        ssize_t r = ::pread(fd_, dst + got, n - got, static_cast<off_t>(pos + static_cast<std::int64_t>(got)));
        if (r < 0) {
            if (errno == EINTR) continue;
            return last_errno();
        }
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    return 0;
}

namespace {
std::atomic<std::uint64_t> g_write_calls{0};

// Lines a text holds, by the library's word-wide search: counting byte by
// byte cost more than writing the bytes.
long long count_lines(std::string_view text) {
    long long n = 0;
    for (const char *p = text.data(), *end = p + text.size();
         p < end && (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) != nullptr;
         ++p)
        ++n;
    return n;
}

int pwrite_all(int fd, const std::byte* src, std::size_t n, std::int64_t pos) {
    std::size_t done = 0;
    while (done < n) {
        g_write_calls.fetch_add(1, std::memory_order_relaxed);
        ssize_t w = ::pwrite(fd, src + done, n - done, static_cast<off_t>(pos + static_cast<std::int64_t>(done)));
        if (w < 0) {
            if (errno == EINTR) continue;
            return last_errno();
        }
        done += static_cast<std::size_t>(w);
    }
    return 0;
}
// The n bytes at a, then the m bytes at b, at pos: one call unless the
// system takes fewer bytes than asked.
int pwrite2_all(int fd, const std::byte* a, std::size_t n, const std::byte* b, std::size_t m, std::int64_t pos) {
    while (n > 0) {
        g_write_calls.fetch_add(1, std::memory_order_relaxed);
        iovec iov[2] = {{const_cast<std::byte*>(a), n}, {const_cast<std::byte*>(b), m}};
        ssize_t w = ::pwritev(fd, iov, m > 0 ? 2 : 1, static_cast<off_t>(pos));
        if (w < 0) {
            if (errno == EINTR) continue;
            return last_errno();
        }
        const auto done = static_cast<std::size_t>(w);
        pos += static_cast<std::int64_t>(done);
        if (done >= n) return pwrite_all(fd, b + (done - n), m - (done - n), pos);
        a += done;
        n -= done;
    }
    return pwrite_all(fd, b, m, pos);
}
}  // namespace

std::uint64_t write_calls() { return g_write_calls.load(std::memory_order_relaxed); }

int Unit::flush_buffer() {
    if (mode_ != Mode::Write || len_ == 0) return 0;
    int e = pwrite_all(fd_, buf_.get(), len_, base_);
    // The position moves on even when the write failed: the error is
    // reported once and the unit stays consistent.
    base_ += static_cast<std::int64_t>(pos_);
    pos_ = len_ = 0;
    return e;
}

int Unit::to_read_mode() {
    if (mode_ == Mode::Write) {
        int e = flush_buffer();
        mode_ = Mode::Read;
        pos_ = len_ = 0;
        return e;
    }
    return 0;
}

void Unit::to_write_mode() {
    if (mode_ == Mode::Read) {
        base_ += static_cast<std::int64_t>(pos_);
        pos_ = len_ = 0;
        mode_ = Mode::Write;
    }
}

int Unit::fill() {
    base_ += static_cast<std::int64_t>(len_);
    pos_ = len_ = 0;
    std::size_t got = 0;
    int e = pread_at(base_, buf_.get(), bufsize_, got);
    len_ = got;
    return e;
}

int Unit::read_bytes(std::byte* dst, std::size_t n, std::size_t& got) {
    got = 0;
    if (int e = to_read_mode()) return e;
    while (got < n) {
        if (pos_ == len_) {
            if (n - got >= bufsize_) {
                // Large items go straight into the caller's memory.
                base_ += static_cast<std::int64_t>(len_);
                pos_ = len_ = 0;
                std::size_t g = 0;
                int e = pread_at(base_, dst + got, n - got, g);
                base_ += static_cast<std::int64_t>(g);
                got += g;
                return e;
            }
            if (int e = fill()) return e;
            if (len_ == 0) return 0;
        }
        std::size_t take = std::min(len_ - pos_, n - got);
        std::memcpy(dst + got, buf_.get() + pos_, take);
        pos_ += take;
        got += take;
    }
    return 0;
}

int Unit::write_bytes(const std::byte* src, std::size_t n) {
    to_write_mode();
    if (pos_ + n > bufsize_) {
        if (int e = flush_buffer()) return e;
    }
    if (n >= bufsize_) {
        int e = pwrite_all(fd_, src, n, base_);
        base_ += static_cast<std::int64_t>(n);
        return e;
    }
    if (n > 0) std::memcpy(buf_.get() + pos_, src, n);  // src may be null for an empty record
    pos_ += n;
    len_ = std::max(len_, pos_);
    return 0;
}

// The bytes after the end of what the buffer holds, with it, as the
// flush would write them: the buffer's bytes first, data after them.
int Unit::write_bytes_through(const std::byte* src, std::size_t n) {
    to_write_mode();
    if (pos_ != len_) {
        // Inside the bytes waiting (a record rewritten): the usual way.
        if (int e = write_bytes(src, n)) return e;
        return flush_buffer();
    }
    const int e = pwrite2_all(fd_, buf_.get(), len_, src, n, base_);
    // As flush_buffer: the position moves on even when the write failed.
    base_ += static_cast<std::int64_t>(len_ + n);
    pos_ = len_ = 0;
    return e;
}

int Unit::write_fill(std::byte value, std::size_t n) {
    if (n == 0) return 0;  // a record that fills its length: the common case
    std::array<std::byte, 512> block;
    block.fill(value);
    while (n > 0) {
        std::size_t k = std::min(n, block.size());
        if (int e = write_bytes(block.data(), k)) return e;
        n -= k;
    }
    return 0;
}

// A direct-access record that starts inside the bytes waiting in the buffer,
// or right after them, is written into the buffer: a file written record by
// record in order (or rewriting records it has just written) costs one
// system call per buffer, not one per record.
int Unit::seek_write(std::int64_t pos) {
    if (mode_ == Mode::Write && pos >= base_ && pos <= base_ + static_cast<std::int64_t>(len_)) {
        pos_ = static_cast<std::size_t>(pos - base_);
        return 0;
    }
    return seek_raw(pos);
}

int Unit::seek_raw(std::int64_t pos) {
    if (mode_ == Mode::Write) {
        int e = flush_buffer();
        base_ = pos;
        return e;
    }
    if (pos >= base_ && pos <= base_ + static_cast<std::int64_t>(len_)) {
        pos_ = static_cast<std::size_t>(pos - base_);
    } else {
        base_ = pos;
        pos_ = len_ = 0;
    }
    return 0;
}

// A sequential write makes its record the last of the file: whatever lies
// beyond the current position goes before the first write after a reposition.
int Unit::write_seq_prepare() {
    at_eof_ = false;
    if (!check_truncate_) return 0;
    check_truncate_ = false;
    if (spec_.access != Access::Sequential && spec_.access != Access::Append) return 0;
    to_write_mode();
    if (int e = flush_buffer()) return e;
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return last_errno();
    if (st.st_size > base_ && ::ftruncate(fd_, static_cast<off_t>(base_)) != 0) return last_errno();
    return 0;
}

// ---------------------------------------------------------------------------
// Console units

int Unit::console_read(std::string& line) {
    last_op_ = LastOp::Read;
    last_failed_ = true;
    if (!can_read()) return IOS_WRONG_ACCESS;
    line.clear();
    std::array<char, 4096> chunk;
    bool any = false;
    for (;;) {
        if (std::fgets(chunk.data(), static_cast<int>(chunk.size()), console_) == nullptr) {
            bool err = std::ferror(console_) != 0;
            std::clearerr(console_);  // a terminal may deliver more after an end of input
            if (err) return EIO;
            if (any) break;
            return IOS_EOF;
        }
        std::size_t n = std::strlen(chunk.data());
        any = true;
        if (n > 0 && chunk[n - 1] == '\n') {
            line.append(chunk.data(), n - 1);
            break;
        }
        line.append(chunk.data(), n);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ++records_;
    last_failed_ = false;
    return 0;
}

int Unit::console_write(std::string_view text, bool end_record) {
    last_op_ = LastOp::Write;
    last_failed_ = true;
    if (!can_write()) return IOS_WRONG_ACCESS;
    // What the processes of a partitioned run other than the first write
    // to standard output may be the report of a stop that all of them meet:
    // it waits for their next wait (stop_exchange.hpp), so that the console
    // gets such a report once, and then goes to the first process, which
    // writes the console for all.
    if (console_ == stdout && !mpi_stop::writes_console()) {
        mpi_stop::hold(text);
        if (end_record) mpi_stop::hold("\n");
        records_ += static_cast<long long>(std::count(text.begin(), text.end(), '\n')) + (end_record ? 1 : 0);
        last_failed_ = false;
        return 0;
    }
    // The lines the others handed to the first process come before its own.
    if (console_ == stdout) mpi_stop::write_handed_over();
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), console_) != text.size()) return EIO;
    if (end_record && std::fputc('\n', console_) == EOF) return EIO;
    records_ += static_cast<long long>(std::count(text.begin(), text.end(), '\n')) + (end_record ? 1 : 0);
    last_failed_ = false;
    return 0;
}

// ---------------------------------------------------------------------------
// Formatted sequential

int Unit::read_record(std::string& line) {
    std::string_view view;
    const int e = read_record_view(view, line);
    if (e == 0 && view.data() != line.data()) {
        line.clear();
        line.append(view);
    }
    return e;
}

// Every record that read_record_view does not see whole in the buffer: the
// console's, the first after a write or at a buffer's end, and the reads
// that fail.
int Unit::read_record_spilt(std::string_view& line, std::string& spill) {
    if (console_) {
        const int e = console_read(spill);
        line = spill;
        return e;
    }
    last_op_ = LastOp::Read;
    last_failed_ = true;
    if (spec_.form != Form::Formatted || spec_.access == Access::Direct || !can_read())
        return IOS_WRONG_ACCESS;
    if (at_eof_) return IOS_EOF;
    if (int e = to_read_mode()) return e;
    // A text file saved by an editor that marks its encoding begins with the
    // UTF-8 byte-order mark; it belongs to no record.
    const bool first_record = base_ + static_cast<std::int64_t>(pos_) == 0;
    bool any = false;
    // The line is put together in spill, over as many buffer fills as it
    // takes.
    spill.clear();
    for (;;) {
        if (pos_ == len_) {
            if (int e = fill()) return e;
            if (len_ == 0) {
                if (any) {  // last line without LF
                    open_line_ = true;
                    break;
                }
                at_eof_ = true;
                return IOS_EOF;
            }
        }
        const char* start = reinterpret_cast<const char*>(buf_.get()) + pos_;
        const std::size_t avail = len_ - pos_;
        const void* nl = std::memchr(start, '\n', avail);
        if (nl != nullptr) {
            const std::size_t k = static_cast<std::size_t>(static_cast<const char*>(nl) - start);
            spill.append(start, k);
            pos_ += k + 1;
            open_line_ = false;
            break;
        }
        spill.append(start, avail);
        pos_ = len_;
        any = true;
    }
    if (!spill.empty() && spill.back() == '\r') spill.pop_back();
    if (first_record && spill.starts_with(kByteOrderMark)) spill.erase(0, kByteOrderMark.size());
    line = spill;
    took_record();
    return 0;
}

int Unit::write_text(std::string_view text) {
    if (console_) return console_write(text, false);
    last_op_ = LastOp::Write;
    last_failed_ = true;
    if (spec_.form != Form::Formatted || spec_.access == Access::Direct || !can_write())
        return IOS_WRONG_ACCESS;
    if (int e = write_seq_prepare()) return e;
    written_ = true;
    if (open_line_) {
        // The file's last line has no LF: end it, or the new record would
        // run on into it.
        open_line_ = false;
        const std::byte lf{'\n'};
        if (int e = write_bytes(&lf, 1)) return e;
    }
    if (int e = write_bytes(reinterpret_cast<const std::byte*>(text.data()), text.size())) return e;
    records_ += count_lines(text);
    last_failed_ = false;
    return 0;
}

int Unit::write_record(std::string_view text, long long line_ends) {
    if (console_) return console_write(text, true);
    // The common case of a file written line by line: the text goes into the
    // buffer in one copy.
    std::size_t free = 0;
    if (char* p = record_room(free); p != nullptr && text.size() <= free) {
        if (!text.empty()) std::memcpy(p, text.data(), text.size());
        end_record(text.size(), line_ends >= 0 ? line_ends : count_lines(text));
        return 0;
    }
    if (int e = write_text(text)) return e;
    last_failed_ = true;
    const std::byte lf{'\n'};
    if (int e = write_bytes(&lf, 1)) return e;
    ++records_;
    last_failed_ = false;
    return 0;
}

// ---------------------------------------------------------------------------
// Positioning

int Unit::backspace_formatted(std::int64_t p, std::int64_t& start) {
    // The record before position p ends at p (with its LF at p-1, or without
    // one when it is the last line). It starts after the last LF before p-1.
    std::int64_t end = p - 1;  // search [0, end)
    std::vector<std::byte> tmp;
    while (end > 0) {
        const std::int64_t from = std::max<std::int64_t>(0, end - static_cast<std::int64_t>(kScanChunk));
        const std::size_t n = static_cast<std::size_t>(end - from);
        const std::byte* data = nullptr;
        if (mode_ == Mode::Read && from >= base_ && end <= base_ + static_cast<std::int64_t>(len_)) {
            data = buf_.get() + (from - base_);
        } else {
            tmp.resize(n);
            std::size_t got = 0;
            if (int e = pread_at(from, tmp.data(), n, got)) return e;
            if (got != n) return IOS_BAD_RECORD;
            data = tmp.data();
        }
        const void* hit = ::memrchr(data, '\n', n);
        if (hit != nullptr) {
            start = from + (static_cast<const std::byte*>(hit) - data) + 1;
            return 0;
        }
        end = from;
    }
    start = 0;
    return 0;
}

int Unit::backspace_unformatted(std::int64_t p, std::int64_t& start) {
    if (p < 8) return IOS_BAD_RECORD;
    std::int32_t n = 0;
    std::size_t got = 0;
    if (int e = pread_at(p - 4, reinterpret_cast<std::byte*>(&n), 4, got)) return e;
    if (got != 4 || n < 0 || p - 8 - n < 0) return IOS_BAD_RECORD;
    start = p - 8 - n;
    return 0;
}

int Unit::backspace() {
    if (console_) return ESPIPE;
    if (spec_.access == Access::Direct || spec_.access == Access::Stream) return IOS_WRONG_ACCESS;
    if (at_eof_) {
        // Only steps back over the end of file: the unit stays at the end.
        at_eof_ = false;
        check_truncate_ = true;
        return 0;
    }
    if (mode_ == Mode::Write) {
        if (int e = flush_buffer()) return e;
    }
    const std::int64_t p = tell();
    if (p == 0) return 0;
    std::int64_t start = 0;
    int e = spec_.form == Form::Formatted ? backspace_formatted(p, start) : backspace_unformatted(p, start);
    if (e) return e;
    if (int e2 = seek_raw(start)) return e2;
    open_line_ = false;
    if (records_known_ && records_ > 0) --records_;
    check_truncate_ = true;
    return 0;
}

int Unit::rewind() { return seek(0); }

int Unit::seek(std::int64_t pos) {
    if (console_) return ESPIPE;
    if (pos < 0) return EINVAL;
    if (int e = seek_raw(pos)) return e;
    at_eof_ = false;
    open_line_ = false;
    check_truncate_ = true;
    records_ = 0;
    records_known_ = pos == 0 || spec_.access == Access::Direct || spec_.access == Access::Stream;
    return 0;
}

int Unit::endfile() {
    if (console_) return ESPIPE;
    if (spec_.access == Access::Direct) return IOS_WRONG_ACCESS;
    if (!can_write()) return IOS_WRONG_ACCESS;
    to_write_mode();
    if (int e = flush_buffer()) return e;
    if (::ftruncate(fd_, static_cast<off_t>(base_)) != 0) return last_errno();
    check_truncate_ = false;
    at_eof_ = true;
    return 0;
}

int Unit::cut_at(std::int64_t length) {
    if (console_) return ESPIPE;
    if (length < 0) return EINVAL;
    if (!can_write()) return IOS_WRONG_ACCESS;
    if (int e = seek(length)) return e;
    to_write_mode();
    if (::ftruncate(fd_, static_cast<off_t>(length)) != 0) return last_errno();
    return 0;
}

std::int64_t Unit::tell() {
    if (console_) return -1;
    return base_ + static_cast<std::int64_t>(pos_);
}

int Unit::count_records(std::int64_t upto, long long& n) {
    n = 0;
    if (mode_ == Mode::Write) {
        if (int e = flush_buffer()) return e;
    }
    if (spec_.form == Form::Formatted) {
        std::vector<std::byte> tmp(kScanChunk);
        for (std::int64_t from = 0; from < upto;) {
            // A hole of a sparse file reads as zero bytes and ends no line:
            // skip it instead of reading gigabytes of zeros.
            const off_t data = ::lseek(fd_, static_cast<off_t>(from), SEEK_DATA);
            if (data < 0 && errno == ENXIO) break;  // only a hole up to the end
            if (data > from) {
                from = static_cast<std::int64_t>(data);
                continue;
            }
            const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(upto - from, kScanChunk));
            std::size_t got = 0;
            if (int e = pread_at(from, tmp.data(), want, got)) return e;
            if (got == 0) break;
            n += std::count(tmp.begin(), tmp.begin() + static_cast<std::ptrdiff_t>(got), std::byte{'\n'});
            from += static_cast<std::int64_t>(got);
        }
        return 0;
    }
    for (std::int64_t q = 0; q < upto;) {
        std::int32_t len = 0;
        std::size_t got = 0;
        if (int e = pread_at(q, reinterpret_cast<std::byte*>(&len), 4, got)) return e;
        if (got != 4 || len < 0) return IOS_BAD_RECORD;
        q += static_cast<std::int64_t>(len) + 8;
        if (q > upto) break;
        ++n;
    }
    return 0;
}

long long Unit::record_number() {
    if (!records_known_ && !console_) {
        long long n = 0;
        if (count_records(tell(), n) == 0) {
            records_ = n;
            records_known_ = true;
        }
    }
    return records_;
}

int Unit::size(std::int64_t& bytes) {
    bytes = -1;
    int fd = fd_;
    if (console_) {
        std::fflush(console_);
        fd = ::fileno(console_);
    } else if (mode_ == Mode::Write) {
        if (int e = flush_buffer()) return e;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) return last_errno();
    bytes = static_cast<std::int64_t>(st.st_size);
    return 0;
}

int Unit::flush() {
    if (console_) return std::fflush(console_) == 0 ? 0 : last_errno();
    return flush_buffer();
}

// ---------------------------------------------------------------------------

int Unit::close_file(bool delete_file) {
    if (console_) {
        std::fflush(console_);
        console_ = nullptr;
        return 0;
    }
    if (fd_ < 0) return 0;
    int e = mode_ == Mode::Write ? flush_buffer() : 0;
    if (::close(fd_) != 0 && e == 0) e = last_errno();
    fd_ = -1;
    if (delete_file || spec_.status == Status::Scratch) {
        // A file someone else already removed is no failure of ours.
        if (::unlink(name_.c_str()) != 0 && errno != ENOENT && e == 0) e = last_errno();
    }
    return e;
}

}  // namespace fio
