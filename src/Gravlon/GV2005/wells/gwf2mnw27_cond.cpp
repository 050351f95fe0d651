// Multi-node wells: node properties from the layer-flow package's cells,
// cell-to-well conductances of vertical screens, open intervals and partial
// penetration, and the advance step.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gwf2bas7zor.hpp"
#include "gwf2mnw27.hpp"
#include "gwf2mnw27_cond.hpp"
#include "gwf2mnw27_internal.hpp"
#include "listing_out.hpp"
#include "mnw2_ltst.hpp"
#include "vesk_stop.hpp"

namespace mnw2_cond {

using namespace GWFMNW2MODULE;

// Rounds to float precision and back, so a stored property carries about seven significant digits
// although the table holds doubles.
double single(double x) { return static_cast<double>(static_cast<float>(x)); }

// The well tables hold counts, flags and indices as doubles. The cast drops any fraction toward
// zero and keeps the sign, which NNODES needs: -3.0 gives -3.
int ival(double x) { return static_cast<int>(x); }

// The order here is layer, row, column, while the grid arrays are read as (column, row, layer);
// callers therefore pass c.j, c.i, c.k.
NodeCell cell_of(const GWFMNW2MODULE_DATA& D, int n) {
    return {ival(D.NODETAB(NODLAY, n)), ival(D.NODETAB(NODROW, n)), ival(D.NODETAB(NODCOL, n))};
}

// The top of a layer is the surface stored just before its own bottom surface in ZBOT, hence the
// index one below LAYBOT.
double cell_top(const GLOBAL::GLOBAL_DATA& G, const NodeCell& c) {
    return G.ZBOT(c.j, c.i, G.LAYBOT(c.k) - 1);
}
double cell_bot(const GLOBAL::GLOBAL_DATA& G, const NodeCell& c) { return G.ZBOT(c.j, c.i, G.LAYBOT(c.k)); }

// Dryness is recognised by the head holding the marker HDRYC, not by comparing it with the cell
// bottom. The squared test allows a difference of about 3e-13, so in practice the head must equal
// the marker.
bool dry(const GLOBAL::GLOBAL_DATA& G, const NodeCell& c) {
    const double d = G.HNEW(c.j, c.i, c.k) - static_cast<double>(GWFBASMODULE::g->HDRYC);
    return d * d < 1.0e-25;
}

// Thickness of a cell that carries the horizontal flow to a well: the whole
// cell in a layer of fixed transmissivity, else its saturated part (0 when
// dry).
double flow_thickness(const GLOBAL::GLOBAL_DATA& G, const NodeCell& c) {
    const double ztop = cell_top(G, c), zbot = cell_bot(G, c);
    if (G.LAYTHD(c.k) == 0) return ztop - zbot;
    // A head below the bottom that is not the dry marker gives a negative thickness here; the
    // transmissivity functions turn the resulting negative product into 0, and the property loops
    // test for it before dividing.
    return dry(G, c) ? 0.0 : std::min(ztop, G.HNEW(c.j, c.i, c.k)) - zbot;
}

// Transmissivities along rows and columns of a confined BCF cell from the
// conductances of its faces.
void bcf_confined_t(const GLOBAL::GLOBAL_DATA& G, int c, int r, int l, double eps, double& tx, double& ty) {
    // A face conductance times the distance between the two cell centres, divided by the face
    // width, gives back a transmissivity. With 100 wide cells and CONDR 50, a1 is 50 * 200 / 2 =
    // 5000 and ax1 is 5000 / 100 = 50.
    const double dx = G.DELR(c), dy = G.DELC(r);
    double a1 = c < G.NUMCOL ? G.CONDR(c, r, l) * (G.DELR(c + 1) + dx) / 2.0 : 0.0;
    double a2 = c > 1 ? G.CONDR(c - 1, r, l) * (G.DELR(c - 1) + dx) / 2.0 : a1;
    // A face without conductance, at the grid edge or beside a closed cell, borrows the value of
    // the opposite face, so that it does not pull the mean below to zero.
    if (a1 < eps) a1 = a2;
    if (a2 < eps) a2 = a1;
    double b1 = r < G.NUMROW ? G.CONDC(c, r, l) * (G.DELC(r + 1) + dy) / 2.0 : 0.0;
    double b2 = r > 1 ? G.CONDC(c, r - 1, l) * (G.DELC(r - 1) + dy) / 2.0 : b1;
    if (b1 < eps) b1 = b2;
    if (b2 < eps) b2 = b1;
    double ax1 = a1 / dy, ax2 = a2 / dy, by1 = b1 / dx, by2 = b2 / dx;
    // With no usable faces along columns, or a single row, the row-direction values stand in, and
    // the next test does the same the other way round. If both directions are empty, both stay 0.
    if (by1 < eps || G.NUMROW < 2) {
        by1 = ax1;
        by2 = ax2;
    }
    if (ax1 < eps || G.NUMCOL < 2) {
        ax1 = by1;
        ax2 = by2;
    }
    // The two faces are joined by their harmonic mean: 40 and 60 give 2 * 40 * 60 / 100 = 48. The
    // test on the sum keeps a closed cell from dividing by zero.
    tx = ax1 + ax2 > eps ? 2.0 * ax1 * ax2 / (ax1 + ax2) : 0.0;
    ty = by1 + by2 > eps ? 2.0 * by1 * by2 / (by1 + by2) : 0.0;
    if (tx > eps && ty < eps) ty = tx;
    if (ty > eps && tx < eps) tx = ty;
}

// The node properties of every node of every active well.
template <class Fill>
void fill_nodes(int IGRID, Fill fill) {
    // The record is made current before g is dereferenced; taking the reference first would bind
    // the loop to whichever grid ran last.
    SGWF2MNW2PNT(IGRID);
    GWFMNW2MODULE_DATA& D = *GWFMNW2MODULE::g;
    if (D.NACTWEL < 1) return;
    for (int w = 1; w <= D.MNWMAX; ++w) {
        if (D.WELLTAB(WACTIVE, w) != 1.0) continue;
        const int first = ival(D.WELLTAB(IFIRSTNOD, w));
        // The sign of NNODES tells how the well is defined, not how many nodes it has, so the
        // count is its absolute value. The nodes of a well fill consecutive rows from IFIRSTNOD.
        const int nn = std::abs(ival(D.WELLTAB(NNODES, w)));
        for (int n = first; n < first + nn; ++n) fill(D, n, cell_of(D, n));
    }
}

}  // namespace

