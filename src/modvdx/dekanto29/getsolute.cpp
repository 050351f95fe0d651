// Input of the solute model: parameters, boundary and start concentrations
// per unit, and either the concentrations of surface water entering the
// units (alone) or the table of units coupled to the surface-water model (as
// a component of the coupled run); per step of a coupled run the received
// surface-water salt becomes the concentration of infiltrating and
// sprinkled water.
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "convt.hpp"
#include "dekanto_data.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "osd_open.hpp"
#include "postvdx_data.hpp"
#include "pvdx_util.hpp"
#include "tvk_data.hpp"
#include "vesk_stop.hpp"

namespace dekanto {

namespace {

// Sends one text to the log, the console and the stop itself, flushing the log first because
// nothing after the stop could do it. A rec of 0 leaves the record out of the text; 5 gives ",
// record 5". Since it does not return, callers need no error path of their own.
[[noreturn]] void gs_stop(const std::string& file, long long rec, const std::string& text) {
    const std::string msg = " Error in file " + file + (rec > 0 ? ", record " + std::to_string(rec) : std::string()) +
                            ": " + text;
    postvdx::detail::plog(msg);
    postvdx::detail::plog_flush();
    postvdx::detail::pcon_all(msg);
    vesk::stop(2, msg, {file, rec});
}

int gs_open(const std::string& file) {
    const int u = vdx::IGETUNIT(1001, 10000);
    if (u <= 0 || OSD_OPEN2(u, 1, file, "OLD,FORMATTED,SEQUENTIAL,SHARED") != 0)
        gs_stop(file, 0, "the file cannot be opened; the solute model needs it");
    return u;
}

// Local unit of unit number N, 0 when the unit is not handled here.
int gs_local(int N) {
    const postvdx::PVDXSELECT_T& sel = postvdx::pvdxselect();
    // The range test must come before the lookup, as ME is indexed by the unit number.
    if (N < 1 || N > sel.NSVATMAX_P) return 0;
    // ME can be negative for a unit; the absolute value lets such a unit receive its table values
    // too, whereas the surface-water coupling below takes only positive entries.
    return std::abs(sel.ME(N));
}

// A table file: its count line, a header, then per record the unit number
// and at least NV reals, handed to TAKE for the local units.
template <class Take>
void gs_table(const std::string& file, int NV, Take take) {
    const int u = gs_open(file);
    fio::Unit& f = fio::unit(u);
    std::string line;
    int nrec = 0;
    // A count of 0 is accepted and then only the header has to follow; a negative count stops the
    // run.
    if (f.read_record(line) != 0 || fio::read_list(line, {&nrec}) != 0 || nrec < 0)
        gs_stop(file, 1, "the number of records expected on the first line");
    if (f.read_record(line) != 0) gs_stop(file, 2, "a header line expected");
    std::vector<float> vals(static_cast<std::size_t>(NV));
    // The targets of a record, made once for all of them.
    int n = 0;
    // The targets point at n and into vals, so vals must not be resized from here on.
    std::vector<fio::FTarget> t{&n};
    for (float& x : vals) t.emplace_back(&x);
    std::string err;
    for (int r = 1; r <= nrec; ++r) {
        const int e = f.read_record(line);
        // Data record r is record r + 2 of the file, after the count and the header: the first one
        // is reported as record 3.
        if (e != 0)
            gs_stop(file, r + 2,
                    "the file ends after " + std::to_string(r - 1) + " of its " + std::to_string(nrec) + " records");
        // Cleared so that a failed read cannot report the unit or the error text of the record
        // before.
        n = 0;
        err.clear();
        // The list read is the fallback for a record read_table_record does not accept; both fill
        // the same n and vals.
        const int ios = postvdx::detail::read_table_record(line, n, vals) ? 0 : fio::read_list(line, t, &err);
        if (ios != 0) {
            // On a bad record TAKE gets -r in place of a local unit, with ios nonzero, so that it
            // can add its own message before the stop. Every TAKE must therefore test ios before
            // it uses its first argument as an index.
            take(-r, n, std::span<const float>(vals), ios);
            gs_stop(file, r + 2,
                    "a unit number and " + std::to_string(NV) + " values expected" + (err.empty() ? "" : " (" + err + ")"));
        }
        const int k = gs_local(n);
        // Records of other units are read in full before being dropped, so a malformed one stops
        // this process as well.
        if (k >= 1) take(k, n, std::span<const float>(vals), 0);
    }
    fio::close(u);
}

void gs_params() {
    DEKANTOCOL_T& c = dekantocol();
    const int nucp = dekantovar().NUCP;
    const std::string file = "solute_params.inp";
    const int u = gs_open(file);
    fio::UnitRecordSource src(u);
    fio::ListReader r(src);
    int nk = 0;
    std::string err;
    if (r.read({&c.MSGSW}, &err) != 0) gs_stop(file, src.record_number(), "the message switch expected");
    if (r.read({&nk}, &err) != 0) gs_stop(file, src.record_number(), "the number of compartments expected");
    // The arrays were sized with NUCP, so a file made for another number of compartments cannot be
    // used. This also means DEKANTO_ALLOCATE has to run before the set-up.
    if (nk != nucp) {
        postvdx::detail::pcon_all("fatal error in subroutine GetSolute: nk.ne.nucp in solute_params.csv.inp !");
        gs_stop(file, 2,
                "the number of compartments " + std::to_string(nk) + " differs from the " + std::to_string(nucp) +
                    " of solute_param_ranges.inp");
    }
    // An empty target list takes nothing from the third line and only moves past it.
    if (r.read({}, &err) != 0) gs_stop(file, 3, "a third line expected");
    c.FTRCON.fill(0.0f);
    // The factors go to compartments 1..nucp; entry 0, the ponding water, keeps the 0 of the fill.
    if (r.read_array(std::span<float>(c.FTRCON.data() + 1, static_cast<std::size_t>(nucp)), &err) != 0)
        gs_stop(file, src.record_number(),
                std::to_string(nucp) + " transpiration concentration factors expected" +
                    (err.empty() ? "" : " (" + err + ")"));
    fio::close(u);
}

// Reads which units exchange salt with the surface-water model, keeps those of this process,
// checks them against the unsaturated zone's own list and only then creates the exchange arrays.
void gs_plot2lsw(int NSVAT, int& IERR) {
    DKTKRVSALT_T& x = dktkrvsalt();
    const std::string file = "plot2lsw.csv";
    const int u = vdx::IGETUNIT(1001, 10000);
    if (u <= 0 || OSD_OPEN2(u, 1, file, "OLD,FORMATTED,SEQUENTIAL,SHARED") != 0) {
        postvdx::detail::pcon_all("Plot2lsw.csv is missing");
        vesk::stop(2, "Fatal error Plot2lsw.csv", {file, 0});
    }
    postvdx::detail::pcon_all("reading file plot2lsw.csv");
    fio::Unit& f = fio::unit(u);
    std::string line;
    std::vector<int> kept;
    std::vector<long long> where;
    long long rec = 1;
    // The first line is a header and is passed over; rec already counts it.
    f.read_record(line);
    while (f.read_record(line) == 0) {
        ++rec;
        int n = 0, lsw = 0;
        // A record that does not give two integers ends the list. Units still due after it then
        // show up as missing in the comparison below.
        if (fio::read_list(line, {&n, &lsw}) != 0) break;
        const postvdx::PVDXSELECT_T& sel = postvdx::pvdxselect();
        if (n >= 1 && n <= sel.NSVATMAX_P && sel.ME(n) >= 1) {
            kept.push_back(n);
            where.push_back(rec);
        }
    }
    fio::close(u);
    // The driver hands the salt of the unsaturated zone's surface-water
    // records to the solute model's records by position: they must be the
    // same units in the same order.
    const vdx::TVKVAR_T& t = vdx::tvkvar();
    const int nk = std::max(t.NLSWK, 0);
    // Running to the longer of the two lists finds a surplus on either side, 0 standing for no
    // unit. Kept {4, 9} against {4, 7} stops at r = 2; kept {4} against {4, 7} stops there too,
    // with this list's unit missing.
    for (int r = 1; r <= std::max(nk, static_cast<int>(kept.size())); ++r) {
        const int mine = r <= static_cast<int>(kept.size()) ? kept[static_cast<std::size_t>(r - 1)] : 0;
        int theirs = 0;
        if (r <= nk) theirs = t.KRV.REC(r);
        if (mine == theirs) continue;
        // A missing unit has no record of its own, so the place given is one past the last record
        // read.
        const long long at = r <= static_cast<int>(where.size()) ? where[static_cast<std::size_t>(r - 1)] : rec + 1;
        gs_stop(file, at,
                "record " + std::to_string(r) + " of this process's units is " +
                    (mine ? "unit " + std::to_string(mine) : std::string("missing")) +
                    ", the unsaturated zone's surface-water coupling has " +
                    (theirs > 0 ? "unit " + std::to_string(theirs) : std::string("none")) + " there");
    }
    const int ns = std::max(NSVAT, 0);
    // The exchange arrays hold NSVAT records, so a longer list would run past their end in the
    // copy below.
    if (static_cast<int>(kept.size()) > ns)
        gs_stop(file, 0, "a unit of this process is listed more than once");
    try {
        x.SVATSALT_K.allocate(ns);
        x.SALTSW_K.allocate(ns);
        x.SALTLOAD_K.allocate(ns);
    } catch (const std::bad_alloc&) {
        IERR = 1;
        return;
    }
    // Until salt is received each record counts as missing, which the start of a step turns into
    // concentration 0.
    x.SALTSW_K.fill(kNoData);
    // Set only once the arrays exist, because DEKANTO_PUTSALT and the step start loop up to it.
    x.NSALTREC = static_cast<int>(kept.size());
    for (int r = 1; r <= x.NSALTREC; ++r) x.SVATSALT_K(r) = kept[static_cast<std::size_t>(r - 1)];
}

}  // namespace

// Task 1 reads DZ and DQSAT_M without setting them, so they must be filled beforehand. Other tasks
// than 1 and 2 return with IERR 0 and change nothing.
void GETSOLUTE(int TASK, int NSVAT, bool DKTCOMP, int YEAR, int MONTH, int DAY, int& IERR) {
    (void)YEAR;
    (void)MONTH;
    (void)DAY;
    IERR = 0;
    DEKANTOVAR_T& v = dekantovar();
    const DEKANTOCOL_T& c = dekantocol();
    const int nucp = v.NUCP;
    if (TASK == 1) {
        gs_params();
        gs_table("solute_bnd.csv.inp", 2, [&](int k, int, std::span<const float> x, int ios) {
            // On a bad record k is negative and must not reach the arrays.
            if (ios != 0) return;
            v.CONPR_M(k) = x[0];
            v.CONGW_M(k) = x[1];
            float s = c.DZ[1];
            int node = nucp + 1;
            for (int j = 1; j <= nucp; ++j) {
                // s is the depth of the bottom of compartment j. With four compartments of 0.1 m
                // and DQSAT_M 0.3, j = 3 is the first to pass 0.299, so node is 4 and the column
                // has compartments 0..3. The 0.001 m keeps rounding in the sum from adding a
                // compartment. If none passes, node stays nucp + 1 and the whole profile is
                // column.
                if (s > v.DQSAT_M(k) - 0.001f) {
                    node = j + 1;
                    break;
                }
                if (j < nucp) s += c.DZ[static_cast<std::size_t>(j + 1)];
            }
            v.NODEQSAT_M(k) = node;
        });
        // Each record holds nucp + 1 concentrations, the ponding water first; entry nucp + 1 of
        // the profile is not in the file.
        gs_table("solute_coliii.csv.inp", nucp + 1, [&](int k, int, std::span<const float> x, int ios) {
            if (ios != 0) {
                postvdx::detail::pcon_all("Error reading solute_coliii.csv.inp");
                // k is minus the record number here, so -k prints it again: the third record gives
                // irec 3.
                postvdx::detail::pcon_all(fio::list_record(
                    {std::string("ios="), ios, std::string(" irec="), -k, std::string(" nucp="), nucp}));
                return;
            }
            for (int j = 0; j <= nucp; ++j) v.COLIII_M(k, j) = x[static_cast<std::size_t>(j)];
        });
        if (!DKTCOMP) {
            // These two files are optional, and the test is needed because gs_open stops the run
            // on an absent file. Without one, the concentrations keep the 0 from allocation.
            if (fio::exists("solute_bnd_inf.csv.inp"))
                gs_table("solute_bnd_inf.csv.inp", 1,
                         [&](int k, int, std::span<const float> x, int ios) {
                             if (ios == 0) v.CONINF_M(k) = x[0];
                         });
            if (fio::exists("solute_bnd_irr.csv.inp"))
                gs_table("solute_bnd_irr.csv.inp", 1,
                         [&](int k, int, std::span<const float> x, int ios) {
                             if (ios == 0) v.CONIRR_M(k) = x[0];
                         });
        } else {
            gs_plot2lsw(NSVAT, IERR);
            // Leaves before the step-start copy is made; the caller has to act on IERR.
            if (IERR != 0) return;
        }
        // The step-start copy begins as the start profile.
        v.COLIIIOLD_M = v.COLIII_M;
        // The start profile is not yet the copy of a pass; the flag is raised by the first task 2.
        v.STEP_START_COPIED = false;
        return;
    }
    if (TASK != 2) return;
    // Every step starts from a full copy of all profiles: a repeated step
    // goes back to it.
    if (v.COLIII_M.allocated()) {
        v.COLIIIOLD_M = v.COLIII_M;
        v.STEP_START_COPIED = true;
    }
    // When the model runs alone, the concentrations read at set-up hold for the whole run.
    if (!DKTCOMP) return;
    const DKTKRVSALT_T& x = dktkrvsalt();
    const postvdx::PVDXSELECT_T& sel = postvdx::pvdxselect();
    // Cleared for all units first, so one without a salt record infiltrates water with no salt.
    v.CONINF_M.fill(0.0f);
    for (int r = 1; r <= x.NSALTREC; ++r) {
        const int n = x.SVATSALT_K(r);
        if (n > sel.NSVATMAX_P || n < 1 || sel.ME(n) < 1) continue;
        const int k = sel.ME(n);
        const float s = x.SALTSW_K(r);
        // Missing salt (-9999) and other negative values become 0, and so does NaN, which fails
        // the comparison; 0.8 passes unchanged.
        const float conc = s >= 0.0f ? s : 0.0f;
        v.CONINF_M(k) = conc;
        v.CONIRR_M(k) = conc;
    }
}

}  // namespace dekanto
