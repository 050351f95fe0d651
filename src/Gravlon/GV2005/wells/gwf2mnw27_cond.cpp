// Multi-node wells: node properties from the flow package, cell-to-well
// conductances (vertical screens, open intervals, partial penetration,
// slanted and horizontal pieces) and the advance step.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gwf2bas7zor.hpp"
#include "gwf2bcf7.hpp"
#include "gwf2huf7.hpp"
#include "gwf2lpf7.hpp"
#include "gwf2mnw27.hpp"
#include "gwf2mnw27_internal.hpp"
#include "listing_out.hpp"
#include "mnw2_ltst.hpp"
#include "vesk_stop.hpp"

namespace mnw2_cond {

using namespace GWFMNW2MODULE;

constexpr double kTwoPi = 6.283185307179586;
constexpr double kDeg = 0.017453292519943295;

double single(double x) { return static_cast<double>(static_cast<float>(x)); }

int ival(double x) { return static_cast<int>(x); }

struct NodeCell {
    int k, i, j;
};

NodeCell cell_of(const GWFMNW2MODULE_DATA& D, int n) {
    return {ival(D.NODETAB(NODLAY, n)), ival(D.NODETAB(NODROW, n)), ival(D.NODETAB(NODCOL, n))};
}

double cell_top(const GLOBAL::GLOBAL_DATA& G, const NodeCell& c) {
    return G.ZBOT(c.j, c.i, G.LAYBOT(c.k) - 1);
}
double cell_bot(const GLOBAL::GLOBAL_DATA& G, const NodeCell& c) { return G.ZBOT(c.j, c.i, G.LAYBOT(c.k)); }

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
    return dry(G, c) ? 0.0 : std::min(ztop, G.HNEW(c.j, c.i, c.k)) - zbot;
}

// Transmissivities along rows and columns of a confined BCF cell from the
// conductances of its faces.
void bcf_confined_t(const GLOBAL::GLOBAL_DATA& G, int c, int r, int l, double eps, double& tx, double& ty) {
    const double dx = G.DELR(c), dy = G.DELC(r);
    double a1 = c < G.NUMCOL ? G.CONDR(c, r, l) * (G.DELR(c + 1) + dx) / 2.0 : 0.0;
    double a2 = c > 1 ? G.CONDR(c - 1, r, l) * (G.DELR(c - 1) + dx) / 2.0 : a1;
    if (a1 < eps) a1 = a2;
    if (a2 < eps) a2 = a1;
    double b1 = r < G.NUMROW ? G.CONDC(c, r, l) * (G.DELC(r + 1) + dy) / 2.0 : 0.0;
    double b2 = r > 1 ? G.CONDC(c, r - 1, l) * (G.DELC(r - 1) + dy) / 2.0 : b1;
    if (b1 < eps) b1 = b2;
    if (b2 < eps) b2 = b1;
    double ax1 = a1 / dy, ax2 = a2 / dy, by1 = b1 / dx, by2 = b2 / dx;
    if (by1 < eps || G.NUMROW < 2) {
        by1 = ax1;
        by2 = ax2;
    }
    if (ax1 < eps || G.NUMCOL < 2) {
        ax1 = by1;
        ax2 = by2;
    }
    tx = ax1 + ax2 > eps ? 2.0 * ax1 * ax2 / (ax1 + ax2) : 0.0;
    ty = by1 + by2 > eps ? 2.0 * by1 * by2 / (by1 + by2) : 0.0;
    if (tx > eps && ty < eps) ty = tx;
    if (ty > eps && tx < eps) tx = ty;
}

// The node properties of every node of every active well.
template <class Fill>
void fill_nodes(int IGRID, Fill fill) {
    SGWF2MNW2PNT(IGRID);
    GWFMNW2MODULE_DATA& D = *GWFMNW2MODULE::g;
    if (D.NACTWEL < 1) return;
    for (int w = 1; w <= D.MNWMAX; ++w) {
        if (D.WELLTAB(WACTIVE, w) != 1.0) continue;
        const int first = ival(D.WELLTAB(IFIRSTNOD, w));
        const int nn = std::abs(ival(D.WELLTAB(NNODES, w)));
        for (int n = first; n < first + nn; ++n) fill(D, n, cell_of(D, n));
    }
}

}  // namespace

