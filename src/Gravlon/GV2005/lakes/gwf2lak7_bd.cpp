// Lake package: the budget of a time step and the lake listing tables
// (connected lakes in gwf2lak7_sets.cpp, gages in gwf2lak7_gage.cpp).
#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "fio_units.hpp"
#include "gwf2bas7.hpp"
#include "gwf2bas7_out.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2lak7.hpp"
#include "gwf2lak7_internal.hpp"
#include "listing_out.hpp"
#include "utl7.hpp"

namespace {

using GWFLAKMODULE::GWFLAKMODULE_DATA;
using gwf2lak7::kDelH;
using gwf2lak7::kTol9;

// The label is exactly 16 characters wide, matching the A16 field in which book_seepage prints it;
// the saved budget terms and the volumetric budget entry carry the same text.
const std::string kLakBudLabel = "   LAKE  SEEPAGE";

using gwf2lak7::lak_printing;

// ---------------------------------------------------------------- listing

void dry_sections(GWFLAKMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, const GWFBASMODULE::GWFBASMODULE_DATA& B) {
    // LKFACE holds layer, row, column, lake and type of an interface in rows 1 to 5. Interfaces
    // whose class is not 0 are passed over, so only vertical seepage faces are counted.
    int ndry = 0;
    for (int n = 1; n <= D.NLKFACE; ++n) {
        if (gwf2lak7::face_class(D.LKFACE(5, n)) != 0) continue;
        const int k = D.LKFACE(1, n), r = D.LKFACE(2, n), c = D.LKFACE(3, n), l = D.LKFACE(4, n);
        // An active cell under the lake is dry from its top, an inactive
        // one from its bottom; a specified-head cell counts as active.
        const double e = G.IBOUND(c, r, k) != 0 ? G.ZBOT(c, r, G.LAYBOT(k) - 1) : G.ZBOT(c, r, G.LAYBOT(k));
        // A stage exactly at the elevation counts as dry. LKDRYCELL stores interface numbers from
        // slot 1 on; GWF2LAK7BD cleared it, so the slots after the last dry one stay 0.
        if (D.LAKSTG(l) <= e) D.LKDRYCELL(++ndry) = n;
    }
    // The return comes after the loop on purpose: LKDRYCELL is filled in steps without printing
    // too.
    if (!lak_printing(D, B)) return;
    const int iout = G.IOUT;
    if (ndry == 0) {
        listing_out::lines(iout, "(//1X,I5,2X,'LAKE CELLS ARE DRY.')", {0});
        return;
    }
    listing_out::lines(iout,
         "(/5X,'SECTIONS OF THE LAKE BOTTOM HAVE BECOME DRY.  THE DRYSECTIONS',/5X,'LIE ABOVE THE FOLLOWING',I3,"
         "' AQUIFER CELLS (LAYER,ROW,COLUMN):')",
         {ndry});
    // Three values per cell go into one flat list, and the format holds five cells to a line, so
    // 12 dry cells take three lines of 5, 5 and 2.
    std::vector<fio::FValue> v;
    for (int q = 1; q <= ndry; ++q) {
        const int n = D.LKDRYCELL(q);
        v.emplace_back(D.LKFACE(1, n));
        v.emplace_back(D.LKFACE(2, n));
        v.emplace_back(D.LKFACE(3, n));
    }
    listing_out::lines(iout, "(5X,5('(',I3,',',I3,',',I3,')',2X))", v);
}

// Volumes of one step, not rates, indexed by lake number from 1; slot 0 is unused. lake_sums fills
// them and lake_tables prints them beside the cumulative sums kept in the module data.
struct LakeStepVolumes {
    std::vector<float> pv, ev, uv, rv, zv, gi, go, si, so, wu;
};

// The sums of the step and the cumulative volumes of every lake, with the
// percent discrepancies; connected-lake influx is an exchange, not an error.
LakeStepVolumes lake_sums(GWFLAKMODULE_DATA& D, float dt, int iss, int unituzf) {
    // This adds to the cumulative sums, so it has to run exactly once in each step, printed or
    // not; a second call would count the step twice.
    const int nl = D.NLAKES;
    LakeStepVolumes s;
    for (auto* v : {&s.pv, &s.ev, &s.uv, &s.rv, &s.zv, &s.gi, &s.go, &s.si, &s.so, &s.wu}) {
        v->assign(static_cast<std::size_t>(nl) + 1, 0.0f);
    }
    for (int l = 1; l <= nl; ++l) {
        const auto i = static_cast<std::size_t>(l);
        s.pv[i] = static_cast<float>(dt * D.LKPRECQ(l));
        s.ev[i] = static_cast<float>(dt * D.LKEVAPQ(l));
        s.uv[i] = static_cast<float>(dt * D.LKUZFINF(l));
        s.rv[i] = static_cast<float>(dt * gwf2lak7::runoff(D, l));
        // Without the unsaturated-zone package the term is 0 and CUMUZRO is left alone, so the
        // totals below can add both without a test.
        s.zv[i] = unituzf > 0 ? dt * D.LAKUZRO(l) : 0.0f;
        D.CUMPRECIP(l) += s.pv[i];
        D.CUMEVAP(l) += s.ev[i];
        D.CUMRUNOFF(l) += s.rv[i];
        D.CUMUZFINF(l) += s.uv[i];
        if (unituzf > 0) D.CUMUZRO(l) += s.zv[i];
        D.LKVOLCHG(l) = iss == 0 ? D.LKVOLUME(l) - D.LKVOLBEGS(l) : 0.0f;
        // In a steady step the final volume becomes the reference volume, so a transient period
        // that follows counts its cumulative change from the steady result.
        if (iss != 0) D.LKVOLINIT(l) = D.LKVOLUME(l);
    }
    // The discrepancy is taken relative to the larger of inflow and outflow. Where outflow is 0
    // and inflow is no greater, the size of the storage change stands in, so a lake that only
    // changes volume still gets a percentage.
    auto divisor = [](float in, float outv, float chg) {
        if (in > outv) return in;
        return outv == 0.0f ? std::fabs(chg) : outv;
    };
    for (int l = 1; l <= nl; ++l) {
        const auto i = static_cast<std::size_t>(l);
        s.gi[i] = D.LKGWIN(l) * dt;
        s.go[i] = D.LKGWOUT(l) * dt;
        s.si[i] = D.LKSWIN(l) * dt;
        s.so[i] = D.LKSWOUT(l) * dt;
        s.wu[i] = static_cast<float>(dt * D.LKWITHDRQ(l));
        D.CUMGWIN(l) += s.gi[i];
        D.CUMGWOUT(l) += s.go[i];
        D.CUMSWIN(l) += s.si[i];
        D.CUMSWOUT(l) += s.so[i];
        // LKTOTIN and LKTOTOUT serve here as totals of the step; the next loop overwrites them
        // with cumulative totals, which is what they hold on return.
        D.LKTOTIN(l) = s.pv[i] + s.rv[i] + s.zv[i] + s.gi[i] + s.si[i];
        D.LKTOTOUT(l) = s.ev[i] + s.wu[i] + s.go[i] + s.so[i] + s.uv[i];
        const float q = divisor(D.LKTOTIN(l), D.LKTOTOUT(l), D.LKVOLCHG(l));
        // Influx from connected lakes shows up in the volume change but not in the inflow, so it
        // is added back. With inflow 100, outflow 80, influx 10 and change 30 the error is 100 -
        // 80 - 30 + 10 = 0. The tolerance avoids a division by almost nothing.
        D.LKPCTERR(l) = std::fabs(q) <= 1.0E-9f
                            ? 0.0f
                            : (D.LKTOTIN(l) - D.LKTOTOUT(l) - D.LKVOLCHG(l) + D.LKFLXIN(l)) * 100.0f / q;
    }
    for (int l = 1; l <= nl; ++l) {
        // The withdrawal has to be added before the cumulative outflow is formed a few lines
        // below. LKFLXIN is already a volume and is not multiplied by the step length.
        D.CUMWITHDR(l) += static_cast<float>(dt * D.LKWITHDRQ(l));
        D.CUMLKFLX(l) += D.LKFLXIN(l);
        // The cumulative change is not summed step by step but taken anew from the reference
        // volume, so rounding does not build up in it.
        D.CUMVOLCHG(l) = iss == 0 ? D.LKVOLUME(l) - D.LKVOLINIT(l) : 0.0f;
        D.LKTOTIN(l) = D.CUMPRECIP(l) + D.CUMRUNOFF(l) + D.CUMGWIN(l) + D.CUMSWIN(l) + D.CUMUZRO(l);
        D.LKTOTOUT(l) = D.CUMEVAP(l) + D.CUMWITHDR(l) + D.CUMGWOUT(l) + D.CUMSWOUT(l) + D.CUMUZFINF(l);
        const float q = divisor(D.LKTOTIN(l), D.LKTOTOUT(l), D.CUMVOLCHG(l));
        D.CUMPCTERR(l) = q == 0.0f
                             ? 0.0f
                             : (D.LKTOTIN(l) - D.LKTOTOUT(l) - D.CUMVOLCHG(l) + D.CUMLKFLX(l)) * 100.0f / q;
    }
    return s;
}

// Each table comes in variants: the unsaturated-zone package adds columns, and a steady step has
// no storage change to show. Heading, format and value list of a variant belong together and must
// be changed together.
void lake_tables(const GWFLAKMODULE_DATA& D, const LakeStepVolumes& s, int iout, int pernum, int stepnum, int iss,
                 bool uzf) {
    const auto& B = *GWFBASMODULE::g;
    const int nl = D.NLAKES;
    listing_out::lines(iout,
         "(/1X,'PERIOD ',I5,5X,'TIME STEP ',I5,5X,'TIME STEP LENGTH ',1PE11.4,/1X,'PERIOD TIME ',E11.4,5X,'TOTAL "
         "SIMULATION TIME ',E11.4)",
         {pernum, stepnum, B.DELT, B.TPERIOD, B.TOTIM});
    listing_out::lines(iout,
         "(//17X,'HYDROLOGIC BUDGET SUMMARIES FOR SIMULATED LAKES',/5X,'(ALL FLUID FLUXES ARE VOLUMES ADDED TO THE "
         "LAKE DURING',' PRESENT TIME STEP)',/5X,88('-'))",
         {});
    if (uzf) {
        listing_out::lines(iout,
             "(' LAKE',4X,'STAGE',9X,'VOLUME',5X,'VOL. CHANGE',6X,'PRECIP',5X,'EVAPORATION',3X,' SPECIFIED "
             "RUNOFF',5X,'COMPUTED RUNOFF',4X,'TOTAL RUNOFF')",
             {});
    } else {
        listing_out::lines(iout, "(1X,'LAKE',4X,'STAGE',9X,'VOLUME',5X,'VOL. CHANGE',6X,'PRECIP',5X,'EVAPORATION',8X,'RUNOFF')", {});
    }
    for (int l = 1; l <= nl; ++l) {
        const auto i = static_cast<std::size_t>(l);
        if (!uzf) {
            if (iss == 0) {
                listing_out::lines(iout, "(1X,I3,1P,6(1X,E13.6))",
                     {l, D.LAKSTG(l), D.LKVOLUME(l), D.LKVOLCHG(l), s.pv[i], s.ev[i], s.rv[i]});
            } else {
                // The volume change is missing from the value list, and the fixed text takes its
                // place. It is 14 characters wide, the same as 1X,E13.6, so the later columns stay
                // under their headings.
                listing_out::lines(iout, "(1X,I3,1P,2(1X,E13.6),'     N/A (SS) ',3(1X,E13.6))",
                     {l, D.LAKSTG(l), D.LKVOLUME(l), s.pv[i], s.ev[i], s.rv[i]});
            }
        } else if (iss == 0) {
            // The last column, total runoff, is the specified part plus the computed part and is
            // summed only for printing.
            listing_out::lines(iout, "(I4,1P,5(1X,E13.6),2X,E13.6,9X,E13.6,5X,E13.6)",
                 {l, D.LAKSTG(l), D.LKVOLUME(l), D.LKVOLCHG(l), s.pv[i], s.ev[i], s.rv[i], s.zv[i],
                  s.rv[i] + s.zv[i]});
        } else {
            listing_out::lines(iout, "(1X,I3,1P,2(1X,E13.6),'     N/A (SS) ',2(1X,E13.6),2X,E13.6,9X,E13.6,5X,E13.6)",
                 {l, D.LAKSTG(l), D.LKVOLUME(l), s.pv[i], s.ev[i], s.rv[i], s.zv[i], s.rv[i] + s.zv[i]});
        }
    }
    if (uzf) {
        listing_out::lines(iout,
             "(/12X,'GROUND WATER',12X,'SURFACE WATER',8X,'WATER',10X,'UZF INFIL.'/1X,'LAKE',4X,'INFLOW',5X,"
             "'OUTFLOW',6X,'INFLOW',5X,'OUTFLOW',7X,'USE',8X,'FROM LAKE')",
             {});
    } else {
        listing_out::lines(iout,
             "(/12X,'GROUND WATER',12X,'SURFACE WATER',8X,'WATER'/1X,'LAKE',4X,'INFLOW',5X,'OUTFLOW',6X,'INFLOW',"
             "5X,'OUTFLOW',7X,'USE')",
             {});
    }
    for (int l = 1; l <= nl; ++l) {
        const auto i = static_cast<std::size_t>(l);
        std::vector<fio::FValue> v = {l, s.gi[i], s.go[i], s.si[i], s.so[i], s.wu[i]};
        // The seventh value goes with the longer format chosen on the next line; both depend on
        // the same flag.
        if (uzf) v.emplace_back(s.uv[i]);
        listing_out::lines(iout, uzf ? "(1X,I3,1P,5E12.4,5X,E12.4)" : "(1X,I3,1P,5E12.4)", v);
    }
    listing_out::lines(iout,
         "(/6X,'CONNECTED LAKE',3X,'TIME-STEP',9X,'STAGE-CHANGE',10X,'PERCENT',/1X,'LAKE',4X,'INFLUX',6X,'SURFACE "
         "AREA',3X,'TIME STEP',2X,'CUMULATIVE',4X,'DISCREPANCY')",
         {});
    for (int l = 1; l <= nl; ++l) {
        if (iss == 0) {
            // The 0P before F9.3 cancels the scale factor 1P. Under 1P an F field is printed ten
            // times too large, so a discrepancy of 1.5 percent would read 15.000.
            listing_out::lines(iout, "(1X,I3,1P,E13.4,2X,E13.4,E13.4,E12.4,3X,0P,F9.3)",
                 {l, D.LKFLXIN(l), D.LKSTGAREA(l), D.LKDSTG(l), D.CUMDSTG(l), D.LKPCTERR(l)});
        } else {
            // The two fixed texts are 14 and 11 characters, together the 25 of the E13.4 and E12.4
            // fields they replace.
            listing_out::lines(iout, "(1X,I3,1P,E13.4,2X,E13.4,'     N/A (SS) ','  N/A (SS) ',3X,0P,F9.3)",
                 {l, D.LKFLXIN(l), D.LKSTGAREA(l), D.LKPCTERR(l)});
        }
    }
    listing_out::lines(iout, "(1X,80('-'),/)", {});
    listing_out::lines(iout,
         "(//12X,'CUMULATIVE HYDROLOGIC BUDGET SUMMARIES FOR SIMULATED LAKES',/5X,'(ALL FLUID FLUXES ARE SUMS OF "
         "VOLUMES ADDED TO THE',' LAKE SINCE INITIAL TIME)',/5X,75('-'))",
         {});
    if (uzf) {
        listing_out::lines(iout,
             "(1X,'LAKE',7X,'PRECIP',7X,'EVAP',5X,'SPECIFIED RUNOFF',3X,'COMPUTED RUNOFF',3X,'TOTAL RUNOFF')", {});
    } else {
        listing_out::lines(iout, "(1X,'LAKE',7X,'PRECIP',7X,'EVAP',7X,'RUNOFF')", {});
    }
    for (int l = 1; l <= nl; ++l) {
        if (uzf) {
            listing_out::lines(iout, "(1X,I3,3X,1P,2E12.4,5X,E12.4,5X,E12.4,5X,E12.4)",
                 {l, D.CUMPRECIP(l), D.CUMEVAP(l), D.CUMRUNOFF(l), D.CUMUZRO(l), D.CUMRUNOFF(l) + D.CUMUZRO(l)});
        } else {
            listing_out::lines(iout, "(1X,I3,3X,1P,3E12.4)", {l, D.CUMPRECIP(l), D.CUMEVAP(l), D.CUMRUNOFF(l)});
        }
    }
    if (uzf) {
        listing_out::lines(iout,
             "(/12X,'GROUND WATER',12X,'SURFACE WATER',7X,'UZF INFIL.'/1X,'LAKE',4X,'INFLOW',5X,'OUTFLOW',6X,"
             "'INFLOW',5X,'OUTFLOW',5X,'FROM LAKE')",
             {});
    } else {
        listing_out::lines(iout,
             "(/12X,'GROUND WATER',12X,'SURFACE WATER'/1X,'LAKE',4X,'INFLOW',5X,'OUTFLOW',6X,'INFLOW',5X,'OUTFLOW')",
             {});
    }
    for (int l = 1; l <= nl; ++l) {
        std::vector<fio::FValue> v = {l, D.CUMGWIN(l), D.CUMGWOUT(l), D.CUMSWIN(l), D.CUMSWOUT(l)};
        if (uzf) v.emplace_back(D.CUMUZFINF(l));
        listing_out::lines(iout, uzf ? "(1X,I3,1P,4E12.4,2X,E12.4)" : "(1X,I3,1P,4E12.4)", v);
    }
    listing_out::lines(iout,
         "(/9X,'WATER',4X,'CONNECTED LAKE',3X,'CHANGE',7X,'PERCENT',/1X,'LAKE',5X,'USE',9X,'INFLUX',7X,'IN VOL.',"
         "4X,'DISCREPANCY')",
         {});
    for (int l = 1; l <= nl; ++l) {
        if (iss == 0) {
            listing_out::lines(iout, "(1X,I3,1P,3E13.4,2X,0P,F9.3)",
                 {l, D.CUMWITHDR(l), D.CUMLKFLX(l), D.CUMVOLCHG(l), D.CUMPCTERR(l)});
        } else {
            // The text of 15 characters covers the E13.4 field and the 2X of the transient format.
            listing_out::lines(iout, "(1X,I3,1P,2E13.4,'    N/A (SS)   ',0P,F9.3)",
                 {l, D.CUMWITHDR(l), D.CUMLKFLX(l), D.CUMPCTERR(l)});
        }
    }
    listing_out::lines(iout, "(1X,80('-'),/)", {});
    // NLKSETS is set back to 0 in every budget call that gets as far as the lakes, so only sets
    // connected in the present step are listed.
    if (D.NLKSETS >= 1) {
        if (D.NLKSETS == 1) {
            listing_out::lines(iout, "(/1X,I3,' CONNECTED LAKE SET',/)", {1});
        } else {
            listing_out::lines(iout, "(/1X,I3,' CONNECTED LAKE SETS',/)", {D.NLKSETS});
        }
        for (int t = 1; t <= D.NLKSETS; ++t) {
            // The number of lakes in the set goes first, then the lake numbers, as the format
            // expects them.
            std::vector<fio::FValue> v = {D.NLKINSET(t)};
            for (int q = 1; q <= D.NLKINSET(t); ++q) v.emplace_back(D.LKSETLAK(q, t));
            listing_out::lines(iout, "(1X,I3,' LAKES:  ',25I3)", v);
        }
    }
}

// What holds for every lake and interface of one budget call, and the sums
// it gathers.
struct LakeBudget {
    // GWF2LAK7BD fills this struct by position, so the members up to cells must keep their order.
    // The references are not owned and have to outlive the struct.
    GWFLAKMODULE_DATA& D;
    GLOBAL::GLOBAL_DATA& G;
    int iout, iss, nl, unituzf, mode;
    int stepnum, pernum;
    float delt;
    vesk::Array<double, 3>& cells;
    // Weight of the end-of-step stage, set by budget_start before budget_seepage hands it on.
    double theta = 0.0;
    // Seen from the aquifer: ratin sums seepage out of the lakes, ratout seepage into them. Both
    // are kept as positive rates.
    double ratin = 0.0, ratout = 0.0;

