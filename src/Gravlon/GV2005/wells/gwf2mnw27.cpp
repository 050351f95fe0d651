// Multi-node wells: header, the active wells of each stress period, the
// package file's readers and the per-grid records.
#include "gwf2mnw27.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "fio_input_place.hpp"
#include "fio_units.hpp"
#include "package_file.hpp"
#include "vesk_int.hpp"
#include "grid_store.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2mnw27_input.hpp"
#include "gwf2mnw27_internal.hpp"
#include "listing_out.hpp"
#include "vesk_stop.hpp"
#include "vuv7mpiutl.hpp"

namespace gwf2mnw27 {
// Right-justified to sixteen characters; the leading blanks are part of the label.
const char* const kBudLabel = "            MNW2";

// The store is built on the first call and tied to GWFMNW2MODULE::g. Everything that saves, points
// to, releases or looks up a grid's record goes through this one object, so they must not keep a
// store of their own.
grid_store::GridStore<GWFMNW2MODULE::GWFMNW2MODULE_DATA>& records() {
    static grid_store::GridStore<GWFMNW2MODULE::GWFMNW2MODULE_DATA> r{GWFMNW2MODULE::g};
    return r;
}

// The place of the last read is added only when a file is known; otherwise the text stands alone.
// Call it before reading anything else, or the message names a later record.
[[noreturn]] void stop_with(const std::string& text) {
    const fio::InputPlace at = fio::last_input_place();
    std::string msg = " " + text;
    if (!at.file.empty()) {
        msg += "\n STOPPED AFTER READING RECORD " + std::to_string(at.record) + " OF FILE " + at.file;
    }
    vesk::stop(1, msg, {at.file, at.record});
}

// Cuts or pads to exactly 20 characters and then raises the case, so that well names can be
// compared with a plain ==. "pw1" and "PW1   " both become PW1 followed by 17 blanks.
std::string name20(std::string s) {
    s.resize(20, ' ');
    UPCASE(s);
    return s;
}

// Only blanks at the end are dropped; leading blanks stay. A string of blanks gives an empty one.
std::string trimmed(const std::string& s) {
    const auto e = s.find_last_not_of(' ');
    return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

}  // namespace gwf2mnw27

namespace mnw2_input {

using namespace GWFMNW2MODULE;
using gwf2mnw27::stop_with;

// One free-format read of the unit; a short or bad record stops the run
// naming the file and record.
void mnw2_read(int in, const std::vector<fio::FTarget>& targets) {
    fio::UnitRecordSource src(in);
    std::string err;
    if (const int ios = fio::read_list(src, targets, &err)) fio::fatal(in, err.empty() ? fio::ios_text(ios) : err);
}

// The next record of the unit as text (for records read twice).
std::string mnw2_record(int in) {
    std::string line;
    if (const int ios = fio::unit(in).read_record(line)) fio::fatal(in, ios);
    return line;
}

// Reads values from text already in memory, so one record can be parsed several times without
// moving the unit. The unit number serves only to name the file on an error, and the values cannot
// run on into a following record.
void mnw2_read_text(int in, const std::string& text, const std::vector<fio::FTarget>& targets) {
    std::string err;
    if (const int ios = fio::read_list(text, targets, &err)) fio::fatal(in, err.empty() ? fio::ios_text(ios) : err);
}


// A name's position here is the code that loss_code returns, so reordering the list changes the
// meaning of stored codes.
const char* const kLossNames[] = {"NONE", "THIEM", "SKIN", "GENERAL", "SPECIFYCWC"};

// Blanks at the end of the word are ignored but case is not, so the word must be in capitals:
// "SKIN  " gives 2, "skin" gives -1, as any unknown word does.
int loss_code(const std::string& word) {
    for (int i = 0; i < 5; ++i) {
        if (gwf2mnw27::trimmed(word) == kLossNames[i]) return i;
    }
    return -1;
}

}  // namespace

void SGWF2MNW2PSV(int IGRID) { gwf2mnw27::records().save(IGRID); }
void SGWF2MNW2PNT(int IGRID) { gwf2mnw27::records().point(IGRID); }

void GWF2MNW27DA(int IGRID) {
    using namespace GWFMNW2MODULE;
    using namespace mnw2_input;
    SGWF2MNW2PNT(IGRID);
    gwf2mnw27::records().release(IGRID);
}

// The first data line gives the counts, the counts give the table sizes, and the finished record
// is saved for the grid last. GWF2MNW27RP relies on these tables being there.
void GWF2MNW27AR(int IN, int IGRID) {
    using namespace GWFMNW2MODULE;
    using namespace mnw2_input;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int IOUT = G.IOUT;
    auto& D = gwf2mnw27::records().fresh(IGRID);
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, " MNW2 -- MULTI-NODE WELL 2 PACKAGE, VERSION 7,");
    listing_out::lines(IOUT, "(4X,'INPUT READ FROM UNIT ',I3)", {IN});
    D.NACTWEL = 0;
    D.NODUSED = 0;
    D.HCLOSEMNW = 0.0;

