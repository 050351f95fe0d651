// Input of the HUF2 package (line 1, layer flags, wetting, unit geometry and
// flags, parameters, print codes, and the optional LVDA and KDEP inputs).
#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "package_file.hpp"
#include "gwf2bas7_util.hpp"
#include "gwf2flow7_internal.hpp"
#include "gwf2huf7.hpp"
#include "gwf2huf7_internal.hpp"
#include "listing_out.hpp"
#include "parutl7.hpp"
#include "utl7.hpp"
#include "utl7_list_internal.hpp"
#include "vuv7mpi_partition.hpp"
#include "vuv7mpiutl.hpp"

using GLOBAL::GLOBAL_DATA;
using GWFHUFMODULE::GWFHUFMODULE_DATA;
using utl7_list::detail::iw;
using utl7_list::detail::read_line;
using utl7_list::detail::read_line_or_eof;
using utl7_list::detail::Words;

namespace {

// Printed in the banner that GWF2HUF7AR writes to the listing.
constexpr const char* kHufVersion = "7, 15/01/2025";

// Names are compared through this key: ten characters, upper case. Both sides of a comparison must
// pass through it, so that case and trailing blanks don't decide whether a unit is found.
std::string huf_ar_up10(const std::string& s) {
    std::string k = vuv7mpiutl::field(s, 10);
    UPCASE(k);
    return k;
}

// Takes the padding off a name for use inside a message. A text of blanks only gives an empty
// string, which huf_ar_print_codes uses to notice that a line has no more words.
std::string huf_ar_rtrim(const std::string& s) {
    const auto e = s.find_last_not_of(' ');
    return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

// One free-format list of values starting on a new record of unit in.
void huf_ar_read_list(int in, const std::vector<fio::FTarget>& targets) {
    // The record source feeds the list reader from the unit, and check_read gets the outcome
    // together with the reader's message.
    fio::UnitRecordSource src(in);
    fio::ListReader rd(src);
    std::string err;
    gwf2flow7::check_read(in, rd.read(targets, &err), err);
}

// Reads as many integers as the array holds, so the array must be allocated first;
// huf_ar_layer_flags does so with one element per layer.
void huf_ar_read_ints(int in, vesk::Array<int, 1>& a) {
    fio::UnitRecordSource src(in);
    fio::ListReader rd(src);
    std::string err;
    gwf2flow7::check_read(in, rd.read_array(std::span<int>(a.data(), static_cast<std::size_t>(a.size())), &err), err);
}

// The unit a word names (first match of the upper-cased names), 0 when none.
int huf_ar_find_unit(const GWFHUFMODULE_DATA& D, const std::string& word) {
    // Units are searched in input order. If two units share a name, the word stands for the lower
    // number and the later unit can't be reached by name.
    for (int u = 1; u <= D.NHGU; ++u) {
        if (huf_ar_up10(D.HGUNAME(u)) == huf_ar_up10(word)) return u;
    }
    return 0;
}

// The reason goes to the listing before USTOP, because USTOP itself is handed only a blank.
void huf_ar_stop(int iout, const std::string& text) {
    listing_out::line(iout, "");
    listing_out::line(iout, text);
    USTOP(" ");
}

// Line 1: budget unit, dry head, units, parameters, head and flow units.
void huf_ar_line1(int INHUF, int IOUT, GWFHUFMODULE_DATA& D, GWFBASMODULE::GWFBASMODULE_DATA& B) {
    std::string line(utl7_list::detail::kLine, ' ');
    URDCOM(INHUF, IOUT, line);
    line = vuv7mpiutl::field(line, utl7_list::detail::kLine);
    Words w{line, IOUT, INHUF};
    // The words are taken strictly in this order, since each call moves the column at which the
    // next one starts. NHGU and NHGUPAR set the number of passes of the later input loops, so this
    // line must be read before anything is sized.
    D.IHGUCB = w.next_int();
    B.HDRYC = w.next_real();
    D.NHGU = w.next_int();
    D.NHGUPAR = w.next_int();
    D.IOHUFHDS = w.next_int();
    // The flow unit is optional: no word, or no number, means none.
    Words q{line, -1, INHUF, w.icol};
    // This reader starts where the previous one stopped, but with -1 in place of the listing unit.
    // By the URWORD convention a word that isn't a number then puts an E in the last character of
    // the line instead of stopping the run, and the next line tests for that.
    D.IOHUFFLWS = q.next_int();
    const bool missing = q.blank() || line.back() == 'E';
    // A failed or absent word is turned into a definite zero, so the later tests for a positive
    // unit see no flow output.
    if (missing) D.IOHUFFLWS = 0;
    // Every unit and every parameter takes lines of its own further on: a
    // count beyond the bytes of the file cannot be meant, and would reserve
    // memory for the units before the file runs out.
    std::int64_t bytes = 0;
    // A size result of 0 means the size is known; otherwise the test is passed over. With a file
    // of 2000 bytes, an NHGU of 5000 stops here. A negative count passes this test.
    if (fio::unit(INHUF).size(bytes) == 0 && (D.NHGU > bytes || D.NHGUPAR > bytes)) {
        const std::string msg = " NHGU OF " + std::to_string(D.NHGU) + " OR NHGUPAR OF " + std::to_string(D.NHGUPAR) +
                                " EXCEEDS WHAT FILE " + fio::unit_name(INHUF) + " CAN HOLD (RECORD " +
                                std::to_string(fio::unit(INHUF).record_number()) + ")";
        listing_out::line(IOUT, msg);
        USTOP(msg);
    }
    // The output units are checked before the layer flags and unit arrays are read, so a bad unit
    // number shows up early in the run.
    package_file::check_output_unit(D.IHGUCB, INHUF, IOUT, "THE CELL-BY-CELL FLOW FILE (IHUFCB)");
    package_file::check_output_unit(D.IOHUFHDS, INHUF, IOUT, "THE FILE OF HEADS IN HYDROGEOLOGIC UNITS (IOHUFHDS)");
    package_file::check_output_unit(D.IOHUFFLWS, INHUF, IOUT, "THE FILE OF FLOWS IN HYDROGEOLOGIC UNITS (IOHUFFLWS)");
    // The sign selects the output: below zero the constant-head flows are printed, above zero
    // flows are saved on that unit, and zero gives neither message.
    if (D.IHGUCB < 0) {
        listing_out::line(IOUT, " CONSTANT-HEAD CELL-BY-CELL FLOWS WILL BE PRINTED WHEN ICHUFL IS NOT 0");
    } else if (D.IHGUCB > 0) {
        listing_out::lines(IOUT, "(1X,'CELL-BY-CELL FLOWS WILL BE SAVED ON UNIT',I3)", {D.IHGUCB});
    }
    listing_out::lines(IOUT, "(1X,'HEAD AT CELLS THAT CONVERT TO DRY=',1P,G13.5)", {B.HDRYC});
    if (D.NHGU > 0) {
        listing_out::lines(IOUT, "(1X,'Hydrogeologic-Unit Flow Package Active with ',I3,' units and ',I3,' parameters')",
                           {D.NHGU, D.NHGUPAR});
    }
    if (D.IOHUFHDS > 0) {
        listing_out::lines(IOUT, "(1X,'HEADS IN HYDROGEOLOGIC UNITS WILL BE SAVED',' ON UNIT',I3)", {D.IOHUFHDS});
    }
    if (missing) {
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, " IOHUFFLWS NOT FOUND AND WILL BE SET TO BE ZERO");
        listing_out::line(IOUT, "");
    }
    if (D.IOHUFFLWS > 0) {
        listing_out::lines(IOUT, "(1X,'FLOWS IN HYDROGEOLOGIC UNITS WILL BE SAVED',' ON UNIT',I3)", {D.IOHUFFLWS});
    }
    std::string dummy;
    UPARARRAL(0, IOUT, dummy, D.NHGUPAR);
    // From here on a negative count is the same as no units: the loops over units don't run, and
    // huf_ar_allocate still reserves one element.
    if (D.NHGU < 0) D.NHGU = 0;
}

// The first line of an optional input: its count (and a flag).
void huf_ar_count_line(int in, int IOUT, int& count, int* flag) {
    // Serves both optional inputs. The LVDA line holds only a count, so its caller passes a null
    // flag; the KDEP line has a second number, which tells where the ground surface comes from.
    std::string line(utl7_list::detail::kLine, ' ');
    URDCOM(in, IOUT, line);
    line = vuv7mpiutl::field(line, utl7_list::detail::kLine);
    Words w{line, IOUT, in};
    count = w.next_int();
    if (flag != nullptr) *flag = w.next_int();
    std::string dummy;
    UPARARRAL(0, IOUT, dummy, count);
}

// Layer flags and their table; wettable layers must be convertible.
void huf_ar_layer_flags(int INHUF, int IOUT, GLOBAL_DATA& G, GWFHUFMODULE_DATA& D, int& ncnv, int& nwet) {
    // This runs before huf_ar_allocate, because the number of wettable layers counted here sizes
    // HUFWETD. The two flag arrays are therefore allocated here and not with the others.
    const int nl = G.NLAY;
    D.LTHUF.allocate(nl);
    D.LAYWT.allocate(nl);
    // All LTHUF values come before the first LAYWT value in the file, so the two reads can't be
    // merged into one loop over layers.
    huf_ar_read_ints(INHUF, D.LTHUF);
    huf_ar_read_ints(INHUF, D.LAYWT);
    listing_out::line(IOUT, " ");
    listing_out::line(IOUT, "   INTERPRETATION OF LAYER FLAGS:");
    listing_out::line(IOUT, " LAYER     LTHUF    LAYER TYPE     LAYWT WETTABILITY");
    listing_out::line(IOUT, " " + std::string(75, '-'));
    ncnv = 0;
    nwet = 0;
    for (int k = 1; k <= nl; ++k) {
        // A nonzero flag is replaced by the running number of the convertible layer. Flags 1, 0, 1
        // become 1, 0, 2 and ncnv ends at 2. Zero still means confined, so tests against zero hold
        // before and after.
        if (D.LTHUF(k) != 0) D.LTHUF(k) = ++ncnv;
        if (D.LAYWT(k) != 0) {
            // LTHUF of this layer has its final value by now, and renumbering never turns a
            // nonzero flag into zero, so the test sees what the user gave.
            if (D.LTHUF(k) == 0) {
                listing_out::list(IOUT, {" LAYWT is not 0 and LTHUF is 0 for layer:", k});
                listing_out::list(IOUT, {" LAYWT must be 0 if LTHUF is 0"});
                USTOP(" ");
            }
            // The number becomes the layer's plane in HUFWETD, which holds wettable layers only.
            // Flags 0, 1, 1 become 0, 1, 2: layer 3 is kept in plane 2. Index HUFWETD with
            // LAYWT(k), not with k.
            D.LAYWT(k) = ++nwet;
        }
        listing_out::lines(IOUT, "(1X,I4,2(I10,A14))",
                           {k, D.LTHUF(k), D.LTHUF(k) != 0 ? "   CONVERTIBLE" : "      CONFINED", D.LAYWT(k),
                            D.LAYWT(k) != 0 ? "      WETTABLE" : "  NON-WETTABLE"});
        // The three shared layer flags carry only 1 or 0, not the running number, and all follow
        // whether the layer is convertible.
        G.LAYTHD(k) = D.LTHUF(k) != 0 ? 1 : 0;
        G.LAYSHD(k) = D.LTHUF(k) != 0 ? 1 : 0;
        G.LAYVFC(k) = D.LTHUF(k) != 0 ? 1 : 0;
    }
}

// Unit names, tops and thicknesses; a negative thickness stops the run.
void huf_ar_geometry(int INHUF, int IOUT, GLOBAL_DATA& G, GWFHUFMODULE_DATA& D) {
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    const std::size_t cells = static_cast<std::size_t>(nc) * static_cast<std::size_t>(nr);
    // Each unit takes a name line, then its top array, then its thickness array. The position in
    // this sequence is the unit's number; later inputs give names, which are looked up to get that
    // number.
    for (int u = 1; u <= D.NHGU; ++u) {
        std::string line;
        read_line(INHUF, line);
        Words w{line, IOUT, INHUF};
        // The name keeps the case in which it was typed, for the listing; huf_ar_up10 removes the
        // difference when names are compared.
        D.HGUNAME(u) = vuv7mpiutl::field(w.next(0), 10);
        // The span starts at the first cell of plane (u,1) and runs over one whole layer, so it
        // relies on columns varying fastest and rows next in HUFGEOM. Index 1 of the last
        // dimension is the top, index 2 the thickness; the bottom is worked out as top minus
        // thickness where needed.
        U2DREL(std::span<float>(&D.HUFGEOM(1, 1, u, 1), cells), " TOP ELEVATN: " + D.HGUNAME(u), nr, nc, 0, INHUF,
               IOUT);
        U2DREL(std::span<float>(&D.HUFGEOM(1, 1, u, 2), cells), "   THICKNESS: " + D.HGUNAME(u), nr, nc, 0, INHUF,
               IOUT);
        for (int i = 1; i <= nr; ++i) {
            for (int j = 1; j <= nc; ++j) {
                // Zero is allowed and means that the unit is absent from the cell. A top of 50
                // with a thickness of -5 would put the bottom at 55. A value that is not a number
                // fails this comparison too and also stops the run.
                if (D.HUFGEOM(j, i, u, 2) >= 0.0f) continue;
                // A unit of negative thickness would have its bottom above
                // its top: every sum over it would change sign.
                huf_ar_stop(IOUT, " NEGATIVE THICKNESS OF HYDROGEOLOGIC UNIT " + huf_ar_rtrim(D.HGUNAME(u)) +
                                      " AT ROW" + iw(gwf2bas7_util::global_row(i), 5) + ", COLUMN" +
                                      iw(gwf2bas7_util::global_col(j), 5) + " (STOP GWF2HUF7RPGD)");
            }
        }
    }
}

// Unit flags (horizontal anisotropy, vertical flag) and their table.
void huf_ar_unit_flags(int INHUF, int IOUT, GWFHUFMODULE_DATA& D) {
    // One mark per unit, with element 0 left over so that unit numbers index it directly.
    std::vector<bool> given(static_cast<std::size_t>(D.NHGU) + 1, false);
    // At most NHGU lines are read. A unit named twice uses up a line that another needed: with
    // three units and lines for A, B and A, unit C stays unmarked and the table loop below stops
    // the run.
    for (int n = 1; n <= D.NHGU; ++n) {
        std::string line;
        read_line(INHUF, line);
        Words w{line, IOUT, INHUF};
        const std::string word = huf_ar_up10(w.next(1));
        // ALL is tested before the unit names, gives both values to every unit, including units
        // already set by an earlier line, and ends the reading at once. The next record then
        // belongs to the parameters.
        if (word == huf_ar_up10("ALL")) {
            const float hani = w.next_real();
            const float vani = w.next_real();
            for (int u = 1; u <= D.NHGU; ++u) {
                D.HUFHANI(u) = hani;
                D.HUFVANI(u) = vani;
                given[static_cast<std::size_t>(u)] = true;
            }
            break;
        }
        const int u = huf_ar_find_unit(D, word);
        if (u == 0) {
            // The word is padded to ten characters, which is why the message text follows it
            // without a blank of its own.
            listing_out::line(IOUT, "UNIT " + word + "NOT FOUND (STOP EXECUTION(GWF2HUF7RPGD))");
            USTOP(" ");
        }
        listing_out::line(IOUT, "UNIT " + word + "CORRESPONDS TO UNIT NO. " + iw(u, 5));
        D.HUFHANI(u) = w.next_real();
        D.HUFVANI(u) = w.next_real();
        given[static_cast<std::size_t>(u)] = true;
    }
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, "   INTERPRETATION OF UNIT FLAGS:");
    listing_out::line(IOUT, "     UNIT      HANI           VK/VANI");
    listing_out::line(IOUT, " " + std::string(75, '-'));
    for (int u = 1; u <= D.NHGU; ++u) {
        // Without a flag line a unit's anisotropies would be guesses.
        if (!given[static_cast<std::size_t>(u)]) {
            huf_ar_stop(IOUT, " NO UNIT-FLAG LINE FOR HYDROGEOLOGIC UNIT " + huf_ar_rtrim(D.HGUNAME(u)) +
                                  " (STOP GWF2HUF7RPGD)");
        }
        const char* vert = D.HUFVANI(u) != 0.0f ? "    ANISOTROPY" : "    VERTICAL K";
        // A horizontal anisotropy of zero or less is shown as VARIABLE instead of as a number; a
        // positive value is printed and applies to the unit as it stands.
        if (D.HUFHANI(u) <= 0.0f) {
            listing_out::lines(IOUT, "(1X,A10,2A14)", {D.HGUNAME(u), "      VARIABLE", vert});
        } else {
            listing_out::lines(IOUT, "(1X,A10,G14.7,A14)", {D.HGUNAME(u), D.HUFHANI(u), vert});
        }
    }
}

