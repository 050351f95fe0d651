// River package: header, options and parameter definitions, stress-period
// lists and subsystems, leakage terms, budget and the per-grid records.
#include "gwf2riv7.hpp"

#include <cmath>
#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "grid_store.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2bnd_loop.hpp"
#include "vesk_stop.hpp"
#include "vdfmodule.hpp"
#include "gwf2met1.hpp"
#include "gwf2vsg.hpp"
#include "listing_out.hpp"
#include "lmt7_bnd.hpp"
#include "parutl7.hpp"
#include "utl7.hpp"
#include "utl7_list.hpp"
#include "vuv7mpiutl.hpp"

namespace gwf2riv7 {
const char* const kBudLabel = "   RIVER LEAKAGE";
}  // namespace gwf2riv7

namespace {

using GWFRIVMODULE::GWFRIVMODULE_DATA;
using bnd::iw;

// Holds one record per grid and is tied to GWFRIVMODULE::g, so pointing a grid redirects all code
// that works through g. Code that must leave the current grid alone looks its record up with find
// instead.
grid_store::GridStore<GWFRIVMODULE_DATA> riv_records{GWFRIVMODULE::g};

const std::string kRivPeriodLabel = "REACH NO.  LAYER   ROW   COL     STAGE      CONDUCTANCE     BOTTOM EL.";
// In a parameter definition the fifth value is a factor still to be scaled, not a finished
// conductance, hence the separate heading.
const std::string kRivParamLabel = "REACH NO.  LAYER   ROW   COL     STAGE    STRESS FACTOR     BOTTOM EL.";

// Values of a reach: 1-3 the cell, 4 stage, 5 conductance, 6 bottom, 7.. the
// auxiliary values, the last one the rate of the last budget.
constexpr int kStage = 4;
constexpr int kRivCond = 5;
constexpr int kBottom = 6;
constexpr int kRivFirstAux = 7;
// Column of an option whose auxiliary name has not been looked up yet.
constexpr int kPending = 999;

// first_scaled and last_scaled both name the conductance, so a parameter scales value 5 alone and
// leaves stage and bottom as entered.
const bnd::ListInput kRivInput{.pack = "RIV",
                            .ptype = "RIV",
                            .reuse_message = "REUSING NON-PARAMETER RIVER REACHES FROM LAST STRESS PERIOD",
                            .counted = "REACHES",
                            .cap_name = "MXACTR",
                            .period_label = kRivPeriodLabel,
                            .activation_label = kRivPeriodLabel,
                            .first_scaled = kRivCond,
                            .last_scaled = kRivCond,
                            .param_label = kRivParamLabel,
                            .parameters_text = " River parameters"};

// Inverse of the sizing in GWF2RIV7AR: six values are fixed and one is the budget rate. With
// NRIVCOL 9 there are two auxiliary values, numbers 7 and 8, and the rate is number 9.
int aux_count(const GWFRIVMODULE_DATA& D) { return D.NRIVCOL - 7; }

// The view covers the whole stored table, whatever the number of names in use, so callers pass
// aux_count beside it. It borrows the record's storage and must not outlive the record.
std::span<const std::string> aux_names(const GWFRIVMODULE_DATA& D) {
    return std::span<const std::string>(D.RIVAUXNAM.data(), D.RIVAUXNAM.size());
}

// Effective conductance: the infiltration factor applies while the head is
// not above the stage (the river loses water to the aquifer).
inline float effective_conductance(const GWFRIVMODULE_DATA& D, int l, double h) {
    const float c = D.RIVLIST(kRivCond, l);
    // The column test comes first because IRFACTCOL is 0 without RFACT and is then no list value.
    // With conductance 10, factor 0.5 and stage 5, a head of 4 gives 5 and a head of 6 gives 10.
    if (D.IRFACTCOL > 0 && h <= static_cast<double>(D.RIVLIST(kStage, l))) return c * D.RIVLIST(D.IRFACTCOL, l);
    return c;
}

// Leakage between a reach and its cell: head-dependent while the head stands
// above the riverbed bottom, fixed by the bottom below it.
struct RiverTerm {
    const GWFRIVMODULE_DATA& D;
    // Returns the pair (a, b) of an inflow b - a * h. With stage 10, bottom 8 and conductance 2, a
    // head of 9 gives (2, 20), an inflow of 2; a head of 7 gives (0, 4). Both forms yield 4 at the
    // bottom itself, so the inflow does not jump there.
    bnd::Coef coef(int l, double h) const {
        const float s = D.RIVLIST(kStage, l);
        const float b = D.RIVLIST(kBottom, l);
        const float ce = effective_conductance(D, l, h);
        if (h > static_cast<double>(b)) return {ce, ce * s};
        return {0.0f, ce * (s - b)};
    }
    // Gives the same inflow as coef, positive into the cell, plus the reach's correction flux,
    // which coef leaves out. A change to the leakage formula has to be made in both, or the budget
    // no longer matches the equations.
    double rate(int l, double h) const {
        const float s = D.RIVLIST(kStage, l);
        const float b = D.RIVLIST(kBottom, l);
        const float ce = effective_conductance(D, l, h);
        float c = 0.0f;
        // Slots count from 1 and the span from 0, hence l - 1 below. A span shorter than the list
        // leaves the remaining reaches uncorrected instead of being read past its end.
        if (D.IRIVCORR == 1 && static_cast<std::size_t>(l) <= gwf2riv7::correction_flux.size()) {
            const float v = gwf2riv7::correction_flux[static_cast<std::size_t>(l - 1)];
            // The no-data value is compared exactly, so it must arrive bit for bit as kNoData; any
            // other number counts as a flux.
            if (v != gwf2riv7::kNoData) c = v;
        }
        if (h <= static_cast<double>(b)) return static_cast<double>(ce * (s - b) + c);
        // The product s * ce is formed in single precision, as in coef, and only then widened; the
        // head part is taken in double.
        return static_cast<double>(s * ce) - static_cast<double>(ce) * h + static_cast<double>(c);
    }
};

// With variable density the stage is a head in the river's own water
// (RIVDEN, the cell's density without one), turned into a freshwater head;
// the flow carries a buoyancy part from the average of the two densities,
// and the water that moves the density of the side it comes from, chosen by
// the flow's own sign for the equations and the budget alike.
struct RiverDensityTerm {
    const GWFRIVMODULE_DATA& D;
    const VDFMODULE::VDFMODULE_DATA& V;
    int dcol;
    struct Parts {
        double cond = 0.0;   // conductance
        double drive = 0.0;  // freshwater head difference driving the flow (connected reach)
        double fixed = 0.0;  // fixed driving head below the bottom
        double rhs = 0.0;    // head on the right side (connected reach)
        float rho = 0.0f;    // density of the water that moves
        bool connected = false;
    };
    // Works out everything coef and flow need from one head, so both choose the same branch and
    // the same density. Heads are compared at the riverbed bottom, while h belongs to the
    // elevation ZCELL of the cell.
    Parts parts(int l, double h) const {
        const bnd::Cell c = bnd::cell_of(D.RIVLIST, l);
        const float r0 = V.DENSEREF;
        const float rc = V.DENSE(c.j, c.i, c.k);
        const float zc = V.ZCELL(c.j, c.i, c.k);
        const float rr = dcol > 0 ? D.RIVLIST(dcol, l) : rc;
        const float ra = (rr + rc) * 0.5f;
        const float zb = D.RIVLIST(kBottom, l);
        const float d = std::fabs(zb - zc);
        float cond = D.RIVLIST(kRivCond, l);
        const double hr = VDFMODULE::FEHEAD(D.RIVLIST(kStage, l), rr, zb + d);
        const double hs = VDFMODULE::SALTHEAD(h, rc, zc);
        // Moves the cell's freshwater head from ZCELL to the riverbed bottom. With densities 1025
        // and 1000, ZCELL 0 and bottom 4, the shift is 0.025 * (0 - 4) = -0.1.
        const double hc = h + static_cast<double>((rc - r0) / r0 * (zc - zb));
        if (D.IRFACTCOL > 0 && hr >= hs) cond *= D.RIVLIST(D.IRFACTCOL, l);
        Parts p;
        p.cond = cond;
        const double buoy = static_cast<double>((ra - r0) / r0 * d);
        if (hs > static_cast<double>(zb)) {
            p.connected = true;
            p.drive = (hr - hc) + buoy;
            // A negative drive means water leaves the cell for the river and carries the cell's
            // density; otherwise river water moves at its own density.
            p.rho = p.drive < 0.0 ? rc : rr;
            // This is drive with h taken out: rhs - h equals drive. That lets coef put the head
            // part on the left side of the equation and still describe the same flow as flow().
            p.rhs = hr - static_cast<double>((rc - r0) / r0 * (zc - zb)) + buoy;
        } else {
            // Below the bottom the river can only lose water in this model of the bed, so the
            // river's density applies and the drive no longer depends on the cell's head.
            p.rho = rr;
            p.fixed = (hr - zb) + static_cast<double>((rr - r0) / r0 * d);
        }
        return p;
    }
    // Conductance times density turns the volume terms into mass terms; the pair is otherwise used
    // as in RiverTerm.
    bnd::Coef coef(int l, double h) const {
        const Parts p = parts(l, h);
        const double cr = p.cond * static_cast<double>(p.rho);
        if (p.connected) return {static_cast<float>(cr), static_cast<float>(cr * p.rhs)};
        return {0.0f, static_cast<float>(cr * p.fixed)};
    }
    // Returns volume first, then mass. The volume is found by dividing by rho, so a density of
    // zero must not reach this point.
    bnd::Flow flow(int l, double h) const {
        const Parts p = parts(l, h);
        const double m = p.cond * static_cast<double>(p.rho) * (p.connected ? p.drive : p.fixed);
        return {m / static_cast<double>(p.rho), m};
    }
};

// Refuses correction fluxes, finds the RIVDEN column and checks the densities before it builds the
// term. It runs on each formulate and budget call, so values read for a new period are covered.
// The term only refers to the river and density records, so it must not outlive them.
RiverDensityTerm river_density_term(const GWFRIVMODULE_DATA& D) {
    // Exchange fluxes per reach have no density of their own: a run that
    // sets them cannot weigh them.
    if (D.IRIVCORR == 1) {
        // An array filled with no-data values alone passes; the first real flux stops the run.
        for (const float v : gwf2riv7::correction_flux) {
            if (v == gwf2riv7::kNoData) continue;
            const std::string msg = "EXCHANGE FLUXES PER RIVER REACH CANNOT BE APPLIED WITH VARIABLE DENSITY (VDF)";
            if (GLOBAL::g != nullptr) listing_out::line(GLOBAL::g->IOUT, " " + msg);
            vesk::stop(1, msg);
        }
    }
    const int col = bnd::density_column(aux_names(D), aux_count(D), "RIVDEN", 7);
    bnd::check_densities(D.RIVLIST, D.NRIVACT, col, GLOBAL::g->IPKUNIT(M_GV2005_IU::IURIV), "RIVDEN");
    return {D, *VDFMODULE::g, col};
}

const bnd::BudgetWords kRivBudget{gwf2riv7::kBudLabel, "REACH", "   RATE", "GWF2RIV7BD"};

}  // namespace

