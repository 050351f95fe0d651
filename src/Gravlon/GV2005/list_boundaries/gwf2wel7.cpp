// Well package: header, options and parameter definitions, stress-period
// lists, formulation, budget and the per-grid records.
#include "gwf2wel7.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "grid_store.hpp"
#include "gwf2areal7_internal.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2bnd_list.hpp"
#include "gwf2bnd_loop.hpp"
#include "vdfmodule.hpp"
#include "listing_out.hpp"
#include "lmt7_bnd.hpp"
#include "parutl7.hpp"
#include "utl7.hpp"
#include "utl7_list.hpp"
#include "vuv7mpiutl.hpp"

namespace gwf2wel7 {
const char* const kBudLabel = "           WELLS";
}  // namespace gwf2wel7

namespace {

using GWFWELMODULE::GWFWELMODULE_DATA;
using bnd::iw;

// Same arrangement as for the rivers: one record per grid behind GWFWELMODULE::g, with find for
// lookups that must not switch the current grid.
grid_store::GridStore<GWFWELMODULE_DATA> wel_records{GWFWELMODULE::g};

const std::string kWelPeriodLabel = "WELL NO.  LAYER   ROW   COL   STRESS RATE";
const std::string kWelParamLabel = "WELL NO.  LAYER   ROW   COL   STRESS FACTOR";

// Values of a well: 1-3 the cell, 4 the rate, 5.. the auxiliary values, the
// last one the rate of the last budget.
constexpr int kRate = 4;
// Four values precede the auxiliary ones, so the option lookup is given kWelFirstAux - 1 and the
// first auxiliary name leads to value 5.
constexpr int kWelFirstAux = 5;

// The copied parameter entries keep the parameter's heading.
const bnd::ListInput kWelInput{.pack = "WEL",
                            .ptype = "Q",
                            .reuse_message = "REUSING NON-PARAMETER WELLS FROM LAST STRESS PERIOD",
                            .counted = "WELLS",
                            .cap_name = "MXACTW",
                            .period_label = kWelPeriodLabel,
                            .activation_label = kWelParamLabel,
                            .first_scaled = kRate,
                            .last_scaled = kRate,
                            .param_label = kWelParamLabel,
                            .parameters_text = " Well parameters"};

// Four fixed values and the budget rate are not auxiliary. With NWELCOL 7 two auxiliary values
// remain, numbers 5 and 6, and the rate is number 7.
int aux_count(const GWFWELMODULE_DATA& D) { return D.NWELCOL - 5; }

std::span<const std::string> aux_names(const GWFWELMODULE_DATA& D) {
    return std::span<const std::string>(D.WELAUXNAM.data(), D.WELAUXNAM.size());
}

// A well injects its rate whatever the head.
struct WellTerm {
    const vesk::Array<float, 2>& list;
    // The zero head coefficient leaves the whole rate in the constant part. A well pumping 50 is
    // entered as -50 and gives (0, -50).
    bnd::Coef coef(int l, double) const { return {0.0f, list(kRate, l)}; }
    double rate(int l, double) const { return list(kRate, l); }
};

// With variable density a well moves mass: injected water at the density of
// its WELDENS value (the reference density without one), pumped water at
// the density of its cell.
struct WellDensityTerm {
    const vesk::Array<float, 2>& list;
    const VDFMODULE::VDFMODULE_DATA& V;
    int dcol;
    float density(int l) const {
        const float q = list(kRate, l);
        // The sign of the rate decides which water moves. A rate of zero falls to the cell's
        // density, which does not matter because the product is zero. dcol is tested before use
        // because it is not a list value without WELDENS.
        if (q > 0.0f) return dcol > 0 ? list(dcol, l) : V.DENSEREF;
        const bnd::Cell c = bnd::cell_of(list, l);
        return V.DENSE(c.j, c.i, c.k);
    }
    bnd::Coef coef(int l, double) const { return {0.0f, list(kRate, l) * density(l)}; }
    // Returns volume first, then mass: a rate of 2 at density 1025 gives (2, 2050). Only the mass
    // part depends on the density, so the volume is the entered rate.
    bnd::Flow flow(int l, double) const {
        const float q = list(kRate, l);
        return {q, static_cast<double>(q * density(l))};
    }
};

// Checks the densities of the active wells each time a term is built, that is on each formulate
// and budget call. The term refers to the current list and density record and is meant for use
// within that call.
WellDensityTerm well_density_term(const GWFWELMODULE_DATA& D) {
    const int col = bnd::density_column(aux_names(D), aux_count(D), "WELDENS", 5);
    bnd::check_densities(D.WELLIST, D.NWELACT, col, GLOBAL::g->IPKUNIT(M_GV2005_IU::IUWEL), "WELDENS");
    return {D.WELLIST, *VDFMODULE::g, col};
}

const bnd::BudgetWords kWelBudget{gwf2wel7::kBudLabel, "WELL", "   RATE ", "GWF2WEL7BD"};

}  // namespace

