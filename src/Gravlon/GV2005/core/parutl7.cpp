// Array parameters: definitions from package files, their activation in
// stress periods and the arrays they build; the helpers both kinds of
// parameter share.
#include "listing_out.hpp"
#include "parutl7.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "gwf2bas7_util.hpp"
#include "gwf2bas7zor.hpp"
#include "utl7.hpp"
#include "utl7_list.hpp"
#include "utl7_list_internal.hpp"
#include "parutl7_internal.hpp"
#include "vesk_int.hpp"
#include "vesk_stop.hpp"
#include "text_fields.hpp"

using namespace utl7_list::detail;

namespace parutl7_shared {

using PARAMMODULE::MXCLST;
using PARAMMODULE::MXINST;
using PARAMMODULE::MXPAR;

// Keeps the named array parameters of the current grid in its shared parameter tables and builds
// layer arrays from them. A definition enters name, type and value, claims a run of cluster slots
// and, if asked, of instance slots, and fills these from the following lines. Later a parameter is
// looked up by name, its type is checked and its active instance is recorded in IPACTV;
// substitution then adds its value, times a multiplier where one is given, to the cells its
// clusters select. Definitions must therefore precede use, and the grid must exist before either.
// Bad input is reported in the listing and stops the run.
PARAMMODULE::PARAMMODULE_DATA& params() {
    if (PARAMMODULE::g == nullptr) vesk::stop(1, "Program error: parameter tables used before the grid exists");
    return *PARAMMODULE::g;
}

// Names compare in upper case over their first 10 characters.
std::string name_key(std::string_view name) { return CFN_UPCASE(vuv7mpiutl::field(name, 10)); }
// Types compare over 4 characters, the shorter one extended with blanks.
std::string type_key(std::string_view type) { return vuv7mpiutl::field(type, 4); }
bool is_blank(std::string_view s) { return trim_right(s).empty(); }

// Slot of the parameter named name among 1..NPARDEF, 0 when none. The
// search ends at the first blank slot, as slots fill without gaps.
int find_param(const std::string& name) {
    auto& P = params();
    const std::string key = name_key(name);
    for (int ip = 1; ip <= P.NPARDEF; ++ip) {
        if (is_blank(P.PNAME(ip))) break;
        if (name_key(P.PNAME(ip)) == key) return ip;
    }
    return 0;
}

// Slot of a parameter being defined: the slot of that name, or the first
// free slot, which receives the name and the value. Returns the slot and
// whether the name was there already; 0 when the table is full.
int enter_param(const std::string& name, float value, bool& existed) {
    auto& P = params();
    const std::string key = name_key(name);
    existed = false;
    // A new name goes behind the last counted slot unless the scan meets a blank one first: with
    // four names in use it gets slot 5.
    int slot = P.NPARDEF + 1;
    for (int ip = 1; ip <= P.NPARDEF; ++ip) {
        if (is_blank(P.PNAME(ip))) {
            slot = ip;
            break;
        }
        if (name_key(P.PNAME(ip)) == key) {
            existed = true;
            // The value passed in is dropped here and the one in the table stands. UPARARRRP later
            // hands both to value_lines, which reports the difference.
            return ip;
        }
    }
    // The limit is tested before anything is reserved or counted, so a full table stays unchanged.
    if (slot > MXPAR) return 0;
    P.reserve_params(slot);
    P.PNAME(slot) = vuv7mpiutl::field(name, 10);
    P.PVALUE(slot) = value;
    P.NPARDEF += 1;
    return slot;
}

// The second message appears only when the table held another value: 5 in the package file and 7
// in the table prints both.
void value_lines(int iout, float read, float used) {
    listing_out::line(iout, edit("(1X,'Parameter value from package file is: ',1PG13.5)", {read}));
    if (used != read) {
        listing_out::line(iout, edit("(1X,'This value has been changed to:',7X,1PG13.5,', as read from')", {used}));
        listing_out::line(iout, " the Parameter Value file");
    }
}

[[noreturn]] void numinst_error(int iout, const std::string& name, const std::string& type, const char* routine) {
    listing_out::line(iout, "");
    listing_out::line(iout, " *** ERROR: NUMINST SPECIFIED LESS THAN 1 FOR PARAMETER \"" + text_fields::rtrim(name) + "\"");
    listing_out::line(iout, std::string(12, ' ') + "OF TYPE \"" + text_fields::rtrim(type) + "\" -- STOP EXECUTION (" + routine + ")");
    USTOP(" ");
}

// Claims k instance slots. The sum is formed in 64 bits and returned in full, so that
// check_instance_room can judge a count too large for an int. With k = 0 no slot is claimed.
long long take_instances(int k) {
    auto& P = params();
    const long long next = static_cast<long long>(P.INSTNXT) + k;
    P.INSTNXT = vesk::int_held(next);
    return next;
}

void check_instance_room(int iout, long long next) {
    // next is the first free slot after the claim, so a full table gives MXINST + 1. If the limit
    // were 100, next = 101 would pass and 102 would report 101 instances.
    if (next <= MXINST + 1) return;
    listing_out::line(iout, " EXCEEDED THE MAXIMUM NUMBER OF INSTANCES:");
    listing_out::line(iout, " " + iw(next - 1, 5) + " instances have been specified");
    listing_out::line(iout, " The maximum number of instances is" + iw(MXINST, 5));
    USTOP(" ");
}

// Stops the run after the message of a bad parameter line; a line read
// from a file (in > 0) is followed by the name of that file.
[[noreturn]] void stop_on_line(int iout, int in) {
    if (in > 0) listing_out::line(iout, " PARAMETER LINE READ FROM FILE " + file_of(in));
    USTOP(" ");
}

// ip must be a valid slot, since its stored type is printed. An in of 0 leaves the file name out
// of the message.
[[noreturn]] void type_conflict(int iout, int in, const std::string& name, int ip, const std::string& pack,
                                const std::string& ptyp) {
    listing_out::line(iout, " Parameter type conflict:");
    listing_out::line(iout, " Named parameter:" + text_fields::rtrim(name) + " was defined as type:" + params().PTYPE(ip));
    listing_out::line(iout, " However, this parameter is used in the " + pack + " file, so it should be type:" + ptyp);
    stop_on_line(iout, in);
}

[[noreturn]] void blank_name(int iout, int in, const std::string& pack) {
    listing_out::list(iout, {" Blank parameter name in the ", pack, " file."});
    stop_on_line(iout, in);
}

// Instance of parameter ip named by the next word of w, after the checks of
// a stress-period parameter line. Prints the instance line.
int select_instance(Words& w, int iout, const std::string& pack, const std::string& name, int ip) {
    auto& P = params();
    // Only 10 characters count, so instance names that differ further on are the same name here.
    const std::string inst = vuv7mpiutl::field(w.next(0), 10);
    if (is_blank(inst)) {
        listing_out::line(iout, "");
        listing_out::line(iout, " Blank instance name in the " + pack + " file for parameter " + text_fields::rtrim(name));
        stop_on_line(iout, w.in);
    }
    listing_out::line(iout, "   Instance:  " + text_fields::rtrim(inst));
    // Row 4 of IPLIST holds the parameter's first instance slot and row 3 the number of its
    // instances. With first = 7 and k = 3 the names are in slots 7 to 9, and a match in slot 8
    // returns 2.
    const int first = P.IPLIST(4, ip);
    const int k = P.IPLIST(3, ip);
    const std::string key = name_key(inst);
    for (int i = 1; i <= k; ++i) {
        // The number is relative to the parameter, not a table slot; IPACTV stores it in this form
        // and cluster_range counts from it.
        if (name_key(P.INSTNM(first + i - 1)) == key) return i;
    }
    listing_out::line(iout, "");
    listing_out::line(iout, " The " + pack + " file specifies undefined instance \"" + text_fields::rtrim(key) + "\" for parameter " +
                  text_fields::rtrim(name));
    stop_on_line(iout, w.in);
}

[[noreturn]] void already_active(int iout, int in, const std::string& name, const char* routine) {
    listing_out::line(iout, "");
    listing_out::line(iout, " *** ERROR: PARAMETER \"" + text_fields::rtrim(name) + "\" HAS ALREADY BEEN ACTIVATED THIS STRESS PERIOD");
    listing_out::line(iout, std::string(" -- STOP EXECUTION (") + routine + ")");
    stop_on_line(iout, in);
}

// The name of instance i of parameter ip from the next line of in: stored,
// echoed when print is set, and checked against the earlier instances.
void instance_line(int i, int in, int iout, int ip, bool print) {
    auto& P = params();
    std::string line;
    read_line(in, line);
    Words w{line, iout, in};
    const std::string name = vuv7mpiutl::field(w.next(0), 10);
    const int first = P.IPLIST(4, ip);
    const int slot = first + i - 1;
    // The table has to reach this slot before the name is stored; the name goes in ahead of the
    // duplicate check, which looks at earlier slots only.
    P.reserve_instances(slot);
    P.INSTNM(slot) = name;
    if (print) {
        listing_out::line(iout, "");
        listing_out::line(iout, "   INSTANCE:  " + text_fields::rtrim(name));
    }
    const std::string key = name_key(name);
    // Only instances of this parameter are compared, so two parameters may use the same instance
    // name.
    for (int j = 1; j < i; ++j) {
        if (name_key(P.INSTNM(first + j - 1)) != key) continue;
        listing_out::line(iout, "");
        listing_out::line(iout, " *** ERROR: \"" + text_fields::rtrim(P.INSTNM(first + j - 1)) +
                      "\" IS A DUPLICATE INSTANCE NAME FOR THIS PARAMETER");
        listing_out::line(iout, " -- STOP EXECUTION (UINSRP)");
        USTOP(" ");
    }
}

// Index of name among the first n names of table (upper case, 10
// characters), 0 when none.
int find_array(const vesk::Array<std::string, 1>& table, int n, const std::string& name) {
    const std::string key = name_key(name);
    for (int m = 1; m <= n; ++m) {
        if (name_key(table(m)) == key) return m;
    }
    return 0;
}

// Reads and enters one cluster line as cluster e.
void cluster_line(int in, int iout, int e, int ilflg) {
    // A cluster is one column of ICLSTR: row 1 the layer, row 2 the multiplier index, row 3 the
    // zone index, row 4 the last row in use, and rows 5 to 14 up to ten zone numbers.
    auto& P = params();
    std::string line;
    read_line(in, line);
    Words w{line, iout, in};
    // Without the layer flag no word is taken from the line, which then starts with the multiplier
    // name, and the layer is stored as 0.
    P.ICLSTR(1, e) = ilflg != 0 ? w.next_int() : 0;
    const std::string mlt = w.next(0);
    const std::string zon = w.next(0);
    // Zone numbers end at the first 0; a word that is no integer, and the end
    // of the line, read as 0 without a message.
    Words zw{line, -1, in, w.icol};
    // Assumes all ten zone rows are used until a 0 turns up. Zones 3 and 5 fill rows 5 and 6, the
    // 0 falls in row 7, and row 4 becomes 6; with no zones at all it becomes 4.
    P.ICLSTR(4, e) = 14;
    for (int row = 5; row <= 14; ++row) {
        const int z = zw.next_int();
        P.ICLSTR(row, e) = z;
        if (z == 0) {
            P.ICLSTR(4, e) = row - 1;
            break;
        }
    }
    const std::string lead(16, ' ');
    if (ilflg != 0) {
        listing_out::line(iout, lead + "LAYER: " + iw(P.ICLSTR(1, e), 3) + "    MULTIPLIER ARRAY: " + mlt + "    ZONE ARRAY: " + zon);
    } else {
        listing_out::line(iout, lead + "MULTIPLIER ARRAY: " + mlt + "    ZONE ARRAY: " + zon);
    }

    if (CFN_UPCASE(mlt) == "NONE") {
        // Index 0 stands for no multiplier, and USUB2D then adds the bare parameter value. The
        // word NONE is tested before the lookup, so an array of that name cannot be reached.
        P.ICLSTR(2, e) = 0;
    } else {
        P.ICLSTR(2, e) = find_array(P.MLTNMS, P.NMULT, mlt);
        if (P.ICLSTR(2, e) == 0) {
            listing_out::line(iout, " Multiplier array has not been defined");
            USTOP(" ");
        }
    }

    if (CFN_UPCASE(zon) == "ALL") {
        // Index 0 selects every cell. The return comes before the check for zone numbers, so ALL
        // needs none.
        P.ICLSTR(3, e) = 0;
        return;
    }
    // Row 4 still at 4 means that the first zone number was 0 or absent.
    if (P.ICLSTR(4, e) == 4) {
        listing_out::line(iout, " There were no zone values specified in the cluster");
        listing_out::line(iout, " At least one zone must be specified");
        USTOP(" ");
    }
    std::string zones = " " + std::string("               ZONE VALUES:");
    for (int row = 5; row <= P.ICLSTR(4, e); ++row) zones += iw(P.ICLSTR(row, e), 5);
    listing_out::line(iout, zones);
    P.ICLSTR(3, e) = find_array(P.ZONNMS, P.NZONE, zon);
    if (P.ICLSTR(3, e) == 0) {
        listing_out::line(iout, " Zone array has not been defined");
        USTOP(" ");
    }
}

// The clusters of parameter ip that build an array: all of them, or with two
// or more instances those of the active instance (none while no instance is
// active).
void cluster_range(int ip, int& first, int& last) {
    auto& P = params();
    first = P.IPLIST(1, ip);
    last = P.IPLIST(2, ip);
    const int k = P.IPLIST(3, ip);
    // With no instances, or just one, the whole range belongs to the parameter and IPACTV is not
    // looked at.
    if (k < 2) return;
    // Clusters lie instance after instance in equal shares. For clusters 11 to 16 and three
    // instances c is 2, and instance 2 gets 13 to 14.
    const int c = (last - first + 1) / k;
    const int inst = P.IPACTV(ip);
    if (inst < 1 || inst > k) {
        // A last below first makes the caller's loop run zero times, so the parameter adds
        // nothing.
        last = first - 1;
        return;
    }
    first += (inst - 1) * c;
    last = first + c - 1;
}

// Layer m of a (NCOL, NROW, n) array of the parameter tables as one span of
// ncol * nrow values.
template <class T>
std::span<const T> table_layer(const vesk::Array<T, 3>& a, int m, int ncol, int nrow, const char* what) {
    const std::span<const T> s = utl7::layer(a, m);
    // Callers index the span by cell without a further check, so a layer that is too short has to
    // stop here. The product is formed in 64 bits so that it cannot overflow.
    if (static_cast<long long>(s.size()) < static_cast<long long>(ncol) * nrow) {
        vesk::stop(1, std::string("Program error: ") + what + " array smaller than the layer array");
    }
    return s;
}

// What a cluster adds to the cells of a layer array: every cell for zone
// index 0, else once per listed zone number equal to the cell's zone.
template <class Add>
void for_cluster_cells(int e, int ncell, Add&& add, int ncol, int nrow) {
    auto& P = params();
    const int zi = P.ICLSTR(3, e);
    if (zi == 0) {
        for (int c = 0; c < ncell; ++c) add(c);
        return;
    }
    const std::span<const int> zone = table_layer(P.IZONES, zi, ncol, nrow, "zone");
    const int last = P.ICLSTR(4, e);
    for (int c = 0; c < ncell; ++c) {
        const int zc = zone[static_cast<std::size_t>(c)];
        for (int row = 5; row <= last; ++row) {
            // There is no exit after a match: a zone number listed twice in a cluster adds to its
            // cells twice.
            if (zc == P.ICLSTR(row, e)) add(c);
        }
    }
}

// Activates the parameter named by the next word and returns its slot and instance. The checks run
// in order: name given, name defined, type matching, instance known, not yet active. IPACTV is set
// only after all have passed.
Activation activate(Words& w, int iout, const std::string& pack, const std::string& ptyp, const char* routine,
                    bool blank_line_before) {
    auto& P = params();
    Activation a;
    a.name = w.next(0);
    if (blank_line_before) listing_out::line(iout, "");
    listing_out::line(iout, " Parameter:  " + a.name);
    if (w.blank()) blank_name(iout, w.in, pack);
    a.ip = find_param(a.name);
    if (a.ip == 0) {
        listing_out::list(iout, {" The ", pack, " file specifies an undefined parameter:", " ", a.name});
        stop_on_line(iout, w.in);
    }
    if (type_key(P.PTYPE(a.ip)) != type_key(ptyp)) type_conflict(iout, w.in, a.name, a.ip, pack, ptyp);
    // The instance word is taken from the line only for a parameter defined with instances; for
    // others the rest of the line stays unread.
    if (P.IPLIST(3, a.ip) >= 1) a.inst = select_instance(w, iout, pack, a.name, a.ip);
    if (P.IPACTV(a.ip) > 0) already_active(iout, w.in, a.name, routine);
    // A positive entry marks the parameter as active, which is what makes a second activation fail
    // at the check above.
    P.IPACTV(a.ip) = a.inst;
    return a;
}

}  // namespace parutl7_shared

