// Streamflow routing, budget step: the sweep with the final heads, the
// budget entry, the cell-by-cell terms, the stream listing and the budget
// table of the unsaturated zone beneath streams.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "gwf2bas7.hpp"
#include "gwf2bas7_out.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2sfr7.hpp"
#include "gwf2sfr7_internal.hpp"
#include "listing_out.hpp"
#include "utl7.hpp"

namespace {

using GWFSFRMODULE::GWFSFRMODULE_DATA;
using namespace sfr_detail;

// Both labels are padded to 16 characters, the fixed width of a record name in the cell-by-cell
// files. The auxiliary name in save_flags is padded in the same way.
const std::string kSfrLeakLabel = "  STREAM LEAKAGE";
const std::string kSfrFlowLabel = "STREAMFLOW OUT  ";

// The headings have to match the columns of listing_line. With the unsaturated zone, the gradient
// gives way to the flow to the water table and the storage change, and with_head adds the
// groundwater head at the end.
void listing_header(int unit, int kper, int kstp, bool unsat, bool with_head) {
    listing_out::line(unit, " ");
    listing_out::line(unit, "");
    listing_out::line(unit, "");
    listing_out::line(unit, fmt("(1X,A,'   PERIOD ',I6,'   STEP ',I8)", {std::string("STREAM LISTING  "), kper, kstp}));
    listing_out::line(unit, "");
    if (!unsat) {
        listing_out::line(unit, " LAYER ROW COL. STREAM  RCH.  FLOW INTO     FLOW TO   FLOW OUT OF   OVRLND.     DIRECT     STREAM  "
                  "     STREAM     STREAM     STREAM   STREAMBED  STREAMBED");
        listing_out::line(unit, std::string(16, ' ') + "SEG.NO.  NO.  STRM. RCH.    AQUIFER    STRM. RCH.    RUNOFF     PRECIP    "
                                         "   ET          HEAD       DEPTH      WIDTH   CONDCTNC.   GRADIENT");
    } else {
        listing_out::line(unit, std::string(" LAYER ROW COL. STREAM  RCH.   FLOW INTO    STREAM     FLOW OUT OF   OVRLND.    DIRECT  "
                              "   STREAM      STREAM      STREAM     STREAM  ") +
                      (with_head ? "STREAMBED   FLOW TO   CHNG. UNSAT.   GW " : "STREAMBED   FLOW TO   CHNG. UNSAT. "));
        listing_out::line(unit, std::string(16, ' ') + "SEG.NO.  NO.   STRM. RCH.    LOSS       STRM. RCH.   RUNOFF     PRECIP     "
                                         "  ET         HEAD        DEPTH      WIDTH  CONDCTNC.   " +
                      (with_head ? "WAT. TAB.   STORAGE     HEAD" : "WAT. TAB."));
    }
    listing_out::line(unit, "");
}

// A value of the unsaturated zone's budget table: fixed point at zero and
// from 0.1 up to upper (judged by magnitude where the value may be
// negative), exponent form otherwise.
std::string budget_text(float v, bool by_magnitude, float upper) {
    // Zero prints as 0.0000, 123.4 as 123.4000 and 0.05 in exponent form. A value of -5 comes out
    // in fixed form only with by_magnitude; without it, any negative value fails the lower limit
    // and takes the exponent form.
    const float a = by_magnitude ? std::fabs(v) : v;
    const bool fixed = std::fabs(v) <= 1.0e-15f || (a >= 0.1f && a < upper);
    return fmt(fixed ? "(F18.4)" : "(1PE18.4)", {v});
}

// What holds for every reach of one budget call, and the sums it gathers.
struct BdRun {
    GWFSFRMODULE_DATA& D;
    GLOBAL::GLOBAL_DATA& G;
    GWFBASMODULE::GWFBASMODULE_DATA& B;
    // Null when the lake package is off or its side of the link is not ready, so it has to be
    // tested before use.
    water_link::WaterLink* lakes;
    vesk::Array<double, 3>& buf;
    int KSTP, KPER, IOUT, IUNITGAGE;
    bool steady, routing;
    // A pass is one routing sub-step; without routing there is a single pass that covers the whole
    // time step. plen is the length of one pass, so npass times plen gives the step.
    int npass;
    float plen;
    bool first_step;
    double tol2;
    // For both flags, -1 asks for printed lines, 1 for a full array and 2 for compact records with
    // one entry for each reach; 0 saves nothing.
    int ilksav, iqosav, naux;
    bool list_iout, list_lst;
    // Set with the first reach line of a file, so the heading is written once for each budget
    // call, and not at all when no line follows.
    bool head_iout = false, head_lst = false;
    // Rates into and out of the aquifer, both kept as positive sums.
    double ratin = 0.0, ratout = 0.0;
    bool last_unsat = false;
    // The values of one listing line, kept from reach to reach.
    std::vector<fio::FValue> line;
};

// One reach in one pass of the budget sweep.
struct BdReach {
    int l = 0, ks = 0, seg = 0, icalc = 0, k = 0, i = 0, j = 0;
    // balanced tells record_reach that the water balance of the unsaturated zone has run, in which
    // case its recharge, and not the loss from the stream, goes to the cell.
    bool last = false, uzr = false, balanced = false;
    double q = 0, q10 = 0, stage = 0, depth = 0, c = 0, w = 0, slope = 0;
    float fman = 0.0f, uzarea = 0.0f;
    // A positive dh or leak means that the stream loses water to the aquifer; a gaining reach has
    // negative values.
    double h = 0, dh = 0, grad = 0, leak = 0, hold = 0;
    // T is the water the reach has before leakage, O its outflow and rdepth its depth after
    // routing. bleak is what the budget books for the cell, which can differ from leak above an
    // unsaturated zone.
    double runof = 0, runof2 = 0, ppt = 0, et = 0, T = 0, O = 0, rdepth = 0, bleak = 0;
    UzBalance uzb;
};

// Which budget records are saved this step and where; the headers of the
// compact records.
void save_flags(int KSTP, int KPER, int& ilksav, int& iqosav, int& naux) {
    const auto& D = *GWFSFRMODULE::g;
    const auto& G = *GLOBAL::g;
    const auto& B = *GWFBASMODULE::g;
    ilksav = 0;
    // A save unit of -1 means printing, which also happens when only the budget itself is printed
    // in this step. With a positive unit the step's ICBCFL decides the form: 1 saves a full array,
    // 2 compact records.
    if (D.ISFRCB == -1) {
        ilksav = (B.ICBCFL != 0 || B.IPRBUD > 0) ? -1 : 0;
    } else if (D.ISFRCB > 0 && B.ICBCFL != 0) {
        ilksav = B.ICBCFL;
    }
    iqosav = 0;
    if (D.ISFRLST > 0 && B.ICBCFL != 0) iqosav = -1;
    // A negative ISFRLST saves the flows on the unit of its magnitude, while a positive one prints
    // the listing there.
    if (D.ISFRLST < 0 && B.ICBCFL != 0) iqosav = B.ICBCFL;
    naux = B.ISVAUX != 0 ? 1 : 0;
    // The compact header announces NSTRM entries, so it has to be written before the sweep.
    // report_reach then adds one entry for each reach, in the last pass only.
    if (ilksav == 2) {
        const std::array<std::string, 1> aux{"IFACE           "};
        UBDSV4(KSTP, KPER, kSfrLeakLabel, naux, aux, D.ISFRCB, G.NUMCOL, G.NUMROW, G.NLAY, D.NSTRM, G.IOUT, B.DELT,
               B.TPERIOD, B.TOTIM);
    }
    if (iqosav == 2) {
        UBDSV2(KSTP, KPER, kSfrFlowLabel, -D.ISFRLST, G.NUMCOL, G.NUMROW, G.NLAY, D.NSTRM, G.IOUT, B.DELT,
               B.TPERIOD, B.TOTIM);
    }
}

// The reach's inflow, stage and conductance from the formulate step, and
// its leakage with the final head.
void reach_leakage(BdRun& run, BdReach& r) {
    auto& D = run.D;
    auto& G = run.G;
    const int l = r.l;
    auto R = [&](int c) -> float& { return D.RCHREAL(c, l); };
    r.seg = D.RCHINT(4, l);
    r.icalc = D.SEGINT(1, r.seg);
    // RCHLEAK8 gathers the leakage over the passes of a routed step, so it is cleared in the first
    // pass and not in the later ones.
    if (r.ks == 1) {
        D.RCHLEAK8(l) = 0.0;
        D.RCHRHS8(l) = 0.0;
        R(29) = 0.0f;
    }
    r.q = R(10);
    // Kept apart from q, which is settled anew below. The flow area of an unrouted reach is
    // computed from this inflow that the formulate step left.
    r.q10 = R(10);
    if (D.RCHINT(5, l) == 1) {
        // Lake outlets take what the formulate step and the lake package
        // left; nothing is recomputed from the lake stage.
        r.q = segment_head(D, l, r.q, run.lakes, false, 1.0f, false, static_cast<double>(run.plen) / run.B.DELT);
        // A negative source number marks a segment fed by a lake. Which of the link's two flows it
        // takes depends on whether SEGREAL(2) is practically zero.
        if (run.lakes && D.SEGDIV(1, r.seg) < 0)
            r.q = D.SEGREAL(2, r.seg) <= 1.0e-15f ? run.lakes->SEGLKA(r.seg) : run.lakes->SEGLKB(r.seg);
    } else {
        // Further reaches take the outflow of the reach before them, which record_reach stored
        // earlier in this same pass. The reaches of a segment therefore have to be stored and
        // visited in downstream order.
        r.q = D.RCHREAL(9, l - 1);
    }
    r.k = active_layer(G, D, l);
    r.i = D.RCHINT(2, l);
    r.j = D.RCHINT(3, l);
    // With ICALC 0 the stage is a property of the reach; for the other relations it is the one the
    // formulate step found for this sub-step.
    r.stage = r.icalc == 0 ? static_cast<double>(R(15)) : D.RCHSTGSUB(l, r.ks);
    r.depth = r.stage - R(3);
    r.c = R(16);
    r.w = D.RCHWIDSUB(l, r.ks);
    // Fades conductance and width to nothing as the last 1e-5 of depth disappears: a depth of 5e-6
    // gives 2 * 0.5 - 0.25 = 0.75 of both. Without it, the leakage would jump when the reach falls
    // dry.
    if (r.icalc == 1) {
        double dy = 0.0;
        const double sm = SMOOTH(r.depth, dy);
        r.c *= sm;
        r.w *= sm;
    }
    if (under_lake(G, r.j, r.i, r.k, run.lakes)) r.c = 0.0;
    r.slope = R(2);
    // The constant part of Manning's equation for a wide channel, so that the flow is this factor
    // times the depth to the power 5/3. It stays 0 for every other relation.
    if (r.icalc == 1) r.fman = static_cast<float>(D.CMANN * r.w * std::sqrt(r.slope) / D.SEGREAL(16, r.seg));
    // The unsaturated zone beneath the reach takes what the bed lets
    // through while the water table lies below it.
    r.uzr = D.IUNSAT == 1 && (r.icalc == 1 || r.icalc == 2);
    run.last_unsat = r.uzr;
    r.hold = D.RCHHOLD(l);
    if (r.uzr) {
        const int nc = r.icalc == 2 ? D.NUZCOL : 1;
        for (int cc = 1; cc <= nc; ++cc) {
            r.uzarea += static_cast<float>(R(1) * D.UZCWIDTH(cc, l));
            D.UZCINFIL(cc, l) = 0.0;
        }
    }
    // Inactive and constant-head cells take no leakage. The head is set to the stage, while dh,
    // grad and leak keep their zeros.
    if (G.IBOUND(r.j, r.i, r.k) < 1) {
        r.h = r.stage;
        return;
    }
    r.h = G.HNEW(r.j, r.i, r.k);
    // A held head equal to the dry-cell value is no water level. Using the current head in its
    // place avoids an enormous false change in the balance of the unsaturated zone.
    if (std::fabs(static_cast<float>(r.hold) - run.B.HDRYC) < 1.0e-15f) r.hold = r.h;
    D.RCHHOLD(l) = r.h;
    // Once the head drops below the streambed bottom it no longer adds to the gradient. With a
    // stage of 10 and a bottom of 8, a head of 9 gives 1, a head of 5 gives 2 and not 5, and a
    // head of 12 gives -2, a gain.
    r.dh = r.stage - std::max(r.h, static_cast<double>(R(4)));
    r.grad = r.dh / R(8);
    r.leak = r.c * r.dh;
    // Here the water table has parted from the bed, so the plain conductance result is replaced by
    // the loss that the unsaturated zone allows.
    if (r.uzr && r.h < R(4)) {
        double K = R(6);
        if (r.stage - r.h > 0.0) K *= D.STRLOSSFAC;
        if (under_lake(G, r.j, r.i, r.k, run.lakes)) K = 0.0;
        const double wper = r.icalc == 2 ? static_cast<double>(D.RCHPERSUB(l, r.ks)) : r.w;
        r.leak = CALCUNSATFLOBOT(D, l, r.depth, K, wper, R(8), r.uzarea, R(1), run.tol2);
    }
}

// The water the reach has (inflow, runoff, rain less evaporation), with the
// evaporation of a reach without flow cut to what there is, the same cut as
// the formulate step's.
void available_water(BdRun& run, BdReach& r) {
    const auto& D = run.D;
    auto R = [&](int c) -> float { return D.RCHREAL(c, r.l); };
    r.runof = R(12);
    r.runof2 = R(24);
    r.ppt = R(14);
    r.et = R(13);
    // From ICALC 2 on, the width changes with the flow. Rain and evaporation are held for a unit
    // of width there and are multiplied by the present width only now.
    if (r.icalc >= 2) {
        r.ppt *= r.w;
        r.et *= r.w;
    }
    r.T = r.q + r.runof + r.runof2 + r.ppt - r.et;
    if (r.T < kTiny) {
        if (r.icalc == 0) r.depth = 0.0;
        r.T = dry_reach_water(r.q, r.runof, r.runof2, r.ppt, r.et, r.leak);
    }
    // A reach can't lose more than it has: with T = 2 and a computed leakage of 5, the leakage
    // becomes 2 and nothing flows on. Gaining reaches have a negative leakage and pass unchanged.
    if (r.T <= r.leak) {
        r.leak = r.T;
        if (r.icalc == 0) r.depth = 0.0;
    }
}

// The outflow of the reach: what is left after leakage (and the flow area
// for the transport link), or routed through channel storage.
void reach_outflow(BdRun& run, BdReach& r) {
    auto& D = run.D;
    const int l = r.l;
    auto R = [&](int c) -> float& { return D.RCHREAL(c, l); };
    if (!run.routing) {
        // CALC_XSA also returns a width and a depth. They go into throwaway copies, so that the
        // width of the reach stays as the formulate step gave it.
        double area = 0.0, dd = 0.0, ww = r.w;
        int it = 0;
        if (r.icalc == 1 && r.fman > 0.0f) {
            area = CALC_XSA(r.q10, r.fman, 0, 0, 0, 0, 1, r.slope, r.seg, D.RCHINT(5, l), it, ww, dd);
        } else if (r.icalc >= 2 && r.q10 > 0.0) {
            area = CALC_XSA(r.q10, r.fman, D.SEGREAL(9, r.seg), D.SEGREAL(14, r.seg), D.SEGREAL(10, r.seg),
                            D.SEGREAL(15, r.seg), r.icalc, r.slope, r.seg, D.RCHINT(5, l), it, ww, dd);
        }
        R(31) = static_cast<float>(area);
        // Leakage counts as a loss, so a gain raises the outflow: T = 2 and a leakage of -3 give
        // 5. For a losing reach the cap in available_water keeps this from going below zero.
        r.O = r.T - r.leak;
        D.RCHLEAK8(l) = r.leak;
        return;
    }
    double qinold = R(26), qoutold = R(25);
    // The first pass of the very first time step has no earlier flows, so routing starts from an
    // empty channel.
    if (run.first_step && r.ks == 1) qinold = qoutold = 0.0;
    const float qlat = static_cast<float>((r.runof + r.runof2 + r.ppt - r.et) / R(1));
    // Adds up all water that could pass through: old and new inflow, old outflow, lateral inflow
    // and a gain from the aquifer. When there is practically none, the routing is skipped and both
    // outflow and depth stay zero.
    const float tot = static_cast<float>(qinold + qoutold + r.q + static_cast<double>(qlat) * R(1) -
                                         (r.leak < 0 ? r.leak : 0));
    if (tot <= 1.0e-30f) {
        r.O = 0.0;
    } else {
        double stor = 0.0, ww = r.w;
        ROUTE_CHAN(r.q, qinold, qoutold, qlat, r.O, stor, r.leak, l, r.seg, run.plen, r.rdepth, ww);
        R(30) = static_cast<float>(stor);
        if (r.O < D.FLOWTOL) {
            r.O = 0.0;
            r.rdepth = 0.0;
        }
    }
    // The flows of this pass become the old ones of the next pass, or of the next time step after
    // the last pass.
    R(25) = static_cast<float>(r.O);
    R(26) = static_cast<float>(r.q);
    // Summed as volumes and divided by the step length at the end, which gives the mean rate. With
    // a step of 4 and two passes that leak 3 and 5, the result is (2 * 3 + 2 * 5) / 4 = 4.
    D.RCHLEAK8(l) += run.plen * r.leak;
    if (r.last) D.RCHLEAK8(l) /= run.B.DELT;
}

// The unsaturated zone beneath the reach: its infiltration and water
// balance over the step, or in a steady period the whole loss as recharge.
void reach_unsat(BdRun& run, BdReach& r) {
    auto& D = run.D;
    auto& B = run.B;
    const int l = r.l;
    auto R = [&](int c) -> float& { return D.RCHREAL(c, l); };
    // The unsaturated zone moves once in a time step, not once in a pass: only in the last pass
    // does RCHLEAK8 hold the mean loss of the whole step.
    if (r.last) {
        if (r.h < R(4)) {
            double K = R(6);
            if (r.stage - r.h > 0.0) K *= D.STRLOSSFAC;
            D.NCOLWET[static_cast<std::size_t>(l)] = CALC_UNSAT_INFIL(D, l, D.RCHLEAK8(l), K, r.depth, R(8), r.T, r.icalc);
            // With ICALC 1 the loss is taken back from what really infiltrated, as rate times
            // wetted width times reach length. The outflow is then formed again so that the reach
            // still balances; a routed outflow is left as it is.
            if (r.icalc == 1) {
                r.leak = D.UZCINFIL(1, l) * D.UZCWET(1, l) * R(1);
                if (!run.routing) {
                    r.O = r.T - r.leak;
                    D.RCHLEAK8(l) = r.leak;
                }
            }
        } else {
            // The water table has reached the streambed, so nothing infiltrates. The balance below
            // still runs, with the column count kept from the latest infiltration.
            for (int cc = 1; cc <= D.NUZCOL; ++cc) D.UZCINFIL(cc, l) = 0.0;
        }
        if (!run.steady) {
            UZMASSBAL(D, run.G, l, r.h, r.hold, D.NCOLWET[static_cast<std::size_t>(l)], r.icalc, B.DELT, D.RCHLEAK8(l),
                      D.ILKSAV != 0, run.IUNITGAGE, r.uzb);
            r.balanced = true;
        }
    }
    if (!run.steady) D.FLBTHOLD(l) = r.leak;
    if (run.steady && r.last && r.h < R(4)) {
        // In a steady period the whole loss reaches the water table.
        const double L = run.npass == 1 ? r.leak : D.RCHLEAK8(l);
        // Entries 1 and 3 are the volumes of stream loss and recharge, 4 and 6 their rates; a loss
        // of 2 over a step of 10 adds 20 to the first pair and 2 to the second. Storage, in
        // entries 2 and 5, does not change in a steady period.
        D.SUZBUD(1) += static_cast<float>(B.DELT * L);
        D.SUZBUD(3) += static_cast<float>(B.DELT * L);
        D.SUZBUD(4) += static_cast<float>(L);
        D.SUZBUD(6) += static_cast<float>(L);
        D.SUZBUD(2) = 0.0f;
        D.SUZBUD(5) = 0.0f;
        R(21) = static_cast<float>(L);
        R(22) = 0.0f;
    }
}

// The reach's final values, and its leakage into the cell and the budget.
void record_reach(BdRun& run, BdReach& r) {
    auto& D = run.D;
    const int l = r.l;
    auto R = [&](int c) -> float& { return D.RCHREAL(c, l); };
    // The next reach of the segment reads its inflow from column 9, so this has to be stored
    // before the sweep moves on.
    R(9) = static_cast<float>(r.O);
    R(10) = static_cast<float>(r.q);
    R(11) = static_cast<float>(r.leak);
    R(17) = static_cast<float>(r.dh);
    R(18) = static_cast<float>(r.grad);
    R(19) = static_cast<float>(r.h);
    if (l == D.NSTRM) network_end(D, l, run.lakes, static_cast<double>(run.plen) / run.B.DELT);
    r.bleak = r.leak;
    // Below a balanced reach the cell gets the recharge that arrives at the water table, which can
    // lag behind the stream's loss. Otherwise it gets the leakage itself, or its mean over the
    // step when there were several passes.
    if (r.last && r.balanced) {
        r.bleak = r.uzb.gwrate;
        run.buf(r.j, r.i, r.k) += r.bleak;
        run.ratin += r.uzb.gwin;
        run.ratout += r.uzb.gwout;
    } else if (r.last) {
        r.bleak = run.npass == 1 ? r.leak : D.RCHLEAK8(l);
        // Added and not assigned, because several reaches may lie in the same cell.
        run.buf(r.j, r.i, r.k) += r.bleak;
        if (r.bleak > 0.0) {
            run.ratin += r.bleak;
        } else {
            // A gaining reach has a negative leakage, so subtracting it keeps the outflow sum
            // positive: -3 adds 3.
            run.ratout -= r.bleak;
        }
    }
}

// The listing line of the reach.
std::string listing_line(BdRun& run, const BdReach& r, bool unsat, bool with_head) {
    const auto& D = run.D;
    const int l = r.l;
    auto R = [&](int c) -> float { return D.RCHREAL(c, l); };
    auto& v = run.line;
    // Emptied but kept between reaches, so its memory serves for every line of the listing.
    v.clear();
    for (const fio::FValue& x : {fio::FValue(r.k), fio::FValue(r.i), fio::FValue(r.j), fio::FValue(D.RCHINT(4, l)),
                                 fio::FValue(D.RCHINT(5, l)), fio::FValue(R(10)), fio::FValue(R(11)),
                                 fio::FValue(R(9)), fio::FValue(static_cast<float>(r.runof + r.runof2)),
                                 fio::FValue(static_cast<float>(r.ppt)), fio::FValue(static_cast<float>(r.et)),
                                 fio::FValue(R(15)), fio::FValue(static_cast<float>(r.depth)), fio::FValue(R(5)),
                                 fio::FValue(R(16))})
        v.push_back(x);
    // Gives 16 fields: 15 values common to all layouts and the gradient. The variants below need
    // 17 and 18, which is why only the last repeat count grows from 4 to 5 and 6.
    const char* f = "(1X,I3,I5,I5,2I6,3X,1P,E11.4,1X,E11.4,2X,E11.4,3(1X,E10.3),1X,E12.5,4(1X,E10.3))";
    if (!unsat) {
        v.emplace_back(static_cast<float>(r.grad));
    } else {
        v.emplace_back(R(21));
        v.emplace_back(R(22));
        f = "(1X,I3,I5,I5,2I6,3X,1P,E11.4,1X,E11.4,2X,E11.4,3(1X,E10.3),1X,E12.5,5(1X,E10.3))";
        if (with_head) {
            v.emplace_back(static_cast<float>(r.h));
            f = "(1X,I3,I5,I5,2I6,3X,1P,E11.4,1X,E11.4,2X,E11.4,3(1X,E10.3),1X,E12.5,6(1X,E10.3))";
        }
    }
    return fmt(f, v);
}

// The stream listing (at the last pass where the unsaturated zone is
// simulated), the compact cell record, the flows kept for the transport link
// and the routed depth.
void report_reach(BdRun& run, const BdReach& r) {
    auto& D = run.D;
    auto& G = run.G;
    const int l = r.l;
    auto R = [&](int c) -> float& { return D.RCHREAL(c, l); };
    const bool unsat = D.IUNSAT == 1;
    // With the unsaturated zone, the flow to the water table and the storage change are not known
    // before the last pass, so the earlier passes are not listed.
    if (!unsat || r.last) {
        if (run.list_iout) {
            if (!run.head_iout) listing_header(run.IOUT, run.KPER, run.KSTP, unsat, false);
            run.head_iout = true;
            listing_out::line(run.IOUT, listing_line(run, r, unsat, false));
        }
        if (run.list_lst) {
            // The groundwater head is added only in a separate file, not in the main listing.
            // Heading and line have to be given the same flag, or the columns would not match.
            const bool wh = unsat && D.ISFRLST != run.IOUT;
            if (!run.head_lst) listing_header(D.ISFRLST, run.KPER, run.KSTP, unsat, wh);
            run.head_lst = true;
            listing_out::line(D.ISFRLST, listing_line(run, r, unsat, wh));
        }
    }
    if (run.ilksav == 2 && r.last) {
        const std::array<float, 1> auxv{static_cast<float>(D.RCHINT(6, l))};
        UBDSVB(D.ISFRCB, G.NUMCOL, G.NUMROW, r.j, r.i, r.k, static_cast<float>(r.bleak), auxv, run.naux, 1);
    }
    D.RCHFLWSAV(1, l) = static_cast<float>((r.q + r.O) / 2.0);
    D.RCHFLWSAV(2, l) = static_cast<float>((r.q + r.O) / 2.0);
    D.RCHFLWSAV(3, l) = static_cast<float>(r.leak);
    D.RCHFLWSAV(5, l) = static_cast<float>(r.q);
    if (D.IROUTOPT > 0) {
        R(15) = static_cast<float>(R(3) + r.rdepth);
        R(7) = static_cast<float>(r.rdepth);
        // A steady period hands its final flows to the routing of the next
        // transient period (the formulate step's copy lags an outer
        // iteration).
        if (run.steady) {
            R(25) = static_cast<float>(r.O);
            R(26) = static_cast<float>(r.q);
        }
    }
}

// One reach in one pass of the budget sweep.
void budget_reach(BdRun& run, int l, int ks) {
    // The order is fixed: the leakage has to be known before it can be capped by the available
    // water, the capped value sets the outflow, the unsaturated zone may revise both, and only
    // then are the results stored and reported.
    BdReach r;
    r.l = l;
    r.ks = ks;
    r.last = ks == run.npass;
    reach_leakage(run, r);
    available_water(run, r);
    reach_outflow(run, r);
    if (r.uzr && run.G.IBOUND(r.j, r.i, r.k) > 0) reach_unsat(run, r);
    record_reach(run, r);
    report_reach(run, r);
}

// The flow out of each reach as its own cell-by-cell record.
void save_flow_out(BdRun& run) {
    auto& D = run.D;
    auto& G = run.G;
    const std::span<const double> bufspan(run.buf.data(), static_cast<std::size_t>(run.buf.size()));
    // Takes over the buffer of the leakage, so this may run only after that array has been saved.
    run.buf.fill(0.0);
    for (int l = 1; l <= D.NSTRM; ++l) {
        const int k = D.RCHINT(1, l), i = D.RCHINT(2, l), j = D.RCHINT(3, l);
        // The full array holds one value for each cell: two reaches in one cell with outflows of 3
        // and 4 give 7. The compact record lists them one by one.
        run.buf(j, i, k) += D.RCHREAL(9, l);
        if (run.iqosav == 2) UBDSVA(-D.ISFRLST, G.NUMCOL, G.NUMROW, j, i, k, D.RCHREAL(9, l));
    }
    if (run.iqosav == 1)
        UBUDSV(run.KSTP, run.KPER, kSfrFlowLabel, -D.ISFRLST, bufspan, G.NUMCOL, G.NUMROW, G.NLAY, run.IOUT);
}

}  // namespace

