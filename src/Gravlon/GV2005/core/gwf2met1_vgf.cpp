// MET package: results written as VGF rasters on the MET grid.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2met1.hpp"
#include "listing_out.hpp"
#include "osd.hpp"
#include "rdrs_fsplit.hpp"
#include "vesk_pest.hpp"
#include "vesk_utl_msg.hpp"
#include "vesk_utl_polint.hpp"
#include "vesk_utl_str.hpp"
#include "vesk_vgf_lib.hpp"
#include "vuv7mpi.hpp"
#include "vuv7mpi_part.hpp"
#include "vuv7mpiutl.hpp"
#include "text_fields.hpp"

namespace {

// The flag starts as false, so a serial answer does not depend on VUV7MPIACTIVE setting it.
bool parallel() {
    bool lpar = false;
    VUV7MPIACTIVE(lpar);
    return lpar;
}

// The trimmed text goes into the file name between the layer number and the extension; an empty
// text leaves the name as it is.
std::string met_vgf_part_suffix() {
    std::string s;
    VUV7MPIPARTSTR(s);
    return text_fields::trim(s);
}

// Must not return: the callers go on to use the grid and MET data whose absence brought them here.
[[noreturn]] void met_missing(int type, int iout) {
    listing_out::list(iout, {type == 3 ? "ERROR. For using DATA(BINARYNC) enable MET1 package."
                                       : "ERROR. For using DATA(BINARYVGF) enable MET1 package."});
    USTOP(" ");
}

// The save flag of layer k of table entry e; a layer without a flag is not
// saved.
bool layer_selected(int e, int k) {
    const FSPLITMODULE::FSPLITMODULE_DATA* t = FSPLITMODULE::g;
    // Without a table or without its flag array no layer counts as selected.
    if (t == nullptr || !t->SPLLAYSEL.allocated()) return false;
    if (e < 1 || e > t->SPLLAYSEL.ubound(1) || k < 1 || k > t->SPLLAYSEL.ubound(2)) return false;
    // A layer count of 0 for the entry overrules whatever its flags hold.
    if (t->SPLNLAY.allocated() && e <= t->SPLNLAY.ubound(1) && t->SPLNLAY(e) == 0) return false;
    return t->SPLLAYSEL(e, k) == 1;
}

// False when the unit's first entry holds no save flag for layer k.
bool layer_wanted(int iu, int k) {
    // An index still 0 after the lookup means that the unit has no entry to restrict it, so its
    // layers are wanted.
    int e = 0;
    SPLITGETIUIDX(iu, e);
    return e == 0 || layer_selected(e, k);
}

// A raster unit whose entry has no layer selected writes nothing at all: a
// "SAVE HEAD" or "SAVE BUDGET u" line without layer numbers selects none.
// That is the rule, but a user who asked for rasters must learn why there
// are none: the listing says so once per unit and simulation.
void warn_if_no_layer(int iu, int type, int iout, const std::string& example) {
    int e = 0;
    SPLITGETIUIDX(iu, e);
    FSPLITMODULE::FSPLITMODULE_DATA* t = FSPLITMODULE::g;
    if (e == 0 || t == nullptr || !t->SPLNOLAYWARNED.allocated() || e > t->SPLNOLAYWARNED.ubound(1)) return;
    // The mark is set only when the warning is printed. A unit that has layers selected now is
    // checked again at the next call, and is warned about later if its selection becomes empty.
    if (t->SPLNOLAYWARNED(e) != 0) return;
    // Without a flag array nlay is 0, the loop finds no selected layer and the warning is given.
    const int nlay = t->SPLLAYSEL.allocated() ? t->SPLLAYSEL.ubound(2) : 0;
    for (int k = 1; k <= nlay; ++k) {
        if (layer_selected(e, k)) return;
    }
    t->SPLNOLAYWARNED(e) = 1;
    const std::string kind = type == FSPLITMODULE::SPLMODE_NC ? "DATA(BINARYNC)" : "DATA(BINARYVGF)";
    const std::string unit = std::to_string(iu);
    listing_out::line(iout, "");
    listing_out::line(iout, " WARNING. UNIT " + unit + " (" + kind + " " + text_fields::trim(t->SPLFNAME(e)) +
                                ") WRITES NO RASTERS: OUTPUT CONTROL NAMES NO LAYER FOR IT");
    listing_out::line(iout, "          (NAME THE LAYERS TO SAVE, AS IN " + example + ")");
}

// Labels whose name field lists one name per term of their group.
constexpr std::array<std::string_view, 5> kFlowTerms{"         STORAGE", "   CONSTANT HEAD", "FLOW RIGHT FACE ",
                                                     "FLOW FRONT FACE ", "FLOW LOWER FACE "};
// The order is part of the input format: the fourth label, " SURFACE LEAKAGE", takes the fourth
// name of the entry's list. Moving a label would give its term another name. The leading and
// trailing blanks belong to the 16-character labels.
constexpr std::array<std::string_view, 6> kUzfTerms{"    UZF INFILTR.", "    UZF RECHARGE", "           GW ET",
                                                    " SURFACE LEAKAGE", "          UZF ET", "SFR-DIV. INFLTR."};
constexpr std::array<std::string_view, 14> kSubTerms{
    "INTERBED STORAGE", "      SUBSIDENCE", "LAYER COMPACTION", "SYSTM COMPACTION", "  Z DISPLACEMENT",
    "PRECONSOL STRESS", "CHANGE IN PCSTRS", "GEOSTATIC STRESS", "CHANGE IN G-STRS", "EFFECTIVE STRESS",
    "CHANGE IN EFF-ST", "      VOID RATIO", "       THICKNESS", "CENTER ELEVATION"};

// Gives the 1-based place of the label within its own group, or 0 when it is in none. The
// comparison is exact, blanks included, so the label must already be 16 characters wide.
int position_in_group(const std::string& label16) {
    const auto find = [&](std::span<const std::string_view> group) {
        for (std::size_t i = 0; i < group.size(); ++i) {
            if (group[i] == label16) return static_cast<int>(i) + 1;
        }
        return 0;
    };
    // Positions are not offset between groups: "         STORAGE" and "    UZF INFILTR." both give
    // 1, because each group has its own name list in its own unit's entry.
    int pos = find(kFlowTerms);
    if (pos == 0) pos = find(kUzfTerms);
    if (pos == 0) pos = find(kSubTerms);
    return pos;
}

// Name at position pos of the list-directed list of names in field.
std::string name_from_list(const std::string& field, int pos) {
    // The read targets take the addresses of these strings, so the vector gets its full size first
    // and must not grow before the read is done.
    std::vector<std::string> names(static_cast<std::size_t>(pos));
    std::vector<fio::FTarget> t;
    for (std::string& s : names) t.emplace_back(&s);
    std::string err;
    // Asks for pos names although only the last is used; the ones before it are read to get past
    // them. With the field "sto chd frf" position 3 gives "frf". A failed read stops the run, so a
    // term is not written under a wrong name.
    if (int e = fio::read_list(field, t, &err)) {
        vesk::stop(2, "Error reading the names of raster output \"" + text_fields::trim(field) + "\": the label needs name " +
                          std::to_string(pos) + " (" + (err.empty() ? fio::ios_text(e) : err) + ")");
    }
    return text_fields::trim(names.back());
}

// Changes the first occurrence only, is case-sensitive, and leaves the text alone when from does
// not occur.
void replace_first(std::string& s, std::string_view from, std::string_view to) {
    const std::size_t p = s.find(from);
    if (p != std::string::npos) s.replace(p, from.size(), to);
}

// The sensitivity tail of the perturbed run: "_sens_<code>_igroup<group>".
std::string sens_tail(int p) {
    // Parameter numbers start at 1 and PARAM at 0; at() throws for a number outside the table.
    const PESTVAR::PARAMREC& par = PESTVAR::PARAM.at(static_cast<std::size_t>(p - 1));
    return "_sens_" + text_fields::rtrim(par.PTYPE) + "_igroup" + text_fields::trim(VESK_UTL::VESK_UTL_ITOS(par.IGROUP));
}

// Tests the lowest bit only: a VPESTRUN of 1 or 3 passes, 2 does not. LSENS must be set as well.
bool sensitivity_run() { return (VPESTRUN & 1) != 0 && PESTVAR::LSENS; }

// The perturbed run's raster becomes (perturbed - base) / DELTA; cells
// without data in either raster keep the no-data value.
void write_sensitivity(const std::string& name, int p) {
    const PESTVAR::PARAMREC& par = PESTVAR::PARAM.at(static_cast<std::size_t>(p - 1));
    // This is the divisor of every difference below, hence the test for zero before any raster is
    // read.
    const double delta = ZOR_PEST::perturbation(p);
    if (delta == 0.0) {
        VESK_UTL::VESK_UTL_PRINTTEXT("Sensitivity of " + name + ": the increment of parameter " + text_fields::rtrim(par.PTYPE) +
                                         " is 0",
                                     2);
    }
    // Element 0 is the perturbed raster, which also receives the result; element 1 is the base
    // raster.
    std::array<VESK_VGF::VGFOBJECT, 2> r;
    if (!VESK_VGF::VGFREAD(r[0], name, 1)) VESK_UTL::VESK_UTL_PRINTTEXT("cannot open: " + name, 2);
    const std::string tail = sens_tail(p);
    // Works only while the name carries exactly the tail that MET1ULASAV gave it:
    // "..._sens_KH_igroup3.vgf" becomes "..._sens_0.vgf". That raster comes from the run with
    // PEST_IGRAD 0, which must have been written before.
    const std::string base = VESK_UTL::VESK_UTL_SUBST(name, tail, "_sens_0");
    if (!VESK_VGF::VGFREAD(r[1], text_fields::rtrim(base), 1)) VESK_UTL::VESK_UTL_PRINTTEXT("cannot open: " + text_fields::rtrim(base), 2);
    VESK_VGF::VGFOBJECT& a = r[0];
    const VESK_VGF::VGFOBJECT& b = r[1];
    if (b.NCOL != a.NCOL || b.NROW != a.NROW) {
        VESK_UTL::VESK_UTL_PRINTTEXT("Sensitivity of " + name + ": the base raster " + text_fields::rtrim(base) +
                                         " has another grid",
                                     2);
    }
    for (int i = 1; i <= a.NROW; ++i) {
        for (int j = 1; j <= a.NCOL; ++j) {
            const double va = a.X(j, i);
            const double vb = b.X(j, i);
            // Each value is compared with the no-data value of its own raster, since the two files
            // may hold different ones.
            if (va == a.NODATA || vb == b.NODATA) {
                a.X(j, i) = a.NODATA;
            } else {
                // A head of 12.5 against a base of 12.0 with an increment of 0.1 gives 5.
                a.X(j, i) = (va - vb) / delta;
            }
        }
    }
    // Written under the name it was read from: the sensitivities replace the perturbed values on
    // disk.
    if (!VESK_VGF::VGFWRITE(a, name, 0)) VESK_UTL::VESK_UTL_PRINTTEXT("cannot write to: " + name, 2);
    VESK_VGF::VGFDEALLOCATE(std::span<VESK_VGF::VGFOBJECT>(r.data(), r.size()), 2);
}

}  // namespace

