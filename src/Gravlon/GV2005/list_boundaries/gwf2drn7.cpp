// Drain package: header, options and parameter definitions, stress-period
// lists, subsystems and the check against river stages, drain terms, budget
// and the per-grid records.
#include "gwf2drn7.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "grid_store.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2bnd_loop.hpp"
#include "vdfmodule.hpp"
#include "gwf2met1.hpp"
#include "gwf2riv7.hpp"
#include "listing_out.hpp"
#include "lmt7_bnd.hpp"
#include "parutl7.hpp"
#include "utl7.hpp"
#include "utl7_list.hpp"
#include "vuv7mpiutl.hpp"

namespace gwf2drn7 {
const char* const kBudLabel = "          DRAINS";
}  // namespace gwf2drn7

namespace {

using GWFDRNMODULE::GWFDRNMODULE_DATA;
using bnd::iw;

// The store is tied to GWFDRNMODULE::g, the pointer through which the phase routines reach their
// data. They call SGWF2DRN7PNT first, so that g stands for the requested grid before the list is
// read or changed.
grid_store::GridStore<GWFDRNMODULE_DATA> drn_records{GWFDRNMODULE::g};

const std::string kDrnPeriodLabel = "DRAIN NO.  LAYER   ROW   COL     DRAIN EL.  CONDUCTANCE";
const std::string kDrnParamLabel = "DRAIN NO.  LAYER   ROW   COL     DRAIN EL.  STRESS FACTOR";

// Values of a drain: 1-3 the cell, 4 elevation, 5 conductance, 6.. the
// auxiliary values, the last one the rate of the last budget.
constexpr int kDrnElev = 4;
constexpr int kDrnCond = 5;
constexpr int kDrnFirstAux = 6;

// Level of the river check where no reach lies.
constexpr float kNoRiver = -999.99f;

// First and last scaled column are both the conductance, so a parameter value multiplies that
// column alone and a drain's elevation stays as listed.
const bnd::ListInput kDrnInput{.pack = "DRN",
                            .ptype = "DRN",
                            .reuse_message = "REUSING NON-PARAMETER DRAINS FROM LAST STRESS PERIOD",
                            .counted = "DRAINS",
                            .cap_name = "MXACTD",
                            .period_label = kDrnPeriodLabel,
                            .activation_label = kDrnPeriodLabel,
                            .first_scaled = kDrnCond,
                            .last_scaled = kDrnCond,
                            .param_label = kDrnParamLabel,
                            .parameters_text = " Drain parameters"};

// Six columns are not auxiliary: layer, row, column, elevation, conductance and the stored rate.
// With NDRNCOL = 8 there are 2 auxiliary values, in columns 6 and 7, and the rate is in column 8.
int aux_count(const GWFDRNMODULE_DATA& D) { return D.NDRNCOL - 6; }

// The span covers the whole name array, whether or not every name is in use, so callers pass
// aux_count along with it. It is a view into the record and must not outlive it.
std::span<const std::string> aux_names(const GWFDRNMODULE_DATA& D) {
    return std::span<const std::string>(D.DRNAUXNAM.data(), D.DRNAUXNAM.size());
}

// A drain that the river check switched off for the period.
inline bool switched_off(const GWFDRNMODULE_DATA& D, int l) { return D.ICONCHK == 1 && D.DRNLIST(kDrnCond, l) <= 0.0f; }

// A drain takes water from its cell while the head stands above its
// elevation; the river check may have taken it out of service.
struct DrainTerm {
    const GWFDRNMODULE_DATA& D;
    static constexpr bool kOutflowOnly = true;
    bool out_of_service(int l) const { return switched_off(D, l); }
    bnd::Coef coef(int l, double h) const {
        const float el = D.DRNLIST(kDrnElev, l);
        const float c = D.DRNLIST(kDrnCond, l);
        // The pair is the factor on the head and the constant part. With elevation 10, conductance
        // 2 and head 12 it is {2, 20}, and rate() gives 20 - 2 * 12 = -4, negative because water
        // leaves the cell.
        if (h > static_cast<double>(el)) return {c, c * el};
        return {};
    }
    double rate(int l, double h) const {
        const float el = D.DRNLIST(kDrnElev, l);
        const float c = D.DRNLIST(kDrnCond, l);
        // The comparison and the float product c * el match those in coef(), so the budget
        // switches at the same head and uses the same constant part as the equations. A head
        // exactly at the elevation gives no flow.
        if (h > static_cast<double>(el)) return static_cast<double>(c * el) - static_cast<double>(c) * h;
        return 0.0;
    }
};

// With variable density a drain acts while its cell's own-fluid head stands
// above the drain elevation, which enters the equation as a freshwater head
// at its DRNBELEV elevation (the cell centre without one), and removes the
// cell's water by mass.
struct DrainDensityTerm {
    const GWFDRNMODULE_DATA& D;
    const VDFMODULE::VDFMODULE_DATA& V;
    // Column of DRNBELEV in the list; a value of 0 or less makes terms() use the cell centre
    // instead.
    int bcol;
    static constexpr bool kOutflowOnly = true;
    bool out_of_service(int l) const { return switched_off(D, l); }
    // Mass coefficient and right side of an acting drain (false: it does
    // not act at head h).
    bool terms(int l, double h, float& cr, double& hfd_term) const {
        const bnd::Cell c = bnd::cell_of(D.DRNLIST, l);
        const float rho = V.DENSE(c.j, c.i, c.k);
        const float zc = V.ZCELL(c.j, c.i, c.k);
        const float el = D.DRNLIST(kDrnElev, l);
        // The head h comes in as a freshwater head and is converted to the cell's own fluid first,
        // because the listed elevation is compared with the water level in that fluid.
        if (!(static_cast<double>(VDFMODULE::SALTHEAD(h, rho, zc)) > static_cast<double>(el))) return false;
        const float belev = bcol > 0 ? D.DRNLIST(bcol, l) : zc;
        const float hfd = VDFMODULE::FEHEAD(el, rho, belev);
        cr = D.DRNLIST(kDrnCond, l) * rho;
        // The second part moves the drain head from belev to the cell centre. With density 1025,
        // reference density 1000 and zc - belev = 2, it subtracts 0.025 * 2 = 0.05; it vanishes
        // when belev is the cell centre or the density equals the reference.
        hfd_term = static_cast<double>(hfd) - static_cast<double>((rho - V.DENSEREF) / V.DENSEREF) * (zc - belev);
        return true;
    }
    bnd::Coef coef(int l, double h) const {
        float cr = 0.0f;
        double t = 0.0;
        if (!terms(l, h, cr, t)) return {};
        return {cr, static_cast<float>(static_cast<double>(cr) * t)};
    }
    bnd::Flow flow(int l, double h) const {
        float cr = 0.0f;
        double t = 0.0;
        if (!terms(l, h, cr, t)) return {};
        const bnd::Cell c = bnd::cell_of(D.DRNLIST, l);
        const double m = static_cast<double>(cr) * (t - h);
        // cr already contains the density, so m is a mass rate; dividing by the cell's density
        // gives the volume rate that goes first in the pair.
        return {m / static_cast<double>(V.DENSE(c.j, c.i, c.k)), m};
    }
};

DrainDensityTerm drain_density_term(const GWFDRNMODULE_DATA& D) {
    // VDFMODULE::g is dereferenced here, so the density data must be set before either VDF2
    // routine runs. The DRNBELEV column is looked up afresh for the grid that is current at the
    // call.
    return {D, *VDFMODULE::g, bnd::density_column(aux_names(D), aux_count(D), "DRNBELEV", kDrnFirstAux)};
}

// Switches off every drain lying in a row and column where a reach of the
// grid's river list has a higher stage, and on again every other drain.
void river_check(const GLOBAL::GLOBAL_DATA& G, GWFDRNMODULE_DATA& D, int igrid, int iout) {
    const auto ncol = static_cast<std::size_t>(G.NUMCOL);
    // One level for each row and column, with no layer: a river reach in any layer can switch off
    // a drain in any other layer of the same column of cells.
    std::vector<float> stage(ncol * static_cast<std::size_t>(G.NUMROW), kNoRiver);
    gwf2riv7::raise_to_stages(igrid, stage, G.NUMCOL, G.NUMROW);
    int ncorr = 0;
    for (int l = 1; l <= D.NDRNACT; ++l) {
        float& c = D.DRNLIST(kDrnCond, l);
        // A list reused from the last period still carries the minus signs of the previous check.
        // Taking the magnitude first puts those drains back in service before they are tested
        // again.
        c = std::fabs(c);
        // Zero-based position, row by row: with 10 columns, row 2 and column 3 give (2 - 1) * 10 +
        // (3 - 1) = 12.
        const std::size_t at = static_cast<std::size_t>(bnd::cell_index(D.DRNLIST(2, l)) - 1) * ncol +
                               static_cast<std::size_t>(bnd::cell_index(D.DRNLIST(3, l)) - 1);
        if (stage[at] > D.DRNLIST(kDrnElev, l)) {
            // The minus sign is the mark that switched_off() looks for, and the magnitude survives
            // it: 5 becomes -5 and returns to 5 at the next check. A stage equal to the drain
            // elevation leaves the drain on.
            c = -c;
            ++ncorr;
        }
    }
    listing_out::line(iout, "Corrections caused by higher waterlevel in RIV package");
    listing_out::line(iout, " No. of corrections " + iw(ncorr, 8));
}

const bnd::BudgetWords kDrnBudget{gwf2drn7::kBudLabel, "DRAIN", "   RATE ", "GWF2DRN7BD"};

}  // namespace