// Unit parameters and the storage checks.
void huf_ar_parameters(int INHUF, int IOUT, const GLOBAL_DATA& G, const GWFHUFMODULE_DATA& D, int ncnv) {
    // These three remember which storage types occurred among all parameters; they are judged only
    // after the loop, when the whole set is known.
    bool ssdef = false;
    bool sydef = false;
    bool sytpdef = false;
    for (int n = 1; n <= D.NHGUPAR; ++n) {
        int ip = 0;
        std::string ptyp;
        UHUF7PARRP(INHUF, IOUT, ip, ptyp, 1, D.NHGU);
        // Types come back as four characters padded with blanks, so the two-letter ones must be
        // compared with their trailing blanks.
        if (ptyp == "SS  ") {
            ssdef = true;
        } else if (ptyp == "SY  ") {
            sydef = true;
        } else if (ptyp == "SYTP") {
            sytpdef = true;
        } else if (ptyp != "HK  " && ptyp != "HANI" && ptyp != "VK  " && ptyp != "VANI") {
            listing_out::list(IOUT, {" Invalid parameter type for HUF Package"});
            USTOP(" ");
        }
        gwf2huf7::detail::stop_on_bad_cluster(IOUT, ip);
    }
    // Any nonzero simulation type counts as transient here, the same test that decides in
    // huf_ar_allocate whether HUFSC1 gets its full size.
    const bool transient = G.ISIMTYP != 0;
    // Prints its message only if the condition holds, and ends the run only if stops is true. The
    // order of the calls therefore fixes which message a faulty input gets first.
    auto check = [&](bool cond, const std::string& text, bool stops) {
        if (!cond) return;
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, "   " + text);
        if (stops) USTOP(" ");
    };
    check(transient && !ssdef && !sydef,
          "Simulation is transient and no storage parameters are defined in the HUF Package (STOP GWF2HUF7RPGD)", true);
    check(!transient && (ssdef || sydef),
          "Simulation is steady state and storage parameters are defined in the HUF Package (STOP GWF2HUF7RPGD)", true);
    // With confined layers alone one storage type is enough, but a convertible layer needs both:
    // SS while the head is above the top and SY below it. A transient run with two convertible
    // layers and only SS passes the first check and stops here.
    check(transient && ncnv > 0 && !(ssdef && sydef),
          "Simulation is transient and has convertible layers and only one storage parameter is defined in the HUF "
          "Package (STOP GWF2HUF7RPGD)",
          true);
    // The one check that only informs. The run goes on with SYTP disregarded, unless the
    // simulation is steady state, in which case the next check stops it.
    check(ncnv > 0 && sytpdef,
          "Simulation has SYTP parameter(s) defined but has a convertible layer.  SYTP will be disregarded "
          "(GWF2HUF7RPGD)",
          false);
    check(!transient && sytpdef,
          "Simulation is steady state and SYTP parameter(s) are defined in the HUF Package (STOP GWF2HUF7RPGD)", true);
}

