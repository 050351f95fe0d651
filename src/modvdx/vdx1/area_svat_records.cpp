/*
 * Reads the records into one string, with their start positions and SVAT numbers beside it, and
 * hands out a reference to one store per process. Without keeping, each call reads the unit again
 * and overwrites what earlier references show.
 */
#include "area_svat_records.hpp"

#include "fio_format.hpp"

namespace vdx {

namespace {

struct Store {
    bool keep = false;
    bool filled = false;
    AreaSvatRecords r;
};

Store& store() {
    static Store s;
    return s;
}

void read_all(fio::Unit& in, AreaSvatRecords& r) {
    r = AreaSvatRecords{};
    // One allocation for the text of a file that is read to its end.
    if (std::int64_t bytes = 0; in.size(bytes) == 0 && bytes > 0) r.text.reserve(static_cast<std::size_t>(bytes));
    r.start.push_back(0);
    std::string line;
    for (;;) {
        const int e = in.read_record(line);
        if (e != 0) {
            r.end = e;
            return;
        }
        std::int32_t s = 0;
        if (!fio::read_int_fields(line, 10, {&s, 1})) {
            r.bad_svat = true;
            return;
        }
        r.text += line;
        // The end of one record is the start of the next: records of 12 and 15 characters leave 0,
        // 12, 27.
        r.start.push_back(r.text.size());
        r.svat.push_back(s);
    }
}

}  // namespace

const AreaSvatRecords& area_svat_records(fio::Unit& in) {
    Store& s = store();
    if (!(s.keep && s.filled)) {
        read_all(in, s.r);
        // Stays false without keeping, so the next call reads again.
        s.filled = s.keep;
    }
    return s.r;
}

void keep_area_svat_records() {
    drop_area_svat_records();
    store().keep = true;
}

void drop_area_svat_records() {
    Store& s = store();
    s.keep = false;
    s.filled = false;
    s.r = AreaSvatRecords{};
}

}  // namespace vdx
