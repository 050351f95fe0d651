// Older multi-node wells: cell-to-well conductances, the cut-off and
// restart of wells at the start of a step, the well levels and cell terms
// of every outer iteration, and the budget with its tables and files.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fio_units.hpp"
#include "gwf2bas7_out.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2mnw17.hpp"
#include "gwf2mnw17_internal.hpp"
#include "gwf2mnw27_internal.hpp"
#include "listing_out.hpp"
#include "utl7.hpp"

namespace mnw1_solve {

using namespace GWFMNW1MODULE;


double head(const GLOBAL::GLOBAL_DATA& G, const gwf2mnw17::Cell& c) { return G.HNEW(c.j, c.i, c.k); }
// Callers rely on the sign: zero is an inactive cell, negative a constant-head cell and positive a
// cell whose head is solved.
int ibound(const GLOBAL::GLOBAL_DATA& G, const gwf2mnw17::Cell& c) { return G.IBOUND(c.j, c.i, c.k); }
gwf2mnw17::Cell node_cell(const GWFMNW1MODULE_DATA& D, int n) { return gwf2mnw17::cell_of(IFRL(D.WELNOD(NODENO, n))); }
// Returns -1, 0 or 1; rates within eps of zero count as no rate, which also avoids dividing by
// zero.
double sgn(double q, double eps) { return std::fabs(q) > eps ? q / std::fabs(q) : 0.0; }

// The conductances of the nodes in active cells; the others keep theirs.
void conductances(GWFMNW1MODULE_DATA& D, const layer_cells::Cells& flow, double thresh) {
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    for (int n = 1; n <= D.nwell2; ++n) {
        // Constant-head cells are included, since their nodes still exchange water with a
        // multi-node well.
        if (ibound(G, node_cell(D, n)) != 0) D.WELNOD(CTWCOND, n) = gwf2mnw17::node_conductance(D, n, flow, thresh);
    }
}

}  // namespace mnw1_solve



// Compares the rate each well could get with its level at the limit against its desired rate, then
// cuts it off, restarts it or leaves it alone. It runs before the first outer iteration, because
// GWF2MNW17FM takes the QASSIGN set here as the well's target.
void GWF2MNW17AD(const layer_cells::Cells& FLOW, int IGRID) {
    using namespace GWFMNW1MODULE;
    using namespace mnw1_solve;
    // Must come first: D is taken from g, which this call points at the grid's record.
    SGWF2MNW1PNT(IGRID);
    GWFMNW1MODULE_DATA& D = *GWFMNW1MODULE::g;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    conductances(D, FLOW, 1.0e-8);
    for (int j = 1; j <= D.nwell2;) {
        const double qoff = D.WELNOD(QOFFMIN, j), qon = D.WELNOD(QONMIN, j);
        int l = j;
        double qdes = 0.0, qpot = 0.0, qnow = 0.0, tol = D.HCRIT;
        if (!gwf2mnw17::marked_high(D.WELNOD(WLREF, j))) {
            qdes = D.WELNOD(QDESIR, j);
            // The rate that would hold the well at its limit. With a limit of 50, a cell head of
            // 52 and a conductance of 400 it is -800.
            qpot = (D.WELNOD(WLLIM, j) - head(G, node_cell(D, j))) * D.WELNOD(CTWCOND, j);
            qnow = D.WELNOD(QSTRESS, j);
        } else {
            // The first node of a multi-node well has a marked WLREF and holds the index of the
            // last node in WLLIM. The real limit, reference level, desired rate and assigned rate
            // sit on that last node.
            l = IFRL(D.WELNOD(WLLIM, j));
            qdes = D.WELNOD(QDESIR, l);
            tol = std::fabs(qdes) * D.HCRIT;
            double sc = 0.0, sch = 0.0;
            // Every node in an active cell counts, wherever the inactive ones
            // stand in the well.
            for (int m = j; m <= l; ++m) {
                const gwf2mnw17::Cell c = node_cell(D, m);
                if (ibound(G, c) == 0) continue;
                sc += D.WELNOD(CTWCOND, m);
                sch += D.WELNOD(CTWCOND, m) * head(G, c);
                // GWF2MNW17BD leaves the well's net rate on the last node and zero on the others,
                // so this sum is the rate of the step before.
                qnow += D.WELNOD(QSTRESS, m);
            }
            qpot = D.WELNOD(WLLIM, l) * sc - sch;
        }
        // Share of the desired rate available at the limit: -800 against a desired -1000 gives
        // 0.8. A desired rate within HCRIT of zero counts as fully met, which avoids the division.
        double r = std::fabs(qdes) > D.HCRIT ? qpot / qdes : 1.0;
        double qnew = qpot;
        if (r > 0.9999) {
            r = 1.0;
            qnew = qdes;
        }
        // Two thresholds keep a well from flickering. With QOFFMIN 0.1 and QONMIN 0.2, a share of
        // 0.15 leaves a running well running and an idle one idle; below 0.1 it is cut off, and an
        // idle well restarts only above 0.2.
        if (qoff > r) {
            D.WELNOD(QASSIGN, l) = 0.0;
            D.WELNOD(QSTRESS, l) = 0.0;
        } else if (r > qon && std::fabs(qnow) < tol) {
            D.WELNOD(QASSIGN, l) = D.WELNOD(QDESIR, l);
            D.WELNOD(QSTRESS, l) = qnew;
        }
        j = l + 1;
    }
}

