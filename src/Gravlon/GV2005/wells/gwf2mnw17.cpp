// Older multi-node wells: the per-grid records, the line and number
// readers, the options and output files.
#include "gwf2mnw17.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "package_file.hpp"
#include "grid_store.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2mnw17_internal.hpp"
#include "listing_out.hpp"
#include "vesk_console.hpp"
#include "vesk_utl_units.hpp"
#include "vuv7mpiutl.hpp"

namespace gwf2mnw17 {

const char* const kBudLabel = "             MNW";
// Its 32 characters match the width to which GWF2MNW17AR pads the entries of SITEID.
const char* const kEndMarker = "EndOfFile__EndOfFile__EndOfFile_";

// The store is built on the first call, around the module pointer g. Saving, pointing, releasing
// and creating a grid's record all go through this one object.
grid_store::GridStore<GWFMNW1MODULE::GWFMNW1MODULE_DATA>& records() {
    static grid_store::GridStore<GWFMNW1MODULE::GWFMNW1MODULE_DATA> r{GWFMNW1MODULE::g};
    return r;
}

namespace {

// The file a REDIRECT line switched the package input to (unit 0: none),
// and the place of the line read last, for the messages of refused input.
struct ReaderState {
    int redirect = 0;
    std::string file;
    long long record = 0;
};

// The state outlives a call: a REDIRECT line met by one NCREAD stays in force for the calls after
// it, until the redirected file ends.
ReaderState& reader() {
    static ReaderState r;
    return r;
}

}  // namespace

// The unit the next line comes from. Code that steps back a line must ask for it here: with a
// redirect in force, a backspace on the package's own unit would move the wrong file.
int reading_unit(int in) { return reader().redirect > 0 ? reader().redirect : in; }

// Works on its own copy. Callers look up keywords in the result and then cut the original line at
// the same positions, so upper case must leave the length as it was.
std::string upper(std::string s) {
    UPCASE(s);
    return s;
}

// Text longer than n is cut to n, so the result has exactly n characters in either case.
std::string pad(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

// Only blanks at the end go; those in front stay, and a text of nothing but blanks becomes empty.
std::string trimmed(const std::string& s) {
    const auto e = s.find_last_not_of(' ');
    return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

// Ends the run, so callers go on as if the tested condition holds. The file and line are those
// NCREAD noted last; before any line has been read the message goes without them.
[[noreturn]] void refuse(const std::string& reason) {
    const ReaderState& r = reader();
    std::string msg = "MNW1 ERROR: " + reason;
    if (!r.file.empty()) msg += " (file " + r.file + ", line " + std::to_string(r.record) + ")";
    listing_out::line(GLOBAL::g->IOUT, "");
    listing_out::line(GLOBAL::g->IOUT, " " + msg);
    USTOP(msg);
}

// For lines that have to be there: the end of input stops the run and does not come back as a
// code. The <END> and <STOP> codes of NCREAD are dropped here, and such a line is returned like
// any other.
std::string read_line(int in, const std::string& what) {
    std::string txt;
    int ierr = 0;
    NCREAD(in, txt, ierr);
    if (ierr == -1) {
        const ReaderState& r = reader();
        // Two places may be named: the package's own file, and the file and line read last, which
        // differ when the last line came from a redirected file.
        std::string msg = "MNW1 ERROR: input ends before " + what + " (file " + fio::unit_name(in);
        if (!r.file.empty()) msg += ", after line " + std::to_string(r.record) + " of " + r.file;
        msg += ")";
        listing_out::line(GLOBAL::g->IOUT, "");
        listing_out::line(GLOBAL::g->IOUT, " " + msg);
        USTOP(msg);
    }
    return txt;
}

bool marked_low(double x) { return x < -kMark; }
bool marked_high(double x) { return x > kMark; }

int read_int(double x, const std::string& what) {
    // The test is written as a negated "inside", so a value that is not a number is refused too.
    // The limits lie half a unit beyond the range of int: 2147483647.4 passes, 2147483647.5 does
    // not.
    if (!(x > -2147483648.5 && x < 2147483647.5)) refuse(what + " of " + vesk::real_text(x) + " is no integer this program holds");
    return IFRL(x);
}

}  // namespace gwf2mnw17

using gwf2mnw17::read_int;
using gwf2mnw17::refuse;

// Step in node number that leads from N1 towards N2, with nodes counted along the columns, then
// the rows, then the layers. With NC=10 and NR=5, going from 7 to 9 gives 1, from 7 to 37 gives
// 10, from 7 to 107 gives 50, and from 37 to 7 gives -10.
int IDIRECT(int N1, int N2, int NC, int NR) {
    const int d = std::abs(N2 - N1);
    int step = 1;
    if (d > NC * NR) {
        step = NC * NR;
    } else if (d >= NC) {
        step = NC;
    }
    return N2 < N1 ? -step : step;
}

// Delivers the next line that is neither a # comment nor a REDIRECT line, 256 characters wide.
// IERR is 0 for a plain line, 1 for one with <END>, 2 for one with <STOP> and -1 at the end of
// input. Redirects are followed inside the loop, so the caller sees one continuous text.
void NCREAD(int IO, std::string& TXT, int& IERR) {
    auto& st = gwf2mnw17::reader();
    for (;;) {
        IERR = 0;
        const int u = gwf2mnw17::reading_unit(IO);
        std::string line;
        const int ios = fio::unit(u).read_record(line);
        const bool at_end = ios == fio::IOS_EOF;
        // The end of a file is no error here, as it may only be the end of a redirected file;
        // other read errors stop the run.
        if (ios != 0 && !at_end) fio::fatal(u, ios);
        if (!at_end) {
            // Noted before comment lines are skipped, so that the line number in a message counts
            // them as well.
            st.file = fio::unit_name(u);
            st.record = fio::unit(u).record_number();
            if (line.size() > 256) line.resize(256);
            // Padding also makes the look at the first character below valid for an empty record.
            line.resize(256, ' ');
            if (line[0] == '#') continue;
            // The remark is blanked before the keywords are searched, so a REDIRECT or <END>
            // inside it has no effect. The line keeps its width.
            if (const auto bang = line.find('!'); bang != std::string::npos) {
                std::fill(line.begin() + static_cast<std::ptrdiff_t>(bang), line.end(), ' ');
            }
            const std::string up = gwf2mnw17::upper(line);
            const auto colon = line.find(':');
            if (up.find("REDIRECT") != std::string::npos && colon != std::string::npos) {
                // There is one slot for a redirect; a second level would lose the unit to return
                // to.
                if (st.redirect > 0) refuse("REDIRECT inside a redirected file");
                std::string name = line.substr(colon + 1);
                // The name ends at the first pair of blanks, so it may hold single ones:
                // "REDIRECT: my wells.dat  old" opens "my wells.dat". It is cut from the original
                // line, which keeps its case.
                const auto two = name.find("  ");
                if (two != std::string::npos) name.resize(two);
                if (name.size() > 128) name.resize(128);
                const auto b = name.find_first_not_of(' ');
                name = b == std::string::npos ? std::string() : name.substr(b);
                const int nu = VESK_UTL::VESK_UTL_GETUNIT(69);
                fio::OpenSpec spec;
                spec.status = fio::Status::Old;
                spec.action = fio::Action::Read;
                if (name.empty() || fio::open(nu, name, spec) != 0) {
                    std::string shown = name.substr(0, std::min<std::size_t>(name.size(), 40));
                    listing_out::master("");
                    listing_out::master("  ERROR opening auxillary input file");
                    listing_out::master("");
                    listing_out::master("   The file:  " + shown + " does not exist");
                    listing_out::master("");
                    refuse("cannot open the REDIRECT file " + name);
                }
                // Set only once the file is open. From here on reading_unit yields the new unit,
                // and the next turn of the loop reads its first line.
                st.redirect = nu;
                continue;
            }
            // A line with both words, anywhere in it, is not delivered but handled as the end of
            // its file. Without a redirect in force it ends the package input.
            if (!(up.find("RETURN") != std::string::npos && up.find("CONTROL") != std::string::npos)) {
                // The mark itself, five characters long, stays in the text and only what follows
                // is blanked. <END> takes precedence when <STOP> is on the line too.
                if (const auto e = up.find("<END>"); e != std::string::npos) {
                    IERR = 1;
                    std::fill(line.begin() + static_cast<std::ptrdiff_t>(e + 5), line.end(), ' ');
                } else if (up.find("<STOP>") != std::string::npos) {
                    IERR = 2;
                }
                TXT = line;
                return;
            }
        }
        // The end of a redirected file (or its RETURN CONTROL line): reading
        // goes on in the file that held the REDIRECT line.
        if (st.redirect > 0) {
            // The first unit was never moved meanwhile, so reading resumes on the line after the
            // REDIRECT line.
            fio::close(st.redirect);
            st.redirect = 0;
            continue;
        }
        TXT = gwf2mnw17::pad("EOF", 256);
        IERR = -1;
        return;
    }
}

// Picks the first NI numbers out of a text and skips other words. R holds the numbers, then the
// count of skipped words, then the column where the last number ends, or 256 if the text ran out;
// IERR is how many numbers are missing. "12 abc 3.5" with NI=2 gives 12, 3.5, 1, 10 and IERR 0.
// Places of missing numbers keep their old content, so check IERR before using them.
void QREAD(std::vector<double>& R, int NI, const std::string& TXT, int& IERR) {
    if (R.size() < static_cast<std::size_t>(NI + 2)) R.resize(static_cast<std::size_t>(NI + 2), 0.0);
    std::string t = TXT;
    t.resize(256, ' ');
    for (char& ch : t) {
        // With these as blanks a keyword and its value fall apart: "REF:3" becomes the word REF
        // and the number 3.
        if (ch == '\t' || ch == ',' || ch == ':' || ch == '=') ch = ' ';
    }
    int n = 0, words = 0;
    std::size_t pos = 0;
    double last = 256.0;
    bool ran_out = false;
    while (n < NI) {
        while (pos < 255 && t[pos] == ' ') ++pos;
        std::size_t e = pos;
        while (e < 256 && t[e] != ' ') ++e;
        // A token must end before the last column.
        if (pos >= 255 || e >= 256) {
            ran_out = true;
            break;
        }
        const std::size_t w = e - pos;
        double v = 0.0;
        bool ok = false;
        if (w <= 99) {
            const fio::Format& f = fio::cached_format("(F" + std::to_string(w) + ".0)");
            // A formatted read can accept texts such as NaN or Inf; the finite test turns them
            // into skipped words.
            ok = fio::read_formatted(std::string_view(t).substr(pos, w), f, {&v}) == 0 && std::isfinite(v);
        }
        if (ok) {
            R[static_cast<std::size_t>(n++)] = v;
            // The index just past the token, counted from 0, equals the column of its last
            // character counted from 1.
            last = static_cast<double>(e);
        } else {
            ++words;
        }
        pos = e;
    }
    IERR = NI - n;
    R[static_cast<std::size_t>(NI)] = words;
    R[static_cast<std::size_t>(NI + 1)] = ran_out ? 256.0 : last;
}

void SGWF2MNW1PSV(int IGRID) { gwf2mnw17::records().save(IGRID); }
void SGWF2MNW1PNT(int IGRID) { gwf2mnw17::records().point(IGRID); }

void GWF2MNW17DA(int IGRID) {
    SGWF2MNW1PNT(IGRID);
    gwf2mnw17::records().release(IGRID);
}

namespace mnw1_input {

using namespace GWFMNW1MODULE;
using gwf2mnw17::pad;
using gwf2mnw17::trimmed;
using gwf2mnw17::upper;

// The order is fixed: a kind's place here is its place in IOMNW, and GWF2MNW17AR writes the
// headings of BYNODE and QSUM by the indices 1 and 2.
const char* const kKinds[] = {"WEL1", "BYNODE", "QSUM"};

// The name file's name without the extension of its file name.
std::string without_extension(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    const auto dot = path.rfind('.');
    // A dot counts only within the last part of the path and not as its first character.
    // "run.d/model.nam" becomes "run.d/model", while "run.d/model" and ".nam" stay whole.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
        dot == (slash == std::string::npos ? 0 : slash + 1)) {
        return path;
    }
    return path.substr(0, dot);
}

// An output-file line: FILE:name KIND:unit [ALLTIME].
void file_line(GWFMNW1MODULE_DATA& D, int iout, const std::string& line, const std::string& up) {
    int k = -1;
    std::size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        at = up.find(kKinds[i]);
        if (at != std::string::npos) {
            k = i;
            break;
        }
    }
    // A file line that names no kind, or no unit after its kind, would be
    // passed over and the file it asks for never written.
    if (k < 0) refuse("the file line names none of WEL1, BYNODE and QSUM");
    // Taken from the upper-case copy, so ALLTIME is found in any case. For "BYNODE:31 alltime"
    // this is ":31 ALLTIME", from which QREAD takes 31.
    const std::string after = line.substr(at + std::string(kKinds[k]).size());
    std::vector<double> r;
    int ierr = 0;
    QREAD(r, 1, after, ierr);
    if (ierr != 0) refuse("the " + std::string(kKinds[k]) + " file line gives no unit number after " + kKinds[k]);
    const int unit = read_int(r[0], "the unit number");
    const bool alltime = after.find("ALLTIME") != std::string::npos;
    // Relies on the caller having found FILE: in the line. The name comes from the original line
    // to keep its case and ends at the first blank.
    std::string name = line.substr(up.find("FILE:") + 5);
    name.resize(std::min(name.find(' '), name.size()));
    // A unit or file in use already belongs to another part of the run:
    // taking it over would cut that file short.
    if (unit < 1) refuse("the " + std::string(kKinds[k]) + " file line names unit " + std::to_string(unit));
    if (name.empty()) refuse("the " + std::string(kKinds[k]) + " file line names no file after FILE:");
    if (fio::is_open(unit)) {
        refuse("the " + std::string(kKinds[k]) + " file line names unit " + std::to_string(unit) +
               ", which is open already on " + fio::unit_name(unit));
    }
    if (fio::unit_of(name) >= 0) {
        refuse("the " + std::string(kKinds[k]) + " file line names " + name + ", which is open already on unit " +
               std::to_string(fio::unit_of(name)));
    }
    // Read back at the end of the run.
    fio::OpenSpec spec;
    spec.status = fio::Status::Replace;
    if (const int rc = fio::open(unit, name, spec)) refuse("cannot open " + name + ": " + fio::ios_text(rc));
    // The sign carries the ALLTIME choice: "BYNODE:31 ALLTIME" stores -31 and "BYNODE:31" stores
    // 31, while 0 means no such file. That is unambiguous because units below 1 were refused;
    // whoever writes to the file must take the absolute value.
    D.IOMNW[static_cast<std::size_t>(k)] = alltime ? -unit : unit;
    listing_out::line(iout, "");
    std::string echo = " A " + pad(kKinds[k], 6) + " data input file will be written" + " to " + name + " on unit " +
                       listing_out::edit("(I4)", {unit});
    if (echo.size() > 79) echo.resize(79);
    listing_out::line(iout, echo);
    // The WEL1 file opens with the limits of the run, so the first option line must have been read
    // before any file line.
    if (k == 0) fio::write_line(unit, listing_out::edit("(3I10)", {D.mxwel2, D.ICBMNW, D.INOPRT}));
}

}  // namespace mnw1_input