void SGWF2DRN7PSV(int IGRID) { drn_records.save(IGRID); }

void SGWF2DRN7PNT(int IGRID) { drn_records.point(IGRID); }

void GWF2DRN7DA(int IGRID) {
    SGWF2DRN7PNT(IGRID);
    drn_records.release(IGRID);
}

void GWF2DRN7AR(int IN, int IGRID) {
    const auto& G = *GLOBAL::g;
    const int IOUT = G.IOUT;
    auto& D = drn_records.fresh(IGRID);

    listing_out::line(IOUT, "");
    listing_out::line(IOUT, " DRN -- DRAIN PACKAGE, VERSION 7, INPUT READ FROM UNIT " + iw(IN, 4));

    D.NDRNACT = 0;
    D.NDRNLST = 0;
    D.IDSUBCOL = 0;
    D.ICONCHK = 0;
    D.NDRNSUB = 0;

    std::array<int, 2> head{0, 0};
    bnd::Header hdr = bnd::read_header(IN, IOUT, G.IFREE, head);
    D.NDRNPAR = hdr.npar;
    const int MXACTD = head[0];
    D.IDRNBUD = head[1];
    listing_out::line(IOUT, " MAXIMUM OF " + iw(MXACTD, 8) + " ACTIVE DRAINS AT ONE TIME");
    bnd::report_budget_flag(IOUT, D.IDRNBUD, IN, "IDRNCB");

    D.DRNAUXNAM = bnd::blank_aux_names();
    D.IDRNPRT = 1;
    std::string dsubsys;
    bool want_subsys = false;
    bnd::OptionWords words;
    words.aux_message = "AUXILIARY DRAIN VARIABLE: ";
    words.noprint_message = "LISTS OF DRAIN CELLS WILL NOT BE PRINTED";
    words.own = [&](const std::string& word, std::string& ln, int& col) {
        if (word == "DSUBSYS") {
            // Only the name is kept here. It is matched to a column after all options are read,
            // since the auxiliary variable it names may come later on the line.
            dsubsys = bnd::next_name(ln, col, IOUT, IN);
            want_subsys = true;
        } else if (word == "ICONCHK") {
            D.ICONCHK = 1;
            listing_out::line(IOUT, " ICONCHK ACTIVE");
        } else {
            // False tells the option reader that the word is not one of this package's own.
            return false;
        }
        return true;
    };
    const bnd::OptionResult opts = bnd::read_options(hdr.line, hdr.lloc, IOUT, IN, words, D.DRNAUXNAM);
    if (opts.noprint) D.IDRNPRT = 0;

    if (want_subsys) {
        // The offset of 5 counts the columns ahead of the auxiliary values, so the first auxiliary
        // name stands for column 6.
        D.IDSUBCOL = bnd::aux_option_column(D.DRNAUXNAM, opts.naux, dsubsys, "DSUBSYS",
                                            " used for sub-system indices.", kDrnFirstAux - 1, IOUT);
    }

    D.NDRNCOL = 6 + opts.naux;
    D.NDRNCAP = bnd::list_capacity(IOUT, IN, MXACTD, hdr.mxpar, D.NDRNCOL);
    // Period entries use slots 1 to MXACTD and parameter entries the slots behind them: with
    // MXACTD = 100, the parameters start at slot 101.
    D.IDRNPAR1 = MXACTD + 1;
    // The list can be sized only now, as its width depends on the number of auxiliary names, and
    // read_parameters needs it in place.
    D.DRNLIST.allocate(D.NDRNCOL, D.NDRNCAP);

    const bnd::PeriodSlots slots{D.DRNLIST, D.NDRNCOL, D.NDRNCAP, MXACTD, 
                                 D.DRNAUXNAM, opts.naux, D.IDRNPRT, D.DRNSUBID};
    bnd::read_parameters(kDrnInput, G, IN, IOUT, D.NDRNPAR, slots);

    SGWF2DRN7PSV(IGRID);
}

