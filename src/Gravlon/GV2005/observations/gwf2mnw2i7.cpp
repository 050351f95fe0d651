// Output of the multi-node wells: options, sites and the files written
// after every time step.
#include "gwf2mnw2i7.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "fio_format.hpp"
#include "fio_input_place.hpp"
#include "fio_units.hpp"
#include "package_file.hpp"
#include "grid_store.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2mnw27.hpp"
#include "listing_out.hpp"
#include "vesk_stop.hpp"
#include "vuv7mpiutl.hpp"

namespace {

using GWFMNW2IMODULE::GWFMNW2IMODULE_DATA;

// Writes the flows and heads of the multi-node wells after time steps, from one options record per
// grid. AR reads the three output units and the number of sites, RP ties each site name to a well
// slot, and OT then writes through these units and slots without checking them again. OT needs
// both its own record and that of the well package pointed to the same grid, because sites hold
// slot numbers into the well tables. The cumulative volume of a site lives in the site table and
// grows with each OT call, so OT must run once per time step, after RP.
grid_store::GridStore<GWFMNW2IMODULE_DATA> mnwi_records{GWFMNW2IMODULE::g};

// The stop names the MNWI file and the record read last from it: the checks
// against the multi-node wells come after the well file was read, which the
// program's last record would name instead.
[[noreturn]] void mnwi_stop(int in, const std::string& text) {
    // If no unit is connected under this number the place stays empty, and the message goes out
    // without the line on the last record.
    fio::InputPlace at;
    if (fio::Unit* u = fio::find_unit(in)) at = {u->name(), u->record_number()};
    std::string msg = " " + text;
    if (!at.file.empty()) msg += "\n STOPPED AFTER READING RECORD " + std::to_string(at.record) + " OF FILE " + at.file;
    vesk::stop(1, msg, {at.file, at.record});
}

void mnwi_read(int in, const std::vector<fio::FTarget>& targets) {
    fio::UnitRecordSource src(in);
    std::string err;
    // The text the reader gives for the failure is preferred; the general text of the status code
    // stands in when it gave none.
    if (const int ios = fio::read_list(src, targets, &err)) fio::fatal(in, err.empty() ? fio::ios_text(ios) : err);
}

// A unit the package writes must be a file the name file opened for
// writing (DATA); anything else would write into an input file or nowhere.
// A flag of 0 or less asks for no output; a site always writes its unit,
// which below 1 is only the console's unit 0.
void mnwi_check_unit(int in, int iout, int unit, const std::string& what, bool written = false) {
    // A flag of -3 returns here. A site's unit of 0 returns only if unit 0 is connected, and one
    // that is not connected falls through with a null pointer and ends in the stop below.
    if (unit <= 0 && (!written || fio::find_unit(unit) != nullptr)) return;
    const fio::Unit* u = unit > 0 ? fio::find_unit(unit) : nullptr;
    // The listing's own unit is refused too, since well output would be mixed into the listing.
    // The null test must stay first, as the other conditions read the unit.
    if (u == nullptr || u->action() == fio::Action::Read || u->status() == fio::Status::Old ||
        u->form() != fio::Form::Formatted || unit == iout) {
        listing_out::line(iout, " ***ERROR*** MNWI " + what + " UNIT " + std::to_string(unit) +
                                    " IS NOT A FILE OPENED AS DATA IN THE NAME FILE");
        mnwi_stop(in, "MNWI ERROR");
    }
}

std::string ed(const char* fmt, const std::vector<fio::FValue>& v) { return listing_out::edit(fmt, v); }

}  // namespace

void SGWF2MNW2IPSV(int IGRID) { mnwi_records.save(IGRID); }
void SGWF2MNW2IPNT(int IGRID) { mnwi_records.point(IGRID); }

void GWF2MNW2I7DA(int IGRID) {
    SGWF2MNW2IPNT(IGRID);
    mnwi_records.release(IGRID);
}

