#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "fio_units.hpp"
#include "kaplex.hpp"
#include "kaplex_data.hpp"

namespace kaplex {

void damaged_tmp(int unit, std::string_view what) {
    FATALERR("RDDATA", "temporary file " + fio::unit_name(unit) + " is damaged: " + std::string(what));
}

namespace {

using Record = std::array<std::byte, RECL>;

void read_record(int unit, int rec, Record& r) {
    if (fio::unit(unit).read_direct(rec, r) != 0) damaged_tmp(unit, "record " + std::to_string(rec) + " missing");
}

std::int32_t int_at(const Record& r, std::size_t off) {
    std::int32_t v;
    std::memcpy(&v, r.data() + off, 4);
    return v;
}

void put_int(Record& r, std::size_t off, std::int32_t v) { std::memcpy(r.data() + off, &v, 4); }

void write_record(int unit, int rec, const Record& r) {
    if (const int ios = fio::unit(unit).write_direct(rec, r); ios != 0) fio::fatal(unit, ios);
}

}  // namespace

TmpHeader read_tmp_header(int unit) {
    Record r;
    read_record(unit, 1, r);
    TmpHeader h{int_at(r, 0), int_at(r, 4), int_at(r, 8), int_at(r, 12), int_at(r, 16)};
    std::int64_t bytes = 0;
    fio::unit(unit).size(bytes);
    // A header written by another program, or a file cut short, is not
    // trusted with the positions it would lead to.
    if (h.bytes != RECBYTES || h.intsize != 4 || h.nrec < 2 || static_cast<std::int64_t>(h.nrec) * RECL > bytes)
        damaged_tmp(unit, "header");
    return h;
}

}  // namespace kaplex

void RDTMP2(int ITASK, int IUNIT, std::span<std::string> NAMES, std::span<char> TYPES, std::span<char> SHAPES,
            std::span<int> IARRAY, std::span<int> IPOINT, int& NNAME, int& NSETS) {
    using kaplex::NAMLEN;
    using kaplex::RECBYTES;
    constexpr std::size_t kEntry = NAMLEN + 2;
    constexpr int kNamesPerRecord = RECBYTES / static_cast<int>(kEntry);
    constexpr int kPairsPerRecord = RECBYTES / 8;
    kaplex::Record rec{};
    if (ITASK == 1) {
        kaplex::read_record(IUNIT, 1, rec);
        const int nrec = kaplex::int_at(rec, 0);
        kaplex::put_int(rec, 12, NNAME);
        kaplex::put_int(rec, 16, NSETS);
        kaplex::write_record(IUNIT, 1, rec);
        int r = nrec + 1;
        for (int k = 0; k < NNAME; k += kNamesPerRecord) {
            rec.fill(std::byte{' '});
            for (int j = 0; j < kNamesPerRecord && k + j < NNAME; ++j) {
                const std::size_t i = static_cast<std::size_t>(k + j);
                std::byte* p = rec.data() + static_cast<std::size_t>(j) * kEntry;
                p[0] = static_cast<std::byte>(TYPES[i]);
                p[1] = static_cast<std::byte>(SHAPES[i]);
                const std::string name = kaplex::fixed(NAMES[i], NAMLEN);
                std::memcpy(p + 2, name.data(), NAMLEN);
            }
            kaplex::write_record(IUNIT, r++, rec);
        }
        const int nocc = NNAME * NSETS;
        for (int k = 0; k < nocc; k += kPairsPerRecord) {
            rec.fill(std::byte{0});
            for (int j = 0; j < kPairsPerRecord && k + j < nocc; ++j) {
                const std::size_t i = static_cast<std::size_t>(k + j);
                kaplex::put_int(rec, static_cast<std::size_t>(8 * j), IARRAY[i]);
                kaplex::put_int(rec, static_cast<std::size_t>(8 * j + 4), IPOINT[i]);
            }
            kaplex::write_record(IUNIT, r++, rec);
        }
    } else if (ITASK == 2) {
        const kaplex::TmpHeader h = kaplex::read_tmp_header(IUNIT);
        if (h.nname < 0 || static_cast<std::size_t>(h.nname) > std::min({NAMES.size(), TYPES.size(), SHAPES.size()}) ||
            h.nsets < (h.nname > 0 ? 1 : 0) ||
            static_cast<std::int64_t>(h.nname) * h.nsets > static_cast<std::int64_t>(std::min(IARRAY.size(), IPOINT.size())))
            kaplex::damaged_tmp(IUNIT, "number of names or sets");
        NNAME = h.nname;
        NSETS = h.nsets;
        int r = h.nrec + 1;
        for (int k = 0; k < NNAME; k += kNamesPerRecord) {
            kaplex::read_record(IUNIT, r++, rec);
            for (int j = 0; j < kNamesPerRecord && k + j < NNAME; ++j) {
                const std::size_t i = static_cast<std::size_t>(k + j);
                const char* p = reinterpret_cast<const char*>(rec.data()) + static_cast<std::size_t>(j) * kEntry;
                TYPES[i] = p[0];
                SHAPES[i] = p[1];
                NAMES[i] = std::string(kaplex::trimmed(std::string_view(p + 2, NAMLEN)));
                if (std::string_view("CIFLT-").find(TYPES[i]) == std::string_view::npos ||
                    (SHAPES[i] != 's' && SHAPES[i] != 'a'))
                    kaplex::damaged_tmp(IUNIT, "letters of name " + NAMES[i]);
            }
        }
        const int nocc = NNAME * NSETS;
        const std::int64_t end = static_cast<std::int64_t>(h.nrec) * RECBYTES;
        for (int k = 0; k < nocc; k += kPairsPerRecord) {
            kaplex::read_record(IUNIT, r++, rec);
            for (int j = 0; j < kPairsPerRecord && k + j < nocc; ++j) {
                const std::size_t i = static_cast<std::size_t>(k + j);
                IARRAY[i] = kaplex::int_at(rec, static_cast<std::size_t>(8 * j));
                IPOINT[i] = kaplex::int_at(rec, static_cast<std::size_t>(8 * j + 4));
                if (IARRAY[i] < 0 || IPOINT[i] < RECBYTES || IPOINT[i] >= end)
                    kaplex::damaged_tmp(IUNIT, "count or position of a value stream");
            }
        }
    } else {
        FATALERR("RDTMP2", "illegal ITASK value");
    }
}