void SGWF2RIV7PSV(int IGRID) { riv_records.save(IGRID); }

void SGWF2RIV7PNT(int IGRID) { riv_records.point(IGRID); }

void GWF2RIV7DA(int IGRID) {
    SGWF2RIV7PNT(IGRID);
    // riverbed holds the address of this record's RIVSFT, so it is cleared before the record is
    // released; otherwise it would be left pointing at storage that is gone.
    ZOR_VSGVAR::riverbed = {};
    riv_records.release(IGRID);
}

// Reads the unit strictly in file order: header, options, the two SFT planes if asked for, then
// the parameter definitions. The list can only be sized after the options, since each auxiliary
// name adds a value per reach.
void GWF2RIV7AR(int IN, int IGRID) {
    const auto& G = *GLOBAL::g;
    const int IOUT = G.IOUT;
    auto& D = riv_records.fresh(IGRID);

    listing_out::line(IOUT, "");
    listing_out::line(IOUT, " RIV -- RIVER PACKAGE, VERSION 7, INPUT READ FROM UNIT " + iw(IN, 4));
    listing_out::line(IOUT, " RIV7 OPTIONS: INFILTRATION FACTORS, SUBSYSTEMS, CONCENTRATIONS");

    D.NRIVACT = 0;
    D.NRIVLST = 0;
    D.IRFACTCOL = 0;
    D.IRSUBCOL = 0;
    D.IRCONCCOL = 0;
    D.IRIZOLT = 0;
    D.ISFT = 0;
    D.IRIVCORR = 0;
    D.NRIVSUB = 0;

    std::array<int, 2> head{0, 0};
    bnd::Header hdr = bnd::read_header(IN, IOUT, G.IFREE, head);
    D.NRIVPAR = hdr.npar;
    const int MXACTR = head[0];
    D.IRIVBUD = head[1];
    listing_out::line(IOUT, " MAXIMUM OF " + iw(MXACTR, 6) + " ACTIVE RIVER REACHES AT ONE TIME");
    bnd::report_budget_flag(IOUT, D.IRIVBUD, IN, "IRIVCB");

    D.RIVAUXNAM = bnd::blank_aux_names();
    D.IRIVPRT = 1;
    std::string rfact;
    std::string rsubsys;
    std::string rconc;
    bnd::OptionWords words;
    words.aux_message = "AUXILIARY RIVER VARIABLE: ";
    words.noprint_message = "LISTS OF RIVER CELLS WILL NOT BE PRINTED";
    // Returns true for a word the river package takes itself and false for one it does not know.
    // The three naming options only note the name and mark the column as pending.
    words.own = [&](const std::string& word, std::string& ln, int& col) {
        if (word == "RFACT") {
            rfact = bnd::next_name(ln, col, IOUT, IN);
            D.IRFACTCOL = kPending;
        } else if (word == "RSUBSYS") {
            rsubsys = bnd::next_name(ln, col, IOUT, IN);
            D.IRSUBCOL = kPending;
        } else if (word == "RCONC") {
            rconc = bnd::next_name(ln, col, IOUT, IN);
            D.IRCONCCOL = kPending;
        } else if (word == "RIZOLT") {
            D.IRIZOLT = 1;
            listing_out::line(IOUT, " RIZOLT ACTIVE");
        } else if (word == "SFT") {
            D.ISFT = 1;
            listing_out::line(IOUT, " SFT ACTIVE");
        } else {
            return false;
        }
        return true;
    };
    const bnd::OptionResult opts = bnd::read_options(hdr.line, hdr.lloc, IOUT, IN, words, D.RIVAUXNAM);
    if (opts.noprint) D.IRIVPRT = 0;

    // The options may name auxiliary variables declared after them, so the
    // columns are looked up once the whole line is read.
    if (D.IRFACTCOL != 0) {
        // Six values stand before the auxiliary ones, so the second auxiliary name leads to list
        // value 8. This replaces kPending, which must not survive as a column number.
        D.IRFACTCOL = bnd::aux_option_column(D.RIVAUXNAM, opts.naux, rfact, "RFACT", " used as infiltration factor.",
                                             kRivFirstAux - 1, IOUT);
    }
    if (D.IRSUBCOL != 0) {
        D.IRSUBCOL = bnd::aux_option_column(D.RIVAUXNAM, opts.naux, rsubsys, "RSUBSYS",
                                            " used for sub-system indices.", kRivFirstAux - 1, IOUT);
    }
    if (D.IRCONCCOL != 0) {
        D.IRCONCCOL = bnd::aux_option_column(D.RIVAUXNAM, opts.naux, rconc, "rconc",
                                             " used as chloride concentration.", kRivFirstAux - 1, IOUT);
    }
    if (D.ISFT != 0) {
        D.RIVSFT.allocate(G.NUMCOL, G.NUMROW, 2);
        U2DREL(utl7::layer(D.RIVSFT, 1), "sft stream flow thick.  ", G.NUMROW, G.NUMCOL, 1, IN, IOUT);
        U2DREL(utl7::layer(D.RIVSFT, 2), "sft permeability        ", G.NUMROW, G.NUMCOL, 1, IN, IOUT);
    } else {
        // A one-element array keeps RIVSFT allocated without SFT, so the pointer stored in
        // riverbed below still refers to an existing array.
        D.RIVSFT.allocate(1, 1, 1);
    }
    // River-segment files that a list names (the list readers grid them)
    // take their conductances by these choices.
    ZOR_VSGVAR::riverbed = {D.IRIZOLT, D.ISFT, &D.RIVSFT};

    D.NRIVCOL = 7 + opts.naux;
    D.NRIVCAP = bnd::list_capacity(IOUT, IN, MXACTR, hdr.mxpar, D.NRIVCOL);
    // Period reaches use slots 1 to MXACTR and parameter definitions follow. With MXACTR 100 the
    // first definition sits in slot 101.
    D.IRIVPAR1 = MXACTR + 1;
    D.RIVLIST.allocate(D.NRIVCOL, D.NRIVCAP);

    const bnd::PeriodSlots slots{D.RIVLIST, D.NRIVCOL, D.NRIVCAP, MXACTR, 
                                 D.RIVAUXNAM, opts.naux, D.IRIVPRT, D.RIVSUBID};
    bnd::read_parameters(kRivInput, G, IN, IOUT, D.NRIVPAR, slots);

    SGWF2RIV7PSV(IGRID);
}