// Sets up the package for one grid: a fresh record, three option lines, the output-file lines,
// then the well arrays. The order is that of the input, and the arrays come last because their
// size is read from the first line. FNAME matters only when the prefix is to follow the name file.
void GWF2MNW17AR(int IN, double HCRIT, const std::string& FNAME, int IGRID) {
    using namespace GWFMNW1MODULE;
    using namespace mnw1_input;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int iout = G.IOUT;
    auto& D = gwf2mnw17::records().fresh(IGRID);
    D.IOMNW = {0, 0, 0};
    D.REFHEAD.allocate(G.NUMCOL, G.NUMROW, G.NLAY);
    listing_out::line(iout, "");
    listing_out::line(iout, " MNW1 -- MULTI-NODE WELL 1 PACKAGE, VERSION 7, 06/01/2024");
    listing_out::lines(iout, "(4X,'INPUT READ FROM UNIT',I4)", {IN});
    D.nwell2 = 0;
    std::vector<double> r;
    int ierr = 0;

    // Option line 1: mxwel2, ICBMNW, INOPRT, MAXQIT and REF:IREFSP.
    std::string up = upper(gwf2mnw17::read_line(IN, "the first option line"));
    // Stands when the line has no REF or no number after it.
    D.IREFSP = 1;
    if (const auto ref = up.find("REF"); ref != std::string::npos) {
        QREAD(r, 1, up.substr(ref), ierr);
        if (ierr == 0) D.IREFSP = read_int(r[0], "REF");
        // Blanked so that its number is not taken for one of the four below. In "50 0 2 REF:3" the
        // 3 would otherwise become MAXQIT; this way MAXQIT falls back to 9999.
        std::fill(up.begin() + static_cast<std::ptrdiff_t>(ref), up.end(), ' ');
    }
    // Clears what the REF lookup left behind; six places are the four numbers and the two extra
    // results of QREAD.
    r.assign(6, 0.0);
    QREAD(r, 4, up, ierr);
    if (ierr >= 4) refuse("the first option line holds no maximum number of wells");
    D.mxwel2 = read_int(r[0], "the maximum number of wells");
    // ierr counts the numbers missing from the end of the four, so below 3 means that at least two
    // were found. The next two lines follow the same pattern.
    D.ICBMNW = ierr < 3 ? read_int(r[1], "ICBMNW") : 0;
    D.INOPRT = ierr < 2 ? read_int(r[2], "INOPRT") : 0;
    D.MAXQIT = ierr < 1 ? read_int(r[3], "MAXQIT") : 9999;
    if (D.mxwel2 < 0) refuse("the maximum number of wells is below 0");
    // Each well takes a line of its own.
    if (std::int64_t bytes = 0; fio::unit(IN).size(bytes) == 0 && D.mxwel2 > bytes) {
        refuse("the maximum number of wells of " + std::to_string(D.mxwel2) + " exceeds what the file can hold");
    }
    if (const std::string why = package_file::output_unit_fault(D.ICBMNW); !why.empty()) {
        refuse("the cell-by-cell flow file (ICBMNW) is unit " + std::to_string(D.ICBMNW) + ", which " + why);
    }
    listing_out::lines(iout, "(1X,'MAXIMUM OF',I7,' WELLS')", {D.mxwel2});
    if (D.ICBMNW > 0) {
        listing_out::lines(iout, "(1X,'CELL-BY-CELL FLOWS WILL BE RECORDED ON UNIT',I3)", {D.ICBMNW});
    } else if (D.ICBMNW < 0) {
        listing_out::line(iout, " CELL-BY-CELL FLOWS WILL BE PRINTED WHEN ICBCFL NOT 0");
    }
    listing_out::lines(iout, "(A,I4,A)",
                       {"  The heads at the beginning of SP:", D.IREFSP, " will be the default reference elevations."});
    listing_out::line(iout, "");
    listing_out::lines(iout, "(A,I4,A)", {" Flow rates will not be estimated after the", D.MAXQIT, "th iteration"});

    // Option line 2: the non-linear loss exponent.
    up = upper(gwf2mnw17::read_line(IN, "the second option line"));
    D.POWTERM = 0.0;
    // This also matches NONLINEAR. "NONLINEAR:2.5" gives 2.5, the keyword without a number gives
    // 1, and a line without it leaves 0.
    if (up.find("LINEAR") != std::string::npos) {
        D.POWTERM = 1.0;
        const auto colon = up.find(':');
        QREAD(r, 1, colon == std::string::npos ? up : up.substr(colon + 1), ierr);
        if (ierr == 0) D.POWTERM = r[0];
    }
    if (D.POWTERM > 3.6) {
        const std::string msg = fio::list_record({"Power term of", D.POWTERM, " exceeds maximum of", 3.6});
        listing_out::master(msg);
        listing_out::line(iout, msg);
        USTOP(" ");
    }

    // Option line 3: the prefix of the site files, or the first file line.
    std::string line = gwf2mnw17::read_line(IN, "the third option line");
    up = upper(line);
    D.MNWPREFIX = "OUTput_MNW";
    if (const auto p = up.find("PREFIX:"); p != std::string::npos) {
        std::string pre = line.substr(p + 7);
        pre.resize(std::min(pre.find(' '), pre.size()));
        D.MNWPREFIX = upper(pre).find("FILEPREFIX") != std::string::npos ? without_extension(trimmed(FNAME)) : pre;
    } else {
        // The line was no prefix line, so it is handed back for the file-line loop to read again,
        // on the unit it really came from.
        fio::unit(gwf2mnw17::reading_unit(IN)).backspace();
    }

    // Output-file lines.
    for (;;) {
        std::string txt;
        NCREAD(IN, txt, ierr);
        up = upper(txt);
        if (ierr == -1 || up.find("FILE:") == std::string::npos) {
            // The first line without FILE: belongs to whatever reads the input next, so it is put
            // back.
            fio::unit(gwf2mnw17::reading_unit(IN)).backspace();
            break;
        }
        file_line(D, iout, txt, up);
    }
    if (D.IOMNW[1] != 0) {
        // The unit may be stored negative for ALLTIME, hence the absolute value.
        fio::write_line(std::abs(D.IOMNW[1]), "SiteID" + std::string(27, ' ') + "Entry  NODE" + std::string(5, ' ') +
                                                  "Total_Time" + std::string(8, ' ') + "Q" + std::string(5, ' ') +
                                                  "H-Well" + std::string(5, ' ') + "H-Cell" + std::string(5, ' ') +
                                                  "QW-Avg");
    }
    if (D.IOMNW[2] != 0) {
        fio::write_line(std::abs(D.IOMNW[2]), "SiteID" + std::string(31, ' ') + "Entry" + std::string(5, ' ') +
                                                  "Total_Time" + std::string(10, ' ') + "Qin" + std::string(10, ' ') +
                                                  "Qout" + std::string(10, ' ') + "Qsum" + std::string(5, ' ') +
                                                  "H-Well" + std::string(5, ' ') + "QW-Avg");
    }
    // One column per well, 18 values each, and one column more than the maximum, so the array has
    // a column even when that maximum is 0.
    D.WELNOD.allocate(18, D.mxwel2 + 1);
    D.WELNOD.fill(0.0);
    // Every site starts as NO-PRINT, and at least one entry exists even with no wells.
    D.SITEID.assign(static_cast<std::size_t>(std::max(D.mxwel2, 1)), pad("NO-PRINT", 32));
    D.HCRIT = HCRIT;
    SGWF2MNW1PSV(IGRID);
}
