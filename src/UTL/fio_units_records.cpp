// Unformatted, direct-access and stream transfers of one unit: records of
// their own layout, on top of the unit's buffered byte access.
#include "fio_units.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace fio {

// ---------------------------------------------------------------------------
// Unformatted sequential

int Unit::write_unformatted(std::span<const std::byte> payload) {
    // Marked failed up front, so every early return below leaves the flag set; only the path that
    // completes the transfer clears it. The other transfers here follow the same pattern.
    last_op_ = LastOp::Write;
    last_failed_ = true;
    if (console_ || spec_.form != Form::Unformatted || spec_.access == Access::Direct ||
        spec_.access == Access::Stream || !can_write())
        return IOS_WRONG_ACCESS;
    // The length markers are signed 32-bit integers, so a longer payload could not be described by
    // them.
    if (payload.size() > static_cast<std::size_t>(INT32_MAX)) return IOS_RECORD_TOO_LONG;
    if (int e = write_seq_prepare()) return e;
    written_ = true;
    const std::int32_t n = static_cast<std::int32_t>(payload.size());
    const auto* marker = reinterpret_cast<const std::byte*>(&n);
    // The length goes before and after the data: a 10-byte payload takes 4 + 10 + 4 = 18 bytes. An
    // empty payload still writes two zero markers and counts as a record.
    if (int e = write_bytes(marker, 4)) return e;
    if (int e = write_bytes(payload.data(), payload.size())) return e;
    if (int e = write_bytes(marker, 4)) return e;
    ++records_;
    last_failed_ = false;
    return 0;
}

// Reads one record framed by equal length markers into payload, which is resized to fit. On a
// damaged record payload may already have been overwritten.
int Unit::read_unformatted(std::vector<std::byte>& payload) {
    last_op_ = LastOp::Read;
    last_failed_ = true;
    if (console_ || spec_.form != Form::Unformatted || spec_.access == Access::Direct ||
        spec_.access == Access::Stream || !can_read())
        return IOS_WRONG_ACCESS;
    if (at_eof_) return IOS_EOF;
    const std::int64_t start = tell();
    // A failed read goes back to the first byte of the record, so the position is not left in the
    // middle of it.
    auto fail = [&](int e) {
        seek_raw(start);
        return e;
    };
    std::int32_t head = 0;
    std::size_t got = 0;
    if (int e = read_bytes(reinterpret_cast<std::byte*>(&head), 4, got)) return fail(e);
    // No bytes at all means the file ended between records. One to three bytes are a cut-off
    // marker and count as a damaged record below.
    if (got == 0) {
        at_eof_ = true;
        return IOS_EOF;
    }
    if (got != 4 || head < 0) return fail(IOS_BAD_RECORD);
    // The length word comes from the file and may be garbage (a text file or
    // one of the other byte order): a record that does not fit in what is
    // left of the file is damaged, and nothing is allocated for it.
    if (struct stat st {}; ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<std::int64_t>(head) + 4 > static_cast<std::int64_t>(st.st_size) - tell())
        return fail(IOS_BAD_RECORD);
    // For a head of 10, the check above wants 14 more bytes: the data and the closing marker. It
    // applies to regular files only; elsewhere the short reads below reveal a cut-off record.
    payload.resize(static_cast<std::size_t>(head));
    if (int e = read_bytes(payload.data(), payload.size(), got)) return fail(e);
    if (got != payload.size()) return fail(IOS_BAD_RECORD);
    std::int32_t tail = 0;
    if (int e = read_bytes(reinterpret_cast<std::byte*>(&tail), 4, got)) return fail(e);
    if (got != 4 || tail != head) return fail(IOS_BAD_RECORD);
    ++records_;
    check_truncate_ = true;
    last_failed_ = false;
    return 0;
}

// ---------------------------------------------------------------------------
// Direct access

int Unit::read_direct(std::int64_t rec, std::span<std::byte> out) {
    last_op_ = LastOp::Read;
    last_failed_ = true;
    if (console_ || spec_.access != Access::Direct || !can_read()) return IOS_WRONG_ACCESS;
    if (rec < 1) return IOS_NO_RECORD;
    // A shorter buffer is allowed and receives just the front of the record.
    if (static_cast<std::int64_t>(out.size()) > spec_.recl) return IOS_RECORD_OVERRUN;
    records_ = rec;
    // Records count from 1: with a record length of 80, record 3 starts at byte 160.
    const std::int64_t at = (rec - 1) * spec_.recl;
    std::size_t got = 0;
    // Bytes waiting to be written cover base_ up to, but not including, base_ + len_. With base_
    // 160, len_ 80 and 80-byte records, records 2 and 4 lie outside and are read directly; record
    // 3 overlaps and takes the path through seek_raw.
    if (mode_ == Mode::Write && (at + static_cast<std::int64_t>(out.size()) <= base_ ||
                                 at >= base_ + static_cast<std::int64_t>(len_))) {
        // The record lies outside the bytes waiting in the buffer: they stay
        // there, and the record comes from the file as it is.
        if (int e = pread_at(at, out.data(), out.size(), got)) return e;
        if (got != out.size()) return IOS_NO_RECORD;
        last_failed_ = false;
        return 0;
    }
    if (int e = seek_raw(at)) return e;
    if (int e = read_bytes(out.data(), out.size(), got)) return e;
    if (got != out.size()) return IOS_NO_RECORD;
    last_failed_ = false;
    return 0;
}