void GWF2RIV7RP(int IN, int IGRID) {
    SGWF2RIV7PNT(IGRID);
    const auto& G = *GLOBAL::g;
    auto& D = *GWFRIVMODULE::g;
    const int IOUT = G.IOUT;
    // IRIVPAR1 - 1 gives back the number of period slots. The object is not const because
    // read_period may change its capacities, which are copied back into the record below.
    bnd::PeriodSlots slots{D.RIVLIST, D.NRIVCOL, D.NRIVCAP, D.IRIVPAR1 - 1,
                           D.RIVAUXNAM, aux_count(D), D.IRIVPRT, D.RIVSUBID, D.IRSUBCOL, D.IRFACTCOL};
    bnd::read_period(kRivInput, G, IN, IOUT, D.NRIVPAR > 0, slots, D.NRIVLST, D.NRIVACT);
    // A derived list may have grown the list for this period's entries.
    D.IRIVPAR1 = slots.maxact + 1;
    D.NRIVCAP = slots.ncap;

    listing_out::line(IOUT, "");
    listing_out::line(IOUT, " " + iw(D.NRIVACT, 6) + " RIVER REACHES");

    // Every reach belongs to exactly one subsystem, whatever its number.
    USUBSCNT(D.RIVLIST, D.NRIVCOL, D.NRIVACT, D.IRSUBCOL, D.NRIVSUB);
    // The count must come first, as the index is built for NRIVSUB subsystems. Both need the
    // finished list of the period, so they follow read_period.
    USUBSIDX(D.RIVLIST, D.NRIVCOL, D.NRIVACT, D.IRSUBCOL, D.RIVSUBIDX, D.NRIVSUB, D.RIVSUBID);
    if (GWFMETMODULE::g != nullptr) GWFMETMODULE::g->NRIVSUB = D.NRIVSUB;

    SGWF2RIV7PSV(IGRID);
}