void GWF2DRN7RP(int IN, int IGRID, int INRIV) {
    SGWF2DRN7PNT(IGRID);
    const auto& G = *GLOBAL::g;
    auto& D = *GWFDRNMODULE::g;
    const int IOUT = G.IOUT;
    // MXACTD is not stored in the record; it is recovered as IDRNPAR1 - 1.
    bnd::PeriodSlots slots{D.DRNLIST, D.NDRNCOL, D.NDRNCAP, D.IDRNPAR1 - 1,
                           D.DRNAUXNAM, aux_count(D), D.IDRNPRT, D.DRNSUBID, D.IDSUBCOL};
    bnd::read_period(kDrnInput, G, IN, IOUT, D.NDRNPAR > 0, slots, D.NDRNLST, D.NDRNACT);
    // A derived list may have grown the list for this period's entries.
    D.IDRNPAR1 = slots.maxact + 1;
    // Both limits are written back from slots because read_period may change them there; the next
    // period builds its slots from the record.
    D.NDRNCAP = slots.ncap;

    // The elevations as the period input leaves them: the data-exchange
    // package never lowers a drain below them.
    if (!D.DRNELEVIN.allocated() || D.DRNELEVIN.size() <= D.NDRNACT) {
        D.DRNELEVIN.deallocate();
        D.DRNELEVIN.allocate(D.NDRNACT);
    }
    for (int l = 1; l <= D.NDRNACT; ++l) D.DRNELEVIN(l) = D.DRNLIST(kDrnElev, l);

    listing_out::line(IOUT, "");
    listing_out::line(IOUT, " " + iw(D.NDRNACT, 8) + " DRAINS");

    // Every drain belongs to exactly one subsystem, whatever its number.
    USUBSCNT(D.DRNLIST, D.NDRNCOL, D.NDRNACT, D.IDSUBCOL, D.NDRNSUB);
    // The subsystem count from the call above is an input here, so the two calls must stay in this
    // order.
    USUBSIDX(D.DRNLIST, D.NDRNCOL, D.NDRNACT, D.IDSUBCOL, D.DRNSUBIDX, D.NDRNSUB, D.DRNSUBID);
    if (GWFMETMODULE::g != nullptr) GWFMETMODULE::g->NDRNSUB = D.NDRNSUB;

    // The check needs the final list, with activated parameter drains included, and the river
    // stages of this period, so the river's list must be read before this routine runs.
    if (D.ICONCHK == 1 && INRIV > 0) river_check(G, D, IGRID, IOUT);

    SGWF2DRN7PSV(IGRID);
}