namespace gwf2mnw27 {

// Gives the transmissivities of one cell along rows (tx) and columns (ty). A layer of fixed
// transmissivity has them recovered from its face conductances; any other layer multiplies
// conductivity by the saturated thickness under the current head.
void bcf_transmissivities(const layer_cells::Cells& F, int c, int r, int l, double eps, double& tx, double& ty) {
    using namespace mnw2_cond;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    if (G.LAYTHD(l) == 0) {
        bcf_confined_t(G, c, r, l, eps, tx, ty);
        return;
    }
    const NodeCell nc{l, r, c};
    const double h = G.HNEW(c, r, l);
    // Type 3 caps the saturated part at the cell top; the other types reaching this line do not.
    // In a cell from 0 to 10 with head 12, type 3 gives 10 and the others 12.
    double b = F.layer_type(l) == 3 ? std::min(cell_top(G, nc), h) - cell_bot(G, nc) : h - cell_bot(G, nc);
    if (dry(G, nc)) b = 0.0;
    tx = F.hk(c, r, l) * b;
    // Also catches the negative product of a head below the cell bottom, which would otherwise
    // reach the square root of tx * ty in the callers.
    if (tx < 1.0e-25) tx = 0.0;
    ty = F.anisotropy(c, r, l) * tx;
}

void lpf_transmissivities(const layer_cells::Cells& F, int c, int r, int l, double& tx, double& ty) {
    using namespace mnw2_cond;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    tx = F.hk(c, r, l) * flow_thickness(G, NodeCell{l, r, c});
    // The cut applies just to layers whose thickness follows the head, since a fixed thickness
    // cannot turn negative through drawdown.
    if (G.LAYTHD(l) != 0 && tx < 1.0e-25) tx = 0.0;
    ty = F.anisotropy(c, r, l) * tx;
}

void huf_transmissivities(const layer_cells::Cells& F, int c, int r, int l, double& tx, double& ty) {
    using namespace mnw2_cond;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    tx = F.hk(c, r, l) * flow_thickness(G, NodeCell{l, r, c});
    if (G.LAYTHD(l) != 0 && tx < 1.0e-25) tx = 0.0;
    // A cell without conductivity along rows has no anisotropy ratio; it
    // passes no water either way.
    ty = F.hk(c, r, l) != 0.0f ? F.anisotropy(c, r, l) * tx : 0.0;
}

}  // namespace gwf2mnw27

void GWF2MNW27BCF(int KPER, int IGRID, const layer_cells::Cells& F) {
    using namespace GWFMNW2MODULE;
    using namespace mnw2_cond;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    // The lambda runs once for every node of the active wells; rows of inactive wells keep the
    // values they had.
    fill_nodes(IGRID, [&](GWFMNW2MODULE_DATA& D, int n, const NodeCell& c) {
        const double h = G.HNEW(c.j, c.i, c.k);
        const double ztop = cell_top(G, c), zbot = cell_bot(G, c);
        double tx = 0.0, ty = 0.0;
        gwf2mnw27::bcf_transmissivities(F, c.j, c.i, c.k, D.HCLOSEMNW, tx, ty);
        D.NODETAB(TXNODE, n) = tx;
        D.NODETAB(TYNODE, n) = ty;
        const double bp = std::min(ztop, h) - zbot;
        // The cell data used here give no vertical conductivity, so the mean horizontal one takes
        // its place: tx = ty = 50 over 10 saturated gives 5. A cell without saturated thickness
        // gets 0 instead of a division by zero.
        D.NODETAB(KZNODE, n) = bp > 0.0 ? single(std::sqrt(tx * ty) / bp) : 0.0;
        if (G.ISSPER(KPER) == 0 || G.ISIMTYP == 0) {
            D.NODETAB(SSNODE, n) = single(1.0e-5);
        } else {
            D.NODETAB(SSNODE, n) = bp > 0.0 ? single(F.storage(c.j, c.i, c.k) / (bp * G.DELR(c.j) * G.DELC(c.i))) : 0.0;
        }
    });
}

