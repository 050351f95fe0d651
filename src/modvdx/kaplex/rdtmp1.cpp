#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "fio_units.hpp"
#include "kaplex.hpp"
#include "kaplex_data.hpp"

namespace kaplex {

Tmp1State& tmp1state() {
    static Tmp1State s;
    return s;
}

void write_tmp_record(int unit, int rec, const std::array<double, 16>& w, int link) {
    std::array<std::byte, RECL> bytes{};
    std::memcpy(bytes.data(), w.data(), RECBYTES);
    const std::int32_t l = link;
    std::memcpy(bytes.data() + RECBYTES, &l, 4);
    if (const int ios = fio::unit(unit).write_direct(rec, bytes); ios != 0) fio::fatal(unit, ios);
}

}  // namespace kaplex

namespace {

using kaplex::ColBuf;
using kaplex::RECBYTES;
using kaplex::Tmp1State;

// Stream positions are 4-byte integers in the file: a record whose last
// byte lies beyond them cannot be chained to.
constexpr int kLastRecord = 2147483647 / RECBYTES + 1;

int new_record(Tmp1State& s) {
    if (s.last_rec >= kLastRecord) FATALERR("RDTMP1", "too many values for temporary file " + s.name + " (2 GiB)");
    return ++s.last_rec;
}

void write_buffer(const Tmp1State& s, const ColBuf& b, int link) {
    kaplex::write_tmp_record(s.unit, b.rec, b.w, link);
}

void round_fill(ColBuf& b) { b.fill = (b.fill + 7) / 8 * 8; }

void put_word(Tmp1State& s, ColBuf& b, double v) {
    if (b.fill >= RECBYTES) {
        const int next = new_record(s);
        write_buffer(s, b, (next - 1) * RECBYTES);
        b.rec = next;
        b.fill = 0;
        b.w.fill(0.0);
    }
    b.w[static_cast<std::size_t>(b.fill / 8)] = v;
    b.fill += 8;
}

// The characters between the quotes of the current string token, then 0.
void put_string(Tmp1State& s, ColBuf& b) {
    const kaplex::LexState& lx = kaplex::lexstate();
    for (int i = lx.cur.start + 1; i <= lx.cur.end - 1; ++i)
        put_word(s, b, static_cast<double>(static_cast<unsigned char>(lx.rec[static_cast<std::size_t>(i)])));
    put_word(s, b, 0.0);
}

void write_value(Tmp1State& s, int repeat) {
    if (s.ncol < 1) return;
    const kaplex::LexState& lx = kaplex::lexstate();
    s.cur = s.cur % s.ncol + 1;
    ColBuf& b = s.col[static_cast<std::size_t>(s.cur)];
    round_fill(b);
    const char type = lx.cur.type;
    put_word(s, b, type == '-' ? -static_cast<double>(repeat) : static_cast<double>(repeat));
    switch (type) {
    case '-': break;
    case 'I': put_word(s, b, static_cast<double>(lx.cur.ival)); break;
    case 'F': put_word(s, b, lx.cur.rval); break;
    case 'L': put_word(s, b, lx.cur.lval ? 1.0 : -1.0); break;
    case 'T': put_word(s, b, lx.cur.tval); break;
    case 'C': put_string(s, b); break;
    default: FATALERR("RDTMP1", "illegal variable type");
    }
}

}  // namespace

void RDTMP1(int ITASK, int& IARG, std::string_view CARG) {
    Tmp1State& s = kaplex::tmp1state();
    // After the first error the file is refused: nothing more is written.
    const bool quiet = kaplex::errstate().nerr > 0;
    switch (ITASK) {
    case 1:
        FOPENG(IARG, CARG, "NEW", "UD", kaplex::RECL, "DEL");
        s.unit = IARG;
        s.name = std::string(kaplex::trimmed(CARG));
        s.last_rec = 2;
        s.col[1] = ColBuf{};
        s.col[1].rec = 2;
        s.ncol = s.cur = 0;
        break;
    case 2:
        if (s.last_task != 1 && s.last_task != 8) FATALERR("RDTMP1", "Internal_1");
        s.ncol = 0;
        break;
    case 4:
        IARG = 0;
        if (quiet) break;
        if (++s.ncol > 100) FATALERR("RDTMP1", "Internal_2");
        s.cur = s.ncol;
        if (s.ncol == 1) {
            ColBuf& b = s.col[1];
            round_fill(b);
            if (b.fill >= RECBYTES) {
                write_buffer(s, b, 0);
                b = ColBuf{};
                b.rec = new_record(s);
            }
            IARG = (b.rec - 1) * RECBYTES + b.fill;
        } else {
            ColBuf& b = s.col[static_cast<std::size_t>(s.ncol)];
            b = ColBuf{};
            b.rec = new_record(s);
            IARG = (b.rec - 1) * RECBYTES;
        }
        break;
    case 6:
        if (!quiet) write_value(s, IARG);
        break;
    case 7:
        if (quiet) break;
        if (kaplex::lexstate().cur.type != 'C') FATALERR("RDTMP1", "Internal_3");
        if (s.cur >= 1) {
            ColBuf& b = s.col[static_cast<std::size_t>(s.cur)];
            b.fill -= 8;  // over the 0 that closed the string
            put_string(s, b);
        }
        break;
    case 8:
        if (quiet) break;
        if (s.col[1].rec != s.last_rec) write_buffer(s, s.col[1], 0);
        for (int c = 2; c <= s.ncol; ++c) {
            ColBuf& b = s.col[static_cast<std::size_t>(c)];
            if (b.rec != s.last_rec)
                write_buffer(s, b, 0);
            else
                s.col[1] = b;
        }
        break;
    case 9: {
        if (s.last_task != 8) FATALERR("RDTMP1", "Internal_4");
        if (quiet) {
            fio::close(s.unit, true);
            break;
        }
        write_buffer(s, s.col[1], 0);
        std::array<double, 16> head{};
        const std::array<std::int32_t, 3> h{s.last_rec, RECBYTES, 4};
        std::memcpy(head.data(), h.data(), sizeof h);
        kaplex::write_tmp_record(s.unit, 1, head, 0);
        break;
    }
    default: FATALERR("RDTMP1", "Internal_5");
    }
    s.last_task = ITASK;
}