    double uzro(int l) const { return unituzf > 0 ? static_cast<double>(D.LAKUZRO(l)) : 0.0; }
};

// The streams' inflow to each lake and what each lake can give in the
// step, with the lake's sums of the step cleared.
void budget_start(LakeBudget& b, int UNITSFR, const water_link::WaterLink& W) {
    // This has to come first: the seepage loop adds to the sums cleared here, and
    // limit_withdrawals draws on the supply set here.
    auto& D = b.D;
    const int nl = b.nl;
    for (int l = 1; l <= nl; ++l) {
        D.LKFLXIN(l) = 0.0f;
        D.LKSWIN(l) = 0.0f;
        D.LKGCONC(l, 1) = D.LKGCONCS(l, 1) = D.LKGCONC0(l, 1) = 0.0f;
        if (UNITSFR <= 0) continue;
        for (int k = 1; k <= D.MXINSEG; ++k) {
            const int s = D.LKINSEG(l, k);
            // Only positive entries are stream segments; other slots are skipped. A lake fed by
            // several segments gets the sum of their flows.
            if (s > 0) D.LKSWIN(l) += W.SEGLKQ(s);
        }
    }
    double theta = b.iss == 1 ? 1.0 : static_cast<double>(D.THETA);
    // A steady step is fully implicit with 1. In a transient step a weight below one half is
    // replaced by 0, while 0.5 itself stays; the tolerance keeps rounding from deciding.
    if (theta - 0.5 < -kTol9) theta = 0.0;
    b.theta = theta;
    for (int l = 1; l <= nl; ++l) {
        D.LKSUMCOND(l) = 0.0f;
        D.LKEVAPQ(l) = D.LKPRECQ(l) = D.LKSEEPQ(l) = D.LKUZFINF(l) = D.LKSTGAREA(l) = 0.0;
        D.LKVOLUME(l) = 0.0f;
        D.LKGWIN(l) = D.LKGWOUT(l) = 0.0f;
        // The working rate is a copy, so that limit_withdrawals can cut it for this step without
        // changing the specified withdrawal.
        D.LKWITHDRQ(l) = D.LKWITHDR(l);
        // Supply is a rate: inflow plus the starting volume spread over the step. A starting
        // volume of 500 and a step of 10 give 50 on top of the inflow. In a steady step the huge
        // value means that practically nothing is limited. Rain is added later, once the final
        // surface area is known.
        D.LKSUPPLY(l) = b.iss == 1 ? 1.0E10f
                                   : static_cast<float>(D.LKSWIN(l) + gwf2lak7::runoff(D, l) + b.uzro(l) +
                                                        VOLTERP(D.LAKSTGI(l), l) / b.delt);
        D.LKAVLH(l) = D.LKSUPPLY(l);
    }
}

// The seepage of interface n at the second pass: into the lake's sums,
// the cell's term, the seepage map, the budget and the listing.
void book_seepage(LakeBudget& b, int n, int k, int r, int c, int kr, int l, double seep, bool list_seepage) {
    auto& D = b.D;
    // Positive seep runs from lake to aquifer. With seep = -3 the cell term gets -3, LKSEEPQ and
    // LKGWIN each gain 3, and ratout gains 3.
    D.LKSEEPQ(l) -= seep;
    if (list_seepage) {
        listing_out::lines(b.iout,
             "(1X,A16,'   PERIOD',I3,'   STEP',I3,'   NODE',I4,'   LAYER',I3,'   ROW',I4,'   COL',I4,"
             "'   RATE',G15.7)",
             {kLakBudLabel, b.pernum, b.stepnum, n, k, r, c, static_cast<float>(seep)});
    }
    b.cells(c, r, kr) += seep;
    // The map has no layer index, so the interfaces of one column are summed in it.
    D.LKSEEPMAP(c, r) += static_cast<float>(seep);
    if (seep > 0.0) {
        b.ratin += seep;
        D.LKGWOUT(l) += static_cast<float>(seep);
    } else if (seep < 0.0) {
        b.ratout -= seep;
        D.LKGWIN(l) -= static_cast<float>(seep);
    }
}

// The seepage of interface n that the cell equations of the last formulate
// call received, at the final heads; 0 where the interface had no term or its
// cell is no longer active.
double face_seepage(const GWFLAKMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, int n, int c, int r) {
    // FACEKR is the layer whose equation received the term, with values below 1 meaning none. A
    // cell that has gone dry or has a specified head fails the IBOUND test and gives 0.
    const int kt = D.FACEKR(n);
    if (kt < 1 || G.IBOUND(c, r, kt) < 1) return 0.0;
    // A positive FACEHCOND marks a term that depends on the head: conductance 2, reference head 10
    // and final head 7 give 6 into the aquifer. Otherwise the term was a fixed rate and is
    // returned as stored.
    if (D.FACEHCOND(n) > 0.0) return D.FACEHCOND(n) * (D.FACEHREF(n) - G.HNEW(c, r, kt));
    return D.FACERATE(n);
}

// Seepage through every interface with the final heads: what the cell
// equations received from it, so that the aquifer, the lake's balance and
// the saved budget hold one number per interface. The seepage routine still
// gives the lake's lateral conductance at the final heads.
void budget_seepage(LakeBudget& b) {
    auto& D = b.D;
    auto& G = b.G;
    // A negative unit number asks for the listing instead of a file, and only in steps where
    // ICBCFL is not 0.
    const bool list_seepage = D.ILKCBU < 0 && GWFBASMODULE::g->ICBCFL != 0;
    if (list_seepage) {
        listing_out::line(b.iout, "");
        listing_out::line(b.iout, "");
    }
    for (int n = 1; n <= D.NLKFACE; ++n) {
        const int k = D.LKFACE(1, n), r = D.LKFACE(2, n), c = D.LKFACE(3, n), l = D.LKFACE(4, n);
        const int type = D.LKFACE(5, n);
        const int cls = gwf2lak7::face_class(type);
        // A steady step has no separate starting stage, so it is made equal to the final one
        // before the seepage routine is called.
        if (b.iss == 1) D.LAKSTGI(l) = D.LAKSTG(l);
        const double cellarea = G.DELR(c) * G.DELC(r);
        const double cellbot = G.ZBOT(c, r, G.LAYBOT(k));
        // The lakebed is taken at the top of the cell, which is the bottom of the layer above. In
        // layer 1, and in the lowest layer when the interface has no conductance, the cell's own
        // bottom is used.
        double bedelev = k >= 2 ? static_cast<double>(G.ZBOT(c, r, G.LAYBOT(k - 1))) : cellbot;
        if (k == G.NLAY && D.FACECOND(n) == 0.0f) bedelev = cellbot;
        int kr = k;
        // Seepage through a vertical interface goes to the first active cell at or below it. If
        // layer 2 is inactive and layer 3 active, an interface in layer 2 gets kr = 3; with no
        // active cell at all kr is the lowest layer.
        if (cls == 0) {
            kr = G.NLAY;
            for (int kk = k; kk <= G.NLAY; ++kk) {
                if (G.IBOUND(c, r, kk) > 0) {
                    kr = kk;
                    break;
                }
            }
        }
        double cond = G.IBOUND(c, r, kr) < 1 ? 0.0 : static_cast<double>(D.FACECOND(n));
        if (cond > 0.0) {
            int limflag = 0;
            // seep and seepd are filled by the call but not used afterwards; the booked number
            // comes from face_seepage.
            double head = G.HNEW(c, r, kr), seep = 0.0, seepd = 0.0;
            GET_FLOBOT(c, r, kr, cls, limflag, cond, seep, seepd, kDelH, kTol9, head, b.theta, l, 0, D.RAMPDEPTH,
                       cellarea, b.unituzf, bedelev, cellbot);
        }
        const bool term = D.FACEKR(n) > 0 && G.IBOUND(c, r, D.FACEKR(n)) > 0;
        // The layer recorded with the term wins over the one just searched, so the budget books
        // the flow in the cell whose equation held it.
        if (term) kr = D.FACEKR(n);
        const double seep = face_seepage(D, G, n, c, r);
        if (term) book_seepage(b, n, k, r, c, kr, l, seep, list_seepage);
        // A record is written for every interface, also with zero seepage, because the header
        // written by UBDSV4 has announced NLKFACE of them.
        if (b.mode == 2) {
            const float aux[] = {static_cast<float>(type)};
            UBDSVB(D.ILKCBU, G.NUMCOL, G.NUMROW, c, r, kr, static_cast<float>(seep), aux, 1, 1);
        }
    }
}

// Rain and evaporation at the final stage; withdrawal, then evaporation,
// take no more than the lake can give.
void limit_withdrawals(LakeBudget& b) {
    // Runs after budget_start has set the supply and before end_volumes uses the reduced rates.
    auto& D = b.D;
    for (int l = 1; l <= b.nl; ++l) {
        // The surface area at the final stage turns rain and evaporation per unit area into volume
        // rates.
        const double a = FINTERP(D.LAKSTG(l), l);
        D.LKEVAPQ(l) = D.LKEVAP(l) * a;
        D.LKPRECQ(l) = D.LKPRECIP(l) * a;
        D.LKSUPPLY(l) += static_cast<float>(D.LKPRECQ(l));
        // The order sets the priority. With a supply of 50, a withdrawal of 30 passes and leaves
        // 20, and an evaporation of 40 is then cut to 20. An excess of up to 1.0E-4 is let through
        // as rounding.
        for (double* term : {&D.LKWITHDRQ(l), &D.LKEVAPQ(l)}) {
            if (*term - D.LKSUPPLY(l) > 1.0E-4) {
                *term = D.LKSUPPLY(l);
                D.LKSUPPLY(l) = 0.0f;
            } else {
                D.LKSUPPLY(l) = static_cast<float>(D.LKSUPPLY(l) - *term);
            }
        }
    }
}

// The volume and stage of each lake at the end of the step and its change
// in stage; a lake gone dry is said so.
void end_volumes(LakeBudget& b) {
    auto& D = b.D;
    const int iout = b.iout, iss = b.iss;
    for (int l = 1; l <= b.nl; ++l) {
        if (iss == 0) {
            // Net rate times step length plus the starting volume: +5 over a step of 10 on 200
            // gives 250. The groundwater terms come from budget_seepage and the losses from
            // limit_withdrawals, so both must have run.
            double v = (D.LKPRECQ(l) - D.LKEVAPQ(l) - D.LKWITHDRQ(l) + gwf2lak7::runoff(D, l) + b.uzro(l) +
                        D.LKSWIN(l) - D.LKSWOUT(l) + D.LKGWIN(l) - D.LKGWOUT(l)) *
                           b.delt +
                       D.LKVOLBEG(l);
            if (v < 0.0) v = 0.0;
            D.LKVOLUME(l) = static_cast<float>(v);
            // In a transient step the stage follows from the volume balance; in a steady step,
            // below, the stage is already known and the volume follows from it.
            D.LAKSTG(l) = STGTERP(v, l);
        } else {
            const double v = VOLTERP(D.LAKSTG(l), l);
            D.LKVOLUME(l) = v > 0.0 ? static_cast<float>(v) : 0.0f;
        }
        D.LKSTGAREA(l) = FINTERP(D.LAKSTG(l), l);
        if (D.LAKSTG(l) - D.LKBOTTOM(l) >= kTol9) {
            if (D.LKVOLUME(l) <= 0.0f) listing_out::lines(iout, "(1X,'..........LAKE',I3,' JUST GONE DRY..........')", {l});
            if (iss == 1) {
                // The steady stage of the first stress period becomes the reference for the
                // cumulative stage change of later steps.
                if (b.pernum == 1) D.LKSTGIN(l) = static_cast<float>(D.LAKSTG(l));
                D.LKDSTG(l) = 0.0f;
                D.CUMDSTG(l) = 0.0f;
            } else {
                D.LKDSTG(l) = static_cast<float>(D.LAKSTG(l) - static_cast<float>(D.LAKSTGI(l)));
                D.CUMDSTG(l) = static_cast<float>(D.LAKSTG(l) - D.LKSTGIN(l));
            }
        } else {
            listing_out::lines(iout, "(1X,'..........LAKE',I3,' IS DRY..........')", {l});
        }
    }
}

// No stage below the lake's bottom; in a steady period a warning where the
// stage leaves the range the input expects.
void check_stages(LakeBudget& b) {
    auto& D = b.D;
    for (int l = 1; l <= b.nl; ++l) {
        // Stage and volume are reset together, before lake_sums takes its volume change from them.
        if (D.LAKSTG(l) <= D.LKBOTTOM(l)) {
            D.LAKSTG(l) = D.LKBOTTOM(l);
            D.LKVOLUME(l) = 0.0f;
        }
    }
    // The limits are only reported; the computed stage is kept even when it lies outside them.
    if (b.iss != 1) return;
    for (int l = 1; l <= b.nl; ++l) {
        if (D.SSMINSTG(l) > D.LAKSTG(l)) {
            listing_out::lines(b.iout,
                 "(/1X,'WARNING-- COMPUTED STAGE OF ',F10.2,' IS LESS THAN SPECIFIED MINIMUM ',F10.2,' FOR LAKE "
                 "',I5)",
                 {D.LAKSTG(l), D.SSMINSTG(l), l});
        } else if (D.SSMAXSTG(l) < D.LAKSTG(l)) {
            listing_out::lines(b.iout,
                 "(/1X,'WARNING-- COMPUTED STAGE OF ',F10.2,' IS GREATER THAN SPECIFIED MAXIMUM ',F10.2,' FOR "
                 "LAKE ',I5)",
                 {D.LAKSTG(l), D.SSMAXSTG(l), l});
        }
    }
}

// A lake whose stage or volume holds no finite number (a rate of 1e308,
// infinite in single precision) makes every lake result of the step
// meaningless: the run stops after the step's lake tables.
void check_finite(const LakeBudget& b) {
    for (int l = 1; l <= b.nl; ++l) {
        // Every comparison with NaN is false, so a NaN stage passes the bottom check in
        // check_stages unchanged and is caught here.
        if (std::isfinite(b.D.LAKSTG(l)) && std::isfinite(b.D.LKVOLUME(l))) continue;
        gwf2bas7::stop_not_finite(b.iout, " STAGE OF LAKE " + std::to_string(l) + " OF TIME STEP " +
                                              std::to_string(b.stepnum) + " IN STRESS PERIOD " +
                                              std::to_string(b.pernum));
    }
}

// The end-of-step stage stands in the lake cells over every vertical
// interface; cells above the water surface are dry.
void stage_into_cells(GWFLAKMODULE_DATA& D, GLOBAL::GLOBAL_DATA& G, const GWFBASMODULE::GWFBASMODULE_DATA& B) {
    for (int n = 1; n <= D.NLKFACE; ++n) {
        if (gwf2lak7::face_class(D.LKFACE(5, n)) != 0) continue;
        const int k = D.LKFACE(1, n), r = D.LKFACE(2, n), c = D.LKFACE(3, n), l = D.LKFACE(4, n);
        const double s = D.LAKSTG(l);
        const int ib = G.IBOUND(c, r, k);
        // A specified head is input and must not be overwritten by the stage.
        if (ib < 0) continue;
        // Above an active cell the lowest lake cell is one layer up; an inactive interface cell is
        // itself the lake cell. An active cell in layer 1 has no lake cell above it and is
        // skipped.
        const int top = ib > 0 ? k - 1 : k;
        if (top < 1) continue;
        // With layer bottoms at 90 and 80, an interface in active layer 3 and a stage of 85, layer
        // 2 gets 85 and layer 1 the dry value. When the stage is at or below the bottom of the
        // lowest lake cell, that cell keeps its head.
        if (G.ZBOT(c, r, G.LAYBOT(top)) < s) G.HNEW(c, r, top) = s;
        for (int kk = 1; kk < top; ++kk) G.HNEW(c, r, kk) = s <= G.ZBOT(c, r, G.LAYBOT(kk)) ? B.HDRYC : s;
    }
}

}  // namespace