void GWF2RIV7FM(int IGRID) {
    SGWF2RIV7PNT(IGRID);
    const auto& D = *GWFRIVMODULE::g;
    bnd::formulate(*GLOBAL::g, D.RIVLIST, D.NRIVACT, RiverTerm{D});
}

void GWF2RIV7BD(int KSTP, int KPER, int IGRID) {
    SGWF2RIV7PNT(IGRID);
    auto& D = *GWFRIVMODULE::g;
    const bnd::Subsystems subs{D.NRIVSUB, &D.RIVSUBIDX, &D.RIVSUBID, D.IRSUBCOL == 0 ? "" : "RIV LEAKAGE"};
    const bnd::ListState list{D.RIVLIST, D.IRIVBUD, D.NRIVCOL, D.NRIVACT, aux_names(D), aux_count(D), kRivFirstAux};
    bnd::budget(*GLOBAL::g, *GWFBASMODULE::g, kRivBudget, list, RiverTerm{D}, KSTP, KPER, &subs);
}

namespace gwf2riv7 {

// Several reaches in one row and column leave the highest stage, and a plane value already higher
// stays.
void raise_to_stages(int igrid, std::span<float> plane, int ncol, int nrow) {
    const GWFRIVMODULE_DATA* R = riv_records.find(igrid);
    if (R == nullptr) return;
    const auto nc = static_cast<std::size_t>(ncol);
    for (int r = 1; r <= R->NRIVACT; ++r) {
        const int i = bnd::cell_index(R->RIVLIST(2, r));
        const int j = bnd::cell_index(R->RIVLIST(3, r));
        // Reaches outside the plane's rows and columns are skipped, since the offset below would
        // leave the span. The plane runs along the rows: with 10 columns, row 2 and column 3 give
        // offset 12.
        if (i < 1 || i > nrow || j < 1 || j > ncol) continue;
        float& v = plane[static_cast<std::size_t>(i - 1) * nc + static_cast<std::size_t>(j - 1)];
        v = std::max(v, R->RIVLIST(kStage, r));
    }
}

}  // namespace gwf2riv7

