// Multi-node wells: the well heads and node flows of every outer iteration
// (seepage faces, head limit with cut-off, pump capacity), the budget with
// its tables and cell-by-cell records, and the borehole flows.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gwf2bas7_out.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2mnw27.hpp"
#include "gwf2mnw27_internal.hpp"
#include "listing_out.hpp"
#include "utl7.hpp"

namespace mnw2_solve {

using namespace GWFMNW2MODULE;

// The well and node tables hold counts, indices and flags as doubles, so they pass through this
// cast before use; it truncates toward zero. NNODES can carry a minus sign, so its readers take
// the absolute value to get the node count.
int mnwi(double x) { return static_cast<int>(x); }

struct MCell {
    int k, i, j;
};

// The tables give layer, row and column, while the grid arrays are indexed column, row, layer;
// that is why callers write (m.j, m.i, m.k).
MCell mcell(const GWFMNW2MODULE_DATA& D, int n) {
    return {mnwi(D.NODETAB(NODLAY, n)), mnwi(D.NODETAB(NODROW, n)), mnwi(D.NODETAB(NODCOL, n))};
}

// LAYBOT turns the layer number into the index of its bottom surface in ZBOT, which need not equal
// the layer number itself.
double mbot(const GLOBAL::GLOBAL_DATA& G, const MCell& c) { return G.ZBOT(c.j, c.i, G.LAYBOT(c.k)); }

// The rate of the capacity curve of well iw at its current head (negative
// for withdrawal).
double MNW2CAPACITY(GWFMNW2MODULE_DATA& D, int iw) {
    // The curve's rows run from 1 to J, two more than PUMPCAP, with lifts falling from row to row.
    // A lift above row 1 takes row 1's rate and a lift below row J takes row J's, so nothing is
    // extrapolated beyond the ends.
    const int J = mnwi(D.WELLTAB(PUMPCAP, iw)) + 2;
    const double L = D.WELLTAB(HREFLIFT, iw) - D.WELLTAB(hwell, iw);
    double q = L > D.CapTable(iw, 1, 1) ? D.CapTable(iw, 1, 2) : 0.0;
    if (D.CapTable(iw, J, 1) > L) {
        q = D.CapTable(iw, J, 2);
    } else if (L <= D.CapTable(iw, 1, 1)) {
        int state = 0, kb = 0;
        for (int k = 1; k <= J; ++k) {
            // A lift that equals a row takes that row's rate directly, and state 2 then keeps the
            // interpolation below from replacing it.
            if (L == D.CapTable(iw, k, 1)) {
                q = D.CapTable(iw, k, 2);
                state = 2;
            }
            // The first row whose successor lies below the lift starts the bracket, so the lift
            // sits between rows kb and kb + 1.
            if (state == 0 && k < J && L > D.CapTable(iw, k + 1, 1)) {
                kb = k;
                state = 1;
            }
            if (state == 0 && k == J) {
                listing_out::line(GLOBAL::g->IOUT, "***ERROR*** MNW2 Capacity table read error");
                gwf2mnw27::stop_with("MNW2 ERROR - CapTable");
            }
        }
        if (state == 1) {
            const double l1 = D.CapTable(iw, kb, 1), l2 = D.CapTable(iw, kb + 1, 1);
            const double q1 = D.CapTable(iw, kb, 2), q2 = D.CapTable(iw, kb + 1, 2);
            // Linear interpolation in the lift. With rows (100, 0), (50, 500) and (20, 800) and a
            // lift of 35, kb is 2 and q = 500 + 300 * (-15) / (-30) = 650, returned as -650 before
            // any multiplier.
            q = q1 + (q2 - q1) * (L - l1) / (l2 - l1);
        }
    }
    q = -q;
    const double mul = D.WELLTAB(PUMPCAPMUL, iw);
    // The multiplier applies strictly between 0 and 1; at other values the curve's rate stands. A
    // multiplier of 0 does not switch the pump off here: GWF2MNW27FM leaves the capacity step
    // unarmed for such a well.
    if (mul > 0.0 && mul < 1.0) q *= mul;
    return q;
}

// What the seepage step of well iw reads of the well's table: its nodes
// first..first + nn - 1, the desired rate, the closure and its tolerance on
// the rate, the limiting head with its rate (0: no limit) and the sign of
// the desired rate.
struct SeepWell {
    int iw = 0, first = 0, nn = 0, kiter = 0;
    // sg is filled in after mnw2_rate has run, so that function and the cut-off must not read it;
    // the node routines may.
    double qdes = 0.0, sol = 0.0, tol = 0.0, qlimit = 0.0, hlim = 0.0, sg = 0.0, hdry = 0.0;
};

// The cut-off of a head-limited well from the third iteration on, judged
// on the heads of the iteration before. A running well whose limiting head
// leaves it less than the lower fraction of its desired rate stops; a
// stopped one whose limiting head would give it more than the upper
// fraction, while it stands still, starts again. In between a well stays
// as it is. A running well takes what its limiting head leaves it (all it
// asks for when the limit does not bind) and follows the heads from one
// iteration to the next, whether its screen is one node or several:
// state 2 inside the band, 1 above it.
void mnw2_cutoff_band(GWFMNW2MODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, const SeepWell& w) {
    const int iw = w.iw, first = w.first, nn = w.nn;
    const double qdes = w.qdes, sol = w.sol, tol = w.tol, hlim = w.hlim;
    double fmin = D.WELLTAB(Qfrcmn, iw), fmax = D.WELLTAB(Qfrcmx, iw);
    // A positive QCUT means the two thresholds are rates and are turned into fractions of the
    // desired rate: -100 against a desired -1000 becomes 0.1. Otherwise they are taken as
    // fractions already, and a zero desired rate skips the division.
    if (D.WELLTAB(QCUT, iw) > 0 && qdes != 0.0) {
        fmin = std::fabs(fmin / qdes);
        fmax = std::fabs(fmax / qdes);
    }
    double c = 0.0, ch = 0.0, s = 0.0;
    for (int n = first; n < first + nn; ++n) {
        const MCell m = mcell(D, n);
        // Inactive cells give no water, so they stay out of the conductance sums and of the flow
        // that shows whether the well stands still.
        if (G.IBOUND(m.j, m.i, m.k) == 0) continue;
        c += D.NODETAB(CWCCALC, n);
        ch += D.NODETAB(CWCCALC, n) * G.HNEW(m.j, m.i, m.k);
        s += D.NODETAB(QNODE, n);
    }
    // The flow the well would have with its head at the limit, the sum of conductance * (hlim -
    // h). With c = 50, cell head 100 and limit 90 it is 4500 - 5000 = -500, half of a desired
    // -1000.
    double a = c * hlim - ch;
    // A desired rate within the closure counts as fully met, which also avoids dividing by zero. A
    // limit that would reverse the flow gives a negative fraction.
    const double u = std::fabs(qdes) > sol ? a / qdes : 1.0;
    double t = u;
    // From 0.9999 up the limit does not bind, and the rate is held at exactly the desired one, so
    // the well does not run beyond it.
    if (u > 0.9999) {
        t = 1.0;
        a = qdes;
    }
    double& state = D.WELLTAB(IHLIMST, iw);
    // State -1 marks a stopped well. The restart also needs last iteration's node flows to sum to
    // less than the tolerance, so a well whose flows have not yet died away waits.
    if (state == -1.0) {
        if (t > fmax && std::fabs(s) < tol) {
            D.WELLTAB(QHLIM, iw) = a;
            state = 1;
        }
    } else if (fmin > t) {
        state = -1;
        // The state is nonzero here, so mnw2_rate takes QHLIM as the rate, and zero is what
        // actually stops the well.
        D.WELLTAB(QHLIM, iw) = 0.0;
    } else {
        D.WELLTAB(QHLIM, iw) = a;
        state = fmax > t ? 2 : 1;
    }
}

// The rate the well runs at this iteration: the desired one, or the one its
// limiting head or its pump capacity leaves it.
double mnw2_rate(GWFMNW2MODULE_DATA& D, const SeepWell& w) {
    const int iw = w.iw;
    const double qdes = w.qdes, tol = w.tol;
    double q = 0.0;
    // With neither limit in force the well keeps its applied rate, snapped to the desired one when
    // the two differ by no more than the tolerance, so small residues do not carry on.
    if (D.WELLTAB(IHLIMST, iw) == 0 && D.WELLTAB(ICAPDONE, iw) == 0) {
        q = std::fabs(D.WELLTAB(QAPPLIED, iw) - qdes) <= tol ? qdes : D.WELLTAB(QAPPLIED, iw);
    } else {
        D.WELLTAB(QAPPLIED, iw) = D.WELLTAB(ICAPDONE, iw) != 0 ? D.WELLTAB(QCAPLIM, iw) : D.WELLTAB(QHLIM, iw);
        if (D.WELLTAB(ICAPDONE, iw) != 0 && D.WELLTAB(IHLIMST, iw) != 0) {
            // When both limits are in force the smaller magnitude wins: -400 from the limiting
            // head beats -650 from the pump.
            if (std::fabs(D.WELLTAB(QHLIM, iw)) <= std::fabs(D.WELLTAB(QCAPLIM, iw))) {
                D.WELLTAB(QAPPLIED, iw) = D.WELLTAB(QHLIM, iw);
            } else {
                D.WELLTAB(QAPPLIED, iw) = D.WELLTAB(QCAPLIM, iw);
                // The value 2 records that the pump, not the limiting head, governs. GWF2MNW27FM
                // then does not hold a one-node well at its limiting head.
                D.WELLTAB(ICAPDONE, iw) = 2;
            }
        }
        q = D.WELLTAB(QAPPLIED, iw);
    }
    return q;
}

// The well head of a one-node well at rate q and its node's flow; false
// when its cell is inactive (the well then takes no water).
bool mnw2_single_node(GWFMNW2MODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, const SeepWell& w, double q, double& hw) {
    const int iw = w.iw, first = w.first, kiter = w.kiter;
    const double qdes = w.qdes, sol = w.sol, qlimit = w.qlimit, hlim = w.hlim, sg = w.sg, hdry = w.hdry;
    const int n = first;
    const MCell m = mcell(D, n);
    const double h = G.HNEW(m.j, m.i, m.k);
    if (G.IBOUND(m.j, m.i, m.k) == 0) {
        // A well whose only cell is inactive takes no water.
        D.NODETAB(CWCCALC, n) = 0.0;
        D.NODETAB(QNODE, n) = 0.0;
        D.NODETAB(HSEEP, n) = hdry;
        // The well shows its cell's head, and returning false keeps SMNW2SEEP from overwriting it
        // with the untouched hw.
        D.WELLTAB(hwell, iw) = h;
        return false;
    }
    const double c = D.NODETAB(CWCCALC, n), ch = c * h;
    // Solves q = c * (hw - h) for the well head: c = 50, h = 100 and q = -1000 give 80. Without
    // usable conductance the well head is the cell's head.
    hw = c > 1.0e-25 ? (q + ch) / c : h;
    // The sign lets one test serve both directions: a withdrawing well is limited when its head
    // falls below hlim, an injecting one when it rises above. With sg = 0 the test cannot hold. A
    // head of 80 against a limit of 90 is set to 90, and the rate drops from -1000 to -500.
    if (qlimit != 0.0 && sg * hlim < sg * hw) {
        hw = hlim;
        q = hlim * c - ch;
        const double ratio = std::fabs(qdes) > sol ? q / qdes : 1.0;
        // From the third iteration on, a limit that leaves almost nothing, or would turn the flow
        // round (a negative ratio), shuts the well, and its head returns to the cell's.
        if (kiter > 2 && ratio < 1.0e-5) {
            q = 0.0;
            hw = c > 0.0 ? ch / c : h;
        }
    }
    D.NODETAB(QNODE, n) = q;
    D.NODETAB(HSEEP, n) = hw;
    return true;
}

// The well head of a well of several nodes at rate q: a node whose cell's
// bottom lies above the head the first pass estimates is a seepage face,
// its flow driven by the bottom; the others share the rest at the well
// head. A well whose every node is deactivated is deactivated itself.
double mnw2_multi_node(GWFMNW2MODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, const SeepWell& w, double q,
                       const std::string& name) {
    const int iw = w.iw, first = w.first, nn = w.nn, kiter = w.kiter;
    const double qdes = w.qdes, sol = w.sol, qlimit = w.qlimit, hlim = w.hlim, sg = w.sg, hdry = w.hdry;
    double hw = 0.0;
    double hest = 0.0;
    // The first pass treats each usable node as open to the well head and yields the estimate
    // hest. The second compares cell bottoms with hest, splits off the seepage faces and solves
    // again. A rate cut back by the limiting head in the first pass carries into the second.
    for (int pass = 0; pass <= 1; ++pass) {
        double c = 0.0, ch = 0.0, e = 0.0;
        if (pass == 0) {
            // 1.0e31 marks a node not yet settled. Nodes that are inactive, dry or seepage faces
            // overwrite it, and the closing loop gives a flow at the well head to those still
            // marked.
            for (int n = first; n < first + nn; ++n) D.NODETAB(HSEEP, n) = 1.0e31;
        }
        int lastn = first;
        for (int n = first; n < first + nn; ++n) {
            const MCell m = mcell(D, n);
            lastn = n;
            const double h = G.HNEW(m.j, m.i, m.k);
            const double bot = mbot(G, m);
            if (G.IBOUND(m.j, m.i, m.k) == 0) {
                D.NODETAB(QNODE, n) = 0.0;
                D.NODETAB(HSEEP, n) = hdry;
                if (pass == 1 && D.MNWPRNT > 0) {
                    listing_out::lines(G.IOUT, "(A,I3,A,A20)", {"Node no. ", n - first + 1, "  of Multi-Node Well ", name});
                    listing_out::line(G.IOUT, "  deactivated this time step because IBOUND=0");
                }
            } else if (h <= bot) {
                D.NODETAB(QNODE, n) = 0.0;
                // A cell whose head is at or below its bottom yields no water. Clearing the
                // conductance also keeps the node out of the later sums and of the equations, and
                // lets the closing check see that nothing is left.
                D.NODETAB(CWCCALC, n) = 0.0;
                D.NODETAB(HSEEP, n) = hdry;
            } else if (pass == 0 || bot <= hest) {
                c += D.NODETAB(CWCCALC, n);
                ch += D.NODETAB(CWCCALC, n) * h;
            } else {
                // The cell's head is above its bottom here, so this flow is negative, from cell to
                // well, and it does not depend on the well head.
                D.NODETAB(QNODE, n) = (bot - h) * D.NODETAB(CWCCALC, n);
                D.NODETAB(HSEEP, n) = bot;
                e += D.NODETAB(QNODE, n);
            }
        }
        const MCell ml = mcell(D, lastn);
        const double hlast = G.HNEW(ml.j, ml.i, ml.k);
        // Seepage inflow is taken off the rate before the open nodes share the rest. Two nodes
        // with conductance 50 and head 100 at q = -1000 give a first estimate of 90. If one bottom
        // is at 95, that node seeps -250 and the other needs a head of (-1000 + 250 + 5000) / 50 =
        // 85.
        hw = c > 1.0e-25 ? (q - e + ch) / c : hlast;
        if (qlimit != 0.0 && sg * hlim < sg * hw) {
            hw = hlim;
            // At the limiting head the well takes what the open nodes yield there plus the
            // seepage, which that head does not alter.
            q = e + (hlim * c - ch);
            const double ratio = std::fabs(qdes) > sol ? q / qdes : 1.0;
            if (kiter > 2 && ratio < 1.0e-5) {
                q = 0.0;
                // The head at which the open nodes take back exactly the seepage inflow, so that
                // the node flows sum to zero while water can still move between layers.
                hw = c > 0.0 ? (ch - e) / c : hlast;
            }
        }
        hest = hw;
    }
    double wsum = 0.0;
    for (int n = first; n < first + nn; ++n) {
        wsum += D.NODETAB(CWCCALC, n);
        if (D.NODETAB(HSEEP, n) > 1.0000000150474662e30) {
            const MCell m = mcell(D, n);
            D.NODETAB(QNODE, n) = (hw - G.HNEW(m.j, m.i, m.k)) * D.NODETAB(CWCCALC, n);
            D.NODETAB(HSEEP, n) = hw;
        }
    }
    // No node has conductance left. Clearing WACTIVE makes the second loop of GWF2MNW27FM and
    // later passes skip the well.
    if (wsum == 0.0) {
        D.WELLTAB(WACTIVE, iw) = 0;
        listing_out::line(G.IOUT, "");
        listing_out::lines(G.IOUT, "(A,A20,A)", {"Multi-Node Well ", name, "DEACTIVATED THIS STRESS PERIOD BECAUSE ALL NODES WERE DEACTIVATED"});
        listing_out::line(G.IOUT, "");
    }
    return hw;
}

// The well head and node flows of well iw for iteration kiter.
void SMNW2SEEP(GWFMNW2MODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, int iw, int kiter) {
    SeepWell w;
    w.iw = iw;
    w.kiter = kiter;
    w.hdry = GWFBASMODULE::g->HDRYC;
    w.first = mnwi(D.WELLTAB(IFIRSTNOD, iw));
    w.nn = std::abs(mnwi(D.WELLTAB(NNODES, iw)));
    w.qdes = D.WELLTAB(Qdes, iw);
    w.sol = D.HCLOSEMNW;
    w.tol = std::fabs(w.qdes) * w.sol;
    w.qlimit = D.WELLTAB(Qlimit, iw);
    w.hlim = D.WELLTAB(Hlim, iw);
    D.NODETAB(HSEEP, w.first) = 1.0e31;
    // The order matters: the cut-off sets the state and QHLIM that mnw2_rate reads, and the rate
    // must be known before the head can be solved. Before the third iteration the cut-off is not
    // judged.
    if (kiter > 2 && w.qlimit != 0.0 && D.WELLTAB(QCUT, iw) != 0.0) mnw2_cutoff_band(D, G, w);
    const double q = mnw2_rate(D, w);
    w.sg = std::fabs(w.qdes) <= 1.0e-25 ? 0.0 : (w.qdes > 0 ? 1.0 : -1.0);
    double hw = 0.0;
    if (w.nn == 1) {
        if (!mnw2_single_node(D, G, w, q, hw)) return;
    } else {
        hw = mnw2_multi_node(D, G, w, q, D.WELLID[static_cast<std::size_t>(iw - 1)]);
    }
    D.WELLTAB(hwell, iw) = hw;
}

// A flow into the cell of c * (hx - h) enters as -c on the diagonal and -c * hx on the right side;
// a fixed flow q enters as -q on the right side alone. The sum is formed in double and then
// rounded to the arrays' float.
void add_coef(GLOBAL::GLOBAL_DATA& G, const MCell& m, double hc, double rs) {
    G.HCOEF(m.j, m.i, m.k) = static_cast<float>(G.HCOEF(m.j, m.i, m.k) + hc);
    G.RSIDE(m.j, m.i, m.k) = static_cast<float>(G.RSIDE(m.j, m.i, m.k) + rs);
}

}  // namespace

