// Multi-node wells: cell-to-well conductances of slanted and horizontal
// pieces of a well that is not vertical.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gwf2bas7zor.hpp"
#include "gwf2mnw27.hpp"
#include "gwf2mnw27_cond.hpp"
#include "gwf2mnw27_internal.hpp"
#include "listing_out.hpp"

namespace mnw2_cond {

using namespace GWFMNW2MODULE;

double ro_of(double dx, double dy, double kx, double ky) {
    return 0.28 * std::sqrt(dx * dx * std::sqrt(ky / kx) + dy * dy * std::sqrt(kx / ky)) /
           (std::pow(ky / kx, 0.25) + std::pow(kx / ky, 0.25));
}

}  // namespace mnw2_cond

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
    std::vector<int> vert1, vert2;  // 1: the node's upper (lower) piece is vertical
    std::vector<float> ztop, zbot;  // the screen's top and bottom in a node's cell
    int& v1(int n) { return vert1[static_cast<std::size_t>(n)]; }
    int& v2(int n) { return vert2[static_cast<std::size_t>(n)]; }
    float& top(int n) { return ztop[static_cast<std::size_t>(n)]; }
    float& bot(int n) { return zbot[static_cast<std::size_t>(n)]; }
};

// The centre of column j along x and of row i along y.
double column_centre(const GLOBAL::GLOBAL_DATA& G, int j) {
    double x = 0.0;
    for (int m = 1; m < j; ++m) x += G.DELR(m);
    return x + G.DELR(j) / 2.0;
}
double row_centre(const GLOBAL::GLOBAL_DATA& G, int i) {
    double y = 0.0;
    for (int m = 1; m < i; ++m) y += G.DELC(m);
    return y + G.DELC(i) / 2.0;
}

// The top of the part of a cell that carries flow: the head, where a
// convertible layer is not full.
double wet_top(const GLOBAL::GLOBAL_DATA& G, const NodeCell& c) {
    double t = cell_top(G, c);
    if (G.LAYTHD(c.k) != 0 && G.HNEW(c.j, c.i, c.k) < t) t = G.HNEW(c.j, c.i, c.k);
    return t;
}

// The box of a cell around the point (x, y, z).
Box cell_box(const GLOBAL::GLOBAL_DATA& G, const NodeCell& c, double x, double y, double z) {
    const float hx = static_cast<float>(G.DELR(c.j) / 2.0), hy = static_cast<float>(G.DELC(c.i) / 2.0);
    const float hz = (G.ZBOT(c.j, c.i, G.LAYBOT(c.k) - 1) - G.ZBOT(c.j, c.i, G.LAYBOT(c.k))) / 2.0f;
    Box b{{static_cast<float>(x) - hx, static_cast<float>(y) - hy, static_cast<float>(z) - hz},
          {static_cast<float>(x) + hx, static_cast<float>(y) + hy, static_cast<float>(z) + hz}};
    return b;
}

// The conductance of one piece of node n: a vertical piece as a vertical
// screen in half the cell, a slanted one along its direction.
double piece_conductance(GWFMNW2MODULE_DATA& D, int lt, const std::string& name, int n, double len, int vert,
                         double mapang, double tilt, double dx, double dy, double dz) {
    if (len <= 0.0) return 0.0;
    double b = D.NODETAB(B, n), skin = 0.0;
    if (vert == 0) {
        return CEL2WEL2SEG(len, mapang, tilt, lt, D.NODETAB(TXNODE, n), D.NODETAB(TYNODE, n), dx, dy, D.NODETAB(Rw, n),
                           D.NODETAB(Rskin, n), D.NODETAB(Kskin, n), b, D.NODETAB(C, n), D.NODETAB(P, n), dz,
                           D.NODETAB(QNODE, n), name, D.NODETAB(KZNODE, n));
    }
    return CEL2WEL2(lt, D.NODETAB(TXNODE, n) / 2.0, D.NODETAB(TYNODE, n) / 2.0, dx, dy, D.NODETAB(Rw, n),
                    D.NODETAB(Rskin, n), D.NODETAB(Kskin, n), b, D.NODETAB(C, n), D.NODETAB(P, n), dz,
                    D.NODETAB(QNODE, n), name, skin);
}