using namespace parutl7_shared;

// ---------------------------------------------------------------- array parameters

void UPARARRAL(int IN, int IOUT, std::string& LINE, int& NP) {
    // With no input unit the caller's NP is kept and only reported.
    if (IN > 0) {
        NP = 0;
        Words w{LINE, IOUT, IN};
        if (w.next(1) == "PARAMETER") {
            NP = w.next_int();
            // LINE is replaced only when it began with PARAMETER; otherwise it stays as it was for
            // the caller to read. The new line is brought to the old length, or to kLine when LINE
            // was empty.
            const std::size_t len = LINE.empty() ? kLine : LINE.size();
            read_line(IN, LINE);
            LINE = vuv7mpiutl::field(LINE, len);
        }
    }
    if (NP > 0) {
        listing_out::line(IOUT, " " + iw_min(NP, 5) + " Named Parameters     ");
    } else {
        // A negative count ends up here too and is returned as 0.
        NP = 0;
        listing_out::line(IOUT, " No named parameters");
    }
}

// Reads one parameter definition with all its cluster lines. With IDEFN of 1 the definition is
// stored; with another value the cluster lines are only read past, which takes the file to the
// same place while the stored clusters stay as they are.
void UPARARRRP(int IN, int IOUT, int& NP, int ILFLG, std::string& PTYP, int IDEFN, int INSTOK, int IACT) {
    auto& P = params();
    std::string line;
    read_line(IN, line);
    Words w{line, IOUT, IN};
    const std::string name = w.next(0);
    PTYP = type_key(w.next(1));
    const float value = w.next_real();

    bool existed = false;
    const int n = enter_param(name, value, existed);
    if (n == 0) {
        listing_out::line(IOUT, " The number of parameters has exceeded the maximum");
        USTOP(" ");
    }
    NP = n;
    // A name already present is a duplicate only if it has a type. One with a blank type was
    // entered with just a name and value, and this definition completes it.
    if (existed && !is_blank(P.PTYPE(n)) && IDEFN == 1) {
        listing_out::line(IOUT, " Duplicate parameter name: " + CFN_UPCASE(text_fields::rtrim(name)));
        USTOP(" ");
    }
    P.PTYPE(n) = PTYP;

    const int nclu = w.next_int();
    if (nclu < 1) {
        listing_out::line(IOUT, " ERROR:  DEFINITION FOR PARAMETER \"" + text_fields::rtrim(name) + "\" INCLUDES NO CLUSTERS");
        listing_out::line(IOUT, "   -- STOP EXECUTION (UPARARRRP)");
        USTOP(" ");
    }

    int k = 0;
    if (IDEFN == 1) {
        // The word is read only if instances are allowed, since next moves on along the line.
        if (INSTOK >= 1 && w.next(1) == "INSTANCES") {
            k = w.next_int();
            if (k < 1) numinst_error(IOUT, name, PTYP, "UPARARRRP");
        }
        // Each instance has its own nclu clusters. With 10 clusters in use, 3 instances and nclu =
        // 2, last is 16 and the parameter owns 11 to 16. The 64-bit sum keeps huge counts from
        // wrapping past the limit test.
        const long long last = static_cast<long long>(P.NCLUSED) + static_cast<long long>(std::max(k, 1)) * nclu;
        P.IPLIST(1, n) = P.NCLUSED + 1;
        // The clipped value matters only for the listing of an excessive request, as the stop
        // below follows. The IPLIST rows are filled before that test so that the printed table
        // includes this parameter.
        P.IPLIST(2, n) = static_cast<int>(std::min<long long>(last, 2147483647LL));
        P.IPLIST(3, n) = k;
        P.IPLIST(4, n) = P.INSTNXT;
        if (last > MXCLST) {
            listing_out::line(IOUT, " " + iw_min(P.IPLIST(2, n), 5) + " CLUSTERS WERE SPECIFIED, BUT THERE IS SPACE FOR ONLY" +
                          iw_min(MXCLST, 5));
            listing_out::list(IOUT, {n, nclu});
            listing_out::line(IOUT, " " + P.PNAME(n));
            for (int ip = 1; ip <= P.NPARDEF; ++ip) {
                listing_out::line(IOUT, iw(P.IPLIST(1, ip), 10) + iw(P.IPLIST(2, ip), 10) + iw(P.IPLIST(3, ip), 10) +
                              iw(P.IPLIST(4, ip), 10));
            }
            USTOP(" ");
        }
        P.NCLUSED = static_cast<int>(last);
        const long long next_instance = take_instances(k);
        // Storage must reach the last cluster before cluster_line writes to it in the loop below.
        P.reserve_clusters(P.NCLUSED);

        listing_out::line(IOUT, "");
        listing_out::line(IOUT, " PARAMETER NAME:" + vuv7mpiutl::field(name, 10) + "   TYPE:" + PTYP + "   CLUSTERS:" +
                      iw_min(nclu, 4));
        value_lines(IOUT, value, P.PVALUE(n));
        if (k >= 1) {
            listing_out::line(IOUT, "   NUMBER OF INSTANCES: " + iw_min(k, 4));
            check_instance_room(IOUT, next_instance);
        }
    } else {
        // A repeated reading takes the instance count from the table, so that instance name lines
        // are read past as well as cluster lines.
        k = P.IPLIST(3, n);
    }
    P.IPACTV(n) = IACT;

    const int ninst = std::max(k, 1);
    // e is not reset between instances, which gives the equal, adjoining shares that cluster_range
    // relies on.
    int e = P.IPLIST(1, n);
    for (int i = 1; i <= ninst; ++i) {
        // In a repeated reading the name is written to the same slot again, without the echo.
        if (k >= 1) instance_line(i, IN, IOUT, n, IDEFN == 1);
        for (int c = 1; c <= nclu; ++c, ++e) {
            if (IDEFN == 1) {
                cluster_line(IN, IOUT, e, ILFLG);
            } else {
                std::string skip;
                read_line(IN, skip);
            }
        }
    }
}