namespace gwf2mnw27 {

void bcf_transmissivities(int c, int r, int l, double eps, double& tx, double& ty) {
    using namespace mnw2_cond;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const GWFBCFMODULE::GWFBCFMODULE_DATA& F = *GWFBCFMODULE::g;
    if (G.LAYTHD(l) == 0) {
        bcf_confined_t(G, c, r, l, eps, tx, ty);
        return;
    }
    // HKROW holds the layers of type 1 and 3 only, in layer order.
    int slot = 0;
    for (int k = 1; k <= l; ++k) {
        if (F.LAYCODE(k) == 1 || F.LAYCODE(k) == 3) ++slot;
    }
    const NodeCell nc{l, r, c};
    const double h = G.HNEW(c, r, l);
    double b = F.LAYCODE(l) == 3 ? std::min(cell_top(G, nc), h) - cell_bot(G, nc) : h - cell_bot(G, nc);
    if (dry(G, nc)) b = 0.0;
    tx = F.HKROW(c, r, slot) * b;
    if (tx < 1.0e-25) tx = 0.0;
    ty = F.TRPY(l) * tx;
}

void lpf_transmissivities(int c, int r, int l, double& tx, double& ty) {
    using namespace mnw2_cond;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const GWFLPFMODULE::GWFLPFMODULE_DATA& F = *GWFLPFMODULE::g;
    tx = F.HK(c, r, l) * flow_thickness(G, NodeCell{l, r, c});
    if (G.LAYTHD(l) != 0 && tx < 1.0e-25) tx = 0.0;
    const double alpha = F.CHANI(l) > 0.0f ? F.CHANI(l) : F.HANI(c, r, ival(-F.CHANI(l)));
    ty = alpha * tx;
}

void huf_transmissivities(int c, int r, int l, double& tx, double& ty) {
    using namespace mnw2_cond;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const GWFHUFMODULE::GWFHUFMODULE_DATA& F = *GWFHUFMODULE::g;
    tx = F.HUFHK(c, r, l) * flow_thickness(G, NodeCell{l, r, c});
    if (G.LAYTHD(l) != 0 && tx < 1.0e-25) tx = 0.0;
    // A cell without conductivity along rows has no anisotropy ratio; it
    // passes no water either way.
    const double hk = F.HUFHK(c, r, l);
    ty = hk != 0.0 ? (static_cast<double>(F.HUFKCOL(c, r, l)) / hk) * tx : 0.0;
}

}  // namespace gwf2mnw27

void GWF2MNW27BCF(int KPER, int IGRID) {
    using namespace GWFMNW2MODULE;
    using namespace mnw2_cond;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const GWFBCFMODULE::GWFBCFMODULE_DATA& F = *GWFBCFMODULE::g;
    fill_nodes(IGRID, [&](GWFMNW2MODULE_DATA& D, int n, const NodeCell& c) {
        const double h = G.HNEW(c.j, c.i, c.k);
        const double ztop = cell_top(G, c), zbot = cell_bot(G, c);
        double tx = 0.0, ty = 0.0;
        gwf2mnw27::bcf_transmissivities(c.j, c.i, c.k, D.HCLOSEMNW, tx, ty);
        D.NODETAB(TXNODE, n) = tx;
        D.NODETAB(TYNODE, n) = ty;
        const double bp = std::min(ztop, h) - zbot;
        D.NODETAB(KZNODE, n) = bp > 0.0 ? single(std::sqrt(tx * ty) / bp) : 0.0;
        if (G.ISSPER(KPER) == 0 || G.ISIMTYP == 0) {
            D.NODETAB(SSNODE, n) = single(1.0e-5);
        } else {
            D.NODETAB(SSNODE, n) = bp > 0.0 ? single(F.SC1(c.j, c.i, c.k) / (bp * G.DELR(c.j) * G.DELC(c.i))) : 0.0;
        }
    });
}

void GWF2MNW27LPF(int KPER, int IGRID) {
    using namespace GWFMNW2MODULE;
    using namespace mnw2_cond;
    (void)KPER;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const GWFLPFMODULE::GWFLPFMODULE_DATA& F = *GWFLPFMODULE::g;
    fill_nodes(IGRID, [&](GWFMNW2MODULE_DATA& D, int n, const NodeCell& c) {
        const double b = flow_thickness(G, c);
        double tx = 0.0, ty = 0.0;
        gwf2mnw27::lpf_transmissivities(c.j, c.i, c.k, tx, ty);
        D.NODETAB(TXNODE, n) = tx;
        D.NODETAB(TYNODE, n) = ty;
        if (G.NLAY == 1) {
            D.NODETAB(KZNODE, n) = 0.0;
        } else if (F.LAYVKA(c.k) == 0) {
            D.NODETAB(KZNODE, n) = F.VKA(c.j, c.i, c.k);
        } else {
            D.NODETAB(KZNODE, n) = single(static_cast<double>(F.HK(c.j, c.i, c.k)) / F.VKA(c.j, c.i, c.k));
        }
        if (G.ISIMTYP == 0) {
            D.NODETAB(SSNODE, n) = single(1.0e-5);
        } else if (b <= 0.0) {
            D.NODETAB(SSNODE, n) = 0.0;
        } else {
            D.NODETAB(SSNODE, n) = single(F.SS(c.j, c.i, c.k) / (b * G.DELR(c.j) * G.DELC(c.i)));
        }
    });
}

void GWF2MNW27HUF(int KPER, int IGRID) {
    using namespace GWFMNW2MODULE;
    using namespace mnw2_cond;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const GWFHUFMODULE::GWFHUFMODULE_DATA& F = *GWFHUFMODULE::g;
    fill_nodes(IGRID, [&](GWFMNW2MODULE_DATA& D, int n, const NodeCell& c) {
        const double b = flow_thickness(G, c);
        double tx = 0.0, ty = 0.0;
        gwf2mnw27::huf_transmissivities(c.j, c.i, c.k, tx, ty);
        D.NODETAB(TXNODE, n) = tx;
        D.NODETAB(TYNODE, n) = ty;
        // HUFVK holds the resistance between the centres of this cell and the
        // cell below, not a conductivity (and nothing in the bottom layer):
        // the node takes the cell's own vertical conductivity from its units.
        D.NODETAB(KZNODE, n) = G.NLAY == 1 ? 0.0 : single(SGWF2HUF7VKLCELL(c.j, c.i, c.k));
        if (G.ISSPER(KPER) == 0 || G.ISIMTYP == 0) {
            D.NODETAB(SSNODE, n) = single(1.0e-5);
        } else {
            D.NODETAB(SSNODE, n) =
                b > 0.0 ? single(F.HUFSC1(c.j, c.i, c.k) / (b * G.DELR(c.j) * G.DELC(c.i))) : 0.0;
        }
    });
}