// PRINT lines until the end of the file or another first word.
void huf_ar_print_codes(int INHUF, int IOUT, const GLOBAL_DATA& G, GWFHUFMODULE_DATA& D) {
    // Units that no PRINT line mentions keep code 0 for all five quantities.
    D.HGUPRINT.fill(0);
    const bool transient = G.ISIMTYP != 0;
    std::string line;
    while (read_line_or_eof(INHUF, line)) {
        Words w{line, IOUT, INHUF};
        // The record that ends the loop has been read by then and isn't given back, so nothing
        // after the PRINT lines in this file can depend on it.
        if (w.next(1) != "PRINT") break;
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, "Reading PRINTCODE information");
        const std::string which = huf_ar_up10(w.next(1));
        // Zero stands for all units and is kept when the word is ALL; a name that isn't found
        // never gets past the stop below.
        int unit = 0;
        if (which != huf_ar_up10("ALL")) {
            unit = huf_ar_find_unit(D, which);
            if (unit == 0) {
                listing_out::line(IOUT, "UNIT " + which + "NOT FOUND (STOP EXECUTION)");
                USTOP(" ");
            }
            listing_out::line(IOUT, "UNIT " + which + "CORRESPONDS TO UNIT NO. " + iw(unit, 5));
        }
        const int code = w.next_int();
        int codes[5] = {0, 0, 0, 0, 0};
        for (;;) {
            // These words are taken as typed, so they must be in upper case, unlike PRINT and the
            // unit name. A word that matches none of the tests changes nothing.
            const std::string word = w.next(0);
            if (huf_ar_rtrim(word).empty()) break;
            if (word == "ALL") {
                codes[0] = codes[1] = codes[2] = code;
                // Storage codes are set only in a transient run, since HUFSC1 is a single element
                // otherwise. In steady state ALL sets just the first three.
                if (transient) codes[3] = codes[4] = code;
                break;
            }
            if (word == "HK") codes[0] = code;
            if (word == "HANI") codes[1] = code;
            if (word == "VK") codes[2] = code;
            if (word == "SS" && transient) codes[3] = code;
            if (word == "SY" && transient) codes[4] = code;
        }
        for (int u = 1; u <= D.NHGU; ++u) {
            if (unit != 0 && u != unit) continue;
            // All five codes are written, zeros included, so a later line for the same unit
            // replaces the earlier one. Code 3 for HK followed by a line with code 3 for VK leaves
            // HK at 0 and VK at 3.
            for (int p = 1; p <= 5; ++p) D.HGUPRINT(p, u) = codes[p - 1];
        }
    }
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, "PRINTCODE FLAGS ARE SET AS FOLLOWS");
    listing_out::line(IOUT, "   UNIT       HK   HANI   VK    SS    SY");
    listing_out::line(IOUT, "------------------------------------------");
    for (int u = 1; u <= D.NHGU; ++u) {
        listing_out::lines(IOUT, "(A10,5I6)",
                           {D.HGUNAME(u), D.HGUPRINT(1, u), D.HGUPRINT(2, u), D.HGUPRINT(3, u), D.HGUPRINT(4, u),
                            D.HGUPRINT(5, u)});
    }
}

