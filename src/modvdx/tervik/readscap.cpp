/*
 * Fills per-SVAT and per-land-use tables of the shared run data from three optional fixed-column
 * files. Each reader first sets defaults for its tables, so a missing file, or an SVAT or land use
 * without a record, still leaves defined values. Records are padded to a fixed width, screened for
 * comment lines, decoded, turned from file numbers into local indices where they name an SVAT, and
 * then checked. The sprinkling reader gathers its errors and reads on, while the two drainage
 * readers close the file and return at the first one. SVAT lookups need the number map and the
 * areas to be in place beforehand.
 */
#include "readscap.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "convt.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "partab.hpp"
#include "tvk_data.hpp"
#include "tvk_msg.hpp"
#include "vdx1var.hpp"
#include "vesk_int.hpp"

namespace vdx {

namespace {

// Marks an SVAT that no record has given a layer yet. READSCAP sets it before reading and replaces
// what is left of it afterwards, so it does not outlive that call.
constexpr int LAYER_UNSET = -999999;

// Looks at the first two characters without a length test, so callers pad the record before they
// call it.
bool comment(const std::string& line) { return line[0] == '*' || line[1] == '*'; }

// Local index of an SVAT number; 0 for SVATs of other processes and numbers
// outside the map.
int local_index(int nr) {
    // The range test has to come before the map is indexed. A result of 0 means "not ours" to the
    // callers, which skip the record or refuse the reference.
    const TVKVAR_T& v = tvkvar();
    if (nr < 1 || nr > v.NXKREC || !v.KMAP.allocated()) return 0;
    // The sign of a map entry is dropped: an entry of -7 gives index 7, just as 7 does.
    return std::abs(v.KMAP(nr));
}

// The flush puts the text in the log at once, so it is there even if the caller ends the run on
// the error.
void log_and_flush(const std::string& text) {
    log_line(text);
    log_flush();
}

// A message of the drainage readers: standard output of every process and
// the log.
void drain_msg(const std::string& text) {
    con_line(text);
    log_line(text);
    log_flush();
}

}  // namespace

// Sets defaults, applies the records in file order, then fills in the layers that are still unset.
// A later record for the same SVAT overwrites the capacities it gives and leaves those it has
// blank, but it may not change the extraction layer. ERROR is true when at least one record was
// refused or did not read.
void READSCAP(bool& EXISTS, bool& ERROR) {
    TVKVAR_T& v = tvkvar();
    VDX1VAR_T& x = vdx1var();
    int u = 0;
    OPENFILE(u, "scap_svat.inp", EXISTS);
    // These defaults mean no sprinkling capacity, and the SVAT itself as its groundwater source.
    // They are set before the test on EXISTS because they must also hold without a file.
    for (int k = 1; k <= v.NUK; ++k) {
        v.QSPGWMAX(k) = 0.0f;
        v.QSPSWMAX(k) = 0.0f;
        v.SPGWSVAT(k) = k;
        x.IRRTYPE(k) = 0;
        v.SPGWLAY(k) = LAYER_UNSET;
    }
    // Counts refusals and unreadable records alike. Reading goes on after each, so one run can
    // report several errors.
    int nerr = 0;
    if (EXISTS) {
        std::string line;
        int nline = 0;
        // The line that gave each SVAT its extraction layer, for a second
        // record that gives another.
        std::vector<int> layer_line(static_cast<std::size_t>(std::max(v.NUK, 0)) + 1, 0);
        // A refused record: the log's line as the file's reader has always
        // written it, and the reason in the user's terms.
        const auto refuse = [&](const std::string& logged, const std::string& why) {
            // The lambda only reports and counts; it does not leave the record. The fields after a
            // refused one are still checked and stored, and a single record can therefore add more
            // than one error.
            if (!logged.empty()) log_and_flush(logged);
            stop_reason(input_fault("scap_svat.inp", nline, why));
            ++nerr;
        };
        while (fio::unit(u).read_record(line) == 0) {
            ++nline;
            // Padding lets the column tests below look at positions up to 74 even when the record
            // is shorter, where missing columns count as blank. Text beyond column 256 is cut.
            line.resize(256, ' ');
            // A record with a blank SVAT number ends the reading, and whatever follows it in the
            // file is ignored. Comment lines are not caught by this, as their asterisk stands in
            // column 1 or 2.
            if (ISBL(line, 1, 10)) break;
            if (comment(line)) continue;
            int nr = 0, nrab = 0, lay = 0, unused = 0, irr = 0;
            float mmgw = 0, mmsw = 0, fxgw = 0, fxsw = 0;
            // The fields end at columns 10, 18, 26, 34, 42, 52, 58, 68 and 74. The column pairs in
            // the blank tests below follow from these widths and have to change with them.
            static constexpr const char* kScapFormat = "(I10,E8.0,3E8.0,I10,I6,I10,I6)";
            if (fio::read_formatted(line, fio::cached_format(kScapFormat),
                                    {&nr, &mmgw, &mmsw, &fxgw, &fxsw, &nrab, &lay, &unused, &irr}) != 0) {
                // A field that is no number would otherwise be taken as 0.
                log_and_flush(" Error reading scap_svat.inp, line " + std::to_string(nline));
                stop_reason(record_fault("scap_svat.inp", nline, line, kScapFormat,
                                         {"SVAT number", "r_fmmxabgw", "r_fmmxabsw", "r_fxabgw", "r_fxabsw",
                                          "SVAT number of the abstraction", "extraction layer", "field 8",
                                          "irrigation type"}));
                ++nerr;
                // Nothing of an unreadable record is stored, since some of its fields may not have
                // been set.
                continue;
            }
            // From here k is the local index used for the arrays, while nr remains the number in
            // the file and is the one quoted to the user.
            const int k = local_index(nr);
            if (k == 0) continue;
            // A blank field differs from a 0: blank keeps the SVAT's own groundwater as source,
            // whereas 0 maps to no SVAT and is refused.
            if (!ISBL(line, 43, 52)) {
                const int s = local_index(nrab);
                // The source has to lie within the process's own 1 to NUK. Anything else is
                // refused, and the reason depends on whether the number is outside the map's range
                // or belongs to a column this process does not compute.
                if (s >= 1 && s <= v.NUK) {
                    v.SPGWSVAT(k) = s;
                } else {
                    const std::string source =
                        "SVAT " + std::to_string(nr) + " takes its sprinkling water from the groundwater of SVAT " +
                        std::to_string(nrab);
                    refuse("Error scap_svat.inp:abstraction non-existent" + fmt1("I10", k) + fmt1("I10", s),
                           nrab < 1 || nrab > v.NXKREC
                               ? source + " (columns 43-52), which is not one of the " + std::to_string(v.NXKREC) +
                                     " SVATs of area_svat.inp"
                               : source + " (columns 43-52), whose column another process of this partitioned run "
                                          "computes: a column sprinkles from a column of its own process");
                }
            }
            if (!ISBL(line, 53, 58)) {
                // The first layer given wins. Repeating it is accepted: layer 2 and then 2 again
                // passes, but 2 followed by 3 is refused and 2 stays.
                if (v.SPGWLAY(k) == LAYER_UNSET) {
                    v.SPGWLAY(k) = lay;
                    // The line list has entries for 0 to NUK only, with 0 unused, so the index is
                    // tested before it is used. For an index above NUK the message leaves out the
                    // earlier line.
                    if (k <= v.NUK) layer_line[static_cast<std::size_t>(k)] = nline;
                } else if (v.SPGWLAY(k) != lay) {
                    const int first = k <= v.NUK ? layer_line[static_cast<std::size_t>(k)] : 0;
                    refuse("Conflict of sprinkling extraction layer in SVAT" + fmt1("I10", k) + fmt1("I10", lay),
                           "SVAT " + std::to_string(nr) + " is given the extraction layer " + std::to_string(lay) +
                               " (columns 53-58) after layer " + std::to_string(v.SPGWLAY(k)) +
                               (first > 0 ? " at line " + std::to_string(first) : std::string()) +
                               ": a column sprinkles from one layer");
                }
            }
            // Only the last two columns of the field decide whether it is blank. Unlike the other
            // optional fields, a blank here resets the type to 0, even if an earlier record for
            // the SVAT had set 1.
            if (ISBL(line, 73, 74)) {
                x.IRRTYPE(k) = 0;
            } else if (irr == 0 || irr == 1) {
                x.IRRTYPE(k) = irr;
            } else {
                refuse("Irrigation application type=" + fmt1("I6", irr) + "; must be 0 or 1",
                       "the irrigation type " + std::to_string(irr) + " (columns 69-74) of SVAT " +
                           std::to_string(nr) + " is neither 0 nor 1");
            }
            // Capacities are rates: a depth per day over the SVAT's area, or
            // a volume per day as given.
            if (!ISBL(line, 11, 18)) {
                CTRL_REAL("scap_svat", nline, mmgw, 0.0f, 1000.0f, 2, "r_fmmxabgw", "maximum abstraction from groundwater");
                // The division turns millimetres into metres, so the result is a volume per day: 5
                // mm over an area of 2500 gives 5 * 2500 / 1000 = 12.5.
                v.QSPGWMAX(k) = mmgw * x.AREASV(k) / 1000.0f;
            }
            if (!ISBL(line, 19, 26)) {
                CTRL_REAL("scap_svat", nline, mmsw, 0.0f, 1000.0f, 2, "r_fmmxabsw",
                          "maximum abstraction from surface water");
                v.QSPSWMAX(k) = mmsw * x.AREASV(k) / 1000.0f;
            }
            // Handled after the depth fields so that a record giving both keeps the volume: the
            // 12.5 derived from a depth is replaced by the volume as it stands, with no area
            // factor.
            if (!ISBL(line, 27, 34)) {
                CTRL_REAL("scap_svat", nline, fxgw, 0.0f, 1000000.0f, 2, "r_fxabgw", "maximum abstraction from groundwater");
                v.QSPGWMAX(k) = fxgw;
            }
            // The same precedence holds for surface water: a volume given here replaces the one
            // derived from columns 19-26.
            if (!ISBL(line, 35, 42)) {
                CTRL_REAL("scap_svat", nline, fxsw, 0.0f, 1000000.0f, 2, "r_fxabsw",
                          "maximum abstraction from surface water");
                v.QSPSWMAX(k) = fxsw;
            }
        }
    }
    // Has to run after the whole file is read. Filling in the default layer earlier would make a
    // layer given by a record look like a conflict with it.
    for (int k = 1; k <= v.NUK; ++k)
        if (v.SPGWLAY(k) == LAYER_UNSET) v.SPGWLAY(k) = tvkctrl().NLAYCHK;
    ERROR = nerr > 0;
    // Reached by both ways out of the loop, end of file and blank SVAT number, so the unit is
    // closed once.
    if (EXISTS) fio::close(u);
}

// Each record sets the water-control unit, the subirrigation data and three drainage subsystems of
// one SVAT. Values are stored before they are checked, so after an error the arrays still hold the
// refused record and must not be used. A second record for the same SVAT replaces the first.
void READGRVSUB(bool& EXISTS, bool& ERROR) {
    TVKVAR_T& v = tvkvar();
    VDX1VAR_T& x = vdx1var();
    int u = 0;
    OPENFILE(u, "grvsub_svat.inp", EXISTS);
    // Every array is filled before the file is looked at, so SVATs without a record keep these
    // values. Later code can tell them from given ones only by the fill values.
    x.WCTRL.fill(0);
    x.ICAP.fill(0.0f);
    x.ICAP0.fill(0.0f);
    v.NNAB.fill(-9999);
    v.NLAB.fill(-9999);
    x.LVTARL.fill(-9999.0f);
    x.LVTARH.fill(-9999.0f);
    x.LVBT.fill(9999.0f);
    x.RDRN.fill(9999.0f);
    x.IFACT.fill(9999.0f);
    ERROR = false;
    if (!EXISTS) return;
    std::string line;
    int nline = 0;
    int nr = 0;
    // The reader's own line, and the reason in the user's terms: the line
    // of the file and the SVAT.
    auto fail = [&](const std::string& text, const std::string& why = {}) {
        // Reports, closes the unit and sets ERROR, but cannot end the reader by itself. Each call
        // is therefore written as "return fail(...)"; without the return the loop would read from
        // a closed unit.
        drain_msg(text);
        stop_reason(why.empty() ? input_fault("grvsub_svat.inp", nline, "SVAT " + std::to_string(nr) + ": " + text)
                                : why);
        fio::close(u);
        ERROR = true;
    };
    while (fio::unit(u).read_record(line) == 0) {
        ++nline;
        line.resize(256, ' ');
        if (comment(line)) continue;
        nr = 0;
        // Index 159 is column 160, where the last field ends (20 + 10 + 20 + 110 columns). After
        // the padding a blank there means a short record, or a last value that is not
        // right-aligned in its field.
        if (line[159] == ' ')
            return fail("File grvsub_svat.inp is not compatible, RTM",
                        input_fault("grvsub_svat.inp", nline,
                                    "the record ends before column 160, where a record gives the last of its 16 fields"));
        int wctrl = 0, node = 0, lay = 0;
        float icap = 0, f[11] = {};
        // The order of the targets must match the format: two integers, the capacity, two
        // integers, then the eleven reals of f.
        std::vector<fio::FTarget> tg{&nr, &wctrl, &icap, &node, &lay};
        for (float& a : f) tg.emplace_back(&a);
        static constexpr const char* kGrvsubFormat = "(2I10,E10.0,2I10,11E10.0)";
        if (fio::read_formatted(line, fio::cached_format(kGrvsubFormat), tg) != 0)
            return fail("File grvsub_svat.inp is incorrect, RTM",
                        record_fault("grvsub_svat.inp", nline, line, kGrvsubFormat,
                                     {"SVAT number", "water-control unit", "subirrigation capacity",
                                      "subirrigation node", "subirrigation layer", "low target level",
                                      "high target level", "lvbt4", "rdrn4", "ifact4", "lvbt3", "rdrn3", "ifact3",
                                      "lvbt2", "rdrn2", "ifact2"}));
        const int k = local_index(nr);
        // Records for SVATs outside this process are skipped before the checks on their values, so
        // an error in them is not reported here.
        if (k == 0) continue;
        x.WCTRL(k) = wctrl;
        x.ICAP(k) = icap;
        // Both arrays start from the same capacity as read.
        x.ICAP0(k) = icap;
        v.NLAB(k) = lay;
        // The abstraction is booked per SVAT and layer: the node of the file
        // names the SVAT whose coupling record in that layer has it.
        v.NNAB(k) = -9999;
        // A node of 0 or less means no coupling is looked up, and NNAB stays at -9999 without an
        // error.
        if (node > 0) {
            for (int r = 1; r <= v.NGRVREC; ++r)
                if (v.GRV.NODE(r) == node && v.GRV.LAY(r) == lay) {
                    // The first coupling record with this node and layer decides, even if more
                    // SVATs share the cell. Its SVAT number is turned into a local index, which is
                    // 0 when the SVAT is not in this process.
                    v.NNAB(k) = local_index(v.GRV.SVAT(r));
                    break;
                }
            // Catches both failures: -9999 when no coupling record matched, and 0 when the
            // matching SVAT has no local index.
            if (v.NNAB(k) <= 0)
                return fail("Subirrigation node of grvsub_svat.inp not coupled to an SVAT here, line " +
                                std::to_string(nline) + ", k=" + fmt1("I10", k),
                            input_fault("grvsub_svat.inp", nline,
                                        "the subirrigation node " + std::to_string(node) + " in layer " +
                                            std::to_string(lay) + " of SVAT " + std::to_string(nr) +
                                            " is the cell of no SVAT of this process in grv2svat.inp"));
        }
        x.LVTARL(k) = f[0];
        x.LVTARH(k) = f[1];
        // The file gives the subsystems from 4 down to 2, three values each: j = 4 takes f[2] to
        // f[4], j = 3 takes f[5] to f[7], and j = 2 takes f[8] to f[10].
        for (int j = 4, i = 2; j >= 2; --j, i += 3) {
            x.LVBT(k, j) = f[i];
            x.RDRN(k, j) = f[i + 1];
            x.IFACT(k, j) = f[i + 2];
        }
        // A base below -9998, such as -9999, means the subsystem is absent. One or two may be
        // absent, but not all three.
        if (x.LVBT(k, 2) < -9998.0f && x.LVBT(k, 3) < -9998.0f && x.LVBT(k, 4) < -9998.0f)
            return fail("All lvbt are Nodata, k=" + fmt1("I10", k),
                        input_fault("grvsub_svat.inp", nline,
                                    "SVAT " + std::to_string(nr) + " gives no drainage base (lvbt) of its three subsystems"));
        // Equal levels are accepted; only a low level above the high one is refused.
        if (x.LVTARL(k) > x.LVTARH(k))
            return fail("Low target level is higher than high one",
                        input_fault("grvsub_svat.inp", nline,
                                    "the low target level " + vesk::real_text(x.LVTARL(k)) + " of SVAT " +
                                        std::to_string(nr) + " is above its high target level " +
                                        vesk::real_text(x.LVTARH(k))));
        // The resistance is tested only for subsystems that have a base. With a base of -1.2 a
        // resistance of 0.5 is refused; with a base of -9999 the same 0.5 passes.
        for (int j = 4; j >= 2; --j)
            if (x.RDRN(k, j) < 1.0f && x.LVBT(k, j) > -9998.0f)
                return fail("rdrn" + std::to_string(j) + " less than 1.0, k=" + fmt1("I10", k),
                            input_fault("grvsub_svat.inp", nline,
                                        "the drainage resistance rdrn" + std::to_string(j) + " " +
                                            vesk::real_text(x.RDRN(k, j)) + " of SVAT " + std::to_string(nr) +
                                            " is below 1 (d)"));
        // Follows the same rule as the resistance test: a factor of 0 passes for an absent
        // subsystem and is refused for a present one.
        for (int j = 4; j >= 2; --j)
            if (x.IFACT(k, j) < 0.01f && x.LVBT(k, j) > -9998.0f)
                return fail("ifact" + std::to_string(j) + " less than 0.01, k=" + fmt1("I10", k),
                            input_fault("grvsub_svat.inp", nline,
                                        "the infiltration factor ifact" + std::to_string(j) + " " +
                                            vesk::real_text(x.IFACT(k, j)) + " of SVAT " + std::to_string(nr) +
                                            " is below 0.01"));
    }
    fio::close(u);
}

// Works like the other drainage reader, but its tables are indexed by land use, not by SVAT, so no
// number map is involved. Repeated records for a land use overwrite each other and the last one
// holds.
void READPGDSUB(bool& EXISTS, bool& ERROR) {
    VDX1VAR_T& x = vdx1var();
    int u = 0;
    OPENFILE(u, "flexdsub_svat.inp", EXISTS);
    // The loop gives the six time tables one common default. Land uses without a record keep it,
    // as they keep the defaults set below.
    for (auto* a : {&x.T1_H2L_TARLU, &x.T2_L2H_TARLU, &x.T3_H2L_TARLU, &x.T4_L2H_TARLU, &x.TBEGICAPSUBLU,
                    &x.TENDICAPSUBLU})
        a->fill(366.0f);
    x.DHPREPCMLU.fill(9999.0f);
    x.TRELWETSUBLU.fill(1.0f);
    x.IOPTNOJ.fill(0);
    x.DPGWCMSUBLU.fill(-9999.0f);
    ERROR = false;
    if (!EXISTS) return;
    std::string line;
    int nline = 0;
    while (fio::unit(u).read_record(line) == 0) {
        ++nline;
        line.resize(256, ' ');
        if (comment(line)) continue;
        // Index 109 is column 110, the end of the eleventh field (eleven fields of ten columns). A
        // last value that stops short of that column is refused as well.
        if (line[109] == ' ') {
            drain_msg("File flexdsub_svat.inp is not compatible, RTM");
            stop_reason(input_fault("flexdsub_svat.inp", nline,
                                    "the record ends before column 110, where a record gives the last of its 11 fields"));
            fio::close(u);
            ERROR = true;
            return;
        }
        int lu = 0, noj = 0;
        float f[9] = {};
        static constexpr const char* kFlexFormat = "(I10,8E10.0,I10,E10.0)";
        const bool ok =
            fio::read_formatted(line, fio::cached_format(kFlexFormat),
                                {&lu, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7], &noj, &f[8]}) == 0;
        // The tables hold one entry per SVAT of the process; a land use
        // beyond them has nowhere to go.
        if (!ok || lu < 1 || lu > x.T1_H2L_TARLU.size()) {
            con_line("File flexdsub_svat.inp not correct, RTM");
            stop_reason(!ok ? record_fault("flexdsub_svat.inp", nline, line, kFlexFormat,
                                           {"land use", "t1_h2l_tar", "t2_l2h_tar", "t3_h2l_tar", "t4_l2h_tar",
                                            "tbegicapsub", "tendicapsub", "dhprepcm", "trelwetsub", "ioptnoj",
                                            "dpgwcmsub"})
                            : input_fault("flexdsub_svat.inp", nline,
                                          "the land use " + std::to_string(lu) + " is not one of 1 to " +
                                              std::to_string(x.T1_H2L_TARLU.size())));
            fio::close(u);
            ERROR = true;
            return;
        }
        x.T1_H2L_TARLU(lu) = f[0];
        x.T2_L2H_TARLU(lu) = f[1];
        x.T3_H2L_TARLU(lu) = f[2];
        x.T4_L2H_TARLU(lu) = f[3];
        x.TBEGICAPSUBLU(lu) = f[4];
        x.TENDICAPSUBLU(lu) = f[5];
        x.DHPREPCMLU(lu) = f[6];
        x.TRELWETSUBLU(lu) = f[7];
        x.IOPTNOJ(lu) = noj;
        x.DPGWCMSUBLU(lu) = f[8];
    }
    fio::close(u);
}

}  // namespace vdx