double CEL2WEL2(int LOSSTYPE, double TX, double TY, double DX, double DY, double RW, double RSKIN, double KSKIN,
                double& B, double C, double P, double THICK, double Q, const std::string& WELLNAME, double& SKINCOEF) {
    using namespace GWFMNW2MODULE;
    using namespace mnw2_cond;
    if (RW < 1.0e-25 || TX < 1.0e-25 || TY < 1.0e-25) return std::sqrt(TX * TY);
    const double ro = 0.28 * std::sqrt(DX * DX * std::sqrt(TY / TX) + DY * DY * std::sqrt(TX / TY)) /
                      (std::pow(TY / TX, 0.25) + std::pow(TX / TY, 0.25));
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
                SKINCOEF = (t / (KSKIN * THICK) - 1.0) * std::log(RSKIN / RW);
                B = SKINCOEF / (kTwoPi * t);
            } else {
                B = 0.0;
            }
            return 1.0 / (a + B);
        case 3:
            if (C == 0.0) return 1.0 / (a + B);
            return 1.0 / (a + B + C * std::pow(std::fabs(Q), P - 1.0));
        default:
            B = 0.0;
            return 1.0 / a;
    }
}

namespace mnw2_cond {

double ro_of(double dx, double dy, double kx, double ky) {
    return 0.28 * std::sqrt(dx * dx * std::sqrt(ky / kx) + dy * dy * std::sqrt(kx / ky)) /
           (std::pow(ky / kx, 0.25) + std::pow(kx / ky, 0.25));
}

}  // namespace

double CEL2WEL2SEG(double L, double MAPANG, double TILT, int LOSSTYPE, double TX, double TY, double DX, double DY,
                   double RW, double RSKIN, double KSKIN, double B, double C, double P, double DZ, double Q,
                   const std::string& WELLNAME, double KZ) {
    using namespace GWFMNW2MODULE;
    using namespace mnw2_cond;
    const double tilt = TILT > 90.0 ? 180.0 - TILT : TILT;
    const double kx = TX / DZ, ky = TY / DZ;
    if (RW < 1.0e-25 || TX < 1.0e-25 || TY < 1.0e-25) return std::sqrt(TX * TY);
    // A segment without thickness (its cell pumped dry by a rate far beyond
    // the aquifer) has no conductivities to form ratios with: it passes no
    // water, instead of an infinite or NaN conductance.
    if (!(DZ > 0.0)) return 0.0;
    if (LOSSTYPE == 0) return 1000.0 * std::sqrt(kx * ky);
    const double roz = ro_of(DX, DY, kx, ky), cz = kTwoPi * DZ * std::sqrt(kx * ky);
    // Without vertical conductivity the radii across the segment have no
    // value (0/0): they count as 0, which the warning below reports.
    const bool vertical = KZ > 0.0;
    const double roy = vertical ? ro_of(DX, DZ, kx, KZ) : 0.0, cy = kTwoPi * DY * std::sqrt(KZ * kx);
    const double rox = vertical ? ro_of(DY, DZ, ky, KZ) : 0.0, cx = kTwoPi * DX * std::sqrt(KZ * ky);
    if (rox / RW < 1.0 || roy / RW < 1.0 || roz / RW < 1.0 || !(KZ > 0.0)) {
        listing_out::list(GLOBAL::g->IOUT,
                          {"     Ro_x/Rw =  ", rox / RW, "     Ro_y/Rw =  ", roy / RW, "     Ro_z/Rw =  ", roz / RW,
                           "***WARNING*** At least one value of Ro/Rw < 1, CWC set = 0.0 for well ",
                           gwf2mnw27::name20(WELLNAME)});
        return 0.0;
    }
    double bx = 0.0, by = 0.0, bz = 0.0, cq = 0.0;
    if (LOSSTYPE == 2 && KSKIN > 0.0 && RW > 0.0) {
        const double ls = std::log(RSKIN / RW);
        bz = (DZ * std::sqrt(kx * ky) / (KSKIN * L) - 1.0) * ls / cz;
        by = (DY * std::sqrt(kx * KZ) / (KSKIN * L) - 1.0) * ls / cy;
        bx = (DX * std::sqrt(ky * KZ) / (KSKIN * L) - 1.0) * ls / cx;
    } else if (LOSSTYPE == 3) {
        // The linear loss is the same resistance whichever way the screen
        // runs: a piece along z equals the vertical screen of CEL2WEL2.
        bx = by = bz = B;
        cq = C == 0.0 ? 0.0 : C * std::pow(std::fabs(Q), P - 1.0);
    }
    const double wz = 1.0 / (std::log(roz / RW) / cz + bz + cq) / DZ;
    const double wy = 1.0 / (std::log(roy / RW) / cy + by + cq) / DY;
    const double wx = 1.0 / (std::log(rox / RW) / cx + bx + cq) / DX;
    const double phi = MAPANG * kDeg, th = tilt * kDeg;
    const double c2p = std::cos(phi) * std::cos(phi), s2p = std::sin(phi) * std::sin(phi);
    const double d1 = wz * (c2p * wy + s2p * wx) * std::sin(th) * std::sin(th);
    const double d2 = wy * wx * std::cos(th) * std::cos(th);
    if (d1 + d2 == 0.0) {
        listing_out::list(GLOBAL::g->IOUT, {"***ERROR*** MNW2 slanted well error"});
        gwf2mnw27::stop_with("MNW2 -- slanted well");
    }
    return L * wx * wy * wz / (d1 + d2);
}