// Works in two sweeps after the conductances are renewed. The first settles each active well's
// pump capacity, head and node flows; the second puts those flows into the cell equations, as
// fixed flows or as head-dependent terms.
void GWF2MNW27FM(int KITER, int KSTP, int KPER, int IGRID) {
    using namespace GWFMNW2MODULE;
    using namespace mnw2_solve;
    SGWF2MNW2PNT(IGRID);
    GWFMNW2MODULE_DATA& D = *GWFMNW2MODULE::g;
    GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    if (D.NACTWEL < 1) return;
    SMNW2COND(IGRID, KSTP, KPER, KITER, 1);
    SGWF2MNW2PNT(IGRID);
    const double sol = D.HCLOSEMNW;
    for (int iw = 1; iw <= D.MNWMAX; ++iw) {
        if (D.WELLTAB(WACTIVE, iw) != 1.0) continue;
        const std::string& name = D.WELLID[static_cast<std::size_t>(iw - 1)];
        const double qdes = D.WELLTAB(Qdes, iw);
        // The head before this iteration's solution is kept, so that the HWtol test below can
        // measure how far the well head moved.
        double h0 = D.WELLTAB(hwell, iw), qnew = 0.0;
        if (KITER == 1) {
            // The first iteration arms the capacity step for withdrawing wells with a curve;
            // lookups begin in the second, at the head the previous iteration left.
            if (mnwi(D.WELLTAB(PUMPCAP, iw)) > 0 && D.WELLTAB(PUMPCAPMUL, iw) != 0.0 && qdes < 0) {
                D.WELLTAB(ICAPON, iw) = 1;
            }
        } else if (D.WELLTAB(ICAPON, iw) > 0) {
            h0 = D.WELLTAB(hwell, iw);
            qnew = MNW2CAPACITY(D, iw);
            const double qold = D.WELLTAB(QCAPTAB, iw);
            D.WELLTAB(QCAPTAB, iw) = qnew;
            // A capacity at or above the desired rate leaves the limit as it is; the looked-up
            // rate is still stored for the next comparison.
            if (std::fabs(qnew) < std::fabs(qdes)) {
                if (KITER == 2) {
                    // In the second iteration a limit is set just for a pump that can lift
                    // nothing, and not in the first time step. Otherwise the rate stored above
                    // serves as the base from which the third measures change.
                    if (qnew == 0.0 && KSTP > 1) {
                        D.WELLTAB(ICAPDONE, iw) = 1;
                        D.WELLTAB(QCAPLIM, iw) = 0.0;
                    }
                } else if (qold == 0.0) {
                    if (qnew < 0.0 && KITER == 3) {
                        // Half of the looked-up rate damps the jump from standstill: a capacity of
                        // -650 starts as -325.
                        D.WELLTAB(QCAPLIM, iw) = 0.5 * qnew;
                        D.WELLTAB(ICAPDONE, iw) = 1;
                        if (D.MNWPRNT > 1) {
                            listing_out::list(G.IOUT, {"Capacity Q went from zero to nonzero, new Q   constrained to half of value looked up for well ", name});
                            listing_out::list(G.IOUT, {"   with Pump-Capacity Q = ", qnew});
                        }
                    }
                } else {
                    const double r = std::fabs(qnew - qold) / std::fabs(qold);
                    // Once the capacity has settled to within 1 percent it is frozen, and clearing
                    // ICAPON ends the lookups for this well.
                    if (r <= 0.01) {
                        D.WELLTAB(QCAPLIM, iw) = qnew;
                        D.WELLTAB(ICAPON, iw) = 0;
                        D.WELLTAB(ICAPDONE, iw) = 1;
                        if (D.MNWPRNT > 1) {
                            listing_out::list(G.IOUT, {"Capacity Q was changing less than 1%; capacity calculations stopped this TS for well ", name});
                            listing_out::list(G.IOUT, {" with Pump-Capacity Q = ", qnew, " iter.no. ", KITER});
                        }
                    } else if (r <= 0.25 || KSTP <= 1) {
                        D.WELLTAB(QCAPLIM, iw) = qnew;
                        D.WELLTAB(ICAPDONE, iw) = 1;
                    } else {
                        // Both rates are withdrawals, so the greater one is the weaker. From -800,
                        // a lookup of -500 is held at -600, and one of -1100 at -1000.
                        D.WELLTAB(QCAPLIM, iw) = qnew > qold ? 0.75 * qold : 1.25 * qold;
                        D.WELLTAB(ICAPDONE, iw) = 1;
                        // The next iteration must measure its change from the rate actually
                        // allowed, not from the raw lookup.
                        D.WELLTAB(QCAPTAB, iw) = D.WELLTAB(QCAPLIM, iw);
                        if (D.MNWPRNT > 1) {
                            listing_out::list(G.IOUT, {"Capacity Q was changing more than 25%, constrained to 25% increase/decrease for well ", name});
                            listing_out::list(G.IOUT, {"   with Pump-Capacity Q = ", qnew, " iter.no. ", KITER});
                        }
                    }
                }
            }
        }
        if (std::abs(mnwi(D.WELLTAB(NNODES, iw))) > 0) {
            SMNW2SEEP(D, G, iw, KITER);
            if (D.WELLTAB(ICAPON, iw) > 0 && KITER > 2 && std::fabs(h0 - D.WELLTAB(hwell, iw)) <= D.WELLTAB(HWtol, iw)) {
                // The capacity only ever lowers the rate below the desired
                // one, as in the capacity step: a pump that could deliver
                // more still pumps the desired rate.
                if (std::fabs(qnew) < std::fabs(qdes)) {
                    D.WELLTAB(QCAPLIM, iw) = qnew;
                    D.WELLTAB(ICAPDONE, iw) = 1;
                }
                D.WELLTAB(ICAPON, iw) = 0;
                if (D.MNWPRNT > 1) {
                    listing_out::lines(G.IOUT, "(2X,A,I3,A,A)", {"Capacity Q calculations stopped iter. no. ", KITER,
                                                                 " due to hwell change less than HWtol for well ", name});
                    listing_out::list(G.IOUT, {" with Pump-Capacity Q = ", qnew});
                }
            }
        }
    }
    // The node flows enter their cells' equations.
    for (int iw = 1; iw <= D.MNWMAX; ++iw) {
        // Tested again because the first sweep may have deactivated the well.
        if (D.WELLTAB(WACTIVE, iw) != 1.0) continue;
        // The rate the well is measured against: the pump's limit once one is set, otherwise the
        // desired rate.
        const double qd = D.WELLTAB(ICAPDONE, iw) == 0 ? D.WELLTAB(Qdes, iw) : D.WELLTAB(QCAPLIM, iw);
        const int first = mnwi(D.WELLTAB(IFIRSTNOD, iw));
        const int nnodes = mnwi(D.WELLTAB(NNODES, iw));
        const int nn = std::abs(nnodes);
        for (int n = first; n < first + nn; ++n) {
            const MCell m = mcell(D, n);
            if (G.IBOUND(m.j, m.i, m.k) == 0) continue;
            const double h = G.HNEW(m.j, m.i, m.k);
            double q = D.NODETAB(QNODE, n);
            const double c = D.NODETAB(CWCCALC, n);
            bool head = false;
            double hx = 0.0;
            if (std::abs(nnodes) == 1 && c > 1.0e-20) {
                const double hw = q / c + h;
                if (D.WELLTAB(Qlimit, iw) != 0.0) {
                    const double sd = std::fabs(qd) <= 1.0e-20 ? 0.0 : (qd > 0 ? 1.0 : -1.0);
                    const double ratio = std::fabs(qd) <= 1.0e-20 ? 1.0 : q / qd;
                    // A one-node well with a limiting head may not exceed its target rate, nor
                    // flow against it: with a target of -1000, a flow of -1200 becomes -1000 and
                    // one of 200 becomes 0.
                    if (std::fabs(ratio) > 1.0) q = qd;
                    if (ratio < 1.0e-20) q = 0.0;
                    const double hl = D.WELLTAB(Hlim, iw);
                    // The well is held at its limiting head when that head, not the pump, keeps it
                    // from its target. The shortfall is compared squared with the closure: a flow
                    // of -500 against -1000 gives 250000.
                    head = std::fabs(qd) >= 1.0e-20 && ratio <= 1.0 && D.WELLTAB(ICAPDONE, iw) <= 1 &&
                           std::fabs(q) >= 1.0e-20 && ((qd - q) * (qd - q) > sol || (sd * hw > sd * hl && sd * hl > 1.0e-20));
                    // The first iteration still enters the flow as fixed; the head-dependent form
                    // starts with the second.
                    if (head && KITER > 1) {
                        hx = hl;
                    } else {
                        head = false;
                    }
                }
                // The head written for the well is the one its flow gives:
                // the limiting head it is held at, or the cell's head plus
                // the flow over the conductance.
                D.WELLTAB(hwell, iw) = head ? hx : q / c + h;
            } else if (c < 1.0e-20) {
                q = 0.0;
            } else if (KITER % 2 == 0 && std::fabs(q) > sol) {
                head = true;
                hx = D.NODETAB(HSEEP, n);
            }
            if (head) {
                // Both forms agree at the current cell head. With c = 50, hx = 85 and h = 100 the
                // flow is -750, and the terms -50 and -4250 let the solver adjust it as h changes.
                q = c * (hx - h);
                add_coef(G, m, -c, -c * hx);
            } else {
                add_coef(G, m, 0.0, -q);
            }
            // The flow as it entered the equations is kept; the next cut-off judges by it whether
            // the well stands still, and the budget reads it.
            D.NODETAB(QNODE, n) = q;
        }
    }
}