// The segment from node n to node n + 1: their cells and centres.
struct Segment {
    NodeCell c1, c2;
    double x1, y1, z1, x2, y2, z2;
};

// Tilt from the vertical and angle on the map of a segment of length s,
// kept on its first node.
void segment_angles(GWFMNW2MODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, const Segment& sg, double s, int n,
                    double& tilt, double& mapang) {
    const double x1 = sg.x1, y1 = sg.y1, z1 = sg.z1, x2 = sg.x2, y2 = sg.y2, z2 = sg.z2;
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
}

// Where a slanted segment leaves the first cell and enters the second: the
// screened length in each, the closed casing between, and the screen's ends
// in the cells. A convertible first cell is screened from its water table.
void slanted_lengths(GWFMNW2MODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, HorizWork& wk, const Segment& sg, int n,
                     int nfirst, int nlast) {
    const NodeCell &c1 = sg.c1, &c2 = sg.c2;
    const double x1 = sg.x1, y1 = sg.y1, z1 = sg.z1, x2 = sg.x2, y2 = sg.y2, z2 = sg.z2;
    const Box b1 = cell_box(G, c1, x1, y1, z1), b2 = cell_box(G, c2, x2, y2, z2);
    Pt p1{static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(z1)};
    const Pt p2{static_cast<float>(x2), static_cast<float>(y2), static_cast<float>(z2)};
    const double hn1 = G.HNEW(c1.j, c1.i, c1.k);
    if (hn1 < z1 && G.LAYTHD(c1.k) != 0) {
        const double t = z2 == z1 ? 0.0 : (hn1 - z1) / (z2 - z1);
        p1 = Pt{static_cast<float>(x1 + (x2 - x1) * t), static_cast<float>(y1 + (y2 - y1) * t), static_cast<float>(hn1)};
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
        if (wk.v2(n) == 0) wk.bot(n) = ex.z;
        wk.top(n + 1) = ex.z;
    }
    if (!touch) {
        int ax2 = 0, sd2 = 0;
        if (exit_point(b2, p2, p1, en, ax2, sd2)) {
            D.NODETAB(SEGLEN1, n + 1) = dist(p2, en);
            D.NODETAB(CASELEN, n) = dist(ex, en);
        }
    }
    if (wk.v1(n) == 0 && n > nfirst) wk.top(n) = wk.bot(n - 1);
    if (n + 1 == nlast) {
        const Pt beyond{p2.x + (p2.x - p1.x), p2.y + (p2.y - p1.y), p2.z + (p2.z - p1.z)};
        Pt far{};
        int a3 = 0, s3 = 0;
        if (exit_point(b2, p2, beyond, far, a3, s3) && wk.v2(nlast) == 0) wk.bot(nlast) = far.z;
    }
}

