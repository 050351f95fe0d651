// General-head boundary package: header, options and parameter definitions,
// stress-period lists, boundary terms, budget and the per-grid records.
#include "gwf2ghb7.hpp"

#include <array>
#include <span>
#include <string>

#include "grid_store.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2bnd_loop.hpp"
#include "vdfmodule.hpp"
#include "listing_out.hpp"
#include "lmt7_bnd.hpp"
#include "parutl7.hpp"
#include "utl7.hpp"
#include "utl7_list.hpp"
#include "vuv7mpiutl.hpp"

namespace gwf2ghb7 {
// Sixteen characters with the leading blank, the width of a MODFLOW budget text; the
// constant-density and variable-density budgets both use it through kGhbBudget.
const char* const kBudLabel = " HEAD DEP BOUNDS";
}  // namespace gwf2ghb7

namespace {

using GWFGHBMODULE::GWFGHBMODULE_DATA;
using bnd::iw;

// Owns one record per grid and is bound to g. GWF2GHB7AR obtains a fresh record; the other entry
// points select theirs with SGWF2GHB7PNT or look it up with find, which can return null.
grid_store::GridStore<GWFGHBMODULE_DATA> ghb_records{GWFGHBMODULE::g};

// The labels must stay above kGhbInput: namespace-scope objects in one source file are initialised
// in order of definition, and that table reads these strings.
const std::string kGhbPeriodLabel = "BOUND. NO. LAYER   ROW   COL     STAGE      CONDUCTANCE";
const std::string kGhbParamLabel = "BOUND. NO. LAYER   ROW   COL     STAGE    STRESS FACTOR";

// Values of a boundary: 1-3 the cell, 4 head, 5 conductance, 6.. the
// auxiliary values, the last one the rate of the last budget.
constexpr int kHead = 4;
constexpr int kGhbCond = 5;
constexpr int kGhbFirstAux = 6;
// The general-head package takes fewer auxiliary names than the others.
constexpr int kGhbMaxAux = 5;

// First and last scaled column are both the conductance, so a parameter multiplies column 5 and
// leaves the boundary head alone.
const bnd::ListInput kGhbInput{.pack = "GHB",
                            .ptype = "GHB",
                            .reuse_message = "REUSING NON-PARAMETER GHB CELLS FROM LAST STRESS PERIOD",
                            .counted = "GHB CELLS",
                            .cap_name = "MXACTB",
                            .period_label = kGhbPeriodLabel,
                            .activation_label = kGhbPeriodLabel,
                            .first_scaled = kGhbCond,
                            .last_scaled = kGhbCond,
                            .param_label = kGhbParamLabel,
                            .parameters_text = " GHB parameters"};

// Inverse of the width set in GWF2GHB7AR: five fixed columns, the auxiliaries, then the rate. A
// width of 8 gives two auxiliaries, in columns 6 and 7, with the rate in 8.
int aux_count(const GWFGHBMODULE_DATA& D) { return D.NGHBCOL - 6; }

// The view spans the whole name array, used or not, so callers pass aux_count beside it. It refers
// to the record's storage and must not outlive it.
std::span<const std::string> aux_names(const GWFGHBMODULE_DATA& D) {
    return std::span<const std::string>(D.GHBAUXNAM.data(), D.GHBAUXNAM.size());
}

// Flow through a conductance between the cell and an outside head.
struct HeadTerm {
    const vesk::Array<float, 2>& list;
    // The pair does not depend on the cell head. Conductance 2 and boundary head 10 give {2, 20}.
    bnd::Coef coef(int l, double) const {
        const float c = list(kGhbCond, l);
        return {c, c * list(kHead, l)};
    }
    // The product is formed in single precision, exactly as in coef, and only then widened, so the
    // budget uses the same term as the equations. With conductance 2, boundary head 10 and h = 7
    // the rate is 20 - 14 = 6, positive into the cell.
    double rate(int l, double h) const {
        const float c = list(kGhbCond, l);
        return static_cast<double>(c * list(kHead, l)) - static_cast<double>(c) * h;
    }
};

// With variable density the boundary head is a head in the boundary's own
// water (GHBDEN, the cell's density without one), turned into a freshwater
// head at the cell centre; the water that moves carries the density of the
// side it comes from.
struct HeadDensityTerm {
    const vesk::Array<float, 2>& list;
    const VDFMODULE::VDFMODULE_DATA& V;
    // List column of the boundary density; zero or less means there is none and the cell's density
    // is used.
    int dcol;
    // Freshwater boundary head and the density of the water, at head h.
    void terms(int l, double h, double& hb, float& rho) const {
        const bnd::Cell c = bnd::cell_of(list, l);
        const float rc = V.DENSE(c.j, c.i, c.k);
        const float rb = dcol > 0 ? list(dcol, l) : rc;
        hb = VDFMODULE::FEHEAD(list(kHead, l), rb, V.ZCELL(c.j, c.i, c.k));
        // A negative difference means water leaves the cell and carries the cell's density; equal
        // heads take the boundary's.
        rho = hb - h < 0.0 ? rc : rb;
    }
    // Unlike HeadTerm, the result depends on h, because the flow direction selects the density.
    // With conductance 2, cell density 1025, freshwater boundary head 10 and h = 12, water leaves
    // and the pair is {2050, 20500}.
    bnd::Coef coef(int l, double h) const {
        double hb = 0.0;
        float rho = 0.0f;
        terms(l, h, hb, rho);
        const float cr = list(kGhbCond, l) * rho;
        return {cr, static_cast<float>(static_cast<double>(cr) * hb)};
    }
    bnd::Flow flow(int l, double h) const {
        double hb = 0.0;
        float rho = 0.0f;
        terms(l, h, hb, rho);
        const double m = static_cast<double>(list(kGhbCond, l) * rho) * (hb - h);
        // Volume rate first, mass rate second. The example for coef gives a mass rate of 2050 *
        // (10 - 12) = -4100 and a volume rate of -4.
        return {m / static_cast<double>(rho), m};
    }
};

// Built anew for each call, so the density check covers the entries active now. The result holds
// references to the list and to the record VDFMODULE::g points at, which must already be set.
HeadDensityTerm head_density_term(const GWFGHBMODULE_DATA& D) {
    const int col = bnd::density_column(aux_names(D), aux_count(D), "GHBDEN", 6);
    bnd::check_densities(D.GHBLIST, D.NGHBACT, col, GLOBAL::g->IPKUNIT(M_GV2005_IU::IUGHB), "GHBDEN");
    return {D.GHBLIST, *VDFMODULE::g, col};
}

const bnd::BudgetWords kGhbBudget{gwf2ghb7::kBudLabel, "BOUNDARY", "   RATE ", "GWF2GHB7BD"};

}  // namespace

