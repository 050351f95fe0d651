/*
 * Serves the three read tasks: a variable of the active data file, or its replacement from the
 * selected rerun set, goes into the caller's scalar or array. read_variable looks up the name and
 * checks type, shape and size; decode_stream then expands the run-length coded stream, drawing
 * words through next_word, which loads records of the temporary file on demand. Each TmpReader
 * caches one record, so data file and rerun file can be read in turn. Errors are numbers into one
 * message table; read_error reports them and stops the run.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "kaplex.hpp"
#include "kaplex_data.hpp"
#include "kaplex_engine.hpp"

namespace kaplex {

std::string prepared_name(std::string_view XNAME) {
    std::string_view n = trimmed(XNAME);
    const std::size_t b = n.find_first_not_of(' ');
    // A name of blanks only becomes empty. Leading blanks go before the cut, so they do not use up
    // any of the 31 characters.
    n = b == std::string_view::npos ? std::string_view() : n.substr(b);
    return upper(n.substr(0, NAMLEN));
}

}  // namespace kaplex

namespace {

using kaplex::EngineState;
using kaplex::TmpReader;

// The index is the error number, so the order is fixed. Entries 5 to 9 and 14 to 18 follow the
// letters "CIFLT", for sums with letter_position; 10 to 13 and 23 to 25 have their rerun
// counterparts at 19 to 22 and 26 to 28.
constexpr std::array<const char*, 29> kReadMessages{
    "",
    "Variable name too long",
    "Under ITASK=5 declared length should be 1",
    "Requested number of values not positive",
    "Variable name not in data file",
    "On data file this is a CHARACTER string",
    "On data file this variable is INTEGER",
    "On data file this variable is REAL",
    "On data file this variable is LOGICAL",
    "On data file this is a DATE_TIME",
    "On data file this variable is an array",
    "On data file this variable is scalar",
    "Array on data file not of requested size",
    "Array on data file too large",
    "The rerun file contains a CHARACTER string",
    "The rerun file contains an INTEGER",
    "The rerun file contains a REAL variable",
    "The rerun file contains a LOGICAL variable",
    "The rerun file contains a DATE_TIME",
    "On rerun file this variable is an array",
    "On rerun file this variable is scalar",
    "Array on rerun file not of requested size",
    "Array on rerun file too large to fit",
    "Single precision underflow on data file",
    "Single precision overflow on data file",
    "String(s) on data file too long",
    "Single precision underflow on rerun file",
    "Single precision overflow on rerun file",
    "String(s) on rerun file too long",
};

// Where the values of one read go, of the requested type.
struct ReadTarget {
    char vartyp = ' ';
    char accepted = ' ';  // the file's type letter that serves it
    const char* tname = "";
    // Elements that may be written; at most 1 when a dummy stands in for the caller's array.
    int ildec = 1;
    double* xd = nullptr;
    float* xr = nullptr;
    int* xi = nullptr;
    std::string* xc = nullptr;
    // Characters given to each string; longer ones on file are an error.
    int elen = 1;
    bool* xl = nullptr;
};

void load_record(TmpReader& r, int rec) {
    // Values start at record 2. A stream that runs on past a link of 0 asks for record 1 and is
    // stopped here.
    if (rec < 2 || rec > r.nrec) kaplex::damaged_tmp(r.unit, "value stream leaves the file");
    std::array<std::byte, kaplex::RECL> bytes{};
    if (fio::unit(r.unit).read_direct(rec, bytes) != 0) kaplex::damaged_tmp(r.unit, "record missing");
    std::memcpy(r.w.data(), bytes.data(), kaplex::RECBYTES);
    std::int32_t link = 0;
    // The link is the four bytes after the 128 value bytes. It is a byte position like pos: in
    // record 2 a link of 256 means record 256 / 128 + 1 = 3, while 128 would point back to record
    // 2 itself and is refused.
    std::memcpy(&link, bytes.data() + kaplex::RECBYTES, 4);
    // A stream goes on in a record written after its own; any other link
    // would lead in circles.
    if (link != 0 && (link % kaplex::RECBYTES != 0 || link / kaplex::RECBYTES + 1 <= rec ||
                      link / kaplex::RECBYTES + 1 > r.nrec))
        kaplex::damaged_tmp(r.unit, "link of record " + std::to_string(rec));
    r.link = link;
    r.rec = rec;
}

// Takes the word at pos and moves pos to the next. Positions count value bytes only, from 0 and
// without the links: pos 136 is record 2, word 1. After the last word of that record, at 248, pos
// reaches 256 and is replaced by the record's link, as streams need not go on in the neighbouring
// record.
double next_word(TmpReader& r, int& pos) {
    const int rec = pos / kaplex::RECBYTES + 1;
    if (rec != r.rec) load_record(r, rec);
    const double w = r.w[static_cast<std::size_t>(pos % kaplex::RECBYTES / 8)];
    pos += 8;
    if (pos % kaplex::RECBYTES == 0) pos = r.link;
    return w;
}

// The file holds only the length of a missing run, not a value, so the missing values in force at
// the time of the read are the ones delivered.
void store_missing(const EngineState& e, const ReadTarget& t, int k) {
    const std::size_t i = static_cast<std::size_t>(k);
    switch (t.vartyp) {
    case 'R': t.xr[i] = e.RNMIS; break;
    case 'I': t.xi[i] = e.INMIS; break;
    case 'D': t.xd[i] = e.DNMIS; break;
    case 'T': t.xd[i] = e.TNMIS; break;
    case 'C': t.xc[i] = kaplex::fixed(e.CNMIS, static_cast<std::size_t>(t.elen)); break;
    case 'L': t.xl[i] = e.LNMIS; break;
    default: break;
    }
}

// Decodes n values of the stream at pos into the target; returns the last
// error noted (0: none). last_missing tells whether the last run was one
// of missing values.
int decode_stream(TmpReader& r, int pos, int n, const ReadTarget& t, bool rerun, bool& last_missing) {
    const EngineState& e = kaplex::engine();
    // Words lie on multiples of 8; next_word would silently round any other position down.
    if (pos % 8 != 0) kaplex::damaged_tmp(r.unit, "position of a value stream");
    int err = 0;
    int k = 0;
    // Each run starts with a count. A positive one is followed by the value it repeats, a negative
    // one stands for that many missing values and has nothing after it. For n = 5 the words 3,
    // 1.5, -2 give 1.5 three times and then two missing values.
    while (k < n) {
        const double cw = next_word(r, pos);
        const double cr = std::round(cw);
        // Run lengths come from a file: one that claims more values than the
        // variable has would write past the caller's array.
        if (!(std::fabs(cr) >= 1.0 && std::fabs(cr) <= n - k)) kaplex::damaged_tmp(r.unit, "run length");
        // The cast cannot overflow: the count is within n - k by now, and a NaN has failed the
        // negated test too.
        const int c = static_cast<int>(cr);
        if (c < 0) {
            for (int j = 0; j < -c; ++j) store_missing(e, t, k + j);
            // c is negative here, so this moves k forward.
            k -= c;
            last_missing = true;
            continue;
        }
        last_missing = false;
        if (t.vartyp == 'C') {
            // Strings start out blank over their full length, so a shorter one on file ends up
            // padded.
            for (int j = 0; j < c; ++j) t.xc[static_cast<std::size_t>(k + j)] = std::string(static_cast<std::size_t>(t.elen), ' ');
            // A string is stored as one character code per word, closed by a zero word. The loop
            // reads up to that zero even when the string is too long, because the next run starts
            // right after it. With elen = 3 a stored ABCD delivers ABC and notes error 25, or 28
            // for a rerun file.
            for (int j = 0;; ++j) {
                const double w = std::round(next_word(r, pos));
                if (w == 0.0) break;
                if (!(w >= 1.0 && w <= 255.0)) kaplex::damaged_tmp(r.unit, "character code");
                if (j >= t.elen) {
                    err = rerun ? 28 : 25;
                    continue;
                }
                for (int m = 0; m < c; ++m)
                    t.xc[static_cast<std::size_t>(k + m)][static_cast<std::size_t>(j)] = static_cast<char>(static_cast<unsigned char>(w));
            }
            k += c;
            continue;
        }
        const double w = next_word(r, pos);
        for (int j = k; j < k + c; ++j) {
            const std::size_t i = static_cast<std::size_t>(j);
            switch (t.vartyp) {
            case 'I': {
                const double v = std::round(w);
                // The limit is tested on the double, before the cast, where an out-of-range value
                // would be undefined behaviour.
                if (!(std::fabs(v) <= 2147483647.0)) kaplex::damaged_tmp(r.unit, "integer value");
                t.xi[i] = static_cast<int>(v);
                break;
            }
            case 'R': {
                // Zero and the magnitudes 1e-38 to 1e38 (both included) fit.
                const double a = std::fabs(w);
                // A value out of range leaves its element untouched and only notes the error,
                // while decoding goes on: 1e-40 gives 23 from a data file and 26 from a rerun
                // file.
                if (a == 0.0 || (a >= 1e-38 && a <= 1e38))
                    t.xr[i] = static_cast<float>(w);
                else if (a < 1e-38)
                    err = rerun ? 26 : 23;
                else
                    err = rerun ? 27 : 24;
                break;
            }
            case 'D':
            case 'T': t.xd[i] = w; break;
            case 'L': t.xl[i] = w > 0.0; break;
            default: break;
            }
        }
        k += c;
    }
    return err;
}

// The values read from a rerun set, one line in the rerun log.
void list_overwritten(EngineState& e, const std::string& name, const ReadTarget& t, int n, bool last_missing) {
    // The heading is written once; initialising a data file clears the flag, so the next replaced
    // variable gets a heading again.
    if (!e.overwrite_heading) {
        kaplex::log_line(e.rlogunit,
                         "   Variable values have been overwritten by rerun set" + kaplex::iw(e.ISET, 5) + ":");
        e.overwrite_heading = true;
    }
    // The arrow marks a default when the last run was a missing one, even if earlier elements had
    // values.
    std::string line = "   " + name + (last_missing ? " -DEF->" : " ----->");
    for (int k = 0; k < n; ++k) {
        const std::size_t i = static_cast<std::size_t>(k);
        std::string v;
        switch (t.vartyp) {
        case 'R': v = fio::format_string(fio::cached_format("(1PG12.4)"), {fio::FValue(t.xr[i])}); break;
        case 'D':
        case 'T': v = fio::format_string(fio::cached_format("(1PG12.4)"), {fio::FValue(t.xd[i])}); break;
        case 'I': v = kaplex::iw(t.xi[i], 12); break;
        case 'C': v = "'" + std::string(kaplex::trimmed(t.xc[i].substr(0, 10))) + "'"; break;
        case 'L': v = t.xl[i] ? ".TRUE." : ".FALSE."; break;
        default: break;
        }
        const std::size_t b = v.find_first_not_of(' ');
        v = b == std::string::npos ? std::string() : std::string(kaplex::trimmed(v.substr(b)));
        const std::string piece = (k == 0 ? " " : ", ") + v;
        // The line is cut off at the first value that would take it beyond 75 characters, and dots
        // stand for the rest.
        if (line.size() + piece.size() > 75) {
            line += k == 0 ? " ..." : ",...";
            kaplex::log_line(e.rlogunit, line);
            return;
        }
        line += piece;
    }
    kaplex::log_line(e.rlogunit, line + "   ");
}

[[noreturn]] void read_error(int task, const RDARGS& a, int err, const ReadTarget& t, const std::string& name,
                             bool supplied) {
    EngineState& e = kaplex::engine();
    // With a rerun file in use and its log on, the report goes there instead of to the data file's
    // log.
    const bool rlog = e.rerun && e.rlog;
    const int logunit = rlog ? e.rlogunit : e.logunit;
    const bool tolog = rlog || e.log;
    std::array<std::string, 4> l;
    const std::string who(kaplex::trimmed(a.WHO));
    const std::string from = " from file " + e.filnam;
    if (task == 5) {
        l = {"", "Routine RDDATA, called by " + who + ", attempts to read", "a single value" + from,
             std::string("into ") + t.tname + " variable " + name};
    } else {
        l[0] = "Routine RDDATA, called by " + who + ", attempts to read";
        l[1] = task == 6 ? "an unspecified number of values" + from
                         : "precisely" + kaplex::iw(a.IFND, 6) + " values" + from;
        l[2] = std::string("into ") + t.tname + " array " + name;
        l[3] = "(with declared length" + kaplex::iw(t.ildec, 5) + ") :";
    }
    // With the leading blank added below, a line stays within 80 characters.
    for (std::string& s : l) s = std::string(kaplex::trimmed(s.substr(0, 79)));
    if (e.toscr) {
        kaplex::screen_line("");
        for (const std::string& s : l) kaplex::screen_line(" " + s);
    }
    if (tolog) {
        kaplex::log_line(logunit, "");
        kaplex::log_line(logunit, " INPUT ERROR");
        kaplex::log_line(logunit, " ===========");
        for (const std::string& s : l) kaplex::log_line(logunit, " " + s);
    }
    if (supplied) {
        const std::array<std::string, 4> r{
            "   | RDDATA was instructed to replace data file contents by",
            "   | value(s) in set" + kaplex::iw(e.ISET, 5) + " of rerun file " + e.rfilnam + ".",
            "   | Data are replaced only if variable type is correct ", "   | on both data file and rerun file."};
        for (const std::string& s : r) kaplex::engine_line(e.toscr, tolog, logunit, " " + s);
    }
    const std::string why(kaplex::trimmed(kReadMessages[static_cast<std::size_t>(err)]));
    kaplex::engine_line(e.toscr, tolog, logunit, " ERROR in RDDATA: " + kaplex::fixed(why, 42));
    // The last line names the file as the user wrote it, and the variable.
    FATALERR("RDDATA", " ",
             " Error reading file " + std::string(kaplex::trimmed(e.datfil)) + ", variable " + name + ": " + why);
}

}  // namespace

namespace kaplex {

// Checks come in two rounds, first against the data file and then, if a rerun set supplies the
// variable, against that set. Values are decoded only after both have passed, and any error ends
// in read_error, which does not return.
void read_variable(int ITASK, RDARGS& A) {
    EngineState& e = engine();
    if (!e.active) FATALERR("RDDATA", "no data file active");
    // The missing values in force go back to the caller with the data; the range-checking readers
    // use them to let missing elements pass.
    A.XDM = e.DNMIS;
    A.XRM = e.RNMIS;
    A.XIM = e.INMIS;
    A.XCM = fixed(e.CNMIS, 80);
    A.XLM = e.LNMIS;

    // Arrays not passed are dummies of one element.
    double dd = 0.0;
    float dr = 0.0f;
    int di = 0;
    std::string dc;
    bool dl = false;
    ReadTarget t;
    t.vartyp = A.VARTYP;
    t.xd = A.XD ? A.XD : &dd;
    t.xr = A.XR ? A.XR : &dr;
    t.xi = A.XI ? A.XI : &di;
    t.xc = A.XC ? A.XC : &dc;
    t.xl = A.XL ? A.XL : &dl;
    t.elen = std::max(A.XCLEN, 0);
    // Without an array from the caller the declared length is held to 1, because the dummies above
    // have a single element.
    auto declared = [](const void* p, int ildec) { return p ? ildec : std::min(ildec, 1); };
    // REAL and DOUBLE PRECISION are both served by the file's letter 'F'; they differ only in the
    // array filled and the range check of the decoder.
    switch (A.VARTYP) {
    case 'C': t = {t.vartyp, 'C', "CHARACTER", declared(A.XC, A.ILDECC), t.xd, t.xr, t.xi, t.xc, t.elen, t.xl}; break;
    case 'D': t = {t.vartyp, 'F', "DOUBLE PRECISION", declared(A.XD, A.ILDECD), t.xd, t.xr, t.xi, t.xc, t.elen, t.xl}; break;
    case 'I': t = {t.vartyp, 'I', "INTEGER", declared(A.XI, A.ILDECI), t.xd, t.xr, t.xi, t.xc, t.elen, t.xl}; break;
    case 'R': t = {t.vartyp, 'F', "REAL", declared(A.XR, A.ILDECR), t.xd, t.xr, t.xi, t.xc, t.elen, t.xl}; break;
    case 'L': t = {t.vartyp, 'L', "LOGICAL", declared(A.XL, A.ILDECL), t.xd, t.xr, t.xi, t.xc, t.elen, t.xl}; break;
    case 'T': t = {t.vartyp, 'T', "DATE_TIME", declared(A.XD, A.ILDECD), t.xd, t.xr, t.xi, t.xc, t.elen, t.xl}; break;
    default: FATALERR("RDDATA", "illegal VARTYP value");
    }
    if (!A.XC) dc = std::string(static_cast<std::size_t>(t.elen), ' ');

    const std::string name = prepared_name(A.XNAME);
    // Measured on the name as given, since prepared_name has already cut its result to 31 and
    // would hide a name that is too long.
    const int namelen = len_trim(A.XNAME);
    const std::span<const std::string> names(e.NAMDAT.data(), e.NAMDAT.size());
    const int k = e.NNDAT == 0 ? 0 : IFINDC(names, ILNDAT, 1, e.NNDAT, name);
    const std::span<const std::string> rnames(e.NAMREP.data(), e.NAMREP.size());
    const int j = e.rerun && e.NNREP > 0 ? IFINDC(rnames, ILNREP, 1, e.NNREP, name) : 0;
    // A name in the rerun file is not enough: with ISET at 0 no set is selected and the data
    // file's own values are read.
    const bool supplied = j > 0 && e.ISET >= 1;

    // With the name not found, k is 0 and the index falls back to 0 to stay valid; the entry is
    // not used then, as error 4 or an earlier one is set.
    const std::size_t ki = static_cast<std::size_t>(std::max(k, 1) - 1);
    int err = 0;
    int n = 0;
    // The first condition that holds decides the message. A type letter of '-' suits any request;
    // otherwise asking for an INTEGER where the file has 'F' gives 4 + 3 = 7.
    if (namelen > NAMLEN)
        err = 1;
    else if (ITASK == 5 && t.ildec != 1)
        err = 2;
    else if (ITASK == 7 && A.IFND < 1)
        err = 3;
    else if (k == 0)
        err = 4;
    else if (e.TYPDAT[ki] != '-' && e.TYPDAT[ki] != t.accepted)
        err = 4 + letter_position(e.TYPDAT[ki]);
    if (err == 0) {
        n = e.IARDAT[ki];
        // For task 7 a count that differs from IFND is let through when a rerun set supplies the
        // values, because the set's own count is compared below. The types on both files must fit,
        // even if no set is selected.
        if (ITASK == 5 && e.SHPDAT[ki] == 'a')
            err = 10;
        else if (ITASK != 5 && e.SHPDAT[ki] == 's')
            err = 11;
        else if (ITASK == 7 && n != A.IFND && !supplied)
            err = 12;
        else if (n > t.ildec)
            err = 13;
        else if (j > 0 && e.TYPREP[static_cast<std::size_t>(j - 1)] != '-' &&
                 e.TYPREP[static_cast<std::size_t>(j - 1)] != t.accepted)
            err = 13 + letter_position(e.TYPREP[static_cast<std::size_t>(j - 1)]);
    }
    const std::string shown = k > 0 ? std::string(trimmed(e.NAMDAT[ki])) : name;
    int w = 0;
    if (err == 0 && supplied) {
        // Occurrences are numbered set by set: with three names per set, the first name of set 2
        // is (2 - 1) * 3 + 1 = 4.
        w = (e.ISET - 1) * e.NNREP + j;
        n = rerun_count(w);
        const char shape = e.SHPREP[static_cast<std::size_t>(j - 1)];
        if (ITASK == 5 && shape == 'a')
            err = 19;
        else if (ITASK != 5 && shape == 's')
            err = 20;
        else if (ITASK == 7 && n != A.IFND)
            err = 21;
        else if (n > t.ildec)
            err = 22;
    }
    // Stopping here leaves the caller's array untouched.
    if (err != 0) read_error(ITASK, A, err, t, shown, supplied);

    bool last_missing = false;
    if (supplied) {
        err = decode_stream(e.rep, rerun_position(w), n, t, true, last_missing);
        // Counts how often each rerun name has been used.
        ++e.IUSED[static_cast<std::size_t>(j - 1)];
    } else {
        err = decode_stream(e.dat, e.IPTDAT[ki], n, t, false, last_missing);
    }
    // Range and string-length errors show up only while decoding, so by now part of the array may
    // be filled.
    if (err != 0) read_error(ITASK, A, err, t, shown, supplied);
    if (supplied && e.rlog) list_overwritten(e, shown, t, n, last_missing);
    // Only task 6 returns the count; for task 7 IFND is the caller's own request, already found
    // equal to n.
    if (ITASK == 6) A.IFND = n;
}

}  // namespace kaplex