    std::string line;
    URDCOM(IN, IOUT, line);
    int lloc = 1, istart = 0, istop = 0, n = 0;
    float r = 0.0f;
    // Each call takes the next word, since URWORD moves lloc on; the order of these three calls is
    // the order of the values in the line. Code 2 asks for an integer.
    URWORD(line, lloc, istart, istop, 2, D.MNWMAX, r, IOUT, IN);
    URWORD(line, lloc, istart, istop, 2, D.IWL2CB, r, IOUT, IN);
    URWORD(line, lloc, istart, istop, 2, D.MNWPRNT, r, IOUT, IN);
    // Done before the tables below take their sizes from MNWMAX.
    package_file::check_count_fits(D.MNWMAX, IN, IOUT, "MNWMAX");
    listing_out::lines(IOUT, "(1X,'MAXIMUM OF',I5,' ACTIVE MULTI-NODE WELLS AT ONE TIME')", {D.MNWMAX});
    listing_out::line(IOUT, "");
    package_file::check_output_unit(D.IWL2CB, IN, IOUT, "THE CELL-BY-CELL FLOW FILE (IWL2CB)");
    if (D.IWL2CB > 0) {
        listing_out::lines(IOUT, "(1X,'CELL-BY-CELL FLOWS WILL BE RECORDED ON UNIT',I3)", {D.IWL2CB});
    } else if (D.IWL2CB < 0) {
        listing_out::list(IOUT, {"IWL2CB = ", D.IWL2CB});
        listing_out::line(IOUT, " CELL-BY-CELL FLOWS WILL BE PRINTED WHEN ICBCFL NOT 0");
    }
    listing_out::list(IOUT, {"MNWPRNT = ", D.MNWPRNT});