// The record is filled in place and saved at the end, so a later phase can point to it by grid
// number.
void GWF2MNW2I7AR(int IN, int IUMNW2, int IGRID) {
    const int iout = GLOBAL::g->IOUT;
    auto& D = mnwi_records.fresh(IGRID);
    if (IUMNW2 < 1) {
        listing_out::line(iout, "***ERROR*** : MNWI PACKAGE CAN ONLY BE USED IF MNW2 PACKAGE IS ACTIVE");
        // About the name file as a whole, not the record read last.
        vesk::stop(1, " MNWI ERROR");
    }
    mnwi_read(IN, {&D.Wel1flag, &D.QSUMflag, &D.BYNDflag});
    listing_out::list(iout, {"MNWI Package input:"});
    listing_out::list(iout, {"Wel1flag = ", D.Wel1flag});
    listing_out::list(iout, {"QSUMflag = ", D.QSUMflag});
    listing_out::list(iout, {"BYNDflag = ", D.BYNDflag});
    listing_out::line(iout, "");
    mnwi_check_unit(IN, iout, D.Wel1flag, "Wel1flag");
    mnwi_check_unit(IN, iout, D.QSUMflag, "QSUMflag");
    mnwi_check_unit(IN, iout, D.BYNDflag, "BYNDflag");
    // The count is read only after the three units have passed, so a bad unit is reported with the
    // record of the flags as the last one read.
    mnwi_read(IN, {&D.MNWOBS});
    // Zero passes: RP then returns before reading anything, and the site loop of OT has no turns.
    if (D.MNWOBS < 0) {
        listing_out::line(iout, " MNWOBS MUST BE > 0");
        mnwi_stop(IN, "MNWI ERROR");
    }
    // This has to come before the allocation, which would otherwise be sized by a mistyped count.
    package_file::check_count_fits(D.MNWOBS, IN, iout, "MNWOBS");
    // One column is kept even without sites, so the arrays are never empty.
    D.MNWOBSTAB.allocate(6, std::max(D.MNWOBS, 1));
    D.MNWSITEID.assign(static_cast<std::size_t>(std::max(D.MNWOBS, 1)), std::string());
    SGWF2MNW2IPSV(IGRID);
}

void GWF2MNW2I7RP(int IN, int IGRID) {
    // Both packages must point to this grid: the names are looked up in the well record and the
    // slots stored in the MNWI record.
    SGWF2MNW2IPNT(IGRID);
    SGWF2MNW2PNT(IGRID);
    auto& D = *GWFMNW2IMODULE::g;
    const auto& W = *GWFMNW2MODULE::g;
    const int iout = GLOBAL::g->IOUT;
    if (D.MNWOBS == 0) return;
    listing_out::line(iout, "");
    listing_out::line(iout, "");
    listing_out::line(iout, "");
    if (D.MNWOBS == 1) {
        listing_out::lines(iout, "(A,I4,A)", {"SITE ID FOR", 1, " MNW2 WELL DESIGNATED FOR OBSERVATION:"});
    } else {
        listing_out::lines(iout, "(A,I4,A)", {"SITE IDS FOR", D.MNWOBS, " MNW2 WELLS DESIGNATED FOR OBSERVATION:"});
    }
    listing_out::line(iout, "");
    listing_out::line(iout, "  WELL #   SITE ID         UNIT  QNDflag QBHflag");
    if (D.MNWOBS > W.MNWMAX) {
        listing_out::line(iout, "***ERROR*** MNWOBS > MNWMAX");
        mnwi_stop(IN, "MNWI ERROR");
    }
    // Clears the cumulative volumes in row 2, to which OT adds, and leaves row 6 at 0.
    D.MNWOBSTAB.fill(0.0);
    for (int s = 1; s <= D.MNWOBS; ++s) {
        std::string site;
        int unit = 0, qnd = 0, qbh = 0;
        mnwi_read(IN, {&site, &unit, &qnd, &qbh});
        D.MNWSITEID[static_cast<std::size_t>(s - 1)] = site;
        std::string up = site;
        // The name is cut or padded to 20 characters and put in upper case because the comparison
        // with WELLID below is exact, blanks included. The name as read is kept apart in
        // MNWSITEID.
        up.resize(20, ' ');
        UPCASE(up);
        int well = 0;
        // The search runs on after a match, so with equal names the highest slot wins. Slots count
        // from 1, which leaves 0 to mean not found.
        for (int w = 1; w <= W.MNWMAX; ++w) {
            if (W.WELLID[static_cast<std::size_t>(w - 1)] == up) well = w;
        }
        // The table holds doubles, so slot, unit and flags are stored as whole numbers and cast
        // back to int in OT.
        D.MNWOBSTAB(1, s) = well;
        D.MNWOBSTAB(3, s) = unit;
        D.MNWOBSTAB(4, s) = qnd;
        D.MNWOBSTAB(5, s) = qbh;
        // Echoed before the checks below, so the listing shows the entry that causes a stop. A12
        // prints the first 12 of the 20 characters.
        listing_out::lines(iout, "(I8,3X,A12,3I8)", {s, up, unit, qnd, qbh});
        if (well == 0) {
            listing_out::line(iout, "***ERROR***   SITE FOR MNWI WELL DESIGNATED FOR OBSERVATION NOT FOUND");
            mnwi_stop(IN, "MNWI ERROR");
        }
        mnwi_check_unit(IN, iout, unit, "SITE " + site, true);
    }
    listing_out::line(iout, "DATA FOR MNW WELLS DESIGNATED FOR OBSERVATION WILL BE WRITTEN ON UNIT NUMBERS LISTED ABOVE");
    listing_out::line(iout, "");
    listing_out::line(iout, "");
}

