/*
 * Builds the table of output keys, loads the selection of each key and passes it on to the named
 * and per-box switches, then reads the list of SVATs for the csv output. The table must be built
 * first, because selections and switches are both found by comparing padded key names. Keys are
 * selected only when the period database is on, while the csv list is read in either case. An
 * error is written to screen and log, closes the log and ends the reading with IERR -1.
 */
#include <string>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "keytab.hpp"
#include "partab.hpp"
#include "readsel.hpp"
#include "tvk_data.hpp"
#include "tvk_msg.hpp"
#include "unsatb.hpp"
#include "vdx1var.hpp"

namespace vdx {

namespace {

// Gives box numbers a leading zero: 3 becomes "03" and 12 stays "12".
std::string two_digits(int j) { return (j < 10 ? "0" : "") + std::to_string(j); }

// Keys are compared as whole strings, so table entries, file names and lookups all pass through
// here. A longer text is cut to 15 characters.
std::string pad15(const std::string& s) {
    std::string r = s;
    r.resize(15, ' ');
    return r;
}

// Closes the log after writing, so it has to be the last report: callers put all their lines into
// one call and return afterwards.
void fail(std::initializer_list<std::string> lines, int& IERR) {
    for (const auto& l : lines) con_line(l);
    for (const auto& l : lines) log_line(l);
    log_close();
    IERR = -1;
}

// The keys in table order: the fixed ones with their switches and the
// per-box families in between.
void build_table(int nbox) {
    // Entries are stored without a bound check here; the caller compares the number of keys with
    // the table's size beforehand.
    KEYTAB_T& t = keytab();
    int n = 0;
    auto add = [&](const std::string& key, const char* unit) {
        t.KEYVAR[static_cast<std::size_t>(n)] = pad15(key);
        t.KEYUNIT[static_cast<std::size_t>(n)] = pad15(unit);
        ++n;
    };
// The key lists are macros that expand the given macro once per key. This pass uses the key and
// unit and ignores the member name m; set_switches expands the same lists and uses m instead.
#define KEYTAB_ADD(m, key, unit) add(key, unit);
    KEYTAB_HEAD(KEYTAB_ADD)
    for (int j = 1; j <= nbox; ++j) add("decS" + two_digits(j), "m3/m2");
    KEYTAB_FLUX(KEYTAB_ADD)
    add("qmr", "m3/m2");
    add("qmrcc", "m3/m2");
    // Starts at box 2 because box 1 has its own names, qmr and qmrcc, added just above.
    for (int j = 2; j <= nbox; ++j) {
        add("qm" + two_digits(j), "m3/m2");
        add("qmcc" + two_digits(j), "m3/m2");
    }
    KEYTAB_STORE(KEYTAB_ADD)
    for (int j = 1; j <= nbox; ++j) add("Ssd" + two_digits(j), "m3/m2");
    KEYTAB_ROOT(KEYTAB_ADD)
    for (int j = 1; j <= nbox; ++j) add("phrz" + two_digits(j), "m3/m2");
    KEYTAB_TAIL(KEYTAB_ADD)
#undef KEYTAB_ADD
    t.NKEYVAR = n;
}

// The switches take the selections of their keys.
void set_switches(int nbox) {
    // Needs the table built and KEYSEL loaded. The names composed for the boxes must match those
    // in build_table exactly, since a name that is not found gives 0 and its output is silently
    // off.
    KEYTAB_T& t = keytab();
    VDX1VAR_T& x = vdx1var();
    auto sel = [&](const std::string& key) {
        const std::string k = pad15(key);
        for (int i = 0; i < t.NKEYVAR; ++i)
            if (t.KEYVAR[static_cast<std::size_t>(i)] == k) return t.KEYSEL[static_cast<std::size_t>(i)];
        return 0;
    };
#define KEYTAB_SW(m, key, unit) t.m = sel(key);
    KEYTAB_HEAD(KEYTAB_SW)
    KEYTAB_FLUX(KEYTAB_SW)
    KEYTAB_STORE(KEYTAB_SW)
    KEYTAB_ROOT(KEYTAB_SW)
    KEYTAB_TAIL(KEYTAB_SW)
#undef KEYTAB_SW
    t.KSELQSUBIKC = std::min(t.KSELQSUBIKC, 1);
    // Box 1 is looked up as qmr and qmrcc, the later ones as qm02, qmcc02 and so on.
    for (int j = 1; j <= nbox; ++j) {
        x.KSELDECS(j) = sel("decS" + two_digits(j));
        x.KSELQM(j) = sel(j == 1 ? "qmr" : "qm" + two_digits(j));
        x.KSELQMCC(j) = sel(j == 1 ? "qmrcc" : "qmcc" + two_digits(j));
        x.KSELSSD(j) = sel("Ssd" + two_digits(j));
        x.KSELPHRZ(j) = sel("phrz" + two_digits(j));
    }
}

}  // namespace

// EXISTS is set only when the csv list is opened, so after an earlier error it still has the
// caller's value; test IERR first.
void READSELSVAT(bool& EXISTS, int& IERR) {
    IERR = 0;
    KEYTAB_T& t = keytab();
    TVKVAR_T& v = tvkvar();
    const TVKCTRL_T& c = tvkctrl();
    const int nbox = unsatb().NBOX;
    // Each box adds five keys (decS, qm, qmcc, Ssd, phrz), and 76 places are counted for the
    // others. With 18 boxes that asks for 76 + 90 = 166 entries.
    if (76 + 5 * nbox > MAXKEYVAR) {
        fail({"Problem with dimensioning of key vars in readsel"}, IERR);
        return;
    }
    build_table(nbox);

    // Selects every SVAT of the process, in order, so that position and local index are the same.
    if (c.VGF_PER > 0 || c.POSTVDX_OPT != 0) {
        v.NSVATPER = v.NUK;
        for (int k = 1; k <= v.NUK; ++k) v.SELSVATOUT(k) = k;
    }
    if (c.VGF_PER > 0) {
        int u = 0;
        bool exists = false;
        OPENFILE(u, "sel_key_svat_per.inp", exists);
        if (exists) {
            // With a file, only the keys it names can be on, so all are cleared first. Without
            // one, all are set to 1.
            t.KEYSEL.fill(0);
            std::string rec;
            while (fio::unit(u).read_record(rec) == 0) {
                std::string name;
                int val = 0;
                // A record that does not read would end the selection there:
                // the keys after it would go unwritten.
                if (fio::read_formatted(rec, fio::cached_format("(A15,4X,I1)"), {&name, &val}) != 0) {
                    // The record number is taken before the unit is closed, as the message needs
                    // it afterwards.
                    const long long line = fio::unit(u).record_number();
                    fio::close(u);
                    fail({record_fault("sel_key_svat_per.inp", line, rec, "(A15,4X,I1)", {"key", "switch"})}, IERR);
                    return;
                }
                name = pad15(name);
                // A name that matches no key is passed over without a message. If a key appears
                // twice, the later record counts.
                for (int i = 0; i < t.NKEYVAR; ++i)
                    if (t.KEYVAR[static_cast<std::size_t>(i)] == name) t.KEYSEL[static_cast<std::size_t>(i)] = val;
            }
            fio::close(u);
        } else {
            t.KEYSEL.fill(1);
        }
        // Runs before the cap below, so the switches are taken from the selections as read: for a
        // key in another unit, a 2 is lowered to 1 in KEYSEL only.
        set_switches(nbox);
        // Volumes (the "m3" rasters) exist only for quantities per unit area.
        for (int i = 0; i < t.NKEYVAR; ++i)
            if (t.KEYUNIT[static_cast<std::size_t>(i)].compare(0, 5, "m3/m2") != 0)
                t.KEYSEL[static_cast<std::size_t>(i)] = std::min(t.KEYSEL[static_cast<std::size_t>(i)], 1);
    }

    int u = 0;
    OPENFILE(u, "sel_svat_csv.inp", EXISTS);
    // Reset before the test on EXISTS, so that a missing file leaves an empty list.
    v.NSVATCSV = 0;
    if (!EXISTS) return;
    auto twice = [&](int k) {
        // The empty line goes to the screen only. The caller still has to return, since this just
        // reports and sets IERR.
        con_line("");
        fail({fio::list_record({"Double entry in sel_svat_csv.inp: ", k})}, IERR);
    };
    std::string rec;
    while (fio::unit(u).read_record(rec) == 0) {
        int nr = 0;
        const long long line = fio::unit(u).record_number();
        // A record that does not read would end the list there: the SVATs
        // after it would get no profile.
        if (fio::read_formatted(rec, fio::cached_format("(I10)"), {&nr}) != 0) {
            fio::close(u);
            fail({record_fault("sel_svat_csv.inp", line, rec, "(I10)", {"SVAT number"})}, IERR);
            return;
        }
        // The number must be tested before it indexes the map.
        if (nr < 1 || nr > v.NXKREC) {
            fio::close(u);
            fail({fio::list_record({" Illegal k in sel_svat_csv.inp", nr}),
                  input_fault("sel_svat_csv.inp", line,
                              "the SVAT number " + std::to_string(nr) + " is not one of the " +
                                  std::to_string(v.NXKREC) + " SVATs of area_svat.inp")},
                 IERR);
            return;
        }
        const int k = v.KMAP(nr);
        // SVATs without a positive map entry are not listed by this process, and that is no error.
        // Negative entries are skipped too, as no absolute value is taken here.
        if (k < 1) continue;
        // A full list can only grow by a unit it already holds.
        if (v.NSVATCSV >= v.SELSVATCSV.size()) {
            fio::close(u);
            twice(k);
            return;
        }
        // The count is raised first, so the list is filled from position 1 with local indices, not
        // file numbers.
        v.SELSVATCSV(++v.NSVATCSV) = k;
    }
    fio::close(u);
    // Compares each pair once. The list 4, 9, 4 stops at positions 1 and 3 and reports 4, which is
    // the local index. The unit is already closed here, so the return needs no clean-up.
    for (int i = 1; i <= v.NSVATCSV; ++i)
        for (int j = i + 1; j <= v.NSVATCSV; ++j)
            if (v.SELSVATCSV(i) == v.SELSVATCSV(j)) {
                twice(v.SELSVATCSV(i));
                return;
            }
}

}  // namespace vdx
