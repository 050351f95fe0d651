#pragma once
// The records of area_svat.inp, which three start-up readers go through: the
// count of the SVATs (READNX), their attributes (VDX1DFLUSE) and their meteo
// stations and factors (READMETESTAT). A start-up reads them once and keeps
// them for the others.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fio_units.hpp"

namespace vdx {

struct AreaSvatRecords {
    std::string text;                // the records one after the other
    std::vector<std::size_t> start;  // where each record starts, and one entry past the last
    std::vector<std::int32_t> svat;  // the SVAT number of each record (columns 1-10)
    // What ended the reading after the last record: the record that follows
    // has no integer SVAT number (bad_svat), or else the status of its read,
    // IOS_EOF or the error.
    bool bad_svat = false;
    int end = 0;

    std::size_t size() const { return svat.size(); }
    std::string_view record(std::size_t i) const {
        return std::string_view(text).substr(start[i], start[i + 1] - start[i]);
    }
    // Record i as a text of w columns (cut or padded with blanks) in line.
    void text_of(std::size_t i, std::size_t w, std::string& line) const {
        const std::string_view r = record(i);
        const std::size_t n = std::min(r.size(), w);
        line.resize(w);
        std::memcpy(line.data(), r.data(), n);
        std::memset(line.data() + n, ' ', w - n);
    }
};

// The records of area_svat.inp open on `in` at its start, up to its end, its
// first unreadable record or its first record without an SVAT number. While a start-up keeps them, the first call
// reads them and the later ones hand them on without reading `in`.
const AreaSvatRecords& area_svat_records(fio::Unit& in);

// From the first to the second call, area_svat.inp is read once.
void keep_area_svat_records();
void drop_area_svat_records();

}  // namespace vdx