void SGWF2GHB7PSV(int IGRID) { ghb_records.save(IGRID); }

void SGWF2GHB7PNT(int IGRID) { ghb_records.point(IGRID); }

void GWF2GHB7DA(int IGRID) {
    SGWF2GHB7PNT(IGRID);
    ghb_records.release(IGRID);
}

void GWF2GHB7AR(int IN, int IGRID) {
    const auto& G = *GLOBAL::g;
    const int IOUT = G.IOUT;
    auto& D = ghb_records.fresh(IGRID);

    listing_out::line(IOUT, "");
    listing_out::line(IOUT, " GHB -- GENERAL-HEAD BOUNDARY PACKAGE, VERSION 7, 2005");
    listing_out::line(IOUT, "        INPUT READ FROM UNIT " + iw(IN, 4));

    D.NGHBACT = 0;
    D.NGHBLST = 0;
    D.IGSUBCOL = 0;

    std::array<int, 2> head{0, 0};
    bnd::Header hdr = bnd::read_header(IN, IOUT, G.IFREE, head);
    D.NGHBPAR = hdr.npar;
    const int MXACTB = head[0];
    D.IGHBBUD = head[1];
    listing_out::line(IOUT, " MAXIMUM OF " + iw(MXACTB, 6) + " ACTIVE GHB CELLS AT ONE TIME");
    bnd::report_budget_flag(IOUT, D.IGHBBUD, IN, "IGHBCB");

    D.GHBAUXNAM = bnd::blank_aux_names();
    D.IGHBPRT = 1;
    std::string gsubsys;
    bool want_subsys = false;
    bnd::OptionWords words;
    words.aux_message = "AUXILIARY GHB VARIABLE: ";
    words.noprint_message = "LISTS OF GENERAL-HEAD BOUNDARY CELLS WILL NOT BE PRINTED";
    words.max_aux = kGhbMaxAux;
    // Returning false marks a word as not this package's own. The name is only stored here, since
    // the auxiliary it refers to may be declared later on the line.
    words.own = [&](const std::string& word, std::string& ln, int& col) {
        if (word != "GSUBSYS") return false;
        gsubsys = bnd::next_name(ln, col, IOUT, IN);
        want_subsys = true;
        return true;
    };
    const bnd::OptionResult opts = bnd::read_options(hdr.line, hdr.lloc, IOUT, IN, words, D.GHBAUXNAM);
    if (opts.noprint) D.IGHBPRT = 0;

    if (want_subsys) {
        D.IGSUBCOL = bnd::aux_option_column(D.GHBAUXNAM, opts.naux, gsubsys, "GSUBSYS",
                                            " used for sub-system indices.", kGhbFirstAux - 1, IOUT);
    }

    D.NGHBCOL = 6 + opts.naux;
    D.NGHBCAP = bnd::list_capacity(IOUT, IN, MXACTB, hdr.mxpar, D.NGHBCOL);
    // Active cells take list entries 1 to MXACTB and parameter cells start right after: 100 gives
    // 101. GWF2GHB7RP recovers the limit by subtracting 1.
    D.IGHBPAR1 = MXACTB + 1;
    D.GHBLIST.allocate(D.NGHBCOL, D.NGHBCAP);

    const bnd::PeriodSlots slots{D.GHBLIST, D.NGHBCOL, D.NGHBCAP, MXACTB, 
                                 D.GHBAUXNAM, opts.naux, D.IGHBPRT, D.GHBSUBID};
    bnd::read_parameters(kGhbInput, G, IN, IOUT, D.NGHBPAR, slots);

    SGWF2GHB7PSV(IGRID);
}