// One call closes the lake budget of a step. Seepage at the final heads comes first, then limited
// losses, volumes and stages, exchange between connected lakes, and last the sums, tables and
// saved terms, each resting on the results before it.
void GWF2LAK7BD(int STEPNUM, int PERNUM, int UNITGWT, int UNITGAGE, int UNITSFR, int UNITUZF, int /*NSOL*/,
                int IGRID, const water_link::WaterLink& W) {
    // Selects the lake data of the grid; the module pointer is read only after this.
    SGWF2LAK7PNT(IGRID);
    auto& D = *GWFLAKMODULE::g;
    auto& G = *GLOBAL::g;
    auto& B = *GWFBASMODULE::g;
    const int iout = G.IOUT;
    const int iss = G.ISSPER(PERNUM);
    const float delt = B.DELT;
    D.LKSEEPMAP.fill(0.0f);
    D.LKDRYCELL.fill(0);
    // Mode 2 saves one record per interface, mode 1 a full array of cell terms, and 0 nothing. A
    // unit number of 0 or below gives 0 whatever ICBCFL says.
    const int mode = D.ILKCBU > 0 ? B.ICBCFL : 0;
    if (mode == 2) {
        const std::string aux[] = {"IFACE           "};
        UBDSV4(STEPNUM, PERNUM, kLakBudLabel, 1, aux, D.ILKCBU, G.NUMCOL, G.NUMROW, G.NLAY, D.NLKFACE, iout, delt,
               B.TPERIOD, B.TOTIM);
    }
    if (D.NLKFACE == 0) {
        // Without interfaces a zero entry still goes into the volumetric budget, and no lake
        // balance is worked out.
        gwf2bas7::add_budget_entry(B, iout, 0.0, 0.0, kLakBudLabel);
        return;
    }
    const auto terms = GLOBAL::take_cell_terms(G, "GWF2LAK7BD");
    vesk::Array<double, 3>& cells = *terms;
    // book_seepage adds to the array, so several interfaces of one cell are summed and the array
    // has to start at zero.
    cells.fill(0.0);
    LakeBudget b{D, G, iout, iss, D.NLAKES, UNITUZF, mode, STEPNUM, PERNUM, delt, cells};
    budget_start(b, UNITSFR, W);
    budget_seepage(b);
    limit_withdrawals(b);
    end_volumes(b);
    D.NLKSETS = 0;
    if (D.NLKSYS > 0) gwf2lak7::connected_lakes(D, B, iout, STEPNUM, iss);
    // Dry sections are judged by the stage before check_stages raises it to the lake bottom.
    dry_sections(D, G, B);
    check_stages(b);
    const LakeStepVolumes sums = lake_sums(D, delt, iss, UNITUZF);
    if (lak_printing(D, B)) lake_tables(D, sums, iout, PERNUM, STEPNUM, iss, UNITUZF > 0);
    // Gage records are written here only when no transport process is active.
    if (UNITGWT < 1 && UNITGAGE > 0) {
        for (const LakeGage& gage : D.GAGES) SGWF2LAK7GAGEREC(gage, UNITUZF, B.TOTIM, delt);
    }
    check_finite(b);
    // The array holds net seepage per cell, so opposite flows through two interfaces of one cell
    // cancel in it, while ratin and ratout keep them apart.
    if (mode == 1) {
        UBUDSV(STEPNUM, PERNUM, kLakBudLabel, D.ILKCBU,
               std::span<const double>(cells.data(), static_cast<std::size_t>(cells.size())), G.NUMCOL, G.NUMROW,
               G.NLAY, iout);
    }
    gwf2bas7::add_budget_entry(B, iout, b.ratin, b.ratout, kLakBudLabel);
    stage_into_cells(D, G, B);
}