void GWF2MNW27LPF(int KPER, int IGRID, const layer_cells::Cells& F) {
    using namespace GWFMNW2MODULE;
    using namespace mnw2_cond;
    (void)KPER;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    // These values depend on the heads through the saturated thickness, so the conductances formed
    // from them are as current as the last call of this loop.
    fill_nodes(IGRID, [&](GWFMNW2MODULE_DATA& D, int n, const NodeCell& c) {
        const double b = flow_thickness(G, c);
        double tx = 0.0, ty = 0.0;
        gwf2mnw27::lpf_transmissivities(F, c.j, c.i, c.k, tx, ty);
        D.NODETAB(TXNODE, n) = tx;
        D.NODETAB(TYNODE, n) = ty;
        D.NODETAB(KZNODE, n) = G.NLAY == 1 ? 0.0 : F.vk(c.j, c.i, c.k);
        if (G.ISIMTYP == 0) {
            D.NODETAB(SSNODE, n) = single(1.0e-5);
        } else if (b <= 0.0) {
            D.NODETAB(SSNODE, n) = 0.0;
        } else {
            // Dividing by saturated thickness and cell area turns the storage of the whole cell
            // into storage per unit volume: 100 in a 100 by 100 cell with 10 saturated gives
            // 0.001. The branch before keeps b = 0 out of the division.
            D.NODETAB(SSNODE, n) = single(F.storage(c.j, c.i, c.k) / (b * G.DELR(c.j) * G.DELC(c.i)));
        }
    });
}

void GWF2MNW27HUF(int KPER, int IGRID, const layer_cells::Cells& F) {
    using namespace GWFMNW2MODULE;
    using namespace mnw2_cond;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    fill_nodes(IGRID, [&](GWFMNW2MODULE_DATA& D, int n, const NodeCell& c) {
        const double b = flow_thickness(G, c);
        double tx = 0.0, ty = 0.0;
        gwf2mnw27::huf_transmissivities(F, c.j, c.i, c.k, tx, ty);
        D.NODETAB(TXNODE, n) = tx;
        D.NODETAB(TYNODE, n) = ty;
        // The cell's own vertical conductivity from its units, not the
        // resistance the units keep between the centres of this cell and the
        // cell below (and nothing in the bottom layer).
        D.NODETAB(KZNODE, n) = G.NLAY == 1 ? 0.0 : F.vk(c.j, c.i, c.k);
        if (G.ISSPER(KPER) == 0 || G.ISIMTYP == 0) {
            D.NODETAB(SSNODE, n) = single(1.0e-5);
        } else {
            D.NODETAB(SSNODE, n) =
                b > 0.0 ? single(F.storage(c.j, c.i, c.k) / (b * G.DELR(c.j) * G.DELC(c.i))) : 0.0;
        }
    });
}

// Adds the resistances between cell and well and returns the inverse: a for radial flow from the
// equivalent cell radius to the well, then B and C * |Q|^(P-1) as the loss type asks. With DX = DY
// = 100, TX = TY = 50 and RW = 0.1, ro is 19.8, a is 0.0168 and the result without losses about
// 59.4.
double CEL2WEL2(int LOSSTYPE, double TX, double TY, double DX, double DY, double RW, double RSKIN, double KSKIN,
                double& B, double C, double P, double THICK, double Q, const std::string& WELLNAME, double& SKINCOEF) {
    using namespace GWFMNW2MODULE;
    using namespace mnw2_cond;
    // Keeps zero transmissivities out of the ratios below. A dry cell has TX = TY = 0 and so
    // returns 0, which closes the node.
    if (RW < 1.0e-25 || TX < 1.0e-25 || TY < 1.0e-25) return std::sqrt(TX * TY);
    // The radius at which the head of steady radial flow equals the cell's head, for an
    // anisotropic rectangular cell. With TX = TY it reduces to 0.14 * sqrt(DX^2 + DY^2).
    const double ro = 0.28 * std::sqrt(DX * DX * std::sqrt(TY / TX) + DY * DY * std::sqrt(TX / TY)) /
                      (std::pow(TY / TX, 0.25) + std::pow(TX / TY, 0.25));
    // A well wider than the equivalent radius would make the logarithm, and with it the
    // resistance, negative. The node is closed and the listing told.
    if (ro / RW < 1.0) {
        const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
        listing_out::list(G.IOUT, {"     Ro/Rw =  ", ro / RW, "***WARNING*** Ro/Rw < 1, CWC set = 0.0 for well ",
                                   gwf2mnw27::name20(WELLNAME)});
        return 0.0;
    }
    const double t = std::sqrt(TX * TY);
    const double a = std::log(ro / RW) / (kTwoPi * t);
    switch (LOSSTYPE) {
        case 0:
            return 1.0 / (a + B);
        case 1:
            B = 0.0;
            return 1.0 / a;
        case 2:
            if (KSKIN * THICK > 0.0 && RW > 0.0) {
                // The skin is a ring out to RSKIN with its own conductivity. For t = 50, KSKIN =
                // 1, THICK = 10 and RSKIN twice RW the coefficient is (5 - 1) * ln 2 = 2.77 and B
                // about 0.0088. A skin more conductive than the cell gives a negative B, which can
                // turn the whole conductance negative; the callers in this unit reset that to 0.
                SKINCOEF = (t / (KSKIN * THICK) - 1.0) * std::log(RSKIN / RW);
                B = SKINCOEF / (kTwoPi * t);
            } else {
                B = 0.0;
            }
            return 1.0 / (a + B);
        case 3:
            // Leaving early for C = 0 avoids the power of a zero rate: with P below 1 it would be
            // infinite, and zero times infinity is not a number.
            if (C == 0.0) return 1.0 / (a + B);
            return 1.0 / (a + B + C * std::pow(std::fabs(Q), P - 1.0));
        default:
            B = 0.0;
            return 1.0 / a;
    }
}