void GWF2MNW17FM(int KITER, const layer_cells::Cells& FLOW, int IGRID) {
    using namespace GWFMNW1MODULE;
    using namespace mnw1_solve;
    SGWF2MNW1PNT(IGRID);
    GWFMNW1MODULE_DATA& D = *GWFMNW1MODULE::g;
    GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    // Repeated in every iteration, because the conductances follow the latest heads and, through
    // the non-linear loss, the latest rates.
    conductances(D, FLOW, 1.0e-20);
    const double kCut = static_cast<double>(1.0e-5f);

    // The level of each multi-node well.
    for (int j = 1; j <= D.nwell2;) {
        // A level above 1.0e30 means "not set". Single wells keep it into the cell loop, which
        // tells them from multi-node wells by it; the nodes of a multi-node well get a real level
        // below.
        D.WELNOD(WLWELL, j) = 1.0e31;
        if (!gwf2mnw17::marked_high(D.WELNOD(WLREF, j))) {
            ++j;
            continue;
        }
        const int l = IFRL(D.WELNOD(WLLIM, j));
        const double q = D.WELNOD(QASSIGN, l);
        double sc = 0.0, sch = 0.0;
        for (int m = j; m <= l; ++m) {
            const gwf2mnw17::Cell c = node_cell(D, m);
            if (ibound(G, c) == 0) continue;
            sc += D.WELNOD(CTWCOND, m);
            sch += D.WELNOD(CTWCOND, m) * head(G, c);
        }
        const double hlast = head(G, node_cell(D, l));
        // Solves sum of C * (hw - h) = q for the common level. Conductances 100 and 300, heads 10
        // and 8 and q = -400 give (-400 + 3400) / 400 = 7.5, and node rates of -250 and -150. With
        // no conductance at all, the last node's cell head stands in.
        double hw = sc > 1.0e-20 ? (q + sch) / sc : hlast;
        const double s = sgn(q, 1.0e-20);
        const double lim = D.WELNOD(WLLIM, l), ref = D.WELNOD(WLREF, l);
        // Multiplying by the sign of q lets one test serve both directions: a withdrawing well may
        // not fall below its limit, an injecting one may not rise above it. With q = 0 both sides
        // are zero and no limit applies.
        if ((lim - ref) * s < s * (hw - ref)) {
            hw = lim;
            if (KITER > 2) {
                const double r = std::fabs(q) > D.HCRIT ? (lim * sc - sch) / q : 1.0;
                // If holding the limit would reverse the flow, the well gets the level of zero net
                // flow. In the example above, a limit of 10 yields +600 against a wanted -400, a
                // ratio of -1.5, so the level becomes 3400 / 400 = 8.5 and water only passes
                // between the cells. The first two iterations skip this and keep the limit.
                if (r < kCut) hw = sc > 0.0 ? sch / sc : hlast;
            }
        }
        for (int m = j; m <= l; ++m) {
            const gwf2mnw17::Cell c = node_cell(D, m);
            D.WELNOD(WLWELL, m) = hw;
            // The single level fixes all node rates, and some may run against the well's own
            // direction. Nodes in inactive cells get the level but no flow.
            D.WELNOD(QSTRESS, m) = ibound(G, c) != 0 ? (hw - head(G, c)) * D.WELNOD(CTWCOND, m) : 0.0;
        }
        j = l + 1;
    }

    // The cell equations.
    for (int m = 1; m <= D.nwell2; ++m) {
        const gwf2mnw17::Cell c = node_cell(D, m);
        // Constant-head cells have no equation to change; a multi-node rate worked out above is
        // kept there for the budget.
        if (ibound(G, c) <= 0) {
            // A single well in a no-flow cell moves no water.
            if (ibound(G, c) == 0 && !(D.WELNOD(WLWELL, m) <= 1.0e30)) D.WELNOD(QSTRESS, m) = 0.0;
            continue;
        }
        const double cw = D.WELNOD(CTWCOND, m), qd = D.WELNOD(QASSIGN, m), h = head(G, c);
        double q = D.WELNOD(QSTRESS, m);
        bool implicit = false;
        double hx = 0.0;
        if (D.WELNOD(WLWELL, m) <= 1.0e30 || cw <= 1.0e-20) {
            if (cw < 1.0e-20) {
                q = 0.0;
            } else if (KITER % 2 == 0 && std::fabs(q) > D.HCRIT) {
                implicit = true;
                hx = D.WELNOD(WLWELL, m);
            }
        } else {
            // Level a single well needs for its present rate. With h = 54, q = -1000 and a
            // conductance of 200 it is 49.
            const double hw = h + q / cw;
            D.WELNOD(WLWELL, m) = hw;
            const double s = sgn(qd, 1.0e-20);
            const double a = s * (hw - D.WELNOD(WLREF, m));
            // Allowed drawdown, reduced by HCRIT. With a reference of 60, a limit of 50 and HCRIT
            // 0.01 it is 9.99, so the level of 49 above, a drawdown of 11, breaks the limit.
            const double b = s * (D.WELNOD(WLLIM, m) - D.WELNOD(WLREF, m)) - D.HCRIT;
            const double ratio = std::fabs(qd) > 1.0e-20 ? q / qd : 1.0;
            // The rate stays between zero and the assigned one: a larger rate falls back to qd,
            // and one of opposite sign becomes zero.
            if (std::fabs(ratio) > 1.0) q = qd;
            if (ratio < 1.0e-20) q = 0.0;
            bool flag = (a > b && b > 1.0e-20) || (qd - q) * (qd - q) > D.HCRIT;
            // A well at zero rate needs the reverse test: it may flow again only while its level
            // has not yet passed the limit.
            if (std::fabs(q) < 1.0e-20) flag = a < b || (flag && a == b);
            // The limit level takes over when it is broken or the rate falls short of qd. In the
            // example q becomes (50 - 54) * 200 = -800. If the head later rises to 55.5 the limit
            // gives -1100, and the next pass, seeing a ratio of 1.1, returns to the fixed -1000.
            if (!(std::fabs(qd) < 1.0e-20 || ratio > 1.0 || !flag)) {
                implicit = true;
                hx = D.WELNOD(WLLIM, m);
            }
        }
        // The first iteration, and those from MAXQIT on, use the fixed-rate form, whatever was
        // chosen above.
        if (implicit && KITER >= 2 && KITER < D.MAXQIT) {
            q = (hx - h) * cw;
            // A flow cw * (hx - h) into the cell splits into -cw on the head coefficient and -cw *
            // hx on the right-hand side. The sums are taken in double and stored in single
            // precision.
            G.HCOEF(c.j, c.i, c.k) = static_cast<float>(static_cast<double>(G.HCOEF(c.j, c.i, c.k)) - cw);
            G.RSIDE(c.j, c.i, c.k) = static_cast<float>(static_cast<double>(G.RSIDE(c.j, c.i, c.k)) - cw * hx);
        } else {
            G.RSIDE(c.j, c.i, c.k) = static_cast<float>(static_cast<double>(G.RSIDE(c.j, c.i, c.k)) - q);
        }
        // Kept for the next iteration, for the non-linear loss and for the budget.
        D.WELNOD(QSTRESS, m) = q;
    }
}

