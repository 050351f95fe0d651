// Budgets of the HUF2 package through the shared flow-budget loops: the
// storage term with the specific yield of the units, the constant-head flows
// and the face flows, both with the multipoint flows of variable-direction
// anisotropy.
#include <algorithm>
#include <string>

#include "flow_budget.hpp"
#include "gwf2bas7_util.hpp"
#include "gwf2huf7.hpp"
#include "gwf2huf7_internal.hpp"
#include "listing_out.hpp"
#include "utl7_list_internal.hpp"
#include "vuv7mpiutl.hpp"

using GLOBAL::GLOBAL_DATA;
using GWFHUFMODULE::GWFHUFMODULE_DATA;

namespace {

// A convertible cell exchanges water with the layer above it at its top
// while its head is below it.
struct HufBdRaise {
    const GWFHUFMODULE_DATA& D;
    bool operator()(int k) const { return D.LTHUF(k) != 0; }
};

// Horizontal faces of the package: a face needs an active cell, constant-
// head cells exchange with each other under CHTOCH, and under variable-
// direction anisotropy the flows are the multipoint ones.
struct HufBdFaces {
    // Holds references, so an object must not outlive the grid data it was made from; the budget
    // calls below each build one for the length of the call.
    const GLOBAL_DATA& G;
    const GWFHUFMODULE_DATA& D;
    bool lvda;
    // flows() reads HUFVDA3, which GWF2HUF7AR gives its full size only with an LVDA input. This
    // answer must therefore be true before flows() is used.
    bool multipoint() const { return lvda; }
    void flows(int j, int i, int k, double& fl, double& fr, double& fb, double& ff) const {
        // The row comes before the column in this call, the reverse of the order in which flows()
        // receives them.
        SGWF2HUF7VDF9(i, j, k, D.HUFVDA3, G.HNEW, G.IBOUND, G.NLAY, G.NUMROW, G.NUMCOL, fl, fr, fb, ff);
    }
    bool need_active_cell() const { return true; }
    bool chd_pairs() const { return true; }
};

constexpr flow_budget::ChdListing kHufBdChdListing{"(1X,A,'   PERIOD',I3,'   STEP',I3)",
                                                   "(1X,'LAYER',I3,'   ROW',I4,'   COL',I4,'   RATE',1PG15.6)"};

// Storage rate of variable-head cell (j,i,k) over the step (rdelt = 1/DELT).
float huf_bd_storage_rate(const GLOBAL_DATA& G, const GWFHUFMODULE_DATA& D, float rdelt, int j, int i, int k) {
    // Positive values are water released from storage. In a confined layer with s1 5, rdelt 0.1,
    // old head 12 and new head 10 the rate is 5 * 0.1 * 2 = 1.
    const float s1 = D.HUFSC1(j, i, k);
    const float ho = G.HPREV(j, i, k);
    const double hn = G.HNEW(j, i, k);
    const float zt = gwf2huf7::detail::layer_top(G, j, i, k);
    const float zb = gwf2huf7::detail::layer_bot(G, j, i, k);
    const double dzt = zt;
    // If the head stays above the top all step long, or the layer is confined, only the confined
    // storage counts and no specific yield has to be defined.
    if (D.LTHUF(k) == 0 || (ho > zt && hn > dzt)) return static_cast<float>(s1 * rdelt * (ho - hn));
    float q = 0.0f;
    // The head crosses the top, so only the stretch above it uses confined storage. The stretch
    // below is added unit by unit in the loop. The second branch is a rise through the top and
    // gives a negative rate.
    if (ho > zt) {
        q = (ho - zt) * s1 * rdelt;
    } else if (hn > dzt) {
        q = static_cast<float>(s1 * rdelt * (dzt - hn));
    }
    // This walk over units repeats the cases of SGWF2HUF7SC2. The two must stay in step, or the
    // budget would report a storage flow different from the one in the solved equations.
    const auto& P = *PARAMMODULE::g;
    const float area = static_cast<float>(G.DELR(j) * G.DELC(i));
    bool has_sy = false;
    for (int ip = 1; ip <= P.NPARDEF; ++ip) {
        if (P.PTYPE(ip) != "SY  ") continue;
        const float f = P.PVALUE(ip) * area * rdelt;
        for (int ic = P.IPLIST(1, ip); ic <= P.IPLIST(2, ip); ++ic) {
            const int u = P.ICLSTR(1, ic);
            const float tu = D.HUFGEOM(j, i, u, 1);
            const float bu = tu - D.HUFGEOM(j, i, u, 2);
            // Leaves out units that lie wholly above the cell top or wholly below its bottom. With
            // a cell top of 10, a unit from 15 to 10 only touches the cell and is skipped.
            if ((tu > zt && bu >= zt) || (tu <= zb && bu < zb)) continue;
            const float t = std::min(tu, zt);
            const float b = std::max(bu, zb);
            float m = 0.0f;
            UHUF7RMLT(m, j, i, P.ICLSTR(3, ic), P.ICLSTR(2, ic), ic);
            // A multiplier of zero or less leaves the unit out for this cell, and it doesn't count
            // as a defined specific yield either.
            if (m <= 0.0f) continue;
            has_sy = true;
            const double dt = t;
            const double db = b;
            const bool in_n = dt > hn && hn > db;
            const bool in_o = t > ho && ho > b;
            // Signed length of this unit that drains (positive) or fills (negative) during the
            // step. With units 10 to 6 and 6 to 0 and a head falling from 8 to 4, the upper gives
            // 8 - 6 = 2 and the lower 6 - 4 = 2, together the full drop of 4.
            double d = 0.0;
            // The old head was above the top, so each unit drains from its own top, down to the
            // new head or to its bottom.
            if (ho > zt) {
                if (in_n) {
                    d = dt - hn;
                } else if (db > hn) {
                    d = t - b;
                }
            } else if (hn > dzt) {
                // A rise through the top fills the unit from the old head, or from its bottom, up
                // to its top; d is negative.
                if (in_o) {
                    d = ho - t;
                } else if (b > ho) {
                    d = b - t;
                }
            } else if (ho < zt && hn < dzt) {
                if (in_o && in_n) {
                    d = ho - hn;
                } else if (static_cast<double>(ho) > hn) {
                    if (in_o) {
                        d = ho - b;
                    } else if (in_n) {
                        d = dt - hn;
                    } else if (ho > t && db > hn) {
                        d = t - b;
                    }
                } else {
                    // In a rise the old head's unit fills to its top and the new head's unit from
                    // its bottom. From 4 to 8 with the units above, both give -2, in total -4.
                    if (in_o) {
                        d = ho - t;
                    } else if (in_n) {
                        d = db - hn;
                    } else if (b > ho && hn > dt) {
                        d = b - t;
                    }
                }
            }
            q = static_cast<float>(q + static_cast<double>(m * f) * d);
        }
    }
    // Set by the presence of a yield, not by a nonzero flow: a cell whose units were untouched in
    // this step doesn't stop the run.
    if (!has_sy) {
        listing_out::line(G.IOUT, "Sy not defined for cell at (layer,row,column):" + utl7_list::detail::iw(k, 4) + "," +
                                      utl7_list::detail::iw(gwf2bas7_util::global_row(i), 4) + "," +
                                      utl7_list::detail::iw(gwf2bas7_util::global_col(j), 4) + ",");
        USTOP(" ");
    }
    return q;
}

}  // namespace