// True while the iteration is too early for mnw2_cutoff_band and an active well has a limiting
// head, a cut-off and nodes. From the third iteration on it is false at once, matching the kiter >
// 2 test in SMNW2SEEP.
bool gwf2mnw27::cutoff_unjudged(int KITER, int IGRID) {
    using namespace GWFMNW2MODULE;
    if (KITER > 2) return false;
    SGWF2MNW2PNT(IGRID);
    const GWFMNW2MODULE_DATA& D = *GWFMNW2MODULE::g;
    if (D.NACTWEL < 1) return false;
    for (int iw = 1; iw <= D.MNWMAX; ++iw) {
        if (D.WELLTAB(WACTIVE, iw) == 1.0 && D.WELLTAB(Qlimit, iw) != 0.0 && D.WELLTAB(QCUT, iw) != 0.0 &&
            D.WELLTAB(NNODES, iw) != 0.0) {
            return true;
        }
    }
    return false;
}

// The first loop settles and adds up the node flows per cell, the second sums them per well, and
// the records follow. The order counts, since dry and inactive nodes are zeroed on the way and the
// records read the corrected QNODE.
void GWF2MNW27BD(int KSTP, int KPER, int IGRID) {
    using namespace GWFMNW2MODULE;
    using namespace mnw2_solve;
    SGWF2MNW2PNT(IGRID);
    GWFMNW2MODULE_DATA& D = *GWFMNW2MODULE::g;
    GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    GWFBASMODULE::GWFBASMODULE_DATA& B = *GWFBASMODULE::g;
    const int iout = G.IOUT;
    const std::string label = gwf2mnw27::kBudLabel;
    // The sign of IWL2CB selects the output: positive writes cell-by-cell records, as a list when
    // ICBCFL is 2 and as a whole-grid array at other nonzero values; negative prints the tables.
    const int mode = D.IWL2CB > 0 ? B.ICBCFL : 0;
    // The first 30 rows of the well table are the package's own; the auxiliary values follow from
    // row 31, the start position passed to UBDSVB.
    const int naux = D.NWELVAL - 30;
    std::vector<std::string> auxnames(D.MNWAUXNAM.begin(), D.MNWAUXNAM.begin() + naux);
    if (D.NACTWEL > 0 && mode == 2) {
        UBDSV4(KSTP, KPER, label, naux, auxnames, D.IWL2CB, G.NUMCOL, G.NUMROW, G.NLAY, D.NODUSED, iout, B.DELT,
               B.TPERIOD, B.TOTIM);
    }
    const auto terms = GLOBAL::take_cell_terms(G, "GWF2MNW27BD");
    vesk::Array<double, 3>& buf = *terms;
    // The flows are accumulated below, so the buffer must start from zero.
    buf.fill(0.0);
    double rin = 0.0, rout = 0.0;
    const bool table = D.IWL2CB < 0 && B.ICBCFL != 0;
    if (table) {
        listing_out::line(iout, "");
        listing_out::lines(iout, "(1X,A,A,I5,A,I5)", {"Nodal information for all MNW2 wells,", " PERIOD =", KPER, "  STEP =", KSTP});
        listing_out::line(iout, "WELLID                NODE   Lay   Row   Col        Totim        Q-node         hwell         hcell    Seepage elev.");
    }
    const double hdry = B.HDRYC;
    auto is_dry = [&](const MCell& m) { return std::fabs(G.HNEW(m.j, m.i, m.k) - hdry) < 1.0e-25; };
    if (D.NACTWEL > 0) {
        for (int w = 1; w <= D.MNWMAX; ++w) {
            if (D.WELLTAB(WACTIVE, w) != 1.0) continue;
            const std::string& name = D.WELLID[static_cast<std::size_t>(w - 1)];
            const int first = mnwi(D.WELLTAB(IFIRSTNOD, w));
            const int nn = std::abs(mnwi(D.WELLTAB(NNODES, w)));
            int drymark = 0;
            for (int n = first; n < first + nn; ++n) {
                const MCell m = mcell(D, n);
                const bool d = is_dry(m);
                if (d) {
                    D.NODETAB(QNODE, n) = 0.0;
                    D.WELLTAB(hwell, w) = hdry;
                    drymark = 1;
                    if (D.MNWPRNT > 1) {
                        listing_out::list(iout, {"MNW2 node in dry cell, Q set to 0.0"});
                        listing_out::list(iout, {"Well: ", name, " Node: ", n});
                    }
                } else {
                    drymark = 0;
                }
                if (D.MNWPRNT > 1 && D.NODETAB(CWCCALC, n) == 0.0 && G.HNEW(m.j, m.i, m.k) < mbot(G, m)) {
                    listing_out::lines(iout, "(A,I3,A,A20)", {"Node no. ", n - first + 1, "  of Multi-Node Well ", name});
                    listing_out::list(iout, {"  deactivated this time step because Hnew<bottom elev. of cell"});
                }
                // A dry cell is still listed, with its flow already zeroed, even when its IBOUND
                // is 0; other inactive cells are passed over.
                if (G.IBOUND(m.j, m.i, m.k) != 0 || d) {
                    if (table) {
                        std::string s = listing_out::edit("(A20,4I6,1X,4(1PE14.6))",
                                                          {name, n - first + 1, m.k, m.i, m.j, B.TOTIM, D.NODETAB(QNODE, n),
                                                           D.WELLTAB(hwell, w), G.HNEW(m.j, m.i, m.k)});
                        const double hs = D.NODETAB(HSEEP, n);
                        if (hs != D.WELLTAB(hwell, w) && hs != hdry && mnwi(D.WELLTAB(NNODES, w)) != 1) {
                            s += listing_out::edit("(1PE14.6)", {hs});
                        }
                        listing_out::line(iout, s);
                    }
                    const double q = D.NODETAB(QNODE, n);
                    // Several nodes can share a cell, so their flows add up. The budget totals go
                    // by node: a negative flow leaves the aquifer and counts as outflow.
                    buf(m.j, m.i, m.k) += q;
                    if (q < 0.0) {
                        rout -= q;
                    } else {
                        rin += q;
                    }
                }
            }
            if (D.MNWPRNT > 1 && drymark == 1) listing_out::list(iout, {"Note-- the following MNW2 well went dry:", name});
        }
        if (table) {
            listing_out::line(iout, "");
            listing_out::line(iout, "     Summary information for MNW2 wells");
            listing_out::line(iout, "WELLID                    Totim            Qin           Qout           Qnet          hwell");
        }
        for (int w = 1; w <= D.MNWMAX; ++w) {
            if (D.WELLTAB(WACTIVE, w) <= 0) continue;
            const std::string& name = D.WELLID[static_cast<std::size_t>(w - 1)];
            const int first = mnwi(D.WELLTAB(IFIRSTNOD, w));
            const int nn = std::abs(mnwi(D.WELLTAB(NNODES, w)));
            double qin = 0.0, qout = 0.0, qnet = 0.0;
            for (int n = first; n < first + nn; ++n) {
                const MCell m = mcell(D, n);
                if (G.IBOUND(m.j, m.i, m.k) == 0) D.NODETAB(QNODE, n) = 0.0;
                const double q = D.NODETAB(QNODE, n);
                // Here the sign is read from the well's side: qin is water entering the well and
                // stays negative. Node flows of -600 and 100 give qin = -600, qout = 100 and qnet
                // = -500.
                if (q > 0.0) {
                    qout += q;
                } else {
                    qin += q;
                }
                qnet += q;
            }
            // The net flow becomes the applied rate that mnw2_rate starts from while neither limit
            // is in force.
            D.WELLTAB(QAPPLIED, w) = qnet;
            if (D.MNWPRNT > 0 && std::fabs(D.WELLTAB(Qdes, w)) - std::fabs(qnet) > D.HCLOSEMNW) {
                listing_out::line(iout, "");
                if (D.WELLTAB(ICAPDONE, w) != 0 && qnet - D.WELLTAB(QCAPLIM, w) < D.HCLOSEMNW) {
                    listing_out::list(iout, {name, " Qdes has been updated to", qnet, " because of Pump Capacity restraint"});
                } else if (D.WELLTAB(Hlim, w) == 0.0) {
                    listing_out::list(iout, {name, " Qnet = ", qnet, " < Qdes"});
                } else {
                    listing_out::list(iout, {name, " Qdes has been updated to", qnet, " because of Hlim constraint"});
                }
            }
            if (table) {
                listing_out::lines(iout, "(A20,5(1X,1PG14.6))", {name, B.TOTIM, qin, qout, qnet, D.WELLTAB(hwell, w)});
            }
        }
        if (table) listing_out::line(iout, "");
        if (D.IWL2CB > 0 && B.ICBCFL != 0) {
            if (mode == 2) {
                std::vector<float> vals(static_cast<std::size_t>(D.NWELVAL));
                for (int w = 1; w <= D.MNWMAX; ++w) {
                    // The well's whole table column goes along in single precision, and UBDSVB is
                    // told where the auxiliary values start.
                    for (int k = 1; k <= D.NWELVAL; ++k) vals[static_cast<std::size_t>(k - 1)] = static_cast<float>(D.WELLTAB(k, w));
                    const int first = mnwi(D.WELLTAB(IFIRSTNOD, w));
                    const int nn = std::abs(mnwi(D.WELLTAB(NNODES, w)));
                    // A well not active in the period moves no water.
                    const bool act = D.WELLTAB(WACTIVE, w) == 1.0;
                    for (int n = first; n < first + nn; ++n) {
                        const MCell m = mcell(D, n);
                        UBDSVB(D.IWL2CB, G.NUMCOL, G.NUMROW, m.j, m.i, m.k, act ? static_cast<float>(D.NODETAB(QNODE, n)) : 0.0f,
                               vals, naux, 31);
                    }
                }
            } else {
                UBUDSV(KSTP, KPER, label, D.IWL2CB, std::span<const double>(buf.data(), static_cast<std::size_t>(buf.size())),
                       G.NUMCOL, G.NUMROW, G.NLAY, iout);
            }
        }
    }
    // The budget entry is made even when no well is active; both rates are then zero.
    gwf2bas7::add_budget_entry(B, iout, rin, rout, label);
}