namespace mnw2_cond {

// Reports alone; the caller has to set its own value to 0.
void warn_negative(int iout, const std::string& name, int n) {
    listing_out::list(iout, {"***WARNING*** CWC<0 reset to CWC=0"});
    listing_out::list(iout, {"In Well ", gwf2mnw27::name20(name), " Node ", n});
}

// The call the conductances are formed for: the step, the outer iteration
// and whether the formulate step called.
struct CondCall {
    GWFMNW2MODULE_DATA& D;
    const GLOBAL::GLOBAL_DATA& G;
    int iout;
    int KPER;
    int KITER;
    int IFMCALL;
};

// One node of a vertical well: its well, its cell and the cell's
// saturated part.
struct VerticalNode {
    const std::string& name;
    int n;
    int first;
    // Above 0 the nodes are screened over whole cells; otherwise they are described by open
    // intervals in INTVTAB.
    int nnodes;
    int lt;
    int ppflag;
    NodeCell c;
    // Filled by node_conductance. A node that is not recomputed, such as one in an inactive cell
    // with no rate-dependent loss, is printed with zeros here.
    double top = 0.0, bot = 0.0, thick = 0.0;
    double dx = 0.0, dy = 0.0, q = 0.0, tx = 0.0, ty = 0.0;
};

// What a node's conductance leaves for its row of the table.
struct NodeScreen {
    double cwc = 0.0;
    double f = 0.0;  // penetration fraction
    double skincoef = 0.0;
    double bout = 0.0;
    double scrtop = 0.0, scrbot = 0.0;
    // Tells the printed row whether scrtop and scrbot were set.
    bool pp_ran = false;
};

// The open length of a node's intervals within its cell, and the clipped
// top and bottom of the last of them.
struct OpenLength {
    double len = 0.0;
    double zt1 = 0.0, zb1 = 0.0;
};

// A node screened over its whole cell.
void screen_conductance(const CondCall& k, const VerticalNode& v, NodeScreen& ns) {
    const GWFMNW2MODULE_DATA& D = k.D;
    const int n = v.n;
    // CEL2WEL2 overwrites its B argument, so it works on a copy and the B given for the node stays
    // in the table for later calls.
    ns.bout = D.NODETAB(B, n);
    ns.cwc = CEL2WEL2(v.lt, v.tx, v.ty, v.dx, v.dy, D.NODETAB(Rw, n), D.NODETAB(Rskin, n), D.NODETAB(Kskin, n), ns.bout,
                      D.NODETAB(C, n), D.NODETAB(P, n), v.thick, v.q, v.name, ns.skincoef);
    if (ns.cwc < 0.0) {
        warn_negative(k.iout, v.name, n);
        ns.cwc = 0.0;
    }
    ns.f = v.ppflag > 0 ? D.NODETAB(PP, n) : 1.0;
}

// A node open over intervals: each interval's share of the cell weighs its
// own conductance (or, with given conductances, its share of the open
// length); the open length gives the penetration.
OpenLength interval_conductance(const CondCall& k, const VerticalNode& v, NodeScreen& ns) {
    const GWFMNW2MODULE_DATA& D = k.D;
    const int n = v.n;
    OpenLength ol;
    double s = 0.0;
    for (int m = ival(D.NODETAB(IFIRSTNINT, n)); m <= ival(D.NODETAB(ILASTNINT, n)); ++m) {
        // The interval is clipped to the saturated part of the cell: open from 95 to 85 in a cell
        // from 100 to 90, it counts as 95 to 90, a piece of 5. An interval wholly outside gives
        // tops below bottoms and a piece of 0.
        ol.zt1 = std::min(D.INTVTAB(Ztop, m), v.top);
        ol.zb1 = std::max(D.INTVTAB(Zbotm, m), v.bot);
        const double piece = ol.zt1 > ol.zb1 ? ol.zt1 - ol.zb1 : 0.0;
        ol.len += piece;
        if (v.lt == 4) {
            if (ol.len > 0.0) s += (piece / ol.len) * D.INTVTAB(ICWC, m);
        } else {
            const double fr = std::min(1.0, piece / v.thick);
            if (fr > 0.0) {
                // Reset for each interval because the call below overwrites it. The table row thus
                // shows B and the skin coefficient of the last interval that was open in the cell.
                ns.bout = D.INTVTAB(IB, m);
                // The conductance is formed for the full thickness and scaled by the open share,
                // so intervals act in parallel: 2 and 3 open out of 10, with 60 and 40, give 0.2 *
                // 60 + 0.3 * 40 = 24.
                s += fr * CEL2WEL2(v.lt, v.tx, v.ty, v.dx, v.dy, D.INTVTAB(IRw, m), D.INTVTAB(IRskin, m),
                                   D.INTVTAB(IKskin, m), ns.bout, D.INTVTAB(IC, m), D.INTVTAB(IP, m), v.thick, v.q,
                                   v.name, ns.skincoef);
                if (s < 0.0) {
                    warn_negative(k.iout, v.name, n);
                    s = 0.0;
                }
            }
        }
    }
    ns.cwc = s;
    if (v.ppflag > 0) {
        ns.f = ol.len / v.thick;
        // A nearly full screen is treated as full, which skips the partial penetration solution:
        // 9.95 open out of 10 becomes 1.0. The bound is 0.99 in single precision.
        if (ns.f > 0.9900000095367432 && ns.f < 1.0) {
            if (D.MNWPRNT > 1 && k.KITER == 1) {
                listing_out::list(k.iout, {"Penetration fraction > 0.99 for node ", n - v.first + 1, " of well ", v.name});
                listing_out::list(k.iout, {"Value reset to 1.0 for this well"});
            }
            ns.f = 1.0;
        }
    } else {
        ns.f = 1.0;
    }
    return ol;
}

// The top and bottom of a partly penetrating screen, fixed the first time
// they are needed.
void partial_screen(const CondCall& k, const VerticalNode& v, const OpenLength& ol, const NodeScreen& ns, double& zt,
                    double& zb) {
    GWFMNW2MODULE_DATA& D = k.D;
    const int n = v.n;
    // The value 1.0e30 marks a screen not placed yet. Once stored, the position is reused although
    // the head, and with it v.top, may move on.
    if (D.NODETAB(ZPPTOP, n) != 1.0e30) {
        zt = D.NODETAB(ZPPTOP, n);
        zb = D.NODETAB(ZPPBOT, n);
        return;
    }
    const int ifi = ival(D.NODETAB(IFIRSTNINT, n)), ila = ival(D.NODETAB(ILASTNINT, n));
    const bool confined = k.G.LAYTHD(v.c.k) == 0;
    if (v.nnodes > 0) {
        const double l = v.thick * ns.f;
        // Only the penetrated fraction is known here, so the screen is centred in a confined cell
        // and put on the bottom otherwise. In a cell from 100 to 90 with fraction 0.4 that is 97
        // to 93, or 94 to 90.
        if (confined) {
            zt = v.top - (v.thick - l) / 2.0;
            zb = zt - l;
        } else {
            zt = v.bot + l;
            zb = v.bot;
        }
    } else if (ifi == ila) {
        zt = ol.zt1;
        zb = ol.zt1 - ol.len;
    } else if (confined) {
        zt = v.top - (v.thick - ol.len) / 2.0;
        zb = zt - ol.len;
    } else {
        zt = ol.zb1 + ol.len;
        zb = ol.zb1;
    }
    D.NODETAB(ZPPTOP, n) = zt;
    D.NODETAB(ZPPBOT, n) = zb;
}

// The head loss of the flow converging on a partial screen, solved anew
// except in the later iterations of a steady period.
double partial_penetration_loss(const CondCall& k, const VerticalNode& v, NodeScreen& ns, double zt, double zb) {
    GWFMNW2MODULE_DATA& D = k.D;
    const int n = v.n;
    if (zt - zb <= 0.0 || v.thick <= 0.0 || v.tx <= 0.0 || v.ty <= 0.0) {
        // No screen in the cell (or no aquifer): nothing to solve, and no
        // water through it.
        ns.cwc = 0.0;
        D.NODETAB(dpp, n) = 0.0;
        return 0.0;
    }
    // The loss stored by an earlier call is reused; the advance step (iteration 0) and the first
    // iteration both still solve it.
    if (k.G.ISSPER(k.KPER) == 1 && k.KITER > 1) return D.NODETAB(dpp, n);
    const double kr = std::sqrt(v.tx * v.ty) / v.thick;
    const double rw = D.NODETAB(Rw, n);
    // The solver takes depths as fractions of the saturated thickness, measured from its top: a
    // screen from 97 to 93 in a cell from 100 to 90 gives 0.3 and 0.7. A head that has fallen
    // below the stored screen top would give a negative fraction, hence the lower bound of 0.
    const mnw2pp::PPSettings st = mnw2pp::settings(std::max(0.0, v.top - zt) / v.thick, (v.top - zb) / v.thick,
                                                   (D.NODETAB(KZNODE, n) / kr) * (rw / v.thick) * (rw / v.thick));
    const mnw2pp::PPResult r = mnw2pp::march(st, v.q, v.tx, v.ty);
    double d = r.dpp;
    // No usable result in the formulate step. From a fraction of 0.2 upward the extra loss is
    // dropped; below that the node is closed, as ignoring the loss of so short a screen would
    // overstate its flow.
    if (r.flag != 1 && !r.any_significant && k.IFMCALL >= 1 && v.q != 0.0) {
        if (ns.f >= 0.20000000298023224) {
            d = 0.0;
            if (D.MNWPRNT > 1) {
                listing_out::list(k.iout, {"Partial penetration solution did not converge; penetration fraction > 0.2,      assume full  penetration for node ",
                                           n - v.first + 1, " of well ", v.name});
            }
        } else {
            ns.cwc = 0.0;
            if (D.MNWPRNT > 1) {
                listing_out::list(k.iout, {"Partial penetration solution did not converge; penetration fraction < 0.2,      resetting CWC= 0.0 for node ",
                                           n - v.first + 1, " of well ", v.name});
            }
        }
    }
    // Kept for the later iterations of a steady period, which return it unsolved.
    D.NODETAB(dpp, n) = d;
    return d;
}

// Partial penetration: the loss of the converging flow in series with the
// conductance.
void partial_penetration(const CondCall& k, const VerticalNode& v, const OpenLength& ol, NodeScreen& ns) {
    ns.pp_ran = true;
    double zt = 0.0, zb = 0.0;
    partial_screen(k, v, ol, ns, zt, zb);
    ns.scrtop = zt;
    ns.scrbot = zb;
    const double d = partial_penetration_loss(k, v, ns, zt, zb);
    // A whole-cell conductance still has to be cut to the screened share; interval conductances
    // were already weighted by their open length.
    if (v.nnodes > 0) ns.cwc = ns.cwc * (zt - zb) / v.thick;
    if ((k.IFMCALL == 1 && v.q < 0.0 && d > 0.0) || (v.q > 0.0 && d < 0.0)) {
        // The loss over the rate is a resistance, added to that of the node: d = 0.5 at q = -100
        // with a conductance of 24 gives 1 / (0.005 + 0.0417) = 21.4. A node already at 0 stays
        // closed and is not inverted.
        if (ns.cwc > 0.0) ns.cwc = 1.0 / (d / (-v.q) + 1.0 / ns.cwc);
    } else if (k.IFMCALL == 1 && v.q != 0.0) {
        listing_out::list(k.iout, {"***WARNING***  Partial penetration term (dpp) set to 0.0 due to misalignment of dhp= ",
                                   d, " and Q=", v.q});
    }
}

// The conductance of a node in a cell that takes part: given, over the
// whole cell or over intervals, then reduced for partial penetration.
void node_conductance(const CondCall& k, VerticalNode& v, NodeScreen& ns) {
    const GWFMNW2MODULE_DATA& D = k.D;
    const GLOBAL::GLOBAL_DATA& G = k.G;
    const NodeCell& c = v.c;
    v.top = cell_top(G, c);
    // In a layer whose thickness follows the head, the water level replaces the cell top when it
    // is lower. A fixed-thickness layer keeps its full height.
    if (G.LAYTHD(c.k) != 0 && G.HNEW(c.j, c.i, c.k) < v.top) v.top = G.HNEW(c.j, c.i, c.k);
    v.bot = cell_bot(G, c);
    v.thick = v.top - v.bot;
    v.dx = G.DELR(c.j);
    v.dy = G.DELC(c.i);
    v.q = D.NODETAB(QNODE, v.n);
    v.tx = D.NODETAB(TXNODE, v.n);
    v.ty = D.NODETAB(TYNODE, v.n);
    // A given conductance is taken as it stands, from the input value CWC, not from CWCCALC. The
    // return also bypasses partial penetration, and the fraction of 0 only serves the printed row.
    if (v.lt == 4 && v.nnodes > 0) {
        ns.cwc = D.NODETAB(CWC, v.n);
        ns.f = 0.0;
        return;
    }
    // Stays empty for a whole-cell node, for which partial_screen works from the fraction instead.
    OpenLength ol;
    if (v.nnodes > 0) {
        screen_conductance(k, v, ns);
    } else {
        ol = interval_conductance(k, v, ns);
    }
    if (v.ppflag > 0 && ns.f < 1.0) partial_penetration(k, v, ol, ns);
}

// A node's row of the conductance table.
void print_node_row(int iout, const GWFMNW2MODULE_DATA& D, const VerticalNode& v, const NodeScreen& ns) {
    const int n = v.n;
    const bool shown = v.ppflag > 0 && ns.f < 1.0;
    const double st = shown ? (ns.pp_ran ? ns.scrtop : 0.0) : v.top;
    const double sb = shown ? (ns.pp_ran ? ns.scrbot : 0.0) : v.bot;
    std::string row =
        listing_out::edit("(A15,I3,6G12.5)", {v.name, n - v.first + 1, D.NODETAB(CWCCALC, n), v.top, v.bot, st, sb, ns.f});
    if (v.lt == 2) {
        row += listing_out::edit("(G12.5,G12.4)", {ns.skincoef, ns.bout});
    } else {
        row += "     N/A         N/A    ";
    }
    listing_out::line(iout, row + D.composite[static_cast<std::size_t>(n)]);
}

// The nodes of vertical well w: a node in a confined layer is formed once
// per step unless its loss depends on the rate.
void vertical_well(const CondCall& k, int w, bool print) {
    GWFMNW2MODULE_DATA& D = k.D;
    const GLOBAL::GLOBAL_DATA& G = k.G;
    const int lt = ival(D.WELLTAB(LOSSTYPE, w));
    const int nnodes = ival(D.WELLTAB(NNODES, w));
    const int first = ival(D.WELLTAB(IFIRSTNOD, w));
    const int last = first + std::abs(nnodes) - 1;
    const int ppflag = ival(D.WELLTAB(PPFLAG, w));
    const std::string& name = D.WELLID[static_cast<std::size_t>(w - 1)];
    for (int n = first; n <= last; ++n) {
        VerticalNode v{name, n, first, nnodes, lt, ppflag, cell_of(D, n)};
        const NodeCell& c = v.c;
        const bool active = G.IBOUND(c.j, c.i, c.k) > 0;
        const bool cdep = lt == 3 && D.NODETAB(C, n) > 0.0;
        // In a confined layer iterations 0 and 1 form the conductance and later ones just for a
        // rate-dependent loss. Elsewhere the saturated part may change, so an active node is
        // formed anew in every iteration.
        const bool compute = G.LAYTHD(c.k) == 0 && k.KITER > 1 ? cdep : cdep || active;
        NodeScreen ns;
        // A node that is skipped carries its previous conductance into the printed row.
        ns.cwc = D.NODETAB(CWCCALC, n);
        if (compute) {
            node_conductance(k, v, ns);
            D.NODETAB(CWCCALC, n) = ns.cwc;
        }
        D.composite[static_cast<std::size_t>(n)] =
            D.NODETAB(IFIRSTNINT, n) != D.NODETAB(ILASTNINT, n) ? "COMPOSITE" : "         ";
        if (print) print_node_row(k.iout, D, v, ns);
    }
}

}  // namespace mnw2_cond