void GWF2HUF7BDS(int KSTP, int KPER, int IGRID) {
    // Must come before the references are taken, as it makes this grid's data the current ones.
    SGWF2HUF7PNT(IGRID);
    GLOBAL_DATA& G = *GLOBAL::g;
    auto& B = *GWFBASMODULE::g;
    const GWFHUFMODULE_DATA& D = *GWFHUFMODULE::g;
    // A rate of zero in a steady-state period makes each storage term vanish without a separate
    // case.
    const float rdelt = G.ISSPER(KPER) == 0 ? 1.0f / B.DELT : 0.0f;
    flow_budget::storage_rates(
        G, B, KSTP, KPER, D.IHGUCB, [&](int j, int i, int k) { return huf_bd_storage_rate(G, D, rdelt, j, i, k); },
        "GWF2HUF7BDS");
}

void GWF2HUF7BDCH(int KSTP, int KPER, int INLVDA, int IGRID) {
    SGWF2HUF7PNT(IGRID);
    GLOBAL_DATA& G = *GLOBAL::g;
    const GWFHUFMODULE_DATA& D = *GWFHUFMODULE::g;
    // The multipoint faces are used when INLVDA is positive. GWF2HUF7BDADJ passes the same raise
    // rule and the same faces, so the constant-head and the face budgets rest on the same flows.
    flow_budget::constant_head(G, *GWFBASMODULE::g, KSTP, KPER, D.IHGUCB, HufBdRaise{D}, kHufBdChdListing, flow_budget::AniChd{},
                               IGRID, "GWF2HUF7BDCH", HufBdFaces{G, D, INLVDA > 0});
}

void GWF2HUF7BDADJ(int KSTP, int KPER, int IDIR, int IBDRET, int IC1, int IC2, int IR1, int IR2, int IL1, int IL2,
                   int INLVDA, int IGRID) {
    (void)IC1;
    (void)IC2;
    (void)IR1;
    (void)IR2;
    (void)IL1;
    (void)IL2;
    // The data must be switched to this grid before IHGUCB and the conductance arrays are used.
    SGWF2HUF7PNT(IGRID);
    GLOBAL_DATA& G = *GLOBAL::g;
    const GWFHUFMODULE_DATA& D = *GWFHUFMODULE::g;
    flow_budget::face_flows(G, *GWFBASMODULE::g, KSTP, KPER, IDIR, IBDRET, D.IHGUCB, HufBdRaise{D}, nullptr, IGRID,
                            "GWF2HUF7BDADJ", HufBdFaces{G, D, INLVDA > 0});
}