// The parameters of an optional input; each must be of its type.
void huf_ar_optional_parameters(int in, int IOUT, const GWFHUFMODULE_DATA& D, int count, const std::string& type,
                                const char* capability) {
    // Used for LVDA and KDEP alike. It must run after the geometry, because the clusters of a
    // parameter refer to hydrogeologic units.
    for (int n = 1; n <= count; ++n) {
        int ip = 0;
        std::string ptyp;
        UHUF7PARRP(in, IOUT, ip, ptyp, 1, D.NHGU);
        if (ptyp != type) {
            listing_out::list(IOUT, {std::string(" Invalid parameter type for ") + capability + " capability"});
            USTOP(" ");
        }
        gwf2huf7::detail::stop_on_bad_cluster(IOUT, ip);
        PARAMMODULE::g->IPACTV(ip) = -1;
    }
}

void huf_ar_allocate(GLOBAL_DATA& G, GWFHUFMODULE_DATA& D, int nwet, int INLVDA) {
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    const int nl = G.NLAY;
    // At least one unit is reserved, so a run with no units still has valid arrays.
    const int nu = std::max(D.NHGU, 1);
    D.HGUNAME.allocate(nu);
    for (int u = 1; u <= nu; ++u) D.HGUNAME(u) = std::string(10, ' ');
    D.HUFHANI.allocate(nu);
    D.HUFVANI.allocate(nu);
    D.UNTHK.allocate(nu);
    D.UNTVK.allocate(nu);
    D.UNTSS.allocate(nu);
    D.UNTSY.allocate(nu);
    D.UNTHANI.allocate(nu);
    D.UNTKDEP.allocate(nu);
    D.HUFHK.allocate(nc, nr, nl);
    D.HUFKCOL.allocate(nc, nr, nl);
    D.HUFVK.allocate(nc, nr, nl);
    D.HUFSYTOP.allocate(nc, nr);
    if (G.ISIMTYP != 0) {
        D.HUFSC1.allocate(nc, nr, nl);
    } else {
        D.HUFSC1.allocate(1, 1, 1);
    }
    if (nwet > 0) {
        // The last dimension counts wettable layers, not model layers; LAYWT gives the plane.
        D.HUFWETD.allocate(nc, nr, nwet);
    } else {
        D.HUFWETD.allocate(1, 1, 1);
    }
    D.HGUPRINT.allocate(5, nu);
    D.HUFUNITHK.allocate(nc, nr, nu);
    D.HUFGEOM.allocate(nc, nr, nu, 2);
    // The full LVDA arrays take nine values per cell in total, so they are reserved only when that
    // input is present.
    if (INLVDA != 0) {
        D.HUFLVDA.allocate(nc, nr, nl);
        D.HUFVDA3.allocate(nc, nr, nl, 3);
        D.HUFVDA5.allocate(nc, nr, nl, 5);
    } else {
        D.HUFLVDA.allocate(1, 1, 1);
        D.HUFVDA3.allocate(1, 1, 1, 1);
        D.HUFVDA5.allocate(1, 1, 1, 1);
    }
    D.HUFGS.allocate(nc, nr);
}

}  // namespace