namespace mnw1_budget {

using namespace GWFMNW1MODULE;
using mnw1_solve::head;
using mnw1_solve::ibound;
using mnw1_solve::node_cell;

// Where the step's budget goes: the listing table, the by-node, summed-rate
// and WEL1 files.
struct BudgetStep {
    bool print = false;
    bool last_step = false;
    int uwel = 0;
    int unode = 0;
    int usum = 0;
    bool node_file = false;
    bool sum_file = false;
};

// The level of a single well from the step's final rate and head: the
// formulate step knew only the rate the iteration began with.
void single_well_levels(GWFMNW1MODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G) {
    for (int n = 1; n <= D.nwell2; ++n) {
        if (gwf2mnw17::marked_high(D.WELNOD(WLREF, n))) {
            // Jumps to the last node; the loop's increment then reaches the next well.
            n = IFRL(D.WELNOD(WLLIM, n));
            continue;
        }
        const gwf2mnw17::Cell c = node_cell(D, n);
        const double cw = D.WELNOD(CTWCOND, n);
        if (D.WELNOD(WLWELL, n) <= 1.0e30 && cw > 1.0e-20 && ibound(G, c) > 0) {
            D.WELNOD(WLWELL, n) = head(G, c) + D.WELNOD(QSTRESS, n) / cw;
        }
    }
}

// Withdrawal-weighted quality of each quality group, kept in the
// conductance row of its nodes.
void group_qualities(GWFMNW1MODULE_DATA& D) {
    for (int n = 1; n <= D.nwell2; ++n) {
        const double q = D.WELNOD(QSTRESS, n);
        // From here the row holds quality, not conductance, so single_well_levels has to run
        // first. The next GWF2MNW17AD fills it again for nodes in active cells.
        D.WELNOD(CTWCOND, n) = q * D.WELNOD(QWPARM, n);
        D.WELNOD(QWFLAG, n) = 0.0;
        // Injecting nodes and those with a negative quality stay out of the average and start with
        // -1 as their result.
        if (D.WELNOD(QWPARM, n) < 0.0 || q > 0.0) {
            D.WELNOD(CTWCOND, n) = -1.0;
            D.WELNOD(QWFLAG, n) = 1.0;
        }
    }
    for (int m = 1; m <= D.nwell2; ++m) {
        if (D.WELNOD(QWFLAG, m) >= 0.5) continue;
        const int grp = IFRL(D.WELNOD(QWGRP, m));
        double s1 = 0.0, s2 = 0.0;
        for (int k = m; k <= D.nwell2; ++k) {
            if (IFRL(D.WELNOD(QWGRP, k)) != grp || D.WELNOD(QWFLAG, k) >= 0.5) continue;
            s1 += D.WELNOD(CTWCOND, k);
            s2 += D.WELNOD(QSTRESS, k);
            D.WELNOD(QWFLAG, k) = 1.0;
        }
        // Rates of -100 and -300 with qualities 2 and 6 give -2000 / -400 = 5. A group that
        // withdraws nothing skips the division.
        const double avg = s2 * s2 > 1.0e-25 ? s1 / s2 : s1;
        for (int k = m; k <= D.nwell2; ++k) {
            // Injecting nodes from m on with a non-negative quality receive the group's average
            // too, although they did not contribute to it.
            if (IFRL(D.WELNOD(QWGRP, k)) == grp && D.WELNOD(QWPARM, k) >= 0.0) D.WELNOD(CTWCOND, k) = avg;
        }
    }
}

// What the node loop found: whether a multi-node well was among the nodes
// and how many nodes were reported.
struct NodeTally {
    bool multi_met = false;
    int reported = 0;
};

// The flow of every node in the flow system into the cell terms, the rates
// in and out, the table, the by-node file and the WEL1 records.
NodeTally node_flows(GWFMNW1MODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, const GWFBASMODULE::GWFBASMODULE_DATA& B,
                     const BudgetStep& st, vesk::Array<double, 3>& buf, std::vector<std::string>& wel1, double& rin,
                     double& rout) {
    const int iout = G.IOUT;
    const double hdry = B.HDRYC;
    NodeTally t;
    double hprev = 0.0;
    for (int n = 1; n <= D.nwell2; ++n) {
        const int cellno = IFRL(D.WELNOD(NODENO, n));
        const gwf2mnw17::Cell c = gwf2mnw17::cell_of(cellno);
        const double h = head(G, c);
        const bool dry = std::fabs(h - hdry) < 1.0e-25;
        // A node whose cell went dry carries no flow but is still reported, unlike one in a cell
        // that is inactive for another reason.
        if (dry) D.WELNOD(QSTRESS, n) = 0.0;
        const double q = D.WELNOD(QSTRESS, n);
        if (ibound(G, c) == 0 && !dry) {
            // Not part of the flow system: no flow to save or pass on.
            D.WELNOD(QFLOW, n) = 0.0;
            continue;
        }
        // Saved separately because multi_node_totals wipes the node rates in QSTRESS before the
        // cell-by-cell list is written.
        D.WELNOD(QFLOW, n) = q;
        ++t.reported;
        double href = D.WELNOD(WLREF, n);
        if (href > gwf2mnw17::kMark) {
            t.multi_met = true;
            // The first node of a well finds the reference level through the last node's index; a
            // node in between, whose WLLIM is marked too, takes over the level used for the node
            // before.
            href = D.WELNOD(WLLIM, n) < gwf2mnw17::kMark ? D.WELNOD(WLREF, IFRL(D.WELNOD(WLLIM, n))) : hprev;
        }
        hprev = href;
        const double hw = D.WELNOD(WLWELL, n), dd = hw - href, qw = D.WELNOD(CTWCOND, n);
        if (st.print) {
            const double dh = h - hw;
            const double s = std::fabs(dh) > 1.0e-25 ? dh / std::fabs(dh) : 0.0;
            const double snl = s * D.WELNOD(NLCP, n) * std::pow(std::fabs(q), D.POWTERM);
            // The head difference is split into a non-linear part, NLCP * |q|^POWTERM with the
            // sign of the difference, and the linear rest.
            listing_out::lines(iout, "(I7,3I4,7G13.6)", {n, c.k, c.i, c.j, q, hw, h, dd, qw, dh - snl, snl});
        }
        if (st.node_file) {
            fio::write_line(st.unode, listing_out::edit("(A32,1X,2I8,5G15.8)", {D.SITEID[static_cast<std::size_t>(n - 1)], n,
                                                                                cellno, B.TOTIM, q, hw, h, qw}));
        }
        if (st.uwel > 0 && st.last_step) {
            wel1.push_back(listing_out::edit("(I9,2I10,1X,G11.4,1X,I10,2X,6G11.4)",
                                             {c.k, c.i, c.j, q, 0, D.WELNOD(QASSIGN, n), hw, h, dd, href, qw}));
        }
        // Added, not assigned, since several nodes may lie in one cell.
        buf(c.j, c.i, c.k) += q;
        if (q >= 0.0) {
            rin += q;
        } else {
            rout -= q;
        }
    }
    return t;
}

// The multi-node wells: totals on their last nodes, in the table and the
// summed-rate file.
void multi_node_totals(GWFMNW1MODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, const GWFBASMODULE::GWFBASMODULE_DATA& B,
                       const BudgetStep& st, const NodeTally& t) {
    const int iout = G.IOUT;
    const bool printed = st.print && t.reported > 0;
    if (printed && t.multi_met) {
        listing_out::line(iout, "");
        listing_out::line(iout, "      Multi-Node Rates & Average QW");
        listing_out::line(iout, " Site Identifier " + std::string(5, ' ') + "ENTRY: Begin - End" + std::string(2, ' ') +
                                    "Q-Total" + std::string(7, ' ') + "H-Well" + std::string(7, ' ') + "DD    " +
                                    std::string(7, ' ') + "QW-Avg");
    }
    for (int j = 1; j <= D.nwell2;) {
        if (!gwf2mnw17::marked_high(D.WELNOD(WLREF, j))) {
            ++j;
            continue;
        }
        const int l = IFRL(D.WELNOD(WLLIM, j));
        double sq = 0.0, sqc = 0.0, qin = 0.0, qout = 0.0, qtot = 0.0;
        for (int m = j; m <= l; ++m) {
            // node_flows passes over such nodes without clearing their rate, which would otherwise
            // enter the total.
            if (ibound(G, node_cell(D, m)) == 0) D.WELNOD(QSTRESS, m) = 0.0;
            const double q = D.WELNOD(QSTRESS, m);
            if (D.WELNOD(QWPARM, m) >= 0.0 && q <= 0.0) {
                sq += q;
                sqc += q * D.WELNOD(QWPARM, m);
            }
            if (q <= 0.0) {
                // Seen from the well: qin is water drawn from the cells and stays negative, qout
                // is water given to them. The budget's rin and rout run the other way.
                qin += q;
            } else {
                qout += q;
            }
            qtot += q;
            D.WELNOD(QSTRESS, m) = 0.0;
        }
        // Rates of -250 and -150 become 0 and -400. GWF2MNW17AD reads this total to tell whether
        // the well was idle, so node rates must be reported before this point.
        D.WELNOD(QSTRESS, l) = qtot;
        const double qw = sq * sq > 1.0e-25 ? sqc / sq : D.WELNOD(QWPARM, l);
        const double hw = D.WELNOD(WLWELL, l), dd = hw - D.WELNOD(WLREF, l);
        const std::string& id = D.SITEID[static_cast<std::size_t>(j - 1)];
        if (printed) listing_out::lines(iout, "(A26,1X,2I6,4G13.6)", {id.substr(0, 26), j, l, qtot, hw, dd, qw});
        if (st.sum_file) {
            fio::write_line(st.usum, listing_out::edit("(A32,I6.5,'-',I5.5,6G15.8)", {id, j, l, B.TOTIM, qin, qout, qtot, hw, qw}));
        }
        j = l + 1;
    }
    if (printed && t.multi_met) listing_out::line(iout, "");
}

// The cell-by-cell flows: a list of the nodes (compact budget) or the
// whole array.
void save_cell_flows(const GWFMNW1MODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, int ibd, int KSTP, int KPER,
                     const std::string& label, const vesk::Array<double, 3>& buf) {
    if (ibd == 2) {
        // Writes a record for every node, zero flows included, to match the nwell2 count given in
        // the list header.
        for (int n = 1; n <= D.nwell2; ++n) {
            UBDSVB(D.ICBMNW, G.NUMCOL, G.NUMROW, IFRL(D.WELNOD(NODENO, n)), 1, 1, static_cast<float>(D.WELNOD(QFLOW, n)),
                   {}, 0, 5);
        }
    } else {
        UBUDSV(KSTP, KPER, label, D.ICBMNW, std::span<const double>(buf.data(), static_cast<std::size_t>(buf.size())),
               G.NUMCOL, G.NUMROW, G.NLAY, G.IOUT);
    }
}

}  // namespace mnw1_budget