// Each of the four outputs is independent of the others and is written if its unit asks for it.
// Headings go out in the first step of period 1 only, so every file must already be open then.
void GWF2MNW2I7OT(int NSTP, int KSTP, int KPER, int IGRID) {
    SGWF2MNW2PNT(IGRID);
    SGWF2MNW2IPNT(IGRID);
    using namespace GWFMNW2MODULE;
    auto& D = *GWFMNW2IMODULE::g;
    auto& W = *GWFMNW2MODULE::g;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const auto& B = *GWFBASMODULE::g;
    const bool first = KPER == 1 && KSTP == 1;
    // Auxiliary values start at row 31 of WELLTAB: with NWELVAL 32 there are two, in rows 31 and
    // 32.
    const int naux = W.NWELVAL - 30;
    // The sign of the stored node count is dropped, because the loops need the number of nodes.
    // The nodes of a well are consecutive in NODETAB, from its first node on.
    auto nodes = [&](int w) { return std::abs(static_cast<int>(W.WELLTAB(NNODES, w))); };
    auto firstnode = [&](int w) { return static_cast<int>(W.WELLTAB(IFIRSTNOD, w)); };
    auto active = [&](int w) { return W.WELLTAB(WACTIVE, w) == 1.0; };
    // A well not active in the period moves no water: its old node flows
    // are not reported.
    auto qnode = [&](int w, int n) { return active(w) ? W.NODETAB(QNODE, n) : 0.0; };
    // Splits the net flow by sign, and qin stays negative: node flows of -5, 3 and 1 give qin -5,
    // qout 4 and qnet -1.
    auto flows = [&](int w, double& qin, double& qout, double& qnet) {
        qin = qout = qnet = 0.0;
        for (int n = firstnode(w); n < firstnode(w) + nodes(w); ++n) {
            const double q = qnode(w, n);
            if (q < 0.0) qin += q;
            if (q > 0.0) qout += q;
            qnet += q;
        }
    };
    if (D.Wel1flag > 0) {
        if (first) {
            std::string s = ed("(I10,I10)", {W.NODCAP, 0});
            // At most five auxiliary names are written, the same limit as for the values on the
            // node lines below.
            if (naux > 0) {
                s += "  ";
                for (int k = 0; k < std::min(naux, 5); ++k) s += " AUX " + W.MNWAUXNAM[static_cast<std::size_t>(k)] + "  ";
            }
            fio::write_line(D.Wel1flag, s);
        }
        // The node list is written once per stress period, at its last step.
        if (KSTP == NSTP) {
            int count = 0;
            // Nodes of inactive wells are counted because they are written too, with flow 0; the
            // count must equal the number of lines that follow.
            for (int w = 1; w <= W.MNWMAX; ++w) count += nodes(w);
            fio::write_line(D.Wel1flag, ed("(I10)", {count}));
            for (int w = 1; w <= W.MNWMAX; ++w) {
                for (int n = firstnode(w); n < firstnode(w) + nodes(w); ++n) {
                    std::string s = ed("(I9,I10,I10,1X,G15.6)", {static_cast<int>(W.NODETAB(NODLAY, n)), static_cast<int>(W.NODETAB(NODROW, n)),
                                                                  static_cast<int>(W.NODETAB(NODCOL, n)), qnode(w, n)});
                    if (naux > 0) {
                        s += "  ";
                        // The values belong to the well, so each of its nodes repeats them.
                        for (int k = 0; k < std::min(naux, 5); ++k) s += ed("(F4.0,4X)", {W.WELLTAB(31 + k, w)});
                    }
                    fio::write_line(D.Wel1flag, s);
                }
            }
        }
    }
    if (D.QSUMflag > 0) {
        if (first) fio::write_line(D.QSUMflag, "WELLID                    Totim            Qin           Qout           Qnet          hwell");
        for (int w = 1; w <= W.MNWMAX; ++w) {
            if (!active(w)) continue;
            double qin = 0, qout = 0, qnet = 0;
            flows(w, qin, qout, qnet);
            fio::write_line(D.QSUMflag, ed("(A20,5(1X,1PG14.6))", {W.WELLID[static_cast<std::size_t>(w - 1)], B.TOTIM, qin, qout,
                                                                   qnet, W.WELLTAB(hwell, w)}));
        }
    }
    if (D.BYNDflag > 0) {
        if (first) {
            fio::write_line(D.BYNDflag, "WELLID                NODE   Lay   Row   Col        Totim        Q-node         hwell         hcell   Seepage elev.");
        }
        for (int w = 1; w <= W.MNWMAX; ++w) {
            if (!active(w)) continue;
            for (int k = 1; k <= nodes(w); ++k) {
                const int n = firstnode(w) + k - 1;
                const int l = static_cast<int>(W.NODETAB(NODLAY, n)), r = static_cast<int>(W.NODETAB(NODROW, n)),
                          c = static_cast<int>(W.NODETAB(NODCOL, n));
                // The stored node flow can be used directly here, as inactive wells were skipped
                // above. HNEW takes its indices as column, row, layer.
                std::string s = ed("(A20,4I6,1X,4(1PE14.6))", {W.WELLID[static_cast<std::size_t>(w - 1)], k, l, r, c, B.TOTIM,
                                                               W.NODETAB(QNODE, n), W.WELLTAB(hwell, w), G.HNEW(c, r, l)});
                const double hs = W.NODETAB(HSEEP, n);
                // The seepage column is left off when it would repeat the well's head, when it
                // holds the dry-cell value, or for a single node, so lines of this file differ in
                // length.
                if (hs != W.WELLTAB(hwell, w) && hs != B.HDRYC && W.WELLTAB(NNODES, w) != 1.0) s += ed("(1PE14.6)", {hs});
                fio::write_line(D.BYNDflag, s);
            }
        }
    }
    for (int s = 1; s <= D.MNWOBS; ++s) {
        const int w = static_cast<int>(D.MNWOBSTAB(1, s));
        const int n = nodes(w);
        const int u = static_cast<int>(D.MNWOBSTAB(3, s));
        const int qnd = static_cast<int>(D.MNWOBSTAB(4, s));
        const int qbh = static_cast<int>(D.MNWOBSTAB(5, s));
        double qin = 0, qout = 0, qnet = 0;
        flows(w, qin, qout, qnet);
        // Volume is rate times step length: a net flow of -50 over a step of 2 adds -100. It is
        // added before the inactive test below, which loses nothing because an inactive well has
        // flow 0.
        D.MNWOBSTAB(2, s) += B.DELT * qnet;
        // Has to precede the record below, which reads the QBH values of this well's nodes.
        if (qbh > 0) GWF2MNW27BH(w, IGRID);
        const std::string& name = W.WELLID[static_cast<std::size_t>(w - 1)];
        const std::vector<fio::FValue> six{B.TOTIM, qin, qout, qnet, D.MNWOBSTAB(2, s), W.WELLTAB(hwell, w)};
        // Heads the node columns after the first, whose number is in the fixed text: with three
        // nodes, from 2 on, it gives 2 and 3, each 12 wide like the values under them.
        auto numbers = [&](int from) {
            std::string t;
            for (int k = from; k <= n; ++k) t += ed("(I12)", {k});
            return t;
        };
        // A one-node well takes the short layout whatever its two flags say. Its line is written
        // in inactive periods as well, with zero flows.
        if (n == 1) {
            if (first) fio::write_line(u, "WELLID                       TOTIM           Qin          Qout          Qnet         QCumu         hwell");
            std::vector<fio::FValue> v{name};
            v.insert(v.end(), six.begin(), six.end());
            fio::write_line(u, ed("(A20,1X,6(1PE14.6))", v));
            continue;
        }
        // The heading comes before the inactive test, so the file gets it even if the well does
        // not pump in the first step.
        if (first) {
            std::string t;
            if (qnd == 0 && qbh == 0) {
                t = "WELLID                       TOTIM           Qin          Qout          Qnet      Cum.Vol.         hwell   ";
            } else if (qnd == 0) {
                t = "WELLID                       TOTIM           Qin          Qout          Qnet         QCumu         hwell QBH_seg-->1" + numbers(2);
            } else {
                t = "WELLID                       TOTIM           Qin          Qout          Qnet         QCumu         hwell Flow@Nd-->1" + numbers(2);
                if (qbh != 0) t += " QBH_seg-->1" + numbers(2);
            }
            fio::write_line(u, t);
        }
        if (!active(w)) continue;
        std::vector<fio::FValue> v{name};
        v.insert(v.end(), six.begin(), six.end());
        std::string rec = qnd == 0 && qbh == 0 ? ed("(A20,1X,6(1PE14.6))", v) : ed("(A20,6(1PE14.6))", v);
        const int f = firstnode(w);
        // Node flows come first and QBH values second, in the order of the heading.
        if (qnd != 0) {
            for (int k = 0; k < n; ++k) rec += ed("(1PE12.4)", {W.NODETAB(QNODE, f + k)});
        }
        if (qbh != 0) {
            for (int k = 0; k < n; ++k) rec += ed("(1PE12.4)", {W.NODETAB(QBH, f + k)});
        }
        fio::write_line(u, rec);
    }
}
