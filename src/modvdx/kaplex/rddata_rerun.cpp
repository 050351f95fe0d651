/*
 * Manages the rerun file, whose numbered sets of values can replace those of the data file, which
 * counts as set 0. rerun_open has RDINDX index the file into the shared engine state, and it
 * starts with set 0 selected. rerun_select then moves between sets and, on leaving one, looks for
 * variables whose IUSED mark is still 0. rerun_count and rerun_position look up the index made by
 * RDINDX, first in memory and then in overflow storage. rerun_consistency compares the names found
 * in both files, and rerun_delete removes the temporary file and ends rerun mode.
 */
#include <algorithm>
#include <filesystem>
#include <string>

#include "fio_units.hpp"
#include "kaplex.hpp"
#include "kaplex_data.hpp"
#include "kaplex_engine.hpp"
#include "vuv7mpi.hpp"

namespace {

using kaplex::EngineState;
using kaplex::engine;

// The rerun file with the extension TMP, beside it. Only the file name is
// put in upper case: the folders keep the case they have on disk. Each
// process parses the rerun file itself and so gets a name of its own.
std::string rerun_temporary_name(std::string_view datfil) {
    const std::string path(kaplex::trimmed(datfil));
    const std::size_t cut = path.find_last_of("/\\");
    const std::string folder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    const std::string base = cut == std::string::npos ? path : path.substr(cut + 1);
    std::string out(132, ' ');
    EXTENS(base, "TMP", 1, out);
    std::string name = folder + std::string(kaplex::trimmed(out));
    int len = static_cast<int>(name.size());
    VUV7MPIFNAME(name, len);
    return name;
}

// Counts lie at unit + 2 and positions at unit + 3, the same offsets RDINDX writes to and the
// lookups below read from, so the caller must pass the base unit given to RDINDX.
void forget_overflow(int unit) {
    int unused = 0;
    SWPI4(3, "RD\\IARREP", unit + 2, kaplex::ILPREP, 0, unused);
    SWPI4(3, "RD\\IPTREP", unit + 3, kaplex::ILPREP, 0, unused);
}

// Each change of e.ISET in the functions below is followed by this call, so that the number held
// under RDFROM agrees with the engine state.
void register_set(int set) {
    int code = set;
    AMBUSY(1, "RDFROM", code);
}

}  // namespace

