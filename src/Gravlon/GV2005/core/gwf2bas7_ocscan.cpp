// The saves an output-control file asks for over the whole run, found when
// it is set up: the readers of the packages' save units refuse a unit no
// file is open on only where it would be written.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "gwf2bas7_out.hpp"
#include "gwf2bas7zor.hpp"

namespace {

// Upper-cased words of a line, separated by blanks, commas or tabs.
std::string ocscan_upper_word(std::string_view line, std::size_t& at) {
    const auto sep = [](char c) { return c == ' ' || c == ',' || c == '\t'; };
    while (at < line.size() && sep(line[at])) ++at;
    std::string w;
    while (at < line.size() && !sep(line[at])) {
        char c = line[at++];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        w += c;
    }
    return w;
}

void ocscan_words(fio::Unit& u, GWFBASMODULE::GWFBASMODULE_DATA& B) {
    std::string rec;
    while (u.read_record(rec) == 0) {
        std::size_t at = 0;
        if (ocscan_upper_word(rec, at) != "SAVE") continue;
        const std::string what = ocscan_upper_word(rec, at);
        B.OCSAVEBUD = B.OCSAVEBUD || what == "BUDGET";
        B.OCSAVEHEAD = B.OCSAVEHEAD || what == "HEAD";
        B.OCSAVEDDN = B.OCSAVEDDN || what == "DRAWDOWN";
        B.OCSAVEIBD = B.OCSAVEIBD || what == "IBOUND";
    }
}

// The four integers of a record of the numeric form; false when it does
// not read or the file ends.
bool ocscan_four(fio::Unit& u, int ifree, int (&v)[4]) {
    std::string rec;
    if (u.read_record(rec) != 0) return false;
    if (ifree != 0) return fio::read_list(std::string_view(rec).substr(0, std::min<std::size_t>(52, rec.size())),
                                          {&v[0], &v[1], &v[2], &v[3]}) == 0;
    v[0] = v[1] = v[2] = v[3] = 0;
    return fio::read_formatted(rec, fio::cached_format("(4I10)"), {&v[0], &v[1], &v[2], &v[3]}) == 0;
}

// The steps' records of the numeric form: the flags of the step, then no
// layer record (reused flags), one for all layers, or one per layer.
void ocscan_numbers(fio::Unit& u, int ifree, const GLOBAL::GLOBAL_DATA& G, GWFBASMODULE::GWFBASMODULE_DATA& B) {
    for (;;) {
        int v[4] = {0, 0, 0, 0};
        if (!ocscan_four(u, ifree, v)) return;
        B.OCSAVEBUD = B.OCSAVEBUD || v[3] != 0;
        const int incode = v[0];
        const int records = incode < 0 ? 0 : incode == 0 || G.ICROSS != 0 ? 1 : G.NLAY;
        for (int r = 0; r < records; ++r) {
            int f[4] = {0, 0, 0, 0};
            if (!ocscan_four(u, ifree, f)) return;
            B.OCSAVEHEAD = B.OCSAVEHEAD || f[2] != 0;
            B.OCSAVEDDN = B.OCSAVEDDN || f[3] != 0;
        }
    }
}

}  // namespace

void SGWF2BAS7OCSAVES(int INOC, bool WORDS, int IFREE) {
    auto& B = *GWFBASMODULE::g;
    B.OCSAVEBUD = B.OCSAVEHEAD = B.OCSAVEDDN = B.OCSAVEIBD = false;
    if (INOC <= 0 || !fio::is_open(INOC)) return;
    fio::Unit& u = fio::unit(INOC);
    const std::int64_t at = u.tell();
    if (WORDS) {
        ocscan_words(u, B);
    } else {
        ocscan_numbers(u, IFREE, *GLOBAL::g, B);
    }
    // The record count follows the byte position back.
    if (const int e = u.seek(at)) fio::fatal(INOC, e);
}