void MET1GETFILETYPE(int IU, int& ITYPE, int& IDX) {
    ITYPE = 0;
    IDX = 0;
    const FSPLITMODULE::FSPLITMODULE_DATA* t = FSPLITMODULE::g;
    if (t == nullptr) return;
    // There is no early exit, so a later matching entry replaces an earlier one. Entries count
    // from 1, which leaves index 0 free to mean none.
    for (int e = 1; e <= t->NSPLIT; ++e) {
        if (t->SPLUNIT(e) != IU) continue;
        const int m = t->SPLMODE(e);
        if (m == FSPLITMODULE::SPLMODE_VGF || m == FSPLITMODULE::SPLMODE_NC) {
            // The mode itself is the returned type, so the mode constants must keep the values the
            // callers expect; met_missing compares with a literal 3.
            ITYPE = m;
            IDX = e;
        }
    }
}

void MET1UBUDSV(const std::string& TEXT, int IU, std::span<const double> BUFF, int NCOL, int NROW, int NLAY,
                int IOUT, bool& HANDLED) {
    int type = 0;
    int idx = 0;
    MET1GETFILETYPE(IU, type, idx);
    // A false value tells the caller that the term has not been dealt with here.
    HANDLED = false;
    if (type == 0) return;
    const GLOBAL::GLOBAL_DATA* grid = GLOBAL::g;
    if (grid == nullptr || !gwf2met1::met_active(*grid)) met_missing(type, IOUT);
    HANDLED = true;
    if (type == FSPLITMODULE::SPLMODE_NC) return;  // no NC writer: nothing is written

    warn_if_no_layer(IU, type, IOUT, "SAVE BUDGET " + std::to_string(IU) + " 1 2");

    const std::string label = vuv7mpiutl::field(TEXT, 16);
    const auto plane = static_cast<std::size_t>(NCOL) * static_cast<std::size_t>(NROW);
    // The caller keeps its buffer: the sign swap and the no-flow cells are
    // made on a copy.
    std::vector<double> work(BUFF.begin(), BUFF.begin() + static_cast<std::ptrdiff_t>(plane * NLAY));
    if (label.find("FLOW RIGHT FACE") != std::string::npos || label.find("FLOW FRONT FACE") != std::string::npos ||
        label.find("FLOW LOWER FACE") != std::string::npos) {
        listing_out::list(IOUT, {"INFO. Sign of cbc-flux ", text_fields::rtrim(label), " is swapped!"});
        // The sign changes before the no-flow cells are filled in. In the other order HNOFLO would
        // be negated too and would no longer equal the no-data value given to the writer.
        for (double& v : work) v = -v;
    }
    const GLOBAL::GLOBAL_DATA& G = *grid;
    // The same widened value fills the no-flow cells and is passed as no-data value, so the two
    // match exactly.
    const double hnoflo = static_cast<double>(GWFBASMODULE::g->HNOFLO);
    for (int k = 1; k <= NLAY; ++k) {
        // Layers lie one after another: on a grid of 4 columns and 3 rows layer 2 starts at
        // element 12.
        const std::span<double> layer(work.data() + plane * static_cast<std::size_t>(k - 1), plane);
        for (int i = 1; i <= NROW; ++i) {
            for (int j = 1; j <= NCOL; ++j) {
                if (G.IBOUND(j, i, k) == 0) {
                    layer[static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(NCOL) +
                          static_cast<std::size_t>(j - 1)] = hnoflo;
                }
            }
        }
        // The name is made before the layer selection is looked at, so an unreadable name list or
        // subsystem number stops the run even for a layer that is not saved. The call also makes
        // the MET record of grid 1 current, which MET1WRTVGF then uses.
        const std::string name = MET1FNAME(idx, label, k, "vgf");
        if (!layer_wanted(IU, k)) continue;
        MET1WRTVGF(name, layer, NCOL, NROW, hnoflo, IOUT);
    }
}

