/*
 * Keeps up to ten named integer arrays in scratch files, one four-byte record per element. Task 1
 * writes an element and opens the array's unit on first use, task 2 reads one back, and task 3
 * closes the unit and frees the slot. The shared table ties names to units, so a name has to be
 * written before it can be read.
 */
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "fio_units.hpp"
#include "kaplex.hpp"
#include "kaplex_data.hpp"

namespace kaplex {

std::array<SwapArray, 10>& swaparrays() {
    static std::array<SwapArray, 10> a;
    return a;
}

}  // namespace kaplex

namespace {

void swap_io(int unit, int rec, std::int32_t& v, bool write) {
    auto bytes = std::as_writable_bytes(std::span<std::int32_t, 1>(&v, 1));
    const int ios = write ? fio::unit(unit).write_direct(rec, bytes) : fio::unit(unit).read_direct(rec, bytes);
    if (ios != 0) fio::fatal(unit, ios);
}

}  // namespace

void SWPI4(int ITASK, std::string_view IANAME, int IUNIT, int ILDEC, int IP, int& IVAL) {
    auto& arrays = kaplex::swaparrays();
    // Names that agree in their first 62 characters share one array.
    const std::string name(kaplex::trimmed(IANAME.substr(0, 62)));
    if (name.empty()) FATALERR("SWPI4", "empty array name");
    kaplex::SwapArray* a = nullptr;
    for (auto& s : arrays)
        if (!s.name.empty() && s.name == name) a = &s;
    if (ITASK == 1) {
        if (a == nullptr) {
            // Unit and declared length count on the first write only; later writes use the stored
            // ones.
            if (ILDEC < 1) FATALERR("SWPI4", "illegal declared length");
            if (IUNIT < 10 || IUNIT > 99) FATALERR("SWPI4", "illegal unit number");
            if (fio::is_open(IUNIT)) FATALERR("SWPI4", "unit is already in use");
            for (auto& s : arrays)
                if (s.name.empty() && a == nullptr) a = &s;
            if (a == nullptr) FATALERR("SWPI4", "internal name array full");
            fio::OpenSpec spec;
            spec.status = fio::Status::Scratch;
            spec.form = fio::Form::Unformatted;
            spec.access = fio::Access::Direct;
            spec.recl = 4;
            if (const int ios = fio::open(IUNIT, "", spec); ios != 0) fio::fatal(IUNIT, ios);
            *a = kaplex::SwapArray{name, IUNIT, ILDEC, 0};
        }
        if (IP <= a->ildec) FATALERR("SWPI4", "pointer less than declared value");
        // Elements up to the declared length have no record: with 100 declared, element 101 is
        // record 1.
        const int rec = IP - a->ildec;
        std::int32_t zero = 0;
        // Zeros fill the gap so that no record up to high is unwritten: with high 3 and record 6,
        // records 4 and 5 get zero.
        for (int r = a->high + 1; r < rec; ++r) swap_io(a->unit, r, zero, true);
        std::int32_t v = IVAL;
        swap_io(a->unit, rec, v, true);
        a->high = std::max(a->high, rec);
    } else if (ITASK == 2) {
        if (a == nullptr) FATALERR("SWPI4", "unknown array name");
        const int rec = IP - a->ildec;
        if (rec < 1) FATALERR("SWPI4", "array index below declared length");
        // Records above high were never written, so the file is not read for them.
        if (rec > a->high) {
            WARNING("SWPI4", "returning uninitialized element");
            IVAL = 0;
            return;
        }
        std::int32_t v = 0;
        swap_io(a->unit, rec, v, false);
        IVAL = v;
    } else if (ITASK == 3) {
        if (a != nullptr) {
            fio::close(a->unit);
            *a = kaplex::SwapArray{};
        }
    } else {
        FATALERR("SWPI4", "illegal itask");
    }
}