void GWF2MNW17BD(int NSTP, int KSTP, int KPER, int IGRID) {
    using namespace GWFMNW1MODULE;
    using namespace mnw1_budget;
    SGWF2MNW1PNT(IGRID);
    GWFMNW1MODULE_DATA& D = *GWFMNW1MODULE::g;
    GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    GWFBASMODULE::GWFBASMODULE_DATA& B = *GWFBASMODULE::g;
    const int iout = G.IOUT;
    const std::string label = gwf2mnw17::kBudLabel;
    double rin = 0.0, rout = 0.0;
    // Cell-by-cell output needs a positive ICBMNW and the printed tables a negative one, so a run
    // does one or the other.
    const int ibd = D.ICBMNW > 0 ? B.ICBCFL : 0;
    if (ibd == 2) {
        UBDSV4(KSTP, KPER, label, 0, std::vector<std::string>(5, std::string(16, ' ')), D.ICBMNW, G.NUMCOL, G.NUMROW,
               G.NLAY, D.nwell2, iout, B.DELT, B.TPERIOD, B.TOTIM);
    }
    const auto terms = GLOBAL::take_cell_terms(G, "GWF2MNW17BD");
    vesk::Array<double, 3>& buf = *terms;
    // node_flows adds to the array, so it must start at zero.
    buf.fill(0.0);
    BudgetStep st;
    st.print = D.ICBMNW < 0 && B.ICBCFL != 0;
    if (st.print) {
        listing_out::line(iout, "");
        listing_out::lines(iout, "(1X,A16,' PERIOD =',I5,'  STEP =',I5)", {label, KPER, KSTP});
        listing_out::line(iout, "  Entry LAY ROW COL" + std::string(9, ' ') + "Q" + std::string(6, ' ') + "H-Well" +
                                    std::string(7, ' ') + "H-Cell" + std::string(7, ' ') + "DD    " + std::string(7, ' ') +
                                    "QW-Avg" + std::string(6, ' ') + "s-LINEAR" + std::string(3, ' ') + "s-NonLINEAR");
    }
    st.last_step = KSTP == NSTP;
    st.uwel = D.IOMNW[0];
    st.unode = std::abs(D.IOMNW[1]);
    st.usum = std::abs(D.IOMNW[2]);
    // A negative unit writes in every step, a positive one only in steps whose tables are printed.
    st.node_file = st.unode > 0 && (st.print || D.IOMNW[1] < 0);
    st.sum_file = st.usum > 0 && (st.print || D.IOMNW[2] < 0);
    // The WEL1 records of the step, counted before they are written.
    std::vector<std::string> wel1;

    if (D.nwell2 > 0) {
        // The order matters: levels need the conductances that group_qualities overwrites, and
        // node_flows needs the node rates that multi_node_totals folds into one.
        single_well_levels(D, G);
        group_qualities(D);
        const NodeTally t = node_flows(D, G, B, st, buf, wel1, rin, rout);
        multi_node_totals(D, G, B, st, t);
    }
    if (st.uwel > 0 && st.last_step) {
        // The count says how many records follow.
        fio::write_line(st.uwel, listing_out::edit("(I10)", {static_cast<int>(wel1.size())}));
        for (const std::string& l : wel1) fio::write_line(st.uwel, l);
    }
    if (D.ICBMNW > 0 && B.ICBCFL != 0 && D.nwell2 > 0) save_cell_flows(D, G, ibd, KSTP, KPER, label, buf);
    // Runs even with no nodes, so the budget then gets an entry with zero rates.
    gwf2bas7::add_budget_entry(B, iout, rin, rout, label);
}