void MET1ULASAV(const std::string& TEXT, int IU, std::span<const double> BUF, int NCOL, int NROW, int ILAY,
                bool& HANDLED, int SYSTEM) {
    int type = 0;
    int idx = 0;
    MET1GETFILETYPE(IU, type, idx);
    HANDLED = false;
    if (type == 0) return;
    const GLOBAL::GLOBAL_DATA* grid = GLOBAL::g;
    const int iout = grid != nullptr ? grid->IOUT : 0;
    if (grid == nullptr || !gwf2met1::met_active(*grid)) met_missing(type, iout);
    HANDLED = true;
    warn_if_no_layer(IU, type, iout, "SAVE HEAD 1 2");
    if (!layer_wanted(IU, ILAY)) return;
    const double hnoflo = static_cast<double>(GWFBASMODULE::g->HNOFLO);
    const auto n = static_cast<std::size_t>(NCOL) * static_cast<std::size_t>(NROW);
    // BUF must hold at least NCOL x NROW values. No copy is needed here, as MET1WRTVGF replaces
    // dry cells in storage of its own.
    const std::span<const double> values = BUF.first(n);

    std::string name = MET1FNAME(idx, TEXT, ILAY, "vgf", SYSTEM);
    // Only VGF units get the sensitivity names and the differencing.
    const bool sens = type == FSPLITMODULE::SPLMODE_VGF && sensitivity_run();
    const int p = PESTVAR::PEST_IGRAD;
    if (sens) {
        // The name ends in ".vgf", so its last dot is that of the extension. The tail goes before
        // it: "head_20200131_l1.vgf" becomes "head_20200131_l1_sens_0.vgf" in the base run.
        const std::size_t dot = name.rfind('.');
        if (dot != std::string::npos) name.resize(dot);
        name += p == 0 ? std::string("_sens_0") : sens_tail(p);
        name += ".vgf";
    }
    MET1WRTVGF(name, values, NCOL, NROW, hnoflo, iout);
    // The perturbed raster must be on disk first, because the sensitivity is computed from the two
    // files and not from the values in memory.
    if (sens && p >= 1) write_sensitivity(name, p);
}

