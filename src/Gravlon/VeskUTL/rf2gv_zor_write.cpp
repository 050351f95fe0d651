// Model input writers, one per package file: discretization, basic package,
// layer flow, perched water table, anisotropy, barriers, creep subsidence,
// output control, model description, recharge, evapotranspiration, the list
// packages and the two solver files.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "rf2gv_internal.hpp"
#include "fio_units.hpp"
#include "osd.hpp"
#include "rf2gv_zor_conv.hpp"
#include "vesk_stop.hpp"
#include "vesk_utl_date.hpp"
#include "vesk_utl_msg.hpp"

namespace RF2GV_MODULE {

namespace {

using rf2gv_detail::trim;

using rf2gv_detail::writer_stop;

// Words joined by one blank, none at either end.
std::string words(const std::vector<std::string>& w) {
    std::string out;
    for (const std::string& s : w) {
        const std::string t = trim(s);
        if (!out.empty()) out += ' ';
        out += t;
    }
    return out;
}

// The date DATE (yyyymmdd or yyyymmddhhmmss) moved on by DAYS days, in the
// same form; a 14-digit result for an 8-digit date only when the days end
// inside a day. Empty when DATE is no valid date of either form.
std::string date_after(const std::string& date, float days) {
    const std::string d = trim(date);
    // Anything but 8 or 14 plain digits is refused here, so the std::stoi and std::stoll calls
    // below meet only short digit strings and cannot throw.
    if ((d.size() != 8 && d.size() != 14) || !std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return {};
    const int iy = std::stoi(d.substr(0, 4));
    const int im = std::stoi(d.substr(4, 2));
    const int id = std::stoi(d.substr(6, 2));
    // The month is tested before the day because the month length is asked for with that month;
    // the short circuit keeps a month such as 13 out of the call.
    if (im < 1 || im > 12 || id < 1 || id > VESK_UTL::VESK_UTL_DATEDAYSINMONTH(iy, im)) return {};
    std::int64_t t1 = std::stoll(d);
    // An 8-digit date becomes midnight of that day in the 14-digit form, so that the shift works
    // on one form only.
    if (d.size() == 8) t1 *= 1000000;
    std::int64_t t2 = 0;
    VESK_UTL::VESK_UTL_STIMETOETIME(t1, days, t2);
    // Six zeros at the end mean midnight: 20200116000000 goes back to 20200116, while
    // 20200115120000 keeps its time of day.
    if (d.size() == 8 && t2 % 1000000 == 0) return std::to_string(t2 / 1000000);
    return std::to_string(t2);
}

std::string g15_7(float v) {
    // Fixed notation with seven significant digits inside 0.1 <= |v| < 1e7
    // (and for zero), the exponent form outside, as a G15.7 edit gives.
    const double a = std::fabs(static_cast<double>(v));
    char buf[64];
    if (a == 0.0 || (a >= 0.1 && a < 1.0e7)) {
        // The power of ten gives the digits before the point and the rest of the seven go behind
        // it: 365 has three, so it prints as 365.0000, and 1 prints as 1.000000.
        int digits_before = a == 0.0 ? 1 : static_cast<int>(std::floor(std::log10(a))) + 1;
        // A value from 0.1 up to 1 has no significant digit before the point, so all seven go
        // behind it: 0.5 prints as 0.5000000.
        if (digits_before < 1) digits_before = 0;
        int dec = 7 - digits_before;
        // Zero has no logarithm and is set by hand to one digit before the point and six behind
        // it.
        if (a == 0.0) dec = 6;
        std::snprintf(buf, sizeof buf, "%.*f", std::max(dec, 0), static_cast<double>(v));
    } else {
        std::snprintf(buf, sizeof buf, "%.6E", static_cast<double>(v));
    }
    return buf;
}

// Copies a writer's budget layers into its raster data entry.
void budget_entry(NAMENTRY& d, const char* labels, int nbudlay, const std::vector<int>& ibudlay) {
    // WRITEOC reads NBUDLAY and IBUDLAY back from the raster entries for its "save budget" lines,
    // so a package writer has to fill its entry before WRITEOC runs.
    d.FNAME = labels;
    d.NBUDLAY = nbudlay;
    d.IBUDLAY = ibudlay;
}

// The cell-by-cell unit word: the raster entry's unit once it is switched
// on, "0" when no layer is saved.
std::string cbc_word(NAMENTRY& d, int nbudlay) {
    if (nbudlay < 1) return "0";
    // Asking for the word has a side effect: it switches the entry on. With no layers the entry is
    // left as it was and the file gets a plain 0.
    d.IACT = true;
    return std::to_string(d.IU);
}

bool all_equal(const std::vector<float>& v) {
    // Empty counts as equal, so a caller that then takes the front value has to handle the empty
    // case itself, as write_widths does.
    if (v.empty()) return true;
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    // The comparison is exact, without a tolerance: one width that differs in its last bit makes
    // the whole list be written out.
    return *lo == *hi;
}

// Writes the widths of one grid direction, as a single constant when they are all the same and
// otherwise as a control line followed by all widths on one line. An empty list gives a constant
// of zero.
void write_widths(int iu, const std::vector<float>& w) {
    if (all_equal(w)) {
        fio::write_line(iu, "constant " + real_text(w.empty() ? 0.0f : w.front()));
        return;
    }
    fio::write_line(iu, "INTERNAL,1.0,(FREE),-1");
    std::string line;
    for (float x : w) {
        if (!line.empty()) line += ' ';
        line += real_text(x);
    }
    fio::write_line(iu, line);
}

// The run has the creep-subsidence package, which takes no confining beds.
bool creep_subsidence(Module& m) { return m.NAM.pck(kScr).IACT; }

}  // namespace

// Writes the grid and the time discretization: sizes, confining-bed flags, widths, layer surfaces
// and then one line for each stress period. It also stores the flags in LAYCBD, so the module
// record changes along with the file.
void WRITEDIS() {
    Module& m = M();
    DISREC& d = m.DIS;
    int iu = 0;
    if (!OPENPCK(m.NAM.pck(kDis), iu, &d.TITLE)) return;
    fio::write_line(iu, words({std::to_string(d.NLAY), std::to_string(d.NROW), std::to_string(d.NCOL),
                               std::to_string(d.NPER), std::to_string(d.ITMUNI), std::to_string(d.LENUNI),
                               "tbcheck"}));
    // Every layer but the last has a quasi-3-D confining bed below it, from
    // the bottom of the layer to the top of the next; the vertical
    // resistance of the layer-flow file joins them. The creep-subsidence
    // package takes no confining beds (it builds its stresses layer on
    // layer): with it each layer reaches up to the bottom of the layer above,
    // and the surfaces are the top of layer 1 and the bottom of every layer.
    const bool beds = !creep_subsidence(m);
    std::vector<std::string> cbd;
    for (int k = 1; k <= d.NLAY; ++k) {
        // With three layers the flags are 1 1 0 when beds are allowed and 0 0 0 with creep
        // subsidence. The last layer has nothing below it to be parted from, so its flag is 0 in
        // both cases.
        d.LAYCBD[static_cast<std::size_t>(k - 1)] = beds && k < d.NLAY ? 1 : 0;
        cbd.push_back(std::to_string(d.LAYCBD[static_cast<std::size_t>(k - 1)]));
    }
    fio::write_line(iu, words(cbd));
    write_widths(iu, d.DELR);
    write_widths(iu, d.DELC);
    for (int k = 0; k < d.NLAY; ++k) {
        // With beds each layer has its own top and bottom, six surfaces for three layers. Without
        // beds only the first top is written, which leaves four. The number of arrays has to agree
        // with the flags above.
        if (beds || k == 0) WRITEARRAYREAD(d.TOP[static_cast<std::size_t>(k)], iu);
        WRITEARRAYREAD(d.BOT[static_cast<std::size_t>(k)], iu);
    }
    for (int k = 1; k <= d.NPER; ++k) {
        const DISPER& p = d.PER[static_cast<std::size_t>(k - 1)];
        // The length is tested before the period type, so a negative length stops the run for a
        // steady-state period too. The unit is closed first, as the stop does not return to the
        // close at the end.
        if (p.PERLEN < 0.0f) {
            fio::close(iu);
            writer_stop("Error: incorrect stress period writing for DIS file");
        }
        std::string len, date;
        // A steady-state period gets length 1 whatever its PERLEN holds, and a fixed mark in place
        // of dates.
        if (trim(p.SSTR) == "SS") {
            len = g15_7(1.0f);
            date = "[STEADY-STATE]";
        } else {
            len = g15_7(p.PERLEN);
            // The to-date is the next period's date when asked for. The last
            // period has no next one: it ends its length after its own date
            // (its own date again when that is no date), so that its window
            // of measurements is not empty.
            const std::string dk = trim(p.CDATE);
            // Without SDATE equal to 1 the to-date stays the period's own date, so all three
            // bracketed dates are the same.
            std::string to = dk;
            if (m.SDATE == 1 && k < d.NPER) {
                // PER counts from zero and k from one, so index k is the period after the current
                // one. The test k < NPER keeps it inside the list.
                to = trim(d.PER[static_cast<std::size_t>(k)].CDATE);
            } else if (m.SDATE == 1) {
                const std::string end = date_after(dk, p.PERLEN);
                if (!end.empty()) to = end;
            }
            date = "[" + dk + "] [" + dk + "] [" + to + "]";
        }
        fio::write_line(iu, words({len, std::to_string(p.NSTP), g15_7(p.TSMULT), p.SSTR, date}));
    }
    fio::close_or_stop(iu);
}

// The order is fixed: options line, the IBOUND arrays, the HNOFLO value, then the STRT arrays. The
// arrays go out in the order in which they are stored.
void WRITEBAS() {
    Module& m = M();
    BASREC& b = m.BAS;
    int iu = 0;
    if (!OPENPCK(m.NAM.pck(kBas), iu, &b.TITLE)) return;
    fio::write_line(iu, trim(b.OPTIONS));
    for (const ARRREAD& a : b.IBOUND) WRITEARRAYREAD(a, iu);
    fio::write_line(iu, " " + real_text(b.HNOFLO));
    for (const ARRREAD& a : b.STRT) WRITEARRAYREAD(a, iu);
    fio::close_or_stop(iu);
}

// Writes the layer flow in one of two layouts, chosen by LLPF. Both share the options line and the
// first line of layer codes; after that the set of arrays and their order differ, so a change to
// one branch does not carry over to the other.
void WRITEBCF() {
    Module& m = M();
    NAMENTRY& slot = m.NAM.pck(kBcf);
    if (!slot.IACT) return;
    BCFREC& b = m.BCF;
    if (b.LLPF) {
        slot.FTYPE = kLpfType;
        // The type and both names have to change before OPENPCK gets the slot, so that the file is
        // opened and listed under the new type.
        for (std::string* s : {&slot.FNAME, &slot.SNAME}) {
            // Only the part behind the last dot is replaced: "model.bcf" keeps "model." and gets
            // kLpfType behind it. A name without a dot is replaced as a whole.
            const std::size_t dot = s->rfind('.');
            *s = dot == std::string::npos ? std::string(kLpfType) : s->substr(0, dot + 1) + kLpfType;
        }
    }
    NAMENTRY& dat = m.NAM.dat(kDatBcf);
    budget_entry(dat, "bdgsto bdgbnd bdgfrf bdgfff bdgflf", b.NBUDLAY, b.IBUDLAY);
    int iu = 0;
    OPENPCK(slot, iu, nullptr);
    if (b.LLPF) {
        // The layer-property file has a vertical-anisotropy line for every
        // layer; a layer the run file gives none gets the constant 1
        // (isotropic) rather than no line, which would shift every array
        // after it. The flow model echoes this first line into its listing.
        std::string none;
        for (int k = 0; k < m.NLAY; ++k) {
            // An ILAY of 0 marks an array the run file did not give. Layers are named from 1, so
            // the second array adds " 2".
            if (b.KVA[static_cast<std::size_t>(k)].ILAY == 0) none += " " + std::to_string(k + 1);
        }
        // This remark has to be written before the options, because it is meant to be the first
        // line of the file. When every layer has a kva it is left out.
        if (!none.empty()) fio::write_line(iu, "# no vertical anisotropy (kva) for layer" + none + ": constant 1");
    }
    // One transient period is enough for storage arrays to be needed. A run with only steady-state
    // periods gets none, in either layout.
    bool transient = false;
    for (const DISPER& p : m.DIS.PER) transient = transient || trim(p.SSTR) == "TR";
    const std::string cbc = cbc_word(dat, b.NBUDLAY);
    std::vector<std::string> opt{cbc, real_text(3.4028235e38f)};
    if (b.LLPF) {
        // The two layouts part after the first two words, and the keyword options that follow come
        // behind the positional ones.
        opt.insert(opt.end(), {"0", "STORAGECOEFFICIENT"});
    } else {
        opt.insert(opt.end(), {"0", real_text(0.0f), "0", "0"});
    }
    if (b.IMINKD == 1) opt.push_back("MINKD " + real_text(b.MINKD));
    if (b.IMINC == 1) opt.push_back("MINC " + real_text(b.MINC));
    fio::write_line(iu, words(opt));
    // Writes one line with the same code for every layer: " 0" in a model of three layers gives "
    // 0 0 0".
    auto codes = [&](const char* field) {
        std::string line;
        for (int k = 0; k < m.NLAY; ++k) line += field;
        fio::write_line(iu, line);
    };
    codes(" 0");
    if (b.LLPF) {
        // The vertical conductivities are those of the confining beds, which
        // a model with creep subsidence has none of (WRITEDIS): its layers
        // meet through their own vertical conductivities.
        const bool beds = !creep_subsidence(m);
        if (!beds) {
            for (const ARRREAD& a : b.KVV) {
                // An array counts as given when it is a constant or names a file; entries that are
                // neither are passed over, so an unused kvv does not stop the run.
                if (trim(a.KEYW) == "constant" || !trim(a.FNAME).empty()) {
                    fio::close(iu);
                    writer_stop("Error: kvv gives the confining beds between layers, which the creep-subsidence "
                                "module (scr) cannot take; give transmissivities (kdw) and vertical resistances "
                                "(vcw) instead");
                }
            }
        }
        codes(" 0");
        codes(" 1.");
        codes(" 1");
        codes(" 0");
        // Arrays are grouped by layer, not by kind. A transient model with beds gets KHV, KVA,
        // STO, KVV for layer 1, then the same again for layer 2.
        for (int k = 0; k < m.NLAY; ++k) {
            const auto i = static_cast<std::size_t>(k);
            WRITEARRAYREAD(b.KHV[i], iu);
            WRITEARRAYREAD(b.KVA[i], iu);
            if (transient) WRITEARRAYREAD(b.STO[i], iu);
            // There is one bed fewer than there are layers, so the last layer has no KVV. The
            // condition is the same as for the bed flags in WRITEDIS and has to stay so, or the
            // arrays would not match the grid.
            if (beds && k + 1 < m.NLAY) WRITEARRAYREAD(b.KVV[i], iu);
        }
    } else {
        // One HANISO array serves the whole model and stands before the layers, not inside the
        // loop.
        WRITEARRAYREAD(b.HANISO, iu);
        for (int k = 0; k < m.NLAY; ++k) {
            const auto i = static_cast<std::size_t>(k);
            if (transient) WRITEARRAYREAD(b.STO[i], iu);
            WRITEARRAYREAD(b.KDW[i], iu);
            // VCW is the resistance between a layer and the next one, so three layers have two.
            // This layout writes it with creep subsidence as well.
            if (k + 1 < m.NLAY) WRITEARRAYREAD(b.VCW[i], iu);
        }
    }
    fio::close_or_stop(iu);
}

// Writes the PWT arrays one after another with no header line, so their order in the module is the
// order in the file.
void WRITEPWT() {
    Module& m = M();
    int iu = 0;
    if (!OPENPCK(m.NAM.pck(kPwt), iu, nullptr)) return;
    for (const ARRREAD& a : m.PWT) WRITEARRAYREAD(a, iu);
    fio::close_or_stop(iu);
}

// Factor and angle alternate layer by layer. The loop runs over ANIFCT alone, so ANIANG must hold
// at least as many entries.
void WRITEANI() {
    Module& m = M();
    int iu = 0;
    if (!OPENPCK(m.NAM.pck(kAni), iu, nullptr)) return;
    for (std::size_t k = 0; k < m.ANIFCT.size(); ++k) {
        WRITEARRAYREAD(m.ANIFCT[k], iu);
        WRITEARRAYREAD(m.ANIANG[k], iu);
    }
    fio::close_or_stop(iu);
}

// Writes the options line and then a single set of barriers, which holds for the whole run.
void WRITEHFB() {
    Module& m = M();
    int iu = 0;
    if (!OPENPCK(m.NAM.pck(kHfb), iu, &m.HFB.TITLE)) return;
    std::vector<std::string> opt{"0", "0", "1"};
    if (m.IDEBUG <= 0) opt.push_back("noprint");
    // The resistance keyword needs both the tops and the bottoms of the layers to be given; with
    // either one absent the barriers are written as factors.
    opt.push_back(m.DIS.LTOP && m.DIS.LBOT ? "hfbresis" : "hfbfact");
    fio::write_line(iu, words(opt));
    // The period count is 1 here, where the list packages pass the number of periods of the model.
    WRITESPCKSPER(iu, 1, m.HFB.PER, "hfb6");
    fio::close_or_stop(iu);
}

// Writes the creep-subsidence file in the order: header, layer numbers of the systems, a fixed
// line, global arrays, arrays by system, arrays by layer, and two output lines.
void WRITESCR() {
    Module& m = M();
    NAMENTRY& slot = m.NAM.pck(kScr);
    if (!slot.IACT) return;
    SCRREC& s = m.SCR;
    NAMENTRY& dat = m.NAM.dat(kDatScr);
    budget_entry(dat,
                 "bdgibs,subsidence,layer_compaction,systm_compaction,z_displacement,preconsol_stress,"
                 "change_in_pcstrs,geostatic_stress,change_in_g-strs,effective_stress,change_in_eff-st,"
                 "void_ratio,thickness,center_elevation",
                 s.NBUDLAY, s.IBUDLAY);
    int iu = 0;
    OPENPCK(slot, iu, nullptr);
    // The entry is switched on whatever NBUDLAY says, unlike in cbc_word, because its unit number
    // goes into the header and into the output line at the end.
    dat.IACT = true;
    const std::string unit = std::to_string(dat.IU);
    fio::write_line(iu, words({unit, "1", std::to_string(s.NSCRSYS), "0", "0", "0", "2", std::to_string(s.SCRSEL),
                               "0"}));
    std::vector<std::string> lay;
    for (int j = 0; j < s.NSCRSYS; ++j) {
        // The layer of a system is taken from the first of its six arrays, so that array must
        // carry the right ILAY.
        lay.push_back(std::to_string(s.SCRSYS[0][static_cast<std::size_t>(j)].ILAY));
        // A line holds at most 99 numbers: 120 systems give a line of 99 and one of 21. The list
        // is emptied after each full line so that the next one starts fresh.
        if (lay.size() == 99) {
            fio::write_line(iu, words(lay));
            lay.clear();
        }
    }
    // Writes what is left over. With exactly 99 systems nothing is left and no blank line follows,
    // while with no systems at all one empty line keeps its place in the file.
    if (!lay.empty() || s.NSCRSYS == 0) fio::write_line(iu, words(lay));
    fio::write_line(iu, "-1 0 -1 0 -1 0 -1 0");
    for (const ARRREAD& a : s.SCRGLB) WRITEARRAYREAD(a, iu);
    for (int j = 0; j < s.NSCRSYS; ++j) {
        // The first index is the kind of array and the second the system, so all six arrays of
        // system 1 come before those of system 2.
        for (std::size_t i = 0; i < 6; ++i) WRITEARRAYREAD(s.SCRSYS[i][static_cast<std::size_t>(j)], iu);
    }
    for (const ARRREAD& a : s.SCRLAY) WRITEARRAYREAD(a, iu);
    std::vector<std::string> fmt, oc{"1", std::to_string(m.NPER), "1", "1"};
    // Thirteen pairs, as many as there are names after bdgibs in the raster labels. The first line
    // ends up with 26 words and the second with 30, its four leading ones included.
    for (int q = 0; q < 13; ++q) {
        fmt.insert(fmt.end(), {"0", unit});
        oc.insert(oc.end(), {"0", "1"});
    }
    fio::write_line(iu, words(fmt));
    fio::write_line(iu, words(oc));
    fio::close_or_stop(iu);
}

// Writes the output control from the save flags of the periods. It depends on the layer lists that
// the package writers leave in the raster entries, so those writers have to run first.
void WRITEOC() {
    Module& m = M();
    int iu = 0;
    if (!OPENPCK(m.NAM.pck(kOc), iu, nullptr)) return;
    const OCREC& oc = m.OC;
    if (oc.NHEDLAY > 0) fio::write_line(iu, "head save unit " + std::to_string(oc.IUHEDSAV));
    bool any = false;
    for (int p = 1; p <= m.DIS.NPER; ++p) {
        const DISPER& per = m.DIS.PER[static_cast<std::size_t>(p - 1)];
        // A period that saves nothing gets no lines, but the periods after it keep their own
        // numbers.
        if (per.ISAVE == 0) continue;
        any = true;
        for (int s = 1; s <= per.NSTP; ++s) {
            fio::write_line(iu, "period " + std::to_string(p) + " step " + std::to_string(s));
            if (oc.NHEDLAY > 0) {
                std::vector<std::string> w{"save head"};
                for (int k = 0; k < oc.NHEDLAY; ++k) w.push_back(std::to_string(oc.IHEDLAY[static_cast<std::size_t>(k)]));
                fio::write_line(iu, words(w));
            }
            for (int k = 1; k <= 10; ++k) {
                const NAMENTRY& d = m.NAM.dat(k);
                // An entry with no budget layers adds no line, so a package that is not in use
                // does not show up here.
                if (d.NBUDLAY <= 0) continue;
                std::vector<std::string> w{"save budget", std::to_string(d.IU)};
                for (int l = 0; l < d.NBUDLAY; ++l) w.push_back(std::to_string(d.IBUDLAY[static_cast<std::size_t>(l)]));
                fio::write_line(iu, words(w));
            }
        }
    }
    // The flow model's reader needs at least one period line; a lone one
    // asks for nothing, which is what a run that saves no period wants.
    if (!any) fio::write_line(iu, "period 1 step 1");
    fio::close_or_stop(iu);
    // The head raster is switched on by the layer count alone, in the same way as cbc_word does it
    // for the budget entries.
    if (oc.NHEDLAY > 0) m.NAM.dat(kDatHead).IACT = true;
}

// Writes one "key value" line for each entry, with the value formed by ITYPE.
void WRITEMET() {
    Module& m = M();
    int iu = 0;
    if (!OPENPCK(m.NAM.pck(kMet), iu, nullptr)) return;
    for (const METKEY& k : m.MET) {
        std::string value;
        switch (k.ITYPE) {
            case 2:
                value = std::to_string(k.IVAL);
                break;
            case 3: {
                char buf[64];
                std::snprintf(buf, sizeof buf, "%.3f", k.RVAL);
                value = buf;
                break;
            }
            case 4: {
                std::string t = trim(k.CVAL);
                if (!t.empty()) {
                    // One pair of matching quotes is taken off before the new ones go on, so both
                    // "abc" and 'abc' end up as 'abc' and are not quoted twice. The size test
                    // keeps a lone quote mark from counting as a pair.
                    if (t.size() >= 2 && ((t.front() == '\'' && t.back() == '\'') || (t.front() == '"' && t.back() == '"'))) {
                        t = t.substr(1, t.size() - 2);
                    }
                    t = "'" + t + "'";
                    // The conversion works in place on the text with its quotes already on. An
                    // empty text skips this block and gets no quotes.
                    OSD_S_FILENAME(t);
                }
                value = t;
                break;
            }
            case 5: {
                std::vector<std::string> w;
                // Parts that are not positive are dropped: year 2020 with month 3 and day 0 gives
                // "year 2020 month 3".
                if (k.IYR > 0) w.insert(w.end(), {"year", std::to_string(k.IYR)});
                if (k.IMH > 0) w.insert(w.end(), {"month", std::to_string(k.IMH)});
                if (k.IDY > 0) w.insert(w.end(), {"day", std::to_string(k.IDY)});
                value = words(w);
                break;
            }
            default:
                // This continue belongs to the for loop, not to the switch, so a key of any other
                // type is left out of the file altogether.
                continue;
        }
        fio::write_line(iu, trim(k.KEY) + " " + value);
    }
    fio::close_or_stop(iu);
}

// Writes one record for each stress period: -1 to reuse the previous one, or the number of arrays
// followed by the arrays.
void WRITERCH() {
    Module& m = M();
    NAMENTRY& slot = m.NAM.pck(kRch);
    if (!slot.IACT) return;
    RCHREC& r = m.RCH;
    NAMENTRY& dat = m.NAM.dat(kDatRch);
    budget_entry(dat, "bdgrch", r.NBUDLAY, r.IBUDLAY);
    int iu = 0;
    OPENPCK(slot, iu, &r.TITLE);
    fio::write_line(iu, words({std::to_string(r.NRCHOP), cbc_word(dat, r.NBUDLAY), "addrech"}));
    for (int p = 1; p <= m.NPER; ++p) {
        const RCHPERREC& q = r.PER[static_cast<std::size_t>(p - 1)];
        if (q.LREUSE) {
            // The first period has nothing before it to reuse, so the run stops, with the unit
            // closed first.
            if (p == 1) {
                fio::close(iu);
                writer_stop("Error: please specify first stress period for rch package.");
            }
            fio::write_line(iu, "-1");
            continue;
        }
        fio::write_line(iu, words({std::to_string(q.NRCHARR), std::to_string(q.INIRCH)}));
        if (q.NRCHARR < 1) {
            // A period without arrays still gets one, a constant zero.
            fio::write_line(iu, "constant 0");
            continue;
        }
        for (int a = 0; a < q.NRCHARR; ++a) WRITEARRAYREAD(q.RECH[static_cast<std::size_t>(a)], iu);
    }
    fio::close_or_stop(iu);
}

// Works as WRITERCH does, but with three separate switches for each period, one for each array.
void WRITEEVT() {
    Module& m = M();
    NAMENTRY& slot = m.NAM.pck(kEvt);
    if (!slot.IACT) return;
    EVTREC& e = m.EVT;
    NAMENTRY& dat = m.NAM.dat(kDatEvt);
    budget_entry(dat, "bdgevt", e.NBUDLAY, e.IBUDLAY);
    int iu = 0;
    OPENPCK(slot, iu, &e.TITLE);
    fio::write_line(iu, words({std::to_string(e.NEVTOP), cbc_word(dat, e.NBUDLAY)}));
    for (int p = 1; p <= m.NPER; ++p) {
        const EVTPERREC& q = e.PER[static_cast<std::size_t>(p - 1)];
        if (q.LREUSE) {
            if (p == 1) {
                fio::close(iu);
                writer_stop("Error: please specify first stress period for evt package.");
            }
            // All three switches are -1, so surface, rate and depth are all taken over from the
            // period before.
            fio::write_line(iu, "-1 -1 -1");
            continue;
        }
        fio::write_line(iu, words({std::to_string(q.INSW[0]), std::to_string(q.INSW[1]), std::to_string(q.INSW[2])}));
        // An array follows only when its switch is positive. Switches of 1 1 -1 are followed by
        // SURF and RATE alone, so the line above and these tests have to use the same values.
        if (q.INSW[0] > 0) WRITEARRAYREAD(q.SURF, iu);
        if (q.INSW[1] > 0) WRITEARRAYREAD(q.RATE, iu);
        if (q.INSW[2] > 0) WRITEARRAYREAD(q.EXDP, iu);
    }
    fio::close_or_stop(iu);
}

// A list can be fed from two sources, rivers and segments or drains and overland flow. When a
// period gives just one of them, this adds the systems of the other from the latest earlier period
// that gave it. The given flags are not changed, so a second call on the same list would add the
// copies again.
void COMPLETE_PERIODS(std::vector<PCKPER>& PER, bool river, const std::string& FTYPE) {
    auto a_given = [&](const PCKPER& p) { return river ? p.RIVGIVEN : p.DRNGIVEN; };
    auto b_given = [&](const PCKPER& p) { return river ? p.SEGGIVEN : p.OLFGIVEN; };
    auto from_a = [&](const PCKSYS& s) { return river ? s.FROMRIV : s.FROMDRN; };
    auto from_b = [&](const PCKSYS& s) { return river ? s.FROMSEG : s.FROMOLF; };
    for (std::size_t k = 0; k < PER.size(); ++k) {
        PCKPER& p = PER[k];
        if (p.LREUSE) continue;
        const bool a = a_given(p), b = b_given(p);
        // With both sources given the period is complete, and with neither there is nothing to
        // complete.
        if (a == b) continue;
        // Counts down from the period before k to the first; for the first period the loop body
        // does not run. If period 1 gives both, 2 only rivers and 3 only segments, then 2 gets the
        // segments of 1 and 3 the rivers of 2.
        for (std::size_t q = k; q-- > 0;) {
            const PCKPER& src = PER[q];
            if (!(a ? b_given(src) : a_given(src))) continue;
            for (int s = 0; s < src.NSYS; ++s) {
                const PCKSYS& sys = src.SYS[static_cast<std::size_t>(s)];
                // Systems of the source the period already has are passed over, or they would be
                // in the list twice. The filter also skips copies that an earlier round added to
                // src.
                if (!(a ? from_b(sys) : from_a(sys))) continue;
                if (p.NSYS >= kMaxSystems) {
                    writer_stop("Error: more than " + std::to_string(kMaxSystems) + " systems in stress period " +
                                std::to_string(k + 1) + " of the " + FTYPE + " package.");
                }
                // Growing p.SYS does not disturb sys, which refers to the list of another, earlier
                // period.
                if (static_cast<int>(p.SYS.size()) <= p.NSYS) p.SYS.resize(static_cast<std::size_t>(p.NSYS + 1));
                p.SYS[static_cast<std::size_t>(p.NSYS)] = sys;
                ++p.NSYS;
            }
            // Only the latest period that gave the source counts, even when it holds no systems of
            // it; older ones are not searched.
            break;
        }
    }
}

namespace {

// Shared writer of the list packages: options line, extra river arrays, then the periods. A dat_no
// of 0 means that the package has no raster entry, and the options line then has no cell-by-cell
// unit.
void write_list(LISTREC& r, int slot_no, int dat_no, const char* label, const std::vector<std::string>& tail,
                const std::string& ftype) {
    Module& m = M();
    NAMENTRY& slot = m.NAM.pck(slot_no);
    if (!slot.IACT) return;
    std::string cbc;
    NAMENTRY* dat = dat_no > 0 ? &m.NAM.dat(dat_no) : nullptr;
    if (dat != nullptr) budget_entry(*dat, label, r.NBUDLAY, r.IBUDLAY);
    int iu = 0;
    OPENPCK(slot, iu, &r.TITLE);
    std::vector<std::string> opt{std::to_string(r.MXACT)};
    if (dat != nullptr) opt.push_back(cbc_word(*dat, r.NBUDLAY));
    if (m.IDEBUG <= 0) opt.push_back("noprint");
    // The words of the package come last, after the counts that are read by position.
    opt.insert(opt.end(), tail.begin(), tail.end());
    fio::write_line(iu, words(opt));
    // These two arrays belong to the "sft" word that WRITERIV puts in the options under the same
    // flag, so the word and the arrays have to come and go together.
    if (slot_no == kRiv && r.LSFT) {
        WRITEARRAYREAD(r.SFTTHK, iu);
        WRITEARRAYREAD(r.SFTPERM, iu);
    }
    WRITESPCKSPER(iu, m.NPER, r.PER, ftype);
    fio::close_or_stop(iu);
}

}  // namespace

void WRITERIV() {
    LISTREC& r = M().RIV;
    // Tested here although write_list tests it too, so that an inactive package does not get its
    // periods completed or stop the run over them.
    if (!M().NAM.pck(kRiv).IACT) return;
    std::vector<std::string> tail;
    if (r.LRIZOLT) tail.push_back("rizolt");
    if (r.LSFT) tail.push_back("sft");
    // All aux names come first, in the order rfct, rcnc, isub, and only then the options that
    // refer to them by name.
    if (r.LRFCT) tail.push_back("aux rfct");
    if (r.LRCNC) tail.push_back("aux rcnc");
    if (r.LISUB) tail.push_back("aux isub");
    if (r.LRFCT) tail.push_back("rfact rfct");
    if (r.LRCNC) tail.push_back("rconc rcnc");
    if (r.LISUB) tail.push_back("rsubsys isub");
    COMPLETE_PERIODS(r.PER, true, "riv");
    write_list(r, kRiv, kDatRiv, "bdgriv", tail, "riv");
}

void WRITEDRN() {
    LISTREC& r = M().DRN;
    if (!M().NAM.pck(kDrn).IACT) return;
    std::vector<std::string> tail;
    // The aux name and the option that uses it go in together, the name first.
    if (r.LISUB) tail.insert(tail.end(), {"aux isub", "dsubsys isub"});
    if (r.LICONCHK) tail.push_back("iconchk");
    COMPLETE_PERIODS(r.PER, false, "drn");
    write_list(r, kDrn, kDatDrn, "bdgdrn", tail, "drn");
}

// These two packages have one source and no words of their own, so they need neither
// COMPLETE_PERIODS nor a tail.
void WRITEGHB() { write_list(M().GHB, kGhb, kDatGhb, "bdgghb", {}, "ghb"); }
void WRITEWEL() { write_list(M().WEL, kWel, kDatWel, "bdgwel", {}, "wel"); }

// Writes the fixed heads. The input may hold two systems for a layer, the first for the start and
// the second for the end of the period; they are merged into one before the list is written.
void WRITECHD() {
    Module& m = M();
    if (!m.NAM.pck(kChd).IACT) return;
    LISTREC& r = m.CHD;
    bool interp = false;
    // More systems than layers means that some layer has two. One such period switches
    // interpolation on for the whole package, so the other periods need an end head too.
    for (const PCKPER& p : r.PER) interp = interp || (!p.LREUSE && p.NSYS > m.NLAY);
    if (interp) {
        // A system without a partner keeps its head through the period: its
        // end head is its start head, so the interpolation leaves it alone.
        auto unpaired = [](PCKSYS& s) { s.ARR[1] = s.ARR[0]; };
        for (PCKPER& p : r.PER) {
            if (p.LREUSE) continue;
            // No more systems than layers: each one stands alone and is held constant.
            if (p.NSYS <= m.NLAY) {
                for (int s = 0; s < p.NSYS; ++s) unpaired(p.SYS[static_cast<std::size_t>(s)]);
                continue;
            }
            // Indexed by layer number from 1, so element 0 is not used; the size of NLAY + 1 makes
            // room for the last layer.
            std::vector<bool> marked(static_cast<std::size_t>(m.NLAY + 1), false);
            auto is_marked = [&](int lay) { return lay >= 1 && lay <= m.NLAY && marked[static_cast<std::size_t>(lay)]; };
            for (int s = 0; s < p.NSYS; ++s) {
                PCKSYS& S = p.SYS[static_cast<std::size_t>(s)];
                if (!S.LACT || is_marked(S.ILAY)) continue;
                int partner = -1;
                if (S.ILAY >= 1 && S.ILAY <= m.NLAY) {
                    for (int o = 0; o < p.NSYS; ++o) {
                        // Looks for another active system in the same layer. A layer number
                        // outside the model is not searched, and such a system counts as unpaired.
                        if (o != s && p.SYS[static_cast<std::size_t>(o)].ILAY == S.ILAY &&
                            p.SYS[static_cast<std::size_t>(o)].LACT) {
                            partner = o;
                            break;
                        }
                    }
                }
                if (partner >= 0) {
                    PCKSYS& P = p.SYS[static_cast<std::size_t>(partner)];
                    P.LACT = false;
                    // Takes the head of the partner as end head: systems with 1.5 and 1.8 in layer
                    // 2 become one that runs from 1.5 to 1.8. The partner is switched off so that
                    // its cells are not written a second time.
                    S.ARR[1] = P.ARR[0];
                    marked[static_cast<std::size_t>(S.ILAY)] = true;
                } else {
                    unpaired(S);
                }
            }
        }
    }
    std::vector<std::string> tail;
    if (r.LNEGBND) tail.push_back("negbnd");
    // The word goes in only when the loop above has run, so the end heads it calls for have been
    // set.
    if (interp) tail.push_back("interp");
    write_list(r, kChd, 0, "", tail, "chd");
}

// The values stand on two lines without keywords, unlike in WRITEPKS, so their order carries the
// meaning and must not change.
void WRITEPCG() {
    Module& m = M();
    PCGREC& p = m.PCG;
    int iu = 0;
    if (!OPENPCK(m.NAM.pck(kPcg), iu, &p.TITLE)) return;
    fio::write_line(iu, words({std::to_string(p.MXITER), std::to_string(p.ITER1), std::to_string(p.NPCOND)}));
    fio::write_line(iu, words({real_text(p.HCLOSE), real_text(p.RCLOSE), real_text(p.RELAX), std::to_string(p.PCGPOLY),
                               std::to_string(p.PCGPRINT), std::to_string(p.PCGMUTE), real_text(p.PCGDAMP)}));
    fio::close_or_stop(iu);
}

// Writes the solver settings as one keyword and value on each line, closed by "end". The partition
// block is added only for a parallel run.
void WRITEPKS() {
    Module& m = M();
    VUVREC& v = m.VUV;
    int iu = 0;
    if (!OPENPCK(m.NAM.pck(kVuv), iu, &v.TITLE)) return;
    fio::write_line(iu, "isolver " + std::to_string(v.ISOLVER));
    fio::write_line(iu, "npc " + std::to_string(v.NPC));
    fio::write_line(iu, "hclosepks " + real_text(v.HCLOSEPKS));
    fio::write_line(iu, "rclosepks " + real_text(v.RCLOSEPKS));
    fio::write_line(iu, "mxiter " + std::to_string(v.MXITER));
    fio::write_line(iu, "innerit " + std::to_string(v.INNERIT));
    fio::write_line(iu, "relax " + real_text(v.RELAX));
    // The boxes are written only when there is more than one process and a box for each; otherwise
    // the whole block is left out and the loop below cannot run past the list.
    if (v.NRPROC > 1 && static_cast<int>(v.BOX.size()) >= v.NRPROC) {
        fio::write_line(iu, "partopt 3");
        fio::write_line(iu, "partdata");
        fio::write_line(iu, std::to_string(v.NRPROC));
        for (int i = 0; i < v.NRPROC; ++i) {
            const auto& b = v.BOX[static_cast<std::size_t>(i)];
            fio::write_line(iu, std::to_string(b[0]) + " " + std::to_string(b[1]) + " " + std::to_string(b[2]) + "  " +
                                    std::to_string(b[3]));
        }
        // The solver file repeats the grid size and widths of the discretization, taken from the
        // same record so that the two files agree.
        fio::write_line(iu, "gnrow " + std::to_string(m.DIS.NROW));
        fio::write_line(iu, "gncol " + std::to_string(m.DIS.NCOL));
        // The keyword tells how much follows: the first name stands before a single width, the
        // second before a line with all of them.
        auto widths = [&](const std::vector<float>& w, const char* one, const char* many) {
            if (all_equal(w)) {
                fio::write_line(iu, one);
                fio::write_line(iu, real_text(w.empty() ? 0.0f : w.front()));
                return;
            }
            fio::write_line(iu, many);
            std::string line;
            for (float x : w) {
                if (!line.empty()) line += ' ';
                line += real_text(x);
            }
            fio::write_line(iu, line);
        };
        widths(m.DIS.DELR, "gdelr", "gdelrs");
        widths(m.DIS.DELC, "gdelc", "gdelcs");
    }
    if (v.PRESSAKEY == 1) fio::write_line(iu, "pressakey");
    fio::write_line(iu, "end");
    fio::close_or_stop(iu);
}

}  // namespace RF2GV_MODULE
