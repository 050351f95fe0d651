/*
 * Holds the one engine state and routes each RDDATA task to its routine. Initialising a data file
 * parses it into a temporary file, or recovers the tables from an earlier one, and leaves a
 * TmpReader on that unit for the reads of tasks 5 to 7. Up to INFDEC files are remembered by name
 * with their temporary files. Tasks 5 to 8 need an active data file, so task 3 or 4 comes first,
 * while tasks 10 and 11 only change missing values.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "fio_units.hpp"
#include "kaplex.hpp"
#include "kaplex_data.hpp"
#include "kaplex_engine.hpp"
#include "vuv7mpi.hpp"

namespace kaplex {

EngineState& engine() {
    static EngineState e;
    return e;
}

void reset_missing(EngineState& e) {
    // An untouched default state supplies the values, so they are written down only in
    // EngineState; file and rerun data stay as they are.
    static const EngineState fresh;
    e.CNMIS = fresh.CNMIS;
    e.DNMIS = fresh.DNMIS;
    e.RNMIS = fresh.RNMIS;
    e.INMIS = fresh.INMIS;
    e.LNMIS = fresh.LNMIS;
    e.TNMIS = fresh.TNMIS;
}

bool ends_with_nocase(std::string_view full, std::string_view tail) {
    // An empty tail never matches, so an engine without a temporary file name claims no unit.
    return !tail.empty() && full.size() >= tail.size() && upper(full.substr(full.size() - tail.size())) == upper(tail);
}

// The type name of a file's type letter, by its place in "CIFLT".
const char* type_name_of_letter(char letter) {
    switch (letter) {
    case 'C': return "CHARACTER";
    case 'I': return "INTEGER";
    case 'F': return "REAL";
    case 'L': return "LOGICAL";
    case 'T': return "DATE_TIME";
    default: return "";
    }
}

int letter_position(char letter) {
    // The place is 1-based, with 0 for an unknown letter. The readers add it to a base to choose a
    // message: 'F' is 3, and 4 + 3 = 7 is the one for REAL.
    const std::size_t p = std::string_view("CIFLT").find(letter);
    return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

void engine_line(bool screen, bool log, int logunit, const std::string& text) {
    if (screen) screen_line(text);
    if (log) log_line(logunit, text);
}

}  // namespace kaplex

namespace {

using kaplex::EngineState;
using kaplex::engine;
using kaplex::engine_line;

// "RD$" and the sequence number in five digits, ".TMP"; one per process.
std::string temporary_name(int n) {
    // Room for 3 + 5 + 4 characters: n = 7 gives RD$00007.TMP before VUV7MPIFNAME gets the name.
    std::string s(12, ' ');
    int len = 0;
    ADDSTR(s, len, "RD$");
    ADDINF(s, len, n, "I5.5");
    ADDSTR(s, len, ".TMP");
    s.resize(static_cast<std::size_t>(len));
    VUV7MPIFNAME(s, len);
    return s;
}

void list_full_message(const EngineState& e) {
    const std::string& f = e.filnam;
    const std::string tail = f.size() > 12 ? f.substr(f.size() - 12) : f;
    const std::array<std::string, 12> lines{
        "",
        " MESSAGE from RDDATA: After reading with RDINIT the data",
        " file " + tail,
        " the list of file names appears to be full. Hence, the name",
        " of the analyzed file cannot be included in the list, which",
        " implies that RDINIT will not recover the file contents from",
        " temporary file when you initialize the same file once again.",
        " When you, in a rerun loop for instance, repeatedly use this",
        " file, the data will be parsed again and again. To avoid that,",
        " use RDPARS for files you initialize only once and/or increase",
        " PARAMETER INFDEC in RDDATA.",
        " This message will not be repeated for other files."};
    for (const std::string& l : lines) engine_line(e.toscr, e.log, e.logunit, l);
}

void initialise_data_file(int task, RDARGS& a) {
    EngineState& e = engine();
    // The unit is closed only while it still holds the engine's temporary file; the caller may
    // have opened another file on that number since.
    if (e.active && fio::is_open(e.unit) && kaplex::ends_with_nocase(fio::unit_name(e.unit), e.tmpfil))
        fio::close(e.unit);
    // Stays false until the tables and the reader are filled, since the read routines take this
    // flag as their go-ahead.
    e.active = false;
    e.unit = a.IUNIT;
    bool toscr = true, tolog = false;
    int iunlog = 0;
    MESSINQ(toscr, tolog, iunlog);
    e.toscr = toscr;
    // The log named by MESSINQ takes precedence over the caller's IULOG.
    e.log = tolog || a.IULOG >= 1;
    e.logunit = tolog ? iunlog : a.IULOG;
    // This form is the key of the remembered list, so names that differ only in case, or beyond
    // character 80, count as the same file.
    e.filnam = kaplex::upper(kaplex::trimmed(kaplex::fixed(a.DATFIL, 80)));
    e.datfil = std::string(kaplex::trimmed(a.DATFIL));

    const std::span<const std::string> remembered(e.FILDEC.data(), e.FILDEC.size());
    const int k = e.NFDEC == 0 ? 0 : IFINDC(remembered, kaplex::INFDEC, 1, e.NFDEC, e.filnam);
    bool parse = true;
    if (k == 0 && e.NFDEC < kaplex::INFDEC) {
        // NFDEC is both the slot and the number in the temporary name, which keeps the names of
        // remembered files distinct.
        ++e.NFDEC;
        e.FILDEC[static_cast<std::size_t>(e.NFDEC - 1)] = e.filnam;
        e.tmpfil = temporary_name(e.NFDEC);
        e.TMPDEC[static_cast<std::size_t>(e.NFDEC - 1)] = e.tmpfil;
    } else if (k == 0) {
        // With the list full, such files share number 0. The name is not remembered, and parse
        // stays true, so the file is parsed at each initialisation.
        e.tmpfil = temporary_name(0);
        if (task == 3 && !e.fullmsg) {
            list_full_message(e);
            e.fullmsg = true;
        }
    } else {
        e.tmpfil = e.TMPDEC[static_cast<std::size_t>(k - 1)];
        // Task 4 parses again in any case; task 3 does so only when the temporary file has gone.
        parse = task == 4 || !FLEXIST(e.tmpfil);
    }

    int nsets = 1;
    if (parse) {
        int ierr = 0;
        RDINDX(ierr, a.IUNIT, false, e.toscr, e.log, e.logunit, a.DATFIL, e.tmpfil, e.NAMDAT, e.TYPDAT, e.SHPDAT,
               kaplex::ILNDAT, e.IARDAT, e.IPTDAT, kaplex::ILNDAT, e.NNDAT, nsets);
        if (ierr > 0) {
            engine_line(e.toscr, e.log, e.logunit, "");
            engine_line(e.toscr, e.log, e.logunit, "");
            const std::string given(kaplex::trimmed(kaplex::fixed(a.DATFIL, 80)));
            engine_line(e.toscr, e.log, e.logunit,
                        " Number of errors in data file " + e.filnam + ":" + kaplex::iw(ierr, 4));
            FATALERR(" ", " ",
                     " Error reading file " + given + ": " + std::to_string(ierr) + " error" +
                         (ierr == 1 ? std::string() : std::string("s")) + ", listed above with their lines");
        }
        // A data file counts as one set, whatever RDINDX left in nsets.
        nsets = 1;
        RDTMP2(1, a.IUNIT, e.NAMDAT, e.TYPDAT, e.SHPDAT, e.IARDAT, e.IPTDAT, e.NNDAT, nsets);
        if (e.log)
            kaplex::log_line(e.logunit, " Data file   " + e.filnam + " with" + kaplex::iw(e.NNDAT, 4) +
                                            " variables parsed by RDINDX");
    } else {
        FOPENG(a.IUNIT, e.tmpfil, "OLD", "UD", kaplex::RECL, " ");
        RDTMP2(2, a.IUNIT, e.NAMDAT, e.TYPDAT, e.SHPDAT, e.IARDAT, e.IPTDAT, e.NNDAT, nsets);
        if (e.log) kaplex::log_line(e.logunit, " Contents of " + e.filnam + " recovered from TMP file");
    }
    const kaplex::TmpHeader h = kaplex::read_tmp_header(a.IUNIT);
    // Record 0 marks the cache as empty, so the first read fetches from this file and not from
    // what an earlier one left behind.
    e.dat = kaplex::TmpReader{a.IUNIT, e.tmpfil, h.nrec, 0, {}, 0};
    e.active = true;
    e.overwrite_heading = false;
    // Comes last because the check compares the rerun file with the tables just filled.
    if (e.rerun) kaplex::rerun_consistency();
}

// Task 8: the position of a name among the active file's names.
void look_up(RDARGS& a) {
    const EngineState& e = engine();
    if (!e.active) FATALERR("RDINQR", "no data file active");
    const std::string name = kaplex::prepared_name(a.XNAME);
    const std::span<const std::string> names(e.NAMDAT.data(), e.NAMDAT.size());
    a.IS = e.NNDAT == 0 ? 0 : IFINDC(names, kaplex::ILNDAT, 1, e.NNDAT, name);
}

// Task 9: the temporary files of the remembered data files go.
void delete_temporary_files(RDARGS& a) {
    EngineState& e = engine();
    if (!e.active && !e.rerun) return;
    // Both units are released first, as a.IUNIT may be one of them when the files are reopened for
    // deletion.
    if (e.active && fio::is_open(e.unit)) fio::close(e.unit);
    if (e.rerun && fio::is_open(e.runit)) fio::close(e.runit);
    if (e.active) {
        // The loop covers each remembered file, not just the active one. Their names stay in the
        // list, so a later task 3 finds the temporary file missing and parses again.
        for (int k = 0; k < e.NFDEC; ++k) {
            const std::string& tmp = e.TMPDEC[static_cast<std::size_t>(k)];
            if (!FLEXIST(tmp)) continue;
            FOPENG(a.IUNIT, tmp, "OLD", "UD", kaplex::RECL, " ");
            fio::close(a.IUNIT, true);
            if (e.log) kaplex::log_line(e.logunit, " Temporary file " + tmp + " deleted by RDDTMP");
        }
        e.active = false;
    }
    if (e.rerun) kaplex::rerun_delete(a);
}

// The value comes from the first element of the array for VARTYP; a null pointer leaves the old
// one in force. Date-times travel in XD like doubles but have a missing value of their own.
void set_missing(RDARGS& a) {
    EngineState& e = engine();
    switch (a.VARTYP) {
    case 'R': if (a.XR) e.RNMIS = a.XR[0]; break;
    case 'I': if (a.XI) e.INMIS = a.XI[0]; break;
    case 'D': if (a.XD) e.DNMIS = a.XD[0]; break;
    case 'T': if (a.XD) e.TNMIS = a.XD[0]; break;
    case 'C': if (a.XC) e.CNMIS = kaplex::fixed(a.XC[0], 80); break;
    case 'L': if (a.XL) e.LNMIS = a.XL[0]; break;
    default: break;
    }
}

}  // namespace

void RDDATA(int ITASK, RDARGS& A) {
    EngineState& e = engine();
    switch (ITASK) {
    case 1: kaplex::rerun_open(A); break;
    case 2: kaplex::rerun_select(A); break;
    case 3:
    case 4: initialise_data_file(ITASK, A); break;
    case 5:
    case 6:
    case 7: kaplex::read_variable(ITASK, A); break;
    case 8: look_up(A); break;
    case 9: delete_temporary_files(A); break;
    case 10: set_missing(A); break;
    case 11: kaplex::reset_missing(e); break;
    default: FATALERR("RDDATA", "illegal ITASK value");
    }
}
