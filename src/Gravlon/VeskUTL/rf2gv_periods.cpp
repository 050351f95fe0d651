// The checks of a run file's stress-period headings: a heading that does not
// read, a date that is none or comes before the one of the period before,
// and periods beyond the count of line 2.
#include <cstdint>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "rf2gv_entry.hpp"
#include "rf2gv_internal.hpp"
#include "rf2gv_zor.hpp"
#include "vesk_utl_date.hpp"

namespace ZOR_RF2GV {

namespace {

using rf2gv_detail::trim;

bool all_digits(const std::string& t) {
    if (t.empty()) return false;
    for (char c : t) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Whether a line is the heading of period KPER, read or not: its first
// item is KPER, its third a date of eight digits or more, or a name, where
// an entry line has a number (its addition); a block heading has its key in
// brackets.
bool heading_shaped(const std::vector<std::string>& items, int kper) {
    if (items.size() < 3 || items.size() > 5) return false;
    for (const std::string& item : items) {
        if (item.find('(') != std::string::npos) return false;
    }
    int iper = 0;
    if (fio::read_list(items[0], {&iper}) != 0 || iper != kper) return false;
    const std::string& third = items[2];
    if (third.find('.') != std::string::npos) return false;
    double v = 0.0;
    const bool number = fio::read_list(third, {&v}) == 0;
    return !number || (all_digits(third) && third.size() >= 8);
}

// The date as a number that orders dates: yyyymmddhhmmss.
std::int64_t date_key(const std::string& d) {
    std::int64_t k = std::stoll(d.substr(0, 8)) * 1000000;
    if (d.size() >= 14 && all_digits(d.substr(8, 6))) k += std::stoll(d.substr(8, 6));
    return k;
}

// What is wrong with a date yyyymmdd[hhmmss], empty when it is one.
std::string date_fault(const std::string& d) {
    if (d.size() < 8 || !all_digits(d.substr(0, 8))) return "it does not begin with yyyymmdd";
    return VESK_UTL::VESK_UTL_DATEFAULT(date_key(d) / (d.size() >= 14 && all_digits(d.substr(8, 6)) ? 1 : 1000000));
}

}  // namespace

void refuse_broken_heading(const std::string& line, int kper) {
    const std::vector<std::string> items = run_file_items(line);
    if (!heading_shaped(items, kper)) return;
    const std::string of = " of the heading [" + trim(line) + "] of stress period " + std::to_string(kper);
    float delt = 0.0f;
    if (fio::read_list(items[1], {&delt}) != 0)
        RFERROR("ERROR the length \"" + items[1] + "\"" + of + " is no number of days");
    if (items.size() == 3) RFERROR("ERROR the heading [" + trim(line) + "] of stress period " + std::to_string(kper) +
                                   " lacks its save switch");
    int i = 0;
    if (fio::read_list(items[3], {&i}) != 0)
        RFERROR("ERROR the save switch \"" + items[3] + "\"" + of + " is no integer");
    if (items.size() == 5 && fio::read_list(items[4], {&i}) != 0)
        RFERROR("ERROR the subsystem switch \"" + items[4] + "\"" + of + " is no integer");
}

void check_period_date(const std::string& cdate, int kper, std::string& last, int& last_per, bool first) {
    const std::string d = trim(cdate);
    // A later transient period may carry a name for its results instead of
    // a date; a word that begins with a digit is meant as a date.
    if (!first && (d.empty() || d[0] < '0' || d[0] > '9')) return;
    const std::string fault = date_fault(d);
    if (!fault.empty()) {
        RFERROR("ERROR the date \"" + d + "\" of transient stress period " + std::to_string(kper) +
                " is no date yyyymmdd: " + fault);
    }
    if (last_per > 0 && date_key(d) <= date_key(last)) {
        RFERROR("ERROR the date " + d + " of stress period " + std::to_string(kper) + " does not come after " + last +
                ", the date of stress period " + std::to_string(last_per) + ": the periods follow each other in time");
    }
    last = d;
    last_per = kper;
}

void warn_periods_beyond() {
    Settings& s = S();
    std::string line;
    while (READLINE(line)) {
        std::string cdate;
        int iper = 0, isave = 0;
        float delt = 0.0f;
        if (fio::read_list(line, {&iper, &delt, &cdate, &isave}) != 0) continue;
        if (!heading_shaped(run_file_items(line), s.NPER + 1)) continue;
        RFWARNING("the heading of stress period " + std::to_string(iper) + " follows the last of the " +
                      std::to_string(s.NPER) + " stress periods that line 2 gives (NPER): it and the periods after "
                      "it are not read",
                  s.LINENO);
        return;
    }
}

}  // namespace ZOR_RF2GV