namespace mnw2_cond {

struct Pt {
    float x, y, z;
};

float dist(const Pt& a, const Pt& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

struct Box {
    float lo[3], hi[3];
};

float coord(const Pt& p, int a) { return a == 0 ? p.x : (a == 1 ? p.y : p.z); }

// Where the line from a towards b leaves the box through a face that faces
// b (tested along x, then y, then z); which face (axis, side) it is. False
// when no face counts.
bool exit_point(const Box& bx, const Pt& a, const Pt& b, Pt& at, int& axis, int& side) {
    bool found = false;
    for (int ax = 0; ax < 3; ++ax) {
        const float da = coord(b, ax) - coord(a, ax);
        if (da == 0.0f) continue;
        const int sd = da > 0.0f ? 1 : 0;
        const float plane = sd == 1 ? bx.hi[ax] : bx.lo[ax];
        const float t = (plane - coord(a, ax)) / da;
        const Pt p{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
        bool inside = true;
        for (int o = 0; o < 3; ++o) {
            if (o == ax) continue;
            if (coord(p, o) < bx.lo[o] || coord(p, o) > bx.hi[o]) inside = false;
        }
        if (!inside) continue;
        Pt q = p;
        if (ax == 0) q.x = plane;
        if (ax == 1) q.y = plane;
        if (ax == 2) q.z = plane;
        at = q;
        axis = ax;
        side = sd;
        found = true;
    }
    return found;
}

struct HorizWork {
    std::vector<int> vert1, vert2;
    std::vector<float> ztop, zbot;
};

// Conductances of the pieces of a non-vertical well, nodes nfirst..nlast.
void MNW2HORIZ(GWFMNW2MODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, int lt, int nfirst, int nlast, int iw, int kstp,
               int kper, bool print, double frac) {
    const std::size_t cap = static_cast<std::size_t>(D.NODCAP + 2);
    HorizWork wk{std::vector<int>(cap, 0), std::vector<int>(cap, 0), std::vector<float>(cap, 0.0f),
                 std::vector<float>(cap, 0.0f)};
    auto V1 = [&](int n) -> int& { return wk.vert1[static_cast<std::size_t>(n)]; };
    auto V2 = [&](int n) -> int& { return wk.vert2[static_cast<std::size_t>(n)]; };
    const std::string& name = D.WELLID[static_cast<std::size_t>(iw - 1)];
    auto xc = [&](int j) {
        double x = 0.0;
        for (int m = 1; m < j; ++m) x += G.DELR(m);
        return x + G.DELR(j) / 2.0;
    };
    auto yc = [&](int i) {
        double y = 0.0;
        for (int m = 1; m < i; ++m) y += G.DELC(m);
        return y + G.DELC(i) / 2.0;
    };
    auto top_of = [&](const NodeCell& c) {
        double t = cell_top(G, c);
        if (G.LAYTHD(c.k) != 0 && G.HNEW(c.j, c.i, c.k) < t) t = G.HNEW(c.j, c.i, c.k);
        return t;
    };
    auto piece = [&](int n, double len, int vert, double mapang, double tilt, double dx, double dy, double dz) {
        if (len <= 0.0) return 0.0;
        double b = D.NODETAB(B, n), skin = 0.0;
        if (vert == 0) {
            return CEL2WEL2SEG(len, mapang, tilt, lt, D.NODETAB(TXNODE, n), D.NODETAB(TYNODE, n), dx, dy,
                               D.NODETAB(Rw, n), D.NODETAB(Rskin, n), D.NODETAB(Kskin, n), b, D.NODETAB(C, n),
                               D.NODETAB(P, n), dz, D.NODETAB(QNODE, n), name, D.NODETAB(KZNODE, n));
        }
        return CEL2WEL2(lt, D.NODETAB(TXNODE, n) / 2.0, D.NODETAB(TYNODE, n) / 2.0, dx, dy, D.NODETAB(Rw, n),
                        D.NODETAB(Rskin, n), D.NODETAB(Kskin, n), b, D.NODETAB(C, n), D.NODETAB(P, n), dz,
                        D.NODETAB(QNODE, n), name, skin);
    };
    double tilt = 0.0, mapang = 0.0;
    for (int n = nfirst; n < nlast; ++n) {
        const NodeCell c1 = cell_of(D, n), c2 = cell_of(D, n + 1);
        const double x1 = xc(c1.j), y1 = yc(c1.i), x2 = xc(c2.j), y2 = yc(c2.i);
        const double top1 = top_of(c1), bot1 = cell_bot(G, c1), top2 = top_of(c2), bot2 = cell_bot(G, c2);
        const double h1 = (top1 - bot1) / 2.0;
        double z1 = 0.0, z2 = 0.0;
        if (kstp == 1 && kper == 1) {
            z1 = (top1 + bot1) / 2.0;
            z2 = (top2 + bot2) / 2.0;
            D.NODETAB(ZNODE, n) = z1;
            D.NODETAB(ZNODE, n + 1) = z2;
        } else {
            z1 = D.NODETAB(ZNODE, n);
            z2 = D.NODETAB(ZNODE, n + 1);
        }
        const double s = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1) + (z2 - z1) * (z2 - z1));
        if (n == nfirst) {
            D.NODETAB(SEGLEN1, n) = top1 > z1 ? top1 - z1 : 0.0;
            V1(n) = 1;
        }
        if (x1 == x2 && y1 == y2) {
            D.NODETAB(SEGLEN2, n) = z1 <= top1 ? z1 - bot1 : top1 - bot1;
            D.NODETAB(SEGLEN1, n + 1) = top2 - z2;
            if (bot1 != top2) D.NODETAB(CASELEN, n) = bot1 - top2;
            V2(n) = 1;
            V1(n + 1) = 1;
        } else {
            if (z1 == z2) {
                tilt = 90.0;
            } else if (z1 > z2) {
                tilt = std::acos((z1 - z2) / s) / kDeg;
            } else {
                listing_out::list(G.IOUT, {"Note: z2>z1 & distal part of well is shallower."});
                tilt = 90.0 + std::asin((z2 - z1) / s) / kDeg;
            }
            D.NODETAB(TILTSEG, n) = tilt;
            const double a = std::asin(std::fabs(y2 - y1) / std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1))) / kDeg;
            if (y2 < y1) {
                mapang = x2 > x1 ? a : 180.0 - a;
            } else {
                mapang = x2 >= x1 ? 360.0 - a : 180.0 + a;
            }
            D.NODETAB(MAPANGSEG, n) = mapang;
            auto box = [&](const NodeCell& c, double x, double y, double z) {
                const float hx = static_cast<float>(G.DELR(c.j) / 2.0), hy = static_cast<float>(G.DELC(c.i) / 2.0);
                const float hz = (G.ZBOT(c.j, c.i, G.LAYBOT(c.k) - 1) - G.ZBOT(c.j, c.i, G.LAYBOT(c.k))) / 2.0f;
                Box b{{static_cast<float>(x) - hx, static_cast<float>(y) - hy, static_cast<float>(z) - hz},
                      {static_cast<float>(x) + hx, static_cast<float>(y) + hy, static_cast<float>(z) + hz}};
                return b;
            };
            const Box b1 = box(c1, x1, y1, z1), b2 = box(c2, x2, y2, z2);
            Pt p1{static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(z1)};
            const Pt p2{static_cast<float>(x2), static_cast<float>(y2), static_cast<float>(z2)};
            const double hn1 = G.HNEW(c1.j, c1.i, c1.k);
            if (hn1 < z1 && G.LAYTHD(c1.k) != 0) {
                const double t = z2 == z1 ? 0.0 : (hn1 - z1) / (z2 - z1);
                p1 = Pt{static_cast<float>(x1 + (x2 - x1) * t), static_cast<float>(y1 + (y2 - y1) * t),
                        static_cast<float>(hn1)};
            }
            Pt ex{}, en{};
            int axis = 0, side = 0;
            bool touch = false;
            if (exit_point(b1, p1, p2, ex, axis, side)) {
                D.NODETAB(SEGLEN2, n) = dist(p1, ex);
                const float facing = side == 1 ? b2.lo[axis] : b2.hi[axis];
                const float plane = side == 1 ? b1.hi[axis] : b1.lo[axis];
                if (plane == facing) {
                    touch = true;
                    D.NODETAB(SEGLEN1, n + 1) = dist(ex, p2);
                }
                if (V2(n) == 0) wk.zbot[static_cast<std::size_t>(n)] = ex.z;
                wk.ztop[static_cast<std::size_t>(n + 1)] = ex.z;
            }
            if (!touch) {
                int ax2 = 0, sd2 = 0;
                if (exit_point(b2, p2, p1, en, ax2, sd2)) {
                    D.NODETAB(SEGLEN1, n + 1) = dist(p2, en);
                    D.NODETAB(CASELEN, n) = dist(ex, en);
                }
            }
            if (V1(n) == 0 && n > nfirst) wk.ztop[static_cast<std::size_t>(n)] = wk.zbot[static_cast<std::size_t>(n - 1)];
            if (n + 1 == nlast) {
                const Pt beyond{p2.x + (p2.x - p1.x), p2.y + (p2.y - p1.y), p2.z + (p2.z - p1.z)};
                Pt far{};
                int a3 = 0, s3 = 0;
                if (exit_point(b2, p2, beyond, far, a3, s3) && V2(nlast) == 0) {
                    wk.zbot[static_cast<std::size_t>(nlast)] = far.z;
                }
            }
        }
        const double dx = G.DELR(c1.j), dy = G.DELC(c1.i);
        D.NODETAB(CWCSEG1, n) = piece(n, D.NODETAB(SEGLEN1, n), V1(n), mapang, tilt, dx, dy, h1);
        D.NODETAB(CWCSEG2, n) = piece(n, D.NODETAB(SEGLEN2, n), V2(n), mapang, tilt, dx, dy, h1);
        D.NODETAB(CWCCALC, n) = D.NODETAB(CWCSEG1, n) + D.NODETAB(CWCSEG2, n);
        if (n + 1 == nlast) {
            const double h2 = (top2 - bot2) / 2.0;
            const int m = nlast;
            D.NODETAB(CWCSEG1, m) =
                piece(m, D.NODETAB(SEGLEN1, m), V1(m), mapang, tilt, G.DELR(c2.j), G.DELC(c2.i), h2);
            D.NODETAB(SEGLEN2, m) = D.NODETAB(SEGLEN1, m);
            D.NODETAB(CWCSEG2, m) = D.NODETAB(CWCSEG1, m);
            D.NODETAB(CWCCALC, m) = 2.0 * D.NODETAB(CWCSEG1, m);
        }
    }
    if (!print) return;
    const int iout = G.IOUT;
    for (int n = nfirst; n <= nlast; ++n) {
        const NodeCell c = cell_of(D, n);
        const double top = top_of(c), bot = cell_bot(G, c);
        const double st = V1(n) == 0 ? wk.ztop[static_cast<std::size_t>(n)] : top;
        const double sb = V2(n) == 0 ? wk.zbot[static_cast<std::size_t>(n)] : bot;
        listing_out::lines(iout, "(A15,I3,6G12.5,9X)", {name, n - nfirst + 1, D.NODETAB(CWCCALC, n), top, bot, st, sb, frac});
    }
    listing_out::list(iout, {});
    listing_out::list(iout, {"MNW2 Nonvertical Well:   Segment Information for Well ", name});
    listing_out::line(iout, "Node   L   R   C   Segment   Length      DEG.TILT   MAP-ANGLE    CWC-segment");
    for (int n = nfirst; n <= nlast; ++n) {
        const NodeCell c = cell_of(D, n);
        const double t1 = n == nfirst ? 0.0 : D.NODETAB(TILTSEG, n - 1);
        const double m1 = n == nfirst ? 0.0 : D.NODETAB(MAPANGSEG, n - 1);
        const double t2 = n == nlast ? D.NODETAB(TILTSEG, n - 1) : D.NODETAB(TILTSEG, n);
        const double m2 = n == nlast ? D.NODETAB(MAPANGSEG, n - 1) : D.NODETAB(MAPANGSEG, n);
        listing_out::lines(iout, "(4I4,I8,G16.6,3G12.5)", {n, c.k, c.i, c.j, 1, D.NODETAB(SEGLEN1, n), t1, m1, D.NODETAB(CWCSEG1, n)});
        listing_out::lines(iout, "(4I4,I8,G16.6,3G12.5)", {n, c.k, c.i, c.j, 2, D.NODETAB(SEGLEN2, n), t2, m2, D.NODETAB(CWCSEG2, n)});
        if (D.NODETAB(CASELEN, n) > 0.0) listing_out::lines(iout, "(A,G16.6)", {"   Closed casing length = ", D.NODETAB(CASELEN, n)});
    }
    listing_out::list(iout, {});
    if (iw < D.NACTWEL) {
        listing_out::line(iout, "                              M O D E L  L A Y E R     W E L L  S C R E E N   Penetration    SKIN       CALCULATED");
        listing_out::line(iout, "WELLID        Node    CWC*    top elev   bott.elev     top elev   bott.elev    fraction     COEFF.          B");
    }
}