namespace kaplex {

// The rerun log counts only while a rerun file is active and logging. Otherwise messages go by the
// data file's log settings.
RerunLog rerun_or_data_log() {
    const EngineState& e = engine();
    if (e.rerun && e.rlog) return {true, e.rlogunit};
    return {e.log, e.logunit};
}

// w is the occurrence number counted from 1 over the whole rerun file, as RDINDX counts it. With 3
// names per set, the second name of set 4 is occurrence 3 * 3 + 2 = 11. Occurrences above ILPREP
// are fetched from the overflow at runit + 2.
int rerun_count(int w) {
    const EngineState& e = engine();
    if (w <= ILPREP) return e.IARREP[static_cast<std::size_t>(w - 1)];
    int v = 0;
    SWPI4(2, "RD\\IARREP", e.runit + 2, ILPREP, w, v);
    return v;
}

int rerun_position(int w) {
    const EngineState& e = engine();
    if (w <= ILPREP) return e.IPTREP[static_cast<std::size_t>(w - 1)];
    int v = 0;
    SWPI4(2, "RD\\IPTREP", e.runit + 3, ILPREP, w, v);
    return v;
}

void rerun_open(RDARGS& A) {
    EngineState& e = engine();
    // The unit may have been given to another file since, so it is closed only if it still holds
    // the old temporary file.
    if (e.rerun && fio::is_open(e.runit) && ends_with_nocase(fio::unit_name(e.runit), e.rtmpfil)) fio::close(e.runit);
    // A blank or absent file name is no error: it switches rerun mode off and returns zero sets in
    // A.IS.
    if (len_trim(A.DATFIL) == 0 || !FLEXIST(A.DATFIL)) {
        if (e.rerun) forget_overflow(e.runit);
        e.rerun = false;
        e.ISET = 0;
        A.IS = 0;
        register_set(0);
        return;
    }
    e.runit = A.IUNIT;
    bool toscr = true, tolog = false;
    int iunlog = 0;
    MESSINQ(toscr, tolog, iunlog);
    e.toscr = toscr;
    e.rlog = tolog || A.IULOG >= 1;
    // The unit from MESSINQ goes before the caller's. Without it, IULOG = 40 logs to unit 40 and
    // IULOG = 0 logs nothing.
    e.rlogunit = tolog ? iunlog : A.IULOG;
    e.rfilnam = upper(trimmed(fixed(A.DATFIL, 80)));
    e.rtmpfil = rerun_temporary_name(A.DATFIL);
    // This must come before RDINDX, which fills the same overflow units.
    forget_overflow(A.IUNIT);

    int ierr = 0;
    RDINDX(ierr, A.IUNIT, true, e.toscr, e.rlog, e.rlogunit, A.DATFIL, e.rtmpfil, e.NAMREP, e.TYPREP, e.SHPREP,
           ILNREP, e.IARREP, e.IPTREP, ILPREP, e.NNREP, e.NSETS);
    // RDERR has already reported the errors one by one; here their total is given and the run
    // stops, so a partly valid index is not used.
    if (ierr > 0) {
        engine_line(e.toscr, e.rlog, e.rlogunit, "");
        engine_line(e.toscr, e.rlog, e.rlogunit, "");
        engine_line(e.toscr, e.rlog, e.rlogunit, " Number of errors in rerun file " + e.rfilnam + ":" + iw(ierr, 4));
        FATALERR(" ", " ");
    }
    const TmpHeader h = read_tmp_header(A.IUNIT);
    e.rep = TmpReader{A.IUNIT, e.rtmpfil, h.nrec, 0, {}, 0};
    e.ISET = 0;
    e.rerun = true;
    register_set(0);
    // The caller learns the number of sets through A.IS, although set 0 stays selected.
    A.IS = e.NSETS;
    if (e.NSETS >= 1 && e.rlog) {
        log_line(e.rlogunit, "");
        log_line(e.rlogunit, " File " + e.rfilnam + " contains" + iw(e.NSETS, 5) + " set(s) of" + iw(e.NNREP, 3) +
                                 " variable(s):");
        log_line(e.rlogunit, " type sc/ar variable name");
        log_line(e.rlogunit, " ---- ----- -------------");
        for (int j = 0; j < e.NNREP; ++j) {
            const std::size_t i = static_cast<std::size_t>(j);
            log_line(e.rlogunit, std::string("  ") + e.TYPREP[i] + "     " + e.SHPREP[i] + "   " + e.NAMREP[i]);
        }
        log_line(e.rlogunit, "");
        log_line(e.rlogunit, " = Data file contents (set 0) selected =");
    }
    if (e.NSETS >= 1) std::fill(e.IUSED.begin(), e.IUSED.end(), 0);
}

void rerun_select(RDARGS& A) {
    EngineState& e = engine();
    // This test comes before the one for an active file, so asking for set 0 is harmless when no
    // rerun file is in use.
    if (A.IS == e.ISET) return;
    if (!e.rerun) FATALERR("RDFROM", "no rerun file active");
    // Set 0 is the data file, so nothing is checked on leaving it.
    if (e.ISET >= 1) {
        for (int j = 0; j < e.NNREP; ++j) {
            const std::size_t i = static_cast<std::size_t>(j);
            if (e.IUSED[i] != 0) continue;
            const std::string name(trimmed(e.NAMREP[i]));
            if (e.rlog) log_line(e.rlogunit, "   " + name + "   !!!!!!   NOT USED   !!!!!!");
            // With IFND above 0 the first unused variable is fatal; otherwise it is only logged
            // and the loop goes on.
            if (A.IFND > 0) {
                const std::string moving = " - Moving from set" + iw(e.ISET, 5) + " to set" + iw(A.IS, 5) + " of " +
                                           e.rfilnam + ":";
                const std::string unused = "   Variable " + name + " of set" + iw(e.ISET, 5) + " was NOT USED";
                for (const std::string& l : {std::string(), moving, unused}) engine_line(e.toscr, e.rlog, e.rlogunit, l);
                FATALERR(" ", " ");
            }
        }
        std::fill(e.IUSED.begin(), e.IUSED.end(), 0);
    }
    // Set 0 is legal and means going back to the data file.
    if (A.IS < 0 || A.IS > e.NSETS) FATALERR("RDFROM", "illegal set number requested");
    e.ISET = A.IS;
    register_set(e.ISET);
    if (e.rlog) {
        log_line(e.rlogunit, "");
        log_line(e.rlogunit, e.ISET == 0 ? std::string(" = Data file contents (set 0) selected =")
                                         : " = Set" + iw(e.ISET, 5) + " of rerun file " + e.rfilnam + " selected =");
    }
}

void rerun_delete(RDARGS& A) {
    EngineState& e = engine();
    if (FLEXIST(e.rtmpfil)) {
        // The file is opened just so that the close with its second argument true can remove it.
        FOPENG(A.IUNIT, e.rtmpfil, "OLD", "UD", RECL, " ");
        fio::close(A.IUNIT, true);
        if (e.rlog) log_line(e.rlogunit, " Temporary file " + e.rtmpfil + " deleted by RDDTMP");
    }
    e.rerun = false;
    register_set(0);
}

void rerun_consistency() {
    const EngineState& e = engine();
    const RerunLog lg = rerun_or_data_log();
    const std::span<const std::string> rnames(e.NAMREP.data(), e.NAMREP.size());
    for (int k = 0; k < e.NNDAT; ++k) {
        const std::size_t i = static_cast<std::size_t>(k);
        // IFINDC gives a position from 1, or 0 for a name not in the list. Names that occur only
        // on the data file are skipped.
        const int j = e.NNREP == 0 ? 0 : IFINDC(rnames, ILNREP, 1, e.NNREP, e.NAMDAT[i]);
        if (j == 0) continue;
        const std::size_t r = static_cast<std::size_t>(j - 1);
        const char td = e.TYPDAT[i], tr = e.TYPREP[r];
        std::string what_data, what_rerun;
        // A type of '-' agrees with any other type, but such a pair still goes on to the
        // scalar/array test.
        if (td != tr && td != '-' && tr != '-') {
            what_data = type_name_of_letter(td);
            what_rerun = type_name_of_letter(tr);
        } else if (e.SHPDAT[i] != e.SHPREP[r]) {
            what_data = e.SHPDAT[i] == 's' ? "scalar" : "array";
            what_rerun = e.SHPREP[r] == 's' ? "scalar" : "array";
        } else {
            continue;
        }
        engine_line(e.toscr, lg.on, lg.unit, "");
        engine_line(e.toscr, lg.on, lg.unit, " " + what_data + " variable " + e.NAMDAT[i] + " on data file " + e.filnam +
                                                 " occurs");
        engine_line(e.toscr, lg.on, lg.unit, " on rerun file " + e.rfilnam + " as " + what_rerun + " variable");
        FATALERR(" ", " ");
    }
}

}  // namespace kaplex