void UINSRP(int I, int IN, int IOUT, int IP, int IPRT) { instance_line(I, IN, IOUT, IP, IPRT == 1); }

// Adds parameter IP to layer array ZZ. Existing contents are kept unless INIT is nonzero, which
// lets several parameters be summed. NSUB counts additions, so a cell hit by two clusters counts
// twice.
void USUB2D(std::span<float> ZZ, int NCOL, int NROW, int IP, int ILAY, int INIT, int& NSUB) {
    auto& P = params();
    const int ncell = NCOL * NROW;
    // ZZ is indexed unchecked further down, so its size is tested before the first write.
    utl7::detail::require(ZZ.size(), ncell, "USUB2D");
    if (INIT != 0) std::fill(ZZ.begin(), ZZ.begin() + ncell, 0.0f);
    NSUB = 0;
    int first = 0;
    int last = 0;
    cluster_range(IP, first, last);
    const float v = P.PVALUE(IP);
    for (int e = first; e <= last; ++e) {
        // One parameter may have clusters in several layers; those of other layers are passed
        // over, and NSUB can stay 0.
        if (P.ICLSTR(1, e) != ILAY) continue;
        const int mi = P.ICLSTR(2, e);
        if (mi == 0) {
            for_cluster_cells(
                e, ncell,
                [&](int c) {
                    ZZ[static_cast<std::size_t>(c)] += v;
                    ++NSUB;
                },
                NCOL, NROW);
        } else {
            const std::span<const float> m = table_layer(P.RMULTS, mi, NCOL, NROW, "multiplier");
            for_cluster_cells(
                e, ncell,
                [&](int c) {
                    // A value of 2 with a multiplier of 0.5 adds 1 to the cell.
                    ZZ[static_cast<std::size_t>(c)] += v * m[static_cast<std::size_t>(c)];
                    ++NSUB;
                },
                NCOL, NROW);
        }
    }
}