void warn_negative(int iout, const std::string& name, int n) {
    listing_out::list(iout, {"***WARNING*** CWC<0 reset to CWC=0"});
    listing_out::list(iout, {"In Well ", gwf2mnw27::name20(name), " Node ", n});
}

}  // namespace

void SMNW2COND(int IGRID, int KSTP, int KPER, int KITER, int IFMCALL) {
    using namespace GWFMNW2MODULE;
    using namespace mnw2_cond;
    SGWF2MNW2PNT(IGRID);
    GWFMNW2MODULE_DATA& D = *GWFMNW2MODULE::g;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int iout = G.IOUT;
    if (D.NACTWEL < 1) return;
    const bool print = D.MNWPRNT > 0 && (KPER == 1 || D.MNWPRNT > 1) && (G.ISSPER(KPER) == 0 || KSTP == 1) && KITER == 1;
    if (print) {
        listing_out::list(iout, {});
        listing_out::line(iout, "MNW2 Well Conductance and Screen (Open Interval) Data");
        listing_out::line(iout, "                              M O D E L  L A Y E R     W E L L  S C R E E N   Penetration    SKIN       CALCULATED");
        listing_out::line(iout, "WELLID        Node    CWC*    top elev   bott.elev     top elev   bott.elev    fraction     COEFF.          B");
    }
    for (int w = 1; w <= D.MNWMAX; ++w) {
        if (D.WELLTAB(WACTIVE, w) != 1.0) continue;
        const int lt = ival(D.WELLTAB(LOSSTYPE, w));
        const int nnodes = ival(D.WELLTAB(NNODES, w));
        const int first = ival(D.WELLTAB(IFIRSTNOD, w));
        const int last = first + std::abs(nnodes) - 1;
        const std::string& name = D.WELLID[static_cast<std::size_t>(w - 1)];
        if (D.WELLTAB(INONVERT, w) > 0) {
            MNW2HORIZ(D, G, lt, first, last, w, KSTP, KPER, print, 1.0);
            continue;
        }
        const int ppflag = ival(D.WELLTAB(PPFLAG, w));
        for (int n = first; n <= last; ++n) {
            const NodeCell c = cell_of(D, n);
            const bool active = G.IBOUND(c.j, c.i, c.k) > 0;
            const bool cdep = lt == 3 && D.NODETAB(C, n) > 0.0;
            bool compute = false;
            if (G.LAYTHD(c.k) == 0 && KITER > 1) {
                compute = cdep;
            } else {
                compute = cdep || active;
            }
            double cwc = D.NODETAB(CWCCALC, n);
            double f = 0.0, top = 0.0, bot = 0.0, skincoef = 0.0, bout = 0.0;
            double scrtop = 0.0, scrbot = 0.0;
            bool pp_ran = false;
            if (compute) {
                top = cell_top(G, c);
                if (G.LAYTHD(c.k) != 0 && G.HNEW(c.j, c.i, c.k) < top) top = G.HNEW(c.j, c.i, c.k);
                bot = cell_bot(G, c);
                const double thick = top - bot;
                const double dx = G.DELR(c.j), dy = G.DELC(c.i), q = D.NODETAB(QNODE, n);
                const double tx = D.NODETAB(TXNODE, n), ty = D.NODETAB(TYNODE, n);
                double zt1 = 0.0, zb1 = 0.0, len = 0.0;
                if (lt == 4 && nnodes > 0) {
                    cwc = D.NODETAB(CWC, n);
                    f = 0.0;
                } else {
                    if (nnodes > 0) {
                        bout = D.NODETAB(B, n);
                        cwc = CEL2WEL2(lt, tx, ty, dx, dy, D.NODETAB(Rw, n), D.NODETAB(Rskin, n), D.NODETAB(Kskin, n),
                                       bout, D.NODETAB(C, n), D.NODETAB(P, n), thick, q, name, skincoef);
                        if (cwc < 0.0) {
                            warn_negative(iout, name, n);
                            cwc = 0.0;
                        }
                        f = ppflag > 0 ? D.NODETAB(PP, n) : 1.0;
                    } else {
                        double s = 0.0;
                        for (int m = ival(D.NODETAB(IFIRSTNINT, n)); m <= ival(D.NODETAB(ILASTNINT, n)); ++m) {
                            zt1 = std::min(D.INTVTAB(Ztop, m), top);
                            zb1 = std::max(D.INTVTAB(Zbotm, m), bot);
                            const double piece = zt1 > zb1 ? zt1 - zb1 : 0.0;
                            len += piece;
                            if (lt == 4) {
                                if (len > 0.0) s += (piece / len) * D.INTVTAB(ICWC, m);
                            } else {
                                const double fr = std::min(1.0, piece / thick);
                                if (fr > 0.0) {
                                    bout = D.INTVTAB(IB, m);
                                    s += fr * CEL2WEL2(lt, tx, ty, dx, dy, D.INTVTAB(IRw, m), D.INTVTAB(IRskin, m),
                                                       D.INTVTAB(IKskin, m), bout, D.INTVTAB(IC, m), D.INTVTAB(IP, m),
                                                       thick, q, name, skincoef);
                                    if (s < 0.0) {
                                        warn_negative(iout, name, n);
                                        s = 0.0;
                                    }
                                }
                            }
                        }
                        cwc = s;
                        if (ppflag > 0) {
                            f = len / thick;
                            if (f > 0.9900000095367432 && f < 1.0) {
                                if (D.MNWPRNT > 1 && KITER == 1) {
                                    listing_out::list(iout, {"Penetration fraction > 0.99 for node ", n - first + 1, " of well ", name});
                                    listing_out::list(iout, {"Value reset to 1.0 for this well"});
                                }
                                f = 1.0;
                            }
                        } else {
                            f = 1.0;
                        }
                    }
                    if (ppflag > 0 && f < 1.0) {
                        // Partial penetration: the loss of the converging flow
                        // in series with the conductance.
                        pp_ran = true;
                        double zt = 0.0, zb = 0.0;
                        if (D.NODETAB(ZPPTOP, n) != 1.0e30) {
                            zt = D.NODETAB(ZPPTOP, n);
                            zb = D.NODETAB(ZPPBOT, n);
                        } else {
                            const int ifi = ival(D.NODETAB(IFIRSTNINT, n)), ila = ival(D.NODETAB(ILASTNINT, n));
                            if (nnodes > 0) {
                                const double l = thick * f;
                                if (G.LAYTHD(c.k) == 0) {
                                    zt = top - (thick - l) / 2.0;
                                    zb = zt - l;
                                } else {
                                    zt = bot + l;
                                    zb = bot;
                                }
                            } else if (ifi == ila) {
                                zt = zt1;
                                zb = zt1 - len;
                            } else if (G.LAYTHD(c.k) == 0) {
                                zt = top - (thick - len) / 2.0;
                                zb = zt - len;
                            } else {
                                zt = zb1 + len;
                                zb = zb1;
                            }
                            D.NODETAB(ZPPTOP, n) = zt;
                            D.NODETAB(ZPPBOT, n) = zb;
                        }
                        scrtop = zt;
                        scrbot = zb;
                        double d = 0.0;
                        if (zt - zb <= 0.0 || thick <= 0.0 || tx <= 0.0 || ty <= 0.0) {
                            // No screen in the cell (or no aquifer): nothing to
                            // solve, and no water through it.
                            d = 0.0;
                            cwc = 0.0;
                            D.NODETAB(dpp, n) = 0.0;
                        } else if (G.ISSPER(KPER) == 1 && KITER > 1) {
                            d = D.NODETAB(dpp, n);
                        } else {
                            const double kr = std::sqrt(tx * ty) / thick;
                            const double rw = D.NODETAB(Rw, n);
                            const mnw2pp::PPSettings st = mnw2pp::settings(std::max(0.0, top - zt) / thick,
                                                                           (top - zb) / thick,
                                                                           (D.NODETAB(KZNODE, n) / kr) * (rw / thick) * (rw / thick));
                            const mnw2pp::PPResult r = mnw2pp::march(st, q, tx, ty);
                            d = r.dpp;
                            if (r.flag != 1 && !r.any_significant && IFMCALL >= 1 && q != 0.0) {
                                if (f >= 0.20000000298023224) {
                                    d = 0.0;
                                    if (D.MNWPRNT > 1) {
                                        listing_out::list(iout, {"Partial penetration solution did not converge; penetration fraction > 0.2,      assume full  penetration for node ",
                                                                 n - first + 1, " of well ", name});
                                    }
                                } else {
                                    cwc = 0.0;
                                    if (D.MNWPRNT > 1) {
                                        listing_out::list(iout, {"Partial penetration solution did not converge; penetration fraction < 0.2,      resetting CWC= 0.0 for node ",
                                                                 n - first + 1, " of well ", name});
                                    }
                                }
                            }
                            D.NODETAB(dpp, n) = d;
                        }
                        if (nnodes > 0) cwc = cwc * (zt - zb) / thick;
                        if ((IFMCALL == 1 && q < 0.0 && d > 0.0) || (q > 0.0 && d < 0.0)) {
                            if (cwc > 0.0) cwc = 1.0 / (d / (-q) + 1.0 / cwc);
                        } else if (IFMCALL == 1 && q != 0.0) {
                            listing_out::list(iout, {"***WARNING***  Partial penetration term (dpp) set to 0.0 due to misalignment of dhp= ",
                                                     d, " and Q=", q});
                        }
                    }
                }
                D.NODETAB(CWCCALC, n) = cwc;
            }
            D.composite[static_cast<std::size_t>(n)] =
                D.NODETAB(IFIRSTNINT, n) != D.NODETAB(ILASTNINT, n) ? "COMPOSITE" : "         ";
            if (print) {
                const bool shown = ppflag > 0 && f < 1.0;
                const double st = shown ? (pp_ran ? scrtop : 0.0) : top;
                const double sb = shown ? (pp_ran ? scrbot : 0.0) : bot;
                std::string row = listing_out::edit("(A15,I3,6G12.5)", {name, n - first + 1, D.NODETAB(CWCCALC, n), top, bot, st, sb, f});
                if (lt == 2) {
                    row += listing_out::edit("(G12.5,G12.4)", {skincoef, bout});
                } else {
                    row += "     N/A         N/A    ";
                }
                listing_out::line(iout, row + D.composite[static_cast<std::size_t>(n)]);
            }
        }
    }
    if (print) {
        listing_out::line(iout, "* Cell-to-well conductance values (CWC) may change during the course of a stress period");
        listing_out::list(iout, {});
    }
}

