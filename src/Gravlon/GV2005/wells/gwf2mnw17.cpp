// Older multi-node wells: the per-grid records, the line and number
// readers, the options and output files, and the well lines of each stress
// period.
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
#include "sts2.hpp"
#include "vesk_console.hpp"
#include "vesk_utl_units.hpp"
#include "vuv7mpiutl.hpp"

namespace gwf2mnw17 {

const char* const kBudLabel = "             MNW";
const char* const kEndMarker = "EndOfFile__EndOfFile__EndOfFile_";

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

ReaderState& reader() {
    static ReaderState r;
    return r;
}

}  // namespace

int reading_unit(int in) { return reader().redirect > 0 ? reader().redirect : in; }

std::string upper(std::string s) {
    UPCASE(s);
    return s;
}

std::string pad(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

std::string trimmed(const std::string& s) {
    const auto e = s.find_last_not_of(' ');
    return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

[[noreturn]] void refuse(const std::string& reason) {
    const ReaderState& r = reader();
    std::string msg = "MNW1 ERROR: " + reason;
    if (!r.file.empty()) msg += " (file " + r.file + ", line " + std::to_string(r.record) + ")";
    listing_out::line(GLOBAL::g->IOUT, "");
    listing_out::line(GLOBAL::g->IOUT, " " + msg);
    USTOP(msg);
}

std::string read_line(int in, const std::string& what) {
    std::string txt;
    int ierr = 0;
    NCREAD(in, txt, ierr);
    if (ierr == -1) {
        const ReaderState& r = reader();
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

}  // namespace gwf2mnw17

using gwf2mnw17::refuse;

namespace {
// IFRL of a number read from the file; one that no int holds (1e30, NaN)
// stops the run here, naming the file and line, instead of reaching the
// conversion.
int read_int(double x, const std::string& what) {
    if (!(x > -2147483648.5 && x < 2147483647.5)) refuse(what + " of " + vesk::real_text(x) + " is no integer this program holds");
    return IFRL(x);
}
}  // namespace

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

void NCREAD(int IO, std::string& TXT, int& IERR) {
    auto& st = gwf2mnw17::reader();
    for (;;) {
        IERR = 0;
        const int u = gwf2mnw17::reading_unit(IO);
        std::string line;
        const int ios = fio::unit(u).read_record(line);
        const bool at_end = ios == fio::IOS_EOF;
        if (ios != 0 && !at_end) fio::fatal(u, ios);
        if (!at_end) {
            st.file = fio::unit_name(u);
            st.record = fio::unit(u).record_number();
            if (line.size() > 256) line.resize(256);
            line.resize(256, ' ');
            if (line[0] == '#') continue;
            if (const auto bang = line.find('!'); bang != std::string::npos) {
                std::fill(line.begin() + static_cast<std::ptrdiff_t>(bang), line.end(), ' ');
            }
            const std::string up = gwf2mnw17::upper(line);
            const auto colon = line.find(':');
            if (up.find("REDIRECT") != std::string::npos && colon != std::string::npos) {
                if (st.redirect > 0) refuse("REDIRECT inside a redirected file");
                std::string name = line.substr(colon + 1);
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
                st.redirect = nu;
                continue;
            }
            if (!(up.find("RETURN") != std::string::npos && up.find("CONTROL") != std::string::npos)) {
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
            fio::close(st.redirect);
            st.redirect = 0;
            continue;
        }
        TXT = gwf2mnw17::pad("EOF", 256);
        IERR = -1;
        return;
    }
}

void QREAD(std::vector<double>& R, int NI, const std::string& TXT, int& IERR) {
    if (R.size() < static_cast<std::size_t>(NI + 2)) R.resize(static_cast<std::size_t>(NI + 2), 0.0);
    std::string t = TXT;
    t.resize(256, ' ');
    for (char& ch : t) {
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
            ok = fio::read_formatted(std::string_view(t).substr(pos, w), f, {&v}) == 0 && std::isfinite(v);
        }
        if (ok) {
            R[static_cast<std::size_t>(n++)] = v;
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

const char* const kKinds[] = {"WEL1", "BYNODE", "QSUM"};

// The name file's name without the extension of its file name.
std::string without_extension(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    const auto dot = path.rfind('.');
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
    if (k < 0) return;
    const std::string after = line.substr(at + std::string(kKinds[k]).size());
    std::vector<double> r;
    int ierr = 0;
    QREAD(r, 1, after, ierr);
    if (ierr != 0) return;
    const int unit = read_int(r[0], "the unit number");
    const bool alltime = after.find("ALLTIME") != std::string::npos;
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
    D.IOMNW[static_cast<std::size_t>(k)] = alltime ? -unit : unit;
    listing_out::line(iout, "");
    std::string echo = " A " + pad(kKinds[k], 6) + " data input file will be written" + " to " + name + " on unit " +
                       listing_out::edit("(I4)", {unit});
    if (echo.size() > 79) echo.resize(79);
    listing_out::line(iout, echo);
    if (k == 0) fio::write_line(unit, listing_out::edit("(3I10)", {D.mxwel2, D.ICBMNW, D.INOPRT}));
}

}  // namespace mnw1_input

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
    D.IREFSP = 1;
    if (const auto ref = up.find("REF"); ref != std::string::npos) {
        QREAD(r, 1, up.substr(ref), ierr);
        if (ierr == 0) D.IREFSP = read_int(r[0], "REF");
        std::fill(up.begin() + static_cast<std::ptrdiff_t>(ref), up.end(), ' ');
    }
    r.assign(6, 0.0);
    QREAD(r, 4, up, ierr);
    if (ierr >= 4) refuse("the first option line holds no maximum number of wells");
    D.mxwel2 = read_int(r[0], "the maximum number of wells");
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
        fio::unit(gwf2mnw17::reading_unit(IN)).backspace();
    }

    // Output-file lines.
    for (;;) {
        std::string txt;
        NCREAD(IN, txt, ierr);
        up = upper(txt);
        if (ierr == -1 || up.find("FILE:") == std::string::npos) {
            fio::unit(gwf2mnw17::reading_unit(IN)).backspace();
            break;
        }
        file_line(D, iout, txt, up);
    }
    if (D.IOMNW[1] != 0) {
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
    D.WELNOD.allocate(18, D.mxwel2 + 1);
    D.WELNOD.fill(0.0);
    D.SITEID.assign(static_cast<std::size_t>(std::max(D.mxwel2, 1)), pad("NO-PRINT", 32));
    D.HCRIT = HCRIT;
    SGWF2MNW1PSV(IGRID);
}

namespace mnw1_input {

}  // namespace mnw1_input

// Separators, unprintable characters, ".." and a leading dot would put a
// site's file elsewhere or hide it.
std::string gwf2mnw17::site_file_name(const std::string& id) {
    using gwf2mnw17::trimmed;
    std::string s = trimmed(id);
    for (char& ch : s) {
        if (ch == '/' || ch == '\\' || ch < 33 || ch > 126) ch = '_';
    }
    for (auto p = s.find(".."); p != std::string::npos; p = s.find("..")) s.replace(p, 2, "__");
    if (!s.empty() && s[0] == '.') s[0] = '_';
    return s;
}

namespace mnw1_input {

// Two sites whose names give one file name would write each other's file.
void check_site(GWFMNW1MODULE_DATA& D, const std::string& id) {
    if (id.rfind("NO-PRINT", 0) == 0) return;
    const std::string part = gwf2mnw17::site_file_name(id);
    for (const auto& [known, kpart] : D.site_files) {
        if (known == id) return;
        if (kpart == part) {
            refuse("the sites " + trimmed(known) + " and " + trimmed(id) + " would both write the file " +
                   trimmed(D.MNWPREFIX) + "." + part + ".txt");
        }
    }
    D.site_files.emplace_back(id, part);
}

// A new node entry; the run stops when the table is full.
int new_entry(GWFMNW1MODULE_DATA& D, int iout) {
    if (D.nwell2 + 1 > D.mxwel2) {
        listing_out::line(iout, " ");
        listing_out::lines(iout, "(1X,'nwell2(',I4,') IS GREATER THAN mxwel2(',I4,')')", {D.nwell2 + 1, D.mxwel2});
        gwf2mnw17::refuse("more node entries than the maximum of " + std::to_string(D.mxwel2));
    }
    const int n = ++D.nwell2;
    for (int k = 1; k <= 18; ++k) D.WELNOD(k, n) = 0.0;
    return n;
}

}  // namespace mnw1_input

void GWF2MNW17RP(int IN, int IUBCF, int IULPF, int IUHUF, int KPER, int IGRID) {
    using namespace GWFMNW1MODULE;
    using namespace mnw1_input;
    using gwf2mnw17::marked_high;
    using gwf2mnw17::marked_low;
    SGWF2MNW1PNT(IGRID);
    GWFMNW1MODULE_DATA& D = *GWFMNW1MODULE::g;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const GWFBASMODULE::GWFBASMODULE_DATA& B = *GWFBASMODULE::g;
    const int iout = G.IOUT;
    const int nc = G.NUMCOL, nr = G.NUMROW;

    // Reference elevations: the heads at the start of the first periods.
    if (KPER == 1 || KPER <= D.IREFSP) {
        D.HABSMX = 0.0;
        for (int k = 1; k <= G.NLAY; ++k) {
            for (int i = 1; i <= nr; ++i) {
                for (int j = 1; j <= nc; ++j) {
                    const double h = KPER == 1 ? G.HNEW(j, i, k) : static_cast<double>(G.HPREV(j, i, k));
                    D.REFHEAD(j, i, k) = h;
                    D.HABSMX = std::max(D.HABSMX, std::fabs(h));
                }
            }
        }
    }

    std::vector<double> r(8, 0.0);
    int ierr = 0;
    const std::string period = "stress period " + std::to_string(KPER);
    std::string up = upper(gwf2mnw17::read_line(IN, "the well count of " + period));
    QREAD(r, 1, up, ierr);
    if (ierr != 0) refuse("the first line of " + period + " holds no number of wells");
    const int itmp = read_int(std::trunc(r[0]), "the number of wells");
    if (itmp < 0) {
        STS2NODATA(IN);
        listing_out::line(iout, " ");
        listing_out::line(iout, " REUSING MNW7  FROM LAST STRESS PERIOD");
        return;
    }
    STS2DATA(IN);
    if (up.find("ADD") == std::string::npos) D.nwell2 = 0;
    if (itmp == 0) return;
    const int nstart = D.nwell2;
    const int S = std::max(D.nwell2, 1);
    double defoff = 1.0e-25, defon = 1.0e-25;
    int counter = 1, nrej = 0;
    double rejsum = 0.0;

    for (int line = 1; line <= itmp; ++line) {
        const std::string raw = gwf2mnw17::read_line(IN, "well line " + std::to_string(line) + " of " + period);
        up = upper(raw);
        int lay = 0, row = 0, col = 0;
        double q = 0.0;
        std::size_t rest_at = 40;
        QREAD(r, 4, up, ierr);
        if (ierr == 0 && r[4] == 0.0) {
            lay = read_int(r[0], "the layer");
            row = read_int(r[1], "the row");
            col = read_int(r[2], "the column");
            q = r[3];
            rest_at = static_cast<std::size_t>(r[5]);
        } else {
            std::string err;
            if (fio::read_formatted(up, fio::cached_format("(3I10,F10.0)"), {&lay, &row, &col, &q}, &err) != 0) {
                refuse("the well line holds no layer, row, column and rate");
            }
        }
        const long long c = ((static_cast<long long>(lay) - 1) * nr + row - 1) * nc + col;
        bool ok = col >= 1 && col <= nc && row >= 1 && row <= nr && c >= 1 && c <= G.NCELLS;
        if (ok) {
            const double h = G.HNEW(col, row, lay);
            const bool dry = std::fabs(h - static_cast<double>(B.HDRYC)) < 1.0e-25;
            ok = dry || G.IBOUND(col, row, lay) != 0;
        }
        if (!ok) {
            ++nrej;
            rejsum += q;
            continue;
        }
        const int n = new_entry(D, iout);
        D.WELNOD(NODENO, n) = static_cast<double>(c);
        D.WELNOD(QASSIGN, n) = q;
        D.WELNOD(QSTRESS, n) = q;
        D.WELNOD(QOFFMIN, n) = defoff;
        D.WELNOD(QONMIN, n) = defon;
        const double s = std::fabs(q) > 1.0e-25 ? q / std::fabs(q) : 0.0;

        // Cut-off and switch-on fractions.
        const auto pq = up.find("QCUT"), pp = up.find("%CUT");
        if (pq != std::string::npos && pp != std::string::npos) refuse("the well line holds both QCUT and %CUT");
        if ((pq != std::string::npos || pp != std::string::npos) && std::fabs(q) > 1.0e-25) {
            const std::string after = up.substr((pq != std::string::npos ? pq : pp) + 4);
            std::vector<double> f(4, 0.0);
            QREAD(f, 2, after, ierr);
            if (ierr == 2) refuse(std::string(pq != std::string::npos ? "QCUT" : "%CUT") + " is not followed by a number");
            if (ierr == 1) f[1] = f[0];
            if (pq != std::string::npos) {
                f[0] = f[0] * 100.0 / q;
                f[1] = f[1] * 100.0 / q;
            }
            D.WELNOD(QOFFMIN, n) = f[0] * 0.01;
            D.WELNOD(QONMIN, n) = f[1] * 0.01;
            if (after.find("DEFAULT") != std::string::npos) {
                defoff = D.WELNOD(QOFFMIN, n);
                defon = D.WELNOD(QONMIN, n);
            }
        }
        if (const auto cp = up.find("CP:"); cp != std::string::npos && D.POWTERM > 1.001) {
            std::vector<double> f(3, 0.0);
            QREAD(f, 1, up.substr(cp + 3), ierr);
            if (ierr == 0) D.WELNOD(NLCP, n) = f[0];
        }

        // The site identifier, invisible to the searches after it.
        std::string site = pad("NO-PRINT", 32);
        if (const auto ps = up.find("SITE"); ps != std::string::npos) {
            std::string id = pad(raw.size() > ps + 5 ? raw.substr(ps + 5, 32) : std::string(), 32);
            // The identifier ends at its first tab or blank.
            const std::size_t end = std::min(id.find('\t'), id.find(' '));
            const std::size_t e = end == std::string::npos ? 32 : end + 1;
            if (end != std::string::npos) std::fill(id.begin() + static_cast<std::ptrdiff_t>(end), id.end(), ' ');
            std::fill(up.begin() + static_cast<std::ptrdiff_t>(ps),
                      up.begin() + static_cast<std::ptrdiff_t>(std::min(up.size(), ps + e + 5)), ' ');
            if (trimmed(id).empty()) refuse("SITE is not followed directly by a site identifier");
            check_site(D, id);
            site = id;
        }
        D.SITEID[static_cast<std::size_t>(n - 1)] = site;

        // Optional values: QWPARM, RWELL, SKIN, WLLIM, WLREF, QWGRP.
        std::string rest = rest_at < up.size() ? up.substr(rest_at) : std::string();
        if (const auto z = rest.find("ZONE"); z != std::string::npos) rest.resize(z);
        std::vector<double> v(8, 0.0);
        int m = 0;
        QREAD(v, 6, rest, m);
        D.WELNOD(QWPARM, n) = v[0];
        D.WELNOD(RWELL, n) = v[1];
        D.WELNOD(SKIN, n) = v[2];
        D.WELNOD(WLLIM, n) = v[3];
        D.WELNOD(WLREF, n) = v[4];
        if (m < 1) read_int(v[5], "the group QWGRP");
        D.WELNOD(QWGRP, n) = v[5];
        if (m >= 1) D.WELNOD(QWGRP, n) = n;
        if (m >= 2 || std::fabs(D.WELNOD(WLREF, n)) > D.HABSMX) D.WELNOD(WLREF, n) = D.REFHEAD(col, row, lay);
        if (up.find("DD") != std::string::npos) D.WELNOD(WLLIM, n) = s * D.WELNOD(WLLIM, n) + D.WELNOD(WLREF, n);
        if (m >= 3) D.WELNOD(WLLIM, n) = s * 1.0e26;
        if (m >= 4) D.WELNOD(SKIN, n) = 0.0;
        if (m >= 5) D.WELNOD(RWELL, n) = 0.0;
        if (m == 6) D.WELNOD(QWPARM, n) = -1.0;

        // Continuation of the well of the line before.
        const bool radius = std::fabs(D.WELNOD(RWELL, n)) > 1.0e-25;
        const bool multi = rest.find("MULTI") != std::string::npos && radius;
        const bool mn = !multi && rest.find("MN") != std::string::npos && radius;
        if ((multi || mn) && n - 1 <= nstart) {
            refuse(std::string(multi ? "MULTI" : "MN") + " on the first well line of " + period +
                   " has no well to continue");
        }
        if (multi) {
            // One well from the cell of the entry before to this line's cell:
            // the cells between, then this one, each once; the rate of the
            // line joins the well's.
            const int p = IFRL(D.WELNOD(NODENO, n - 1));
            const int cc = static_cast<int>(c);
            const int d = IDIRECT(p, cc, nc, nr);
            const int k = (cc - p) / d;
            if (k < 1 || p + k * d != cc) refuse("MULTI joins cells that are not in one row, column or vertical line");
            std::vector<double> tmpl(19, 0.0);
            for (int row2 = 1; row2 <= 18; ++row2) tmpl[static_cast<std::size_t>(row2)] = D.WELNOD(row2, n);
            --D.nwell2;
            for (int jj = 1; jj <= k; ++jj) {
                const int e = new_entry(D, iout);
                for (int row2 : {QWPARM, RWELL, SKIN, NLCP, QWGRP}) D.WELNOD(row2, e) = tmpl[static_cast<std::size_t>(row2)];
                D.WELNOD(NODENO, e) = p + jj * d;
                D.WELNOD(QASSIGN, e) = jj == k ? q : 0.0;
                D.WELNOD(QSTRESS, e) = jj == k ? q : 0.0;
                D.WELNOD(WLREF, e) = -1.0e31;
                D.WELNOD(WLLIM, e) = ++counter;
                D.SITEID[static_cast<std::size_t>(e - 1)] = jj == k ? site : pad("NO-PRINT", 32);
            }
        } else if (mn) {
            ++counter;
            D.WELNOD(WLREF, n) = -1.0e31;
            D.WELNOD(WLLIM, n) = counter;
        } else {
            counter = 1;
        }
    }
    D.WELNOD(WLREF, D.nwell2 + 1) = 0.0;

    // Multi-node wells: rate, limit and reference on the last node, the
    // first node pointing to the last.
    for (int w = S; w <= D.nwell2; ++w) {
        if (!marked_low(D.WELNOD(WLREF, w)) || (w < D.nwell2 && marked_low(D.WELNOD(WLREF, w + 1)))) continue;
        const int k = IFRL(D.WELNOD(WLLIM, w));
        const int f = w - k + 1;
        const double l0 = D.WELNOD(WLLIM, f), r0 = D.WELNOD(WLREF, f);
        double sum = 0.0;
        std::string id = pad("NO-PRINT", 32);
        for (int m = f; m <= w; ++m) {
            sum += D.WELNOD(QASSIGN, m);
            D.WELNOD(QASSIGN, m) = 0.0;
            D.WELNOD(WLLIM, m) = 1.0e31;
            D.WELNOD(WLREF, m) = 1.0e31;
            const std::string& sid = D.SITEID[static_cast<std::size_t>(m - 1)];
            if (sid.rfind("NO-PRINT", 0) != 0) id = sid;
        }
        for (int m = f; m <= w; ++m) D.SITEID[static_cast<std::size_t>(m - 1)] = id;
        D.WELNOD(WLLIM, f) = w;
        D.WELNOD(QASSIGN, w) = sum;
        D.WELNOD(WLLIM, w) = l0;
        D.WELNOD(WLREF, w) = r0;
    }
    for (int n = 1; n <= D.nwell2; ++n) D.WELNOD(QDESIR, n) = D.WELNOD(QASSIGN, n);
    int wno = 0;
    for (int n = 1; n <= D.nwell2;) {
        ++wno;
        const int last = marked_high(D.WELNOD(WLREF, n)) ? IFRL(D.WELNOD(WLLIM, n)) : n;
        for (int m = n; m <= last; ++m) D.WELNOD(IWELLNO, m) = wno;
        n = last + 1;
    }

    if (D.INOPRT == 0) {
        if (nrej > 0) {
            listing_out::line(iout, " ");
            listing_out::lines(iout, "(5X,I5,A50)", {nrej, " wells were outside of the model domain."});
            listing_out::line(iout, " ");
            listing_out::lines(iout, "(1X,A34,G14.5)", {"The rejected pumpage totaled: ", rejsum});
        }
        listing_out::line(iout, " ");
        listing_out::lines(iout, "(10X,I5,A)", {D.nwell2, " MNW WELLS"});
        listing_out::line(iout, "    No.   Lay   Row   Col    Stress   QW param" + std::string(6, ' ') +
                                    "Rw       Skin    WL Limit    WL Refer   NonLinear Cp" +
                                    "  QW Group  Cell-To-Well  Min-Qoff  Min-Qon" + "  Site Identifier");
        double plim = 0.0, pref = 0.0;
        for (int n = 1; n <= D.nwell2; ++n) {
            const gwf2mnw17::Cell cl = gwf2mnw17::cell_of(IFRL(D.WELNOD(NODENO, n)));
            double cwc = 0.0;
            if (G.IBOUND(cl.j, cl.i, cl.k) != 0) cwc = gwf2mnw17::node_conductance(D, n, IUBCF, IULPF, IUHUF, 1.0e-25);
            D.WELNOD(CTWCOND, n) = cwc;
            if (!marked_high(D.WELNOD(WLREF, n))) {
                plim = D.WELNOD(WLLIM, n);
                pref = D.WELNOD(WLREF, n);
            } else if (!marked_high(D.WELNOD(WLLIM, n))) {
                const int l = IFRL(D.WELNOD(WLLIM, n));
                plim = D.WELNOD(WLLIM, l);
                pref = D.WELNOD(WLREF, l);
            }
            listing_out::lines(iout, "(1X,4I6,6G11.4,G13.6,I10,G13.6,2F10.3,2X,A32)",
                               {n, cl.k, cl.i, cl.j, D.WELNOD(QSTRESS, n), D.WELNOD(QWPARM, n), D.WELNOD(RWELL, n),
                                D.WELNOD(SKIN, n), plim, pref, D.WELNOD(NLCP, n),
                                static_cast<int>(D.WELNOD(QWGRP, n)), cwc, D.WELNOD(QOFFMIN, n) * 100.0,
                                D.WELNOD(QONMIN, n) * 100.0, D.SITEID[static_cast<std::size_t>(n - 1)]});
        }
    } else {
        listing_out::list(iout, {"WELLS WILL NOT BE PRINTED"});
    }

    if (B.TOTIM < 1.0e-26f) {
        if (D.IOMNW[1] != 0) {
            for (int m = 1; m <= D.nwell2; ++m) {
                fio::write_line(std::abs(D.IOMNW[1]), listing_out::edit("(A32,1X,2I8)", {D.SITEID[static_cast<std::size_t>(m - 1)], m,
                                                                                          IFRL(D.WELNOD(NODENO, m))}));
            }
        }
        if (D.IOMNW[2] != 0) {
            for (int n = 1; n <= D.nwell2;) {
                const bool mw = marked_high(D.WELNOD(WLREF, n));
                const int last = mw ? IFRL(D.WELNOD(WLLIM, n)) : n;
                if (mw) {
                    fio::write_line(std::abs(D.IOMNW[2]), listing_out::edit("(A32,1X,I5.5,'-',I5.5)",
                                                                            {D.SITEID[static_cast<std::size_t>(n - 1)], n, last}));
                }
                n = last + 1;
            }
        }
    }
}