// Builds the flow along the borehole by a running balance from the first node to the last. It
// reads the QNODE values, so those must be final before it is called.
void GWF2MNW27BH(int IW, int IGRID) {
    using namespace GWFMNW2MODULE;
    using namespace mnw2_solve;
    SGWF2MNW2PNT(IGRID);
    GWFMNW2MODULE_DATA& D = *GWFMNW2MODULE::g;
    if (D.WELLTAB(WACTIVE, IW) != 1.0) return;
    const int first = mnwi(D.WELLTAB(IFIRSTNOD, IW));
    const int nn = std::abs(mnwi(D.WELLTAB(NNODES, IW)));
    // Without a given pump location the pump sits at the first node. Otherwise it is the first
    // node whose cell matches the given layer, row and column, and a location that matches none
    // stops the run.
    int pump = first;
    if (mnwi(D.WELLTAB(PUMPLOC, IW)) != 0) {
        pump = 0;
        for (int n = first; n < first + nn; ++n) {
            D.NODETAB(QBH, n) = 0.0;
            if (mnwi(D.NODETAB(NODLAY, n)) == mnwi(D.WELLTAB(LAYPUMP, IW)) &&
                mnwi(D.NODETAB(NODROW, n)) == mnwi(D.WELLTAB(ROWPUMP, IW)) &&
                mnwi(D.NODETAB(NODCOL, n)) == mnwi(D.WELLTAB(COLPUMP, IW))) {
                pump = n;
                break;
            }
        }
        if (pump == 0) {
            listing_out::list(GLOBAL::g->IOUT, {"***ERROR*** Pump location specified but  not found, MNW2"});
            gwf2mnw27::stop_with("MNW2 ERROR - PUMPLOC2");
        }
    }
    double q = 0.0;
    for (int n = first; n < first + nn; ++n) q += D.NODETAB(QNODE, n);
    D.NODETAB(QBH, first) = pump == first ? -q : 0.0;
    for (int n = first + 1; n < first + nn; ++n) {
        // Each step adds the previous node's flow and, at the pump, takes off the net rate. Node
        // flows of -600 and -400 give 1000 and 400 with the pump at the first node, and 0 and 400
        // with it at the second. Adding the last node's flow closes the balance at zero in both
        // cases.
        D.NODETAB(QBH, n) = D.NODETAB(QBH, n - 1) + D.NODETAB(QNODE, n - 1) - (n == pump ? q : 0.0);
    }
}