void SGWF2WEL7PSV(int IGRID) { wel_records.save(IGRID); }

void SGWF2WEL7PNT(int IGRID) { wel_records.point(IGRID); }

void GWF2WEL7DA(int IGRID) {
    SGWF2WEL7PNT(IGRID);
    wel_records.release(IGRID);
}

// Takes the unit number by reference because a package without active wells is switched off by
// setting it to 0 for the caller. The rest of the routine still runs, so the record exists in
// either case.
void GWF2WEL7AR(int& IUNITWEL, int IGRID) {
    // A copy is needed: IUNITWEL may be set to 0 below while the parameter definitions still have
    // to be read from this unit.
    const int IN = IUNITWEL;
    const auto& G = *GLOBAL::g;
    const int IOUT = G.IOUT;
    auto& D = wel_records.fresh(IGRID);
    D.NWELACT = 0;
    D.NWELLST = 0;
    D.IWSUBCOL = 0;

    listing_out::line(IOUT, "");
    listing_out::line(IOUT, " WEL -- WELL PACKAGE, INPUT READ FROM UNIT " + iw(IN, 4));

    std::array<int, 2> head{0, 0};
    bnd::Header hdr = bnd::read_header(IN, IOUT, G.IFREE, head);
    D.NWELPAR = hdr.npar;
    const int MXACTW = head[0];
    D.IWELBUD = head[1];
    listing_out::line(IOUT, " MAXIMUM OF " + iw(MXACTW, 6) + " ACTIVE WELLS AT ONE TIME");
    bnd::report_budget_flag(IOUT, D.IWELBUD, IN, "IWELCB");

    D.WELAUXNAM = bnd::blank_aux_names();
    D.IWELPRT = 1;
    std::string wsubsys;
    bnd::OptionWords words;
    words.aux_message = "AUXILIARY WELL VARIABLE: ";
    words.noprint_message = "LISTS OF WELL CELLS WILL NOT BE PRINTED";
    words.own = [&](const std::string& word, std::string& ln, int& col) {
        if (word != "WSUBSYS") return false;
        wsubsys = bnd::next_name(ln, col, IOUT, IN);
        return true;
    };
    const bnd::OptionResult opts = bnd::read_options(hdr.line, hdr.lloc, IOUT, IN, words, D.WELAUXNAM);
    if (opts.noprint) D.IWELPRT = 0;

    // The column is looked up only after the whole option line is read, so WSUBSYS may name an
    // auxiliary variable declared after it.
    if (!wsubsys.empty()) {
        D.IWSUBCOL = bnd::aux_option_column(D.WELAUXNAM, opts.naux, wsubsys, "WSUBSYS",
                                            " used for sub-system indices.", kWelFirstAux - 1, IOUT);
    }

    if (MXACTW < 1) {
        listing_out::line(IOUT, " Deactivating the Well Package because MXACTW=0");
        IUNITWEL = 0;
    }
    // A switched-off package still reads its parameter definitions, so that
    // parameters named in the parameter-value file are known; their slots
    // then start at 1, inside the list.
    const int mxact = std::max(MXACTW, 0);
    // Four fixed values, the auxiliary ones and the rate of the last budget; two auxiliary names
    // give 7 values per well.
    D.NWELCOL = opts.naux + 5;
    D.NWELCAP = bnd::list_capacity(IOUT, IN, mxact, hdr.mxpar, D.NWELCOL);
    // With MXACTW 100 the definitions start at slot 101. A negative MXACTW counts as 0 here, which
    // gives slot 1 and not an index below the list.
    D.IWELPAR1 = mxact + 1;
    D.WELLIST.allocate(D.NWELCOL, D.NWELCAP);

    const bnd::PeriodSlots slots{D.WELLIST, D.NWELCOL, D.NWELCAP, mxact, 
                                 D.WELAUXNAM, opts.naux, D.IWELPRT, D.WELSUBID};
    bnd::read_parameters(kWelInput, G, IN, IOUT, D.NWELPAR, slots);

    SGWF2WEL7PSV(IGRID);
}