// Builds a layer from every defined parameter of one type, then prints it. The first match clears
// ZZ and the others add to it; with no match ZZ keeps what it held.
void UPARARRSUB1(std::span<float> ZZ, int NCOL, int NROW, int ILAY, const std::string& PTYP, int IOUT,
                 const std::string& ANAME, int IPRN) {
    auto& P = params();
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, " " + ANAME + " is defined by the following parameters:");
    const std::string type = type_key(PTYP);
    bool first = true;
    for (int ip = 1; ip <= P.NPARDEF; ++ip) {
        if (is_blank(P.PNAME(ip))) break;
        if (type_key(P.PTYPE(ip)) != type) continue;
        int nsub = 0;
        USUB2D(ZZ, NCOL, NROW, ip, ILAY, first ? 1 : 0, nsub);
        first = false;
        // Only parameters that changed a cell of this layer are named in the listing.
        if (nsub > 0) listing_out::line(IOUT, " " + P.PNAME(ip));
    }
    ULAPRWC(ZZ, NCOL, NROW, ILAY, IOUT, IPRN, ANAME);
}

// Builds a layer from the parameters named on the next NP lines, activating each on the way. With
// NP = 0 no line is read and ZZ is printed as it came.
void UPARARRSUB2(std::span<float> ZZ, int NCOL, int NROW, int ILAY, int NP, int IN, int IOUT,
                 const std::string& PTYP, const std::string& ANAME, const std::string& PACK, int& IPRN) {
    auto& P = params();
    utl7::detail::require(ZZ.size(), static_cast<long long>(NCOL) * NROW, "UPARARRSUB2");
    for (int np = 1; np <= NP; ++np) {
        std::string line;
        read_line(IN, line);
        Words w{line, IOUT, IN};
        const std::string name = w.next(0);
        listing_out::line(IOUT, " Parameter:  " + name);
        if (w.blank()) blank_name(IOUT, IN, PACK);
        const int ip = find_param(name);
        if (ip == 0) {
            listing_out::line(IOUT, " Error in " + PACK + " file:");
            listing_out::line(IOUT, " The above parameter must be defined prior to its use");
            stop_on_line(IOUT, IN);
        }
        if (type_key(P.PTYPE(ip)) != type_key(PTYP)) type_conflict(IOUT, IN, name, ip, PACK, PTYP);
        int inst = 1;
        if (P.IPLIST(3, ip) >= 1) inst = select_instance(w, IOUT, PACK, name, ip);
        if (P.IPACTV(ip) > 0) already_active(IOUT, IN, name, "UPARARRSUB2");
        P.IPACTV(ip) = inst;

        // ZZ is cleared once, after the first line has passed its checks. The calls to USUB2D
        // therefore pass INIT as 0, or each parameter would wipe out the one before.
        if (np == 1) std::fill(ZZ.begin(), ZZ.begin() + static_cast<std::ptrdiff_t>(NCOL) * NROW, 0.0f);
        int nsub = 0;
        USUB2D(ZZ, NCOL, NROW, ip, ILAY, 0, nsub);

        // An optional print code; "E" and a missing word keep the caller's.
        Words pw{line, -1, IN, w.icol};
        const int code = pw.next_int();
        const std::string word = text_fields::rtrim(pw.text());
        // With several lines the last code given decides how the array is printed.
        if (!word.empty() && word != "E") IPRN = code;
    }
    ULAPRWC(ZZ, NCOL, NROW, ILAY, IOUT, IPRN, ANAME);
}