void GWF2DRN7FM(int IGRID) {
    SGWF2DRN7PNT(IGRID);
    const auto& D = *GWFDRNMODULE::g;
    bnd::formulate(*GLOBAL::g, D.DRNLIST, D.NDRNACT, DrainTerm{D});
}

void GWF2DRN7BD(int KSTP, int KPER, int IGRID) {
    SGWF2DRN7PNT(IGRID);
    auto& D = *GWFDRNMODULE::g;
    // Without a DSUBSYS column the subsystem label is empty.
    const bnd::Subsystems subs{D.NDRNSUB, &D.DRNSUBIDX, &D.DRNSUBID, D.IDSUBCOL == 0 ? "" : "       DRAINS"};
    const bnd::ListState list{D.DRNLIST, D.IDRNBUD, D.NDRNCOL, D.NDRNACT, aux_names(D), aux_count(D), kDrnFirstAux};
    bnd::budget(*GLOBAL::g, *GWFBASMODULE::g, kDrnBudget, list, DrainTerm{D}, KSTP, KPER, &subs);
}

bool gwf2drn7::acts_on(const GLOBAL::GLOBAL_DATA& /*G*/, int igrid, int k, int i, int j, int /*ib*/) {
    // A grid without a drain record gives null, which means no drain acts on the cell.
    const GWFDRNMODULE_DATA* D = drn_records.find(igrid);
    return D != nullptr && bnd::lists_cell(D->DRNLIST, D->NDRNACT, k, i, j);
}