void GWF2GHB7RP(int IN, int IGRID) {
    SGWF2GHB7PNT(IGRID);
    const auto& G = *GLOBAL::g;
    auto& D = *GWFGHBMODULE::g;
    const int IOUT = G.IOUT;
    // Not const, because read_period may raise the limits it holds.
    bnd::PeriodSlots slots{D.GHBLIST, D.NGHBCOL, D.NGHBCAP, D.IGHBPAR1 - 1,
                           D.GHBAUXNAM, aux_count(D), D.IGHBPRT, D.GHBSUBID, D.IGSUBCOL};
    bnd::read_period(kGhbInput, G, IN, IOUT, D.NGHBPAR > 0, slots, D.NGHBLST, D.NGHBACT);
    // A derived list may have grown the list for this period's entries.
    D.IGHBPAR1 = slots.maxact + 1;
    // Both limits go back to the record, since the next period builds its slots from them.
    D.NGHBCAP = slots.ncap;

    listing_out::line(IOUT, "");
    listing_out::line(IOUT, " " + iw(D.NGHBACT, 6) + " GHB CELLS");

    SGWF2GHB7PSV(IGRID);
}

void GWF2GHB7FM(int IGRID) {
    SGWF2GHB7PNT(IGRID);
    const auto& D = *GWFGHBMODULE::g;
    bnd::formulate(*GLOBAL::g, D.GHBLIST, D.NGHBACT, HeadTerm{D.GHBLIST});
}

void GWF2GHB7BD(int KSTP, int KPER, int IGRID) {
    SGWF2GHB7PNT(IGRID);
    auto& D = *GWFGHBMODULE::g;
    const bnd::ListState list{D.GHBLIST, D.IGHBBUD, D.NGHBCOL, D.NGHBACT, aux_names(D), aux_count(D), kGhbFirstAux};
    bnd::budget(*GLOBAL::g, *GWFBASMODULE::g, kGhbBudget, list, HeadTerm{D.GHBLIST}, KSTP, KPER);
}

// A grid without a record gives false. The cell's boundary status is ignored, so a listed cell
// counts even when inactive.
bool gwf2ghb7::acts_on(const GLOBAL::GLOBAL_DATA& /*G*/, int igrid, int k, int i, int j, int /*ib*/) {
    const GWFGHBMODULE_DATA* D = ghb_records.find(igrid);
    return D != nullptr && bnd::lists_cell(D->GHBLIST, D->NGHBACT, k, i, j);
}

flow_obs::BoundaryList GWF2GHB7OBS(int IGRID) {
    const GWFGHBMODULE_DATA* D = ghb_records.find(IGRID);
    if (D == nullptr) return {};
    // The list is passed by address but the active count by value, so a result obtained before
    // GWF2GHB7RP keeps the old count.
    return {&D->GHBLIST, D->NGHBACT, D->NGHBCOL, 0};
}

lmt7::BoundaryGroup LMT7GHB7(int IGRID) {
    SGWF2GHB7PNT(IGRID);
    const auto& D = *GWFGHBMODULE::g;
    return lmt7::list_group("GHB", lmt7::list_entries(D.GHBLIST, D.NGHBACT, [&](int l, double h) {
                         const float hb = D.GHBLIST(4, l), c = D.GHBLIST(5, l);
                         // Same arithmetic as HeadTerm::rate, narrowed to single precision at the
                         // end, so the link file agrees with the budget.
                         return static_cast<float>(static_cast<double>(c * hb) - c * h);
                     }));
}

// Formulates mass rather than volume terms; they must be rebuilt whenever heads change, as a
// reversed flow switches the density.
void VDF2GHB7FM(int IGRID) {
    SGWF2GHB7PNT(IGRID);
    const auto& D = *GWFGHBMODULE::g;
    bnd::formulate(*GLOBAL::g, D.GHBLIST, D.NGHBACT, head_density_term(D));
}

void VDF2GHB7BD(int KSTP, int KPER, int IGRID) {
    SGWF2GHB7PNT(IGRID);
    auto& D = *GWFGHBMODULE::g;
    const bnd::ListState list{D.GHBLIST, D.IGHBBUD, D.NGHBCOL, D.NGHBACT, aux_names(D), aux_count(D), kGhbFirstAux};
    bnd::budget(*GLOBAL::g, *GWFBASMODULE::g, kGhbBudget, list, head_density_term(D), KSTP, KPER);
}