void GWF2HUF7AR(int INHUF, int INLVDA, int INKDEP, int KGRID, const vuv7mpi::Partition& part) {
    GLOBAL_DATA& G = *GLOBAL::g;
    auto& B = *GWFBASMODULE::g;
    GWFHUFMODULE_DATA& D = gwf2huf7::detail::fresh_grid(KGRID);
    const int IOUT = G.IOUT;
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    D.INLVDA = INLVDA;

    listing_out::line(IOUT, " ");
    listing_out::line(IOUT, std::string(" HUF2 -- HYDROGEOLOGIC-UNIT FLOW PACKAGE, VERSION ") + kHufVersion);
    listing_out::lines(IOUT, "(' INPUT READ FROM UNIT',I3)", {INHUF});
    listing_out::line(IOUT, "");

    // Another flow package would add its own conductances to the same cells.
    if (G.IPKUNIT(M_GV2005_IU::IUBCF6) > 0 || G.IPKUNIT(M_GV2005_IU::IULPF) > 0) {
        huf_ar_stop(IOUT, " HUF2 CANNOT BE USED TOGETHER WITH BCF6 OR LPF: EACH FORMS THE CONDUCTANCES OF ALL "
                          "LAYERS (STOP GWF2HUF7AR)");
    }
    // The units' vertical resistances run from layer centre to layer
    // centre; a confining bed between two layers would not be in them.
    if (G.NUMCBD > 0) {
        huf_ar_stop(IOUT, " HUF2 DOES NOT SUPPORT QUASI-3D CONFINING BEDS (LAYCBD NOT 0 IN THE DISCRETIZATION "
                          "FILE): GIVE THE BEDS AS LAYERS (STOP GWF2HUF7AR)");
    }

    huf_ar_line1(INHUF, IOUT, D, B);

    // Only the counts of the optional inputs are read at this point. Their parameters wait until
    // the units have names, so the counts are kept here meanwhile.
    int nplvda = 0;
    int npkdep = 0;
    int igsread = 0;
    if (INLVDA != 0) {
        // The turned conductances couple every cell to its diagonal
        // neighbours, which only the nine-point exchange keeps current.
        VUV7MPICHECKNINEPOINT("LVDA");
        listing_out::line(IOUT, " ");
        listing_out::line(IOUT, " LVDA1 -- MODEL-LAYER VARIABLE-DIRECTION  HORIZONTAL ANISOTROPY CAPABILITY,  VERSION 1, "
                                "15/01/2025");
        listing_out::lines(IOUT, "(' INPUT READ FROM UNIT',I3)", {INLVDA});
        listing_out::line(IOUT, "");
        huf_ar_count_line(INLVDA, IOUT, nplvda, nullptr);
    }
    if (INKDEP != 0) {
        listing_out::line(IOUT, " ");
        listing_out::line(IOUT, " KDEP1 -- HYDRAULIC CONDUCTIVITY DEPTH-DECAY   VERSION 1, 15/01/2025");
        listing_out::lines(IOUT, "(' INPUT READ FROM UNIT',I3)", {INKDEP});
        listing_out::line(IOUT, "");
        huf_ar_count_line(INKDEP, IOUT, npkdep, &igsread);
    }

    int ncnv = 0;
    int nwet = 0;
    huf_ar_layer_flags(INHUF, IOUT, G, D, ncnv, nwet);
    huf_ar_allocate(G, D, nwet, INLVDA);

    if (nwet > 0) {
        listing_out::line(IOUT, " ");
        listing_out::lines(IOUT, "(1X,'WETTING CAPABILITY IS ACTIVE IN',I4,' LAYERS')", {nwet});
        // All three values belong to one list, which is present in the file only when some layer
        // is wettable.
        huf_ar_read_list(INHUF, {&D.WETFHUF, &D.IWETHUF, &D.IHDWET});
        // An interval of 0 or -3 becomes 1, so later code can count on at least one iteration.
        if (D.IWETHUF < 1) D.IWETHUF = 1;
        listing_out::list(IOUT, {" WETTING FACTOR=", D.WETFHUF});
        listing_out::list(IOUT, {" WETTING ITERATION INTERVAL=", D.IWETHUF});
        listing_out::list(IOUT, {" IHDWET=", D.IHDWET});
    } else {
        listing_out::line(IOUT, " ");
        listing_out::line(IOUT, " WETTING CAPABILITY IS NOT ACTIVE IN ANY LAYER");
    }
    for (int k = 1; k <= G.NLAY; ++k) {
        // Plane number in HUFWETD; zero means that the layer isn't wettable and has no array in
        // the file.
        const int lw = D.LAYWT(k);
        if (lw <= 0) continue;
        U2DREL(utl7::layer(D.HUFWETD, lw), "        WETDRY PARAMETER", nr, nc, k, INHUF, IOUT);
        // The allocation test is part of the loop condition, so without IVHEAD the marking is
        // skipped while the WETDRY array above is still read.
        for (int i = 1; G.IVHEAD.allocated() && i <= nr; ++i) {
            for (int j = 1; j <= nc; ++j) {
                // A WETDRY value of either sign marks the cell. IVHEAD is indexed by model layer
                // k, HUFWETD by plane lw.
                if (D.HUFWETD(j, i, lw) != 0.0f) G.IVHEAD(j, i, k) = 1;
            }
        }
    }

    listing_out::line(IOUT, "");
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, " HUF7 -- HYDROGEOLOGIC-UNIT FLOW PACKAGE");
    listing_out::line(IOUT, " " + std::string(75, '-'));
    // This goes first of the four: the flags and print codes find their unit by name, and the
    // names are stored here. The print codes go last, since they read on until the file ends or
    // another word comes.
    huf_ar_geometry(INHUF, IOUT, G, D);
    huf_ar_unit_flags(INHUF, IOUT, D);
    huf_ar_parameters(INHUF, IOUT, G, D, ncnv);
    huf_ar_print_codes(INHUF, IOUT, G, D);

    if (INLVDA != 0) {
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, " LVDA1 -- LVDA CAPABILITY");
        listing_out::line(IOUT, " " + std::string(75, '-'));
        huf_ar_optional_parameters(INLVDA, IOUT, D, nplvda, "LVDA", "LVDA");
    }
    if (INKDEP != 0) {
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, " KDEP1 -- KDEP CAPABILITY");
        listing_out::line(IOUT, " " + std::string(75, '-'));
        if (igsread < 1) {
            listing_out::list(IOUT, {"Transferring ground surface from TOP"});
            // Layer 0 of ZBOT is the top of the uppermost model layer, so the ground surface
            // defaults to the top of the grid.
            for (int i = 1; i <= nr; ++i) {
                for (int j = 1; j <= nc; ++j) D.HUFGS(j, i) = G.ZBOT(j, i, 0);
            }
        } else {
            listing_out::list(IOUT, {"Reading ground surface"});
            U2DREL(std::span<float>(D.HUFGS.data(), static_cast<std::size_t>(D.HUFGS.size())),
                   "GROUND SURFACE          ", nr, nc, 0, INKDEP, IOUT);
        }
        huf_ar_optional_parameters(INKDEP, IOUT, D, npkdep, "KDEP", "KDEP");
    }

    // The same routine that GWF2HUF7FM calls in its iterations, here with iteration, step and
    // period 0 to form the first properties. The state is then stored under the grid number, from
    // which the later steps fetch it again.
    SGWF2HUF7SP(0, 0, 0, INLVDA, part);
    GWF2HUF7PSV(KGRID);

    bool transient = false;
    // One transient stress period is enough to need the specific yield at the top.
    for (int kp = 1; kp <= G.NPER; ++kp) transient = transient || G.ISSPER(kp) == 0;
    if (!transient) return;
    for (int i = 1; i <= nr; ++i) {
        for (int j = 1; j <= nc; ++j) {
            int kact = 0;
            for (int k = 1; k <= G.NLAY; ++k) {
                // Searches downwards for the first variable-head cell; constant-head cells have a
                // negative IBOUND and are passed over like inactive ones.
                if (G.IBOUND(j, i, k) > 0) {
                    kact = k;
                    break;
                }
            }
            if (kact == 0 || D.LTHUF(kact) == 0) continue;
            const float top = gwf2huf7::detail::layer_top(G, j, i, kact);
            const float bot = gwf2huf7::detail::layer_bot(G, j, i, kact);
            // Both heads are put 0.1 below the layer top, so the coefficient comes from the unit
            // that holds this elevation. With unit rate and unit area it is the plain specific
            // yield: for a top of 30 and a unit from 35 to 20 with SY 0.2 and multiplier 1, the
            // head is 29.9 and HUFSYTOP becomes 0.2. The right-hand side isn't used.
            const float h = top - 0.1f;
            float coef = 0.0f;
            float rhs = 0.0f;
            SGWF2HUF7SC2(0, j, i, kact, top, bot, static_cast<double>(h), h, 1.0f, coef, rhs, 1.0f, IOUT);
            D.HUFSYTOP(j, i) = coef;
        }
    }
}