void GWF2WEL7RP(int IN, int IGRID) {
    SGWF2WEL7PNT(IGRID);
    const auto& G = *GLOBAL::g;
    auto& D = *GWFWELMODULE::g;
    const int IOUT = G.IOUT;
    // IWELPAR1 - 1 gives back the number of period slots. read_period may enlarge the slots, so
    // IWELPAR1 and NWELCAP are taken from them again before the record is saved.
    bnd::PeriodSlots slots{D.WELLIST, D.NWELCOL, D.NWELCAP, D.IWELPAR1 - 1,
                           D.WELAUXNAM, aux_count(D), D.IWELPRT, D.WELSUBID, D.IWSUBCOL};
    bnd::read_period(kWelInput, G, IN, IOUT, D.NWELPAR > 0, slots, D.NWELLST, D.NWELACT);
    // A derived list may have grown the list for this period's entries.
    D.IWELPAR1 = slots.maxact + 1;
    D.NWELCAP = slots.ncap;

    listing_out::line(IOUT, "");
    listing_out::line(IOUT, " " + iw(D.NWELACT, 6) + (D.NWELACT == 1 ? " WELL " : " WELLS"));
    SGWF2WEL7PSV(IGRID);
}

void GWF2WEL7FM(int IGRID) {
    SGWF2WEL7PNT(IGRID);
    const auto& D = *GWFWELMODULE::g;
    // Only the first NWELACT slots are formulated; parameter definitions beyond the period's wells
    // have no effect until they are activated.
    bnd::formulate(*GLOBAL::g, D.WELLIST, D.NWELACT, WellTerm{D.WELLIST});
}

void GWF2WEL7BD(int KSTP, int KPER, int IGRID) {
    SGWF2WEL7PNT(IGRID);
    auto& D = *GWFWELMODULE::g;
    const bnd::ListState list{D.WELLIST, D.IWELBUD, D.NWELCOL, D.NWELACT, aux_names(D), aux_count(D), kWelFirstAux};
    // No subsystem table is passed here, unlike in the river budget, so WSUBSYS does not change
    // this call.
    bnd::budget(*GLOBAL::g, *GWFBASMODULE::g, kWelBudget, list, WellTerm{D.WELLIST}, KSTP, KPER);
}

void VDF2WEL7FM(int IGRID) {
    SGWF2WEL7PNT(IGRID);
    const auto& D = *GWFWELMODULE::g;
    // The term is built anew on each call, so densities that have changed in the cells since the
    // last iteration take effect for pumping wells.
    bnd::formulate(*GLOBAL::g, D.WELLIST, D.NWELACT, well_density_term(D));
}

void VDF2WEL7BD(int KSTP, int KPER, int IGRID) {
    SGWF2WEL7PNT(IGRID);
    auto& D = *GWFWELMODULE::g;
    const bnd::ListState list{D.WELLIST, D.IWELBUD, D.NWELCOL, D.NWELACT, aux_names(D), aux_count(D), kWelFirstAux};
    // Uses the same term as VDF2WEL7FM, so equations and budget pick the density by the same rule.
    bnd::budget(*GLOBAL::g, *GWFBASMODULE::g, kWelBudget, list, well_density_term(D), KSTP, KPER);
}

bool gwf2wel7::acts_on(const GLOBAL::GLOBAL_DATA& /*G*/, int igrid, int k, int i, int j, int /*ib*/) {
    const GWFWELMODULE_DATA* D = wel_records.find(igrid);
    // The null test comes first, so a grid without a well record gives false and its list is not
    // touched.
    return D != nullptr && bnd::lists_cell(D->WELLIST, D->NWELACT, k, i, j);
}

lmt7::BoundaryGroup LMT7WEL7(int IGRID) {
    SGWF2WEL7PNT(IGRID);
    const auto& D = *GWFWELMODULE::g;
    // The entered rate is reported whatever the head, as in WellTerm; no density is applied.
    return lmt7::list_group("WEL",
                     lmt7::list_entries(D.WELLIST, D.NWELACT, [&](int l, double) { return D.WELLIST(4, l); }));
}
