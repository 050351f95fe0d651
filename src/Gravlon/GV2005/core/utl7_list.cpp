// List input of the boundary packages and the subsystem index over a list.
#include "listing_out.hpp"
#include "utl7_list.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "fio_input_place.hpp"
#include "gwf2bas7_util.hpp"
#include "rdrs_gcd.hpp"
#include "utl7.hpp"
#include "utl7_list_internal.hpp"
#include "vesk_int.hpp"
#include "vesk_stop.hpp"
#include "vuv7mpi_part.hpp"

using namespace utl7_list::detail;
using utl7::detail::CloseOnExit;

namespace {

constexpr int kUtlListUnit99 = utl7::kOpenCloseUnit;

// Cell of an entry in this process's part of the grid (its box with
// overlap), with column and row made local. A serial run owns every cell.
// Global column and row are checked against the whole grid first, so a
// cell outside the model is still refused, whichever process reads it.
bool own_cell(int& j, int& i) {
    if (!gwf2bas7_util::parallel_run()) return true;
    if (j < 1 || j > PKSMPI_ZOR::GNCOL || i < 1 || i > PKSMPI_ZOR::GNROW) return true;
    bool inside = false;
    VUV7MPITRN(j, i, 1, inside);
    return inside;
}

// The caller's arrays must hold what the arguments promise; a mismatch is a
// program error, not an input error.
void check_arguments(const vesk::Array<float, 2>& rlist, int lstbeg, int ldim, int mxlist, int ial,
                     std::size_t ncaux, int naux) {
    std::string why;
    if (!rlist.allocated()) {
        why = "the list is not allocated";
    } else if (ldim > rlist.extent(1)) {
        why = "values per entry " + std::to_string(ldim) + " exceed the list's " + std::to_string(rlist.extent(1));
    } else if (mxlist > rlist.ubound(2)) {
        why = "last slot " + std::to_string(mxlist) + " beyond the list's " + std::to_string(rlist.ubound(2));
    } else if (lstbeg < 1) {
        why = "first slot " + std::to_string(lstbeg);
    } else if (naux < 0 || static_cast<std::size_t>(naux) > ncaux) {
        why = std::to_string(naux) + " auxiliary values but " + std::to_string(ncaux) + " names";
    } else if (ldim - ial - naux < 3) {
        why = "an entry reads fewer than layer, row and column";
    }
    if (!why.empty()) vesk::stop(1, "Program error in ULSTRD: " + why);
}

bool is_rfct(const std::string& name) { return trim_right(vuv7mpiutl::field(name, 16)) == "RFCT"; }

// The echo format of an entry: number, layer, row, column, the values read
// and the RFCT flag.
std::string echo_format(int nvalues) {
    if (nvalues < 1) return "(1X,I6,I7,I7,I7,A1)";
    char rep[16];
    std::snprintf(rep, sizeof rep, "%03d", nvalues);
    return std::string("(1X,I6,I7,I7,I7,") + rep + "G16.4,A1)";
}

[[noreturn]] void utl_list_outside_grid(int iout, const char* what, int value, int entry, int in) {
    listing_out::list(iout, {what, value});
    listing_out::line(iout, " ENTRY " + std::to_string(entry) + " OF THE LIST READ FROM FILE " + file_of(in));
    USTOP(" ");
}

// The name of field F of an entry as the echo's heading gives it: the
// heading's words are the entry number and the fields, separated by two
// blanks or more ("REACH NO.  LAYER   ROW   COL     STAGE ...").
std::string list_field_name(const std::string& label, int f) {
    std::vector<std::string> names;
    std::size_t i = 0;
    while (i < label.size()) {
        while (i < label.size() && label[i] == ' ') ++i;
        std::size_t e = i;
        while (e < label.size() && !(label[e] == ' ' && (e + 1 >= label.size() || label[e + 1] == ' '))) ++e;
        if (e > i) names.push_back(label.substr(i, e - i));
        i = e;
    }
    if (static_cast<std::size_t>(f) < names.size()) return names[static_cast<std::size_t>(f)];
    return "VALUE " + std::to_string(f);
}

// A free-format entry that ends before field F of the NVALS it needs: the
// missing value would be read as 0 (a river without its bottom, a drain at
// elevation 0). Auxiliary values after the needed ones may be left out.
[[noreturn]] void utl_list_short_entry(int iout, int in, int entry, int f, int nvals, const std::string& label,
                                       const std::string& line) {
    utl7_list::refuse_short_entry(iout, in, entry, f, nvals, list_field_name(label, f), line);
}

}  // namespace