// The rows of a non-vertical well in the conductance table, then its
// segment table.
void print_horizontal(const GWFMNW2MODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, HorizWork& wk, int nfirst, int nlast,
                      int iw, double frac) {
    const int iout = G.IOUT;
    const std::string& name = D.WELLID[static_cast<std::size_t>(iw - 1)];
    for (int n = nfirst; n <= nlast; ++n) {
        const NodeCell c = cell_of(D, n);
        const double top = wet_top(G, c), bot = cell_bot(G, c);
        const double st = wk.v1(n) == 0 ? wk.top(n) : top;
        const double sb = wk.v2(n) == 0 ? wk.bot(n) : bot;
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

void MNW2HORIZ(GWFMNW2MODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, int lt, int nfirst, int nlast, int iw, int kstp,
               int kper, bool print, double frac) {
    const std::size_t cap = static_cast<std::size_t>(D.NODCAP + 2);
    HorizWork wk{std::vector<int>(cap, 0), std::vector<int>(cap, 0), std::vector<float>(cap, 0.0f),
                 std::vector<float>(cap, 0.0f)};
    const std::string& name = D.WELLID[static_cast<std::size_t>(iw - 1)];
    double tilt = 0.0, mapang = 0.0;
    for (int n = nfirst; n < nlast; ++n) {
        Segment sg{cell_of(D, n), cell_of(D, n + 1), 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
        const NodeCell &c1 = sg.c1, &c2 = sg.c2;
        sg.x1 = column_centre(G, c1.j);
        sg.y1 = row_centre(G, c1.i);
        sg.x2 = column_centre(G, c2.j);
        sg.y2 = row_centre(G, c2.i);
        const double top1 = wet_top(G, c1), bot1 = cell_bot(G, c1), top2 = wet_top(G, c2), bot2 = cell_bot(G, c2);
        const double h1 = (top1 - bot1) / 2.0;
        // The node elevations are fixed at the start of the run.
        if (kstp == 1 && kper == 1) {
            sg.z1 = (top1 + bot1) / 2.0;
            sg.z2 = (top2 + bot2) / 2.0;
            D.NODETAB(ZNODE, n) = sg.z1;
            D.NODETAB(ZNODE, n + 1) = sg.z2;
        } else {
            sg.z1 = D.NODETAB(ZNODE, n);
            sg.z2 = D.NODETAB(ZNODE, n + 1);
        }
        const double dx12 = sg.x2 - sg.x1, dy12 = sg.y2 - sg.y1, dz12 = sg.z2 - sg.z1;
        const double s = std::sqrt(dx12 * dx12 + dy12 * dy12 + dz12 * dz12);
        if (n == nfirst) {
            D.NODETAB(SEGLEN1, n) = top1 > sg.z1 ? top1 - sg.z1 : 0.0;
            wk.v1(n) = 1;
        }
        if (sg.x1 == sg.x2 && sg.y1 == sg.y2) {
            // One node above the other: two vertical pieces.
            D.NODETAB(SEGLEN2, n) = sg.z1 <= top1 ? sg.z1 - bot1 : top1 - bot1;
            D.NODETAB(SEGLEN1, n + 1) = top2 - sg.z2;
            if (bot1 != top2) D.NODETAB(CASELEN, n) = bot1 - top2;
            wk.v2(n) = 1;
            wk.v1(n + 1) = 1;
        } else {
            segment_angles(D, G, sg, s, n, tilt, mapang);
            slanted_lengths(D, G, wk, sg, n, nfirst, nlast);
        }
        const double dx = G.DELR(c1.j), dy = G.DELC(c1.i);
        D.NODETAB(CWCSEG1, n) = piece_conductance(D, lt, name, n, D.NODETAB(SEGLEN1, n), wk.v1(n), mapang, tilt, dx, dy, h1);
        D.NODETAB(CWCSEG2, n) = piece_conductance(D, lt, name, n, D.NODETAB(SEGLEN2, n), wk.v2(n), mapang, tilt, dx, dy, h1);
        D.NODETAB(CWCCALC, n) = D.NODETAB(CWCSEG1, n) + D.NODETAB(CWCSEG2, n);
        if (n + 1 == nlast) {
            // The last node: its one piece counts on both sides.
            const double h2 = (top2 - bot2) / 2.0;
            const int m = nlast;
            D.NODETAB(CWCSEG1, m) = piece_conductance(D, lt, name, m, D.NODETAB(SEGLEN1, m), wk.v1(m), mapang, tilt,
                                                      G.DELR(c2.j), G.DELC(c2.i), h2);
            D.NODETAB(SEGLEN2, m) = D.NODETAB(SEGLEN1, m);
            D.NODETAB(CWCSEG2, m) = D.NODETAB(CWCSEG1, m);
            D.NODETAB(CWCCALC, m) = 2.0 * D.NODETAB(CWCSEG1, m);
        }
    }
    if (print) print_horizontal(D, G, wk, nfirst, nlast, iw, frac);
}

}  // namespace mnw2_cond
