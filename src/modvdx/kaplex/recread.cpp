#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "fio_units.hpp"
#include "kaplex.hpp"
#include "kaplex_data.hpp"

// The text of a keyword data file is read as bytes in blocks, whatever the
// line ends of the system that wrote it: a carriage return, a line feed and
// the pair CR LF each end one record, so the line numbers of the error
// report agree for all three.
namespace {

constexpr std::size_t kBlock = 1024;

struct ReaderState {
    bool initialised = false;
    bool closed = true;
    int unit = 0;
    std::array<char, kBlock> block{};
    std::size_t pos = 0;    // next byte of the block
    std::size_t valid = 0;  // bytes of the block
    std::int64_t offset = 0;  // of the next block in the file
    std::int64_t size = 0;
    bool eof_seen = false;
    bool after_cr = false;  // a line feed now is the second half of CR LF
};

ReaderState& reader() {
    static ReaderState r;
    return r;
}

}  // namespace

void RECREAD_INIT(int IUNIT, std::string_view FILNAM) {
    // The checked open reports a missing or unreadable file; the byte stream
    // is then opened on the same unit.
    FOPENS(IUNIT, FILNAM, "RDO", " ");
    const std::string name = fio::unit_name(IUNIT);
    fio::close(IUNIT);
    fio::OpenSpec spec;
    spec.status = fio::Status::Old;
    spec.form = fio::Form::Unformatted;
    spec.access = fio::Access::Stream;
    spec.action = fio::Action::Read;
    if (const int ios = fio::open(IUNIT, name, spec); ios != 0) fio::fatal(IUNIT, ios);
    ReaderState& r = reader();
    r = ReaderState{};
    r.unit = IUNIT;
    if (const int ios = fio::unit(IUNIT).size(r.size); ios != 0) fio::fatal(IUNIT, ios);
    r.initialised = true;
    r.closed = false;
}

void RECREAD(std::string& RECORD, int MAXLEN, int& LENGTH, bool& ENDF, bool& TRUNC) {
    ReaderState& r = reader();
    if (!r.initialised) FATALERR("RECREAD", "system not initialized");
    LENGTH = 0;
    ENDF = false;
    TRUNC = false;
    RECORD.clear();
    const std::size_t maxlen = static_cast<std::size_t>(std::max(MAXLEN, 0));
    std::size_t full = 0;     // characters of the record so far
    std::size_t nonblank = 0; // up to its last non-blank one
    bool any = false;
    for (;;) {
        if (r.pos == r.valid) {
            if (r.eof_seen) {
                if (any) break;  // a last record without an end
                fio::close(r.unit);
                r.closed = true;
                r.initialised = false;
                ENDF = true;
                return;
            }
            const std::int64_t left = r.size - r.offset;
            const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(left, kBlock));
            if (n > 0) {
                if (const int ios = fio::unit(r.unit).stream_read_at(
                        r.offset, std::as_writable_bytes(std::span<char>(r.block.data(), n)));
                    ios != 0)
                    fio::fatal(r.unit, ios);
            }
            const bool first_block = r.offset == 0;
            r.offset += static_cast<std::int64_t>(n);
            r.pos = 0;
            r.valid = n;
            // A byte-order mark before the first record belongs to no record.
            const std::string_view bom = fio::kByteOrderMark;
            if (first_block && std::string_view(r.block.data(), n).starts_with(bom)) r.pos = bom.size();
            if (n < kBlock || r.offset >= r.size) r.eof_seen = true;
            continue;
        }
        const char c = r.block[r.pos++];
        if (r.after_cr) {
            r.after_cr = false;
            if (c == '\n') continue;
        }
        if (c == '\r') {
            r.after_cr = true;
            break;
        }
        if (c == '\n') break;
        any = true;
        ++full;
        if (full <= maxlen) RECORD.push_back(c);
        if (c != ' ') nonblank = full;
    }
    LENGTH = static_cast<int>(std::min(nonblank, maxlen));
    TRUNC = nonblank > maxlen;
    RECORD.resize(static_cast<std::size_t>(LENGTH));
}

void RECREAD_TERM() {
    ReaderState& r = reader();
    if (!r.closed) fio::close(r.unit);
    r.closed = true;
    r.initialised = false;
}