    D.MNWAUXNAM.assign(20, std::string(16, ' '));
    int naux = 0;
    // Takes pairs of keyword and name until a word is not AUX or AUXILIARY. The lower bound of 0
    // on the length keeps an empty word from turning into a huge unsigned count.
    for (;;) {
        URWORD(line, lloc, istart, istop, 1, n, r, IOUT, IN);
        const std::string word = line.substr(static_cast<std::size_t>(istart - 1),
                                             static_cast<std::size_t>(std::max(istop - istart + 1, 0)));
        if (word != "AUXILIARY" && word != "AUX") break;
        URWORD(line, lloc, istart, istop, 1, n, r, IOUT, IN);
        // Names after the fifth are read past but not stored, so naux stays at 5 or less.
        if (naux < 5) {
            std::string name = line.substr(static_cast<std::size_t>(istart - 1),
                                           static_cast<std::size_t>(std::max(istop - istart + 1, 0)));
            name.resize(16, ' ');
            D.MNWAUXNAM[static_cast<std::size_t>(naux)] = name;
            ++naux;
            listing_out::line(IOUT, " AUXILIARY MNW2 VARIABLE: " + gwf2mnw27::trimmed(name));
        }
    }
    // Rows 1 to 30 of WELLTAB belong to the package and auxiliary values start at row 31. Two
    // names give 32 rows, and GWF2MNW27RP gets the 2 back by subtracting 30, so both places must
    // change together.
    D.NWELVAL = naux + 30;
    const int nw = std::max(D.MNWMAX, 1);
    // Room for nodes of all wells together: with MNWMAX 3 and 4 layers, 13 x 4 + 25 = 77. NODETAB
    // and INTVTAB share this capacity.
    D.NODCAP = (D.MNWMAX + 10) * G.NLAY + 25;
    D.WELLTAB.allocate(D.NWELVAL, nw);
    D.NODETAB.allocate(34, std::max(D.NODCAP, 1));
    D.INTVTAB.allocate(11, std::max(D.NODCAP, 1));
    D.CapTable.allocate(nw, 27, 2);
    // Well w has its name at index w - 1. The blank names are 20 wide, the width that name20
    // gives.
    D.WELLID.assign(static_cast<std::size_t>(std::max(D.MNWMAX, 0) + 1), std::string(20, ' '));
    D.composite.assign(static_cast<std::size_t>(std::max(D.NODCAP, 1) + 1), std::string(9, ' '));
    SGWF2MNW2PSV(IGRID);
}

namespace mnw2_input {

using gwf2mnw27::name20;
using gwf2mnw27::trimmed;

// Item 6: Hlim, QCUT and, with a cut-off, its two limits; the record is
// read once for Hlim and QCUT and again for all values. They are echoed
// under the heading and kept in the well's table.
Limits read_limits(int in, int iout, GWFMNW2MODULE::GWFMNW2MODULE_DATA& D, int w, const char* heading) {
    double hlim = 0;
    Limits l;
    const std::string rec = mnw2_record(in);
    mnw2_read_text(in, rec, {&hlim, &l.qcut});
    // The limits are asked for only when QCUT is not 0, because a record without a cut-off may end
    // after two values. "100.0 0" is complete as it stands; "100.0 -1 0.1 0.5" is parsed twice,
    // the second time for all four.
    if (l.qcut != 0) mnw2_read_text(in, rec, {&hlim, &l.qcut, &l.fmn, &l.fmx});
    listing_out::line(iout, heading);
    listing_out::lines(iout, "(A,G13.5)", {"     Hlim = ", hlim});
    listing_out::lines(iout, "(A,I4)", {"     QCUT = ", l.qcut});
    // The sign of QCUT tells the unit of the limits: negative means fractions, positive means
    // rates, hence the L**3/T in the second echo.
    if (l.qcut < 0) {
        listing_out::lines(iout, "(A,G13.5)", {"   Qfrcmn = ", l.fmn});
        listing_out::lines(iout, "(A,G13.5)", {"   Qfrcmx = ", l.fmx});
    } else if (l.qcut > 0) {
        listing_out::lines(iout, "(A,G13.5,A)", {"   Qfrcmn = ", l.fmn, " L**3/T"});
        listing_out::lines(iout, "(A,G13.5,A)", {"   Qfrcmx = ", l.fmx, " L**3/T"});
    }
    listing_out::line(iout, "");
    D.WELLTAB(Hlim, w) = hlim;
    D.WELLTAB(QCUT, w) = l.qcut;
    // With QCUT 0 these are the starting values of Limits, and they still replace what the well
    // had before.
    D.WELLTAB(Qfrcmn, w) = l.fmn;
    D.WELLTAB(Qfrcmx, w) = l.fmx;
    return l;
}

[[noreturn]] void fail(int iout, const std::string& message, const std::string& stoptext) {
    listing_out::list(iout, {message});
    stop_with(stoptext);
}

}  // namespace