std::string MET1FNAME(int IDX, const std::string& TEXT, int ILAY, const std::string& EXT, int SYSTEM) {
    // The switch stays in force after the return.
    SGWF2MET1PNT(1);
    const GWFMETMODULE::GWFMETMODULE_DATA& M = *GWFMETMODULE::g;
    const std::string label = vuv7mpiutl::field(TEXT, 16);

    // "FLOW RIGHT FACE " becomes "flow_right_face".
    std::string word = text_fields::lower_case(text_fields::rtrim(text_fields::trim(label)));
    std::replace(word.begin(), word.end(), ' ', '_');

    const FSPLITMODULE::FSPLITMODULE_DATA* t = FSPLITMODULE::g;
    // An index outside the table counts as a blank name, for which the label supplies the base
    // name.
    const std::string field = t != nullptr && IDX >= 1 && IDX <= t->NSPLIT ? t->SPLFNAME(IDX) : std::string();
    std::string base;
    // A blank name field takes the word made from the label. Otherwise a label of a known group
    // picks its name from the list, and for other labels the whole field is one name.
    if (text_fields::trim(field).empty()) {
        base = word;
    } else if (const int pos = position_in_group(label); pos > 0) {
        base = name_from_list(field, pos);
    } else {
        base = text_fields::trim(field);
    }

    const bool river = label.find("RIV LEAKAGE") != std::string::npos;
    const bool drain = label.find("       DRAINS") != std::string::npos;
    int isys = 0;
    if (river || drain) {
        // The subsystem number stands in characters 14 to 16 of the label: "  RIV LEAKAGE  2"
        // gives 2. Blanks there leave the number 0, and other text that cannot be read as an
        // integer stops the run.
        const std::string digits = label.substr(13, 3);
        if (!text_fields::trim(digits).empty()) {
            std::string err;
            if (int e = fio::read_list(digits, {&isys}, &err)) {
                vesk::stop(2, "Error reading the subsystem number of label \"" + label + "\": " +
                                  (err.empty() ? fio::ios_text(e) : err));
            }
        }
        // A negative number marks another kind of term: with the label "  RIV LEAKAGE -2" and the
        // name "bdgriv" the base becomes "bdgvsg" and the subsystem 2.
        if (isys < 0) {
            isys = -isys;
            replace_first(base, river ? "riv" : "drn", river ? "vsg" : "olf");
        }
        const int nsub = river ? M.NRIVSUB : M.NDRNSUB;
        if (nsub == 1) isys = 0;
    }

    // Several systems of interbeds may lie in one layer: their arrays are
    // told apart by the system.
    if (SYSTEM >= 1) isys = SYSTEM;
    // The folder is made before the "_sys" part is added, so the rasters of the systems sharing a
    // base name lie together: "bdgriv/bdgriv_sys2_...". An absent RESULTDIR leaves the name
    // without a folder.
    std::string folder;
    if (M.RESULTDIR) folder = OSD_FILENAME(text_fields::rtrim(*M.RESULTDIR) + "/" + base + "/");
    // 99 is the highest number accepted, whether it comes from the label or from SYSTEM.
    if (isys >= 100) USTOP(">>> More than 99 system not supported <<<");
    if (isys >= 1) base += "_sys" + std::to_string(isys);

    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int kper = GWFBASMODULE::g != nullptr ? GWFBASMODULE::g->KPER : 0;
    // The range test comes first, as ISSPER may only be read for an existing period.
    const bool transient = kper >= 1 && kper <= G.NPER && G.ISSPER(kper) == 0;
    // This word also stays for a transient period when no begin date is present.
    std::string date = "steady-state";
    if (transient && M.CDATEPERBEGIN) {
        // A period without a date label is named after its computed date, so
        // that its rasters do not overwrite those of other undated periods.
        const std::string label = text_fields::trim(G.PERDATE(kper, 1));
        // An absent SAVEDATE counts as 1, which uses the period's label if it has one.
        if (M.SAVEDATE.value_or(1) == 0 || label.empty()) {
            date = text_fields::rtrim(*M.CDATEPERBEGIN);
            // The date is brought to 14 characters so that characters 9 to 14 exist even for a
            // plain yyyymmdd. The clock then is blank, hms stays -1 and the date is kept whole.
            // "20200131000000" is cut to "20200131", while "20200131120000" stays as it is.
            const std::string clock = vuv7mpiutl::field(date, 14).substr(8, 6);
            int hms = -1;
            // A period that begins at midnight is labelled with its date only.
            if (fio::read_list(clock, {&hms}) == 0 && hms == 0) date.resize(8);
        } else {
            date = label;
        }
    }
    // For base "bdgriv", subsystem 2, date 20200131 and layer 3 the file part is
    // "bdgriv_sys2_20200131_l3", followed by the part suffix and the extension.
    return folder + base + "_" + date + "_l" + std::to_string(ILAY) + met_vgf_part_suffix() + "." + text_fields::rtrim(EXT);
}