void GWF2SFR7BD(int KSTP, int KPER, int IUNITLAK, int IUNITGAGE, int IGRID, water_link::WaterLink& W) {
    SGWF2SFR7PNT(IGRID);
    auto& D = *GWFSFRMODULE::g;
    auto& G = *GLOBAL::g;
    auto& B = *GWFBASMODULE::g;
    const int IOUT = G.IOUT;
    const bool steady = G.ISSPER(KPER) != 0;
    water_link::WaterLink* const lakes = IUNITLAK > 0 && W.lakes.ready() ? &W : nullptr;
    if (D.IUNSAT == 1) {
        // Clears the rates of this step; the cumulative volumes in entries 1 to 3 carry on from
        // earlier steps.
        for (int n = 4; n <= 10; ++n) D.SUZBUD(n) = 0.0f;
    }
    int ilksav = 0, iqosav = 0, naux = 0;
    save_flags(KSTP, KPER, ilksav, iqosav, naux);
    D.ILKSAV = ilksav;
    const auto terms = GLOBAL::take_cell_terms(G, "GWF2SFR7BD");
    vesk::Array<double, 3>& buf = *terms;
    buf.fill(0.0);
    const std::span<const double> bufspan(buf.data(), static_cast<std::size_t>(buf.size()));
    if (lakes) {
        for (int s = 1; s <= D.NSS; ++s) lakes->SEGLKQ(s) = 0.0f;
    }
    // A steady period has no change in channel storage, so the flow is routed only in transient
    // periods, even when the option is on.
    const bool routing = D.IROUTOPT > 0 && !steady;
    const int npass = routing ? D.NSUBSTEP : 1;
    // The values are matched to the fields of BdRun by position, so a field that is added or moved
    // there needs the same change here.
    BdRun run{D,
              G,
              B,
              lakes,
              buf,
              KSTP,
              KPER,
              IOUT,
              IUNITGAGE,
              steady,
              routing,
              npass,
              routing ? B.DELT / static_cast<float>(D.NSUBSTEP) : B.DELT,
              std::fabs(B.TOTIM - B.DELT) < 1.0e-10f,
              std::max(5.0e-8, 1.0e-12 / static_cast<double>(B.DELT)),
              ilksav,
              iqosav,
              naux,
              ilksav == -1 && D.IPRSEGOUT < 1,
              iqosav == -1 && D.IPRSEGOUT < 1,
              false,
              false,
              0.0,
              0.0,
              false,
              {}};
    // Each pass sweeps the whole network before the next begins, since a sub-step starts from the
    // flows that the previous one left in every reach.
    for (int ks = 1; ks <= npass; ++ks) {
        for (int l = 1; l <= D.NSTRM; ++l) budget_reach(run, l, ks);
        // The gages get the end time of the pass. With a total time of 10, a step of 4 and two
        // passes, these are 8 and 10.
        if (GWFSFRMODULE::gage_writer) GWFSFRMODULE::gage_writer(B.TOTIM - B.DELT + ks * run.plen, ks == npass, IUNITGAGE);
    }
    if (ilksav != 0 && D.IPRSEGOUT < 1) {
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, "");
    }
    if (D.IUNSAT == 1 && B.IPRBUD > 0 && run.last_unsat) GWF2SFR7UZOT(KSTP, KPER);
    if (ilksav == 1) UBUDSV(KSTP, KPER, kSfrLeakLabel, D.ISFRCB, bufspan, G.NUMCOL, G.NUMROW, G.NLAY, IOUT);
    gwf2bas7::add_budget_entry(B, IOUT, static_cast<float>(run.ratin), static_cast<float>(run.ratout), kSfrLeakLabel);
    if (iqosav > 0) save_flow_out(run);
}