void utl7_list::refuse_short_entry(int iout, int in, int entry, int f, int nvals, const std::string& field,
                                   const std::string& line) {
    listing_out::line(iout, "");
    listing_out::line(iout, " ENTRY " + std::to_string(entry) + " OF THE LIST READ FROM FILE " + file_of(in) + ", RECORD " +
                                std::to_string(fio::unit(in).record_number()) + ", ENDS BEFORE ITS " + field +
                                " (VALUE " + std::to_string(f) + " OF THE " + std::to_string(nvals) +
                                " AN ENTRY NEEDS): " + std::string(trim_right(line)));
    USTOP(" ");
}

void ULSTLB(int IOUT, const std::string& LABEL, std::span<const std::string> CAUX, int NAUX) {
    std::string head = " " + LABEL + std::string(9, ' ');
    for (int n = 0; n < NAUX && static_cast<std::size_t>(n) < CAUX.size(); ++n) {
        head += vuv7mpiutl::field(CAUX[static_cast<std::size_t>(n)], 16);
    }
    listing_out::line(IOUT, head);
    listing_out::line(IOUT, " " + std::string(head.size() - 1, '-'));
}

namespace {

// The list's first line, from an EXTERNAL unit or an OPEN/CLOSE file when
// the package file names one; IN becomes the unit the list is read from.
void ulstrd_source(int& in, std::string& line, CloseOnExit& guard, int IOUT, int IPRFLG) {
    read_line(in, line);
    Words w{line, IOUT, in};
    const std::string first = w.next(1);
    if (first == "EXTERNAL") {
        in = w.next_int();
        if (IPRFLG == 1) listing_out::line(IOUT, " Reading list on unit " + iw(in, 4));
        read_line(in, line);
    } else if (first == "OPEN/CLOSE") {
        const std::string fname = w.next(0);
        in = kUtlListUnit99;
        if (IPRFLG == 1) {
            listing_out::line(IOUT, "");
            listing_out::line(IOUT, " OPENING FILE ON UNIT " + iw(kUtlListUnit99, 4) + ":");
            listing_out::line(IOUT, " " + fname);
        }
        fio::OpenSpec spec;
        spec.status = fio::Status::Old;
        spec.action = fio::Action::Read;
        const std::string name(trim_right(fname));
        if (int e = fio::open(kUtlListUnit99, name, spec)) {
            vesk::stop(2, "Error opening file " + name + ": " + fio::ios_text(e));
        }
        guard.opened = true;
        read_line(in, line);
    }
}

// The line in hand may carry SCD, GCD and SFAC, in that order: a counted
// list, derived entries (read here, the rest of the block with them) and a
// scale factor. HAVE_LINE tells whether LINE still holds an unread entry.
void ulstrd_keywords(int in, std::string& line, int& NLIST, vesk::Array<float, 2>& RLIST,
                     vesk::Array<float, 2>& derived_entries, bool& derived, bool& have_line, float& sfac, int LSTBEG,
                     int LDIM, int& MXLIST, int IAL, int IOUT, const std::string& LABEL, std::span<const std::string> CAUX,
                     int NAUX, int NCOL, int NROW, int NLAY, int ILOC1, int ILOC2, int IPRFLG,
                     vesk::Array<int, 1>& ISUBS) {
    std::string key;
    int after_key = 1;  // column after the keyword
    {
        Words w{line, IOUT, in};
        key = w.next(1);
        after_key = w.icol;
    }
    if (key == "SCD") {
        listing_out::list(IOUT, {" FILE IDENTIFIED AS SCD"});
        fio::UnitRecordSource src(in);
        std::int32_t count = 0;
        std::string err;
        if (int e = fio::read_list(src, {&count}, &err)) fio::fatal(in, err.empty() ? fio::ios_text(e) : err);
        NLIST = count;
        // An empty list may end its file right after the count.
        have_line = read_line_or_eof(in, line);
        if (!have_line && NLIST > 0) fio::fatal(in, fio::IOS_EOF);
        // The line after the count is searched for GCD and SFAC from its own
        // first word, so that SCD combines with a scale factor.
        key = " ";
        if (have_line) {
            Words w{line, IOUT, in};
            key = w.next(1);
            after_key = w.icol;
        }
    }
    // Derived entries: RDGCD reads the rest of the block and hands them over
    // in a work table, one column per entry.
    derived = key == "GCD";
    if (derived) {
        listing_out::list(IOUT, {" DATA IDENTIFIED AS GCD"});
        RDGCD(NLIST, RLIST, derived_entries, LSTBEG, LDIM, MXLIST, IAL, in, IOUT, LABEL, CAUX, NAUX, NCOL, NROW, NLAY,
              ISUBS);
        have_line = false;
    }
    if (!derived && key == "SFAC") {
        Words w{line, IOUT, in};
        w.icol = after_key;
        w.next(0);
        // A record without a factor leaves the list unscaled.
        if (!w.blank()) {
            w.icol = after_key;
            sfac = w.next_real();
        }
        if (IPRFLG == 1) {
            listing_out::line(IOUT, edit("(1X,'LIST SCALING FACTOR=',1PG12.5)", {sfac}));
            if (ILOC1 == ILOC2) {
                listing_out::line(IOUT, edit("(1X,'(THE SCALE FACTOR WAS APPLIED TO FIELD',I2,')')", {ILOC1}));
            } else {
                listing_out::line(IOUT, edit("(1X,'(THE SCALE FACTOR WAS APPLIED TO FIELDS',I2,'-',I2,')')", {ILOC1, ILOC2}));
            }
        }
        have_line = read_line_or_eof(in, line);
        if (!have_line && NLIST > 0) fio::fatal(in, fio::IOS_EOF);
    }
}

}  // namespace

