// Data left unread at the end of a package file: a line doubled or a count
// one short reads as a valid model, and what shows the slip is the line the
// readers never came to. A run that ends normally says so, once per file.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fio_units.hpp"
#include "gv2005_comp.hpp"
#include "gwf2bas7zor.hpp"
#include "listing_out.hpp"
#include "text_fields.hpp"

namespace {

// The first line after the read position that is no comment and not blank,
// with its line number; 0 when there is none. The position is kept.
long long first_unread_line(fio::Unit& u, std::string& text) {
    const std::int64_t at = u.tell();
    if (at < 0) return 0;
    long long found = 0;
    std::string rec;
    while (u.read_record(rec) == 0) {
        if (rec.find_first_not_of(" \t\r") == std::string::npos || rec[0] == '#') continue;
        found = u.record_number();
        text = text_fields::trim(rec);
        break;
    }
    u.seek(at);
    return found;
}

bool is_text_input(const fio::Unit& u) {
    return !u.is_console() && u.form() == fio::Form::Formatted && u.access() == fio::Access::Sequential &&
           u.action() == fio::Action::Read;
}

}  // namespace

namespace gv2005_comp {

void warn_unread_input(const GLOBAL::GLOBAL_DATA& G) {
    if (!G.IPKUNIT.allocated()) return;
    std::vector<int> seen;
    for (const int unit : G.IPKUNIT) {
        if (unit <= 0 || std::find(seen.begin(), seen.end(), unit) != seen.end()) continue;
        seen.push_back(unit);
        fio::Unit* u = fio::find_unit(unit);
        if (u == nullptr || !is_text_input(*u)) continue;
        std::string text;
        const long long line = first_unread_line(*u, text);
        if (line == 0) continue;
        if (text.size() > 60) text = text.substr(0, 57) + "...";
        const std::string msg = " WARNING: file " + u->name() + " holds data after the last record read, from line " +
                                std::to_string(line) + " (\"" + text + "\"): it is not read";
        listing_out::line(G.IOUT, "");
        listing_out::line(G.IOUT, msg);
        listing_out::master(msg);
    }
}

}  // namespace gv2005_comp