void SMNW2COND(int IGRID, int KSTP, int KPER, int KITER, int IFMCALL) {
    using namespace GWFMNW2MODULE;
    using namespace mnw2_cond;
    SGWF2MNW2PNT(IGRID);
    GWFMNW2MODULE_DATA& D = *GWFMNW2MODULE::g;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int iout = G.IOUT;
    if (D.NACTWEL < 1) return;
    // The table appears in the first iteration, so the advance step, which passes iteration 0,
    // does not print it. Level 1 prints in period 1 alone, higher levels in every period; a steady
    // period prints at its first step, a transient one at each step.
    const bool print = D.MNWPRNT > 0 && (KPER == 1 || D.MNWPRNT > 1) && (G.ISSPER(KPER) == 0 || KSTP == 1) && KITER == 1;
    if (print) {
        listing_out::list(iout, {});
        listing_out::line(iout, "MNW2 Well Conductance and Screen (Open Interval) Data");
        listing_out::line(iout, "                              M O D E L  L A Y E R     W E L L  S C R E E N   Penetration    SKIN       CALCULATED");
        listing_out::line(iout, "WELLID        Node    CWC*    top elev   bott.elev     top elev   bott.elev    fraction     COEFF.          B");
    }
    const CondCall k{D, G, iout, KPER, KITER, IFMCALL};
    for (int w = 1; w <= D.MNWMAX; ++w) {
        if (D.WELLTAB(WACTIVE, w) != 1.0) continue;
        // A well with this flag set has slanted pieces and gets all its nodes from MNW2HORIZ,
        // bypassing the vertical formulas.
        if (D.WELLTAB(INONVERT, w) > 0) {
            const int lt = ival(D.WELLTAB(LOSSTYPE, w));
            const int first = ival(D.WELLTAB(IFIRSTNOD, w));
            const int last = first + std::abs(ival(D.WELLTAB(NNODES, w))) - 1;
            MNW2HORIZ(D, G, lt, first, last, w, KSTP, KPER, print, 1.0);
            continue;
        }
        vertical_well(k, w, print);
    }
    if (print) {
        listing_out::line(iout, "* Cell-to-well conductance values (CWC) may change during the course of a stress period");
        listing_out::list(iout, {});
    }
}