void ULSTRD(int& NLIST, vesk::Array<float, 2>& RLIST, int LSTBEG, int LDIM, int& MXLIST, int IAL, int INPACK,
            int IOUT, const std::string& LABEL, std::span<const std::string> CAUX, int NAUX, int IFREFM, int NCOL,
            int NROW, int NLAY, int ILOC1, int ILOC2, int IPRFLG, vesk::Array<int, 1>& ISUBS) {
    ISUBS.deallocate();
    if (NLIST == 0) return;
    check_arguments(RLIST, LSTBEG, LDIM, MXLIST, IAL, CAUX.size(), NAUX);
    const int nread = LDIM - IAL;     // fields filled per entry
    const int nvals = nread - NAUX;   // fields before the auxiliary values

    int in = INPACK;
    CloseOnExit guard;
    std::string line;
    ulstrd_source(in, line, guard, IOUT, IPRFLG);

    bool have_line = true;
    float sfac = 1.0f;
    vesk::Array<float, 2> derived_entries;
    bool derived = false;
    ulstrd_keywords(in, line, NLIST, RLIST, derived_entries, derived, have_line, sfac, LSTBEG, LDIM, MXLIST, IAL, IOUT,
                    LABEL, CAUX, NAUX, NCOL, NROW, NLAY, ILOC1, ILOC2, IPRFLG, ISUBS);

    if (IPRFLG == 1) {
        listing_out::line(IOUT, "");
        ULSTLB(IOUT, LABEL, CAUX, NAUX);
    }
    const std::string fmt = echo_format(nread - 3);
    if (have_line) {
        if (int e = fio::unit(in).backspace()) fio::fatal(in, e);
    }

    const fio::Format& fixed = fio::cached_format("(3I10,9F10.0)");
    std::vector<float> vals(static_cast<std::size_t>(nread) + 1, 0.0f);  // fields 1..nread
    std::vector<fio::FTarget> targets;
    std::vector<fio::FValue> echo;
    int n = LSTBEG;
    for (int k = 1; k <= NLIST; ++k) {
        if (!derived) read_line(in, line);
        int lay = 0;
        int row = 0;
        int col = 0;
        if (derived) {
            lay = static_cast<int>(derived_entries(1, k));
            row = static_cast<int>(derived_entries(2, k));
            col = static_cast<int>(derived_entries(3, k));
            for (int f = 4; f <= nread; ++f) vals[static_cast<std::size_t>(f)] = derived_entries(f, k);
        }
        Words w{line, IOUT, in};
        if (!derived && IFREFM != 0) {
            const auto need = [&](int f) {
                if (w.blank()) utl_list_short_entry(IOUT, in, k, f, nvals, LABEL, line);
            };
            lay = w.next_int();
            need(1);
            row = w.next_int();
            need(2);
            col = w.next_int();
            need(3);
            for (int f = 4; f <= nvals; ++f) {
                vals[static_cast<std::size_t>(f)] = w.next_real();
                need(f);
            }
        } else if (!derived) {
            targets.clear();
            targets.emplace_back(&lay);
            targets.emplace_back(&row);
            targets.emplace_back(&col);
            for (int f = 4; f <= nvals; ++f) {
                vals[static_cast<std::size_t>(f)] = 0.0f;
                targets.emplace_back(&vals[static_cast<std::size_t>(f)]);
            }
            std::string err;
            if (int e = fio::read_formatted(line, fixed, targets, &err)) {
                fio::fatal(in, err.empty() ? fio::ios_text(e) : err);
            }
            w.icol = 10 * nvals + 1;
        }
        if (!derived) {
            for (int f = nvals + 1; f <= nread; ++f) vals[static_cast<std::size_t>(f)] = w.next_real();
        }
        // Entries of cells outside this process's part are not kept; the
        // listing names the kept ones by their cells in the whole grid.
        const int glob_row = row;
        const int glob_col = col;
        if (!derived && !own_cell(col, row)) continue;

        // Nothing is stored past the room the caller gave the list.
        if (n > MXLIST) {
            listing_out::line(IOUT, "");
            listing_out::line(IOUT, " THE LIST READ FROM FILE " + file_of(in) + " HAS MORE ENTRIES (" + std::to_string(NLIST) +
                          ") THAN THE LIST CAN HOLD (" + std::to_string(std::max(MXLIST - LSTBEG + 1, 0)) + ")");
            USTOP(" ");
        }

        RLIST(1, n) = static_cast<float>(lay);
        RLIST(2, n) = static_cast<float>(row);
        RLIST(3, n) = static_cast<float>(col);
        for (int f = 4; f <= nvals; ++f) RLIST(f, n) = vals[static_cast<std::size_t>(f)];
        for (int f = ILOC1; f <= ILOC2; ++f) RLIST(f, n) *= sfac;
        for (int f = nvals + 1; f <= nread; ++f) RLIST(f, n) = vals[static_cast<std::size_t>(f)];

        bool negative_rfct = false;
        for (int a = 0; a < NAUX; ++a) {
            if (is_rfct(CAUX[static_cast<std::size_t>(a)]) && RLIST(nvals + 1 + a, n) < 0.0f) negative_rfct = true;
        }
        if (IPRFLG == 1) {
            echo.clear();
            // An entry is numbered as it stands in the file, whichever
            // process keeps it.
            echo.emplace_back(derived ? n - LSTBEG + 1 : k);
            echo.emplace_back(lay);
            echo.emplace_back(derived ? row : glob_row);
            echo.emplace_back(derived ? col : glob_col);
            for (int f = 4; f <= nread; ++f) echo.emplace_back(RLIST(f, n));
            echo.emplace_back(negative_rfct ? "*" : " ");
            listing_out::line(IOUT, edit(fmt, echo));
        }
        for (int a = 0; a < NAUX; ++a) {
            if (is_rfct(CAUX[static_cast<std::size_t>(a)])) RLIST(nvals + 1 + a, n) = std::fabs(RLIST(nvals + 1 + a, n));
        }

        if (lay < 1 || lay > NLAY) utl_list_outside_grid(IOUT, " Layer number in list is outside of the grid", lay, k, in);
        if (row < 1 || row > NROW) utl_list_outside_grid(IOUT, " Row number in list is outside of the grid", row, k, in);
        if (col < 1 || col > NCOL) utl_list_outside_grid(IOUT, " Column number in list is outside of the grid", col, k, in);
        ++n;
    }
    // The slots of entries kept by other processes hold no cell: a
    // parameter's activation copies its whole slot range.
    for (int l = n; l < LSTBEG + NLIST && l <= MXLIST; ++l) {
        for (int f = 1; f <= LDIM; ++f) RLIST(f, l) = 0.0f;
    }
    NLIST = n - LSTBEG;
}