namespace sfr_detail {

void GWF2SFR7UZOT(int KSTP, int KPER) {
    const auto& D = *GWFSFRMODULE::g;
    const int iout = GLOBAL::g->IOUT;
    const auto& U = D.SUZBUD;
    // A "1" in the first column is the Fortran carriage control for a new page.
    listing_out::line(iout, "1");
    listing_out::line(iout, fmt("(2X,'VOLUMETRIC BUDGET FOR UNSATURATED ZONE BENEATH ','STREAMS AT END OF TIME STEP',I6,"
                  "' STRESS PERIOD',I4)",
                  {KSTP, KPER}));
    listing_out::line(iout, "  " + std::string(96, '-'));
    listing_out::line(iout, " ");
    listing_out::line(iout, "    CUMULATIVE VOLUMES" + std::string(13, ' ') + "L**3    RATES FOR THIS TIME STEP" +
                  std::string(9, ' ') + "L**3/T");
    listing_out::line(iout, "    " + std::string(18, '-') + std::string(21, ' ') + std::string(24, '-'));
    listing_out::line(iout, "");
    listing_out::line(iout, "");
    const char* names[3] = {"      STREAM LOSS", "CHANGE IN STORAGE", "   RECHARGE TO GW"};
    for (int e = 0; e < 3; ++e) {
        // Only the storage change can properly be negative, so it alone is judged by its
        // magnitude.
        const bool mag = e == 1;
        const std::string name = std::string(" ") + names[e];
        listing_out::line(iout, "   " + name + " =" + budget_text(U(e + 1), mag, 9.99999e11f) + "     " + name + " =" +
                      budget_text(U(e + 4), mag, 9.99999e11f));
    }
    // Storage counts on the side its sign calls for. A loss of 10 with a change of -2 and a
    // recharge of 12 gives 12 in and 12 out; a change of 3 with a recharge of 7 gives 10 on both
    // sides.
    const auto totals = [](float loss, float stor, float rech, float& in, float& outv) {
        if (stor <= 0.0f) {
            in = loss - stor;
            outv = rech;
        } else {
            in = loss;
            outv = rech + stor;
        }
    };
    float cin = 0, cout = 0, rin = 0, rout = 0;
    totals(U(1), U(2), U(3), cin, cout);
    totals(U(4), U(5), U(6), rin, rout);
    const auto pct = [](float in, float o) {
        return std::fabs(in + o) <= 1.0e-15f ? 0.0f : 100.0f * (in - o) / (in + o) * 0.5f;
    };
    listing_out::line(iout, " ");
    listing_out::line(iout, std::string(13, ' ') + "TOTAL IN =" + budget_text(cin, false, 9.99999e11f) + std::string(15, ' ') +
                  "TOTAL IN =" + budget_text(rin, false, 9.99999e11f));
    listing_out::line(iout, " ");
    listing_out::line(iout, std::string(12, ' ') + "TOTAL OUT =" + budget_text(cout, false, 9.99999e11f) + std::string(14, ' ') +
                  "TOTAL OUT =" + budget_text(rout, false, 9.99999e11f));
    listing_out::line(iout, " ");
    // The difference can have either sign, so its format is chosen by magnitude.
    listing_out::line(iout, std::string(13, ' ') + "IN - OUT =" + budget_text(cin - cout, true, 9.99999e10f) +
                  std::string(15, ' ') + "IN - OUT =" + budget_text(rin - rout, true, 9.99999e10f));
    listing_out::line(iout, " ");
    listing_out::line(iout, fmt("(1X,' PERCENT DISCREPANCY =',1X,F15.2,5X,' PERCENT DISCREPANCY =',2X,F15.2)",
                  {pct(cin, cout), pct(rin, rout)}));
    listing_out::line(iout, "");
    listing_out::line(iout, "");
    listing_out::line(iout, "");
}

}  // namespace sfr_detail