void GWF2MNW27RP(int IN, int KPER, double HCLOSE, int IGRID) {
    using namespace GWFMNW2MODULE;
    using namespace mnw2_input;
    SGWF2MNW2PNT(IGRID);
    GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    GWFMNW2MODULE_DATA& D = *GWFMNW2MODULE::g;
    const int iout = G.IOUT;
    // The well definitions are read once, ahead of the first period's count. Later periods look up
    // names and node positions in the tables filled then.
    if (KPER < 2) {
        D.HCLOSEMNW = HCLOSE;
        read_definitions(IN, G, D);
    }
    int numact = 0;
    mnw2_read(IN, {&numact});
    listing_out::line(iout, "");
    // Returning before the flags are cleared is what keeps the wells and rates of the period
    // before.
    if (numact < 0) {
        listing_out::line(iout, "0REUSING MNW2 INFORMATION FROM LAST STRESS PERIOD");
        return;
    }
    D.NACTWEL = 0;
    // Wells are active only if this period names them, so all flags are cleared first. A count of
    // 0 therefore turns every well off.
    for (int w = 1; w <= D.MNWMAX; ++w) D.WELLTAB(WACTIVE, w) = 0;
    if (numact == 0) return;
    listing_out::list(iout, {"MNW2: ", numact, numact == 1 ? " active well in stress period " : " active wells in stress period ", KPER});
    listing_out::line(iout, "");
    const int naux = D.NWELVAL - 30;
    for (int a = 1; a <= numact; ++a) {
        // The name is taken first, to know what else the record holds.
        const std::string rec = mnw2_record(IN);
        std::string name;
        mnw2_read_text(IN, rec, {&name});
        name = name20(name);
        int w = 0;
        for (int e = 1; e <= D.MNWMAX; ++e) {
            if (D.WELLID[static_cast<std::size_t>(e - 1)] == name) {
                w = e;
                break;
            }
        }
        if (w == 0) {
            listing_out::list(iout, {"***ERROR*** Well name not found in list"});
            stop_with("MNW2 ERROR - WELLID");
        }
        D.WELLTAB(WACTIVE, w) = 1;
        ++D.NACTWEL;
        double qdes = 0.0, mul = 0.0;
        std::vector<double> aux(static_cast<std::size_t>(naux), 0.0);
        std::vector<fio::FTarget> t{&name, &qdes};
        // The multiplier is expected only for a well with a capacity table, which is why the well
        // must be found before the record is read in full. With one auxiliary variable, "PW1 -500
        // 0.8 12" gives multiplier 0.8 and auxiliary 12 for such a well.
        if (D.WELLTAB(PUMPCAP, w) != 0) t.emplace_back(&mul);
        // The targets point into aux, so it must keep its size until the read is done.
        for (auto& x : aux) t.emplace_back(&x);
        // Read again from its start; the record may go on over the lines
        // after it.
        if (const int ios = fio::unit(IN).backspace()) fio::fatal(IN, ios);
        mnw2_read(IN, t);
        for (int k = 0; k < naux; ++k) D.WELLTAB(31 + k, w) = aux[static_cast<std::size_t>(k)];
        if (naux > 0 && D.MNWPRNT > 0) {
            std::string s = "  Auxiliary Variable Information:  ";
            for (int k = 0; k < naux; ++k) s += D.MNWAUXNAM[static_cast<std::size_t>(k)] + "  ";
            listing_out::line(iout, s);
            std::string v(35, ' ');
            for (int k = 0; k < naux; ++k) v += listing_out::edit("(F4.0,14X)", {aux[static_cast<std::size_t>(k)]});
            listing_out::line(iout, v);
        }
        if (D.WELLTAB(Qlimit, w) < 0) {
            const Limits l = read_limits(IN, iout, D, w, " Qlimit < 0 : this well will be constrained");
            // Only fractions are checked: Qfrcmn <= Qfrcmx <= 1 must hold. 0.1 and 0.5 pass, 0.6
            // and 0.5 stop the run. Limits given as rates are taken as read.
            if (l.qcut < 0) {
                if (l.fmn > 1) fail(iout, "***ERROR*** Qfrcmn > 1 is out of range", "MNW2 ERROR - Qfrcmn > 1");
                if (l.fmn > l.fmx) fail(iout, "***ERROR*** Qfrcmn > Qfrcmx ", "MNW2 ERROR - Qfrcmn > Qfrcmx");
                if (l.fmx > 1) fail(iout, "***ERROR*** Qfrcmx > 1 is out of range", "MNW2 ERROR - Qfrcmx > 1");
            }
        }
        D.WELLTAB(Qdes, w) = qdes;
        // The whole desired rate goes on the well's first node here; its other nodes are not
        // touched.
        D.NODETAB(QNODE, static_cast<int>(D.WELLTAB(IFIRSTNOD, w))) = qdes;
        const int pc = static_cast<int>(D.WELLTAB(PUMPCAP, w));
        if (pc > 0) {
            // The capacity table applies to withdrawal, which is negative; a rate of 0 or more
            // switches it off for the period.
            if (qdes >= 0) {
                D.WELLTAB(ICAPON, w) = 0;
                D.WELLTAB(ICAPDONE, w) = 0;
            } else {
                D.WELLTAB(ICAPON, w) = 1;
                // The table has pc + 2 rows, and the last discharge is filled from the desired
                // rate only while it is not positive. With pc 3, a first rate of -500 puts 500 in
                // row 5, and a later -800 leaves it. CapTable is allocated with 27 rows, so pc may
                // be at most 25.
                if (D.CapTable(w, pc + 2, 2) <= 0) D.CapTable(w, pc + 2, 2) = std::fabs(qdes);
                D.WELLTAB(PUMPCAPMUL, w) = mul;
                listing_out::line(iout, "");
                listing_out::lines(iout, "(A,1PE12.4)", {"Reference head for calculating lift = ", D.WELLTAB(HREFLIFT, w)});
                listing_out::lines(iout, "(A,1PE12.4)", {"Pump Capacity Multiplier = ", mul});
                if (D.MNWPRNT > 0) listing_out::lines(iout, "(A,1PE12.4)", {"HWtol = ", D.WELLTAB(HWtol, w)});
                if (D.MNWPRNT > 1) {
                    listing_out::line(iout, "     (Note: Solution may be sensitive to value of HWtol; adjust value if solution fails to converge.)");
                }
                // A multiplier of 0 undoes the switch-on above, though the table is still echoed.
                if (mul == 0.0) {
                    D.WELLTAB(ICAPON, w) = 0;
                    D.WELLTAB(ICAPDONE, w) = 0;
                }
                listing_out::line(iout, "");
                listing_out::list(iout, {"Well Capacity Table"});
                listing_out::list(iout, {" Lift     Discharge"});
                for (int k = 1; k <= pc + 2; ++k) listing_out::lines(iout, "(1X,G10.5,G10.4)", {D.CapTable(w, k, 1), D.CapTable(w, k, 2)});
            }
        }
    }
}

// True when an active well of the grid has a node in the given cell. A grid without a record of
// this package gives false.
bool gwf2mnw27::acts_on(const GLOBAL::GLOBAL_DATA& /*G*/, int igrid, int k, int i, int j, int /*ib*/) {
    using namespace GWFMNW2MODULE;
    const GWFMNW2MODULE_DATA* D = records().find(igrid);
    if (D == nullptr) return false;
    for (int w = 1; w <= D->MNWMAX; ++w) {
        if (D->WELLTAB(WACTIVE, w) != 1.0) continue;
        const int first = static_cast<int>(D->WELLTAB(IFIRSTNOD, w));
        // NNODES can be negative, so its size is the node count. A well's nodes lie one after the
        // other in NODETAB: first node 7 with NNODES -3 covers 7, 8 and 9.
        const int nn = std::abs(static_cast<int>(D->WELLTAB(NNODES, w)));
        for (int n = first; n < first + nn; ++n) {
            if (static_cast<int>(D->NODETAB(NODLAY, n)) == k && static_cast<int>(D->NODETAB(NODROW, n)) == i &&
                static_cast<int>(D->NODETAB(NODCOL, n)) == j) {
                return true;
            }
        }
    }
    return false;
}