// ---------------------------------------------------------------- subsystems

namespace {

// Subsystem number of entry l: the field truncated toward zero. The field
// was read as a real; one that no integer holds stops the run, naming the
// file the list came from (the input read last).
int subsystem_of(const vesk::Array<float, 2>& rlist, int isubcol, int l) {
    const float v = rlist(isubcol, l);
    const std::optional<int> id = vesk::int_toward_zero(v);
    if (!id) {
        const fio::InputPlace at = fio::last_input_place();
        USTOP(" SUBSYSTEM NUMBER " + vesk::real_text(v) + " OF LIST ENTRY " + std::to_string(l) + " IS NO INTEGER" +
              (at.file.empty() ? std::string() : " (LIST READ FROM FILE " + at.file + ")"));
    }
    return *id;
}

}  // namespace

void USUBSCNT(const vesk::Array<float, 2>& RLIST, int /*LDIM*/, int NLIST, int ISUBCOL, int& NSUB) {
    NSUB = 1;
    if (ISUBCOL < 1 || NLIST < 2) return;
    for (int l = 2; l <= NLIST; ++l) {
        if (subsystem_of(RLIST, ISUBCOL, l) != subsystem_of(RLIST, ISUBCOL, l - 1)) ++NSUB;
    }
}

void USUBSIDX(const vesk::Array<float, 2>& RLIST, int /*LDIM*/, int NLIST, int ISUBCOL, vesk::Array<int, 2>& ISUBIDX,
              int NSUB, vesk::Array<int, 1>& ISUBID) {
    const int nsub = std::max(NSUB, 1);
    ISUBIDX.allocate(nsub, 2);
    ISUBID.allocate(nsub);
    for (int s = 1; s <= nsub; ++s) ISUBID(s) = s;
    if (ISUBCOL < 1) {
        ISUBIDX(1, 1) = 1;
        ISUBIDX(1, 2) = NLIST;
        return;
    }
    int s = 0;
    for (int l = 1; l <= NLIST; ++l) {
        const int id = subsystem_of(RLIST, ISUBCOL, l);
        if (l == 1 || id != ISUBID(s)) {
            // A new run; runs beyond the NSUB the caller counted have no room.
            if (s == nsub) break;
            ++s;
            ISUBID(s) = id;
            ISUBIDX(s, 1) = l;
        }
        ISUBIDX(s, 2) = l;
    }
}
