/*
 * Turns edit lists and values into text records through the cached formats and sends them to a
 * string, a log unit or the console. diag_log_unit supplies log units and remembers each in its
 * caller's variable.
 */
#include "vdx1uzio.hpp"

#include <vector>

#include "convt.hpp"
#include "fio_units.hpp"
#include "osd_open.hpp"
#include "tvk_msg.hpp"

namespace vdx {

std::string fmt_text(std::string_view FMT, std::initializer_list<fio::FValue> values) {
    std::vector<std::string> recs;
    fio::write_formatted(fio::cached_format(FMT), std::span<const fio::FValue>(values.begin(), values.size()), recs);
    std::string out;
    // Breaks go only between records: A and B give "A\nB", a single record has none.
    for (std::size_t i = 0; i < recs.size(); ++i) out += (i ? "\n" : "") + recs[i];
    return out;
}

void fmt_unit(int UNIT, std::string_view FMT, std::initializer_list<fio::FValue> values, bool FLUSH) {
    // The 0 that diag_log_unit returns on failure ends here, before any formatting.
    if (UNIT <= 0 || !fio::is_open(UNIT)) return;
    std::vector<std::string> recs;
    fio::write_formatted(fio::cached_format(FMT), std::span<const fio::FValue>(values.begin(), values.size()), recs);
    for (const std::string& r : recs) fio::write_line(UNIT, r);
    if (FLUSH) fio::unit(UNIT).flush();
}

void fmt_con(std::string_view FMT, std::initializer_list<fio::FValue> values) {
    std::vector<std::string> recs;
    fio::write_formatted(fio::cached_format(FMT), std::span<const fio::FValue>(values.begin(), values.size()), recs);
    for (const std::string& r : recs) con_line(r);
}

int diag_log_unit(int& unit, const std::string& name, const std::string& first_line) {
    if (unit > 0 && fio::is_open(unit)) return unit;
    // Cleared before the attempts below, so after a failure the caller holds 0 and the next call
    // tries again.
    unit = 0;
    const int u = IGETUNIT(1001, 10000);
    if (u <= 0) return 0;
    if (OSD_OPEN2(u, 1, "./vdx/info/" + name, "REPLACE,FORMATTED,SEQUENTIAL") != 0) return 0;
    unit = u;
    // A log, which a restore leaves as it is (opened at the first error, it
    // may not have been open at the save either).
    fio::unit(u).leave_group();
    fio::write_line(unit, first_line);
    return unit;
}

}  // namespace vdx