// Prepares each active well for the iterations: fresh conductances, flags of the last step
// cleared, and a first estimate of the rate the limiting head allows, judged on the starting
// heads.
void GWF2MNW27AD(int KSTP, int KPER, int IGRID) {
    using namespace GWFMNW2MODULE;
    using namespace mnw2_cond;
    SGWF2MNW2PNT(IGRID);
    GWFMNW2MODULE_DATA& D = *GWFMNW2MODULE::g;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int iout = G.IOUT;
    if (D.NACTWEL < 1) return;
    // Has to come before the loop, which reads CWCCALC to estimate the potential rates.
    SMNW2COND(IGRID, KSTP, KPER, 0, 0);
    for (int w = 1; w <= D.MNWMAX; ++w) {
        if (D.WELLTAB(WACTIVE, w) != 1.0) continue;
        const double qdes = D.WELLTAB(Qdes, w);
        double fmin = 0.0, fmax = 0.0;
        const double qlimit = D.WELLTAB(Qlimit, w), qcut = D.WELLTAB(QCUT, w);
        // A well its cut-off has stopped stays stopped from one time step to
        // the next (also into a new stress period) until the iterations of
        // a step find its potential rate above the upper fraction on that
        // step's own heads. The heads a step starts from are those of the
        // step before, so a restart is not judged on them here: the
        // iterations of every step judge it, as the step is held open
        // until they have (see GWF2MNW27FM).
        const bool cutoff = qlimit != 0.0 && qcut != 0.0;
        const bool was_stopped = cutoff && D.WELLTAB(IHLIMST, w) == -1.0;
        // A well that was limited in the last step keeps its applied rate as the starting value;
        // one that was not starts again from the desired rate.
        if (D.WELLTAB(IHLIMST, w) != 0 || D.WELLTAB(ICAPDONE, w) > 0) {
            if (!was_stopped) D.WELLTAB(IHLIMST, w) = 0;
            D.WELLTAB(ICAPDONE, w) = 0;
        } else {
            D.WELLTAB(QAPPLIED, w) = D.WELLTAB(Qdes, w);
        }
        if (qlimit != 0.0) {
            // Below 0 the cut-off values are fractions already; above 0 they are rates and are
            // divided by the desired rate. With Qdes = -1000 and Qfrcmn = -100, fmin is 0.1. A
            // desired rate of 0 leaves both at 0.
            if (qcut < 0) {
                fmin = D.WELLTAB(Qfrcmn, w);
                fmax = D.WELLTAB(Qfrcmx, w);
            } else if (qcut > 0 && qdes != 0.0) {
                fmin = std::fabs(D.WELLTAB(Qfrcmn, w) / qdes);
                fmax = std::fabs(D.WELLTAB(Qfrcmx, w) / qdes);
            }
        }
        const std::string& name = D.WELLID[static_cast<std::size_t>(w - 1)];
        const int first = ival(D.WELLTAB(IFIRSTNOD, w));
        const int nn = std::abs(ival(D.WELLTAB(NNODES, w)));
        double qpot = 0.0, qtest = 0.0, tol = 0.0;
        if (nn <= 1) {
            const NodeCell c = cell_of(D, first);
            if (D.NODETAB(CWCCALC, first) < 0.0) {
                warn_negative(iout, name, first);
                D.NODETAB(CWCCALC, first) = 0.0;
            }
            // The rate the node would carry with its head held at the limit, negative for pumping:
            // limit 80, cell head 90 and conductance 50 give -500.
            if (qlimit != 0.0) qpot = (D.WELLTAB(Hlim, w) - G.HNEW(c.j, c.i, c.k)) * D.NODETAB(CWCCALC, first);
            if (G.IBOUND(c.j, c.i, c.k) < 0) {
                listing_out::list(iout, {"***WARNING*** Specified-head condition should not exist in same cell as a multi-node well"});
                listing_out::lines(iout, "(14X,'Condition found for single-node MNW2 well ',A20,' at Lay-Row-Col Index = ',3I5)",
                                   {name, c.k, c.i, c.j});
                listing_out::line(iout, "");
            }
            // No flow is judged as for a well of several nodes: the node's
            // flow against the desired rate.
            qtest = D.NODETAB(QNODE, first);
            tol = std::fabs(qdes) * D.HCLOSEMNW;
        } else {
            double sc = 0.0, sch = 0.0;
            for (int n = first; n < first + nn; ++n) {
                const NodeCell c = cell_of(D, n);
                // Nodes in no-flow cells exchange no water and are left out of all three sums.
                if (G.IBOUND(c.j, c.i, c.k) == 0) continue;
                sc += D.NODETAB(CWCCALC, n);
                sch += D.NODETAB(CWCCALC, n) * G.HNEW(c.j, c.i, c.k);
                qtest += D.NODETAB(QNODE, n);
                if (G.IBOUND(c.j, c.i, c.k) < 0) {
                    listing_out::list(iout, {"***WARNING*** Specified-head condition should not exist in same cell as a multi-node well"});
                    listing_out::lines(iout, "(14X,'Condition found for node ',I3,' in well ',A20,' at Lay-Row-Col Index = ',3I5)",
                                       {n - first + 1, name, c.k, c.i, c.j});
                    listing_out::line(iout, "");
                }
            }
            // The sum over the nodes of conductance times (Hlim - head), written with two totals.
            // Conductances 50 and 30, heads 90 and 85 and a limit of 80 give 6400 - 7050 = -650.
            if (qlimit != 0.0) qpot = D.WELLTAB(Hlim, w) * sc - sch;
            if (sc < 0.0) listing_out::list(iout, {"***WARNING*** CWC<0 in Well ", name});
            tol = std::fabs(qdes) * D.HCLOSEMNW;
        }
        if (qlimit != 0.0) {
            // The potential rate as a share of the desired one; -500 against -1000 is 0.5. A
            // desired rate near 0 counts as fully met, and anything from almost 1 upward is
            // capped, so the limit cannot raise a well above its desired rate. A negative share
            // means the limiting head would reverse the flow.
            double r = std::fabs(qdes) > D.HCLOSEMNW ? qpot / qdes : 1.0;
            if (r > 0.9999) {
                r = 1.0;
                qpot = qdes;
            }
            // The whole rate of the well is put on its first node here and in the branches below;
            // the other nodes are not touched.
            if (r < fmin) {
                D.WELLTAB(QHLIM, w) = 0.0;
                D.NODETAB(QNODE, first) = 0.0;
            } else if (r > fmax && !was_stopped && std::fabs(qtest) < tol) {
                D.WELLTAB(QHLIM, w) = qpot;
                D.NODETAB(QNODE, first) = qpot;
            }
            // Without a cut-off both fractions are 0, and any positive share is taken as the
            // limited rate.
            if (qcut == 0.0 && r > 0.0) {
                D.WELLTAB(QHLIM, w) = qpot;
                D.NODETAB(QNODE, first) = qpot;
            }
        }
    }
}