int Unit::write_direct(std::int64_t rec, std::span<const std::byte> data) {
    last_op_ = LastOp::Write;
    last_failed_ = true;
    if (console_ || spec_.access != Access::Direct || !can_write()) return IOS_WRONG_ACCESS;
    if (rec < 1) return IOS_NO_RECORD;
    if (static_cast<std::int64_t>(data.size()) > spec_.recl) return IOS_RECORD_OVERRUN;
    records_ = rec;
    written_ = true;
    if (int e = seek_write((rec - 1) * spec_.recl)) return e;
    if (int e = write_bytes(data.data(), data.size())) return e;
    const std::byte pad = spec_.form == Form::Formatted ? std::byte{' '} : std::byte{0};
    // The rest of the record is filled, so 72 bytes in an 80-byte record get 8 pad bytes. The
    // length check above keeps this subtraction from wrapping.
    if (int e = write_fill(pad, static_cast<std::size_t>(spec_.recl) - data.size())) return e;
    last_failed_ = false;
    return 0;
}

// Writes consecutive whole records in one transfer, starting at rec. Nothing is padded, so data
// must be an exact multiple of the record length.
int Unit::write_direct_records(std::int64_t rec, std::span<const std::byte> data) {
    last_op_ = LastOp::Write;
    last_failed_ = true;
    if (console_ || spec_.access != Access::Direct || !can_write()) return IOS_WRONG_ACCESS;
    if (rec < 1) return IOS_NO_RECORD;
    const auto recl = static_cast<std::size_t>(spec_.recl);
    // Zero is tested first because the remainder by zero is undefined.
    if (recl == 0 || data.size() % recl != 0) return IOS_RECORD_OVERRUN;
    // Empty data succeeds without moving the position or changing records_ and written_.
    if (data.empty()) {
        last_failed_ = false;
        return 0;
    }
    // The number of the last record written: 240 bytes from record 5 at length 80 give 5 + 3 - 1 =
    // 7.
    records_ = rec + static_cast<std::int64_t>(data.size() / recl) - 1;
    written_ = true;
    if (int e = seek_write((rec - 1) * spec_.recl)) return e;
    if (int e = write_bytes(data.data(), data.size())) return e;
    last_failed_ = false;
    return 0;
}

// On success text holds the full record length, trailing padding included; on failure it keeps its
// old content. The clamp to zero keeps a negative length from becoming a huge allocation.
int Unit::read_direct_text(std::int64_t rec, std::string& text) {
    std::vector<std::byte> tmp(static_cast<std::size_t>(std::max<std::int64_t>(spec_.recl, 0)));
    int e = read_direct(rec, tmp);
    if (e == 0) text.assign(reinterpret_cast<const char*>(tmp.data()), tmp.size());
    return e;
}

// Text shorter than the record is padded by write_direct, with blanks on a formatted unit.
int Unit::write_direct_text(std::int64_t rec, std::string_view text) {
    return write_direct(rec, std::as_bytes(std::span<const char>(text.data(), text.size())));
}

// ---------------------------------------------------------------------------
// Stream access

int Unit::stream_read(std::span<std::byte> out) {
    last_op_ = LastOp::Read;
    last_failed_ = true;
    if (console_ || spec_.access != Access::Stream || !can_read()) return IOS_WRONG_ACCESS;
    const std::int64_t start = tell();
    std::size_t got = 0;
    if (int e = read_bytes(out.data(), out.size(), got)) return e;
    // A partial read counts as end of file and returns to the starting position, so the remaining
    // bytes can be read again with a smaller request.
    if (got != out.size()) {
        seek_raw(start);
        return IOS_EOF;
    }
    last_failed_ = false;
    return 0;
}

int Unit::stream_write(std::span<const std::byte> data) {
    last_op_ = LastOp::Write;
    last_failed_ = true;
    if (console_ || spec_.access != Access::Stream || !can_write()) return IOS_WRONG_ACCESS;
    written_ = true;
    if (int e = write_bytes(data.data(), data.size())) return e;
    last_failed_ = false;
    return 0;
}

// Same checks and state as stream_write, but the bytes go out by write_bytes_through.
int Unit::stream_write_through(std::span<const std::byte> data) {
    last_op_ = LastOp::Write;
    last_failed_ = true;
    if (console_ || spec_.access != Access::Stream || !can_write()) return IOS_WRONG_ACCESS;
    written_ = true;
    if (int e = write_bytes_through(data.data(), data.size())) return e;
    last_failed_ = false;
    return 0;
}

// pos is a byte offset counted from 0. The read right is checked in stream_read, after the move.
int Unit::stream_read_at(std::int64_t pos, std::span<std::byte> out) {
    if (console_ || spec_.access != Access::Stream) return IOS_WRONG_ACCESS;
    if (pos < 0) return EINVAL;
    if (int e = seek_raw(pos)) return e;
    return stream_read(out);
}

int Unit::stream_write_at(std::int64_t pos, std::span<const std::byte> data) {
    if (console_ || spec_.access != Access::Stream) return IOS_WRONG_ACCESS;
    // A negative offset gives the system's EINVAL, not one of the IOS_ codes.
    if (pos < 0) return EINVAL;
    if (int e = seek_raw(pos)) return e;
    return stream_write(data);
}

}  // namespace fio