// Looks only at the first NRIVACT slots, so parameter definitions that are not active do not
// count. A grid without a river record gives false.
bool gwf2riv7::acts_on(const GLOBAL::GLOBAL_DATA& /*G*/, int igrid, int k, int i, int j, int /*ib*/) {
    const GWFRIVMODULE_DATA* D = riv_records.find(igrid);
    return D != nullptr && bnd::lists_cell(D->RIVLIST, D->NRIVACT, k, i, j);
}

flow_obs::BoundaryList GWF2RIV7OBS(int IGRID) {
    const GWFRIVMODULE_DATA* D = riv_records.find(IGRID);
    if (D == nullptr) return {};
    // Hands out the address of the live list, not a copy. NRIVCOL is the rate's position because
    // the rate is the last value of a reach; 6 is the bottom's.
    return {&D->RIVLIST, D->NRIVACT, D->NRIVCOL, 6};
}

lmt7::BoundaryGroup LMT7RIV7(int IGRID) {
    SGWF2RIV7PNT(IGRID);
    const auto& D = *GWFRIVMODULE::g;
    // Repeats the leakage formula of RiverTerm without the correction flux, so a change to the
    // formula there belongs here as well.
    return lmt7::list_group("RIV", lmt7::list_entries(D.RIVLIST, D.NRIVACT, [&](int l, double h) {
                         const float hr = D.RIVLIST(4, l), rb = D.RIVLIST(6, l);
                         float c = D.RIVLIST(5, l);
                         if (D.IRFACTCOL > 0 && h <= hr) c = c * D.RIVLIST(D.IRFACTCOL, l);
                         if (h > rb) return static_cast<float>(static_cast<double>(c * hr) - c * h);
                         return c * (hr - rb);
                     }));
}

