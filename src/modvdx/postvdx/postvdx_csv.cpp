/*
 * Writes csv time series of moisture, pressure head and vertical flux for the units listed in
 * sel_svat_csv.inp. Task 0 must come first: it reads the list, builds the maps between list
 * positions and local units, and opens three files per selected unit with their headers. Later
 * calls look a unit up in those maps and return at once when it is not selected. Tasks 1 and 2
 * append rows, and task 3 closes the unit's files.
 */
#include <string>

#include "convt.hpp"
#include "fio_units.hpp"
#include "osd_open.hpp"
#include "postvdx.hpp"
#include "pvdx_util.hpp"

namespace postvdx {

namespace {

// Local index of a record of sel_svat_csv.inp, 0 when it is not selected
// here; false at the end of the selection (end of file, a bad record or a
// unit number 0).
bool csv_next(fio::Unit& f, int& k) {
    const PVDXSELECT_T& sel = pvdxselect();
    std::string line;
    if (f.read_record(line) != 0) return false;
    int u = 0;
    if (fio::read_formatted(line, fio::cached_format("(I10)"), {&u}) != 0 || u == 0) return false;
    // The range test must precede the look-up in ME. A flagged unit has a negative entry and
    // counts as not selected: ME(7) = -3 gives k = 0.
    k = u >= 1 && u <= sel.NSVATMAX_P && sel.ME(u) >= 1 ? sel.ME(u) : 0;
    return true;
}

std::string csv_header(bool bottoms) {
    const POSTVDXVAR_T& p = postvdxvar();
    std::string h = "          TimeStamp,         k,      ticu";
    for (int ic = 1; ic <= p.NCP; ++ic) {
        // ZAGG is the lower edge of a compartment: with ZAGG 0.30 and DZAGG 0.20 the column is
        // headed 0.300 for bottoms and 0.200 for middles.
        const float z = bottoms ? p.ZAGG(ic) : p.ZAGG(ic) - 0.5f * p.DZAGG(ic);
        h += "," + detail::fline("(F10.3)", {z});
    }
    return h;
}

void csv_write(int u, const std::string& line) {
    // A file that failed to open in task 0 still has a positive number in the tables, so the open
    // state is tested too and its rows are dropped.
    if (u <= 0 || !fio::is_open(u)) return;
    fio::write_line(u, line);
    fio::unit(u).flush();
}

}  // namespace

void POSTVDX_CSV(int TASK, int K, int YEAR, int MONTH, int DAY, int HOUR, int MINUTE, int SECOND) {
    PVDXSELECT_T& sel = pvdxselect();
    const POSTVDXVAR_T& p = postvdxvar();
    if (TASK == 0) {
        const int u = vdx::IGETUNIT(1001, 10000);
        // Without the list the routine returns before IMSELCSV is allocated, and the guard further
        // down then turns the later tasks away.
        if (u <= 0 || OSD_OPEN2(u, 1, "sel_svat_csv.inp", "OLD,FORMATTED,SEQUENTIAL,SHARED") != 0) return;
        fio::Unit& f = fio::unit(u);
        // A unit listed twice keeps its first listing: one set of files per
        // unit.
        std::vector<int> list;
        // One element more than there are units, so that the local index 1..NUKP can be used
        // directly.
        std::vector<char> seen(static_cast<std::size_t>(p.NUKP) + 1, 0);
        for (int k = 0; csv_next(f, k);) {
            if (k == 0 || seen[static_cast<std::size_t>(k)]) continue;
            seen[static_cast<std::size_t>(k)] = 1;
            list.push_back(k);
            sel.MISON_WR(k) = 1;
        }
        fio::close(u);
        sel.NSELCSV = static_cast<int>(list.size());
        sel.MSELCSV.allocate(sel.NSELCSV);
        sel.IMSELCSV.allocate(p.NUKP);
        sel.IMSELCSV.fill(0);
        for (int n = 1; n <= sel.NSELCSV; ++n) {
            sel.MSELCSV(n) = list[static_cast<std::size_t>(n - 1)];
            // The two maps are each other's inverse: if local unit 8 is listed first, MSELCSV(1) =
            // 8 and IMSELCSV(8) = 1. Units that are not listed keep 0.
            sel.IMSELCSV(sel.MSELCSV(n)) = n;
        }
        for (I1* a : {&sel.ISVATTHETACSV, &sel.ISVATPHEADCSV, &sel.ISVATQMOISTCSV}) {
            a->allocate(sel.NSELCSV);
            a->fill(0);
        }
        POSTVDXVAR_T& pv = postvdxvar();
        if (pv.ISVATTEMPRCSV.allocated()) pv.ISVATTEMPRCSV.fill(0);
        const std::string mid = csv_header(false), bottom = csv_header(true);
        for (int i = 1; i <= sel.NSELCSV; ++i) {
            const std::string num = detail::fline("(I10.10)", {sel.EM(sel.MSELCSV(i))}) + ".csv";
            struct File {
                const char* prefix;
                I1* units;
                const std::string* head;
            };
            for (const File& fl : {File{".\\post\\csv\\svat_theta_per_", &sel.ISVATTHETACSV, &mid},
                                   File{".\\post\\csv\\svat_phead_per_", &sel.ISVATPHEADCSV, &mid},
                                   File{".\\post\\csv\\svat_qflux_per_", &sel.ISVATQMOISTCSV, &bottom}}) {
                const int cu = vdx::IGETUNIT(1001, 10000);
                (*fl.units)(i) = cu;
                if (cu > 0 && OSD_OPEN2(cu, 1, fl.prefix + num, "REPLACE,FORMATTED,SEQUENTIAL") == 0)
                    fio::write_line(cu, *fl.head);
            }
        }
        // The mere presence of this file narrows MISON to the csv selection; its content is not
        // read.
        if (fio::exists("postvdx_only_for_csv_selection.inp")) {
            sel.MISON.fill(0);
            for (int i = 1; i <= sel.NSELCSV; ++i) sel.MISON(sel.MSELCSV(i)) = 1;
        }
        return;
    }
    if (TASK < 1 || TASK > 3 || !sel.IMSELCSV.allocated() || K < 1 || K > sel.IMSELCSV.size()) return;
    const int i = sel.IMSELCSV(K);
    if (i < 1) return;
    if (TASK == 3) {
        for (int u : {sel.ISVATTHETACSV(i), sel.ISVATPHEADCSV(i), sel.ISVATQMOISTCSV(i)})
            if (u > 0) fio::close(u);
        return;
    }
    const std::string head = detail::stamp(YEAR, MONTH, DAY, HOUR, MINUTE, SECOND) + "," +
                             detail::fline("(I10)", {sel.EM(K)}) + "," + detail::fline("(F8.0)", {pvdxdriver().TCUM});
    std::string th = head, ph = head;
    for (int ic = 1; ic <= p.NCP; ++ic) {
        th += "," + detail::fline("(F6.4)", {p.THETAAGG(K, ic)});
        ph += "," + detail::fline("(E10.2)", {p.HAGG(K, ic)});
    }
    csv_write(sel.ISVATTHETACSV(i), th);
    csv_write(sel.ISVATPHEADCSV(i), ph);
    // Task 1 leaves the flux row out. SUMQ holds a single unit's fluxes, so task 2 must be called
    // while unit K is the one in work.
    if (TASK == 2) {
        std::string q = head;
        // Metres become millimetres: 0.002 is written as 2. The last boundary, NCP + 1, has no
        // column.
        for (int ic = 1; ic <= p.NCP; ++ic) q += "," + detail::fline("(E10.2)", {1000.0 * p.SUMQ(ic)});
        csv_write(sel.ISVATQMOISTCSV(i), q);
    }
}

}  // namespace postvdx