void GWF2MNW27AD(int KSTP, int KPER, int IGRID) {
    using namespace GWFMNW2MODULE;
    using namespace mnw2_cond;
    SGWF2MNW2PNT(IGRID);
    GWFMNW2MODULE_DATA& D = *GWFMNW2MODULE::g;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int iout = G.IOUT;
    if (D.NACTWEL < 1) return;
    SMNW2COND(IGRID, KSTP, KPER, 0, 0);
    for (int w = 1; w <= D.MNWMAX; ++w) {
        if (D.WELLTAB(WACTIVE, w) != 1.0) continue;
        if (D.WELLTAB(IHLIMST, w) != 0 || D.WELLTAB(ICAPDONE, w) > 0) {
            D.WELLTAB(IHLIMST, w) = 0;
            D.WELLTAB(ICAPDONE, w) = 0;
        } else {
            D.WELLTAB(QAPPLIED, w) = D.WELLTAB(Qdes, w);
        }
        const double qdes = D.WELLTAB(Qdes, w);
        double fmin = 0.0, fmax = 0.0;
        const double qlimit = D.WELLTAB(Qlimit, w), qcut = D.WELLTAB(QCUT, w);
        if (qlimit != 0.0) {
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
            if (qlimit != 0.0) qpot = (D.WELLTAB(Hlim, w) - G.HNEW(c.j, c.i, c.k)) * D.NODETAB(CWCCALC, first);
            if (G.IBOUND(c.j, c.i, c.k) < 0) {
                listing_out::list(iout, {"***WARNING*** Specified-head condition should not exist in same cell as a multi-node well"});
                listing_out::lines(iout, "(14X,'Condition found for single-node MNW2 well ',A20,' at Lay-Row-Col Index = ',3I5)",
                                   {name, c.k, c.i, c.j});
                listing_out::line(iout, "");
            }
            qtest = qdes;
            tol = D.HCLOSEMNW;
        } else {
            double sc = 0.0, sch = 0.0;
            for (int n = first; n < first + nn; ++n) {
                const NodeCell c = cell_of(D, n);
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
            if (qlimit != 0.0) qpot = D.WELLTAB(Hlim, w) * sc - sch;
            if (sc < 0.0) listing_out::list(iout, {"***WARNING*** CWC<0 in Well ", name});
            tol = std::fabs(qdes) * D.HCLOSEMNW;
        }
        if (qlimit != 0.0) {
            double r = std::fabs(qdes) > D.HCLOSEMNW ? qpot / qdes : 1.0;
            if (r > 0.9999) {
                r = 1.0;
                qpot = qdes;
            }
            if (r < fmin) {
                D.WELLTAB(QHLIM, w) = 0.0;
                D.NODETAB(QNODE, first) = 0.0;
            } else if (r > fmax && std::fabs(qtest) < tol) {
                D.WELLTAB(QHLIM, w) = qpot;
                D.NODETAB(QNODE, first) = qpot;
            }
            if (qcut == 0.0 && r > 0.0) {
                D.WELLTAB(QHLIM, w) = qpot;
                D.NODETAB(QNODE, first) = qpot;
            }
        }
    }
}