// Checks that each active cell of layer LAY is covered by some cluster of the given type. BUFF is
// working space: its first NCOL * NROW values are overwritten with the number of hits per cell.
void UPARARRCK(std::span<double> BUFF, std::span<const int> IBOUND, int IOUT, int LAY, int NCOL, int NLAY,
               int NROW, const std::string& PTYP) {
    auto& P = params();
    if (is_blank(PTYP)) {
        listing_out::line(IOUT, " ERROR: BLANK PARAMETER TYPE -- STOP EXECUTION (UPARARRCK)");
        USTOP(" ");
    }
    const int ncell = NCOL * NROW;
    utl7::detail::require(BUFF.size(), ncell, "UPARARRCK");
    utl7::detail::require(IBOUND.size(), static_cast<long long>(ncell) * NLAY, "UPARARRCK");
    std::fill(BUFF.begin(), BUFF.begin() + ncell, 0.0);
    const std::string type = type_key(PTYP);
    for (int ip = 1; ip <= P.NPARDEF; ++ip) {
        if (type_key(P.PTYPE(ip)) != type) continue;
        // The full cluster range is walked, not the one from cluster_range, so clusters of all
        // instances count whether or not one is active.
        for (int e = P.IPLIST(1, ip); e <= P.IPLIST(2, ip); ++e) {
            if (P.ICLSTR(1, e) != LAY) continue;
            for_cluster_cells(
                e, ncell, [&](int c) { BUFF[static_cast<std::size_t>(c)] += 1.0; }, NCOL, NROW);
        }
    }
    // IBOUND spans all layers but BUFF only one. With 10 columns, 20 rows and LAY = 2, row 3 and
    // column 4 give c = 23 and IBOUND index 223.
    const std::size_t base = static_cast<std::size_t>(LAY - 1) * static_cast<std::size_t>(ncell);
    bool undefined = false;
    for (int i = 1; i <= NROW; ++i) {
        for (int j = 1; j <= NCOL; ++j) {
            const std::size_t c = static_cast<std::size_t>((i - 1) * NCOL + (j - 1));
            if (IBOUND[base + c] != 0 && BUFF[c] == 0.0) {
                listing_out::line(IOUT, " ROW: " + iw(i, 5) + ", COLUMN: " + iw(j, 5) + " IN LAYER " + iw(LAY, 3) +
                              " NOT DEFINED FOR PARAMETER TYPE " + PTYP);
                // The stop waits until the loops end, so that the listing shows every uncovered
                // cell at once.
                undefined = true;
            }
        }
    }
    if (undefined) {
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, " PARAMETER DEFINITIONS INCOMPLETE -- STOP EXECUTION (UPARARRCK)");
        USTOP(" ");
    }
}

// Looks a parameter up for a package and sets IP only if the name is defined and the type matches.
// The 0 passed as input unit means that there is no file to name in the message.
void UPARFIND(const std::string& PN, const std::string& PTYP, const std::string& PACK, int& IP, int IOUT) {
    auto& P = params();
    if (is_blank(PN)) blank_name(IOUT, 0, PACK);
    const int ip = find_param(PN);
    if (ip == 0) {
        listing_out::line(IOUT, " Parameter for " + PACK + " Package has not been defined");
        USTOP(" ");
    }
    if (type_key(P.PTYPE(ip)) != type_key(PTYP)) type_conflict(IOUT, 0, PN, ip, PACK, PTYP);
    IP = ip;
}