void MET1WRTVGF(const std::string& FNAME, std::span<const double> X, int NCOL, int NROW, double NODATA, int IOUT) {
    // A model without the MET package has no coordinates of its own: its
    // rasters lie with their lower-left corner at the origin.
    static GWFMETMODULE::GWFMETMODULE_DATA without_met;
    GWFMETMODULE::GWFMETMODULE_DATA& M = GWFMETMODULE::g != nullptr ? *GWFMETMODULE::g : without_met;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    // This changes the record itself, so the option stays on for later rasters of the grid. It
    // leads to the window branch below, provided that the window corners are present.
    if (parallel()) M.SAVE_NO_BUF = true;
    // The write mode is shared state of the raster library and is set anew for each raster, so a
    // mode left by another writer has no effect here.
    VESK_VGF::VGFWRITEMODE = parallel() && VUV7MPIMASTERWRITE() ? VESK_VGF::VGFMERGEMODE : 2;
    // SAVEDOUBLE 0 or absent gives 4, and 1 gives 8.
    const int prec = M.SAVEDOUBLE ? 4 + 4 * *M.SAVEDOUBLE : 4;
    // Only the first NCOL and NROW sizes count. Both numbers must be at least 1, since the
    // iterators found are dereferenced.
    const auto [rmin, rmax] = std::minmax_element(G.DELR.begin(), G.DELR.begin() + NCOL);
    const auto [cmin, cmax] = std::minmax_element(G.DELC.begin(), G.DELC.begin() + NROW);
    // Equidistant means one column width and one row height, which may differ from each other:
    // widths of 25 with heights of 50 qualify. The comparison is exact, without a tolerance.
    const bool equi = *rmin == *rmax && *cmin == *cmax;

    const double hdry = static_cast<double>(GWFBASMODULE::g->HDRYC);
    const double hnoflo = static_cast<double>(GWFBASMODULE::g->HNOFLO);
    const auto n = static_cast<std::size_t>(NCOL) * static_cast<std::size_t>(NROW);
    // Dry cells are written as no-flow cells. Without a dry cell the values
    // go out as they are, their range taken in the pass that looks for one;
    // with one they are copied into storage kept from call to call (a raster
    // is written per layer and step, and a fresh grid-sized block each time
    // is fresh pages to zero).
    const double* x_in = X.data();
    // The view points into the caller's values until a dry cell makes it point to the copy.
    std::span<const double> v(x_in, n);
    bool dry = false;
    VESK_VGF::VGFRANGE range = VESK_VGF::VGFVALUERANGE(v, NODATA, hdry, dry);
    if (dry) {
        // One block per thread, so threads do not overwrite each other's values. Its content is
        // valid only until the next raster with dry cells on the same thread.
        thread_local std::vector<double> kept;
        kept.resize(n);
        for (std::size_t i = 0; i < n; ++i) kept[i] = x_in[i] == hdry ? hnoflo : x_in[i];
        v = std::span<const double>(kept.data(), n);
        // The range is taken again because the values that go to the writer are no longer those of
        // the first pass.
        range = VESK_VGF::VGFVALUERANGE(v, NODATA);
    }

    const std::span<const double> delr(&G.DELR(1), static_cast<std::size_t>(NCOL));
    const std::span<const double> delc(&G.DELC(1), static_cast<std::size_t>(NROW));
    bool ok = false;
    // All four window corners must be present; if one is absent the whole grid is written.
    if (M.SAVE_NO_BUF.value_or(false) && M.COORD_XLL_NB && M.COORD_YLL_NB && M.COORD_XUR_NB && M.COORD_YUR_NB) {
        const std::span<const double> xe(M.XEDGE.data(), static_cast<std::size_t>(NCOL) + 1);
        const std::span<const double> ye(M.YEDGE.data(), static_cast<std::size_t>(NROW) + 1);
        int c1 = 0;
        int c2 = 0;
        int r1 = 0;
        int r2 = 0;
        // The window edges are moved inwards by 0.001 so that an edge lying on a cell edge finds
        // the cell inside the window. With column edges 0, 100, 200, 300 and a window from 100 to
        // 200, the positions 100.001 and 199.999 both lie in column 2.
        VESK_UTL::VESK_UTL_POL1LOCATED(xe, NCOL + 1, *M.COORD_XLL_NB + 0.001, c1);
        VESK_UTL::VESK_UTL_POL1LOCATED(xe, NCOL + 1, *M.COORD_XUR_NB - 0.001, c2);
        // YEDGE runs from north to south, so the upper window edge gives the first row and the
        // lower one the last.
        VESK_UTL::VESK_UTL_POL1LOCATED(ye, NROW + 1, *M.COORD_YUR_NB - 0.001, r1);
        VESK_UTL::VESK_UTL_POL1LOCATED(ye, NROW + 1, *M.COORD_YLL_NB + 0.001, r2);
        // A window that reaches past the grid is cut to it. One that lies wholly outside ends up
        // with its last cell before its first, which the next test catches.
        c1 = std::max(c1, 1);
        r1 = std::max(r1, 1);
        c2 = std::min(c2, NCOL);
        r2 = std::min(r2, NROW);
        if (c2 < c1 || r2 < r1) {
            // A window off the grid has no cells to write.
            listing_out::line(IOUT, " WARNING. The window without buffer lies outside the grid; " + FNAME +
                                        " is not written");
            // The run goes on after this warning; it does not count as a failed write.
            return;
        }
        const int nc = c2 - c1 + 1;
        const int nr = r2 - r1 + 1;
        std::vector<double> block(static_cast<std::size_t>(nc) * static_cast<std::size_t>(nr));
        for (int i = r1; i <= r2; ++i) {
            for (int j = c1; j <= c2; ++j) {
                // With r1 = 2, c1 = 3 and NCOL = 10 the first value of the block comes from
                // element 12 of the layer.
                block[static_cast<std::size_t>(i - r1) * static_cast<std::size_t>(nc) +
                      static_cast<std::size_t>(j - c1)] =
                    v[static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(NCOL) + static_cast<std::size_t>(j - 1)];
            }
        }
        // The block lies where its cells lie: its corner is the lower-left
        // corner of its first column and last row, not the window's corner.
        const double xll = M.XEDGE(c1 - 1);
        // Column c lies between XEDGE(c - 1) and XEDGE(c), and row r between YEDGE(r - 1) and
        // YEDGE(r). The west edge therefore needs c1 - 1, but the south edge r2 itself.
        const double yll = M.YEDGE(r2);
        if (equi) {
            // The range found above is that of the whole layer and may not fit the block, so it is
            // not passed here.
            ok = VESK_VGF::VGFWRITE_WRAPPER(nc, nr, block, delr.first(1), delc.first(1), xll, yll, NODATA, "",
                                            FNAME, prec);
        } else {
            // The cell sizes are cut to the same columns and rows as the block; the spans count
            // from 0, hence the - 1.
            ok = VESK_VGF::VGFWRITE_WRAPPER(nc, nr, block, delr.subspan(static_cast<std::size_t>(c1 - 1),
                                                                        static_cast<std::size_t>(nc)),
                                            delc.subspan(static_cast<std::size_t>(r1 - 1), static_cast<std::size_t>(nr)),
                                            xll, yll, NODATA, "", FNAME, prec);
        }
    } else {
        // An absent corner coordinate is taken as 0.
        const double xll = M.COORD_XLL.value_or(0.0);
        const double yll = M.COORD_YLL.value_or(0.0);
        if (equi) {
            // Here the values cover the whole grid, so the range already found is handed on.
            ok = VESK_VGF::VGFWRITE_WRAPPER(range, NCOL, NROW, v, delr.first(1), delc.first(1), xll, yll, NODATA,
                                            "", FNAME, prec);
        } else {
            ok = VESK_VGF::VGFWRITE_WRAPPER(range, NCOL, NROW, v, delr, delc, xll, yll, NODATA, "", FNAME, prec);
        }
    }
    // Both branches report through ok, so a failure in either one ends the run here.
    if (!ok) {
        listing_out::list(IOUT, {"ERROR. Writing VGF file"});
        USTOP(" ");
    }
}

void MET1WRTNC() {}