void VDF2RIV7FM(int IGRID) {
    SGWF2RIV7PNT(IGRID);
    const auto& D = *GWFRIVMODULE::g;
    bnd::formulate(*GLOBAL::g, D.RIVLIST, D.NRIVACT, river_density_term(D));
}

void VDF2RIV7BD(int KSTP, int KPER, int IGRID) {
    SGWF2RIV7PNT(IGRID);
    auto& D = *GWFRIVMODULE::g;
    const bnd::Subsystems subs{D.NRIVSUB, &D.RIVSUBIDX, &D.RIVSUBID, D.IRSUBCOL == 0 ? "" : "RIV LEAKAGE"};
    const bnd::ListState list{D.RIVLIST, D.IRIVBUD, D.NRIVCOL, D.NRIVACT, aux_names(D), aux_count(D), kRivFirstAux};
    bnd::budget(*GLOBAL::g, *GWFBASMODULE::g, kRivBudget, list, river_density_term(D), KSTP, KPER, &subs);
}

namespace {

// The callbacks below carry no grid number and act on whatever grid is current. After another grid
// has been pointed, the same callbacks reach that grid's rivers.
const GWFRIVMODULE::GWFRIVMODULE_DATA& riv_current() { return *GWFRIVMODULE::g; }

void riv_level_cell(int e, int& col, int& row) {
    col = static_cast<int>(riv_current().RIVLIST(3, e));
    row = static_cast<int>(riv_current().RIVLIST(2, e));
}
// Usable only with RSUBSYS, when IRSUBCOL is above 0; the subsystems flag in GWF2RIV7LEVELS tells
// the caller so.
int riv_level_subsystem(int e) { return static_cast<int>(riv_current().RIVLIST(riv_current().IRSUBCOL, e)); }
float riv_level(int e) { return riv_current().RIVLIST(4, e); }
float riv_level_floor(int e) { return riv_current().RIVLIST(6, e); }
// Overwrites the stage in the list itself, so later formulate and budget calls use the new value.
void riv_set_level(int e, float v) { GWFRIVMODULE::g->RIVLIST(4, e) = v; }

// The flux is one for the run; an empty one turns it off for this grid's
// rivers only.
void riv_take_correction(std::span<const float> flux) {
    // Only a view is kept, so the caller's array must stay alive until riv_forget_correction is
    // called with its address.
    GWFRIVMODULE::g->IRIVCORR = flux.empty() ? 0 : 1;
    if (!flux.empty()) gwf2riv7::correction_flux = flux;
}

void riv_forget_correction(const float* flux) {
    // Drops the view only if it still refers to the given array, so a flux set from another array
    // survives. IRIVCORR may stay 1, as the size test in RiverTerm::rate then finds no entry.
    if (gwf2riv7::correction_flux.data() == flux) gwf2riv7::correction_flux = {};
}

}  // namespace

sw_levels::Levels GWF2RIV7LEVELS(int IGRID) {
    SGWF2RIV7PNT(IGRID);
    sw_levels::Levels v;
    v.kind = sw_levels::Kind::River;
    // Set before the early return, so a caller can withdraw its array even where the grid has no
    // river record.
    v.forget_correction = riv_forget_correction;
    const GWFRIVMODULE_DATA* D = GWFRIVMODULE::g;
    if (D == nullptr) return v;
    v.present = true;
    v.count = D->NRIVACT;
    v.capacity = D->NRIVCAP;
    v.subsystems = D->IRSUBCOL > 0;
    v.cell = riv_level_cell;
    v.subsystem = riv_level_subsystem;
    v.level = riv_level;
    v.floor = riv_level_floor;
    v.set_level = riv_set_level;
    v.take_correction = riv_take_correction;
    return v;
}
