// The checks of the entry lines of a run file's blocks.
#include "rf2gv_entry.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "fio_format.hpp"
#include "rf2gv_internal.hpp"
#include "rf2gv_zor_conv.hpp"
#include "vesk_utl_path.hpp"
#include "vesk_utl_str.hpp"

namespace ZOR_RF2GV {

namespace RF = RF2GV_MODULE;

using rf2gv_detail::trim;

namespace {

// What an entry line is of, for its messages: "module TRANSMISSIVITY (KDW)".
std::string entry_owner(int IKIND, int J) {
    Row& r = IKIND == 0 ? S().mdl(J) : S().pck(J);
    return std::string(IKIND == 0 ? "module " : "package ") + trim(r.NAME) + " (" + trim(r.KEY) + ")";
}

bool has_data_extension(const std::string& word) {
    for (const char* ext : {"vgf", "vpf", "gen"}) {
        if (VESK_UTL::VESK_UTL_HAS_EXT(word, ext)) return true;
    }
    return false;
}

}  // namespace

// A number of a message as a user writes it.
std::string run_file_number(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
}

// The items of a line as list-directed input separates them: blanks and
// commas, a quoted item kept whole; nothing between two commas is an item
// too (a null value).
std::vector<std::string> run_file_items(const std::string& line) {
    std::vector<std::string> items;
    std::size_t i = 0;
    const std::size_t n = line.size();
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (i < n) {
        while (i < n && blank(line[i])) ++i;
        if (i >= n) break;
        std::string item;
        if (line[i] == '\'' || line[i] == '"') {
            const char q = line[i];
            const std::size_t end = line.find(q, i + 1);
            item = line.substr(i, end == std::string::npos ? std::string::npos : end + 1 - i);
            i = end == std::string::npos ? n : end + 1;
        } else {
            while (i < n && line[i] != ',' && !blank(line[i])) item += line[i++];
        }
        items.push_back(item);
        while (i < n && blank(line[i])) ++i;
        if (i < n && line[i] == ',') ++i;
    }
    return items;
}

// A leading item that does not read: named with its value as written.
void refuse_leading_items(const std::string& line, int leading, bool layer_first, int IKIND, int J) {
    const std::vector<std::string> items = run_file_items(line);
    static const char* const kWhat[3] = {"layer", "factor", "addition"};
    const std::string head = "Expected to read more on line: [" + trim(line) + "] of " + entry_owner(IKIND, J) + ": ";
    for (int k = 0; k < leading; ++k) {
        const int what = layer_first ? k : k + 1;
        if (static_cast<std::size_t>(k) >= items.size()) {
            RFERROR(head + "it holds " + std::to_string(items.size()) + " values and lacks its " + kWhat[what]);
        }
        int i = 0;
        double d = 0.0;
        const std::string& item = items[static_cast<std::size_t>(k)];
        const bool ok = what == 0 ? fio::read_list(item, {&i}) == 0 : fio::read_list(item, {&d}) == 0;
        if (!ok) RFERROR(head + "the " + kWhat[what] + " \"" + item + "\" is no " + (what == 0 ? "integer" : "number"));
    }
}

// The checks of a parsed line of an active module or package: NEED items,
// a factor and addition the model's single-precision numbers hold, and a
// value word that is such a number or names a file of values (FILES_TYPED:
// a raster, point or line file; a segment file may have any name).
void check_entry(const std::string& line, std::size_t need, bool files_typed, int IKIND, int J, const Entry& e) {
    const std::vector<std::string> items = run_file_items(line);
    const std::string owner = entry_owner(IKIND, J);
    if (items.size() < need) {
        const char* wanted = need == 4 ? "the layer, a factor, an addition and a value or a file"
                            : need == 3 ? "a factor, an addition and a value or a file"
                                        : "the layer and a file";
        RFERROR("Expected to read more on line: [" + trim(line) + "] of " + owner + ": it holds " +
                std::to_string(items.size()) + " values where " + std::to_string(need) + " belong, " + wanted);
    }
    constexpr double kLargest = std::numeric_limits<float>::max();
    const std::string of = " of the entry for layer " + std::to_string(e.ILAY) + " of " + owner;
    const std::array<std::pair<const char*, double>, 2> parts{{{"factor", e.FCT}, {"addition", e.IMP}}};
    for (const auto& [what, v] : parts) {
        if (!(std::fabs(v) <= kLargest)) {
            RFERROR("ERROR the " + std::string(what) + " " + run_file_number(v) + of +
                    " is beyond the numbers of the model (at most 3.4E+38 in size)");
        }
    }
    const std::string word = trim(e.WORD);
    if (e.IOS == 0) {
        const double v = e.CNST * e.FCT + e.IMP;
        if (!std::isfinite(e.CNST)) RFERROR("ERROR the value \"" + word + "\"" + of + " is no number");
        const std::string as_used =
            e.FCT == 1.0 && e.IMP == 0.0 ? std::string() : " (" + run_file_number(v) + " with its factor and addition)";
        if (!(std::fabs(v) <= kLargest)) {
            RFERROR("ERROR the value \"" + word + "\"" + of + as_used +
                    " is beyond the numbers of the model (at most 3.4E+38 in size)");
        }
        // Boundary codes are integers: 1.5 would be cut to 1 without a word.
        if (IKIND == 0 && J == BND && (std::trunc(v) != v || std::fabs(v) > 2147483647.0)) {
            RFERROR("ERROR the value \"" + word + "\"" + of + as_used + " is no integer, which a boundary code is");
        }
        return;
    }
    if (files_typed && !has_data_extension(word)) {
        RFERROR("ERROR the value \"" + word + "\"" + of +
                " is no number, and no file of values (a raster .vgf, points .vpf or lines .gen)");
    }
}


void ModuleLayers::take(int J, int topic, int ilay, int line) {
    switch (J) {
        case BND: case SHD: case KDW: case VCW: case STO: case ANI: case TOP: case BOT: case CON: case KHV:
        case KVV: case KVA:
            break;
        default:
            return;  // barriers, systems and the rest: a layer may come more than once
    }
    const auto [it, fresh] = at_.try_emplace({topic, ilay}, line);
    if (fresh) return;
    RFERROR("ERROR layer " + std::to_string(ilay) + " of " + entry_owner(0, J) + " is given twice, at lines " +
            std::to_string(it->second) + " and " + std::to_string(line) + ": each layer has one line");
}

namespace {

// The first of layers 1..LAST of RECORDS that no line of the active module
// J gave stops the run at the module's block.
void require_layers(int J, const std::vector<RF::ARRREAD>& records, int last) {
    Settings& s = S();
    if (!s.mact(J)) return;
    std::string given;
    int missing = 0;
    for (int k = 1; k <= last && static_cast<std::size_t>(k) <= records.size(); ++k) {
        if (records[static_cast<std::size_t>(k - 1)].ILAY != 0) {
            given += (given.empty() ? "" : ", ") + std::to_string(k);
        } else if (missing == 0) {
            missing = k;
        }
    }
    if (missing == 0) return;
    RFERROR_AT("ERROR " + entry_owner(0, J) + " gives no line for layer " + std::to_string(missing) + " of the " +
                   std::to_string(last) + " layers it needs a line for" +
                   (given.empty() ? std::string(" (it gives none)") : " (it gives layer " + given + ")"),
               s.mdl(J).LINE);
}

}  // namespace

void check_layers_given() {
    Settings& s = S();
    RF::Module& m = RF::M();
    const int nlay = s.NLAY;
    require_layers(BND, m.BAS.IBOUND, nlay);
    require_layers(SHD, m.BAS.STRT, nlay);
    require_layers(TOP, m.DIS.TOP, nlay);
    require_layers(BOT, m.DIS.BOT, nlay);
    bool transient = false;
    for (const RF::DISPER& p : m.DIS.PER) transient = transient || trim(p.SSTR) == "TR";
    if (transient) require_layers(STO, m.BCF.STO, nlay);
    if (m.BCF.LLPF) {
        require_layers(KHV, m.BCF.KHV, nlay);
        // Creep subsidence takes no confining beds, whose conductivities
        // the writer refuses.
        if (!s.mact(SCR)) require_layers(KVV, m.BCF.KVV, nlay - 1);
    } else {
        require_layers(KDW, m.BCF.KDW, nlay);
        require_layers(VCW, m.BCF.VCW, nlay - 1);
    }
}

}  // namespace ZOR_RF2GV
