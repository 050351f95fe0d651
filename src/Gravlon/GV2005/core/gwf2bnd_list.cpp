// Shared pieces of the boundary list packages: option line, period counts
// and the budget pattern.
#include "gwf2bnd_list.hpp"
#include "vesk_pest.hpp"

#include <algorithm>
#include <limits>
#include <vector>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "package_file.hpp"
#include "text_fields.hpp"
#include "gwf2bas7_util.hpp"
#include "gwf2bas7zor.hpp"
#include "listing_out.hpp"
#include "package_file.hpp"
#include "parutl7.hpp"
#include "utl7.hpp"
#include "utl7_internal.hpp"
#include "utl7_list.hpp"
#include "vesk_stop.hpp"
#include "vuv7mpiutl.hpp"
#include "sts2.hpp"

namespace bnd {

// Reads and checks the input that boundary list packages have in common, and shapes their budget
// output. A package's first line goes through read_header, its options through read_options from
// the column where the numbers ended, and its parameter entries through read_parameters into the
// slots above maxact. In each stress period read_period fills slots 1 to nlst, lets active
// parameters append theirs and hands the new entries to the estimation factors. Problems in counts
// or sizes are written to the listing and stop the run.
AuxNames blank_aux_names() {
    AuxNames a;
    a.fill(std::string(kNameLen, ' '));
    return a;
}

std::string g15_6(float v) {
    static const fio::Format fmt("(1PG15.6)");
    std::vector<std::string> rec;
    const float one[1] = {v};
    // A value that cannot be formatted becomes 15 asterisks, the width of the normal field, so
    // that listing columns stay aligned.
    if (fio::write_formatted_array(fmt, std::span<const float>(one, 1), rec) != 0 || rec.empty()) {
        return std::string(15, '*');
    }
    return rec.front();
}

std::string field(std::string_view text, std::size_t n) { return vuv7mpiutl::field(text, n); }

// ------------------------------------------------------------ input

namespace {

std::string word_of(const std::string& line, int istart, int istop) {
    // An empty range gives an empty word; otherwise istart must be at least 1, since columns count
    // from 1 and the string index from 0.
    if (istop < istart) return {};
    return line.substr(static_cast<std::size_t>(istart - 1), static_cast<std::size_t>(istop - istart + 1));
}

// The second number of every capacity line of two or more is the package's
// budget unit. One that no file is open on is legal while no budget is
// saved; a saved budget then stops the run naming this line.
void note_budget_unit(std::span<const int> values, int in) {
    // Nothing is noted for a line of one number, for a unit of 0 or less, or for a unit that
    // already has a file.
    if (values.size() < 2 || values[1] <= 0 || fio::is_open(values[1])) return;
    fio::Unit* u = fio::find_unit(in);
    fio::note_unit_source(values[1], "the budget unit of file " + fio::unit_name(in) + ", record " +
                                         std::to_string(u != nullptr ? u->record_number() : 0));
}

}  // namespace

// Reads the numbers at the head of a line, in fixed columns of 10 when ifree is 0 and as free
// words otherwise, and returns the column from which the caller goes on to read options.
int read_leading_ints(std::string& line, std::span<int> values, int ifree, int iout, int in) {
    const int n = static_cast<int>(values.size());
    if (ifree == 0) {
        std::vector<fio::FTarget> targets;
        for (int& v : values) targets.emplace_back(&v);
        const fio::Format& fmt = fio::cached_format("(" + std::to_string(n) + "I10)");
        std::string err;
        if (const int ios = fio::read_formatted(std::string_view(line), fmt, targets, &err); ios != 0) {
            fio::fatal(in, err.empty() ? fio::ios_text(ios) : err);
        }
        note_budget_unit(values, in);
        // The column just after the fixed fields: two numbers fill columns 1 to 20, so options are
        // looked for from 21.
        return 10 * n + 1;
    }
    int lloc = 1;
    int istart = 0;
    int istop = 0;
    float r = 0.0f;
    int given = 0;
    for (int& v : values) {
        URWORD(line, lloc, istart, istop, 2, v, r, iout, in);
        // The word reader gives 0 for a word that is not there: a line cut
        // short would save no budget, or take a count of 0, without a word.
        if (word_of(line, istart, istop).find_first_not_of(' ') == std::string::npos) {
            package_file::stop_in_file(in, iout, "THE FIRST LINE GIVES " + std::to_string(given) + " OF THE " +
                                                     std::to_string(n) + " NUMBERS IT MUST HOLD: " +
                                                     text_fields::trim(line));
        }
        ++given;
    }
    note_budget_unit(values, in);
    return lloc;
}

// Takes the next word of the line as a name of exactly kNameLen characters and moves lloc past it,
// so successive calls walk along the line.
std::string next_name(std::string& line, int& lloc, int iout, int in) {
    int istart = 0;
    int istop = 0;
    int n = 0;
    float r = 0.0f;
    URWORD(line, lloc, istart, istop, 1, n, r, iout, in);
    return field(word_of(line, istart, istop), kNameLen);
}

// Takes words from lloc on until one is neither a common option nor accepted by the package's own
// handler; that word and whatever follows it are left unread. The common options are tried first,
// so a package handler does not see AUX, AUXILIARY or NOPRINT.
OptionResult read_options(std::string& line, int lloc, int iout, int in, const OptionWords& words,
                          AuxNames& auxnames) {
    OptionResult res;
    for (;;) {
        int istart = 0;
        int istop = 0;
        int n = 0;
        float r = 0.0f;
        URWORD(line, lloc, istart, istop, 1, n, r, iout, in);
        const std::string word = word_of(line, istart, istop);
        if (word == "AUXILIARY" || word == "AUX") {
            const std::string name = next_name(line, lloc, iout, in);
            // Names beyond the table's room are consumed and dropped.
            if (res.naux < words.max_aux) {
                auxnames[static_cast<std::size_t>(res.naux)] = name;
                ++res.naux;
                listing_out::line(iout, " " + words.aux_message + text_fields::rtrim(name));
            }
        } else if (word == "NOPRINT") {
            listing_out::line(iout, " " + words.noprint_message);
            res.noprint = true;
        } else if (words.own && !word.empty() && word != " " && words.own(word, line, lloc)) {
            // the package's own option, already handled
        } else {
            break;
        }
    }
    return res;
}

// Returns the 1-based place of the name in the table, or 0 if it is not there. The key is padded
// first, because table entries are compared at their full kNameLen. Where a name occurs twice, the
// later place wins.
int find_aux(const AuxNames& auxnames, int naux, const std::string& name) {
    int found = 0;
    const std::string key = field(name, kNameLen);
    for (int i = 1; i <= naux && i <= kMaxAux; ++i) {
        if (auxnames[static_cast<std::size_t>(i - 1)] == key) found = i;
    }
    return found;
}

int aux_option_column(const AuxNames& auxnames, int naux, const std::string& name, std::string_view word,
                      std::string_view used_as, int offset, int iout) {
    const int i = find_aux(auxnames, naux, name);
    const std::string n16 = field(name, kNameLen);
    if (i == 0) {
        listing_out::line(iout, " ERROR " + std::string(word) + " variable " + n16 +
                                    " not defined as an auxiliary variable.");
        USTOP("");
    }
    listing_out::line(iout, " " + std::string(word) + " variabel " + n16 + std::string(used_as));
    // Turns the place among the auxiliary names into a column of the list: the second name with an
    // offset of 4 is column 6.
    return i + offset;
}

// The sign of ibud selects the message: negative for printing, positive for saving on that unit,
// and 0 for none. The unit check is called in all three cases.
void report_budget_flag(int iout, int ibud, int in, const char* name) {
    if (ibud < 0) listing_out::line(iout, " CELL-BY-CELL FLOWS WILL BE PRINTED WHEN ICBCFL NOT 0");
    if (ibud > 0) listing_out::line(iout, " CELL-BY-CELL FLOWS WILL BE SAVED ON UNIT " + iw(ibud, 4));
    package_file::check_budget_unit(ibud, in, iout, std::string("THE CELL-BY-CELL FLOW FILE (") + name + ")");
}

// Loads np parameters into the slots from first_slot on. UPARLSTRP reserves a parameter's slots by
// advancing lstsum, which is also where the next parameter begins.
void read_list_parameters(int in, int iout, int np, int first_slot, int capacity, const std::string& pack,
                          const std::string& ptype, int echo_instances,
                          const std::function<void(int first, int count)>& read_entries) {
    int lstsum = first_slot;
    for (int k = 1; k <= np; ++k) {
        int lstbeg = lstsum;
        int ip = 0;
        int numinst = 0;
        UPARLSTRP(lstsum, capacity, in, iout, ip, pack, ptype, 1, numinst);
        // The reserved slots are shared evenly among the instances.
        const int ninst = std::max(numinst, 1);
        // With 20 slots reserved from slot 101 and 4 instances, each gets 5 and the blocks start
        // at 101, 106, 111 and 116. A parameter without instances counts as one block, which also
        // avoids a division by 0.
        const int per_inst = (lstsum - lstbeg) / ninst;
        for (int inst = 1; inst <= ninst; ++inst) {
            // An instance's name stands ahead of its entries in the file, so it has to be read
            // first; without instances there is no name to read.
            if (numinst > 0) UINSRP(inst, in, iout, ip, echo_instances);
            read_entries(lstbeg, per_inst);
            lstbeg += per_inst;
        }
    }
}

void stop_reading(int iout, int in, std::string_view what) {
    listing_out::line(iout, " " + std::string(what) + " READ FROM FILE " + utl7::detail::file_of(in));
    USTOP("");
}

int list_capacity(int iout, int in, long long maxact, long long mxpar, int ncol) {
    // Added up in 64 bits, so that two large counts cannot wrap before they are compared with the
    // int range. Negative counts are taken as 0.
    const long long slots = std::max(maxact, 0LL) + std::max(mxpar, 0LL);
    const long long memory = vesk::physical_memory_bytes();
    const long long values = slots * std::max(ncol, 1);
    // The slots must fit an int, as list indices do, and the values must fit the machine's memory
    // at the size of a float. For example, 1000 entries plus 200 parameter slots in 5 columns make
    // 1200 slots and 6000 values.
    if (slots <= std::numeric_limits<int>::max() && values <= memory / static_cast<long long>(sizeof(float))) {
        return static_cast<int>(slots);
    }
    const std::string msg = " Error: " + std::to_string(slots) + " list entries of " + std::to_string(ncol) +
                            " values need more memory than this machine has";
    listing_out::line(iout, msg);
    stop_reading(iout, in, "LIST SIZE");
}

// Stops the run when a table with these extents could not be held in physical memory. A negative
// extent is refused; extents of 0 and 1 are passed over, which also keeps 0 out of the division.
void check_table_size(int iout, int in, std::initializer_list<long long> extents, int value_bytes,
                      std::string_view what, std::string_view record) {
    // Memory left, counted in values rather than bytes. With room for 500000, extents of 1000 and
    // 1000 leave 500 after the first, and the second is then too large.
    long long room = vesk::physical_memory_bytes() / std::max(value_bytes, 1);
    bool fits = true;
    for (const long long n : extents) {
        if (n < 0) fits = false;
        if (!fits || n <= 1) continue;
        // Dividing the room left keeps the product from overflowing.
        if (n > room) fits = false;
        room /= n;
    }
    if (fits) return;
    listing_out::line(iout, " Error: " + std::string(what) + " need more memory than this machine has");
    stop_reading(iout, in, record);
}

void check_period_count(int iout, int in, std::string_view what, std::string_view cap_name, int n, int max) {
    if (n <= max) return;
    listing_out::line(iout, "");
    listing_out::line(iout, " THE NUMBER OF ACTIVE " + std::string(what) + " (" + iw(n, 6) + ") IS GREATER THAN " +
                  std::string(cap_name) + "(" + iw(max, 6) + ")");
    stop_reading(iout, in, "STRESS PERIOD LINE");
}

// Reads one period's counts and, when there are new entries, the entries themselves. A negative
// count keeps the earlier list and leaves nlst alone, 0 empties it, and a positive count replaces
// it. Only a positive count sets fresh; the return value is the number of parameters to activate.
int read_period_list(const ListInput& spec, const GLOBAL::GLOBAL_DATA& G, int in, int iout, bool with_params,
                     vesk::Array<float, 2>& list, int ncol, int& maxact, const AuxNames& aux, int naux, int iprt,
                     vesk::Array<int, 1>& subid, int& nlst, bool& fresh) {
    int nlstper = 0;
    int nparper = 0;
    read_period_counts(in, G.IFREE, with_params, spec.limit52, nlstper, nparper);
    if (nlstper < 0) {
        listing_out::line(iout, "");
        listing_out::line(iout, " " + spec.reuse_message);
    } else {
        nlst = nlstper;
    }
    fresh = nlstper > 0;
    // A repeated time step must find the unit before the list it reads.
    if (nlstper < 0) {
        STS2NODATA(in);
    } else {
        STS2DATA(in);
    }
    if (fresh) {
        // Slots above maxact belong to the parameters, so a count beyond it must be refused before
        // the reader writes anything.
        check_period_count(iout, in, spec.counted, spec.cap_name, nlst, maxact);
        // A count from the list block itself may not reach into the
        // parameter slots either: the reader refuses anything beyond maxact.
        ULSTRD(nlst, list, 1, ncol, maxact, spec.trailing, in, iout, spec.period_label,
               std::span<const std::string>(aux.data(), aux.size()), naux, G.IFREE, G.NUMCOL, G.NUMROW, G.NLAY,
               spec.first_scaled, spec.last_scaled, iprt, subid);
    }
    return nparper;
}

// Reads the first line of a package file. UPARLSTAL goes before the numbers because it handles an
// optional parameter line and leaves in h.line the line that holds them. The returned lloc is
// where read_options can start.
Header read_header(int in, int iout, int ifree, std::span<int> values) {
    Header h;
    h.line.assign(vuv7mpiutl::kShortLine, ' ');
    URDCOM(in, iout, h.line);
    UPARLSTAL(in, iout, h.line, h.npar, h.mxpar);
    h.lloc = read_leading_ints(h.line, values, ifree, iout, in);
    return h;
}

void read_parameters(const ListInput& spec, const GLOBAL::GLOBAL_DATA& G, int in, int iout, int npar,
                     const PeriodSlots& s) {
    listing_out::line(iout, "");
    listing_out::line(iout, "");
    listing_out::line(iout, " " + iw(npar, 5) + spec.parameters_text);
    const std::span<const std::string> aux(s.aux.data(), s.aux.size());
    // Parameter entries begin right after the maxact slots of the period list and end at ncap, so
    // reading a period's list does not overwrite them.
    read_list_parameters(in, iout, npar, s.maxact + 1, s.ncap, spec.pack, spec.ptype, s.iprt, [&](int first, int n) {
        // Last slot of this block, given to the reader as its limit: 5 entries from slot 101 may
        // reach 105 and not run into the next instance.
        int last = first + n - 1;
        ULSTRD(n, s.list, first, s.ncol, last, spec.trailing, in, iout, spec.param_label, aux, s.naux,
               G.IFREE, G.NUMCOL, G.NUMROW, G.NLAY, spec.first_scaled, spec.last_scaled, s.iprt, s.subid);
    });
}

void report_entries_in_inactive_corners(const std::string& pack, const GLOBAL::GLOBAL_DATA& G, int iout,
                                        const vesk::Array<float, 2>& list, int first, int last) {
    // Without such corners there is nothing to compare, and the scan over the entries is skipped.
    if (G.ANICORNERS.empty()) return;
    for (int n = first; n <= last; ++n) {
        const int k = cell_index(list(1, n));
        const int i = cell_index(list(2, n));
        const int j = cell_index(list(3, n));
        for (const std::array<int, 3>& c : G.ANICORNERS) {
            // The list holds layer, row, column in its first three rows, whereas a corner is
            // stored as column, row, layer. Both are local numbers here; the message turns row and
            // column into those of the whole grid.
            if (c[0] != j || c[1] != i || c[2] != k) continue;
            listing_out::line(iout, " " + pack + " ENTRY IN CORNER CELL (" + iw(k, 3) + "," +
                                        iw(gwf2bas7_util::global_row(i), 5) + "," +
                                        iw(gwf2bas7_util::global_col(j), 5) +
                                        ") HAS NO EFFECT: THE ANISOTROPY PACKAGE MADE THE CELL INACTIVE");
        }
    }
}

bool read_period(const ListInput& spec, const GLOBAL::GLOBAL_DATA& G, int in, int iout, bool with_params,
                 PeriodSlots& s, int& nlst, int& nact) {
    bool fresh = false;
    const int nparper = read_period_list(spec, G, in, iout, with_params, s.list, s.ncol, s.maxact, s.aux, s.naux,
                                         s.iprt, s.subid, nlst, fresh);
    // Only a list without parameter slots grows, so all of it is the
    // period's own room.
    s.ncap = std::max(s.ncap, s.maxact);
    // The active count starts with the period's own entries, and activation raises it as parameter
    // entries are added behind them.
    nact = nlst;
    activate_list_parameters(spec, in, iout, nparper, s.list, s.ncol, s.ncap, s.maxact, s.aux, s.naux, s.iprt, nact);
    // Estimation factors act on entries read now; kept entries carry theirs.
    const int first = fresh ? 1 : nlst + 1;
    report_entries_in_inactive_corners(spec.pack, G, iout, s.list, first, nact);
    PEST1ALPHA_PACKAGE(spec.pack, nact - first + 1, s.list, s.ncol, s.subcol, s.faccol, iout, first);
    return fresh;
}

void activate_list_parameters(const ListInput& spec, int in, int iout, int nparper, vesk::Array<float, 2>& list,
                              int ncol, int ncap, int maxact, const AuxNames& aux, int naux, int iprt, int& nact) {
    // Clears the active marks of this package type, so that parameters of the last period do not
    // count as active in this one.
    PRESET(spec.ptype);
    // The sign of the unit carries the print choice: with iprt 0 the negated unit is passed, which
    // keeps the substituted entries out of the listing.
    const int iouts = iprt == 0 ? -iout : iout;
    for (int n = 1; n <= nparper; ++n) {
        UPARLSTSUB(in, spec.pack, iouts, spec.ptype, list, ncol, ncap, ncol - spec.trailing, maxact, nact,
                   spec.first_scaled, spec.last_scaled, spec.activation_label,
                   std::span<const std::string>(aux.data(), aux.size()), naux);
    }
}

// Reads the counts that open a stress period, in fixed fields or as free numbers. A package
// without parameters has only the first count on its line, so nparper is set to 0 beforehand.
void read_period_counts(int in, int ifree, bool with_params, bool limit52, int& nlstper, int& nparper) {
    nparper = 0;
    std::string err;
    int ios = 0;
    if (ifree == 0) {
        fio::UnitRecordSource src(in);
        if (with_params) {
            ios = fio::read_formatted(src, fio::cached_format("(2I10)"), {&nlstper, &nparper}, &err);
        } else {
            ios = fio::read_formatted(src, fio::cached_format("(I10)"), {&nlstper}, &err);
        }
    } else if (!with_params && limit52) {
        std::string rec;
        ios = fio::unit(in).read_record(rec);
        // Only columns 1 to 52 of this one record are searched for the count; whatever stands
        // further right is not looked at.
        if (ios == 0) ios = fio::read_list(std::string_view(rec).substr(0, std::min<std::size_t>(rec.size(), 52)),
                                           {&nlstper}, &err);
    } else {
        fio::UnitRecordSource src(in);
        if (with_params) {
            ios = fio::read_list(src, {&nlstper, &nparper}, &err);
        } else {
            ios = fio::read_list(src, {&nlstper}, &err);
        }
    }
    // The one error exit for all four forms, which include the end of the file. The reader's own
    // text is preferred, and the general text for the code is used when it gave none.
    if (ios != 0) fio::fatal(in, err.empty() ? fio::ios_text(ios) : err);
}

// ------------------------------------------------------------ budgets

Save saving_mode(int ibud, int icbcfl) {
    // A negative ibud lists the rates whenever icbcfl is not 0. A unit above 0 saves in full form
    // for 1 and in compact form for 2, so unit 40 with icbcfl 3 saves nothing, and neither does
    // ibud 0.
    if (ibud < 0 && icbcfl != 0) return Save::List;
    if (ibud > 0) {
        if (icbcfl == 1) return Save::Full;
        if (icbcfl == 2) return Save::Compact;
    }
    return Save::None;
}

// 13 characters of text and 3 of number make 16, the length of a budget name.
std::string numbered_label(std::string_view prefix, int id) { return field(prefix, 13) + iw(id, 3); }

void rate_header(int iout, const std::string& label, int kper, int kstp) {
    listing_out::line(iout, "");
    listing_out::line(iout, " " + label + "   PERIOD " + iw(kper, 4) + "   STEP " + iw(kstp, 3));
}

// Row and column are local in a partitioned run; the listing names the cell
// as the input did.
std::string cell_text(int k, int i, int j) {
    return "   LAYER " + iw(k, 3) + "   ROW " + iw(gwf2bas7_util::global_row(i), 5) + "   COL " +
           iw(gwf2bas7_util::global_col(j), 5);
}

}  // namespace bnd