flow_obs::BoundaryList GWF2DRN7OBS(int IGRID) {
    const GWFDRNMODULE_DATA* D = drn_records.find(IGRID);
    if (D == nullptr) return {};
    return {&D->DRNLIST, D->NDRNACT, D->NDRNCOL, 4};
}

lmt7::BoundaryGroup LMT7DRN7(int IGRID) {
    SGWF2DRN7PNT(IGRID);
    const auto& D = *GWFDRNMODULE::g;
    return lmt7::list_group("DRN", lmt7::list_entries(D.DRNLIST, D.NDRNACT, [&](int l, double h) {
                         const float el = D.DRNLIST(4, l), c = D.DRNLIST(5, l);
                         return h > el ? static_cast<float>(static_cast<double>(c * el) - c * h) : 0.0f;
                     }));
}

void VDF2DRN7FM(int IGRID) {
    SGWF2DRN7PNT(IGRID);
    const auto& D = *GWFDRNMODULE::g;
    // The loop and the list are those of GWF2DRN7FM; only the term that supplies the coefficients
    // differs.
    bnd::formulate(*GLOBAL::g, D.DRNLIST, D.NDRNACT, drain_density_term(D));
}

void VDF2DRN7BD(int KSTP, int KPER, int IGRID) {
    SGWF2DRN7PNT(IGRID);
    auto& D = *GWFDRNMODULE::g;
    const bnd::Subsystems subs{D.NDRNSUB, &D.DRNSUBIDX, &D.DRNSUBID, D.IDSUBCOL == 0 ? "" : "       DRAINS"};
    const bnd::ListState list{D.DRNLIST, D.IDRNBUD, D.NDRNCOL, D.NDRNACT, aux_names(D), aux_count(D), kDrnFirstAux};
    bnd::budget(*GLOBAL::g, *GWFBASMODULE::g, kDrnBudget, list, drain_density_term(D), KSTP, KPER, &subs);
}

namespace {

// The level functions below take no grid number and work on whichever record g points at when they
// are called. Pointing to another grid redirects them, so the wanted grid must be current at each
// use.
const GWFDRNMODULE::GWFDRNMODULE_DATA& drn_current() { return *GWFDRNMODULE::g; }

void drn_level_cell(int e, int& col, int& row) {
    col = static_cast<int>(drn_current().DRNLIST(3, e));
    row = static_cast<int>(drn_current().DRNLIST(2, e));
}
// Valid only when IDSUBCOL is above 0, which the subsystems flag of the returned Levels reports.
int drn_level_subsystem(int e) { return static_cast<int>(drn_current().DRNLIST(drn_current().IDSUBCOL, e)); }
float drn_level(int e) { return drn_current().DRNLIST(4, e); }
float drn_level_floor(int e) { return drn_current().DRNELEVIN(e); }
// Overwrites the elevation that the drain terms use from then on; DRNELEVIN is not touched, so the
// floor stays put.
void drn_set_level(int e, float v) { GWFDRNMODULE::g->DRNLIST(4, e) = v; }

}  // namespace

sw_levels::Levels GWF2DRN7LEVELS(int IGRID) {
    SGWF2DRN7PNT(IGRID);
    sw_levels::Levels v;
    v.kind = sw_levels::Kind::Drain;
    const GWFDRNMODULE_DATA* D = GWFDRNMODULE::g;
    // With no record the result carries just its kind, and none of the functions is set.
    if (D == nullptr) return v;
    v.present = true;
    v.count = D->NDRNACT;
    v.capacity = D->NDRNCAP;
    v.subsystems = D->IDSUBCOL > 0;
    v.cell = drn_level_cell;
    v.subsystem = drn_level_subsystem;
    v.level = drn_level;
    v.floor = drn_level_floor;
    v.set_level = drn_set_level;
    return v;
}
